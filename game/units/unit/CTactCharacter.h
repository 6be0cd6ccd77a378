#pragma once

// A tactical unit's statistics for the running mission: attributes and skills as modified for
// combat, movement speed, armour coefficients per damage type, six flagrancies (how easily each
// sense perceives the unit) with their short-lived modifiers from weapon use, and ten detection
// records (how far and within which cones the unit perceives by each sense). They are derived from
// the soldier's character, its race, the equipment it carries, its status effects and the
// difficulty, and recomputed a group per tick on a staggered 30-tick schedule. Main thread.

#include "game/strat/people/CUnitAttribute.h"

#include <cstdint>
#include <vector>

class CCharacter;
class CDetConstRecord;
class CItem;
class CItemWeapon;
class CMDSStream;
class CStratUnit;
class CTactUnit;

// One sense's detection record: whether the unit perceives by it, its range in world units (100 a
// metre) and the view cones while running, walking and standing (radians). Record "CUnitDetection".
class CUnitDetection
{
public:
    CUnitDetection() = default;
    CUnitDetection(const CUnitDetection&) = default;
    CUnitDetection& operator=(const CUnitDetection&) = default;
    virtual ~CUnitDetection() = default;

    // Able; the range basic_distance x 100 x factor; each cone present when its full angle is not 0,
    // its angles converted from degrees.
    void SetFromConfig(const CDetConstRecord& record, float factor);
    // Able; the range at least r.
    void RaiseRange(float r);
    // Not able, range 0, no cones (the angles stay).
    void Clear();
    // By movement value: 1 walk, 2 run, 0, 3 and 4 stand; false or 0 for any other.
    bool HasAngle(int move) const;
    float GetFullAngle(int move) const;
    float GetFalloffAngle(int move) const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool isAble = false;
    float range = 0.0f;
    bool hasRunAngle = false;
    float runAngleFull = 0.0f;
    float runAngleFalloff = 0.0f;
    bool hasWalkAngle = false;
    float walkAngleFull = 0.0f;
    float walkAngleFalloff = 0.0f;
    bool hasStandAngle = false;
    float standAngleFull = 0.0f;
    float standAngleFalloff = 0.0f;
};

// A short-lived addition to the flagrancies, from a weapon's use. Record "SFlagrancyModifier".
struct SFlagrancyModifier
{
    float visibilityFlagrancy = 0.0f;
    float infraFlagrancy = 0.0f;
    float soundFlagrancy = 0.0f;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// What the unit's status effects give its statistics: the product of the cloaking strengths per
// sensing kind, the sums of the skill bonuses per bonus kind, the products of the quickening and
// stealth-bonus strengths (with whether there are any) and the highest "Enemy" value among the
// casters of enemy bonuses (-1 without one).
struct SCharacterEffects
{
    float cloak[10] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float skillBonus[16] = {};
    bool quickened = false;
    float quicken = 1.0f;
    bool stealthBonused = false;
    float stealth = 1.0f;
    float enemyBonus = -1.0f;
};
// Read from the unit's status-effect container.
SCharacterEffects ReadCharacterEffects(const CTactUnit& unit);

class CTactCharacter
{
public:
    static constexpr int ATTRIBUTES = 6;
    static constexpr int SKILLS = 14;
    static constexpr int DAMAGE_TYPES = 13;
    static constexpr int DETECTIONS = 10;
    // Detection records: 0 sight, 1 hearing, 2 infra, 3 psi, 4 night sight, 5 heartbeat,
    // 6 movement, 9 the fog of the "Enemy - fog" ability.
    enum { SKILL_LONG_RANGE = 0, SKILL_RIFLES, SKILL_CLOSE_RANGE, SKILL_THROWING, SKILL_MECHANICAL,
           SKILL_DODGE, SKILL_HIT_POINTS, SKILL_SPEED, SKILL_CAPACITY, SKILL_STEALTH, SKILL_OBSERVATION,
           SKILL_PSI_POWER, SKILL_ENEMY, SKILL_MEDICAL };

    // 14 skills, 13 armour coefficients of 0, 10 detection records; the tick counter starts at
    // olk::Rand() % 45 so that units spread their work over the ticks.
    CTactCharacter();

    // Binds the unit and computes everything from it; the difficulty factors are read last, so they
    // count from the next detection computation on.
    void Init(CTactUnit* unit);
    // Binds the unit only (a loaded character keeps its saved values).
    void Bind(CTactUnit* unit);
    // After a load: binds the unit and reads the difficulty factors (they are not saved); a
    // character the save did not hold is computed anew as by Init.
    void AfterLoad(CTactUnit* unit);
    // The four "... Visibility" constants (1.0 when absent).
    void ReadDifficultyFactors();
    // Once a tick from the unit: the counter's next value modulo 30 picks the work (0 visibility,
    // 1 infra, 2 psi, 3 sound, 4 heartbeat, 5 movement, 6 speed, 7 the modifiers' decay).
    void Update();
    // Attributes from the soldier with their bonuses, skills, skill bonuses and speed.
    void RecomputeAll();
    void RecomputeFlagrancies();
    void ComputeArmourCoeffs();
    void ComputeSpeed();
    // The detection records; with the hand scanner the right-hand item's scanning mode counts.
    void ComputeDetection(bool withHandScanner);
    void AddFlagrancyModifier(const CItemWeapon& mode);

    // Sensing kinds 1 visibility, 2 heartbeat, 3 movement, 4 infra, 5 psi, 7 sound; 0 for any other.
    float GetFlagrancy(int kind) const;
    void SetFlagrancy(int kind, float value);
    float GetSpeed() const { return speed; }
    float GetArmourCoeff(int damageType) const;   // 0 outside the list
    float GetClassArmour(int damageClass) const;  // the mean over the damage types of the class
    float GetSkillValue(int index) const;          // -1 outside the list
    int GetSkillLevel(int index) const;            // 0 outside the list
    float GetSkillFactor(int index, int kind) const;
    // The detection record by index (0 .. 9); a record that is never able for any other.
    const CUnitDetection& GetDetectionRecord(int index) const;
    CUnitDetection& DetectionRecord(int index);
    // The character's size: halved kneeling, a quarter prone or lying.
    float GetEffectiveSize() const;
    // Posture 0 the character's height, 1 0.65 of it, 2 40; 1.0 without a character.
    float GetEyeHeight(int posture) const;
    float GetCurrentEyeHeight() const;
    // The race's capacity x 1000 x the "Capacity" skill factor.
    float GetCarryingCapacity() const;
    float GetDifficultyFactor(int level) const { return level >= 0 && level < 4 ? m_difficulty[level] : 1.0f; }
    int GetTickCounter() const { return m_tick; }
    void SetTickCounter(int tick) { m_tick = tick; }

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<CUnitAttribute> attributes;
    std::vector<CUnitSkill> skills;
    float speed = 0.0f;
    std::vector<float> armourCoeff;
    float visibilityFlagrancy = 1.0f;
    float infraFlagrancy = 1.0f;
    float psiFlagrancy = 1.0f;
    float soundFlagrancy = 1.0f;
    float heartbeatFlagrancy = 1.0f;
    float movementFlagrancy = 1.0f;
    std::vector<SFlagrancyModifier> flagrancyModifiers;
    std::vector<CUnitDetection> viewPosibilities;

private:
    const CCharacter* Character() const;
    void ComputeVisibilityFlagrancy(const SCharacterEffects& e);
    void ComputeInfraFlagrancy(const SCharacterEffects& e);
    void ComputePsiFlagrancy(const SCharacterEffects& e);
    void ComputeSoundFlagrancy(const SCharacterEffects& e);
    void ComputeHeartbeatFlagrancy(const SCharacterEffects& e);
    void ComputeMovementFlagrancy(const SCharacterEffects& e);
    void DecayModifiers();
    // The unit's senses (their records or the skill that scales them) changed.
    void NoteSensesChanged();
    int CurrentMove() const;
    bool IsDown() const;

    CTactUnit* m_unit = nullptr;
    CStratUnit* m_stratUnit = nullptr;
    int32_t m_tick = 0;
    bool m_loaded = false;   // set by a load of the record
    float m_difficulty[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
