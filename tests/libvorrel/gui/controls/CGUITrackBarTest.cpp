/*
 * Checks a track bar, a scroll bar with a value scale, separate track limits and drawn ticks. Most
 * tests use the same 250 by 40 bar from AddTrack, so their expected pixels follow from one layout:
 * 206 pixels between the scroll buttons, less a thumb of 6, leave 200 for the scale. RecordingWnd
 * catches the events that reach the parent, which shows that setters and keys stay silent while
 * presses on the parts report. PointerDesktop supplies a pointer position without a real window.
 * Other tests go through definition text, which can bring in limits that the setters would have
 * adjusted.
 */
#include "libvorrel/gui/controls/CGUITrackBar.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/LogFacility.h"
#include "platform/PlatKeys.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A desktop window that is never created: a window manager and a pointer the test sets.
class PointerDesktop : public MainDesktopWnd
{
public:
    PointerDesktop() : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768) {}
    // Drops the window manager while this object is still whole, before the base class destructor
    // runs.
    ~PointerDesktop() override { m_manager.reset(); }
    // Coordinates are narrowed to 16 bits, so they must stay within -32768 to 32767.
    void SetMouse(int x, int y) { m_mouseX = static_cast<int16_t>(x), m_mouseY = static_cast<int16_t>(y); }
};

// Parent window that notes events as "name:type", so an event of type 3 from the bar reads
// "track:3". Returning true reports the event as handled.
class RecordingWnd : public CGUIWnd
{
public:
    explicit RecordingWnd(DesktopWnd* desktop = nullptr) : CGUIWnd(desktop) {}
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        events.push_back(std::string(senderName) + ":" + std::to_string(type));
        (void)sender;
        return true;
    }
    std::vector<std::string> events;
};

// 250 x 40: the parts take 30 pixels across, the scroll buttons 22 along, the track 206.
CGUITrackBar* AddTrack(CGUIWnd& parent, int w = 250, int h = 40)
{
    // No test deletes the bar. The returned pointer is used only while the parent window is alive.
    auto* track = new CGUITrackBar(&parent);
    track->SetName("track");
    track->SetRect(0, 0, w, h);
    parent.AddChild(track, true);
    return track;
}

// The left edges of the one-pixel black quads of the track bar's look (its ticks), in order.
std::vector<int> TickPositions(CGUITrackBar& track, bool horizontal = true)
{
    // The look must be drawn first, since the ticks are read back from the batches this leaves in
    // the canvas.
    track.DrawDummy();
    // A set sorts the positions and merges ticks that fall on the same pixel, so sizes taken from
    // the result count distinct pixels.
    std::set<int> along;
    const Canvas* canvas = track.GetCanvas();
    for (int b = 0; b < canvas->GetBatchCount(); ++b) {
        const Canvas::Batch& batch = canvas->GetBatch(b);
        if (batch.colour[0] != 0.0f || batch.colour[1] != 0.0f || batch.colour[2] != 0.0f)
            continue;
        // A quad is four vertices of three floats, hence the step of 12. The bound v + 11 keeps an
        // incomplete quad at the end from being read.
        for (size_t v = 0; v + 11 < batch.positions.size(); v += 12) {
            // Vertices 0 and 2 are opposite corners, so their distance along the bar is the width
            // of the quad. Corners at 25 and 26 make a tick at 25, while wider black quads are
            // passed over.
            const float a0 = batch.positions[v + (horizontal ? 0 : 1)];
            const float a2 = batch.positions[v + 6 + (horizontal ? 0 : 1)];
            if (std::abs(a2 - a0) == 1.0f)
                along.insert(static_cast<int>(std::min(a0, a2)));
        }
    }
    return {along.begin(), along.end()};
}

}

TEST(CGUITrackBar, StartsWithItsDefaultsAndLaysOutItsParts)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);
    EXPECT_STREQ(track->GetClassName(), "CGUITrackBar");
    EXPECT_TRUE(track->IsDerivedFrom("CGUIScrollBar"));
    EXPECT_TRUE(track->IsDerivedFrom("CGUIControl"));
    EXPECT_EQ(track->GetFrequency(), 10);
    EXPECT_EQ(track->GetMinimum(), 0);
    EXPECT_EQ(track->GetMaximum(), 100);
    EXPECT_EQ(track->GetValue(), 0);
    EXPECT_EQ(track->GetStep(), 1);
    EXPECT_TRUE(track->GetScrollButtons());
    EXPECT_TRUE(track->GetVisibleTicks());
    EXPECT_FALSE(track->GetInversion());
    EXPECT_EQ(track->GetSliderWidth(), 6);

    // The two scroll buttons take 22 pixels each: 250 - 44 = 206.
    EXPECT_EQ(track->GetScrollAreaLength(), 206);
    EXPECT_EQ(track->GetScrollButton0()->GetPosX(), 0);
    EXPECT_EQ(track->GetScrollButton0()->GetWidth(), 22);
    EXPECT_EQ(track->GetScrollButton1()->GetPosX(), 228);
    for (CGUIControl* part : {static_cast<CGUIControl*>(track->GetSlider()),
                              static_cast<CGUIControl*>(track->GetPageButton1())}) {
        EXPECT_EQ(part->GetHeight(), 30);
        EXPECT_EQ(part->GetPosY(), 10);   // along the bottom edge, ticks above
    }
    EXPECT_EQ(track->GetSlider()->GetPosX(), 22);
    // The second page button fills the space behind the thumb. It starts at 22 + 6 = 28 and its
    // 200 pixels end at 228, where the scroll button begins.
    EXPECT_EQ(track->GetPageButton1()->GetPosX(), 28);
    EXPECT_EQ(track->GetPageButton1()->GetWidth(), 200);

    // Inversion moves the parts from the bottom edge to the top one. Without ticks they take the
    // full height of 40, and without scroll buttons the area grows to the full 250.
    track->SetInversion(true);
    EXPECT_EQ(track->GetSlider()->GetPosY(), 0);
    track->SetVisibleTicks(false);
    EXPECT_EQ(track->GetSlider()->GetHeight(), 40);
    track->SetScrollButtons(false);
    EXPECT_TRUE(track->GetScrollButton0()->IsHidden());
    EXPECT_EQ(track->GetScrollAreaLength(), 250);
}

TEST(CGUITrackBar, ValuesAreClampedToTheTrackAndPlaceTheThumb)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);
    struct Case { int minTrack, maxTrack, in, stored, offset; };
    // The 200 free pixels cover a scale of 100, so a value moves the thumb two pixels. With a
    // minimal track value of 20, an input of 5 is stored as 20 and gives offset 40. The offset is
    // measured on the whole scale, not from the track minimum.
    const Case cases[] = {{0, 100, 150, 100, 200}, {0, 100, 50, 50, 100}, {20, 100, 5, 20, 40}, {0, 60, 70, 60, 120},
                          {0, 100, -7, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        track->SetMinTrack(static_cast<float>(c.minTrack));
        track->SetMaxTrack(static_cast<float>(c.maxTrack));
        track->SetValue(c.in);
        EXPECT_EQ(track->GetValue(), c.stored);
        EXPECT_EQ(track->GetSliderOffset(), c.offset);
        EXPECT_EQ(track->GetSlider()->GetPosX(), 22 + c.offset);
        // The next case sets its minimum first, and that is limited by the maximum still in force.
        // Going back to 0 to 100 keeps one case from bending the next.
        track->SetMinTrack(0.0f);
        track->SetMaxTrack(100.0f);
    }
    EXPECT_TRUE(window.events.empty());   // setters send nothing

    track->SetMinTrack(500.0f);   // above the maximal track value: one below it
    EXPECT_FLOAT_EQ(track->GetMinTrack(), 99.0f);
    // The minimum stands at 99 by now, so a maximum of 10 is raised to one above it.
    track->SetMaxTrack(10.0f);
    EXPECT_FLOAT_EQ(track->GetMaxTrack(), 100.0f);
}

TEST(CGUITrackBar, RangeSettersKeepTheScaleApart)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);
    // The maximum is 100, so the minimum stops at 99 and takes the value and the minimal track
    // value up with it.
    track->SetMinimum(100);
    EXPECT_EQ(track->GetMinimum(), 99);
    EXPECT_EQ(track->GetValue(), 99);
    EXPECT_FLOAT_EQ(track->GetMinTrack(), 99.0f);
    track->SetMinimum(0);
    // Below the minimum of 0, so it is stored as 1, and the value has to come down with it.
    track->SetMaximum(-5);
    EXPECT_EQ(track->GetMaximum(), 1);
    track->SetMaximum(0);   // equal to the minimum: kept one above it
    EXPECT_EQ(track->GetMaximum(), 1);
    EXPECT_EQ(track->GetValue(), 1);
    track->SetMaximum(50);
    EXPECT_FLOAT_EQ(track->GetMaxTrack(), 50.0f);
    // A step cannot exceed the span of the scale, here 50 - 0.
    track->SetStep(500);
    EXPECT_EQ(track->GetStep(), 50);
    // The thumb width is kept between 6 and the length of the scroll area, so 4 becomes 6 and 1000
    // becomes 206.
    track->SetSliderWidth(4);
    EXPECT_EQ(track->GetSliderWidth(), 6);
    track->SetSliderWidth(30);
    EXPECT_EQ(track->GetSliderWidth(), 30);
    track->SetSliderWidth(1000);
    EXPECT_EQ(track->GetSliderWidth(), 250 - 44);
    track->RefreshLook();   // back to a six-pixel thumb
    EXPECT_EQ(track->GetSliderWidth(), 6);
}

TEST(CGUITrackBar, KeysMoveTheValueWithoutAnEvent)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);
    track->SetStep(10);
    track->SetMaxTrack(90.0f);
    struct Case { int key; int result; int value; };
    // The cases run as a chain, each starting from the value the last one left. END goes to the
    // track limit of 90 and not to the maximum of 100, the page keys move by the step of 10 and
    // the arrows by 1. Arrows across the bar change nothing but still return 0 as handled, while
    // other keys return 1.
    const Case horizontal[] = {{plat::VK_END, 0, 90}, {plat::VK_PRIOR, 0, 80}, {plat::VK_LEFT, 0, 79},
                               {plat::VK_UP, 0, 79}, {plat::VK_HOME, 0, 0}, {plat::VK_NEXT, 0, 10},
                               {plat::VK_RIGHT, 0, 11}, {plat::VK_DOWN, 0, 11}, {'A', 1, 11}, {plat::VK_RETURN, 1, 11}};
    for (const Case& c : horizontal) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(track->OnKeyDown(c.key, 0, 0), c.result);
        EXPECT_EQ(track->GetValue(), c.value);
    }
    // Turning the bar swaps the arrow pair that acts, and DOWN is the one that raises the value.
    // The value of 11 is carried over.
    track->SetOrientation(CGUIScrollBar::VERTICAL);
    const Case vertical[] = {{plat::VK_LEFT, 0, 11}, {plat::VK_RIGHT, 0, 11}, {plat::VK_DOWN, 0, 12}, {plat::VK_UP, 0, 11}};
    for (const Case& c : vertical) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(track->OnKeyDown(c.key, 0, 0), c.result);
        EXPECT_EQ(track->GetValue(), c.value);
    }
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUITrackBar, ScrollButtonsStepAndTheTrackJumpsToThePointer)
{
    // The page buttons and the slider take the value from the pointer, so this test needs a
    // desktop whose pointer it can set.
    PointerDesktop desktop;
    RecordingWnd window(&desktop);
    window.SetRect(0, 0, 400, 100);
    CGUITrackBar* track = AddTrack(window);
    track->SetPos(30, 20);
    track->SetStep(5);

    // The press alone makes the step and sends the event, before any release.
    track->GetScrollButton1()->Press();
    EXPECT_EQ(track->GetValue(), 5);
    EXPECT_EQ(window.events, (std::vector<std::string>{"track:3"}));
    track->GetScrollButton1()->Release();
    track->GetScrollButton0()->Click(track->GetScrollButton0());
    EXPECT_EQ(track->GetValue(), 0);

    // Far right of the thumb: the value under the pointer, not value + step.
    window.events.clear();
    // The x is built from the bar's position of 30, the scroll button's 22 and then the distance
    // along the scroll area.
    desktop.SetMouse(30 + 22 + 150, 50);
    track->GetPageButton1()->Press();
    EXPECT_EQ(track->GetValue(), 75);   // 150 of the 200 free pixels
    EXPECT_EQ(window.events, (std::vector<std::string>{"track:3"}));
    track->GetPageButton1()->Release();
    // 40 pixels along at two pixels a value gives 20, now reached through the page button in front
    // of the thumb.
    desktop.SetMouse(30 + 22 + 40, 50);
    track->GetPageButton0()->Press();
    EXPECT_EQ(track->GetValue(), 20);
    track->GetPageButton0()->Release();

    // The slider follows the pointer too.
    desktop.SetMouse(30 + 22 + 1000, 50);
    // Passes the slider's event straight to the bar. The pointer lies far beyond the end, so the
    // value stops at 100.
    track->HandleEvent("_Slider", 3, track->GetSlider());
    EXPECT_EQ(track->GetValue(), 100);

    window.events.clear();
    // With scrolling off, neither kind of button may change the value or send an event.
    track->SetNoScroll(true);
    track->GetPageButton0()->Press();
    track->GetScrollButton0()->Press();
    EXPECT_EQ(track->GetValue(), 100);
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUITrackBar, DeactivatingReleasesTheParts)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);
    track->Activate(false);
    EXPECT_TRUE(track->IsActive());
    // Pressed on purpose before deactivating, so that the check below sees the release and not
    // just a thumb that was never pressed.
    track->GetSlider()->Press();
    track->Deactivate(false);
    EXPECT_FALSE(track->IsActive());
    EXPECT_FALSE(track->GetSlider()->IsPressed());
}

TEST(CGUITrackBar, TicksAreDrawnEveryFrequencyValuesAndAtTheEnd)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);   // span 250 - 22 - 22 - 6 = 200, starting at 22 + 3
    std::vector<int> expected;
    // Ticks stand at the middle of the thumb, so the first is at 22 + 3 = 25. Ten values are 20
    // pixels, which makes eleven ticks up to 225.
    for (int k = 0; k <= 10; ++k)
        expected.push_back(25 + 20 * k);
    EXPECT_EQ(TickPositions(*track), expected);

    // Steps of 30 reach 0, 30, 60 and 90, or 25 to 205 in pixels. The end of the scale gets its
    // own tick at 225 although 100 is no multiple of 30.
    track->SetFrequency(30);   // 0, 60, 120, 180 and the end
    EXPECT_EQ(TickPositions(*track), (std::vector<int>{25, 85, 145, 205, 225}));
    track->SetFrequency(0);    // drawn as frequency 1: one tick every other pixel
    EXPECT_EQ(TickPositions(*track).size(), 101u);
    track->SetFrequency(-4);
    EXPECT_EQ(TickPositions(*track).size(), 101u);
    track->SetVisibleTicks(false);
    EXPECT_TRUE(TickPositions(*track).empty());
}

TEST(CGUITrackBar, HugeScalesEndTheirTickWalk)
{
    // The span of 4000000000 does not fit a 32-bit int, and a walk over single values would take
    // that many steps for 200 pixels.
    const char* text = R"(WINDOW "W" CONTROLS TRACKBAR "t" PROPERTIES WIDTH 250 HEIGHT 40
        MINIMAL_VALUE -2000000000 MAXIMAL_VALUE 2000000000 FREQUENCY 1 END_OF_PROPERTIES
        END_OF_GUI_COMPONENT "t" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    ReportLog log;
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    auto* track = static_cast<CGUITrackBar*>(window.FindChild("t"));
    ASSERT_NE(track, nullptr);
    const std::vector<int> ticks = TickPositions(*track);
    // At one tick per pixel, a span of 200 pixels has room for 201 positions, both ends included.
    // The last must still be the end of the scale.
    EXPECT_LE(ticks.size(), 201u);
    EXPECT_EQ(ticks.back(), 225);
    track->SetValue(-7);
    EXPECT_EQ(track->GetValue(), 0);   // the file left the track values at 0..100
    track->SetValue(50);
    // On this scale 50 is almost exactly the middle, so the thumb sits at half of the 200 free
    // pixels.
    EXPECT_EQ(track->GetSliderOffset(), 100);

    // An empty scale from a file maps values as if it spanned 1.
    const char* flat = R"(WINDOW "W" CONTROLS TRACKBAR "t" PROPERTIES WIDTH 250 HEIGHT 40
        MINIMAL_VALUE 5 MAXIMAL_VALUE 5 MINIMAL_TRACK_VALUE 5 MAXIMAL_TRACK_VALUE 5 FREQUENCY 0
        END_OF_PROPERTIES END_OF_GUI_COMPONENT "t" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    CGUIWnd other(nullptr);
    ASSERT_EQ(other.LoadDefinitionFromString(flat), 0);
    auto* empty = static_cast<CGUITrackBar*>(other.FindChild("t"));
    ASSERT_NE(empty, nullptr);
    // The value equals the minimum, so the distance is 0 and dividing by a span of 1 leaves the
    // offset at 0.
    empty->SetValue(5);
    EXPECT_EQ(empty->GetSliderOffset(), 0);
    // This call also draws the bar, which is what changes the maximum read below, so the order of
    // the two checks matters.
    EXPECT_FALSE(TickPositions(*empty).empty());
    EXPECT_EQ(empty->GetMaximum(), 6);   // the drawing stores a range of one

    // Steps at the ends of the int range stop there.
    const char* edge = R"(WINDOW "W" CONTROLS TRACKBAR "t" PROPERTIES WIDTH 250 HEIGHT 40
        MINIMAL_VALUE -2147483648 MAXIMAL_VALUE -2147483648 MINIMAL_TRACK_VALUE -2147483648
        MAXIMAL_TRACK_VALUE -2147483648 END_OF_PROPERTIES END_OF_GUI_COMPONENT "t" END_OF_CONTROLS
        END_OF_GUI_COMPONENT "W")";
    CGUIWnd third(nullptr);
    ASSERT_EQ(third.LoadDefinitionFromString(edge), 0);
    auto* low = static_cast<CGUITrackBar*>(third.FindChild("t"));
    ASSERT_NE(low, nullptr);
    // Value and limits all sit at the lowest int, where taking off even 1 would overflow. The keys
    // must still count as handled and leave the value alone.
    low->SetValue(INT32_MIN);
    for (int key : {plat::VK_LEFT, plat::VK_PRIOR, plat::VK_HOME})
        EXPECT_EQ(low->OnKeyDown(key, 0, 0), 0);
    EXPECT_EQ(low->GetValue(), INT32_MIN);
    // One below the maximum does not exist here, so the minimum stays at the lowest int instead of
    // wrapping round.
    low->SetMinimum(INT32_MIN);
    EXPECT_EQ(low->GetMinimum(), INT32_MIN);
}

TEST(CGUITrackBar, ReadsEveryKeywordAndWritesThemBack)
{
    // The values differ from the defaults, so a keyword that was read but not stored would show.
    // The text names two orientations, and the later one decides.
    const char* text = R"(WINDOW "W" CONTROLS TRACKBAR "volume" PROPERTIES
        POSX 4 POSY 8 WIDTH 40 HEIGHT 250
        VISIBLE_TICKS FALSE SCROLL_BUTTONS FALSE FREQUENCY 5 MINIMAL_VALUE -10 MAXIMAL_VALUE 30
        MINIMAL_TRACK_VALUE -5 MAXIMAL_TRACK_VALUE 25 SLIDER_WIDTH 9 INVERTION TRUE
        HORIZONTAL UP_DOWN_ORIENTATION
        END_OF_PROPERTIES END_OF_GUI_COMPONENT "volume" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    ReportLog log;
    CGUIWnd window(nullptr);
    // The first log line is added to a failure message. The check for an empty log keeps the index
    // valid, since the message is built just when the load fails.
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0) << (log.Lines().empty() ? "" : log.Lines()[0]);
    auto* track = static_cast<CGUITrackBar*>(window.FindChild("volume"));
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->IsClass("CGUITrackBar"));
    EXPECT_EQ(track->GetOrientation(), CGUIScrollBar::VERTICAL);
    EXPECT_FALSE(track->GetVisibleTicks());
    EXPECT_FALSE(track->GetScrollButtons());
    EXPECT_EQ(track->GetFrequency(), 5);
    EXPECT_EQ(track->GetMinimum(), -10);
    EXPECT_EQ(track->GetMaximum(), 30);
    EXPECT_FLOAT_EQ(track->GetMinTrack(), -5.0f);
    EXPECT_FLOAT_EQ(track->GetMaxTrack(), 25.0f);
    EXPECT_TRUE(track->GetInversion());
    EXPECT_EQ(track->GetSliderWidth(), 6);   // the refresh after reading resets the thumb
    // The two scroll buttons, the two page buttons and the slider.
    EXPECT_EQ(track->GetChildCount(), 5);

    const std::string written = Written(window);
    // The text shows the state after loading and not the words that were read: UP_DOWN_ORIENTATION
    // comes back as VERTICAL, and the slider width of 9 as 6.
    for (const char* line : {"TRACKBAR \"volume\"", "VERTICAL", "SCROLL_BUTTONS FALSE", "FREQUENCY 5",
                             "MINIMAL_VALUE -10", "MAXIMAL_VALUE 30", "MINIMAL_TRACK_VALUE -5",
                             "MAXIMAL_TRACK_VALUE 25", "SLIDER_WIDTH 6", "INVERTION TRUE", "VISIBLE_TICKS FALSE"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    EXPECT_EQ(written.find("SCROLL_AREA_LENGTH"), std::string::npos);
    CGUIWnd again(nullptr);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    // Writing what was just read must give the same text, so a second round changes nothing more.
    EXPECT_EQ(Written(again), written);

    // The scroll bar's own keyword is not one of the track bar's.
    CGUIWnd refused(nullptr);
    EXPECT_EQ(refused.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS TRACKBAR "t" PROPERTIES SCROLL_AREA_LENGTH 5
        END_OF_PROPERTIES END_OF_GUI_COMPONENT "t" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"), -1);
}

TEST(CGUITrackBar, CloneAndResizeKeepTheScale)
{
    RecordingWnd window;
    CGUITrackBar* track = AddTrack(window);
    track->SetMaximum(200);
    track->SetFrequency(25);
    track->SetValue(40);
    // The copy is made after the scale, the frequency and the value have been changed, so the
    // checks can tell copied settings from defaults.
    std::unique_ptr<CGUIControl> copy(track->Clone());
    auto* clone = static_cast<CGUITrackBar*>(copy.get());
    EXPECT_STREQ(clone->GetClassName(), "CGUITrackBar");
    EXPECT_EQ(clone->GetMaximum(), 200);
    EXPECT_EQ(clone->GetFrequency(), 25);
    EXPECT_EQ(clone->GetValue(), 0);   // the value starts anew
    EXPECT_NE(clone->GetSlider(), nullptr);

    const int offset = track->GetSliderOffset();
    int dw = 50, dh = 0;
    // The bar grows by 50 pixels. The scroll area goes from 206 to 256 and the far button from 228
    // to 278, while the thumb keeps its old offset.
    track->OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(track->GetScrollAreaLength(), 256);
    EXPECT_EQ(track->GetSliderOffset(), offset);   // no relayout of the thumb
    EXPECT_EQ(track->GetScrollButton1()->GetPosX(), 278);
}

TEST(CGUITrackBar, DrawsTicksOnTheScreen)
{
    DrawableScene gl(260, 48);
    if (!gl.IsReady())
        GTEST_SKIP() << "no GL context";
    CGUIWnd root(gl.desktop.get());
    root.SetRect(0, 0, 260, 48);
    root.SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    root.RefreshLook();
    auto* track = new CGUITrackBar(&root);
    track->SetName("track");
    track->SetRect(0, 0, 250, 40);
    // A light face colour stays far above the limit of 20 used below, so the face cannot be
    // counted as a tick.
    track->SetColor(CGUIDrawable::CI_BTNFACE, 200, 200, 200);
    root.AddChild(track, true);
    track->SetColor(CGUIDrawable::CI_BTNFACE, 200, 200, 200);
    gl.screen.Clear();
    root.RunCanvasPass();
    root.Render();
    std::vector<int> black;
    for (int x = 0; x < 250; ++x) {
        // Row 5 lies in the strip of ticks above the parts, which begin at y 10, so it crosses the
        // ticks and misses the thumb and the buttons.
        const std::vector<uint8_t> p = gl.screen.Pixel(x, 5);
        if (p[0] < 20 && p[1] < 20 && p[2] < 20)
            black.push_back(x);
    }
    std::vector<int> expected;
    for (int k = 0; k <= 10; ++k)
        expected.push_back(25 + 20 * k);
    // The same positions as in the canvas test, now found as pixels on the screen.
    EXPECT_EQ(black, expected);
}

TEST(CGUITrackBar, PublishesItsPropertiesAboveTheScrollBarsInDesignMode)
{
    PointerDesktop desktop;
    // Switched on before the bar is created, and switched off again at the end while the desktop
    // still exists.
    desktop.GetGUIWndManager()->SetDesignMode(true);
    RecordingWnd window(&desktop);
    CGUITrackBar* track = AddTrack(window);
    std::vector<olk::CAString> names;
    track->ListPropertyNames(names);
    std::vector<std::string> listed;
    for (const olk::CAString& name : names)
        listed.push_back(name.c_str());
    const std::vector<std::string> own = {"Scroll buttons", "Frequency", "Minimal value", "Maximal value",
                                          "Actual value", "Slider width", "Invertion", "VisibleTicks", "Step",
                                          "Minimal position", "Maximal position", "Scroll area length"};
    // Must hold before the next check, which would otherwise build its range past the end of the
    // list. Further names may follow the bar's own.
    ASSERT_GE(listed.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + own.size()), own);

    track->SetIntProperty("Maximal value", 40);
    EXPECT_EQ(track->GetMaximum(), 40);
    // The maximum was just lowered to 40, so 70 is clamped as it would be by the setter.
    track->SetIntProperty("Actual value", 70);
    EXPECT_EQ(track->GetValue(), 40);
    int value = 0;
    EXPECT_EQ(track->GetIntProperty("Actual value", value), 40);
    track->SetBoolProperty("Invertion", true);
    EXPECT_TRUE(track->GetInversion());
    // Stored as given: 99 replaces the 206 that came from the layout.
    track->SetIntProperty("Scroll area length", 99);
    EXPECT_EQ(track->GetScrollAreaLength(), 99);
    track->SetIntProperty("Minimal position", 12);
    EXPECT_EQ(track->GetIntProperty("Minimal position", value), 12);
    desktop.GetGUIWndManager()->SetDesignMode(false);
}
