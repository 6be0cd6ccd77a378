/*
 * Links a bone to its parent and carries motion down and loads up the bone tree. For a step, the
 * joint first refreshes its transform and the velocity-dependent acceleration, then hands its
 * inertia and bias force to the parent, which needs children handled before their parents. The
 * same joint also reads, writes and copies itself, and in doing so recurses into its child bone,
 * so one call on a joint covers the whole branch below it. Joint coordinates and their rates live
 * in arrays that the joint only points into.
 */
#include "animation/physics/CPhysJoint.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysBone.h"
#include "animation/physics/CPhysJointSpring.h"
#include "animation/physics/CPhysSystem.h"
#include "animation/physics/PhysConstants.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <cmath>

using physmath::Cross;
using physmath::Rotated;

namespace {

enum {
    KW_BEGIN_JOINT = 1, KW_TRANSFORM_FROM_PARENT, KW_ANIM_JOINT_INDEX, KW_ANIM_JOINT_ROTATION, KW_FIXED, KW_LOD,
    KW_LOD_ALWAYS, KW_LOD_MAX, KW_LOD_NEVER, KW_FRICTION, KW_LIMITS, KW_CHILD_BONE, KW_END_JOINT
};

KeywordTable& JointTable()
{
    static KeywordTable table{{KW_BEGIN_JOINT, "BEGIN_JOINT"}, {KW_TRANSFORM_FROM_PARENT, "TRANSFORM_FROM_PARENT"},
                              {KW_ANIM_JOINT_INDEX, "ANIM_JOINT_INDEX"}, {KW_ANIM_JOINT_ROTATION, "ANIM_JOINT_ROTATION"},
                              {KW_FIXED, "FIXED"}, {KW_LOD, "LOD"}, {KW_LOD_ALWAYS, "LOD_ALWAYS"},
                              {KW_LOD_NEVER, "LOD_NEVER"}, {KW_LOD_MAX, "LOD_MAX"}, {KW_FRICTION, "FRICTION"},
                              {KW_LIMITS, "LIMITS"}, {KW_CHILD_BONE, "CHILD_BONE"}, {KW_END_JOINT, "END_JOINT"}};
    return table;
}

} // namespace

// Visible outside this file, unlike JointTable, because the joint type is read separately from the
// BEGIN_JOINT block.
KeywordTable& PhysJointTypeTable()
{
    static KeywordTable table{{1, "JOINT_TYPE"}, {2, "SIX_DOF"}, {3, "BALL_SOCKET"}, {4, "HINGE"}};
    return table;
}

// x, v and a must already point at this joint's own first value: the loops below index them from 0
// and do not add stateOffset. The joint does not own this memory.
CPhysJoint::CPhysJoint(int kind_, int valueCount_, CPhysBody* body_, CPhysBone* parentBone_, float* x, float* v,
                       float* a, int stateOffset_)
    : kind(kind_), body(body_), stateOffset(stateOffset_), valueCount(short(valueCount_)), parentBone(parentBone_),
      m_x(x), m_v(v), m_a(a)
{
    articulatedInertia.SetZero();
}

// Does nothing for a joint without a body or a body without a system.
void CPhysJoint::RaiseStepFailure() const
{
    if (body && body->System())
        body->System()->RaiseStepFailure();
}

void CPhysJoint::ZeroVelocities()
{
    for (int i = 0; i < valueCount; ++i)
        m_v[i] = 0.0f;
}

void CPhysJoint::ZeroAccelerations()
{
    for (int i = 0; i < valueCount; ++i)
        m_a[i] = 0.0f;
}

// The joint's own motion must be refreshed first, since it is combined here with the fixed
// placement in the parent. Everything below that reads transform relies on this having run.
void CPhysJoint::UpdateTransform()
{
    UpdateJointTransform();
    transform.Compose(jointTransform, treeTransform);
}

// The part of the child's acceleration that comes from velocities alone, in the child's frame. It
// needs the current transform, joint velocity and parent velocity.
void CPhysJoint::ComputeVelocityProduct()
{
    const Matrix3& r = transform.E;
    // Top parts are angular and bottom parts linear. The parent's angular velocity is turned into
    // the child's frame so that it can be combined with the joint's own velocity.
    const Vector3 u = Rotated(r, parentBone->velocityLocal.top);
    const Vector3& w = jointVelocity.top;
    const Vector3& l = jointVelocity.bottom;
    velocityProduct.top = Cross(u, w);
    Vector3 inner = Cross(u, Rotated(r, transform.r));
    // The doubled linear velocity is the Coriolis term; crossing the sum with u again also gives
    // the centripetal one. For u = (0,0,1), a rotated offset of (2,0,0) and no joint motion, the
    // inner cross is (0,2,0) and the result (-2,0,0), pointing back to the centre of rotation.
    inner.Set(inner.x + 2.0f * l.x, inner.y + 2.0f * l.y, inner.z + 2.0f * l.z);
    Vector3 lin = Cross(u, inner);
    lin.AddAssign(Cross(w, l));
    velocityProduct.bottom = lin;
}

// Adds to the parent, so several children can contribute. This joint's articulated inertia must be
// final by then, which means its own descendants come first. The parent bone must exist.
void CPhysJoint::PassInertiaToParent()
{
    SpatialMatrix inParent;
    transform.TransformInertia(articulatedInertia, inParent);
    parentBone->articulatedInertia.Add(inParent);
}

void CPhysJoint::PassBiasToParent()
{
    SpatialVector inParent;
    transform.TransformForce(biasForce, inParent);
    parentBone->SubtractFromBias(inParent);
}

// Opposes the joint velocity with a wrench on the child only; the same factor serves the angular
// and the linear part.
void CPhysJoint::ApplyDamping(float k)
{
    if (!childBone)
        return;
    const Vector3& w = jointVelocity.top;
    const Vector3& l = jointVelocity.bottom;
    childBone->AddWrench(SpatialVector(Vector3(-k * w.x, -k * w.y, -k * w.z), Vector3(-k * l.x, -k * l.y, -k * l.z)));
}

void CPhysJoint::ScaleBase(float s)
{
    const float s2 = s * s;
    const float s4 = s2 * s2;
    // At constant density mass grows with the cube of size and inertia with the fifth power, and
    // friction follows inertia: doubling the size multiplies it by 32.
    friction *= s4 * s;
    treeTransform.r.Scale(s);
}

float CPhysJoint::SetFromAnimRotation(const Quaternion& r)
{
    Quaternion q;
    q.FromMatrix3(treeTransform.E);
    // Negating w alone gives the inverse rotation with all signs flipped, which is the same
    // rotation. The tree placement is thereby removed from r, leaving what the joint itself must
    // do. If r equals the tree rotation, the result is (0,0,0,-1), so SetFromRotation must accept
    // a negative w.
    q.w = -q.w;
    q.PreMultiply(r);
    q.Normalize();
    return SetFromRotation(q);
}

// Reports where the branch's state ends and how many values and joints it holds, counting this
// joint.
void CPhysJoint::GetSubtreeStateRange(int& end, int& values, int& joints) const
{
    end = stateOffset + valueCount;
    values = valueCount;
    joints = 1;
    if (!childBone)
        return;
    for (int i = 0; i < childBone->childCount; ++i) {
        int childEnd, childValues, childJoints;
        childBone->childJoints[i]->GetSubtreeStateRange(childEnd, childValues, childJoints);
        // The last child wins, which relies on state being laid out depth first. A joint at offset
        // 6 with 3 values and children at 9 (3 values) and 12 (1 value) gives end 13 and 7 values,
        // and 13 - 6 = 7 shows the range has no gaps.
        end = childEnd;
        values += childValues;
        joints += childJoints;
    }
}

void CPhysJoint::CopySettings(const CPhysJoint& source)
{
    animJointIndex = source.animJointIndex;
    animJointRotation = source.animJointRotation;
    friction = source.friction;
    lod = source.lod;
    locked = source.locked;
    frozen = source.frozen;
    CopyLimits(source);
}

// Copies the whole branch: the new bone copies its own child joints in turn. On false the
// placement and settings have already been taken over.
bool CPhysJoint::CopyFrom(const CPhysJoint& other)
{
    treeTransform = other.treeTransform;
    CopySettings(other);
    if (!other.childBone || !body)
        return false;
    CPhysBone* bone = body->AddBone(this, other.childBone->kind);
    return bone && bone->CopyFrom(*other.childBone);
}

// The placement comes from the caller, not from the source. The new child is a capsule whatever
// the source's child was, and its inertia may differ, so limits and friction are adjusted
// afterwards.
bool CPhysJoint::CopyAtLod(int level, const CPhysJoint& source, const SpatialTransform& tree)
{
    treeTransform = tree;
    CopySettings(source);
    if (!source.childBone || !body)
        return false;
    CPhysBone* bone = body->AddBone(this, phys::BONE_CAPSULE);
    if (!bone || !bone->CopyAtLod(level, *source.childBone))
        return false;
    UpdateLimitInertia();
    // Friction follows the inertia of the new child about the joint's x axis.
    const Vector3 x(1, 0, 0);
    // Used only as a converter: the friction is set at the old inertia, the inertia is exchanged,
    // and the matching value is read back. SetC must come before SetInertia.
    CPhysJointSpring spring(CPhysJointSpring::MomentAbout(source.childBone->inertia, x), 0.1f, 0.0f);
    spring.SetC(source.friction);
    spring.SetInertia(CPhysJointSpring::MomentAbout(bone->inertia, x));
    friction = spring.C();
    return true;
}

float CPhysJoint::ChildMomentAbout(const Vector3& axis) const
{
    return childBone ? CPhysJointSpring::MomentAbout(childBone->inertia, axis) : 0.0f;
}

bool CPhysJoint::ReadRotation(Loader& loader, Quaternion& out)
{
    // The text holds w first, while the constructor takes it last. Separate declarations fix the
    // order of the reads. The result is normalised, so 2 0 0 0 reads as the identity, and a zero
    // or non-finite rotation is refused with out unchanged.
    const float w = loader.ReadFloat(), x = loader.ReadFloat(), y = loader.ReadFloat(), z = loader.ReadFloat();
    const float length = std::sqrt(w * w + x * x + y * y + z * z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    out = Quaternion(x / length, y / length, z / length, w / length);
    return true;
}

// Settings may come in any order; the flags record which were given so that defaults can be filled
// in at END_JOINT.
int CPhysJoint::Read(Loader& loader)
{
    loader.SetKeywordTable(JointTable());
    if (loader.ReadKeyword() != KW_BEGIN_JOINT) {
        loader.PushBack();
        return -1;
    }
    bool lodGiven = false, indexGiven = false, rotationGiven = false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_TRANSFORM_FROM_PARENT: {
            Quaternion q;
            if (!ReadRotation(loader, q))
                return -1;
            Vector3 t;
            t.x = loader.ReadFloat();
            t.y = loader.ReadFloat();
            t.z = loader.ReadFloat();
            if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z))
                return -1;
            treeTransform.E.FromQuaternion(q);
            // The text gives the offset from the parent's centre of mass, while the joint keeps it
            // from the parent's origin. With the centre at (0,0,2), a stored (0,0,3) becomes
            // (0,0,5), and Write takes the 2 off again. The parent's centre must therefore be
            // known before its joints are read.
            if (parentBone)
                t.AddAssign(parentBone->centerOfMass);
            treeTransform.r = t;
            break;
        }
        case KW_ANIM_JOINT_INDEX:
            animJointIndex = loader.ReadInt();
            indexGiven = true;
            break;
        case KW_ANIM_JOINT_ROTATION:
            if (!ReadRotation(loader, animJointRotation))
                return -1;
            rotationGiven = true;
            break;
        case KW_FIXED:
        case KW_LOD_NEVER:
            lod = 7;
            lodGiven = true;
            break;
        case KW_LOD: {
            const int value = loader.ReadInt();
            if (value < 0 || value > 7)
                return -1;
            lod = value;
            lodGiven = true;
            break;
        }
        case KW_LOD_ALWAYS:
            lod = 0;
            lodGiven = true;
            break;
        case KW_LOD_MAX:
            lod = 6;
            lodGiven = true;
            break;
        case KW_FRICTION: {
            const float value = loader.ReadFloat();
            if (!std::isfinite(value))
                return -1;
            // The text holds friction times 1000, so 250 means 0.25; Write multiplies it back.
            friction = value * 0.001f;
            break;
        }
        case KW_LIMITS:
            if (ReadLimits(loader) != 0)
                return -1;
            // Reading the limits or the child bone can leave another keyword table in the loader,
            // so this block's own is restored before the next keyword.
            loader.SetKeywordTable(JointTable());
            break;
        case KW_CHILD_BONE: {
            // One child per joint: bones[i] must stay the child of joints[i].
            if (childBone || !body)
                return -1;
            CPhysBone* bone = body->ReadChildBoneType(loader, this);
            if (!bone || bone->Read(loader) != 0)
                return -1;
            loader.SetKeywordTable(JointTable());
            break;
        }
        case KW_END_JOINT:
            if (!indexGiven)
                animJointIndex = -1;
            if (!rotationGiven)
                animJointRotation = Quaternion(0, 0, 0, 1);
            if (!lodGiven)
                lod = kind == phys::JOINT_SIX_DOF ? 0 : 6;
            // Derived only after the default level is settled, since level 7 alone freezes the
            // joint.
            frozen = lod == 7;
            if (!childBone)
                return -1;
            // Has to wait for the child bone, whose inertia it depends on.
            UpdateLimitInertia();
            return 0;
        default:
            loader.PushBack();
            return -1;
        }
    }
}

int CPhysJoint::Write(MDSOutStream& writer) const
{
    writer.SetKeywordTable(JointTable());
    writer.WriteKeywordLine(KW_BEGIN_JOINT);
    writer.IncIndent();
    // Levels 0, 6 and 7 have words of their own. A joint read as FIXED is written as LOD_NEVER,
    // which Read treats the same.
    if (lod == 0)
        writer.WriteKeywordLine(KW_LOD_ALWAYS);
    else if (lod == 6)
        writer.WriteKeywordLine(KW_LOD_MAX);
    else if (lod == 7)
        writer.WriteKeywordLine(KW_LOD_NEVER);
    else
        writer.WriteKeywordInt(KW_LOD, lod);
    writer.WriteKeywordFloat(KW_FRICTION, friction * 1000.0f);
    writer.WriteKeywordInt(KW_ANIM_JOINT_INDEX, animJointIndex);
    const float rotation[4] = {animJointRotation.w, animJointRotation.x, animJointRotation.y, animJointRotation.z};
    writer.WriteKeyword4Floats(KW_ANIM_JOINT_ROTATION, rotation);
    writer.WriteKeywordLine(KW_TRANSFORM_FROM_PARENT);
    writer.IncIndent();
    Quaternion q;
    q.FromMatrix3(treeTransform.E);
    const float tree[4] = {q.w, q.x, q.y, q.z};
    writer.Write4Floats(tree);
    Vector3 t = treeTransform.r;
    if (parentBone)
        t.Sub(t, parentBone->centerOfMass);
    const float offset[3] = {t.x, t.y, t.z};
    writer.Write3Floats(offset);
    writer.DecIndent();
    writer.WriteKeywordLine(KW_LIMITS);
    writer.IncIndent();
    WriteLimits(writer);
    writer.DecIndent();
    writer.SetKeywordTable(JointTable());
    writer.WriteKeywordLine(KW_CHILD_BONE);
    writer.IncIndent();
    if (childBone) {
        childBone->WriteBoneType(writer);
        childBone->Write(writer);
    }
    writer.DecIndent();
    writer.SetKeywordTable(JointTable());
    writer.DecIndent();
    writer.WriteKeywordLine(KW_END_JOINT);
    return 0;
}
