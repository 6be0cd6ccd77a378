#include "libvorrel/gui/text/GUIClipboard.h"

#include "platform/PlatClipboard.h"

#include <string>

bool CopyTextToClipboard(const olk::CWString& text)
{
    return plat::SetClipboardText(std::u16string(text.c_str()));
}

olk::CWString GetTextFromClipboard()
{
    const std::u16string text = plat::GetClipboardText();
    olk::CWString result;
    result = text.c_str();   // a zero unit inside the text ends it, as for every text of the GUI
    return result;
}
