// The still poses of the unit planners: the humanoid's standing stance (the plain standing folder,
// else the military one) and the creature's stance (else idle, else moving) applied to the body's
// skeleton, which then stands at its own origin, lifted out of the world and turned to the viewer.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/subject/CSubject.h"
#include "game/tact/scene/CAnimationLink.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;
using N = CNonHumanoidAnimSubject;

namespace {

constexpr int ROOT = 0, LEFT_THIGH = 2, LEFT_TOE = 3;

// The left thigh swung by 45 degrees: the posture a running queue might have left behind.
void Disturb(CAnimSkeleton& pose)
{
    pose.GetBone(LEFT_THIGH)->orientation = Quaternion(0.0f, 0.0f, 0.38268343f, 0.92387953f);
    pose.UpdatePose(true, true);
}

// The left toe from the root in the pose's world, seen in the skeleton's own heading.
Vector3 ToeFromRoot(CAnimSkeleton& pose)
{
    Vector3 root, toe;
    pose.GetBonePosition(ROOT, root, true);
    pose.GetBonePosition(LEFT_TOE, toe, true);
    return Vector3(toe.x - root.x, toe.y - root.y, toe.z - root.z);
}

void ExpectPlaced(CAnimSkeleton& pose, const Vector3& reference, float heading)
{
    EXPECT_FLOAT_EQ(pose.position.x, reference.x);
    EXPECT_FLOAT_EQ(pose.position.y, reference.y);
    EXPECT_FLOAT_EQ(pose.position.z, reference.z);
    EXPECT_FLOAT_EQ(pose.rootOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(pose.rootOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(pose.rootOffset.z, 0.0f);
    EXPECT_NEAR(pose.angle, HeadingToRadians(heading), 1e-5f);
}

struct StaticHumanoid
{
    explicit StaticHumanoid(const std::set<std::string>& without) : world(without)
    {
        msPerTick = 100.0f;
        unit = unitWorld.MakeUnit(1, 1);
        human = std::make_unique<H>(unit.get(), nullptr);
        planner = std::make_unique<TactHumanoidAnimPlanner>(human.get(), &scripted);
        human->SetPlanner(planner.get(), true);
    }
    ~StaticHumanoid() { human->SetPlanner(nullptr, true); }

    SubjectsWorld world;
    UnitWorld unitWorld;
    ScriptedUnit scripted;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<H> human;
    std::unique_ptr<TactHumanoidAnimPlanner> planner;
};

TEST(StaticPoseTest, AHumanoidStandsInItsStanceAtItsOwnOriginFacingTheViewer)
{
    struct Case
    {
        std::set<std::string> without;
        bool posed;
    };
    const Case cases[] = {{{}, true},
                          {{"StanceStand/"}, true},   // the military stance in its place
                          {{"StanceStand/", "StanceStandMil/"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.without.size());
        StaticHumanoid h(c.without);
        CAnimSkeleton& pose = *h.human->GetSubject()->GetPose();
        Disturb(pose);
        const Vector3 disturbed = ToeFromRoot(pose);
        h.planner->ShowStaticPose();
        EXPECT_EQ(h.planner->GetStancePose() != nullptr, c.posed);
        EXPECT_EQ(h.planner->GetCarryPose(), nullptr);   // no weapon carried
        ExpectPlaced(pose, Vector3(0.0f, 0.0f, -100000.0f), 180.0f);
        // The matrices follow: the root bone stands at the reference position, the toe keeps its
        // reach from it (the fixture's stance holds no joint turns, so the thigh keeps its swing).
        Vector3 root;
        pose.GetBonePosition(ROOT, root, false);
        EXPECT_NEAR(root.x, 0.0f, 0.01f);
        EXPECT_NEAR(root.y, 0.0f, 0.01f);
        EXPECT_NEAR(root.z, -100000.0f, 0.05f);
        const Vector3 toe = ToeFromRoot(pose);
        EXPECT_NEAR(std::hypot(toe.x, toe.y), std::hypot(disturbed.x, disturbed.y), 0.01f);
        h.planner->ReleaseStaticPose();
        EXPECT_EQ(h.planner->GetStancePose(), nullptr);
    }
}

TEST(StaticPoseTest, BuildingAgainReplacesTheStancePose)
{
    StaticHumanoid h({});
    h.planner->BuildStancePose();
    const CFrame* first = h.planner->GetStancePose();
    ASSERT_NE(first, nullptr);
    h.planner->BuildStancePose();
    ASSERT_NE(h.planner->GetStancePose(), nullptr);
}

TEST(StaticPoseTest, ACreatureTakesItsStanceIdleOrMovingPoseTurnedThreeEighthsRound)
{
    struct Case
    {
        std::set<std::string> without;
        bool posed;
    };
    const Case cases[] = {{{}, true},
                          {{"Stance/"}, true},
                          {{"Stance/", "Idle/"}, true},
                          {{"Stance/", "Idle/", "Move/"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.without.size());
        SubjectsWorld world(c.without);
        UnitWorld unitWorld;
        ScriptedUnit scripted;
        msPerTick = 100.0f;
        auto unit = unitWorld.MakeUnit(4, 20);
        auto body = std::make_unique<N>(unit.get(), nullptr);
        auto planner = std::make_unique<TactNonHumanoidAnimPlanner>(body.get(), &scripted);
        body->SetPlanner(planner.get(), true);
        CAnimSkeleton& pose = *body->GetSubject()->GetPose();
        Disturb(pose);
        planner->ShowStaticPose();
        EXPECT_EQ(planner->GetStaticPose() != nullptr, c.posed);
        ExpectPlaced(pose, Vector3(0.0f, -80.0f, -100050.0f), 135.0f);
        Vector3 root;
        pose.GetBonePosition(ROOT, root, false);
        EXPECT_NEAR(root.x, 0.0f, 0.01f);
        EXPECT_NEAR(root.y, -80.0f, 0.01f);
        EXPECT_NEAR(root.z, -100050.0f, 0.05f);
        // Kept between calls.
        const CFrame* kept = planner->GetStaticPose();
        planner->ShowStaticPose();
        EXPECT_EQ(planner->GetStaticPose(), kept);
        body->SetPlanner(nullptr, true);
    }
}

} // namespace
