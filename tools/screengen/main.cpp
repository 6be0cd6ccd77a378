// screengen <data folder>: writes the strategic screens' window definitions into the data folder
// (data/ of the source tree). Exit code 1 when a file cannot be written.
#include "tools/screengen/ScreenLayouts.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool Write(const std::string& path, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "screengen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screengen <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (!Write(data + "/" + file.path, screengen::WindowText(file, false)))
            return 1;
    for (const screengen::SkinFile& skin : screengen::SkinFiles())
        if (!Write(data + "/" + skin.path, skin.bytes))
            return 1;
    return 0;
}
