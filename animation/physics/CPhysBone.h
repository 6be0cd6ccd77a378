#pragma once

// One rigid link of a physics body: mass properties, its place in the bone tree (parent joint, up
// to eight child joints), its world motion, the force accumulators of the articulated-body passes,
// a collision group and the "BEGIN_BONE" block. This class is the body's root bone, an anchor with
// no geometry and a tiny default mass; every other bone is a CPhysCapsuleBone.

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/SpatialMatrix.h"
#include "libvorrel/core/math/SpatialTransform.h"
#include "libvorrel/core/math/SpatialVector.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <vector>

class CPhysBody;
class CPhysCapsuleBone;
class CPhysForce;
class CPhysJoint;
class Loader;
class MDSOutStream;
class KeywordTable;
class Quaternion;

// The keywords of the "BONE_TYPE" line: 1 "BONE_TYPE", 2 "ROOT_BONE", 3 "CAPSULE".
KeywordTable& PhysBoneTypeTable();

// What CopyAtLod gathers from the bones it merges into one.
struct SPhysMergeRecord
{
    struct Point { Vector3 position; float radius; };
    struct KeptJoint { CPhysJoint* joint; SpatialTransform treeTransform; };

    int boneCount = 0;
    float massSum = 0.0f;
    int group = 0;
    std::vector<Point> points;
    float rigiditySum = 0.0f;
    float maxRigidity = 0.0f;
    float dampingSum = 0.0f;
    std::vector<KeptJoint> kept;
};

class CPhysBone
{
public:
    CPhysBone();
    CPhysBone(CPhysBody* body, CPhysJoint* parentJoint);
    virtual ~CPhysBone() = default;
    CPhysBone(const CPhysBone&) = delete;
    CPhysBone& operator=(const CPhysBone&) = delete;

    void Reset();
    void Init(CPhysBody* body);   // the root bone of an emptied body

    virtual void SetDefaultShape();
    virtual int Read(Loader& loader);   // 0 or -1
    virtual int Write(MDSOutStream& writer) const;
    virtual void WriteBoneType(MDSOutStream& writer) const;
    virtual void DebugDraw(bool drawGeometry, bool drawAxes, bool drawTree) const;
    // Shape edits; the root bone has no shape.
    virtual void GrowRadius() {}
    virtual void ShrinkRadius() {}
    virtual void ExtendUpperEnd() {}
    virtual void ShortenUpperEnd() {}
    virtual void ExtendLowerEnd() {}
    virtual void ShortenLowerEnd() {}
    virtual void RotateAxis(const Quaternion&) {}
    virtual void SnapAxis() {}
    virtual void SetCenterOfMass(const Vector3& c) { centerOfMass = c; }
    virtual float GetRigidity() const { return -1.0f; }
    virtual float GetDampingRatio() const { return -1.0f; }
    virtual void SetRigidity(float) {}
    virtual void SetDampingRatio(float) {}
    virtual bool CollideWithGround() { return false; }
    virtual bool Collide(CPhysBone&) { return false; }
    virtual bool CollideWithCapsule(CPhysCapsuleBone&) { return false; }
    virtual bool CollideWithForce(CPhysForce&) { return false; }
    virtual void Scale(float) {}
    virtual float GetEndReach() const { return 0.0f; }
    virtual int ReadDimensions(Loader&) { return 0; }
    virtual void WriteDimensions(MDSOutStream&) const {}
    virtual int ReadCollisionInfo(Loader&) { return 0; }
    virtual void WriteCollisionInfo(MDSOutStream&) const {}
    virtual void SetMassFromDensity(float density);
    virtual void ComputeInertia();
    virtual void Finish() { ComputeInertia(); }
    virtual void CopyDimensions(const CPhysBone&) {}
    virtual void CopyCollisionInfo(const CPhysBone&) {}
    virtual void AddEndPoints(std::vector<SPhysMergeRecord::Point>&, const SpatialTransform&) const {}
    virtual void AccumulateSpring(SPhysMergeRecord&) const {}
    virtual void FitToPoints(const SPhysMergeRecord&) {}
    virtual void TransformAxis(const Matrix3&) {}
    virtual void UpdateWorldEnds() {}
    virtual void ComputeSpatialInertia();

    CPhysJoint* GetChildJoint(int index) const;
    int GetAnimJointIndex() const;
    void SetMotion(const SpatialTransform& world, const SpatialVector& worldVelocity);
    void ClearMotion();
    void AddWrench(const SpatialVector& wrench);
    void AddForceAtLeverArm(const Vector3& force, const Vector3& leverArm);
    void AddForceAtPoint(const Vector3& worldForce, const Vector3& worldPoint);
    void SubtractFromBias(const SpatialVector& value);
    bool CanCollideWith(const CPhysBone& other) const;
    float GetReach(bool onlyIfOn) const;
    void UpdateTransforms();

    void ApplyAirDrag(float coefficient);
    void ComputeBiasForce();
    void SetBaseAcceleration(float gravity);
    void VelocityPass();
    void InertiaPass();
    void BiasPass();
    void AccelerationPass();

    bool CopyFrom(const CPhysBone& source);
    bool CopyAtLod(int lod, const CPhysBone& source);

    int kind = 0;
    CPhysBody* body = nullptr;
    CPhysJoint* parentJoint = nullptr;
    CPhysBone* parentBone = nullptr;
    int childCount = 0;
    CPhysBone* childBones[8] = {};
    CPhysJoint* childJoints[8] = {};
    float colour[3] = {0.4f, 0.0f, 0.9f};
    float mass = 0.0f;
    Vector3 principalInertia{0, 0, 0};
    Matrix3 inertia = MATRIX3_IDENTITY;
    SpatialMatrix spatialInertia;
    Vector3 centerOfMass{0, 0, 0};
    bool isOn = true;
    int collisionGroup = 1;
    SpatialTransform worldTransform;
    SpatialVector velocityLocal{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    SpatialVector velocityWorld{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    SpatialVector acceleration{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    SpatialVector appliedWrench{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    SpatialVector biasForce{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    SpatialMatrix articulatedInertia;
    olk::CAString name;
    olk::CAString animBoneName;

protected:
    void DrawTreeLines() const;   // origin to centre and centre to the child joints, in the bone frame
    void MultiplyWorldMatrix() const;   // GL modelview x the bone-to-world matrix
    // GL lines of the three axes from -extent to +extent: dark negative halves, bright positive ones.
    static void DrawAxes(float extent);

private:
    void CollectAtLod(int lod, const CPhysBone& source, const SpatialTransform& transform,
                      SPhysMergeRecord& record) const;
    bool IsBodyRoot() const;
};
