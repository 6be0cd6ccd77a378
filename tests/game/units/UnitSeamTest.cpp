// The unit manager behind the mission object's seams: units by index, slots, selection, group
// orders, the tick and releasing the units.

#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

// Drives a unit manager through CUnitMngSeam and checks the effect on the units themselves. The
// fixture binds the seam to the map and manager that UnitWorld has set up, so the base SetUp must
// run first. Most tests call the seam directly; one builds a whole CTactGame with its own managers
// and lets the game's tick reach the units through a second seam. Queries for a unit or slot that
// does not exist are expected to give -1, false or a miss.
class UnitSeam : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        seam.SetPlatforms(map.get());
        seam.SetUnits(mng.get());
    }
    CUnitMngSeam seam;
};

}   // namespace

TEST_F(UnitSeam, AnswersForTheUnitsAndTheirSlots)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(12, 12));
    mng->AssignSquadSlot(3, a.id);
    EXPECT_EQ(seam.GetUnitCount(), 2);
    EXPECT_EQ(seam.GetUnitId(1), 1);
    // With two units the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(seam.GetUnitId(2), -1);
    EXPECT_EQ(seam.GetSlotUnit(3), a.id);
    EXPECT_EQ(seam.GetUnitSlot(a.id), 3);
    EXPECT_TRUE(seam.IsSlotSelectable(3));
    // Slot 4 was given no unit, which alone makes it unselectable.
    EXPECT_FALSE(seam.IsSlotSelectable(4));
    EXPECT_TRUE(seam.IsHostile(foe.id, a.id));
    EXPECT_FALSE(seam.IsHostile(a.id, a.id));
    EXPECT_TRUE(seam.IsPlayerControlled(a.id));
    Vector3 p;
    EXPECT_TRUE(seam.GetUnitPosition(a.id, p));
    EXPECT_EQ(seam.GetLadderSide(F(1, 0, 1)), map->GetPlatformLadderSide(F(1, 0, 1)));
    EXPECT_FALSE(seam.IsPassable(F(10, 6), 0, -1));   // the wall
    EXPECT_TRUE(seam.IsPassable(F(3, 3), 0, -1));

    // A seam with neither map nor manager bound must still answer, with no units, no slot unit and
    // a stance of 5.
    CUnitMngSeam empty;
    EXPECT_EQ(empty.GetUnitCount(), 0);
    EXPECT_EQ(empty.GetSlotUnit(0), -1);
    EXPECT_EQ(empty.GetPlanningStance(), 5);
}

TEST_F(UnitSeam, SelectsOrdersTicksAndReleases)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    mng->AssignSquadSlot(0, a.id);
    seam.SelectSlot(0, false);
    EXPECT_EQ(seam.GetSelectedCount(), 1);
    EXPECT_EQ(seam.GetFirstSelected(), a.id);
    EXPECT_TRUE(seam.IsSelected(a.id));
    seam.SetPlanningStance(3);
    EXPECT_EQ(seam.GetPlanningStance(), 3);
    seam.SetPlanningStance(2);
    seam.MoveTo(F(2, 8), 2);
    // The destination counts as planned as soon as the order is given, before any tick has run.
    EXPECT_EQ(a.GetLastPlannedField(), F(2, 8));
    // Set by hand so that the clearing done by RunPlanSteps can be seen.
    a.ordersPending = true;
    seam.RunPlanSteps();
    EXPECT_FALSE(a.ordersPending);
    for (int t = 0; t < 5; ++t)
        seam.UnitTick();
    EXPECT_EQ(a.currentData->tick, 5);
    EXPECT_EQ(a.GetCurrentEntry()->action, PA_MOVE);
    seam.ReleaseUnits();
    EXPECT_FALSE(a.IsPlaced());
    // The call needs a Vector3 to write to; the temporary lives until the end of the full
    // expression, and its value is not looked at.
    EXPECT_FALSE(seam.GetUnitPosition(a.id, *std::make_unique<Vector3>()));
}

// The mission object owns the managers and runs its ticks through the seam: the units step with
// the game's clock, and new units start their plans at the game's tick.
TEST_F(UnitSeam, TheMissionObjectTicksTheUnits)
{
    // Declared outside the block so that it outlives the game, which holds pointers to it and
    // still releases the units while being destroyed.
    CUnitMngSeam missionSeam;
    {
        CTactGame game;
        auto creator = std::make_unique<PlatformCreator>();
        creator->platforms = TestGround();
        auto* platforms = new CPlatformMng(&game, std::move(creator));
        game.SetManager(TMS_PLATFORM, platforms);
        auto* units = new CUnitMng(&game);
        game.SetManager(TMS_UNIT, units);
        platforms->SetShapes(units);
        platforms->ComputeAllFieldFlags();
        auto* pathMng = new CPathMng(&game, platforms);
        game.SetManager(TMS_PATH, pathMng);
        pathMng->SetUnits(units);
        // Comes after all three managers are registered; the unit manager's links to the platforms
        // and paths are checked below.
        game.BindManagers();
        missionSeam.SetPlatforms(platforms);
        missionSeam.SetUnits(units);
        // One seam object fills all three roles, so ticks, unit queries and debug calls reach the
        // same manager.
        game.SetManagerSeam(&missionSeam);
        game.SetUnitSeam(&missionSeam);
        game.SetDebugSeam(&missionSeam);
        // This manager is not the fixture's, so it needs its own squad 0 for the unit's actSquad
        // to refer to.
        units->GetSquads().push_back(SUnitSquad{0, true, false});

        EXPECT_EQ(units->GetPlatforms(), platforms);
        EXPECT_EQ(units->GetPaths(), pathMng);
        // The fixture's vector owns the soldiers, so they outlive the game and the units that
        // point to them.
        soldiers.push_back(std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0));
        CTactUnit* u = units->CreateUnit(soldiers.back().get());
        u->actSquad = 0;
        ASSERT_TRUE(u->Place(F(2, 2), 0));
        ASSERT_EQ(units->MoveUnit(u->id, SPathRequest::ForTarget(F(2, 6)), false), 0);
        // The starting tick is read rather than assumed to be 0, and the later checks are relative
        // to it.
        const int32_t start = game.GetGameTick();
        EXPECT_EQ(u->currentData->tick, start);
        for (int t = 0; t < 10; ++t)
            game.Tick();
        EXPECT_EQ(game.GetGameTick(), start + 10);
        EXPECT_EQ(u->currentData->tick, start + 10);
        EXPECT_EQ(u->GetCurrentEntry()->action, PA_MOVE);
        soldiers.push_back(std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0));
        CTactUnit* late = units->CreateUnit(soldiers.back().get());
        // Created after ten game ticks, this unit must start its plan at start + 10; beginning at
        // start would leave it ten ticks behind.
        EXPECT_EQ(late->GetCurrentEntry()->timeStart, start + 10);
        EXPECT_EQ(late->currentData->tick, start + 10);
        // The game's debug unit is the one whose search the path view shows.
        game.SetDebugUnit(late->id);
        EXPECT_EQ(units->GetSelectedUnit(), late->id);
        // Its debug text is the unit's.
        EXPECT_EQ(units->GetDebugUnitText(), late->GetDebugInfo());
        EXPECT_FALSE(units->GetDebugUnitText().empty());
        game.SetDebugUnit(-1);
        EXPECT_EQ(units->GetDebugUnitText(), "");
    }   // the game releases the units (taken off the map), then deletes its managers
}

TEST_F(UnitSeam, ThePickRayFindsAUnitByItsBodyAndOnlyThen)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(8, 8));
    // Brings grData->pos up to date before it is read, since the rays below are aimed from it.
    a.UpdatePresentation();
    const Vector3 pos = a.grData->pos;
    const Vector3 above(pos.x, pos.y, pos.z + 1000.0f), down(0, 0, -1);
    EXPECT_TRUE(seam.RayHitsBounds(a.id, above, down));
    // The ray starts 1000 above pos and points straight down, so the distance returned is measured
    // to the height of pos.
    EXPECT_NEAR(seam.RayHit(a.id, above, down), 1000.0f, 0.01f);
    const Vector3 aside(pos.x + 300.0f, pos.y, pos.z + 1000.0f);
    EXPECT_FALSE(seam.RayHitsBounds(a.id, aside, down));
    EXPECT_EQ(seam.RayHit(a.id, aside, down), CTactUnitSeam::RAY_MISS) << "a miss is no hit at distance 0";
    std::vector<int> candidates;
    seam.CollectRayCandidates(above, down, false, candidates);
    EXPECT_EQ(candidates, std::vector<int>{a.id});
    a.Unplace();
    EXPECT_FALSE(seam.RayHitsBounds(a.id, above, down)) << "a unit off the map is never picked";
    // No unit has id 7, as the only one created here is unit 0.
    EXPECT_FALSE(seam.RayHitsBounds(7, above, down));
    EXPECT_EQ(seam.RayHit(a.id, above, down), CTactUnitSeam::RAY_MISS);
    EXPECT_EQ(seam.RayHit(7, above, down), CTactUnitSeam::RAY_MISS);
}

// The enemy button of a soldier's panel walks the living enemies he sees, on from the last one it
// gave and back with the previous; a soldier who sees none, or no unit, gives -1.
TEST_F(UnitSeam, TheEnemyButtonWalksTheEnemiesTheSoldierSees)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& first = Soldier(ENEMY_SQUAD, u"Foe", F(12, 12));
    Soldier(ENEMY_SQUAD, u"Hid", F(14, 12));
    CTactUnit& second = Soldier(ENEMY_SQUAD, u"Eve", F(12, 14));
    // Clears the sightings of every unit, so that only the RevealTo calls below decide whom the
    // soldier sees.
    for (const auto& u : mng->GetUnits())
        if (u)
            u->visibility.ResetTables();
    EXPECT_EQ(seam.NextSeenEnemy(a.id, false), -1) << "he sees nobody yet";
    first.visibility.RevealTo(a);
    second.visibility.RevealTo(a);
    EXPECT_EQ(seam.NextSeenEnemy(a.id, false), first.id);
    EXPECT_EQ(seam.NextSeenEnemy(a.id, false), second.id) << "the unseen enemy is passed over";
    // The walk wraps round: after the second enemy it returns to the first.
    EXPECT_EQ(seam.NextSeenEnemy(a.id, false), first.id);
    // Going back from the first enemy wraps to the last one seen, again passing over the hidden
    // one.
    EXPECT_EQ(seam.NextSeenEnemy(a.id, true), second.id);
    EXPECT_EQ(seam.NextSeenEnemy(99, false), -1);
}
