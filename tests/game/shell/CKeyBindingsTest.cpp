/*
 * Checks the key binding table from its default contents through lookup to rebinding. The tests
 * build a fresh CKeyBindings, which fills itself with the defaults, and address a binding in two
 * ways: by position when reading or matching, by command name when changing it with SetBinding. A
 * key text such as "Ctrl+E" is kept as written and also split into a key code and a modifier mask,
 * and matching works on those numbers. Positions are therefore part of what is tested: moving a
 * default entry breaks the expectations here.
 */
#include "game/shell/app/CKeyBindings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Modifier bits are combined with OR, so Shift+Alt is 4 | 1 = 5. The values have to agree with the
// masks that CKeyBindings stores, since they are compared as plain numbers.
constexpr int ALT = 1;
constexpr int CTRL = 2;
constexpr int SHIFT = 4;

TEST(CKeyBindings, DefaultTableHasEveryPositionInOrder)
{
    CKeyBindings bindings;
    ASSERT_EQ(bindings.GetCount(), 143);
    // An empty primary text goes with code -1 and mask 0, which is how an unbound command looks.
    // The code and mask here describe the primary key; of the secondary key the loop checks just
    // the text.
    struct Case { int position; const char* name; const char* primary; const char* secondary; int code; int mods; };
    const Case cases[] = {
        {0, "ID_SYSTEM_QUICK_LOAD", "F8", "Ctrl+L", 119, 0},
        {12, "ID_CAMERA_FREE_ROTATE", "Middle Mouse Button", "", 4, 0},
        {28, "ID_GEOSPHERE_SET_GAME_SPEED_3", "3", "", 51, 0},
        {29, "ID_BASE_CAMERA_ROTATE", "Middle Mouse Button", "", 4, 0},
        {34, "ID_TACTICAL_LEVEL_UP", "Page Up", "Num +", 33, 0},
        {42, "ID_TACTICAL_SAVE_SELECT_GROUP3", "Ctrl+0", "", 48, CTRL},
        {52, "ID_TACTICAL_SELECT_UNIT_7", "7", "", 55, 0},
        {53, "ID_TACTICAL_PLUSMINUS_SELECT_UNIT_1", "Shift+1", "", 49, SHIFT},
        {74, "ID_TACTICAL_MOVE_TO_PREV_ALIEN_1", "Shift+Alt+1", "", 49, SHIFT | ALT},
        {80, "ID_TACTICAL_MOVE_TO_PREV_ALIEN_7", "Shift+Alt+7", "", 55, SHIFT | ALT},
        {81, "ID_TACTICAL_OPEN_EQUIPMENT", "Ctrl+E", "", 69, CTRL},
        {82, "ID_TACTICAL_UNIT_EQUIPMENT", "", "", -1, 0},
        {85, "ID_TACTICAL_APPEND_OR_REMOVE_SELECT_MOUSE_ACTION", "Shift+Left Mouse Button", "", 1, SHIFT},
        {89, "ID_TACTICAL_DRAG_SELECTION", "", "", -1, 0},
        {106, "ID_TACTICAL_PLAN_CANCEL_LAST_PLAN", "Ctrl+BackSpace", "", 8, CTRL},
        {110, "ID_TACTICAL_SET_DEFAULT_ACTION", "Esc", "Right Mouse Button", 27, 0},
        {126, "ID_DEBUG_CLEAR_PERF", "", "", -1, 0},
        {131, "ID_MINIMAP_LOCKCAMERA_ONOFF", "", "", -1, 0},
        {132, "ID_MINIMAP_LOCKCAMERA_ONOFF", "", "", -1, 0},
        {138, "ID_VIEW_MODE_NIGHT", "", "", -1, 0},
        {139, "ID_SET_DEPLOYMENT_POS", "Left Mouse Button", "", 1, 0},
        {142, "ID_SET_DEPLOYMENT_POS", "", "", -1, 0},
    };
    for (const Case& c : cases) {
        // The position is added to a failure message, because the expectations below look alike
        // for each case.
        SCOPED_TRACE(c.position);
        const SKeyBinding& binding = bindings.GetBinding(c.position);
        EXPECT_STREQ(binding.name.c_str(), c.name);
        EXPECT_STREQ(binding.primaryText.c_str(), c.primary);
        EXPECT_STREQ(binding.secondaryText.c_str(), c.secondary);
        EXPECT_EQ(binding.primaryCode, c.code);
        EXPECT_EQ(binding.primaryModifiers, c.mods);
    }
    // The secondary keys of the first positions parse too.
    EXPECT_EQ(bindings.GetBinding(0).secondaryCode, 76);
    EXPECT_EQ(bindings.GetBinding(0).secondaryModifiers, CTRL);
    // Codes 109 and 107 are the numeric pad's minus and plus, the same codes the next test gets
    // from "Num -" and "Num +".
    EXPECT_EQ(bindings.GetBinding(33).secondaryCode, 109);
    EXPECT_EQ(bindings.GetBinding(34).secondaryCode, 107);
}

TEST(CKeyBindings, KeyTextsParseWithModifiersInAnyOrder)
{
    struct Case { const char* text; int code; int mods; };
    // Since "+" both separates modifiers and ends a key's name, "Ctrl+Num +" has to give the mask
    // CTRL and the code 107, not an empty last part. An unknown key gives code -1 but keeps the
    // modifiers read before it, and "Left Windows" sets just the modifier bit 8.
    const Case cases[] = {
        {"Shift+Alt+1", 49, SHIFT | ALT}, {"Alt+Shift+1", 49, SHIFT | ALT}, {"Num +", 107, 0},
        {"Ctrl+Num +", 107, CTRL},        {"Num -", 109, 0},                 {"Left Windows", -1, 8},
        {"Ctrl+Nonsense", -1, CTRL},      {"", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CKeyBindings bindings;
        // The null secondary text has to come out as an empty text with code -1. The command's
        // name stands at position 134, where the result is read.
        ASSERT_TRUE(bindings.SetBinding("ID_VIEW_MODE_LOS", c.text, nullptr));
        const SKeyBinding& binding = bindings.GetBinding(134);
        EXPECT_STREQ(binding.primaryText.c_str(), c.text);
        EXPECT_EQ(binding.primaryCode, c.code);
        EXPECT_EQ(binding.primaryModifiers, c.mods);
        EXPECT_EQ(binding.secondaryCode, -1);
        EXPECT_STREQ(binding.secondaryText.c_str(), "");
    }
}

TEST(CKeyBindings, MatchKeyWantsExactModifiersAndMatchKeyCodeNone)
{
    CKeyBindings bindings;
    EXPECT_TRUE(bindings.MatchKey(0, 76, CTRL));    // Ctrl+L, the secondary key
    EXPECT_FALSE(bindings.MatchKey(0, 76, 0));
    // Additional modifiers spoil the match just as missing ones do: the binding's mask is 2, the
    // event's is 2 | 4 = 6.
    EXPECT_FALSE(bindings.MatchKey(0, 76, CTRL | SHIFT));
    EXPECT_TRUE(bindings.MatchKey(0, 119, 0));      // F8
    // MatchKeyCode ignores modifiers, so 76 matches here although MatchKey refused it without
    // Ctrl.
    EXPECT_TRUE(bindings.MatchKeyCode(0, 76));
    EXPECT_TRUE(bindings.MatchKeyCode(0, 119));
    EXPECT_FALSE(bindings.MatchKeyCode(0, 77));
    // One key, several commands: each position answers for itself.
    for (int position : {15, 99, 128})
        EXPECT_TRUE(bindings.MatchKey(position, 82, 0)) << position;
    for (int position : {23, 24, 31, 110})
        EXPECT_TRUE(bindings.MatchKey(position, 27, 0)) << position;
    // A binding of a lone Windows key matches no event.
    ASSERT_TRUE(bindings.SetBinding("ID_VIEW_MODE_PSI", "Left Windows", nullptr));
    // The binding has code -1, so the Windows key's own code 91 fails to match both with an empty
    // mask and with the mask 8 that the binding holds.
    EXPECT_FALSE(bindings.MatchKey(137, 91, 0));
    EXPECT_FALSE(bindings.MatchKey(137, 91, 8));
}

TEST(CKeyBindings, SetBindingReachesTheFirstPositionOfItsNameOnly)
{
    CKeyBindings bindings;
    // Positions 131 and 132 carry the same name. The search stops at the first, so 132 keeps its
    // unbound default and cannot be reached by name.
    EXPECT_TRUE(bindings.SetBinding("ID_MINIMAP_LOCKCAMERA_ONOFF", "L", "Ctrl+K"));
    EXPECT_STREQ(bindings.GetBinding(131).primaryText.c_str(), "L");
    EXPECT_EQ(bindings.GetBinding(131).secondaryCode, 75);
    EXPECT_EQ(bindings.GetBinding(132).primaryCode, -1);
    EXPECT_STREQ(bindings.GetBinding(132).primaryText.c_str(), "");
    // Position 6 has "E" twice: clearing one still leaves the key bound.
    EXPECT_TRUE(bindings.SetBinding("ID_ROTATE_CAMERA_LEFT", nullptr, "E"));
    // The null primary text cleared that key to -1, and the match now comes from the secondary
    // "E", code 69.
    EXPECT_TRUE(bindings.MatchKey(6, 69, 0));
    EXPECT_EQ(bindings.GetBinding(6).primaryCode, -1);
    // An unknown name changes nothing.
    EXPECT_FALSE(bindings.SetBinding("ID_NO_SUCH_COMMAND", "A", "B"));
    EXPECT_FALSE(bindings.SetBinding(nullptr, "A", "B"));
    // A fresh table serves as the reference for the refused calls. Positions 131 and 6 are left
    // out because this test rebound them on purpose.
    CKeyBindings fresh;
    for (int position = 0; position < fresh.GetCount(); ++position) {
        if (position == 131 || position == 6)
            continue;
        EXPECT_EQ(bindings.GetBinding(position).primaryCode, fresh.GetBinding(position).primaryCode) << position;
    }
}

} // namespace
