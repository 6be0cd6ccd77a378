#pragma once

// The loading windows. A transition hands a loading window a load routine; the routine runs at
// once, on the main thread, inside RunLoading. Loaders report progress through the game
// application, and the window answers each report of its run's mode by drawing one whole frame. At
// the first ordinary frame after the routine has returned the window, unless it is disabled, ends
// the sequence (FinishLoading): the loading screen hides itself and posts the application command
// of its loading kind. No loader thread exists. Main thread only.

#include "libvorrel/gui/windows/CGUIWnd.h"

// The protocol of a loading window: kind, mode, run, progress, finish. Also the base of the
// deployment window, which finishes and shows progress its own way.
class CAbstractLoadingWnd : public CGUIWnd
{
public:
    using LoadRoutine = int (*)(void* context, int argument);

    explicit CAbstractLoadingWnd(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;

    virtual void SetLoadingKind(int kind) { m_kind = kind; }
    // Stores the mode and calls the routine with the context and 0; its result, unlooked-at.
    virtual int RunLoading(int mode, void* context, LoadRoutine routine);
    // Nothing runs outside the main thread, so there is nothing to stop.
    virtual void AbortLoading() {}
    // A report of the running mode: SetProgress, then one frame without input and without ending
    // the sequence. Reports of another mode cost nothing.
    virtual void Progress(int mode, int percent, const char* messageKey);
    virtual void FinishLoading() = 0;
    virtual void SetProgress(int percent, const char* messageKey) = 0;

    // The frame hook: FinishLoading unless the window is disabled or a run is inside its routine.
    virtual void OnPreUpdate();
    void OnUpdate() override;

    int GetLoadingKind() const { return m_kind; }
    int GetLoadingMode() const { return m_mode; }
    bool IsRunning() const { return m_running; }

protected:
    int m_kind = -1;   // no handler shows the window before setting it
    int m_mode = 0;

private:
    bool m_running = false;
};
