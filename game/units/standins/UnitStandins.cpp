/*
 * Answers questions about items for combat and equipment: whether an attack can go ahead, whether
 * a fire mode is ready, whether a soldier may use the item, and what its current mode demands.
 * Results are plain flags or small codes, and a missing item, mode or weapon part has its own
 * fallback answer. The last four functions share one pattern, reading the current weapon only when
 * the item has modes.
 */
#include "game/units/standins/UnitStandins.h"

#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/CTactUnit.h"

#include <cstring>

// The stand-in reach of a ranged weapon: 20 world units per range percent.
int CheckAttackFeasibility(const SAttackQuery& query, SAttackFeasibility& out)
{
    out = SAttackFeasibility{};
    CItem* item = query.attacker ? query.attacker->GetHandItem(2, query.queued ? 1 : 0, true) : nullptr;
    if (!item)
        return 1;
    // Ammunition is tested before range, so an empty firearm gives 1 even when the target is also
    // too far.
    if (item->IsFirearm() && item->GetFirearm().GetRounds() <= 0) {
        out.outOfAmmunition = true;
        return 1;
    }
    // A range percent of 50 reaches 1000 units: 1000 still passes and 1001 gives 2. A range of 0
    // skips the test.
    if (query.range > 0.0f && item->IsRanged() && query.range > item->GetRanged().GetRangePercent(false) * 20.0f)
        return 2;
    return 0;
}

bool IsItemResearched(const CItem* item)
{
    if (!item || std::strcmp(item->definitionName.c_str(), "Unresearchable technology") == 0)
        return false;
    // Every attached item must pass too.
    const CItemList& attached = item->GetAttachments();
    // The call recurses, so attachments of attachments count too; empty entries are skipped.
    for (int i = 0; i < attached.GetCount(); ++i)
        if (const CItem* a = attached.GetAt(i); a && !IsItemResearched(a))
            return false;
    return true;
}

int GetFireReadiness(const CItem& item, int modeIndex)
{
    if (!item.HasModes())
        return 2;
    const CItemModes& modes = item.GetModes();
    const CItemModeEntry* mode = modeIndex < 0 ? modes.GetCurrentMode() : modes.GetMode(modeIndex);
    if (!mode)
        return 3;
    // A mode may belong to another item, whose rounds or charge then count instead of this item's.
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
        // For a drone body the check ends here, so only abilities listed before this one are also
        // required.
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
