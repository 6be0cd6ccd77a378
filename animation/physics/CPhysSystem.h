#pragma once

// The physics system through which the animation layer runs its ragdolls: one slot per body, the
// groups of bodies integrated together and the applied forces, each in a table whose indices are
// the handles the animation layer keeps. It starts bodies from poses, advances them to the display
// time with an adaptive Cash-Karp integrator, links bodies into groups, computes ground contacts,
// and reads and writes the body-state block of saved games. The animation layer derives its own
// system and overrides the virtual hooks.

#include "animation/physics/CPhysPose.h"
#include "animation/physics/PhysConstants.h"

#include <vector>

class CPhysBody;
class CPhysBone;
class CPhysForce;
class CPhysJointSpring;
class CPhysStateVector;
class Loader;
class MDSOutStream;
class Vector3;

// A growable table of pointers whose freed indices are reused, the most recently freed first. It
// never deletes its items.
template <class T>
class CPhysHandleTable
{
public:
    virtual ~CPhysHandleTable() = default;
    int NextIndex() const { return m_free.empty() ? int(m_items.size()) : m_free.back(); }
    int Add(T* item)
    {
        if (!item)
            return -1;
        const int index = NextIndex();
        if (m_free.empty()) {
            m_items.push_back(item);
        } else {
            m_free.pop_back();
            m_items[size_t(index)] = item;
        }
        return index;
    }
    T* Remove(int index)
    {
        if (!Valid(index))
            return nullptr;
        T* item = m_items[size_t(index)];
        m_items[size_t(index)] = nullptr;
        m_free.push_back(index);
        return item;
    }
    bool Valid(int index) const { return index >= 0 && index < int(m_items.size()) && m_items[size_t(index)]; }
    T* Get(int index) const { return Valid(index) ? m_items[size_t(index)] : nullptr; }
    int Size() const { return int(m_items.size()); }
    void Clear()
    {
        m_items.clear();
        m_free.clear();
    }

private:
    std::vector<T*> m_items;
    std::vector<int> m_free;
};

struct CPhysRootPosition
{
    float x = 0.0f;
    float y = 0.0f;
    float time = -1.0f;
};

// The blend pose and root-position record of a slot.
struct CPhysPoseHolder
{
    void StorePose(const CPhysPose& pose)
    {
        blendPose.CopyFrom(pose);
        hasBlendPose = true;
    }
    void StoreRootPosition(const CPhysRootPosition& record)
    {
        rootPosition = record;
        hasRootPosition = true;
    }

    CPhysPose blendPose;
    CPhysRootPosition rootPosition;
    bool hasBlendPose = false;
    bool hasRootPosition = false;
    bool blending = false;
    bool rootPositionMode = false;
};

// The system's record of one body.
struct CPhysBodySlot
{
    CPhysBodySlot(CPhysBody* body_, int index_) : body(body_), index(index_) {}

    float GetDriveLimit(float t) const;
    void AddForce(CPhysForce* force);
    int FindForce(const CPhysForce* force) const;
    void RemoveForceAt(int i);
    void SetForceTime(float t, float h);

    CPhysBody* body;
    int index;
    int group = -1;
    bool running = false;
    bool hasPreviousPose = false;
    float tStart = -1.0f;
    float tNow = -1.0f;
    float previousPoseTime = -1.0f;
    float startPoseTime = -1.0f;
    float autostopTime = -1.0f;
    float latestTargetTime = -1.0f;
    float previousTargetTime = -1.0f;
    float h = 8.0f;
    float forceStep = 0.0f;
    float goalEnd = -1.0f;
    float goalStart = 0.0f;
    float goalDuration = 0.0f;
    bool updatePosition = false;
    std::vector<CPhysForce*> forces;
    CPhysPoseHolder poses;
};

class CPhysBodyGroup;

class CPhysSystem
{
public:
    enum Result {
        DONE = 0, BAD_BODY = 1, RESTARTED = 3, TOO_FAST = 4, STOPPED_BEFORE = 5, TOO_EARLY = 6,
        PREVIOUS_WHILE_RUNNING = 7, BAD_FIRST_JOINT = 8, BAD_GOAL_TIMES = 9, STEP_TOO_SMALL = 10,
        BAD_FORCE = 11, JOIN_FAILED = 12, LEAVE_FAILED = 13, MOVED_GROUP = 14, NOT_BLENDING = 15
    };
    // A bone moving with a squared world speed below this is at rest (the autostop test).
    static constexpr float REST_SQUARED_SPEED = 0.0004f;

    CPhysSystem() = default;
    virtual ~CPhysSystem();
    CPhysSystem(const CPhysSystem&) = delete;
    CPhysSystem& operator=(const CPhysSystem&) = delete;

    // Set during a derivative evaluation to make the current integration step fail.
    void RaiseStepFailure() { m_stepFailed = true; }
    void ClearStepFailure() { m_stepFailed = false; }
    bool StepFailed() const { return m_stepFailed; }
    float Gravity() const { return m_gravity; }
    void SetGravity(float g) { m_gravity = g; }
    float AirDrag() const { return m_airDrag; }
    void SetAirDrag(float k) { m_airDrag = k; }
    // How a clamped root loses velocity: 1 (the base) only its part into the correction, 0 all
    // horizontal velocity and any upward one.
    int GroundVelocityMode() const { return m_groundVelocityMode; }
    void SetGroundVelocityMode(int mode) { m_groundVelocityMode = mode; }

    // Hooks.
    virtual bool ComputeContacts(int bodyIndex);
    virtual bool ComputeBoneContact(CPhysBody& body, CPhysBone& bone);
    virtual void PreStep(CPhysBody&) {}
    // Called once after every accepted integration step of a body, its state at the step's end.
    virtual void AfterBodyStep(CPhysBody&) {}
    // Whether the body at the index still moves: the base asks only whether its slot runs.
    virtual bool IsBodyActive(int index) const;
    // Whether a root position is acceptable; when not, corrected holds the position to use. The
    // base system has no ground to test against and accepts every position.
    virtual bool CheckRootPosition(const Vector3& position, int bodyIndex, void* systemData, Vector3& corrected);
    virtual void OnBoneUpdate(int, int, const Vector3&, const Vector3&, const Vector3&, float) {}
    virtual int StartFromPose(int index, const CPhysPose& pose);
    virtual int StartWithBlendPose(int index, const CPhysPose& pose);
    virtual int StartWithRootPosition(int index, const CPhysPose& pose);
    virtual int RestartAt(int index, float time, bool zeroVelocities);
    virtual int AddBody(CPhysBody* body);
    virtual int RemoveBody(int index);

    bool IsPositionUpdated(int index) const;
    void EnablePositionUpdate(int index);
    void DisablePositionUpdate(int index);
    const std::vector<CPhysForce*>* GetBodyForces(int index) const;
    void CollideGroupMembers(int index);
    CPhysBodySlot* Slot(int index) const { return m_bodies.Get(index); }
    CPhysBodyGroup* Group(int index) const { return m_groups.Get(index); }

    int SetPreviousPose(int index, const CPhysPose& pose);
    int Stop(int index);
    int SetTargetPose(int index, const CPhysPose& pose);
    int SetGoal(int index, const CPhysPose& pose, float goalStart, float goalEnd, int firstJoint);
    int SetBlendPose(int index, const CPhysPose& pose);
    int BeginBlendWithoutPose(int index);
    int EndBlend(int index);
    int ClearRootPosition(int index);

    int Advance(int index, float time, int maxSteps = 0, int* stepsOut = nullptr, float* reachedOut = nullptr);
    int AdvanceBlended(int index, float time, const CPhysPose& pose, const CPhysPose& otherPose, float weight);

    int LinkBodies(int a, int b);
    int UnlinkBody(int index);

    int ApplyForce(Loader& loader);   // force index or -1; a failure is logged in one line
    int AddImpulse(const Vector3& force, const Vector3& point, int boneIndex, float time0, float time1, float duration);
    int AttachForce(int forceIndex, int bodyIndex);
    void RemoveForce(int forceIndex);
    bool IsImpulse(int forceIndex) const;
    int WriteForce(int forceIndex, MDSOutStream& writer) const;

    // "BEGIN_PHYS_SYS_BODY_STATE": the slot's step size and the body's four state vectors. A fault
    // anywhere gives -1 with the slot and the body unchanged; a failure is logged in one line.
    int ReadBodyStates(int index, Loader& loader);
    int WriteBodyStates(int index, MDSOutStream& writer) const;

    // The integrator.
    float CashKarpStep(CPhysBodySlot& slot, float h);
    int Integrate(CPhysBodySlot& slot, float target, bool clampToTarget, int maxSteps, int* stepsOut);
    int IntegrateGroup(CPhysBodyGroup& group, float target);
    bool SyncWithGroup(CPhysBodySlot& slot, CPhysBodyGroup& group);
    static bool UpdateStep(float ratio, float& h);   // false when h fell below the minimum
    // The size of the integration step being taken (ms); the last one between steps.
    float CurrentStep() const { return m_currentStep; }

    // The error report of the last step.
    int limitingCoordinate = -1;
    int limitingVelocity = -1;
    bool limitedByCoordinates = false;
    bool limitedByVelocities = false;

private:
    int CreateGroup(int a, int b);
    int AttachToGroup(int slot, int group);
    int DetachFromGroup(int slot);
    // A start at rest in the pose, out of any group (the blend and root-position starts).
    void StartAtRest(int index, CPhysBodySlot& slot, const CPhysPose& pose);
    float RecordRatios(const float* tolQ, const float* tolV, const float* eq, const float* ev, int first, int end);
    friend class CPhysBodyGroup;

    bool m_stepFailed = false;
    float m_currentStep = 8.0f;
    float m_gravity = phys::GRAVITY;
    float m_airDrag = phys::DEFAULT_AIR_DRAG;
    CPhysHandleTable<CPhysBodySlot> m_bodies;
    CPhysHandleTable<CPhysBodyGroup> m_groups;
    CPhysHandleTable<CPhysForce> m_forces;
    int m_groundVelocityMode = 1;
};
