// The humanoid planner's movement: move plans gathered into a segment become walking, stair or
// ladder steps laid along the path and fitted to its end; the steps are kept in line with the plan
// queue when it changes; turns on the spot; the height, tilt and sound of each step.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"

#include "game/unitanim/planners/PlannerTime.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "game/tact/scene/CAnimationLink.h"

#include <algorithm>
#include <cmath>

using H = CHumanoidAnimSubject;
using subjectmath::Leg;

namespace {

// Turns runs of move plans into foot steps and keeps those steps in line with the unit's plan
// queue. PlanMove gathers plans into the shared segment, picks the starting leg and hands over to
// the walking, stair or ladder recipe. Walking steps are first laid as shares of the path, then
// stretched to its end, then given positions and times; stair and ladder steps take their times
// from the segment's parts. CheckReplan compares segment and queue, cuts the steps at the first
// plan that differs and sets movePTP back so that PlanMove can take the rest again.
constexpr int MOVE = 6;
constexpr int MAX_SCAN = 99999;
// Bounds the walking loop, which would not end by itself if a step length of zero left the
// distance where it was.
constexpr int MAX_STEPS = 100000;
constexpr int MAX_COMPARED = 1000000;

// CheckReplan compares these milliseconds with the segment's part times for exact equality, so a
// change of rounding here would make unchanged plans look changed.
uint32_t Ms(int32_t ticks)
{
    return TicksToAnimMs(static_cast<float>(ticks));
}

// Degrees folded once into [-180, 180].
float FoldDeg(float d)
{
    // An infinite angle would never leave the loops below, since taking 360 from it changes
    // nothing.
    if (!std::isfinite(d))
        return 0.0f;
    // Repeats until the angle is in range: 800 becomes 440, then 80. Both 180 and -180 are left as
    // they are.
    while (d > 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return d;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// The local point turned by minus the body rotation about +z and moved to the origin.
Vector3 Corner(float x, float y, float bRot, const Vector3& at)
{
    const float c = std::cos(-bRot), s = std::sin(-bRot);
    return Vector3(at.x + x * c - y * s, at.y + x * s + y * c, at.z);
}

} // namespace

// Plans one whole segment on the first of its plans and refuses the others. If the segment took
// plans 3 to 6, movePTP is 6 and the calls for 4, 5 and 6 return false. A Build that gives a
// negative index adds no steps, but the method still returns true and the plan is bookkept.
bool TactHumanoidAnimPlanner::PlanMove(int index, const SPlannerPlan& plan)
{
    const int first = m_unit->GetFirstPlanIndex();
    const int end = first + m_unit->GetPlanCount();
    if (info.movePTP >= first && info.movePTP < end && info.movePTP >= index)
        return false;   // already planned with the segment
    // The starting leg is chosen anew only out of another action, with a pair of steps present and
    // the newest one not on a ladder. A move that follows a move keeps the alternation of legs it
    // already has.
    if (info.lastPA != MOVE && steps.Count() >= 2 && steps.Last()->ladderInfo == 0) {
        const int leg = ChooseStartLeg(steps.Last()->aT, plan.prevDirection, plan.moveStyle, plan.direction);
        if (leg == Leg(*steps.Last()))
            SwapLastStepLegs();
    }
    info.movePTP = segment.Build(m_unit, index);
    SPlannerPlan next;
    // The look at the plan after the segment decides how the last step ends. nextDirection and
    // nextMoveStyle may stay stale when there is no such plan; StepEndOffset and PlaceLastStep
    // read them only while movePTS is false.
    if (info.movePTP >= 0 && info.movePTP + 1 < end && m_unit->GetPlan(info.movePTP + 1, next)) {
        nextDirection = next.direction;
        nextMoveStyle = next.moveStyle;
        info.movePTS = next.action != MOVE;
    } else {
        info.movePTS = true;
    }
    info.movePFS = info.lastPA != MOVE;
    if (info.movePTP >= 0)
        PlanSegmentSteps();
    info.lastLI = segment.ladderInfo;
    return true;
}

// Compares the new heading with the previous one, shifted by the move style, and picks the leg by
// the side of the turn. With style 0, headings 0 and then 45 give d = 45 and leg 0; headings 0 and
// then 270 give 270, folded to -90, and leg 1. Straight on or straight back in styles 0 and 4, a
// direction outside 0 to 7 and other styles get the side leg of the folder's style.
int TactHumanoidAnimPlanner::ChooseStartLeg(const CAnimType* folder, int previousDirection, int moveStyle,
                                            int direction) const
{
    const int style = m_humanoid ? m_humanoid->StyleOf(folder) : 0;
    const int fallback = m_humanoid ? m_humanoid->GetSideLeg(style) : 0;
    if (previousDirection < 0 || direction < 0 || previousDirection > 7 || direction > 7)
        return fallback;
    float x = DirectionToAngle(previousDirection);
    x += moveStyle == 2 ? 90.0f : moveStyle == 4 ? 180.0f : moveStyle == 6 ? -90.0f : 0.0f;
    int d = static_cast<int>(DirectionToAngle(direction) - x);
    if (d < -180)
        d += 360;
    else if (d > 180)
        d -= 360;
    const bool diagonalOrSide = d == 0 || d == 45 || d == -45 || d == 90 || d == -90 || d == 135 || d == -135;
    switch (moveStyle) {
    case 0:
    case 4:
        if (d == 45 || d == 90 || d == 135)
            return 0;
        if (d == -45 || d == -90 || d == -135)
            return 1;
        break;
    // Styles 2 and 6 mirror each other: style 2 starts with leg 0 and style 6 with leg 1, and only
    // a full half turn reverses the choice.
    case 2:
        if (diagonalOrSide)
            return 0;
        if (d == 180 || d == -180)
            return 1;
        break;
    case 6:
        if (diagonalOrSide)
            return 1;
        if (d == 180 || d == -180)
            return 0;
        break;
    default: break;
    }
    return fallback;
}

void TactHumanoidAnimPlanner::SwapLastStepLegs()
{
    if (steps.Count() < 2)
        return;
    FootStep& a = *steps.At(steps.Count() - 2);
    FootStep& b = *steps.Last();
    std::swap(a.aT, b.aT);
    std::swap(a.time, b.time);
    std::swap(a.lng, b.lng);
    ToggleLeg();
}

// Finds how far along the straight line from the segment's first part to its last the newest step
// already stands, by projecting its position on that line. From 0 to 400 with the newest step at
// 40, a is 0.1. A step behind the start gives a negative share, which the walking steps then make
// up; one past the end, or a crawling or prone one, counts as 0.
void TactHumanoidAnimPlanner::PlanSegmentSteps()
{
    if (!m_unit || segment.parts.size() < 2)
        return;
    float a = 0.0f;
    const FootStep* newest = steps.Last();
    if (newest && !IsCrawlOrProneStep(*newest)) {
        const Vector3& A = segment.parts.front().position;
        const Vector3& B = segment.parts.back().position;
        const float bx = B.x - A.x, by = B.y - A.y, bz = B.z - A.z;
        const float len2 = bx * bx + by * by + bz * bz;
        if (len2 > 0.0f) {
            const Vector3& P = newest->pos;
            a = ((P.x - A.x) * bx + (P.y - A.y) * by + (P.z - A.z) * bz) / len2;
            if (!std::isfinite(a) || a > 1.0f)
                a = 0.0f;
        }
    }
    // A ladder goes before stairs, and stairs whose first part has movement kind 4 are planned
    // like level ground. Only the walking recipe needs the starting share, as the other two tie
    // their steps to parts.
    if (segment.ladderInfo != 0)
        PlanLadderClimb();
    else if (segment.isStairs && segment.parts.front().movementKind != 4)
        PlanStairsSteps();
    else
        PlanWalkSteps(a);
}

// Lays steps one after another from the starting share until the distance reaches the segment's
// length, so the last one may overshoot. Position, time and length stay zero here;
// FitStepsToSegment corrects the shares and has PlaceStepsOnSegment fill in the rest. A missing
// folder ends the loop, and the steps laid so far are still fitted to the whole segment.
void TactHumanoidAnimPlanner::PlanWalkSteps(float a)
{
    const std::vector<SegPart>& parts = segment.parts;
    const float L = segment.totalLength;
    float s = a * L;
    numStepsInSegment = 0;
    m_firstPlanned = steps.Count();
    size_t i = 1;
    const bool isShort = L < 145.0f;
    const bool running = Folder(H::RUN) && parts[1].movementKind == 2;
    const bool accelerate = running && !isShort;
    const bool shortRun = running && isShort;
    const float turn = info.lastDir == -1 ? 0.0f
                                          : std::fabs(FoldDeg(PlanDirectionAngle(info.lastDir) - segment.bodyRot));
    for (int n = 0; s < L && n < MAX_STEPS; ++n) {
        int h = parts[i].movementKind;
        if (h == 4 && !Folder(H::CRAWL))
            h = 1;
        float k = 1.0f;
        int speed = h;
        // The first step from a stop on a longer path uses speed 0 instead of a shorter stride. A
        // run already under way shortens its first step by how sharply it turns: 0.4 above 130
        // degrees, 0.55 above 40.
        if (n == 0) {
            if (info.movePFS && !isShort)
                speed = 0;
            else if (accelerate)
                k = turn > 130.0f ? 0.4f : turn > 40.0f ? 0.55f : 1.0f;
        } else if (n == 1 && accelerate) {
            // The rest of the turn is spread over the second step: a turn of 90 degrees gives
            // 0.85, one of 180 gives 0.7.
            k = 1.0f - turn * (1.0f / 180.0f) * 0.3f;
        }
        if (shortRun)
            k = 0.7f;
        // Slopes shorten the stride on top of the turn, to 0.7 above 30 degrees and 0.6 from 60
        // on, except when crawling. The floor below keeps the product usable: 0.4 * 0.7 = 0.28 is
        // raised to 0.4.
        if (h != 4) {
            const float slope = m_unit->GetSlope(parts[i].field);
            if (slope > 30.0f)
                k *= slope < 60.0f ? 0.7f : 0.6f;
        }
        k = std::max(k, 0.4f);
        H::StepParams p = m_humanoid->GetStepParams(currentLeg, h, speed, segment.moveStyle, k);
        float next = s + p.length;
        // A run shortens its stride near the end. With a length of 400 and steps of 100, a step
        // ending at 430 overshoots and gets 0.5; one ending at 380 leaves 20, under half a step,
        // and gets 0.65; one ending at 350 leaves 50 and gets 0.8. The smaller of this and the
        // present factor is taken, so the stride is never lengthened here.
        if (accelerate) {
            float k2 = 0.0f;
            if (next > L)
                k2 = 0.5f;
            else if (L - next < p.length * 0.5f)
                k2 = 0.65f;
            else if (p.length > L - next)
                k2 = 0.8f;
            if (k2 > 0.0f) {
                p = m_humanoid->GetStepParams(currentLeg, h, speed, segment.moveStyle, std::min(k, k2));
                next = s + p.length;
            }
        }
        // Along the parts the step reaches; a slower part on the way makes the step slower.
        const size_t stepFirst = i;
        for (int guard = 0; guard < MAX_SCAN && i + 1 < parts.size() && parts[i].pathLength < next; ++guard) {
            ++i;
            // A slower part changes the step's length, so the scan goes back to where this step
            // began, as the new step may not reach as far. The kind drops on every restart, so the
            // restarts come to an end.
            if (parts[i].movementKind < h) {
                h = parts[i].movementKind;
                p = m_humanoid->GetStepParams(currentLeg, h, speed, segment.moveStyle, k);
                next = s + p.length;
                i = stepFirst;
            }
        }
        if (!p.folder)
            break;
        auto step = m_humanoid->CreateFootStep(p.folder, Vector3(0, 0, 0), currentLeg, 0, 0, segment.bodyRot,
                                               segment.moveStyle, h, 0, SFieldId());
        // The share of the path at which the step ends; it may exceed 1 until the fitting. tF is
        // kept for PlaceStepsOnSegment, which uses it as the part of the available time the step
        // takes.
        step->rPosIS = next / L;
        step->tF = p.speed;
        step->playSound = true;
        Queue(std::move(step));
        ++numStepsInSegment;
        s = next;
    }
    FitStepsToSegment(a);
}

// Makes the last step end exactly where the foot should stand, by dropping a needless last step or
// by stretching or squeezing them all evenly. The steps it works on are the newest
// numStepsInSegment ones, so that count must match what was queued.
void TactHumanoidAnimPlanner::FitStepsToSegment(float a)
{
    if (numStepsInSegment <= 0 || steps.IsEmpty())
        return;
    const float L = segment.totalLength;
    if (!(L > 0.0f))
        return;
    if (numStepsInSegment >= 2 && steps.Count() >= 2) {
        const FootStep& r = *steps.At(steps.Count() - 2);
        const float e = r.rPosIS;
        const float limit = IsCrawlOrProneStep(r) ? 0.6f : 0.3f;
        // The last step goes when little path is left for it compared with what the steps before
        // it cover, and both use the same folder. With a = 0, no end offset and shares 0.4, 0.8
        // and 1.2, the remainder is 0.2 / 0.8 = 0.25, under 0.3, so the third step is deleted.
        // Crawling and prone steps allow up to 0.6.
        if (e - a > 0.0f && (StepEndOffset(r) / L + 1.0f - e) / (e - a) < limit && r.aT == steps.Last()->aT) {
            steps.DeleteAfter(steps.Count() - 2);
            --numStepsInSegment;
            // The deleted step gives its leg back; without this the next step would use the same
            // leg as the one now newest.
            ToggleLeg();
        }
    }
    // Taken after the possible deletion, because the newest step may have changed.
    FootStep& newest = *steps.Last();
    if (numStepsInSegment >= 2) {
        const float v = StepEndOffset(newest) / L + 1.0f;
        const float t = newest.rPosIS;
        if (t - a != 0.0f) {
            // Shares are scaled about the starting share, not about zero, so the place the unit
            // starts from stays put. With 0.4 and 0.8 left and an end at 1, the scale is 1.25 and
            // the steps end at 0.5 and 1.0.
            const float scale = (v - a) / (t - a);
            for (int j = steps.Count() - numStepsInSegment; j < steps.Count(); ++j) {
                FootStep& step = *steps.At(j);
                step.rPosIS = a + (step.rPosIS - a) * scale;
            }
        }
        PlaceStepsOnSegment(a, v);
    } else {
        newest.rPosIS = StepEndOffset(newest) / L + 1.0f;
        PlaceStepsOnSegment(a, newest.rPosIS);
    }
}

// The distance, along the movement, from the segment's end to where this foot should come down.
// For a stop it is the foot's stance offset on the axis of the move style, with the sign that
// makes forward positive: in style 0 an offset.y of -10 gives 10, so on a path of 200 the last
// share becomes 1.05. A segment that runs into another move takes the offset toward that move's
// direction instead.
float TactHumanoidAnimPlanner::StepEndOffset(const FootStep& step) const
{
    if (!m_humanoid)
        return 0.0f;
    if (!info.movePTS)
        return m_humanoid->LateralOffsetForStep(step, nextDirection, nextMoveStyle,
                                                segment.parts.empty() ? 0 : segment.parts.back().movementKind);
    if (IsCrawlOrProneStep(step))
        return 0.0f;
    const Vector3& offset = m_humanoid->GetStanceOffset(Leg(step), m_humanoid->StyleOf(step.aT));
    switch (step.mSty) {
    case 0: return -offset.y;
    case 4: return offset.y;
    case 2: return -offset.x;
    case 6: return offset.x;
    default: return 0.0f;
    }
}

// The last foot is placed for what follows it. Going on into another move, it is turned toward the
// next direction and style; at a stop its movement kind is set to 0, which ContinueIntoNextPlan
// sets again if a further move is appended.
void TactHumanoidAnimPlanner::PlaceLastStep(FootStep& step)
{
    if (IsCrawlOrProneStep(step)) {
        m_humanoid->PlaceFootStepByDirection(step, segment.direction, false, segment.direction, segment.moveStyle);
    } else if (!info.movePTS) {
        m_humanoid->PlaceFootStepByDirection(step, segment.direction, true, nextDirection, nextMoveStyle);
    } else {
        step.mS = 0;
        m_humanoid->PlaceFootStepByDirection(step, segment.direction, false, segment.direction, segment.moveStyle);
    }
}

// Turns shares into positions, times and fields. With a = 0.1, x = 1 and a share of 0.55, m is
// 0.5, which on a length of 400 is the distance 200. If that lies a quarter into a part running
// from 1400 to 1800 ms, the path gets there at 1500; with the previous step at 1000 and tF 0.8 the
// step lasts 400 and ends at 1400.
void TactHumanoidAnimPlanner::PlaceStepsOnSegment(float a, float x)
{
    const std::vector<SegPart>& parts = segment.parts;
    if (parts.size() < 2 || !m_humanoid)
        return;
    const Vector3& A = parts.front().position;
    const Vector3& B = parts.back().position;
    const float L = segment.totalLength;
    uint32_t prev = parts.front().time;
    size_t i = 1;
    const int firstIndex = steps.Count() - numStepsInSegment;
    for (int j = firstIndex; j < steps.Count(); ++j) {
        FootStep& step = *steps.At(j);
        const bool last = j == steps.Count() - 1;
        float m = 1.0f;
        if (!last) {
            m = x - a != 0.0f ? (step.rPosIS - a) / (x - a) : 0.0f;
            m = std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 0.0f;
        }
        step.uPos = Lerp(A, B, m);
        const float d = m * L;
        // The part index is carried from step to step, which relies on the shares rising along the
        // queue.
        while (i + 1 < parts.size() && parts[i].pathLength < d)
            ++i;
        const float span = parts[i].pathLength - parts[i - 1].pathLength;
        float u = span > 0.0f ? (d - parts[i - 1].pathLength) / span : 0.0f;
        if (!std::isfinite(u))
            u = 0.0f;
        // A crawling or prone step follows the height of its own part of the path, not the
        // straight line between the segment's ends, which would cut through uneven ground.
        if (IsCrawlOrProneStep(step))
            step.uPos.z = parts[i - 1].position.z + (parts[i].position.z - parts[i - 1].position.z) * u;
        // The last step ends at the last part's time and takes all the time left since the step
        // before, so rounding in the earlier steps doesn't shift the end of the segment.
        if (last) {
            step.time = parts.back().time;
            step.lng = TimeBefore(step.time, prev);
            PlaceLastStep(step);
        } else {
            // Doubles hold every 32-bit millisecond value exactly, where floats would round large
            // ones. A path time before the previous step gives a gap of zero rather than wrapping,
            // and length and end time stop at the largest 32-bit value.
            const double t0 = parts[i - 1].time, t1 = parts[i].time;
            const double t = std::trunc(t0 + u * (t1 - t0));
            const double gap = std::max(0.0, t - static_cast<double>(prev));
            const double length = std::trunc(static_cast<double>(step.tF) * gap);
            step.lng = length > 4294967295.0 ? 0xffffffffu : static_cast<uint32_t>(std::max(0.0, length));
            step.time = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(prev) + step.lng, 0xffffffffu));
            m_humanoid->PlaceFootStepByDirection(step, segment.direction, false, segment.direction, segment.moveStyle);
        }
        step.field = parts[i].field;
        prev = step.time;
    }
}

// Lays one step for each part, timed by that part and placed on its field, so nothing has to be
// fitted afterwards. Only the step on the last part takes the stop or the coming move into
// account.
void TactHumanoidAnimPlanner::PlanStairsSteps()
{
    const std::vector<SegPart>& parts = segment.parts;
    if (parts.size() < 2 || !m_humanoid)
        return;
    numStepsInSegment = 0;
    m_firstPlanned = steps.Count();
    for (size_t i = 1; i < parts.size(); ++i) {
        const int kind = parts[i].movementKind;
        const H::StepParams p = m_humanoid->GetStepParams(currentLeg, kind, kind, segment.moveStyle, 1.0f);
        if (!p.folder)
            break;
        auto step = m_humanoid->CreateFootStep(p.folder, parts[i].position, currentLeg, parts[i].time,
                                               TimeBefore(parts[i].time, parts[i - 1].time), segment.bodyRot,
                                               segment.moveStyle, kind, 0, parts[i].field);
        step->tF = 1.0f;
        step->flags |= 1;
        step->playSound = true;
        if (i + 1 < parts.size())
            m_humanoid->PlaceFootStepByDirection(*step, segment.direction, false, segment.direction,
                                                 segment.moveStyle);
        else
            PlaceLastStep(*step);
        Queue(std::move(step));
        ++numStepsInSegment;
    }
}

// Moves a foot from the field's position to the ladder's rungs, on the axis and side that the
// ladder kind gives. For each kind the two climbing directions differ by 50 in height and 25
// sideways, as the same field is reached from opposite ends of the move.
Vector3 TactHumanoidAnimPlanner::LadderStepOffset(const SFieldId& field, int direction) const
{
    Vector3 p(0, 0, 0);
    if (!m_unit || !m_unit->GetFieldPosition(field, p))
        return p;
    switch (segment.ladderInfo) {
    case 1: return direction == 2 ? Vector3(p.x, p.y - 25.0f, p.z + 37.5f) : Vector3(p.x, p.y, p.z - 12.5f);
    case 2: return direction == 6 ? Vector3(p.x, p.y - 25.0f, p.z + 12.5f) : Vector3(p.x, p.y, p.z - 37.5f);
    case 3: return direction == 0 ? Vector3(p.x + 25.0f, p.y, p.z + 12.5f) : Vector3(p.x, p.y, p.z - 37.5f);
    case 4: return direction == 4 ? Vector3(p.x + 25.0f, p.y, p.z + 37.5f) : Vector3(p.x, p.y, p.z - 12.5f);
    default: return p;
    }
}

// Splits the segment into an approach, rung steps on every second part and an exit. Climbing up an
// even ladder of length 12 with 13 parts and nothing before or after, first is 4 and last is 8.
// The rungs then lie on parts 3, 5 and 7 if the unit already faces the ladder's direction, or on 5
// and 7 if it doesn't.
void TactHumanoidAnimPlanner::PlanLadderClimb()
{
    const std::vector<SegPart>& parts = segment.parts;
    const int count = static_cast<int>(parts.size());
    if (count < 2 || !m_humanoid)
        return;
    Ladder ladder;
    ladder.rung = Folder(H::LADDER);
    const bool plain = !ladder.rung;   // walking up a ladder: no approach or exit
    if (plain)
        ladder.rung = Folder(H::WALK_MIL);
    if (!ladder.rung)
        return;
    numStepsInSegment = 0;
    m_firstPlanned = steps.Count();
    ladder.direction = segment.direction;
    ladder.up = segment.goesUp;
    ladder.heading = DirectionToAngle(segment.direction) + (ladder.up ? 0.0f : 180.0f);
    int length = count - 1, before = 0, after = 0;
    // Without a known extent the segment is taken as the whole ladder, which brings in both the
    // approach and the exit.
    if (!m_unit->GetLadderExtent(parts.front().field, parts.back().field, segment.direction, length, before, after))
        length = count - 1, before = after = 0;
    ladder.odd = (length & 1) != 0;
    ladder.half = (ladder.odd ? length - 1 : length) / 2;
    const int v = ladder.odd ? 5 : 4;
    bool approach, exit;
    int first, last;
    // before and after tell how much of the ladder lies outside this segment. Enough of it before
    // means that the unit is already climbing and needs no approach; enough after means that a
    // later segment will do the exit.
    if (ladder.up) {
        approach = before < 2;
        exit = after < v;
        first = before > 1 ? 2 : 4 - before;
        last = after < v ? count + after - v - 1 : count - 1;
    } else {
        approach = ladder.odd ? before < 5 : before < 4;
        exit = after < 2;
        first = approach ? (ladder.odd ? 7 : 6) - before : 2;
        last = after > 1 ? count - 1 : count + after - 3;
    }
    if (plain)
        approach = exit = false;
    if (approach)
        PlanLadderApproach(ladder, first);
    int s = first;
    if (first < count && last >= first) {
        if (segment.direction == info.lastDir)
            s = first > 0 ? first - 1 : first < count - 1 ? first + 1 : first;
        else
            s = first < count - 1 ? first + 1 : first >= 1 ? first - 1 : first;
    }
    if (segment.direction != info.lastDir && !approach && last >= s)
        SwapLastStepLegs();
    int rungs = 0;
    for (int k = std::max(s, 0); k <= last && k < count && rungs < 9999; k += 2, ++rungs) {
        const SegPart& part = parts[static_cast<size_t>(k)];
        // The first rung step begins at part first - 2, the time at which the approach step ends,
        // so the two join without a gap.
        const int from = rungs == 0 ? std::max(first - 2, 0) : k - 2;
        auto step = m_humanoid->CreateFootStep(ladder.rung, LadderStepOffset(part.field, segment.direction),
                                               currentLeg, part.time,
                                               TimeBefore(part.time, parts[static_cast<size_t>(from)].time),
                                               ladder.heading, 0, 1, 0, part.field);
        step->tF = 1.0f;
        step->ladderInfo = segment.ladderInfo;
        step->playSound = true;
        SetAnimParamInt(step->params, SubjectParams::Get().WEAPON_TYPE, 1);
        m_humanoid->PlaceFootStep(*step, ladder.heading, false, ladder.heading, 0);
        Queue(std::move(step));
        ++numStepsInSegment;
    }
    if (exit)
        PlanLadderExit(ladder, last);
}


// Replaces the queue with a pair standing on the first field, turns it to the ladder if needed and
// adds one step onto the rungs. When part of the ladder is already behind, the start is moved back
// in time: going up with index 3 instead of 4, it begins at part time -1.
void TactHumanoidAnimPlanner::PlanLadderApproach(const Ladder& ladder, int index)
{
    const std::vector<SegPart>& parts = segment.parts;
    const int count = static_cast<int>(parts.size());
    const int e = ladder.up ? 4 : ladder.odd ? 7 : 6;
    const uint32_t x = index == e ? parts[0].time : segment.PartTime(-(e - index));
    uint32_t t = index - 2 < 0 ? x : segment.PartTime(index - 2);
    float weight = 1.0f;
    if (index - 2 >= count) {
        // An approach that ends beyond the segment's parts gets a smaller weight: going up with 2
        // parts and index 4, g is 1 and the weight 1 - 1 / 2 = 0.5.
        const int g = index - count - 1;
        weight = e - 2 != 0 ? 1.0f - static_cast<float>(g) / static_cast<float>(e - 2) : 1.0f;
    }
    CAnimType* walk = Folder(H::WALK_MIL);
    if (parts[0].movementKind == 1 && Folder(H::WALK_CIV))
        walk = Folder(H::WALK_CIV);
    CAnimType* rung = Folder(H::LADDER) ? Folder(H::LADDER) : Folder(H::WALK_CIV);
    if (!walk || !rung)
        return;
    // Read before the queue is emptied below, since the direction comes from the newest step.
    const int current = !steps.IsEmpty() && steps.Last()->uDir >= 0 ? steps.Last()->uDir : ladder.direction;
    currentLeg = ladder.up ? 1 : (ladder.half % 2 == 0 ? 1 : 0);
    steps.DeleteAll();
    for (int i = 0; i < 2; ++i) {
        auto step = m_humanoid->CreateFootStepByDirection(walk, parts[0].position, currentLeg, x, 0, current, 0, 1, 0,
                                                          parts[0].field);
        m_humanoid->PlaceFootStepByDirection(*step, current, false, current, 0);
        Queue(std::move(step));
    }
    uint32_t turned = x;
    if (index == e && current != ladder.direction) {
        // The turn takes two thirds of the approach going up and one third going down, and the
        // step gets the rest. From 1000 to 1900 going up, the turn ends at 1600 and the step lasts
        // 300 ms.
        turned = x + static_cast<uint32_t>((t > x ? t - x : 0) * (ladder.up ? 2.0 / 3.0 : 1.0 / 3.0));
        TurnInPlace(current, ladder.direction, parts[0].field, x, turned - x, true, 0, 1, 0);
    }
    const int ahead = std::min(ladder.odd && !ladder.up ? 3 : 2, count - 1);
    const SFieldId& field = parts[static_cast<size_t>(ahead)].field;
    auto step = m_humanoid->CreateFootStep(rung, LadderStepOffset(field, segment.direction), currentLeg, t,
                                           TimeBefore(t, turned), ladder.heading, 0, 1, 0, field);
    step->aMK = weight;
    step->ladderInfo = segment.ladderInfo;
    step->lAnim = 1;
    step->playSound = true;
    m_humanoid->PlaceFootStep(*step, ladder.heading, false, ladder.heading, 0);
    Queue(std::move(step));
}

// Brings the unit from the rungs to a standing pair on the last field. When too few parts remain,
// the end goes past the segment and the weight falls: an even ladder going up with 13 parts and
// index 9 gives g = 1, an end at part time 13 and a weight of 0.75.
void TactHumanoidAnimPlanner::PlanLadderExit(const Ladder& ladder, int index)
{
    const std::vector<SegPart>& parts = segment.parts;
    const int count = static_cast<int>(parts.size());
    CAnimType* stand = Folder(H::STAND_MIL);
    if (!stand)
        return;
    const int f = ladder.up ? (ladder.odd ? 5 : 4) : 2;
    const float heading = DirectionToAngle(segment.direction) + (ladder.up ? 0.0f : 180.0f);
    const uint32_t start = segment.PartTime(index);
    uint32_t end = parts.back().time;
    float weight = 1.0f;
    if (index + f >= count) {
        const int g = index + f - count + 1;
        end = segment.PartTime(count - 1 + g);
        weight = 1.0f - static_cast<float>(g) / static_cast<float>(f);
    }
    // The queue is rebuilt when the exit would begin before the segment, or when the newest two
    // steps run against the climb, the newer lower going up or higher going down. A single rung
    // step of no length then gives the exit something to start from.
    bool restart = index < 0;
    if (!restart && steps.Count() >= 2) {
        const float newest = steps.Last()->pos.z, before = steps.At(steps.Count() - 2)->pos.z;
        restart = ladder.up ? newest < before : newest > before;
    }
    if (restart) {
        steps.DeleteAll();
        currentLeg = ladder.up && ladder.half % 2 == 0 ? 0 : 1;
        const int back = std::max(0, std::min(count - 1, count - 1 - f));
        const SFieldId& field = parts[static_cast<size_t>(back)].field;
        auto step = m_humanoid->CreateFootStep(ladder.rung, LadderStepOffset(field, segment.direction), currentLeg,
                                               start, 0, ladder.heading, 0, 1, 0, field);
        step->lAnim = 2;
        step->ladderInfo = segment.ladderInfo;
        m_humanoid->PlaceFootStep(*step, ladder.heading, false, ladder.heading, 0);
        Queue(std::move(step));
    }
    for (int i = 0; i < 2; ++i) {
        const uint32_t time = restart && i == 0 ? start : end;
        // Only one foot of the pair moves during the exit. After a restart the first stands at
        // once and the second takes the time; otherwise the first moves and the second is there at
        // the end with no length.
        const uint32_t length = restart ? (i == 0 ? 0 : TimeBefore(end, start)) : (i == 0 ? TimeBefore(end, start) : 0);
        auto step = m_humanoid->CreateFootStep(stand, parts.back().position, currentLeg, time, length, heading, 0, 0, 0,
                                               parts.back().field);
        step->lAnim = 2;
        step->ladderInfo = segment.ladderInfo;
        step->aMK = weight;
        step->playSound = true;
        m_humanoid->PlaceFootStep(*step, heading, false, heading, 0);
        Queue(std::move(step));
        ++numStepsInSegment;
    }
}

// ---- keeping plan and steps consistent

void TactHumanoidAnimPlanner::CheckReplan()
{
    if (!m_unit)
        return;
    const int first = m_unit->GetFirstPlanIndex();
    const int end = first + m_unit->GetPlanCount();
    auto inQueue = [&](int index) { return index >= first && index < end; };
    if (info.lastPA == MOVE && info.lastPN >= 0) {
        SPlannerPlan atEnd;
        const std::vector<SegPart>& parts = segment.parts;
        // A cheap test before comparing plan by plan: the queue ends where it did at the last
        // check, and the segment's last plan has the same direction and field. A plan's field is
        // where it starts, so it is compared with the last part but one.
        bool unchanged = end == info.lastPN + 1 && segment.endPlan <= end - 1;
        if (unchanged && inQueue(segment.endPlan)) {
            unchanged = m_unit->GetPlan(segment.endPlan, atEnd) && atEnd.direction == segment.direction &&
                        parts.size() >= 2 && atEnd.field == parts[parts.size() - 2].field;
        }
        if (!unchanged) {
            int i = m_unit->GetCurrentPlanIndex();
            bool mismatch = false;
            for (int guard = 0; guard < MAX_COMPARED && i <= segment.endPlan && inQueue(i); ++guard, ++i) {
                // Part 0 is the segment's start, so plan i runs from part i - startPlan to the one
                // after it. With startPlan 3, plan 5 must end at the time of part 3 and start on
                // the field of part 2.
                const int partIndex = i - segment.startPlan + 1;
                if (partIndex < 1 || partIndex >= static_cast<int>(parts.size()))
                    break;
                SPlannerPlan plan;
                const bool matches = m_unit->GetPlan(i, plan) && plan.action == MOVE &&
                                     plan.direction == segment.direction &&
                                     Ms(GetSpanEndTick(plan.span)) == parts[static_cast<size_t>(partIndex)].time &&
                                     plan.field == parts[static_cast<size_t>(partIndex - 1)].field;
                if (!matches) {
                    CutPlanAt(i);
                    mismatch = true;
                    break;
                }
            }
            if (!mismatch) {
                SPlannerPlan next;
                // The plans still there all match. Stopping short of the segment's end means that
                // its later plans have gone, so the steps are cut; otherwise a move newly appended
                // behind the segment turns its stop into a passage.
                if (i != segment.endPlan + 1 && segment.endPlan > 0)
                    CutPlanAt(i - 1);
                else if (info.lastPN < end - 1 && info.movePTP >= 0 && m_unit->GetPlan(info.movePTP + 1, next) &&
                         next.action == MOVE)
                    ContinueIntoNextPlan();
            }
        }
    }
    info.lastPN = end - 1;
}

// Ends the planned steps at the start of the given plan and makes the newest one finish there, on
// the field where that plan begins. On ladders the position is left alone, as it was set from the
// rungs.
void TactHumanoidAnimPlanner::CutPlanAt(int index)
{
    SPlannerPlan plan;
    if (!m_unit || !m_unit->GetPlan(index, plan))
        return;
    const uint32_t t = Ms(plan.timeStart);
    steps.TruncateSteps(t, Now());
    steps.ClearProcessed();
    // PlanMove refuses plans up to movePTP, so this lets the given plan be planned again.
    info.movePTP = index - 1;
    if (steps.Count() < 2)
        return;
    FootStep& newest = *steps.Last();
    const FootStep& before = *steps.At(steps.Count() - 2);
    newest.time = t;
    newest.lng = TimeBefore(t, before.time);
    currentLeg = Leg(newest);
    if (segment.ladderInfo == 0 && m_humanoid) {
        Vector3 pos;
        if (PlanPosition(plan.field, plan.prevShapeId, pos))
            newest.uPos = pos;
        const bool lateral = plan.action == MOVE && plan.direction >= 0 && plan.direction <= 7;
        m_humanoid->PlaceFootStep(newest, segment.bodyRot, lateral, PlanDirectionAngle(plan.direction),
                                  plan.moveStyle);
    }
    // currentLeg was set to the newest step's leg above, so the next step takes the other one.
    ToggleLeg();
    segment.TruncateAtPlan(index - 1);
}

// Changes the newest step from a stop into a step that leads on, by giving it the next plan's
// kind, posture and style and placing it toward that direction. movePTP is left unchanged, so the
// appended plan is still planned as a segment of its own.
void TactHumanoidAnimPlanner::ContinueIntoNextPlan()
{
    FootStep* newest = steps.Last();
    SPlannerPlan at, next;
    if (!newest || !m_humanoid || !m_unit->GetPlan(info.movePTP, at) || !m_unit->GetPlan(info.movePTP + 1, next))
        return;
    if (TimeDiff(Now(), subjectmath::StartOf(*newest)) > 0)
        ClearQueue(0);
    newest->mS = next.movementKind;
    newest->sS = next.posture;
    newest->mSty = next.moveStyle;
    m_humanoid->PlaceFootStepByDirection(*newest, at.direction, true, next.direction, next.moveStyle);
    newest->chn = true;
    info.movePTS = false;
}

// ---- turning on the spot

void TactHumanoidAnimPlanner::TurnInPlace(int from, int to, const SFieldId& field, uint32_t start, uint32_t length,
                                          bool keepUpperBody, int posture, int movementKind, int moveStyle)
{
    if (!steps.IsEmpty() && steps.Last()->uDir >= 0)
        from = steps.Last()->uDir;
    if (from == to || to < 0 || to > 7 || !m_humanoid)
        return;
    length = SpanFrom(start, length);
    CAnimType* turn = Folder(H::TURN_MIL);
    CAnimType* stand = Folder(H::STAND_MIL);
    if (!turn || !stand || posture < 0 || posture > 2)
        return;
    const float angle = FoldDeg(DirectionToAngle(to) - PlanDirectionAngle(from));
    if (posture == 2) {
        FootStep* old = steps.Last();
        if (!old)
            return;
        ComputeBodyTilt(*old);
        auto step = m_humanoid->CreateFootStepByDirection(Folder(H::PRONE) ? Folder(H::PRONE) : stand, old->uPos,
                                                          currentLeg, start + length, length, to, moveStyle, 4, 2,
                                                          old->field);
        m_humanoid->PlaceFootStepByDirection(*step, to, false, to, moveStyle);
        ComputeStepHeight(*step);
        ComputeBodyTilt(*step);
        m_humanoid->CutQueueIndexAt(start, 0);
        // The request is built from the old step, so the queue may be emptied only after it. Both
        // tilts are worked out first for the same reason.
        m_humanoid->AddProneTurnRequest(turn, *old, *step, angle, start, length);
        step->proc = true;
        steps.DeleteAll();
        Queue(std::move(step));
        return;
    }
    if (steps.Count() < 2)
        return;
    Vector3 pos;
    SPlannerPlan current;
    const int shape = m_unit && m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), current) ? current.shapeId : 0;
    if (!PlanPosition(field, shape, pos))
        pos = steps.Last()->uPos;
    // A kneeling turn is built from the first new step, which therefore has to be leg 0.
    if (posture == 1)
        currentLeg = 0;
    std::unique_ptr<FootStep> fresh[2];
    for (int i = 0; i < 2; ++i) {
        // The feet move one after the other: from 1000 with a length of 600, the first comes down
        // at 1300 and the second at 1600, each taking 300.
        fresh[i] = m_humanoid->CreateFootStepByDirection(stand, pos, currentLeg, start + (i == 0 ? length / 2 : length),
                                                         length / 2, to, moveStyle, 0, posture, field);
        m_humanoid->PlaceFootStepByDirection(*fresh[i], to, false, to, moveStyle);
        ComputeStepHeight(*fresh[i]);
        fresh[i]->proc = true;
        fresh[i]->playSound = true;
        ToggleLeg();
    }
    // References into the queue, valid until DeleteAll below; the requests that read them have to
    // be added before it.
    const FootStep& a = *steps.At(steps.Count() - 2);
    const FootStep& b = *steps.Last();
    m_humanoid->CutQueueIndexAt(start, 0);
    if (posture == 0) {
        if (!keepUpperBody) {
            m_humanoid->CutQueueIndexAt(start, 1);
            m_humanoid->AddCarryBlendRequest(Leg(b), Leg(*fresh[1]), b.pos.z - a.pos.z,
                                             fresh[1]->pos.z - fresh[0]->pos.z, CarriedWeaponClass(), 0, false, false,
                                             start, length, false);
        }
        m_humanoid->AddTurnStepRequest(turn, a, b, *fresh[0], *fresh[1], angle, start, length);
    } else {
        const float heightOld = GroundHeightAhead(b) - a.pos.z;
        const float heightNew = GroundHeightAhead(*fresh[1]) - fresh[0]->pos.z;
        m_humanoid->AddKneelTurnRequest(turn, a, *fresh[0], heightOld, heightNew, angle, start, length);
    }
    (void)movementKind;
    steps.DeleteAll();
    steps.Append(std::move(fresh[0]));
    steps.Append(std::move(fresh[1]));
}

// ---- step height, tilt and sound

void TactHumanoidAnimPlanner::ComputeStepHeight(FootStep& step)
{
    if (step.zCom)
        return;
    step.zCom = true;
    if (step.ladderInfo != 0 || !m_unit)
        return;
    const bool stairs = m_unit->IsStairs(step.field);
    if (IsCrawlOrProneStep(step)) {
        float z;
        if (m_unit->GetGroundHeight(step.uPos, step.field, z))
            step.pos = Vector3(step.uPos.x, step.uPos.y, z + 5.0f + (stairs ? 20.0f : 0.0f));
        return;
    }
    const float scale = m_humanoid && UnitSubraceKind(m_humanoid->GetUnit()) == 10 ? 2.0f : 1.0f;
    static const float corners[4][2] = {{9, 13}, {-9, 13}, {7, -13}, {-7, -13}};
    bool found = false;
    float highest = 0.0f;
    for (const auto& c : corners) {
        float z;
        if (m_unit->GetGroundHeight(Corner(c[0] * scale, c[1] * scale, step.bRot, step.pos), step.field, z)) {
            highest = found ? std::max(highest, z) : z;
            found = true;
        }
    }
    if (found)
        step.pos.z = highest + 5.0f;
}

// Samples six points around the unit and fits two tilts. The half from y 0 to -80 gives rotB; the
// half from 80 to 0 gives rotUB relative to it. With ground at 80 under the points at -80 and at 0
// elsewhere, rotB pitches 45 degrees and rotUB -45, which brings the other half level again.
void TactHumanoidAnimPlanner::ComputeBodyTilt(FootStep& step)
{
    if (step.rotComp)
        return;
    step.rotComp = true;
    if (!m_unit)
        return;
    const bool stairs = m_unit->IsStairs(step.field);
    static const float points[6][2] = {{-35, 80}, {35, 80}, {-35, 0}, {35, 0}, {-35, -80}, {35, -80}};
    float z[6];
    for (int i = 0; i < 6; ++i) {
        // A point without ground counts as level with the unit, so a missing field doesn't tip the
        // body.
        z[i] = step.uPos.z;
        float g;
        if (m_unit->GetGroundHeight(Corner(points[i][0], points[i][1], step.bRot, step.uPos), step.field, g))
            z[i] = g + (stairs ? 20.0f : 0.0f);
    }
    const float backPitch = std::atan2(std::max(z[4], z[5]) - std::max(z[2], z[3]), 80.0f);
    const float backRoll = std::atan2(std::max(z[3], z[5]) - std::max(z[2], z[4]), 35.0f);
    step.rotB.FromEulerXYZ(backPitch, backRoll, step.bRot);
    const float frontPitch = std::atan2(std::max(z[2], z[3]) - std::max(z[0], z[1]), 80.0f) - backPitch;
    const float frontRoll = std::atan2(std::max(z[1], z[3]) - std::max(z[0], z[2]), 35.0f) - backRoll;
    step.rotUB.FromEulerXYZ(frontPitch, frontRoll, 0.0f);
}

// Measures the height 50 units along local -y from the step, using a temporary step so that the
// real one's height and zCom stay untouched. Where no ground is found, the step's own height comes
// back.
float TactHumanoidAnimPlanner::GroundHeightAhead(const FootStep& step)
{
    FootStep probe;
    probe.bRot = step.bRot;
    probe.field = step.field;
    probe.pos = Corner(0.0f, -50.0f, step.bRot, step.pos);
    probe.uPos = probe.pos;
    ComputeStepHeight(probe);
    return probe.pos.z;
}

void TactHumanoidAnimPlanner::PlayStepSound(FootStep& step)
{
    if (!step.playSound || step.soundPlayed || IsCrawlOrProneStep(step))
        return;
    // Set before the unit is tested for being noticed, so a step taken unnoticed doesn't sound
    // late when the unit comes into view.
    step.soundPlayed = true;
    if (!m_unit || !m_unit->IsNoticed() || step.matId >= 0)
        return;
    static const Vector3 probes[5] = {Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                      Vector3(0, -1, 0)};
    // Off ladders the surface is looked for straight below the foot; on ladder kinds 1 to 4 along
    // +x, -x, +y and -y, where the rungs are.
    const int kind = step.ladderInfo >= 1 && step.ladderInfo <= 4 ? step.ladderInfo : 0;
    const int material = m_unit->GetSurfaceMaterial(step.pos, probes[kind], 100.0f);
    if (material < 0)
        return;
    step.matId = material;
    SPlannerPlan plan;
    const int movementKind = m_unit->GetPlan(m_unit->GetCurrentPlanIndex(), plan) ? plan.movementKind : 0;
    m_unit->PlayStepSound(material, movementKind);
}
