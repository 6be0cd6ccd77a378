// The humanoid planner hands the body to physics and takes it back: lying, falls with or without a
// push, lying down at once where no ragdoll may run, getting up from physics or from a lying pose,
// hits while standing, runaway recovery and the field to stand up on.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"

#include "game/unitanim/planners/PlannerTime.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"
#include "animation/velk/clips/CStdAnimType.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "game/tact/scene/CAnimationLink.h"
#include "olk/Random.h"

#include <cmath>
#include <cstdlib>

using H = CHumanoidAnimSubject;
using subjectmath::Leg;

// Number of parents ApplyHit climbs from the struck bone before a partial ragdoll begins; a
// negative value counts as 0, which starts it at the struck bone itself.
int g_hitChainDepth = 2;

namespace {

uint32_t Ms(int32_t ticks)
{
    return TicksToAnimMs(static_cast<float>(ticks));
}

constexpr float IMPULSE_SCALE = 0.049f;   // 50 x 0.00098

} // namespace

// Gives the push on a body as a vector from the hit point towards the bone's centre. The force is
// capped at 5 and scaled: force 3 with the centre 10 units away along x gives 3 x 0.049 / 10 x 10
// = 0.147 along x, and force 8 gives the same 0.245 as force 5.
Vector3 FallImpulse(const Vector3& centre, const Vector3& point, float force)
{
    const Vector3 away(centre.x - point.x, centre.y - point.y, centre.z - point.z);
    const float length = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
    // The comparisons are negated so that a NaN force or length also lands here. A point lying
    // exactly on the centre has no direction and would divide by zero below. The zero vector means
    // "no push" to AddFallOrPush.
    if (!(force > 0.1f) || !(length > 0.0f) || !std::isfinite(length))
        return Vector3(0, 0, 0);
    const float scale = (force > 5.0f ? 5.0f : force) * IMPULSE_SCALE / length;
    return Vector3(away.x * scale, away.y * scale, away.z * scale);
}

// Shared by the humanoid and the non-humanoid planner. Without a usable push it adds a plain fall,
// for which plainSplice and plainDiff count; with a push it adds a force request, for which splice
// counts instead.
void AddFallOrPush(CSubject& subject, uint32_t start, int bone, const Vector3& centre, const Vector3& point,
                   float force, bool splice, bool plainSplice, uint32_t plainDiff)
{
    const Vector3 impulse = FallImpulse(centre, point, force);
    // An exact comparison is enough, because FallImpulse returns literal zeros when it rejects its
    // input.
    if (impulse.x == 0.0f && impulse.y == 0.0f && impulse.z == 0.0f) {
        subject.AddFallRequest(start, NO_TIME, true, plainSplice, plainDiff);
        return;
    }
    CSubject::SForceArgs args;
    args.vector = impulse;
    args.point = centre;
    args.selector = bone;
    args.value = 400.0f;
    args.start = start;
    args.length = 64;
    // A push spliced into running physics passes 0 as its last value, one that starts from
    // animation passes 10.
    subject.AddForceRequest(args, start, NO_TIME, true, true, splice, splice ? 0 : 10);
}

// Tells whether physics drives the body at t. A physics request at t is required; after that
// either the caller's flag settles it, or queue 0 must be empty or have its last request still
// ahead of t. An animation that has already started therefore wins over physics unless the flag is
// set.
bool TactHumanoidAnimPlanner::InPhysics(bool flag, uint32_t t) const
{
    if (!m_subject || !m_subject->HasPhysicsRequestAt(t))
        return false;
    const CAnimQueue* q0 = m_subject->GetQueueCount() > 0 ? m_subject->GetQueue(0) : nullptr;
    return flag || !q0 || q0->Count() == 0 || q0->Last()->start > t;
}

// Points the shared physics system at this unit's ragdoll. The system holds one current unit, so
// this has to be set again for each unit that is stepped.
void TactHumanoidAnimPlanner::PhysicsStep(uint32_t time)
{
    (void)time;
    CAnimPhysSystem* physics = CAnimSystem::Instance ? CAnimSystem::Instance->GetPhysSystem() : nullptr;
    if (physics && m_unit)
        physics->currentUnit = m_unit->GetRagdollUnit();
}

// Ends the falling state once the body has come to rest. The flag is cleared even without a unit,
// because it must not outlive the fall.
void TactHumanoidAnimPlanner::PhysicsRest(uint32_t time)
{
    falling = false;
    if (!m_unit)
        return;
    m_unit->MarkLying(true);
    m_unit->ResumeShadow();
    // The standing field is corrected only while physics still holds the body, since that is when
    // the body may have left the field it fell on.
    if (m_subject && m_subject->HasPhysicsRequestAt(time))
        m_unit->FixStandingField();
}

// Lays the unit down through a plain fall without a push. It needs a ragdoll, or a unit without a
// stand-up folder; otherwise the lying pose is reached by animation in 1500 ms. A unit already
// marked as lying is left alone.
void TactHumanoidAnimPlanner::LieUnderPhysics(const SPlannerPlan& plan)
{
    if (!m_unit || !m_subject || m_unit->IsLying())
        return;
    const uint32_t now = Now();
    if (m_unit->CanRagdoll() || !Folder(H::STAND_UP)) {
        SFieldId getUp;
        // A unit that already has a field to get up on gets no new fall.
        if (m_unit->GetGetUpField(getUp))
            return;
        const bool p = InPhysics(m_unit->IsLying(), now);
        // The old physics requests are cut at now before the new fall goes in, because that fall
        // is open-ended (NO_TIME) and would otherwise overlap them.
        m_owner->CutQueueAt(now, m_subject->GetPhysQueue());
        m_subject->AddFallRequest(now, NO_TIME, true, p, p ? 0 : 10);
        m_unit->MarkLying(true);
        m_unit->SuspendShadow();
        falling = true;
        return;
    }
    LieDownAtOnce(plan, now, 1500);
}

// Chooses how the unit drops: one subrace goes down without a push, a unit that cannot ragdoll but
// has a stand-up folder uses animation, and the others go to physics with the plan's hit data.
// Unlike LieUnderPhysics, the physics path also accepts a unit that is already lying, so a body
// can be pushed again.
void TactHumanoidAnimPlanner::Fall(int index, const SPlannerPlan& plan)
{
    if (!m_unit || !m_subject)
        return;
    if (m_humanoid && UnitSubraceKind(m_humanoid->GetUnit()) == 10) {
        LieUnderPhysics(plan);
        return;
    }
    if (!m_unit->CanRagdoll() && Folder(H::STAND_UP)) {
        LieDownAtOnce(plan, Now(), 1500);
        return;
    }
    // These defaults hold if the unit reports no fall data: bone -1 turns into bone 0 below and
    // force 0 leads to a plain fall.
    int bone = -1;
    Vector3 point(0, 0, 0);
    float force = 0.0f;
    m_unit->GetFallParam(index, bone, point, force);
    const uint32_t start = Ms(plan.timeStart);
    const bool p = InPhysics(m_unit->IsLying(), start);
    const CSkeletonType* type = m_subject->GetSkeletonType();
    // Without a skeleton the count is 0, so the range check below sends every index to bone 0.
    const int bones = type && type->GetSkeleton() ? type->GetSkeleton()->GetBoneCount() : 0;
    if (bone < 0 || bone >= bones)
        bone = 0;   // the body's default bone
    Vector3 centre;
    m_owner->GetBonePosition(bone, centre);
    AddFallOrPush(*m_subject, start, bone, centre, point, force, p, p, p ? 0 : 10);
    m_unit->MarkLying(true);
    m_unit->SuspendShadow();
    falling = true;
}

// Puts the unit into the lying pose by animation, over d milliseconds from t. Three steps are
// queued, two for the feet and a third that carries the body's tilt and the chosen variant, and
// one lie-down request is built from them.
void TactHumanoidAnimPlanner::LieDownAtOnce(const SPlannerPlan& plan, uint32_t t, uint32_t d)
{
    CAnimType* standUp = Folder(H::STAND_UP);
    CAnimType* stand = Folder(H::STAND_MIL);
    // Every precondition is tested before anything is changed, so a refusal leaves queues and
    // steps as they were. A lying unit is refused too, which is why Recover clears the mark before
    // it calls this.
    if (!m_subject || !m_humanoid || !standUp || !stand || !m_unit || m_unit->IsLying())
        return;
    if (CAnimQueue* physics = m_subject->GetPhysQueue())
        physics->Clear();
    steps.DeleteAll();
    Vector3 pos;
    if (!PlanPosition(plan.field, plan.shapeId, pos))
        m_owner->GetRootPosition(pos);
    const int variants = standUp->GetChildCount();
    for (int i = 0; i < 3; ++i) {
        auto step = m_humanoid->CreateFootStepByDirection(stand, pos, currentLeg, t, 0, plan.direction,
                                                          plan.moveStyle, 0, 0, plan.field);
        if (i < 2) {
            m_humanoid->PlaceFootStepByDirection(*step, plan.direction, false, plan.direction, plan.moveStyle);
        } else {
            ComputeStepHeight(*step);
            ComputeBodyTilt(*step);
            // The variant is drawn from the stand-up folder's children, for example 0 to 2 with
            // three of them; the test for zero avoids a modulo by zero. GetUp later reads this
            // TYPE from the last step, so that the unit rises with the variant it lay down in.
            SetAnimParamInt(step->params, SubjectParams::Get().TYPE, variants > 0 ? olk::Rand() % variants : 0);
        }
        step->proc = true;
        Queue(std::move(step));
    }
    uint32_t s = t;
    const CAnimQueue* q0 = m_subject->GetQueueCount() > 0 ? m_subject->GetQueue(0) : nullptr;
    const CQueueRequest* first = q0 ? q0->First() : nullptr;
    if (m_unit->IsLying() && first && first->start < t && t < first->end && first->end > first->start) {
        const double played = static_cast<double>(t - first->start) / static_cast<double>(first->end - first->start);
        const double back = static_cast<double>(t) - (1.0 - played) * d;
        if (back >= static_cast<double>(t) - d && back >= 0.0)
            s = static_cast<uint32_t>(back);
    }
    m_owner->CutQueuesAt(s);
    ClearQueue(1);
    m_humanoid->AddLieDownRequest(steps.At(steps.Count() - 3), steps.At(steps.Count() - 2), steps.Last(), s,
                                  SpanFrom(s, d));
    m_unit->MarkLying(true);
    falling = true;
}

// Fills the upper body's part of getting up: an empty request for the first three quarters, then
// the carried weapon. With a length of 1000 the weapon starts at from + 750 and runs 250 ms.
// Without a carry folder nothing is added.
void TactHumanoidAnimPlanner::CarryPair(uint32_t from, uint32_t length, const FootStep& first,
                                        const FootStep& second)
{
    CAnimType* carry = Folder(H::CARRY_MIL);
    if (!carry || !m_humanoid)
        return;
    const uint32_t lead = static_cast<uint32_t>(0.75 * length);
    m_humanoid->AddEmptyUpperRequest(from, lead, 0, 0);
    CAnimParamValues params;
    m_humanoid->SetCarriedWeaponParams(params, carry);
    SetAnimParamFloat(params, SubjectParams::Get().STEP_HEIGHT, second.pos.z - first.pos.z);
    SetAnimParamInt(params, SubjectParams::Get().LEG, Leg(second));
    // The duration is length minus lead rather than a second rounded fraction, so both requests
    // together cover the length exactly.
    AddUpperRequest(carry, params, AddMs(from, lead), length - lead, static_cast<uint32_t>(0.2 * length), 0);
}

// Replaces all steps and the contents of queues 0 and 1 by two standing steps ending at the given
// times. Callers rely on finding them at indices 0 and 1, and must have checked m_unit and
// m_humanoid.
void TactHumanoidAnimPlanner::StandingPairAfterLying(CAnimType* stand, const SFieldId& field, int direction,
                                                     uint32_t first, uint32_t second, uint32_t length)
{
    ClearQueue(0);
    ClearQueue(1);
    steps.DeleteAll();
    Vector3 pos;
    SPlannerPlan current;
    const int shape = m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), current) ? current.shapeId : 0;
    if (!PlanPosition(field, shape, pos))
        m_owner->GetRootPosition(pos);
    // Fixed rather than carried over, since the steps walked before the fall are gone and the pair
    // should begin the same way each time.
    currentLeg = 1;
    for (const uint32_t time : {first, second}) {
        auto step = m_humanoid->CreateFootStepByDirection(stand, pos, currentLeg, time, length, direction, 0, 0, 0,
                                                          field);
        m_humanoid->PlaceFootStepByDirection(*step, direction, false, direction, 0);
        ComputeStepHeight(*step);
        step->proc = true;
        step->playSound = true;
        Queue(std::move(step));
    }
}

// Gets up without a stand-up animation: the body recovers from physics straight into a standing
// pair of steps. With a = 1000 and b = 1600 the steps begin at 1200, end at 1900 and 2600, and
// recovery runs from 1000 to 1400.
void TactHumanoidAnimPlanner::StandUpSimple(uint32_t a, uint32_t b, const SFieldId& field, int direction)
{
    CAnimType* stand = Folder(H::STAND_MIL);
    if (!stand || !m_humanoid || !m_humanoidSubject)
        return;
    const uint32_t g = AddMs(a, b / 8);
    const uint32_t t = TimeBefore(AddMs(a, b), g);
    StandingPairAfterLying(stand, field, direction, AddMs(g, t / 2), AddMs(a, b), t / 2);
    FootStep& first = *steps.At(0);
    FootStep& second = *steps.At(1);
    m_humanoidSubject->CreateStepRequest(first, second);
    CarryPair(g, t, first, second);
    m_subject->AddRecoverRequest(a, AddMs(a, b / 4), a, AddMs(a, b / 4));
}

// Picks the stand-up variant whose first frame best matches the ragdoll's present pose, judged by
// the average deviation of three joints along the trunk. Use index only when the result is true: a
// failure can leave it unset or holding an unfinished choice.
bool TactHumanoidAnimPlanner::ChooseStandUpAnimation(uint32_t t, int& index, float& offset, CFrame* firstFrame) const
{
    (void)t;
    CAnimType* standUp = Folder(H::STAND_UP);
    const CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    CAnimSkeleton* skeleton = type ? type->GetSkeleton() : nullptr;
    const CFrame* body = m_subject && m_subject->HasPhysController() ? m_subject->GetPhysFrame() : nullptr;
    if (!standUp || standUp->GetChildCount() == 0 || !skeleton || !body)
        return false;
    const bool alien = m_humanoid && UnitRaceKind(m_humanoid->GetUnit()) == 5;
    const char* const bones[3] = {"Bip01 Pelvis", alien ? "Bip01 Spine" : "Bip01 Spine1",
                                  alien ? "Bip01 Spine1" : "Bip01 Spine2"};
    float best = 1000.0f;
    index = -1;
    for (int i = 0; i < standUp->GetChildCount(); ++i) {
        auto* entry = dynamic_cast<CStdAnimInfo*>(standUp->GetChild(i));
        CAnimBase* animation = entry ? entry->PeekAnimation() : nullptr;
        if (!animation)
            return false;   // not loaded: no choice at all
        CFrame first(skeleton);
        animation->Sample(0.0f, &first);
        CJointTwistSet twist;
        for (const char* bone : bones)
            twist.AddJoint(skeleton->FindBone(bone));
        twist.SetFrameA(body);
        twist.SetFrameB(&first);
        const float error = twist.GetAverageDeviation();
        // The strict comparison keeps the earlier variant on a tie. The starting limit of 1000
        // also means that a variant at or above it cannot be chosen, and if none is below it index
        // stays -1.
        if (error < best) {
            best = error;
            index = i;
            offset = twist.GetAverageAngle();
            if (firstFrame)
                firstFrame->CopyFrom(first);
        }
    }
    return index >= 0;
}

// Blends the ragdoll into the best matching stand-up animation. With a = 1000 and b = 1600 the
// pose blend covers 1000 to 1200, the animation 1200 to 2600, and recovery ends at 1400, so
// physics lets go while the animation is already running.
void TactHumanoidAnimPlanner::StandUpFromPhysics(uint32_t a, uint32_t b, const SFieldId& field, int direction)
{
    CAnimType* stand = Folder(H::STAND_MIL);
    if (!Folder(H::STAND_UP) || !stand || !m_humanoid || !m_subject || !m_subject->HasPhysController())
        return;
    const uint32_t t = AddMs(a, b / 8);
    const CSkeletonType* type = m_subject->GetSkeletonType();
    CFrame first(type ? type->GetSkeleton() : nullptr);
    int index = -1;
    float offset = 0.0f;
    // The choice comes before StandingPairAfterLying, which empties the queues; when it fails,
    // queues and steps are still untouched.
    if (!ChooseStandUpAnimation(t, index, offset, &first))
        return;
    const uint32_t f = TimeBefore(AddMs(a, b), t);
    StandingPairAfterLying(stand, field, direction, AddMs(t, f / 2), AddMs(a, b), f / 2);
    // One root position serves both the turn request and the pose blend. Both must share it and
    // the same offset, or the body would jump when one takes over from the other.
    Vector3 reference;
    m_owner->GetRootPosition(reference);
    m_humanoid->AddStandUpTurnRequest(index, reference, offset, *steps.At(0), *steps.At(1), t, f, 1.0f);
    CarryPair(t, f, *steps.At(0), *steps.At(1));
    m_subject->AddPoseBlendRequest(first, reference, offset, a, t, AddMs(a, b / 4));
    m_subject->AddRecoverRequest(t, AddMs(a, b / 4), a, AddMs(a, b / 4));
}

// Raises the unit, either out of physics or out of an animated lying pose. Which one applies is
// decided at the plan's start time, not at the present moment.
void TactHumanoidAnimPlanner::GetUp(const SPlannerPlan& plan)
{
    if (!m_subject || !m_humanoid || !m_unit)
        return;
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t d = SpanFrom(start, Ms(plan.timeLength));
    if (m_subject->HasPhysicsRequestAt(start)) {
        if (Folder(H::STAND_UP))
            StandUpFromPhysics(start, d, plan.field, plan.direction);
        else
            StandUpSimple(start, d, plan.field, plan.direction);
        return;
    }
    CAnimType* stand = Folder(H::STAND_MIL);
    if (!stand)
        return;
    m_owner->CutQueuesAt(start);
    if (CAnimQueue* physics = m_subject->GetPhysQueue())
        physics->Clear();
    // The variant chosen when lying down has to be read before the steps are deleted; without one,
    // variant 0 is used.
    const int typeParam = SubjectParams::Get().TYPE;
    const int kept = !steps.IsEmpty() && typeParam >= 0 && steps.Last()->params.GetFlag(typeParam)
                         ? steps.Last()->params.GetInt(typeParam, false)
                         : 0;
    steps.DeleteAll();
    Vector3 pos;
    if (!PlanPosition(plan.field, plan.shapeId, pos))
        m_owner->GetRootPosition(pos);
    // With start 2000 and d 1000 the steps end at 2000, 2500 and 3000. The first is the lying
    // body, hence its zero length and its tilt, and the other two are the feet being set down.
    const uint32_t times[3] = {start, AddMs(start, d / 2), AddMs(start, d)};
    for (int i = 0; i < 3; ++i) {
        auto step = m_humanoid->CreateFootStepByDirection(stand, pos, currentLeg, times[i], i == 0 ? 0 : d / 2,
                                                          plan.direction, plan.moveStyle, 0, 0, plan.field);
        if (i > 0)
            m_humanoid->PlaceFootStepByDirection(*step, plan.direction, false, plan.direction, plan.moveStyle);
        ComputeStepHeight(*step);
        if (i == 0) {
            ComputeBodyTilt(*step);
            step->proc = true;
        }
        Queue(std::move(step));
    }
    m_humanoid->AddStandUpStepRequest(kept, *steps.At(0), *steps.At(1), *steps.At(2), start, d, 1.0f);
    CarryPair(start, d, *steps.At(1), *steps.At(2));
}

// Takes the body away from physics at once. A unit that was lying is put back into a lying pose by
// animation, so that it doesn't stand up.
void TactHumanoidAnimPlanner::Recover()
{
    if (!m_unit)
        return;
    if (m_subject && m_subject->HasPhysController() && m_subject->GetPhysQueue())
        m_subject->GetPhysQueue()->Clear();
    SPlannerPlan plan;
    m_unit->ResumeShadow();
    if (m_unit->IsLying() && m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), plan)) {
        // LieDownAtOnce refuses a lying unit, so the mark is lifted here; it is set again there.
        m_unit->MarkLying(false);
        // Starting 3 ms back with a length of 3 makes the pose complete right now: at 5000 it runs
        // from 4997 to 5000.
        LieDownAtOnce(plan, TimeBefore(Now(), 3), 3);
    }
}

// Lets a standing unit flinch: physics moves part of the skeleton for a short while and animation
// keeps the rest. Units that lie or are already in physics are skipped.
void TactHumanoidAnimPlanner::ApplyHit()
{
    if (!m_unit || !m_subject)
        return;
    int bone = 0;
    Vector3 point, impulse;
    uint32_t time = 0;
    float strength = 0.0f;
    if (!m_unit->GetPendingHit(bone, point, impulse, time, strength))
        return;
    if (InPhysics(m_unit->IsLying(), time) || m_unit->IsLying())
        return;
    const CSkeletonType* type = m_subject->GetSkeletonType();
    const int bones = type && type->GetSkeleton() ? type->GetSkeleton()->GetBoneCount() : 0;
    if (bone < 0 || bone >= bones)
        bone = 0;
    const int depth = g_hitChainDepth < 0 ? 0 : g_hitChainDepth;
    int chain = bone;
    const CAnimSkeleton* skeleton = type ? type->GetSkeleton() : nullptr;
    // A bone knows its parent only by pointer, so the parent's index is found by scanning the
    // skeleton. With depth 2, a hit on bone 7 whose parent is 5, whose parent is 2, ends at chain
    // 2. The climb stops early at a bone without a parent.
    for (int i = 0; skeleton && i < depth; ++i) {
        const CAnimBone* parent = skeleton->GetBone(chain)->GetParent();
        int found = -1;
        for (int b = 0; parent && b < skeleton->GetBoneCount() && found < 0; ++b)
            if (skeleton->GetBone(b) == parent)
                found = b;
        if (found < 0)
            break;
        chain = found;
    }
    m_owner->CutQueueAt(time, m_subject->GetPhysQueue());
    CSubject::SForceArgs args;
    args.vector = impulse;
    args.point = point;
    args.selector = bone;
    args.value = strength;
    args.start = time;
    args.length = 400;
    // The force acts on the struck bone, while chain says where the loose part begins. The force's
    // length is 400 and the request lasts 800 ms, leaving time after the push.
    m_subject->AddPartialForceRequest(args, chain, time, AddMs(time, 800));
}

// Reports the field to stand up on and the direction to face there, as a number held in a float.
// In physics the direction comes from the best matching stand-up animation, or is 0 if none can be
// chosen; otherwise the unit's current field and direction are used.
bool TactHumanoidAnimPlanner::GetStandUpField(uint32_t time, SFieldId& field, float& value)
{
    if (!m_unit)
        return false;
    if (m_subject && m_subject->HasPhysicsRequestAt(time)) {
        m_unit->GetGetUpField(field);
        value = 0.0f;
        int index = -1;
        float offset = 0.0f;
        if (Folder(H::STAND_UP) && ChooseStandUpAnimation(time, index, offset, nullptr)) {
            // Turns the offset from radians into degrees, half a turn round and with the sign
            // reversed: 0 gives -180, wrapped to 180. For offsets between minus and plus pi a
            // single correction brings the angle into range.
            float angle = (offset + 3.14159f) * -57.295826f;
            if (angle < 0.0f)
                angle += 360.0f;
            else if (angle >= 360.0f)
                angle -= 360.0f;
            value = static_cast<float>(AngleToDirection8(angle));
        }
        return true;
    }
    int direction = 0;
    if (!m_unit->GetCurrentField(field, direction))
        return false;
    value = static_cast<float>(direction);
    return true;
}
