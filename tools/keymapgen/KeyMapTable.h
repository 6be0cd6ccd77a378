#pragma once

// The key-map list of the game ("share/configs/GUIMap.txt"): every bindable command with its two
// groups on the key-map sheet, the names of its two key buttons and its default keys. The list is
// made from one compact table of the 143 command positions (runs such as "select unit 1 to 7" are
// one row there); positions that repeat the command of the position before them are bound through
// that command and get no entry of their own. The keymapgen tool writes the file; a data test keeps
// the shipped file equal to it.

#include <string>
#include <vector>

namespace keymapgen {

// Where the file goes, inside the data folder.
constexpr const char* KEY_MAP_FILE = "Share/Configs/GUIMap.txt";
constexpr int POSITION_COUNT = 143;

struct KeyMapEntry
{
    int position = -1;    // the command's number in the running key bindings
    std::string name;     // the command, "ID_..."
    std::string group1;   // the two groups of the key-map sheet
    std::string group2;
    std::string primary;     // default keys as key text; empty: not bound
    std::string secondary;
};

// The command of every position 0 .. 142, in order (a repeated position repeats its name).
std::vector<std::string> PositionNames();

// One entry per command, in position order.
std::vector<KeyMapEntry> KeyMapEntries();

// The file: CR LF line ends, the layout of a configuration table.
std::string KeyMapFile();

} // namespace keymapgen
