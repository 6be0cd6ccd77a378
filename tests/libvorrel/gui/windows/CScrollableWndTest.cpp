// The edge scrolling of a scrollable window: the pointer reaching a border starts that direction once,
// leaving it stops it, a corner runs two directions, and a blocked window starts none.

#include "libvorrel/gui/windows/CScrollableWnd.h"

#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EdgeWnd : public CScrollableWnd
{
public:
    explicit EdgeWnd(DesktopWnd* desktop) : CScrollableWnd(desktop)
    {
        SetParent(this);
        SetRect(100, 50, 200, 100);
    }
    void StartEdgeScroll(int direction) override { calls.push_back("start " + std::to_string(direction)); }
    void StopEdgeScroll(int direction) override { calls.push_back("stop " + std::to_string(direction)); }
    bool IsEdgeScrollBlocked() override { return blocked; }

    std::vector<std::string> calls;
    bool blocked = false;
};

class CScrollableWndTest : public testing::Test
{
protected:
    // Puts the desktop's pointer at (x, y) and runs one frame's update.
    void PointerAt(int x, int y)
    {
        desktop.BasicWnd::OnMouseMove(x - desktop.GetMouseX(), y - desktop.GetMouseY(), 0);
        window.UpdateEdgeScroll();
    }

    ControlTestDesktop desktop;
    EdgeWnd window{&desktop};
};

TEST_F(CScrollableWndTest, IdentityFollowsTheWindowChain)
{
    EXPECT_STREQ(window.GetClassName(), "CScrollableWnd");
    EXPECT_TRUE(window.IsClass("CScrollableWnd"));
    EXPECT_TRUE(window.IsDerivedFrom("CGUIWnd"));
    EXPECT_TRUE(window.IsDerivedFrom("CGUIDrawable"));
    EXPECT_FALSE(window.IsDerivedFrom("CGUIControl"));
}

TEST_F(CScrollableWndTest, TheRightBorderStartsOnceAndLeavingStops)
{
    PointerAt(200, 100);   // inside, away from every border
    EXPECT_TRUE(window.calls.empty());
    PointerAt(299, 100);   // dx = width - 1
    PointerAt(300, 100);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"start 3"}));
    EXPECT_TRUE(window.IsScrollingRight());
    PointerAt(298, 100);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"start 3", "stop 3"}));
    EXPECT_FALSE(window.IsScrollingRight());
}

TEST_F(CScrollableWndTest, EachBorderHasItsDirectionAndACornerStartsTwo)
{
    struct Case
    {
        int x, y;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {101, 100, {"start 2"}},            {102, 100, {"stop 2"}},
        {200, 51, {"start 4"}},             {200, 52, {"stop 4"}},
        {200, 149, {"start 5"}},            {200, 148, {"stop 5"}},
        {100, 50, {"start 2", "start 4"}},  {200, 100, {"stop 2", "stop 4"}},
        {299, 149, {"start 3", "start 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        window.calls.clear();
        PointerAt(c.x, c.y);
        EXPECT_EQ(window.calls, c.calls);
    }
}

TEST_F(CScrollableWndTest, ABlockedWindowStartsNothingButStillStops)
{
    PointerAt(101, 100);
    window.blocked = true;
    PointerAt(299, 100);   // left stops, right may not start
    EXPECT_EQ(window.calls, (std::vector<std::string>{"start 2", "stop 2"}));
    EXPECT_FALSE(window.IsScrollingRight());
}

}
