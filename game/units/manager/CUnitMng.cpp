// The unit manager: the unit list, squad slots, relations, shapes, the per-step and per-tick passes,
// the plan simulation, the selection of slots and what the path search asks of units.

#include "game/units/manager/CUnitMng.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/story/CTactEventOptions.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CTactEquipment.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// One entry per record of the situation tables, for the times of the last exclamations.
void SizeExclamationTimes(std::vector<int32_t>& own, std::vector<int32_t>& enemy)
{
    // Without the configuration database both tables are empty, and the time getters then answer 0
    // while the setters drop what they are given. The setters do not grow the tables, so an index
    // past the record count found here is ignored too.
    own.assign(g_GameConfigDB ? size_t(g_GameConfigDB->situationTable.Count()) : 0u, 0);
    enemy.assign(g_GameConfigDB ? size_t(g_GameConfigDB->enemySituationTable.Count()) : 0u, 0);
}

}   // namespace

// Here the shapes are built at once, while the constructor without a game leaves the shape list
// empty. Until BuildShapes has run, GetShape gives null, ShapeDistance gives 1000000 and plan
// boxes stay empty.
CUnitMng::CUnitMng(CTactGame* game)
    : CTactMngBase(game), m_equipment(std::make_unique<CTactEquipment>(this)), m_selection(this)
{
    // The stored groups are selections of their own and need their owner set one by one, since
    // m_selection alone gets it in the initialiser list.
    for (CSelection& s : m_saved)
        s.SetOwner(this);
    BuildShapes();
    SizeExclamationTimes(m_exclamationTimes, m_enemyExclamationTimes);
}

CUnitMng::CUnitMng() : m_equipment(std::make_unique<CTactEquipment>(this)), m_selection(this)
{
    for (CSelection& s : m_saved)
        s.SetOwner(this);
    SizeExclamationTimes(m_exclamationTimes, m_enemyExclamationTimes);
}

CUnitMng::~CUnitMng()
{
    // Units still standing on the map are taken off first: deleting a placed unit is a fault. Nobody
    // looks at their visibility any more.
    m_unitCountLocked = false;
    m_visibility = nullptr;
    for (auto& u : m_units)
        if (u)
            u->Unplace();
    // Cleared by hand so that the units are deleted while the manager's other members still exist;
    // left to member destruction, some of them could be gone by then.
    m_units.clear();
}

// The position in the list is the shape class GetShape is asked with, so the order of
// MakeFootprintShapes matters. A rebuild deletes the old shapes, and a pointer taken from GetShape
// before it must not be used afterwards.
void CUnitMng::BuildShapes()
{
    m_shapes.clear();
    for (const CShape& s : MakeFootprintShapes())
        m_shapes.push_back(std::make_unique<CUnitShape>(s));
}

// --- services ----------------------------------------------------------------------------------

void CUnitMng::SetMap(CPlatformMng* platforms, CPathMng* paths)
{
    m_platforms = platforms;
    m_paths = paths;
}

// Platforms, paths and doors follow one rule: the service set by hand wins, otherwise the manager
// registered under the matching slot is used. The cast is unchecked, so that slot has to hold this
// very type.
CPlatformMng* CUnitMng::GetPlatforms() const
{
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

CDoorMng* CUnitMng::GetDoors() const
{
    if (m_doors)
        return m_doors;
    return static_cast<CDoorMng*>(GetManager(TMS_DOOR));
}

// True if every field under the footprint can be set up as a teleport; one field that cannot makes
// the answer false. Missing services, an invalid field and a footprint without fields also give
// false. The filled info is thrown away, as the success of the set-up is all that counts here.
bool CUnitMng::IsTeleportFootprint(const SFieldId& field, int footprintClass) const
{
    CDoorMng* doors = GetDoors();
    const CPlatformMng* map = GetPlatforms();
    if (!doors || !map || !map->IsValidField(field))
        return false;
    std::vector<SFieldId> fields;
    map->CollectFootprintFields(field, footprintClass, fields, false);
    if (fields.empty())
        return false;
    for (const SFieldId& f : fields) {
        STeleportInfo info;
        if (!doors->SetupTeleport(info, f))
            return false;
    }
    return true;
}

// The order is the reverse of GetPlatforms: the ground manager's inventory comes first, and the
// one set by hand serves when there is no game, no ground manager or no inventory in it.
CGroundInventory* CUnitMng::GetGroundInventory() const
{
    if (auto* ground = m_game ? dynamic_cast<CGroundMng*>(GetManager(TMS_GROUND)) : nullptr)
        if (CGroundInventory* inventory = ground->GetInventory())
            return inventory;
    return m_ground;
}

CLogger* CUnitMng::GetLogger() const
{
    if (m_logger)
        return m_logger;
    return m_game ? &m_game->GetLogger() : nullptr;
}

const CTactEventOptions& CUnitMng::GetEventOptions() const
{
    // Static because a reference is returned: the defaults have to outlive the call when there is
    // no game to own the options.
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
    // The names are all collected before the first c_str is taken. Growing the vector could move
    // the strings and leave the text pointers dangling, and for the same reason the names must
    // live until AddLogEvent has returned.
    std::vector<std::u16string> names;
    // A null unit gives an empty name instead of being left out, so the other names keep their
    // position in the event.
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
    // Start with the cursor at 0. With two units the calls return unit 0 (cursor 1), unit 1
    // (cursor 2), then null with the cursor at -1. From there every further call returns null
    // until the caller sets the cursor back to 0.
    if (cursor < 0 || cursor >= int(m_units.size())) {
        cursor = -1;
        return nullptr;
    }
    return m_units[size_t(cursor++)].get();
}

CTactUnit* CUnitMng::FindUnitByStratUnit(int stratUnitId) const
{
    for (const auto& u : m_units) {
        // A null entry ends the walk, so a unit behind a gap is not found. Many loops over the
        // list keep this rule, and the grid carries it on through firstMissing.
        if (!u)
            break;
        if (u->GetStratUnit() && u->GetStratUnit()->id == stratUnitId)
            return u.get();
    }
    return nullptr;
}

CTactUnit* CUnitMng::CreateUnit(CStratUnit* stratUnit)
{
    // A unit's id is its index in the list, and its plan box lies at the same index. The box is
    // added before MarkPlanChanged is told of the new id; were the sizes to differ,
    // RefreshUnitGrid would throw all boxes away and start again.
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
    // Tested before the unit is taken off the map, so a refusal leaves it standing where it was.
    // After a successful move it faces direction 0, whatever it faced before.
    if (!u || !u->CanStandAt(field, true))
        return false;
    u->Unplace();
    u->Place(field, 0);
    return true;
}

void CUnitMng::UnplaceAllUnits()
{
    // Unlocked first: the units leave together, without a visibility refresh for each.
    m_unitCountLocked = false;
    for (const auto& u : m_units) {
        if (!u)
            break;
        u->Unplace();
    }
}

void CUnitMng::OnUnitsPlaced(int)
{
    m_unitCountLocked = true;
    // The tables of every unit are reset before the first one is updated, so no update works with
    // what another unit's table held before the placement.
    VisibilityPass(&IUnitVisibility::ResetTables);
    UpdateAllVisibility();
}

// Calls one visibility method for each unit up to the first null entry. Callers that need several
// steps run several passes, because a step may read what the step before it left in other units.
// Without a visibility service nothing happens.
void CUnitMng::VisibilityPass(void (IUnitVisibility::*pass)(CTactUnit&)) const
{
    if (!m_visibility)
        return;
    for (const auto& u : m_units) {
        if (!u)
            break;
        (m_visibility->*pass)(*u);
    }
}

void CUnitMng::AfterSetup()
{
    // Each pass is over every unit before the next begins: the tables of one unit read the caches
    // and tables of the others.
    for (const auto& u : m_units) {
        if (!u)
            break;
        // The graphic position is taken from the field for placed units alone. The character
        // values and the visibility cache below are brought up to date for units off the map as
        // well.
        if (u->placed) {
            u->grData->pos = u->GetWorldPosition();
            u->SetSubjectToGrPos();
        }
        u->GetCharacter().RecomputeAll();
        u->GetCharacter().RecomputeFlagrancies();
        if (m_visibility)
            m_visibility->UpdateCache(*u);
    }
    for (void (IUnitVisibility::*pass)(CTactUnit&) :
         {&IUnitVisibility::ResetTables, &IUnitVisibility::UpdateAllTables, &IUnitVisibility::UpdateMarker})
        VisibilityPass(pass);
    UpdateAuraCasters();
}

void CUnitMng::UpdateAuraCasters()
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        u->auraCaster.Update();
    }
}

void CUnitMng::BindItemRules()
{
    // The cast gives null when there is no ground manager; Bind is then called with null and the
    // inventory set by hand stays in use.
    auto* ground = dynamic_cast<CGroundMng*>(GetManager(TMS_GROUND));
    m_equipment->Bind(ground, this);
    // Whatever the units drop or pick up lies on the mission's ground.
    if (ground)
        SetGroundInventory(ground->GetInventory());
    // The research the items are tested against is the strategic game's, when the mission has one,
    // and so are the rules of who may use what and the message dialogs.
    if (auto* strat = m_game ? dynamic_cast<CStratGame*>(m_game->GetStratGame()) : nullptr) {
        m_equipment->SetResearch(strat->GetResearch());
        m_equipment->head = &strat->equipmentRules;
    }
}

bool CUnitMng::IsCutsceneRunning() const
{
    const CCutscenePerformer* performer = m_game ? m_game->GetCutscenePerformer() : nullptr;
    return performer && performer->IsRunning();
}

void CUnitMng::ShowOnlySlotUnit(int slot)
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        // Hides the soldiers of the other placed units first and shows the chosen one last. The
        // chosen unit is shown even when it is not placed; an empty slot just leaves the others
        // hidden.
        if (u->placed && u->GetSlot() != slot && u->GetStratUnit())
            u->GetStratUnit()->HideNodes();
    }
    if (CTactUnit* shown = GetSlotUnit(slot); shown && shown->GetStratUnit())
        shown->GetStratUnit()->Show();
}

void CUnitMng::HideSlotSelectionMarker(int slot)
{
    if (CTactUnit* u = GetSlotUnit(slot))
        u->HideSelectionMarker();
}

void CUnitMng::UpdateAllVisibility()
{
    VisibilityPass(&IUnitVisibility::UpdateAllTables);
}

void CUnitMng::UpdateVisibilityEffects()
{
    VisibilityPass(&IUnitVisibility::UpdateMarker);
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
    // With -1 the slot is emptied and no unit is touched. With a real id both sides of the link
    // are written, the unit's own slot number and the table entry, as ShowOnlySlotUnit compares
    // the former and GetSlotUnit reads the latter.
    if (unitId != -1)
        if (CTactUnit* u = GetUnit(unitId))
            u->SetSlot(slot);
    m_slots[slot] = unitId;
}

// --- relations ---------------------------------------------------------------------------------

int CUnitMng::GetRelation(int a, int b) const
{
    // A side outside the table has relation 0 to everyone, and HasRelation0 is therefore true for
    // such a side.
    if (a < 0 || a >= SIDES || b < 0 || b >= SIDES)
        return 0;
    return m_relations[a][b];
}

void CUnitMng::SetRelation(int a, int b, int value)
{
    if (a < 0 || a >= SIDES || b < 0 || b >= SIDES)
        return;
    // Both directions are written, which keeps the table symmetric; HasRelation0 may then ask with
    // the sides in either order.
    m_relations[a][b] = value;
    m_relations[b][a] = value;
}

void CUnitMng::MakeHostileToAll(int side)
{
    if (side < 0 || side >= SIDES)
        return;
    // Sets 2 in both directions for every other side. The side's relation to itself is left as it
    // was, so its own units do not become enemies.
    for (int k = 0; k < SIDES; ++k)
        if (k != side)
            m_relations[side][k] = m_relations[k][side] = 2;
}

// --- shapes ------------------------------------------------------------------------------------

const CShape* CUnitMng::GetShape(int c) const
{
    return c >= 0 && c < int(m_shapes.size()) ? m_shapes[size_t(c)].get() : nullptr;
}

// The smallest gap between the edges of any two circles, one from each footprint. Radii 10 and 20
// with centres 50 apart give 20, with centres 25 apart -5: a negative result means overlap. If a
// shape is unknown or has no circles, the result stays at 1000000, which reads as far away.
float CUnitMng::ShapeDistance(int shapeA, const Vector3& pa, int shapeB, const Vector3& pb) const
{
    const CShape* a = GetShape(shapeA);
    const CShape* b = GetShape(shapeB);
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
        // Asks for player control, not for a place on the map, unlike the two searches above. A
        // unit without a soldier is passed over, since the sound state is read from the soldier.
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
    // The base class reports first, then the unit total is added as an entry of its own.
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
        // CheckNextStep stands left of the && so that it runs for each unit that qualifies. With
        // ok in front, the first failure would keep the units after it from being checked.
        if (u->CanTakeOrders() && u->CanAct() && u->IsPlacedPlayerUnit())
            ok = u->CheckNextStep(flag, TICK_INFINITE) && ok;
    }
    return ok;
}

void CUnitMng::Tick()
{
    // The count is fixed before the loop, so a unit created during the tick gets its first turn in
    // the next one. Indices are used because such a creation can reallocate the list; the unit
    // pointer itself stays good, as the units live on the heap.
    const size_t n = m_units.size();
    for (size_t i = 0; i < n; ++i) {
        CTactUnit* u = m_units[i].get();
        if (!u)
            break;
        // The units live apart on the heap: the next ones' state and running entries are fetched
        // while this one works (a hint only).
        if (i + 2 < n && m_units[i + 2])
            __builtin_prefetch(m_units[i + 2].get());
        if (i + 1 < n && m_units[i + 1]) {
            const CTactUnit& next = *m_units[i + 1];
            __builtin_prefetch(next.currentData.get());
            __builtin_prefetch(next.plan.get());
        }
        // A unit that has no next step gets a wait of length 1 before Update runs, so that its
        // plan has something to carry out.
        if (!u->CheckNextStep(true, TICK_INFINITE))
            Wait(u->id, 1, false);
        u->Update();
        // A soldier whose health ran out this tick (a hit, a burn, bleeding) falls: his dying is
        // planned and he is marked dead (a unit with no soldier behind it has no health to run out).
        if (u->placed && !u->dead && u->GetStratUnit() && !u->IsAlive())
            Die(u->id);
    }
}

void CUnitMng::UpdateAttackInfoSummaries()
{
    // Empty entries are skipped here and do not end the loop, so units behind a gap are summarised
    // too.
    for (const auto& u : m_units)
        if (u)
            u->SummariseAttackInfos();
}

void CUnitMng::FrameUpdate(bool)
{
    if (IsCutsceneRunning())
        return;
    UpdateVisibilityEffects();
    CSceneObject* scene = m_game ? m_game->GetMainScene() : nullptr;
    for (const auto& u : m_units) {
        if (!u)
            break;
        u->UpdateVisual(scene);
    }
    m_unitInfoVec.clear();
    m_unitInfoVec.reserve(m_units.size());
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (!u->placed || !u->unitInfo.visible)
            continue;
        // Keeps the list sorted by rising posz while it is filled: with 1 and 3 already in it, 2
        // goes between them. As upper_bound is used, units with equal posz stay in the order of
        // the unit list.
        const auto at = std::upper_bound(m_unitInfoVec.begin(), m_unitInfoVec.end(), u->unitInfo.posz,
                                         [](float z, const SUnitInfo& e) { return z < e.posz; });
        m_unitInfoVec.insert(at, u->unitInfo);
    }
}

// Plays the players' plans forward on planned copies of their state. All of them work on one
// shared copy of the ground, so an item one unit takes is gone for the others while the real
// ground stays unchanged. The units advance in turn, one step per round, which lets their actions
// mix in step order and not unit by unit.
void CUnitMng::SimulatePlayerPlans()
{
    m_batch = false;
    CGroundInventory* real = GetGroundInventory();
    std::unique_ptr<CGroundInventory> shared = real ? std::make_unique<CGroundInventory>(*real) : nullptr;
    std::vector<CTactUnit*> players;
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (!u->IsPlacedPlayerUnit())
            continue;
        CGroundInventory* ground = u->currentData->ground;
        // The ground pointer is taken out while the state is copied, so the planned copy does not
        // start out tied to the real ground. It is put back right after, before anything else can
        // use the current state.
        u->currentData->ground = nullptr;
        u->CopyPlannedData();
        u->currentData->ground = ground;
        u->plannedData->SetGround(shared.get(), false);
        players.push_back(u.get());
    }
    std::vector<char> finished(players.size(), 0);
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
                // A finished unit gets a ground copy of its own, showing the ground as it is at
                // the end of its plan; later steps of the others do not change it. It is also
                // needed because the shared copy dies with this method. The loop ends after a
                // round in which nobody advanced, and by then every unit has been through here.
                u->plannedData->SetGround(shared ? new CGroundInventory(*shared) : nullptr, true);
                finished[i] = 1;
            }
        }
    }
}

// Looks up each unit's soldier again by its stored id. The plan boxes are dropped as well, so the
// next CollectUnitsNear works them all out from the units as they are now.
void CUnitMng::RelinkUnits(const CBarracks& barracks)
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        u->LinkSoldier(barracks.GetUnit(u->stratId));
    }
    InvalidatePlanBoxes();
}

void CUnitMng::AttachUnits()
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        // Attaches the soldier the unit already refers to, so after a load RelinkUnits has to come
        // first. The plans are simulated once all units are attached.
        u->AttachStratUnit(u->GetStratUnit());
    }
    SimulatePlayerPlans();
}

// --- selection ---------------------------------------------------------------------------------

void CUnitMng::SelectSlot(int slot, bool add)
{
    CTactUnit* u = GetSlotUnit(slot);
    if (add && u && m_selection.Contains(u->id)) {
        m_selection.Remove(u->id);
        u->selected = false;
        return;
    }
    if (!IsSlotUnitPlaced(slot))
        return;
    if (!add) {
        // The units carry a flag of their own beside the id list. The old flags have to be cleared
        // before SetSingle replaces the ids, or there would be no record of whose flags to clear.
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
    if (group < 0 || group >= GROUPS)
        return;
    for (int32_t id : m_selection.GetIds())
        if (CTactUnit* u = GetUnit(id))
            u->selected = false;
    m_selection = m_saved[group];
    // The assignment copies the whole stored selection, so the owner is set again. The flags are
    // cleared from the old ids above and set from the new ones below; ids that no longer name a
    // unit are passed over.
    m_selection.SetOwner(this);
    for (int32_t id : m_selection.GetIds())
        if (CTactUnit* u = GetUnit(id))
            u->selected = true;
}

// --- what the path search asks -----------------------------------------------------------------

float CUnitMng::GetSpeed(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    // The const_cast is needed because GetCharacter is not const. An unknown unit has speed 0, so
    // a caller that divides by the speed must check it first.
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
    return u ? const_cast<CTactUnit*>(u)->GetCharacter().GetEyeHeight(stance) : 1.0f;
}

bool CUnitMng::IsAIControlled(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u && u->IsAIControlled();
}

// Appends to the list without clearing it, and leaves out the asking unit as well as units that
// are off the map, dead or lying. CollectUnitsNear applies the same conditions.
void CUnitMng::GetStandingUnits(int unitId, std::vector<int>& out) const
{
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (u->id != unitId && u->placed && u->IsAlive() && !u->IsLying())
            out.push_back(u->id);
    }
}

bool CUnitMng::IsSameSquad(int unitId, int other) const
{
    const CTactUnit* a = GetUnit(unitId);
    const CTactUnit* b = GetUnit(other);
    // Two units without a squad do not count as squad mates, although their negative indices may
    // be equal.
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
    // The tick is cut to TICK_INFINITE while still unsigned, so that a huge value does not turn
    // negative in the cast to a signed tick. An unknown unit gives -1.
    return u ? u->GetPlan().FindPlanAt(int32_t(std::min<uint32_t>(tick, uint32_t(TICK_INFINITE)))) : -1;
}

bool CUnitMng::GetPlanEntry(int unitId, int index, SPlanSpan& out) const
{
    const CTactUnit* u = GetUnit(unitId);
    const CAtomicPlan* e = u ? u->GetPlan().At(index) : nullptr;
    if (!e)
        return false;
    // Negative times are raised to 0, since as unsigned numbers they would become huge. An entry
    // without a target field reports its own field, so an action on the spot reads as one that
    // ends where it began. On false the output is left untouched.
    out.start = uint32_t(std::max(0, e->timeStart));
    out.length = uint32_t(std::max(0, e->timeLength));
    out.target = e->targetField.IsSet() ? e->targetField : e->field;
    out.shape = e->shapeId;
    return true;
}

void CUnitMng::GetStandingPlace(int unitId, SFieldId& field, int& shape) const
{
    const CTactUnit* u = GetUnit(unitId);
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

// Works out the box round every place the unit takes up now or in its plan. It is marked fresh
// before any early return, so a missing unit or map gives a fresh but empty box, which
// RegisterInGrid files as unbounded.
void CUnitMng::RefreshPlanBox(size_t index) const
{
    SPlanBox& box = m_planBoxes[index];
    box = SPlanBox{};
    box.stale = false;
    if (!m_units[index])
        return;
    const CTactUnit& u = *m_units[index];
    const CPlatformMng* map = GetPlatforms();
    if (!map)
        return;
    auto add = [&box, map, this](const SFieldId& f, int shape) {
        const CShape* footprint = GetShape(shape);
        if (!footprint || !map->IsValidField(f))
            return;
        const Vector3 p = map->GetFieldPosition(f);
        for (const SCircle& c : footprint->circles) {
            const Vector3 q(p.x + c.dist_from_main.x, p.y + c.dist_from_main.y, p.z + c.dist_from_main.z);
            // The box spans the circle centres, and reach holds the largest radius apart from it.
            // Centres at x 100 and 400 with radii 20 and 30 give min 100, max 400 and reach 30.
            box.reach = std::max(box.reach, c.radius);
            if (box.empty) {
                box.min = box.max = q;
                box.empty = false;
                continue;
            }
            box.min.Set(std::min(box.min.x, q.x), std::min(box.min.y, q.y), std::min(box.min.z, q.z));
            box.max.Set(std::max(box.max.x, q.x), std::max(box.max.y, q.y), std::max(box.max.z, q.z));
        }
    };
    add(u.currentData->field, u.currentData->shapeId);
    const CAtomicPlanQueue& plan = u.GetPlan();
    for (int i = plan.Begin(); i <= plan.Last(); ++i) {
        const CAtomicPlan& e = *plan.At(i);
        add(e.field, e.shapeId);
        // Both ends of a step count, so the box also covers the place a unit is heading for. An
        // unset or invalid target is dropped by the field check in add.
        add(e.targetField, e.shapeId);
    }
}

namespace {

// The side of a cell of the units' grid in world units: a few fields, so that a footprint asked
// about touches one to four cells and a unit's plan box a handful.
constexpr float GRID_CELL = 256.0f;
// Boxes or scans wider than this many cells are not sorted into cells.
constexpr int64_t GRID_MAX_CELLS = 4096;

// Turns a rectangle in world units into an inclusive range of cells. Floor is used so that
// negative positions fall into the right cell: -10 belongs to cell -1, where a plain cast would
// give 0. On false the range must not be used, as it may or may not have been written.
bool GridRange(float x0, float y0, float x1, float y1, int32_t& cx0, int32_t& cy0, int32_t& cx1, int32_t& cy1)
{
    const float a = std::floor(x0 / GRID_CELL), b = std::floor(y0 / GRID_CELL);
    const float c = std::floor(x1 / GRID_CELL), d = std::floor(y1 / GRID_CELL);
    constexpr float LIMIT = 1.0e6f;
    // Not finite or far outside any map (the comparisons are false for NaN).
    if (!(a >= -LIMIT && b >= -LIMIT && c <= LIMIT && d <= LIMIT && a <= c && b <= d))
        return false;
    cx0 = int32_t(a), cy0 = int32_t(b), cx1 = int32_t(c), cy1 = int32_t(d);
    // Counted in 64 bits, since two spans near the limit of a million cells would overflow 32 bits
    // when multiplied.
    return int64_t(cx1 - cx0 + 1) * int64_t(cy1 - cy0 + 1) <= GRID_MAX_CELLS;
}

// The cells a box widened by its reach (and one unit for rounding) covers.
bool BoxCells(const Vector3& min, const Vector3& max, float reach, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    // With x from 100 to 400 and reach 30 the pad is 32, so the box runs from 68 to 432 and covers
    // cells 0 and 1.
    const float pad = reach + 2.0f;
    return GridRange(min.x - pad, min.y - pad, max.x + pad, max.y + pad, x0, y0, x1, y1);
}

}   // namespace

void CUnitMng::InvalidatePlanBoxes()
{
    m_planBoxes.assign(m_units.size(), SPlanBox{});
    m_staleBoxes.clear();
    // With the registrations gone, the next RefreshUnitGrid treats every unit as new, works out
    // its box and sorts it in again.
    m_grid = SUnitGrid{};
}

void CUnitMng::UnregisterFromGrid(size_t index) const
{
    SUnitGrid::SCells& r = m_grid.registered[index];
    const int32_t id = int32_t(index);
    const auto drop = [id](std::vector<int32_t>& list) {
        const auto it = std::find(list.begin(), list.end(), id);
        if (it != list.end())
            list.erase(it);
    };
    if (r.unbounded)
        drop(m_grid.unbounded);
    // The cells come from the stored registration, not from the plan box, which may have changed
    // since. This must happen before RegisterInGrid overwrites the registration, or the id would
    // stay behind in its old cells.
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x)
            drop(m_grid.cells[size_t(y - m_grid.originY) * size_t(m_grid.width) + size_t(x - m_grid.originX)]);
    r = SUnitGrid::SCells{};
}

bool CUnitMng::RegisterInGrid(size_t index) const
{
    SUnitGrid::SCells& r = m_grid.registered[index];
    r = SUnitGrid::SCells{};
    const SPlanBox& box = m_planBoxes[index];
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // A unit without a box, or with one too wide for cells, goes into the unbounded list, which
    // every scan reads in full. It is thus tested more often than needed but not missed.
    if (box.empty || !BoxCells(box.min, box.max, box.reach, x0, y0, x1, y1)) {
        r.unbounded = true;
        m_grid.unbounded.push_back(int32_t(index));
        return true;
    }
    // False means the box sticks out of the laid-out cells: with origin -4 and width 10 they run
    // from -4 to 5, and a box reaching cell 6 does not fit. Nothing has been entered then, and the
    // caller has to lay out the grid anew.
    if (x0 < m_grid.originX || y0 < m_grid.originY || x1 >= m_grid.originX + m_grid.width ||
        y1 >= m_grid.originY + m_grid.height)
        return false;
    r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
    // Cells are stored row by row, counted from the origin. With origin (-4, -4) and width 10,
    // cell (1, -3) has index 1 * 10 + 5 = 15.
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            m_grid.cells[size_t(y - m_grid.originY) * size_t(m_grid.width) + size_t(x - m_grid.originX)].push_back(
                int32_t(index));
    return true;
}

// Builds a new grid round all boxes and sorts every unit in. The boxes must be fresh, as they are
// read here but not worked out. The place of the first missing unit is carried over, because it is
// found while units are first added, not here.
void CUnitMng::LayOutUnitGrid() const
{
    const size_t n = m_units.size();
    SUnitGrid grid;
    grid.registered.assign(n, SUnitGrid::SCells{});
    grid.seen.assign(n, 0u);
    grid.firstMissing = m_grid.firstMissing;
    // The cells span every box, with room for boxes to move a little before the next layout.
    constexpr int32_t MARGIN = 4;
    bool any = false;
    int32_t gx0 = 0, gy0 = 0, gx1 = -1, gy1 = -1;
    for (size_t i = 0; i < n; ++i) {
        const SPlanBox& box = m_planBoxes[i];
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        if (box.empty || !BoxCells(box.min, box.max, box.reach, x0, y0, x1, y1))
            continue;
        gx0 = any ? std::min(gx0, x0) : x0, gy0 = any ? std::min(gy0, y0) : y0;
        gx1 = any ? std::max(gx1, x1) : x1, gy1 = any ? std::max(gy1, y1) : y1;
        any = true;
    }
    if (any) {
        // The margin is added on both sides: boxes covering cells 0 to 10 give a width of 11 + 8 =
        // 19, starting at cell -4.
        const int64_t w = int64_t(gx1) - gx0 + 1 + 2 * MARGIN, h = int64_t(gy1) - gy0 + 1 + 2 * MARGIN;
        // A spread too wide for cells leaves every unit unbounded (the scans then test them all).
        if (w * h <= int64_t(1) << 20) {
            grid.originX = gx0 - MARGIN, grid.originY = gy0 - MARGIN;
            grid.width = int32_t(w), grid.height = int32_t(h);
            grid.cells.resize(size_t(w * h));
        }
    }
    m_grid = std::move(grid);
    // A failure here means that no cells were laid out because the spread was too wide; with
    // cells, every box that can be sorted lies inside them.
    for (size_t i = 0; i < n; ++i)
        if (!RegisterInGrid(i)) {
            m_grid.registered[i].unbounded = true;
            m_grid.unbounded.push_back(int32_t(i));
        }
}

// Brings boxes and grid up to date on demand, at the start of a CollectUnitsNear call, so several
// plan changes between two queries cost one refresh. Changed units are sorted in again one by one,
// and the whole grid is laid out anew if one of them no longer fits.
void CUnitMng::RefreshUnitGrid() const
{
    const size_t n = m_units.size();
    if (m_planBoxes.size() != n || m_grid.registered.size() > n) {
        m_planBoxes.assign(n, SPlanBox{});
        m_staleBoxes.clear();
        m_grid = SUnitGrid{};
    }
    bool layOut = false;
    for (const int32_t id : m_staleBoxes) {
        const size_t i = size_t(id);
        // An id listed twice is handled once, since RefreshPlanBox clears the mark. Units not
        // registered yet are left to the loop below, which works out their box anyway.
        if (i >= m_grid.registered.size() || !m_planBoxes[i].stale)
            continue;
        UnregisterFromGrid(i);
        RefreshPlanBox(i);
        // Once a new layout is due, the remaining units still get fresh boxes but are not sorted
        // in, as the layout replaces the grid and registers everyone.
        if (!layOut && !RegisterInGrid(i))
            layOut = true;
    }
    m_staleBoxes.clear();
    // Units not sorted in yet (new ones, or all after a reset).
    while (m_grid.registered.size() < n) {
        const size_t i = m_grid.registered.size();
        // Units are added in index order, so the first empty entry met is also the lowest one.
        if (!m_units[i] && m_grid.firstMissing > i)
            m_grid.firstMissing = i;
        // The entries have to exist before RegisterInGrid, which writes to the registration at
        // this index.
        m_grid.registered.emplace_back();
        m_grid.seen.push_back(0);
        RefreshPlanBox(i);
        if (!layOut && !RegisterInGrid(i))
            layOut = true;
    }
    if (layOut) {
        // The layout reads every box, so one that is still marked stale is worked out first.
        for (size_t i = 0; i < n; ++i)
            if (m_planBoxes[i].stale)
                RefreshPlanBox(i);
        LayOutUnitGrid();
    }
}

// Appends, in id order, the standing units whose present or planned places could touch the
// footprint at the point. It is a coarse filter on boxes: a listed unit need not really touch. The
// grid and the candidate buffer are changed although the method is const, so two calls must not
// overlap.
void CUnitMng::CollectUnitsNear(int unitId, const Vector3& point, int shape, std::vector<int>& out) const
{
    RefreshUnitGrid();
    const CShape* asked = GetShape(shape);
    // Distance from a coordinate to an interval, 0 inside it. For 100 to 200, the value 80 gives
    // 20, 150 gives 0 and 230 gives 30.
    const auto gap = [](float p, float lo, float hi) { return p < lo ? lo - p : p > hi ? p - hi : 0.0f; };
    // A unit is listed unless the box of its footprint circles lies too far from every circle of
    // the footprint asked about for two circles to touch.
    const auto consider = [&](size_t i) {
        if (int(i) == unitId)
            return;
        const SPlanBox& box = m_planBoxes[i];
        // The present field can change without the plan changing, but it is always one of the
        // plan's fields while the unit is placed.
        if (!box.empty && asked) {
            bool near = false;
            for (const SCircle& c : asked->circles) {
                const float dx = gap(point.x + c.dist_from_main.x, box.min.x, box.max.x);
                const float dy = gap(point.y + c.dist_from_main.y, box.min.y, box.max.y);
                const float dz = gap(point.z + c.dist_from_main.z, box.min.z, box.max.z);
                // A circle of radius 20 and a reach of 30 give 51: the unit stays in if the centre
                // is at most that far from its box. The extra 1 absorbs rounding. Squares are
                // compared, which saves the root.
                const float r = c.radius + box.reach + 1.0f;
                if (dx * dx + dy * dy + dz * dz <= r * r) {
                    near = true;
                    break;
                }
            }
            if (!near)
                return;
        }
        const CTactUnit* u = m_units[i].get();
        if (u->placed && u->IsAlive() && !u->IsLying())
            out.push_back(u->id);
    };
    // The cells round the asked circles.
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool bounded = asked && !asked->circles.empty();
    if (bounded) {
        float lx = 0.0f, ly = 0.0f, hx = 0.0f, hy = 0.0f;
        bool first = true;
        for (const SCircle& c : asked->circles) {
            const float cx = point.x + c.dist_from_main.x, cy = point.y + c.dist_from_main.y;
            // Together with the pad in BoxCells this widens the two areas by radius + reach + 3,
            // more than the radius + reach + 1 tested in consider. A unit that would pass that
            // test therefore shares at least one cell with the scan.
            const float pad = c.radius + 1.0f;
            lx = first ? cx - pad : std::min(lx, cx - pad), ly = first ? cy - pad : std::min(ly, cy - pad);
            hx = first ? cx + pad : std::max(hx, cx + pad), hy = first ? cy + pad : std::max(hy, cy + pad);
            first = false;
        }
        bounded = GridRange(lx, ly, hx, hy, x0, y0, x1, y1);
    }
    // With a gap in the unit list the plain scan is used, because it stops at the first missing
    // unit as the other loops do, while the cells also hold units behind the gap. A footprint
    // without usable cells ends up here too.
    if (m_grid.firstMissing < m_units.size() || !bounded) {
        // Every unit up to the first missing one, in id order.
        for (size_t i = 0; i < std::min(m_grid.firstMissing, m_units.size()); ++i)
            consider(i);
        return;
    }
    std::vector<int32_t>& candidates = m_gridCandidates;
    candidates.clear();
    const uint32_t scan = ++m_grid.scan;
    if (scan == 0)
        std::fill(m_grid.seen.begin(), m_grid.seen.end(), 0u);
    // A unit stands in each cell its box covers and so can be met several times in one scan. Its
    // seen mark, set to the number of the scan, keeps it from becoming a candidate twice.
    const auto take = [&](const std::vector<int32_t>& list) {
        for (const int32_t id : list)
            if (m_grid.seen[size_t(id)] != scan) {
                m_grid.seen[size_t(id)] = scan;
                candidates.push_back(id);
            }
    };
    take(m_grid.unbounded);
    // Cells outside the laid-out ones hold no unit.
    x0 = std::max(x0, m_grid.originX), y0 = std::max(y0, m_grid.originY);
    // If the asked range lies wholly outside the grid, the clamped end falls below the start and
    // the loops do not run; the unbounded units are still considered.
    x1 = std::min(x1, m_grid.originX + m_grid.width - 1), y1 = std::min(y1, m_grid.originY + m_grid.height - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            take(m_grid.cells[size_t(y - m_grid.originY) * size_t(m_grid.width) + size_t(x - m_grid.originX)]);
    // The cells give the ids in no useful order. Sorting makes the result the same as that of the
    // plain scan, so the order does not depend on how the grid happens to be laid out.
    std::sort(candidates.begin(), candidates.end());
    for (const int32_t id : candidates)
        consider(size_t(id));
}

std::string CUnitMng::GetDebugUnitText() const
{
    const CTactUnit* u = GetUnit(GetSelectedUnit());
    return u ? u->GetDebugInfo() : std::string();
}

// The unit chosen for debugging in the game, which is separate from the player's selection in
// m_selection. Without a game it is -1, and the debug text is then empty.
int CUnitMng::GetSelectedUnit() const
{
    return m_game ? m_game->GetDebugUnitId() : -1;
}

Vector3 CUnitMng::GetFootprintOffset(int unitId) const
{
    const CTactUnit* u = GetUnit(unitId);
    return u ? u->GetShapeOffset(-1, SFieldId()) : Vector3(0.0f, 0.0f, 0.0f);
}
