#pragma once

// Scripted forces on bodies: the hammer, a capsule that moves and swings through space during a
// time window and pushes away every bone capsule it penetrates, and the impulse, a force of fixed
// direction on one bone that acts fully and then fades out. Text blocks "BEGIN_HAMMER" and
// "BEGIN_IMPULSE".

#include "animation/physics/CPhysJointSpring.h"
#include "libvorrel/core/math/LineSeg3.h"
#include "libvorrel/core/math/Vector3.h"

class CPhysBody;
class CPhysBone;
class CPhysCapsuleBone;
class Loader;
class MDSOutStream;

class CPhysForce
{
public:
    explicit CPhysForce(int index_) : index(index_) {}
    virtual ~CPhysForce() = default;
    CPhysForce(const CPhysForce&) = delete;
    CPhysForce& operator=(const CPhysForce&) = delete;

    virtual void SetTime(float t) = 0;
    virtual bool Apply(CPhysBody& body) = 0;   // true when a bone was touched
    virtual void DebugDraw() const = 0;
    virtual bool IsImpulse() const = 0;
    virtual int Read(Loader& loader) = 0;      // 0, or -1 with the fields read so far kept
    virtual int Write(MDSOutStream& writer) const = 0;
    virtual bool CollideCapsule(CPhysCapsuleBone&) { return false; }

    int index;
    float time0 = -1.0f;
    float time1 = -1.0f;
    float endTime = -1.0f;
    float time = -1.0f;
    bool isOn = false;
};

class CPhysHammer : public CPhysForce
{
public:
    explicit CPhysHammer(int index);

    void SetTime(float t) override;
    bool Apply(CPhysBody& body) override;
    void DebugDraw() const override;
    bool IsImpulse() const override { return false; }
    int Read(Loader& loader) override;
    int Write(MDSOutStream& writer) const override;
    bool CollideCapsule(CPhysCapsuleBone& bone) override;

    bool IsNear(const Vector3& point, float distance) const;
    void UpdateSegment();

    CPhysJointSpring contactSpring{50.0f, 3.0f, 0.1f};
    float radius = 0.0f;
    Vector3 axis0{0, 0, 0};
    Vector3 base0{0, 0, 0};
    Vector3 axis{0, 0, 0};
    Vector3 base{0, 0, 0};
    Vector3 top{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    float angularVelocity = 0.0f;
    Vector3 rotationAxis{0, 0, 0};
    float angle = 0.0f;
    Vector3 primaryDirection{0, 0, 0};
    Vector3 secondaryDirection{0, 0, 0};
    LineSeg3 segment{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    bool isMoving = false;
};

class CPhysImpulse : public CPhysForce
{
public:
    explicit CPhysImpulse(int index);
    CPhysImpulse(int index, float time0, float time1, float endTime, int boneIndex, const Vector3& force,
                 const Vector3& point);

    void SetTime(float t) override;
    bool Apply(CPhysBody& body) override;
    void DebugDraw() const override;
    bool IsImpulse() const override { return true; }
    int Read(Loader& loader) override;
    int Write(MDSOutStream& writer) const override;

    int boneIndex = 0;
    Vector3 force{0, 0, 0};
    Vector3 point{0, 0, 0};
    Vector3 currentForce{0, 0, 0};
    const CPhysBone* lastBone = nullptr;
};
