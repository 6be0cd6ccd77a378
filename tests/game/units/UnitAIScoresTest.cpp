// The unit AI's arithmetic: the advance need and its sway by the squad task, the scores of attacks,
// heals and fields with their refusals and the candidates that rank last instead of dividing by
// zero, and the exclamation by the win ratio.

#include "game/units/ai/UnitAIScores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace unitai;

// Rows with the same ratio of distance to ideal range give the same need: 200/100 and 2/1 both
// come to 0.3183, which is how an ideal range of 0 or -5 shows that it counts as 1. The melee row
// lies inside its range and still gives -1, so that mark does not depend on the distance.
TEST(UnitAIScores, AdvanceNeedGrowsBeyondTheIdealRange)
{
    const struct
    {
        float distance, ideal;
        bool melee;
        float need;
    } rows[] = {
        {100, 100, false, 0.0f},        // within the ideal range
        {200, 100, false, 0.3183f},     // twice the range
        {400, 100, false, 0.6512f},     // four times
        {100000, 100, false, 0.9988f},  // far: towards 1
        {50, 100, true, -1.0f},         // melee only
        {2, 0, false, 0.3183f},         // an ideal range of 0 counts as 1
        {2, -5, false, 0.3183f},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(AdvanceNeed(row.distance, row.ideal, row.melee), row.need, 0.0001f)
            << row.distance << " " << row.ideal;
}

// The weapon that will be in hand after the decision weighs three times the other one, so the
// change flag alone moves gun and rifle from 0.3 to 0.5. A melee weapon is never averaged in:
// chosen, it gives -1; not chosen, it leaves the other weapon's need as it is. With no weapon at
// all the need is 1.
TEST(UnitAIScores, TheTwoWeaponsNeedsCombine)
{
    const SWeaponNeed none;
    const SWeaponNeed gun{true, false, 0.2f};
    const SWeaponNeed rifle{true, false, 0.6f};
    const SWeaponNeed knife{true, true, -1.0f};
    const struct
    {
        SWeaponNeed current, considered;
        bool change;
        float need;
    } rows[] = {
        {gun, none, false, 0.2f},   {none, rifle, true, 0.6f},    {none, none, false, 1.0f},
        {gun, rifle, true, 0.5f},     // (0.2 + 3 x 0.6) / 4
        {gun, rifle, false, 0.3f},    // (0.6 + 3 x 0.2) / 4
        {gun, knife, true, -1.0f},  {knife, rifle, true, 0.6f},   {knife, rifle, false, -1.0f},
        {gun, knife, false, 0.2f},  {knife, none, false, -1.0f},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(CombineAdvanceNeed(row.current, row.considered, row.change), row.need, 0.0001f);
}

// The two flags bend 0.25 in three ways: its square 0.0625, its root 0.5, or its fourth power
// 0.0039.
TEST(UnitAIScores, TheFightingTasksSwayTheNeed)
{
    EXPECT_NEAR(AdjustAdvanceNeed(0.25f, 13, true, true), 0.0625f, 1e-6f);
    EXPECT_NEAR(AdjustAdvanceNeed(0.25f, 13, false, true), 0.5f, 1e-6f);
    EXPECT_NEAR(AdjustAdvanceNeed(0.25f, 13, false, false), 0.0039f, 1e-4f);
    EXPECT_NEAR(AdjustAdvanceNeed(0.25f, 15, false, true), 0.5f, 1e-6f);
    EXPECT_EQ(AdjustAdvanceNeed(0.25f, 14, true, true), 0.25f) << "not a fighting task";
    EXPECT_EQ(AdjustAdvanceNeed(1.0f, 13, true, true), 1.0f) << "only strictly between 0 and 1";
    // The melee mark of -1 has to come through unchanged, since a power or root of it would lose
    // its meaning.
    EXPECT_EQ(AdjustAdvanceNeed(-1.0f, 17, false, false), -1.0f);
}

TEST(UnitAIScores, AnAttackScoresByValueAndTime)
{
    SAttackOption plain;
    // The value is 2 x friendly - hostile, here 2 x 10 - 5 = 15.
    plain.friendlyTotal = 10;
    plain.hostileTotal = 5;
    plain.timeCost = 50;
    plain.draw = 25;   // x 1.0
    // v = 15; 150 / 50 x 15 x 150 / 150 = 45.
    EXPECT_NEAR(ScoreAttack(plain).score, 45.0f, 1e-3f);
    EXPECT_TRUE(ScoreAttack(plain).usable);

    SAttackOption slower = plain;
    slower.inHand = false;       // + 27
    slower.needsReload = true;   // + 42
    // The surcharges add to the 150 of the plain attack: 150 + 27 + 42 + 31 = 250, and 45 x 150 /
    // 250 = 27.
    slower.pathTime = 31;        // u = 250
    EXPECT_NEAR(ScoreAttack(slower).score, 27.0f, 1e-3f);

    SAttackOption walking = plain;
    walking.beyondMelee = true;
    walking.targetDistance = 650;   // + (650 - 150) x 2 x 0.02 = 20: u = 170
    walking.movementCost = 2;
    EXPECT_NEAR(ScoreAttack(walking).score, 45.0f * 150.0f / 170.0f, 1e-3f);

    SAttackOption close = plain;
    // The fraction is dropped before the scaling, so 150.9 counts as 150; a distance that
    // truncates to 0 must skip the factor, or it would wipe out the score.
    close.headingDistance = 150.9f;   // 150 x 100 / 300 = 50: x 0.5
    EXPECT_NEAR(ScoreAttack(close).score, 22.5f, 1e-3f);
    close.headingDistance = 0.5f;     // truncated to 0: unchanged
    EXPECT_NEAR(ScoreAttack(close).score, 45.0f, 1e-3f);

    SAttackOption lucky = plain;
    lucky.draw = 50;   // x 1.25
    EXPECT_NEAR(ScoreAttack(lucky).score, 56.25f, 1e-3f);

    // 2 x friendly - hostile = 0 is refused.
    SAttackOption even = plain;
    even.hostileTotal = 20;
    EXPECT_FALSE(ScoreAttack(even).usable);
    EXPECT_EQ(ScoreAttack(even).score, 0.0f);

    // No time cost: usable, but behind every other option, and never NaN.
    SAttackOption instant = plain;
    instant.timeCost = 0;
    const SScore last = ScoreAttack(instant);
    EXPECT_TRUE(last.usable);
    EXPECT_FALSE(std::isnan(last.score));
    // The refused attack scores 0, so the instant one has to lie below 0 to rank behind it.
    EXPECT_LT(last.score, ScoreAttack(even).score);
}

TEST(UnitAIScores, HealsAndFieldsScoreWithoutDividingByZero)
{
    EXPECT_NEAR(ScoreHeal(12, 2, 30, 100).score, 10.0f - 2.0f, 1e-4f);
    EXPECT_FALSE(ScoreHeal(2, 2, 30, 100).usable);
    EXPECT_TRUE(ScoreHeal(12, 2, 0, 100).usable);
    // Even a heal worth only 0.5, with far larger last arguments, must rank before the one whose
    // third argument is 0.
    EXPECT_LT(ScoreHeal(12, 2, 0, 100).score, ScoreHeal(1, 0.5f, 1000, 100000).score);

    // For these scores the smallest is best, so the largest float is the last rank.
    constexpr float LAST = std::numeric_limits<float>::max();
    EXPECT_NEAR(RatioScore(200, 100), 2.0f, 1e-6f);
    // The ratio is taken the larger over the smaller: half and double the wanted distance are
    // equally bad.
    EXPECT_NEAR(RatioScore(50, 100), 2.0f, 1e-6f);
    EXPECT_EQ(RatioScore(0, 100), LAST);
    EXPECT_EQ(RatioScore(100, 0), LAST);
    // The ratio part gives 1, and the other 0.125 is half of (50 / 100)^2 = 0.25.
    EXPECT_NEAR(FollowScore(100, 100, 50, 100), 1.125f, 1e-6f);
    EXPECT_NEAR(FollowScore(100, 100, 50, 0), 1.0f, 1e-6f) << "(e / f)^2 with f = 0 is 0";
    EXPECT_EQ(FollowScore(0, 100, 50, 100), LAST);
    // The deviation is measured against the ideal: (150 - 100) / 100 = 0.5.
    EXPECT_NEAR(IdealDistanceScore(150, 100), 0.5f, 1e-6f);
    EXPECT_EQ(IdealDistanceScore(150, 0), LAST);
    // Square roots are summed: 10 + 20 + 0 = 30.
    EXPECT_NEAR(WithdrawScore({100, 400, 0}), 30.0f, 1e-5f);
}

// The rows 0.25 and 1.25 sit on the limits and belong to the upper band: 0.25 already gives 13
// instead of 16, and 1.25 already gives 15.
TEST(UnitAIScores, TheWinRatioChoosesTheExclamation)
{
    const struct
    {
        float ratio;
        int speech;
    } rows[] = {{0.2f, 16}, {0.5f, 13}, {1.0f, 8}, {2.0f, 15}, {0.25f, 13}, {1.25f, 15}};
    for (const auto& row : rows)
        EXPECT_EQ(WinRatioSpeech(row.ratio), row.speech) << row.ratio;
}
