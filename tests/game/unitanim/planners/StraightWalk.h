#pragma once

// A unit walking along +x over a flat map of 50-unit fields in one row: one move plan per field
// (a fixed number of ticks each), then standing on the last field for ever. The planner bench and
// the planner record harness walk their planners with it; `current` is the plan the unit is in.

#include "game/unitanim/planners/PlannerUnit.h"

#include <cmath>
#include <vector>

namespace plantest {

class StraightWalk : public IPlannerUnit
{
public:
    StraightWalk(int fields, int row, int ticksPerField)
    {
        for (int i = 0; i < fields; ++i) {
            SPlannerPlan plan;
            plan.action = SPlannerPlan::ACTION_MOVE;
            plan.direction = plan.prevDirection = 2;
            plan.movementKind = 3;
            plan.field.x = i, plan.field.y = row;
            plan.target.x = i + 1, plan.target.y = row;
            plan.timeStart = plan.span.start = ticksPerField * i;
            plan.timeLength = plan.span.length = ticksPerField;
            plans.push_back(plan);
        }
        SPlannerPlan rest = plans.back();
        rest.action = 3;
        rest.field = rest.target;
        rest.timeStart = rest.span.start = ticksPerField * fields;
        rest.timeLength = rest.span.length = TICK_INFINITE;
        plans.push_back(rest);
    }
    int GetPlanCount() const override { return static_cast<int>(plans.size()); }
    bool GetPlan(int index, SPlannerPlan& out) const override
    {
        if (index < 0 || index >= GetPlanCount())
            return false;
        out = plans[static_cast<size_t>(index)];
        return true;
    }
    int GetCurrentPlanIndex() const override { return current; }
    Vector3 GetShapeOffset(int) const override { return Vector3(25, 25, 0); }
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override
    {
        out = Vector3(field.x * 50.0f, field.y * 50.0f, 0.0f);
        return true;
    }
    int GetLadderKind(const SFieldId&) const override { return 0; }
    bool IsStairs(const SFieldId&) const override { return false; }
    // The ground is the plane z = 0 under any finite point.
    bool IntersectScene(const Vector3& from, const Vector3&, Vector3& hit) const override
    {
        hit = Vector3(from.x, from.y, 0.0f);
        return std::isfinite(from.x) && std::isfinite(from.y);
    }

    std::vector<SPlannerPlan> plans;
    int current = 0;
};

}   // namespace plantest
