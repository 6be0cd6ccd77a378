#include "libvorrel/gui/windows/GUIHotkeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseCase
{
    const char* text;
    bool parses;
    int key;
    int modifiers;
};

TEST(GUIHotkeys, ParsesModifiersBeforeOneKey)
{
    const ParseCase cases[] = {
        {"Ctrl+Alt+F", true, 70, 3},
        {"Alt+Ctrl+F", true, 70, 3},
        {"F", true, 70, 0},
        {"", true, -1, 0},
        {"Shift", true, -1, 4},             // modifiers only: no key
        {"Left Windows+Right Windows", true, -1, 8},
        {"Ctrl+Shift+Alt", true, -1, 7},
        {"Left Shift", true, 160, 0},       // a key, not a modifier
        {"Ctrl+Left Shift", true, 160, 2},
        {"Num +", true, 107, 0},            // a closing "+" belongs to the name
        {"Ctrl+Num +", true, 107, 2},
        {"'", true, 222, 0},
        {"=", true, 146, 0},                // the first code named "=" wins
        {"\\", true, 220, 0},
        {"Left Mouse Button", true, 1, 0},
        {"Shift+F12", true, 123, 4},
        {"F+Ctrl", false, 0, 0},            // a token after the key
        {"A+B", false, 0, 0},
        {"ctrl+F", false, 0, 0},            // names are case-sensitive
        {"Ctrl++", false, 0, 0},            // a lone plus is not a name
        {"+", false, 0, 0},
        {"Ctrl+", false, 0, 0},
        {"Ctrl+Nope", false, 0, 0},
        {"+A", false, 0, 0},                // the empty first token is code 0, a key already
    };
    for (const ParseCase& c : cases) {
        int key = 99;
        int modifiers = 99;
        EXPECT_EQ(ParseHotkeyText(c.text, key, modifiers), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(key, c.key) << c.text;
            EXPECT_EQ(modifiers, c.modifiers) << c.text;
        }
    }
    int key = 5;
    int modifiers = 5;
    EXPECT_TRUE(ParseHotkeyText(nullptr, key, modifiers));
    EXPECT_EQ(key, -1);
    EXPECT_EQ(modifiers, 0);
}

TEST(GUIHotkeys, KeyTextWritesCtrlAltShiftThenTheName)
{
    struct TextCase { int code; int modifiers; const char* text; };
    const TextCase cases[] = {
        {65, 7, "Ctrl+Alt+Shift+A"},
        {65, 8, "A"},                 // the Windows bit is not written
        {65, 15, "Ctrl+Alt+Shift+A"},
        {70, 1, "Alt+F"},
        {112, 4, "Shift+F1"},
        {107, 2, "Ctrl+Num +"},
        {187, 0, "="},
        {3, 0, ""},                   // a code without a name
        {0, 2, "Ctrl+"},
        {300, 1, "Alt+"},             // outside the table: the modifiers only
    };
    for (const TextCase& c : cases) {
        olk::CAString text("x:");
        KeyText(c.code, c.modifiers, text);
        EXPECT_EQ(std::string(text.c_str()), std::string("x:") + c.text) << c.code << " " << c.modifiers;
    }
}

TEST(GUIHotkeys, EveryNamedKeyParsesBackToItsFirstCode)
{
    int named = 0;
    for (int code = 0; code < KEY_NAME_COUNT; ++code) {
        const std::string name = GetKeyName(code);
        if (name.empty())
            continue;
        ++named;
        olk::CAString text;
        KeyText(code, 0, text);
        EXPECT_EQ(name, text.c_str());
        int key = 0;
        int modifiers = 0;
        ASSERT_TRUE(ParseHotkeyText(name.c_str(), key, modifiers)) << name;
        if (code == 16 || code == 17 || code == 18 || code == 91 || code == 92) {
            EXPECT_EQ(key, -1) << name;
            EXPECT_NE(modifiers, 0) << name;
        } else {
            EXPECT_EQ(key, code == 187 ? 146 : code) << name;
            EXPECT_EQ(modifiers, 0) << name;
        }
    }
    // 3 mouse buttons, 20 control keys, 10 digits, 26 letters, 3 system keys, 15 keypad keys, 12
    // function keys, 2 locks, 6 sided modifiers and 12 punctuation names (two of them "=").
    EXPECT_EQ(named, 3 + 20 + 10 + 26 + 3 + 15 + 12 + 2 + 6 + 12);
    EXPECT_STREQ(GetKeyName(-1), "");
    EXPECT_STREQ(GetKeyName(KEY_NAME_COUNT), "");
    EXPECT_STREQ(GetKeyName(38), "Up Arrow");
    EXPECT_STREQ(GetKeyName(105), "Num 9");
    EXPECT_STREQ(GetKeyName(108), "");
}

} // namespace
