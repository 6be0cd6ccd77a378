// The main road in the running game application on the shipped packs under the display: a new
// game, its first story mission on the globe, the briefing's Launch, the loading with the
// deployment stage, and the tactical window showing the generated map with the squad set down by
// its landing capsule; a soldier is selected and walks where he is sent. The frames are kept as
// build/sanitize/pictures/running-mission-*.png for a person to look at. A new game begun with the
// tutorial loads its opening mission the same way.

#include "game/configdb/MissionRecords.h"
#include "game/globe/CGeosphere.h"
#include "game/globe/SubTerritory.h"
#include "game/map/CPlatformMng.h"
#include "game/strat/CMission.h"
#include "game/strat/CStratGame.h"
#include "game/units/CTactItemRules.h"
#include "game/stratgui/CBriefingWnd.h"
#include "game/tact/CCameraMng.h"
#include "game/tact/CCutscenePerformer.h"
#include "game/tact/CTactGame.h"
#include "game/tact/CTactScene.h"
#include "game/tact/CTactUnitSeam.h"
#include "game/units/CTactUnit.h"
#include "game/units/CUnitMng.h"
#include "platform/PlatWindow.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class RunningMission : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_BRIEFING, &CBriefingWnd::Make);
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
        for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame)
            shell.Frame();
        ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    }
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-mission-") + name, "mission.tga"); }

    CMission* first = nullptr;
};

TEST_F(RunningMission, TheFirstMissionLoadsWithTheSquadByItsCapsuleAndASoldierWalks)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsSceneReady());
    ASSERT_NE(game->GetOwnMainScene(), nullptr);
    EXPECT_NE(game->GetOwnMainScene()->GetMainNode(), nullptr);
    EXPECT_FALSE(game->IsMinimapShown());
    // The capsule went down on a landing point of the map.
    EXPECT_GE(first->deploymentAreaId, 0);
    EXPECT_GE(first->deploymentPointIndex, 0);

    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    int placed = 0;
    for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
        if (units->IsSlotUnitPlaced(slot))
            ++placed;
    EXPECT_GT(placed, 0);
    CTactUnitSeam* seam = game->GetUnitSeam();
    ASSERT_NE(seam, nullptr);
    ASSERT_EQ(seam->GetSelectedCount(), 1);
    Frames(3);
    Picture("landed");

    // A soldier who has a field four steps away over fields he can stand on is selected (a click on
    // his slot) and sent there.
    auto* platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(platforms, nullptr);
    CTactUnit* soldier = nullptr;
    SFieldId target;
    bool found = false;
    for (int slot = 0; slot < CUnitMng::SLOTS && !found; ++slot) {
        CTactUnit* candidate = units->GetSlotUnit(slot);
        if (!candidate || !candidate->IsPlaced())
            continue;
        SFieldId standing;
        int shape = 0;
        units->GetStandingPlace(candidate->id, standing, shape);
        std::vector<std::pair<SFieldId, int>> open = {{standing, 0}};
        std::set<std::tuple<int, int, int>> seen = {{standing.pId, standing.x, standing.y}};
        int tries = 0;
        for (size_t k = 0; k < open.size() && !found && k < 4000 && tries < 12; ++k)
            for (int d = 0; d < 8 && !found && tries < 12; d += 2) {
                SFieldId next;
                if (!platforms->GetNeighbourField(open[k].first, d, next) ||
                    !seen.insert({next.pId, next.x, next.y}).second || !candidate->CanStandAt(next, false))
                    continue;
                open.emplace_back(next, open[k].second + 1);
                if (open[k].second + 1 < 4 || !candidate->CanStandAt(next, true))
                    continue;
                // The order as the player gives it: his slot clicked, the field ordered.
                ++tries;
                game->SelectSlot(slot, false, true);
                seam->MoveTo(next, 0);
                if (candidate->GetLastPlannedField() == next) {
                    target = next;
                    soldier = candidate;
                    found = true;
                }
            }
    }
    ASSERT_TRUE(found) << "no soldier could be sent four fields away";
    ASSERT_TRUE(seam->IsSelected(soldier->id));
    // The map has no enemies yet (the squads that bring them are not made): as an elimination the
    // mission would be won after four seconds of play and the window would leave for the
    // debriefing before the walk ends. A goal no unit stands in keeps it going.
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    const Vector3 start = soldier->GetWorldPosition();
    Vector3 goal;
    ASSERT_TRUE(platforms->GetFieldPosition(target, goal));
    game->ResumeGame();
    for (int frame = 0; frame < 2000; ++frame) {
        shell.App().Idle();
        const Vector3 now = soldier->GetWorldPosition();
        if ((now.x - goal.x) * (now.x - goal.x) + (now.y - goal.y) * (now.y - goal.y) < 40.0f * 40.0f)
            break;
    }
    const Vector3 end = soldier->GetWorldPosition();
    EXPECT_NEAR(end.x, goal.x, 40.0f);
    EXPECT_NEAR(end.y, goal.y, 40.0f);
    EXPECT_GT((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y), 100.0f * 100.0f);
    Picture("walked");
}

}   // namespace

// A new game begun with the tutorial goes straight into the opening mission: the strategic game makes
// the story mission on the tutorial template and the tactical game loads it with the squad placed.
TEST_F(RunningMission, ANewGameWithTheTutorialLoadsTheOpeningMission)
{
    shell.window->PostCommand(11, nullptr);
    shell.Frame();
    shell.window->PostCommand(22, nullptr);
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);

    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_EQ(std::string(mission->GetTemplate()->name.c_str()), "Tutorial1");
    EXPECT_TRUE(game->IsSceneReady());
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    int placed = 0;
    for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
        if (units->IsSlotUnitPlaced(slot))
            ++placed;
    EXPECT_GT(placed, 0);
    // The items are tested against the strategic game's research.
    auto* strat = dynamic_cast<CStratGame*>(game->GetStratGame());
    ASSERT_NE(strat, nullptr);
    EXPECT_EQ(units->GetItemRules().GetResearch(), strat->GetResearch());
    Frames(3);
    Picture("tutorial");
}

TEST_F(RunningMission, TheDebugWinEndsTheMissionInTheDebriefingAndTheSquadComesHome)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    // The objectives of the running mission see its squad.
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(game->GetObjectives().playerUnitsIds.empty());
    EXPECT_EQ(game->GetObjectives().playerUnitsIds.front(), units->GetSlotUnitId(0));
    Frames(3);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalGame) << "nothing decided the mission yet";

    // The console's win: the whole mission is won, and the tactical window opens the debriefing.
    ASSERT_TRUE(game->GetObjectives().CheckMissionEnd(true));
    EXPECT_TRUE(first->playerVictory);
    // The first landing's story scene (begun at the start) and the won mission's scene play out
    // first, their fades timed by the window on the running clock: whole application frames.
    for (int frame = 0; frame < 2000 && shell.game->GetState() != CGameApp::asDebriefing; ++frame)
        shell.App().Idle();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asDebriefing);
    EXPECT_TRUE(shell.game->GetTactGameWnd()->IsHidden());
    EXPECT_FALSE(game->IsEndOfMission()) << "the end was taken once";
    EXPECT_FALSE(game->GetObjectives().tactStats.missionSurvivedList.empty()) << "the statistics were recorded";
    Picture("debriefing");

    // The debriefing done (its window posts 74): the results go home and the globe runs again.
    shell.window->PostCommand(74, nullptr);
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asGeosphere; ++frame)
        shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    Picture("home");
}
