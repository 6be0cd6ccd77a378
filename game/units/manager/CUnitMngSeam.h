#pragma once

// The unit manager's answers to the mission object: the manager seam's unit share (the per-step
// and per-tick work, the frame update, releasing the units), with the platform manager's field
// answers it inherits, the unit seam (units by index, which is their id here, squad slots, the
// selection, group orders and the map questions of the mouse targeting) and the debug seam's
// drawing of the units. The managers are not
// owned; without a unit manager every call answers "none". Main thread.

#include "game/map/platforms/CPlatformMngSeam.h"
#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/units/manager/CUnitNodeLinks.h"

class CNodesInfoMng;
class CUnitMng;

class CUnitMngSeam : public CPlatformMngSeam, public CTactUnitSeam, public CTactDebugSeam
{
public:
    void SetUnits(CUnitMng* units)
    {
        m_units = units;
        m_nodeLinks.SetUnits(units);
    }
    CUnitMng* GetUnits() const { return m_units; }
    // The building levels come from the node-information manager (none: one level). Not owned.
    void SetNodes(CNodesInfoMng* nodes) { m_nodes = nodes; }
    // The units as the node-information manager asks for them (where they stand, their buildings).
    INodeInfoUnits* GetNodeLinks() { return &m_nodeLinks; }

    // --- the manager seam's unit share -----------------------------------------------------------
    // Pending orders are cleared before the step's checks; the units tick once per game tick.
    void RunPlanSteps() override;
    void ProjectileTick() override;
    void UnitTick() override;
    void UpdateFrame(bool minimapShown) override;
    void ReleaseUnits() override;

    // --- the debug seam's units: the manager's render step (with the unit points when on) -------
    void DrawUnits() override;
    // Rounds in flight without a model of their own, as small cylinders.
    void DrawProjectiles() override;

    // --- units ---------------------------------------------------------------------------------
    int GetUnitCount() const override;
    int GetUnitId(int index) const override;
    int GetUnitSlot(int index) const override;
    int GetSlotUnit(int slot) const override;
    int FindUnitById(int id) const override;
    bool IsPlaced(int index) const override;
    bool IsDead(int index) const override;
    int GetHealthState(int index) const override;
    bool GetUnitPosition(int index, Vector3& out) const override;
    bool IsSeenByPlayer(int index) const override;
    bool IsSeenByPlayerIn(int index, int mode) const override;
    bool IsHostileToPlayer(int index) const override;
    // The next (or previous) living enemy of the player that the unit sees, after the one it gave
    // last: the enemy button of a soldier's panel walks them; -1 when it sees none.
    int NextSeenEnemy(int index, bool previous) override;
    bool GetUnitColour(int index, float rgb[3]) const override;
    // The head and foot points of the unit's animation subject; false while it has none.
    bool GetHeadPosition(int index, Vector3& out) const override;
    bool GetFootPosition(int index, Vector3& out) const override;
    bool IsModelHidden(int index) const override;
    // The pick ray against the unit's body: the standing cylinders of its shape for both tests,
    // the fine one giving the distance from the ray's start.
    bool RayHitsBounds(int index, const Vector3& start, const Vector3& direction) const override;
    float RayHit(int index, const Vector3& start, const Vector3& direction) const override;
    void SetUnderCursor(int index, bool on) override;
    void Exclaim(int index, int code) override;

    // --- selection -----------------------------------------------------------------------------
    bool IsSlotSelectable(int slot) const override;
    void SelectSlot(int slot, bool additive) override;
    int GetSelectedCount() const override;
    int GetFirstSelected() const override;
    bool IsSelected(int index) const override;
    void SaveSelectionGroup(int group) override;
    void RecallSelectionGroup(int group) override;
    int GetPlanningAimMode() const override;
    int GetPlanningStance() const override;
    void SetPlanningAimMode(int mode) override;
    void SetPlanningStance(int stance) override;
    bool SelectionHoldsModeKind7() const override;

    // --- orders of the selection ----------------------------------------------------------------
    void PlanWait(int mode) override;
    void PlanSwap(int mode) override;
    void PlanReload(int mode) override;
    void CancelPlans() override;
    void CancelLastPlan() override;
    void FaceDirection(int direction) override;
    void AttackField(const SFieldId& field, int mode) override;
    void AttackPoint(const Vector3& point, int mode) override;
    void ActOnUnit(int unitId, int mode) override;
    void MoveTo(const SFieldId& field, int mode) override;
    void UseDoor(int door, const SFieldId& field, int mode) override;

    // --- targeting and map ----------------------------------------------------------------------
    bool IsHostile(int index, int other) const override;
    bool IsPlayerControlled(int index) const override;
    int GetBodyPartChance(int targetId, int group) const override;
    void AttackAtBodyPart(int targetId, int group) override;
    bool IsPassable(const SFieldId& field, int footprint, int mask) const override;
    int GetLadderSide(const SFieldId& field) const override;
    bool GetFootprintWorldPoint(const SFieldId& field, Vector3& out) const override;
    int GetLevelCount() const override;
    int GetLevel() const override;
    void SetLevel(int level) override;
    void RaiseLevelTo(int index) override;

private:
    CUnitMng* m_units = nullptr;
    CNodesInfoMng* m_nodes = nullptr;
    CUnitNodeLinks m_nodeLinks;
};
