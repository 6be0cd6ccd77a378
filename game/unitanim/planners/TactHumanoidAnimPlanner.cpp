/*
 * Turns the plans of a unit into timed foot steps and animation requests for a humanoid subject.
 * Plan dispatches the current plan by its action, while Update runs physics, emits steps and polls
 * the idle timer; both plant a starting pair of feet, or one prone step, when the step list is
 * empty. The handlers share that list: movement and stance changes append to it, and weapon, item
 * and equipment handlers read its newest steps for facing and height. The info record carries the
 * last plan, the kept aim target and the idle phase from one plan to the next, so it is updated
 * after a handler has run.
 */
#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"

#include "game/unitanim/planners/PlannerAim.h"
#include "game/unitanim/planners/PlannerTime.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CAnimationLink.h"
#include "olk/Random.h"

#include <cmath>
#include <cstdlib>

using H = CHumanoidAnimSubject;
using subjectmath::BlendInOf;
using subjectmath::Leg;

namespace {

// The values are matched against plan.action. The four stance changes must stay consecutive,
// because PlantFeet tests them as the range 14 to 17.
enum Action {
    WAIT = 2, DYING = 4, MOVE = 6, TURN = 7, EQUIP = 8, MOVE_END = 9, STEP_TO = 10, USE_DOOR = 11, FALL = 12, STAND_UP = 13,
    STAND_TO_KNEEL = 14, KNEEL_TO_STAND = 15, KNEEL_TO_PRONE = 16, PRONE_TO_KNEEL = 17, RAISE = 18,
    LOWER = 20, AIM = 21, USE = 23
};

// Plan times are counted in ticks while steps and requests take milliseconds, so both the start
// and the length of a plan pass through here.
uint32_t Ms(int32_t ticks)
{
    return TicksToAnimMs(static_cast<float>(ticks));
}

// A direction index of a ladder kind 1..4.
int LadderDirection(int kind)
{
    // Indexed by kind minus one, so kind 1 gives direction 2 and kind 3 gives 0. A kind outside
    // the range gives 0 as well, so the result cannot tell the two apart and PlantFeet checks the
    // range before it calls.
    static const int directions[4] = {2, 6, 0, 4};
    return kind >= 1 && kind <= 4 ? directions[kind - 1] : 0;
}

} // namespace

float PlanDirectionAngle(int direction)
{
    // Anything outside -1 to 7 is treated as direction 0 before conversion, while -1 is passed on
    // as it is.
    return DirectionToAngle(direction >= -1 && direction <= 7 ? direction : 0);
}

TactHumanoidAnimPlanner::TactHumanoidAnimPlanner(CHumanoidAnimSubject* subject, IPlannerUnit* unit)
    : CUnitAnimPlanner(subject)
{
    groundSnap = true;
    SetPlannerUnit(unit);
    segment.Clear();
}

TactHumanoidAnimPlanner::~TactHumanoidAnimPlanner() = default;

// Gives null when no humanoid is attached. Handlers test the result before they use it, and a null
// folder means that animation is skipped.
CAnimType* TactHumanoidAnimPlanner::Folder(int slot) const
{
    return m_humanoid ? m_humanoid->GetFolder(slot) : nullptr;
}

bool TactHumanoidAnimPlanner::PlanPosition(const SFieldId& field, int shapeId, Vector3& out) const
{
    return FootprintPosition(m_unit, field, shapeId, out);
}

// Takes ownership of the step and then switches legs. Handlers that set currentLeg to 0 and queue
// two steps in turn rely on this to give the second step the other leg.
void TactHumanoidAnimPlanner::Queue(std::unique_ptr<FootStep> step)
{
    steps.Append(std::move(step));
    ToggleLeg();
}

// Replaces the whole record, so the idle phase and the kept aim target go along with the last
// plan.
void TactHumanoidAnimPlanner::ResetBookkeeping()
{
    info = AnimPlanInfo();
}

// Must run after the handler: PlanIdle compares lastPA with WAIT to notice that idling has just
// begun, and an earlier update would hide that.
void TactHumanoidAnimPlanner::Bookkeep(const SPlannerPlan& plan)
{
    info.lastPA = plan.action;
    info.lastDir = plan.direction;
    info.lastMS = plan.moveStyle;
}

void TactHumanoidAnimPlanner::Deactivate()
{
    if (m_subject) {
        m_subject->ResetQueues();
        m_subject->ResetTimes();
    }
}

void TactHumanoidAnimPlanner::Activate()
{
    // The restored flag is used up by one activation, which then leaves the queues, times and
    // steps as they are. The next activation starts afresh.
    if (m_restored) {
        m_restored = false;
        return;
    }
    Deactivate();
    if (m_unit && m_unit->IsPlaced()) {
        // The steps are deleted before Plan runs, because Plan plants new feet just when it finds
        // the list empty.
        steps.DeleteAll();
        ResetBookkeeping();
        Plan(m_now);
    }
}

void TactHumanoidAnimPlanner::Reset()
{
    CUnitAnimPlanner::Reset();
    ResetBookkeeping();
    segment.Clear();
    numStepsInSegment = 0;
}

void TactHumanoidAnimPlanner::Bind(IPlannerUnit* unit)
{
    SetPlannerUnit(unit);
    const CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    for (int i = 0; i < steps.Count(); ++i)
        BindAfterLoad(*steps.At(i), type);
    segment.Recompute();
}

// A null subject clears both humanoid pointers, after which Folder returns null and the handlers
// that need a humanoid return early.
void TactHumanoidAnimPlanner::Attach(CHumanoidAnimSubject* subject, IPlannerUnit* unit)
{
    SetOwner(subject);
    m_humanoid = subject;
    m_humanoidSubject = subject ? subject->GetHumanoidSubject() : nullptr;
    Bind(unit);
}

void TactHumanoidAnimPlanner::Plan(uint32_t time)
{
    m_now = time;
    if (!m_unit)
        return;
    const int index = m_unit->GetCurrentPlanIndex();
    SPlannerPlan plan;
    if (!m_unit->GetPlan(index, plan))
        return;
    // Stance changes and carry poses are built from the newest steps, so a starting stance has to
    // exist before the plan is dispatched.
    if (steps.IsEmpty()) {
        PlantFeet(plan, false);
        EmitSteps(time);
    }
    CheckReplan();
    // A plan that the dispatcher refuses is not recorded, so the last action, direction and move
    // style stay those of the plan before it.
    if (Dispatch(index, plan))
        Bookkeep(plan);
}

void TactHumanoidAnimPlanner::Update(uint32_t time)
{
    m_now = time;
    if (!m_unit)
        return;
    PhysicsStep(time);
    SPlannerPlan plan;
    const bool hasPlan = m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), plan);
    if (steps.IsEmpty() && hasPlan)
        PlantFeet(plan, false);
    CheckReplan();
    EmitSteps(time);
    // WAIT is the one action run again on each update, since its delay is polled against the
    // clock. The others are dispatched from Plan, and time zero is left out.
    if (hasPlan && plan.action == WAIT && time != 0) {
        PlanIdle(plan);
        Bookkeep(plan);
    }
}

// The result tells Plan whether to record the plan. Actions that animate nothing still count as
// handled and give true.
bool TactHumanoidAnimPlanner::Dispatch(int index, const SPlannerPlan& plan)
{
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t length = SpanFrom(start, Ms(plan.timeLength));
    switch (plan.action) {
    case WAIT: PlanIdle(plan); break;
    case MOVE: return PlanMove(index, plan);
    case TURN: {
        // The turn starts from the direction of the newest step when there is one, so that it
        // follows where the feet stand and not what the plan gives as the previous direction.
        const int from = steps.IsEmpty() ? plan.prevDirection : steps.Last()->uDir;
        TurnInPlace(from, plan.direction, plan.field, start, length, plan.attack != 1, plan.posture,
                    plan.movementKind, plan.moveStyle);
        break;
    }
    case DYING: LieUnderPhysics(plan); break;
    case MOVE_END: PositionAdjust(plan); break;
    case FALL: Fall(index, plan); break;
    case STAND_UP: GetUp(plan); break;
    case STEP_TO:
        // The owner is reset first, and the feet are then planted directly at the plan's target
        // with zero duration instead of being walked there.
        if (m_owner)
            m_owner->Reset();
        PlantFeet(plan, true);
        break;
    case USE_DOOR: UseDoor(plan); break;
    case EQUIP: Equip(index, plan); break;
    case STAND_TO_KNEEL: StandToKneel(plan); break;
    case KNEEL_TO_STAND: KneelToStand(plan); break;
    case KNEEL_TO_PRONE: KneelToProne(plan); break;
    case PRONE_TO_KNEEL: ProneToKneel(plan); break;
    case RAISE: RaiseWeapon(index, plan, false, false); break;
    case LOWER: RaiseWeapon(index, plan, true, false); break;
    case AIM: HoldAim(index, plan); break;
    case USE: {
        const int usage = m_unit->GetActiveHandUsage();
        // A negative usage means there is no active item to show. Returning false also keeps the
        // plan out of the record.
        if (usage < 0)
            return false;
        UseActiveItem(index, plan, usage);
        break;
    }
    default: break;   // the rest animate nothing here
    }
    return true;
}

// Places a stance at the start time of the plan without any stepping motion. With target set it
// uses the destination field, shape and direction, otherwise the ones the unit is coming from.
void TactHumanoidAnimPlanner::PlantFeet(const SPlannerPlan& plan, bool target)
{
    if (!m_subject || !m_unit || !m_humanoid || plan.action == 1)
        return;
    const SFieldId& field = target ? plan.target : plan.field;
    Vector3 pos;
    if (!PlanPosition(field, target ? plan.shapeId : plan.prevShapeId, pos))
        return;
    int direction = target ? plan.direction : plan.prevDirection;
    const int ladder = m_unit->GetLadderKind(field);
    // On a ladder the facing comes from the ladder kind and overrides the direction in the plan.
    if (ladder >= 1 && ladder <= 4)
        direction = LadderDirection(ladder);
    // A stance change planted at its origin has to begin in the old posture. For action 14 with
    // prevPosture 0 and posture 1 this plants two standing feet, which StandToKneel then finds as
    // the two steps it requires.
    const int posture = !target && plan.action >= STAND_TO_KNEEL && plan.action <= PRONE_TO_KNEEL ? plan.prevPosture
                                                                                                    : plan.posture;
    currentLeg = 0;
    const uint32_t time = Ms(plan.timeStart);
    auto make = [&](int slot, int gait, int stepPosture, bool height) {
        if (!Folder(slot))
            return;
        auto step = m_humanoid->CreateFootStepByDirection(Folder(slot), pos, currentLeg, time, 0, direction,
                                                          plan.moveStyle, gait, stepPosture, field);
        if (ladder >= 1 && ladder <= 4)
            step->ladderInfo = ladder;
        m_humanoid->PlaceFootStepByDirection(*step, direction, false, direction, plan.moveStyle);
        if (height)
            ComputeStepHeight(*step);
        Queue(std::move(step));
    };
    if (ladder >= 1 && ladder <= 4) {
        // Without a ladder stance the standing folder is used, still marked with the ladder kind
        // by the lambda above.
        const int slot = Folder(H::LADDER_STANCE) ? H::LADDER_STANCE : H::STAND_MIL;
        if (!Folder(slot))
            return;
        make(slot, 1, 0, false);
        make(slot, 1, 0, false);
    } else if (posture == 2) {
        // Prone is held by a single step. Handlers that require two steps therefore do nothing
        // from this pose, while ProneToKneel asks for just one.
        make(H::PRONE, 4, 2, false);
    } else {
        make(H::STAND_MIL, 0, posture == 1 ? 1 : 0, posture == 1);
        make(H::STAND_MIL, 0, posture == 1 ? 1 : 0, posture == 1);
    }
}

void TactHumanoidAnimPlanner::PositionAdjust(const SPlannerPlan& plan)
{
    // Nothing is adjusted on a ladder segment, with movement kind 4, or when the posture or the
    // newest step is prone or crawling, because the step made below is a standing-folder one.
    if (segment.ladderInfo != 0 || plan.movementKind == 4 || plan.posture == 2 || !m_humanoid ||
        (!steps.IsEmpty() && IsCrawlOrProneStep(*steps.Last())) || !Folder(H::STAND_MIL))
        return;
    Vector3 pos;
    if (!PlanPosition(plan.field, plan.shapeId, pos))
        return;
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t length = SpanFrom(start, Ms(plan.timeLength));
    // The step's time is the end of the plan and its duration the whole length: a plan from 1000
    // to 1400 ms gives time 1400 and duration 400.
    auto step = m_humanoid->CreateFootStepByDirection(Folder(H::STAND_MIL), pos, currentLeg, start + length, length, plan.direction,
                                                      plan.moveStyle, 0, plan.posture, plan.field);
    m_humanoid->PlaceFootStepByDirection(*step, plan.direction, false, plan.direction, plan.moveStyle);
    step->playSound = true;
    Queue(std::move(step));
}

// ---- stance changes

void TactHumanoidAnimPlanner::StandToKneel(const SPlannerPlan& plan)
{
    CAnimType* kneel = Folder(H::KNEEL);
    // All conditions are checked before anything is cut or queued, so a subject lacking one of the
    // folders keeps its current animation untouched.
    if (!m_humanoid || !Folder(H::STAND_TO_KNEEL) || !kneel || steps.Count() < 2)
        return;
    Vector3 pos;
    if (!PlanPosition(plan.target, plan.shapeId, pos))
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    currentLeg = 0;
    auto make = [&](uint32_t time, bool sound) -> FootStep& {
        auto step = m_humanoid->CreateFootStepByDirection(kneel, pos, currentLeg, time, d / 2, plan.direction,
                                                          plan.moveStyle, 0, 1, plan.target);
        m_humanoid->PlaceFootStepByDirection(*step, plan.direction, false, plan.direction, plan.moveStyle);
        ComputeStepHeight(*step);
        step->proc = true;
        step->playSound = sound;
        // Moving the unique_ptr leaves the step itself at the same address, so this reference
        // stays usable for as long as the list keeps the step.
        FootStep& kept = *step;
        Queue(std::move(step));
        return kept;
    };
    // The two knees-down steps share the span. With start 1000 and d 600 they get times 1300 and
    // 1600, each with duration 300, and just the first plays a sound.
    FootStep& first = make(start + d / 2, true);
    FootStep& second = make(start + d, false);
    // The cut comes before the new requests are added, so it acts on the earlier ones alone.
    m_humanoid->CutQueuesAt(start);
    CAnimParamValues params;
    m_humanoid->SetCarriedWeaponParams(params, Folder(H::CARRY_KNEEL));
    // The height is taken from the ground ahead of the second step relative to the first, so that
    // the carry pose fits uneven ground.
    SetAnimParamFloat(params, SubjectParams::Get().STEP_HEIGHT, GroundHeightAhead(second) - first.pos.z);
    AddUpperRequest(Folder(H::CARRY_KNEEL), params, start, d, BlendInOf(d), 0);
    m_humanoid->AddKneelChangeRequest(first, second.pos.z - first.pos.z, start, d, false);
}

void TactHumanoidAnimPlanner::KneelToStand(const SPlannerPlan& plan)
{
    CAnimType* stand = Folder(H::STAND_MIL);
    if (!m_humanoid || !Folder(H::STAND_TO_KNEEL) || !stand || steps.Count() < 2)
        return;
    Vector3 pos;
    if (!PlanPosition(plan.target, plan.shapeId, pos))
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    m_humanoid->CutQueuesAt(start);
    // The kneeling pair is fetched before the loop below appends the standing steps; afterwards
    // the last two entries would be the new ones and the request would start from the wrong pose.
    FootStep* older = steps.At(steps.Count() - 2);
    FootStep* newer = steps.Last();
    // A is the newest pair's LEG-0 step; with none, the older one.
    FootStep* a = Leg(*newer) == 0 && Leg(*older) != 0 ? newer : older;
    FootStep* b = a == older ? newer : older;
    const float height = GroundHeightAhead(*b) - a->pos.z;
    CAnimParamValues params;
    m_humanoid->SetCarriedWeaponParams(params, Folder(H::CARRY_MIL));
    SetAnimParamFloat(params, SubjectParams::Get().STEP_HEIGHT, height);
    SetAnimParamInt(params, SubjectParams::Get().LEG, Leg(*b));
    AddUpperRequest(Folder(H::CARRY_MIL), params, start, d, BlendInOf(d), 0);
    m_humanoid->AddKneelChangeRequest(*a, b->pos.z - a->pos.z, start, d, true);
    currentLeg = 0;
    // The first standing step gets the middle of the span as its time and plays the sound, the
    // second gets the end. Queue switches currentLeg between the two rounds.
    for (int i = 0; i < 2; ++i) {
        auto step = m_humanoid->CreateFootStepByDirection(stand, pos, currentLeg, i == 0 ? start + d / 2 : start + d,
                                                          d / 2, plan.direction, plan.moveStyle, 0, 0, plan.target);
        m_humanoid->PlaceFootStepByDirection(*step, plan.direction, false, plan.direction, plan.moveStyle);
        ComputeStepHeight(*step);
        step->proc = true;
        step->playSound = i == 0;
        Queue(std::move(step));
    }
}

void TactHumanoidAnimPlanner::KneelToProne(const SPlannerPlan& plan)
{
    CAnimType* prone = Folder(H::PRONE);
    if (!m_humanoid || !Folder(H::KNEEL) || !prone || steps.Count() < 2)
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    FootStep* older = steps.At(steps.Count() - 2);
    FootStep* newer = steps.Last();
    // This changes the stored step itself, so the request below, which is given both kneeling
    // steps, sees the pPos value as its position.
    older->pos = older->pPos;
    // One prone step replaces the kneeling pair, made for leg 1 at the position and direction of
    // the newest step and spread over the whole plan.
    currentLeg = 1;
    auto step = m_humanoid->CreateFootStep(prone, newer->uPos, currentLeg, start + d, d,
                                           PlanDirectionAngle(newer->uDir), newer->mSty, 4, 2, newer->field);
    m_humanoid->PlaceFootStep(*step, PlanDirectionAngle(newer->uDir), false, 0.0f, newer->mSty);
    ComputeStepHeight(*step);
    ComputeBodyTilt(*step);
    step->proc = true;
    m_humanoid->CutQueuesAt(start);
    // The upper body gets an empty request for the first half of the change, blended in, so no
    // carry pose is held while the body goes down.
    m_humanoid->AddEmptyUpperRequest(start, d / 2, BlendInOf(d / 2), 0);
    // The request takes the leg-0 step first. If the older step is not for leg 0, the newer one is
    // used in its place.
    FootStep* a = Leg(*older) == 0 ? older : newer;
    FootStep* b = a == older ? newer : older;
    m_humanoid->AddKneelToProneRequest(*a, *b, *step, GroundHeightAhead(*b) - a->pos.z, start, d);
    // The step is handed over last, because the request above still reads it and the pointer is
    // empty after the move.
    Queue(std::move(step));
}

void TactHumanoidAnimPlanner::ProneToKneel(const SPlannerPlan& plan)
{
    CAnimType* walk = Folder(H::WALK_MIL);
    if (!m_humanoid || !Folder(H::KNEEL) || !Folder(H::PRONE) || !walk || steps.IsEmpty())
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    FootStep& proneStep = *steps.Last();
    currentLeg = 0;
    auto first = m_humanoid->CreateFootStep(walk, proneStep.uPos, currentLeg, start + d / 2, d / 2,
                                            PlanDirectionAngle(proneStep.uDir), proneStep.mSty, 0, 1, proneStep.field);
    // Leg 1 is named outright here, since neither step has been queued yet and currentLeg is still
    // 0. This step's time is the plan start, while the first gets the middle.
    auto second = m_humanoid->CreateFootStep(walk, proneStep.uPos, 1, start, d / 2, PlanDirectionAngle(proneStep.uDir),
                                             proneStep.mSty, 0, 1, proneStep.field);
    for (FootStep* s : {first.get(), second.get()}) {
        m_humanoid->PlaceFootStep(*s, PlanDirectionAngle(proneStep.uDir), false, 0.0f, proneStep.mSty);
        ComputeStepHeight(*s);
        s->proc = true;
        s->playSound = true;
    }
    // The request below reads the prone step, so its tilt is computed first unless rotComp shows
    // that it has been done.
    if (!proneStep.rotComp)
        ComputeBodyTilt(proneStep);
    m_humanoid->CutQueuesAt(start);
    ClearQueue(1);
    // The upper body is left empty for the first half and takes the kneeling carry in the second.
    // With start 1000 and d 600 the carry runs from 1300 to 1600.
    m_humanoid->AddEmptyUpperRequest(start, d / 2, 0, 0);
    const float height = GroundHeightAhead(*second) - first->pos.z;
    CAnimParamValues params;
    m_humanoid->SetCarriedWeaponParams(params, Folder(H::CARRY_KNEEL));
    SetAnimParamFloat(params, SubjectParams::Get().STEP_HEIGHT, height);
    AddUpperRequest(Folder(H::CARRY_KNEEL), params, start + d / 2, d / 2, BlendInOf(d / 2), 0);
    m_humanoid->AddProneToKneelRequest(*first, *second, proneStep, height, start, d);
    // Queued as leg 0 and then leg 1, the order in which they were made, and after the request has
    // read both.
    Queue(std::move(first));
    Queue(std::move(second));
}

// ---- upper-body actions

void TactHumanoidAnimPlanner::AddUpperRequest(CAnimType* folder, const CAnimParamValues& params, uint32_t start,
                                              uint32_t duration, uint32_t blendIn, uint32_t blendOut)
{
    if (!m_humanoid || !folder)
        return;
    // Kept just when a request is really added, so a call that stops at the check above leaves the
    // earlier parameters in place.
    lastUpperParams = params;
    m_humanoid->AddUpperBodyRequest(folder, params, start, SpanFrom(start, duration), blendIn, blendOut, false);
}

// The head position serves as the point aimed from. Without a humanoid it is the zero vector.
Vector3 TactHumanoidAnimPlanner::AimOrigin() const
{
    Vector3 origin(0, 0, 0);
    if (m_humanoid)
        m_humanoid->GetHeadPosition(origin);
    return origin;
}

// The output is filled in either case. With no aim point it equals the aim origin, and the false
// result lets callers note that there was no real target.
bool TactHumanoidAnimPlanner::AimTarget(int index, Vector3& out) const
{
    if (m_unit && m_unit->GetAimPoint(index, out))
        return true;
    out = AimOrigin();
    return false;
}

void TactHumanoidAnimPlanner::AimParams(CAnimParamValues& params, const Vector3& target, int posture) const
{
    const CStratUnit* unit = m_humanoid ? m_humanoid->GetUnit() : nullptr;
    // The body rotation of the newest step is the reference for the aim. It is 0 when there are no
    // steps, and so is the hold type when there is no unit.
    SetAimParams(params, AimOrigin(), target, steps.IsEmpty() ? 0.0f : steps.Last()->bRot,
                 unit ? unit->GetAimHoldType(posture) : 0);
}

namespace {

void StanceParamOfPlan(CAnimParamValues& params, const SPlannerPlan& plan)
{
    // Movement kind 4 gets stance 2 whatever the posture, so posture 0 with kind 4 still gives 2.
    SetAnimParamInt(params, SubjectParams::Get().STANCE, plan.movementKind == 4 ? 2 : plan.posture);
}

} // namespace

// Serves raising, lowering and the quick use. A raise looks up the target and keeps it, and a
// lowering reuses the kept one if it was real. A quick call aims at the head position, clears the
// flag and leaves the stored point alone.
void TactHumanoidAnimPlanner::RaiseWeapon(int index, const SPlannerPlan& plan, bool keepTarget, bool quick)
{
    Vector3 target = AimOrigin();
    if (quick) {
        info.lastFTE = false;
    } else if (!keepTarget) {
        info.lastFTE = AimTarget(index, target);
    } else if (info.lastFTE) {
        target = info.lastFT;
    }
    if (!quick)
        info.lastFT = target;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    // The turn is planned before the weapon check, so the feet still turn when no weapon pose can
    // be shown.
    TurnInPlace(plan.prevDirection, plan.direction, plan.field, start, d, true, plan.posture, plan.movementKind,
                plan.moveStyle);
    CAnimType* folder = Folder(H::FIRE_TRANS);
    if (!folder || !m_humanoid || !WeaponGate())
        return;
    // Cuts one queue, unlike the stance changes, which cut all of them because they replace the
    // leg animation too.
    m_humanoid->CutQueueIndexAt(start, 1);
    CAnimParamValues params;
    AimParams(params, target, plan.posture);
    StanceParamOfPlan(params, plan);
    AddUpperRequest(folder, params, start, d, d / 2, 0);
}

void TactHumanoidAnimPlanner::HoldAim(int index, const SPlannerPlan& plan)
{
    // A plan of less than two ticks is skipped entirely, which also leaves the kept aim target
    // from before.
    if (plan.timeLength < 2)
        return;
    Vector3 target;
    info.lastFTE = AimTarget(index, target);
    info.lastFT = target;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    TurnInPlace(plan.prevDirection, plan.direction, plan.field, start, d, true, plan.posture, plan.movementKind,
                plan.moveStyle);
    CAnimType* folder = Folder(H::FIRE_AIM);
    if (!folder || !m_humanoid || !WeaponGate())
        return;
    m_humanoid->CutQueueIndexAt(start, 1);
    CAnimParamValues params;
    AimParams(params, target, plan.posture);
    StanceParamOfPlan(params, plan);
    // The aim blends in over a quarter of the span, where a raise takes half of it.
    AddUpperRequest(folder, params, start, d, d >> 2, 0);
}

void TactHumanoidAnimPlanner::Shoot(int index, const SPlannerPlan& plan)
{
    Vector3 target;
    // The target is kept even if no shot animation follows, so that a later lowering can start
    // from it.
    info.lastFTE = AimTarget(index, target);
    info.lastFT = target;
    CAnimType* folder = Folder(H::FIRE_SHOT);
    if (!folder || !m_humanoid)
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    m_humanoid->CutQueueIndexAt(start, 1);
    CAnimParamValues params;
    AimParams(params, target, plan.posture);
    StanceParamOfPlan(params, plan);
    AddUpperRequest(folder, params, start, d, d >> 2, 0);
    // The hand items fire with the same start and length as the shot animation, and are not
    // reached when the folder is absent.
    m_unit->FireHandItems(start, d);
}

void TactHumanoidAnimPlanner::UseActiveItem(int index, const SPlannerPlan& plan, int usage)
{
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    const bool duzaza = m_humanoid && Folder(H::CREATURE_ATTACK) && UnitSubraceKind(m_humanoid->GetUnit()) == 19;
    const int kind = m_unit->GetActiveHandKind();
    // Two pairs lead to the special attack for subrace kind 19: usage 1 with kind 13 gives variant
    // 0, and usage 6 with kind 14 gives variant 1. Other pairs go on to the switch.
    if (duzaza && ((usage == 1 && kind == 13) || (usage == 6 && kind == 14))) {
        SpecialAttack(plan, usage == 1 ? 0 : 1);
        return;
    }
    switch (usage) {
    case 1: Shoot(index, plan); break;
    case 2:
    case 6: {   // throw and melee: a turn over the first half, then the blow
        Vector3 target;
        // The result can be ignored because AimTarget fills the target either way. The kept target
        // of raise and lower is not changed here.
        AimTarget(index, target);
        TurnInPlace(plan.prevDirection, plan.direction, plan.field, start, d / 2, true, plan.posture,
                    plan.movementKind, plan.moveStyle);
        CAnimType* folder = Folder(usage == 2 ? H::THROW : H::MELEE);
        if (!folder || !m_humanoid)
            break;
        CAnimParamValues params;
        AimParams(params, target, plan.posture);
        StanceParamOfPlan(params, plan);
        if (usage == 2) {
            SetAnimParamFloat(params, FindAnimParam("WEAPON_HEIGHT"), 30.0f);
            AddUpperRequest(folder, params, start, d, d >> 2, d >> 2);
            if (steps.Count() >= 2) {
                // The steps are read after the turn has been planned, so that the carry pose
                // starting at start + d fits the newest feet.
                const FootStep& n = *steps.Last();
                const FootStep& o = *steps.At(steps.Count() - 2);
                m_humanoid->AddCarryStanceRequest(Leg(n), n.pos.z - o.pos.z, n.sS, 0, start + d, 0, false, 0, 0);
            }
        } else {
            m_humanoid->CutQueueIndexAt(start, 1);
            AddUpperRequest(folder, params, start, d, d >> 2, 0);
        }
        break;
    }
    case 4: {   // quick raise and lower: the plan halved in ticks
        SPlannerPlan half = plan;
        // The halving is a whole-number division. A plan of 5 ticks gives two halves of 2, the
        // second starting 2 ticks after the plan does.
        half.timeLength = plan.timeLength / 2;
        RaiseWeapon(index, half, false, true);
        half.timeStart = plan.timeStart + half.timeLength;
        RaiseWeapon(index, half, true, true);
        break;
    }
    case 7: {
        CAnimType* folder = Folder(H::OPERATE);
        if (!folder)
            break;
        CAnimParamValues params;
        // The same folder as for doors, told apart by type 1 instead of 0. The stance is fixed at
        // 2 here and does not follow the posture.
        SetAnimParamInt(params, SubjectParams::Get().TYPE, 1);
        SetAnimParamInt(params, SubjectParams::Get().STANCE, 2);
        AddUpperRequest(folder, params, start, d, d >> 2, 0);
        break;
    }
    default: break;   // nothing to show
    }
}

// Holds for an active item with a usage that is not negative and a kind other than 13 and 14, the
// two kinds that the special attack handles.
bool TactHumanoidAnimPlanner::WeaponGate() const
{
    const int kind = m_unit ? m_unit->GetActiveHandKind() : 0;
    return m_unit && m_unit->GetActiveHandUsage() >= 0 && kind != 13 && kind != 14;
}

void TactHumanoidAnimPlanner::SpecialAttack(const SPlannerPlan& plan, int variant)
{
    CAnimType* folder = Folder(H::CREATURE_ATTACK);
    if (!folder || !m_humanoid)
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    TurnInPlace(plan.prevDirection, plan.direction, plan.field, start, d / 2, true, plan.posture, plan.movementKind,
                plan.moveStyle);
    m_humanoid->CutQueueIndexAt(start, 1);
    CAnimParamValues params;
    // The type runs opposite to the variant: variant 0 gives type 1 and variant 1 gives type 0.
    SetAnimParamInt(params, SubjectParams::Get().TYPE, variant == 0 ? 1 : 0);
    StanceParamOfPlan(params, plan);
    AddUpperRequest(folder, params, start, d, d >> 2, 0);
}

void TactHumanoidAnimPlanner::UseDoor(const SPlannerPlan& plan)
{
    CAnimType* folder = Folder(H::OPERATE);
    // In posture 2 or with movement kind 4 nothing is shown, and the turn towards the door is left
    // out as well.
    if (!folder || !m_humanoid || plan.posture == 2 || plan.movementKind == 4)
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    TurnInPlace(plan.prevDirection, plan.direction, plan.field, start, d / 2, true, plan.posture, plan.movementKind,
                plan.moveStyle);
    CAnimParamValues params;
    SetAnimParamInt(params, SubjectParams::Get().TYPE, 0);
    StanceParamOfPlan(params, plan);
    AddUpperRequest(folder, params, start, d, d >> 2, d >> 2);
    if (steps.Count() >= 2) {
        const FootStep& n = *steps.Last();
        const FootStep& o = *steps.At(steps.Count() - 2);
        // The carry pose begins when the door animation ends, with the height difference between
        // the two newest feet.
        m_humanoid->AddCarryStanceRequest(Leg(n), n.pos.z - o.pos.z, n.sS, CarriedWeaponClass(), start + d, 0, false,
                                          0, 0);
    }
}

void TactHumanoidAnimPlanner::HoldCarriedWeapon(const SPlannerPlan& plan, uint32_t end)
{
    // An end of 0 asks for the end of the plan's span. If that is 0 too, there is no time to start
    // the carry from and nothing is queued.
    if (end == 0)
        end = Ms(GetSpanEndTick(plan.span));
    if (end == 0)
        return;
    CAnimType* folder = Folder(plan.posture == 1 ? H::CARRY_KNEEL : H::CARRY_MIL);
    if (!m_humanoid)
        return;
    if (plan.posture == 2 || !folder) {
        m_humanoid->AddEmptyUpperRequest(end, 0, 0, 0);
        return;
    }
    if (steps.Count() < 2)
        return;
    const FootStep* o = steps.At(steps.Count() - 2);
    const FootStep* n = steps.Last();
    // When kneeling, the leg-1 step has to be the one measured. With the older step on leg 1 at
    // height 0.5 and the newer at 0.2, the swap gives leg 1 and a difference of 0.3.
    if (plan.posture == 1 && Leg(*o) == 1)
        std::swap(o, n);
    AddCarryRequest(folder, CarriedWeaponClass(), plan.posture, Leg(*n), n->pos.z - o->pos.z, end, 0);
}

// ---- equipment

namespace {

// The weapon-hand kind of a transaction side: 2 gives 3, 1 (or -1) gives 1, others 0; the low
// variant folds 0 and 1 into 1 and the rest into 3.
int WeaponHandKind(int hand)
{
    if (hand == -1)
        hand = 1;
    return hand == 2 ? 3 : hand == 1 ? 1 : 0;
}
int LowHandKind(int hand)
{
    const int kind = WeaponHandKind(hand);
    return kind == 0 || kind == 1 ? 1 : 3;
}

} // namespace

void TactHumanoidAnimPlanner::Equip(int index, const SPlannerPlan& plan)
{
    SPlannerEquip t;
    if (!m_unit || !m_humanoid || plan.paramKind != 2 || !m_unit->GetEquip(index, t))
        return;
    const uint32_t start = Ms(plan.timeStart), d = SpanFrom(start, Ms(plan.timeLength));
    const SubjectParams& p = SubjectParams::Get();
    // This parameter marks the half of a hand movement here: 1 while the item is taken and 0 while
    // it is brought to its new place.
    const int ladderDirection = p.LADDER_DIRECTION;
    auto stance = [&](CAnimParamValues& values) { StanceParamOfPlan(values, plan); };
    if (t.reload) {
        CAnimType* folder = Folder(H::RELOAD);
        if (!folder)
            return;
        CAnimParamValues values;
        if (Folder(H::EQUIP))
            m_humanoid->SetCarriedWeaponParams(values, folder);
        stance(values);
        // slot5 takes precedence: slot28 or slot6 gives 1 just when slot5 is not involved, and the
        // remaining cases give 0.
        SetAnimParamInt(values, FindAnimParam("LOCATION"), !t.slot5 && (t.slot28 || t.slot6) ? 1 : 0);
        m_humanoid->CutQueueIndexAt(start, 1);
        AddUpperRequest(folder, values, start, d, d >> 2, 0);
        return;
    }
    // With none of the three slots involved, the swap folder is played in two halves. For start
    // 3000 and d 1200 they begin at 3000 and 3600, blending in over 300 and 200 ms.
    if (!t.slot28 && !t.slot6 && !t.slot5) {
        CAnimType* folder = Folder(H::SWAP);
        if (!folder)
            return;
        m_humanoid->CutQueueIndexAt(start, 1);
        CAnimParamValues values;
        stance(values);
        SetAnimParamInt(values, ladderDirection, 1);
        AddUpperRequest(folder, values, start, d / 2, d >> 2, 0);
        SetAnimParamInt(values, ladderDirection, 0);
        AddUpperRequest(folder, values, start + d / 2, d / 2, d / 6, 0);
        return;
    }
    const int race = UnitRaceKind(m_humanoid->GetUnit());
    if (t.slot28 && race != 5 && race != 7 && plan.posture == 0) {
        // Picking up from the ground while standing: the legs fit to the planted feet.
        CAnimType* folder = Folder(H::PICK_STAND);
        if (!folder || steps.Count() < 2)
            return;
        FootStep* older = steps.At(steps.Count() - 2);
        FootStep* newer = steps.Last();
        // Here a is the leg-1 step, unlike in the stance changes, where the leg-0 step comes
        // first. If the newer step is not leg 1, the older is taken.
        FootStep* a = Leg(*newer) == 1 ? newer : older;
        FootStep* b = a == older ? newer : older;
        CAnimParamValues values;
        stance(values);
        SetAnimParamInt(values, p.LEG, 0);
        SetAnimParamFloat(values, p.STEP_HEIGHT, b->pos.z - a->pos.z);
        SetAnimParamInt(values, ladderDirection, 1);
        SetAnimParamInt(values, p.WEAPON_TYPE, LowHandKind(t.sourceHand));
        // All queues are cut, since this pick-up replaces the leg animation as well as that of the
        // arms.
        m_humanoid->CutQueuesAt(start);
        m_humanoid->AddFootFittedRequest(folder, 1, a->pos, a->pos, values, a->bRot, start, d / 2, false);
        SetAnimParamInt(values, ladderDirection, 0);
        SetAnimParamInt(values, p.WEAPON_TYPE, LowHandKind(t.targetHand));
        m_humanoid->AddFootFittedRequest(folder, 1, a->pos, a->pos, values, a->bRot, start + d / 2, d / 2, false);
        // The upper body is empty for the first half and returns to the standing carry in the
        // second, matching the two halves of the fitted request.
        m_humanoid->AddEmptyUpperRequest(start, d / 2, subjectmath::BlendInOf(d / 2), 0);
        AddCarryRequest(Folder(H::CARRY_MIL), CarriedWeaponClass(), 0, Leg(*b), b->pos.z - a->pos.z, start + d / 2,
                        d / 2);
        return;
    }
    const bool pick = t.slot28;
    // Standing pick-ups for these races have returned above, so low is true just for postures
    // other than 0. Races 5 and 7 use the plain hand kinds instead.
    const bool low = pick && race != 5 && race != 7;
    CAnimType* folder = Folder(pick ? H::PICK : H::EQUIP);
    if (!folder)
        return;
    m_humanoid->CutQueueIndexAt(start, 1);
    CAnimParamValues values;
    stance(values);
    if (pick) {
        SetAnimParamInt(values, ladderDirection, 1);
        if (!low)
            SetAnimParamInt(values, p.LEG, 0);
        SetAnimParamInt(values, p.WEAPON_TYPE, low ? LowHandKind(t.sourceHand) : WeaponHandKind(t.sourceHand));
        AddUpperRequest(folder, values, start, d / 2, d >> 2, 0);
        SetAnimParamInt(values, ladderDirection, 0);
        SetAnimParamInt(values, p.WEAPON_TYPE, low ? LowHandKind(t.targetHand) : WeaponHandKind(t.targetHand));
        // The low variant blends out and is followed by a carry pose. The other one has no
        // blend-out and queues nothing after it.
        AddUpperRequest(folder, values, start + d / 2, d / 2, low ? d / 6 : d >> 2, low ? d / 6 : 0);
        if (low)
            HoldCarriedWeapon(plan, 0);
        return;
    }
    // slot28 is ruled out by now, so the item moves by slot6 or slot5. The first half shows the
    // source hand and the second the target hand.
    SetAnimParamInt(values, p.WEAPON_TYPE, WeaponHandKind(t.sourceHand));
    SetAnimParamInt(values, FindAnimParam("LOCATION"), t.slot6 ? 1 : 0);
    AddUpperRequest(folder, values, start, d / 2, d >> 2, 0);
    SetAnimParamInt(values, p.WEAPON_TYPE, WeaponHandKind(t.targetHand));
    AddUpperRequest(folder, values, start + d / 2, d / 2, d / 6, d >> 2);
    HoldCarriedWeapon(plan, 0);
}

// ---- idling

void TactHumanoidAnimPlanner::PlanIdle(const SPlannerPlan& plan)
{
    if (!m_unit || !m_humanoid || !m_humanoidSubject)
        return;
    const uint32_t now = Now();
    // The first call after another action, or after the record was reset, just notes the feet and
    // starts the timer. Bookkeeping then sets lastPA to WAIT, so later calls go on to the checks
    // below.
    if (info.lastPA != WAIT || info.idlePhase == 0) {
        // The feet are taken from the pose as it stands now: a pose not yet assembled holds the
        // clip's own root, and a shift of weight fitted to those points would carry the body off
        // to the world's origin.
        m_humanoidSubject->Update(now, m_humanoid->postProcessFlag, m_humanoid->transitionFlag);
        info.idlePhase = 1;
        for (int i = 0; i < 2; ++i) {
            // Entry 0 is the foot of currentLeg and entry 1 the other one, the order that
            // IdleShiftWeight relies on. A foot without a bone keeps the zero vector.
            const int leg = i == 0 ? currentLeg : 1 - currentLeg;
            Vector3 at(0, 0, 0);
            const int bone = m_humanoid->FootBone(leg);
            if (bone >= 0)
                m_humanoid->GetBonePosition(bone, at);
            info.planted[i] = at;
        }
        info.idleTimerStart = now;
        // The delay is drawn from 4000 to 9999 ms.
        info.idleDelay = static_cast<uint32_t>(olk::Rand() % 6000 + 4000);
        return;
    }
    const bool look = Folder(H::IDLE_LOOK) != nullptr;
    // The sum of timer start and delay is formed in 64 bits, since it could wrap in 32 and make
    // the delay seem over at once. A start of 4294967000 plus 5000 would do so.
    if (!m_unit->IsNoticed() || (!look && !Folder(H::IDLE_STANCE_MIL)) || plan.posture == 2 || plan.attack != 0 ||
        m_unit->IsBusy() || steps.IsEmpty() || steps.Last()->ladderInfo != 0 || m_owner->IsAnimating(now, true) ||
        static_cast<uint64_t>(now) < static_cast<uint64_t>(info.idleTimerStart) + info.idleDelay)
        return;
    const int r = olk::Rand() % 10;
    // Values 7, 8 and 9 of the ten possible choose a look, so it comes up three times in ten. The
    // last kind is checked so that one look never directly follows another.
    if (look && r > 6 && info.lastIdleKind != 3 && info.lastIdleKind != 4) {
        const int side = info.lastIdleKind == 3 ? 4 : 3;
        const uint32_t duration = static_cast<uint32_t>(olk::Rand() % 1000 + 3000);
        // The timer is set to the end of the look, so the next delay counts from there and cannot
        // overlap it.
        info.idleTimerStart = AddMs(now, duration);
        m_humanoid->CutQueueIndexAt(now, 1);
        CAnimParamValues params;
        StanceParamOfPlan(params, plan);
        SetAnimParamInt(params, SubjectParams::Get().WEAPON_TYPE, CarriedWeaponClass());
        SetAnimParamInt(params, SubjectParams::Get().LEG, side == 4 ? 1 : 0);
        AddUpperRequest(Folder(H::IDLE_LOOK), params, now, duration, duration >> 2, duration >> 2);
        // The end is passed explicitly, so the carry pose resumes when the look is over and not at
        // the end of the plan's span.
        HoldCarriedWeapon(plan, AddMs(now, duration));
        info.lastIdleKind = side;
    } else if (Folder(H::IDLE_STANCE_MIL) && plan.posture == 0) {
        const uint32_t duration = static_cast<uint32_t>(olk::Rand() % 400 + 1000);
        info.idleTimerStart = AddMs(now, duration);
        IdleShiftWeight(now, duration);
        info.lastIdleKind = 2;
    } else {
        // The timer start is left as it was, while a new delay is still drawn below. After 5000 ms
        // of waiting, a new delay of 7000 means another try about 2000 ms later.
        info.lastIdleKind = 0;
    }
    info.idleDelay = static_cast<uint32_t>(olk::Rand() % 6000 + 4000);
}

// Moves the weight back and forth between the two foot points noted when idling began. Reusing
// those points instead of the current pose keeps repeated shifts from drifting.
void TactHumanoidAnimPlanner::IdleShiftWeight(uint32_t start, uint32_t duration)
{
    if (!Folder(H::IDLE_STANCE_MIL) || steps.Count() < 2 || !m_humanoid)
        return;
    // This cuts the carry pose along with the legs, which is why a carry request over the same
    // span is added below.
    m_humanoid->CutQueuesAt(start);
    const bool first = info.idlePhase != 2;
    const int leg = first ? currentLeg : 1 - currentLeg;
    const Vector3& from = first ? info.planted[0] : info.planted[1];
    const Vector3& to = first ? info.planted[1] : info.planted[0];
    m_humanoid->AddStanceShiftRequest(leg, from, to, steps.Last()->bRot, start, duration);
    m_humanoid->AddCarryForSteps(*steps.At(steps.Count() - 2), *steps.At(steps.Count() - 2), *steps.Last(),
                                 CarriedWeaponClass(), false, start, duration, false);
    // Phase 1 goes from point 0 to point 1 and phase 2 goes back. The phase changes just when a
    // shift was queued, so an early return does not disturb the alternation.
    info.idlePhase = first ? 2 : 1;
}
