#pragma once

// What the mission object's commands and mouse targeting ask of the unit side: the units with their
// squad slots and the player's selection, their orders and plans, the seen enemies, the doors and
// the field queries of the platform manager. Units are named by their index in the unit list (0 ..
// GetUnitCount() - 1) and by their id. The mission object calls it through an installed seam (not
// owned); without one, or while an operation keeps its default, a command that needs units does
// nothing and a question answers "none". Main thread.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <limits>
#include <vector>

class SceneNode;

class CTactUnitSeam
{
public:
    static constexpr int SQUAD_SLOTS = 7;
    // What RayHit answers when the ray passes the unit.
    static constexpr float RAY_MISS = -std::numeric_limits<float>::infinity();

    virtual ~CTactUnitSeam() = default;

    // --- units ---------------------------------------------------------------------------------
    virtual int GetUnitCount() const { return 0; }
    virtual int GetUnitId(int index) const { (void)index; return -1; }
    // The squad slot of a unit (-1: none) and the unit of a slot (index, -1: none).
    virtual int GetUnitSlot(int index) const { (void)index; return -1; }
    virtual int GetSlotUnit(int slot) const { (void)slot; return -1; }
    virtual int FindUnitById(int id) const { (void)id; return -1; }
    virtual bool IsPlaced(int index) const { (void)index; return false; }
    virtual bool IsDead(int index) const { (void)index; return false; }
    // Whether the unit's body is hidden in the scene (a marker, or nothing, stands in its place).
    virtual bool IsModelHidden(int index) const { (void)index; return false; }
    virtual int GetHealthState(int index) const { (void)index; return 0; }
    // Whether the player sees the unit (visibility mode 8).
    virtual bool IsSeenByPlayer(int index) const { (void)index; return true; }
    // Whether the player sees the unit in one perception mode (0 normal, 1 sound, 2 infra, 3 psi,
    // 4 night, 5 heartbeat).
    virtual bool IsSeenByPlayerIn(int index, int mode) const { (void)index, (void)mode; return false; }
    // Whether the player's side is hostile to the unit's side (relation 2).
    virtual bool IsHostileToPlayer(int index) const { (void)index; return false; }
    // The unit's marker colour (red, green, blue in 0 ... 1); false when it has none.
    virtual bool GetUnitColour(int index, float rgb[3]) const { (void)index, (void)rgb; return false; }
    // The unit model's position; the head and foot points of its animation subject (false: none).
    virtual bool GetUnitPosition(int index, Vector3& out) const { (void)index, (void)out; return false; }
    virtual bool GetHeadPosition(int index, Vector3& out) const { (void)index, (void)out; return false; }
    virtual bool GetFootPosition(int index, Vector3& out) const { (void)index, (void)out; return false; }
    // The coarse ray test of the unit's bounding volume, and the fine one: 0 a bounding hit only, a
    // positive distance an exact hit, a negative finite value a near miss at that distance, RAY_MISS
    // a miss.
    virtual bool RayHitsBounds(int index, const Vector3& start, const Vector3& direction) const
    {
        (void)index, (void)start, (void)direction;
        return false;
    }
    virtual float RayHit(int index, const Vector3& start, const Vector3& direction) const
    {
        (void)index, (void)start, (void)direction;
        return RAY_MISS;
    }
    // The pick ray's first pass over all units: clears every unit's under-cursor mark and lists,
    // by increasing index, the placed units (with visibleOnly, those the player sees) whose bounding
    // volume the ray meets. A unit side that keeps the volumes together answers it in one sweep;
    // this one asks unit by unit.
    virtual void CollectRayCandidates(const Vector3& start, const Vector3& direction, bool visibleOnly,
                                      std::vector<int>& out)
    {
        out.clear();
        const int count = GetUnitCount();
        for (int unit = 0; unit < count; ++unit) {
            SetUnderCursor(unit, false);
            if (IsPlaced(unit) && (!visibleOnly || IsSeenByPlayer(unit)) && RayHitsBounds(unit, start, direction))
                out.push_back(unit);
        }
    }
    virtual void SetUnderCursor(int index, bool on) { (void)index, (void)on; }
    virtual void Exclaim(int index, int code) { (void)index, (void)code; }

    // --- selection -----------------------------------------------------------------------------
    virtual bool IsSlotSelectable(int slot) const { (void)slot; return false; }
    virtual void SelectSlot(int slot, bool additive) { (void)slot, (void)additive; }
    virtual int GetSelectedCount() const { return 0; }
    virtual int GetFirstSelected() const { return -1; }   // index
    virtual bool IsSelected(int index) const { (void)index; return false; }
    virtual void SaveSelectionGroup(int group) { (void)group; }
    virtual void RecallSelectionGroup(int group) { (void)group; }
    virtual bool IsEquipmentLocked(int unitId) const { (void)unitId; return false; }
    // 0 slow, 1 fast, 2 when the selected units differ or none is selected.
    virtual int GetPlanningAimMode() const { return 2; }
    // 2 standing, 3 kneeling, 4 lying, 5 when the selected units differ or none is selected.
    virtual int GetPlanningStance() const { return 5; }
    virtual void SetPlanningAimMode(int mode) { (void)mode; }
    virtual void SetPlanningStance(int stance) { (void)stance; }
    virtual bool SelectionHoldsModeKind7() const { return false; }

    // --- plans and orders (plan mode 0 plain, 1 append, 2 replace) ------------------------------
    virtual void PlanWatch(int mode) { (void)mode; }
    virtual void PlanWait(int mode) { (void)mode; }
    virtual void PlanSwap(int mode) { (void)mode; }
    virtual void PlanReload(int mode) { (void)mode; }
    virtual void CancelPlans() {}
    virtual void CancelLastPlan() {}
    virtual void PlanSwapSlot(int slot, int mode) { (void)slot, (void)mode; }
    virtual void PlanItemModeSlot(int slot, int mode) { (void)slot, (void)mode; }
    // The close attack of command 107; false when the first selected unit's hand item has no such
    // mode (the mouse then switches to attack).
    virtual bool QueueCloseAttack() { return false; }
    virtual void PreviewFacing(int direction) { (void)direction; }
    virtual void FaceDirection(int direction) { (void)direction; }
    virtual void AttackField(const SFieldId& field, int mode) { (void)field, (void)mode; }
    virtual void AttackPoint(const Vector3& point, int mode) { (void)point, (void)mode; }
    virtual void ActOnUnit(int unitId, int mode) { (void)unitId, (void)mode; }
    virtual void SpecialCloseAttack(int unitId, int mode) { (void)unitId, (void)mode; }
    virtual void MoveTo(const SFieldId& field, int mode) { (void)field, (void)mode; }
    virtual void ActOnGround(const SFieldId& field, int mode) { (void)field, (void)mode; }
    virtual void UseDoor(int door, const SFieldId& field, int mode) { (void)door, (void)field, (void)mode; }
    virtual void ResetPlan(int index) { (void)index; }
    virtual void SpawnDebugUnit(const SFieldId& field) { (void)field; }
    virtual void MoveFirstSelectedTo(const SFieldId& field) { (void)field; }
    // The next (or previous) enemy the unit sees; -1 when none.
    virtual int NextSeenEnemy(int index, bool previous) { (void)index, (void)previous; return -1; }

    // --- targeting ------------------------------------------------------------------------------
    // Whether the unit is hostile to the other one.
    virtual bool IsHostile(int index, int other) const { (void)index, (void)other; return false; }
    virtual bool IsPlayerControlled(int index) const { (void)index; return false; }
    // The hand item of the unit: a close-combat item, or one usable on units.
    virtual bool HandItemIsClose(int index) const { (void)index; return false; }
    virtual bool HandItemUsableOnUnits(int index) const { (void)index; return false; }
    // The special close attack of the unit on the target is open (training, not carrying, allowed).
    virtual bool CanSpecialCloseAttack(int index, int target) const { (void)index, (void)target; return false; }
    virtual bool CanSelectionActOn(int kind, int unitId) const { (void)kind, (void)unitId; return true; }
    virtual void PreviewAim(int kind, int modifier) { (void)kind, (void)modifier; }
    // The first selected unit's chance in percent (0 ... 100) to hit the unit of that id at the
    // body-part group (0 head, 1 hands, 2 legs, 3 body); 0 when it cannot shoot at it.
    virtual int GetBodyPartChance(int targetId, int group) const { (void)targetId, (void)group; return 0; }
    // Every selected unit that takes orders attacks the unit of that id at the body-part group.
    virtual void AttackAtBodyPart(int targetId, int group) { (void)targetId, (void)group; }
    virtual void ResetInfluenceDisplay() {}

    // --- map ------------------------------------------------------------------------------------
    virtual bool IsPassable(const SFieldId& field, int footprint, int mask) const
    {
        (void)field, (void)footprint, (void)mask;
        return false;
    }
    virtual int GetLadderSide(const SFieldId& field) const { (void)field; return 0; }
    virtual bool GetFootprintWorldPoint(const SFieldId& field, Vector3& out) const { (void)field, (void)out; return false; }
    virtual int GetDoorOfNode(SceneNode* node) const { (void)node; return -1; }
    virtual int GetDoorOnField(const SFieldId& field) const { (void)field; return -1; }
    // The visible building level and the number of levels.
    virtual int GetLevelCount() const { return 0; }
    virtual int GetLevel() const { return 0; }
    virtual void SetLevel(int level) { (void)level; }
    virtual void RaiseLevelTo(int index) { (void)index; }
    // The vision modes of commands 133..138 (0 normal .. 5 night).
    virtual void SetViewMode(int mode) { (void)mode; }
};
