// The unit manager's hit chances of shots, blows and explosions.

#include "game/units/combat/HitChance.h"

#include "game/units/combat/ActionPrediction.h"
#include "game/units/combat/CProjectileMng.h"

#include "game/items/CItem.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/units/combat/ItemModes.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"

#include <algorithm>
#include <cmath>

namespace {

// One unit as a computation sees it; the list is kept ascending by distance.
struct SCandidate
{
    float distance = 0.0f;   // hundreds of world units
    Vector3 position{0.0f, 0.0f, 0.0f};
    int unitId = -1;
    Vector3 direction{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float angle = 0.0f;   // off the line of fire (shots) or the angular size (explosions)
    float ratio = 0.0f;   // size / distance (shots)
    bool unhurt = true;
    SHitChance chance;
};

// One shared buffer serves both shot and explosion computations, so its capacity is reused between
// calls. Each user clears it first, and a computation started while another still walks the list
// would overwrite that one's candidates.
std::vector<SCandidate>& Candidates()
{
    static std::vector<SCandidate> list = [] {
        std::vector<SCandidate> l;
        l.reserve(20);
        return l;
    }();
    return list;
}

// The ascending order is what lets the occlusion loops look just at the entries before a unit to
// find what stands in front of it. Units at equal distance stay in the order they were added.
void InsertByDistance(std::vector<SCandidate>& list, const SCandidate& c)
{
    const auto at = std::upper_bound(list.begin(), list.end(), c.distance,
                                     [](float d, const SCandidate& e) { return d < e.distance; });
    list.insert(at, c);
}

// The candidates that count into the result list, ascending by unit id.
void FillResults(const std::vector<SCandidate>& list, std::vector<SHitChance>& results)
{
    results.clear();
    for (const SCandidate& c : list) {
        // The test uses the chance before occlusion, so a unit hidden completely behind others
        // still gets an entry. Written as a negated comparison, it also drops NaN. The intended
        // target stays in even at zero.
        if (!(c.chance.chanceToHit >= 0.01f) && !c.chance.target)
            continue;
        const auto at = std::upper_bound(results.begin(), results.end(), c.unitId,
                                         [](int id, const SHitChance& e) { return id < e.unitId; });
        results.insert(at, c.chance);
    }
}

// Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN. The
// snap also makes directions less than about 2.6 degrees apart count as exactly aligned, since
// acos(0.999) is about 0.045 radians.
float ClampedCos(float c)
{
    if (c > 0.999f)
        return 1.0f;
    if (c < -0.999f)
        return -1.0f;
    return c;
}

// Has to run before std::clamp, which passes NaN through unchanged. Infinity becomes 0 here too,
// not the upper limit.
float NumberOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// A unit's dodge: its skill factor of skill 5 while unhurt, else the factor of level 0.
float DodgeFactor(const CTactUnit& unit)
{
    return unit.IsUnhurt() ? unit.tactCharacter.GetSkillFactor(5, 2) : SkillFactor(0.0f, 2);
}

}   // namespace

namespace hitchance {

// Chance to hit a unit of size s standing on the line of fire at distance d, both in hundreds of
// world units. The term a * exp(-c * d) is the accuracy left at that distance, and s / (2d) is
// half the angular width of the unit.
float OnLine(float d, float s, float c, float a)
{
    if (!(d > 0.0f))
        return 0.0f;
    const float p = 1.0f - 1.0f / (1.0f + a * std::exp(-c * d) * s / (2.0f * d));
    return std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
}

// Chance that a shot aimed elsewhere hits a unit standing theta radians off the line, w being its
// angular width. q(x) is the share of shots that stray no more than x from the line.
float OffLine(float d, float s, float theta, float w, float c, float a)
{
    const float h = w * 0.5f;
    const float g = a * std::exp(-c * d);
    const float m = d * std::sin(theta);
    const auto q = [g](float x) { return 1.0f - 1.0f / (1.0f + g * x); };
    float p;
    // The line of fire misses the unit, so it gets the shots between its two edges, scaled by size
    // over sideways distance m. With d 10, s 1, w 0.1, theta 0.1 and g 10, q gives 0.6 and 0.333,
    // m is about 1, and the chance is about 0.033.
    if (theta > h) {
        if (!(m > 0.0f))
            return 0.0f;   // straight behind the shooter
        p = (q(theta + h) - q(theta - h)) * s / (8.0f * m);
    } else {
        // The line of fire passes through the unit. At theta 0, m is 0 and the size factor becomes
        // 1, so with w = s / d the result equals OnLine.
        p = q(theta + h) * s * s / (s * s + 4.0f * m * (m + s));
    }
    return std::clamp(NumberOr0(p), 0.0f, 1.0f);
}

// Turns range and accuracy percentages into the _A and _k that OnLine and OffLine take, adjusted
// for skill level and a recoil factor r. Input that gives no usable curve returns data as it came.
SAccuracyData AccuracyCurve(float level, const SAccuracyData& data, float r)
{
    if (data.range < 0.1f || !(r > 0.0f))
        return data;
    const float p = data.range * 0.01f;
    const float q = data.accuracy * 0.01f;
    const float t = level - 2.0f;
    // Level 2 is neutral: t is 0, so s and u are the item's own range and accuracy in hundreds.
    // Each level above it lengthens the range by 5 percent and shrinks the gap between the two
    // slightly.
    const float s = p * std::pow(1.05f, t);
    const float u = s + (q - p) * std::exp(-0.01f * t);
    if (!(s > 0.0f) || !(u > 0.0f) || u == s)
        return data;
    // Fits the curve so that, with r = 1, a unit of size 2 is hit with chance 0.5 at distance u
    // and 0.1 at distance s. For range 3000 and accuracy 1000 at level 2, s is 30, u is 10, k is
    // about 0.055 and _A about 17.3.
    const float k = std::log((0.05f * s) / (0.45f * u)) / (u - s);
    SAccuracyData out;
    out.range = 100.0f * s;
    out.accuracy = 100.0f * u;
    out._A = u * std::exp(k * u) * r;
    out._k = k / r;
    if (!std::isfinite(out._A) || !std::isfinite(out._k))
        return data;
    return out;
}

SAccuracyData WeaponAccuracy(const CItem& weapon)
{
    SAccuracyData a;
    GetModeAccuracyData(weapon, a);
    return a;
}

}   // namespace hitchance

// Sets just range and accuracy; _A and _k keep their defaults until AccuracyCurve works them out.
// An item that is not ranged, with no ranged item in its current mode, leaves out wholly at its
// defaults.
void GetModeAccuracyData(const CItem& item, SAccuracyData& out)
{
    out = SAccuracyData();
    const CItemModeEntry* mode = item.HasModes() ? item.GetModes().GetCurrentMode() : nullptr;
    // A mode can carry an item of its own, and when that one is ranged its figures replace those
    // of the item in hand.
    const CItem& fires = mode && mode->item && mode->item->IsRanged() ? *mode->item : item;
    if (fires.IsRanged()) {
        out.range = fires.GetRanged().GetRangePercent(false);
        out.accuracy = fires.GetRanged().GetAccuracyPercent(false);
    }
}

// Skill 15 or a missing shooter counts as level 3. The adjustments add up before the floor at 0:
// level 4 with body part 3, aim mode 1 and a burst gives 4 + 1 - 3 - 1 = 1.
float CUnitMng::ShotSkillLevel(const CTactUnit* shooter, int shootingSkill, int bodyPart, int aimMode, bool burst)
{
    float x = shootingSkill == 15 || !shooter ? 3.0f : float(shooter->tactCharacter.GetSkillLevel(shootingSkill));
    if (bodyPart == 3)
        x += 1.0f;
    if (aimMode == 1)
        x -= 3.0f;
    if (burst)
        x -= 1.0f;
    return std::max(x, 0.0f);
}

// Gathers the units by distance, gives the target its chance from OnLine and the others theirs
// from OffLine, then reduces each by the nearer units in the way. Returns the target's entry;
// results gets the list sorted by unit id. Both are rebuilt on each call.
SHitChance CUnitMng::ComputeHitChances(int shooterId, const Vector3& fromPos, int targetUnitId,
                                       const Vector3& targetPos, float targetSize, const SAccuracyData& accuracyData,
                                       int shootingSkill, int bodyPart, int aimMode, float recoilFactor, bool burst,
                                       bool includeUnseen, std::vector<SHitChance>& results) const
{
    const CTactUnit* shooter = GetUnit(shooterId);
    Vector3 shotLine;
    targetPos.Sub(shotLine, fromPos);
    const float shotLength = shotLine.Length();
    shotLine.Normalize();
    // Angular width of the target as seen from the firing point, in radians for small angles. It
    // is 0 when the aimed point is the firing point itself, which the occlusion step below handles
    // separately.
    const float v = shotLength > 0.0f ? (targetSize * 0.01f) / (shotLength * 0.01f) : 0.0f;
    const float crit = shooter ? shooter->tactCharacter.GetSkillFactor(12, 1) : 1.0f;
    const float level = ShotSkillLevel(shooter, shootingSkill, bodyPart, aimMode, burst);
    const SAccuracyData curve = hitchance::AccuracyCurve(level, accuracyData, recoilFactor);
    const float c = curve._k, a = curve._A;
    const int shooterSide = shooter ? shooter->GetSide() : -1;

    std::vector<SCandidate>& list = Candidates();
    list.clear();
    for (int id = 0; id < GetUnitCount(); ++id) {
        const CTactUnit* u = GetUnit(id);
        // The first empty id ends the scan, so the loop relies on unit ids having no gaps.
        if (!u)
            break;
        if (u->dead || !u->IsAlive() || id == shooterId)
            continue;
        // A unit skipped here gets no chance and also does not shield anyone behind it. If it is
        // the target, the returned entry stays at zero with its target flag false.
        if (!includeUnseen && !u->visibility.IsSeenBySide(shooterSide, CVisibilityManager::ANY_MODE))
            continue;
        SCandidate cand;
        cand.position = u->GetWorldPosition();
        cand.unitId = id;
        cand.unhurt = u->IsUnhurt();
        // Dodge works by making the unit a smaller mark: size 180 with a dodge factor of 1.2
        // counts as 1.5.
        cand.size = u->tactCharacter.GetEffectiveSize() * 0.01f / DodgeFactor(*u);
        if (bodyPart == 0)
            cand.size *= 0.15f;
        // A hurt bystander counts as a tenth of its size, while a hurt target keeps its full size.
        if (id != targetUnitId && !cand.unhurt)
            cand.size *= 0.1f;
        cand.position.Sub(cand.direction, fromPos);
        cand.distance = cand.direction.Length() * 0.01f;
        cand.direction.Normalize();
        cand.angle = std::acos(ClampedCos(cand.direction.Dot(shotLine)));
        // The huge ratio stands in for a unit at the firing point, where the division has no
        // result.
        cand.ratio = cand.distance > 0.0f ? cand.size / cand.distance : 1.0e6f;
        InsertByDistance(list, cand);
    }

    SHitChance out{targetUnitId, 0.0f, 0.0f, 0.0f, false};
    const bool shooterBlinded = shooter && shooter->auraManager.blinded.IsActive();
    for (size_t i = 0; i < list.size(); ++i) {
        SCandidate& cand = list[i];
        SHitChance& h = cand.chance;
        h.unitId = cand.unitId;
        if (cand.unitId != targetUnitId) {
            h.chanceToHit = hitchance::OffLine(cand.distance, cand.size, cand.angle, cand.ratio, c, a);
            h.third = 0.0f;
            h.target = false;
        } else {
            const CTactUnit* target = GetUnit(targetUnitId);
            h.chanceToHit = NumberOr0(hitchance::OnLine(cand.distance, cand.size, c, a));
            // A tenth of the hit chance times the skill factor: 0.6 with a factor of 1.5 gives
            // 0.09, halved to 0.045 for a shooter hostile to the player. Body parts 0, 1 and 2
            // replace this value further down.
            h.third = crit * h.chanceToHit * 0.1f;
            if (shooter && shooter->IsHostileToPlayer())
                h.third *= 0.5f;
            h.third = NumberOr0(h.third);
            if (target && target->auraManager.hitBonused.IsActive()) {
                const float f = target->auraManager.hitBonused.Sum();
                h.chanceToHit *= f;
                h.third *= f;
            }
            h.chanceToHit = std::clamp(NumberOr0(h.chanceToHit), 0.0f, 1.0f);
            h.third = std::max(NumberOr0(h.third), 0.0f);
            // Blindness takes away the chance on the target alone; bystanders keep their chance of
            // a stray hit.
            if (shooterBlinded)
                h.chanceToHit = h.third = 0.0f;
            h.target = true;
        }
        h.chanceToHitWithOcclusion = h.chanceToHit;
        float f = 1.0f;
        // Each nearer unit lets through a share 1 - l of the shots, and the shares multiply. The
        // overlap is measured against the line of fire, so a given nearer unit takes the same
        // share from everyone behind it.
        for (size_t j = 0; j < i; ++j) {
            const SCandidate& near = list[j];
            const float inner = 2.0f * near.angle;
            const float outer = near.ratio + v;
            float l = 0.0f;
            // Angles are doubled so that full widths can be compared. A unit 0.1 wide, 0.06 off
            // the line, before a target 0.06 wide gives outer 0.16 and inner 0.12, so l is 0.04 /
            // 0.12, a third. With v at 0 any overlap blocks completely.
            if (outer > inner)
                l = v > 0.0f ? std::min(1.0f, (outer - inner) / (2.0f * v)) : 1.0f;
            if (near.unitId != targetUnitId && !near.unhurt)
                l *= 0.1f;
            f *= 1.0f - l;
        }
        if (f >= 0.0f && f < 1.0f) {
            h.chanceToHitWithOcclusion = f * h.chanceToHit;
            h.third = f * h.third;
        }
        // For body part 0 a hit and the third value are the same event, so it takes the chance
        // after occlusion and must be set after that step.
        if (bodyPart == 0)
            h.third = h.chanceToHitWithOcclusion;
        else if (bodyPart == 1 || bodyPart == 2)
            h.third = 0.0f;
        if (cand.unitId == targetUnitId)
            out = h;
    }
    FillResults(list, results);
    return out;
}

// One free line out of four is enough, so a blast reaches over an obstacle that blocks the low
// line if a raised end, 150 units up, clears it.
bool CUnitMng::BlastLineFree(const Vector3& centre, const Vector3& point)
{
    const Vector3 high(centre.x, centre.y, centre.z + 150.0f);
    const Vector3 pointHigh(point.x, point.y, point.z + 150.0f);
    return CVisibilityManager::IsLineFree(centre, point, 8.0f) || CVisibilityManager::IsLineFree(high, point, 8.0f) ||
           CVisibilityManager::IsLineFree(high, pointHigh, 8.0f) ||
           CVisibilityManager::IsLineFree(centre, pointHigh, 8.0f);
}

// Uses data._k and data._A directly, without AccuracyCurve, so the caller must have filled them
// in. Unlike the shot computation, it takes in dead units and applies neither dodge nor
// visibility.
void CUnitMng::ComputeExplosionChances(const Vector3& centre, const SAccuracyData& data,
                                       std::vector<SHitChance>& results) const
{
    std::vector<SCandidate>& list = Candidates();
    list.clear();
    for (int id = 0; id < GetUnitCount(); ++id) {
        const CTactUnit* u = GetUnit(id);
        if (!u)
            break;
        SCandidate cand;
        cand.position = u->GetWorldPosition();
        cand.unitId = id;
        cand.size = u->tactCharacter.GetEffectiveSize() * 0.01f;
        cand.position.Sub(cand.direction, centre);
        cand.distance = cand.direction.Length() * 0.01f;
        // Within 50 world units of the centre the direction means little, so the angle stays 0.
        // Such a unit is hit with certainty and neither shields others nor is shielded.
        if (cand.distance >= 0.5f) {
            cand.direction.Normalize();
            cand.angle = std::atan2(cand.size, cand.distance);
        }
        InsertByDistance(list, cand);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        SCandidate& cand = list[i];
        SHitChance& h = cand.chance;
        h.unitId = cand.unitId;
        if (cand.distance < 0.5f) {
            h.chanceToHit = 1.0f;
            h.third = 0.0f;
        } else if (BlastLineFree(centre, cand.position)) {
            h.chanceToHit = hitchance::OnLine(cand.distance, cand.size, data._k, data._A);
            // The third value is the chance on a mark of one fiftieth of the unit's size.
            h.third = hitchance::OnLine(cand.distance, cand.size * 0.02f, data._k, data._A);
        } else {
            h.chanceToHit = h.third = 0.0f;
        }
        h.chanceToHitWithOcclusion = h.chanceToHit;
        h.target = false;
        if (cand.distance < 0.5f || !(cand.angle > 0.0f))
            continue;
        // Only the farthest of the nearer units that overlap this one decides.
        for (size_t j = 0; j < i; ++j) {
            const SCandidate& near = list[j];
            if (near.distance < 0.5f)
                continue;
            // The doubled separation is compared with the sum of both angular sizes. With sizes
            // 0.3 (near) and 0.2 (this unit) and directions 0.15 apart, between is 0.3, both is
            // 0.5 and l is 0.2 / 0.4, which halves the chance.
            const float between = 2.0f * std::acos(ClampedCos(cand.direction.Dot(near.direction)));
            const float both = near.angle + cand.angle;
            if (between < both) {
                const float l = std::min(1.0f, (both - between) / (2.0f * cand.angle));
                if (l > 0.0f)
                    h.chanceToHitWithOcclusion = (1.0f - l) * h.chanceToHit;
            }
        }
    }
    FillResults(list, results);
}

// The stored pointer takes precedence over the manager lookup. The result can be null, so callers
// have to check it.
CProjectileMng* CUnitMng::GetProjectileMng() const
{
    if (m_projectiles)
        return m_projectiles;
    return dynamic_cast<CProjectileMng*>(GetManager(TMS_PROJECTILE));
}

// Writes the chances of a planned attack onto the units, under the shooter's slot. Close combat
// shows certainty on the target and skips the projectile query.
void CUnitMng::PreviewShotChances(int shooterId, const Vector3& aimedPoint, int targetUnitId, bool queueing)
{
    CTactUnit* shooter = GetUnit(shooterId);
    CItem* weapon = shooter ? shooter->GetHandItem(2, queueing ? 1 : 0, false) : nullptr;
    if (!weapon)
        return;
    CTactUnit* target = GetUnit(targetUnitId);
    const int slot = shooter->GetSlot();
    if (weapon->HasModes() && IsCloseCombatMode(*weapon)) {
        if (target)
            target->SetChanceInfo(slot, 1.0f, 1.0f, true);
        return;
    }
    const SAccuracyData accuracy = hitchance::WeaponAccuracy(*weapon);
    const CItemWeapon* mode = weapon->HasModes() ? GetCurrentWeapon(*weapon) : nullptr;
    const float radius = mode ? mode->GetRadiusPercent(false) : 0.0f;
    // A shot the attack rules say cannot be made (the target unseen, no line of fire, no arc for
    // the throw, too far) shows no chances.
    {
        SActionQuery reachQuery;
        reachQuery.actor = shooter;
        reachQuery.planned = queueing ? 1 : 0;
        if (target)
            reachQuery.targetUnit = target;
        else
            reachQuery.targetPoint = &aimedPoint;
        SActionPrediction reach;
        // Codes 0 and 1 let the preview go on even though the reach check failed.
        if (!CheckActionReach(*weapon, reachQuery, reach) && reach.code != 0 && reach.code != 1)
            return;
    }
    const UnitPredictData* state = shooter->GetPredictData(queueing ? 1 : 0);
    const Vector3 from = shooter->GetFirePoint();
    const SFieldId fromField = state ? state->field : SFieldId();
    const SFieldId toField = target ? target->currentData->field : SFieldId();
    // The query holds the addresses of locals and of aimedPoint, so it must not be kept beyond
    // this call.
    CAttackQuery q;
    q.fromUnitId = shooterId;
    q.targetUnitId = targetUnitId;
    q.fromPos = &from;
    q.targetPos = &aimedPoint;
    q.fromField = fromField.IsSet() ? &fromField : nullptr;
    q.targetField = target ? &toField : nullptr;
    q.accuracyData = &accuracy;
    // Part 4 matches none of the special cases in ShotSkillLevel and ComputeHitChances.
    q.bodyPart = 4;
    q.blastRadius = &radius;
    q.recoil = weapon->IsRanged() ? std::max(0, int(weapon->GetRanged().GetRecoil(false))) : 0;
    q.roundCount = std::max(1, GetRoundsPerAttack(*weapon));
    q.shshooter = GetItemUsedSkill(*weapon, 0);
    static std::vector<SHitChance> results = [] {
        std::vector<SHitChance> l;
        l.reserve(10);
        return l;
    }();
    // The list is static and still holds the previous preview; without the clear, those chances
    // would be shown again when there is no projectile manager.
    results.clear();
    if (CProjectileMng* projectiles = GetProjectileMng())
        projectiles->EvaluateAttack(q, results);
    for (const SHitChance& h : results)
        if (CTactUnit* u = GetUnit(h.unitId))
            u->SetChanceInfo(slot, h.chanceToHitWithOcclusion, h.chanceToHit, h.target);
}
