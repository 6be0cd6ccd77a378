#include "libvorrel/gui/objects/GUITimerTable.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/objects/CGUICmdTarget.h"

namespace {

uint32_t s_guiTime = 0;
int32_t s_lastTimerId = 0;

} // namespace

uint32_t GetGUITime()
{
    return s_guiTime;
}

void GUITimerTable::SetGUITime(uint32_t ms)
{
    s_guiTime = ms;
}

GUITimerTable::GUITimerTable(Timer* engine) : m_engine(engine) {}

GUITimerTable::~GUITimerTable()
{
    for (const std::unique_ptr<GUITimer>& timer : m_timers)
        Disarm(*timer);
}

void GUITimerTable::AdvanceTime(uint32_t ms)
{
    s_guiTime += ms;   // wraps after 49.7 days, as every user of the count expects
}

Timer* GUITimerTable::EngineTimer() const
{
    if (m_engine)
        return m_engine;
    AppServices* app = AppServices::Get();
    return app ? app->GetGuiTimer() : nullptr;
}

GUITimer* GUITimerTable::Find(int id) const
{
    for (const std::unique_ptr<GUITimer>& timer : m_timers)
        if (timer->id == id)
            return timer.get();
    return nullptr;
}

const GUITimer* GUITimerTable::FindTimer(int id) const
{
    return Find(id);
}

bool GUITimerTable::Arm(GUITimer& timer, uint32_t periodMs)
{
    Timer* engine = EngineTimer();
    if (!engine)
        return false;
    timer.engineSlot = int32_t(engine->AddCountingCallback(periodMs, &GUITimerTable::EngineCallback, this));
    timer.stopped = 0;
    return true;
}

void GUITimerTable::Disarm(GUITimer& timer)
{
    if (timer.engineSlot >= 0) {
        // The slot came from the timer that is current now; a table without its own engine timer
        // relies on the application keeping one timer for its lifetime.
        if (Timer* engine = EngineTimer())
            engine->RemoveTimer(uint32_t(timer.engineSlot));
    }
    timer.engineSlot = -1;
    timer.stopped = 1;
}

int GUITimerTable::StartTimer(uint32_t periodMs, CGUICmdTarget* owner, GUITimerCallback callback, const char* name,
                              bool repeat)
{
    auto timer = std::make_unique<GUITimer>();
    timer->callback = callback;
    timer->owner = owner;
    timer->repeat = repeat ? 1 : 0;
    timer->name = name ? name : "";
    if (!Arm(*timer, periodMs))
        return -1;
    timer->id = ++s_lastTimerId;
    const int id = timer->id;
    m_timers.push_back(std::move(timer));
    return id;
}

void GUITimerTable::RestartTimer(uint32_t periodMs, int id, bool repeat)
{
    GUITimer* timer = Find(id);
    if (!timer)
        return;
    if (!timer->stopped)
        Disarm(*timer);
    timer->repeat = repeat ? 1 : 0;
    Arm(*timer, periodMs);   // without an engine timer the record stays stopped
}

void GUITimerTable::StopTimer(int id)
{
    GUITimer* timer = Find(id);
    if (timer && !timer->stopped)
        Disarm(*timer);
}

void GUITimerTable::DeleteTimer(int id)
{
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if ((*it)->id != id)
            continue;
        GUITimer& timer = **it;
        if (timer.owner)
            timer.owner->ForgetTimerId(id);
        if (!timer.stopped)
            Disarm(timer);
        // The owner's bookkeeping may not touch this table, so the iterator is still valid.
        m_timers.erase(it);
        return;
    }
}

bool GUITimerTable::IsTimerRunning(int id) const
{
    const GUITimer* timer = Find(id);
    return timer && !timer->stopped;
}

void GUITimerTable::OnTimerFired(uint32_t engineSlot, uint32_t periods)
{
    GUITimer* timer = nullptr;
    for (const std::unique_ptr<GUITimer>& candidate : m_timers)
        if (candidate->engineSlot == int32_t(engineSlot)) {
            timer = candidate.get();
            break;
        }
    if (!timer)
        return;
    const int id = timer->id;
    const bool oneShot = timer->repeat == 0;
    // A one-shot timer gives back its slot before the call: its own callback sees it as no longer
    // running and may start a follow-up timer.
    if (oneShot)
        Disarm(*timer);
    // The callback may start, stop or delete timers, this one included: the record is found again
    // by its id afterwards.
    if (timer->callback)
        timer->callback(timer->owner, periods);
    if (oneShot)
        DeleteTimer(id);
}

void GUITimerTable::EngineCallback(uint32_t slot, uint32_t periods, void* self)
{
    static_cast<GUITimerTable*>(self)->OnTimerFired(slot, periods);
}
