// keymapgen <data folder>: writes the key-map list "Share/Configs/GUIMap.txt" and the options window's
// definition "Share/Configs/Interface/OptionsWnd_opt.txt" into the data folder (data/ of the source
// tree). Exit code 1 when a file cannot be written.
#include "tools/keymapgen/KeyMapTable.h"
#include "tools/keymapgen/OptionsWindow.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) {
        std::fprintf(stderr, "keymapgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: keymapgen <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    if (!Write(data + "/" + keymapgen::KEY_MAP_FILE, keymapgen::KeyMapFile()))
        return 1;
    if (!Write(data + "/" + keymapgen::OPTIONS_WINDOW_FILE, keymapgen::OptionsWindowFile()))
        return 1;
    return 0;
}
