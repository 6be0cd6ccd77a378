#include "app/GameStart.h"

#include "game/equipgui/CEquipWnd.h"
#include "game/equipgui/CTactEquipWnd.h"
#include "game/unitanim/subjects/UnitAnimationLayer.h"
#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "game/items/CItem.h"
#include "game/items/ItemServices.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/grids/CCellFogGrid.h"
#include "game/map/grids/CSmokePuffs.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/dialogs/GameDateText.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CGameTime.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CSquad.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CDebriefingWnd.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/combat/CAfterShotMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/gui/cursors/GUIReplay.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "olk/Random.h"
#include "platform/PlatSocket.h"
#include "platform/PlatSystem.h"
#include "platform/PlatTime.h"

#include <ctime>
#include <string>

namespace {

constexpr const char* TITLE = "ZUN: Tessarine v1.3";
constexpr const char* DATA_ARCHIVE = "GameData.vfs";
constexpr int DATA_ARCHIVE_MODE = 65;   // read, without the digest check
constexpr const char* PATCH_MASK = "mod*.vfs";

// The log file that a keeping log sink would write: named after the machine, the player and the
// start time. This program's sink keeps nothing, so the name is only formed.
std::string FormLogFileName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "_%i-%02i-%02i_%02i-%02i-%02i.txt", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return "logs/ZUN2/LOG_" + plat::GetComputerName() + "_" + plat::GetUserName() + stamp;
}

// The window manager of the running game, whose clock the game's own clocks follow.
const GUIWndManager* g_clockManager = nullptr;

// The milliseconds of the GUI clock: the frames' time steps summed, the recorded ones in a replay.
uint32_t GuiClockMs()
{
    return g_clockManager ? g_clockManager->GetGuiClock() : 0;
}

// A replayed run's calendar: the calendar second its recording started at (the master seed is
// taken from it) moved on by the replayed frames.
int64_t ReplayCalendar()
{
    if (!g_clockManager)
        return 0;
    return int64_t(uint32_t(g_clockManager->GetRecord().randomSeed)) + int64_t(g_clockManager->GetGuiClock() / 1000);
}

// A save's real time is the calendar's, which a replay moves with its recorded frames.
int32_t SaveRealTime()
{
    return static_cast<int32_t>(plat::GetCalendarTime());
}

int64_t g_stoppedCalendar = 0;
bool g_replayCalendar = false;   // the calendar follows a replay

int64_t StoppedReplayCalendar()
{
    return g_stoppedCalendar;
}

// The game's time-dependent choices read the frames' clock, never the machine's, so that a replay
// takes them as its recording did. When a replayed game ends its calendar stands still where it was,
// for what is written on the way out.
void FollowGameClocks(GUIWndManager* manager)
{
    if (!manager && g_replayCalendar) {
        g_stoppedCalendar = ReplayCalendar();
        plat::SetCalendarSource(&StoppedReplayCalendar);
        g_replayCalendar = false;
    } else {
        g_replayCalendar = manager && manager->IsReplaying();
        plat::SetCalendarSource(g_replayCalendar ? &ReplayCalendar : nullptr);
    }
    g_clockManager = manager;
    SetUnitVoiceClock(manager ? &GuiClockMs : nullptr);
    CSaveManager::SetRealTimeSource(manager ? &SaveRealTime : nullptr);
}

} // namespace

bool InitVFS()
{
    auto* archive = new olk::CFatVirtualFileSystem(DATA_ARCHIVE, DATA_ARCHIVE_MODE);
    if (!archive->IsValid()) {
        delete archive;
        return false;
    }
    olk::g_vfs = archive;
    archive->InitPatchManager(PATCH_MASK, false);
    return true;
}

void CloseVFS()
{
    delete olk::g_vfs;
    olk::g_vfs = nullptr;
}

void ResetProcessGameState()
{
    GUITimerTable::SetGUITime(0);
    itemsvc::SetItemIdCounter(0);
    CItem::ResetCreatedTags();
    olk::SRand(1);
    CSquad::ResetTakeRandomUnit();
    CSceneGenerator::ResetDestructChoice();
    // The units' private generators of shots, misses, orders and steps, and the fog's shared pass
    // counter: a second game in the process draws and flushes as the first did.
    CTactUnit::SeedCombatRandom(1);
    CUnitMng::ResetOrderRandom();
    CCellFogGrid::ResetShared();
}

void StartGame(const char* commandLine, GameStart& start)
{
    ResetProcessGameState();
    start.app = std::make_unique<BasicApp>(nullptr, commandLine);
    const std::string logFile = FormLogFileName();
    const std::string userName = plat::GetUserName();
    const char* logFiles[] = {logFile.c_str()};
    start.app->Init(1, logFiles, 0, nullptr, 2, TITLE, userName.c_str());
    ApplyEarlyOptions(*start.app, commandLine);

    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    CGameRoot::SetTactGameFactory(&CTactGame::Create);
    CCameraMng::RegisterFactories();
    CCutscenePerformer::RegisterFactory();
    CAfterShotMng::RegisterFactory();
    CSmokePuffs::Install();
    CCellFogGrid::Install();
    SetGlobeConsoleMaker(&CGeosphereCmdTerm::MakeForWindow);
    SetGameWindowMaker(GW_GEOSPHERE, &CGeosphereWnd::Make);
    SetGameWindowMaker(GW_BRIEFING, &CBriefingWnd::Make);
    SetGameWindowMaker(GW_MANAGEMENT, &CBaseManagementWnd::Make);
    SetGameWindowMaker(GW_MYRMECOL, &CMyrmecolWnd::Make);
    SetGameWindowMaker(GW_SPACESHIP_CONSTRUCTION, &CSpaceshipConstructionWnd::Make);
    SetGameWindowMaker(GW_ZUNOPEDIA, &CZunopediaWnd::Make);
    SetGameWindowMaker(GW_ASK_MATERIAL, &CAskForMaterialWnd::Make);
    SetGameWindowMaker(GW_SEND_MATERIAL, &CSendMaterialWnd::Make);
    SetGameWindowMaker(GW_ASK_PEOPLE, &CAskForPeopleWnd::Make);
    SetGameWindowMaker(GW_TACT_GAME, &CTactGameWnd::Make);
    SetGameWindowMaker(GW_DEPLOYMENT, &CDeploymentWnd::Make);
    SetGameWindowMaker(GW_DEBRIEFING, &CDebriefingWnd::Make);
    SetGameWindowMaker(GW_TEAM_MANAGEMENT, &CEquipWnd::Make);
    SetGameWindowMaker(GW_TACT_EQUIP, &CTactEquipWnd::Make);
    SetGameDateFormatter(&FormatGameSeconds);
    InstallUnitAnimation();
    start.game = new CGameApp;
    start.game->CreateProfileManager();

    auto* archive = static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs);
    start.options = ReadWindowOptions(*start.app, archive && archive->HasPatches());
    if (start.options.useRemoteData && !plat::net::NetStartup())
        OLK_REPORT("Unable to init WSA\n");
    start.window = CreateMainWindow(*start.app, start.options, start.game);
    FollowGameClocks(start.window ? start.window->GetGUIWndManager() : nullptr);
}

void StopGame(GameStart& start)
{
    if (start.options.useRemoteData && !plat::net::NetCleanup())
        OLK_REPORT("Unable to close WSA\n");
    FollowGameClocks(nullptr);
    start.window = nullptr;
    start.game = nullptr;
    start.app.reset();
}
