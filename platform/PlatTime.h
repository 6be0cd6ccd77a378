#pragma once

#include <cstdint>

// Clocks and sleeping of the platform layer. Callable from any thread.
namespace plat {

int64_t QueryPerformanceCounter();    // monotonic ticks
int64_t QueryPerformanceFrequency();  // ticks per second
uint32_t GetTickCount();              // milliseconds since the layer was first used; wraps after 49.7 days
void Sleep(uint32_t milliseconds);

} // namespace plat
