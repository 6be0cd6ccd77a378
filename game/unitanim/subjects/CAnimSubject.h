#pragma once

// The game-side handle of one animated body. CAnimSubject holds a CSubject (made and deleted by
// the derived class), which owns the pose and the queues and assembles the pose, and the active
// animation planner (not owned), which turns game state into requests. It adds what every planner
// needs: building requests from animation types and parameter values, placing them into the
// queues, cutting queues and asking where bones are. CUnitAnimSubject binds the subject to a
// strategic unit, owns the impact monitor of its ragdoll and recovers a body that physics threw
// far off the map. Times are milliseconds of animation time (unsigned); headings in requests are
// radians. Every operation that needs the CSubject, its skeleton type, its pose or the planner does
// nothing (false, 0, null) without it. Main thread only.

#include "animation/velk/subject/AnimSubjectSeams.h"
#include "game/items/UnitAnimation.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>

class CAnimBase;
class CAnimPlanner;
class CAnimQueue;
class CAnimRequest;
class CAnimType;
class CImpactMonitor;
class CPhysAnimPlanner;
class CSkeletonMask;
class CStratUnit;
class CSubject;

// Degrees of a plan heading (0 towards +y, clockwise) to the radians of a request: in
// [-3.14159, 3.14159] for headings of one turn (folded once, so a heading beyond a turn stays
// beyond the range).
float HeadingToRadians(float degrees);
// Folds radians once into [-3.14159, 3.14159] (one remainder step however large); non-finite: 0.
float FoldRadians(float radians);
// Prepares a request description: every parameter unset, relative span [0, 1], rotation 0.
void InitAnimParamRecord(SAnimRequestDesc& desc);

// How one sub-animation of a request plays.
struct SSubAnimPlay
{
    float relStart = 0.0f;
    float relLength = 1.0f;
    float speed = 1.0f;
    bool inverted = false;
    float weight = 1.0f;
    float windowStart = 0.0f;
    float windowEnd = 1.0f;
};

// A request placed between two points with start and end orientation (AddPlacedRequest).
struct SPlacedRequestArgs
{
    CAnimType* type = nullptr;
    const CAnimParamValues* params = nullptr;
    uint32_t start = 0;
    uint32_t duration = 0;
    Vector3 from{0, 0, 0};
    Vector3 to{0, 0, 0};
    Quaternion startRotation{0, 0, 0, 1};
    Quaternion endRotation{0, 0, 0, 1};
    bool inverted = false;
    float weight = 1.0f;
    CSkeletonMask* modifierMask = nullptr;   // none: no rotation modifier
    Quaternion modifierStart{0, 0, 0, 1};
    Quaternion modifierEnd{0, 0, 0, 1};
};

// The same with two animation types blended (AddPlacedBlendRequest).
struct SPlacedBlendArgs : SPlacedRequestArgs
{
    CAnimType* typeB = nullptr;
    const CAnimParamValues* paramsB = nullptr;
    int32_t liftWeightType = 0;
};

class CAnimSubject : public IAnimSubject
{
public:
    explicit CAnimSubject(CAnimPlanner* planner = nullptr);
    ~CAnimSubject() override;
    CAnimSubject(const CAnimSubject&) = delete;
    CAnimSubject& operator=(const CAnimSubject&) = delete;

    virtual void GetWorldMatrix(Matrix4& out) const;
    virtual void GetRootPosition(Vector3& out) const;
    virtual void GetHighestBonePosition(Vector3& out) const;
    virtual void GetLowestBonePosition(Vector3& out) const;
    // The last computed world position; a bad index gives the root's; no bones give zero.
    virtual void GetBonePosition(int bone, Vector3& out) const;
    virtual void Plan(uint32_t time);
    virtual void Update(uint32_t time, bool force);
    virtual void Reset();
    virtual void DebugDraw();

    CAnimPlanner* GetAnimPlanner() const { return m_planner; }
    bool IsAnimating(uint32_t time, bool withPhysics) const;
    // The same on a subject that may change (beside the soldiers' int-timed question below).
    bool IsAnimating(uint32_t time, bool withPhysics)
    {
        return static_cast<const CAnimSubject*>(this)->IsAnimating(time, withPhysics);
    }
    bool IsPhysicsActive(uint32_t time) const;
    bool IsQueueBusy(uint32_t time, int queue) const;   // false for a queue it does not have
    // Ends the request playing at the time there and drops every later one; time 0 clears.
    void CutQueueAt(uint32_t time, CAnimQueue* queue);
    void CutQueueIndexAt(uint32_t time, int queue);
    void CutQueuesAt(uint32_t time);
    bool TakeChangedFlags();

    // A request of the subject playing the animation (owned by the request from then on; deleted
    // when no request can be made). Null for a null animation.
    CAnimRequest* CreateRequest(CAnimBase* animation, bool inverted, float relStart, float relLength, float speed,
                                float weight = 1.0f);
    // A request blending A (weight type 1) and B (the kind); null when both are null.
    CAnimRequest* CreateBlendRequest(CAnimBase* a, CAnimBase* b, int kindB, const SSubAnimPlay& playA,
                                     const SSubAnimPlay& playB);
    // Appends without forcing; a queue that is missing or refuses gets the request deleted.
    // True when queued.
    bool QueueOrDiscard(CAnimQueue* queue, CAnimRequest* request);
    bool QueueOrDiscard(int queue, CAnimRequest* request);
    // TRANSLATION so that the start bone begins on its target, LIFT so that the end bone ends on its.
    // False, the request untouched, when it cannot be posed or a bone is not in the skeleton.
    bool FitRequestToTargets(CAnimRequest* request, int startBone, const Vector3& startTarget, int endBone,
                             const Vector3& endTarget);
    bool FitRequestStart(CAnimRequest* request, int bone, const Vector3& target);
    // The bone's world position with the request's animation at the relative time, placed at the
    // translation; the request is left as it was. False when it cannot be posed.
    bool GetRequestBonePosition(CAnimRequest* request, int bone, float relativeTime, const Vector3& translation,
                                Vector3& out);
    // Queued on queue 0 (null when nothing was queued).
    CAnimRequest* AddPlacedRequest(const SPlacedRequestArgs& args);
    CAnimRequest* AddPlacedBlendRequest(const SPlacedBlendArgs& args);
    uint32_t GetAnimationLength(const CAnimType* type, int index) const;

    CSubject* GetSubject() const { return m_subject; }
    bool transitionFlag = true;
    bool postProcessFlag = true;
    uint32_t lastUpdateTime = 0;

    // --- what the soldiers see (game/items/UnitAnimation.h)
    void AdvanceTo(int time, bool force) override { Update(static_cast<uint32_t>(time), force); }
    void RequestReset() override { Reset(); }
    bool IsAnimating(int time, bool withPhysics) override
    {
        return static_cast<const CAnimSubject*>(this)->IsAnimating(static_cast<uint32_t>(time), withPhysics);
    }
    bool TakePendingChanges() override { return TakeChangedFlags(); }
    // Planners of this layer only; another kind of planner leaves the subject without one.
    void SetPlanner(IAnimPlanner* planner, bool silent) override;
    IAnimPlanner* GetPlanner() const override;
    BasicSkeleton* GetAnimatedModel() override;
    Matrix4 GetRootMatrix() const override;
    Vector3 GetPosition() const override;
    Vector3 GetSpeechPosition() const override;
    int FindJoint(const char* name) const override;
    bool GetJointWorldMatrix(int joint, Matrix4& out) const override;
    void SetJointWorldMatrix(int joint, const Matrix4& matrix) override;
    void RecomputeJoint(int joint) override;
    void RecomputeJointsBelow(int joint) override;

protected:
    void FindExtremeBone(Vector3& out, bool highest) const;
    // Deletes a request that could not be placed; null.
    static CAnimRequest* Discard(CAnimRequest* request);
    // The pose update of the CSubject with the subject's flags.
    void PoseAt(uint32_t time);
    // The chosen animation of the type for the values, on the type's cache; null when refused.
    CAnimBase* ChooseAnimation(CAnimType* type, const CAnimParamValues& values, int capacity);
    // The placement shared by the placed requests.
    CAnimRequest* PlaceAndQueue(CAnimRequest* request, const SPlacedRequestArgs& args, int32_t liftWeightType);

    CSubject* m_subject = nullptr;            // made and deleted by the derived class
    CAnimPlanner* m_planner = nullptr;        // not owned
    CPhysAnimPlanner* m_physPlanner = nullptr;   // the planner when it has the physics hooks
};

class CUnitAnimSubject : public CAnimSubject
{
public:
    CUnitAnimSubject(CStratUnit* unit, CAnimPlanner* planner);
    ~CUnitAnimSubject() override;

    void Update(uint32_t time, bool force) override;
    virtual void RebuildImpactMonitor();
    virtual void InitFromUnit(CStratUnit* unit) = 0;
    virtual void GetReferenceMatrix(Matrix4& out) const;
    virtual void GetHeadPosition(Vector3& out) const { GetRootPosition(out); }
    virtual void GetFootPosition(Vector3& out) const { GetRootPosition(out); }
    bool IsBusy(uint32_t time) const { return IsAnimating(time, true); }

    CStratUnit* GetUnit() const { return m_unit; }
    CImpactMonitor* GetImpactMonitor() const { return m_impactMonitor.get(); }
    Vector3 GetSpeechPosition() const override;

protected:
    CStratUnit* m_unit = nullptr;   // not owned
    std::unique_ptr<CImpactMonitor> m_impactMonitor;
};

// The unit's character values the subjects and planners read; 0 (75 for the step length) without.
int UnitRaceKind(const CStratUnit* unit);
int UnitSubraceKind(const CStratUnit* unit);
float UnitNormalStepLength(const CStratUnit* unit);
// The skeleton-type name of a skeleton path: the path without a leading "tactical/anims/" (any
// case, either slash). False, with no name, when the path does not start so or names nothing.
bool SkeletonTypeNameFromPath(const char* path, std::string& name);
