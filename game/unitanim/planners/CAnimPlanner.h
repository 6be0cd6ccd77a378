#pragma once

// The bases of the animation planners, which turn the state of whatever owns an animation subject
// into requests on the subject's queues. The subject calls its active planner: Plan and Update,
// Deactivate and Activate when planners are switched, Reset, the physics hooks from a unit
// subject's update and DebugDraw. CPhysAnimPlanner adds the falling flag and the physics hooks;
// CUnitAnimPlanner keeps the planned foot steps of a humanoid and turns due ones into step,
// transition, stance and carry requests; CUnitAnimPosPlanner keeps the planned poses of a
// non-humanoid. Times are milliseconds of animation time. Main thread only.

#include "game/unitanim/planners/AnimRecords.h"
#include "game/items/UnitAnimation.h"

#include <cstdint>

class CAnimSubject;
class CHumanoidAnimSubject;
class CHumanoidSubject;
class CNonHumanoidAnimSubject;
class CSubject;
class IPlannerUnit;

// Global debug views, off at start, and the debug settings of bodies and their moves; the tactical
// console sets them ("skeletons", "footsteps", "move_type", "anim_smoothing", "anim_lifting",
// "phys_num_bones", "phys_simple").
struct AnimDebugSwitches
{
    bool skeletons = false;
    bool planners = false;
    bool footsteps = false;
    int moveType = 0;              // 0 default, 1 to 4 front, back, left, right
    bool smoothing = true;
    bool lifting = true;
    int influencedChildBones = 0;  // how many levels of child bones a hit moves
    bool lowDetailBodies = false;
};
extern AnimDebugSwitches g_animDebug;

class CAnimPlanner : public IAnimPlanner
{
public:
    explicit CAnimPlanner(CAnimSubject* owner);
    ~CAnimPlanner() override = default;
    CAnimPlanner(const CAnimPlanner&) = delete;
    CAnimPlanner& operator=(const CAnimPlanner&) = delete;

    virtual void Plan(uint32_t time) = 0;
    virtual void Update(uint32_t time) = 0;
    virtual void Deactivate() = 0;
    virtual void Activate() = 0;
    virtual void Reset() {}
    // The unit's plan was emptied and its indices start again: forget every plan index held.
    virtual void ForgetPlanIndices() {}
    virtual void Recover() {}
    virtual void DebugDraw() {}

    CAnimSubject* GetOwner() const { return m_owner; }
    CSubject* GetSubject() const { return m_subject; }

protected:
    // The planner is given (another) subject: a planner read from a save before its unit had a body.
    void SetOwner(CAnimSubject* owner);

    CAnimSubject* m_owner;   // not owned
    CSubject* m_subject;     // the owner's at construction; not owned
};

class CPhysAnimPlanner : public CAnimPlanner
{
public:
    explicit CPhysAnimPlanner(CAnimSubject* owner) : CAnimPlanner(owner) {}

    void Reset() override { falling = false; }
    virtual void ApplyHit() {}
    virtual void PhysicsStep(uint32_t time) { (void)time; }
    virtual void PhysicsRest(uint32_t time) { (void)time; }
    virtual void ShowStaticPose() {}
    virtual void ReleaseStaticPose() {}
    // A field to stand up on and its value; false when there is none.
    virtual bool GetStandUpField(uint32_t time, SFieldId& field, float& value)
    {
        (void)time, (void)field, (void)value;
        return false;
    }

    bool falling = false;   // the body is in the hands of physics
};

class CUnitAnimPlanner : public CPhysAnimPlanner
{
public:
    explicit CUnitAnimPlanner(CAnimSubject* owner);
    ~CUnitAnimPlanner() override;

    void Reset() override;
    void DebugDraw() override;

    // Snaps the step to the ground under it, once (ground-snap on and the unit has a scene).
    virtual void ComputeStepHeight(FootStep& step);
    // Turns due foot steps into requests on queues 0 and 1.
    virtual void EmitSteps(uint32_t time);
    virtual void ComputeBodyTilt(FootStep& step) { step.rotComp = true; }
    virtual float GroundHeightAhead(const FootStep& step) { return step.pos.z; }
    virtual void PlayStepSound(FootStep& step) { (void)step; }

    // The upper-body carry pose after an equipment action (posture 2: an empty upper request).
    void AddCarryRequest(CAnimType* folder, int weaponClass, int posture, int leg, float stepHeight,
                         uint32_t start, uint32_t duration);

    // The unit whose plans and map the planner reads; not owned, null: none.
    void SetPlannerUnit(IPlannerUnit* unit) { m_unit = unit; }
    IPlannerUnit* GetPlannerUnit() const { return m_unit; }

    CHumanoidAnimSubject* GetHumanoidOwner() const { return m_humanoid; }
    CHumanoidSubject* GetHumanoidSubject() const { return m_humanoidSubject; }

    bool groundSnap = false;
    FootStepQueue steps;
    int currentLeg = 0;

protected:
    void EmitSingle(FootStep& s);
    void EmitPair(FootStep& a, FootStep& b);
    // False when it stopped before the last stage.
    bool EmitTriple(FootStep* a, FootStep& b, FootStep& c);
    void MarkProcessed(FootStep& step);
    void EnsureHeight(FootStep& step);
    void EnsureTilt(FootStep& step);
    int CarriedWeaponClass() const;
    void ClearQueue(int index);

    CHumanoidAnimSubject* m_humanoid;   // the owner as a humanoid; null for another kind
    CHumanoidSubject* m_humanoidSubject;
    IPlannerUnit* m_unit = nullptr;
};

class CUnitAnimPosPlanner : public CPhysAnimPlanner
{
public:
    explicit CUnitAnimPosPlanner(CAnimSubject* owner);
    ~CUnitAnimPosPlanner() override;

    void Reset() override;
    void DebugDraw() override;

    CNonHumanoidAnimSubject* GetNonHumanoidOwner() const { return m_nonHumanoid; }

    AnimPosQueue poses;

protected:
    CNonHumanoidAnimSubject* m_nonHumanoid;
};
