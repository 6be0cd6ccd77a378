// cursorgen <folder>: writes the shipped cursor files and the two cursor lists into the folder
// (data/Share/Configs/Cursors/ of the source tree). Exit code 1 when a file cannot be written.
#include "tools/cursorgen/CursorArt.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cursorgen <folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    for (const cursorgen::CursorFile& file : cursorgen::MakeCursorFiles()) {
        std::ofstream out(folder + file.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cursorgen: cannot write %s%s\n", folder.c_str(), file.name.c_str());
            return 1;
        }
    }
    return 0;
}
