/*
 * Runs the status effects of one unit. Each game tick steps a counter that picks one group of
 * members to update, so the work is spread over ten ticks. Influencers reach the members through
 * two parallel switches on the effect id, one that adds an entry under a key and one that removes
 * it, while a third switch turns a status type into a tooltip. The members hold back pointers, so
 * they have to be linked again whenever the owner changes.
 */
#include "game/units/auras/CAuraManager.h"

#include "game/units/auras/AuraKeyProbe.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/CTactUnit.h"

// The first number given to each list is also the status type under which GetStatusTooltip returns
// that list's tooltip, such as 13 for hitBonused, so the two have to change together.
CAuraManager::CAuraManager()
    : hitBonused(13, true, "ID_TOOLTIP_HIT_BONUSED", CAuraStrengthList<HitBonus>::SUM),
      interferred(15, false, "ID_TOOLTIP_INTERFERRED", CAuraStrengthList<Interferred>::NO_VALUE),
      psiProtected(22, true, "ID_TOOLTIP_PSI_PROTECT", CAuraStrengthList<PsiProtect>::PRODUCT),
      quickened(19, false, "ID_TOOLTIP_QUICKENED", CAuraStrengthList<Quicken>::NO_VALUE),
      stealthBonused(18, true, "ID_TOOLTIP_STEALTH_BONUSED", CAuraStrengthList<StealthBonus>::NO_VALUE),
      willForced(20, false, "ID_TOOLTIP_WILL_FORCED"),
      vividImaged(26, false, "ID_TOOLTIP_VIVID_IMAGED")
{
    quickened.recomputesSpeed = true;
    // There is no owner yet, so incapacitated gets a null unit and a null character until SetOwner
    // links again.
    LinkMembers();
}

void CAuraManager::SetOwner(CTactUnit* unit)
{
    m_owner = unit;
    LinkMembers();
}

void CAuraManager::LinkMembers()
{
    gui.SetOwner(this);
    // All 27 members stand here, also those without work in UpdateGroup. A new member has to be
    // added by hand, or its Link is not called.
    CAuraMember* members[] = {&blinded,      &burning,        &cloaked,       &confused,       &controlled,
                              &controlling,  &dmgBonused,     &empShocked,    &healBonused,    &hitBonused,
                              &incapacitated, &interferred,   &panicked,      &paralyzed,      &poisoned,
                              &psiProtected, &quickened,      &safetyNetted,  &skillBonused,   &stabilised,
                              &stealthBonused, &stunned,      &syphoned,      &willForced,     &leadershipped,
                              &enemyBonused, &vividImaged};
    for (CAuraMember* m : members)
        m->Link(this);
    CStratUnit* soldier = m_owner ? m_owner->GetStratUnit() : nullptr;
    // incapacitated keeps its own pointers to the unit and the soldier's character. They are
    // fetched here and nowhere else in this code, so a unit that gets another soldier needs a new
    // link.
    incapacitated.SetUnit(m_owner, soldier ? soldier->GetCharacter() : nullptr);
}

void CAuraManager::Tick()
{
    // The test comes before the addition because a signed overflow is undefined. 2147483647
    // belongs to group 7 and the next value is 0, so at the wrap group 8 misses one turn.
    tickCounter = tickCounter == INT32_MAX ? 0 : tickCounter + 1;
    const int group = tickCounter % TICK_GROUPS;
    // The remainder takes the sign of the counter: -13 gives -3, which names no group.
    if (group >= 0)
        UpdateGroup(group);
}

void CAuraManager::UpdateGroup(int group)
{
    // The elapsed time equals TICK_GROUPS, because a group comes round once in ten ticks. With
    // another number of groups this value has to change too, or all durations run at the wrong
    // speed.
    constexpr int E = 10;
    switch (group) {
    case 0:
        stunned.Update(E);
        incapacitated.Update(E);
        poisoned.Update(E);
        break;
    case 1:
        confused.Tick(E);
        controlled.Update(E);
        paralyzed.Update(E);
        break;
    case 2:
        skillBonused.Update(E);
        hitBonused.Update(E);
        dmgBonused.Update(E);
        break;
    case 3:
        empShocked.Update(E);
        healBonused.Update(E);
        stealthBonused.Update(E);
        break;
    case 4:
        quickened.Update(E);
        willForced.Update(E);
        panicked.Tick(E);
        break;
    case 5:
        interferred.Update(E);
        cloaked.Update(E);
        burning.Update(E);
        break;
    case 6:
        // syphoned and controlling have no work
        stabilised.Update(E);
        break;
    case 7:
        blinded.Update(E);
        safetyNetted.Update(E);
        psiProtected.Update(E);
        break;
    case 8:
        leadershipped.Update(E);
        // enemyBonused has no work
        vividImaged.Update(E);
        break;
    default:
        break;
    }
}

// These are the same 16 ids that ApplyEffect and RemoveEffect have cases for; a new effect needs
// all three.
bool CAuraManager::HasEffectMember(int effect)
{
    return effect == 12 || (effect >= 14 && effect <= 18) || (effect >= 20 && effect <= 27) || effect == 31 ||
           effect == 32;
}

bool CAuraManager::HasEffect(int effect, int key) const
{
    return AuraListHolds(*this, effect, key);
}

// True means that the id has a member, whatever Add did with the entry. The members keyed by
// caster take the caster from the key; v.casterId goes to skillBonused alone.
bool CAuraManager::ApplyEffect(int effect, int key, const SAuraEffect& v)
{
    switch (effect) {
    case 12: skillBonused.Add(key, v.skill, v.strength, true, 0, true, v.casterId); return true;
    case 14: cloaked.Add(key, v.detection, v.strength); return true;
    case 15: stabilised.Add(key, true, 0); return true;
    case 16: empShocked.Add(key, v.strength); return true;
    case 17: hitBonused.Add(key, v.strength, true, 0); return true;
    case 18: dmgBonused.Add(key, v.strength, true, 0); return true;
    case 20: interferred.Add(key, v.strength, true, 0); return true;
    case 21: vividImaged.Add(key, true, 0); return true;
    case 22: healBonused.Add(key, v.strength); return true;
    case 23: stealthBonused.Add(key, v.strength, true, 0); return true;
    case 24: quickened.Add(key, v.strength, true, 0); return true;
    case 25: willForced.Add(key, true, 0); return true;
    case 26: safetyNetted.Add(key); return true;
    case 27: psiProtected.Add(key, v.strength, true, 0); return true;
    case 31: leadershipped.Add(key, v.strength, true, 0); return true;
    case 32: enemyBonused.Add(key); return true;
    default: return false;
    }
}

// False can mean an id without a member as well as the member's own answer that nothing was
// removed.
bool CAuraManager::RemoveEffect(int effect, int key)
{
    switch (effect) {
    case 12: return skillBonused.Remove(key);
    case 14: return cloaked.Remove(key);
    case 15: return stabilised.Remove(key);
    case 16: return empShocked.Remove(key);
    case 17: return hitBonused.Remove(key);
    case 18: return dmgBonused.Remove(key);
    case 20: return interferred.Remove(key);
    case 21: return vividImaged.Remove(key);
    case 22: return healBonused.Remove(key);
    case 23: return stealthBonused.Remove(key);
    case 24: return quickened.Remove(key);
    case 25: return willForced.Remove(key);
    case 26: return safetyNetted.Remove(key);
    case 27: return psiProtected.Remove(key);
    case 31: return leadershipped.Remove(key);
    case 32: return enemyBonused.Remove(key);
    default: return false;
    }
}

int CAuraManager::FirstFreeKey(int effect) const
{
    if (!HasEffectMember(effect))
        return 0;
    // Gaps are filled first: with keys 0, 1 and 3 held the result is 2. The key is not reserved,
    // so a second call before ApplyEffect returns the same one.
    int key = 0;
    while (HasEffect(effect, key))
        ++key;
    return key;
}

// Status types are numbered apart from effect ids: type 12 is empShocked, effect 12 is
// skillBonused. The pointer leads into the member and lives as long as this manager.
const olk::CLocString* CAuraManager::GetStatusTooltip(int type) const
{
    switch (type) {
    case 1: return &incapacitated.tooltip;
    case 2: return &burning.tooltip;
    case 3: return &stunned.tooltip;
    case 4: return &blinded.tooltip;
    case 5: return &poisoned.tooltip;
    case 6: return &confused.tooltip;
    case 7: return &controlled.tooltip;
    case 8: return &paralyzed.tooltip;
    case 9: return &skillBonused.tooltip;
    case 10: return &cloaked.tooltip;
    case 11: return &stabilised.tooltip;
    case 12: return &empShocked.tooltip;
    case 13: return &hitBonused.tooltip;
    case 14: return &dmgBonused.tooltip;
    case 15: return &interferred.tooltip;
    case 16: return &panicked.tooltip;
    case 17: return &healBonused.tooltip;
    case 18: return &stealthBonused.tooltip;
    case 19: return &quickened.tooltip;
    case 20: return &willForced.tooltip;
    case 21: return &safetyNetted.tooltip;
    case 22: return &psiProtected.tooltip;
    case 26: return &vividImaged.tooltip;
    case 28: return &leadershipped.tooltip;
    case 29: return &enemyBonused.tooltip;
    default: return nullptr;
    }
}
