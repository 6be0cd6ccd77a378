// Capsule against capsule: penalty forces from the softer collision spring.
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::ReadTree;
using physfix::Root;

namespace {

// Two capsules on six-DOF joints, each placed in the world with an identity rotation.
struct Pair
{
    Pair(const std::string& axisA, float radiusA, const std::string& axisB, float radiusB)
    {
        // The zero centre of mass puts each capsule's centre at the position later given to Place.
        const std::string a = Joint("SIX_DOF", CapsuleBone("0 0 0", axisA, std::to_string(radiusA), "1"));
        const std::string b = Joint("SIX_DOF", CapsuleBone("0 0 0", axisB, std::to_string(radiusB), "1"));
        // Each six-DOF joint takes seven state values, so two need 14. The result is stored
        // because a gtest ASSERT cannot be used in a constructor; a test checks it before A() or
        // B() dereferences a bone.
        result = ReadTree(body, 14, Root(a + b, 2));
    }
    // Clears both wrenches after setting the motion, so the forces read afterwards come from the
    // next contact alone, even when a pair is placed twice.
    void Place(const Vector3& a, const Vector3& b, const Vector3& velocityA = Vector3(0, 0, 0),
               const Vector3& velocityB = Vector3(0, 0, 0))
    {
        SpatialTransform world;
        world.r = a;
        A().SetMotion(world, SpatialVector(Vector3(0, 0, 0), velocityA));
        world.r = b;
        B().SetMotion(world, SpatialVector(Vector3(0, 0, 0), velocityB));
        A().appliedWrench.Set(0, 0, 0, 0, 0, 0);
        B().appliedWrench.Set(0, 0, 0, 0, 0, 0);
    }
    CPhysCapsuleBone& A() { return *body.GetBone(0); }
    CPhysCapsuleBone& B() { return *body.GetBone(1); }
    CPhysBody body;
    int result = -1;
};

bool Finite(const SpatialVector& v)
{
    return std::isfinite(v.top.x) && std::isfinite(v.top.y) && std::isfinite(v.top.z) && std::isfinite(v.bottom.x) &&
           std::isfinite(v.bottom.y) && std::isfinite(v.bottom.z);
}

TEST(CPhysContact, TouchingCapsulesOnlyDamp)
{
    Pair p("10 0 0", 1.0f, "10 0 0", 2.0f);
    ASSERT_EQ(p.result, 0);
    // The distance of 3 equals the radii 1 + 2, so the depth is zero and the spring term vanishes,
    // while B closes in at 0.5.
    p.Place(Vector3(0, 0, 0), Vector3(0, 0, 3), Vector3(0, 0, 0), Vector3(0, 0, -0.5f));
    EXPECT_TRUE(p.A().Collide(p.B()));   // A's turn starts B's test against A
    // With equal damping on both sides, the expected force does not depend on which spring is
    // chosen.
    ASSERT_FLOAT_EQ(p.A().collisionSpring.C(), p.B().collisionSpring.C());
    const float c = p.A().collisionSpring.C();
    // Damping only: the relative velocity times C, equal and opposite.
    EXPECT_NEAR(std::fabs(p.A().appliedWrench.bottom.z), 0.5f * c, 1e-9f);
    EXPECT_FLOAT_EQ(p.A().appliedWrench.bottom.z, -p.B().appliedWrench.bottom.z);
    // Just past the radius sum there is no contact, here asked from B's side.
    p.Place(Vector3(0, 0, 0), Vector3(0, 0, 3.001f));
    EXPECT_FALSE(p.B().CollideWithCapsule(p.A()));
}

TEST(CPhysContact, OverlapPushesApartWithTheSofterSpring)
{
    Pair p("10 0 0", 1.5f, "0 10 0", 1.5f);
    ASSERT_EQ(p.result, 0);
    p.A().collisionSpring.SetMode(CPhysJointSpring::KC_MODE);
    p.A().collisionSpring.SetK(0.002f);
    p.B().collisionSpring.SetMode(CPhysJointSpring::KC_MODE);
    p.B().collisionSpring.SetK(0.005f);
    p.Place(Vector3(0, 0, 0), Vector3(0, 0, 2));   // crossing axes, 1 cm overlap
    EXPECT_TRUE(p.A().CollideWithCapsule(p.B()));
    // Depth 3 - 2 = 1 times the smaller K gives 0.002, with no damping at rest. B lies above A, so
    // A is pushed down.
    EXPECT_NEAR(p.A().appliedWrench.bottom.z, -0.002f, 1e-8f);
    EXPECT_NEAR(p.B().appliedWrench.bottom.z, 0.002f, 1e-8f);
    EXPECT_NEAR(p.A().appliedWrench.bottom.x, 0.0f, 1e-9f);
}

TEST(CPhysContact, ParallelCapsulesSeparateAcrossTheirAxes)
{
    Pair p("10 0 0", 1.5f, "10 0 0", 1.5f);
    ASSERT_EQ(p.result, 0);
    // The axes span x from -5 to 5 and from -2 to 8, so many point pairs are equally close.
    // Whichever is used, the push must have no x part.
    p.Place(Vector3(0, 0, 0), Vector3(3, 0, 2));
    EXPECT_TRUE(p.A().CollideWithCapsule(p.B()));
    EXPECT_NEAR(p.A().appliedWrench.bottom.x, 0.0f, 1e-9f);
    EXPECT_NEAR(p.A().appliedWrench.bottom.y, 0.0f, 1e-9f);
    EXPECT_LT(p.A().appliedWrench.bottom.z, 0.0f);
    EXPECT_GT(p.B().appliedWrench.bottom.z, 0.0f);
}

TEST(CPhysContact, CoincidingPointsGiveFiniteForces)
{
    struct Case { const char* axisA; const char* axisB; Vector3 b; };
    // A zero axis makes the capsule a sphere. In the last case its centre lies on A's axis, so
    // that distance is zero too and gives no direction to normalise.
    const Case cases[] = {{"10 0 0", "0 10 0", {0, 0, 0}},   // axes crossing through one point
                          {"0 0 0", "0 0 0", {0, 0, 0}},     // two spheres in one place
                          {"0 0 0", "0 0 0", {0, 0, 0.5f}},
                          {"10 0 0", "0 0 0", {2, 0, 0}}};
    for (const Case& c : cases) {
        Pair p(c.axisA, 1.0f, c.axisB, 1.0f);
        ASSERT_EQ(p.result, 0);
        p.Place(Vector3(0, 0, 0), c.b, Vector3(0.1f, 0, 0));
        EXPECT_TRUE(p.A().CollideWithCapsule(p.B())) << c.axisA << " / " << c.axisB;
        EXPECT_TRUE(Finite(p.A().appliedWrench));
        EXPECT_TRUE(Finite(p.B().appliedWrench));
        // Finite alone would also accept a contact that applied no force.
        EXPECT_GT(p.A().appliedWrench.bottom.Length(), 0.0f);
    }
}

}   // namespace
