// The shipped tutorial window on the display with the shipped topic texts: its body lies in the
// scrolling list "ListboxTutorial" and lays its page out as hypertext, so that the markup of the
// texts (line breaks, bold titles) shapes the page instead of showing as characters.

#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/screens/CTutorialWnd.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

olk::CLocString Untranslated(const char16_t* text)
{
    olk::CLocString caption;
    caption.SetText(olk::CWString(text));
    return caption;
}

class TutorialDisplay : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
            !plat::HasGLLibrary())
            GTEST_SKIP() << "no display: " << shell.Failure();
        shell.game->CreateGameRoot();
        window = dynamic_cast<CTutorialWnd*>(shell.game->GetTutorialWnd());
        ASSERT_NE(window, nullptr);
        // The body as the window finds it: in the list, or in the window when there is none.
        list = dynamic_cast<CGUIListBox*>(window->FindChild("ListboxTutorial"));
        body = CGUIWnd::AsWnd(list ? list->FindChild("text") : window->FindChild("text"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->GetTextModel(), nullptr);
    }

    // The game on the globe with the welcome topic queued: the application shows the tutorial
    // window over it (on the main menu it keeps the window hidden).
    bool ShowWelcomeOnTheGlobe()
    {
        CTutorialList* topics = CTutorialWnd::GetTutorialList();
        topics->SetEnabled(true);
        topics->Trigger(0);
        shell.window->PostCommand(16, nullptr);
        shell.Frame();
        shell.Frame();
        return !window->IsHidden() && window->GetTopic() == 0;
    }

    // The body's text laid out: its width and height in pixels (0, 0 when the layout failed).
    std::pair<int, int> Measure(const char16_t* text)
    {
        body->SetCaption(Untranslated(text), false);
        CGUITextModel* model = body->GetTextModel();
        if (!model->Rebuild())
            return {0, 0};
        return {model->GetWidth(), model->GetHeight()};
    }

    ShellTestApp shell;
    CTutorialWnd* window = nullptr;
    CGUIListBox* list = nullptr;
    CGUIWnd* body = nullptr;
};

// The body is a hypertext block: a line break in the markup starts a new line (taller, not wider),
// and a bold title is laid out without its tags.
TEST_F(TutorialDisplay, TheBodyLaysMarkupOut)
{
    EXPECT_TRUE(body->GetTextModel()->IsHypertext());
    const auto [oneWidth, oneHeight] = Measure(u"Globe");
    ASSERT_GT(oneWidth, 0);
    ASSERT_GT(oneHeight, 0);
    const auto [twoWidth, twoHeight] = Measure(u"Globe<BR>Globe");
    EXPECT_EQ(twoWidth, oneWidth);
    EXPECT_GT(twoHeight, oneHeight + oneHeight / 2);
    const auto [tagWidth, tagHeight] = Measure(u"<b>Globe</b>");
    EXPECT_GT(tagWidth, 0);
    EXPECT_LT(tagWidth, Measure(u"<b>Globe</b>x").first);
    EXPECT_LT(tagWidth, oneWidth + oneWidth / 2);   // "<b>" and "</b>" are no characters of the line
    EXPECT_LT(tagHeight, oneHeight + oneHeight / 2);
    // A long line wraps inside the body instead of running past its right edge.
    std::u16string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += u"globe ";
    const auto [wrappedWidth, wrappedHeight] = Measure(longLine.c_str());
    EXPECT_LE(wrappedWidth, body->GetWidth());
    EXPECT_GT(wrappedHeight, 2 * oneHeight);
}

// Every page of every shipped topic parses and lays out; the body takes the height of its text, and
// the list's scroll bar shows how much of it the list shows.
TEST_F(TutorialDisplay, EveryShippedPageLaysOut)
{
    CTutorialList* topics = CTutorialWnd::GetTutorialList();
    ASSERT_NE(topics, nullptr);
    ASSERT_EQ(topics->Count(), 26);
    for (int topic = 0; topic < topics->Count(); ++topic) {
        SCOPED_TRACE(topic);
        topics->GetTopic(topic).currentPage = -1;
        ASSERT_TRUE(window->ShowTopic(topic));
        for (size_t page = 0; page < window->GetPages().size(); ++page) {
            SCOPED_TRACE(page);
            ASSERT_EQ(window->GetCurrentPage(), int(page));
            CGUITextModel* model = body->GetTextModel();
            EXPECT_TRUE(model->Rebuild());
            EXPECT_GT(model->GetHeight(), 0);
            EXPECT_EQ(body->GetHeight(), body->GetTextHeight());
            EXPECT_LE(model->GetWidth(), body->GetWidth());
            window->NextPage();
        }
    }
}

// A page longer than the list scrolls: the slider is shorter than its track, and a new page starts
// at the top again.
TEST_F(TutorialDisplay, ALongPageScrollsInTheList)
{
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(window->ShowTopic(0));
    CGUIScrollBar* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetSlider(), nullptr);
    EXPECT_TRUE(bar->GetSlider()->IsDragEnabled());
    ASSERT_GT(bar->GetScrollAreaLength(), 0);
    std::u16string longPage;
    for (int i = 0; i < 60; ++i)
        longPage += u"A line of the page<BR>";
    body->SetCaption(Untranslated(longPage.c_str()), false);
    ASSERT_TRUE(body->GetTextModel()->Rebuild());
    body->SetHeight(body->GetTextHeight());
    list->SetScroll(0.0f);
    EXPECT_GT(list->GetTotalLength(), list->GetVisibleLength());
    EXPECT_LT(bar->GetSliderLength(), bar->GetScrollAreaLength());
    list->SetScroll(1.0f);
    EXPECT_EQ(bar->GetSliderOffset() + bar->GetSliderLength(), bar->GetScrollAreaLength());
    window->Refresh();   // the shipped page again
    EXPECT_FLOAT_EQ(list->GetScrollPosition(), 0.0f);
}

// On the screen the first page of the welcome topic takes several lines of dark text on the body's
// light ground: the bold title and, below it after the line break, the sentence.
TEST_F(TutorialDisplay, TheShownPageTakesSeveralLines)
{
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(ShowWelcomeOnTheGlobe());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shell.Frame();
    std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto dark = [&](int x, int y) {
        const unsigned char* p = &pixels[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4];
        return p[0] < 80 && p[1] < 80 && p[2] < 80;
    };
    // Inside the frame of the list's panel on the screen.
    const int left = list->GetAbsPosX() + 2;
    const int top = list->GetAbsPosY() + 2;
    const int right = list->GetAbsPosX() + list->GetItemContainer()->GetWidth() - 2;
    const int bottom = list->GetAbsPosY() + list->GetHeight() - 2;
    ASSERT_TRUE(left >= 0 && top >= 0 && right <= WIDTH && bottom <= HEIGHT);
    auto light = [&](int x, int y) {
        const unsigned char* p = &pixels[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4];
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    };
    int first = -1;
    int last = -1;
    int darkPixels = 0;
    int lightPixels = 0;
    for (int y = top; y < bottom; ++y) {
        int row = 0;
        for (int x = left; x < right; ++x) {
            row += dark(x, y) ? 1 : 0;
            lightPixels += light(x, y) ? 1 : 0;
        }
        darkPixels += row;
        if (row > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    EXPECT_GT(lightPixels, (right - left) * (bottom - top) / 2);   // the body is drawn
    EXPECT_GT(darkPixels, 100);
    // Taller than one line of text: the break made a second line.
    const int oneLine = Measure(u"Welcome to the globe").second;
    ASSERT_GT(oneLine, 0);
    EXPECT_GT(last - first + 1, oneLine + oneLine / 2);
}

} // namespace

namespace {

// The pixels of a control on the screen that differ clearly from the colour near the middle of its
// right edge: its caption's pixels, for a button or a box face of one colour.
int CaptionPixels(const CGUIWnd* control)
{
    std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) { return &pixels[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4]; };
    const int x0 = control->GetAbsPosX(), y0 = control->GetAbsPosY();
    const int w = control->GetWidth(), h = control->GetHeight();
    const unsigned char* ground = at(x0 + w - 4, y0 + h / 2);
    int n = 0;
    for (int y = y0 + 3; y < y0 + h - 3; ++y)
        for (int x = x0 + 3; x < x0 + w - 3; ++x) {
            const unsigned char* p = at(x, y);
            if (std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 120)
                ++n;
        }
    return n;
}

} // namespace

// Paging keeps the other captions of the window on the screen: the box's and the buttons' captions
// are still drawn after the body has laid out a new page (whose text shares their font and colour).
TEST_F(TutorialDisplay, PagingKeepsTheOtherCaptions)
{
    ASSERT_TRUE(ShowWelcomeOnTheGlobe());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shell.Frame();
    const char* const controls[] = {"ButtonPrevious", "ButtonCancel", "TurnOff"};
    std::vector<int> before;
    for (const char* name : controls) {
        CGUIWnd* control = CGUIWnd::AsWnd(window->FindChild(name));
        ASSERT_NE(control, nullptr) << name;
        before.push_back(CaptionPixels(control));
        EXPECT_GT(before.back(), 10) << name;
    }
    window->NextPage();
    glClear(GL_COLOR_BUFFER_BIT);
    shell.Frame();
    for (size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i]);
        EXPECT_GT(CaptionPixels(CGUIWnd::AsWnd(window->FindChild(controls[i]))), before[i] / 2);
    }
}
