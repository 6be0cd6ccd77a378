#pragma once

#include "libvorrel/core/Timer.h"
#include "platform/PlatThread.h"

#include <atomic>

namespace olk {
class CCriticalSection;
}

// A Timer whose entries run on a thread of its own, polled every millisecond (the GUI animates its
// cursors with it). The first entry starts the thread; the first removal lets it end after its
// current pass. The entry table is shared with that thread under the timer's lock, so entries may be
// added and removed from any thread, also from inside a callback. The thread is never killed:
// destruction asks it to stop and joins it.
class IndependentTimer : public Timer
{
public:
    IndependentTimer();
    ~IndependentTimer() override;

    // The entry's index, or -1 when the thread cannot be started (the entry stays in the table).
    int AddCallback(uint32_t periodMs, bool catchUp, TimerCallback callback, void* userData);
    // The result of RemoveTimer; the thread ends after its current pass, even when entries remain.
    int RemoveCallback(uint32_t index);
    bool IsThreadRunning() const;   // the thread has not finished its last pass yet

    // "IndependentTimer": the Timer report plus the fields added here.
    void ReportMemory(MemoryUsageReport& report) const override;

private:
    void ThreadProc(plat::Thread& self);

    uint32_t m_activeEntries = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{true};
    plat::Thread m_thread;
    olk::CCriticalSection* m_lock;
};
