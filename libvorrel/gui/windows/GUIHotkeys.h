#pragma once

#include "olk/CAString.h"

#include <cstdint>

class CGUICmdTarget;

// Modifier bits of a hotkey: the keys that must be down, exactly.
enum HotkeyModifier : int32_t
{
    HOTKEY_ALT = 1,
    HOTKEY_CTRL = 2,
    HOTKEY_SHIFT = 4,
    HOTKEY_WINDOWS = 8
};

// Names of the virtual-key codes 0 to 222 (the empty text for a code without a name). Both 146 and
// 187 are named "=".
constexpr int KEY_NAME_COUNT = 223;
const char* GetKeyName(int code);   // "" outside 0 to 222

// Turns a text such as "Ctrl+Alt+F" into a key code (-1 when the text names only modifiers) and
// modifier bits. Modifiers come before the key; names are compared exactly. False on a name that is
// not in the table or on a token after the key; the outputs then hold what was read so far.
bool ParseHotkeyText(const char* text, int& key, int& modifiers);

// Appends "Ctrl+", "Alt+", "Shift+" for the set bits (in that order), then the key's name. The
// Windows bit is not written. A code outside 0 to 222 appends the modifiers only.
void KeyText(int code, int modifiers, olk::CAString& text);

// A hotkey as the window manager keeps it.
struct GUIHotkey
{
    using Callback = void (*)(CGUICmdTarget* target);

    Callback callback = nullptr;
    CGUICmdTarget* target = nullptr;   // not owned
    int32_t id = 0;
    int32_t key = -1;
    int32_t modifiers = 0;
    uint8_t firesWhenDisabled = 0;
};
