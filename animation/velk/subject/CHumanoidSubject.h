#pragma once

// The subject of a walking character: queues 0 and 1 with fixed roles and two named body masks,
// a post-processing pass that turns the head toward a look target and lets the chest breathe, and
// builders that turn planned foot steps into step and transition requests on queue 0, filling the
// step parameters the animation types choose their walking animations by. Angles are radians
// unless degrees are said; the unit direction of heading h is (sin h, cos h). Main thread only.

#include "animation/velk/subject/CSubject.h"
#include "libvorrel/core/math/Vector3.h"

class CSkeletonMask;

class CHumanoidSubject : public CSubject
{
public:
    explicit CHumanoidSubject(ModelManager* models = nullptr);

    void InitQueues(int count) override;
    void PostProcess(uint32_t t) override;
    int ReadBody(Loader* loader) override;
    int WriteBody(MDSOutStream* out) override;

    int ReadHumanoid(Loader* loader, bool full);   // HUMANOID block; a failure resets fully
    int WriteHumanoid(MDSOutStream* out);

    void BindMasks();
    void SetLookTarget(const Vector3& point, float weight);
    void UpdateHeadLook(uint32_t t);
    void Breathe(uint32_t t);

    static int GetLeg(const FootStep& step);        // 2 when the step does not set LEG
    static void SetLeg(FootStep& step, int value);
    void SetStepParams(const FootStep& a, const FootStep& b, CAnimParamValues& p) const;
    CAnimRequest* CreateStepRequest(const FootStep& a, const FootStep& b);
    void SetOutgoingStepParams(const FootStep& a, const FootStep& b, CAnimParamValues& p, bool next) const;
    void SetIncomingStepParams(const FootStep& c, const FootStep& b, CAnimParamValues& p, bool next) const;
    float TurnCorrection(const FootStep& a, const FootStep& b, const FootStep& c, const Vector3& q,
                         const Vector3& s) const;
    void SetTransitionParams(const FootStep& a, const FootStep& b, const FootStep& c, CAnimParamValues& p,
                             bool next) const;
    bool BuildTransition(CAnimRequest& r, const FootStep& a, FootStep& b, const FootStep& c, float turnAngle,
                         bool shortenSecond, bool shortenFirst);
    CAnimRequest* CreateTransitionRequest(const FootStep& a, FootStep& b, const FootStep& c, float turnAngle,
                                          bool shortenSecond, bool shortenFirst);

    // Compass rounding to 45 degrees, reduced below 360.
    static float Round45(float degrees);

    CSkeletonMask* upperBodyMask = nullptr;
    CSkeletonMask* rightHandGuardMask = nullptr;
    bool firstInit = true;
    float lookElevation = 0.0f;
    float lookDirection = 0.0f;
    uint32_t lastLookTime = 0;
    float lookSpeed = 0.03f;
    Vector3 lookTarget{0, 0, 0};
    float lookWeight = 0.0f;
    float restDirection = 0.0f;
    float restElevation = 0.0f;
    uint32_t breathOffset = 0;
    uint32_t breathPeriod = 2000;
    float breathDepth = 0.03f;
    bool breathing = true;
    CAnimQueue* queue0 = nullptr;
    CAnimQueue* queue1 = nullptr;

private:
    // The indices of the head, upper and lower spine in the pose, found again when the type changes.
    void FindLookBones();
    // World position of the toe of a leg (LEG values other than 1 take the left toe); false without it.
    bool ToePosition(int leg, Vector3& out);
    // Both toes of the pose as it stands: false when the first leg has no toe; the second is
    // written only when it has one (second answers that).
    bool ToePositions(int leg, Vector3& out, int otherLeg, Vector3& other, bool& second);
    bool HasKind(const FootStep& step, int kind) const;

    const CSkeletonType* m_boneType = nullptr;
    int m_head = -1;
    int m_spine2 = -1;
    int m_spine1 = -1;
};
