#include "libvorrel/gui/GUIWndManager.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"
#include "platform/PlatTime.h"

#include <GL/gl.h>

GUIWndManager::GUIWndManager(const char*, const char*) {}

GUIWndManager::~GUIWndManager() = default;

void GUIWndManager::AttachWindow(DesktopWnd* window)
{
    m_window = window;
    m_fpsLimit = AppServices::ReadInt("fpslimit", DEFAULT_FPS_LIMIT);
}

void GUIWndManager::HandleEvent(int type, intptr_t first, intptr_t /*second*/, intptr_t /*third*/, bool /*replayed*/,
                                bool /*recordable*/)
{
    auto setKey = [this](intptr_t key, uint8_t down) {
        if (key >= 0 && key < KEY_COUNT)
            m_keys[key] = down;
    };
    switch (type) {
    case EV_COMMAND:
        if (!m_commands.empty()) {
            Command command = m_commands.front();
            m_commands.pop_front();
            DispatchCommand(command.code, command.sender, command.extra);
        }
        break;
    case EV_QUIT:
        if (CanQuit())
            RequestQuit();
        break;
    case EV_LBUTTON_DOWN: setKey(plat::VK_LBUTTON, 1); break;
    case EV_LBUTTON_UP: setKey(plat::VK_LBUTTON, 0); break;
    case EV_RBUTTON_DOWN: setKey(plat::VK_RBUTTON, 1); break;
    case EV_RBUTTON_UP: setKey(plat::VK_RBUTTON, 0); break;
    case EV_MBUTTON_DOWN: setKey(plat::VK_MBUTTON, 1); break;
    case EV_MBUTTON_UP: setKey(plat::VK_MBUTTON, 0); break;
    case EV_KEY_DOWN: setKey(first & 0xFFFF, 1); break;
    case EV_KEY_UP: setKey(first, 0); break;
    default:
        break;
    }
}

int GUIWndManager::QueueCommand(const Command& command)
{
    m_commands.push_back(command);
    return 0;
}

void GUIWndManager::PaceFrame(Timer& timer)
{
    uint32_t ms = timer.ElapsedMs();
    if (m_fpsLimit > 0 && ms < uint32_t(1000 / m_fpsLimit)) {
        plat::Sleep(uint32_t(1000 / m_fpsLimit) - ms);
        ms += timer.ElapsedMs();   // the time really slept
    }
    timer.Update(ms);
    m_guiClock += ms;
    m_timers.AdvanceTime(ms);
}

bool GUIWndManager::IsReplayStepPending() const
{
    return false;   // nothing is replayed yet
}

void GUIWndManager::PlayNextReplayStep() {}

bool GUIWndManager::IsKeyDown(int virtualKey) const
{
    return virtualKey >= 0 && virtualKey < KEY_COUNT && m_keys[virtualKey] != 0;
}

void GUIWndManager::RenderFrame()
{
    if (!m_window)
        return;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    m_window->GetClearColor(red, green, blue);
    // Contexts of the headless platform have no GL library behind them: there is nothing to clear.
    if (plat::HasGLLibrary()) {
        glClearColor(red, green, blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    plat::SwapBuffers(m_window->GetWindowHandle());
}

int GUIWndManager::ShowMessageDialog(int, int, const char16_t*, const char16_t*, void*, int)
{
    return 0;
}

int GUIWndManager::RunModalDialog(int, int, int, int, const char16_t*, const char16_t*, void*, int)
{
    return 0;
}

void GUIWndManager::RequestQuit()
{
    if (m_window)
        plat::PostMessage(m_window->GetWindowHandle(), plat::WM_APP_EXIT, 0, 0);
}
