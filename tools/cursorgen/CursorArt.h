#pragma once

// The pointer images the game ships, drawn by code: static cursors (".cur"), animated cursors (".ani"),
// the texture cursors shown while a replay runs (".tga") and the two cursor lists that name them
// ("Cursor.txt" for the system cursor set, "Soft_cursor.txt" for the texture set). The pictures are
// simple shapes on a 32 x 32 grid (arrow, hourglass, rings, cross hairs, badges), stored as 4-bit
// palette images with a transparency mask; the texture cursors are 32-bit images with alpha.
// The cursorgen tool writes them into data/Share/Configs/Cursors/; a data test keeps that folder
// equal to what this code makes.

#include <cstdint>
#include <string>
#include <vector>

namespace cursorgen {

// The folder inside the data archives that holds every file below.
constexpr const char* CURSOR_FOLDER = "Share/Configs/Cursors/";

struct CursorFile
{
    std::string name;             // file name inside CURSOR_FOLDER
    std::vector<uint8_t> bytes;   // the file as shipped (text files with CR LF line ends)
};

// One named cursor of the lists.
struct CursorEntry
{
    const char* name;      // the name the game selects it by
    const char* context;   // the layer that uses it (kept in the list, not read by the game)
    const char* file;      // system cursor file, in CURSOR_FOLDER
    const char* texture;   // texture cursor image, in CURSOR_FOLDER
};

const std::vector<CursorEntry>& CursorEntries();

// Every file of the cursor folder, the two lists included, in a fixed order.
std::vector<CursorFile> MakeCursorFiles();

} // namespace cursorgen
