// The character's perception, exposure and skills, and the status-effect lists, as far as
// visibility and combat ask about them.

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/standins/UnitStandins.h"

namespace {

// Modes 0 to 6 are their own slot and mode 9 takes slot 7; the rest, mode 8 included, give -1,
// which callers must test before indexing.
int DetectionIndex(int mode)
{
    if (mode >= 0 && mode <= 6)
        return mode;
    return mode == 9 ? 7 : -1;
}

}   // namespace

// Moves 0, 3 and 4 share the standing cone; an unknown move gives null, so callers must check.
const CUnitDetection::SCone* CUnitDetection::GetCone(int move) const
{
    switch (move) {
    case 2:
        return &run;
    case 1:
        return &walk;
    case 0:
    case 3:
    case 4:
        return &stand;
    default:
        return nullptr;
    }
}

// Every unit sees normally (20 fields ahead, a narrower cone the faster it moves) and has the enemy
// line of sight; the other senses come from the unit's equipment and race once those exist.
CTactCharacter::CTactCharacter()
{
    CUnitDetection& sight = m_detection[0];
    sight.isAble = true;
    sight.range = 1000.0f;
    sight.run = {true, 0.8f, 1.2f};
    sight.walk = {true, 1.0f, 1.6f};
    sight.stand = {true, 1.2f, 2.0f};
    CUnitDetection& enemy = m_detection[7];
    enemy.isAble = true;
    enemy.range = 1500.0f;
}

const CUnitDetection& CTactCharacter::GetDetectionRecord(int mode) const
{
    static const CUnitDetection none;
    const int i = DetectionIndex(mode);
    return i < 0 ? none : m_detection[i];
}

// An unknown mode gets a shared scratch record, cleared on each such call, so writes to it reach
// no character and do not leak to the next caller.
CUnitDetection& CTactCharacter::DetectionRecord(int mode)
{
    static CUnitDetection scratch;
    const int i = DetectionIndex(mode);
    if (i < 0) {
        scratch = CUnitDetection{};
        return scratch;
    }
    return m_detection[i];
}

// Kinds 0 and 6 and those out of range read as 0, and the setter ignores them.
float CTactCharacter::GetDetectability(int kind) const
{
    if ((kind >= 1 && kind <= 5) || kind == 7)
        return m_detectability[kind];
    return 0.0f;
}

void CTactCharacter::SetDetectability(int kind, float value)
{
    if ((kind >= 1 && kind <= 5) || kind == 7)
        m_detectability[kind] = value;
}

float CTactCharacter::GetExposure() const
{
    const CStratUnit* s = Strat();
    const CCharacter* c = s ? s->GetCharacter() : nullptr;
    // A negative stored exposure means unset, so 0 is a real value; otherwise the character's size
    // counts, or 100 without one.
    float e = m_exposure >= 0.0f ? m_exposure : (c ? c->GetSize() : 100.0f);
    if (!m_owner)
        return e;
    const int stand = m_owner->currentData ? m_owner->currentData->stance.stand : 0;
    // Falling counts like stance 2 whatever the stance: a base of 100 gives 25 here, 50 in stance
    // 1 and 100 otherwise.
    if (stand == 2 || m_owner->falling)
        return e * 0.25f;
    if (stand == 1)
        return e * 0.5f;
    return e;
}

int CTactCharacter::GetSkillLevel(int skill) const
{
    // A level of 0 or more set here overrides the character's own; setting a negative one lifts
    // the override. Without a character the level is 2.
    if (skill >= 0 && skill < 16 && m_skillLevels[skill] >= 0)
        return m_skillLevels[skill];
    const CStratUnit* s = Strat();
    const CCharacter* c = s ? s->GetCharacter() : nullptr;
    return c ? c->GetSkillLevel(skill) : 2;
}

void CTactCharacter::SetSkillLevel(int skill, int level)
{
    if (skill >= 0 && skill < 16)
        m_skillLevels[skill] = level;
}

float CTactCharacter::GetSkillFactor(int skill, int kind) const
{
    return SkillFactor(float(GetSkillLevel(skill)), kind);
}
