#include "game/shell/ShellScreens.h"

#include "game/shell/CCinematicsWnd.h"
#include "game/shell/CGameApp.h"
#include "game/shell/CKeyBindings.h"
#include "game/shell/CLoadSaveWnd.h"
#include "game/shell/CLoadingScreenWnd.h"
#include "game/shell/CMainMenuWnd.h"
#include "game/shell/COptionsWnd.h"
#include "game/shell/CProfilesWnd.h"
#include "game/shell/CSystemMenuWnd.h"
#include "game/shell/CTutorialWnd.h"
#include "game/shell/GameLayerSeams.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>
#include <iterator>

namespace {

constexpr const char* WINDOW_FILES[GW_COUNT] = {
    "Strategic/Configs/Interface/ManagementWnd_opt.txt",
    "Strategic/Configs/Interface/TeamManagementWnd_opt.txt",
    "Strategic/Configs/Interface/Geosphere/GeosphereWnd_opt.txt",
    "Strategic/Configs/Interface/Geosphere/MyrmecolWnd_opt.txt",
    "Strategic/Configs/Interface/SpaceshipConstructionWnd_opt.txt",
    "Strategic/Configs/Interface/BriefingWnd_opt.txt",
    "Tactical/Configs/Interface/TactEquipWnd_opt.txt",
    "Tactical/Configs/Interface/TactGameWnd_opt.txt",
    "Strategic/Configs/Interface/ZunopediaWnd_opt.txt",
    "Share/Configs/Interface/MainMenuWnd_opt.txt",
    "Share/Configs/Interface/OptionsWnd_opt.txt",
    "Share/Configs/Interface/CinematicsWnd.txt",
    "Share/Configs/Interface/ProfilesWnd_opt.txt",
    "Share/Configs/Interface/LoadingScreenWnd_opt.txt",
    "Share/Configs/Interface/SystemMenuWnd_opt.txt",
    "Tactical/Configs/Interface/DeploymentWnd_opt.txt",
    "Tactical/Configs/Interface/DebriefingWnd_opt.txt",
    "Share/Configs/Interface/LoadSaveWnd_opt.txt",
    "Strategic/Configs/Interface/AskMaterialWnd_opt.txt",
    "Strategic/Configs/Interface/SendMaterialWnd_opt.txt",
    "Strategic/Configs/Interface/AskPeopleWnd_opt.txt",
    "Share/Configs/Interface/TutorialWnd_opt.txt",
};

// The tactical game's window until the tactical layer registers its own. It shows nothing of a
// mission of its own, sends the squad on to a further area and ends a decided mission straight
// into the debriefing, but Escape opens the
// system menu in its tactical mode as the tactical window does, so that a player who reached it
// can load a game or quit to the main menu; every other key
// and mouse button bound in the key map goes to the game as its tactical command (pressed and let
// go), with the pointer in pixels from the window's top left and the window's size, and while a
// mouse command is held the pointer's moves go to the game as the drag and facing commands.
class CTactGameStandIn : public CTactGameScreen
{
public:
    static constexpr int KEY_ESCAPE = 27;
    static constexpr int COMMAND_SYSTEM_MENU = 70;
    static constexpr int COMMAND_NEXT_AREA = 67;
    static constexpr int COMMAND_MISSION_END = 73;
    static constexpr int POINTER_DRAG = 89;
    static constexpr int POINTER_FACING = 142;

    using CTactGameScreen::CTactGameScreen;

    void SetKeyBindings(CKeyBindings* bindings) override { m_bindings = bindings; }

    // The system menu pauses the game with its objective check, then disables the window.
    void PauseForMenu() override
    {
        if (CTactGameSeam* game = GetTactGame()) {
            game->StopCameraCommands();
            game->PauseAndCheckObjectives();
        }
        ReleaseAll();
        CTactGameScreen::PauseForMenu();
    }

    int OnKeyDown(int key, int repeat, int flags) override
    {
        const int code = key & 0xFFFF;
        if (code == KEY_ESCAPE) {
            if (GUIScreen* desktop = GetDesktop())
                desktop->PostCommand(COMMAND_SYSTEM_MENU, this);
            return 0;
        }
        // A key held down repeats; its command was given once.
        if (repeat > 1 || IsHeld(code))
            return 0;
        return Press(code) ? 0 : CTactGameScreen::OnKeyDown(key, repeat, flags);
    }

    int OnKeyUp(int key) override
    {
        return Release(key & 0xFFFF) ? 0 : CTactGameScreen::OnKeyUp(key);
    }

    void OnLeftDownHook(int, int) override { Press(MOUSE_LEFT); }
    void OnLeftUpHook(int, int) override { Release(MOUSE_LEFT); }
    void OnRightDownHook(int, int) override { Press(MOUSE_RIGHT); }
    void OnRightUpHook(int, int) override { Release(MOUSE_RIGHT); }
    void OnMiddleDownHook(int, int) override { Press(MOUSE_MIDDLE); }
    void OnMiddleUpHook(int, int) override { Release(MOUSE_MIDDLE); }

    // First the end of a phase: a won phase with a further area sends the squad on (the game
    // prepares the area, the window hides and the shell loads it, command 67); a decided mission
    // is recorded, the window hides and the shell shows the debriefing (command 73).
    void OnUpdate() override
    {
        if (CTactGameSeam* game = GetTactGame(); game && !IsHidden()) {
            int command = -1;
            if (game->TakeNextArea())
                command = COMMAND_NEXT_AREA;
            else if (game->TakeMissionEnd())
                command = COMMAND_MISSION_END;
            if (command >= 0) {
                ReleaseAll();
                Hide();
                if (GUIScreen* desktop = GetDesktop())
                    desktop->PostCommand(command, this);
                return;
            }
        }
        CTactGameScreen::OnUpdate();
        CTactGameSeam* game = GetTactGame();
        if (!game || !IsHeld(MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE))
            return;
        const int x = GetMouseX();
        const int y = GetMouseY();
        if (x == m_lastPointer[0] && y == m_lastPointer[1])
            return;
        m_lastPointer[0] = x;
        m_lastPointer[1] = y;
        game->ExecutePointerCommand(POINTER_DRAG, x, y, GetWidth(), GetHeight());
        game->ExecutePointerCommand(POINTER_FACING, x, y, GetWidth(), GetHeight());
    }

private:
    static constexpr int MOUSE_LEFT = 1;
    static constexpr int MOUSE_RIGHT = 2;
    static constexpr int MOUSE_MIDDLE = 4;

    struct Held
    {
        int code;
        int command;
    };

    bool IsHeld(int a, int b = -2, int c = -2) const
    {
        for (const Held& held : m_held)
            if (held.code == a || held.code == b || held.code == c)
                return true;
        return false;
    }

    // Every command whose key or button this is with the modifiers held now; true when any.
    bool Press(int code)
    {
        CTactGameSeam* game = GetTactGame();
        GUIWndManager* manager = GetManager();
        if (!game || !m_bindings || !manager)
            return false;
        // The key map's modifier bits: Alt 1, Ctrl 2, Shift 4, Windows 8.
        const int modifiers = (manager->IsKeyDown(plat::VK_MENU) ? 1 : 0) | (manager->IsKeyDown(plat::VK_CONTROL) ? 2 : 0) |
                              (manager->IsKeyDown(plat::VK_SHIFT) ? 4 : 0) |
                              (manager->IsKeyDown(plat::VK_LWIN) || manager->IsKeyDown(plat::VK_RWIN) ? 8 : 0);
        bool any = false;
        for (int position = 0; position < m_bindings->GetCount(); ++position) {
            if (!m_bindings->MatchKey(position, code, modifiers))
                continue;
            const int command = game->CommandIdOfBinding(m_bindings->GetBinding(position).name.c_str());
            if (command < 0)
                continue;
            any = true;
            m_held.push_back({code, command});
            m_lastPointer[0] = GetMouseX();
            m_lastPointer[1] = GetMouseY();
            game->ExecuteCommand(command, GetMouseX(), GetMouseY(), GetWidth(), GetHeight());
        }
        return any;
    }

    // Lets go the commands the key or button gave, whatever the modifiers are now.
    bool Release(int code)
    {
        CTactGameSeam* game = GetTactGame();
        bool any = false;
        for (size_t k = 0; k < m_held.size();) {
            if (m_held[k].code != code) {
                ++k;
                continue;
            }
            const int command = m_held[k].command;
            m_held.erase(m_held.begin() + std::ptrdiff_t(k));
            any = true;
            if (game)
                game->ExecuteCommandRelease(command, GetMouseX(), GetMouseY(), GetWidth(), GetHeight());
        }
        return any;
    }

    void ReleaseAll()
    {
        while (!m_held.empty())
            Release(m_held.front().code);
    }

    CKeyBindings* m_bindings = nullptr;
    std::vector<Held> m_held;
    int m_lastPointer[2] = {0, 0};
};

// The deployment window until the tactical layer registers its own: it shows no minimap and offers
// no choice, so once started for a tactical game whose deployment stage built a map it confirms the
// mission's landing point as it stands (command 63, the deployment's start) on its next frame, and
// the mission loads on. Otherwise there is nothing to confirm, and it stays.
class CDeploymentStandIn : public CDeploymentScreen
{
public:
    static constexpr int COMMAND_START_MISSION = 63;

    using CDeploymentScreen::CDeploymentScreen;

    void SetTactGame(CTactGameSeam* game) override { m_game = game; }
    void Start() override { m_confirm = m_game && m_game->IsDeploymentPrepared(); }

    void OnUpdate() override
    {
        CDeploymentScreen::OnUpdate();
        if (!m_confirm)
            return;
        m_confirm = false;
        if (GUIScreen* desktop = GetDesktop())
            desktop->PostCommand(COMMAND_START_MISSION, this);
    }

private:
    CTactGameSeam* m_game = nullptr;
    bool m_confirm = false;
};

// The team screens until the equipment screens exist: nobody's equipment changes, and on its first
// frame shown the screen leaves the way its mode leaves (squad management back to the globe, the
// pre-mission equipment back to the briefing, the assault equipment on to the assault, the spaceship
// crew back to the spaceship), so that the game never waits on a screen with nothing to press.
class CTeamStandIn : public CTeamScreen
{
public:
    static constexpr int COMMAND_BY_MODE[4] = {47, 60, 125, 119};

    using CTeamScreen::CTeamScreen;

    void SetMode(int mode) override { m_mode = mode; }
    void Refresh() override { m_leave = true; }

    void OnUpdate() override
    {
        CTeamScreen::OnUpdate();
        if (!m_leave || IsHidden())
            return;
        m_leave = false;
        GUIScreen* desktop = GetDesktop();
        if (desktop && m_mode >= 0 && m_mode < 4)
            desktop->PostCommand(COMMAND_BY_MODE[m_mode], this);
    }

private:
    int m_mode = 0;
    bool m_leave = false;
};

// The window the shell makes for an id without a registered maker: its own menus and loading
// screen, and for the screens of the other folders a stand-in of the id's class with nothing of its
// own.
CGUIWnd* MakeStandIn(int id, GUIScreen* desktop)
{
    switch (id) {
    case GW_MANAGEMENT: return new CManagementScreen(desktop);
    case GW_TEAM_MANAGEMENT: return new CTeamStandIn(desktop);
    case GW_GEOSPHERE:
    case GW_MYRMECOL: return new CGlobeScreen(desktop);
    case GW_SPACESHIP_CONSTRUCTION: return new CSpaceshipScreen(desktop);
    case GW_BRIEFING: return new CBriefingScreen(desktop);
    case GW_TACT_EQUIP: return new CTactEquipScreen(desktop);
    case GW_TACT_GAME: return new CTactGameStandIn(desktop);
    case GW_ZUNOPEDIA: return new CZunopediaScreen(desktop);
    case GW_MAIN_MENU: return new CMainMenuWnd(desktop);
    case GW_OPTIONS: return new COptionsWnd(desktop);
    case GW_CINEMATICS: return new CCinematicsWnd(desktop);
    case GW_PROFILES: return new CProfilesWnd(desktop);
    case GW_LOADING_SCREEN: return new CLoadingScreenWnd(desktop);
    case GW_SYSTEM_MENU: return new CSystemMenuWnd(desktop);
    case GW_DEPLOYMENT: return new CDeploymentStandIn(desktop);
    case GW_DEBRIEFING: return new CDebriefingScreen(desktop);
    case GW_LOAD_SAVE: return new CLoadSaveWnd(desktop);
    case GW_ASK_MATERIAL:
    case GW_SEND_MATERIAL:
    case GW_ASK_PEOPLE: return new CRequestScreen(desktop);
    case GW_TUTORIAL: return new CTutorialWnd(desktop);
    default: return nullptr;
    }
}

std::array<GameWindowMaker, GW_COUNT>& Makers()
{
    static std::array<GameWindowMaker, GW_COUNT> makers{};
    return makers;
}

} // namespace

void CTactGameScreen::OnUpdate()
{
    CGUIWnd::OnUpdate();
    if (CTactGameSeam* game = GetTactGame()) {
        game->Update(GetGUITime());
        game->UpdateFrame();
        AdvanceFade(*game, GetGUITime());
    }
}

void CTactGameScreen::AdvanceFade(CTactGameSeam& game, uint32_t now)
{
    if (const int request = game.TakeFadeRequest(); request == 1 || request == 2) {
        m_fadeKind = request;
        m_fadeStart = now;
    }
    if (m_fadeKind == 0)
        return;
    // Compared as a difference of the wrapping 32-bit GUI time.
    const uint32_t elapsed = now - m_fadeStart;
    const float t = elapsed >= FADE_MS ? 1.0f : float(elapsed) / float(FADE_MS);
    m_fadeLevel = m_fadeKind == 2 ? t : 1.0f - t;
    if (elapsed >= FADE_MS) {
        m_fadeKind = 0;
        game.NotifyFadeDone();
    }
}

void CTactGameScreen::DrawFadeAndTitle(CTactGameSeam& game, int width, int height)
{
    const char16_t* title = game.GetShownTitle();
    if ((m_fadeLevel <= 0.0f && !title) || width <= 0 || height <= 0)
        return;
    // A 2D pass over the window, y down.
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    if (m_fadeLevel > 0.0f) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.0f, 0.0f, 0.0f, m_fadeLevel);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(float(width), 0.0f);
        glVertex2f(float(width), float(height));
        glVertex2f(0.0f, float(height));
        glEnd();
    }
    if (title) {
        if (TextPrinter* printer = GetGUITextPrinter(this)) {
            glEnable(GL_TEXTURE_2D);
            const int textWidth = printer->MeasureText(0, title);
            const float x = float(width - textWidth) * 0.5f;
            const float y = float(height) - 4.0f * float(printer->GetLineHeight(0));
            printer->DrawTextW(0, x, y, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, title);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

const char* GetGameWindowFile(int id)
{
    return id >= 0 && id < GW_COUNT ? WINDOW_FILES[id] : nullptr;
}

static GlobeConsoleMaker& ConsoleMaker()
{
    static GlobeConsoleMaker maker = nullptr;
    return maker;
}

void SetGlobeConsoleMaker(GlobeConsoleMaker maker)
{
    ConsoleMaker() = maker;
}

void CGlobeScreen::BindConsole(CStratGameSeam* game)
{
    GlobeConsoleMaker maker = ConsoleMaker();
    CGUIConsoleInterpreter* existing = GetConsoleInterpreter();
    if (!maker || (!existing && !AppServices::ReadBool("enable_system_console", false)))
        return;
    CGUIConsoleInterpreter* console = maker(this, game, existing);
    if (console != existing)
        SetConsoleInterpreter(console);
}

void CGlobeScreen::OnCustomDraw()
{
    CSceneObject* scene = m_game ? m_game->GetActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    if (!camera || !plat::HasGLLibrary())
        return;
    // The window manager has set the window's viewport; the camera draws into that.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    camera->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    scene->Render();
    if (TextPrinter* printer = GetGUITextPrinter(this))
        m_game->DrawAreaOverlay(*printer, GetWidth(), GetHeight());
}

CTactGameSeam* CTactGameScreen::GetTactGame() const
{
    if (auto* app = dynamic_cast<CGameApp*>(GetManager()))
        return app->GetTactGame();
    return m_tactGame;
}

void CTactGameScreen::OnCustomDraw()
{
    CTactGameSeam* game = GetTactGame();
    if (!game)
        return;
    const bool drawing = plat::HasGLLibrary();
    if (drawing) {
        // The window manager has set the window's viewport; the active cameras draw into that.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (viewport[2] > 0 && viewport[3] > 0)
            for (CSceneObject* scene : {game->GetMainScene(), game->GetSecondScene()}) {
                UScene* view = scene ? scene->GetScene() : nullptr;
                if (SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr)
                    camera->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            }
    }
    game->Render();
    if (drawing)
        DrawFadeAndTitle(*game, GetWidth(), GetHeight());
}

bool CTactGameScreen::SelectionLoop(const CTactGameSeam* game, int windowHeight, float (&out)[12])
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!game || !game->GetSelectionRect(x1, y1, x2, y2))
        return false;
    const float h = float(windowHeight);
    const float corners[12] = {float(x1), h - float(y1), 0.0f, float(x2), h - float(y1), 0.0f,
                               float(x2), h - float(y2), 0.0f, float(x1), h - float(y2), 0.0f};
    std::copy(std::begin(corners), std::end(corners), std::begin(out));
    return true;
}

void CTactGameScreen::Render()
{
    CGUIWnd::Render();
    float loop[12];
    if (!plat::HasGLLibrary() || !SelectionLoop(GetTactGame(), GetHeight(), loop))
        return;
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_LOOP);
    for (int corner = 0; corner < 4; ++corner)
        glVertex3f(loop[corner * 3], loop[corner * 3 + 1], loop[corner * 3 + 2]);
    glEnd();
}

bool CTactGameScreen::Show()
{
    const bool shown = CGUIWnd::Show();
    m_pendingPick = nullptr;
    return shown;
}

void CTactGameScreen::SetSceneViewports()
{
    CTactGameSeam* game = GetTactGame();
    if (!game)
        return;
    for (CSceneObject* scene : {game->GetMainScene(), game->GetSecondScene()})
        if (scene)
            scene->SetViewport(GetAbsPosX(), GetAbsPosY(), GetWidth(), GetHeight());
}

void SetGameWindowMaker(int id, GameWindowMaker maker)
{
    if (id >= 0 && id < GW_COUNT)
        Makers()[static_cast<size_t>(id)] = maker;
}

CGUIWnd* MakeGameWindow(int id, GUIScreen* desktop)
{
    if (id < 0 || id >= GW_COUNT)
        return nullptr;
    GameWindowMaker maker = Makers()[static_cast<size_t>(id)];
    CGUIWnd* window = maker ? maker(desktop) : MakeStandIn(id, desktop);
    if (!window)
        return nullptr;
    // A game window waits hidden until a transition shows it.
    window->Hide();
    window->LoadDefinition(WINDOW_FILES[id]);
    return window;
}
