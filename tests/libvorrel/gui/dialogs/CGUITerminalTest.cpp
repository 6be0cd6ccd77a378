// The terminal read from a TERMINAL block in a window of the tests' desktop: echo, "clear log",
// history walking, Escape, the notification to the parent, resizing and cloning; and the command
// interpreter base: line output, printf output split into lines, the tokeniser and the argument
// parser.

#include "libvorrel/gui/dialogs/CGUITerminal.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The window that holds the terminal: logs the notifications of its children as "sender:type".
class HostWnd : public CGUIWnd
{
public:
    explicit HostWnd(DesktopWnd* desktop) : CGUIWnd(desktop) {}
    // Keeps type 12 and drops the other notifications, so that tests can compare the whole list
    // exactly. The answer is false for the logged ones as well.
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject*) override
    {
        if (type == 12)
            events.push_back(std::string(senderName) + ":" + std::to_string(type));
        return false;
    }
    std::vector<std::string> events;
};

// GetTextAnsi fills a local string, so the characters are copied into the returned std::string
// before that local is gone.
std::string Ansi(const olk::CLocString& text)
{
    olk::CAString out;
    text.GetTextAnsi(out);
    return out.c_str();
}

// Fixture that drives the terminal through its input line, as keyboard input would, and reads the
// effects from the log, the history and the host window's events.
class CGUITerminalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.IsReady())
            GTEST_SKIP() << "no GL context or font";
        // The manager is given a pointer to the fixture's own timer. TearDown takes it out again,
        // because the timer is destroyed with the fixture.
        manager()->GetTimers().SetEngineTimer(&engine);
        window = std::make_unique<HostWnd>(scene.desktop.get());
        ASSERT_EQ(window->LoadDefinitionFromString(Fixture("Terminal.txt").c_str()), 0);
        window->RefreshLook();
        terminal = static_cast<CGUITerminal*>(window->FindDirectChild("Terminal"));
        ASSERT_NE(terminal, nullptr);
        ASSERT_TRUE(terminal->IsClass("CGUITerminal"));
        ASSERT_NE(terminal->GetEditLine(), nullptr);
        ASSERT_NE(terminal->GetMessageLog(), nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the desktop and the timer that its children may use still
        // exist. The terminal pointer is not valid after this.
        window.reset();
        // TearDown runs after a skipped SetUp too, and then there may be no desktop to ask for its
        // manager.
        if (scene.desktop)
            manager()->GetTimers().SetEngineTimer(nullptr);
    }

    GUIWndManager* manager() { return scene.desktop->GetGUIWndManager(); }
    CGUIEdit* edit() { return terminal->GetEditLine(); }
    CGUIListBox* log() { return terminal->GetMessageLog(); }

    // Types the line into the input line and presses Enter, as the user does.
    void Enter(const std::u16string& line)
    {
        edit()->Activate(false);
        for (char16_t c : line)
            edit()->OnChar(c, 0);
        edit()->OnChar(13, 0);
    }
    // The arrows go through OnKeyDown with a key code, since they produce no character for OnChar.
    void Up() { edit()->OnKeyDown(0x26, 0, 0); }
    void Down() { edit()->OnKeyDown(0x28, 0, 0); }
    std::u16string Input() { return edit()->GetEditText().c_str(); }
    // Lists the log from item 0 on, the oldest line first, with line feeds left in, so a test sees
    // exactly what was stored.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < log()->GetItemCount(); ++i)
            lines.push_back(Ansi(log()->GetItem(i)->GetCaption()));
        return lines;
    }

    DrawableScene scene{320, 240};
    Timer engine;
    std::unique_ptr<HostWnd> window;
    // Belongs to the window's children; the fixture does not delete it.
    CGUITerminal* terminal = nullptr;
};

TEST_F(CGUITerminalTest, TheBlockMakesBothPartsAndKeepsOtherChildren)
{
    EXPECT_EQ(std::string(edit()->GetNameText()), "_EditLine");
    EXPECT_EQ(std::string(log()->GetNameText()), "_MessageLog");
    EXPECT_NE(terminal->FindDirectChild("Extra"), nullptr);
    EXPECT_TRUE(terminal->IsDerivedFrom("CGUIControl"));
    EXPECT_TRUE(terminal->IsDerivedFrom("CGUIWnd"));
    EXPECT_EQ(std::string(terminal->GetClassName()), "CGUITerminal");
    // The refreshed input line refuses the grave accent and the tilde.
    edit()->Activate(false);
    edit()->OnChar(u'`', 0);
    edit()->OnChar(u'~', 0);
    edit()->OnChar(u'a', 0);
    // Three characters were sent and one arrived, so the two refused ones leave no trace in the
    // text.
    EXPECT_EQ(Input(), u"a");
}

TEST_F(CGUITerminalTest, AnEnteredLineIsEchoedReportedAndRemembered)
{
    Enter(u"give gold 5");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"give gold 5"}));
    EXPECT_EQ(window->events, (std::vector<std::string>{"Terminal:12"}));
    EXPECT_EQ(std::string(terminal->GetLastLine().c_str()), "give gold 5");
    EXPECT_EQ(Input(), u"");
    // After a line is entered the index stands one past the newest entry: one entry at index 0
    // gives 1. The next Up therefore lands on the line just entered.
    EXPECT_EQ(terminal->GetHistoryIndex(), 1);
}

TEST_F(CGUITerminalTest, ClearLogEmptiesTheLogSendsNothingAndStaysInTheHistory)
{
    Enter(u"first");
    Enter(u"second");
    // Drops the two notifications of the lines above, so that the empty list below speaks for
    // "clear log" alone.
    window->events.clear();
    Enter(u"clear log");
    EXPECT_EQ(log()->GetItemCount(), 0);
    EXPECT_TRUE(window->events.empty());
    // The command is stored like any other line: "first" is 0, "second" is 1 and "clear log" is 2.
    // Clearing empties the log but not the history.
    ASSERT_EQ(terminal->GetHistory().size(), 3u);
    EXPECT_EQ(std::string(terminal->GetHistory()[2].c_str()), "clear log");
    EXPECT_EQ(std::string(terminal->GetLastLine().c_str()), "clear log");
    // Only the exact line clears.
    Enter(u"Clear log");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Clear log"}));
    EXPECT_EQ(window->events, (std::vector<std::string>{"Terminal:12"}));
}

TEST_F(CGUITerminalTest, UpAndDownWalkTheHistoryAndStopAtItsEnds)
{
    // An empty history: nothing changes.
    Up();
    Down();
    EXPECT_EQ(Input(), u"");
    // -1 marks a terminal in which nothing has been entered yet; walking an empty history must not
    // move it.
    EXPECT_EQ(terminal->GetHistoryIndex(), -1);

    Enter(u"one");
    Enter(u"two");
    Enter(u"three");
    // Three entries leave the index at 3. Up goes to 2, 1 and 0, and a fourth press stays at 0 and
    // shows "one" again.
    const std::vector<std::u16string> upward = {u"three", u"two", u"one", u"one"};
    for (const std::u16string& expected : upward) {
        Up();
        EXPECT_EQ(Input(), expected);
    }
    EXPECT_EQ(terminal->GetHistoryIndex(), 0);
    // From 0, Down goes to 1 and 2 and then stays there. Unlike Enter and Escape, it does not step
    // past the newest entry to an empty line.
    const std::vector<std::u16string> downward = {u"two", u"three", u"three"};
    for (const std::u16string& expected : downward) {
        Down();
        EXPECT_EQ(Input(), expected);
    }
    EXPECT_EQ(terminal->GetHistoryIndex(), 2);
}

TEST_F(CGUITerminalTest, EscapeEmptiesTheInputAndGoesPastTheNewestEntry)
{
    Enter(u"one");
    Enter(u"two");
    Up();
    Up();
    EXPECT_EQ(Input(), u"one");
    edit()->OnChar(27, 0);
    EXPECT_EQ(Input(), u"");
    // Two entries put the index at 2, two Ups took it to 0, and Escape sets it back to the size of
    // the history. The next Up thus shows "two"; with the index left at 0 it would show "one".
    EXPECT_EQ(terminal->GetHistoryIndex(), 2);
    Up();
    EXPECT_EQ(Input(), u"two");
}

TEST_F(CGUITerminalTest, HypertextLinesSwitchTheirTextBlock)
{
    terminal->AddLine("plain", false);
    terminal->AddLine("<b>bold</b>", true);
    ASSERT_EQ(log()->GetItemCount(), 2);
    ASSERT_NE(log()->GetItem(1)->GetTextModel(), nullptr);
    // The flag belongs to each line's own text model, so a hypertext line does not change how the
    // plain line before it is read.
    EXPECT_FALSE(log()->GetItem(0)->GetTextModel()->IsHypertext());
    EXPECT_TRUE(log()->GetItem(1)->GetTextModel()->IsHypertext());
}

TEST_F(CGUITerminalTest, ResizingMovesTheInputDownAndGrowsTheLog)
{
    int dw = 20, dh = 10;
    terminal->OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(terminal->GetWidth(), 320);
    EXPECT_EQ(terminal->GetHeight(), 210);
    // The input line keeps its height of 20 and sits at the bottom: 190 + 20 = 210, the new height
    // of the terminal. The log takes the growth and its height ends up 4 less than the input
    // line's y.
    EXPECT_EQ(edit()->GetPosY(), 190);
    EXPECT_EQ(edit()->GetWidth(), 320);
    EXPECT_EQ(edit()->GetHeight(), 20);
    EXPECT_EQ(log()->GetWidth(), 320);
    EXPECT_EQ(log()->GetHeight(), 186);
}

TEST_F(CGUITerminalTest, AClonedTerminalHasItsOwnPartsAndAnEmptyHistory)
{
    // Gives the source an entry, so that the empty history of the clone shows that nothing was
    // carried over.
    Enter(u"one");
    std::unique_ptr<CGUIControl> copy(terminal->Clone());
    auto* clone = static_cast<CGUITerminal*>(copy.get());
    ASSERT_NE(clone->GetEditLine(), nullptr);
    ASSERT_NE(clone->GetMessageLog(), nullptr);
    EXPECT_NE(clone->GetEditLine(), edit());
    // The clone must own its parts. If it pointed to those of the source, typing in one terminal
    // would show up in the other.
    EXPECT_EQ(clone->GetEditLine()->GetParent(), clone);
    EXPECT_TRUE(clone->GetHistory().empty());
    EXPECT_EQ(clone->GetHistoryIndex(), -1);
    EXPECT_TRUE(clone->GetLastLine().IsEmpty());
}

TEST_F(CGUITerminalTest, TheDefinitionIsWrittenAsATerminalBlockAndReadsBack)
{
    MDSTextOutStream out(false);
    window->WriteDefinition(out);
    const std::string text = out.MemoryText() ? out.MemoryText() : "";
    EXPECT_NE(text.find("TERMINAL \"Terminal\""), std::string::npos);
    HostWnd again(scene.desktop.get());
    ASSERT_EQ(again.LoadDefinitionFromString(text.c_str()), 0);
    auto* reread = static_cast<CGUITerminal*>(again.FindDirectChild("Terminal"));
    ASSERT_NE(reread, nullptr);
    ASSERT_TRUE(reread->IsClass("CGUITerminal"));
    // This window was not refreshed after loading, so both parts come from reading the block
    // alone.
    EXPECT_NE(reread->GetEditLine(), nullptr);
    EXPECT_NE(reread->GetMessageLog(), nullptr);
}

// ---- The interpreter base ------------------------------------------------------------------------

TEST_F(CGUITerminalTest, PrintfSplitsIntoLinesKeepingTheirLineFeeds)
{
    CmdTermBase interpreter;
    interpreter.SetTerminal(terminal);
    interpreter.Printf("a %d\nb", 1);
    interpreter.Printf("single");
    interpreter.Printf(nullptr);
    // "a 1\nb" becomes two lines, the first with its line feed still at the end. The null format
    // adds no line.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"a 1\n", "b", "single"}));
    log()->Clear();
    EXPECT_EQ(interpreter.ExecuteLine(olk::CWString(u"nonsense")), -1);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"???"}));
    // A text longer than the output buffer is cut, never overrun.
    log()->Clear();
    const std::string longText(5000, 'x');
    interpreter.Printf("%s", longText.c_str());
    ASSERT_EQ(log()->GetItemCount(), 1);
    // 5000 characters without a line feed make one line, cut to 4095.
    EXPECT_EQ(Ansi(log()->GetItem(0)->GetCaption()).size(), 4095u);
}

TEST_F(CGUITerminalTest, ToggleTerminalShowsAndHides)
{
    CmdTermBase interpreter;
    interpreter.ToggleTerminal();   // no terminal: nothing
    interpreter.SetTerminal(terminal);
    ASSERT_FALSE(terminal->IsHidden());
    interpreter.ToggleTerminal();
    EXPECT_TRUE(terminal->IsHidden());
    interpreter.ToggleTerminal();
    EXPECT_FALSE(terminal->IsHidden());
}

}

TEST(CmdTermBaseTest, TokenizeHonoursQuotesAndReportsTheRest)
{
    // The rest that Tokenize returns points into this text, so the text must outlive the loop that
    // walks it. Each call skips leading blanks, and a null rest ends the walk.
    const char* text = "  say \"two words\" now";
    olk::CAString token;
    const char* rest = CmdTermBase::Tokenize(text, token);
    EXPECT_STREQ(token.c_str(), "say");
    ASSERT_NE(rest, nullptr);
    rest = CmdTermBase::Tokenize(rest, token);
    EXPECT_STREQ(token.c_str(), "two words");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " now");
    rest = CmdTermBase::Tokenize(rest, token);
    EXPECT_STREQ(token.c_str(), "now");
    EXPECT_EQ(rest, nullptr);

    struct Case
    {
        const char* text;
        const char* token;
        const char* rest;   // null: no rest
    };
    // A quote is closed by its own kind, so the double quote in 'it"s' is plain text, and an open
    // quote runs to the end. The rest keeps its leading blank. An empty pair of quotes gives the
    // same answer as blanks alone: an empty token and no rest.
    const Case cases[] = {
        {nullptr, "", nullptr},      {"   ", "", nullptr},        {"'single quoted' x", "single quoted", " x"},
        {"\"open end", "open end", nullptr}, {"'it\"s' y", "it\"s", " y"}, {"word", "word", nullptr},
        {"a\tb", "a", "\tb"},        {"\"\"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const char* r = CmdTermBase::Tokenize(c.text, token);
        EXPECT_STREQ(token.c_str(), c.token);
        if (c.rest)
            EXPECT_STREQ(r, c.rest);
        else
            EXPECT_EQ(r, nullptr);
    }
}

TEST(CmdTermBaseTest, TokensLongerThanTheBufferAreCut)
{
    const std::string longWord(3000, 'w');
    const std::string text = longWord + " next";
    char out[CmdTermBase::TOKEN_BUFFER_SIZE];
    const char* rest = CmdTermBase::Tokenize(text.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(CmdTermBase::TOKEN_BUFFER_SIZE - 1, 'w'));
    // The rest starts after the whole word of 3000, not at the cut, so the dropped characters do
    // not turn up as the next token.
    EXPECT_STREQ(rest, " next");

    CmdTermBase::Arg args[2];
    args[0].type = CmdTermBase::ARG_STRING;
    ASSERT_EQ(CmdTermBase::ParseArgs(text.c_str(), 2, args), 0);
    EXPECT_EQ(std::strlen(args[0].GetString()), static_cast<size_t>(CmdTermBase::TOKEN_BUFFER_SIZE - 1));
    // This record's type was never set: the last record takes its word as a string all the same.
    EXPECT_STREQ(args[1].GetString(), "next");
}

TEST(CmdTermBaseTest, ParseArgsFillsTypedRecordsAndStopsAtTheFirstBadOne)
{
    {
        CmdTermBase::Arg args[3];
        args[0].type = CmdTermBase::ARG_INT;
        args[1].type = CmdTermBase::ARG_FLOAT;
        args[2].type = CmdTermBase::ARG_STRING;
        EXPECT_EQ(CmdTermBase::ParseArgs("5 2.5 x", 3, args), 0);
        EXPECT_EQ(args[0].intValue, 5);
        EXPECT_FLOAT_EQ(args[1].floatValue, 2.5f);
        EXPECT_STREQ(args[2].GetString(), "x");
    }
    {
        CmdTermBase::Arg args[3];
        args[0].type = CmdTermBase::ARG_INT;
        args[1].type = CmdTermBase::ARG_FLOAT;
        args[2].type = CmdTermBase::ARG_STRING;
        // "5" fits the first record and "x" is no float, so parsing stops at the second. Records
        // before the failure stay filled and later ones untouched, so callers must not use them
        // after -1.
        EXPECT_EQ(CmdTermBase::ParseArgs("5 x", 3, args), -1);
        EXPECT_EQ(args[0].intValue, 5);   // filled before the failure
        EXPECT_EQ(args[2].GetString(), nullptr);
    }
    {
        // bool, an untyped record that consumes its token, a string; the last record takes the
        // following word, or an empty string when none follows.
        CmdTermBase::Arg args[4];
        args[0].type = CmdTermBase::ARG_BOOL;
        args[1].type = 0;
        args[2].type = CmdTermBase::ARG_STRING;
        // The old value shows that the last record is overwritten: three tokens serve the first
        // three records, and the fourth becomes an empty string with the call still succeeding.
        args[3].SetString("old");
        EXPECT_EQ(CmdTermBase::ParseArgs("7 skipped 'a b'", 4, args), 0);
        EXPECT_TRUE(args[0].boolValue);
        EXPECT_STREQ(args[2].GetString(), "a b");
        EXPECT_STREQ(args[3].GetString(), "");
    }
    {
        CmdTermBase::Arg args[2];
        args[0].type = CmdTermBase::ARG_INT;
        EXPECT_EQ(CmdTermBase::ParseArgs("", 2, args), -1);
        EXPECT_EQ(CmdTermBase::ParseArgs("x", 2, args), -1);
        // A bool is read as a number: "7" gave true above, "0" gives false, and a word such as
        // "no" is an error.
        args[0].type = CmdTermBase::ARG_BOOL;
        EXPECT_EQ(CmdTermBase::ParseArgs("no", 2, args), -1);
        EXPECT_EQ(CmdTermBase::ParseArgs("0", 2, args), 0);
        EXPECT_FALSE(args[0].boolValue);
        // A count of zero fails even when there is text.
        EXPECT_EQ(CmdTermBase::ParseArgs("1", 0, args), -1);
    }
}

TEST(CmdTermBaseTest, PrefixAndFirstCharacterHelpers)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // The text comes first and the prefix second. "pa" occurs inside "spawn" but not at its start,
    // so it does not match; an empty prefix matches any text, even an empty one.
    const Case cases[] = {{"spawn", "sp", true}, {"spawn", "", true}, {"sp", "spawn", false},
                          {"spawn", "pa", false}, {"", "", true}};
    for (const Case& c : cases)
        EXPECT_EQ(CmdTermBase::IsPrefixOf(olk::CAString(c.text), olk::CAString(c.prefix)), c.expected)
            << c.text << " / " << c.prefix;

    // The copy is appended to what the target holds: "x" and "flag" give "xflag". From "-" nothing
    // remains, so the second call leaves the target as it was.
    olk::CAString out("x");
    CmdTermBase::CopyWithoutFirstChar(olk::CAString("-flag"), out);
    EXPECT_STREQ(out.c_str(), "xflag");
    CmdTermBase::CopyWithoutFirstChar(olk::CAString("-"), out);
    EXPECT_STREQ(out.c_str(), "xflag");
}
