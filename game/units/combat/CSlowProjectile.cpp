/*
 * Plans, flies and bursts a slow round, thrown or shot. Create takes the aim from a plan, draws
 * the miss and plans a flight to the exact point; Launch moves the start to the hand or muzzle and
 * plans again with the miss added. From then on Update derives the position from the launch tick
 * through PointAt, watches for obstacles and triggers Explode, which settles the hits first and
 * the effect on the ground afterwards. Chance comes from Draw, so the order of the draws is part
 * of the result. The trajectory searches are also what PrepareFlight relies on for arcs.
 */
#include "game/units/combat/CSlowProjectile.h"

#include "game/items/CItem.h"
#include "game/items/UnitAnimation.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/combat/HitChance.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// The next id to hand out. It is shared by all projectiles, and the constructor with a flight type
// takes one and advances it, so the first gets 100.
int32_t CSlowProjectile::lastId = 100;

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr int MODE_KIND_FLING = 12;
constexpr int WEAPON_CLASS_MECHANICAL = 4;
constexpr int SKILL_THROWING = 3;
constexpr int SKILL_MECHANICAL = 4;
constexpr float RAY_LENGTH = 100000.0f;
constexpr float FREE_FLIGHT = 15000.0f;
// Both tolerances say how far from the aimed point an obstacle may stand while the shot still
// counts as reaching it. They apply when the caller allows a near hit.
constexpr float STRAIGHT_NEAR_HIT = 40.0f;
constexpr float ARC_NEAR_HIT = 30.0f;
// How far short of the aimed point an arc may meet the ground there and still reach it.
constexpr float ARC_LANDING_SLACK = 1.0f;
// How far before the surface it meets a landing round stays.
constexpr float LANDING_BACK_OFF = 1.0f;

// Draws of the projectiles that fly without a game (tools and tests).
int32_t g_ownRandom = 1;

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float HorizontalLength(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The first obstacle of the scene's line test on from -> to: true with its distance from `from`.
bool FirstObstacle(const Vector3& from, const Vector3& to, float& distance)
{
    // Without a sight scene no line meets anything, so obstacles neither block a trajectory nor
    // stop a round.
    const ISightScene* scene = CVisibilityManager::GetSightScene();
    return scene && scene->IntersectRay(from, to, distance);
}

// The distance is not limited to the stretch between the points: from (0,0,0) towards (10,0,0) a
// distance of 40 gives (40,0,0). Coinciding points have no direction and give the start.
Vector3 Along(const Vector3& from, const Vector3& to, float distance)
{
    Vector3 d;
    to.Sub(d, from);
    const float length = d.Length();
    if (length > 0.0f)
        d.Scale(distance / length);
    Vector3 out;
    from.Vec3Add(out, d);
    return out;
}

// The answer is -1 for no item, no modes or no current mode, which makes Explode and ResolveHits
// treat the round as an ordinary burst.
int ModeKind(const CItem* item)
{
    const CItemModeEntry* mode = item && item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
    return mode ? mode->GetKind() : -1;
}

bool HarmfulMode(const CItemWeapon& stats)
{
    const int effect = stats.GetEffect(false);
    return stats.GetAreaKind(false) != itemeffects::AREA_CONE &&
           (effect == itemeffects::EFFECT_EXPLOSION || effect == itemeffects::EFFECT_FIRE_OR_ACID ||
            effect == itemeffects::EFFECT_EXPLOSION_8);
}

// Permanent plus twice the temporary damage the unit has taken.
int DamageTaken(const CTactUnit& unit)
{
    const CStratUnit* s = unit.GetStratUnit();
    const CCharacter* c = s ? s->GetCharacter() : nullptr;
    return c ? c->health.GetDamageLayer(1) + 2 * c->health.GetDamageLayer(2) : 0;
}

// Without a character this and DamageTaken are both 0, so the strict comparison in ScatterHits
// knocks nobody down.
int MaxHitPoints(const CTactUnit& unit)
{
    const CStratUnit* s = unit.GetStratUnit();
    const CCharacter* c = s ? s->GetCharacter() : nullptr;
    return c ? c->health.GetMaxHitPoints() : 0;
}

// Whether the point is the body's own position (its feet), which its palm query answers when the
// body has no palm point.
bool IsSubjectPosition(const CStratUnit& body, const Vector3& point)
{
    // The comparison is exact on purpose of the test: it looks for the very same position being
    // answered, not for a point close by.
    if (!body.animSubject)
        return false;
    const Vector3 feet = body.animSubject->GetPosition();
    return feet.x == point.x && feet.y == point.y && feet.z == point.z;
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Making and launching
// ---------------------------------------------------------------------------------------------

CSlowProjectile::CSlowProjectile() = default;

// The id is fixed here because the registration and the manager's lists find the projectile by it.
CSlowProjectile::CSlowProjectile(int flight, int trigger) : id(lastId++), flightType(flight), triggerType(trigger)
{
}

// The model leaves the scene first; then a projectile still registered withdraws its attack, so
// the manager is not left with a registration for an id that is gone.
CSlowProjectile::~CSlowProjectile()
{
    RemoveModel();
    if (registered && m_manager)
        m_manager->UnregisterSlowProjectileAttack(id);
}

// A unit manager given directly wins over the projectile manager's, and the shooter's own comes
// last. The result may be null, which the callers check.
CUnitMng* CSlowProjectile::Units() const
{
    if (m_units)
        return m_units;
    if (m_manager)
        if (CUnitMng* units = m_manager->GetUnits())
            return units;
    return shooter ? shooter->GetUnitMng() : nullptr;
}

CTactGame* CSlowProjectile::Game() const
{
    if (m_manager && m_manager->GetGame())
        return m_manager->GetGame();
    const CUnitMng* units = Units();
    return units ? units->GetGame() : nullptr;
}

// With a game the numbers come from the mission's generator, so adding, dropping or reordering
// draws shifts later results. A range of zero or less uses up no draw.
int CSlowProjectile::Draw(int n) const
{
    if (n <= 0)
        return 0;
    if (CTactGame* game = Game())
        return game->DrawMissionRandom(n);
    return CRandomGenerator::GetRandom(g_ownRandom, n);
}

// A missing game or a rate that is not positive falls back to the default rate, so the division is
// sound. A rate of 20 gives 0.05 s.
float CSlowProjectile::SecondsPerTick() const
{
    const CTactGame* game = Game();
    const float rate = game ? game->GetDefaultTickRate() : 0.0f;
    return 1.0f / (rate > 0.0f ? rate : CTactGame::DEFAULT_TICK_RATE);
}

// The ranged figure is asked first, then the throw. A figure of zero or less counts as absent and
// falls through to the next source.
float CSlowProjectile::ItemRange(const CItem* item)
{
    if (item && item->IsRanged()) {
        const float range = item->GetRanged().GetRangePercent(false);
        if (range > 0.0f)
            return range;
    }
    if (item && item->IsThrown()) {
        const float range = item->GetThrown().GetThrowRangePercent();
        if (range > 0.0f)
            return range;
    }
    return DEFAULT_RANGE;
}

// The miss grows with distance and hasty aim and shrinks with skill and relative accuracy. With
// distance 1000, aim factor 1, skill 2, accuracy 50 and range 100 the divisor is 2 x 0.5 = 1, so
// r1 = 0.5 gives 1000 x 0.2 x 0.5 = 100, capped at MAX_DEVIATION. r1 sets the size and r2 the
// direction.
Vector3 CSlowProjectile::Deviation(float distance, float aimFactor, float skillFactor, float accuracy, float range,
                                   float r1, float r2)
{
    const float ratio = range != 0.0f ? accuracy / range : 0.0f;
    const float divisor = skillFactor * ratio;
    float magnitude = MAX_DEVIATION * r1;
    // A divisor that is zero, negative or no number leaves the miss at the r1 share of the
    // maximum.
    if (divisor > 0.0f && std::isfinite(divisor)) {
        const float f = distance * aimFactor * 0.2f / divisor * r1;
        if (std::isfinite(f))
            magnitude = std::min(f, MAX_DEVIATION);
    }
    magnitude = std::clamp(magnitude, 0.0f, MAX_DEVIATION);
    // The miss lies on the ground plane (x, y), z is up: a miss in height would only move the
    // landing point along the flight, short of the target or past it.
    const float angle = r2 * TWO_PI;
    return Vector3(magnitude * std::sin(angle), magnitude * std::cos(angle), 0.0f);
}

// A plan without an attack parameter leaves the projectile untouched. Otherwise the start and aim
// must be settled before the miss is drawn, since its size depends on the distance between them.
void CSlowProjectile::Create(const CAtomicPlan& plan, const SSlowProjData& data, const CItem* item)
{
    const CAttackParam* param = plan.GetAttackParam();
    if (!param)
        return;
    slowProjData = data;
    shooter = param->shooter;
    fromUnitId = shooter ? shooter->GetId() : param->shooterId;
    fromPos = shooter ? shooter->GetEntryWorldPosition(plan) : Vector3(0.0f, 0.0f, 0.0f);
    fromPos.z += LAUNCH_RAISE;

    CUnitMng* units = Units();
    if (param->toDo == 3 || param->toDo == 12) {
        // The id is the fallback when the parameter carries no unit pointer. If neither finds a
        // unit, the parameter's point is aimed at.
        target = param->targetUnit ? param->targetUnit : (units ? units->GetUnit(param->targetUnitId) : nullptr);
        toUnitId = target ? target->GetId() : -1;
        toPos = target ? target->GetWorldPosition() : param->targetPoint;
    } else {
        target = nullptr;
        toUnitId = -1;
        toPos = param->targetPoint;
    }
    // INVALID in x marks a point that was not set. If the field is no help either, the start
    // itself becomes the aim and the flight has no length.
    if (!Finite(toPos) || toPos.x == INVALID) {
        // An order without a point of its own (a field order made without one) aims at the field.
        const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
        toPos = map && map->IsValidField(param->targetField) ? map->GetFieldPosition(param->targetField) : fromPos;
    }

    // The miss: wider for a poor thrower, a hasty aim and a long way.
    SAccuracyData accuracy;
    if (item)
        GetModeAccuracyData(*item, accuracy);
    // Equal accuracy and range make their ratio 1 in Deviation, so distance, aim and skill alone
    // decide how wide a throw goes.
    if (item && !item->IsRanged())
        accuracy.range = accuracy.accuracy = ItemRange(item);   // a thrown item: its throw decides
    const CItemWeapon& stats = itemeffects::GetEffectStats(item);
    const int skill = stats.GetWeaponClass() == WEAPON_CLASS_MECHANICAL ? SKILL_MECHANICAL : SKILL_THROWING;
    const float s = shooter ? shooter->tactCharacter.GetSkillFactor(skill, 1) : 1.0f;
    const float f = shooter && shooter->planingAimMode == 1 ? 1.5f : 1.0f;
    // Dividing by 32768 puts both numbers in 0 up to but not including 1. They are drawn here,
    // once, and Launch reuses the stored miss.
    const float r1 = float(Draw(32768)) / 32768.0f;
    const float r2 = float(Draw(32768)) / 32768.0f;
    deviation = Deviation(fromPos.Distance(toPos), f, s, accuracy.accuracy, accuracy.range, r1, r2);

    actPos = Vector3(INVALID, INVALID, INVALID);
    actToPos = toPos;
    drawPos = fromPos;
    exploded = expired = armed = launched = triggered = false;
    launchElevation = launchVelocity = 0.0f;
    // The plan aims at the point itself; the miss joins the flight in Launch.
    PrepareFlight(toPos, item);
}

// Sets everything PointAt reads: distanceVec, launch angle and speed, and flight time. fromPos
// must be final before the call, because the whole flight is measured from it.
void CSlowProjectile::PrepareFlight(const Vector3& aimed, const CItem* item)
{
    aimed.Sub(distanceVec, fromPos);
    const float range = ItemRange(item);
    if (flightType == FLIGHT_STRAIGHT) {
        FindStraightTrajectory(fromPos, aimed, range, true);
        launchElevation = 0.0f;
        launchVelocity = STRAIGHT_SPEED;
        flightTime = lifeTime = distanceVec.Length() / STRAIGHT_SPEED;
    } else {
        STrajectory arc = FindArcTrajectory(fromPos, aimed, range, true);
        if (arc.result != REACH_OK) {
            // The throw goes anyway: the lowest arc that reaches the point, obstacles aside; none
            // (a point too steep above) drops the round.
            arc.elevation = DROP_ELEVATION;
            arc.velocity = DROP_SPEED;
            const float d = HorizontalLength(distanceVec);
            // This search drops the speed limit and the obstacle test of FindArcTrajectory. A
            // positive q means the launch line passes above the aimed point, so gravity can bring
            // the round down onto it.
            for (float e = FIRST_ELEVATION; e < LAST_ELEVATION; e += ELEVATION_STEP) {
                const float q = std::cos(e) * (std::sin(e) * d - std::cos(e) * distanceVec.z);
                if (q > 0.0f) {
                    arc.elevation = e;
                    arc.velocity = d * SQRT_GRAVITY / std::sqrt(2.0f * q);
                    break;
                }
            }
        }
        launchElevation = arc.elevation;
        launchVelocity = arc.velocity;
        const float horizontal = launchVelocity * std::cos(launchElevation);
        const float d = HorizontalLength(distanceVec);
        // With hardly any horizontal speed the division would blow up. The flight time becomes 0
        // instead, which PointAt reads as being at the end already.
        flightTime = lifeTime = horizontal > 1e-3f ? d / horizontal : 0.0f;
    }
    if (!std::isfinite(flightTime) || flightTime < 0.0f)
        flightTime = lifeTime = 0.0f;
    // The nominal aim is shown at first; Update shifts it by the share of the miss already flown.
    actToPos = toPos;
    lastActPos = actPos = fromPos;
}

// Call it after Create and with weaponItem set: the drawn miss enters the flight through the
// second PrepareFlight, which needs the item for its range.
void CSlowProjectile::Launch(int32_t tick)
{
    launchTick = tick;
    if (shooter) {
        // A throw leaves the right palm, a shot the muzzle of the right-hand item. A body without
        // either keeps the point above its field: its model point lies on the ground, where the
        // round would burst at once.
        const CStratUnit* body = shooter->GetStratUnit();
        const Vector3 model = shooter->GetModelPosition();
        Vector3 point = model;
        if (flightType != FLIGHT_BALLISTIC)
            point = shooter->GetHandFirePoint(2);
        else if (!body || !body->GetRightPalmPosition(point) || IsSubjectPosition(*body, point))
            point = model;   // the body has no palm point: what it answers is where it stands
        // A point equal to the model position means no hand or muzzle point was found, and the
        // start from Create stays.
        const bool found = point.x != model.x || point.y != model.y || point.z != model.z;
        if (found && Finite(point))
            fromPos = point;
    }
    if (weaponItem) {
        Vector3 aimed;
        toPos.Vec3Add(aimed, deviation);
        PrepareFlight(aimed, weaponItem.get());
    } else {
        lastActPos = actPos = fromPos;
    }
    // Puts the drawn position at the new start, so the round does not appear at the old one before
    // the first UpdateDraw.
    drawPos = fromPos;
    launched = true;
}

// Turns the ids back into pointers. An id that finds no unit is reported and reset to -1, so later
// code sees the same state as for a projectile without that unit. A null manager clears both units
// but keeps the manager already held.
void CSlowProjectile::ResolveUnits(CUnitMng* units)
{
    if (units)
        m_units = units;
    shooter = units && fromUnitId >= 0 ? units->GetUnit(fromUnitId) : nullptr;
    if (!shooter && fromUnitId != -1) {
        OLK_REPORT("slow projectile %d names no shooter %d\n", id, fromUnitId);
        fromUnitId = -1;
    }
    target = units && toUnitId >= 0 ? units->GetUnit(toUnitId) : nullptr;
    if (!target && toUnitId != -1) {
        OLK_REPORT("slow projectile %d names no target %d\n", id, toUnitId);
        toUnitId = -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Trajectories
// ---------------------------------------------------------------------------------------------

CSlowProjectile::STrajectory CSlowProjectile::FindStraightTrajectory(const Vector3& from, const Vector3& to,
                                                                     float range, bool allowNearHit)
{
    // Judges a straight shot and finds where it ends. The range is compared with the full distance
    // in space, height included, unlike the arc search, which compares the distance on the ground.
    STrajectory out;
    out.end = to;
    out.velocity = STRAIGHT_SPEED;
    const float length = from.Distance(to);
    if (length > range) {
        out.result = REACH_TOO_FAR;
        return out;
    }
    // A target exactly below the start is accepted without a line test.
    if (from.x == to.x && from.y == to.y && to.z < from.z) {
        out.result = REACH_OK;
        return out;
    }
    // Start and target coincide, so there is no direction to follow and the end stays at the
    // target.
    if (!(length > 0.0f)) {
        out.result = REACH_OK;
        return out;
    }
    // The ray runs on past the target, so a shot that clears it ends at whatever stands behind.
    const Vector3 far = Along(from, to, RAY_LENGTH);
    float hit = 0.0f;
    if (FirstObstacle(from, far, hit)) {
        // For a target at 500, an obstacle at 470 is 30 short and passes as a near hit, while one
        // at 450 is 50 short and blocks. Without allowNearHit both block.
        if (hit < length && !(allowNearHit && length - hit <= STRAIGHT_NEAR_HIT)) {
            out.result = REACH_BLOCKED;
            return out;
        }
        out.end = Along(from, to, hit);
        out.hitObstacle = true;
    } else {
        out.end = Along(from, to, FREE_FLIGHT);
    }
    out.result = REACH_OK;
    return out;
}

// horizontalDir must have length 1, or the ground distance is scaled by its length; its z is
// ignored. Height is the start plus the climb minus half of gravity times t squared.
Vector3 CSlowProjectile::ArcPoint(const Vector3& from, const Vector3& horizontalDir, float elevation, float velocity,
                                  float t)
{
    const float h = velocity * std::cos(elevation) * t;
    return Vector3(from.x + horizontalDir.x * h, from.y + horizontalDir.y * h,
                   from.z + t * (velocity * std::sin(elevation) - HALF_GRAVITY * t));
}

// Tries launch angles from low to high and takes the first whose arc gets through, so a flatter
// throw wins over a steeper one. For each angle the speed follows from the requirement that the
// arc passes through the aimed point.
CSlowProjectile::STrajectory CSlowProjectile::FindArcTrajectory(const Vector3& from, const Vector3& to, float range,
                                                                bool allowNearHit)
{
    STrajectory out;
    out.end = to;
    Vector3 horizontal(to.x - from.x, to.y - from.y, 0.0f);
    const float d = horizontal.Length();
    const float h = to.z - from.z;
    if (d > range) {
        out.result = REACH_TOO_FAR;
        return out;
    }
    // A point straight below is reached by dropping the round. A point level with the start or
    // straight above it passes this test, finds no positive q in the loop and ends as blocked.
    if (d == 0.0f && h < 0.0f) {
        out.result = REACH_OK;
        out.elevation = DROP_ELEVATION;
        out.velocity = DROP_SPEED;
        return out;
    }
    if (d > 0.0f)
        horizontal.Scale(1.0f / d);
    // On level ground the square root of range x gravity is the speed that just reaches the range
    // at 45 degrees. The extra fifth leaves room for other angles and for higher targets.
    const float limit = std::sqrt(std::max(range, 0.0f) * GRAVITY) * 1.2f;
    std::vector<Vector3> points;
    for (float e = FIRST_ELEVATION; e < LAST_ELEVATION; e += ELEVATION_STEP) {
        const float q = std::cos(e) * (std::sin(e) * d - std::cos(e) * h);
        if (q <= 0.0f)
            continue;
        // This solves the arc for speed. At 45 degrees over level ground with d = 1000, q is 500
        // and v is the square root of 1000 x gravity.
        const float v = d * SQRT_GRAVITY / std::sqrt(2.0f * q);
        if (!std::isfinite(v) || v > limit)
            continue;
        // Every 0.1 s, the last point at the landing time itself: a sample past it would lie below
        // the aimed point, and the chord to it would meet a flat ground short of the point.
        const float landing = d / (v * std::cos(e));
        // A landing time of 1.25 s gives 13 steps: points at 0, 0.1 and so on to 1.2, then 1.25 in
        // place of 1.3.
        const int steps = std::min(100000, int(std::ceil(landing * 10.0f)));
        points.clear();
        for (int i = 0; i <= steps; ++i)
            points.push_back(ArcPoint(from, horizontal, e, v, std::min(float(i) * 0.1f, landing)));
        bool blocked = false;
        Vector3 obstacle = to;
        for (size_t i = 1; i < points.size() && !blocked; ++i) {
            float at = 0.0f;
            if (FirstObstacle(points[i - 1], points[i], at)) {
                blocked = true;
                obstacle = Along(points[i - 1], points[i], at);
            }
        }
        out.elevation = e;
        out.velocity = v;
        if (!blocked) {
            out.result = REACH_OK;
            return out;
        }
        out.hitObstacle = true;
        const float reached = std::sqrt((obstacle.x - from.x) * (obstacle.x - from.x) +
                                        (obstacle.y - from.y) * (obstacle.y - from.y));
        // The ground at the aimed point itself is where the arc lands, not an obstacle: the line
        // test meets it a hair short of the point (an aimed field's centre lies on the ground).
        if (reached >= d - ARC_LANDING_SLACK) {
            out.result = REACH_OK;
            return out;
        }
        // This distance is measured in space, so a wall just before the target at a similar height
        // passes. The end moves to the wall, where the round will really stop.
        if (allowNearHit && obstacle.Distance(to) <= ARC_NEAR_HIT) {
            out.result = REACH_OK;
            out.end = obstacle;
            return out;
        }
    }
    // Reached when each angle was either blocked or needed an impossible or too high speed. Angle
    // and speed are cleared so that no rejected arc is left in the result.
    out.result = REACH_BLOCKED;
    out.hitObstacle = false;
    out.elevation = 0.0f;
    out.velocity = 0.0f;
    return out;
}

// ---------------------------------------------------------------------------------------------
// The tick
// ---------------------------------------------------------------------------------------------

std::vector<Vector3> CSlowProjectile::FlightPath() const
{
    // The start comes first and the exact landing point last. A flight of 0.35 s gives points at
    // 0, 0.1, 0.2, 0.3 and 0.35; one without flight time gives just the start and the end.
    std::vector<Vector3> points{fromPos};
    if (flightTime > 0.0f && std::isfinite(flightTime)) {
        // At most 0.1 s apart, and never more than a thousand of them.
        const int steps = std::min(1000, int(std::ceil(flightTime * 10.0f)));
        for (int i = 1; i < steps; ++i)
            points.push_back(PointAt(float(i) * 0.1f));
    }
    points.push_back(PointAt(flightTime));
    return points;
}

// The time is not limited to the flight. Beyond it a straight shot keeps going, at 3 s of a 2 s
// flight to 1.5 times distanceVec, and an arc keeps falling, which lets Update probe past the
// aimed point.
Vector3 CSlowProjectile::PointAt(float t) const
{
    if (!(flightTime > 0.0f)) {
        Vector3 end;
        fromPos.Vec3Add(end, distanceVec);
        return end;
    }
    if (flightType == FLIGHT_STRAIGHT) {
        Vector3 step = distanceVec;
        step.Scale(t / flightTime);
        Vector3 out;
        fromPos.Vec3Add(out, step);
        return out;
    }
    Vector3 horizontal(distanceVec.x, distanceVec.y, 0.0f);
    const float d = horizontal.Length();
    if (d > 0.0f)
        horizontal.Scale(1.0f / d);
    return ArcPoint(fromPos, horizontal, launchElevation, launchVelocity, t);
}

// One tick in a fixed order: clock, arming, probing, trigger, burst, movement. Because the burst
// comes before the movement, a round explodes where the previous tick left it. Before the launch
// the clock stands at 0.
void CSlowProjectile::Update(int32_t tick)
{
    if (exploded)
        return;
    const float tickSeconds = SecondsPerTick();
    tickTime = launched ? tick - launchTick : 0;
    time = float(tickTime) * tickSeconds;

    // Arming.
    if (!armed) {
        // The counter runs upwards to 0, so a delay is stored as a negative number. From -3 three
        // updates bring it to 0 and the fourth arms the round and goes straight on to the trigger
        // test.
        if (slowProjData.triggerCountDown == 0)
            armed = true;
        else
            ++slowProjData.triggerCountDown;
    }
    if (armed) {
        // Every fifth tick the way just around the present time is probed: the flight ends where
        // it meets the scene; while it is free the life time keeps ahead of the flight.
        if ((int64_t(tick) + id) % 5 == 0 && CVisibilityManager::GetSightScene()) {
            // Two and a half ticks to each side make a window of five ticks, so successive probes
            // join up along the path.
            const float half = 2.5f * tickSeconds;
            const Vector3 a = PointAt(std::max(0.0f, time - half));
            const Vector3 b = PointAt(time + half);
            // A round that does not move (no flight time) has no way to probe.
            float at = 0.0f;
            if (a.Distance(b) > 0.0f && !m_landed) {
                // An obstacle in the first half of the window ends the life now, and since the
                // trigger wants a time beyond it, the round goes off on a later tick. One in the
                // second half still lies ahead and the life is extended.
                if (FirstObstacle(a, b, at) && at < 0.5f * a.Distance(b))
                    lifeTime = time;
                else
                    lifeTime = std::max(lifeTime, time + half);
            }
        }
        if ((triggerType == TRIGGER_LIFETIME && time > lifeTime) || triggerType == TRIGGER_ARMED)
            triggered = true;
    }
    if (triggered && !exploded) {
        // This lifeTime is a delay in ticks between trigger and burst, counted up to 0 like the
        // arming counter. It is separate from the member of the same name, which holds seconds of
        // flight.
        if (slowProjData.lifeTime == 0)
            Explode();
        else
            ++slowProjData.lifeTime;
    }
    if (exploded)
        return;

    lastActPos = actPos;
    if (!m_landed) {
        actPos = PointAt(time);
        // The way of this tick against the scene: a round that meets the ground or a wall stays
        // just short of it and goes off there.
        const float step = lastActPos.Distance(actPos);
        float at = 0.0f;
        // A step of 12 that meets the ground at 8 stops at 7; one that meets it at 0.4 stays where
        // it was. Cutting lifeTime to the present lets a lifetime trigger fire on the next tick,
        // once the round is armed.
        if (step > 0.0f && lastActPos.x != INVALID && FirstObstacle(lastActPos, actPos, at) && at <= step) {
            actPos = Along(lastActPos, actPos, std::max(0.0f, at - LANDING_BACK_OFF));
            lifeTime = std::min(lifeTime, time);
            m_landed = true;
        }
    }
    actPos.Sub(decalAxis, lastActPos);
    // A round that has not burst five seconds after its flight time is marked as expired, so it
    // does not stay around for good.
    if (time > flightTime + 5.0f)
        expired = true;
    // With a miss of 40 along x, halfway through the flight the shown aim lies 20 from toPos; at
    // the end it lies on the real landing point.
    const float flown = flightTime > 0.0f ? time / flightTime : 1.0f;
    Vector3 part = deviation;
    part.Scale(flown);
    toPos.Vec3Add(actToPos, part);
}

// ---------------------------------------------------------------------------------------------
// The explosion
// ---------------------------------------------------------------------------------------------

void CSlowProjectile::Explode()
{
    // Hits are settled before the landing effects because the search for a field there may shift
    // actPos, while the hit chances and distances must be taken from the true burst point. A fling
    // is settled as a direct hit and gets neither ground effect nor impact.
    exploded = true;
    m_hitUnitId = -1;
    ResolveHits();
    const CItem* item = weaponItem.get();
    const bool fling = ModeKind(item) == MODE_KIND_FLING;
    if (!fling)
        ApplyLandingEffects();
    if (CTactGame* game = Game())
        if (item && !fling)
            game->ShowImpact(item, fromUnitId, actPos, false, false, nullptr, Vector3(0.0f, 0.0f, -1.0f));
}

void CSlowProjectile::ResolveHits()
{
    const CItem* item = weaponItem.get();
    // An item without an influencer hits no unit; its landing effects still follow in Explode.
    if (!item || !itemeffects::GetEffectStats(item).GetInfluencer())
        return;
    if (ModeKind(item) == MODE_KIND_FLING)
        DirectHit();
    else
        ScatterHits();
}

void CSlowProjectile::ScatterHits()
{
    CUnitMng* units = Units();
    IUnitItemEffects* effects = CTactUnit::GetItemEffects();
    const CItem* item = weaponItem.get();
    if (!units || !item)
        return;
    const CItemWeapon& stats = itemeffects::GetEffectStats(item);
    if (stats.GetEffect(false) == itemeffects::EFFECT_FIRE_OR_ACID)
        return;   // a burning round sets the ground alight and hits nobody directly
    SAccuracyData spread;
    // The decay has to be read first, since the scale is worked out from it.
    spread._k = stats.GetFalloffDecay();
    spread._A = stats.GetFalloffScale(spread._k);
    std::vector<SHitChance> list;
    units->ComputeExplosionChances(actPos, spread, list);
    const int pellets = std::max(1, stats.GetPellets());
    const float radius = stats.GetImprovedPercentStat(false);
    const bool harmful = HarmfulMode(stats);
    for (const SHitChance& h : list) {
        CTactUnit* u = units->GetUnit(h.unitId);
        if (!u)
            continue;
        // A draw of 0..99 against the chance in per cent, fractions kept: a chance of 99.7 % is
        // never missed, as it would be one time in a hundred against a truncated 99.
        const float p = 100.0f * h.chanceToHitWithOcclusion;
        // Each pellet is drawn on its own, and the hits go to the effect as one number, so a unit
        // is treated once however many pellets strike it.
        int hits = 0;
        for (int i = 0; i < pellets; ++i)
            hits += float(Draw(100)) < p;
        if (hits == 0)
            continue;
        const int before = DamageTaken(*u);
        if (effects)
            effects->ApplyItemAtPoint(shooter, *item, *u, actPos, false, hits);
        // Keeps the first unit hit in the order of the chance list; later ones do not replace it.
        if (m_hitUnitId < 0)
            m_hitUnitId = u->GetId();
        // The damage is measured as the difference around the effect call, so earlier wounds do
        // not count. A living unit with 50 hit points falls at more than 10: 3 permanent and 4
        // temporary make 3 + 2 x 4 = 11 and knock it down.
        const int dealt = DamageTaken(*u) - before;
        if (radius > 0.0f && harmful && float(dealt) > 0.2f * float(MaxHitPoints(*u)) && u->IsAlive())
            units->KnockDown(u->GetId(), actPos, CTactUnit::BlastKnockForce(actPos.Distance(u->GetWorldPosition()), radius),
                             false);
    }
}

void CSlowProjectile::DirectHit()
{
    CUnitMng* units = Units();
    IUnitItemEffects* effects = CTactUnit::GetItemEffects();
    const CItem* item = weaponItem.get();
    // A direct hit is worked out from shooter to target along the line of fire, so both must still
    // exist; without either, nothing is hit and no miss is logged.
    if (!units || !item || !shooter || !target)
        return;
    SAccuracyData accuracy;
    GetModeAccuracyData(*item, accuracy);
    std::vector<SHitChance> list;
    // The list receives the units on the line, while the returned chance belongs to the target and
    // serves the log entry of a miss.
    const SHitChance own =
        units->ComputeHitChances(shooter->GetId(), fromPos, target->GetId(), CProjectileMng::AimPointOnUnit(*target),
                                 target->tactCharacter.GetEffectiveSize(), accuracy, GetItemUsedSkill(*item, -1), 4, 0,
                                 1.0f, false, true, list);
    // Along the line: the nearest unit first.
    std::stable_sort(list.begin(), list.end(), [&](const SHitChance& a, const SHitChance& b) {
        // A unit that can no longer be found sorts as distance 0 and is skipped in the loop below.
        const CTactUnit* ua = units->GetUnit(a.unitId);
        const CTactUnit* ub = units->GetUnit(b.unitId);
        const float da = ua ? fromPos.Distance(ua->GetWorldPosition()) : 0.0f;
        const float db = ub ? fromPos.Distance(ub->GetWorldPosition()) : 0.0f;
        return da < db;
    });
    const int pellets = std::max(1, itemeffects::GetEffectStats(item).GetPellets());
    for (const SHitChance& h : list) {
        CTactUnit* u = units->GetUnit(h.unitId);
        if (!u || u == shooter || !u->IsPlaced() || u->dead)
            continue;
        // A unit the shooter's squad does not see is passed over, and the round may go on to the
        // next one behind it.
        if (!u->visibility.IsSeenBySquad(shooter->actSquad, CVisibilityManager::ANY_MODE))
            continue;
        if (u->IsHostileToPlayer() && units->GetRelation(u->GetSide(), shooter->GetSide()) == 0)
            continue;
        // Drawn once per unit and before the pellets, even if they all miss. Moving it would
        // change the sequence of random numbers.
        const bool critical = float(Draw(100)) < 100.0f * h.third;
        int hits = 0;
        for (int i = 0; i < pellets; ++i)
            hits += float(Draw(100)) < 100.0f * h.chanceToHit;
        if (hits == 0)
            continue;
        if (effects)
            effects->ApplyHit(*shooter, *item, *u, hits, critical, 4);
        // The round stops in the first unit it hits; those farther away are not tried.
        m_hitUnitId = u->GetId();
        return;
    }
    if (CLogger* logger = units->GetLogger()) {
        // The names are held in local strings because the log values are built from their raw
        // character pointers, which must stay valid through the call.
        const std::u16string shooterName = shooter->GetName(), targetName = target->GetName();
        const CTactGame* game = Game();
        logger->AddLogEvent("UNIT_MISS", game ? int(game->GetGameTimeMs()) : 0,
                            {LogValue::Text(shooterName.c_str()), LogValue::Text(targetName.c_str()),
                             LogValue::Float(double(std::trunc(own.chanceToHit * 100.0f)))});
    }
}

void CSlowProjectile::ApplyLandingEffects()
{
    IUnitItemEffects* effects = CTactUnit::GetItemEffects();
    const CItem* item = weaponItem.get();
    if (!effects || !item)
        return;
    CUnitMng* units = Units();
    const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    // The ground under the landing point takes the effect; a point over no field is nudged about
    // and probed again, at most fifty times.
    for (int attempt = 0; attempt <= 50; ++attempt) {
        // The vertical probe starts 100 above the burst and ends 200 below it, so it finds ground
        // the round stopped just short of or burst over.
        const Vector3 top(actPos.x, actPos.y, actPos.z + 100.0f);
        const Vector3 bottom(actPos.x, actPos.y, actPos.z - 200.0f);
        float at = 0.0f;
        const bool ground = FirstObstacle(top, bottom, at);
        // With no ground below, or after the last nudge, the effect is applied to the bare point
        // instead of a field. This also ends the search when there is no map.
        if (!ground || attempt == 50) {
            effects->ApplyPointEffect(shooter, *item, actPos);
            return;
        }
        // The line is vertical, so the distance found is simply taken off the height: from a top
        // at 150, a hit at 120 lies at 30.
        const Vector3 point(top.x, top.y, top.z - at);
        SFieldId field;
        if (map && map->GetFieldAtPosition(point, field)) {
            effects->ApplyFieldEffect(shooter, *item, field);
            return;
        }
        // The nudges move actPos itself, and the impact is shown there afterwards. Relative to the
        // burst, each ten attempts lead to (10,10), (0,10), (10,0), (0,0) and finally (0,10); the
        // height is unchanged.
        if (attempt < 10) {
            actPos.x += 1.0f;
            actPos.y += 1.0f;
        } else if (attempt < 20) {
            actPos.x -= 1.0f;
        } else if (attempt < 30) {
            actPos.x += 1.0f;
            actPos.y -= 1.0f;
        } else if (attempt < 40) {
            actPos.x -= 1.0f;
        } else {
            actPos.y += 1.0f;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void CSlowProjectile::CreateModel()
{
    CTactGame* game = Game();
    CTactScene* scene = game ? game->GetOwnMainScene() : nullptr;
    // A model already present is kept, so a repeated call does not leave a second node in the
    // scene.
    if (!scene || !weaponItem || m_model)
        return;
    m_model = weaponItem->CreateModel(scene, nullptr, nullptr, false, -1, 0, false, 0, nullptr);
    // The scene is remembered with the node, because RemoveModel must delete the node from the
    // scene that made it, even if the game is no longer reachable.
    m_modelScene = scene;
    UpdateDraw(0.0f);
}

void CSlowProjectile::RemoveModel()
{
    if (m_model && m_modelScene)
        m_modelScene->DeleteNode(m_model);
    // Both pointers are cleared even if nothing was deleted, so calling it again does no harm.
    m_model = nullptr;
    m_modelScene = nullptr;
}

// The drawn point runs from the last tick's position to the present one: between x = 100 and 120 a
// fraction of 0.25 gives 105. The simulation does not read it, so the drawing cannot alter the
// flight.
void CSlowProjectile::UpdateDraw(float fraction)
{
    if (!launched)
        return;
    Vector3 step;
    actPos.Sub(step, lastActPos);
    step.Scale(fraction);
    lastActPos.Vec3Add(drawPos, step);
    // Heading about z from the flight's direction, pitch from its climb.
    const float horizontal = HorizontalLength(distanceVec);
    float heading = 0.0f;
    if (distanceVec.y == 0.0f && distanceVec.x != 0.0f)
        heading = distanceVec.x < 0.0f ? -3.1415927f : 3.1415927f;
    else
        heading = std::atan2(distanceVec.x, distanceVec.y);
    const float pitch = std::atan2(distanceVec.z, horizontal);
    m_orientation.MakeTranslation(drawPos);
    m_orientation.Rotate(-heading, Vector3(0.0f, 0.0f, 1.0f));
    m_orientation.Rotate(pitch, Vector3(1.0f, 0.0f, 0.0f));
    // Arcing rounds spin faster the harder they are thrown: a speed of 500 after 2 s gives 10
    // radians. The angle follows the tick clock, not the fraction of the frame.
    if (flightType == FLIGHT_BALLISTIC)
        m_orientation.Rotate(-(launchVelocity * 0.01f * time), Vector3(0.0f, 1.0f, 0.0f));
    if (m_model && m_modelScene) {
        // An item's mesh is modelled where the hand holds it, away from its own origin: the
        // mesh's centre is what flies (and spins) on the flight's point.
        const AABBox& box = m_model->GetBoundingBox();
        // The offset goes into a copy, so m_orientation keeps the plain flight placement without
        // the shift of this mesh.
        Matrix4 placed = m_orientation;
        if (SceneNode::IsBoxValid(box))
            placed.Translate(-0.5f * (box.min.x + box.max.x), -0.5f * (box.min.y + box.max.y),
                             -0.5f * (box.min.z + box.max.z));
        m_modelScene->SetNodeMatrix(m_model, &placed);
    }
}

void CSlowProjectile::DrawDebug() const
{
    if (!launched || m_model)
        return;
    // A white cylinder of radius 5 and height 5 with twelve points round its rim.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUAD_STRIP);
    // The thirteenth pair repeats the first and closes the strip.
    for (int i = 0; i <= 12; ++i) {
        const float a = TWO_PI * float(i) / 12.0f;
        const float x = drawPos.x + 5.0f * std::cos(a), y = drawPos.y + 5.0f * std::sin(a);
        glVertex3f(x, y, drawPos.z);
        glVertex3f(x, y, drawPos.z + 5.0f);
    }
    glEnd();
}
