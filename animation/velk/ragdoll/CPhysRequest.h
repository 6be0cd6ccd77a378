#pragma once

// Entries of a subject's physics queue: for its span the pose is simulated by the ragdoll instead of
// animated. The request says which forces act, which joints are free, whether the body continues
// the previous simulation, and may carry a blend that keeps pulling the body toward sampled
// animation poses, or a goal pose. Poses cross between animation and physics as physical-animation
// states: a key frame with the transform between the animation's frame of reference and the
// body's. All of them read and write themselves as keyword blocks of a saved subject. Main thread.

#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CFrame.h"
#include "libvorrel/core/math/Matrix4.h"

#include <memory>

class CPhysAnimController;

struct CPhysAnimPosInfo
{
    Vector3 soVec{0, 0, 0};
    Vector3 ofVec{0, 0, 0};
    float ofMat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};   // column-major 3x3
    Quaternion ofQuat{0, 0, 0, 1};
    Quaternion foQuat{0, 0, 0, 1};
    float frameRot = 0.0f;
    float scale = 1.0f;

    // m * v and its transpose.
    Vector3 Apply(const Vector3& v) const;
    Vector3 ApplyTransposed(const Vector3& v) const;
    int Read(Loader* loader);                  // BEGIN_PHYS_ANIM_POS_INFO block; a SCALE of 0 fails
    int Write(MDSOutStream* out) const;
};

class CPhysAnimStateInfo
{
public:
    // The position info from the frame, the subject's scale and the pose's root matrix.
    void Set(const CFrame& newFrame, float scale, const Matrix4& rootMatrix, int32_t newTime);
    void FrameRelativeTo(const CPhysAnimPosInfo& p, CFrame& out) const;
    void CopyFrom(const CPhysAnimStateInfo& other);
    int Read(Loader* loader);                  // BEGIN_PHYS_ANIM_STATE_INFO block
    int Write(MDSOutStream* out) const;

    CPhysAnimPosInfo pos;
    CFrame frame;
    int32_t time = -1;
};

class CBlendInfo
{
public:
    float Weight(uint32_t t) const;            // 0 for an empty span
    void PushState(const CPhysAnimStateInfo& state);
    int32_t State0Time() const { return hasFirstState ? state0.time : -1; }
    int32_t State1Time() const { return hasFirstState ? state1.time : -1; }
    int Read(Loader* loader);                  // BLEND_INFO block
    int Write(MDSOutStream* out) const;

    int32_t step = 0;
    float beginTime = 0.0f;
    float endTime = 0.0f;
    CPhysAnimStateInfo state0;
    CPhysAnimStateInfo state1;
    int32_t blendFunction = 1;
    bool hasFirstState = false;
};

class CPhysRequest : public CQueueRequest
{
public:
    static constexpr int32_t DEFAULT_FORCES = 189;

    explicit CPhysRequest(CSubject* owner);
    ~CPhysRequest() override;                  // removes the external force from the physics system

    bool IsPhysical() const override { return true; }
    int Read(Loader* loader) override;         // PHYS_REQUEST block, opening keyword included
    int Write(MDSOutStream* out, bool isCurrent) override;

    void SetAutostop(bool on);
    void SetBlend(uint32_t begin, uint32_t endTime, int32_t step, int32_t function);
    uint32_t NextSampleTime(uint32_t t) const;
    CBlendInfo* GetBlend() const { return m_blend.get(); }
    CPhysAnimStateInfo* GetGoal() const { return m_goal.get(); }
    CPhysAnimStateInfo& MakeGoal();
    CPhysAnimController* GetController() const { return m_controller; }

    int32_t type = 0;
    uint32_t diffTime = 0;
    int32_t applicableForces = DEFAULT_FORCES;
    int32_t subBodyFirstAnimJoint = 0;
    int32_t externalForce = -1;
    uint32_t autostopTime = NO_TIME;
    bool fixAllButFirstJoint = false;
    bool lockBodyPosition = false;
    bool splice = false;
    bool hasBlend = false;
    bool updateBodyPosition = false;
    bool blastOn = false;
    bool stayOnPlatform = false;
    Vector3 newVelocity{0, 0, 0};
    bool fallAutostopped = false;
    bool autostop = false;

private:
    void ResetReadFields();

    CPhysAnimController* m_controller = nullptr;   // the owner's
    std::unique_ptr<CPhysAnimStateInfo> m_goal;
    std::unique_ptr<CBlendInfo> m_blend;
};
