// The unit manager: the unit list, squad slots, relations, shapes, the per-step and per-tick passes,
// the plan simulation, the selection of slots and what the path search asks of units.

#include "game/units/CUnitMng.h"

#include "game/configdb/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/map/CPathMng.h"
#include "game/map/CPlatformMng.h"
#include "game/map/PlatformCreator.h"
#include "game/strat/CBarracks.h"
#include "game/strat/CLogger.h"
#include "game/strat/CStratUnit.h"
#include "game/tact/CCutscenePerformer.h"
#include "game/tact/CTactEventOptions.h"
#include "game/tact/CTactGame.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <algorithm>
#include <cstdio>

namespace {

// One entry per record of the situation tables, for the times of the last exclamations.
void SizeExclamationTimes(std::vector<int32_t>& own, std::vector<int32_t>& enemy)
{
    // The tables are measured once, when a manager is built. Without a config database both lists
    // are empty, and then the exclamation getters answer 0 and the setters drop what they are
    // given, so the database has to exist before the manager does.
    own.assign(g_GameConfigDB ? size_t(g_GameConfigDB->situationTable.Count()) : 0u, 0);
    enemy.assign(g_GameConfigDB ? size_t(g_GameConfigDB->enemySituationTable.Count()) : 0u, 0);
}

}   // namespace

CUnitMng::CUnitMng(CTactGame* game) : CTactMngBase(game), m_selection(this)
{
    // The saved groups are array elements built without arguments, unlike m_selection, so their
    // owner is set here, before one of them can be recalled as the current selection.
    for (CSelection& s : m_saved)
        s.SetOwner(this);
    BuildShapes();
    SizeExclamationTimes(m_exclamationTimes, m_enemyExclamationTimes);
}

// No game is passed and no shapes are built here: GetShape answers null until BuildShapes runs,
// and wherever m_game is null the tick is taken from m_standaloneTick.
CUnitMng::CUnitMng() : m_selection(this)
{
    for (CSelection& s : m_saved)
        s.SetOwner(this);
    SizeExclamationTimes(m_exclamationTimes, m_enemyExclamationTimes);
}

CUnitMng::~CUnitMng()
{
    // Units still standing on the map are taken off first: deleting a placed unit is a fault.
    for (auto& u : m_units)
        if (u)
            u->Unplace();
    // The units are destroyed in the body, while the manager's other members still exist.
    m_units.clear();
}

void CUnitMng::BuildShapes()
{
    m_shapes.clear();
    // GetShapeReach judges its cache by its size alone, so a rebuild with the same number of
    // shapes would go on using the old reaches if they were not dropped here.
    m_shapeReach.clear();
    for (const CShape& s : MakeFootprintShapes())
        m_shapes.push_back(std::make_unique<CUnitShape>(s));
}

// --- services ----------------------------------------------------------------------------------

void CUnitMng::SetMap(CPlatformMng* platforms, CPathMng* paths)
{
    m_platforms = platforms;
    m_paths = paths;
}

CPlatformMng* CUnitMng::GetPlatforms() const
{
    // A map handed over with SetMap goes before the game's own manager; GetPaths follows the same
    // rule.
    if (m_platforms)
        return m_platforms;
    return static_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
}

CPathMng* CUnitMng::GetPaths() const
{
    if (m_paths)
        return m_paths;
    return static_cast<CPathMng*>(GetManager(TMS_PATH));
}

CLogger* CUnitMng::GetLogger() const
{
    if (m_logger)
        return m_logger;
    return m_game ? &m_game->GetLogger() : nullptr;
}

const CTactEventOptions& CUnitMng::GetEventOptions() const
{
    // Static because a reference is returned: the defaults have to outlive the call.
    static const CTactEventOptions defaults;
    return m_game ? m_game->GetEventOptions() : defaults;
}

int32_t CUnitMng::GetGameTick() const
{
    return m_game ? m_game->GetGameTick() : m_standaloneTick;
}

bool CUnitMng::LogUnitEvent(const char* type, std::initializer_list<const CTactUnit*> units) const
{
    CLogger* logger = GetLogger();
    if (!logger)
        return false;
    // All names are gathered before the first c_str is taken. A pointer taken while the vector
    // still grows could dangle once its strings are moved, and the names have to live until
    // AddLogEvent has returned.
    std::vector<std::u16string> names;
    for (const CTactUnit* u : units)
        names.push_back(u ? u->GetName() : std::u16string());
    std::vector<LogValue> values;
    for (const std::u16string& n : names)
        values.push_back(LogValue::Text(n.c_str()));
    const int time = m_game ? int(m_game->GetGameTimeMs()) : 0;
    return logger->AddLogEvent(type, time, values) != nullptr;
}

// --- units -------------------------------------------------------------------------------------

CTactUnit* CUnitMng::NextUnit(int& cursor) const
{
    // The caller starts with cursor 0 and calls until null comes back. The end sets the cursor to
    // -1, which also answers null, so a new walk needs it set to 0 again. A null can also be an
    // empty entry, in which case the cursor has moved on instead.
    if (cursor < 0 || cursor >= int(m_units.size())) {
        cursor = -1;
        return nullptr;
    }
    return m_units[size_t(cursor++)].get();
}

CTactUnit* CUnitMng::FindUnitByStratUnit(int stratUnitId) const
{
    for (const auto& u : m_units) {
        // An empty entry ends the walk, so a unit behind a gap in the list would not be found.
        if (!u)
            break;
        if (u->GetStratUnit() && u->GetStratUnit()->id == stratUnitId)
            return u.get();
    }
    return nullptr;
}

CTactUnit* CUnitMng::CreateUnit(CStratUnit* stratUnit)
{
    // The id handed to the unit is its index in m_units: with three units present the new one gets
    // id 3. Its plan box is added first, so that entry 3 exists by the time the plan is marked as
    // changed.
    m_planBoxes.resize(m_units.size() + 1);
    m_units.push_back(std::make_unique<CTactUnit>(this, int(m_units.size()), stratUnit));
    MarkPlanChanged(m_units.back()->id);
    return m_units.back().get();
}

void CUnitMng::PlaceUnit(int id, const SFieldId& field, int dir)
{
    if (CTactUnit* u = GetUnit(id))
        u->Place(field, dir);
}

bool CUnitMng::RelocateUnit(int id, const SFieldId& field)
{
    CTactUnit* u = GetUnit(id);
    // The field is tested before the unit is taken off, so a refused move leaves it standing where
    // it was. A move that succeeds places it with direction 0, whatever way it faced.
    if (!u || !u->CanStandAt(field, true))
        return false;
    u->Unplace();
    u->Place(field, 0);
    return true;
}

void CUnitMng::UnplaceAllUnits()
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        u->Unplace();
    }
    m_unitCountLocked = false;
}

void CUnitMng::OnUnitsPlaced(int)
{
    m_unitCountLocked = true;
}

// --- slots -------------------------------------------------------------------------------------

CTactUnit* CUnitMng::GetSlotUnit(int slot) const
{
    return slot >= 0 && slot < SLOTS ? GetUnit(m_slots[slot]) : nullptr;
}

bool CUnitMng::IsSlotUnitPlaced(int slot) const
{
    const CTactUnit* u = GetSlotUnit(slot);
    return u && u->IsPlacedPlayerUnit();
}

int CUnitMng::CountSquadSlots() const
{
    return int(std::count_if(std::begin(m_slots), std::end(m_slots), [](int id) { return id != -1; }));
}

int CUnitMng::GetFreeSquadSlot() const
{
    for (int s = 0; s < SLOTS; ++s)
        if (m_slots[s] < 0)
            return s;
    return -1;
}

void CUnitMng::AssignSquadSlot(int slot, int unitId)
{
    if (slot < 0 || slot >= SLOTS)
        return;
    // The link is kept on both sides: the unit learns its slot and the slot stores the id. An id
    // of -1 empties the slot and informs no unit.
    if (unitId != -1)
        if (CTactUnit* u = GetUnit(unitId))
            u->SetSlot(slot);
    m_slots[slot] = unitId;
}

// --- relations ---------------------------------------------------------------------------------

int CUnitMng::GetRelation(int a, int b) const
{
    // A side outside the table reads as 0, the same value HasRelation0 looks for.
    if (a < 0 || a >= SIDES || b < 0 || b >= SIDES)
        return 0;
    return m_relations[a][b];
}

void CUnitMng::SetRelation(int a, int b, int value)
{
    if (a < 0 || a >= SIDES || b < 0 || b >= SIDES)
        return;
    // Both directions are written so that the table stays symmetric and the order of the two sides
    // does not matter to GetRelation.
    m_relations[a][b] = value;
    m_relations[b][a] = value;
}

void CUnitMng::MakeHostileToAll(int side)
{
    if (side < 0 || side >= SIDES)
        return;
    // The side's entry towards itself is left as it is.
    for (int k = 0; k < SIDES; ++k)
        if (k != side)
            m_relations[side][k] = m_relations[k][side] = 2;
}

// --- shapes ------------------------------------------------------------------------------------

const CShape* CUnitMng::GetShape(int c) const
{
    return c >= 0 && c < int(m_shapes.size()) ? m_shapes[size_t(c)].get() : nullptr;
}

float CUnitMng::ShapeDistance(int shapeA, const Vector3& pa, int shapeB, const Vector3& pb) const
{
    const CShape* a = GetShape(shapeA);
    const CShape* b = GetShape(shapeB);
    // The result is the smallest gap between the edges of any two circles, one from each shape.
    // Centres 100 apart with radii 30 and 20 give 50; centres 40 apart give -10, so a negative
    // value means overlap. A missing shape, or one without circles, leaves the large starting
    // value, which reads as far away.
    float best = 1000000.0f;
    if (!a || !b)
        return best;
    for (const SCircle& ca : a->circles)
        for (const SCircle& cb : b->circles) {
            Vector3 x = pa, y = pb;
            x.AddAssign(ca.dist_from_main);
            y.AddAssign(cb.dist_from_main);
            best = std::min(best, x.Distance(y) - ca.radius - cb.radius);
        }
    return best;
}

float CUnitMng::GetShapeReach(int footprintClass) const
{
    // Filled at the first call after the shapes change. The reach is the radius around the shape's
    // main point that holds all its circles: a circle of radius 20 set off by 30 needs 50. An
    // unknown class answers 0.
    if (m_shapeReach.size() != m_shapes.size()) {
        m_shapeReach.assign(m_shapes.size(), 0.0f);
        for (size_t k = 0; k < m_shapes.size(); ++k)
            if (m_shapes[k])
                for (const SCircle& c : m_shapes[k]->circles)
                    m_shapeReach[k] = std::max(m_shapeReach[k], c.dist_from_main.Length() + c.radius);
    }
    return footprintClass >= 0 && footprintClass < int(m_shapeReach.size()) ? m_shapeReach[size_t(footprintClass)]
                                                                             : 0.0f;
}

// --- other services ----------------------------------------------------------------------------

int CUnitMng::GetExclamationTime(int k) const
{
    return k >= 0 && k < int(m_exclamationTimes.size()) ? m_exclamationTimes[size_t(k)] : 0;
}

void CUnitMng::SetExclamationTime(int k, int ms)
{
    if (k >= 0 && k < int(m_exclamationTimes.size()))
        m_exclamationTimes[size_t(k)] = ms;
}

int CUnitMng::GetEnemyExclamationTime(int k) const
{
    return k >= 0 && k < int(m_enemyExclamationTimes.size()) ? m_enemyExclamationTimes[size_t(k)] : 0;
}

void CUnitMng::SetEnemyExclamationTime(int k, int ms)
{
    if (k >= 0 && k < int(m_enemyExclamationTimes.size()))
        m_enemyExclamationTimes[size_t(k)] = ms;
}

void CUnitMng::ToggleMarkers()
{
    m_markers = !m_markers;
}

CTactUnit* CUnitMng::GetFirstPlayerSquadUnit() const
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (u->IsPlacedPlayerUnit())
            return u.get();
    }
    return nullptr;
}

CTactUnit* CUnitMng::GetFirstFitPlayerSquadUnit() const
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (u->IsPlacedPlayerUnit() && u->GetHealthState() == 0)
            return u.get();
    }
    return nullptr;
}

CTactUnit* CUnitMng::GetFirstSilentPlayerSquadUnit() const
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        // Unlike the two searches above, this one asks for player control and not for a unit
        // placed on the map.
        if (u->IsPlayerControlled() && u->GetHealthState() == 0 && u->GetStratUnit() &&
            !u->GetStratUnit()->IsSoundPlaying())
            return u.get();
    }
    return nullptr;
}

int CUnitMng::GetMemorySize() const
{
    int size = int(sizeof(CUnitMng));
    for (const auto& u : m_units)
        if (u)
            size += u->GetMemorySize();
    return size;
}

std::string CUnitMng::GetMemoryText(int indent) const
{
    char line[64];
    std::snprintf(line, sizeof line, "UnitMng: %d\n", GetMemorySize());
    return std::string(size_t(std::max(0, indent)), ' ') + line;
}

MemoryUsageReport& CUnitMng::ReportMemory(MemoryUsageReport& report) const
{
    CTactMngBase::ReportMemory(report);
    report.Add(uint32_t(GetMemorySize()), "UnitMng");
    return report;
}

// --- per step and per tick ---------------------------------------------------------------------

void CUnitMng::ClearPendingOrders()
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        u->ordersPending = false;
    }
}

bool CUnitMng::CheckPlayerUnitsNextStep(bool flag)
{
    bool ok = true;
    for (const auto& u : m_units) {
        if (!u)
            break;
        // The check stands left of the && so that it runs for every unit that qualifies, even
        // after an earlier one has failed; the other way round, the first failure would skip the
        // rest.
        if (u->CanTakeOrders() && u->CanAct() && u->IsPlacedPlayerUnit())
            ok = u->CheckNextStep(flag, TICK_INFINITE) && ok;
    }
    return ok;
}

void CUnitMng::Tick()
{
    for (size_t i = 0; i < m_units.size(); ++i) {
        CTactUnit* u = m_units[i].get();
        if (!u)
            break;
        // A unit whose next step fails the check is given a wait before its Update, so the wait is
        // already ordered when the unit is updated in this same tick.
        if (!u->CheckNextStep(true, TICK_INFINITE))
            Wait(u->id, 1, false);
        u->Update();
    }
    // Runs after the loop, so the summaries are made once the units have been updated for this
    // tick.
    UpdateAttackInfoSummaries();
}

void CUnitMng::FrameUpdate(bool)
{
    // While a cutscene runs the list is not rebuilt and keeps the entries of the last frame before
    // it.
    if (m_game && m_game->GetCutscenePerformer() && m_game->GetCutscenePerformer()->IsRunning())
        return;
    m_unitInfoVec.clear();
    m_unitInfoVec.reserve(m_units.size());
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (!u->placed || !u->unitInfo.visible)
            continue;
        // Inserting at the upper bound keeps the list in ascending posz, with equal values in unit
        // order: units at 5, 2 and 5 end up as 2, 5, 5, the first 5 still ahead of the second.
        const auto at = std::upper_bound(m_unitInfoVec.begin(), m_unitInfoVec.end(), u->unitInfo.posz,
                                         [](float z, const SUnitInfo& e) { return z < e.posz; });
        m_unitInfoVec.insert(at, u->unitInfo);
    }
}

void CUnitMng::SimulatePlayerPlans()
{
    m_batch = false;
    // The plans are played out on one copy of the ground inventory, so what one unit's plan
    // changes there is seen by the units simulated with it, while the real ground stays untouched.
    std::unique_ptr<CGroundInventory> shared = m_ground ? std::make_unique<CGroundInventory>(*m_ground) : nullptr;
    std::vector<CTactUnit*> players;
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (!u->IsPlacedPlayerUnit())
            continue;
        CGroundInventory* ground = u->currentData->ground;
        // The ground is detached while the planned data is copied, so the copy finds null there
        // and not the real inventory. It is put back right after, and the planned data is pointed
        // at the shared copy, without ownership.
        u->currentData->ground = nullptr;
        u->CopyPlannedData();
        u->currentData->ground = ground;
        u->plannedData->SetGround(shared.get(), false);
        players.push_back(u.get());
    }
    std::vector<char> finished(players.size(), 0);
    // Each round moves every unfinished unit on by one update, so the plans interleave and no unit
    // runs to its end first. With plans of two updates and one, round 1 advances both, round 2
    // advances the first and finishes the second, and round 3 finishes the first. A round without
    // an advance has therefore finished all who were left.
    for (bool advanced = true; advanced;) {
        advanced = false;
        for (size_t i = 0; i < players.size(); ++i) {
            if (finished[i])
                continue;
            CTactUnit* u = players[i];
            if (u->IsPlanContinuing()) {
                u->UpdatePlannedState();
                advanced = true;
            } else {
                // A finished unit gets its own copy of the ground as it stands at this point, with
                // ownership; later changes by the others do not reach it. This must happen for
                // every player before the function returns, because the shared copy is destroyed
                // then and a pointer to it would dangle.
                u->plannedData->SetGround(shared ? new CGroundInventory(*shared) : nullptr, true);
                finished[i] = 1;
            }
        }
    }
}

void CUnitMng::RefreshFromBarracks(const CBarracks& barracks)
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        // Every unit is bound to its barracks record before any plan is simulated, since the
        // simulation below runs over all placed player units together.
        u->RebindAfterLoad(barracks.GetUnit(u->stratId));
    }
    SimulatePlayerPlans();
}

// --- selection ---------------------------------------------------------------------------------

void CUnitMng::SelectSlot(int slot, bool add)
{
    CTactUnit* u = GetSlotUnit(slot);
    // Adding a slot that is already selected removes it. This comes before the test for being
    // placed, so a unit that has left the map can still be deselected. No event is logged for a
    // removal.
    if (add && u && m_selection.Contains(u->id)) {
        m_selection.Remove(u->id);
        u->selected = false;
        return;
    }
    if (!IsSlotUnitPlaced(slot))
        return;
    if (!add) {
        // The old units' flags are cleared while the selection still lists them; after SetSingle
        // their ids would be gone and the flags would stay set.
        for (int32_t id : m_selection.GetIds())
            if (CTactUnit* s = GetUnit(id))
                s->selected = false;
        m_selection.SetSingle(u->id);
    } else {
        m_selection.Add(u->id);
    }
    u->selected = true;
    LogUnitEvent("UNIT_SELECTION", {u});
}

bool CUnitMng::SelectFirstReadySlot()
{
    if (m_units.empty())
        return false;
    for (int s = 0; s < SLOTS; ++s)
        if (IsSlotUnitPlaced(s)) {
            // Called without add, so the slot replaces whatever was selected before.
            SelectSlot(s, false);
            return true;
        }
    return false;
}

void CUnitMng::StoreSelectionGroup(int group)
{
    if (group >= 0 && group < GROUPS)
        m_saved[group] = m_selection;
}

void CUnitMng::RecallSelectionGroup(int group)
{
    if (group >= 0 && group < GROUPS)
        m_selection = m_saved[group];
}

// --- what the path search asks -----------------------------------------------------------------

float CUnitMng::GetSpeed(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u ? const_cast<CTactUnit*>(u)->GetCharacter().GetSpeed() : 0.0f;
}

int CUnitMng::GetPlannedShape(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u ? u->GetLastShape() : 0;
}

float CUnitMng::GetStanceHeight(int unitId, int stance) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u ? const_cast<CTactUnit*>(u)->GetCharacter().GetStanceHeight(stance) : 1.0f;
}

bool CUnitMng::IsAIControlled(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u && u->IsAIControlled();
}

void CUnitMng::GetStandingUnits(int unitId, std::vector<int>& out) const
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        // Ids are appended and out is not cleared, so a caller that reuses the list has to empty
        // it first.
        if (u->id != unitId && u->placed && u->IsAlive() && !u->IsLying())
            out.push_back(u->id);
    }
}

bool CUnitMng::IsSameSquad(int unitId, int other) const
{
    const CTactUnit* a = GetUnit(unitId);
    const CTactUnit* b = GetUnit(other);
    // A negative actSquad means no squad, so two units without one do not count as squad mates
    // although their values may be equal.
    return a && b && a->actSquad >= 0 && a->actSquad == b->actSquad;
}

bool CUnitMng::HasRelation0(int unitId, int other) const
{
    const CTactUnit* a = GetUnit(unitId);
    const CTactUnit* b = GetUnit(other);
    return a && b && GetRelation(b->GetSide(), a->GetSide()) == 0;
}

bool CUnitMng::IsNearShape(int unitId, int shape, const Vector3& position, float distance) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u && u->IsNearShape(shape, position, distance);
}

int CUnitMng::FindPlanAt(int unitId, uint32_t tick) const
{
    const CTactUnit* u = GetUnit(unitId);
    // The limit is applied while the tick is still unsigned. Without it 4294967295 would turn into
    // -1 in the signed cast; with it the search asks for TICK_INFINITE.
    return u ? u->GetPlan().FindPlanAt(int32_t(std::min<uint32_t>(tick, uint32_t(TICK_INFINITE)))) : -1;
}

bool CUnitMng::GetPlanEntry(int unitId, int index, SPlanSpan& out) const
{
    const CTactUnit* u = GetUnit(unitId);
    const CAtomicPlan* e = u ? u->GetPlan().At(index) : nullptr;
    if (!e)
        return false;
    // Negative times are raised to 0 before the cast: a start of -5 would otherwise become
    // 4294967291.
    out.start = uint32_t(std::max(0, e->timeStart));
    out.length = uint32_t(std::max(0, e->timeLength));
    // An entry without a target field stays on its own field, so that field is reported as the
    // target and the caller always has a place to test.
    out.target = e->targetField.IsSet() ? e->targetField : e->field;
    out.shape = e->shapeId;
    return true;
}

void CUnitMng::GetStandingPlace(int unitId, SFieldId& field, int& shape) const
{
    const CTactUnit* u = GetUnit(unitId);
    // For an unknown unit field and shape keep what the caller put in them.
    if (!u)
        return;
    field = u->currentData->field;
    shape = u->currentData->shapeId;
}

bool CUnitMng::CanStandAt(int unitId, const SFieldId& field) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u && u->CanStandAt(field, true);
}

// Rebuilds the cached bounds of one unit: a box around its present field and the fields and
// targets of its plan, plus the largest shape reach among them. The index must name an existing
// unit, and the box must already be in the list. Without a map the box stays empty, and
// CollectUnitsNear then rules nobody out by distance.
void CUnitMng::RefreshPlanBox(size_t index) const
{
    SPlanBox& box = m_planBoxes[index];
    box = SPlanBox{};
    box.stale = false;
    const CTactUnit& u = *m_units[index];
    const CPlatformMng* map = GetPlatforms();
    if (!map)
        return;
    auto add = [&box, map](const SFieldId& f) {
        if (!map->IsValidField(f))
            return;
        const Vector3 p = map->GetFieldPosition(f);
        // The first valid field sets both corners. Starting from zeros would stretch the box to
        // the map's origin.
        if (box.empty) {
            box.min = box.max = p;
            box.empty = false;
            return;
        }
        box.min.Set(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
        box.max.Set(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
    };
    add(u.currentData->field);
    box.reach = GetShapeReach(u.currentData->shapeId);
    const CAtomicPlanQueue& plan = u.GetPlan();
    for (int i = plan.Begin(); i <= plan.Last(); ++i) {
        const CAtomicPlan& e = *plan.At(i);
        add(e.field);
        add(e.targetField);
        box.reach = std::max(box.reach, GetShapeReach(e.shapeId));
    }
}

void CUnitMng::CollectUnitsNear(int unitId, const Vector3& point, float reach, std::vector<int>& out) const
{
    // Boxes are matched to units by index, so the counts have to agree before the loop reads them.
    if (m_planBoxes.size() != m_units.size()) {
        m_planBoxes.assign(m_units.size(), SPlanBox{});
    }
    // Distance from a coordinate to a range, 0 inside it: for 100 to 300, a point at 350 gives 50
    // and one at 200 gives 0.
    const auto gap = [](float p, float lo, float hi) { return p < lo ? lo - p : p > hi ? p - hi : 0.0f; };
    for (size_t i = 0; i < m_units.size(); ++i) {
        const CTactUnit* u = m_units[i].get();
        if (!u)
            break;
        if (int(i) == unitId || !u->placed)
            continue;
        if (m_planBoxes[i].stale)
            RefreshPlanBox(i);
        const SPlanBox& box = m_planBoxes[i];
        // The present field can change without the plan changing, but it is always one of the
        // plan's fields while the unit is placed.
        if (!box.empty) {
            const float dx = gap(point.x, box.min.x, box.max.x);
            const float dy = gap(point.y, box.min.y, box.max.y);
            const float dz = gap(point.z, box.min.z, box.max.z);
            // A coarse filter that may keep a unit too many. With reach 30 and box reach 20 the
            // limit is 51: a gap of 50 stays (2500 against 2601), a gap of 60 is skipped (3600).
            // The extra 1 is slack for units right at the edge, and comparing squares saves the
            // root.
            const float r = reach + box.reach + 1.0f;
            if (dx * dx + dy * dy + dz * dz > r * r)
                continue;
        }
        if (u->IsAlive() && !u->IsLying())
            out.push_back(u->id);
    }
}

int CUnitMng::GetSelectedUnit() const
{
    // This is the game's debug unit, not the squad selection held in m_selection.
    return m_game ? m_game->GetDebugUnitId() : -1;
}

Vector3 CUnitMng::GetFootprintOffset(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u ? u->GetShapeOffset(-1, SFieldId()) : Vector3(0.0f, 0.0f, 0.0f);
}
