/*
 * Moves live particles through one time step, either in the system's own arithmetic or by handing
 * forces to physics bodies. The step force and the active attractors are shared state that the
 * movers only read, so AddNamedFields has to extend them before any particle is moved. The same
 * arithmetic is written three times, in MoveParticle, MoveQuad and MoveFourQuads, and a change to
 * one must be repeated in the others to keep results equal. CanMoveQuadsTogether decides whether
 * MoveQuads may replace the single calls. For physics shapes, CreateParticlePhysics makes the
 * body, MoveParticle only feeds it, SyncFromPhysics reads it back and ReleaseParticlePhysics
 * destroys it.
 */
#include "libvorrel/scene/physics/ODEPhysics.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/Random.h"

#include <ode/ode.h>

#include <cstring>
#include <typeinfo>

// Motion of the particles. Shape 0 particles are moved here by an explicit integrator: the step's
// force, attractors, the home spring, random drift, damping and gravity, then the system's collision
// planes and spheres, the scene's segment query when scene collision is on, and wrapping or hiding
// at the physics scene's box. Particles of shapes 1 to 3 are bodies of the physics scene's world:
// they are made at birth, take the same forces here and are otherwise moved by the world; their pose
// is copied back by SyncFromPhysics. Scene lengths go to the world times 0.01 and come back times 100.

namespace {

// A draw of 32767 maps to about 1.0 and a draw of 0 to 0.
constexpr float UNIT_RANDOM = 1.0f / 32767.0f;
constexpr float GRAVITY = 981.0f;
constexpr float SCENE_BOUNCE = 0.4f;
// With a contact coefficient above this a hit does not put a particle to rest. The default
// coefficient of 1.0 is above it, so such particles keep bouncing.
constexpr float REST_COEFFICIENT = 0.95f;
// The largest finite float. A box whose minimum x is this value, or whose maximum x is its
// negative, counts as not set.
constexpr float BOX_UNSET = 3.4028235e38f;
constexpr double TO_PHYSICS = 0.01;
constexpr float FROM_PHYSICS = 100.0f;
constexpr double BODY_DENSITY = 5.0;
// ODE numbers the axes from 1, and dCreateCapsule builds its capsule along z, so the mass has to
// be laid out along axis 3 to match the geometry.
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
    // Splits v into the part along the normal and the part along the surface. For v = (3, 0, -4),
    // normal (0, 0, 1), kept 0.5, resilience 0.5, no cutoff and c = 1, vn is (0, 0, -4), vt is (3,
    // 0, 0) and the result is (1.5, 0, 2).
    const Vector3 vn = Scale(normal, v.Dot(normal));
    const Vector3 vt = Sub(v, vn);
    // A cutoff of 0 means friction applies at every sliding speed. Otherwise a particle sliding at
    // or below the cutoff keeps its whole tangential speed.
    const float tangential = cutoffSquared == 0.0f || vt.Dot(vt) > cutoffSquared ? kept : 1.0f;
    return Scale(Sub(Scale(vt, tangential), Scale(vn, resilience)), c);
}

// What one step of quads of the system's own integrator reads besides the particles.
struct QuadStep
{
    Vector3 force;
    // The three pointers borrow the system's own vectors, so a QuadStep is valid only while those
    // vectors are neither resized nor destroyed.
    const ParticleActiveAttractor* attractors;
    size_t attractorCount;
    const ParticlePlane* planes;
    size_t planeCount;
    const ParticleSphere* spheres;
    size_t sphereCount;
    float homeIntensity;
    float damping;
    bool gravity;
    float billboardAngle;
    float contactCoefficient;
};

// One quad particle (shape 0, textured, not at rest) moved by ms: the arithmetic of
// ParticleBase::MoveParticle for quads without drift, scene collision or clipping, in its order.
void MoveQuad(Particle& particle, int ms, const QuadStep& step)
{
    const float dt = static_cast<float>(ms) * 0.001f;
    const Vector3 p(particle.transform.m[12], particle.transform.m[13], particle.transform.m[14]);
    // Worked on as a copy and stored at the end, together with the position.
    Vector3 v = particle.velocity;

    Vector3 force = step.force;
    for (size_t a = 0; a < step.attractorCount; ++a) {
        const Vector3 d = Sub(step.attractors[a].position, p);
        // The pull falls off with distance, not with its square, because d itself is not
        // normalised: at distance 10 and intensity 100 it is about 10 * 100 / 100 = 10. The 0.001
        // keeps the division finite when the particle sits exactly on the attractor, where the
        // force is then 0.
        force = Add(force, Scale(d, step.attractors[a].intensity / (d.Dot(d) + 0.001f)));
    }
    if (step.homeIntensity != 0.0f)
        force = Add(force, Scale(Sub(particle.home, p), step.homeIntensity));
    if (step.damping != 0.0f)
        force = Sub(force, Scale(v, step.damping));
    if (step.gravity)
        force.z -= GRAVITY;
    // The new position uses the velocity from before this step's force, so it must be computed
    // before v is updated. The force shows in the position one step later, unless a collision
    // below recomputes n from the new velocity.
    Vector3 n = Add(p, Scale(v, dt));
    particle.angle += (particle.angleSpeed + step.billboardAngle) * dt;
    v = Add(v, Scale(force, dt * particle.inverseMass));

    const float c = step.contactCoefficient;
    bool hit = false;
    for (size_t k = 0; k < step.planeCount; ++k) {
        const ParticlePlane& plane = step.planes[k];
        // Only the end point is tested, not the path to it. A negative side means the particle
        // would end behind the plane.
        if (n.Dot(plane.normal) + plane.distance >= 0.0f)
            continue;
        hit = true;
        if (c != 0.0f) {
            v = Bounce(v, plane.normal, plane.keptTangential, plane.resilience, plane.cutoffSquared, c);
            // The move is redone from the start point with the bounced velocity, so the planes and
            // spheres that follow test the corrected end point and not the one behind this plane.
            n = Add(p, Scale(v, dt));
        } else {
            // A contact coefficient of 0 makes surfaces sticky: the particle stays where the step
            // began, and its zero speed then passes the rest test below.
            v.Set(0.0f, 0.0f, 0.0f);
            n = p;
        }
    }
    for (size_t k = 0; k < step.sphereCount; ++k) {
        const ParticleSphere& sphere = step.spheres[k];
        const Vector3 d = Sub(n, sphere.centre);
        // A point on or inside the sphere is a hit, so spheres are obstacles that particles are
        // kept out of.
        if (d.Dot(d) > sphere.radiusSquared)
            continue;
        hit = true;
        // The normal is taken at the start point p, not at the penetrating end point n. It points
        // outwards as long as the particle began the step away from the centre.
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

    // Rest needs a hit in this very step and a speed below 1 unit per second after all bounces.
    // Later steps skip a particle at rest, so it no longer feels forces either.
    if (hit && c <= REST_COEFFICIENT && v.Dot(v) < 1.0f)
        particle.contact = true;
    particle.velocity = v;
    particle.transform.m[12] = n.x;
    particle.transform.m[13] = n.y;
    particle.transform.m[14] = n.z;
}

// Four floats, or four lane masks (all bits set or clear), worked on lane by lane with the same
// single-precision operations as the scalar code, so every lane rounds exactly as MoveQuad does.
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));

Floats4 Splat(float x)
{
    return Floats4{x, x, x, x};
}

Floats4 Select(Mask4 mask, Floats4 yes, Floats4 no)
{
    // Blends bit by bit, which gives whole floats only when each lane of the mask is entirely set
    // or clear. Vector comparisons produce exactly such masks.
    return reinterpret_cast<Floats4>((reinterpret_cast<Mask4>(yes) & mask) | (reinterpret_cast<Mask4>(no) & ~mask));
}

// MoveQuad for the four consecutive particles q[0..3] at once, for systems without collision
// spheres; a particle whose ms is 0 or that is at rest is left as it is.
void MoveFourQuads(Particle* q, const int* ms, const QuadStep& step)
{
    // Every lane is computed whether or not its particle moves, and these flags decide at the end
    // which lanes are written back.
    bool moves[4];
    for (int lane = 0; lane < 4; ++lane)
        moves[lane] = ms[lane] != 0 && !q[lane].contact;
    if (!moves[0] && !moves[1] && !moves[2] && !moves[3])
        return;
    Mask4 steps;
    // Copies the four integers because ms need not be aligned to 16 bytes, which a direct vector
    // load could demand.
    std::memcpy(&steps, ms, sizeof(steps));
    // Collects one field of four separate particles into one vector, lane k coming from q[k].
    auto gather = [&](auto field) { return Floats4{field(q[0]), field(q[1]), field(q[2]), field(q[3])}; };
    const Floats4 dt = __builtin_convertvector(steps, Floats4) * 0.001f;
    const Floats4 px = gather([](const Particle& p) { return p.transform.m[12]; });
    const Floats4 py = gather([](const Particle& p) { return p.transform.m[13]; });
    const Floats4 pz = gather([](const Particle& p) { return p.transform.m[14]; });
    Floats4 vx = gather([](const Particle& p) { return p.velocity.x; });
    Floats4 vy = gather([](const Particle& p) { return p.velocity.y; });
    Floats4 vz = gather([](const Particle& p) { return p.velocity.z; });

    Floats4 fx = Splat(step.force.x);
    Floats4 fy = Splat(step.force.y);
    Floats4 fz = Splat(step.force.z);
    for (size_t a = 0; a < step.attractorCount; ++a) {
        const ParticleActiveAttractor& attractor = step.attractors[a];
        const Floats4 dx = attractor.position.x - px;
        const Floats4 dy = attractor.position.y - py;
        const Floats4 dz = attractor.position.z - pz;
        // The order of the additions follows the scalar expression. Regrouping them could change
        // the rounding and make a particle move differently depending on which path it took.
        const Floats4 pull = attractor.intensity / (dx * dx + dy * dy + dz * dz + 0.001f);
        fx = fx + dx * pull;
        fy = fy + dy * pull;
        fz = fz + dz * pull;
    }
    if (step.homeIntensity != 0.0f) {
        const float k = step.homeIntensity;
        fx = fx + (gather([](const Particle& p) { return p.home.x; }) - px) * k;
        fy = fy + (gather([](const Particle& p) { return p.home.y; }) - py) * k;
        fz = fz + (gather([](const Particle& p) { return p.home.z; }) - pz) * k;
    }
    if (step.damping != 0.0f) {
        fx = fx - vx * step.damping;
        fy = fy - vy * step.damping;
        fz = fz - vz * step.damping;
    }
    if (step.gravity)
        fz = fz - GRAVITY;
    // As in MoveQuad, the positions are advanced before the velocities change.
    Floats4 nx = px + vx * dt;
    Floats4 ny = py + vy * dt;
    Floats4 nz = pz + vz * dt;
    const Floats4 angle = gather([](const Particle& p) { return p.angle; }) +
                          (gather([](const Particle& p) { return p.angleSpeed; }) + step.billboardAngle) * dt;
    // Time and inverse mass are multiplied first, then applied to the force, the same grouping the
    // scalar code uses.
    const Floats4 s = dt * gather([](const Particle& p) { return p.inverseMass; });
    vx = vx + fx * s;
    vy = vy + fy * s;
    vz = vz + fz * s;

    const float c = step.contactCoefficient;
    Mask4 hit = {0, 0, 0, 0};
    for (size_t k = 0; k < step.planeCount; ++k) {
        const ParticlePlane& plane = step.planes[k];
        const Vector3& normal = plane.normal;
        // The scalar test continues on side >= 0; a NaN side counts as a hit there too.
        const Mask4 hits = ~(nx * normal.x + ny * normal.y + nz * normal.z + plane.distance >= 0.0f);
        // Gathers hits over all planes, since a lane may come to rest after touching any of them.
        hit |= hits;
        if (c != 0.0f) {
            // The bounce is computed for all four lanes and Select then keeps it only where this
            // plane was hit.
            const Floats4 along = vx * normal.x + vy * normal.y + vz * normal.z;
            const Floats4 vnx = normal.x * along;
            const Floats4 vny = normal.y * along;
            const Floats4 vnz = normal.z * along;
            const Floats4 vtx = vx - vnx;
            const Floats4 vty = vy - vny;
            const Floats4 vtz = vz - vnz;
            Floats4 tangential = Splat(plane.keptTangential);
            if (plane.cutoffSquared != 0.0f)
                tangential = Select(vtx * vtx + vty * vty + vtz * vtz > plane.cutoffSquared, tangential, Splat(1.0f));
            vx = Select(hits, (vtx * tangential - vnx * plane.resilience) * c, vx);
            vy = Select(hits, (vty * tangential - vny * plane.resilience) * c, vy);
            vz = Select(hits, (vtz * tangential - vnz * plane.resilience) * c, vz);
            // These read the velocities just replaced above, so they must come after them. Lanes
            // that missed the plane keep their earlier end point.
            nx = Select(hits, px + vx * dt, nx);
            ny = Select(hits, py + vy * dt, ny);
            nz = Select(hits, pz + vz * dt, nz);
        } else {
            vx = Select(hits, Splat(0.0f), vx);
            vy = Select(hits, Splat(0.0f), vy);
            vz = Select(hits, Splat(0.0f), vz);
            nx = Select(hits, px, nx);
            ny = Select(hits, py, ny);
            nz = Select(hits, pz, nz);
        }
    }
    // Judged after the last plane, so it is the final speed that counts and not the speed after
    // the first bounce.
    Mask4 rest = {0, 0, 0, 0};
    if (c <= REST_COEFFICIENT)
        rest = hit & (vx * vx + vy * vy + vz * vz < 1.0f);

    for (int lane = 0; lane < 4; ++lane) {
        // Skipping is needed for more than speed: an idle lane with 0 ms has no displacement but
        // may still have been bounced or stopped by a plane above, and a resting particle would
        // have been moved.
        if (!moves[lane])
            continue;
        Particle& particle = q[lane];
        particle.angle = angle[lane];
        if (rest[lane])
            particle.contact = true;
        particle.velocity.Set(vx[lane], vy[lane], vz[lane]);
        particle.transform.m[12] = nx[lane];
        particle.transform.m[13] = ny[lane];
        particle.transform.m[14] = nz[lane];
    }
}

}

const Matrix4* ParticleBase::InverseWorldMatrix() const
{
    // The work is put off until someone asks, so several matrix changes in a row cost one
    // inversion. Code that changes the world matrix has to set the stale flag, or the old inverse
    // is returned.
    if (m_inverseStale) {
        if (m_worldMatrix) {
            if (!m_inverseWorldMatrix)
                m_inverseWorldMatrix = std::make_unique<Matrix4>();
            m_worldMatrix->GetInverse(*m_inverseWorldMatrix);
        } else {
            // Dropping the cached matrix makes the function return null, which callers take to
            // mean that system space and world space are the same.
            m_inverseWorldMatrix.reset();
        }
        m_inverseStale = false;
    }
    return m_inverseWorldMatrix.get();
}

bool ParticleBase::IntersectScene(const Vector3& from, const Vector3& to, Vector3& point, Vector3& normal)
{
    // Passes the query on to the physics scene. Without a scene the answer is false and the point
    // and normal are left untouched.
    return m_physicsScene && m_physicsScene->IntersectSegment(from, to, &point, &normal);
}

void ParticleBase::MoveParticle(int i, int ms)
{
    Particle& particle = m_particles[i];
    if (particle.contact)
        return;
    const float dt = static_cast<float>(ms) * 0.001f;
    const Vector3 p(particle.transform.m[12], particle.transform.m[13], particle.transform.m[14]);
    // A reference, so velocity changes take effect at once, while the position stays in n until
    // the end of the function.
    Vector3& v = particle.velocity;

    Vector3 force = m_stepForce;
    Vector3 torque(0.0f, 0.0f, 0.0f);
    for (const ParticleActiveAttractor& attractor : m_activeAttractors) {
        const Vector3 d = Sub(attractor.position, p);
        force = Add(force, Scale(d, attractor.intensity / (d.Dot(d) + 0.001f)));
    }
    if (m_homeIntensity != 0.0f)
        force = Add(force, Scale(Sub(particle.home, p), m_homeIntensity));
    if (m_drift != 0.0f) {
        // The draws are named because C++ does not fix the order in which function arguments are
        // evaluated. The first draw goes to z and the last to x. With a drift of 2, a draw of 0.75
        // gives a force of 0.5 on its axis. Without drift nothing is drawn, which leaves the
        // random sequence unchanged.
        const float r1 = UniformRandom();
        const float r2 = UniformRandom();
        const float r3 = UniformRandom();
        force = Add(force, Vector3(m_drift * (r3 - 0.5f), m_drift * (r2 - 0.5f), m_drift * (r1 - 0.5f)));
    }
    if (m_damping != 0.0f)
        force = Sub(force, Scale(v, m_damping));
    // Only model particles turn in space; a quad has just its angle, which is not damped here.
    if (!m_textured && m_angularDamping != 0.0f)
        torque = Scale(particle.angularVelocity, -m_angularDamping);

    if (m_shape != 0) {
        // A physical particle takes its forces in its body; without a body there is nothing to move.
        if (particle.body) {
            // ODE adds these up on the body until the world is stepped, so ms plays no part for
            // physical particles. Forces carry the length scale of 0.01, torques are passed on as
            // they are.
            if (!IsZero(force))
                dBodyAddForce(particle.body, force.x * TO_PHYSICS, force.y * TO_PHYSICS, force.z * TO_PHYSICS);
            if (!IsZero(torque))
                dBodyAddTorque(particle.body, torque.x, torque.y, torque.z);
        }
        // Leaves before gravity is added, because the body already has its own gravity mode from
        // CreateParticlePhysics and would otherwise fall twice as a result.
        return;
    }

    if (m_gravity)
        force.z -= GRAVITY;
    Vector3 n = Add(p, Scale(v, dt));

    if (!m_textured) {
        const Vector3& w = particle.angularVelocity;
        // Turns each column of the rotation by its cross product with the angular velocity. This
        // is a first-order step that also stretches: a unit column turned at 1 radian per second
        // for 0.1 s gets a length of about 1.005.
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
        // Removes the stretching and skew the turn above leaves behind, which would otherwise
        // build up step by step and distort the drawn model. Particles that do not spin skip the
        // cost.
        if (!IsZero(particle.angularVelocity))
            particle.transform.OrthonormalizeRows();
    }

    const float c = m_contactCoefficient;
    bool hit = false;
    for (const ParticlePlane& plane : m_planes) {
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
        // Copies, because TransformPoint changes its argument in place and p and n are still
        // needed in system space.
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
                // The hit normal arrives in world coordinates while v is in system space, so it is
                // rotated back. Without a world matrix the two agree and it is used as it is.
                if (const Matrix4* inverse = InverseWorldMatrix())
                    normal = Rotate(*inverse, normal);
                // Scene surfaces have no friction settings of their own: a head-on hit at 100
                // units per second leaves at 40 when the contact coefficient is 1.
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
            // Moves the particle by one full box size to the opposite side: in a box from -50 to
            // 50, a particle at -51 comes back at 49. At most one box size is added per step.
            const Vector3 size = Sub(box.max, box.min);
            if (w.x < box.min.x)
                n.x += size.x;
            else if (w.x > box.max.x)
                n.x -= size.x;
            if (w.y < box.min.y)
                n.y += size.y;
            else if (w.y > box.max.y)
                n.y -= size.y;
            // Both modes leave the top open: a particle above the box's maximum z is neither
            // wrapped nor hidden.
            if (w.z < box.min.z)
                n.z += size.z;
        } else if (m_clip == 2) {
            // A box that was not set encloses nothing, and testing against it would hide every
            // particle.
            const bool set = box.min.x != BOX_UNSET && box.max.x != -BOX_UNSET;
            if (set && (w.x < box.min.x || w.x > box.max.x || w.y < box.min.y || w.y > box.max.y || w.z < box.min.z)) {
                // Hiding changes only the colour. The particle still takes its new position below
                // and can be counted again in the next step.
                SetHiddenColor(i);
                ++m_clippedCount;
            }
        }
    }

    if (hit && c <= REST_COEFFICIENT && v.Dot(v) < 1.0f)
        particle.contact = true;
    // Stored even when the particle has just come to rest, so it stays at the corrected position.
    particle.transform.m[12] = n.x;
    particle.transform.m[13] = n.y;
    particle.transform.m[14] = n.z;
}

bool ParticleBase::CanMoveQuadsTogether() const
{
    // Comparing typeid demands the exact class, so any subclass takes the slower path whether or
    // not it overrides something. Scene collision and clipping matter only with a physics scene,
    // just as in MoveParticle.
    return typeid(*this) == typeid(ParticleBase) && m_shape == 0 && m_textured && m_drift == 0.0f &&
           !(m_physicsScene && (m_sceneCollision || m_clip != 0));
}

void ParticleBase::MoveQuads(const int* ms)
{
    // The step's fields are copied once: the stores into the particles cannot change them, so they
    // stay in registers instead of being read again for every particle.
    QuadStep step;
    step.force = m_stepForce;
    step.attractors = m_activeAttractors.data();
    step.attractorCount = m_activeAttractors.size();
    step.planes = m_planes.data();
    step.planeCount = m_planes.size();
    step.spheres = m_spheres.data();
    step.sphereCount = m_spheres.size();
    step.homeIntensity = m_homeIntensity;
    step.damping = m_damping;
    step.gravity = m_gravity;
    step.billboardAngle = m_billboardAngle;
    step.contactCoefficient = m_contactCoefficient;
    // The caller's ms array needs one entry for each active particle, since both loops index it up
    // to this count.
    Particle* const particles = m_particles.data();
    const int count = m_activeCount;

    if (step.sphereCount != 0) {
        for (int i = 0; i < count; ++i)
            if (ms[i] != 0 && !particles[i].contact)
                MoveQuad(particles[i], ms[i], step);
        return;
    }
    // Four particles at a time through the lanes; the last few one by one.
    int i = 0;
    // With 10 active particles this handles 0 to 3 and 4 to 7, and the loop after it takes 8 and
    // 9.
    for (; i + 4 <= count; i += 4)
        MoveFourQuads(particles + i, ms + i, step);
    for (; i < count; ++i)
        if (ms[i] != 0 && !particles[i].contact)
            MoveQuad(particles[i], ms[i], step);
}

void ParticleBase::CreateParticlePhysics(int i)
{
    Particle& particle = m_particles[i];
    // The handles are overwritten without being destroyed, so an earlier body must go through
    // ReleaseParticlePhysics first. They stay null when there is no physics world, and
    // MoveParticle then leaves the particle where it is.
    particle.body = nullptr;
    particle.geometry = nullptr;
    ODEPhysics* physics = m_physicsScene ? m_physicsScene->GetPhysics() : nullptr;
    if (!physics || !physics->GetWorld() || m_shape < 1 || m_shape > 3)
        return;
    dMass mass;
    dMassSetZero(&mass);
    dBodyID body = dBodyCreate(physics->GetWorld());
    // Read once at birth: changing the system's gravity setting later does not reach bodies that
    // already exist.
    dBodySetGravityMode(body, m_gravity ? 1 : 0);
    const float* m = particle.transform.m;
    dBodySetPosition(body, m[12] * TO_PHYSICS, m[13] * TO_PHYSICS, m[14] * TO_PHYSICS);
    dMatrix3 rotation;
    // ODE stores rotations by rows, four numbers to a row, while the transform is stored by
    // columns. Row 0, column 1 is therefore rotation[1] here and m[4] there.
    for (int r = 0; r < 3; ++r) {
        rotation[r * 4 + 0] = m[r];
        rotation[r * 4 + 1] = m[4 + r];
        rotation[r * 4 + 2] = m[8 + r];
        rotation[r * 4 + 3] = 0.0;
    }
    dBodySetRotation(body, rotation);
    dBodySetLinearVel(body, particle.velocity.x * TO_PHYSICS, particle.velocity.y * TO_PHYSICS,
                      particle.velocity.z * TO_PHYSICS);
    // Radians per second contain no length, so this is not scaled.
    dBodySetAngularVel(body, particle.angularVelocity.x, particle.angularVelocity.y, particle.angularVelocity.z);
    // Joins the particle's size with the length scale: a radius of 10 at size 2 becomes 10 * 0.02
    // = 0.2 in the physics world.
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
    // Only shape 3 can get here, since the check at the top has turned away everything outside 1
    // to 3.
    default:
        dMassSetCapsule(&mass, BODY_DENSITY, CAPSULE_AXIS_Z, m_radius * s, m_length * s);
        geometry = dCreateCapsule(physics->GetSpace(), m_radius * s, m_length * s);
        break;
    }
    // Ties the collision shape to the body so that it follows the body's pose.
    dGeomSetBody(geometry, body);
    // The mass follows from density and volume, not from the particle's inverse mass: a cube 100
    // units wide at size 1 is 1 * 1 * 1 in the physics world and weighs 5.
    dBodySetMass(body, &mass);
    particle.body = body;
    particle.geometry = geometry;
}

void ParticleBase::ReleaseParticlePhysics(int i)
{
    Particle& particle = m_particles[i];
    // Destroying an ODE body only detaches its geometry, so the geometry needs its own call.
    // Clearing both handles afterwards makes a repeated call do nothing.
    if (particle.body)
        dBodyDestroy(particle.body);
    if (particle.geometry)
        dGeomDestroy(particle.geometry);
    particle.body = nullptr;
    particle.geometry = nullptr;
}

void ParticleBase::AddNamedFields()
{
    if (!m_fieldSource)
        return;
    const std::vector<ParticleNamedForce>& forces = m_fieldSource->GetNamedForces();
    const std::vector<ParticleNamedAttractor>& attractors = m_fieldSource->GetNamedAttractors();
    // Every match counts: two fields sharing a name both act, and a name listed twice applies its
    // fields twice. The results are added to the step's force and attractors, so those must
    // already be set up for this step.
    for (const std::array<char, 8>& name : m_externalNames) {
        for (const ParticleNamedForce& force : forces) {
            if (std::strncmp(force.name, name.data(), 8) != 0)
                continue;
            Vector3 f(force.vector[0], force.vector[1], force.vector[2]);
            // The named force is given in world directions but particles move in system space.
            // Only the rotation part is applied, as a direction has no position.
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

int ParticleBase::SyncFromPhysics()
{
    // Particles of shape 0 already hold their own pose, so there is nothing to copy.
    if (m_shape == 0)
        return 0;
    for (int i = 0; i < m_activeCount; ++i) {
        Particle& particle = m_particles[i];
        if (!particle.body)
            continue;
        // ODE returns pointers into the body itself, so the values are copied out here while the
        // body exists.
        const dReal* position = dBodyGetPosition(particle.body);
        const dReal* rotation = dBodyGetRotation(particle.body);
        const dReal* velocity = dBodyGetLinearVel(particle.body);
        const dReal* spin = dBodyGetAngularVel(particle.body);
        float* m = particle.transform.m;
        // Undoes the row and column swap of CreateParticlePhysics and skips the unused fourth
        // number of each row.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[4 * c + r] = static_cast<float>(rotation[r * 4 + c]);
        // Back to scene units: 1.5 in the physics world becomes 150. The next MoveParticle
        // measures attractor and home distances from this position.
        m[12] = static_cast<float>(position[0]) * FROM_PHYSICS;
        m[13] = static_cast<float>(position[1]) * FROM_PHYSICS;
        m[14] = static_cast<float>(position[2]) * FROM_PHYSICS;
        particle.velocity.Set(static_cast<float>(velocity[0]) * FROM_PHYSICS,
                              static_cast<float>(velocity[1]) * FROM_PHYSICS,
                              static_cast<float>(velocity[2]) * FROM_PHYSICS);
        particle.angularVelocity.Set(static_cast<float>(spin[0]), static_cast<float>(spin[1]),
                                     static_cast<float>(spin[2]));
    }
    // Counts all active particles, including those skipped above for having no body.
    return m_activeCount;
}
