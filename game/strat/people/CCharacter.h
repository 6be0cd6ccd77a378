#pragma once

// What a soldier is as a person: race and sub-race with the body values the SubRace table gives,
// six attributes, fourteen skills weighted from them, bonuses from equipment and trainings,
// experience and level with points to distribute, the health (CUnitHealth), the twelve trainings
// (CUnitTrainings) and the service statistics (CUnitStats). Owned by its soldier; the tactical
// combat reads it through SkillFactor and the getters. Table values come from g_GameConfigDB; a
// character without a database or without its sub-race in the SubRace table answers false, 0 or
// null for every sub-race value. Main thread.

#include "game/strat/people/CUnitAttribute.h"
#include "game/strat/people/CUnitHealth.h"
#include "game/strat/people/CUnitTrainings.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <utility>
#include <vector>

class CCharacter;
class CItem;
class CMDSStream;
class CSubRaceRecord;
class Equipment;

class CUnitStats
{
public:
    void SetOwner(CCharacter* character) { owner = character; }   // not owned

    void CountMission(bool survived);
    void AddHits(int n) { hitCount += n; }
    void AddMisses(int n) { missCount += n; }
    void AddKills(int n) { enemyKillCount += n; }
    void AddInjuries(int n) { injuryCount += n; }
    void AddHealingHours(int n) { hoursOfHealing += n; }
    void AddTrainingHours(int n) { hoursOfTrainings += n; }

    // Record "CUnitStats": saved-game content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int survivedMissionCount = 0;
    int notInMissionCount = 0;
    int hitCount = 0;
    int missCount = 0;
    int injuryCount = 0;
    int enemyKillCount = 0;
    int timestampUnitInServiceBegin = 0;   // game hours
    int hoursOfHealing = 0;
    int hoursOfTrainings = 0;
    CCharacter* owner = nullptr;
};

// Race ids.
constexpr int RACE_HUMAN = 1;
constexpr int RACE_CYBORG = 2;
constexpr int RACE_PSIONIC = 3;
constexpr int RACE_DRONE = 11;

constexpr int ATTRIBUTE_COUNT = 6;   // strength, agility, dexterity, willpower, intelligence, perception
constexpr int SKILL_COUNT = 14;
constexpr int SKILL_HIT_POINTS = 6;

class CCharacter
{
public:
    CCharacter();   // race 1, sub-race kind 1, side 0
    CCharacter(int race, int subRace, int originSide);
    // The trainings, health and statistics point back to this object: no copies.
    CCharacter(const CCharacter&) = delete;
    CCharacter& operator=(const CCharacter&) = delete;

    void Reset();
    void AfterLoad();
    void InitFromSubRace();
    void GenerateAttributes();
    void UpdateMaxHitPoints();

    // Sub-race values.
    const CSubRaceRecord* GetSubRaceRecord() const;   // null when none
    bool IsHumanoid() const;
    bool HasHead() const;
    bool HasArms() const;
    bool HasLegs() const;
    bool CanUseLadder() const;
    bool CanUseStairs() const;
    bool HasSkeleton() const;
    bool GetSkeletonName(olk::CAString& out) const;   // false (out unchanged) without a skeleton
    float GetSize() const { return size; }
    float GetHeight() const { return height; }
    int GetStunRecovery() const;
    float GetVisible() const;
    float GetInfra() const;
    float GetNoiseStill() const;
    float GetNoiseMove() const;
    float GetPsi() const;
    float GetHeartbeat() const;
    float GetBaseSpeed() const;
    int GetCarryingCapacity() const;   // the table's value x 1000
    bool IsPoisonSensitive() const;
    int GetDetectionType() const;
    int GetBaseArmourIndex() const;               // -1 for none
    const Equipment* GetBaseArmourEquipment() const;   // null for none
    int GetRaceIndex() const;                     // -1 for none
    static bool IsOneHanded(const CItem& item);

    // Attributes and skills.
    CUnitAttribute& GetAttribute(int i);   // an index outside the list gives the first
    bool RaiseAttribute(int i);
    bool LowerAttribute(int i);
    void ConfirmDistribution();
    void CancelDistribution();
    float GetSkillValue(int i) const;        // -1 outside the list
    int GetSkillLevel(int i) const;          // 20000 outside the list
    olk::CLocString GetSkillLevelText(int i) const;   // empty outside the list
    float GetSavedSkillValue(int i) const;
    int GetSavedSkillLevel(int i) const;
    void SaveSkills() { savedSkills = skills; }
    // The skill snapshot: the fourteen skills as they were before a point distribution began, so
    // that the screens can show which skills the points raised. The progress value of a skill is
    // its value; the snapshot's getters answer as GetSavedSkillValue and GetSavedSkillLevel.
    void SnapshotSkills() { SaveSkills(); }
    float GetSkillProgress(int i) const { return GetSkillValue(i); }
    float GetSnapshotSkillProgress(int i) const { return GetSavedSkillValue(i); }
    int GetSnapshotSkillValue(int i) const { return GetSavedSkillLevel(i); }
    void AddAttributeBonus(int index, int value) { attributeBonuses.emplace_back(index, value); }
    void AddSkillBonus(int index, int value) { skillBonuses.emplace_back(index, value); }
    void ClearAttributeBonuses() { attributeBonuses.clear(); }
    void ClearSkillBonuses() { skillBonuses.clear(); }
    void RecomputeSkills();
    float GetSkillFactor(int i, int kind) const;
    void SetDroneType(int type);   // 1 defender, 2 fighter, 3 scout

    // Experience.
    void AddExperience(int n);
    int UpdateLevel();   // the new level
    static int GetExperienceForLevel(int level);          // 0 for none
    static int GetLevelForExperience(int experience);

    // Texts of the career panel.
    olk::CLocString GetCurrentLevelText() const;
    olk::CLocString GetExperienceText() const;
    olk::CLocString GetHitPointsText() const;
    olk::CLocString GetPointsText() const;
    olk::CLocString GetServiceTimeText(int nowHours) const;
    olk::CLocString GetHealingTimeText() const;
    olk::CLocString GetTrainingTimeText() const;
    olk::CLocString GetKillsText() const;
    olk::CLocString GetAccuracyText() const;
    olk::CLocString GetShotsText() const;
    olk::CLocString GetInjuriesText() const;
    olk::CLocString GetMissionsText() const;

    // Record "Character": saved-game content only. After a load the body values and the maximum
    // hit points are derived again and the trainings point to this character.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;
    int hitPoints = 0;   // saved under "hitPoints" and "maxHitPoints"
    int subRaceIndex = -1;
    CUnitHealth health;
    CUnitTrainings trainings;
    CUnitStats stats;
    int originSide = 0;
    int race = RACE_HUMAN;
    int subRace = 1;
    float size = 100.0f;
    float height = 200.0f;
    float normalStepLength = 75.0f;
    std::vector<CUnitAttribute> attributes;
    std::vector<std::pair<int, int>> attributeBonuses;   // (attribute, value)
    std::vector<CUnitSkill> skills;
    std::vector<CUnitSkill> savedSkills;
    std::vector<std::pair<int, int>> skillBonuses;       // (skill, value)
    int experience = 100000;
    int currentLevel = 1;
    int pointToDistributeCount = 0;
    int pointToDistributeCountTotal = 0;

private:
    void Construct();
    void FreshValues();
};

// The normal step length of a sub-race kind; 75 for kinds outside 1..36.
float StepLengthOfSubRace(int subRace);
// The hit-point maximum for a sub-race's base hit points and the level of the hit-point skill:
// base x 1.25^(level - 2), truncated, kept within int range.
int MaxHitPointsFor(int baseHp, int hitPointLevel);
