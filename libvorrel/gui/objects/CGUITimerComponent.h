#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"

#include <cstdint>
#include <vector>

// An invisible control that sends its parent event 16 every period while it and all its ancestors
// are shown and enabled; ticks missed meanwhile are not made up. Its repeating timer belongs to the
// window manager and is listed among its timer ids. It draws nothing and is never hit. Main thread
// only: ticks run inside the frame tick.
class CGUITimerComponent : public CGUIControl
{
public:
    enum TimerEvent { TE_TICK = 16 };
    static constexpr int DEFAULT_PERIOD_MS = 1000;

    explicit CGUITimerComponent(CGUIWnd* parent);
    // Copies the period; the copy starts without a timer.
    CGUITimerComponent(const CGUITimerComponent& source);
    ~CGUITimerComponent() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Its own level of the property table ("Period (ms)"), asked before the control's.
    GUI_PROPERTY_LEVEL_DECLARATIONS

    // Starts the repeating timer, replacing one that is running.
    void RefreshLook() override;
    bool HitTest(int x, int y, bool withModalChildren) override;   // false
    void DrawDummy() override;                                      // an empty canvas
    int ReadProperty(Loader& loader) override;                      // PERIOD
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    CGUIControl* Clone() override;

    // Milliseconds; a running timer keeps going with the new period.
    void SetPeriod(int ms);
    int GetPeriod() const { return m_period; }
    int GetTimerId() const { return m_timerId; }   // -1 while none was started
    // The whole periods that had passed when the timer last fired (the remainder is carried by the
    // timer); the handler of event 16 reads it. Periods that pass while the timer may not fire are
    // not counted towards a later firing.
    uint32_t GetFiredPeriods() const { return m_firedPeriods; }

private:
    static void OnTick(CGUICmdTarget* owner, uint32_t periods);
    bool IsShownAndEnabledUpToRoot() const;

    std::vector<GUIPropertyEntry*> m_ownProperties;   // owned; deleted by ClearPropertyTable
    int32_t m_period = DEFAULT_PERIOD_MS;
    int32_t m_timerId = -1;
    uint32_t m_firedPeriods = 0;
};
