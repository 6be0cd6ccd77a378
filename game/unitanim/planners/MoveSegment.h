#pragma once

// A run of consecutive move plans of a unit in one direction, move style and movement kind, over
// the same kind of ground (plain, stairs, or one ladder kind), as the points the body passes with
// their times and distances. Built from the unit's plan queue and cut when the plans change.

#include "game/unitanim/planners/PlannerUnit.h"

#include <cstdint>
#include <vector>

struct SegPart
{
    SFieldId field;
    Vector3 position{0, 0, 0};
    uint32_t time = 0;           // ms
    int direction = -1;
    int movementKind = 0;
    int planIndex = -1;
    int shapeId = 0;
    float distance = 0.0f;       // from the previous part
    float pathLength = 0.0f;
    uint32_t cumTime = 0;        // ms from the first part
};

class MoveSegment
{
public:
    // The last move plan of the run from plan index, or -1 without a unit or such a plan.
    int Build(const IPlannerUnit* unit, int planIndex);
    // Cuts the run after the plan; a plan before the run empties it (and answers 0).
    int TruncateAtPlan(int planIndex);
    void AddPart(const SegPart& part);
    void Clear();
    // A part's time, or one extrapolated by whole gaps of the first two parts before the first or
    // after the last (held within the clock); 0 with fewer than two parts.
    uint32_t PartTime(int index) const;
    // After the parts were read from a save: distances, times and the goes-up flag anew.
    void Recompute();

    std::vector<SegPart> parts;
    int startPlan = 0;
    int endPlan = 0;
    int direction = -1;
    int moveStyle = 0;
    float bodyRot = 0.0f;        // degrees of the direction
    float totalLength = 0.0f;
    uint32_t totalTime = 0;
    int ladderInfo = 0;
    bool isStairs = false;
    bool goesUp = false;

private:
    void ComputeGoesUp();
};
