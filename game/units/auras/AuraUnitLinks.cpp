// What the unit's status effects and aura casters ask of the unit around them: its armour against
// a damage type, the recomputation of its statistics and speed, a skill value of its statistics,
// the alarm of its squad's AI, and its world position within a tick.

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

const Vector3& CTactUnit::GetTickWorldPosition() const
{
    return GetTickWorldPosition(m_unitMng ? m_unitMng->GetGameTick() : 0);
}

const Vector3& CTactUnit::KeepTickWorldPosition(int32_t tick) const
{
    static const Vector3 OFF_THE_MAP(0.0f, 0.0f, 0.0f);
    STickPosition& kept = m_tickPosition;
    if (!placed || !currentData) {
        kept.valid = false;
        return OFF_THE_MAP;
    }
    kept.position = GetWorldPosition();
    kept.tick = tick;
    kept.field = currentData->field;
    kept.shape = currentData->shapeId;
    kept.valid = true;
    return kept.position;
}
