// The running game application on the packed data: a new game with the tutorial loads its opening
// mission and shows the tactical window, whose frames drive the program's mission object (its
// clock's frame time follows the GUI time) without a report ending the game. The frame is kept as
// build/.../pictures/running-tactical.tga for a person to look at.

#include "game/shell/CGameApp.h"
#include "game/shell/CGameRoot.h"
#include "game/shell/ShellScreens.h"
#include "game/strat/CStratGame.h"
#include "game/tact/CTactGame.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "platform/PlatWindow.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(RunningTact, ATutorialNewGameReachesTheTacticalWindowWhoseFramesRunTheGame)
{
    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    CGameRoot::SetTactGameFactory(&CTactGame::Create);
    // The folder's shared test context goes with a running platform layer; it is made anew later.
    if (plat::IsStarted())
        plat::Shutdown();
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl)) {
        CGameRoot::SetTactGameFactory(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
        GTEST_SKIP() << shell.Failure();
    }
    // The main menu's new game (11), then the profiles window's new game with the tutorial (22).
    shell.window->PostCommand(11, nullptr);
    shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asNewGame);
    shell.window->PostCommand(22, nullptr);
    for (int frame = 0; frame < 20 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);

    auto* game = dynamic_cast<CTactGame*>(shell.game->GetTactGame());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(CTactGame::GetCurrent(), game);
    CTactGameScreen* window = shell.game->GetTactGameWnd();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHidden());

    // Each frame of the window hands the GUI time to the game.
    for (int frame = 0; frame < 5; ++frame) {
        shell.Frame();
        EXPECT_EQ(game->GetLastFrameTime(), GetGUITime());
    }
    std::error_code error;
    std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
    const std::string shot = std::string(TESSARINE_PICTURE_DIR) + "/running-tactical.tga";
    EXPECT_EQ(shell.window->SaveScreenshot(shot.c_str()), 0);

    CGameRoot::SetTactGameFactory(nullptr);
    CGameRoot::SetStratGameFactory(nullptr);
}
