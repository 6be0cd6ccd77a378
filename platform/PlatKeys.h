#pragma once

#include <cstdint>

// Virtual-key codes: the numbers that key messages, the key-state table, key maps and the GUI's
// key-name table use for the keys of the keyboard and the mouse buttons. Letters and digits are their
// capital ASCII codes ('A' = 65, '0' = 48).
namespace plat {

constexpr int VK_LBUTTON = 1;
constexpr int VK_RBUTTON = 2;
constexpr int VK_MBUTTON = 4;
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;       // Alt
constexpr int VK_PAUSE = 19;
constexpr int VK_CAPITAL = 20;    // Caps Lock
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;      // Page Up
constexpr int VK_NEXT = 34;       // Page Down
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_PRINT = 42;      // the Print Screen key (the GUI takes a screenshot on it)
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_LWIN = 91;
constexpr int VK_RWIN = 92;
constexpr int VK_APPS = 93;
constexpr int VK_NUMPAD0 = 96;    // to VK_NUMPAD0 + 9
constexpr int VK_MULTIPLY = 106;
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_DECIMAL = 110;
constexpr int VK_DIVIDE = 111;
constexpr int VK_F1 = 112;        // to VK_F1 + 23 (F24)
constexpr int VK_NUMLOCK = 144;
constexpr int VK_SCROLL = 145;
constexpr int VK_LSHIFT = 160;
constexpr int VK_RSHIFT = 161;
constexpr int VK_LCONTROL = 162;
constexpr int VK_RCONTROL = 163;
constexpr int VK_LMENU = 164;
constexpr int VK_RMENU = 165;
constexpr int VK_OEM_1 = 186;     // ;
constexpr int VK_OEM_PLUS = 187;  // =
constexpr int VK_OEM_COMMA = 188;
constexpr int VK_OEM_MINUS = 189;
constexpr int VK_OEM_PERIOD = 190;
constexpr int VK_OEM_2 = 191;     // /
constexpr int VK_OEM_3 = 192;     // `
constexpr int VK_OEM_4 = 219;     // [
constexpr int VK_OEM_5 = 220;     // backslash
constexpr int VK_OEM_6 = 221;     // ]
constexpr int VK_OEM_7 = 222;     // '
constexpr int VK_OEM_102 = 226;   // the extra key beside left Shift on some keyboards

constexpr int KEY_STATE_COUNT = 256;

// State of a virtual key as the backend last saw it: bit 15 (and the bits below it down to bit 7) set
// while the key is down, bit 0 toggled by every press. VK_SHIFT, VK_CONTROL and VK_MENU are down while
// either side is down. 0 for codes outside 0..255. Any thread may ask.
int16_t GetKeyState(int virtualKey);

} // namespace plat
