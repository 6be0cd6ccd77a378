#pragma once

// The link between a parent bone and its child bone. A joint owns the child's coordinates relative
// to the parent (a run of the body's state values), binds them to a joint of the animation skeleton,
// and runs its steps of the body's articulated-body passes: velocities outward, articulated
// inertias and bias forces inward, accelerations outward. The three kinds (six-DOF, ball-socket,
// hinge) fill in the virtual interface; the "BEGIN_JOINT" block is common to all of them.
//
// Spatial quantities are (angular, linear) triples. X_T is the fixed transform from the parent bone
// frame to the joint frame, X_J the transform from the joint frame to the child frame computed from
// the coordinates, X_i = X_J after X_T.

#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/SpatialMatrix.h"
#include "libvorrel/core/math/SpatialTransform.h"
#include "libvorrel/core/math/SpatialVector.h"

class CPhysBody;
class CPhysBone;
class KeywordTable;
class Loader;
class MDSOutStream;

// The keywords of the "JOINT_TYPE" line: 1 "JOINT_TYPE", 2 "SIX_DOF", 3 "BALL_SOCKET", 4 "HINGE".
KeywordTable& PhysJointTypeTable();

class CPhysJoint
{
public:
    CPhysJoint(int kind, int valueCount, CPhysBody* body, CPhysBone* parentBone, float* x, float* v,
               float* a, int stateOffset);
    virtual ~CPhysJoint() = default;
    CPhysJoint(const CPhysJoint&) = delete;
    CPhysJoint& operator=(const CPhysJoint&) = delete;

    virtual void WriteLimits(MDSOutStream& writer) const = 0;
    virtual int ReadLimits(Loader& loader) = 0;
    virtual float SetFromRotation(const Quaternion&) { return 0.0f; }
    virtual void UpdateJointTransform() = 0;
    virtual void WriteJointType(MDSOutStream& writer) const = 0;
    virtual void UpdateLimitInertia() = 0;
    virtual void Rotate(const Quaternion& r) = 0;
    virtual void SetTestVelocity(float) {}
    virtual void CopyLimits(const CPhysJoint& other) = 0;
    virtual void ClearForce() = 0;
    virtual void ZeroVelocities();
    virtual void ZeroAccelerations();
    virtual void VelocityStep(SpatialVector& childVelocity) = 0;
    virtual bool FactorStep() = 0;
    virtual void InertiaStep() = 0;
    virtual void BiasStep() = 0;
    virtual void AccelerationStep(SpatialVector& childAcceleration, const SpatialVector& childBias) = 0;
    virtual void Normalize() {}
    virtual void ApplyLimits() {}
    virtual void ApplyDrive(float) {}
    virtual void StoreDriveReference() {}
    virtual void Reset() = 0;
    virtual void ResetToZero() { Reset(); }
    virtual void Scale(float s) = 0;

    void UpdateTransform();
    void ComputeVelocityProduct();
    void PassInertiaToParent();
    void PassBiasToParent();
    void ApplyDamping(float k);
    void ApplyFriction() { ApplyDamping(friction); }
    void ScaleBase(float s);
    float SetFromAnimRotation(const Quaternion& r);
    // One past the last state value of this joint's subtree, its number of values and of joints.
    void GetSubtreeStateRange(int& end, int& values, int& joints) const;
    bool CopyFrom(const CPhysJoint& other);
    bool CopyAtLod(int level, const CPhysJoint& source, const SpatialTransform& treeTransform);
    int Read(Loader& loader);   // 0 or -1
    int Write(MDSOutStream& writer) const;

    bool IsRigid() const { return locked || frozen; }
    void RaiseStepFailure() const;   // the system's step-failure flag, when the body has a system

    int kind;
    CPhysBody* body;
    int stateOffset;
    short valueCount;
    CPhysBone* parentBone;
    CPhysBone* childBone = nullptr;
    int animJointIndex = -1;
    Quaternion animJointRotation{0, 0, 0, 1};
    int lod = 6;
    float friction = 10.0f;
    bool locked = false;
    bool frozen = false;
    SpatialTransform treeTransform;    // X_T
    SpatialTransform jointTransform;   // X_J
    SpatialTransform transform;        // X_i
    SpatialVector jointVelocity{Vector3(0, 0, 0), Vector3(0, 0, 0)};       // v_J
    SpatialVector velocityProduct{Vector3(0, 0, 0), Vector3(0, 0, 0)};     // c
    SpatialMatrix articulatedInertia;   // I_a
    SpatialVector biasForce{Vector3(0, 0, 0), Vector3(0, 0, 0)};           // p_a

protected:
    // Reading the fixed part of a joint: the quaternion key, as w x y z, normalised. False for a
    // zero or non-finite quaternion.
    static bool ReadRotation(Loader& loader, Quaternion& out);
    float ChildMomentAbout(const Vector3& axis) const;   // the child's inertia about the axis
    // The settings a copy takes over from its source: animation link, friction, LOD, lock and limits.
    void CopySettings(const CPhysJoint& source);

    float* m_x;
    float* m_v;
    float* m_a;
};
