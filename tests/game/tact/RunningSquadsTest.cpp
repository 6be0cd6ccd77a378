// The running application's first mission on the globe: the mission's own squads are made with the
// player's, their units stand on the map, and the squads think through the game ticks. The frames
// are kept as build/sanitize/pictures/running-squads-*.png for a person to look at.

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/map/paths/CNavGraphMng.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CDebriefingWnd.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "platform/PlatWindow.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RunningSquads : public RunningGlobe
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
    // A new game's first mission on the globe, its briefing's Launch and the loading up to the
    // running mission; the mission is kept in first.
    void LaunchFirstMission()
    {
        ASSERT_TRUE(StartNewGame());
        auto* globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
        ASSERT_NE(globeWindow, nullptr);
        shell.game->GetTutorialWnd()->Hide();
        shell.game->GetGameRoot()->SetCanShowTutorial(false);
        CStratGame* strat = globeWindow->GetStratGame();
        ASSERT_NE(strat, nullptr);
        PlaySeconds(*globeWindow, 3 * 3600);
        globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
        Frames(3);

        for (int m = 0; m < strat->missionManager.GetMissionCount() && !first; ++m)
            if (CMission* mission = strat->missionManager.GetMission(m); mission && mission->shown)
                first = mission;
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(strat->GetSquad().IsEmpty());
        // An origin the opponents' table has no row for brings no enemies: the mission is given
        // the raiding party the table names for the villages' attackers.
        if (first->aiSquadsInfo.foe1Squad.empty() && first->aiSquadsInfo.foe2Squad.empty()) {
            std::vector<int> members;
            ASSERT_NO_FATAL_FAILURE(tacttest::AddRaidingParty(*first, members));
            // Their equipment is not shipped yet: at the mission's phase they are armed and dressed
            // as the first soldiers of a new game.
            savedUnitPhases = g_GameConfigDB->unitPhaseTable.Records();
            auto& phases = g_GameConfigDB->unitPhaseTable.Records();
            for (int index : members) {
                const int row = g_GameConfigDB->unitPhaseTable.FindByUnitAndPhase(index, first->aiSquadsInfo.gamePhase);
                if (row >= 0) {
                    phases[size_t(row)].equipcfg = CBarracks::INITIAL_SQUAD_FILE;
                    continue;
                }
                CUnitPhaseRecord added;
                added.unitName = g_GameConfigDB->unitTable.GetAt(index)->name;
                added.equipcfg = CBarracks::INITIAL_SQUAD_FILE;
                added.phaseCode = first->aiSquadsInfo.gamePhase;
                added.unitIndex = index;
                phases.push_back(added);
            }
            phasesChanged = true;
            ASSERT_FALSE(first->aiSquadsInfo.foe1Squad.empty());
        }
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
        for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asDeployment; ++frame)
            shell.Frame();
        ASSERT_NO_FATAL_FAILURE(tacttest::ConfirmDeployment(*shell.game));
        for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame)
            shell.Frame();
        ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    }
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-squads-") + name, "squads.tga"); }

    void TearDown() override
    {
        if (phasesChanged && g_GameConfigDB)
            g_GameConfigDB->unitPhaseTable.Records() = savedUnitPhases;
        RunningGlobe::TearDown();
        for (int slot : {TMS_CAMERA, TMS_SCENE_INTERFACE, TMS_CUTSCENE})
            CTactGame::SetManagerFactory(slot, nullptr);
        CTactGame::ResetStoryRunState();
        CGameRoot::SetTactGameFactory(nullptr);
        SetGameWindowMaker(GW_BRIEFING, nullptr);
        SetGameWindowMaker(GW_TACT_GAME, nullptr);
        SetGameWindowMaker(GW_DEPLOYMENT, nullptr);
        SetGameWindowMaker(GW_DEBRIEFING, nullptr);
    }

    CMission* first = nullptr;
    std::vector<CUnitPhaseRecord> savedUnitPhases;
    bool phasesChanged = false;
};

TEST_F(RunningSquads, TheFirstMissionHasItsEnemiesOnTheMapAndTheSquadsThink)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    CSquadMng* squads = game->GetSquadMng();
    ASSERT_NE(squads, nullptr);
    ASSERT_NE(game->GetNavGraph(), nullptr);
    EXPECT_EQ(squads->GetNavGraph(), game->GetNavGraph());
    ASSERT_NE(game->GetNavGraph()->GetRoot(), nullptr);
    EXPECT_FALSE(game->GetNavGraph()->GetNodes().empty());
    EXPECT_EQ(units->GetSquadSource(), squads);

    // The player's squad holds the soldiers of the slots, still standing by the capsule's entry.
    CTactSquad* player = squads->GetPlayerSquad();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->side, 0);
    int soldiers = 0;
    for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
        if (CTactUnit* unit = units->GetSlotUnit(slot)) {
            ++soldiers;
            EXPECT_TRUE(unit->IsPlaced());
            EXPECT_EQ(unit->actSquad, player->index);
            EXPECT_EQ(squads->FindSquadOfUnit(unit->id), player);
        }
    EXPECT_GT(soldiers, 0);
    EXPECT_EQ(player->GetUnitCount(), soldiers);
    EXPECT_EQ(game->GetPlayerEntryAreaId(), game->FindSquadEntryArea());

    // Besides the squad, units of hostile squads stand on the map, each in the squad that made it.
    int hostile = 0;
    for (int s = 0; s < squads->GetSquadCount(); ++s) {
        CTactSquad* squad = squads->GetSquad(s);
        if (squad == player)
            continue;
        for (int i = 0; i < squad->GetUnitCount(); ++i) {
            CTactUnit* unit = squad->GetUnit(i);
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->actSquad, s);
            if (unit->IsPlaced() && units->GetRelation(0, squad->side) == 2)
                ++hostile;
        }
    }
    std::string made;
    for (int s = 0; s < squads->GetSquadCount(); ++s) {
        const CTactSquad* squad = squads->GetSquad(s);
        made += std::string(" ") + squad->debugName.c_str() + " side " + std::to_string(squad->side) + " with " +
                std::to_string(squad->GetUnitCount()) + " of " + std::to_string(squad->unitDefinitions.size()) +
                " (kind " + std::to_string(squad->placementKind) + ");";
    }
    EXPECT_GT(hostile, 0) << "origin " << first->missionOrigin << " made" << made;
    Frames(3);
    Picture("spawned");

    // 300 game ticks with the squads thinking every one; an elimination mission is not won while
    // its enemies live. The clock runs at the fastest speed: the same ticks in half as many frames.
    const int32_t start = game->GetGameTick();
    game->SetGameSpeed(3);
    for (int frame = 0; frame < 6000 && game->GetGameTick() - start < 300 &&
                        shell.game->GetState() == CGameApp::asTacticalGame;
         ++frame)
        shell.App().Idle();
    EXPECT_GE(game->GetGameTick() - start, 300);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    if (hostile > 0) {
        EXPECT_FALSE(game->IsMissionDecided());
    }
    for (int s = 0; s < squads->GetSquadCount(); ++s)
        if (squads->GetSquad(s)->aiControlled && squads->GetSquad(s)->GetUnitCount() > 0) {
            EXPECT_TRUE(squads->GetSquad(s)->AI->Intialized) << squads->GetSquad(s)->debugName.c_str();
        }
    Frames(3);
    Picture("thought");
}

}   // namespace
