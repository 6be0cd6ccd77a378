/*
 * Answers the mission objectives' questions about the running tactical game and carries out their
 * orders on units, squads, areas, destructible nodes and items on the ground. Managers are fetched
 * from the game on each use and units are looked up by id, so a missing one leads to a neutral
 * answer such as -1, false or an empty list. Several calls have a second source, for example the
 * unit manager's own squads when there is no squad manager. Destroy targets are kept between
 * calls: CollectDestroyTargets must run before the other target calls can name a node.
 */
#include "game/tact/story/CTactObjectivesWorld.h"
#include "game/tact/core/TactUtils.h"

#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/areas/CItemsArea.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cfloat>
#include <set>
#include <tuple>
#include <vector>
#include <string>

namespace {

void Log(const char* text, int value)
{
    olk::CAssertReturnScope returning;
    OLK_REPORT("Objectives world: %s (%d)\n", text, value);
}


// Appends the item behind everything it holds: a weapon with a loaded magazine and one attached
// sight gives magazine, sight, weapon. The comparisons with the item itself keep one that names
// itself as its own content from recursing without end.
void CollectItem(CItem* item, std::vector<CItem*>& out)
{
    if (!item)
        return;
    // What the item holds first: its loaded holder, then what is attached to it.
    if (CItem* loaded = item->GetLoadedItem(); loaded && loaded != item)
        CollectItem(loaded, out);
    for (int k = 0; k < item->GetAttachments().GetCount(); ++k)
        if (CItem* inside = item->GetAttachments().GetAt(k); inside && inside != item)
            CollectItem(inside, out);
    out.push_back(item);
}

}   // namespace

// --- helpers -------------------------------------------------------------------------------------------

olk::CAString CTactObjectivesWorld::NameOf(const CTactUnit& unit)
{
    // The unit's name is UTF-16, while the objectives get theirs as UTF-8.
    const std::string text = Utf16ToUtf8(unit.GetName());
    return olk::CAString(text.c_str());
}

std::vector<CItem*> CTactObjectivesWorld::SlotItems(const CTactUnit& unit)
{
    // The inventory keeps ownership of the items. The list holds plain pointers and is meant for
    // use at once, before anything is moved or destroyed.
    std::vector<CItem*> items;
    CInventory* inventory = unit.GetStratUnit() ? unit.GetStratUnit()->GetInventory() : nullptr;
    if (!inventory)
        return items;
    for (CEquipSlot& slot : inventory->slots)
        for (InventoryItem& entry : slot.entries)
            CollectItem(entry.item.get(), items);
    return items;
}

CUnitMng* CTactObjectivesWorld::Units() const
{
    // The cast gives null both for an absent manager and for one of another type, so callers have
    // a single case to test.
    return dynamic_cast<CUnitMng*>(m_game.GetManager(TMS_UNIT));
}

CTactUnit* CTactObjectivesWorld::Unit(int unitId) const
{
    CUnitMng* units = Units();
    return units ? units->GetUnit(unitId) : nullptr;
}

CSquadMng* CTactObjectivesWorld::Squads() const
{
    return dynamic_cast<CSquadMng*>(m_game.GetManager(TMS_SQUAD));
}

CAreaMng* CTactObjectivesWorld::AreaManager() const
{
    return dynamic_cast<CAreaMng*>(m_game.GetManager(TMS_AREA));
}

CAreasMng* CTactObjectivesWorld::AreaSet() const
{
    // The area manager's set comes first; the generator's serves when there is no manager or it
    // holds no set. GetAreaFields asks the manager directly and has no such second source.
    if (CAreaMng* manager = AreaManager(); manager && manager->GetAreaSet())
        return manager->GetAreaSet();
    CSceneGenerator* generator = m_game.GetGenerator();
    return generator ? &generator->GetAreaSet() : nullptr;
}

CPlatformMng* CTactObjectivesWorld::Platforms() const
{
    return dynamic_cast<CPlatformMng*>(m_game.GetManager(TMS_PLATFORM));
}

CGroundInventory* CTactObjectivesWorld::Ground() const
{
    // PlaceItem and IsItemOnGround both come through here, so that an item is looked for in the
    // same inventory it was dropped into.
    if (auto* ground = dynamic_cast<CGroundMng*>(m_game.GetManager(TMS_GROUND)); ground && ground->GetInventory())
        return ground->GetInventory();
    CUnitMng* units = Units();
    return units ? units->GetGroundInventory() : nullptr;
}

// --- units -------------------------------------------------------------------------------------------

bool CTactObjectivesWorld::UnitExists(int unitId) const
{
    return Unit(unitId) != nullptr;
}

int CTactObjectivesWorld::GetHealthState(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    // State 3 is dead, so a unit that no longer exists reads as dead here just as it does in
    // IsDead.
    return unit ? unit->GetHealthState() : 3;
}

bool CTactObjectivesWorld::IsDead(int unitId) const
{
    // A unit whose soldier has died is dead, even before its dying has been played.
    const CTactUnit* unit = Unit(unitId);
    // The health state counts only with a soldier attached; a unit without one is judged by its
    // own flag.
    return !unit || unit->dead || (unit->GetStratUnit() && unit->GetHealthState() == 3);
}

int CTactObjectivesWorld::GetHitPoints(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    const CCharacter* c = unit && unit->GetStratUnit() ? unit->GetStratUnit()->GetCharacter() : nullptr;
    return c ? c->health.GetHitPoints() : 0;
}

bool CTactObjectivesWorld::GetPlacedPosition(int unitId, Vector3& out) const
{
    const CTactUnit* unit = Unit(unitId);
    // For a unit off the map the caller's vector is left as it was.
    if (!unit || !unit->IsPlaced())
        return false;
    out = unit->GetModelPosition();
    return true;
}

SceneNode* CTactObjectivesWorld::GetModelNode(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->GetStratUnit() ? unit->GetStratUnit()->node : nullptr;
}

bool CTactObjectivesWorld::IsSeenByLivingHostile(int unitId) const
{
    const CTactUnit* target = Unit(unitId);
    CUnitMng* units = Units();
    if (!target || !units)
        return false;
    // The record of who sees whom is kept on the seen unit and asked once per watcher, while
    // hostility is asked from the watcher's side. The first match ends the search.
    for (const auto& watcher : units->GetUnits())
        if (watcher && watcher.get() != target && !IsDead(watcher->id) && watcher->IsHostileToUnit(*target) &&
            target->visibility.IsSeenByUnit(watcher->id, CVisibilityManager::ANY_MODE))
            return true;
    return false;
}

int CTactObjectivesWorld::GetStratId(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    if (!unit)
        return -1;
    // The attached soldier's id goes before the unit's stored stratId, which serves when no
    // soldier is attached.
    return unit->GetStratUnit() ? unit->GetStratUnit()->id : unit->stratId;
}

int CTactObjectivesWorld::FindUnitByStratId(int stratId) const
{
    CUnitMng* units = Units();
    // GetStratId answers -1 for a missing unit; refusing negative ids here keeps that answer from
    // being searched for as if it named a soldier.
    const CTactUnit* unit = units && stratId >= 0 ? units->FindUnitByStratUnit(stratId) : nullptr;
    return unit ? unit->id : -1;
}

olk::CAString CTactObjectivesWorld::GetUnitName(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit ? NameOf(*unit) : olk::CAString();
}

std::vector<int> CTactObjectivesWorld::GetPlayerSquadUnits() const
{
    std::vector<int> ids;
    // The fallback below is also used when there is a squad manager but it has no player squad.
    // Ids in the squad's list that no longer name a unit are skipped.
    if (CSquadMng* squads = Squads(); squads && squads->GetPlayerSquad()) {
        for (int id : squads->GetPlayerSquad()->unitIds)
            if (Unit(id))
                ids.push_back(id);
        return ids;
    }
    // Without a squad manager the player's squad is every unit the player steers.
    if (CUnitMng* units = Units())
        for (const auto& unit : units->GetUnits())
            if (unit && unit->IsPlayerControlled())
                ids.push_back(unit->id);
    return ids;
}

std::vector<int> CTactObjectivesWorld::GetHostileUnits() const
{
    std::vector<int> ids;
    CUnitMng* units = Units();
    if (!units)
        return ids;
    // With a squad manager hostility is a matter of the squad: relation 2 to side 0 brings in all
    // its existing members. The unit-by-unit question further down is asked only without that
    // manager, not when its squads gave an empty list.
    if (CSquadMng* squads = Squads()) {
        for (const auto& squad : squads->squadList)
            if (squad && units->GetRelation(squad->side, 0) == 2)
                for (int id : squad->unitIds)
                    if (Unit(id))
                        ids.push_back(id);
        return ids;
    }
    for (const auto& unit : units->GetUnits())
        if (unit && unit->IsHostileToPlayer())
            ids.push_back(unit->id);
    return ids;
}

std::vector<int> CTactObjectivesWorld::GetSquadObjectiveUnits() const
{
    std::vector<int> ids;
    if (CSquadMng* squads = Squads())
        squads->CollectTargetUnitIds(ids);
    return ids;
}

int CTactObjectivesWorld::GetObjectiveUnit(int flag)
{
    CSquadMng* squads = Squads();
    return squads ? squads->ChooseEnemyUnit(flag != 0) : -1;
}

void CTactObjectivesWorld::JoinPlayerSquad(int unitId)
{
    CTactUnit* unit = Unit(unitId);
    CUnitMng* units = Units();
    if (!unit || !units)
        return;
    if (CSquadMng* squads = Squads()) {
        // A refusal is logged and goes no further, so the caller cannot tell it from success.
        if (!squads->MoveUnitToPlayerSquad(unitId))
            Log("the unit could not join the player's squad", unitId);
        return;
    }
    // The unit manager's own squads: the unit goes over to the first squad the player steers and
    // takes a free slot when there is one.
    const std::vector<SUnitSquad>& list = units->GetSquads();
    for (size_t s = 0; s < list.size(); ++s)
        if (list[s].playerControlled) {
            // actSquad is an index into the unit manager's squad list; GetSquads sorts members by
            // the same index.
            unit->actSquad = int(s);
            unit->visibility.NoteChanged();
            const int slot = units->GetFreeSquadSlot();
            // A unit that already has a slot keeps it, and one that finds none free has still
            // joined the squad. The slot is noted on the unit and in the manager, and the two
            // entries must agree.
            if (slot >= 0 && unit->GetSlot() < 0) {
                unit->SetSlot(slot);
                units->AssignSquadSlot(slot, unitId);
            }
            return;
        }
    Log("no player squad to join", unitId);
}

void CTactObjectivesWorld::ClearItemStates(int unitId)
{
    if (const CTactUnit* unit = Unit(unitId))
        for (CItem* item : SlotItems(*unit))
            item->markFlag = false;
}

bool CTactObjectivesWorld::CarriesItemOfTemplate(int unitId, int templateId) const
{
    const CTactUnit* unit = Unit(unitId);
    // PlaceItem answers -1 when nothing was placed; a negative template is refused so that this
    // answer cannot match an item.
    if (!unit || templateId < 0)
        return false;
    for (const CItem* item : SlotItems(*unit))
        if (item->GetRecordId() == templateId)
            return true;
    return false;
}

void CTactObjectivesWorld::LoseUnit(int unitId)
{
    CTactUnit* unit = Unit(unitId);
    CCharacter* c = unit && unit->GetStratUnit() ? unit->GetStratUnit()->GetCharacter() : nullptr;
    if (!c)
        return;
    // The damage equals the maximum, whatever the unit has left. Unlike KillUnit this neither asks
    // the unit manager to play the dying nor sets the unit's dead flag; IsDead notices the loss
    // through the soldier's health state once that is 3.
    c->health.AddDamage(c->health.GetMaxHitPoints(), 0, 0);
    ClearItemStates(unitId);
}

void CTactObjectivesWorld::PlanMoveTo(int unitId, const SFieldId& field)
{
    CUnitMng* units = Units();
    if (!units || !Unit(unitId))
        return;
    units->MoveUnit(unitId, SPathRequest::ForTarget(field), false);
}

void CTactObjectivesWorld::OrderSquadToFollow(int objectiveUnitId, int leaderId)
{
    (void)objectiveUnitId;
    // The squad of the objective units follows the leader.
    if (CSquadMng* squads = Squads())
        squads->SetFollowUnitForSide5(Unit(leaderId));
}

int CTactObjectivesWorld::GetFirstReadySelected() const
{
    CUnitMng* units = Units();
    if (!units)
        return -1;
    // The order is that of the unit list, not of the selection: if unit 4 stands before unit 7 in
    // the list and both are selected and able to act, the answer is 4 even when 7 was selected
    // first.
    for (const auto& unit : units->GetUnits())
        if (unit && units->GetSelection().Contains(unit->id) && unit->CanAct())
            return unit->id;
    return -1;
}

int CTactObjectivesWorld::SpawnKillTarget(const SFieldId& field)
{
    CSquadMng* squads = Squads();
    CUnitMng* units = Units();
    if (!squads || !units)
        return -1;
    // The target is a hostile squad of its own, made from the unit definition of the objective and
    // set down on the field; a definition the configuration cannot make gives no target.
    CTactSquad* squad = squads->AddSquad("Kill_target");
    if (!squad)
        return -1;
    squad->SetSide(2, false, false);
    squad->SetControl(false, true);
    // The definition is entered in the squad first, and its index is what SpawnUnit needs. The
    // unit has to exist before a field is chosen, because the standing test below asks its own
    // body; Place then sets it on the map.
    const int definition = squad->AddDefinition(SUnitDefinition::OfRace(KILL_TARGET_RACE, KILL_TARGET_SUB_RACE, 0));
    const int id = squad->SpawnUnit(definition);
    CTactUnit* unit = id >= 0 ? units->GetUnit(id) : nullptr;
    if (!unit) {
        Log("the unit definition of the target spawned no unit", definition);
        return -1;
    }
    // The drawn field suits the smallest body; a larger target takes the nearest field around it
    // where its own body stands, so that a big target does not turn the phase into an elimination.
    SFieldId place = field;
    if (!unit->CanStandAt(place, true)) {
        CPlatformMng* platforms = Platforms();
        // A breadth-first search: open is the queue and k its reading end, so fields fewer steps
        // away are tried first. KILL_TARGET_SEARCH limits the fields whose neighbours are visited,
        // not the fields tested; a limit of 10 would allow up to 80 tests.
        std::vector<SFieldId> open = {field};
        // The start field is entered at once, since it has already failed the test and its
        // neighbours would lead back to it.
        std::set<std::tuple<int, int, int>> seen = {{field.pId, field.x, field.y}};
        bool found = false;
        for (size_t k = 0; platforms && k < open.size() && k < size_t(KILL_TARGET_SEARCH) && !found; ++k)
            for (int d = 0; d < 8 && !found; ++d) {
                SFieldId next;
                // The insertion is test and mark in one: it reports false for a field met before,
                // which would otherwise be queued again from each of its neighbours.
                if (!platforms->GetNeighbourField(open[k], d, next) || !seen.insert({next.pId, next.x, next.y}).second)
                    continue;
                // Queued before the standing test, so that the search can pass across fields where
                // the body does not fit and reach room behind them.
                open.push_back(next);
                if (unit->CanStandAt(next, true)) {
                    place = next;
                    found = true;
                }
            }
        // Without a platform manager the loop never runs, and the search ends here as well.
        if (!found) {
            Log("the target cannot stand on its field or near it", id);
            return -1;
        }
    }
    // The final word is with Place, which may still refuse a field that passed the standing test.
    if (!unit->Place(place, 0)) {
        Log("the target cannot stand on its field", id);
        return -1;
    }
    squad->AddItemToUnit(*unit, KILL_TARGET_ITEM);
    return id;
}

bool CTactObjectivesWorld::GetRandomPassableField(int footprintClass, uint32_t mask, SFieldId& out)
{
    CPlatformMng* platforms = Platforms();
    return platforms && platforms->GetRandomPassableField(out, footprintClass, mask);
}

bool CTactObjectivesWorld::GetFieldPosition(const SFieldId& field, Vector3& out) const
{
    CPlatformMng* platforms = Platforms();
    return platforms && platforms->IsValidField(field) && platforms->GetFieldPosition(field, out);
}

// --- areas ---------------------------------------------------------------------------------------------

int CTactObjectivesWorld::FindArea(int start, const char* name) const
{
    CAreasMng* areas = AreaSet();
    return areas && name && start >= 0 ? areas->FindAreaFrom(start, name) : -1;
}

bool CTactObjectivesWorld::GetAreaFields(int area, std::vector<SFieldId>& out) const
{
    CAreaMng* manager = AreaManager();
    return manager && manager->GetAreaFields(area, out);
}

bool CTactObjectivesWorld::GetAreaBox(int area, Vector3& position, Vector3& size) const
{
    CAreasMng* areas = AreaSet();
    const CItemsArea* items = areas ? areas->GetArea(area) : nullptr;
    if (!items || items->envelope.empty())
        return false;
    // Each point is the low corner of a square: the box covers the squares.
    Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The corners start at opposite extremes, so the first point replaces both.
    for (const Vector3& p : items->envelope) {
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // Only x and y grow by a square; z spans the points alone. One point at (10, 20, 0) with a
    // square of side s gives the size (s, s, 0) and the centre (10 + s/2, 20 + s/2, 0).
    high.x += CItemsArea::SQUARE;
    high.y += CItemsArea::SQUARE;
    position = Vector3((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    size = Vector3(high.x - low.x, high.y - low.y, high.z - low.z);
    return true;
}

bool CTactObjectivesWorld::GetAreaComponentName(int area, olk::CAString& out) const
{
    CAreasMng* areas = AreaSet();
    return areas && areas->GetComponentName(area, out);
}

void CTactObjectivesWorld::ShowArea(int area)
{
    CAreasMng* areas = AreaSet();
    if (!areas || !areas->IsValid(area))
        return;
    for (CTactScene* scene : {m_game.GetOwnMainScene(), m_game.GetMinimapScene()}) {
        // The two scenes are handled apart: when one is absent or has another kind of engine, the
        // other still gets the mesh.
        auto* engine = scene ? dynamic_cast<ZUNUScene*>(scene->GetScene()) : nullptr;
        if (engine)
            areas->ShowAreaMesh(area, engine, engine->GetSceneRoot());
    }
}

int CTactObjectivesWorld::GetAreaPointCount(int area) const
{
    CAreasMng* areas = AreaSet();
    return areas ? areas->GetPointCount(area) : 0;
}

void CTactObjectivesWorld::KeepFirstAreaPoint(int area)
{
    CAreasMng* areas = AreaSet();
    CItemsArea* items = areas ? areas->GetArea(area) : nullptr;
    if (!items || items->envelope.size() <= 1)
        return;
    items->envelope.resize(1);
    // Rotations run parallel to the points but may be fewer. The size is tested separately because
    // resize would add an entry to an empty array.
    if (items->rotArray.size() > 1)
        items->rotArray.resize(1);
    // The remembered point may be one just removed, for example index 3 of a former five, so it is
    // set back to none.
    items->lastFoundPoint = -1;
}

bool CTactObjectivesWorld::GetPointAngle(int area, int point, float& out) const
{
    CAreasMng* areas = AreaSet();
    // The range is checked against the area's point count first; on false the output keeps its old
    // value.
    if (!areas || point < 0 || point >= areas->GetPointCount(area))
        return false;
    out = float(areas->GetPointRotation(area, point));
    return true;
}

// --- destroy targets and the item to recover ------------------------------------------------------------

namespace {

CNodesInfoMng* NodesOf(const CTactGame& game)
{
    return dynamic_cast<CNodesInfoMng*>(game.GetManager(TMS_NODES_INFO));
}

}   // namespace

CNodeInfo* CTactObjectivesWorld::Target(int target) const
{
    // m_targets holds plain pointers into the node manager's data, good only as long as the map
    // they were collected from is loaded. Comparing the root noted at collection with the present
    // one detects a change of map before a pointer is handed out. Before the first collection the
    // list is empty and the range test refuses each index.
    CNodesInfoMng* nodes = NodesOf(m_game);
    // Targets of an earlier map name nothing.
    if (!nodes || nodes->GetRoot() != m_targetRoot || target < 0 || target >= int(m_targets.size()))
        return nullptr;
    return m_targets[size_t(target)];
}

std::vector<int> CTactObjectivesWorld::CollectDestroyTargets()
{
    // The old list and root go first, so a missing node manager leaves no earlier targets behind.
    m_targets.clear();
    m_targetRoot = nullptr;
    std::vector<int> indices;
    CNodesInfoMng* nodes = NodesOf(m_game);
    if (!nodes)
        return indices;
    m_targetRoot = nodes->GetRoot();
    nodes->FindNodesByName("to_destroy", m_targets);
    // The answers are positions in m_targets: three matching nodes give 0, 1, 2. A new collection
    // replaces the list, so indices from an earlier one must not be used any longer.
    for (size_t k = 0; k < m_targets.size(); ++k)
        indices.push_back(int(k));
    return indices;
}

int CTactObjectivesWorld::GetTargetKind(int target) const
{
    const CNodeInfo* node = Target(target);
    return node ? node->kind : 0;
}

int CTactObjectivesWorld::GetTargetHitPoints(int target) const
{
    // Hit points exist only on destructible nodes. Another kind of node reads as 0 here, and
    // SetTargetHitPoints leaves it unchanged.
    const auto* node = dynamic_cast<const CNodeInfoDestruct*>(Target(target));
    return node ? node->hp : 0;
}

bool CTactObjectivesWorld::GetTargetBox(int target, Vector3& low, Vector3& high) const
{
    const CNodeInfo* node = Target(target);
    if (!node)
        return false;
    low = node->box.min;
    high = node->box.max;
    return true;
}

void CTactObjectivesWorld::SetTargetHitPoints(int target, int hitPoints)
{
    if (auto* node = dynamic_cast<CNodeInfoDestruct*>(Target(target)))
        node->hp = hitPoints;
}

void CTactObjectivesWorld::SetTargetBox(int target, const Vector3& low, const Vector3& high)
{
    if (CNodeInfo* node = Target(target)) {
        node->box.min = low;
        node->box.max = high;
    }
}

SceneNode* CTactObjectivesWorld::GetTargetNode(int target) const
{
    const CNodeInfo* node = Target(target);
    return node ? node->nodeId : nullptr;
}

bool CTactObjectivesWorld::GetTargetPosition(int target, Vector3& out) const
{
    const CNodeInfo* node = Target(target);
    if (!node)
        return false;
    // The position comes from the node's own fields and does not follow a box changed through
    // SetTargetBox.
    out = Vector3(node->positionX, node->positionY, node->positionZ);
    return true;
}

int CTactObjectivesWorld::PlaceItem(const char* name, const SFieldId& field)
{
    CGroundInventory* ground = Ground();
    if (!ground || !name)
        return -1;
    std::unique_ptr<CItem> item = CItem::CreateItemByName(name);
    if (!item) {
        Log("no item of that name to place", -1);
        return -1;
    }
    // The id is read before the drop, since item may be empty afterwards.
    const int templateId = item->GetRecordId();
    // DropItem works on the caller's pointer and can also hand an item back. If either pointer
    // still holds something, the field did not take it all, and the rest is destroyed on return.
    std::unique_ptr<CItem> left = ground->DropItem(item, field, true);
    if (left || item)
        return -1;   // the field did not take it
    return templateId;
}

bool CTactObjectivesWorld::IsItemOnGround(const SFieldId& field, int templateId) const
{
    CGroundInventory* ground = Ground();
    if (!ground || templateId < 0)
        return false;
    // The field's entries are walked by index until a null ends them; an entry without an item is
    // stepped over.
    for (int k = 0; InventoryItem* entry = ground->GetFieldEntry(k, field); ++k)
        if (entry->item && entry->item->GetRecordId() == templateId)
            return true;
    return false;
}

// --- the end -------------------------------------------------------------------------------------------

void CTactObjectivesWorld::RunMissionEndStoryEvents()
{
    m_game.RunMissionEndStoryEvents();
}

std::vector<CObjectivesWorld::Squad> CTactObjectivesWorld::GetSquads() const
{
    std::vector<Squad> result;
    CUnitMng* units = Units();
    if (!units)
        return result;
    if (CSquadMng* squads = Squads()) {
        for (const auto& squad : squads->squadList) {
            Squad entry;
            // A null squad still yields an entry, with relation 0 and no members, so that
            // positions in the answer match those in the squad list.
            entry.relation = squad ? units->GetRelation(squad->side, 0) : 0;
            // The ids are copied as listed, without the check for existing units that
            // GetPlayerSquadUnits makes; UnitExists can tell them apart.
            if (squad)
                entry.members = squad->unitIds;
            result.push_back(std::move(entry));
        }
        return result;
    }
    // The unit manager's own squads, with their members in unit-list order.
    const std::vector<SUnitSquad>& list = units->GetSquads();
    result.resize(list.size());
    for (size_t s = 0; s < list.size(); ++s)
        result[s].relation = units->GetRelation(list[s].side, 0);
    // A unit whose index lies outside the list belongs to no squad: with three squads, both -1 and
    // 3 are passed over.
    for (const auto& unit : units->GetUnits())
        if (unit && unit->actSquad >= 0 && unit->actSquad < int(result.size()))
            result[size_t(unit->actSquad)].members.push_back(unit->id);
    return result;
}

bool CTactObjectivesWorld::IsPlayerControlled(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->IsPlayerControlled();
}

int CTactObjectivesWorld::GetSoldierKind(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    const CCharacter* c = unit && unit->GetStratUnit() ? unit->GetStratUnit()->GetCharacter() : nullptr;
    return c ? c->race : -1;
}

void CTactObjectivesWorld::KillUnit(int unitId)
{
    CTactUnit* unit = Unit(unitId);
    CCharacter* c = unit && unit->GetStratUnit() ? unit->GetStratUnit()->GetCharacter() : nullptr;
    // A soldier already dead is left alone, so that the dying is not started a second time.
    if (!c || c->health.GetState() == 3)
        return;
    c->health.AddDamage(c->health.GetMaxHitPoints(), 0, 0);
    // Damage of the full maximum need not lead to state 3; Kill makes up for that, so that the
    // health is settled before the unit manager is asked for the dying.
    if (c->health.GetState() != 3)
        c->health.Kill();
    // A placed unit plays its dying; one off the map is dead at once.
    if (CUnitMng* units = Units(); !units || units->Die(unitId) != 0)
        unit->dead = true;
}
