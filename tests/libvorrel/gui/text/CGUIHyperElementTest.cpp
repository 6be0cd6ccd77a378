/*
 * Tests the hypertext document from markup to layout: a source string is parsed into a tree of
 * groups and text runs, the tree is laid out into positioned lines, and it can be written back as
 * markup. The helpers carry the shared steps: one sets width, printer, source and style before
 * parsing, one steps down to the top group, and others narrow wide strings for comparison. The
 * parse tests mostly run without a font, while the font tag and layout tests measure with a test
 * font and need no GL context. Layout is called only after a parse that succeeded.
 */
#include "libvorrel/gui/text/CGUIHyperElement.h"

#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "tests/libvorrel/gui/GUITestFiles.h"
#include "tests/libvorrel/render/FontTestSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each byte becomes one UTF-16 unit of the same value, which is right for the ASCII markup used
// here. The cast to unsigned char keeps a byte such as 0x80 from being sign-extended to 0xFF80.
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

// A measuring printer with a 12-pixel font of the printable ASCII characters at index 1; no GL.
struct Fonts
{
    // Documents are handed a pointer to this printer, so a test declares its Fonts before the
    // document and the printer outlives it.
    TextPrinter printer;
    int font = -1;
    bool ready = false;

    Fonts()
    {
        FontManager& fonts = printer.GetFontManager();
        // The default font has to take index 0 so that the next source gets index 1. On failure
        // the constructor just leaves ready false, because ASSERT macros cannot be used in a
        // constructor; the test asserts ready itself.
        if (fonts.AddFontSource("default", "test.ttf", TestFontSource()) != 0)
            return;
        font = fonts.AddFontSource("QUILLAND_10", "test.ttf", TestFontSource());
        FontManager::FontSettings settings;
        settings.height = 12;
        settings.ranges = {{32, 126}};
        fonts.SetUpFont(font, settings);
        ready = font == 1;
    }
};

// Returns null when the parse gives a negative result, and hands the raw number out through result
// so that a test can check the exact code. The default null printer is enough for tests that
// neither name a font nor lay text out.
std::unique_ptr<CGUIHyperDocument> Parse(const char* markup, int width = 1024, TextPrinter* printer = nullptr,
                                         int* result = nullptr)
{
    auto document = std::make_unique<CGUIHyperDocument>();
    document->SetWidth(width);
    document->SetTextPrinter(printer);
    // The temporary wide string lives to the end of this statement, so its c_str() stays valid
    // while the CWString is built from it.
    document->SetSource(olk::CWString(Widen(markup).c_str()));
    HyperStyle style;
    document->SetStyle(style);
    const int r = document->Parse(false, false);
    if (result)
        *result = r;
    // The move must be spelled out: a conditional expression is not a plain local name, so the
    // unique_ptr would not be moved implicitly.
    return r < 0 ? nullptr : std::move(document);
}

// The top group of a parsed document.
const CGUIHyperGroup& Top(const CGUIHyperDocument& document)
{
    // Neither the number of children nor the type is checked before the cast, so call this only
    // with a document that was parsed successfully.
    return static_cast<const CGUIHyperGroup&>(*document.GetChild(0));
}

// Keeps only the low byte of each unit, so it compares correctly for ASCII text only.
std::string Text(const CGUIHyperElement& run)
{
    std::string out;
    for (int i = 0; i < run.GetSource().GetLength(); ++i)
        out.push_back(static_cast<char>(run.GetSource().c_str()[i]));
    return out;
}

std::string Markup(const CGUIHyperDocument& document)
{
    olk::CWString out;
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. A failed write
    // is recorded and whatever was written is still returned.
    EXPECT_TRUE(document.WriteMarkup(out));
    std::string narrow;
    for (int i = 0; i < out.GetLength(); ++i)
        narrow.push_back(static_cast<char>(out.c_str()[i]));
    return narrow;
}

}

TEST(CGUIHyperDocument, TextRunsFollowTheLexicalRules)
{
    struct Case { const char* markup; const char* text; };
    // The doubled backslash is C++ escaping; the markup holds one. In the fourth case the escaped
    // space gives one space and the plain one after it gives another, so two remain, while the
    // three plain spaces above shrink to one. A backslash at the very end is dropped.
    const Case cases[] = {
        {"a\\<b", "a<b"},
        {"a<br>b", "a\nb"},
        {"a   b", "a b"},
        {"a\\  b", "a  b"},   // an escaped space is kept and ends the run of white space
        {"x\\", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        auto document = Parse(c.markup);
        ASSERT_TRUE(document);
        // One child is expected even for the line break, which becomes a newline inside the run
        // and does not split it. The lower-case tag also shows that tag names match in either
        // case.
        ASSERT_EQ(Top(*document).GetChildCount(), 1);
        EXPECT_EQ(Text(*Top(*document).GetChild(0)), c.text);
    }
}

TEST(CGUIHyperDocument, TagsMakeGroupsWithTheirStyle)
{
    // Each pair of hex digits is one channel divided by 255: FF gives 1.0, 80 is 128 and gives
    // 128/255, 00 gives 0.
    auto colour = Parse("<COLOR #FF8000>x</COLOR>");
    ASSERT_TRUE(colour);
    const CGUIHyperElement& group = *Top(*colour).GetChild(0);
    EXPECT_EQ(group.GetKind(), HK_COLOUR);
    EXPECT_FLOAT_EQ(group.GetStyle().red, 1.0f);
    EXPECT_FLOAT_EQ(group.GetStyle().green, 128 / 255.0f);
    EXPECT_FLOAT_EQ(group.GetStyle().blue, 0.0f);
    // The colour is accepted without its leading # as well.
    ASSERT_TRUE(Parse("<COLOR FF8000>x</COLOR>"));

    // An unknown tag still opens a group, but its name and closing bracket stay as text at the
    // front of the first run; only the opening bracket is lost.
    auto unknown = Parse("<XYZ>hello</XYZ>");
    ASSERT_TRUE(unknown);
    const auto& xyz = static_cast<const CGUIHyperGroup&>(*Top(*unknown).GetChild(0));
    EXPECT_EQ(xyz.GetKind(), HK_UNKNOWN);
    EXPECT_EQ(Text(*xyz.GetChild(0)), "XYZ>hello");

    // Any closing tag closes the innermost group; after it the text belongs to the outer group.
    auto bold = Parse("<B>x</I>y");
    ASSERT_TRUE(bold);
    ASSERT_EQ(Top(*bold).GetChildCount(), 2);
    EXPECT_EQ(Top(*bold).GetChild(0)->GetKind(), HK_STYLE);
    // Bit 2 of the style bits marks bold, so it is tested by mask, whatever other bits are set.
    EXPECT_EQ(Top(*bold).GetChild(0)->GetStyle().styleBits & 2, 2);
    EXPECT_EQ(Text(*Top(*bold).GetChild(1)), "y");
    // Outside the group the bits are 1, with the bold bit clear: the style change holds only
    // within the group that made it.
    EXPECT_EQ(Top(*bold).GetChild(1)->GetStyle().styleBits, 1);

    auto highlight = Parse("<U>x</U>");
    EXPECT_FLOAT_EQ(Top(*highlight).GetChild(0)->GetStyle().green, 0.0f);

    // Alignment is 0 for left, 1 for centre and 2 for right. The explicit LEFT group checks that
    // the tag gives 0 after two siblings with other values.
    auto centre = Parse("<CENTRE>a</CENTRE><RIGHT>b</RIGHT><LEFT>c</LEFT>");
    ASSERT_TRUE(centre);
    EXPECT_EQ(Top(*centre).GetChild(0)->GetStyle().alignment, 1);
    EXPECT_EQ(Top(*centre).GetChild(1)->GetStyle().alignment, 2);
    EXPECT_EQ(Top(*centre).GetChild(2)->GetStyle().alignment, 0);

    // The two spaces before the name are skipped, so the property is found as "name". The lookup
    // returns the group that carries the property, not its text, and null when no property
    // matches.
    auto properties = Parse("<PROPERTIES  name>p</PROPERTIES><LOC key>q</LOC>");
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->FindByProperty(olk::CWString(u"name")), Top(*properties).GetChild(0));
    EXPECT_EQ(properties->FindByProperty(olk::CWString(u"other")), nullptr);
    EXPECT_EQ(Top(*properties).GetChild(1)->GetKind(), HK_LOC);
}

TEST(CGUIHyperDocument, FontTagsFindTheFontByName)
{
    Fonts fonts;
    ASSERT_TRUE(fonts.ready);
    // The printer is needed here because the tag holds a name and the style holds an index, found
    // among the printer's fonts. Writing goes the other way and turns the index back into the
    // name.
    auto document = Parse("<FONT QUILLAND_10>x</FONT>", 1024, &fonts.printer);
    ASSERT_TRUE(document);
    EXPECT_EQ(Top(*document).GetChild(0)->GetStyle().font, fonts.font);
    EXPECT_EQ(Markup(*document), "<FONT QUILLAND_10>x</FONT>");
}

TEST(CGUIHyperDocument, BrokenMarkupFails)
{
    // The cases fall into kinds: an empty source, a colour with too few digits, tags cut off
    // before their closing bracket, tables whose direct content is not a row or whose rows hold
    // something other than cells, a cell attribute that is not accepted, and a table that ends
    // inside a cell. The last one also has a width too large for a 64-bit integer.
    const char* cases[] = {
        "",
        "<COLOR #FF80>x</COLOR>",
        "<COLOR #FF8000",
        "<FONT QUILLAND_10",
        "<PROPERTIES a",
        "<LOC a",
        "<TABLE>text</TABLE>",
        "<TABLE><XX></TABLE>",
        "<TABLE><TR>x</TR></TABLE>",
        "<TABLE><TR><TD WIDTH=5</TR></TABLE>",
        "<TABLE><TR><TD HEIGHT=5>a</TD></TR></TABLE>",
        "<TABLE",
        "<TABLE WIDTH",
        "<TABLE><TR><TD>a",
        "<TABLE WIDTH=99999999999999999999><TR><TD>",
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        // Starts at 0 so that the -1 checked below can only have come from the parse.
        int result = 0;
        EXPECT_EQ(Parse(markup, 1024, nullptr, &result), nullptr);
        EXPECT_EQ(result, -1);
    }
}

TEST(CGUIHyperDocument, TablesGiveTheirColumnsTheRestOfTheWidth)
{
    // The first column takes its given 100 of the 300 pixels, and the two without a width share
    // the remaining 200, 100 each. The cells therefore start at 0, 100 and 200.
    auto document = Parse("<TABLE WIDTH=300><TR><TD WIDTH=100>a</TD><TD>b</TD><TD>c</TD></TR></TABLE>");
    ASSERT_TRUE(document);
    const auto& table = static_cast<const CGUIHyperGroup&>(*Top(*document).GetChild(0));
    ASSERT_EQ(table.GetKind(), HK_TABLE);
    EXPECT_EQ(table.GetWidth(), 300);
    const auto& row = static_cast<const CGUIHyperRow&>(*table.GetChild(0));
    // The row keeps the widths as given, with 0 for a column that named none; the shared-out
    // widths are found on the cells.
    EXPECT_EQ(row.GetColumnWidths(), (std::vector<int>{100, 0, 0}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row.GetChildEntry(i).x, 100.0f * i);
        EXPECT_EQ(row.GetChild(i)->GetWidth(), 100);
    }
    // Given widths beyond the row leave the other columns no width, never a negative one.
    auto wide = Parse("<TABLE WIDTH=100><TR><TD WIDTH=150>a</TD><TD>b</TD></TR></TABLE>");
    ASSERT_TRUE(wide);
    const auto& wideRow = static_cast<const CGUIHyperGroup&>(
        *static_cast<const CGUIHyperGroup&>(*Top(*wide).GetChild(0)).GetChild(0));
    // The first column takes 150 of 100 pixels, which leaves -50 to share; the second cell gets 0.
    EXPECT_EQ(wideRow.GetChild(1)->GetWidth(), 0);
}

TEST(CGUIHyperDocument, WritesMarkupBack)
{
    // These are already in the form the writer uses, such as upper-case tags and lower-case hex
    // digits, so the output can be compared character by character.
    const char* same[] = {
        "<CENTRE>a<BR>b</CENTRE>",
        "<COLOR #ff8000>x</COLOR>",
        "<PROPERTIES p>x</PROPERTIES>",
        "<TABLE WIDTH=300><TR><TD WIDTH=100>a</TD><TD>b</TD></TR></TABLE>",
        "<RIGHT><LEFT>z</LEFT></RIGHT>",
    };
    for (const char* markup : same) {
        SCOPED_TRACE(markup);
        auto document = Parse(markup);
        ASSERT_TRUE(document);
        EXPECT_EQ(Markup(*document), markup);
    }
    // Style and LOC groups are written without their tags, so only their text comes back and this
    // markup does not survive a round trip.
    auto styled = Parse("<B>x</B><I>y</I><U>z</U><LOC k>w</LOC>");
    EXPECT_EQ(Markup(*styled), "xyzw");
}

TEST(CGUIHyperDocument, LiteralAndTextOnlyParses)
{
    // Set up by hand because the Parse helper passes false for both flags. The first flag keeps
    // tags as plain text, the second drops them. No width, printer or style is set, and neither
    // parse needs one.
    auto literal = std::make_unique<CGUIHyperDocument>();
    literal->SetSource(olk::CWString(u"<B>a\r\nb</B>"));
    ASSERT_GE(literal->Parse(true, false), 0);
    // The carriage return and the line feed are both left out of the literal text.
    EXPECT_EQ(Text(*Top(*literal).GetChild(0)), "<B>ab</B>");

    auto textOnly = std::make_unique<CGUIHyperDocument>();
    textOnly->SetSource(olk::CWString(u"<B>a</B> <COLOR #000000>b</COLOR>"));
    ASSERT_GE(textOnly->Parse(false, true), 0);
    // Once the tags are gone the pieces join into a single run, and the space that stood between
    // the two groups is kept.
    ASSERT_EQ(Top(*textOnly).GetChildCount(), 1);
    EXPECT_EQ(Text(*Top(*textOnly).GetChild(0)), "a b");
}

TEST(CGUIHyperLayout, WrapsAtTheLastSpaceThatFits)
{
    Fonts fonts;
    ASSERT_TRUE(fonts.ready);
    // Despite its name this is the width of "aaa b". With one pixel added, the line has room for
    // the first b but not for "aaa bbb", so the break must go back to the space.
    const int aaa = fonts.printer.MeasureText(fonts.font, u"aaa b");
    HyperStyle style;
    style.font = fonts.font;
    auto document = std::make_unique<CGUIHyperDocument>();
    document->SetWidth(aaa + 1);
    document->SetTextPrinter(&fonts.printer);
    document->SetSource(olk::CWString(u"aaa bbb"));
    document->SetStyle(style);
    ASSERT_GE(document->Parse(false, false), 0);
    ASSERT_TRUE(document->Layout(false));
    const auto& run = static_cast<const CGUIHyperTextRun&>(*Top(*document).GetChild(0));
    ASSERT_EQ(run.GetLines().size(), 2u);
    // In "aaa bbb" the first line takes characters 0 to 2, the space at 3 belongs to neither line,
    // and the second line takes 4 to 6.
    EXPECT_EQ(run.GetLines()[0].count, 3);
    EXPECT_EQ(run.GetLines()[1].first, 4);
    EXPECT_EQ(run.GetLines()[1].count, 3);
    EXPECT_EQ(run.GetLines()[1].x, 0.0f);
    const int f = fonts.printer.GetLineHeight(fonts.font);
    EXPECT_EQ(run.GetLines()[1].y, static_cast<float>(f));

    // A word wider than the whole width ends the breaking: it and the rest stay on one line past it.
    document->SetWidth(5);
    ASSERT_GE(document->Parse(false, false), 0);
    ASSERT_TRUE(document->Layout(false));
    // Fetched again after the second parse, because the earlier reference belongs to the tree of
    // the first one.
    const auto& narrow = static_cast<const CGUIHyperTextRun&>(*Top(*document).GetChild(0));
    ASSERT_EQ(narrow.GetLines().size(), 1u);
    EXPECT_EQ(narrow.GetLines()[0].count, 7);
}

TEST(CGUIHyperLayout, TextAfterATableStartsOnAFreshLine)
{
    Fonts fonts;
    ASSERT_TRUE(fonts.ready);
    // The table is 300 pixels wide in a document of 400, so there would be room to its right; the
    // text must still start at 0 on a line below.
    auto document = Parse("<TABLE WIDTH=300><TR><TD>a</TD></TR></TABLE>after", 400, &fonts.printer);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->Layout(false));
    const CGUIHyperGroup& top = Top(*document);
    ASSERT_EQ(top.GetChildCount(), 2);
    const auto& after = static_cast<const CGUIHyperTextRun&>(*top.GetChild(1));
    EXPECT_EQ(after.GetStartX(), 0);
    EXPECT_EQ(after.GetLines()[0].x, 0.0f);
    EXPECT_GT(top.GetChildEntry(1).y, 0.0f);   // below the table's row
}

namespace {

// Whether every element of the tree starts and ends within ±2^30, as drawable positions are held.
testing::AssertionResult PositionsInRange(const CGUIHyperElement& element)
{
    constexpr int limit = 1 << 30;
    for (int value : {element.GetStartX(), element.GetStartY(), element.GetEndX(), element.GetEndY(),
                      element.GetHeight()})
        if (value < -limit || value > limit)
            return testing::AssertionFailure() << "an element of kind " << element.GetKind() << " has position "
                                               << element.GetStartX() << "," << element.GetStartY() << ", end "
                                               << element.GetEndX() << "," << element.GetEndY() << ", height "
                                               << element.GetHeight();
    // Only groups have children, so text runs end the recursion. The first failure is passed up
    // unchanged, and its message names the element that is out of range, not one of its parents.
    if (const auto* group = dynamic_cast<const CGUIHyperGroup*>(&element))
        for (int i = 0; i < group->GetChildCount(); ++i)
            if (testing::AssertionResult child = PositionsInRange(*group->GetChild(i)); !child)
                return child;
    return testing::AssertionSuccess();
}

} // namespace

// A localisation pack's text of deeply nested groups, found by the hypertext fuzz harness (its input
// form: the parse flags, the width / 8, then UTF-16LE markup). Each group starts where the one before
// it ended, so the starts doubled until they passed the int range and wrapped round.
TEST(CGUIHyperLayout, DeeplyNestedGroupsKeepTheirPositionsInRange)
{
    Fonts fonts;
    ASSERT_TRUE(fonts.ready);
    const std::string input = Fixture("hypertext_nested_groups.bin");
    ASSERT_GT(input.size(), 2u);
    olk::CWString source;
    // Starts after the two header bytes. The test on i + 1 drops a last odd byte instead of
    // reading past the end.
    for (size_t i = 2; i + 1 < input.size(); i += 2) {
        // Low byte first: 41 00 gives 0x0041. The casts to uint8_t stop a byte of 0x80 or more
        // from being sign-extended into the other half.
        const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(input[i]) | static_cast<uint8_t>(input[i + 1]) << 8);
        if (unit != 0)
            source.Append(unit);
    }
    // The low three bits are the harness's flags. The calls below are fixed to the case where all
    // are clear, so an input with other flags would not be replayed as it was found.
    ASSERT_EQ(input[0] & 7, 0);   // parsed as markup, laid out into lines
    CGUIHyperDocument document;
    // One byte times 8, so the width lies between 0 and 2040.
    document.SetWidth(static_cast<uint8_t>(input[1]) * 8);
    document.SetTextPrinter(&fonts.printer);
    document.SetSource(source);
    document.SetStyle(HyperStyle());
    ASSERT_GE(document.Parse(false, false), 0);
    ASSERT_TRUE(document.Layout(false));
    EXPECT_TRUE(PositionsInRange(document));
}
