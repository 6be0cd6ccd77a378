/*
 * Translates between virtual-key codes and the text of hotkeys such as "Ctrl+Shift+A". One name
 * table, built on first use, serves both directions: GetKeyName indexes it by code, and
 * ParseHotkeyText searches it by name. Modifiers travel as bit flags beside a single key code.
 */
#include "libvorrel/gui/windows/GUIHotkeys.h"

#include <cstring>
#include <string>

namespace {

// One name per virtual-key code; codes left out have the empty name.
struct KeyNameTable
{
    const char* names[KEY_NAME_COUNT] = {};

    KeyNameTable()
    {
        static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static const char* const letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                                "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
        static const char* const numpad[10] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                               "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
        static const char* const functions[12] = {"F1", "F2", "F3", "F4", "F5", "F6",
                                                  "F7", "F8", "F9", "F10", "F11", "F12"};
        // Codes without a key get an empty string and not null, since FindKeyCode compares every
        // entry with a std::string and GetKeyName hands the entries out.
        for (const char*& name : names)
            name = "";
        names[1] = "Left Mouse Button";
        names[2] = "Right Mouse Button";
        names[4] = "Middle Mouse Button";
        names[8] = "BackSpace";
        names[9] = "Tab";
        names[13] = "Enter";
        names[16] = "Shift";
        names[17] = "Ctrl";
        names[18] = "Alt";
        names[19] = "Pause";
        names[20] = "Caps Lock";
        names[27] = "Esc";
        names[32] = "Space";
        names[33] = "Page Up";
        names[34] = "Page Down";
        names[35] = "End";
        names[36] = "Home";
        names[37] = "Left Arrow";
        names[38] = "Up Arrow";
        names[39] = "Right Arrow";
        names[40] = "Down Arrow";
        names[45] = "Ins";
        names[46] = "Del";
        // Digit codes start at 48 and letter codes at 65, as in ASCII, so "A" is 65 and "Z" is 90.
        for (int i = 0; i < 10; ++i)
            names[48 + i] = digits[i];
        for (int i = 0; i < 26; ++i)
            names[65 + i] = letters[i];
        names[91] = "Left Windows";
        names[92] = "Right Windows";
        names[93] = "Application";
        for (int i = 0; i < 10; ++i)
            names[96 + i] = numpad[i];
        names[106] = "Num *";
        names[107] = "Num +";
        names[109] = "Num -";
        names[110] = "Num .";
        names[111] = "Num /";
        for (int i = 0; i < 12; ++i)
            names[112 + i] = functions[i];
        names[144] = "Num Lock";
        names[145] = "Scroll Lock";
        names[146] = "=";
        names[160] = "Left Shift";
        names[161] = "Right Shift";
        names[162] = "Left Ctrl";
        names[163] = "Right Ctrl";
        names[164] = "Left Alt";
        names[165] = "Right Alt";
        names[186] = ";";
        names[187] = "=";
        names[188] = ",";
        names[189] = "-";
        names[190] = ".";
        names[191] = "/";
        names[192] = "`";
        names[219] = "[";
        names[220] = "\\";
        names[221] = "]";
        names[222] = "'";
    }
};

const KeyNameTable& Names()
{
    static const KeyNameTable table;
    return table;
}

// The first code whose name equals the token exactly; -1 when none does.
int FindKeyCode(const std::string& token)
{
    // The search is case-sensitive, and the lowest code wins when a name occurs twice. An empty
    // token matches the first unnamed code, 0.
    const KeyNameTable& table = Names();
    for (int code = 0; code < KEY_NAME_COUNT; ++code)
        if (token == table.names[code])
            return code;
    return -1;
}

} // namespace

const char* GetKeyName(int code)
{
    if (code < 0 || code >= KEY_NAME_COUNT)
        return "";
    return Names().names[code];
}

// Null or empty text is valid and means no hotkey: key -1, no modifiers. Modifiers alone also
// succeed, with key still -1. After a false return the outputs may hold part of the result.
bool ParseHotkeyText(const char* text, int& key, int& modifiers)
{
    key = -1;
    modifiers = 0;
    if (!text || !*text)
        return true;
    const size_t length = std::strlen(text);
    size_t start = 0;
    while (start <= length) {
        // A token runs up to a "+" that has at least one more character after it; a "+" that ends
        // the text belongs to the token.
        size_t end = start;
        // In "Ctrl+Num +" the first "+" separates and the last one stays in the token "Num +".
        while (end < length && !(text[end] == '+' && end + 1 < length))
            ++end;
        const int code = FindKeyCode(std::string(text + start, end - start));
        // The key must be the last token: "A+Ctrl" fails because key is already set. "+A" fails
        // the same way, since its empty first token is taken as code 0. "Left Ctrl" is a key of
        // its own, 162, not a modifier.
        if (code < 0 || key != -1)
            return false;
        if (code == 16)
            modifiers |= HOTKEY_SHIFT;
        else if (code == 17)
            modifiers |= HOTKEY_CTRL;
        else if (code == 18)
            modifiers |= HOTKEY_ALT;
        else if (code == 91 || code == 92)
            modifiers |= HOTKEY_WINDOWS;
        else
            key = code;
        if (end >= length)
            break;
        start = end + 1;   // past the separating "+"
    }
    return true;
}

// Appends to text without clearing it. Code 65 with Ctrl and Shift adds "Ctrl+Shift+A", whatever
// order the flags were set in; a code without a name adds just the modifiers.
void KeyText(int code, int modifiers, olk::CAString& text)
{
    if (modifiers & HOTKEY_CTRL)
        text.Append("Ctrl+");
    if (modifiers & HOTKEY_ALT)
        text.Append("Alt+");
    if (modifiers & HOTKEY_SHIFT)
        text.Append("Shift+");
    text.Append(GetKeyName(code));
}
