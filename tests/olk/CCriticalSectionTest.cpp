/*
 * Exercises the lock's life from Init through Enter and Leave to Delete, on one thread and between
 * two. The lock is recursive: each Enter needs its own Leave before another thread gets in.
 */
#include "olk/CCriticalSection.h"

#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace olk;

TEST(CCriticalSection, SameThreadMayEnterAgain)
{
    CCriticalSection lock;
    lock.Init();
    lock.Enter();
    lock.Enter();
    lock.Leave();
    lock.Leave();
    lock.Delete();
}

TEST(CCriticalSection, OtherThreadWaitsUntilEveryEnterIsLeft)
{
    CCriticalSection lock;
    lock.Init();
    lock.Enter();
    lock.Enter();
    std::atomic<bool> ready{false};
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        ready = true;
        lock.Enter();
        acquired = true;
        lock.Leave();
    });
    // Waits until the other thread runs. It may not have reached Enter yet, but the check below
    // holds either way because this thread still owns the lock once.
    while (!ready)
        std::this_thread::yield();
    lock.Leave();
    EXPECT_FALSE(acquired);   // still held once by this thread
    lock.Leave();
    // The join comes before the check and before Delete, so the other thread has finished with the
    // lock.
    other.join();
    EXPECT_TRUE(acquired);
    lock.Delete();
}

TEST(CCriticalSection, GuardsSharedCounts)
{
    CCriticalSection lock;
    lock.Init();
    int shared = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            lock.Enter();
            // An increment is a read and a write; without the lock, updates could be lost and the
            // sum fall below 2 * 20000.
            ++shared;
            lock.Leave();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(shared, 40000);
    lock.Delete();
}

TEST(CCriticalSection, BaseLockDoesNothingAndUseBeforeInitIsReported)
{
    CSyncObject none;
    none.Init();
    // Two Enter calls and one Leave are harmless here, as the base class keeps no count.
    none.Enter();
    none.Enter();
    none.Leave();
    none.Delete();
    CCriticalSection lock;
    lock.Enter();   // no facility: the report returns and nothing happens
    lock.Leave();
    // With a facility the same misuse ends the process, hence the child process.
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "v");
            CCriticalSection unused;
            unused.Enter();
        },
        testing::ExitedWithCode(66), "Enter before Init");
}
