// What a window asks of the window manager: the input state, GUI time, the sound engine and the GUI
// emitter, console output and the cursor. Every answer is neutral without a desktop or a manager.
#include "libvorrel/gui/windows/CGUIWnd.h"

#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/gui/windows/GUIScreen.h"

namespace {

constexpr int KEY_LEFT_BUTTON = 1;
constexpr int KEY_RIGHT_BUTTON = 2;
constexpr int KEY_SHIFT = 16;
constexpr int KEY_CONTROL = 17;
constexpr int KEY_ALT = 18;

}

GUIWndManager* CGUIWnd::GetManager() const
{
    return GetDesktop() ? GetDesktop()->GetGUIWndManager() : nullptr;
}

// The platform's pointer while a person plays; while a replay runs, the recorded one that the window
// manager holds (the platform's pointer then stays wherever it happens to be).
int CGUIWnd::GetMouseX() const
{
    if (const GUIWndManager* manager = GetManager(); manager && manager->IsReplaying())
        return manager->GetInputState().x;
    return GetDesktop() ? GetDesktop()->GetMouseX() : 0;
}

int CGUIWnd::GetMouseY() const
{
    if (const GUIWndManager* manager = GetManager(); manager && manager->IsReplaying())
        return manager->GetInputState().y;
    return GetDesktop() ? GetDesktop()->GetMouseY() : 0;
}

bool CGUIWnd::IsShiftDown() const
{
    const GUIWndManager* manager = GetManager();
    return manager && manager->IsKeyDown(KEY_SHIFT);
}

bool CGUIWnd::IsCtrlDown() const
{
    const GUIWndManager* manager = GetManager();
    return manager && manager->IsKeyDown(KEY_CONTROL);
}

bool CGUIWnd::IsAltDown() const
{
    const GUIWndManager* manager = GetManager();
    return manager && manager->IsKeyDown(KEY_ALT);
}

bool CGUIWnd::IsLeftButtonDown() const
{
    const GUIWndManager* manager = GetManager();
    return manager && manager->IsKeyDown(KEY_LEFT_BUTTON);
}

bool CGUIWnd::IsRightButtonDown() const
{
    const GUIWndManager* manager = GetManager();
    return manager && manager->IsKeyDown(KEY_RIGHT_BUTTON);
}

int CGUIWnd::GetModifierFlags() const
{
    return (IsShiftDown() ? 4 : 0) | (IsCtrlDown() ? 2 : 0) | (IsAltDown() ? 1 : 0);
}

uint32_t CGUIWnd::GetGUITime() const
{
    const GUIWndManager* manager = GetManager();
    return manager ? manager->GetGuiClock() : 0;
}

NewSoundEngine* CGUIWnd::GetSoundEngine() const
{
    ISoundHost* host = GetSoundHost();
    return host ? host->GetSoundEngine() : nullptr;
}

// The emitter the manager made for GUI sounds when it started its engines; 0 (which the engine
// refuses) without a manager.
int CGUIWnd::GetGUIEmitter() const
{
    const GUIWndManager* manager = GetManager();
    return manager ? manager->GetGUIEmitter() : 0;
}

// Console output goes to the application console that the manager keeps; without one the line is
// dropped.
void CGUIWnd::ConsolePrint(const olk::CWString& text, bool hypertext)
{
    if (GUIWndManager* manager = GetManager())
        manager->ConsolePrint(text, hypertext);
}

// The manager (the application's) chooses the cursor.
void CGUIWnd::SetDefaultCursor()
{
    if (GUIWndManager* manager = GetManager())
        manager->SetDefaultCursor();
}
