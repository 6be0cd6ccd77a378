/*
 * Exercises the life cycle of plat::Thread, from start and stop request to join, restart, priority
 * and destruction. Bodies and tests meet through promises and atomics instead of sleeps, so the
 * checks do not hang on timing. Stopping is cooperative: a looping body returns once it sees
 * StopRequested turn true.
 */
#include "platform/PlatThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

TEST(PlatThread, RunsUntilAskedToStopAndJoins)
{
    plat::Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Join());   // nothing started

    std::promise<uint32_t> started;
    std::atomic<int> passes{0};
    ASSERT_TRUE(thread.Start([&](plat::Thread& self) {
        started.set_value(plat::GetCurrentThreadId());
        // Testing the flag after the increment counts one pass even when the stop request arrives
        // first, so passes ends above 0.
        do
            ++passes;
        while (!self.StopRequested());
    }, plat::THREAD_PRIORITY_BELOW_NORMAL));
    // Blocks until the body has run; it then loops until RequestStop, so the checks below meet a
    // live thread.
    uint32_t id = started.get_future().get();
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, plat::GetCurrentThreadId());
    EXPECT_EQ(thread.GetId(), id);
    EXPECT_FALSE(thread.Start([](plat::Thread&) {}));   // busy

    thread.RequestStop();
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_GT(passes.load(), 0);

    // A joined thread object starts again, with the stop flag cleared.
    std::promise<bool> stopSeen;
    ASSERT_TRUE(thread.Start([&](plat::Thread& self) { stopSeen.set_value(self.StopRequested()); }));
    EXPECT_FALSE(stopSeen.get_future().get());
    EXPECT_TRUE(thread.Join());
}

TEST(PlatThread, PriorityIsAHintThatLoweringAlwaysKeeps)
{
    plat::Thread thread;
    std::promise<void> running;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    ASSERT_TRUE(thread.Start([&running, released](plat::Thread&) {
        running.set_value();
        released.wait();
    }, plat::THREAD_PRIORITY_LOWEST));
    running.get_future().wait();
    EXPECT_EQ(thread.GetPriority(), plat::THREAD_PRIORITY_LOWEST);
    // Lowering is allowed to every user; raising may be refused to an unprivileged one.
    EXPECT_TRUE(thread.SetPriority(plat::THREAD_PRIORITY_IDLE));
    EXPECT_EQ(thread.GetPriority(), plat::THREAD_PRIORITY_IDLE);
    // Opened only now, because the body must still be blocked while its priority is read and
    // changed.
    go.set_value();
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.SetPriority(plat::THREAD_PRIORITY_NORMAL));   // no longer running
}

TEST(PlatThread, DestructionStopsAndJoins)
{
    // Outlives the inner block, since the body writes it while the thread's destructor waits.
    std::atomic<bool> finished{false};
    {
        plat::Thread thread;
        ASSERT_TRUE(thread.Start([&](plat::Thread& self) {
            while (!self.StopRequested()) {
            }
            finished = true;
        }));
    }
    EXPECT_TRUE(finished.load());
}

TEST(PlatThread, EmptyBodyIsRefused)
{
    plat::Thread thread;
    // A refused start must also leave the object idle.
    EXPECT_FALSE(thread.Start(nullptr));
    EXPECT_FALSE(thread.IsRunning());
}

} // namespace
