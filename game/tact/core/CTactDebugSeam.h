#pragma once

// What the mission's drawing, its debug operations and its impacts ask of the managers and units
// that live in the map and unit folders: each manager's debug drawing, the debug operations on one
// unit, the equipment view's pause of the units and the after-shot marks of impacts. The mission object calls it through an
// installed seam (not owned); without one, or while an operation keeps its default, the drawing is
// skipped and a unit operation does nothing (what a mission without those managers runs on). Units
// are named by their id here. Main thread, inside the frame of the OpenGL window for the drawings.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <vector>

class SceneNode;

class CTactDebugSeam
{
public:
    virtual ~CTactDebugSeam() = default;

    // --- drawings, in the order the mission draws them ------------------------------------------
    // The platform structure over the levels of the mask; the path of the unit's current plan.
    virtual void DrawPlatformStructure(int levelMask) { (void)levelMask; }
    virtual void DrawUnitPlanPath(int unitId) { (void)unitId; }
    virtual void DrawProjectiles() {}
    virtual void DrawUnits() {}
    // The platform manager's fields with the two modifier flags, on the visible level.
    virtual void DrawPlatformFields(bool first, bool second, int level) { (void)first, (void)second, (void)level; }
    virtual void DrawPlatformStructureLevel(int level) { (void)level; }
    // The platform manager's further drawings: 0 and 1 after the structure, 2 after the entry marker.
    virtual void DrawPlatformExtra(int which) { (void)which; }
    virtual void DrawGround() {}
    virtual void DrawGroundMaterials() {}
    virtual void DrawEntryMarker() {}
    // The path manager's debug path, when it holds one.
    virtual void DrawPathDebugPath() {}
    virtual void DrawAreas() {}
    virtual void DrawDoors() {}
    // The debug drawing of every placed unit whose model has a debug shape.
    virtual void DrawUnitShapes() {}
    virtual void DrawNodeInfoTree() {}
    // The fields a unit of the kind covers when it stands on the field (the field itself excluded).
    virtual std::vector<SFieldId> GetFootprintFields(const SFieldId& field, int kind) const
    {
        (void)field, (void)kind;
        return {};
    }

    // --- debug operations on one unit (nothing for an unknown id) -------------------------------
    // Damage of the unit's full hit points in layer 0.
    virtual void KillUnit(int unitId) { (void)unitId; }
    virtual void HurtUnit(int unitId, int layer, int b, int c) { (void)unitId, (void)layer, (void)b, (void)c; }
    // An item of the template name given to the unit, or equipped (a firearm with its ammunition).
    virtual void GiveItem(int unitId, const char* templateName, bool equip)
    {
        (void)unitId, (void)templateName, (void)equip;
    }
    // The unit manager's push with the force vector and strength.
    virtual void PushUnit(int unitId, const Vector3& force, float strength) { (void)unitId, (void)force, (void)strength; }
    // Reads the unit's animation subject state from the file into its planner and binds it again;
    // false (the subject as it was) when the file cannot be read or is bad.
    virtual bool ReloadAnimations(int unitId, const char* file) { (void)unitId, (void)file; return false; }
    virtual void SetHealthFull(int unitId, bool full) { (void)unitId, (void)full; }
    virtual void ToggleDisplayFlag(int unitId) { (void)unitId; }
    virtual void SetModelMode(int unitId, int mode) { (void)unitId, (void)mode; }
    virtual void RemoveSlotUnit(int slot) { (void)slot; }

    // --- debug clicks ---------------------------------------------------------------------------
    // A body of the scene's physics world that the segment hits gets the force at the point;
    // false when no body was hit.
    virtual bool PushPhysicsBody(const Vector3& start, const Vector3& end, const Vector3& force, const Vector3& point)
    {
        (void)start, (void)end, (void)force, (void)point;
        return false;
    }
    // With the path manager's debug flag set, its debug path to the field is computed (true);
    // false, and no path, while the flag is clear.
    virtual bool ComputeDebugPath(const SFieldId& target) { (void)target; return false; }
    // The effect of the id placed at the point with the radius and strength.
    virtual void PlaceEffect(int effectId, const Vector3& point, float radius, float strength)
    {
        (void)effectId, (void)point, (void)radius, (void)strength;
    }
    // The unit report's pointer and value handed to the current selection.
    virtual void ApplySelectionReport(void* pointer, int value, int a) { (void)pointer, (void)value, (void)a; }

    // --- equipment view -------------------------------------------------------------------------
    // Every placed unit's planner paused (or resumed) and its model hidden (or shown, its
    // visibility refreshed).
    virtual void PauseUnitsForEquipment(bool pause) { (void)pause; }

    // --- impacts --------------------------------------------------------------------------------
    // The after-shot effect manager's mark on the node's surface, living lifetimeMs of mission time.
    virtual void AddMark(SceneNode* node, const Vector3& point, const Vector3& normal, float size, int lifetimeMs)
    {
        (void)node, (void)point, (void)normal, (void)size, (void)lifetimeMs;
    }
};
