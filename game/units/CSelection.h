#pragma once

// The units the player has selected, as strictly ascending unit ids, and the group orders that
// give every selected unit one order and then re-simulate the player's plans once. Failed attack
// orders are reported to the player as log events. Record "CSelection" ("unitsIds"). Main thread.

#include "game/items/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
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

    // --- group orders (append 0: append when the unit has orders this step, 1 append, 2 replace) --
    void GroupWait(int append);
    void GroupReady(int append);
    void GroupStopAtSafePoint();
    void GroupTurn(int direction);
    void GroupMoveToField(const SFieldId& field, int append);
    void GroupUseTeleport(const SFieldId& field, int append);
    void GroupAttackUnit(int targetId, int append);
    void GroupAttackUnitWithKind(int targetId, int append, int kind);
    void GroupAttackField(const SFieldId& field, int append);
    void GroupAttackPoint(const Vector3& point, int append);
    void GroupAttackOwnField(int append);

    // Adds the log event of an order's failure code (none for 0, 5, 9 and unknown codes).
    void ReportOrderFailure(int code, CTactUnit* unit, CTactUnit* targetUnit) const;

    // Sorts the ids, drops duplicates and ids naming no unit; true when something was dropped.
    bool Normalise();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;
    std::vector<int32_t> unitsIds;

private:
    bool QueueFlag(const CTactUnit& unit, int append) const;
    // Every selected unit that exists and can take orders gets the order, in ascending id order.
    template <class Order>
    void ForEachOrderable(Order&& order);

    CUnitMng* m_owner = nullptr;
};
