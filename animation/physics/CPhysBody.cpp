#include "animation/physics/CPhysBody.h"

#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJointKinds.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"

#include <algorithm>
#include <new>

namespace {

enum { KW_JOINT_TYPE = 1, KW_SIX_DOF, KW_BALL_SOCKET, KW_HINGE };
enum { KW_BONE_TYPE = 1, KW_ROOT_BONE, KW_CAPSULE };

const float SIX_DOF_POSITION_TOLERANCE[7] = {0.01f, 0.01f, 0.01f, 0.01f, 1.0f, 1.0f, 1.0f};
const float SIX_DOF_VELOCITY_TOLERANCE[7] = {0.001f, 0.001f, 0.001f, 0.001f, 0.01f, 0.01f, 0.01f};
const float QUATERNION_POSITION_TOLERANCE[4] = {0.01f, 0.01f, 0.01f, 0.01f};
const float QUATERNION_VELOCITY_TOLERANCE[4] = {0.001f, 0.001f, 0.001f, 0.001f};
const float ANGLE_POSITION_TOLERANCE[1] = {0.01f};
const float ANGLE_VELOCITY_TOLERANCE[1] = {0.001f};

} // namespace

CPhysBody::CPhysBody()
{
    m_rootBone.Init(this);
}

CPhysBody::~CPhysBody()
{
    CPhysBody::Clear();
}

void CPhysBody::Clear()
{
    for (int i = 0; i < m_jointCount; ++i) {
        delete m_joints[i];
        m_joints[i] = nullptr;
    }
    for (int i = 0; i < m_boneCount; ++i) {
        delete m_bones[i];
        m_bones[i] = nullptr;
    }
    m_jointCount = 0;
    m_boneCount = 0;
    m_rootBone.Init(this);
    FreeStates();
}

void CPhysBody::FreeStates()
{
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState, &goalState}) {
        vector->Free();
        vector->ClearQuaternions();
    }
    m_positionTolerance.reset();
    m_velocityTolerance.reset();
    m_stateCapacity = 0;
    m_stateUsed = 0;
}

bool CPhysBody::AllocateStates(int n)
{
    // Joints point into STATE: once one exists its arrays must stay where they are.
    if (n <= 0 || n > phys::MAX_STATE_VALUES || m_jointCount > 0)
        return false;
    FreeStates();
    bool ok = state.Resize(n, true, true, true);
    for (CPhysBodyStateVector* vector : {&oldState, &archiveState, &goalState})
        ok = ok && vector->Resize(n, true, true, false);
    m_positionTolerance.reset(new (std::nothrow) float[size_t(n)]);
    m_velocityTolerance.reset(new (std::nothrow) float[size_t(n)]);
    ok = ok && m_positionTolerance && m_velocityTolerance;
    if (!ok) {
        FreeStates();
        return false;
    }
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState, &goalState}) {
        std::fill(vector->X, vector->X + n, 0.0f);
        std::fill(vector->V, vector->V + n, 0.0f);
        if (vector->A)
            std::fill(vector->A, vector->A + n, 0.0f);
    }
    std::fill(m_positionTolerance.get(), m_positionTolerance.get() + n, 0.0f);
    std::fill(m_velocityTolerance.get(), m_velocityTolerance.get() + n, 0.0f);
    m_stateCapacity = n;
    m_stateUsed = 0;
    return true;
}

template <class Joint>
CPhysJoint* CPhysBody::AddJointOf(CPhysBone* parent, int values, bool quaternion, const float* positionTolerance,
                                  const float* velocityTolerance)
{
    if (!parent || m_jointCount >= phys::MAX_JOINTS || m_stateCapacity < m_stateUsed + values)
        return nullptr;
    const int o = m_stateUsed;
    auto* joint = new (std::nothrow) Joint(this, parent, state.X + o, state.V + o, state.A + o, o);
    if (!joint)
        return nullptr;
    m_joints[m_jointCount++] = joint;
    joint->Reset();
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState, &goalState}) {
        if (quaternion)
            vector->AddQuaternion(o);
        std::copy(state.X + o, state.X + o + values, vector->X + o);
    }
    std::copy(positionTolerance, positionTolerance + values, m_positionTolerance.get() + o);
    std::copy(velocityTolerance, velocityTolerance + values, m_velocityTolerance.get() + o);
    m_stateUsed += values;
    return joint;
}

CPhysJoint* CPhysBody::AddSixDofJoint(CPhysBone* parent)
{
    return AddJointOf<CPhysSixDofJoint>(parent, CPhysSixDofJoint::VALUES, true, SIX_DOF_POSITION_TOLERANCE,
                                        SIX_DOF_VELOCITY_TOLERANCE);
}

CPhysJoint* CPhysBody::AddBallSocketJoint(CPhysBone* parent)
{
    return AddJointOf<CPhysBallSocketJoint>(parent, CPhysBallSocketJoint::VALUES, true,
                                            QUATERNION_POSITION_TOLERANCE, QUATERNION_VELOCITY_TOLERANCE);
}

CPhysJoint* CPhysBody::AddHingeJoint(CPhysBone* parent)
{
    return AddJointOf<CPhysHingeJoint>(parent, CPhysHingeJoint::VALUES, false, ANGLE_POSITION_TOLERANCE,
                                       ANGLE_VELOCITY_TOLERANCE);
}

CPhysJoint* CPhysBody::AddJoint(CPhysBone* parent, int kind)
{
    switch (kind) {
    case phys::JOINT_HINGE:
        return AddHingeJoint(parent);
    case phys::JOINT_BALL_SOCKET:
        return AddBallSocketJoint(parent);
    case phys::JOINT_SIX_DOF:
        return AddSixDofJoint(parent);
    default:
        return nullptr;
    }
}

CPhysCapsuleBone* CPhysBody::AddCapsuleBone(CPhysJoint* joint)
{
    // A joint has one child, so that bones[i] stays the child of joints[i].
    if (!joint || joint->childBone || m_boneCount >= phys::MAX_BONES)
        return nullptr;
    auto* bone = new (std::nothrow) CPhysCapsuleBone(this, joint);
    if (!bone)
        return nullptr;
    m_bones[m_boneCount++] = bone;
    joint->childBone = bone;
    return bone;
}

CPhysBone* CPhysBody::AddBone(CPhysJoint* joint, int kind)
{
    return kind == phys::BONE_CAPSULE ? AddCapsuleBone(joint) : nullptr;
}

CPhysJoint* CPhysBody::ReadJointType(Loader& loader, CPhysBone* parent)
{
    loader.SetKeywordTable(PhysJointTypeTable());
    if (loader.ReadKeyword() != KW_JOINT_TYPE) {
        loader.PushBack();
        return nullptr;
    }
    switch (loader.ReadKeyword()) {
    case KW_SIX_DOF:
        return AddSixDofJoint(parent);
    case KW_BALL_SOCKET:
        return AddBallSocketJoint(parent);
    case KW_HINGE:
        return AddHingeJoint(parent);
    default:
        loader.PushBack();
        return nullptr;
    }
}

CPhysBone* CPhysBody::ReadChildBoneType(Loader& loader, CPhysJoint* joint)
{
    loader.SetKeywordTable(PhysBoneTypeTable());
    if (loader.ReadKeyword() != KW_BONE_TYPE) {
        loader.PushBack();
        return nullptr;
    }
    const int kind = loader.ReadKeyword();
    if (kind == KW_CAPSULE)
        return AddCapsuleBone(joint);
    if (kind != KW_ROOT_BONE)
        loader.PushBack();
    return nullptr;
}

CPhysCapsuleBone* CPhysBody::GetBone(int index) const
{
    return index >= 0 && index < m_boneCount ? m_bones[index] : nullptr;
}

CPhysJoint* CPhysBody::GetJoint(int index) const
{
    return index >= 0 && index < m_jointCount ? m_joints[index] : nullptr;
}

void CPhysBody::AttachToSystem(CPhysSystem* system, int slotIndex)
{
    m_system = system;
    m_slotIndex = system ? slotIndex : -1;
}
