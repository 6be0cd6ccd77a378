#pragma once

// The animation planner of a humanoid tactical unit (soldiers, civilians, humanoid aliens). Each
// planning step looks at the unit's current atomic plan and turns it into work on the unit's
// humanoid subject: foot steps on the ground (walking, stairs, turning, stance changes), upper-body
// requests from the subject's folders (aiming, idling) and cuts of the subject's queues. The base
// turns the queued foot steps into step requests when they are due. Times are milliseconds of
// animation time; a tick converts with the animation link's saturating TicksToAnimMs. Missing
// folders, plans, fields or steps make a recipe add nothing. Main thread only.

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/unitanim/planners/MoveSegment.h"
#include "game/unitanim/planners/PlannerUnit.h"

#include "animation/velk/clips/CAnimParams.h"

#include <cstdint>
#include <memory>

class CAnimType;
class CMDSStream;
class CFrame;

// What the planner remembers of the plans it handled.
struct AnimPlanInfo
{
    int lastPA = 0;          // action of the last plan handled
    int movePTP = -1;        // last plan taken into the move segment
    int lastPN = -1;         // last plan of the queue the replanning check saw
    bool movePTS = false;    // the segment ends in a stop
    bool movePFS = false;    // the segment starts from a stop
    int lastDir = 0;
    int lastMS = 0;
    Vector3 lastFT{0, 0, 0}; // the last aim point
    bool lastFTE = false;    // lastFT is a real target
    int lastLI = 0;          // ladder kind of the last segment
    // idling (not saved)
    int idlePhase = 0;       // 0 not started; then the weight-shift phase 1 or 2
    int lastIdleKind = 3;
    uint32_t idleTimerStart = 0;
    uint32_t idleDelay = 0;
    Vector3 planted[2];
};

// The depth of the bone chain a hit pushes (the console may change it).
extern int g_hitChainDepth;

// The push a fall of the force gives a body hit at the point, aimed from the point through the
// bone's centre: force over 5 counts as 5, scaled by 0.049; zero (a plain fall) for a force not above
// 0.1 or a point at the centre.
Vector3 FallImpulse(const Vector3& centre, const Vector3& point, float force);
// The fall request from the start: pushed by the impulse of the force (64 ms on the bone at its
// centre) or, without one, a plain fall with the splice flag given.
void AddFallOrPush(CSubject& subject, uint32_t start, int bone, const Vector3& centre, const Vector3& point,
                   float force, bool splice, bool plainSplice, uint32_t plainDiff);

// Map direction index to plan heading in degrees; an index outside -1..7 counts as 0.
float PlanDirectionAngle(int direction);

class TactHumanoidAnimPlanner : public CUnitAnimPlanner
{
public:
    TactHumanoidAnimPlanner(CHumanoidAnimSubject* subject, IPlannerUnit* unit);
    ~TactHumanoidAnimPlanner() override;

    // After loading: the unit again, every queued step's folder found by its saved name, and the
    // segment's distances and times computed anew.
    void Bind(IPlannerUnit* unit);
    // A planner read from a save before the unit had a body (made without a subject) is given the
    // body's subject and the unit, and bound as after a load.
    void Attach(CHumanoidAnimSubject* subject, IPlannerUnit* unit);
    // The planner's record in a tactical save; a load takes what it read only when the whole record
    // was read, then binds again. 0, or the first failing code.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void Plan(uint32_t time) override;
    void Update(uint32_t time) override;
    void Deactivate() override;
    void Activate() override;
    void Reset() override;
    void ForgetPlanIndices() override { info.movePTP = -1, info.lastPN = -1; }

    void Recover() override;
    void ApplyHit() override;
    void PhysicsStep(uint32_t time) override;
    void PhysicsRest(uint32_t time) override;
    bool GetStandUpField(uint32_t time, SFieldId& field, float& value) override;
    // The still pose without running queues: the middle of the standing stance, with the carry pose
    // on the upper body while a weapon is carried, the body at its own origin facing the viewer.
    void ShowStaticPose() override;
    void ReleaseStaticPose() override;
    // The two still poses made anew (the old ones released); a missing folder leaves its pose null.
    void BuildStancePose();
    const CFrame* GetStancePose() const { return m_stancePose.get(); }
    const CFrame* GetCarryPose() const { return m_carryPose.get(); }

    void ComputeStepHeight(FootStep& step) override;
    void ComputeBodyTilt(FootStep& step) override;
    float GroundHeightAhead(const FootStep& step) override;
    void PlayStepSound(FootStep& step) override;

    // Stands the feet where the plan starts (or, with the target flag, where it ends).
    void PlantFeet(const SPlannerPlan& plan, bool target);
    // Keeps the planned steps and the segment in line with the unit's plan queue.
    void CheckReplan();
    void CutPlanAt(int index);
    // Turns on the spot between two directions over [start, start + length].
    void TurnInPlace(int from, int to, const SFieldId& field, uint32_t start, uint32_t length, bool keepUpperBody,
                     int posture, int movementKind, int moveStyle);
    // Which leg starts a move after a stop (0 or 1).
    int ChooseStartLeg(const CAnimType* folder, int previousDirection, int moveStyle, int direction) const;

    AnimPlanInfo info;
    CAnimParamValues lastUpperParams;   // of the last upper-body request, for the debug view
    MoveSegment segment;
    int numStepsInSegment = 0;
    int nextDirection = -1;
    int nextMoveStyle = 0;

    // Read from a save and not activated since: the planner holds what was planned up to the tick
    // the save was made at.
    bool IsRestored() const { return m_restored; }

private:
    // Read from a save: the first activation keeps the steps read and the body's queues read with
    // them, so that the loaded body goes on as it was saved.
    bool m_restored = false;
    void ResetBookkeeping();
    void Bookkeep(const SPlannerPlan& plan);
    bool Dispatch(int index, const SPlannerPlan& plan);   // false: no bookkeeping
    uint32_t Now() const { return m_now; }
    CAnimType* Folder(int slot) const;
    bool PlanPosition(const SFieldId& field, int shapeId, Vector3& out) const;
    void Queue(std::unique_ptr<FootStep> step);
    void ToggleLeg() { currentLeg = currentLeg == 0 ? 1 : 0; }

    // --- movement
    bool PlanMove(int index, const SPlannerPlan& plan);
    void SwapLastStepLegs();
    void PlanSegmentSteps();
    void PlanWalkSteps(float a);
    void FitStepsToSegment(float a);
    float StepEndOffset(const FootStep& step) const;
    void PlaceStepsOnSegment(float a, float x);
    void PlaceLastStep(FootStep& step);
    void PlanStairsSteps();
    void PlanLadderClimb();
    struct Ladder
    {
        CAnimType* rung = nullptr;
        int direction = 0;     // the ladder's direction index
        float heading = 0.0f;  // of the rung steps
        bool up = true;
        bool odd = false;
        int half = 0;
    };
    void PlanLadderApproach(const Ladder& ladder, int index);
    void PlanLadderExit(const Ladder& ladder, int index);
    Vector3 LadderStepOffset(const SFieldId& field, int direction) const;
    void ContinueIntoNextPlan();
    void PositionAdjust(const SPlannerPlan& plan);

    // --- stance changes and actions
    void StandToKneel(const SPlannerPlan& plan);
    void KneelToStand(const SPlannerPlan& plan);
    void KneelToProne(const SPlannerPlan& plan);
    void ProneToKneel(const SPlannerPlan& plan);
    void AddUpperRequest(CAnimType* folder, const CAnimParamValues& params, uint32_t start, uint32_t duration,
                         uint32_t blendIn, uint32_t blendOut);
    void AimParams(CAnimParamValues& params, const Vector3& target, int posture) const;
    Vector3 AimOrigin() const;
    bool AimTarget(int index, Vector3& out) const;
    void RaiseWeapon(int index, const SPlannerPlan& plan, bool keepTarget, bool quick);
    void HoldAim(int index, const SPlannerPlan& plan);
    void Shoot(int index, const SPlannerPlan& plan);
    void UseActiveItem(int index, const SPlannerPlan& plan, int usage);
    void UseDoor(const SPlannerPlan& plan);
    // The active hand holds a weapon that is raised and aimed (not a creature weapon).
    bool WeaponGate() const;
    void SpecialAttack(const SPlannerPlan& plan, int variant);
    void Equip(int index, const SPlannerPlan& plan);
    void HoldCarriedWeapon(const SPlannerPlan& plan, uint32_t end);
    void PlanIdle(const SPlannerPlan& plan);

    // --- physics
    bool InPhysics(bool flag, uint32_t t) const;
    void LieUnderPhysics(const SPlannerPlan& plan);
    void Fall(int index, const SPlannerPlan& plan);
    void LieDownAtOnce(const SPlannerPlan& plan, uint32_t t, uint32_t d);
    void GetUp(const SPlannerPlan& plan);
    void StandUpSimple(uint32_t a, uint32_t b, const SFieldId& field, int direction);
    // The queues cleared, the steps replaced by a standing pair on the field: leg 1, then leg 0.
    void StandingPairAfterLying(CAnimType* stand, const SFieldId& field, int direction, uint32_t first,
                                uint32_t second, uint32_t length);
    void StandUpFromPhysics(uint32_t a, uint32_t b, const SFieldId& field, int direction);
    // The stand-up animation whose first frame is nearest the body's physics pose (below 1000), with
    // the turn between them; false without one.
    bool ChooseStandUpAnimation(uint32_t t, int& index, float& offset, CFrame* firstFrame) const;
    void CarryPair(uint32_t from, uint32_t length, const FootStep& first, const FootStep& second);
    void IdleShiftWeight(uint32_t start, uint32_t duration);

    std::unique_ptr<CFrame> m_stancePose;   // the still poses; not saved
    std::unique_ptr<CFrame> m_carryPose;
    int m_firstPlanned = 0;   // queue position of the segment's first planned step
    uint32_t m_now = 0;
};
