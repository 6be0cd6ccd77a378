// Hypertext markup, as localised text of an outside pack can supply it: parsed inside the returning
// scope, written back as markup, and laid out with a measuring printer (no GL). The first byte picks
// the parse form and the single-line layout, the second the width; the rest is UTF-16LE markup.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/gui/text/CGUIHyperElement.h"
#include "libvorrel/render/text/Font.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <fstream>
#include <memory>
#include <vector>

FUZZ_HARNESS_START()

namespace {

// The system's DejaVu Sans face, the same face as the data's default font.
std::vector<uint8_t> FontBytes()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A measuring printer: the default font and a 12-pixel "QUILLAND_10" of the printable ASCII
// characters; without the face file it measures nothing and layout takes its printerless path.
TextPrinter* Printer()
{
    static TextPrinter* printer = [] {
        auto* made = new TextPrinter;
        FontManager& fonts = made->GetFontManager();
        const std::vector<uint8_t> bytes = FontBytes();
        if (bytes.empty())
            return made;
        if (fonts.AddFontSource("default", "face.ttf", std::make_unique<MemoryFontSource>(bytes)) != 0)
            return made;
        const int font = fonts.AddFontSource("QUILLAND_10", "face.ttf", std::make_unique<MemoryFontSource>(bytes));
        FontManager::FontSettings settings;
        settings.height = 12;
        settings.ranges = {{32, 126}};
        fonts.SetUpFont(font, settings);
        return made;
    }();
    return printer;
}

const char* const SEEDS[] = {
    "plain words and some more words to wrap",
    "<COLOR #FF8000>x</COLOR><B>bold</B><I>it</I><U>lit</U>",
    "<FONT QUILLAND_10>font</FONT><CENTRE>a</CENTRE><RIGHT>b</RIGHT><LEFT>c</LEFT>",
    "<PROPERTIES  name>p</PROPERTIES><LOC key>q</LOC>\\nnext line",
    "<TABLE WIDTH=300><TR><TD WIDTH=100>a</TD><TD>b b b</TD><TD>c</TD></TR><TR><TD>d</TD></TR></TABLE>after",
    "<B>x</I>y",
};

} // namespace

FUZZ_HARNESS_PREPARE([] { Printer(); })

static void WriteSeeds()
{
    int index = 0;
    for (const char* seed : SEEDS) {
        std::string bytes;
        bytes.push_back(static_cast<char>(index % 8));
        bytes.push_back(static_cast<char>(40));
        for (const char* c = seed; *c; ++c) {
            bytes.push_back(*c);
            bytes.push_back('\0');
        }
        fuzzsupport::WriteFile(("markup" + std::to_string(index++) + ".bin").c_str(), bytes);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool literal = data[0] & 1;
    const bool textOnly = data[0] & 2;
    const bool singleLine = data[0] & 4;
    const int width = data[1] * 8;
    olk::CWString source;
    for (size_t i = 2; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit != 0)
            source.Append(unit);
    }

    olk::CAssertReturnScope returning;
    CGUIHyperDocument document;
    document.SetWidth(width);
    document.SetTextPrinter(Printer());
    document.SetSource(source);
    document.SetStyle(HyperStyle());
    if (document.Parse(literal, textOnly) < 0)
        return 0;
    olk::CWString markup;
    document.WriteMarkup(markup);
    document.Layout(singleLine);
    return 0;
}
