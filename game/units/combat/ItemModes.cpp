/*
 * Answers questions about an item's fire modes; the four queries on the current mode call
 * GetCurrentWeapon only for an item with modes and give a neutral answer when no weapon comes
 * back.
 */
#include "game/units/combat/ItemModes.h"

#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"

int GetFireReadiness(const CItem& item, int modeIndex)
{
    if (!item.HasModes())
        return 2;
    const CItemModes& modes = item.GetModes();
    const CItemModeEntry* mode = modeIndex < 0 ? modes.GetCurrentMode() : modes.GetMode(modeIndex);
    if (!mode)
        return 3;
    // A mode without an item of its own fires from the item itself, so the rounds are counted
    // there.
    const CItem* source = mode->item ? mode->item : &item;
    if (source->IsFirearm() && source->GetFirearm().GetRounds() <= 0)
        return 1;
    if (source->IsSelfammo() && source->GetSelfammo().charge <= 0)
        return 1;
    return 0;
}

bool CanUnitUseItem(const CStratUnit* soldier, const CItem& item)
{
    constexpr int ABILITY_DRONES = 39;
    const CCharacter* c = soldier ? soldier->GetCharacter() : nullptr;
    if (!c)
        return false;
    for (int ability : item.CollectRequiredAbilities()) {
        if (!c->trainings.HasAbility(ability))
            return false;
        // The list is walked in order: abilities before the drone ability are still checked, while
        // for a drone body those after it are skipped.
        if (ability == ABILITY_DRONES && item.IsDroneBody())
            break;
    }
    return true;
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
