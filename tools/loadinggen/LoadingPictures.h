#pragma once

// The fourteen background pictures of the loading screen, drawn by code: each a GUI model file
// "Share/Models/Interface/Opt/LoadingScreenNN/LoadingScreens/NN.TXT" (one 1024 x 768 pixel quad with
// texture coordinates, its mesh named for all twelve text-colour states so that it shows in any) and its texture "NN.dds" beside it, a 64 x 64 picture with all its mipmaps
// (32-bit BGRA). The pictures are plain: a sky gradient over a ground band with a horizon glow, in
// fourteen colour moods, so that each differs from the others and from a bare window. Integer
// arithmetic only: the same code always makes the same bytes. The loadinggen tool writes them below
// data/; a data test keeps them equal to what this code makes.

#include <cstdint>
#include <string>
#include <vector>

namespace loadinggen {

constexpr int PICTURE_COUNT = 14;
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr int TEXTURE_SIZE = 64;

struct PictureFile
{
    std::string path;             // inside the data archives
    std::vector<uint8_t> bytes;   // the file as shipped (the model text with CR LF line ends)
};

// The model file of picture number 1 .. 14, as the loading screen names it.
std::string PicturePath(int number);

// The 64 x 64 BGRA pixels of picture number 1 .. 14, rows from the top.
std::vector<uint8_t> PicturePixels(int number);

// Every file: for each picture its model and its texture, in number order.
std::vector<PictureFile> MakePictureFiles();

} // namespace loadinggen
