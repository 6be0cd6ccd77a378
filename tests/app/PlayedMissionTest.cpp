// The program's own start on the packed data, played through the X server as a person plays it: the
// pointer moved and its buttons pressed, keys pressed and let go by xdotool (the XTest extension),
// never by messages handed to the program. Each test process owns a virtual display, so that tests
// running side by side never take each other's pointer.
//
// The roads: the tutorial mission from the main menu, where a soldier is sent to a field while the
// tutorial's cutscene shows its actor; and a new game's first mission launched from its briefing,
// which starts with the story's landing cutscene. In both, after the cutscene the camera is the
// player's again: the arrow keys move it, and a soldier clicked and sent by a right click stands at
// the clicked field a few seconds later (in the tutorial). Each unit the player sees carries its radial
// info where it stands, and no other unit does.

#include "app/GameStart.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatSdlNative.h"
#include "platform/PlatWindow.h"
#include "tests/support/ScratchFolder.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A virtual X display of 1024 x 768 for this process, chosen by the server itself, named by DISPLAY
// from then on. The server lives as long as the process (it is told to end when the process does):
// the platform layer may keep its connection open until the process exits.
class PrivateDisplay
{
public:
    static bool Start()
    {
        // Without a server of its own the test plays on the display it was given, if any.
        static const std::string given = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        static const bool started = Launch();
        if (!started && !given.empty())
            setenv("DISPLAY", given.c_str(), 1);
        return started || !given.empty();
    }

private:
    static bool Launch()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const pid_t parent = getpid();
        const pid_t server = fork();
        if (server == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        ssize_t length = server > 0 ? read(fds[0], buffer, sizeof(buffer) - 1) : -1;
        close(fds[0]);
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == ' '))
            buffer[--length] = '\0';
        if (length <= 0)
            return false;
        const std::string name = std::string(":") + buffer;
        setenv("DISPLAY", name.c_str(), 1);
        // The server answers once it has set up its screen: its first connection is waited for.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (Display* display = XOpenDisplay(name.c_str())) {
                XCloseDisplay(display);
                return true;
            }
            usleep(100000);
        }
        return false;
    }
};

bool HasXdotool()
{
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

void CopyRunFile(const char* name)
{
    const std::filesystem::path target(name);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(TESSARINE_RUN_DIR) / name, target,
                               std::filesystem::copy_options::overwrite_existing);
}

double Distance2D(const Vector3& a, const Vector3& b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// The running program on its own display with a player's hands.
class PlayedMission : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasXdotool())
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(PrivateDisplay::Start()) << "Xvfb did not start";
        CopyRunFile("GameData.vfs");
        CopyRunFile("Localization/LocalizationPack.vfs");
        WriteHostFile("config.cfg", "STRUCT \"root\"\r\n"
                                    "    KEY \"nosound\" BOOL TRUE\r\n"
                                    "END_OF_STRUCT \"root\"\r\n");
        ASSERT_TRUE(InitVFS());
        ASSERT_TRUE(plat::Startup(plat::Backend::Sdl)) << plat::GetLastErrorText();
        m_platform = true;
        StartGame("--option nointro=true --option fullscreen=false", start);
        ASSERT_NE(start.game, nullptr);
        start.app->SetRealTime(true);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* window = plat::detail::SdlWindowOf(start.window->GetWindowHandle());
        ASSERT_TRUE(window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11);
        m_xWindow = static_cast<unsigned long>(info.info.x11.window);
        // The platform layer may have kept the display it opened first in this process: xdotool goes
        // to the display the window is on.
        m_xDisplay = DisplayString(info.info.x11.display);
        Pump(500);
    }
    void TearDown() override
    {
        if (start.app)
            StopGame(start);
        CloseVFS();
        if (m_platform)
            plat::Shutdown();
    }

    // The program's main loop for the milliseconds: messages taken and frames run.
    void Pump(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            start.app->PumpMessage();
    }
    // The main loop until the condition holds, at most the milliseconds; whether it held.
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            start.app->PumpMessage();
        }
        return true;
    }

    // xdotool's commands, then a few frames for the program to take the events.
    void Xdo(const std::string& commands, int pumpMs = 300)
    {
        const std::string line = "DISPLAY='" + m_xDisplay + "' xdotool " + commands + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        Pump(pumpMs);
    }
    void MoveTo(int x, int y, int pumpMs = 300)
    {
        Xdo("mousemove --window " + std::to_string(m_xWindow) + " " + std::to_string(x) + " " + std::to_string(y),
            pumpMs);
    }
    void Click(int x, int y, int button)
    {
        MoveTo(x, y, 200);
        Xdo("click " + std::to_string(button));
    }
    // A left click on the middle of the named control of the window.
    void ClickControl(CGUIWnd* window, const char* name)
    {
        ASSERT_NE(window, nullptr);
        auto* control = CGUIWnd::AsWnd(window->FindChild(name));
        ASSERT_NE(control, nullptr) << name;
        Click(control->GetAbsoluteX() + control->GetWidth() / 2, control->GetAbsoluteY() + control->GetHeight() / 2, 1);
    }

    // Main menu, "New game", a profile name typed, the tutorial box as asked, OK.
    void NewGame(bool tutorial)
    {
        ASSERT_EQ(start.game->GetState(), CGameApp::asMainMenu);
        ClickControl(start.game->GetMainMenuWnd(), "ButtonStartNewGame");
        ASSERT_TRUE(PumpUntil([&] { return start.game->GetState() != CGameApp::asMainMenu; }, 5000));
        CGUIWnd* profiles = start.game->GetProfilesWnd();
        ASSERT_NE(profiles, nullptr);
        ClickControl(profiles, "Editbox");
        Xdo("key ctrl+a BackSpace");
        Xdo("type Ann");
        if (!tutorial)
            ClickControl(profiles, "CheckboxRunTutorial");
        ClickControl(profiles, "ButtonOK");
    }

    CTactGame* Game() const { return CTactGame::GetCurrent(); }
    CUnitMng* Units() const
    {
        CTactGame* game = Game();
        return game ? dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT)) : nullptr;
    }
    CCameraMng* Cameras() const { return Game() ? Game()->GetCameraMng() : nullptr; }
    // The whole screen as a picture in the pictures folder, for a person to look at.
    void Screenshot(const char* name)
    {
        std::error_code error;
        std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
        const std::string line = "command -v import >/dev/null 2>&1 && DISPLAY='" + m_xDisplay +
                                 "' import -window root '" + TESSARINE_PICTURE_DIR + "/" + name + "' >/dev/null 2>&1";
        (void)std::system(line.c_str());
    }
    bool CutsceneRunning() const
    {
        const CCutscenePerformer* performer = Game() ? Game()->GetCutscenePerformer() : nullptr;
        return performer && performer->IsRunning();
    }

    bool WaitForMission(int milliseconds)
    {
        return PumpUntil([&] { return start.game->GetState() == CGameApp::asTacticalGame && Game() &&
                                      Game()->IsSceneReady(); },
                         milliseconds);
    }

    // The pixel of the window where the point of the main scene is drawn; false when behind the
    // camera or outside the window.
    bool PixelOf(const Vector3& point, int& x, int& y) const
    {
        CTactScene* scene = Game() ? Game()->FindActiveScene() : nullptr;
        UScene* engine = scene ? scene->GetScene() : nullptr;
        if (!engine || !engine->GetCurrentCamera())
            return false;
        float sx = -1.0f, sy = -1.0f, depth = 0.0f;
        engine->ProjectPoint(point, &sx, &sy, &depth);
        x = int(std::lround(sx));
        y = start.window->GetHeight() - int(std::lround(sy));
        return x > 8 && y > 8 && x < start.window->GetWidth() - 8 && y < start.window->GetHeight() - 8;
    }

    Vector3 CameraEye() const
    {
        Vector3 eye(0.0f, 0.0f, 0.0f);
        if (SceneCamera* camera = Cameras() ? Cameras()->GetActiveCamera() : nullptr)
            camera->GetEyePosition(eye);
        return eye;
    }

    // The arrow key held for a while moves the camera.
    void ExpectArrowKeysMoveTheCamera()
    {
        ASSERT_NE(Cameras(), nullptr);
        EXPECT_NE(Cameras()->GetMode(), CCameraMng::CUTSCENE);
        for (const char* key : {"Left", "Up"}) {
            SCOPED_TRACE(key);
            const Vector3 before = CameraEye();
            Xdo(std::string("keydown ") + key, 700);
            Xdo(std::string("keyup ") + key, 300);
            const Vector3 after = CameraEye();
            EXPECT_GT(Distance2D(before, after), 10.0) << "the camera did not move";
        }
    }

    // The first placed soldier of the squad clicked, a passable field some way off found under the
    // pointer and clicked with the right button, the game let go (Enter); then, once any cutscene
    // his walk brings has ended, he stands on that field.
    void SendASoldierAndSeeHimArrive()
    {
        CUnitMng* units = Units();
        ASSERT_NE(units, nullptr);
        CTactUnitSeam* seam = Game()->GetUnitSeam();
        ASSERT_NE(seam, nullptr);
        // A soldier of the group at the capsule: the one with the most squad mates near him (a
        // cutscene may have taken one as its actor and left him elsewhere).
        int slot = -1;
        int bestMates = -1;
        for (int s = 0; s < CUnitMng::SLOTS; ++s) {
            Vector3 p;
            if (!units->IsSlotUnitPlaced(s) || !seam->GetUnitPosition(seam->GetSlotUnit(s), p))
                continue;
            int mates = 0;
            for (int o = 0; o < CUnitMng::SLOTS; ++o) {
                Vector3 q;
                mates += o != s && units->IsSlotUnitPlaced(o) && seam->GetUnitPosition(seam->GetSlotUnit(o), q) &&
                         Distance2D(p, q) < 200.0;
            }
            if (mates > bestMates) {
                bestMates = mates;
                slot = s;
            }
        }
        ASSERT_GE(slot, 0);
        const int index = seam->GetSlotUnit(slot);
        CTactUnit* soldier = units->GetSlotUnit(slot);
        ASSERT_TRUE(index >= 0 && soldier);

        // The camera is brought onto him first, as a player who clicked his portrait would have it.
        Vector3 body;
        ASSERT_TRUE(seam->GetUnitPosition(index, body));
        Vector3 chest(body.x, body.y, body.z + 40.0f);
        int sx = 0, sy = 0;
        ASSERT_TRUE(PixelOf(chest, sx, sy)) << "the soldier is not in the picture";
        Click(sx, sy, 1);
        ASSERT_TRUE(seam->IsSelected(index)) << "a left click on the soldier did not select him";
        // His selection marker is shown and highlighted.
        ASSERT_TRUE(soldier->selectionMarker && soldier->selectionMarker->GetNode());
        EXPECT_EQ(soldier->selectionMarker->GetState(), 1);
        EXPECT_FALSE(soldier->selectionMarker->GetNode()->IsHidden());

        // A field under the pointer that he can walk to, a few fields from where he stands.
        const SFieldId from = soldier->currentData->field;
        SFieldId target;
        int tx = 0, ty = 0;
        for (const auto& [dx, dy] : {std::pair{160, 120}, {-160, 120}, {160, -60}, {-160, -60}, {220, 40},
                                     {-220, 40}, {100, 180}, {-100, 180}, {0, 150}, {250, -100}, {-250, -100}}) {
            MoveTo(sx + dx, sy + dy);
            const SFieldId field = Game()->GetFieldUnderCursor();
            Vector3 point;
            if (field.pId >= 0 && !(field == from) && seam->IsPassable(field, 0, 0x4000) &&
                seam->GetFootprintWorldPoint(field, point) && Distance2D(point, body) > 90.0) {
                target = field;
                tx = sx + dx;
                ty = sy + dy;
                break;
            }
        }
        ASSERT_GE(target.pId, 0) << "no walkable field found under the pointer near the soldier";
        Click(tx, ty, 3);
        // The field's footprint point is a corner of the 50-unit field: a body standing on the field
        // is within the half diagonal of it (35), one on a neighbouring field farther.
        Vector3 goal;
        ASSERT_TRUE(seam->GetFootprintWorldPoint(target, goal));
        // The order's markers: walk segments, the last one the plan's end, which reaches the target,
        // and the facing arrow there.
        ASSERT_TRUE(soldier->planMarkers);
        const std::vector<CPlanMarkers::SMarker>& markers = soldier->planMarkers->GetMarkers();
        ASSERT_FALSE(markers.empty());
        EXPECT_EQ(markers.front().model, CPlanMarkers::FINAL_FACING);
        const auto end = std::find_if(markers.begin(), markers.end(),
                                      [](const CPlanMarkers::SMarker& m) { return m.model == CPlanMarkers::END; });
        ASSERT_NE(end, markers.end()) << "no plan-end marker";
        const CAtomicPlan* endStep = soldier->GetPlan().At(end->index);
        ASSERT_NE(endStep, nullptr);
        EXPECT_TRUE(endStep->targetField == target);
        for (const CPlanMarkers::SMarker& m : markers)
            EXPECT_FALSE(m.node->IsHidden());
        Screenshot("running-plan-markers.png");
        Xdo("key Return");
        // The game pauses itself when something happens (an enemy comes into view, say): the player
        // lets it go on again.
        auto lastGo = std::chrono::steady_clock::now();
        const bool arrived = PumpUntil(
            [&] {
                Vector3 now;
                if (!CutsceneRunning() && soldier->currentData->field == target &&
                    seam->GetUnitPosition(index, now) && Distance2D(now, goal) < 40.0)
                    return true;
                if (!Game()->IsClockRunning() && !CutsceneRunning() &&
                    std::chrono::steady_clock::now() - lastGo > std::chrono::seconds(2)) {
                    Xdo("key Return");
                    lastGo = std::chrono::steady_clock::now();
                }
                return false;
            },
            60000);
        // The walk's markers went with its steps (unless the tutorial's cutscene took his markers).
        if (soldier->planMarkers)
            for (const CPlanMarkers::SMarker& m : soldier->planMarkers->GetMarkers())
                EXPECT_GE(m.index, soldier->GetPlan().Begin()) << "a finished step's marker is left";
        Vector3 now;
        seam->GetUnitPosition(index, now);
        EXPECT_TRUE(arrived) << "he stands on field " << soldier->currentData->field.pId << ","
                             << soldier->currentData->field.x << "," << soldier->currentData->field.y << " at "
                             << now.x << "," << now.y << "; clicked " << target.pId << "," << target.x << ","
                             << target.y << " at " << goal.x << "," << goal.y;
    }

    // Every radial info shown belongs to a unit whose body the scene shows, and its ring stands on
    // the unit where it is now (a half field's offset and the shift of half the radius aside);
    // every unit with a shown body has its display.
    void ExpectRadialInfosOnTheirUnits()
    {
        auto* window = dynamic_cast<CTactGameWnd*>(start.game->GetTactGameWnd());
        ASSERT_NE(window, nullptr);
        CTactUnitSeam* seam = Game()->GetUnitSeam();
        std::vector<bool> shown(size_t(seam->GetUnitCount()), false);
        for (const CRadialInfo* info : window->GetRadialInfos()) {
            if (info->IsHidden())
                continue;
            const int unit = info->GetUnit();
            ASSERT_TRUE(unit >= 0 && unit < seam->GetUnitCount());
            shown[size_t(unit)] = true;
            EXPECT_FALSE(seam->IsModelHidden(unit)) << "unit " << unit << " is not to be seen";
            Vector3 at;
            int x = 0, y = 0;
            if (!seam->GetUnitPosition(unit, at) || !PixelOf(at, x, y))
                continue;
            EXPECT_NEAR(info->GetCentreX(), x, 20) << "unit " << unit;
            EXPECT_NEAR(info->GetCentreY(), y + info->GetRadius() * 0.5f, 20) << "unit " << unit;
        }
        for (int unit = 0; unit < seam->GetUnitCount(); ++unit)
            if (seam->IsPlaced(unit) && !seam->IsModelHidden(unit))
                EXPECT_TRUE(shown[size_t(unit)]) << "unit " << unit << " has no display";
    }

    ScratchFolder folder;
    GameStart start;
    unsigned long m_xWindow = 0;
    std::string m_xDisplay;
    bool m_platform = false;
};

}   // namespace

// The tutorial mission from the main menu. The soldier's first walk brings the tutorial's cutscene,
// which shows its actor close up; when it has ended the soldier stands where he was sent and the
// camera answers the arrow keys.
TEST_F(PlayedMission, TheTutorialsSoldierWalksAndTheCameraIsThePlayersAfterItsCutscene)
{
    ASSERT_NO_FATAL_FAILURE(NewGame(true));
    ASSERT_TRUE(WaitForMission(120000)) << "the tutorial mission did not start";
    Pump(1000);
    ASSERT_NO_FATAL_FAILURE(SendASoldierAndSeeHimArrive());
    Pump(300);
    ExpectRadialInfosOnTheirUnits();
    ExpectArrowKeysMoveTheCamera();
}

// A new game without the tutorial: the strategic clock at its fastest until the first mission
// appears, its briefing, and Launch. The landing cutscene plays; then the map is shown through the
// player's camera, which the arrow keys move.
TEST_F(PlayedMission, AMissionLaunchedFromItsBriefingShowsTheMapAndAnswers)
{
    ASSERT_NO_FATAL_FAILURE(NewGame(false));
    ASSERT_TRUE(PumpUntil([&] { return start.game->GetState() == CGameApp::asGeosphere; }, 60000));
    auto* globeWindow = dynamic_cast<CGeosphereWnd*>(start.game->GetGeosphereWnd());
    ASSERT_NE(globeWindow, nullptr);
    CStratGame* strat = globeWindow->GetStratGame();
    ASSERT_NE(strat, nullptr);
    // The game's new-research messages stop the clock until answered; this player has them off
    // (set after the new profile's options were read).
    start.app->GetConfig()->SetBool("strategic/event/development_available/pause", false);
    Pump(500);
    ClickControl(globeWindow, "ButtonSpeed03");
    CMission* first = nullptr;
    auto shown = [&] {
        for (int m = 0; m < strat->missionManager.GetMissionCount() && !first; ++m)
            if (CMission* mission = strat->missionManager.GetMission(m); mission && mission->shown)
                first = mission;
        return first != nullptr;
    };
    // Should the clock stop, he starts it again.
    auto playing = [&] {
        if (shown())
            return true;
        if (strat->gameSpeedStep == 0 && !strat->globeScriptMode && !globeWindow->IsDisabled())
            ClickControl(globeWindow, "ButtonSpeed03");
        return false;
    };
    ASSERT_TRUE(PumpUntil(playing, 180000)) << "no mission appeared by " << strat->time.time;
    ClickControl(globeWindow, "ButtonStop");
    // The marker's place on the globe is the mission's point (a click there opens its briefing).
    const GeoPoint* point = globeWindow->GetGeosphere()->geoGameStruct.geoPointsList.Get(first->geoPointId);
    ASSERT_NE(point, nullptr);
    globeWindow->ClickGlobeAt(point->longitude, point->latitude, false);
    ASSERT_TRUE(PumpUntil([&] { return start.game->GetState() == CGameApp::asBriefing; }, 10000));
    Pump(500);
    ClickControl(start.game->GetBriefingWnd(), "ButtonLaunch");
    // The mission's deployment: its first landing point is offered and confirmed.
    ASSERT_TRUE(PumpUntil([&] { return start.game->GetState() == CGameApp::asDeployment; }, 120000));
    Pump(500);
    ClickControl(start.game->GetDeploymentWnd(), "ButtonDone");
    ASSERT_TRUE(WaitForMission(120000)) << "the mission did not start";

    // The landing cutscene shows its actor; once it has ended the camera is the player's.
    ASSERT_TRUE(PumpUntil([&] { return !CutsceneRunning(); }, 30000)) << "the landing cutscene does not end";
    Pump(500);
    ASSERT_NE(Cameras(), nullptr);
    EXPECT_EQ(Cameras()->GetMode(), CCameraMng::GAME);
    ExpectRadialInfosOnTheirUnits();
    ExpectArrowKeysMoveTheCamera();
    Pump(300);
    ExpectRadialInfosOnTheirUnits();
}

