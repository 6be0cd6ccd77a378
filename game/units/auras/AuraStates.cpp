/*
 * Starts, counts down and ends a unit's status effects, keeping icon and tooltip in step with
 * them. Single-state effects such as paralysis, confusion and poison pair a flag with a tick
 * count; their periodic call returns at once while the flag is clear. Incapacitation and stun have
 * no count and follow the character's health state instead. Panic and the effects bound to a
 * caster are lists, whose icon is hidden when the last entry goes. Some kinds subtract the elapsed
 * ticks and others one per call, so equal durations can last differently. Incapacitation reads the
 * stabilisation of the same container, and the safety net reads incapacitation.
 */
#include "game/units/auras/AuraStates.h"

#include "game/map/paths/CPathMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/UnitTexts.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/auras/CAuraManager.h"
#include "olk/Random.h"

#include <algorithm>

namespace {

// A draw of the shared generator as a value from 0 up to 1.
float DrawUnit()
{
    return float(olk::Rand()) * (1.0f / 32768.0f);
}

int32_t Minus(int32_t value, int32_t amount)
{
    // The subtraction is done in 64 bits and floored at INT32_MIN, so a long overdue count cannot
    // wrap round to a large positive one.
    const int64_t r = int64_t(value) - amount;
    return r < INT32_MIN ? INT32_MIN : int32_t(r);
}

// The unit falls where it stands (the knock-down with no impulse).
void FallDown(CTactUnit& unit)
{
    if (CUnitMng* units = unit.GetUnitMng())
        units->KnockDown(unit.id, Vector3(0.0f, 0.0f, 0.0f), 0.0f, false);
}

}   // namespace

// --- paralysis ----------------------------------------------------------------------------------

void CAuraManagerParalyzed::Start(int ticks, float strength, float probability)
{
    InterruptUnit(false);
    paralyzeTicksTotal = paralyzeTicksLeft = ticks;
    paralyzeStrength = strength;
    paralyzeProbability = probability;
    // The first chance to break free comes at half the duration, and each check then halves what
    // is left. With 100 ticks and one tick per update the draws fall at 50, 25, 12, 6, 3, 1 and 0
    // ticks left.
    paralyzeTickCheck = ticks / 2;
    paralyzed = true;
    BuildTooltip();
    ShowType(8);
}

void CAuraManagerParalyzed::End()
{
    paralyzed = false;
    HideType(8);
}

void CAuraManagerParalyzed::Update(int elapsed)
{
    if (!paralyzed)
        return;
    paralyzeTicksLeft = Minus(paralyzeTicksLeft, elapsed);
    // The comparison is "at or below" because an update may subtract several ticks and jump over
    // the mark. From 100 left with the mark at 50, an update of 80 leaves 20, makes one draw and
    // sets the next mark to 10.
    if (paralyzeTicksLeft <= paralyzeTickCheck) {
        paralyzeTickCheck = paralyzeTicksLeft / 2;
        // The probability is that of staying paralysed: at 0.75 about a quarter of the draws end
        // it early.
        if (DrawUnit() > paralyzeProbability) {
            End();
            return;
        }
    }
    if (paralyzeTicksLeft <= 0)
        End();
}

// --- mind control -------------------------------------------------------------------------------

void CAuraManagerControlled::End()
{
    controlled = false;
    HideType(7);
}

void CAuraManagerControlled::Update(int)
{
    if (!controlled)
        return;
    controlledTicksLeft = Minus(controlledTicksLeft, 1);
    // Equality is enough here, unlike in paralysis, because the count drops by exactly one per
    // update and cannot step over the mark.
    if (controlledTicksLeft == controlledTickCheck) {
        controlledTickCheck = controlledTicksLeft / 2;
        if (DrawUnit() > controlledProbability) {
            End();
            return;
        }
    }
    if (controlledTicksLeft <= 0)
        End();
}

// --- poisoning ----------------------------------------------------------------------------------

void CAuraManagerPoisoned::Start(int ticks, float permanent, float temporary, float stun)
{
    // The rates divide by the length: a length of no ticks is one tick.
    const int n = std::max(1, ticks);
    // The damages come in as totals for the whole length and are kept as amounts per tick. A
    // permanent damage of 30 over 300 ticks is stored as 0.1.
    const float p = permanent / float(n), t = temporary / float(n), s = stun / float(n);
    if (!poisoned) {
        poisoned = true;
        poisonTicksLeft = poisonTicksTotal = n;
        poisonPermDamage = p;
        poisonTempDamage = t;
        poisonStunDamage = s;
    } else {
        // A further dose adds its rates to the running ones, and the sum lasts for the longer of
        // the two lengths. With 100 ticks left at 0.1, a dose of 50 ticks at 0.2 gives 0.3 per
        // tick for 100 ticks.
        if (poisonTicksLeft < n) {
            poisonTicksTotal = n - poisonTicksLeft;
            poisonTicksLeft = n;
        }
        poisonPermDamage += p;
        poisonTempDamage += t;
        poisonStunDamage += s;
    }
    BuildTooltip();
    ShowType(5);
}

void CAuraManagerPoisoned::BuildTooltip()
{
    // The tooltip shows the damage of 30 ticks, so a stored rate of 0.1 reads "3.0".
    const std::u16string p = OneDecimal(30.0 * poisonPermDamage), t = OneDecimal(30.0 * poisonTempDamage),
                         s = OneDecimal(30.0 * poisonStunDamage);
    tooltip = "ID_TOOLTIP_POISONED";
    FormatTranslated(tooltip, "TactGameWnd", "sss", u"%s / %s / %s", p.c_str(), t.c_str(), s.c_str());
}

void CAuraManagerPoisoned::End()
{
    poisoned = false;
    HideType(5);
}

int CAuraManagerPoisoned::GetRemainingDamage() const
{
    if (!poisoned)
        return 0;
    const double d = double(poisonStunDamage + poisonTempDamage + poisonPermDamage) * double(poisonTicksTotal);
    // Converting a double beyond the int range is undefined, so such values are clamped first.
    return d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int(d);
}

void CAuraManagerPoisoned::Update(int elapsed)
{
    if (!poisoned)
        return;
    // Only the ticks the poison still has are charged: with 5 left and 8 elapsed, the damage is
    // that of 5. A negative elapsed count does nothing.
    const int d = std::max(0, std::min(elapsed, poisonTicksLeft));
    poisonTicksLeft = Minus(poisonTicksLeft, d);
    if (CCharacter* c = Character())
        c->health.AddFractionalDamage(float(d) * poisonPermDamage, float(d) * poisonTempDamage,
                                      float(d) * poisonStunDamage);
    if (poisonTicksLeft <= 0)
        End();
}

// --- incapacitation and stun --------------------------------------------------------------------

void CAuraManagerIncapacitated::Update(int elapsed)
{
    // A character or unit set directly on the member takes precedence over the one reached through
    // the owner.
    CCharacter* c = m_character ? m_character : Character();
    CTactUnit* unit = m_unit ? m_unit : Unit();
    if (!c)
        return;
    const int state = c->health.GetState();
    // The flag remembers the state seen at the last update, so the tooltip, exclamation, icon and
    // fall happen once on entering unconsciousness and not on each update spent in it.
    if (state == CUnitHealth::STATE_UNCONSCIOUS && !incapacitated) {
        incapacitated = true;
        const std::u16string bleeding = OneDecimal(double(BLEEDING_PER_TICK) * 30.0);
        tooltip = "ID_TOOLTIP_INCAPACITATED";
        FormatTranslated(tooltip, "TactGameWnd", "s", u"%s", bleeding.c_str());
        if (unit)
            unit->PlayExclamation(31, 1.0f, false, false);
        // Type 11 is the stabilisation icon, which stands in for type 1 if the unit is already
        // stabilised when it passes out.
        ShowType(m_owner && m_owner->stabilised.IsActive() ? 11 : 1);
        if (unit && !c->trainings.HasAbility(ABILITY_MOVE_WHEN_RED)) {
            InterruptUnit(false);
            FallDown(*unit);
        }
    } else if (state != CUnitHealth::STATE_UNCONSCIOUS && incapacitated) {
        incapacitated = false;
        // Either icon may be showing by now, since stabilisation can come or go during the
        // incapacitation, so both are hidden.
        HideType(11);
        HideType(1);
    }
    // This stands outside the branches above, so bleeding starts in the same update that sets the
    // flag and goes on until the unit is stabilised or leaves the state. It adds permanent damage
    // only.
    if (incapacitated && !(m_owner && m_owner->stabilised.IsActive()))
        c->health.AddFractionalDamage(float(elapsed) * BLEEDING_PER_TICK, 0.0f, 0.0f);
}

void CAuraManagerStunned::Update(int)
{
    CCharacter* c = Character();
    CTactUnit* unit = Unit();
    if (!c)
        return;
    const int state = c->health.GetState();
    // As with incapacitation, the flag makes the entry steps run once per stun. Recovery is
    // noticed by the state changing, as there is no tick count to run out.
    if (state == CUnitHealth::STATE_STUNNED && !stunned) {
        stunned = true;
        TranslateTooltip("ID_TOOLTIP_STUNNED");
        if (unit) {
            unit->PlayExclamation(30, 1.0f, false, false);
            if (CUnitMng* units = unit->GetUnitMng())
                units->LogUnitEvent("UNIT_WAS_INCAPACITATED", {unit});
        }
        ShowType(3);
        if (unit) {
            InterruptUnit(false);
            FallDown(*unit);
        }
    } else if (state != CUnitHealth::STATE_STUNNED && stunned) {
        HideType(3);
        stunned = false;
    }
}

// --- panic and confusion ------------------------------------------------------------------------

void CAuraManagerPanicked::Start(float strength, bool infinite, int ticks)
{
    // Panic entries have no key, so every start adds one more and they run side by side. An
    // infinite entry stays until the whole list is cleared.
    Panicked e;
    e.strength = strength;
    e.infinite = infinite;
    e.ticksLeft = e.tickCount = ticks;
    panickeds.push_back(e);
    BuildTooltip();
    ShowType(16);
    InterruptUnit(true);
}

void CAuraManagerPanicked::Clear()
{
    panickeds.clear();
    HideType(16);
}

void CAuraManagerPanicked::Tick(int elapsed)
{
    bool removed = false;
    for (size_t i = 0; i < panickeds.size();) {
        Panicked& e = panickeds[i];
        if (!e.infinite) {
            e.ticksLeft = Minus(e.ticksLeft, elapsed);
            if (e.ticksLeft < 1) {
                // Erasing moves the next entry into position i and leaves the reference e invalid,
                // so the loop goes on at once without advancing i.
                panickeds.erase(panickeds.begin() + long(i));
                removed = true;
                continue;
            }
        }
        ++i;
    }
    // Without an expiry the tooltip and icon are still right and are left alone.
    if (!removed)
        return;
    if (!panickeds.empty()) {
        BuildTooltip();
        MarkChanged();
    } else {
        HideType(16);
    }
}

void CAuraManagerConfused::Start(int ticks, float strength, float probability)
{
    // A new confusion overwrites the running one, even if that had longer to go or was stronger;
    // nothing is added up as it is for poison.
    confuseTicksTotal = confuseTicksLeft = ticks;
    confuseTickCheck = ticks / 2;
    confuseStrength = strength;
    confuseProbability = probability;
    confused = true;
    BuildTooltip();
    ShowType(6);
    InterruptUnit(true);
}

void CAuraManagerConfused::End()
{
    confused = false;
    HideType(6);
}

void CAuraManagerConfused::Tick(int elapsed)
{
    if (!confused)
        return;
    confuseTicksLeft = Minus(confuseTicksLeft, elapsed);
    // The same halving checks as for paralysis: the mark moves to half the remaining ticks and a
    // draw above the probability ends the confusion early.
    if (confuseTicksLeft <= confuseTickCheck) {
        confuseTickCheck = confuseTicksLeft / 2;
        if (DrawUnit() > confuseProbability) {
            End();
            return;
        }
    }
    if (confuseTicksLeft <= 0)
        End();
}

void CAuraManagerConfused::BuildTooltip()
{
    const float s = confuseStrength;
    // The conversion to int drops the fraction (12.9 shows as 12). Values outside the int range
    // are clamped, and NaN, the one value not equal to itself, becomes 0.
    const int strength = s >= 2147483647.0f ? INT32_MAX : s <= -2147483648.0f ? INT32_MIN : s == s ? int(s) : 0;
    tooltip = "ID_TOOLTIP_CONFUSED";
    FormatTranslated(tooltip, "TactGameWnd", "d", u"%d", strength);
}

// --- held per casting unit ----------------------------------------------------------------------

namespace {

// The key is a pointer to the member holding the caster's id, so lists that call it casterId and
// lists that call it unitId can share this. Every matching entry goes, and the rest keep their
// order.
template <class List, class Key>
bool EraseCaster(List& list, int casterId, Key key)
{
    bool removed = false;
    for (size_t i = 0; i < list.size();)
        if (list[i].*key == casterId) {
            list.erase(list.begin() + long(i));
            removed = true;
        } else {
            ++i;
        }
    return removed;
}

template <class List, class Key>
bool HoldsCaster(const List& list, int casterId, Key key)
{
    for (const auto& e : list)
        if (e.*key == casterId)
            return true;
    return false;
}

bool IsSelf(const CAuraMember& member, int casterId, CTactUnit* unit)
{
    (void)member;
    // A member without a unit counts no caster as itself.
    return unit && unit->id == casterId;
}

}   // namespace

void CAuraManagerDmgBonused::Add(int casterId, float strength, bool infinite, int ticks)
{
    // A caster holds one bonus at a time, so its old entry goes first and the new one joins at the
    // end. If the old entry was the only one, the icon is hidden here and shown again below.
    // Unlike the leadership and enemy bonuses, one cast by the unit on itself is accepted.
    if (EraseCaster(damageBonuses, casterId, &DamageBonus::casterId))
        IconStep();
    DamageBonus e;
    e.casterId = casterId;
    e.strength = strength;
    e.infinite = infinite;
    e.ticksLeft = e.tickCount = ticks;
    damageBonuses.push_back(e);
    RefreshTooltip();
    ShowType(14);
}

void CAuraManagerDmgBonused::IconStep()
{
    if (!damageBonuses.empty()) {
        RefreshTooltip();
        MarkChanged();
    } else {
        HideType(14);
    }
}

bool CAuraManagerDmgBonused::Remove(int casterId)
{
    if (!EraseCaster(damageBonuses, casterId, &DamageBonus::casterId))
        return false;
    IconStep();
    return true;
}

void CAuraManagerDmgBonused::Update(int elapsed)
{
    bool removed = false;
    for (size_t i = 0; i < damageBonuses.size();) {
        DamageBonus& e = damageBonuses[i];
        if (!e.infinite) {
            // The whole elapsed time is subtracted: a bonus of 10 ticks is gone after two updates
            // of 5.
            e.ticksLeft = Minus(e.ticksLeft, elapsed);
            if (e.ticksLeft <= 0) {
                damageBonuses.erase(damageBonuses.begin() + long(i));
                removed = true;
                continue;
            }
        }
        ++i;
    }
    if (removed)
        IconStep();
}

bool CAuraManagerDmgBonused::Contains(int casterId) const
{
    return HoldsCaster(damageBonuses, casterId, &DamageBonus::casterId);
}

float CAuraManagerDmgBonused::SumStrength() const
{
    float s = 0.0f;
    for (const DamageBonus& e : damageBonuses)
        s += e.strength;
    return s;
}

bool CAuraManagerDmgBonused::HasAlliedCaster(const CTactUnit& unit) const
{
    CUnitMng* units = Units();
    for (const DamageBonus& e : damageBonuses) {
        // Entries hold ids and not pointers, so the caster is looked up afresh, and one the
        // manager no longer finds is passed over. The relation is asked of the caster towards the
        // given unit, and one match is enough.
        const CTactUnit* caster = units ? units->GetUnit(e.casterId) : nullptr;
        if (caster && caster->HasRelation0ToUnit(unit))
            return true;
    }
    return false;
}

void CAuraManagerDmgBonused::RefreshTooltip()
{
    FormatTooltipDouble("ID_TOOLTIP_DAMAGE_BONUSED", u"%.1f", double(SumStrength()));
}

void CAuraManagerSafetyNetted::Add(int casterId)
{
    // A repeated cast is ignored rather than replacing the entry, so a net already used stays
    // used. To renew it, the caster's entry has to be removed and added again.
    if (IsSelf(*this, casterId, Unit()) || Contains(casterId))
        return;
    SafetyNet e;
    e.unitId = casterId;
    safetyNets.push_back(e);
    RefreshTooltip();
    ShowType(21);
}

bool CAuraManagerSafetyNetted::Remove(int casterId)
{
    if (!EraseCaster(safetyNets, casterId, &SafetyNet::unitId))
        return false;
    if (!safetyNets.empty()) {
        RefreshTooltip();
        MarkChanged();
    } else {
        HideType(21);
    }
    return true;
}

bool CAuraManagerSafetyNetted::Contains(int casterId) const
{
    return HoldsCaster(safetyNets, casterId, &SafetyNet::unitId);
}

void CAuraManagerSafetyNetted::Update(int)
{
    // The nets wait until the unit is incapacitated, which is read from the flag the
    // incapacitation member keeps and not from the health state.
    if (!m_owner || !m_owner->incapacitated.IsActive())
        return;
    CTactUnit* unit = Unit();
    CUnitMng* units = Units();
    CPathMng* paths = units ? units->GetPaths() : nullptr;
    if (!unit || !units)
        return;
    for (SafetyNet& e : safetyNets) {
        if (e.used)
            continue;
        // A caster that is not known, not on the map or not alive cannot catch anybody.
        CTactUnit* caster = units->GetUnit(e.unitId);
        // Passing over such a caster leaves its net unused, so it can still serve in a later
        // update.
        if (!caster || !caster->IsPlaced() || !caster->IsAlive())
            continue;
        // The search starts at the field the caster's current step leads to. If that target has a
        // negative pId, it starts at the step's own field, or at the caster's present field when
        // there is no step.
        const CAtomicPlan* step = caster->GetCurrentEntry();
        SFieldId start = step ? step->targetField : SFieldId();
        if (start.pId < 0)
            start = step ? step->field : caster->currentData->field;
        SFieldId field;
        if (paths && paths->FindNearestFreeField(unit->id, start, field))
            units->RelocateUnit(unit->id, field);
        // The net is spent whether or not a free field was found, and the return below limits an
        // update to one net.
        e.used = true;
        RefreshTooltip();
        MarkChanged();
        return;
    }
}

void CAuraManagerLeadershipped::Add(int casterId, float strength, bool infinite, int ticks)
{
    if (IsSelf(*this, casterId, Unit()))
        return;
    // The replaced entry needs no icon step of its own, as the tooltip is rebuilt and the type
    // shown below in any case.
    EraseCaster(leaderships, casterId, &SLeadership::unitId);
    SLeadership e;
    e.unitId = casterId;
    e.strength = strength;
    e.infinite = infinite;
    e.ticksLeft = e.tickCount = ticks;
    leaderships.push_back(e);
    RefreshTooltip();
    ShowType(28);
}

bool CAuraManagerLeadershipped::Remove(int casterId)
{
    if (!EraseCaster(leaderships, casterId, &SLeadership::unitId))
        return false;
    if (!leaderships.empty()) {
        RefreshTooltip();
        MarkChanged();
    } else {
        HideType(28);
    }
    return true;
}

void CAuraManagerLeadershipped::Update(int)
{
    bool removed = false;
    for (size_t i = 0; i < leaderships.size();) {
        SLeadership& e = leaderships[i];
        if (!e.infinite) {
            // The elapsed ticks are ignored: a leadership of 10 ticks lasts 10 updates, however
            // much time each of them covers.
            e.ticksLeft = Minus(e.ticksLeft, 1);
            if (e.ticksLeft <= 0) {
                leaderships.erase(leaderships.begin() + long(i));
                removed = true;
                continue;
            }
        }
        ++i;
    }
    if (!removed)
        return;
    if (!leaderships.empty()) {
        RefreshTooltip();
        MarkChanged();
    } else {
        HideType(28);
    }
}

bool CAuraManagerLeadershipped::Contains(int casterId) const
{
    return HoldsCaster(leaderships, casterId, &SLeadership::unitId);
}

float CAuraManagerLeadershipped::SumStrength() const
{
    float s = 0.0f;
    for (const SLeadership& e : leaderships)
        s += e.strength;
    return s;
}

void CAuraManagerEnemyBonused::Add(int casterId)
{
    if (IsSelf(*this, casterId, Unit()))
        return;
    // An enemy bonus has no duration and stays until its caster is removed. Adding it again just
    // moves the caster to the end of the list.
    EraseCaster(enemyBonuses, casterId, &SEnemyBonus::unitId);
    enemyBonuses.push_back(SEnemyBonus{casterId});
    RefreshTooltip();
    ShowType(29);
}

bool CAuraManagerEnemyBonused::Remove(int casterId)
{
    if (!EraseCaster(enemyBonuses, casterId, &SEnemyBonus::unitId))
        return false;
    if (!enemyBonuses.empty()) {
        RefreshTooltip();
        MarkChanged();
    } else {
        HideType(29);
    }
    return true;
}

bool CAuraManagerEnemyBonused::Contains(int casterId) const
{
    return HoldsCaster(enemyBonuses, casterId, &SEnemyBonus::unitId);
}

CTactUnit* CAuraManagerEnemyBonused::GetBestCaster() const
{
    CUnitMng* units = Units();
    if (!units)
        return nullptr;
    // The value must be above -100 for a caster to be chosen at all. The comparison is strict, so
    // the earliest entry wins a tie: of 40, 55 and 55 the second is returned. Null means that no
    // caster was found or none passed the floor.
    float best = -100.0f;
    CTactUnit* bestCaster = nullptr;
    for (const SEnemyBonus& e : enemyBonuses) {
        CTactUnit* caster = units->GetUnit(e.unitId);
        if (!caster)
            continue;
        const float value = caster->GetSkillValue(12);
        if (value > best) {
            best = value;
            bestCaster = caster;
        }
    }
    return bestCaster;
}
