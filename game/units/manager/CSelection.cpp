// The player's selection: its set operations, common modes and group orders.

#include "game/units/manager/CSelection.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CUnitMng.h"

#include <algorithm>

// The binary search holds only while unitsIds is sorted, so code that fills the public vector by
// hand has to call Normalise before this, Add or Remove.
bool CSelection::Contains(int id) const
{
    return std::binary_search(unitsIds.begin(), unitsIds.end(), id);
}

// The id goes in at its sorted place, which keeps the list strictly ascending: adding 5 to {2, 7}
// gives {2, 5, 7}, and adding it again changes nothing and returns false.
bool CSelection::Add(int id)
{
    const auto at = std::lower_bound(unitsIds.begin(), unitsIds.end(), id);
    if (at != unitsIds.end() && *at == id)
        return false;
    unitsIds.insert(at, id);
    return true;
}

bool CSelection::Remove(int id)
{
    const auto at = std::lower_bound(unitsIds.begin(), unitsIds.end(), id);
    if (at == unitsIds.end() || *at != id)
        return false;
    unitsIds.erase(at);
    return true;
}

void CSelection::SetSingle(int id)
{
    unitsIds.assign(1, id);
}

CTactUnit* CSelection::GetFirstUnit() const
{
    return m_owner && !unitsIds.empty() ? m_owner->GetUnit(unitsIds.front()) : nullptr;
}

CTactUnit* CSelection::NextUnit(int& cursor) const
{
    if (!m_owner || cursor < 0 || cursor >= int(unitsIds.size())) {
        cursor = 0;
        return nullptr;
    }
    // The cursor moves on even when GetUnit gives null, so a null with a cursor above 0 marks an
    // id without a unit and not the end of the list.
    return m_owner->GetUnit(unitsIds[size_t(cursor++)]);
}

bool CSelection::AnyHasAbility(int ability) const
{
    for (int32_t id : unitsIds) {
        const CTactUnit* u = m_owner ? m_owner->GetUnit(id) : nullptr;
        if (!u)
            break;
        const CCharacter* c = u->GetStratUnit() ? u->GetStratUnit()->GetCharacter() : nullptr;
        if (c && c->trainings.HasAbility(ability))
            return true;
    }
    return false;
}

int CSelection::GetCommonStanceMode() const
{
    // 5 is both the start value and the answer for mixed modes, so an empty selection needs no
    // case of its own. Modes 1, 1, 2 match up to the third unit, which ends the walk with 5.
    int mode = 5;
    for (size_t i = 0; i < unitsIds.size(); ++i) {
        const CTactUnit* u = m_owner ? m_owner->GetUnit(unitsIds[i]) : nullptr;
        if (!u)
            return 5;
        if (i == 0)
            mode = u->planingStanceMode;
        else if (u->planingStanceMode != mode)
            return 5;
    }
    return mode;
}

void CSelection::SetStanceMode(int mode)
{
    for (int32_t id : unitsIds)
        if (CTactUnit* u = m_owner ? m_owner->GetUnit(id) : nullptr)
            u->planingStanceMode = mode;
}

int CSelection::GetCommonAimMode() const
{
    // Works as in GetCommonStanceMode, with 2 as the value for an empty or mixed selection.
    int mode = 2;
    for (size_t i = 0; i < unitsIds.size(); ++i) {
        const CTactUnit* u = m_owner ? m_owner->GetUnit(unitsIds[i]) : nullptr;
        if (!u)
            return 2;
        if (i == 0)
            mode = u->planingAimMode;
        else if (u->planingAimMode != mode)
            return 2;
    }
    return mode;
}

void CSelection::SetAimMode(int mode)
{
    for (int32_t id : unitsIds)
        if (CTactUnit* u = m_owner ? m_owner->GetUnit(id) : nullptr)
            u->planingAimMode = mode;
}

bool CSelection::QueueFlag(const CTactUnit& unit, int append) const
{
    // With append 0 the unit's own ordersPending decides, so one group order can append for one
    // unit and replace for another. A value other than 0 and 1 gives false even when orders are
    // pending.
    return append == 0 ? unit.ordersPending : append == 1;
}

// Shared frame of the simple group orders: batch mode goes on, the order runs for each orderable
// unit, and the plans are simulated once at the end rather than once per unit. Without an owner
// nothing happens, so the callbacks may use m_owner unchecked.
template <class Order>
void CSelection::ForEachOrderable(Order&& order)
{
    if (!m_owner)
        return;
    m_owner->SetBatch(true);
    // The loop walks a copy of the ids, so it stays valid even if an order changes the selection.
    const std::vector<int32_t> ids = unitsIds;
    for (int32_t id : ids) {
        CTactUnit* u = m_owner->GetUnit(id);
        if (!u || !u->CanTakeOrders())
            continue;
        order(*u);
    }
    m_owner->SimulatePlayerPlans();
}

void CSelection::GroupWait(int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        // QueueFlag reads ordersPending, so the flag is raised after the order is given. Raised
        // before it, append 0 would count this very order as pending and append to the old plan
        // instead of replacing it. The other group orders keep the same sequence.
        m_owner->Hold(u.id, QueueFlag(u, append), false);
        u.ordersPending = true;
    });
}

void CSelection::GroupReady(int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        m_owner->ReadyStance(u.id, QueueFlag(u, append));
        u.ordersPending = true;
    });
}

void CSelection::GroupStopAtSafePoint()
{
    ForEachOrderable([&](CTactUnit& u) {
        m_owner->StopAtSafePoint(u.id);
        // Unlike in the other group orders, the flag depends on what is left: a plan of three or
        // more entries counts as pending, a shorter one does not, so the next order with append 0
        // replaces it.
        u.ordersPending = u.GetPlan().Size() >= 3;
    });
}

void CSelection::GroupTurn(int direction)
{
    ForEachOrderable([&](CTactUnit& u) {
        m_owner->Turn(u.id, direction);
        u.ordersPending = true;
    });
}

void CSelection::GroupUseTeleport(const SFieldId& field, int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        m_owner->MoveAndTeleport(u.id, field, QueueFlag(u, append));
        u.ordersPending = true;
    });
}

void CSelection::GroupAttackUnit(int targetId, int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        // The code is kept until the flag is set and then reported. The unit is marked pending
        // whatever the code says, so a failed attack also makes the next append 0 order append.
        const int code = m_owner->AttackUnit(u.id, targetId, QueueFlag(u, append), false);
        u.ordersPending = true;
        ReportOrderFailure(code, &u, m_owner->GetUnit(targetId));
    });
}

void CSelection::GroupAttackUnitAtBodyPart(int targetId, int append, int bodyPart)
{
    ForEachOrderable([&](CTactUnit& u) {
        const int code = m_owner->AttackUnitAtBodyPart(u.id, targetId, bodyPart, QueueFlag(u, append), false);
        u.ordersPending = true;
        ReportOrderFailure(code, &u, m_owner->GetUnit(targetId));
    });
}

void CSelection::GroupAttackUnitWithKind(int targetId, int append, int kind)
{
    ForEachOrderable([&](CTactUnit& u) {
        const int code = m_owner->AttackUnitWithKind(u.id, targetId, kind, QueueFlag(u, append), false);
        u.ordersPending = true;
        ReportOrderFailure(code, &u, m_owner->GetUnit(targetId));
    });
}

void CSelection::GroupAttackField(const SFieldId& field, int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        const int code = m_owner->AttackField(u.id, field, QueueFlag(u, append), false);
        u.ordersPending = true;
        // There is no target unit here, so an out-of-range code takes the event that names only
        // the shooter.
        ReportOrderFailure(code, &u, nullptr);
    });
}

void CSelection::GroupAttackPoint(const Vector3& point, int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        const int code = m_owner->AttackPoint(u.id, point, QueueFlag(u, append), false);
        u.ordersPending = true;
        ReportOrderFailure(code, &u, nullptr);
    });
}

void CSelection::GroupAttackOwnField(int append)
{
    ForEachOrderable([&](CTactUnit& u) {
        const int code = m_owner->AttackOwnField(u.id, QueueFlag(u, append), false);
        u.ordersPending = true;
        ReportOrderFailure(code, &u, nullptr);
    });
}

namespace {

// The kind of the current fire mode of the unit's right-hand item; -1 when it has no fire modes.
int RightHandModeKind(const CTactUnit& u)
{
    const CItem* item = u.GetHandItem(2, 1, true);
    // The -1 differs from the 0 below: -1 lets GetFireModeKind go on to the next unit, while 0,
    // given for modes without a current one, ends its search.
    if (!item || !item->HasModes())
        return -1;
    const CItemModeEntry* mode = item->GetModes().GetCurrentMode();
    return mode ? mode->GetKind() : 0;
}

}   // namespace

int CSelection::GetFireModeKind() const
{
    if (!m_owner)
        return 0;
    for (int32_t id : unitsIds) {
        const CTactUnit* u = m_owner->GetUnit(id);
        if (!u)
            break;
        const int kind = RightHandModeKind(*u);
        if (kind >= 0)
            return kind;
    }
    return 0;
}

std::u16string CSelection::GetFireModeText() const
{
    if (!g_GameConfigDB)
        return {};
    // GetFireModeKind gives 0 also when no selected unit has fire modes, so such a selection gets
    // the caption of kind 0.
    return std::u16string(g_GameConfigDB->modeTable.GetFireModeCaption(GetFireModeKind()).GetText().c_str());
}

bool CSelection::AnyDroneHoldsModeKind(int kind) const
{
    if (!m_owner)
        return false;
    for (int32_t id : unitsIds) {
        const CTactUnit* u = m_owner->GetUnit(id);
        if (!u)
            break;
        if (u->GetStratUnit() && u->GetStratUnit()->IsDrone() && RightHandModeKind(*u) == kind)
            return true;
    }
    return false;
}

namespace {

// Where a selected unit aims for the target kind: a field's aim point, the given point, for a unit
// target its planned position (previews) or the aim point on its body (attack tests), and, in
// previews of other kinds, a drone's own fire point when it fires an explosive mode. False when
// there is nothing to aim at.
bool AimFor(IAttackPreview& preview, const CTactUnit& u, int kind, const Vector3& point, const SFieldId& field,
            const CTactUnit* target, bool previewing, Vector3& out)
{
    if (kind == 1)
        return preview.GetFieldAimPoint(u, field, out);
    if (kind == 2) {
        out = point;
        return true;
    }
    if (kind == 3 || kind == 4 || kind == 12) {
        if (!target)
            return false;
        // Previews measure against where the target is planned to be, and the attack test needs a
        // point on its body that may not exist, so the test can fail here while the preview still
        // has an aim.
        if (!previewing)
            return preview.GetBodyAimPoint(u, *target, out);
        out = target->GetPlannedWorldPosition();
        return true;
    }
    // For the remaining kinds an attack test ends with false at once, so CanGroupAttack refuses
    // them; the fire point is looked up only in a preview, for a drone in mode kind 7.
    return previewing && u.GetStratUnit() && u.GetStratUnit()->IsDrone() && RightHandModeKind(u) == 7 &&
           preview.GetFirePoint(u, out);
}

}   // namespace

void CSelection::PreviewGroupAttack(int targetKind, const Vector3& point, const SFieldId& field, int targetUnitId,
                                    int append)
{
    if (!m_owner)
        return;
    // The chances are cleared for the whole unit list, not just the selection, and before the
    // preview interface is checked, so old figures vanish even when no new ones can be written.
    for (const auto& u : m_owner->GetUnits()) {
        if (!u)
            break;
        for (SUnitChanceInfo& c : u->unitInfo.chance)
            c = SUnitChanceInfo{};
    }
    IAttackPreview* preview = m_owner->GetAttackPreview();
    if (!preview)
        return;
    const CTactUnit* target = m_owner->GetUnit(targetUnitId);
    for (int32_t id : unitsIds) {
        CTactUnit* u = m_owner->GetUnit(id);
        if (!u)
            break;
        Vector3 aimed(0.0f, 0.0f, 0.0f);
        if (AimFor(*preview, *u, targetKind, point, field, target, true, aimed))
            preview->PreviewShotChances(*u, aimed, targetUnitId, append);
    }
}

bool CSelection::CanGroupAttack(int targetKind, const Vector3& point, const SFieldId& field, int targetUnitId,
                                int append, bool showTrajectory)
{
    IAttackPreview* preview = m_owner ? m_owner->GetAttackPreview() : nullptr;
    if (!preview)
        return false;
    const CTactUnit* target = m_owner->GetUnit(targetUnitId);
    bool result = false;
    std::vector<Vector3> trajectory;
    for (int32_t id : unitsIds) {
        CTactUnit* u = m_owner->GetUnit(id);
        if (!u)
            break;
        Vector3 aimed(0.0f, 0.0f, 0.0f);
        // One buffer serves the whole loop; it is emptied for each unit so that points of the unit
        // before do not end up in this one's trajectory.
        trajectory.clear();
        if (!AimFor(*preview, *u, targetKind, point, field, target, false, aimed) ||
            !preview->TestAttack(*u, aimed, append, trajectory))
            continue;
        // The loop goes on after the first success because each further unit that passes may have
        // a trajectory to show.
        result = true;
        if (showTrajectory)
            preview->ShowTrajectory(*u, trajectory);
    }
    return result;
}

// Builds the order by inserting each unit at its sorted place. Ids 1, 2, 3 with costs 40, 20, 40
// come out as 2, 1, 3, since upper_bound puts an equal cost behind. Without a path manager each
// cost is 0 and the selection order remains. m_owner is used unchecked, so callers test it first.
std::vector<CTactUnit*> CSelection::ByPathCost(const SFieldId& field) const
{
    struct Costed
    {
        uint32_t cost;
        CTactUnit* unit;
    };
    std::vector<Costed> order;
    CPathMng* paths = m_owner->GetPaths();
    for (int32_t id : unitsIds) {
        CTactUnit* u = m_owner->GetUnit(id);
        if (!u || !u->CanTakeOrders())
            continue;
        // The cost is estimated from the last planned field and shape, not from where the unit
        // stands now, because an appended move starts at the end of its plan.
        const uint32_t cost = paths ? paths->EstimateTravelCost(id, u->planingStanceMode, u->GetLastPlannedField(),
                                                                field, u->GetLastShape())
                                    : 0u;
        const auto at = std::upper_bound(order.begin(), order.end(), cost,
                                         [](uint32_t c, const Costed& e) { return c < e.cost; });
        order.insert(at, Costed{cost, u});
    }
    std::vector<CTactUnit*> units;
    for (const Costed& c : order)
        units.push_back(c.unit);
    return units;
}

bool CSelection::MoveToward(CTactUnit& u, const SFieldId& field, int append, int32_t& latest,
                            std::vector<CTactUnit*>& moved)
{
    // Here 0 means success. On failure neither the flag, latest nor the list changes, so the
    // caller may try the same unit again.
    if (m_owner->MoveUnit(u.id, SPathRequest::ForTarget(field), QueueFlag(u, append)) != 0)
        return false;
    u.ordersPending = true;
    latest = std::max(latest, u.GetLastEntry()->timeStart);
    moved.push_back(&u);
    return true;
}

void CSelection::Synchronise(const std::vector<CTactUnit*>& moved, int32_t latest)
{
    for (CTactUnit* u : moved) {
        const int32_t start = u->GetLastEntry()->timeStart;
        // With latest at 120, a unit whose last entry starts at 90 waits 30 and one at 120 gets no
        // wait. An endless latest is passed on as an endless wait, since a difference from it
        // would give a finite number.
        const int32_t wait = latest >= TICK_INFINITE ? TICK_INFINITE : std::max(0, latest - start);
        if (wait != 0)
            m_owner->Wait(u->id, wait, true);
    }
}

// Cheap paths are ordered first, and units that find no place are tried once more, the costliest
// first. The start value of latest is the first unit's tick, so the common finish does not lie
// before it. Waits are added only after the second round, when latest is final.
void CSelection::GroupMoveToField(const SFieldId& field, int append)
{
    if (!m_owner || unitsIds.empty())
        return;
    m_owner->SetBatch(true);
    CTactUnit* first = m_owner->GetUnit(unitsIds.front());
    int32_t latest = first ? first->currentData->tick : 0;
    std::vector<CTactUnit*> moved, failed;
    for (CTactUnit* u : ByPathCost(field))
        if (!MoveToward(*u, field, append, latest, moved))
            failed.push_back(u);
    // The units moved meanwhile may have freed fields.
    for (auto it = failed.rbegin(); it != failed.rend(); ++it)
        MoveToward(**it, field, append, latest, moved);
    Synchronise(moved, latest);
    m_owner->SimulatePlayerPlans();
}

void CSelection::GroupUseDoor(const SFieldId& field, int door, int append)
{
    if (!m_owner)
        return;
    m_owner->SetBatch(true);
    CDoorMng* doors = m_owner->GetDoors();
    std::vector<SFieldId> doorFields;
    // Even without a usable door the plans are simulated before leaving, so the batch begun above
    // does not stay without its simulation.
    if (!doors || !doors->GetDoorFields(door, doorFields) || doorFields.empty()) {
        m_owner->SimulatePlayerPlans();
        return;
    }
    const CPlatformMng* map = m_owner->GetPlatforms();
    const SFieldId goal = map && map->IsValidField(field) ? field : doorFields.front();
    // MoveToward needs this variable, but its result is not used: latest is worked out again
    // below, after the door orders may have changed the last entries.
    int32_t latest = 0;
    std::vector<CTactUnit*> moved;
    for (CTactUnit* u : ByPathCost(goal))
        MoveToward(*u, goal, append, latest, moved);
    // The door is used by the unit that will stand near it soonest, beside it rather than in it.
    CTactUnit* chosen = nullptr;
    for (int32_t id : unitsIds) {
        CTactUnit* u = m_owner->GetUnit(id);
        if (!u || !u->CanTakeOrders())
            continue;
        const SFieldId at = u->GetLastPlannedField();
        const int shape = u->GetLastShape();
        if (!doors->IsNearDoor(at, shape, door) || doors->FootprintTouchesDoor(at, shape, door))
            continue;
        // The strict comparison keeps the earlier unit in the list when two would arrive at the
        // same tick.
        if (!chosen || u->GetLastEntry()->timeStart < chosen->GetLastEntry()->timeStart)
            chosen = u;
    }
    if (chosen) {
        bool all = true;
        for (int32_t id : unitsIds) {
            CTactUnit* u = m_owner->GetUnit(id);
            if (!u)
                continue;
            if (m_owner->UseDoor(id, door, true) != 0) {
                u->ordersPending = true;
                all = false;
                break;
            }
        }
        if (all)
            m_owner->SimulatePlayerPlans();
        // The chosen unit may have got no move, for instance because it failed; it joins the list
        // all the same so that it is synchronised with the others.
        if (std::find(moved.begin(), moved.end(), chosen) == moved.end())
            moved.push_back(chosen);
    }
    CTactUnit* first = unitsIds.empty() ? nullptr : m_owner->GetUnit(unitsIds.front());
    latest = first ? first->currentData->tick : 0;
    for (CTactUnit* u : moved)
        latest = std::max(latest, u->GetLastEntry()->timeStart);
    // Batch mode is switched on again because the plans may have been simulated since the first
    // call, and the waits that follow are to be simulated together.
    m_owner->SetBatch(true);
    Synchronise(moved, latest);
    m_owner->SimulatePlayerPlans();
}

void CSelection::ReportOrderFailure(int code, CTactUnit* unit, CTactUnit* targetUnit) const
{
    if (!m_owner)
        return;
    const char* type = nullptr;
    switch (code) {
    case 1: type = "UNIT_NOT_PLANABLE"; break;
    case 2: type = "UNIT_CANT_STAND_THERE"; break;
    case 3: type = "UNIT_CANNOT_CHANGE_STANCE"; break;
    case 4: type = "UNIT_CANT_MOVE_THERE"; break;
    case 6:
        // Code 6 has two events: with a target both units are named and the method ends here;
        // without one the shorter event goes through the common call below.
        if (targetUnit) {
            m_owner->LogUnitEvent("UNIT_OUT_OF_RANGE", {unit, targetUnit});
            return;
        }
        type = "UNIT_OUT_OF_RANGE_ALONE";
        break;
    case 7: type = "UNIT_NO_TOOL"; break;
    case 8: type = "UNIT_NO_AMMO"; break;
    case 10: type = "UNIT_CANT_DO_THAT"; break;
    case 11: type = "UNIT_NO_SKILL"; break;
    case 12: type = "UNIT_NONSENSE"; break;
    default: return;
    }
    m_owner->LogUnitEvent(type, {unit});
}

// Sorting comes first because std::unique drops only equal neighbours: {7, 3, 3} becomes {3, 3, 7}
// and then {3, 7}, which returns true. A list that was merely out of order is sorted but returns
// false. Without an owner, ids cannot be checked against units and are kept.
bool CSelection::Normalise()
{
    const size_t before = unitsIds.size();
    std::sort(unitsIds.begin(), unitsIds.end());
    unitsIds.erase(std::unique(unitsIds.begin(), unitsIds.end()), unitsIds.end());
    if (m_owner)
        unitsIds.erase(std::remove_if(unitsIds.begin(), unitsIds.end(),
                                      [this](int32_t id) { return !m_owner->IsValidUnitId(id); }),
                       unitsIds.end());
    return unitsIds.size() != before;
}
