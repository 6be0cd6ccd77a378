// The path manager on floors built in code: step times, searches round walls, excluded fields and
// closed doors, the plans of other units, exploration, the radius flood and the nearest free field.
#include "game/map/paths/CPathMng.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "tests/game/map/PathTestWorld.h"
#include "tests/support/MDSTextStreams.h"
#include "libvorrel/core/MDSRecordFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using maptest::FloorWithClosed;
using maptest::PathEnd;
using maptest::PathWorld;

namespace {

// INF serves in two roles below: the arrival cost of a field the search has not reached, and the
// duration of a stay that has no end.
constexpr uint32_t INF = PATH_INFINITE;

// Fields lie 50 units apart, so with the default radius of 10 the target field is the one possible
// goal on a floor. Tests that accept a field nearby pass 120 or 350 instead.
SPathRequest Target(const SFieldId& field, float radius = 10.0f)
{
    SPathRequest r = SPathRequest::ForTarget(field);
    r.radius = radius;
    return r;
}

// Every step is allowed by the class word and the height bit of its start field, leads to the
// next step's start, and takes its time after its wait (the closing step may be lengthened).
void ExpectWellFormed(const CPlatformMng& mng, const std::vector<SPathStep>& path, const SFieldId& start,
                      uint32_t t0, uint32_t heightBit)
{
    // The field and the tick at which the next step has to begin; both are carried from step to
    // step, so a gap or a jump in the path shows at the step where it occurs.
    SFieldId at = start;
    uint32_t a = t0;
    for (size_t i = 0; i < path.size(); ++i) {
        const SPathStep& s = path[i];
        EXPECT_EQ(s.from, at) << "step " << i;
        // Footprint class 0 is fixed here and in the check of the next field, so this helper suits
        // walking units and not the prone move type, whose class depends on the direction.
        EXPECT_TRUE(mng.CanMoveInDirection(s.from, 0, heightBit, s.dir)) << "step " << i;
        SFieldId next;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(mng.GetNeighbourField(s.from, s.dir, next)) << "step " << i;
        EXPECT_TRUE(mng.IsPassable(next, 0, heightBit)) << "step " << i;
        if (i + 1 < path.size())
            EXPECT_EQ(s.arrival, a + uint32_t(s.waitTime) + uint32_t(s.stepTime)) << "step " << i;
        // The recorded arrival is taken over rather than the sum computed above, so one wrong step
        // time is reported once and does not make all later steps fail too.
        a = s.arrival;
        at = next;
    }
}

// The bit is 12 plus the ceiling class: class 3 gives bit 15 here, and class 2 gives the bit 14
// used for the prone unit further down.
constexpr uint32_t STANDING_BIT = 1u << 15;   // height 180: ceiling class 3

TEST(PathTicks, SumsSaturateAndDifferencesStopAtZero)
{
    // Adding to INF must leave it INF. If the sum wrapped round, an unreachable field would turn
    // into a very cheap one.
    EXPECT_EQ(TickSum(INF, 0), INF);
    EXPECT_EQ(TickSum(5, INF), INF);
    EXPECT_EQ(TickSum(INF - 3, 3), INF);
    // INF - 1 is the largest finite tick; the sum one line up reaches INF exactly and counts as
    // endless.
    EXPECT_EQ(TickSum(INF - 3, 2), INF - 1);
    // A plain unsigned 3 - 5 would wrap to a huge number, so the difference is held at zero. An
    // endless value stays endless whatever finite tick is taken from it.
    EXPECT_EQ(TickDifference(3, 5), 0u);
    EXPECT_EQ(TickDifference(INF, 5), INF);
    EXPECT_EQ(TickDifference(9, 5), 4u);
}

TEST(PathStepTimes, ByMoveTypeAndSpeed)
{
    PathWorld world({maptest::Floor(4, 4)});
    world.units.Add(1).speed = 12.0f;   // t = 1
    struct Case
    {
        int moveType;
        uint32_t orthogonal, diagonal;
    };
    // With t = 1 the base times are 15 for a straight and 21 for a diagonal step, divided by a
    // factor of the move type and rounded to the nearest tick. Type 2 divides by 2.5: 15 / 2.5 = 6
    // and 21 / 2.5 = 8.4, which gives 8. Type 4 divides by 0.5, hence 30 and 42.
    for (const Case& c : {Case{3, 15, 21}, Case{1, 12, 16}, Case{2, 6, 8}, Case{4, 30, 42}, Case{7, 15, 21}}) {
        EXPECT_EQ(world.path->GetOrthogonalStepTime(1, c.moveType), c.orthogonal) << c.moveType;
        EXPECT_EQ(world.path->GetDiagonalStepTime(1, c.moveType), c.diagonal) << c.moveType;
    }
    EXPECT_EQ(world.path->GetMoveEndTime(1), 12u);
    // Move type 2 steps off the start with divisor 1.3, later with 2.5.
    SSearchCell startCell, later;
    // A cell with an entry direction has been stepped into; a default cell has none and is treated
    // as the start of the path. That alone selects between the two divisors.
    later.entryDir = 2;
    // Even directions are straight and odd ones diagonal. From the start, 15 / 1.3 = 11.5 becomes
    // 12 and 21 / 1.3 = 16.2 becomes 16.
    EXPECT_EQ(CPathMng::GetStepTime(2, startCell, 2, 1.0f), 12u);
    EXPECT_EQ(CPathMng::GetStepTime(3, startCell, 2, 1.0f), 16u);
    EXPECT_EQ(CPathMng::GetStepTime(2, later, 2, 1.0f), 6u);
    EXPECT_EQ(CPathMng::GetStepTime(3, later, 2, 1.0f), 8u);
    // The last argument is t and scales the result: 2 x 15 = 30.
    EXPECT_EQ(CPathMng::GetStepTime(0, later, 3, 2.0f), 30u);
    // Whole fields per axis, z ignored: 2 fields in x, 0.98 in y.
    EXPECT_EQ(CPathMng::Heuristic(Vector3(0, 0, 0), Vector3(120, 49, 900), 15, 21), 30u);
    // 150 / 50 is 3 fields in x and 100 / 50 is 2 in y, with the sign ignored. Two diagonal steps
    // cover both axes and one straight step is left: 2 x 21 + 15 = 57.
    EXPECT_EQ(CPathMng::Heuristic(Vector3(0, 0, 0), Vector3(-150, 100, 0), 15, 21), 2u * 21 + 15);
}

// A class-0 footprint covers the unit's field, the next column in x and the row below. On a floor
// of 5 by 2 this rules out row 0 and column 4, and no way round or diagonal step remains, so the
// times are fully determined.
TEST(PathSearch, MoveTypeTwoStraightStepsCloseWithTheOpeningStepTime)
{
    // A one-row corridor for a class-0 footprint: the unit's fields are (0..3, 1).
    PathWorld world({maptest::Floor(5, 2)});
    world.units.Add(1);
    std::vector<SPathStep> path;
    ASSERT_TRUE(world.path->FindPath(SFieldId{0, 0, 1}, Target(SFieldId{0, 3, 1}), 100, path, 1, 2));
    ASSERT_EQ(path.size(), 3u);
    // From tick 100: the opening step takes 12, the middle one 6, and the closing one 12 where its
    // normal time would be 6.
    const uint32_t arrivals[3] = {112, 118, 130};
    const int32_t times[3] = {12, 6, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(path[size_t(i)].arrival, arrivals[i]) << i;
        EXPECT_EQ(path[size_t(i)].stepTime, times[i]) << i;
        // The longer closing step shows up in stepTime and not as a wait.
        EXPECT_EQ(path[size_t(i)].waitTime, 0) << i;
        EXPECT_EQ(path[size_t(i)].dir, 2) << i;
        EXPECT_EQ(path[size_t(i)].from, (SFieldId{0, i, 1})) << i;
    }
}

// With a single step the goal's predecessor is the start itself, so the same step is both the
// first and the last of the path.
TEST(PathSearch, AOneStepPathStartsOnTheStart)
{
    PathWorld world({maptest::Floor(5, 2)});
    world.units.Add(1);
    std::vector<SPathStep> path;
    ASSERT_TRUE(world.path->FindPath(SFieldId{0, 1, 1}, Target(SFieldId{0, 2, 1}), 40, path, 1, 3));
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].from, (SFieldId{0, 1, 1}));
    EXPECT_EQ(path[0].arrival, 40u + 0 + 15);
    EXPECT_EQ(path[0].dir, 2);
}

TEST(PathSearch, GoesRoundAWall)
{
    // A wall across x = 5..6 from y = 0 to y = 8; the gap is above it.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y <= 8; ++y)
        wall.push_back({5, y}), wall.push_back({6, y});
    PathWorld world({FloorWithClosed(12, 12, wall)});
    world.units.Add(1);
    std::vector<SPathStep> path;
    const SFieldId start{0, 1, 4}, target{0, 9, 4};
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    ExpectWellFormed(*world.mng, path, start, 0, STANDING_BIT);
    EXPECT_EQ(PathEnd(*world.mng, path), target);
    // Columns 1 to 9 are eight straight steps apart.
    EXPECT_GT(path.size(), 8u);   // longer than the straight line through the wall
    bool aboveWall = false;
    for (const SPathStep& s : path)
        aboveWall = aboveWall || s.from.y >= 9;
    EXPECT_TRUE(aboveWall);
    // Through the gap: the search is not a shortest-path search, but its ticks add up.
    EXPECT_GE(path.back().arrival, 15u * 8);
}

// The class is picked anew for each step: direction 2 along x means class 8. A path that is open
// to a walking unit can therefore be closed to a prone one.
TEST(PathSearch, AProneUnitStepsWithTheProneFootprintOfEachDirection)
{
    // Move type 4: the classes 6 + direction, the prone height (40: ceiling class 2) and steps of
    // t / 0.5 x 15 and x 21.
    PathWorld world({maptest::Floor(10, 8)});
    world.units.Add(1);
    std::vector<SPathStep> path;
    const SFieldId start{0, 3, 3}, target{0, 7, 3};
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 4));
    EXPECT_EQ(PathEnd(*world.mng, path), target);
    ASSERT_EQ(path.size(), 4u);
    // Arrivals run 30, 60, 90, 120. With no waits and no longer closing step, each arrival is just
    // the running sum.
    uint32_t a = 0;
    for (const SPathStep& s : path) {
        EXPECT_EQ(s.dir, 2);
        EXPECT_EQ(s.stepTime, 30);
        SFieldId to;
        ASSERT_TRUE(world.mng->GetNeighbourField(s.from, s.dir, to));
        EXPECT_TRUE(world.mng->IsPassable(to, 6 + s.dir, 1u << 14));
        a += 30;
        EXPECT_EQ(s.arrival, a);
    }
    // The prone footprint pointing along x does not fit against the far edge.
    EXPECT_FALSE(world.path->FindPath(start, Target(SFieldId{0, 9, 3}), 0, path, 1, 4));
}

TEST(PathSearch, FieldsArrivedAtAfterTheLimitAreNotExpanded)
{
    PathWorld world({maptest::Floor(14, 2)});
    world.units.Add(1);
    std::vector<SPathStep> path;
    const SFieldId start{0, 0, 1}, target{0, 10, 1};
    SPathRequest request = Target(target);
    // The limit is an absolute tick and not a duration, so it has to include the start tick: 100 +
    // 75 = 175.
    request.maxCost = 100 + 15 * 5;   // five steps from the start tick
    EXPECT_FALSE(world.path->FindPath(start, request, 100, path, 1, 3));
    // Field (5, 1) is reached at 175, exactly on the limit, and is still expanded, which gives (6,
    // 1) its cost of 190. That lies past the limit, so (6, 1) is not expanded and (7, 1) keeps
    // INF.
    EXPECT_EQ(world.mng->GetSearchCell(SFieldId{0, 6, 1}, nullptr)->cost, 100u + 15 * 6);
    EXPECT_EQ(world.mng->GetSearchCell(SFieldId{0, 7, 1}, nullptr)->cost, INF);
    request.maxCost = 100 + 15 * 9;   // the target's arrival itself may lie beyond the limit
    // Now the limit is 235. Field (9, 1) is reached at 235 and expanded, and the target is
    // accepted at 250.
    ASSERT_TRUE(world.path->FindPath(start, request, 100, path, 1, 3));
    EXPECT_EQ(path.back().arrival, 100u + 15 * 10);
}

TEST(PathSearch, AnInvalidTargetFailsAtOnce)
{
    PathWorld world({maptest::Floor(6, 6)});
    world.units.Add(1);
    // The path starts with one entry so that the test can see a failing call empty it.
    std::vector<SPathStep> path{SPathStep{}};
    EXPECT_FALSE(world.path->FindPath(SFieldId{0, 1, 1}, Target(SFieldId{3, 0, 0}), 0, path, 1, 3));
    EXPECT_TRUE(path.empty());
    // The platform exists here but column 9 is beyond its six columns; the call above names a
    // platform that does not exist, and the one below passes a default-constructed field.
    EXPECT_FALSE(world.path->FindPath(SFieldId{0, 1, 1}, Target(SFieldId{0, 9, 1}), 0, path, 1, 3));
    EXPECT_FALSE(world.path->FindPath(SFieldId{0, 1, 1}, Target(SFieldId{}), 0, path, 1, 3));
}

TEST(PathSearch, AnExcludedTargetIsNeverTheGoalAndBlockedExcludedFieldsAreNeverCrossed)
{
    PathWorld world({maptest::Floor(14, 8)});
    world.units.Add(1);
    std::vector<SPathStep> path;
    const SFieldId start{0, 1, 4}, target{0, 10, 4};

    // A radius of 350 is seven fields, which leaves room for another goal once the target and the
    // fields around it are ruled out.
    SPathRequest request = Target(target, 350.0f);
    request.excluded = {target};
    ASSERT_TRUE(world.path->FindPath(start, request, 0, path, 1, 3));
    std::vector<SFieldId> expanded{target};
    world.mng->ExpandFieldsByFootprint(expanded, 0);
    const SFieldId end = PathEnd(*world.mng, path);
    EXPECT_NE(end, target);
    // The exclusion is grown by the footprint: a unit may not end on any field from which its
    // footprint would touch the excluded one. FindField gives null for a field that is not in the
    // list.
    EXPECT_EQ(FindField(expanded, end), nullptr);
    EXPECT_LT(world.mng->GetFieldPosition(end).Distance(world.mng->GetFieldPosition(target)), 350.0f);

    // A band of excluded fields across the floor's middle, open only at the top rows.
    SPathRequest band = Target(target);
    for (int y = 0; y < 6; ++y)
        band.excluded.push_back(SFieldId{0, 6, y});
    ASSERT_TRUE(world.path->FindPath(start, band, 0, path, 1, 3));   // crossing is allowed
    bool crossed = false;
    std::vector<SFieldId> bandFields = band.excluded;
    std::sort(bandFields.begin(), bandFields.end());
    world.mng->ExpandFieldsByFootprint(bandFields, 0);
    for (const SPathStep& s : path)
        crossed = crossed || FindField(bandFields, s.from) != nullptr;
    // Without blockExcluded an excluded field is barred only as the goal; paths may still run over
    // it.
    EXPECT_TRUE(crossed);
    // Rows 6 and 7 are free of the band, and a footprint needs its own row and the one below, so
    // row 7 is the only one left for passing column 6.
    band.blockExcluded = 1;
    ASSERT_TRUE(world.path->FindPath(start, band, 0, path, 1, 3));
    EXPECT_EQ(PathEnd(*world.mng, path), target);
    for (const SPathStep& s : path)
        EXPECT_EQ(FindField(bandFields, s.from), nullptr) << s.from.x << "," << s.from.y;
    ExpectWellFormed(*world.mng, path, start, 0, STANDING_BIT);
}

TEST(PathSearch, AUnitOfHeightClassZeroExpandsNothing)
{
    PathWorld world({maptest::Floor(6, 6)});
    // The floor itself is open and the target two fields away, so the failure comes from the
    // height alone.
    world.units.Add(1).height = -5.0f;
    std::vector<SPathStep> path;
    EXPECT_FALSE(world.path->FindPath(SFieldId{0, 1, 1}, Target(SFieldId{0, 3, 1}), 0, path, 1, 3));
    SPathRequest explore;
    explore.noTarget = 1;
    // An exploration has no goal to miss, so it succeeds even though no step is possible. The
    // start is listed because it is reached without a step.
    ASSERT_TRUE(world.path->FindPath(SFieldId{0, 1, 1}, explore, 0, path, 1, 3));
    EXPECT_EQ(world.path->GetStandableFields(), (std::vector<SFieldId>{{0, 1, 1}}));
}

TEST(PathSearch, AClosedDoorStopsPlayerUnitsButNotAIUnits)
{
    PathWorld world({maptest::Floor(12, 6)});
    world.doors.doors.push_back({{SFieldId{0, 8, 3}}, false});
    auto& player = world.units.Add(1);
    player.squad = 0;
    auto& ai = world.units.Add(2);
    ai.squad = 1;
    ai.ai = true;
    ai.standing = player.standing = false;
    std::vector<SPathStep> path;
    const SFieldId start{0, 1, 3}, target{0, 8, 3};
    EXPECT_FALSE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    // The request is the same as the one that just failed; only the unit differs. The target is
    // the door's own field and the radius admits no other, so neither call can succeed beside the
    // door.
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 2, 3));
    EXPECT_EQ(PathEnd(*world.mng, path), target);
    // The open door lets the player through.
    world.doors.doors[0].open = true;
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    EXPECT_EQ(PathEnd(*world.mng, path), target);
}

// --- other units -----------------------------------------------------------------------------------

TEST(PathOccupancy, MaxWaitAgainstPlannedFootprints)
{
    // The second floor lies far off and has no link to the first, so a unit parked there is out of
    // the way of every field asked about.
    PathWorld world({maptest::Floor(10, 4), maptest::Floor(4, 4, Vector3(5000, 5000, 0))});
    const SFieldId f{0, 4, 2}, away{1, 1, 1}, next{0, 5, 2}, far{0, 8, 2};
    auto& b = world.units.Add(2);
    b.field = away;
    // Entries hold a start tick, a duration and a field. Unit 2 is on f during ticks 0 to 100 and
    // 160 to 200, and away otherwise.
    b.plan = {{0, 100, f, 0}, {100, 60, away, 0}, {160, 40, f, 0}, {200, INF, away, 0}};
    const std::vector<int> listed{2}, none;
    struct Case
    {
        const char* what;
        SFieldId field;
        uint32_t start, duration, expected;
    };
    // The result is the delay until the whole window fits. From 50 for 10 ticks, f is free at 100,
    // so 50. From 110 for 60 ticks the window would run into the stand at 160, so it moves to 200,
    // a delay of 90. An endless stay from 50 must outlast both stands: 150. The neighbour (5, 2)
    // shares column 5 with the footprint on f.
    for (const Case& c : {
             Case{"free field", far, 0, 10, 0},
             Case{"overlap waits for the entry's end", f, 50, 10, 50},
             Case{"a neighbour's footprint overlaps", next, 0, 10, 100},
             Case{"between the entries", f, 110, 20, 0},
             Case{"the window reaches the next entry", f, 110, 60, 90},
             Case{"infinite duration: the last overlapping entry's end", f, 50, INF, 150},
             Case{"after the last overlap", f, 200, INF, 0},
         })
        EXPECT_EQ(world.path->MaxWait(listed, 0, c.field, c.start, c.duration), c.expected) << c.what;
    // Only the units in the list count; unit 2 still stands on f at this tick.
    EXPECT_EQ(world.path->MaxWait(none, 0, f, 50, 10), 0u);
    // An endless entry on the field: never free.
    b.plan = {{0, INF, f, 0}};
    EXPECT_EQ(world.path->MaxWait(listed, 0, f, 50, 10), INF);
    // A plan that covers nothing: the unit stands on its field for ever.
    b.plan = {{500, 10, away, 0}};
    // The only entry begins at 500, so nothing in the plan covers tick 50, and the unit's current
    // field is used in its place.
    b.field = f;
    EXPECT_EQ(world.path->MaxWait(listed, 0, f, 50, 10), INF);
    EXPECT_EQ(world.path->MaxWait(listed, 0, far, 50, 10), 0u);
}

TEST(PathOccupancy, APlannedStandInTheCorridorMakesThePathWaitNeverOverlap)
{
    // A one-row corridor (unit fields (0..18, 1)) and a room far away where the other unit waits.
    PathWorld world({maptest::Floor(20, 2), maptest::Floor(4, 4, Vector3(5000, 5000, 0))});
    world.units.Add(1).squad = 3;
    auto& b = world.units.Add(2);
    b.squad = 3;   // the same squad: its plans count at every horizon
    const SFieldId room{1, 1, 1}, blocked{0, 7, 1};
    b.field = room;
    // Walking straight, the unit would step onto (6, 1) during ticks 75 to 90. That footprint
    // shares column 7 with the one on (7, 1), which is held from 60 to 160, so some waiting is
    // unavoidable.
    b.plan = {{0, 60, room, 0}, {60, 100, blocked, 0}, {160, INF, room, 0}};
    std::vector<SPathStep> path;
    const SFieldId start{0, 0, 1}, target{0, 12, 1};
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    EXPECT_EQ(PathEnd(*world.mng, path), target);
    ExpectWellFormed(*world.mng, path, start, 0, STANDING_BIT);
    int32_t waited = 0;
    const std::vector<int> other{2};
    for (const SPathStep& s : path) {
        waited += s.waitTime;
        SFieldId to;
        world.mng->GetNeighbourField(s.from, s.dir, to);
        // The arrival includes wait and step, so taking off the step time gives the tick at which
        // the unit leaves its field. The wait lies just before that tick.
        const uint32_t stepStart = s.arrival - uint32_t(s.stepTime);
        // The field being entered must be free for the whole step, and the field being left for
        // the whole wait. A wait on a field that someone else needs would be an overlap as well.
        EXPECT_EQ(world.path->MaxWait(other, 0, to, stepStart, uint32_t(s.stepTime)), 0u) << to.x;
        if (s.waitTime > 0)
            EXPECT_EQ(world.path->MaxWait(other, 0, s.from, stepStart - uint32_t(s.waitTime), uint32_t(s.waitTime)), 0u);
    }
    EXPECT_GT(waited, 0);
    // Twelve straight steps without a wait take 180 ticks.
    EXPECT_GT(path.back().arrival, 12u * 15);
    // Without the plan the corridor is walked straight.
    b.plan = {{0, INF, room, 0}};
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    EXPECT_EQ(path.back().arrival, 12u * 15);
}

TEST(PathOccupancy, AGoalTakenForEverIsPassedOverForAFreeOne)
{
    // The other unit (of the squad: it counts at every horizon) stands on the target for ever.
    PathWorld world({maptest::Floor(12, 4)});
    world.units.Add(1).squad = 2;
    auto& b = world.units.Add(2);
    b.squad = 2;
    const SFieldId start{0, 1, 1}, target{0, 6, 1};
    b.field = target;
    b.plan = {{0, INF, target, 0}};
    std::vector<SPathStep> path;
    // Any field one step from the target has a footprint that overlaps the one standing there. The
    // nearest free goals are two fields off, 100 units, which is why the radius is 120.
    ASSERT_TRUE(world.path->FindPath(start, Target(target, 120.0f), 0, path, 1, 3));
    const SFieldId end = PathEnd(*world.mng, path);
    EXPECT_NE(end, target);
    EXPECT_LT(world.mng->GetFieldPosition(end).Distance(world.mng->GetFieldPosition(target)), 120.0f);
    const std::vector<int> listed{2};
    // A goal has to stay free for good after the arrival, not just at the moment of it.
    EXPECT_EQ(world.path->MaxWait(listed, 0, end, path.back().arrival, INF), 0u);
    EXPECT_EQ(world.path->GetArrivalCost(target), INF);
    // Free again, the target itself is the goal.
    b.plan = {{0, INF, SFieldId{0, 10, 3}, 0}};
    // Unit 2's current field is still the target, but its plan covers every tick from 0 on and
    // takes precedence.
    ASSERT_TRUE(world.path->FindPath(start, Target(target, 120.0f), 0, path, 1, 3));
    EXPECT_EQ(PathEnd(*world.mng, path), target);
}

// --- exploration -----------------------------------------------------------------------------------

TEST(PathExploration, ListsEveryReachedFieldTheUnitCanStayOn)
{
    PathWorld world({maptest::Floor(6, 6)});
    world.units.Add(1).squad = 0;
    auto& b = world.units.Add(2);
    b.squad = 0;
    const SFieldId taken{0, 4, 4};
    b.field = taken;
    b.plan = {{0, INF, taken, 0}};
    SPathRequest explore;
    explore.noTarget = 1;
    // The path is not empty at first, so the test shows that exploring clears it.
    std::vector<SPathStep> path{SPathStep{}};
    const SFieldId start{0, 1, 1};
    ASSERT_TRUE(world.path->FindPath(start, explore, 10, path, 1, 3));
    EXPECT_TRUE(path.empty());
    std::set<SFieldId> standable(world.path->GetStandableFields().begin(), world.path->GetStandableFields().end());
    const std::vector<int> listed{2};
    int reached = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const SFieldId f{0, x, y};
            const uint32_t cost = world.mng->GetSearchCell(f, nullptr)->cost;
            // A field counts as standable if it was reached and can be held without end from the
            // tick of arrival. This works out the expected list independently of the manager's
            // own.
            const bool canStay = cost != INF && world.path->MaxWait(listed, 0, f, cost, INF) == 0;
            EXPECT_EQ(standable.count(f) == 1, canStay) << x << "," << y;
            EXPECT_EQ(world.path->GetArrivalCost(f), canStay ? cost : INF) << x << "," << y;
            reached += cost != INF;
        }
    // A class-0 footprint fits on columns 0 to 4 and rows 1 to 5, which makes 25 fields. Those
    // lost are columns 3 and 4 in rows 3 to 5.
    EXPECT_EQ(reached, 25 - 6);   // the six unit fields whose footprint meets the other one's are never entered
    EXPECT_EQ(standable.count(taken), 0u);
    // Costs are arrival ticks and include the start tick 10: one straight step gives 25, one
    // diagonal step 31. A field on an unknown platform gives INF.
    EXPECT_EQ(world.path->GetArrivalCost(start), 10u);
    EXPECT_EQ(world.path->GetArrivalCost(SFieldId{0, 2, 1}), 25u);
    EXPECT_EQ(world.path->GetArrivalCost(SFieldId{0, 2, 2}), 31u);
    EXPECT_EQ(world.path->GetArrivalCost(SFieldId{7, 2, 2}), INF);
}

// --- radius and nearest field -----------------------------------------------------------------------

TEST(PathRadius, FloodsTheFieldsWithinTheRadius)
{
    PathWorld world({maptest::Floor(20, 20)}, false);
    std::vector<Vector3> points;
    std::vector<SFieldId> fields;
    const SFieldId centre{0, 10, 10};
    struct Case
    {
        float radius;
        size_t count;
    };
    // Neighbours are 50 or 70.7 units away, so 75 takes in all eight and the centre. 101 adds the
    // four fields at exactly 100, while the next are at 111.8. With radius 0 the centre is still
    // listed.
    for (const Case& c : {Case{75.0f, 9}, Case{101.0f, 13}, Case{0.0f, 1}}) {
        // Both lists are reused between the cases, so the counts also show that a call replaces
        // their contents.
        world.path->GetFieldsInRadius(centre, c.radius, &points, &fields);
        EXPECT_EQ(fields.size(), c.count) << c.radius;
        EXPECT_EQ(points.size(), c.count) << c.radius;
        EXPECT_EQ(fields.front(), centre);
    }
    // Either output may be left out by passing null.
    world.path->GetFieldsInRadius(centre, 75.0f, nullptr, &fields);
    EXPECT_EQ(fields.size(), 9u);
    // Both lists still hold entries from the calls before, and an invalid centre must clear them.
    world.path->GetFieldsInRadius(SFieldId{4, 0, 0}, 75.0f, &points, &fields);
    EXPECT_TRUE(fields.empty());
    EXPECT_TRUE(points.empty());
}

TEST(PathRadius, AWideRadiusOnALargeFloorCompletes)
{
    PathWorld world({maptest::Floor(300, 300)}, false);
    std::vector<SFieldId> fields;
    const SFieldId centre{0, 150, 150};
    // The radius is 100 fields and the centre 150 from the edges, so the floor does not cut the
    // disc. Its size is about 3.14 x 100 x 100 = 31400 fields.
    world.path->GetFieldsInRadius(centre, 5000.0f, nullptr, &fields);
    size_t expected = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            expected += std::hypot(float(x - 150) * 50.0f, float(y - 150) * 50.0f) < 5000.0f;
    EXPECT_EQ(fields.size(), expected);
    // Guards the count above: the comparison would mean little if the expected number were small.
    EXPECT_GT(expected, 31000u);
}

TEST(PathNearest, TheFirstStandableFieldBreadthFirst)
{
    PathWorld world({maptest::Floor(6, 6)});
    world.units.Add(1);
    SFieldId out;
    const SFieldId start{0, 2, 2};
    ASSERT_TRUE(world.path->FindNearestFreeField(1, start, out));
    EXPECT_EQ(out, start);
    // The start and its direction-0 neighbour are taken: direction 1 comes next.
    world.units.taken = {start, SFieldId{0, 2, 3}};
    // Direction 0 is one row up and direction 1 one row up and one column on. The taken list
    // blocks just the fields it names: (3, 3) is accepted although its footprint overlaps one on
    // the start.
    ASSERT_TRUE(world.path->FindNearestFreeField(1, start, out));
    EXPECT_EQ(out, (SFieldId{0, 3, 3}));
    // All eight neighbours taken: the first of the second ring in breadth-first order.
    world.units.taken = {start};
    for (int d = 0; d < 8; ++d)
        world.units.taken.push_back(SFieldId{0, 2 + STEP_DX[d], 2 + STEP_DY[d]});
    // Taken fields cannot be the answer but are still passed through; otherwise the search would
    // end inside the ring.
    ASSERT_TRUE(world.path->FindNearestFreeField(1, start, out));
    EXPECT_EQ(out, (SFieldId{0, 2, 4}));   // from (2, 3) in direction 0
    // Nowhere to stand (class-0 fields need the row below and the column beside).
    world.units.taken.clear();
    // These loops take every field on which a class-0 footprint fits. Row 0 and column 5 are left
    // open but offer no room.
    for (int y = 1; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            world.units.taken.push_back(SFieldId{0, x, y});
    // Set to a field other than the start, so that the check below proves the failing call writes
    // the start into it.
    SFieldId none{0, 0, 0};
    EXPECT_FALSE(world.path->FindNearestFreeField(1, start, none));
    EXPECT_EQ(none, start);
}

TEST(PathFailures, NoSpeedOneFieldAndInvalidStartsFailWithoutHarm)
{
    PathWorld world({maptest::Floor(6, 6)});
    world.units.Add(1).speed = 0.0f;
    world.units.Add(2);
    std::vector<SPathStep> path;
    const SFieldId a{0, 1, 1}, b{0, 3, 1};
    // At speed 0 no step has a finite duration, so the search fails and the estimate is INF.
    EXPECT_FALSE(world.path->FindPath(a, Target(b), 0, path, 1, 3));
    EXPECT_EQ(world.path->EstimateTravelCost(1, 3, a, b, 0), INF);
    // Two straight steps of 15, given as a duration because the start tick is 0.
    EXPECT_EQ(world.path->EstimateTravelCost(2, 3, a, b, 0), 2u * 15);
    EXPECT_FALSE(world.path->FindPath(a, Target(b), 0, path, 9, 3));   // no such unit
    // An invalid start reads no search cell.
    EXPECT_FALSE(world.path->FindPath(SFieldId{5, 0, 0}, Target(b), 0, path, 2, 3));
    SFieldId out;
    EXPECT_FALSE(world.path->FindNearestFreeField(2, SFieldId{5, 0, 0}, out));
    EXPECT_EQ(out, (SFieldId{5, 0, 0}));
    // Unit 9 was never added, so the call fails although the field itself is valid.
    EXPECT_FALSE(world.path->FindNearestFreeField(9, a, out));

    // One field: no class-0 footprint fits and nothing lies beyond it.
    PathWorld one({maptest::Floor(1, 1)});
    one.units.Add(1);
    const SFieldId only{0, 0, 0};
    EXPECT_FALSE(one.path->FindNearestFreeField(1, only, out));
    EXPECT_EQ(out, only);
    EXPECT_FALSE(one.path->FindPath(only, Target(SFieldId{0, 1, 0}), 0, path, 1, 3));
    SPathRequest explore;
    explore.noTarget = 1;
    // Exploring succeeds from any existing start, even one where the footprint does not fit; it
    // merely finds no step to take.
    EXPECT_TRUE(one.path->FindPath(only, explore, 0, path, 1, 3));
    EXPECT_TRUE(path.empty());

    // No fields at all.
    PathWorld empty({});
    empty.units.Add(1);
    EXPECT_FALSE(empty.path->FindPath(only, Target(only), 0, path, 1, 3));
    // Exploring fails here, unlike on the single field above, because the start field itself does
    // not exist.
    EXPECT_FALSE(empty.path->FindPath(only, explore, 0, path, 1, 3));
    std::vector<SFieldId> fields;
    empty.path->GetFieldsInRadius(only, 100.0f, nullptr, &fields);
    EXPECT_TRUE(fields.empty());
    EXPECT_GT(empty.path->GetMemorySize(), 0);
}

TEST(PathRecords, TheManagerSavesAnEmptyRecordAndReportsItsSize)
{
    PathWorld world({maptest::Floor(10, 10)});
    // In these calls 14 writes the record and 13 reads it back; 0 is the result on success.
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(world.path->LoadSave(14, s, "PathMng", lsmState), 0); });
    EXPECT_NE(text.find("CPathMng"), std::string::npos);
    EXPECT_EQ(text.find("pId"), std::string::npos);
    mdstest::Reading in(text, true);
    EXPECT_EQ(world.path->LoadSave(13, &in.stream, "PathMng", lsmState), 0);
    // In template mode nothing at all is written.
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { world.path->LoadSave(14, s, "PathMng", lsmTemplate); }), "");
    const std::string memory = world.path->GetMemoryText(2);
    // The argument is the indent in spaces. Searching backwards from position 0 can match only at
    // the very beginning, so this is a prefix test.
    EXPECT_EQ(memory.rfind("  PathMng: ", 0), 0u);
    EXPECT_EQ(memory.back(), '\n');
    CPathMng loaded;   // the loader's manager has no map
    std::vector<SPathStep> path;
    EXPECT_FALSE(loaded.FindPath(SFieldId{0, 0, 0}, Target(SFieldId{0, 1, 0}), 0, path, 1, 3));
}

TEST(PathMarking, ToggledMarksLeavePlatformsOut)
{
    PathWorld world({maptest::Floor(6, 4), maptest::Floor(6, 4, Vector3(300, 0, 0))});
    SPlatformDef& a = world.mng->GetCreator().Platform(0);
    // Side 1 of platform 0 steps onto platform 1 row by row.
    a.sideLinks[1].assign(4, SFieldLink{});
    // The link names a field by its index, row times width plus column: y * 6 is column 0 of row y
    // on platform 1, and the y * 6 + 5 used for the way back is the last column on platform 0.
    for (int y = 0; y < 4; ++y)
        a.sideLinks[1][size_t(y)] = {1, y * 6, 1};
    SPlatformDef& b = world.mng->GetCreator().Platform(1);
    b.sideLinks[3].assign(4, SFieldLink{});
    for (int y = 0; y < 4; ++y)
        b.sideLinks[3][size_t(y)] = {0, y * 6 + 5, 1};
    // Both link tables have to be filled in before the flags are computed, and the flags before
    // the first search.
    world.mng->ComputeAllFieldFlags();
    world.units.Add(1);
    std::vector<SPathStep> path;
    const SFieldId start{0, 1, 2}, target{1, 3, 2};
    ASSERT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    world.path->ToggleMarking();
    EXPECT_EQ(world.path->GetCurrentMark(), 1);
    world.path->MarkPlatform(0);
    EXPECT_TRUE(world.path->IsPlatformMarked(0));
    EXPECT_FALSE(world.path->IsPlatformMarked(1));
    // While marking is on, a search keeps to platforms that carry the current mark. The target's
    // platform does not, so the path found a moment ago is gone until platform 1 is marked too.
    EXPECT_FALSE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    world.path->MarkPlatform(1);
    EXPECT_TRUE(world.path->FindPath(start, Target(target), 0, path, 1, 3));
    world.path->ToggleMarking();
    // -1 means that marking is off.
    EXPECT_EQ(world.path->GetCurrentMark(), -1);
    world.path->ToggleMarking();
    // The number goes up with each new marking, so marks set under 1 no longer match and need not
    // be cleared one by one.
    EXPECT_EQ(world.path->GetCurrentMark(), 2);   // a new mark: both platforms are left out again
    EXPECT_FALSE(world.path->IsPlatformMarked(1));
}

}   // namespace
