/*
 * Counts one training down from level to level and looks up its hours, abilities, texts and icons
 * in the configuration database by type and level. StartImproving loads the time of the next level
 * into both time fields; repeated Advance calls then use it up and raise the level. Reaching a
 * level loads no new time, so StartImproving has to be called again for the level after it.
 * Without a database each lookup gives a fixed substitute instead of failing.
 */
#include "game/strat/people/CUnitTraining.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/UnitTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void CUnitTraining::SetCharacter(CCharacter* character)
{
    owner = character;
    // A level already reached is kept, so giving an advanced training its owner again never sets
    // it back to 1.
    if (!owner || level > 0)
        return;
    if ((type == 12 && owner->race == 3) || (type == 11 && owner->race == 2))
        level = 1;
}

bool CUnitTraining::GrantsAbilityAtLevel(int atLevel, int ability) const
{
    const CGameConfigDB* db = g_GameConfigDB;
    if (!db)
        return false;
    const int count = db->trainAbilTable.CountAbilities(type, atLevel);
    for (int n = 0; n < count; ++n)
        if (db->trainAbilTable.GetAbility(type, atLevel, n) == ability)
            return true;
    return false;
}

bool CUnitTraining::GrantsAbility(int ability) const
{
    for (int l = 1; l <= level; ++l)
        if (GrantsAbilityAtLevel(l, ability))
            return true;
    return false;
}

int CUnitTraining::GetHoursToLevel(int type, int level)
{
    const CGameConfigDB* db = g_GameConfigDB;
    const double hours = db ? double(db->trainLevelTable.GetTrainingHours(type, level)) : 24.0;
    // A day count from the table that makes no whole number of hours is kept in range.
    if (!(hours > 0.0))
        return 0;
    return hours >= double(INT32_MAX) ? INT32_MAX : int(hours);
}

void CUnitTraining::StartImproving()
{
    improving = true;
    paused = false;
    // Both fields get the same value, so progress starts at 0 percent; the target is the level
    // after the present one.
    timeToImprove = totalTimeToImprove = GetHoursToLevel(type, level + 1);
}

void CUnitTraining::ResetImproveTime()
{
    improving = false;
    paused = false;
    timeToImprove = totalTimeToImprove = GetHoursToLevel(type, level + 1);
}

bool CUnitTraining::Advance(int hours)
{
    if (!paused) {
        const int left = timeToImprove;
        // The difference is taken in 64 bits and held at the int minimum. The owner is credited
        // only with hours the training still needed: with 5 hours left and 24 passing, the time
        // falls to -19 but 5 hours are counted.
        timeToImprove = int(std::max<int64_t>(int64_t(timeToImprove) - hours, INT32_MIN));
        if (owner)
            owner->stats.AddTrainingHours(std::max(0, std::min(hours, left)));
    }
    if (timeToImprove > 0)
        return false;
    ++level;
    improving = false;
    paused = false;
    return true;
}

int CUnitTraining::GetProgressPercent() const
{
    // No total (a training never started, or a broken save) counts as done rather than dividing
    // by zero.
    if (totalTimeToImprove <= 0)
        return 100;
    // With 30 of 120 hours left this is 100 - 25 = 75. The product is formed in 64 bits because a
    // large hour count times 100 would not fit an int.
    return int(100 - int64_t(timeToImprove) * 100 / totalTimeToImprove);
}

void CUnitTraining::RaiseLevel()
{
    // Level 2 may still rise to 3, but 3 stays. The time fields are left alone, unlike in
    // ResetImproveTime.
    if (level > 2)
        return;
    ++level;
    improving = false;
    paused = false;
}

const olk::CLocString& CUnitTraining::GetName() const
{
    return g_GameConfigDB ? g_GameConfigDB->trainingTable.GetNameById(type) : EmptyConfigText();
}

const olk::CAString& CUnitTraining::GetIconFile(int atLevel) const
{
    return g_GameConfigDB ? g_GameConfigDB->trainLevelTable.GetIconName(type, atLevel)
                          : EmptyConfigString();
}

const olk::CAString& CUnitTraining::GetSmallIconFile(int atLevel) const
{
    return g_GameConfigDB ? g_GameConfigDB->trainLevelTable.GetSmallIconName(type, atLevel)
                          : EmptyConfigString();
}

olk::CLocString CUnitTraining::GetLevelText(int atLevel) const
{
    return g_GameConfigDB ? g_GameConfigDB->trainLevelTable.BuildTrainingTip(type, atLevel)
                          : olk::CLocString();
}

olk::CLocString CUnitTraining::GetDescription() const
{
    olk::CWString text;
    for (int l = 1; l <= level; ++l) {
        text.Append(GetLevelText(l).GetText());
        text.Append(u"<BR>");
    }
    olk::CLocString description;
    description.SetText(text);
    return description;
}

olk::CLocString CUnitTraining::GetTimeText() const
{
    return FormatDisabilityTime(timeToImprove);
}

olk::CLocString CUnitTraining::FormatTimeLeft() const
{
    // Raised to 0 before the split into days and hours, since -30 would give -1 days and -6 hours.
    return FormatDisabilityTime(std::max(0, timeToImprove));
}
