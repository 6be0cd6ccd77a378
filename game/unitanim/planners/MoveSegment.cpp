/*
 * Gathers a unit's run of matching move plans into points with running distance and time. Build
 * settles the ground kind from the first plan, then walks the plans until one differs, adding each
 * plan's start field through AddPart, and closes with the last plan's target. A part carries the
 * index of the plan that arrives at it, and TruncateAtPlan relies on that to cut the run without
 * rebuilding it.
 */
#include "game/unitanim/planners/MoveSegment.h"

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "game/tact/scene/CAnimationLink.h"

#include <cmath>

namespace {

constexpr int MAX_PLANS = 100000;
// The map's position of a field that is not on it.
constexpr float INVALID_POSITION = -15000000.0f;

bool PlacedField(const IPlannerUnit& unit, const SFieldId& field, Vector3& out)
{
    return unit.GetFieldPosition(field, out) && out.x > INVALID_POSITION && out.y > INVALID_POSITION &&
           out.z > INVALID_POSITION;
}

// Directions 4 apart are opposite, so each pair covers both ways along the ladder; a ladder
// crossed in another direction does not count as one.
bool LadderFitsDirection(int kind, int direction)
{
    if (kind == 3 || kind == 4)
        return direction == 0 || direction == 4;
    if (kind == 1 || kind == 2)
        return direction == 2 || direction == 6;
    return false;
}

} // namespace

void MoveSegment::Clear()
{
    parts.clear();
    parts.reserve(32);
    direction = -1;
    bodyRot = 0.0f;
    totalLength = 0.0f;
    totalTime = 0;
    startPlan = endPlan = 0;
    isStairs = false;
    ladderInfo = 0;
    goesUp = false;
}

void MoveSegment::AddPart(const SegPart& part)
{
    SegPart p = part;
    if (parts.empty()) {
        p.distance = p.pathLength = 0.0f;
        p.cumTime = 0;
    } else {
        // The incoming distances are overwritten. Points (0,0,0), (3,4,0) and (3,4,12) give
        // distances 0, 5, 12 and path lengths 0, 5, 17, while cumTime counts from the first part,
        // not the previous one.
        const SegPart& prev = parts.back();
        const float dx = p.position.x - prev.position.x, dy = p.position.y - prev.position.y,
                    dz = p.position.z - prev.position.z;
        p.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        p.pathLength = prev.pathLength + p.distance;
        p.cumTime = TimeBefore(p.time, parts.front().time);
    }
    totalLength = p.pathLength;
    totalTime = p.cumTime;
    parts.push_back(p);
}

void MoveSegment::Recompute()
{
    // Swapping the list out lets AddPart start from an empty one; direction and ladderInfo must
    // already be set for the fallback in ComputeGoesUp.
    std::vector<SegPart> read;
    read.swap(parts);
    totalLength = 0.0f;
    totalTime = 0;
    for (const SegPart& part : read)
        AddPart(part);
    ComputeGoesUp();
}

void MoveSegment::ComputeGoesUp()
{
    goesUp = false;
    if (parts.empty())
        return;
    const float first = parts.front().position.z, last = parts.back().position.z;
    if (first != last) {
        goesUp = first < last;
        return;
    }
    // With both ends level, ladder kind and direction decide: kind 1 goes up in direction 2 and
    // not in 6.
    goesUp = (ladderInfo == 1 && direction == 2) || (ladderInfo == 2 && direction == 6) ||
             (ladderInfo == 3 && direction == 0) || (ladderInfo == 4 && direction == 4);
}

int MoveSegment::Build(const IPlannerUnit* unit, int planIndex)
{
    Clear();
    SPlannerPlan first;
    if (!unit || !unit->GetPlan(planIndex, first))
        return -1;
    direction = first.direction;
    moveStyle = first.moveStyle;
    bodyRot = DirectionToAngle(direction);
    // The target is asked too, so a plan that steps onto a ladder from beside it can count as a
    // ladder move.
    int ladder = unit->GetLadderKind(first.field);
    if (ladder == 0)
        ladder = unit->GetLadderKind(first.target);
    const bool ladderTest = LadderFitsDirection(ladder, direction);
    ladderInfo = ladderTest ? ladder : 0;
    if (!ladderTest)
        isStairs = unit->IsStairs(first.target);

    startPlan = endPlan = planIndex;
    int previousKind = first.movementKind;
    const int end = unit->GetFirstPlanIndex() + unit->GetPlanCount();
    // The first plan passes through the same tests, so one that is no move ends the loop at once
    // and Build answers -1.
    for (int guard = 0; endPlan < end && guard < MAX_PLANS; ++guard) {
        SPlannerPlan plan;
        if (!unit->GetPlan(endPlan, plan) || plan.action != SPlannerPlan::ACTION_MOVE ||
            plan.direction != first.direction || plan.moveStyle != first.moveStyle ||
            plan.movementKind != first.movementKind)
            break;
        if (ladderTest) {
            // Either end on the ladder is enough, which keeps the plans getting on and off in the
            // run.
            const int kind = unit->GetLadderKind(plan.field);
            if (kind != ladderInfo && unit->GetLadderKind(plan.target) != ladderInfo)
                break;
        } else if (unit->IsStairs(plan.target) != isStairs) {
            break;
        }
        SegPart part;
        part.field = plan.field;
        // A field the map does not place ends the run before it.
        if (!PlacedField(*unit, plan.field, part.position))
            break;
        const Vector3 offset = unit->GetShapeOffset(endPlan);
        part.position = Vector3(part.position.x + offset.x, part.position.y + offset.y, part.position.z + offset.z);
        part.time = TicksToAnimMs(static_cast<float>(plan.timeStart));
        part.direction = first.direction;
        part.movementKind = previousKind;
        // The plan that arrives here: a run of plans 5 to 7 gives parts 4, 5, 6 and a closing part
        // 7.
        part.planIndex = endPlan - 1;
        part.shapeId = plan.shapeId;
        AddPart(part);
        previousKind = plan.movementKind;
        ++endPlan;
    }
    --endPlan;
    if (endPlan < startPlan) {
        Clear();
        return -1;
    }
    SPlannerPlan last;
    unit->GetPlan(endPlan, last);
    SegPart part;
    part.field = last.target;
    if (PlacedField(*unit, last.target, part.position)) {
        const Vector3 offset = unit->GetShapeOffset(endPlan);
        part.position = Vector3(part.position.x + offset.x, part.position.y + offset.y, part.position.z + offset.z);
        part.time = TicksToAnimMs(static_cast<float>(GetSpanEndTick(last.span)));
        part.direction = first.direction;
        part.movementKind = last.movementKind;
        part.planIndex = endPlan;
        part.shapeId = last.shapeId;
        AddPart(part);
    }
    if (ladderInfo != 0)
        ComputeGoesUp();
    return endPlan;
}

int MoveSegment::TruncateAtPlan(int planIndex)
{
    if (planIndex < startPlan) {
        Clear();
        return 0;
    }
    if (planIndex >= endPlan)
        return endPlan;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].planIndex == planIndex) {
            if (i + 1 < parts.size()) {
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, parts.end());
                // The last kept part's running values are the new totals. Cutting the run 5 to 7
                // at 6 keeps parts 4, 5 and 6.
                totalLength = parts.back().pathLength;
                totalTime = parts.back().cumTime;
            }
            break;
        }
    endPlan = planIndex;
    return endPlan;
}

uint32_t MoveSegment::PartTime(int index) const
{
    const int count = static_cast<int>(parts.size());
    if (count < 2)
        return 0;
    // Signed 64-bit arithmetic lets a result fall below zero before it is clamped. With parts at
    // 1000, 1400 and 1900 the gap is 400: index -1 gives 600, index 3 gives 2300 and index -3
    // gives 0.
    const int64_t delta = TimeDiff(parts[1].time, parts[0].time);
    int64_t t;
    if (index < 0)
        t = static_cast<int64_t>(parts[0].time) + index * delta;
    else if (index >= count)
        t = static_cast<int64_t>(parts.back().time) + (index - count + 1) * delta;
    else
        t = parts[static_cast<size_t>(index)].time;
    return t < 0 ? 0u : t > 0xffffffffll ? 0xffffffffu : static_cast<uint32_t>(t);
}
