/*
 * Gives monotonic time from steady_clock for measuring and calendar time from the system clock or
 * an installed source. The only changeable state is the source pointer, which is atomic.
 */
#include "platform/PlatTime.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point s_start = Clock::now();
std::atomic<int64_t (*)()> s_calendarSource{nullptr};
}

int64_t QueryPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int64_t QueryPerformanceFrequency()
{
    // Matches the counter's nanoseconds: a difference of 2500000 ticks is 2.5 ms.
    return 1000000000;
}

uint32_t GetTickCount()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count();
    // Keeps the low 32 bits; the unsigned difference of two readings stays right across one wrap.
    return static_cast<uint32_t>(ms);
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t GetCalendarTime()
{
    // The pointer is loaded once, so a source removed by another thread meanwhile cannot turn into
    // a null call.
    if (int64_t (*source)() = s_calendarSource.load())
        return source();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetCalendarSource(int64_t (*source)())
{
    s_calendarSource.store(source);
}

} // namespace plat
