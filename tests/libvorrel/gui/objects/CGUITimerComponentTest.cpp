/*
 * Runs timer components in a test window under a simulated clock and checks which events reach the
 * window and when. The tests load the window from a text definition, move time on with
 * Advance(total ms, ms per frame) and compare window.events. The component holds the id of a
 * record in the window manager's timer table, and that shared table is where the tests look for
 * leftover timers. Later cases cover period changes, refreshes, writing the definition back,
 * cloning and the design-mode property.
 */
#include "libvorrel/gui/objects/CGUITimerComponent.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Gives null when the child is of another class. The index must exist, because the child is
// dereferenced before its class is known.
CGUITimerComponent* TimerOf(CGUIWnd& window, int index = 0)
{
    return window.GetChild(index)->IsClass("CGUITimerComponent") ? static_cast<CGUITimerComponent*>(window.GetChild(index))
                                                                 : nullptr;
}

// Slow names no period and so gets the default of 1000 ms. The order matters: Slow becomes child 0
// and Fast child 1.
const char* const CLOCKS = R"(WINDOW "W" CONTROLS
    TIMER "Slow" END_OF_GUI_COMPONENT "Slow"
    TIMER "Fast" PROPERTIES PERIOD 250 END_OF_PROPERTIES END_OF_GUI_COMPONENT "Fast"
    END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";

}

TEST(CGUITimerComponent, TicksEveryPeriodWhileShown)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    // Adds the "@ms" part to the logged events; without it an event reads just "Fast:16".
    window.withTime = true;
    ASSERT_EQ(window.LoadDefinitionFromString(CLOCKS), 0);
    CGUITimerComponent* slow = TimerOf(window, 0);
    CGUITimerComponent* fast = TimerOf(window, 1);
    ASSERT_TRUE(slow && fast);
    EXPECT_TRUE(slow->IsDerivedFrom("CGUIControl"));
    EXPECT_EQ(slow->GetPeriod(), 1000);
    EXPECT_EQ(fast->GetPeriod(), 250);
    EXPECT_EQ(slow->GetWidth(), 20);
    EXPECT_FALSE(slow->HitTest(5, 5, true));
    ASSERT_NE(desktop.GetGUIWndManager()->GetTimers().FindTimer(slow->GetTimerId()), nullptr);
    EXPECT_STREQ(desktop.GetGUIWndManager()->GetTimers().FindTimer(slow->GetTimerId())->name.c_str(), "Slow");

    // With 50 ms frames Fast first fires at 300 and keeps the 50 ms beyond its period, so 250 ms
    // more bring it to 300 again at 550, then at 800. Slow does the same at 1050 and 2050.
    desktop.Advance(2100, 50);
    // A period is over once it is exceeded: 300 ms is the first frame past 250.
    EXPECT_EQ(window.events, (Log{"Fast:16@300", "Fast:16@550", "Fast:16@800", "Slow:16@1050", "Fast:16@1050",
                                  "Fast:16@1300", "Fast:16@1550", "Fast:16@1800", "Slow:16@2050", "Fast:16@2050"}));
}

TEST(CGUITimerComponent, HiddenOrDisabledTimersAndWindowsSendNothing)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(CLOCKS), 0);
    CGUIHierarchyObject* slow = window.GetChild(0);   // only the fast one here
    window.RemoveChild(slow);
    delete slow;
    CGUITimerComponent* fast = TimerOf(window, 0);
    ASSERT_NE(fast, nullptr);

    fast->Hide();
    desktop.Advance(1000, 10);
    EXPECT_TRUE(window.events.empty());
    fast->Show();
    window.Disable();
    desktop.Advance(1000, 10);
    EXPECT_TRUE(window.events.empty());
    window.Enable();
    window.Hide();
    desktop.Advance(1000, 10);
    EXPECT_TRUE(window.events.empty());
    window.Show();
    // The timer goes on counting while it is silent. With 10 ms frames it comes due at 260, 510
    // and so on up to 2760 and 3010; 3000 ms have passed here, so the next 200 ms hold exactly one
    // tick.
    desktop.Advance(200, 10);   // no making up for the missed ticks
    EXPECT_EQ(window.events, (Log{"Fast:16"}));
}

// A firing carries the whole periods since the last one, the remainder kept; periods that pass
// while the timer may not fire are not handed to a later firing.
TEST(CGUITimerComponent, AFiringCarriesItsWholePeriods)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS TIMER "T" PROPERTIES PERIOD 10 END_OF_PROPERTIES
        END_OF_GUI_COMPONENT "T" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              0);
    CGUITimerComponent* timer = TimerOf(window);
    EXPECT_EQ(timer->GetFiredPeriods(), 0u);
    // One frame of 35 ms holds three periods of 10 and leaves 5. That makes one event, not three;
    // the count is read from GetFiredPeriods.
    desktop.Advance(35, 35);
    EXPECT_EQ(window.events, (Log{"T:16"}));
    EXPECT_EQ(timer->GetFiredPeriods(), 3u);
    desktop.Advance(35, 35);
    EXPECT_EQ(timer->GetFiredPeriods(), 4u);   // 35 + the 5 ms kept
    window.Disable();
    // Fifty periods pass here unheard. The firing after Enable reports 2, from its own 20 ms, and
    // not 52.
    desktop.Advance(500, 50);
    window.Enable();
    window.events.clear();
    desktop.Advance(20, 20);
    EXPECT_EQ(window.events, (Log{"T:16"}));
    EXPECT_EQ(timer->GetFiredPeriods(), 2u);
}

TEST(CGUITimerComponent, SetPeriodReArmsAndARefreshReplacesTheTimer)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    window.withTime = true;
    ASSERT_EQ(window.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS TIMER "T" END_OF_GUI_COMPONENT "T"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              0);
    CGUITimerComponent* timer = TimerOf(window);
    const int id = timer->GetTimerId();
    GUITimerTable& timers = desktop.GetGUIWndManager()->GetTimers();
    // The running timer is re-armed under its old id. In 10 ms frames 100 is first exceeded at
    // 110, and the 10 ms kept bring the next tick at 210.
    timer->SetPeriod(100);
    EXPECT_EQ(timer->GetTimerId(), id);
    desktop.Advance(250, 10);
    EXPECT_EQ(window.events, (Log{"T:16@110", "T:16@210"}));

    window.events.clear();
    // If a refresh left its old timer behind, the table would now hold three and the window would
    // get three ticks per period.
    timer->RefreshLook();
    timer->RefreshLook();
    EXPECT_EQ(timers.GetTimerCount(), 1u);
    EXPECT_EQ(timer->GetTimerIds(), std::vector<int>{timer->GetTimerId()});
    desktop.Advance(110, 10);
    EXPECT_EQ(window.events.size(), 1u);   // one tick, not one per refresh

    window.RemoveChild(timer);
    // The destructor has to take the timer out of the table, or the table would keep a record for
    // a deleted component.
    delete timer;
    EXPECT_EQ(timers.GetTimerCount(), 0u);
}

TEST(CGUITimerComponent, DefinitionAlwaysWritesThePeriodAndClonesStartWithoutATimer)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(CLOCKS), 0);
    MDSTextOutStream out(false);
    window.WriteDefinition(out);
    const std::string written = out.MemoryText() ? out.MemoryText() : "";
    EXPECT_NE(written.find("TIMER \"Slow\""), std::string::npos) << written;
    // Slow was loaded without a PERIOD, yet its default is written out.
    EXPECT_NE(written.find("PERIOD 1000"), std::string::npos) << written;
    EXPECT_NE(written.find("PERIOD 250"), std::string::npos) << written;
    ControlTestWindow again(&desktop);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    EXPECT_EQ(TimerOf(again, 1)->GetPeriod(), 250);

    // The clone belongs to the caller. It copies the period but has no timer of its own, which the
    // id -1 shows.
    std::unique_ptr<CGUIControl> copy(TimerOf(window, 1)->Clone());
    ASSERT_TRUE(copy->IsClass("CGUITimerComponent"));
    auto* twin = static_cast<CGUITimerComponent*>(copy.get());
    EXPECT_EQ(twin->GetPeriod(), 250);
    EXPECT_EQ(twin->GetTimerId(), -1);

    // The design flag counts while the component is being built; its property still answers after
    // the flag is off again.
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUITimerComponent designed(&window);
    desktop.GetGUIWndManager()->SetDesignMode(false);
    int period = 0;
    designed.SetIntProperty("Period (ms)", 40);
    EXPECT_EQ(designed.GetPeriod(), 40);
    EXPECT_EQ(designed.GetIntProperty("Period (ms)", period), 40);
}
