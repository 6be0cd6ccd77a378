// Hypertext markup (localised texts of outside packs may carry it): parsed as UTF-16, laid out and
// written back as markup, with a measuring printer whose only font is the built-in one.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/gui/CGUIHyperElement.h"
#include "libvorrel/render/text/TextPrinter.h"

#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("colour.txt", std::string("<COLOR #FF8000>x</COLOR><B>b</B><I>i</I><U>u</U>a<BR>b"));
    fuzzsupport::WriteFile("table.txt", std::string("<TABLE WIDTH=300><TR><TD WIDTH=100>a</TD><TD>b</TD></TR></TABLE>"));
    fuzzsupport::WriteFile("regions.txt", std::string("<CENTRE>c</CENTRE><LEFT>l</LEFT><RIGHT>r</RIGHT>"
                                                      "<PROPERTIES p>q</PROPERTIES><LOC k>w</LOC><FONT x>f</FONT>"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextPrinter* printer = [] {
        auto* made = new TextPrinter;
        made->Init();
        return made;
    }();
    // Bytes in pairs as little-endian units, as a UTF-16 pack stores them.
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    for (int flags = 0; flags < 2; ++flags) {
        CGUIHyperDocument document;
        document.SetWidth(flags ? -1 : 300);
        document.SetTextPrinter(printer);
        document.SetSource(olk::CWString(text.c_str()));
        document.SetStyle(HyperStyle());
        if (document.Parse(flags == 1, false) < 0)
            continue;
        if (document.Layout(flags == 1)) {
            olk::CWString markup;
            document.WriteMarkup(markup);
        }
    }
    return 0;
}
