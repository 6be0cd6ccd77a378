/*
 * Keeps the lists of status effects a unit carries and turns them into strengths, damage, icons
 * and tooltips. The keyed Add methods here first drop the entry already held under the key, so a
 * repeated cast replaces the old effect instead of stacking; timed heal bonuses carry no valid key
 * and do stack. Update takes the ticks elapsed, runs the timed entries down and refreshes what is
 * shown when the list has changed. The Sum and Product methods defined here walk the list on
 * request, so their results follow its current content. Skill bonuses also make the unit recompute
 * itself after a change.
 */
#include "game/units/auras/AuraLists.h"

#include "game/items/ItemServices.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/UnitTexts.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/auras/CAuraManager.h"

#include <iterator>

// --- lists of entries with a strength -----------------------------------------------------------

template <class T>
void CAuraStrengthList<T>::RefreshTooltip()
{
    // Three ways to show the list: plain text without a number, the sum of the strengths, or, for
    // the remaining value kind, their product, the numbers with one decimal.
    if (m_value == NO_VALUE)
        this->TranslateTooltip(m_key);
    else
        this->FormatTooltipDouble(m_key, u"%.1f", double(m_value == SUM ? Sum() : Product()));
}

// Runs once an entry is out of the list. Only lists flagged recomputesSpeed look the unit up, and
// nothing happens when there is none.
template <class T>
void CAuraStrengthList<T>::AfterRemoval()
{
    if (CTactUnit* unit = recomputesSpeed ? this->Unit() : nullptr)
        unit->RecomputeSpeed();
}

// The template's members above are defined in this source file, so other files can link only
// against the types instantiated here; a new strength entry type needs its own line.
template class CAuraStrengthList<HitBonus>;
template class CAuraStrengthList<Interferred>;
template class CAuraStrengthList<PsiProtect>;
template class CAuraStrengthList<Quicken>;
template class CAuraStrengthList<StealthBonus>;

// --- blindness ----------------------------------------------------------------------------------

void CAuraManagerBlinded::Add(int key, float strength, bool infinite, int ticks)
{
    Remove(key);
    Blinded e;
    e.id = key;
    e.strength = e.maxStrength = strength;
    e.infinite = infinite;
    e.ticksLeft = e.tickCount = ticks;
    AppendShown(e);
}

// Drops infinite entries along with timed ones. Clearing the list bypasses Remove, so the status
// has to be hidden here explicitly.
void CAuraManagerBlinded::Cure()
{
    subauras.clear();
    HideType(m_statusType);
}

void CAuraManagerBlinded::Update(int elapsed)
{
    // Noted before the countdown, which can drop entries: a timed blindness that runs out in this
    // call must still step the icon.
    bool changed = false;
    for (const Blinded& e : subauras)
        changed = changed || !e.infinite;
    CountDown(elapsed);
    // The timed blindness fades in: its strength grows with the time it has run.
    for (Blinded& e : subauras) {
        if (e.infinite)
            continue;
        // A duration of zero or less cannot be divided by, so such an entry has its full strength
        // at once.
        if (e.tickCount <= 0)
            e.strength = e.maxStrength;
        else
            e.strength = float(double(int64_t(e.tickCount) - e.ticksLeft) * double(e.maxStrength) / double(e.tickCount));
    }
    if (changed)
        IconStep();
}

void CAuraManagerBlinded::RefreshTooltip()
{
    FormatTooltipDouble("ID_TOOLTIP_BLINDED", u"%.1f", double(Sum()));
}

float CAuraManagerBlinded::Sum() const
{
    float s = 0.0f;
    for (const Blinded& e : subauras)
        s += e.strength;
    return s;
}

// --- burning ------------------------------------------------------------------------------------

void CAuraManagerBurning::Add(int key, float permDamage, float tempDamage, float stunDamage, bool infinite, int ticks)
{
    Remove(key);
    // The armour coefficient is multiplied in once, when the fire is laid, so armour changed later
    // does not alter an entry already burning. Without a unit the damage stays unscaled.
    const CTactUnit* unit = Unit();
    const float armour = unit ? unit->GetArmourCoeff(7) : 1.0f;
    Burning e;
    e.id = key;
    e.permDamage = permDamage * armour;
    e.tempDamage = tempDamage * armour;
    e.stunDamage = stunDamage * armour;
    e.infinite = infinite;
    e.ticksLeft = e.ticksTotal = ticks;
    AppendShown(e);
}

void CAuraManagerBurning::Update(int elapsed)
{
    if (subauras.empty())
        return;
    CTactUnit* unit = Unit();
    CCharacter* character = Character();
    // Damage comes before the countdown, so an entry that runs out in this call still burns for
    // the elapsed ticks. Several entries add up, as each one deals its own damage.
    for (const Burning& e : subauras) {
        if (unit)
            unit->AlarmSquad();
        if (character)
            character->health.AddFractionalDamage(float(elapsed) * e.permDamage, float(elapsed) * e.tempDamage,
                                                  float(elapsed) * e.stunDamage);
    }
    // Burning counts its duration in ticks (in its own field).
    bool removed = false;
    for (size_t i = 0; i < subauras.size();) {
        Burning& e = subauras[i];
        if (!e.infinite) {
            // The subtraction stops at INT32_MIN instead of wrapping round to a large positive
            // time, which would keep the fire burning.
            e.ticksLeft = e.ticksLeft < INT32_MIN + elapsed ? INT32_MIN : e.ticksLeft - elapsed;
            if (e.ticksLeft <= 0) {
                subauras.erase(subauras.begin() + long(i));
                removed = true;
                // The next entry has moved into slot i, so the index must not advance.
                continue;
            }
        }
        ++i;
    }
    if (removed)
        IconStep();
}

void CAuraManagerBurning::RefreshTooltip()
{
    double perm = 0.0, temp = 0.0, stun = 0.0;
    for (const Burning& e : subauras) {
        perm += e.permDamage;
        temp += e.tempDamage;
        stun += e.stunDamage;
    }
    // Damage per second at 30 ticks a second.
    const std::u16string p = OneDecimal(30.0 * perm), t = OneDecimal(30.0 * temp), s = OneDecimal(30.0 * stun);
    tooltip = "ID_TOOLTIP_BURNING";
    FormatTranslated(tooltip, "TactGameWnd", "sss", u"%s / %s / %s", p.c_str(), t.c_str(), s.c_str());
}

// --- cloaking, EMP shock, heal bonus --------------------------------------------------------------

void CAuraManagerCloaked::Add(int key, int type, float strength)
{
    Remove(key);
    Cloak e;
    e.idValid = true;
    e.id = key;
    e.type = type;
    e.strength = strength;
    e.infinite = true;
    AppendShown(e);
}

void CAuraManagerCloaked::Update(int elapsed)
{
    if (CountDown(elapsed))
        IconStep();
}

// Strengths of the same type multiply, others are skipped: 0.5 and 0.8 give 0.4. Without a match
// the result is the neutral 1.
float CAuraManagerCloaked::Product(int type) const
{
    float p = 1.0f;
    for (const Cloak& e : subauras)
        if (e.type == type)
            p *= e.strength;
    return p;
}

// Infinite, so the entry does not run out with time; laying it again under the same key replaces
// its strength.
void CAuraManagerEmpShocked::Add(int key, float strength)
{
    Remove(key);
    EmpShock e;
    e.idValid = true;
    e.id = key;
    e.strength = strength;
    e.infinite = true;
    AppendShown(e);
}

void CAuraManagerEmpShocked::Update(int elapsed)
{
    if (CountDown(elapsed))
        IconStep();
}

void CAuraManagerHealBonused::Add(int key, float strength)
{
    Remove(key);
    HealBonus e;
    e.idValid = true;
    e.id = key;
    e.strength = strength;
    e.infinite = true;
    AppendShown(e);
}

// Nothing is removed first and the id is marked invalid, so timed bonuses exist side by side and
// their strengths multiply: two of 1.5 make 2.25.
void CAuraManagerHealBonused::AddTimed(float strength, int ticks)
{
    HealBonus e;
    e.idValid = false;
    e.strength = strength;
    e.infinite = false;
    e.ticksLeft = e.tickCount = ticks;
    AppendShown(e);
}

void CAuraManagerHealBonused::Update(int elapsed)
{
    if (CountDown(elapsed))
        IconStep();
}

void CAuraManagerHealBonused::RefreshTooltip()
{
    const std::u16string product = OneDecimal(double(Product()));
    tooltip = "ID_TOOLTIP_HEAL_BONUSED";
    FormatTranslated(tooltip, "TactGameWnd", "s", u"%s", product.c_str());
}

// An empty list gives 1, which leaves a healing amount multiplied by it unchanged.
float CAuraManagerHealBonused::Product() const
{
    float p = 1.0f;
    for (const HealBonus& e : subauras)
        p *= e.strength;
    return p;
}

// --- skill bonus ----------------------------------------------------------------------------------

const char* CAuraManagerSkillBonused::SkillKey(int skill)
{
    static constexpr const char* KEYS[] = {
        "INFLUENCE_SKILL_HITPOINTS",   "INFLUENCE_SKILL_HITPOINTS",    "INFLUENCE_SKILL_LONG_RANGE",
        "INFLUENCE_SKILL_CAPACITY",    "INFLUENCE_SKILL_DEXTERITY",    "INFLUENCE_SKILL_STRENGTH",
        "INFLUENCE_SKILL_CLOSE_RANGE", "INFLUENCE_SKILL_RIFLES",       "INFLUENCE_SKILL_THROWING",
        "INFLUENCE_SKILL_AMBIDEXT",    "INFLUENCE_SKILL_AGILITY",      "INFLUENCE_SKILL_SNIPER",
        "INFLUENCE_SKILL_OBSERVATION", "INFLUENCE_SKILL_INTELLIGENCE", "INFLUENCE_SKILL_WILLPOWER",
        "INFLUENCE_SKILL_PSIPOWER",    "INFLUENCE_SKILL_JUMP"};
    // Valid skills are 1 to 16. Slot 0 only fills the table so that the skill number can index it
    // directly; 0, negative numbers and 17 upwards fall back to the hitpoints key.
    return skill >= 1 && skill < int(std::size(KEYS)) ? KEYS[skill] : KEYS[1];
}

void CAuraManagerSkillBonused::Add(int key, int skill, float strength, bool infinite, int ticks, bool casterIdValid,
                                   int casterId)
{
    // When the key is already held, the unit recomputes twice: once in Remove without the old
    // entry and again below with the new one.
    Remove(key);
    SkillBonus e;
    e.id = key;
    e.skill = skill;
    e.strength = strength;
    e.infinite = infinite;
    e.ticksLeft = e.tickCount = ticks;
    e.casterIdValid = casterIdValid;
    e.casterId = casterId;
    AppendShown(e);
    if (CTactUnit* unit = Unit())
        unit->RecomputeAll();
}

// Returns false for a key not held and then spares the unit the recomputation.
bool CAuraManagerSkillBonused::Remove(int key)
{
    if (!RemoveKey(key))
        return false;
    if (CTactUnit* unit = Unit())
        unit->RecomputeAll();
    return true;
}

void CAuraManagerSkillBonused::Update(int elapsed)
{
    if (!CountDown(elapsed))
        return;
    IconStep();
    if (CTactUnit* unit = Unit())
        unit->RecomputeAll();
}

float CAuraManagerSkillBonused::Sum(int skill) const
{
    float s = 0.0f;
    for (const SkillBonus& e : subauras)
        if (e.skill == skill)
            s += e.strength;
    return s;
}

void CAuraManagerSkillBonused::RefreshTooltip()
{
    // One line per entry: the skill's name, its raise and the unit that casts it.
    std::u16string lines;
    CUnitMng* units = Units();
    for (size_t i = 0; i < subauras.size(); ++i) {
        const SkillBonus& e = subauras[i];
        if (i > 0)
            lines += u"<BR>";
        olk::CLocString name(SkillKey(e.skill));
        itemsvc::Translate(name, "TactGameWnd");
        if (const char16_t* text = name.GetText().GetBuffer())
            lines += text;
        lines += u"\t +";
        // The cast cuts the fraction off, so a raise of 7.9 is shown as +7.
        for (char c : std::to_string(int64_t(e.strength)))
            lines.push_back(char16_t(c));
        // The caster is looked up by id each time rather than held by pointer; if it is not found,
        // the line simply goes without a name.
        const CTactUnit* caster = e.casterIdValid && units ? units->GetUnit(e.casterId) : nullptr;
        if (caster)
            lines += u" (" + caster->GetName() + u")";
    }
    tooltip = "ID_TOOLTIP_SKILL_BONUSED";
    FormatTranslated(tooltip, "TactGameWnd", "s", u"%s", lines.c_str());
}

// --- stabilisation ------------------------------------------------------------------------------

void CAuraManagerStabilised::Add(int key, bool infinite, int ticks)
{
    // Renewing the only entry empties the list for a moment, so LastGone puts the icons back first
    // and the code below swaps them again.
    if (EraseKey(key) && subauras.empty())
        LastGone();
    Stabilise e;
    e.id = key;
    e.infinite = infinite;
    e.ticksLeft = e.tickCount = ticks;
    subauras.push_back(e);
    RefreshTooltip();
    // Status 11 stands in for status 1 only while the unit is incapacitated; otherwise the entry
    // is kept without touching the icons.
    if (m_owner && m_owner->incapacitated.IsActive()) {
        ShowType(11);
        HideType(1);
    }
}

// Undoes the swap made in Add. Callers run it only after the list has become empty, since a
// remaining entry still stabilises the unit.
void CAuraManagerStabilised::LastGone()
{
    HideType(11);
    if (m_owner && m_owner->incapacitated.IsActive())
        ShowType(1);
}

bool CAuraManagerStabilised::Remove(int key)
{
    if (!EraseKey(key))
        return false;
    if (subauras.empty())
        LastGone();
    return true;
}

void CAuraManagerStabilised::Update(int elapsed)
{
    if (!CountDown(elapsed))
        return;
    // Reached only when the countdown reports a change. With entries left the icons stay as they
    // are and just the tooltip is renewed.
    if (subauras.empty()) {
        LastGone();
    } else {
        RefreshTooltip();
        MarkChanged();
    }
}
