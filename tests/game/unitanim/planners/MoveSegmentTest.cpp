// Move segments: runs of move plans with their parts, times and lengths, ladders that fit their
// direction, stairs, fields the map cannot place, and cuts.

#include "game/unitanim/planners/MoveSegment.h"
#include "game/tact/scene/CAnimationLink.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

struct MoveSegmentTest : testing::Test
{
    // With a tick of 100 ms, the plan ticks below turn into part times by a factor of 100. The
    // value lives outside the fixture, so TearDown sets it again for whatever test runs next.
    void SetUp() override { msPerTick = 100.0f; }
    void TearDown() override { msPerTick = 100.0f; }
    ScriptedUnit unit;
    MoveSegment segment;
};

TEST_F(MoveSegmentTest, ThreeMovesMakeFourPartsWithTheirTimes)
{
    // Each move lasts 3 ticks, and the starts at 0, 3 and 6 leave no gap between them, so the run
    // ends at tick 9, which is 900 ms.
    unit.AddMove(Field(0, 0), Field(0, 1), 4, 0);
    unit.AddMove(Field(0, 1), Field(0, 2), 4, 3);
    unit.AddMove(Field(0, 2), Field(0, 3), 4, 6);
    // Build takes the index of the plan to start at and returns the index of the last plan in the
    // run.
    EXPECT_EQ(segment.Build(&unit, 0), 2);
    // A run has one part more than it has plans: the start field of each move, then the target of
    // the last one.
    ASSERT_EQ(segment.parts.size(), 4u);
    const uint32_t times[] = {0, 300, 600, 900};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(segment.parts[i].time, times[i]);
        EXPECT_NEAR(segment.parts[i].pathLength, 50.0f * static_cast<float>(i), 1e-3f);
        EXPECT_EQ(segment.parts[i].position.x, 25.0f);   // the footprint offset
    }
    EXPECT_NEAR(segment.totalLength, 150.0f, 1e-3f);
    EXPECT_EQ(segment.totalTime, 900u);
    EXPECT_EQ(segment.direction, 4);
    EXPECT_EQ(segment.bodyRot, 0.0f);
    EXPECT_EQ(segment.parts.back().planIndex, 2);
}

TEST_F(MoveSegmentTest, ARunEndsWhereTheMoveChanges)
{
    unit.AddMove(Field(0, 0), Field(0, 1), 4, 0);
    unit.AddMove(Field(0, 1), Field(1, 1), 2, 3);   // another direction
    EXPECT_EQ(segment.Build(&unit, 0), 0);
    EXPECT_EQ(segment.parts.size(), 2u);
    EXPECT_EQ(segment.Build(&unit, 1), 1);
    // Index 2 is past the last plan. That and a null unit both give -1, and the parts of the
    // earlier build do not survive the failure.
    EXPECT_EQ(segment.Build(&unit, 2), -1);
    EXPECT_EQ(segment.Build(nullptr, 0), -1);
    EXPECT_TRUE(segment.parts.empty());
    // Onto stairs is another kind of ground.
    unit.plans.clear();
    // The stair field is (8, 8), so this move stops one field short of it and only the next one
    // reaches it.
    unit.AddMove(Field(8, 6), Field(8, 7), 4, 0);
    unit.AddMove(Field(8, 7), Field(8, 8), 4, 3);
    EXPECT_EQ(segment.Build(&unit, 0), 0);
    EXPECT_FALSE(segment.isStairs);
    EXPECT_EQ(segment.Build(&unit, 1), 1);
    EXPECT_TRUE(segment.isStairs);
}

TEST_F(MoveSegmentTest, ALadderThatDoesNotFitTheDirectionIsPlainGround)
{
    unit.AddMove(Field(5, 0), Field(6, 0), 2, 0);   // ladder kind 3 wants direction 0 or 4
    EXPECT_EQ(segment.Build(&unit, 0), 0);
    EXPECT_EQ(segment.ladderInfo, 0);
    EXPECT_FALSE(segment.goesUp);
    unit.plans.clear();
    // Field (5, 1) is no ladder here, so the start field alone is enough to make the move a ladder
    // move.
    unit.AddMove(Field(5, 0), Field(5, 1), 0, 0);
    EXPECT_EQ(segment.Build(&unit, 0), 0);
    EXPECT_EQ(segment.ladderInfo, 3);
    EXPECT_TRUE(segment.goesUp);   // level ends: kind 3 in direction 0 climbs
}

TEST_F(MoveSegmentTest, AFieldTheMapCannotPlaceEndsTheRunBeforeIt)
{
    unit.AddMove(Field(0, 0), Field(0, 1), 4, 0);
    // The fixture answers true for platform 9 and hands out a far-off position, so it is not a
    // failed lookup that ends the run.
    unit.AddMove(Field(0, 1, 9), Field(0, 2, 9), 4, 3);
    EXPECT_EQ(segment.Build(&unit, 0), 0);
    ASSERT_EQ(segment.parts.size(), 2u);
    EXPECT_NEAR(segment.totalLength, 50.0f, 1e-3f);
}

TEST_F(MoveSegmentTest, TruncatingAtAPlan)
{
    for (int i = 0; i < 4; ++i)
        unit.AddMove(Field(0, i), Field(0, i + 1), 4, 3 * i);
    ASSERT_EQ(segment.Build(&unit, 0), 3);
    // Plan 5 lies beyond the run's last plan, 3, so nothing is cut and the old end comes back.
    EXPECT_EQ(segment.TruncateAtPlan(5), 3);
    EXPECT_EQ(segment.parts.size(), 5u);
    // Plans 0 and 1 stay, which leaves three parts at lengths 0, 50 and 100.
    EXPECT_EQ(segment.TruncateAtPlan(1), 1);
    EXPECT_EQ(segment.endPlan, 1);
    EXPECT_EQ(segment.parts.size(), 3u);
    EXPECT_NEAR(segment.totalLength, 100.0f, 1e-3f);
    // The run now starts at plan 1, so a cut at plan 0 falls before it and empties the parts.
    ASSERT_EQ(segment.Build(&unit, 1), 3);
    EXPECT_EQ(segment.TruncateAtPlan(0), 0);
    EXPECT_TRUE(segment.parts.empty());
    // Parts read back recompute their distances and the climb.
    segment.parts = {SegPart(), SegPart()};
    // The distance is taken in three dimensions: the square root of 30 * 30 + 40 * 40 is 50. The
    // rise in z from 0 to 40 is what sets goesUp.
    segment.parts[1].position = Vector3(0, 30, 40);
    segment.parts[1].time = 700;
    segment.Recompute();
    EXPECT_NEAR(segment.totalLength, 50.0f, 1e-3f);
    EXPECT_EQ(segment.totalTime, 700u);
    EXPECT_TRUE(segment.goesUp);
}

} // namespace
