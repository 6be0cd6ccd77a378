// The TEXT block of GUI definitions (a patch archive can replace them): read, written back and read
// again, without a window, so fonts resolve to 0 and nothing is drawn.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("block.txt", std::string(
        "\"Key\" POSX 4 POSY 7 POSX_LEFTRIGHT POSX_RIGHT -10 POSX_CENTER 3 ALPHA 0.5 INIT_COLORS_FROM_WIN WIDTH 240 "
        "HEIGHT 32 FONT \"QUILLAND_10\" HYPERTEXT TEXT_SHADED DEFAULT CHECKED_AND_FOCUSED END_OF_TEXT_SHADED\r\n"
        "TEXT_COLOR TEXT_COLOR_DEFAULT 1 2 3 TEXT_COLOR_PRESSED 4 5 6 TEXT_COLOR_SHADED 7 8 9 END_OF_TEXT_COLOR\r\n"
        "END_OF_TEXT\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGUITextModel block(nullptr);
    TextLoader loader(data, size);
    if (block.ReadDefinition(loader) != 0)
        return 0;
    block.InheritFrom(nullptr);
    block.ApplyAlignment();
    MDSTextOutStream out(false);
    block.WriteDefinition(out);
    std::string written = out.MemoryText() ? out.MemoryText() : "";
    written = "\"k\" " + written + "END_OF_TEXT\r\n";
    CGUITextModel back(nullptr);
    TextLoader again(written.data(), written.size());
    back.ReadDefinition(again);
    return 0;
}
