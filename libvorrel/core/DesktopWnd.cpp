/*
 * Connects an OpenGL window to a GUI manager, turning window messages into manager events and
 * driving the manager's frame. Both Show variants attach the manager through InitGUI. After that,
 * input handlers run the base class first and pass the event on through SendEvent, while
 * PostCommand queues commands that Update drains before it updates and draws. Close deletes the
 * manager, and the code that uses it tests the pointer first, so a window without one still works
 * as a plain window.
 */
#include "libvorrel/core/DesktopWnd.h"

#include "libvorrel/core/BasicApp.h"
#include "libvorrel/gui/GUIWndManager.h"
#include "platform/PlatKeys.h"

DesktopWnd::DesktopWnd(void* instance, int width, int height) : BasicOglWnd(instance, width, height) {}

// The window takes over the manager passed in: Close deletes it, so it must come from new and must
// not be deleted elsewhere. Null makes the window create its own. The unnamed text argument is
// ignored.
DesktopWnd::DesktopWnd(GUIWndManager* manager, const char*, void* instance, int width, int height)
    : BasicOglWnd(instance, width, height), m_manager(manager ? manager : new GUIWndManager("", ""))
{
}

DesktopWnd::DesktopWnd(GUIWndManager* manager, const char*, void* instance, int x, int y, int width, int height)
    : BasicOglWnd(instance, x, y, width, height), m_manager(manager ? manager : new GUIWndManager("", ""))
{
}

DesktopWnd::~DesktopWnd() = default;

bool DesktopWnd::Close()
{
    // The manager goes before the base window closes. With the pointer cleared, messages that
    // arrive during the base Close are dropped by the null tests, and a second Close deletes
    // nothing.
    delete m_manager;
    m_manager = nullptr;
    return BasicOglWnd::Close();
}

int DesktopWnd::ShowWithAccelerators(const char* tableName)
{
    BasicWnd::ShowWithAccelerators(tableName);
    InitGUI();
    return 0;
}

int DesktopWnd::Show()
{
    BasicWnd::Show();
    InitGUI();
    return 0;
}

void DesktopWnd::InitGUI()
{
    if (!m_manager)
        return;
    // The manager must know its window before it is told of the attachment. This runs on each
    // Show, not just the first.
    m_manager->AttachWindow(this);
    m_manager->OnWindowAttached();
}

int DesktopWnd::CreatePbuffer(DesktopWnd* shareWindow, bool shareManagers, int redBits, int greenBits, int blueBits,
                              int alphaBits, int depthBits, int stencilBits, bool floatColor)
{
    BasicOglWnd::CreatePbuffer(shareWindow, shareManagers, redBits, greenBits, blueBits, alphaBits, depthBits,
                               stencilBits, floatColor);
    // The other window is remembered only when managers are shared.
    if (shareManagers)
        m_shareWindow = shareWindow;
    m_fullScreen = false;
    return 0;
}

int DesktopWnd::CreateWindowed(float unitScale, int colorBits, int alphaBits, int depthBits, int stencilBits,
                               bool noCursor, bool borderless, bool caption, bool resizable)
{
    BasicApp* app = GetApp();
    if (app) {
        // The sample count and stencil option are read here because they must be settled before
        // the base class creates the window.
        SetSamples(app->ReadIntOption("system/antialiasing", 1));
        if (app->ReadBoolOption("stencil", false))
            stencilBits = 8;
    }
    plat::DisplayMode desktop;
    if (plat::EnumDisplaySettings(plat::ENUM_CURRENT_SETTINGS, desktop)) {
        // The desktop's depth overrides the caller's: 16 gives 16 colour and 0 alpha bits, 32
        // gives 32 and 8. Another depth, such as 24, or a failed query keeps the arguments.
        if (desktop.bitsPerPixel == 16) {
            colorBits = 16;
            alphaBits = 0;
        } else if (desktop.bitsPerPixel == 32) {
            colorBits = 32;
            alphaBits = 8;
        }
    }
    return BasicOglWnd::CreateWindowed(unitScale, false, false, 0, false, colorBits, alphaBits, depthBits,
                                       stencilBits, noCursor, borderless, caption, resizable);
}

void DesktopWnd::Update()
{
    if (!m_manager)
        return;
    // Commands posted by a handler during this loop are handled in the same frame. The loop ends
    // only because handling takes commands off the queue.
    while (m_manager->HasQueuedCommands())
        m_manager->HandleEvent(GUIWndManager::EV_COMMAND, 0, 0, 0, true, false);
    m_manager->FirstUpdatePass();
    m_manager->SecondUpdatePass();
    // Only drawing is bracketed by GL access; the update passes and the pass after rendering run
    // outside it.
    BeginGLAccess(true);
    m_manager->RenderFrame();
    EndGLAccess(true);
    m_manager->AfterRenderPass();
}

void DesktopWnd::ReplayStep()
{
    if (m_manager)
        m_manager->ReplayStep();
}

void DesktopWnd::SendEvent(int type, intptr_t first, intptr_t second, intptr_t third)
{
    if (m_manager)
        m_manager->HandleEvent(type, first, second, third, false, true);
}

void DesktopWnd::OnMouseMove(int dx, int dy, plat::WParam keyFlags)
{
    BasicWnd::OnMouseMove(dx, dy, keyFlags);
    SendEvent(GUIWndManager::EV_MOUSE_MOVE, dx, dy, GetButtons());
}

void DesktopWnd::OnLButtonUp(plat::WParam keyFlags)
{
    BasicWnd::OnLButtonUp(keyFlags);
    SendEvent(GUIWndManager::EV_LBUTTON_UP, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnLButtonDown(plat::WParam keyFlags)
{
    BasicWnd::OnLButtonDown(keyFlags);
    SendEvent(GUIWndManager::EV_LBUTTON_DOWN, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnMButtonUp(plat::WParam keyFlags)
{
    BasicWnd::OnMButtonUp(keyFlags);
    SendEvent(GUIWndManager::EV_MBUTTON_UP, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnMButtonDown(plat::WParam keyFlags)
{
    BasicWnd::OnMButtonDown(keyFlags);
    SendEvent(GUIWndManager::EV_MBUTTON_DOWN, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnRButtonUp(plat::WParam keyFlags)
{
    BasicWnd::OnRButtonUp(keyFlags);
    SendEvent(GUIWndManager::EV_RBUTTON_UP, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnRButtonDown(plat::WParam keyFlags)
{
    BasicWnd::OnRButtonDown(keyFlags);
    SendEvent(GUIWndManager::EV_RBUTTON_DOWN, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnMouseWheel(int notches, int keyFlags)
{
    BasicWnd::OnMouseWheel(notches, keyFlags);
    // The cast restores the sign of a 16-bit count: 65416 becomes -120.
    SendEvent(GUIWndManager::EV_WHEEL, static_cast<int16_t>(notches), 0, 0);
}

void DesktopWnd::OnKeyDown(uint32_t key, plat::LParam lParam, int flags)
{
    BasicWnd::OnKeyDown(key, lParam, flags);
    intptr_t repeat = plat::LoWord(static_cast<uintptr_t>(lParam));
    SendEvent(GUIWndManager::EV_KEY_DOWN, key, repeat, flags & 0xFF);
    // The sides of Shift, Alt and Ctrl get events of their own.
    int first = 0;
    switch (key & 0xFFFF) {
    case plat::VK_SHIFT: first = plat::VK_LSHIFT; break;
    case plat::VK_MENU: first = plat::VK_LMENU; break;
    case plat::VK_CONTROL: first = plat::VK_LCONTROL; break;
    default: return;
    }
    // Relies on each right-side code being the left one plus 1. The mask drops the lowest state
    // bit, which is the toggle state and not whether the key is held.
    for (int side = first; side <= first + 1; ++side)
        if ((plat::GetKeyState(side) & 0xFE) != 0)
            SendEvent(GUIWndManager::EV_KEY_DOWN, side, repeat, flags & 0xFF);
}

void DesktopWnd::OnKeyUp(uint32_t key)
{
    BasicWnd::OnKeyUp(key);
    SendEvent(GUIWndManager::EV_KEY_UP, key, 0, 0);
    int first = 0;
    switch (key & 0xFFFF) {
    case plat::VK_SHIFT: first = plat::VK_LSHIFT; break;
    case plat::VK_MENU: first = plat::VK_LMENU; break;
    case plat::VK_CONTROL: first = plat::VK_LCONTROL; break;
    default: return;
    }
    // Asks the manager, not the keyboard, so a side it does not hold as down gets no release
    // event.
    for (int side = first; side <= first + 1; ++side)
        if (m_manager && m_manager->IsKeyDown(side))
            SendEvent(GUIWndManager::EV_KEY_UP, side, 0, 0);
}

void DesktopWnd::OnChar(uint32_t character, plat::LParam lParam)
{
    BasicWnd::OnChar(character, lParam);
    SendEvent(GUIWndManager::EV_CHAR, static_cast<uint16_t>(character), plat::LoWord(static_cast<uintptr_t>(lParam)), 0);
}

void DesktopWnd::OnMessage8001()
{
    // Calls HandleEvent directly because SendEvent passes false for the fifth argument, and this
    // event needs true.
    if (m_manager)
        m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
}

void DesktopWnd::OnSize(int width, int height, int sizeType)
{
    BasicWnd::OnSize(width, height, sizeType);
    SendEvent(GUIWndManager::EV_SIZE, width, height, sizeType);
}

void DesktopWnd::OnSetFocus()
{
    // Unlike the input handlers, this tells the manager before the base class, and only once a
    // window is attached, since focus can arrive earlier.
    if (m_manager && m_manager->GetWindow())
        m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    BasicWnd::OnSetFocus();
}

int DesktopWnd::PostCommand(int code, void* sender)
{
    if (!m_manager)
        return -1;
    // Nothing is handled here; the command waits for the next Update.
    return m_manager->QueueCommand(GUIWndManager::Command{code, sender, 0});
}

void DesktopWnd::OnQuit()
{
    if (m_manager)
        m_manager->HandleEvent(GUIWndManager::EV_QUIT, 0, 0, 0, true, true);
}
