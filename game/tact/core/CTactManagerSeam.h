#pragma once

// What the mission object asks of the managers that live in the map and unit folders: the unit
// side's per-step work, the per-tick work of projectiles, effects and objectives, the field queries
// of the platform manager and the node-information ids. The mission object calls it through an
// installed seam (not owned); without one every call is skipped, which is what a mission without
// those managers runs on. Each operation here does nothing or answers "none". Main thread.

#include "animation/velk/SFieldId.h"

#include <cstdint>
#include <vector>

class AABBox;
class SceneNode;
class Vector3;

class CTactManagerSeam
{
public:
    virtual ~CTactManagerSeam() = default;

    // --- per frame ---------------------------------------------------------------------------
    virtual void UpdateCameras(uint32_t now) { (void)now; }
    // The projectile and unit managers' frame updates, scanner waves and objective markers (while
    // a mission scene is ready).
    virtual void UpdateFrame(bool minimapShown) { (void)minimapShown; }

    // --- one step of the fixed-step loop, in the order the loop runs it ---------------------------
    virtual void RunPlanSteps() {}
    virtual void HandleDeadUnits() {}
    virtual void StandUpFallenUnits() {}
    virtual void RefreshUnitPlans() {}
    // The squad manager's step, then the controlled-unit step of every unit.
    virtual void SquadStep() {}
    virtual void UnitStep() {}
    // The unit manager's mission test: false once the mission is over.
    virtual bool IsMissionGoing() { return true; }

    // --- one tick, in order -------------------------------------------------------------------
    virtual void ProjectileTick() {}
    virtual void UnitTick() {}
    // Drops the after-shot effects whose span no longer holds the mission time (milliseconds).
    virtual void AfterShotUpdate(int64_t missionTimeMs) { (void)missionTimeMs; }
    virtual void InfluenceTick() {}
    virtual void PlacedItemTick() {}
    // The unit side's share of the objectives' tick and end check, run right after the game's own
    // objectives (argument 0 from the pause at a mission's end).
    virtual void ObjectivesTick() {}
    virtual void CheckMissionEnd(int argument) { (void)argument; }

    // --- life of the managers -----------------------------------------------------------------
    // After a save game was read: barracks to the unit manager, squads, node information, the
    // objectives refreshed.
    virtual void AfterLoad() {}
    // Before the managers are deleted: the unit manager releases its units.
    virtual void ReleaseUnits() {}
    virtual void SetCameraMode(int mode) { (void)mode; }
    // The unit manager's side records: their count, and one record's two blocks of four words.
    virtual int GetSideRecordCount() const { return 0; }
    virtual void SetSideRecord(int index, const int32_t first[4], const int32_t second[4])
    {
        (void)index, (void)first, (void)second;
    }
    // The text of debug line 1: the unit manager's information text.
    virtual const char* GetUnitInfoText() { return ""; }

    // --- fields and nodes ---------------------------------------------------------------------
    // The centre of a field; false for an invalid or unknown field.
    virtual bool GetFieldPosition(const SFieldId& field, Vector3& out) const { (void)field, (void)out; return false; }
    // The neighbour in a direction 0..7 (going round for even directions); false when none.
    virtual bool GetNeighbour(const SFieldId& field, int direction, SFieldId& out) const
    {
        (void)field, (void)direction, (void)out;
        return false;
    }
    // 1..4 when the field's platform is a ladder, else 0.
    virtual int GetPlatformLadderSide(const SFieldId& field) const { (void)field; return 0; }
    // The field at a world point and the quarter of it the point lies in (0..3: bit 0 the +x half,
    // bit 1 the +y half); false when no platform lies there.
    virtual bool FieldAtPoint(const Vector3& point, SFieldId& field, int& quarter) const
    {
        (void)point, (void)field, (void)quarter;
        return false;
    }
    // The platform structure updates its fields under a box and the platform manager refreshes them.
    virtual void RefreshFieldsUnder(const AABBox& box) { (void)box; }
    // The node-information id of a scene node; false when the manager does not know it.
    virtual bool GetNodeInfoId(SceneNode* node, int& id) const { (void)node, (void)id; return false; }
    // The scene node of a node-information id; null when none.
    virtual SceneNode* FindNodeByInfoId(int id) const { (void)id; return nullptr; }
    // The animation system's physics drops its cached contacts (the geometry changed).
    virtual void InvalidateAllContacts() {}
    // The fields a unit of the kind covers standing on the field (the platform manager's footprint
    // of the kind); none for an invalid field.
    virtual void CollectFootprintFields(const SFieldId& field, int unitKind, std::vector<SFieldId>& out) const
    {
        (void)field, (void)unitKind, (void)out;
    }
    // The door manager has a door record at the field.
    virtual bool HasDoorAt(const SFieldId& field) const { (void)field; return false; }

    // --- cutscenes -----------------------------------------------------------------------------
    // The cutscene performer's answer whether the unit (id) acts in a running script.
    virtual bool IsUnitScripted(int unitId) const { (void)unitId; return false; }
    // Every running script is finished (actors given back, music and cursor restored).
    virtual void FinishCutscenes() {}

    // --- release of a mission, in the order the game runs them ------------------------------------
    // The influence-area solver forgets its areas.
    virtual void ClearInfluenceSolver() {}
    // The unit manager forgets what belongs to the mission (it keeps its units for a next phase).
    virtual void ClearUnitMissionState() {}
    // The ground-material map, the influence areas and the placed items are emptied.
    virtual void ClearMissionMaps() {}
};
