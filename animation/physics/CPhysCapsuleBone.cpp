/*
 * Gives a physics bone a capsule shape and keeps what follows from that shape in step. Centre of
 * mass, axis and radius are the inputs; SetAxis and UpdateEnds derive length, ends and axis frame
 * from them, and Finish carries mass on into inertia, the contact spring and the parent joint. For
 * motion, UpdateWorldEnds turns the local ends into world positions and velocities, which capsule
 * contact and the debug drawing read, so it has to run after the world transform and velocity
 * change and before either of those. The rest reads and writes the shape and spring blocks, and
 * fits one capsule around several merged bones.
 */
#include "animation/physics/CPhysCapsuleBone.h"

#include "animation/physics/CPhysForce.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/PhysConstants.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Quaternion.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

using physmath::ClosestSegmentPoints;
using physmath::Cross;
using physmath::Diff;
using physmath::Rotated;
using physmath::RotatedBack;
using physmath::Scaled;
using physmath::Sum;

namespace {

enum { KW_BEGIN_DIMENSIONS = 1, KW_AXIS, KW_RADIUS, KW_END_DIMENSIONS };
enum { KW_BEGIN_COLLISION_INFO = 1, KW_SPRING, KW_COLLISION_K, KW_COLLISION_C, KW_RIGIDITY, KW_DAMPING,
       KW_END_COLLISION_INFO };
// These numbers have to match the ids in PhysBoneTypeTable, which is shared with the root bone.
enum { KW_BONE_TYPE = 1, KW_ROOT_BONE, KW_CAPSULE };

KeywordTable& DimensionsTable()
{
    static KeywordTable table{{KW_BEGIN_DIMENSIONS, "BEGIN_DIMENSIONS"}, {KW_AXIS, "AXIS"}, {KW_RADIUS, "RADIUS"},
                              {KW_END_DIMENSIONS, "END_DIMENSIONS"}};
    return table;
}

KeywordTable& CollisionInfoTable()
{
    static KeywordTable table{{KW_BEGIN_COLLISION_INFO, "BEGIN_COLLISION_INFO"}, {KW_SPRING, "SPRING"},
                              {KW_COLLISION_K, "COLLISION_K"}, {KW_COLLISION_C, "COLLISION_C"},
                              {KW_RIGIDITY, "RIGIDITY"}, {KW_DAMPING, "DAMPING"},
                              {KW_END_COLLISION_INFO, "END_COLLISION_INFO"}};
    return table;
}

// One edit changes the length by a full step and the radius by half a step, so length and diameter
// both move by 1.
constexpr float EDIT_STEP = 1.0f;

// Rotation whose third column is the direction; identity for a zero direction.
Matrix3 FrameOf(const Vector3& direction)
{
    // A zero or non-finite direction has no usable rotation, so it is caught before
    // MakeRotationToZ.
    if (direction.Length() == 0.0f || !std::isfinite(direction.Length()))
        return MATRIX3_IDENTITY;
    Matrix3 toZ, frame;
    toZ.MakeRotationToZ(direction);
    frame.SetTranspose(toZ);
    return frame;
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

CPhysCapsuleBone::CPhysCapsuleBone(CPhysBody* body_, CPhysJoint* parentJoint_) : CPhysBone(body_, parentJoint_)
{
    // The base constructor has already set the mass that the contact spring is built from here.
    ResetCapsule();
}

void CPhysCapsuleBone::ResetCapsule()
{
    // The copy methods test this tag before they cast a CPhysBone to a capsule.
    kind = phys::BONE_CAPSULE;
    animLink = nullptr;
    radius = 1.0f;
    SetAxis(Vector3(0, 0, 1));
    lowerEnd.Set(0, 0, 0);
    collisionSpring = CPhysJointSpring(mass, 1.5f, 0.3f);
}

// Replaces the axis about a fixed centre of mass: both ends move. A caller that also moves the
// centre must do so first, because the ends are computed here from the current centre. Mass and
// inertia stay as they were until they are recomputed.
void CPhysCapsuleBone::SetAxis(const Vector3& a)
{
    axis = a;
    length = axis.Length();
    UpdateEnds();
    axisFrame = FrameOf(axis);
}

// The ends lie half an axis either side of the centre: centre (0, 0, 5) with axis (0, 0, 10) gives
// (0, 0, 0) and (0, 0, 10).
void CPhysCapsuleBone::UpdateEnds()
{
    const Vector3 half = Scaled(axis, 0.5f);
    lowerEnd = Diff(centerOfMass, half);
    upperEnd = Sum(centerOfMass, half);
}

// Turns the principal moments from the capsule's own frame into the bone frame as F * D * F^T,
// where F is axisFrame. It needs a current axisFrame and principalInertia, and the spatial inertia
// is rebuilt last because it depends on the result.
void CPhysCapsuleBone::UpdateInertiaFrame()
{
    Matrix3 diagonal, product;
    diagonal.SetDiagonal(principalInertia);
    product.Multiply(axisFrame, diagonal);
    inertia.MultiplyTransposed(product, axisFrame);
    ComputeSpatialInertia();
}

void CPhysCapsuleBone::SetDefaultShape()
{
    CPhysBone::SetDefaultShape();
    radius = 10.0f;
    // An axis of twice the centre puts the lower end at the bone origin and the upper end at twice
    // the centre. The mass is computed after this, since it depends on length and radius.
    SetAxis(Scaled(centerOfMass, 2.0f));
    SetMassFromDensity(phys::DEFAULT_DENSITY);
    Finish();
}

int CPhysCapsuleBone::Read(Loader& loader)
{
    // The spring takes its inertia from the mass, which is only settled once the whole bone has
    // been read.
    const int result = CPhysBone::Read(loader);
    if (result == 0)
        collisionSpring.SetInertia(mass);
    return result;
}

int CPhysCapsuleBone::Write(MDSOutStream& writer) const
{
    return CPhysBone::Write(writer);
}

void CPhysCapsuleBone::WriteBoneType(MDSOutStream& writer) const
{
    writer.SetKeywordTable(PhysBoneTypeTable());
    writer.WriteKeyword(KW_BONE_TYPE);
    writer.WriteKeyword(KW_CAPSULE);
    writer.NewLine();
}

void CPhysCapsuleBone::GrowRadius()
{
    radius += 0.5f * EDIT_STEP;
}

void CPhysCapsuleBone::ShrinkRadius()
{
    // Stops at 0.5, so repeated edits can't bring the radius to zero: 1.2 goes to 0.7, then to
    // 0.5.
    radius = std::max(radius - 0.5f * EDIT_STEP, 0.5f);
}

void CPhysCapsuleBone::ExtendUpperEnd()
{
    Vector3 dir = axis;
    dir.Normalize();
    // Moving the centre by half of what the axis gains holds the lower end still. From centre (0,
    // 0, 5) and axis (0, 0, 10), the centre becomes 5.5 and the axis 11, so the ends are at 0 and
    // 11.
    centerOfMass = Sum(centerOfMass, Scaled(dir, 0.5f * EDIT_STEP));
    SetAxis(Sum(axis, Scaled(dir, EDIT_STEP)));
}

void CPhysCapsuleBone::ShortenUpperEnd()
{
    // Below two steps the edit is ignored, so shortening leaves at least one step of length: 2
    // becomes 1, while 1.9 stays.
    if (length < 2.0f * EDIT_STEP)
        return;
    Vector3 dir = axis;
    dir.Normalize();
    centerOfMass = Diff(centerOfMass, Scaled(dir, 0.5f * EDIT_STEP));
    SetAxis(Diff(axis, Scaled(dir, EDIT_STEP)));
}

void CPhysCapsuleBone::ExtendLowerEnd()
{
    Vector3 dir = axis;
    dir.Normalize();
    // The centre moves against the axis here, so the upper end is the one that stays put.
    centerOfMass = Diff(centerOfMass, Scaled(dir, 0.5f * EDIT_STEP));
    SetAxis(Sum(axis, Scaled(dir, EDIT_STEP)));
}

void CPhysCapsuleBone::ShortenLowerEnd()
{
    if (length < 2.0f * EDIT_STEP)
        return;
    Vector3 dir = axis;
    dir.Normalize();
    centerOfMass = Sum(centerOfMass, Scaled(dir, 0.5f * EDIT_STEP));
    SetAxis(Diff(axis, Scaled(dir, EDIT_STEP)));
}

void CPhysCapsuleBone::RotateAxis(const Quaternion& q)
{
    Quaternion n = q;
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z + n.w * n.w);
    // Written as a negated test so that a NaN length is refused along with zero; the axis then
    // stays unchanged.
    if (!(len > 0.0f) || !std::isfinite(len))
        return;
    n.Normalize();
    Matrix3 m;
    m.FromQuaternion(n);
    // Only the axis turns, so the capsule pivots about its centre of mass and not about the bone
    // origin.
    SetAxis(Rotated(m, axis));
}

// Keeps the length and replaces the direction with a positive coordinate axis: (1, 2, 3) becomes
// (0, 0, 3.74).
void CPhysCapsuleBone::SnapAxis()
{
    const float x = axis.x, y = axis.y, z = axis.z;
    if (x < z && z >= y)
        SetAxis(Vector3(0, 0, length));
    else if ((x < z && z < y) || (x >= z && x < y))
        SetAxis(Vector3(0, length, 0));
    else
        SetAxis(Vector3(length, 0, 0));
}

void CPhysCapsuleBone::SetCenterOfMass(const Vector3& c)
{
    centerOfMass = c;
    UpdateEnds();
}

// Second half of a double dispatch: the other bone's override picks the test, and the base version
// answers false, so a capsule never collides with the root bone.
bool CPhysCapsuleBone::Collide(CPhysBone& other)
{
    return other.CollideWithCapsule(*this);
}

bool CPhysCapsuleBone::CollideWithForce(CPhysForce& force)
{
    return force.CollideCapsule(*this);
}

// Treats the capsules as segments with a radius, finds the closest points and applies equal and
// opposite spring and damper forces there. Returns true on contact. World ends, axes and
// velocities of both bones must be current.
bool CPhysCapsuleBone::CollideWithCapsule(CPhysCapsuleBone& b)
{
    CPhysCapsuleBone& a = *this;
    float s = 0.0f, t = 0.0f;
    ClosestSegmentPoints(a.worldLowerEnd, a.worldAxis, b.worldLowerEnd, b.worldAxis, s, t);
    const Vector3 pa = Sum(a.worldLowerEnd, Scaled(a.worldAxis, s));
    const Vector3 pb = Sum(b.worldLowerEnd, Scaled(b.worldAxis, t));
    Vector3 d = Diff(pa, pb);
    const float dist = d.Length();
    // Negative when the capsules overlap: radii 2 and 3 at distance 4 give -1. The negated test
    // below also drops a NaN distance.
    const float penetration = dist - a.radius - b.radius;
    if (!(penetration <= 0.0f))
        return false;
    // The softer of the two springs governs the contact; on equal stiffness b's is taken.
    const CPhysJointSpring& spring = a.collisionSpring.K() < b.collisionSpring.K() ? a.collisionSpring : b.collisionSpring;
    const float k = spring.K(), c = spring.C();
    // Crossing axes: push A away from B's centre of mass, or upward when that is here too.
    const Vector3 n = physmath::ContactDirection(d, dist, [&] {
        Vector3 centreB;
        b.worldTransform.TransformPoint(b.centerOfMass, centreB);
        return Diff(pa, centreB);
    });
    // The minus sign turns the negative overlap into a push on A along n, away from B: an overlap
    // of -1 with k = 10 gives 10.
    const Vector3 elastic = Scaled(n, -k * penetration);
    // Velocity of the contact point: that of the lower end plus the angular velocity crossed with
    // the offset along the axis.
    const Vector3 va = Sum(a.worldLowerEndVelocity, Cross(a.velocityWorld.top, Scaled(a.worldAxis, s)));
    const Vector3 vb = Sum(b.worldLowerEndVelocity, Cross(b.velocityWorld.top, Scaled(b.worldAxis, t)));
    // Damping acts on the whole relative velocity, sideways motion included, and not only on the
    // part along n.
    const Vector3 force = Sum(elastic, Scaled(Diff(vb, va), c));
    // Contact is still reported, but a non-finite force is kept out of the bones' accumulators.
    if (!Finite(force))
        return true;
    // Force and lever arm are both given in the bone's own frame: E turns the world force into it,
    // and the arm is the same point s along the local axis.
    a.AddForceAtLeverArm(Rotated(a.worldTransform.E, force), Sum(a.lowerEnd, Scaled(a.axis, s)));
    b.AddForceAtLeverArm(Rotated(b.worldTransform.E, Scaled(force, -1.0f)), Sum(b.lowerEnd, Scaled(b.axis, t)));
    return true;
}

// Lengths scale by s and mass by its cube, so the moments grow by the fifth power: s = 2 makes
// mass 8 times and inertia 32 times as large. Inertia is recomputed only after radius, length and
// mass have all changed.
void CPhysCapsuleBone::Scale(float s)
{
    radius *= s;
    centerOfMass = Scaled(centerOfMass, s);
    SetAxis(Scaled(axis, s));
    mass *= s * s * s;
    ComputeInertia();
    const float previous = collisionSpring.Inertia();
    collisionSpring.SetMode(CPhysJointSpring::RIGIDITY_MODE);
    collisionSpring.SetInertia(previous * s * s * s);
}

// Distance from the bone origin to the farthest point of the capsule: ends 3 and 8 away with
// radius 2 give 10.
float CPhysCapsuleBone::GetEndReach() const
{
    return std::max(lowerEnd.Length(), upperEnd.Length()) + radius;
}

// Accepts AXIS and RADIUS in any order, the last one winning on repeats, and leaves a value that
// isn't given as it was. On failure it returns -1, but values read before that point stay applied.
int CPhysCapsuleBone::ReadDimensions(Loader& loader)
{
    loader.SetKeywordTable(DimensionsTable());
    if (loader.ReadKeyword() != KW_BEGIN_DIMENSIONS) {
        loader.PushBack();
        return -1;
    }
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_AXIS: {
            Vector3 a;
            a.x = loader.ReadFloat();
            a.y = loader.ReadFloat();
            a.z = loader.ReadFloat();
            if (!Finite(a))
                return -1;
            SetAxis(a);
            break;
        }
        case KW_RADIUS: {
            const float r = loader.ReadFloat();
            // Zero is a valid radius; negative, NaN and infinite ones fail the block.
            if (!(r >= 0.0f) || !std::isfinite(r))
                return -1;
            radius = r;
            break;
        }
        case KW_END_DIMENSIONS:
            return 0;
        default:
            loader.PushBack();
            return -1;
        }
    }
}

void CPhysCapsuleBone::WriteDimensions(MDSOutStream& writer) const
{
    writer.SetKeywordTable(DimensionsTable());
    writer.WriteKeywordLine(KW_BEGIN_DIMENSIONS);
    writer.IncIndent();
    const float a[3] = {axis.x, axis.y, axis.z};
    writer.WriteKeywordVector(KW_AXIS, a);
    writer.WriteKeywordFloat(KW_RADIUS, radius);
    writer.DecIndent();
    writer.WriteKeywordLine(KW_END_DIMENSIONS);
}

// Reads either a nested SPRING block or loose keywords. A spring block that was read successfully
// overrides loose values, which are only applied at the end keyword.
int CPhysCapsuleBone::ReadCollisionInfo(Loader& loader)
{
    loader.SetKeywordTable(CollisionInfoTable());
    if (loader.ReadKeyword() != KW_BEGIN_COLLISION_INFO) {
        loader.PushBack();
        return -1;
    }
    float k = 0.0015f, c = 0.00225f, rigidity = 1.5f, damping = 0.3f;
    bool kGiven = false, cGiven = false, rigidityGiven = false, dampingGiven = false, springRead = false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_SPRING:
            if (collisionSpring.Read(loader) == 0)
                springRead = true;
            // The nested spring reader may have installed its own keyword table, so this block's
            // table is put back before the next keyword.
            loader.SetKeywordTable(CollisionInfoTable());
            break;
        case KW_COLLISION_K:
            k = loader.ReadFloat();
            kGiven = true;
            break;
        case KW_COLLISION_C:
            c = loader.ReadFloat();
            cGiven = true;
            break;
        case KW_RIGIDITY:
            rigidity = loader.ReadFloat();
            rigidityGiven = true;
            break;
        case KW_DAMPING:
            damping = loader.ReadFloat();
            dampingGiven = true;
            break;
        case KW_END_COLLISION_INFO:
            if (springRead)
                return 0;
            // A complete pair given alone selects its own mode: stiffness and damping constants
            // here, rigidity and damping ratio in the next branch.
            if (kGiven && cGiven && !rigidityGiven && !dampingGiven) {
                collisionSpring.SetMode(CPhysJointSpring::KC_MODE);
                collisionSpring.SetK(k);
                collisionSpring.SetC(c);
            } else if (rigidityGiven && dampingGiven && !kGiven && !cGiven) {
                collisionSpring.SetMode(CPhysJointSpring::RIGIDITY_MODE);
                collisionSpring.SetRigidity(rigidity);
                collisionSpring.SetDampingRatio(damping);
            } else {
                // For a mixed or partial set, rigidity and ratio go in first, with 1.5 and 0.3
                // standing in for missing ones, and given constants are laid over them. A lone
                // COLLISION_K is thus applied on top of 1.5 and 0.3.
                collisionSpring.SetRigidity(rigidity);
                collisionSpring.SetDampingRatio(damping);
                if (kGiven)
                    collisionSpring.SetK(k);
                if (cGiven)
                    collisionSpring.SetC(c);
            }
            return 0;
        default:
            loader.PushBack();
            return -1;
        }
    }
}

void CPhysCapsuleBone::WriteCollisionInfo(MDSOutStream& writer) const
{
    writer.SetKeywordTable(CollisionInfoTable());
    writer.WriteKeywordLine(KW_BEGIN_COLLISION_INFO);
    writer.IncIndent();
    // The spring is written in the SPRING form only, so a block read from loose keywords is saved
    // as a nested one.
    collisionSpring.WriteBlock(writer, KW_SPRING, CollisionInfoTable());
    writer.DecIndent();
    writer.WriteKeywordLine(KW_END_COLLISION_INFO);
}

// Uses the larger of the cylinder's and the sphere's mass, so a short bone doesn't become too
// light. The sphere wins while length is under 4/3 of the radius: radius 3 and length 3 give 36 pi
// against 27 pi, times density.
void CPhysCapsuleBone::SetMassFromDensity(float density)
{
    // With neither length nor radius both volumes are zero, so a mass of 1 is used.
    if (length <= 0.0f && radius <= 0.0f) {
        mass = 1.0f;
        return;
    }
    const double pi = 3.14159265358979323846;
    const double r = radius;
    const double cylinder = pi * r * r * density * length;
    const double sphere = 4.0 / 3.0 * pi * r * r * r * density;
    mass = float(std::max(cylinder, sphere));
}

// Moments of a solid cylinder, with z along the capsule axis to match axisFrame. Mass 12, length 2
// and radius 1 give 4 + 3 = 7 across the axis and 6 about it.
void CPhysCapsuleBone::ComputeInertia()
{
    const float side = mass * length * length / 12.0f + mass * radius * radius / 4.0f;
    principalInertia.Set(side, side, mass * radius * radius / 2.0f);
    UpdateInertiaFrame();
}

// Call this once shape and mass are settled. It doesn't compute the mass, only what depends on it.
void CPhysCapsuleBone::Finish()
{
    ComputeInertia();
    UpdateEnds();
    collisionSpring.SetInertia(mass);
    if (parentJoint)
        parentJoint->UpdateLimitInertia();
}

void CPhysCapsuleBone::CopyDimensions(const CPhysBone& other)
{
    if (other.kind != phys::BONE_CAPSULE)
        return;
    const auto& capsule = static_cast<const CPhysCapsuleBone&>(other);
    radius = capsule.radius;
    // The centre isn't copied, so the ends are laid out around this bone's own centre.
    SetAxis(capsule.axis);
}

void CPhysCapsuleBone::CopyCollisionInfo(const CPhysBone& other)
{
    if (other.kind != phys::BONE_CAPSULE)
        return;
    const auto& capsule = static_cast<const CPhysCapsuleBone&>(other);
    collisionSpring.CopyFrom(capsule.collisionSpring);
    collisionFriction = capsule.collisionFriction;
    collisionMargin = capsule.collisionMargin;
}

// Adds both ends, moved into the merged bone's frame, each with the radius that FitToPoints must
// enclose.
void CPhysCapsuleBone::AddEndPoints(std::vector<SPhysMergeRecord::Point>& points, const SpatialTransform& transform) const
{
    Vector3 p;
    transform.TransformPoint(lowerEnd, p);
    points.push_back({p, radius});
    transform.TransformPoint(upperEnd, p);
    points.push_back({p, radius});
}

void CPhysCapsuleBone::AccumulateSpring(SPhysMergeRecord& record) const
{
    const float rigidity = collisionSpring.Rigidity();
    record.rigiditySum += rigidity;
    record.maxRigidity = std::max(record.maxRigidity, rigidity);
    record.dampingSum += collisionSpring.DampingRatio();
}

// Fits the capsule to the gathered points, along the line from the bone origin towards their sum.
// For (0, 0, 2) with radius 1 and (0, 0, 10) with radius 2 the result is axis (0, 0, 10), centre
// (0, 0, 5) and radius 2. The mass must already be set, as the spring takes its inertia from it.
void CPhysCapsuleBone::FitToPoints(const SPhysMergeRecord& record)
{
    // The count divides the damping sum, so an empty record leaves the spring alone. Damping is
    // averaged, while rigidity takes the stiffest bone's value.
    if (record.boneCount > 0) {
        collisionSpring.SetMode(CPhysJointSpring::RIGIDITY_MODE);
        collisionSpring.SetDampingRatio(record.dampingSum / float(record.boneCount));
        collisionSpring.SetRigidity(record.maxRigidity);
        collisionSpring.SetInertia(mass);
    }
    Vector3 d(0, 0, 0);
    for (const auto& point : record.points)
        d.AddAssign(point.position);
    // Points that cancel out, or no points, give no direction, so x is used.
    if (d.Normalize() == 0.0f)
        d.Set(1, 0, 0);
    // Both limits start at zero, so the fitted segment always includes the bone origin, even when
    // every point lies to one side.
    float tmin = 0.0f, tmax = 0.0f, reach = 0.0f;
    for (const auto& point : record.points) {
        const float t = point.position.Dot(d);
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
        // Distance from the line plus the point's own radius; the largest becomes the capsule
        // radius.
        reach = std::max(reach, Diff(point.position, Scaled(d, t)).Length() + point.radius);
    }
    radius = reach;
    centerOfMass = Scaled(d, tmin + (tmax - tmin) / 2.0f);
    SetAxis(Scaled(d, tmax - tmin));
}

void CPhysCapsuleBone::TransformAxis(const Matrix3& m)
{
    SetAxis(Rotated(m, axis));
}

void CPhysCapsuleBone::UpdateWorldEnds()
{
    const Matrix3& e = worldTransform.E;
    const Vector3& position = worldTransform.r;
    // E maps world to bone, so the inverse rotation is used. These are offsets from the bone
    // origin without its position, which is what the cross products below need.
    const Vector3 lower = RotatedBack(e, lowerEnd), upper = RotatedBack(e, upperEnd);
    worldLowerEnd = Sum(lower, position);
    worldUpperEnd = Sum(upper, position);
    const Vector3& w = velocityWorld.top;
    worldLowerEndVelocity = Sum(Cross(w, lower), velocityWorld.bottom);
    worldUpperEndVelocity = Sum(Cross(w, upper), velocityWorld.bottom);
    worldAxis = RotatedBack(e, axis);
}

namespace {

// A cylinder of the radius along +z from 0 to length, slices x stacks quads.
void DrawCylinder(float r, float length, int slices, int stacks)
{
    for (int k = 0; k < stacks; ++k) {
        const float z0 = length * float(k) / float(stacks), z1 = length * float(k + 1) / float(stacks);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            const float a = 2.0f * float(M_PI) * float(i) / float(slices);
            glVertex3f(r * std::cos(a), r * std::sin(a), z0);
            glVertex3f(r * std::cos(a), r * std::sin(a), z1);
        }
        glEnd();
    }
}

// Stacks run from the south pole at -pi/2 to the north pole at +pi/2; the extra vertex pair at i =
// slices closes each ring.
void DrawSphere(float r, int slices, int stacks)
{
    for (int k = 0; k < stacks; ++k) {
        const float p0 = float(M_PI) * (float(k) / float(stacks) - 0.5f);
        const float p1 = float(M_PI) * (float(k + 1) / float(stacks) - 0.5f);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            const float a = 2.0f * float(M_PI) * float(i) / float(slices);
            glVertex3f(r * std::cos(p0) * std::cos(a), r * std::cos(p0) * std::sin(a), r * std::sin(p0));
            glVertex3f(r * std::cos(p1) * std::cos(a), r * std::cos(p1) * std::sin(a), r * std::sin(p1));
        }
        glEnd();
    }
}

} // namespace

void CPhysCapsuleBone::DebugDraw(bool drawGeometry, bool drawAxes, bool drawTree) const
{
    if (drawGeometry) {
        glPushMatrix();
        MultiplyWorldMatrix();
        glTranslatef(lowerEnd.x, lowerEnd.y, lowerEnd.z);
        const Matrix3& f = axisFrame;
        // OpenGL expects columns one after another, so the third column, the capsule axis, takes
        // the cylinder's z there.
        const float frame[16] = {f.m[0], f.m[1], f.m[2], 0, f.m[3], f.m[4], f.m[5], 0, f.m[6], f.m[7], f.m[8], 0, 0, 0, 0, 1};
        glMultMatrixf(frame);
        glColor3fv(colour);
        DrawCylinder(radius, length, 10, 10);
        glPopMatrix();
        glPushMatrix();
        // The sphere is placed from the stored world end, so the bone matrix is popped first;
        // otherwise the transform would be applied twice.
        glTranslatef(worldUpperEnd.x, worldUpperEnd.y, worldUpperEnd.z);
        glColor3f(0.5f * colour[0], 0.5f * colour[1], colour[2]);
        DrawSphere(radius, 10, 10);
        glPopMatrix();
    }
    if (!drawAxes && !drawTree)
        return;
    glPushMatrix();
    MultiplyWorldMatrix();
    glTranslatef(centerOfMass.x, centerOfMass.y, centerOfMass.z);
    // One glBegin spans both options, so the helpers called inside it may only issue colours and
    // vertices, not matrix changes.
    glBegin(GL_LINES);
    if (drawAxes) {
        DrawAxes(1.5f * radius);
        glColor3f(0.9f, 0.0f, 0.9f);
        glVertex3f(-axis.x / 2, -axis.y / 2, -axis.z / 2);
        glVertex3f(axis.x / 2, axis.y / 2, axis.z / 2);
    }
    if (drawTree)
        DrawTreeLines();
    glEnd();
    glPopMatrix();
}
