#pragma once

// The small planners that animate characters outside missions and in scripted scenes; none of
// them reads unit plans. The humanoid idle planner keeps a soldier standing on the strategic
// screens, shifting his weight now and then and carrying his weapon; the scripted humanoid planner
// places, turns and walks an actor and plays his gestures and talking; the non-humanoid idle
// planner holds a creature's pose; the head planner speaks, acknowledges and idles a separate head.
// Times are milliseconds of the caller's clock; headings in degrees with 0 towards -y and 90
// towards +x. Main thread only.

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/items/ItemServices.h"

#include <cstdint>
#include <memory>

class CHeadAnimSubject;
class CItemAnimSubject;

// Where the strategic screens show a standing soldier; every new idle planner starts there.
extern Vector3 g_displayOrigin;

// The heading of a direction vector (0 towards -y, 90 towards +x); the fallback for a zero or
// non-finite vector.
float HeadingOfVector(const Vector3& direction, float fallback);

class CHumanoidIdlePlanner : public CUnitAnimPlanner
{
public:
    explicit CHumanoidIdlePlanner(CHumanoidAnimSubject* subject);

    void Plan(uint32_t) override {}
    void Update(uint32_t time) override;
    void Deactivate() override;
    void Activate() override {}
    void ComputeStepHeight(FootStep&) override {}
    void PlayStepSound(FootStep&) override {}
    void SetTarget(const Vector3& target) override { origin = target; }

    Vector3 footA{0, 0, 0};
    Vector3 footB{0, 0, 0};
    Vector3 origin;
    bool firstShift = true;
    int nextFoot = 0;
    int lastClass = 0;
    uint32_t nextGap = 0;
};

class CScriptedHumanoidPlanner : public CUnitAnimPlanner
{
public:
    explicit CScriptedHumanoidPlanner(CHumanoidAnimSubject* subject);

    void Plan(uint32_t) override {}
    void Update(uint32_t time) override;
    void Deactivate() override {}
    void Activate() override {}
    void Reset() override { gesture = false; }

    void PlaceAt(const Vector3& position, const Vector3& direction, uint32_t time);
    void TurnTo(const Vector3& direction, uint32_t time, uint32_t duration);
    // The time the walk takes (0: nothing planned).
    uint32_t WalkTo(const Vector3& from, const Vector3& to, uint32_t start, float speed, int gait, bool accelerate,
                    bool stopAtEnd, bool faceTarget, const Vector3& target);
    void PlayCutsceneGesture(uint32_t time, int variant);
    void Talk(uint32_t time, uint32_t duration);
    void StopGestures() { gesture = false; }

    // --- the scene's script
    void Place(const Vector3& position, const Vector3& direction) override;
    float GetHeading() const override { return lastHeading; }
    void TurnTo(int time, const Vector3& position, const Vector3& direction, int duration) override;
    void WalkTo(int time, const Vector3& target, float speed, const Vector3* further) override;
    void UpdateTo(int time) override;
    void PlayNumbered(int time, int n, bool action) override;
    void PlayForDuration(int time, int milliseconds) override;
    void StopAt(int time) override;
    void LookAt(const Vector3& point, float weight) override;

    bool gesture = false;
    Vector3 lastPosition{0, 0, 0};
    float lastHeading = 0.0f;
    bool lastStop = true;

private:
    uint32_t m_time = 0;   // the caller's last time
};

class CNonHumanoidIdlePlanner : public CUnitAnimPosPlanner
{
public:
    explicit CNonHumanoidIdlePlanner(CNonHumanoidAnimSubject* subject);

    void Plan(uint32_t) override {}
    void Update(uint32_t time) override;
    void Deactivate() override;
    void Activate() override {}

    Vector3 position{-60.0f, 0.0f, -70.0f};
};

class CHeadPlanner : public CAnimPlanner
{
public:
    explicit CHeadPlanner(CHeadAnimSubject* subject);

    void Plan(uint32_t) override {}
    void Update(uint32_t time) override;
    void Deactivate() override {}
    void Activate() override {}
    void Reset() override { speaking = false, speechEnd = 0; }

    // Speech variant from the time; open-ended speech repeats until StopSpeech.
    void Speak(uint32_t time, int index, bool openEnded, uint32_t length);
    void StopSpeech(uint32_t time);
    // The nod or shake after a voice sample of the length (ms, 0 none).
    void PlayAcknowledgement(uint32_t time, uint32_t hint);
    void PlayRandomIdle(uint32_t time);
    void PlayRestIdle(uint32_t time);

    bool speaking = false;
    uint32_t speechEnd = 0;   // 0: open-ended
    bool idleSwitch = true;
    int speechIndex = 0;

private:
    void AddHeadRequest(CAnimType* folder, int type, uint32_t start, uint32_t duration, uint32_t blendIn);

    CHeadAnimSubject* m_head;
};

// An animated item's planner: it plays the item's firing animation when its holder fires.
class CItemAnimPlanner : public CAnimPlanner, public IItemAnimPlanner
{
public:
    explicit CItemAnimPlanner(CItemAnimSubject* subject);

    void Plan(uint32_t) override {}
    void Update(uint32_t) override {}
    void Deactivate() override {}
    void Activate() override {}
    void PlayItemAnimation(uint32_t time, uint32_t duration) override;

private:
    CItemAnimSubject* m_item;
};

// The planner of the kind for the subject: the humanoid idle planner and the scripted planner for
// a humanoid body, the non-humanoid idle planner for another body, the head planner for a head;
// null when the subject is not of the kind's class.
std::unique_ptr<IAnimPlanner> CreateDisplayPlanner(EAnimPlannerKind kind, IAnimSubject& subject);
