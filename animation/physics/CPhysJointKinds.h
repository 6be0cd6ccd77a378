#pragma once

// The three joint kinds. A rotation is stored in the state as the conjugate Q of the joint rotation,
// four values w, x, y, z; a hinge stores one angle about its x axis. The limits keep a ball-socket's
// swing and twist and a hinge's angle in range with springs; the drives pull toward a stored
// reference.

#include "animation/physics/CPhysJoint.h"
#include "animation/physics/CPhysJointSpring.h"
#include "libvorrel/core/math/Matrix3.h"

class CPhysSixDofJoint : public CPhysJoint
{
public:
    static constexpr int VALUES = 7;
    CPhysSixDofJoint(CPhysBody* body, CPhysBone* parent, float* x, float* v, float* a, int offset);

    void WriteLimits(MDSOutStream& writer) const override;
    int ReadLimits(Loader& loader) override;
    float SetFromRotation(const Quaternion& rho) override;
    void UpdateJointTransform() override;
    void WriteJointType(MDSOutStream& writer) const override;
    void UpdateLimitInertia() override {}
    void Rotate(const Quaternion& r) override;
    void CopyLimits(const CPhysJoint&) override {}
    void ClearForce() override;
    void VelocityStep(SpatialVector& childVelocity) override;
    bool FactorStep() override { return true; }
    void InertiaStep() override;
    void BiasStep() override;
    void AccelerationStep(SpatialVector& childAcceleration, const SpatialVector& childBias) override;
    void Normalize() override;
    void ApplyDrive(float limit) override;
    void StoreDriveReference() override { driveReference = q; }
    void Reset() override;
    void Scale(float s) override { ScaleBase(s); }

    void Refresh();   // the cached Q and Q* from the state

    Quaternion q{0, 0, 0, 1};
    Quaternion qConj{0, 0, 0, 1};
    Quaternion driveReference{0, 0, 0, 1};
    Quaternion qDot{0, 0, 0, 0};
    Vector3 omega{0, 0, 0};   // omega_s, in the joint frame
    SpatialVector torque{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    Vector3 relAngularAcceleration{0, 0, 0};
    Vector3 relLinearAcceleration{0, 0, 0};
    Quaternion qDDot{0, 0, 0, 0};
    Matrix3 rotation = MATRIX3_IDENTITY;   // R_J
};

class CPhysBallSocketJoint : public CPhysJoint
{
public:
    static constexpr int VALUES = 4;
    CPhysBallSocketJoint(CPhysBody* body, CPhysBone* parent, float* x, float* v, float* a, int offset);

    void WriteLimits(MDSOutStream& writer) const override;
    int ReadLimits(Loader& loader) override;
    float SetFromRotation(const Quaternion& rho) override;
    void UpdateJointTransform() override;
    void WriteJointType(MDSOutStream& writer) const override;
    void UpdateLimitInertia() override;
    void Rotate(const Quaternion& r) override;
    void SetTestVelocity(float speed) override;
    void CopyLimits(const CPhysJoint& other) override;
    void ClearForce() override { torque.Set(0, 0, 0); }
    void VelocityStep(SpatialVector& childVelocity) override;
    bool FactorStep() override;
    void InertiaStep() override;
    void BiasStep() override;
    void AccelerationStep(SpatialVector& childAcceleration, const SpatialVector& childBias) override;
    void Normalize() override;
    void ApplyLimits() override;
    void ApplyDrive(float limit) override;
    void StoreDriveReference() override { driveReference = q; }
    void Reset() override;
    void Scale(float s) override;

    void Refresh();

    Quaternion q{0, 0, 0, 1};
    Quaternion qConj{0, 0, 0, 1};
    Quaternion driveReference{0, 0, 0, 1};
    Quaternion qDot{0, 0, 0, 0};
    Vector3 omega{0, 0, 0};   // omega_b, in the child frame
    Vector3 angularAcceleration{0, 0, 0};
    Quaternion qDDot{0, 0, 0, 0};
    Matrix3 inverseD;          // D^-1, zero until the first factor step that can invert
    Vector3 torque{0, 0, 0};
    Matrix3 rotation = MATRIX3_IDENTITY;   // R_J
    CPhysJointSpring swingSpring{1.0f, 0.1f, 0.3f};
    CPhysJointSpring twistSpring{1.0f, 0.1f, 0.3f};
    float swingMin = 0.0f;
    float swingMax = 3.14159f;
    float twistMin = -3.14159f;
    float twistMax = 3.14159f;
    bool singular = false;     // the last factor step could not invert I11
};

class CPhysHingeJoint : public CPhysJoint
{
public:
    static constexpr int VALUES = 1;
    CPhysHingeJoint(CPhysBody* body, CPhysBone* parent, float* x, float* v, float* a, int offset);

    void WriteLimits(MDSOutStream& writer) const override;
    int ReadLimits(Loader& loader) override;
    float SetFromRotation(const Quaternion& rho) override;
    void UpdateJointTransform() override;
    void WriteJointType(MDSOutStream& writer) const override;
    void UpdateLimitInertia() override;
    void Rotate(const Quaternion& r) override;
    void SetTestVelocity(float speed) override;
    void CopyLimits(const CPhysJoint& other) override;
    void ClearForce() override { torque = 0.0f; }
    void VelocityStep(SpatialVector& childVelocity) override;
    bool FactorStep() override;
    void InertiaStep() override;
    void BiasStep() override;
    void AccelerationStep(SpatialVector& childAcceleration, const SpatialVector& childBias) override;
    void ApplyLimits() override;
    void ApplyDrive(float limit) override;
    void StoreDriveReference() override { driveReference = m_x[0]; }
    void Reset() override;
    void ResetToZero() override;
    void Scale(float s) override;

    // Keeps an angle in the 2 pi window that starts at windowStart.
    float WrapAngle(float theta) const;
    void SetAngleLimits(float minimum, float maximum);

    float cosTheta = 1.0f;
    float sinTheta = 0.0f;
    float driveReference = 0.0f;
    float torque = 0.0f;
    float inverseD = 0.0f;
    SpatialVector u{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    SpatialVector uRow{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    CPhysJointSpring angleSpring{1.0f, 0.1f, 0.3f};
    float angleMin = -3.14159f / 2.0f;
    float angleMax = 3.14159f / 2.0f;
    float windowStart = -3.14159f;
    bool singular = false;   // the last factor step found no inertia about the axis
};
