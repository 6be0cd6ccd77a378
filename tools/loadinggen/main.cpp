// loadinggen <data folder>: writes the fourteen loading pictures (models and textures) below the
// data folder (data/ of the source tree). Exit code 1 when a file cannot be written.
#include "tools/loadinggen/LoadingPictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadinggen <data folder>\n");
        return 2;
    }
    for (const loadinggen::PictureFile& file : loadinggen::MakePictureFiles()) {
        const std::filesystem::path path = std::filesystem::path(argv[1]) / file.path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "loadinggen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
