// A unit's statistics: the staggered schedule, the modifiers' decay, detection from the
// configuration with the difficulty factor, speed with load and abilities, and the records.

#include "game/configdb/tables/StrategicRecords.h"
#include "game/units/unit/CTactCharacter.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace unittest;

namespace {

// Runs a soldier's CTactCharacter against configuration records that each test edits in place. A
// test usually changes the sub-race row or the detection table, creates the soldier, then calls
// one compute step directly or lets Update reach it by tick count, and compares the result with a
// value worked out by hand.
class Statistics : public UnitWorld
{
protected:
    // Returns a reference into the table, so a write through it changes the record that the
    // characters' next computation reads.
    CSubRaceRecord& Male() { return db().subRaceTable.Records()[size_t(SubRaceRow(1))]; }
    // Builds one detection row of kind 0 and code 1. Distances are in metres and angles in
    // degrees, while CUnitDetection holds a range a hundred times larger (40 becomes 4000) and
    // angles in radians. Angle index 0 is standing, 1 walking and 2 running.
    static CDetConstRecord Sight(int daytime, int metres)
    {
        CDetConstRecord r;
        r.detTypeKind = 0;
        r.detectionCode = 1;
        r.daytimeCode = daytime;
        r.basicDistance = metres;
        r.runAngleFull = 120;
        r.runAngleFalloff = 30;
        r.walkAngleFull = 90;
        r.standAngleFull = 0;
        return r;
    }
};

TEST_F(Statistics, ACounterAt29ComputesVisibilityOnTheFirstTick)
{
    Male().visible = 2.5f;
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactCharacter& c = ada.GetCharacter();
    // Update advances the counter before it tests the schedule, so 29 becomes 30, the tick on
    // which visibility is computed.
    c.SetTickCounter(29);
    c.visibilityFlagrancy = 0.0f;
    c.Update();
    EXPECT_FLOAT_EQ(c.visibilityFlagrancy, 2.5f);
    // Zeroed again, so that a later 2.5 can come only from a new computation: 29 more updates
    // leave it alone and the thirtieth fills it in.
    c.visibilityFlagrancy = 0.0f;
    for (int i = 0; i < 29; ++i)
        c.Update();   // the next visibility step is 30 ticks later
    EXPECT_FLOAT_EQ(c.visibilityFlagrancy, 0.0f);
    c.Update();
    EXPECT_FLOAT_EQ(c.visibilityFlagrancy, 2.5f);
}

TEST_F(Statistics, ModifiersLastUntilTheirDecayStep)
{
    CTactCharacter& c = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2)).GetCharacter();
    // The fourth value is the time left in ticks. One decay step takes 30 from it: 10 runs out and
    // the entry is removed, 31 leaves 1 and the entry stays until the next step, 30 ticks later.
    c.flagrancyModifiers = {{1.0f, 0.0f, 0.0f, 10}, {2.0f, 0.0f, 0.0f, 31}};
    c.SetTickCounter(6);
    c.Update();   // 7: decay
    ASSERT_EQ(c.flagrancyModifiers.size(), 1u);
    EXPECT_EQ(c.flagrancyModifiers[0].tickCount, 1);
    for (int i = 0; i < 30; ++i)
        c.Update();
    EXPECT_TRUE(c.flagrancyModifiers.empty());
}

TEST_F(Statistics, DetectionFromTheConfigurationWithTheDifficultyFactor)
{
    CUnitDetection sight;
    sight.SetFromConfig(Sight(1, 40), 1.0f);
    EXPECT_TRUE(sight.isAble);
    EXPECT_FLOAT_EQ(sight.range, 4000.0f);
    // 120 degrees in radians.
    EXPECT_FLOAT_EQ(sight.GetFullAngle(2), 2.0943936f);
    EXPECT_TRUE(sight.HasAngle(1));
    EXPECT_FALSE(sight.HasAngle(0));   // no standing cone: full angle 0
    // An index past the three movement states gives angle 0 instead of reading beyond the list.
    EXPECT_FLOAT_EQ(sight.GetFullAngle(5), 0.0f);
    EXPECT_FALSE(sight.HasAngle(-1));
    // RaiseRange only ever increases: 100 is below 4000 and changes nothing. After Clear the same
    // call with 10 takes effect and makes the sense able again.
    sight.RaiseRange(100.0f);
    EXPECT_FLOAT_EQ(sight.range, 4000.0f);
    sight.Clear();
    EXPECT_FALSE(sight.isAble);
    // HasAngle needs the sense to be able as well as an angle above zero, so it says no here
    // although the running angle is still stored.
    EXPECT_FALSE(sight.HasAngle(2));
    EXPECT_FLOAT_EQ(sight.GetFullAngle(2), 2.0943936f);   // angles stay
    sight.RaiseRange(10.0f);
    EXPECT_TRUE(sight.isAble);
    EXPECT_FLOAT_EQ(sight.range, 10.0f);

    // Must equal the detTypeKind that Sight writes, or no row matches the soldier.
    Male().detectionKind = 0;
    // This row comes first on purpose: a search that ignored the daytime would take it and give
    // 2000 instead of 4000.
    db().detConstTable.Records().push_back(Sight(2, 20));   // night: not this mission
    db().detConstTable.Records().push_back(Sight(1, 40));
    CConstantRecord newbie;
    newbie.name = "Newbie Visibility";
    newbie.value = 0.8f;
    db().constantTable.Records().push_back(newbie);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Soldier(ENEMY_SQUAD, u"Eve", F(6, 6));
    ASSERT_TRUE(eve.IsHostileToPlayer());
    // The factor is read after the first computation.
    EXPECT_FLOAT_EQ(eve.GetCharacter().GetDetectionRecord(0).range, 4000.0f);
    EXPECT_FLOAT_EQ(eve.GetCharacter().GetDifficultyFactor(0), 0.8f);
    // The second computation applies the factor: 4000 times 0.8 is 3200. Ada, on the player's
    // side, keeps 4000 after the same call.
    eve.GetCharacter().ComputeDetection(false);
    EXPECT_FLOAT_EQ(eve.GetCharacter().GetDetectionRecord(0).range, 3200.0f);
    ada.GetCharacter().ComputeDetection(false);
    EXPECT_FLOAT_EQ(ada.GetCharacter().GetDetectionRecord(0).range, 4000.0f);
    EXPECT_FALSE(ada.GetCharacter().GetDetectionRecord(1).isAble);   // no hearing row
    // Index 12 gives a record that is not able, just like a kind without a row.
    EXPECT_FALSE(ada.GetCharacter().GetDetectionRecord(12).isAble);
}

TEST_F(Statistics, AHumanSeesFortyMetresByDayWithTheShippedConstants)
{
    olk::CVirtualFileSystem fs;
    const std::string path = std::string(TESSARINE_DATA_DIR) + "/Share/Configs/Units/Det_Const.txt";
    ASSERT_EQ(db().detConstTable.LoadFile(&fs, path.c_str(), 1), 0);
    const CDetConstRecord* human = nullptr;
    // Takes the first row that fits; the last condition keeps later matches from replacing it.
    for (const CDetConstRecord& row : db().detConstTable.Records())
        if (row.dettypeName == "human" && row.detectionCode == 1 && row.daytimeCode == 1 && !human)
            human = &row;
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->detTypeKind, 1) << "the kind of \"human\"";
    // Ties the sub-race to the kind checked just above, and does so before the soldier exists, so
    // that the first detection computed already uses the loaded rows.
    Male().detectionKind = 1;
    const CUnitDetection& sight = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2)).GetCharacter().GetDetectionRecord(0);
    EXPECT_TRUE(sight.isAble);
    EXPECT_FLOAT_EQ(sight.range, 4000.0f);
    EXPECT_FLOAT_EQ(sight.GetFullAngle(2), 2.0943936f);
    EXPECT_FLOAT_EQ(sight.GetFalloffAngle(2), 2.6179919f) << "the running cone ends at 150 degrees, beyond its full 120";
    EXPECT_TRUE(sight.HasAngle(0));
}

TEST_F(Statistics, LoadPenaltiesAndTheSpeedFloor)
{
    // One backpack item of a chosen weight against a capacity of exactly 1000: the race's 1 x 1000
    // with the "Capacity" skill at 2 (factor 1).
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactCharacter& c = ada.GetCharacter();
    // A reference to the shared row: a weight written here counts for magazines made from it.
    Equipment& magazine = table.Row("Rifle magazine");
    // The soldier carries that one item alone (a slot keeps its weight until its items change).
    const auto carry = [&](float weight) {
        // The weight has to be set before the item is placed, because the slot would otherwise
        // keep the old sum.
        magazine.weight = weight;
        ada.GetStratUnit()->EquipDefault(false);
        // A failed ASSERT leaves only the lambda, not the test, so the loop checks the inventory
        // weight again after each call.
        ASSERT_TRUE(ada.GetStratUnit()->PlaceItem(table.Make("Rifle magazine"), SLOT_BACKPACK));
    };
    Male().carryingCapacity = 1;
    Male().baseSpeed = 8.75f;   // counts as 8
    SetSkill(ada, CTactCharacter::SKILL_CAPACITY, 2.0f);
    ASSERT_FLOAT_EQ(c.GetCarryingCapacity(), 1000.0f);
    const float speedSkill = ada.GetStratUnit()->GetCharacter()->GetSkillValue(CTactCharacter::SKILL_SPEED);
    struct Case
    {
        float weight;
        int penalty;
    };
    // The weights sit on both sides of each step. The penalty is 0 below the full capacity, then 1
    // from 1.0 times the capacity, 2 from 1.25, 3 from 1.5 and 5 from 2.0. The last row returns to
    // an empty pack to show that no penalty is left over.
    const Case cases[] = {{999.0f, 0}, {1000.0f, 1}, {1249.0f, 1}, {1250.0f, 2}, {1499.0f, 2},
                          {1500.0f, 3}, {1999.0f, 3}, {2000.0f, 5}, {0.0f, 0}};
    for (const Case& k : cases) {
        carry(k.weight);
        ASSERT_FLOAT_EQ(ada.GetStratUnit()->GetInventoryWeight(), k.weight);
        c.ComputeSpeed();
        // The penalty is taken from the speed skill, not from the speed: at 1250 the factor is
        // that of the skill less 2, times the whole base speed 8.
        EXPECT_FLOAT_EQ(c.GetSpeed(), 8.0f * SkillFactor(speedSkill - float(k.penalty), 0)) << "weight " << k.weight;
    }
    // No capacity at all: an empty pack moves freely, anything carried is the heaviest load.
    Male().carryingCapacity = 0;
    // With a capacity of 0 there is no ratio to compute, so the weight alone decides: 0 gives no
    // penalty, 1 gives the full 5.
    carry(0.0f);
    c.ComputeSpeed();
    EXPECT_FLOAT_EQ(c.GetSpeed(), 8.0f * SkillFactor(speedSkill, 0));
    carry(1.0f);
    c.ComputeSpeed();
    EXPECT_FLOAT_EQ(c.GetSpeed(), 8.0f * SkillFactor(speedSkill - 5.0f, 0));
    // A speed of 0.01 or less becomes 10.
    Male().baseSpeed = 0.5f;
    // The base speed loses its fraction, as 8.75 did, so 0.5 counts as 0 and the product falls
    // under the floor.
    c.ComputeSpeed();
    EXPECT_FLOAT_EQ(c.GetSpeed(), 10.0f);
}

// The base armour's list (0.5, 0.25, 0.75, 1) times a worn armour of the same list; the types past
// the lists' end keep 1, neither unprotected by the base nor made invulnerable by the worn item.
TEST_F(Statistics, ArmourMultipliesBaseAndWornListsAndLeavesTypesPastThemAlone)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    ada.GetStratUnit()->EquipDefault(false);
    ASSERT_TRUE(ada.GetStratUnit()->PlaceItem(table.Make("Heavy armour"), SLOT_ARMOR));
    CTactCharacter& c = ada.GetCharacter();
    c.ComputeArmourCoeffs();
    ASSERT_EQ(c.armourCoeff.size(), size_t(CTactCharacter::DAMAGE_TYPES));
    // The first four are squares, since both lists are the same: 0.5 x 0.5 = 0.25, 0.25 x 0.25 =
    // 0.0625, 0.75 x 0.75 = 0.5625 and 1 x 1 = 1.
    const float expected[] = {0.25f, 0.0625f, 0.5625f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int d = 0; d < 8; ++d)
        EXPECT_FLOAT_EQ(c.GetArmourCoeff(d), expected[d]) << "damage type " << d;
}

TEST_F(Statistics, FastMovementWithACommandoItemInTheRightHand)
{
    constexpr int FAST_MOVEMENT = 36, COMMANDO_EQUIPMENT = 34;
    Male().baseSpeed = 4.0f;
    Male().carryingCapacity = 100;
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CTactCharacter& c = ada.GetCharacter();
    c.ComputeSpeed();
    const float plain = c.GetSpeed();
    ASSERT_GT(plain, 0.01f);
    Grant(*ada.GetStratUnit(), FAST_MOVEMENT);
    c.ComputeSpeed();
    EXPECT_FLOAT_EQ(c.GetSpeed(), plain);   // the rifle is no commando item
    // The rifle already in the hand follows its table row, so it becomes a commando item without
    // being equipped again. Ability and item together give the factor 1.4; the ability alone gave
    // nothing.
    table.Row("Assault rifle").abilityIndex = COMMANDO_EQUIPMENT;
    c.ComputeSpeed();
    EXPECT_FLOAT_EQ(c.GetSpeed(), plain * 1.4f);
}

TEST_F(Statistics, FlagrancyDivisorsAreOneWithoutEffectsAndKindsOutsideGiveZero)
{
    // Six different values, so that a kind which reads the wrong field shows up.
    Male().visible = 1.5f;
    Male().infra = 0.5f;
    Male().psi = 0.25f;
    Male().hearbeat = 2.0f;
    Male().noiseStill = 0.125f;
    Male().noiseMove = 0.75f;
    CTactCharacter& c = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2)).GetCharacter();
    // Computes the values at once, without waiting for their ticks in the schedule.
    c.RecomputeFlagrancies();
    EXPECT_FLOAT_EQ(c.GetFlagrancy(1), 1.5f);
    EXPECT_FLOAT_EQ(c.GetFlagrancy(4), 0.5f);
    EXPECT_FLOAT_EQ(c.GetFlagrancy(5), 0.25f);
    EXPECT_FLOAT_EQ(c.GetFlagrancy(2), 2.0f);
    EXPECT_FLOAT_EQ(c.GetFlagrancy(7), 0.125f);
    EXPECT_FLOAT_EQ(c.GetFlagrancy(3), 0.0f);   // standing still
    EXPECT_FLOAT_EQ(c.GetFlagrancy(6), 0.0f);
    EXPECT_FLOAT_EQ(c.GetFlagrancy(0), 0.0f);
    // Indices outside the lists have fixed answers that differ by getter: -1 for a skill value, 0
    // for a skill level and 0 for an armour coefficient. The valid indices end at 13 for skills
    // and at 12 for armour.
    EXPECT_FLOAT_EQ(c.GetSkillValue(14), -1.0f);
    EXPECT_EQ(c.GetSkillLevel(-1), 0);
    EXPECT_FLOAT_EQ(c.GetArmourCoeff(13), 0.0f);
}

TEST_F(Statistics, RecordsRoundTripAndRefuseListsOfAnotherLength)
{
    constexpr int SAVE = lsSave | lsOpen | lsClose;
    constexpr int LOAD = lsLoad | lsOpen | lsClose;
    CTactCharacter& c = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2)).GetCharacter();
    c.flagrancyModifiers = {{1.0f, 2.0f, 3.0f, 10}};
    c.DetectionRecord(0).SetFromConfig(Sight(1, 40), 1.0f);
    // Written straight into the field, with no ComputeSpeed before the save, so the loaded 3.25
    // can come only from the record.
    c.speed = 3.25f;
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(c.LoadSave(SAVE, s, "tactCharacter", lsmState), 0); });
    EXPECT_NE(text.find("tactCharacter CTactCharacter RECORD"), std::string::npos) << text;
    EXPECT_NE(text.find("viewPosibilities ARRAY 10"), std::string::npos) << text;
    // Only saved-game content: a template save writes nothing.
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { c.LoadSave(SAVE, s, "tactCharacter", lsmTemplate); }), "");

    // A second soldier at another place, so the values checked below were not in it beforehand.
    CTactCharacter& d = Soldier(PLAYER_SQUAD, u"Bob", F(4, 4)).GetCharacter();
    {
        mdstest::Reading in(text, true);
        ASSERT_EQ(d.LoadSave(LOAD, &in.stream, "tactCharacter", lsmState), 0);
    }
    EXPECT_FLOAT_EQ(d.speed, 3.25f);
    ASSERT_EQ(d.flagrancyModifiers.size(), 1u);
    EXPECT_EQ(d.flagrancyModifiers[0].tickCount, 10);
    EXPECT_FLOAT_EQ(d.flagrancyModifiers[0].soundFlagrancy, 3.0f);
    EXPECT_FLOAT_EQ(d.GetDetectionRecord(0).range, 4000.0f);
    // Saving the loaded character must give the same text, which covers the saved fields not
    // checked one by one.
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { d.LoadSave(SAVE, s, "tactCharacter", lsmState); }), text);

    // Lists of another length than the statistics index by are refused, the character unchanged.
    using Shorten = void (*)(CTactCharacter&);
    // Each case spoils one list: attributes and skills one short, armour one too long, and nine
    // view entries instead of ten.
    const Shorten cases[] = {[](CTactCharacter& x) { x.attributes.pop_back(); },
                             [](CTactCharacter& x) { x.skills.pop_back(); },
                             [](CTactCharacter& x) { x.armourCoeff.push_back(1.0f); },
                             [](CTactCharacter& x) { x.viewPosibilities.resize(9); }};
    for (size_t i = 0; i < std::size(cases); ++i) {
        CTactCharacter odd;
        // The bare character's attributes are sized by hand first, so that the case's own change
        // is the only wrong length.
        odd.attributes.resize(CTactCharacter::ATTRIBUTES);
        cases[i](odd);
        odd.speed = 7.0f;
        const std::string oddText =
            mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(odd.LoadSave(SAVE, s, "tactCharacter", lsmState), 0); });
        // The record holds speed 7. If the load stored anything before it refused the lists, d
        // would no longer have 1.
        d.speed = 1.0f;
        olk::CAssertReturnScope returning;
        mdstest::Reading in(oddText, true);
        EXPECT_NE(d.LoadSave(LOAD, &in.stream, "tactCharacter", lsmState), 0) << "case " << i;
        EXPECT_FLOAT_EQ(d.speed, 1.0f) << "case " << i;
        EXPECT_EQ(d.attributes.size(), 6u);
        EXPECT_EQ(d.skills.size(), 14u);
        EXPECT_EQ(d.armourCoeff.size(), 13u);
        EXPECT_EQ(d.viewPosibilities.size(), 10u);
    }
}

}   // namespace
