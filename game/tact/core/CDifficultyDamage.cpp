/*
 * Copies eight named constants into two per-level tables and answers with one factor, for a given
 * level or the current difficulty.
 */
#include "game/tact/core/CDifficultyDamage.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/core/StratServices.h"

void CDifficultyDamage::Load()
{
    if (g_GameConfigDB)
        Load(g_GameConfigDB->constantTable);
}

void CDifficultyDamage::Load(const CConstantTable& constants)
{
    for (int level = 0; level < LEVELS; ++level)
        m_enemy[level] = constants.GetValue(ENEMY_NAMES[level]);
    for (int level = 0; level < LEVELS; ++level)
        m_friend[level] = constants.GetValue(FRIEND_NAMES[level]);
}

float CDifficultyDamage::GetEnemyFactor(int level) const
{
    // The range test comes first, so level 4 or -1 never reads past the table.
    return level >= 0 && level < LEVELS ? m_enemy[level] : 1.0f;
}

float CDifficultyDamage::GetFriendFactor(int level) const
{
    return level >= 0 && level < LEVELS ? m_friend[level] : 0.3f;
}

float CDifficultyDamage::GetEnemyFactor() const
{
    // Asked anew on each call, so a changed difficulty applies without another Load.
    return GetEnemyFactor(IStratServices::Get().GetDifficulty());
}

float CDifficultyDamage::GetFriendFactor() const
{
    return GetFriendFactor(IStratServices::Get().GetDifficulty());
}
