#pragma once

// The strategic screens' window definitions, one layout table per window: every control with its
// class, name, place, text key and children. Each table also lists the controls the window's code
// finds by name, with the class it expects, so that a test can read the written file and find them.
//
// A window whose class reads custom blocks ("EQUIP_PANEL", "DRAGGING_CONTROL", ...) gets them in its
// file only once the game's window class for it reads them (`customBlocksRead`); until then the same
// control is written as a plain container of the same name, so that a window without those blocks can
// read the file. `WindowText` with `withCustomBlocks` writes the complete form either way.

#include <string>
#include <vector>

namespace screengen {

struct RequiredControl
{
    const char* name;
    const char* className;   // the class the window expects; a custom block's class for custom ones
};

struct ScreenFile
{
    const char* path;     // below the data folder
    const char* window;   // the window's name: the section its texts are translated in
    bool customBlocksRead;
    std::vector<const char*> customBlocks;   // the custom block keywords the window's class reads
    std::vector<RequiredControl> required;
};

// Every definition the generator writes.
const std::vector<ScreenFile>& ScreenFiles();

// The definition text of one file (CR LF line ends). With withCustomBlocks the custom blocks are
// written as such whatever the file's customBlocksRead says.
std::string WindowText(const ScreenFile& file, bool withCustomBlocks);

// The skin models the definitions name that the generator makes: the progress bars' piece, the
// buttons' three slices for each height a button of the strategic screens has, the diplomacy
// page's relation track, and their palette.
struct SkinFile
{
    std::string path;   // below the data folder
    std::string bytes;
};
std::vector<SkinFile> SkinFiles();

// The pictures of our world's things that the generator draws (flat GUI models in the palette's
// colours): a building type's icon and thumbnail, a race's icon, a sub-race's picture, a training
// level's icon and small icon, a spaceship module's icon and picture, an item's picture for the
// encyclopaedia (each soldier's item of the equipment table by its name), a resource's icon for a
// permanent and a temporary deposit, and the picture an item of a shape stands on in each of its
// three states (0 usable, 1 empty, 2 unusable). Each gives "" for a name it draws nothing for.
std::string BuildingIconFile(const std::string& building);
std::string BuildingThumbnailFile(const std::string& building);
std::string RaceIconFile(const std::string& race);
std::string SubRaceModelFile(const std::string& subRace);
std::string TrainingIconFile(const std::string& training, int level, bool small);
std::string ModuleIconFile(const std::string& module);
std::string ModuleModelFile(const std::string& module);
std::string ItemModelFile(const std::string& item);
std::string ResourceIconFile(const std::string& resource, bool temporary);
std::string ShapePictureFile(const std::string& shape, int variant);

enum class PictureKind { Building, Race, SubRace, Training, Module, Item, Resource, Shape };
// The names the generator draws pictures for, of one kind, in its order.
std::vector<std::string> PictureNames(PictureKind kind);

// The text keys a definition shows (its TEXT and TOOLTIP keys), each once, in order.
std::vector<std::string> TextKeys(const ScreenFile& file);

// A caption a definition shows: its text key, its font and the room its control gives the text (the
// control's width less the text's offset; a centred text has the whole width).
struct Caption
{
    std::string key;
    std::string font;
    int room = 0;
};
std::vector<Caption> Captions(const ScreenFile& file);
// The same of any definition's text (a text block follows its component's place line).
std::vector<Caption> CaptionsOf(const std::string& definition);

// The class a custom block keyword makes, or null for a keyword no strategic window reads.
const char* CustomBlockClass(const std::string& keyword);

} // namespace screengen
