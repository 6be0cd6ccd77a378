// What the soldier pages of the equipment screens ask of the soldier: stopping a training, the
// time left and the healing time as days and hours, the skill snapshot of a point distribution,
// fitness, the head camera kind and the load penalty.

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitTraining.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using unittest::Text;

namespace {

struct Texts
{
    // The two placeholders take the whole days first and the remaining hours second, so 50 hours
    // read as 2 days 2 hours.
    Texts() { services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = u"%d days %d hours"; }
    unittest::Services services;
    unittest::Database database;
};

}   // namespace

TEST(SoldierPageServices, StoppingHalfwayLosesTheProgressAndAStartBeginsWithTheFullTime)
{
    Texts world;
    world.database.AddTrainLevel(4, 1, 2.0f);   // 48 hours
    CUnitTraining training;
    training.type = 4;
    training.StartImproving();
    // 24 of the 48 hours are gone, which makes 50 percent. The pause is then set by hand so that
    // Stop has a flag to clear.
    training.Advance(24);
    training.paused = true;
    ASSERT_EQ(training.GetProgressPercent(), 50);

    training.Stop();
    EXPECT_FALSE(training.improving);
    EXPECT_FALSE(training.paused);
    EXPECT_EQ(training.timeToImprove, 48);
    EXPECT_EQ(training.totalTimeToImprove, 48);
    training.StartImproving();
    EXPECT_EQ(training.timeToImprove, 48);
    EXPECT_EQ(training.GetProgressPercent(), 0);
}

TEST(SoldierPageServices, TheTimeLeftIsDaysAndHoursAndNeverNegative)
{
    Texts world;
    struct Case { int hours; const char16_t* text; };
    // 50 is 2 * 24 + 2. A negative time is held at zero, and 9601 hours stay 400 days and 1 hour,
    // as no larger unit takes over.
    const Case cases[] = {{50, u"2 days 2 hours"}, {23, u"0 days 23 hours"}, {0, u"0 days 0 hours"},
                          {-30, u"0 days 0 hours"}, {24 * 400 + 1, u"400 days 1 hours"}};
    for (const Case& c : cases) {
        CUnitTraining training;
        training.timeToImprove = c.hours;
        EXPECT_EQ(Text(training.FormatTimeLeft()), c.text) << c.hours;
    }
}

TEST(SoldierPageServices, TheHealingTimeFollowsTheRate)
{
    Texts world;
    CUnitHealth health;
    health.SetMaxHitPoints(100);
    health.AddDamage(40, 0, 0);   // 40 % of the maximum: 50 hours at rate 1
    EXPECT_EQ(Text(health.FormatHealingTime(1.0f)), u"2 days 2 hours");
    // Three times the rate needs a third of the 50 hours: 16.67, shown as 16 because the part of
    // an hour is dropped.
    EXPECT_EQ(Text(health.FormatHealingTime(3.0f)), u"0 days 16 hours");
    CUnitHealth healthy;
    healthy.SetMaxHitPoints(100);
    EXPECT_EQ(Text(healthy.FormatHealingTime(1.0f)), u"0 days 0 hours");
}

TEST(SoldierPageServices, TheSnapshotKeepsTheSkillsOfBeforeTheDistribution)
{
    unittest::Database database;
    for (int j = 0; j < SKILL_COUNT; ++j) {
        float weights[6] = {0, 0, 0, 0, 0, 0};
        // Skill j draws on attribute j % 6 alone, so raising attribute 0 moves skill 0 and leaves
        // skill 1 as it was.
        weights[j % 6] = 1.0f;
        database.AddSkill(j, weights);
    }
    CCharacter character;
    character.pointToDistributeCount = character.pointToDistributeCountTotal = 2;
    character.RecomputeSkills();
    // The snapshot comes after the skills are computed and before the raise; taken later it would
    // hold the raised values.
    character.SnapshotSkills();
    const float before = character.GetSkillProgress(0);
    const int levelBefore = character.GetSkillLevel(0);
    ASSERT_TRUE(character.RaiseAttribute(0));
    EXPECT_GT(character.GetSkillProgress(0), before);
    EXPECT_EQ(character.GetSnapshotSkillProgress(0), before);
    EXPECT_EQ(character.GetSnapshotSkillValue(0), levelBefore);
    EXPECT_EQ(character.GetSnapshotSkillProgress(1), character.GetSkillProgress(1));
    // SKILL_COUNT is one past the last index and is answered with -1.
    EXPECT_EQ(character.GetSnapshotSkillProgress(SKILL_COUNT), -1.0f);
}

TEST(SoldierPageServices, FitnessEndsAtAFifthOfTheMaximumInPermanentDamage)
{
    unittest::Database database;
    struct Case { int damage; bool healthy; };
    // The limit itself still counts as fit: 20 of 100 passes, 21 does not. Each case gets a new
    // unit so that no damage carries over.
    const Case cases[] = {{0, true}, {19, true}, {20, true}, {21, false}, {100, false}};
    for (const Case& c : cases) {
        CStratUnit unit(1, 1, 0);
        unit.GetCharacter()->health.SetMaxHitPoints(100);
        unit.GetCharacter()->health.AddDamage(c.damage, 0, 0);
        EXPECT_EQ(unit.IsHealthy(), c.healthy) << c.damage;
    }
}

TEST(SoldierPageServices, TheHeadCameraKindFollowsRaceAndSex)
{
    unittest::Database database;
    struct Case { int race, subRace, kind; };
    // Within race 1 the sub-race separates kind 0 from kind 1. Race 7 has no kind of its own here
    // and gets 0.
    const Case cases[] = {{1, 1, 0}, {1, 2, 1}, {1, 33, 1}, {2, 13, 2}, {3, 20, 3}, {11, 28, 4}, {7, 1, 0}};
    for (const Case& c : cases) {
        CStratUnit unit(c.race, c.subRace, 0);
        EXPECT_EQ(unit.GetHeadCameraKind(), c.kind) << c.race << "/" << c.subRace;
    }
}

TEST(SoldierPageServices, TheLoadPenaltyOfTheRatio)
{
    struct Case { float ratio; int penalty; };
    // Each step begins at its lower bound: 1, 1.25, 1.5 and 2, and the last one jumps from 3 to 5.
    // NaN compares false with every bound, so the heaviest penalty has to be what remains when no
    // comparison holds.
    const Case cases[] = {{0.0f, 0},  {0.99f, 0}, {1.0f, 1}, {1.2499f, 1}, {1.25f, 2}, {1.49f, 2},
                          {1.5f, 3},  {1.99f, 3}, {2.0f, 5}, {40.0f, 5},
                          {std::numeric_limits<float>::infinity(), 5}, {std::nanf(""), 5}};
    for (const Case& c : cases)
        EXPECT_EQ(GetLoadPenalty(c.ratio), c.penalty) << c.ratio;
}
