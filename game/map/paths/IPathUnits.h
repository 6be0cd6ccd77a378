#pragma once

// What the path search reads of the units on the map: the searching unit's speed, footprint,
// height and squad, the other standing units with the entries of their plans, the distance of two
// footprints and whether a unit can stand on a field. The unit manager answers it for the running
// mission; the path manager holds it without owning it. Units are named by their ids. Main thread.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

// One entry of a unit's plan as the occupancy test sees it: from `start` for `length` ticks
// (0xFFFFFFF: for ever) the unit's footprint `shape` stands on `target`.
struct SPlanSpan
{
    uint32_t start = 0;
    uint32_t length = 0;
    SFieldId target;
    int shape = 0;
};

class IPathUnits
{
public:
    virtual ~IPathUnits() = default;

    // --- the searching unit ---------------------------------------------------------------------
    virtual bool HasUnit(int unitId) const = 0;
    // The movement speed (path step times are 12 / speed, scaled by the move type).
    virtual float GetSpeed(int unitId) const = 0;
    // The footprint class of the last entry of the unit's plan.
    virtual int GetPlannedShape(int unitId) const = 0;
    // The unit's height in a stance: 0 standing, 1 kneeling, 2 prone.
    virtual float GetStanceHeight(int unitId, int stance) const = 0;
    // Whether the unit's squad is AI-controlled; a unit without a squad is not.
    virtual bool IsAIControlled(int unitId) const = 0;

    // --- the other units ------------------------------------------------------------------------
    // Every unit other than unitId that is placed, alive and not lying, in the unit manager's order.
    virtual void GetStandingUnits(int unitId, std::vector<int>& out) const = 0;
    virtual bool IsSameSquad(int unitId, int other) const = 0;
    // Whether the other unit's side has relation 0 to the unit's side.
    virtual bool HasRelation0(int unitId, int other) const = 0;
    // Whether the unit's present footprint at its present field is closer than distance to the
    // given footprint class at the given world point.
    virtual bool IsNearShape(int unitId, int shape, const Vector3& position, float distance) const = 0;
    // The absolute index of the plan entry covering the tick; -1 when none.
    virtual int FindPlanAt(int unitId, uint32_t tick) const = 0;
    // The entry at an absolute index; false past the end of the plan.
    virtual bool GetPlanEntry(int unitId, int index, SPlanSpan& out) const = 0;
    // Where the unit stands now and with which footprint class (for a plan that covers no tick).
    virtual void GetStandingPlace(int unitId, SFieldId& field, int& shape) const = 0;
    // The gap between two footprints at two world points; 0 or less when they overlap.
    virtual float ShapeDistance(int shapeA, const Vector3& positionA, int shapeB, const Vector3& positionB) const = 0;
    // Whether the unit fits on the field with the other units' plans taken into account.
    virtual bool CanStandAt(int unitId, const SFieldId& field) const = 0;

    // --- debug drawing --------------------------------------------------------------------------
    // The unit whose search the debug view shows: -1 for none.
    virtual int GetSelectedUnit() const { return -1; }
    // The offset of the unit's footprint centre from its main field's centre.
    virtual Vector3 GetFootprintOffset(int unitId) const
    {
        (void)unitId;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
};
