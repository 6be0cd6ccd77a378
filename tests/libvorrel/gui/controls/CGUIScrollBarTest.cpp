/*
 * Drives a scroll bar and its five parts through presses, drags, timer ticks, resizing, cloning
 * and definition text, and checks the position, the pixel layout and the notifications that
 * result. Most tests build a bar with AddBar inside a RecordingWnd, which notes what the bar
 * passes up to its parent. The position is a fraction from 0 to 1 of the free track, that is the
 * track length minus the slider length, and most expected pixels follow from it. The drag anchor
 * is the position from which a drag is measured, and steps and drops bring it up to date.
 * Definition tests use a ReportLog to see whether parsing complained.
 */
#include "libvorrel/gui/controls/CGUIScrollBar.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A root window that records the notifications that reach it as "sender:type".
class RecordingWnd : public CGUIWnd
{
public:
    // Without a desktop the window is enough for layout and events; the repeat test passes one,
    // because it needs a timer table.
    explicit RecordingWnd(DesktopWnd* desktop = nullptr) : CGUIWnd(desktop) {}
    // Returns true for whatever arrives, so a false from the bar's own HandleEvent can't have come
    // from here.
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        events.push_back(std::string(senderName) + ":" + std::to_string(type));
        lastSender = sender;
        return true;
    }
    std::vector<std::string> events;
    // Borrowed, for comparing addresses only; it holds the sender of the latest event and isn't
    // reset when a test clears the event list.
    CGUIHierarchyObject* lastSender = nullptr;
};

// A desktop window that is never created: a window manager whose timers run on the test's clock.
class TimedDesktop : public MainDesktopWnd
{
public:
    explicit TimedDesktop(Timer* engine) : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768)
    {
        // Ties the timer table to the test's own Timer, so time passes only when the test advances
        // it. The Timer must outlive the desktop.
        GetGUIWndManager()->GetTimers().SetEngineTimer(engine);
    }
    // Drops the window manager here, before the base class destructor starts to take the desktop
    // apart.
    ~TimedDesktop() override { m_manager.reset(); }
};

// Collects the reports made while it lives, so that a failing definition returns instead of ending.
// A horizontal bar with a 10-pixel scroll button on either side of a track of the given length.
CGUIScrollBar* AddBar(CGUIWnd& parent, int track, int orientation = CGUIScrollBar::HORIZONTAL)
{
    // The parent takes the bar in through AddChild, and the tests use the returned pointer without
    // deleting it.
    auto* bar = new CGUIScrollBar(&parent);
    bar->SetName("bar");
    bar->SetOrientation(orientation);
    if (orientation == CGUIScrollBar::HORIZONTAL)
        bar->SetRect(0, 0, track + 20, 10);
    else
        bar->SetRect(0, 0, 10, track + 20);
    // Must be set before AddChild, because the refresh made there sizes the slider to the full
    // track length.
    bar->SetScrollAreaLength(track);
    parent.AddChild(bar, true);   // makes the parts and resets to a full-length slider
    // Places a part along the bar's direction with a thickness of 10, so the same calls serve both
    // orientations.
    auto along = [orientation](CGUIDrawable* part, int pos, int size) {
        if (orientation == CGUIScrollBar::HORIZONTAL)
            part->SetRect(pos, 0, size, 10);
        else
            part->SetRect(0, pos, 10, size);
    };
    along(bar->GetScrollButton0(), 0, 10);
    along(bar->GetScrollButton1(), track + 10, 10);
    // The first page button has no length yet: it covers the track before the slider, and the
    // slider starts at its beginning.
    along(bar->GetPageButton0(), 10, 0);
    // Lays the parts out again now that the scroll buttons have their sizes; the slider's place
    // depends on them, starting 10 pixels in, after the first button.
    bar->SetPosition(0.0f);
    return bar;
}

}

TEST(CGUIScrollBar, MakesItsFivePartsAndTellsItsClasses)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    EXPECT_STREQ(bar->GetClassName(), "CGUIScrollBar");
    for (const char* base : {"CGUIControl", "CGUIWnd", "CGUIDrawable", "CGUICmdTarget"})
        EXPECT_TRUE(bar->IsDerivedFrom(base)) << base;
    ASSERT_EQ(bar->GetChildCount(), 5);
    // The order of the children matters as well as the names: slider, the two scroll buttons, then
    // the two page buttons.
    const char* names[] = {"_Slider", "_ScrollButton0", "_ScrollButton1", "_PageButton0", "_PageButton1"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetChild(i)->GetName(), names[i]);
    EXPECT_EQ(bar->GetChild(0), bar->GetSlider());
    EXPECT_EQ(bar->GetChild(3), bar->GetPageButton0());

    CGUISlider* slider = bar->GetSlider();
    EXPECT_STREQ(slider->GetClassName(), "CGUISlider");
    EXPECT_TRUE(slider->IsDerivedFrom("CGUIButton"));
    EXPECT_FALSE(slider->IsDragEnabled());   // only a slider read from a definition drags
    CGUISBButton* button = bar->GetScrollButton1();
    EXPECT_STREQ(button->GetClassName(), "CGUISBButton");
    EXPECT_TRUE(button->IsDerivedFrom("CGUIButton"));
    // A first delay of 0 and a next delay of 100 make the button act at once when pressed and then
    // every 100 ms while held.
    EXPECT_EQ(button->GetFirstRepeatDelay(), 0u);
    EXPECT_EQ(button->GetNextRepeatDelay(), 100u);
    EXPECT_TRUE(bar->GetPageButton1()->IsPageButton());
    EXPECT_FALSE(button->IsPageButton());

    // The refresh left a full-length slider at position 0.
    EXPECT_EQ(bar->GetSliderLength(), 200);
    EXPECT_FLOAT_EQ(bar->GetPosition(), 0.0f);
    EXPECT_FLOAT_EQ(bar->GetLineStep(), 0.05f);
    EXPECT_FLOAT_EQ(bar->GetPageStep(), 0.1f);
}

TEST(CGUIScrollBar, PositionIsClampedAndPlacesTheSliderAndPageButtons)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    // A quarter of the 200 pixel track is 50, which leaves 150 pixels for the slider to travel.
    bar->SetSliderLength(0.25f);
    ASSERT_EQ(bar->GetSliderLength(), 50);
    struct Case { float in; float stored; int offset; };
    // The offset is the clamped position times 150 with the fraction dropped: 0.333 gives 49.95
    // and so 49. The inputs 1.5 and -2 are stored as 1 and 0.
    const Case cases[] = {{1.5f, 1.0f, 150}, {-2.0f, 0.0f, 0}, {0.5f, 0.5f, 75}, {0.333f, 0.333f, 49}, {1.0f, 1.0f, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        bar->SetPosition(c.in);
        EXPECT_FLOAT_EQ(bar->GetPosition(), c.stored);
        EXPECT_EQ(bar->GetSliderOffset(), c.offset);
        EXPECT_EQ(bar->GetSlider()->GetPosX(), 10 + c.offset);
        EXPECT_EQ(bar->GetSlider()->GetWidth(), 50);
        // The second page button begins where the slider ends, 10 for the scroll button plus 50
        // for the slider plus the offset, and fills the rest of the track.
        EXPECT_EQ(bar->GetPageButton1()->GetPosX(), 10 + 50 + c.offset);
        // The width is checked only where the page button has some track to cover; at either end
        // one of the two has nothing left.
        if (c.offset > 0) {
            EXPECT_EQ(bar->GetPageButton0()->GetWidth(), c.offset);
        }
        if (c.offset < 150) {
            EXPECT_EQ(bar->GetPageButton1()->GetWidth(), 150 - c.offset);
        }
    }
    bar->SetPositionRaw(3.0f);   // raw: no clamping, no layout
    EXPECT_FLOAT_EQ(bar->GetPositionRaw(), 3.0f);
    // The offset is still the 150 of the last clamped position, which shows that the raw setter
    // didn't lay anything out.
    EXPECT_EQ(bar->GetSliderOffset(), 150);
}

TEST(CGUIScrollBar, SliderLengthIsAShareOfTheTrackInFloatingPoint)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    struct Case { float fraction; int length; };
    // 100/300 of 200 pixels is 66.67, cut to 66; whole-number division would have made that
    // fraction 0. Fractions above 1 stop at the full track, and small, zero or negative ones at a
    // minimum of 5 pixels, so 0.01 gives 5 and not 2.
    const Case cases[] = {{1.0f, 200}, {2.0f, 200}, {0.5f, 100}, {100.0f / 300.0f, 66}, {0.01f, 5}, {0.0f, 5}, {-1.0f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        bar->SetSliderLength(c.fraction);
        EXPECT_EQ(bar->GetSliderLength(), c.length);
    }
    // The length keeps the position: the slider moves to the end of the shorter free track.
    bar->SetSliderLength(0.5f);
    bar->SetPosition(1.0f);
    // At half length the slider sits at offset 100, the end of 100 free pixels. At a quarter the
    // free track is 150, and position 1 must now mean offset 150.
    bar->SetSliderLength(0.25f);
    EXPECT_EQ(bar->GetSliderOffset(), 150);
}

TEST(CGUIScrollBar, ScrollAndPageButtonsStepAndReportToTheParent)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    bar->SetSliderLength(0.25f);
    struct Step { CGUISBButton* button; float position; };
    // The positions build on one another: 0 plus a line step of 0.05, plus a page step of 0.1,
    // minus a line step, minus a page step. The last press would go below 0 and stays there, yet
    // it is still reported.
    const Step steps[] = {{bar->GetScrollButton1(), 0.05f}, {bar->GetPageButton1(), 0.15f}, {bar->GetScrollButton0(), 0.1f},
                          {bar->GetPageButton0(), 0.0f}, {bar->GetPageButton0(), 0.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button->GetNameText());
        window.events.clear();
        s.button->Press();   // one step at once
        EXPECT_TRUE(s.button->IsPressed());
        // The steps are added up in single precision, so the sums are compared with a tolerance.
        EXPECT_NEAR(bar->GetPosition(), s.position, 1e-6f);
        // The anchor has to follow each step, or the next drag would start from an outdated
        // position.
        EXPECT_FLOAT_EQ(bar->GetDragAnchor(), bar->GetPosition());
        EXPECT_EQ(window.events, (std::vector<std::string>{"bar:3"}));
        // The parent hears from the bar, not from the button that was pressed, so it needn't know
        // the parts.
        EXPECT_EQ(window.lastSender, bar);
        s.button->Release();
    }
    // Each auto-repeat tick steps again.
    window.events.clear();
    bar->GetScrollButton1()->Click(bar->GetScrollButton1());
    EXPECT_NEAR(bar->GetPosition(), 0.05f, 1e-6f);
    EXPECT_EQ(window.events, (std::vector<std::string>{"bar:3"}));

    // Content that fits: the buttons still press, but nothing moves and nothing is reported.
    window.events.clear();
    bar->SetNoScroll(true);
    bar->GetScrollButton1()->Press();
    // Both ways of stepping are tried, a press and a direct click, because each could move the bar
    // by itself.
    bar->GetPageButton1()->Click(bar->GetPageButton1());
    EXPECT_NEAR(bar->GetPosition(), 0.05f, 1e-6f);
    EXPECT_TRUE(window.events.empty());
    bar->GetScrollButton1()->Release();
}

TEST(CGUIScrollBar, AHeldScrollButtonRepeatsEveryHundredMilliseconds)
{
    Timer engine;
    TimedDesktop desktop(&engine);
    RecordingWnd window(&desktop);
    CGUIScrollBar* bar = AddBar(window, 200);
    bar->SetSliderLength(0.25f);
    GUITimerTable& timers = desktop.GetGUIWndManager()->GetTimers();
    // Advances the clock in frames of 10 ms, the engine timer first and the table after it, as the
    // table runs on that engine's time.
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 10) {
            engine.Update(10);
            timers.AdvanceTime(10);
        }
    };
    CGUISBButton* forward = bar->GetScrollButton1();
    forward->Press();
    EXPECT_NEAR(bar->GetPosition(), 0.05f, 1e-6f);
    // 90 ms after the press the 100 ms period isn't over, so only the step made by the press
    // itself counts.
    run(90);
    EXPECT_NEAR(bar->GetPosition(), 0.05f, 1e-6f);
    run(60);   // the timer fires in the frame after its period has passed
    EXPECT_NEAR(bar->GetPosition(), 0.10f, 1e-6f);
    run(100);
    EXPECT_NEAR(bar->GetPosition(), 0.15f, 1e-6f);
    run(100);
    EXPECT_NEAR(bar->GetPosition(), 0.20f, 1e-6f);
    forward->Release();
    // Releasing must stop the timer; 300 ms more would otherwise add three further steps.
    run(300);
    EXPECT_NEAR(bar->GetPosition(), 0.20f, 1e-6f);
    // One event for the press and one for each of the three repeats.
    EXPECT_EQ(window.events.size(), 4u);

    // With nothing to scroll the button still repeats, but nothing moves.
    bar->SetNoScroll(true);
    forward->Press();
    run(300);
    // Shows that the button is really repeating, so the unchanged position is due to the no-scroll
    // setting and not to a dead timer.
    EXPECT_TRUE(timers.IsTimerRunning(forward->GetNextRepeatTimer()));
    EXPECT_NEAR(bar->GetPosition(), 0.20f, 1e-6f);
    forward->Release();
    EXPECT_EQ(window.events.size(), 4u);
}

TEST(CGUIScrollBar, PartNotificationsWithoutABindingGoToTheParent)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    for (int type : {4, 5, 35, 36}) {
        window.events.clear();
        // The bar passes these on unchanged, with the part's own name and pointer, and answers
        // false itself although the parent returned true.
        EXPECT_FALSE(bar->HandleEvent("_ScrollButton1", type, bar->GetScrollButton1()));
        EXPECT_EQ(window.events, (std::vector<std::string>{"_ScrollButton1:" + std::to_string(type)}));
        EXPECT_EQ(window.lastSender, bar->GetScrollButton1());
    }
}

TEST(CGUIScrollBar, ReleasingOrLeavingAnotherPartReleasesTheSlider)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    CGUISlider* slider = bar->GetSlider();
    slider->Press();
    bar->HandleEvent("_Slider", 6, slider);   // the slider's own leave keeps it
    EXPECT_TRUE(slider->IsPressed());
    // The same type 6 from any other part would mean the pointer has moved on, so here it lets the
    // slider go, as type 27 from a scroll button does below.
    bar->HandleEvent("_PageButton1", 6, bar->GetPageButton1());
    EXPECT_FALSE(slider->IsPressed());
    slider->Press();
    bar->HandleEvent("_ScrollButton0", 27, bar->GetScrollButton0());
    EXPECT_FALSE(slider->IsPressed());
    // These notifications are dealt with inside the bar; none is handed on to the parent.
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUIScrollBar, DraggingTheSliderMovesFromTheAnchorAndTheDropBecomesTheNewAnchor)
{
    RecordingWnd window;
    window.SetRect(0, 0, 400, 100);
    CGUIScrollBar* bar = AddBar(window, 200);
    bar->SetPos(20, 30);
    bar->SetSliderLength(0.25f);
    CGUISlider* slider = bar->GetSlider();
    // AddBar makes the slider in code, where dragging is off, so the test has to switch it on.
    slider->SetDragEnabled(true);

    // With the bar at (20, 30), the slider covers x 30 to 80 and y 30 to 40 in root coordinates,
    // so this point lies on it.
    slider->OnLeftButtonDown(40, 35);
    slider->Press();
    slider->OnLeftDragMove(41, 35, true);   // threshold 0: the first movement starts the drag
    ASSERT_TRUE(slider->IsDragging());
    EXPECT_EQ(window.GetDraggedObject(), slider);
    // While dragged, the slider is lifted out to the root window, but its logical parent is still
    // the bar, which is how the bar keeps receiving its movements.
    EXPECT_EQ(slider->GetLogicalParent(), bar);
    window.events.clear();

    // The distance counts from the press at x 40, not from 41 where the drag began: 70 - 40 = 30
    // pixels, and 30 / 150 = 0.2.
    slider->OnDragStep(70, 35, true);
    EXPECT_EQ(slider->GetDragDX(), 30);
    EXPECT_NEAR(bar->GetPosition(), 0.2f, 1e-6f);   // 30 of the 150 free pixels
    EXPECT_EQ(bar->GetSliderOffset(), 30);
    EXPECT_EQ(slider->GetAbsPosX(), 20 + 10 + 30);   // placed in root coordinates while lifted
    // The anchor stays at the starting position during the drag. Each step adds the whole distance
    // to it, so moving it now would count the same pixels twice.
    EXPECT_FLOAT_EQ(bar->GetDragAnchor(), 0.0f);
    EXPECT_EQ(window.events, (std::vector<std::string>{"bar:3"}));

    slider->OnDragStep(70, 80, false);   // leaving the slider lifts its pressed look
    EXPECT_FALSE(slider->IsPressed());
    slider->OnDragStep(70, 35, true);
    EXPECT_TRUE(slider->IsPressed());

    // Only the release turns the reached position into the new anchor. EndDrag then gives the
    // slider back to the bar, and Layout must follow, since its coordinates are again relative to
    // the bar: 40 instead of 60.
    slider->OnDragReleased(70, 35);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_NEAR(bar->GetDragAnchor(), 0.2f, 1e-6f);
    window.EndDrag(true);
    EXPECT_EQ(slider->GetParent(), bar);
    bar->Layout();
    EXPECT_EQ(slider->GetPosX(), 10 + 30);

    // A page step starts from the dropped position.
    bar->GetPageButton1()->Press();
    // 0.2 from the drop plus a page step of 0.1; a step from the old anchor would have given 0.1.
    EXPECT_NEAR(bar->GetPosition(), 0.3f, 1e-6f);
    bar->GetPageButton1()->Release();
}

TEST(CGUIScrollBar, ASliderThatFillsTheTrackNeverMoves)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 100);
    // With no free track left, any position maps to offset 0, and a drag has no length to be
    // divided by.
    bar->SetSliderLength(1.0f);
    for (float p : {0.0f, 0.4f, 1.0f}) {
        bar->SetPosition(p);
        EXPECT_EQ(bar->GetSliderOffset(), 0);
    }
    window.events.clear();
    // A slider movement that can't change the position must not be reported either.
    bar->HandleEvent("_Slider", 3, bar->GetSlider());
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUIScrollBar, RefreshResetsToAFullLengthSliderAtTheStart)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    // Length, position and anchor are all moved off their defaults first, so that each reset can
    // be seen.
    bar->SetSliderLength(0.25f);
    bar->SetPosition(0.7f);
    bar->SetDragAnchor(0.7f);
    bar->RefreshLook();
    EXPECT_EQ(bar->GetSliderLength(), 200);
    EXPECT_FLOAT_EQ(bar->GetPosition(), 0.0f);
    EXPECT_FLOAT_EQ(bar->GetDragAnchor(), 0.0f);
    EXPECT_EQ(bar->GetChildCount(), 5);   // no second set of parts
}

TEST(CGUIScrollBar, VerticalBarsLayOutAlongY)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 100, CGUIScrollBar::VERTICAL);
    // The slider takes 20 of 100 pixels and leaves 80. Position 0.5 gives offset 40, so the slider
    // is at 10 + 40 = 50 and the second page button at 50 + 20 = 70.
    bar->SetSliderLength(0.2f);
    bar->SetPosition(0.5f);
    EXPECT_EQ(bar->GetSliderOffset(), 40);
    EXPECT_EQ(bar->GetSlider()->GetPosY(), 50);
    EXPECT_EQ(bar->GetSlider()->GetHeight(), 20);
    EXPECT_EQ(bar->GetPageButton0()->GetHeight(), 40);
    EXPECT_EQ(bar->GetPageButton1()->GetPosY(), 70);
    EXPECT_EQ(bar->GetPageButton1()->GetHeight(), 40);

    // Any other orientation leaves the parts where they are.
    bar->SetOrientation(2);
    // A vertical bar would move the slider to 10 here; with orientation 2 the layout does nothing,
    // and it stays at 50.
    bar->SetPosition(0.0f);
    EXPECT_EQ(bar->GetSlider()->GetPosY(), 50);
}

TEST(CGUIScrollBar, ResizingMovesTheEndButtonAndGrowsTheTrack)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    int dw = 30, dh = 4;
    bar->OnParentResized(0, 0, dw, dh, true);
    // The bar was 220 wide, the 200 track plus two buttons of 10. The extra 30 goes entirely to
    // the track, the end button moves from 210 to 240, and the slider again fills the whole track.
    EXPECT_EQ(bar->GetWidth(), 250);
    EXPECT_EQ(bar->GetScrollAreaLength(), 230);
    EXPECT_EQ(bar->GetScrollButton1()->GetPosX(), 240);
    EXPECT_EQ(bar->GetScrollButton0()->GetPosX(), 0);
    EXPECT_EQ(bar->GetSliderLength(), 230);

    // A track that would vanish keeps the bar as it is.
    dw = -230, dh = 0;
    bar->OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(bar->GetWidth(), 250);
    EXPECT_EQ(bar->GetScrollAreaLength(), 230);
}

TEST(CGUIScrollBar, CloneCopiesTheStateAndFindsItsOwnParts)
{
    RecordingWnd window;
    CGUIScrollBar* bar = AddBar(window, 200);
    bar->SetSliderLength(0.25f);
    bar->SetPosition(0.5f);
    bar->SetLineStep(0.125f);
    bar->SetNoScroll(true);
    std::unique_ptr<CGUIControl> copy(bar->Clone());
    auto* clone = static_cast<CGUIScrollBar*>(copy.get());
    EXPECT_STREQ(clone->GetClassName(), "CGUIScrollBar");
    EXPECT_FLOAT_EQ(clone->GetPosition(), 0.5f);
    EXPECT_FLOAT_EQ(clone->GetLineStep(), 0.125f);
    EXPECT_EQ(clone->GetSliderLength(), 50);
    EXPECT_EQ(clone->GetScrollAreaLength(), 200);
    // The no-scroll setting is the exception: it was set on the original, but the clone starts
    // without it.
    EXPECT_FALSE(clone->GetNoScroll());
    ASSERT_NE(clone->GetSlider(), nullptr);
    EXPECT_NE(clone->GetSlider(), bar->GetSlider());
    EXPECT_EQ(clone->GetSlider()->GetParent(), clone);
    // The clone's part pointers must lead to its own children, in the same order as in the
    // original, with the second page button last.
    EXPECT_EQ(clone->GetPageButton1(), clone->GetChild(4));
}

TEST(CGUIScrollBar, DefinitionsReadTheBarAndItsPartBlocksAndWriteThemBack)
{
    // The track length 116 is the height of 140 less the two 12 pixel buttons. The part names are
    // arbitrary, since the keyword decides which part a block describes.
    const char* text = R"(WINDOW "W"
  CONTROLS
    SCROLLBAR "sb"
      PROPERTIES
        POSX 5 POSY 6 WIDTH 12 HEIGHT 140
        UP_DOWN_ORIENTATION
        SCROLL_AREA_LENGTH 116
      END_OF_PROPERTIES
      CONTROLS
        SLIDER "knob"
          PROPERTIES POSY 12 WIDTH 12 HEIGHT 20 END_OF_PROPERTIES
        END_OF_GUI_COMPONENT "knob"
        SCROLL_BUTTON0 "up" PROPERTIES WIDTH 12 HEIGHT 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT "up"
        SCROLL_BUTTON1 "down" PROPERTIES POSY 128 WIDTH 12 HEIGHT 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT "down"
        PAGE_BUTTON0 "p0" PROPERTIES POSY 12 WIDTH 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT "p0"
        PAGE_BUTTON1 "p1" PROPERTIES POSY 32 WIDTH 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT "p1"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "sb"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "W")";
    ReportLog log;
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    auto* bar = static_cast<CGUIScrollBar*>(window.FindChild("sb"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsClass("CGUIScrollBar"));
    EXPECT_EQ(bar->GetOrientation(), CGUIScrollBar::VERTICAL);
    EXPECT_EQ(bar->GetScrollAreaLength(), 116);
    ASSERT_EQ(bar->GetChildCount(), 5);
    ASSERT_NE(bar->GetSlider(), nullptr);
    EXPECT_EQ(bar->GetSlider()->GetName(), "_Slider");   // the file's names are replaced
    // Unlike a slider made by the bar itself, one read from a definition can be dragged.
    EXPECT_TRUE(bar->GetSlider()->IsDragEnabled());
    EXPECT_EQ(bar->GetScrollButton1()->GetName(), "_ScrollButton1");
    EXPECT_EQ(bar->GetScrollButton1()->GetNextRepeatDelay(), 100u);
    EXPECT_EQ(bar->GetPageButton1()->GetName(), "_PageButton1");
    // The HEIGHT 20 in the slider block doesn't survive, because the refresh stretches the slider
    // over the whole track.
    EXPECT_EQ(bar->GetSliderLength(), 116);   // the refresh after reading

    const std::string written = Written(window);
    EXPECT_NE(written.find("SCROLLBAR \"sb\""), std::string::npos) << written;
    // The orientation was read as UP_DOWN_ORIENTATION and is written with the word VERTICAL, so
    // the text written is compared with a second pass and not with the input.
    EXPECT_NE(written.find("VERTICAL"), std::string::npos);
    EXPECT_NE(written.find("SCROLL_AREA_LENGTH 116"), std::string::npos);
    EXPECT_NE(written.find("PAGE_BUTTON1 \"_PageButton1\""), std::string::npos);
    CGUIWnd again(nullptr);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    EXPECT_EQ(Written(again), written);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(CGUIScrollBar, BrokenPartBlocksFailTheDefinition)
{
    // In order: an unknown part keyword, an unknown property inside a part, a track length without
    // its number, and text that ends inside a part block.
    const char* cases[] = {
        R"(WINDOW "W" CONTROLS SCROLLBAR "sb" CONTROLS KNOB "k" END_OF_GUI_COMPONENT "k" END_OF_CONTROLS
           END_OF_GUI_COMPONENT "sb" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS SCROLLBAR "sb" CONTROLS SLIDER "k" PROPERTIES BOGUS END_OF_PROPERTIES
           END_OF_GUI_COMPONENT "k" END_OF_CONTROLS END_OF_GUI_COMPONENT "sb" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS SCROLLBAR "sb" PROPERTIES SCROLL_AREA_LENGTH END_OF_GUI_COMPONENT "sb")",
        R"(WINDOW "W" CONTROLS SCROLLBAR "sb" CONTROLS SLIDER "k")",
    };
    for (const char* text : cases) {
        // A fresh log and window for each text, so that a report or child left by one case can't
        // satisfy or upset the next.
        ReportLog log;
        CGUIWnd window(nullptr);
        EXPECT_EQ(window.LoadDefinitionFromString(text), -1) << text;
        EXPECT_FALSE(log.Lines().empty()) << text;
        // A bar that failed halfway must not stay behind in the window.
        EXPECT_EQ(window.GetChildCount(), 0) << text;
    }
}

TEST(CGUIScrollBar, ASecondBlockForAPartReplacesTheFirst)
{
    const char* text = R"(WINDOW "W" CONTROLS SCROLLBAR "sb" CONTROLS
        SLIDER "a" PROPERTIES WIDTH 7 END_OF_PROPERTIES END_OF_GUI_COMPONENT "a"
        SLIDER "b" PROPERTIES WIDTH 9 END_OF_PROPERTIES END_OF_GUI_COMPONENT "b"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "sb" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    ReportLog log;
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    auto* bar = static_cast<CGUIScrollBar*>(window.FindChild("sb"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetChildCount(), 5);   // the refresh made the other four
    int sliders = 0;
    // Counts by name instead of trusting GetSlider, which would hide a leftover first slider; each
    // comparison adds 0 or 1.
    for (CGUIHierarchyObject* child : bar->GetChildren())
        sliders += child->GetName() == "_Slider";
    EXPECT_EQ(sliders, 1);
}
