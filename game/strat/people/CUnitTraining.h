#pragma once

// One of a soldier's twelve trainings: its type (a Training record), its level 0..3 and the time
// left until the next level while it is being trained. The character it belongs to counts the
// hours trained. Texts and times come from the Training, Train_Level and Train_Abil tables of
// the configuration database; without a database a training has no name and every level takes
// 24 hours. Main thread.

#include "olk/CLocString.h"

class CCharacter;
class CMDSStream;

class CUnitTraining
{
public:
    CUnitTraining() = default;
    virtual ~CUnitTraining() = default;
    CUnitTraining(const CUnitTraining&) = default;
    CUnitTraining& operator=(const CUnitTraining&) = default;

    // Stores the character (not owned); the psionic training (12) of a psionic character and the
    // cyborg training (11) of a cyborg start at level 1.
    void SetCharacter(CCharacter* character);
    CCharacter* GetCharacter() const { return owner; }

    bool GrantsAbilityAtLevel(int atLevel, int ability) const;
    bool GrantsAbility(int ability) const;   // at some level 1..level

    void StartImproving();
    void ResetImproveTime();
    // Stops the training: not improving, not paused, and the time of the next level starts anew,
    // so progress made so far is lost.
    void Stop() { ResetImproveTime(); }
    bool IsImproving() const { return improving; }
    bool IsImprovingPaused() const { return improving && paused; }
    void SetImproving() { improving = true; }
    void Unpause() { paused = false; }
    // Trains for the hours (unless paused); true when the next level is reached.
    bool Advance(int hours);
    int GetProgressPercent() const;   // 0..100; 100 when no time is set
    void RaiseLevel();                // up to 3

    static int GetHoursToLevel(int type, int level);   // hours to reach level

    const olk::CLocString& GetName() const;
    const olk::CAString& GetIconFile(int atLevel) const;
    const olk::CAString& GetSmallIconFile(int atLevel) const;
    olk::CLocString GetLevelText(int atLevel) const;
    olk::CLocString GetDescription() const;
    olk::CLocString GetTimeText() const;
    // The time left as days and hours ("ID_DISABILITY_TIME"); a negative time left (a save's)
    // reads as none.
    olk::CLocString FormatTimeLeft() const;

    // Record "CUnitTraining": saved-game content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CCharacter* owner = nullptr;   // not owned, not saved
    int type = 0;
    int level = 0;
    bool improving = false;
    bool paused = false;
    int timeToImprove = 0;        // hours
    int totalTimeToImprove = 0;   // hours
};
