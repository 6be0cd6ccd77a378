/*
 * Keeps two linked things: the attacks units have planned or under way, and the slow projectiles
 * some of them send off. Registering or withdrawing an attack adjusts the counts in the units'
 * attackInfos, then UpdateAttackInfos evaluates the registrations and DistributeResults writes the
 * hit chances back to the units. A slow projectile is created into the prepared list, moved to the
 * launched list and updated by Tick until it explodes or expires. At launch its registration
 * changes hands, from the plan's attack parameter to the projectile. The code relies on attackRegs
 * being sorted by shooter and tick, and both projectile lists by id.
 */
#include "game/units/combat/CProjectileMng.h"

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/combat/CSlowProjectile.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>

namespace {

// These two kinds are the ones whose target unit serves as the registration's key in TargetKey.
bool IsUnitAttack(int toDo)
{
    return toDo == 3 || toDo == 12;
}

// A position counts as unset only when all three coordinates hold the marker value; one or two of
// them may equal it in a valid position.
bool ValidPos(const Vector3& p)
{
    return p.x != CProjectileMng::INVALID_POS || p.y != CProjectileMng::INVALID_POS ||
           p.z != CProjectileMng::INVALID_POS;
}

Vector3 Raised(const Vector3& p, float dz)
{
    return Vector3(p.x, p.y, p.z + dz);
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Registrations
// ---------------------------------------------------------------------------------------------

CAttackReg::~CAttackReg() = default;

// Drops an owned parameter first, so param must not be the one this registration owns. The caller
// keeps ownership and has to keep it alive or report its end through ReleaseAttackParam.
void CAttackReg::SetBorrowedParam(CAttackParam* param)
{
    m_ownedParam.reset();
    attackParam = param;
}

// attackParam is the pointer the other code reads; it must follow the owned copy, since the move
// has just destroyed the former one.
void CAttackReg::SetOwnedParam(std::unique_ptr<CAttackParam> param)
{
    m_ownedParam = std::move(param);
    attackParam = m_ownedParam.get();
}

// Attacks on fields and points, and registrations without a parameter, share the key -1.
// UpdateAttackInfos therefore evaluates just one of them for each shooter.
int CAttackReg::TargetKey() const
{
    return attackParam && IsUnitAttack(attackParam->toDo) && attackParam->targetUnitId >= 0
               ? attackParam->targetUnitId
               : -1;
}

namespace {

// The managers alive now: an attack parameter that goes reaches them through this list only, so a
// parameter that outlives its manager calls back into nothing.
std::vector<CProjectileMng*>& LiveManagers()
{
    static std::vector<CProjectileMng*> live;
    return live;
}

}   // namespace

CProjectileMng::CProjectileMng(CTactGame* game) : CTactMngBase(game)
{
    LiveManagers().push_back(this);
}

CProjectileMng::CProjectileMng()
{
    LiveManagers().push_back(this);
}

// Makes the managers independent of a parameter that is about to go. A registration that borrowed
// it gets a private copy and is marked stale, and a prepared projectile that was not launched is
// deleted with it.
void CProjectileMng::ReleaseAttackParam(const CAttackParam& param)
{
    // Nothing here touches the units: the parameter may go while its unit is being destroyed. The
    // registration keeps a copy and is withdrawn at the next update of the attack infos.
    for (CProjectileMng* m : LiveManagers()) {
        if (m->m_destroying)
            continue;
        if (param.registered && param.id != 0)
            for (CAttackReg& reg : m->attackRegs)
                if (reg.fromAttackParamId == param.id && reg.attackParam == &param) {
                    // The copy is needed later: RemoveAttackInfo asks TargetKey, which reads the
                    // parameter, to know which unit's numberForUnit must go down.
                    reg.SetOwnedParam(std::make_unique<CAttackParam>(param));
                    // With the id cleared, UnregisterAttack no longer finds this registration; the
                    // stale mark alone leads to its removal.
                    reg.fromAttackParamId = 0;
                    reg.stale = true;
                }
        // Each live manager is asked, so a matching id alone is not enough: the shooter must match
        // too. A projectile marked registered has been handed to its registration at launch and
        // must outlive the plan's parameter.
        if (param.OwnsProjectile())
            if (CSlowProjectile* prepared = m->FindPrepared(param.slowProjId);
                prepared && !prepared->registered && prepared->shooter == param.shooter)
                m->DeletePreparedSlowProjectile(param.slowProjId);
    }
}

CProjectileMng::~CProjectileMng()
{
    // Done first, so that the owned parameters destroyed by the clearing below do not reach this
    // manager any more.
    std::erase(LiveManagers(), this);
    // A registered projectile withdraws its registration from its destructor: nothing may call back
    // into a manager that is going.
    m_destroying = true;
    for (std::vector<TSlowProjKeyVal>* list : {&caredSlowProjectiles, &preparedSlowProjectiles})
        for (TSlowProjKeyVal& e : *list)
            if (e.val)
                e.val->SetManager(nullptr);
    caredSlowProjectiles.clear();
    preparedSlowProjectiles.clear();
    attackRegs.clear();
}

// A unit manager set directly takes precedence over the game's. The result may be null, which
// callers have to allow for.
CUnitMng* CProjectileMng::GetUnits() const
{
    if (m_units)
        return m_units;
    return static_cast<CUnitMng*>(GetManager(TMS_UNIT));
}

// A unit holds one info per shooter, whatever that shooter aims at. If unit 4 registers two
// attacks on unit 7 and one on a field, unit 7 has number 3 and numberForUnit 2, while the other
// units have 3 and 0.
void CProjectileMng::AddAttackInfo(CTactUnit& unit, const CAttackReg& reg) const
{
    const bool targets = reg.TargetKey() == unit.id;
    for (CAttackInfo& info : unit.attackInfos)
        if (info.fromUnitId == reg.fromUnitId) {
            ++info.number;
            if (targets)
                ++info.numberForUnit;
            return;
        }
    CAttackInfo info;
    info.fromAttackParamId = reg.fromAttackParamId;
    info.fromUnitId = reg.fromUnitId;
    info.fromTick = reg.fromTick;
    info.number = 1;
    info.numberForUnit = targets ? 1 : 0;
    unit.attackInfos.push_back(info);
}

// The reverse of AddAttackInfo, and it must see the same target key as that call did, or
// numberForUnit would drift. The info goes with the shooter's last registration.
void CProjectileMng::RemoveAttackInfo(CTactUnit& unit, const CAttackReg& reg) const
{
    const auto it = std::find_if(unit.attackInfos.begin(), unit.attackInfos.end(),
                                 [&](const CAttackInfo& i) { return i.fromUnitId == reg.fromUnitId; });
    if (it == unit.attackInfos.end())
        return;
    if (it->number <= 1) {
        unit.attackInfos.erase(it);
        return;
    }
    --it->number;
    if (reg.TargetKey() == unit.id && it->numberForUnit > 0)
        --it->numberForUnit;
}

// The parameter is borrowed from the caller. Its registered flag is what makes ReleaseAttackParam
// look for this registration when the parameter goes.
void CProjectileMng::RegisterAttack(int fromAttackParamId, CAttackParam* attackParam, int fromUnitId,
                                    const Vector3& fromPos, const SFieldId& fromField, int fromTick,
                                    const SAccuracyData& accuracyData, int shshooter, int recoil, int roundCount,
                                    int hand, bool explosion, int bodyPart, bool melee)
{
    CAttackReg reg;
    reg.fromAttackParamId = fromAttackParamId;
    reg.SetBorrowedParam(attackParam);
    reg.fromUnitId = fromUnitId;
    reg.fromPos = fromPos;
    reg.fromField = fromField;
    reg.fromTick = fromTick;
    reg.accuracyData = accuracyData;
    reg.shshooter = shshooter;
    reg.recoil = recoil;
    reg.roundCount = roundCount;
    reg.hand = hand;
    reg.explosion = explosion;
    reg.bodyPart = bodyPart;
    reg.melee = melee;
    if (attackParam)
        attackParam->registered = true;
    // Sorts by shooter, then by tick, with equals behind those already there: a new attack of unit
    // 3 at tick 10 goes after its earlier one at tick 10 and before one at tick 20.
    // UpdateAttackInfos needs each shooter's registrations side by side.
    const auto at = std::upper_bound(attackRegs.begin(), attackRegs.end(), reg, [](const CAttackReg& a, const CAttackReg& b) {
        return a.fromUnitId != b.fromUnitId ? a.fromUnitId < b.fromUnitId : a.fromTick < b.fromTick;
    });
    // This reference holds only until UpdateAttackInfos, which may erase stale registrations and
    // shift the rest.
    const CAttackReg& placed = *attackRegs.insert(at, std::move(reg));
    if (CUnitMng* units = GetUnits())
        for (const auto& u : units->GetUnits())
            if (u)
                AddAttackInfo(*u, placed);
    UpdateAttackInfos();
}

// The index must be valid. Counts are taken back while the registration still has its parameter,
// then it leaves the list, and only then are the chances renewed.
void CProjectileMng::WithdrawAt(size_t index, bool deleteParam)
{
    {
        const CAttackReg& reg = attackRegs[index];
        if (CUnitMng* units = GetUnits())
            for (const auto& u : units->GetUnits())
                if (u)
                    RemoveAttackInfo(*u, reg);
    }
    // The registration goes before the chances are worked out anew, so that none of them still
    // counts what it aimed at. A parameter the registration borrowed stays with its plan.
    CAttackReg gone = std::move(attackRegs[index]);
    attackRegs.erase(attackRegs.begin() + std::ptrdiff_t(index));
    if (!deleteParam && gone.OwnsParam())
        gone.SetBorrowedParam(nullptr);   // keeps nothing alive; the owned copy goes with it anyway
    UpdateAttackInfos();
}

// Only the first registration with this id is withdrawn. Once its projectile is launched, an
// attack has no parameter id any more and goes through UnregisterSlowProjectileAttack.
void CProjectileMng::UnregisterAttack(int fromAttackParamId)
{
    if (fromAttackParamId == 0)
        return;   // 0 marks registrations that own their parameter: none is found by it
    for (size_t i = 0; i < attackRegs.size(); ++i)
        if (attackRegs[i].fromAttackParamId == fromAttackParamId) {
            WithdrawAt(i, false);
            return;
        }
}

// Id 0 means that no launched projectile is linked, so it must not match. While the manager is
// being destroyed the call does nothing, as the lists are being cleared.
void CProjectileMng::UnregisterSlowProjectileAttack(int slowProjId)
{
    if (m_destroying || slowProjId == 0)
        return;
    for (size_t i = 0; i < attackRegs.size(); ++i)
        if (attackRegs[i].fromSlowProjId == slowProjId) {
            WithdrawAt(i, true);
            return;
        }
}

// Gives a unit that joins later the infos of the attacks already registered. It adds to existing
// counts, so the unit must not have been counted for these registrations before.
void CProjectileMng::AddAttackInfosForUnit(int unitIndex)
{
    CUnitMng* units = GetUnits();
    CTactUnit* unit = units ? units->GetUnit(unitIndex) : nullptr;
    if (!unit)
        return;
    for (const CAttackReg& reg : attackRegs)
        AddAttackInfo(*unit, reg);
    UpdateAttackInfos();
}

// Works out all chances anew: stale registrations go, the shown values are reset, and then one
// registration per shooter and target key is evaluated. Without a unit manager nothing happens,
// and stale registrations wait for a later call.
void CProjectileMng::UpdateAttackInfos()
{
    CUnitMng* units = GetUnits();
    if (!units)
        return;
    // Registrations whose parameters went are withdrawn first.
    for (size_t i = 0; i < attackRegs.size();) {
        if (!attackRegs[i].stale) {
            ++i;
            continue;
        }
        // Counts are lowered before the erase, since the registration is still needed to find the
        // shooter and the target. The index stays put because the next one moves into its place.
        for (const auto& u : units->GetUnits())
            if (u)
                RemoveAttackInfo(*u, attackRegs[i]);
        attackRegs.erase(attackRegs.begin() + std::ptrdiff_t(i));
    }
    // Static so that their capacity is kept between calls; this function must therefore not be
    // entered again while it runs.
    static std::vector<SHitChance> results;
    static std::vector<int> shooterTargets;
    results.reserve(size_t(units->GetUnitCount()));
    shooterTargets.reserve(10);
    for (const auto& u : units->GetUnits())
        if (u)
            for (CAttackInfo& info : u->attackInfos) {
                info.chanceToHit = info.chanceToHitWithOcclusion = 0;
                info.show = info.target = false;
            }
    shooterTargets.clear();
    int previous = -2;
    for (const CAttackReg& reg : attackRegs) {
        // A new shooter starts with an empty list of targets. This works only because the
        // registrations are sorted by shooter.
        if (reg.fromUnitId != previous) {
            shooterTargets.clear();
            previous = reg.fromUnitId;
        }
        const int key = reg.TargetKey();
        // A shooter's repeated attack on the same target is skipped, so the chances come from the
        // registration with the earliest tick.
        if (std::find(shooterTargets.begin(), shooterTargets.end(), key) != shooterTargets.end())
            continue;
        results.clear();
        EvaluateRegistration(reg, results);
        shooterTargets.push_back(key);
        DistributeResults(reg, results);
    }
    units->UpdateAttackInfoSummaries();
}

// Walks units and results together with a single cursor, so both must be in ascending order of
// unit id. The unit manager must exist; UpdateAttackInfos has checked that.
void CProjectileMng::DistributeResults(const CAttackReg& reg, const std::vector<SHitChance>& results) const
{
    CUnitMng* units = GetUnits();
    size_t cursor = 0;
    for (const auto& u : units->GetUnits()) {
        if (!u)
            continue;
        // Results of units before this one (units without an element for the shooter) are passed.
        while (cursor < results.size() && results[cursor].unitId < u->id)
            ++cursor;
        if (cursor >= results.size())
            break;
        const auto it = std::find_if(u->attackInfos.begin(), u->attackInfos.end(),
                                     [&](const CAttackInfo& i) { return i.fromUnitId == reg.fromUnitId; });
        if (it == u->attackInfos.end() || results[cursor].unitId != u->id)
            continue;
        const SHitChance& r = results[cursor];
        // Several attacks of one shooter may reach the same unit. The first result fills the info,
        // and a later one replaces it only if the unit is its actual target.
        if (r.target || !it->show) {
            // Turned into a percentage rounded to the nearest whole number: 0.347 becomes 34.7,
            // plus 0.5 is 35.2, so 35.
            it->chanceToHit = int(std::floor(100.0f * r.chanceToHit + 0.5f));
            it->chanceToHitWithOcclusion = int(std::floor(100.0f * r.chanceToHitWithOcclusion + 0.5f));
            it->show = true;
            it->target = r.target;
        }
        ++cursor;
    }
}

// ---------------------------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------------------------

Vector3 CProjectileMng::AimPointOnUnit(const CTactUnit& unit)
{
    // A unit without a body is aimed at its model's reference point.
    return unit.GetModelPosition();
}

// Turns a registration into a query for EvaluateAttack by finding the point it aims at. A missing
// target, an invalid field or an unknown kind leaves the results empty, so the infos stay hidden.
void CProjectileMng::EvaluateRegistration(const CAttackReg& reg, std::vector<SHitChance>& results) const
{
    const CAttackParam* param = reg.attackParam;
    CUnitMng* units = GetUnits();
    if (!param || !units)
        return;
    CAttackQuery query;
    Vector3 aimed(0.0f, 0.0f, 0.0f);
    // Like the aimed point and the radius, this lives outside the switch because the query only
    // points to it, and it must last until EvaluateAttack returns.
    SFieldId targetField;
    switch (param->toDo) {
    case 1: {
        const CPlatformMng* map = units->GetPlatforms();
        if (!map || !map->IsValidField(param->targetField))
            return;
        // A blast is centred on the field itself, while a shot at a field aims 100 units above it.
        aimed = Raised(map->GetFieldPosition(param->targetField), reg.explosion ? 0.0f : 100.0f);
        break;
    }
    case 2:
        aimed = param->targetPoint;
        break;
    case 3:
    case 4:
    case 12: {
        const CTactUnit* target = units->GetUnit(param->targetUnitId);
        if (!target)
            return;
        aimed = AimPointOnUnit(*target);
        query.targetUnitId = target->id;
        targetField = target->currentData->field;
        query.targetField = &targetField;
        if (reg.melee) {
            // A melee attack counts as certain to hit its target and gives no chance for anyone
            // else; the line of fire is not looked at.
            results.push_back(SHitChance{target->id, 1.0f, 1.0f, 0.0f, true});
            return;
        }
        break;
    }
    default:
        return;
    }
    float radius = param->areaRadius;
    // A projectile's own radius replaces the parameter's. It is looked for among the prepared ones
    // first, and after launch through the registration, because launching clears slowProjId.
    if (const CSlowProjectile* p = FindPrepared(param->slowProjId))
        radius = p->slowProjData.areaRadius;
    else if (reg.slowProj)
        radius = reg.slowProj->slowProjData.areaRadius;
    query.targetPos = &aimed;
    query.blastRadius = &radius;
    query.explosion = reg.explosion;
    query.recoil = reg.recoil;
    query.roundCount = reg.roundCount;
    query.shshooter = reg.shshooter;
    query.bodyPart = reg.bodyPart;
    query.fromUnitId = reg.fromUnitId;
    query.fromPos = ValidPos(reg.fromPos) ? &reg.fromPos : nullptr;
    query.fromField = reg.fromField.IsSet() ? &reg.fromField : nullptr;
    query.accuracyData = &reg.accuracyData;
    EvaluateAttack(query, results);
}

// Has two separate ways: a blast gets the explosion chances weakened by distance, a shot needs a
// free line and then gets the hit chances. Returning early with no results means that nobody can
// be hit.
void CProjectileMng::EvaluateAttack(const CAttackQuery& query, std::vector<SHitChance>& results) const
{
    CUnitMng* units = GetUnits();
    if (!units)
        return;
    const CTactUnit* shooter = units->GetUnit(query.fromUnitId);
    const CTactUnit* target = units->GetUnit(query.targetUnitId);

    if (query.explosion) {
        if (!query.targetPos || !query.accuracyData)
            return;
        // Without a starting position the distance is 0, which makes the exponent below 0 and
        // leaves the explosion chances as they are.
        const float d = query.fromPos ? query.fromPos->Distance(*query.targetPos) : 0.0f;
        if (query.maxRange && d > *query.maxRange)
            return;
        units->ComputeExplosionChances(*query.targetPos, *query.accuracyData, results);
        const float s = shooter ? shooter->tactCharacter.GetSkillFactor(3, 1) : 1.0f;
        const float m = shooter && shooter->planingAimMode != 0 ? 1.5f : 1.0f;
        const SAccuracyData& acc = *query.accuracyData;
        const float radius = query.blastRadius ? *query.blastRadius : 0.0f;
        float f = 1.0f;
        // A throw whose figures give no ratio, or a blast without a radius, keeps the chances.
        if (acc.range != 0.0f && acc.accuracy != 0.0f && s != 0.0f && radius != 0.0f) {
            // The exponent is negative, so a longer distance lowers the chances, while a better
            // accuracy ratio, more skill or a larger radius lowers them less. With distance 1000,
            // ratio 1, skill factor 1 and radius 200 it is -1, and a chance of 0.6 becomes 0.5. A
            // non-zero aim mode makes it -1.5, a factor of about 0.76.
            const float e = -(m * d * 0.2f) / ((acc.accuracy / acc.range) * s) / radius;
            f = std::pow(1.2f, e);
            if (!std::isfinite(f))
                f = 1.0f;
        }
        for (SHitChance& h : results) {
            h.chanceToHit *= f;
            h.chanceToHitWithOcclusion *= f;
            h.third *= f;
        }
        return;
    }

    if (!query.fromPos || !query.targetPos || !query.accuracyData)
        return;
    // With a target unit and both fields known, the line is checked from field to field with the
    // shapes and eye heights of the two units. A missing shooter counts as shape 0 at height 0.
    if (target && query.fromField && query.targetField) {
        const CPlatformMng* map = units->GetPlatforms();
        if (!map)
            return;
        const int shapeA = shooter ? shooter->defaultShapeId : 0;
        const float heightA = shooter ? shooter->tactCharacter.GetEyeHeight(query.shooterStance) : 0.0f;
        if (!CVisibilityManager::IsFireLineFree(*map, *query.fromField, shapeA, heightA, *query.targetField,
                                                target->defaultShapeId, target->tactCharacter.GetCurrentEyeHeight()))
            return;
    } else {
        bool free = false;
        // Otherwise three parallel lines at different heights are tried, and one free line is
        // enough. A low wall that stops the line at 15 may still leave the one at 115 open.
        for (float raise : {15.0f, 115.0f, 265.0f})
            if (CVisibilityManager::IsLineFree(Raised(*query.fromPos, raise), Raised(*query.targetPos, raise), 8.0f)) {
                free = true;
                break;
            }
        if (!free)
            return;
    }
    float b = 1.0f;
    if (target) {
        // A target that is not unhurt dodges with the factor for a skill value of 0 instead of its
        // own. The size is divided by the factor: size 1.0 and factor 1.25 give 0.8.
        const float dodge =
            target->IsUnhurt() ? target->tactCharacter.GetSkillFactor(5, 2) : SkillFactor(0.0f, 2);
        b = target->tactCharacter.GetEffectiveSize() / dodge;
    }
    // Each round after the first costs 2.5 percent per point of recoil. Five rounds with recoil 4
    // give 1 - 4 x 0.5 x 4 x 0.05 = 0.6; a single round keeps 1.0.
    const float r = 1.0f - float(query.roundCount - 1) * 0.5f * float(query.recoil) * 0.05f;
    units->ComputeHitChances(query.fromUnitId, *query.fromPos, query.targetUnitId, *query.targetPos, b,
                             *query.accuracyData, query.shshooter, query.bodyPart,
                             shooter ? shooter->planingAimMode : 0, r, query.roundCount > 1, true, results);
}

// ---------------------------------------------------------------------------------------------
// Slow projectiles
// ---------------------------------------------------------------------------------------------

void CProjectileMng::InsertByKey(std::vector<TSlowProjKeyVal>& list, std::unique_ptr<CSlowProjectile> projectile)
{
    const int key = projectile->id;
    // Keeps the list ascending by id, which the binary search in FindKey depends on.
    const auto at = std::upper_bound(list.begin(), list.end(), key,
                                     [](int k, const TSlowProjKeyVal& e) { return k < e.key; });
    list.insert(at, TSlowProjKeyVal{key, std::move(projectile)});
}

std::vector<TSlowProjKeyVal>::iterator CProjectileMng::FindKey(std::vector<TSlowProjKeyVal>& list, int key)
{
    const auto at = std::lower_bound(list.begin(), list.end(), key,
                                     [](const TSlowProjKeyVal& e, int k) { return e.key < k; });
    return at != list.end() && at->key == key ? at : list.end();
}

// The const_cast is there only because FindKey takes a changeable list; the search itself changes
// nothing.
CSlowProjectile* CProjectileMng::FindPrepared(int id) const
{
    auto& list = const_cast<std::vector<TSlowProjKeyVal>&>(preparedSlowProjectiles);
    const auto it = FindKey(list, id);
    return it == list.end() ? nullptr : it->val.get();
}

CSlowProjectile* CProjectileMng::FindLaunched(int id) const
{
    auto& list = const_cast<std::vector<TSlowProjKeyVal>&>(caredSlowProjectiles);
    const auto it = FindKey(list, id);
    return it == list.end() ? nullptr : it->val.get();
}

// The new projectile belongs to the prepared list, and the caller gets a plain pointer that ends
// with the projectile's deletion. Without a weapon it flies an arc and has radius 0.
CSlowProjectile* CProjectileMng::CreateSlowProjectile(const CItem* weapon, const CAtomicPlan& plan)
{
    // Rockets fly straight; grenades, thrown or launched, fly an arc. Both explode where their
    // flight meets the scene.
    const bool rocket = weapon && weapon->IsRanged() && weapon->GetRanged().GetTypeKind() == 3;
    auto projectile = std::make_unique<CSlowProjectile>(
        rocket ? CSlowProjectile::FLIGHT_STRAIGHT : CSlowProjectile::FLIGHT_BALLISTIC, CSlowProjectile::TRIGGER_LIFETIME);
    SSlowProjData data;
    data.minRange = 300.0f;
    data.maxRange = 600.0f;
    data.triggerCountDown = 0;
    data.lifeTime = 0;
    const CItemWeapon* mode = weapon && weapon->HasModes() ? GetCurrentWeapon(*weapon) : nullptr;
    data.areaRadius = mode ? mode->GetRadiusPercent(false) : 0.0f;
    projectile->SetManager(this);
    projectile->SetUnits(GetUnits());
    projectile->Create(plan, data, weapon);
    CSlowProjectile* raw = projectile.get();
    InsertByKey(preparedSlowProjectiles, std::move(projectile));
    return raw;
}

// Launches a plan's projectile and hands the registration over to it, so that the attack stays
// counted until the projectile is gone. From then on it is found by projectile id and no longer by
// parameter id.
void CProjectileMng::LaunchRegisteredSlowProjectile(int fromAttackParamId, const CItem* weapon)
{
    const auto it = fromAttackParamId == 0
                        ? attackRegs.end()
                        : std::find_if(attackRegs.begin(), attackRegs.end(), [&](const CAttackReg& r) {
                              return r.fromAttackParamId == fromAttackParamId;
                          });
    if (it == attackRegs.end() || !it->attackParam) {
        // No registration is linked, so id 0 is passed; this does nothing unless a prepared
        // projectile has that id.
        LaunchSlowProjectile(0, weapon);
        return;
    }
    CAttackParam* param = it->attackParam;
    param->registered = false;
    // Read before slowProjId is cleared. The copy is made after the clearing, so that neither the
    // plan's parameter nor the copy lays claim to the projectile in flight.
    const int projectileId = param->slowProjId;
    CSlowProjectile* projectile = FindPrepared(projectileId);
    if (projectile)
        projectile->registered = true;
    it->fromSlowProjId = projectileId;
    it->fromAttackParamId = 0;
    param->slowProjId = 0;
    auto copy = std::make_unique<CAttackParam>(*param);
    it->SetOwnedParam(std::move(copy));
    LaunchSlowProjectile(projectileId, weapon);
}

// Moves the projectile from the prepared to the launched list; an unknown id does nothing. The raw
// pointer stays good, because only the ownership moves and not the object.
void CProjectileMng::LaunchSlowProjectile(int id, const CItem* weapon)
{
    const auto it = FindKey(preparedSlowProjectiles, id);
    if (it == preparedSlowProjectiles.end())
        return;
    std::unique_ptr<CSlowProjectile> projectile = std::move(it->val);
    preparedSlowProjectiles.erase(it);
    // The projectile carries its own copy of the weapon, so its flight does not depend on the
    // caller's item.
    projectile->weaponItem = weapon ? std::make_unique<CItem>(*weapon) : nullptr;
    CSlowProjectile* raw = projectile.get();
    InsertByKey(caredSlowProjectiles, std::move(projectile));
    const int32_t tick = GetUnits() ? GetUnits()->GetGameTick() : 0;
    raw->Launch(tick);
    raw->CreateModel();
    raw->CreateParticles();
}

void CProjectileMng::DeletePreparedSlowProjectile(int id)
{
    const auto it = FindKey(preparedSlowProjectiles, id);
    if (it != preparedSlowProjectiles.end())
        preparedSlowProjectiles.erase(it);
}

void CProjectileMng::Tick()
{
    const int32_t tick = GetUnits() ? GetUnits()->GetGameTick() : 0;
    for (size_t i = 0; i < caredSlowProjectiles.size();) {
        CSlowProjectile* p = caredSlowProjectiles[i].val.get();
        if (p)
            p->Update(tick);
        // Both flags are read before the pointer is moved away. A projectile that is done is
        // removed without advancing the index, since the next one takes its place.
        if (!p || p->exploded || p->expired) {
            // Taken out of the list first: its destructor may withdraw its registration.
            std::unique_ptr<CSlowProjectile> gone = std::move(caredSlowProjectiles[i].val);
            caredSlowProjectiles.erase(caredSlowProjectiles.begin() + std::ptrdiff_t(i));
            gone.reset();
            continue;
        }
        ++i;
    }
}

void CProjectileMng::UpdateProjectileVisuals(float fraction)
{
    for (TSlowProjKeyVal& e : caredSlowProjectiles)
        if (e.val)
            e.val->UpdateDraw(fraction);
}

void CProjectileMng::DrawProjectilesDebug() const
{
    for (const TSlowProjKeyVal& e : caredSlowProjectiles)
        if (e.val)
            e.val->DrawDebug();
}

// ---------------------------------------------------------------------------------------------
// After a load, and memory
// ---------------------------------------------------------------------------------------------

void CProjectileMng::FixUpAfterLoad()
{
    CUnitMng* units = GetUnits();
    for (TSlowProjKeyVal& e : caredSlowProjectiles) {
        e.val->SetManager(this);
        e.val->ResolveUnits(units);
        e.val->CreateModel();
        e.val->CreateParticles();
    }
    // Prepared projectiles get no model or particles here; LaunchSlowProjectile makes them.
    for (TSlowProjKeyVal& e : preparedSlowProjectiles) {
        e.val->SetManager(this);
        e.val->ResolveUnits(units);
    }
    for (CAttackReg& reg : attackRegs) {
        if (reg.fromSlowProjId != 0) {
            reg.slowProj = FindPrepared(reg.fromSlowProjId);
            if (!reg.slowProj)
                reg.slowProj = FindLaunched(reg.fromSlowProjId);
        }
        // A borrowed parameter belongs to a plan, so the pointer is found again by searching the
        // shooter's plan for its id. If none matches, the registration keeps a null parameter, is
        // reported and gives no chances.
        if (reg.fromAttackParamId != 0) {
            reg.SetBorrowedParam(nullptr);
            CTactUnit* shooter = units ? units->GetUnit(reg.fromUnitId) : nullptr;
            if (shooter) {
                CAtomicPlanQueue& plan = shooter->GetPlan();
                for (int i = plan.Begin(); i <= plan.Last() && !reg.attackParam; ++i) {
                    CAttackParam* p = plan.At(i)->GetAttackParam();
                    if (p && p->id == reg.fromAttackParamId)
                        reg.SetBorrowedParam(p);
                }
            }
            if (!reg.attackParam)
                OLK_REPORT("saved attack registration %d names no plan of unit %d\n", reg.fromAttackParamId,
                           reg.fromUnitId);
        } else if (CAttackParam* p = reg.attackParam) {
            p->shooter = units ? units->GetUnit(reg.fromUnitId) : nullptr;
            p->shooterId = p->shooter ? reg.fromUnitId : -1;
            p->targetUnit = units && p->targetUnitId >= 0 ? units->GetUnit(p->targetUnitId) : nullptr;
            if (!p->targetUnit)
                p->targetUnitId = -1;
            p->hitTargetUnit = units && p->hitTargetUnitId >= 0 ? units->GetUnit(p->hitTargetUnitId) : nullptr;
            if (!p->hitTargetUnit)
                p->hitTargetUnitId = -1;
        }
    }
    // Comes last, when the registrations have their parameters back.
    if (units)
        for (const auto& u : units->GetUnits())
            if (u)
                u->GetPlan().ResolveAttackRegistrations();
}

int CProjectileMng::GetMemorySize() const
{
    // Counts the registrations in use but neither spare capacity nor the projectiles.
    return int(sizeof(CProjectileMng) + sizeof(CAttackReg) * attackRegs.size());
}

std::string CProjectileMng::GetMemoryText(int indent) const
{
    return std::string(size_t(std::max(indent, 0)), ' ') + "ProjMng: " + std::to_string(GetMemorySize()) + "\n";
}

MemoryUsageReport& CProjectileMng::ReportMemory(MemoryUsageReport& report) const
{
    CTactMngBase::ReportMemory(report);
    report.Add(uint32_t(GetMemorySize()), "CProjectileMng");
    return report;
}
