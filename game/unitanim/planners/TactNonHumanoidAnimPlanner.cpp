/*
 * Turns a non-humanoid unit's tactical plans into a list of timed poses, and neighbouring poses
 * into animation requests. Plan hands the current plan to Dispatch, which appends poses or starts
 * a fall; Update compares the list with the plans, emits the requests that are due and idles while
 * the unit waits. A pose's time is the moment its motion ends and lng is how long that motion
 * takes. The pose list, the alternating currentLeg, the walked segment and the last-plan markers
 * are shared by nearly all steps, so whoever empties or cuts the list must keep the others in
 * line. While falling is set, no pose is planted and no plan is compared.
 */
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"

#include "game/unitanim/planners/PlannerAim.h"
#include "game/unitanim/planners/PlannerTime.h"
#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/subject/CSubject.h"
#include "game/tact/scene/CAnimationLink.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using N = CNonHumanoidAnimSubject;

namespace {

// Dispatch also handles 4, 12 and 13, which have no name here: lying down, falling and getting up.
enum Action { WAIT = 2, MOVE = 6, TURN = 7, MOVE_END = 9, STEP_TO = 10, RAISE = 18, LOWER = 20, AIM = 21, USE = 23 };
// A ceiling for the loops in EmitPoseRequests and CheckReplan, so that bad data cannot keep them
// running without end.
constexpr int MAX_DROPS = 1000000;
// Limits the number of poses of one walk before a float is converted to int, because converting a
// value outside the int range is undefined.
constexpr int MAX_POSES = 100000;

uint32_t Ms(int32_t ticks)
{
    return TicksToAnimMs(static_cast<float>(ticks));
}

Quaternion HeadingRotation(int direction)
{
    Quaternion q;
    q.FromEulerXYZ(0.0f, 0.0f, HeadingToRadians(PlanDirectionAngle(direction)));
    return q;
}

} // namespace

TactNonHumanoidAnimPlanner::TactNonHumanoidAnimPlanner(CNonHumanoidAnimSubject* subject, IPlannerUnit* unit)
    : CUnitAnimPosPlanner(subject), m_unit(unit)
{
    segment.Clear();
}

TactNonHumanoidAnimPlanner::~TactNonHumanoidAnimPlanner() = default;

// Returns null without a subject as well as for a folder the subject lacks, so callers need one
// test for both.
CAnimType* TactNonHumanoidAnimPlanner::Folder(int slot) const
{
    return m_nonHumanoid ? m_nonHumanoid->GetFolder(slot) : nullptr;
}

bool TactNonHumanoidAnimPlanner::PlanPosition(const SFieldId& field, int shapeId, Vector3& out) const
{
    return FootprintPosition(m_unit, field, shapeId, out);
}

// The point's own z is filled in first and remains the answer when there is no unit to ask.
float TactNonHumanoidAnimPlanner::GroundHeight(const Vector3& at, const SFieldId& field) const
{
    float z = at.z;
    if (m_unit)
        m_unit->GetGroundHeight(at, field, z);
    return z;
}

// Builds a pose without adding it to the list; the caller owns it until Queue takes it over. The
// leg is stored here, so currentLeg must be right before the call.
std::unique_ptr<AnimPos> TactNonHumanoidAnimPlanner::CreatePose(CAnimType* folder, int leg, const Vector3& position,
                                                                const SFieldId& field, int direction, uint32_t time,
                                                                uint32_t length, bool reversed, int ladder)
{
    auto pose = std::make_unique<AnimPos>();
    pose->aT = folder;
    SetAnimParamInt(pose->params, SubjectParams::Get().LEG, leg);
    pose->uPos = position;
    pose->field = field;
    // A direction outside 0 to 7 is stored as -1, which PlanLadderClimb reads as "no direction
    // known".
    pose->uDir = direction >= 0 && direction <= 7 ? direction : -1;
    pose->time = time;
    pose->lng = length;
    pose->aInv = reversed;
    pose->lad = ladder;
    return pose;
}

// Takes ownership and switches currentLeg between 0 and 1. Each queued pose counts for the leg
// order, turns and standing poses included.
void TactNonHumanoidAnimPlanner::Queue(std::unique_ptr<AnimPos> pose)
{
    poses.Append(std::move(pose));
    currentLeg = 1 - currentLeg;
}

void TactNonHumanoidAnimPlanner::Deactivate()
{
    if (m_subject) {
        m_subject->ResetQueues();
        m_subject->ResetTimes();
    }
}

void TactNonHumanoidAnimPlanner::Activate()
{
    // The first activation after a restore keeps the restored queues and uses up the flag; later
    // ones clear queues and times.
    if (m_restored) {
        m_restored = false;
        return;
    }
    Deactivate();
}

void TactNonHumanoidAnimPlanner::Reset()
{
    CUnitAnimPosPlanner::Reset();
    // The -1 values mean that no plan has been covered yet, so the next move builds a new segment
    // and CheckReplan has nothing to compare.
    lastPA = 0, movePTP = -1, lastPN = -1, lastDir = 0, lastFTE = false;
    segment.Clear();
}

// Reconnects poses and segment to a unit and its skeleton type, as is needed after loading.
void TactNonHumanoidAnimPlanner::Bind(IPlannerUnit* unit)
{
    m_unit = unit;
    const CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    for (int i = 0; i < poses.Count(); ++i)
        BindAfterLoad(*poses.At(i), type);
    segment.Recompute();
}

void TactNonHumanoidAnimPlanner::Attach(CNonHumanoidAnimSubject* subject, IPlannerUnit* unit)
{
    // The subject is set before Bind, which asks it for the skeleton type.
    SetOwner(subject);
    m_nonHumanoid = subject;
    Bind(unit);
}

void TactNonHumanoidAnimPlanner::Plan(uint32_t time)
{
    m_now = time;
    if (!m_unit)
        return;
    const int index = m_unit->GetCurrentPlanIndex();
    SPlannerPlan plan;
    if (!m_unit->GetPlan(index, plan))
        return;
    // Later steps expect a pose to start from, so an empty list first gets one where the plan
    // begins.
    if (poses.IsEmpty() && m_unit->IsAlive() && !falling)
        PlantPose(plan, false);
    // Runs before Dispatch because it may cut the segment and lower movePTP, which decides whether
    // a move is built again.
    CheckReplan();
    // The markers change only when the plan was acted on. A move already covered by the segment
    // returns false and leaves them as they are.
    if (Dispatch(index, plan)) {
        lastPA = plan.action;
        lastDir = plan.direction;
    }
}

void TactNonHumanoidAnimPlanner::Update(uint32_t time)
{
    m_now = time;
    if (!m_unit)
        return;
    PhysicsStep(time);
    SPlannerPlan plan;
    const bool hasPlan = m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), plan);
    if (poses.IsEmpty() && hasPlan && m_unit->IsAlive() && !falling)
        PlantPose(plan, false);
    CheckReplan();
    EmitPoseRequests(time);
    // Idling comes after the requests were emitted, so a pose added here is first requested by the
    // next update.
    if (hasPlan && plan.action == WAIT && time != 0) {
        Idle(plan);
        lastPA = plan.action;
        lastDir = plan.direction;
    }
}

// Carries out one plan by its action and tells whether it was acted on. Unknown actions count as
// done.
bool TactNonHumanoidAnimPlanner::Dispatch(int index, const SPlannerPlan& plan)
{
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t d = SpanFrom(start, Ms(plan.timeLength));
    switch (plan.action) {
    case WAIT: Idle(plan); break;
    case MOVE: {
        const int first = m_unit->GetFirstPlanIndex();
        const int end = first + m_unit->GetPlanCount();
        // One segment covers several move plans. If building at index 3 returned 6, plans 4 to 6
        // end here, and plan 7 builds the next segment.
        if (movePTP >= first && movePTP < end && movePTP >= index)
            return false;
        movePTP = segment.Build(m_unit, index);
        if (movePTP >= 0)
            PlanLadderClimb();
        break;
    }
    case TURN: {
        const int from = poses.IsEmpty() ? plan.prevDirection : poses.Last()->uDir;
        TurnPose(from, plan.direction, plan.field, start, d);
        break;
    }
    case MOVE_END: {
        Vector3 pos;
        // A move that ends on a ladder gets no standing pose, since it would pull the unit off the
        // rungs.
        if (segment.ladderInfo != 0 || !Folder(N::STANCE) || !PlanPosition(plan.field, plan.shapeId, pos))
            break;
        Queue(CreatePose(Folder(N::STANCE), currentLeg, pos, plan.field, plan.direction,
                         Ms(GetSpanEndTick(plan.span)), d, false, 0));
        break;
    }
    case STEP_TO:
        if (m_owner)
            m_owner->Reset();
        PlantPose(plan, true);
        break;
    case 4: LieDown(plan); break;
    case 12: Fall(index, plan); break;
    case 13: GetUp(plan); break;
    case RAISE: AimAndAttack(index, plan, N::FIRE_TRANS, false, 0); break;
    case LOWER: AimAndAttack(index, plan, N::FIRE_TRANS, true, 0); break;
    case AIM:
        // An aim shorter than 2 ticks is dropped.
        if (plan.timeLength >= 2)
            AimAndAttack(index, plan, N::FIRE_AIM, false, 0);
        break;
    case USE: {
        const int usage = m_unit->GetActiveHandUsage();
        // Without a hand in use the plan is reported as not acted on, so the markers keep the
        // previous action.
        if (usage < 0)
            return false;
        if (usage == 1)
            AimAndAttack(index, plan, N::FIRE_SHOT, false, 1);
        else if (usage == 4)
            UseEquipment(plan);
        else if (usage == 6)
            AimAndAttack(index, plan, N::ATTACK, false, 6);
        break;
    }
    default: break;
    }
    return true;
}

// Queues a standing pose of zero length, either where the plan begins, with the previous shape and
// direction, or at its target with the new ones.
void TactNonHumanoidAnimPlanner::PlantPose(const SPlannerPlan& plan, bool target)
{
    if (!m_unit || !m_nonHumanoid)
        return;
    const SFieldId& field = target ? plan.target : plan.field;
    Vector3 pos;
    if (!PlanPosition(field, target ? plan.shapeId : plan.prevShapeId, pos))
        return;
    int direction = target ? plan.direction : plan.prevDirection;
    const int ladder = m_unit->GetLadderKind(field);
    CAnimType* folder = nullptr;
    // On a ladder the facing is fixed by the ladder's kind, not by the plan: kinds 1 to 4 face 2,
    // 6, 4 and 0.
    if (ladder >= 1 && ladder <= 4) {
        static const int directions[4] = {2, 6, 4, 0};
        direction = directions[ladder - 1];
        pos = RungPosition(field, ladder);
        folder = Folder(N::LADDER) ? Folder(N::LADDER) : Folder(N::STANCE) ? Folder(N::STANCE) : Folder(N::MOVE);
    } else {
        folder = Folder(N::STANCE) ? Folder(N::STANCE) : Folder(N::MOVE) ? Folder(N::MOVE) : Folder(N::IDLE);
    }
    if (!folder)
        return;
    // A planted pose starts the leg order afresh: it gets leg 0 and the next pose leg 1.
    currentLeg = 0;
    Queue(CreatePose(folder, currentLeg, pos, field, direction, Ms(plan.timeStart), 0, false,
                     ladder >= 1 && ladder <= 4 ? ladder : 0));
}

// On the rungs: beside the field's centre, half a rung up or down by the ladder's kind.
Vector3 TactNonHumanoidAnimPlanner::RungPosition(const SFieldId& field, int kind) const
{
    Vector3 p(0, 0, 0);
    // A kind outside 1 to 4 returns the field's position unshifted. Kind 1 at (100, 100, 0) gives
    // (100, 75, 12.5).
    if (!m_unit || !m_unit->GetFieldPosition(field, p) || kind < 1 || kind > 4)
        return p;
    static const float offsets[4][3] = {{0, -25, 12.5f}, {0, -25, -12.5f}, {25, 0, -12.5f}, {25, 0, 12.5f}};
    return Vector3(p.x + offsets[kind - 1][0], p.y + offsets[kind - 1][1], p.z + offsets[kind - 1][2]);
}

// Lays out a climb as up to three stages: an approach onto the ladder, one pose for every second
// part of the segment, and an exit. Without a ladder folder, a valid kind or two parts it is
// walked like open ground.
void TactNonHumanoidAnimPlanner::PlanLadderClimb()
{
    const std::vector<SegPart>& parts = segment.parts;
    const int count = static_cast<int>(parts.size());
    CAnimType* rung = Folder(N::LADDER);
    const int kind = segment.ladderInfo;
    if (!rung || kind < 1 || kind > 4 || count < 2) {
        PlanWalkPoses();
        return;
    }
    static const int ladderDirections[4] = {2, 6, 4, 0};
    const int ladderDirection = ladderDirections[kind - 1];
    const bool up = segment.goesUp;
    int length = count - 1, before = 0, after = 0;
    // If the unit cannot tell the ladder's extent, the segment is taken to be the whole ladder,
    // with nothing before or after it.
    if (!m_unit->GetLadderExtent(parts.front().field, parts.back().field, segment.direction, length, before, after))
        length = count - 1, before = after = 0;
    const bool odd = (length & 1) != 0;
    const int half = (odd ? length - 1 : length) / 2;
    const int v = odd ? 5 : 4;
    CAnimType* ends = Folder(N::LADDER_APPROACH_EXIT);
    bool approach, exit;
    int first, last;
    // The numbers first and last bound the stretch climbed rung by rung. Going up 12 long with 13
    // parts and nothing before or after, first is 6 and last is 13 + 0 - 4 - 1 = 8. A climb that
    // begins or ends partway, with enough ladder before or after it, has no approach or exit.
    if (up) {
        approach = before < 4;
        first = approach ? 6 - before : 2;
        exit = after < v;
        last = exit ? count + after - v - 1 : count - 1;
    } else {
        approach = before < v;
        first = approach ? v - before + 2 : 2;
        exit = after < 4;
        last = exit ? count + after - 5 : count - 1;
    }
    // Without the folder for the ends both stages are dropped, while first and last keep their
    // values.
    approach = approach && ends;
    exit = exit && ends;
    if (approach) {
        // If the segment begins with the ladder, the approach starts with its first part. With 2
        // rungs already behind going up, first is 4 and the start is taken from PartTime(-2),
        // before the segment.
        const int e = up ? 6 : odd ? 7 : 6;
        const uint32_t x = first == e ? parts[0].time : segment.PartTime(first - e);
        const uint32_t t = first - 2 < 0 ? x : segment.PartTime(first - 2);
        // The present direction must be read before the poses are deleted below.
        const int current = !poses.IsEmpty() && poses.Last()->uDir >= 0 ? poses.Last()->uDir : ladderDirection;
        currentLeg = up ? 0 : (half % 2 == 1 ? 1 : 0);
        poses.DeleteAll();
        if (CAnimType* move = Folder(N::MOVE)) {
            auto pose = CreatePose(move, currentLeg, parts[0].position, parts[0].field, current, x, 0, false, 0);
            pose->soundFlag = 0;
            Queue(std::move(pose));
        }
        if (first == e && current != ladderDirection) {
            // The turn towards the ladder takes two thirds of the approach going up and one third
            // going down. The test keeps the unsigned difference from wrapping when t isn't after
            // x.
            const uint32_t turn = static_cast<uint32_t>((t > x ? t - x : 0) * (up ? 2.0 / 3.0 : 1.0 / 3.0));
            TurnPose(current, ladderDirection, parts[0].field, x, turn);
        }
        const int ahead = std::max(0, std::min(e - 2, count - 1));
        auto pose = CreatePose(ends, currentLeg, RungPosition(parts[static_cast<size_t>(ahead)].field, kind),
                               parts[static_cast<size_t>(ahead)].field, ladderDirection, t, TimeBefore(t, x), !up,
                               kind);
        // Going down, the type depends on currentLeg as it stands after the poses queued above,
        // each of which switched it.
        SetAnimParamInt(pose->params, SubjectParams::Get().TYPE, up ? 0 : currentLeg == 1 ? 2 : 1);
        pose->playSound = true;
        Queue(std::move(pose));
    }
    int s = first;
    if (first < count && last >= first) {
        // Shifts the first rung by one so that the leg order fits: with first at 6, an unchanged
        // direction starts at 5 and a new one at 7. The inner tests keep the index inside the
        // parts.
        if (segment.direction == lastDir)
            s = first > 0 ? first - 1 : first < count - 1 ? first + 1 : first;
        else
            s = first < count - 1 ? first + 1 : first >= 1 ? first - 1 : first;
    }
    if (segment.direction != lastDir && !approach && last >= s)
        currentLeg = 1 - currentLeg;
    int rungs = 0;
    for (int k = std::max(s, 0); k <= last && k < count && rungs < 9999; k += 2, ++rungs) {
        const SegPart& part = parts[static_cast<size_t>(k)];
        // The first rung takes its length from where the approach ended, the others from the rung
        // before. With first at 6 and rungs at 5 and 7, the lengths are measured from parts 4 and
        // 5.
        const int from = rungs == 0 ? std::max(first - 2, 0) : k - 2;
        auto pose = CreatePose(rung, currentLeg, RungPosition(part.field, kind), part.field, ladderDirection, part.time,
                               TimeBefore(part.time, parts[static_cast<size_t>(from)].time), !up, kind);
        pose->playSound = true;
        Queue(std::move(pose));
    }
    if (!exit)
        return;
    const int f = up ? (odd ? 5 : 4) : 4;
    const uint32_t start = segment.PartTime(last);
    uint32_t end = parts.back().time;
    float weight = 1.0f;
    // The exit would run past the segment, so its end time lies beyond the last part and its
    // weight drops. Going up with 13 parts, last at 10 and f at 4, g is 2 and the weight is 1 -
    // 2/4 = 0.5.
    if (last + f >= count) {
        const int g = last + f - count + 1;
        end = segment.PartTime(count - 1 + g);
        weight = 1.0f - static_cast<float>(g) / static_cast<float>(f);
    }
    // On a very short climb no rung pose fits: 3 parts going up an even ladder give last = -2. The
    // list is then replaced by one rung pose for the exit to start from.
    if (last < 0) {
        poses.DeleteAll();
        currentLeg = up && half % 2 == 0 ? 0 : 1;
        const int back = std::max(0, std::min(count - 1, count - 1 - f));
        const SFieldId& field = parts[static_cast<size_t>(back)].field;
        Queue(CreatePose(rung, currentLeg, RungPosition(field, kind), field, ladderDirection, start, 0, !up, kind));
    }
    Vector3 final = parts.back().position;
    auto pose = CreatePose(ends, currentLeg, final, parts.back().field, segment.direction, end, TimeBefore(end, start),
                           !up, kind);
    pose->aMK = weight;
    SetAnimParamInt(pose->params, SubjectParams::Get().TYPE, up ? (currentLeg == 1 ? 2 : 1) : 0);
    pose->playSound = true;
    Queue(std::move(pose));
}

// Divides the segment into equal steps near the unit's normal step length and gives each a place
// and a time.
void TactNonHumanoidAnimPlanner::PlanWalkPoses()
{
    const std::vector<SegPart>& parts = segment.parts;
    CAnimType* move = Folder(N::MOVE);
    if (parts.size() < 2 || !move || !m_nonHumanoid)
        return;
    const float L = segment.totalLength;
    const float s = UnitNormalStepLength(m_nonHumanoid->GetUnit());
    // Written as negated comparisons so that NaN is refused as well as zero.
    if (!(L > 0.0f) || !(s > 0.0f))
        return;
    const float ratio = L / s;
    int n = ratio < static_cast<float>(MAX_POSES) ? static_cast<int>(ratio) : MAX_POSES;
    // One more step is added only if the others would be stretched by over 60 percent. A ratio of
    // 2.5 stays at 2 steps (0.5 / 2 = 0.25), while 1.7 becomes 2 (0.7 / 1). The test for n == 0
    // comes first and avoids the division.
    if (n == 0 || (ratio - static_cast<float>(n)) / static_cast<float>(n) > 0.6f)
        ++n;
    const Vector3& A = parts.front().position;
    const Vector3& B = parts.back().position;
    const float straight = std::sqrt((B.x - A.x) * (B.x - A.x) + (B.y - A.y) * (B.y - A.y) + (B.z - A.z) * (B.z - A.z));
    uint32_t previous = parts.front().time;
    size_t i = 1;
    for (int k = 1; k <= n; ++k) {
        const float d = static_cast<float>(k) * L / static_cast<float>(n);
        // Places lie on the straight line from start to end, whereas d is measured along the path.
        // If the path is longer than the line, the last steps stay at the end point.
        const float along = straight > 0.0f ? std::min(d, straight) / straight : 1.0f;
        const Vector3 at(A.x + (B.x - A.x) * along, A.y + (B.y - A.y) * along, A.z + (B.z - A.z) * along);
        // The index only moves forward, as d grows with each step, and stops at the last part so
        // that rounding cannot take it past the end.
        while (i + 1 < parts.size() && parts[i].pathLength < d)
            ++i;
        const float span = parts[i].distance;
        // The share of the present part that has been walked, which also gives the time within it.
        // A part without length counts as finished.
        float u = span > 0.0f ? (d - parts[i - 1].pathLength) / span : 1.0f;
        u = std::isfinite(u) ? std::fmin(std::fmax(u, 0.0f), 1.0f) : 1.0f;
        // Doubles are used because a float cannot hold every 32-bit millisecond value.
        const double t0 = parts[i - 1].time, t1 = parts[i].time;
        const double tv = std::trunc(t0 + u * (t1 - t0));
        const uint32_t time = tv >= 4294967295.0 ? 0xffffffffu : static_cast<uint32_t>(std::fmax(tv, 0.0));
        auto pose = CreatePose(move, currentLeg, at, parts[i].field, segment.direction, time, TimeBefore(time, previous),
                               false, segment.ladderInfo);
        pose->playSound = true;
        Queue(std::move(pose));
        previous = time;
    }
}

// Queues a turn on the spot. If there is a pose already, its direction replaces from, so that the
// turn continues from what is shown.
void TactNonHumanoidAnimPlanner::TurnPose(int from, int to, const SFieldId& field, uint32_t start, uint32_t length)
{
    CAnimType* folder = Folder(N::TURN) ? Folder(N::TURN) : Folder(N::MOVE);
    if (!folder)
        return;
    if (!poses.IsEmpty())
        from = poses.Last()->uDir;
    if (from == to || to < 0 || to > 7)
        return;
    Vector3 pos;
    SPlannerPlan current;
    const int shape = m_unit && m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), current) ? current.shapeId : 0;
    if (!PlanPosition(field, shape, pos))
        return;
    float turn = PlanDirectionAngle(to) - PlanDirectionAngle(from);
    // Brings the difference to the shorter way round: from 315 to 0 degrees is -315, which becomes
    // 45. A negative turn plays the animation reversed.
    while (turn > 180.0f)
        turn -= 360.0f;
    while (turn < -180.0f)
        turn += 360.0f;
    length = SpanFrom(start, length);
    auto pose = CreatePose(folder, currentLeg, pos, field, to, start + length, length, !(turn > 0.0f), 0);
    pose->playSound = true;
    // SoundPoses lets the units with restricted sounds be heard only on a pose that follows one
    // with this flag at 0.
    pose->soundFlag = 0;
    Queue(std::move(pose));
}

// ---- aiming, attacks and equipment

void TactNonHumanoidAnimPlanner::UpperRequest(CAnimType* folder, const CAnimParamValues& params, uint32_t start,
                                              uint32_t duration, uint32_t blendIn)
{
    // Upper body requests go to queue 1, so a subject with fewer than two queues gets none. A null
    // folder is accepted and makes an empty request.
    if (!m_subject || m_subject->GetQueueCount() < 2 || !m_nonHumanoid)
        return;
    SAnimRequestDesc desc;
    InitAnimParamRecord(desc);
    desc.aT = folder;
    desc.params = params;
    desc.mask = m_nonHumanoid->upperBodyMask;
    desc.startTime = start;
    desc.duration = SpanFrom(start, duration);
    desc.blendToPrev = blendIn;
    m_subject->AddRequestFromDescription(1, desc, false, true);
}

// Raises, aims, fires, attacks or lowers. It settles the target, adds a turn if the direction
// changes, and then either queues a pose for the whole body or, where an upper body mask exists,
// puts a request over the legs' motion.
void TactNonHumanoidAnimPlanner::AimAndAttack(int index, const SPlannerPlan& plan, int folderSlot, bool keepTarget,
                                              int usage)
{
    if (!m_nonHumanoid)
        return;
    Vector3 pos;
    if (!PlanPosition(plan.field, plan.shapeId, pos))
        return;
    Vector3 origin;
    m_nonHumanoid->GetHeadPosition(origin);
    Vector3 target = pos;
    // Lowering reuses the point last aimed at, so the weapon comes down from where it was
    // pointing; without one the unit's own position serves.
    if (keepTarget) {
        if (lastFTE)
            target = lastFT;
    } else {
        lastFTE = m_unit->GetAimPoint(index, target);
        if (!lastFTE)
            target = pos;
    }
    lastFT = target;
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t d = SpanFrom(start, Ms(plan.timeLength));
    const uint32_t end = Ms(GetSpanEndTick(plan.span));
    CAnimType* folder = Folder(folderSlot);
    // Checked before the turn is queued, so a missing attack leaves the poses unchanged.
    if (usage == 6 && !folder)
        return;
    const bool upper = m_nonHumanoid->upperBodyMask != nullptr;
    float factor = 1.0f;
    const bool turned = plan.direction != plan.prevDirection;
    if (turned) {
        TurnPose(plan.prevDirection, plan.direction, plan.field, start, d);
        // With a turn in the same plan, the aiming pose gets half the time: 500 of 1000. A shot
        // keeps the factor 1 and so becomes a pose of zero length.
        if (usage == 0 && folder && !upper)
            factor = 0.5f;
    } else if (m_nonHumanoid->staticBody && Folder(N::MOVE)) {
        Queue(CreatePose(Folder(N::MOVE), currentLeg, pos, plan.field, plan.direction, end, d, false, 0));
    }
    const SubjectParams& p = SubjectParams::Get();
    const float bodyRotation = HeadingToRadians(PlanDirectionAngle(plan.direction));
    auto applyAim = [&](CAnimParamValues& values) { SetAimParams(values, origin, target, bodyRotation, 0); };
    CAnimParamValues aim;
    applyAim(aim);
    if (usage == 6) {
        auto pose = CreatePose(folder, currentLeg, pos, plan.field, plan.direction, end,
                               turned ? static_cast<uint32_t>(0.7 * d) : d, false, 0);
        SetAnimParamInt(pose->params, p.TYPE, 0);
        Queue(std::move(pose));
        return;
    }
    if (!upper) {
        CAnimType* poseFolder = folder;
        if (usage == 1 && !poseFolder)
            poseFolder = Folder(N::ATTACK) ? Folder(N::ATTACK) : Folder(N::MOVE);
        if (!poseFolder)
            return;
        auto pose = CreatePose(poseFolder, currentLeg, pos, plan.field, plan.direction, end,
                               turned ? static_cast<uint32_t>((1.0f - factor) * static_cast<float>(d)) : d,
                               keepTarget, 0);
        applyAim(pose->params);
        if (usage == 1)
            SetAnimParamInt(pose->params, p.TYPE, UnitSubraceKind(m_nonHumanoid->GetUnit()) == 24 ? 2 : 1);
        Queue(std::move(pose));
        return;
    }
    if (!folder)
        return;
    m_nonHumanoid->CutQueueIndexAt(start, 1);
    // Raising and lowering blend over half the duration, other requests over a quarter: 500 or 250
    // of 1000.
    UpperRequest(folder, aim, start, d, folderSlot == N::FIRE_TRANS ? d / 2 : d >> 2);
    // After lowering, an empty request follows at the end, so the weapon pose doesn't linger on
    // queue 1.
    if (keepTarget && folderSlot == N::FIRE_TRANS)
        UpperRequest(nullptr, CAnimParamValues(), AddMs(start, d), 0, 0);
}

// Plays the equip animation twice, at the beginning and at the end of the plan. With 3000 ms each
// takes 1000 and leaves 1000 between them; with 1500 each takes 500. At a third of a short plan
// the two cannot overlap.
void TactNonHumanoidAnimPlanner::UseEquipment(const SPlannerPlan& plan)
{
    CAnimType* equip = Folder(N::EQUIP);
    if (!equip || !m_nonHumanoid || !m_nonHumanoid->upperBodyMask)
        return;
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t d = SpanFrom(start, Ms(plan.timeLength));
    const uint32_t a = d < 2500 ? d / 3 : 1000;
    CAnimParamValues params;
    SetAnimParamFloat(params, FindAnimParam("WEAPON_DIRECTION"), 0.0f);
    SetAnimParamFloat(params, FindAnimParam("WEAPON_HEIGHT"), 0.0f);
    UpperRequest(equip, params, start, a, a / 2);
    UpperRequest(equip, params, start + d - a, a, a / 2);
}

// ---- idling

void TactNonHumanoidAnimPlanner::Idle(const SPlannerPlan& plan)
{
    // Adds one idle pose at a time, where the unit stands, and replaces the list with it.
    if (!m_nonHumanoid || !m_unit)
        return;
    const uint32_t now = m_now;
    if (!poses.IsEmpty() && poses.Last()->time > now)
        return;   // the newest pose still lies ahead
    Vector3 pos;
    if (!PlanPosition(plan.field, plan.shapeId, pos))
        return;
    if (m_nonHumanoid->staticBody) {
        if (!Folder(N::MOVE))
            return;
        poses.DeleteAll();
        Queue(CreatePose(Folder(N::MOVE), currentLeg, pos, plan.field, plan.direction, AddMs(now, 2500), 2500, false,
                         0));
        return;
    }
    CAnimType* idle = Folder(N::IDLE);
    const int n = idle ? idle->GetChildCount() : 0;
    if (n < 1)
        return;
    // Favours the first variant. With 5 of them the draw runs from -10 to 4 and anything below 0
    // becomes 0, so variant 0 comes up in 11 of 15 cases and each other one in 1 of 15.
    const int b = n < 2 ? 0 : std::max(0, olk::Rand() % (n + 10) - 10);
    const uint32_t length = m_nonHumanoid->GetAnimationLength(idle, b);
    poses.DeleteAll();
    auto pose = CreatePose(idle, currentLeg, pos, plan.field, plan.direction, AddMs(now, length), length, false, 0);
    SetAnimParamInt(pose->params, SubjectParams::Get().TYPE, b);
    Queue(std::move(pose));
}

// ---- poses into requests

void TactNonHumanoidAnimPlanner::PlacePose(AnimPos& pose)
{
    // Works out the pose's final height and rotation from the ground or ladder under it. The flag
    // keeps this from being repeated; CutPlanAt clears it when a pose moves.
    pose.com = true;
    if (!m_nonHumanoid)
        return;
    const float hover = m_nonHumanoid->hoverHeight;
    const float heading = HeadingToRadians(PlanDirectionAngle(pose.uDir));
    auto sample = [&](float x, float y) {
        // The local point turned by minus the heading about +z, moved to the pose.
        const float c = std::cos(-heading), s = std::sin(-heading);
        const Vector3 at(pose.uPos.x + x * c - y * s, pose.uPos.y + x * s + y * c, pose.uPos.z);
        return GroundHeight(at, pose.field);
    };
    if (pose.lad != 0) {
        Vector3 pos;
        int kind = pose.lad;
        if (m_unit && PlanPosition(pose.field, 0, pos)) {
            pose.uPos = pos;
            // The field's present ladder kind takes precedence over the one stored in the pose.
            const int fieldKind = m_unit->GetLadderKind(pose.field);
            kind = fieldKind != 0 ? fieldKind : kind;
        }
        const bool climbs = Folder(N::LADDER) != nullptr;
        float pitch = 0.0f, offset = 25.0f;
        // A body that follows the ground and has no ladder animation goes up the wall itself: it
        // is pitched by a quarter turn, up or down by its direction, and kept away by its hover
        // height instead of 25.
        if (m_nonHumanoid->groundTilt && !climbs) {
            static const int own[4] = {2, 6, 0, 4};
            offset = hover;
            pitch = kind >= 1 && kind <= 4 && pose.uDir == own[kind - 1] ? -1.5707963f : 1.5707963f;
        }
        if (!climbs) {
            static const float moves[5][3] = {{0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
            const int k = kind >= 0 && kind <= 4 ? kind : 0;
            pose.uPos = Vector3(pose.uPos.x + moves[k][0] * offset, pose.uPos.y + moves[k][1] * offset,
                                pose.uPos.z + moves[k][2] * offset);
        }
        pose.rotB.FromEulerXYZ(pitch, 0.0f, heading);
        return;
    }
    if (m_nonHumanoid->groundTilt) {
        const float g = 0.3f * 50.0f, m = 0.3f * 50.0f;   // of a footprint one field wide and long
        // Heights are taken at the centre and at four corners 15 units out, turned with the
        // heading so that front and back belong to the body.
        const float z0 = sample(-g, m), z1 = sample(g, m), centre = sample(0, 0), z3 = sample(-g, -m),
                    z4 = sample(g, -m);
        const float front = std::max(z0, z1), back = std::max(z3, z4), left = std::max(z0, z3),
                    right = std::max(z1, z4);
        // Each slope is the height difference over the 30 units between the sides: a back 30
        // higher than the front gives 45 degrees.
        pose.rotB.FromEulerXYZ(std::atan2(back - front, 2.0f * m), std::atan2(right - left, 2.0f * g), heading);
        // Starts from the highest of the centre and the averages across the footprint, then moves
        // half way to each sample still above it: 10 with a corner at 20 becomes 15. The body thus
        // clears bumps without riding on the tallest corner.
        float h = std::max({centre, (z0 + z4) / 2.0f, (z1 + z3) / 2.0f, ((z0 + z1) / 2.0f + (z3 + z4) / 2.0f) / 2.0f,
                            ((z0 + z3) / 2.0f + (z1 + z4) / 2.0f) / 2.0f});
        for (const float z : {z0, z1, centre, z3, z4})
            if (z > h)
                h = (h + z) / 2.0f;
        pose.uPos.z = h + hover;
        return;
    }
    // Here the slope goes into a separate rotation limited by a mask, while the body as a whole
    // only takes its heading.
    if (m_nonHumanoid->specialTilt) {
        const float centre = sample(0, 0), a = sample(-30, 0), b = sample(30, 0), c = sample(-30, -90),
                    d = sample(30, -90);
        const float front = std::max(a, b), back = std::max(c, d), left = std::max(a, c), right = std::max(b, d);
        pose.aRot.FromEulerXYZ(std::atan2(back - front, 90.0f), std::atan2(right - left, 60.0f), 0.0f);
        pose.aMask = m_nonHumanoid->specialTiltMask;
        pose.rotB = HeadingRotation(pose.uDir);
        pose.uPos.z = centre + hover;
        return;
    }
    pose.rotB = HeadingRotation(pose.uDir);
    pose.uPos.z = GroundHeight(pose.uPos, pose.field) + hover;
}

void TactNonHumanoidAnimPlanner::SoundPoses(uint32_t time)
{
    const int subrace = m_nonHumanoid ? UnitSubraceKind(m_nonHumanoid->GetUnit()) : 0;
    const bool firstOnly = subrace == 30 || subrace == 31;
    for (int i = 0; i < poses.Count(); ++i) {
        AnimPos& pose = *poses.At(i);
        const bool ahead = pose.time > time;
        // Steps are sounded slightly early: at time 1000 a pose at 1080 is taken, one at 1100 is
        // left for a later update.
        if (ahead && pose.time - time >= 100)
            break;
        if (pose.playSound && !pose.soundPlayed) {
            // Marked even if nothing is heard, so a step taken unnoticed doesn't sound late when
            // the unit comes into view.
            pose.soundPlayed = true;
            const bool sounds = !firstOnly || (i > 0 && poses.At(i - 1)->soundFlag == 0);
            if (sounds && m_unit && m_unit->IsNoticed()) {
                const int material = m_unit->GetSurfaceMaterial(pose.uPos, Vector3(0, 0, -1), 100.0f);
                if (material >= 0) {
                    pose.matId = material;
                    m_unit->PlayStepSound(material, 1);
                }
            }
        }
        // One pose ahead of time is enough; those after it wait for their turn.
        if (ahead)
            break;
    }
}

void TactNonHumanoidAnimPlanner::PairRequest(AnimPos& a, AnimPos& b)
{
    // Both ends must be placed first, since their positions and rotations go into the request.
    if (!a.com)
        PlacePose(a);
    if (!b.com)
        PlacePose(b);
    // The earlier pose is moved to the moment the later one's motion begins. For a later pose at
    // 2000 with length 400 that is 1600, and queue 0 is cut there to make room.
    a.time = TimeBefore(b.time, b.lng);
    m_nonHumanoid->CutQueueIndexAt(a.time, 0);
    const float dx = b.uPos.x - a.uPos.x, dy = b.uPos.y - a.uPos.y, dz = b.uPos.z - a.uPos.z;
    CAnimParamValues params = b.params;
    SetAnimParamFloat(params, SubjectParams::Get().STEP_LENGTH, std::sqrt(dx * dx + dy * dy + dz * dz));
    SPlacedBlendArgs args;
    args.type = b.aT;
    args.params = &params;
    args.start = a.time;
    args.duration = b.lng;
    args.from = a.uPos;
    args.to = b.uPos;
    args.startRotation = a.rotB;
    args.endRotation = b.rotB;
    args.inverted = b.aInv;
    args.weight = b.aMK;
    args.modifierMask = b.aMask;
    args.modifierStart = a.aRot;
    args.modifierEnd = b.aRot;
    CAnimType* stance = Folder(N::STANCE);
    CAnimType* death = Folder(N::DEATH);
    if (args.type) {
        // A blend of two animations is used only if one end is the standing folder and neither is
        // the death folder; other pairs play the later pose's animation alone.
        if (!stance || a.aT == death || b.aT == death || (a.aT != stance && b.aT != stance)) {
            m_nonHumanoid->AddPlacedRequest(args);
        } else {
            CAnimParamValues first = a.params;
            args.paramsB = &first;
            args.typeB = a.aT;
            args.liftWeightType = a.aT == stance ? 2 : 3;
            m_nonHumanoid->AddPlacedBlendRequest(args);
        }
    }
    // Keeps EmitPoseRequests from requesting the same pair on each update.
    a.proc = b.proc = true;
    a.chn = b.chn = false;
}

// Plays due step sounds, drops poses that have passed, and requests the motion for the present
// pair and the one after it.
void TactNonHumanoidAnimPlanner::EmitPoseRequests(uint32_t time)
{
    if (!m_nonHumanoid)
        return;
    SoundPoses(time);
    if (poses.Count() == 1) {
        AnimPos& pose = *poses.First();
        // A lone pose is requested once, and not before its motion is due to begin.
        if ((pose.proc && !pose.chn) || time < TimeBefore(pose.time, pose.lng))
            return;
        if (!pose.com)
            PlacePose(pose);
        pose.proc = true;
        pose.chn = false;
        const uint32_t start = TimeBefore(time, pose.lng);
        m_nonHumanoid->CutQueueIndexAt(start, 0);
        CAnimParamValues params = pose.params;
        // With a single pose there is no distance to measure, so a fixed step length stands in.
        SetAnimParamFloat(params, SubjectParams::Get().STEP_LENGTH, 60.0f);
        SPlacedRequestArgs args;
        args.type = pose.aT;
        args.params = &params;
        args.start = start;
        args.duration = pose.lng;
        args.from = args.to = pose.uPos;
        args.startRotation = args.endRotation = pose.rotB;
        args.inverted = pose.aInv;
        args.weight = pose.aMK;
        args.modifierMask = pose.aMask;
        args.modifierStart = args.modifierEnd = pose.aRot;
        if (args.type)
            m_nonHumanoid->AddPlacedRequest(args);
        return;
    }
    // Drops poses until the first two enclose the present time, but keeps at least two. For poses
    // at 1000, 1500, 2000 and 2500 and time 1700, the first goes and the pair 1500 to 2000
    // remains.
    for (int guard = 0; guard < MAX_DROPS && poses.Count() > 2 && poses.At(1)->time < time; ++guard)
        poses.DeleteFirst();
    if (poses.Count() < 2)
        return;
    AnimPos& a = *poses.At(0);
    AnimPos& b = *poses.At(1);
    if (!b.proc || b.chn)
        PairRequest(a, b);
    // The next pair is requested ahead of time, so the following motion is in the queue before the
    // present one ends.
    if (poses.Count() >= 3) {
        AnimPos& c = *poses.At(2);
        if (!c.proc || c.chn)
            PairRequest(b, c);
    }
}

// ---- keeping plan and poses consistent

void TactNonHumanoidAnimPlanner::CheckReplan()
{
    // Compares the plans with the segment built from them and cuts the poses at the first plan
    // that no longer fits. Falling and dead units are left alone, as their poses don't follow the
    // plans.
    if (!m_unit || falling || !m_unit->IsAlive())
        return;
    const int first = m_unit->GetFirstPlanIndex();
    const int end = first + m_unit->GetPlanCount();
    SPlannerPlan newest;
    if (m_unit->GetPlan(end - 1, newest) && (newest.action == 12 || newest.action == 13))
        return;
    if (lastPA == MOVE && lastPN >= 0) {
        const std::vector<SegPart>& parts = segment.parts;
        SPlannerPlan atEnd;
        // A quick test first: the number of plans is the same and the segment's last plan still
        // has its direction and field. Only if that fails are the plans compared one by one.
        bool unchanged = end == lastPN + 1 && segment.endPlan <= end - 1;
        if (unchanged && segment.endPlan >= first && segment.endPlan < end)
            unchanged = m_unit->GetPlan(segment.endPlan, atEnd) && atEnd.direction == segment.direction &&
                        parts.size() >= 2 && atEnd.field == parts[parts.size() - 2].field;
        if (!unchanged) {
            int i = m_unit->GetCurrentPlanIndex();
            bool mismatch = false;
            for (int guard = 0; guard < MAX_DROPS && i <= segment.endPlan && i >= first && i < end; ++guard, ++i) {
                // Plan startPlan belongs to part 1: its end time is that part's time, and the
                // field it starts from is that of the part before.
                const int part = i - segment.startPlan + 1;
                if (part < 1 || part >= static_cast<int>(parts.size()))
                    break;
                SPlannerPlan plan;
                if (!m_unit->GetPlan(i, plan) || plan.action != MOVE || plan.direction != segment.direction ||
                    Ms(GetSpanEndTick(plan.span)) != parts[static_cast<size_t>(part)].time ||
                    !(plan.field == parts[static_cast<size_t>(part - 1)].field)) {
                    CutPlanAt(i);
                    mismatch = true;
                    break;
                }
            }
            // The remaining plans fit but end too early. If the segment covered 3 to 7 and the
            // plans now stop at 5, the loop leaves i at 6 and the cut is made at 5.
            if (!mismatch && i != segment.endPlan + 1)
                CutPlanAt(i - 1);
        }
    }
    lastPN = end - 1;
}

// Shortens the pose list to the start of the given plan and makes the newest pose end there.
// Setting movePTP to the plan before it lets Dispatch build a new segment from this one.
void TactNonHumanoidAnimPlanner::CutPlanAt(int index)
{
    SPlannerPlan plan;
    if (!m_unit || !m_unit->GetPlan(index, plan))
        return;
    const uint32_t t = Ms(plan.timeStart);
    poses.TruncatePoses(t, m_now);
    // The poses that remain must be requested again, because their times and places may have
    // changed.
    poses.ClearProcessed();
    movePTP = index - 1;
    AnimPos* newest = poses.Last();
    if (!newest)
        return;
    // Stretches the motion so that its start stays put: a pose ending at 1500 with length 500 that
    // moves to 1700 gets length 700 and still begins at 1000.
    if (t > newest->time)
        newest->lng = AddMs(newest->lng, t - newest->time);
    newest->time = t;
    Vector3 pos;
    if (newest->lad == 0 && PlanPosition(plan.field, plan.shapeId, pos))
        newest->uPos = pos;
    newest->com = false;
}

// ---- falls, lying and getting up

void TactNonHumanoidAnimPlanner::PhysicsStep(uint32_t time)
{
    CAnimPhysSystem* physics = CAnimSystem::Instance ? CAnimSystem::Instance->GetPhysSystem() : nullptr;
    // The shared physics system is pointed at this unit only while a physics request drives it.
    if (physics && m_unit && m_subject && m_subject->HasPhysController() && m_subject->HasPhysicsRequestAt(time))
        physics->currentUnit = m_unit->GetRagdollUnit();
}

// Ends a fall in physics. For a subject without a physics body nothing changes here, not even
// falling.
void TactNonHumanoidAnimPlanner::PhysicsRest(uint32_t time)
{
    if (!m_subject || !m_subject->HasPhysController())
        return;
    falling = false;
    if (!m_unit)
        return;
    m_unit->MarkLying(true);
    if (m_subject->HasPhysicsRequestAt(time))
        m_unit->FixStandingField();
}

void TactNonHumanoidAnimPlanner::Recover()
{
    if (!m_unit)
        return;
    if (m_subject && m_subject->HasPhysController() && m_subject->GetPhysQueue())
        m_subject->GetPhysQueue()->Clear();
    SPlannerPlan plan;
    if (m_unit->IsLying() && m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), plan)) {
        m_unit->MarkLying(false);
        // A length of 3 ms starting 3 ms back puts the unit into its lying pose right now.
        LieOrRiseWithoutPhysics(TimeBefore(m_now, 3), 3, false, plan);
    }
}

// Lies down or rises by animation alone, as two poses of the same folder: one without length at t
// and one that ends d later. The death folder is preferred, and the stand-up folder played the
// other way round takes its place.
void TactNonHumanoidAnimPlanner::LieOrRiseWithoutPhysics(uint32_t t, uint32_t d, bool rise, const SPlannerPlan& plan)
{
    CAnimType* death = Folder(N::DEATH);
    CAnimType* folder = death ? death : Folder(N::STAND_UP);
    if (!folder || !m_subject || !m_nonHumanoid)
        return;
    // Dying plays the death forward (a stand-up backward); rising the other way.
    const bool reversed = death ? rise : !rise;
    const CAnimQueue* q0 = m_subject->GetQueueCount() > 0 ? m_subject->GetQueue(0) : nullptr;
    const AnimPos* newest = poses.Last();
    // The unit drops again while still rising on the reversed death animation. With 600 ms of the
    // rise left, the death starts 600 ms in the past and so meets the pose the body is in.
    if (!rise && q0 && q0->Count() > 0 && newest && newest->aT == death && newest->aInv && newest->time > m_now &&
        newest->lng > 0) {
        const uint32_t left = newest->time - m_now;
        t = TimeBefore(t, std::min(left, d));
    }
    ClearQueue0();
    lastPA = 0, movePTP = -1, lastPN = -1, lastDir = 0, lastFTE = false;
    // The newest pose was needed for the start time above, and its pointer is invalid from here
    // on.
    poses.DeleteAll();
    Vector3 root;
    m_nonHumanoid->GetRootPosition(root);
    Vector3 end = root;
    // Rising moves the body from where it lies to the plan's place; lying down stays at the root
    // position.
    if (rise)
        PlanPosition(plan.field, plan.shapeId, end);
    Queue(CreatePose(folder, currentLeg, root, plan.field, plan.direction, t, 0, reversed, 0));
    Queue(CreatePose(folder, currentLeg, end, plan.field, plan.direction, AddMs(t, d), d, reversed, 0));
    if (!rise) {
        if (m_unit)
            m_unit->MarkLying(true);
        falling = true;
    }
}

void TactNonHumanoidAnimPlanner::LieDown(const SPlannerPlan& plan)
{
    if (!m_unit || !m_subject || m_unit->IsLying())
        return;
    const bool body = m_subject->HasPhysController();
    // Animation is used without a physics body, or when the unit cannot ragdoll but has a stand-up
    // folder.
    if (!body || (!m_unit->CanRagdoll() && Folder(N::STAND_UP))) {
        LieOrRiseWithoutPhysics(m_now, 2000, false, plan);
        return;
    }
    const uint32_t a = Ms(plan.timeStart);
    const bool p = m_subject->HasPhysicsRequestAt(a);
    m_nonHumanoid->CutQueueAt(a, m_subject->GetPhysQueue());
    m_subject->AddFallRequest(a, NO_TIME, true, p, p ? 0 : 10);
    m_unit->MarkLying(true);
    falling = true;
}

// Drops the unit with the push reported for the plan. Unlike LieDown it also takes a unit that is
// already lying, and the fall starts at the present time, not at the plan's start.
void TactNonHumanoidAnimPlanner::Fall(int index, const SPlannerPlan& plan)
{
    if (!m_unit || !m_subject)
        return;
    const bool body = m_subject->HasPhysController();
    if (!body || (!m_unit->CanRagdoll() && Folder(N::STAND_UP))) {
        LieOrRiseWithoutPhysics(m_now, 2000, false, plan);
        return;
    }
    int bone = -1;
    Vector3 point(0, 0, 0);
    float force = 0.0f;
    m_unit->GetFallParam(index, bone, point, force);
    const uint32_t a = m_now;
    const bool p = m_subject->HasPhysicsRequestAt(a);
    const CSkeletonType* type = m_subject->GetSkeletonType();
    const int bones = type && type->GetSkeleton() ? type->GetSkeleton()->GetBoneCount() : 0;
    // An index the skeleton doesn't have falls back to bone 0, which is also the case when no bone
    // was reported.
    if (bone < 0 || bone >= bones)
        bone = 0;
    Vector3 centre;
    m_nonHumanoid->GetBonePosition(bone, centre);
    // A push is spliced by whether physics runs already, a plain fall by whether the unit is
    // lying.
    AddFallOrPush(*m_subject, a, bone, centre, point, force, p, m_unit->IsLying(), 10);
    m_unit->MarkLying(true);
    falling = true;
}

// Raises the unit: by animation if physics doesn't hold it at the plan's start, otherwise by
// blending from physics into one standing pose.
void TactNonHumanoidAnimPlanner::GetUp(const SPlannerPlan& plan)
{
    if (!m_subject || !m_nonHumanoid || !m_unit)
        return;
    const uint32_t start = Ms(plan.timeStart);
    const uint32_t d = SpanFrom(start, Ms(plan.timeLength));
    if (!m_subject->HasPhysicsRequestAt(start)) {
        LieOrRiseWithoutPhysics(start, d, true, plan);
        return;
    }
    // Out of physics into the standing pose where the plan stands.
    CAnimType* stand = Folder(N::STANCE) ? Folder(N::STANCE) : Folder(N::MOVE);
    Vector3 pos;
    if (!stand || !PlanPosition(plan.field, plan.shapeId, pos))
        return;
    poses.DeleteAll();
    ClearQueue0();
    currentLeg = 0;
    auto pose = CreatePose(stand, 0, pos, plan.field, plan.direction, AddMs(start, d), 0, false, 0);
    // This pose is placed and marked as requested by hand, because its request is added here
    // rather than by EmitPoseRequests.
    PlacePose(*pose);
    pose->proc = true;
    SPlacedRequestArgs args;
    CAnimParamValues params = pose->params;
    args.type = stand;
    args.params = &params;
    // With start 1000 and d 1600 the standing request runs from 1200 to 2600 and recovery ends at
    // 1400, so the animation is in place before physics has let go.
    args.start = AddMs(start, d / 8);
    args.duration = TimeBefore(AddMs(start, d), args.start);
    args.from = args.to = pose->uPos;
    args.startRotation = args.endRotation = pose->rotB;
    m_nonHumanoid->AddPlacedRequest(args);
    // Queued last, since the request above still reads the pose and Queue takes it over.
    Queue(std::move(pose));
    m_subject->AddRecoverRequest(AddMs(start, d / 8), AddMs(start, d / 4), start, AddMs(start, d / 4));
}

void TactNonHumanoidAnimPlanner::ClearQueue0()
{
    if (m_subject && m_subject->GetQueueCount() > 0)
        m_subject->GetQueue(0)->Clear();
}
