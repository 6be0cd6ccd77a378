#pragma once

// Readers of the strategic screens' window definitions. A window whose class exists in the game is
// read by that class (the globe window); every other strategic window is read by a stand-in that
// handles exactly the custom blocks its window's class reads, making for each block a stand-in
// control of that class's name (a real dragging control for "DRAGGING_CONTROL"). A custom block in
// a window that does not read it, one cut short or an unknown one is refused with a report, as the
// window's own reader refuses it.

#include "libvorrel/gui/windows/CGUIWnd.h"

#include <memory>
#include <string>

namespace datacheck {

// The reader for the definition at path (inside the archive, either case, either slash).
std::unique_ptr<CGUIWnd> MakeScreenReader(const std::string& path);

// The custom blocks the window of that definition reads, space-separated ("" for none or an unknown
// file): the reason a refused block gives.
std::string CustomBlocksOf(const std::string& path);

} // namespace datacheck
