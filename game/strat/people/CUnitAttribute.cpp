/*
 * Turns attribute points and skill values into levels, factors and translated texts. An attribute
 * has a committed level and a distributed one: raising and lowering move the distributed level,
 * CommitLevel makes it the new floor, and ResetDistLevel returns to that floor. A skill adds an
 * int bonus to a float value, and its setters go through RefreshLevel so that level and text
 * follow.
 */
#include "game/strat/people/CUnitAttribute.h"

#include "game/configdb/tables/LevelText.h"
#include "game/items/ItemServices.h"
#include "olk/CWString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Only the upper end is limited. A negative sum passes through, and FormatSkillLevelText turns it
// into an empty text.
int CapValue(int64_t n)
{
    return int(std::min<int64_t>(n, UNIT_VALUE_CAP));
}

}   // namespace

// A value of 2 is neutral. For kind 1, value 4 gives 1.25 * 1.25 = 1.5625 and value 1 gives 0.8.
float SkillFactor(float value, int kind)
{
    double base = 1.0;
    switch (kind) {
    case 0: base = 1.125; break;
    case 1: base = 1.25; break;
    case 2: base = 1.5; break;
    default: return 1.0f;
    }
    return float(std::pow(base, double(value) - 2.0));
}

int SkillLevelFromValue(float value)
{
    const double rounded = double(value) + 0.5;
    if (!(rounded >= 0.0))
        return 0;   // negative, or not a number
    // Tested before the cast, because converting a double outside int range is undefined.
    if (rounded >= 20000.0)
        return 7;
    return int(rounded);
}

olk::CLocString FormatSkillLevelText(int index)
{
    if (index < 0 || index > UNIT_VALUE_CAP)
        return olk::CLocString();
    olk::CLocString text = GetLevelText(std::min(index, 7));
    if (index > 7) {
        // Our own two-step format: the number first, then the translated word as an argument,
        // never as a format.
        olk::CWString format;
        // For index 9 this yields "%S + 2", as the doubled percent sign leaves a placeholder for
        // the second Format to fill with the word of level 7.
        format.Format(u"%%S + %d", index - 7);
        olk::CWString shown;
        shown.Format(format.GetBuffer(), &text.GetText());
        text.SetText(shown);
    }
    return text;
}

olk::CLocString GetSkillTypeText(int kind)
{
    static const char* const KEYS[] = {"ID_LONGRANGE",  "ID_RIFLES",   "ID_CLOSERANGE",  "ID_THROWING",
                                       "ID_MECHANICAL", "ID_DODGE",    "ID_HITPOINTS",   "ID_SPEED",
                                       "ID_CAPACITY",   "ID_STEALTH",  "ID_OBSERVATION", "ID_PSIPOWER",
                                       "ID_ENEMY",      "ID_MEDICAL"};
    olk::CLocString text(kind >= 0 && kind < 14 ? KEYS[kind] : "ID_NONE");
    itemsvc::Translate(text, "TeamManagementWnd");
    return text;
}

// ---- CUnitAttribute ---------------------------------------------------------------------------

CUnitAttribute::CUnitAttribute() : levelText(FormatSkillLevelText(0)) {}

int CUnitAttribute::GetTotal(bool withBonus) const
{
    return CapValue(int64_t(distLevel) + (withBonus ? bonus : 0));
}

int CUnitAttribute::GetCommittedTotal() const
{
    return CapValue(int64_t(level) + bonus);
}

int CUnitAttribute::CommitLevel()
{
    level = distLevel;
    return level;
}

// Changes the committed level only; distLevel and the text stay as they are.
void CUnitAttribute::AddToLevel(int count)
{
    level = int(std::clamp<int64_t>(int64_t(level) + count, 0, UNIT_VALUE_CAP));
}

void CUnitAttribute::SetDistLevel(int n)
{
    if (n == distLevel)
        return;
    distLevel = n;
    levelText = FormatSkillLevelText(n);
}

bool CUnitAttribute::RaiseDistLevel()
{
    if (distLevel > 6)
        return false;
    ++distLevel;
    RefreshText();
    return true;
}

// The committed level is the floor, so only points not yet committed can be taken back: with level
// 3 and distLevel 5 it succeeds twice.
bool CUnitAttribute::LowerDistLevel()
{
    if (level >= distLevel)
        return false;
    --distLevel;
    RefreshText();
    return true;
}

void CUnitAttribute::ResetDistLevel()
{
    distLevel = level;
    RefreshText();
}

void CUnitAttribute::SetBonus(int n)
{
    bonus = n;
    RefreshText();
}

void CUnitAttribute::AddBonus(int n)
{
    bonus = int(std::clamp<int64_t>(int64_t(bonus) + n, INT32_MIN, INT32_MAX));
    RefreshText();
}

void CUnitAttribute::RefreshText()
{
    levelText = FormatSkillLevelText(CapValue(int64_t(bonus) + distLevel));
}

// ---- CUnitSkill -------------------------------------------------------------------------------

CUnitSkill::CUnitSkill() : levelText(FormatSkillLevelText(0)) {}

void CUnitSkill::SetValue(float v)
{
    value = v;
    RefreshLevel();
}

void CUnitSkill::AddToValue(int n)
{
    value += float(n);
    RefreshLevel();
}

void CUnitSkill::SetBonus(int n)
{
    bonus = n;
    RefreshLevel();
}

void CUnitSkill::AddBonus(int n)
{
    bonus = int(std::clamp<int64_t>(int64_t(bonus) + n, INT32_MIN, INT32_MAX));
    RefreshLevel();
}

// The bonus is added before rounding: value 2.6 with bonus 1 gives 3.6, which becomes level 4.
void CUnitSkill::RefreshLevel()
{
    level = SkillLevelFromValue(float(bonus) + value);
    levelText = FormatSkillLevelText(level);
}
