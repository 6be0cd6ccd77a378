/*
 * Expands a compact table of commands and their default keys into numbered positions, and from
 * those builds a list of names, a list of entries and the text of a GUIMap record file.
 * Positions() does the expansion anew at each call, so the results share the row order of ROWS and
 * no state is kept between calls. PositionNames() keeps the repeating positions, while
 * KeyMapEntries() drops them by their empty first group, and KeyMapFile() prints what
 * KeyMapEntries() returns. As the table stands, that gives 143 positions, of which 138 are entries
 * in the file.
 */
#include "tools/keymapgen/KeyMapTable.h"

#include <cstdio>

namespace keymapgen {

namespace {

// One row of the compact table: a command, or a run of count commands whose names end in
// first .. first + count - 1 and whose keys count up with them ("%d" in a key text is the number).
struct Row
{
    // Formatted only when count is above 1 or first is above 0. A single command with first 0
    // keeps its name exactly as written here.
    const char* name;        // "%d" where a run numbers its commands
    // A row with 0 still takes up one position, so the commands after it keep their numbers; its
    // other fields are not read.
    int count;               // 0: a position that repeats the command before it
    // Number put into the first command's name. It is also the first key digit, unless firstKey
    // says otherwise.
    int first;
    // Goes through the formatter even for a single command, so a literal percent sign would have
    // to be doubled. An empty text stays empty and means no default key.
    const char* primary;     // "%d" takes the key digit of the run
    // Copied unformatted, so a "%d" here would reach the output as it stands, and each command of
    // a run gets the same text.
    const char* secondary;
    // Must not be empty for a real command: an empty first group is the mark of a repeating
    // position, and KeyMapEntries() would leave the command out.
    const char* group1;
    const char* group2;
    // Needed where names and keys count from different numbers: the levels are named 0 to 3 but
    // lie on F1 to F4. Rows that leave it out get -1.
    int firstKey = -1;       // the key digit of the run's first command; -1: the command's number
};

// The order is part of the data, since a command's position is the number of positions expanded
// before it, counted from 0. A row inserted or removed, or a changed count, shifts everything
// after it; the numbers noted beside the repeating rows help to check this. The first row must not
// be a repeating one, because it would have no command before it to copy.
const Row ROWS[] = {
    {"ID_SYSTEM_QUICK_LOAD", 1, 0, "F8", "Ctrl+L", "System", "Saving"},
    {"ID_SYSTEM_QUICK_SAVE", 1, 0, "F5", "Ctrl+S", "System", "Saving"},
    {"ID_STRAFE_CAMERA_LEFT", 1, 0, "Left Arrow", "A", "Camera", "Moving"},
    {"ID_STRAFE_CAMERA_RIGHT", 1, 0, "Right Arrow", "D", "Camera", "Moving"},
    {"ID_STRAFE_CAMERA_UP", 1, 0, "Up Arrow", "W", "Camera", "Moving"},
    {"ID_STRAFE_CAMERA_DOWN", 1, 0, "Down Arrow", "S", "Camera", "Moving"},
    {"ID_ROTATE_CAMERA_LEFT", 1, 0, "E", "E", "Camera", "Turning"},
    {"ID_ROTATE_CAMERA_RIGHT", 1, 0, "Q", "Q", "Camera", "Turning"},
    {"ID_ROTATE_CAMERA_UP", 1, 0, "F", "F", "Camera", "Turning"},
    {"ID_ROTATE_CAMERA_DOWN", 1, 0, "V", "V", "Camera", "Turning"},
    {"ID_ELEVATE_CAMERA_UP", 1, 0, "Z", "Z", "Camera", "Moving"},
    {"ID_ELEVATE_CAMERA_DOWN", 1, 0, "X", "X", "Camera", "Moving"},
    {"ID_CAMERA_FREE_ROTATE", 1, 0, "Middle Mouse Button", "", "Camera", "Turning"},
    {"ID_CAMERA_SLOW_MODE", 1, 0, "Tab", "", "Camera", "Moving"},
    {"ID_CAMERA_MOVE_TO_PREVIOUS_STATE", 1, 0, "BackSpace", "", "Camera", "Moving"},
    {"ID_RESET_CAMERA", 1, 0, "R", "R", "Camera", "Moving"},
    {"ID_GEOSPHERE_ROTATE_WEST", 1, 0, "Left Arrow", "", "Globe", "View"},
    {"ID_GEOSPHERE_ROTATE_EAST", 1, 0, "Right Arrow", "", "Globe", "View"},
    {"ID_GEOSPHERE_ROTATE_NORTH", 1, 0, "Up Arrow", "", "Globe", "View"},
    {"ID_GEOSPHERE_ROTATE_SOUTH", 1, 0, "Down Arrow", "", "Globe", "View"},
    {"ID_GEOSPHERE_ZOOM_IN", 1, 0, "Page Up", "", "Globe", "View"},
    {"ID_GEOSPHERE_ZOOM_OUT", 1, 0, "Page Down", "", "Globe", "View"},
    {"ID_GEOSPHERE_TOGGLE_PAUSE_GAME", 1, 0, "Space", "", "Globe", "Time"},
    {"ID_GEOSPHERE_CANCEL_STRAT_VIDEO", 1, 0, "Esc", "", "Globe", "Time"},
    {"ID_GEOSPHERE_PAUSE_GAME", 1, 0, "Esc", "", "Globe", "Time"},
    {"ID_GEOSPHERE_UNPAUSE_GAME", 1, 0, "Enter", "", "Globe", "Time"},
    {"ID_GEOSPHERE_SET_GAME_SPEED_%d", 3, 1, "%d", "", "Globe", "Time"},
    {"ID_BASE_CAMERA_ROTATE", 1, 0, "Middle Mouse Button", "", "Globe", "Base"},
    {"ID_TACTICAL_GO_GAME", 1, 0, "Enter", "", "Tactical", "Time"},
    {"ID_TACTICAL_PAUSE_GAME", 1, 0, "Esc", "", "Tactical", "Time"},
    {"ID_TACTICAL_GOPAUSE_GAME", 1, 0, "Space", "", "Tactical", "Time"},
    {"ID_TACTICAL_LEVEL_DOWN", 1, 0, "Page Down", "Num -", "Tactical", "Levels"},
    {"ID_TACTICAL_LEVEL_UP", 1, 0, "Page Up", "Num +", "Tactical", "Levels"},
    {"ID_TACTICAL_SET_LEVEL_%d", 4, 0, "F%d", "", "Tactical", "Levels", 1},
    {"ID_TACTICAL_SELECT_ALL_UNITS", 1, 0, "Ctrl+A", "", "Tactical", "Selection"},
    {"ID_TACTICAL_SAVE_SELECT_GROUP%d", 3, 1, "Ctrl+%d", "", "Tactical", "Groups", 8},
    {"ID_TACTICAL_LOAD_SELECT_GROUP%d", 3, 1, "%d", "", "Tactical", "Groups", 8},
    {"ID_TACTICAL_SELECT_UNIT_%d", 7, 1, "%d", "", "Tactical", "Selection"},
    {"ID_TACTICAL_PLUSMINUS_SELECT_UNIT_%d", 7, 1, "Shift+%d", "", "Tactical", "Selection"},
    {"ID_TACTICAL_MOVETO_AND_SELECT_UNIT_%d", 7, 1, "Ctrl+%d", "", "Tactical", "Selection"},
    {"ID_TACTICAL_MOVE_TO_ALIEN_%d", 7, 1, "Alt+%d", "", "Tactical", "Enemies"},
    {"ID_TACTICAL_MOVE_TO_PREV_ALIEN_%d", 7, 1, "Shift+Alt+%d", "", "Tactical", "Enemies"},
    {"ID_TACTICAL_OPEN_EQUIPMENT", 1, 0, "Ctrl+E", "", "Tactical", "Units"},
    {"ID_TACTICAL_UNIT_EQUIPMENT", 1, 0, "", "", "Tactical", "Units"},
    {"ID_TACTICAL_DEFAULT_MOUSE_ACTION", 1, 0, "Right Mouse Button", "", "Tactical", "Mouse"},
    {"ID_TACTICAL_SELECT_MOUSE_ACTION", 1, 0, "Left Mouse Button", "", "Tactical", "Mouse"},
    {"ID_TACTICAL_APPEND_OR_REMOVE_SELECT_MOUSE_ACTION", 1, 0, "Shift+Left Mouse Button", "", "Tactical", "Mouse"},
    {"ID_TACTICAL_DEFAULT_REPLACE_MOUSE_ACTION", 1, 0, "", "", "Tactical", "Mouse"},
    {"ID_TACTICAL_DEFAULT_ADD_MOUSE_ACTION", 1, 0, "", "", "Tactical", "Mouse"},
    {"ID_TACTICAL_DRAG_SELECTION", 1, 0, "Left Mouse Button", "", "Tactical", "Mouse"},
    {"", 0, 0, "", "", "", ""},   // 89
    {"ID_TACTICAL_PLAN_WATCH", 1, 0, "N", "", "Tactical", "Plans"},
    {"ID_TACTICAL_APPEND_PLAN_WATCH", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_REPLACE_PLAN_WATCH", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_PLAN_WAIT", 1, 0, "B", "", "Tactical", "Plans"},
    {"ID_TACTICAL_APPEND_PLAN_WAIT", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_REPLACE_PLAN_WAIT", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_PLAN_SWAP", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_APPEND_PLAN_SWAP", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_REPLACE_PLAN_SWAP", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_SET_RELOAD_ACTION", 1, 0, "R", "", "Tactical", "Actions"},
    {"ID_TACTICAL_APPEND_PLAN_RELOAD", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_REPLACE_PLAN_RELOAD", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_UPDATE_MODIFIER", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_PLAN_SWAP_SLOT", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_PLAN_CHANGE_ITEM_MODE_SLOT", 1, 0, "", "", "Tactical", "Plans"},
    {"ID_TACTICAL_PLAN_CANCEL_PLAN", 1, 0, "C", "", "Tactical", "Plans"},
    {"ID_TACTICAL_PLAN_CANCEL_LAST_PLAN", 1, 0, "Ctrl+BackSpace", "", "Tactical", "Plans"},
    {"ID_TACTICAL_SET_ATTACK_ACTION", 1, 0, "", "", "Tactical", "Actions"},
    {"ID_TACTICAL_SET_MOVE_ACTION", 1, 0, "", "", "Tactical", "Actions"},
    {"ID_TACTICAL_SET_USE_ACTION", 1, 0, "", "", "Tactical", "Actions"},
    {"ID_TACTICAL_SET_DEFAULT_ACTION", 1, 0, "Esc", "Right Mouse Button", "Tactical", "Actions"},
    {"ID_TACTICAL_PLAN_STAND_UP", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_APPEND_PLAN_STAND_UP", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_REPLACE_PLAN_STAND_UP", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_PLAN_KNEEL_DOWN", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_APPEND_PLAN_KNEEL_DOWN", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_REPLACE_PLAN_KNEEL_DOWN", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_PLAN_LIE_DOWN", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_APPEND_PLAN_LIE_DOWN", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_REPLACE_PLAN_LIE_DOWN", 1, 0, "", "", "Tactical", "Stance"},
    {"ID_TACTICAL_SET_AIM_MODE_FAST", 1, 0, "", "", "Tactical", "Aim and speed"},
    {"ID_TACTICAL_SET_AIM_MODE_SLOW", 1, 0, "", "", "Tactical", "Aim and speed"},
    {"ID_TACTICAL_SET_SPEED_SLOW", 1, 0, "", "", "Tactical", "Aim and speed"},
    {"ID_TACTICAL_SET_SPEED_NORMAL", 1, 0, "", "", "Tactical", "Aim and speed"},
    {"ID_TACTICAL_SET_SPEED_FAST", 1, 0, "", "", "Tactical", "Aim and speed"},
    {"ID_TACTICAL_DEBUG_REPLACE_UNIT", 1, 0, "", "", "Debug", "Units"},
    {"ID_DEBUG_CLEAR_PERF", 1, 0, "", "", "Debug", "Timing"},
    {"ID_MINIMAP_SHOW", 1, 0, "M", "M", "Map", "View"},
    {"ID_MINIMAP_RESET_CAMERA", 1, 0, "R", "", "Map", "View"},
    {"ID_MINIMAP_2D_ON", 1, 0, "", "", "Map", "View"},
    {"ID_MINIMAP_2D_OFF", 1, 0, "", "", "Map", "View"},
    {"ID_MINIMAP_LOCKCAMERA_ONOFF", 1, 0, "", "", "Map", "View"},
    {"", 0, 0, "", "", "", ""},   // 132
    {"ID_VIEW_MODE_NORMAL", 1, 0, "", "", "Tactical", "View modes"},
    {"ID_VIEW_MODE_LOS", 1, 0, "", "", "Tactical", "View modes"},
    {"ID_VIEW_MODE_ENEMY_LOS", 1, 0, "", "", "Tactical", "View modes"},
    {"ID_VIEW_MODE_INFRA", 1, 0, "", "", "Tactical", "View modes"},
    {"ID_VIEW_MODE_PSI", 1, 0, "", "", "Tactical", "View modes"},
    {"ID_VIEW_MODE_NIGHT", 1, 0, "", "", "Tactical", "View modes"},
    {"ID_SET_DEPLOYMENT_POS", 1, 0, "Left Mouse Button", "", "Deployment", "Placing"},
    {"", 0, 0, "", "", "", ""},   // 140
    {"", 0, 0, "", "", "", ""},   // 141
    {"", 0, 0, "", "", "", ""},   // 142
};

// The pattern may hold at most one "%d" and no other conversion, as just one int is passed;
// without a "%d" the number is ignored. Results longer than 127 characters are cut off.
std::string Format(const char* pattern, int number)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, number);
    return text;
}

// Every position with its entry; a repeating position has an entry without a group.
std::vector<KeyMapEntry> Positions()
{
    std::vector<KeyMapEntry> positions;
    for (const Row& row : ROWS) {
        if (row.count == 0) {
            // Copies the last position, which may itself be a repeat: the three at the end of the
            // table, 140 to 142, all carry the name of the command at 139.
            KeyMapEntry repeat = positions.back();
            // The copy brought along the position of the command it repeats, so it must get its
            // own.
            repeat.position = int(positions.size());
            // Name and keys stay, so PositionNames() still has a name here, while KeyMapEntries()
            // recognises the repeat and skips it.
            repeat.group1.clear();
            positions.push_back(repeat);
            continue;
        }
        for (int i = 0; i < row.count; ++i) {
            const int number = row.first + i;
            // The remainder makes a run go on from key 9 to key 0: the select groups 1, 2 and 3
            // with firstKey 8 get 8, 9 and (8 + 2) % 10 = 0. Without a firstKey nothing wraps, so
            // such a run must end at 9 to stay on single digits.
            const int key = row.firstKey < 0 ? number : (row.firstKey + i) % 10;
            KeyMapEntry entry;
            // Taken before the entry is added, so it equals the entry's index in the vector.
            entry.position = int(positions.size());
            entry.name = row.count > 1 || row.first > 0 ? Format(row.name, number) : row.name;
            entry.primary = Format(row.primary, key);
            entry.secondary = row.secondary;
            entry.group1 = row.group1;
            entry.group2 = row.group2;
            positions.push_back(entry);
        }
    }
    return positions;
}

} // namespace

// The index of a name in the result is its position, which is why repeats are kept: index 89 holds
// the same name as index 88.
std::vector<std::string> PositionNames()
{
    std::vector<std::string> names;
    for (const KeyMapEntry& entry : Positions())
        names.push_back(entry.name);
    return names;
}

// Index and position part ways after the first repeat: the entry at index 89 has position 90. Use
// the entry's position field, not its index, to get the position.
std::vector<KeyMapEntry> KeyMapEntries()
{
    std::vector<KeyMapEntry> entries;
    for (KeyMapEntry& entry : Positions())
        if (!entry.group1.empty())
            entries.push_back(entry);
    return entries;
}

// The text carries its own CR LF line ends, so it has to be written in binary mode; a text mode
// that turns LF into CR LF would double the CR. Positions are not written, just the order of the
// entries shows.
std::string KeyMapFile()
{
    const std::vector<KeyMapEntry> entries = KeyMapEntries();
    // The array size is the count without repeats and must match the number of SubGUIMap records
    // that follow, so both come from the same vector.
    std::string text = "GUIMap RECORD\r\n  ListOfGUIMap ARRAY " + std::to_string(entries.size()) + "\r\n";
    // Appends one quoted text field to the record. Nothing is escaped, so table texts must not
    // contain a double quote.
    auto field = [&](const char* name, const std::string& value) {
        text += std::string("      ") + name + " STR \"" + value + "\"\r\n";
    };
    for (const KeyMapEntry& entry : entries) {
        text += "    SubGUIMap RECORD\r\n";
        field("name", entry.name);
        field("guiMapGroup1", entry.group1);
        field("guiMapGroup2", entry.group2);
        // Both gui names are derived from the command name, for example ID_RESET_CAMERA_Primary
        // and ID_RESET_CAMERA_Secondary, and are written even when the default key is empty.
        field("guiNamePrimary", entry.name + "_Primary");
        field("defaultPrimary", entry.primary);
        field("guiNameSecondary", entry.name + "_Secondary");
        field("defaultSecondary", entry.secondary);
        text += "    END_OF_SubGUIMap\r\n";
    }
    text += "  END_OF_ListOfGUIMap\r\nEND_OF_GUIMap\r\n";
    return text;
}

} // namespace keymapgen
