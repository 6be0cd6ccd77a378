#include "game/units/unit/CTactCharacter.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DEGREES = 0.01745328f;
constexpr int ATTRIBUTE_CAP = 19999;

// Abilities of the ability table the statistics look at.
constexpr int ABILITY_SNIPER_BONUS = 3;
constexpr int ABILITY_MEDIKIT_BONUS = 8;
constexpr int ABILITY_ENEMY_FOG = 13;
constexpr int ABILITY_THROW_BONUS = 17;
constexpr int ABILITY_RIFLE_BONUS = 22;
constexpr int ABILITY_DODGE_BONUS = 24;
constexpr int ABILITY_AURAL_BONUS = 26;
constexpr int ABILITY_COMMANDO_EQUIPMENT = 34;
constexpr int ABILITY_FAST_MOVEMENT = 36;
constexpr int ABILITY_RUN_OVERLOADED = 42;
constexpr int ABILITY_CLOSE_COMBAT = 49;
constexpr int ABILITY_HIT_POINTS_BONUS = 50;
constexpr int ABILITY_STEALTH_BONUS = 51;
constexpr int ABILITY_MACHINEGUN_BONUS = 52;

const char* const DIFFICULTY_VISIBILITY[4] = {"Newbie Visibility", "Soldier Visibility", "Veteran Visibility",
                                              "Superhero Visibility"};

// The detection records set from the configuration and the sensing kind each stands for.
struct SDetectionSense
{
    int record;
    int sense;
};
constexpr SDetectionSense CONFIGURED_SENSES[] = {{0, 1}, {1, 7}, {2, 4}, {3, 5}, {5, 2}, {6, 3}};

// A cloaking product that is not positive would divide by zero or turn a flagrancy negative: it
// counts as no cloaking.
float Cloaking(const SCharacterEffects& e, int kind)
{
    const float c = kind >= 0 && kind < 10 ? e.cloak[kind] : 1.0f;
    return c > 0.0f ? c : 1.0f;
}

float SumModifiers(const std::vector<SFlagrancyModifier>& list, float SFlagrancyModifier::*field)
{
    float sum = 0.0f;
    for (const SFlagrancyModifier& m : list)
        sum += m.*field;
    return sum;
}

// The item and every item attached to it, depth first.
template <class Visit>
bool VisitWithAttachments(const CItem* item, Visit&& visit)
{
    if (!item)
        return false;
    if (visit(*item))
        return true;
    const CItemList& attached = item->GetAttachments();
    for (int i = 0; i < attached.GetCount(); ++i)
        if (VisitWithAttachments(attached.GetAt(i), visit))
            return true;
    return false;
}

// An armour item's coefficient: its own value with those of its attached armour items.
// An armour item's coefficient for the type; an item whose list stops short of the type leaves it
// alone (1), as a base armour does, rather than making the wearer proof against it.
float ArmourOf(const CItem& item, int damageType)
{
    const Equipment* record = item.GetRecord();
    if (!record || !record->armour || damageType < 0 || size_t(damageType) >= record->armour->protection.size())
        return 1.0f;
    return item.GetArmour().GetProtection(damageType);
}

// The scanning range of a mode: its radius x 100 with the improvers and the loaded item.
float ModeRange(const CItemWeapon& mode)
{
    return mode.GetRadiusPercent(false);
}

}   // namespace

// ---- status effects as the statistics read them

SCharacterEffects ReadCharacterEffects(const CTactUnit& unit)
{
    SCharacterEffects e;
    const CAuraManager& auras = const_cast<CTactUnit&>(unit).GetAuras();
    for (int kind = 0; kind < 10; ++kind)
        e.cloak[kind] = auras.cloaked.Product(kind);
    for (int kind = 0; kind < 16; ++kind)
        e.skillBonus[kind] = auras.skillBonused.Sum(kind);
    e.quickened = auras.quickened.IsActive();
    e.quicken = auras.quickened.Product();
    e.stealthBonused = auras.stealthBonused.IsActive();
    e.stealth = auras.stealthBonused.Product();
    if (const CTactUnit* caster = auras.enemyBonused.GetBestCaster())
        e.enemyBonus = caster->tactCharacter.GetSkillValue(CTactCharacter::SKILL_ENEMY);
    return e;
}

// ---- detection records

void CUnitDetection::SetFromConfig(const CDetConstRecord& r, float factor)
{
    isAble = true;
    range = float(r.basicDistance) * 100.0f * factor;
    hasRunAngle = r.runAngleFull != 0;
    runAngleFull = float(r.runAngleFull) * DEGREES;
    runAngleFalloff = float(r.runAngleFalloff) * DEGREES;
    hasWalkAngle = r.walkAngleFull != 0;
    walkAngleFull = float(r.walkAngleFull) * DEGREES;
    walkAngleFalloff = float(r.walkAngleFalloff) * DEGREES;
    hasStandAngle = r.standAngleFull != 0;
    standAngleFull = float(r.standAngleFull) * DEGREES;
    standAngleFalloff = float(r.standAngleFalloff) * DEGREES;
}

void CUnitDetection::RaiseRange(float r)
{
    isAble = true;
    range = std::max(range, r);
}

void CUnitDetection::Clear()
{
    isAble = false;
    range = 0.0f;
    hasRunAngle = hasWalkAngle = hasStandAngle = false;
}

bool CUnitDetection::HasAngle(int move) const
{
    switch (move) {
    case 1: return hasWalkAngle;
    case 2: return hasRunAngle;
    case 0:
    case 3:
    case 4: return hasStandAngle;
    default: return false;
    }
}

float CUnitDetection::GetFullAngle(int move) const
{
    switch (move) {
    case 1: return walkAngleFull;
    case 2: return runAngleFull;
    case 0:
    case 3:
    case 4: return standAngleFull;
    default: return 0.0f;
    }
}

float CUnitDetection::GetFalloffAngle(int move) const
{
    switch (move) {
    case 1: return walkAngleFalloff;
    case 2: return runAngleFalloff;
    case 0:
    case 3:
    case 4: return standAngleFalloff;
    default: return 0.0f;
    }
}

// ---- the character

CTactCharacter::CTactCharacter()
    : skills(SKILLS), armourCoeff(DAMAGE_TYPES, 0.0f), viewPosibilities(DETECTIONS), m_tick(olk::Rand() % 45)
{
}

const CCharacter* CTactCharacter::Character() const
{
    return m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
}

void CTactCharacter::Bind(CTactUnit* unit)
{
    m_unit = unit;
    m_stratUnit = unit ? unit->GetStratUnit() : nullptr;
}

void CTactCharacter::Init(CTactUnit* unit)
{
    Bind(unit);
    ComputeArmourCoeffs();
    RecomputeAll();
    ComputeDetection(false);
    ReadDifficultyFactors();
}

void CTactCharacter::ReadDifficultyFactors()
{
    const CConstantTable* constants = g_GameConfigDB ? &g_GameConfigDB->constantTable : nullptr;
    for (int level = 0; level < 4; ++level)
        m_difficulty[level] = constants ? constants->GetValue(DIFFICULTY_VISIBILITY[level]) : 1.0f;
}

void CTactCharacter::AfterLoad(CTactUnit* unit)
{
    if (!m_loaded) {
        // The save held no statistics: they are derived from the unit as at its creation.
        Init(unit);
        return;
    }
    Bind(unit);
    ReadDifficultyFactors();
}

void CTactCharacter::Update()
{
    m_tick = m_tick == INT32_MAX ? 0 : m_tick + 1;
    const int step = ((m_tick % 30) + 30) % 30;
    if (step > 7)
        return;
    if (step == 6) {
        ComputeSpeed();
        return;
    }
    if (step == 7) {
        DecayModifiers();
        return;
    }
    const SCharacterEffects e = m_unit ? ReadCharacterEffects(*m_unit) : SCharacterEffects();
    switch (step) {
    case 0: ComputeVisibilityFlagrancy(e); break;
    case 1: ComputeInfraFlagrancy(e); break;
    case 2: ComputePsiFlagrancy(e); break;
    case 3: ComputeSoundFlagrancy(e); break;
    case 4: ComputeHeartbeatFlagrancy(e); break;
    case 5: ComputeMovementFlagrancy(e); break;
    default: break;
    }
}

void CTactCharacter::DecayModifiers()
{
    for (SFlagrancyModifier& m : flagrancyModifiers)
        m.tickCount -= 30;
    std::erase_if(flagrancyModifiers, [](const SFlagrancyModifier& m) { return m.tickCount < 1; });
}

int CTactCharacter::CurrentMove() const
{
    const CAtomicPlan* e = m_unit && m_unit->plan && m_unit->currentData ? m_unit->GetCurrentEntry() : nullptr;
    return e ? e->stance.move : 0;
}

bool CTactCharacter::IsDown() const
{
    return m_unit && m_unit->dead;
}

// ---- flagrancies

void CTactCharacter::ComputeVisibilityFlagrancy(const SCharacterEffects& e)
{
    const CCharacter* c = Character();
    if (!c || !c->GetSubRaceRecord())
        return;
    visibilityFlagrancy = c->GetVisible() / Cloaking(e, 1) / Cloaking(e, 8) +
                          SumModifiers(flagrancyModifiers, &SFlagrancyModifier::visibilityFlagrancy);
}

void CTactCharacter::ComputeInfraFlagrancy(const SCharacterEffects& e)
{
    const CCharacter* c = Character();
    if (!c || !c->GetSubRaceRecord())
        return;
    infraFlagrancy = IsDown() ? 0.0f
                              : c->GetInfra() / Cloaking(e, 4) / Cloaking(e, 8) +
                                    SumModifiers(flagrancyModifiers, &SFlagrancyModifier::infraFlagrancy);
}

void CTactCharacter::ComputePsiFlagrancy(const SCharacterEffects& e)
{
    const CCharacter* c = Character();
    if (!c || !c->GetSubRaceRecord())
        return;
    psiFlagrancy = IsDown() ? 0.0f : c->GetPsi() / Cloaking(e, 5) / Cloaking(e, 8);
}

void CTactCharacter::ComputeHeartbeatFlagrancy(const SCharacterEffects& e)
{
    const CCharacter* c = Character();
    if (!c || !c->GetSubRaceRecord())
        return;
    heartbeatFlagrancy = IsDown() ? 0.0f : c->GetHeartbeat() / Cloaking(e, 2) / Cloaking(e, 8);
}

void CTactCharacter::ComputeMovementFlagrancy(const SCharacterEffects& e)
{
    const CCharacter* c = Character();
    if (!c || !c->GetSubRaceRecord())
        return;
    const int move = CurrentMove();
    movementFlagrancy = IsDown() || (move != 1 && move != 2) ? 0.0f : c->GetNoiseMove() / Cloaking(e, 3) / Cloaking(e, 8);
}

void CTactCharacter::ComputeSoundFlagrancy(const SCharacterEffects& e)
{
    const CCharacter* c = Character();
    if (!c || !c->GetSubRaceRecord())
        return;
    const float added = SumModifiers(flagrancyModifiers, &SFlagrancyModifier::soundFlagrancy);
    if (IsDown())
        soundFlagrancy = 0.0f;
    else if (CurrentMove() == 2)
        soundFlagrancy = c->GetNoiseMove() / Cloaking(e, 7) / Cloaking(e, 3) / Cloaking(e, 8) + added;
    else
        soundFlagrancy = c->GetNoiseStill() / Cloaking(e, 7) / Cloaking(e, 8) + added;
}

void CTactCharacter::RecomputeFlagrancies()
{
    const SCharacterEffects e = m_unit ? ReadCharacterEffects(*m_unit) : SCharacterEffects();
    ComputeVisibilityFlagrancy(e);
    ComputeInfraFlagrancy(e);
    ComputePsiFlagrancy(e);
    ComputeSoundFlagrancy(e);
    ComputeHeartbeatFlagrancy(e);
    ComputeMovementFlagrancy(e);
}

float CTactCharacter::GetFlagrancy(int kind) const
{
    switch (kind) {
    case 1: return visibilityFlagrancy;
    case 2: return heartbeatFlagrancy;
    case 3: return movementFlagrancy;
    case 4: return infraFlagrancy;
    case 5: return psiFlagrancy;
    case 7: return soundFlagrancy;
    default: return 0.0f;
    }
}

void CTactCharacter::SetFlagrancy(int kind, float value)
{
    switch (kind) {
    case 1: visibilityFlagrancy = value; break;
    case 2: heartbeatFlagrancy = value; break;
    case 3: movementFlagrancy = value; break;
    case 4: infraFlagrancy = value; break;
    case 5: psiFlagrancy = value; break;
    case 7: soundFlagrancy = value; break;
    default: break;
    }
}

void CTactCharacter::AddFlagrancyModifier(const CItemWeapon& mode)
{
    SFlagrancyModifier m;
    m.visibilityFlagrancy = mode.GetLight(false);
    m.infraFlagrancy = mode.GetInfra(false);
    m.soundFlagrancy = mode.GetNoise(false);
    m.tickCount = 10;
    flagrancyModifiers.push_back(m);
}

// ---- armour

void CTactCharacter::ComputeArmourCoeffs()
{
    const CCharacter* c = Character();
    const Equipment* base = c ? c->GetBaseArmourEquipment() : nullptr;
    CInventory* inventory = m_stratUnit ? m_stratUnit->GetInventory() : nullptr;
    armourCoeff.assign(DAMAGE_TYPES, 1.0f);
    for (int d = 0; d < DAMAGE_TYPES; ++d) {
        // A base armour without a value for the type gives it no protection.
        if (base && base->armour) {
            const std::vector<float>& p = base->armour->protection;
            if (size_t(d) < p.size())
                armourCoeff[size_t(d)] = p[size_t(d)];
        }
        if (!inventory)
            continue;
        for (int slot = 7; slot <= 16; ++slot)
            for (int i = 0; CItem* item = inventory->GetSlotItem(i, slot); ++i)
                if (item->IsArmour())
                    armourCoeff[size_t(d)] *= ArmourOf(*item, d);
    }
}

float CTactCharacter::GetArmourCoeff(int damageType) const
{
    return damageType >= 0 && size_t(damageType) < armourCoeff.size() ? armourCoeff[size_t(damageType)] : 0.0f;
}

float CTactCharacter::GetClassArmour(int damageClass) const
{
    if (!g_GameConfigDB)
        return 0.0f;
    const auto& types = g_GameConfigDB->dmgTypeTable.Records();
    float sum = 0.0f;
    int count = 0;
    for (size_t d = 0; d < types.size() && d < armourCoeff.size(); ++d)
        if (types[d].damageGroup == damageClass) {
            sum += armourCoeff[d];
            ++count;
        }
    return count > 0 ? sum / float(count) : 0.0f;
}

// ---- attributes, skills, speed

void CTactCharacter::RecomputeAll()
{
    const CCharacter* c = Character();
    if (!c)
        return;
    attributes = c->attributes;
    attributes.resize(ATTRIBUTES);
    const SCharacterEffects e = m_unit ? ReadCharacterEffects(*m_unit) : SCharacterEffects();

    // Skill-bonus kinds that raise attributes: dexterity, strength, agility, intelligence, willpower.
    constexpr std::pair<int, int> ATTRIBUTE_BONUSES[] = {{4, 2}, {5, 0}, {10, 1}, {13, 4}, {14, 3}};
    for (const auto& [kind, attribute] : ATTRIBUTE_BONUSES) {
        const int bonus = int(e.skillBonus[kind]);
        CUnitAttribute& a = attributes[size_t(attribute)];
        a.SetBonus(std::clamp(a.GetBonus() + bonus, 0, ATTRIBUTE_CAP));
    }

    const CSkillTable* table = g_GameConfigDB ? &g_GameConfigDB->skillTable : nullptr;
    skills.resize(SKILLS);
    for (int t = 0; t < SKILLS; ++t) {
        const int row = table ? table->FindByCategory(t) : -1;
        const CSkillRecord* r = table ? table->GetAt(row) : nullptr;
        if (!r)
            continue;
        const float weights[ATTRIBUTES] = {r->strength, r->agility, r->dexterity, r->willpower, r->intelligence,
                                           r->perception};
        float value = 0.0f;
        for (int k = 0; k < ATTRIBUTES; ++k)
            value += float(std::min(attributes[size_t(k)].GetCommittedTotal(), ATTRIBUTE_CAP)) * weights[k];
        skills[size_t(t)].SetValue(value);
        skills[size_t(t)].SetBonus(0);
    }

    // Skill-bonus kinds that raise skills.
    constexpr std::pair<int, int> SKILL_BONUSES[] = {{1, SKILL_HIT_POINTS}, {2, SKILL_LONG_RANGE},
                                                     {15, SKILL_PSI_POWER}, {6, SKILL_CLOSE_RANGE},
                                                     {7, SKILL_RIFLES},     {8, SKILL_THROWING},
                                                     {12, SKILL_OBSERVATION}, {3, SKILL_CAPACITY}};
    for (const auto& [kind, skill] : SKILL_BONUSES)
        if (const int bonus = int(e.skillBonus[kind]); bonus != 0)
            skills[size_t(skill)].SetValue(skills[size_t(skill)].GetValue() + float(bonus));
    if (e.stealthBonused)
        skills[SKILL_STEALTH].SetValue(skills[SKILL_STEALTH].GetValue() + float(int(e.stealth)));

    // Abilities that raise skill bonuses: (ability, skill, steps).
    constexpr int ABILITY_SKILL_BONUSES[][3] = {
        {ABILITY_SNIPER_BONUS, SKILL_LONG_RANGE, 1},   {ABILITY_RIFLE_BONUS, SKILL_RIFLES, 1},
        {ABILITY_THROW_BONUS, SKILL_THROWING, 1},      {ABILITY_MEDIKIT_BONUS, SKILL_MEDICAL, 1},
        {ABILITY_DODGE_BONUS, SKILL_DODGE, 2},         {ABILITY_AURAL_BONUS, SKILL_OBSERVATION, 1},
        {ABILITY_RUN_OVERLOADED, SKILL_CAPACITY, 2},   {ABILITY_CLOSE_COMBAT, SKILL_CLOSE_RANGE, 1},
        {ABILITY_STEALTH_BONUS, SKILL_STEALTH, 1},     {ABILITY_HIT_POINTS_BONUS, SKILL_HIT_POINTS, 2},
        {ABILITY_MACHINEGUN_BONUS, SKILL_MECHANICAL, 1}};
    for (const auto& a : ABILITY_SKILL_BONUSES)
        if (c->trainings.HasAbility(a[0]))
            skills[size_t(a[1])].AddBonus(a[2]);

    if (e.enemyBonus > skills[SKILL_ENEMY].GetValue())
        skills[SKILL_ENEMY].SetValue(e.enemyBonus);
    ComputeSpeed();
    // The observation skill sets how far the senses reach.
    NoteSensesChanged();
}

void CTactCharacter::NoteSensesChanged()
{
    if (m_unit)
        m_unit->visibility.NoteChanged();
}

float CTactCharacter::GetCarryingCapacity() const
{
    const CCharacter* c = Character();
    const CSubRaceRecord* race = c ? c->GetSubRaceRecord() : nullptr;
    if (!race)
        return 0.0f;
    const float value = skills.size() >= 9 ? skills[SKILL_CAPACITY].GetValue() : -1.0f;
    return float(race->carryingCapacity) * 1000.0f * SkillFactor(value, 1);
}

void CTactCharacter::ComputeSpeed()
{
    const CCharacter* c = Character();
    const CSubRaceRecord* race = c ? c->GetSubRaceRecord() : nullptr;
    if (!race)
        return;
    const float carried = m_stratUnit ? m_stratUnit->GetInventoryWeight() : 0.0f;
    const float capacity = GetCarryingCapacity();
    int penalty = 0;
    if (capacity <= 0.0f) {
        // Nothing to divide by: unloaded moves freely, anything carried is the heaviest load.
        penalty = carried > 0.0f ? 5 : 0;
    } else {
        const float load = carried / capacity;
        penalty = load < 1.0f ? 0 : load < 1.25f ? 1 : load < 1.5f ? 2 : load < 2.0f ? 3 : 5;
    }
    float s = float(int(race->baseSpeed)) * SkillFactor(c->GetSkillValue(SKILL_SPEED) - float(penalty), 0);
    const SCharacterEffects e = m_unit ? ReadCharacterEffects(*m_unit) : SCharacterEffects();
    if (e.quickened)
        s *= e.quicken;
    if (m_unit && c->trainings.HasAbility(ABILITY_FAST_MOVEMENT))
        if (const CItem* right = m_unit->GetHandItem(2, 0, false)) {
            const std::vector<int> required = right->CollectRequiredAbilities();
            if (std::find(required.begin(), required.end(), ABILITY_COMMANDO_EQUIPMENT) != required.end())
                s *= 1.4f;
        }
    speed = s <= 0.01f ? 10.0f : s;
}

float CTactCharacter::GetSkillValue(int index) const
{
    return index >= 0 && size_t(index) < skills.size() ? skills[size_t(index)].GetValue() : -1.0f;
}

int CTactCharacter::GetSkillLevel(int index) const
{
    return index >= 0 && size_t(index) < skills.size() ? skills[size_t(index)].GetLevel() : 0;
}

float CTactCharacter::GetSkillFactor(int index, int kind) const
{
    return SkillFactor(GetSkillValue(index), kind);
}

// ---- detection

const CUnitDetection& CTactCharacter::GetDetectionRecord(int index) const
{
    static const CUnitDetection none;
    return index >= 0 && size_t(index) < viewPosibilities.size() ? viewPosibilities[size_t(index)] : none;
}

CUnitDetection& CTactCharacter::DetectionRecord(int index)
{
    // A record to write: the units' sight index reads the unit's senses again.
    NoteSensesChanged();
    static CUnitDetection scratch;
    if (index >= 0 && size_t(index) < viewPosibilities.size())
        return viewPosibilities[size_t(index)];
    scratch = CUnitDetection();
    return scratch;
}

void CTactCharacter::ComputeDetection(bool withHandScanner)
{
    if (viewPosibilities.size() < DETECTIONS)
        viewPosibilities.resize(DETECTIONS);
    for (int r : {0, 1, 3, 2, 9, 4, 5, 6})
        viewPosibilities[size_t(r)].Clear();
    const CCharacter* c = Character();
    const CSubRaceRecord* race = c ? c->GetSubRaceRecord() : nullptr;

    float factor = 1.0f;
    if (m_unit && m_unit->IsHostileToPlayer())
        factor = GetDifficultyFactor(IStratServices::Get().GetDifficulty());

    int daytime = 1;
    if (const CUnitMng* mng = m_unit ? m_unit->GetUnitMng() : nullptr)
        if (const CTactGame* game = mng->GetGame())
            if (const auto* mission = dynamic_cast<const CMission*>(game->GetMission()))
                daytime = mission->dayTime;
    if (daytime == 4)
        daytime = 1;
    if (race && g_GameConfigDB)
        for (const SDetectionSense& s : CONFIGURED_SENSES)
            for (const CDetConstRecord& row : g_GameConfigDB->detConstTable.Records())
                if (row.detTypeKind == race->detectionKind && row.detectionCode == s.sense &&
                    row.daytimeCode == daytime) {
                    viewPosibilities[size_t(s.record)].SetFromConfig(row, factor);
                    break;
                }

    if (c && c->trainings.HasAbility(ABILITY_ENEMY_FOG))
        viewPosibilities[9].RaiseRange(1000.0f);

    // Worn detectors: the first of the slots 8, 7, 14 and 9 with a detecting mode of the kind.
    CInventory* inventory = m_stratUnit ? m_stratUnit->GetInventory() : nullptr;
    constexpr SDetectionSense WORN[] = {{3, 5}, {2, 4}, {4, 1}};
    constexpr int AREA_VISIBILITY = 5;
    for (const SDetectionSense& worn : WORN) {
        if (!inventory)
            break;
        bool found = false;
        for (int slot : {8, 7, 14, 9}) {
            for (int i = 0; !found; ++i) {
                const CItem* item = inventory->GetSlotItem(i, slot);
                if (!item)
                    break;
                found = VisitWithAttachments(item, [&](const CItem& part) {
                    const CItemWeapon* mode = part.HasModes() ? GetCurrentWeapon(part) : nullptr;
                    if (!mode || mode->GetAreaKind(false) != AREA_VISIBILITY || mode->GetDetectionKind() != worn.sense)
                        return false;
                    viewPosibilities[size_t(worn.record)].RaiseRange(ModeRange(*mode));
                    return true;
                });
            }
            if (found)
                break;
        }
    }

    if (withHandScanner && m_unit)
        if (const CItem* right = m_unit->GetHandItem(2, 0, false)) {
            const CItemWeapon* mode = right->HasModes() ? GetCurrentWeapon(*right) : nullptr;
            if (mode && mode->GetEffect(false) == 13) {
                int record = -1;
                switch (mode->GetDetectionKind()) {
                case 1:
                case 8: record = 0; break;
                case 2: record = 5; break;
                case 3: record = 6; break;
                case 4: record = 2; break;
                case 5: record = 3; break;
                case 7: record = 1; break;
                default: break;
                }
                if (record >= 0)
                    viewPosibilities[size_t(record)].RaiseRange(ModeRange(*mode));
            }
        }
    NoteSensesChanged();
}

// ---- size and eyes

float CTactCharacter::GetEffectiveSize() const
{
    const CCharacter* c = Character();
    if (!c)
        return 0.0f;
    const CAtomicPlan* e = m_unit && m_unit->plan && m_unit->currentData ? m_unit->GetCurrentEntry() : nullptr;
    const int posture = e ? e->stance.stand : 0;
    if (posture == 2 || (m_unit && m_unit->IsLying()))
        return c->GetSize() * 0.25f;
    if (posture == 1)
        return c->GetSize() * 0.5f;
    return c->GetSize();
}

float CTactCharacter::GetEyeHeight(int posture) const
{
    const CCharacter* c = Character();
    if (!c)
        return 1.0f;
    if (posture == 1)
        return c->GetHeight() * 0.65f;
    if (posture == 2)
        return 40.0f;
    return c->GetHeight();
}

float CTactCharacter::GetCurrentEyeHeight() const
{
    if (!m_unit)
        return 1.0f;
    const CAtomicPlan* e = m_unit->plan && m_unit->currentData ? m_unit->GetCurrentEntry() : nullptr;
    return GetEyeHeight(e ? e->stance.stand : m_unit->currentData ? m_unit->currentData->stance.stand : 0);
}
