#pragma once

#include "libvorrel/gui/windows/GUIHotkeys.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/multimedia/SoundHost.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CGUIConsoleInterpreter;
class GUIInputRecord;
class LogTypes;
struct GUIRecordedTick;
class CGUICmdTarget;
class CGUIToolTip;
class CGUIWnd;
class MemoryUsageReport;
class GUIScreen;
class MusicEngine;
class NewSoundEngine;
class Timer;

// The GUI window manager that every desktop window owns: the entry of all GUI events, the key table,
// the queue of application commands, the hotkeys, the frame pacing, the sound and music engines and
// the per-frame passes and dialogs that the desktop window calls. The game application derives from
// it. Main thread only.
class GUIWndManager : public ISoundHost
{
public:
    // Event types of HandleEvent.
    enum EventType
    {
        EV_NONE = 0, EV_COMMAND = 1, EV_QUIT = 2, EV_MESSAGE_8001 = 3, EV_FOCUS = 4,
        EV_LBUTTON_DOWN = 5, EV_LBUTTON_UP = 6, EV_MOUSE_MOVE = 7, EV_RBUTTON_DOWN = 9, EV_RBUTTON_UP = 10,
        EV_HELD_MOVE = 8, EV_MBUTTON_DOWN = 11, EV_MBUTTON_UP = 12, EV_WHEEL = 13, EV_KEY_DOWN = 14,
        EV_KEY_UP = 15, EV_CHAR = 16, EV_DROP = 19, EV_PRESS_OUTSIDE = 20, EV_SIZE = 21
    };

    // Kinds of queue items.
    enum QueueKind { QUEUE_COMMAND = 0, QUEUE_CLOSE_WINDOW = 1, QUEUE_QUIT = 2 };

    struct QueueItem
    {
        void* target = nullptr;
        int32_t kind = QUEUE_COMMAND;
        int32_t code = 0;
        int32_t extra = 0;
    };

    static constexpr int DEFAULT_FPS_LIMIT = 500;
    static constexpr int KEY_COUNT = 222;   // virtual-key codes 0 to 221

    // The pointer in desktop client pixels and the key table (mouse buttons under codes 1, 2, 4).
    struct InputState
    {
        int32_t x = 0;
        int32_t y = 0;
        uint8_t keys[KEY_COUNT] = {};
    };

    // All containers empty, fpsLimit 0; creates the sound and music engines (not started).
    GUIWndManager();
    ~GUIWndManager() override;
    GUIWndManager(const GUIWndManager&) = delete;
    GUIWndManager& operator=(const GUIWndManager&) = delete;

    // Attaches the desktop window, starts the engines and reads "fpslimit" (500 when absent). The
    // desktop window calls it once, then InitWindows.
    void Init(GUIScreen* desktop);

    // The single entry of GUI input: updates the key table and the pointer, then delivers the event to
    // the windows, front to back (only the modal window while one is shown), and what no window
    // consumed of a key to the hotkeys. replayed, recordable: the two flags of every event (see the
    // desktop window's table). GUIWndManager_Input.cpp.
    void HandleEvent(int type, intptr_t first, intptr_t second, intptr_t third, bool replayed, bool recordable);
    bool IsKeyDown(int virtualKey) const;       // false outside the table
    // Copies the desktop's pointer position and the current state of every key of the table.
    void RefreshInputState();
    const InputState& GetInputState() const { return m_inputState; }
    bool IsInputBarrierRaised() const { return m_inputBarrier != 0; }

    // The queue: application commands and window requests, handled one per command event.
    int PostCommand(int code, void* sender, int extra);   // 0
    void PostWindowRequest(void* window, int kind);
    bool HasQueuedCommands() const { return !m_commandQueue.empty(); }
    // Asks the engine's message loop to end with exit code 0.
    void RequestQuit();

    // Sleeps what the frame-rate limit asks for (nothing for a limit of 0 or below), then advances
    // the timer's entries, the GUI clock and the GUI timers by the frame's milliseconds.
    void FrameTick(Timer& stopwatch);
    // The frame rate, once a second from the engine, for the diagnostics overlay.
    void SetFps(float framesPerSecond);
    float GetFps() const { return m_fps; }

    // Hotkeys: ids count from 1 and are never reused.
    int RegisterHotkey(int key, int modifiers, CGUICmdTarget* target, GUIHotkey::Callback callback,
                       bool firesWhenDisabled);
    void UnregisterHotkey(int id);
    // A key event that no window consumed; key carries the virtual-key code in its low 16 bits.
    void MatchHotkeys(intptr_t key, int repeat, int flags, bool down);
    const std::vector<std::unique_ptr<GUIHotkey>>& GetHotkeys() const { return m_hotkeys; }

    // The window stack (index 0 is the front): windows that stay in front, ordinary windows, windows
    // that stay behind. The manager owns every window on it.
    void OpenWindow(CGUIWnd* window);
    void SetActiveWindow(CGUIWnd* window);
    void ActivateWindow(CGUIWnd* window);
    void BringToFront(CGUIWnd* window);
    // BringToFront for a window that must not take the activity (the tooltip): the active window
    // stays what it was.
    void BringToFrontInactive(CGUIWnd* window);
    CGUIWnd* RemoveWindow(CGUIWnd* window);   // null when it was not on the stack
    void OnWindowHidden(CGUIWnd* window);
    void UpdateDepths();
    // The stack's entry for a GUI object, null when the object is not a window on the stack.
    CGUIWnd* FindWindow(const CGUICmdTarget* object) const;
    // A window that is being destroyed: it leaves the stack and every reference the manager holds.
    void ForgetWindow(CGUIWnd* window);
    // Whether a child control of window, or of a window in front of it, lies under the point.
    bool IsPointOverControls(CGUIWnd* window, int x, int y) const;
    // Puts the hint of the control under the pointer into the tooltip, places it and shows it (when
    // the option named by "mouseover_hints" is on).
    void UpdateMouseOverHint();
    CGUIToolTip* GetTooltipWindow() const { return m_tooltipWindow; }
    const std::vector<CGUIWnd*>& GetWindowStack() const { return m_windowStack; }
    CGUIWnd* GetActiveWindow() const { return m_activeWindow; }
    CGUIWnd* GetModalWindow() const { return m_modalWindow; }
    void SetModalWindow(CGUIWnd* window) { m_modalWindow = window; }

    // Input recording and replay (GUIWndManager_Replay.cpp). Init applies the options "record",
    // "replay" and "grab" through ApplyRecordOptions (null for an option that is not given).
    void ApplyRecordOptions(const char* record, const char* replay, const char* grab);
    bool IsReplaying() const { return m_replaying; }
    bool IsRecording() const { return m_recording; }
    bool IsGrabbing() const { return m_grabbing; }
    // True while a replay pause holds the frame; nothing pauses a replay, so never.
    bool IsReplayStepPending() const;
    // Feeds the events of the current replay tick that are left and moves on to the next tick.
    void PlayNextReplayStep();
    // Feeds the next event of the current replay tick, as the message loop takes one message a pass:
    // false when the tick has none left (or no tick is current). A handler that ends a dialog's loop
    // returns to it before the next event, as it did when the run was recorded.
    bool PlayNextReplayEvent();
    // The replay file, read from the working directory inside a returning scope: 0, or -1 when it
    // cannot be opened or is broken (what was read before the fault stays loaded).
    int LoadReplay(const char* fileName);
    // Closes the current tick and opens the next one with the frame's milliseconds; every frame.
    void RecordTick(int elapsed);
    // Writes the record to the "record" file: 0, -1 when nothing is recorded or it cannot be written.
    int WriteRecord();
    // Writes the frame of the current replay tick into the grab folder.
    void CaptureFrame();
    int GetTickIndex() const { return m_tickIndex; }
    int32_t GetMasterSeed() const { return m_randomSeed; }
    const GUIInputRecord& GetRecord() const { return *m_record; }
    const GUIRecordedTick& GetCurrentTick() const { return *m_currentTick; }

    int GetFpsLimit() const { return m_fpsLimit; }
    void SetFpsLimit(int limit) { m_fpsLimit = limit; }
    uint32_t GetGuiClock() const { return m_guiClock; }
    GUIScreen* GetWindow() const { return m_desktop; }
    GUITimerTable& GetTimers() { return m_timers; }
    MusicEngine* GetMusicEngine() const { return m_musicEngine.get(); }
    int GetGUIEmitter() const { return m_guiEmitter; }

    // The application console (not owned) and the handler of console lines that no window took
    // (owned; either may be null).
    void SetConsole(IGUIConsole* console);
    IGUIConsole* GetConsole() const { return m_console; }
    // The process's log types, which the log viewer shows: made with the manager and deleted with it
    // when none exists yet; null when another owner made them first.
    LogTypes* GetLogTypes() const { return m_logTypes.get(); }
    void SetConsoleLineHandler(CGUIConsoleInterpreter* handler);
    // Shows the console window when it is hidden, hides it when it is shown.
    void ToggleConsole();
    // A line for the console window; dropped without one.
    void ConsolePrint(const olk::CWString& text, bool hypertext);
    // A message line of the diagnostics overlay.
    void PrintDiagnostic(const char* text);
    // The cursor set (owned; null until the application gives one) and the cursor shown.
    void SetCursorSet(IGUICursorSet* cursors);
    IGUICursorSet* GetCursorSet() const { return m_cursorSet.get(); }
    bool SetCursor(const char* name);   // false without a set or without that cursor
    // Replaces the cursor set: while a replay runs a texture set loaded from the texture cursor list
    // (the system pointer hidden, the application draws the replayed pointer), otherwise a system set
    // loaded from the cursor list. A list that cannot be read leaves an empty set.
    void CreateCursorSet(const char* cursorList, const char* textureCursorList);

    // The manager's memory: every dialog, the tooltip and every window on the stack, the engines,
    // then the manager itself as "GUIWndManager".
    void ReportMemory(MemoryUsageReport& report) const;
    // The standard dialog slots (an empty slot is filled by GetDialog).
    int GetDialogSlotCount() const { return static_cast<int>(m_dialogs.size()); }
    // GUI objects built while it is set publish their property tables; nothing sets it but tools and tests.
    bool IsDesignMode() const { return m_designMode; }
    void SetDesignMode(bool on) { m_designMode = on; }

    // The sound host: sounds are recorded while input is recorded; seeds come from the master
    // generator (0 without one).
    void RecordSoundEvent(const char* fileName) override;
    uint32_t NewRandomSeed() override;
    NewSoundEngine* GetSoundEngine() override { return m_soundEngine.get(); }

    // Virtual operations, in slot order.
    virtual void CreateEngines();
    // Unless "nosound": opens the software device ("system/sound") or the hardware device, and
    // starts the music on it; a device that cannot be opened leaves a silent game. Then makes the
    // GUI emitter.
    virtual void StartEngines();
    virtual void StopEngines();
    virtual void SetDefaultCursor() {}
    virtual void SetBusyCursor() {}
    virtual void OnResize(int width, int height, int kind) { (void)width, (void)height, (void)kind; }
    virtual void PausedFrame();
    virtual void UpdateWindows();
    virtual void LateUpdateWindows();
    virtual void PostUpdateWindows();
    // Clears with the desktop's clear colour, draws the visible windows from the back, then the
    // diagnostics overlay, swaps and ticks the frame grabber.
    virtual void RenderFrame();
    virtual void PostRender() {}
    virtual void InitWindows();   // CreateStandardDialogs
    // RunDialog at the current position of dialog index.
    virtual int ShowDialog(int kind, int index, const char16_t* caption, const char16_t* text, void* owner,
                           void* extra);
    // Runs dialog index modally (it is the modal window meanwhile), shows the owner again and returns
    // the dialog's result; 0 when there is no such dialog.
    virtual int RunDialog(int kind, int index, int x, int y, const char16_t* caption, const char16_t* text,
                          void* owner, void* extra);
    // Every window but the tooltip re-reads its localised texts; then the hint is refreshed.
    virtual void RelocaliseAll();
    virtual void OnReplayFinished() {}
    virtual bool CanQuit() { return true; }
    // Two dialog slots, filled through GetDialog.
    virtual void CreateStandardDialogs();
    // The tooltip window, on the stack from Init on.
    virtual void CreateTooltip();
    // Code 0 runs ExecuteConsoleLine; every code is returned.
    virtual int DispatchCommand(int code, void* sender, int extra);
    // Debug and screenshot keys: Ctrl+Alt+F toggles the frame rate, Ctrl+Alt+I (with
    // "enable_system_console") the title and second text, Ctrl+Alt+P a JPEG screenshot, Ctrl+Alt+T and
    // Print a TGA one. 0 when the key was consumed.
    virtual int OnKeyPreview(int key, int repeat, int flags);
    // Dialog index (any index outside the slots is 0); an empty slot is filled by NewStandardDialog
    // and the dialog opened. Null when no dialog can be made.
    virtual IGUIModalDialog* GetDialog(int index);
    virtual int GetRandomSeed() { return 0; }
    // Offers the console's last line to every shown, enabled window, then to the line handler;
    // prints "> ???" when none handled it and none of them answered anything (an interpreter that
    // printed its own "???" has answered already: the player sees one answer).
    virtual void ExecuteConsoleLine();
    // The dialog for an empty slot: a message dialog on the desktop, pumping the application's
    // messages while it runs.
    virtual IGUIModalDialog* NewStandardDialog(int index);

protected:
    // Appends count empty dialog slots, for an application with more standard dialogs than two.
    void AddDialogSlots(int count);
    // The tooltip window an application makes in its CreateTooltip (owned through the stack from Init).
    void SetTooltipWindow(CGUIToolTip* window) { m_tooltipWindow = window; }
    // The modifier bits that the key table holds down.
    int CurrentModifiers() const;
    // Sets the barrier and posts the message that the desktop turns into the event that clears it.
    void RaiseInputBarrier();
    void RenderWindow(CGUIWnd* window);
    void FireHotkey(const GUIHotkey& hotkey);
    // Delivery of one event to the windows, front to back; the walk of HandleEvent.
    void DispatchToWindows(int type, int first, int second, int third, bool modalShown);
    // A pointer move without the left button ends drags whose button-up never arrived.
    void CheckLostRelease(CGUIWnd* window, int dx, int dy, int flags);
    // Windows that activate under the pointer.
    void FocusFollowsPointer();
    bool IsOnStack(const CGUIWnd* window) const;
    // The replay has run out: the player stops, tells the application and shows the end message.
    void EndReplay();

private:
    std::vector<std::unique_ptr<GUIHotkey>> m_hotkeys;
    std::unique_ptr<IGUICursorSet> m_cursorSet;
    CGUIWnd* m_modalWindow = nullptr;    // not owned
    IGUIConsole* m_console = nullptr;    // not owned
    std::unique_ptr<CGUIConsoleInterpreter> m_consoleLineHandler;
    std::vector<CGUIWnd*> m_windowStack;  // owned
    // A dialog and its window, kept apart so that a window being destroyed is found without asking it.
    struct DialogSlot
    {
        IGUIModalDialog* dialog = nullptr;
        CGUIWnd* window = nullptr;   // on the stack, which owns it
    };
    std::vector<DialogSlot> m_dialogs;
    CGUIWnd* m_consoleWindow = nullptr;   // the console's window, noted when the console is set
    CGUIWnd* m_activeWindow = nullptr;
    CGUIToolTip* m_tooltipWindow = nullptr;   // also on the stack
    std::deque<QueueItem> m_commandQueue;
    GUIScreen* m_desktop = nullptr;   // not owned
    std::unique_ptr<NewSoundEngine> m_soundEngine;
    std::unique_ptr<MusicEngine> m_musicEngine;
    int32_t m_guiEmitter = 0;
    std::unique_ptr<GUIInputRecord> m_record;
    std::unique_ptr<LogTypes> m_logTypes;
    std::unique_ptr<GUIRecordedTick> m_currentTick;
    bool m_recordRequested = false;
    bool m_recording = false;
    bool m_replaying = false;
    bool m_grabbing = false;
    int32_t m_tickIndex = 0;
    // The tick whose time step the latest replayed frame took; the message loop feeds its events
    // after that frame, one a pass. -1 before the first replayed frame.
    int32_t m_steppedTick = -1;
    std::string m_recordFileName;
    std::string m_grabFolder;
    int32_t m_fpsLimit = 0;
    float m_fps = 0.0f;
    uint32_t m_guiClock = 0;
    InputState m_inputState;
    uint8_t m_inputBarrier = 0;
    // The window that a press activated and brought forward, and the type of that button's release.
    struct ActivatingClick
    {
        CGUIWnd* window = nullptr;   // compared only
        int releaseType = 0;
    };
    ActivatingClick m_activatingClick;
    int32_t m_randomSeed = 0;
    std::unique_ptr<uint32_t> m_masterRandom;
    GUITimerTable m_timers;   // measured by the application's GUI timer
    bool m_designMode = false;
    uint32_t m_consolePrintCount = 0;   // lines that reached the console, for ExecuteConsoleLine
};
