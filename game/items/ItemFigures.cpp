// What the tactical layer asks of items for one mode of use: ammunition, times, skills, effect
// sets and the fall-off of effects with distance.

#include "game/items/CItem.h"

#include "game/items/Equipment.h"

namespace {

// The entry at mode, -1 meaning the current one; null without modes or out of range.
const CItemModeEntry* Entry(const CItem& item, int mode)
{
    return item.modes.GetMode(mode == -1 ? item.modes.currentMode : mode);
}

// The item that provides the entry, or the item itself without one.
const CItem& Provider(const CItem& item, int mode)
{
    // A missing entry and an entry without an item both fall back to the item itself, so the
    // answer is never null and does not tell whether the mode exists.
    const CItemModeEntry* entry = Entry(item, mode);
    return entry && entry->item ? *entry->item : item;
}

bool HasMelee(const CItemModeEntry* entry)
{
    const SubMode* sub = entry ? entry->GetSubMode() : nullptr;
    return sub && sub->melee;
}

int AmmoProvision(const CItemModeEntry* entry)
{
    const SubMode* sub = entry ? entry->GetSubMode() : nullptr;
    return sub ? sub->ammoProvision : -1;
}

// Converts seconds to ticks at 30 a second and cuts off the fraction: 0.75 s is 22.5 and gives 22,
// and a positive time under a thirtieth of a second gives 0.
int Ticks(float seconds)
{
    return int(seconds * 30.0f);
}

bool OneOf(int value, std::initializer_list<int> set)
{
    for (int member : set)
        if (member == value)
            return true;
    return false;
}

}   // namespace

// The kind of the current mode decides first, and only other kinds fall through to the ranged type
// of the providing item. The two numberings cross: mode kind 3 answers 2, while ranged type 3
// answers 1.
int GetProjectileKind(const CItem& item)
{
    const CItemModeEntry* entry = Entry(item, -1);
    if (!entry)
        return 0;
    int kind = entry->GetKind();
    if (kind == 3)
        return 2;
    if (kind == 12)
        return 1;
    const CItem* provider = entry->item;
    if (provider && provider->IsRanged()) {
        int type = provider->ranged.GetTypeKind();
        if (type == 3)
            return 1;
        if (type == 2)
            return 2;
    }
    return 0;
}

// Takes ammunition from the item that provides the current mode, which need not be the item passed
// in. The provider's type and the mode's provision must agree: a firearm with 1, a self-supplied
// item with 3. An empty supply answers 0, while -1 means that no such supply exists and nothing
// was taken.
int ConsumeAmmo(CItem& item, int count)
{
    const CItemModeEntry* entry = Entry(item, -1);
    if (!entry || !entry->item)
        return -1;
    CItem& provider = *entry->item;
    int provision = AmmoProvision(entry);
    if (provider.IsFirearm() && provision == 1)
        return provider.firearm.GetRounds() == 0 ? 0 : provider.firearm.TakeRounds(count);
    if (provider.IsSelfammo() && provision == 3)
        return provider.selfammo.charge == 0 ? 0 : provider.selfammo.TakeCharge(count);
    return -1;
}

// Pairs provider and provision as ConsumeAmmo does, but answers 0 rather than -1 when there is no
// current mode or no provider. Here -1 is left for modes that draw on neither supply, so callers
// must not read it as empty. fillWhenShort matters to firearms only.
int ShotsAvailable(CItem& item, bool fillWhenShort)
{
    const CItemModeEntry* entry = Entry(item, -1);
    if (!entry || !entry->item)
        return 0;
    CItem& provider = *entry->item;
    int provision = AmmoProvision(entry);
    if (provider.IsFirearm() && provision == 1)
        return provider.firearm.RoundsForNextUse(fillWhenShort);
    if (provider.IsSelfammo() && provision == 3) {
        // The rounds per use come from the provider's own current mode, not from the entry that
        // led here. The smaller of that and the charge is the answer: 3 per use with a charge of 2
        // gives 2.
        const CItemWeapon* view = provider.HasModes() ? GetModeWeapon(provider, -1) : nullptr;
        if (!view)
            return 0;
        int perUse = view->GetRoundsPerUse();
        return perUse < provider.selfammo.charge ? perUse : provider.selfammo.charge;
    }
    return -1;
}

namespace {

// Shot kind 0 reads the longshot time and 1 the snapshot time, from the ranged data before the
// thrown data. Other shot kinds, and items of neither type, get 10 ticks.
int ShotTicksOf(const CItem& p, int shotKind)
{
    if (p.IsRanged()) {
        const Ranged& ranged = *p.GetRecord()->ranged;
        if (shotKind == 0)
            return Ticks(ranged.longshot);
        if (shotKind == 1)
            return Ticks(ranged.snapshot);
    }
    if (p.IsThrown()) {
        const Thrown& thrown = *p.GetRecord()->thrown;
        if (shotKind == 0)
            return Ticks(thrown.longshot);
        if (shotKind == 1)
            return Ticks(thrown.snapshot);
    }
    return 10;
}

// Thrown items take a fixed 30 ticks, one second by the rate of Ticks, and items neither ranged
// nor thrown take 10.
int AimTicksOf(const CItem& p)
{
    if (p.IsRanged())
        return Ticks(p.GetRecord()->ranged->time);
    return p.IsThrown() ? 30 : 10;
}

}   // namespace

int GetItemShotTicks(const CItem& item, int shotKind, int mode)
{
    // Unlike Entry, this does not read -1 as the current mode: a mode outside the list means the
    // item itself. GetCurrentShotTicks therefore passes the index of the current mode.
    bool valid = mode >= 0 && mode < item.modes.GetCount();
    const CItem& p = valid ? Provider(item, mode) : item;
    // A melee mode takes one tick here because GetItemAimTicks already counts its longshot or
    // snapshot time.
    if (valid && HasMelee(Entry(item, mode)))
        return 1;
    return ShotTicksOf(p, shotKind);
}

int GetCurrentShotTicks(const CItem& item, int shotKind)
{
    if (item.HasModes())
        return GetItemShotTicks(item, shotKind, item.modes.currentMode);
    return ShotTicksOf(item, shotKind);
}

int GetItemAimTicks(const CItem& item, int shotKind, int mode)
{
    const CItemModeEntry* entry = mode >= 0 ? Entry(item, mode) : nullptr;
    if (entry && HasMelee(entry)) {
        // Each part is cut to whole ticks before adding, so two times of 0.75 s give 22 + 22 = 44
        // and not 45. Shot kinds other than 0 and 1 drop to the general aim time below.
        const Melee& melee = *entry->GetSubMode()->melee;
        if (shotKind == 0)
            return Ticks(melee.time) + Ticks(melee.longshot);
        if (shotKind == 1)
            return Ticks(melee.snapshot) + Ticks(melee.time);
    }
    return AimTicksOf(entry && entry->item ? *entry->item : item);
}

int GetCurrentAimTicks(const CItem& item, int shotKind)
{
    if (item.HasModes())
        return GetItemAimTicks(item, shotKind, item.modes.currentMode);
    return AimTicksOf(item);
}

// Answers 0 when the mode can fire, 1 when its provider is out of ammunition, 2 when the item has
// no modes and 3 when the mode is out of range. CanFire accepts 0 alone.
int GetFireBlock(const CItem& item, int mode)
{
    if (!item.HasModes())
        return 2;
    if (mode == -1)
        mode = item.modes.currentMode;
    // This has to come before Provider, which would answer a bad index with the item itself and so
    // hide it.
    if (mode < 0 || mode >= item.modes.GetCount())
        return 3;
    const CItem& p = Provider(item, mode);
    if (p.IsFirearm() && p.firearm.GetRounds() <= 0)
        return 1;
    if (p.IsSelfammo() && p.selfammo.charge <= 0)
        return 1;
    return 0;
}

bool CanFire(const CItem& item)
{
    return GetFireBlock(item, -1) == 0;
}

const CItemWeapon* GetModeWeapon(const CItem& item, int mode)
{
    const CItemModeEntry* entry = Entry(item, mode);
    return entry ? entry->GetWeapon() : nullptr;
}

// An item with modes answers through its current mode alone; its own weapon is not a substitute
// when that mode has none.
const CItemWeapon* GetCurrentWeapon(const CItem& item)
{
    if (item.HasModes())
        return GetModeWeapon(item, -1);
    return item.HasOwnEffect() ? &item.weapon : nullptr;
}

namespace {

// The mode's kind and chained area and effect; false without a weapon view.
bool EffectOf(const CItem& item, int mode, int& kind, int& area, int& effect)
{
    const CItemModeEntry* entry = Entry(item, mode);
    const CItemWeapon* view = entry ? entry->GetWeapon() : nullptr;
    if (!view)
        return false;
    kind = entry->GetKind();
    area = view->GetAreaKind(false);
    effect = view->GetEffect(false);
    return true;
}

}   // namespace

// Sets A and B share no effect, so a mode is in at most one of them. Both leave out mode kind 4
// and area kind 2.
bool ModeHasEffectSetA(const CItem& item, int mode)
{
    int kind = 0, area = 0, effect = 0;
    if (!EffectOf(item, mode, kind, area, effect))
        return false;
    return kind != 4 && area != 2 && OneOf(effect, {1, 2, 7, 8, 9, 11, 19});
}

bool ModeHasEffectSetB(const CItem& item, int mode)
{
    int kind = 0, area = 0, effect = 0;
    if (!EffectOf(item, mode, kind, area, effect))
        return false;
    return kind != 4 && area != 2 && OneOf(effect, {4, 5, 6, 12, 14, 25});
}

// These effects all belong to set A too, but mode kind 4 is let through here: effect 1 with kind 4
// is in C and not in A.
bool ModeHasEffectSetC(const CItem& item, int mode)
{
    int kind = 0, area = 0, effect = 0;
    if (!EffectOf(item, mode, kind, area, effect))
        return false;
    return area != 2 && OneOf(effect, {1, 2, 8});
}

// The order of the arguments matters: the melee or gun test and the readiness test look at the
// second item only. With an empty first gun and a loaded second one this can hold, yet fail when
// they are swapped, which is why IsDualWieldPair asks both ways.
bool CanFireTogether(const CItem* first, const CItem* second)
{
    if (!first || !second || first->GetRecord() != second->GetRecord() || !second->HasModes() ||
        !first->SameModeKinds(second))
        return false;
    const CItemModeEntry* entry = Entry(*second, -1);
    bool gun = second->IsFirearm() && second->IsRanged() && second->ranged.GetTypeKind() == 1;
    if (!HasMelee(entry) && !gun)
        return false;
    const CItemModeEntry* firstEntry = Entry(*first, -1);
    return firstEntry && entry && firstEntry->GetKind() == entry->GetKind() && CanFire(*second);
}

// Maps the weapon class to a skill number. Classes 5 and 9 share skill 3; class 6, unlisted
// classes and a mode without a weapon give 15.
int GetItemUsedSkill(const CItem& item, int mode)
{
    const CItemWeapon* view = GetModeWeapon(item, mode);
    if (!view)
        return 15;
    switch (view->GetWeaponClass()) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 0;
    case 4: return 4;
    case 5:
    case 9: return 3;
    case 7: return 11;
    case 8: return 6;
    default: return 15;
    }
}

bool UsesEffectRadius(const CItem& item, int mode)
{
    const CItemModeEntry* entry = Entry(item, mode);
    if (!entry)
        return false;
    // The provider's type is tested in order, so a ranged provider is settled by its ranged type
    // and the mode kind is not looked at. GetFalloff relies on this answer to choose between range
    // figures and radius figures.
    const CItem& q = Provider(item, mode);
    if (q.IsRanged()) {
        int type = q.ranged.GetTypeKind();
        return type == 2 || type == 3;
    }
    if (q.IsThrown())
        return entry->GetKind() != 12;
    return entry->GetKind() == 7;
}

bool CurrentUsesEffectRadius(const CItem& item)
{
    return UsesEffectRadius(item, -1);
}

void GetFalloff(const CItem& item, int mode, SFalloff& out)
{
    // A negative mode means the item itself here, while UsesEffectRadius reads -1 as the current
    // mode.
    const CItem& p = mode >= 0 ? Provider(item, mode) : item;
    if (p.IsRanged() && !UsesEffectRadius(item, mode)) {
        out.outer = p.ranged.GetRangePercent(false);
        out.inner = p.ranged.GetAccuracyPercent(false);
        out.decay = p.ranged.GetFalloffDecay();
        // The scale is worked out from the decay, so the decay must be set first.
        out.scale = p.ranged.GetFalloffScale(out.decay);
        return;
    }
    const CItemWeapon* w = nullptr;
    if (mode < 0) {
        // Without an effect of its own only decay and scale are zeroed; inner and outer keep the
        // caller's values. A mode without a weapon leaves the whole of out as it was.
        if (!item.HasOwnEffect()) {
            out.decay = 0.0f;
            out.scale = 0.0f;
            return;
        }
        w = &item.weapon;
    } else {
        w = GetModeWeapon(item, mode);
        if (!w)
            return;
    }
    // The percentage becomes a fraction: 200 gives an inner distance of 2 and an outer one of 2.5.
    // For the two names below the factor is undone, giving 200 and 250.
    float f = w->GetRadiusPercent(false) * 0.01f;
    // Two blades count their reach in whole units, and the knife's modes reach a fixed distance.
    if (item.definitionName == "Snickersnee" || item.definitionName == "Shuriken")
        f *= 100.0f;
    // Replaces the computed radius, so it must follow the scaling above; inner becomes 300 and
    // outer 375. With a negative mode the knife keeps its own radius.
    if (mode >= 0 && item.definitionName == "Browning knife")
        f = 300.0f;
    out.inner = f;
    out.outer = f * 1.25f;
    out.decay = w->GetFalloffDecay();
    out.scale = w->GetFalloffScale(out.decay);
}

void GetCurrentFalloff(const CItem& item, SFalloff& out)
{
    // Passes the real index, as GetFalloff would take -1 for the item without its modes.
    GetFalloff(item, item.HasModes() ? item.modes.currentMode : -1, out);
}

bool CItem::IsDualWieldPair(const CItem* a, const CItem* b)
{
    // Each of the two must be ready to fire alongside the other.
    return a && b && a != b && a->GetEquipmentInt404() == b->GetEquipmentInt404() && a->HasSameModeKinds(b) &&
           CanFireTogether(a, b) && CanFireTogether(b, a);
}

// The counter points into this item, so it must not outlive it. Anything but a firearm gives a
// counter that reports no rounds and accepts nothing.
CItemAmmoCounter CItem::GetLoadedHolder() const
{
    return CItemAmmoCounter(IsFirearm() ? &firearm : nullptr);
}

const CItem* CItemAmmoCounter::GetLoaded() const
{
    return m_firearm ? m_firearm->loadedAmmo.get() : nullptr;
}

int CItemAmmoCounter::GetRounds() const
{
    return GetLoaded() ? m_firearm->GetRounds() : 0;
}

int CItemAmmoCounter::GetCapacity() const
{
    // With nothing loaded the capacity is 1 and not 0, so rounds divided by capacity gives 0
    // instead of dividing by zero.
    return GetLoaded() ? m_firearm->GetMaxRounds() : 1;
}

bool CItemAmmoCounter::Accepts(const CItem* item, bool strict) const
{
    return m_firearm && item && m_firearm->Accepts(item, strict);
}

float CItemWeapon::GetImprovedPercentStat(bool raw) const
{
    // When the owner has modes, its current mode's weapon answers in place of this object, and 0
    // results if that mode has none.
    const CItemWeapon* mode = m_owner && m_owner->HasModes() ? GetCurrentWeapon(*m_owner) : this;
    return mode ? mode->GetRadiusPercent(raw) : 0.0f;
}

float GetThrowRange(const CItemThrown& thrown)
{
    return thrown.GetThrowRangePercent();
}

bool ModeExplodes(const CItem& item)
{
    const CItemModeEntry* entry = item.HasModes() ? Entry(item, -1) : nullptr;
    if (entry && entry->GetKind() == 7)
        return true;
    // Being thrown counts for either the provider or the item. The ranged type is the provider's
    // when it is ranged, and the item's own type is used only otherwise: a provider of type 1
    // gives false even if the item is of type 3.
    const CItem& fires = item.HasModes() ? Provider(item, -1) : item;
    if (fires.IsThrown() || item.IsThrown())
        return true;
    const int kind = fires.IsRanged() ? fires.GetRanged().GetTypeKind() : item.IsRanged() ? item.GetRanged().GetTypeKind() : 0;
    return kind == 2 || kind == 3;
}
