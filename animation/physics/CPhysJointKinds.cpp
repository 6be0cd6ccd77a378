/*
 * Computes how a child bone moves against its parent through a free, ball-socket or hinge joint,
 * and loads, saves, copies and enforces the limits of the last two. Coordinates, rates and
 * accelerations sit in the body's state arrays behind m_x, m_v and m_a; the joints keep only
 * values derived from them, which go stale when the state changes. In a step, VelocityStep sets
 * the relative velocity, limits and drives add to torque, FactorStep inverts the inertia about the
 * joint's free axes, InertiaStep and then BiasStep build what the parent feels, and
 * AccelerationStep writes m_a. A locked or frozen joint takes the same passes as a rigid link.
 */
#include "animation/physics/CPhysJointKinds.h"

#include "animation/physics/CPhysBone.h"
#include "animation/physics/PhysConstants.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/PlanarGeometry.h"

#include <algorithm>
#include <cmath>

using physmath::Diff;
using physmath::Rotated;
using physmath::RotatedBack;
using physmath::Scaled;
using physmath::Sum;

namespace {

// The values must match the numbering of PhysJointTypeTable, which is defined elsewhere and handed
// to the writer in WriteJointKind.
enum { KW_JOINT_TYPE = 1, KW_SIX_DOF, KW_BALL_SOCKET, KW_HINGE };

enum { KW6_BEGIN_LIMITS = 1, KW6_END_LIMITS };

enum {
    KWB_BEGIN_LIMITS = 1, KWB_SWING_LIMITS, KWB_SWING_LIMITS_K, KWB_SWING_LIMITS_C, KWB_SWING_MIN, KWB_SWING_MAX,
    KWB_TWIST_LIMITS, KWB_TWIST_LIMITS_K, KWB_TWIST_LIMITS_C, KWB_TWIST_MIN, KWB_TWIST_MAX, KWB_END_LIMITS
};

enum { KWH_BEGIN_LIMITS = 1, KWH_FREE_LIMITS_K, KWH_FREE_LIMITS_C, KWH_ANGLE_LIMITS, KWH_ANGLE_MIN, KWH_ANGLE_MAX,
       KWH_END_LIMITS };

// Built on the first call, so the table does not depend on the order in which static objects of
// different source files are initialised. The other two limit tables work the same way.
KeywordTable& SixDofLimitsTable()
{
    static KeywordTable table{{KW6_BEGIN_LIMITS, "BEGIN_LIMITS"}, {KW6_END_LIMITS, "END_LIMITS"}};
    return table;
}

KeywordTable& BallLimitsTable()
{
    static KeywordTable table{{KWB_BEGIN_LIMITS, "BEGIN_LIMITS"}, {KWB_SWING_LIMITS, "SWING_LIMITS"},
                              {KWB_SWING_LIMITS_K, "SWING_LIMITS_K"}, {KWB_SWING_LIMITS_C, "SWING_LIMITS_C"},
                              {KWB_SWING_MIN, "SWING_MIN"}, {KWB_SWING_MAX, "SWING_MAX"},
                              {KWB_TWIST_LIMITS, "TWIST_LIMITS"}, {KWB_TWIST_LIMITS_K, "TWIST_LIMITS_K"},
                              {KWB_TWIST_LIMITS_C, "TWIST_LIMITS_C"}, {KWB_TWIST_MIN, "TWIST_MIN"},
                              {KWB_TWIST_MAX, "TWIST_MAX"}, {KWB_END_LIMITS, "END_LIMITS"}};
    return table;
}

KeywordTable& HingeLimitsTable()
{
    static KeywordTable table{{KWH_BEGIN_LIMITS, "BEGIN_LIMITS"}, {KWH_FREE_LIMITS_K, "FREE_LIMITS_K"},
                              {KWH_FREE_LIMITS_C, "FREE_LIMITS_C"}, {KWH_ANGLE_LIMITS, "ANGLE_LIMITS"},
                              {KWH_ANGLE_MIN, "ANGLE_MIN"}, {KWH_ANGLE_MAX, "ANGLE_MAX"},
                              {KWH_END_LIMITS, "END_LIMITS"}};
    return table;
}

// Double precision, because the limit check in ReadLimits compares against a bound only 1e-6 wider
// than pi.
constexpr double PI_D = 3.14159265358979323846;
constexpr float RAD_TO_DEG = 57.29577951308232f;


SpatialVector Add(const SpatialVector& a, const SpatialVector& b)
{
    return SpatialVector(Sum(a.top, b.top), Sum(a.bottom, b.bottom));
}

SpatialVector Subtract(const SpatialVector& a, const SpatialVector& b)
{
    return SpatialVector(Diff(a.top, b.top), Diff(a.bottom, b.bottom));
}

SpatialVector Apply(const SpatialMatrix& m, const SpatialVector& v)
{
    SpatialVector out;
    m.Transform(v, out);
    return out;
}

// The order of the factors matters: a rate vector multiplied on the left of q is in the joint
// frame (six-DOF), one multiplied on the right is in the child frame (ball-socket).
Quaternion Product(const Quaternion& a, const Quaternion& b)
{
    Quaternion q = a;
    q.Multiply(b);
    return q;
}

Quaternion Pure(const Vector3& v) { return Quaternion(v.x, v.y, v.z, 0.0f); }

// Rounding can leave a unit quaternion's component at 1.0000001, for which acos and asin return
// NaN. A NaN argument passes through unchanged.
float ClampUnit(float x) { return std::clamp(x, -1.0f, 1.0f); }

// The state's four values w, x, y, z as a quaternion and its conjugate.
void ReadQuaternion(const float* x, Quaternion& q, Quaternion& conjugate)
{
    // The state keeps w first while the Quaternion constructor takes it last, hence the shifted
    // indices.
    q = Quaternion(x[1], x[2], x[3], x[0]);
    conjugate = Quaternion(-x[1], -x[2], -x[3], x[0]);
}

// Half the sum a + b: a quaternion's rate or acceleration from its products with the angular terms.
Quaternion HalfSum(const Quaternion& a, const Quaternion& b)
{
    return Quaternion(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z), 0.5f * (a.w + b.w));
}

// The quaternion as the state's four values w, x, y, z.
void StoreQuaternion(float* x, const Quaternion& q)
{
    x[0] = q.w;
    x[1] = q.x;
    x[2] = q.y;
    x[3] = q.z;
}

// Stores the conjugate of rho. The joint transform is built from the conjugate of the state
// quaternion, so after this call the transform's rotation is rho itself.
void StoreConjugate(float* x, const Quaternion& rho)
{
    x[0] = rho.w;
    x[1] = -rho.x;
    x[2] = -rho.y;
    x[3] = -rho.z;
}

// Renormalises the four values w, x, y, z and removes the rate's component along them. True when
// the length had drifted by more than the bound (at least it, when inclusive); a zero quaternion
// becomes the identity and counts as drifted.
bool NormalizeQuaternion(float* x, float* v, float bound, bool inclusive)
{
    // Example with bound 0.1: a length of 1.05 is corrected silently, a length of 1.2 is corrected
    // and reported.
    const float n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]);
    bool failed;
    if (!(n > 0.0f) || !std::isfinite(n)) {
        x[0] = 1.0f;
        x[1] = x[2] = x[3] = 0.0f;
        failed = true;
    } else {
        const float drift = std::fabs(n - 1.0f);
        failed = inclusive ? drift >= bound : drift > bound;
        for (int k = 0; k < 4; ++k)
            x[k] /= n;
    }
    // A unit quaternion can only change at right angles to itself. The projection needs x at unit
    // length already, so it has to follow the division above.
    float d = 0.0f;
    for (int k = 0; k < 4; ++k)
        d += x[k] * v[k];
    for (int k = 0; k < 4; ++k)
        v[k] -= d * x[k];
    return failed;
}

// The drive torque toward a reference quaternion: the spring's pull along the error axis, turned by
// the joint rotation, minus damping of the rate, cut to length limit.
Vector3 RotationDrive(const Quaternion& reference, const Quaternion& conjugate, const Matrix3& rotation,
                      const Vector3& omega, const CPhysJointSpring& spring, float threshold, float limit)
{
    // The rotation still missing between the current pose and the reference. q and -q are the same
    // rotation, so a negative w is flipped to take the shorter way: w = -0.7071 would give 270
    // degrees, +0.7071 gives 90.
    Quaternion e = Product(reference, conjugate);
    if (e.w < 0.0f)
        e = Quaternion(-e.x, -e.y, -e.z, -e.w);
    e.w = std::min(e.w, 1.0f);
    const float phi = 2.0f * std::acos(ClampUnit(e.w));
    Vector3 torque(0, 0, 0);
    // Errors up to the threshold get no spring torque, which also avoids normalising a vanishing
    // axis; damping still applies. Within the threshold of a half turn the x axis stands in for
    // the error axis.
    if (phi > threshold) {
        Vector3 axis(e.x, e.y, e.z);
        if (PI_D - phi <= threshold)
            axis.Set(1, 0, 0);
        else
            axis.Normalize();
        torque = Rotated(rotation, Scaled(axis, spring.K() * phi));
    }
    // Damping is subtracted before the cut, so the limit bounds spring and damper together.
    // Scaling the whole vector keeps its direction.
    torque = Diff(torque, Scaled(omega, spring.C()));
    const float length = torque.Length();
    if (length > limit && length > 0.0f)
        torque = Scaled(torque, limit / length);
    return torque;
}

// Leaves the writer on the joint-type table, so whatever is written next has to select its own
// table, as the WriteLimits methods do.
void WriteJointKind(MDSOutStream& writer, int kindKeyword)
{
    writer.SetKeywordTable(PhysJointTypeTable());
    writer.WriteKeyword(KW_JOINT_TYPE);
    writer.WriteKeyword(kindKeyword);
    writer.NewLine();
}

// The value is stored even when the result is false, so callers pass a local and leave without
// using it.
bool ReadFinite(Loader& loader, float& value)
{
    value = loader.ReadFloat();
    return std::isfinite(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Six degrees of freedom

CPhysSixDofJoint::CPhysSixDofJoint(CPhysBody* body_, CPhysBone* parent, float* x, float* v, float* a, int offset)
    : CPhysJoint(phys::JOINT_SIX_DOF, VALUES, body_, parent, x, v, a, offset)
{
    // Replaces the default of 6 from the base class.
    lod = 0;
}

// q and qConj are copies of the state, not views of it. Methods that read them call this first,
// because m_x may have been changed from outside since the last call.
void CPhysSixDofJoint::Refresh()
{
    ReadQuaternion(m_x, q, qConj);
}

// A free joint has no limits, but the empty block is still written because ReadLimits insists on
// both keywords.
void CPhysSixDofJoint::WriteLimits(MDSOutStream& writer) const
{
    writer.SetKeywordTable(SixDofLimitsTable());
    writer.WriteKeywordLine(KW6_BEGIN_LIMITS);
    writer.WriteKeywordLine(KW6_END_LIMITS);
}

int CPhysSixDofJoint::ReadLimits(Loader& loader)
{
    loader.SetKeywordTable(SixDofLimitsTable());
    // The test stops at the first mismatch, so the keyword pushed back is the one that did not
    // fit.
    if (loader.ReadKeyword() != KW6_BEGIN_LIMITS || loader.ReadKeyword() != KW6_END_LIMITS) {
        loader.PushBack();
        return -1;
    }
    return 0;
}

// The result measures how much of the rotation the joint cannot represent. A free joint can take
// on any rotation, so it is 0; compare the hinge.
float CPhysSixDofJoint::SetFromRotation(const Quaternion& rho)
{
    StoreConjugate(m_x, rho);
    return 0.0f;
}

// The rotation takes vectors from the joint frame to the child frame, hence the conjugate. State
// values 4 to 6 are the child's offset in the joint frame.
void CPhysSixDofJoint::UpdateJointTransform()
{
    Refresh();
    rotation.FromQuaternion(qConj);
    jointTransform.E = rotation;
    jointTransform.r.Set(m_x[4], m_x[5], m_x[6]);
}

void CPhysSixDofJoint::WriteJointType(MDSOutStream& writer) const
{
    WriteJointKind(writer, KW_SIX_DOF);
}

// Appends r on the right of the joint rotation and renormalises, so repeated calls do not let the
// length drift. Only the quaternions are refreshed; rotation and jointTransform stay as they were
// until UpdateJointTransform runs.
void CPhysSixDofJoint::Rotate(const Quaternion& r)
{
    Refresh();
    Quaternion rho = Product(qConj, r);
    rho.Normalize();
    SetFromRotation(rho);
    Refresh();
}

void CPhysSixDofJoint::ClearForce()
{
    torque.Set(0, 0, 0, 0, 0, 0);
}

void CPhysSixDofJoint::VelocityStep(SpatialVector& v)
{
    // Starts from the parent's velocity expressed in the child frame, so the parent must have been
    // handled before and transform must match the current coordinates.
    transform.TransformMotion(parentBone->velocityLocal, v);
    // A rigid joint adds nothing to the parent's velocity. Its stored rates are cleared too, so
    // that it does not start off with an old speed once it is released.
    if (IsRigid()) {
        ZeroVelocities();
        omega.Set(0, 0, 0);
        jointVelocity.Set(0, 0, 0, 0, 0, 0);
        return;
    }
    Refresh();
    qDot = Quaternion(m_v[1], m_v[2], m_v[3], m_v[0]);
    // Inverts qDot = 1/2 * omega * q into omega = 2 * qDot * conj(q), which gives omega in the
    // joint frame. The next statement turns it, and the linear rate, into the child frame where v
    // is expressed.
    const Quaternion w = Product(Quaternion(2 * qDot.x, 2 * qDot.y, 2 * qDot.z, 2 * qDot.w), qConj);
    omega.Set(w.x, w.y, w.z);
    jointVelocity.Set(Rotated(rotation, omega), Rotated(rotation, Vector3(m_v[4], m_v[5], m_v[6])));
    v = Add(v, jointVelocity);
}

// A free child can follow any push without loading its parent, so no inertia is passed on. A rigid
// one passes its articulated inertia on whole.
void CPhysSixDofJoint::InertiaStep()
{
    if (IsRigid())
        articulatedInertia = childBone->articulatedInertia;
    else
        articulatedInertia.SetZero();
}

void CPhysSixDofJoint::BiasStep()
{
    // The child's biasForce is the load that accelerates it, as I * a = z + torque in
    // AccelerationStep shows, while the joint's is the force resisting motion; hence the minus.
    // InertiaStep must have run, as its result is used here.
    if (IsRigid())
        biasForce = Subtract(Apply(articulatedInertia, velocityProduct), childBone->biasForce);
    else
        biasForce.Set(0, 0, 0, 0, 0, 0);
}

void CPhysSixDofJoint::AccelerationStep(SpatialVector& a, const SpatialVector& z)
{
    SpatialVector fromParent;
    transform.TransformMotion(parentBone->acceleration, fromParent);
    SpatialMatrix inverse;
    // For a rigid joint the inversion is skipped altogether, so its child may have an inertia that
    // cannot be inverted without failing the step.
    const bool invertible = !IsRigid() && inverse.SetInverse(childBone->articulatedInertia);
    if (!invertible) {
        // A rigid joint moves with its parent; a free child without usable inertia cannot be
        // accelerated, and the step that met it is rejected.
        if (!IsRigid())
            RaiseStepFailure();
        ZeroAccelerations();
        qDDot = Quaternion(0, 0, 0, 0);
        a = Add(fromParent, velocityProduct);
        return;
    }
    // The child's acceleration depends only on its own load and inertia. The coordinates take up
    // the difference from the parent's motion, turned back into the joint frame where they are
    // kept.
    a = Apply(inverse, Add(z, torque));
    const SpatialVector relative = Subtract(a, fromParent);
    relAngularAcceleration = RotatedBack(rotation, relative.top);
    relLinearAcceleration = RotatedBack(rotation, relative.bottom);
    // The derivative of qDot = 1/2 * omega * q has two terms, 1/2 * (alpha * q + omega * qDot);
    // qDot and omega are those left by VelocityStep.
    const Quaternion first = Product(Pure(relAngularAcceleration), q);
    const Quaternion second = Product(Pure(omega), qDot);
    qDDot = HalfSum(first, second);
    StoreQuaternion(m_a, qDDot);
    m_a[4] = relLinearAcceleration.x;
    m_a[5] = relLinearAcceleration.y;
    m_a[6] = relLinearAcceleration.z;
}

void CPhysSixDofJoint::Normalize()
{
    // Inclusive: a drift of exactly 0.1 already fails the step here, whereas the ball-socket joint
    // still accepts it.
    if (NormalizeQuaternion(m_x, m_v, 0.1f, true))
        RaiseStepFailure();
}

void CPhysSixDofJoint::ApplyDrive(float limit)
{
    if (IsRigid())
        return;
    Refresh();
    const CPhysJointSpring spring(50.0f, 0.017453292f, 0.3f);
    const Vector3 t = RotationDrive(driveReference, qConj, rotation, omega, spring, 0.00017453292f, limit);
    // Only the angular half is driven, so the drive never pulls on the child's position. The
    // damping uses omega from the last VelocityStep.
    torque.top.AddAssign(t);
}

// Sets the identity rotation and zero offset. Rates and the derived transforms are left alone.
void CPhysSixDofJoint::Reset()
{
    m_x[0] = 1.0f;
    for (int k = 1; k < VALUES; ++k)
        m_x[k] = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Ball and socket

CPhysBallSocketJoint::CPhysBallSocketJoint(CPhysBody* body_, CPhysBone* parent, float* x, float* v, float* a,
                                           int offset)
    : CPhysJoint(phys::JOINT_BALL_SOCKET, VALUES, body_, parent, x, v, a, offset)
{
    // Keeps the matrix defined until FactorStep first succeeds.
    inverseD.SetZero();
}

void CPhysBallSocketJoint::Refresh()
{
    ReadQuaternion(m_x, q, qConj);
}

float CPhysBallSocketJoint::SetFromRotation(const Quaternion& rho)
{
    StoreConjugate(m_x, rho);
    return 0.0f;
}

// The child's origin stays on the socket, so only the rotation varies.
void CPhysBallSocketJoint::UpdateJointTransform()
{
    Refresh();
    rotation.FromQuaternion(qConj);
    jointTransform.E = rotation;
    jointTransform.r.Set(0, 0, 0);
}

void CPhysBallSocketJoint::WriteJointType(MDSOutStream& writer) const
{
    WriteJointKind(writer, KW_BALL_SOCKET);
}

// The joint's x axis is the twist axis. Swing can go about any direction in the y-z plane, so its
// single spring gets the smaller of the two moments.
void CPhysBallSocketJoint::UpdateLimitInertia()
{
    if (!childBone)
        return;
    swingSpring.SetInertia(std::min(ChildMomentAbout(Vector3(0, 1, 0)), ChildMomentAbout(Vector3(0, 0, 1))));
    twistSpring.SetInertia(ChildMomentAbout(Vector3(1, 0, 0)));
}

// Tries the rotation and takes it back if it would break a limit. Here r is multiplied on the
// left, unlike in the six-DOF joint.
void CPhysBallSocketJoint::Rotate(const Quaternion& r)
{
    const float old[4] = {m_x[0], m_x[1], m_x[2], m_x[3]};
    Refresh();
    Quaternion rho = qConj;
    rho.PreMultiply(r);
    rho.Normalize();
    SetFromRotation(rho);
    UpdateJointTransform();
    // ApplyLimits serves as a probe: starting from zero, any torque it leaves means that the new
    // pose is beyond a limit. Torque gathered before this call is lost. A rigid joint yields no
    // limit torque, so its rotation is kept.
    torque.Set(0, 0, 0);
    ApplyLimits();
    if (torque.Length() > 1e-8f) {
        for (int k = 0; k < 4; ++k)
            m_x[k] = old[k];
        // The probe changed q, qConj, rotation and jointTransform as well as the state, so all are
        // rebuilt from the restored values.
        UpdateJointTransform();
    }
}

void CPhysBallSocketJoint::SetTestVelocity(float speed)
{
    Refresh();
    const float k = speed * 0.001f;
    const Vector3 w(k * 3.1415927f, k * 4.3982296f, k * 5.6548667f);
    // Uses qDot = 1/2 * q * w, the inverse of what VelocityStep does, so that step recovers
    // exactly w. A speed of 1000 gives k = 1 and w of about (3.14, 4.40, 5.65).
    Quaternion d = Product(q, Pure(w));
    d = Quaternion(0.5f * d.x, 0.5f * d.y, 0.5f * d.z, 0.5f * d.w);
    StoreQuaternion(m_v, d);
    qDot = d;
}

void CPhysBallSocketJoint::CopyLimits(const CPhysJoint& other)
{
    // The check is what makes the cast valid. A source of another kind leaves the limits
    // unchanged.
    if (other.kind != phys::JOINT_BALL_SOCKET)
        return;
    const auto& ball = static_cast<const CPhysBallSocketJoint&>(other);
    swingSpring = ball.swingSpring;
    twistSpring = ball.twistSpring;
    swingMin = ball.swingMin;
    swingMax = ball.swingMax;
    twistMin = ball.twistMin;
    twistMax = ball.twistMax;
}

void CPhysBallSocketJoint::VelocityStep(SpatialVector& v)
{
    transform.TransformMotion(parentBone->velocityLocal, v);
    if (IsRigid()) {
        ZeroVelocities();
        omega.Set(0, 0, 0);
        jointVelocity.Set(0, 0, 0, 0, 0, 0);
        return;
    }
    Refresh();
    qDot = Quaternion(m_v[1], m_v[2], m_v[3], m_v[0]);
    // Here qDot = 1/2 * q * omega, so the conjugate multiplies from the left and omega comes out
    // in the child frame, needing no further rotation.
    const Quaternion w = Product(qConj, Quaternion(2 * qDot.x, 2 * qDot.y, 2 * qDot.z, 2 * qDot.w));
    omega.Set(w.x, w.y, w.z);
    jointVelocity.Set(omega, Vector3(0, 0, 0));
    v = Add(v, jointVelocity);
}

// The three free axes are all the rotations, so the matrix to invert is the angular block of the
// child's inertia. Inverting into a local keeps the old inverseD when it fails; the return value
// is the only sign of failure, so check it before using inverseD.
bool CPhysBallSocketJoint::FactorStep()
{
    Matrix3 inverse;
    if (!inverse.SetInverse(childBone->articulatedInertia.topLeft))
        return false;
    inverseD = inverse;
    return true;
}

void CPhysBallSocketJoint::InertiaStep()
{
    const SpatialMatrix& ia = childBone->articulatedInertia;
    if (IsRigid()) {
        articulatedInertia = ia;
        return;
    }
    // Removes what the free rotations absorb, I - U * inverse(D) * U^T. With all three rotations
    // free, every block touching the angular part cancels exactly, so these are set to zero and
    // only the linear block is computed.
    Matrix3 product, correction;
    product.Multiply(inverseD, ia.topRight);
    correction.Multiply(ia.bottomLeft, product);
    articulatedInertia.topLeft.SetZero();
    articulatedInertia.topRight.SetZero();
    articulatedInertia.bottomLeft.SetZero();
    articulatedInertia.bottomRight = ia.bottomRight;
    articulatedInertia.bottomRight.Subtract(correction);
}

void CPhysBallSocketJoint::BiasStep()
{
    const SpatialVector& z = childBone->biasForce;
    biasForce = Apply(articulatedInertia, velocityProduct);
    if (IsRigid()) {
        biasForce = Subtract(biasForce, z);
        return;
    }
    // In the angular part the child's own load cancels out, leaving just the joint torque, which
    // reacts on the parent. The linear part keeps the force that arises as the child turns under
    // torque and load.
    biasForce.top.AddAssign(torque);
    const Vector3 load = Rotated(inverseD, Sum(torque, z.top));
    biasForce.bottom.AddAssign(Diff(Rotated(childBone->articulatedInertia.bottomLeft, load), z.bottom));
}

void CPhysBallSocketJoint::AccelerationStep(SpatialVector& a, const SpatialVector& z)
{
    SpatialVector fromParent;
    transform.TransformMotion(parentBone->acceleration, fromParent);
    // This is the acceleration the child would have with the joint held still; the solve below
    // adds the joint's own share.
    a = Add(fromParent, velocityProduct);
    if (IsRigid()) {
        ZeroAccelerations();
        return;
    }
    const SpatialMatrix& ia = childBone->articulatedInertia;
    // What remains of torque and load after carrying the child along with the parent is free to
    // turn it; inverseD from FactorStep converts that into an angular acceleration.
    Vector3 rhs = Sum(torque, z.top);
    rhs = Diff(rhs, Rotated(ia.topLeft, a.top));
    rhs = Diff(rhs, Rotated(ia.topRight, a.bottom));
    angularAcceleration = Rotated(inverseD, rhs);
    a.top.AddAssign(angularAcceleration);
    // Differentiates qDot = 1/2 * q * omega, so the factors stand in the opposite order to the
    // six-DOF joint.
    const Quaternion first = Product(q, Pure(angularAcceleration));
    const Quaternion second = Product(qDot, Pure(omega));
    qDDot = HalfSum(first, second);
    StoreQuaternion(m_a, qDDot);
}

void CPhysBallSocketJoint::Normalize()
{
    if (NormalizeQuaternion(m_x, m_v, 0.1f, false))
        RaiseStepFailure();
}

void CPhysBallSocketJoint::ApplyLimits()
{
    if (IsRigid())
        return;
    Refresh();
    float twist;
    Quaternion swingQ(0, 0, 0, 1);
    // Splits q into a twist about x followed by a swing, q = swing * twist. For w = x = 0.7071 the
    // twist is 2 * atan(1) = 90 degrees and the swing is zero.
    if (std::fabs(q.w) >= 1e-5f) {
        twist = 2.0f * std::atan(q.x / q.w);
        Quaternion t(-q.x, 0.0f, 0.0f, q.w);
        t.Normalize();
        // Multiplying by the conjugate twist cancels the x component, w * (-x) + x * w = 0, so a
        // clearly non-zero x means the split went wrong.
        swingQ = Product(q, t);
        if (std::fabs(swingQ.x) >= 1e-5f)
            RaiseStepFailure();
    } else {
        // Near w = 0 the ratio x / w is unusable. The middle of the twist range and the untouched
        // identity swing keep either limit from acting.
        twist = (twistMin + twistMax) / 2.0f;
    }
    const float swing = 2.0f * std::acos(ClampUnit(swingQ.w));
    // Example: w = 0.866 and y = 0.5 is a swing of 60 degrees. With swingMax at 45 degrees the
    // spring term is -0.262 * K along y, back toward the limit.
    if (swing > swingMax) {
        Vector3 n(0.0f, swingQ.y, swingQ.z);
        n.Normalize();
        Vector3 t = Scaled(n, (swingMax - swing) * swingSpring.K());
        t = Diff(t, Scaled(Vector3(0.0f, omega.y, omega.z), swingSpring.C()));
        torque.AddAssign(Rotated(rotation, t));
    }
    // The twist axis is also the child's x axis, so this torque goes in directly, while the swing
    // axis lies in the joint frame and is turned first.
    if (twist > twistMax)
        torque.x += (twistMax - twist) * twistSpring.K() - twistSpring.C() * omega.x;
    if (twist < twistMin)
        torque.x += (twistMin - twist) * twistSpring.K() - twistSpring.C() * omega.x;
}

void CPhysBallSocketJoint::ApplyDrive(float limit)
{
    if (IsRigid())
        return;
    Refresh();
    // The drive's stiffness follows the smaller of the two limit inertias, so UpdateLimitInertia
    // should have run for the current child.
    const CPhysJointSpring spring(std::min(swingSpring.Inertia(), twistSpring.Inertia()), 0.08726646f, 0.3f);
    torque.AddAssign(RotationDrive(driveReference, qConj, rotation, omega, spring, 0.017453292f, limit));
}

void CPhysBallSocketJoint::Reset()
{
    m_x[0] = 1.0f;
    m_x[1] = m_x[2] = m_x[3] = 0.0f;
}

void CPhysBallSocketJoint::Scale(float s)
{
    // At constant density mass grows with s^3 and a moment of inertia with s^3 * s^2. Doubling the
    // size multiplies it by 32.
    const float s5 = s * s * s * s * s;
    for (CPhysJointSpring* spring : {&swingSpring, &twistSpring}) {
        // Read before the mode is switched, so the scaled value starts from the inertia the spring
        // had.
        const float inertia = spring->Inertia();
        spring->SetMode(CPhysJointSpring::RIGIDITY_MODE);
        spring->SetInertia(inertia * s5);
    }
    ScaleBase(s);
}

int CPhysBallSocketJoint::ReadLimits(Loader& loader)
{
    loader.SetKeywordTable(BallLimitsTable());
    if (loader.ReadKeyword() != KWB_BEGIN_LIMITS) {
        loader.PushBack();
        return -1;
    }
    // Entries may come in any order, a repeated one replaces the earlier one, and an absent one
    // keeps its present value. Values go straight into the members, so those read before an error
    // remain.
    for (;;) {
        const int kw = loader.ReadKeyword();
        float value = 0.0f;
        switch (kw) {
        case KWB_SWING_LIMITS:
        case KWB_TWIST_LIMITS:
            (kw == KWB_SWING_LIMITS ? swingSpring : twistSpring).Read(loader);
            // The spring reads its own block from the same loader, so this joint's table is
            // selected again for the keywords that follow.
            loader.SetKeywordTable(BallLimitsTable());
            break;
        case KWB_SWING_LIMITS_K:
        case KWB_TWIST_LIMITS_K: {
            if (!ReadFinite(loader, value))
                return -1;
            CPhysJointSpring& spring = kw == KWB_SWING_LIMITS_K ? swingSpring : twistSpring;
            spring.SetMode(CPhysJointSpring::KC_MODE);
            spring.SetK(value * 1e-6f);
            break;
        }
        case KWB_SWING_LIMITS_C:
        case KWB_TWIST_LIMITS_C: {
            if (!ReadFinite(loader, value))
                return -1;
            CPhysJointSpring& spring = kw == KWB_SWING_LIMITS_C ? swingSpring : twistSpring;
            spring.SetMode(CPhysJointSpring::KC_MODE);
            spring.SetC(value * 0.001f);
            break;
        }
        case KWB_SWING_MIN:
        case KWB_SWING_MAX:
        case KWB_TWIST_MIN:
        case KWB_TWIST_MAX: {
            if (!ReadFinite(loader, value))
                return -1;
            const float radians = float(double(value) * 0.017453292519943295);
            (kw == KWB_SWING_MIN ? swingMin : kw == KWB_SWING_MAX ? swingMax : kw == KWB_TWIST_MIN ? twistMin : twistMax) =
                radians;
            break;
        }
        case KWB_END_LIMITS: {
            // 180 degrees converted to single precision lies a hair above pi; it is a valid limit.
            const double pi = PI_D + 1e-6;
            // Swing is an unsigned angle and starts at 0, twist is signed. The order is only
            // tested at the end because a minimum may come after its maximum.
            const bool ordered = 0.0 <= swingMin && swingMin <= swingMax && swingMax <= pi && -pi <= twistMin &&
                                 twistMin <= twistMax && twistMax <= pi;
            return ordered ? 0 : -1;
        }
        default:
            loader.PushBack();
            return -1;
        }
    }
}

// Angles are converted back to degrees, the unit ReadLimits expects: 0.7853982 is written as about
// 45. Spring settings go out as a block, not as the separate K and C keywords that the reader also
// takes.
void CPhysBallSocketJoint::WriteLimits(MDSOutStream& writer) const
{
    writer.SetKeywordTable(BallLimitsTable());
    writer.WriteKeywordLine(KWB_BEGIN_LIMITS);
    writer.IncIndent();
    swingSpring.WriteBlock(writer, KWB_SWING_LIMITS, BallLimitsTable());
    writer.WriteKeywordFloatOpen(KWB_SWING_MIN, swingMin * RAD_TO_DEG);
    writer.WriteKeywordFloat(KWB_SWING_MAX, swingMax * RAD_TO_DEG);
    twistSpring.WriteBlock(writer, KWB_TWIST_LIMITS, BallLimitsTable());
    writer.WriteKeywordFloatOpen(KWB_TWIST_MIN, twistMin * RAD_TO_DEG);
    writer.WriteKeywordFloat(KWB_TWIST_MAX, twistMax * RAD_TO_DEG);
    writer.DecIndent();
    writer.WriteKeywordLine(KWB_END_LIMITS);
}

// ---------------------------------------------------------------------------------------------
// Hinge

CPhysHingeJoint::CPhysHingeJoint(CPhysBody* body_, CPhysBone* parent, float* x, float* v, float* a, int offset)
    : CPhysJoint(phys::JOINT_HINGE, VALUES, body_, parent, x, v, a, offset)
{
}

// The window is one full turn centred on the middle of the range, so the jump between its ends
// lies as far from the allowed angles as possible. Set both limits through here, or windowStart no
// longer fits them.
void CPhysHingeJoint::SetAngleLimits(float minimum, float maximum)
{
    angleMin = minimum;
    angleMax = maximum;
    windowStart = (minimum + maximum) / 2.0f - phys::PI_F;
}

float CPhysHingeJoint::WrapAngle(float theta) const
{
    const float fullTurn = 2.0f * phys::PI_F;
    // The :: picks the free function, which this method's name would otherwise hide.
    theta = theta >= -phys::PI_F ? ::WrapAngle(theta) : WrapAngleSigned(theta);
    // Example: limits of 100 and 200 degrees give a window from -30 to 330, so -170 becomes 190
    // and counts as inside the limits. A single turn is added or removed, so the angle must
    // already be within a turn of the window.
    if (theta < windowStart)
        theta += fullTurn;
    else if (theta > windowStart + fullTurn)
        theta -= fullTurn;
    return theta;
}

float CPhysHingeJoint::SetFromRotation(const Quaternion& rho)
{
    // rho is the conjugate of the hinge's turn, so rho.x = -sin(theta / 2), hence the minus signs.
    // For w = 0.866, x = -0.5 the angle is 60 degrees. asin only covers half angles up to 90
    // degrees; a negative w selects the other half: w = -0.5, x = 0.866 gives -240, the same as
    // 120.
    const float s = std::asin(ClampUnit(rho.x));
    const float theta = rho.w >= 0.0f ? -2.0f * s : -2.0f * (phys::PI_F - s);
    m_x[0] = WrapAngle(theta);
    // For a unit quaternion this is y^2 + z^2, the part of the rotation off the hinge axis that
    // had to be dropped; 0 means an exact fit.
    return 1.0f - rho.w * rho.w - rho.x * rho.x;
}

void CPhysHingeJoint::UpdateJointTransform()
{
    cosTheta = std::cos(m_x[0]);
    sinTheta = std::sin(m_x[0]);
    jointTransform.E.Set(1, 0, 0, 0, cosTheta, sinTheta, 0, -sinTheta, cosTheta);
    jointTransform.r.Set(0, 0, 0);
}

void CPhysHingeJoint::WriteJointType(MDSOutStream& writer) const
{
    WriteJointKind(writer, KW_HINGE);
}

void CPhysHingeJoint::UpdateLimitInertia()
{
    if (childBone)
        angleSpring.SetInertia(ChildMomentAbout(Vector3(1, 0, 0)));
}

void CPhysHingeJoint::Rotate(const Quaternion& r)
{
    // SetFromRotation is borrowed to turn r into an angle and overwrites m_x[0] on the way, so the
    // old angle is saved first. Unlike the ball-socket joint, which refuses the whole turn, this
    // stops at the limit: with limits of -90 and 90, 50 plus 60 gives 90.
    const float old = m_x[0];
    SetFromRotation(r);
    m_x[0] = std::max(std::min(old + m_x[0], angleMax), angleMin);
}

void CPhysHingeJoint::SetTestVelocity(float speed)
{
    m_v[0] = speed * 0.001f;
}

void CPhysHingeJoint::CopyLimits(const CPhysJoint& other)
{
    if (other.kind != phys::JOINT_HINGE)
        return;
    const auto& hinge = static_cast<const CPhysHingeJoint&>(other);
    angleSpring = hinge.angleSpring;
    SetAngleLimits(hinge.angleMin, hinge.angleMax);
}

void CPhysHingeJoint::VelocityStep(SpatialVector& v)
{
    transform.TransformMotion(parentBone->velocityLocal, v);
    if (IsRigid()) {
        ZeroVelocities();
        jointVelocity.Set(0, 0, 0, 0, 0, 0);
        return;
    }
    // The hinge turns about x, which is the same axis in the joint and child frames, so the rate
    // needs no rotation.
    jointVelocity.Set(m_v[0], 0, 0, 0, 0, 0);
    v = Add(v, jointVelocity);
}

bool CPhysHingeJoint::FactorStep()
{
    const SpatialMatrix& ia = childBone->articulatedInertia;
    // The child's inertia about the hinge axis. The smallest accepted value is 1 / 8388608, about
    // 1.2e-7; the negated comparison below also catches NaN.
    const float d = ia.topLeft.m[0];
    // u serves as the inertia's column for the hinge axis, the force per unit of hinge
    // acceleration, and uRow as the matching row, which gives the axis torque for a given
    // acceleration. The later steps reuse both, so FactorStep has to come first.
    u.Set(ia.topLeft.m[0], ia.topLeft.m[1], ia.topLeft.m[2], ia.bottomLeft.m[0], ia.bottomLeft.m[1],
          ia.bottomLeft.m[2]);
    uRow.Set(ia.topLeft.m[0], ia.topLeft.m[3], ia.topLeft.m[6], ia.topRight.m[0], ia.topRight.m[3],
             ia.topRight.m[6]);
    // A child without inertia about the axis cannot be turned by any torque: the step is rejected.
    singular = !(d > 1.0f / 8388608.0f) || !std::isfinite(d);
    if (singular) {
        inverseD = 0.0f;
        // A rigid joint never turns about its axis, so a missing inertia there does not spoil the
        // step.
        if (!IsRigid())
            RaiseStepFailure();
        return false;
    }
    inverseD = 1.0f / d;
    return true;
}

void CPhysHingeJoint::InertiaStep()
{
    articulatedInertia = childBone->articulatedInertia;
    if (IsRigid() || singular)
        return;
    // Subtracts u * uRow / d. About the hinge axis itself this leaves d - d * d / d = 0, so the
    // parent feels no inertia in the direction the child can turn freely.
    SpatialMatrix outer;
    SpatialVector scaled(Scaled(u.top, inverseD), Scaled(u.bottom, inverseD));
    outer.SetOuterProduct(scaled, uRow);
    articulatedInertia.Subtract(outer);
}

void CPhysHingeJoint::BiasStep()
{
    const SpatialVector& z = childBone->biasForce;
    // Uses the inertia already reduced by InertiaStep. The child's load changes sign for the same
    // reason as in the six-DOF joint.
    biasForce = Subtract(Apply(articulatedInertia, velocityProduct), z);
    if (IsRigid() || singular)
        return;
    const float load = (torque + z.top.x) * inverseD;
    biasForce = Add(biasForce, SpatialVector(Scaled(u.top, load), Scaled(u.bottom, load)));
}

void CPhysHingeJoint::AccelerationStep(SpatialVector& a, const SpatialVector& z)
{
    SpatialVector fromParent;
    transform.TransformMotion(parentBone->acceleration, fromParent);
    a = Add(fromParent, velocityProduct);
    // A singular hinge is treated like a rigid one in this pass as in the two before, so that
    // inverseD, then 0, is never relied on.
    if (IsRigid() || singular) {
        m_a[0] = 0.0f;
        return;
    }
    // The axis torque left after carrying the child along with its parent, divided by d. With
    // torque 2, load 1, uRow.Dot(a) = 0.5 and d = 0.5 the result is 5.
    const float thetaDDot = (torque + z.top.x - uRow.Dot(a)) * inverseD;
    a.top.x += thetaDDot;
    m_a[0] = thetaDDot;
}

void CPhysHingeJoint::ApplyLimits()
{
    if (IsRigid())
        return;
    const float theta = m_x[0], rate = m_v[0];
    // Torque is added to, not set, so ClearForce must come before each new round. With angleMax
    // 1.0, theta 1.2, rate 0.5, K = 10 and C = 1 the hinge gets -2 - 0.5 = -2.5. Inside the limits
    // nothing acts, not even damping.
    if (theta > angleMax)
        torque += (angleMax - theta) * angleSpring.K() - rate * angleSpring.C();
    if (theta < angleMin)
        torque += (angleMin - theta) * angleSpring.K() - rate * angleSpring.C();
}

void CPhysHingeJoint::ApplyDrive(float limit)
{
    if (IsRigid() || !childBone)
        return;
    // The spring is built anew from the child's articulated inertia, so that has to be current
    // when the drive is applied.
    const CPhysJointSpring spring(childBone->articulatedInertia.topLeft, Vector3(1, 0, 0), 1.7453278f, 1.0f);
    const float b = (driveReference - m_x[0]) * spring.K() - spring.C() * m_v[0];
    // Spring and damper are cut together. limit must not be negative, since std::clamp requires
    // its lower bound not to exceed the upper.
    torque += std::clamp(b, -limit, limit);
}

void CPhysHingeJoint::Reset()
{
    // Zero if the limits allow it, otherwise the nearest limit: a range of 10 to 90 degrees resets
    // to 10. The inner max keeps the bounds valid for std::clamp even if the range is reversed.
    m_x[0] = std::clamp(0.0f, angleMin, std::max(angleMin, angleMax));
}

// Ignores the limits, so the angle may end up outside them; Reset is the variant that respects
// them.
void CPhysHingeJoint::ResetToZero()
{
    m_x[0] = 0.0f;
}

void CPhysHingeJoint::Scale(float s)
{
    // Same fifth-power rule as in the ball-socket joint, and the inertia is again read before the
    // mode changes.
    const float inertia = angleSpring.Inertia();
    angleSpring.SetMode(CPhysJointSpring::RIGIDITY_MODE);
    angleSpring.SetInertia(inertia * s * s * s * s * s);
    ScaleBase(s);
}

int CPhysHingeJoint::ReadLimits(Loader& loader)
{
    loader.SetKeywordTable(HingeLimitsTable());
    if (loader.ReadKeyword() != KWH_BEGIN_LIMITS) {
        loader.PushBack();
        return -1;
    }
    // The angles are gathered in locals and only stored at the end of a complete block, so a
    // failed read keeps the old limits and window. Spring settings take effect at once.
    float minimum = 0.0f, maximum = 0.0f;
    bool minGiven = false, maxGiven = false;
    for (;;) {
        const int kw = loader.ReadKeyword();
        float value = 0.0f;
        switch (kw) {
        case KWH_FREE_LIMITS_K:
            if (!ReadFinite(loader, value))
                return -1;
            angleSpring.SetMode(CPhysJointSpring::KC_MODE);
            angleSpring.SetK(value * 1e-6f);
            break;
        case KWH_FREE_LIMITS_C:
            if (!ReadFinite(loader, value))
                return -1;
            angleSpring.SetMode(CPhysJointSpring::KC_MODE);
            angleSpring.SetC(value * 0.001f);
            break;
        case KWH_ANGLE_LIMITS:
            angleSpring.Read(loader);
            loader.SetKeywordTable(HingeLimitsTable());
            break;
        case KWH_ANGLE_MIN:
        case KWH_ANGLE_MAX:
            if (!ReadFinite(loader, value))
                return -1;
            (kw == KWH_ANGLE_MIN ? minimum : maximum) = value * phys::PI_F / 180.0f;
            (kw == KWH_ANGLE_MIN ? minGiven : maxGiven) = true;
            break;
        case KWH_END_LIMITS:
            // Both angles, in order: a reversed range would let both limit torques act at once.
            if (!minGiven || !maxGiven || minimum > maximum)
                return -1;
            // Goes through the setter so that the wrapping window is moved along with the limits.
            SetAngleLimits(minimum, maximum);
            return 0;
        default:
            loader.PushBack();
            return -1;
        }
    }
}

// Both angles are always written, because ReadLimits rejects a hinge block that lacks one of them.
void CPhysHingeJoint::WriteLimits(MDSOutStream& writer) const
{
    writer.SetKeywordTable(HingeLimitsTable());
    writer.WriteKeywordLine(KWH_BEGIN_LIMITS);
    writer.IncIndent();
    angleSpring.WriteBlock(writer, KWH_ANGLE_LIMITS, HingeLimitsTable());
    writer.WriteKeywordFloatOpen(KWH_ANGLE_MIN, angleMin * 180.0f / phys::PI_F);
    writer.WriteKeywordFloat(KWH_ANGLE_MAX, angleMax * 180.0f / phys::PI_F);
    writer.DecIndent();
    writer.WriteKeywordLine(KWH_END_LIMITS);
}
