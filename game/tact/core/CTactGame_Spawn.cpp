// Units brought into a running mission: the unit acting an Actor record found among the mission's
// units, one made for a record when none acts it yet (the cutscenes' actors), and one made from a
// unit definition of race, unit type and side and placed on its field.

#include "game/tact/core/CTactGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

CTactUnit* CTactGame::FindUnitByModelId(int id) const
{
    const auto* units = dynamic_cast<const CUnitMng*>(m_managers[TMS_UNIT]);
    if (!units || id < 0)
        return nullptr;
    for (const auto& unit : units->GetUnits()) {
        const CStratUnit* model = unit ? unit->GetStratUnit() : nullptr;
        if (model && model->actorIndex == id && unit->IsAlive())
            return unit.get();
    }
    return nullptr;
}

CTactUnit* CTactGame::SpawnEventUnit(int actor)
{
    auto* units = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    CBarracks* barracks = FindBarracks();
    // Only a record of the Actor table makes a unit: anything else would be a soldier of nothing.
    if (!units || !barracks || !g_GameConfigDB || !g_GameConfigDB->actorTable.GetAt(actor))
        return nullptr;
    CStratUnit* model = barracks->CreateUnitFromActor(actor);
    if (!model)
        return nullptr;
    CTactUnit* unit = units->CreateUnit(model);
    if (!unit)
        return nullptr;
    // An actor of the story, not a soldier of the player's: he stands in the event side's squad.
    unit->isEventUnit = true;
    if (auto* squads = dynamic_cast<CSquadMng*>(m_managers[TMS_SQUAD]))
        squads->AddEventUnit(*unit);
    return unit;
}

CTactUnit* CTactGame::SpawnUnit(const STactSpawnDefinition& definition)
{
    auto* units = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    auto* squads = dynamic_cast<CSquadMng*>(m_managers[TMS_SQUAD]);
    CBarracks* barracks = FindBarracks();
    if (!units || !squads || !barracks)
        return nullptr;
    // The mission's unit of the race and unit type in the current phase; count 0 counts as one.
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    SMissionUnitDesc description;
    description.kind = SUnitDefinition::KIND_RACE;
    description.race = definition.race;
    description.subRace = definition.unitType;
    description.phase = mission ? mission->missionPhase : 0;
    const int count = definition.count == 0 ? 1 : definition.count;
    (void)count;   // the barracks makes one unit per call
    CStratUnit* model = barracks->CreateMissionUnit(description);
    if (!model)
        return nullptr;
    model->SetupAppearance();
    if (CCharacter* character = model->GetCharacter())
        character->originSide = definition.side;
    CTactUnit* unit = units->FindUnitByStratUnit(model->id);
    if (!unit)
        unit = units->CreateUnit(model);
    if (!unit)
        return nullptr;
    CTactSquad* squad = squads->GetOrCreateSideSquad(*model, false);
    const int entry = squad ? squad->AddDefinition(SUnitDefinition::OfTactUnit(unit->id)) : -1;
    if (entry < 0)
        return nullptr;
    if (!unit->Place(definition.field, 0))
        return nullptr;
    // A count given leaves the unit out of the squad's assignment and set-up.
    if (definition.count == 0 && squad->SpawnUnit(entry) < 0)
        return nullptr;
    units->UpdateAllVisibility();
    return unit;
}

void CTactGame::DecodeUnitDefinition(STactSpawnDefinition& definition, const char* raceName, const char* unitTypeName,
                                     const char* sideName, int value)
{
    int race = -1;
    int unitType = -1;
    if (g_GameConfigDB && raceName && unitTypeName) {
        const int raceRow = g_GameConfigDB->raceTable.FindByName(raceName);
        const int typeRow = g_GameConfigDB->subRaceTable.FindByName(unitTypeName);
        if (const CRaceRecord* record = raceRow >= 0 ? g_GameConfigDB->raceTable.GetAt(raceRow) : nullptr)
            race = record->raceCode;
        if (typeRow >= 0)
            unitType = g_GameConfigDB->subRaceTable.GetAt(typeRow).subraceClass;
    }
    // Either name unknown: both numbers are 1.
    if (race < 0 || unitType < 0)
        race = unitType = 1;
    definition.race = race;
    definition.unitType = unitType;
    definition.side = SideOfName(sideName);
    definition.value = value;
    definition.kind = 3;
}
