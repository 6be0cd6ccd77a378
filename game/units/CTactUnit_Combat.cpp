// A unit's attacks: turning toward the target, the resolution of a shot round by round with its
// hits and misses, the miss offsets, the chances the screens show and the damage notice.

#include "game/items/CItem.h"
#include "game/map/CPlatformMng.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"
#include "game/strat/CLogger.h"
#include "game/tact/CTactGame.h"
#include "game/tact/TactUtils.h"
#include "game/units/CProjectileMng.h"
#include "game/units/CTactUnit.h"
#include "game/units/CUnitMng.h"
#include "game/units/HitChance.h"
#include "game/units/standins/CSlowProjectile.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

// The draws of shots (the game's shared generator of combat decisions), of the miss offsets and of
// the chance command's exclamations; each starts from seed 1.
CRandomGenerator& ShotRandom()
{
    static CRandomGenerator r(1);
    return r;
}

CRandomGenerator& MissRandom()
{
    static CRandomGenerator r(1);
    return r;
}

CRandomGenerator& ChanceRandom()
{
    static CRandomGenerator r(1);
    return r;
}

constexpr float RAD_TO_DEG = 57.295826f;

}   // namespace

void CTactUnit::SeedCombatRandom(int32_t seed)
{
    ShotRandom().SetState(seed);
    MissRandom().SetState(seed);
    ChanceRandom().SetState(seed);
}

int CTactUnit::GetDirectionTo(const Vector3& from, const Vector3& to, int dir)
{
    static const float BASE[8] = {180.0f, 135.0f, 90.0f, 45.0f, 0.0f, 315.0f, 270.0f, 225.0f};
    constexpr float D = 0.7071f;
    static const float V[8][2] = {{0, 1}, {D, D}, {1, 0}, {D, -D}, {0, -1}, {-D, -D}, {-1, 0}, {-D, D}};
    if (dir < 0 || dir > 7)
        dir = 0;
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return dir;   // no way to tell: the unit keeps its direction
    const float vx = V[dir][0], vy = V[dir][1];
    const float s = dx * vy - dy * vx >= 0.0f ? 1.0f : -1.0f;
    const float c = std::clamp((dx * vx + dy * vy) / (length * std::sqrt(vx * vx + vy * vy)), -1.0f, 1.0f);
    return AngleToDirection8(BASE[dir] - s * std::acos(c) * RAD_TO_DEG);
}

bool CTactUnit::GetAttackTargetPosition(const CAttackParam& param, Vector3& out) const
{
    switch (param.toDo) {
    case 1: {
        const CPlatformMng* map = m_unitMng ? m_unitMng->GetPlatforms() : nullptr;
        if (!map || !map->IsValidField(param.targetField))
            return false;
        out = map->GetFieldPosition(param.targetField);
        return true;
    }
    case 2:
        out = param.targetPoint;
        return true;
    case 3:
    case 12: {
        const CTactUnit* target = m_unitMng ? m_unitMng->GetUnit(param.targetUnitId) : nullptr;
        if (!target)
            return false;
        out = target->GetModelPosition();
        return true;
    }
    default:
        return false;
    }
}

void CTactUnit::Aim(int entryIndex)
{
    CAtomicPlan* entry = plan->At(entryIndex);
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    Vector3 target;
    if (!param || !GetAttackTargetPosition(*param, target))
        return;
    const int d = GetDirectionTo(GetModelPosition(), target, entry->stance.dir);
    entry->stance.dir = d;
    for (int i = entryIndex + 1; CAtomicPlan* next = plan->At(i); ++i) {
        next->stance.dir = d;
        next->prevStance.dir = d;
        if (next->action == PA_USE_END)
            break;
    }
}

Vector3 CTactUnit::GetFirePoint() const
{
    // The muzzle of the weapon model once units hold models; until then the model's position.
    return GetModelPosition();
}

Vector3 CTactUnit::MissOffsetOnUnit(float chance, const CTactUnit& target) const
{
    CRandomGenerator& r = MissRandom();
    const float distance = GetFirePoint().Distance(target.GetWorldPosition());
    const float s = distance / float(r.GetRandom(50) + 10) * (1.0f - chance);
    const float h = 0.5f * target.tactCharacter.GetExposure() + s;
    const int whole = int(std::floor(h));
    if (whole <= 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    const float vertical = float(r.GetRandom(whole)) - h / 2.0f;
    Vector3 shot;
    target.GetWorldPosition().Sub(shot, GetFirePoint());
    Vector3 side(-shot.y, shot.x, 0.0f);
    if (side.Normalize() <= 0.0f)
        side = Vector3(1.0f, 0.0f, 0.0f);
    const float sign = r.GetRandom(101) % 2 == 0 ? 1.0f : -1.0f;
    side.Scale(sign * h);
    return Vector3(side.x, side.y, vertical);
}

CTactUnit::SShotResult CTactUnit::ResolveShot(CAttackParam& param, const SAccuracyData& ammunition, int recoil,
                                              int roundCount, int round, int shootingSkill, bool burst)
{
    SShotResult result;
    const CPlatformMng* map = m_unitMng ? m_unitMng->GetPlatforms() : nullptr;
    if (param.toDo == 1 || param.toDo == 2) {
        if (param.toDo == 2)
            result.impact = param.targetPoint;
        else if (map && map->IsValidField(param.targetField))
            result.impact = map->GetFieldPosition(param.targetField);
        param.hitTargetUnit = nullptr;
        param.hitTargetUnitId = -1;
        return result;
    }
    CTactUnit* target = m_unitMng && (param.toDo == 3 || param.toDo == 12) ? m_unitMng->GetUnit(param.targetUnitId)
                                                                           : nullptr;
    if (!target)
        return result;

    // Recoil narrows every later round of a burst; at worst to a twentieth.
    float r = 1.0f;
    if (recoil > 0)
        r = std::max(0.05f, std::pow(std::max(0.0f, 1.0f - 0.05f * float(recoil)), float(round)));
    static std::vector<SHitChance> chances;
    const Vector3 from = GetFirePoint();
    const Vector3 aimed = CProjectileMng::AimPointOnUnit(*target);
    const SHitChance own =
        m_unitMng->ComputeHitChances(id, from, target->id, aimed, target->tactCharacter.GetExposure(), ammunition,
                                     shootingSkill, 4, planingAimMode, r, burst, true, chances);

    CRandomGenerator& draw = ShotRandom();
    for (const auto& u : m_unitMng->GetUnits()) {
        if (!u || u.get() == this || !u->placed || u->dead)
            continue;
        if (!u->visibility.IsSeenBySquad(actSquad, CVisibilityManager::ANY_MODE))
            continue;
        if (u->IsHostileToPlayer() && m_unitMng->GetRelation(u->GetSide(), GetSide()) == 0)
            continue;
        int p = 0, q = 0;
        if (!u->untouchable)
            for (const SHitChance& h : chances)
                if (h.unitId == u->id) {
                    p = int(std::floor(100.0f * h.chanceToHitWithOcclusion));
                    q = int(std::floor(100.0f * h.third));
                }
        const bool special = draw.GetRandom(100) < q;
        int hits = 0;
        for (int i = 0; i < roundCount; ++i)
            if (draw.GetRandom(100) < p)
                ++hits;
        if (hits > 0) {
            result.hit = true;
            result.hitUnitId = u->id;
            result.hits = hits;
            result.special = special;
            result.impact = aimed;
            break;
        }
    }
    if (!result.hit) {
        const float chance = std::floor(100.0f * own.chanceToHitWithOcclusion);
        if (CLogger* logger = m_unitMng->GetLogger()) {
            const std::u16string shooterName = GetName(), targetName = target->GetName();
            const int time = m_unitMng->GetGame() ? int(m_unitMng->GetGame()->GetGameTimeMs()) : 0;
            logger->AddLogEvent("UNIT_MISS", time,
                                {LogValue::Text(shooterName.c_str()), LogValue::Text(targetName.c_str()),
                                 LogValue::Float(double(chance))});
        }
        const Vector3 offset = MissOffsetOnUnit(own.chanceToHitWithOcclusion, *target);
        result.impact = aimed;
        result.impact.AddAssign(offset);
    }
    param.hitTargetUnit = result.hit ? m_unitMng->GetUnit(result.hitUnitId) : nullptr;
    param.hitTargetUnitId = result.hitUnitId;
    return result;
}

float CTactUnit::GetHitChanceAgainst(const CTactUnit& target, int which, int aimMode)
{
    CProjectileMng* projectiles = m_unitMng ? m_unitMng->GetProjectileMng() : nullptr;
    const UnitPredictData* state = GetPredictData(which == 0 && ordersPending ? 1 : which);
    CItem* weapon = GetHandItem(2, which, true);
    if (!projectiles || !state || !weapon)
        return 0.0f;
    static std::vector<SHitChance> results = [] {
        std::vector<SHitChance> l;
        l.reserve(10);
        return l;
    }();
    results.clear();
    const Vector3 fromPoint = GetPredictWorldPosition(*state);
    const Vector3 to = CProjectileMng::AimPointOnUnit(target);
    const SAccuracyData accuracy = hitchance::WeaponAccuracy(*weapon);
    const SFieldId fromField = state->field;
    const SFieldId toField = target.currentData->field;
    CAttackQuery q;
    q.fromUnitId = id;
    q.targetUnitId = target.id;
    q.fromPos = &fromPoint;
    q.targetPos = &to;
    q.fromField = &fromField;
    q.targetField = &toField;
    q.accuracyData = &accuracy;
    q.shshooter = GetItemUsedSkill(*weapon, 0);
    q.roundCount = std::max(1, GetRoundsPerAttack(*weapon));
    const int saved = planingAimMode;
    planingAimMode = aimMode;
    projectiles->EvaluateAttack(q, results);
    planingAimMode = saved;
    for (const SHitChance& h : results)
        if (h.unitId == target.id)
            return h.chanceToHit;
    return 0.0f;
}

int CTactUnit::ShowChancesAgainst(CTactUnit& target, int which, float shown[4])
{
    const UnitPredictData* state = GetPredictData(which);
    CItem* weapon = state && state->inventory ? GetHandItem(2, which, true) : nullptr;
    if (!weapon)
        return 7;
    const SUnitSquad* squad = GetSquad();
    if (!IsItemResearched(weapon) && !(squad && squad->aiControlled))
        return 11;
    const int roll = ChanceRandom().GetRandom(100);
    SAttackQuery query;
    query.attacker = this;
    query.target = &target;
    query.queued = which == 1;
    query.rounds = std::max(1, GetRoundsPerAttack(*weapon));
    SAttackFeasibility feasibility;
    const int status = CheckAttackFeasibility(query, feasibility);
    switch (status) {
    case 0:
        break;
    case 1:
        if (feasibility.outOfAmmunition) {
            if (m_unitMng && m_unitMng->ReloadBothHands(id, which == 1) == 0)
                break;
            PlayExclamation(roll <= 50 ? 11 : 10, 0.5f);
            return 8;
        }
        if (feasibility.outOfReach) {
            PlayExclamation(9, 0.5f);
            return 6;
        }
        return 10;
    case 2:
        PlayExclamation(roll <= 50 ? 7 : 9, 0.5f);
        return 6;
    case 3:
        return 1;
    case 5:
        return 7;
    case 7:
        return 11;
    case 9:
        return 12;
    default:
        PlayExclamation(5, 0.5f);
        return 10;
    }
    const int modes[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const float c = GetHitChanceAgainst(target, which, modes[i]);
        if (shown)
            shown[i] = c;
    }
    return 0;
}

void CTactUnit::NotifyDamaged(CTactUnit* source)
{
    if (source)
        source->visibility.RevealTo(*this);
    // The squad AI's alert follows once the squads have their AI.
}

void CTactUnit::LogDeath() const
{
    if (m_unitMng)
        m_unitMng->LogUnitEvent("UNIT_DEATH", {this});
}

// ---------------------------------------------------------------------------------------------
// Blasts around the user
// ---------------------------------------------------------------------------------------------

namespace {

IUnitItemEffects* g_itemEffects = nullptr;
IUnitStatistics* g_statistics = nullptr;

}   // namespace

void CTactUnit::SetItemEffects(IUnitItemEffects* effects)
{
    g_itemEffects = effects;
}

void CTactUnit::SetStatistics(IUnitStatistics* statistics)
{
    g_statistics = statistics;
}

IUnitStatistics* CTactUnit::GetStatistics()
{
    return g_statistics;
}

float CTactUnit::BlastKnockForce(float distance, float effectiveRadius)
{
    if (!(effectiveRadius > 0.0f))
        return 0.0f;
    return std::clamp(2.0f - distance / effectiveRadius * 1.8f, 0.2f, 2.0f);
}

std::vector<CTactUnit::SBlastHit> CTactUnit::Blast(const SAccuracyData& explosion, float effectiveRadius,
                                                   int roundCount, bool knocksDown)
{
    std::vector<SBlastHit> out;
    if (!m_unitMng)
        return out;
    const Vector3 centre = GetFirePoint();
    std::vector<SHitChance> chances;
    m_unitMng->ComputeExplosionChances(centre, explosion, chances);
    CRandomGenerator& draw = ShotRandom();
    for (const SHitChance& h : chances) {
        CTactUnit* u = m_unitMng->GetUnit(h.unitId);
        if (!u)
            continue;
        int hits = 0;
        if (u == this) {
            hits = roundCount;
        } else {
            const int p = int(std::floor(100.0f * h.chanceToHitWithOcclusion));
            for (int i = 0; i < roundCount; ++i)
                hits += draw.GetRandom(100) < p;
            if (hits == 0)
                continue;
        }
        CCharacter* c = u->GetStratUnit() ? u->GetStratUnit()->GetCharacter() : nullptr;
        if (!c)
            continue;
        const int before1 = c->health.GetDamageLayer(1), before2 = c->health.GetDamageLayer(2);
        if (u == this)
            c->health.AddDamage(c->health.GetMaxHitPoints() + 1000, 0, 0);
        else if (g_itemEffects)
            g_itemEffects->ApplyBlastToUnit(*this, *u, centre, hits);
        const int dealt = (c->health.GetDamageLayer(1) - before1) + 2 * (c->health.GetDamageLayer(2) - before2);
        SBlastHit hit{u->id, hits, 0.0f};
        if (effectiveRadius > 0.0f && knocksDown && float(dealt) > 0.2f * float(c->health.GetMaxHitPoints()) &&
            u->IsAlive()) {
            hit.force = BlastKnockForce(centre.Distance(u->GetModelPosition()), effectiveRadius);
            m_unitMng->KnockDown(u->id, centre, hit.force, false);
        }
        out.push_back(hit);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Slow projectiles of attack entries
// ---------------------------------------------------------------------------------------------

void CTactUnit::LaunchReservedProjectile(CAttackParam& param, const CItem* item)
{
    CProjectileMng* projectiles = m_unitMng ? m_unitMng->GetProjectileMng() : nullptr;
    if (!projectiles)
        return;
    if (const CSlowProjectile* prepared = projectiles->FindPrepared(param.slowProjId))
        param.areaRadius = prepared->slowProjData.areaRadius;
    if (param.registered)
        projectiles->LaunchRegisteredSlowProjectile(param.id, item);
    else
        projectiles->LaunchSlowProjectile(param.slowProjId, item);
    param.registered = false;
    param.slowProjId = 0;
}

void CTactUnit::ReleaseAttackRegistration(int paramId)
{
    if (CProjectileMng* projectiles = m_unitMng ? m_unitMng->GetProjectileMng() : nullptr)
        projectiles->UnregisterAttack(paramId);
}

// ---------------------------------------------------------------------------------------------
// The item-use entry
// ---------------------------------------------------------------------------------------------

void CTactUnit::ExecuteAttack(CItem* item, int hand, int event, int entryIndex, bool planned)
{
    CAtomicPlan* entry = plan->At(entryIndex);
    CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    if (!param || !item)
        return;
    const bool thrown = item->IsThrown();
    if (event != (thrown ? 2 : 1))
        return;
    if (item->IsFirearm())
        item->GetFirearm().TakeRounds(1);
    else if (item->IsSelfammo())
        item->GetSelfammo().TakeCharge(1);

    const bool melee = item->HasModes() && IsCloseCombatMode(*item);
    CTactUnit* target = m_unitMng ? m_unitMng->GetUnit(param->targetUnitId) : nullptr;
    const CPlatformMng* map = Platforms();
    if (melee) {
        if (!planned && target && map && g_itemEffects &&
            map->GetFootprintDistance(currentData->field, currentData->shapeId, target->currentData->field,
                                      target->currentData->shapeId) < 180.0f)
            g_itemEffects->ApplyHit(*this, *item, *target, 1, false, 4);
        return;
    }
    if (thrown) {
        if (hand != 2)
            return;
        UnitPredictData* state = planned && plannedData ? plannedData.get() : currentData.get();
        CInventory* inventory = state ? state->inventory : nullptr;
        std::unique_ptr<CItem> taken =
            inventory && inventory->GetRightHandItem() == item ? inventory->TakeFirstItem(4) : nullptr;
        if (!taken || planned)
            return;   // the planned state only loses the item
        LaunchReservedProjectile(*param, taken.get());
        const CAtomicPlan* next = plan->At(entryIndex + 1);
        if (!next || next->action == PA_IDLE)
            ReequipSimilarWeapon(*taken, *inventory);
        return;
    }
    if (item->IsRanged() && !planned) {
        const int kind = item->GetRanged().GetTypeKind();
        if (kind == 2 || kind == 3) {
            if (hand == 2)
                LaunchReservedProjectile(*param, item);
            return;
        }
        const SAccuracyData accuracy = hitchance::WeaponAccuracy(*item);
        const int recoil = int(item->GetRanged().GetRecoil(false));
        const int rounds = std::max(1, GetRoundsPerAttack(*item));
        const SShotResult shot =
            ResolveShot(*param, accuracy, recoil, rounds, param->roundNumber, GetItemUsedSkill(*item, 0), rounds > 1);
        if (g_statistics && target)
            g_statistics->Shot(id, target->id, !shot.hit);
        if (shot.hit && g_itemEffects)
            if (CTactUnit* hit = m_unitMng->GetUnit(shot.hitUnitId))
                g_itemEffects->ApplyHit(*this, *item, *hit, shot.hits, shot.special, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// The attack entries
// ---------------------------------------------------------------------------------------------

namespace {

int OrDefault(int ticks)
{
    return ticks > 0 ? ticks : 45;
}

}   // namespace

bool CTactUnit::AppendAttackEntry(int action, int32_t length, int dir, const CAttackParam& attack)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.dir = dir;
    return AppendEntry(action, length, attack.Clone(), s);
}

bool CTactUnit::AppendAim(int dir, const CAttackParam& attack)
{
    const CAtomicPlan* last = GetLastEntry();
    const CItem* weapon = GetHandItem(2, 1, false);
    if (!last || !weapon || IsLadderField(GetLastPlannedField(), last->shapeId))
        return false;
    return AppendAttackEntry(PA_AIM, OrDefault(weapon->IsRanged() ? weapon->GetRanged().GetAimTicks() : 0), dir,
                             attack);
}

bool CTactUnit::AppendUseBegin(int dir, const CAttackParam& attack)
{
    return AppendAttackEntry(PA_USE_BEGIN, 10, dir, attack);
}

bool CTactUnit::AppendUseEnd(int dir, const CAttackParam& attack)
{
    return AppendAttackEntry(PA_USE_END, 10, dir, attack);
}

bool CTactUnit::AppendUse(int dir, const CAttackParam& attack)
{
    const CItem* weapon = GetHandItem(2, 1, false);
    const CItemWeapon* mode = weapon && weapon->HasModes() ? GetCurrentWeapon(*weapon) : nullptr;
    if (!AppendAttackEntry(PA_USE, OrDefault(mode ? mode->GetUseTicks(false) : 0), dir, attack))
        return false;
    CAtomicPlan* entry = GetLastEntry();
    CAttackParam* param = entry->GetAttackParam();
    CProjectileMng* projectiles = m_unitMng ? m_unitMng->GetProjectileMng() : nullptr;
    if (!weapon || !param || !projectiles)
        return true;
    const int kind = weapon->IsRanged() ? weapon->GetRanged().GetTypeKind() : 0;
    const bool melee = weapon->HasModes() && IsCloseCombatMode(*weapon);
    if (!melee && (kind == 2 || kind == 3 || weapon->IsThrown())) {
        param->shooter = this;
        param->shooterId = id;
        param->slowProjId = projectiles->CreateSlowProjectile(weapon, *entry)->id;
    }
    return true;
}

void CTactUnit::SummariseAttackInfos()
{
    numValidAttackInfos = 0;
    maxAttackInfoNumber = maxAttackInfoChance = maxAttackInfoChanceOcclusion = 0;
    attackInfosIsTarget = false;
    for (const CAttackInfo& info : attackInfos) {
        numValidAttackInfos += info.show ? 1 : 0;
        maxAttackInfoNumber = std::max(maxAttackInfoNumber, info.number);
        maxAttackInfoChance = std::max(maxAttackInfoChance, info.chanceToHit);
        maxAttackInfoChanceOcclusion = std::max(maxAttackInfoChanceOcclusion, info.chanceToHitWithOcclusion);
        attackInfosIsTarget = attackInfosIsTarget || info.target;
    }
}
