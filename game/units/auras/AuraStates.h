#pragma once

// The status effects that hold one state instead of a list: paralysis, poisoning, incapacitation,
// stun and mind control, the two data-only members (controlling, syphoned), and panic and
// confusion. Incapacitation and stun follow the soldier's health state at each update; the others
// are started and ended from outside and run out by themselves. Records named after the classes.
// Main thread.

#include "game/units/auras/AuraMember.h"

#include <cstdint>
#include <vector>

// Paralysis and mind control: a length, a level of remaining ticks at which the next early-end
// check comes, and the chance per check that the effect goes on.
class CAuraManagerParalyzed : public CAuraFlag
{
public:
    CAuraManagerParalyzed() : CAuraFlag(paralyzed) {}
    void Start(int ticks, float strength, float probability);
    void End();
    void Update(int elapsed);
    void BuildTooltip() { TranslateTooltip("ID_TOOLTIP_PARALYZED"); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool paralyzed = false;
    int32_t paralyzeTicksTotal = 0;
    int32_t paralyzeTicksLeft = 0;
    int32_t paralyzeTickCheck = 0;
    float paralyzeStrength = 0.0f;
    float paralyzeProbability = 0.0f;
};

class CAuraManagerControlled : public CAuraFlag
{
public:
    CAuraManagerControlled() : CAuraFlag(controlled) {}
    void End();
    // One tick of control per update; the check only when the level is met exactly.
    void Update(int elapsed);
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool controlled = false;
    int32_t controlledTicksTotal = 0;
    int32_t controlledTicksLeft = 0;
    int32_t controlledTickCheck = 0;
    float controlledStrength = 0.0f;
    float controlledProbability = 0.0f;
};

class CAuraManagerPoisoned : public CAuraFlag
{
public:
    CAuraManagerPoisoned() : CAuraFlag(poisoned) {}
    // Amounts over the ticks (a length of 0 or less counts as 1 tick); a running poisoning is
    // lengthened to the new one when that is longer, and the rates add up.
    void Start(int ticks, float permanent, float temporary, float stun);
    void End();
    void Update(int elapsed);
    int GetTicksLeft() const { return poisoned ? poisonTicksLeft : 0; }
    int GetTicksTotal() const { return poisoned ? poisonTicksTotal : 0; }
    int GetRemainingDamage() const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool poisoned = false;
    float poisonPermDamage = 0.0f;
    float poisonTempDamage = 0.0f;
    float poisonStunDamage = 0.0f;
    int32_t poisonTicksLeft = 0;
    int32_t poisonTicksTotal = 0;

private:
    void BuildTooltip();
};

// The unconscious soldier: its icon (1, or 11 while stabilised), its collapse and its bleeding.
class CAuraManagerIncapacitated : public CAuraFlag
{
public:
    static constexpr float BLEEDING_PER_TICK = 0.2f;
    static constexpr int ABILITY_MOVE_WHEN_RED = 40;
    CAuraManagerIncapacitated() : CAuraFlag(incapacitated) {}
    void SetUnit(CTactUnit* unit, CCharacter* character)
    {
        m_unit = unit;
        m_character = character;
    }
    void Update(int elapsed);
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool incapacitated = false;

private:
    CTactUnit* m_unit = nullptr;
    CCharacter* m_character = nullptr;
};

class CAuraManagerStunned : public CAuraFlag
{
public:
    CAuraManagerStunned() : CAuraFlag(stunned) {}
    void Update(int elapsed);
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool stunned = false;
};

// Data only: kept, saved and loaded, changed by nothing.
class CAuraManagerControlling : public CAuraMember
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    bool controlling = false;
    int32_t controllingTargetId = 0;
};

class CAuraManagerSyphoned : public CAuraMember
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    bool syphoned = false;
    float syphonStrength = 0.0f;
};

// --- panic and confusion ------------------------------------------------------------------------

struct Panicked
{
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CAuraManagerPanicked : public CAuraMember
{
public:
    void Start(float strength, bool infinite, int ticks);
    void Clear();
    void Tick(int elapsed);
    bool IsActive() const { return !panickeds.empty(); }
    void BuildTooltip() { TranslateTooltip("ID_TOOLTIP_PANICKED"); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<Panicked> panickeds;
};

class CAuraManagerConfused : public CAuraMember
{
public:
    void Start(int ticks, float strength, float probability);
    void End();
    void Tick(int elapsed);
    bool IsActive() const { return confused; }
    float GetStrength() const { return confuseStrength; }
    void BuildTooltip();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool confused = false;
    int32_t confuseTicksTotal = 0;
    int32_t confuseTicksLeft = 0;
    int32_t confuseTickCheck = 0;
    float confuseStrength = 0.0f;
    float confuseProbability = 0.0f;
};

// --- held per casting unit ----------------------------------------------------------------------

struct DamageBonus
{
    int32_t casterId = 0;
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct SafetyNet
{
    int32_t unitId = 0;
    bool used = false;   // not saved
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct SLeadership
{
    int32_t unitId = 0;
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct SEnemyBonus
{
    int32_t unitId = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CAuraManagerDmgBonused : public CAuraMember
{
public:
    void Add(int casterId, float strength, bool infinite, int ticks);
    bool Remove(int casterId);
    void Update(int elapsed);
    bool Contains(int casterId) const;
    bool IsActive() const { return !damageBonuses.empty(); }
    float SumStrength() const;
    // Some entry's caster is allied with the unit (an unknown caster is not).
    bool HasAlliedCaster(const CTactUnit& unit) const;
    void RefreshTooltip();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<DamageBonus> damageBonuses;

private:
    void IconStep();
};

class CAuraManagerSafetyNetted : public CAuraMember
{
public:
    void Add(int casterId);
    bool Remove(int casterId);
    bool Contains(int casterId) const;
    bool IsActive() const { return !safetyNets.empty(); }
    // The rescue of an incapacitated unit: next to the first caster not used yet.
    void Update(int elapsed);
    void RefreshTooltip() { TranslateTooltip("ID_TOOLTIP_SAFETY_NETTED"); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SafetyNet> safetyNets;
};

class CAuraManagerLeadershipped : public CAuraMember
{
public:
    void Add(int casterId, float strength, bool infinite, int ticks);
    bool Remove(int casterId);
    void Update(int elapsed);
    bool Contains(int casterId) const;
    bool IsActive() const { return !leaderships.empty(); }
    float SumStrength() const;
    void RefreshTooltip() { TranslateTooltip("ID_TOOLTIP_LEADERSHIPPED"); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SLeadership> leaderships;
};

class CAuraManagerEnemyBonused : public CAuraMember
{
public:
    void Add(int casterId);
    bool Remove(int casterId);
    bool Contains(int casterId) const;
    bool IsActive() const { return !enemyBonuses.empty(); }
    // The caster with the highest "Enemy" skill value (the first of equals); null without one.
    CTactUnit* GetBestCaster() const;
    void RefreshTooltip() { TranslateTooltip("ID_TOOLTIP_ENEMY_BONUSED"); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SEnemyBonus> enemyBonuses;
};
