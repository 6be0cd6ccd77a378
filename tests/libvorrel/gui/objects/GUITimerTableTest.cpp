#include "libvorrel/gui/objects/GUITimerTable.h"

#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "tests/libvorrel/gui/GUITestTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An owner that logs each callback as "frame:periods" and keeps its timer ids the way the command
// target does, so that the table's "forget this id" reaches a real list.
class TimerOwner : public GUITestTarget
{
public:
    TimerOwner() : GUITestTarget("owner") {}
    void Keep(int id) { m_timerIds.push_back(id); }
    void KeepAsLeftDoubleClick(int id)
    {
        m_leftTimer = id;
        Keep(id);
    }

    std::vector<std::string> log;
    int frame = 0;
    GUITimerTable* table = nullptr;
    int followUp = -1;
    bool runningInCallback = true;
};

TimerOwner* AsOwner(CGUICmdTarget* owner)
{
    return static_cast<TimerOwner*>(owner);
}

void LogFiring(CGUICmdTarget* owner, uint32_t periods)
{
    AsOwner(owner)->log.push_back(std::to_string(AsOwner(owner)->frame) + ":" + std::to_string(periods));
}

// One frame as the frame tick runs it: the engine timer first (which fires the due GUI timers),
// then the GUI time.
struct Clock
{
    Timer engine;
    GUITimerTable table{&engine};

    void Frame(TimerOwner& owner, uint32_t ms)
    {
        ++owner.frame;
        engine.Update(ms);
        table.AdvanceTime(ms);
    }
};

TEST(GUITimerTable, FiresOncePerFrameWhenTheCountExceedsThePeriod)
{
    struct Case { uint32_t period; uint32_t frameMs; int frames; std::vector<std::string> expected; };
    const Case cases[] = {
        // 600 > 500 in frame 6, 100 kept; 100 + 500 is due again in frame 11.
        {500, 100, 12, {"6:1", "11:1"}},
        {500, 250, 7, {"3:1", "5:1", "7:1"}},
        // Equal is not enough: 500 after five frames of 100.
        {500, 100, 5, {}},
        // A long frame tells how many whole periods it held.
        {30, 100, 2, {"1:3", "2:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + " ms timer, " + std::to_string(c.frameMs) + " ms frames");
        Clock clock;
        TimerOwner owner;
        const int id = clock.table.StartTimer(c.period, &owner, &LogFiring, "Repeat", true);
        ASSERT_GT(id, 0);
        for (int i = 0; i < c.frames; ++i)
            clock.Frame(owner, c.frameMs);
        EXPECT_EQ(owner.log, c.expected);
        EXPECT_TRUE(clock.table.IsTimerRunning(id));
    }
}

TEST(GUITimerTable, IdsCountUpAndAreNeverReused)
{
    Clock clock;
    TimerOwner owner;
    const int first = clock.table.StartTimer(100, &owner, nullptr, "a", true);
    const int second = clock.table.StartTimer(100, &owner, nullptr, "b", false);
    EXPECT_EQ(second, first + 1);
    clock.table.DeleteTimer(first);
    clock.table.DeleteTimer(second);
    EXPECT_EQ(clock.table.GetTimerCount(), 0u);
    EXPECT_EQ(clock.table.StartTimer(100, &owner, nullptr, "c", true), second + 1);
    GUITimerTable other(&clock.engine);   // the counter belongs to the process, not to a table
    EXPECT_EQ(other.StartTimer(100, &owner, nullptr, "d", true), second + 2);
}

TEST(GUITimerTable, FirstTimerOfTheProcessGetsIdOne)
{
    // A fresh process, so that timers of other tests have not used the counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Timer engine;
            GUITimerTable table(&engine);
            std::exit(table.StartTimer(10, nullptr, nullptr, "first", true));
        },
        testing::ExitedWithCode(1), "");
}

TEST(GUITimerTable, ShortOneShotFiresOnceAndItsOwnerForgetsIt)
{
    Clock clock;
    TimerOwner owner;
    const int id = clock.table.StartTimer(30, &owner, &LogFiring, "Once", false);
    owner.Keep(id);
    const int slot = clock.table.FindTimer(id)->engineSlot;
    clock.Frame(owner, 100);
    clock.Frame(owner, 100);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"1:3"}));
    EXPECT_EQ(clock.table.FindTimer(id), nullptr);
    EXPECT_FALSE(clock.table.IsTimerRunning(id));
    EXPECT_TRUE(owner.GetTimerIds().empty());
    EXPECT_EQ(clock.engine.RemoveTimer(uint32_t(slot)), -1);   // the slot was given back
}

void DeleteSelf(CGUICmdTarget* owner, uint32_t periods)
{
    LogFiring(owner, periods);
    TimerOwner* self = AsOwner(owner);
    self->table->DeleteTimer(self->GetTimerIds().front());
}

TEST(GUITimerTable, RepeatingTimerDeletedByItsCallbackIsNotTouchedAgain)
{
    Clock clock;
    TimerOwner owner;
    owner.table = &clock.table;
    const int id = clock.table.StartTimer(50, &owner, &DeleteSelf, "Repeat", true);
    owner.Keep(id);
    for (int i = 0; i < 4; ++i)
        clock.Frame(owner, 100);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"1:2"}));
    EXPECT_EQ(clock.table.GetTimerCount(), 0u);
    EXPECT_TRUE(owner.GetTimerIds().empty());
}

void StartFollowUpWhenNoneRuns(CGUICmdTarget* owner, uint32_t periods)
{
    LogFiring(owner, periods);
    TimerOwner* self = AsOwner(owner);
    self->runningInCallback = self->table->IsTimerRunning(self->GetTimerIds().front());
    if (!self->table->IsTimerRunning(self->followUp))
        self->followUp = self->table->StartTimer(150, owner, &LogFiring, "FollowUp", true);
}

TEST(GUITimerTable, OneShotIsNotRunningInsideItsOwnCallback)
{
    Clock clock;
    TimerOwner owner;
    owner.table = &clock.table;
    const int id = clock.table.StartTimer(250, &owner, &StartFollowUpWhenNoneRuns, "AutoRepeat", false);
    owner.Keep(id);
    for (int i = 0; i < 6; ++i)
        clock.Frame(owner, 100);
    EXPECT_FALSE(owner.runningInCallback);
    ASSERT_GT(owner.followUp, id);
    EXPECT_TRUE(clock.table.IsTimerRunning(owner.followUp));
    EXPECT_EQ(clock.table.FindTimer(id), nullptr);
    // The one-shot fires in frame 3; the follow-up, started inside that frame, fires in frame 5.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"3:1", "5:1"}));
}

TEST(GUITimerTable, StopKeepsTheRecordAndRestartRearmsWithTheNewPeriod)
{
    Clock clock;
    TimerOwner owner;
    const int id = clock.table.StartTimer(100, &owner, &LogFiring, "Blink", false);
    const int slot = clock.table.FindTimer(id)->engineSlot;
    clock.table.StopTimer(id);
    clock.table.StopTimer(id);   // stopping a stopped timer does nothing
    ASSERT_NE(clock.table.FindTimer(id), nullptr);
    EXPECT_EQ(clock.table.FindTimer(id)->engineSlot, -1);
    EXPECT_EQ(clock.table.FindTimer(id)->stopped, 1);
    EXPECT_FALSE(clock.table.IsTimerRunning(id));
    EXPECT_EQ(clock.engine.RemoveTimer(uint32_t(slot)), -1);
    clock.Frame(owner, 500);
    EXPECT_TRUE(owner.log.empty());

    clock.table.RestartTimer(300, id, true);
    EXPECT_TRUE(clock.table.IsTimerRunning(id));
    EXPECT_EQ(clock.table.FindTimer(id)->repeat, 1);
    for (int i = 0; i < 7; ++i)
        clock.Frame(owner, 100);   // frames 2 to 8: due in frames 5 and 8
    EXPECT_EQ(owner.log, (std::vector<std::string>{"5:1", "8:1"}));

    // A running timer is stopped before it is re-armed: its old slot does not fire on.
    clock.table.RestartTimer(1000, id, true);
    clock.Frame(owner, 400);
    EXPECT_EQ(owner.log.size(), 2u);
}

TEST(GUITimerTable, UnknownIdsDoNothing)
{
    Clock clock;
    TimerOwner owner;
    const int id = clock.table.StartTimer(100, &owner, &LogFiring, "Known", true);
    for (int unknown : {-1, 0, id + 1000}) {
        SCOPED_TRACE(unknown);
        clock.table.StopTimer(unknown);
        clock.table.RestartTimer(10, unknown, false);
        clock.table.DeleteTimer(unknown);
        EXPECT_FALSE(clock.table.IsTimerRunning(unknown));
        EXPECT_EQ(clock.table.FindTimer(unknown), nullptr);
    }
    EXPECT_EQ(clock.table.GetTimerCount(), 1u);
    EXPECT_TRUE(clock.table.IsTimerRunning(id));
}

TEST(GUITimerTable, DestroyedTableGivesBackSlotsWithoutTellingOwners)
{
    Timer engine;
    TimerOwner owner;
    int slot = -1;
    {
        GUITimerTable table(&engine);
        const int id = table.StartTimer(100, &owner, &LogFiring, "Left", true);
        owner.Keep(id);
        slot = table.FindTimer(id)->engineSlot;
    }
    EXPECT_EQ(owner.GetTimerIds().size(), 1u);
    EXPECT_EQ(engine.RemoveTimer(uint32_t(slot)), -1);
    engine.Update(1000);
    EXPECT_TRUE(owner.log.empty());
}

TEST(GUITimerTable, WithoutAnEngineTimerNothingStarts)
{
    GUITimerTable table;   // no application runs in this test, so there is no GUI timer either
    EXPECT_EQ(table.StartTimer(100, nullptr, nullptr, "None", true), -1);
    EXPECT_EQ(table.GetTimerCount(), 0u);
}

uint32_t s_seenTime = 0;
void SeeTime(CGUICmdTarget*, uint32_t)
{
    s_seenTime = GetGUITime();
}

TEST(GUITimerTable, CallbacksSeeTheTimeOfThePreviousFrame)
{
    Clock clock;
    TimerOwner owner;
    GUITimerTable::SetGUITime(1000);
    clock.table.StartTimer(150, &owner, &SeeTime, "Clock", true);
    clock.Frame(owner, 100);
    EXPECT_EQ(GetGUITime(), 1100u);
    clock.Frame(owner, 100);
    EXPECT_EQ(s_seenTime, 1100u);
    EXPECT_EQ(GetGUITime(), 1200u);
}

TEST(GUITimerTable, SameFrameTimesFireInTheSameFrames)
{
    // What a replay relies on: nothing but the fed frame times decides when a timer fires.
    const uint32_t frames[] = {16, 17, 250, 3, 0, 41, 99, 500, 16, 16, 33};
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs) {
        Clock clock;
        TimerOwner owner;
        clock.table.StartTimer(40, &owner, &LogFiring, "Fast", true);
        clock.table.StartTimer(120, &owner, &LogFiring, "Once", false);
        for (uint32_t ms : frames)
            clock.Frame(owner, ms);
        run = owner.log;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_FALSE(runs[0].empty());
}

TEST(GUITimerTable, WindowManagerMeasuresWithTheApplicationsGUITimer)
{
    BasicApp app(nullptr, "");
    GUIWndManager manager;
    TimerOwner owner;
    const int id = manager.GetTimers().StartTimer(500, &owner, &LogFiring, "Tooltip", true);
    ASSERT_GT(id, 0);
    app.GetGuiTimer()->Update(600);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"0:1"}));

    // The frame tick advances the GUI time by the frame's own milliseconds.
    const uint32_t time = GetGUITime();
    const uint32_t clock = manager.GetGuiClock();
    manager.SetFpsLimit(GUIWndManager::DEFAULT_FPS_LIMIT);   // a frame lasts at least 2 ms
    manager.FrameTick(*app.GetGuiTimer());
    EXPECT_GT(GetGUITime() - time, 0u);
    EXPECT_EQ(GetGUITime() - time, manager.GetGuiClock() - clock);
}

// A desktop window that is never created: only its window manager is used.
class ManagerDesktop : public MainDesktopWnd
{
public:
    ManagerDesktop() : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768) {}
    ~ManagerDesktop() override { m_manager.reset(); }
};

TEST(GUITimerTable, DestroyedOwnerTakesItsTimersAlong)
{
    Timer engine;   // outlives the desktop's manager, whose table gives back its slots
    ManagerDesktop desktop;
    GUITimerTable& table = desktop.GetGUIWndManager()->GetTimers();
    table.SetEngineTimer(&engine);
    auto* owner = new TimerOwner;
    owner->SetDesktop(&desktop);
    owner->Keep(table.StartTimer(100, owner, &LogFiring, "One", true));
    owner->Keep(table.StartTimer(200, owner, &LogFiring, "Two", false));
    owner->Keep(12345);   // an id that the manager does not know is dropped as well
    const int other = table.StartTimer(100, nullptr, nullptr, "Other", true);
    delete owner;
    EXPECT_EQ(table.GetTimerCount(), 1u);
    EXPECT_TRUE(table.IsTimerRunning(other));
    engine.Update(1000);   // nothing reaches the deleted owner
    table.DeleteTimer(other);
}

TEST(GUITimerTable, DeactivationRemovesTheDoubleClickTimers)
{
    Timer engine;   // outlives the desktop's manager, whose table gives back its slots
    ManagerDesktop desktop;
    GUITimerTable& table = desktop.GetGUIWndManager()->GetTimers();
    table.SetEngineTimer(&engine);
    TimerOwner owner;
    owner.SetDesktop(&desktop);
    owner.SetParent(&owner);   // a root
    const int kept = table.StartTimer(500, &owner, nullptr, "Kept", true);
    owner.Keep(kept);
    const int left = table.StartTimer(500, &owner, nullptr, "DoubleClick_system_timer", false);
    owner.KeepAsLeftDoubleClick(left);
    owner.Deactivate(false);
    EXPECT_FALSE(table.IsTimerRunning(left));
    EXPECT_EQ(table.FindTimer(left), nullptr);
    EXPECT_TRUE(table.IsTimerRunning(kept));
    EXPECT_EQ(owner.GetTimerIds(), std::vector<int>{kept});
}

} // namespace
