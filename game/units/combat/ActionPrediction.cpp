/*
 * Foretells what using an item's mode would do, without doing it. PredictAction leads: it refuses
 * unready items and unfit users, checks the reach, works out the time and then gathers one set of
 * outcomes per affected unit into the result. How the units are found depends on the area kind and
 * on whether the mode strikes, shoots, scatters or is applied by hand. The query may replace the
 * actor's or the target's field, and the result's code tells why an action was refused.
 * ScoreOutcomes then sums the gathered entries by their relation to one side.
 */
#include "game/units/combat/ActionPrediction.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/units/combat/EffectResolution.h"
#include "game/units/combat/HitChance.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/combat/ItemModes.h"
#include "game/units/unit/CTactUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using itemeffects::AREA_ALL;
using itemeffects::AREA_CONE;
using itemeffects::AREA_CONSTANT;
using itemeffects::AREA_FRAGMENT;
using itemeffects::AREA_OWNER;
using itemeffects::AREA_TARGET;
using itemeffects::AREA_VIS_ENEMY;
using itemeffects::AREA_VIS_FRIEND;
using itemeffects::AREA_VISIBILITY;

constexpr int RANGED_GUN = 1;
constexpr int RANGED_GRENADE = 2;
constexpr int MODE_KIND_BURST = 2;
constexpr int MODE_KIND_FLING = 12;
// Compared with the distance between the footprints, limit included: a gap of 180 is in reach, 181
// is not.
constexpr float MELEE_REACH = 180.0f;
constexpr int ANY_MODE = CVisibilityManager::ANY_MODE;

// A negative index asks for the mode now selected on the item. Null comes back for an item without
// modes, so callers test the result.
const CItemModeEntry* ModeOf(const CItem& item, int modeIndex)
{
    if (!item.HasModes())
        return nullptr;
    const CItemModes& modes = item.GetModes();
    return modeIndex < 0 ? modes.GetCurrentMode() : modes.GetMode(modeIndex);
}

// The item that carries the mode out: an attached launcher for its modes, else the item.
const CItem& Performer(const CItem& item, const CItemModeEntry* mode)
{
    return mode && mode->item ? *mode->item : item;
}

bool IsMeleeMode(const CItemModeEntry* mode)
{
    return mode && mode->HasMelee();
}

// Rounds of the template; -1 (and any count below one) is a single use.
int Rounds(const CItemWeapon& stats)
{
    return std::max(1, stats.GetRoundsPerUse());
}

// The actor's manager comes first and the target's is the fallback, so a query without an actor
// can still find the map. Null when neither has one.
CUnitMng* UnitsOf(const SActionQuery& q)
{
    if (q.actor && q.actor->GetUnitMng())
        return q.actor->GetUnitMng();
    return q.targetUnit ? q.targetUnit->GetUnitMng() : nullptr;
}

// The actor's state for the query: the planned one of a placed player unit when asked for.
const UnitPredictData* ActorState(const SActionQuery& q)
{
    if (!q.actor)
        return nullptr;
    // Index 1 is the planned state and 0 the present one. Other units get the present state even
    // when the plan is asked for. The callers allow for null and then use the default shape.
    return q.actor->GetPredictData(q.planned == 1 && q.actor->IsPlacedPlayerUnit() ? 1 : 0);
}

// A field given in the query wins over where the unit stands. Without field and state the result
// is unset, which Valid turns down later.
SFieldId ActorField(const SActionQuery& q)
{
    if (q.actorField)
        return *q.actorField;
    const UnitPredictData* state = ActorState(q);
    return state ? state->field : SFieldId();
}

// The target is taken where it stands now, even when the query asks for the actor's plan. A bare
// target point gives no field, so the reach checks look at the point separately.
SFieldId TargetField(const SActionQuery& q)
{
    if (q.targetField)
        return *q.targetField;
    if (q.targetUnit && q.targetUnit->GetPredictData(0))
        return q.targetUnit->GetPredictData(0)->field;
    return SFieldId();
}

bool Valid(const CPlatformMng* map, const SFieldId& field)
{
    return map && field.IsSet() && map->IsValidField(field);
}

float EyeHeight(CTactUnit& unit, const UnitPredictData* state)
{
    return unit.GetCharacter().GetEyeHeight(state ? state->stance.stand : 0);
}

// The footprint point of the unit standing on the field.
Vector3 FootprintPoint(const CPlatformMng& map, const CTactUnit& unit, const SFieldId& field, int shape)
{
    Vector3 p = map.GetFieldPosition(field);
    const Vector3 offset = unit.GetShapeOffset(shape, field);
    p.x += offset.x, p.y += offset.y, p.z += offset.z;
    return p;
}

Vector3 Raised(Vector3 p, float dz)
{
    p.z += dz;
    return p;
}

bool Living(const CTactUnit& unit)
{
    return unit.placed && !unit.dead && unit.IsAlive();
}

// The line-of-fire test between two units from the actor's height for its stance to the target's.
bool FireLineFree(const CPlatformMng& map, const SActionQuery& q, const SFieldId& from, const SFieldId& to)
{
    // Needs both an actor and a target unit; the two reach checks that call this have tested them
    // before.
    const UnitPredictData* state = ActorState(q);
    const int shapeA = state ? state->shapeId : q.actor->defaultShapeId;
    const UnitPredictData* other = q.targetUnit->GetPredictData(0);
    return CVisibilityManager::IsFireLineFree(map, from, shapeA, EyeHeight(*q.actor, state), to,
                                              other ? other->shapeId : q.targetUnit->defaultShapeId,
                                              EyeHeight(*q.targetUnit, other));
}

bool SeenBySide(const CTactUnit& actor, const CTactUnit& target)
{
    return target.visibility.IsSeenBySide(actor.GetSide(), ANY_MODE);
}

// Each round adds its own outcomes at the same chance, so 3 rounds at 0.4 make three calls with
// 0.4 and not one with a joint chance. The fixed 4 stands where PredictShot passes the query's
// body part.
void AddRoundOutcomes(const CItem& item, const SActionQuery& q, const CItemWeapon& stats, CTactUnit* unit,
                      float chance, bool critical, float weight, SActionPrediction& result)
{
    const int rounds = Rounds(stats);
    for (int r = 0; r < rounds; ++r)
        AddEffectOutcomes(item, q.modeIndex, chance, critical, result.timeCost, q.actor, unit, weight, result, 4,
                          q.pellets);
}

// The actor's fire position: from the given field its footprint point raised by 100, else where
// it fires from now or at the end of its plan.
Vector3 ShotOrigin(const SActionQuery& q, const CPlatformMng* map)
{
    if (q.actorField && map && map->IsValidField(*q.actorField))
        return Raised(FootprintPoint(*map, *q.actor, *q.actorField, q.actor->defaultShapeId), 100.0f);
    const Vector3 now = q.actor->GetFirePoint();
    const UnitPredictData* state = ActorState(q);
    // The planned fire point is the planned position plus the present offset between body and fire
    // point. A unit at x 100 that fires from x 130 and plans to end at x 500 gets 530. The offset
    // is the one of the present pose, not of the planned one.
    if (q.planned == 1 && state && state != q.actor->GetPredictData(0)) {
        const Vector3 here = q.actor->GetWorldPosition();
        Vector3 there = q.actor->GetPredictWorldPosition(*state);
        there.x += now.x - here.x, there.y += now.y - here.y, there.z += now.z - here.z;
        return there;
    }
    return now;
}

// Needs a target unit: a gun aimed at a bare field adds nothing here, and PredictAction then
// reports code 9.
void PredictShot(const CItem& item, const SActionQuery& q, const CItemModeEntry* mode, const CItemWeapon& stats,
                 int shot, SActionPrediction& result)
{
    CUnitMng* units = UnitsOf(q);
    if (!q.actor || !q.targetUnit || !units)
        return;
    const CItem& performer = Performer(item, mode);
    const Vector3 origin = ShotOrigin(q, units->GetPlatforms());
    const Vector3 aim = q.targetUnit->GetFirePoint();
    SAccuracyData accuracy;
    GetModeAccuracyData(item, accuracy);
    float recoilFactor = 1.0f;
    if (performer.IsRanged()) {
        // Recoil above 20 would turn the factor negative: no better than no chance.
        const float base = std::max(0.0f, 1.0f - performer.GetRanged().GetRecoil(false) * 0.05f);
        // The factor falls with each round: recoil 4 gives a base of 0.8, so the rounds get 1, 0.8
        // and 0.64. The first round keeps 1 even with a base of 0, because any base to the power 0
        // is 1.
        recoilFactor = std::pow(base, float(shot));
    }
    const bool burst = mode && mode->GetKindIndex() == MODE_KIND_BURST;
    CTactUnit& target = *q.targetUnit;
    // Only an unhurt target uses its own skill; a hurt one counts as having skill 0. The factor
    // divides the size, so a higher one makes a smaller mark: size 60 with factor 1.5 becomes 40.
    // A factor of 0 gives size 0 instead of a division by zero.
    const float dodge = target.IsUnhurt() ? target.GetCharacter().GetSkillFactor(5, 2) : SkillFactor(0.0f, 2);
    const float size = dodge != 0.0f ? target.GetCharacter().GetEffectiveSize() / dodge : 0.0f;
    std::vector<SHitChance> list;
    const SHitChance own = units->ComputeHitChances(q.actor->GetId(), origin, target.GetId(), aim, size, accuracy,
                                                    GetItemUsedSkill(item, q.modeIndex), 4, q.aimMode, recoilFactor,
                                                    burst, true, list);
    // Asked anew for each round with that round's recoil, so later rounds of a burst can drop out
    // while the first ones stay.
    if (!IsShotWorthwhile(q.actor, &target, own, list))
        return;
    // The list covers whoever the shot may hit, not just the target, so bystanders get outcomes
    // too. The target's outcomes also come from its entry here; own serves the test above.
    for (const SHitChance& h : list) {
        CTactUnit* u = units->GetUnit(h.unitId);
        // An entry naming no unit is passed over.
        if (!u || u == q.actor || !u->placed || u->dead || !u->IsAlive())
            continue;
        // Units that the actor's squad does not see add nothing, or the prediction would give away
        // their presence.
        if (!u->visibility.IsSeenBySquad(q.actor->actSquad, ANY_MODE))
            continue;
        // An actor on the enemy side gets no outcomes for its own comrades. Units not hostile to
        // the player stay in, so a player's shot still shows the harm to friends.
        if (u->IsHostileToPlayer() && q.actor->HasRelation0ToUnit(*u))
            continue;
        // Two calls per unit: the plain hit with chanceToHit, then the critical one with the
        // chance in third.
        AddEffectOutcomes(item, q.modeIndex, h.chanceToHit, false, result.timeCost, q.actor, u, 1.0f, result,
                          q.bodyPart, q.pellets);
        AddEffectOutcomes(item, q.modeIndex, h.third, true, result.timeCost, q.actor, u, 1.0f, result, q.bodyPart,
                          q.pellets);
    }
    (void)stats;
}

// One line-of-fire prediction per round of the mode, each round with its recoil.
void PredictShots(const CItem& item, const SActionQuery& q, const CItemModeEntry* mode, const CItemWeapon& stats,
                  SActionPrediction& result)
{
    const int rounds = Rounds(stats);
    for (int shot = 0; shot < rounds; ++shot)
        PredictShot(item, q, mode, stats, shot, result);
}

void PredictScatter(const CItem& item, const SActionQuery& q, const CItemWeapon& stats, SActionPrediction& result)
{
    CUnitMng* units = UnitsOf(q);
    if (!units)
        return;
    SAccuracyData spread;
    spread._k = stats.GetFalloffDecay();
    // The scale is worked out from the decay, so _k has to be set first.
    spread._A = stats.GetFalloffScale(spread._k);
    std::vector<SHitChance> list;
    // The chances depend on the distance from the centre of the area and not on a line of fire.
    // The actor is not left out, so a thrower too near its own blast shows up among the outcomes.
    units->ComputeExplosionChances(GetAreaCentre(q), spread, list);
    for (const SHitChance& h : list) {
        CTactUnit* u = units->GetUnit(h.unitId);
        if (!u || !u->placed)
            continue;
        AddRoundOutcomes(item, q, stats, u, h.chanceToHit, false, 1.0f, result);
        AddRoundOutcomes(item, q, stats, u, h.third, true, 1.0f, result);
    }
}

void CollectTargetArea(const CItem& item, const SActionQuery& q, const CItemModeEntry* mode,
                       const CItemWeapon& stats, SActionPrediction& result)
{
    const CItem& performer = Performer(item, mode);
    const int rangedType = performer.IsRanged() ? performer.GetRanged().GetTypeKind() : 0;
    const bool fling = mode && mode->GetKindIndex() == MODE_KIND_FLING;
    // Melee is tested before the ranged kinds, because a gun can have a melee mode and its blow
    // must not be predicted as a shot.
    if (IsMeleeMode(mode)) {
        if (!q.actor || !q.targetUnit) {
            result.SetCode(8);
            return;
        }
        // A blow has no hit chance of its own here and counts as certain; the reach was checked
        // before.
        AddRoundOutcomes(item, q, stats, q.targetUnit, 1.0f, false, 1.0f, result);
    } else if ((performer.IsRanged() && rangedType == RANGED_GUN) || fling) {
        // A flung item is handled like a shot at one unit, even when the item is a thrown one that
        // would otherwise scatter.
        PredictShots(item, q, mode, stats, result);
    } else if (performer.IsRanged() || performer.IsThrown()) {
        PredictScatter(item, q, stats, result);
    } else if (q.targetUnit) {
        // A device used by hand on a unit (a medikit, a scanner): it reaches the unit it touches.
        AddRoundOutcomes(item, q, stats, q.targetUnit, 1.0f, false, 1.0f, result);
    }
}

}   // namespace

// Returns a share from 0 to 1, or -1 for a unit outside. A radius of 0 or less sets no limit and
// gives 1. With radius 400, fragments at distance 100 weigh 300 / 400 = 0.75, while the other
// kinds weigh 1 up to the edge.
float AreaWeight(int area, float radius, float distance)
{
    if (!(radius > 0.0f))
        return 1.0f;
    // Exactly at the radius the other kinds still count, while fragments are outside, where their
    // weight would be 0. Written with negations, the test also puts a distance that is not a
    // number outside.
    if (!(distance < radius) && !(area != AREA_FRAGMENT && distance <= radius))
        return -1.0f;
    return area == AREA_FRAGMENT ? (radius - distance) / radius : 1.0f;
}

// The field comes first, then the unit, then the point. A field that the map does not know is
// passed over instead of ending the search, and with nothing given the centre is the origin.
Vector3 GetAreaCentre(const SActionQuery& q)
{
    CUnitMng* units = UnitsOf(q);
    const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    if (q.targetField && Valid(map, *q.targetField))
        return map->GetFieldPosition(*q.targetField);
    if (q.targetUnit)
        return q.targetUnit->GetWorldPosition();
    if (q.targetPoint)
        return *q.targetPoint;
    return Vector3(0.0f, 0.0f, 0.0f);
}

// Weighs the best chance to hit an enemy against the best chance to hit anyone else. Entries that
// name no unit are ignored, and without a unit manager the chance on the target decides alone.
bool IsShotWorthwhile(const CTactUnit* actor, const CTactUnit* target, const SHitChance& own,
                      const std::vector<SHitChance>& list)
{
    if (!actor || !target)
        return false;
    const CUnitMng* units = actor->GetUnitMng();
    float hostileBest = 0.0f, otherBest = 0.0f;
    for (const SHitChance& h : list) {
        const CTactUnit* u = units ? units->GetUnit(h.unitId) : nullptr;
        if (!u)
            continue;
        float& best = u->IsHostileTo(actor->GetSide()) ? hostileBest : otherBest;
        best = std::max(best, h.chanceToHit);
    }
    // The chance on the target counts on this side even when the target is no enemy, so a
    // deliberate shot at a friend can pass the next test.
    hostileBest = std::max(hostileBest, own.chanceToHit);
    if (!(hostileBest > 0.1f))
        return false;
    // With 0.6 on the enemy, a bystander at 0.49 still allows the shot and one at 0.5 forbids it.
    // A target with relation 0 to the actor skips this limit.
    return actor->HasRelation0ToUnit(*target) || otherBest < 0.5f;
}

bool CheckMeleeReach(const SActionQuery& q, const SFieldId& actorField, const SFieldId& targetField,
                     SActionPrediction& result)
{
    if (!q.actor || !q.targetUnit) {
        result.SetCode(9);
        return false;
    }
    CUnitMng* units = UnitsOf(q);
    const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    if (!Valid(map, actorField) || !Valid(map, targetField)) {
        result.SetCode(8);
        return false;
    }
    const UnitPredictData* state = ActorState(q);
    const UnitPredictData* other = q.targetUnit->GetPredictData(0);
    const float gap = map->GetFootprintDistance(actorField, state ? state->shapeId : q.actor->defaultShapeId,
                                                targetField, other ? other->shapeId : q.targetUnit->defaultShapeId);
    // Being too far away is told apart from being blocked: PredictAction goes on with code 1 and
    // still gathers outcomes, while it stops at code 2.
    if (gap > MELEE_REACH) {
        result.beyondReach = true;
        result.SetCode(1);
        return false;
    }
    if (FireLineFree(*map, q, actorField, targetField))
        return true;
    result.SetCode(2);
    return false;
}

// The performer has to be a ranged item, since its ranged part is read without a test;
// CheckActionReach sees to that.
bool CheckShotReach(const CItem& item, const SActionQuery& q, const SFieldId& actorField,
                    const SFieldId& targetField, SActionPrediction& result)
{
    CUnitMng* units = UnitsOf(q);
    const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    // A target point makes up for a missing target field, but nothing makes up for a bad actor
    // field.
    if (!q.actor || !Valid(map, actorField) || (!q.targetPoint && !Valid(map, targetField))) {
        result.SetCode(8);
        return false;
    }
    if (q.targetUnit && !SeenBySide(*q.actor, *q.targetUnit)) {
        result.SetCode(2);
        return false;
    }
    const CItemModeEntry* mode = ModeOf(item, q.modeIndex);
    const CItem& performer = Performer(item, mode);
    const bool grenade = performer.GetRanged().GetTypeKind() == RANGED_GRENADE;
    // Direct fire at a unit is settled by the line between the two bodies alone. A grenade flies
    // in an arc and goes on to the trajectory test below.
    if (q.targetUnit && !grenade) {
        if (Valid(map, targetField) && FireLineFree(*map, q, actorField, targetField))
            return true;
        result.SetCode(2);
        return false;
    }
    const UnitPredictData* state = ActorState(q);
    const Vector3 origin = Raised(FootprintPoint(*map, *q.actor, actorField, state ? state->shapeId : q.actor->defaultShapeId),
                                  EyeHeight(*q.actor, state));
    const Vector3 aim = q.targetPoint ? *q.targetPoint : map->GetFieldPosition(targetField);
    bool reached = false;
    // A grenade needs an arc that arrives within its range. Other weapons need one free straight
    // line, either to the aim point or to 50 above it, so a low obstacle in front of a spot on the
    // ground does not rule it out.
    if (grenade)
        reached = CSlowProjectile::FindArcTrajectory(origin, aim, performer.GetRanged().GetRangePercent(false), false)
                      .result == CSlowProjectile::REACH_OK;
    else
        reached = CVisibilityManager::IsLineFree(origin, aim, 8.0f) ||
                  CVisibilityManager::IsLineFree(origin, Raised(aim, 50.0f), 8.0f);
    if (reached)
        return true;
    result.SetCode(2);
    return false;
}

bool CheckThrowReach(const SActionQuery& q, float maxDistance, const SFieldId& actorField,
                     const SFieldId& targetField, SActionPrediction& result)
{
    CUnitMng* units = UnitsOf(q);
    const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    if (!q.actor || !Valid(map, actorField) || (!q.targetPoint && !Valid(map, targetField))) {
        result.SetCode(8);
        return false;
    }
    // The throw starts 160 above the field whatever the stance, so a lower or higher pose does not
    // change the arc.
    const Vector3 start = Raised(map->GetFieldPosition(actorField), 160.0f);
    const Vector3 end = q.targetPoint ? *q.targetPoint : map->GetFieldPosition(targetField);
    if (CSlowProjectile::FindArcTrajectory(start, end, maxDistance, false).result != CSlowProjectile::REACH_OK) {
        result.SetCode(2);
        return false;
    }
    // Measured from the raised start, so the height counts: a spot 120 away on level ground lies
    // sqrt(120 * 120 + 160 * 160) = 200 from it. For a target unit the distance between footprints
    // replaces this value.
    float distance = start.Distance(end);
    if (q.targetUnit) {
        const UnitPredictData* state = ActorState(q);
        const UnitPredictData* other = q.targetUnit->GetPredictData(0);
        if (!Valid(map, targetField)) {
            result.SetCode(8);
            return false;
        }
        distance = map->GetFootprintDistance(actorField, state ? state->shapeId : q.actor->defaultShapeId, targetField,
                                             other ? other->shapeId : q.targetUnit->defaultShapeId);
        if (!SeenBySide(*q.actor, *q.targetUnit)) {
            result.SetCode(2);
            return false;
        }
    }
    if (distance > maxDistance) {
        result.SetCode(2);
        return false;
    }
    return true;
}

bool CheckActionReach(const CItem& item, const SActionQuery& q, SActionPrediction& result)
{
    const CItemModeEntry* mode = ModeOf(item, q.modeIndex);
    const CItem& performer = Performer(item, mode);
    const SFieldId actorField = ActorField(q);
    const SFieldId targetField = TargetField(q);
    // The order matches CollectTargetArea: the mode's melee comes before the item's own kind. An
    // item that is neither ranged nor thrown passes with no check of distance.
    if (IsMeleeMode(mode))
        return CheckMeleeReach(q, actorField, targetField, result);
    if (performer.IsRanged())
        return CheckShotReach(item, q, actorField, targetField, result);
    if (performer.IsThrown())
        return CheckThrowReach(q, performer.GetThrown().GetThrowRangePercent(), actorField, targetField, result);
    return true;
}

// The time is one aiming plus a share for each round: aim 20 with 3 rounds of 5 takes 35. An item
// that is neither melee, ranged nor thrown keeps 10 and 10, so a single use takes 20.
int GetActionTime(const CItem& item, const SActionQuery& q)
{
    const CItemModeEntry* mode = ModeOf(item, q.modeIndex);
    const CItem& performer = Performer(item, mode);
    const CItemWeapon& stats = itemeffects::GetEffectStats(&item, q.modeIndex);
    const bool fast = q.aimMode == 1;
    int aim = 10, round = 10;
    if (IsMeleeMode(mode)) {
        aim = fast ? mode->GetMeleeSnapshotTicks() : mode->GetMeleeLongshotTicks();
        round = mode->GetMeleeTimeTicks();
    } else if (performer.IsRanged()) {
        const Equipment* record = performer.GetRanged().GetRecord();
        const float snapshot = record && record->ranged ? record->ranged->snapshot : 0.0f;
        // The fast aim comes from the record times 30, cut to whole ticks: 0.55 gives 16. A
        // missing record counts as 0 and leaves just the rounds.
        aim = fast ? int(snapshot * 30.0f) : performer.GetRanged().GetAimTicks();
        round = stats.GetUseTicks(false);
    } else if (performer.IsThrown()) {
        const Equipment* record = performer.GetThrown().GetRecord();
        const float longshot = record && record->thrown ? record->thrown->longshot : 0.0f;
        const float snapshot = record && record->thrown ? record->thrown->snapshot : 0.0f;
        aim = int((fast ? snapshot : longshot) * 30.0f);
        round = 30;
    }
    return aim + Rounds(stats) * round;
}

void CollectActionOutcomes(const CItem& item, const SActionQuery& q, SActionPrediction& result)
{
    const CItemModeEntry* mode = ModeOf(item, q.modeIndex);
    // No mode or no influencer adds nothing, which PredictAction reports as code 9 when the result
    // has no entries.
    if (!mode)
        return;
    const CItemWeapon& stats = itemeffects::GetEffectStats(&item, q.modeIndex);
    if (!stats.GetInfluencer())
        return;
    const int area = stats.GetAreaKind(false);
    if (area == AREA_TARGET) {
        CollectTargetArea(item, q, mode, stats, result);
        return;
    }
    if (area == AREA_CONE)
        return;
    if (area == AREA_OWNER) {
        if (q.actor && Living(*q.actor))
            AddRoundOutcomes(item, q, stats, q.actor, 1.0f, false, 1.0f, result);
        return;
    }
    if (area < AREA_FRAGMENT || area > AREA_ALL)
        return;
    CUnitMng* units = UnitsOf(q);
    if (!units)
        return;
    const float radius = stats.GetRadiusPercent(false);
    // Relies on the numbering of the area kinds: those from AREA_VISIBILITY up spread from the
    // actor, the lower ones from the target. A new kind has to be numbered to fit this and the
    // range test above.
    const bool aroundActor = area >= AREA_VISIBILITY;
    if (aroundActor && !q.actor)
        return;
    const Vector3 centre = aroundActor ? q.actor->GetWorldPosition() : GetAreaCentre(q);
    for (int id = 0; id < units->GetUnitCount(); ++id) {
        CTactUnit* u = units->GetUnit(id);
        if (!u || !Living(*u))
            continue;
        // Sight is that of the actor itself, not of its squad or side. Without an actor it is
        // false, so the tests below stop before they read the actor's side.
        const bool seen = q.actor && u->visibility.IsSeenByUnit(q.actor->GetId(), ANY_MODE);
        if (area == AREA_VISIBILITY && !seen)
            continue;
        if (area == AREA_VIS_ENEMY && !(seen && u->IsHostileTo(q.actor->GetSide())))
            continue;
        if (area == AREA_VIS_FRIEND && !(seen && u->HasRelation0To(q.actor->GetSide())))
            continue;
        const float weight = AreaWeight(area, radius, centre.Distance(u->GetWorldPosition()));
        if (weight < 0.0f)
            continue;
        // The constant area acts once however many rounds the mode has; the other kinds add their
        // outcomes for each round, with the weight from the distance.
        if (area == AREA_CONSTANT)
            AddEffectOutcomes(item, q.modeIndex, 1.0f, false, result.timeCost, q.actor, u, weight, result, q.bodyPart,
                              q.pellets);
        else
            AddRoundOutcomes(item, q, stats, u, 1.0f, false, weight, result);
    }
}

// The order of the checks decides which code is reported when several apply: the item's state, the
// repair kit, the right to use, then the actor's condition. The entries are not cleared here, so
// the caller hands in a result without old ones.
void PredictAction(const CItem& item, const SActionQuery& q, SActionPrediction& result)
{
    result.code = 0;
    result.needsReload = false;
    result.beyondReach = false;
    // A mode the item does not have is no mode at all.
    const int readiness = GetFireReadiness(item, q.modeIndex);
    if (readiness == 2 || readiness == 3) {
        result.code = 5;
        return;
    }
    // An item that needs reloading is not refused: the outcomes are still worked out and the flag
    // goes along with them.
    if (readiness == 1) {
        result.needsReload = true;
        result.SetCode(1);
    }
    // The kit is known by its exact equipment name, so renaming the record would switch this rule
    // off. It refuses any target unit that is not a drone, one without a soldier record included.
    if (std::strcmp(itemeffects::EquipmentName(&item), "Repair kit") == 0 && q.targetUnit) {
        const CStratUnit* soldier = q.targetUnit->GetStratUnit();
        if (!(soldier && soldier->IsDrone())) {
            result.code = 9;
            return;
        }
    }
    const SUnitSquad* squad = q.actor ? q.actor->GetSquad() : nullptr;
    // Squads led by the AI are exempt from the test of who may use the item.
    if (q.actor && !CanUnitUseItem(q.actor->GetStratUnit(), item) && !(squad && squad->aiControlled)) {
        result.code = 7;
        return;
    }
    CTactUnit* actor = q.actor;
    // From here on the actor exists, stands on the map, is alive and has its own will, which the
    // steps below build on.
    if (!actor || !actor->placed || actor->dead || !actor->IsAlive() || actor->falling || actor->petrified ||
        actor->GetAuras().controlled.IsActive()) {
        result.code = 3;
        return;
    }
    if ((q.actor || q.actorField) && (q.targetUnit || q.targetField || q.targetPoint)) {
        // A failed check ends the prediction except when the code is still 0 or 1, so a melee
        // target out of reach still gets its outcomes. A query without any target skips the check.
        if (!CheckActionReach(item, q, result) && result.code != 0 && result.code != 1)
            return;
    }
    // The time has to be known before the outcomes are gathered, because it is passed along with
    // each of them.
    result.timeCost = GetActionTime(item, q);
    CollectActionOutcomes(item, q, result);
    if (result.entries.empty())
        result.SetCode(9);
}

// Each entry adds chance * success * utility to one total: 0.5 * 0.8 * 10 gives 4. Entries with a
// chance below 0.1 or without a target are left out. The totals start at 0, so the same prediction
// can be scored again for another side.
void ScoreOutcomes(int side, SActionPrediction& prediction)
{
    prediction.friendlyTotal = prediction.neutralTotal = prediction.hostileTotal = 0.0f;
    for (const SEffectEntry& e : prediction.entries) {
        if (!(e.outcomeChance >= 0.1f) || !e.target)
            continue;
        const float v = e.outcomeChance * e.successChance * e.utility;
        // Relation 0 to the side counts as friendly and is tested first; whoever is neither that
        // nor hostile falls to the neutral total.
        if (e.target->HasRelation0To(side))
            prediction.friendlyTotal += v;
        else if (e.target->IsHostileTo(side))
            prediction.hostileTotal += v;
        else
            prediction.neutralTotal += v;
    }
}
