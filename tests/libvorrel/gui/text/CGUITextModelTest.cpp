/*
 * Tests the text and model blocks of GUI definitions: reading, writing back, alignment,
 * inheritance, measuring, editing and copying, and at the end the hypertext tags of a fixture
 * file. Definitions are read through a TextLoader and written to a stream in memory; a round trip
 * reads the written text into a second block and compares the two. Tests that measure text share a
 * fixture whose desktop lends its printer to the owner object of the blocks, and they assert that
 * its font is ready before using it. Tests that need no window pass a null owner.
 */
#include "libvorrel/gui/text/CGUITextModel.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/objects/CGUIHierarchyObject.h"
#include "libvorrel/gui/text/CGUIHyperElement.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/window/DesktopWnd.h"
#include "tests/libvorrel/render/FontTestSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// A desktop window that is never created or shown, lending a measuring printer to its GUI objects.
class PrinterDesktop : public MainDesktopWnd
{
public:
    // Puts the printer straight into the base class's member, where GUI objects of this window
    // find it. The window only borrows it, so the printer must outlive the window.
    explicit PrinterDesktop(TextPrinter* printer) : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768)
    {
        m_textPrinter = printer;
    }
    ~PrinterDesktop() override
    {
        // Cleared before the base class is torn down, so that nothing there can reach a printer
        // the window does not own. The manager is then released while the window object still
        // exists.
        m_textPrinter = nullptr;   // the test's
        m_manager.reset();
    }
};

// A 12-pixel font of the printable ASCII characters at index 1 ("QUILLAND_10"); no GL.
struct Fixture
{
    // The order of these members matters: the desktop keeps the address of the printer and the
    // owner that of the desktop. They are destroyed in reverse, so each one goes before the one it
    // points to.
    TextPrinter printer;
    PrinterDesktop desktop{&printer};
    CGUIHierarchyObject owner{&desktop};
    int font = -1;

    Fixture()
    {
        FontManager& fonts = printer.GetFontManager();
        // Returning early leaves font at -1, which makes Ready false. The default source must get
        // index 0 for the next one to get 1.
        if (fonts.AddFontSource("default", "test.ttf", TestFontSource()) != 0)
            return;
        font = fonts.AddFontSource("QUILLAND_10", "test.ttf", TestFontSource());
        FontManager::FontSettings settings;
        settings.height = 12;
        settings.ranges = {{32, 126}};
        fonts.SetUpFont(font, settings);
    }
    // Tests compare the block's font with the literal 1, so any other index counts as not ready.
    bool Ready() const { return font == 1; }
};

// Binary mode keeps the CRLF line ends as they are in the file. A file that cannot be opened gives
// an empty string, so the callers check for a line end or count the lines before they rely on the
// content.
std::string ReadFile(const char* name)
{
    std::ifstream in(std::string(TESSARINE_GUI_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a block the way the window reader does: the block's keyword, then the block.
template <class Block>
int ReadBlock(Block& block, const std::string& text, const char* keyword)
{
    TextLoader loader(text.data(), text.size());
    const char* word = loader.ReadWord();
    // The -2 marks a wrong or missing keyword and differs from the 0 and -1 that the tests expect
    // from reading a definition. Reading the word also moves the loader on to where the block
    // itself starts.
    if (!word || std::string(word) != keyword)
        return -2;
    return block.ReadDefinition(loader);
}

// The body starts at the text's key, without the TEXT keyword in front.
int ReadText(CGUITextModel& block, const std::string& body)
{
    TextLoader loader(body.data(), body.size());
    return block.ReadDefinition(loader);
}

// The block as the window writer frames it.
std::string WriteText(CGUITextModel& block)
{
    MDSTextOutStream out(false);
    out.WriteString(block.GetText().GetKey());
    out.NewLine();
    out.IncIndent();
    block.WriteDefinition(out);
    out.DecIndent();
    // The stream may have no text to give, and a std::string must not be built from a null
    // pointer.
    std::string text = out.MemoryText() ? out.MemoryText() : "";
    // The block writes neither its opening keyword nor its end word, so both are added here; the
    // result can go straight into ReadBlock with "TEXT".
    return "TEXT " + text + "END_OF_TEXT\r\n";
}

// The count must not be negative, as the cast would turn it into a huge length.
std::u16string Repeat(char16_t c, int count)
{
    return std::u16string(static_cast<size_t>(count), c);
}

// Compares settings, not results: the x position is left out, and of the text only the key is
// compared, not the string shown for it. EXPECT lets one run report every difference.
void ExpectSameBlock(const CGUITextModel& a, const CGUITextModel& b)
{
    EXPECT_EQ(a.GetText().GetKey(), b.GetText().GetKey());
    EXPECT_EQ(a.GetY(), b.GetY());
    EXPECT_EQ(a.GetMargin(), b.GetMargin());
    EXPECT_EQ(a.GetAlignment(), b.GetAlignment());
    EXPECT_EQ(a.GetWidthLimit(), b.GetWidthLimit());
    EXPECT_EQ(a.GetHeightLimit(), b.GetHeightLimit());
    EXPECT_FLOAT_EQ(a.GetAlpha(), b.GetAlpha());
    EXPECT_EQ(a.GetFont(), b.GetFont());
    EXPECT_EQ(a.GetFontOrigin(), b.GetFontOrigin());
    EXPECT_EQ(a.IsHypertext(), b.IsHypertext());
    EXPECT_EQ(a.GetColoursFromWindow(), b.GetColoursFromWindow());
    EXPECT_EQ(a.GetColoursGiven(), b.GetColoursGiven());
    for (int state = 0; state < CGUITextModel::STATES; ++state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(a.GetStateColour(state).r, b.GetStateColour(state).r);
        EXPECT_EQ(a.GetStateColour(state).g, b.GetStateColour(state).g);
        EXPECT_EQ(a.GetStateColour(state).b, b.GetStateColour(state).b);
        EXPECT_EQ(a.GetStateColour(state).origin, b.GetStateColour(state).origin);
        EXPECT_EQ(a.IsShaded(state), b.IsShaded(state));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.GetShadeColour()[i], b.GetShadeColour()[i]);
}

}

TEST(CGUITextModel, FixtureWithEveryKeywordReadsAndRoundTrips)
{
    Fixture f;
    ASSERT_TRUE(f.Ready());
    const std::string fixture = ReadFile("TextBlock.txt");
    // Makes sure the fixture was found and still has CRLF line ends, so that reading them is
    // really covered.
    ASSERT_NE(fixture.find("\r\n"), std::string::npos);
    CGUITextModel block(&f.owner);
    ASSERT_EQ(ReadBlock(block, fixture, "TEXT"), 0);

    EXPECT_EQ(block.GetText().GetKey(), "Options.Title");
    EXPECT_EQ(block.GetY(), 7);
    EXPECT_EQ(block.GetMargin(), 3);       // the last of POSX, POSX_RIGHT, POSX_CENTER holds
    EXPECT_EQ(block.GetAlignment(), 1);
    EXPECT_FLOAT_EQ(block.GetAlpha(), 0.5f);
    EXPECT_TRUE(block.GetColoursFromWindow());
    EXPECT_EQ(block.GetWidthLimit(), 240);
    EXPECT_EQ(block.GetHeightLimit(), 32);
    EXPECT_EQ(block.GetFont(), 1);
    // Origin 1 marks a value given by the block's own definition. Inheritance uses 2 for a value
    // the parent gave and 3 for a fallback.
    EXPECT_EQ(block.GetFontOrigin(), 1);
    EXPECT_TRUE(block.IsHypertext());
    EXPECT_TRUE(block.GetColoursGiven());
    // Entries are listed with PRESSED before DISABLED: the values 13.. and 16.. land on 5 and 4.
    const int firstRed[CGUITextModel::STATES] = {1, 4, 7, 10, 16, 13, 19, 22, 25, 28, 31, 34};
    for (int state = 0; state < CGUITextModel::STATES; ++state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(block.GetStateColour(state).r, firstRed[state]);
        // The three values of an entry count upwards, so a red of 7 goes with a blue of 9. Since
        // the reds differ from state to state, a colour stored under the wrong state is noticed.
        EXPECT_EQ(block.GetStateColour(state).b, firstRed[state] + 2);
        EXPECT_EQ(block.GetStateColour(state).origin, 1);
        EXPECT_TRUE(block.IsShaded(state));
    }
    EXPECT_EQ(block.GetShadeColour()[0], 200);
    EXPECT_EQ(block.GetShadeColour()[2], 50);

    const std::string written = WriteText(block);
    CGUITextModel back(&f.owner);
    ASSERT_EQ(ReadBlock(back, written, "TEXT"), 0) << written;
    ExpectSameBlock(block, back);
    // Writing the second block must give the same text again, which also covers output that the
    // getters compared above do not show.
    EXPECT_EQ(WriteText(back), written);
}

TEST(CGUITextModel, RightAlignedBlockIsPlacedFromTheOwnerEdgeAndWrittenBack)
{
    Fixture f;
    ASSERT_TRUE(f.Ready());
    // A text exactly 100 pixels wide: a run of the first character whose advance divides 100.
    std::u16string text;
    // Looks for a character whose advance divides 100, for example an advance of 5 repeated 20
    // times. The whole run is measured as well, because a string need not be exactly as wide as
    // the sum of its characters.
    for (char16_t c = u'!'; c <= u'~' && text.empty(); ++c) {
        const int advance = f.printer.MeasureText(f.font, std::u16string(1, c).c_str());
        if (advance > 0 && 100 % advance == 0 && f.printer.MeasureText(f.font, Repeat(c, 100 / advance).c_str()) == 100)
            text = Repeat(c, 100 / advance);
    }
    // Without such a character the sums below would mean nothing, so the test stops here.
    ASSERT_FALSE(text.empty());

    CGUITextModel block(&f.owner);
    block.SetOwnerWidth(300);
    ASSERT_EQ(ReadText(block, "\"k\" POSX_RIGHT -10 FONT \"QUILLAND_10\" END_OF_TEXT"), 0);
    // The width comes from the shown text, not the key, so a text with the same key and the
    // measured string replaces the one that was read.
    olk::CLocString shown("k");
    shown.SetText(olk::CWString(text.c_str()));
    block.SetText(shown);
    block.ApplyAlignment();
    // The right edge of the owner less the text's width plus the margin: 300 - 100 - 10 = 190.
    EXPECT_EQ(block.GetX(), 190);
    EXPECT_EQ(block.GetWidth(), 100);

    const std::string written = WriteText(block);
    EXPECT_NE(written.find("POSX_RIGHT -10\r\n"), std::string::npos) << written;
    // The space after POSX matters: without it the search would also find POSX_RIGHT.
    EXPECT_EQ(written.find("POSX "), std::string::npos) << written;

    block.SetCentred();
    block.ApplyAlignment();
    // Centring keeps the margin of -10 and adds half the owner's width less half the text's, which
    // gives 90. The writer then puts the same margin under the other keyword.
    EXPECT_EQ(block.GetX(), -10 + 150 - 50);
    EXPECT_NE(WriteText(block).find("POSX_CENTER -10\r\n"), std::string::npos);
}

TEST(CGUITextModel, MisplacedAndUnmappedKeywordsFailTheBlock)
{
    Fixture f;
    struct Case { const char* body; };
    // The cases are a combined state that neither list accepts, a colour or shading section given
    // twice even if the first was empty, state names outside their section, a keyword of another
    // block, a wrong end word, input that stops too soon, and a string where a keyword should
    // stand. None of them names a font, so the fixture's font need not be ready.
    const Case cases[] = {
        {"\"k\" TEXT_COLOR TEXT_COLOR_CHECKED_AND_FOCUSED_AND_PRESSED 1 2 3 END_OF_TEXT_COLOR END_OF_TEXT"},
        {"\"k\" TEXT_SHADED CHECKED_AND_FOCUSED_AND_PRESSED END_OF_TEXT_SHADED END_OF_TEXT"},
        {"\"k\" TEXT_COLOR END_OF_TEXT_COLOR TEXT_COLOR TEXT_COLOR_DEFAULT 1 2 3 END_OF_TEXT_COLOR END_OF_TEXT"},
        {"\"k\" TEXT_SHADED END_OF_TEXT_SHADED TEXT_SHADED DEFAULT END_OF_TEXT_SHADED END_OF_TEXT"},
        {"\"k\" TEXT_COLOR_DEFAULT 1 2 3 END_OF_TEXT"},
        {"\"k\" DEFAULT END_OF_TEXT"},
        {"\"k\" MODEL0 \"a\" END_OF_TEXT"},
        {"\"k\" END_OF_TEXT_COLOR"},
        {"\"k\" POSX 3"},                       // truncated: no end
        {"\"k\" TEXT_COLOR TEXT_COLOR_DEFAULT"},
        {"\"k\" TEXT_SHADED DEFAULT"},
        {"\"k\" WIDTH"},
        {""},                                   // not even the text
        {"\"k\" \"another string\" END_OF_TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new block for each case, so that nothing read in one can affect the next.
        CGUITextModel block(&f.owner);
        block.SetText(olk::CLocString("before"));
        EXPECT_EQ(ReadText(block, c.body), -1);
        EXPECT_EQ(block.GetText().GetKey(), "before");   // the text is only replaced at the end
    }
}

TEST(CGUITextModel, ShadingOfOneStateIsWrittenByNameAndReadBack)
{
    Fixture f;
    CGUITextModel block(&f.owner);
    block.SetShaded(9, true);
    const std::string written = WriteText(block);
    // The pattern spans the line ends and the indentation from the opening to the closing word, so
    // it also proves that no second state is listed.
    EXPECT_NE(written.find("TEXT_SHADED\r\n  CHECKED_AND_FOCUSED\r\n  END_OF_TEXT_SHADED"), std::string::npos)
        << written;
    CGUITextModel back(&f.owner);
    ASSERT_EQ(ReadBlock(back, written, "TEXT"), 0) << written;
    EXPECT_TRUE(back.IsShaded(9));
    EXPECT_FALSE(back.IsShaded(10));
    // An alpha that was not set is left out, whereas the width is written even when it has its
    // unset value of -1.
    EXPECT_EQ(written.find("ALPHA"), std::string::npos);
    EXPECT_NE(written.find("WIDTH -1\r\n"), std::string::npos);
}

TEST(CGUITextModel, LimitsFromTheObjectOnlyWhenTheBlockHasNone)
{
    CGUITextModel unset(nullptr);
    // The first call sets the limit to 200, and from then on it counts as set, so the second call
    // changes nothing.
    unset.SetWidthIfUnset(200);
    unset.SetWidthIfUnset(300);
    EXPECT_EQ(unset.GetWidthLimit(), 200);
    // Since -1 itself means unset, passing it on from an object without a limit leaves the block
    // open to a later value.
    unset.SetHeightIfUnset(-1);
    EXPECT_EQ(unset.GetHeightLimit(), -1);

    CGUITextModel given(nullptr);
    ASSERT_EQ(ReadText(given, "\"k\" WIDTH 120 END_OF_TEXT"), 0);
    // A width read from the definition counts as set too, so the 120 wins over the object's 200.
    given.SetWidthIfUnset(200);
    EXPECT_EQ(given.GetWidthLimit(), 120);
}

TEST(CGUITextModel, InheritanceTakesTheParentsFontColoursAndShading)
{
    CGUITextModel parent(nullptr);
    parent.SetFontIndex(3);
    parent.SetStateColour(0, 10, 20, 30);
    parent.SetStateColour(5, 50, 60, 70);
    parent.SetShaded(2, true);

    CGUITextModel child(nullptr);
    ASSERT_EQ(ReadText(child, "\"k\" TEXT_SHADED DEFAULT END_OF_TEXT_SHADED "
                              "TEXT_COLOR TEXT_COLOR_FOCUSED 1 1 1 END_OF_TEXT_COLOR END_OF_TEXT"),
              0);
    // Each colour comes from the first source that has one: the child's own definition (state 1),
    // a colour the parent gave for that state (state 5), then the parent's DEFAULT (state 7). The
    // origins 1, 2 and 3 record which it was. The font follows the parent because the child named
    // none.
    child.InheritFrom(&parent);
    EXPECT_EQ(child.GetFont(), 3);
    EXPECT_EQ(child.GetFontOrigin(), 2);
    EXPECT_EQ(child.GetStateColour(1).r, 1);        // its own colour stays
    EXPECT_EQ(child.GetStateColour(1).origin, 1);
    EXPECT_EQ(child.GetStateColour(5).r, 50);       // the parent's given colour is inherited
    EXPECT_EQ(child.GetStateColour(5).origin, 2);
    EXPECT_EQ(child.GetStateColour(7).r, 10);       // the rest falls back to the parent's DEFAULT
    EXPECT_EQ(child.GetStateColour(7).origin, 3);
    EXPECT_FALSE(child.IsShaded(0));                // shading is the parent's, whatever was read
    EXPECT_TRUE(child.IsShaded(2));

    CGUITextModel system(nullptr);
    ASSERT_EQ(ReadText(system, "\"k\" INIT_COLORS_FROM_WIN END_OF_TEXT"), 0);
    // A null parent is allowed. The window colours are filled in by this call, not by the reading,
    // and state 0 is marked with origin 3 like the other fallbacks.
    system.InheritFrom(nullptr);
    EXPECT_EQ(system.GetStateColour(4).r, 128);     // grey text
    EXPECT_EQ(system.GetStateColour(8).r, 255);     // highlighted text
    EXPECT_EQ(system.GetStateColour(0).r, 0);
    EXPECT_EQ(system.GetStateColour(0).origin, 3);
}

TEST(CGUITextModel, HeightCountsTheShownLinesNotTheKey)
{
    Fixture f;
    ASSERT_TRUE(f.Ready());
    CGUITextModel block(&f.owner);
    block.SetFontIndex(f.font);
    olk::CLocString text("one.key");
    text.SetText(olk::CWString(u"first\nsecond\nthird"));
    block.SetText(text);
    const int line = f.printer.GetLineHeight(f.font);
    ASSERT_GT(line, 0);
    EXPECT_EQ(block.GetHeight(), 3 * line);
    // A line end at the very end opens no further line, so this text counts as one line, not two.
    text.SetText(olk::CWString(u"only\n"));
    block.SetText(text);
    EXPECT_EQ(block.GetHeight(), line);
    // A text with a key but no shown string has no lines, hence a height of 0.
    block.SetText(olk::CLocString("untranslated"));
    EXPECT_EQ(block.GetHeight(), 0);
    // With a null owner there is no printer to ask for a line height, so even a block with text
    // gives 0.
    CGUITextModel orphan(nullptr);
    orphan.SetText(text);
    EXPECT_EQ(orphan.GetHeight(), 0);
}

TEST(CGUITextModel, EditingMovesTheCaretAndScrollsTheView)
{
    Fixture f;
    ASSERT_TRUE(f.Ready());
    CGUITextModel block(&f.owner);
    block.SetFontIndex(f.font);
    block.SetEditable(true);
    EXPECT_EQ(block.InsertText(olk::CWString(u"abcdef")), 6);   // no limit: nothing refused
    EXPECT_EQ(std::u16string(block.GetText().GetText().c_str()), u"abcdef");
    EXPECT_EQ(block.GetCaret(), 6);
    block.CaretToStart();
    block.CaretRight();
    // The caret stands at 1, between a and b, so the X lands there and the caret moves on to 2.
    ASSERT_TRUE(block.InsertChar(u'X'));
    EXPECT_EQ(std::u16string(block.GetText().GetText().c_str()), u"aXbcdef");
    // The first call removes the X and brings the caret back to 1; the second removes the b that
    // follows and leaves the caret where it is.
    block.DeleteBeforeCaret();
    block.DeleteAtCaret();
    EXPECT_EQ(std::u16string(block.GetText().GetText().c_str()), u"acdef");
    // The ends may come in either order, and the character at the higher one stays: positions 1
    // and 2 of "acdef", the c and the d, are removed.
    block.DeleteRange(3, 1);
    EXPECT_EQ(std::u16string(block.GetText().GetText().c_str()), u"aef");
    EXPECT_EQ(block.GetCaret(), 1);
    // A range that reaches beyond the text on both sides is cut down to it. A start of 3, just
    // past the last character, gives an empty string further down.
    EXPECT_EQ(std::u16string(block.Substring(-4, 99).c_str()), u"aef");
    EXPECT_EQ(std::u16string(block.Substring(1, 1).c_str()), u"e");
    EXPECT_EQ(block.Substring(3, 1).GetLength(), 0);
    // Here -1 stands for the end of the text, so everything from position 1 on goes. It is not
    // treated as position 0, which would have removed the a.
    block.DeleteRange(1, -1);
    EXPECT_EQ(std::u16string(block.GetText().GetText().c_str()), u"a");

    // With a limit of three characters' width the view follows the caret to the end.
    const int three = f.printer.MeasureText(f.font, u"mmm");
    CGUITextModel narrow(&f.owner);
    narrow.SetFontIndex(f.font);
    narrow.SetEditable(true);
    narrow.SetWidthIfUnset(three);
    narrow.InsertText(olk::CWString(u"mmmmmm"));
    // The caret is at 6 and three characters fit, so the view starts at 6 - 3 = 3.
    EXPECT_EQ(narrow.GetFirstVisible(), 3);
    EXPECT_EQ(std::u16string(narrow.GetDisplayText().GetText().c_str()), u"mmm");
    // The offset is measured from the first visible character, not from the start of the text:
    // three characters' width, not six.
    EXPECT_EQ(narrow.GetCaretOffset(), three);
    // Moving the caret must scroll the view back as well, or the caret would lie left of what is
    // shown.
    narrow.CaretToStart();
    EXPECT_EQ(narrow.GetFirstVisible(), 0);
    EXPECT_EQ(narrow.GetCaret(), 0);
}

TEST(CGUITextModel, CopyTakesTheSettingsButNotTheModel)
{
    CGUITextModel source(nullptr);
    ASSERT_EQ(ReadText(source, "\"key\" POSY 4 POSX_CENTER 2 HYPERTEXT WIDTH 50 END_OF_TEXT"), 0);
    // Set on the source only, to show that being editable does not pass to a copy.
    source.SetEditable(true);
    CGUITextModel copy(source, nullptr);
    ExpectSameBlock(source, copy);
    EXPECT_FALSE(copy.IsEditable());
    // A copy has no laid-out model of its own yet, so it starts dirty and must build one.
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_EQ(copy.GetLaidOutModel(), nullptr);
    // An empty wide text builds no model; without a window nothing is built and nothing is drawn.
    EXPECT_TRUE(copy.Rebuild());
    EXPECT_EQ(copy.GetLaidOutModel(), nullptr);
    olk::CLocString shown("key");
    shown.SetText(olk::CWString(u"<B>x</B>"));
    copy.SetText(shown);
    // Now there is a text to lay out but no window to build it for, so the same call that
    // succeeded for the empty text reports failure.
    EXPECT_FALSE(copy.Rebuild());
    EXPECT_EQ(copy.GetLaidOutModel(), nullptr);
    // Has no result to check; it must simply return when there is neither a model nor a window.
    copy.Draw(0, 1.0f);
    MemoryUsageReport report;
    copy.ReportMemory(report);
    // The block reports itself under its own entry even though it has no model.
    ASSERT_EQ(report.GetEntries().size(), 1u);
    EXPECT_EQ(report.GetEntries()[0].name, "GUIText");
}

TEST(CGUIModel, FixtureWithEveryKeywordReadsAndRoundTrips)
{
    const std::string fixture = ReadFile("ModelBlock.txt");
    ASSERT_NE(fixture.find("\r\n"), std::string::npos);
    CGUIModel model(nullptr);
    ASSERT_EQ(ReadBlock(model, fixture, "MODEL"), 0);
    EXPECT_EQ(model.GetComponentCount(), 5);
    EXPECT_EQ(model.GetSliceName(0), "Share/Models/Interface/Skin/ButtonLeft.txt");
    EXPECT_EQ(model.GetSliceName(2), "Share/Models/Interface/Skin/ButtonRight.txt");
    EXPECT_EQ(model.GetOrientation(), 0);

    // Slices are written only once loaded; without a window the rest goes round unchanged.
    MDSTextOutStream out(false);
    model.WriteDefinition(out);
    // The block's writer leaves out the opening and closing keywords, so they are added here for
    // the reader.
    const std::string written = std::string("MODEL\r\n") + (out.MemoryText() ? out.MemoryText() : "") + "END_OF_MODEL\r\n";
    CGUIModel back(nullptr);
    ASSERT_EQ(ReadBlock(back, written, "MODEL"), 0) << written;
    // The number of components survives without the slices themselves. The slice names are not
    // compared, because the written text does not hold them.
    EXPECT_EQ(back.GetComponentCount(), 5);
    EXPECT_EQ(back.GetOrientation(), 0);
    MDSTextOutStream again(false);
    back.WriteDefinition(again);
    // Compares the characters, not the pointers, and also copes with a stream that has no text.
    EXPECT_STREQ(again.MemoryText(), out.MemoryText());
}

TEST(CGUIHyperDocument, FixtureWithEveryTagParsesAndWritesBackStably)
{
    Fixture f;
    ASSERT_TRUE(f.Ready());
    // Every line of the fixture is a document of its own, parsed separately, so a failure is
    // traced to a single line.
    std::istringstream lines(ReadFile("HypertextTags.txt"));
    std::string all;
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        all += line;
        ++count;
        // Copies char by char into UTF-16 units, which is right for ASCII only.
        std::u16string wide(line.begin(), line.end());
        // Builds a new document for each call, so the second pass depends on nothing but the
        // markup of the first.
        auto parse = [&](const std::u16string& source, olk::CWString& markup) {
            CGUIHyperDocument document;
            document.SetWidth(1024);
            document.SetTextPrinter(&f.printer);
            document.SetSource(olk::CWString(source.c_str()));
            document.SetStyle(HyperStyle());
            if (document.Parse(false, false) < 0 || !document.Layout(false))
                return false;
            return document.WriteMarkup(markup);
        };
        olk::CWString first, second;
        ASSERT_TRUE(parse(wide, first));
        ASSERT_TRUE(parse(first.c_str(), second));
        // The first output may differ from the fixture's line, since some tags are not written
        // back. What must hold is that writing settles: parsing the output and writing it again
        // changes nothing.
        EXPECT_TRUE(first == second.c_str());
    }
    // The loop would pass without a single check if the file were missing or empty, so the number
    // of lines is fixed here.
    EXPECT_EQ(count, 8);
    // Searches the fixture, not the output, to make sure that each tag was really tried. Names
    // ending in a space are tags that carry an argument.
    for (const char* tag : {"<FONT ", "<COLOR ", "<B>", "<I>", "<U>", "<BR>", "<TABLE ", "<TR>", "<TD ", "<CENTRE>",
                            "<LEFT>", "<RIGHT>", "<PROPERTIES ", "<LOC "})
        EXPECT_NE(all.find(tag), std::string::npos) << tag;
}
