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
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIControl.h"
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
#include <cstring>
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

// Reads one panel block of an equipment window's definition as a plain container of the same
// name, added to the window the custom block is read for (the originator of a nested block, or the
// window itself): 1 read, 0 not a panel keyword of the table, -1 a faulty block.
int ReadPanelBlockAsContainer(CGUIWnd& window, Loader& loader, KeywordTable& table)
{
    loader.SetKeywordTable(table);
    if (loader.ReadKeyword() < 1)
        return 0;
    CGUIWnd* container = window.GetCustomChildOriginator() ? window.GetCustomChildOriginator() : &window;
    auto* panel = new CGUIControl(container);
    panel->MakeContainer();
    if (panel->ReadDefinition(loader) != 0) {
        delete panel;
        return -1;
    }
    container->AddChild(panel, true);
    return 1;
}

// The team screen when the game registers no window of its own: its definition's panel blocks
// are read as plain containers of the same names, so that the definition reads whole and the
// screen can be shown and left. It changes nobody's equipment.
class CTeamStandIn : public CTeamScreen
{
public:
    explicit CTeamStandIn(GUIScreen* desktop) : CTeamScreen(desktop) { SetCustomChildrenByParent(true); }

    int ReadCustomChild(Loader& loader) override
    {
        static KeywordTable table = {{1, "DUMMY_ITEM_PANEL"},   {2, "ITEM_PANEL"},          {3, "EQUIP_PANEL"},
                                     {4, "XICHT_PANEL"},        {5, "SOLDIER_PANEL"},       {6, "INVENTORY_PANEL"},
                                     {7, "UNIT_ATTRS_PANEL"},   {8, "UNIT_TRAINING_PANEL"}, {9, "UNIT_CAREER_PANEL"}};
        return ReadPanelBlockAsContainer(*this, loader, table);
    }
    bool IsDerivedFrom(const char* name) const override
    {
        return (name && std::strcmp(name, "CGUIWnd") == 0) || CTeamScreen::IsDerivedFrom(name);
    }
};

// The mission's equipment screen when the tactical layer registers none: its panel blocks read as
// plain containers, as the team screen's do.
class CTactEquipStandIn : public CTactEquipScreen
{
public:
    explicit CTactEquipStandIn(GUIScreen* desktop) : CTactEquipScreen(desktop) { SetCustomChildrenByParent(true); }

    int ReadCustomChild(Loader& loader) override
    {
        static KeywordTable table = {{1, "TACT_INVENTORY_PANEL"}, {2, "CONTAINER_SQUAD_PANEL"}, {3, "EQUIP_PANEL"},
                                     {4, "ITEM_PANEL"},           {5, "DUMMY_ITEM_PANEL"},      {6, "UNIT_ATTRS_PANEL"},
                                     {7, "TACT_XICHT_PANEL"},     {8, "HAND_PANEL"}};
        return ReadPanelBlockAsContainer(*this, loader, table);
    }
    bool IsDerivedFrom(const char* name) const override
    {
        return (name && std::strcmp(name, "CGUIWnd") == 0) || CTactEquipScreen::IsDerivedFrom(name);
    }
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
    case GW_TACT_EQUIP: return new CTactEquipStandIn(desktop);
    case GW_TACT_GAME: return new CTactGameScreen(desktop);
    case GW_ZUNOPEDIA: return new CZunopediaScreen(desktop);
    case GW_MAIN_MENU: return new CMainMenuWnd(desktop);
    case GW_OPTIONS: return new COptionsWnd(desktop);
    case GW_CINEMATICS: return new CCinematicsWnd(desktop);
    case GW_PROFILES: return new CProfilesWnd(desktop);
    case GW_LOADING_SCREEN: return new CLoadingScreenWnd(desktop);
    case GW_SYSTEM_MENU: return new CSystemMenuWnd(desktop);
    case GW_DEPLOYMENT: return new CDeploymentScreen(desktop);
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
    CScrollableWnd::Render();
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
    const bool shown = CScrollableWnd::Show();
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
