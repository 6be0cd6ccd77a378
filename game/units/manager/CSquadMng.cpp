/*
 * Turns mission data into squads, spawns and places their units, and moves units between squads
 * during play. CreateSquads fills squads with unit definitions, a role for the AI and a wish for
 * placement; SpawnAndPlaceAll then makes units of the definitions and finds fields for them, and
 * ThinkAll runs the squads' AI. A unit id and its definition share one position in two lists, so
 * spawning, removal and the repair after loading drop both together. Random draws go through
 * CSquadMng::Random, so the order of calls affects the outcome.
 */
#include "game/units/manager/CSquadMng.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNavGraphMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// A note in the log that does not end the game: it tells of a save or of the mission's data.
template <class... Args>
void Note(const char* format, Args... args)
{
    // The scope object must be alive while OLK_REPORT runs, so it is declared first.
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

int SideOf(const CStratUnit& unit)
{
    // A unit without a character counts as side 0, the number that SetSide treats as the player's.
    const CCharacter* c = unit.GetCharacter();
    return c ? c->originSide : 0;
}

bool IsDead(const CTactUnit* unit)
{
    return unit && unit->GetHealthState() == 3;
}

olk::CAString Numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return olk::CAString(text);
}

} // namespace

// --- unit definitions -------------------------------------------------------------------------------

SUnitDefinition SUnitDefinition::OfUnitType(const char* typeName, int phase, int ai)
{
    SUnitDefinition d;
    d.kind = KIND_UNIT_TYPE;
    d.unitTypeName = typeName ? typeName : "";
    d.gamePhase = phase;
    d.aiType = ai;
    return d;
}

SUnitDefinition SUnitDefinition::OfStratUnit(int id, int slot)
{
    SUnitDefinition d;
    d.kind = KIND_STRAT_UNIT;
    d.stratUnitId = id;
    d.slotId = slot;
    return d;
}

SUnitDefinition SUnitDefinition::OfTactUnit(int id)
{
    SUnitDefinition d;
    d.kind = KIND_TACT_UNIT;
    d.tactUnitId = id;
    return d;
}

SUnitDefinition SUnitDefinition::OfRace(int r, int s, int ai)
{
    SUnitDefinition d;
    d.kind = KIND_RACE;
    d.race = r;
    d.subRace = s;
    d.aiType = ai;
    return d;
}

// --- squad ----------------------------------------------------------------------------------------

CTactSquad::CTactSquad(CSquadMng* manager) : m_manager(manager)
{
    side = 7;
    playerControlled = false;
    aiControlled = true;
    AI = std::make_unique<SquadAI>(this);
}

CTactSquad::~CTactSquad() = default;

void CTactSquad::Bind(CSquadMng* manager, int newIndex)
{
    m_manager = manager;
    index = newIndex;
}

CUnitMng* CTactSquad::GetUnits() const
{
    return m_manager ? m_manager->GetUnits() : nullptr;
}

// Side 0 gives the player control unless the squad is civilian; other sides go to the AI, so
// SetSide(5, true, true) makes an AI squad. Setting side 0 also makes that side hostile to all, so
// exceptions to this have to be set afterwards, as CreateSquads does for sides 1 and 5.
void CTactSquad::SetSide(int newSide, bool civilian, bool cooperate)
{
    side = newSide;
    civilists = civilian;
    cooperating = cooperate;
    playerControlled = newSide == 0 && !civilian;
    if (newSide == 0 && GetUnits())
        GetUnits()->MakeHostileToAll(0);
    aiControlled = !playerControlled;
}

int CTactSquad::AddDefinition(const SUnitDefinition& definition)
{
    unitDefinitions.push_back(definition);
    return int(unitDefinitions.size()) - 1;
}

CTactUnit* CTactSquad::GetUnit(int i) const
{
    CUnitMng* units = GetUnits();
    return units ? units->GetUnit(GetUnitId(i)) : nullptr;
}

// Makes or finds the unit of one definition and enters it in the squad. The id is added at the end
// of unitIds, so positions match the definitions only if these are spawned in order and once each,
// as SpawnAll does and SpawnLast does for a newly added one. Returns the unit's id, or -2 when
// there is none.
int CTactSquad::SpawnUnit(int definitionIndex)
{
    CUnitMng* units = GetUnits();
    if (!units || definitionIndex < 0 || definitionIndex >= int(unitDefinitions.size()))
        return -2;
    // The definition is copied, so it stays whole whatever happens to the vector during the spawn.
    const SUnitDefinition def = unitDefinitions[size_t(definitionIndex)];
    CTactUnit* unit = nullptr;
    if (def.kind == SUnitDefinition::KIND_TACT_UNIT) {
        unit = units->GetUnit(def.tactUnitId);
    } else {
        CStratUnit* strat = nullptr;
        if (CBarracks* barracks = m_manager->GetBarracks()) {
            SMissionUnitDesc desc;
            desc.kind = def.kind;
            desc.unitName = def.unitTypeName;
            desc.phase = def.gamePhase;
            desc.id = def.stratUnitId;
            desc.race = def.race;
            desc.subRace = def.subRace;
            strat = barracks->CreateMissionUnit(desc);
        }
        if (strat) {
            // A strategic unit that already has a tactical unit is joined to the squad with that
            // one; a second is created only when none is found.
            unit = units->FindUnitByStratUnit(strat->id);
            if (!unit)
                unit = units->CreateUnit(strat);
        }
        // This lies in the branch for newly made or looked-up units; a definition of an existing
        // tactical unit leaves its AI type alone.
        if (unit && unit->AI)
            unit->AI->aiType = def.aiType;
    }
    if (!unit) {
        // The definition is dropped with its unit: unitIds and unitDefinitions match by position.
        Note("Squad \"%s\": definition %d spawned no unit and is dropped", debugName.c_str(), definitionIndex);
        unitDefinitions.erase(unitDefinitions.begin() + definitionIndex);
        return -2;
    }
    // -1 stands for no slot: definitions by unit type or race keep it and skip the slot assignment
    // below, even in the player's squad.
    int slot = -1;
    if (def.kind == SUnitDefinition::KIND_TACT_UNIT)
        slot = unit->GetSlot();
    else if (def.kind == SUnitDefinition::KIND_STRAT_UNIT)
        slot = def.slotId;
    if (playerControlled && slot >= 0 && slot < CUnitMng::SLOTS) {
        unit->SetSlot(slot);
        units->AssignSquadSlot(slot, unit->id);
        const SlotInfo2& colours = units->GetSlotInfo(slot);
        unit->SetColors(colours.color, colours.activeColor);
    }
    unitIds.push_back(unit->id);
    unit->actSquad = index;
    // The original squad is overwritten as well, which is why MoveUnitToPlayerSquad saves it
    // beforehand and puts it back.
    unit->origSquad = index;
    unit->visibility.NoteChanged();
    if (unit->AI)
        unit->AI->Reset();
    // Units made by race get their gear here: a medikit for AI type 5, a rifle for the others, and
    // for subrace 5 also one of three armours at random.
    if (def.kind == SUnitDefinition::KIND_RACE) {
        AddItemToUnit(*unit, def.aiType == 5 ? "Basic medikit" : "AK47/74");
        if (def.subRace == 5) {
            static const char* const ARMOUR[3] = {"Cultist light armour", "Cultist medium armour",
                                                  "Cultist heavy armour"};
            AddItemToUnit(*unit, ARMOUR[m_manager->Random(3) % 3]);
        }
    }
    return unit->id;
}

void CTactSquad::SpawnAll()
{
    // A dropped definition moves the next one into its place.
    for (int i = 0; i < int(unitDefinitions.size());) {
        // The size tells whether the definition was dropped. If the second of three spawns
        // nothing, the index stays at 1 and the former third is spawned next.
        const size_t before = unitDefinitions.size();
        SpawnUnit(i);
        if (unitDefinitions.size() == before)
            ++i;
    }
}

int CTactSquad::SpawnLast()
{
    // An empty squad gives -1, while a definition that spawns nothing gives -2 from SpawnUnit;
    // callers that test for a negative value cover both.
    return unitDefinitions.empty() ? -1 : SpawnUnit(int(unitDefinitions.size()) - 1);
}

// Creates the named item and puts it in the unit's inventory. An unknown name, or a unit without a
// strategic unit, leaves things as they are.
void CTactSquad::AddItemToUnit(CTactUnit& unit, const char* itemName)
{
    CStratUnit* strat = unit.GetStratUnit();
    Equipment* record = itemName ? itemsvc::FindEquipment(itemName) : nullptr;
    if (!strat || !record)
        return;
    std::unique_ptr<CItem> item = CItem::CreateItem(record);
    if (!item)
        return;
    auto give = [strat](std::unique_ptr<CItem> given) {
        CInventory* inventory = strat->GetInventory();
        int x = 0, y = 0, kind = 0;
        // FindSlotFor fills in the kind of place that PlaceItem needs below. An item that finds no
        // slot goes back to the store, so it is not lost with the pointer.
        if (!given || !inventory || !inventory->FindSlotFor(given.get(), x, y, kind)) {
            if (given)
                itemsvc::ReturnToStore(given);
            return;
        }
        // Placing may push out another item or leave the new one in given; whichever remains in
        // our hands is returned to the store.
        std::unique_ptr<CItem> displaced = inventory->PlaceItem(given, kind);
        if (given)
            itemsvc::ReturnToStore(given);
        if (displaced)
            itemsvc::ReturnToStore(displaced);
    };
    if (record->firearm && g_GameConfigDB) {
        const CCaliberRecord* caliber = g_GameConfigDB->caliberTable.GetAt(record->firearm->caliber);
        Equipment* ammoRecord = caliber ? itemsvc::EquipmentAt(caliber->defaultAmmo) : nullptr;
        if (ammoRecord) {
            // A firearm comes with two spare ammunition items of its calibre's default kind, and a
            // third is loaded into it; what Load hands back goes to the store.
            for (int i = 0; i < 2; ++i)
                give(CItem::CreateItem(ammoRecord));
            if (std::unique_ptr<CItem> rest = item->GetFirearm().Load(CItem::CreateItem(ammoRecord)))
                itemsvc::ReturnToStore(rest);
        }
    }
    // The weapon goes in last because give takes ownership and leaves item null, after which it
    // could no longer be loaded.
    give(std::move(item));
}

bool CTactSquad::IsToPlace(const CTactUnit* unit) const
{
    // Units that are already placed do not count, so the placement methods can run one after
    // another and each deals only with what is left.
    return unit && !IsDead(unit) && !unit->IsPlaced();
}

void CTactSquad::UnplaceAll()
{
    for (int i = 0; i < GetUnitCount(); ++i)
        if (CTactUnit* unit = GetUnit(i); unit && unit->IsPlaced())
            unit->Unplace();
}

uint32_t CTactSquad::HeightMask(const CTactUnit& unit) const
{
    const int c = DistanceToRangeClass(const_cast<CTactUnit&>(unit).GetCharacter().GetCurrentEyeHeight());
    // Range class 1 sets bit 13 (8192), class 2 bit 14 (16384); class 0 or below gives an empty
    // mask.
    return c > 0 ? 1u << (12 + c) : 0u;
}

bool CTactSquad::FreeFieldFor(CNavNode* node, const CTactUnit& unit, bool withSubNodes, SFieldId& out) const
{
    CNavGraphMng* graph = m_manager->GetNavGraph();
    return graph && node &&
           graph->RandomFreeFieldInNavNode(node, unit.defaultShapeId, HeightMask(unit), out, withSubNodes, 30);
}

// Places the whole squad or none of it. If one unit finds no field in 50 tries, the squad's placed
// units are lifted again and false is returned, so that PlaceInBuilding can try the next room with
// a full squad.
bool CTactSquad::PlaceInNode(CNavNode* node, bool withSubNodes)
{
    if (!node)
        return false;
    for (int i = 0; i < GetUnitCount(); ++i) {
        CTactUnit* unit = GetUnit(i);
        if (!IsToPlace(unit))
            continue;
        for (int attempt = 0; attempt < 50 && !unit->IsPlaced(); ++attempt) {
            SFieldId field;
            if (FreeFieldFor(node, *unit, withSubNodes, field))
                unit->Place(field, 0);
        }
        if (!unit->IsPlaced()) {
            UnplaceAll();
            return false;
        }
    }
    return true;
}

// Spreads squads apart but keeps each one together: the first unit looks for a field far from
// other units, and the following ones look for fields near the squad members placed before them.
// Like PlaceInNode it is all or nothing; one failure takes the squad off the map.
bool CTactSquad::PlaceAroundNode(CNavNode* node, bool withSubNodes)
{
    CUnitMng* units = GetUnits();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    if (!node || !map)
        return false;
    std::vector<CTactUnit*> before;
    bool first = true;
    for (int i = 0; i < GetUnitCount(); ++i) {
        CTactUnit* unit = GetUnit(i);
        if (!IsToPlace(unit))
            continue;
        const int shape = unit->defaultShapeId;
        SFieldId best;
        float bestScore = 0.0f;
        bool found = false;
        if (first && (tutorialFor2ndPhase == 1 || tutorialFor2ndPhase == 2)) {
            // In the tutorial the first unit is dropped near a fixed point. The difference of two
            // draws from 0..199 lies in -199..199 and favours small offsets. If 50 tries find no
            // field, the normal search below takes over.
            const float tx = tutorialFor2ndPhase == 1 ? 3750.0f : 5250.0f;
            const float ty = tutorialFor2ndPhase == 1 ? 3250.0f : 5750.0f;
            for (int attempt = 0; attempt < 50 && !found; ++attempt) {
                const float dx = float(m_manager->Random(200) - m_manager->Random(200));
                const float dy = float(m_manager->Random(200) - m_manager->Random(200));
                SFieldId field;
                if (map->GetFieldAtPosition(Vector3(tx + dx, ty + dy, 5000.0f), field) &&
                    unit->CanStandAt(field, true)) {
                    best = field;
                    found = true;
                }
            }
        }
        // The first unit compares up to 12 random fields, later ones up to 80, so that the squad
        // ends up closer together.
        const int attempts = first ? 12 : 80;
        for (int attempt = 0; attempt < attempts && !found; ++attempt) {
            SFieldId field;
            if (!FreeFieldFor(node, *unit, withSubNodes, field) || !unit->CanStandAt(field, true))
                continue;
            const Vector3 p = map->GetFootprintWorldPoint(field, shape);
            float sum = 0.0f;
            int count = 0;
            if (first) {
                // The first unit keeps away from every placed unit (a player unit counts twice).
                for (const auto& other : units->GetUnits()) {
                    if (!other || !other->IsPlaced() || other.get() == unit)
                        continue;
                    // The score is a weighted mean distance: with one unit 1000 away and a player
                    // unit 400 away it is (1000 + 2 * 400) / 3 = 600. The first unit takes the
                    // highest score, so player units push it away more strongly.
                    const int weight = other->IsPlayerControlled() ? 2 : 1;
                    sum += float(weight) * other->GetWorldPosition().Distance(p);
                    count += weight;
                }
            } else {
                for (CTactUnit* other : before) {
                    sum += other->GetWorldPosition().Distance(p);
                    ++count;
                }
            }
            // Nothing to measure against: every field scores 0 and the first valid one wins.
            const float score = count > 0 ? sum / float(count) : 0.0f;
            // The first valid field is taken whatever its score. Without the IsSet test a later
            // unit could not accept one, because no distance is below the starting 0.
            const bool better = !best.IsSet() || (first ? score > bestScore : score < bestScore);
            if (better) {
                best = field;
                bestScore = score;
            }
        }
        if (best.IsSet())
            unit->Place(best, 0);
        if (!unit->IsPlaced()) {
            UnplaceAll();
            return false;
        }
        // Only units placed in this call enter the list, so distances are measured from the group
        // being formed now.
        before.push_back(unit);
        first = false;
    }
    return true;
}

// Tries to fit the squad into a single room. With a placement node only that building is searched,
// and a failure is left to PlaceRemaining; without one the buildings are tried in random order,
// and after the last the squad is placed around the root.
bool CTactSquad::PlaceInBuilding()
{
    CNavGraphMng* graph = m_manager->GetNavGraph();
    if (!graph)
        return false;
    auto trySubNodes = [&](CNavNode* building) {
        // Rooms of type 10 are used up before type 9 is looked at.
        for (int type : {10, 9}) {
            std::vector<CNavNode*> rooms;
            for (auto& child : building->children)
                graph->CollectNavNodes(child.get(), type, rooms);
            while (!rooms.empty()) {
                const int k = m_manager->Random(int(rooms.size()));
                CNavNode* room = rooms[size_t(k)];
                // The last room fills the gap and the list shrinks by one, so no room is tried
                // twice and the loop ends.
                rooms[size_t(k)] = rooms.back();
                rooms.pop_back();
                if (PlaceInNode(room, true))
                    return true;
            }
        }
        return false;
    };
    if (placementNode)
        return trySubNodes(placementNode);
    std::vector<CNavNode*> buildings;
    graph->CollectNavNodes(graph->GetRoot(), 6, buildings);
    while (!buildings.empty()) {
        const int k = m_manager->Random(int(buildings.size()));
        if (trySubNodes(buildings[size_t(k)]))
            return true;
        buildings.erase(buildings.begin() + k);
    }
    return PlaceAroundNode(graph->GetRoot(), true);
}

// Places units on an area's fields, using up the field list as it goes. Unlike PlaceInNode it
// keeps the units that found a place when others do not, and reports the gap by returning false.
bool CTactSquad::PlaceInArea(int area)
{
    CUnitMng* units = GetUnits();
    CAreaMng* areas = m_manager->GetAreas();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    std::vector<SFieldId> fields;
    if (!units || !map || !areas || !areas->GetAreaFields(area, fields))
        return false;
    const bool forPlayer = m_manager->GetPlayerSquad() == this;
    int facing = -1;
    // For the player's squad the area is noted as the entry area, and the landing direction, when
    // it is not negative, becomes the facing of the whole squad.
    if (forPlayer) {
        m_manager->SetPlayerEntryAreaId(area);
        facing = m_manager->GetLandingDirection();
    }
    bool all = true;
    for (int i = 0; i < GetUnitCount(); ++i) {
        CTactUnit* unit = GetUnit(i);
        if (!IsToPlace(unit))
            continue;
        // Without a given direction each unit draws one of the even directions 0, 2, 4 or 6.
        const int dir = facing >= 0 ? facing : 2 * m_manager->Random(4);
        for (int attempt = 0; attempt < 49 && !unit->IsPlaced(); ++attempt) {
            // The corner is sought among four fields, so with fewer left no further unit can be
            // placed here.
            if (fields.size() < 4)
                break;
            const std::vector<SFieldId> firstFour(fields.begin(), fields.begin() + 4);
            const SFieldId anchor = map->FindCornerField(firstFour);
            units->PlaceUnit(unit->id, anchor, dir);
            std::vector<SFieldId> covered;
            // A placed unit takes the fields under its footprint out of the list, so the next one
            // is not set on them. After a failure only the front field goes, which gives the next
            // attempt a different group of four.
            if (unit->IsPlaced())
                map->CollectFootprintFields(anchor, unit->defaultShapeId, covered, false);
            else
                covered.push_back(fields.front());
            fields.erase(std::remove_if(fields.begin(), fields.end(),
                                        [&](const SFieldId& f) {
                                            return std::find(covered.begin(), covered.end(), f) != covered.end();
                                        }),
                         fields.end());
        }
        if (!unit->IsPlaced())
            all = false;
    }
    return all;
}

// Last resort for units without a place: up to 499 random passable fields that suit the unit's
// shape and height, anywhere on the map. A unit that still finds nothing stays unplaced.
void CTactSquad::PlaceRemaining()
{
    CUnitMng* units = GetUnits();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    if (!map)
        return;
    for (int i = 0; i < GetUnitCount(); ++i) {
        CTactUnit* unit = GetUnit(i);
        if (!IsToPlace(unit))
            continue;
        for (int attempt = 0; attempt < 499 && !unit->IsPlaced(); ++attempt) {
            SFieldId field;
            if (map->GetRandomPassableField(field, unit->defaultShapeId, HeightMask(*unit)))
                units->PlaceUnit(unit->id, field, 2 * m_manager->Random(4));
        }
    }
}

// The results of the placement methods are ignored on purpose of order: whatever they leave
// unplaced, PlaceRemaining picks up. With SP_NONE, or a missing node, it does the whole work.
void CTactSquad::Place()
{
    CNavGraphMng* graph = m_manager->GetNavGraph();
    CNavNode* root = graph ? graph->GetRoot() : nullptr;
    switch (placementKind) {
    case SP_AROUND_ROOT: PlaceAroundNode(root, true); break;
    case SP_IN_NODE: PlaceInNode(placementNode, placementWithSubNodes); break;
    case SP_AROUND_NODE: PlaceAroundNode(placementNode, placementWithSubNodes); break;
    case SP_IN_BUILDING: PlaceInBuilding(); break;
    case SP_IN_AREA: PlaceInArea(placementArea); break;
    default: break;
    }
    PlaceRemaining();
}

void CTactSquad::Think()
{
    // The player's squad keeps its AI object but does not think, because SetSide switches AI
    // control off for it.
    if (aiControlled && AI)
        AI->Think();
}

// --- manager ----------------------------------------------------------------------------------------

CSquadMng::CSquadMng(CTactGame* game) : CTactMngBase(game)
{
    BindFromGame();
}

CSquadMng::CSquadMng() = default;

CSquadMng::~CSquadMng()
{
    DeleteAll();
    // The game deletes its unit manager before this one (slot order): only a unit manager that is
    // still the game's (or, without a game, the one given) is told.
    const bool unitsAlive = m_units && (!m_game || m_game->GetManager(TMS_UNIT) == m_units);
    if (unitsAlive && m_units->GetSquadSource() == this)
        m_units->SetSquadSource(nullptr);
}

// A manager that the game does not have leaves the pointer as it was, so one that was set by hand
// is not replaced by null.
void CSquadMng::BindFromGame()
{
    if (auto* units = dynamic_cast<CUnitMng*>(GetManager(TMS_UNIT)))
        SetUnits(units);
    if (auto* areas = dynamic_cast<CAreaMng*>(GetManager(TMS_AREA)))
        m_areas = areas;
    if (m_game) {
        m_mission = dynamic_cast<const CMission*>(m_game->GetMission());
        m_capsuleStart = m_game->UsesLandingCapsule();
        if (m_capsuleStart)
            m_landingDirection = m_game->GetCapsuleDirection();
    }
}

void CSquadMng::SetUnits(CUnitMng* units)
{
    // The old unit manager is released first, but only if it still points here; a source set by
    // someone else is left alone.
    if (m_units && m_units != units && m_units->GetSquadSource() == this)
        m_units->SetSquadSource(nullptr);
    m_units = units;
    if (m_units)
        m_units->SetSquadSource(this);
}

// Uses the random source that was handed in, else the game's mission random, else its own. Results
// serve as list indices in 0..n-1, so callers make sure that n is above 0, mostly by testing the
// list for entries first.
int CSquadMng::Random(int n)
{
    if (m_random)
        return m_random->GetRandom(n);
    if (m_game)
        return m_game->DrawMissionRandom(n);
    return m_ownRandom.GetRandom(n);
}

int32_t CSquadMng::GetGameTick() const
{
    return m_units ? m_units->GetGameTick() : 0;
}

void CSquadMng::Log(const char* text) const
{
    Note("%s", text);
}

CTactSquad* CSquadMng::AddSquad(const char* name)
{
    auto squad = std::make_unique<CTactSquad>(this);
    squad->debugName = name ? name : "";
    // The index is the position in squadList, and units store it as actSquad. The squads live
    // behind unique_ptr, so the returned pointer stays valid when later squads make the list grow.
    squad->index = int(squadList.size());
    squadList.push_back(std::move(squad));
    return squadList.back().get();
}

// The index is searched anew after changes; with several player-controlled squads the last one
// counts, and -1 means that there is none.
void CSquadMng::UpdatePlayerSquadIndex()
{
    playerSquadIndex = -1;
    for (int i = 0; i < int(squadList.size()); ++i)
        if (squadList[size_t(i)]->playerControlled)
            playerSquadIndex = i;
}

CTactSquad* CSquadMng::GetOrCreateSideSquad(const CStratUnit& unit, bool forPlayer)
{
    const int side = SideOf(unit);
    // For the player the squad is recognised by its control, whatever side the unit has; otherwise
    // the first squad of the unit's side is used.
    for (auto& squad : squadList)
        if (forPlayer ? squad->playerControlled : squad->side == side)
            return squad.get();
    CTactSquad* squad = AddSquad(Numbered("GameSide %d", side).c_str());
    squad->SetSide(side, false, false);
    if (forPlayer) {
        squad->placementKind = SP_IN_AREA;
        squad->placementArea = m_startAreaPlayer;
        // SetSide gives the player control only for side 0, so it is set again here for a unit
        // that comes from another side. The order matters, since SetSide would overwrite it.
        squad->SetControl(true, false);
    }
    return squad;
}

// A slot other than -1 marks the unit as the player's. Only a definition is added; the unit
// appears when the squad is spawned.
void CSquadMng::AddStratUnit(const CStratUnit& unit, int slot)
{
    GetOrCreateSideSquad(unit, slot != -1)->AddDefinition(SUnitDefinition::OfStratUnit(unit.id, slot));
    UpdatePlayerSquadIndex();
}

// The unit's slot decides between the player's squad and the squad of its side, so the slot has to
// be right before this call. The unit joins only when the definition is spawned, for example with
// SpawnLast.
void CSquadMng::AddTactUnit(const CTactUnit& unit)
{
    if (!unit.GetStratUnit())
        return;
    GetOrCreateSideSquad(*unit.GetStratUnit(), unit.GetSlot() != -1)
        ->AddDefinition(SUnitDefinition::OfTactUnit(unit.id));
    UpdatePlayerSquadIndex();
}

CTactSquad* CSquadMng::AddEventUnit(CTactUnit& unit)
{
    if (!m_units)
        return nullptr;
    CTactSquad* squad = nullptr;
    for (auto& candidate : squadList)
        if (candidate->side == EVENT_SIDE && !candidate->playerControlled) {
            squad = candidate.get();
            break;
        }
    if (!squad) {
        squad = AddSquad(Numbered("GameSide %d", EVENT_SIDE).c_str());
        squad->SetSide(EVENT_SIDE, false, false);
        squad->AI->SetRoleNone();
        // The relations are set when the squad is created, so further event units that join it do
        // not reset what may have changed since.
        m_units->SetRelation(0, EVENT_SIDE, 0);
        m_units->SetRelation(1, EVENT_SIDE, 0);
    }
    // AddDefinition returns the position that SpawnUnit expects; a negative result means that the
    // definition was dropped again.
    if (squad->SpawnUnit(squad->AddDefinition(SUnitDefinition::OfTactUnit(unit.id))) < 0)
        return nullptr;
    return squad;
}

// Sets the relations between sides, adjusts where the player's squad starts, and creates the
// squads of the mission's lists. Nothing is spawned yet; that is left to SpawnAndPlaceAll. Without
// a mission only the general relations are set.
void CSquadMng::CreateSquads()
{
    if (m_units) {
        m_units->SetRelation(0, 1, 0);
        m_units->SetRelation(0, 5, 0);
        m_units->SetRelation(1, 5, 0);
        m_units->MakeHostileToAll(2);
        m_units->MakeHostileToAll(3);
    }
    if (!m_mission)
        return;
    const CMission& mission = *m_mission;
    if (m_units) {
        // These exceptions come after sides 2 and 3 were made hostile to all; set earlier, they
        // would be overwritten.
        if (mission.powerBalance.enemyCooperate)
            m_units->SetRelation(2, 3, 0);
        if (mission.missionObjective == 5) {
            m_units->SetRelation(2, 5, 1);
            m_units->SetRelation(3, 5, 1);
        }
    }
    CNavNode* root = m_graph ? m_graph->GetRoot() : nullptr;
    if (CTactSquad* player = GetPlayerSquad(); player && !m_capsuleStart && mission.missionObjective != 7) {
        if (mission.missionOrigin >= 4 && mission.missionOrigin <= 7) {
            player->placementKind = SP_IN_BUILDING;
            player->placementNode = nullptr;
        } else if (mission.missionOrigin == 24 || mission.missionOrigin == 28) {
            // With SP_NONE the squad is placed after the others, on random passable fields from
            // PlaceRemaining; the node is not read for this kind.
            player->placementKind = SP_NONE;
            player->placementNode = root;
        }
    }
    static const int NO_NODES[] = {18, 19, 20, 22, 23, 25, 26, 27, 30, 31};
    const bool nodesAllowed = std::find(std::begin(NO_NODES), std::end(NO_NODES), mission.missionOrigin) ==
                              std::end(NO_NODES);
    const bool tutorial = mission.missionOrigin == 22;
    const SAISquadsInfo& info = mission.aiSquadsInfo;
    if (!info.specialSquad.empty())
        CreateObjectiveUnits(info.specialSquad, mission.missionPhase, mission.missionObjective, info.gamePhase);
    if (!info.friendSquad.empty())
        CreateAISquads(info.friendSquad, mission.missionPhase, 1, info.gamePhase, nodesAllowed, tutorial);
    // In phase 0 of story origin 22 neither foe list is used, so the mission begins without these
    // squads.
    if (!(mission.missionStoryOrigin == 22 && mission.missionPhase == 0)) {
        if (!info.foe1Squad.empty())
            CreateAISquads(info.foe1Squad, mission.missionPhase, 2, info.gamePhase, !nodesAllowed, tutorial);
        if (!info.foe2Squad.empty())
            CreateAISquads(info.foe2Squad, mission.missionPhase, 3, info.gamePhase, !nodesAllowed, tutorial);
    }
}

void CSquadMng::CreateObjectiveUnits(const std::vector<SAISquadInfo>& list, int missionPhase, int missionObjective,
                                     int gamePhase)
{
    // With objective 12 these units appear in phase 1 alone; other objectives create them in
    // whichever phase is being set up.
    if (missionObjective == 12 && missionPhase != 1)
        return;
    CTactSquad* squad = AddSquad("ObjectiveUnits");
    squad->SetSide(5, true, true);
    for (const SAISquadInfo& entry : list)
        squad->AddDefinition(SUnitDefinition::OfUnitType(entry.unitTypeStringId.c_str(), gamePhase, entry.aiType));
    if (missionObjective == 5 || missionObjective == 7 || missionObjective == 12) {
        squad->placementKind = SP_IN_AREA;
        squad->placementArea = m_startAreaOthers;
        squad->AI->SetRoleNone();
        // For objectives 7 and 12 the first squad of side 5 then changes to the follow role, with
        // no unit to follow yet. For objective 5 the squad keeps no role.
        if (missionObjective != 5)
            SetFollowUnitForSide5(nullptr);
    }
}

// Shares one side's entries among squads in a fixed order: beasts, snipers, guards, then patrols
// and garrisons. Each step takes its entries out of the common pool (used, count and R), so later
// steps see only what is left. In the tutorial snipers and guards are skipped and their entries go
// to the last step.
void CSquadMng::CreateAISquads(const std::vector<SAISquadInfo>& list, int missionPhase, int side, int gamePhase,
                               bool nodesAllowed, bool tutorial)
{
    if (!m_graph || !m_graph->GetRoot())
        return;
    CNavNode* root = m_graph->GetRoot();
    const int phases = m_mission && m_mission->GetPhaseCount() > 0 ? m_mission->GetPhaseCount() : 1;
    const bool T = tutorial;
    // An entry counts when its mask is 0, when bit n is set, or when the mission has a single
    // phase. In phase 2 with masks 1 and 2 only, bit 2 matches nothing, so n drops to 1, where
    // mask 2 fits. The test for 31 keeps the shift within the range of int.
    int n = std::max(0, missionPhase);
    // The entries of the phase (bit n of the mask); none left lowers the phase, down to 0.
    std::vector<const SAISquadInfo*> entries;
    for (;; --n) {
        entries.clear();
        for (const SAISquadInfo& e : list)
            if (!(e.missionPhase != 0 && (n >= 31 || !(e.missionPhase & (1 << n))) && phases > 1))
                entries.push_back(&e);
        if (!entries.empty() || n <= 0)
            break;
    }
    if (entries.empty())
        return;
    // Counts the free entries for AI types 0 to 16. Types outside this range are left out here but
    // still count in R and end up in the last step.
    int count[17] = {};
    for (const SAISquadInfo* e : entries)
        if (e->aiType >= 0 && e->aiType < 17)
            ++count[e->aiType];
    int R = int(entries.size());
    std::vector<bool> used(entries.size(), false);
    // The only place where an entry is marked as used, so that the flag, R and the count by type
    // stay in step.
    auto take = [&](size_t i) {
        used[i] = true;
        --R;
        if (entries[i]->aiType >= 0 && entries[i]->aiType < 17)
            --count[entries[i]->aiType];
    };
    auto define = [&](CTactSquad* squad, size_t i) {
        squad->AddDefinition(
            SUnitDefinition::OfUnitType(entries[i]->unitTypeStringId.c_str(), gamePhase, entries[i]->aiType));
        take(i);
    };
    // Picks a random candidate, moving the last one into its place.
    auto pick = [&](std::vector<size_t>& candidates) {
        const int k = Random(int(candidates.size()));
        const size_t chosen = candidates[size_t(k)];
        candidates[size_t(k)] = candidates.back();
        candidates.pop_back();
        return chosen;
    };
    const int N6 = m_graph->CountNavNodes(root, 6);
    const int N8 = m_graph->CountNavNodes(root, 8);
    const bool rootGeneral = root->logicalType == 1;
    auto placeAroundRoot = [&](CTactSquad* squad, bool withSubNodes) {
        squad->placementKind = SP_AROUND_NODE;
        squad->placementNode = root;
        squad->placementWithSubNodes = withSubNodes;
    };

    // Beasts: one squad each.
    {
        std::vector<size_t> beasts;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->aiType == 11)
                beasts.push_back(i);
        int number = 0;
        while (!beasts.empty()) {
            const size_t i = pick(beasts);
            CTactSquad* squad = AddSquad(Numbered("Beast%d", number++).c_str());
            squad->SetSide(side, false, false);
            define(squad, i);
            if (T)
                squad->tutorialFor2ndPhase = 1;
            if (rootGeneral)
                squad->AI->SetRoleRoam(root);
            else
                squad->AI->SetRolePatrol(nullptr);
            placeAroundRoot(squad, !rootGeneral);
        }
    }

    // Snipers on the type-8 nodes.
    if (nodesAllowed && N8 > 0 && !T) {
        int S = count[8] + count[4];
        // S is the number of snipers. With N8 = 4, R = 20 and one entry of type 4 or 8: M = 6, U =
        // 6, V = 2, so S is filled up to 2 from types 12 and 3 if there are enough. U keeps the
        // snipers within a third of the remaining units.
        const int M = (3 * N8 + 1) / 2;
        const int U = std::min(M, R / 3);
        const int V = std::min(N8 / 2, U);
        if (S < V)
            S = std::min(S + count[12] + count[3], V);
        S = std::min(S, U);
        const int Q = std::min(S, N8);
        const int a = std::min((S + 1) / 2, Q);
        // K, the number of squads, is drawn from a to Q. With S = 2 and four nodes, a = 1 and Q =
        // 2, so one or two squads are made. As a is at most Q, Random gets at least 1.
        const int K = a + Random(Q + 1 - a);
        std::vector<size_t> candidates;
        // Types 4 and 8 are taken first and types 12 and 3 only fill the rest. The used flags need
        // no test yet, because so far only beasts of type 11 were taken.
        for (int type : {4, 8, -1})
            for (size_t i = 0; i < entries.size() && int(candidates.size()) < S; ++i) {
                const int t = entries[i]->aiType;
                if (type == -1 ? (t == 12 || t == 3) : t == type)
                    candidates.push_back(i);
            }
        std::vector<CNavNode*> nodes;
        m_graph->CollectNavNodes(root, 8, nodes);
        for (int s = 0; s < K && !candidates.empty() && !nodes.empty(); ++s) {
            CTactSquad* squad = AddSquad(Numbered("Snipers%d", s).c_str());
            squad->SetSide(side, false, false);
            const int toMake = K - s;
            // Squads get two members while there are more candidates than squads to make: three
            // snipers in two squads are split 2 and 1.
            const int members = toMake < int(candidates.size()) ? 2 : 1;
            for (int m = 0; m < members && !candidates.empty(); ++m)
                define(squad, pick(candidates));
            const int k = Random(int(nodes.size()));
            CNavNode* node = nodes[size_t(k)];
            nodes.erase(nodes.begin() + k);
            squad->AI->SetRoleHold(node);
            squad->placementKind = SP_IN_NODE;
            squad->placementNode = node;
            squad->placementWithSubNodes = true;
        }
    }

    // Guards in the buildings.
    if (N6 > 0 && !T) {
        // G is the number of guards. With N6 = 3, half is 4: one unit of type 3 is joined by up to
        // three of type 12. With ten of type 3 and W = 12 the limit is max(6, 4) = 6, which makes
        // three squads.
        int G = count[3];
        const int W = R;
        const int half = 2 * ((N6 + 1) / 2);
        if (G < half)
            G = std::min(G + count[12], half);
        else
            G = std::min(G, std::max(2 * N6, 2 * (W / 6)));
        // Guards go in pairs, so an odd G leaves one unit over for the patrols.
        const int squads = G / 2;
        std::vector<size_t> candidates;
        for (int type : {3, 12})
            for (size_t i = 0; i < entries.size() && int(candidates.size()) < 2 * squads; ++i)
                if (!used[i] && entries[i]->aiType == type)
                    candidates.push_back(i);
        std::vector<CNavNode*> nodes;
        m_graph->CollectNavNodes(root, 6, nodes);
        for (int s = 0; s < squads && !nodes.empty() && !candidates.empty(); ++s) {
            CTactSquad* squad = AddSquad(Numbered("Guards%d", s).c_str());
            squad->SetSide(side, false, false);
            for (int m = 0; m < 2 && !candidates.empty(); ++m)
                define(squad, pick(candidates));
            const int k = Random(int(nodes.size()));
            CNavNode* node = nodes[size_t(k)];
            // The node leaves the list, so a building gets no more than one squad of guards.
            nodes.erase(nodes.begin() + k);
            squad->AI->SetRolePatrol(node);
            squad->placementKind = SP_IN_BUILDING;
            squad->placementNode = node;
            squad->placementWithSubNodes = true;
        }
    }

    // Patrols and garrisons from the rest.
    if (R <= 0)
        return;
    // W is fixed before the squads are filled because R falls with each definition, and the even
    // split below needs the full number.
    const int W = R;
    int Q = 3 + Random(3);
    // The draw of 3 to 5 squads is held between L, at most five units a squad, and H, about three
    // a squad. For W = 17 that is 4 to 5, so a draw of 3 becomes 4; for W = 4 both limits are 1.
    const int L = (W - 1) / 5 + 1;
    const int H = std::max(W / 3, L);
    if (Q < L)
        Q = L;
    else if (Q > H)
        Q = H;
    // Side 1 sends out patrols only; the other sides use half of the squads, rounded up, so five
    // squads make three patrols and two garrisons.
    const int patrols = side == 1 ? Q : (Q + 1) / 2;
    std::vector<CTactSquad*> squads;
    for (int s = 0; s < Q; ++s) {
        CTactSquad* squad = AddSquad(Numbered(s < patrols ? "Patrol%d" : "Garrison%d", s).c_str());
        squad->SetSide(side, false, false);
        if (T)
            squad->tutorialFor2ndPhase = 2;
        squads.push_back(squad);
    }
    std::vector<size_t> rest;
    // Types 10 and 5 are dealt out one per squad, starting from the first squad each; those beyond
    // Q join the rest.
    int leaders10 = 0, leaders5 = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (used[i])
            continue;
        if (entries[i]->aiType == 10 && leaders10 < Q)
            define(squads[size_t(leaders10++)], i);
        else if (entries[i]->aiType == 5 && leaders5 < Q)
            define(squads[size_t(leaders5++)], i);
        else
            rest.push_back(i);
    }
    for (int s = 0; s < Q; ++s) {
        // W is split evenly with the remainder going to the first squads: 17 units in four squads
        // give 5, 4, 4, 4. The targets add up to W, so the rest finds room.
        const int target = W / Q + (s < W % Q ? 1 : 0);
        while (int(squads[size_t(s)]->unitDefinitions.size()) < target && !rest.empty())
            define(squads[size_t(s)], pick(rest));
    }

    // Roles.
    if (nodesAllowed && !T) {
        struct Scored
        {
            CNavNode* node;
            float score;
        };
        std::vector<Scored> nodes;
        for (int type : {10, 9}) {
            std::vector<CNavNode*> found;
            m_graph->CollectNavNodes(root, type, found);
            for (CNavNode* node : found) {
                // Type 10 counts double, and a random factor of 1.00 to 1.49 varies the ranking: a
                // type-10 node with 200 fields scores between 400 and 596.
                const float fields = float(node->totalFieldCount) * (type == 10 ? 2.0f : 1.0f);
                nodes.push_back({node, fields * float(100 + Random(50)) * 0.01f});
            }
        }
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const Scored& a, const Scored& b) { return a.score > b.score; });
        // Garrisons and patrols share this counter, so no node is given out twice. The garrisons
        // choose first and get the nodes with the highest scores.
        size_t next = 0;
        for (int s = patrols; s < Q; ++s) {
            CTactSquad* squad = squads[size_t(s)];
            if (next < nodes.size()) {
                CNavNode* node = nodes[next++].node;
                squad->AI->SetRoleHold(node);
                squad->placementKind = SP_IN_NODE;
                squad->placementNode = node;
                squad->placementWithSubNodes = true;
            } else {
                if (rootGeneral)
                    squad->AI->SetRoleRoam(root);
                else
                    squad->AI->SetRolePatrol(nullptr);
                placeAroundRoot(squad, !rootGeneral);
            }
        }
        for (int s = 0; s < patrols; ++s) {
            CTactSquad* squad = squads[size_t(s)];
            squad->AI->SetRolePatrol(nullptr);
            // While nodes are left, half of the patrols on average start in one; their role stays
            // a patrol. When the nodes have run out, no random number is drawn.
            if (next < nodes.size() && Random(100) < 50) {
                squad->placementKind = SP_IN_NODE;
                squad->placementNode = nodes[next++].node;
                squad->placementWithSubNodes = true;
            } else {
                placeAroundRoot(squad, !rootGeneral);
            }
        }
    } else {
        for (CTactSquad* squad : squads) {
            if (rootGeneral) {
                // In the tutorial each squad roams under a root of this type, otherwise about 30
                // in 100. The draw stands first, so it is made in both cases; swapping the two
                // would shift the random numbers that follow.
                if (Random(100) < 30 || T)
                    squad->AI->SetRoleRoam(root);
                else
                    squad->AI->SetRolePatrol(nullptr);
                placeAroundRoot(squad, false);
            } else {
                squad->AI->SetRolePatrol(nullptr);
                placeAroundRoot(squad, true);
            }
        }
    }
}

// Each squad is spawned and placed before the next, so later squads can keep their distance from
// it. Squads with SP_NONE are spawned in their turn but placed in the second pass, when the others
// have had their choice of fields.
void CSquadMng::SpawnAndPlaceAll(size_t first)
{
    for (size_t i = first; i < squadList.size(); ++i) {
        squadList[i]->SpawnAll();
        if (squadList[i]->placementKind != SP_NONE)
            squadList[i]->Place();
    }
    for (size_t i = first; i < squadList.size(); ++i)
        if (squadList[i]->placementKind == SP_NONE)
            squadList[i]->Place();
}

void CSquadMng::SetUpNextAreaSquads()
{
    // The squads that fought on the map left behind let go of their units (taken off that map, they
    // would otherwise count as enemies that no one can reach). The player's squad goes on, and the
    // story's actors keep their squad: the next area's scenes may call on them again.
    for (auto& squad : squadList) {
        if (squad->playerControlled || squad->side == EVENT_SIDE)
            continue;
        for (int id : squad->unitIds)
            if (CTactUnit* unit = m_units ? m_units->GetUnit(id) : nullptr)
                unit->Unplace();
        // Only the contents go; the emptied squads stay in the list so that the indices of the
        // others, which units keep as actSquad, remain right.
        squad->unitIds.clear();
        squad->unitDefinitions.clear();
    }
    // The old size marks where the new squads begin. Spawning the earlier ones again would enter
    // their units a second time.
    const size_t before = squadList.size();
    CreateSquads();
    SpawnAndPlaceAll(before);
}

void CSquadMng::ThinkAll()
{
    // The loop counts by index, so it stays valid if a squad is added while another thinks; the
    // new one is then reached in the same round.
    for (size_t i = 0; i < squadList.size(); ++i)
        squadList[i]->Think();
}

CTactSquad* CSquadMng::FindSquadOfUnit(int unitId) const
{
    for (auto& squad : squadList)
        if (std::find(squad->unitIds.begin(), squad->unitIds.end(), unitId) != squad->unitIds.end())
            return squad.get();
    return nullptr;
}

bool CSquadMng::RemoveUnitFromItsSquad(int unitId)
{
    CTactSquad* squad = FindSquadOfUnit(unitId);
    if (!squad)
        return false;
    const auto it = std::find(squad->unitIds.begin(), squad->unitIds.end(), unitId);
    // The position is worked out before the id is erased, because the definition at the same place
    // has to go too; otherwise the later pairs would be shifted against each other.
    const size_t at = size_t(it - squad->unitIds.begin());
    squad->unitIds.erase(it);
    if (at < squad->unitDefinitions.size())
        squad->unitDefinitions.erase(squad->unitDefinitions.begin() + long(at));
    return true;
}

bool CSquadMng::MoveUnitToPlayerSquad(int unitId)
{
    CTactUnit* unit = m_units ? m_units->GetUnit(unitId) : nullptr;
    if (!unit || !unit->GetStratUnit())
        return false;
    // The slot is looked for before anything changes, so with a full squad the unit stays where it
    // is.
    const int slot = m_units->GetFreeSquadSlot();
    if (slot < 0)
        return false;
    const int origSquad = unit->origSquad;
    RemoveUnitFromItsSquad(unitId);
    // The slot has to be set before SpawnLast, since SpawnUnit reads it from the unit for a
    // definition of this kind.
    unit->SetSlot(slot);
    CTactSquad* player = GetOrCreateSideSquad(*unit->GetStratUnit(), true);
    UpdatePlayerSquadIndex();
    player->AddDefinition(SUnitDefinition::OfTactUnit(unitId));
    player->SpawnLast();
    m_units->AssignSquadSlot(slot, unitId);
    // SpawnLast has just made the player's squad the original one; the saved value keeps the squad
    // that the unit came from.
    unit->origSquad = origSquad;
    if (unit->AI)
        unit->AI->Reset();
    const SlotInfo2& colours = m_units->GetSlotInfo(slot);
    unit->SetColors(colours.color, colours.activeColor);
    return true;
}

// Takes a unit out of the player's squad and enters it in the squad of side 1. Nothing happens if
// the unit is not in the player's squad or has no strategic unit.
void CSquadMng::ReleaseUnitFromPlayerSquad(int unitId)
{
    CTactUnit* unit = m_units ? m_units->GetUnit(unitId) : nullptr;
    CTactSquad* player = GetPlayerSquad();
    if (!unit || !player || FindSquadOfUnit(unitId) != player || !unit->GetStratUnit())
        return;
    RemoveUnitFromItsSquad(unitId);
    // The slot is freed in the unit manager first, while the unit still knows its number.
    if (unit->GetSlot() >= 0)
        m_units->AssignSquadSlot(unit->GetSlot(), -1);
    // Both the slot and the side have to change before AddTactUnit: a slot other than -1 would put
    // the unit back into the player's squad, and originSide selects the squad it goes to.
    unit->SetSlot(-1);
    if (CCharacter* c = unit->GetStratUnit()->GetCharacter())
        c->originSide = 1;
    AddTactUnit(*unit);
    // This finds the squad that AddTactUnit has just given the definition to, and SpawnLast makes
    // the unit a member.
    if (CTactSquad* squad = GetOrCreateSideSquad(*unit->GetStratUnit(), false))
        squad->SpawnLast();
}

// Picks a unit of a side whose relation to side 0 is 2, by the highest score. Returns -1 when
// there is no candidate.
int CSquadMng::ChooseEnemyUnit(bool smallOnly)
{
    if (!m_units)
        return -1;
    int best = -1;
    int bestScore = std::numeric_limits<int>::min();
    for (auto& squad : squadList) {
        if (m_units->GetRelation(0, squad->side) != 2)
            continue;
        for (int i = 0; i < squad->GetUnitCount(); ++i) {
            CTactUnit* unit = squad->GetUnit(i);
            if (!unit || (smallOnly && unit->defaultShapeId != 0))
                continue;
            const int ai = unit->AI ? unit->AI->aiType : 0;
            // Large squads and AI type 10 are preferred: in a squad of four a type-10 unit scores
            // 140 to 179, while another unit in a squad of six scores 60 to 99. The random part
            // varies the choice among similar units.
            const int score = 10 * squad->GetUnitCount() + Random(40) + (ai == 10 ? 100 : 0);
            if (score > bestScore) {
                bestScore = score;
                best = unit->id;
            }
        }
    }
    return best;
}

void CSquadMng::CollectTargetUnitIds(std::vector<int>& list) const
{
    list.clear();
    // With objective 8 the targets are the units of side 1, otherwise those of side 5.
    const int side = m_mission && m_mission->missionObjective == 8 ? 1 : 5;
    for (auto& squad : squadList)
        if (squad->side == side)
            list.insert(list.end(), squad->unitIds.begin(), squad->unitIds.end());
}

void CSquadMng::SetFollowUnitForSide5(CTactUnit* unit)
{
    // Only the first squad of side 5 gets the role; without one the call has no effect.
    for (auto& squad : squadList)
        if (squad->side == 5) {
            squad->AI->SetRoleFollow(unit);
            return;
        }
}

// The squads are all bound before the first AI is resolved, so that the manager and the indices
// are in place by then.
void CSquadMng::FixUpAfterLoad()
{
    for (int i = 0; i < int(squadList.size()); ++i)
        squadList[size_t(i)]->Bind(this, i);
    for (auto& squad : squadList)
        squad->AI->ResolveAfterLoad();
}

void CSquadMng::DeleteAll()
{
    squadList.clear();
    playerSquadIndex = -1;
}

void CSquadMng::RepairAfterLoad()
{
    // The list runs across squads: an id found twice stays with the squad that comes first and is
    // dropped from the later one.
    std::vector<int> seen;
    for (auto& squad : squadList) {
        if (squad->side < 0 || squad->side > 7) {
            Note("Squad \"%s\": side %d outside 0..7 becomes 7", squad->debugName.c_str(), squad->side);
            squad->side = 7;
        }
        for (size_t i = 0; i < squad->unitIds.size();) {
            const int id = squad->unitIds[i];
            // Without a unit manager the ids cannot be checked and are taken as known; duplicates
            // are still dropped.
            const bool known = !m_units || m_units->GetUnit(id);
            const bool twice = std::find(seen.begin(), seen.end(), id) != seen.end();
            if (known && !twice) {
                seen.push_back(id);
                ++i;
                continue;
            }
            Note("Squad \"%s\": unit id %d %s is dropped", squad->debugName.c_str(), id,
                 twice ? "held by two squads" : "naming no unit");
            // The index does not advance after a drop, because the next id has moved into this
            // place. The definition at the same position goes as well, so the pairs stay matched.
            squad->unitIds.erase(squad->unitIds.begin() + long(i));
            if (i < squad->unitDefinitions.size())
                squad->unitDefinitions.erase(squad->unitDefinitions.begin() + long(i));
        }
    }
    const CTactSquad* player = GetPlayerSquad();
    // The saved index is kept if it leads to a player-controlled squad; otherwise it is searched
    // anew, and a note is written only if the number changes.
    if (!player || !player->playerControlled) {
        const int saved = playerSquadIndex;
        UpdatePlayerSquadIndex();
        if (saved != playerSquadIndex)
            Note("Player squad index %d names no player squad; %d is used", saved, playerSquadIndex);
    }
}

int CSquadMng::GetMemorySize() const
{
    // An estimate: it counts the entries in the lists, not their reserved space or the text held
    // by strings.
    size_t size = sizeof(*this);
    for (auto& squad : squadList)
        size += sizeof(CTactSquad) + sizeof(SquadAI) + squad->unitDefinitions.size() * sizeof(SUnitDefinition) +
                squad->unitIds.size() * sizeof(int);
    return int(size);
}

// Repeats the second half of FixUpAfterLoad without binding the squads again, and passes over
// empty entries.
void CSquadMng::RelinkSquadAI()
{
    for (auto& squad : squadList)
        if (squad && squad->AI)
            squad->AI->ResolveAfterLoad();
}
