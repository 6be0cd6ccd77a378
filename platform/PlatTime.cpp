#include "platform/PlatTime.h"

#include <chrono>
#include <thread>

namespace plat {

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point s_start = Clock::now();
}

int64_t QueryPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int64_t QueryPerformanceFrequency()
{
    return 1000000000;
}

uint32_t GetTickCount()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count();
    return static_cast<uint32_t>(ms);
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace plat
