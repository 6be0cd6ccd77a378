// The path manager: timed searches over the platform manager's fields, the occupancy test, the radius
// flood and the nearest free field.
#include "game/map/paths/CPathMng.h"

#include "game/map/platforms/CPlatformMng.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The nearest-field search fills this queue once from front to back and does not wrap, so this is
// also the most fields one search can queue.
constexpr size_t NEAREST_QUEUE_SIZE = 100000;
// FindPath compares with a greater-than after counting the pass, so up to 21 passes run.
constexpr int MAX_PASSES = 20;
// Besides limiting the plan length, this ends the walk back in RebuildPath if the parents ever
// form a loop.
constexpr size_t MAX_PATH_STEPS = 1000;

// The move type's divisor of the step times.
float MoveDivisor(int moveType)
{
    // The divisor shortens the step, so a larger one means a faster move. With t = 1 a straight
    // step takes 15 ticks by default, 12 for type 1 (15 / 1.3 = 11.5), 6 for type 2 and 30 for
    // type 4.
    switch (moveType) {
    case 1: return 1.3f;
    case 2: return 2.5f;
    case 4: return 0.5f;
    default: return 1.0f;
    }
}

// Rounds half up and limits the result to 0 through PATH_INFINITE, so the conversion to an integer
// stays in range.
uint32_t RoundTicks(float value)
{
    const float rounded = value + 0.5f;
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(rounded > 0.0f))
        return 0;
    return rounded >= float(PATH_INFINITE) ? PATH_INFINITE : uint32_t(rounded);
}

// The breadth-first queue of the nearest-field search, shared by every manager of the program.
std::vector<SFieldId>& NearestQueue()
{
    // Allocated at the first call and kept afterwards. Old entries stay in it, so a search may
    // read only the slots it has written itself.
    static std::vector<SFieldId> queue(NEAREST_QUEUE_SIZE);
    return queue;
}

// The neighbours of a field in directions 0 to 7 whose search cell is not reached yet.
template <typename Visit>
void ForEachUnreachedNeighbour(CPlatformMng& map, const SFieldId& field, Visit visit)
{
    // A cost of PATH_INFINITE is what marks a cell as unreached. The visitor has to change the
    // cost of each field it accepts, or the same field is offered again from its other neighbours.
    for (int d = 0; d < 8; ++d) {
        SFieldId n;
        if (!map.GetNeighbourField(field, d, n))
            continue;
        if (SSearchCell* cell = map.GetSearchCell(n, nullptr); cell && cell->cost == PATH_INFINITE)
            visit(n, *cell);
    }
}

}   // namespace

// --- life cycle and reports ------------------------------------------------------------------------

CPathMng::CPathMng(CTactGame* game) : CTactMngBase(game)
{
    // The cast gives null when the slot holds no platform manager. Allocate accepts that and the
    // searches then fail.
    m_platforms = dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
    Allocate();
}

CPathMng::CPathMng(CTactGame* game, CPlatformMng* platforms) : CTactMngBase(game), m_platforms(platforms)
{
    Allocate();
}

CPathMng::CPathMng()
{
    Allocate();
}

// Sizes the search buffers from the fields of the platforms present at construction, so
// m_platforms must be set before the call. Without a map the count is 0 and the rings fall back to
// their minimum of two slots.
void CPathMng::Allocate()
{
    m_fieldCount = 0;
    if (m_platforms)
        for (int i = 0; i < m_platforms->GetPlatformCount(); ++i)
            if (const CPlatform* p = m_platforms->GetPlatform(i); p && p->def)
                m_fieldCount += size_t(p->def->width) * size_t(p->def->height);
    // The flood queue holds a frontier rather than the whole map, so it grows with the square root
    // of the field count: 10000 fields give (100 + 10) * 6.283, or 691 slots. GetFieldsInRadius
    // enlarges it when that is not enough.
    m_queue.Allocate(size_t((std::sqrt(double(m_fieldCount)) + 10.0) * 6.283185307179586));
    // One slot more than the fields: a ring of capacity C holds C - 1 entries.
    m_ringA.Allocate(m_fieldCount + 1);
    m_ringB.Allocate(m_fieldCount + 1);
    m_standable.reserve(100);
}

MemoryUsageReport& CPathMng::ReportMemory(MemoryUsageReport& report) const
{
    CTactMngBase::ReportMemory(report);
    report.Add(uint32_t(GetMemorySize()), "PathMng");
    return report;
}

// Counts the object and the slots of its three rings. The heap storage of the vectors and the
// shared nearest-field queue are left out.
int CPathMng::GetMemorySize() const
{
    const size_t size = sizeof(CPathMng) + m_queue.Capacity() * sizeof(SFieldId) +
                        (m_ringA.Capacity() + m_ringB.Capacity()) * sizeof(SSearchEntry);
    // Limited to the largest int so that the cast cannot turn negative.
    return int(std::min<size_t>(size, 0x7FFFFFFF));
}

std::string CPathMng::GetMemoryText(int indent) const
{
    char line[64];
    // The empty string padded to the indent width produces the leading spaces. A large indent is
    // cut off at the buffer size.
    std::snprintf(line, sizeof line, "%*sPathMng: %d\n", std::max(indent, 0), "", GetMemorySize());
    return line;
}

// --- step times ------------------------------------------------------------------------------------

bool CPathMng::UnitTime(int unitId, float& t) const
{
    if (!m_units || !m_units->HasUnit(unitId))
        return false;
    const float speed = m_units->GetSpeed(unitId);
    // A unit that cannot move (speed 0 from a save or a status effect) finds no path.
    if (!(speed > 0.0f))
        return false;
    // A speed of 4 gives t = 3, hence 45 ticks for a default straight step. On failure t is left
    // as it was, so callers must test the result first.
    t = 12.0f / speed;
    return true;
}

uint32_t CPathMng::GetOrthogonalStepTime(int unitId, int moveType) const
{
    float t = 0.0f;
    return UnitTime(unitId, t) ? RoundTicks(t / MoveDivisor(moveType) * 15.0f) : PATH_INFINITE;
}

uint32_t CPathMng::GetDiagonalStepTime(int unitId, int moveType) const
{
    float t = 0.0f;
    return UnitTime(unitId, t) ? RoundTicks(t / MoveDivisor(moveType) * 21.0f) : PATH_INFINITE;
}

// Odd directions are diagonal and cost 21 parts against 15 for the even, straight ones.
uint32_t CPathMng::GetStepTime(int direction, const SSearchCell& current, int moveType, float t)
{
    // A move of type 2 takes its first step at the divisor of type 1: with t = 1 the first
    // straight step costs 12 ticks and the later ones 6.
    const float m = moveType == 2 && current.entryDir == -1 ? 1.3f : MoveDivisor(moveType);
    return RoundTicks(t / m * ((direction & 1) ? 21.0f : 15.0f));
}

// Depends on the speed alone, not on the move type: t = 1 gives 12 ticks.
uint32_t CPathMng::GetMoveEndTime(int unitId) const
{
    float t = 0.0f;
    return UnitTime(unitId, t) ? RoundTicks(t * 12.0f) : PATH_INFINITE;
}

uint32_t CPathMng::Heuristic(const Vector3& p, const Vector3& q, uint32_t orthogonal, uint32_t diagonal)
{
    // One field is 50 world units wide, and the conversion below drops fractions: offsets of 170
    // and 60 become 3 and 1 fields.
    const double ax = std::fabs(double(p.x) - double(q.x)) * 0.02;
    const double ay = std::fabs(double(p.y) - double(q.y)) * 0.02;
    // Whole fields, held below the infinite tick so that no product can wrap.
    const uint64_t dx = uint64_t(std::min(ax, double(PATH_INFINITE)));
    const uint64_t dy = uint64_t(std::min(ay, double(PATH_INFINITE)));
    const uint64_t lo = std::min(dx, dy), hi = std::max(dx, dy);
    // The shorter axis is covered by diagonal steps and the rest by straight ones. For 3 by 1
    // fields at 15 and 21 ticks this is 21 + 2 * 15 = 51.
    const uint64_t sum = lo * diagonal + (hi - lo) * orthogonal;
    return sum >= PATH_INFINITE ? PATH_INFINITE : uint32_t(sum);
}

uint32_t CPathMng::EstimateTravelCost(int unitId, int moveType, const SFieldId& a, const SFieldId& b,
                                      int footprintClass) const
{
    float t = 0.0f;
    // The value of t is not used here; the call only checks that the unit exists and can move.
    if (!m_platforms || !UnitTime(unitId, t))
        return PATH_INFINITE;
    const int c = moveType == 4 ? 0 : footprintClass;
    // A pure distance estimate: obstacles and the plans of other units do not enter into it.
    return Heuristic(m_platforms->GetFootprintWorldPoint(a, c), m_platforms->GetFootprintWorldPoint(b, c),
                     GetOrthogonalStepTime(unitId, moveType), GetDiagonalStepTime(unitId, moveType));
}

// --- occupancy -------------------------------------------------------------------------------------

Vector3 CPathMng::Position(const SFieldId& field) const
{
    return m_platforms->GetFieldPosition(field);
}

// Raises the wait until a whole round over the units finds no further overlap, because each delay
// moves the window onto later plan entries. With start 100 and duration 15, an overlapping entry
// over 90 to 120 gives wait 20. The window is now 120 to 135, so an entry over 130 to 140 raises
// the wait to 40. The wait only grows, and only to the end of a plan entry.
uint32_t CPathMng::MaxWait(const std::vector<int>& units, int footprintClass, const SFieldId& field,
                           uint32_t startTick, uint32_t duration) const
{
    // With nobody to avoid, the field counts as free.
    if (units.empty() || !m_units || !m_platforms)
        return 0;
    const Vector3 at = Position(field);
    const uint32_t end = TickSum(startTick, duration);
    uint32_t wait = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int u : units) {
            // The lookup starts at the delayed tick, so entries that are over by then are skipped.
            const int first = m_units->FindPlanAt(u, TickSum(startTick, wait));
            if (first < 0) {
                // A plan that covers nothing: the unit stands where it is for ever.
                SFieldId place;
                int shape = 0;
                m_units->GetStandingPlace(u, place, shape);
                if (m_units->ShapeDistance(shape, Position(place), footprintClass, at) <= 0.0f)
                    return PATH_INFINITE;
                continue;
            }
            SPlanSpan entry;
            // Spans are half open: an entry that starts exactly when the window ends does not
            // count. An infinite duration keeps the end infinite, so all later entries of the plan
            // are tested too.
            for (int i = first; m_units->GetPlanEntry(u, i, entry) && entry.start < TickSum(end, wait); ++i) {
                // A distance of 0 counts as an overlap; only a real gap lets the entry pass.
                if (m_units->ShapeDistance(entry.shape, Position(entry.target), footprintClass, at) > 0.0f)
                    continue;
                const uint32_t h = TickSum(entry.start, entry.length);
                if (h >= PATH_INFINITE)
                    return PATH_INFINITE;
                // An entry that ends exactly at the start tick adds no wait.
                if (h >= startTick && h - startTick > wait) {
                    wait = h - startTick;
                    changed = true;
                }
            }
        }
    }
    return wait;
}

// --- radius and nearest field ----------------------------------------------------------------------

void CPathMng::GetFieldsInRadius(const SFieldId& centre, float radius, std::vector<Vector3>* points,
                                 std::vector<SFieldId>* fields)
{
    if (points || fields) {
        const double fieldsAcross = double(radius) * 0.02;
        const double estimate = fieldsAcross * fieldsAcross * 3.7699113341105632;
        // Only a reservation, limited to the number of fields on the map: radius 350 spans 7
        // fields and reserves 184 entries.
        const size_t reserve = size_t(std::clamp(estimate, 0.0, double(m_fieldCount)));
        if (points) {
            points->clear();
            points->reserve(reserve);
        }
        if (fields) {
            fields->clear();
            fields->reserve(reserve);
        }
    }
    // The lists are already cleared at this point, so an invalid centre returns them empty rather
    // than with old contents.
    m_queue.Clear();
    if (!m_platforms || !m_platforms->IsValidField(centre))
        return;
    m_platforms->ResetSearchCosts();
    m_queue.Push(centre);
    // Marks the centre as reached so that its neighbours do not list it again. It is listed
    // whatever the radius, even 0.
    m_platforms->GetSearchCell(centre, nullptr)->cost = 1;
    const Vector3 middle = Position(centre);
    if (points)
        points->push_back(middle);
    if (fields)
        fields->push_back(centre);
    while (!m_queue.IsEmpty()) {
        // The popped field is a temporary that lives until the whole call ends, so growing the
        // queue inside the visitor does not invalidate it.
        ForEachUnreachedNeighbour(*m_platforms, m_queue.Pop(), [&](const SFieldId& n, SSearchCell& cell) {
            const Vector3 p = Position(n);
            // A field exactly at the radius is left out. Its cost stays infinite, so it may be
            // measured again from another neighbour, and the flood does not pass through it.
            if (p.Distance(middle) >= radius)
                return;
            // A frontier wider than the queue grows it rather than losing fields.
            if (m_queue.IsFull())
                m_queue.Grow();
            m_queue.Push(n);
            cell.cost = 1;
            if (points)
                points->push_back(p);
            if (fields)
                fields->push_back(n);
        });
    }
}

// Tests fields in the order they were queued, so the result is nearest by number of steps, not by
// world distance. Like the radius flood it overwrites the costs of the last path search.
bool CPathMng::FindNearestFreeField(int unitId, const SFieldId& start, SFieldId& out)
{
    if (!m_units || !m_units->HasUnit(unitId))
        return false;
    out = start;
    if (!m_platforms || !m_platforms->IsValidField(start))
        return false;
    m_platforms->ResetSearchCosts();
    std::vector<SFieldId>& queue = NearestQueue();
    queue[0] = start;
    size_t read = 0, written = 1;
    // The search gives up as soon as the queue is full, even if some queued fields are still
    // untested.
    while (read < written && written < NEAREST_QUEUE_SIZE) {
        const SFieldId g = queue[read++];
        if (m_units->CanStandAt(unitId, g)) {
            out = g;
            return true;
        }
        ForEachUnreachedNeighbour(*m_platforms, g, [&](const SFieldId& n, SSearchCell& cell) {
            // Marked when queued rather than when tested, so a field enters the queue once.
            cell.cost = 0;
            // The loop condition is checked once per field, but one field can add up to eight
            // neighbours, so the limit is needed here as well.
            if (written < NEAREST_QUEUE_SIZE)
                queue[written++] = n;
        });
    }
    out = start;
    return false;
}

uint32_t CPathMng::GetArrivalCost(const SFieldId& field) const
{
    if (!m_platforms)
        return PATH_INFINITE;
    const SSearchCell* cell = m_platforms->GetSearchCell(field, nullptr);
    // FindPath sets the flag on fields where the unit can stay. The cost is read from the shared
    // cell, so it holds until another search resets the costs.
    return cell && cell->standFlag ? cell->cost : PATH_INFINITE;
}

// --- the search ------------------------------------------------------------------------------------

void CPathMng::SetTargetWeights(const SPathRequest& request, const std::vector<SFieldId>& excluded)
{
    std::vector<SFieldId> fields;
    GetFieldsInRadius(request.target, request.radius, nullptr, &fields);
    const Vector3 target = Position(request.target);
    for (const SFieldId& f : fields) {
        // A radius of 0 keeps the target itself (at weight 2) instead of dividing by zero.
        const float share = request.radius > 0.0f ? Position(f).Distance(target) / request.radius : 0.0f;
        m_platforms->GetSearchCell(f, nullptr)->goalWeight = 2.0f - share;
    }
    // Written after the weights so that an excluded field inside the radius loses its positive
    // weight.
    for (const SFieldId& f : excluded)
        if (SSearchCell* cell = m_platforms->GetSearchCell(f, nullptr))
            cell->goalWeight = -1.0f;
}

// Searches over arrival ticks in passes. Entries whose distance estimate lies within the bound are
// worked off in the current ring, the others wait in the next one, and the bound grows after each
// pass. A field may be reached again at a better tick; its older entry is then dropped because its
// cost no longer matches the cell. The parents left in the cells are turned into steps by
// RebuildPath.
bool CPathMng::FindPath(const SFieldId& start, const SPathRequest& request, uint32_t t0, std::vector<SPathStep>& out,
                        int unitId, int moveType)
{
    m_ringA.Clear();
    m_ringB.Clear();
    out.clear();
    m_standable.clear();
    const bool explore = request.noTarget != 0;
    CPlatformMng* map = m_platforms;
    if (!map || !map->IsValidField(start) || (!explore && !map->IsValidField(request.target)))
        return false;
    float t = 0.0f;
    if (!UnitTime(unitId, t))
        return false;
    const int k = m_units->GetPlannedShape(unitId);
    const int h = DistanceToRangeClass(m_units->GetStanceHeight(unitId, moveType == 4 ? 2 : 0));
    // Height classes 1 to 19 use bits 13 to 31 of the class word. Any other class gives 0, which
    // fails the test on each neighbour, so the unit cannot leave the start.
    const uint32_t heightBit = h > 0 && h < 20 ? 1u << (12 + h) : 0u;
    const uint32_t o = GetOrthogonalStepTime(unitId, moveType), g = GetDiagonalStepTime(unitId, moveType);
    const bool ai = m_units->IsAIControlled(unitId);

    const Vector3 ps = Position(start);
    const Vector3 pt = explore ? ps : Position(request.target);

    // The tick in this entry must equal the cost given to the start cell below, or the entry would
    // be dropped as outdated.
    m_ringA.Push(SSearchEntry{t0, start});
    map->ResetSearchCells();
    // A copy, since the list is sorted and enlarged here while the request stays unchanged.
    m_excluded = request.excluded;
    if (!explore) {
        if (!m_excluded.empty()) {
            std::sort(m_excluded.begin(), m_excluded.end());
            map->ExpandFieldsByFootprint(m_excluded, k);
        }
        SetTargetWeights(request, m_excluded);
        // Setting the weights left a cost of 1 on the fields round the target. Without this reset
        // they would look already reached and no step could enter them.
        map->ResetSearchCosts();
    }
    if (!ai) {
        map->BlockClosedDoors(k);
        // A cost of 0 blocks a field, because no arrival can be earlier.
        if (request.blockExcluded)
            map->SetSearchCellCosts(m_excluded, 0);
    }
    // The start is reached at t0 whatever blocked it (the costs were reset above, AI or not).
    map->GetSearchCell(start, nullptr)->cost = t0;

    // The occupancy lists: 0 near the start, the squad and relation 0; 1 the squad and relation 0;
    // 2 the squad; 3 none.
    for (auto& list : m_lists)
        list.clear();
    m_others.clear();
    m_units->GetStandingUnits(unitId, m_others);
    // The lists are nested: squad members are in all three, and friendly units in the first two.
    // Other units join only the first, when they are near the start.
    for (int other : m_others) {
        const bool squad = m_units->IsSameSquad(unitId, other);
        const bool friendly = squad || m_units->HasRelation0(unitId, other);
        if (friendly || m_units->IsNearShape(other, k, ps, 250.0f))
            m_lists[0].push_back(other);
        if (friendly)
            m_lists[1].push_back(other);
        if (squad)
            m_lists[2].push_back(other);
    }
    // Limits in ticks since the start. For a unit that is not AI-controlled the last limit is
    // infinite, so its squad is still considered however long the path gets and the empty list is
    // not used.
    const uint32_t t1 = ai ? 120 : 240, t2 = ai ? 240 : PATH_INFINITE;

    uint32_t bound = explore ? PATH_INFINITE : Heuristic(ps, pt, o, g);
    SFieldId goal;
    uint32_t bestEstimate = PATH_INFINITE;
    float bestWeight = 0.0f;
    int listIndex = 0;
    int pass = 0;
    bool overflow = false;
    CFieldRing<SSearchEntry>* current = &m_ringA;
    CFieldRing<SSearchEntry>* next = &m_ringB;
    const int mark = m_currentMark;

    for (;;) {
        while (!current->IsEmpty()) {
            const SSearchEntry entry = current->Pop();
            const uint32_t e = entry.cost;
            const SFieldId& gf = entry.field;
            SSearchCell& z = *map->GetSearchCell(gf, nullptr);
            if (e != z.cost)
                continue;   // a later entry improved the field
            // The prone footprint depends on the direction of entry: direction 3 gives class 9,
            // and the start, which has none, uses 5. Other moves keep the planned shape.
            const int n = moveType == 4 ? (z.entryDir == -1 ? 5 : z.entryDir + 6) : k;
            const uint32_t elapsed = TickDifference(e, t0);
            const std::vector<int>& list = m_lists[listIndex];
            if (explore) {
                // An infinite duration asks whether the unit could stay from its arrival on; a
                // wait of 0 means yes.
                if (MaxWait(list, n, gf, e, PATH_INFINITE) == 0) {
                    z.standFlag = 1;
                    m_standable.push_back(gf);
                }
            } else if (z.goalWeight > 0.0f) {
                // The chosen goal has been reached again at another tick. A plan that the former
                // arrival avoided may now overlap, so the choice is dropped if the unit can no
                // longer stay.
                if (gf == goal && MaxWait(list, n, gf, z.cost, PATH_INFINITE) != 0) {
                    goal = SFieldId{};
                    bestEstimate = PATH_INFINITE;
                    bestWeight = 0.0f;
                    z.standFlag = 0;
                }
                // Only a higher weight replaces the goal, so closeness to the target counts before
                // an earlier arrival.
                if (z.goalWeight > bestWeight && MaxWait(list, n, gf, e, PATH_INFINITE) == 0) {
                    goal = gf;
                    bestWeight = z.goalWeight;
                    const Vector3 pg = Position(gf);
                    // Distance left to the target counts four times. With 15 ticks a step and a
                    // target 5 fields away in a straight line, a goal one field short scores 60 +
                    // 4 * 15 = 120.
                    const uint64_t estimate = uint64_t(Heuristic(ps, pg, o, g)) + 4ull * Heuristic(pg, pt, o, g);
                    bestEstimate = estimate >= PATH_INFINITE ? PATH_INFINITE : uint32_t(estimate);
                    z.standFlag = 1;
                }
            }
            // Tested after the goal check, so a field beyond the limit can still become the goal
            // but leads no further.
            if (e > request.maxCost)
                continue;
            // The later the arrival, the fewer units are checked for the steps that follow.
            listIndex = elapsed <= 60 ? 0 : elapsed <= t1 ? 1 : elapsed <= t2 ? 2 : 3;
            const std::vector<int>& stepList = m_lists[listIndex];
            // Starts with a straight direction: an odd entry direction moves on to the next even
            // one, and 7 wraps to 0 through the mask below. An equal arrival without a wait does
            // not replace the one already found, so this order can settle ties.
            const int first = z.entryDir == -1 ? 0 : (z.entryDir & 1) ? z.entryDir + 1 : z.entryDir;
            for (int i = 0; i < 8; ++i) {
                const int q = (first + i) & 7;
                int c = k;
                SFieldId nf;
                if (moveType == 4) {
                    // A prone unit takes the footprint of the direction it is about to crawl in.
                    c = q + 6;
                    if (!map->GetNeighbourField(gf, q, nf))
                        continue;
                } else if (!map->CanMoveInDirection(gf, k, heightBit, q) || !map->GetNeighbourField(gf, q, nf)) {
                    continue;
                }
                const uint32_t word = map->GetClassWord(nf, c);
                if (!(word & CLASS_PASSABLE) || !(word & heightBit))
                    continue;
                int nMark = 0;
                SSearchCell& nc = *map->GetSearchCell(nf, &nMark);
                if (mark != -1 && nMark < mark)
                    break;   // a platform left out by the debug marking ends this field's steps
                const uint32_t v = GetStepTime(q, z, moveType, t);
                // A wait can only add ticks, so a step that is no better without one is dropped
                // before the costlier occupancy test.
                if (TickSum(e, v) >= nc.cost)
                    continue;
                const uint32_t w = MaxWait(stepList, c, nf, e, v);
                const uint32_t x = TickSum(TickSum(e, v), w);
                // A field that is never free is never reached (an arrival at infinity is no arrival).
                if (x > nc.cost || x >= PATH_INFINITE)
                    continue;
                // The wait is spent on the current field, so that field must itself stay free, in
                // the present footprint, for the whole wait.
                if (w > 0 && MaxWait(stepList, n, gf, e, w) != 0)
                    continue;
                const Vector3 pn = Position(nf);
                // Estimated length of a route from the start to the target through this field. It
                // only selects the ring; the arrival tick is what decides whether a field is
                // improved.
                const uint64_t f = uint64_t(explore ? 0u : Heuristic(pn, pt, o, g)) + Heuristic(ps, pn, o, g);
                nc.cost = x;
                nc.entryDir = q;
                nc.waitTime = int32_t(w);
                nc.stepTime = int32_t(v);
                nc.parent = gf;
                // An exploration has an infinite bound, so its entries all go to the current ring
                // and one pass is enough. When a ring is full, the entries left in the current one
                // are still worked off before the search ends.
                if (!(f > bound ? next : current)->Push(SSearchEntry{x, nf})) {
                    overflow = true;
                    break;
                }
            }
        }
        std::swap(current, next);
        ++pass;
        // Each pass admits detours four straight steps longer. In the example above the bound goes
        // from 75 to 135, and the goal estimate of 120 lies below it, so the search stops after
        // the first pass.
        bound = TickSum(bound, 4 * o);
        if (bestEstimate < bound || pass > MAX_PASSES || current->IsEmpty() || overflow)
            break;
    }

    out.clear();
    // An exploration succeeds even when no field was found to stay on; its result is the standable
    // list.
    if (explore)
        return true;
    if (!goal.IsSet())
        return false;
    return RebuildPath(start, goal, t0, out);
}

// Follows the parents from goal to start, reverses the steps and checks their times. A goal equal
// to the start gives an empty path and success.
bool CPathMng::RebuildPath(const SFieldId& start, const SFieldId& goal, uint32_t t0, std::vector<SPathStep>& out)
{
    out.clear();
    SFieldId at = goal;
    while (at != start) {
        const SSearchCell* cell = at.IsSet() ? m_platforms->GetSearchCell(at, nullptr) : nullptr;
        if (!cell || out.size() >= MAX_PATH_STEPS) {
            // An unset parent, or a path longer than the plans take.
            out.clear();
            return false;
        }
        SPathStep step;
        step.arrival = cell->cost;
        step.waitTime = cell->waitTime;
        step.stepTime = cell->stepTime;
        step.dir = cell->entryDir;
        step.from = cell->parent;
        out.push_back(step);
        at = cell->parent;
    }
    std::reverse(out.begin(), out.end());
    uint32_t a = t0;
    for (const SPathStep& step : out) {
        // A parent may have been improved after its child was recorded, and the child's times then
        // no longer fit. From tick 100, a wait of 5 and a step of 15 must arrive at 120; had the
        // parent moved 10 ticks earlier, 25 would remain instead of 15 and the path is rejected.
        const uint32_t taken = TickDifference(TickDifference(step.arrival, a), uint32_t(step.waitTime));
        if (taken != uint32_t(step.stepTime)) {
            out.clear();
            return false;
        }
        a = TickSum(TickSum(a, uint32_t(step.waitTime)), uint32_t(step.stepTime));
    }
    // Stretches a last step that is shorter than the first to the same length: after a first step
    // of 21 ticks, a last one of 15 becomes 21 and arrives 6 ticks later.
    if (!out.empty() && out.back().stepTime < out.front().stepTime) {
        SPathStep& last = out.back();
        last.arrival = TickSum(last.arrival, uint32_t(out.front().stepTime - last.stepTime));
        last.stepTime = out.front().stepTime;
    }
    return true;
}

// --- debug marking ---------------------------------------------------------------------------------

void CPathMng::ToggleMarking()
{
    // The counter is not reset when marking is switched off, so each new marking gets a higher
    // number and platforms from an earlier one fall below it.
    if (m_currentMark == -1)
        m_currentMark = ++m_markCounter;
    else
        m_currentMark = -1;
}

void CPathMng::MarkPlatform(int platform)
{
    if (CPlatform* p = m_platforms ? m_platforms->GetPlatform(platform) : nullptr)
        p->mark = m_currentMark;
}

bool CPathMng::IsPlatformMarked(int platform) const
{
    const CPlatform* p = m_platforms ? m_platforms->GetPlatform(platform) : nullptr;
    // While marking is off the current mark is -1, so a platform with any mark from -1 upwards
    // passes.
    return p && p->mark >= m_currentMark;
}
