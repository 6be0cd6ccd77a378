#pragma once

// The units the player has selected, as strictly ascending unit ids, and the group orders that
// give every selected unit one order and then re-simulate the player's plans once. Failed attack
// orders are reported to the player as log events. Record "CSelection" ("unitsIds"). Main thread.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class CMDSStream;
class CTactUnit;
class CUnitMng;

class CSelection
{
public:
    CSelection() = default;
    explicit CSelection(CUnitMng* owner) : m_owner(owner) {}
    CSelection(const CSelection&) = default;
    CSelection& operator=(const CSelection&) = default;
    virtual ~CSelection() = default;

    void SetOwner(CUnitMng* owner) { m_owner = owner; }
    CUnitMng* GetOwner() const { return m_owner; }
    const std::vector<int32_t>& GetIds() const { return unitsIds; }

    int GetCount() const { return int(unitsIds.size()); }
    bool Contains(int id) const;
    bool Add(int id);
    bool Remove(int id);
    void SetSingle(int id);
    void Clear() { unitsIds.clear(); }
    CTactUnit* GetFirstUnit() const;
    // The unit at the cursor, the cursor advanced; at the end the cursor goes to 0 and null comes back.
    CTactUnit* NextUnit(int& cursor) const;
    bool AnyHasAbility(int ability) const;

    // 5 when the selected units differ or none is selected.
    int GetCommonStanceMode() const;
    void SetStanceMode(int mode);
    // 2 when they differ or none is selected.
    int GetCommonAimMode() const;
    void SetAimMode(int mode);
    // The kind (0..14) of the current fire mode of the first selected unit whose right-hand item
    // (planned inventory, the item firing in its mode) has fire modes; 0 when none has.
    int GetFireModeKind() const;
    // The caption of that kind in the configuration's fire-mode table; empty without one.
    std::u16string GetFireModeText() const;
    // Some selected unit is a drone whose right-hand item fires in a mode of the kind.
    bool AnyDroneHoldsModeKind(int kind) const;

    // --- group orders (append 0: append when the unit has orders this step, 1 append, 2 replace) --
    void GroupWait(int append);
    void GroupReady(int append);
    void GroupStopAtSafePoint();
    void GroupTurn(int direction);
    void GroupMoveToField(const SFieldId& field, int append);
    void GroupUseTeleport(const SFieldId& field, int append);
    // The units walk to the door (to the field, or the door's first field when the field is not
    // valid); the door is used once one of them stands near it.
    void GroupUseDoor(const SFieldId& field, int door, int append);
    void GroupAttackUnit(int targetId, int append);
    void GroupAttackUnitWithKind(int targetId, int append, int kind);
    // Every orderable selected unit attacks the target aimed at the body-part group.
    void GroupAttackUnitAtBodyPart(int targetId, int append, int bodyPart);
    void GroupAttackField(const SFieldId& field, int append);
    void GroupAttackPoint(const Vector3& point, int append);
    void GroupAttackOwnField(int append);

    // --- hover previews of group attacks (target kinds: 1 a field, 2 a point, 3, 4 and 12 a unit) --
    // Every unit's on-screen chances are cleared; then each selected unit's shot at the aimed
    // point writes its chances into the entries of its slot (other kinds: drones firing an
    // explosive mode, at their own fire point).
    void PreviewGroupAttack(int targetKind, const Vector3& point, const SFieldId& field, int targetUnitId, int append);
    // True when some selected unit's attack test passes; with showTrajectory those units show
    // the trajectory.
    bool CanGroupAttack(int targetKind, const Vector3& point, const SFieldId& field, int targetUnitId, int append,
                        bool showTrajectory);

    // Adds the log event of an order's failure code (none for 0, 5, 9 and unknown codes).
    void ReportOrderFailure(int code, CTactUnit* unit, CTactUnit* targetUnit) const;

    // Sorts the ids, drops duplicates and ids naming no unit; true when something was dropped.
    bool Normalise();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;
    std::vector<int32_t> unitsIds;

private:
    bool QueueFlag(const CTactUnit& unit, int append) const;
    // The orderable selected units by the cost of their paths to the field, cheapest first (an
    // equal cost behind); latest starts as the first selected unit's tick.
    std::vector<CTactUnit*> ByPathCost(const SFieldId& field) const;
    // Moves the unit to the field; on success it is marked pending, latest is raised to the start
    // of its last entry and it joins the moved list.
    bool MoveToward(CTactUnit& unit, const SFieldId& field, int append, int32_t& latest,
                    std::vector<CTactUnit*>& moved);
    // The moved units wait until the latest start, so that they finish together.
    void Synchronise(const std::vector<CTactUnit*>& moved, int32_t latest);
    // Every selected unit that exists and can take orders gets the order, in ascending id order.
    template <class Order>
    void ForEachOrderable(Order&& order);

    CUnitMng* m_owner = nullptr;
};
