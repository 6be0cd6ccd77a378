#pragma once

// What the unit animation planners read of the tactical unit they animate: its queue of atomic
// plans (absolute indices from the first index on, the current one among them), the offset of its
// footprint, and of the map the position, ladder kind and stairs flag of a field, ground heights,
// slopes and surface materials; of the unit itself whether it is alive, lying, busy, heard by the
// player, what it aims at and what its active hand holds. The tactical unit implements it; tests
// script one. Every query has a neutral answer so that a unit without a map still animates.
// Main thread only.

#include "animation/velk/SFieldId.h"
#include "game/tact/core/TactUtils.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>

class IRagdollUnit;

// One atomic plan as the planners see it.
struct SPlannerPlan
{
    static constexpr int ACTION_MOVE = 6;

    int action = 0;
    int direction = -1;       // the stance direction, 0..7
    int moveStyle = 0;
    int movementKind = 0;
    int posture = 0;          // 0 standing, 1 kneeling, 2 prone
    int attack = 0;           // 0 lowered, else the weapon-ready value
    int prevDirection = -1;   // the stance before the plan
    int prevMoveStyle = 0;
    int prevPosture = 0;
    SFieldId field;           // where the plan starts
    SFieldId target;          // where a move ends
    int32_t timeStart = 0;    // game ticks
    int32_t timeLength = 0;
    STickSpan span;           // the ticks the plan takes
    int shapeId = 0;
    int prevShapeId = 0;
    int paramKind = 0;        // the kind of the action parameter, 0 none
};

// An equipment plan's transaction as the planners see it: which slot kinds it moves items through
// (5, 6 and 28, the ground), whether it reloads, and the hand values before and after (-1 counts as 1).
struct SPlannerEquip
{
    bool reload = false;
    bool slot5 = false;
    bool slot6 = false;
    bool slot28 = false;
    int sourceHand = 1;
    int targetHand = 1;
};

class IPlannerUnit
{
public:
    virtual ~IPlannerUnit() = default;
    virtual int GetPlanCount() const = 0;
    virtual bool GetPlan(int index, SPlannerPlan& out) const = 0;   // false outside the queue
    // The index of the queue's first plan and of the plan the unit carries out now.
    virtual int GetFirstPlanIndex() const { return 0; }
    virtual int GetCurrentPlanIndex() const { return GetFirstPlanIndex(); }
    // Where on its field the unit's footprint puts it for the plan.
    virtual Vector3 GetShapeOffset(int planIndex) const = 0;
    // The same for a footprint shape on a field.
    virtual Vector3 GetFootprintOffset(int shapeId, const SFieldId& field) const
    {
        (void)shapeId, (void)field;
        return GetShapeOffset(GetCurrentPlanIndex());
    }
    // False for a field the map does not know (or the invalid position).
    virtual bool GetFieldPosition(const SFieldId& field, Vector3& out) const = 0;
    virtual int GetLadderKind(const SFieldId& field) const = 0;     // 0 none, 1..4
    virtual bool IsStairs(const SFieldId& field) const = 0;
    // The nearest hit of the segment on the scene's collision objects; false without a scene or hit.
    virtual bool IntersectScene(const Vector3& from, const Vector3& to, Vector3& hit) const = 0;
    // The ground height under the point, walked from the field; false when nothing is under it.
    virtual bool GetGroundHeight(const Vector3& point, const SFieldId& field, float& z) const
    {
        (void)field;
        Vector3 hit;
        if (!IntersectScene(Vector3(point.x, point.y, point.z + 150.0f), Vector3(point.x, point.y, point.z - 300.0f),
                            hit))
            return false;
        z = hit.z;
        return true;
    }
    // The ground slope in degrees where the path reaches the field.
    virtual float GetSlope(const SFieldId& field) const { (void)field; return 0.0f; }
    // The ladder the path from the first to the last field climbs in the direction: its length in
    // fields and the ladder fields before the first and after the last; false when the map cannot
    // tell (the path is then the whole ladder).
    virtual bool GetLadderExtent(const SFieldId& first, const SFieldId& last, int direction, int& length,
                                 int& before, int& after) const
    {
        (void)first, (void)last, (void)direction, (void)length, (void)before, (void)after;
        return false;
    }
    // The surface material the probe meets from the point along the direction; -1 none.
    virtual int GetSurfaceMaterial(const Vector3& point, const Vector3& direction, float length) const
    {
        (void)point, (void)direction, (void)length;
        return -1;
    }

    // --- the unit
    virtual bool IsPlaced() const { return true; }
    virtual bool IsAlive() const { return true; }
    virtual bool IsBusy() const { return false; }
    // Player-controlled or seen by the player: its steps and idles are worth the effort.
    virtual bool IsNoticed() const { return true; }
    // The point the plan aims at; false when it aims at nothing.
    virtual bool GetAimPoint(int planIndex, Vector3& out) const { (void)planIndex, (void)out; return false; }
    // The usage type of the active hand's item mode (1 shoot, 2 throw, 3 operate on a unit, 4 quick
    // raise, 5 none, 6 melee, 7 operate); -1 when the hand holds no usable item.
    virtual int GetActiveHandUsage() const { return -1; }
    // The kind of that item's mode (13 and 14 are the creature weapons that do not raise); 0 none.
    virtual int GetActiveHandKind() const { return 0; }
    // The items in both hands that animate themselves play their firing from the time for the duration.
    virtual void FireHandItems(uint32_t start, uint32_t duration) { (void)start, (void)duration; }
    // The transaction of an equipment plan; false for a plan without one.
    virtual bool GetEquip(int planIndex, SPlannerEquip& out) const { (void)planIndex, (void)out; return false; }
    // The unit's step sound on the material for the movement kind.
    virtual void PlayStepSound(int material, int movementKind) { (void)material, (void)movementKind; }
    // The unit's blob shadow goes off while physics throws the body about and comes back once it
    // rests.
    virtual void SuspendShadow() {}
    virtual void ResumeShadow() {}

    // --- falls, lying and getting up
    // The body may be handed to physics (on the map, physics on, a ragdoll, and the player sees it).
    virtual bool CanRagdoll() const { return false; }
    virtual bool IsLying() const { return false; }
    virtual void MarkLying(bool lying) { (void)lying; }
    // The field chosen to get up on; false while none is set.
    virtual bool GetGetUpField(SFieldId& field) const { (void)field; return false; }
    // Where the unit stands now and which way it faces.
    virtual bool GetCurrentField(SFieldId& field, int& direction) const { (void)field, (void)direction; return false; }
    // A fall plan's parameter: the bone hit, the point and the force; false for another kind.
    virtual bool GetFallParam(int planIndex, int& bone, Vector3& point, float& force) const
    {
        (void)planIndex, (void)bone, (void)point, (void)force;
        return false;
    }
    // The hit waiting to push the body: bone, point, impulse, time and strength; false with none.
    virtual bool GetPendingHit(int& bone, Vector3& point, Vector3& impulse, uint32_t& time, float& strength) const
    {
        (void)bone, (void)point, (void)impulse, (void)time, (void)strength;
        return false;
    }
    // After physics let go of a body with a request still running: stand it on a free field.
    virtual void FixStandingField() {}
    // The unit the physics system asks about the body while it runs (not owned); null none.
    virtual IRagdollUnit* GetRagdollUnit() { return nullptr; }
};

// Where the unit stands on the field with the footprint shape: the field's position plus the
// footprint offset; false for a field the map does not place (or places at the invalid position).
inline bool FootprintPosition(const IPlannerUnit* unit, const SFieldId& field, int shapeId, Vector3& out)
{
    if (!unit || !unit->GetFieldPosition(field, out) || !(out.x > -15000000.0f) || !(out.y > -15000000.0f))
        return false;
    const Vector3 offset = unit->GetFootprintOffset(shapeId, field);
    out = Vector3(out.x + offset.x, out.y + offset.y, out.z + offset.z);
    return true;
}
