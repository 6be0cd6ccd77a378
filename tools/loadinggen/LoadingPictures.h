#pragma once

// The fourteen background pictures of the loading screen, drawn by code: each a GUI model file
// "Share/Models/Interface/Opt/LoadingScreenNN/LoadingScreens/NN.TXT" (one 1024 x 768 pixel quad with
// texture coordinates, its mesh named for all twelve text-colour states so that it shows in any) and
// its texture "NN.dds" beside it, a 64 x 64 picture with all its mipmaps (32-bit BGRA). Two more
// pictures of the same kind are shown by name: after a lost game ("LoadingScreenGameOver/.../go.txt")
// and before the assault ("LoadingScreenMyrmecol/.../mrml.txt"). The pictures are plain: a sky
// gradient over a ground band with a horizon glow, in sixteen colour moods, so that each differs from
// the others and from a bare window. Integer
// arithmetic only: the same code always makes the same bytes. The loadinggen tool writes them below
// data/; a data test keeps them equal to what this code makes.

#include <cstdint>
#include <string>
#include <vector>

namespace loadinggen {

constexpr int PICTURE_COUNT = 14;       // the loading screen's random pictures, 1 .. 14
constexpr int GAME_OVER_PICTURE = 15;   // the pictures shown by name
constexpr int MYRMECOL_PICTURE = 16;
constexpr int ALL_PICTURES = 16;
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr int TEXTURE_SIZE = 64;

struct PictureFile
{
    std::string path;             // inside the data archives
    std::vector<uint8_t> bytes;   // the file as shipped (the model text with CR LF line ends)
};

// The model file of picture number 1 .. 16, as the loading screen and the dispatch name it.
std::string PicturePath(int number);

// The 64 x 64 BGRA pixels of picture number 1 .. 16, rows from the top.
std::vector<uint8_t> PicturePixels(int number);

// Every file: for each of the sixteen pictures its model and its texture, in number order.
std::vector<PictureFile> MakePictureFiles();

} // namespace loadinggen
