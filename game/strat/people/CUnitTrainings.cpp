/*
 * Holds a soldier's trainings and answers from them which abilities he has, what is being trained
 * and what may be started. CanStartTraining relies on levelReached1, which is a stored count and
 * not worked out on demand. ResetTrainings and SetOwner refresh it, but GrantAbility and
 * AdvanceByName raise levels without doing so, so RecountLevels has to follow them before the
 * count is used.
 */
#include "game/strat/people/CUnitTrainings.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"

namespace {

std::vector<CUnitTraining> FreshTrainings()
{
    std::vector<CUnitTraining> list(CUnitTrainings::TRAINING_COUNT);
    for (int k = 0; k < CUnitTrainings::TRAINING_COUNT; ++k)
        list[size_t(k)].type = k + 1;
    return list;
}

}   // namespace

CUnitTrainings::CUnitTrainings() : trainings(FreshTrainings()) {}

void CUnitTrainings::ResetTrainings()
{
    trainings = FreshTrainings();
    for (CUnitTraining& training : trainings)
        training.SetCharacter(owner);
    // Counted after the owners are set, because SetCharacter can lift a training to level 1.
    RecountLevels();
}

void CUnitTrainings::SetOwner(CCharacter* character)
{
    owner = character;
    for (CUnitTraining& training : trainings)
        training.SetCharacter(owner);
    RecountLevels();
}

void CUnitTrainings::RefreshOwners()
{
    // Writes the field directly and not through SetCharacter, so no level can change and no
    // recount is needed.
    for (CUnitTraining& training : trainings)
        training.owner = owner;
}

bool CUnitTrainings::HasAbility(int ability) const
{
    for (const CUnitTraining& training : trainings)
        if (training.GrantsAbility(ability))
            return true;
    return false;
}

bool CUnitTrainings::IsTraining() const
{
    for (const CUnitTraining& training : trainings)
        if (training.IsImproving() && !training.IsImprovingPaused())
            return true;
    return false;
}

CUnitTraining* CUnitTrainings::GetCurrentTraining()
{
    for (CUnitTraining& training : trainings)
        if (training.IsImproving() && !training.IsImprovingPaused())
            return &training;
    // Falls back to the first entry even when it is idle, so a non-null result does not prove that
    // a training is under way; IsTraining tells that.
    return trainings.empty() ? nullptr : &trainings.front();
}

bool CUnitTrainings::MeetsRequirements(const CUnitTraining& training) const
{
    const CGameConfigDB* db = g_GameConfigDB;
    if (!db || !owner)
        return true;   // no requirements known
    for (int i = 0; i < 6; ++i) {
        // The values asked for belong to the level to be reached, hence level + 1. An attribute
        // equal to the required value is enough.
        const int required = db->trainLevelTable.GetAttributeBonus(training.type, training.level + 1, i);
        if (owner->GetAttribute(i).GetCommittedTotal() < required)
            return false;
    }
    return true;
}

bool CUnitTrainings::CanStartTraining(const CUnitTraining& training) const
{
    const int race = owner ? owner->race : 0;
    if (training.type == 12 && race != 3)
        return false;
    if (training.type == 11 && race != 2)
        return false;
    // The limit of three applies only to beginning another training: with three started a fourth
    // is refused, while one at level 1 may still go on to 2.
    if (training.level <= 0) {
        if (levelReached1 > 2)
            return false;
    } else if (training.level >= 3) {
        return false;
    }
    return MeetsRequirements(training);
}

void CUnitTrainings::GrantAbility(int ability)
{
    // The first training in list order that grants the ability at some level is raised to the
    // lowest such level, and the search ends there. One already at that level or above stays as it
    // is. The step count bounds the loop even for a level below 0.
    for (CUnitTraining& training : trainings) {
        for (int j = 1; j <= 3; ++j) {
            if (!training.GrantsAbilityAtLevel(j, ability))
                continue;
            for (int step = 0; step < 3 && training.level < j; ++step)
                training.RaiseLevel();
            return;
        }
    }
}

void CUnitTrainings::AdvanceByName(const olk::CAString& name)
{
    const CGameConfigDB* db = g_GameConfigDB;
    if (!db)
        return;
    for (CUnitTraining& training : trainings)
        if (db->trainingTable.GetCodeNameById(training.type) == name)
            training.RaiseLevel();
}

void CUnitTrainings::GetStartedTrainings(std::vector<CUnitTraining*>& out)
{
    // The pointers lead into the trainings vector and are valid only until that list is replaced,
    // as ResetTrainings does.
    out.clear();
    for (CUnitTraining& training : trainings)
        if (training.level > 0)
            out.push_back(&training);
}

void CUnitTrainings::RecountLevels()
{
    int count = 0;
    for (const CUnitTraining& training : trainings)
        if (training.level >= 1 && training.level <= 3)
            ++count;
    levelReached1 = count;
}
