// cinegen <output folder>: encodes the cinematics window's eight videos into the output folder, each
// at its path inside the data archive (the build packs the folder with the data). Exit code 1 when a
// clip cannot be encoded or written.
#include "tools/cinegen/CineClips.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cinegen <output folder>\n");
        return 2;
    }
    for (const cinegen::Clip& clip : cinegen::Clips()) {
        const std::vector<uint8_t> bytes = cinegen::EncodeClip(clip);
        const std::filesystem::path path = std::filesystem::path(argv[1]) / cinegen::ClipPath(clip);
        if (bytes.empty()) {
            std::fprintf(stderr, "cinegen: the encoder refused %s\n", clip.name);
            return 1;
        }
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cinegen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
