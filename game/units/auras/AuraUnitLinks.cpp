// What the unit's status effects ask of the unit around them: its armour against a damage type,
// the recomputation of its statistics and speed, a skill value of its statistics, and the alarm of
// its squad's AI.

#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"

float CTactUnit::GetArmourCoeff(int damageType) const
{
    return tactCharacter.GetArmourCoeff(damageType);
}

void CTactUnit::RecomputeAll()
{
    tactCharacter.RecomputeAll();
}

void CTactUnit::RecomputeSpeed()
{
    tactCharacter.ComputeSpeed();
}

float CTactUnit::GetSkillValue(int skill) const
{
    return tactCharacter.GetSkillValue(skill);
}

void CTactUnit::AlarmSquad()
{
    CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    CSquadMng* squads = game ? game->GetSquadMng() : nullptr;
    CTactSquad* squad = squads ? squads->GetSquad(actSquad) : nullptr;
    if (squad && squad->AI)
        squad->AI->RaiseAlert();
}
