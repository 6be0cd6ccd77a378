/*
 * Answers questions about a running mission's units, items and record by unit id, and writes a few
 * results back to the soldiers, the mission and the campaign. Nothing is cached: a call goes from
 * the game to the unit manager, on to the unit and from there to the character behind it, and a
 * gap on that path gives a fixed answer instead of a failure. Item lists share one route, in which
 * slot or ground items are gathered as borrowed pointers and merged by template name into the
 * caller's list.
 */
#include "game/tact/story/CTactStatsWorld.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/grids/CGroundMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/story/CTactObjectivesWorld.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

#include <cstring>

namespace {

// The pointer belongs to the item or its definition, so it is good only while they live. An item
// without a definition is still named, by the name it carries itself.
const char* TemplateName(const CItem& item)
{
    return item.definition ? item.definition->name.c_str() : item.definitionName.c_str();
}

}   // namespace

// --- lookups -------------------------------------------------------------------------------------------

CUnitMng* CTactGameStatsWorld::Units() const
{
    // The cast gives null for a missing manager and for one of another type, and the callers test
    // for that.
    return dynamic_cast<CUnitMng*>(m_game.GetManager(TMS_UNIT));
}

CTactUnit* CTactGameStatsWorld::Unit(int unitId) const
{
    CUnitMng* units = Units();
    return units ? units->GetUnit(unitId) : nullptr;
}

// A unit can exist without a strategic unit behind it. Such a unit has no character, so its level
// and hit points read as 0 and the career writers do nothing.
CCharacter* CTactGameStatsWorld::Character(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->GetStratUnit() ? unit->GetStratUnit()->GetCharacter() : nullptr;
}

CMission* CTactGameStatsWorld::Mission() const
{
    return dynamic_cast<CMission*>(m_game.GetMission());
}

CGroundInventory* CTactGameStatsWorld::Ground() const
{
    // The ground manager's inventory goes first; the unit manager's is the fallback when there is
    // no ground manager or it has no inventory.
    if (auto* ground = dynamic_cast<CGroundMng*>(m_game.GetManager(TMS_GROUND)); ground && ground->GetInventory())
        return ground->GetInventory();
    CUnitMng* units = Units();
    return units ? units->GetGroundInventory() : nullptr;
}

// --- units ---------------------------------------------------------------------------------------------

std::vector<int> CTactGameStatsWorld::GetUnits() const
{
    // Empty entries of the manager's list are skipped, so each id given out belongs to a unit.
    std::vector<int> ids;
    if (CUnitMng* units = Units())
        for (const auto& unit : units->GetUnits())
            if (unit)
                ids.push_back(unit->id);
    return ids;
}

bool CTactGameStatsWorld::UnitExists(int unitId) const
{
    return Unit(unitId) != nullptr;
}

bool CTactGameStatsWorld::IsDead(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    // An unknown id counts as dead, so the id of a removed unit does not pass for a living one.
    // The health state is asked only of a unit with a strategic unit; without one the dead flag
    // decides alone.
    return !unit || unit->dead || (unit->GetStratUnit() && unit->GetHealthState() == 3);
}

int CTactGameStatsWorld::GetHealthState(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    // The 3 for an unknown unit agrees with IsDead, which takes that state as death.
    return unit ? unit->GetHealthState() : 3;
}

bool CTactGameStatsWorld::IsPlaced(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->IsPlaced();
}

bool CTactGameStatsWorld::IsPlayerSquadMember(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->IsPlayerControlled();
}

bool CTactGameStatsWorld::IsPlayerControlled(int unitId) const
{
    return IsPlayerSquadMember(unitId);
}

bool CTactGameStatsWorld::IsHostileToPlayer(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->IsHostileToPlayer();
}

bool CTactGameStatsWorld::AreHostile(int a, int b) const
{
    const CTactUnit* first = Unit(a);
    const CTactUnit* second = Unit(b);
    return first && second && first->IsHostileToUnit(*second);
}

bool CTactGameStatsWorld::IsDrone(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit && unit->GetStratUnit() && unit->GetStratUnit()->IsDrone();
}

int CTactGameStatsWorld::GetLevel(int unitId) const
{
    const CCharacter* c = Character(unitId);
    return c ? c->currentLevel : 0;
}

olk::CAString CTactGameStatsWorld::GetName(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    return unit ? CTactObjectivesWorld::NameOf(*unit) : olk::CAString();
}

int CTactGameStatsWorld::GetHitPoints(int unitId) const
{
    const CCharacter* c = Character(unitId);
    return c ? c->health.GetHitPoints() : 0;
}

int CTactGameStatsWorld::GetMaxHitPoints(int unitId) const
{
    const CCharacter* c = Character(unitId);
    return c ? c->health.GetMaxHitPoints() : 0;
}

int CTactGameStatsWorld::GetDamage(int unitId) const
{
    const CCharacter* c = Character(unitId);
    return c ? c->health.GetDamageLayer(1) : 0;
}

int CTactGameStatsWorld::GetHealingHours(int unitId) const
{
    const CCharacter* c = Character(unitId);
    return c ? c->health.GetHoursToHeal(1.0f) : 0;
}

void CTactGameStatsWorld::AddInjuries(int unitId, int amount)
{
    if (CCharacter* c = Character(unitId))
        c->stats.AddInjuries(amount);
}

void CTactGameStatsWorld::AddExperience(int unitId, int amount)
{
    if (CCharacter* c = Character(unitId)) {
        c->AddExperience(amount);
        // Must follow the addition, so that the level is worked out from the new experience and
        // not from the old.
        c->UpdateLevel();
    }
}

void CTactGameStatsWorld::CountCareer(int unitId, int counter)
{
    CCharacter* c = Character(unitId);
    if (!c)
        return;
    switch (counter) {
    case CAREER_HIT: c->stats.AddHits(1); break;
    case CAREER_MISS: c->stats.AddMisses(1); break;
    case CAREER_ENEMY_KILL: c->stats.AddKills(1); break;
    default: break;
    }
}

// --- equipment -----------------------------------------------------------------------------------------

void CTactGameStatsWorld::CollectItems(const std::vector<CItem*>& items, std::vector<SItemTemplateAndCount>& out)
{
    // Entries already in the list are kept and added to, so several units can be gathered into one
    // list by repeated calls. Two rifles of one template give a count of 2; two magazines of 20
    // and 7 rounds, not of the one-piece sort, give 27.
    for (const CItem* item : items) {
        if (!item || !item->markFlag)
            continue;   // an item the mission took from the unit is no longer present
        const char* name = TemplateName(*item);
        const bool ammo = item->IsAmmo();
        SItemTemplateAndCount* entry = nullptr;
        for (SItemTemplateAndCount& e : out)
            if (std::strcmp(e.itemTemplate.c_str(), name) == 0) {
                // This pointer into the list is used before anything is pushed, because a push may
                // move the entries and leave it dangling.
                entry = &e;
                break;
            }
        if (entry) {
            entry->count += ammo ? item->GetAmmoState().rounds : 1;
            continue;
        }
        SItemTemplateAndCount added;
        added.itemTemplate = name;
        const CItemAmmoState& state = item->GetAmmoState();
        added.count = !ammo ? 1 : state.IsOnePiece() ? state.GetPieceCount() : state.rounds;
        out.push_back(added);
    }
}

void CTactGameStatsWorld::CollectEquipment(int unitId, std::vector<SItemTemplateAndCount>& out) const
{
    if (const CTactUnit* unit = Unit(unitId))
        CollectItems(CTactObjectivesWorld::SlotItems(*unit), out);
}

void CTactGameStatsWorld::UnlockEquipmentResearch(int unitId)
{
    const CTactUnit* unit = Unit(unitId);
    CStratGameSeam* strat = m_game.GetStratGame();
    if (!unit || !strat)
        return;
    // The research named by each item, and by what is loaded into it (listed with it here).
    for (const CItem* item : CTactObjectivesWorld::SlotItems(*unit))
        strat->UnlockResearchFor(TemplateName(*item));
}

void CTactGameStatsWorld::CollectGroundItems(std::vector<SItemTemplateAndCount>& out) const
{
    CGroundInventory* ground = Ground();
    if (!ground)
        return;
    // The piles keep ownership; these raw pointers are borrowed until the merge below is done.
    std::vector<CItem*> items;
    for (CEquipSlot& pile : ground->slots)
        for (InventoryItem& entry : pile.entries)
            if (entry.item)
                items.push_back(entry.item.get());
    CollectItems(items, out);
}

olk::CAString CTactGameStatsWorld::GetArmourName(int unitId) const
{
    const CTactUnit* unit = Unit(unitId);
    const CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
    if (!soldier || !g_GameConfigDB)
        return olk::CAString();
    const CInventory* inventory = soldier->GetInventory();
    const int row = soldier->GetArmourModelIndex(inventory ? inventory->GetBodyArmourItem() : nullptr);
    const auto& table = g_GameConfigDB->armourSrTable.Records();
    // Checked as a signed number before the cast below, where a row of -1 would turn into a huge
    // index.
    if (row < 0 || row >= int(table.size()))
        return olk::CAString();
    return table[size_t(row)].armourName;
}

// --- the mission ---------------------------------------------------------------------------------------

void CTactGameStatsWorld::ClearCollectedItems()
{
    // The collected items live in the mission's unitTypeCounts, whatever that name suggests. Clear
    // them before a new count, or the amounts of the earlier one stay in.
    if (CMission* mission = Mission())
        mission->unitTypeCounts.clear();
}

void CTactGameStatsWorld::AddCollectedItem(const char* name, int count)
{
    if (CMission* mission = Mission(); mission && name)
        mission->AddUnitTypeCount(name, count);
}

int CTactGameStatsWorld::GetMissionGamePhase() const
{
    const CMission* mission = Mission();
    return mission ? mission->aiSquadsInfo.gamePhase : 0;
}

int CTactGameStatsWorld::GetDifficulty() const
{
    return IStratServices::Get().GetDifficulty();
}

int CTactGameStatsWorld::GetPackSize(const char* itemTemplate) const
{
    if (!g_GameConfigDB || !itemTemplate)
        return 0;
    const CEquipmentTable& table = g_GameConfigDB->equipmentTable;
    const int row = table.FindByName(itemTemplate);
    if (row < 0)
        return 0;
    const Equipment& record = table.GetAt(row);
    // A record without ammunition data, or with a quantity of zero or less, gives 0, so a caller
    // that divides by the pack size must test for it. A quantity of 30 gives 30.
    return record.ammo && record.ammo->quantity > 0 ? record.ammo->quantity : 0;
}
