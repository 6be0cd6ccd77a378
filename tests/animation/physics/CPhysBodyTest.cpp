/*
 * Checks how a CPhysBody is read from text, scaled, cut down to a subtree or a level of detail,
 * and run through its dynamics. The bodies are the three-joint Ragdoll3, whose 12 values are 7 for
 * the six-DOF root and 5 for the two joints below it, or chains of hinges nested here. Reading
 * settles the structure that the later calls rely on: once ReadBody returns 0, joints and bones
 * are numbered, the vectors are sized and the self-collision pairs are found.
 */
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::Ragdoll3;
using physfix::Root;

namespace {

int ReadBody(CPhysBody& body, const std::string& text)
{
    TextLoader loader(text.data(), text.size());
    return body.ReadBody(loader);
}

TEST(CPhysBody, ReadsRagdoll3)
{
    CPhysBody body;
    ASSERT_EQ(ReadBody(body, Ragdoll3()), 0);
    EXPECT_EQ(body.JointCount(), 3);
    EXPECT_EQ(body.BoneCount(), 3);
    EXPECT_EQ(body.StateCapacity(), 12);
    EXPECT_EQ(body.Name(), "ragdoll3");
    EXPECT_EQ(body.SkeletonName(), "walker");
    EXPECT_FLOAT_EQ(body.TotalMass(), 32.0f);
    // The radius is how far the first bone and its subtree reach, not a number of its own.
    EXPECT_FLOAT_EQ(body.Radius(), body.GetBone(0)->GetReach(true));
    EXPECT_NE(body.Radius(), 999.0f);
    EXPECT_EQ(body.ActiveStateBegin(), 0);
    EXPECT_EQ(body.ActiveStateEnd(), 12);
    EXPECT_EQ(body.ActiveRoot(), &body.RootBone());
    EXPECT_TRUE(body.HasSixDofRoot());
    EXPECT_EQ(body.GetBoneDistance(body.GetBone(0), body.GetBone(2)), 2);
    EXPECT_EQ(body.GetBoneDistance(body.GetBone(2), body.GetBone(0)), 2);
    EXPECT_TRUE(body.SelfCollisionPairs().empty());   // nothing four joints apart
}

TEST(CPhysBody, BadBodiesFailAndAreCleared)
{
    // 448 values, 64 joints of 7, are the most, so 449 just fails. 2147483647 has to be refused
    // before it is multiplied by an element size, which would overflow an int.
    const std::string cases[] = {
        Ragdoll3("DOF 6"),                                   // the six-DOF root does not fit
        Ragdoll3("DOF 449"),
        Ragdoll3("DOF 2147483647"),
        Ragdoll3("DOF 12 DOF 12"),                           // a second size
        Ragdoll3("DOF 12", "DOF 12"),                        // a size after the tree
        Ragdoll3("DOF 24", "BEGIN_BONE_TREE " + Root(Joint("HINGE", CapsuleBone("0 0 0", "0 0 1", "1", "1"))) +
                               " END_BONE_TREE"),            // a second tree
        "BEGIN_BODY DOF 4 BEGIN_BONE_TREE BEGIN_BONE END_BONE END_BONE_TREE END_BODY",   // no joints
        Ragdoll3("DOF 12 WEIGHT 3"),
        Ragdoll3("DOF 12", "RADIUS"),
        "BEGIN_BODY DOF 12 BEGIN_BONE_TREE " + Root(Joint("SIX_DOF", CapsuleBone("0 0 0", "0 0 1", "1", "1"))),
    };
    for (const std::string& text : cases) {
        CPhysBody body;
        EXPECT_EQ(ReadBody(body, text), -1) << text;
        EXPECT_EQ(body.JointCount(), 0) << text;
        EXPECT_EQ(body.BoneCount(), 0) << text;
        EXPECT_EQ(body.StateCapacity(), 0) << text;
    }
    CPhysBody untouched;
    ASSERT_EQ(ReadBody(untouched, Ragdoll3()), 0);
    EXPECT_EQ(ReadBody(untouched, "BODY DOF 12 END_BODY"), -1);
    EXPECT_EQ(untouched.JointCount(), 3);   // a wrong first token leaves the body as it was
}

TEST(CPhysBody, SixtyFourJointsReadAndASixtyFifthFails)
{
    // Hinges take one value each, so 65 of them fit easily into 448: only the count of joints can
    // make the longer chain fail.
    auto chain = [](int joints) {
        std::string inner;
        for (int i = 0; i < joints; ++i) {
            const std::string bone = inner.empty() ? CapsuleBone("0 0 -2", "0 0 4", "1", "1")
                                                   : CapsuleBone("0 0 -2", "0 0 4", "1", "1", inner, 1);
            inner = Joint("HINGE", bone, "", "0 0 -2");
        }
        return "BEGIN_BODY DOF 448 BEGIN_BONE_TREE " + Root(inner) + " END_BONE_TREE END_BODY";
    };
    CPhysBody full;
    EXPECT_EQ(ReadBody(full, chain(64)), 0);
    EXPECT_EQ(full.JointCount(), 64);
    CPhysBody over;
    EXPECT_EQ(ReadBody(over, chain(65)), -1);
    EXPECT_EQ(over.JointCount(), 0);
}

TEST(CPhysBody, Scale)
{
    CPhysBody body;
    ASSERT_EQ(ReadBody(body, Ragdoll3()), 0);
    const float mass = body.TotalMass(), limit = body.DriveLimit(), radius = body.Radius();
    // Both are ignored: 1.005 is too close to the present scale and 12 too large. Had the first
    // been taken, the mass would be 1.015 times as big.
    body.SetScale(1.005f);
    body.SetScale(12.0f);
    EXPECT_FLOAT_EQ(body.TotalMass(), mass);
    EXPECT_FLOAT_EQ(body.Scale(), 1.0f);
    body.SetScale(2.0f);
    // Mass grows with the volume, 2 x 2 x 2 = 8, but a length such as the radius only by 2.
    EXPECT_FLOAT_EQ(body.TotalMass(), 8.0f * mass);
    EXPECT_FLOAT_EQ(body.DriveLimit(), 8.0f * limit);
    EXPECT_FLOAT_EQ(body.Radius(), 2.0f * radius);
    EXPECT_FLOAT_EQ(body.Scale(), 2.0f);

    // The 1 is the copy's own scale, not a factor on the 2 of its source, so the mass returns to
    // the unscaled one.
    CPhysBody copy(body, 1.0f);
    EXPECT_EQ(copy.JointCount(), 3);
    EXPECT_FLOAT_EQ(copy.TotalMass(), mass);
}

TEST(CPhysBody, FallsFreelyUnderGravityAlone)
{
    CPhysBody body;
    ASSERT_EQ(ReadBody(body, Ragdoll3()), 0);
    CPhysSystem system;
    system.AddBody(&body);
    body.SetFlags(CPhysBody::FLAG_GRAVITY);
    body.state.X[6] = 100.0f;
    // X was written past the body's methods, so transforms kept from before have to be marked
    // stale.
    body.InvalidateTransforms();
    body.ComputeDerivatives();
    EXPECT_NEAR(body.state.A[4], 0.0f, 1e-9);
    EXPECT_NEAR(body.state.A[5], 0.0f, 1e-9);
    EXPECT_NEAR(body.state.A[6], -0.00098f, 1e-8);
    // All bones fall alike, so no joint gets a relative acceleration.
    for (int k = 7; k < 12; ++k)
        EXPECT_NEAR(body.state.A[k], 0.0f, 1e-9) << k;
    EXPECT_FALSE(system.StepFailed());

    body.SetFlags(0);
    body.ComputeDerivatives();
    EXPECT_NEAR(body.state.A[6], 0.0f, 1e-9);   // no gravity: the joint passes only

    body.SetFlags(CPhysBody::FLAG_GRAVITY);
    body.PinRoot();
    body.ComputeDerivatives();
    // Compared exactly, since a pinned root is held still, not merely balanced to within rounding.
    EXPECT_EQ(body.state.A[6], 0.0f);
    EXPECT_EQ(body.state.V[6], 0.0f);
}

TEST(CPhysBody, ActiveSubtreeAndLod)
{
    CPhysBody body;
    ASSERT_EQ(ReadBody(body, Ragdoll3()), 0);
    // Joint 1 starts at value 7. The active root is the bone it hangs from, GetBone(0), and not
    // its own child.
    body.SetActiveSubtree(1);
    EXPECT_TRUE(body.IsPartial());
    EXPECT_EQ(body.ActiveStateBegin(), 7);
    EXPECT_EQ(body.ActiveStateEnd(), 12);
    EXPECT_EQ(body.ActiveJointEnd(), 3);
    EXPECT_EQ(body.ActiveRoot(), body.GetBone(0));
    EXPECT_EQ(body.state.first, 7);
    EXPECT_EQ(body.goalState.first, 0);
    body.SetActiveSubtree(-1);
    EXPECT_FALSE(body.IsPartial());
    // There is no joint 3, so the body is active as a whole again, as with -1.
    body.SetActiveSubtree(3);
    EXPECT_EQ(body.ActiveStateEnd(), 12);
    EXPECT_EQ(body.ActiveStateBegin(), 0);

    EXPECT_EQ(body.GetMaxJointLod(), 6);
    EXPECT_EQ(body.CountStatesAtLod(0), 7);
    body.SetLod(3);
    EXPECT_TRUE(body.GetJoint(1)->frozen);
    EXPECT_FALSE(body.GetJoint(0)->frozen);
    // Beyond the highest level, 6: ignored rather than clamped, so 3 stays.
    body.SetLod(9);
    EXPECT_EQ(body.LodLevel(), 3);

    CPhysBody lod(0, body);
    EXPECT_EQ(lod.JointCount(), 1);
    EXPECT_EQ(lod.StateCapacity(), 7);
    EXPECT_FLOAT_EQ(lod.TotalMass(), 32.0f);   // the whole leg merged into the pelvis
}

TEST(CPhysBody, SelfCollisionPairsFourJointsApart)
{
    // A chain of six hinged bones in group 5: bones 0 and 4 are four joints apart, 0 and 3 three.
    std::string inner;
    // From tip to root the masses run from 6 down to 1, while the reader numbers bones from the
    // root: bones[i] weighs i + 1. Group 5 is one whose bones collide with each other.
    for (int i = 0; i < 6; ++i) {
        const std::string bone = "BEGIN_BONE COLLISION_GROUP 5 MASS " + std::to_string(6 - i) +
                                 " CENTER_OF_MASS 0 0 -2 " +
                                 (inner.empty() ? std::string() : "BEGIN_CHILDS 1 " + inner + " END_CHILDS ") + "END_BONE";
        inner = Joint("HINGE", bone, "", "0 0 -2");
    }
    CPhysBody body;
    ASSERT_EQ(ReadBody(body, "BEGIN_BODY DOF 6 BEGIN_BONE_TREE " + Root(inner) + " END_BONE_TREE END_BODY"), 0);
    // Pairs (0, 4), (0, 5), (1, 5); bones[0], read first, is the lightest.
    ASSERT_EQ(body.SelfCollisionPairs().size(), 3u);
    EXPECT_EQ(body.SelfCollisionPairs()[0].lighterIndex, 0);
    EXPECT_EQ(body.SelfCollisionPairs()[0].heavierIndex, 4);
    EXPECT_EQ(body.GetBoneDistance(body.GetBone(0), body.GetBone(3)), 3);
}

TEST(CPhysBody, LoadFromAMissingFileFails)
{
    CPhysBody body;
    EXPECT_EQ(body.LoadFromFile("no/such/body.phys"), -1);
}

}   // namespace
