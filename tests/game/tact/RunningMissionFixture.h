#pragma once

// The roads into a mission of the running game application that the running-mission tests share:
// the tutorial's road from the main menu (for the test shell and for the program's own start alike),
// the road of a new game's first mission on the globe through its briefing, and the share of a
// picture's pixels that show something lit.

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CDebriefingWnd.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatWindow.h"
#include "tests/game/shell/ProfileTestSupport.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"
#include "tests/game/tact/TutorialOpening.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tacttest {

// Gives the mission the raiding party the opponents' table names for the villages' attackers; the
// party's unit rows come back in members.
inline void AddRaidingParty(CMission& mission, std::vector<int>& members)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    const int raiders = g_GameConfigDB->squadTable.FindByName("Kelvor raiding party");
    ASSERT_GE(raiders, 0);
    members.clear();
    g_GameConfigDB->squadUnitTable.ComposeSquad(raiders, 5, members);
    for (int index : members)
        if (const CUnitRecord* unit = g_GameConfigDB->unitTable.GetAt(index))
            mission.AddAISquadInfo(unit->name.c_str(), unit->aiType, unit->phase, 1);
}

// A new game with the tutorial from the main menu: the menu's new game (command 11), then the
// profiles window's start with the tutorial box ticked (command 22), and frames until the tactical
// window shows. `betweenCommands` runs while the profiles window is open (a test makes its profile
// there). Unless `withOpening`, the mission's opening scene and topic are passed over
// (SkipTutorialOpeningOnceLoaded). Whether the mission is running.
inline bool EnterTutorialMission(MainDesktopWnd& window, CGameApp& game,
                                 const std::function<void()>& betweenCommands = {}, bool withOpening = false)
{
    window.PostCommand(11, nullptr);
    window.Update();
    if (betweenCommands)
        betweenCommands();
    window.PostCommand(22, nullptr);
    auto skip = [&] {
        if (!withOpening)
            SkipTutorialOpeningOnceLoaded(game);
    };
    for (int frame = 0; frame < 60 && game.GetState() != CGameApp::asTacticalGame; ++frame) {
        skip();
        window.Update();
        skip();
    }
    if (game.GetState() != CGameApp::asTacticalGame)
        return false;
    skip();
    return true;
}

// The deployment window's ButtonDone pressed: the landing point it offers is confirmed (63).
inline void ConfirmDeployment(CGameApp& game)
{
    CGUIWnd* window = game.GetDeploymentWnd();
    CGUIWnd* done = window ? CGUIWnd::AsWnd(window->FindChild("ButtonDone")) : nullptr;
    ASSERT_NE(done, nullptr);
    ASSERT_FALSE(done->IsDisabled()) << "the deployment has no landing point to confirm";
    window->HandleEvent("ButtonDone", CDeploymentWnd::EV_CLICK, done);
}

// Whether a pixel shows something lit, by one of two rules: the three channels together above 60
// (a light on the map against the dark), or the brightest channel above 48 (brighter than the
// window's dark clear colour as well).
inline bool LitBySum(const RGBQUAD& pixel)
{
    return pixel.rgbRed + pixel.rgbGreen + pixel.rgbBlue > 60;
}

inline bool LitByBrightest(const RGBQUAD& pixel)
{
    return std::max({pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue}) > 48;
}

// The share of the picture's pixels inside the window's frame (every fourth pixel, 8 in from each
// edge) that the rule calls lit; 0 for a picture that cannot be read.
inline double LitShare(const std::string& file, FREE_IMAGE_FORMAT format, bool (*lit)(const RGBQUAD&))
{
    FIBITMAP* bitmap = FreeImage_Load(format, file.c_str(), 0);
    if (!bitmap)
        return 0.0;
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    unsigned count = 0, all = 0;
    for (unsigned y = 8; y + 8 < height; y += 4)
        for (unsigned x = 8; x + 8 < width; x += 4) {
            RGBQUAD pixel;
            if (!FreeImage_GetPixelColor(bitmap, x, y, &pixel))
                continue;
            ++all;
            count += lit(pixel);
        }
    FreeImage_Unload(bitmap);
    return all ? double(count) / double(all) : 0.0;
}

// The running game on the shipped packs (the globe's fixture) with the tactical game, its camera
// and cutscene managers and the briefing window registered, and what this run registered taken
// back after it.
class RunningMissionFixture : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_BRIEFING, &CBriefingWnd::Make);
        SetGameWindowMaker(GW_TACT_GAME, &CTactGameWnd::Make);
        SetGameWindowMaker(GW_DEPLOYMENT, &CDeploymentWnd::Make);
        SetGameWindowMaker(GW_DEBRIEFING, &CDebriefingWnd::Make);
        CGameRoot::SetTactGameFactory(&CTactGame::Create);
        CCameraMng::RegisterFactories();
        CCutscenePerformer::RegisterFactory();
        // The folder's shared test context goes with a running platform layer; it is made anew later.
        if (plat::IsStarted())
            plat::Shutdown();
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        // What this run registered and counted lives for the program: the next test starts afresh.
        for (int slot : {TMS_CAMERA, TMS_SCENE_INTERFACE, TMS_CUTSCENE})
            CTactGame::SetManagerFactory(slot, nullptr);
        CTactGame::ResetStoryRunState();
        CGameRoot::SetTactGameFactory(nullptr);
        SetGameWindowMaker(GW_BRIEFING, nullptr);
        SetGameWindowMaker(GW_TACT_GAME, nullptr);
        SetGameWindowMaker(GW_DEPLOYMENT, nullptr);
        SetGameWindowMaker(GW_DEBRIEFING, nullptr);
    }

    // The game's message dialogs answer at once: Yes where they ask (No without yes), and the
    // notices end as confirmed.
    void AnswerDialogs(bool yes)
    {
        auto* dialog = dynamic_cast<CGUIDialogWnd*>(shell.game->GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([dialog, yes] {
            if (yes)
                dialog->Yes();
            else
                dialog->No();
            if (dialog->IsRunning())
                dialog->EndModal();
        });
    }

    // A new game's first mission on the globe, its briefing's Launch and the loading up to the
    // running mission; the mission is kept in `first`. A day time other than 0 is given to the
    // mission before it is launched, and `prepare` (when given) changes the mission after that.
    void LaunchFirstMission(int dayTime = 0, const std::function<void(CMission&)>& prepare = {})
    {
        ASSERT_TRUE(StartNewGame());
        auto* globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
        ASSERT_NE(globeWindow, nullptr);
        shell.game->GetTutorialWnd()->Hide();
        shell.game->GetGameRoot()->SetCanShowTutorial(false);
        CStratGame* strat = globeWindow->GetStratGame();
        ASSERT_NE(strat, nullptr);
        // The clock runs until the first mission shows (three hours at most).
        PlaySeconds(*globeWindow, 3 * 3600, [strat] { return AnyMissionShown(*strat); });
        globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
        Frames(3);

        for (int m = 0; m < strat->missionManager.GetMissionCount() && !first; ++m)
            if (CMission* mission = strat->missionManager.GetMission(m); mission && mission->shown)
                first = mission;
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(strat->GetSquad().IsEmpty());
        if (dayTime != 0)
            first->dayTime = dayTime;
        if (prepare)
            prepare(*first);
        const GeoPoint* point = globeWindow->GetGeosphere()->geoGameStruct.geoPointsList.Get(first->geoPointId);
        ASSERT_NE(point, nullptr);
        globeWindow->ClickGlobeAt(point->longitude, point->latitude, false);
        Frames(2);
        ASSERT_EQ(shell.game->GetState(), CGameApp::asBriefing);
        auto* briefing = dynamic_cast<CBriefingWnd*>(shell.game->GetBriefingWnd());
        ASSERT_NE(briefing, nullptr);
        CGUIWnd* launch = CGUIWnd::AsWnd(briefing->FindChild("ButtonLaunch"));
        ASSERT_NE(launch, nullptr);
        briefing->HandleEvent("ButtonLaunch", CBriefingWnd::EV_CLICKED, launch);
        // The deployment's offered landing point is confirmed; a phase without a deployment stage
        // goes straight into the mission.
        const auto landed = [this] {
            const int state = shell.game->GetState();
            return state == CGameApp::asDeployment || state == CGameApp::asTacticalGame;
        };
        for (int frame = 0; frame < 60 && !landed(); ++frame)
            shell.Frame();
        if (shell.game->GetState() != CGameApp::asTacticalGame) {
            ASSERT_EQ(shell.game->GetState(), CGameApp::asDeployment);
            ASSERT_NO_FATAL_FAILURE(ConfirmDeployment(*shell.game));
        }
        ASSERT_NO_FATAL_FAILURE(AwaitTacticalGame());
    }

    // Frames until the game is in its mission (at most 60): a launch or a load under way.
    void AwaitTacticalGame()
    {
        for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame)
            shell.Frame();
        ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    }

    // The tutorial's road in the test shell (see EnterTutorialMission).
    void EnterTutorial(const std::function<void()>& betweenCommands = {}, bool withOpening = false)
    {
        ASSERT_TRUE(EnterTutorialMission(*shell.window, *shell.game, betweenCommands, withOpening));
    }

    // A profile named NAME made in the profiles window (saves go into it), then the tutorial up to its
    // running mission.
    void EnterTutorialWithProfile(const char16_t* name)
    {
        CProfileManager* profiles = nullptr;
        EnterTutorial([&] {
            profiles = shell.game->GetProfileManager();
            if (profiles)
                EXPECT_TRUE(profiles->CreateProfile(profiletest::Name(name), 1, nullptr));
        });
        ASSERT_NE(profiles, nullptr);
        ASSERT_FALSE(HasFailure());
    }

    // The running mission's unit manager; null without a running mission.
    static CUnitMng* MissionUnits()
    {
        CTactGame* game = CTactGame::GetCurrent();
        return game ? dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT)) : nullptr;
    }
    // The mission the shell runs and its unit manager, both there.
    static void CurrentMission(CTactGame*& game, CUnitMng*& units)
    {
        game = CTactGame::GetCurrent();
        ASSERT_NE(game, nullptr);
        units = MissionUnits();
        ASSERT_NE(units, nullptr);
    }

    // How many squad slots have their unit standing on the map.
    static int PlacedSlots(const CUnitMng& units)
    {
        int placed = 0;
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
            placed += units.IsSlotUnitPlaced(slot) ? 1 : 0;
        return placed;
    }

    // The first squad slot whose unit stands on the map; -1 for none.
    static int FirstPlacedSlot(const CUnitMng& units)
    {
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
            if (units.IsSlotUnitPlaced(slot))
                return slot;
        return -1;
    }

    CMission* first = nullptr;
};

}   // namespace tacttest
