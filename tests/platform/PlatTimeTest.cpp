#include "platform/PlatTime.h"

#include <gtest/gtest.h>

TEST(PlatTime, CounterIsMonotonicAndSleepAdvancesTicks)
{
    int64_t before = plat::QueryPerformanceCounter();
    uint32_t ticks = plat::GetTickCount();
    plat::Sleep(5);
    EXPECT_GT(plat::QueryPerformanceCounter(), before);
    EXPECT_GE(plat::GetTickCount() - ticks, 4u);
    EXPECT_EQ(plat::QueryPerformanceFrequency(), 1000000000);
}
