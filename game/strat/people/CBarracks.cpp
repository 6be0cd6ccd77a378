/*
 * Keeps the player's soldiers and their places in the squad, the crew and the remembered token
 * squads, and makes new ones from races, definition files, drone bodies or recruits. unitList owns
 * the soldiers; the squad points to them, while the crew, the token squads and setAside hold ids.
 * A new soldier gets his id from GetUnitCount and then passes through RegisterUnit, so that id and
 * list position agree. Deleting empties his entry without closing the gap, after the other places
 * have let go of him. Candidates live in a list of their own until hired, and usedTroopNames keeps
 * names from being drawn twice.
 */
#include "game/strat/people/CBarracks.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The personal names of the built-in soldiers: each is a TroopName row of the shipped tables.
const char* const CBarracks::INITIAL_SQUAD_NAMES[INITIAL_SQUAD_SIZE] = {"Mara Quell", "Tobin Ashby", "Ilse Varga",
                                                                        "Corin Hale"};
// The order is that of the slots: LoadNamedSquad gives entry j to the soldier in slot j.
const char* const CBarracks::TUTORIAL_SQUAD_NAMES[TUTORIAL_SQUAD_SIZE] = {"Jonah Pell", "Wren Adair", "Anselm Roth"};

namespace {

constexpr int ABILITY_FIELD_MEDIC = 10;
// One soldier with the ability, in the squad or the visible crew, raises healing for everyone;
// further ones add nothing.
constexpr float FIELD_MEDIC_FACTOR = 3.0f;

int SubRaceKindOf(const CStratUnit& unit)
{
    return unit.character ? unit.character->subRace : -1;
}

// A unit without a character does not count as dead.
bool IsDead(const CStratUnit& unit)
{
    return unit.character && unit.character->health.GetState() == CUnitHealth::STATE_DEAD;
}

// The upkeep a soldier's inventory gets when he comes from a squad file: fresh item ids, loaded
// weapons refilled, names reset, attachments sorted and rounds capped.
void MaintainInventory(CStratUnit& unit, bool restamp)
{
    CInventory* inventory = unit.GetInventory();
    if (!inventory)
        return;
    if (restamp)
        inventory->RestampAll();
    inventory->RefillLoadedAmmo();
    inventory->ResetNames();
    inventory->SortAttachments();
    // Capping comes last, so that it works on the refilled and sorted weapons.
    inventory->CapLoadedRounds();
}

}   // namespace

CBarracks::CBarracks()
{
    // The number of token squads is fixed from here on; AdoptSquadUnits writes to the first one
    // without checking that it exists.
    tokenSquads.squads.resize(TOKEN_SQUAD_COUNT);
}

CBarracks::~CBarracks()
{
    // The squad and the crew only name soldiers: empty them before the soldiers go.
    squad.ClearAllSlots();
    crew.clear();
}

// --- units and ids -------------------------------------------------------------------------------

CStratUnit* CBarracks::GetUnit(int id) const
{
    // Negative ids mean nobody, so callers may pass the -1 of an empty slot.
    if (id < 0)
        return nullptr;
    // The usual case is an id equal to the list position. The stored id is compared too, since the
    // position may hold another soldier; then the whole list is searched.
    if (size_t(id) < unitList.size() && unitList[size_t(id)] && unitList[size_t(id)]->id == id)
        return unitList[size_t(id)].get();
    // A list read from a save game need not hold each soldier at the position of his id.
    for (const std::unique_ptr<CStratUnit>& unit : unitList)
        if (unit && unit->id == id)
            return unit.get();
    return nullptr;
}

CStratUnit* CBarracks::GetCandidate(int index) const
{
    return index >= 0 && size_t(index) < candidates.size() ? candidates[size_t(index)].get() : nullptr;
}

// Counts the entries that DeleteUnit has not emptied. A soldier whose health state is dead still
// counts until he is deleted.
int CBarracks::CountLiving() const
{
    return int(std::count_if(unitList.begin(), unitList.end(), [](const auto& unit) { return unit != nullptr; }));
}

// Takes ownership of a soldier whose id is already set and returns a pointer that stays valid
// while the list grows, since the list holds pointers to the soldiers and not the soldiers
// themselves.
CStratUnit* CBarracks::RegisterUnit(std::unique_ptr<CStratUnit> unit)
{
    if (!unit)
        return nullptr;
    if (unit->character)
        unit->character->stats.timestampUnitInServiceBegin = clock / 3600;
    // His items are made known to the token squads other than the current one. This needs the
    // soldier himself, so it is done before he is moved into the list.
    if (CInventory* inventory = unit->GetInventory())
        for (CEquipSlot& slot : inventory->slots)
            for (InventoryItem& entry : slot.entries)
                if (entry.item)
                    ForEachOtherTokenSquad(slot.type, entry.item.get(), unit.get());
    unitList.push_back(std::move(unit));
    return unitList.back().get();
}

CStratUnit* CBarracks::CreateUnit(int race, int subRace, int side)
{
    // Returns null for a side outside 0 to 2, before anything is made. AddUnit checks the same
    // range and can therefore use the result directly.
    if (side < 0 || side > 2)
        return nullptr;
    auto unit = std::make_unique<CStratUnit>(race, subRace, side);
    unit->SetupAppearance();
    unit->EquipDefault(false);
    unit->SetId(GetUnitCount());
    CStratUnit* made = RegisterUnit(std::move(unit));
    // The first soldier of side 0 in an empty barracks becomes the active one.
    if (side == 0 && CountLiving() == 1)
        activeUnitId = made->id;
    return made;
}

CStratUnit* CBarracks::CreateUnitFromActor(int actor)
{
    auto unit = std::make_unique<CStratUnit>(1, 1, 0);
    unit->MakeFromActor(actor);
    unit->SetId(GetUnitCount());
    return RegisterUnit(std::move(unit));
}

// Kind 0 also joins the crew; the other two are merely registered. The result is the new soldier's
// id, which is the last position of the list.
int CBarracks::AddUnit(int race, int subRace, int kind)
{
    if (kind < 0 || kind > 2)
        return -1;
    CStratUnit* unit = CreateUnit(race, subRace, kind);
    if (kind == 0)
        crew.push_back(unit->id);
    return GetUnitCount() - 1;
}

// Looks for the first kind whose word, in either spelling, occurs somewhere in the chassis name:
// "Light_Hover" gives 28. Full capitals such as "HOVER" match neither spelling and give -1.
int CBarracks::DroneKindOfChassis(const char* chassisName)
{
    struct Kind
    {
        const char* lower;
        const char* upper;
        int kind;
    };
    static const Kind KINDS[] = {{"jet", "Jet", 27},
                                 {"hover", "Hover", 28},
                                 {"walking", "Walking", 29},
                                 {"wheeled", "Wheeled", 30},
                                 {"tracked", "Tracked", 31}};
    if (!chassisName)
        return -1;
    for (const Kind& k : KINDS)
        if (std::strstr(chassisName, k.lower) || std::strstr(chassisName, k.upper))
            return k.kind;
    return -1;
}

// The body is passed by reference so that a refused one stays with the caller. All the checks
// stand before CreateUnit, so a refusal leaves no half-made drone in the list.
int CBarracks::AddDrone(std::unique_ptr<CItem>& body)
{
    if (!body || !body->IsDroneBody())
        return -1;
    const CItem* chassis = body->GetDroneChassis();
    if (!chassis)
        return -1;
    // A chassis of no known kind would make a drone without a body of its kind to dress: the
    // body stays with the caller instead.
    const int kind = DroneKindOfChassis(chassis->definitionName.c_str());
    if (kind == -1)
        return -1;
    // The chassis kind serves as the drone's sub-race. The name is taken from the body, so he must
    // be dressed first. He is not put in the crew here.
    CStratUnit* drone = CreateUnit(RACE_DRONE, kind, 0);
    drone->EquipDroneBody(std::move(body), true);
    drone->NameDroneFromBody();
    return GetUnitCount() - 1;
}

// Goes from the unit name to its table row, from there with the phase to a squad file, and takes
// one random soldier out of that file. A step that fails gives null and registers nobody.
CStratUnit* CBarracks::CreateUnitFromDefinition(const char* unitName, int phase, bool keepOut)
{
    if (!m_database || !unitName)
        return nullptr;
    const int unitIndex = m_database->unitTable.FindByName(unitName);
    if (unitIndex < 0)
        return nullptr;
    const int phaseRow = m_database->unitPhaseTable.FindByUnitAndPhase(unitIndex, phase);
    if (phaseRow < 0 || phaseRow >= m_database->unitPhaseTable.Count())
        return nullptr;
    const olk::CAString file = m_database->unitPhaseTable.Records()[size_t(phaseRow)].equipcfg;
    CSquad definition;
    definition.ownUnits = true;
    if (definition.LoadFromFile(file.c_str(), lsmState) != 0)
        return nullptr;
    std::unique_ptr<CStratUnit> unit = definition.TakeRandomUnit();
    if (!unit)
        return nullptr;
    // The flag comes from the file's squad. Left set, it would make RemoveUnitFromSquad search the
    // active squad for a soldier who is not there.
    unit->isInActiveSquad = false;
    MaintainInventory(*unit, true);
    // The sub-races of the player's soldiers keep the model parts saved with them.
    const int kind = SubRaceKindOf(*unit);
    if (kind < 1 || kind > 4)
        unit->SetupModelParts();
    // A soldier kept out has no new id and is not in the list. He waits in m_unregistered for
    // TakeUnregistered; the next call with keepOut replaces and destroys him if nobody fetched
    // him.
    if (keepOut) {
        m_unregistered = std::move(unit);
        return m_unregistered.get();
    }
    unit->SetId(GetUnitCount());
    return RegisterUnit(std::move(unit));
}

std::unique_ptr<CStratUnit> CBarracks::TakeUnregistered()
{
    return std::move(m_unregistered);
}

// Kind 0 makes a soldier from a definition, kind 1 looks up one who already exists, and kind 4
// makes one of side 2 by race. Other kinds give null, as does a failed lookup.
CStratUnit* CBarracks::CreateMissionUnit(const SMissionUnitDesc& description)
{
    switch (description.kind) {
    case 0: {
        // This name stands for no definition of its own: it is replaced by "Fanatic_assault" in
        // phase 4, whatever phase the description asks for.
        const bool placeholder = description.unitName == "Placeholder";
        CStratUnit* unit = CreateUnitFromDefinition(placeholder ? "Fanatic_assault" : description.unitName.c_str(),
                                                    placeholder ? 4 : description.phase, false);
        if (unit)
            unit->SetTroopName(-1, true);
        return unit;
    }
    case 1:
        return GetUnit(description.id);
    case 4: {
        CStratUnit* unit = CreateUnit(description.race, description.subRace, 2);
        if (unit)
            unit->SetTroopName(-1, true);
        return unit;
    }
    default:
        return nullptr;
    }
}

// Takes a soldier out of the places that name him and then destroys him. The order is essential:
// the removal steps look him up by id, which works just while he is in the list.
void CBarracks::DeleteUnit(int id)
{
    CStratUnit* unit = GetUnit(id);
    if (!unit)
        return;
    if (IsInSquad(id) || IsCrewMember(id))
        RemoveUnitFromSquad(id, false);
    // A crew entry that the filter hides would otherwise name the deleted soldier for ever.
    RemoveFromCrew(id);
    // Whatever slot still names him (one beyond the slots in use) lets go before he goes.
    for (CStratUnit*& held : squad.slots)
        if (held == unit)
            held = nullptr;
    // A dead or dismissed soldier's troop name is free for the recruits that come after him.
    ReleaseName(unit->name);
    // The entry is emptied but not erased. Erasing it would shift the soldiers behind it away from
    // the positions that match their ids.
    for (std::unique_ptr<CStratUnit>& entry : unitList)
        if (entry.get() == unit)
            entry.reset();
    for (CTokenSquad& token : tokenSquads.squads)
        token.RemoveMember(id, true);
    // Comes after the entry is emptied, because ReselectActiveUnit keeps the active id as long as
    // GetUnit still finds someone for it.
    if (activeUnitId == id)
        ReselectActiveUnit();
}

void CBarracks::DismissUnit(int id)
{
    if (!GetUnit(id))
        return;
    // DeleteUnit does not touch the set-aside list, so the id is dropped from it here.
    setAside.erase(std::remove(setAside.begin(), setAside.end(), id), setAside.end());
    DeleteUnit(id);
}

// The soldier stays in the list but leaves the squad or crew and the token squads, so that no
// remembered line-up calls him back. His id is kept in setAside.
void CBarracks::TakeOutForTraining(int id)
{
    CStratUnit* unit = GetUnit(id);
    if (!unit)
        return;
    RemoveUnitFromSquad(id, false);
    unit->isDrifted = true;
    for (CTokenSquad& token : tokenSquads.squads)
        token.RemoveMember(id, false);
    // Taking him out twice must not enter him twice.
    if (FindSetAside(id) == -1)
        setAside.push_back(id);
}

int CBarracks::FindSetAside(int id) const
{
    const auto at = std::find(setAside.begin(), setAside.end(), id);
    return at == setAside.end() ? -1 : int(at - setAside.begin());
}

void CBarracks::DeleteUnassignedUnits()
{
    // The ids are gathered first, since DeleteUnit changes the list, the squad and the crew.
    // FindInCrew ignores the view filter, so crew members hidden by it are spared.
    std::vector<int> unassigned;
    for (const std::unique_ptr<CStratUnit>& unit : unitList)
        if (unit && !IsInSquad(unit->id) && FindInCrew(unit->id) == -1)
            unassigned.push_back(unit->id);
    for (int id : unassigned)
        DeleteUnit(id);
}

void CBarracks::DeleteAllUnits()
{
    // The places that name soldiers are emptied before the soldiers are destroyed, as the squad
    // holds plain pointers to them.
    crew.clear();
    setAside.clear();
    squad.ClearAllSlots();
    for (std::unique_ptr<CStratUnit>& unit : unitList) {
        if (unit)
            ReleaseName(unit->name);
        unit.reset();
    }
    // Here, unlike in DeleteUnit, the list itself is cleared, so new soldiers start again at the
    // first position. Candidates are not affected.
    unitList.clear();
    for (CTokenSquad& token : tokenSquads.squads)
        token.RemoveAllMembers(true);
    activeUnitId = -1;
}

// Does nothing while the active soldier still exists. Otherwise the first occupied squad slot
// wins, then the first visible crew member; with neither the id stays -1.
void CBarracks::ReselectActiveUnit()
{
    if (GetUnit(activeUnitId))
        return;
    activeUnitId = -1;
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot)
        if (const CStratUnit* unit = squad.GetUnit(slot)) {
            activeUnitId = unit->id;
            return;
        }
    if (const CStratUnit* first = GetCrewMember(0))
        activeUnitId = first->id;
}

// --- squad and crew ------------------------------------------------------------------------------

bool CBarracks::PassesFilter(const CStratUnit& unit) const
{
    // Filter 1 shows those who are not shipped, 2 the shipped ones and 3 both. Another value hides
    // the whole crew.
    switch (viewFilter) {
    case 1:
        return !unit.isShipped;
    case 2:
        return unit.isShipped;
    case 3:
        return true;
    default:
        return false;
    }
}

int CBarracks::GetCrewCount() const
{
    int count = 0;
    for (int id : crew)
        if (const CStratUnit* unit = GetUnit(id); unit && PassesFilter(*unit))
            ++count;
    return count;
}

// n counts visible members, matching GetCrewCount, and is not a position in crew. With ids 4, 7
// and 9 and 7 hidden, n = 1 gives 9: the decrement comes last in the condition, so a hidden member
// does not use up a number.
CStratUnit* CBarracks::GetCrewMember(int n) const
{
    if (n < 0)
        return nullptr;
    for (int id : crew)
        if (CStratUnit* unit = GetUnit(id); unit && PassesFilter(*unit) && n-- == 0)
            return unit;
    return nullptr;
}

// Gives the raw position and ignores the view filter. IsCrewMember applies the filter as well, so
// the two may differ for a hidden soldier.
int CBarracks::FindInCrew(int id) const
{
    const auto at = std::find(crew.begin(), crew.end(), id);
    return at == crew.end() ? -1 : int(at - crew.begin());
}

bool CBarracks::IsCrewMember(int id) const
{
    const CStratUnit* unit = GetUnit(id);
    return unit && FindInCrew(id) != -1 && PassesFilter(*unit);
}

bool CBarracks::IsInSquadOrTokenSquad(int id) const
{
    if (IsInSquad(id))
        return true;
    return std::any_of(tokenSquads.squads.begin(), tokenSquads.squads.end(),
                       [id](const CTokenSquad& token) { return token.IsMember(id); });
}

// Despite its name it serves both places: a soldier outside the active squad is taken out of the
// crew instead. He is marked as drifted either way, until AddUnitToSquad clears the mark.
void CBarracks::RemoveUnitFromSquad(int id, bool keepTokenSquad)
{
    CStratUnit* unit = GetUnit(id);
    if (!unit)
        return;
    unit->isDrifted = true;
    if (!unit->isInActiveSquad) {
        RemoveFromCrew(id);
        return;
    }
    const int slot = squad.FindSlotById(id);
    if (slot == -1)
        return;
    // By default the current token squad forgets the slot too. ApplyTokenSquad passes true, since
    // it is reading that very line-up.
    if (!keepTokenSquad)
        if (CTokenSquad* token = GetCurrentTokenSquad())
            token->ClearMember(slot);
    squad.RemoveAt(slot);
}

// Puts a soldier into the squad or the crew without taking him from where he was; the caller does
// that first, or he would stand in two places.
bool CBarracks::AddUnitToSquad(int id, int slot, bool toSquad, bool keepTokenSquad)
{
    if (!toSquad) {
        // For the crew, slot is the place to insert at. In a crew of three, 0 to 3 are used as
        // given, while 5 or -1 put him at the end.
        const size_t at = slot >= 0 && size_t(slot) <= crew.size() ? size_t(slot) : crew.size();
        crew.insert(crew.begin() + std::ptrdiff_t(at), id);
        return true;
    }
    CStratUnit* unit = GetUnit(id);
    if (!unit)
        return false;
    unit->isDrifted = false;
    if (slot == -1)
        slot = squad.FirstFreeSlot();
    if (!squad.SetUnit(unit, slot))
        return false;
    // Only a soldier who took the place is remembered there.
    if (!keepTokenSquad)
        if (CTokenSquad* token = GetCurrentTokenSquad())
            token->SetMember(id, slot);
    return true;
}

void CBarracks::RemoveFromCrew(int id)
{
    const int at = FindInCrew(id);
    if (at != -1)
        crew.erase(crew.begin() + at);
}

void CBarracks::MoveToCrew(int id)
{
    // Just a soldier from the squad is added to the crew, so one who is already there does not get
    // a second entry. The token squads forget him in either case.
    if (IsInSquad(id)) {
        RemoveUnitFromSquad(id, false);
        crew.push_back(id);
    }
    for (CTokenSquad& token : tokenSquads.squads)
        token.RemoveMember(id, false);
}

// --- token squads --------------------------------------------------------------------------------

CTokenSquad* CBarracks::GetTokenSquad(int index)
{
    return index >= 0 && size_t(index) < tokenSquads.squads.size() ? &tokenSquads.squads[size_t(index)] : nullptr;
}

CTokenSquad* CBarracks::GetCurrentTokenSquad()
{
    return GetTokenSquad(currentTokenSquadId);
}

void CBarracks::SelectTokenSquad(int index)
{
    CTokenSquad* token = GetTokenSquad(index);
    if (!token)
        return;
    // Set first, as the methods that update the current token squad go by this index.
    currentTokenSquadId = index;
    ApplyTokenSquad(*token);
}

// Rebuilds the squad slot by slot from a remembered line-up. The old holder of a slot goes to the
// crew, even if the line-up has nobody to replace him.
void CBarracks::ApplyTokenSquad(const CTokenSquad& token)
{
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot) {
        if (CStratUnit* holder = squad.GetUnit(slot)) {
            squad.RemoveAt(slot);
            crew.push_back(holder->id);
        }
        const int id = size_t(slot) < token.squadMembers.size() ? token.squadMembers[size_t(slot)] : -1;
        CStratUnit* member = GetUnit(id);
        // Missing and dead members leave their slot empty. So do those in the wrong place: filter
        // 2 wants shipped soldiers, and the other filters want those who are not.
        if (!member || IsDead(*member) || member->isShipped != (viewFilter == 2))
            continue;
        member->isDrifted = true;
        // He may be in the crew or in a slot the loop has not reached yet, and must leave it
        // before he takes this one. Keeping the token squad is needed here, or the line-up would
        // lose entries while it is being applied.
        RemoveUnitFromSquad(id, true);
        member->isDrifted = false;
        squad.SetUnit(member, slot);
    }
}

// Second half of loading a squad file: the soldiers that LoadSquadFromFile left in the squad's
// ownership pass to unitList. The slots go on pointing to the same objects, which do not move in
// memory.
void CBarracks::AdoptSquadUnits()
{
    for (int slot = 0; slot < CSquad::SLOT_COUNT && size_t(slot) < squad.slots.size(); ++slot) {
        CStratUnit* unit = squad.slots[size_t(slot)];
        if (!unit)
            continue;
        std::unique_ptr<CStratUnit> owned;
        for (std::unique_ptr<CStratUnit>& held : squad.ownedUnits)
            if (held.get() == unit)
                owned = std::move(held);
        if (!owned)
            continue;   // already a soldier of the list
        if (CInventory* inventory = owned->GetInventory()) {
            inventory->SortAttachments();
            inventory->CapLoadedRounds();
        }
        owned->SetId(GetUnitCount());
        TakeTroopNameOf(*owned);
        RegisterUnit(std::move(owned));
    }
    // What remains are entries already moved from and soldiers without a slot; the latter are
    // destroyed here.
    squad.ownedUnits.clear();
    if (const CStratUnit* first = squad.GetUnit(0))
        activeUnitId = first->id;
    // The adopted squad becomes token squad 0, so that the remembered line-up and the real one
    // agree from the start.
    currentTokenSquadId = 0;
    tokenSquads.squads[0].StoreSquad(squad);
}

// Stores an item of the soldier in the token squads except the current one. Without a soldier the
// active one is meant; if there is none either, nothing happens.
void CBarracks::ForEachOtherTokenSquad(int slotKind, const CItem* item, CStratUnit* unit)
{
    if (!unit)
        unit = GetActiveUnit();
    if (!unit)
        return;
    for (size_t i = 0; i < tokenSquads.squads.size(); ++i)
        if (int(i) != currentTokenSquadId)
            tokenSquads.squads[i].StoreUnitItem(*unit, slotKind, item);
}

// Turns saved slot ids back into pointers, so the soldiers must already be in unitList. An id that
// matches nobody is passed over.
void CBarracks::RelinkSquad()
{
    for (int slot = 0; slot < CSquad::SLOT_COUNT; ++slot) {
        const int id = size_t(slot) < squad.slotIds.size() ? squad.slotIds[size_t(slot)] : -1;
        if (id == -1)
            continue;
        if (CStratUnit* unit = GetUnit(id))
            squad.SetUnit(unit, slot);
    }
}

// --- candidates and names ------------------------------------------------------------------------

void CBarracks::GenerateCandidates(int race, int relation, int phase)
{
    // The old candidates go first, which also returns their names for the new draw.
    ClearCandidates();
    if (!m_database)
        return;
    std::vector<int> recruits;
    m_database->unitTable.CollectRecruits(race, relation, recruits);
    // The factor stays 1 when the phase has no row. The cost is factor times strength: 3 and 40
    // give 120.
    int costFactor = 1;
    const int phaseRow = m_database->phaseTable.FindByCode(phase);
    if (phaseRow >= 0 && phaseRow < m_database->phaseTable.Count())
        costFactor = m_database->phaseTable.Records()[size_t(phaseRow)].unitcostcoef;
    for (int row : recruits) {
        const CUnitRecord& record = m_database->unitTable.Records()[size_t(row)];
        if (!CreateUnitFromDefinition(record.name.c_str(), phase, true))
            continue;
        std::unique_ptr<CStratUnit> unit = TakeUnregistered();
        unit->SetCost(race, costFactor * record.strength);
        // A provisional id, the position among the candidates. HireCandidate replaces it with a
        // real one.
        unit->SetId(int(candidates.size()));
        const int name = m_database->troopNameTable.PickUnusedName(SubRaceKindOf(*unit), usedTroopNames);
        if (name >= 0 && name < m_database->troopNameTable.Count()) {
            // Reserved at once, so that the next candidate in this loop cannot draw the same name.
            usedTroopNames.push_back(m_database->troopNameTable.Records()[size_t(name)].name);
            unit->SetTroopName(name, false);
        }
        candidates.push_back(std::move(unit));
    }
}

// index is a position in candidates; after hiring, those behind it move down by one. The name
// stays reserved, since the soldier keeps it.
int CBarracks::HireCandidate(int index)
{
    if (index < 0 || size_t(index) >= candidates.size())
        return -1;
    std::unique_ptr<CStratUnit> unit = std::move(candidates[size_t(index)]);
    candidates.erase(candidates.begin() + index);
    unit->SetId(GetUnitCount());
    // Covers the current token squad, which RegisterUnit leaves out when it stores his items in
    // the others.
    if (CTokenSquad* token = GetCurrentTokenSquad())
        token->StoreUnitInventory(*unit);
    const int id = RegisterUnit(std::move(unit))->id;
    crew.push_back(id);
    if (CountLiving() == 1)
        activeUnitId = id;
    return id;
}

// Hired candidates have already left this list, so their names stay taken.
void CBarracks::ClearCandidates()
{
    for (const std::unique_ptr<CStratUnit>& unit : candidates)
        if (unit)
            ReleaseName(unit->name);
    candidates.clear();
}

// With -1 an unused name is drawn; a given row is used without asking whether it is taken. Without
// a database, or with no row found, the soldier keeps the name he has.
void CBarracks::AssignTroopName(CStratUnit& unit, int troopNameIndex)
{
    if (!m_database)
        return;
    const CTroopNameTable& names = m_database->troopNameTable;
    if (troopNameIndex == -1)
        troopNameIndex = names.PickUnusedName(SubRaceKindOf(unit), usedTroopNames);
    if (troopNameIndex < 0 || troopNameIndex >= names.Count())
        return;
    usedTroopNames.push_back(names.Records()[size_t(troopNameIndex)].name);
    unit.SetTroopName(troopNameIndex, false);
}

// Removes a single entry, so a name that was taken twice stays reserved for its other bearer. An
// unknown name is ignored.
void CBarracks::ReleaseName(const olk::CAString& name)
{
    const auto at = std::find(usedTroopNames.begin(), usedTroopNames.end(), name);
    if (at != usedTroopNames.end())
        usedTroopNames.erase(at);
}

// Reserves just names that the troop name table contains; for others it returns false and changes
// nothing.
bool CBarracks::TakeTroopNameOf(const CStratUnit& unit)
{
    if (!m_database || unit.name.IsEmpty() || m_database->troopNameTable.FindByName(unit.name.c_str()) < 0)
        return false;
    usedTroopNames.push_back(unit.name.GetKey());
    return true;
}

// Rebuilds the reserved names from the soldiers and candidates that exist, instead of correcting
// the old list.
void CBarracks::RetakeTroopNames()
{
    usedTroopNames.clear();
    for (const std::unique_ptr<CStratUnit>& unit : candidates)
        if (unit)
            TakeTroopNameOf(*unit);
    for (const std::unique_ptr<CStratUnit>& unit : unitList)
        if (unit)
            TakeTroopNameOf(*unit);
}

// --- built-in squads -----------------------------------------------------------------------------

void CBarracks::LoadNamedSquad(std::vector<CStratUnit*>& out, int count, const char* const* names, const char* file)
{
    // After a failed load the list stays empty, so callers must not count on a fixed length.
    out.clear();
    CSquad definition;
    definition.ownUnits = true;
    if (definition.LoadFromFile(file, lsmState) != 0)
        return;
    for (int j = 0; j < count && size_t(j) < definition.slots.size(); ++j) {
        // An empty slot is passed on as null, which keeps out[j] in step with slot j.
        if (!definition.slots[size_t(j)]) {
            out.push_back(nullptr);
            continue;
        }
        // The slots of a squad read from a file hold its soldiers in the order they were read.
        std::unique_ptr<CStratUnit> unit = std::move(definition.ownedUnits[size_t(j)]);
        definition.slots[size_t(j)] = nullptr;
        unit->isInActiveSquad = false;
        unit->SetId(GetUnitCount());
        // A name that is not found gives -1, and AssignTroopName then draws an unused one.
        const int troopName = m_database && names ? m_database->troopNameTable.FindByName(names[j]) : -1;
        AssignTroopName(*unit, troopName);
        MaintainInventory(*unit, true);
        CStratUnit* registered = RegisterUnit(std::move(unit));
        if (CTokenSquad* token = GetCurrentTokenSquad())
            token->StoreUnitInventory(*registered);
        out.push_back(registered);
    }
}

void CBarracks::LoadTutorialSquad(std::vector<CStratUnit*>& out)
{
    LoadNamedSquad(out, TUTORIAL_SQUAD_SIZE, TUTORIAL_SQUAD_NAMES, TUTORIAL_SQUAD_FILE);
}

// Unlike the tutorial squad, which joins the soldiers present, this one replaces them all.
// Deleting first also frees the built-in names.
void CBarracks::LoadInitialSquad(std::vector<CStratUnit*>& out)
{
    DeleteAllUnits();
    LoadNamedSquad(out, INITIAL_SQUAD_SIZE, INITIAL_SQUAD_NAMES, INITIAL_SQUAD_FILE);
}

int CBarracks::SaveSquadToFile(const char* file)
{
    // The flag is set just for the time of saving. Afterwards it must be false again, because the
    // soldiers belong to unitList and not to the squad.
    squad.ownUnits = true;
    const int result = squad.SaveToFile(file, lsmState);
    squad.ownUnits = false;
    return result;
}

int CBarracks::LoadSquadFromFile(const char* file)
{
    // The file holds whole soldiers: the squad owns them until AdoptSquadUnits registers them.
    squad.ownUnits = true;
    const int result = squad.LoadFromFile(file, lsmState);
    // Reset after a failed load as well.
    squad.ownUnits = false;
    return result;
}

// --- hours and missions --------------------------------------------------------------------------

std::vector<CStratUnit*> CBarracks::SquadAndCrew() const
{
    std::vector<CStratUnit*> units;
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot)
        if (CStratUnit* unit = squad.GetUnit(slot))
            units.push_back(unit);
    for (int id : crew)
        if (CStratUnit* unit = GetUnit(id); unit && PassesFilter(*unit))
            units.push_back(unit);
    return units;
}

bool CBarracks::AnyUnitHasAbility(int ability) const
{
    for (const CStratUnit* unit : SquadAndCrew())
        if (unit->character && unit->character->trainings.HasAbility(ability))
            return true;
    return false;
}

float CBarracks::GetHealingFactor() const
{
    return AnyUnitHasAbility(ABILITY_FIELD_MEDIC) ? FIELD_MEDIC_FACTOR : 1.0f;
}

void CBarracks::HealAll(int hours, std::vector<int>& healed)
{
    healed.clear();
    const float factor = GetHealingFactor();
    // Crew first, then squad; the healed ids come out in this order. Crew members hidden by the
    // view filter are not healed.
    std::vector<CStratUnit*> visit;
    for (int id : crew)
        if (CStratUnit* unit = GetUnit(id); unit && PassesFilter(*unit))
            visit.push_back(unit);
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot)
        if (CStratUnit* unit = squad.GetUnit(slot))
            visit.push_back(unit);
    for (CStratUnit* unit : visit) {
        if (!unit->character)
            continue;
        CUnitHealth& health = unit->character->health;
        // Soldiers without permanent damage are skipped, so healed names just those whom this call
        // brought down to zero.
        if (health.GetDamageLayer(CUnitHealth::PERMANENT) <= 0)
            continue;
        health.Heal(hours, factor);
        if (health.GetDamageLayer(CUnitHealth::PERMANENT) <= 0)
            healed.push_back(unit->id);
    }
}

void CBarracks::AfterMission(bool takeUnfitOut)
{
    // The unfit are gathered first and moved later, since MoveToCrew empties the slots that this
    // loop walks through.
    std::vector<int> unfit;
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot) {
        CStratUnit* unit = squad.GetUnit(slot);
        if (!unit || !unit->character)
            continue;
        // Stun and temporary damage end with the mission, before fitness is judged, so they do not
        // make a soldier unfit. Permanent damage is left to HealAll.
        unit->character->health.HealDamage(CUnitHealth::STUN);
        unit->character->health.HealDamage(CUnitHealth::TEMPORARY);
        if (takeUnfitOut && !unit->IsFitForDuty())
            unfit.push_back(unit->id);
    }
    for (int id : unfit)
        MoveToCrew(id);
}

// --- spaceship -----------------------------------------------------------------------------------

void CBarracks::SetAllShipped(bool flag)
{
    for (const std::unique_ptr<CStratUnit>& unit : unitList)
        if (unit)
            unit->isShipped = flag;
}

int CBarracks::CountShipped() const
{
    return int(std::count_if(unitList.begin(), unitList.end(),
                             [](const auto& unit) { return unit && unit->isShipped; }));
}

// A soldier without a character is left out, as is one who is unconscious or dead.
int CBarracks::CountShippedHealthy() const
{
    return int(std::count_if(unitList.begin(), unitList.end(), [](const auto& unit) {
        return unit && unit->isShipped && unit->character &&
               unit->character->health.GetState() == CUnitHealth::STATE_CONSCIOUS;
    }));
}

// Sums up the inventories of the shipped soldiers, whatever their health; the soldiers' own weight
// is not added.
float CBarracks::GetShippedWeight() const
{
    float weight = 0.0f;
    for (const std::unique_ptr<CStratUnit>& unit : unitList)
        if (unit && unit->isShipped)
            weight += unit->GetInventoryWeight();
    return weight;
}

// --- scene ---------------------------------------------------------------------------------------

void CBarracks::CancelAllDistributions()
{
    for (const std::unique_ptr<CStratUnit>& unit : unitList)
        if (unit && unit->character)
            unit->character->CancelDistribution();
}
