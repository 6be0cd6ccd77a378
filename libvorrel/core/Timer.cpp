/*
 * Measures time on the performance counter, fires periodic callbacks and keeps stopwatches. The
 * caller passes elapsed milliseconds to Update, which adds them to each running entry and makes
 * the calls that the entry's flags select. Entries and stopwatches sit in two pointer tables whose
 * slot numbers are the handles given to callers, and both tables grow by a fixed step when full.
 * The lookup helpers turn an empty slot into null, which the public methods report as -1.
 * Stopwatch times use the counter frequency that the base class read at construction.
 */
#include "libvorrel/core/Timer.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "platform/PlatTime.h"

Stopwatch::Stopwatch()
    : m_frequency(plat::QueryPerformanceFrequency()), m_lastCount(plat::QueryPerformanceCounter())
{
}

uint32_t Stopwatch::ElapsedMs()
{
    int64_t now = plat::QueryPerformanceCounter();
    // Multiplying before dividing keeps the milliseconds: at 10,000,000 ticks per second, 166,667
    // ticks give 16, where dividing first would give 0.
    int64_t ms = (now - m_lastCount) * 1000 / m_frequency;
    m_lastCount = now;
    return static_cast<uint32_t>(ms);
}

Timer::Timer() = default;

Timer::~Timer()
{
    // The table exists only once CreateStopwatch has run, and its elements go before the table
    // itself.
    if (m_stopwatches) {
        m_stopwatches->DeleteAll();
        delete m_stopwatches;
    }
    m_entries.DeleteAll();
}

uint32_t Timer::AddEntry(TimerEntry* entry)
{
    if (m_entries.IsFull())
        m_entries.resize(m_entries.size() + ENTRY_GROWTH);
    return m_entries.ArrayPtrIteratorIndex(m_entries.ArrayPtrAdd(entry));
}

uint32_t Timer::AddCallback(uint32_t periodMs, bool catchUp, TimerCallback callback, void* userData)
{
    auto entry = new TimerEntry;
    entry->period = periodMs;
    entry->callback = callback;
    entry->userData = userData;
    entry->catchUp = catchUp ? 1 : 0;
    return AddEntry(entry);
}

uint32_t Timer::AddCountingCallback(uint32_t periodMs, TimerCountingCallback callback, void* userData)
{
    auto entry = new TimerEntry;
    entry->period = periodMs;
    entry->countingCallback = callback;
    entry->userData = userData;
    // Update tests counting together with catchUp, so a counting entry never enters the loop of
    // single calls despite this flag.
    entry->catchUp = 1;
    entry->counting = 1;
    return AddEntry(entry);
}

TimerEntry* Timer::EntryAt(uint32_t index)
{
    // IsSet reports an index beyond the table; an empty slot is no error.
    if (!m_entries.IsSet(index))
        return nullptr;
    return m_entries.at(index);
}

int Timer::RemoveTimer(uint32_t index)
{
    if (!EntryAt(index))
        return -1;
    delete m_entries.detach(index);
    return 0;
}

int Timer::DisableTimer(uint32_t index)
{
    TimerEntry* entry = EntryAt(index);
    if (!entry)
        return -1;
    entry->enabled = 0;
    return 0;
}

int Timer::EnableTimer(uint32_t index)
{
    TimerEntry* entry = EntryAt(index);
    if (!entry)
        return -1;
    entry->enabled = 1;
    return 0;
}

void Timer::Update(uint32_t elapsedMs)
{
    // Entries added by a callback during this pass wait for the next one.
    const uint32_t slots = m_entries.size();
    for (uint32_t index = 0; index < slots && index < m_entries.size(); ++index) {
        if (!m_entries.IsSet(index))
            continue;
        TimerEntry* entry = m_entries.at(index);
        // A disabled entry gathers no time but keeps what it had, so enabling it resumes the
        // interrupted period. Skipping period 0 also protects the division below.
        if (entry->period == 0 || !entry->enabled)
            continue;
        entry->accumulated += elapsedMs;
        if (entry->catchUp && !entry->counting) {
            // With period 100 and 250 ms accumulated, this calls twice and keeps 50. The
            // comparison is strict, so exactly 100 ms waits for a later update.
            while (entry->accumulated > entry->period) {
                // The time is taken off before the call, because the callback may delete the
                // entry.
                entry->accumulated -= entry->period;
                if (entry->callback)
                    entry->callback(index, entry->userData);
                // The callback may have removed its own entry: then it is not touched again.
                if (index >= m_entries.size() || !m_entries.IsSet(index) || m_entries.at(index) != entry)
                    break;
            }
        } else if (entry->accumulated > entry->period) {
            // Here 250 ms at period 100 lead to one call: a counting callback is told 2 periods, a
            // plain one is simply called once. In both cases 50 ms remain.
            uint32_t periods = entry->accumulated / entry->period;
            // Stored before the callback runs, since the entry may be gone afterwards.
            entry->accumulated %= entry->period;
            if (entry->counting) {
                if (entry->countingCallback)
                    entry->countingCallback(index, periods, entry->userData);
            } else if (entry->callback) {
                entry->callback(index, entry->userData);
            }
        }
    }
}

uint32_t Timer::CreateStopwatch(bool raw)
{
    if (!m_stopwatches)
        m_stopwatches = new olk::array_ptr<StopwatchEntry>(STOPWATCH_GROWTH);
    if (m_stopwatches->IsFull())
        m_stopwatches->resize(m_stopwatches->size() + STOPWATCH_GROWTH);
    auto entry = new StopwatchEntry;
    // Read after the table has grown, so the time spent on that is not measured.
    entry->startCount = plat::QueryPerformanceCounter();
    entry->raw = raw ? 1 : 0;
    return m_stopwatches->ArrayPtrIteratorIndex(m_stopwatches->ArrayPtrAdd(entry));
}

StopwatchEntry* Timer::StopwatchAt(uint32_t index)
{
    if (!m_stopwatches || !m_stopwatches->IsSet(index))
        return nullptr;
    return m_stopwatches->at(index);
}

int Timer::DeleteStopwatch(uint32_t index)
{
    if (!StopwatchAt(index))
        return -1;
    delete m_stopwatches->detach(index);
    return 0;
}

int64_t Timer::StopwatchTime(const StopwatchEntry& entry, int64_t now) const
{
    int64_t ticks = now - entry.startCount;
    return entry.raw ? ticks : ticks * 1000 / m_frequency;
}

int Timer::LapStopwatch(uint32_t index, int64_t& elapsed)
{
    StopwatchEntry* entry = StopwatchAt(index);
    if (!entry)
        return -1;
    // One reading serves as the end of this lap and the start of the next, so no ticks fall
    // between laps.
    int64_t now = plat::QueryPerformanceCounter();
    elapsed = StopwatchTime(*entry, now);
    entry->startCount = now;
    return 0;
}

int Timer::PeekStopwatch(uint32_t index, int64_t& elapsed)
{
    StopwatchEntry* entry = StopwatchAt(index);
    if (!entry)
        return -1;
    elapsed = StopwatchTime(*entry, plat::QueryPerformanceCounter());
    return 0;
}

void Timer::ReportMemory(MemoryUsageReport& report) const
{
    size_t bytes = sizeof(Timer) + sizeof(TimerEntry) * size_t(m_entries.allocated());
    if (m_stopwatches)
        bytes += sizeof(StopwatchEntry) * size_t(m_stopwatches->allocated());
    report.Add(static_cast<uint32_t>(bytes), "Timer");
}
