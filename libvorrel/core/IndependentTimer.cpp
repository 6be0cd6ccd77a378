/*
 * Runs the inherited timer entries on a thread that calls Update about once a millisecond.
 * AddCallback starts the thread for the first entry, and RemoveCallback clears m_running, which
 * ends the loop at its next check. The lock guards the entry table and the entry count, while the
 * two atomic flags are also used outside it.
 */
#include "libvorrel/core/IndependentTimer.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/CCriticalSection.h"
#include "platform/PlatTime.h"

IndependentTimer::IndependentTimer() : m_lock(new olk::CCriticalSection)
{
    m_lock->Init();
}

IndependentTimer::~IndependentTimer()
{
    m_running = false;
    m_thread.RequestStop();
    // The thread enters the lock on each pass, so it must be joined before the lock is deleted.
    m_thread.Join();
    m_lock->Delete();
    delete m_lock;
}

int IndependentTimer::AddCallback(uint32_t periodMs, bool catchUp, TimerCallback callback, void* userData)
{
    m_lock->Enter();
    bool first = m_activeEntries == 0;
    m_lock->Leave();
    if (first) {
        // A thread let go by a removal may still be in its last pass: it ends before a new one starts.
        m_running = false;
        m_thread.Join();
        m_running = true;
    }
    m_lock->Enter();
    uint32_t index = Timer::AddCallback(periodMs, catchUp, callback, userData);
    ++m_activeEntries;
    m_lock->Leave();
    if (first && !m_thread.IsRunning()) {
        // The time before the thread starts is not the entries' time.
        ElapsedMs();
        // Cleared before the start: a thread that ended at once would set it to true, and clearing
        // it afterwards would hide that.
        m_finished = false;
        if (!m_thread.Start([this](plat::Thread& self) { ThreadProc(self); })) {
            m_finished = true;
            return -1;
        }
    }
    return static_cast<int>(index);
}

int IndependentTimer::RemoveCallback(uint32_t index)
{
    m_running = false;
    m_lock->Enter();
    int result = RemoveTimer(index);
    // The count is unsigned: taking one from 0 would wrap to 4294967295 and look like many live
    // entries.
    if (m_activeEntries > 0)
        --m_activeEntries;
    m_lock->Leave();
    return result;
}

bool IndependentTimer::IsThreadRunning() const
{
    return !m_finished;
}

// Callbacks run inside Update with the lock held, so a slow one delays other threads that add or
// remove entries. The sleep comes after Leave to let them in.
void IndependentTimer::ThreadProc(plat::Thread& self)
{
    for (;;) {
        m_lock->Enter();
        bool go = m_running && m_activeEntries > 0 && !self.StopRequested();
        if (go)
            Update(ElapsedMs());
        m_lock->Leave();
        if (!go)
            break;
        plat::Sleep(1);
    }
    m_finished = true;
}

void IndependentTimer::ReportMemory(MemoryUsageReport& report) const
{
    Timer::ReportMemory(report);
    // Only the part added to the base class is counted, because Timer::ReportMemory has already
    // reported its own.
    report.Add(static_cast<uint32_t>(sizeof(IndependentTimer) - sizeof(Timer)), "IndependentTimer");
}
