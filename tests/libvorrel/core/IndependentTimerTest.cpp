/*
 * Runs IndependentTimer with its real thread and checks callbacks, removal, restart, destruction
 * and the memory report. Tick runs on the timer's thread and passes its results to the test
 * through a Probe, with atomics for the values and promises to wake the waiting test. A Probe must
 * be declared before the timer that uses it, so that the timer is destroyed first.
 */
#include "libvorrel/core/IndependentTimer.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "platform/PlatThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

struct Probe
{
    std::atomic<int> calls{0};
    std::atomic<uint32_t> thread{0};
    std::promise<void> firstCall;
    std::promise<void> thirdCall;
};

void Tick(uint32_t, void* user)
{
    auto* probe = static_cast<Probe*>(user);
    // Stored before a promise is set, so a test woken by the future reads a filled-in id.
    probe->thread = plat::GetCurrentThreadId();
    int calls = ++probe->calls;
    // A promise can be set only once, so each is tied to one exact count; with calls >= 3 the
    // fourth tick would throw std::future_error.
    if (calls == 1)
        probe->firstCall.set_value();
    if (calls == 3)
        probe->thirdCall.set_value();
}

TEST(IndependentTimer, RunsCallbacksOnItsOwnThreadAndStopsAtRemoval)
{
    Probe probe;   // outlives the timer's thread
    Probe again;
    IndependentTimer timer;
    EXPECT_FALSE(timer.IsThreadRunning());
    int index = timer.AddCallback(1, true, Tick, &probe);
    ASSERT_GE(index, 0);
    probe.thirdCall.get_future().wait();
    EXPECT_NE(probe.thread.load(), 0u);
    EXPECT_NE(probe.thread.load(), plat::GetCurrentThreadId());

    EXPECT_EQ(timer.RemoveCallback(static_cast<uint32_t>(index)), 0);
    EXPECT_EQ(timer.RemoveCallback(static_cast<uint32_t>(index)), -1);

    // A new first entry waits for the old thread and starts a fresh one.
    int next = timer.AddCallback(1, false, Tick, &again);
    EXPECT_EQ(next, index);   // the freed slot
    again.firstCall.get_future().wait();
    EXPECT_TRUE(timer.IsThreadRunning());
}

TEST(IndependentTimer, DestructionStopsTheThreadWithoutRemoval)
{
    Probe probe;
    {
        IndependentTimer timer;
        ASSERT_GE(timer.AddCallback(1, false, Tick, &probe), 0);
        probe.firstCall.get_future().wait();
    }
    int calls = probe.calls;   // joined: no call comes after the destructor
    EXPECT_GE(calls, 1);
    EXPECT_EQ(probe.calls.load(), calls);
}

TEST(IndependentTimer, ReportsItsOwnFieldsBesideTheTimer)
{
    IndependentTimer timer;
    MemoryUsageReport report;
    timer.ReportMemory(report);
    ASSERT_NE(report.Find("Timer"), nullptr);
    const MemoryUsageReport::Entry* own = report.Find("IndependentTimer");
    ASSERT_NE(own, nullptr);
    // The Timer part has its own entry, so subtracting it keeps those bytes from being counted
    // twice.
    EXPECT_EQ(own->bytes, sizeof(IndependentTimer) - sizeof(Timer));
}

} // namespace
