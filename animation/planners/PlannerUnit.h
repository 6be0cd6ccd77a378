#pragma once

// What the unit animation planners read of the tactical unit they animate: its queue of atomic
// plans, the offset of its footprint for a plan, and of the map the position, ladder kind and
// stairs flag of a field, and a segment cast against the collision objects of the unit's scene.
// The tactical unit implements it; tests script one. Main thread only.

#include "game/items/SFieldId.h"
#include "game/tact/TactUtils.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>

// One atomic plan as the planners see it.
struct SPlannerPlan
{
    static constexpr int ACTION_MOVE = 6;

    int action = 0;
    int direction = -1;       // the stance direction, 0..7
    int moveStyle = 0;
    int movementKind = 0;
    SFieldId field;           // where the plan starts
    SFieldId target;          // where a move ends
    int32_t timeStart = 0;    // game ticks
    STickSpan span;           // the ticks the plan takes
    int shapeId = 0;
};

class IPlannerUnit
{
public:
    virtual ~IPlannerUnit() = default;
    virtual int GetPlanCount() const = 0;
    virtual bool GetPlan(int index, SPlannerPlan& out) const = 0;   // false outside the queue
    // Where on its field the unit's footprint puts it for the plan.
    virtual Vector3 GetShapeOffset(int planIndex) const = 0;
    // False for a field the map does not know (or the invalid position).
    virtual bool GetFieldPosition(const SFieldId& field, Vector3& out) const = 0;
    virtual int GetLadderKind(const SFieldId& field) const = 0;     // 0 none, 1..4
    virtual bool IsStairs(const SFieldId& field) const = 0;
    // The nearest hit of the segment on the scene's collision objects; false without a scene or hit.
    virtual bool IntersectScene(const Vector3& from, const Vector3& to, Vector3& hit) const = 0;
};
