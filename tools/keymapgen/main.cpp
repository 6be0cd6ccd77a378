// keymapgen <data folder>: writes the key-map list "Share/Configs/GUIMap.txt" into the data folder
// (data/ of the source tree). Exit code 1 when the file cannot be written.
#include "tools/keymapgen/KeyMapTable.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: keymapgen <data folder>\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/" + keymapgen::KEY_MAP_FILE;
    const std::string text = keymapgen::KeyMapFile();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) {
        std::fprintf(stderr, "keymapgen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
