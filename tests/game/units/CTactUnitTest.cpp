// The tactical unit: construction, its footprint class, placement, predicted states, chances and
// the per-tick recovery.

#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace unittest;

namespace {

// Follows a tactical unit from creation through placing and ticking to removal and reads the state
// it shows at each stage. It starts with one endless not-placed entry; Place puts a one-tick wait
// and an idle on the field instead, and Unplace brings the not-placed entry back. A placed player
// unit has a planned state beside its present one, while an enemy answers both questions with the
// present state.
class TactUnit : public UnitWorld
{
};

}   // namespace

TEST_F(TactUnit, ANewUnitIsOffTheMapWithOneNotPlacedEntry)
{
    // Without a field Soldier creates the unit but leaves it off the map, so a case can test Place
    // itself.
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada");
    EXPECT_FALSE(u.IsPlaced());
    EXPECT_EQ(u.GetPlan().Size(), 1);
    ASSERT_NE(u.GetCurrentEntry(), nullptr);
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_NOT_PLACED);
    EXPECT_EQ(u.GetCurrentEntry()->timeLength, TICK_INFINITE);
    EXPECT_EQ(u.currentData->action, PA_NOT_PLACED);
    EXPECT_EQ(u.GetSlot(), -1);
    EXPECT_EQ(u.GetWorldPosition().x, 0.0f);
    // The first unit gets id 0, so 0 must not be read as no unit.
    EXPECT_EQ(u.GetId(), 0);
    EXPECT_EQ(mng->FindUnitByStratUnit(u.GetStratUnit()->id), &u);
}

struct ShapeCase
{
    float size;
    int ladder, stair;
    int shape;
};

class UnitShapes : public UnitWorld, public testing::WithParamInterface<ShapeCase>
{
};

TEST_P(UnitShapes, BodySizeChoosesTheFootprintClass)
{
    const ShapeCase c = GetParam();
    // The record is changed before the unit is created, because the footprint class is chosen at
    // creation.
    CSubRaceRecord& male = db().subRaceTable.Records()[size_t(SubRaceRow(1))];
    male.ladder = c.ladder;
    male.stair = c.stair;
    CStratUnit s(RACE_HUMAN, 1, 0);
    s.GetCharacter()->size = c.size;
    CTactUnit* u = mng->CreateUnit(&s);
    EXPECT_EQ(u->defaultShapeId, c.shape) << c.size;
    EXPECT_EQ(u->currentData->shapeId, c.shape);
    // The unit was built on the local s, so the manager has to go before s leaves scope.
    mng.reset();
}

// The cases sit on the borders: 120 gives class 0, 121 to 175 class 1, 176 to 299 class 2 and 300
// class 3. At 120 a cleared ladder value gives class 4 and a cleared stair value class 5.
INSTANTIATE_TEST_SUITE_P(Sizes, UnitShapes,
                         testing::Values(ShapeCase{120, 1, 1, 0}, ShapeCase{120, 0, 1, 4}, ShapeCase{120, 1, 0, 5},
                                         ShapeCase{121, 1, 1, 1}, ShapeCase{175, 1, 1, 1}, ShapeCase{176, 1, 1, 2},
                                         ShapeCase{299, 1, 1, 2}, ShapeCase{300, 1, 1, 3}));

TEST_F(TactUnit, TheDebugTextListsThePositionAndThePlan)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 2);
    u.grData->pos = Vector3(1.5f, 2.0f, 0.0f);
    u.grData->directionAngle = 90.0f;
    const std::string text = u.GetDebugInfo();
    // The name and the model, then the entries: the one-tick wait of the placing and the idle.
    EXPECT_EQ(text.rfind("Ada\nx:1.5\ny:2\nz:0\ndir:90\nrot:0\n", 0), 0u) << text;
    // Length 1, start 0, end 1. The idle after it starts at 1 and prints max for its endless
    // length and end.
    EXPECT_NE(text.find("\na:W t:1 0->1 (1) sp:"), std::string::npos) << text;
    EXPECT_NE(text.find("\na:DW t:max 1->max (0)"), std::string::npos) << text;
    EXPECT_NE(text.find("\nd:E m:0 s:0 a:0 ms:0"), std::string::npos) << text;
    EXPECT_NE(text.find("\n0:2,2 -> 0:2,2"), std::string::npos) << text;
    // At most 21 entries.
    u.PlanFromNow();
    // Thirty waits are more than the listing shows, so the count below meets the limit.
    for (int i = 0; i < 30; ++i)
        u.AppendWait(2);
    const std::string longText = u.GetDebugInfo();
    size_t entries = 0;
    // Searching on from at + 1 passes the match just counted; from at itself the loop would find
    // it for ever.
    for (size_t at = longText.find("\na:"); at != std::string::npos; at = longText.find("\na:", at + 1))
        ++entries;
    EXPECT_EQ(entries, 21u);
    // Without a game there is no debug unit.
    EXPECT_EQ(mng->GetDebugUnitText(), "");
}

TEST_F(TactUnit, PlacingPutsAWaitAndAnIdleOnTheField)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4), 2);
    EXPECT_TRUE(u.IsPlaced());
    ASSERT_EQ(u.GetPlan().Size(), 2);
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_WAIT);
    EXPECT_EQ(u.GetCurrentEntry()->timeLength, 1);
    EXPECT_EQ(u.GetLastEntry()->action, PA_IDLE);
    EXPECT_EQ(u.currentData->field, F(4, 4));
    EXPECT_EQ(u.currentData->stance.dir, 2);
    // The field's own position is not the unit's centre: for a block two fields wide the centre
    // lies half a field, 25, to the side on both axes.
    const Vector3 p = u.GetFieldPosition();
    EXPECT_EQ(p.x, map->GetFieldPosition(F(4, 4)).x);
    // The world position is the footprint's centre: the class-0 block reaches +x and -y.
    EXPECT_FLOAT_EQ(u.GetWorldPosition().x, p.x + 25.0f);
    EXPECT_FLOAT_EQ(u.GetWorldPosition().y, p.y - 25.0f);
    // The unit, its present state and its last entry must give the same point while it stands
    // still.
    EXPECT_FLOAT_EQ(u.GetPredictWorldPosition(*u.currentData).x, u.GetWorldPosition().x);
    EXPECT_FLOAT_EQ(u.GetEntryWorldPosition(*u.GetLastEntry()).y, u.GetWorldPosition().y);
    // The player's planned state exists and ends where the plan ends.
    ASSERT_NE(u.plannedData, nullptr);
    EXPECT_EQ(u.GetPredictData(1), u.plannedData.get());
}

TEST_F(TactUnit, PlacingWhereAnotherUnitStandsFailsAndChangesNothing)
{
    Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    CTactUnit& b = Soldier(ENEMY_SQUAD, u"Bea");
    // An unchanged front index shows that the refused calls did not renew the plan.
    const int before = b.GetPlan().Begin();
    EXPECT_FALSE(b.Place(F(5, 4), 0));   // the 2 x 2 footprints overlap
    EXPECT_FALSE(b.Place(F(4, 4), 0));
    EXPECT_FALSE(b.IsPlaced());
    EXPECT_EQ(b.GetPlan().Begin(), before);
    EXPECT_EQ(b.GetCurrentEntry()->action, PA_NOT_PLACED);
    EXPECT_FALSE(b.currentData->field.IsSet());
    EXPECT_FALSE(b.Place(F(10, 6), 0));   // the wall
    // The other unit covers x = 4 and 5, so x = 7 is clear; three refusals have not spoilt the
    // unit for a valid placing.
    EXPECT_TRUE(b.Place(F(7, 4), 0));
}

TEST_F(TactUnit, AnEnemysPlannedStateIsItsPresentState)
{
    CTactUnit& e = Soldier(ENEMY_SQUAD, u"Foe", F(12, 12));
    EXPECT_EQ(e.GetPredictData(1), e.currentData.get());
    EXPECT_EQ(e.GetPredictData(0), e.currentData.get());
    // Only 0 (present) and 1 (planned) name a state; another index gives null.
    EXPECT_EQ(e.GetPredictData(2), nullptr);
    EXPECT_EQ(e.plannedData, nullptr);
    EXPECT_EQ(e.GetSide(), 2);
    EXPECT_TRUE(e.IsHostileToPlayer());
    EXPECT_TRUE(e.IsAIControlled());
    // A unit without a squad falls to side 6 and is not under the player's control.
    CTactUnit& loner = Soldier(-1, u"Loner");
    EXPECT_EQ(loner.GetSide(), 6);
    EXPECT_FALSE(loner.IsPlayerControlled());
}

TEST_F(TactUnit, ChanceInfoRoundsToPercentAndIgnoresSlotsOutsideTheSquad)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada");
    // 0.456 is rounded to 46 and 0.2 becomes 20.
    u.SetChanceInfo(3, 0.456f, 0.2f, true);
    EXPECT_EQ(u.unitInfo.chance[3].chanceWithOcclusion, 46);
    EXPECT_EQ(u.unitInfo.chance[3].chance, 20);
    EXPECT_TRUE(u.unitInfo.chance[3].isTarget);
    const SUnitInfo before = u.unitInfo;
    // Slot 7 is one past the squad's last slot and -1 one before the first; neither may write into
    // the array.
    u.SetChanceInfo(7, 0.9f, 0.9f, true);
    u.SetChanceInfo(-1, 0.9f, 0.9f, true);
    for (int s = 0; s < SUnitInfo::SLOTS; ++s)
        EXPECT_EQ(u.unitInfo.chance[s], before.chance[s]);
}

TEST_F(TactUnit, EveryThirtiethTickALiveUnitRecoversStunDamage)
{
    CTactUnit& live = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& dead = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    CCharacter& a = *live.GetStratUnit()->GetCharacter();
    CCharacter& d = *dead.GetStratUnit()->GetCharacter();
    a.health.AddDamage(0, 0, 40);
    // The dead unit gets the same stun damage, so a recovery it should not have would show.
    d.health.AddDamage(100000, 0, 40);
    ASSERT_EQ(d.health.GetState(), 3);
    ASSERT_NE(a.health.GetState(), 3);
    const int before = a.health.GetDamage(CUnitHealth::STUN);
    const int deadBefore = d.health.GetDamage(CUnitHealth::STUN);
    // The amount per recovery is ten times the unit's skill factor, rounded down; the result is
    // held at 0 or above.
    const int step = int(std::floor(10.0f * a.GetSkillFactor(11, 1)));
    Ticks(29);
    EXPECT_EQ(a.health.GetDamage(CUnitHealth::STUN), before);
    Ticks(1);   // tick 30
    EXPECT_EQ(a.health.GetDamage(CUnitHealth::STUN), std::max(0, before - step));
    EXPECT_EQ(d.health.GetDamage(CUnitHealth::STUN), deadBefore);
}

TEST_F(TactUnit, DeletingTheManagerTakesPlacedUnitsOffFirst)
{
    // The log has to exist before the manager goes, as it gathers what is reported during the
    // deletion.
    maptest::ReportLog reports;
    Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    Soldier(ENEMY_SQUAD, u"Foe", F(12, 12));
    mng.reset();
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(TactUnit, UnplacingLeavesANotPlacedEntryAndNoPosition)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    u.Unplace();
    EXPECT_FALSE(u.IsPlaced());
    EXPECT_EQ(u.GetPlan().Size(), 1);
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_NOT_PLACED);
    EXPECT_FALSE(u.currentData->field.IsSet());
    EXPECT_EQ(u.GetWorldPosition().y, 0.0f);
    // The field is free again for another unit.
    EXPECT_TRUE(Soldier(ENEMY_SQUAD, u"Foe").Place(F(2, 2), 0));
}
