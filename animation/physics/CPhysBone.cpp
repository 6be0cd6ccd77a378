/*
 * Holds one rigid bone of the tree that makes up a body: its mass data, text form, collision rules
 * and share of the dynamics. VelocityPass runs from parent to child, InertiaPass and BiasPass work
 * from the leaves inward, and AccelerationPass runs outward again. Forces gather in appliedWrench
 * in bone coordinates and enter through ComputeBiasForce, which needs the velocities first.
 * childJoints and childBones share one index, and recursion over them reaches the whole subtree.
 * CopyAtLod builds a coarser tree by merging bones across joints.
 */
#include "animation/physics/CPhysBone.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/PhysConstants.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string_view>

using physmath::Cross;
using physmath::Rotated;
using physmath::RotatedBack;

namespace {

enum {
    KW_BEGIN_BONE = 1, KW_NAME, KW_ANIM_BONE_NAME, KW_DIMENSIONS, KW_COLLISION_INFO, KW_COLLISION_GROUP,
    KW_IS_OFF, KW_MASS, KW_CENTER_OF_MASS, KW_BEGIN_CHILDS, KW_END_CHILDS, KW_END_BONE
};

KeywordTable& BoneTable()
{
    static KeywordTable table{{KW_BEGIN_BONE, "BEGIN_BONE"}, {KW_NAME, "NAME"}, {KW_ANIM_BONE_NAME, "ANIM_BONE_NAME"},
                              {KW_DIMENSIONS, "DIMENSIONS"}, {KW_COLLISION_INFO, "COLLISION_INFO"},
                              {KW_COLLISION_GROUP, "COLLISION_GROUP"}, {KW_IS_OFF, "IS_OFF"}, {KW_MASS, "MASS"},
                              {KW_CENTER_OF_MASS, "CENTER_OF_MASS"}, {KW_BEGIN_CHILDS, "BEGIN_CHILDS"},
                              {KW_END_CHILDS, "END_CHILDS"}, {KW_END_BONE, "END_BONE"}};
    return table;
}

enum { KW_BONE_TYPE = 1, KW_ROOT_BONE, KW_CAPSULE };

bool ReadName(Loader& loader, olk::CAString& name)
{
    const char* token = loader.ReadToken();
    if (!token)
        return false;
    name = token;
    return true;
}

} // namespace

KeywordTable& PhysBoneTypeTable()
{
    static KeywordTable table{{KW_BONE_TYPE, "BONE_TYPE"}, {KW_ROOT_BONE, "ROOT_BONE"}, {KW_CAPSULE, "CAPSULE"}};
    return table;
}

CPhysBone::CPhysBone()
{
    Reset();
}

CPhysBone::CPhysBone(CPhysBody* body_, CPhysJoint* parentJoint_)
    : body(body_), parentJoint(parentJoint_), parentBone(parentJoint_ ? parentJoint_->parentBone : nullptr)
{
    Reset();
}

void CPhysBone::Reset()
{
    kind = phys::BONE_ROOT;
    isOn = true;
    collisionGroup = 1;
    // Only the links to the children are dropped; nothing is deleted. The body and parent links
    // stay as they are, and Init clears or replaces them after calling this.
    childCount = 0;
    std::fill(std::begin(childBones), std::end(childBones), nullptr);
    std::fill(std::begin(childJoints), std::end(childJoints), nullptr);
    worldTransform.SetIdentity();
    centerOfMass.Set(0, 0, 0);
    SetMassFromDensity(phys::DEFAULT_DENSITY);
    Finish();
    centerOfMass.Set(0, 0, 0);
    colour[0] = 0.4f;
    colour[1] = 0.0f;
    colour[2] = 0.9f;
}

void CPhysBone::Init(CPhysBody* body_)
{
    Reset();
    // Without a parent joint the four solver passes return at once for this bone, so a solve has
    // to start at its children.
    parentJoint = nullptr;
    parentBone = nullptr;
    body = body_;
    isOn = true;
    worldTransform.SetIdentity();
    velocityLocal.Set(0, 0, 0, 0, 0, 0);
    velocityWorld.Set(0, 0, 0, 0, 0, 0);
    acceleration.Set(0, 0, 0, 0, 0, phys::GRAVITY);
    kind = phys::BONE_ROOT;
}

void CPhysBone::SetDefaultShape()
{
    // A leaf has no joints to measure from and gets a fixed centre on the x axis.
    if (childCount == 0) {
        centerOfMass.Set(5, 0, 0);
        return;
    }
    Vector3 sum(0, 0, 0);
    for (int i = 0; i < childCount; ++i)
        sum.AddAssign(childJoints[i]->treeTransform.r);
    // The bone's own origin counts as one more point at zero, hence the + 1. Children attached at
    // x = 10 and x = 20 give 30 / 3 = 10.
    sum.Scale(1.0f / float(childCount + 1));
    SetCenterOfMass(sum);
}

int CPhysBone::Read(Loader& loader)
{
    loader.SetKeywordTable(BoneTable());
    if (loader.ReadKeyword() != KW_BEGIN_BONE) {
        // The keyword goes back so that the caller can read it as something else.
        loader.PushBack();
        return -1;
    }
    bool massGiven = false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_NAME:
            if (!ReadName(loader, name))
                return -1;
            break;
        case KW_ANIM_BONE_NAME:
            if (!ReadName(loader, animBoneName))
                return -1;
            break;
        case KW_DIMENSIONS:
            if (ReadDimensions(loader) != 0)
                return -1;
            // The nested reader may have installed its own keyword table, so the bone's table is
            // put back before the next keyword.
            loader.SetKeywordTable(BoneTable());
            break;
        case KW_COLLISION_INFO:
            if (ReadCollisionInfo(loader) != 0)
                return -1;
            loader.SetKeywordTable(BoneTable());
            break;
        case KW_COLLISION_GROUP:
            collisionGroup = loader.ReadInt();
            break;
        case KW_IS_OFF:
            // The keyword stands alone without a value. A bone without it stays on, as Reset left
            // it.
            isOn = false;
            break;
        case KW_MASS: {
            // A bone without mass (or with a damaged one) would make its inertia singular.
            const float m = loader.ReadFloat();
            if (!(m > 0.0f) || !std::isfinite(m))
                return -1;
            mass = m;
            massGiven = true;
            break;
        }
        case KW_CENTER_OF_MASS: {
            Vector3 c;
            c.x = loader.ReadFloat();
            c.y = loader.ReadFloat();
            c.z = loader.ReadFloat();
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
                return -1;
            SetCenterOfMass(c);
            break;
        }
        case KW_BEGIN_CHILDS: {
            // Eight child slots: a count outside them is a damaged file. The count of children is
            // the number of joints actually read.
            const int n = loader.ReadInt();
            if (n < 0 || childCount + n > phys::MAX_CHILDREN || !body)
                return -1;
            for (int i = 0; i < n; ++i) {
                CPhysJoint* joint = body->ReadJointType(loader, this);
                if (!joint || joint->Read(loader) != 0 || !joint->childBone)
                    return -1;
                // The joint enters the child list only after it has read completely and has a
                // child bone, so a failure does not leave a half-read child in it.
                childJoints[childCount] = joint;
                childBones[childCount] = joint->childBone;
                ++childCount;
            }
            loader.SetKeywordTable(BoneTable());
            if (loader.ReadKeyword() != KW_END_CHILDS) {
                loader.PushBack();
                return -1;
            }
            break;
        }
        case KW_END_BONE:
            // Keywords come in any order, so only at the end of the block is it certain that no
            // mass was given. Finish comes after that, when the mass is settled.
            if (!massGiven)
                SetMassFromDensity(phys::DEFAULT_DENSITY);
            Finish();
            return 0;
        default:
            loader.PushBack();
            return -1;
        }
    }
}

int CPhysBone::Write(MDSOutStream& writer) const
{
    writer.SetKeywordTable(BoneTable());
    writer.WriteKeywordLine(KW_BEGIN_BONE);
    writer.IncIndent();
    writer.WriteKeywordString(KW_NAME, name);
    writer.WriteKeywordString(KW_ANIM_BONE_NAME, animBoneName);
    writer.WriteKeywordLine(KW_DIMENSIONS);
    writer.IncIndent();
    WriteDimensions(writer);
    writer.DecIndent();
    writer.SetKeywordTable(BoneTable());
    writer.WriteKeywordLine(KW_COLLISION_INFO);
    writer.IncIndent();
    WriteCollisionInfo(writer);
    writer.DecIndent();
    // The nested writers may have switched the table, so it is set again before the next bone
    // keyword.
    writer.SetKeywordTable(BoneTable());
    writer.WriteKeywordInt(KW_COLLISION_GROUP, collisionGroup);
    if (!isOn)
        writer.WriteKeywordLine(KW_IS_OFF);
    // Always written, so that reading the bone back does not replace its mass with one worked out
    // from the default density.
    writer.WriteKeywordFloat(KW_MASS, mass);
    const float c[3] = {centerOfMass.x, centerOfMass.y, centerOfMass.z};
    writer.WriteKeywordVector(KW_CENTER_OF_MASS, c);
    writer.WriteKeywordInt(KW_BEGIN_CHILDS, childCount);
    writer.IncIndent();
    for (int i = 0; i < childCount; ++i) {
        childJoints[i]->WriteJointType(writer);
        childJoints[i]->Write(writer);
    }
    writer.DecIndent();
    writer.SetKeywordTable(BoneTable());
    writer.WriteKeywordLine(KW_END_CHILDS);
    writer.DecIndent();
    writer.WriteKeywordLine(KW_END_BONE);
    return 0;
}

void CPhysBone::WriteBoneType(MDSOutStream& writer) const
{
    writer.SetKeywordTable(PhysBoneTypeTable());
    writer.WriteKeyword(KW_BONE_TYPE);
    writer.WriteKeyword(KW_ROOT_BONE);
    writer.NewLine();
}

void CPhysBone::SetMassFromDensity(float density)
{
    mass = 2.0f * phys::PI_F * density;
}

void CPhysBone::ComputeInertia()
{
    // Moments of a solid cylinder of radius 1 and length 1 along the x axis. A mass of 12 gives 12
    // / 2 = 6 about x and 1 + 3 = 4 about y and z.
    const float side = mass / 12.0f + mass / 4.0f;
    principalInertia.Set(mass / 2.0f, side, side);
    inertia.SetDiagonal(principalInertia);
    ComputeSpatialInertia();
}

void CPhysBone::ComputeSpatialInertia()
{
    // Moves the inertia from the centre of mass to the bone's origin. The squared skew matrix has
    // no positive diagonal entries, so subtracting it adds to the moments: mass 2 with the centre
    // at (3, 0, 0) adds 2 * 9 = 18 about y and z and nothing about x. The off-diagonal blocks
    // couple turning with shifting. This has to run again whenever the mass, the centre or the
    // inertia changes.
    Matrix3 skew, skew2;
    skew.SetSkew(centerOfMass);
    skew2.Multiply(skew, skew);
    skew2.Scale(mass);
    spatialInertia.topLeft = inertia;
    spatialInertia.topLeft.Subtract(skew2);
    spatialInertia.topRight = skew;
    spatialInertia.topRight.Scale(mass);
    spatialInertia.bottomLeft = skew;
    spatialInertia.bottomLeft.Scale(-mass);
    spatialInertia.bottomRight.SetDiagonal(mass);
}

CPhysJoint* CPhysBone::GetChildJoint(int index) const
{
    return index >= 0 && index < childCount ? childJoints[index] : nullptr;
}

int CPhysBone::GetAnimJointIndex() const
{
    return parentJoint ? parentJoint->animJointIndex : -1;
}

void CPhysBone::SetMotion(const SpatialTransform& world, const SpatialVector& worldVelocity)
{
    worldTransform = world;
    velocityWorld = worldVelocity;
    // The rotation E takes world directions into bone coordinates, so the local velocity is the
    // same motion seen from the bone.
    velocityLocal.Set(Rotated(world.E, worldVelocity.top), Rotated(world.E, worldVelocity.bottom));
    UpdateWorldEnds();
}

void CPhysBone::ClearMotion()
{
    velocityLocal.Set(0, 0, 0, 0, 0, 0);
    // The world transform is kept: the bone stops where it is, and its ends are worked out again
    // from there.
    velocityWorld.Set(0, 0, 0, 0, 0, 0);
    acceleration.Set(0, 0, 0, 0, 0, 0);
    UpdateWorldEnds();
}

void CPhysBone::AddWrench(const SpatialVector& wrench)
{
    appliedWrench.top.AddAssign(wrench.top);
    appliedWrench.bottom.AddAssign(wrench.bottom);
}

void CPhysBone::AddForceAtLeverArm(const Vector3& force, const Vector3& leverArm)
{
    // Force and lever arm are both in bone coordinates, measured from the bone's origin. A force
    // (0, 0, 2) at arm (3, 0, 0) adds the torque (0, -6, 0).
    appliedWrench.bottom.AddAssign(force);
    appliedWrench.top.AddAssign(Cross(leverArm, force));
}

void CPhysBone::AddForceAtPoint(const Vector3& worldForce, const Vector3& worldPoint)
{
    Vector3 offset;
    // The arm runs from the bone's origin to the point. Both it and the force are then turned into
    // bone coordinates, in which appliedWrench is kept.
    worldPoint.Sub(offset, worldTransform.r);
    AddForceAtLeverArm(Rotated(worldTransform.E, worldForce), Rotated(worldTransform.E, offset));
}

void CPhysBone::SubtractFromBias(const SpatialVector& value)
{
    biasForce.top.x -= value.top.x;
    biasForce.top.y -= value.top.y;
    biasForce.top.z -= value.top.z;
    biasForce.bottom.x -= value.bottom.x;
    biasForce.bottom.y -= value.bottom.y;
    biasForce.bottom.z -= value.bottom.z;
}

bool CPhysBone::CanCollideWith(const CPhysBone& other) const
{
    if (!isOn)
        return false;
    // The order of the tests sets the priority: group 0 collides with nothing, then 127 with
    // anything else, then 1 with nothing more, and the remaining groups only with their own kind.
    // So 1 with 127 is true, 1 with 1 is false, 3 with 3 is true and 3 with 4 is false.
    const int a = collisionGroup, b = other.collisionGroup;
    if (a == 0 || b == 0)
        return false;
    if (a == 127 || b == 127)
        return true;
    if (a == 1 || b == 1)
        return false;
    return a == b;
}

float CPhysBone::GetReach(bool onlyIfOn) const
{
    if (onlyIfOn && !isOn)
        return 0.0f;
    // An upper bound on how far the subtree extends from this bone's origin, whatever way the
    // joints turn. An end reach of 5 and a child 10 away with a reach of 4 give max(5, 14) = 14.
    float reach = GetEndReach();
    for (int i = 0; i < childCount; ++i)
        reach = std::max(reach, childBones[i]->GetReach(onlyIfOn) + childJoints[i]->transform.r.Length());
    return reach;
}

void CPhysBone::UpdateTransforms()
{
    // The bone's own world transform must be current before the call, since each child is placed
    // relative to it. That is also why a child is placed before its own children are visited.
    for (int i = 0; i < childCount; ++i) {
        childJoints[i]->UpdateTransform();
        childBones[i]->worldTransform.Compose(childJoints[i]->transform, worldTransform);
        childBones[i]->UpdateTransforms();
    }
}

void CPhysBone::ApplyAirDrag(float coefficient)
{
    // A force against the world velocity and in proportion to it, without torque: coefficient 0.5
    // and velocity (4, 0, 0) give (-2, 0, 0). It is moved into bone coordinates before it joins
    // the other wrenches.
    Vector3 drag = velocityWorld.bottom;
    drag.Scale(-coefficient);
    SpatialVector wrench(Vector3(0, 0, 0), drag), local;
    worldTransform.TransformMotion(wrench, local);
    AddWrench(local);
}

void CPhysBone::ComputeBiasForce()
{
    if (!isOn)
        return;
    // The applied wrench minus the terms that come from turning, with the inertia taken about the
    // bone's origin. For w = (0, 0, 2), a centre at (3, 0, 0) and mass 1, the centripetal term is
    // (-12, 0, 0), so the bias pushes outward by 12. velocityLocal must already belong to the
    // current state.
    const Vector3& w = velocityLocal.top;
    const Vector3 iw = Rotated(spatialInertia.topLeft, w);
    const Vector3 gyro = Cross(w, iw);
    const Vector3 centripetal = Cross(w, Cross(w, centerOfMass));
    biasForce.top.Set(appliedWrench.top.x - gyro.x, appliedWrench.top.y - gyro.y, appliedWrench.top.z - gyro.z);
    biasForce.bottom.Set(appliedWrench.bottom.x - mass * centripetal.x, appliedWrench.bottom.y - mass * centripetal.y,
                         appliedWrench.bottom.z - mass * centripetal.z);
}

void CPhysBone::SetBaseAcceleration(float gravity)
{
    // Gravity enters as an acceleration of the base, turned into bone coordinates;
    // ComputeBiasForce adds none for the single bones.
    acceleration.Set(Vector3(0, 0, 0), Rotated(worldTransform.E, Vector3(0, 0, gravity)));
}

bool CPhysBone::IsBodyRoot() const
{
    // A bone that belongs to no body counts as a root when it has no parent joint.
    return body ? this == &body->RootBone() : parentJoint == nullptr;
}

void CPhysBone::VelocityPass()
{
    if (!parentJoint)
        return;
    // A switched-off bone holds its joint still, and the return cuts off its whole subtree, which
    // keeps its earlier velocities.
    if (!isOn) {
        parentJoint->ZeroVelocities();
        parentJoint->ZeroAccelerations();
        return;
    }
    parentJoint->VelocityStep(velocityLocal);
    // The local velocity has just been set by the joint, so the world velocity and the bone's ends
    // follow from it here and not earlier.
    velocityWorld.Set(RotatedBack(worldTransform.E, velocityLocal.top), RotatedBack(worldTransform.E, velocityLocal.bottom));
    UpdateWorldEnds();
    parentJoint->ComputeVelocityProduct();
    // Each solve starts again from the bone's own inertia, so that nothing passed in from the
    // children during an earlier solve remains.
    articulatedInertia = spatialInertia;
    for (int i = 0; i < childCount; ++i)
        childBones[i]->VelocityPass();
}

void CPhysBone::InertiaPass()
{
    if (!parentJoint || !isOn)
        return;
    // Children come first, because they pass their inertia into this bone and its joint may only
    // be factored once that sum is complete.
    for (int i = 0; i < childCount; ++i)
        childBones[i]->InertiaPass();
    parentJoint->FactorStep();
    // Nothing is passed on to the body's root: it has no parent joint, and its own passes return
    // at once.
    if (parentBone && !parentBone->IsBodyRoot()) {
        parentJoint->InertiaStep();
        parentJoint->PassInertiaToParent();
    }
}

void CPhysBone::BiasPass()
{
    if (!parentJoint || !isOn)
        return;
    // Works inward like InertiaPass, with the bias forces of the children handed on before this
    // bone passes its own to the parent.
    for (int i = 0; i < childCount; ++i)
        childBones[i]->BiasPass();
    if (parentBone && !parentBone->IsBodyRoot()) {
        parentJoint->BiasStep();
        parentJoint->PassBiasToParent();
    }
}

void CPhysBone::AccelerationPass()
{
    if (!parentJoint || !isOn)
        return;
    // This bone's acceleration has to be known before its children can build on it, so the
    // recursion comes afterwards.
    parentJoint->AccelerationStep(acceleration, biasForce);
    for (int i = 0; i < childCount; ++i)
        childBones[i]->AccelerationPass();
}

bool CPhysBone::CopyFrom(const CPhysBone& source)
{
    name = source.name;
    animBoneName = source.animBoneName;
    CopyDimensions(source);
    CopyCollisionInfo(source);
    collisionGroup = source.collisionGroup;
    mass = source.mass;
    SetCenterOfMass(source.centerOfMass);
    isOn = source.isOn;
    childCount = 0;
    for (int i = 0; i < source.childCount; ++i) {
        const CPhysJoint* from = source.childJoints[i];
        // The body creates the joints, so a source bone with children cannot be copied into a bone
        // without a body.
        CPhysJoint* joint = body ? body->AddJoint(this, from->kind) : nullptr;
        if (!joint)
            return false;
        childJoints[childCount] = joint;
        // The joint is counted before its own copy runs; its bone slot is filled once the child
        // bone exists. A false result leaves the tree incomplete.
        ++childCount;
        if (!joint->CopyFrom(*from) || !joint->childBone)
            return false;
        childBones[childCount - 1] = joint->childBone;
    }
    Finish();
    return true;
}

void CPhysBone::CollectAtLod(int lod, const CPhysBone& source, const SpatialTransform& transform,
                             SPhysMergeRecord& record) const
{
    // A switched-off bone adds nothing, and neither does anything below it.
    if (!source.isOn)
        return;
    ++record.boneCount;
    source.AddEndPoints(record.points, transform);
    record.massSum += source.mass;
    // Two different groups above 1 merge into 127, which collides with any group but 0; otherwise
    // the larger number wins. Groups 3 and 4 give 127, while 1 and 3 give 3.
    if (record.group != source.collisionGroup) {
        if (record.group > 1 && source.collisionGroup > 1)
            record.group = 127;
        else
            record.group = std::max(record.group, source.collisionGroup);
    }
    source.AccumulateSpring(record);
    for (int i = 0; i < source.childCount; ++i) {
        const CPhysJoint* joint = source.childJoints[i];
        SpatialTransform composed;
        // A joint with a level above lod disappears and its child bone is merged into the same
        // record; the others are kept with their place relative to the merged bone. At lod 1 a
        // joint of level 2 is dissolved and one of level 1 stays.
        if (lod < joint->lod) {
            composed.Compose(joint->transform, transform);
            CollectAtLod(lod, *source.childBones[i], composed, record);
        } else {
            composed.Compose(joint->treeTransform, transform);
            record.kept.push_back({const_cast<CPhysJoint*>(joint), composed});
        }
    }
}

bool CPhysBone::CopyAtLod(int lod, const CPhysBone& source)
{
    name = source.name;
    animBoneName = source.animBoneName;
    isOn = true;
    SPhysMergeRecord record;
    // Collecting starts at an unmoved transform, so the points and kept joints are expressed in
    // the coordinates of the topmost merged bone.
    CollectAtLod(lod, source, SpatialTransform(), record);
    mass = record.massSum;
    collisionGroup = record.group;
    FitToPoints(record);
    Finish();
    childCount = 0;
    for (const SPhysMergeRecord::KeptJoint& kept : record.kept) {
        // A joint whose bone is missing or switched off is dropped here and does not use up a
        // child slot.
        if (!kept.joint->childBone || !kept.joint->childBone->isOn)
            continue;
        // Eight child slots: a merged bone that would keep more joints cannot be built.
        if (childCount == phys::MAX_CHILDREN)
            return false;
        CPhysJoint* joint = body ? body->AddJoint(this, kept.joint->kind) : nullptr;
        if (!joint)
            return false;
        childJoints[childCount] = joint;
        ++childCount;
        // The kept joint gets its collected transform, because several merged bones may lie
        // between it and this one. Its child bone is built at the same level.
        if (!joint->CopyAtLod(lod, *kept.joint, kept.treeTransform) || !joint->childBone)
            return false;
        childBones[childCount - 1] = joint->childBone;
    }
    return true;
}

void CPhysBone::MultiplyWorldMatrix() const
{
    // The world rotation maps world directions into bone coordinates; GL wants bone to world.
    const Matrix3& e = worldTransform.E;
    // GL takes the matrix column by column, so the last four numbers hold the translation.
    const float m[16] = {e.m[0], e.m[3], e.m[6], 0.0f, e.m[1], e.m[4], e.m[7], 0.0f,
                         e.m[2], e.m[5], e.m[8], 0.0f, worldTransform.r.x, worldTransform.r.y, worldTransform.r.z, 1.0f};
    glMultMatrixf(m);
}

void CPhysBone::DrawTreeLines() const
{
    glColor3f(0.9f, 0.9f, 0.0f);
    // DebugDraw has moved the origin to the centre of mass, so the bone's own origin lies at minus
    // that centre. Lines run from the centre to the bone's origin and to each child joint.
    glVertex3f(-centerOfMass.x, -centerOfMass.y, -centerOfMass.z);
    glVertex3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < childCount; ++i) {
        const Vector3& p = childJoints[i]->treeTransform.r;
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(p.x - centerOfMass.x, p.y - centerOfMass.y, p.z - centerOfMass.z);
    }
}

void CPhysBone::DrawAxes(float extent)
{
    const float dark = 0.4f;
    for (int k = 0; k < 3; ++k) {
        float dir[3] = {0, 0, 0};
        // Each axis has its own colour channel: red for x, green for y and blue for z. The
        // negative half is drawn dark and the positive half bright, which shows the direction.
        dir[k] = extent;
        float c[3] = {0, 0, 0};
        c[k] = dark;
        glColor3fv(c);
        glVertex3f(-dir[0], -dir[1], -dir[2]);
        glVertex3f(0, 0, 0);
        c[k] = 1.0f;
        glColor3fv(c);
        glVertex3f(0, 0, 0);
        glVertex3fv(dir);
    }
}

void CPhysBone::DebugDraw(bool, bool drawAxes, bool drawTree) const
{
    glPushMatrix();
    MultiplyWorldMatrix();
    glTranslatef(centerOfMass.x, centerOfMass.y, centerOfMass.z);
    // Both helpers only send vertices, two for each line, so they have to be called between
    // glBegin and glEnd.
    glBegin(GL_LINES);
    if (drawAxes)
        DrawAxes(10.0f);
    if (drawTree)
        DrawTreeLines();
    glEnd();
    glPopMatrix();
}
