// One derivative evaluation of a 15-bone chain (ball-socket and hinge joints in turn, hanging from
// the root bone), beside one dWorldStep of ODE on the same chain. The PassesVsOde benchmark runs
// both in every iteration and reports the ratio of their times (goal: at most 0.5).

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJointKinds.h"
#include "libvorrel/core/Loader.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int BONES = 15;
constexpr float LINK = 12.0f;     // cm between joints
constexpr float RADIUS = 2.0f;
constexpr float MASS = 1.5f;

// The chain as a physics-body file: every link hangs LINK below its joint.
std::string ChainText()
{
    std::string inner;
    for (int i = BONES - 1; i >= 0; --i) {
        const bool hinge = i % 2 == 1;
        const std::string children = inner.empty() ? "BEGIN_CHILDS 0 END_CHILDS" : "BEGIN_CHILDS 1 " + inner + " END_CHILDS";
        const std::string translation = i == 0 ? "0 0 0" : "0 0 " + std::to_string(-LINK / 2);
        inner = std::string("JOINT_TYPE ") + (hinge ? "HINGE" : "BALL_SOCKET") +
                " BEGIN_JOINT FRICTION 1 TRANSFORM_FROM_PARENT 1 0 0 0 " + translation +
                " CHILD_BONE BONE_TYPE CAPSULE BEGIN_BONE DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 " +
                std::to_string(LINK) + " RADIUS " + std::to_string(RADIUS) + " END_DIMENSIONS MASS " +
                std::to_string(MASS) + " CENTER_OF_MASS 0 0 " + std::to_string(-LINK / 2) + " " + children +
                " END_BONE END_JOINT";
    }
    return "BEGIN_BODY NAME \"chain\" DOF " + std::to_string(BONES * 4) +
           " BEGIN_BONE_TREE BEGIN_BONE NAME \"root\" BEGIN_CHILDS 1 " + inner +
           " END_CHILDS END_BONE END_BONE_TREE END_BODY";
}

struct Chain
{
    Chain()
    {
        const std::string text = ChainText();
        TextLoader loader(text.data(), text.size());
        ok = body.ReadBody(loader) == 0 && body.JointCount() == BONES;
        // A bent pose with some motion, so that every term of the passes works.
        for (int i = 0; i < body.JointCount(); ++i) {
            CPhysJoint& joint = *body.GetJoint(i);
            if (joint.kind == 1) {
                body.state.X[joint.stateOffset] = 0.2f;
                body.state.V[joint.stateOffset] = 0.001f;
            } else {
                joint.SetFromRotation(Quaternion(0.0f, 0.0998f, 0.0f, 0.995f));
                joint.SetTestVelocity(0.5f);
            }
        }
    }

    // One derivative evaluation: transforms, the four passes and the force pipeline (gravity,
    // friction, limits, self-collision).
    void Evaluate()
    {
        body.InvalidateTransforms();
        body.ComputeDerivatives();
    }

    CPhysBody body;
    bool ok = false;
};

// The same chain in ODE (metres, seconds, kilograms do not matter for the cost).
struct OdeChain
{
    OdeChain()
    {
        dInitODE2(0);
        world = dWorldCreate();
        dWorldSetGravity(world, 0, 0, -9.8);
        dBodyID previous = nullptr;
        for (int i = 0; i < BONES; ++i) {
            dBodyID b = dBodyCreate(world);
            dMass m;
            dMassSetCapsuleTotal(&m, MASS, 3, RADIUS * 0.01, LINK * 0.01);
            dBodySetMass(b, &m);
            dBodySetPosition(b, 0, 0, -(i + 0.5) * LINK * 0.01);
            dJointID j = i % 2 == 1 ? dJointCreateHinge(world, nullptr) : dJointCreateBall(world, nullptr);
            dJointAttach(j, b, previous);
            if (i % 2 == 1) {
                dJointSetHingeAnchor(j, 0, 0, -i * LINK * 0.01);
                dJointSetHingeAxis(j, 1, 0, 0);
            } else {
                dJointSetBallAnchor(j, 0, 0, -i * LINK * 0.01);
            }
            dBodySetAngularVel(b, 0.3, 0.1, 0);
            previous = b;
        }
    }
    ~OdeChain()
    {
        dWorldDestroy(world);
        dCloseODE();
    }
    void Step() { dWorldStep(world, 0.008); }

    dWorldID world;
};

void PhysPasses(benchmark::State& state)
{
    Chain chain;
    if (!chain.ok) {
        state.SkipWithError("chain did not read");
        return;
    }
    for (auto _ : state) {
        chain.Evaluate();
        benchmark::DoNotOptimize(chain.body.state.A[0]);
    }
}
BENCHMARK(PhysPasses);

void OdeWorldStep(benchmark::State& state)
{
    OdeChain chain;
    for (auto _ : state)
        chain.Step();
}
BENCHMARK(OdeWorldStep);

void PassesVsOde(benchmark::State& state)
{
    Chain chain;
    OdeChain ode;
    if (!chain.ok) {
        state.SkipWithError("chain did not read");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double passes = 0.0, steps = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        chain.Evaluate();
        benchmark::DoNotOptimize(chain.body.state.A[0]);
        const auto t1 = Clock::now();
        ode.Step();
        const auto t2 = Clock::now();
        passes += std::chrono::duration<double, std::micro>(t1 - t0).count();
        steps += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["passes_us"] = passes / n;
    state.counters["ode_step_us"] = steps / n;
    state.counters["ratio"] = steps > 0.0 ? passes / steps : 0.0;
}
BENCHMARK(PassesVsOde);

}   // namespace
