/*
 * Turns the use of an item into effects on units, on the nodes of the map and on fields.
 * GetEffectStats picks the weapon figures that apply, and their area kind and effect decide the
 * path taken. Whatever reaches a unit goes through ApplyToUnit, which hands it to the hit
 * resolution and reports units put out of action. Explosions go to the node manager or the
 * shot-node callback, while fire, acid and smoke become areas on a field. The managers are
 * optional: a step whose manager is not set does nothing.
 */
#include "game/units/combat/CItemEffects.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "game/units/combat/CPlacedItemManager.h"
#include "game/units/combat/EffectResolution.h"
#include "game/units/manager/CUnitMng.h"

#include <cstring>

namespace itemeffects {

namespace {

// The damage-type row of the damage kinds 0 .. 15 ("Ammo" 1 ... "Hard" 15).
constexpr int DAMAGE_TYPE_OF_KIND[16] = {0, 0, 2, 4, 3, 5, 9, 8, 7, 11, 0, 10, 12, 6, 0, 1};

// The names of the items whose fire is acid.
constexpr const char* ACID_ITEMS[] = {"Wargot acid rocket", "Duzaza acid squirt", "Acid grenade"};

// A weapon part with no record: every figure reads 0. Shared and never changed.
const CItemWeapon& DefaultStats()
{
    static const CItemWeapon defaults;
    return defaults;
}

}   // namespace

int DamageTypeIndex(int damageKind)
{
    // A kind outside 0 to 15 gives row 0, the same row DamageRow falls back to.
    return damageKind >= 0 && damageKind < 16 ? DAMAGE_TYPE_OF_KIND[damageKind] : 0;
}

// Looks for the figures in a fixed order: the mode entry's own weapon, then the weapon of the item
// loaded in the entry's provider if it has an influencer, then the item's own weapon. A negative
// mode means the current one. The result is a reference into one of these items, so it must not be
// kept beyond them.
const CItemWeapon& GetEffectStats(const CItem* item, int mode)
{
    if (!item)
        return DefaultStats();
    if (!item->HasModes())
        return item->GetWeapon();
    const CItemModes& modes = item->GetModes();
    const CItemModeEntry* entry = mode < 0 ? modes.GetCurrentMode() : modes.GetMode(mode);
    if (entry) {
        if (const CItemWeapon* weapon = entry->GetWeapon())
            return *weapon;
        const CItem* provider = entry->item ? entry->item : item;
        if (const CItem* loaded = provider->GetLoadedItem())
            if (loaded->GetWeapon().GetInfluencer())
                return loaded->GetWeapon();
    }
    return item->GetWeapon();
}

int GetEffectDamageType(const CItem* item)
{
    int kind = GetEffectStats(item).GetDamageKind();
    // Kind 1 leaves the choice to the loaded item; with nothing loaded the kind becomes 0. This is
    // followed one step only: a loaded item that is itself of kind 1 is not searched further.
    if (kind == 1) {
        const CItemModeEntry* entry = item && item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
        const CItem* provider = entry && entry->item ? entry->item : item;
        const CItem* loaded = provider ? provider->GetLoadedItem() : nullptr;
        kind = loaded ? GetEffectStats(loaded).GetDamageKind() : 0;
    }
    return DamageTypeIndex(kind);
}

// The share of the effect that arrives at the distance; a negative value means out of reach and
// makes ApplyBlastToUnit skip the unit. A radius of 0 or less reaches any distance for the
// fragment and constant areas.
float BlastFactor(int area, float radius, float distance)
{
    switch (area) {
    case AREA_TARGET:
        return 1.0f;
    case AREA_FRAGMENT:
        if (radius <= 0.0f || distance < radius)
            return 1.0f;
        // A thin band outside the radius still gets a little. With radius 4 and distance 4.5 the
        // factor is (1 - 0.5) / 4 x 0.25 = 0.03125; it starts at 0.0625 on the radius and nears 0
        // at distance 5.
        if (distance < 1.25f * radius)
            return (0.25f * radius - (distance - radius)) / radius * 0.25f;
        return -1.0f;
    case AREA_CONSTANT:
        return radius <= 0.0f || distance <= radius ? 1.0f : -1.0f;
    default:
        return -1.0f;
    }
}

bool ModeKnocksDown(const CItem* item)
{
    // These are the same two effects ExplodeAt accepts.
    const int effect = GetEffectStats(item).GetEffect(false);
    return effect == EFFECT_EXPLOSION || effect == EFFECT_EXPLOSION_8;
}

const char* EquipmentName(const CItem* item)
{
    // Never returns null, because CreateGroundEffect passes the result to strcmp. The pointer
    // leads into the record's own string.
    const Equipment* record = item ? item->GetRecord() : nullptr;
    return record ? record->name.c_str() : "";
}

}   // namespace itemeffects

using namespace itemeffects;

namespace {

// The damage-type row the effects read; row 0 for an index beyond the table.
const CDmgTypeRecord* DamageRow(int index)
{
    if (!g_GameConfigDB)
        return nullptr;
    const std::vector<CDmgTypeRecord>& rows = g_GameConfigDB->dmgTypeTable.Records();
    if (rows.empty())
        return nullptr;
    // Null is left for a missing database or an empty table; the caller then uses damage parts of
    // 0.
    return index >= 0 && size_t(index) < rows.size() ? &rows[size_t(index)] : &rows[0];
}

bool IsLivingPlaced(const CTactUnit& unit)
{
    return unit.IsPlaced() && unit.IsAlive();
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// The effects
// ---------------------------------------------------------------------------------------------

CItemEffects::CItemEffects() : m_rules(std::make_unique<CEffectResolution>()) {}

// Defined here, where CEffectResolution is a complete type, as the unique_ptr needs that to delete
// it.
CItemEffects::~CItemEffects() = default;

IHitResolution& CItemEffects::Resolution()
{
    // A resolution set from outside takes precedence over the built-in rules made in the
    // constructor.
    return m_resolution ? *m_resolution : *m_rules;
}

void CItemEffects::ApplyToUnit(CTactUnit* user, const CItem& item, CTactUnit& target, float factor, int a, int b,
                               int c)
{
    // Read before resolving, so that only the change is counted: a unit going from health state 1
    // to 2 is reported, one already at 2 is not reported again.
    const bool able = target.GetHealthState() <= 1 && !target.dead;
    Resolution().Resolve(user, item, target, factor, a, b, c);
    // A unit this use took out of action counts for its user in the mission's statistics.
    if (user && able && (target.GetHealthState() >= 2 || target.dead))
        if (IUnitStatistics* statistics = CTactUnit::GetStatistics())
            statistics->Incapacitated(user->GetId(), target.GetId());
}

void CItemEffects::ApplyAreaOfUse(CTactUnit& user, const CItem& item, int a, int b)
{
    const CItemWeapon& stats = GetEffectStats(&item);
    const int area = stats.GetAreaKind(false);
    if (area == AREA_OWNER) {
        // The owner gets fixed arguments; a and b are used only for the areas below.
        ApplyToUnit(&user, item, user, 1.0f, 0, 1, 4);
        return;
    }
    if (area != AREA_VISIBILITY && area != AREA_VIS_ENEMY && area != AREA_VIS_FRIEND && area != AREA_ALL)
        return;
    if (!m_units)
        return;
    // Radius and origin are read once, so that nothing a resolution does to the user shifts the
    // reach for the units after it.
    const float radius = stats.GetRadiusPercent(false);
    const Vector3 origin = user.GetWorldPosition();
    // The list may not change while the units are resolved one by one; ids are stable.
    for (int id = 0; id < m_units->GetUnitCount(); ++id) {
        CTactUnit* unit = m_units->GetUnit(id);
        if (!unit || !IsLivingPlaced(*unit))
            continue;
        // AREA_ALL skips the sight and relation tests, but the radius below still limits it. The
        // user is not left out of the loop.
        if (area != AREA_ALL) {
            if (!unit->visibility.IsSeenByUnit(user.GetId(), CVisibilityManager::ANY_MODE))
                continue;
            if (area == AREA_VIS_ENEMY && !user.IsHostileToUnit(*unit))
                continue;
            if (area == AREA_VIS_FRIEND && !user.HasRelation0ToUnit(*unit))
                continue;
        }
        // A radius of 0 or less sets no limit, and a unit exactly on the radius is reached.
        if (radius > 0.0f && origin.Distance(unit->GetWorldPosition()) > radius)
            continue;
        ApplyToUnit(&user, item, *unit, 1.0f, a, b, 4);
    }
}

// A single-target item acts on the target directly. For the two blast areas the target only
// supplies the point of the explosion, and a, b and c are not used. Other area kinds do nothing
// here.
void CItemEffects::ApplyHit(CTactUnit& user, const CItem& item, CTactUnit& target, int a, bool b, int c)
{
    const int area = GetEffectStats(&item).GetAreaKind(false);
    if (area == AREA_TARGET) {
        // A c of 2 knocks the target down whatever the effect; otherwise it takes both b and an
        // explosive effect. This comes before the damage is resolved.
        if (m_units && ((b && ModeKnocksDown(&item)) || c == 2))
            m_units->KnockDown(target.GetId(), user.GetWorldPosition(), 1.0f, false);
        // The order changes here: the flag b is passed first as 1 or 0, and a second.
        ApplyToUnit(&user, item, target, 1.0f, b ? 1 : 0, a, c);
    } else if (area == AREA_FRAGMENT || area == AREA_CONSTANT) {
        ExplodeAt(&user, item, target.GetWorldPosition());
    }
}

void CItemEffects::ExplodeAt(CTactUnit* user, const CItem& item, const Vector3& point)
{
    const CItemWeapon& stats = GetEffectStats(&item);
    const int effect = stats.GetEffect(false);
    if (effect != EFFECT_EXPLOSION && effect != EFFECT_EXPLOSION_8)
        return;
    const float radius = stats.GetRadiusPercent(false);
    // The limits below keep the cast inside the int range, outside which it is undefined. NaN
    // fails both comparisons and gives 0, and fractions are cut off: 37.9 becomes 37.
    const float strength = stats.GetStrength(false);
    // Strength is a damage figure; one beyond the int range is no damage anyone can mean.
    const int damage = strength > -2.0e9f && strength < 2.0e9f ? int(strength) : 0;
    // Without a radius the point plays no part: the damage goes through the callback, which needs
    // a user.
    if (radius > 0.0f) {
        if (m_nodes)
            m_nodes->ApplyExplosionAt(point, damage, radius);
    } else if (user && damageShotNode) {
        damageShotNode(*user, damage);
    }
}

void CItemEffects::CreateGroundEffect(CTactUnit* user, const CItem& item, const SFieldId& field)
{
    const CItemWeapon& stats = GetEffectStats(&item);
    const int effect = stats.GetEffect(false);
    const float radius = stats.GetRadiusPercent(false);
    const bool fragment = stats.GetAreaKind(false) == AREA_FRAGMENT;
    const int ticks = stats.GetUseTicks(true);
    const float strength = stats.GetStrength(false);
    switch (effect) {
    case EFFECT_EXPLOSION: {
        CPlatformMng* platforms = m_units ? m_units->GetPlatforms() : nullptr;
        Vector3 position(0.0f, 0.0f, 0.0f);
        // The explosion needs a world point, so a field the platforms cannot place gets none.
        if (platforms && platforms->GetFieldPosition(field, position))
            ExplodeAt(user, item, position);
        return;
    }
    case EFFECT_FIRE_OR_ACID: {
        if (!m_areas)
            return;
        const CDmgTypeRecord* row = DamageRow(GetEffectDamageType(&item));
        // Each part is the row's share times the strength: a share of 0.5 at strength 40 gives 20.
        // Without a row the area is still made, with parts of 0.
        const float perm = row ? row->dmgPerm * strength : 0.0f;
        const float temp = row ? row->dmgTemp * strength : 0.0f;
        const float stun = row ? row->dmgStun * strength : 0.0f;
        const char* name = EquipmentName(&item);
        bool acid = false;
        // The whole name must match, case included, so renaming one of these items in its
        // equipment record turns its acid into fire.
        for (const char* acidName : ACID_ITEMS)
            acid = acid || std::strcmp(name, acidName) == 0;
        if (acid)
            m_areas->AddAcid(field, radius, fragment, ticks, perm, temp, stun);
        else
            m_areas->AddFire(field, radius, fragment, ticks, perm, temp, stun);
        return;
    }
    case EFFECT_SMOKE:
        // Smoke takes the strength as it is, without a damage row.
        if (m_areas)
            m_areas->AddSmoke(field, radius, fragment, ticks, strength, stats.GetDetectionKind());
        return;
    default:
        return;
    }
}

void CItemEffects::ApplyBlastToUnit(CTactUnit* user, const CItem& item, CTactUnit& target, const Vector3& point,
                                    int a, int b)
{
    const CItemWeapon& stats = GetEffectStats(&item);
    const float factor =
        BlastFactor(stats.GetAreaKind(false), stats.GetRadiusPercent(false), point.Distance(target.GetWorldPosition()));
    // Only a negative factor means out of reach; a small one from the outer fragment band is still
    // resolved.
    if (factor < 0.0f)
        return;
    ApplyToUnit(user, item, target, factor, a, b, 4);
}

float CItemEffects::GetEffectSkillFactor(CTactUnit& unit) const
{
    // Status effects that scale the factor do not exist yet: their combined value is 1.
    return unit.GetCharacter().GetSkillFactor(11, 1);
}

void CItemEffects::ApplyBlastToUnit(CTactUnit& user, CTactUnit& unit, const Vector3& centre, int hits)
{
    // Takes the item from the user's hand at the time of the call; with none there, the unit is
    // left alone.
    if (const CItem* item = user.GetHandItem(2, 0, true))
        ApplyBlastToUnit(&user, *item, unit, centre, 0, hits);
}

void CItemEffects::PlaceItem(CTactUnit& user, std::unique_ptr<CItem> item, const SFieldId& field, int side, float factor)
{
    (void)user;
    // Ownership passes to the placed-item manager. If none is set, the item is destroyed when the
    // call ends.
    if (m_placed && item)
        m_placed->PlaceItem(field, std::move(item), side, factor);
}
