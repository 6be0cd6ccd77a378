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

// The calendar is the system's until a source is installed, follows the source while it is, and is
// the system's again once the source is taken away.
TEST(PlatTime, CalendarFollowsAnInstalledSource)
{
    const int64_t system = plat::GetCalendarTime();
    EXPECT_GT(system, 1600000000);   // after September 2020
    plat::SetCalendarSource([]() -> int64_t { return 86400; });
    EXPECT_EQ(plat::GetCalendarTime(), 86400);
    plat::SetCalendarSource(nullptr);
    EXPECT_GE(plat::GetCalendarTime(), system);
}
