// The shipped application console of the game: its three tabs carry captions, and every list in it
// has a whole scroll bar (two scroll buttons, a draggable slider and the page buttons around it on a
// track between the buttons), which follows the lines printed into it. On the display the captions
// and the slider are drawn.

#include "game/shell/app/CGameApp.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"
#include "libvorrel/gui/dialogs/CGUITerminal.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += *c < 128 ? static_cast<char>(*c) : '?';
    return out;
}

// The lists of the console: the terminal's lines, the console log and the log viewer's two trees.
constexpr const char* LISTS[] = {"_MessageLog", "_ConsoleLog", "LogTree", "TypeTree"};

CGUIApplicationConsoleWnd* StartConsole(ShellTestApp& shell, plat::Backend backend)
{
    if (!shell.Start([](ConfigFile& config) {
            config.SetBool("nointro", true);
            config.SetBool("enable_system_console", true);
        }, backend))
        return nullptr;
    return shell.game->GetConsoleWnd();
}

} // namespace

TEST(ConsoleWindow, TabsCarryTheirCaptions)
{
    ShellTestApp shell;
    CGUIApplicationConsoleWnd* console = StartConsole(shell, plat::Backend::Headless);
    ASSERT_NE(console, nullptr) << shell.Failure();
    const struct { const char* tab; const char* caption; } tabs[] = {
        {"Tab 0", "Console"}, {"Tab 1", "Messages"}, {"Tab 2", "Log"}};
    CGUIHierarchyObject* tabList = console->FindChild("_TabList");
    ASSERT_NE(tabList, nullptr);
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        CGUIWnd* tab = CGUIWnd::AsWnd(tabList->FindDirectChild(t.tab));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(Narrow(tab->GetCaption().GetText()), t.caption);
    }
}

// Each list's bar has all five parts from its definition: the buttons at the two ends, the slider
// (which the player can drag) on the track between them, as wide as the bar.
TEST(ConsoleWindow, EveryListHasAWholeScrollBar)
{
    ShellTestApp shell;
    CGUIApplicationConsoleWnd* console = StartConsole(shell, plat::Backend::Headless);
    ASSERT_NE(console, nullptr) << shell.Failure();
    for (const char* name : LISTS) {
        SCOPED_TRACE(name);
        auto* list = dynamic_cast<CGUIListBox*>(console->FindChild(name));
        ASSERT_NE(list, nullptr);
        CGUIScrollBar* bar = list->GetScrollBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetOrientation(), CGUIScrollBar::VERTICAL);
        CGUISlider* slider = bar->GetSlider();
        CGUIControl* up = bar->GetScrollButton0();
        CGUIControl* down = bar->GetScrollButton1();
        ASSERT_TRUE(slider && up && down && bar->GetPageButton0() && bar->GetPageButton1());
        EXPECT_TRUE(slider->IsDragEnabled());
        EXPECT_EQ(up->GetPosY(), 0);
        EXPECT_EQ(down->GetPosY() + down->GetHeight(), bar->GetHeight());
        EXPECT_EQ(bar->GetScrollAreaLength(), bar->GetHeight() - up->GetHeight() - down->GetHeight());
        EXPECT_GT(bar->GetScrollAreaLength(), 0);
        EXPECT_EQ(slider->GetWidth(), bar->GetWidth());
        EXPECT_EQ(slider->GetPosX(), 0);
        EXPECT_GE(slider->GetPosY(), up->GetHeight());
        EXPECT_LE(slider->GetPosY() + slider->GetHeight(), down->GetPosY());
        EXPECT_GE(slider->GetHeight(), 5);
    }
}

// Many lines in the terminal: the slider shrinks to the shown share of them and, scrolled to the
// end, ends where the track ends.
TEST(ConsoleWindow, TheTerminalsSliderFollowsItsLines)
{
    ShellTestApp shell;
    CGUIApplicationConsoleWnd* console = StartConsole(shell, plat::Backend::Headless);
    ASSERT_NE(console, nullptr) << shell.Failure();
    CGUIListBox* log = console->GetTerminal()->GetMessageLog();
    ASSERT_NE(log, nullptr);
    CGUIScrollBar* bar = log->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 60; ++i)
        console->Print(olk::CWString(u"a line"), false);
    log->SetScroll(0.0f);
    ASSERT_GT(log->GetTotalLength(), log->GetVisibleLength());
    EXPECT_LT(bar->GetSliderLength(), bar->GetScrollAreaLength());
    EXPECT_EQ(bar->GetSlider()->GetPosY(), bar->GetScrollButton0()->GetHeight());
    log->SetScroll(1.0f);
    EXPECT_EQ(bar->GetSlider()->GetPosY() + bar->GetSlider()->GetHeight(), bar->GetScrollButton1()->GetPosY());
}

// On the screen: each tab shows its dark caption on the light tab beside its box, and the terminal's
// slider is drawn in the face colour its definition gives it.
TEST(ConsoleWindow, CaptionsAndSliderAreDrawn)
{
    ShellTestApp shell;
    CGUIApplicationConsoleWnd* console = StartConsole(shell, plat::Backend::Sdl);
    if (!console || !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    shell.game->GetMainMenuWnd()->Hide();
    console->Show();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shell.Frame();
    std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The pixels of a rectangle (screen coordinates) that pass the test.
    auto count = [&](int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, HEIGHT); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, WIDTH); ++x)
                if (test(&pixels[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4]))
                    ++n;
        return n;
    };
    auto dark = [](const unsigned char* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; };
    auto light = [](const unsigned char* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
    CGUIHierarchyObject* tabList = console->FindChild("_TabList");
    ASSERT_NE(tabList, nullptr);
    for (const char* name : {"Tab 0", "Tab 1", "Tab 2"}) {
        SCOPED_TRACE(name);
        CGUIWnd* tab = CGUIWnd::AsWnd(tabList->FindDirectChild(name));
        ASSERT_NE(tab, nullptr);
        // Right of the box and inside the frame an active tab draws around its caption.
        const int x = tab->GetAbsPosX(), y = tab->GetAbsPosY();
        const int x0 = x + tab->GetHeight() + 3, y0 = y + 2, x1 = x + tab->GetWidth() - 2, y1 = y + tab->GetHeight() - 2;
        EXPECT_GT(count(x0, y0, x1, y1, light), (x1 - x0) * (y1 - y0) / 2);   // the tab's face is drawn
        EXPECT_GT(count(x0, y0, x1, y1, dark), 10);
    }
    CGUISlider* slider = console->GetTerminal()->GetMessageLog()->GetScrollBar()->GetSlider();
    ASSERT_NE(slider, nullptr);
    ASSERT_GT(slider->GetHeight(), 20);
    auto face = [](const unsigned char* p) {
        return std::abs(p[0] - 70) < 12 && std::abs(p[1] - 92) < 12 && std::abs(p[2] - 128) < 12;
    };
    const int x = slider->GetAbsPosX(), y = slider->GetAbsPosY();
    EXPECT_GT(count(x, y, x + slider->GetWidth(), y + slider->GetHeight(), face),
              slider->GetWidth() * slider->GetHeight() / 3);
}
