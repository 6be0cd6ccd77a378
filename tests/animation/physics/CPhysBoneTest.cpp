/*
 * Checks bones and joints one level below the whole body: reading their text blocks, deriving
 * mass, inertia and capsule ends, editing, scaling and merging shapes, and turning forces into
 * bone coordinates. Many tests build a small tree through ReadTree, take a bone or joint out of
 * the body by index and compare it with values worked out by hand. Joints keep their values in the
 * body's state vectors, so a body built by hand needs AllocateStates before its first joint, and
 * the size is fixed from then on.
 */
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::ReadTree;
using physfix::Root;

namespace {

// Expected mass per unit of volume for capsules that give no MASS; the results below depend on it
// matching the library.
constexpr float DENSITY = 0.00035f;

TEST(CPhysBone, RootWithoutMassTakesItFromDensity)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, "BEGIN_BONE NAME \"root\" END_BONE"), 0);
    EXPECT_FLOAT_EQ(body.RootBone().mass, 2.0f * 3.14159f * 0.00035f);
    EXPECT_EQ(body.RootBone().childCount, 0);
    EXPECT_EQ(body.RootBone().name, "root");
}

TEST(CPhysBone, ChildCountsAndBadBlocks)
{
    const std::string hinge = Joint("HINGE", CapsuleBone("0 0 -10", "0 0 20", "2", "1"));
    struct Case { std::string text; int result; int children; };
    // The children column counts the joints read before the failure, so a block that declares 2
    // and holds one leaves 1. A nan mass needs a check of its own, because a test such as mass <=
    // 0 is false for it.
    const Case cases[] = {
        {"BEGIN_BONE BEGIN_CHILDS 0 END_CHILDS END_BONE", 0, 0},
        {Root(hinge), 0, 1},
        {"BEGIN_BONE BEGIN_CHILDS 9 END_CHILDS END_BONE", -1, 0},
        {"BEGIN_BONE BEGIN_CHILDS -1 END_CHILDS END_BONE", -1, 0},
        {"BEGIN_BONE BEGIN_CHILDS 2 " + hinge + " END_CHILDS END_BONE", -1, 1},   // only one joint given
        {"BEGIN_BONE BEGIN_CHILDS 1 " + hinge + " END_BONE", -1, 1},              // no END_CHILDS
        {"BEGIN_BONE MASS 0 END_BONE", -1, 0},
        {"BEGIN_BONE MASS -2 END_BONE", -1, 0},
        {"BEGIN_BONE MASS nan END_BONE", -1, 0},
        {"BEGIN_BONE CENTER_OF_MASS 0 nan 0 END_BONE", -1, 0},
        {"BEGIN_BONE WEIGHT 3 END_BONE", -1, 0},
        {"BONE MASS 3 END_BONE", -1, 0},
        {"BEGIN_BONE MASS 3", -1, 0},
    };
    for (const Case& c : cases) {
        CPhysBody body;
        EXPECT_EQ(ReadTree(body, 8, c.text), c.result) << c.text;
        EXPECT_EQ(body.RootBone().childCount, c.children) << c.text;
    }
}

TEST(CPhysBone, CollisionGroups)
{
    struct Case { int a, b; bool collide; };
    // Group 0 meets nothing, 127 meets groups 1 and 5, and otherwise the two have to be equal,
    // with group 1 the exception that does not meet itself.
    const Case cases[] = {{0, 5, false}, {5, 0, false}, {1, 1, false}, {1, 127, true}, {5, 127, true},
                          {127, 0, false}, {5, 5, true}, {5, 6, false}, {1, 5, false}};
    for (const Case& c : cases) {
        CPhysBone a, b;
        a.collisionGroup = c.a;
        b.collisionGroup = c.b;
        EXPECT_EQ(a.CanCollideWith(b), c.collide) << c.a << " " << c.b;
    }
    CPhysBone off, on;
    off.collisionGroup = on.collisionGroup = 5;
    // Only the asking bone's switch counts, so the answer depends on which bone of the pair is
    // asked.
    off.isOn = false;
    EXPECT_FALSE(off.CanCollideWith(on));
    EXPECT_TRUE(on.CanCollideWith(off));
}

TEST(CPhysBone, DefaultShapeOfAChildlessBone)
{
    CPhysBone bone;
    bone.SetDefaultShape();
    EXPECT_FLOAT_EQ(bone.centerOfMass.x, 5.0f);
}

TEST(CPhysBone, SpatialInertiaAboutTheOrigin)
{
    CPhysBone bone;
    bone.mass = 2.0f;
    bone.ComputeInertia();
    bone.SetCenterOfMass(Vector3(0, 0, -3));
    bone.ComputeSpatialInertia();
    // About x: own moment plus m d^2; the linear block is m.
    EXPECT_FLOAT_EQ(bone.spatialInertia.topLeft.m[0], bone.principalInertia.x + 2.0f * 9.0f);
    // The centre lies on the z axis, at no distance from it, so nothing is added there. About x
    // the offset adds 2 x 9 = 18.
    EXPECT_FLOAT_EQ(bone.spatialInertia.topLeft.m[8], bone.principalInertia.z);
    EXPECT_FLOAT_EQ(bone.spatialInertia.bottomRight.m[4], 2.0f);
}

TEST(CPhysCapsuleBone, MassFromDensity)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4,
                       Root(Joint("HINGE", "BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 0 RADIUS 0 "
                                           "END_DIMENSIONS END_BONE"))),
              0);
    // A capsule without length or radius has no volume; its mass becomes 1 instead of 0, which
    // could not be divided by.
    EXPECT_FLOAT_EQ(body.GetBone(0)->mass, 1.0f);

    CPhysBody sphere;
    ASSERT_EQ(ReadTree(sphere, 4,
                       Root(Joint("HINGE", "BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 1 RADIUS 2 "
                                           "END_DIMENSIONS END_BONE"))),
              0);
    // Length 1 against radius 2 is weighed as a sphere: 33.5 x 0.00035 = 0.0117. The cylinder
    // formula would give a volume of just 12.6.
    EXPECT_NEAR(sphere.GetBone(0)->mass, 4.0 / 3.0 * M_PI * 8.0 * DENSITY, 1e-9);

    CPhysBody cylinder;
    ASSERT_EQ(ReadTree(cylinder, 4,
                       Root(Joint("HINGE", "BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 30 RADIUS 2 "
                                           "END_DIMENSIONS END_BONE"))),
              0);
    // Long enough to count as a plain cylinder, without round ends: 377 x 0.00035 = 0.132.
    EXPECT_NEAR(cylinder.GetBone(0)->mass, M_PI * 4.0 * 30.0 * DENSITY, 1e-8);
}

TEST(CPhysCapsuleBone, InertiaLiesAboutTheAxis)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, Root(Joint("HINGE", CapsuleBone("0 0 0", "10 0 0", "3", "2")))), 0);
    const CPhysCapsuleBone& bone = *body.GetBone(0);
    // A solid cylinder along x: m r^2 / 2 = 9 about its axis, and m L^2 / 12 + m r^2 / 4 = 16.67 +
    // 4.5 = 21.17 across it.
    EXPECT_NEAR(bone.inertia.m[0], 2.0f * 9.0f / 2.0f, 1e-5);
    const float side = 2.0f * 100.0f / 12.0f + 2.0f * 9.0f / 4.0f;
    EXPECT_NEAR(bone.inertia.m[4], side, 1e-4);
    EXPECT_NEAR(bone.inertia.m[8], side, 1e-4);
    EXPECT_NEAR(bone.inertia.m[1], 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(bone.lowerEnd.x, -5.0f);
    EXPECT_FLOAT_EQ(bone.upperEnd.x, 5.0f);
}

TEST(CPhysCapsuleBone, ZeroAxisGetsTheIdentityFrame)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, Root(Joint("HINGE", CapsuleBone("0 0 0", "0 0 0", "2", "1")))), 0);
    const CPhysCapsuleBone& bone = *body.GetBone(0);
    // A zero axis has no direction; normalising it would put nan into the frame and from there
    // into the inertia.
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ(bone.axisFrame.m[k], MATRIX3_IDENTITY.m[k]);
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(std::isfinite(bone.inertia.m[k]));
}

TEST(CPhysCapsuleBone, DimensionBlocks)
{
    // LENGTH is no key here, as the length follows from AXIS. The others fail on a negative
    // radius, a nan, a wrong opening token and the unknown key HARDNESS.
    const char* const bad[] = {
        "BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS RADIUS -1 END_DIMENSIONS END_BONE",
        "BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS AXIS 0 nan 1 END_DIMENSIONS END_BONE",
        "BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS LENGTH 3 END_DIMENSIONS END_BONE",
        "BEGIN_BONE DIMENSIONS DIMS END_BONE",
        "BEGIN_BONE COLLISION_INFO BEGIN_COLLISION_INFO HARDNESS 2 END_COLLISION_INFO END_BONE",
    };
    for (const char* text : bad) {
        CPhysBody body;
        EXPECT_EQ(ReadTree(body, 4, Root(Joint("HINGE", text))), -1) << text;
    }
}

TEST(CPhysCapsuleBone, CollisionInfoModes)
{
    struct Case { const char* keys; CPhysJointSpring::Mode mode; };
    // A SPRING block or the two COLLISION keys set the spring by its constants, RIGIDITY or
    // DAMPING by its behaviour. With both, SPRING wins, even though the other keys follow it.
    const Case cases[] = {
        {"COLLISION_K 0.002 COLLISION_C 0.003", CPhysJointSpring::KC_MODE},
        {"RIGIDITY 2 DAMPING 0.4", CPhysJointSpring::RIGIDITY_MODE},
        {"DAMPING 0.4", CPhysJointSpring::RIGIDITY_MODE},
        {"SPRING BEGIN_SPRING K 0.5 C 0.25 END_SPRING RIGIDITY 2 DAMPING 0.4", CPhysJointSpring::KC_MODE},
    };
    for (const Case& c : cases) {
        CPhysBody body;
        const std::string bone = std::string("BEGIN_BONE MASS 1 COLLISION_INFO BEGIN_COLLISION_INFO ") + c.keys +
                                 " END_COLLISION_INFO END_BONE";
        ASSERT_EQ(ReadTree(body, 4, Root(Joint("HINGE", bone))), 0) << c.keys;
        EXPECT_EQ(body.GetBone(0)->collisionSpring.GetMode(), c.mode) << c.keys;
    }
    CPhysBody spring;
    ASSERT_EQ(ReadTree(spring, 4, Root(Joint("HINGE", std::string("BEGIN_BONE MASS 1 COLLISION_INFO "
        "BEGIN_COLLISION_INFO SPRING BEGIN_SPRING K 0.5 C 0.25 END_SPRING RIGIDITY 2 END_COLLISION_INFO END_BONE")))), 0);
    EXPECT_FLOAT_EQ(spring.GetBone(0)->collisionSpring.K(), 0.5f);
    CPhysBody onlyDamping;
    ASSERT_EQ(ReadTree(onlyDamping, 4, Root(Joint("HINGE", std::string("BEGIN_BONE MASS 1 COLLISION_INFO "
        "BEGIN_COLLISION_INFO DAMPING 0.4 END_COLLISION_INFO END_BONE")))), 0);
    EXPECT_FLOAT_EQ(onlyDamping.GetBone(0)->collisionSpring.Rigidity(), 1.5f);
}

TEST(CPhysCapsuleBone, ShapeEdits)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, Root(Joint("HINGE", CapsuleBone("0 0 0", "0 0 1.5", "0.8", "1")))), 0);
    CPhysCapsuleBone& bone = *body.GetBone(0);
    bone.ShortenUpperEnd();
    EXPECT_FLOAT_EQ(bone.length, 1.5f);
    bone.ShrinkRadius();
    EXPECT_FLOAT_EQ(bone.radius, 0.5f);
    // Adds 1 at the upper end only: the lower end stays at -0.75 and the upper moves from 0.75 to
    // 1.75, so the middle of the capsule shifts by 0.5.
    bone.ExtendUpperEnd();
    EXPECT_FLOAT_EQ(bone.length, 2.5f);
    EXPECT_FLOAT_EQ(bone.lowerEnd.z, -0.75f);
    EXPECT_FLOAT_EQ(bone.upperEnd.z, 1.75f);

    struct Snap { Vector3 axis; Vector3 expected; };
    const float l = std::sqrt(14.0f);
    // The largest signed component wins, not the largest magnitude: in (-3, 1, 2) z is chosen with
    // its 2. The length, sqrt(9 + 1 + 4), is kept.
    const Snap snaps[] = {{{-3, 1, 2}, {0, 0, l}}, {{3, 1, 2}, {l, 0, 0}}, {{1, 3, 2}, {0, l, 0}}};
    for (const Snap& s : snaps) {
        bone.TransformAxis(MATRIX3_IDENTITY);
        bone.CopyDimensions(bone);
        bone.axis = s.axis;
        bone.length = l;
        bone.SnapAxis();
        EXPECT_NEAR(bone.axis.x, s.expected.x, 1e-5);
        EXPECT_NEAR(bone.axis.y, s.expected.y, 1e-5);
        EXPECT_NEAR(bone.axis.z, s.expected.z, 1e-5);
    }
}

TEST(CPhysCapsuleBone, FitOverNoBonesKeepsTheSpring)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, Root(Joint("HINGE", CapsuleBone("0 0 0", "0 0 4", "1", "1")))), 0);
    CPhysCapsuleBone& bone = *body.GetBone(0);
    const float rigidity = bone.collisionSpring.Rigidity(), ratio = bone.collisionSpring.DampingRatio();
    // Holds no points at all, so the fit has no extent to take a radius from and must still end in
    // finite numbers.
    SPhysMergeRecord empty;
    bone.FitToPoints(empty);
    EXPECT_FLOAT_EQ(bone.collisionSpring.Rigidity(), rigidity);
    EXPECT_FLOAT_EQ(bone.collisionSpring.DampingRatio(), ratio);
    EXPECT_TRUE(std::isfinite(bone.radius));
}

TEST(CPhysBody, StructureLimits)
{
    CPhysBody body;
    // Sizes run from 1 to 448, which is 64 joints of 7 values.
    EXPECT_FALSE(body.AllocateStates(0));
    EXPECT_FALSE(body.AllocateStates(449));
    EXPECT_FALSE(body.AllocateStates(2147483647));
    ASSERT_TRUE(body.AllocateStates(6));
    EXPECT_EQ(body.AddSixDofJoint(&body.RootBone()), nullptr);   // 7 values do not fit in 6
    CPhysJoint* ball = body.AddBallSocketJoint(&body.RootBone());
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->stateOffset, 0);
    EXPECT_FALSE(body.AllocateStates(10));   // STATE may not move under a joint
    EXPECT_EQ(body.state.X[0], 1.0f);
    EXPECT_FLOAT_EQ(body.PositionTolerances()[3], 0.01f);
    EXPECT_FLOAT_EQ(body.VelocityTolerances()[3], 0.001f);
    ASSERT_EQ(body.state.Quaternions().size(), 1u);
    EXPECT_EQ(body.goalState.Quaternions()[0], 0);
    CPhysJoint* hinge = body.AddJoint(&body.RootBone(), 1);
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->stateOffset, 4);
    EXPECT_EQ(body.AddJoint(&body.RootBone(), 4), nullptr);
    ASSERT_NE(body.AddCapsuleBone(hinge), nullptr);
    EXPECT_EQ(body.AddCapsuleBone(hinge), nullptr);   // one child per joint
    EXPECT_EQ(body.AddBone(ball, 0), nullptr);
    EXPECT_EQ(body.GetJoint(2), nullptr);
    EXPECT_EQ(body.GetBone(-1), nullptr);
    // Bones are numbered as they are added, not by joint: the ball is joint 0 but has no bone.
    EXPECT_EQ(body.GetBone(0), hinge->childBone);
}

TEST(CPhysBody, SixtyFourJointsAtMost)
{
    CPhysBody body;
    // Room for 64 joints of 7 values, so the 65th hinge, which needs only one, is refused for the
    // count alone.
    ASSERT_TRUE(body.AllocateStates(448));
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(body.AddHingeJoint(&body.RootBone()), nullptr);
    EXPECT_EQ(body.AddHingeJoint(&body.RootBone()), nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(body.AddCapsuleBone(body.GetJoint(i)), nullptr);
}

TEST(CPhysBone, CopyAtLodMergesChildrenAndKeepsAtMostEightJoints)
{
    // A bone with seven always-moving hinges and one LOD-6 hinge whose bone has two always-moving
    // hinges of its own. Below LOD 6 that bone merges into its parent, which then keeps 7 + 2 joints.
    const std::string leaf = CapsuleBone("0 0 -5", "0 0 10", "1", "1");
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += Joint("HINGE", leaf, "LOD_ALWAYS");
    const std::string grand = Joint("HINGE", leaf, "LOD_ALWAYS");
    const std::string merged = Joint("HINGE", CapsuleBone("0 0 -5", "0 0 10", "1", "1", grand + " " + grand, 2), "LOD 6");
    CPhysBody tree;
    ASSERT_EQ(ReadTree(tree, 60, Root(Joint("BALL_SOCKET", CapsuleBone("0 0 0", "0 0 10", "1", "1", seven + merged, 8),
                                            "LOD_ALWAYS"))),
              0);
    CPhysJoint& top = *tree.GetJoint(0);
    // Copies the top joint and what hangs below it into a body that must be fresh, as the copy
    // adds joints to it. Null means that the joint could not be added or the copy failed.
    auto copyAt = [&](CPhysBody& body, int lod) {
        EXPECT_TRUE(body.AllocateStates(60));
        CPhysJoint* joint = body.AddBallSocketJoint(&body.RootBone());
        return joint && joint->CopyAtLod(lod, top, top.treeTransform) ? joint : nullptr;
    };
    CPhysBody nine;
    // Level 3 drops the LOD-6 hinge; the resulting 9 joints are one more than a bone holds, so the
    // copy fails.
    EXPECT_EQ(copyAt(nine, 3), nullptr);

    CPhysBody full;
    // At level 6 the hinge stays, nothing merges, and the bone keeps its 8 joints and its own
    // mass.
    CPhysJoint* fullJoint = copyAt(full, 6);
    ASSERT_NE(fullJoint, nullptr);
    EXPECT_EQ(fullJoint->childBone->childCount, 8);
    EXPECT_FLOAT_EQ(fullJoint->childBone->mass, 1.0f);

    // These edits change the source tree, so they have to come after the two copies above.
    top.childBone->collisionGroup = 3;
    top.childBone->childBones[7]->collisionGroup = 4;
    // A switched-off bone is left out together with its joint, which brings the count to 7 + 1 =
    // 8.
    top.childBone->childBones[7]->childBones[1]->isOn = false;
    CPhysBody eight;
    CPhysJoint* eightJoint = copyAt(eight, 3);
    ASSERT_NE(eightJoint, nullptr);
    EXPECT_EQ(eightJoint->childBone->childCount, 8);
    // 1 of its own and 1 of the merged bone; the switched-off leaf adds nothing.
    EXPECT_FLOAT_EQ(eightJoint->childBone->mass, 2.0f);
    // Groups 3 and 4 differ, so the merged bone takes 127, the group that also meets others.
    EXPECT_EQ(eightJoint->childBone->collisionGroup, 127);
}

}   // namespace

namespace {

TEST(CPhysBone, ForcesIntoBoneCoordinates)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 7, Root(Joint("SIX_DOF", CapsuleBone("0 0 5", "0 0 10", "2", "3")))), 0);
    CPhysCapsuleBone& bone = *body.GetBone(0);
    // The bone turned a quarter about z (world x is bone -y) and placed at (1, 2, 3).
    SpatialTransform world;
    // Turns world into bone coordinates: the first column, (0, -1, 0), is where world x goes.
    world.E.Set(0, 1, 0, -1, 0, 0, 0, 0, 1);
    world.r.Set(1, 2, 3);
    bone.SetMotion(world, SpatialVector(Vector3(0, 0, 0), Vector3(2, 0, 0)));
    EXPECT_FLOAT_EQ(bone.velocityLocal.bottom.y, -2.0f);
    EXPECT_FLOAT_EQ(bone.worldLowerEnd.z, 3.0f);
    EXPECT_FLOAT_EQ(bone.worldUpperEnd.z, 13.0f);

    bone.appliedWrench.Set(0, 0, 0, 0, 0, 0);
    // Works from the velocity that SetMotion stored: -0.013 x 2 = -0.026 along world x, which is
    // +0.026 along bone y.
    bone.ApplyAirDrag(0.013f);
    EXPECT_FLOAT_EQ(bone.appliedWrench.bottom.y, 0.026f);   // -k v, turned into the bone frame
    EXPECT_EQ(bone.appliedWrench.top.Length(), 0.0f);

    // Forces add up in the wrench, so the drag is cleared to see this force alone.
    bone.appliedWrench.Set(0, 0, 0, 0, 0, 0);
    bone.AddForceAtPoint(Vector3(0, 0, 1), Vector3(2, 2, 3));   // one world x from the origin
    // Lever (0, -1, 0) in the bone frame, force (0, 0, 1): torque (-1, 0, 0).
    EXPECT_FLOAT_EQ(bone.appliedWrench.bottom.z, 1.0f);
    EXPECT_FLOAT_EQ(bone.appliedWrench.top.x, -1.0f);
}

TEST(CPhysBone, ReachCoversTheSubtree)
{
    const std::string child = Joint("HINGE", CapsuleBone("0 0 -5", "0 0 10", "1", "1"), "", "0 0 -20");
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 11, Root(Joint("SIX_DOF", CapsuleBone("0 0 -10", "0 0 20", "2", "3", child, 1)))), 0);
    body.RootBone().UpdateTransforms();
    // The child joint lies 30 below the first bone's origin, its capsule reaches 10 + 1 further.
    EXPECT_FLOAT_EQ(body.GetBone(0)->GetReach(true), 41.0f);
    // With true, a switched-off bone's capsule is not counted but its joint, 30 away, still is;
    // with false the switch is ignored.
    body.GetBone(1)->isOn = false;
    EXPECT_FLOAT_EQ(body.GetBone(0)->GetReach(true), 30.0f);   // the joint point; own reach is 22
    EXPECT_FLOAT_EQ(body.GetBone(0)->GetReach(false), 41.0f);
}

TEST(CPhysJoint, ScalingKeepsTheLimitSpringsCharacter)
{
    const std::string ball = Joint("BALL_SOCKET", CapsuleBone("0 0 -5", "0 0 10", "1", "1"));
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, Root(ball)), 0);
    auto& joint = static_cast<CPhysBallSocketJoint&>(*body.GetJoint(0));
    // Limit springs act on the child's inertia: the smaller of y and z for the swing, x for the twist.
    const CPhysBone& child = *joint.childBone;
    EXPECT_FLOAT_EQ(joint.twistSpring.Inertia(), child.inertia.m[0]);
    EXPECT_FLOAT_EQ(joint.swingSpring.Inertia(), std::min(child.inertia.m[4], child.inertia.m[8]));
    const float swing = joint.swingSpring.Inertia(), twist = joint.twistSpring.Inertia();
    const float rigidity = joint.swingSpring.Rigidity(), ratio = joint.swingSpring.DampingRatio();
    joint.Scale(2.0f);
    // Inertia is mass times length squared, so doubling the size gives 8 x 4 = 32. Rigidity and
    // damping ratio stay, so the limits keep their feel on the heavier child.
    EXPECT_FLOAT_EQ(joint.swingSpring.Inertia(), swing * 32.0f);
    EXPECT_FLOAT_EQ(joint.twistSpring.Inertia(), twist * 32.0f);
    EXPECT_FLOAT_EQ(joint.swingSpring.Rigidity(), rigidity);
    EXPECT_FLOAT_EQ(joint.swingSpring.DampingRatio(), ratio);
}

TEST(CPhysCapsuleBone, ScaleByTwo)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 4, Root(Joint("HINGE", CapsuleBone("0 0 -5", "0 0 10", "1", "2")))), 0);
    CPhysCapsuleBone& bone = *body.GetBone(0);
    const float springInertia = bone.collisionSpring.Inertia();
    bone.Scale(2.0f);
    EXPECT_FLOAT_EQ(bone.mass, 16.0f);
    EXPECT_FLOAT_EQ(bone.radius, 2.0f);
    EXPECT_FLOAT_EQ(bone.length, 20.0f);
    // The centre goes from -5 to -10 and half the length from 5 to 10, giving -20 and 0.
    EXPECT_FLOAT_EQ(bone.lowerEnd.z, -20.0f);
    EXPECT_FLOAT_EQ(bone.upperEnd.z, 0.0f);
    // Grows with the mass, by 8, unlike the limit springs of a joint, which grow by 32.
    EXPECT_FLOAT_EQ(bone.collisionSpring.Inertia(), springInertia * 8.0f);
    EXPECT_EQ(bone.collisionSpring.GetMode(), CPhysJointSpring::RIGIDITY_MODE);
}

TEST(CPhysJointKinds, HingeRotateClampsAndTestVelocities)
{
    CPhysBody body;
    const std::string hinge = Joint("HINGE", CapsuleBone("0 0 -5", "0 0 10", "1", "1"),
                                    "LIMITS BEGIN_LIMITS ANGLE_MIN -20 ANGLE_MAX 20 END_LIMITS");
    const std::string ball = Joint("BALL_SOCKET", CapsuleBone("0 0 -5", "0 0 10", "1", "1"));
    ASSERT_EQ(ReadTree(body, 5, Root(hinge + ball, 2)), 0);
    CPhysJoint& h = *body.GetJoint(0);
    h.Reset();
    EXPECT_EQ(body.state.X[0], 0.0f);
    h.Rotate(Quaternion(std::sin(-0.5f), 0, 0, std::cos(-0.5f)));   // +1 rad, beyond 20 degrees
    // 1 rad is about 57 degrees; the limit holds it at 20, which is 0.349 rad.
    EXPECT_NEAR(body.state.X[0], 20.0f * 3.14159f / 180.0f, 1e-6);
    h.SetTestVelocity(3.0f);
    EXPECT_FLOAT_EQ(body.state.V[0], 0.003f);
    CPhysJoint& b = *body.GetJoint(1);
    // Its values start at 1, after the hinge's one, with w at V[1]. The halves below hold only
    // while the ball is at the identity, as it still is after reading.
    b.SetTestVelocity(1.0f);
    // At the identity the rate is half the spin: (0.0031415927, 0.0043982296, 0.0056548667) / 2.
    EXPECT_FLOAT_EQ(body.state.V[2], 0.0031415927f / 2.0f);
    EXPECT_FLOAT_EQ(body.state.V[4], 0.0056548667f / 2.0f);
    EXPECT_FLOAT_EQ(body.state.V[1], 0.0f);
}

}   // namespace
