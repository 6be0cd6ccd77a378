/*
 * Lets the player choose a landing point on the minimap scene and passes input on to the tactical
 * game, which does the drawing, choosing and storing. Keys and mouse buttons both end in
 * MatchListened, which compares them with the key map and calls Press or Release for the listened
 * codes; hovering and the wheel bypass the key map. The two buttons, or Enter and Esc, hide the
 * window and post an application command. The window owns only its bindings: the game and key map
 * are borrowed, and most methods do nothing until a game is bound.
 */
#include "game/tactgui/CDeploymentWnd.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"

#include <GL/gl.h>

#include <cstring>

CDeploymentWnd::CDeploymentWnd(GUIScreen* desktop) : CDeploymentScreen(desktop)
{
    BindControls();
    FillListenedCommands();
}

// MatchListened walks this list in order, and a code left out of it never fires here even if the
// key map binds it. Hovering, code 140, is absent because OnMouseDelta sends it without a key.
void CDeploymentWnd::FillListenedCommands()
{
    // The camera's strafe, rotation, elevation, free rotation and slow mode, and the landing choice.
    m_listenedCommands = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 139};
}

CDeploymentWnd::~CDeploymentWnd()
{
    FreeBindings();
}

CGUIWnd* CDeploymentWnd::Make(GUIScreen* desktop)
{
    return new CDeploymentWnd(desktop);
}

const char* CDeploymentWnd::GetClassName() const
{
    return "CDeploymentWnd";
}

bool CDeploymentWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CDeploymentWnd") == 0;
}

bool CDeploymentWnd::IsDerivedFrom(const char* name) const
{
    // The two base names compared here are answered directly; any other name is left to the base
    // class.
    return (name && (std::strcmp(name, "CAbstractLoadingWnd") == 0 || std::strcmp(name, "CGUIWnd") == 0)) ||
           CDeploymentScreen::IsDerivedFrom(name);
}

int CDeploymentWnd::ReadDefinition(Loader& loader)
{
    // The old pointers are dropped before the reading, so that nothing called during it can reach
    // buttons of an earlier definition.
    m_buttonDone = nullptr;
    m_buttonCancel = nullptr;
    const int result = CDeploymentScreen::ReadDefinition(loader);
    SetTextColorState(1);
    m_buttonDone = AsWnd(FindChild("ButtonDone"));
    m_buttonCancel = AsWnd(FindChild("ButtonCancel"));
    // A game may already be bound at this point, so the newly found button takes its state at
    // once.
    UpdateDoneButton();
    return result;
}

void CDeploymentWnd::BindControls()
{
    m_bindings.push_back(new CGUICmdBinding(this, &CDeploymentWnd::OnDone, EV_CLICK, "ButtonDone"));
    m_bindings.push_back(new CGUICmdBinding(this, &CDeploymentWnd::OnCancel, EV_CLICK, "ButtonCancel"));
}

void CDeploymentWnd::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CDeploymentWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// ---- The game --------------------------------------------------------------------------------------

void CDeploymentWnd::SetTactGame(CTactGameSeam* game)
{
    // A game of another type casts to null, which unbinds the window just as passing null does.
    SetGame(dynamic_cast<CTactGame*>(game));
}

void CDeploymentWnd::SetGame(CTactGame* game)
{
    // The game prepared its deployment view (offered points, the chosen one marked, the minimap
    // scene shown) when the deployment stage was loaded; the window only follows it.
    m_game = game;
    UpdateDoneButton();
}

void CDeploymentWnd::TriggerTutorial()
{
    CTutorialList* tutorials = m_game ? m_game->GetTutorialList() : nullptr;
    // The index is checked before it is used to ask about the topic, and a processed topic is not
    // triggered again, so entering the screen repeatedly is harmless.
    if (tutorials && tutorials->IsValidIndex(TUTORIAL_TOPIC) && !tutorials->IsProcessed(TUTORIAL_TOPIC))
        tutorials->Trigger(TUTORIAL_TOPIC);
}

bool CDeploymentWnd::HasDeploymentPhase() const
{
    const CShellMission* mission = m_game ? m_game->GetMission() : nullptr;
    return mission && mission->HasDeployment();
}

void CDeploymentWnd::UpdateDoneButton()
{
    if (!m_buttonDone)
        return;
    // Confirming without a built map would load a mission without a landing point.
    const bool prepared = m_game && m_game->IsDeploymentPrepared();
    // The button is touched only when its state differs, so repeated calls cause no needless
    // enabling or disabling.
    if (prepared && m_buttonDone->IsDisabled())
        m_buttonDone->Enable();
    else if (!prepared && !m_buttonDone->IsDisabled())
        m_buttonDone->Disable();
}

bool CDeploymentWnd::Show()
{
    // The deployment may have been prepared or dropped since SetGame, so the button is brought up
    // to date before it becomes visible.
    UpdateDoneButton();
    return CDeploymentScreen::Show();
}

void CDeploymentWnd::OnUpdate()
{
    CDeploymentScreen::OnUpdate();
    // The clock runs during the deployment too.
    if (m_game)
        m_game->Update(GetGUITime());
}

void CDeploymentWnd::OnCustomDraw()
{
    // A mission without a deployment stage draws nothing here and leaves the depth buffer alone.
    if (!m_game || !HasDeploymentPhase())
        return;
    CTactScene* minimap = m_game->GetMinimapScene();
    UScene* view = minimap ? minimap->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    if (camera && plat::HasGLLibrary()) {
        // The window manager has set the window's viewport; the minimap's camera draws into it, so
        // that the pointer's share of the window is its share of the view.
        GLint viewport[4] = {0, 0, 0, 0};
        // OpenGL returns x, y, width and height. With 0, 0, 1280, 720 the camera covers the whole
        // window, so a pointer at x = 640 lies halfway across the view. An empty viewport is not
        // passed on, and the camera keeps the one it had.
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (viewport[2] > 0 && viewport[3] > 0)
            camera->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    m_game->RenderMinimapForDeployment();
    // The interface is drawn with the depth test over the scene: the scene's depths must not hide it.
    if (plat::HasGLLibrary())
        glClear(GL_DEPTH_BUFFER_BIT);
}

// ---- Controls and keys ------------------------------------------------------------------------------

void CDeploymentWnd::HideAndPost(int code)
{
    // As only the posting needs a desktop, the window hides even without one.
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

void CDeploymentWnd::OnDone(CGUIHierarchyObject*)
{
    // The landing point is stored before the command is posted, so the mission start finds it in
    // the game.
    if (m_game)
        m_game->StoreDeploymentPoint();
    HideAndPost(APP_START_MISSION);
}

void CDeploymentWnd::OnCancel(CGUIHierarchyObject*)
{
    HideAndPost(APP_CANCEL);
}

bool CDeploymentWnd::IsUsable(const CGUIWnd* control)
{
    // Keeps the keys in step with the mouse: Enter or Esc works only while its button could be
    // clicked.
    return control && !control->IsHidden() && !control->IsDisabled();
}

int CDeploymentWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)flags;
    // The key code is in the low 16 bits. Enter or Esc with an unusable button is not swallowed:
    // it goes on to the key map like other keys.
    const int code = key & 0xFFFF;
    if (code == KEY_ENTER && IsUsable(m_buttonDone)) {
        OnDone(m_buttonDone);
        return 0;
    }
    if (code == KEY_ESCAPE && IsUsable(m_buttonCancel)) {
        OnCancel(m_buttonCancel);
        return 0;
    }
    // A key held down repeats; its commands were given once.
    if (repeat <= 1)
        OnInput(code, CurrentModifiers(), true);
    // The key is reported as 1 whether or not a listened command matched it.
    return 1;
}

int CDeploymentWnd::OnKeyUp(int key)
{
    // The modifiers are passed along, but a release is matched by key alone. Letting go of Shift
    // before the key therefore still ends a command that was started with both.
    OnInput(key & 0xFFFF, CurrentModifiers(), false);
    return 1;
}

int CDeploymentWnd::CurrentModifiers() const
{
    const GUIWndManager* manager = GetManager();
    if (!manager)
        return 0;
    // The bits combine: alt and shift held together give 1 | 4 = 5.
    return (manager->IsKeyDown(plat::VK_MENU) ? MOD_ALT : 0) | (manager->IsKeyDown(plat::VK_CONTROL) ? MOD_CTRL : 0) |
           (manager->IsKeyDown(plat::VK_SHIFT) ? MOD_SHIFT : 0);
}

void CDeploymentWnd::Press(int code, bool withPointer)
{
    if (!m_game)
        return;
    // The pointer is made relative to the window's corner: at screen x 500 in a window starting at
    // 100 it is sent as 400. The size goes with it so that the game can work out the pointer's
    // share of the window.
    if (withPointer)
        m_game->ExecuteCommand(code, GetMouseX() - GetAbsPosX(), GetMouseY() - GetAbsPosY(), GetWidth(), GetHeight());
    else
        m_game->ExecuteCommand(code, 0, 0, 0, 0);
}

void CDeploymentWnd::Release(int code, bool withPointer)
{
    if (!m_game)
        return;
    if (withPointer)
        m_game->ExecuteCommandRelease(code, GetMouseX() - GetAbsPosX(), GetMouseY() - GetAbsPosY(), GetWidth(),
                                      GetHeight());
    else
        m_game->ExecuteCommandRelease(code, 0, 0, 0, 0);
}

void CDeploymentWnd::MatchListened(int key, int modifiers, bool pressed, bool atPointer)
{
    for (int code : m_listenedCommands) {
        // A negative position means there is no entry for the code, and it must be dropped before
        // it is used as an index into the key map.
        const int position = CTactGameWnd::BindingPositionOf(m_keyBindings, code);
        if (position < 0)
            continue;
        // The loop does not stop at a match, so one key can fire several codes. Since a release
        // ignores modifiers, Release can come for a code that was not pressed: for a key bound
        // without modifiers, pressing it with Shift does not match, yet letting it go does.
        if (pressed ? m_keyBindings->MatchKey(position, key, modifiers) : m_keyBindings->MatchKeyCode(position, key)) {
            if (pressed)
                Press(code, atPointer);
            else
                Release(code, atPointer);
        }
    }
}

void CDeploymentWnd::OnInput(int key, int modifiers, bool pressed)
{
    // A key has no place on the screen, so the commands get zeros instead of the pointer.
    MatchListened(key, modifiers, pressed, false);
}

void CDeploymentWnd::OnButton(int button, int modifiers, bool pressed)
{
    // The right and middle buttons match only bindings made without modifiers.
    MatchListened(button, button == VK_LEFT_BUTTON ? modifiers : 0, pressed, true);
}

// The coordinates given to these hooks are not used; Press and Release ask for the pointer's
// position themselves.
void CDeploymentWnd::OnLeftDownHook(int, int) { OnButton(VK_LEFT_BUTTON, CurrentModifiers(), true); }
void CDeploymentWnd::OnLeftUpHook(int, int) { OnButton(VK_LEFT_BUTTON, CurrentModifiers(), false); }
void CDeploymentWnd::OnRightDownHook(int, int) { OnButton(VK_RIGHT_BUTTON, CurrentModifiers(), true); }
void CDeploymentWnd::OnRightUpHook(int, int) { OnButton(VK_RIGHT_BUTTON, CurrentModifiers(), false); }
void CDeploymentWnd::OnMiddleDownHook(int, int) { OnButton(VK_MIDDLE_BUTTON, CurrentModifiers(), true); }
void CDeploymentWnd::OnMiddleUpHook(int, int) { OnButton(VK_MIDDLE_BUTTON, CurrentModifiers(), false); }

void CDeploymentWnd::OnMouseDelta(int dx, int dy)
{
    // The base handles the movement first, then the game receives the pointer's place, so hovering
    // is reported on each move and not only on clicks.
    CDeploymentScreen::OnMouseDelta(dx, dy);
    if (m_game)
        m_game->ExecutePointerCommand(COMMAND_HOVER, GetMouseX() - GetAbsPosX(), GetMouseY() - GetAbsPosY(),
                                      GetWidth(), GetHeight());
}

int CDeploymentWnd::OnWheel(int steps)
{
    // The wheel acts on the game's active scene, whichever that is, not on the minimap scene by
    // name. Without a game, scene or camera the wheel does nothing, and 0 is returned all the
    // same.
    CTactScene* scene = m_game ? m_game->FindActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    if (SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr)
        camera->ZoomDistance(float(steps));
    return 0;
}
