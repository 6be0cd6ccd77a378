/*
 * Steps one particle at a time and, for shapes 1 to 3, passes its forces to an ODE body instead.
 * AddNamedFields adds to m_stepForce and m_activeAttractors, which MoveParticle reads, so the
 * fields have to be gathered before the particles are moved. Forces given to a body take effect at
 * the next world step, after which SyncFromPhysics overwrites the particle's pose and velocities.
 * The cached inverse world matrix turns world-space directions into the system's own space for
 * both the named forces and the scene collision normals.
 */
#include "libvorrel/scene/ODEPhysics.h"
#include "libvorrel/scene/ParticleBase.h"
#include "libvorrel/scene/UScene.h"
#include "olk/Random.h"

#include <ode/ode.h>

#include <cstring>

// Motion of the particles. Shape 0 particles are moved here by an explicit integrator: the step's
// force, attractors, the home spring, random drift, damping and gravity, then the system's collision
// planes and spheres, the scene's segment query when scene collision is on, and wrapping or hiding
// at the physics scene's box. Particles of shapes 1 to 3 are bodies of the physics scene's world:
// they are made at birth, take the same forces here and are otherwise moved by the world; their pose
// is copied back by SyncFromPhysics. Scene lengths go to the world times 0.01 and come back times 100.

namespace {

constexpr float UNIT_RANDOM = 1.0f / 32767.0f;
constexpr float GRAVITY = 981.0f;
constexpr float SCENE_BOUNCE = 0.4f;
constexpr float REST_COEFFICIENT = 0.95f;
// The largest float. A box whose min.x still holds it, or whose max.x holds its negative, has not
// been given an extent yet.
constexpr float BOX_UNSET = 3.4028235e38f;
constexpr double TO_PHYSICS = 0.01;
constexpr float FROM_PHYSICS = 100.0f;
constexpr double BODY_DENSITY = 5.0;
constexpr int CAPSULE_AXIS_Z = 3;

float UniformRandom()
{
    return static_cast<float>(olk::Rand()) * UNIT_RANDOM;
}

Vector3 Add(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 Scale(const Vector3& a, float s)
{
    return Vector3(a.x * s, a.y * s, a.z * s);
}

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The 3x3 part of the column-major matrix applied to v.
Vector3 Rotate(const Matrix4& m, const Vector3& v)
{
    return Vector3(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                   m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}

// The bounce off a surface of the given normal: the tangential part keeps `kept` of itself above
// the cutoff, the normal part is reversed and scaled by the resilience, all scaled by c.
Vector3 Bounce(const Vector3& v, const Vector3& normal, float kept, float resilience, float cutoffSquared, float c)
{
    // With a normal of (0, 0, 1), kept and resilience 0.5, no cutoff and c = 1, a velocity of (3,
    // 0, -4) splits into vn (0, 0, -4) and vt (3, 0, 0) and leaves as (1.5, 0, 2). The normal has
    // to be of unit length for the split to hold.
    const Vector3 vn = Scale(normal, v.Dot(normal));
    const Vector3 vt = Sub(v, vn);
    // A cutoff of zero applies the kept factor at any speed; otherwise slow sliding, at or below
    // the cutoff, loses nothing here.
    const float tangential = cutoffSquared == 0.0f || vt.Dot(vt) > cutoffSquared ? kept : 1.0f;
    return Scale(Sub(Scale(vt, tangential), Scale(vn, resilience)), c);
}

}

// Recomputes the inverse only while m_inverseStale is set, so whoever changes the world matrix has
// to set that flag. Null means there is no world matrix, and callers then use their vectors
// unchanged.
const Matrix4* ParticleBase::InverseWorldMatrix() const
{
    if (m_inverseStale) {
        if (m_worldMatrix) {
            if (!m_inverseWorldMatrix)
                m_inverseWorldMatrix = std::make_unique<Matrix4>();
            m_worldMatrix->GetInverse(*m_inverseWorldMatrix);
        } else {
            m_inverseWorldMatrix.reset();
        }
        m_inverseStale = false;
    }
    return m_inverseWorldMatrix.get();
}

bool ParticleBase::IntersectScene(const Vector3& from, const Vector3& to, Vector3& point, Vector3& normal)
{
    return m_physicsScene && m_physicsScene->IntersectSegment(from, to, &point, &normal);
}

// Moves particle i by ms milliseconds. Forces are summed first, then the new position n is worked
// out and corrected by each kind of collision in turn, and it is stored only at the end; p stays
// the start position throughout, so a bounce can restart from it.
void ParticleBase::MoveParticle(int i, int ms)
{
    Particle& particle = m_particles[i];
    if (particle.contact)
        return;
    const float dt = static_cast<float>(ms) * 0.001f;
    const Vector3 p(particle.transform.m[12], particle.transform.m[13], particle.transform.m[14]);
    Vector3& v = particle.velocity;

    Vector3 force = m_stepForce;
    Vector3 torque(0.0f, 0.0f, 0.0f);
    for (const ParticleActiveAttractor& attractor : m_activeAttractors) {
        const Vector3 d = Sub(attractor.position, p);
        // The pull falls off with distance: intensity 100 at distance 10 gives about 10. The added
        // 0.001 keeps the division defined when the particle sits exactly on the attractor.
        force = Add(force, Scale(d, attractor.intensity / (d.Dot(d) + 0.001f)));
    }
    if (m_homeIntensity != 0.0f)
        force = Add(force, Scale(Sub(particle.home, p), m_homeIntensity));
    if (m_drift != 0.0f) {
        // Separate variables fix the order of the draws, which C++ leaves open between function
        // arguments. A draw of 0.75 with a drift of 4 pushes by 4 * 0.25 = 1.
        const float r1 = UniformRandom();
        const float r2 = UniformRandom();
        const float r3 = UniformRandom();
        force = Add(force, Vector3(m_drift * (r3 - 0.5f), m_drift * (r2 - 0.5f), m_drift * (r1 - 0.5f)));
    }
    if (m_damping != 0.0f)
        force = Sub(force, Scale(v, m_damping));
    if (!m_textured && m_angularDamping != 0.0f)
        torque = Scale(particle.angularVelocity, -m_angularDamping);

    // ODE adds up forces until the next world step and then clears them, so they are given afresh
    // on each call. Gravity is not among them, because the body's gravity mode covers it.
    if (m_shape != 0) {
        // A physical particle takes its forces in its body; without a body there is nothing to move.
        if (particle.body) {
            if (!IsZero(force))
                dBodyAddForce(particle.body, force.x * TO_PHYSICS, force.y * TO_PHYSICS, force.z * TO_PHYSICS);
            if (!IsZero(torque))
                dBodyAddTorque(particle.body, torque.x, torque.y, torque.z);
        }
        return;
    }

    // Joins the force and is therefore scaled by the inverse mass below.
    if (m_gravity)
        force.z -= GRAVITY;
    // Uses the velocity from before this step's force: at 100 units per second, 20 ms move the
    // particle by 2. The force changes the path from the next step on, unless a bounce recomputes
    // n.
    Vector3 n = Add(p, Scale(v, dt));

    if (!m_textured) {
        const Vector3& w = particle.angularVelocity;
        // Each axis column moves by its cross product with the spin times dt. That is only a
        // first-order rotation, which slowly skews and stretches the axes, so the matrix is
        // orthonormalized again below.
        for (int axis = 0; axis < 3; ++axis) {
            float* c = &particle.transform.m[axis * 4];
            const Vector3 col(c[0], c[1], c[2]);
            Vector3 turn;
            w.Cross(col, turn);
            c[0] += turn.x * dt;
            c[1] += turn.y * dt;
            c[2] += turn.z * dt;
        }
    } else {
        particle.angle += (particle.angleSpeed + m_billboardAngle) * dt;
    }

    v = Add(v, Scale(force, dt * particle.inverseMass));

    if (!m_textured) {
        particle.angularVelocity = Add(particle.angularVelocity, Scale(torque, dt));
        if (!IsZero(particle.angularVelocity))
            particle.transform.OrthonormalizeRows();
    }

    // Zero makes particles stick: a hit clears the velocity and puts them back at p. Any other
    // value scales the speed after a bounce.
    const float c = m_contactCoefficient;
    bool hit = false;
    for (const ParticlePlane& plane : m_planes) {
        // Negative means the end position lies behind the plane. For the plane z = 0, a start at z
        // = 1 and a speed of -100 over 20 ms end at -1; with resilience 0.5 and c = 1 the speed
        // becomes 50 and n is recomputed as 2. Later planes and spheres test this corrected n.
        if (n.Dot(plane.normal) + plane.distance >= 0.0f)
            continue;
        hit = true;
        if (c != 0.0f) {
            v = Bounce(v, plane.normal, plane.keptTangential, plane.resilience, plane.cutoffSquared, c);
            n = Add(p, Scale(v, dt));
        } else {
            v.Set(0.0f, 0.0f, 0.0f);
            n = p;
        }
    }
    for (const ParticleSphere& sphere : m_spheres) {
        const Vector3 d = Sub(n, sphere.centre);
        if (d.Dot(d) > sphere.radiusSquared)
            continue;
        hit = true;
        // The normal is taken from the start position, so it points to the side the particle came
        // from even if n lies beyond the centre.
        Vector3 normal = Sub(p, sphere.centre);
        normal.Normalize();
        if (c != 0.0f) {
            v = Bounce(v, normal, sphere.keptTangential, sphere.resilience, sphere.cutoffSquared, c);
            n = Add(p, Scale(v, dt));
        } else {
            v.Set(0.0f, 0.0f, 0.0f);
            n = p;
        }
    }

    if (m_physicsScene && m_sceneCollision) {
        // The segment query works in world space, so both ends are transformed first. The end is n
        // as already corrected by planes and spheres.
        Vector3 from = p;
        Vector3 to = n;
        if (m_worldMatrix) {
            m_worldMatrix->TransformPoint(from);
            m_worldMatrix->TransformPoint(to);
        }
        Vector3 point;
        Vector3 normal;
        if (IntersectScene(from, to, point, normal)) {
            hit = true;
            if (c == 0.0f) {
                v.Set(0.0f, 0.0f, 0.0f);
                n = p;
            } else {
                // The normal comes back in world space and has to be turned into the system's
                // space before it meets v.
                if (const Matrix4* inverse = InverseWorldMatrix())
                    normal = Rotate(*inverse, normal);
                // With c = 1, a velocity of (10, 0, -10) hitting a level floor leaves as (4, 0,
                // 4); the zero cutoff applies the factor at any speed.
                v = Bounce(v, normal, SCENE_BOUNCE, SCENE_BOUNCE, 0.0f, c);
                n = Add(p, Scale(v, dt));
            }
        }
    }

    if (m_clip != 0 && m_physicsScene) {
        const AABBox& box = m_physicsScene->GetBoundingBox();
        Vector3 w = n;
        if (m_worldMatrix)
            m_worldMatrix->TransformPoint(w);
        if (m_clip == 1) {
            // Wrapping shifts by one box size: without a world matrix and with x from -50 to 50, a
            // particle at -52 reappears at 48. In z only the lower side wraps, so particles may
            // rise above the box.
            const Vector3 size = Sub(box.max, box.min);
            if (w.x < box.min.x)
                n.x += size.x;
            else if (w.x > box.max.x)
                n.x -= size.x;
            if (w.y < box.min.y)
                n.y += size.y;
            else if (w.y > box.max.y)
                n.y -= size.y;
            if (w.z < box.min.z)
                n.z += size.z;
        } else if (m_clip == 2) {
            // Without this test an unset box would hide particles at once. As with wrapping, the
            // top of the box is not a limit. A hidden particle still gets its new position below.
            const bool set = box.min.x != BOX_UNSET && box.max.x != -BOX_UNSET;
            if (set && (w.x < box.min.x || w.x > box.max.x || w.y < box.min.y || w.y > box.max.y || w.z < box.min.z)) {
                SetHiddenColor(i);
                ++m_clippedCount;
            }
        }
    }

    // Comes to rest after a hit at less than one unit per second, and later calls return at the
    // top. Sticking particles have zero velocity and rest at their first hit, while a coefficient
    // above 0.95 keeps a particle moving.
    if (hit && c <= REST_COEFFICIENT && v.Dot(v) < 1.0f)
        particle.contact = true;
    particle.transform.m[12] = n.x;
    particle.transform.m[13] = n.y;
    particle.transform.m[14] = n.z;
}

// Builds the body from the particle's current transform, velocities and size, so these must be set
// first. The handles are cleared without being destroyed; an earlier body has to go through
// ReleaseParticlePhysics before this call. On the early return they stay null, which the other
// methods take as having no body.
void ParticleBase::CreateParticlePhysics(int i)
{
    Particle& particle = m_particles[i];
    particle.body = nullptr;
    particle.geometry = nullptr;
    ODEPhysics* physics = m_physicsScene ? m_physicsScene->GetPhysics() : nullptr;
    if (!physics || !physics->GetWorld() || m_shape < 1 || m_shape > 3)
        return;
    dMass mass;
    dMassSetZero(&mass);
    dBodyID body = dBodyCreate(physics->GetWorld());
    dBodySetGravityMode(body, m_gravity ? 1 : 0);
    const float* m = particle.transform.m;
    dBodySetPosition(body, m[12] * TO_PHYSICS, m[13] * TO_PHYSICS, m[14] * TO_PHYSICS);
    dMatrix3 rotation;
    // ODE keeps rotations as three rows of four with a padding element, so the column-major matrix
    // is transposed: rotation[1] receives m[4].
    for (int r = 0; r < 3; ++r) {
        rotation[r * 4 + 0] = m[r];
        rotation[r * 4 + 1] = m[4 + r];
        rotation[r * 4 + 2] = m[8 + r];
        rotation[r * 4 + 3] = 0.0;
    }
    dBodySetRotation(body, rotation);
    dBodySetLinearVel(body, particle.velocity.x * TO_PHYSICS, particle.velocity.y * TO_PHYSICS,
                      particle.velocity.z * TO_PHYSICS);
    dBodySetAngularVel(body, particle.angularVelocity.x, particle.angularVelocity.y, particle.angularVelocity.z);
    // Joins the particle's size with the unit change: size 2 gives 0.02, and a radius of 5 becomes
    // 0.1.
    const double s = particle.size * TO_PHYSICS;
    dGeomID geometry = nullptr;
    switch (m_shape) {
    case 1:
        dMassSetSphere(&mass, BODY_DENSITY, m_radius * s);
        geometry = dCreateSphere(physics->GetSpace(), m_radius * s);
        break;
    case 2:
        dMassSetBox(&mass, BODY_DENSITY, m_boxSize.x * s, m_boxSize.y * s, m_boxSize.z * s);
        geometry = dCreateBox(physics->GetSpace(), m_boxSize.x * s, m_boxSize.y * s, m_boxSize.z * s);
        break;
    // Only shape 3 gets here, as the check at the top has returned for values outside 1 to 3. The
    // mass uses the z axis because ODE's capsule geometry lies along z.
    default:
        dMassSetCapsule(&mass, BODY_DENSITY, CAPSULE_AXIS_Z, m_radius * s, m_length * s);
        geometry = dCreateCapsule(physics->GetSpace(), m_radius * s, m_length * s);
        break;
    }
    dGeomSetBody(geometry, body);
    dBodySetMass(body, &mass);
    particle.body = body;
    particle.geometry = geometry;
}

void ParticleBase::ReleaseParticlePhysics(int i)
{
    // ODE does not destroy a geometry together with its body, so both are destroyed here. Clearing
    // the handles makes a second call do nothing.
    Particle& particle = m_particles[i];
    if (particle.body)
        dBodyDestroy(particle.body);
    if (particle.geometry)
        dGeomDestroy(particle.geometry);
    particle.body = nullptr;
    particle.geometry = nullptr;
}

// Adds the source's forces and attractors whose names the system lists. Matches add up, also for a
// name listed twice, and nothing is reset here, so the caller must start each step with a fresh
// force and attractor list.
void ParticleBase::AddNamedFields()
{
    if (!m_fieldSource)
        return;
    const std::vector<ParticleNamedForce>& forces = m_fieldSource->GetNamedForces();
    const std::vector<ParticleNamedAttractor>& attractors = m_fieldSource->GetNamedAttractors();
    for (const std::array<char, 8>& name : m_externalNames) {
        for (const ParticleNamedForce& force : forces) {
            // Comparing at most 8 characters lets a name fill the whole array without a
            // terminator.
            if (std::strncmp(force.name, name.data(), 8) != 0)
                continue;
            Vector3 f(force.vector[0], force.vector[1], force.vector[2]);
            if (const Matrix4* inverse = InverseWorldMatrix())
                f = Rotate(*inverse, f);
            m_stepForce = Add(m_stepForce, f);
        }
        for (const ParticleNamedAttractor& attractor : attractors) {
            if (std::strncmp(attractor.name, name.data(), 8) != 0)
                continue;
            ParticleActiveAttractor active;
            active.position.Set(attractor.position[0], attractor.position[1], attractor.position[2]);
            if (m_worldMatrix)
                active.position = Sub(active.position, Vector3(m_worldMatrix->m[12], m_worldMatrix->m[13],
                                                               m_worldMatrix->m[14]));
            active.intensity = attractor.intensity;
            m_activeAttractors.push_back(active);
        }
    }
}

// Returns the active count, including particles without a body, or 0 for shape 0, where no bodies
// exist.
int ParticleBase::SyncFromPhysics()
{
    if (m_shape == 0)
        return 0;
    for (int i = 0; i < m_activeCount; ++i) {
        Particle& particle = m_particles[i];
        if (!particle.body)
            continue;
        const dReal* position = dBodyGetPosition(particle.body);
        const dReal* rotation = dBodyGetRotation(particle.body);
        const dReal* velocity = dBodyGetLinearVel(particle.body);
        const dReal* spin = dBodyGetAngularVel(particle.body);
        float* m = particle.transform.m;
        // The reverse of the transposition in CreateParticlePhysics.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[4 * c + r] = static_cast<float>(rotation[r * 4 + c]);
        // A body at 0.25 in the world is at 25 in the scene. Angular velocity carries no length
        // and is copied unscaled.
        m[12] = static_cast<float>(position[0]) * FROM_PHYSICS;
        m[13] = static_cast<float>(position[1]) * FROM_PHYSICS;
        m[14] = static_cast<float>(position[2]) * FROM_PHYSICS;
        particle.velocity.Set(static_cast<float>(velocity[0]) * FROM_PHYSICS,
                              static_cast<float>(velocity[1]) * FROM_PHYSICS,
                              static_cast<float>(velocity[2]) * FROM_PHYSICS);
        particle.angularVelocity.Set(static_cast<float>(spin[0]), static_cast<float>(spin[1]),
                                     static_cast<float>(spin[2]));
    }
    return m_activeCount;
}
