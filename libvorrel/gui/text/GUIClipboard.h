#pragma once

#include "olk/CWString.h"

// The edit controls' copy, cut and paste: UTF-16 text to and from the system clipboard. The system
// keeps one text form, so pasting takes exactly the text that was copied. Main thread.

// False when the clipboard cannot be reached (no display backend) or refuses the text.
bool CopyTextToClipboard(const olk::CWString& text);
// Empty when the clipboard cannot be reached or holds no text.
olk::CWString GetTextFromClipboard();
