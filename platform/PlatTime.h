#pragma once

#include <cstdint>

// Clocks and sleeping of the platform layer. Callable from any thread.
namespace plat {

int64_t QueryPerformanceCounter();    // monotonic ticks
int64_t QueryPerformanceFrequency();  // ticks per second
uint32_t GetTickCount();              // milliseconds since the layer was first used; wraps after 49.7 days
void Sleep(uint32_t milliseconds);

// The calendar: seconds since 1970-01-01 UTC. The system's clock unless a source is installed; a
// replayed run installs one that follows its recorded frames, so that the dates it writes into
// profiles and saves come out the same at every replay.
int64_t GetCalendarTime();
// Installs the calendar's source; null gives the system's clock back.
void SetCalendarSource(int64_t (*source)());

} // namespace plat
