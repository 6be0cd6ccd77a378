#pragma once

// The character physics of the animation system: the ragdoll integrator of CPhysSystem made to
// collide with the real tactical scene. Each capsule bone keeps caches of the scene faces near its
// two end spheres and of the scene edges near its segment; ends meet faces and segments meet edges
// through a penalty force with damping and friction. CAnimPhysSystem adds the placement check that
// keeps a ragdoll over fields its unit can occupy, and forwards bone motion to the impact monitor of
// the unit's subject, which picks out hard hits. Main thread only (inside the tactical step).

#include "animation/physics/CPhysSystem.h"
#include "animation/velk/ragdoll/CCollisionCache.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CPhysCapsuleBone;
class PhysicsScene;

// Motion records of registered joints of one subject; the strongest recent motion is an impact.
struct SImpactRecord
{
    bool active = false;
    int32_t time = 0;
    Vector3 first{0, 0, 0};
    Vector3 second{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    float speed = 0.0f;
    int jointIndex = -1;
    float threshold = 0.0f;
};

class CImpactMonitor
{
public:
    virtual ~CImpactMonitor() = default;

    // A joint index below 0 (a physics bone without an animation bone) is ignored.
    void RegisterJoint(int jointIndex, float thresholdScale);
    void StoreBoneState(int jointIndex, const Vector3& first, const Vector3& second, const Vector3& velocity,
                        int32_t time);
    // The active record moving fastest above its threshold, once the cooldown after the last one
    // returned has passed; nullptr otherwise.
    const SImpactRecord* TakeStrongestImpact(int32_t now);
    void Reset();

    int32_t cooldown = 0;
    int32_t lastImpactTime = 0;
    bool changed = false;

private:
    std::vector<int> m_slots;
    std::vector<std::unique_ptr<SImpactRecord>> m_records;
};

// What the placement check and the impact forwarding need of the unit whose subject is updated.
class IRagdollUnit
{
public:
    struct Placement
    {
        float startTime = -1.0f;       // animation time the ragdoll started, -1 none
        float firstFailure = -1.0f;    // of the placement check since then, -1 none
        int failures = 0;
    };

    virtual ~IRagdollUnit() = default;
    virtual float GetCharacterSize() const = 0;
    virtual float GetHeight() const = 0;
    virtual Vector3 GetPosition() const = 0;
    // Whether the unit may follow the ragdoll: probe is the point ahead of the body, position the
    // body's root.
    virtual bool TrackRagdollPosition(const Vector3& probe, const Vector3& position) = 0;
    virtual CImpactMonitor* GetImpactMonitor() = 0;   // nullptr without an animation subject
    virtual Placement& GetPlacement() = 0;
};

// The scene ragdolls collide with, and segments a debugging caller wants drawn.
class CSceneCollider
{
public:
    explicit CSceneCollider(PhysicsScene* scene) : m_scene(scene) {}
    virtual ~CSceneCollider() = default;

    struct Segment { Vector3 point; Vector3 vector; };
    PhysicsScene* GetScene() const { return m_scene; }
    std::vector<Segment> debugSegments;

private:
    PhysicsScene* m_scene;   // not owned
};

struct SBoneEndContact
{
    Vector3 current{0, 0, 0};
    Vector3 previous{0, 0, 0};
    bool currentSet = false;
    bool previousSet = false;
    CCollisionCache faces{1, Vector3(0, 0, 0), 0.0f};

    void RollOver()
    {
        previous = current;
        previousSet = currentSet;
    }
};

struct CBoneSceneContacts
{
    SBoneEndContact ends[2];
    CCollisionCache edges{0, Vector3(0, 0, 0), 0.0f};
};

class CScenePhysSystem : public CPhysSystem
{
public:
    static constexpr int MAX_DEBUG_SEGMENTS = 120;

    CScenePhysSystem();
    ~CScenePhysSystem() override;

    // Replaces the collider; a null scene leaves the system with its own ground test.
    void SetCollisionScene(PhysicsScene* scene);
    CSceneCollider* GetCollider() const { return m_collider.get(); }

    int AddBody(CPhysBody* body) override;
    int RemoveBody(int index) override;
    int StartFromPose(int index, const CPhysPose& pose) override;
    int StartWithBlendPose(int index, const CPhysPose& pose) override;
    int StartWithRootPosition(int index, const CPhysPose& pose) override;
    bool ComputeBoneContact(CPhysBody& body, CPhysBone& bone) override;
    // After each step: every bone's motion reported, the ends' accepted points rolled over to be
    // the next step's sweep starts, and a first bone fallen below -10000 flags the fall-out.
    void AfterBodyStep(CPhysBody& body) override;
    // A running body some bone of whose active range still moves faster than the rest speed.
    bool IsBodyActive(int index) const override;

    void ResetBodyContacts(int index);
    void InvalidateContactsNear(const Vector3& point, float radius);
    void InvalidateAllContacts();
    CPhysBody* GetBody(int index) const;
    CBoneSceneContacts* GetContacts(const CPhysCapsuleBone* bone) const;
    // The collider's debug segments as GL lines; a list longer than MAX_DEBUG_SEGMENTS is emptied.
    void DrawCollisionDebug();

    // The collision info of a bone: stiffness k, damping c and friction f.
    struct SContactInfo
    {
        float k = 0.0f;
        float c = 0.0f;
        float f = 0.0f;
    };
    static SContactInfo ContactInfoOf(const CPhysCapsuleBone& bone);

    // Contact of one end sphere (centre, radius, velocity) with the faces near it; the force goes to
    // the bone. dt: the integration step, which caps the friction.
    bool CollideEnd(CPhysBone& bone, SBoneEndContact& end, const Vector3& centre, float radius,
                    const Vector3& velocity, const SContactInfo& info, float dt);
    // Contact of the segment a-b swept by radius (the bone's radius and margin) with the edges near it.
    bool CollideSegment(CPhysBone& bone, CCollisionCache& edges, const Vector3& a, const Vector3& b,
                        const Vector3& velocityA, const Vector3& velocityB, float radius, const SContactInfo& info,
                        float dt);

    bool fallOut = false;      // set when a first bone fell below -10000

private:
    bool HasBody(int index) const;

    std::unique_ptr<CSceneCollider> m_collider;
    std::unordered_map<const CPhysCapsuleBone*, std::unique_ptr<CBoneSceneContacts>> m_contacts;
};

class CAnimPhysSystem : public CScenePhysSystem
{
public:
    // The stops of a ragdoll the unit refuses to follow, and of every ragdoll.
    static constexpr float REFUSED_STOP_MS = 5000.0f;
    static constexpr int REFUSED_STOP_COUNT = 100;
    static constexpr float RAGDOLL_STOP_MS = 10000.0f;

    bool CheckRootPosition(const Vector3& position, int bodyIndex, void* systemData, Vector3& corrected) override;
    void OnBoneUpdate(int bodyId, int jointIndex, const Vector3& first, const Vector3& second,
                      const Vector3& velocity, float time) override;

    IRagdollUnit* currentUnit = nullptr;   // not owned; set by the planners before the physics runs
};
