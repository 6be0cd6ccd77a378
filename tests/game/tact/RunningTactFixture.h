#pragma once

// The running game application with the strategic and tactical games registered, started on the
// packed data (a test is skipped where it cannot start), and the road of a new game with the
// tutorial to the tactical window.

#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CTactGameWnd.h"
#include "platform/PlatWindow.h"
#include "tests/game/shell/ShellTestApp.h"
#include "tests/game/tact/TutorialOpening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tacttest {

class RunningTactFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        CGameRoot::SetTactGameFactory(&CTactGame::Create);
        SetGameWindowMaker(GW_TACT_GAME, &CTactGameWnd::Make);
        // The folder's shared test context goes with a running platform layer; it is made anew later.
        if (plat::IsStarted())
            plat::Shutdown();
        if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl))
            GTEST_SKIP() << shell.Failure();
    }
    void TearDown() override
    {
        CGameRoot::SetTactGameFactory(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
        SetGameWindowMaker(GW_TACT_GAME, nullptr);
    }
    // The main menu's new game (11).
    void OpenNewGame()
    {
        shell.window->PostCommand(11, nullptr);
        shell.Frame();
    }
    // The profiles window's new game with the tutorial (22), frames until the tactical window is up;
    // unless `withOpening`, the mission's opening scene and topic are passed over.
    void StartTutorial(bool withOpening = false)
    {
        shell.window->PostCommand(22, nullptr);
        for (int frame = 0; frame < 20 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame) {
            if (!withOpening)
                tacttest::SkipTutorialOpeningOnceLoaded(*shell.game);
            shell.Frame();
            if (!withOpening)
                tacttest::SkipTutorialOpeningOnceLoaded(*shell.game);
        }
    }
    // A key event of the type to the application as the player's window gets it, then a frame.
    void Key(int type, int code)
    {
        for (int pass = 0; pass < 100 && shell.game->IsInputBarrierRaised(); ++pass)
            shell.App().PumpMessage();
        shell.game->HandleEvent(type, code, 0, 0, false, true);
        shell.Frame();
    }
    // The window's frame as TESSARINE_PICTURE_DIR/<name>.tga: 0, or what the screenshot returns.
    int SaveShot(const char* name)
    {
        std::error_code error;
        std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
        return shell.window->SaveScreenshot(ShotPath(name, ".tga").c_str());
    }
    static std::string ShotPath(const char* name, const char* extension)
    {
        return std::string(TESSARINE_PICTURE_DIR) + "/" + name + extension;
    }

    ShellTestApp shell;
};

}   // namespace tacttest
