#pragma once

// The articulated body of one character: an embedded root bone, up to 64 capsule bones joined by up
// to 64 joints (bones[i] is the child of joints[i], both in depth-first reading order), and the
// four state vectors that hold every joint coordinate. This part holds the structure: state
// allocation, the creation of joints and bones and the readers of their type lines.

#include "animation/physics/CPhysBone.h"
#include "animation/physics/CPhysStateVector.h"
#include "animation/physics/PhysConstants.h"

#include <memory>

class CPhysCapsuleBone;
class CPhysJoint;
class CPhysSystem;
class Loader;

class CPhysBody
{
public:
    CPhysBody();
    virtual ~CPhysBody();
    CPhysBody(const CPhysBody&) = delete;
    CPhysBody& operator=(const CPhysBody&) = delete;

    virtual void Clear();   // no joints, bones or states; the root bone re-initialised

    // State arrays for n values: STATE with coordinates, rates and second rates, the other three
    // with coordinates and rates, and the two tolerance arrays. Only while no joint exists, since
    // joints keep pointers into STATE. False for n outside 1..448 or a failed allocation.
    bool AllocateStates(int n);

    // A new joint below the parent bone with its run of state values, or null at 64 joints or when
    // the allocated states cannot hold its values.
    CPhysJoint* AddSixDofJoint(CPhysBone* parent);
    CPhysJoint* AddBallSocketJoint(CPhysBone* parent);
    CPhysJoint* AddHingeJoint(CPhysBone* parent);
    CPhysJoint* AddJoint(CPhysBone* parent, int kind);   // 1 hinge, 2 ball-socket, 3 six-DOF
    // The child bone of a joint that has none yet; null at 64 bones.
    CPhysCapsuleBone* AddCapsuleBone(CPhysJoint* joint);
    CPhysBone* AddBone(CPhysJoint* joint, int kind);     // 1 capsule
    // "JOINT_TYPE" line: creates the joint of that kind for the parent bone, or null.
    CPhysJoint* ReadJointType(Loader& loader, CPhysBone* parent);
    // "BONE_TYPE" line: "CAPSULE" creates the joint's child bone; anything else gives null.
    CPhysBone* ReadChildBoneType(Loader& loader, CPhysJoint* joint);

    CPhysCapsuleBone* GetBone(int index) const;
    CPhysJoint* GetJoint(int index) const;
    int BoneCount() const { return m_boneCount; }
    int JointCount() const { return m_jointCount; }
    CPhysBone& RootBone() { return m_rootBone; }
    const CPhysBone& RootBone() const { return m_rootBone; }

    // The owning system (null when detached) and the index of the body's slot in it.
    void AttachToSystem(CPhysSystem* system, int slotIndex);
    CPhysSystem* System() const { return m_system; }
    int SlotIndex() const { return m_slotIndex; }

    int StateCapacity() const { return m_stateCapacity; }
    int StateUsed() const { return m_stateUsed; }
    const float* PositionTolerances() const { return m_positionTolerance.get(); }
    const float* VelocityTolerances() const { return m_velocityTolerance.get(); }

    CPhysBodyStateVector state;
    CPhysBodyStateVector oldState;
    CPhysBodyStateVector archiveState;
    CPhysBodyStateVector goalState;

private:
    template <class Joint> CPhysJoint* AddJointOf(CPhysBone* parent, int values, bool quaternion,
                                                  const float* positionTolerance, const float* velocityTolerance);
    void FreeStates();

    int m_boneCount = 0;
    CPhysCapsuleBone* m_bones[phys::MAX_BONES] = {};
    int m_jointCount = 0;
    CPhysJoint* m_joints[phys::MAX_JOINTS] = {};
    CPhysBone m_rootBone;
    CPhysSystem* m_system = nullptr;
    int m_slotIndex = -1;
    int m_stateCapacity = 0;
    int m_stateUsed = 0;
    std::unique_ptr<float[]> m_positionTolerance;
    std::unique_ptr<float[]> m_velocityTolerance;
};
