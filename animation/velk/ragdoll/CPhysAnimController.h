#pragma once

// The link between one subject and its ragdoll in the animation system's physics system: owns the
// subject's physics body (and a reduced sub-body at a lower level of detail), registers it as a
// body state, maps physics bones to animation bones and back, converts poses between key frames
// with their position info and body poses, and steps the simulation. Main thread only.

#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class CAnimSkeleton;
class CFrame;
struct CPhysAnimPosInfo;
class CPhysAnimStateInfo;
class CPhysBody;
class CPhysPose;
class CPhysRequest;
class CPhysSystem;
class CSubject;
class Loader;
class MDSOutStream;

class CPhysAnimController
{
public:
    // What HitTest found: the bone hit (or the nearest miss), the parameter along the segment, the
    // closest points on the segment and on the capsule axis, their distance and the capsule radius.
    struct SHit
    {
        int bone = -1;
        float parameter = 0.0f;
        Vector3 onSegment{0, 0, 0};
        Vector3 onCapsule{0, 0, 0};
        float distance = 0.0f;
        float radius = 0.0f;
    };

    CPhysAnimController(CSubject* subject, CPhysSystem* physics);
    ~CPhysAnimController();   // the states leave the physics system, the bodies are deleted
    CPhysAnimController(const CPhysAnimController&) = delete;
    CPhysAnimController& operator=(const CPhysAnimController&) = delete;

    void RegisterBody();
    void SetLevel(int level);
    void UpdateSubBody();
    void Deactivate();
    bool IsBodyActive() const;
    bool IsRegistered() const { return m_mainHandle >= 0; }
    void RemoveBodyStates();
    void SetScale(float scale);

    void Configure(const CPhysRequest& request);
    int StepTo(CFrame& frame, uint32_t t, const CPhysAnimPosInfo& pos);
    int BlendStep(float weight, const CPhysAnimStateInfo& target, CPhysAnimStateInfo& sample);
    void ReadPoseFromBody(const CPhysAnimPosInfo& pos, CFrame& frame);
    void BuildBodyState(const CPhysAnimStateInfo& state, CPhysPose& pose) const;
    void SetStartStateFromAnim(const CPhysAnimStateInfo& state);
    void SetCurrentStateFromAnim(const CPhysAnimStateInfo& state);
    void SetGoalStateFromAnim(const CPhysAnimStateInfo& state);
    void PushStateFromAnim(const CPhysAnimStateInfo& state);
    void StartGoalInterpolation(const CPhysAnimStateInfo& state, uint32_t t0, uint32_t t1, int joint);
    void ApplyBlast(const CPhysRequest& request);
    void ResetTime(uint32_t t, bool zeroVelocities);
    int ReadBodyState(Loader* loader);    // the main state's BEGIN_PHYS_SYS_BODY_STATE block
    int WriteBodyState(MDSOutStream* out) const;

    int PhysBoneToAnim(int bone) const;
    int AnimToPhysBone(int bone) const;
    int FirstMappedAnimBone() const;
    int FindPhysicalAncestor(int bone, int skip) const;
    // The capsule of a mapped capsule bone in the pose: its two end points and radius.
    bool GetBoneCapsule(int bone, Vector3& a, Vector3& b, float& radius) const;
    Vector3 GetBonePosition(int bone) const;
    // The earliest capsule along the segment from p to q.
    bool HitTest(const Vector3& p, const Vector3& q, SHit& hit) const;

    CPhysBody* GetMainBody() const { return m_main; }
    CPhysBody* GetSubBody() const { return m_sub; }
    CPhysBody* GetCurrentBody() const { return m_sub ? m_sub : m_main; }
    int GetCurrentHandle() const { return m_sub ? m_subHandle : m_mainHandle; }
    int GetMainHandle() const { return m_mainHandle; }
    int GetLevel() const { return m_level; }
    int GetMaxLevel() const { return m_maxLevel; }

private:
    struct Maps
    {
        std::vector<int> physToAnim;
        std::vector<int> animToPhys;
        std::vector<int> parentOf;   // physics bone index of each bone's parent bone, -1 at the top
    };
    void BuildMaps(const CPhysBody& body, Maps& maps) const;
    const Maps& CurrentMaps() const { return m_sub ? m_subMaps : m_mainMaps; }
    void ApplyPose(const CPhysAnimStateInfo& state, int which);

    CSubject* m_subject;
    CPhysSystem* m_physics;
    CAnimSkeleton* m_pose;
    CPhysBody* m_main = nullptr;   // owned
    CPhysBody* m_sub = nullptr;    // owned
    int m_mainHandle = -1;
    int m_subHandle = -1;
    int m_level = 7;
    int m_maxLevel = 0;
    Maps m_mainMaps;
    Maps m_subMaps;
    bool m_resumeLoaded = false;   // a read body state waits for its request to go on
};
