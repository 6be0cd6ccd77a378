/*
 * Checks how a CPhysBody keeps, blends and copies its state vectors, on bodies parsed from text
 * built here. A test reads a body, writes values straight into state.X, state.V and state.T, calls
 * an operation and compares single entries. The value layout is shared: the pelvis has its
 * quaternion, w first, in 0 to 3 and its translation in 4 to 6, and the next joint starts at 7.
 * SaveOld and Archive copy STATE as it is at the call, so their place among the edits matters.
 */
#include "animation/physics/CPhysPose.h"
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::Root;
using physfix::WriteText;

namespace {

// A six-DOF pelvis with a chain of seven hinges below it: 7 + 7 = 14 values.
std::string Chain()
{
    std::string inner;
    // Builds from the tip inward: each pass wraps the previous joint in a new bone, so the first
    // one made gets index 7 and the last, next to the pelvis, index 1.
    for (int i = 0; i < 7; ++i) {
        const std::string bone = inner.empty() ? CapsuleBone("0 0 -2", "0 0 4", "1", "1")
                                               : CapsuleBone("0 0 -2", "0 0 4", "1", "1", inner, 1);
        inner = Joint("HINGE", bone, "ANIM_JOINT_INDEX " + std::to_string(7 - i), "0 0 -2");
    }
    const std::string pelvis = Joint("SIX_DOF", CapsuleBone("0 0 0", "0 10 0", "3", "5", inner, 1), "ANIM_JOINT_INDEX 0");
    return "BEGIN_BODY DOF 14 BEGIN_BONE_TREE " + Root(pelvis) + " END_BONE_TREE END_BODY";
}

// A six-DOF pelvis and one ball-socket joint: 11 values.
std::string PelvisAndBall()
{
    const std::string ball = Joint("BALL_SOCKET", CapsuleBone("0 0 -5", "0 0 10", "2", "2"), "ANIM_JOINT_INDEX 1");
    return "BEGIN_BODY DOF 11 BEGIN_BONE_TREE " +
           Root(Joint("SIX_DOF", CapsuleBone("0 0 0", "0 10 0", "3", "5", ball, 1), "ANIM_JOINT_INDEX 0")) +
           " END_BONE_TREE END_BODY";
}

int Read(CPhysBody& body, const std::string& text)
{
    TextLoader loader(text.data(), text.size());
    return body.ReadBody(loader);
}

TEST(CPhysBodyState, SetTimeBlendsLinearlyThenSpherically)
{
    CPhysBody body;
    ASSERT_EQ(Read(body, PelvisAndBall()), 0);
    // OLD at t = 0 with identity rotations, ARCHIVE at t = 40 with the ball turned 90 degrees about z.
    body.state.T = 0.0f;
    body.SaveOld();
    const float h = std::sqrt(0.5f);
    // Half-angle form: a turn of 90 degrees about z is w = cos 45 and z = sin 45, both 0.7071.
    body.state.X[7] = h;
    body.state.X[10] = h;
    body.state.X[4] = 8.0f;
    body.state.V[4] = 0.4f;
    body.state.T = 40.0f;
    body.Archive();

    body.SetTime(10.0f);   // linear: a quarter of the way, velocities too
    EXPECT_FLOAT_EQ(body.state.T, 10.0f);
    EXPECT_FLOAT_EQ(body.state.X[4], 2.0f);
    EXPECT_FLOAT_EQ(body.state.V[4], 0.1f);
    // With h = 0.7071 the blend is w = 0.9268 and z = 0.1768, of length 0.9435, so X[7] is 0.9823.
    // A spherical blend would give cos 11.25 degrees = 0.9808, which the tolerance of 1e-6 tells
    // apart.
    const float w = 0.75f + 0.25f * h, z = 0.25f * h, n = std::sqrt(w * w + z * z);
    EXPECT_NEAR(body.state.X[7], w / n, 1e-6);   // renormalised after the linear blend

    body.SetTime(30.0f);   // spherical: three quarters of the turn
    // Half of 90 degrees times 0.75 is 33.75 degrees, so w is 0.8315; a renormalised linear blend
    // would give 0.8271.
    EXPECT_NEAR(body.state.X[7], std::cos(0.75f * 3.14159265f / 4), 1e-5);
    EXPECT_NEAR(body.state.X[10], std::sin(0.75f * 3.14159265f / 4), 1e-5);
    EXPECT_FLOAT_EQ(body.state.X[4], 6.0f);

    body.SetTime(40.0f);
    EXPECT_FLOAT_EQ(body.state.X[4], 8.0f);
    // A time before OLD takes OLD's values instead of extrapolating to -1, yet T keeps the time
    // that was asked for.
    body.SetTime(-5.0f);
    EXPECT_FLOAT_EQ(body.state.X[4], 0.0f);
    EXPECT_FLOAT_EQ(body.state.T, -5.0f);
}

TEST(CPhysBodyState, PoseOverSomeJointsResetsTheOthers)
{
    CPhysBody body;
    ASSERT_EQ(Read(body, Chain()), 0);
    for (int k = 7; k < 14; ++k)
        body.state.X[k] = 0.7f;
    body.state.X[4] = 1.0f;
    body.state.X[6] = 3.0f;
    CPhysPose pose;
    // The second number is the end, not a count: joints 2 to 5 get rotations.
    pose.Allocate(2, 6);
    // A turn of 0.3 about x. The hinges hold it as -0.3, their angle running the other way.
    for (Quaternion& q : pose.rotations)
        q = Quaternion(std::sin(0.15f), 0, 0, std::cos(0.15f));
    pose.time = 50.0f;
    body.SetFullPose(pose);
    EXPECT_FLOAT_EQ(body.state.T, 50.0f);
    EXPECT_FLOAT_EQ(body.state.X[0], 1.0f);   // joint 0 reset
    EXPECT_FLOAT_EQ(body.state.X[4], 0.0f);   // root translation (0, 0, 0)
    EXPECT_FLOAT_EQ(body.state.X[6], 0.0f);
    EXPECT_FLOAT_EQ(body.state.X[7], 0.0f);   // joint 1 reset
    for (int joint = 2; joint < 6; ++joint)   // hinge j holds value 6 + j
        EXPECT_NEAR(body.state.X[6 + joint], -0.3f, 1e-4) << joint;
    EXPECT_FLOAT_EQ(body.state.X[12], 0.0f);   // joints 6 and 7 reset
    EXPECT_FLOAT_EQ(body.state.X[13], 0.0f);

    body.SetActiveSubtree(3);
    for (int k = 7; k < 14; ++k)
        body.state.X[k] = 0.7f;
    // Joint 2 has a rotation in the pose but lies outside the subtree, so value 8 keeps its 0.7.
    // Joint 6 is active without a rotation and is reset to 0.
    body.SetPose(pose, 1);   // only the active joints 3..7
    EXPECT_FLOAT_EQ(body.state.X[8], 0.7f);
    EXPECT_NEAR(body.state.X[9], -0.3f, 1e-4);
    EXPECT_FLOAT_EQ(body.state.X[12], 0.0f);
}

TEST(CPhysBodyState, VelocitiesFromDifference)
{
    CPhysBody body;
    ASSERT_EQ(Read(body, Chain()), 0);
    body.SaveOld();
    body.state.X[7] = 0.1f;
    body.state.X[4] = 2.0f;
    // A step this short counts as none: dividing by it would give 0.1 / 0.0005 = 200 for the
    // hinge.
    body.VelocitiesFromDifference(0.0005f);
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(body.state.V[k], 0.0f);
    body.VelocitiesFromDifference(4.0f);
    EXPECT_FLOAT_EQ(body.state.V[7], 0.025f);
    EXPECT_FLOAT_EQ(body.state.V[4], 0.5f);
}

TEST(CPhysBodyState, BlendTowardPose)
{
    CPhysBody body;
    ASSERT_EQ(Read(body, Chain()), 0);
    CPhysPose target;
    target.Allocate(0, 8);
    for (Quaternion& q : target.rotations)
        q = Quaternion(std::sin(0.1f), 0, 0, std::cos(0.1f));
    target.time = 10.0f;
    body.state.T = 10.0f;
    body.state.X[8] = 0.5f;
    body.BlendTowardPose(target, target, 1.0f, 0.0f);   // no rate: nothing
    EXPECT_FLOAT_EQ(body.state.X[8], 0.5f);
    body.BlendTowardPose(target, target, 1.0f, 1.0f);   // target not after STATE: STATE becomes it
    EXPECT_NEAR(body.state.X[8], -0.2f, 1e-4);
    EXPECT_FLOAT_EQ(body.state.T, 10.0f);
}

TEST(CPhysBodyState, RootMotion)
{
    CPhysRootMotion same;
    same.timeA = 0.0f;
    same.timeB = 10.0f;
    // Without a turn between the two transforms no axis can be derived, so z stands in with angle
    // 0.
    same.Compute();
    EXPECT_FLOAT_EQ(same.axis.z, 1.0f);
    EXPECT_EQ(same.angle, 0.0f);
    EXPECT_EQ(same.GetVelocity().top.Length() + same.GetVelocity().bottom.Length(), 0.0f);

    CPhysRootMotion moving;
    moving.transformA.r.Set(0, 0, 0);
    moving.transformB.r.Set(10, 0, 0);
    moving.transformB.E.MakeRotation(Vector3(0, 0, 1), 0.5f);
    moving.timeA = 0.0f;
    moving.timeB = 20.0f;
    // No Compute call comes first here: GetVelocity works from the transforms and times just set.
    const SpatialVector v = moving.GetVelocity();
    EXPECT_FLOAT_EQ(v.bottom.x, 0.5f);
    // Only the size of the spin is compared, 0.5 rad over 20 = 0.025, which leaves its sign to the
    // matrix convention.
    EXPECT_NEAR(std::fabs(v.top.z), 0.5f / 20.0f, 1e-6);
    const SpatialTransform end = moving.GetTransform(20.0f);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(end.E.m[k], moving.transformB.E.m[k], 1e-5) << k;
    EXPECT_FLOAT_EQ(moving.GetTransform(10.0f).r.x, 5.0f);

    CPhysRootMotion stalled;   // equal times would divide by zero: unset
    stalled.timeA = stalled.timeB = 5.0f;
    stalled.transformA.r.Set(1, 2, 3);
    stalled.transformB.r.Set(4, 5, 6);
    EXPECT_EQ(stalled.GetVelocity().bottom.Length(), 0.0f);
    EXPECT_FLOAT_EQ(stalled.GetTransform(5.0f).r.x, 1.0f);
    EXPECT_TRUE(std::isfinite(stalled.GetTransform(7.0f).r.y));

    CPhysRootMotion half;   // only the first time
    half.timeA = 1.0f;
    half.transformA.r.Set(7, 0, 0);
    EXPECT_FLOAT_EQ(half.GetTransform(3.0f).r.x, 7.0f);
}

TEST(CPhysBodyState, BodyStateBlockRoundTrip)
{
    CPhysBody body;
    ASSERT_EQ(Read(body, PelvisAndBall()), 0);
    for (int k = 0; k < 11; ++k) {
        body.state.X[k] = 0.1f * float(k);
        body.state.V[k] = -0.01f * float(k);
        body.goalState.X[k] = 2.0f + float(k);
    }
    body.state.T = 12.0f;
    body.SaveOld();
    // Changed between SaveOld and Archive, so OLD differs from the later vectors and a mix-up
    // would alter the text.
    body.state.X[3] = 0.9f;
    body.Archive();
    auto write = [](const CPhysBody& b) { return WriteText([&](MDSOutStream& out) { b.WriteState(out); }); };
    const std::string text = write(body);
    CPhysBody other;
    ASSERT_EQ(Read(other, PelvisAndBall()), 0);
    TextLoader loader(text.data(), text.size());
    ASSERT_EQ(other.ReadState(loader), 0) << text;
    EXPECT_EQ(write(other), text);
    // GOAL is checked directly, 2 + 10 = 12, since two equal texts alone would not prove that it
    // was written.
    EXPECT_FLOAT_EQ(other.goalState.X[10], 12.0f);
}

TEST(CPhysBodyState, ForeignBlocksLeaveAllFourVectors)
{
    CPhysBody body;
    ASSERT_EQ(Read(body, PelvisAndBall()), 0);
    body.state.X[5] = 4.0f;
    // Whole and fitting, with X all 1: if a refused block stored anything, X[5] would turn from 4
    // to 1.
    const std::string good = "BEGIN_STATE X V A DOF 11 X 1 1 1 1 1 1 1 1 1 1 1 V 0 0 0 0 0 0 0 0 0 0 0 "
                             "A 0 0 0 0 0 0 0 0 0 0 0 T 3 END_STATE";
    // In order: a size of 4 instead of 11, a block lacking V and A, a bad OLD_STATE after a good
    // STATE, the unknown key NEW_STATE, no END_BODY_STATE, and a nan. The third shows that nothing
    // may be stored until the entire block has been read.
    const std::string cases[] = {
        "BEGIN_BODY_STATE STATE BEGIN_STATE X V A DOF 4 X 1 1 1 1 V 0 0 0 0 A 0 0 0 0 END_STATE END_BODY_STATE",
        "BEGIN_BODY_STATE STATE BEGIN_STATE X DOF 11 X 1 1 1 1 1 1 1 1 1 1 1 END_STATE END_BODY_STATE",
        "BEGIN_BODY_STATE STATE " + good + " OLD_STATE BEGIN_STATE X V DOF 11 X 1 END_STATE END_BODY_STATE",
        "BEGIN_BODY_STATE STATE " + good + " NEW_STATE " + good + " END_BODY_STATE",
        "BEGIN_BODY_STATE STATE " + good,
        "BEGIN_BODY_STATE STATE BEGIN_STATE X V A DOF 11 X 1 1 1 1 1 nan 1 1 1 1 1 V 0 0 0 0 0 0 0 0 0 0 0 "
        "A 0 0 0 0 0 0 0 0 0 0 0 END_STATE END_BODY_STATE",
    };
    float* x = body.state.X;
    for (const std::string& text : cases) {
        TextLoader loader(text.data(), text.size());
        EXPECT_EQ(body.ReadState(loader), -1) << text;
        EXPECT_EQ(body.state.X, x);   // never reallocated under the joints
        EXPECT_FLOAT_EQ(body.state.X[5], 4.0f) << text;
    }
    const std::string fine = "BEGIN_BODY_STATE STATE " + good + " END_BODY_STATE";
    TextLoader loader(fine.data(), fine.size());
    EXPECT_EQ(body.ReadState(loader), 0);
    EXPECT_FLOAT_EQ(body.state.X[5], 1.0f);
    EXPECT_FLOAT_EQ(body.state.T, 3.0f);
}

TEST(CPhysBodyState, CopiesBetweenFullAndLodBodies)
{
    CPhysBody full;
    ASSERT_EQ(Read(full, Chain()), 0);
    // Level 0 keeps just the pelvis, so the two bodies share only the first 7 values.
    CPhysBody lod(0, full);
    ASSERT_EQ(lod.JointCount(), 1);
    for (int k = 0; k < 7; ++k)
        lod.state.X[k] = float(k) + 0.5f;
    lod.state.T = 9.0f;
    full.CopyStatesFromSubset(lod);
    EXPECT_FLOAT_EQ(full.state.X[6], 6.5f);
    EXPECT_FLOAT_EQ(full.state.T, 9.0f);
    full.state.X[5] = -1.0f;
    lod.CopyStatesFromSuperset(full);
    EXPECT_FLOAT_EQ(lod.state.X[5], -1.0f);
}

}   // namespace
