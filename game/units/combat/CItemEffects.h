#pragma once

// What an item does when it takes effect: whom a weapon, grenade, rocket, medikit or mine reaches
// and with what strength. The figures come from the effect record of the item's current mode (its
// weapon stats); every unit reached goes to the hit resolution, damage to destructible scene
// objects to the node-information manager, and lasting fire, acid and smoke to the influence-area
// solver. The unit, the slow projectile and the placed-item manager call it. Missing managers make
// the part of an effect that needs them do nothing. Main thread, inside the tactical tick.

#include "animation/velk/SFieldId.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/math/Vector3.h"

#include <functional>
#include <memory>

class CInfluenceAreaSolver;
class CItem;
class CItemWeapon;
class CNodesInfoMng;
class CPlacedItemManager;
class CUnitMng;

namespace itemeffects {

// Effect target kinds ("area").
enum EffectArea
{
    AREA_TARGET = 1,
    AREA_CONE = 2,
    AREA_FRAGMENT = 3,
    AREA_CONSTANT = 4,
    AREA_VISIBILITY = 5,
    AREA_OWNER = 6,
    AREA_VIS_ENEMY = 7,
    AREA_VIS_FRIEND = 8,
    AREA_ALL = 9
};

// Influence kinds ("effect").
enum EffectKind
{
    EFFECT_EXPLOSION = 1,
    EFFECT_FIRE_OR_ACID = 2,
    EFFECT_EXPLOSION_8 = 8,
    EFFECT_SMOKE = 14
};

// The damage-type row of a damage kind (2 -> 2, 3 -> 4, 4 -> 3, 13 -> 6, 15 -> 1, ...); 0 for
// kinds without a row of their own.
int DamageTypeIndex(int damageKind);
// The weapon stats that describe the item's effect in a mode (-1 the current one): a weapon
// mode's own, else those of the item loaded into the mode's item, else the item's own. Without an
// item, one shared default of zero figures, which nothing may change.
const CItemWeapon& GetEffectStats(const CItem* item, int mode = -1);
// The damage-type row of the item's effect: its own damage kind, or for kind 1 ("Ammo") the kind
// of the item loaded into it (0 when none is loaded).
int GetEffectDamageType(const CItem* item);
// The share of a blast a unit at distance d takes by the area kind and radius: 1.0 inside (or with
// no radius), a fragment blast's fall-off to 0 at 1.25 x the radius; -1 when it is not reached.
float BlastFactor(int area, float radius, float distance);
// Whether the item's current mode knocks a unit it hits down: its effect is an explosion.
bool ModeKnocksDown(const CItem* item);
// The item's Equipment name; empty without a record.
const char* EquipmentName(const CItem* item);

}   // namespace itemeffects

// How a use of an item is resolved on one unit (damage, armour, parts hit, status effects,
// messages). The effects use the combat rules' resolution (CEffectResolution) unless another is set.
class IHitResolution
{
public:
    virtual ~IHitResolution() = default;
    virtual void Resolve(CTactUnit* user, const CItem& item, CTactUnit& target, float factor, int a, int b,
                         int c) = 0;
};

class CItemEffects : public IUnitItemEffects
{
public:
    CItemEffects();
    ~CItemEffects() override;
    CItemEffects(const CItemEffects&) = delete;
    CItemEffects& operator=(const CItemEffects&) = delete;

    // The managers the effects reach (not owned; any may be null).
    void SetServices(CUnitMng* units, CNodesInfoMng* nodes, CInfluenceAreaSolver* areas)
    {
        m_units = units;
        m_nodes = nodes;
        m_areas = areas;
    }
    // Where the units' placed items (mines) go (not owned); without one a placed item is let go.
    void SetPlacedItems(CPlacedItemManager* placed) { m_placed = placed; }
    // The hit resolution (not owned); null goes back to the combat rules' own.
    void SetHitResolution(IHitResolution* resolution) { m_resolution = resolution; }
    // What the scene object that the user's shot hit takes from an explosion without a radius;
    // without one nothing is damaged.
    std::function<void(CTactUnit& user, int strength)> damageShotNode;

    // Resolves the item's current mode on the target with the factor.
    void ApplyToUnit(CTactUnit* user, const CItem& item, CTactUnit& target, float factor, int a, int b, int c);
    // A use that needs no projectile (medikits, scanners, psionic items), by the effect's area.
    void ApplyAreaOfUse(CTactUnit& user, const CItem& item, int a, int b);
    // A direct hit: a single target may be knocked down, then resolved; a fragment or constant
    // effect explodes at the target instead.
    // (The unit calls it with a = rounds hit, b = special hit, c = hard point.)
    void ApplyHit(CTactUnit& user, const CItem& item, CTactUnit& target, int a, bool b, int c) override;
    // Damage to destructible scene objects: within the radius, else the object the user's shot
    // hit. Only explosion effects (1 and 8) do anything.
    void ExplodeAt(CTactUnit* user, const CItem& item, const Vector3& point);
    // The lasting effect on the ground round a field: explosion, fire or acid, or smoke.
    void CreateGroundEffect(CTactUnit* user, const CItem& item, const SFieldId& field);
    // A blast from the point as it reaches the target (fall-off by the area kind).
    void ApplyBlastToUnit(CTactUnit* user, const CItem& item, CTactUnit& target, const Vector3& point, int a,
                          int b);
    // The unit's resistance factor for the hit resolution: the skill factor of its skill 11.
    float GetEffectSkillFactor(CTactUnit& unit) const;

    // --- the unit's calls --------------------------------------------------------------------
    // A blast the user sets off on itself: the item it holds in the right hand is the explosive.
    void ApplyBlastToUnit(CTactUnit& user, CTactUnit& unit, const Vector3& centre, int hits) override;
    // A use without a point: no special hit, one round, as the user's own use is resolved.
    void ApplyAreaOfUse(CTactUnit& user, const CItem& item) override { ApplyAreaOfUse(user, item, 0, 1); }
    void ExplodeAt(CTactUnit& user, const CItem& item, const Vector3& point) override
    {
        ExplodeAt(&user, item, point);
    }
    void CreateGroundEffect(CTactUnit& user, const CItem& item, const SFieldId& field) override
    {
        CreateGroundEffect(&user, item, field);
    }
    void PlaceItem(CTactUnit& user, std::unique_ptr<CItem> item, const SFieldId& field, int side,
                   float factor) override;
    void ApplyItemAtPoint(CTactUnit* source, const CItem& item, CTactUnit& target, const Vector3& point,
                          bool critical, int hits) override
    {
        ApplyBlastToUnit(source, item, target, point, critical ? 1 : 0, hits);
    }
    void ApplyPointEffect(CTactUnit* source, const CItem& item, const Vector3& point) override
    {
        ExplodeAt(source, item, point);
    }
    void ApplyFieldEffect(CTactUnit* source, const CItem& item, const SFieldId& field) override
    {
        CreateGroundEffect(source, item, field);
    }

private:
    IHitResolution& Resolution();

    CUnitMng* m_units = nullptr;
    CNodesInfoMng* m_nodes = nullptr;
    CInfluenceAreaSolver* m_areas = nullptr;
    CPlacedItemManager* m_placed = nullptr;
    IHitResolution* m_resolution = nullptr;
    std::unique_ptr<IHitResolution> m_rules;
};
