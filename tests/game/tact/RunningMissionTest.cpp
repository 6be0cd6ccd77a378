// The main road in the running game application on the shipped packs under the display: a new
// game, its first story mission on the globe, the briefing's Launch, the loading with the
// deployment stage, and the tactical window showing the generated map with the squad set down by
// its landing capsule; a soldier is selected and walks where he is sent. The frames are kept as
// build/sanitize/pictures/running-mission-*.png for a person to look at.

#include "game/globe/CGeosphere.h"
#include "game/globe/SubTerritory.h"
#include "game/map/CPlatformMng.h"
#include "game/strat/CMission.h"
#include "game/strat/CStratGame.h"
#include "game/stratgui/CBriefingWnd.h"
#include "game/tact/CCameraMng.h"
#include "game/tact/CCutscenePerformer.h"
#include "game/tact/CTactGame.h"
#include "game/tact/CTactScene.h"
#include "game/tact/CTactUnitSeam.h"
#include "game/units/CTactUnit.h"
#include "game/units/CUnitMng.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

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
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        CGameRoot::SetTactGameFactory(nullptr);
        SetGameWindowMaker(GW_BRIEFING, nullptr);
    }
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-mission-") + name, "mission.tga"); }
};

TEST_F(RunningMission, TheFirstMissionLoadsWithTheSquadByItsCapsuleAndASoldierWalks)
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

    CMission* first = nullptr;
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

    // The selected soldier is sent four fields along the ground and walks there.
    CTactUnit* soldier = units->GetUnit(seam->GetFirstSelected());
    ASSERT_NE(soldier, nullptr);
    const Vector3 start = soldier->GetWorldPosition();
    auto* platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(platforms, nullptr);
    SFieldId standing;
    int shape = 0;
    units->GetStandingPlace(soldier->id, standing, shape);
    ASSERT_TRUE(platforms->IsValidField(standing));
    SFieldId target = standing;
    bool found = false;
    for (int d : {0, 2, 4, 6}) {
        SFieldId at = standing;
        int steps = 0;
        for (SFieldId next; steps < 4 && platforms->GetNeighbourField(at, d, next) && soldier->CanStandAt(next, true);
             ++steps)
            at = next;
        if (steps == 4) {
            target = at;
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found);
    Vector3 goal;
    ASSERT_TRUE(platforms->GetFieldPosition(target, goal));
    seam->MoveTo(target, 0);
    game->ResumeGame();
    for (int frame = 0; frame < 600; ++frame) {
        shell.Frame();
        const Vector3 now = soldier->GetWorldPosition();
        if ((now.x - goal.x) * (now.x - goal.x) + (now.y - goal.y) * (now.y - goal.y) < 100.0f)
            break;
    }
    const Vector3 end = soldier->GetWorldPosition();
    EXPECT_NEAR(end.x, goal.x, 10.0f);
    EXPECT_NEAR(end.y, goal.y, 10.0f);
    EXPECT_GT((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y), 150.0f * 150.0f);
    Picture("walked");
}

}   // namespace
