/*
 * Drives the physics system through its public calls, mostly with a three-bone ragdoll built from
 * text. A body is added and gets an index, is started from a pose, and is then advanced to
 * requested times; the results are compared with free fall and small hand calculations. Groups,
 * drive goals, impulses, hammers and ground contact are tried in isolation, as are the text forms
 * of forces and body states. The system works on bodies that the tests own, so removal and
 * destruction must leave their slots empty. Failures are reported through result codes, which the
 * tests check along with the state left behind.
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

// Builds the ragdoll whose twelve values are the pelvis at 0 to 6 (quaternion, then position), the
// thigh at 7 to 10 and the shin at 11. The caller owns it. The check is an EXPECT because a gtest
// ASSERT can't be used in a function that returns a value.
std::unique_ptr<CPhysBody> NewRagdoll(const std::string& head = "DOF 12 APPLICABLE_FORCES 1")
{
    auto body = std::make_unique<CPhysBody>();
    const std::string text = Ragdoll3(head);
    TextLoader loader(text.data(), text.size());
    EXPECT_EQ(body->ReadBody(loader), 0);
    return body;
}

// A pose with the root 100 above the ground unless told otherwise. That height shows up as X[6] in
// the tests below.
CPhysPose PoseAt(float time, const Vector3& root = Vector3(0, 0, 100))
{
    CPhysPose pose;
    pose.Allocate(0, 3);
    pose.positions[0] = root;
    pose.time = time;
    return pose;
}

TEST(CPhysSystem, HandlesReuseTheLastFreedIndexFirst)
{
    CPhysSystem system;
    CPhysBody bodies[6];
    EXPECT_EQ(system.AddBody(&bodies[0]), 0);
    EXPECT_EQ(system.AddBody(&bodies[1]), 1);
    EXPECT_EQ(system.AddBody(&bodies[2]), 2);
    EXPECT_EQ(system.RemoveBody(1), 0);
    EXPECT_EQ(bodies[1].System(), nullptr);
    EXPECT_EQ(system.AddBody(&bodies[3]), 1);
    system.RemoveBody(0);
    system.RemoveBody(2);
    // Index 2 was freed last, so it is handed out first, and 0 follows.
    EXPECT_EQ(system.AddBody(&bodies[4]), 2);
    EXPECT_EQ(system.AddBody(&bodies[5]), 0);
    EXPECT_EQ(system.AddBody(nullptr), -1);
    EXPECT_EQ(system.AddBody(&bodies[5]), -1);   // already held
    EXPECT_EQ(system.RemoveBody(7), CPhysSystem::BAD_BODY);
    // Body 0 was removed earlier and is free, so the refusal comes from slot 1, which body 3
    // occupies.
    EXPECT_FALSE(bodies[0].AttachToSystem(&system, 1));   // slot 1 holds another body
}

TEST(CPhysSystem, BodyDestroyedWhileAttachedLeavesItsSlot)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    // The body takes itself out of the system when it is destroyed, which leaves an empty slot
    // rather than a dangling pointer.
    body.reset();
    EXPECT_EQ(system.Slot(index), nullptr);
    EXPECT_EQ(system.Stop(index), CPhysSystem::BAD_BODY);
}

TEST(CPhysSystem, StartsAndRestarts)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    EXPECT_EQ(system.StartFromPose(index, PoseAt(0.0f)), CPhysSystem::DONE);
    // Starting a body that is already running is allowed: the new pose and time replace the old
    // ones, and the result code tells the two cases apart.
    EXPECT_EQ(system.StartFromPose(index, PoseAt(10.0f)), CPhysSystem::RESTARTED);
    EXPECT_FLOAT_EQ(body->state.X[6], 100.0f);
    EXPECT_FLOAT_EQ(system.Slot(index)->tNow, 10.0f);

    // The pose 5 ms earlier 20 cm lower: the root would move at 4 cm/ms.
    system.Stop(index);
    EXPECT_EQ(system.SetPreviousPose(index, PoseAt(15.0f, Vector3(0, 0, 80))), CPhysSystem::DONE);
    // The start velocity is the difference of the two poses over their time gap, here 20 / 5 = 4
    // cm/ms. It is rejected and left at zero, but the body does start, as the refused
    // SetPreviousPose below shows.
    EXPECT_EQ(system.StartFromPose(index, PoseAt(20.0f)), CPhysSystem::TOO_FAST);
    EXPECT_EQ(body->state.V[6], 0.0f);
    EXPECT_EQ(system.SetPreviousPose(index, PoseAt(15.0f)), CPhysSystem::PREVIOUS_WHILE_RUNNING);

    // 0.4 ms apart: too close for velocities.
    system.Stop(index);
    // The poses imply only 0.1 / 0.4 = 0.25 cm/ms, slower than the 1 cm/ms accepted below, so the
    // zero velocity comes from the short gap and not from the speed.
    system.SetPreviousPose(index, PoseAt(29.6f, Vector3(0, 0, 99.9f)));
    system.StartFromPose(index, PoseAt(30.0f));
    EXPECT_EQ(body->state.V[6], 0.0f);
    system.Stop(index);
    system.SetPreviousPose(index, PoseAt(39.0f, Vector3(0, 0, 99.0f)));
    system.StartFromPose(index, PoseAt(40.0f));
    // One centimetre in one millisecond, taken from the poses at 39 and 40.
    EXPECT_NEAR(body->state.V[6], 1.0f, 1e-5);
}

TEST(CPhysSystem, AdvanceFollowsAFreeFall)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    ASSERT_EQ(system.StartFromPose(index, PoseAt(0.0f)), CPhysSystem::DONE);
    int steps = 0;
    float reached = 0.0f;
    ASSERT_EQ(system.Advance(index, 100.0f, 0, &steps, &reached), CPhysSystem::DONE);
    EXPECT_GT(steps, 0);
    EXPECT_FLOAT_EQ(reached, 100.0f);
    EXPECT_FLOAT_EQ(body->state.T, 100.0f);
    // The last accepted state lies on the parabola; the shown one is interpolated inside the step.
    const float t = system.Slot(index)->tNow;
    // Steps may run past the requested time, so the archived state is compared at its own time
    // tNow, while the shown state is blended back to exactly 100.
    EXPECT_GE(t, 100.0f);
    EXPECT_NEAR(body->archiveState.X[6], 100.0f - 0.5f * 0.00098f * t * t, 1e-3);
    EXPECT_NEAR(body->archiveState.V[6], -0.00098f * t, 1e-5);
    // At 100 ms the fall is 4.9, so the parabola stands at 95.1. A straight blend between two
    // points of this curve lies at or below it, so just the upper side is bounded, with 0.3 of
    // slack.
    EXPECT_LT(body->state.X[6], 100.0f - 0.5f * 0.00098f * 100.0f * 100.0f + 0.3f);

    EXPECT_EQ(system.Advance(index, -10.0f), CPhysSystem::TOO_EARLY);
    system.Stop(index);
    EXPECT_EQ(system.Advance(index, 1000.0f), CPhysSystem::STOPPED_BEFORE);
    EXPECT_EQ(system.Advance(7, 1.0f), CPhysSystem::BAD_BODY);
}

TEST(CPhysSystem, BadStateStopsTheIntegrationInsteadOfLooping)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    system.StartFromPose(index, PoseAt(0.0f));
    // Index 8 is one of the thigh's values. The NaN is copied into the archived and old states
    // too, so that the integration starts from it; no step can then be accepted, and Advance must
    // give up with an error.
    body->state.V[8] = NAN;
    body->Archive();
    body->SaveOld();
    EXPECT_EQ(system.Advance(index, 50.0f), CPhysSystem::STEP_TOO_SMALL);
}

TEST(CPhysSystem, GoalsAndTheDriveLimitRamp)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    CPhysBodySlot& slot = *system.Slot(index);
    EXPECT_FLOAT_EQ(slot.GetDriveLimit(0.0f), 1.225f);
    EXPECT_EQ(system.SetGoal(index, PoseAt(0), 100.0f, 100.0f, 0), CPhysSystem::BAD_GOAL_TIMES);
    // The ragdoll has joints 0 to 2, so 3 is the first index out of range. The goal before it
    // fails because its ramp would last no time.
    EXPECT_EQ(system.SetGoal(index, PoseAt(0), 100.0f, 300.0f, 3), CPhysSystem::BAD_FIRST_JOINT);
    EXPECT_EQ(system.SetGoal(index, PoseAt(0), 100.0f, 300.0f, 0), CPhysSystem::DONE);
    EXPECT_FLOAT_EQ(slot.GetDriveLimit(100.0f), 0.0f);
    // The limit rises linearly from 0 at the start of the ramp to its normal 1.225 at the end:
    // (200 - 100) / (300 - 100) = 0.5, and half of 1.225 is 0.6125.
    EXPECT_FLOAT_EQ(slot.GetDriveLimit(200.0f), 0.6125f);
    EXPECT_FLOAT_EQ(slot.GetDriveLimit(300.0f), 1.225f);
    EXPECT_TRUE(body->DriveActive());
}

TEST(CPhysSystem, Groups)
{
    CPhysSystem system;
    auto a = NewRagdoll(), b = NewRagdoll(), c = NewRagdoll();
    const int ia = system.AddBody(a.get()), ib = system.AddBody(b.get()), ic = system.AddBody(c.get());
    EXPECT_EQ(system.LinkBodies(ia, ib), CPhysSystem::DONE);
    const int g = system.Slot(ia)->group;
    ASSERT_GE(g, 0);
    EXPECT_EQ(system.Slot(ib)->group, g);
    // Linking a pair that already shares a group is accepted and changes nothing.
    EXPECT_EQ(system.LinkBodies(ia, ib), CPhysSystem::DONE);
    EXPECT_EQ(system.LinkBodies(ia, ic), CPhysSystem::MOVED_GROUP);
    EXPECT_EQ(system.Slot(ib)->group, -1);   // left alone: the old group dissolved
    EXPECT_EQ(system.Slot(ia)->group, system.Slot(ic)->group);
    EXPECT_EQ(system.UnlinkBody(ic), CPhysSystem::DONE);
    EXPECT_EQ(system.Slot(ia)->group, -1);
    EXPECT_EQ(system.Slot(ic)->group, -1);
    // Both results fit a triangular table with cell high * (high + 1) / 2 + low: 3 + 0 and 3 + 1.
    // The second call passes the larger index first, so the order of the pair doesn't matter.
    EXPECT_EQ(CPhysBodyGroup::PairCell(0, 2), 3);
    EXPECT_EQ(CPhysBodyGroup::PairCell(2, 1), 4);
}

TEST(CPhysSystem, LinkedBodiesFallTogether)
{
    CPhysSystem system;
    auto a = NewRagdoll(), b = NewRagdoll();
    const int ia = system.AddBody(a.get()), ib = system.AddBody(b.get());
    system.StartFromPose(ia, PoseAt(0.0f));
    // The bodies are 500 apart so that they can't touch, and each should follow plain free fall.
    system.StartFromPose(ib, PoseAt(0.0f, Vector3(500, 0, 100)));
    ASSERT_EQ(system.LinkBodies(ia, ib), CPhysSystem::DONE);
    // Advancing one member carries the whole group: b is never advanced by name, yet it must reach
    // at least 60.
    ASSERT_EQ(system.Advance(ia, 60.0f), CPhysSystem::DONE);
    EXPECT_GE(system.Slot(ib)->tNow, 60.0f);
    EXPECT_NEAR(b->archiveState.V[6], -0.00098f * system.Slot(ib)->tNow, 1e-4);
    const float t = system.Slot(ia)->tNow;
    EXPECT_NEAR(a->archiveState.X[6], 100.0f - 0.5f * 0.00098f * t * t, 1e-2);
}

TEST(CPhysForces, ImpulseTimeProfile)
{
    // Full force until 10, then a linear fade to nothing at 30. At 20 half the fade is left, (30 -
    // 20) / (30 - 10) = 0.5, so 2 becomes 1.
    CPhysImpulse impulse(0, 0.0f, 10.0f, 30.0f, 0, Vector3(0, 0, 2), Vector3(0, 0, 0));
    impulse.SetTime(5.0f);
    EXPECT_TRUE(impulse.isOn);
    EXPECT_FLOAT_EQ(impulse.currentForce.z, 2.0f);
    // The time field holds 10, the end of the full-force part, and not the 5 passed in.
    EXPECT_FLOAT_EQ(impulse.time, 10.0f);
    impulse.SetTime(20.0f);
    EXPECT_FLOAT_EQ(impulse.currentForce.z, 1.0f);
    impulse.SetTime(31.0f);
    EXPECT_FALSE(impulse.isOn);
    // Past the end just isOn changes. The last force stays in currentForce, so isOn has to be
    // tested before the force is used.
    EXPECT_FLOAT_EQ(impulse.currentForce.z, 1.0f);
}

TEST(CPhysForces, HammerTouchingExactlyPushesWithNothing)
{
    auto body = NewRagdoll();
    body->UpdateWorldTransforms();
    CPhysCapsuleBone& bone = *body->GetBone(0);
    // With no velocity, the contact force comes from the spring's depth alone.
    bone.SetMotion(bone.worldTransform, SpatialVector(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    // The pelvis axis runs along y 5 above the origin with radius 10; a hammer of radius 5 along x,
    // 15 above that axis.
    CPhysHammer hammer(0);
    hammer.radius = 5.0f;
    hammer.base = Vector3(-20, 0, 20);
    hammer.axis = Vector3(40, 0, 0);
    hammer.UpdateSegment();
    bone.appliedWrench.Set(0, 0, 0, 0, 0, 0);
    // The axes are 20 - 5 = 15 apart, exactly the sum of the radii 10 and 5. That counts as a hit
    // with no force, so the wrench is still zero for the next case.
    EXPECT_TRUE(hammer.CollideCapsule(bone));
    EXPECT_EQ(bone.appliedWrench.bottom.Length(), 0.0f);
    hammer.base = Vector3(-20, 0, 19);
    hammer.UpdateSegment();
    EXPECT_TRUE(hammer.CollideCapsule(bone));
    // Lowered by 1, the hammer is 1 deep and pushes down with K * 1. Half a unit above touching,
    // the case below is no hit at all.
    EXPECT_NEAR(bone.appliedWrench.bottom.z, -hammer.contactSpring.K(), 1e-6);
    hammer.base = Vector3(-20, 0, 20.5f);
    hammer.UpdateSegment();
    EXPECT_FALSE(hammer.CollideCapsule(bone));
}

TEST(CPhysForces, ApplyForceBlocks)
{
    CPhysSystem system;
    const std::string other = "BEGIN_SPRING K 1 END_SPRING";
    TextLoader wrong(other.data(), other.size());
    EXPECT_EQ(system.ApplyForce(wrong), -1);
    const std::string bad = "BEGIN_IMPULSE TIME0 0 SPEED 3 END_IMPULSE";
    TextLoader broken(bad.data(), bad.size());
    EXPECT_EQ(system.ApplyForce(broken), -1);

    const std::string hammer = "BEGIN_HAMMER TIME0 0 TIME1 10 END_TIME 20 RADIUS 4 AXIS0 0 0 30 BASE0 1 2 3 "
                               "VELOCITY 0.1 0 0 END_HAMMER";
    TextLoader loader(hammer.data(), hammer.size());
    const int index = system.ApplyForce(loader);
    // The two refused blocks have used up no index, so the first good force gets 0.
    ASSERT_EQ(index, 0);
    EXPECT_FALSE(system.IsImpulse(index));
    const std::string first = WriteText([&](MDSOutStream& out) { system.WriteForce(index, out); });
    TextLoader again(first.data(), first.size());
    const int copy = system.ApplyForce(again);
    // The copy is compared with the first written text and not with the source string, whose
    // spacing and number format may differ from the writer's.
    EXPECT_EQ(WriteText([&](MDSOutStream& out) { system.WriteForce(copy, out); }), first);
    const int impulse = system.AddImpulse(Vector3(0, 0, 2), Vector3(0, 0, 0), 0, 0.0f, 10.0f, 20.0f);
    EXPECT_TRUE(system.IsImpulse(impulse));
    const std::string text = WriteText([&](MDSOutStream& out) { system.WriteForce(impulse, out); });
    TextLoader back(text.data(), text.size());
    const int read = system.ApplyForce(back);
    EXPECT_EQ(WriteText([&](MDSOutStream& out) { system.WriteForce(read, out); }), text);

    auto body = NewRagdoll();
    const int b = system.AddBody(body.get());
    EXPECT_EQ(system.AttachForce(impulse, 9), CPhysSystem::BAD_BODY);
    EXPECT_EQ(system.AttachForce(99, b), CPhysSystem::BAD_FORCE);
    EXPECT_EQ(system.AttachForce(impulse, b), CPhysSystem::DONE);
    EXPECT_EQ(system.AttachForce(impulse, b), CPhysSystem::DONE);
    // Attaching the same force twice succeeds but keeps a single entry.
    EXPECT_EQ(system.GetBodyForces(b)->size(), 1u);
    EXPECT_TRUE(body->TestFlags(CPhysBody::FLAG_FORCES));
    // Removing a force also takes it off the bodies that use it, and the flag goes out with the
    // last one.
    system.RemoveForce(impulse);
    EXPECT_FALSE(body->TestFlags(CPhysBody::FLAG_FORCES));
}

TEST(CPhysSystem, BodyStatesRoundTripAndRejectBadBlocks)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    const int index = system.AddBody(body.get());
    system.StartFromPose(index, PoseAt(0.0f));
    system.Advance(index, 30.0f);
    const std::string text = WriteText([&](MDSOutStream& out) { system.WriteBodyStates(index, out); });
    auto other = NewRagdoll();
    const int second = system.AddBody(other.get());
    TextLoader loader(text.data(), text.size());
    // The second body was never started, so what it writes afterwards must come from the block
    // just read.
    ASSERT_EQ(system.ReadBodyStates(second, loader), 0) << text;
    EXPECT_EQ(WriteText([&](MDSOutStream& out) { system.WriteBodyStates(second, out); }), text);

    const float h = system.Slot(second)->h, z = other->state.X[6];
    const std::string cases[] = {
        "BEGIN_PHYS_SYS_BODY_STATE LAST_DT 0 END_PHYS_SYS_BODY_STATE",
        "BEGIN_PHYS_SYS_BODY_STATE LAST_DT nan END_PHYS_SYS_BODY_STATE",
        "BEGIN_PHYS_SYS_BODY_STATE LAST_DT 80 END_PHYS_SYS_BODY_STATE",
        text.substr(0, text.size() - 30),
        "BEGIN_PHYS_SYS_BODY_STATE LAST_DT 4 STEP 3 END_PHYS_SYS_BODY_STATE",
    };
    // A marker that differs from the value read before. If a refused block had been applied in
    // part, this value or the step size h would change; reading is all or nothing.
    other->state.X[6] = 55.0f;
    for (const std::string& bad : cases) {
        TextLoader l(bad.data(), bad.size());
        EXPECT_EQ(system.ReadBodyStates(second, l), -1) << bad;
        EXPECT_FLOAT_EQ(system.Slot(second)->h, h);
        EXPECT_FLOAT_EQ(other->state.X[6], 55.0f);
    }
    (void)z;
}

TEST(CPhysSystem, GroundContactOfTheCapsuleEnds)
{
    CPhysSystem system;
    auto body = NewRagdoll();
    body->UpdateWorldTransforms();
    CPhysCapsuleBone& bone = *body->GetBone(0);
    SpatialTransform world;
    // The ends stand at 5 + 5 = 10, equal to the radius. Unlike the hammer, the ground reports no
    // contact at exact touching.
    world.r.Set(0, 0, 5);   // the pelvis ends (5 above its origin, radius 10) rest exactly on the ground
    bone.SetMotion(world, SpatialVector(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    bone.appliedWrench.Set(0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(system.ComputeBoneContact(*body, bone));
    world.r.Set(0, 0, 4);
    bone.SetMotion(world, SpatialVector(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    EXPECT_TRUE(system.ComputeBoneContact(*body, bone));
    // At height 4 both ends are 1 deep, and with no velocity each adds K * 1.
    EXPECT_NEAR(bone.appliedWrench.bottom.z, 2.0f * bone.collisionSpring.K(), 1e-7);   // both ends, k each
}

}   // namespace
