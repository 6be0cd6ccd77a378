#include "game/strat/economy/StratEquipmentRules.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "game/strat/core/StratServices.h"

#include <algorithm>
#include <memory>

bool StratEquipmentRules::HasAbility(const CStratUnit& soldier, int ability)
{
    const CCharacter* character = soldier.GetCharacter();
    return character && character->trainings.HasAbility(ability);
}

bool StratEquipmentRules::IsTechnologyUsable(const CItem& item)
{
    const CResearch* research = m_game.GetResearch();
    return !research || CEquipmentManager::ResearchAllows(item, *research);
}

bool StratEquipmentRules::IsGameSuspended()
{
    return m_game.IsSuspended();
}

CStoreItem* StratEquipmentRules::FindStoreAmmoFor(const CItem& weapon, bool anyCount)
{
    return m_game.equipment.FindStoreAmmoFor(weapon, anyCount);
}

bool StratEquipmentRules::LoadFirearmFromStore(CItem& weapon)
{
    return m_game.equipment.LoadAmmoFromStore(weapon, -1);
}

void StratEquipmentRules::LoadAmmoFromStore(CItem& item)
{
    m_game.equipment.ReloadFromStore(item, nullptr);
}

void StratEquipmentRules::RefreshTokenInventory(CStratUnit& soldier, int implantKind)
{
    CBarracks& barracks = m_game.barracks;
    if (CTokenSquad* current = barracks.GetCurrentTokenSquad())
        current->StoreUnitInventory(soldier);
    if (implantKind < 0 || !soldier.GetInventory())
        return;
    barracks.ForEachOtherTokenSquad(implantKind, soldier.GetInventory()->GetSlotItem(0, implantKind), &soldier);
}

std::vector<CStratUnit*> StratEquipmentRules::GetSoldiers()
{
    std::vector<CStratUnit*> soldiers;
    for (const std::unique_ptr<CStratUnit>& unit : m_game.barracks.unitList)
        if (unit)
            soldiers.push_back(unit.get());
    return soldiers;
}

bool StratEquipmentRules::IsSquadOrCrewMember(const CStratUnit& soldier)
{
    return m_game.barracks.IsInSquad(soldier.id) || m_game.barracks.IsCrewMember(soldier.id);
}

int StratEquipmentRules::GetHealthState(const CStratUnit& soldier)
{
    const CCharacter* character = soldier.GetCharacter();
    return character ? character->health.GetState() : 0;
}

void StratEquipmentRules::RebuildActiveSquad(const CTokenSquad& squad)
{
    m_game.barracks.ApplyTokenSquad(squad);
}

olk::CWString StratEquipmentRules::GetAbilityName(int ability)
{
    return g_GameConfigDB ? g_GameConfigDB->abilityTable.GetNameById(ability).GetText() : olk::CWString();
}

void StratEquipmentRules::ShowMessageDialog(const olk::CWString& body, const olk::CWString& caption, int flags,
                                            int kind)
{
    IStratServices::Get().ShowMessageDialog(flags, kind, caption.c_str(), body.c_str());
}
