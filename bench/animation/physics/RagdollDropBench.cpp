// Ten 15-bone ragdolls dropped on the ground plane and followed through 2 s in 16 ms frames, beside
// ODE running the same ten (capsules, ball and hinge joints, a plane, dWorldQuickStep with 20
// iterations at 5 ms). DropVsOde reports the ratio of the two times (goal: at most 1).

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/CPhysSystem.h"
#include "tests/animation/physics/PhysFixtures.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same drop is simulated twice from one template body. RunOurs copies the template ten times
// into a CPhysSystem and advances it, while OdeScene poses a temporary copy of each ragdoll,
// rebuilds its bones as ODE bodies, capsules and joints, and steps those in Run. Both work in
// centimetres and milliseconds and cover 2000 ms. Building the ODE scene is kept out of the
// timings, whereas our time includes copying the bodies and filling the system.
constexpr int RAGDOLLS = 10;
constexpr float SPACING = 150.0f;   // cm between the ragdolls along x
constexpr float DROP = 50.0f;

// The text is parsed once, on the first call, by the initialiser of read; body is static too, so
// the lambda reaches it without a capture. Later calls return the same body, which callers copy
// rather than change.
const CPhysBody& Template()
{
    static CPhysBody body;
    static const bool read = [] {
        const std::string text = physfix::Ragdoll15();
        TextLoader loader(text.data(), text.size());
        return body.ReadBody(loader) == 0;
    }();
    (void)read;
    return body;
}

// Ragdoll i starts at x = 150 * i and z = 50, so number 3 is at (450, 0, 50). Both simulations
// take their start from here, which keeps them comparable.
CPhysPose DropPose(int i)
{
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.positions[0] = Vector3(SPACING * float(i), 0, DROP);
    pose.time = 0.0f;
    return pose;
}

// Ours: ten copies of the template in one system.
double RunOurs()
{
    CPhysSystem system;
    std::vector<std::unique_ptr<CPhysBody>> bodies;
    for (int i = 0; i < RAGDOLLS; ++i) {
        // The system is handed a raw pointer, so each body lives in its own allocation and stays
        // put when the vector grows.
        bodies.push_back(std::make_unique<CPhysBody>(Template(), 1.0f));
        const int index = system.AddBody(bodies.back().get());
        system.StartFromPose(index, DropPose(i));
    }
    // Multiples of 16 are exact in a float, so the loop reaches 2000 exactly after 125 frames.
    // Advance is given i, which relies on AddBody numbering the bodies from 0 in the order they
    // were added.
    for (float t = 16.0f; t <= 2000.0f; t += 16.0f)
        for (int i = 0; i < RAGDOLLS; ++i)
            system.Advance(i, t);
    // Returning a piece of the final state gives the caller something to pass to DoNotOptimize.
    return bodies[0]->state.X[6];
}

// ODE: the same bones, placed where our bodies place them at the start.
struct OdeScene
{
    OdeScene()
    {
        dInitODE2(0);
        world = dWorldCreate();
        space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        // 9.8 m/s² is 980 cm/s², and a second squared is 1,000,000 ms², which gives 0.00098
        // cm/ms².
        dWorldSetGravity(world, 0, 0, -0.00098);
        dWorldSetQuickStepNumIterations(world, 20);
        dCreatePlane(space, 0, 0, 1, 0);
        for (int r = 0; r < RAGDOLLS; ++r) {
            // This body and system serve just to work out the starting placement; ODE keeps copies
            // of the numbers and both are gone at the end of the pass.
            CPhysBody body(Template(), 1.0f);
            CPhysSystem system;
            const int index = system.AddBody(&body);
            system.StartFromPose(index, DropPose(r));
            // Has to come before the loop, which reads each bone's worldTransform.
            body.UpdateWorldTransforms();
            std::vector<dBodyID> made;
            for (int i = 0; i < body.BoneCount(); ++i) {
                CPhysCapsuleBone& bone = *body.GetBone(i);
                bone.UpdateWorldEnds();
                dBodyID b = dBodyCreate(world);
                Vector3 centre;
                // An ODE body's origin is its centre of mass, so the bone's centre is placed there
                // and not its joint end.
                bone.worldTransform.TransformPoint(bone.centerOfMass, centre);
                dBodySetPosition(b, centre.x, centre.y, centre.z);
                dMatrix3 rotation;
                // ODE capsules lie along their local z axis, so z is turned onto the bone's axis;
                // the 3 in the mass call below names the same axis.
                dRFromZAxis(rotation, bone.worldAxis.x, bone.worldAxis.y, bone.worldAxis.z);
                dBodySetRotation(b, rotation);
                dMass mass;
                // The floor of 0.01 keeps a bone without length from giving ODE a capsule of zero
                // length; the geom uses the same floor so that mass and shape agree.
                dMassSetCapsuleTotal(&mass, bone.mass, 3, bone.radius, std::max(bone.length, 0.01f));
                dBodySetMass(b, &mass);
                dGeomID geom = dCreateCapsule(space, bone.radius, std::max(bone.length, 0.01f));
                dGeomSetBody(geom, b);
                // The + 1 keeps ragdoll 0 from storing a null pointer, which Near takes as the
                // mark of the ground.
                dGeomSetData(geom, reinterpret_cast<void*>(intptr_t(r + 1)));
                made.push_back(b);
                const CPhysJoint& joint = *body.GetJoint(i);
                // The parent's index is used to look into made, so a parent must come before its
                // children in the bone order.
                const int parent = body.FindBone(joint.parentBone);
                if (parent < 0)
                    continue;   // the free root
                const Vector3& at = bone.worldTransform.r;
                dJointID j;
                if (joint.kind == 1) {
                    j = dJointCreateHinge(world, nullptr);
                    // Bodies are attached before the anchor and axis are set, because ODE stores
                    // those relative to the attached bodies.
                    dJointAttach(j, b, made[size_t(parent)]);
                    Vector3 axis;
                    // ODE expects the hinge axis in world coordinates, so the bone's own x axis is
                    // turned into the world first.
                    bone.worldTransform.E.TransformTransposed(Vector3(1, 0, 0), axis);
                    dJointSetHingeAnchor(j, at.x, at.y, at.z);
                    dJointSetHingeAxis(j, axis.x, axis.y, axis.z);
                } else {
                    j = dJointCreateBall(world, nullptr);
                    dJointAttach(j, b, made[size_t(parent)]);
                    dJointSetBallAnchor(j, at.x, at.y, at.z);
                }
            }
        }
    }
    ~OdeScene()
    {
        // The contact group goes first; the space then takes its geoms with it, and the world its
        // bodies and remaining joints.
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        dCloseODE();
    }

    // Called by dSpaceCollide for pairs that may touch. The plane has no data set, so a pair with
    // data on both sides is two capsules and is dropped, even within one ragdoll.
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* scene = static_cast<OdeScene*>(data);
        // Each ragdoll touches only the ground.
        if (dGeomGetData(a) && dGeomGetData(b))
            return;
        dContact contact[4];
        // The stride is sizeof(dContact) because dCollide writes just the geom part of each array
        // element.
        const int n = dCollide(a, b, 4, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            contact[i].surface.mode = 0;
            contact[i].surface.mu = 0.5;
            dJointID c = dJointCreateContact(scene->world, scene->contacts, &contact[i]);
            // The plane has no body, so one of the two is null, which ODE takes as the fixed
            // world.
            dJointAttach(c, dGeomGetBody(a), dGeomGetBody(b));
        }
    }

    void Run()
    {
        // 400 steps of 5 ms make the same 2000 ms as our 125 frames. Contacts are found before
        // each step and emptied after it, since they hold for that one position and would
        // otherwise pile up.
        for (int step = 0; step < 400; ++step) {
            dSpaceCollide(space, this, &Near);
            dWorldQuickStep(world, 5.0);
            dJointGroupEmpty(contacts);
        }
    }

    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
};

void RagdollDrop(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RunOurs());
}
BENCHMARK(RagdollDrop)->Unit(benchmark::kMillisecond);

void OdeRagdollDrop(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        OdeScene scene;
        state.ResumeTiming();
        scene.Run();
    }
}
BENCHMARK(OdeRagdollDrop)->Unit(benchmark::kMillisecond);

void DropVsOde(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, ode = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(RunOurs());
        const auto t1 = Clock::now();
        state.PauseTiming();
        OdeScene scene;
        state.ResumeTiming();
        // Read after the scene is built and timing resumed, so ode covers Run alone; t3 is read
        // before the scene is destroyed.
        const auto t2 = Clock::now();
        scene.Run();
        const auto t3 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ode += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ode_ms"] = ode / n;
    // A ratio of the summed times, so long iterations weigh more: 30 ms against 40 ms gives 0.75.
    // With no ODE time it reports 0 instead of dividing by zero.
    state.counters["ratio"] = ode > 0.0 ? ours / ode : 0.0;
}
BENCHMARK(DropVsOde)->Unit(benchmark::kMillisecond);

}   // namespace
