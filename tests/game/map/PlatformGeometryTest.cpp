// Where fields lie, which field holds a point, neighbours through links and the quarter-turn
// transforms of platforms.
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using maptest::Floor;

namespace {

// Builds a turn about z: (xx, yx) is where the x axis goes and (xy, yy) where the y axis goes.
// Turn(0, 1, -1, 0) therefore sends (100, 0) to (0, 100).
Matrix4 Turn(float xx, float yx, float xy, float yy, Vector3 move = Vector3(0.0f, 0.0f, 0.0f))
{
    return Matrix4(xx, yx, 0, 0, xy, yy, 0, 0, 0, 0, 1, 0, move.x, move.y, move.z, 1);
}

TEST(PlatformGeometry, FieldPositionsFollowTheAxis)
{
    PlatformCreator creator;
    SPlatformDef floor = Floor(3, 2, Vector3(100, 200, 10));
    // Only field 4 is raised, so a wrong row or column would also show up as a z of 10 instead of
    // 10 + 7.
    floor.heights = {0, 0, 0, 0, 7, 0};
    creator.platforms.push_back(floor);
    SPlatformDef ladder = Floor(2, 4, Vector3(0, 0, 0));
    ladder.axis = 0;
    ladder.ladder = 1;
    creator.platforms.push_back(ladder);
    const Vector3 f = creator.GetFieldPosition(0, 4);   // (1, 1)
    EXPECT_FLOAT_EQ(f.x, 150.0f);
    EXPECT_FLOAT_EQ(f.y, 250.0f);
    EXPECT_FLOAT_EQ(f.z, 17.0f);
    // Field 5 in a ladder 2 wide is column 5 % 2 = 1 and row 5 / 2 = 2, giving y = 1 * 50 and z =
    // 2 * 25. The x of the start is kept, as the plane faces x.
    const Vector3 l = creator.GetFieldPosition(1, 5);   // (1, 2): columns along y, rows 25 up
    EXPECT_FLOAT_EQ(l.x, 0.0f);
    EXPECT_FLOAT_EQ(l.y, 50.0f);
    EXPECT_FLOAT_EQ(l.z, 50.0f);
}

TEST(PlatformGeometry, ThePointContainmentBorderHasAHalfThousandthTolerance)
{
    PlatformCreator creator;
    // The centres lie at 25 and 75 and a field reaches 25 beyond its centre, so the floor spans 0
    // to 100 on both axes.
    creator.platforms.push_back(Floor(2, 2, Vector3(25, 25, 0)));   // outer border at x = 0 and y = 0
    EXPECT_TRUE(creator.ContainsPoint(0, Vector3(-0.0005f, 10, 0)));
    EXPECT_FALSE(creator.ContainsPoint(0, Vector3(-0.001f, 10, 0)));
    EXPECT_TRUE(creator.ContainsPoint(0, Vector3(10, 100.0004f, 0)));
    EXPECT_FALSE(creator.ContainsPoint(0, Vector3(10, 100.001f, 0)));
    EXPECT_FALSE(creator.ContainsPoint(0, Vector3(10, 10, 0.001f)));   // off the plane without heights
}

TEST(PlatformGeometry, AFloorWithoutHeightsAnswersAtOnce)
{
    PlatformCreator creator;
    SPlatformDef raised = Floor(2, 2);
    // The raised floor lies 3 above the point and the second floor exactly at it, so the later
    // platform must win although both cover the point.
    raised.heights = {3, 3, 3, 3};
    creator.platforms.push_back(raised);
    creator.platforms.push_back(Floor(2, 2));
    SFieldPair out;
    ASSERT_TRUE(creator.FindField(Vector3(60, 10, 0), out));
    // x = 60 is nearest the centre at 50, column 1, and y = 10 is nearest row 0, which makes field
    // 1.
    EXPECT_EQ(out, (SFieldPair{1, 1}));
    // Now both floors lie at the point's height, and the lower index is the answer.
    creator.platforms[0].heights = {0, 0, 0, 0};
    ASSERT_TRUE(creator.FindField(Vector3(60, 10, 0), out));
    EXPECT_EQ(out, (SFieldPair{0, 1}));
    EXPECT_FALSE(creator.FindField(Vector3(500, 10, 0), out));
    // A failed search resets the result; the field found by the call before must not remain in it.
    EXPECT_EQ(out, (SFieldPair{-1, -1}));
}

// A broken list can give a platform a start beyond the float range: points on it (its own field
// positions included) find no field there rather than converting a NaN cell to an index.
TEST(PlatformGeometry, APlatformStartingAtInfinityHoldsNoField)
{
    const float inf = std::numeric_limits<float>::infinity();
    PlatformCreator creator;
    creator.platforms.push_back(Floor(3, 3, Vector3(25, inf, 20)));
    SFieldPair out;
    int quadrant = -1;
    // The first point gives infinity minus infinity, which is NaN; the other two give minus
    // infinity. NaN compares false with every number, so a check that only asks whether the point
    // is beyond a border would let it through.
    for (const Vector3& point : {Vector3(25, inf, 20), Vector3(25, 0, 20), Vector3(25, -inf, 20)}) {
        EXPECT_FALSE(creator.FindFieldQuadrant(point, out, quadrant));
        EXPECT_EQ(out, (SFieldPair{-1, -1}));
    }
}

TEST(PlatformGeometry, LadderRowsAreHalfAFieldApart)
{
    PlatformCreator creator;
    SPlatformDef ladder = Floor(1, 4, Vector3(0, 0, 0));
    ladder.axis = 0;
    ladder.ladder = 1;
    creator.platforms.push_back(ladder);
    SFieldPair out;
    // 20 / 25 = 0.8 is nearest row 1, while 10 / 25 = 0.4 below stays in row 0. With rows a full
    // 50 apart both points would be in row 0.
    ASSERT_TRUE(creator.FindField(Vector3(0, 0, 20), out));
    EXPECT_EQ(out.field, 1);
    ASSERT_TRUE(creator.FindField(Vector3(0, 0, 10), out));
    EXPECT_EQ(out.field, 0);
}

TEST(PlatformGeometry, QuadrantsAreRemappedByOrientation)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 2));
    SFieldPair out;
    int quadrant = -1;
    // The point is below the centre of field 0 on both axes, which is quadrant 2 on a floor; above
    // the centre on both axes is quadrant 1.
    ASSERT_TRUE(creator.FindFieldQuadrant(Vector3(-10, -10, 0), out, quadrant));
    EXPECT_EQ(quadrant, 2);
    ASSERT_TRUE(creator.FindFieldQuadrant(Vector3(10, 10, 0), out, quadrant));
    EXPECT_EQ(quadrant, 1);
    ASSERT_TRUE(creator.FindFieldQuadrant(Vector3(60, 60, 0), out, quadrant));   // last field, upper halves
    EXPECT_EQ(out.field, 3);
    EXPECT_EQ(quadrant, 1);
    // At y = 500 the wall is far from the floor, which ends at y = 75, so the search below can
    // only find the wall.
    SPlatformDef wall = Floor(2, 2, Vector3(0, 500, 0));
    wall.axis = 1;   // plane facing y, planeMinus clear: 0 <-> 2, 1 <-> 3
    creator.platforms.push_back(wall);
    ASSERT_TRUE(creator.FindFieldQuadrant(Vector3(-10, 500, -10), out, quadrant));
    EXPECT_EQ(out.platform, 1);
    // A point in the lower halves of both axes, like the first one on the floor, is 0 here instead
    // of 2.
    EXPECT_EQ(quadrant, 0);
}

// GetNeighbourField answers where a step leads and so needs a passable link; GetNeighbourLink
// returns the stored link even when it is no step.
TEST(PlatformGeometry, NeighboursGoThroughPassableLinksOnly)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 1));
    creator.platforms.push_back(Floor(1, 1, Vector3(100, 0, 0)));
    creator.platforms[0].sideLinks[1] = {{1, 0, 0}};
    // Between two fields of one platform no link array is needed; the arrays hold only the steps
    // across the outer sides.
    EXPECT_EQ(creator.GetNeighbourField(1, {0, 0}), (SFieldPair{0, 1}));
    EXPECT_EQ(creator.GetNeighbourField(1, {0, 1}), (SFieldPair{-1, -1}));
    EXPECT_EQ(creator.GetNeighbourLink(1, {0, 1}), (SFieldLink{1, 0, 0}));
    EXPECT_EQ(creator.GetNeighbourLink(3, {0, 0}), (SFieldLink{-1, -1, 0}));
    creator.platforms[0].sideLinks[1][0].passable = 1;
    EXPECT_EQ(creator.GetNeighbourField(1, {0, 1}), (SFieldPair{1, 0}));
}

TEST(PlatformGeometry, DiagonalLinksInsideAndAcrossASide)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(3, 3));
    // (1, 1) across side 0 (y - 1), then toward side 3 (x - 1) for set A, side 1 for set B.
    EXPECT_EQ(creator.GetDiagonalLink(0, false, {0, 4}), (SFieldLink{0, 0, 1}));
    EXPECT_EQ(creator.GetDiagonalLink(0, true, {0, 4}), (SFieldLink{0, 2, 1}));
    EXPECT_EQ(creator.GetDiagonalLink(0, false, {0, 1}), (SFieldLink{-1, -1, 0}));   // on side 0, no array
    // Field 1 is column 1 on side 0, so entry 1 is read. Its target, field 8 at (2, 2), is no real
    // neighbour of (1, 0), which proves the answer comes from the array and not from arithmetic.
    creator.platforms[0].diagLinksA[0] = {{-1, -1, 0}, {0, 8, 1}, {-1, -1, 0}};
    EXPECT_EQ(creator.GetDiagonalLink(0, false, {0, 1}), (SFieldLink{0, 8, 1}));
}

// An old field (x, y) lands at column 1 - y and row x of the new 2 x 3 floor, so its new number is
// 2 * x + 1 - y. Heights, start and side arrays must all be changed by the same rule.
TEST(PlatformGeometry, AQuarterTurnRelaysAFloor)
{
    PlatformCreator creator;
    SPlatformDef floor = Floor(3, 2, Vector3(100, 0, 0));
    floor.heights = {0, 1, 2, 3, 4, 5};
    // Two entries for the two rows of side 3 and three for the three columns of side 0: the
    // unequal lengths show whether an array went to a side of fitting length.
    floor.sideLinks[3] = {{-1, -1, 0}, {-1, -1, 0}};
    floor.sideLinks[0] = {{-1, -1, 0}, {-1, -1, 1}, {-1, -1, 0}};
    creator.platforms.push_back(floor);
    creator.TransformPlatform(0, Turn(0, 1, -1, 0));   // x turns toward y
    const SPlatformDef& p = creator.Platform(0);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 3);
    EXPECT_FLOAT_EQ(p.heights[0], 3.0f);   // the old field (0, 1)
    // New field 2 is row 1, column 0, which is the old (1, 1) with height 4.
    EXPECT_EQ(p.heights, (std::vector<float>{3, 0, 4, 1, 5, 2}));
    EXPECT_FLOAT_EQ(p.start.x, -50.0f);    // the turned start (0, 100) moved by -fs on x
    EXPECT_FLOAT_EQ(p.start.y, 100.0f);
    EXPECT_EQ(p.sideLinks[1].size(), 3u);  // the old side 0 is the new side 1
    EXPECT_EQ(p.sideLinks[1][1].passable, 1);
    // Each field keeps its world place.
    EXPECT_FLOAT_EQ(creator.GetFieldPosition(0, 0).x, -50.0f);
    EXPECT_FLOAT_EQ(creator.GetFieldPosition(0, 0).y, 100.0f);
}

TEST(PlatformGeometry, TwoHalfTurnsRestoreTheFloorAndTheIdentityChangesNothing)
{
    PlatformCreator creator;
    SPlatformDef floor = Floor(3, 2, Vector3(10, 20, 5));
    floor.heights = {0, 1, 2, 3, 4, 5};
    floor.ceilings = {1, 2, 3, 4, 5, 6};
    floor.sideLinks[0] = {{-1, -1, 0}, {-1, -1, 1}, {-1, -1, 0}};
    floor.sideLinks[1] = {{-1, -1, 1}, {-1, -1, 0}};
    creator.platforms.push_back(floor);
    // The identity goes first, while the floor is still as built, so it can be compared with the
    // original values directly.
    creator.TransformPlatform(0, Turn(1, 0, 0, 1));
    EXPECT_EQ(creator.Platform(0).heights, floor.heights);
    EXPECT_FLOAT_EQ(creator.Platform(0).start.x, 10.0f);
    creator.TransformPlatform(0, Turn(-1, 0, 0, -1));
    // A half turn sends (x, y) to (2 - x, 1 - y), which reverses the field numbers: 0 becomes 5
    // and 5 becomes 0.
    EXPECT_EQ(creator.Platform(0).heights, (std::vector<float>{5, 4, 3, 2, 1, 0}));
    creator.TransformPlatform(0, Turn(-1, 0, 0, -1));
    const SPlatformDef& p = creator.Platform(0);
    EXPECT_EQ(p.heights, floor.heights);
    EXPECT_EQ(p.ceilings, floor.ceilings);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(p.sideLinks[s], floor.sideLinks[s]) << "side " << s;
    // The far corner field (110, 70) becomes the start (-110, -70) after one half turn, and the
    // second brings the start back to (10, 20). The tolerance allows for rounding on the way.
    EXPECT_NEAR(p.start.x, 10.0f, 1e-3f);
    EXPECT_NEAR(p.start.y, 20.0f, 1e-3f);
}

// A link is held by one platform and names a field of another, so turning a platform must renumber
// the links that others hold into it as well as move its own side arrays.
TEST(PlatformGeometry, LinksFollowTheirTargetsThroughATransform)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(1, 1, Vector3(-50, 0, 0)));
    creator.platforms.push_back(Floor(3, 2));
    creator.platforms[0].sideLinks[1] = {{1, 3, 1}};   // to (0, 1) of the 3 x 2 floor
    const Matrix4 turn = Turn(0, 1, -1, 0);
    creator.TransformPlatform(0, turn);
    // This call changes platform 0 too: its link named field 3, which is another place once
    // platform 1 has been laid out anew.
    creator.TransformPlatform(1, turn);
    // The old (0, 1) is the new field 0 of the turned floor; the link moved from side 1 to side 2.
    EXPECT_EQ(creator.Platform(0).sideLinks[2], (LinkArray{{1, 0, 1}}));
}

TEST(PlatformGeometry, RangeClasses)
{
    // 25 and 300 still belong to the lower class, and 25.5 and 300.5 to the next one.
    // ScriptedUnits::CanStandAt shifts 1 by 12 plus this class, so a height of 200 tests bit 15,
    // and moving a limit changes which bit a unit needs.
    const std::pair<float, int> cases[] = {{-1, 0}, {25, 1}, {25.5f, 2}, {50, 2}, {150, 3}, {200, 3},
                                           {300, 4}, {300.5f, 5}};
    for (const auto& [distance, expected] : cases)
        EXPECT_EQ(DistanceToRangeClass(distance), expected) << distance;
}

TEST(PlatformGeometry, BoundsCoverHalfAFieldBeyondTheCentres)
{
    SPlatformDef floor = Floor(2, 3, Vector3(0, 0, 10));
    // The lowest and highest fields are the first and the last, so the z range must come from all
    // heights: 10 - 2 = 8 to 10 + 4 = 14. The half field of margin is added along the plane only,
    // as in y: 100 + 25 = 125.
    floor.heights = {-2, 0, 0, 0, 0, 4};
    floor.UpdateBounds(50.0f);
    EXPECT_FLOAT_EQ(floor.bounds.min.x, -25.0f);
    EXPECT_FLOAT_EQ(floor.bounds.max.x, 75.0f);
    EXPECT_FLOAT_EQ(floor.bounds.max.y, 125.0f);
    EXPECT_FLOAT_EQ(floor.bounds.min.z, 8.0f);
    EXPECT_FLOAT_EQ(floor.bounds.max.z, 14.0f);
}

}   // namespace
