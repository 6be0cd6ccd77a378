#pragma once

#include "platform/PlatMessage.h"

#include <string>

// Input as the backend delivers it, for a program or a test to inject. Each call updates the key state
// (PlatKeys.h) and posts to the window exactly the messages that the device's own event would produce,
// in the same order. The SDL backend turns its events into these same calls.
namespace plat {

// A key went down (repeat: held down and repeated by the keyboard) or up. Posts WM_KEYDOWN/WM_KEYUP, or
// WM_SYSKEYDOWN/WM_SYSKEYUP for Alt, F10 and keys pressed while Alt (without Ctrl) is held; Backspace,
// Tab, Enter and Escape going down are followed by their WM_CHAR (8, 9, 13, 27).
// side: for Shift, Ctrl and Alt the side-specific code (VK_LSHIFT ...), else 0. scanCode goes to the
// key data; extended marks keys of the extended block.
void InjectKey(WindowHandle window, int virtualKey, bool down, bool repeat = false, int side = 0,
               int scanCode = 0, bool extended = false);
// Text typed on the keyboard (UTF-8): one WM_CHAR per UTF-16 code unit.
void InjectText(WindowHandle window, const std::string& utf8);
// The pointer moved to client position x, y: WM_MOUSEMOVE with the button flags.
void InjectMouseMove(WindowHandle window, int x, int y);
// A button (VK_LBUTTON, VK_RBUTTON or VK_MBUTTON) went down or up at client x, y.
void InjectMouseButton(WindowHandle window, int button, bool down, int x, int y);
// The wheel turned by notches (positive: away from the user): WM_MOUSEWHEEL with notches * 120.
void InjectWheel(WindowHandle window, int notches);
// The pointer left the window for another window or the desktop (no message: nothing asked to be
// told). A movement or a button in a window puts the pointer over it again.
void InjectMouseLeave(WindowHandle window);
// The window gained the keyboard focus and became the active window: WM_ACTIVATEAPP (1), WM_SETFOCUS.
// Or it lost it: every key held is released (its release would never come), then WM_KILLFOCUS,
// WM_ACTIVATEAPP (0).
void InjectFocus(WindowHandle window, bool gained);

// The button and modifier flags (MK_) of mouse messages, from the key state.
WParam GetMouseKeyFlags();

} // namespace plat
