// The non-humanoid tactical planner on the scripted unit: walking poses a step length apart,
// turns, the equipment requests of an upper-body creature, the static idler and the step sounds
// of the kinds that sound only the first pose of a walk. msPerTick is 100.

#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CSubject.h"
#include "game/tact/scene/CAnimationLink.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace plantest;
using namespace subjtest;
using N = CNonHumanoidAnimSubject;

namespace {

// Gives each test a body with a real non-humanoid planner attached, while the scripted unit
// supplies the plans, ground and materials and records the sounds. A test calls Make first, adds
// plans to the script, then runs Plan or Update and reads back the poses, the queue or the
// recorded sounds. Plan times are in ticks of 100 ms, so a plan starting at tick 10 begins at
// 1000.
struct CreaturePlannerTest : testing::Test
{
    void Make(int subrace)
    {
        msPerTick = 100.0f;
        unit = unitWorld.MakeUnit(4, subrace);
        // The body needs the unit and the planner needs the body, so they are built in that order.
        // The planner is attached silently, and the scene stays off until a test asks for ground.
        body = std::make_unique<N>(unit.get(), nullptr);
        planner = std::make_unique<TactNonHumanoidAnimPlanner>(body.get(), &scripted);
        body->SetPlanner(planner.get(), true);
        scripted.hasScene = false;
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the planner goes before the body; detaching
        // it here keeps the body from holding a dead planner. The body is null if a test never
        // called Make.
        if (body)
            body->SetPlanner(nullptr, true);
    }
    // A straight move over the length (in step lengths of 75) along +x from field (0, 1).
    void MoveOver(float steps)
    {
        // The move crosses exactly one field, so the field scale is set to the wanted length. For
        // 2.7 steps that is 202.5, and the walk ends at x = 202.5 + 25 = 227.5.
        const float length = steps * 75.0f;
        SPlannerPlan plan;
        plan.action = 6;
        plan.direction = plan.prevDirection = 2;
        plan.movementKind = 1;
        plan.field = Field(0, 1);
        plan.target = Field(1, 1);
        plan.timeStart = plan.span.start = 10;
        plan.timeLength = plan.span.length = 10;
        // The plan is appended, so a test that plans several walks has to clear the list first.
        scripted.plans.push_back(plan);
        scripted.fieldScale = length;
    }

    SubjectsWorld world;
    UnitWorld unitWorld;
    ScriptedUnit scripted;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<N> body;
    std::unique_ptr<TactNonHumanoidAnimPlanner> planner;
};

TEST_F(CreaturePlannerTest, AWalkTakesAPosePerStepLengthWithARemainderRule)
{
    Make(13);
    struct Case
    {
        float steps;
        int poses;
    };
    // The count is not plain rounding: 2.7 steps give two poses, where rounding to the nearest or
    // up would give three, and 1.7 also give two, where rounding down would give one. A move
    // shorter than one step still gets a pose.
    for (const Case c : {Case{2.7f, 2}, Case{1.7f, 2}, Case{0.4f, 1}, Case{3.0f, 3}}) {
        SCOPED_TRACE(c.steps);
        scripted.plans.clear();
        planner->Reset();
        MoveOver(c.steps);
        planner->Plan(1000);
        ASSERT_EQ(planner->poses.Count(), 1 + c.poses);   // the planted pose and the walk
        const AnimPos& last = *planner->poses.Last();
        EXPECT_EQ(last.aT, body->GetFolder(N::MOVE));
        // However many poses the walk has, the last one lands on the end of the plan: (10 + 10)
        // ticks of 100 ms.
        EXPECT_EQ(last.time, 2000u);
        EXPECT_NEAR(last.uPos.x, c.steps * 75.0f + 25.0f, 0.01f);
        EXPECT_TRUE(last.playSound);
    }
}

TEST_F(CreaturePlannerTest, ATurnToTheSameDirectionMakesNoPose)
{
    Make(13);
    scripted.AddPlan(7, Field(1, 1), 10, 10, 4);
    planner->Plan(1000);
    EXPECT_EQ(planner->poses.Count(), 1);
    // Only the direction changes, so the pose that now appears comes from the turn alone. It is
    // due at the end of the plan, 2000, and carries no step sound.
    scripted.plans[0].direction = 6;
    planner->Reset();
    planner->Plan(1000);
    ASSERT_EQ(planner->poses.Count(), 2);
    EXPECT_EQ(planner->poses.Last()->uDir, 6);
    EXPECT_EQ(planner->poses.Last()->time, 2000u);
    EXPECT_EQ(planner->poses.Last()->soundFlag, 0);
}

TEST_F(CreaturePlannerTest, UsingEquipmentMakesTwoUpperBodyRequests)
{
    Make(29);   // a kind that aims with its upper body
    ASSERT_NE(body->upperBodyMask, nullptr);
    scripted.usage = 4;
    // The plan covers ticks 10 to 40, that is 1000 to 4000. One request fills its first second and
    // the other its last, leaving the queue free from 2000 to 3000.
    scripted.AddPlan(23, Field(1, 1), 10, 30);
    planner->Plan(1000);
    CAnimQueue& q = *body->GetSubject()->GetQueue(1);
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Get(0)->start, 1000u);
    EXPECT_EQ(q.Get(0)->end, 2000u);
    EXPECT_EQ(q.Get(1)->start, 3000u);
    EXPECT_EQ(q.Get(1)->end, 4000u);
    EXPECT_EQ(planner->lastPA, 23);
    scripted.usage = -1;   // no usable item: nothing, not even the bookkeeping
    scripted.plans[0].action = 21;
    planner->Plan(1000);
    EXPECT_EQ(planner->lastPA, 21);
}

TEST_F(CreaturePlannerTest, AStaticIdlerRepeatsAMovePose)
{
    Make(13);
    body->staticBody = true;
    scripted.AddPlan(2, Field(1, 1), 0, TICK_INFINITE);
    // An endless plan gives no end time to aim at, so the pose is set 2500 ms ahead of the update:
    // 100 + 2500 = 2600.
    planner->Update(100);
    ASSERT_EQ(planner->poses.Count(), 1);
    EXPECT_EQ(planner->poses.Last()->aT, body->GetFolder(N::MOVE));
    EXPECT_EQ(planner->poses.Last()->time, 2600u);
    EXPECT_EQ(planner->poses.Last()->lng, 2500u);
    planner->Update(1000);   // still ahead: kept
    EXPECT_EQ(planner->poses.Last()->time, 2600u);
    // The pose due at 2600 has passed by now, so a new one is set from the current time: 2700 +
    // 2500 = 5200.
    planner->Update(2700);
    EXPECT_EQ(planner->poses.Last()->time, 5200u);
}

TEST_F(CreaturePlannerTest, SomeKindsSoundOnlyTheFirstPoseOfAWalk)
{
    for (const int subrace : {13, 30}) {
        SCOPED_TRACE(subrace);
        Make(subrace);
        scripted.material = 4;
        scripted.stepSounds.clear();
        scripted.plans.clear();
        MoveOver(4.0f);
        planner->Plan(1000);
        planner->poses.First()->soundFlag = 0;   // the planted pose makes no sound of its own
        // The updates go on past 2000, where the walk ends, so the last of its four poses is
        // reached too.
        for (uint32_t t = 1000; t <= 2100; t += 50)
            planner->Update(t);
        EXPECT_EQ(scripted.stepSounds.size(), subrace == 30 ? 1u : 4u);
        // The next round's Make replaces the body and the planner, so the old pair is separated
        // first.
        body->SetPlanner(nullptr, true);
    }
}

} // namespace

namespace {

// A creature's step sound asks for the material straight below the pose's place, a probe of 100.
TEST_F(CreaturePlannerTest, AStepSoundProbesTheMaterialStraightDownFromThePose)
{
    Make(13);
    scripted.material = 4;
    MoveOver(4.0f);
    planner->Plan(1000);
    // The places are copied before the updates run, so the check below does not depend on what
    // playback does to the pose list.
    std::vector<Vector3> places;
    for (int i = 0; i < planner->poses.Count(); ++i)
        places.push_back(planner->poses.At(i)->uPos);
    for (uint32_t t = 1000; t <= 2100; t += 50)
        planner->Update(t);
    // Without a probe the loop below would pass without checking anything.
    ASSERT_FALSE(scripted.materialProbes.empty());
    EXPECT_EQ(scripted.materialProbes.size(), scripted.stepSounds.size());
    for (const ScriptedUnit::MaterialProbe& probe : scripted.materialProbes) {
        EXPECT_EQ(probe.direction.x, 0.0f);
        EXPECT_EQ(probe.direction.y, 0.0f);
        EXPECT_EQ(probe.direction.z, -1.0f);
        EXPECT_EQ(probe.length, 100.0f);
        // The comparison is exact on purpose: a probe has to start from a pose's own place, not
        // from one near it.
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const Vector3& p) {
            return p.x == probe.from.x && p.y == probe.from.y && p.z == probe.from.z;
        })) << probe.from.x;
    }
}

TEST_F(CreaturePlannerTest, WithoutPhysicsACreatureDiesAndRisesThroughItsDeathPoses)
{
    Make(13);
    // The death poses are the path taken without a physics controller, so the test first makes
    // sure there is none.
    ASSERT_FALSE(body->GetSubject()->HasPhysController());
    scripted.AddPlan(12, Field(1, 1), 10, TICK_INFINITE);
    planner->Plan(1000);
    ASSERT_EQ(planner->poses.Count(), 2);
    EXPECT_EQ(planner->poses.Last()->aT, body->GetFolder(N::DEATH));
    EXPECT_FALSE(planner->poses.Last()->aInv);
    // The plan has no end, so this time cannot come from its length; the fall ends 2000 ms after
    // the plan starts at 1000.
    EXPECT_EQ(planner->poses.Last()->time, 3000u);
    EXPECT_TRUE(planner->falling);
    EXPECT_TRUE(scripted.lying);
    // Getting up plays the death backwards onto the plan's field.
    scripted.plans[0].action = 13;
    scripted.plans[0].timeStart = scripted.plans[0].span.start = 40;
    scripted.plans[0].timeLength = scripted.plans[0].span.length = 20;
    planner->Plan(4000);
    ASSERT_EQ(planner->poses.Count(), 2);
    EXPECT_TRUE(planner->poses.Last()->aInv);
    // Rising does follow the length of its plan: ticks 40 + 20 end at 6000.
    EXPECT_EQ(planner->poses.Last()->time, 6000u);
    // Field 1 at the default scale of 50, plus 25, gives 75.
    EXPECT_NEAR(planner->poses.Last()->uPos.x, 75.0f, 0.01f);
}

} // namespace

namespace {

TEST_F(CreaturePlannerTest, AGroundTiltedPoseStandsOnTheGroundAndLeansWithIt)
{
    Make(29);   // a kind that tilts with the ground
    ASSERT_TRUE(body->groundTilt);
    // Make turns the scene off; the ground height is only there to be found once it is on again.
    scripted.hasScene = true;
    scripted.groundZ = 12.0f;
    AnimPos pose;
    pose.uPos = Vector3(100, 100, 30);
    pose.uDir = 4;
    // The pose comes in at a height of 30, which has to give way to the ground height plus the
    // body's hover height.
    planner->PlacePose(pose);
    EXPECT_TRUE(pose.com);
    EXPECT_NEAR(pose.uPos.z, 12.0f + body->hoverHeight, 1e-4f);
    // Level ground: only the heading turns the body.
    Quaternion heading;
    heading.FromEulerXYZ(0.0f, 0.0f, HeadingToRadians(DirectionToAngle(4)));
    EXPECT_NEAR(pose.rotB.z, heading.z, 1e-5f);
    EXPECT_NEAR(pose.rotB.w, heading.w, 1e-5f);
}

} // namespace

namespace {

TEST_F(CreaturePlannerTest, ACreaturePlantedOnALadderHangsOnItsRungs)
{
    Make(13);
    struct Case
    {
        int kind, direction;
        float dx, dy, dz;
    };
    // Kinds 1 and 2 shift the body along y, kinds 3 and 4 along x. Kind 1, for example, hangs at
    // (250, -25, 12.5).
    for (const Case c : {Case{1, 2, 0, -25, 12.5f}, Case{2, 6, 0, -25, -12.5f}, Case{3, 4, 25, 0, -12.5f},
                         Case{4, 0, 25, 0, 12.5f}}) {
        SCOPED_TRACE(c.kind);
        scripted.plans.clear();
        planner->Reset();
        scripted.ladderKind = c.kind;
        scripted.AddPlan(3, scripted.ladder, 0, 30, 1);
        planner->Plan(0);
        ASSERT_EQ(planner->poses.Count(), 1);
        const AnimPos& pose = *planner->poses.First();
        // The plan's arguments are the same in each case, so the facing can only come from the
        // kind of ladder.
        EXPECT_EQ(pose.uDir, c.direction);
        EXPECT_EQ(pose.lad, c.kind);
        EXPECT_EQ(pose.aT, body->GetFolder(N::LADDER));
        EXPECT_FLOAT_EQ(pose.uPos.x, 5 * 50.0f + c.dx);
        EXPECT_FLOAT_EQ(pose.uPos.y, 0.0f + c.dy);
        EXPECT_FLOAT_EQ(pose.uPos.z, c.dz);
    }
}

} // namespace

namespace {

TEST_F(CreaturePlannerTest, ACreatureClimbsALadderRungByRung)
{
    Make(13);
    scripted.ladderColumn = true;
    scripted.ladderKind = 3;
    for (int i = 0; i < 10; ++i) {
        // Each plan starts where the one before it ends: the first covers ticks 10 to 13, the
        // tenth 37 to 40, and the endless plan after the loop takes over at tick 40.
        SPlannerPlan& plan = scripted.AddPlan(6, Field(5, i), 10 + 3 * i, 3, 0);
        plan.target = Field(5, i + 1);
        plan.movementKind = 1;
    }
    scripted.AddPlan(3, Field(5, 10), 40, TICK_INFINITE, 0);
    planner->Plan(1000);
    ASSERT_EQ(planner->segment.ladderInfo, 3);
    int rungs = 0, ends = 0;
    uint32_t previous = 0;
    for (int i = 0; i < planner->poses.Count(); ++i) {
        const AnimPos& pose = *planner->poses.At(i);
        if (pose.aT == body->GetFolder(N::LADDER))
            ++rungs;
        else if (pose.aT == body->GetFolder(N::LADDER_APPROACH_EXIT))
            ++ends;
        // Pose times may be equal but must not run backwards, across the approach, the rungs and
        // the exit alike.
        EXPECT_GE(pose.time, previous) << i;
        previous = pose.time;
        if (pose.aT == body->GetFolder(N::LADDER))
            EXPECT_FLOAT_EQ(pose.uPos.x, 5 * 50.0f + 25.0f);
    }
    EXPECT_EQ(ends, 2);   // the approach and the exit
    // The number of rung poses is left open; what is fixed is that there is at least one and that
    // all of them keep to x = 275.
    EXPECT_GE(rungs, 1);
    // The climb is finished at tick 40, when the last of the ten moves ends.
    EXPECT_EQ(planner->poses.Last()->time, 4000u);
    EXPECT_FALSE(planner->poses.Last()->aInv);   // going up
}

} // namespace
