#pragma once

// The articulated body of one character: an embedded root bone, up to 64 capsule bones joined by up
// to 64 joints (bones[i] is the child of joints[i], both in depth-first reading order), the four
// state vectors that hold every joint coordinate, and the force pipeline of one derivative
// evaluation. Bodies are read from physics-body files ("BEGIN_BODY") and copied per character at a
// scale or a level of detail.

#include "animation/physics/CPhysBone.h"
#include "animation/physics/CPhysStateVector.h"
#include "animation/physics/PhysConstants.h"

#include "olk/CAString.h"

#include <memory>
#include <vector>

class CPhysCapsuleBone;
class CPhysJoint;
class CPhysPose;
class CPhysSystem;
class Loader;
class MDSOutStream;

// The motion of a kinematic active root between the world transforms of two animation times.
struct CPhysRootMotion
{
    void Compute();
    SpatialVector GetVelocity();
    SpatialTransform GetTransform(float t);
    bool Unset() const { return timeA < 0.0f || timeB < 0.0f || timeA == timeB; }

    SpatialTransform transformA;
    SpatialTransform transformB;
    float timeA = -1.0f;
    float timeB = -1.0f;
    Vector3 delta{0, 0, 0};
    float dt = 1.0f;
    Vector3 axis{0, 0, 1};
    float angle = 0.0f;
    bool computed = false;
};

// Two bones of one body that may touch each other, the lighter first.
struct SPhysBonePair
{
    CPhysCapsuleBone* lighter;
    CPhysCapsuleBone* heavier;
    int lighterIndex;
    int heavierIndex;
};

class CPhysBody
{
public:
    // Evaluation flag bits ("APPLICABLE_FORCES").
    enum : unsigned {
        FLAG_GRAVITY = 1, FLAG_AIR_DRAG = 2, FLAG_FRICTION = 8, FLAG_LIMITS = 16, FLAG_SELF_COLLISION = 32,
        FLAG_GROUP_CONTACTS = 64, FLAG_GROUND_CONTACTS = 128, FLAG_DRIVES = 256, FLAG_FORCES = 512,
        DEFAULT_FLAGS = 189
    };

    CPhysBody();
    CPhysBody(const CPhysBody& source, float scale);   // a full copy at a scale
    CPhysBody(int lod, const CPhysBody& source);       // a copy reduced to a level of detail
    virtual ~CPhysBody();
    CPhysBody(const CPhysBody&) = delete;
    CPhysBody& operator=(const CPhysBody&) = delete;

    virtual void Clear();   // no joints, bones or states; the root bone re-initialised
    void Reset();

    // The physics-body file (through the global archive); 0 or -1, a failure logged in one line.
    int LoadFromFile(const char* path);
    int ReadBody(Loader& loader);   // 0, or -1 with the body cleared
    bool CopyFrom(const CPhysBody& source, int lod);

    void SetScale(float scale);
    void SetLod(int level);
    int GetMaxJointLod() const;
    int CountStatesAtLod(int level) const;
    void SetFlags(unsigned flags) { m_flags = flags; }
    void AddFlags(unsigned bits) { m_flags |= bits; }
    void RemoveFlags(unsigned bits) { m_flags &= ~bits; }
    int TestFlags(unsigned bits) const { return (m_flags & bits) != 0 ? 1 : 0; }
    unsigned Flags() const { return m_flags; }
    void SetActiveSubtree(int jointIndex);
    void PinRoot();
    void UnpinRoot();
    void EnableGroundClamp() { m_groundClamp = HasSixDofRoot(); }
    void DisableGroundClamp() { m_groundClamp = false; }
    void LockSubtreeJoints();
    void StoreDriveReference(int firstJoint);
    void SetSystemData(void* data) { m_systemData = data; }
    void* SystemData() const { return m_systemData; }
    void UpdateWorldTransforms();
    void InvalidateTransforms() { m_transformsValid = false; }

    int FindBone(const CPhysBone* bone) const;
    int GetBoneDistance(const CPhysBone* a, const CPhysBone* b) const;
    bool HasSixDofRoot() const;
    bool IsAtRest(float squaredSpeed) const;

    // One derivative evaluation: STATE's rates and second rates of the active range become the time
    // derivative of STATE.
    void ComputeDerivatives();
    // World transforms, ends and velocities of the active bones from STATE, without forces: what
    // another body's contacts read.
    void RefreshMotion();
    void EvaluateDerivatives(float* velocities, float* accelerations, int n);
    void EvaluateForces();
    void ClearForces();
    void ApplyForces();
    void CollideSelf();
    bool CollideWithBody(CPhysBody& other);
    bool CollideBonesWith(CPhysBone& bone, bool activeOnly);

    // Whole-vector copies.
    void SaveOld();
    void RestoreOld();
    void Archive();
    void RestoreArchive();
    // Integration: STATE = OLD_STATE + increments over the active range.
    void SetTrialState(const float* coordinateIncrements, const float* velocityIncrements, float dt, int n);
    void ApplyStageIncrement(const CPhysStateVector& stage, float dt);
    void ZeroVelocities();
    void VelocitiesFromDifference(float dt);
    // Display time: a blend of OLD_STATE and ARCHIVE_STATE (fraction f of the latter).
    void Interpolate(float f, bool jointwise);
    void SetTime(float t);
    // Poses: mode 1 the joints of the active range, 2 the others, 3 both.
    void SetPose(const CPhysPose& pose, int mode);
    void SetFullPose(const CPhysPose& pose) { SetPose(pose, 3); }
    void SetPoseKeepTime(const CPhysPose& pose);
    void SetPreviousPose(const CPhysPose& pose);
    void TrackPose(const CPhysPose& pose);
    void BlendTowardPose(const CPhysPose& previous, const CPhysPose& target, float gain, float rate);
    void SetRootPosition(const Vector3& position);
    void SetRootVelocity(const Vector3& velocity);
    void ClampRootToGround();
    void NormalizeJoints(int begin, int end);
    void CopyStatesFromSubset(const CPhysBody& other);
    void CopyStatesFromSuperset(const CPhysBody& other);
    // "BEGIN_BODY_STATE": the four vectors. A block that does not fit this body's layout, or any
    // fault in it, gives -1 with all four vectors unchanged.
    int ReadState(Loader& loader);
    int WriteState(MDSOutStream& writer) const;
    CPhysRootMotion& RootMotion() { return m_rootMotion; }

    const olk::CAString& Name() const { return m_name; }
    const olk::CAString& SkeletonName() const { return m_skeletonName; }
    float Radius() const { return m_radius; }
    float TotalMass() const { return m_totalMass; }
    float Scale() const { return m_scale; }
    float DriveLimit() const { return m_driveLimit; }
    void SetDriveLimit(float limit) { m_driveLimit = limit; }
    int LodLevel() const { return m_lodLevel; }
    bool IsPartial() const { return m_partialBody; }
    bool IsRootPinned() const { return m_rootPinned; }
    bool GroundClampOn() const { return m_groundClamp; }
    bool DriveActive() const { return m_driveActive; }
    void SetKinematicRoot(bool on) { m_kinematicRoot = on; }
    CPhysBone* ActiveRoot() const { return m_activeRoot; }
    int ActiveStateBegin() const { return m_activeStateBegin; }
    int ActiveStateEnd() const { return m_activeStateEnd; }
    int ActiveJointBegin() const { return m_activeJointBegin; }
    int ActiveJointEnd() const { return m_activeJointEnd; }
    const std::vector<SPhysBonePair>& SelfCollisionPairs() const { return m_selfCollisionPairs; }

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

    // The owning system and the index of the body's slot in it: with a system, only when that slot
    // holds this body; null detaches.
    bool AttachToSystem(CPhysSystem* system, int slotIndex);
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
    void FinishStructure();   // mass, transforms, radius, pairs and active range after a read or copy
    void BuildSelfCollisionPairs();
    void ApplyRootMotion();
    void SetJointRange(const CPhysPose& pose, int begin, int end);
    static void CopyJointStates(const CPhysBody& walked, const CPhysBody& searched, bool intoWalked,
                                CPhysBody& destination, const CPhysBody& source);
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
    std::vector<SPhysBonePair> m_selfCollisionPairs;
    bool m_partialBody = false;
    bool m_kinematicRoot = false;
    bool m_driveActive = false;
    bool m_rootPinned = false;
    bool m_groundClamp = false;
    int m_lodLevel = 6;
    int m_activeStateBegin = 0;
    int m_activeStateEnd = 0;
    CPhysBone* m_activeRoot = nullptr;
    int m_activeBoneBegin = 0;
    int m_activeBoneEnd = 0;
    int m_activeJointBegin = 0;
    int m_activeJointEnd = 0;
    CPhysRootMotion m_rootMotion;
    void* m_systemData = nullptr;
    olk::CAString m_name;
    olk::CAString m_skeletonName;
    float m_radius = 0.0f;
    unsigned m_flags = DEFAULT_FLAGS;
    bool m_transformsValid = false;
    float m_totalMass = 0.0f;
    float m_scale = 1.0f;
    float m_driveLimit = phys::DEFAULT_DRIVE_LIMIT;
};
