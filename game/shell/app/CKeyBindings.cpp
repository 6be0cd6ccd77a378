/*
 * Holds the default key bindings and answers whether a key press fits one of them. MakeDefaults
 * lists the commands in a fixed order, and the constructor turns each entry into a binding with
 * its key texts and their parsed codes. The match methods address a binding by its position in
 * that order, whereas SetBinding finds it by name and replaces its keys. Texts and codes are kept
 * side by side, so whatever changes a text must parse it again through ParseInto.
 */
#include "game/shell/app/CKeyBindings.h"

#include "libvorrel/gui/windows/GUIHotkeys.h"

#include <string>

namespace {

// A run of positions: count positions from the name with the suffix first..first+count-1, each key
// text with the same number (or the listed texts). A null name repeats the name of the position
// before and sets no keys.
struct DefaultRun
{
    // One entry makes one position, and a longer run is simply several entries. Only pointers are
    // kept, so the strings must outlive the list: they are literals or elements of the static
    // s_names.
    const char* name;
    const char* primary;
    const char* secondary;
};

// Positions 0 to 142 in order. Runs that count up are written out by MakeDefaults below.
std::vector<DefaultRun> MakeDefaults()
{
    // The order is the contract, because callers pass positions: an entry added or removed here
    // shifts all positions after it. The same key may appear more than once, as Left Arrow does at
    // positions 2 and 16; nothing here looks for such overlaps, and the position asked for decides
    // which command is meant. This block fills positions 0 to 25.
    std::vector<DefaultRun> runs = {
        {"ID_SYSTEM_QUICK_LOAD", "F8", "Ctrl+L"},
        {"ID_SYSTEM_QUICK_SAVE", "F5", "Ctrl+S"},
        {"ID_STRAFE_CAMERA_LEFT", "Left Arrow", "A"},
        {"ID_STRAFE_CAMERA_RIGHT", "Right Arrow", "D"},
        {"ID_STRAFE_CAMERA_UP", "Up Arrow", "W"},
        {"ID_STRAFE_CAMERA_DOWN", "Down Arrow", "S"},
        {"ID_ROTATE_CAMERA_LEFT", "E", "E"},
        {"ID_ROTATE_CAMERA_RIGHT", "Q", "Q"},
        {"ID_ROTATE_CAMERA_UP", "F", "F"},
        {"ID_ROTATE_CAMERA_DOWN", "V", "V"},
        {"ID_ELEVATE_CAMERA_UP", "Z", "Z"},
        {"ID_ELEVATE_CAMERA_DOWN", "X", "X"},
        {"ID_CAMERA_FREE_ROTATE", "Middle Mouse Button", nullptr},
        {"ID_CAMERA_SLOW_MODE", "Tab", nullptr},
        {"ID_CAMERA_MOVE_TO_PREVIOUS_STATE", "BackSpace", nullptr},
        {"ID_RESET_CAMERA", "R", "R"},
        {"ID_GEOSPHERE_ROTATE_WEST", "Left Arrow", nullptr},
        {"ID_GEOSPHERE_ROTATE_EAST", "Right Arrow", nullptr},
        {"ID_GEOSPHERE_ROTATE_NORTH", "Up Arrow", nullptr},
        {"ID_GEOSPHERE_ROTATE_SOUTH", "Down Arrow", nullptr},
        {"ID_GEOSPHERE_ZOOM_IN", "Page Up", nullptr},
        {"ID_GEOSPHERE_ZOOM_OUT", "Page Down", nullptr},
        {"ID_GEOSPHERE_TOGGLE_PAUSE_GAME", "Space", nullptr},
        {"ID_GEOSPHERE_CANCEL_STRAT_VIDEO", "Esc", nullptr},
        {"ID_GEOSPHERE_PAUSE_GAME", "Esc", nullptr},
        {"ID_GEOSPHERE_UNPAUSE_GAME", "Enter", nullptr},
    };
    static const char* const DIGITS[] = {"1", "2", "3", "4", "5", "6", "7"};
    static const char* const SHIFT_DIGITS[] = {"Shift+1", "Shift+2", "Shift+3", "Shift+4", "Shift+5", "Shift+6",
                                               "Shift+7"};
    static const char* const CTRL_DIGITS[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7"};
    static const char* const ALT_DIGITS[] = {"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7"};
    static const char* const SHIFT_ALT_DIGITS[] = {"Shift+Alt+1", "Shift+Alt+2", "Shift+Alt+3", "Shift+Alt+4",
                                                   "Shift+Alt+5", "Shift+Alt+6", "Shift+Alt+7"};
    static const char* const SPEED_NAMES[] = {"ID_GEOSPHERE_SET_GAME_SPEED_1", "ID_GEOSPHERE_SET_GAME_SPEED_2",
                                              "ID_GEOSPHERE_SET_GAME_SPEED_3"};
    // Positions 26 to 28. They use the plain digits 1 to 3, which the first three unit selections
    // use again further down.
    for (int i = 0; i < 3; ++i)
        runs.push_back({SPEED_NAMES[i], DIGITS[i], nullptr});
    // Positions 29 to 45. The selection groups take the digits 8, 9 and 0, since 1 to 7 belong to
    // the units.
    runs.insert(runs.end(), {
        {"ID_BASE_CAMERA_ROTATE", "Middle Mouse Button", nullptr},
        {"ID_TACTICAL_GO_GAME", "Enter", nullptr},
        {"ID_TACTICAL_PAUSE_GAME", "Esc", nullptr},
        {"ID_TACTICAL_GOPAUSE_GAME", "Space", nullptr},
        {"ID_TACTICAL_LEVEL_DOWN", "Page Down", "Num -"},
        {"ID_TACTICAL_LEVEL_UP", "Page Up", "Num +"},
        {"ID_TACTICAL_SET_LEVEL_0", "F1", nullptr},
        {"ID_TACTICAL_SET_LEVEL_1", "F2", nullptr},
        {"ID_TACTICAL_SET_LEVEL_2", "F3", nullptr},
        {"ID_TACTICAL_SET_LEVEL_3", "F4", nullptr},
        {"ID_TACTICAL_SELECT_ALL_UNITS", "Ctrl+A", nullptr},
        {"ID_TACTICAL_SAVE_SELECT_GROUP1", "Ctrl+8", nullptr},
        {"ID_TACTICAL_SAVE_SELECT_GROUP2", "Ctrl+9", nullptr},
        {"ID_TACTICAL_SAVE_SELECT_GROUP3", "Ctrl+0", nullptr},
        {"ID_TACTICAL_LOAD_SELECT_GROUP1", "8", nullptr},
        {"ID_TACTICAL_LOAD_SELECT_GROUP2", "9", nullptr},
        {"ID_TACTICAL_LOAD_SELECT_GROUP3", "0", nullptr},
    });
    // Seven-unit runs: their names end in the unit's number, as do their keys.
    static std::vector<std::string> s_names;
    // Filled on the first call only; later calls reuse the strings. All 35 names are in place
    // before a c_str() is taken below, because a growing vector may move its strings and leave
    // earlier pointers dangling.
    if (s_names.empty())
        for (const char* stem : {"ID_TACTICAL_SELECT_UNIT_", "ID_TACTICAL_PLUSMINUS_SELECT_UNIT_",
                                 "ID_TACTICAL_MOVETO_AND_SELECT_UNIT_", "ID_TACTICAL_MOVE_TO_ALIEN_",
                                 "ID_TACTICAL_MOVE_TO_PREV_ALIEN_"})
            for (int unit = 1; unit <= 7; ++unit)
                s_names.push_back(stem + std::to_string(unit));
    // The order of these rows must match the order of the stems above, since the same run number
    // picks both the name and the key.
    const char* const* keys[] = {DIGITS, SHIFT_DIGITS, CTRL_DIGITS, ALT_DIGITS, SHIFT_ALT_DIGITS};
    // Positions 46 to 80. For run 2 and unit 3 the name index is 2 * 7 + 3 = 17, which gives
    // ID_TACTICAL_MOVETO_AND_SELECT_UNIT_4 with Ctrl+4 at position 63.
    for (int run = 0; run < 5; ++run)
        for (int unit = 0; unit < 7; ++unit)
            runs.push_back({s_names[size_t(run * 7 + unit)].c_str(), keys[run][unit], nullptr});
    // Positions 81 to 142. Entries with a name but no keys keep their place in the numbering and
    // can be given keys through SetBinding. The null entries hold a place too: 89 repeats
    // ID_TACTICAL_DRAG_SELECTION, and 140 to 142 repeat ID_SET_DEPLOYMENT_POS.
    runs.insert(runs.end(), {
        {"ID_TACTICAL_OPEN_EQUIPMENT", "Ctrl+E", nullptr},
        {"ID_TACTICAL_UNIT_EQUIPMENT", nullptr, nullptr},
        {"ID_TACTICAL_DEFAULT_MOUSE_ACTION", "Right Mouse Button", nullptr},
        {"ID_TACTICAL_SELECT_MOUSE_ACTION", "Left Mouse Button", nullptr},
        {"ID_TACTICAL_APPEND_OR_REMOVE_SELECT_MOUSE_ACTION", "Shift+Left Mouse Button", nullptr},
        {"ID_TACTICAL_DEFAULT_REPLACE_MOUSE_ACTION", nullptr, nullptr},
        {"ID_TACTICAL_DEFAULT_ADD_MOUSE_ACTION", nullptr, nullptr},
        {"ID_TACTICAL_DRAG_SELECTION", "Left Mouse Button", nullptr},
        {nullptr, nullptr, nullptr},   // 89
        {"ID_TACTICAL_PLAN_WATCH", "N", nullptr},
        {"ID_TACTICAL_APPEND_PLAN_WATCH", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_WATCH", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_WAIT", "B", nullptr},
        {"ID_TACTICAL_APPEND_PLAN_WAIT", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_WAIT", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_SWAP", nullptr, nullptr},
        {"ID_TACTICAL_APPEND_PLAN_SWAP", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_SWAP", nullptr, nullptr},
        {"ID_TACTICAL_SET_RELOAD_ACTION", "R", nullptr},
        {"ID_TACTICAL_APPEND_PLAN_RELOAD", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_RELOAD", nullptr, nullptr},
        {"ID_TACTICAL_UPDATE_MODIFIER", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_SWAP_SLOT", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_CHANGE_ITEM_MODE_SLOT", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_CANCEL_PLAN", "C", nullptr},
        {"ID_TACTICAL_PLAN_CANCEL_LAST_PLAN", "Ctrl+BackSpace", nullptr},
        {"ID_TACTICAL_SET_ATTACK_ACTION", nullptr, nullptr},
        {"ID_TACTICAL_SET_MOVE_ACTION", nullptr, nullptr},
        {"ID_TACTICAL_SET_USE_ACTION", nullptr, nullptr},
        {"ID_TACTICAL_SET_DEFAULT_ACTION", "Esc", "Right Mouse Button"},
        {"ID_TACTICAL_PLAN_STAND_UP", nullptr, nullptr},
        {"ID_TACTICAL_APPEND_PLAN_STAND_UP", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_STAND_UP", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_KNEEL_DOWN", nullptr, nullptr},
        {"ID_TACTICAL_APPEND_PLAN_KNEEL_DOWN", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_KNEEL_DOWN", nullptr, nullptr},
        {"ID_TACTICAL_PLAN_LIE_DOWN", nullptr, nullptr},
        {"ID_TACTICAL_APPEND_PLAN_LIE_DOWN", nullptr, nullptr},
        {"ID_TACTICAL_REPLACE_PLAN_LIE_DOWN", nullptr, nullptr},
        {"ID_TACTICAL_SET_AIM_MODE_FAST", nullptr, nullptr},
        {"ID_TACTICAL_SET_AIM_MODE_SLOW", nullptr, nullptr},
        {"ID_TACTICAL_SET_SPEED_SLOW", nullptr, nullptr},
        {"ID_TACTICAL_SET_SPEED_NORMAL", nullptr, nullptr},
        {"ID_TACTICAL_SET_SPEED_FAST", nullptr, nullptr},
        {"ID_TACTICAL_DEBUG_REPLACE_UNIT", nullptr, nullptr},
        {"ID_DEBUG_CLEAR_PERF", nullptr, nullptr},
        {"ID_MINIMAP_SHOW", "M", "M"},
        {"ID_MINIMAP_RESET_CAMERA", "R", nullptr},
        {"ID_MINIMAP_2D_ON", nullptr, nullptr},
        {"ID_MINIMAP_2D_OFF", nullptr, nullptr},
        {"ID_MINIMAP_LOCKCAMERA_ONOFF", nullptr, nullptr},
        {nullptr, nullptr, nullptr},   // 132
        {"ID_VIEW_MODE_NORMAL", nullptr, nullptr},
        {"ID_VIEW_MODE_LOS", nullptr, nullptr},
        {"ID_VIEW_MODE_ENEMY_LOS", nullptr, nullptr},
        {"ID_VIEW_MODE_INFRA", nullptr, nullptr},
        {"ID_VIEW_MODE_PSI", nullptr, nullptr},
        {"ID_VIEW_MODE_NIGHT", nullptr, nullptr},
        {"ID_SET_DEPLOYMENT_POS", "Left Mouse Button", nullptr},
        {nullptr, nullptr, nullptr},   // 140
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    });
    return runs;
}

// Parses a present text; an absent one leaves -1 and 0. Validity is not looked at: an unknown name
// leaves the code at -1 with the modifiers read before it.
void ParseInto(const olk::CAString& text, int& code, int& modifiers)
{
    // The reset comes first because SetBinding passes fields that still hold the codes of the
    // former key; an emptied text must not leave them behind.
    code = -1;
    modifiers = 0;
    if (!text.IsEmpty())
        ParseHotkeyText(text.c_str(), code, modifiers);
}

} // namespace

CKeyBindings::CKeyBindings()
{
    const std::vector<DefaultRun> defaults = MakeDefaults();
    m_bindings.reserve(defaults.size());
    olk::CAString previousName;
    for (const DefaultRun& entry : defaults) {
        SKeyBinding binding;
        // The positions without a name of their own repeat the one before, with no keys.
        binding.name = entry.name ? entry.name : previousName.c_str();
        if (entry.primary)
            binding.primaryText = entry.primary;
        if (entry.secondary)
            binding.secondaryText = entry.secondary;
        // Both slots are parsed even when a text is absent, which gives the empty slot the code -1
        // and no modifiers.
        ParseInto(binding.primaryText, binding.primaryCode, binding.primaryModifiers);
        ParseInto(binding.secondaryText, binding.secondaryCode, binding.secondaryModifiers);
        // The resolved name is remembered, not the entry's own, so several null entries in a row
        // all repeat the last real name.
        previousName = binding.name;
        m_bindings.push_back(binding);
    }
}

CKeyBindings::~CKeyBindings() = default;

// The modifiers must be equal, not merely included: a binding on plain F8 does not fit F8 with
// Ctrl held. Code and modifiers are compared within one slot, so the primary key never pairs with
// the secondary key's modifiers. The position is not checked and must lie between 0 and 142. An
// empty slot holds -1 and 0, so callers need to pass a real key code.
bool CKeyBindings::MatchKey(int position, int code, int modifiers) const
{
    const SKeyBinding& binding = m_bindings[size_t(position)];
    return (binding.primaryCode == code && binding.primaryModifiers == modifiers)
           || (binding.secondaryCode == code && binding.secondaryModifiers == modifiers);
}

// Leaves the modifiers out, so position 39, bound to Ctrl+A, fits the A key whatever else is held.
// The position has the same limits as in MatchKey.
bool CKeyBindings::MatchKeyCode(int position, int code) const
{
    const SKeyBinding& binding = m_bindings[size_t(position)];
    return binding.primaryCode == code || binding.secondaryCode == code;
}

// Replaces both keys of the first binding with this name and stops there, so a later position that
// repeats the name keeps its own keys. The number and order of the bindings stay as they are,
// which keeps positions valid for the match methods.
bool CKeyBindings::SetBinding(const char* name, const char* primary, const char* secondary)
{
    for (SKeyBinding& binding : m_bindings) {
        if (!(binding.name == (name ? name : "")))
            continue;
        // A null text clears its slot instead of keeping the old key, so a caller that changes one
        // key must pass the other one again.
        binding.primaryText = primary ? primary : "";
        binding.secondaryText = secondary ? secondary : "";
        ParseInto(binding.primaryText, binding.primaryCode, binding.primaryModifiers);
        ParseInto(binding.secondaryText, binding.secondaryCode, binding.secondaryModifiers);
        // True means that the name was found; it says nothing about whether the key texts could be
        // parsed.
        return true;
    }
    // An unknown name changes nothing and adds no binding.
    return false;
}
