/*
 * Runs the GUI from one object: HandleEvent turns desktop events into key state, hotkeys, window
 * notifications and queued commands, while separate per-frame calls pace, update and draw the
 * windows. They share the window stack, where index 0 is the front, hidden windows keep their
 * place and the manager deletes what is left at the end. BringToFront keeps its order: windows
 * that stay in front, then ordinary ones, then those that stay behind. Init must follow
 * construction, since it stores the desktop, opens the sound device and seeds the random numbers.
 */
#include "libvorrel/gui/GUIWndManager.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/CGUICmdTarget.h"
#include "libvorrel/gui/CGUIWnd.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/window/DiagnosticsOverlay.h"
#include "libvorrel/window/FrameGrabber.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"
#include "platform/PlatMessage.h"
#include "platform/PlatTime.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// Hotkey ids of the whole process; the first is 1.
int32_t g_lastHotkeyId = 0;

// Volume group of the GUI's sounds.
constexpr int GUI_SOUND_GROUP = 2;

} // namespace

GUIWndManager::GUIWndManager()
{
    // The engines exist from here on, but no device is opened until Init calls StartEngines.
    CreateEngines();
}

GUIWndManager::~GUIWndManager()
{
    // Without a desktop, RequestQuit and RaiseInputBarrier post nothing if a window's destructor
    // leads back to them.
    m_desktop = nullptr;
    // Windows go from the front; each is taken off the stack first so that none is deleted twice.
    while (!m_windowStack.empty()) {
        CGUIWnd* window = m_windowStack.front();
        m_windowStack.erase(m_windowStack.begin());
        delete window;
    }
    m_activeWindow = m_modalWindow = m_tooltipWindow = nullptr;
    // The engines go after the windows, because a button's destructor still gives its sounds back
    // to the sound engine.
    StopEngines();
    // Another manager may have become the sound host in the meantime; its registration must stay.
    if (GetSoundHost() == this)
        SetSoundHost(nullptr);
    // Remaining hotkeys go without telling their targets.
    m_hotkeys.clear();
}

void GUIWndManager::CreateEngines()
{
    m_soundEngine = std::make_unique<NewSoundEngine>();
    m_musicEngine = std::make_unique<MusicEngine>();
}

void GUIWndManager::StartEngines()
{
    if (!m_soundEngine || !m_musicEngine)
        return;
    // The host and the emitter are set up even with "nosound" or after a failed opening, so that
    // sound calls of the GUI still find an engine and an emitter.
    SetSoundHost(this);
    if (!AppServices::ReadBool("nosound", false)) {
        // A missing device is reported and leaves a silent game.
        olk::CAssertReturnScope scope;
        // "system/sound" chooses the software device; when it is off or absent, the hardware
        // device is tried. The music engine starts only if the chosen one opened.
        const bool opened = AppServices::ReadBool("system/sound", false) ? m_soundEngine->UseSoftwareDevice()
                                                                         : m_soundEngine->UseHardwareDevice();
        if (opened)
            m_musicEngine->Start(m_soundEngine.get());
    }
    m_guiEmitter = m_soundEngine->CreateEmitter(false);
    m_soundEngine->SetEmitterGroup(m_guiEmitter, GUI_SOUND_GROUP);
    m_soundEngine->SetEmitterRelative(m_guiEmitter, true);
}

void GUIWndManager::StopEngines()
{
    // Music stops and is destroyed before the sound engine, whose pointer it received in Start.
    // Emitter 0 means none, so a second call finds nothing left to release.
    if (m_musicEngine)
        m_musicEngine->Stop(false);
    if (m_soundEngine && m_guiEmitter != 0)
        m_soundEngine->ReleaseEmitter(m_guiEmitter);
    m_guiEmitter = 0;
    m_musicEngine.reset();
    m_soundEngine.reset();
}

void GUIWndManager::Init(DesktopWnd* desktop)
{
    m_desktop = desktop;
    // The seed is kept in m_randomSeed as it was drawn; NewRandomSeed advances the separate copy
    // in m_masterRandom.
    m_randomSeed = GetRandomSeed();
    m_masterRandom = std::make_unique<uint32_t>(static_cast<uint32_t>(m_randomSeed));
    StartEngines();
    m_fpsLimit = AppServices::ReadInt("fpslimit", DEFAULT_FPS_LIMIT);
}

void GUIWndManager::HandleEvent(int type, intptr_t first, intptr_t second, intptr_t third, bool /*replayed*/,
                                bool /*recordable*/)
{
    // Codes outside the table leave it alone.
    auto setKey = [this](intptr_t key, uint8_t down) {
        if (key >= 0 && key < KEY_COUNT)
            m_inputState.keys[key] = down;
    };
    // The preview comes before the key table is changed, so it sees Ctrl and Alt as earlier events
    // left them. A result of 0 means the key is used up: it is neither recorded as down nor
    // offered to hotkeys and windows.
    if (type == EV_KEY_DOWN &&
        OnKeyPreview(static_cast<int>(first & 0xFFFF), static_cast<int>(second), static_cast<int>(third)) == 0)
        return;
    switch (type) {
    case EV_COMMAND:
        if (!m_commandQueue.empty()) {
            // One EV_COMMAND event takes one item. It is copied and popped before it is
            // dispatched, so the handler may post further commands or hide windows, both of which
            // change the queue.
            const QueueItem item = m_commandQueue.front();
            m_commandQueue.pop_front();
            if (item.kind == QUEUE_COMMAND)
                DispatchCommand(item.code, item.target, item.extra);
            else if (item.kind == QUEUE_QUIT)
                RequestQuit();
        }
        break;
    case EV_QUIT:
        if (CanQuit())
            RequestQuit();
        break;
    case EV_MESSAGE_8001:
        // Lowers the barrier that RaiseInputBarrier put up.
        m_inputBarrier = 0;
        break;
    case EV_FOCUS:
        // Key and button changes made while another window had the focus were not reported here,
        // so the whole table is read afresh.
        RefreshInputState();
        break;
    case EV_LBUTTON_DOWN: setKey(plat::VK_LBUTTON, 1); break;
    case EV_LBUTTON_UP: setKey(plat::VK_LBUTTON, 0); break;
    case EV_RBUTTON_DOWN: setKey(plat::VK_RBUTTON, 1); break;
    case EV_RBUTTON_UP: setKey(plat::VK_RBUTTON, 0); break;
    case EV_MBUTTON_DOWN: setKey(plat::VK_MBUTTON, 1); break;
    case EV_MBUTTON_UP: setKey(plat::VK_MBUTTON, 0); break;
    case EV_MOUSE_MOVE:
        // Moves are relative and add up: from (100, 50) a move of (5, -3) leads to (105, 47).
        // RefreshInputState puts the position back on the desktop's absolute one.
        m_inputState.x += static_cast<int32_t>(first);
        m_inputState.y += static_cast<int32_t>(second);
        break;
    case EV_KEY_DOWN:
        setKey(first & 0xFFFF, 1);
        // No window takes keys yet: every key goes on to the hotkeys.
        MatchHotkeys(first, static_cast<int>(second), static_cast<int>(third), true);
        break;
    case EV_KEY_UP:
        setKey(first, 0);
        MatchHotkeys(first, 0, 0, false);
        break;
    case EV_SIZE:
        OnResize(static_cast<int>(first), static_cast<int>(second), static_cast<int>(third));
        break;
    default:
        break;
    }
}

bool GUIWndManager::IsKeyDown(int virtualKey) const
{
    return virtualKey >= 0 && virtualKey < KEY_COUNT && m_inputState.keys[virtualKey] != 0;
}

void GUIWndManager::RefreshInputState()
{
    if (m_desktop) {
        m_inputState.x = m_desktop->GetMouseX();
        m_inputState.y = m_desktop->GetMouseY();
    }
    // Bit 0x8000 of the key state means held down; the low bit is the toggle state. A Caps Lock
    // that is lit but not held therefore reads 0. Mouse buttons have codes in the same table.
    for (int code = 0; code < KEY_COUNT; ++code)
        m_inputState.keys[code] = (plat::GetKeyState(code) & 0x8000) ? 1 : 0;
}

// Handles the built-in key combinations. It returns 0 when the key is used up and 1 when
// HandleEvent should go on with it, so a plain F, without both Ctrl and Alt, still reaches hotkeys
// and windows.
int GUIWndManager::OnKeyPreview(int key, int /*repeat*/, int /*flags*/)
{
    const bool ctrl = IsKeyDown(plat::VK_CONTROL);
    const bool alt = IsKeyDown(plat::VK_MENU);
    DiagnosticsOverlay* overlay = m_desktop ? m_desktop->GetDiagnosticsOverlay() : nullptr;
    switch (key) {
    case 'F':
        if (!(ctrl && alt))
            return 1;
        // The combination counts as used even when there is no overlay to switch.
        if (overlay)
            overlay->ToggleFrameRate();
        return 0;
    case 'I':
        if (!(AppServices::ReadBool("enable_system_console", false) && ctrl && alt))
            return 1;
        if (overlay) {
            overlay->ToggleTitle();
            overlay->ToggleSecond();
        }
        return 0;
    case 'P':
    case 'T':
        if (!(ctrl && alt))
            return 1;
        // Ctrl+Alt+P passes 0 and Ctrl+Alt+T passes 1; the print key passes 1 whatever modifiers
        // are held.
        if (m_desktop)
            m_desktop->TakeScreenshot(key == 'T' ? 1 : 0);
        return 0;
    case plat::VK_PRINT:
        if (m_desktop)
            m_desktop->TakeScreenshot(1);
        return 0;
    default:
        return 1;
    }
}

// Puts a command at the end of the queue and returns 0. Nothing is dispatched here: HandleEvent
// takes it out on a later EV_COMMAND, after the items queued before it.
int GUIWndManager::PostCommand(int code, void* sender, int extra)
{
    m_commandQueue.push_back(QueueItem{sender, QUEUE_COMMAND, code, extra});
    return 0;
}

void GUIWndManager::PostWindowRequest(void* window, int kind)
{
    m_commandQueue.push_back(QueueItem{window, kind, 0, 0});
}

void GUIWndManager::RequestQuit()
{
    // Only posts the request, so the caller continues normally and the message loop ends later.
    if (m_desktop)
        plat::PostMessage(m_desktop->GetWindowHandle(), plat::WM_APP_EXIT, 0, 0);
}

void GUIWndManager::FrameTick(Timer& stopwatch)
{
    uint32_t ms = stopwatch.ElapsedMs();
    // A limit of 0 or below paces nothing.
    if (m_fpsLimit > 0 && ms < uint32_t(1000 / m_fpsLimit)) {
        // The frame's share is a whole number of milliseconds: a limit of 60 gives 1000 / 60 = 16,
        // so a frame that took 10 ms sleeps 6. A limit above 1000 gives 0 and never sleeps.
        plat::Sleep(uint32_t(1000 / m_fpsLimit) - ms);
        ms += stopwatch.ElapsedMs();   // the time really slept
    }
    stopwatch.Update(ms);
    // The GUI clock and the timers advance by the same amount, so they stay in step. The clock is
    // unsigned 32-bit and wraps after about 49 days.
    m_guiClock += ms;
    m_timers.AdvanceTime(ms);
}

void GUIWndManager::SetFps(float framesPerSecond)
{
    m_fps = framesPerSecond;
    if (DiagnosticsOverlay* overlay = m_desktop ? m_desktop->GetDiagnosticsOverlay() : nullptr)
        overlay->SetFrameRate(framesPerSecond);
}

// Adds a hotkey and returns the id that UnregisterHotkey needs. Duplicates are accepted, but two
// visible targets with the same key and modifiers block each other in MatchHotkeys.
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
    // The entry leaves the list before its target is told, so a target that calls back finds the
    // list already up to date. An unknown id does nothing.
    std::unique_ptr<GUIHotkey> hotkey = std::move(*found);
    m_hotkeys.erase(found);
    if (hotkey->target)
        hotkey->target->ForgetHotkeyId(id);
}

// Builds the modifier mask from the key table. MatchHotkeys compares it for equality, so a hotkey
// for Ctrl alone does not answer to Ctrl+Shift.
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

// Applies the last conditions before the callback: the target must not be hidden, and a disabled
// one is called only if the hotkey was registered with firesWhenDisabled.
void GUIWndManager::FireHotkey(const GUIHotkey& hotkey)
{
    if (!hotkey.target || !hotkey.callback || hotkey.target->IsHidden())
        return;
    if (hotkey.target->IsDisabled() && !hotkey.firesWhenDisabled)
        return;
    hotkey.callback(hotkey.target);
}

void GUIWndManager::MatchHotkeys(intptr_t key, int /*repeat*/, int /*flags*/, bool down)
{
    const int code = static_cast<int>(key & 0xFFFF);
    const int modifiers = CurrentModifiers();
    // Hotkeys react to key presses alone; a release goes straight to the windows.
    if (down) {
        const GUIHotkey* match = nullptr;
        int matches = 0;
        for (const auto& hotkey : m_hotkeys) {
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
            // A single match uses up the key even when FireHotkey refuses it because the target is
            // disabled.
            return;
        }
    }
    // The key goes to the windows that are neither hidden nor disabled; only to the modal one while
    // there is one.
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows) {
        if (m_modalWindow && window != m_modalWindow)
            continue;
        if (!window->IsHidden() && !window->IsDisabled())
            window->OnCommandNotify(code, modifiers, down ? 1 : 0);
    }
}

bool GUIWndManager::IsReplayStepPending() const
{
    return false;   // nothing is replayed yet
}

void GUIWndManager::PlayNextReplayStep() {}

void GUIWndManager::RecordSoundEvent(const char* /*fileName*/)
{
    // Input is not recorded yet: there is no tick to append the sound to.
}

uint32_t GUIWndManager::NewRandomSeed()
{
    // Before Init there is no generator, and the result is 0.
    if (!m_masterRandom)
        return 0;
    *m_masterRandom = *m_masterRandom * 214013u + 2531011u;
    // Each call advances the 32-bit state, which wraps on overflow, and returns its bits 16 to 30,
    // a value from 0 to 32767. From state 0 the next state is 2531011, which gives 38.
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
        // Draws from the back of the stack to the front, so front windows cover the others. The
        // test comes before the decrement, which keeps the unsigned index valid: three windows
        // give 2, 1, 0 and an empty stack gives none.
        for (size_t index = m_windowStack.size(); index-- > 0;) {
            CGUIWnd* window = m_windowStack[index];
            if (!window->IsHidden())
                RenderWindow(window);
            // Hidden windows have the flag cleared too, although they are not drawn.
            window->SetSpareFlag(false);
        }
        if (DiagnosticsOverlay* overlay = m_desktop->GetDiagnosticsOverlay()) {
            // The overlay draws in desktop pixels, y down, over the whole client area.
            const int width = m_desktop->GetClientWidth();
            const int height = m_desktop->GetClientHeight();
            glViewport(0, 0, width, height);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // Drawing windows can leave the depth test on, which could hide the overlay behind
            // them.
            glDisable(GL_DEPTH_TEST);
            overlay->Render();
        }
    }
    // This and the swap also run without a GL library, so headless frames go through the same
    // steps.
    PostRender();
    plat::SwapBuffers(m_desktop->GetWindowHandle());
    if (FrameGrabber* grabber = m_desktop->GetFrameGrabber())
        grabber->Tick();
}

int GUIWndManager::ShowDialog(int, int, const char16_t*, const char16_t*, void*, int)
{
    return 0;
}

int GUIWndManager::RunDialog(int, int, int, int, const char16_t*, const char16_t*, void*, int)
{
    return 0;
}

int GUIWndManager::DispatchCommand(int code, void* /*sender*/, int /*extra*/)
{
    return code;
}
void GUIWndManager::OpenWindow(CGUIWnd* window)
{
    if (!window)
        return;
    window->Relocalise("");
    m_windowStack.push_back(window);
    // Activation must come before BringToFront, which sets m_activeWindow itself; SetActiveWindow
    // would then see no change and never call Activate. From the push above on, the stack owns the
    // window.
    SetActiveWindow(window);
    BringToFront(window);
    UpdateDepths();
}

void GUIWndManager::SetActiveWindow(CGUIWnd* window)
{
    if (window == m_activeWindow)
        return;
    // The old window is deactivated while it is still the current one; the new one is stored
    // before Activate, so its handler already finds itself current.
    if (m_activeWindow)
        m_activeWindow->Deactivate(true);
    m_activeWindow = window;
    if (window)
        window->Activate(true);
    if (m_tooltipWindow && !m_tooltipWindow->IsHidden())
        m_tooltipWindow->Hide();
}

void GUIWndManager::ActivateWindow(CGUIWnd* window)
{
    // The same order as in OpenWindow: the activation calls first, then the place in the stack.
    SetActiveWindow(window);
    BringToFront(window);
}

// Moves a window to the front of its own group. With F staying in front, B staying behind and O1,
// O2 ordinary, raising O2 turns F, O1, O2, B into F, O2, O1, B.
void GUIWndManager::BringToFront(CGUIWnd* window)
{
    if (!window)
        return;
    // Taking it out first keeps a window from standing in the stack twice. A window that was not
    // there is simply inserted.
    RemoveWindow(window);
    if (window->StaysBehind()) {
        auto lastOrdinary = std::find_if(m_windowStack.rbegin(), m_windowStack.rend(),
                                         [](CGUIWnd* other) { return !other->StaysBehind(); });
        // The search runs from the back, and base() is the place just after the window found:
        // behind all ordinary windows, ahead of the others that stay behind.
        m_windowStack.insert(lastOrdinary.base(), window);
    } else if (window->StaysInFront()) {
        m_windowStack.insert(m_windowStack.begin(), window);
    } else {
        auto firstOrdinary = std::find_if(m_windowStack.begin(), m_windowStack.end(),
                                          [](CGUIWnd* other) { return !other->StaysInFront(); });
        m_windowStack.insert(firstOrdinary, window);
    }
    UpdateDepths();
    // RemoveWindow clears the pointer when the window is active, so it is set again here.
    m_activeWindow = window;
    RaiseInputBarrier();
}

// Takes a window out without deleting it, so ownership passes to the caller. Null comes back if it
// was not in the stack. The layers stay as they are until the next UpdateDepths.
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
    // Queued items that name this window as sender or target are dropped, so none is dispatched
    // for it later.
    m_commandQueue.erase(std::remove_if(m_commandQueue.begin(), m_commandQueue.end(),
                                        [window](const QueueItem& item) { return item.target == window; }),
                         m_commandQueue.end());
    if (window == m_activeWindow) {
        auto found = std::find(m_windowStack.begin(), m_windowStack.end(), window);
        if (found != m_windowStack.end()) {
            // Looks for the next visible window further back. If A is active and being hidden in
            // A, B, C with B hidden too, C is activated and, when all are ordinary, the stack
            // becomes C, A, B.
            auto below = std::find_if(found + 1, m_windowStack.end(),
                                      [](CGUIWnd* other) { return !other->IsHidden(); });
            if (below != m_windowStack.end()) {
                ActivateWindow(*below);
                return;
            }
        }
    }
    UpdateDepths();
}

// Gives each visible window its own range of layers below the one in front. A front window with
// subtree depth 3 gets -5, and the next with depth 1 gets -8. Hidden windows take no room and keep
// their old layer.
void GUIWndManager::UpdateDepths()
{
    int total = 0;
    for (CGUIWnd* window : m_windowStack) {
        if (window->IsHidden())
            continue;
        total -= window->GetSubtreeDepth() + 2;
        window->SetLayer(total);
    }
}

void GUIWndManager::RaiseInputBarrier()
{
    // The barrier stays up until HandleEvent receives EV_MESSAGE_8001.
    m_inputBarrier = 1;
    if (m_desktop)
        plat::PostMessage(m_desktop->GetWindowHandle(), plat::WM_APP_GUI_EVENT, 0, 0);
}

void GUIWndManager::RenderWindow(CGUIWnd* window)
{
    const int desktopWidth = m_desktop->GetClientWidth();
    const int desktopHeight = m_desktop->GetClientHeight();
    // GL counts y from the bottom, window positions from the top. In a desktop 600 high, a window
    // at y 100 with height 200 gets 600 - 100 - 200 = 300.
    glViewport(window->GetPosX(), desktopHeight - window->GetPosY() - window->GetHeight(), window->GetWidth(),
               window->GetHeight());
    window->OnBeforeRender();
    window->OnCustomDraw();
    if (window->GetDummyStyle() != 0) {
        glViewport(0, 0, desktopWidth, desktopHeight);
        glScissor(0, 0, desktopWidth, desktopHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Switches to desktop pixels with y down. Depths from 0 to -4096 are visible, 0 being
        // nearest, which suits the negative layers of UpdateDepths.
        glOrtho(0.0, desktopWidth, desktopHeight, 0.0, 0.0, 4096.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
        if (lighting)
            glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        // With less-or-equal, something drawn later at the same depth still covers what was drawn
        // before it.
        glDepthFunc(GL_LEQUAL);
        window->Render();
        glDepthFunc(GL_LESS);
        if (lighting)
            glEnable(GL_LIGHTING);
        glDisable(GL_SCISSOR_TEST);
    }
    window->OnAfterRender();
}

void GUIWndManager::PausedFrame()
{
    // As in the three update passes below, a copy of the stack is walked and visibility is asked
    // at each window's turn, so one hidden by an earlier handler is skipped.
    const std::vector<CGUIWnd*> windows = m_windowStack;
    for (CGUIWnd* window : windows)
        if (!window->IsHidden())
            window->OnPausedFrame();
}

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
