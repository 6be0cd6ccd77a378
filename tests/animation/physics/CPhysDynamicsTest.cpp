// One evaluation's passes against closed-form dynamics: a hinged pendulum, a double pendulum of
// two rigid links and a free-falling capsule.
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::ReadTree;
using physfix::Root;
using physfix::RunPasses;

namespace {

constexpr double G = 0.00098;

// A capsule hanging along -z from its joint: centre d below, axis along z of length l.
std::string Hanging(float d, float l, float r, float m, const std::string& children = "", int count = 0)
{
    return CapsuleBone("0 0 " + std::to_string(-d), "0 0 " + std::to_string(l), std::to_string(r),
                       std::to_string(m), children, count);
}

TEST(CPhysDynamics, PendulumSwingsBackTowardHanging)
{
    const float d = 10.0f, l = 20.0f, r = 2.0f, m = 1.5f;
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 1, Root(Joint("HINGE", Hanging(d, l, r, m), "LIMITS BEGIN_LIMITS ANGLE_MIN -90 "
                                                                        "ANGLE_MAX 90 END_LIMITS"))), 0);
    body.state.X[0] = 0.5f;
    body.state.V[0] = 0.0f;
    RunPasses(body);
    const double ixx = m * l * l / 12.0 + m * r * r / 4.0;
    const double expected = -m * G * d * std::sin(0.5) / (ixx + m * d * d);
    EXPECT_NEAR(body.state.A[0], expected, 1e-4 * std::fabs(expected));
    EXPECT_FLOAT_EQ(body.state.V[0], 0.0f);
}

TEST(CPhysDynamics, PendulumAtRestHangingHasNoAcceleration)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 1, Root(Joint("HINGE", Hanging(10, 20, 2, 1)))), 0);
    RunPasses(body);
    EXPECT_NEAR(body.state.A[0], 0.0f, 1e-9);
}

// Two hinged links about x. Link 1: centre d1 below the first joint, the second joint l1 below it.
// With absolute angles p1 = q1 and p2 = q1 + q2 the textbook equations are
//   M(p) p'' = -[ m2 l1 d2 sin(p1 - p2) p2'^2 + (m1 d1 + m2 l1) g sin p1,
//                -m2 l1 d2 sin(p1 - p2) p1'^2 + m2 d2 g sin p2 ]
// with M = [[I1 + m1 d1^2 + m2 l1^2, m2 l1 d2 cos(p1 - p2)], [m2 l1 d2 cos(p1 - p2), I2 + m2 d2^2]].
void DoublePendulum(double q1, double q2, double w1, double w2, double& a1, double& a2)
{
    const double m1 = 2.0, d1 = 8.0, len1 = 20.0, r1 = 2.0, l1 = 16.0;
    const double m2 = 1.0, d2 = 6.0, len2 = 12.0, r2 = 1.5;
    const double i1 = m1 * len1 * len1 / 12 + m1 * r1 * r1 / 4, i2 = m2 * len2 * len2 / 12 + m2 * r2 * r2 / 4;
    const double p1 = q1, p2 = q1 + q2, v1 = w1, v2 = w1 + w2;
    const double k = m2 * l1 * d2;
    const double m11 = i1 + m1 * d1 * d1 + m2 * l1 * l1, m12 = k * std::cos(p1 - p2), m22 = i2 + m2 * d2 * d2;
    const double f1 = -(k * std::sin(p1 - p2) * v2 * v2 + (m1 * d1 + m2 * l1) * G * std::sin(p1));
    const double f2 = -(-k * std::sin(p1 - p2) * v1 * v1 + m2 * d2 * G * std::sin(p2));
    const double det = m11 * m22 - m12 * m12;
    const double pa1 = (f1 * m22 - m12 * f2) / det, pa2 = (m11 * f2 - m12 * f1) / det;
    a1 = pa1;
    a2 = pa2 - pa1;
}

TEST(CPhysDynamics, DoublePendulumMatchesTheMassMatrixSolve)
{
    // Second link: its joint 16 below the first joint (8 below the first centre).
    const std::string second = Joint("HINGE", Hanging(6, 12, 1.5f, 1), "LIMITS BEGIN_LIMITS ANGLE_MIN -179 "
                                                                       "ANGLE_MAX 179 END_LIMITS", "0 0 -8");
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 2, Root(Joint("HINGE", Hanging(8, 20, 2, 2, second, 1),
                                           "LIMITS BEGIN_LIMITS ANGLE_MIN -179 ANGLE_MAX 179 END_LIMITS"))), 0);
    struct Pose { double q1, q2, w1, w2; };
    const Pose poses[] = {{0.5, -0.3, 0.002, -0.001}, {-1.1, 0.8, -0.003, 0.004}, {2.0, 1.2, 0.001, 0.002}};
    for (const Pose& p : poses) {
        body.state.X[0] = float(p.q1);
        body.state.X[1] = float(p.q2);
        body.state.V[0] = float(p.w1);
        body.state.V[1] = float(p.w2);
        RunPasses(body);
        double a1, a2;
        DoublePendulum(p.q1, p.q2, p.w1, p.w2, a1, a2);
        EXPECT_NEAR(body.state.A[0], a1, 2e-3 * std::fabs(a1) + 1e-9) << p.q1;
        EXPECT_NEAR(body.state.A[1], a2, 2e-3 * std::fabs(a2) + 1e-9) << p.q1;
    }
}

TEST(CPhysDynamics, FreeCapsuleFalls)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 7, Root(Joint("SIX_DOF", CapsuleBone("0 0 5", "0 0 10", "2", "3")))), 0);
    CPhysSystem system;
    system.AddBody(&body);
    body.state.X[6] = 40.0f;
    RunPasses(body);
    EXPECT_NEAR(body.state.A[4], 0.0f, 1e-9);
    EXPECT_NEAR(body.state.A[5], 0.0f, 1e-9);
    EXPECT_NEAR(body.state.A[6], -0.00098f, 1e-9);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(body.state.A[k], 0.0f, 1e-9);
    EXPECT_FALSE(system.StepFailed());
}

TEST(CPhysDynamics, FreeCapsuleUnderATorqueSpinsAboutItsCentre)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 7, Root(Joint("SIX_DOF", CapsuleBone("0 0 0", "0 0 10", "2", "3")))), 0);
    CPhysCapsuleBone& bone = *body.GetBone(0);
    RunPasses(body, [&] { bone.AddWrench(SpatialVector(Vector3(0, 0, 0.01f), Vector3(0, 0, 0))); });
    // Q'' = 0.5 (alpha, 0) Q at rest, alpha = torque / Izz about the axis.
    const float izz = 3.0f * 4.0f / 2.0f;
    EXPECT_NEAR(body.state.A[3], 0.5f * 0.01f / izz, 1e-7);
}

TEST(CPhysDynamics, SingularHingeRaisesTheFlagAndStaysFinite)
{
    // A massless point has no inertia about the hinge axis.
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 1, Root(Joint("HINGE", CapsuleBone("0 0 0", "0 0 0", "0", "1")))), 0);
    CPhysSystem system;
    system.AddBody(&body);
    CPhysCapsuleBone& bone = *body.GetBone(0);
    bone.mass = 1e-9f;
    bone.ComputeInertia();
    RunPasses(body);
    EXPECT_TRUE(system.StepFailed());
    EXPECT_EQ(body.state.A[0], 0.0f);
}

TEST(CPhysDynamics, BoneThatIsOffHoldsItsJoint)
{
    CPhysBody body;
    ASSERT_EQ(ReadTree(body, 1, Root(Joint("HINGE", "BEGIN_BONE IS_OFF MASS 1 CENTER_OF_MASS 0 0 -5 END_BONE"))), 0);
    body.state.X[0] = 0.5f;
    body.state.V[0] = 0.1f;
    body.state.A[0] = 0.1f;
    RunPasses(body);
    EXPECT_EQ(body.state.V[0], 0.0f);
    EXPECT_EQ(body.state.A[0], 0.0f);
}

}   // namespace
