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

// The pointer as every GUI object reads it: the platform's while a person plays, the recorded one
// while a replay runs.
int CGUIWnd::GetMouseX() const
{
    int x = 0, y = 0;
    GetMousePosition(x, y);
    return x;
}

int CGUIWnd::GetMouseY() const
{
    int x = 0, y = 0;
    GetMousePosition(x, y);
    return y;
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
