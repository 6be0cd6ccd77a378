/*
 * Checks how joints are read from text, written, copied and scaled, and how the joint kinds turn
 * rotations into coordinates and back. A joint block is wrapped in a root and read into a
 * CPhysBody, whose joints are then reached by index, a parent before the joints below it. Text
 * tests compare fields or the tree written back from the root bone. Motion tests write straight
 * into the body's X and V arrays, where each joint owns a run of values: seven for SIX_DOF, four
 * for BALL_SOCKET, one for HINGE. Transforms must be refreshed after such a write, before anything
 * reads them.
 */
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::ReadTree;
using physfix::Root;
using physfix::WriteText;

namespace {

// A capsule without child joints. Joint blocks need exactly one child bone to be read, so this one
// serves wherever the bone itself doesn't matter.
const std::string LEAF = CapsuleBone("0 0 -5", "0 0 10", "1", "1");

// Writes from the root bone down, which gives text that ReadTree accepts again; the round-trip and
// truncation tests rely on this.
std::string WriteTree(const CPhysBody& body)
{
    return WriteText([&](MDSOutStream& out) { body.RootBone().Write(out); });
}

// The first joint read from a tree made of one joint block below the root.
struct OneJoint
{
    // The initialiser of result reads into body, so body must stay declared before result: members
    // are constructed in the order of declaration. The default of 8 values leaves room for one
    // joint of any kind. joint() checks nothing, so callers assert that result is 0 first.
    explicit OneJoint(const std::string& jointText, int dof = 8) : result(ReadTree(body, dof, Root(jointText))) {}
    CPhysJoint* joint() const { return body.GetJoint(0); }
    CPhysBody body;
    int result;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CPhysJoint, LodDefaultsAndKeys)
{
    struct Case { std::string kind; std::string keys; int lod; bool frozen; const char* written; };
    // The level runs from 0, written LOD_ALWAYS, to 7, written LOD_NEVER, and 6 is LOD_MAX. Only 7
    // freezes the joint. FIXED is another way to ask for 7 and is written back as LOD_NEVER.
    // Without a key, SIX_DOF gets 0 and the other kinds 6.
    const Case cases[] = {
        {"BALL_SOCKET", "", 6, false, "LOD_MAX"},
        {"SIX_DOF", "", 0, false, "LOD_ALWAYS"},
        {"HINGE", "", 6, false, "LOD_MAX"},
        {"HINGE", "FIXED", 7, true, "LOD_NEVER"},
        {"HINGE", "LOD_NEVER", 7, true, "LOD_NEVER"},
        {"HINGE", "LOD 3", 3, false, "LOD 3"},
        {"SIX_DOF", "LOD_MAX", 6, false, "LOD_MAX"},
    };
    for (const Case& c : cases) {
        OneJoint one(Joint(c.kind, LEAF, c.keys), 12);
        ASSERT_EQ(one.result, 0) << c.kind << " " << c.keys;
        EXPECT_EQ(one.joint()->lod, c.lod) << c.kind << " " << c.keys;
        EXPECT_EQ(one.joint()->frozen, c.frozen);
        // The line end is part of the search, so a longer value that merely starts the same way
        // can't match.
        EXPECT_TRUE(Contains(WriteTree(one.body), std::string(c.written) + "\r\n")) << c.kind << " " << c.keys;
    }
}

TEST(CPhysJoint, FrictionInThousandths)
{
    OneJoint one("JOINT_TYPE HINGE BEGIN_JOINT FRICTION 2 CHILD_BONE BONE_TYPE CAPSULE " + LEAF + " END_JOINT");
    ASSERT_EQ(one.result, 0);
    // The text holds thousandths: 2 is stored as 0.002 and multiplied back on writing.
    EXPECT_FLOAT_EQ(one.joint()->friction, 0.002f);
    EXPECT_TRUE(Contains(WriteTree(one.body), "FRICTION 2\r\n"));

    OneJoint fallback("JOINT_TYPE HINGE BEGIN_JOINT CHILD_BONE BONE_TYPE CAPSULE " + LEAF + " END_JOINT");
    ASSERT_EQ(fallback.result, 0);
    // Without the key the friction is 10, which the text form shows as 10000.
    EXPECT_FLOAT_EQ(fallback.joint()->friction, 10.0f);
    EXPECT_TRUE(Contains(WriteTree(fallback.body), "FRICTION 10000\r\n"));
}

TEST(CPhysJoint, TranslationIsRelativeToTheParentCentre)
{
    const std::string child = Joint("HINGE", LEAF, "", "4 5 6");
    OneJoint one(Joint("BALL_SOCKET", CapsuleBone("1 2 3", "0 0 2", "1", "1", child, 1)));
    ASSERT_EQ(one.result, 0);
    const CPhysJoint& inner = *one.body.GetJoint(1);
    // Reading adds the parent's centre (1, 2, 3) to the written translation (4, 5, 6), so x is 5
    // and z is 9. Writing takes it off again, and the text shows 4 5 6.
    EXPECT_FLOAT_EQ(inner.treeTransform.r.x, 5.0f);
    EXPECT_FLOAT_EQ(inner.treeTransform.r.z, 9.0f);
    EXPECT_TRUE(Contains(WriteTree(one.body), "4 5 6\r\n"));
}

TEST(CPhysJoint, BadBlocksFail)
{
    const std::string child = " CHILD_BONE BONE_TYPE CAPSULE " + LEAF;
    // Each entry breaks one rule: exactly one child bone that is no root and has mass, rotations
    // of nonzero length, finite numbers, a level from 0 to 7, known keys and kinds, complete
    // blocks, and limits in order and within a half turn. SIX_DOF limits don't accept the swing
    // key.
    const std::string cases[] = {
        "JOINT_TYPE HINGE BEGIN_JOINT FRICTION 2 END_JOINT",                                   // no child
        "JOINT_TYPE HINGE BEGIN_JOINT" + child + " CHILD_BONE BONE_TYPE CAPSULE " + LEAF + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT CHILD_BONE BONE_TYPE ROOT_BONE " + LEAF + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT CHILD_BONE BONE_TYPE CAPSULE BEGIN_BONE MASS 0 END_BONE END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT TRANSFORM_FROM_PARENT 0 0 0 0 1 2 3" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT TRANSFORM_FROM_PARENT 1 nan 0 0 1 2 3" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT TRANSFORM_FROM_PARENT 1 0 0 0 1 inf 3" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT ANIM_JOINT_ROTATION 0 0 0 0" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT LOD 8" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT LOD -1" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT FRICTION nan" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT SPEED 3" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT BEGIN_JOINT" + child + " END_JOINT",
        "JOINT_TYPE ELBOW BEGIN_JOINT" + child + " END_JOINT",
        "JOINT_TYPE HINGE JOINT" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT" + child,
        "JOINT_TYPE HINGE BEGIN_JOINT LIMITS BEGIN_LIMITS ANGLE_MIN 30 ANGLE_MAX -30 END_LIMITS" + child + " END_JOINT",
        "JOINT_TYPE HINGE BEGIN_JOINT LIMITS BEGIN_LIMITS ANGLE_MIN 30 END_LIMITS" + child + " END_JOINT",
        "JOINT_TYPE BALL_SOCKET BEGIN_JOINT LIMITS BEGIN_LIMITS SWING_MIN 50 SWING_MAX 40 END_LIMITS" + child +
            " END_JOINT",
        "JOINT_TYPE BALL_SOCKET BEGIN_JOINT LIMITS BEGIN_LIMITS TWIST_MIN -200 END_LIMITS" + child + " END_JOINT",
        "JOINT_TYPE SIX_DOF BEGIN_JOINT LIMITS BEGIN_LIMITS SWING_MIN 0 END_LIMITS" + child + " END_JOINT",
    };
    for (const std::string& text : cases) {
        CPhysBody body;
        EXPECT_EQ(ReadTree(body, 16, Root(text)), -1) << text;
        // A joint may already be registered when its child fails to read, but no bone may remain
        // without a joint. The root isn't counted as a bone here.
        EXPECT_LE(body.BoneCount(), body.JointCount()) << text;
    }
}

TEST(CPhysJoint, TreeOfAllKindsWritesBackTheSameText)
{
    // The strings are built from the inside out, since each bone's text contains the joints below
    // it: the hinge goes into the ball's bone, and the ball into the bone of the six.
    const std::string hinge =
        Joint("HINGE", CapsuleBone("0 0 -6", "0 0 12", "2.5", "3"),
              "ANIM_JOINT_INDEX 4 LIMITS BEGIN_LIMITS ANGLE_LIMITS BEGIN_SPRING RIGIDITY 0.2 DAMPING 0.5 "
              "END_SPRING ANGLE_MIN -10 ANGLE_MAX 120 END_LIMITS",
              "0 0 -7");
    const std::string ball =
        Joint("BALL_SOCKET", CapsuleBone("0 0 -7", "0 0 14", "3", "5", hinge, 1),
              "ANIM_JOINT_INDEX 2 ANIM_JOINT_ROTATION 0 0 1 0 LIMITS BEGIN_LIMITS SWING_LIMITS_K 1000 "
              "SWING_LIMITS_C 2 SWING_MIN 0 SWING_MAX 80 TWIST_MIN -45 TWIST_MAX 30 END_LIMITS",
              "0 2 10");
    const std::string six = Joint("SIX_DOF", CapsuleBone("0 0 5", "0 0 10", "4", "20", ball, 1),
                                  "ANIM_JOINT_INDEX 0 LIMITS BEGIN_LIMITS END_LIMITS");
    CPhysBody body;
    // The 12 values are used up exactly: 7 for the six, 4 for the ball and 1 for the hinge.
    ASSERT_EQ(ReadTree(body, 12, Root(six)), 0);
    ASSERT_EQ(body.JointCount(), 3);
    ASSERT_EQ(body.BoneCount(), 3);
    const std::string first = WriteTree(body);
    // The older swing keys use scaled units. A K of 1000 becomes 0.001, a factor of a million,
    // while a C of 2 becomes 0.002, a factor of a thousand.
    EXPECT_TRUE(Contains(first, "K 0.001\r\n")) << first;
    EXPECT_TRUE(Contains(first, "C 0.002\r\n")) << first;
    CPhysBody again;
    ASSERT_EQ(ReadTree(again, 12, first), 0) << first;
    // The second text is compared with the first, not with the typed input, because writing turns
    // the older keys into a spring block.
    EXPECT_EQ(WriteTree(again), first);
    EXPECT_EQ(again.GetJoint(1)->animJointIndex, 2);
    const auto& hingeJoint = static_cast<const CPhysHingeJoint&>(*again.GetJoint(2));
    // Limits are given in degrees and kept in radians, converted with 3.14159 for pi; the expected
    // value uses the same constant.
    EXPECT_NEAR(hingeJoint.angleMax, 120.0f * 3.14159f / 180.0f, 1e-6);
}

TEST(CPhysJoint, CopyFromReproducesTheTree)
{
    const std::string ball = Joint("BALL_SOCKET", CapsuleBone("0 0 -7", "0 0 14", "3", "5"), "FRICTION 4", "0 2 10");
    const std::string six = Joint("SIX_DOF", CapsuleBone("0 0 5", "0 0 10", "4", "20", ball, 1), "FRICTION 1");
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 11, Root(six)), 0);
    CPhysBody copy;
    // The state arrays must have room before joints are added: 7 + 4 = 11 for this tree.
    ASSERT_TRUE(copy.AllocateStates(11));
    CPhysJoint* joint = copy.AddSixDofJoint(&copy.RootBone());
    // The target joint is of the same kind as its source. The copy brings along the child bone and
    // the ball joint below it, so one call yields two bones, and the ball's values start at 7,
    // right behind the six's.
    ASSERT_TRUE(joint->CopyFrom(*body.GetJoint(0)));
    auto writeJoint = [](const CPhysJoint& j) { return WriteText([&](MDSOutStream& out) { j.Write(out); }); };
    EXPECT_EQ(writeJoint(*joint), writeJoint(*body.GetJoint(0)));
    EXPECT_EQ(copy.BoneCount(), 2);
    EXPECT_EQ(copy.GetJoint(1)->stateOffset, 7);
}

TEST(CPhysJoint, SubtreeStateRange)
{
    const std::string hinge = Joint("HINGE", LEAF);
    const std::string ball = Joint("BALL_SOCKET", CapsuleBone("0 0 -7", "0 0 14", "3", "5", hinge + hinge, 2));
    CPhysBody body;
    // Twenty values are allocated but the tree uses 7 + 4 + 1 + 1 = 13, so the range has to come
    // from the joints and not from the array size.
    ASSERT_EQ(ReadTree(body, 20, Root(Joint("SIX_DOF", CapsuleBone("0 0 5", "0 0 10", "4", "20", ball, 1)))), 0);
    int end = 0, values = 0, joints = 0;
    body.GetJoint(0)->GetSubtreeStateRange(end, values, joints);
    EXPECT_EQ(end, 13);
    EXPECT_EQ(values, 13);
    EXPECT_EQ(joints, 4);
    body.GetJoint(1)->GetSubtreeStateRange(end, values, joints);
    // The end is an index into the whole array, while the count covers only this subtree: 4 + 1 +
    // 1 = 6, so the ball's range begins at 13 - 6 = 7.
    EXPECT_EQ(end, 13);
    EXPECT_EQ(values, 6);
}

TEST(CPhysJoint, ScaleBaseAndDamping)
{
    OneJoint one(Joint("HINGE", LEAF, "FRICTION 2", "1 2 3"));
    ASSERT_EQ(one.result, 0);
    CPhysJoint& joint = *one.joint();
    joint.ScaleBase(2.0f);
    // Doubling the lengths multiplies friction by 2 to the fifth, as it would an inertia: mass by
    // 8 and squared length by 4.
    EXPECT_FLOAT_EQ(joint.friction, 0.002f * 32.0f);
    EXPECT_FLOAT_EQ(joint.treeTransform.r.z, 6.0f);
    // Cleared first so that the wrench seen below comes from friction alone.
    joint.childBone->appliedWrench.Set(0, 0, 0, 0, 0, 0);
    joint.jointVelocity.Set(0, 0, 0, 0, 0, 0);
    joint.ApplyFriction();
    EXPECT_EQ(joint.childBone->appliedWrench.top.x, 0.0f);
    joint.jointVelocity.Set(2, 0, 0, 0, 0, 0);
    joint.ApplyFriction();
    // Friction is proportional to the relative velocity and acts against it, hence -2 for a rate
    // of 2.
    EXPECT_FLOAT_EQ(joint.childBone->appliedWrench.top.x, -2.0f * joint.friction);
}

// Joint kinds: coordinates from rotations.

TEST(CPhysJointKinds, QuaternionJointsStoreTheConjugate)
{
    for (const char* kind : {"SIX_DOF", "BALL_SOCKET"}) {
        OneJoint one(Joint(kind, LEAF), 8);
        ASSERT_EQ(one.result, 0);
        CPhysJoint& joint = *one.joint();
        // The constructor takes x, y, z, w, and this is a turn of 1 radian about z. The state
        // keeps w first and the vector part negated, so X[0] is the cosine and X[3] is minus the
        // sine.
        const Quaternion rho(0, 0, std::sin(0.5f), std::cos(0.5f));
        // The residual is the part of a rotation that a joint can't represent. These kinds can
        // take any rotation, so it is exactly zero.
        EXPECT_EQ(joint.SetFromRotation(rho), 0.0f);
        const float* x = one.body.state.X;
        EXPECT_FLOAT_EQ(x[0], std::cos(0.5f));
        EXPECT_FLOAT_EQ(x[1], 0.0f);
        EXPECT_FLOAT_EQ(x[2], 0.0f);
        EXPECT_FLOAT_EQ(x[3], -std::sin(0.5f));
        joint.UpdateJointTransform();
        Matrix3 expected;
        expected.FromQuaternion(rho);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(joint.jointTransform.E.m[k], expected.m[k], 1e-6) << kind;
    }
}

TEST(CPhysJointKinds, HingeAngleFromRotation)
{
    OneJoint one(Joint("HINGE", LEAF));
    ASSERT_EQ(one.result, 0);
    auto& hinge = static_cast<CPhysHingeJoint&>(*one.joint());
    // A turn of 0.5 about the hinge axis x is stored as -0.5, the same reversal as in the
    // quaternion joints.
    EXPECT_NEAR(hinge.SetFromRotation(Quaternion(std::sin(0.25f), 0, 0, std::cos(0.25f))), 0.0f, 1e-6);
    EXPECT_NEAR(one.body.state.X[0], -0.5f, 2e-5);   // the turn constant 6.28319 is a hair above 2 pi
    // A turn about y is no hinge turn: the residual is its whole share.
    EXPECT_NEAR(hinge.SetFromRotation(Quaternion(0, std::sin(0.25f), 0, std::cos(0.25f))),
                std::sin(0.25f) * std::sin(0.25f), 1e-6);
    // Out-of-range components are clamped instead of giving NaN.
    hinge.SetFromRotation(Quaternion(1.5f, 0, 0, 0.1f));
    EXPECT_TRUE(std::isfinite(one.body.state.X[0]));

    hinge.SetAngleLimits(-1.0f, 1.0f);
    // Whole turns are added or removed to bring the angle near the limits: 4 becomes about -2.28,
    // which is still outside -1 to 1 but closer. An angle within the limits stays untouched.
    EXPECT_NEAR(hinge.WrapAngle(4.0f), 4.0f - 2.0f * 3.14159f, 1e-5);
    EXPECT_NEAR(hinge.WrapAngle(-0.5f), -0.5f, 1e-5);
    EXPECT_NEAR(hinge.WrapAngle(-4.0f), -4.0f + 2.0f * 3.14159f, 1e-4);
}

TEST(CPhysJointKinds, NormalizeFlagsLargeDrift)
{
    struct Case { const char* kind; float w; bool flagged; };
    // A length of 1.05 is corrected silently, while 1.2 also reports a failed step. Zero has no
    // direction to normalise, so it is flagged too and the quaternion falls back to identity.
    const Case cases[] = {{"SIX_DOF", 1.05f, false}, {"SIX_DOF", 1.2f, true}, {"BALL_SOCKET", 1.05f, false},
                          {"BALL_SOCKET", 1.2f, true}, {"BALL_SOCKET", 0.0f, true}};
    for (const Case& c : cases) {
        OneJoint one(Joint(c.kind, LEAF), 8);
        ASSERT_EQ(one.result, 0);
        CPhysSystem system;
        // The failure is recorded in the system, so the body must belong to one before Normalize
        // runs.
        system.AddBody(&one.body);
        float* x = one.body.state.X;
        float* v = one.body.state.V;
        x[0] = c.w;
        x[1] = x[2] = x[3] = 0.0f;
        v[0] = 0.5f;
        v[1] = 0.25f;
        one.joint()->Normalize();
        EXPECT_EQ(system.StepFailed(), c.flagged) << c.kind << " " << c.w;
        EXPECT_FLOAT_EQ(x[0], 1.0f);
        // With the quaternion at (1, 0, 0, 0), removing the parallel part takes away the whole 0.5
        // of v[0] and leaves v[1] alone.
        EXPECT_FLOAT_EQ(v[0], 0.0f);   // the rate loses its part along the quaternion
        EXPECT_FLOAT_EQ(v[1], 0.25f);
    }
}

TEST(CPhysJointKinds, VelocityStepOfRigidAndSixDofJoints)
{
    OneJoint one(Joint("SIX_DOF", LEAF), 8);
    ASSERT_EQ(one.result, 0);
    CPhysJoint& joint = *one.joint();
    float* x = one.body.state.X;
    float* v = one.body.state.V;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    x[0] = c;
    x[3] = s;
    // X was written directly, so the transforms must be renewed before the velocity step uses the
    // rotation.
    one.body.RootBone().UpdateTransforms();
    SpatialVector out;
    joint.VelocityStep(out);
    EXPECT_EQ(joint.jointVelocity.top.Length() + joint.jointVelocity.bottom.Length(), 0.0f);
    // The linear velocity follows the four quaternion rates, so index 4 is its x part. The stored
    // turn is 0.6 about z, which maps x to (cos 0.6, -sin 0.6), about (0.825, -0.565).
    v[4] = 1.0f;
    joint.VelocityStep(out);
    const Vector3 expected(c * c - s * s, -2 * s * c, 0);   // R_J (1, 0, 0), R_J the matrix of Q*
    EXPECT_NEAR(joint.jointVelocity.bottom.x, expected.x, 1e-6);
    EXPECT_NEAR(joint.jointVelocity.bottom.y, expected.y, 1e-6);
    joint.locked = true;
    joint.VelocityStep(out);
    // Locking also wipes the stored rate, so no old motion is left in the state.
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(out.bottom.Length(), 0.0f);   // moves with the (resting) parent
}

}   // namespace

namespace {

TEST(CPhysJoint, EveryTruncationOfATreeFails)
{
    const std::string hinge = Joint("HINGE", CapsuleBone("0 0 -6", "0 0 12", "2.5", "3"),
                                    "LIMITS BEGIN_LIMITS ANGLE_MIN -10 ANGLE_MAX 120 END_LIMITS", "0 0 -7");
    const std::string ball = Joint("BALL_SOCKET", CapsuleBone("0 0 -7", "0 0 14", "3", "5", hinge, 1),
                                   "LIMITS BEGIN_LIMITS SWING_MAX 80 END_LIMITS", "0 2 10");
    const std::string text = Root(Joint("SIX_DOF", CapsuleBone("0 0 5", "0 0 10", "4", "20", ball, 1)));
    CPhysBody whole;
    ASSERT_EQ(ReadTree(whole, 12, text), 0);
    const std::string written = WriteTree(whole);
    // Cut at every token boundary of the written form: never a success, never a bad read.
    const size_t complete = written.find_last_not_of("\r\n") + 1;
    // The closing line break is left out of the range, because a cut there would remove no token
    // and the read would rightly succeed.
    for (size_t cut = 0; cut < complete; ++cut) {
        if (written[cut] != ' ' && written[cut] != '\r')
            continue;
        // A failed read may leave joints behind, so each cut starts with a new body.
        CPhysBody body;
        EXPECT_EQ(ReadTree(body, 12, written.substr(0, cut)), -1) << cut;
    }
}

}   // namespace
