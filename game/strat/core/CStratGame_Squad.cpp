// The squad's return from a mission: soldiers who died, and those a lost mission left behind,
// leave the barracks; what they carried goes back to the store first.

#include "game/strat/core/CStratGame.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/StratEquipmentRules.h"

#include <memory>
#include <vector>

void CStratGame::ReturnUnitItems(CStratUnit& soldier)
{
    // A drone's equipment is its body: it stays with the drone.
    if (!soldier.IsDrone())
        equipment.ReturnEquipmentToStore(soldier);
}

void CStratGame::RemoveDeadSoldiers()
{
    std::vector<int> dead;
    for (const std::unique_ptr<CStratUnit>& unit : barracks.unitList)
        if (unit && IsSoldierDead(unit.get()))
            dead.push_back(unit->id);
    for (int id : dead) {
        CStratUnit* soldier = barracks.GetUnit(id);
        if (!soldier)
            continue;
        if (barracks.IsInSquad(id) || barracks.IsCrewMember(id))
            ReturnUnitItems(*soldier);
        barracks.DeleteUnit(id);
    }
}

void CStratGame::RemoveLostSquadSoldiers()
{
    CSquad& squad = barracks.GetActiveSquad();
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot) {
        CStratUnit* soldier = squad.GetUnit(slot);
        const CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
        if (!character || character->health.GetState() == CUnitHealth::STATE_CONSCIOUS)
            continue;
        ReturnUnitItems(*soldier);
        barracks.DeleteUnit(soldier->id);
    }
}

void CStratGame::ReequipSquad()
{
    if (CTokenSquad* tokens = barracks.GetCurrentTokenSquad())
        equipment.ReequipSquadFromTokens(*tokens);
}
