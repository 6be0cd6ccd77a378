#pragma once

// Bodies that touch are integrated together: a group advances all its running members by one
// embedded Cash-Karp step of a common size, each member with its own stage vectors.

#include "animation/physics/CPhysStateVector.h"

#include <memory>
#include <vector>

class CPhysBody;
class CPhysSystem;
struct CPhysBodySlot;

class CPhysGroupMember
{
public:
    explicit CPhysGroupMember(CPhysBodySlot* slot);
    virtual ~CPhysGroupMember() = default;
    bool Allocate();

    CPhysBody* body;
    CPhysBodySlot* slot;
    CPhysBodyStateVector stages[6];
    CPhysBodyStateVector combination;
    bool allocated = false;
};

class CPhysBodyGroup
{
public:
    explicit CPhysBodyGroup(CPhysSystem* system);
    virtual ~CPhysBodyGroup() { Clear(); }

    bool AddMember(CPhysBodySlot* slot);
    bool RemoveMember(CPhysBodySlot* slot);
    void Clear();
    bool Contains(const CPhysBodySlot* slot) const;
    int IndexOf(const CPhysBody* body) const;
    bool IsEmpty() const { return m_members.empty(); }
    int MemberCount() const { return int(m_members.size()); }
    CPhysGroupMember& Member(int i) { return *m_members[size_t(i)]; }
    bool ResizePairMatrix(int n);
    static int PairCell(int a, int b);   // the matrix cell of the member pair

    void SetStartTime(float t);
    void SetCurrentTime(float t);
    void SetStep(float h);
    void SetTimeAll(float t);
    void SaveOldAll();
    void ArchiveAll();
    void RestoreAll();
    bool AnyRunning() const;

    float Step(float h);   // error ratio, or -1 when the step failed
    void AfterStep();      // the system's after-step hook for every running member
    // Contacts of a member's body with the other running members. Every member evaluates all its
    // pairs itself, so that both bodies of a pair feel the contact in the same stage.
    void CollideBody(CPhysBody& body);

    float stepStart = -1.0f;
    float currentTime = -1.0f;
    float stageStep = 8.0f;
    float stepSize = 8.0f;
    float lastRatio = 0.0f;

private:
    template <class F> void ForRunning(F f) const;
    void EvaluateStage(int k);
    void CombineStage(int k);
    void SetForceTime(int k);
    float EstimateError();

    std::vector<std::unique_ptr<CPhysGroupMember>> m_members;
    std::vector<unsigned char> m_pairs;
    int m_pairCount = 0;
    CPhysSystem* m_system;
};
