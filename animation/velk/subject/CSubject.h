#pragma once

// One animated skeleton of a character. It owns a pose, a number of animation queues and a
// physics queue, and assembles the pose at an animation time from the requests the queues hold:
// queue 0 is the base layer that drives every bone, queues 1 and up are overlays acting on the
// bones of their request's mask and blending in and out against their neighbours. While the
// physics queue holds a request the pose comes from the ragdoll. A change of base request is
// smoothed: the jump between the old and the new pose is captured and faded out over a short
// time. The subject's renderable skeleton follows the pose. Readers and writers of its state are
// in CSubject_State.cpp. Main thread only.

#include "animation/velk/subject/AnimSubjectSeams.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BasicSkeleton;
class CAnimQueue;
class CAnimRequest;
class CAnimSkeleton;
class CFrame;
class CPhysAnimController;
class CPhysAnimStateInfo;
class CPhysRequest;
class CSkeletonType;
class CSkin;
class Loader;
class MDSOutStream;
class ModelManager;

// Process-wide animation switches.
struct AnimSwitches
{
    bool smoothing = true;              // capture and fade base switches
    bool lifting = true;                // planners may lift requests
    bool fastQuatInterpolation = true;
    float diffLengthFactor = 0.25f;     // of the base request's duration
    uint32_t maxDiffLength = 200;       // ms
    bool bindInModelSpace = true;       // the renderable skeleton follows the bones' model matrices
    bool physRequests = true;
    bool subBodies = true;
    uint32_t blendStep = 10;            // ms between blended physics samples
    bool stepTurnCorrection = true;
    int debugLevelOverride = -1;        // -1 off
};
extern AnimSwitches g_animSwitches;

class CSubject
{
public:
    static constexpr int NO_QUEUE = -1;
    // Saved subjects are not believed beyond this many queues.
    static constexpr int MAX_QUEUES = 16;

    explicit CSubject(ModelManager* models = nullptr);
    virtual ~CSubject();
    CSubject(const CSubject&) = delete;
    CSubject& operator=(const CSubject&) = delete;

    virtual void InitQueues(int count);
    virtual void ResetQueues();
    virtual void OnAssembled(uint32_t) {}
    virtual void PostProcess(uint32_t) {}
    virtual int ReadBody(Loader* loader);
    virtual int WriteBody(MDSOutStream* out);
    virtual int Reassemble();

    int SetSkeletonType(const char* name, bool modelSpace);
    CAnimQueue* GetQueue(int index) const { return m_queues[index].get(); }
    int GetQueueCount() const { return static_cast<int>(m_queues.size()); }
    CAnimQueue* GetPhysQueue() const { return m_physQueue.get(); }
    CAnimRequest* AddRequestFromDescription(int queue, const SAnimRequestDesc& desc, bool inverted,
                                            bool useTransformations);
    void ScaleParams(CAnimParamValues& values) const;
    void Update(uint32_t t, bool postProcess, bool transition);
    void SampleAnimState(uint32_t t, CPhysAnimStateInfo& state);
    bool GetRequestAngle(uint32_t t, float& angle) const;
    bool GetRequestRootRotation(uint32_t t, Quaternion& out) const;
    void ResetTimes();
    void DebugDrawSkeleton() const;
    bool HasPhysicsRequestAt(uint32_t t) const;
    void Reset(bool full);
    void SetScale(float scale);

    int ReadState(Loader* loader, bool full);      // SUBJECT block
    int WriteState(MDSOutStream* out);

    // Physics (CSubject_Physics.cpp): the factories give null without a controller.
    CPhysAnimController* GetPhysController() const { return m_controller.get(); }
    bool HasPhysController() const { return m_controller != nullptr; }
    bool IsPhysBodyActive() const;
    CPhysRequest* NewPhysRequest(uint32_t start, uint32_t end, bool force, uint32_t diffTime);
    CPhysRequest* AddFallRequest(uint32_t start, uint32_t end, bool stayOnPlatform, bool splice, uint32_t diffTime);
    CPhysRequest* AddRecoverRequest(uint32_t start, uint32_t end, uint32_t blendBegin, uint32_t blendEnd);
    // A timed force of the physics system: vector at point on the selected bone from start for length.
    struct SForceArgs
    {
        Vector3 point{0, 0, 0};
        Vector3 vector{0, 0, 0};
        int selector = 0;
        float value = 0.0f;
        uint32_t start = 0;
        uint32_t length = 0;
    };
    int AddExternalForce(const SForceArgs& force);   // the force index, -1 without a physics system
    CPhysRequest* AddForceRequest(const SForceArgs& force, uint32_t start, uint32_t end, bool stayOnPlatform,
                                  bool strong, bool splice, uint32_t diffTime);
    CPhysRequest* AddPartialForceRequest(const SForceArgs& force, int firstJoint, uint32_t start, uint32_t end);
    CPhysRequest* AddPoseBlendRequest(const CFrame& frame, const Vector3& rootPosition, float rootAngle,
                                      uint32_t start, uint32_t end, uint32_t goalTime);
    bool PhysAssemble(uint32_t t);
    bool BlendPhysStates(CPhysRequest& request, uint32_t t);

    CSkeletonType* GetSkeletonType() const { return m_type; }
    CAnimSkeleton* GetPose() const { return m_pose.get(); }
    CAnimSkeleton* GetTransitionPose() const { return m_transitionPose.get(); }
    BasicSkeleton* GetSkeletonResource() const { return m_resource; }
    CSkin* GetSkin() const { return m_skin.get(); }
    CFrame* GetPhysFrame() const { return m_physFrame.get(); }
    float GetScale() const { return m_scale; }
    const std::string& GetSkeletonTypeName() const { return m_typeName; }
    const std::vector<Matrix4>& GetTransitionMatrices() const { return m_diffMats; }

    uint32_t lastAssemblyTime = 0;
    uint32_t earliestKeptTime = 0;
    uint32_t transitionStart = 0;
    uint32_t transitionLength = 0;
    uint32_t timeSpan = 3000;
    uint32_t baseSwitchTime = 0;

protected:
    int BindSkeletonType(CSkeletonType* type, bool modelSpace);
    void AdvanceQueues(uint32_t t);
    void Assemble(uint32_t t, int special, uint32_t switchTime, bool postProcess, bool usePhysics, bool transition);
    void Gather(uint32_t t, int special);
    bool Layer(CAnimSkeleton& pose, uint32_t t);
    void CaptureTransition(uint32_t s, int special);
    void ApplyTransition(uint32_t t);
    void RecomputePose(CAnimSkeleton& pose);
    void ReleaseResource();
    void DeleteController();
    void CreateController();
    int ReadBodyState(Loader* loader);          // the ragdoll's body-state block
    int WriteBodyState(MDSOutStream* out);
    int ReadSubjectBlock(Loader* loader, bool full, int opening, int closing);
    void WriteSubjectBlock(MDSOutStream* out, int opening, int closing);

    struct Slot
    {
        CAnimRequest* request = nullptr;
        CAnimRequest* partner = nullptr;
        bool blend = false;
        float weight = 0.0f;
    };

    CSkeletonType* m_type = nullptr;           // one registry reference
    std::unique_ptr<CAnimSkeleton> m_pose;
    std::unique_ptr<CAnimSkeleton> m_transitionPose;
    BasicSkeleton* m_resource = nullptr;       // the subject's own renderable skeleton
    std::unique_ptr<CSkin> m_skin;
    float m_scale = 1.0f;
    float m_invScale = 1.0f;
    std::unique_ptr<CFrame> m_physFrame;
    std::unique_ptr<CPhysAnimController> m_controller;
    std::vector<std::unique_ptr<CAnimQueue>> m_queues;
    std::unique_ptr<CAnimQueue> m_physQueue;
    std::vector<Slot> m_slots;
    int m_slotCount = 0;
    std::vector<Matrix4> m_diffMats;
    std::string m_typeName;
    // Scratch of layering: the overlay's and its partner's sampled frames.
    std::unique_ptr<CFrame> m_scratchFrame;
    std::unique_ptr<CFrame> m_partnerFrame;
};
