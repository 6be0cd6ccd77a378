#pragma once

#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGUICmdTarget;
class Timer;

// The GUI clock and the named GUI timers that the window manager holds. The clock is one
// process-wide millisecond count, advanced once per frame by the frame time; timer ids come from one
// process-wide counter (the first timer gets 1) and are never reused. Each running timer measures its
// period with a slot of an engine timer, so it fires at most once per frame and learns how many whole
// periods passed. A one-shot timer is deleted right after its first callback. Main thread only: the
// callbacks run inside the engine timer's update of the frame tick.

// The GUI time in milliseconds.
uint32_t GetGUITime();

// owner: the object that started the timer; periods: whole periods since the last call (at least 1).
using GUITimerCallback = void (*)(CGUICmdTarget* owner, uint32_t periods);

struct GUITimer
{
    GUITimerCallback callback = nullptr;   // null: nothing is called
    CGUICmdTarget* owner = nullptr;        // not owned; told when the timer is deleted
    int32_t engineSlot = -1;               // -1 while stopped
    int32_t id = 0;
    uint8_t repeat = 0;
    uint8_t stopped = 0;
    olk::CAString name;
};

class GUITimerTable
{
public:
    // engine: the engine timer whose slots measure the periods; null takes the application's GUI
    // timer at each start. Not owned; it must outlive the running timers.
    explicit GUITimerTable(Timer* engine = nullptr);
    // Deletes every remaining timer: slots are given back, owners are not told.
    ~GUITimerTable();
    GUITimerTable(const GUITimerTable&) = delete;
    GUITimerTable& operator=(const GUITimerTable&) = delete;

    void SetEngineTimer(Timer* engine) { m_engine = engine; }

    // Adds ms to the GUI time; called after the engine timer was advanced by the same amount.
    void AdvanceTime(uint32_t ms);
    // The new id, or -1 when there is no engine timer to measure the period (nothing is created).
    int StartTimer(uint32_t periodMs, CGUICmdTarget* owner, GUITimerCallback callback, const char* name,
                   bool repeat);
    // Operations on an id that no timer has do nothing.
    void RestartTimer(uint32_t periodMs, int id, bool repeat);
    void StopTimer(int id);
    void DeleteTimer(int id);
    bool IsTimerRunning(int id) const;
    void OnTimerFired(uint32_t engineSlot, uint32_t periods);

    // The record with the id, or null; valid until the timer is deleted.
    const GUITimer* FindTimer(int id) const;
    size_t GetTimerCount() const { return m_timers.size(); }

    // Sets the GUI time; for tests that replay a clock from a known start.
    static void SetGUITime(uint32_t ms);

private:
    Timer* EngineTimer() const;
    GUITimer* Find(int id) const;
    bool Arm(GUITimer& timer, uint32_t periodMs);   // false without an engine timer
    void Disarm(GUITimer& timer);
    static void EngineCallback(uint32_t slot, uint32_t periods, void* self);

    Timer* m_engine = nullptr;
    std::vector<std::unique_ptr<GUITimer>> m_timers;
};
