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
    // The unit statistics give no armour against a damage type yet: the damage passes whole.
    (void)damageType;
    return 1.0f;
}

void CTactUnit::RecomputeAll()
{
    tactCharacter.RefreshStats();
}

void CTactUnit::RecomputeSpeed()
{
    tactCharacter.RefreshStats();
}

float CTactUnit::GetSkillValue(int skill) const
{
    return float(tactCharacter.GetSkillLevel(skill));
}

void CTactUnit::AlarmSquad()
{
    CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    CSquadMng* squads = game ? game->GetSquadMng() : nullptr;
    CTactSquad* squad = squads ? squads->GetSquad(actSquad) : nullptr;
    if (squad && squad->AI)
        squad->AI->RaiseAlert();
}
