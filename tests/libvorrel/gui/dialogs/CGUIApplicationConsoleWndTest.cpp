// The application console loaded from its definition file on a desktop's window manager: its parts
// and window settings, printing through the manager, the line entered in its terminal running as
// command 0, and the pending coloured lines that wait for the console-log tab.

#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"

#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/dialogs/CGUITerminal.h"
#include "olk/CAString.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string CaptionOf(const CGUIControl* item)
{
    olk::CAString text;
    item->GetCaption().GetTextAnsi(text);
    return text.c_str();
}

// A line's text as a caller hands it over: shown as it stands, untranslated.
olk::CLocString Text(const char* text)
{
    olk::CLocString line(text);
    line.SetTextFromKey();
    return line;
}

std::vector<std::string> Lines(const CGUIListBox& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetItemCount(); ++i)
        lines.push_back(CaptionOf(list.GetItem(i)));
    return lines;
}

class CGUIApplicationConsoleWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        archive.Write(FILE_NAME, Fixture("ApplicationConsoleWnd.txt"));
        // The manager's window stack owns the console.
        console = new CGUIApplicationConsoleWnd(FILE_NAME, &desktop);
        ASSERT_NE(console->GetTerminal(), nullptr) << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        ASSERT_NE(console->GetConsoleLog(), nullptr);
        console->RefreshLook();
        manager()->SetConsole(console);
        tabs = static_cast<CGUITabSheet*>(console->FindChild("_TabSheet"));
        ASSERT_NE(tabs, nullptr);
    }
    GUIWndManager* manager() { return desktop.GetGUIWndManager(); }

    static constexpr const char* FILE_NAME = "ApplicationConsoleWnd.txt";

    ResourceArchive archive;
    ReportLog reports;
    ControlTestDesktop desktop;
    CGUIApplicationConsoleWnd* console = nullptr;
    CGUITabSheet* tabs = nullptr;
};

TEST_F(CGUIApplicationConsoleWndTest, OpensHiddenOnTheManagersStackWithItsWindowSettings)
{
    EXPECT_TRUE(console->IsDerivedFrom("CGUIWnd"));
    EXPECT_TRUE(console->IsClass("CGUIApplicationConsoleWnd"));
    EXPECT_EQ(manager()->FindWindow(console), console);
    EXPECT_EQ(manager()->GetConsole(), console);
    EXPECT_TRUE(console->IsHidden());
    EXPECT_TRUE(console->IsDragEnabled());
    EXPECT_TRUE(console->StaysInFront());
    EXPECT_EQ(console->GetDummyStyle(), 5);
    EXPECT_EQ(console->GetMinWidth(), 116);
    EXPECT_EQ(console->GetMinHeight(), 116);
    EXPECT_EQ(console->GetHoverActivation(), 2);
    EXPECT_EQ(console->GetConsoleLog()->GetItemCount(), 0);
    EXPECT_NE(console->FindChild("TreeLog"), nullptr);

    manager()->ToggleConsole();
    EXPECT_FALSE(console->IsHidden());
    // Shown, the console makes its input line the active object.
    EXPECT_TRUE(console->GetTerminal()->GetEditLine()->IsActive());
}

TEST_F(CGUIApplicationConsoleWndTest, TheManagerPrintsIntoTheTerminalAndRunsTheEnteredLine)
{
    CGUITerminal* terminal = console->GetTerminal();
    manager()->ConsolePrint(olk::CWString(u"hello"), false);
    EXPECT_EQ(Lines(*terminal->GetMessageLog()), (std::vector<std::string>{"hello"}));

    olk::CLocString line;
    line.SetText(olk::CWString(u"spawn tank"));
    terminal->GetEditLine()->SetCaption(line, false);
    terminal->OnEnter();
    EXPECT_EQ(std::u16string(console->GetLastLine().c_str()), u"spawn tank");
    ASSERT_TRUE(manager()->HasQueuedCommands());
    manager()->DispatchCommand(0, console, 0);
    // No window and no line handler knows the line.
    EXPECT_EQ(Lines(*terminal->GetMessageLog()), (std::vector<std::string>{"hello", "spawn tank", "> ???"}));
}

TEST_F(CGUIApplicationConsoleWndTest, PendingLinesTakeTheColourOfTheirAttributes)
{
    struct Case { uint16_t attributes; int r, g, b; };
    const Case cases[] = {{0xE0, 255, 255, 0}, {0x40, 128, 0, 0}, {0x00, 0, 0, 0},
                          {0x90, 0, 0, 255},   {0x7F, 128, 128, 128}, {0xFF0F, 0, 0, 0}};
    for (const Case& c : cases)
        console->AddPendingLine(Text("line"), c.attributes);
    console->FlushPending();
    EXPECT_TRUE(console->GetPendingLines().empty());
    CGUIListBox* log = console->GetConsoleLog();
    ASSERT_EQ(log->GetItemCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < log->GetItemCount(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(CaptionOf(log->GetItem(i)), "line");
        for (int state = 0; state < 12; ++state) {
            int r = -1, g = -1, b = -1;
            log->GetItem(i)->GetStateTextColor(state, r, g, b);
            EXPECT_EQ(r, c.r);
            EXPECT_EQ(g, c.g);
            EXPECT_EQ(b, c.b);
        }
    }
}

TEST_F(CGUIApplicationConsoleWndTest, PendingLinesWaitForTheConsoleLogTabAtItsEnd)
{
    console->AddPendingLine(Text("first"), 0x20);
    console->OnUpdate();
    EXPECT_EQ(console->GetPendingLines().size(), 1u);   // the terminal's tab is selected
    tabs->SelectSheetByName("Sheet 1");
    ASSERT_EQ(tabs->GetSelectedIndex(), 1);
    console->OnUpdate();
    EXPECT_TRUE(console->GetPendingLines().empty());
    EXPECT_EQ(Lines(*console->GetConsoleLog()), (std::vector<std::string>{"first"}));

    // While all its lines fit, the log takes new ones at once; once it scrolls, a log scrolled away
    // from its end keeps them waiting.
    std::vector<std::string> expected{"first"};
    CGUIListBox* log = console->GetConsoleLog();
    while (log->GetTotalLength() <= log->GetVisibleLength()) {
        console->AddPendingLine(Text("more"), 0x20);
        console->OnUpdate();
        ASSERT_TRUE(console->GetPendingLines().empty()) << log->GetItemCount();
        expected.push_back("more");
    }
    console->AddPendingLine(Text("second"), 0x20);
    log->SetScroll(0.5f);
    ASSERT_NE(log->GetScrollPosition(), 1.0f);
    console->OnUpdate();
    EXPECT_EQ(console->GetPendingLines().size(), 1u);
    log->SetScroll(1.0f);
    console->OnUpdate();
    EXPECT_TRUE(console->GetPendingLines().empty());
    expected.push_back("second");
    EXPECT_EQ(Lines(*log), expected);

    tabs->SelectSheetByName("Sheet 2");
    console->AddPendingLine(Text("third"), 0x20);
    console->OnUpdate();
    EXPECT_EQ(console->GetPendingLines().size(), 1u);
}

TEST_F(CGUIApplicationConsoleWndTest, AMissingFileLeavesAnEmptyConsole)
{
    auto* empty = new CGUIApplicationConsoleWnd("no/such/console.txt", &desktop);
    EXPECT_TRUE(reports.Contains("no/such/console.txt"));
    EXPECT_EQ(empty->GetTerminal(), nullptr);
    EXPECT_EQ(empty->GetConsoleLog(), nullptr);
    empty->Print(olk::CWString(u"lost"), false);
    empty->AddPendingLine(Text("lost"), 0x40);
    empty->FlushPending();
    empty->OnUpdate();
    EXPECT_TRUE(empty->GetLastLine().c_str()[0] == u'\0');
}

}   // namespace

// Both logs scroll their lines through a panel that clips to its rectangle: with more lines than
// the log shows, the lines scrolled out are clipped away and the last ones are drawn.
TEST_F(CGUIApplicationConsoleWndTest, LinesScrolledOutOfTheLogsAreClippedAway)
{
    CGUIListBox* logs[] = {console->GetTerminal()->GetMessageLog(), console->GetConsoleLog()};
    for (CGUIListBox* log : logs) {
        SCOPED_TRACE(log->GetNameText());
        const CGUIScrollPanel* panel = log->GetItemContainer();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(log->GetVisibleLength(), panel->GetHeight());
        EXPECT_TRUE(panel->IsClippingEnabled());
        EXPECT_EQ(panel->GetClipX(), 0);
        EXPECT_EQ(panel->GetClipY(), 0);
        EXPECT_EQ(panel->GetClipWidth(), panel->GetWidth());
        EXPECT_EQ(panel->GetClipHeight(), panel->GetHeight());
    }
    for (int i = 0; i < 40; ++i)
        manager()->ConsolePrint(olk::CWString(u"line"), false);
    CGUIListBox* log = console->GetTerminal()->GetMessageLog();
    ASSERT_EQ(log->GetItemCount(), 40);
    EXPECT_LT(log->GetItem(0)->GetPosY(), 0);   // scrolled above the log
    EXPECT_TRUE(log->GetItem(0)->IsClippedAway());
    EXPECT_FALSE(log->GetItem(39)->IsClippedAway());
}
