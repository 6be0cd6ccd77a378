#pragma once

// What the GUI harnesses share.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/windows/CGUIWnd.h"

#include <string>

namespace guifuzz {

// Writes the window's definition and reads the text back into a fresh window: whatever the reader
// took, the writer must give text the reader takes again without a fault.
inline void WriteAndReadBack(CGUIWnd& window)
{
    MDSTextOutStream out(false);
    window.WriteDefinition(out);
    const std::string written = out.MemoryText() ? out.MemoryText() : "";
    CGUIWnd back(nullptr);
    TextLoader again(written.data(), written.size());
    back.ReadDefinition(again);
}

} // namespace guifuzz
