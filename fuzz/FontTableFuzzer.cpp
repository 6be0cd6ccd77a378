// The font table, read from the global archive as the font manager reads it at start.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/render/text/FontManager.h"

#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // data/ gives the shipped table; this one names a missing font file and a kerning list.
    fuzzsupport::WriteFile("small.txt", std::string("FONT_TABLE\r\nFONT \"small\" FILE \"nothing.ttf\" CHAR_HEIGHT 12 KERNING "
                                                    "END_OF_FONT\r\nEND_OF_FONT_TABLE\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("fonttable.txt", data, size);
    FontManager fonts;
    fonts.LoadFontTableFile("fonttable.txt");
    return 0;
}
