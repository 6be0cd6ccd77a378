// worldgen <data folder>: writes the globe's shape files, its country, territory and neighbour
// tables, the base tables and the string files of their names below the data folder (data/ of the
// source tree).
// Exit code 1 when a file cannot be written.
#include "tools/worldgen/WorldMap.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: worldgen <data folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    for (const worldgen::WorldFile& file : worldgen::MakeWorldFiles()) {
        const fs::path path = fs::path(argv[1]) / file.path;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "worldgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
