#include "game/units/standins/UnitStandins.h"

#include "game/items/CItem.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"
#include "game/units/CTactUnit.h"

#include <cstring>

const CStratUnit* CTactCharacter::Strat() const
{
    return m_owner ? m_owner->GetStratUnit() : nullptr;
}

float CTactCharacter::GetStanceHeight(int stance) const
{
    const CStratUnit* s = Strat();
    const CCharacter* c = s ? s->GetCharacter() : nullptr;
    if (!c)
        return 1.0f;
    if (stance == 1)
        return 0.65f * c->GetHeight();
    if (stance == 2)
        return 40.0f;
    return c->GetHeight();
}

float CTactCharacter::GetHeight() const
{
    return GetStanceHeight(m_owner ? m_owner->currentData->stance.stand : 0);
}

float CTactCharacter::GetSpeed() const
{
    const CStratUnit* s = Strat();
    const CCharacter* c = s ? s->GetCharacter() : nullptr;
    return c ? c->GetBaseSpeed() : 0.0f;
}

// The stand-in reach of a ranged weapon: 20 world units per range percent.
int CheckAttackFeasibility(const SAttackQuery& query, SAttackFeasibility& out)
{
    out = SAttackFeasibility{};
    CItem* item = query.attacker ? query.attacker->GetHandItem(2, query.queued ? 1 : 0, true) : nullptr;
    if (!item)
        return 1;
    if (item->IsFirearm() && item->GetFirearm().GetRounds() <= 0) {
        out.outOfAmmunition = true;
        return 1;
    }
    if (query.range > 0.0f && item->IsRanged() && query.range > item->GetRanged().GetRangePercent(false) * 20.0f)
        return 2;
    return 0;
}

bool IsItemResearched(const CItem* item)
{
    return item && std::strcmp(item->definitionName.c_str(), "Unresearchable technology") != 0;
}

bool IsCloseCombatMode(const CItem& item)
{
    const CItemWeapon* w = item.HasModes() ? GetCurrentWeapon(item) : nullptr;
    return w && w->GetWeaponClass() == 1;
}

int GetRoundsPerAttack(const CItem& item)
{
    const CItemWeapon* w = item.HasModes() ? GetCurrentWeapon(item) : nullptr;
    return w ? w->GetRoundsPerUse() : -1;
}

int GetModeStanceRequirement(const CItem& item)
{
    const CItemWeapon* w = item.HasModes() ? GetCurrentWeapon(item) : nullptr;
    return w ? w->GetStanceKind() : 0;
}

bool IsGunFireMode(const CItem& item)
{
    const CItemWeapon* w = item.HasModes() ? GetCurrentWeapon(item) : nullptr;
    return w && w->GetUsageKind() == 1;
}
