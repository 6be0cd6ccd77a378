#pragma once

// The game's message dialog (dialog kind 4) run from a menu window at (384, 256): a caption or body
// whose text is empty is a key, translated in the dialog's own string table; a text is shown as it
// stands. The owner is shown again afterwards. Main thread only.

#include "olk/CLocString.h"

class CGUIWnd;

namespace shell_message {

constexpr int DIALOG_X = 384;
constexpr int DIALOG_Y = 256;
constexpr int ANSWER_CANCEL = 0x1;
constexpr int ANSWER_OK = 0x2;
constexpr int BUTTONS_OK_CANCEL = 0x3;
constexpr int BUTTON_CONFIRM = 0x400;

// The answer bits (2 OK, 1 Cancel, 0x400 Confirm); 0 without a window manager or message dialog.
int Run(CGUIWnd* owner, int buttons, const olk::CLocString& caption, const olk::CLocString& body);
// The same at (x, y).
int RunAt(CGUIWnd* owner, int buttons, int x, int y, const olk::CLocString& caption, const olk::CLocString& body);

} // namespace shell_message
