#pragma once

// Every bone but the root: a capsule (a segment around the centre of mass, swept by a radius) that
// gives the bone its mass and inertia from a density, its collision volume and a collision spring,
// and the "BEGIN_DIMENSIONS" and "BEGIN_COLLISION_INFO" blocks.

#include "animation/physics/CPhysBone.h"
#include "animation/physics/CPhysJointSpring.h"

class CPhysCapsuleBone : public CPhysBone
{
public:
    CPhysCapsuleBone(CPhysBody* body, CPhysJoint* parentJoint);
    ~CPhysCapsuleBone() override = default;

    void ResetCapsule();
    void UpdateEnds();
    void UpdateInertiaFrame();
    void SetAnimLink(void* link) { animLink = link; }

    void SetDefaultShape() override;
    int Read(Loader& loader) override;
    int Write(MDSOutStream& writer) const override;
    void WriteBoneType(MDSOutStream& writer) const override;
    void DebugDraw(bool drawGeometry, bool drawAxes, bool drawTree) const override;
    void GrowRadius() override;
    void ShrinkRadius() override;
    void ExtendUpperEnd() override;
    void ShortenUpperEnd() override;
    void ExtendLowerEnd() override;
    void ShortenLowerEnd() override;
    void RotateAxis(const Quaternion& q) override;
    void SnapAxis() override;
    void SetCenterOfMass(const Vector3& c) override;
    float GetRigidity() const override { return collisionSpring.Rigidity(); }
    float GetDampingRatio() const override { return collisionSpring.DampingRatio(); }
    void SetRigidity(float r) override { collisionSpring.SetRigidity(r); }
    void SetDampingRatio(float r) override { collisionSpring.SetDampingRatio(r); }
    bool Collide(CPhysBone& other) override;
    bool CollideWithCapsule(CPhysCapsuleBone& other) override;
    bool CollideWithForce(CPhysForce& force) override;
    void Scale(float s) override;
    float GetEndReach() const override;
    int ReadDimensions(Loader& loader) override;
    void WriteDimensions(MDSOutStream& writer) const override;
    int ReadCollisionInfo(Loader& loader) override;
    void WriteCollisionInfo(MDSOutStream& writer) const override;
    void SetMassFromDensity(float density) override;
    void ComputeInertia() override;
    void Finish() override;
    void CopyDimensions(const CPhysBone& other) override;
    void CopyCollisionInfo(const CPhysBone& other) override;
    void AddEndPoints(std::vector<SPhysMergeRecord::Point>& points, const SpatialTransform& transform) const override;
    void AccumulateSpring(SPhysMergeRecord& record) const override;
    void FitToPoints(const SPhysMergeRecord& record) override;
    void TransformAxis(const Matrix3& m) override;
    void UpdateWorldEnds() override;

    Vector3 axis{0, 0, 1};
    Vector3 lowerEnd{0, 0, 0};
    Vector3 upperEnd{0, 0, 1};
    Vector3 worldLowerEnd{0, 0, 0};
    Vector3 worldUpperEnd{0, 0, 0};
    Vector3 worldLowerEndVelocity{0, 0, 0};
    Vector3 worldUpperEndVelocity{0, 0, 0};
    Vector3 worldAxis{0, 0, 1};
    float radius = 1.0f;
    float length = 1.0f;
    Matrix3 axisFrame = MATRIX3_IDENTITY;
    CPhysJointSpring collisionSpring;
    // The rest of the collision info: the friction of the bone's contacts with the scene (the cap of
    // the tangential force is friction / step x 0.25) and the margin added to the radius against
    // scene edges. The bone files carry neither; a copied bone takes both over.
    float collisionFriction = 0.5f;
    float collisionMargin = 0.0f;
    void* animLink = nullptr;

private:
    void SetAxis(const Vector3& a);   // axis, length, ends and frame
};
