// mapgen <data folder>: writes the tactical map data below the data folder (data/ of the source
// tree): the component libraries with their level models and lights, the phase files of the
// mission templates and the landing capsule's configurations and models.
// Exit code 1 when a file cannot be written.
#include "tools/mapgen/TacticalWorld.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mapgen <data folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    for (const mapgen::DataFile& file : mapgen::MakeTacticalMapFiles()) {
        const fs::path path = fs::path(argv[1]) / file.path;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "mapgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
