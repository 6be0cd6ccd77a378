/*
 * Checks the torques that joint limits and drives produce, and that a rotation beyond a limit is
 * refused. The fixture reads a body with one joint and adds it to a system; a test then sets a
 * rotation or angle, clears the force, applies limits or a drive and compares the torque with a
 * spring formula. Clearing comes first because the torque would otherwise carry over from an
 * earlier call. Joint rotations are stored as conjugates, so expected signs are reversed against
 * the rotation that was set.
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

const std::string LEAF = CapsuleBone("0 0 -5", "0 0 10", "1.5", "2");
constexpr float DEG = 0.017453292519943295f;

// An empty limits string leaves out the LIMITS block, so the joint keeps its defaults. The body
// joins a system so that StepFailed can be asked afterwards. Callers pass the exact value count of
// the kind: 4, 1 or 7.
struct Fixture
{
    Fixture(const std::string& kind, const std::string& limits, int dof)
    {
        result = ReadTree(body, dof, Root(Joint(kind, LEAF, limits.empty() ? "" : "LIMITS " + limits)));
        system.AddBody(&body);
    }
    CPhysJoint& joint() { return *body.GetJoint(0); }
    CPhysBody body;
    CPhysSystem system;
    int result = -1;
};

// Sets a ball-socket joint to the rotation rho, its caches refreshed.
void SetRotation(CPhysJoint& joint, const Quaternion& rho)
{
    joint.SetFromRotation(rho);
    joint.UpdateJointTransform();
}

TEST(CPhysLimits, BallSwingBeyondItsMaximum)
{
    Fixture f("BALL_SOCKET", "BEGIN_LIMITS SWING_MIN 0 SWING_MAX 90 TWIST_MIN -45 TWIST_MAX 45 END_LIMITS", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    SetRotation(ball, Quaternion(0, 0, 0, 1));
    ball.ClearForce();
    ball.ApplyLimits();
    EXPECT_EQ(ball.torque.Length(), 0.0f);

    // A pure swing of 100 degrees about y.
    const float half = 50.0f * DEG;
    SetRotation(ball, Quaternion(0, std::sin(half), 0, std::cos(half)));
    ball.ClearForce();
    ball.ApplyLimits();
    const Vector3 n(0, -1, 0);   // (0, s.y, s.z) normalised; the stored Q is the conjugate
    Vector3 expected(n.x, n.y, n.z);
    // The swing of 100 degrees exceeds 90 by 10, which is 0.17453 radians. The spring pushes back
    // along the swing axis, and the joint's rotation then carries the result over to the frame in
    // which torque is kept.
    expected.Scale(-0.17453f * ball.swingSpring.K());
    ball.rotation.Transform(expected);
    EXPECT_NEAR(ball.torque.x, expected.x, 1e-5f * ball.swingSpring.K());
    EXPECT_NEAR(ball.torque.y, expected.y, 1e-5f * ball.swingSpring.K());
    EXPECT_NEAR(ball.torque.z, expected.z, 1e-5f * ball.swingSpring.K());
    EXPECT_FALSE(f.system.StepFailed());
}

TEST(CPhysLimits, BallTwistBeyondItsRange)
{
    Fixture f("BALL_SOCKET", "BEGIN_LIMITS SWING_MIN 0 SWING_MAX 90 TWIST_MIN -45 TWIST_MAX 45 END_LIMITS", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    const float half = 30.0f * DEG;   // a twist of 60 degrees (of -60 in the stored conjugate)
    SetRotation(ball, Quaternion(std::sin(half), 0, 0, std::cos(half)));
    ball.ClearForce();
    ball.ApplyLimits();
    // The stored twist of -60 lies 15 degrees below the minimum of -45, so the torque is positive,
    // 0.2618 x K.
    EXPECT_NEAR(ball.torque.x, (-45.0f * DEG + 60.0f * DEG) * ball.twistSpring.K(), 1e-6f);
    EXPECT_NEAR(ball.torque.y, 0.0f, 1e-9f);
}

TEST(CPhysLimits, BallHalfTurnGivesNoTorqueAndNoFailure)
{
    Fixture f("BALL_SOCKET", "", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    // In a half turn about y both w and x are zero, so the twist about x is undefined. The limit
    // code must skip this pose rather than divide by zero or report a failure.
    SetRotation(ball, Quaternion(0, 1, 0, 0));
    ball.ClearForce();
    ball.ApplyLimits();
    EXPECT_EQ(ball.torque.Length(), 0.0f);
    EXPECT_FALSE(f.system.StepFailed());
}

TEST(CPhysLimits, HingeLimitsActOnlyOutsideTheRange)
{
    Fixture f("HINGE", "BEGIN_LIMITS ANGLE_MIN -30 ANGLE_MAX 60 END_LIMITS", 1);
    ASSERT_EQ(f.result, 0);
    auto& hinge = static_cast<CPhysHingeJoint&>(f.joint());
    struct Case { float theta, rate, torque; };
    const float k = hinge.angleSpring.K(), c = hinge.angleSpring.C();
    const float lo = -30.0f * 3.14159f / 180.0f, hi = 60.0f * 3.14159f / 180.0f;
    // Inside the range even a moving hinge gets nothing. Above it the torque is (max - angle) x K
    // less rate x C: at 1.2 against 1.0472 that is -0.1528 x K. Below the minimum, -1 against
    // -0.5236 gives +0.4764 x K.
    const Case cases[] = {{0.5f, 0.3f, 0.0f}, {1.2f, 0.0f, (hi - 1.2f) * k}, {1.2f, 0.1f, (hi - 1.2f) * k - 0.1f * c},
                          {-1.0f, -0.2f, (lo + 1.0f) * k + 0.2f * c}};
    for (const Case& cs : cases) {
        f.body.state.X[0] = cs.theta;
        f.body.state.V[0] = cs.rate;
        hinge.ClearForce();
        hinge.ApplyLimits();
        EXPECT_NEAR(hinge.torque, cs.torque, 1e-7f) << cs.theta;
    }
    // The angle is still beyond the minimum, so a zero torque here comes from the lock alone.
    hinge.locked = true;
    hinge.ClearForce();
    hinge.ApplyLimits();
    EXPECT_EQ(hinge.torque, 0.0f);
}

TEST(CPhysLimits, LegacyKeysAreWrittenAsASpringBlock)
{
    Fixture f("BALL_SOCKET", "BEGIN_LIMITS SWING_LIMITS_K 1000 SWING_LIMITS_C 2 END_LIMITS", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    EXPECT_FLOAT_EQ(ball.swingSpring.K(), 0.001f);
    EXPECT_FLOAT_EQ(ball.swingSpring.C(), 0.002f);
    const std::string text = physfix::WriteText([&](MDSOutStream& out) { ball.WriteLimits(out); });
    EXPECT_NE(text.find("SWING_LIMITS\r\n    BEGIN_SPRING\r\n      K 0.001\r\n      C 0.002\r\n    END_SPRING\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("_K"), std::string::npos);
    // No swing range was given, so the defaults are written. The maximum stays just under a half
    // turn, where the swing direction would no longer be defined.
    EXPECT_NE(text.find("SWING_MIN 0 SWING_MAX 179.9999"), std::string::npos) << text;
}

TEST(CPhysLimits, BallLimitsAcceptAFullHalfTurnInDegrees)
{
    // Converting 180 degrees to radians must not push the value past the allowed half turn through
    // rounding.
    Fixture f("BALL_SOCKET", "BEGIN_LIMITS SWING_MIN 0 SWING_MAX 180 TWIST_MIN -180 TWIST_MAX 180 END_LIMITS", 4);
    EXPECT_EQ(f.result, 0);
}

TEST(CPhysDrives, SmallBallErrorOnlyDamps)
{
    Fixture f("BALL_SOCKET", "", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    SetRotation(ball, Quaternion(0, 0, 0, 1));
    // Makes the current rotation the target that the drive pulls toward.
    ball.StoreDriveReference();
    const float half = 0.4f * DEG;   // 0.8 degrees, under the 1-degree threshold
    SetRotation(ball, Quaternion(0, 0, std::sin(half), std::cos(half)));
    ball.omega.Set(0.001f, -0.002f, 0.0005f);
    ball.ClearForce();
    ball.ApplyDrive(1.0f);
    // Rebuilt from the weaker of the two inertias. Under the threshold only its C matters: each
    // torque part is -C times the matching part of omega, with no share from K.
    const CPhysJointSpring spring(std::min(ball.swingSpring.Inertia(), ball.twistSpring.Inertia()), 0.08726646f, 0.3f);
    EXPECT_NEAR(ball.torque.x, -spring.C() * 0.001f, 1e-9f);
    EXPECT_NEAR(ball.torque.y, spring.C() * 0.002f, 1e-9f);
    EXPECT_NEAR(ball.torque.z, -spring.C() * 0.0005f, 1e-9f);
}

TEST(CPhysDrives, LargeErrorsAreCutToTheLimit)
{
    Fixture f("BALL_SOCKET", "", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    SetRotation(ball, Quaternion(0, 0, 0, 1));
    ball.StoreDriveReference();
    SetRotation(ball, Quaternion(0, std::sin(1.0f), 0, std::cos(1.0f)));
    ball.omega.Set(0, 0, 0);
    ball.ClearForce();
    // The error is 2 radians, far more than this tiny limit allows, so the torque is shortened to
    // exactly 1e-6.
    ball.ApplyDrive(1e-6f);
    EXPECT_NEAR(ball.torque.Length(), 1e-6f, 1e-11f);
    EXPECT_NEAR(ball.torque.x, 0.0f, 1e-12f);   // direction kept: about y only

    Fixture h("HINGE", "", 1);
    ASSERT_EQ(h.result, 0);
    auto& hinge = static_cast<CPhysHingeJoint&>(h.joint());
    h.body.state.X[0] = 0.0f;
    hinge.StoreDriveReference();
    h.body.state.X[0] = 1.0f;
    h.body.RootBone().UpdateTransforms();
    // No simulation step runs here to fill the articulated inertia, so the test sets it to the
    // bone's own, from which the expected spring below is also built.
    h.body.GetBone(0)->articulatedInertia = h.body.GetBone(0)->spatialInertia;
    hinge.ClearForce();
    hinge.ApplyDrive(1e-6f);
    EXPECT_FLOAT_EQ(hinge.torque, -1e-6f);
    hinge.ClearForce();
    // A limit of 100 is high enough not to cut. The error is 1 radian, so the torque equals -K.
    hinge.ApplyDrive(100.0f);
    const CPhysJointSpring spring(h.body.GetBone(0)->spatialInertia.topLeft, Vector3(1, 0, 0), 1.7453278f, 1.0f);
    EXPECT_NEAR(hinge.torque, -spring.K(), 1e-6f * spring.K());
}

TEST(CPhysDrives, SixDofDrivePullsTowardTheReference)
{
    Fixture f("SIX_DOF", "BEGIN_LIMITS END_LIMITS", 7);
    ASSERT_EQ(f.result, 0);
    auto& six = static_cast<CPhysSixDofJoint&>(f.joint());
    SetRotation(six, Quaternion(0, 0, 0, 1));
    six.StoreDriveReference();
    // The half angle of 5 makes a turn of 10 degrees, so the expected torque is K x 0.1745.
    const float half = 5.0f * DEG;
    SetRotation(six, Quaternion(0, 0, std::sin(half), std::cos(half)));
    six.ClearForce();
    six.ApplyDrive(100.0f);
    const CPhysJointSpring spring(50.0f, 0.017453292f, 0.3f);
    // The child stands turned by -10 degrees about z (the conjugate of the joint rotation): the
    // drive turns it back with +z.
    EXPECT_NEAR(six.torque.top.Length(), spring.K() * 10.0f * DEG, 1e-3f * spring.K() * 10.0f * DEG);
    EXPECT_GT(six.torque.top.z, 0.0f);
}

TEST(CPhysLimits, RotateRefusesAPoseBeyondTheSwingLimit)
{
    Fixture f("BALL_SOCKET", "BEGIN_LIMITS SWING_MIN 0 SWING_MAX 30 TWIST_MIN -45 TWIST_MAX 45 END_LIMITS", 4);
    ASSERT_EQ(f.result, 0);
    auto& ball = static_cast<CPhysBallSocketJoint&>(f.joint());
    SetRotation(ball, Quaternion(0, 0, 0, 1));
    const float half = 25.0f * DEG;
    // This swing is 50 degrees against a maximum of 30, so the state must stay at the identity,
    // with X[0] at 1.
    ball.Rotate(Quaternion(0, std::sin(half), 0, std::cos(half)));
    EXPECT_FLOAT_EQ(f.body.state.X[0], 1.0f);
    const float small = 10.0f * DEG;
    // Twenty degrees is within the limit and is accepted: X[0] becomes cos 10 degrees, about
    // 0.985.
    ball.Rotate(Quaternion(0, std::sin(small), 0, std::cos(small)));
    EXPECT_NEAR(f.body.state.X[0], std::cos(small), 1e-6);
}

}   // namespace
