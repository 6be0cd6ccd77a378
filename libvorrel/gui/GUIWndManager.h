#pragma once

#include "libvorrel/gui/GUITimerTable.h"

#include <cstdint>
#include <deque>

class DesktopWnd;
class Timer;

// The GUI window manager that every desktop window owns: the entry of all GUI events, the queue of
// application commands, the frame pacing and the replay of recorded input, and the per-frame passes
// and dialogs that the desktop window calls. The game application derives from it. Main thread only.
class GUIWndManager
{
public:
    // Event types of HandleEvent.
    enum EventType
    {
        EV_NONE = 0, EV_COMMAND = 1, EV_QUIT = 2, EV_MESSAGE_8001 = 3, EV_FOCUS = 4,
        EV_LBUTTON_DOWN = 5, EV_LBUTTON_UP = 6, EV_MOUSE_MOVE = 7, EV_RBUTTON_DOWN = 9, EV_RBUTTON_UP = 10,
        EV_MBUTTON_DOWN = 11, EV_MBUTTON_UP = 12, EV_WHEEL = 13, EV_KEY_DOWN = 14, EV_KEY_UP = 15,
        EV_CHAR = 16, EV_SIZE = 21
    };

    struct Command
    {
        int code = 0;
        void* sender = nullptr;
        int extra = 0;
    };

    static constexpr int DEFAULT_FPS_LIMIT = 500;
    static constexpr int KEY_COUNT = 256;

    GUIWndManager(const char* first, const char* second);   // the two texts are not used
    virtual ~GUIWndManager();
    GUIWndManager(const GUIWndManager&) = delete;
    GUIWndManager& operator=(const GUIWndManager&) = delete;

    // Stores the window and reads "fpslimit" (500 when absent). Recording and replaying input
    // ("record", "replay", "grab") arrive with the GUI toolkit.
    void AttachWindow(DesktopWnd* window);
    virtual void OnWindowAttached() {}

    // replayed, recordable: the two flags of every event (see the desktop window's table).
    void HandleEvent(int type, intptr_t first, intptr_t second, intptr_t third, bool replayed, bool recordable);
    int QueueCommand(const Command& command);   // 0
    bool HasQueuedCommands() const { return !m_commands.empty(); }
    // Sleeps what the frame-rate limit asks for, then advances the timer's entries and the GUI clock.
    void PaceFrame(Timer& timer);
    bool IsReplaying() const { return m_replaying; }
    bool IsReplayStepPending() const;
    void PlayNextReplayStep();
    bool IsKeyDown(int virtualKey) const;       // false outside the table
    void SetFrameRate(float framesPerSecond) { m_frameRate = framesPerSecond; }
    float GetFrameRate() const { return m_frameRate; }
    int GetFpsLimit() const { return m_fpsLimit; }
    void SetFpsLimit(int limit) { m_fpsLimit = limit; }
    uint32_t GetGuiClock() const { return m_guiClock; }
    DesktopWnd* GetWindow() const { return m_window; }
    GUITimerTable& GetTimers() { return m_timers; }
    // GUI objects built while it is set publish their property tables; nothing sets it but tools and tests.
    bool IsDesignMode() const { return m_designMode; }
    void SetDesignMode(bool on) { m_designMode = on; }

    virtual void ReplayStep() {}
    virtual void FirstUpdatePass() {}
    virtual void SecondUpdatePass() {}
    virtual void AfterRenderPass() {}
    // Clears with the window's clear colour and swaps its buffers.
    virtual void RenderFrame();
    virtual int ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* text, void* owner,
                                  int extra);
    virtual int RunModalDialog(int kind, int index, int x, int y, const char16_t* caption, const char16_t* text,
                               void* owner, int extra);

protected:
    // A command taken from the queue; the game application dispatches it.
    virtual void DispatchCommand(int code, void* sender, int extra) { (void)code, (void)sender, (void)extra; }
    virtual bool CanQuit() { return true; }
    // Asks the engine's message loop to end with exit code 0.
    void RequestQuit();

private:
    DesktopWnd* m_window = nullptr;
    std::deque<Command> m_commands;
    bool m_replaying = false;
    int m_fpsLimit = DEFAULT_FPS_LIMIT;
    float m_frameRate = 0.0f;
    uint32_t m_guiClock = 0;
    uint8_t m_keys[KEY_COUNT] = {};
    GUITimerTable m_timers;   // measured by the application's GUI timer
    bool m_designMode = false;
};
