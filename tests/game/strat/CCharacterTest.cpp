/*
 * Pins how a character's numbers are derived: body sizes from the sub-race table, attributes and
 * skills from points, bonuses, trainings and drone types, maximum hit points from one skill, and
 * texts from experience and career counters. Tests that need table rows put them into a
 * unittest::Database before they build the character, because construction already reads the
 * sub-race and computes attributes and skills. Changes to attributes then pass through distributed
 * levels, which become real levels when confirmed, and from there into the skills. Several tests
 * go outside the lists or to the integer limits to hold the fallback values in place.
 */
#include "game/strat/people/CCharacter.h"

#include "olk/Random.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using unittest::Text;

namespace {

// Skill j weighs attribute j % 6 by 1 (so skill 6, hit points, follows strength).
void AddSkills(unittest::Database& database)
{
    for (int j = 0; j < SKILL_COUNT; ++j) {
        float weights[6] = {0, 0, 0, 0, 0, 0};
        // A single weight of 1 makes a skill's value equal to its attribute's total, so tests can
        // compare the two directly. The remainder wraps the list: skills 0, 6 and 12 all follow
        // attribute 0.
        weights[j % 6] = 1.0f;
        database.AddSkill(j, weights);
    }
}

// Adds up the distributed levels, which count points already placed even when they are not yet
// confirmed.
int DistSum(const CCharacter& character)
{
    int sum = 0;
    for (const CUnitAttribute& attribute : character.attributes)
        sum += attribute.GetDistLevel();
    return sum;
}

}   // namespace

TEST(CCharacter, BodyValuesFromTheSubRace)
{
    unittest::Database database;
    // The arguments are the sub-race, its base hit points, and its size and height as factors of
    // 100. Here 0.3 gives 30, which is below the minimum of 50, while 1.8 gives 180.
    database.AddSubRace(5, 100, 0.3f, 1.8f);
    database.AddSubRace(10, 100, 2.0f, 1.0f);
    database.AddSubRace(12, 100, 0.8f, 0.1f);
    struct Case { int subRace; float size, height, step; };
    // The step length depends on the sub-race number even when no row exists: 17 and 23 have their
    // own steps, while 40 and -1 share 75. Size and height fall back to 100 and 200 for all four.
    const Case cases[] = {{5, 50.0f, 180.0f, 75.0f},    // size raised to 50
                          {10, 200.0f, 300.0f, 95.0f},  // a mech is 300 high
                          {12, 80.0f, 25.0f, 30.0f},    // height raised to 25
                          {17, 100.0f, 200.0f, 45.0f},  // not in the table
                          {23, 100.0f, 200.0f, 0.0f},
                          {40, 100.0f, 200.0f, 75.0f},
                          {-1, 100.0f, 200.0f, 75.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subRace);
        CCharacter character(1, c.subRace, 0);
        EXPECT_FLOAT_EQ(character.GetSize(), c.size);
        EXPECT_FLOAT_EQ(character.GetHeight(), c.height);
        EXPECT_FLOAT_EQ(character.normalStepLength, c.step);
    }
    // Without a row the record pointer is null, so each getter has to answer by itself: no head,
    // armour index -1, capacity 0. Code that uses the record directly must check it first.
    CCharacter unknown(1, 17, 0);
    EXPECT_EQ(unknown.GetSubRaceRecord(), nullptr);
    EXPECT_FALSE(unknown.HasHead());
    EXPECT_EQ(unknown.GetBaseArmourIndex(), -1);
    EXPECT_EQ(unknown.GetCarryingCapacity(), 0);
}

TEST(CCharacter, SubRaceValues)
{
    unittest::Database database;
    CSubRaceRecord& row = database.AddSubRace(4, 100);
    row.head = 1;
    row.arm = 0;
    row.leg = 1;
    // Any check against exactly 1 would fail here: 2 also means that ladders can be used.
    row.ladder = 2;
    row.carryingCapacity = 35;
    row.skeleton = "Tactical/Anims/NO_SKEL.txt";
    row.hearbeat = 0.5f;
    CCharacter character(1, 4, 0);
    EXPECT_TRUE(character.HasHead());
    EXPECT_FALSE(character.HasArms());
    EXPECT_TRUE(character.HasLegs());
    EXPECT_TRUE(character.CanUseLadder());
    EXPECT_FALSE(character.CanUseStairs());
    // The table's 35 comes back multiplied by 1000.
    EXPECT_EQ(character.GetCarryingCapacity(), 35000);
    EXPECT_FLOAT_EQ(character.GetHeartbeat(), 0.5f);
    EXPECT_FALSE(character.HasSkeleton());   // the no-skeleton file in another case
    // The row is changed after the character was built, and the character sees it: the skeleton is
    // looked up in the table at each call, not kept from construction.
    database.db().subRaceTable.Records()[0].skeleton = "tactical/anims/human.txt";
    olk::CAString name;
    EXPECT_TRUE(character.GetSkeletonName(name));
    EXPECT_EQ(name, "tactical/anims/human.txt");
}

TEST(CCharacter, GeneratedAttributesSpendTenPoints)
{
    unittest::Database database;
    AddSkills(database);
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        // Seeding has to come before the constructor, which draws the random attributes.
        olk::SRand(seed);
        CCharacter character(1, 1, 0);
        ASSERT_EQ(character.attributes.size(), 6u);
        ASSERT_EQ(character.skills.size(), 14u);
        // The points are spread at random, but their sum is fixed at ten and no attribute may pass
        // 7.
        EXPECT_EQ(DistSum(character), 10);
        for (int i = 0; i < 6; ++i) {
            const CUnitAttribute& attribute = character.attributes[size_t(i)];
            EXPECT_EQ(attribute.GetLevel(), attribute.GetDistLevel());   // confirmed at once
            EXPECT_LE(attribute.GetLevel(), 7);
            // Attribute i feeds skills i and i + 6 through the weights of AddSkills, so both must
            // already show its level after construction.
            EXPECT_FLOAT_EQ(character.GetSkillValue(i), float(attribute.GetLevel()));
            EXPECT_FLOAT_EQ(character.GetSkillValue(i + 6), float(attribute.GetLevel()));
        }
    }
    // The same seed gives the same soldier.
    olk::SRand(99);
    CCharacter first(1, 1, 0);
    // Building the first character moved the generator on, so the seed must be set again for the
    // second to draw the same numbers.
    olk::SRand(99);
    CCharacter second(1, 1, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(first.attributes[size_t(i)].GetLevel(), second.attributes[size_t(i)].GetLevel());
}

// A drone gets six fixed threes, 18 points instead of a soldier's random ten. They stay
// distributed only, so the real level reads 0 until something confirms them or sets a drone type.
TEST(CCharacter, DronesStartWithThreesUnconfirmed)
{
    CCharacter drone(RACE_DRONE, 1, 0);
    for (const CUnitAttribute& attribute : drone.attributes) {
        EXPECT_EQ(attribute.GetDistLevel(), 3);
        EXPECT_EQ(attribute.GetLevel(), 0);
    }
}

TEST(CCharacter, HitPointMaximumFromTheHitPointSkill)
{
    unittest::Database database;
    AddSkills(database);
    database.AddSubRace(1, 400);
    CCharacter character(1, 1, 0);
    // Clears the random points from construction, so that only the strength set below counts.
    for (CUnitAttribute& attribute : character.attributes)
        attribute.SetDistLevel(0);
    character.attributes[0].SetDistLevel(4);   // strength 4: hit-point skill level 4
    // Skills are recomputed from the distributed levels first and the distribution is confirmed
    // after that; the maximum is read only once both are done.
    character.RecomputeSkills();
    character.ConfirmDistribution();
    EXPECT_EQ(character.GetSkillLevel(SKILL_HIT_POINTS), 4);
    EXPECT_EQ(character.health.GetMaxHitPoints(), 625);   // 400 x 1.25^2
    // Level 2 is the neutral level, and each level away from it is one factor of 1.25. Level 0
    // lies two below, so the base is divided twice.
    character.attributes[0].SetDistLevel(0);
    character.RecomputeSkills();
    character.ConfirmDistribution();
    EXPECT_EQ(character.health.GetMaxHitPoints(), 256);   // 400 / 1.25^2
}

TEST(CCharacter, HitPointMaximumNeverOverflows)
{
    struct Case { int baseHp; int level; int maximum; };
    // Level 7 gives 400 x 1.25^5 = 1220.7, truncated to 1220. Huge levels stop at the integer
    // limit on the side of the base's sign, and a base of 0 stays 0 even when the factor is beyond
    // what a double holds. Negative levels count as 0: 100 / 1.25^2 = 64.
    const Case cases[] = {{400, 2, 400},          {400, 7, 1220},      {100, 19999, INT_MAX},
                          {INT_MAX, 7, INT_MAX},  {-100, 19999, INT_MIN}, {0, 19999, 0},
                          {100, INT_MIN, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baseHp << " level " << c.level);
        EXPECT_EQ(MaxHitPointsFor(c.baseHp, c.level), c.maximum);
    }

    unittest::Database database;
    database.AddSubRace(1, 100);
    CCharacter character(1, 1, 0);
    // The bonus alone lifts the skill level far enough to reach the limit through the character
    // itself, not just through the free function.
    character.skills[SKILL_HIT_POINTS].SetBonus(19000);
    character.UpdateMaxHitPoints();
    EXPECT_EQ(character.health.GetMaxHitPoints(), INT_MAX);
    character.health.AddDamage(0, 5, 0);
    EXPECT_EQ(character.health.GetHitPoints(), INT_MAX - 5);
    // Six skills leave no hit-point skill at index 6. The maximum then drops to 1; using the 20000
    // that GetSkillLevel returns for a missing skill would give the integer limit instead.
    character.skills.resize(6);
    character.UpdateMaxHitPoints();
    EXPECT_EQ(character.health.GetMaxHitPoints(), 1);
}

TEST(CCharacter, DistributingPoints)
{
    unittest::Database database;
    AddSkills(database);
    CCharacter character(1, 1, 0);
    const int level = character.attributes[2].GetLevel();
    EXPECT_FALSE(character.RaiseAttribute(2));   // no points
    // Points already confirmed cannot be taken back; lowering only undoes what is distributed and
    // unconfirmed.
    EXPECT_FALSE(character.LowerAttribute(2));   // nothing distributed
    // The first counter is what can still be spent, the second what remains once confirmed. Below
    // they go from 2/2 to 1 left after a raise, back to 2 after cancelling, and the total falls to
    // 1 only on confirming.
    character.pointToDistributeCount = character.pointToDistributeCountTotal = 2;
    // The random start may already be at the cap of 7, where a raise would be refused.
    if (level < 7) {
        EXPECT_TRUE(character.RaiseAttribute(2));
        EXPECT_EQ(character.pointToDistributeCount, 1);
        EXPECT_FLOAT_EQ(character.GetSkillValue(2), float(level + 1));
        character.CancelDistribution();
        EXPECT_EQ(character.pointToDistributeCount, 2);
        EXPECT_EQ(character.attributes[2].GetDistLevel(), level);
        EXPECT_FLOAT_EQ(character.GetSkillValue(2), float(level));
        EXPECT_TRUE(character.RaiseAttribute(2));
        character.ConfirmDistribution();
        EXPECT_EQ(character.attributes[2].GetLevel(), level + 1);
        EXPECT_EQ(character.pointToDistributeCountTotal, 1);
    }
    // At most one of the two points was spent, so these refusals come from the index and not from
    // a lack of points.
    EXPECT_FALSE(character.RaiseAttribute(6));
    EXPECT_FALSE(character.RaiseAttribute(-1));
}

TEST(CCharacter, SkillGettersOutsideTheList)
{
    CCharacter character;
    // A missing skill reads as level 20000 but as value -1, so the two getters need different
    // checks.
    EXPECT_EQ(character.GetSkillLevel(-1), 20000);
    EXPECT_EQ(character.GetSkillLevel(14), 20000);
    EXPECT_FLOAT_EQ(character.GetSkillValue(14), -1.0f);
    // Nothing is saved until SaveSkills runs, so even a valid index reads as missing.
    EXPECT_FLOAT_EQ(character.GetSavedSkillValue(0), -1.0f);
    character.SaveSkills();
    EXPECT_EQ(character.GetSavedSkillLevel(0), character.GetSkillLevel(0));
    // The addresses are compared: a bad index yields the first attribute itself, not an error.
    EXPECT_EQ(&character.GetAttribute(9), &character.GetAttribute(0));
}

TEST(CCharacter, BonusesFromEquipmentAndTrainings)
{
    unittest::Database database;
    AddSkills(database);
    database.AddTrainAbil(9, 1, 24);   // dodge +2
    database.AddTrainAbil(9, 2, 3);    // long range +1
    CCharacter character(1, 1, 0);
    const float dexterity = float(character.attributes[2].GetTotal(true));
    character.AddAttributeBonus(2, 3);
    character.AddAttributeBonus(17, 1);   // outside the list: the first attribute
    character.AddSkillBonus(13, 5);
    character.AddSkillBonus(40, 5);       // outside the list: nothing
    // Trainings are numbered from 1 but stored from 0, so training 9 is entry 8. At level 1 it
    // earns only the level 1 row.
    character.trainings.trainings[8].level = 1;
    // Recomputing carries the attribute bonuses into the skills and adds what the trainings give.
    character.RecomputeSkills();
    EXPECT_EQ(character.attributes[2].GetBonus(), 3);
    EXPECT_EQ(character.attributes[0].GetBonus(), 1);
    EXPECT_FLOAT_EQ(character.GetSkillValue(2), dexterity + 3.0f);
    EXPECT_EQ(character.skills[5].GetBonus(), 2);
    EXPECT_EQ(character.skills[0].GetBonus(), 0);   // level 2 of the training not reached
    EXPECT_EQ(character.skills[13].GetBonus(), 5);
    character.ClearAttributeBonuses();
    character.ClearSkillBonuses();
    character.RecomputeSkills();
    EXPECT_EQ(character.attributes[2].GetBonus(), 0);
    EXPECT_EQ(character.skills[13].GetBonus(), 0);
}

TEST(CCharacter, DroneTypes)
{
    unittest::Database database;
    AddSkills(database);
    database.AddTrainAbil(3, 1, 40);
    database.AddTrainAbil(4, 2, 31);
    database.AddTrainAbil(5, 1, 41);
    CCharacter scout(RACE_DRONE, 1, 0);
    scout.SetDroneType(3);
    // These levels are set and confirmed at once, replacing the unconfirmed threes.
    const int levels[6] = {2, 6, 2, 2, 3, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(scout.attributes[size_t(i)].GetLevel(), levels[i]);
    // Entry 2 is training 3. Type 3 brings training 3 at level 1 and training 4 at level 2, but
    // not training 5, although the table has a row for it.
    EXPECT_EQ(scout.trainings.trainings[2].level, 1);
    EXPECT_EQ(scout.trainings.trainings[3].level, 2);
    EXPECT_EQ(scout.trainings.trainings[4].level, 0);
    EXPECT_FLOAT_EQ(scout.GetSkillValue(5), 7.0f);

    CCharacter defender(RACE_DRONE, 1, 0);
    defender.SetDroneType(1);
    EXPECT_EQ(defender.attributes[0].GetLevel(), 6);
    EXPECT_EQ(defender.trainings.trainings[4].level, 1);

    // The drone type is ignored for other races.
    CCharacter human(1, 1, 0);
    const int before = human.attributes[0].GetLevel();
    human.SetDroneType(2);
    EXPECT_EQ(human.attributes[0].GetLevel(), before);
}

TEST(CCharacter, LevelsFromExperience)
{
    unittest::Database database;
    database.AddExpLevel(1, 100000);
    database.AddExpLevel(2, 150000);
    database.AddExpLevel(3, 250000);
    EXPECT_EQ(CCharacter::GetLevelForExperience(99999), 0);
    EXPECT_EQ(CCharacter::GetLevelForExperience(100000), 1);
    // Between the thresholds 150000 and 250000 the lower level counts.
    EXPECT_EQ(CCharacter::GetLevelForExperience(200000), 2);
    EXPECT_EQ(CCharacter::GetExperienceForLevel(3), 250000);
    // A level without a row has the threshold 0, which shows up in the experience text below.
    EXPECT_EQ(CCharacter::GetExperienceForLevel(4), 0);

    CCharacter character;
    character.AddExperience(900000);
    EXPECT_EQ(character.UpdateLevel(), 3);   // beyond the last threshold: the last level
    EXPECT_EQ(character.pointToDistributeCount, 2);
    EXPECT_EQ(character.pointToDistributeCountTotal, 2);
    EXPECT_EQ(Text(character.GetCurrentLevelText()), u"3");
    // The second number is the next level's threshold less 100000, divided by 100. Level 4 has no
    // row: (0 - 100000) / 100 = -1000. At level 2 it is (250000 - 100000) / 100 = 1500.
    EXPECT_EQ(Text(character.GetExperienceText()), u"9000 / -1000");
    character.currentLevel = 2;
    EXPECT_EQ(Text(character.GetExperienceText()), u"9000 / 1500");
}

TEST(CCharacter, CareerTexts)
{
    unittest::Services services;
    services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = u"%d days %d hours";
    CCharacter character;
    struct Case { int hits, misses; const char16_t* accuracy; const char16_t* shots; };
    // Accuracy is hits over all shots: 1 of 3 gives 33%. With no shots there is nothing to divide
    // by and the text is a dash, whereas five misses are a real 0%.
    const Case cases[] = {{3, 1, u"75%", u"4"}, {2, 0, u"100%", u"2"}, {0, 0, u"-", u"0"},
                          {0, 5, u"0%", u"5"},  {1, 2, u"33%", u"3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hits << "/" << c.misses);
        character.stats.hitCount = c.hits;
        character.stats.missCount = c.misses;
        EXPECT_EQ(Text(character.GetAccuracyText()), c.accuracy);
        EXPECT_EQ(Text(character.GetShotsText()), c.shots);
    }
    character.stats.timestampUnitInServiceBegin = 100;
    // Timestamps count hours: 150 - 100 = 50, or two days and two hours.
    EXPECT_EQ(Text(character.GetServiceTimeText(150)), u"2 days 2 hours");
    character.stats.AddKills(4);
    // Only a mission taken part in shows in the missions text; the other call raises
    // notInMissionCount.
    character.stats.CountMission(true);
    character.stats.CountMission(false);
    EXPECT_EQ(Text(character.GetKillsText()), u"4");
    EXPECT_EQ(Text(character.GetMissionsText()), u"1");
    EXPECT_EQ(character.stats.notInMissionCount, 1);
    character.health.SetMaxHitPoints(100);
    // Damage of 150 against 100 shows as 0, not as a negative number.
    character.health.AddDamage(0, 0, 150);
    EXPECT_EQ(Text(character.GetHitPointsText()), u"0 / 100");
}

TEST(CCharacter, SkillFactorOfTheSkillLevel)
{
    unittest::Database database;
    AddSkills(database);
    CCharacter character;
    character.skills[1].SetValue(4.0f);
    // The second argument picks the step per level and level 2 is neutral, so level 4 applies it
    // twice: 1.5^2 = 2.25 for 2, no effect for 3, and 1.125^2 for 0.
    EXPECT_FLOAT_EQ(character.GetSkillFactor(1, 2), 2.25f);
    EXPECT_FLOAT_EQ(character.GetSkillFactor(1, 3), 1.0f);
    EXPECT_FLOAT_EQ(character.GetSkillFactor(1, 0), 1.125f * 1.125f);
}
