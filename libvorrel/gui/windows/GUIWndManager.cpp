/*
 * Runs the GUI of one screen: a stack of windows ordered front to back, with modal dialogs,
 * hotkeys, a console, cursors, sound and recorded input around it. The constructor makes the
 * engines, Init then supplies the screen, which the tooltip and the dialogs need before they can
 * be made, and InitWindows fills the first dialog slots. FrameTick settles how long a frame lasts,
 * the update passes walk the visible windows, and RenderFrame draws the stack from back to front.
 * The stack owns its windows; the active, modal, tooltip, console and slot pointers only refer to
 * them, so ForgetWindow has to clear them together.
 */
#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/LogTypes.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/objects/CGUICmdTarget.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIToolTip.h"
#include "libvorrel/gui/cursors/GUIReplay.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIFixedFrame.h"
#include "libvorrel/gui/cursors/GUICursors.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/LogFacility.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"
#include "platform/PlatMessage.h"
#include "platform/PlatTime.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

namespace {

// Hotkey ids of the whole process; the first is 1.
int32_t g_lastHotkeyId = 0;

// Volume group of the GUI's sounds.
constexpr int GUI_SOUND_GROUP = 2;

} // namespace

GUIWndManager::GUIWndManager()
    : m_record(std::make_unique<GUIInputRecord>()), m_currentTick(std::make_unique<GUIRecordedTick>())
{
    // One per process: a log-type tree made before the manager stays the one in use.
    if (!LogTypes::Instance())
        m_logTypes = std::make_unique<LogTypes>();
    // The engines only come into being here; no device is opened until Init calls StartEngines.
    CreateEngines();
}

GUIWndManager::~GUIWndManager()
{
    if (m_recording)
        WriteRecord();
    // From here on the methods that test m_desktop, such as RaiseInputBarrier, post nothing more
    // to the screen while the windows go down.
    m_desktop = nullptr;
    // This drops only the slots' pointers. The dialog windows are on the stack and are deleted
    // with it below.
    m_dialogs.clear();
    m_console = nullptr;
    m_consoleWindow = nullptr;
    // Windows go from the front; each is taken off the stack first so that none is deleted twice.
    while (!m_windowStack.empty()) {
        CGUIWnd* window = m_windowStack.front();
        m_windowStack.erase(m_windowStack.begin());
        delete window;
    }
    m_activeWindow = m_modalWindow = nullptr;
    m_tooltipWindow = nullptr;
    // The engines outlast the windows, so they still exist while a window's destructor runs.
    StopEngines();
    // Another manager may have become the sound host since; only this one's own registration is
    // withdrawn.
    if (GetSoundHost() == this)
        SetSoundHost(nullptr);
    // Remaining hotkeys go without telling their targets.
    m_hotkeys.clear();
    m_masterRandom.reset();
    m_consoleLineHandler.reset();
    m_cursorSet.reset();
    m_console = nullptr;
}

void GUIWndManager::CreateEngines()
{
    m_soundEngine = std::make_unique<NewSoundEngine>();
    m_musicEngine = std::make_unique<MusicEngine>();
}

// Opens the sound device unless "nosound" is set and starts the music on it. The GUI's emitter is
// made in either case, so a silent run has one too.
void GUIWndManager::StartEngines()
{
    if (!m_soundEngine || !m_musicEngine)
        return;
    SetSoundHost(this);
    if (!AppServices::ReadBool("nosound", false)) {
        // A missing device is reported and leaves a silent game.
        olk::CAssertReturnScope scope;
        // "system/sound" set to true picks the software device; false or absent picks the hardware
        // one.
        const bool opened = AppServices::ReadBool("system/sound", false) ? m_soundEngine->UseSoftwareDevice()
                                                                         : m_soundEngine->UseHardwareDevice();
        if (opened)
            m_musicEngine->Start(m_soundEngine.get());
    }
    m_guiEmitter = m_soundEngine->CreateEmitter(false);
    m_soundEngine->SetEmitterGroup(m_guiEmitter, GUI_SOUND_GROUP);
    m_soundEngine->SetEmitterRelative(m_guiEmitter, true);
}

// Music goes first because it was started with a pointer to the sound engine; the emitter is
// released while that engine still exists. The null tests and the zeroed emitter make a second
// call do nothing.
void GUIWndManager::StopEngines()
{
    if (m_musicEngine)
        m_musicEngine->Stop(false);
    if (m_soundEngine && m_guiEmitter != 0)
        m_soundEngine->ReleaseEmitter(m_guiEmitter);
    m_guiEmitter = 0;
    m_musicEngine.reset();
    m_soundEngine.reset();
}

// The order matters: m_desktop must be set before CreateTooltip, which makes nothing without it,
// and the record options are applied before the engines start.
void GUIWndManager::Init(GUIScreen* desktop)
{
    m_desktop = desktop;
    ApplyRecordOptions(AppServices::ReadString("record"), AppServices::ReadString("replay"),
                       AppServices::ReadString("grab"));
    StartEngines();
    CreateTooltip();
    if (m_tooltipWindow)
        OpenWindow(m_tooltipWindow);
    m_fpsLimit = AppServices::ReadInt("fpslimit", DEFAULT_FPS_LIMIT);
}

void GUIWndManager::CreateTooltip()
{
    if (m_desktop && !m_tooltipWindow)
        m_tooltipWindow = new CGUIToolTip(m_desktop);
}

void GUIWndManager::InitWindows()
{
    CreateStandardDialogs();
}

// Fills both slots at once instead of on first use. GetDialog(0) and GetDialog(1) reach the two
// new slots only if no slot was added before this call.
void GUIWndManager::CreateStandardDialogs()
{
    m_dialogs.push_back(DialogSlot{});
    m_dialogs.push_back(DialogSlot{});
    GetDialog(0);
    GetDialog(1);
}

// The new slots stay empty; GetDialog makes the dialog of a slot when it is first asked for.
void GUIWndManager::AddDialogSlots(int count)
{
    for (int i = 0; i < count; ++i)
        m_dialogs.push_back(DialogSlot{});
}

// The index has no influence here: each slot gets the same kind of dialog. GetDialog passes the
// new window to OpenWindow, and from then on the stack owns it.
IGUIModalDialog* GUIWndManager::NewStandardDialog(int /*index*/)
{
    if (!m_desktop)
        return nullptr;
    auto* dialog = new CGUIDialogWnd(m_desktop, true);
    dialog->SetApp(AppServices::Get());
    return dialog;
}

// Returns the dialog of a slot and makes it on first use, or again after ForgetWindow has emptied
// the slot. Null means that there are no slots or that no dialog could be made.
IGUIModalDialog* GUIWndManager::GetDialog(int index)
{
    if (m_dialogs.empty())
        return nullptr;
    // An index out of range falls back to slot 0: with two slots, both -1 and 5 give the first
    // dialog.
    if (index < 0 || index >= static_cast<int>(m_dialogs.size()))
        index = 0;
    DialogSlot& slot = m_dialogs[static_cast<size_t>(index)];
    if (!slot.dialog) {
        IGUIModalDialog* dialog = NewStandardDialog(index);
        CGUIWnd* window = dialog ? dialog->GetDialogWindow() : nullptr;
        if (!window)
            return nullptr;
        // The slot is filled before the window opens, so a GetDialog for the same slot from inside
        // OpenWindow finds this dialog instead of making a second one.
        slot = DialogSlot{dialog, window};
        OpenWindow(window);
    }
    return slot.dialog;
}

// Only queues the command and always returns 0, so the result says nothing about how the command
// went. Items whose target is a window are dropped when that window is hidden or forgotten.
int GUIWndManager::PostCommand(int code, void* sender, int extra)
{
    m_commandQueue.push_back(QueueItem{sender, QUEUE_COMMAND, code, extra});
    return 0;
}

void GUIWndManager::PostWindowRequest(void* window, int kind)
{
    m_commandQueue.push_back(QueueItem{window, kind, 0, 0});
}

// Posts a message and returns at once; the screen's message loop acts on it later. Without a
// desktop the request is dropped.
void GUIWndManager::RequestQuit()
{
    if (m_desktop)
        plat::PostMessage(m_desktop->GetWindowHandle(), plat::WM_APP_EXIT, 0, 0);
}

namespace {

// 0 means no fixed time. The value is shared by all managers of the process.
uint32_t s_fixedFrameMs = 0;

} // namespace

void SetGuiFixedFrameTime(uint32_t ms)
{
    s_fixedFrameMs = ms;
}

uint32_t GetGuiFixedFrameTime()
{
    return s_fixedFrameMs;
}

// Settles one frame length in milliseconds and gives the same number to the record, the stopwatch,
// the GUI clock and the timers, so that they stay in step. It comes from the replayed tick, from
// the fixed frame time, or from the real time stretched to the frame limit, in that order of
// precedence.
void GUIWndManager::FrameTick(Timer& stopwatch)
{
    uint32_t ms = stopwatch.ElapsedMs();
    bool paced = true;
    if (m_replaying) {
        // The previous frame's tick gives what is left of its events first (the message loop feeds
        // them one a pass; a frame run inside another, in a dialog's loop opened by a timer or a
        // handler, may come before that), and this frame takes the next tick's time step.
        if (m_steppedTick == m_tickIndex)
            PlayNextReplayStep();
    }
    // Tested afresh, so that a replay which ends while the step above plays falls through to the
    // ordinary timing.
    if (m_replaying) {
        // A replayed frame lasts what the recorded one did, without sleeping.
        if (m_tickIndex < static_cast<int>(m_record->ticks.size())) {
            // Marks the tick whose time step is now used. If m_tickIndex has not moved on by the
            // next FrameTick, the test above knows that this tick still has events to play.
            m_steppedTick = m_tickIndex;
            const GUIRecordedTick& tick = m_record->ticks[static_cast<size_t>(m_tickIndex)];
            ms = static_cast<uint32_t>(tick.elapsed);
            // The pointer position comes from the record too, so that the frame sees the pointer
            // where it was then.
            m_inputState.x = tick.x;
            m_inputState.y = tick.y;
            paced = false;
        } else {
            // The ticks are used up. ms still holds the measured time and paced is still true, so
            // this frame is timed like a live one.
            EndReplay();
        }
    }
    if (s_fixedFrameMs > 0 && !m_replaying) {
        ms = s_fixedFrameMs;
        paced = false;
    }
    // A limit of 0 or below paces nothing.
    if (paced && m_fpsLimit > 0 && ms < uint32_t(1000 / m_fpsLimit)) {
        // The division is whole: a limit of 60 gives 16 ms, so a frame that took 5 ms sleeps 11. A
        // limit above 1000 gives 0 ms and never sleeps.
        plat::Sleep(uint32_t(1000 / m_fpsLimit) - ms);
        ms += stopwatch.ElapsedMs();   // the time really slept
    }
    // Recorded after the pacing, so the tick holds the final length, sleep included, which a
    // replay then uses without sleeping.
    RecordTick(static_cast<int>(ms));
    if (m_cursorSet)
        m_cursorSet->ApplyFrame();
    stopwatch.Update(ms);
    m_guiClock += ms;
    m_timers.AdvanceTime(ms);
}

// The rate is kept even when there is no overlay to show it.
void GUIWndManager::SetFps(float framesPerSecond)
{
    m_fps = framesPerSecond;
    if (GUIDiagnostics* overlay = m_desktop ? m_desktop->GetDiagnosticsOverlay() : nullptr)
        overlay->SetFrameRate(framesPerSecond);
}

// Adds the hotkey without looking for duplicates. Two with the same key and modifiers both stay,
// and while both targets are visible MatchHotkeys fires neither. The manager owns the entry but
// not the target; the returned id is what UnregisterHotkey takes.
int GUIWndManager::RegisterHotkey(int key, int modifiers, CGUICmdTarget* target, GUIHotkey::Callback callback,
                                  bool firesWhenDisabled)
{
    auto hotkey = std::make_unique<GUIHotkey>();
    hotkey->callback = callback;
    hotkey->target = target;
    hotkey->id = ++g_lastHotkeyId;
    hotkey->key = key;
    hotkey->modifiers = modifiers;
    hotkey->firesWhenDisabled = firesWhenDisabled ? 1 : 0;
    m_hotkeys.push_back(std::move(hotkey));
    return m_hotkeys.back()->id;
}

void GUIWndManager::UnregisterHotkey(int id)
{
    auto found = std::find_if(m_hotkeys.begin(), m_hotkeys.end(),
                              [id](const std::unique_ptr<GUIHotkey>& hotkey) { return hotkey->id == id; });
    if (found == m_hotkeys.end())
        return;
    // The entry leaves the list before the target is told, so a call back into UnregisterHotkey
    // with the same id finds nothing. An unknown id has already returned above.
    std::unique_ptr<GUIHotkey> hotkey = std::move(*found);
    m_hotkeys.erase(found);
    if (hotkey->target)
        hotkey->target->ForgetHotkeyId(id);
}

// Builds the same bits that hotkeys are registered with: Ctrl and Shift held give 2 | 4 = 6.
// Either Windows key sets the one Windows bit.
int GUIWndManager::CurrentModifiers() const
{
    int modifiers = 0;
    if (IsKeyDown(plat::VK_SHIFT))
        modifiers |= HOTKEY_SHIFT;
    if (IsKeyDown(plat::VK_MENU))
        modifiers |= HOTKEY_ALT;
    if (IsKeyDown(plat::VK_CONTROL))
        modifiers |= HOTKEY_CTRL;
    if (IsKeyDown(plat::VK_LWIN) || IsKeyDown(plat::VK_RWIN))
        modifiers |= HOTKEY_WINDOWS;
    return modifiers;
}

// A hidden target never fires, a disabled one only if the hotkey was registered for that.
// MatchHotkeys does not look at the disabled state when it counts, so a hotkey held back here
// still uses up the key.
void GUIWndManager::FireHotkey(const GUIHotkey& hotkey)
{
    if (!hotkey.target || !hotkey.callback || hotkey.target->IsHidden())
        return;
    if (hotkey.target->IsDisabled() && !hotkey.firesWhenDisabled)
        return;
    hotkey.callback(hotkey.target);
}

// Gives a key press to the one hotkey that fits, or else to the windows. A release skips the
// hotkeys and goes to the windows, even when the press before it fired a hotkey.
void GUIWndManager::MatchHotkeys(intptr_t key, int /*repeat*/, int /*flags*/, bool down)
{
    // Only the low 16 bits are the key code: 0x10041 becomes 0x41.
    const int code = static_cast<int>(key & 0xFFFF);
    const int modifiers = CurrentModifiers();
    if (down) {
        const GUIHotkey* match = nullptr;
        int matches = 0;
        for (const auto& hotkey : m_hotkeys) {
            // The modifiers must be equal, not merely included: Ctrl+F (2) does not match while
            // Shift is down as well (6).
            if (hotkey->target && !hotkey->target->IsHidden() && hotkey->key == code &&
                hotkey->modifiers == modifiers) {
                match = hotkey.get();
                ++matches;
            }
        }
        // Two or more matches: nothing fires and no window gets the key.
        if (matches > 1)
            return;
        if (matches == 1) {
            // The callback may unregister hotkeys: fire a copy.
            const GUIHotkey fired = *match;
            FireHotkey(fired);
            return;
        }
    }
    // The key goes to the windows that are neither hidden nor disabled; only to the modal one while
    // it is shown (a dialog keeps its modal flag while hidden between runs).
    const std::vector<CGUIWnd*> windows = m_windowStack;
    const bool modalShown = m_modalWindow && !m_modalWindow->IsHidden();
    // The loop walks a copy, so a handler that reorders the stack, as BringToFront does, does not
    // disturb it.
    for (CGUIWnd* window : windows) {
        if (modalShown && window != m_modalWindow)
            continue;
        if (!window->IsHidden() && !window->IsDisabled())
            window->OnCommandNotify(code, modifiers, down ? 1 : 0);
    }
}

// Steps a linear congruential generator and returns bits 16 to 30 of its state, so 0 to 32767. A
// state of 1 becomes 2745024 and yields 41. Without a master state the result is 0, which is also
// a value that can be drawn.
uint32_t GUIWndManager::NewRandomSeed()
{
    if (!m_masterRandom)
        return 0;
    *m_masterRandom = *m_masterRandom * 214013u + 2531011u;
    return (*m_masterRandom >> 16) & 0x7FFFu;
}

void GUIWndManager::RenderFrame()
{
    if (!m_desktop)
        return;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    m_desktop->GetClearColor(red, green, blue);
    // Contexts of the headless platform have no GL library behind them: there is nothing to clear.
    if (plat::HasGLLibrary()) {
        glClearColor(red, green, blue, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Index 0 is the front window and must be drawn last: three windows go 2, 1, 0. The test
        // comes before the decrement, so the unsigned index ends the loop at 0 and an empty stack
        // draws nothing.
        for (size_t index = m_windowStack.size(); index-- > 0;) {
            CGUIWnd* window = m_windowStack[index];
            if (!window->IsHidden())
                RenderWindow(window);
            // Cleared for hidden windows as well, which were not drawn.
            window->SetSpareFlag(false);
        }
        if (GUIDiagnostics* overlay = m_desktop->GetDiagnosticsOverlay()) {
            // The overlay draws in desktop pixels, y down, over the whole client area.
            const int width = m_desktop->GetClientWidth();
            const int height = m_desktop->GetClientHeight();
            // RenderWindow moves the viewport to each window's own rectangle, so it has to be set
            // back to the whole client area.
            glViewport(0, 0, width, height);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // The windows leave their depths in the buffer; with the test on, they could cover the
            // overlay.
            glDisable(GL_DEPTH_TEST);
            overlay->Render();
        }
    }
    // From here on the steps run without a GL library as well, so headless frames still reach the
    // swap and the frame grabber.
    PostRender();
    plat::SwapBuffers(m_desktop->GetWindowHandle());
    m_desktop->TickFrameGrabber();
    if (m_grabbing)
        CaptureFrame();
}

// Runs the dialog where its window stands now. A result of 0 can also mean that there was no
// dialog to run.
int GUIWndManager::ShowDialog(int kind, int index, const char16_t* caption, const char16_t* text, void* owner,
                              void* extra)
{
    IGUIModalDialog* dialog = GetDialog(index);
    CGUIWnd* window = dialog ? dialog->GetDialogWindow() : nullptr;
    if (!window)
        return 0;
    return RunDialog(kind, index, window->GetPosX(), window->GetPosY(), caption, text, owner, extra);
}

int GUIWndManager::RunDialog(int kind, int index, int x, int y, const char16_t* caption, const char16_t* text,
                             void* owner, void* extra)
{
    IGUIModalDialog* dialog = GetDialog(index);
    CGUIWnd* window = dialog ? dialog->GetDialogWindow() : nullptr;
    if (!window)
        return 0;
    // Dialogs can nest: one opened from within another becomes the modal window, and the outer one
    // is modal again when it ends. DoModal returns only once a button has ended the dialog.
    CGUIWnd* saved = m_modalWindow;
    m_modalWindow = window;
    const int result = dialog->DoModal(kind, x, y, caption, text, extra);
    m_modalWindow = saved;
    // The owner is any GUI object; shown again, a window of the stack becomes active.
    if (owner)
        static_cast<CGUICmdTarget*>(owner)->Show();
    return result;
}

// Code 0 runs the console line; other codes do nothing here. The code is returned unchanged in
// either case.
int GUIWndManager::DispatchCommand(int code, void* /*sender*/, int /*extra*/)
{
    if (code == 0)
        ExecuteConsoleLine();
    return code;
}

void GUIWndManager::ExecuteConsoleLine()
{
    const olk::CWString line = m_console ? m_console->GetLastLine() : olk::CWString();
    const uint32_t printedBefore = m_consolePrintCount;
    bool handled = false;
    // A copy, because a command may change the stack. IsOnStack comes first in the test below, so
    // that a window removed by an earlier one is not called through its old pointer.
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows)
        if (IsOnStack(window) && !window->IsHidden() && !window->IsDisabled() && window->ExecuteConsoleLine(line))
            handled = true;
    // The handler reports success with 0, unlike the windows, which return true.
    if (m_consoleLineHandler && m_consoleLineHandler->ExecuteLine(line) == 0)
        handled = true;
    if (!handled && m_consolePrintCount == printedBefore)
        ConsolePrint(olk::CWString(u"> ???"), false);
}

// The window is kept beside the console so that ToggleConsole can use it and ForgetWindow can
// recognise it. Null detaches both; the console itself is not deleted here.
void GUIWndManager::SetConsole(IGUIConsole* console)
{
    m_console = console;
    m_consoleWindow = console ? console->GetConsoleWindow() : nullptr;
}

// Takes ownership: the handler set before is deleted.
void GUIWndManager::SetConsoleLineHandler(CGUIConsoleInterpreter* handler)
{
    m_consoleLineHandler.reset(handler);
}

void GUIWndManager::ToggleConsole()
{
    CGUIWnd* window = m_consoleWindow;
    if (!window)
        return;
    if (window->IsHidden())
        window->Show();
    else
        window->Hide();
}

void GUIWndManager::ConsolePrint(const olk::CWString& text, bool hypertext)
{
    if (!m_console)
        return;
    // ExecuteConsoleLine compares this count before and after a command to see whether anything
    // was printed.
    ++m_consolePrintCount;
    m_console->Print(text, hypertext);
}

void GUIWndManager::PrintDiagnostic(const char* text)
{
    GUIDiagnostics* overlay = m_desktop ? m_desktop->GetDiagnosticsOverlay() : nullptr;
    if (!overlay || !text)
        return;
    std::u16string wide;
    // Each byte becomes one character of the same value, so 0xE9 turns into U+00E9. Without the
    // step through unsigned char, a signed char would extend it to 0xFFE9. Text in a multi-byte
    // encoding comes out as several characters.
    for (const char* c = text; *c; ++c)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    // The buffer ends with this method, so the overlay has to copy what it wants to keep.
    overlay->SetSecondText(wide.c_str());
}

// Takes ownership; the previous set is deleted, and null leaves the manager without one.
void GUIWndManager::SetCursorSet(IGUICursorSet* cursors)
{
    m_cursorSet.reset(cursors);
}

void GUIWndManager::CreateCursorSet(const char* cursorList, const char* textureCursorList)
{
    // The kind of set depends on m_replaying at the moment of the call, so a replay has to be set
    // up before.
    if (m_replaying) {
        auto* textures = new CCursorSet(m_desktop ? m_desktop->GetTextureManager() : nullptr);
        textures->LoadCursorList(textureCursorList);
        plat::ShowCursor(false);   // the system pointer stays hidden while the replay draws its own
        SetCursorSet(textures);
    } else {
        auto* system = new CWinCursorSet;
        system->LoadCursorList(cursorList);
        // The animation sets the system pointer only while it is over the desktop window and that
        // window is the active one: the pointer of another window is not ours to change.
        system->SetPointerTest([this] {
            const plat::WindowHandle window = m_desktop ? m_desktop->GetWindowHandle() : nullptr;
            return window && plat::GetActiveWindow() == window && plat::IsPointerOverWindow(window);
        });
        SetCursorSet(system);
    }
}

// False for a null name, without a cursor set, or when the set has no cursor of that name.
bool GUIWndManager::SetCursor(const char* name)
{
    return m_cursorSet && name && m_cursorSet->Select(name);
}

void GUIWndManager::RelocaliseAll()
{
    // The tooltip is left out; its hint is brought up to date after the loop, when the other
    // windows have been relocalised.
    for (CGUIWnd* window : m_windowStack)
        if (window != m_tooltipWindow)
            window->Relocalise("");
    UpdateMouseOverHint();
}

void GUIWndManager::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport parts;
    for (const DialogSlot& slot : m_dialogs)
        if (slot.window)
            slot.window->MemoryReport(parts);
    if (m_tooltipWindow)
        m_tooltipWindow->MemoryReport(parts);
    for (CGUIWnd* window : m_windowStack)
        window->MemoryReport(parts);
    // The engines are listed with 0 bytes: the report names them without giving their size.
    if (m_soundEngine)
        parts.Add(0, "Sound");
    if (m_musicEngine)
        parts.Add(0, "Music");
    report.Merge(parts);
    report.Add(static_cast<uint32_t>(sizeof(GUIWndManager) + sizeof(void*) * m_dialogs.size()), "GUIWndManager");
}
// Adds a window, makes it active and moves it to its place. It must not be on the stack yet:
// push_back does not check, and BringToFront takes off only one entry.
void GUIWndManager::OpenWindow(CGUIWnd* window)
{
    if (!window)
        return;
    window->Relocalise("");
    // This place at the back is provisional; BringToFront moves the window into its group.
    m_windowStack.push_back(window);
    SetActiveWindow(window);
    BringToFront(window);
    UpdateDepths();
}

// Tells the old window before the new one. m_activeWindow is already changed when Activate runs,
// so a nested call for the same window returns at once. Null leaves no window active.
void GUIWndManager::SetActiveWindow(CGUIWnd* window)
{
    if (window == m_activeWindow)
        return;
    if (m_activeWindow)
        m_activeWindow->Deactivate(true);
    m_activeWindow = window;
    if (window)
        window->Activate(true);
    // A change of the active window puts away a visible tooltip, even one that has itself just
    // been made active.
    if (m_tooltipWindow && !m_tooltipWindow->IsHidden())
        m_tooltipWindow->Hide();
}

void GUIWndManager::ActivateWindow(CGUIWnd* window)
{
    SetActiveWindow(window);
    BringToFront(window);
}

// Keeps the stack in three groups: windows that stay in front, ordinary ones, and those that stay
// behind. The window goes to the front of its own group; one that is not on the stack yet is
// simply inserted.
void GUIWndManager::BringToFront(CGUIWnd* window)
{
    if (!window)
        return;
    RemoveWindow(window);
    if (window->StaysBehind()) {
        auto lastOrdinary = std::find_if(m_windowStack.rbegin(), m_windowStack.rend(),
                                         [](CGUIWnd* other) { return !other->StaysBehind(); });
        // base() points just after the last window that does not stay behind, which is the front
        // of the rear group. If there is no such window, it is the start of the stack.
        m_windowStack.insert(lastOrdinary.base(), window);
    } else if (window->StaysInFront()) {
        m_windowStack.insert(m_windowStack.begin(), window);
    } else {
        auto firstOrdinary = std::find_if(m_windowStack.begin(), m_windowStack.end(),
                                          [](CGUIWnd* other) { return !other->StaysInFront(); });
        // With F staying in front, raising B in F, A, B gives F, B, A.
        m_windowStack.insert(firstOrdinary, window);
    }
    UpdateDepths();
    // Sets only the pointer, which RemoveWindow may have cleared; Activate and Deactivate are not
    // called. Callers that need them use ActivateWindow.
    m_activeWindow = window;
    RaiseInputBarrier();
}

void GUIWndManager::BringToFrontInactive(CGUIWnd* window)
{
    CGUIWnd* active = m_activeWindow;
    BringToFront(window);
    // BringToFront has made the raised window active, so the former one is put back, but only if
    // it is still on the stack. A former null is restored as well.
    if (active != window && (!active || IsOnStack(active)))
        m_activeWindow = active;
}

// Compares addresses and never reads the window, so it can be asked about one that is already
// gone.
bool GUIWndManager::IsOnStack(const CGUIWnd* window) const
{
    return std::find(m_windowStack.begin(), m_windowStack.end(), window) != m_windowStack.end();
}

CGUIWnd* GUIWndManager::FindWindow(const CGUICmdTarget* object) const
{
    // Each window is converted to the base type for the comparison, so the object needs no
    // downcast. An object that is not a window on the stack gives null.
    for (CGUIWnd* window : m_windowStack)
        if (static_cast<const CGUICmdTarget*>(window) == object)
            return window;
    return nullptr;
}

// Removes the window from the stack, the queue, the slots and the single pointers without deleting
// it. No other window becomes active, and the depths are not recomputed.
void GUIWndManager::ForgetWindow(CGUIWnd* window)
{
    if (!window)
        return;
    m_windowStack.erase(std::remove(m_windowStack.begin(), m_windowStack.end(), window), m_windowStack.end());
    m_commandQueue.erase(std::remove_if(m_commandQueue.begin(), m_commandQueue.end(),
                                        [window](const QueueItem& item) { return item.target == window; }),
                         m_commandQueue.end());
    // An emptied slot makes GetDialog build a new dialog the next time it is used.
    for (DialogSlot& slot : m_dialogs)
        if (slot.window == window)
            slot = DialogSlot{};
    if (m_activeWindow == window)
        m_activeWindow = nullptr;
    if (m_activatingClick.window == window)
        m_activatingClick = ActivatingClick{};
    if (m_modalWindow == window)
        m_modalWindow = nullptr;
    if (m_tooltipWindow == window)
        m_tooltipWindow = nullptr;
    if (m_consoleWindow == window) {
        m_console = nullptr;
        m_consoleWindow = nullptr;
    }
}

// Takes the window off the stack without deleting it, so the caller has to put it back or take
// over its ownership. Null means it was not there. Unlike ForgetWindow, it leaves queued items and
// dialog slots alone.
CGUIWnd* GUIWndManager::RemoveWindow(CGUIWnd* window)
{
    auto found = std::find(m_windowStack.begin(), m_windowStack.end(), window);
    if (found == m_windowStack.end())
        return nullptr;
    if (window->IsActive())
        m_activeWindow = nullptr;
    m_windowStack.erase(found);
    return window;
}

void GUIWndManager::OnWindowHidden(CGUIWnd* window)
{
    m_commandQueue.erase(std::remove_if(m_commandQueue.begin(), m_commandQueue.end(),
                                        [window](const QueueItem& item) { return item.target == window; }),
                         m_commandQueue.end());
    if (window == m_activeWindow) {
        auto found = std::find(m_windowStack.begin(), m_windowStack.end(), window);
        if (found != m_windowStack.end()) {
            // Only windows further back are candidates: if A is hidden in A, B, C and B is hidden
            // too, C becomes active.
            auto below = std::find_if(found + 1, m_windowStack.end(),
                                      [](CGUIWnd* other) { return !other->IsHidden(); });
            if (below != m_windowStack.end()) {
                // This recomputes the depths through BringToFront, hence the return.
                ActivateWindow(*below);
                return;
            }
        }
    }
    // Hidden windows take up no depth, so the others have to be placed anew.
    UpdateDepths();
}

void GUIWndManager::UpdateDepths()
{
    // The depth is the window's z offset, not its layer: the offsets summed up to the root place an
    // object drawn with arrays of its own (a graphics root, such as a control lifted for a drag)
    // inside its window's depth range; and the layer stays the definition's own.
    int total = 0;
    for (CGUIWnd* window : m_windowStack) {
        if (window->IsHidden())
            continue;
        // Each window gets room for its subtree plus 2, below the one in front of it: subtree
        // depths of 3 and 5 give offsets of -5 and -12.
        total -= window->GetSubtreeDepth() + 2;
        window->SetZOffset(total);
    }
}

// Sets the flag and posts a message to the screen's window; without a desktop only the flag is
// set.
void GUIWndManager::RaiseInputBarrier()
{
    m_inputBarrier = 1;
    if (m_desktop)
        plat::PostMessage(m_desktop->GetWindowHandle(), plat::WM_APP_GUI_EVENT, 0, 0);
}

void GUIWndManager::RenderWindow(CGUIWnd* window)
{
    const int desktopWidth = m_desktop->GetClientWidth();
    const int desktopHeight = m_desktop->GetClientHeight();
    // GL counts y from the bottom, the windows from the top: at a desktop height of 600, a window
    // at y 50 and 200 high starts at 600 - 50 - 200 = 350.
    glViewport(window->GetPosX(), desktopHeight - window->GetPosY() - window->GetHeight(), window->GetWidth(),
               window->GetHeight());
    window->OnBeforeRender();
    window->OnCustomDraw();
    if (window->GetDummyStyle() != 0 && window->IsInterfaceDrawn()) {
        // Custom drawing uses the window's own rectangle, but the interface is drawn in desktop
        // coordinates and needs the full viewport.
        glViewport(0, 0, desktopWidth, desktopHeight);
        glScissor(0, 0, desktopWidth, desktopHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With near 0 and far 4096, z from 0 down to -4096 is visible, the direction in which
        // UpdateDepths hands out its offsets.
        glOrtho(0.0, desktopWidth, desktopHeight, 0.0, 0.0, 4096.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
        if (lighting)
            glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        // Lets an object cover what was drawn before it at the same depth. GL_LESS, the GL
        // default, is set again after the interface.
        glDepthFunc(GL_LEQUAL);
        window->Render();
        glDepthFunc(GL_LESS);
        if (lighting)
            glEnable(GL_LIGHTING);
        // Drawing may have switched the scissor test on; left on, it would clip the windows that
        // follow.
        glDisable(GL_SCISSOR_TEST);
    }
    window->OnAfterRender();
}

void GUIWndManager::PausedFrame()
{
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows)
        if (!window->IsHidden())
            window->OnPausedFrame();
}

// Walks a copy: a window opened during the pass waits for the next one, and a window hidden before
// its turn is skipped. The other passes work the same way.
void GUIWndManager::UpdateWindows()
{
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows)
        if (!window->IsHidden())
            window->RunUpdatePass();
}

void GUIWndManager::LateUpdateWindows()
{
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows)
        if (!window->IsHidden())
            window->RunCanvasPass();
}

void GUIWndManager::PostUpdateWindows()
{
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows)
        if (!window->IsHidden())
            window->RunPostPass();
}
