/*
 * Builds a person's numbers in layers: the sub-race row gives the body values, attributes weighted
 * by the skill table give the skills, and the row's base hit points with one skill give the
 * maximum in health. Each layer reads the one before, so the row lookup and RecomputeSkills have
 * to come before UpdateMaxHitPoints. UpdateLevel turns experience into a level and free points,
 * which RaiseAttribute and LowerAttribute move provisionally until ConfirmDistribution or
 * CancelDistribution settles them. Bonuses wait in two lists and take effect at the next
 * RecomputeSkills.
 */
#include "game/strat/people/CCharacter.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/UnitTexts.h"
#include "olk/CWString.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

olk::CLocString NumberText(int n)
{
    olk::CWString text;
    text.Format(u"%d", n);
    olk::CLocString out;
    out.SetText(text);
    return out;
}

olk::CLocString PairText(int a, int b)
{
    olk::CWString text;
    text.Format(u"%d / %d", a, b);
    olk::CLocString out;
    out.SetText(text);
    return out;
}

// The skill bonuses the training abilities give: (ability, skill, bonus).
struct AbilityBonus
{
    int ability;
    int skill;
    int bonus;
};
// An entry such as {24, 5, 2} makes RecomputeSkills add 2 to the bonus of skill 5 while the
// trainings hold ability 24.
constexpr AbilityBonus ABILITY_BONUSES[] = {{3, 0, 1},  {22, 1, 1}, {17, 3, 1}, {8, 13, 1},
                                            {24, 5, 2}, {26, 10, 1}, {42, 8, 2}, {49, 2, 1},
                                            {51, 9, 1}, {50, 6, 2}, {52, 4, 1}};

}   // namespace

float StepLengthOfSubRace(int subRace)
{
    switch (subRace) {
    case 8: case 10: return 95.0f;
    case 12: return 30.0f;
    case 13: case 25: return 60.0f;
    case 16: case 23: return 0.0f;
    case 17: return 45.0f;
    case 18: case 20: case 21: case 22: case 24: case 26: case 27: case 28: case 29: case 30:
    case 31: return 65.0f;
    default: return 75.0f;
    }
}

// Base 40 at level 4 gives 40 x 1.25^2 = 62.5, so 62; at level 0 it gives 40 / 1.5625 = 25.6, so
// 25. Levels below 0 count as 0.
int MaxHitPointsFor(int baseHp, int hitPointLevel)
{
    // The skill level may run up to 19999, far beyond what a power of 1.25 can carry into an
    // int: the exponent is clamped and the product kept within int range before it is truncated.
    const int64_t exponent = std::clamp<int64_t>(int64_t(hitPointLevel) - 2, -2, 100);
    const double hp = double(baseHp) * std::pow(1.25, double(exponent));
    if (!(hp == hp))
        return 0;
    // Converting a double outside int range is undefined, so both limits are tested before the
    // cast. At the largest exponent the factor is about 4.9 billion, so even a base of 1 ends
    // here.
    if (hp >= double(INT32_MAX))
        return INT32_MAX;
    if (hp <= double(INT32_MIN))
        return INT32_MIN;
    return int(hp);
}

// ---- CUnitStats -------------------------------------------------------------------------------

void CUnitStats::CountMission(bool survived)
{
    if (survived)
        ++survivedMissionCount;
    else
        ++notInMissionCount;
}

// ---- CCharacter -------------------------------------------------------------------------------

CCharacter::CCharacter() : CCharacter(RACE_HUMAN, 1, 0) {}

CCharacter::CCharacter(int race, int subRace, int originSide)
    : originSide(originSide), race(race), subRace(subRace)
{
    Construct();
}

// The sub-race row must be known before UpdateMaxHitPoints reads its base hit points, and
// GenerateAttributes must have filled the skills by then.
void CCharacter::Construct()
{
    InitFromSubRace();
    trainings.SetOwner(this);
    stats.SetOwner(this);
    health.SetOwner(this);
    experience = 100000;
    currentLevel = 1;
    pointToDistributeCount = pointToDistributeCountTotal = 0;
    GenerateAttributes();
    UpdateMaxHitPoints();
}

// Starts the career again with newly rolled attributes; the race, the trainings, the statistics
// and both bonus lists are kept, and the bonuses count again in the new skills.
void CCharacter::Reset()
{
    experience = 100000;
    currentLevel = 1;
    pointToDistributeCount = pointToDistributeCountTotal = 0;
    GenerateAttributes();
}

// subRaceIndex is a position in the table now loaded, so it is looked up again from the id before
// the maximum is derived from that row. The skills are used as they stand.
void CCharacter::AfterLoad()
{
    InitFromSubRace();
    UpdateMaxHitPoints();
}

const CSubRaceRecord* CCharacter::GetSubRaceRecord() const
{
    const CGameConfigDB* db = g_GameConfigDB;
    if (!db || subRaceIndex < 0 || subRaceIndex >= db->subRaceTable.Count())
        return nullptr;
    return &db->subRaceTable.GetAt(subRaceIndex);
}

void CCharacter::InitFromSubRace()
{
    subRaceIndex = g_GameConfigDB ? g_GameConfigDB->subRaceTable.FindById(subRace) : -1;
    const CSubRaceRecord* record = GetSubRaceRecord();
    if (!record) {
        size = 100.0f;
        height = 200.0f;
    } else {
        size = record->size * 100.0f;
        // Table lengths are scaled by 100, so 1.8 becomes 180; sub-race class 10 has a fixed 300
        // whatever height its row gives.
        height = record->subraceClass == 10 ? 300.0f : record->height * 100.0f;
    }
    if (size < 50.0f)
        size = 50.0f;
    if (height < 25.0f)
        height = 25.0f;
    normalStepLength = StepLengthOfSubRace(subRace);
}

void CCharacter::FreshValues()
{
    skills.assign(SKILL_COUNT, CUnitSkill());
    attributes.assign(ATTRIBUTE_COUNT, CUnitAttribute());
}

void CCharacter::GenerateAttributes()
{
    FreshValues();
    if (race == RACE_DRONE) {
        for (CUnitAttribute& attribute : attributes)
            attribute.SetDistLevel(3);
    } else {
        // Ten points on random attributes from the process generator; an attribute at its top
        // draws again (six attributes of up to 7 take the ten points).
        for (int point = 0; point < 10; ++point) {
            int index = 0;
            do
                index = olk::Rand() % ATTRIBUTE_COUNT;
            while (!attributes[size_t(index)].RaiseDistLevel());
            attributes[size_t(index)].CommitLevel();
        }
    }
    RecomputeSkills();
}

void CCharacter::UpdateMaxHitPoints()
{
    // A skill list too short to hold the hit-point skill gives a maximum of 1; a missing sub-race
    // row leaves the base at 0 and so the result at 0.
    if (skills.size() <= size_t(SKILL_HIT_POINTS)) {
        health.SetMaxHitPoints(1);
        return;
    }
    const CSubRaceRecord* record = GetSubRaceRecord();
    const int baseHp = record ? record->baseHp : 0;
    health.SetMaxHitPoints(MaxHitPointsFor(baseHp, skills[SKILL_HIT_POINTS].GetLevel()));
}

bool CCharacter::IsHumanoid() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->humanoid == 1;
}

bool CCharacter::HasHead() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->head == 1;
}

bool CCharacter::HasArms() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->arm == 1;
}

bool CCharacter::HasLegs() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->leg == 1;
}

bool CCharacter::CanUseLadder() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->ladder != 0;
}

bool CCharacter::CanUseStairs() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->stair != 0;
}

bool CCharacter::HasSkeleton() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    // A row can name a file and still have no skeleton: no_skel.txt stands for none, in upper or
    // lower case.
    return r && !r->skeleton.IsEmpty() &&
           !StringEqualsNoCase(r->skeleton, olk::CAString("tactical/anims/no_skel.txt"));
}

bool CCharacter::GetSkeletonName(olk::CAString& out) const
{
    if (!HasSkeleton())
        return false;
    out = GetSubRaceRecord()->skeleton;
    return true;
}

int CCharacter::GetStunRecovery() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->stunRec : 0;
}

float CCharacter::GetVisible() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->visible : 0.0f;
}

float CCharacter::GetInfra() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->infra : 0.0f;
}

float CCharacter::GetNoiseStill() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->noiseStill : 0.0f;
}

float CCharacter::GetNoiseMove() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->noiseMove : 0.0f;
}

float CCharacter::GetPsi() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->psi : 0.0f;
}

float CCharacter::GetHeartbeat() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->hearbeat : 0.0f;
}

float CCharacter::GetBaseSpeed() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->baseSpeed : 0.0f;
}

int CCharacter::GetCarryingCapacity() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    // Widened to 64 bits before the multiplication, which could overflow an int: a table value of
    // 3000000 is held at 2147483647 instead of wrapping.
    return r ? int(std::clamp<int64_t>(int64_t(r->carryingCapacity) * 1000, INT32_MIN, INT32_MAX)) : 0;
}

bool CCharacter::IsPoisonSensitive() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r && r->poisonSensitive == 1;
}

int CCharacter::GetDetectionType() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->detectionKind : 0;
}

int CCharacter::GetBaseArmourIndex() const
{
    const CSubRaceRecord* r = GetSubRaceRecord();
    return r ? r->baseArmourIndex : -1;
}

const Equipment* CCharacter::GetBaseArmourEquipment() const
{
    const int index = GetBaseArmourIndex();
    return index < 0 ? nullptr : itemsvc::EquipmentAt(index);
}

int CCharacter::GetRaceIndex() const
{
    return g_GameConfigDB ? g_GameConfigDB->raceTable.FindById(race) : -1;
}

bool CCharacter::IsOneHanded(const CItem& item)
{
    return !item.IsTwoHanded();
}

CUnitAttribute& CCharacter::GetAttribute(int i)
{
    if (attributes.empty())
        attributes.assign(ATTRIBUTE_COUNT, CUnitAttribute());   // a save may hold none
    if (i < 0 || size_t(i) >= attributes.size())
        i = 0;
    return attributes[size_t(i)];
}

bool CCharacter::RaiseAttribute(int i)
{
    if (i < 0 || size_t(i) >= attributes.size() || pointToDistributeCount < 1)
        return false;
    // The point is spent after the attribute accepts the raise, so a refused raise costs nothing.
    // The hit-point maximum waits for ConfirmDistribution.
    if (!attributes[size_t(i)].RaiseDistLevel())
        return false;
    --pointToDistributeCount;
    RecomputeSkills();
    return true;
}

bool CCharacter::LowerAttribute(int i)
{
    if (i < 0 || size_t(i) >= attributes.size())
        return false;
    if (!attributes[size_t(i)].LowerDistLevel())
        return false;
    ++pointToDistributeCount;
    RecomputeSkills();
    return true;
}

void CCharacter::ConfirmDistribution()
{
    // The points left become the base for the next cancel: of 5 points with 3 spent the total
    // becomes 2, while CancelDistribution would have brought back 5.
    pointToDistributeCountTotal = pointToDistributeCount;
    for (CUnitAttribute& attribute : attributes)
        attribute.CommitLevel();
    UpdateMaxHitPoints();
}

void CCharacter::CancelDistribution()
{
    pointToDistributeCount = pointToDistributeCountTotal;
    for (CUnitAttribute& attribute : attributes)
        attribute.ResetDistLevel();
    RecomputeSkills();
}

float CCharacter::GetSkillValue(int i) const
{
    return i >= 0 && size_t(i) < skills.size() ? skills[size_t(i)].GetValue() : -1.0f;
}

int CCharacter::GetSkillLevel(int i) const
{
    return i >= 0 && size_t(i) < skills.size() ? skills[size_t(i)].GetLevel() : 20000;
}

olk::CLocString CCharacter::GetSkillLevelText(int i) const
{
    return i >= 0 && size_t(i) < skills.size() ? skills[size_t(i)].GetText() : olk::CLocString();
}

float CCharacter::GetSavedSkillValue(int i) const
{
    return i >= 0 && size_t(i) < savedSkills.size() ? savedSkills[size_t(i)].GetValue() : -1.0f;
}

int CCharacter::GetSavedSkillLevel(int i) const
{
    return i >= 0 && size_t(i) < savedSkills.size() ? savedSkills[size_t(i)].GetLevel() : 20000;
}

void CCharacter::RecomputeSkills()
{
    if (attributes.empty())
        attributes.assign(ATTRIBUTE_COUNT, CUnitAttribute());
    // Cleared before the lists are added again, or a second recompute would count the same bonuses
    // twice.
    for (CUnitAttribute& attribute : attributes)
        attribute.SetBonus(0);
    for (const auto& [index, value] : attributeBonuses)
        GetAttribute(index).AddBonus(value);

    const CGameConfigDB* db = g_GameConfigDB;
    for (size_t j = 0; j < skills.size() && j < size_t(SKILL_COUNT); ++j) {
        const CSkillRecord* record = nullptr;
        if (db) {
            const auto& rows = db->skillTable.Records();
            // Rows are matched by id, so their order in the table is free; a skill without a row
            // gets value 0.
            const int row = FindFirstRow(rows, [j](const CSkillRecord& r) { return r.id == int(j); });
            record = row >= 0 ? &rows[size_t(row)] : nullptr;
        }
        float value = 0.0f;
        if (record) {
            const float weights[ATTRIBUTE_COUNT] = {record->strength,     record->agility,
                                                    record->dexterity,    record->willpower,
                                                    record->intelligence, record->perception};
            for (size_t k = 0; k < size_t(ATTRIBUTE_COUNT) && k < attributes.size(); ++k)
                value += weights[k] * float(attributes[k].GetTotal(true));
        }
        skills[j].SetValue(value);
    }

    for (CUnitSkill& skill : skills)
        skill.SetBonus(0);
    for (const AbilityBonus& entry : ABILITY_BONUSES)
        if (trainings.HasAbility(entry.ability) && size_t(entry.skill) < skills.size())
            skills[size_t(entry.skill)].AddBonus(entry.bonus);
    // A bonus for a skill outside the list is dropped here, whereas an attribute bonus with a bad
    // index lands on the first attribute through GetAttribute.
    for (const auto& [index, value] : skillBonuses)
        if (index >= 0 && size_t(index) < skills.size())
            skills[size_t(index)].AddBonus(value);
}

float CCharacter::GetSkillFactor(int i, int kind) const
{
    return SkillFactor(float(GetSkillLevel(i)), kind);
}

// Types 1 to 3 pick a fixed build; another non-zero type still resets experience, points and
// attributes but leaves the trainings alone. Type 0 and other races change nothing.
void CCharacter::SetDroneType(int type)
{
    if (type == 0 || race != RACE_DRONE)
        return;
    experience = 100000;
    currentLevel = 1;
    pointToDistributeCount = pointToDistributeCountTotal = 0;
    FreshValues();
    // Row type - 1, columns in attribute order: type 2 gets 7 in the fifth attribute,
    // intelligence, and abilities 40 and 31.
    static const int LEVELS[3][ATTRIBUTE_COUNT] = {
        {6, 1, 4, 5, 2, 2}, {4, 4, 2, 2, 7, 2}, {2, 6, 2, 2, 3, 7}};
    static const int SECOND_ABILITY[3] = {41, 31, 31};
    if (type >= 1 && type <= 3) {
        for (int k = 0; k < ATTRIBUTE_COUNT; ++k)
            attributes[size_t(k)].SetDistLevel(LEVELS[type - 1][k]);
        trainings.ResetTrainings();
        trainings.GrantAbility(40);
        trainings.GrantAbility(SECOND_ABILITY[type - 1]);
    }
    for (CUnitAttribute& attribute : attributes)
        attribute.CommitLevel();
    // Comes after the abilities are granted, since it reads the trainings.
    RecomputeSkills();
}

void CCharacter::AddExperience(int n)
{
    // n may be negative. The sum is formed in 64 bits and clamped, and the level stays as it is
    // until UpdateLevel.
    experience = int(std::clamp<int64_t>(int64_t(experience) + n, INT32_MIN, INT32_MAX));
}

int CCharacter::UpdateLevel()
{
    const int n = GetLevelForExperience(experience);
    // One point per level gained: with 1 point left, going from level 3 to 5 gives 1 + 5 - 3 = 3.
    // A fall in level takes points away, and the count may drop below 0, where RaiseAttribute
    // refuses.
    pointToDistributeCount = pointToDistributeCount + n - currentLevel;
    // This moves the base of CancelDistribution, so settle an open distribution first; points
    // spent in it would not come back on a cancel.
    pointToDistributeCountTotal = pointToDistributeCount;
    currentLevel = n;
    return n;
}

int CCharacter::GetExperienceForLevel(int level)
{
    if (!g_GameConfigDB)
        return 0;
    for (const CExpLevelRecord& row : g_GameConfigDB->expLevelTable.Records())
        if (row.level == level)
            return row.experience;
    return 0;
}

int CCharacter::GetLevelForExperience(int experience)
{
    if (!g_GameConfigDB)
        return 0;
    int level = 0;
    for (const CExpLevelRecord& row : g_GameConfigDB->expLevelTable.Records()) {
        // The rows must be sorted by rising experience, since the search ends at the first one out
        // of reach. With rows (1, 100000), (2, 150000) and (3, 250000), 160000 gives level 2; less
        // than the first row gives 0.
        if (row.experience > experience)
            break;
        level = row.level;
    }
    return level;
}

olk::CLocString CCharacter::GetCurrentLevelText() const
{
    return NumberText(currentLevel);
}

olk::CLocString CCharacter::GetExperienceText() const
{
    // Shown figures start from 0: 100000 / 100 - 1000 = 0, and 150000 gives 500. The second number
    // is the threshold of the next level.
    return PairText(experience / 100 - 1000, GetExperienceForLevel(currentLevel + 1) / 100 - 1000);
}

olk::CLocString CCharacter::GetHitPointsText() const
{
    return PairText(std::max(health.GetHitPoints(), 0), health.GetMaxHitPoints());
}

olk::CLocString CCharacter::GetPointsText() const
{
    return NumberText(pointToDistributeCount);
}

olk::CLocString CCharacter::GetServiceTimeText(int nowHours) const
{
    return FormatDisabilityTime(
        int(std::clamp<int64_t>(int64_t(nowHours) - stats.timestampUnitInServiceBegin, INT32_MIN, INT32_MAX)));
}

olk::CLocString CCharacter::GetHealingTimeText() const
{
    return FormatDisabilityTime(stats.hoursOfHealing);
}

olk::CLocString CCharacter::GetTrainingTimeText() const
{
    return FormatDisabilityTime(stats.hoursOfTrainings);
}

olk::CLocString CCharacter::GetKillsText() const
{
    return NumberText(stats.enemyKillCount);
}

olk::CLocString CCharacter::GetAccuracyText() const
{
    const int64_t shots = int64_t(stats.hitCount) + stats.missCount;
    olk::CLocString out;
    // No shots would mean a division by zero, so a dash is shown.
    if (shots <= 0) {
        out.SetText(olk::CWString(u"-"));
        return out;
    }
    olk::CWString text;
    // Multiplied before dividing, or integer division would give 0 for anything under a full
    // score; 7 hits and 2 misses give 700 / 9, cut to 77%.
    text.Format(u"%d%%", int(int64_t(stats.hitCount) * 100 / shots));
    out.SetText(text);
    return out;
}

olk::CLocString CCharacter::GetShotsText() const
{
    return NumberText(int(std::clamp<int64_t>(int64_t(stats.hitCount) + stats.missCount, INT32_MIN, INT32_MAX)));
}

olk::CLocString CCharacter::GetInjuriesText() const
{
    return NumberText(stats.injuryCount);
}

olk::CLocString CCharacter::GetMissionsText() const
{
    // Missions counted with survived false are left out of this number.
    return NumberText(stats.survivedMissionCount);
}
