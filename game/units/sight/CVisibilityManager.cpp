#include "game/units/sight/CVisibilityManager.h"

#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CSightIndex.h"
#include "olk/Random.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const ISightScene* g_sightScene = nullptr;
IUnitMarkerView* g_markerView = nullptr;
bool g_useIndex = true;
bool g_inUnitTick = false;
CViewManager* g_activeViews = nullptr;
uint32_t g_tableRandom = 1;

constexpr float FULL_CIRCLE = 6.28318f;
constexpr float PI = 3.14159265f;

constexpr uint32_t TABLE_RANDOM_MUL = 214013u;
constexpr uint32_t TABLE_RANDOM_ADD = 2531011u;

// The next draw of the table updates' shared generator: 0..32767.
int NextTableRandom()
{
    return olk::NextRand(g_tableRandom);
}

// Takes k draws at once: the generator's step x -> a x + c composed with itself by squaring, so a
// run of observers that only take their draw costs a few multiplications, not one step each.
void SkipTableRandom(size_t k)
{
    uint32_t a = TABLE_RANDOM_MUL, c = TABLE_RANDOM_ADD;
    uint32_t runA = 1u, runC = 0u;
    for (; k != 0; k >>= 1) {
        if (k & 1u) {
            runA = a * runA;
            runC = a * runC + c;
        }
        c = a * c + c;
        a = a * a;
    }
    g_tableRandom = runA * g_tableRandom + runC;
}

// The flagrancy kind a perception mode reads of its target.
int FlagrancyKind(int mode)
{
    static const int KINDS[7] = {1, 7, 4, 5, 1, 2, 3};
    return mode >= 0 && mode < 7 ? KINDS[mode] : 0;
}

Vector3 DirectionVector(int dir)
{
    constexpr float D = 0.70710677f;
    static const Vector3 DIRS[8] = {{0, 1, 0}, {D, D, 0}, {1, 0, 0}, {D, -D, 0},
                                    {0, -1, 0}, {-D, -D, 0}, {-1, 0, 0}, {-D, D, 0}};
    return DIRS[dir & 7];
}

// The angle between two directions in radians; 0 when either has no length (an observer standing
// on the point it looks at).
float AngleBetween(const Vector3& a, const Vector3& b)
{
    const float la = a.Length(), lb = b.Length();
    if (la <= 0.0f || lb <= 0.0f)
        return 0.0f;
    const float c = std::clamp(a.Dot(b) / (la * lb), -1.0f, 1.0f);
    float angle = std::acos(c);
    if (angle > PI)
        angle = 2.0f * PI - angle;
    return angle;
}

// 1 inside the full angle, 0 beyond the falloff, linear between; a falloff not beyond the full
// angle is a hard edge.
float ConeEdge(float angle, float full, float falloff)
{
    if (angle > falloff)
        return 0.0f;
    if (angle < full)
        return 1.0f;
    if (falloff <= full)
        return angle <= full ? 1.0f : 0.0f;
    return 1.0f - (angle - full) / (falloff - full);
}

Vector3 Raised(const Vector3& p, float dz)
{
    return Vector3(p.x, p.y, p.z + dz);
}

bool ValidSide(int side)
{
    return side >= 0 && side < SModeTable::SIDES;
}

SSeenByGroup* GroupEntry(std::vector<SSeenByGroup>& list, int index)
{
    return index >= 0 && index < int(list.size()) ? &list[size_t(index)] : nullptr;
}

const SSeenByGroup* GroupEntry(const std::vector<SSeenByGroup>& list, int index)
{
    return index >= 0 && index < int(list.size()) ? &list[size_t(index)] : nullptr;
}

// What one update of an owner's tables knows of its observers beside their views, in the unit
// list's order: the owner's sight points, each observer's line of sight to them (tested only when a
// score or a lingering sighting asks for it; the line tests are the costly part of perception), and
// what the eight tables read of an observer that cannot be perceiving the owner at all.
struct SObserverRef
{
    CTactUnit* unit = nullptr;
    int id = -1;
    int side = 6;
    int squad = -1;
    bool drawn = false;      // the observer's score takes a draw (not for an event unit's non-player observers)
    bool mayScore = true;    // false only when no mode can score above 0 (hurt, or beyond every range)
    int8_t lineOfSight = -1; // -1 not tested yet
};

struct SUpdateScratch
{
    Vector3 sight[2];
    // The observers' views by unit id, each taken from the unit at that place of the list; only
    // the entries of the observers of this update are current.
    std::vector<CVisibilityManager::SObserverView> views;
    std::vector<SObserverRef> observers;
    // The observers a table update must visit, by their place in `observers`: those that may score
    // and those with an entry that is not quiet (or named by a group). Every other one only takes
    // its draw, and runs of those are skipped with the draws taken at once.
    std::vector<int> visited;
    // The draws taken by the observers before each place in `observers`, and at the end all of
    // them (those of the observers left out of `observers` by the sight index included).
    std::vector<int> drawsBefore;
    // The places the sight index names, during an update.
    std::vector<int> near;
};

// The update running now (updates do not nest in practice; a nested one brings its own).
SUpdateScratch* g_update = nullptr;

// True when the entry has nothing left to change while its observer scores 0: not seen, no
// sighting running and no lost sight still lingering at tick t.
// The factor of an observer's perception skill, worked out again only when the skill's value
// changes (kept in the observer's own members).
float RangeFactor(const CTactCharacter& character, float& keptSkill, float& keptFactor, bool& known)
{
    const float skill = character.GetSkillValue(10);
    if (!known || std::bit_cast<uint32_t>(skill) != std::bit_cast<uint32_t>(keptSkill)) {
        keptSkill = skill;
        keptFactor = SkillFactor(skill, 0);
        known = true;
    }
    return keptFactor;
}

bool IsQuiet(const SSeenByUnit& entry, int32_t t)
{
    return !entry.visible && entry.fromTick >= VIS_TICK_INFINITE &&
           !(entry.lastSeen < VIS_TICK_INFINITE && t - entry.lastSeen < 60);
}

bool NamesObserver(const SSeenByGroup* group, int id)
{
    return group && group->visible && group->byUnit == id;
}

}   // namespace

bool CTactSceneSight::IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const
{
    if (!m_scene)
        return false;
    Vector3 point(0.0f, 0.0f, 0.0f);
    int index = -1;
    if (!m_scene->IntersectSegment(from, to, &point, &index))
        return false;
    hitDistance = from.Distance(point);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Construction, binding, the tick and the cache
// ---------------------------------------------------------------------------------------------

CVisibilityManager::CVisibilityManager(CTactUnit* owner) : m_owner(owner), m_tickCounter(olk::Rand() % 40)
{
}

void CVisibilityManager::Bind(CTactUnit* unit)
{
    m_owner = unit;
    ++m_tableEdits;
    forceUpdateCache = true;
    NoteChanged();
}

CUnitMng* CVisibilityManager::Units() const
{
    return m_owner ? m_owner->GetUnitMng() : nullptr;
}

void CVisibilityManager::Tick()
{
    if (!m_owner)
        return;
    // The owner's own tick may have moved it or changed its senses.
    CSightIndex::NoteTicked(m_owner->GetUnitMng(), m_owner->id);
    ++m_tickCounter;
    if (m_tickCounter % 28 == 0)
        UpdateCache();
    if ((m_owner->IsPlacedPlayerUnit() && m_tickCounter % 10 == 0) || m_tickCounter % 20 == 0) {
        // Tables not yet sized to the mission's units are sized before their first update.
        const CUnitMng* units = Units();
        if (units && int(enemyLoSTable.seenByUnits.size()) != units->GetUnitCount())
            ResetTables();
        // Within the manager's tick the sight index follows the units; an update asked for from
        // outside it looks at every unit.
        const bool outer = g_inUnitTick;
        g_inUnitTick = true;
        UpdateAllTables();
        g_inUnitTick = outer;
    }
}

void CVisibilityManager::FrameUpdate()
{
    if (forceUpdateCache)
        UpdateCache();
    if (!m_owner)
        return;
    // The marker turns with the game's own clock (its ticks and the part of the running one), so a
    // paused game holds it and a replay turns it alike; a clock that went back (a load) turns nothing.
    const uint32_t now = m_owner->GetAnimTime();
    if (m_frameStarted && now > m_lastFrameMs)
        markerRot -= 0.002f * float(now - m_lastFrameMs);
    m_lastFrameMs = now;
    m_frameStarted = true;
}

void CVisibilityManager::UpdateCache()
{
    forceUpdateCache = false;
    if (!m_owner || !m_owner->currentData)
        return;
    const CAtomicPlan* step = m_owner->placed ? m_owner->GetCurrentEntry() : nullptr;
    const SStance& stance = step ? step->stance : m_owner->currentData->stance;
    const Vector3 facing = stance.dir >= 0 ? DirectionVector(stance.dir) : cachedDirection;
    const Vector3 position = m_owner->GetModelPosition();
    const SFieldId& field = m_owner->currentData->field;

    const CUnitDetection& sight = m_owner->GetCharacter().GetDetectionRecord(0);
    float active, passive;
    if (stance.move == 0) {
        active = passive = FULL_CIRCLE;
    } else if (stance.move == 2) {
        active = sight.runAngleFull;
        passive = sight.walkAngleFalloff;
    } else {
        active = sight.walkAngleFull;
        passive = sight.walkAngleFalloff;
    }
    const bool placedNow = m_owner->placed;
    const bool alive = m_owner->IsAlive();
    const bool playerUnit = m_owner->IsPlacedPlayerUnit();

    const auto store = [this](auto& cached, const auto& value, bool differs) {
        if (differs) {
            cached = value;
            m_cacheChanged = true;
            NoteChanged();
        }
    };
    store(fogFieldId, field, !(fogFieldId.pId == field.pId && fogFieldId.x == field.x && fogFieldId.y == field.y));
    store(cachedPosition, position,
          position.x != cachedPosition.x || position.y != cachedPosition.y || position.z != cachedPosition.z);
    store(cachedDirection, facing,
          facing.x != cachedDirection.x || facing.y != cachedDirection.y || facing.z != cachedDirection.z);
    store(activeFOV, active, active != activeFOV);
    store(passiveFOV, passive, passive != passiveFOV);
    store(cachedPlaced, placedNow, placedNow != cachedPlaced);
    store(cachedLive, alive, alive != cachedLive);
    store(cachedUnderPlayerControl, playerUnit, playerUnit != cachedUnderPlayerControl);
}

void CVisibilityManager::ResetTables()
{
    if (!m_owner || !Units())
        return;
    const size_t count = size_t(Units()->GetUnitCount());
    ++m_tableEdits;
    NoteChanged();
    for (int m = 0; m <= MODES; ++m) {
        SModeTable& table = m < MODES ? modeTables[m] : enemyLoSTable;
        table.seenByUnits.resize(count);
        table.seenBySquads.resize(count);
        table.seenBySides.resize(SModeTable::SIDES);
        if (m_owner->id >= 0 && size_t(m_owner->id) < count)
            table.seenByUnits[size_t(m_owner->id)] = SSeenByUnit{0, 0, true};
        const SSeenByGroup self{true, m_owner->id, 0, 0};
        if (SSeenByGroup* g = GroupEntry(table.seenBySquads, m_owner->actSquad))
            *g = self;
        if (SSeenByGroup* g = GroupEntry(table.seenBySides, m_owner->GetSide()))
            *g = self;
    }
    // Which observers have an entry that is not quiet, or are named by a group entry, is read from
    // the tables as they stand (fresh entries are quiet), every squad's entry included: the next
    // update visits only those and the observers that may score, as after any update.
    m_awakeLook.assign(count, 1);
    RememberAwake(false, Units()->GetGameTick(), std::numeric_limits<int>::max(), count, nullptr);
}

void CVisibilityManager::SeedRandom(uint32_t seed)
{
    g_tableRandom = seed;
}

void CVisibilityManager::UseSightIndex(bool on)
{
    g_useIndex = on;
}

void CVisibilityManager::NoteChanged()
{
    if (m_owner)
        CSightIndex::NoteChanged(m_owner->GetUnitMng(), m_owner->id);
}

void CVisibilityManager::GetSightBounds(Vector3& eyes, float& slack, float& senseReach, float& losReach) const
{
    // The parts of the owner's view as an observer that bound its senses (its place and its range
    // factor; not its health or stance), as ObserverView works them out.
    eyes = cachedPosition;
    senseReach = losReach = 0.0f;
    if (!m_owner) {
        slack = Vector3(0.0f, 0.0f, 0.0f).Distance(cachedPosition);
        return;
    }
    slack = WorldPosition().Distance(cachedPosition);
    const float rangeFactor = RangeFactor(m_owner->tactCharacter, m_rangeSkill, m_rangeFactor, m_rangeFactorKnown);
    // The index reads every unit's bounds twice a round of the tick: the records are walked once,
    // up to the senses the character has.
    const std::vector<CUnitDetection>& records = m_owner->tactCharacter.viewPosibilities;
    const CUnitDetection* const rec = records.data();
    const size_t senses = std::min(records.size(), size_t(MODES));
    for (size_t mode = 0; mode < senses; ++mode) {
        if (!rec[mode].isAble)
            continue;
        const bool eyeSense = mode == 0 || mode == 2 || mode == 3 || mode == 4;
        const float r = std::fabs(rec[mode].range * rangeFactor) * (eyeSense ? 1.2f : 1.0f);
        // A reach that is not a number bounds nothing: the index takes the unit into every query.
        senseReach = std::isnan(r) ? r : std::max(senseReach, r);
        if (std::isnan(senseReach))
            break;
    }
    if (size_t(ENEMY_LOS) < records.size() && rec[ENEMY_LOS].isAble)
        losReach = std::fabs(rec[ENEMY_LOS].range);
}

void CVisibilityManager::UpdateAllTables()
{
    CUnitMng* units = Units();
    if (!m_owner || !m_owner->placed || !units)
        return;
    // Every observer's view of the owner is the same for all eight tables; so is whether it can
    // score at all. An observer that cannot, and whose entries are quiet, costs a table only its
    // draw.
    static SUpdateScratch shared;
    SUpdateScratch nested;
    SUpdateScratch& scratch = g_update ? nested : shared;
    SUpdateScratch* const outer = g_update;
    g_update = &scratch;
    scratch.observers.clear();
    m_target = TargetView();
    scratch.sight[0] = SightPoint(0);
    scratch.sight[1] = SightPoint(1);
    // The distances the scores measure run from the observer's eyes or world position to the
    // target's model, sight or world point: none is shorter than this spread below the distance
    // between eyes and model.
    const float targetSpread =
        std::max(m_target.sight.Distance(m_target.model), m_target.world.Distance(m_target.model));
    const auto mayScore = [this, targetSpread](const SObserverView& v) {
        if (!v.unit || !v.healthy)
            return false;
        // The farthest any of the observer's senses can score the owner at; an observer none of
        // whose senses can score (none able, or every range 0 for this target) scores 0 however
        // near it stands.
        bool any = false;
        float reach = 0.0f;
        const std::vector<CUnitDetection>& records = v.unit->tactCharacter.viewPosibilities;
        const auto able = [&records](int mode) { return size_t(mode) < records.size() && records[size_t(mode)].isAble; };
        if (m_target.stealth > 0.0f)
            for (int mode = 0; mode < MODES; ++mode) {
                if (!able(mode))
                    continue;
                const float r = records[size_t(mode)].range * v.rangeFactor * m_target.flagrancy[mode] / m_target.stealth;
                if (!(r > 0.0f) || !std::isfinite(r))
                    continue;
                const bool eyes = mode == 0 || mode == 2 || mode == 3 || mode == 4;
                reach = std::max(reach, eyes ? 1.2f * r : r);
                any = true;
            }
        if (able(ENEMY_LOS) && v.alive) {
            const float range = records[size_t(ENEMY_LOS)].range;
            if (!std::isfinite(range))
                return true;
            reach = std::max(reach, range);
            any = true;
        }
        if (!any)
            return false;
        const float lower = v.cached.Distance(m_target.model) - v.world.Distance(v.cached) - targetSpread;
        // A margin for the rounding of the distances.
        return !(lower > 0.0f) || lower <= reach * 1.001f + 1.0f;
    };
    // A view is taken only where it is read: for observers that are not hurt (only they can
    // score) and for those visited below.
    const std::vector<std::unique_ptr<CTactUnit>>& list = units->GetUnits();
    const size_t count = list.size();
    std::vector<SObserverView>& views = scratch.views;
    const auto takeView = [this, &list, &views](int id) {
        const CTactUnit* u = list[size_t(id)].get();
        if (u && u != m_owner && u->placed)
            views[size_t(id)] = u->visibility.ObserverView();
    };
    const auto judge = [&](SObserverRef& ref) {
        const CTactUnit* u = list[size_t(ref.id)].get();
        if (u && u != m_owner && u->placed && u->GetHealthState() == 0) {
            takeView(ref.id);
            ref.mayScore = mayScore(views[size_t(ref.id)]);
        } else {
            ref.mayScore = false;
        }
    };
    const int32_t t = units->GetGameTick();
    const uint32_t edits = m_tableEdits;
    // Which observers have an entry that is not quiet is known from the last update while nothing
    // else wrote the tables, the unit count is the same, the clock has not gone back and every
    // observer's squad entry was looked at.
    bool awakeKnown = m_awakeEdits == edits && m_awake.size() == count && t >= m_awakeTick;
    // The squads looked at: those of every placed unit (the sight index knows them all).
    CSightIndex* index = g_useIndex && g_inUnitTick && !m_owner->isEventUnit ? CSightIndex::For(*units) : nullptr;
    int squadLimit = std::max(0, m_owner->actSquad + 1);
    if (index)
        squadLimit = std::max(squadLimit, index->SquadLimit());

    // Through the index: only the observers that may score and those whose entries are not quiet
    // are looked at; the others (every placed unit but the owner, each taking one draw) are counted
    // from the index. It serves when every observer's entry is known, the tables are sized for every
    // unit and the target's senses' factor is finite.
    bool indexed = index && awakeKnown && squadLimit <= m_awakeSquads && m_owner->id >= 0 &&
                   m_owner->id < index->Size() && index->Entry(m_owner->id).placed;
    for (int m = 0; m <= MODES && indexed; ++m)
        indexed = (m < MODES ? modeTables[m] : enemyLoSTable).seenByUnits.size() >= count;
    float targetFactor = 0.0f;
    if (indexed && m_target.stealth > 0.0f)
        for (int mode = 0; mode < MODES; ++mode)
            targetFactor = std::max(targetFactor, std::fabs(m_target.flagrancy[mode] / m_target.stealth));
    indexed = indexed && std::isfinite(targetFactor);
    if (indexed) {
        std::vector<int>& near = scratch.near;
        near.clear();
        index->Query(m_target.model, targetSpread, targetFactor, near);
        // The awake ids, the list kept to those still awake.
        size_t kept = 0;
        for (int id : m_awakeIds) {
            if (m_awake[size_t(id)] & AWAKE) {
                m_awakeIds[kept++] = id;
                near.push_back(id);
            } else {
                m_awake[size_t(id)] = 0;
            }
        }
        m_awakeIds.resize(kept);
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        if (views.size() != count)
            views.resize(count);
        const int ownerPlace = m_owner->id;
        scratch.drawsBefore.clear();
        for (int place : near) {
            const CTactUnit* u = list[size_t(place)].get();
            const bool placed = u && u->placed;
            if (placed != index->Entry(place).placed) {
                indexed = false;   // placed or taken away unnoticed: every unit is looked at
                break;
            }
            if (!placed || place == ownerPlace)
                continue;
            SObserverRef ref;
            ref.unit = list[size_t(place)].get();
            ref.id = place;
            ref.side = ref.unit->GetSide();
            ref.squad = ref.unit->actSquad;
            ref.drawn = true;
            views[size_t(place)] = SObserverView{};
            judge(ref);
            scratch.observers.push_back(ref);
            scratch.drawsBefore.push_back(index->PlacedBefore(place) - int(ownerPlace < place));
        }
        if (indexed) {
            scratch.drawsBefore.push_back(index->PlacedCount() - 1);
        } else {
            scratch.observers.clear();
        }
    }
    if (!indexed) {
        views.assign(count, SObserverView{});
        for (const auto& ptr : list) {
            CTactUnit* e = ptr.get();
            if (!e || e == m_owner || !e->placed)
                continue;
            SObserverRef ref;
            ref.unit = e;
            ref.id = e->id;
            ref.side = e->GetSide();
            ref.squad = e->actSquad;
            ref.drawn = !m_owner->isEventUnit || e->IsPlayerControlled();
            scratch.observers.push_back(ref);
        }
        // The views are found by unit id.
        std::erase_if(scratch.observers,
                      [count](const SObserverRef& ref) { return ref.id < 0 || ref.id >= int(count); });
        for (SObserverRef& ref : scratch.observers)
            judge(ref);
        scratch.drawsBefore.assign(1, 0);
        for (SObserverRef& ref : scratch.observers) {
            scratch.drawsBefore.push_back(scratch.drawsBefore.back() + int(ref.drawn));
            squadLimit = std::max(squadLimit, ref.squad + 1);
        }
        awakeKnown = awakeKnown && squadLimit <= m_awakeSquads;
    }
    scratch.visited.clear();
    for (size_t place = 0; place < scratch.observers.size(); ++place) {
        const SObserverRef& ref = scratch.observers[place];
        if (!awakeKnown || ref.mayScore || (m_awake[size_t(ref.id)] & AWAKE)) {
            scratch.visited.push_back(int(place));
            if (!views[size_t(ref.id)].unit)
                takeView(ref.id);
        }
    }
    for (int m = 0; m < MODES; ++m)
        UpdateModeTable(modeTables[m], m, true, m);
    UpdateModeTable(enemyLoSTable, ENEMY_LOS, false, ENEMY_LOS);
    g_update = outer;
    if (m_tableEdits != edits)
        return;   // written during the update (a unit revealed itself): the next one visits all
    // Observers that were not visited only took their draws: their entries stayed quiet. The
    // others, and units that are not observers now (they are not placed), are looked at again;
    // through the index only the visited ones are (an entry of a unit that is not placed changes
    // only by a write to the tables, after which every unit is looked at).
    if (indexed && awakeKnown) {
        std::vector<int>& lookIds = scratch.near;
        lookIds.clear();
        for (int place : scratch.visited)
            lookIds.push_back(scratch.observers[size_t(place)].id);
        RememberAwake(true, t, squadLimit, count, &lookIds);
        return;
    }
    std::vector<uint8_t>& look = m_awakeLook;
    look.assign(count, indexed ? 0 : 1);
    if (awakeKnown) {
        for (const SObserverRef& ref : scratch.observers)
            look[size_t(ref.id)] = 0;
        for (int place : scratch.visited)
            look[size_t(scratch.observers[size_t(place)].id)] = 1;
    }
    RememberAwake(awakeKnown, t, squadLimit, count, nullptr);
}

void CVisibilityManager::SetAwake(size_t id, bool awake)
{
    uint8_t& flags = m_awake[id];
    if (!awake) {
        flags &= uint8_t(~AWAKE);
        return;
    }
    if (!(flags & LISTED))
        m_awakeIds.push_back(int(id));
    flags = AWAKE | LISTED;
}

void CVisibilityManager::RememberAwake(bool known, int32_t t, int squadLimit, size_t count,
                                       const std::vector<int>* lookIds)
{
    if (!known || m_awake.size() != count) {
        m_awake.assign(count, 0);
        m_awakeIds.clear();
    }
    const auto look = [this, t](size_t id) {
        bool awake = false;
        for (int m = 0; m <= MODES && !awake; ++m) {
            const std::vector<SSeenByUnit>& entries = (m < MODES ? modeTables[m] : enemyLoSTable).seenByUnits;
            awake = id < entries.size() && !IsQuiet(entries[id], t);
        }
        SetAwake(id, awake);
    };
    if (lookIds) {
        for (int id : *lookIds)
            if (id >= 0 && size_t(id) < count)
                look(size_t(id));
    } else {
        for (size_t id = 0; id < count && id < m_awakeLook.size(); ++id)
            if (m_awakeLook[id])
                look(id);
    }
    // Observers named by a group entry are visited too: their loss of sight moves the group on.
    for (int m = 0; m <= MODES; ++m) {
        const SModeTable& table = m < MODES ? modeTables[m] : enemyLoSTable;
        const auto mark = [this, count](const SSeenByGroup& g) {
            if (g.visible && g.byUnit >= 0 && size_t(g.byUnit) < count)
                SetAwake(size_t(g.byUnit), true);
        };
        for (const SSeenByGroup& g : table.seenBySides)
            mark(g);
        for (int squad = 0; squad < squadLimit && squad < int(table.seenBySquads.size()); ++squad)
            mark(table.seenBySquads[size_t(squad)]);
    }
    m_awakeEdits = m_tableEdits;
    m_awakeTick = t;
    m_awakeSquads = squadLimit;
}

int CVisibilityManager::PlayerSquad() const
{
    const CUnitMng* units = Units();
    if (!units)
        return -1;
    // The squads as the unit manager answers for them: the squad manager's when the game has one.
    for (int i = 0; const SUnitSquad* squad = units->GetSquadRecord(i); ++i)
        if (squad->playerControlled && squad->side == 0)
            return i;
    return -1;
}

Vector3 CVisibilityManager::SightPoint(int which) const
{
    if (!m_owner)
        return Vector3(0.0f, 0.0f, 0.0f);
    // The eyes and the chest of the present stance.
    const float h = m_owner->GetCharacter().GetCurrentEyeHeight();
    return Raised(m_owner->GetModelPosition(), which == 0 ? 0.9f * h : 0.5f * h);
}

void CVisibilityManager::AddSightingStat(const CTactUnit& observer, const CTactUnit& seen)
{
    // By tactical ids, the ones the statistics look their units up by.
    if (IUnitStatistics* statistics = CTactUnit::GetStatistics())
        statistics->Spotted(observer.id, seen.id);
}

void CVisibilityManager::OnSquadSighting(CTactUnit& e, int32_t t, bool announce, int tableIndex, bool requireUnhurt)
{
    CUnitMng* units = Units();
    if (!units || !e.IsPlayerControlled() || !m_owner->IsHostileToPlayer() || !m_owner->IsAlive() ||
        !m_owner->placed || IsSeenByPlayer(ANY_MODE))
        return;
    const int32_t last = LastSeenByPlayer(ANY_MODE);
    if (last >= VIS_TICK_INFINITE || t - last <= 150)
        return;
    AddSightingStat(e, *m_owner);
    if (!announce || (requireUnhurt && !m_owner->IsUnhurt()))
        return;
    units->LogUnitEvent("ENEMY_SPOTTED", {&e});
    e.newEnemy = m_owner->id;
    e.PlayExclamation(tableIndex == 1 ? 24 : 23, 1.0f, true, true);
}

void CVisibilityManager::UpdateModeTable(SModeTable& table, int scoringMode, bool announce, int tableIndex)
{
    CUnitMng* units = Units();
    if (!m_owner || !m_owner->placed || !units)
        return;
    if (!g_update)
        return;   // only within UpdateAllTables
    SUpdateScratch& scratch = *g_update;
    const int32_t t = units->GetGameTick();
    // The observer's line of sight to the owner's eyes or chest, tested once per update.
    const auto lineOfSight = [&scratch](SObserverRef& ref, const SObserverView& view) {
        if (ref.lineOfSight < 0)
            ref.lineOfSight =
                int8_t(LosToPoint(view.cached, scratch.sight[0]) || LosToPoint(view.cached, scratch.sight[1]));
        return ref.lineOfSight != 0;
    };
    // Observers not visited only take their draws: those are taken at once, up to the next visited
    // one. A table not sized for every unit is updated observer by observer.
    const bool skips = table.seenByUnits.size() >= scratch.views.size();
    const size_t places = skips ? scratch.visited.size() : scratch.observers.size();
    int consumed = 0;   // the draws of the observers up to the last one looked at
    for (size_t k = 0; k < places; ++k) {
        const int place = skips ? scratch.visited[k] : int(k);
        SObserverRef& ref = scratch.observers[size_t(place)];
        SkipTableRandom(size_t(scratch.drawsBefore[size_t(place)] - consumed));
        consumed = scratch.drawsBefore[size_t(place)] + int(ref.drawn);
        if (ref.id >= int(table.seenByUnits.size()))
            continue;   // the tables were not sized for this unit
        SSeenByUnit& unitEntry = table.seenByUnits[size_t(ref.id)];
        SSeenByGroup* sideEntry = ValidSide(ref.side) ? GroupEntry(table.seenBySides, ref.side) : nullptr;
        SSeenByGroup* squadEntry = GroupEntry(table.seenBySquads, ref.squad);
        // An observer that scores 0 changes a quiet entry in nothing: only its draw is taken.
        if (!ref.mayScore && IsQuiet(unitEntry, t) && !NamesObserver(sideEntry, ref.id) &&
            !NamesObserver(squadEntry, ref.id)) {
            if (ref.drawn)
                NextTableRandom();
            continue;
        }
        CTactUnit* e = ref.unit;
        const int side = ref.side;

        // An event unit is perceived by the player's units only. Without a line of sight an eye
        // mode scores 0, so the line is tested only when the score would otherwise be above 0.
        const SObserverView& view = scratch.views[size_t(ref.id)];
        bool seen = false;
        if (ref.drawn) {
            float score = ref.mayScore ? ScoreOf(scoringMode, view, m_target, true) : 0.0f;
            if (score > 0.0f && (scoringMode == 0 || scoringMode == 2 || scoringMode == 4) && !lineOfSight(ref, view))
                score = 0.0f;
            seen = score > float(NextTableRandom()) / 32768.0f;
        }
        unitEntry.visible = seen;
        if (seen) {
            if (unitEntry.fromTick >= VIS_TICK_INFINITE)
                unitEntry.fromTick = t;
            if (sideEntry) {
                sideEntry->visible = true;
                sideEntry->byUnit = e->id;
                if (sideEntry->fromTick >= VIS_TICK_INFINITE)
                    sideEntry->fromTick = t;
            }
            if (squadEntry) {
                if (squadEntry->fromTick >= VIS_TICK_INFINITE) {
                    OnSquadSighting(*e, t, announce, tableIndex, false);
                    squadEntry->fromTick = t;
                }
                squadEntry->visible = true;
                squadEntry->byUnit = e->id;
            }
            continue;
        }

        if (unitEntry.fromTick < VIS_TICK_INFINITE) {
            if (ref.drawn && lineOfSight(ref, view) && !e->dead) {
                unitEntry.visible = true;
            } else {
                unitEntry.fromTick = VIS_TICK_INFINITE;
                unitEntry.lastSeen = t;
            }
        }
        if (unitEntry.lastSeen < VIS_TICK_INFINITE && t - unitEntry.lastSeen < 60)
            unitEntry.visible = true;

        // A group seen through this observer falls back to the last of its units that still sees
        // the owner (the observer itself while its sight lingers).
        const auto lastVisibleOf = [&](auto&& member) {
            int found = -1;
            for (const auto& other : units->GetUnits())
                if (other && member(*other) && other->id < int(table.seenByUnits.size()) &&
                    table.seenByUnits[size_t(other->id)].visible)
                    found = other->id;
            return found;
        };
        if (sideEntry && sideEntry->visible && sideEntry->byUnit == e->id) {
            const int by = lastVisibleOf([&](const CTactUnit& u) { return u.GetSide() == side; });
            if (by < 0) {
                *sideEntry = SSeenByGroup{false, -1, VIS_TICK_INFINITE, t};
            } else {
                sideEntry->byUnit = by;
            }
        }
        if (squadEntry && squadEntry->visible && squadEntry->byUnit == e->id) {
            const int squad = e->actSquad;
            const int by = lastVisibleOf([&](const CTactUnit& u) { return u.actSquad == squad; });
            if (by < 0) {
                *squadEntry = SSeenByGroup{false, -1, VIS_TICK_INFINITE, t};
                if (m_owner->IsUnhurt() && m_owner->IsHostileToUnit(*e))
                    e->PlayExclamation(26, 1.0f, true, true);
            } else {
                squadEntry->byUnit = by;
            }
        }
    }
    SkipTableRandom(size_t(scratch.drawsBefore.back() - consumed));
}

// ---------------------------------------------------------------------------------------------
// Scoring
// ---------------------------------------------------------------------------------------------

float CVisibilityManager::ModeRange(int mode, const CTactUnit* target) const
{
    if (!m_owner)
        return 0.0f;
    const CUnitDetection& rec = m_owner->GetCharacter().GetDetectionRecord(mode);
    if (!rec.isAble)
        return 0.0f;
    float r = rec.range * m_owner->GetCharacter().GetSkillFactor(10, 0);
    if (target) {
        const float stealth = target->tactCharacter.GetSkillFactor(9, 0);
        if (!(stealth > 0.0f))
            return 0.0f;
        r = r * target->tactCharacter.GetFlagrancy(FlagrancyKind(mode)) / stealth;
    }
    return std::isfinite(r) ? r : 0.0f;
}

float CVisibilityManager::ConeFactor(int mode, const Vector3& direction) const
{
    if (!m_owner || !m_owner->currentData)
        return 1.0f;
    const CUnitDetection& rec = m_owner->GetCharacter().GetDetectionRecord(mode);
    const int move = m_owner->currentData->stance.move;
    if (!rec.HasAngle(move))
        return 1.0f;
    return ConeEdge(AngleBetween(cachedDirection, direction), rec.GetFullAngle(move), rec.GetFalloffAngle(move));
}

CVisibilityManager::SObserverView CVisibilityManager::ObserverView() const
{
    SObserverView v;
    v.unit = m_owner;
    v.cached = cachedPosition;
    v.facing = cachedDirection;
    if (!m_owner)
        return v;
    v.world = WorldPosition();
    v.healthy = m_owner->GetHealthState() == 0;
    v.alive = !m_owner->dead && m_owner->IsAlive();
    v.rangeFactor = RangeFactor(m_owner->tactCharacter, m_rangeSkill, m_rangeFactor, m_rangeFactorKnown);
    v.move = m_owner->currentData ? m_owner->currentData->stance.move : 0;
    return v;
}

CVisibilityManager::STargetView CVisibilityManager::TargetView() const
{
    STargetView t;
    if (!m_owner)
        return t;
    t.model = m_owner->GetModelPosition();
    t.world = WorldPosition();
    t.sight = SightPoint(0);
    t.stealth = m_owner->tactCharacter.GetSkillFactor(9, 0);
    for (int mode = 0; mode < MODES; ++mode)
        t.flagrancy[mode] = m_owner->tactCharacter.GetFlagrancy(FlagrancyKind(mode));
    return t;
}

Vector3 CVisibilityManager::WorldPosition() const
{
    // The field and footprint decide the world position; it is worked out again when they change.
    const UnitPredictData* d = m_owner ? m_owner->currentData.get() : nullptr;
    if (!d || !m_owner->placed)
        return Vector3(0.0f, 0.0f, 0.0f);
    if (!m_worldValid || !(m_worldField == d->field) || m_worldShape != d->shapeId) {
        m_worldPosition = m_owner->GetWorldPosition();
        m_worldField = d->field;
        m_worldShape = d->shapeId;
        m_worldValid = true;
    }
    return m_worldPosition;
}

float CVisibilityManager::ScoreOf(int mode, const SObserverView& e, const STargetView& t, bool lineOfSight)
{
    if (!e.unit || !e.healthy)
        return 0.0f;
    const CUnitDetection& rec = e.unit->tactCharacter.GetDetectionRecord(mode);
    if (!rec.isAble)
        return 0.0f;
    const bool eyes = mode == 0 || mode == 2 || mode == 3 || mode == 4;
    const Vector3& from = eyes ? e.cached : e.world;
    const Vector3& to = mode == 3 ? t.sight : (mode == 0 || mode == 2 || mode == 4) ? t.model : t.world;
    const float d = from.Distance(to);
    if (mode == ENEMY_LOS)
        return e.alive && d <= rec.range ? 1.0f : 0.0f;
    if (mode < 0 || mode >= MODES)
        return 0.0f;
    if ((mode == 0 || mode == 2 || mode == 4) && !lineOfSight)
        return 0.0f;
    if (!(t.stealth > 0.0f))
        return 0.0f;
    const float r = rec.range * e.rangeFactor * t.flagrancy[mode] / t.stealth;
    if (!(r > 0.0f) || !std::isfinite(r))
        return 0.0f;
    if (!eyes)
        return d <= r ? (r - d) / r : 0.0f;
    float f = d <= r ? 1.0f : d >= 1.2f * r ? 0.0f : 1.0f - (d - r) / (0.2f * r);
    if (rec.HasAngle(e.move) && f > 0.0f) {
        Vector3 dir;
        to.Sub(dir, from);
        f *= ConeEdge(AngleBetween(e.facing, dir), rec.GetFullAngle(e.move), rec.GetFalloffAngle(e.move));
    }
    return std::min(f, 1.0f);
}

float CVisibilityManager::Score(int mode, const CTactUnit& target, bool lineOfSight) const
{
    if (!m_owner)
        return 0.0f;
    return ScoreOf(mode, ObserverView(), target.visibility.TargetView(), lineOfSight);
}

float CVisibilityManager::GetPointVisibility(const Vector3& point) const
{
    if (!m_owner || m_owner->GetHealthState() != 0)
        return 0.0f;
    if (!m_owner->GetCharacter().GetDetectionRecord(0).isAble || !LosToPoint(cachedPosition, point))
        return 0.0f;
    const float r = ModeRange(0, nullptr);
    if (!(r > 0.0f))
        return 0.0f;
    const float d = cachedPosition.Distance(point);
    float f = d <= r ? 1.0f : d >= 1.2f * r ? 0.0f : 1.0f - (d - r) / (0.2f * r);
    Vector3 dir;
    point.Sub(dir, cachedPosition);
    const float a = AngleBetween(cachedDirection, dir);
    if (a > passiveFOV)
        return 0.0f;
    if (a >= activeFOV)
        f *= ConeEdge(a, activeFOV, passiveFOV);
    return std::min(f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

bool CVisibilityManager::IsSeenByUnit(int unitId, int mode) const
{
    const auto seen = [unitId](const SModeTable& t) {
        return unitId >= 0 && unitId < int(t.seenByUnits.size()) && t.seenByUnits[size_t(unitId)].visible;
    };
    if (mode == ANY_MODE)
        return std::any_of(modeTables, modeTables + MODES, seen);
    if (mode == ENEMY_LOS)
        return seen(enemyLoSTable);
    return mode >= 0 && mode < MODES && seen(modeTables[mode]);
}

bool CVisibilityManager::IsSeenBySquad(int squad, int mode) const
{
    const auto seen = [squad](const SModeTable& t) {
        const SSeenByGroup* g = GroupEntry(t.seenBySquads, squad);
        return g && g->visible;
    };
    if (mode == ANY_MODE)
        return std::any_of(modeTables, modeTables + MODES, seen);
    if (mode == ENEMY_LOS)
        return IsSeenByUnit(squad, ENEMY_LOS);
    return mode >= 0 && mode < MODES && seen(modeTables[mode]);
}

bool CVisibilityManager::IsSeenBySide(int side, int mode) const
{
    const auto seen = [side](const SModeTable& t) {
        const SSeenByGroup* g = ValidSide(side) ? GroupEntry(t.seenBySides, side) : nullptr;
        return g && g->visible;
    };
    if (mode == ANY_MODE)
        return std::any_of(modeTables, modeTables + MODES, seen);
    if (mode == ENEMY_LOS)
        return IsSeenByUnit(side, ENEMY_LOS);
    return mode >= 0 && mode < MODES && seen(modeTables[mode]);
}

int32_t CVisibilityManager::LastSeenBySquad(int squad, int mode) const
{
    if (mode == ANY_MODE) {
        int32_t best = 0;
        bool any = false;
        for (const SModeTable& t : modeTables)
            if (const SSeenByGroup* g = GroupEntry(t.seenBySquads, squad)) {
                best = any ? std::max(best, g->lastSeen) : g->lastSeen;
                any = true;
            }
        return any ? best : 0;
    }
    if (mode == ENEMY_LOS) {
        const auto& list = enemyLoSTable.seenByUnits;
        return squad >= 0 && squad < int(list.size()) ? list[size_t(squad)].lastSeen : 0;
    }
    if (mode < 0 || mode >= MODES)
        return 0;
    const SSeenByGroup* g = GroupEntry(modeTables[mode].seenBySquads, squad);
    return g ? g->lastSeen : 0;
}

bool CVisibilityManager::IsSeenByPlayer(int mode) const
{
    return IsSeenBySquad(PlayerSquad(), mode);
}

int32_t CVisibilityManager::LastSeenByPlayer(int mode) const
{
    return LastSeenBySquad(PlayerSquad(), mode);
}

int32_t CVisibilityManager::LatestSightingBySquad(int squad) const
{
    int32_t best = 0;
    for (const SModeTable& t : modeTables)
        if (const SSeenByGroup* g = GroupEntry(t.seenBySquads, squad))
            if (g->lastSeen < VIS_TICK_INFINITE)
                best = std::max(best, g->lastSeen);
    return best;
}

int CVisibilityManager::CountSeenLivingUnits(int relation) const
{
    const CUnitMng* units = Units();
    if (!units || !m_owner)
        return 0;
    int n = 0;
    for (const auto& u : units->GetUnits())
        if (u && u->IsAlive() && units->GetRelation(u->GetSide(), 0) == relation &&
            u->visibility.IsSeenByUnit(m_owner->id, ANY_MODE))
            ++n;
    return n;
}

CTactUnit* CVisibilityManager::WalkSeenUnits(int relation, int& cursor, int direction) const
{
    const CUnitMng* units = Units();
    if (!units || !m_owner || units->GetUnitCount() == 0)
        return nullptr;
    const int count = units->GetUnitCount();
    const auto qualifies = [&](const CTactUnit* u) {
        return u && u != m_owner && units->GetRelation(u->GetSide(), 0) == relation && u->IsAlive() &&
               u->visibility.IsSeenByUnit(m_owner->id, ANY_MODE);
    };
    const int start = ((cursor % count) + count) % count;
    for (int step = 1; step < count; ++step) {
        const int i = ((start + direction * step) % count + count) % count;
        if (qualifies(units->GetUnit(i))) {
            cursor = i;
            return units->GetUnit(i);
        }
    }
    // Back at the cursor: its own unit is the answer when it qualifies; the cursor stays.
    return qualifies(units->GetUnit(start)) ? units->GetUnit(start) : nullptr;
}

CTactUnit* CVisibilityManager::NextSeenUnit(int relation, int& cursor) const
{
    return WalkSeenUnits(relation, cursor, 1);
}

CTactUnit* CVisibilityManager::PrevSeenUnit(int relation, int& cursor) const
{
    return WalkSeenUnits(relation, cursor, -1);
}

void CVisibilityManager::RevealTo(CTactUnit& observer)
{
    CUnitMng* units = Units();
    if (!m_owner || !units)
        return;
    const int32_t t = units->GetGameTick();
    ++m_tableEdits;
    SModeTable& table = modeTables[0];
    if (observer.id >= 0 && observer.id < int(table.seenByUnits.size()))
        table.seenByUnits[size_t(observer.id)] = SSeenByUnit{t, t, true};
    const int side = observer.GetSide();
    if (SSeenByGroup* g = ValidSide(side) ? GroupEntry(table.seenBySides, side) : nullptr) {
        g->visible = true;
        g->byUnit = observer.id;
        if (g->fromTick >= VIS_TICK_INFINITE)
            g->fromTick = t;
    }
    if (SSeenByGroup* g = GroupEntry(table.seenBySquads, observer.actSquad)) {
        if (g->fromTick >= VIS_TICK_INFINITE) {
            OnSquadSighting(observer, t, true, 0, true);
            g->fromTick = t;
        }
        g->visible = true;
        g->byUnit = observer.id;
    }
}

// ---------------------------------------------------------------------------------------------
// The player's view of the owner
// ---------------------------------------------------------------------------------------------

void CVisibilityManager::SetMarkerView(IUnitMarkerView* view)
{
    g_markerView = view;
}

IUnitMarkerView* CVisibilityManager::GetMarkerView()
{
    return g_markerView;
}

void CVisibilityManager::UpdateMarker()
{
    if (!m_owner || !m_owner->placed)
        return;
    // Units set down after the last sizing (a swap of soldiers, a paused start) show what their
    // tables say only once the tables fit the mission's units: the owner then sees itself.
    if (const CUnitMng* units = Units(); units && int(enemyLoSTable.seenByUnits.size()) != units->GetUnitCount())
        ResetTables();
    const CViewManager* views = GetActiveViewManager();
    const int v = views ? views->actualMode : 0;
    const int ps = PlayerSquad();
    const int level = g_markerView ? g_markerView->GetVisibleLevel() : 0;
    int ownerLevel = 0;
    if (const CUnitMng* units = Units())
        if (const CPlatformMng* map = units->GetPlatforms())
            ownerLevel = std::max(0, map->GetPlatformLevel(m_owner->currentData->field.pId));
    const bool levelShown = level >= ownerLevel;
    const auto present = [&](int type, bool modelShown) {
        markerType = type;
        if (g_markerView)
            g_markerView->ShowMarker(*m_owner, type, modelShown, markerRot);
    };

    const int activeTable = v == 3 ? 2 : 0;
    if (IsSeenBySquad(ps, activeTable)) {
        present(2, levelShown);
        return;
    }
    if ((v == 4 && IsSeenByPlayer(4)) || (v == 5 && IsSeenByPlayer(3)) ||
        (g_markerView && g_markerView->IsShowingAllUnits()))
        return;
    const bool dead = m_owner->dead || !m_owner->IsAlive();
    // A marker stands already when the type is unchanged and the model is hidden: only its
    // rotation moves on, and the hint is not given again.
    const CStratUnit* strat = m_owner->GetStratUnit();
    const auto standing = [&](int type) { return markerType == type && strat && strat->IsModelHidden(); };
    if ((IsSeenBySquad(ps, 0) || IsSeenByPlayer(2) || IsSeenByPlayer(4) || IsSeenByPlayer(3)) && !dead &&
        levelShown) {
        const bool first = !standing(1);
        present(1, false);
        if (first && g_markerView)
            g_markerView->TriggerHint(16);
        return;
    }
    if (!IsSeenBySquad(ps, 1) && !IsSeenByPlayer(5) && !IsSeenByPlayer(6)) {
        present(2, false);
        return;
    }
    if (dead || !levelShown) {
        present(2, false);
        return;
    }
    const bool first = !standing(0);
    present(0, false);
    if (first && g_markerView)
        g_markerView->TriggerHint(16);
}

// ---------------------------------------------------------------------------------------------
// Line tests
// ---------------------------------------------------------------------------------------------

void CVisibilityManager::SetSightScene(const ISightScene* scene)
{
    g_sightScene = scene;
}

const ISightScene* CVisibilityManager::GetSightScene()
{
    return g_sightScene;
}

bool CVisibilityManager::LosToPoint(const Vector3& from, const Vector3& to)
{
    float h = 0.0f;
    return !g_sightScene || !g_sightScene->IntersectRay(from, to, h);
}

bool CVisibilityManager::IsLineFree(const Vector3& from, const Vector3& to, float tolerance)
{
    Vector3 dir;
    to.Sub(dir, from);
    const float length = dir.Length();
    if (!g_sightScene || length <= 0.0f)
        return true;
    dir.Scale(40000.0f / length);
    Vector3 end;
    from.Vec3Add(end, dir);
    float h = 40000.0f;
    if (!g_sightScene->IntersectRay(from, end, h))
        h = 40000.0f;
    return length <= h + tolerance;
}

bool CVisibilityManager::IsFireLineFree(const CPlatformMng& map, const SFieldId& fieldA, int shapeA, float heightA,
                                        const SFieldId& fieldB, int shapeB, float heightB)
{
    const Vector3 a = map.GetFootprintWorldPoint(fieldA, shapeA);
    const Vector3 b = map.GetFootprintWorldPoint(fieldB, shapeB);
    const float raises[6][2] = {{0.0f, 5.0f},
                                {heightA, 5.0f},
                                {heightA, heightB},
                                {0.0f, heightB},
                                {0.25f * heightA, 0.25f * heightB},
                                {0.75f * heightA, 0.75f * heightB}};
    for (const auto& r : raises)
        if (IsLineFree(Raised(a, r[0]), Raised(b, r[1]), 8.0f))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The view manager
// ---------------------------------------------------------------------------------------------

void SetActiveViewManager(CViewManager* views)
{
    g_activeViews = views;
}

CViewManager* GetActiveViewManager()
{
    return g_activeViews;
}

void CViewManager::Refresh()
{
    buttonVisibilityChanged = true;
    m_wantsHint = false;
    if (!m_programsEnabled) {
        buttonLoS = buttonEnemy = buttonInfra = buttonPsi = buttonNight = false;
        return;
    }
    buttonLoS = true;
    if (debugMode) {
        buttonEnemy = buttonInfra = buttonPsi = buttonNight = true;
    } else {
        const auto anyAble = [this](int mode) {
            if (!m_units)
                return false;
            for (const auto& u : m_units->GetUnits())
                if (u && u->IsPlacedPlayerUnit() && u->IsAlive() &&
                    u->tactCharacter.GetDetectionRecord(mode).isAble)
                    return true;
            return false;
        };
        buttonEnemy = anyAble(9);
        buttonInfra = anyAble(2);
        buttonPsi = anyAble(3);
        buttonNight = anyAble(4);
    }
    const int on = int(buttonLoS) + int(buttonEnemy) + int(buttonInfra) + int(buttonPsi) + int(buttonNight);
    m_wantsHint = on > 1;
}

void CViewManager::ToggleDebugMode()
{
    debugMode = !debugMode;
    Refresh();
}
