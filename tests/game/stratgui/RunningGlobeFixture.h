// A fixture for the running game application on the shipped packs under the display, with the
// strategic game and its globe window registered: it starts a new game, runs frames and keeps
// pictures of the window as PNGs under TESSARINE_PICTURE_DIR for a person to look at.
#pragma once

#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/missions/CMission.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <filesystem>
#include <functional>
#include <string>

class RunningGlobe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        CStratGame::SetGeosphereFactory(&MakeGeosphere);
        SetGameWindowMaker(GW_GEOSPHERE, &CGeosphereWnd::Make);
        // The player here reads no messages: the kinds that would pause the game are switched off.
        auto configure = [](ConfigFile& config) {
            config.SetBool("nointro", true);
            config.SetBool("strategic/event/development_available/pause", false);
        };
        if (!shell.Start(configure, plat::Backend::Sdl))
            GTEST_SKIP() << shell.Failure();
    }
    void TearDown() override
    {
        SetGameWindowMaker(GW_GEOSPHERE, nullptr);
        CStratGame::SetGeosphereFactory(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
    }
    // New game from the main menu, then the start of the campaign: true once the globe is up.
    bool StartNewGame()
    {
        shell.window->PostCommand(11, nullptr);
        shell.Frame();
        shell.window->PostCommand(18, nullptr);
        for (int frame = 0; frame < 10 && shell.game->GetState() != CGameApp::asGeosphere; ++frame)
            shell.Frame();
        return shell.game->GetState() == CGameApp::asGeosphere;
    }
    void Frames(int n)
    {
        for (int frame = 0; frame < n; ++frame)
            shell.Frame();
    }
    // Real frames of the application at speed step 3 until the game clock has run the seconds (at
    // most 3000 frames), or until `until` holds when it is given. A story scene stops the clock and
    // leaves it stopped when it ends: like a player, the test starts it again once the window is
    // given back.
    void PlaySeconds(CGeosphereWnd& window, int seconds, const std::function<bool()>& until = {})
    {
        CStratGame* strat = window.GetStratGame();
        if (!strat)
            return;
        auto speed3 = [&window] { window.HandleEvent("ButtonSpeed03", 5, window.FindChild("ButtonSpeed03")); };
        speed3();
        const int start = strat->time.time;
        for (int frame = 0; frame < 3000 && strat->time.time - start < seconds && !(until && until()); ++frame) {
            shell.App().Idle();
            if (strat->gameSpeedStep == 0 && !strat->globeScriptMode && !window.IsDisabled())
                speed3();
        }
    }
    // Whether a mission of the game shows on the globe.
    static bool AnyMissionShown(CStratGame& strat)
    {
        for (int m = 0; m < strat.missionManager.GetMissionCount(); ++m)
            if (const CMission* mission = strat.missionManager.GetMission(m); mission && mission->shown)
                return true;
        return false;
    }
    // The window's last frame as TESSARINE_PICTURE_DIR/<name>.png, through the screenshot file tga.
    void Picture(const std::string& name, const char* tga)
    {
        std::error_code error;
        std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
        const std::string png = std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png";
        ASSERT_EQ(shell.window->SaveScreenshot(tga), 0);
        FIBITMAP* loaded = FreeImage_Load(FIF_TARGA, tga, 0);
        ASSERT_NE(loaded, nullptr);
        FIBITMAP* bitmap = FreeImage_ConvertTo24Bits(loaded);
        FreeImage_Unload(loaded);
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap, png.c_str(), PNG_DEFAULT));
        FreeImage_Unload(bitmap);
    }
    // A new game on the globe with the tutorial out of the way: its window, strategic game and globe
    // (with its scene) are kept.
    void StartOnTheGlobe()
    {
        ASSERT_TRUE(StartNewGame());
        globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
        ASSERT_NE(globeWindow, nullptr);
        shell.game->GetTutorialWnd()->Hide();
        shell.game->GetGameRoot()->SetCanShowTutorial(false);
        game = globeWindow->GetStratGame();
        ASSERT_NE(game, nullptr);
        globe = globeWindow->GetGeosphere();
        ASSERT_NE(globe, nullptr);
        ASSERT_NE(globe->scene, nullptr);
    }

    // Whole application frames until the globe window and its button (when given) take input and the
    // globe's camera is at rest, as a player waits before clicking it; false when that takes over 600.
    bool WaitForTheGlobe(CGeosphereWnd& window, CGUIWnd* button = nullptr)
    {
        const auto busy = [&window, button] {
            const CGeosphere* geosphere = window.GetGeosphere();
            return window.IsDisabled() || window.IsHidden() || (button && (button->IsHidden() || button->IsDisabled())) ||
                   (geosphere && geosphere->geosphereController.moving);
        };
        for (int frame = 0; frame < 600 && busy(); ++frame)
            shell.App().Idle();
        return !busy();
    }

    // Whole application frames (the frame tick advances the GUI clock) until the application is in
    // the state; leaving the globe waits for its camera's flight on that clock.
    bool IdleUntil(int state, int most = 600)
    {
        for (int frame = 0; frame < most && shell.game->GetState() != state; ++frame)
            shell.App().Idle();
        return shell.game->GetState() == state;
    }

    ShellTestApp shell;
    CGeosphereWnd* globeWindow = nullptr;
    CStratGame* game = nullptr;
    CGeosphere* globe = nullptr;
};

// The running game with the management window made by its own class: a new game on the globe with
// tutorials off, in which the player holds the home area.
class RunningManagementGlobe : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_MANAGEMENT, &CBaseManagementWnd::Make);
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        SetGameWindowMaker(GW_MANAGEMENT, nullptr);
    }
    // A new game on the globe (StartOnTheGlobe) in which the player holds the home area
    // (connected), whose base is kept in `base` (null, index -1: none).
    void StartHoldingHome()
    {
        ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
        const int home = game->FindHomeArea();
        game->strategicAI.SetAreaOwner(home, AREA_PLAYER);
        SubTerritory* area = globe->geoGameStruct.geoAreasList.GetArea(home);
        ASSERT_NE(area, nullptr);
        area->conectivityMark = true;
        baseIndex = area->baseIndex;
        base = baseIndex >= 0 ? globe->geoGameStruct.basesList.Get(baseIndex) : nullptr;
    }

    int baseIndex = -1;
    CBase* base = nullptr;
};
