#pragma once

#include "libvorrel/gui/windows/CGUIWnd.h"

// The small window that shows the hint of the control under the pointer. The window manager owns one:
// it re-arms its delay timer on every pointer move, lets it hide itself when the pointer moves away,
// and when the timer fires puts the hint in, places it beside the pointer and shows it. It stays in
// front, is never hit (clicks pass to the windows below) and is hidden until a hint is shown.
class CGUIToolTip : public CGUIWnd
{
public:
    static constexpr int DEFAULT_MOVE_TOLERANCE = 10;
    static constexpr int DEFAULT_TIMER_PERIOD = 500;

    // "ToolTip" at (0, 0, 400, 150), text at (4, 2), font "DEFAULT", dummy style 1.
    explicit CGUIToolTip(GUIScreen* desktop);
    // Loads the named definition and refreshes its look; the game's own tooltip is built this way.
    CGUIToolTip(const char* definitionFile, GUIScreen* desktop);
    ~CGUIToolTip() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Remembers the pointer position and comes to the front of the stack without becoming active.
    bool Show() override;
    void OnPressOutside() override;   // hides it
    bool HitTest(int x, int y, bool withModalChildren) override;   // never hit
    // A one-pixel black border around the system's tooltip colour.
    void DrawDummy() override;
    void MemoryReport(MemoryUsageReport& report) override;

    // Operations added by the tooltip, in slot order.
    // Hides it when the pointer is more than the move tolerance away from where it was shown.
    virtual void HideIfMoved();
    // Sizes it to the text plus margins and puts it above the pointer, inside the desktop.
    virtual void PlaceNearMouse();

    // Starts the delay again: the hint shows once the pointer rested for the whole period.
    void ArmTimer();

    int GetShownAtX() const { return m_shownAtX; }
    int GetShownAtY() const { return m_shownAtY; }
    void SetMoveTolerance(int pixels) { m_moveTolerance = pixels; }
    int GetMoveTolerance() const { return m_moveTolerance; }
    void SetTimerPeriod(int ms) { m_timerPeriod = ms; }
    int GetTimerPeriod() const { return m_timerPeriod; }
    int GetTimerId() const { return m_timerId; }

private:
    void SetUpDefaults();
    // The pointer as the window manager keeps it ((0, 0) without one).
    void GetManagerPointer(int& x, int& y) const;

    int m_shownAtX = 0;
    int m_shownAtY = 0;
    int m_moveTolerance = DEFAULT_MOVE_TOLERANCE;
    int m_timerPeriod = DEFAULT_TIMER_PERIOD;
    int m_timerId = -1;
};
