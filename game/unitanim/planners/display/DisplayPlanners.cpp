/*
 * Turns simple orders such as stand, turn, walk, talk, speak or fire into timed requests on a
 * subject's animation queues. The idle, head and item planners queue their requests directly, and
 * the idle and head ones top up their queues from Update whenever nothing is playing. The scripted
 * planner instead keeps a list of foot steps that its placing, turning and walking methods extend
 * and that Update passes on through EmitSteps. Its methods continue from the shared lastPosition,
 * lastHeading and currentLeg, so an actor has to be placed before he can turn.
 * CreateDisplayPlanner picks the planner that suits a subject's class.
 */
#include "game/unitanim/planners/display/DisplayPlanners.h"

#include "game/unitanim/planners/PlannerTime.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/subject/CSubject.h"
#include "game/items/CItem.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/Random.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

using H = CHumanoidAnimSubject;

// Copied into a planner's origin when the planner is built, so a later change here does not move
// planners that already exist; those are moved through SetTarget.
Vector3 g_displayOrigin(10.0f, 35.0f, -33.0f);

namespace {

// Bounds the step loop of WalkTo, which would otherwise never end if a step became too small to
// change the covered distance in float arithmetic.
constexpr int MAX_WALK_STEPS = 100000;

// Drops the fraction and limits the result to the range of uint32_t, because casting a negative,
// NaN or too large double to an unsigned integer is undefined.
uint32_t TruncMs(double ms)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0.
    if (!(ms >= 0.0))
        return 0;
    return ms >= 4294967295.0 ? 0xffffffffu : static_cast<uint32_t>(ms);
}

void ResetSubject(CSubject* subject)
{
    if (subject) {
        subject->ResetQueues();
        subject->ResetTimes();
    }
}

} // namespace

// Takes the angle from -y with an arc cosine, which only covers 0 to 180, and mirrors it for
// negative x. So (1, 0, 0) gives acos(0) = 90, while (-1, 0, 0) gives 360 - 90 = 270.
float HeadingOfVector(const Vector3& direction, float fallback)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                   direction.z * direction.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return fallback;
    float c = -direction.y / length;
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    float heading = std::acos(c) * 57.29583f;
    if (direction.x < 0.0f)
        heading = 360.0f - heading;
    return std::isfinite(heading) ? heading : fallback;
}

// ---- the humanoid idle planner

CHumanoidIdlePlanner::CHumanoidIdlePlanner(CHumanoidAnimSubject* subject)
    : CUnitAnimPlanner(subject), origin(g_displayOrigin)
{
    // Both feet are stored relative to origin, and Update adds origin back. Only footB is computed
    // here; footA stays at zero.
    if (m_humanoid)
        footB = m_humanoid->ComputeFootPosition(m_humanoid->GetFolder(H::STAND_CIV), 1, Vector3(0, 0, 0), 0.0f, 0, 0,
                                                0, false, false, 0.0f, 0);
}

void CHumanoidIdlePlanner::Deactivate()
{
    ResetSubject(m_subject);
}

// Runs two independent jobs: the weight shift, judged by queue 0, and the weapon stance on queue
// 1. That is why it does nothing for a subject with fewer than two queues.
void CHumanoidIdlePlanner::Update(uint32_t time)
{
    if (!m_humanoid || !m_humanoidSubject || m_humanoidSubject->GetQueueCount() < 2)
        return;
    const CAnimQueue& queue = *m_humanoidSubject->GetQueue(0);
    const CQueueRequest* last = queue.Last();
    // A shift is due when queue 0 is empty or its last request ended more than nextGap ago: with
    // an end at 10000 and a gap of 5000, the first update after 15000 starts one. An open-ended
    // request holds it off. Testing end < time first keeps the unsigned subtraction from wrapping.
    if (!last || (!last->IsOpenEnded() && last->end < time && time - last->end > nextGap)) {
        const int foot = nextFoot;
        const Vector3& from = foot == 1 ? footB : footA;
        Vector3 p(from.x + origin.x, from.y + origin.y, from.z + origin.z);
        m_humanoid->AddPlantedShiftRequest(p, foot, -3.14159f, 0.0f, time, 4000);
        // Back to coordinates relative to origin, so that a stored foot follows when SetTarget
        // moves the origin.
        p = Vector3(p.x - origin.x, p.y - origin.y, p.z - origin.z);
        // Only the first shift stores a foot place. Later shifts alternate between the same two
        // stored places, so the stance does not creep away over time.
        if (firstShift) {
            firstShift = false;
            (foot == 1 ? footA : footB) = p;
        }
        nextFoot = 1 - foot;
        // A pause of 4000 to 11999 ms, counted from the end of the shift just queued, since the
        // test above compares against the end of the last request.
        nextGap = static_cast<uint32_t>(olk::Rand() % 8000 + 4000);
    }
    // The stance is queued only when the weapon class differs from the last one. As lastClass
    // starts at 0, a planner whose subject carries class 0 queues no stance at first.
    const int weaponClass = CarriedWeaponClass();
    if (weaponClass == lastClass)
        return;
    lastClass = weaponClass;
    // The old stance has to end at this time before the new one is added from the same time.
    m_humanoid->CutQueueIndexAt(time, 1);
    m_humanoid->AddCarryStanceRequest(0, 0.0f, 0, weaponClass, time, 500, true, 499, 0);
}

// ---- the scripted humanoid planner

CScriptedHumanoidPlanner::CScriptedHumanoidPlanner(CHumanoidAnimSubject* subject) : CUnitAnimPlanner(subject) {}

// Remembers the time because Place has no time of its own and uses the last one given here or in
// UpdateTo.
void CScriptedHumanoidPlanner::Update(uint32_t time)
{
    m_time = time;
    EmitSteps(time);
}

// Starts the step list afresh with one standing step for each leg at the same place and time, and
// sets the position and heading that the next turn or walk continues from. Without a standing
// folder nothing changes, not even the old steps.
void CScriptedHumanoidPlanner::PlaceAt(const Vector3& position, const Vector3& direction, uint32_t time)
{
    CAnimType* stand = m_humanoid ? m_humanoid->GetFolder(H::STAND_CIV) : nullptr;
    if (!stand)
        return;
    // A zero direction keeps the heading the actor already has.
    const float heading = HeadingOfVector(direction, lastHeading);
    steps.DeleteAll();
    currentLeg = 0;
    // Two steps are needed, because TurnTo reads the two newest steps as the feet to turn from.
    for (int i = 0; i < 2; ++i) {
        auto step = m_humanoid->CreateFootStep(stand, position, currentLeg, time, 0, heading, 0, 1, 0, SFieldId());
        m_humanoid->PlaceFootStep(*step, heading, false, heading, 0);
        steps.Append(std::move(step));
        currentLeg = 1 - currentLeg;
    }
    lastPosition = position;
    lastHeading = heading;
}

// Turns on the spot: the two newest steps are the starting feet, and two fresh standing steps at
// lastPosition with the new heading are the final ones. It needs at least two steps in the list,
// so it does nothing before PlaceAt or a walk has laid them.
void CScriptedHumanoidPlanner::TurnTo(const Vector3& direction, uint32_t time, uint32_t duration)
{
    CAnimType* turn = m_humanoid ? m_humanoid->GetFolder(H::TURN_CIV) : nullptr;
    CAnimType* stand = m_humanoid ? m_humanoid->GetFolder(H::STAND_CIV) : nullptr;
    if (!turn || !stand || steps.Count() < 2)
        return;
    const float heading = HeadingOfVector(direction, lastHeading);
    duration = SpanFrom(time, duration);
    // A change below 5 degrees only updates the heading and queues no movement; going from 90 to
    // 93 simply makes 93 the base of the next call.
    if (std::fabs(heading - lastHeading) < 5.0f) {
        lastHeading = heading;
        return;
    }
    // Taken before the fresh steps are appended; afterwards the same two expressions would name
    // the new feet instead of the old ones.
    const FootStep& x = *steps.At(steps.Count() - 2);
    const FootStep& y = *steps.Last();
    m_humanoid->CutQueueIndexAt(time, 0);
    std::unique_ptr<FootStep> fresh[2];
    for (auto& step : fresh) {
        step = m_humanoid->CreateFootStep(stand, lastPosition, currentLeg, time + duration, duration, heading, 0, 0, 0,
                                          SFieldId());
        m_humanoid->PlaceFootStep(*step, heading, false, heading, 0);
        // The movement to these steps is queued directly by AddTurnStepRequest below, unlike that
        // of walking steps, which are only appended to the list. They are the only steps this
        // planner marks with proc.
        step->proc = true;
        currentLeg = 1 - currentLeg;
    }
    m_humanoid->AddTurnStepRequest(turn, x, y, *fresh[0], *fresh[1], heading - lastHeading, time, duration);
    steps.Append(std::move(fresh[0]));
    steps.Append(std::move(fresh[1]));
    lastHeading = heading;
}

// Lays foot steps along a straight line and returns the time they take. Nothing is queued here:
// the steps reach the body through EmitSteps in a later Update. Returns 0 and leaves the planner's
// state alone when there is no body, no way to go, no walking folder or no usable speed.
uint32_t CScriptedHumanoidPlanner::WalkTo(const Vector3& from, const Vector3& to, uint32_t start, float speed,
                                          int gait, bool accelerate, bool stopAtEnd, bool faceTarget,
                                          const Vector3& target)
{
    if (!m_humanoid || (from.x == to.x && from.y == to.y && from.z == to.z))
        return 0;
    // The line starts where the newest step stands, projected onto the way.
    Vector3 begin = from;
    const Vector3 way(to.x - from.x, to.y - from.y, to.z - from.z);
    const float way2 = way.x * way.x + way.y * way.y + way.z * way.z;
    if (const FootStep* newest = steps.Last()) {
        const Vector3& p = newest->uPos;
        // Share of the way at which the newest step stands, measured along the line. Starting
        // there lets a new walk join the old one without a jump. The way is not zero here, but its
        // square may still underflow, hence the finite check.
        const float k = ((p.x - from.x) * way.x + (p.y - from.y) * way.y + (p.z - from.z) * way.z) / way2;
        if (std::isfinite(k))
            begin = Vector3(from.x + k * way.x, from.y + k * way.y, from.z + k * way.z);
    }
    const Vector3 v(to.x - begin.x, to.y - begin.y, to.z - begin.z);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float heading = HeadingOfVector(v, lastHeading);
    const H::StepParams params = m_humanoid->GetStepParams(currentLeg, gait, gait, 0, 1.0f);
    CAnimType* walk = params.folder;
    // The civilian walk replaces the military one wherever the body has both.
    if (walk && walk == m_humanoid->GetFolder(H::WALK_MIL) && m_humanoid->GetFolder(H::WALK_CIV))
        walk = m_humanoid->GetFolder(H::WALK_CIV);
    const float nominal = 1.1f * params.length;
    const float perMs = speed * 0.1f;
    // The negated comparisons also reject NaN, and they guard the divisions by nominal and perMs
    // below.
    if (!walk || !(nominal > 0.0f) || !(perMs > 0.0f) || !std::isfinite(length))
        return 0;
    // Rounds down unless the rest, shared among the steps, would stretch each by more than 0.3.
    // With nominal 80, a length of 200 gives 2.5, a share of 0.25 and two steps of 100; a length
    // of 220 gives 2.75, a share of 0.375 and three steps of 73.3. Testing n == 0 first avoids
    // dividing by zero.
    int n = static_cast<int>(length / nominal);
    if (n == 0 || (length / nominal - static_cast<float>(n)) / static_cast<float>(n) > 0.3f)
        ++n;
    const float stride = length / static_cast<float>(n);
    // The time of a step comes from the mean of the nominal and the real stride: for 80 and 100 at
    // speed 2.5 that is 90 / 0.25 = 360 ms. Each step of the line takes this time, so a shortened
    // step is also a slower one.
    const float u = (nominal + stride) / 2.0f;
    // The walk starts gently after a stop, on request, on a turn of more than 89 degrees, or with
    // gait 2; gait 4 never starts gently. A single step has no ramps.
    const bool rampUp = n > 1 && (accelerate || lastStop || std::fabs(lastHeading - heading) > 89.0f || gait == 2) &&
                        gait != 4;
    const bool rampDown = n > 1 && (stopAtEnd || gait == 2);
    const uint32_t stepTime = TruncMs(u / perMs);
    uint32_t time = start;
    float covered = 0.0f;
    Vector3 at = begin;
    CAnimType* standing = m_humanoid->GetFolder(H::STAND_CIV) ? m_humanoid->GetFolder(H::STAND_CIV)
                                                              : m_humanoid->GetFolder(H::STAND_MIL);
    // Half a unit counts as arrived throughout this loop, so a shorter line gets no walking steps.
    if (length > 0.5f) {
        int down = 0;
        // Ramps shorten the steps, so there can be more than n of them. With length 300, stride
        // 100, gait 1 and both ramps, the steps are 70, 75, 80, 70 and a closing 5.
        for (int i = 0; covered + 0.5f < length && i < MAX_WALK_STEPS; ++i) {
            float w = 1.0f;
            if (i < 3 && rampUp) {
                static const float walking[3] = {0.7f, 0.75f, 0.8f}, other[3] = {0.5f, 0.7f, 0.8f},
                                   single[3] = {0.5f, 0.5f, 1.0f};
                w = n < 2 ? single[i] : gait == 1 ? walking[i] : other[i];
            }
            // Within the last two strides the slowing factors replace the starting ones: 0.8, 0.7
            // and 0.5 in turn, then full steps for whatever is left.
            if (n > 2 && rampDown && length - 2.0f * stride < covered + 0.5f) {
                static const float slowing[4] = {0.8f, 0.7f, 0.5f, 1.0f};
                w = slowing[down < 3 ? down++ : 3];
            }
            float step = w * stride;
            // Stretches or cuts the step to end exactly at the line's end, so no rest of half a
            // unit or less is left and the walk never overshoots.
            if (covered + step > length - 0.5f)
                step = length - covered;
            covered += step;
            time = AddMs(time, stepTime);
            at = Vector3(begin.x + v.x / length * covered, begin.y + v.y / length * covered,
                         begin.z + v.z / length * covered);
            const bool last = covered + 0.5f >= length;
            auto foot = m_humanoid->CreateFootStep(walk, at, currentLeg, time, stepTime, heading, 0, gait, 0,
                                                   SFieldId());
            if (!last || (!stopAtEnd && !faceTarget)) {
                m_humanoid->PlaceFootStep(*foot, heading, false, heading, 0);
            } else if (faceTarget) {
                // If the target equals the end point, this vector is zero and the walking heading
                // is kept.
                const Vector3 onward(target.x - to.x, target.y - to.y, target.z - to.z);
                m_humanoid->PlaceFootStep(*foot, heading, true, HeadingOfVector(onward, heading), 0);
            } else {
                foot->mS = 0;
                // The standing folder is set only while the foot is placed, so the closing foot
                // lands as in the standing pose; the step then gets its walking folder back.
                foot->aT = standing ? standing : walk;
                m_humanoid->PlaceFootStep(*foot, heading, false, heading, 0);
                foot->aT = walk;
            }
            steps.Append(std::move(foot));
            currentLeg = 1 - currentLeg;
        }
    }
    // Brings the other foot up beside the last one in half the time of a stride, so that the walk
    // ends on both feet: 200 ms for a stride of 100 at 0.25 per ms.
    if (stopAtEnd && !faceTarget && standing) {
        const uint32_t settle = TruncMs(stride / perMs * 0.5);
        time = AddMs(time, settle);
        auto foot = m_humanoid->CreateFootStep(standing, at, currentLeg, time, settle, heading, 0, 0, 0, SFieldId());
        m_humanoid->PlaceFootStep(*foot, heading, false, heading, 0);
        steps.Append(std::move(foot));
        currentLeg = 1 - currentLeg;
    }
    lastPosition = to;
    lastHeading = heading;
    lastStop = stopAtEnd;
    return time - start;
}

// Plays a whole-body clip where the actor stands. Cutting keeps the part of a request that has
// already played, so queue 1 is then cleared entirely to leave nothing of an upper-body movement.
void CScriptedHumanoidPlanner::PlayCutsceneGesture(uint32_t time, int variant)
{
    CAnimType* folder = m_humanoid ? m_humanoid->GetFolder(H::CUTSCENES) : nullptr;
    if (!folder)
        return;
    m_humanoid->CutQueuesAt(time);
    ClearQueue(1);
    const uint32_t length = m_humanoid->GetAnimationLength(folder, variant);
    CAnimParamValues params;
    SetAnimParamInt(params, SubjectParams::Get().TYPE, variant);
    m_humanoid->AddPlacedAnimation(folder, params, time, length, lastPosition, HeadingToRadians(lastHeading), false);
}

// Fills the duration with equal upper-body requests one after another, after cutting queue 1 at
// the start. One particular head uses variant 3 of the cutscene folder; the others draw from the
// talk folder.
void CScriptedHumanoidPlanner::Talk(uint32_t time, uint32_t duration)
{
    if (!m_humanoid)
        return;
    const CStratUnit* unit = m_humanoid->GetUnit();
    const int typeParam = SubjectParams::Get().TYPE;
    if (unit && UnitSubraceKind(unit) == 5 && strcasecmp(unit->headName.c_str(), "Cultist Elder") == 0) {
        CAnimType* folder = m_humanoid->GetFolder(H::CUTSCENES);
        const uint32_t c = folder ? m_humanoid->GetAnimationLength(folder, 3) : 0;
        if (!folder || c == 0)
            return;
        m_humanoid->CutQueueIndexAt(time, 1);
        uint32_t k = duration / c;
        // Repeats the clip a whole number of times and stretches it to fit. With a clip of 2000
        // ms, 2800 stays one run of 2800, as the rest is 0.4; 3500 has a rest of 0.75 and becomes
        // two runs of 1750.
        if (k == 0 || (static_cast<double>(duration) / c - k) / k > 0.5)
            ++k;
        const uint32_t d = duration / k;
        CAnimParamValues params;
        SetAnimParamInt(params, typeParam, 3);
        for (uint32_t i = 0; i < k; ++i)
            m_humanoid->AddUpperBodyRequest(folder, params, AddMs(time, i * d), SpanFrom(AddMs(time, i * d), d), d / 8, 0, false);
        return;
    }
    CAnimType* folder = m_humanoid->GetFolder(H::TALK);
    if (!folder)
        return;
    const int n = folder->GetChildCount();
    m_humanoid->CutQueueIndexAt(time, 1);
    uint32_t k = duration / 6000;
    // Pieces are about 6000 ms long: a talk of 10000 stays one piece, since 0.67 is not above 0.8,
    // while 11000 becomes two pieces of 5500. A duration below 6000 is one piece, which also keeps
    // k from being zero in the division.
    if (k == 0 || (duration / 6000.0 - k) / k > 0.8)
        ++k;
    const uint32_t e = duration / k;
    int previous = -1;
    for (uint32_t i = 0; i < k; ++i) {
        int variant = 0;
        if (n >= 2) {
            variant = olk::Rand() % n;
            // Draws again so that the same gesture does not follow itself; the limit keeps the
            // loop finite whatever the generator returns.
            for (int draw = 0; draw < 1000 && variant == previous; ++draw)
                variant = olk::Rand() % n;
        }
        previous = variant;
        CAnimParamValues params;
        SetAnimParamInt(params, typeParam, variant);
        m_humanoid->AddUpperBodyRequest(folder, params, AddMs(time, i * e), SpanFrom(AddMs(time, i * e), e), e / 3, 0, false);
    }
}

// Uses the time of the last Update or UpdateTo, so a script has to set the time before placing an
// actor.
void CScriptedHumanoidPlanner::Place(const Vector3& position, const Vector3& direction)
{
    PlaceAt(position, direction, m_time);
}

// The position is ignored: the turn happens at lastPosition, where the earlier calls left the
// actor. Negative times and durations become 0 before the unsigned cast.
void CScriptedHumanoidPlanner::TurnTo(int time, const Vector3& position, const Vector3& direction, int duration)
{
    (void)position;
    TurnTo(direction, static_cast<uint32_t>(std::max(time, 0)), static_cast<uint32_t>(std::max(duration, 0)));
}

// Exactly 4.0 selects gait 2, any other speed gait 1. With a further point the actor does not stop
// at the target; his last step already turns towards that point. Without one he comes to a stand.
void CScriptedHumanoidPlanner::WalkTo(int time, const Vector3& target, float speed, const Vector3* further)
{
    const int gait = speed == 4.0f ? 2 : 1;
    WalkTo(lastPosition, target, static_cast<uint32_t>(std::max(time, 0)), speed, gait, false, !further,
           further != nullptr, further ? *further : target);
}

// Only records the time; the steps are still passed on by Update.
void CScriptedHumanoidPlanner::UpdateTo(int time)
{
    m_time = static_cast<uint32_t>(std::max(time, 0));
}

void CScriptedHumanoidPlanner::PlayNumbered(int time, int n, bool action)
{
    const uint32_t t = static_cast<uint32_t>(std::max(time, 0));
    if (action) {
        PlayCutsceneGesture(t, n);
        return;
    }
    // A numbered idle: the civilian standing idle of that variant where the actor stands.
    CAnimType* folder = m_humanoid ? m_humanoid->GetFolder(H::IDLE_STANCE_CIV) : nullptr;
    if (!folder || n < 0 || n >= folder->GetChildCount())
        return;
    CAnimParamValues params;
    SetAnimParamInt(params, SubjectParams::Get().TYPE, n);
    // Only queue 0 is cut, so an upper-body request on queue 1 goes on over the idle.
    m_humanoid->CutQueueIndexAt(t, 0);
    m_humanoid->AddPlacedAnimation(folder, params, t, m_humanoid->GetAnimationLength(folder, n), lastPosition,
                                   HeadingToRadians(lastHeading), false);
}

void CScriptedHumanoidPlanner::PlayForDuration(int time, int milliseconds)
{
    Talk(static_cast<uint32_t>(std::max(time, 0)), static_cast<uint32_t>(std::max(milliseconds, 0)));
}

// Cuts the queues but leaves the step list, position and heading as they are.
void CScriptedHumanoidPlanner::StopAt(int time)
{
    if (m_owner)
        m_owner->CutQueuesAt(static_cast<uint32_t>(std::max(time, 0)));
}

void CScriptedHumanoidPlanner::LookAt(const Vector3& point, float weight)
{
    if (m_humanoidSubject)
        m_humanoidSubject->SetLookTarget(point, weight);
}

// ---- the non-humanoid idle planner

CNonHumanoidIdlePlanner::CNonHumanoidIdlePlanner(CNonHumanoidAnimSubject* subject)
    : CUnitAnimPosPlanner(subject)
{
}

void CNonHumanoidIdlePlanner::Deactivate()
{
    ResetSubject(m_subject);
}

// Queues one moving-folder request when queue 0 is empty. From and to are the same point and both
// rotations are equal, so the creature holds its place instead of travelling.
void CNonHumanoidIdlePlanner::Update(uint32_t time)
{
    (void)time;
    if (!m_nonHumanoid || !m_subject || m_subject->GetQueueCount() < 1 || m_subject->GetQueue(0)->Count() > 0)
        return;
    CAnimParamValues params;
    SetAnimParamInt(params, SubjectParams::Get().LEG, 0);
    SetAnimParamFloat(params, SubjectParams::Get().STEP_LENGTH, 50.0f);
    Quaternion rotation;
    rotation.FromEulerXYZ(0.0f, 0.0f, HeadingToRadians(0.0f));
    SPlacedRequestArgs args;
    args.type = m_nonHumanoid->GetFolder(CNonHumanoidAnimSubject::MOVE);
    args.params = &params;
    args.from = args.to = position;
    args.startRotation = args.endRotation = rotation;
    if (args.type)
        m_nonHumanoid->AddPlacedRequest(args);
}

// ---- the head planner

CHeadPlanner::CHeadPlanner(CHeadAnimSubject* subject) : CAnimPlanner(subject), m_head(subject) {}

void CHeadPlanner::AddHeadRequest(CAnimType* folder, int type, uint32_t start, uint32_t duration, uint32_t blendIn)
{
    if (!m_subject || m_subject->GetQueueCount() < 1)
        return;
    SAnimRequestDesc desc;
    // Has to come before the parameters are set, because it replaces them with empty ones.
    InitAnimParamRecord(desc);
    desc.aT = folder;
    SetAnimParamInt(desc.params, SubjectParams::Get().TYPE, type);
    desc.startTime = start;
    desc.duration = duration;
    desc.blendToPrev = blendIn;
    desc.blendToNext = 0;
    m_subject->AddRequestFromDescription(0, desc, false, true);
}

// Each call queues 2000 ms of the speech clip; Update calls it again when that has run out, until
// the speech ends. A speechEnd of 0 marks open-ended speech.
void CHeadPlanner::Speak(uint32_t time, int index, bool openEnded, uint32_t length)
{
    CAnimType* folder = m_head ? m_head->GetFolder(CHeadAnimSubject::SPEECH) : nullptr;
    if (!folder)
        return;
    m_head->CutQueuesAt(time);
    speaking = true;
    AddHeadRequest(folder, index, time, 2000, 666);
    speechEnd = openEnded ? 0 : AddMs(time, length);
    speechIndex = index;
}

void CHeadPlanner::StopSpeech(uint32_t time)
{
    speaking = false;
    speechEnd = 0;
    if (m_head)
        m_head->CutQueuesAt(time);
}

// The hint selects the group of variants: below 1000, including 0, it is variant 0 or 4 with equal
// chance; from 2200 on it is variant 1; between them, say at 1500, it is one of 1, 5 and 6.
void CHeadPlanner::PlayAcknowledgement(uint32_t time, uint32_t hint)
{
    CAnimType* folder = m_head ? m_head->GetFolder(CHeadAnimSubject::ACKNOWLEDGEMENT) : nullptr;
    if (!folder)
        return;
    int variant;
    if (hint < 1000) {
        variant = (olk::Rand() & 1) ? 4 : 0;
    } else if (hint >= 2200) {
        variant = 1;
    } else {
        static const int choices[3] = {1, 5, 6};
        variant = choices[olk::Rand() % 3];
    }
    const uint32_t length = m_head->GetAnimationLength(folder, variant);
    m_head->CutQueuesAt(time);
    AddHeadRequest(folder, variant, time, length, length / 3);
}

void CHeadPlanner::PlayRandomIdle(uint32_t time)
{
    CAnimType* folder = m_head ? m_head->GetFolder(CHeadAnimSubject::IDLE) : nullptr;
    const int n = folder ? folder->GetChildCount() : 0;
    if (n <= 0)
        return;
    m_head->CutQueuesAt(time);
    speaking = false;
    // Draws from six times the number of variants so that variant 0 dominates. With 5 variants k
    // runs from 0 to 29: 0 to 3 give variants 1 to 4, once each, and the other 26 values give
    // variant 0.
    const int k = olk::Rand() % (6 * n);
    const int variant = k < n - 1 ? k + 1 : 0;
    const uint32_t duration = TruncMs(1.5 * m_head->GetAnimationLength(folder, variant));
    AddHeadRequest(folder, variant, time, duration, duration / 3);
}

void CHeadPlanner::PlayRestIdle(uint32_t time)
{
    CAnimType* folder = m_head ? m_head->GetFolder(CHeadAnimSubject::IDLE) : nullptr;
    if (folder)
        AddHeadRequest(folder, 0, time, 0, 0);
}

// Speech comes before idling. Limited speech is stopped at its end, open-ended speech is renewed
// whenever the head falls still, and otherwise idleSwitch decides between random idles and one
// resting request on an empty queue.
void CHeadPlanner::Update(uint32_t time)
{
    if (!m_head || !m_subject || m_subject->GetQueueCount() < 1)
        return;
    const bool busy = m_head->IsAnimating(time, true);
    if (speaking && speechEnd != 0) {
        if (time >= speechEnd)
            StopSpeech(time);
        else if (!busy)
            Speak(time, speechIndex, false, speechEnd - time);
    } else if (speaking) {
        if (!busy)
            Speak(time, speechIndex, true, 0);
    } else if (idleSwitch) {
        if (!busy)
            PlayRandomIdle(time);
    } else if (m_subject->GetQueue(0)->Count() == 0) {
        PlayRestIdle(time);
    }
}

// ---- the item planner

CItemAnimPlanner::CItemAnimPlanner(CItemAnimSubject* subject) : CAnimPlanner(subject), m_item(subject) {}

// Prefers the single-shot folder and falls back on the general firing one. The new shot cuts the
// one still playing on queue 0, so rapid fire restarts the movement instead of lining up shots.
void CItemAnimPlanner::PlayItemAnimation(uint32_t time, uint32_t duration)
{
    if (!m_item || !m_subject || m_subject->GetQueueCount() < 1)
        return;
    CAnimType* folder = m_item->GetFolder(CItemAnimSubject::FIRE_SHOT);
    if (!folder)
        folder = m_item->GetFolder(CItemAnimSubject::FIRE);
    if (!folder)
        return;
    const CItem* item = m_item->GetItem();
    const CItemModeEntry* mode = item && item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
    m_item->CutQueueIndexAt(time, 0);
    SAnimRequestDesc desc;
    InitAnimParamRecord(desc);
    desc.aT = folder;
    SetAnimParamInt(desc.params, SubjectParams::Get().WEAPON_MODE, mode && mode->GetKind() == 2 ? 1 : 0);
    desc.startTime = time;
    desc.duration = SpanFrom(time, duration);
    desc.blendToPrev = duration >> 3;
    m_subject->AddRequestFromDescription(0, desc, false, true);
}

// Each kind is tied to one subject class. The cast fails for a subject of another class, and the
// caller then gets null rather than a planner without a body.
std::unique_ptr<IAnimPlanner> CreateDisplayPlanner(EAnimPlannerKind kind, IAnimSubject& subject)
{
    switch (kind) {
    case EAnimPlannerKind::Humanoid:
        if (auto* human = dynamic_cast<CHumanoidAnimSubject*>(&subject))
            return std::make_unique<CHumanoidIdlePlanner>(human);
        break;
    case EAnimPlannerKind::Display:
        if (auto* human = dynamic_cast<CHumanoidAnimSubject*>(&subject))
            return std::make_unique<CScriptedHumanoidPlanner>(human);
        break;
    case EAnimPlannerKind::NonHumanoid:
        if (auto* body = dynamic_cast<CNonHumanoidAnimSubject*>(&subject))
            return std::make_unique<CNonHumanoidIdlePlanner>(body);
        break;
    case EAnimPlannerKind::Head:
        if (auto* head = dynamic_cast<CHeadAnimSubject*>(&subject))
            return std::make_unique<CHeadPlanner>(head);
        break;
    }
    return nullptr;
}
