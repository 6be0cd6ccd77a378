#pragma once

#include "olk/array_ptr"

#include <cstdint>

class MemoryUsageReport;

// The engine's time service on the high-resolution counter: the milliseconds between frames,
// periodic callbacks advanced by the frame tick, and stopwatches. A Timer has no lock and is used
// from one thread; IndependentTimer runs its entries on a thread of its own.

// Milliseconds since the previous call.
class Stopwatch
{
public:
    Stopwatch();
    // (now - last count) * 1000 / frequency, truncated; the last count becomes now, so the
    // truncated fraction is lost at every call.
    uint32_t ElapsedMs();

protected:
    int64_t m_frequency;    // counter ticks per second
    int64_t m_lastCount;
};

using TimerCallback = void (*)(uint32_t index, void* userData);
using TimerCountingCallback = void (*)(uint32_t index, uint32_t periods, void* userData);

struct TimerEntry
{
    uint32_t period = 0;         // milliseconds; 0 never fires
    uint32_t accumulated = 0;    // milliseconds
    TimerCallback callback = nullptr;
    TimerCountingCallback countingCallback = nullptr;
    void* userData = nullptr;
    uint8_t catchUp = 0;         // one call per elapsed period instead of one call per update
    uint8_t counting = 0;        // the counting callback gets the number of periods
    uint8_t enabled = 1;
};

struct StopwatchEntry
{
    int64_t startCount = 0;
    uint8_t raw = 0;             // results in counter ticks instead of milliseconds
};

class Timer : public Stopwatch
{
public:
    static constexpr uint32_t ENTRY_GROWTH = 50;
    static constexpr uint32_t STOPWATCH_GROWTH = 20;

    Timer();
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // An entry's index is its slot: valid until removed; freed slots are reused by later additions.
    uint32_t AddCallback(uint32_t periodMs, bool catchUp, TimerCallback callback, void* userData);
    uint32_t AddCountingCallback(uint32_t periodMs, TimerCountingCallback callback, void* userData);
    // 0, or -1 for an empty slot. An index beyond the table is reported "ErrorArrayPtr".
    int RemoveTimer(uint32_t index);
    int DisableTimer(uint32_t index);
    int EnableTimer(uint32_t index);
    // Advances every entry by the elapsed milliseconds and calls the due callbacks on this thread.
    // Callbacks may add and remove entries.
    void Update(uint32_t elapsedMs);

    uint32_t CreateStopwatch(bool raw);
    // 0, or -1 when there are no stopwatches or the slot is empty; beyond the table: reported.
    int DeleteStopwatch(uint32_t index);
    // Time since the stopwatch's start (ms, or ticks for a raw one); Lap restarts it at now.
    int LapStopwatch(uint32_t index, int64_t& elapsed);
    int PeekStopwatch(uint32_t index, int64_t& elapsed);

    // "Timer": the object, and one record per slot of both tables' capacity, used or not.
    virtual void ReportMemory(MemoryUsageReport& report) const;

protected:
    TimerEntry* EntryAt(uint32_t index);   // null for an empty slot (reported beyond the table)
    uint32_t AddEntry(TimerEntry* entry);
    StopwatchEntry* StopwatchAt(uint32_t index);
    int64_t StopwatchTime(const StopwatchEntry& entry, int64_t now) const;

    olk::array_ptr<TimerEntry> m_entries;
    olk::array_ptr<StopwatchEntry>* m_stopwatches = nullptr;   // created on first use
};
