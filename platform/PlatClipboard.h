#pragma once

#include <string>

// The system clipboard's text. The GUI keeps its texts in UTF-16; the clipboard of the SDL backend holds
// UTF-8, so both directions convert, surrogate pairs included (a malformed sequence becomes U+FFFD).
// The headless backend keeps a clipboard of its own inside the process. Main thread (the event thread).
namespace plat {

// False when no backend is started or the system refuses the text.
bool SetClipboardText(const std::u16string& text);
// Empty when no backend is started or the clipboard holds no text.
std::u16string GetClipboardText();

// The conversions used above.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

} // namespace plat
