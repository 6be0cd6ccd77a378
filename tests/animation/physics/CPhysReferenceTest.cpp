// Whole simulations against closed forms and against ODE: a hinged pendulum's period and energy.
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using physfix::CapsuleBone;
using physfix::Joint;
using physfix::Ragdoll15;
using physfix::Root;

namespace {

// Gravity in the units of these tests, centimetres and milliseconds: 9.8 m/s² is 980 cm/s², or
// 0.00098 cm/ms².
constexpr double G = 0.00098;
// These repeat the numbers written as text in the pendulum's bone block (centre 10 below the
// hinge, axis 20, radius 2, mass 1.5). Change both together, or the closed form and the ODE run
// describe another pendulum.
constexpr float D = 10.0f, LENGTH = 20.0f, RADIUS = 2.0f, MASS = 1.5f;
constexpr double THETA0 = 30.0 * M_PI / 180.0;

// Times of the downward zero crossings (positive to negative) of a sampled angle.
std::vector<double> Crossings(const std::vector<double>& theta, double dt)
{
    // Each crossing is placed between its two samples by a straight line. With dt 2, samples 0.2
    // at index 3 and -0.6 at index 4 give 2 * (3 + 0.2 / 0.8) = 6.5. A sample of exactly 0 ends
    // one crossing and can't start a second, since the next pair needs a value above 0.
    std::vector<double> out;
    for (size_t i = 1; i < theta.size(); ++i)
        if (theta[i - 1] > 0.0 && theta[i] <= 0.0)
            out.push_back(dt * (double(i - 1) + theta[i - 1] / (theta[i - 1] - theta[i])));
    return out;
}

double MeanPeriod(const std::vector<double>& crossings)
{
    // n crossings enclose n - 1 periods, so the list needs at least two entries: one would divide
    // by zero and none has no front or back. Both callers check the size first.
    return (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

// Simulates the same pendulum in ODE and returns its mean period in ms, or -1 when fewer than two
// crossings were seen. The inertias are taken about the centre of mass, with izz about the
// capsule's long axis.
double OdePeriod(double ixx, double izz)
{
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dWorldSetGravity(world, 0, 0, -G);
    dBodyID body = dBodyCreate(world);
    dMass mass;
    dMassSetParameters(&mass, MASS, 0, 0, 0, ixx, ixx, izz, 0, 0, 0);
    dBodySetMass(body, &mass);
    dMatrix3 rotation;
    dRFromAxisAndAngle(rotation, 1, 0, 0, THETA0);
    dBodySetRotation(body, rotation);
    // The centre hangs D below the hinge and is turned with the body by THETA0 about x, so (0, 0,
    // -D) becomes (0, D sin, -D cos). Position and rotation must be set before the anchor, because
    // ODE stores the anchor relative to the body's pose at that moment.
    dBodySetPosition(body, 0, D * std::sin(THETA0), -D * std::cos(THETA0));
    dJointID hinge = dJointCreateHinge(world, nullptr);
    // A null second body ties the hinge to the fixed world. The attachment comes before the anchor
    // and axis, which ODE stores relative to the attached bodies.
    dJointAttach(hinge, body, nullptr);
    dJointSetHingeAnchor(hinge, 0, 0, 0);
    dJointSetHingeAxis(hinge, 1, 0, 0);
    const double dt = 0.5;
    std::vector<double> theta;
    // 10000 steps of 0.5 cover 5000 ms, the same span as the 2500 steps of 2 ms in the test.
    for (int i = 0; i < 10000; ++i) {
        const dReal* p = dBodyGetPosition(body);
        theta.push_back(std::atan2(p[1], -p[2]));   // the angle of the centre about the hinge
        dWorldStep(world, dt);
    }
    dWorldDestroy(world);
    dCloseODE();
    const std::vector<double> crossings = Crossings(theta, dt);
    return crossings.size() >= 2 ? MeanPeriod(crossings) : -1.0;
}

TEST(CPhysReference, HingedPendulumPeriodAndEnergy)
{
    const std::string text = "BEGIN_BODY DOF 1 APPLICABLE_FORCES 1 BEGIN_BONE_TREE " +
                             Root(Joint("HINGE", CapsuleBone("0 0 -10", "0 0 20", "2", "1.5"))) +
                             " END_BONE_TREE END_BODY";
    CPhysBody body;
    TextLoader loader(text.data(), text.size());
    ASSERT_EQ(body.ReadBody(loader), 0);
    CPhysSystem system;
    const int index = system.AddBody(&body);
    body.state.X[0] = float(THETA0);
    body.state.T = 0.0f;
    body.InvalidateTransforms();
    ASSERT_EQ(system.RestartAt(index, 0.0f, true), CPhysSystem::DONE);

    // Solid cylinder about a cross axis through its centre: 1.5 * 400 / 12 + 1.5 * 4 / 4 = 51.5.
    // The parallel axis term then moves it to the hinge: 51.5 + 1.5 * 100 = 201.5.
    const double ixx = MASS * LENGTH * LENGTH / 12.0 + MASS * RADIUS * RADIUS / 4.0;
    const double io = ixx + MASS * D * D;
    // Energy of the last accepted state (the shown one is a blend inside the step).
    auto energy = [&] {
        const double w = body.archiveState.V[0], th = body.archiveState.X[0];
        return 0.5 * io * w * w + MASS * G * D * (1.0 - std::cos(th));
    };
    // The errors below are relative to this value, so the pendulum must not start at the bottom at
    // rest, where it would be zero. At 30 degrees the height alone gives 0.0147 * 0.134, about
    // 0.00197.
    const double e0 = energy();
    const double dt = 2.0;
    std::vector<double> theta;
    double worst = 0.0;
    for (int i = 0; i <= 2500; ++i) {
        ASSERT_EQ(system.Advance(index, float(dt * i)), CPhysSystem::DONE) << i;
        // The angle comes from the shown state, which belongs to the requested time dt * i. The
        // archived state may lie later, at the end of a step, and would shift the crossings.
        theta.push_back(body.state.X[0]);
        worst = std::max(worst, std::fabs(energy() - e0) / e0);
    }
    EXPECT_LT(worst, 0.01);
    const std::vector<double> crossings = Crossings(theta, dt);
    ASSERT_GE(crossings.size(), 3u);
    const double period = MeanPeriod(crossings);
    // The small-angle period times the correction for a 30 degree swing, 1 + a²/16 + 11a⁴/3072 +
    // ... with a = 0.5236. It comes to about 748 ms, so 5000 ms hold seven downward crossings, and
    // the tolerance is about 3.7 ms.
    const double expected = 2.0 * M_PI * std::sqrt(io / (MASS * G * D)) * 1.01741;
    EXPECT_NEAR(period, expected, 0.005 * expected);
    const double ode = OdePeriod(ixx, MASS * RADIUS * RADIUS / 2.0);
    // Catches the -1 of a run without enough crossings before it is used as a reference and as a
    // tolerance.
    ASSERT_GT(ode, 0.0);
    EXPECT_NEAR(period, ode, 0.005 * ode);
}

}   // namespace

namespace {

TEST(CPhysReference, RagdollDroppedOnTheGroundComesToRest)
{
    const std::string text = Ragdoll15();
    CPhysBody body;
    TextLoader loader(text.data(), text.size());
    ASSERT_EQ(body.ReadBody(loader), 0);
    ASSERT_EQ(body.BoneCount(), 15);
    CPhysSystem system;
    const int index = system.AddBody(&body);
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.positions[0] = Vector3(0, 0, 50);
    pose.time = 0.0f;
    ASSERT_EQ(system.StartFromPose(index, pose), CPhysSystem::DONE);
    system.Slot(index)->autostopTime = 500.0f;
    float deepest = 0.0f;
    float t = 0.0f;
    // Nothing here calls Stop, so the loop ends early only when the system clears running by
    // itself. Otherwise it gives up after 313 steps, at 5008 ms, and the check below fails.
    while (system.Slot(index)->running && t < 5000.0f) {
        t += 16.0f;
        ASSERT_EQ(system.Advance(index, t), CPhysSystem::DONE) << t;
    }
    EXPECT_FALSE(system.Slot(index)->running) << "still moving at " << t;
    // At rest every end sphere lies on the ground, none deeper than 3 cm.
    body.InvalidateTransforms();
    body.UpdateWorldTransforms();
    for (int i = 0; i < body.BoneCount(); ++i) {
        CPhysCapsuleBone& bone = *body.GetBone(i);
        bone.UpdateWorldEnds();
        // Radius minus height is how far an end sphere reaches below z = 0: radius 9 with its
        // centre at 8 is 1 deep. Because deepest starts at 0, the last check needs at least one
        // end that really sinks in, as a spring contact must to carry weight.
        deepest = std::max({deepest, bone.radius - bone.worldLowerEnd.z, bone.radius - bone.worldUpperEnd.z});
    }
    EXPECT_LT(deepest, 3.0f);
    EXPECT_GT(deepest, 0.0f);   // it does lie on the ground
}

}   // namespace

namespace {

TEST(CPhysReference, LinkedCapsulesMeetingHeadOnBothBounce)
{
    auto make = [](const char* mass) {
        auto body = std::make_unique<CPhysBody>();
        const std::string text = "BEGIN_BODY DOF 7 APPLICABLE_FORCES 64 BEGIN_BONE_TREE " +
                                 Root(Joint("SIX_DOF", CapsuleBone("0 0 0", "0 0 20", "5", mass), "FRICTION 0")) +
                                 " END_BONE_TREE END_BODY";
        TextLoader loader(text.data(), text.size());
        EXPECT_EQ(body->ReadBody(loader), 0);
        return body;
    };
    auto a = make("2"), b = make("3");
    CPhysSystem system;
    const int ia = system.AddBody(a.get()), ib = system.AddBody(b.get());
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.time = 0.0f;
    // The centres start 40 apart with radii of 5, which leaves a gap of 30. Closing at 0.1 cm/ms,
    // the capsules meet after about 300 ms, well inside the 992 ms simulated.
    pose.positions[0] = Vector3(-20, 0, 0);
    system.StartFromPose(ia, pose);
    pose.positions[0] = Vector3(20, 0, 0);
    system.StartFromPose(ib, pose);
    a->SetRootVelocity(Vector3(0.05f, 0, 0));
    b->SetRootVelocity(Vector3(-0.05f, 0, 0));
    // The velocities were changed after StartFromPose, so the archived and old states are taken
    // again to match them.
    for (CPhysBody* body : {a.get(), b.get()}) {
        body->Archive();
        body->SaveOld();
    }
    ASSERT_EQ(system.LinkBodies(ia, ib), CPhysSystem::DONE);
    // Momentum along x, 0.1 - 0.15 = -0.05, which the contact must keep because it pushes both
    // bodies equally. A fully elastic bounce would give -0.07 and 0.03, and 2 * -0.07 + 3 * 0.03
    // is again -0.05.
    const float before = 2.0f * 0.05f - 3.0f * 0.05f;
    for (float t = 16.0f; t <= 1000.0f; t += 16.0f) {
        ASSERT_EQ(system.Advance(ia, t), CPhysSystem::DONE) << t;
        ASSERT_EQ(system.Advance(ib, t), CPhysSystem::DONE) << t;
    }
    const float va = a->archiveState.V[4], vb = b->archiveState.V[4];
    EXPECT_LT(va, 0.0f);   // both turned back
    EXPECT_GT(vb, 0.0f);
    EXPECT_NEAR(2.0f * va + 3.0f * vb, before, 0.02f * std::fabs(before));
    // Ten is the sum of the two radii, so the capsules have separated on their own sides and have
    // not passed through each other.
    EXPECT_LT(a->archiveState.X[4], b->archiveState.X[4] - 10.0f);
}

}   // namespace
