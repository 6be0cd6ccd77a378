// The running application's first mission on the globe shows the player the enemies his squad
// perceives: an enemy the soldiers see shows its body, one they only hear shows the sensed marker
// in its place, turning. The frame is kept as build/sanitize/pictures/running-markers.png for a
// person to look at.

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A game with its mission's services connected gives the units its scene for their line tests,
// its view manager and the markers; the game that goes takes them back.
TEST(MissionSight, TheGameInstallsTheUnitsSightAndTakesItBack)
{
    strattest::TestServices services;
    {
        CTactGame game;
        game.ConnectItemServices();
        EXPECT_NE(CVisibilityManager::GetMarkerView(), nullptr);
        EXPECT_NE(CVisibilityManager::GetSightScene(), nullptr);
        EXPECT_EQ(GetActiveViewManager(), &game.GetViewManager());
        // Without a main scene nothing stands in the way.
        EXPECT_TRUE(CVisibilityManager::LosToPoint(Vector3(0, 0, 0), Vector3(500, 0, 0)));
    }
    EXPECT_EQ(CVisibilityManager::GetMarkerView(), nullptr);
    EXPECT_EQ(CVisibilityManager::GetSightScene(), nullptr);
    EXPECT_EQ(GetActiveViewManager(), nullptr);
}

class RunningMarkers : public tacttest::RunningMissionFixture
{
protected:
    // Up to 25 steps from the soldier over fields he can stand on: a field for him from which other
    // such fields, 150 to 450 away, are in plain sight of his eyes; he is moved there and the two
    // enemies onto two of those that they can stand on. False when the map has no such place.
    bool SetTheScene(CUnitMng& units, const CPlatformMng& platforms, CTactUnit& soldier, CTactUnit& seen,
                     CTactUnit& heard)
    {
        const SFieldId standing = soldier.GetLastPlannedField();
        std::vector<std::pair<SFieldId, int>> open = {{standing, 0}};
        std::set<std::tuple<int, int, int>> visited = {{standing.pId, standing.x, standing.y}};
        std::vector<std::pair<SFieldId, Vector3>> free;
        for (size_t k = 0; k < open.size() && k < 4000; ++k)
            for (int d = 0; d < 8; d += 2) {
                SFieldId next;
                if (open[k].second >= 25 || !platforms.GetNeighbourField(open[k].first, d, next) ||
                    !visited.insert({next.pId, next.x, next.y}).second || !soldier.CanStandAt(next, false))
                    continue;
                open.emplace_back(next, open[k].second + 1);
                Vector3 at;
                if (soldier.CanStandAt(next, true) && platforms.GetFieldPosition(next, at))
                    free.emplace_back(next, at);
            }
        for (const auto& [spot, eyeAt] : free) {
            Vector3 eye = eyeAt;
            eye.z += 150.0f;
            std::vector<SFieldId> inSight;
            for (const auto& [other, at] : free) {
                if (inSight.size() >= 10)
                    break;
                const float d = eyeAt.Distance(at);
                Vector3 chest = at;
                chest.z += 100.0f;
                if (d >= 150.0f && d <= 450.0f && CVisibilityManager::LosToPoint(eye, chest))
                    inSight.push_back(other);
            }
            if (inSight.size() < 2 || !units.RelocateUnit(soldier.id, spot))
                continue;
            size_t a = 0;
            while (a < inSight.size() && !units.RelocateUnit(seen.id, inSight[a]))
                ++a;
            size_t b = a + 1;
            while (b < inSight.size() && !units.RelocateUnit(heard.id, inSight[b]))
                ++b;
            if (b < inSight.size())
                return true;
        }
        return false;
    }
};

TEST_F(RunningMarkers, ASeenEnemyShowsItsBodyAndAHeardOneTheSensedMarker)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    auto* platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(platforms, nullptr);
    // The mission drives the units' perception and shows what it gives the player.
    ASSERT_NE(units->GetVisibility(), nullptr);
    ASSERT_NE(CVisibilityManager::GetMarkerView(), nullptr);
    ASSERT_NE(CVisibilityManager::GetSightScene(), nullptr);
    EXPECT_EQ(GetActiveViewManager(), &game->GetViewManager());
    // Nothing decides the mission while the test looks.
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    // The first landing's story scene plays out first: its actor and its camera are given back.
    if (CCutscenePerformer* performer = game->GetCutscenePerformer())
        for (int frame = 0; frame < 3000 && performer->IsRunning(); ++frame)
            shell.App().Idle();

    // The soldiers see all around them and hear far; two enemies that see nothing themselves (so
    // they neither shoot nor reveal themselves by it) are brought near the first soldier: one to be
    // seen, one that normal sight cannot catch (to be heard only).
    CTactUnit* soldier = nullptr;
    for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
        if (CTactUnit* unit = units->GetSlotUnit(slot); unit && unit->IsPlaced()) {
            soldier = soldier ? soldier : unit;
            CTactCharacter& senses = unit->GetCharacter();
            CUnitDetection& sight = senses.DetectionRecord(0);
            sight.hasRunAngle = sight.hasWalkAngle = sight.hasStandAngle = false;
            CUnitDetection& hearing = senses.DetectionRecord(1);
            hearing.isAble = true;
            hearing.range = 4000.0f;
        }
    ASSERT_NE(soldier, nullptr);
    std::vector<CTactUnit*> enemies;
    for (const auto& unit : units->GetUnits())
        if (unit && unit->IsPlaced() && unit->IsAlive() && unit->IsHostileToPlayer())
            enemies.push_back(unit.get());
    ASSERT_GE(enemies.size(), 2u);
    CTactUnit* seen = enemies[0];
    CTactUnit* heard = enemies[1];
    for (CTactUnit* enemy : {seen, heard})
        for (int mode : {0, 9})
            enemy->GetCharacter().DetectionRecord(mode).isAble = false;
    // A cloak for sight that no eye catches: his statistics keep his visibility at nothing.
    heard->GetAuras().cloaked.Add(1, 1, 1.0e6f);
    heard->GetCharacter().SetFlagrancy(1, 0.0f);
    ASSERT_TRUE(SetTheScene(*units, *platforms, *soldier, *seen, *heard)) << "no open ground near the soldier";

    // A few table updates of the running clock.
    const int32_t start = game->GetGameTick();
    game->ResumeGame();
    for (int frame = 0; frame < 3000 && game->GetGameTick() - start < 80 &&
                        shell.game->GetState() == CGameApp::asTacticalGame;
         ++frame)
        shell.App().Idle();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    game->PauseAndCheckObjectives();

    EXPECT_TRUE(seen->visibility.IsSeenByPlayer(0));
    EXPECT_EQ(seen->visibility.markerType, 2);
    ASSERT_NE(seen->GetStratUnit(), nullptr);
    EXPECT_FALSE(seen->GetStratUnit()->IsModelHidden()) << "a seen enemy shows its body";

    EXPECT_FALSE(heard->visibility.IsSeenByPlayer(0));
    EXPECT_TRUE(heard->visibility.IsSeenByPlayer(1));
    EXPECT_EQ(heard->visibility.markerType, 0);
    CStratUnit* heardModel = heard->GetStratUnit();
    ASSERT_NE(heardModel, nullptr);
    EXPECT_TRUE(heardModel->IsModelHidden()) << "the sensed marker stands in place of the body";
    ASSERT_NE(heardModel->questionMark.node, nullptr);
    EXPECT_FALSE(heardModel->questionMark.node->IsHidden());
    // The marker turns with the game's time: it holds while the game is paused and turns as it runs.
    const float turned = heard->visibility.markerRot;
    Frames(5);
    EXPECT_EQ(heard->visibility.markerRot, turned);
    const int32_t resumed = game->GetGameTick();
    game->ResumeGame();
    for (int frame = 0; frame < 300 && game->GetGameTick() - resumed < 2; ++frame)
        shell.App().Idle();
    game->PauseAndCheckObjectives();
    EXPECT_LT(heard->visibility.markerRot, turned);

    if (CCameraMng* cameras = game->GetCameraMng()) {
        const Vector3 at = soldier->GetWorldPosition();
        cameras->JumpToUnit(&at);
    }
    Frames(5);
    // The marker stands where the heard enemy stands, not offset again by its node's place.
    const Matrix4* placed = heardModel->questionMark.node->GetWorldMatrix();
    ASSERT_NE(placed, nullptr);
    const Vector3 at = heard->GetModelPosition();
    EXPECT_NEAR((*placed)[12], at.x, 5.0f);
    EXPECT_NEAR((*placed)[13], at.y, 5.0f);
    Picture("running-markers", "mission.tga");
}

}   // namespace

namespace {

// The tutorial's soldier, set down while the clock stands, sees himself from the first frame: his
// body shows, no marker stands in for it.
TEST_F(RunningMarkers, TheTutorialsSoldierShowsHisBodyBeforeTheClockRuns)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    Frames(3);
    int shown = 0;
    for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
        if (CTactUnit* unit = units->GetSlotUnit(slot); unit && unit->IsPlaced() && unit->GetStratUnit()) {
            EXPECT_TRUE(unit->visibility.IsSeenByPlayer(0)) << slot;
            EXPECT_EQ(unit->visibility.markerType, 2) << slot;
            EXPECT_FALSE(unit->GetStratUnit()->IsModelHidden()) << slot;
            ++shown;
        }
    EXPECT_GT(shown, 0);
}

}   // namespace
