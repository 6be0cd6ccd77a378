// musicgen <output folder>: encodes the game's music pieces into the output folder, each at its path
// inside the data archive (the build packs the folder with the data). Exit code 1 when a piece cannot
// be encoded or written.
#include "tools/musicgen/MusicPieces.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen <output folder>\n");
        return 2;
    }
    for (const musicgen::Piece& piece : musicgen::Pieces()) {
        const std::vector<uint8_t> bytes = musicgen::EncodePiece(piece);
        const std::filesystem::path path = std::filesystem::path(argv[1]) / musicgen::PiecePath(piece);
        if (bytes.empty()) {
            std::fprintf(stderr, "musicgen: the encoder refused %s\n", piece.name);
            return 1;
        }
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "musicgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
