/*
 * Exercises the ragdoll integrator: step-size control, starting, advancing, rolling back failed
 * steps, stopping, grouping, saved states, impulses, blending toward poses and a root driven by
 * animation. A test reads a body from text, hands its raw pointer to a CPhysSystem and uses the
 * returned index in later calls, while the unique_ptr keeps ownership. A start call seeds the
 * state from a pose, then Advance carries it to a requested time. Results show up in three places:
 * the body's state, its archived copy, and the slot's tStart, tNow and h. The numbers are in
 * centimetres and milliseconds, so gravity is 0.00098.
 */
#include "animation/physics/CPhysBodyGroup.h"
#include "animation/physics/CPhysForce.h"
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using physfix::Ragdoll3;
using physfix::WriteText;

namespace {

// Uses EXPECT because a gtest ASSERT can't return from a function with a result. A failed read is
// therefore reported, but the half-read body still reaches the caller.
std::unique_ptr<CPhysBody> NewRagdoll()
{
    auto body = std::make_unique<CPhysBody>();
    const std::string text = Ragdoll3("DOF 12 APPLICABLE_FORCES 1");
    TextLoader loader(text.data(), text.size());
    EXPECT_EQ(body->ReadBody(loader), 0);
    return body;
}

// Only the root position and the time are filled in here; the other entries stay as Allocate
// leaves them. The height z ends up in state.X[6], behind four quaternion values and x and y.
CPhysPose PoseAt(float time, float z = 100.0f)
{
    CPhysPose pose;
    pose.Allocate(0, 3);
    pose.positions[0] = Vector3(0, 0, z);
    pose.time = time;
    return pose;
}

// A system whose pre-step hook fails every step.
class FailingSystem : public CPhysSystem
{
public:
    void PreStep(CPhysBody&) override { RaiseStepFailure(); }
};

TEST(CPhysIntegrator, StepSizeUpdate)
{
    // Traced by the expectations: a huge ratio grows the step five times, 8 to 40, and the next
    // growth is capped at 50 instead of 200. A ratio of 1 still trims by 5 percent, 50 to 47.5,
    // and a negative one cuts to a tenth, 4.75.
    float h = 8.0f;
    EXPECT_TRUE(CPhysSystem::UpdateStep(10000.0f, h));
    EXPECT_FLOAT_EQ(h, 40.0f);
    EXPECT_TRUE(CPhysSystem::UpdateStep(10000.0f, h));
    EXPECT_FLOAT_EQ(h, 50.0f);
    EXPECT_TRUE(CPhysSystem::UpdateStep(1.0f, h));
    EXPECT_FLOAT_EQ(h, 47.5f);
    EXPECT_TRUE(CPhysSystem::UpdateStep(-1.0f, h));
    EXPECT_FLOAT_EQ(h, 4.75f);
    h = 0.005f;
    // At 0.005 there is no room left to shrink: the call returns false and h must keep its value.
    EXPECT_FALSE(CPhysSystem::UpdateStep(0.0f, h));
    EXPECT_FLOAT_EQ(h, 0.005f);
}

TEST(CPhysIntegrator, ClampedFreeFallLandsOnTheParabola)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    // A root-position start advances to the target exactly.
    ASSERT_EQ(system.StartWithRootPosition(index, PoseAt(0.0f)), CPhysSystem::DONE);
    ASSERT_EQ(system.Advance(index, 100.0f), CPhysSystem::DONE);
    EXPECT_FLOAT_EQ(system.Slot(index)->tNow, 100.0f);
    // Free fall from 100 for 100 ms: 100 - 0.5 x 0.00098 x 100 x 100 = 95.1.
    EXPECT_NEAR(body->state.X[6], 95.1f, 0.01f);
}

TEST(CPhysIntegrator, FailedFirstEvaluationRestoresTheArchive)
{
    FailingSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    system.StartFromPose(index, PoseAt(0.0f));
    const float z = body->state.X[6];
    int steps = 0;
    // Calls Integrate directly with a cap of two steps. Failed attempts count toward the cap, so
    // the call ends with DONE although no time has passed.
    EXPECT_EQ(system.Integrate(*system.Slot(index), 10.0f, false, 2, &steps), CPhysSystem::DONE);
    EXPECT_EQ(steps, 2);
    EXPECT_FLOAT_EQ(body->state.X[6], z);
    EXPECT_FLOAT_EQ(body->archiveState.X[6], z);
    EXPECT_FLOAT_EQ(system.Slot(index)->tNow, 0.0f);
    // Two failures, each cutting the step to a tenth, fit a start at 8: 8, 0.8, 0.08.
    EXPECT_FLOAT_EQ(system.Slot(index)->h, 0.08f);
}

TEST(CPhysIntegrator, StoppedBodyInterpolatesOnlyInsideItsLastStep)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    system.StartFromPose(index, PoseAt(0.0f));
    ASSERT_EQ(system.Advance(index, 5.0f), CPhysSystem::DONE);
    // tStart and tNow bound the last step taken. After Stop only times between them can still be
    // answered; a later time gives STOPPED_BEFORE and an earlier one TOO_EARLY.
    const float start = system.Slot(index)->tStart, now = system.Slot(index)->tNow;
    system.Stop(index);
    EXPECT_EQ(system.Advance(index, (start + now) / 2), CPhysSystem::DONE);
    EXPECT_EQ(system.Advance(index, now + 1.0f), CPhysSystem::STOPPED_BEFORE);
    EXPECT_EQ(system.Advance(index, start - 1.0f), CPhysSystem::TOO_EARLY);
}

TEST(CPhysIntegrator, MaxStepsReportsTheTimeReached)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    system.StartFromPose(index, PoseAt(0.0f));
    int steps = 0;
    float reached = 0.0f;
    ASSERT_EQ(system.Advance(index, 500.0f, 3, &steps, &reached), CPhysSystem::DONE);
    EXPECT_EQ(steps, 3);
    EXPECT_LT(reached, 500.0f);
    // With the target out of reach after three steps, the caller learns the time from reached.
    // State and archive agree because nothing was interpolated back to a requested time.
    EXPECT_FLOAT_EQ(reached, system.Slot(index)->tNow);
    EXPECT_FLOAT_EQ(body->state.X[6], body->archiveState.X[6]);
}

TEST(CPhysIntegrator, GroupWithoutRunningMembers)
{
    CPhysSystem system;
    auto a = NewRagdoll(), b = NewRagdoll();
    const int ia = system.AddBody(a.get()), ib = system.AddBody(b.get());
    ASSERT_EQ(system.LinkBodies(ia, ib), CPhysSystem::DONE);
    CPhysBodyGroup& group = *system.Group(system.Slot(ia)->group);
    const float z = a->state.X[6];
    // Neither body was started, so the step moves nothing and returns 10000, the same ratio that
    // makes UpdateStep grow a step fully.
    EXPECT_FLOAT_EQ(group.Step(8.0f), 10000.0f);
    EXPECT_FLOAT_EQ(a->state.X[6], z);
    // Adding a member a second time counts as success but must not create a duplicate, hence the
    // count of 2.
    EXPECT_EQ(group.AddMember(system.Slot(ia)), true);
    EXPECT_EQ(group.MemberCount(), 2);
    EXPECT_FALSE(group.RemoveMember(nullptr));
}

TEST(CPhysIntegrator, TwoSlotsReadFromOneTextAdvanceAlike)
{
    CPhysSystem system;
    auto source = NewRagdoll();
    const int s = system.AddBody(source.get());
    system.StartFromPose(s, PoseAt(0.0f));
    source->state.V[7] = 0.01f;   // some spin of the pelvis
    // The velocity was edited by hand, so the archive must be renewed too: a failed step restores
    // the archive and would lose the edit.
    source->Archive();
    source->SaveOld();
    ASSERT_EQ(system.Advance(s, 20.0f), CPhysSystem::DONE);
    const std::string text = WriteText([&](MDSOutStream& out) { system.WriteBodyStates(s, out); });
    auto a = NewRagdoll(), b = NewRagdoll();
    const int ia = system.AddBody(a.get()), ib = system.AddBody(b.get());
    for (int index : {ia, ib}) {
        // Reading uses up a loader, so each slot gets its own over the same text.
        TextLoader loader(text.data(), text.size());
        ASSERT_EQ(system.ReadBodyStates(index, loader), 0);
        system.RestartAt(index, a->state.T, false);
    }
    ASSERT_EQ(system.Advance(ia, 80.0f), CPhysSystem::DONE);
    ASSERT_EQ(system.Advance(ib, 80.0f), CPhysSystem::DONE);
    // Exact comparison is intended: both slots start from the same text and run the same
    // arithmetic, so any difference means state that the text didn't set.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(a->state.X[k], b->state.X[k]) << k;
        EXPECT_EQ(a->state.V[k], b->state.V[k]) << k;
    }
}

TEST(CPhysIntegrator, ImpulseOnAMissingBoneTouchesNothing)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    const std::string text = "BEGIN_IMPULSE TIME0 0 TIME1 10 END_TIME 20 BONE_INDEX 99 FORCE 0 0 5 END_IMPULSE";
    TextLoader loader(text.data(), text.size());
    const int force = system.ApplyForce(loader);
    ASSERT_GE(force, 0);
    ASSERT_EQ(system.AttachForce(force, index), CPhysSystem::DONE);
    system.StartFromPose(index, PoseAt(0.0f));
    ASSERT_EQ(system.Advance(index, 30.0f), CPhysSystem::DONE);
    // The velocity must be pure gravity times time, which shows that the impulse on bone 99 did
    // nothing. The archive is compared because it belongs to tNow, while the state belongs to the
    // requested 30.
    EXPECT_NEAR(body->archiveState.V[6], -0.00098f * system.Slot(index)->tNow, 1e-5);

    // On the pelvis it pushes up: with 5 against 32 x 0.00098 = 0.03136 the body rises.
    CPhysImpulse up(0, 0.0f, 1000.0f, 2000.0f, 0, Vector3(0, 0, 5), Vector3(0, 0, 5));
    auto lifted = NewRagdoll();
    const int l = system.AddBody(lifted.get());
    // The force is added straight to the slot, without AttachForce, so the test sets the flag
    // itself.
    lifted->AddFlags(CPhysBody::FLAG_FORCES);
    system.Slot(l)->AddForce(&up);
    system.StartFromPose(l, PoseAt(0.0f));
    ASSERT_EQ(system.Advance(l, 10.0f), CPhysSystem::DONE);
    EXPECT_GT(lifted->archiveState.V[6], 0.0f);
    // The slot was given the address of a local, and the system is destroyed after that local, so
    // the force is taken out first.
    system.Slot(l)->RemoveForceAt(0);
}

}   // namespace

namespace {

TEST(CPhysIntegrator, BlendedAdvance)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    // Blending has to be started first. A second start reports RESTARTED, and a target only 0.0005
    // after the start is TOO_EARLY.
    EXPECT_EQ(system.AdvanceBlended(index, 10.0f, PoseAt(10.0f), PoseAt(10.0f), 1.0f), CPhysSystem::NOT_BLENDING);
    EXPECT_EQ(system.StartWithBlendPose(index, PoseAt(0.0f)), CPhysSystem::DONE);
    EXPECT_EQ(system.StartWithBlendPose(index, PoseAt(0.0f)), CPhysSystem::RESTARTED);
    EXPECT_EQ(system.AdvanceBlended(index, 0.0005f, PoseAt(0.0f), PoseAt(0.0f), 1.0f), CPhysSystem::TOO_EARLY);
    // Blending toward a pose held at 100 cm keeps the body from falling freely.
    for (float t = 16.0f; t <= 160.0f; t += 16.0f)
        ASSERT_EQ(system.AdvanceBlended(index, t, PoseAt(t), PoseAt(t), 4.0f), CPhysSystem::DONE);
    // Free fall over 160 ms would drop 12.5 to about 87.5; the body must stay at least 1 above
    // that.
    EXPECT_GT(body->state.X[6], 100.0f - 0.5f * 0.00098f * 160.0f * 160.0f + 1.0f);
    EXPECT_FLOAT_EQ(system.Slot(index)->tNow, 160.0f);
    EXPECT_EQ(system.EndBlend(index), CPhysSystem::DONE);
    EXPECT_EQ(system.AdvanceBlended(index, 200.0f, PoseAt(200.0f), PoseAt(200.0f), 1.0f), CPhysSystem::NOT_BLENDING);
}

TEST(CPhysIntegrator, KinematicRootFollowsTargetPoses)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    body->SetActiveSubtree(1);   // the legs simulated, the pelvis driven by the animation
    system.EnablePositionUpdate(index);
    EXPECT_TRUE(system.IsPositionUpdated(index));
    system.StartFromPose(index, PoseAt(0.0f, 100.0f));
    system.SetTargetPose(index, PoseAt(0.0f, 100.0f));
    // The two targets span a segment from time 0 to 100, over which z rises by 10, hence the
    // velocity of 0.1.
    system.SetTargetPose(index, PoseAt(100.0f, 110.0f));
    CPhysRootMotion& motion = body->RootMotion();
    EXPECT_FLOAT_EQ(motion.timeA, 0.0f);
    EXPECT_FLOAT_EQ(motion.timeB, 100.0f);
    EXPECT_NEAR(motion.GetVelocity().bottom.z, 0.1f, 1e-6);
    ASSERT_EQ(system.Advance(index, 50.0f), CPhysSystem::DONE);
    // The pelvis moved with the animation, to where it stands at the last evaluation's time.
    const float z = body->ActiveRoot()->worldTransform.r.z;
    EXPECT_NEAR(z, 100.0f + 0.1f * system.Slot(index)->tNow, 1.0f);
    // At time 50 the root should be near 105, so this bound rules out a pelvis that stayed at 100.
    EXPECT_GT(z, 104.0f);
    system.DisablePositionUpdate(index);
    EXPECT_FALSE(system.IsPositionUpdated(index));
}

}   // namespace
