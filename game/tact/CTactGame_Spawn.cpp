// Units brought into a running mission: the unit acting an Actor record found among the mission's
// units, and one made for a record when none acts it yet (the cutscenes' actors).

#include "game/tact/CTactGame.h"

#include "game/configdb/GameConfigDB.h"
#include "game/strat/CBarracks.h"
#include "game/strat/CStratUnit.h"
#include "game/units/CSquadMng.h"
#include "game/units/CTactUnit.h"
#include "game/units/CUnitMng.h"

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
    if (auto* squads = dynamic_cast<CSquadMng*>(m_managers[TMS_SQUAD]))
        squads->AddTactUnit(*unit);
    return unit;
}
