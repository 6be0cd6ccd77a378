// SDL keys to virtual keys. Letters and digits follow the keyboard layout (the key labelled A gives
// 'A'); every other key is taken by its position.

#include "platform/PlatKeys.h"
#include "platform/PlatSdlNative.h"

namespace plat::detail {

namespace {

// One row for a key that VirtualKeyOf takes by position: where it sits, which code it gives and
// whether it counts as extended.
struct ScanEntry
{
    SDL_Scancode scan;
    int virtualKey;
    bool extended;
};

// VirtualKeyOf searches this from the top and takes the first match, so a scancode needs one row.
// Two scancodes may share a code: Return and keypad Enter both give VK_RETURN and differ only in
// the extended flag.
constexpr ScanEntry SCAN_KEYS[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_PRINT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
};

} // namespace

// Tries the modifiers first, then the layout's symbol, then the position, and last the table. The
// symbol tests must stay ahead of the position tests, or every layout would act like a US
// keyboard.
int VirtualKeyOf(const SDL_Keysym& key, int& side, bool& extended)
{
    // Both outputs are reset first, so the many returns below need to set only what differs.
    side = 0;
    extended = false;
    switch (key.scancode) {
    // Left and right share one code here, and only side tells them apart. Right Ctrl and right Alt
    // also count as extended; right Shift does not.
    case SDL_SCANCODE_LSHIFT: side = VK_LSHIFT; return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT: side = VK_RSHIFT; return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: side = VK_LCONTROL; return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: side = VK_RCONTROL; extended = true; return VK_CONTROL;
    case SDL_SCANCODE_LALT: side = VK_LMENU; return VK_MENU;
    case SDL_SCANCODE_RALT: side = VK_RMENU; extended = true; return VK_MENU;
    default: break;
    }
    // On a French layout the key at the US Q position has the symbol SDLK_a and gives 'A'.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + (key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
        return '0' + (key.sym - SDLK_0);
    // Reached when the symbol is no Latin letter or digit, as on a Cyrillic layout; the position
    // then decides.
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'A' + (key.scancode - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, so 0 needs its own test.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12)
        return VK_F1 + (key.scancode - SDL_SCANCODE_F1);
    // SDL's scancodes for F13 to F24 do not follow F12, though the virtual keys do: F14 gives
    // VK_F1 + 12 + 1.
    if (key.scancode >= SDL_SCANCODE_F13 && key.scancode <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (key.scancode - SDL_SCANCODE_F13);
    // Num Lock is not looked at. Keypad 5 gives VK_NUMPAD0 + 1 + 4, which is VK_NUMPAD5.
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + (key.scancode - SDL_SCANCODE_KP_1);
    if (key.scancode == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    for (const ScanEntry& entry : SCAN_KEYS) {
        if (entry.scan == key.scancode) {
            extended = entry.extended;
            return entry.virtualKey;
        }
    }
    return 0;
}

} // namespace plat::detail
