/*
 * Drives a Timer with hand-picked Update steps and checks which entries fire, how often, and what
 * the return codes say. Callbacks get a plain pointer to a record on the test's own stack, so the
 * test reads back what happened after each Update. The stopwatch and ElapsedMs tests run on real
 * time and therefore compare only order and wide bounds. The memory checks also pin down the
 * growth steps of the two tables. The final test needs a process of its own, because it expects
 * the process to exit.
 */
#include "libvorrel/core/Timer.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Filled through the user pointer of the callbacks; periods stays empty when Count is the
// callback.
struct Calls
{
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> periods;
};

void Count(uint32_t index, void* user) { static_cast<Calls*>(user)->indexes.push_back(index); }

void CountPeriods(uint32_t index, uint32_t periods, void* user)
{
    static_cast<Calls*>(user)->indexes.push_back(index);
    static_cast<Calls*>(user)->periods.push_back(periods);
}

struct SelfRemoval
{
    Timer* timer;
    int calls = 0;
};

// Removes the entry while Update is still working on it, which is the case the removal test needs.
void RemoveSelf(uint32_t index, void* user)
{
    auto* self = static_cast<SelfRemoval*>(user);
    ++self->calls;
    self->timer->RemoveTimer(index);
}

// An entry is due only when its accumulated time exceeds the period. After 2000 ms one period is
// taken off and 1000 ms remain, which is not more than 1000, so catch-up gives one call too.
TEST(Timer, ThousandMillisecondEntryFiresOnTheSecondFullFrame)
{
    for (bool catchUp : {false, true}) {
        SCOPED_TRACE(catchUp);
        Timer timer;
        Calls calls;
        timer.AddCallback(1000, catchUp, Count, &calls);
        timer.Update(1000);
        EXPECT_TRUE(calls.indexes.empty());   // not greater than the period yet
        timer.Update(1000);
        EXPECT_EQ(calls.indexes.size(), 1u);
    }
}

TEST(Timer, LongFrameFiresByKindAndKeepsTheRemainder)
{
    enum Kind { PLAIN, CATCH_UP, COUNTING };
    struct Case { Kind kind; size_t calls; uint32_t periods; };
    // With period 10, 35 ms run down as 35, 25, 15, 5. Catch-up calls once per step, counting
    // calls once with 3, and plain calls once but still drops all three periods.
    const Case cases[] = {{PLAIN, 1, 0}, {CATCH_UP, 3, 0}, {COUNTING, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Timer timer;
        Calls calls;
        if (c.kind == COUNTING)
            timer.AddCountingCallback(10, CountPeriods, &calls);
        else
            timer.AddCallback(10, c.kind == CATCH_UP, Count, &calls);
        timer.Update(35);
        ASSERT_EQ(calls.indexes.size(), c.calls);
        if (c.kind == COUNTING) {
            EXPECT_EQ(calls.periods, std::vector<uint32_t>{c.periods});
        }
        // 5 ms are kept: 5 more make exactly one period (no call), 1 more makes it due.
        timer.Update(5);
        EXPECT_EQ(calls.indexes.size(), c.calls);
        timer.Update(1);
        EXPECT_EQ(calls.indexes.size(), c.calls + 1);
    }
}

TEST(Timer, PeriodZeroAndDisabledEntriesNeverFire)
{
    Timer timer;
    Calls calls;
    // Catch-up is on deliberately: a loop that takes off a period of 0 would never come to an end.
    timer.AddCallback(0, true, Count, &calls);
    uint32_t paused = timer.AddCallback(10, false, Count, &calls);
    EXPECT_EQ(timer.DisableTimer(paused), 0);
    timer.Update(100000);
    EXPECT_TRUE(calls.indexes.empty());
    // A disabled entry does not accumulate either.
    EXPECT_EQ(timer.EnableTimer(paused), 0);
    // Had the 100000 ms been counted while the entry was disabled, this step would already fire
    // it.
    timer.Update(10);
    EXPECT_TRUE(calls.indexes.empty());
    timer.Update(1);
    EXPECT_EQ(calls.indexes, std::vector<uint32_t>{paused});
}

TEST(Timer, RemovingAnEntryInsideItsCatchUpCallbackEndsItsLoop)
{
    Timer timer;
    SelfRemoval self{&timer};
    uint32_t index = timer.AddCallback(10, true, RemoveSelf, &self);
    // Without the removal, 100 ms would give nine calls, the last one leaving exactly 10 ms.
    timer.Update(100);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(timer.RemoveTimer(index), -1);
}

TEST(Timer, SlotsAreReusedAndTheTableGrows)
{
    Timer timer;
    Calls calls;
    std::vector<uint32_t> indexes;
    for (int i = 0; i < 51; ++i)   // one more than the first growth step
        indexes.push_back(timer.AddCallback(1, false, Count, &calls));
    for (uint32_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], i);
    EXPECT_EQ(timer.RemoveTimer(7), 0);
    EXPECT_EQ(timer.RemoveTimer(7), -1);
    EXPECT_EQ(timer.DisableTimer(7), -1);
    EXPECT_EQ(timer.AddCallback(1, false, Count, &calls), 7u);
    // 2 ms exceed the period of 1, so each of the 51 entries fires once, the one in the refilled
    // slot 7 included.
    timer.Update(2);
    EXPECT_EQ(calls.indexes.size(), 51u);

    MemoryUsageReport report;
    timer.ReportMemory(report);
    const MemoryUsageReport::Entry* entry = report.Find("Timer");
    ASSERT_NE(entry, nullptr);
    // The report counts allocated slots, not used ones: 51 entries need two steps of 50.
    EXPECT_EQ(entry->bytes, sizeof(Timer) + 100 * sizeof(TimerEntry));
}

TEST(Timer, StopwatchesPeekGrowingValuesAndLapRestarts)
{
    Timer timer;
    int64_t value = 0;
    EXPECT_EQ(timer.PeekStopwatch(0, value), -1);   // no stopwatches yet
    EXPECT_EQ(timer.DeleteStopwatch(0), -1);

    uint32_t lapped = timer.CreateStopwatch(true);
    uint32_t running = timer.CreateStopwatch(true);
    int64_t first = 0;
    int64_t second = 0;
    ASSERT_EQ(timer.PeekStopwatch(lapped, first), 0);
    ASSERT_EQ(timer.PeekStopwatch(lapped, second), 0);
    // Two peeks may fall on the same clock tick, so equal values are allowed.
    EXPECT_LE(first, second);
    int64_t lap = 0;
    ASSERT_EQ(timer.LapStopwatch(lapped, lap), 0);
    EXPECT_GE(lap, second);
    // Restarted at the lap: now behind the stopwatch started with it.
    int64_t afterLap = 0;
    int64_t other = 0;
    timer.PeekStopwatch(lapped, afterLap);
    timer.PeekStopwatch(running, other);
    // The other stopwatch started before the lap and is read after this one, so its span is longer
    // at both ends.
    EXPECT_LT(afterLap, other);

    uint32_t ms = timer.CreateStopwatch(false);
    ASSERT_EQ(timer.PeekStopwatch(ms, value), 0);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 1000);
    EXPECT_EQ(timer.DeleteStopwatch(ms), 0);
    EXPECT_EQ(timer.PeekStopwatch(ms, value), -1);
    EXPECT_EQ(timer.CreateStopwatch(false), ms);   // the slot is reused

    MemoryUsageReport report;
    timer.ReportMemory(report);
    // Three stopwatches existed, but the table is counted with all 20 slots; no callback was
    // added, so the timer table adds nothing.
    EXPECT_EQ(report.Find("Timer")->bytes, sizeof(Timer) + 20 * sizeof(StopwatchEntry));
}

TEST(Timer, ElapsedMillisecondsRestartAtEveryCall)
{
    Timer timer;
    uint32_t first = timer.ElapsedMs();
    uint32_t second = timer.ElapsedMs();
    EXPECT_LT(first, 1000u);
    EXPECT_LT(second, 1000u);
}

TEST(Timer, IndexBeyondTheTableWithoutLogFacilityFailsQuietly)
{
    Timer timer;
    EXPECT_EQ(timer.RemoveTimer(5), -1);
    EXPECT_EQ(timer.EnableTimer(5), -1);
    int64_t value = 0;
    // Creates the stopwatch table first, so that 25 is tested against its 20 slots and not against
    // an absent table.
    timer.CreateStopwatch(false);
    EXPECT_EQ(timer.LapStopwatch(25, value), -1);
}

int IgnoreRecord(uint32_t, const char*, void*) { return 0; }

// GoogleTest runs suites whose names end in DeathTest before the others. The log is created inside
// the statement, so it exists only in the child process and the other tests still run without one.
TEST(TimerDeathTest, IndexBeyondTheTableIsReportedOnceTheLogExists)
{
    EXPECT_EXIT({
        olk::LogFacility log(nullptr, IgnoreRecord, "test");
        Timer timer;
        timer.RemoveTimer(5);
    }, testing::ExitedWithCode(olk::ASSERT_EXIT_CODE), "");
}

} // namespace
