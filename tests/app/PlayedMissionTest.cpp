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
// info where it stands, and no other unit does. And the tutorial mission with the debug console
// allowed: opened with the grave key, its lines typed and sent with Enter, their effects seen on the
// screen and in the mission.

#include "app/GameStart.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CGameApp.h"
#include "tests/game/tact/TutorialOpening.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "game/units/auras/CAuraManager.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatSdlNative.h"
#include "platform/PlatWindow.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScratchFolder.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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
        std::string why;
        ASSERT_TRUE(privatedisplay::Use(&why)) << "Xvfb did not start: " << why;
        CopyRunFile("GameData.vfs");
        CopyRunFile("Localization/LocalizationPack.vfs");
        WriteHostFile("config.cfg", "STRUCT \"root\"\r\n"
                                    "    KEY \"nosound\" BOOL TRUE\r\n"
                                    "END_OF_STRUCT \"root\"\r\n");
        ASSERT_TRUE(InitVFS());
        ASSERT_TRUE(plat::Startup(plat::Backend::Sdl)) << plat::GetLastErrorText();
        m_platform = true;
        StartGame(StartLine().c_str(), start);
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
    virtual std::string StartLine() const { return "--option nointro=true --option fullscreen=false"; }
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
            PumpOnce();
    }
    // One turn of the main loop. A tutorial game's opening (the landing's scene and topic) is passed
    // over: these tests try other matters of the mission, which the opening would cover.
    void PumpOnce()
    {
        if (m_tutorial)
            tacttest::SkipTutorialOpeningOnceLoaded(*start.game);
        start.app->PumpMessage();
    }
    // The main loop until the condition holds, at most the milliseconds; whether it held.
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            PumpOnce();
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
        m_tutorial = tutorial;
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
    bool m_tutorial = false;   // the game was begun with the tutorial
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
        if (soldier->planMarkers) {
            for (const CPlanMarkers::SMarker& m : soldier->planMarkers->GetMarkers())
                EXPECT_GE(m.index, soldier->GetPlan().Begin()) << "a finished step's marker is left";
        }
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
        for (int unit = 0; unit < seam->GetUnitCount(); ++unit) {
            if (seam->IsPlaced(unit) && !seam->IsModelHidden(unit)) {
                EXPECT_TRUE(shown[size_t(unit)]) << "unit " << unit << " has no display";
            }
        }
    }

    ScratchFolder folder;
    GameStart start;
    unsigned long m_xWindow = 0;
    std::string m_xDisplay;
    bool m_platform = false;
};

// The same program with the debug console allowed ("enable_system_console"): the grave key opens it,
// a line is typed into it and sent with Enter, and the grave key closes it again.
class PlayedConsole : public PlayedMission
{
protected:
    std::string StartLine() const override
    {
        return PlayedMission::StartLine() + " --option enable_system_console=true";
    }
    void Command(const std::string& line)
    {
        CGUIWnd* console = start.game->GetConsoleWnd();
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(console->IsHidden());
        Xdo("key grave");
        ASSERT_FALSE(console->IsHidden()) << "the grave key did not open the console";
        Xdo("type --delay 5 '" + line + "'");
        Xdo("key Return");
        Xdo("key grave", 700);
        ASSERT_TRUE(console->IsHidden()) << "the grave key did not close the console";
    }

    // The window's pixels as the X server shows them (0xRRGGBB, row 0 at the top), kept as a
    // picture in the pictures folder too.
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
        // The share of the box's pixels that differ from the other picture's.
        double DifferingShare(const Picture& other, int x, int y, int w, int h) const
        {
            int differing = 0, all = 0;
            for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
                for (int column = std::max(x, 0); column < std::min(x + w, width); ++column) {
                    ++all;
                    differing += At(column, row) != other.At(column, row) ? 1 : 0;
                }
            return all ? double(differing) / all : 0.0;
        }
    };
    Picture Grab(const char* keepAs)
    {
        Screenshot(keepAs);
        Picture picture;
        Display* display = XOpenDisplay(m_xDisplay.c_str());
        if (!display)
            return picture;
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, m_xWindow, &attributes);
        if (XImage* image = XGetImage(display, m_xWindow, 0, 0, unsigned(attributes.width),
                                      unsigned(attributes.height), AllPlanes, ZPixmap)) {
            picture.width = attributes.width;
            picture.height = attributes.height;
            picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] =
                        uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
            XDestroyImage(image);
        }
        XCloseDisplay(display);
        return picture;
    }
    // The named control's box in the window.
    struct Box
    {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Box BoxOf(const char* name)
    {
        auto* window = dynamic_cast<CTactGameWnd*>(start.game->GetTactGameWnd());
        CGUIWnd* control = window ? CGUIWnd::AsWnd(window->FindChild(name)) : nullptr;
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return Box{};
        return Box{control->GetAbsoluteX(), control->GetAbsoluteY(), control->GetWidth(), control->GetHeight()};
    }
    // The pixel of a passable field a few fields from the middle of the window; false when none
    // was found under the pointer.
    bool FindFreeField(int& x, int& y)
    {
        const int cx = start.window->GetWidth() / 2, cy = start.window->GetHeight() / 2;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {120, 60}, {-120, 60}, {120, -60}, {-120, -60}, {200, 0},
                                     {-200, 0}, {0, 120}, {0, -120}}) {
            MoveTo(cx + dx, cy + dy);
            const SFieldId field = Game()->GetFieldUnderCursor();
            if (field.pId >= 0 && Game()->GetUnitSeam()->IsPassable(field, 0, 0x4000)) {
                x = cx + dx;
                y = cy + dy;
                return true;
            }
        }
        return false;
    }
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


// The debug console of the tutorial mission, typed as a tester types it: the debug buttons, the
// interface switched off and on, a status effect and the animation file of the target unit, the
// clear colour, the textures' scale and units made by clicks.
TEST_F(PlayedConsole, TypedLinesSwitchTheMissionsDisplayAndMakeUnits)
{
    ASSERT_NO_FATAL_FAILURE(NewGame(true));
    ASSERT_TRUE(WaitForMission(120000)) << "the tutorial mission did not start";
    Pump(1000);
    auto* window = dynamic_cast<CTactGameWnd*>(start.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);

    // The debug buttons are drawn where their container stands.
    const Box debug = BoxOf("ContainerDebug");
    const Picture plain = Grab("running-console-plain.png");
    ASSERT_GT(plain.width, 0);
    ASSERT_NO_FATAL_FAILURE(Command("switch_debug_buttons"));
    EXPECT_TRUE(window->IsDebugContainerShown());
    const Picture buttons = Grab("running-console-debug-buttons.png");
    EXPECT_GT(buttons.DifferingShare(plain, debug.x, debug.y, debug.w, debug.h), 0.2)
        << "the debug buttons are not drawn";
    ASSERT_NO_FATAL_FAILURE(Command("switch_debug_buttons"));
    EXPECT_FALSE(window->IsDebugContainerShown());

    // The interface goes, with the soldiers' panels and the 3D cursor, and comes back.
    const Box faces = BoxOf("ContainerFacePanel");
    CTactSceneInterfaceMng* cursor = Game()->GetSceneInterfaceMng();
    ASSERT_NE(cursor, nullptr);
    const Picture with = Grab("running-console-interface.png");
    ASSERT_NO_FATAL_FAILURE(Command("interface"));
    EXPECT_TRUE(window->IsInterfaceHidden());
    EXPECT_FALSE(cursor->cursorVisible);
    for (int kind = 0; kind < CTactSceneInterfaceMng::CURSORS; ++kind) {
        if (SceneNode* node = cursor->GetEntry(kind).node) {
            EXPECT_TRUE(node->IsHidden()) << "cursor " << kind;
        }
    }
    const Picture without = Grab("running-console-no-interface.png");
    EXPECT_GT(without.DifferingShare(with, faces.x, faces.y, faces.w, faces.h), 0.3)
        << "the soldiers' panels are still drawn";
    ASSERT_NO_FATAL_FAILURE(Command("interface"));
    EXPECT_FALSE(window->IsInterfaceHidden());
    EXPECT_TRUE(cursor->cursorVisible);
    const Picture back = Grab("running-console-interface-back.png");
    EXPECT_GT(back.DifferingShare(without, faces.x, faces.y, faces.w, faces.h), 0.3)
        << "the soldiers' panels did not come back";

    // Burning started on the target unit (the first selected, with the pointer over no unit) shows
    // its icon in his soldier panel.
    int slot = -1;
    for (int s = 0; s < CUnitMng::SLOTS && slot < 0; ++s)
        if (Units()->IsSlotUnitPlaced(s) && window->GetSoldierSlot(s).panel)
            slot = s;
    ASSERT_GE(slot, 0);
    CGUIWnd* panel = window->GetSoldierSlot(slot).panel;
    Click(panel->GetAbsoluteX() + panel->GetWidth() / 2, panel->GetAbsoluteY() + 8, 1);
    CTactUnit* soldier = Units()->GetSlotUnit(slot);
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(Game()->GetUnitSeam()->IsSelected(Game()->GetUnitSeam()->GetSlotUnit(slot)))
        << "a click on the soldier's panel did not select him";
    // The status icons shown are the leading containers of the slot's chain.
    const auto shownIcons = [&] {
        int n = 0;
        for (CGUIWnd* container : window->GetSoldierSlot(slot).effects) {
            if (!container || container->IsHidden())
                break;
            ++n;
        }
        return n;
    };
    const int iconsBefore = shownIcons();
    const int slotsBefore = soldier->GetAuras().gui.GetSlotCount();
    const Picture unburnt = Grab("running-console-unburnt.png");
    ASSERT_NO_FATAL_FAILURE(Command("aura_burn_unit"));
    EXPECT_EQ(soldier->GetAuras().burning.subauras.size(), 1u);
    ASSERT_EQ(soldier->GetAuras().gui.GetSlotCount(), slotsBefore + 1);
    EXPECT_EQ(soldier->GetAuras().gui.GetSlotType(slotsBefore), 2) << "the burning icon";
    ASSERT_EQ(shownIcons(), iconsBefore + 1) << "no new status icon in the soldier's panel";
    // The icon is drawn in the burning status's look where the panel showed nothing before.
    CGUIWnd* icon = CGUIWnd::AsWnd(window->GetSoldierSlot(slot).effects[size_t(iconsBefore)]->FindDirectChild("EffectIcon"));
    ASSERT_NE(icon, nullptr);
    const Picture burning = Grab("running-console-burning.png");
    EXPECT_GT(burning.DifferingShare(unburnt, icon->GetAbsoluteX() + 2, icon->GetAbsoluteY() + 2, icon->GetWidth() - 4,
                                     icon->GetHeight() - 4),
              0.8)
        << "the burning icon is not drawn";

    // His animation written below "debug/", read back into a new planner that his body takes.
    ASSERT_NE(soldier->animation, nullptr);
    const CAnimPlanner* planner = soldier->animation->GetPlanner();
    ASSERT_NE(planner, nullptr);
    ASSERT_NO_FATAL_FAILURE(Command("rec_anim debug/anim.txt"));
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size("debug/anim.txt", error), 0u) << error.message();
    EXPECT_NE(soldier->animation->GetPlanner(), planner) << "the body kept its planner";
    EXPECT_NE(soldier->animation->GetPlanner(), nullptr);

    // Where nothing is drawn the clear colour shows.
    ASSERT_NO_FATAL_FAILURE(Command("disable_draw"));
    ASSERT_NO_FATAL_FAILURE(Command("bg_color 255 0 0"));
    const Picture red = Grab("running-console-red.png");
    EXPECT_EQ(red.At(red.width / 2, red.height / 2), 0xFF0000u);
    ASSERT_NO_FATAL_FAILURE(Command("enable_draw"));
    ASSERT_NO_FATAL_FAILURE(Command("bg_color 0 0 0"));

    // The textures' scale: a power of two of the argument's low five bits, at most 8.
    TextureManager* textures = start.window->GetTextureManager();
    ASSERT_NE(textures, nullptr);
    for (const auto& [line, scale] : {std::pair{"set_texs_scale 3", 8}, {"set_texs_scale 33", 2},
                                      {"set_texs_scale 31", 256}, {"set_texs_scale 0", 1}}) {
        ASSERT_NO_FATAL_FAILURE(Command(line));
        EXPECT_EQ(textures->GetTextureScale(), scale) << line;
    }

    // One unit from the next action click (the right button) on a field, and the mouse gives orders
    // again; then one a click until the series ends.
    CTactUnitSeam* seam = Game()->GetUnitSeam();
    const int units = seam->GetUnitCount();
    ASSERT_NO_FATAL_FAILURE(Command("add_unit Humans Male foo"));
    EXPECT_EQ(Game()->GetMouseActionMode(), 3);
    int x = 0, y = 0;
    ASSERT_TRUE(FindFreeField(x, y)) << "no free field under the pointer";
    Click(x, y, 3);
    EXPECT_EQ(seam->GetUnitCount(), units + 1);
    EXPECT_EQ(Game()->GetMouseActionMode(), 4);
    Click(x, y, 3);
    EXPECT_EQ(seam->GetUnitCount(), units + 1) << "a second click makes no unit";
    ASSERT_NO_FATAL_FAILURE(Command("begin_add_units Humans Male foo"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(FindFreeField(x, y));
        Click(x, y, 3);
        EXPECT_EQ(seam->GetUnitCount(), units + 2 + i);
        EXPECT_EQ(Game()->GetMouseActionMode(), 3);
    }
    ASSERT_NO_FATAL_FAILURE(Command("end_add_units"));
    EXPECT_EQ(Game()->GetMouseActionMode(), 4);
    Screenshot("running-console-units.png");
}
