// The explicit integrator of shape-0 particles: forces, gravity, collision planes and spheres with
// friction, resilience, cutoff and the contact coefficient, coming to rest, turning quads and named
// fields.

#include "libvorrel/scene/particles/ParticleBase.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/scene/physics/ODEPhysics.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <ode/ode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A system with one particle at the origin, moved by hand.
class MotionSystem : public ParticleBase
{
public:
    // Order matters: the particle count is set before Reallocate makes the storage, and
    // CreateParticle needs that storage. The translation is overwritten last, so each test starts
    // at the origin whatever the birth code chose.
    MotionSystem() : ParticleBase(nullptr)
    {
        SetParticleCount(1);
        SetEndTime(1000);
        SetLifeSpread(100000, 0.0f);
        Reallocate();
        CreateParticle(0);
        SetActiveCount(1);
        EditParticle(0).transform.SetTranslation(Vector3(0.0f, 0.0f, 0.0f));
    }

    // Puts an attractor straight into the active list, so a test needs neither a field source nor
    // an Advance to gather one.
    void AddActiveAttractor(const Vector3& position, float intensity)
    {
        ParticleActiveAttractor a;
        a.position = position;
        a.intensity = intensity;
        m_activeAttractors.push_back(a);
    }

    void SetStepForce(const Vector3& f) { m_stepForce = f; }

    Vector3 Position() const
    {
        // Elements 12 to 14 of the transform hold the translation.
        const Matrix4& m = GetParticle(0).transform;
        return Vector3(m.m[12], m.m[13], m.m[14]);
    }
};

// A plane at z = 0 facing up. Friction is stored as the share of sliding speed that is kept, so
// 0.25 becomes 0.75, and the cutoff is stored squared so that it can be compared with a squared
// speed.
ParticlePlane Floor(float friction, float resilience, float cutoff)
{
    ParticlePlane plane;
    plane.normal.Set(0.0f, 0.0f, 1.0f);
    plane.distance = 0.0f;
    plane.keptTangential = 1.0f - friction;
    plane.resilience = resilience;
    plane.cutoffSquared = cutoff * cutoff;
    return plane;
}

TEST(ParticleMotion, PlaneHitsBounceByFrictionResilienceAndCutoff)
{
    struct Case
    {
        float cutoff;
        float c;
        Vector3 expected;
    } cases[] = {
        {0.0f, 1.0f, Vector3(7.5f, 0.0f, 5.0f)},
        {20.0f, 1.0f, Vector3(10.0f, 0.0f, 5.0f)},   // |vt|^2 = 100 is not above 400
        {0.0f, 0.5f, Vector3(3.75f, 0.0f, 2.5f)},
        {0.0f, 0.0f, Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& k : cases) {
        MotionSystem system;
        system.AddPlane(Floor(0.25f, 0.5f, k.cutoff));
        system.SetContactCoefficient(k.c);
        system.EditParticle(0).velocity.Set(10.0f, 0.0f, -10.0f);
        // Without the plane, 16 ms would carry the particle from z = 0 to -0.16, which is what
        // makes this a hit.
        system.MoveParticleNow(0, 16);
        const Vector3& v = system.GetParticle(0).velocity;
        EXPECT_NEAR(v.x, k.expected.x, 1e-4f) << k.cutoff << " " << k.c;
        EXPECT_NEAR(v.y, k.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, k.expected.z, 1e-4f);
        // The new position follows the bounced velocity from the old position.
        EXPECT_NEAR(system.Position().x, k.expected.x * 0.016f, 1e-4f);
        EXPECT_GE(system.Position().z, 0.0f);
    }
}

TEST(ParticleMotion, ASlowHitComesToRestOnlyBelowTheRestCoefficient)
{
    for (float c : {0.5f, 1.0f}) {
        MotionSystem system;
        system.AddPlane(Floor(0.0f, 0.5f, 0.0f));
        system.SetContactCoefficient(c);
        system.EditParticle(0).velocity.Set(0.0f, 0.0f, -0.5f);
        system.EditParticle(0).transform.SetTranslation(Vector3(0.0f, 0.0f, 0.001f));
        // The particle starts 0.001 above the plane and would fall 0.5 x 0.016 = 0.008, so it
        // crosses within this step.
        system.MoveParticleNow(0, 16);
        EXPECT_EQ(system.GetParticle(0).contact, c <= 0.95f) << c;
        if (c == 0.5f) {
            // At rest for good: nothing moves it any more.
            const Vector3 before = system.Position();
            system.EditParticle(0).velocity.Set(100.0f, 0.0f, 0.0f);
            // A moving particle would travel 100 x 0.1 s = 10 units here. The contact flag has to
            // win over the newly set velocity.
            system.MoveParticleNow(0, 100);
            EXPECT_EQ(system.Position().x, before.x);
        }
    }
}

TEST(ParticleMotion, GravityIsAForceSoMassSlowsTheFall)
{
    MotionSystem system;
    system.SetGravity(true);
    system.EditParticle(0).inverseMass = 0.5f;
    // Gravity of 981 times the inverse mass 0.5 over one second gives 490.5. An acceleration
    // independent of mass would give 981.
    system.MoveParticleNow(0, 1000);
    EXPECT_NEAR(system.GetParticle(0).velocity.z, -490.5f, 1e-3f);
    // The position moved with the velocity from before the step.
    EXPECT_EQ(system.Position().z, 0.0f);
}

TEST(ParticleMotion, AnAttractorPullsByIntensityOverDistance)
{
    MotionSystem system;
    system.AddActiveAttractor(Vector3(10.0f, 0.0f, 0.0f), 100.0f);
    system.MoveParticleNow(0, 1000);
    // The offset of 10 is multiplied by the intensity and divided by the squared distance plus
    // 0.001, so the pull is close to 100 / 10 = 10.
    EXPECT_NEAR(system.GetParticle(0).velocity.x, 100.0f * 10.0f / 100.001f, 1e-4f);
}

TEST(ParticleMotion, StepForceHomeSpringAndDampingAddUp)
{
    MotionSystem system;
    system.SetStepForce(Vector3(1.0f, 0.0f, 0.0f));
    // The first value is the spring towards home, the second the damping of the velocity and the
    // third the damping of the spin, as the tests that set them show.
    system.SetMotion(2.0f, 0.5f, 0.0f, 0.0f);
    system.EditParticle(0).home.Set(0.0f, 3.0f, 0.0f);
    system.EditParticle(0).velocity.Set(0.0f, 0.0f, 4.0f);
    system.MoveParticleNow(0, 100);
    const Vector3& v = system.GetParticle(0).velocity;
    EXPECT_NEAR(v.x, 0.1f, 1e-5f);                 // 1 x 0.1 s
    EXPECT_NEAR(v.y, 0.6f, 1e-5f);                 // (3 - 0) x 2 x 0.1 s
    EXPECT_NEAR(v.z, 4.0f - 0.2f, 1e-5f);          // -0.5 x 4 x 0.1 s
    // Uses the speed from before the step, 4 x 0.1 s; the damped 3.8 would give 0.38.
    EXPECT_NEAR(system.Position().z, 0.4f, 1e-5f);
}

TEST(ParticleMotion, SpheresBounceAlongTheDirectionFromTheirCentre)
{
    MotionSystem system;
    ParticleSphere sphere;
    sphere.centre.Set(0.0f, 0.0f, -2.0f);
    // A radius of 2 around z = -2 puts the origin exactly on the surface, and the step of -0.16
    // leads inside. The normal there points straight up, so the speed simply turns round.
    // Resilience is not set, so the full 10 also checks the defaults.
    sphere.radiusSquared = 4.0f;
    system.AddSphere(sphere);
    system.EditParticle(0).velocity.Set(0.0f, 0.0f, -10.0f);
    system.MoveParticleNow(0, 16);
    EXPECT_NEAR(system.GetParticle(0).velocity.z, 10.0f, 1e-4f);
}

TEST(ParticleMotion, QuadsTurnByTheirSpeedAndTheBillboardAngle)
{
    MotionSystem system;
    system.SetBillboard(1.0f, 0.0f);
    system.EditParticle(0).angleSpeed = 0.5f;
    system.MoveParticleNow(0, 500);
    // Both speeds add before the time is applied: (0.5 + 1) x 0.5 s = 0.75.
    EXPECT_NEAR(system.GetParticle(0).angle, 0.75f, 1e-6f);
}

TEST(ParticleMotion, AngularDampingSlowsTheTurnOfModelParticles)
{
    MotionSystem system;
    // Selects model particles, which turn by their angular velocity; a new system draws quads, as
    // the second half of the test uses.
    system.SetTextured(false);
    system.SetMotion(0.0f, 0.0f, 2.0f, 0.0f);
    system.EditParticle(0).angularVelocity.Set(1.0f, 0.0f, 4.0f);
    system.MoveParticleNow(0, 100);
    // w -= 2 w x 0.1 s
    EXPECT_NEAR(system.GetParticle(0).angularVelocity.x, 0.8f, 1e-6f);
    EXPECT_NEAR(system.GetParticle(0).angularVelocity.z, 3.2f, 1e-6f);
    // Quads turn by their angle speed instead: their spin vector is left alone.
    MotionSystem quads;
    quads.SetMotion(0.0f, 0.0f, 2.0f, 0.0f);
    quads.EditParticle(0).angularVelocity.Set(0.0f, 0.0f, 4.0f);
    quads.MoveParticleNow(0, 100);
    EXPECT_EQ(quads.GetParticle(0).angularVelocity.z, 4.0f);
}

TEST(ParticleMotion, PhysicalParticlesWithoutAPhysicsSceneHaveNoBodyAndDoNotMove)
{
    MotionSystem system;
    system.SetShape(1);
    system.SetGravity(true);
    system.EditParticle(0).velocity.Set(5.0f, 0.0f, 0.0f);
    // Neither gravity nor the set velocity may act: a physical shape is not handed to the explicit
    // integrator when there is no body to move it.
    system.MoveParticleNow(0, 100);
    EXPECT_EQ(system.Position().x, 0.0f);
    EXPECT_EQ(system.GetParticle(0).velocity.z, 0.0f);
}

TEST(ParticlePhysics, BodiesAreMadeAtBirthFallInTheWorldAndAreCopiedBack)
{
    // Declared before the systems and so destroyed after them, since their bodies live in this
    // scene's world.
    UScene scene;
    ASSERT_NE(scene.GetPhysics(), nullptr);
    ASSERT_NE(scene.GetPhysics()->GetWorld(), nullptr);
    for (int shape : {1, 2, 3}) {
        ParticleBase system(nullptr);
        // One text gives radius, length and box sizes together, so it serves each of the three
        // shapes. Gravity has to be switched on here, as the next test shows that bodies are
        // otherwise made without it.
        const std::string text = "PARTICLE \"\" NUM_OF_PARTICLES 2 END_TIME_MS 10000 LIFE_TIME 10000 "
                                 "SHAPE " + std::to_string(shape) +
                                 " RADIUS 10 LENGTH 20 ASIZE 10 10 10 GRAVITY TRUE "
                                 "START_POSITION 0 0 0 500 START_VELOCITY 0 100 0 0 END_OF_PARTICLE";
        TextLoader loader(text.c_str());
        ASSERT_EQ(system.Load(loader), 0);
        EXPECT_TRUE(system.IsPhysical());
        // Must come before Advance: bodies are made when particles are born, and without a scene
        // there would be none.
        system.SetPhysicsScene(&scene);
        system.Advance(1);
        ASSERT_EQ(system.GetActiveCount(), 2);
        ASSERT_NE(system.GetParticle(0).body, nullptr) << shape;
        ASSERT_NE(system.GetParticle(0).geometry, nullptr);
        // The body starts where the particle is, in physics lengths.
        EXPECT_NEAR(dBodyGetPosition(system.GetParticle(0).body)[2], 5.0, 1e-6);
        EXPECT_NEAR(dBodyGetLinearVel(system.GetParticle(0).body)[0], 1.0, 1e-6);
        for (int k = 0; k < 5; ++k)
            scene.GetPhysics()->Step(60);
        // The world moves only the bodies; particles keep their old state until this copies it
        // back. It returns the number of particles updated, here both.
        EXPECT_EQ(system.SyncFromPhysics(), 2);
        const Particle& p = system.GetParticle(0);
        EXPECT_LT(p.transform.m[14], 500.0f) << shape;    // fell
        // Five steps of 60 ms make 0.3 s, so free fall reaches about -294 and the drift along x
        // about 30. The loose bounds leave room for the solver's stepping.
        EXPECT_LT(p.velocity.z, -100.0f) << shape;        // about 981 x 0.3 s
        EXPECT_GT(p.transform.m[12], 20.0f) << shape;     // moved on along x at 100 a second
    }
}

TEST(ParticlePhysics, BodiesTakeTheSystemsForcesAndGoWithTheirParticle)
{
    UScene scene;
    ParticleBase system(nullptr);
    TextLoader loader("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 10000 LIFE_TIME 100 SHAPE 1 RADIUS 5 "
                      "FORCE START_VECTOR 1000 0 0 END_VECTOR 1000 0 0 END_OF_FORCE END_OF_PARTICLE");
    ASSERT_EQ(system.Load(loader), 0);
    system.SetPhysicsScene(&scene);
    // Births the particle with its body and applies the force. Start and end vector are equal, so
    // the force does not depend on the system's age.
    system.Advance(20);
    dxBody* body = system.GetParticle(0).body;
    ASSERT_NE(body, nullptr);
    // Gravity off: the body keeps its height; the step force pushes it along x.
    EXPECT_EQ(dBodyGetGravityMode(body), 0);
    // Forces added to an ODE body are only stored until the world steps, so the velocity is read
    // after this.
    scene.GetPhysics()->Step(20);
    EXPECT_GT(dBodyGetLinearVel(body)[0], 0.0);
    // A respawn makes a new body in place of the old one.
    system.Advance(200);
    EXPECT_NE(system.GetParticle(0).body, nullptr);
    // Reallocation leaves a fresh slot: the storage is there, but no body until the next birth.
    system.Reallocate();
    EXPECT_EQ(system.GetAllocatedCount(), 1);
    EXPECT_EQ(system.GetParticle(0).body, nullptr);
}

TEST(ParticlePhysics, AngularDampingSlowsTheSpinOfBodies)
{
    // Two spinning balls without gravity, one with angular damping: its spin runs down step by step,
    // the other's stays.
    UScene scene;
    // Runs one ball for five steps and returns its spin after each. The system is local, so the
    // first ball is gone from the shared scene before the second is made.
    const auto spin = [&](float damping) {
        ParticleBase system(nullptr);
        TextLoader loader("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 100000 SHAPE 1 "
                          "RADIUS 10 END_OF_PARTICLE");
        EXPECT_EQ(system.Load(loader), 0);
        system.SetTextured(false);
        system.SetMotion(0.0f, 0.0f, damping, 0.0f);
        system.SetPhysicsScene(&scene);
        system.Advance(1);
        dxBody* body = system.GetParticle(0).body;
        EXPECT_NE(body, nullptr);
        // An ASSERT cannot be used here because it returns without a value from a lambda that
        // returns a vector. The empty result is caught by the size checks below instead.
        if (!body)
            return std::vector<double>{};
        dBodySetAngularVel(body, 0.0, 0.0, 6.0);
        // Brings the spin of 6, set directly on the body, into the particle before the first step.
        system.SyncFromPhysics();
        std::vector<double> spins;
        for (int k = 0; k < 5; ++k) {
            // The order counts: damping is applied to the body first, the world step turns it into
            // a change of spin, and the sync makes that readable in the particle.
            system.MoveParticleNow(0, 60);
            scene.GetPhysics()->Step(60);
            system.SyncFromPhysics();
            spins.push_back(system.GetParticle(0).angularVelocity.z);
        }
        return spins;
    };
    const std::vector<double> free = spin(0.0f);
    // A ball of radius 10 has a small moment of inertia in the physics world's units: a small
    // damping takes a few per cent of its spin a step.
    const std::vector<double> damped = spin(0.0001f);
    ASSERT_EQ(free.size(), 5u);
    ASSERT_EQ(damped.size(), 5u);
    for (double s : free)
        EXPECT_NEAR(s, 6.0, 1e-3);
    // The margin equals the tolerance allowed for the undamped ball, so the first loss cannot be
    // mere rounding.
    EXPECT_LT(damped[0], 6.0 - 1e-3);
    for (size_t k = 1; k < damped.size(); ++k)
        EXPECT_LT(damped[k], damped[k - 1]) << k;
    // Damping may only slow the spin; a negative value would mean that it had reversed it.
    EXPECT_GT(damped.back(), 0.0);
}

// Hands out references to its own vectors, so it is declared before the systems that read it and
// outlives them.
class FieldSource : public ParticleFieldSource
{
public:
    const std::vector<ParticleNamedForce>& GetNamedForces() const override { return forces; }
    const std::vector<ParticleNamedAttractor>& GetNamedAttractors() const override { return attractors; }
    std::vector<ParticleNamedForce> forces;
    std::vector<ParticleNamedAttractor> attractors;
};

TEST(ParticleMotion, NamedFieldsReachSystemsThatListTheirName)
{
    FieldSource source;
    ParticleNamedForce wind;
    wind.vector[0] = 3.0f;
    std::strcpy(wind.name, "WIND");
    ParticleNamedForce other = wind;
    // Same force under a name that merely begins with WIND. If a prefix were enough to match, the
    // step force below would come out as -6 instead of -3.
    std::strcpy(other.name, "WINDX");
    source.forces = {wind, other};
    ParticleNamedAttractor pull;
    pull.position[0] = 15.0f;
    pull.position[1] = 2.0f;
    pull.intensity = 7.0f;
    std::strcpy(pull.name, "WIND");
    source.attractors = {pull};
    // A turned and moved system: forces turn into its space, attractors only lose the translation.
    Matrix4 world;
    world.MakeTranslation(5.0f, 0.0f, 0.0f);
    world.RotateDeg(90.0f, Vector3(0.0f, 0.0f, 1.0f));

    for (const char* names : {"PNAME \"WIND\"", "PNAME \"GUST\""}) {
        ParticleBase system(nullptr);
        TextLoader loader((std::string("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 1000 LIFE_TIME 1000 "
                                       "EXT_NAMES ") + names + " END_OF_EXT_NAMES END_OF_PARTICLE").c_str());
        ASSERT_EQ(system.Load(loader), 0);
        system.SetWorldMatrix(&world);
        // Field source and world matrix are both set before Advance, which gathers the matching
        // fields and converts them with that matrix.
        system.SetFieldSource(&source);
        system.Advance(10);
        if (std::strstr(names, "GUST")) {
            // No listed name matches, so neither the force nor the attractor may arrive.
            EXPECT_EQ(system.GetStepForce().x, 0.0f);
            EXPECT_TRUE(system.GetActiveAttractors().empty());
            continue;
        }
        // (3, 0, 0) turned back by -90 degrees about z.
        EXPECT_NEAR(system.GetStepForce().x, 0.0f, 1e-5f);
        EXPECT_NEAR(system.GetStepForce().y, -3.0f, 1e-5f);
        ASSERT_EQ(system.GetActiveAttractors().size(), 1u);
        // 15 - 5 = 10, with y still 2: a position turned like the force would have its x and y
        // exchanged.
        EXPECT_FLOAT_EQ(system.GetActiveAttractors()[0].position.x, 10.0f);
        EXPECT_FLOAT_EQ(system.GetActiveAttractors()[0].position.y, 2.0f);
        EXPECT_FLOAT_EQ(system.GetActiveAttractors()[0].intensity, 7.0f);
    }
}

}
