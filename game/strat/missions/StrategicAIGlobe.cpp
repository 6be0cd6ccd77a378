/*
 * Carries the strategic AI's requests to the rest of the game and brings back the answers. Bases,
 * areas and globe points are looked up in m_store, while resource stocks, markers, diplomacy,
 * barracks, events and announcements are reached through the game the AI points to. That game is
 * fetched anew on each call and not kept, so an AI that has no game yet gets neutral answers and
 * its orders do nothing. A few calls lead straight back into the AI: the random draws, the mutant
 * influence and the explored areas.
 */
#include "game/strat/missions/StrategicAIGlobe.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"

#include <memory>
#include <string>

// Resource types count from 1 here but the globe's stocks count from 0, so type 1 goes to stock 0
// and type RESOURCE_KINDS to the last one. Types outside that range, 0 included, are ignored. The
// quantity is added unchecked, so a negative one lowers the stock.
void StrategicAIGlobe::AddToResourcePool(int type, int quantity)
{
    CStratGame* game = m_ai.GetGame();
    CGeosphereSeam* globe = game ? game->GetGeosphere() : nullptr;
    if (!globe || type < 1 || type > CGeosphereSeam::RESOURCE_KINDS)
        return;
    globe->SetStock(type - 1, globe->GetStock(type - 1) + quantity);
}

// On failure base has already been overwritten with the result of the search, while area keeps its
// old value; callers must go by the returned bool.
bool StrategicAIGlobe::FindBase(const char* stringId, int& base, int& area)
{
    base = m_store.basesList.FindByStringId(stringId);
    const CBase* found = m_store.basesList.Get(base);
    if (!found)
        return false;
    area = found->areaIndex;
    return true;
}

void StrategicAIGlobe::PlaceTerminal(int base)
{
    m_store.basesList.PlaceTerminal(base);
    // The player's main base needs no track to reach it: its terminal is finished at once and the
    // base becomes operational, so that buildings can be placed in it.
    if (CBase* record = m_store.basesList.Get(base))
        record->MakeOperational(true);
}

int StrategicAIGlobe::GetBaseState(int base) const
{
    return m_store.basesList.GetState(base);
}

void StrategicAIGlobe::SetBaseState(int base, int state)
{
    if (CBase* found = m_store.basesList.Get(base))
        found->SetState(state, true);
}

void StrategicAIGlobe::SetBaseShown(int base, bool shown)
{
    if (CBase* found = m_store.basesList.Get(base))
        found->shown = shown;
}

void StrategicAIGlobe::AreaNeighbourhoodChanged(int area)
{
    m_ai.UpdateMutantInfluence(area);
}

// Draws through the AI and not from a generator of its own, so the powers' draws share the AI's
// sequence and appear in its draw trace.
int StrategicAIGlobe::Random(int n)
{
    return m_ai.Draw(n);
}

void StrategicAIGlobe::BuildNeighbourLists()
{
    m_store.BuildNeighbourLists();
}

void StrategicAIGlobe::ComputeDistances(int mainArea)
{
    m_store.ComputeDistances(mainArea);
}

int StrategicAIGlobe::CapitalOf(int area) const
{
    return m_store.GetCapitalArea(area);
}

int StrategicAIGlobe::BaseDefence(int base) const
{
    const CBase* found = m_store.basesList.Get(base);
    return found ? found->defenceStrength : 0;
}

int StrategicAIGlobe::BaseKnowledge(int base) const
{
    const CBase* found = m_store.basesList.Get(base);
    return found ? found->knowledge : 0;
}

// The fallback is -1 and not 0, because 0 is a valid index into the globe points.
int StrategicAIGlobe::BaseGeoPoint(int base) const
{
    const CBase* found = m_store.basesList.Get(base);
    return found ? found->positionPoint : -1;
}

void StrategicAIGlobe::AreaExplored(int area)
{
    m_ai.OnAreaExplored(area);
}

// Point numbers are indices into geoPointsList. When the result is false, longitude is left as the
// caller had it.
bool StrategicAIGlobe::PointLongitude(int point, float& longitude) const
{
    if (point < 0 || size_t(point) >= m_store.geoPointsList.size())
        return false;
    longitude = m_store.geoPointsList[size_t(point)].longitude;
    return true;
}

void StrategicAIGlobe::ComputeNetworkDamage(int area)
{
    m_store.ComputeNetworkDamage(area);
}

void StrategicAIGlobe::DamageTracksOf(int area)
{
    m_store.DamageTracksOf(area);
}

void StrategicAIGlobe::DemolishAllBuildings(int base)
{
    if (CBase* found = m_store.basesList.Get(base))
        found->DemolishAllBuildings();
}

void StrategicAIGlobe::LoseMilitia(int base, float fraction)
{
    if (CBase* found = m_store.basesList.Get(base))
        found->LoseMilitia(fraction);
}

// Appends to the list without clearing it. The store counts militia by building type; the type's
// record turns each count into the name of the unit that building trains, and a count whose type
// has no record is left out.
void StrategicAIGlobe::CollectDefenders(int base, std::vector<DefendingUnits>& out) const
{
    const CBase* found = m_store.basesList.Get(base);
    if (!found)
        return;
    std::vector<CMilitiaCount> militia;
    found->CollectMilitia(militia);
    for (const CMilitiaCount& count : militia)
        if (const CBuildingType* type = m_store.buildingDataList.GetAt(count.buildingType))
            out.push_back({type->_unit_type_name.c_str(), count.units});
}

// ---- the diplomacy -------------------------------------------------------------------------------

namespace {

// Null while the AI has no game. The pointer leads into the game object, which keeps ownership,
// and it is not const even when a const method asks.
CDiplomacy* DiplomacyOf(const StrategicAI& ai)
{
    CStratGame* game = ai.GetGame();
    return game ? &game->diplomacy : nullptr;
}

CBarracks* BarracksOf(const StrategicAI& ai)
{
    CStratGame* game = ai.GetGame();
    return game ? &game->barracks : nullptr;
}

}   // namespace

void StrategicAIGlobe::SetDiplomacyRelation(int race, bool on)
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->SetRelation(race, on);
}

int StrategicAIGlobe::GetRelationValue(int faction) const
{
    const CDiplomacy* diplomacy = DiplomacyOf(m_ai);
    return diplomacy ? diplomacy->GetRelationValue(faction) : 0;
}

// Without a game the answer is 4, "no change", since 0 would already be a real trend.
int StrategicAIGlobe::GetTrend(int faction) const
{
    const CDiplomacy* diplomacy = DiplomacyOf(m_ai);
    return diplomacy ? diplomacy->GetTrend(faction) : 4;
}

void StrategicAIGlobe::ResetTrends()
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->ResetTrends();
}

void StrategicAIGlobe::LogDeathInCombat(int race, int count)
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->LogDeathInCombat(race, count);
}

void StrategicAIGlobe::LogInCombat(int race)
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->LogInCombat(race);
}

void StrategicAIGlobe::LogAssault(int race, bool capital)
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->LogAssault(race, capital);
}

void StrategicAIGlobe::LogHelp(int race, bool won)
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->LogHelp(race, won);
}

void StrategicAIGlobe::LogIgnore(int race, bool won)
{
    if (CDiplomacy* diplomacy = DiplomacyOf(m_ai))
        diplomacy->LogIgnore(race, won);
}

void StrategicAIGlobe::LogDiplomacyChange(int faction, int trend)
{
    if (CStratGame* game = m_ai.GetGame())
        game->LogFactionRelationChange(faction, trend);
}

// ---- the barracks --------------------------------------------------------------------------------

bool StrategicAIGlobe::TrialSoldierItems(const char* unitType, int gamePhase, std::vector<std::string>& items)
{
    CBarracks* barracks = BarracksOf(m_ai);
    if (!barracks || !barracks->CreateUnitFromDefinition(unitType, gamePhase, true))
        return false;
    // The new soldier waits unregistered in the barracks; taking him out hands over ownership, and
    // he is destroyed on every way out of this method.
    const std::unique_ptr<CStratUnit> trial = barracks->TakeUnregistered();
    if (!trial)
        return false;
    if (const CInventory* inventory = trial->GetInventory())
        for (const CEquipSlot& slot : inventory->slots)
            for (const InventoryItem& entry : slot.entries)
                if (entry.item && entry.item->GetRecord())
                    items.push_back(entry.item->GetRecord()->name.c_str());
    // The base armour under the items counts as loot too.
    const int armour = trial->GetArmourModelIndex(nullptr);
    // The armour index is checked against the table at both ends, so a soldier without a valid
    // armour row simply adds no armour name.
    if (g_GameConfigDB && armour >= 0 && armour < g_GameConfigDB->armourSrTable.Count()) {
        const olk::CAString& name = g_GameConfigDB->armourSrTable.Records()[size_t(armour)].armourName;
        if (!name.IsEmpty())
            items.push_back(name.c_str());
    }
    return true;
}

void StrategicAIGlobe::ReplaceTutorialSquad()
{
    CBarracks* barracks = BarracksOf(m_ai);
    if (!barracks)
        return;
    std::vector<CStratUnit*> squad;
    barracks->LoadInitialSquad(squad);
    // Each soldier takes the slot of his place in the squad file; the first one is active.
    bool first = true;
    // Empty entries are skipped but still use up their slot: with entries 0 and 2 filled and 1
    // empty, the soldiers stand in slots 0 and 2. The active soldier is the first one present, not
    // necessarily the one in slot 0.
    for (size_t slot = 0; slot < squad.size(); ++slot) {
        CStratUnit* soldier = squad[slot];
        if (!soldier)
            continue;
        // He gives up any place he holds before the numbered slot is assigned; the other order
        // would undo the assignment.
        barracks->RemoveUnitFromSquad(soldier->id, false);
        barracks->AddUnitToSquad(soldier->id, int(slot), true, false);
        if (first)
            barracks->activeUnitId = soldier->id;
        first = false;
    }
}

// Const for the caller, yet it briefly puts a trial soldier into the barracks.
bool StrategicAIGlobe::CanBuildUnit(const char* unitName, int gamePhase) const
{
    CBarracks* barracks = BarracksOf(m_ai);
    if (!barracks || !barracks->CreateUnitFromDefinition(unitName, gamePhase, true))
        return false;
    // The call cannot be dropped although its result is unused: it clears the trial soldier out of
    // the barracks, and the returned owner destroys him at once.
    barracks->TakeUnregistered();   // only the answer is wanted
    return true;
}

// ---- the strategic events and notifications ----------------------------------------------------

void StrategicAIGlobe::OnMissionCreated(CMission& mission)
{
    CStratGame* game = m_ai.GetGame();
    const SubTerritory* area = m_store.geoAreasList.GetArea(mission.locationId);
    int position = -1;
    if (!game || !area || !game->missionManager.FindMission(mission.id, &position))
        return;
    game->OnMissionCreated(position, area->areaeOwner);
}

int StrategicAIGlobe::FindEvent(const char* name) const
{
    const CStratGame* game = m_ai.GetGame();
    return game && name ? game->stratEventList.FindByName(name) : -1;
}

// An event that cannot be found counts as not passed.
bool StrategicAIGlobe::IsEventPassed(int event) const
{
    const CStratGame* game = m_ai.GetGame();
    const SubStratEvent* found = game ? game->stratEventList.GetAt(event) : nullptr;
    return found && found->isPassed;
}

void StrategicAIGlobe::ChainEvents(int event, bool played, bool won)
{
    if (CStratGame* game = m_ai.GetGame())
        game->ChainEvents(event, played ? MissionPlayed::Yes : MissionPlayed::No, won ? MissionWon::Yes : MissionWon::No);
}

void StrategicAIGlobe::PostNewMission(CMission& mission)
{
    if (CStratGame* game = m_ai.GetGame())
        game->AnnounceNewMission(mission);
}

// The announcement needs a place on the globe, so the area is turned into its own base's point
// through the AI; an area without a base gives -1.
void StrategicAIGlobe::QueueAreaLost(int area, bool throughMission)
{
    if (CStratGame* game = m_ai.GetGame())
        game->AnnounceAreaLost(m_ai.AreaGeoPoint(area), throughMission);
}

// The globe scene can be missing while the game exists, so both are checked here and in the two
// marker methods below.
void StrategicAIGlobe::PlaceCandidateMarker(int origin, int point)
{
    if (CStratGame* game = m_ai.GetGame(); game && game->GetGeosphere())
        game->GetGeosphere()->PlaceCandidateMarker(origin, point);
}

void StrategicAIGlobe::ShowMissionMarker(CMission& mission)
{
    if (CStratGame* game = m_ai.GetGame(); game && game->GetGeosphere())
        game->GetGeosphere()->ShowMissionMarker(mission);
}

void StrategicAIGlobe::RefreshMissionMarker(CMission& mission)
{
    if (CStratGame* game = m_ai.GetGame(); game && game->GetGeosphere())
        game->GetGeosphere()->RefreshMissionMarker(mission);
}
