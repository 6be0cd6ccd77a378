/*
 * Creates the game windows by id and holds the drawing and console code shared by the globe and
 * tactical window classes. Makers and the fallback are kept in static slots that the setters fill,
 * and MakeGameWindow consults them at the moment a window is made, so they must be registered
 * before that. The drawing methods take the scene and camera from the current game on each call
 * and pass when there is none. They rely on the viewport that is set in GL when they are called.
 */
#include "game/shell/screens/ShellScreens.h"

#include "game/shell/screens/CCinematicsWnd.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/shell/screens/CLoadSaveWnd.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "game/shell/screens/CMainMenuWnd.h"
#include "game/shell/screens/COptionsWnd.h"
#include "game/shell/screens/CProfilesWnd.h"
#include "game/shell/screens/CSystemMenuWnd.h"
#include "game/shell/screens/CTutorialWnd.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/LogOutput.h"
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

// Indexed by GameWindowId, so the order must match the enum: 0 is the management window and 21,
// the last, the tutorial. An id added to the enum without a path here would still compile and
// leave a null pointer at the end of the table.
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

// The windows the shell makes itself: its menus, dialogs and loading screen. The windows of the
// later folders (globe, management, equipment, briefing, tactical, deployment, debriefing and the
// request dialogs) are made by the makers those folders register; null for them.
CGUIWnd* MakeShellWindow(int id, GUIScreen* desktop)
{
    switch (id) {
    case GW_MAIN_MENU: return new CMainMenuWnd(desktop);
    case GW_OPTIONS: return new COptionsWnd(desktop);
    case GW_CINEMATICS: return new CCinematicsWnd(desktop);
    case GW_PROFILES: return new CProfilesWnd(desktop);
    case GW_LOADING_SCREEN: return new CLoadingScreenWnd(desktop);
    case GW_SYSTEM_MENU: return new CSystemMenuWnd(desktop);
    case GW_LOAD_SAVE: return new CLoadSaveWnd(desktop);
    case GW_TUTORIAL: return new CTutorialWnd(desktop);
    default: return nullptr;
    }
}

// Function-local statics, here and in Makers, are ready at the first call, so registration doesn't
// depend on the order in which source files are initialised. All slots start out null.
GameWindowFallback& Fallback()
{
    static GameWindowFallback fallback = nullptr;
    return fallback;
}

std::array<GameWindowMaker, GW_COUNT>& Makers()
{
    static std::array<GameWindowMaker, GW_COUNT> makers{};
    return makers;
}

} // namespace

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

// The option is consulted only while the window has no console; an existing one goes to the maker
// even when the option is off, which is how ClearGame detaches it from its game by passing null.
void CGlobeScreen::BindConsole(CStratGameSeam* game)
{
    GlobeConsoleMaker maker = ConsoleMaker();
    CGUIConsoleInterpreter* existing = GetConsoleInterpreter();
    if (!maker || (!existing && !AppServices::ReadBool("enable_system_console", false)))
        return;
    CGUIConsoleInterpreter* console = maker(this, game, existing);
    // A rebound console comes back as the same pointer and is already the window's, so only a
    // different one is handed over.
    if (console != existing)
        SetConsoleInterpreter(console);
}

void CGlobeScreen::OnCustomDraw()
{
    CSceneObject* scene = m_game ? m_game->GetActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    // A camera can only have been found through a game, a scene and a view, so none of them needs
    // another test below.
    if (!camera || !plat::HasGLLibrary())
        return;
    // The window manager has set the window's viewport; the camera draws into that.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    // The camera needs the viewport before the scene is rendered with it, and the overlay follows
    // the scene so that it lies on top.
    camera->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    scene->Render();
    if (TextPrinter* printer = GetGUITextPrinter(this))
        m_game->DrawAreaOverlay(*printer, GetWidth(), GetHeight());
}

// Inside the application its answer counts even when it is null; m_tactGame is used only if the
// window's manager is not a CGameApp.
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
    // Without the GL library, or with an empty viewport, only the camera setup is left out: the
    // game's Render is still called. This differs from the globe window, which then draws nothing.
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
}

// The rectangle's y runs down from the top of the window, so each y is subtracted from the height.
// With a height of 600, the rectangle (10, 20) to (110, 70) gives (10, 580), (110, 580), (110,
// 530), (10, 530). The corners go round the edge in this order because they are drawn as a line
// loop; any other order would cross the lines.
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
    // Drawn first so that the rectangle lies over the interface.
    CScrollableWnd::Render();
    float loop[12];
    // SelectionLoop is what fills the array, so its corners may be read only after it has returned
    // true.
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
    const bool shown = CScrollableWnd::Show();
    // Dropped whatever the base's Show returned; that result is still passed on to the caller.
    m_pendingPick = nullptr;
    return shown;
}

// Works from the window's own absolute position and size and asks nothing of GL, so it can be
// called outside drawing. A missing scene is skipped.
void CTactGameScreen::SetSceneViewports()
{
    CTactGameSeam* game = GetTactGame();
    if (!game)
        return;
    for (CSceneObject* scene : {game->GetMainScene(), game->GetSecondScene()})
        if (scene)
            scene->SetViewport(GetAbsPosX(), GetAbsPosY(), GetWidth(), GetHeight());
}

void SetGameWindowFallback(GameWindowFallback maker)
{
    Fallback() = maker;
}

// An id outside the table is ignored. A second registration for an id replaces the first, and
// windows already made are not affected.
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
    // A registered maker takes precedence, even over one of the shell's own windows. If it returns
    // null, the shell's window is not tried and the request goes straight to the fallback.
    CGUIWnd* window = maker ? maker(desktop) : MakeShellWindow(id, desktop);
    if (!window && Fallback())
        window = Fallback()(id, desktop);
    if (!window) {
        // The id was checked at the top, so the table can be read here, and the file's path serves
        // as the window's name in the log.
        LogInfo("game windows: no window is registered for %s\n", WINDOW_FILES[id]);
        return nullptr;
    }
    // A game window waits hidden until a transition shows it.
    window->Hide();
    window->LoadDefinition(WINDOW_FILES[id]);
    return window;
}
