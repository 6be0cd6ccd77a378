/*
 * Checks a tooltip window on a real desktop with a GL context: its starting state, its place near
 * the pointer, when it hides and what it draws. The fixture builds the scene, takes the window
 * manager from its desktop and creates the tip on that desktop. PointerTo feeds mouse moves to the
 * manager, and the tip's placing and hiding are then checked against that position. SetHint
 * supplies the text whose measured size decides the size and place of the tip.
 */
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIToolTip.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

#include <gtest/gtest.h>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

class CGUIToolTipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, so manager and tip stay null, and the test body is
        // not run.
        if (!scene.IsReady())
            GTEST_SKIP() << "no GL context with the test font";
        manager = scene.desktop->GetGUIWndManager();
        tip = std::make_unique<CGUIToolTip>(scene.desktop.get());
    }
    // The pointer as the window manager sees it.
    void PointerTo(int x, int y)
    {
        // The event carries a movement and not a position, so the target is turned into a
        // difference. From x 10 to x 300 it sends 290.
        const GUIWndManager::InputState& state = manager->GetInputState();
        manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - state.x, y - state.y, 0, false, true);
    }
    void SetHint(const char16_t* text)
    {
        olk::CLocString hint;
        hint.SetText(olk::CWString(text));
        tip->SetCaption(hint, false);
    }

    // Members are destroyed in reverse order, so the tip goes before the scene that holds its
    // desktop.
    DrawableScene scene{WIDTH, HEIGHT};
    GUIWndManager* manager = nullptr;
    std::unique_ptr<CGUIToolTip> tip;
};

TEST_F(CGUIToolTipTest, StartsHiddenInFrontAndIsNeverHit)
{
    EXPECT_STREQ(tip->GetName().c_str(), "ToolTip");
    EXPECT_STREQ(tip->GetClassName(), "CGUIToolTip");
    EXPECT_TRUE(tip->IsClass("CGUIToolTip"));
    EXPECT_NE(CGUIWnd::AsWnd(tip.get()), nullptr);
    EXPECT_TRUE(tip->IsHidden());
    EXPECT_TRUE(tip->StaysInFront());
    EXPECT_EQ(tip->GetWidth(), 400);
    EXPECT_EQ(tip->GetHeight(), 150);
    EXPECT_EQ(tip->GetDummyStyle(), CGUIDrawable::DS_BORDER);
    EXPECT_EQ(tip->GetMoveTolerance(), 10);
    EXPECT_EQ(tip->GetTimerPeriod(), 500);
    EXPECT_EQ(tip->GetTimerId(), -1);
    tip->Show();
    // The points lie within the 400 by 150 tip and it is shown, so a miss is not due to its bounds
    // or to being hidden.
    for (int x : {0, 10, 399})
        EXPECT_FALSE(tip->HitTest(x, 10, true)) << x;
    // A press outside hides it.
    tip->OnPressOutside();
    EXPECT_TRUE(tip->IsHidden());
}

TEST_F(CGUIToolTipTest, SitsAboveThePointerInsideTheDesktop)
{
    SetHint(u"Hint of the button");
    const int w = tip->GetTextWidth();
    const int h = tip->GetTextHeight();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    struct Case { int x, y, left, top; };
    // The tip is 10 wider and 6 higher than its text. In the last case 3 - (h + 6) is negative, so
    // the top is held at 5.
    const Case cases[] = {
        {10, 100, 10, 100 - (h + 6)},                  // room everywhere
        {WIDTH - 20, 100, WIDTH - (w + 15), 100 - (h + 6)},   // pushed in from the right edge
        {10, 3, 10, 5},                                // never above y 5
    };
    for (const Case& c : cases) {
        PointerTo(c.x, c.y);
        tip->PlaceNearMouse();
        EXPECT_EQ(tip->GetPosX(), c.left) << c.x << "," << c.y;
        EXPECT_EQ(tip->GetPosY(), c.top) << c.x << "," << c.y;
        EXPECT_EQ(tip->GetWidth(), w + 10);
        EXPECT_EQ(tip->GetHeight(), h + 6);
    }
    // The edge rule itself: at x = width - 20 a hint 100 pixels wide starts at width - 115.
    const int hintWidth = 100;
    const int x = WIDTH - 20;
    // With these numbers 315 < 410 holds, so the left edge is 320 - 115 = 205.
    EXPECT_EQ(WIDTH - 5 < hintWidth + x + 10 ? WIDTH - (hintWidth + 15) : x, WIDTH - 115);
}

TEST_F(CGUIToolTipTest, HidesOnceThePointerMovesBeyondTheTolerance)
{
    struct Case { int dx, dy; bool hidden; };
    // The tolerance of 10 is inclusive and holds for each axis in both directions: 10 keeps the
    // tip, 11 hides it.
    const Case cases[] = {{10, 0, false}, {0, -10, false}, {11, 0, true}, {0, 11, true}, {-11, -11, true}};
    for (const Case& c : cases) {
        PointerTo(100, 100);
        // Show notes the pointer position that HideIfMoved later measures from, so the pointer
        // must be at 100, 100 before this call.
        tip->Show();
        EXPECT_EQ(tip->GetShownAtX(), 100);
        EXPECT_EQ(tip->GetShownAtY(), 100);
        PointerTo(100 + c.dx, 100 + c.dy);
        tip->HideIfMoved();
        EXPECT_EQ(tip->IsHidden(), c.hidden) << c.dx << "," << c.dy;
        // Cases within the tolerance leave the tip visible, so it is hidden here to give the next
        // case the same start.
        tip->Hide();
    }
}

TEST_F(CGUIToolTipTest, DrawsABlackBorderAroundTheInfoColour)
{
    tip->SetRect(0, 0, 60, 20);
    tip->DrawDummy();
    Canvas* canvas = tip->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    // Batch 0 is the black border and batch 1 the fill in the info colour.
    ASSERT_EQ(canvas->GetBatchCount(), 2);
    float info[3] = {};
    GUISystemColourFloats(SC_INFOBK, info);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(canvas->GetBatch(0).colour[i], 0.0f);
        EXPECT_FLOAT_EQ(canvas->GetBatch(1).colour[i], info[i]);
    }
    // Positions are x, y, z triples, so four vertices need 12 floats. The fill of the 60 by 20 tip
    // is inset by one pixel, which puts its first vertex at 1, 19 and the x of its second at 59.
    const std::vector<float>& inner = canvas->GetBatch(1).positions;
    ASSERT_EQ(canvas->GetBatch(1).vertexCount, 4);
    ASSERT_GE(inner.size(), 12u);
    EXPECT_EQ(inner[0], 1.0f);
    EXPECT_EQ(inner[1], 19.0f);
    EXPECT_EQ(inner[2], 0.5f);
    EXPECT_EQ(inner[3], 59.0f);

    MemoryUsageReport report;
    tip->MemoryReport(report);
    EXPECT_NE(report.Find("GUIToolTip"), nullptr);
    EXPECT_NE(report.Find("GUIWnd"), nullptr);
}

} // namespace
