#pragma once

// A soldier's twelve trainings, of the types 1 to 12 in that order: which abilities they grant,
// whether one may be started, and granting trainings by ability. Entries are never added or
// removed, only advanced; a save may hold another list, which then replaces them. Main thread.

#include "game/strat/people/CUnitTraining.h"

#include <vector>

class CCharacter;
class CMDSStream;

class CUnitTrainings
{
public:
    static constexpr int TRAINING_COUNT = 12;

    CUnitTrainings();

    void ResetTrainings();
    void SetOwner(CCharacter* character);   // not owned
    void RefreshOwners();                   // the trainings' owners only

    bool HasAbility(int ability) const;
    bool IsTraining() const;
    // The first training under way and not paused; else the first training; null when there is
    // none (a save with an empty list).
    CUnitTraining* GetCurrentTraining();
    bool CanStartTraining(const CUnitTraining& training) const;
    bool MeetsRequirements(const CUnitTraining& training) const;
    void GrantAbility(int ability);
    void AdvanceByName(const olk::CAString& name);
    void GetStartedTrainings(std::vector<CUnitTraining*>& out);
    void RecountLevels();   // levelReached1: trainings at level 1..3

    // Record "CUnitTrainings": saved-game content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;
    int levelReached1 = 0;
    std::vector<CUnitTraining> trainings;
    CCharacter* owner = nullptr;
    int levelReached2 = 0;   // kept for the record
};
