/*
 * Turns the use of an item on a unit into a list of effect entries, rolls each entry, applies
 * those that succeed and writes the results to the log. AddEffectOutcomes picks a builder by the
 * item's effect number, and the builder appends entries holding chances, amounts and a utility
 * value without changing the target. RollEffectEntries is the step that changes units, and
 * ReportEffectEntry reads the success flag and applied total it leaves behind, so the order is
 * build, roll, report. ResolveItemOnUnit runs all three at once, while the separate functions let
 * a caller build a prediction and stop there.
 */
#include "game/units/combat/EffectResolution.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Skill factors of the effects use the base 1.125.
constexpr int SKILL_FACTOR_KIND = 0;
// Psi power is used on both sides: the source's factor strengthens psi effects and the target's is
// the base of its resistance. The enemy skill scales direct damage, the medical skill healing and
// antidotes.
constexpr int SKILL_PSI_POWER = 11;
constexpr int SKILL_ENEMY = 12;
constexpr int SKILL_MEDICAL = 13;

// Kinds come from the item's effect record, types are what DamageTypeIndex makes of them, and the
// two scales must not be mixed: 10 means no damage as a kind but psi as a type.
constexpr int DAMAGE_KIND_AMMO = 1;
constexpr int DAMAGE_KIND_NONE = 10;
constexpr int DAMAGE_TYPE_PSI = 10;
constexpr int DAMAGE_TYPE_MEDIC = 12;

// The healer's abilities.
constexpr int ABILITY_HEAL_STUN = 5;
constexpr int ABILITY_CURE = 9;
constexpr int ABILITY_HEAL_PERMANENT = 10;
constexpr int ABILITY_STABILIZATION = 11;
constexpr int ABILITY_REVIVE = 12;

// Compared with the health state to decide whether a healer's stabilisation applies.
constexpr int HEALTH_INCAPACITATED = 2;

// The effect record of the item's mode; its damage kind following "Ammo" to the loaded item.
const CItemWeapon& Stats(const CItem& item, int mode)
{
    return itemeffects::GetEffectStats(&item, mode);
}

int DamageKind(const CItem& item, int mode)
{
    // A mode below 0 stands for the item's current mode, here and in the lookup of the mode entry
    // below.
    int kind = Stats(item, mode).GetDamageKind();
    if (kind == DAMAGE_KIND_AMMO) {
        const CItemModeEntry* entry = nullptr;
        if (item.HasModes())
            entry = mode < 0 ? item.GetModes().GetCurrentMode() : item.GetModes().GetMode(mode);
        // The ammunition belongs to the mode's own item when the entry has one, such as a part
        // with its own load, otherwise to the item itself.
        const CItem* provider = entry && entry->item ? entry->item : &item;
        const CItem* loaded = provider->GetLoadedItem();
        // The lookup goes one step only, and nothing loaded gives kind 0 rather than
        // DAMAGE_KIND_NONE, so the builders do not drop the effect for lack of ammunition.
        kind = loaded ? itemeffects::GetEffectStats(loaded).GetDamageKind() : 0;
    }
    return kind;
}

int DamageType(const CItem& item, int mode)
{
    return itemeffects::DamageTypeIndex(DamageKind(item, mode));
}

// The permanent, temporary and stun shares of a damage type; none without the table.
struct SShares
{
    float perm = 0.0f;
    float temp = 0.0f;
    float stun = 0.0f;
};
SShares Shares(int damageType)
{
    // Without a damage table a hit is lasting damage all through.
    SShares s;
    // Set before the early returns, so a missing or empty table leaves 1, 0, 0; a table row
    // overwrites all three.
    s.perm = 1.0f;
    if (!g_GameConfigDB)
        return s;
    // A type beyond the table reads its first row, as the item effects do.
    const std::vector<CDmgTypeRecord>& rows = g_GameConfigDB->dmgTypeTable.Records();
    if (rows.empty())
        return s;
    const CDmgTypeRecord& row = damageType >= 0 && size_t(damageType) < rows.size() ? rows[size_t(damageType)] : rows[0];
    s.perm = row.dmgPerm;
    s.temp = row.dmgTemp;
    s.stun = row.dmgStun;
    return s;
}

CCharacter* CharacterOf(const CTactUnit& unit)
{
    // The cast is needed to reach the strategic unit from a const unit; nothing is changed through
    // it here. Callers must expect null when there is no strategic unit.
    CStratUnit* s = const_cast<CTactUnit&>(unit).GetStratUnit();
    return s ? s->GetCharacter() : nullptr;
}

CUnitHealth* HealthOf(const CTactUnit& unit)
{
    CCharacter* c = CharacterOf(unit);
    return c ? &c->health : nullptr;
}

bool HasAbility(const CTactUnit* unit, int ability)
{
    const CCharacter* c = unit ? CharacterOf(*unit) : nullptr;
    return c && c->trainings.HasAbility(ability);
}

bool IsDead(const CTactUnit& unit)
{
    // Either sign is enough, so a unit already flagged dead counts as dead whatever IsAlive
    // answers.
    return unit.dead || !unit.IsAlive();
}

float SkillFactor(CTactUnit* unit, int skill)
{
    // Without a unit the factor is a neutral 1, so effects that have no source keep their plain
    // strength.
    return unit ? unit->GetCharacter().GetSkillFactor(skill, SKILL_FACTOR_KIND) : 1.0f;
}

float DamageFactor(CTactUnit& unit, int damageType)
{
    // A multiplier on strength: 0.5 halves what gets through. Healing and the psi chances use it
    // as well as damage.
    return unit.GetCharacter().GetArmourCoeff(damageType);
}

// p = f^2 / (1 + f^2); 0 for a value that is not finite.
float SquaredOdds(float f)
{
    // f = 1 gives 0.5 and f = 3 gives 0.9; the sign of f is lost in the square. An infinite f
    // would make this infinity over infinity, so the next line answers 1 for it and 0 for NaN.
    const float p = f * f / (1.0f + f * f);
    return std::isfinite(p) ? p : (std::isinf(f) ? 1.0f : 0.0f);
}

// A new entry with what every builder copies into it.
SEffectEntry Entry(int kind, CTactUnit& target, float outcomeChance, bool critical, int repeats, int pellets,
                   CTactUnit* source)
{
    SEffectEntry e;
    e.target = &target;
    e.kind = kind;
    e.outcomeChance = outcomeChance;
    e.critical = critical;
    e.repeats = repeats;
    // At least 1, since the roll later divides the amount by this number.
    e.pellets = std::max(1, pellets);
    e.source = source;
    return e;
}

// The worth of damage g to the target for the AI; false when the target gets no entry (dead).
bool DamageUtility(const CTactUnit& target, float g, float& utility)
{
    const CUnitHealth* health = HealthOf(target);
    const int hp = health ? health->GetHitPoints() : 0;
    if (hp > 0) {
        // Harm is negative, as a percentage of the hit points left: 15 damage to a target with 60
        // gives -25. More than -100 in size means more damage than the target has left.
        utility = -100.0f * g / float(hp);
        return true;
    }
    // Without hit points there is nothing to divide by, so a stunned or unconscious target gets a
    // small fixed worth. In other states the callers add no damage or burn entry.
    const int state = health ? health->GetState() : 0;
    if (state == CUnitHealth::STATE_STUNNED) {
        utility = -2.0f;
        return true;
    }
    if (state == CUnitHealth::STATE_UNCONSCIOUS) {
        utility = -1.0f;
        return true;
    }
    return false;
}

// The chance that a psi effect of strength A takes hold: 1 - 2^-(factor x P x A / (R x 10)). A
// resistance of 0 or less cannot divide: any push succeeds, none does nothing.
float PsiChance(float factor, float power, float amount, float resistance)
{
    // With factor 1, power 2, amount 50 and resistance 10 the push is 100, the exponent 100 / (10
    // x 10) = 1 and the chance 0.5; doubling the push gives 0.75.
    const float push = factor * power * amount;
    if (!(resistance > 0.0f))
        return push > 0.0f ? 1.0f : 0.0f;
    const float p = 1.0f - std::exp2(-(push / (resistance * 10.0f)));
    return std::isfinite(p) ? p : 0.0f;
}

int Truncated(float v)
{
    // Converting a float outside int's range is undefined in C++, so such values are clamped
    // first. The negated test also catches NaN, which becomes 0.
    if (!(v > -2147483648.0f))
        return std::isnan(v) ? 0 : INT32_MIN;
    // The constant rounds up to 2^31 as a float, so a value below it always fits an int.
    return v < 2147483647.0f ? int(v) : INT32_MAX;
}

int Rounded(float v)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return Truncated(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

// Indexed by the entry's kind, as is the failure table. Both need 17 places in the same order,
// because ReportEffectEntry checks the kind against 0 to 16 only. A null key means that outcome
// writes no log line.
const char* const SUCCESS_KEYS[17] = {nullptr,           "UNIT_HIT",         "UNIT_HEALED",       nullptr,
                                      "UNIT_PARALYZED",  "UNIT_POISONED",    "UNIT_CONFUSED",     "UNIT_PANICKED",
                                      "UNIT_BLINDED",    nullptr,            "UNIT_UNPARALYZED",  "UNIT_UNPOISONED",
                                      "UNIT_UNCONFUSED", nullptr,            "UNIT_UNPANICKED",   "UNIT_UNBLINDED",
                                      "UNIT_STABILISED"};
// Kind 1 has a success text but none here, so a hit that fails its roll is not logged by this
// code.
const char* const FAILURE_KEYS[17] = {nullptr,
                                      nullptr,
                                      "UNIT_NOT_HEALED",
                                      nullptr,
                                      "UNIT_NOT_PARALYZED",
                                      "UNIT_NOT_POISONED",
                                      "UNIT_NOT_CONFUSED",
                                      "UNIT_NOT_PANICKED",
                                      "UNIT_NOT_BLINDED",
                                      nullptr,
                                      "UNIT_NOT_UNPARALYZED",
                                      "UNIT_NOT_UNPOISONED",
                                      "UNIT_NOT_UNCONFUSED",
                                      nullptr,
                                      "UNIT_NOT_UNPANICKED",
                                      "UNIT_NOT_UNBLINDED",
                                      "UNIT_NOT_STABILISED"};

bool IsPlayerSquadUnit(const CTactUnit* unit)
{
    const SUnitSquad* squad = unit ? unit->GetSquad() : nullptr;
    return squad && squad->playerControlled;
}

void ApplyOnce(SEffectEntry& e, float x)
{
    CTactUnit& target = *e.target;
    CAuraManager& auras = target.GetAuras();
    // The amount of one repeat. The parts are scaled by the same x below, so the total and its
    // shares stay in step.
    const float amount = e.amount * x;
    switch (e.kind) {
    case SEffectEntry::HIT:
        // Summed over the repeats for the log line. Kinds that end an effect leave it at 0.
        e.applied += amount;
        // Done even when the target has no health record and takes no damage.
        target.RememberAttacker(e.source);
        if (CUnitHealth* health = HealthOf(target))
            health->AddFractionalDamage(e.permPart * x, e.tempPart * x, e.stunPart * x);
        break;
    case SEffectEntry::HEAL:
        e.applied += amount;
        if (CUnitHealth* health = HealthOf(target)) {
            // Each share is rounded on each repeat: 2.4 takes off 2 and 2.5 takes off 3. The
            // applied total sums the unrounded amounts, so the two can differ.
            health->ReduceDamage(CUnitHealth::PERMANENT, Rounded(e.permPart * x));
            health->ReduceDamage(CUnitHealth::TEMPORARY, Rounded(e.tempPart * x));
            health->ReduceDamage(CUnitHealth::STUN, Rounded(e.stunPart * x));
        }
        break;
    case SEffectEntry::BURNING:
        e.applied += amount;
        // Each repeat takes a free key, so several fires burn side by side instead of replacing
        // one another. The parts are already per tick, as the builder divided them.
        auras.burning.Add(auras.burning.FirstFreeKey(), e.permPart * x, e.tempPart * x, e.stunPart * x, false,
                          e.duration);
        break;
    case SEffectEntry::PARALYSIS:
        e.applied += amount;
        // The chance the entry was rolled with is handed on together with the strength, as it is
        // for confusion.
        auras.paralyzed.Start(e.duration, amount, e.successChance);
        break;
    case SEffectEntry::POISON:
        e.applied += amount;
        auras.poisoned.Start(e.duration, e.permPart * x, e.tempPart * x, e.stunPart * x);
        break;
    case SEffectEntry::CONFUSION:
        e.applied += amount;
        auras.confused.Start(e.duration, amount, e.successChance);
        break;
    case SEffectEntry::PANIC:
        e.applied += amount;
        auras.panicked.Start(amount, false, e.duration);
        break;
    case SEffectEntry::BLINDNESS:
        e.applied += amount;
        auras.blinded.Add(auras.blinded.FirstFreeKey(), amount, false, e.duration);
        break;
    case SEffectEntry::SKILL_INFLUENCE:
        e.applied += amount;
        // The caster is passed as a flag and an id; without a source the id is 0 and the flag
        // tells that it does not count.
        auras.skillBonused.Add(auras.skillBonused.FirstFreeKey(), e.skill, amount, false, e.duration,
                               e.source != nullptr, e.source ? e.source->GetId() : 0);
        break;
    case SEffectEntry::END_PARALYSIS:
        auras.paralyzed.End();
        break;
    case SEffectEntry::END_POISON:
        auras.poisoned.End();
        break;
    case SEffectEntry::END_CONFUSION:
        auras.confused.End();
        break;
    case SEffectEntry::END_MIND_CONTROL:
        auras.controlled.End();
        break;
    case SEffectEntry::END_PANIC:
        auras.panicked.Clear();
        break;
    case SEffectEntry::END_BLINDNESS:
        auras.blinded.Cure();
        break;
    case SEffectEntry::STABILISATION:
        // A duration of -1 is passed on as a flag of its own as well as in the duration argument.
        auras.stabilised.Add(auras.stabilised.FirstFreeKey(), e.duration == -1, e.duration);
        break;
    default:
        break;
    }
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Values the builders read
// ---------------------------------------------------------------------------------------------

float DifficultyDamageFactor(const CTactUnit& target)
{
    // Stands in when the unit has no manager or the manager no game, so the factors can be read
    // without a mission.
    static const CDifficultyDamage defaults;
    const CUnitMng* units = target.GetUnitMng();
    CTactGame* game = units ? units->GetGame() : nullptr;
    const CDifficultyDamage& factors = game ? game->GetDifficultyDamage() : defaults;
    // Hostility is tested first, so a hostile unit gets the enemy factor whatever its other
    // relation. A unit that is neither hostile nor of relation 1 gets the friend factor.
    if (target.IsHostileToPlayer())
        return factors.GetEnemyFactor();
    if (target.HasRelation1ToPlayer())
        return 1.0f;
    return factors.GetFriendFactor();
}

float PsiResistance(CTactUnit& unit)
{
    CAuraManager& auras = unit.GetAuras();
    float r = unit.GetCharacter().GetSkillFactor(SKILL_PSI_POWER, SKILL_FACTOR_KIND);
    if (auras.leadershipped.IsActive())
        r += auras.leadershipped.SumStrength();
    if (auras.psiProtected.IsActive())
        r *= auras.psiProtected.Product();
    // Nothing keeps this above 0; PsiChance and AddPanicOutcome each handle a resistance they
    // cannot divide by.
    return r;
}

// ---------------------------------------------------------------------------------------------
// The builders
// ---------------------------------------------------------------------------------------------

void AddEffectOutcomes(const CItem& item, int modeIndex, float outcomeChance, bool critical, int timeCost,
                       CTactUnit* source, CTactUnit* target, float weight, SActionPrediction& result, int bodyPart,
                       int repeats)
{
    (void)timeCost;
    // The negated comparison also turns away a NaN chance, not only one below a thousandth.
    if (!target || !(outcomeChance >= 0.001f))
        return;
    // The effect is read from the given mode. The poison and confusion builders then read their
    // figures from the current mode, whatever index is passed here.
    const int effect = Stats(item, modeIndex).GetEffect(false);
    // Every builder but the heal passes over the dead.
    if (effect != 4 && IsDead(*target))
        return;
    switch (effect) {
    case 1:
        AddDamageOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, bodyPart, repeats);
        break;
    case 2:
        AddBurnOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 4:
        AddHealOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 5:
        AddCureOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 6:
        AddAntidoteOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 7:
        AddBlindOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 8:
        AddPoisonOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 9:
        AddConfuseOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 11:
        AddParalyzeOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    case 12:
        AddSkillInfluenceOutcome(item, modeIndex, outcomeChance, critical, source, *target, weight, result, repeats);
        break;
    default:
        // These numbers yield an entry that changes nothing on the target. Numbers without a case
        // and outside this range, such as 0 and 3, yield no entry.
        if (effect == 10 || (effect >= 13 && effect <= 30))
            AddMarkerOutcome(outcomeChance, critical, *target, result, repeats);
        break;
    }
}

void AddDamageOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                      CTactUnit& target, float weight, SActionPrediction& result, int bodyPart, int repeats)
{
    if (DamageKind(item, modeIndex) == DAMAGE_KIND_NONE)
        return;
    const CItemWeapon& stats = Stats(item, modeIndex);
    const int d = DamageType(item, modeIndex);
    float e = stats.GetStrength(false) * weight;
    if (source) {
        // Without a source neither the skill nor a caster's bonus applies, and the strength stays
        // as the item gives it.
        e *= SkillFactor(source, SKILL_ENEMY);
        for (const DamageBonus& bonus : target.GetAuras().dmgBonused.damageBonuses)
            if (bonus.casterId == source->GetId()) {
                // Only the first bonus by this source counts; bonuses other units cast on the
                // target are passed over.
                e *= bonus.strength;
                break;
            }
    }
    // Strength 20 with a skill factor of 1.2 and an armour factor of 0.5 gives 12. A critical hit
    // makes that 36, and the difficulty factor is applied last.
    float g = e * DamageFactor(target, d);
    // A critical hit on body part 0 is tripled once, not twice.
    if (critical || bodyPart == 0)
        g *= 3.0f;
    g *= DifficultyDamageFactor(target);

    const SShares s = Shares(d);
    float perm = g * s.perm, temp = g * s.temp, stun = g * s.stun;
    // Shares of 10, 4 and 2 become 0, 10 and 6, so the sum stays the same. The temporary share
    // must move to stun before it is overwritten by the permanent one.
    if (bodyPart == 1) {
        // An arm takes no lasting harm: the permanent share becomes temporary, the temporary stun.
        stun += temp;
        temp = perm;
        perm = 0.0f;
    }
    // Called before the returns below, so the target may panic even when no hit entry follows. Its
    // entry also precedes the hit in the list and is rolled first.
    AddPanicOutcome(g, source, target, result);
    if (d == DAMAGE_TYPE_MEDIC)
        return;
    SEffectEntry hit = Entry(SEffectEntry::HIT, target, outcomeChance, critical, repeats, stats.GetPellets(), source);
    hit.successChance = 1.0f;
    hit.amount = g;
    hit.permPart = perm;
    hit.tempPart = temp;
    hit.stunPart = stun;
    if (!DamageUtility(target, g, hit.utility))
        return;
    result.entries.push_back(hit);
}

void AddPanicOutcome(float damage, CTactUnit* source, CTactUnit& target, SActionPrediction& result)
{
    // Only a target with an active vividImaged aura can be frightened by damage, and only when the
    // damage has a source.
    if (!source || !target.GetAuras().vividImaged.IsActive())
        return;
    const CUnitHealth* health = HealthOf(target);
    const int maximum = health ? health->GetMaxHitPoints() : 0;
    const float resistance = PsiResistance(target);
    // Without hit points or resistance to divide by there is no measure of the fright.
    if (maximum <= 0 || !(resistance > 0.0f))
        return;
    // Damage of 25 to a target with 100 maximum hit points, a psi factor of 1, a resistance of 2
    // and a source skill of 1 gives 0.25 x 0.5 x 8 = 1, a chance of 0.5.
    const float b = damage / float(maximum) * (DamageFactor(target, DAMAGE_TYPE_PSI) / resistance) *
                    SkillFactor(source, SKILL_PSI_POWER) * 8.0f;
    const float p = b * b / (b * b + 1.0f);
    // Chances of 5 percent or less are dropped, which keeps tiny damage from filling the list with
    // entries; NaN is dropped too.
    if (!(p > 0.05f))
        return;
    // One repeat and one pellet whatever the attack has, so a volley starts a single panic. The
    // source can be null because only hits and skill influence read it when applied.
    SEffectEntry panic = Entry(SEffectEntry::PANIC, target, 1.0f, false, 1, 1, nullptr);
    panic.successChance = p;
    panic.amount = 100.0f;
    panic.duration = 300;
    result.entries.push_back(panic);
}

void AddBurnOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                    CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    if (DamageKind(item, modeIndex) == DAMAGE_KIND_NONE)
        return;
    const CItemWeapon& stats = Stats(item, modeIndex);
    const int d = DamageType(item, modeIndex);
    // Skill, critical hits and difficulty do not enter here, unlike in AddDamageOutcome.
    const float g = stats.GetStrength(false) * weight * DamageFactor(target, d);
    const SShares s = Shares(d);
    AddPanicOutcome(g, source, target, result);
    // A fire of no length burns for one tick.
    const int t = std::max(1, stats.GetUseTicks(false));
    SEffectEntry burn = Entry(SEffectEntry::BURNING, target, outcomeChance, critical, repeats, stats.GetPellets(), source);
    burn.successChance = 1.0f;
    burn.duration = t;
    // The strength is spread over the burning time: 60 over 3 ticks is 20 a tick. The utility
    // below still weighs the full 60.
    burn.amount = g / float(t);
    burn.permPart = g * s.perm / float(t);
    burn.tempPart = g * s.temp / float(t);
    burn.stunPart = g * s.stun / float(t);
    if (!DamageUtility(target, g, burn.utility))
        return;
    result.entries.push_back(burn);
}

void AddHealOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                    CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    if (DamageKind(item, modeIndex) == DAMAGE_KIND_NONE)
        return;
    const CStratUnit* soldier = const_cast<CTactUnit&>(target).GetStratUnit();
    // Drones are healed by the repair kit alone. A target without a strategic unit passes this
    // test.
    if (std::strcmp(itemeffects::EquipmentName(&item), "Repair kit") != 0 && soldier && soldier->IsDrone())
        return;
    const CItemWeapon& stats = Stats(item, modeIndex);
    const int d = DamageType(item, modeIndex);
    CAuraManager& auras = target.GetAuras();
    // The target's armour factor for the damage type scales healing too, so a factor of 0 leaves
    // nothing to heal.
    float f = stats.GetStrength(false) * weight * SkillFactor(source, SKILL_MEDICAL) * DamageFactor(target, d);
    if (auras.healBonused.IsActive())
        f *= auras.healBonused.Product();
    const SShares s = Shares(d);
    float perm = f * s.perm;
    const float temp = f * s.temp, stun = f * s.stun;
    const int pellets = stats.GetPellets();
    // Appends an entry that is certain to succeed and carries no amount, for effects that simply
    // end or start.
    const auto add = [&](int kind, float utility) {
        SEffectEntry e = Entry(kind, target, outcomeChance, critical, repeats, pellets, source);
        e.successChance = 1.0f;
        e.utility = utility;
        result.entries.push_back(e);
    };

    // These entries come before the hit point checks further down, so a target with no damage to
    // heal can still have its effects ended.
    if (HasAbility(source, ABILITY_CURE)) {
        if (auras.confused.confused)
            add(SEffectEntry::END_CONFUSION, 50.0f);
        if (auras.paralyzed.paralyzed)
            add(SEffectEntry::END_PARALYSIS, 50.0f);
        if (auras.blinded.IsActive())
            add(SEffectEntry::END_BLINDNESS, 50.0f);
        if (auras.poisoned.poisoned)
            add(SEffectEntry::END_POISON, 50.0f);
    }
    CUnitHealth* health = HealthOf(target);
    if (HasAbility(source, ABILITY_STABILIZATION) && health && health->GetState() == HEALTH_INCAPACITATED)
        add(SEffectEntry::STABILISATION, 50.0f);
    const bool dead = IsDead(target);
    const bool revives = dead && HasAbility(source, ABILITY_REVIVE);
    // The extra 10 is added before the cap below, so reviving can take off permanent damage even
    // when the item's own permanent share is 0.
    if (revives)
        perm += 10.0f;
    else if (dead)
        return;
    if (!health)
        return;
    SEffectEntry heal = Entry(SEffectEntry::HEAL, target, outcomeChance, critical, repeats, pellets, source);
    heal.successChance = 1.0f;
    // Each share is capped by the damage of its own kind and a surplus is lost: 12 points of
    // permanent healing against 5 of permanent damage count as 5. Permanent and stun damage need
    // their own ability, while temporary damage is healed without one.
    heal.permPart = HasAbility(source, ABILITY_HEAL_PERMANENT) || revives
                        ? std::min(perm, float(health->GetDamage(CUnitHealth::PERMANENT)))
                        : 0.0f;
    heal.tempPart = std::min(temp, float(health->GetDamage(CUnitHealth::TEMPORARY)));
    heal.stunPart = HasAbility(source, ABILITY_HEAL_STUN) ? std::min(stun, float(health->GetDamage(CUnitHealth::STUN)))
                                                          : 0.0f;
    heal.amount = heal.permPart + heal.tempPart + heal.stunPart;
    const int missing = health->GetMaxHitPoints() - health->GetHitPoints();
    // Guards the division below as well as leaving out a heal that would do nothing.
    if (missing <= 0 || !(heal.amount > 0.0f))
        return;
    // The percentage of the missing hit points restored: 10 of 40 gives 25.
    heal.utility = heal.amount * 100.0f / float(missing);
    result.entries.push_back(heal);
}

void AddCureOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                    CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    // Strength and power are read once and shared by the entries; each running effect then gets
    // its own entry and its own roll, so one may end while another stays.
    const float S = Stats(item, modeIndex).GetStrength(false);
    const float P = SkillFactor(source, SKILL_PSI_POWER);
    CAuraManager& auras = target.GetAuras();
    // The cure's grip grows with the time the effect has left and the healer's power.
    const auto add = [&](int kind, int total, int left, float strength) {
        const float elapsed = float(total) - float(left);
        const float denominator = elapsed * strength * weight;
        SEffectEntry e = Entry(kind, target, outcomeChance, critical, repeats, 1, source);
        // With 100 ticks in all, 50 left, power 1, weight 1 and both strengths 10, the value is
        // 500 / 500 = 1 and the chance 0.5. With 75 left it is 750 / 250 = 3, a chance of 0.9. A
        // zero denominator gives 0 without dividing.
        e.successChance = denominator != 0.0f ? SquaredOdds(float(left) * P * S / denominator) : 0.0f;
        e.utility = 50.0f;
        result.entries.push_back(e);
    };
    if (auras.confused.confused)
        add(SEffectEntry::END_CONFUSION, auras.confused.confuseTicksTotal, auras.confused.confuseTicksLeft,
            auras.confused.confuseStrength);
    if (auras.controlled.controlled)
        add(SEffectEntry::END_MIND_CONTROL, auras.controlled.controlledTicksTotal,
            auras.controlled.controlledTicksLeft, auras.controlled.controlledStrength);
    if (auras.paralyzed.paralyzed)
        add(SEffectEntry::END_PARALYSIS, auras.paralyzed.paralyzeTicksTotal, auras.paralyzed.paralyzeTicksLeft,
            auras.paralyzed.paralyzeStrength);
}

void AddAntidoteOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                        CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    const CAuraManagerPoisoned& poison = target.GetAuras().poisoned;
    if (!poison.poisoned)
        return;
    const CItemWeapon& stats = Stats(item, modeIndex);
    const float duration = float(poison.poisonTicksTotal);
    const float left = float(poison.poisonTicksLeft);
    // The three poison damages together, times the ticks left.
    const float remaining = (poison.poisonPermDamage + poison.poisonTempDamage + poison.poisonStunDamage) * left;
    // May be negative, which does no harm because SquaredOdds squares the quotient. With 10 ticks
    // in all, 5 left, summed damages of 2, strength 5 and factors of 1, it is -5 x 10 = -50 and
    // the quotient 50 / -50, a chance of 0.5.
    const float denominator = (left - duration) * remaining;
    SEffectEntry e = Entry(SEffectEntry::END_POISON, target, outcomeChance, critical, repeats, stats.GetPellets(), source);
    e.successChance =
        denominator != 0.0f
            ? SquaredOdds(duration * SkillFactor(source, SKILL_MEDICAL) * stats.GetStrength(false) * weight / denominator)
            : 0.0f;
    e.utility = 50.0f;
    result.entries.push_back(e);
}

void AddBlindOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                     CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    const CItemWeapon& stats = Stats(item, modeIndex);
    SEffectEntry e = Entry(SEffectEntry::BLINDNESS, target, outcomeChance, critical, repeats, stats.GetPellets(), source);
    // Neither resistance nor armour is asked; a target that reaches this builder is blinded.
    e.successChance = 1.0f;
    e.amount = stats.GetStrength(false) * weight;
    e.duration = stats.GetUseTicks(false);
    e.utility = -50.0f;
    result.entries.push_back(e);
}

void AddPoisonOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                      CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    const CCharacter* c = CharacterOf(target);
    // A target without a character cannot be poisoned, since its sensitivity is unknown.
    if (!c || !c->IsPoisonSensitive() || DamageKind(item, -1) == DAMAGE_KIND_NONE)
        return;
    // The poison reads the item's current mode.
    (void)modeIndex;
    const CItemWeapon& stats = Stats(item, -1);
    const float A = stats.GetStrength(false) * weight;
    SEffectEntry e = Entry(SEffectEntry::POISON, target, outcomeChance, critical, repeats, stats.GetPellets(), source);
    e.successChance = 1.0f - DamageFactor(target, DamageType(item, -1));
    e.amount = A;
    // The shares are fixed and add up to the whole, not taken from the damage table: a strength of
    // 20 gives 10 temporary, 4 permanent and 6 stun.
    e.tempPart = 0.5f * A;
    e.permPart = 0.2f * A;
    e.stunPart = 0.3f * A;
    e.duration = stats.GetUseTicks(false);
    // Poisoning a target that is already poisoned is worth less to the AI, but the entry is still
    // made.
    e.utility = target.GetAuras().poisoned.poisoned ? -15.0f : -50.0f;
    result.entries.push_back(e);
}

void AddConfuseOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                       CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    // The confusion reads the item's current mode.
    (void)modeIndex;
    const CItemWeapon& stats = Stats(item, -1);
    const float A = stats.GetStrength(false) * weight;
    SEffectEntry e = Entry(SEffectEntry::CONFUSION, target, outcomeChance, critical, repeats, stats.GetPellets(), nullptr);
    // The armour factor and the source's power push against the target's resistance; without a
    // source the power is 1.
    e.successChance = PsiChance(DamageFactor(target, DamageType(item, -1)), SkillFactor(source, SKILL_PSI_POWER), A,
                                PsiResistance(target));
    e.amount = A;
    e.duration = stats.GetUseTicks(false);
    // A target already confused makes the attack nearly worthless to the AI.
    e.utility = target.GetAuras().confused.confused ? -5.0f : -50.0f;
    result.entries.push_back(e);
}

void AddParalyzeOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                        CTactUnit& target, float weight, SActionPrediction& result, int repeats)
{
    const CItemWeapon& stats = Stats(item, modeIndex);
    const float A = stats.GetStrength(false) * weight;
    SEffectEntry e = Entry(SEffectEntry::PARALYSIS, target, outcomeChance, critical, repeats, stats.GetPellets(), nullptr);
    // Reckoned as for confusion, but with the figures of the mode passed in.
    e.successChance = PsiChance(DamageFactor(target, DamageType(item, modeIndex)), SkillFactor(source, SKILL_PSI_POWER),
                                A, PsiResistance(target));
    e.amount = A;
    e.duration = stats.GetUseTicks(false);
    // Worth nothing to the AI against a target already paralysed, though the entry can still be
    // rolled and start the effect again.
    e.utility = target.GetAuras().paralyzed.paralyzed ? 0.0f : -50.0f;
    result.entries.push_back(e);
}

void AddSkillInfluenceOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical,
                              CTactUnit* source, CTactUnit& target, float weight, SActionPrediction& result,
                              int repeats)
{
    const CItemWeapon& stats = Stats(item, modeIndex);
    SEffectEntry e = Entry(SEffectEntry::SKILL_INFLUENCE, target, outcomeChance, critical, repeats, stats.GetPellets(),
                           source);
    e.successChance = 1.0f;
    e.amount = stats.GetStrength(false) * weight;
    // Must be set before the utility is reckoned, because the sum below is taken for this skill.
    e.skill = stats.GetAttributeKind();
    e.duration = stats.GetUseTicks(false);
    e.utility = target.GetAuras().skillBonused.Sum(e.skill) > 0.2f ? 70.0f : 0.0f;
    result.entries.push_back(e);
}

void AddMarkerOutcome(float outcomeChance, bool critical, CTactUnit& target, SActionPrediction& result, int repeats)
{
    // Amount and success chance keep their defaults, and ApplyOnce has no case for this kind, so
    // the entry only records that the unit is affected.
    SEffectEntry e = Entry(SEffectEntry::MARKER, target, outcomeChance, critical, repeats, 1, nullptr);
    result.entries.push_back(e);
}

// ---------------------------------------------------------------------------------------------
// Roll, apply, report
// ---------------------------------------------------------------------------------------------

void RollEffectEntries(SActionPrediction& result)
{
    for (SEffectEntry& e : result.entries) {
        // Cleared because ApplyOnce adds to it; otherwise a second roll of the same list would
        // report both totals.
        e.applied = 0.0f;
        // One number is drawn for each entry, even a certain one or one without a target, so
        // adding or reordering entries shifts the random sequence for those that follow.
        const int draw = olk::Rand();
        // A chance of 0.5 sets the limit at 16383.5, so a draw of 16383 succeeds and 16384 fails.
        // The outcomeChance is not rolled here; it must be settled before the list is resolved.
        e.succeeded = float(draw) < e.successChance * 32767.0f;
        if (!e.succeeded || !e.target)
            continue;
        // One repeat carries one pellet's share: an amount of 30 with 5 pellets and 3 repeats
        // applies 6 three times, 18 in all.
        const float x = 1.0f / float(std::max(1, e.pellets));
        // With 0 repeats nothing is applied, yet the entry still counts as succeeded and is
        // reported with a total of 0.
        for (int i = 0; i < e.repeats; ++i)
            ApplyOnce(e, x);
    }
}

void ReportEffectEntries(CTactUnit* source, const SActionPrediction& result, bool playerOnly)
{
    if (!source)
        return;
    for (const SEffectEntry& e : result.entries) {
        // One side in a player's squad is enough, so attacks on the player's units are logged as
        // well as those made by them.
        if (playerOnly && !IsPlayerSquadUnit(source) && !IsPlayerSquadUnit(e.target))
            continue;
        ReportEffectEntry(source, e);
    }
}

void ReportEffectEntry(CTactUnit* source, const SEffectEntry& e)
{
    // The range check protects the two key tables from a kind beyond their 17 places.
    if (!source || e.kind < 0 || e.kind > 16)
        return;
    const char* key = e.succeeded ? SUCCESS_KEYS[e.kind] : FAILURE_KEYS[e.kind];
    // Only the hit has a separate critical text; for other kinds the flag does not change the key.
    if (e.succeeded && e.kind == SEffectEntry::HIT && e.critical)
        key = "UNIT_HIT_CRITICAL";
    if (!key)
        return;
    const CUnitMng* units = source->GetUnitMng();
    CLogger* logger = units ? units->GetLogger() : nullptr;
    if (!logger)
        return;
    // The names are held in locals because the log values are built from pointers into them, which
    // must stay valid until the event is added.
    const std::u16string sourceName = source->GetName();
    const std::u16string targetName = e.target ? e.target->GetName() : std::u16string();
    const CTactGame* game = units->GetGame();
    const int time = game ? int(game->GetGameTimeMs()) : 0;
    const LogValue names[2] = {LogValue::Text(sourceName.c_str()), LogValue::Text(targetName.c_str())};
    const bool amount = e.kind == SEffectEntry::HIT || e.kind == SEffectEntry::HEAL || e.kind == SEffectEntry::POISON;
    // A failure reports its chance as a whole percentage, cut off rather than rounded: 0.456 shows
    // as 45. Hits, heals and poison report the applied total, and other successes only the names.
    // The values passed must match the placeholders of the key's text.
    if (!e.succeeded)
        logger->AddLogEvent(key, time, {names[0], names[1], LogValue::Int(Truncated(e.successChance * 100.0f))});
    else if (amount)
        logger->AddLogEvent(key, time, {names[0], names[1], LogValue::Int(Truncated(e.applied))});
    else
        logger->AddLogEvent(key, time, {names[0], names[1]});
}

void ResolveItemOnUnit(CTactUnit* source, const CItem& item, CTactUnit& target, float weight, bool critical,
                       int hits, int bodyPart)
{
    SActionPrediction resolved;
    // Mode -1 takes the item's current mode. The outcome is already decided, so its chance is 1,
    // and the number of hits becomes the repeats. Body part and hits stand in the opposite order
    // in the two signatures.
    AddEffectOutcomes(item, -1, 1.0f, critical, 0, source, &target, weight, resolved, bodyPart, hits);
    RollEffectEntries(resolved);
    // Without a source the effects have still been applied; only the log stays silent.
    ReportEffectEntries(source, resolved, true);
}

void CEffectResolution::Resolve(CTactUnit* user, const CItem& item, CTactUnit& target, float factor, int a, int b,
                                int c)
{
    // Any nonzero a makes the hit critical; b is the number of hits and c the body part.
    ResolveItemOnUnit(user, item, target, factor, a != 0, b, c);
}
