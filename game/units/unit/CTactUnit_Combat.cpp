// A unit's attacks: turning toward the target, the resolution of a shot round by round with its
// hits and misses, the miss offsets, the chances the screens show and the damage notice.

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/CLogger.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/TactUtils.h"
#include "game/units/combat/ActionPrediction.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/combat/ItemModes.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/combat/HitChance.h"
#include "game/units/combat/CScannerWaves.h"
#include "game/units/combat/CSlowProjectile.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

// The draws of shots (the game's shared generator of combat decisions), of the miss offsets and of
// the chance command's exclamations; each starts from seed 1.
CRandomGenerator& ShotRandom()
{
    // Constructed on first use and shared by all units. Shots, misses and exclamations draw from
    // separate generators, so an extra draw in one, such as a screen asking for chances, leaves
    // the sequences of the others where they were.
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

// What a device (use kinds 8 and 9) does, by its mode's effect.
constexpr int DEVICE_SCANNER = 13;
constexpr int DEVICE_STATUS_EFFECT = 14;

}   // namespace

// Puts all three generators into the same state. To replay a fight, the code must then make the
// same draws in the same order, so adding, dropping or reordering a draw below changes each later
// outcome of that generator.
void CTactUnit::SeedCombatRandom(int32_t seed)
{
    ShotRandom().SetState(seed);
    MissRandom().SetState(seed);
    ChanceRandom().SetState(seed);
}

// Turns the old facing by the signed angle to the target, ignoring height. With dir 0, facing (0,
// 1), and a target 100 along +x, the cross product is 100, so s is 1; the dot product is 0, so the
// angle is 90. BASE[0] - 90 gives 90, the angle of BASE[2], whose vector is (1, 0). BASE and V
// must therefore stay in step, index by index.
int CTactUnit::GetDirectionTo(const Vector3& from, const Vector3& to, int dir)
{
    static const float BASE[8] = {180.0f, 135.0f, 90.0f, 45.0f, 0.0f, 315.0f, 270.0f, 225.0f};
    constexpr float D = 0.7071f;
    static const float V[8][2] = {{0, 1}, {D, D}, {1, 0}, {D, -D}, {0, -1}, {-D, -D}, {-1, 0}, {-D, D}};
    // An index outside the tables counts as direction 0, which is also what such a call returns
    // when the two points coincide.
    if (dir < 0 || dir > 7)
        dir = 0;
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length also ends here instead of reaching the division
    // below.
    if (!(length > 0.0f))
        return dir;   // no way to tell: the unit keeps its direction
    const float vx = V[dir][0], vy = V[dir][1];
    // The sign tells which side of the old facing the target is on; a target straight ahead or
    // straight behind counts as positive, so a full turn subtracts 180.
    const float s = dx * vy - dy * vx >= 0.0f ? 1.0f : -1.0f;
    // Divides by the facing's own length because the diagonal entries are rounded, and clamps
    // because a rounding error just past 1 would make acos return NaN.
    const float c = std::clamp((dx * vx + dy * vy) / (length * std::sqrt(vx * vx + vy * vy)), -1.0f, 1.0f);
    // The angle is not wrapped here: with BASE from 0 to 315 and a turn of up to 180 either way it
    // can lie anywhere from -180 to 495, and AngleToDirection8 has to take that.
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

// Faces the unit toward its target at the moment the entry runs, since the target may have moved
// after the order was planned. Does nothing when the entry has no attack parameter or the target
// can't be found.
void CTactUnit::Aim(int entryIndex)
{
    CAtomicPlan* entry = plan->At(entryIndex);
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    Vector3 target;
    if (!param || !GetAttackTargetPosition(*param, target))
        return;
    // The entry's own direction goes in as the fallback, so a target on the unit's own spot leaves
    // the facing alone.
    const int d = GetDirectionTo(GetModelPosition(), target, entry->stance.dir);
    entry->stance.dir = d;
    // Carries the direction through the rest of the attack, up to and including its PA_USE_END, or
    // to the end of the plan if none follows. Both stances of each later entry change, so none of
    // them starts from the old facing; the first entry keeps its prevStance, from which the turn
    // begins.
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

// Gives an offset to add to the aimed point, not a position. The sideways part is half the
// target's size plus a spread that grows with distance and with a poorer chance. At distance 1000,
// chance 0.6 and a draw of 10 the spread is 1000 / 20 * 0.4 = 20; with size 60 the shot passes 50
// to one side.
Vector3 CTactUnit::MissOffsetOnUnit(float chance, const CTactUnit& target) const
{
    CRandomGenerator& r = MissRandom();
    const float distance = GetFirePoint().Distance(target.GetWorldPosition());
    const float s = distance / float(r.GetRandom(50) + 10) * (1.0f - chance);
    const float h = 0.5f * target.tactCharacter.GetEffectiveSize() + s;
    const int whole = int(std::floor(h));
    // Below one whole unit there is nothing to draw from, so the offset is zero. This also keeps
    // GetRandom from being called with 0 or less.
    if (whole <= 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    // Centres the vertical part on the aimed height: for a height of 50 the draw is lowered by 25.
    const float vertical = float(r.GetRandom(whole)) - h / 2.0f;
    Vector3 shot;
    target.GetWorldPosition().Sub(shot, GetFirePoint());
    // The horizontal direction at right angles to the shot. A shot straight up or down has none,
    // so the x axis stands in.
    Vector3 side(-shot.y, shot.x, 0.0f);
    if (side.Normalize() <= 0.0f)
        side = Vector3(1.0f, 0.0f, 0.0f);
    const float sign = r.GetRandom(101) % 2 == 0 ? 1.0f : -1.0f;
    side.Scale(sign * h);
    return Vector3(side.x, side.y, vertical);
}

// Resolves one round of an attack and leaves the outcome in both the result and, for attacks on
// units, param. ResolveShotWith reads it there for the second weapon, and OnAttackEntryEvent for
// the reaction of the unit that was hit. Each return path must keep the two in agreement.
CTactUnit::SShotResult CTactUnit::ResolveShot(CAttackParam& param, const SAccuracyData& ammunition, int recoil,
                                              int roundCount, int round, int shootingSkill, bool burst)
{
    SShotResult result;
    const CPlatformMng* map = m_unitMng ? m_unitMng->GetPlatforms() : nullptr;
    // Fire at a field or point draws no hit chances and can hit no unit; the impact is the aimed
    // place itself. The hit target is cleared so that an earlier round's victim does not react
    // again.
    if (param.toDo == 1 || param.toDo == 2) {
        if (param.toDo == 2)
            result.impact = param.targetPoint;
        else if (map && map->IsValidField(param.targetField))
            result.impact = map->GetFieldPosition(param.targetField);
        // At chance 1 the offset is zero, but the call still takes four draws from the miss
        // generator. Leaving it out would shift the sequence of later misses.
        result.impact.AddAssign(MissOffsetAtPoint(1.0f, result.impact));   // no spread
        param.hitTargetUnit = nullptr;
        param.hitTargetUnitId = -1;
        return result;
    }
    CTactUnit* target = m_unitMng && (param.toDo == 3 || param.toDo == 12) ? m_unitMng->GetUnit(param.targetUnitId)
                                                                           : nullptr;
    // Without a target unit the default result goes back and param is left as it was.
    if (!target)
        return result;

    // Recoil narrows every later round of a burst; at worst to a twentieth.
    float r = 1.0f;
    // With recoil 4, round 3 is scaled by 0.8 * 0.8 * 0.8 = 0.512. Round 0 stays at 1 whatever the
    // recoil, since even a base of 0 to the power 0 is 1; with recoil 20 or more each later round
    // drops straight to 0.05.
    if (recoil > 0)
        r = std::max(0.05f, std::pow(std::max(0.0f, 1.0f - 0.05f * float(recoil)), float(round)));
    // Static to reuse its storage, so all units share it and its content is only good until the
    // next call.
    static std::vector<SHitChance> chances;
    const Vector3 from = GetFirePoint();
    const Vector3 aimed = CProjectileMng::AimPointOnUnit(*target);
    // The return value is the chance on the target, used for the miss report and offset; the list
    // holds the units the shot may strike, and the hit draws below use that list.
    SHitChance own =
        m_unitMng->ComputeHitChances(id, from, target->id, aimed, target->tactCharacter.GetEffectiveSize(), ammunition,
                                     shootingSkill, 4, planingAimMode, r, burst, true, chances);
    // Trained marksmen with ammunition of the special effect triple the special chance.
    const CCharacter* character = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    const CItem* fires = GetHandItem(2, 0, true);
    const CItem* loaded = fires && fires->IsFirearm() ? fires->GetFirearm().loadedAmmo.get() : nullptr;
    // Only the target's entries are raised; a bystander struck by the same shot keeps its ordinary
    // special chance. A chance of 0.25 becomes 0.75, and above one third the special result is
    // certain once the shot hits.
    if (character && character->trainings.HasAbility(53) && loaded && loaded->GetWeapon().GetEffect(false) == 34) {
        own.third *= 3.0f;
        for (SHitChance& h : chances)
            if (h.unitId == target->id)
                h.third *= 3.0f;
    }

    CRandomGenerator& draw = ShotRandom();
    // Tries the units in the manager's order and stops at the first one hit, so at most one unit
    // takes the round. The target gets no precedence: a unit listed earlier with a chance above
    // zero can take the shot first.
    for (const auto& u : m_unitMng->GetUnits()) {
        if (!u || u.get() == this || !u->placed || u->dead)
            continue;
        // Holds for the target as well: a target the acting squad does not see can't be hit, and
        // the shot ends as a miss.
        if (!u->visibility.IsSeenBySquad(actSquad, CVisibilityManager::ANY_MODE))
            continue;
        // Both conditions must hold to spare a unit. One that is not hostile to the player can be
        // struck whatever its relation to the shooter's side.
        if (u->IsHostileToPlayer() && m_unitMng->GetRelation(u->GetSide(), GetSide()) == 0)
            continue;
        // Units that are untouchable or not in the list keep 0 and can't be hit, but still use up
        // one special draw and one draw for each of roundCount. The sequence thus depends on which
        // units are considered, not on how good their chances are.
        int p = 0, q = 0;
        if (!u->untouchable)
            for (const SHitChance& h : chances)
                if (h.unitId == u->id) {
                    // Whole percent, rounded down: 0.379 becomes 37, and a draw hits when it is
                    // below 37.
                    p = int(std::floor(100.0f * h.chanceToHitWithOcclusion));
                    q = int(std::floor(100.0f * h.third));
                }
        // Drawn once for the unit and before its hits, so all hits of the round share it. It is
        // dropped if none of them lands.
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
            const Vector3 onTarget = GetAimPointOnUnit(*target, 0, 2, 4);
            result.impact = onTarget.x > CProjectileMng::INVALID_POS ? onTarget : aimed;
            break;
        }
    }
    // The statistics name units by their tactical ids, as every other report does. The second
    // weapon's share of a hit is counted when it fires (ResolveShotWith).
    if (IUnitStatistics* statistics = GetStatistics())
        statistics->Shot(id, target->id, !result.hit);
    // A miss is logged with the chance on the target in whole percent. The impact then moves off
    // the aimed point, farther the smaller that chance was.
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
    // Written on a miss as well, so nothing of the previous round's hit stays in param for the
    // second weapon or the hit reaction.
    param.hitTargetUnit = result.hit ? m_unitMng->GetUnit(result.hitUnitId) : nullptr;
    param.hitTargetUnitId = result.hitUnitId;
    param.pelletCount = result.hits;
    param.criticalHit = result.special;
    param.impactPoint = result.impact;
    return result;
}

// Asks the projectile manager about an attack that is never fired, for the screens. Gives 0 when
// the unit has no such state or weapon, or when the evaluation does not list the target.
float CTactUnit::GetHitChanceAgainst(const CTactUnit& target, int which, int aimMode, int bodyPart)
{
    CProjectileMng* projectiles = m_unitMng ? m_unitMng->GetProjectileMng() : nullptr;
    // While orders are pending, a question about the real state is answered from where the plan
    // leaves the unit.
    const UnitPredictData* state = GetPredictData(which == 0 && ordersPending ? 1 : which);
    CItem* weapon = GetHandItem(2, which, true);
    if (!projectiles || !state || !weapon)
        return 0.0f;
    static std::vector<SHitChance> results = [] {
        std::vector<SHitChance> l;
        l.reserve(10);
        return l;
    }();
    // The static list keeps its storage between calls, so the previous call's units must go first
    // or an old entry for the target could be found.
    results.clear();
    const Vector3 fromPoint = GetPredictWorldPosition(*state);
    const Vector3 to = CProjectileMng::AimPointOnUnit(target);
    const SAccuracyData accuracy = hitchance::WeaponAccuracy(*weapon);
    const SFieldId fromField = state->field;
    const SFieldId toField = target.currentData->field;
    // The query holds pointers to the locals above and is only good while this call runs.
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
    q.bodyPart = bodyPart;
    // The query is given no aim mode, so the wanted one is put into planingAimMode for the
    // evaluation. It must be restored before any return, or looking at the chances would change
    // the unit's own aim setting.
    const int saved = planingAimMode;
    planingAimMode = aimMode;
    projectiles->EvaluateAttack(q, results);
    planingAimMode = saved;
    // Returns chanceToHit, whereas ResolveShot draws against chanceToHitWithOcclusion and also
    // scales by recoil, so a fired round may do worse than the number shown.
    for (const SHitChance& h : results)
        if (h.unitId == target.id)
            return h.chanceToHit;
    return 0.0f;
}

// Returns 0 with the chances in shown, or a refusal code with shown untouched: 7 without a weapon,
// 11 when the unit can't use it, 12 when it is not researched, 8 when it needs a reload, 6 when
// out of reach. The call is not a plain query: it can speak a line and order a reload.
int CTactUnit::ShowChancesAgainst(CTactUnit& target, int which, float shown[4])
{
    const UnitPredictData* state = GetPredictData(which);
    CItem* weapon = state && state->inventory ? GetHandItem(2, which, true) : nullptr;
    if (!weapon)
        return 7;
    const SUnitSquad* squad = GetSquad();
    // Units of an AI squad are exempt from this rule.
    if (!CanUnitUseItem(m_stratUnit, *weapon) && !(squad && squad->aiControlled))
        return 11;
    // An item the player has not researched is refused as the attack order refuses it.
    if (IsPlacedPlayerUnit() && m_unitMng && !m_unitMng->GetEquipment().IsItemResearched(weapon))
        return 12;
    // Drawn before the outcome is known, so each call that gets this far takes exactly one number,
    // whether or not a line is spoken.
    const int roll = ChanceRandom().GetRandom(100);
    SActionQuery query;
    query.actor = this;
    query.targetUnit = &target;
    query.planned = which == 1 ? 1 : 0;
    SActionPrediction feasibility;
    if (CItem* hand = GetHandItem(2, which, false))
        PredictAction(*hand, query, feasibility);
    const int status = int(feasibility.code);
    switch (status) {
    case 0:
        break;
    case 1:
        // A reload is tried on the spot. If it is accepted (0), the chances are shown as usual;
        // otherwise the unit complains and the caller gets 8.
        if (feasibility.needsReload) {
            if (m_unitMng && m_unitMng->ReloadBothHands(id, which == 1) == 0)
                break;
            PlayExclamation(roll <= 50 ? 11 : 10, 0.5f, true, true);
            return 8;
        }
        if (feasibility.beyondReach) {
            PlayExclamation(9, 0.5f, true, true);
            return 6;
        }
        return 10;
    case 2:
        PlayExclamation(roll <= 50 ? 7 : 9, 0.5f, true, true);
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
        PlayExclamation(5, 0.5f, true, true);
        return 10;
    }
    // The order of the places in shown, not a count upward: shown[0] is aim mode 0, shown[1] mode
    // 3, shown[2] mode 2 and shown[3] mode 1. A caller that labels the numbers must use the same
    // order.
    const int modes[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const float c = GetHitChanceAgainst(target, which, modes[i]);
        if (shown)
            shown[i] = c;
    }
    return 0;
}

// A null source is accepted: damage without a known origin reveals nobody.
void CTactUnit::NotifyDamaged(CTactUnit* source)
{
    if (source)
        source->visibility.RevealTo(*this);
    // The squad AI's alert follows once the squads have their AI.
}

// The squad is alarmed even when the attacker is null, since being hurt is reason enough.
void CTactUnit::RememberAttacker(CTactUnit* attacker)
{
    NotifyDamaged(attacker);
    if (IsAIControlled())
        AlarmSquad();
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

// Set from outside and null until then, so each use in these methods tests them first. They are
// not owned here: whoever set an object must set null before destroying it.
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

IUnitItemEffects* CTactUnit::GetItemEffects()
{
    return g_itemEffects;
}

IUnitStatistics* CTactUnit::GetStatistics()
{
    return g_statistics;
}

// Falls evenly from 2.0 at the centre to 0.2 at the radius and stays at 0.2 beyond it. With radius
// 500 and distance 250 it is 2.0 - 0.5 * 1.8 = 1.1. A radius of zero or less gives no force.
float CTactUnit::BlastKnockForce(float distance, float effectiveRadius)
{
    if (!(effectiveRadius > 0.0f))
        return 0.0f;
    return std::clamp(2.0f - distance / effectiveRadius * 1.8f, 0.2f, 2.0f);
}

// Harms the units around this one, knocks down those badly hurt, then lets the item act on the
// ground and shows the impact. The result lists the units hit, with force 0 for those left
// standing.
std::vector<CTactUnit::SBlastHit> CTactUnit::Blast(const SAccuracyData& explosion, float effectiveRadius,
                                                   int roundCount, bool knocksDown, const CItem* item)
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
        // The user takes all rounds without a draw; the others draw once per round and drop out
        // when none hits.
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
        // The damage is measured as the change in the character's layers, because ApplyBlastToUnit
        // reports nothing back to this loop. Both values must be read before it runs.
        const int before1 = c->health.GetDamageLayer(1), before2 = c->health.GetDamageLayer(2);
        // The user's own damage exceeds its maximum hit points by 1000 and bypasses the item
        // effects.
        if (u == this)
            c->health.AddDamage(c->health.GetMaxHitPoints() + 1000, 0, 0);
        else if (g_itemEffects)
            g_itemEffects->ApplyBlastToUnit(*this, *u, centre, hits);
        // Layer 2 counts double. With 80 maximum hit points the limit for a knock-down is 16: 6
        // more in each layer makes 6 + 12 = 18 and is enough, while 14 in layer 1 alone is not.
        const int dealt = (c->health.GetDamageLayer(1) - before1) + 2 * (c->health.GetDamageLayer(2) - before2);
        SBlastHit hit{u->id, hits, 0.0f};
        // Life is asked after the damage, so a unit the blast has killed is reported as hit but
        // not knocked down.
        if (effectiveRadius > 0.0f && knocksDown && float(dealt) > 0.2f * float(c->health.GetMaxHitPoints()) &&
            u->IsAlive()) {
            hit.force = BlastKnockForce(centre.Distance(u->GetModelPosition()), effectiveRadius);
            m_unitMng->KnockDown(u->id, centre, hit.force, false);
        }
        out.push_back(hit);
    }
    if (!item)
        return out;
    // The ground under the centre takes the item's lasting effect; where no field is found there,
    // its impact effects run at the centre.
    CTactGame* game = m_unitMng->GetGame();
    if (g_itemEffects) {
        const CTactScene* scene = game ? game->GetOwnMainScene() : nullptr;
        const CPlatformMng* map = Platforms();
        // The probe starts 10 above the centre, so that a centre lying right on the floor still
        // meets it, and ends 200 below. The field is looked up only when the probe has struck
        // something.
        Vector3 ground;
        int index = -1;
        SFieldId field;
        if (scene && map &&
            scene->IntersectSegment(Vector3(centre.x, centre.y, centre.z + 10.0f),
                                    Vector3(centre.x, centre.y, centre.z - 200.0f), &ground, &index) &&
            map->GetFieldAtPosition(ground, field))
            g_itemEffects->CreateGroundEffect(*this, *item, field);
        else
            g_itemEffects->ExplodeAt(*this, *item, centre);
    }
    // No wall hole and no after-shot mark, and the direction is straight down, since a blast has
    // no line of fire.
    if (game)
        game->ShowImpact(item, id, centre, false, false, nullptr, Vector3(0.0f, 0.0f, -1.0f));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Slow projectiles of attack entries
// ---------------------------------------------------------------------------------------------

void CTactUnit::LaunchReservedProjectile(CAttackParam& param, const CItem* item)
{
    // Sends off the projectile AppendUse prepared for this entry. Without a projectile manager
    // nothing happens and param keeps its reservation.
    CProjectileMng* projectiles = m_unitMng ? m_unitMng->GetProjectileMng() : nullptr;
    if (!projectiles)
        return;
    // The radius is copied before the launch, while the projectile can still be looked up among
    // the prepared ones.
    if (const CSlowProjectile* prepared = projectiles->FindPrepared(param.slowProjId))
        param.areaRadius = prepared->slowProjData.areaRadius;
    // A registered attack is launched through its parameter's id, an unregistered one directly
    // through the projectile's.
    if (param.registered)
        projectiles->LaunchRegisteredSlowProjectile(param.id, item);
    else
        projectiles->LaunchSlowProjectile(param.slowProjId, item);
    // The projectile is under way, so param gives up its claim. If registered stayed set, the
    // destructor would release the attack a second time.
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
    // Carries out one hand's part of a use entry. Each kind of item has its own branch, and a
    // branch returns even when it had no effect, so that an item never falls through to a later
    // kind.
    CAtomicPlan* entry = plan->At(entryIndex);
    CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    if (!param || !item)
        return;
    // The caller sends both phases 1 and 2, and this picks one: thrown items leave the hand at 2,
    // the others act at 1. Without it an attack would be carried out twice.
    const bool thrown = item->IsThrown();
    if (event != (thrown ? 2 : 1))
        return;
    // Comes before the branches and also in a planned call, where the caller passes the planned
    // hand's item, so the plan knows what ammunition is left. A branch that ends without effect
    // does not give the round back.
    if (item->IsFirearm())
        item->GetFirearm().TakeRounds(1);
    else if (item->IsSelfammo())
        item->GetSelfammo().TakeCharge(1);

    const bool melee = item->HasModes() && IsCloseCombatMode(*item);
    const CItemModeEntry* mode = item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
    const int useKind = mode ? mode->GetKind() : -1;
    CTactUnit* target = m_unitMng ? m_unitMng->GetUnit(param->targetUnitId) : nullptr;
    const CPlatformMng* map = Platforms();
    // The inventory to take items from: the planned one only for a planned call on a placed player
    // unit that has planned data, otherwise the current one.
    UnitPredictData* state = planned && plannedData && IsPlacedPlayerUnit() ? plannedData.get() : currentData.get();
    CInventory* inventory = state ? state->inventory : nullptr;
    if (melee) {
        // Measured when the blow lands and between the two footprints, so a target that has moved
        // 180 or more away is not hit even though the order was accepted. The hit counts as one,
        // not special, on body part 4.
        if (!planned && target && map && g_itemEffects &&
            map->GetFootprintDistance(currentData->field, currentData->shapeId, target->currentData->field,
                                      target->currentData->shapeId) < 180.0f) {
            g_itemEffects->ApplyHit(*this, *item, *target, 1, false, 4);
            // A close attack lands on the unit: its impact model and effect, no hole or mark.
            if (CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr) {
                Vector3 along;
                const Vector3 point = target->GetWorldPosition();
                point.Sub(along, GetWorldPosition());
                game->ShowImpact(item, id, point, false, false, nullptr, along);
            }
        }
        return;
    }
    if (useKind == 5) {
        // A heal (real state only) treats the target unit within arm's reach, as a blow lands:
        // the kit's effect resolves on it (a heal, a cure, a stabilisation).
        if (!planned && target && map && g_itemEffects &&
            map->GetFootprintDistance(currentData->field, currentData->shapeId, target->currentData->field,
                                      target->currentData->shapeId) < 180.0f)
            g_itemEffects->ApplyHit(*this, *item, *target, 1, false, 4);
        return;
    }
    if (thrown) {
        // Only the right hand throws. The left hand's call ends here with its item kept.
        if (hand != 2)
            return;
        // Taken only if the right hand still holds this very item; otherwise slot 4 would give up
        // something else.
        std::unique_ptr<CItem> taken =
            inventory && inventory->GetRightHandItem() == item ? inventory->TakeFirstItem(4) : nullptr;
        if (!taken || planned)
            return;   // the planned state only loses the item
        // The item is still owned by taken here and is destroyed when this branch ends, so the
        // launch and the search for a similar weapon both have to come before that.
        LaunchReservedProjectile(*param, taken.get());
        const CAtomicPlan* next = plan->At(entryIndex + 1);
        // A similar weapon is taken up only when nothing but idling follows. With more orders
        // waiting, the hand is left as it is.
        if (!next || next->action == PA_IDLE)
            ReequipSimilarWeapon(*taken, *inventory);
        return;
    }
    if (item->IsRanged()) {
        if (planned)
            return;
        const int kind = item->GetRanged().GetTypeKind();
        // These fly as slow projectiles and take effect later; other ranged weapons are resolved
        // at once in ResolveShotWith. The projectile was reserved once for the entry, so only the
        // right hand launches it.
        if (kind == 2 || kind == 3) {
            if (hand == 2)
                LaunchReservedProjectile(*param, item);
            return;
        }
        ResolveShotWith(*param, *item, hand);
        return;
    }
    if ((useKind == 8 || useKind == 9) && !planned) {
        // A device: a scanner sends its wave (the units' sight is brought up to date with it), a
        // status-effect device casts its effect from this unit.
        const CItemWeapon* figures = GetCurrentWeapon(*item);
        // Without figures the effect is 0 and matches neither device, which is why figures can be
        // used below without another test.
        const int device = figures ? figures->GetEffect(false) : 0;
        if (device == DEVICE_SCANNER && m_unitMng) {
            // The scan shows its bubble about the point scanned (the user without one).
            Vector3 centre = GetWorldPosition();
            Vector3 aimed;
            if (GetAttackTargetPosition(*param, aimed) && aimed.x != CProjectileMng::INVALID_POS)
                centre = aimed;
            CScannerWaves::Instance().AddWave(centre, figures->GetImprovedPercentStat(false));
            m_unitMng->UpdateAllVisibility();
        }
        else if (device == DEVICE_STATUS_EFFECT)
            if (const Influencer* effect = figures->GetInfluencer())
                auraCaster.AddTimedEffect(*effect);
        return;
    }
    if (useKind == 4) {
        // A placed item (a mine): out of the hand and onto the unit's field.
        std::unique_ptr<CItem> taken;
        // Slot 4 is the right hand and 3 the left. As with a throw, the hand must still hold this
        // item, and a planned call only loses it.
        if (inventory && (hand == 2 ? inventory->GetRightHandItem() : inventory->GetLeftHandItem()) == item)
            taken = inventory->TakeFirstItem(hand == 2 ? 4 : 3);
        if (!taken || planned)
            return;
        // A unit without a character places the item at the neutral factor 1.
        const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
        const float factor = c ? c->GetSkillFactor(4, 1) : 1.0f;
        if (g_itemEffects)
            g_itemEffects->PlaceItem(*this, std::move(taken), currentData->field, GetSide(), factor);
        return;
    }
    if (useKind == 7 && !planned) {
        // A blast around the user.
        SAccuracyData explosion;
        GetModeAccuracyData(*item, explosion);
        const CItemWeapon* figures = GetCurrentWeapon(*item);
        // The radius also decides about knocking down: at zero the blast still does damage but
        // throws nobody over.
        const float radius = figures ? figures->GetImprovedPercentStat(false) : 0.0f;
        Blast(explosion, radius, std::max(1, GetRoundsPerAttack(*item)), radius > 0.0f, item);
    }
}

// Has to run for the right hand before the left. The right hand resolves the shot and leaves the
// outcome in param; the left only applies its own weapon's effect to that outcome, with no new hit
// draw.
void CTactUnit::ResolveShotWith(CAttackParam& param, CItem& weapon, int hand)
{
    SShotResult shot;
    if (hand == 2) {
        SAccuracyData accuracy;
        GetModeAccuracyData(weapon, accuracy);
        const int recoil = weapon.IsRanged() ? int(weapon.GetRanged().GetRecoil(false)) : 0;
        const int rounds = std::max(1, GetRoundsPerAttack(weapon));
        shot = ResolveShot(param, accuracy, recoil, rounds, param.round, GetItemUsedSkill(weapon, -1), rounds > 1);
        // ResolveShot leaves these fields alone when the target is a field or a point, so they are
        // filled in here for the second weapon.
        param.pelletCount = shot.hits;
        param.criticalHit = shot.special;
        param.impactPoint = shot.impact;
    } else {
        // The second weapon resolves nothing of its own: it takes what the first one hit.
        if (!param.twoWeaponsUsed)
            return;
        shot.hit = param.hitTargetUnitId >= 0;
        shot.hitUnitId = param.hitTargetUnitId;
        shot.hits = param.pelletCount;
        shot.special = param.criticalHit;
        shot.impact = param.impactPoint;
        // A hit of both weapons counts twice.
        if (shot.hit && (param.toDo == 3 || param.toDo == 12))
            if (IUnitStatistics* statistics = GetStatistics())
                statistics->Shot(id, param.targetUnitId, false);
    }
    // The unit is looked up again by id; should it be gone, the shot is treated as one that struck
    // the surroundings.
    CTactUnit* hit = shot.hit && m_unitMng ? m_unitMng->GetUnit(shot.hitUnitId) : nullptr;
    // The mission shows the impact along the shot from the fire point: on a unit only the item's
    // impact model and effect; anywhere else also a wall hole and an after-shot mark.
    if (CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr) {
        Vector3 along;
        shot.impact.Sub(along, GetFirePoint());
        const bool onUnit = hit != nullptr;
        game->ShowImpact(&weapon, id, shot.impact, !onUnit, !onUnit, nullptr, along);
    }
    if (hit && (param.toDo == 3 || param.toDo == 12)) {
        // Taken before the hit is applied, so that only the step from unhurt to hurt is counted as
        // a wound, not each further hit.
        const bool unhurt = hit->IsUnhurt();
        if (g_itemEffects)
            g_itemEffects->ApplyHit(*this, weapon, *hit, shot.hits, shot.special, param.bodyPart);
        if (unhurt && !hit->IsUnhurt() && g_statistics)
            g_statistics->Wounded(id, hit->id);
        return;
    }
    if (!g_itemEffects)
        return;
    if (param.toDo != 0)
        g_itemEffects->ExplodeAt(*this, weapon, shot.impact);
    else
        g_itemEffects->ApplyAreaOfUse(*this, weapon);
}

// ---------------------------------------------------------------------------------------------
// The attack entries
// ---------------------------------------------------------------------------------------------

namespace {

// A missing or non-positive duration becomes 45 ticks, so that an entry never has zero length.
int OrDefault(int ticks)
{
    return ticks > 0 ? ticks : 45;
}

}   // namespace

// Continues from the last entry's stance and changes only the direction. The parameter is cloned
// so that each entry has its own; AppendUse writes a projectile and a shooter into its copy
// without touching the others. Fails on an empty plan.
bool CTactUnit::AppendAttackEntry(int action, int32_t length, int dir, const CAttackParam& attack)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.dir = dir;
    return AppendEntry(action, length, attack.Clone(), s);
}

// Fails without a weapon in hand and on a ladder, judged by the field where the plan will have
// brought the unit, not where it stands now.
bool CTactUnit::AppendAim(int dir, const CAttackParam& attack)
{
    const CAtomicPlan* last = GetLastEntry();
    const CItem* weapon = GetHandItem(2, 1, false);
    if (!last || !weapon || IsLadderField(GetLastPlannedField(), last->shapeId))
        return false;
    return AppendAttackEntry(PA_AIM, OrDefault(GetCurrentAimTicks(*weapon, 0)), dir, attack);
}

bool CTactUnit::AppendUseBegin(int dir, const CAttackParam& attack)
{
    return AppendAttackEntry(PA_USE_BEGIN, 10, dir, attack);
}

// The entry that closes an attack: Aim stops passing on its direction here, and the middle of this
// entry is where RepeatAttack may order the next burst.
bool CTactUnit::AppendUseEnd(int dir, const CAttackParam& attack)
{
    return AppendAttackEntry(PA_USE_END, 10, dir, attack);
}

// Appends the entry that does the work, reserves its projectile and, for the player, registers the
// attack. Once the entry is in the plan the result is true, even if the later steps are skipped.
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
    param->shooter = this;
    param->shooterId = id;
    // The projectile is made at planning time and only its id is kept; ExecuteAttack launches it
    // when the entry runs. A close-combat mode needs none, even on an item that could also be
    // thrown.
    if (!melee && (kind == 2 || kind == 3 || weapon->IsThrown()))
        param->slowProjId = projectiles->CreateSlowProjectile(weapon, *entry)->id;
    if (!IsPlayerControlled())
        return true;
    // The player's attack is registered: the screens show its chances on every unit it can reach.
    const CItem* fires = GetHandItem(2, 1, true);
    SAccuracyData accuracy;
    GetModeAccuracyData(fires ? *fires : *weapon, accuracy);
    const CItemRecoilStats& recoil = weapon->GetRanged();
    // The attack is registered from the planned position and field, since the unit may have moved
    // by the time this entry starts.
    const UnitPredictData* planned = GetPredictData(1);
    const SFieldId field = planned ? planned->field : currentData->field;
    // The manager gets a pointer to the entry's own parameter, so the registration must end before
    // that parameter is destroyed. The destructor sees to this for a parameter marked registered.
    projectiles->RegisterAttack(param->id, param, id, GetPlannedWorldPosition(), field, entry->timeStart, accuracy,
                                GetItemUsedSkill(*weapon, -1),
                                weapon->IsRanged() ? std::max(0, int(recoil.GetRecoil(false))) : 0,
                                std::max(1, GetRoundsPerAttack(*weapon)), 2, ModeExplodes(*weapon), param->bodyPart,
                                melee);
    return true;
}

// Builds the totals anew from attackInfos, so it has to be called again after the list changes.
// The maxima are independent of each other and include entries that are not shown: chances of 40
// and 70 give 70 even if only the first is visible.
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

// ---------------------------------------------------------------------------------------------
// Hardpoints, aim points and reach
// ---------------------------------------------------------------------------------------------

namespace {

// One setting for all units, not one per unit.
int g_defaultHardpoint = 5;
float g_hitForce = 0.6f;

// Returned in place of a position when no aim point exists. Callers have to test for it before
// using the coordinates.
constexpr Vector3 NO_POINT{-15000000.0f, -15000000.0f, -15000000.0f};

// The use kind of the item's current fire mode (-1 without modes).
int UseKind(const CItem& item)
{
    const CItemModeEntry* mode = item.HasModes() ? item.GetModes().GetCurrentMode() : nullptr;
    return mode ? mode->GetKind() : -1;
}

bool IsMelee(const CItem& item)
{
    return item.HasModes() && IsCloseCombatMode(item);
}

// The kind of the ranged part (1 bullets, 2 grenades, 3 rockets), 0 without one.
int RangedKind(const CItem& item)
{
    return item.IsRanged() ? item.GetRanged().GetTypeKind() : 0;
}

// How far the item reaches: its throw range or its ranged range, 2000 when it gives none.
float ItemReach(const CItem& item)
{
    float range = 0.0f;
    if (item.IsThrown())
        range = GetThrowRange(item.GetThrown());
    else if (item.IsRanged())
        range = item.GetRanged().GetRange();
    return range > 0.0f ? range : 2000.0f;
}

}   // namespace

void CTactUnit::SetDefaultHardpoint(int hardpoint)
{
    g_defaultHardpoint = hardpoint;
}

int CTactUnit::GetDefaultHardpoint()
{
    return g_defaultHardpoint;
}

void CTactUnit::SetHitForce(float force)
{
    g_hitForce = force;
}

float CTactUnit::GetHitForce()
{
    return g_hitForce;
}

// The order of the tests matters: race 10 answers 8 for any mode, even with subrace 7. For race
// 18, mode 0 gives 4 and mode 1 the default, while most other bodies have a hardpoint of their own
// for mode 1.
int CTactUnit::GetBodyHardpoint(int mode) const
{
    const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    const int kind = c ? c->race : 0;
    const int second = c ? c->subRace : 0;
    if (kind == 10)
        return 8;
    if (kind == 18)
        return mode == 0 ? 4 : g_defaultHardpoint;
    if (second == 7 || kind == 8)
        return mode == 0 ? 6 : mode == 1 ? 11 : g_defaultHardpoint;
    return mode == 0 ? 7 : mode == 1 ? 11 : g_defaultHardpoint;
}

Vector3 CTactUnit::GetHardpointPosition(int mode) const
{
    // Bodies do not name their hardpoints yet: every hardpoint is the model's reference point.
    (void)mode;
    return GetModelPosition();
}

// Stricter than GetAttackTargetPosition: a unit without a body in the scene gives no point.
bool CTactUnit::GetAttackTargetPoint(int entryIndex, Vector3& out) const
{
    const CAtomicPlan* entry = plan->At(entryIndex);
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    if (!param)
        return false;
    switch (param->toDo) {
    case 1: {
        const CPlatformMng* map = Platforms();
        if (!map || !map->IsValidField(param->targetField))
            return false;
        out = map->GetFieldPosition(param->targetField);
        return true;
    }
    case 2:
        out = param->targetPoint;
        return true;
    case 3:
    case 12: {
        const CTactUnit* target = m_unitMng ? m_unitMng->GetUnit(param->targetUnitId) : nullptr;
        // The hardpoint is a place on the body, so a unit that exists but is not shown counts as
        // no target here.
        if (!target || !target->HasBody())
            return false;
        out = target->GetHardpointPosition(param->bodyPart);
        return true;
    }
    default:
        return false;
    }
}

Vector3 CTactUnit::GetAimPointOnUnit(const CTactUnit& target, int which, int hand, int mode) const
{
    const CItem* item = GetHandItem(hand, which, false);
    if (!item)
        return NO_POINT;
    Vector3 p = target.GetHardpointPosition(mode);
    // These items aim at the hardpoint itself, the others 80 lower: a hardpoint at height 150 is
    // aimed at 70.
    const bool exact = IsMelee(*item) || UseKind(*item) == 12 || (item->IsThrown() && RangedKind(*item) == 1);
    if (!exact)
        p.z -= 80.0f;
    return p;
}

Vector3 CTactUnit::GetAimPointOnField(const SFieldId& field, int which, int hand) const
{
    const CItem* item = GetHandItem(hand, which, false);
    const CPlatformMng* map = Platforms();
    if (!item || !map || !map->IsValidField(field))
        return NO_POINT;
    Vector3 p = map->GetFootprintWorldPoint(field, 0);
    // The same items as in GetAimPointOnUnit, but raised: they aim 100 above the field, the others
    // at the ground.
    if (IsMelee(*item) || (item->IsThrown() && RangedKind(*item) == 1) || UseKind(*item) == 12)
        p.z += 100.0f;
    return p;
}

// Each kind of use has its own rule, and the first that fits decides: close combat, then the
// mode's use kind, then the kind of the ranged part. An item that fits none reaches nothing.
bool CTactUnit::IsTargetInReach(const Vector3& from, const Vector3& to, const CItem* item, int which) const
{
    (void)which;
    if (!item)
        return false;
    const float distance = from.Distance(to);
    const float reach = ItemReach(*item);
    // A throw: the straight line or an arc over the midpoint raised by a quarter of the distance.
    const auto throwable = [&] {
        if (distance > reach)
            return false;
        if (CVisibilityManager::IsLineFree(from, to, 8.0f))
            return true;
        // The apex stands half the distance above the higher end. Between heights 160 and 0 at a
        // distance of 400 it is at 160 + 200 = 360. Both legs of the arc must be free.
        const Vector3 apex((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f,
                           std::max(from.z, to.z) + 0.5f * distance);
        return CVisibilityManager::IsLineFree(from, apex, 8.0f) && CVisibilityManager::IsLineFree(apex, to, 8.0f);
    };
    const auto shot = [&] { return distance <= reach && CVisibilityManager::IsLineFree(from, to, 8.0f); };
    const int use = UseKind(*item);
    // Distance alone decides, with no test for obstacles. It is wider than the 180 between
    // footprints that ExecuteAttack demands when the blow lands, so being in reach here does not
    // promise a hit.
    if (IsMelee(*item))
        return distance < 360.0f;
    if (use == 12)
        return throwable();
    if (use == 3)
        return shot();
    const int ranged = RangedKind(*item);
    // Only the line of sight counts; the weapon's range does not limit it here.
    if (ranged == 1)
        return CVisibilityManager::LosToPoint(from, to);
    if (ranged == 2 || ranged == 3 || item->IsThrown())
        return throwable();
    return false;
}

bool CTactUnit::CanAttackFrom(const Vector3& point, int which) const
{
    const UnitPredictData* state = GetPredictData(which);
    const CItem* item = state ? GetHandItem(2, which, false) : nullptr;
    if (!item)
        return false;
    // Looks from 160 above the position of the chosen state, so a planned move is judged from its
    // end.
    Vector3 eye = GetPredictWorldPosition(*state);
    eye.z += 160.0f;
    return IsTargetInReach(eye, point, item, which);
}

// Gives an offset to add to the point, with separate draws for sideways and vertical. At distance
// 1200, chance 0.5 and a draw of 20 each part is 1200 / 30 * 0.5 = 20. Unlike MissOffsetOnUnit it
// adds no target size, so at chance 1 it is zero.
Vector3 CTactUnit::MissOffsetAtPoint(float chance, const Vector3& point) const
{
    CRandomGenerator& r = MissRandom();
    const Vector3 from = GetFirePoint();
    const float distance = from.Distance(point);
    Vector3 shot;
    point.Sub(shot, from);
    Vector3 side(-shot.y, shot.x, 0.0f);
    if (side.Normalize() <= 0.0f)
        side = Vector3(1.0f, 0.0f, 0.0f);
    const float across = distance / float(r.GetRandom(50) + 10) * (1.0f - chance);
    const float acrossSign = r.GetRandom(2) == 0 ? 1.0f : -1.0f;
    const float up = distance / float(r.GetRandom(50) + 10) * (1.0f - chance);
    const float upSign = r.GetRandom(2) == 0 ? 1.0f : -1.0f;
    side.Scale(acrossSign * across);
    return Vector3(side.x, side.y, upSign * up);
}

// ---------------------------------------------------------------------------------------------
// Damage, death and the hit reaction
// ---------------------------------------------------------------------------------------------

void CTactUnit::AddDamage(int layer1, int layer2, int layer3)
{
    CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    // Units not on the map or already dead take no more damage.
    if (!c || !placed || !IsAlive())
        return;
    c->health.AddDamage(layer1, layer2, layer3);
}

void CTactUnit::KillUnit()
{
    CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    if (!c || !placed || !IsAlive())
        return;
    // Deals exactly the hit points that are left, in layer 1, and never a negative amount. The
    // dead flag is not set here; that is MarkDead's part.
    c->health.AddDamage(std::max(0, c->health.GetHitPoints()), 0, 0);
}

// Records a death without touching health. The flag takes the unit out of ResolveShot's
// candidates. Each call reports an incapacitation, so it belongs once to each death.
void CTactUnit::MarkDead()
{
    dead = true;
    CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    // By unit id, as the item effects report who put the unit out of action; a death they did
    // not report (a fall, a bleeding wound) counts without a source.
    if (game)
        game->GetObjectives().tactStats.RegisterIncapacitation(-1, id);
    // The minimap marker goes with the body's markers (none are made for a unit without a scene).
    if (grData)
        grData->mmModelNode = nullptr;
}

// Has two parts: the voice and the call for attention come with any hit, the push on the body only
// when the player can see it.
void CTactUnit::OnHit(float force, int32_t time, const Vector3& source, int hardpoint)
{
    if (IsPlayerControlled()) {
        PlayExclamation(37, 0.3f, true, true);
        const int32_t now = GameTick();
        // Asks for attention only when more than 150 ticks have passed since the previous hit. As
        // each hit restarts the count, hits at 1000, 1100 and 1200 ask at most once, at the first,
        // and steady fire does not keep stopping the game.
        if (now - lastHitTick > 150 && m_unitMng) {
            const CTactEventOptions& options = m_unitMng->GetEventOptions();
            RequestAttention(options.Get(1, CTactEventOptions::PAUSE), options.Get(1, CTactEventOptions::MOVE_CAMERA));
        }
        lastHitTick = now;
    } else {
        PlayEnemyExclamation(14, 0.1f, true, true);   // the hit, in the enemy's own table
    }
    const bool shown = IsPlayerControlled() || visibility.IsSeenByPlayer(0);
    const int bodyKind = m_stratUnit && m_stratUnit->GetCharacter() ? m_stratUnit->GetCharacter()->race : 0;
    // Without a visible body there is nothing to push, and race 10 does not react this way.
    if (!shown || bodyKind == 10 || !HasBody() || !grData)
        return;
    const Vector3 point = GetHardpointPosition(hardpoint);
    Vector3 impulse;
    point.Sub(impulse, source);
    if (impulse.Normalize() <= 0.0f)
        impulse = Vector3(0.0f, 0.0f, 0.0f);   // a source on the hit point pushes nowhere
    // The direction has length 1, so this sets the strength: a force of 0.6 gives 0.049 * 0.6 =
    // 0.0294.
    impulse.Scale(0.00098f * 50.0f * force);
    grData->hitParameters.force = impulse;
    grData->hitParameters.boneId = hardpoint;
    grData->hitParameters.point = point;
    // The push lasts 64 from the given time. A new hit overwrites one still running; they do not
    // add up.
    grData->hitParameters.start = time;
    grData->hitParameters.stop = time + 64;
}

// ---------------------------------------------------------------------------------------------
// What an attack parameter leaves behind
// ---------------------------------------------------------------------------------------------

CAttackParam::CAttackParam(const CAttackParam& other)
    : CActionParam(other),
      toDo(other.toDo),
      shooter(other.shooter),
      shooterId(other.shooterId),
      targetUnit(other.targetUnit),
      targetUnitId(other.targetUnitId),
      targetField(other.targetField),
      targetPoint(other.targetPoint),
      dirPoint(other.dirPoint),
      aimMode(other.aimMode),
      slowProj(other.slowProj),
      slowProjId(other.slowProjId),
      bodyPart(other.bodyPart),
      hit(other.hit),
      hitTargetUnit(other.hitTargetUnit),
      hitTargetUnitId(other.hitTargetUnitId),
      round(other.round),
      twoWeaponsUsed(other.twoWeaponsUsed),
      criticalHit(other.criticalHit),
      attackKind(other.attackKind),
      areaRadius(other.areaRadius),
      impactPoint(other.impactPoint),
      m_inheritedProjId(other.slowProjId)
{
}

CAttackParam::~CAttackParam()
{
    // A copy was never registered, and a prepared projectile it was copied with is the original's.
    if (registered || OwnsProjectile())
        CProjectileMng::ReleaseAttackParam(*this);
}

// ---------------------------------------------------------------------------------------------
// The attack entries' events and the repetition of gun fire
// ---------------------------------------------------------------------------------------------

void CTactUnit::OnAttackEntryEvent(int entryIndex, int phase, bool planned)
{
    // Turns the phases of a running entry into actions. A planned call only updates the planned
    // state through ExecuteAttack: it neither turns the unit, nor makes anyone react, nor repeats.
    CAtomicPlan* entry = plan->At(entryIndex);
    if (!entry)
        return;
    const int which = planned ? 1 : 0;
    switch (entry->action) {
    case PA_RAISE_WEAPON:
    case PA_AIM:
    case PA_USE_BEGIN:
        if (phase == 0 && !planned)
            Aim(entryIndex);
        break;
    case PA_USE: {
        // Aims again just before the weapon acts, because the target may have moved since the aim
        // entry began.
        if (phase == 1 && !planned)
            Aim(entryIndex);
        if (phase == 1 || phase == 2) {
            // The right hand goes first because the left reuses its outcome. The left item is
            // fetched only afterwards, as the right hand's action can change what is held.
            CItem* right = GetHandItem(2, which, true);
            ExecuteAttack(right, 2, phase, entryIndex, planned);
            CItem* left = GetHandItem(1, which, true);
            CAttackParam* param = entry->GetAttackParam();
            // The comparison keeps a single item reported for both hands from acting twice.
            if (left && left != right && param && CanUseBothHands(which)) {
                param->twoWeaponsUsed = true;
                ExecuteAttack(left, 1, phase, entryIndex, planned);
            }
        }
        // The middle: the unit that was hit reacts.
        if (phase == 2 && !planned)
            if (const CAttackParam* param = entry->GetAttackParam(); param && m_unitMng)
                if (CTactUnit* hit = m_unitMng->GetUnit(param->hitTargetUnitId); hit && hit != this) {
                    const int bodyKind =
                        hit->m_stratUnit && hit->m_stratUnit->GetCharacter() ? hit->m_stratUnit->GetCharacter()->race : 0;
                    // The push comes from the shooter's position and starts at the current
                    // animation time. Race 10 is given its own hardpoint, 8, as in
                    // GetBodyHardpoint.
                    hit->OnHit(g_hitForce, int32_t(GetAnimTime()), GetModelPosition(),
                               bodyKind == 10 ? 8 : g_defaultHardpoint);
                }
        break;
    }
    case PA_USE_END:
        if (phase == 2 && !planned)
            RepeatAttack(entryIndex);
        break;
    default:
        break;
    }
}

// Orders the same attack again after a burst, as long as the right hand's weapon is in a gun fire
// mode and nothing else is planned. False means no new order was made, including one the manager
// refused.
bool CTactUnit::RepeatAttack(int entryIndex)
{
    const CAtomicPlan* entry = plan->At(entryIndex);
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    const CItem* item = GetHandItem(2, 0, true);
    const CItem* holder = GetHandItem(2, 0, false);
    if (!param || !m_unitMng || !holder || !item || !IsGunFireMode(*holder))
        return false;
    // What follows must be the closing idle, at most behind one equipment entry.
    int next = entryIndex + 1;
    const CAtomicPlan* after = plan->At(next);
    if (after && after->action == PA_EQUIP)
        after = plan->At(++next);
    // For an entry at 7 with an equipment entry at 8, the idle must be at 9, endless, and 10 must
    // be empty. Any other order waiting in the plan ends the firing.
    if (!after || after->timeLength < TICK_INFINITE || plan->At(next + 1))
        return false;
    // The repeated order is silent: the unit does not confirm every burst anew.
    const CAttackParam repeat(*param);
    // Works on the copy, since param belongs to the plan that the new order is about to change.
    // The manager's calls return 0 when they accept the order.
    switch (repeat.toDo) {
    case 1:
        return m_unitMng->AttackField(id, repeat.targetField, true, true) == 0;
    case 2:
        return m_unitMng->AttackPoint(id, repeat.targetPoint, true, true) == 0;
    case 3:
    case 4:
    case 12:
        return m_unitMng->AttackUnitWithKind(id, repeat.targetUnitId, repeat.toDo, true, true) == 0;
    default:
        return false;
    }
}
