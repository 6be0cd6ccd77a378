// The running game application on the packed data: a new game with the tutorial loads its opening
// mission and shows the tactical window, whose frames drive the program's mission object (its
// clock's frame time follows the GUI time) without a report ending the game. The frame is kept as
// build/.../pictures/running-tactical.tga for a person to look at.

#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/shell/screens/CTutorialWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CStratGame.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CGameCamera.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "platform/PlatKeys.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "platform/PlatWindow.h"
#include "tests/game/shell/ShellTestApp.h"
#include "tests/game/tact/RunningTactFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using RunningTact = tacttest::RunningTactFixture;

}   // namespace

TEST_F(RunningTact, ATutorialNewGameReachesTheTacticalWindowWhoseFramesRunTheGame)
{
    OpenNewGame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asNewGame);
    StartTutorial(true);
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);

    auto* game = dynamic_cast<CTactGame*>(shell.game->GetTactGame());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(CTactGame::GetCurrent(), game);
    // The shipped event list was read when the game was made.
    EXPECT_GE(game->GetTactEventList().FindByName("First landing on Earth"), 0);
    CTactGameScreen* window = shell.game->GetTactGameWnd();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHidden());

    // Each frame of the window hands the GUI time to the game.
    for (int frame = 0; frame < 5; ++frame) {
        shell.Frame();
        EXPECT_EQ(game->GetLastFrameTime(), GetGUITime());
    }
    EXPECT_EQ(SaveShot("running-tactical"), 0);
}

// The objectives button shows the objective list in the message dialog. While it is up the tactical
// game reports it shown, and a tutorial topic of the tactical screen waits (the application's
// window update keeps the tutorial window hidden); once the list is closed the topic shows.
TEST_F(RunningTact, ATopicWaitsWhileTheObjectiveListIsShown)
{
    OpenNewGame();
    StartTutorial();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    auto* game = dynamic_cast<CTactGame*>(shell.game->GetTactGame());
    ASSERT_NE(game, nullptr);
    auto* window = dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);
    CTutorialList* topics = shell.game->GetGameRoot()->GetTutorialList();
    ASSERT_NE(topics, nullptr);
    auto* tutorial = dynamic_cast<CTutorialWnd*>(shell.game->GetTutorialWnd());
    ASSERT_NE(tutorial, nullptr);
    if (!tutorial->IsHidden())
        tutorial->Hide();
    // A topic of the tactical screen not reached yet, queued now.
    int topic = -1;
    for (int i = 0; i < topics->Count() && topic < 0; ++i)
        if (topics->GetTopic(i).screenGroup == 4 && !topics->GetTopic(i).processed)
            topic = i;
    ASSERT_GE(topic, 0);
    topics->Trigger(topic);
    ASSERT_EQ(topics->FindQueuedTopic(4), topic);

    auto* dialog = dynamic_cast<CGUIDialogWnd*>(shell.game->GetDialogWnd(CTactGameWnd::DIALOG_KIND));
    ASSERT_NE(dialog, nullptr);
    dialog->SetApp(nullptr);
    std::vector<bool> listShown, topicShown;
    dialog->SetPump([&] {
        listShown.push_back(game->IsObjectiveListShown());
        shell.game->UpdateWindows();
        topicShown.push_back(!tutorial->IsHidden());
        dialog->EndModal();
    });
    EXPECT_FALSE(game->IsObjectiveListShown());
    CGUIWnd* button = window->Control("ButtonOjectives");
    ASSERT_NE(button, nullptr);
    window->HandleEvent("ButtonOjectives", 5, button);
    EXPECT_EQ(listShown, std::vector<bool>{true});
    EXPECT_EQ(topicShown, std::vector<bool>{false}) << "the topic showed over the objective list";
    EXPECT_FALSE(game->IsObjectiveListShown());
    shell.game->UpdateWindows();
    EXPECT_FALSE(tutorial->IsHidden()) << "the topic did not show once the list was closed";
    EXPECT_EQ(tutorial->GetTopic(), topic);
}

// The same new game, with a fixture mission scene and its cameras given to the mission object, tried
// as a player would: Enter ("ID_TACTICAL_GO_GAME") starts the paused clock, the Left Arrow held for a
// second moves the game camera's look-at point, and Esc opens the system menu, which pauses.
TEST_F(RunningTact, KeysOfTheKeyMapReachTheMissionThroughTheTacticalWindow)
{
    OpenNewGame();
    StartTutorial();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    auto* game = dynamic_cast<CTactGame*>(shell.game->GetTactGame());
    ASSERT_NE(game, nullptr);

    // The fixture mission: an empty scene 4000 wide with the mission cameras, the clock paused.
    auto scene = std::make_unique<CTactScene>();
    scene->Init(game, false);
    game->SetMainScene(std::move(scene));
    auto* cameras = new CCameraMng(game);
    game->SetManager(TMS_CAMERA, cameras);
    game->BindManagers();
    cameras->SetupCameras();
    AABBox box;
    box.min = Vector3(-2000, -2000, -200);
    box.max = Vector3(2000, 2000, 200);
    cameras->SetCameraLimits(box);
    ASSERT_EQ(cameras->GetMode(), CCameraMng::GAME);
    auto* camera = dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::GAME));
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, 800, 600);
    camera->JumpTo(Vector3(0, 0, 0));
    game->ResetClock(GetGUITime());
    game->StartClock();
    game->SetSceneReady(true);
    ASSERT_FALSE(game->IsClockRunning());
    ASSERT_EQ(game->FindActiveScene(), game->GetOwnMainScene()) << "minimap shown: " << game->IsMinimapShown();

    // The tutorial of the new game steps aside: the player works in the tactical window.
    CTactGameScreen* window = shell.game->GetTactGameWnd();
    if (CGUIWnd* tutorial = shell.game->GetTutorialWnd(); tutorial && !tutorial->IsHidden())
        tutorial->Hide();
    shell.game->SetActiveWindow(window);
    Key(GUIWndManager::EV_KEY_DOWN, plat::VK_RETURN);
    Key(GUIWndManager::EV_KEY_UP, plat::VK_RETURN);
    EXPECT_TRUE(game->IsClockRunning());
    EXPECT_EQ(game->GetGameSpeed(), 2);

    const Vector3 before = camera->GetPosition();
    Key(GUIWndManager::EV_KEY_DOWN, plat::VK_LEFT);
    // A second of the application's own frames, paced by its GUI clock.
    const uint32_t start = shell.game->GetGuiClock();
    for (int frame = 0; frame < 2000 && shell.game->GetGuiClock() - start < 1000; ++frame)
        shell.App().Idle();
    const uint32_t now = shell.game->GetGuiClock();
    EXPECT_GE(now - start, 1000u);
    EXPECT_EQ(game->GetOwnMainScene()->GetActiveCamera(), camera);
    EXPECT_EQ(game->GetLastFrameTime(), now);
    EXPECT_GT(camera->GetMoveVelocity().x, 0.0f);
    Key(GUIWndManager::EV_KEY_UP, plat::VK_LEFT);
    EXPECT_EQ(camera->GetMoveVelocity().x, 0.0f);
    const Vector3 after = camera->GetPosition();
    EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 500.0f)
        << "look-at point " << -before.x << "," << -before.y << " -> " << -after.x << "," << -after.y;
    EXPECT_EQ(SaveShot("running-tactical-keys"), 0);

    Key(GUIWndManager::EV_KEY_DOWN, 27);
    Key(GUIWndManager::EV_KEY_UP, 27);
    shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalSystemMenu);
    EXPECT_FALSE(game->IsClockRunning());
}
