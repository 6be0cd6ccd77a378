// The globe window: the strategic clock from its timer, the screen transitions, the input
// mechanisms, the model's requests and the status panels, on a small definition of the test's.

#include "game/globe/geosphere/SubTerritory.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/missions/StrategicAIGlobe.h"
#include "tests/game/globe/GlobeTestWorld.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "game/stratgui/base/CDraggingControl.h"
#include "game/strat/core/CLogger.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/dialogs/CLogConsole.h"
#include "libvorrel/gui/objects/CGUITimerComponent.h"
#include "tests/game/stratgui/GlobeWindowFixture.h"

#include <algorithm>

namespace {

using namespace globewnd;

// Answers whether a code was posted, whatever else the desktop received. Most checks compare the
// entire posted list instead, which also catches repeats, extras and a wrong order.
bool Has(const std::vector<int>& posted, int code)
{
    return std::find(posted.begin(), posted.end(), code) != posted.end();
}

// Runs without Attach(), so everything checked here has to come from loading the definition,
// before the window has a game.
TEST_F(GlobeWindow, ConstructionPreparesTheWindowFromItsDefinition)
{
    auto* timer = dynamic_cast<CGUITimerComponent*>(window->FindDirectChild("StrategicGameTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetPeriod(), 10);   // whatever PERIOD the definition gave
    EXPECT_TRUE(window->IsDisabled());   // until a game is attached and Return runs
    EXPECT_TRUE(Control("ButtonLaunchMission")->IsHidden());
    EXPECT_TRUE(Control("lTitles")->IsHidden());
    // The base view panel is reached through the window's own accessor, and its name ties it to
    // the definition's "ControlView", the same control that the handle below has as its target.
    ASSERT_NE(window->GetBaseViewPanel(), nullptr);
    EXPECT_EQ(window->GetBaseViewPanel()->GetName(), "ControlView");
    EXPECT_TRUE(Control("ConsoleBox")->IsClass("CLogConsole"));
    auto* moveView = dynamic_cast<CDraggingControl*>(window->FindChild("ControlMoveView"));
    ASSERT_NE(moveView, nullptr);
    EXPECT_EQ(moveView->GetTarget(), Control("ControlView"));
    // The handle nested in a container was made by the window for that container.
    EXPECT_EQ(Control("ControlMoveSpeed")->GetParent(), Control("ContainerSpeed"));
    // Fixes the answers of the class check by string: it accepts the abstract name and refuses the
    // concrete one. Code that asks for this window by string therefore has to use
    // "CAbstractGeosphereWnd".
    EXPECT_TRUE(window->IsDerivedFrom("CAbstractGeosphereWnd"));
    EXPECT_FALSE(window->IsDerivedFrom("CGeosphereWnd"));
}

// The console holds a log only between attaching and clearing the game. ClearGame() has to take it
// away again, because the log reports the entries and the print limit of that game's logger.
TEST_F(GlobeWindow, TheConsoleListsTheGamesEventLog)
{
    auto* console = dynamic_cast<CLogConsole*>(window->FindChild("ConsoleBox"));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetLogger(), nullptr);
    Attach();
    IGUIEventLog* log = console->GetLogger();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetEntryCount(), int(game->GetLogger()->events.size()));
    EXPECT_EQ(log->GetMaxEventsToPrint(), game->GetLogger()->maxEventsToPrint);
    window->ClearGame();
    EXPECT_EQ(console->GetLogger(), nullptr);
}

// Periods are 10 ms. The first 35 ms give 3 ticks and leave 5 ms; the next 35 ms make 40 ms and
// give 4 ticks. Two separate roundings would give 6 ticks, so the test fails if the rest is thrown
// away between frames.
TEST_F(GlobeWindow, TheTimerRunsWholePeriodsAndCarriesTheRest)
{
    Attach();
    game->SetGameSpeed(1);
    const int start = game->time.time;
    desktop.Run(35, 35);
    const int afterFirst = game->time.time;
    desktop.Run(35, 35);
    // 3 ticks, then 4 (the 5 ms remainders add up): 7 ticks of 600 ms of game time.
    EXPECT_EQ(afterFirst - start, 1);   // 1800 ms
    // In game time, the first 1800 ms advance the clock by 1 s and carry 800 ms. The next 4 ticks
    // add 2400 ms, making 3200 ms: 3 more seconds, with 200 ms left in msCarry.
    EXPECT_EQ(game->time.time - start, 4);
    EXPECT_EQ(game->msCarry, 200);
}

// Escape disables the window and posts one code. While the window is disabled the elapsed GUI time
// must be discarded, not saved up, or the game would leap forward when the player comes back.
TEST_F(GlobeWindow, NoTickRunsWhileTheSystemMenuIsUp)
{
    Attach();
    game->SetGameSpeed(1);
    EXPECT_EQ(window->OnKeyDown(CGeosphereWnd::KEY_ESCAPE, 0, 0), 0);   // consumed
    EXPECT_TRUE(window->IsDisabled());
    EXPECT_EQ(desktop.posted, std::vector<int>{19});
    const int start = game->time.time;
    const int carry = game->msCarry;
    desktop.Run(1000, 50);
    EXPECT_EQ(game->time.time, start);
    EXPECT_EQ(game->msCarry, carry);
    // Back from the menu: the first frame runs only its own periods.
    window->Enable();
    desktop.Run(50, 50);
    // Seconds and carry are joined into one millisecond difference, so the result does not depend
    // on where the carry stood before. 50 ms are 5 periods of 600 ms, 3000 ms in all; any of the
    // 1000 ms spent in the menu would show up as a surplus.
    EXPECT_EQ((game->time.time - start) * 1000 + game->msCarry - carry, 5 * 600);
}

// Each oversized call is cut to 100 ticks, 60 s of game time at this speed, and the rest is
// dropped instead of being caught up later. A report counts the stall and not the lost ticks, so
// two such calls give 2.
TEST_F(GlobeWindow, AStallRunsAtMostAHundredTicksAndIsReportedOnce)
{
    Attach();
    game->SetGameSpeed(1);
    const int start = game->time.time;
    window->RunStrategicTime(6000);
    EXPECT_EQ(game->time.time - start, 60);   // 100 ticks of 600 ms
    window->RunStrategicTime(6000);
    EXPECT_EQ(window->GetDroppedTickReports(), 2);
    // Zero and negative amounts must neither move the clock nor run it backwards: the total stays
    // at the 120 s of the two capped calls.
    window->RunStrategicTime(0);
    window->RunStrategicTime(-5);
    EXPECT_EQ(game->time.time - start, 120);
    // With the clock stopped a long frame runs nothing, drops nothing and is not reported.
    game->SetGameSpeed(0);
    window->RunStrategicTime(6000);
    EXPECT_EQ(game->time.time - start, 120);
    EXPECT_EQ(window->GetDroppedTickReports(), 2);
}

// Return() must leave a window without a game disabled. The test then enables and shows it by
// hand, so that the calls below really meet the missing game and are not stopped earlier by a
// disabled or hidden window.
TEST_F(GlobeWindow, WithoutAGameTheTimerAndReturnDoNothing)
{
    window->Return();
    EXPECT_TRUE(window->IsDisabled());
    window->Enable();
    window->Show();
    window->RunStrategicTime(10);
    window->OnUpdate();
    window->UpdateCanvas();
    EXPECT_TRUE(desktop.posted.empty());
}

// Leaving for a screen is spread over several frames. The click stops the clock, disables the
// window, hides the management buttons and remembers the target; later updates finish the fade-out
// and the flight, and only then is the code posted and the window hidden.
TEST_F(GlobeWindow, AScreenButtonPostsOnlyAfterTheZoomOutAndTheFlight)
{
    Attach();
    game->SetGameSpeed(2);
    Send("ButtonResearch", 5);
    EXPECT_TRUE(window->IsDisabled());
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_TRUE(window->IsFadingOut());
    EXPECT_TRUE(Control("ContainerManagements")->IsHidden());
    EXPECT_EQ(window->GetPendingScreen(), CGeosphereWnd::SCREEN_RESEARCH);
    window->OnUpdate();
    EXPECT_FALSE(Has(desktop.posted, 36));   // the zoom-out is still running
    // The fade needs GUI time to pass as well as updates, so a second is run in 50 ms steps before
    // the canvas and the window are updated.
    desktop.Run(1000, 50);
    window->UpdateCanvas();
    window->OnUpdate();   // fade-out ends; without a scene the preset is reached at once
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{36});
    EXPECT_TRUE(window->IsHidden());
    // The shell comes back with the screen left by: the camera jumps to its preset, then zooms
    // back with the fade-in, and Return gives the speed back.
    window->SetScreen(CGeosphereWnd::SCREEN_RESEARCH, false);
    window->Show();
    window->OnUpdate();
    EXPECT_TRUE(window->IsFadingIn());
    desktop.Run(1000, 50);
    window->UpdateCanvas();
    window->OnUpdate();
    EXPECT_FALSE(window->IsDisabled());
    // The speed was 2 before the click and was forced to 0 on leaving. It has to be remembered
    // across the whole trip, or the player would return to a stopped clock.
    EXPECT_EQ(game->gameSpeedStep, 2);
    EXPECT_FALSE(Control("ContainerManagements")->IsHidden());
}

// The model asks for things by setting fields, and OnUpdate() takes them up and resets the screen
// and video requests. The posted list is cleared between the phases so that each one sees just its
// own code.
TEST_F(GlobeWindow, ModelRequestsForScreensAndTheEndOfTheGame)
{
    Attach();
    game->RequestScreen(CGeosphereWnd::SCREEN_BRIEFING);
    window->OnUpdate();
    desktop.Run(1000, 50);
    window->UpdateCanvas();
    window->OnUpdate();
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{52});
    EXPECT_TRUE(window->IsDisabled());
    EXPECT_FALSE(window->IsHidden());   // the globe stays drawn behind the briefing

    desktop.posted.clear();
    // An unknown number must still be taken out of requestedScreen, though it starts no flight.
    // Left in place, it would be met again on each later update.
    game->requestedScreen = 12;   // unknown: ignored
    window->OnUpdate();
    EXPECT_EQ(game->requestedScreen, 0);
    EXPECT_EQ(window->GetPendingScreen(), 0);

    game->destructionVideoRequest = true;
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{122});
    EXPECT_FALSE(game->destructionVideoRequest);
    EXPECT_TRUE(window->IsHidden());

    desktop.posted.clear();
    // The video request has just hidden the window, so it is shown again first; otherwise the
    // hidden state checked at the end would prove nothing about the game-over path.
    window->Show();
    game->gameOver = true;
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{79});
    EXPECT_TRUE(window->IsHidden());
}

// The pending-screen flag: a screen request of 0 to 7 sets it, a scene's request 8 clears it (the
// globe fades out and opens nothing), an unknown request leaves it.
TEST_F(GlobeWindow, AScenesFadeOutOpensNoScreenAndTheNextRequestOpensOne)
{
    Attach();
    EXPECT_TRUE(game->screenChangePending);   // a new game's globe
    game->RequestScreen(8);
    EXPECT_FALSE(game->screenChangePending);
    // Request 12 is stored in requestedScreen even though it does not touch the flag. Refusing it
    // is left to the window's next OnUpdate().
    game->RequestScreen(12);
    EXPECT_FALSE(game->screenChangePending);
    EXPECT_EQ(game->requestedScreen, 12);
    game->RequestScreen(3);
    EXPECT_TRUE(game->screenChangePending);
    // Request 8 overrides the 3 made just before it: the last request before an update counts, and
    // the flag is cleared with it.
    game->RequestScreen(8);
    window->OnUpdate();
    EXPECT_TRUE(window->IsFadingOut());
    desktop.Run(1000, 50);
    window->UpdateCanvas();
    window->OnUpdate();
    window->OnUpdate();
    EXPECT_EQ(window->GetPendingScreen(), 0);
    // The fade-out has run to its end with the same sequence of calls that posts a code for a real
    // screen, so an empty list shows that request 8 opens nothing.
    EXPECT_TRUE(desktop.posted.empty());

    // The next screen request flies to its screen again.
    window->Return();
    game->RequestScreen(CGeosphereWnd::SCREEN_RESEARCH);
    EXPECT_TRUE(game->screenChangePending);
    window->OnUpdate();
    desktop.Run(1000, 50);
    window->UpdateCanvas();
    window->OnUpdate();
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{36});
}

// Event 4 starts the turn, and either 6 or 5 ends it. Both endings are tried from a fresh start,
// because a missed one would leave the camera turning with no button held.
TEST_F(GlobeWindow, CameraButtonsTurnWhileHeld)
{
    Attach();
    GeosphereController& camera = globe->geosphereController;
    Send("ButtonTurnWest", 4);
    EXPECT_TRUE(camera.held[GeosphereController::HELD_SPIN_MINUS]);
    EXPECT_TRUE(camera.moving);   // started at the GUI time, even with the game paused
    Send("ButtonTurnWest", 6);
    EXPECT_FALSE(camera.held[GeosphereController::HELD_SPIN_MINUS]);
    Send("ButtonTurnWest", 4);
    EXPECT_TRUE(camera.held[GeosphereController::HELD_SPIN_MINUS]);
    Send("ButtonTurnWest", 5);
    EXPECT_FALSE(camera.held[GeosphereController::HELD_SPIN_MINUS]);
}

// Only the sign of the wheel value matters, and 0 counts as positive: 3 and 0 each go up one
// level, and -7 goes down one and not seven. The returned 0 marks the event as consumed.
TEST_F(GlobeWindow, TheWheelZoomsOneLevelPerEvent)
{
    Attach();
    GeosphereController& camera = globe->geosphereController;
    const int start = camera.desiredZoomStep;
    EXPECT_EQ(window->OnWheel(3), 0);
    EXPECT_EQ(camera.desiredZoomStep, start + 1);
    EXPECT_EQ(window->OnWheel(0), 0);
    EXPECT_EQ(camera.desiredZoomStep, start + 2);
    EXPECT_EQ(window->OnWheel(-7), 0);
    EXPECT_EQ(camera.desiredZoomStep, start + 1);
}

// Binding the second command to K must not take the key from the first, and handling a key must
// not stop at the first match. The speed command acts once on the press, while the rotation lasts
// until the key is released.
TEST_F(GlobeWindow, AKeyBoundToTwoWatchedCommandsRunsBoth)
{
    Attach();
    ASSERT_TRUE(bindings.SetBinding("ID_GEOSPHERE_SET_GAME_SPEED_1", "K", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_GEOSPHERE_ROTATE_WEST", "K", nullptr));
    // The key code is read back from the bindings, so the test does not depend on how the letter K
    // is encoded.
    const int key = bindings.GetBinding(26).primaryCode;
    window->OnKeyDown(key, 0, 0);
    EXPECT_EQ(game->gameSpeedStep, 1);
    EXPECT_TRUE(globe->geosphereController.held[GeosphereController::HELD_SPIN_MINUS]);
    window->OnKeyUp(key);
    EXPECT_FALSE(globe->geosphereController.held[GeosphereController::HELD_SPIN_MINUS]);
}

// The click changes the speed at once, but the selected look follows from the model in OnUpdate().
// The look therefore stays right when something other than these buttons changes the speed, and
// one button's tick goes as another's appears.
TEST_F(GlobeWindow, SpeedButtonsAndTheirSelectedLook)
{
    Attach();
    Send("ButtonSpeed03", 5);
    EXPECT_EQ(game->gameSpeedStep, 3);
    window->OnUpdate();
    EXPECT_TRUE(Control("ButtonSpeed03")->IsCheckedLook());
    EXPECT_FALSE(Control("ButtonStop")->IsCheckedLook());
    Send("ButtonStop", 5);
    window->OnUpdate();
    EXPECT_TRUE(Control("ButtonStop")->IsCheckedLook());
    EXPECT_FALSE(Control("ButtonSpeed03")->IsCheckedLook());
}

// A change of 0 is written with a plus sign. The last pair needs 64 bits: 3000000000 exceeds a
// signed 32-bit integer, and -4294967296 is exactly -2^32, which would shrink to 0 if cut to 32
// bits.
TEST_F(GlobeWindow, TheResourcesShowStockAndHourlyChange)
{
    EXPECT_EQ(CGeosphereWnd::FormatResource(120, -15), "120  [ -15 ]");
    EXPECT_EQ(CGeosphereWnd::FormatResource(120, 0), "120  [ +0 ]");
    EXPECT_EQ(CGeosphereWnd::FormatResource(3000000000LL, -4294967296LL), "3000000000  [ -4294967296 ]");
    Attach();
    globe->resourcePool.human = 120;
    globe->geoGameStruct.upkeep[0] = 25;   // recomputed as 0 without tracks or laboratories
    window->OnUpdate();
    EXPECT_EQ(TextOf("ResourceA"), u"120  [ +0 ]");
}

// Which panel shows is worked out anew in each update. With both an area and a base selected the
// base panel wins and the others stay hidden; -1 means no selection, and with both at -1 no panel
// is left.
TEST_F(GlobeWindow, TheInfoPanelsFollowTheSelection)
{
    Attach();
    globe->geoGameStruct.geoAreasList.resize(2);
    globe->geoGameStruct.geoAreasList[0].name.SetText(olk::CWString(u"Home"));
    globe->geoGameStruct.geoAreasList[0].areaeOwner = 9;
    auto shown = [&](const char* name) { return !Control(name)->IsHidden(); };
    globe->selectedAreaId = 0;
    globe->selectedBaseId = 0;
    window->OnUpdate();
    EXPECT_TRUE(shown("BaseInfo"));
    EXPECT_FALSE(shown("AreaInfo") || shown("Unexplored") || shown("Incognito"));
    EXPECT_EQ(TextOf("LabelAreaName"), u"Home");
    // An area owned by the player never enables the mission request.
    EXPECT_TRUE(Control("CheckboxInduceMission")->IsDisabled());
    globe->selectedAreaId = -1;
    globe->selectedBaseId = -1;
    window->OnUpdate();
    EXPECT_FALSE(shown("BaseInfo") || shown("AreaInfo") || shown("Unexplored") || shown("Incognito"));
}

// The second half matters as much as the first: the disabled state must follow trackMode back, or
// one visit to track mode would lock the checkbox for good.
TEST_F(GlobeWindow, TrackModeDisablesTheLaputaMove)
{
    Attach();
    globe->trackMode = true;
    window->OnUpdate();
    EXPECT_TRUE(Control("CheckboxMoveLaputa")->IsDisabled());
    globe->trackMode = false;
    window->OnUpdate();
    EXPECT_FALSE(Control("CheckboxMoveLaputa")->IsDisabled());
}

TEST_F(GlobeWindow, ATitleGrowsUpwardsAndAClearedOneHidesAFrameLater)
{
    Attach();
    CGUIWnd* title = Control("lTitles");
    const int baseY = title->GetPosY();
    game->globeCaption = "TITLE_ONE";
    game->globeCaption.SetText(olk::CWString(u"Line one<BR>Line two<BR>Line three"));
    window->OnUpdate();
    EXPECT_FALSE(title->IsHidden());
    EXPECT_LE(title->GetPosY(), baseY);
    // The title moves up by whatever its height exceeds 24, so its bottom edge stays at baseY + 24
    // for any number of lines. A height of 60, for example, puts the top 36 pixels above baseY.
    EXPECT_EQ(baseY - title->GetPosY(), title->GetHeight() - 24);
    game->globeCaption.Clear();
    window->OnUpdate();
    EXPECT_FALSE(title->IsHidden());
    window->OnUpdate();
    EXPECT_TRUE(title->IsHidden());
}

// The click must leave both the desired rotation and the moving flag alone. Checking just one of
// them would miss a flight that was started towards the old position.
TEST_F(GlobeWindow, ARightClickWhileTheBaseViewRotatesIsIgnored)
{
    Attach();
    window->GetBaseViewPanel()->StartRotation();
    const float before = globe->geosphereController.desiredRot;
    window->OnRightDown(500, 400);
    EXPECT_EQ(globe->geosphereController.desiredRot, before);
    EXPECT_FALSE(globe->geosphereController.moving);
}

TEST_F(GlobeWindow, PanelPositionsAreKeptAndRestored)
{
    Attach();
    CGUIWnd* panel = Control("ContainerSpeed");
    auto* handle = dynamic_cast<CDraggingControl*>(window->FindChild("ControlMoveSpeed"));
    ASSERT_NE(handle, nullptr);
    // The handle is gripped at (20, 15) and dragged to (30, 20), a shift of (10, 5). The panel
    // starts at (10, 10) and so ends at (20, 15).
    handle->OnLeftDownHook(20, 15);
    handle->OnDrag(30, 20);
    EXPECT_EQ(panel->GetPosX(), 20);
    EXPECT_EQ(panel->GetPosY(), 15);
    window->StoreCameraSettings();
    // The default -5 is a value that is never stored here, so a missing entry cannot pass for a
    // saved one. StoreCameraSettings() writes the panel positions along with the camera.
    EXPECT_EQ(config.GetInt("GeosphereWnd/ControlMoveSpeed", "PosX", -5), 20);
    EXPECT_EQ(config.GetInt("GeosphereWnd/ControlMoveSpeed", "PosY", -5), 15);
    EXPECT_TRUE(config.GetStruct("GeosphereWnd/ControlMoveSpeed", false)->IsLoadAnyway());
    // The manager has to forget the window before the delete, or it would be left holding a
    // pointer to freed memory. The rebuilt window then has nothing but the configuration to take
    // its position from.
    desktop.GetGUIWndManager()->ForgetWindow(window);
    delete window;
    MakeWindow();
    EXPECT_EQ(Control("ContainerSpeed")->GetPosX(), 20);
    EXPECT_EQ(Control("ContainerSpeed")->GetPosY(), 15);
}

// A saved position counts as a pair. The values are set before the window is rebuilt because they
// are read while it is being made, without a game attached.
TEST_F(GlobeWindow, APartialOrOutsidePositionLeavesThePanel)
{
    config.SetInt("GeosphereWnd/ControlMoveResources", "PosX", 10, 2);
    config.SetInt("GeosphereWnd/ControlMoveSpeed", "PosX", 5000, 2);
    config.SetInt("GeosphereWnd/ControlMoveSpeed", "PosY", 10, 2);
    desktop.GetGUIWndManager()->ForgetWindow(window);
    delete window;
    MakeWindow();
    EXPECT_EQ(Control("ContainerResources")->GetPosX(), 10);
    EXPECT_EQ(Control("ContainerResources")->GetPosY(), 80);
    EXPECT_EQ(config.GetInt("GeosphereWnd/ControlMoveResources", "PosY", -5), -1);   // created
    // 5000 lies outside the 1024 pixel wide desktop, so the whole pair is refused and the panel
    // keeps its own (10, 10).
    EXPECT_EQ(Control("ContainerSpeed")->GetPosX(), 10);
    EXPECT_EQ(Control("ContainerSpeed")->GetPosY(), 10);
}

// Far drags are clamped at the edges and not ignored. At the right and bottom it is the handle
// that is measured against 1024 by 768, not its container, so the player can still grip the handle
// and pull the panel back.
TEST_F(GlobeWindow, DraggingKeepsTheHandleOnTheDesktop)
{
    Attach();
    auto* handle = dynamic_cast<CDraggingControl*>(window->FindChild("ControlMoveSpeed"));
    handle->OnLeftDownHook(20, 15);
    handle->OnDrag(-500, -500);
    EXPECT_EQ(Control("ContainerSpeed")->GetPosX(), 0);
    EXPECT_EQ(Control("ContainerSpeed")->GetPosY(), 0);
    handle->OnDrag(5000, 5000);
    EXPECT_EQ(handle->GetAbsPosX() + handle->GetWidth(), 1024);
    EXPECT_EQ(handle->GetAbsPosY() + handle->GetHeight(), 768);
}

// This flag is a shorter way to the briefing than RequestScreen(): no GUI time is run here, yet
// the same code is posted. The second update must find the request already used up, or the
// briefing would open twice.
TEST_F(GlobeWindow, ABriefingRequestDisablesAndPostsOnce)
{
    Attach();
    game->briefingRequest = true;
    window->OnUpdate();
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{52});
    EXPECT_TRUE(window->IsDisabled());
}

TEST_F(GlobeWindow, CrookedDefinitionsAreRefusedWithoutACrash)
{
    // In order: a block cut off inside its properties, an unknown block type, a sound definition
    // with the base view two containers deep, and a block without a name. The sound one is picked
    // by index 2 below, so new cases belong at the end.
    const char* const cases[] = {
        R"(WINDOW "GeosphereWnd" CONTROLS DRAGGING_CONTROL "Cut" PROPERTIES POSX 0)",
        R"(WINDOW "GeosphereWnd" CONTROLS UNKNOWN_BLOCK "X" END_OF_GUI_COMPONENT "X" END_OF_CONTROLS END_OF_GUI_COMPONENT "GeosphereWnd")",
        R"(WINDOW "GeosphereWnd" CONTROLS CONTAINER "C" CONTROLS CONTAINER "D" CONTROLS BASE_VIEW_PANEL "V" END_OF_GUI_COMPONENT "V" END_OF_CONTROLS END_OF_GUI_COMPONENT "D" END_OF_CONTROLS END_OF_GUI_COMPONENT "C" END_OF_CONTROLS END_OF_GUI_COMPONENT "GeosphereWnd")",
        R"(WINDOW "GeosphereWnd" CONTROLS LOG_CONSOLE)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        CGeosphereWnd crooked(&desktop);
        // The result of loading is left unchecked on purpose of the loop: whatever was built, the
        // later calls and the destructor must cope with a window that lacks most of its controls.
        crooked.LoadDefinitionFromString(text);
        crooked.SetGame(game.get(), nullptr);
        crooked.Return();
        crooked.OnUpdate();
        crooked.UpdateCanvas();
        crooked.RunStrategicTime(3);
    }
    // The deep definition must load without error, and the view must be found by the window while
    // still belonging to container D, its direct parent.
    CGeosphereWnd nested(&desktop);
    ASSERT_EQ(nested.LoadDefinitionFromString(cases[2]), 0);
    ASSERT_NE(nested.GetBaseViewPanel(), nullptr);
    EXPECT_EQ(nested.GetBaseViewPanel()->GetParent(), nested.FindChild("D"));
}

} // namespace

namespace {

using namespace globewnd;

// The globe of the globe model tests' small world: three areas in a shape the clicks pick from.
class GlobeWindowOnAWorld : public GlobeWindow
{
protected:
    // The base SetUp() comes first because it provides the globe and the game used here. The areas
    // and their shape are in place, and the strategic AI is connected to them, before Attach()
    // gives the game to the window. A failed ASSERT in SetUp() keeps the test body from running on
    // half a world.
    void SetUp() override
    {
        GlobeWindow::SetUp();
        GeoGameStructItems& store = globe->geoGameStruct;
        globetest::AddThreeAreas(store);
        auto shape = std::make_unique<Shape2D>();
        TextLoader loader(globetest::AREAS);
        ASSERT_EQ(shape->Load(loader), 0);
        shape->MapToGeo();
        // The globe takes ownership of the shape, so the local pointer is empty afterwards and all
        // preparation, including MapToGeo(), has to be done before.
        globe->SetAreasShape(std::move(shape));
        store.geoAreasList[0].conectivityMark = true;
        game->strategicAI.AttachGlobe(&store.geoAreasList, &world);
        game->strategicAI.mainAreaId = 0;
        for (int a = 0; a < 3; ++a)
            game->strategicAI.player.controlledAreas.push_back(a);
        Attach();
    }
    // The strategic AI is given the address of this object, so it is a member of the fixture and
    // not a local of SetUp(), which would be gone before the test body starts.
    IStrategicAIWorld world;
};

// The setting is looked up at the click and not when the window is made: switching it on halfway
// changes what the same call does. While it is off, a Shift click does nothing at all instead of
// falling back to a selection.
TEST_F(GlobeWindowOnAWorld, AShiftClickIsADebugActionOnlyWithTheSystemConsole)
{
    const float lon = globetest::Lon(20), lat = globetest::Lat(20);
    // Makes sure that the point really lies in area 0; over empty ground the checks for an
    // unchanged owner would pass without meaning anything.
    ASSERT_EQ(globe->AreaAt(lon, lat), 0);
    const int owner = globe->geoGameStruct.geoAreasList[0].areaeOwner;
    window->ClickGlobeAt(lon, lat, true);
    EXPECT_EQ(globe->geoGameStruct.geoAreasList[0].areaeOwner, owner);
    EXPECT_EQ(globe->selectedAreaId, -1);   // no selection either
    config.SetBool("enable_system_console", true);
    window->ClickGlobeAt(lon, lat, true);
    EXPECT_NE(globe->geoGameStruct.geoAreasList[0].areaeOwner, owner);
    // Without Shift the click selects what lies there.
    window->ClickGlobeAt(lon, lat, false);
    EXPECT_EQ(globe->selectedAreaId, 0);
    EXPECT_TRUE(desktop.posted.empty());
}

TEST_F(GlobeWindowOnAWorld, AnUnexploredAreaShowsOnlyItsPanelAndCapitalsOpenTheManagement)
{
    auto shown = [&](const char* name) { return !Control(name)->IsHidden(); };
    // The lists are replaced so that area 0 is the player's sole controlled area. Its capital flag
    // alone then decides whether the management buttons are enabled.
    game->strategicAI.player.controlledAreas = {0};
    game->strategicAI.player.unexploredAreas = {1};
    globe->selectedAreaId = 1;
    window->OnUpdate();
    EXPECT_TRUE(shown("Unexplored"));
    EXPECT_FALSE(shown("BaseInfo") || shown("AreaInfo") || shown("Incognito"));
    // No capital among the player's areas: the management buttons stay disabled.
    globe->geoGameStruct.geoAreasList[0].capital = false;
    window->OnUpdate();
    EXPECT_TRUE(Control("ButtonResearch")->IsDisabled());
    globe->geoGameStruct.geoAreasList[0].capital = true;
    window->OnUpdate();
    EXPECT_FALSE(Control("ButtonResearch")->IsDisabled());
}

// The player's click ticks "Seek a mission" and asks for a mission in the selected area: the tick
// stays while that area is selected and goes with another selection; a request the strategic AI
// refuses leaves the box unticked.
TEST_F(GlobeWindowOnAWorld, SeekAMissionTicksOnAClickAndAsksForTheSelectedArea)
{
    StrategicAI& ai = game->strategicAI;
    ai.player.controlledAreas = {0};
    ai.player.unexploredAreas = {1};   // with a base: a reconnaissance is made
    ai.player.exploredAreas = {2};
    globe->geoGameStruct.geoAreasList[1].baseIndex = 0;
    // One country record has to exist, since both areas are given countryIndex 0 below.
    globe->geoGameStruct.countries.records.resize(1);
    for (int a : {1, 2}) {
        // Area 2 has no first-mission event: its request is refused.
        globe->geoGameStruct.geoAreasList[size_t(a)].areaeOwner = AREA_HUMAN;
        globe->geoGameStruct.geoAreasList[size_t(a)].countryIndex = 0;
    }
    auto* box = CGUICheckBox::AsCheckBox(Control("CheckboxInduceMission"));
    ASSERT_NE(box, nullptr);
    // A click needs both halves, press and release, at the same point inside the box.
    auto click = [&] {
        box->OnLeftDownHook(2, 2);
        box->OnLeftUpHook(2, 2);
    };

    globe->selectedAreaId = 2;
    window->OnUpdate();
    // The box has to be enabled here, or the refusal checked next would come from a dead control
    // and not from the strategic AI.
    ASSERT_FALSE(box->IsDisabled());
    click();
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(game->missionManager.GetMissionCount(), 0);

    globe->selectedAreaId = 1;
    window->OnUpdate();
    ASSERT_FALSE(box->IsDisabled());
    click();
    EXPECT_TRUE(box->IsChecked());
    ASSERT_EQ(game->missionManager.GetMissionCount(), 1);
    EXPECT_TRUE(game->missionManager.GetMission(0)->shown);
    // A further update with the same selection must not clear the tick, although the update also
    // refreshes this box when the selection changes.
    window->OnUpdate();
    EXPECT_TRUE(box->IsChecked());
    globe->selectedAreaId = 2;
    window->OnUpdate();
    EXPECT_FALSE(box->IsChecked());
    // Changing the selection clears just the tick; the mission already made stays, and no second
    // one is created.
    EXPECT_EQ(game->missionManager.GetMissionCount(), 1);
}

// The outputs start at 7, a value that no result here has, so written and untouched points can be
// told apart.
TEST(UnprojectPickRay, UnprojectsBothDepthEndsAndRefusesWhatHasNoRay)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 100, 50};
    float nearPoint[3] = {7, 7, 7}, farPoint[3] = {7, 7, 7};
    // The middle pixel: x and y 0 in normalised coordinates, z -1 and 1.
    ASSERT_TRUE(UnprojectPickRay(50, 25, identity, identity, viewport, 0.0, 1.0, nearPoint, farPoint));
    EXPECT_FLOAT_EQ(nearPoint[0], 0.0f);
    EXPECT_FLOAT_EQ(nearPoint[2], -1.0f);
    EXPECT_FLOAT_EQ(farPoint[2], 1.0f);
    // A pixel counted from the bottom: y 0 is the bottom edge.
    ASSERT_TRUE(UnprojectPickRay(100, 0, identity, identity, viewport, 0.0, 1.0, nearPoint, farPoint));
    EXPECT_FLOAT_EQ(nearPoint[0], 1.0f);
    EXPECT_FLOAT_EQ(nearPoint[1], -1.0f);
    // A translated model-view moves the points the other way.
    double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    ASSERT_TRUE(UnprojectPickRay(50, 25, moved, identity, viewport, 0.0, 1.0, nearPoint, farPoint));
    EXPECT_FLOAT_EQ(nearPoint[0], -5.0f);

    // Three ways to have no ray: a viewport of width 0 would divide by zero, a matrix with an
    // empty y axis has no inverse, and equal depths of 0.5 give the same point twice. Each must
    // return false and leave the outputs as they were.
    const int empty[4] = {0, 0, 0, 50};
    const double singular[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float a[3] = {7, 7, 7}, b[3] = {7, 7, 7};
    EXPECT_FALSE(UnprojectPickRay(0, 0, identity, identity, empty, 0.0, 1.0, a, b));
    EXPECT_FALSE(UnprojectPickRay(0, 0, identity, identity, viewport, 0.5, 0.5, a, b));
    EXPECT_FALSE(UnprojectPickRay(0, 0, singular, identity, viewport, 0.0, 1.0, a, b));
    EXPECT_FLOAT_EQ(a[0], 7.0f);   // untouched
    EXPECT_FLOAT_EQ(b[2], 7.0f);
}

} // namespace
