#pragma once

// A soldier's hit points: four layers of damage (permanent, temporary, stun, and what is left as
// current hit points) against a maximum, the health state they give (0 conscious, 1 stunned,
// 2 unconscious, 3 dead), the health level and its texts, healing over game hours and the
// estimate of the hours it takes. Part of the character; the tactical game damages it, the
// strategic game heals it. Sums of layers are formed in 64 bits and stored saturated, so no
// amount of damage overflows. Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <vector>

class CCharacter;
class CMDSStream;

class CUnitHealth
{
public:
    enum State { STATE_CONSCIOUS = 0, STATE_STUNNED = 1, STATE_UNCONSCIOUS = 2, STATE_DEAD = 3 };
    enum Layer { MAXIMUM = 0, PERMANENT = 1, TEMPORARY = 2, STUN = 3, CURRENT = 4 };

    CUnitHealth();

    void SetOwner(CCharacter* character) { owner = character; }   // not owned

    void Recompute();
    void AddDamage(int permanent, int temporary, int stun);
    // Whole parts go into the layers, the remainders wait for the next call.
    void AddFractionalDamage(float permanent, float temporary, float stun);
    void SetMaxHitPoints(int n);   // at least 1
    int GetMaxHitPoints() const { return healthVec[MAXIMUM]; }
    int GetHitPoints() const { return healthVec[CURRENT]; }
    int GetState() const { return state; }
    void Kill();
    int GetDamageLayer(int i) const;   // 1..4; 0 otherwise
    int GetDamage(int kind) const;     // 1..3; 0 otherwise
    bool HealDamage(int kind);         // false for a kind outside 1..3
    bool ReduceDamage(int kind, int amount);
    void HealAll();
    void MakeInvulnerable();

    // Heals 0.8 % of the maximum per hour and factor (factor <= 0 counts as 1).
    void Heal(int hours, float factor);
    int GetHoursToHeal(float factor) const;

    int GetHealthLevel() const;   // 0 healthy .. 8 dead
    const char* GetStatusKey() const;
    const char* GetShortStatusKey() const;
    const olk::CLocString& GetTooltip();
    olk::CLocString GetHealTimeText(float factor) const;
    // The hours to heal at the rate (the barracks' healing factor) as days and hours.
    olk::CLocString FormatHealingTime(float rate) const { return GetHealTimeText(rate); }

    // Record "UnitHealth": saved-game content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;
    std::vector<int> healthVec;   // MAXIMUM, PERMANENT, TEMPORARY, STUN, CURRENT
    int state = STATE_CONSCIOUS;
    bool cachedInfoValid = false;
    olk::CLocString info;
    olk::CAString infoSaveLoad;
    float cachedHitPerm = 0.0f;
    float cachedHitTemp = 0.0f;
    float cachedHitStun = 0.0f;
    CCharacter* owner = nullptr;

private:
    // A saved vector of another length is brought back to five layers before use.
    void EnsureLayers();
};
