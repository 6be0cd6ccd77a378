/*
 * Pins down how 2D lines, given as a start (x, y) and a direction (dx, dy), meet other lines and
 * circles. Intersect works on whole lines and reports parameters in units of each direction: s for
 * the line it is called on, t for the other. Its result is 0 for no meeting, 1 for one point and 2
 * for collinear lines. The circle calls return a count of points instead, so 2 means something
 * different there. Tables of worked cases drive most checks, and the expected values come from
 * plain geometry.
 */
#include "libvorrel/core/math/Line2D.h"
#include "libvorrel/core/math/Vector3.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cmath>

TEST(Line2D, IntersectCases)
{
    struct Case { Line2D a; Line2D b; int result; float s; float t; Vector2 point; };
    // s and t are not limited to 0..1. In the third case the start (0, 2) of the other line lies
    // two directions ahead, so s = 2 and t = 0. In the fifth, the end (0, 3) of the other is
    // nearest to the start (0, 5), so s = -2 and t = 1. Directions as short as (0.05, 0.05) make
    // the line a point.
    const Case cases[] = {
        {{0, 0, 2, 0}, {1, -1, 0, 2}, 1, 0.5f, 0.5f, {1, 0}},
        {{0, 0, 1, 0}, {0, 1, 1, 0.05f}, 0, 0, 0, {0, 0}},       // counts as parallel, 1 apart
        {{0, 0, 0, 1}, {0, 2, 0, 1}, 2, 2.0f, 0.0f, {0, 2}},     // collinear, other ahead
        {{0, 1, 0, 1}, {0, 0, 0, 3}, 2, 0.0f, 1.0f / 3.0f, {0, 1}},   // start within other
        {{0, 5, 0, 1}, {0, 0, 0, 3}, 2, -2.0f, 1.0f, {0, 3}},    // other wholly behind
        {{0, 0, 1, 0}, {2, 0, 1, 0}, 2, 2.0f, 0.0f, {2, 0}},     // horizontal collinear
        {{0, 0, 1, 1}, {2, 0, -1, 1}, 1, 1.0f, 1.0f, {1, 1}},
        {{0, 0, 0.05f, 0.05f}, {0, 0, 1, 0}, 1, 0.0f, 0.0f, {0, 0}},    // this a point on other
        {{0.5f, 3, 0, 0}, {0, 0, 1, 0}, 0, 0.0f, 0.5f, {0.5f, 3}},      // this a point off other
        {{0, 0, 1, 0}, {3, 0.05f, 0, 0}, 1, 3.0f, 0.0f, {3, 0.05f}},    // other a point on this
    };
    for (const Case& c : cases) {
        // Every failure inside the loop body carries this text, which identifies the table row by
        // its two lines.
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.dx << "," << c.a.dy
                                        << " with " << c.b.x << "," << c.b.y << "," << c.b.dx << "," << c.b.dy);
        float s = 0.0f, t = 0.0f;
        Vector2 point(0, 0);
        ASSERT_EQ(c.a.Intersect(c.b, s, t, point), c.result);
        // Without a meeting, the s, t and point columns of the table are not compared, so their
        // values in those rows carry no promise.
        if (c.result == 0)
            continue;
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(t, c.t, 1e-6f);
        EXPECT_NEAR(point.x, c.point.x, 1e-6f);
        EXPECT_NEAR(point.y, c.point.y, 1e-6f);
    }
}

TEST(Line2D, ParametersNearTheEndsSnap)
{
    float s = 0.0f, t = 0.0f;
    Vector2 point;
    // Crossings within 0.00001 of the second line's ends.
    ASSERT_EQ(Line2D(0, 0, 1, 0).Intersect(Line2D(0.5f, -0.000001f, 0, 1), s, t, point), 1);
    // The raw crossing is at t = 0.000001. Exact comparison is deliberate here, since a near
    // comparison would also accept the value without snapping.
    EXPECT_EQ(t, 0.0f);
    ASSERT_EQ(Line2D(0, 0, 1, 0).Intersect(Line2D(0.5f, -0.999992f, 0, 1), s, t, point), 1);
    EXPECT_EQ(t, 1.0f);
    ASSERT_EQ(Line2D(0, 0, 1, 0).Intersect(Line2D(0.999995f, -1, 0, 2), s, t, point), 1);
    // Here the line itself is crossed near its end, at s = 0.999995, so snapping applies to s as
    // well as t.
    EXPECT_EQ(s, 1.0f);
}

TEST(Line2D, IntersectSegmentTreatsThisAsARay)
{
    Vector2 point;
    // The crossing at x = 5 needs s = 5, far beyond the end at x = 1, and still counts. The other
    // line keeps its limits: starting at y = 1 with direction (0, 2) it would need t = -0.5, which
    // gives 0.
    EXPECT_EQ(Line2D(0, 0, 1, 0).IntersectSegment(Line2D(5, -1, 0, 2), point), 1);
    EXPECT_FLOAT_EQ(point.x, 5.0f);
    EXPECT_EQ(Line2D(0, 0, 1, 0).IntersectSegment(Line2D(-5, -1, 0, 2), point), 0);   // behind
    EXPECT_EQ(Line2D(0, 0, 1, 0).IntersectSegment(Line2D(5, 1, 0, 2), point), 0);     // past its end
    EXPECT_EQ(Line2D(0, 0, 1, 0).IntersectSegment(Line2D(5, 0, 1, 0), point), 2);     // collinear ahead
}

TEST(Line2D, IntersectCircle)
{
    // Circles are passed as a Vector3: centre in x and y, radius in z.
    const Vector3 unit(0, 0, 1);
    float t1 = 0, t2 = 0;
    Vector2 p1, p2;
    // The point with the larger x comes first: -5 + 6 = 1 gives t1 = 6, and -5 + 4 = -1 gives t2 =
    // 4.
    ASSERT_EQ(Line2D(-5, 0, 1, 0).IntersectCircle(unit, t1, t2, p1, p2), 2);
    EXPECT_FLOAT_EQ(t1, 6.0f);
    EXPECT_FLOAT_EQ(p1.x, 1.0f);
    EXPECT_FLOAT_EQ(t2, 4.0f);
    EXPECT_FLOAT_EQ(p2.x, -1.0f);
    ASSERT_EQ(Line2D(-5, 1, 1, 0).IntersectCircle(unit, t1, t2, p1, p2), 1);
    EXPECT_FLOAT_EQ(t1, 5.0f);
    EXPECT_FLOAT_EQ(p1.x, 0.0f);
    EXPECT_FLOAT_EQ(p1.y, 1.0f);
    // The exact crossings are near x = -0.3 and x = 0.3, but w = 1 - 0.954 * 0.954 is small enough
    // to count as touching, so one point is expected.
    ASSERT_EQ(Line2D(-5, 0.954f, 1, 0).IntersectCircle(unit, t1, t2, p1, p2), 1);   // w = 0.09
    EXPECT_FLOAT_EQ(p1.y, 0.954f);
    EXPECT_EQ(Line2D(-5, 1.2f, 1, 0).IntersectCircle(unit, t1, t2, p1, p2), 0);
    EXPECT_EQ(Line2D(0, 0, 0.05f, 0.05f).IntersectCircle(unit, t1, t2, p1, p2), 0);   // no direction

    // Not horizontal: solved for y.
    ASSERT_EQ(Line2D(0, -5, 0, 1).IntersectCircle(unit, t1, t2, p1, p2), 2);
    EXPECT_NEAR(t1, 6.0f, 1e-5f);
    EXPECT_NEAR(p1.y, 1.0f, 1e-6f);
    EXPECT_NEAR(t2, 4.0f, 1e-5f);
    EXPECT_NEAR(p2.y, -1.0f, 1e-6f);
    const Vector3 shifted(1, 1, std::sqrt(2.0f));
    // The line passes through the centre (1, 1) and leaves the circle at (2, 2), five steps from
    // the start, after entering at (0, 0), three steps from it.
    ASSERT_EQ(Line2D(-3, -3, 1, 1).IntersectCircle(shifted, t1, t2, p1, p2), 2);
    EXPECT_NEAR(t1, 5.0f, 1e-5f);
    EXPECT_NEAR(p1.x, 2.0f, 1e-5f);
    EXPECT_NEAR(t2, 3.0f, 1e-5f);
    EXPECT_NEAR(p2.y, 0.0f, 1e-5f);
    ASSERT_EQ(Line2D(-std::sqrt(2.0f), 0, 1, 1).IntersectCircle(unit, t1, t2, p1, p2), 1);   // tangent
    EXPECT_NEAR(p1.x, -0.70710678f, 1e-3f);
    EXPECT_NEAR(p1.y, 0.70710678f, 1e-3f);
    EXPECT_EQ(Line2D(-3, 0, 1, 1).IntersectCircle(unit, t1, t2, p1, p2), 0);
}

TEST(Line2D, IntersectCircleAheadDropsPointsBehind)
{
    const Vector3 unit(0, 0, 1);
    struct Case { Line2D line; int result; Vector2 first; };
    // Points are ordered by coordinate and not along the line, so for direction (-1, 0) the first
    // candidate is (1, 0), which lies behind. In the last row the first point is at t = -0.05 and
    // still counts, while the second at t = -2.05 is dropped.
    const Case cases[] = {
        {{-5, 0, 1, 0}, 2, {1, 0}},
        {{0, 0, 1, 0}, 1, {1, 0}},     // the second point lies behind
        {{0, 0, -1, 0}, 1, {-1, 0}},   // the first lies behind: the second takes its place
        {{5, 0, 1, 0}, 0, {}},         // both behind
        {{1.05f, 0, 1, 0}, 1, {1, 0}}, // the first within the tolerance behind the start
    };
    for (const Case& c : cases) {
        // Fresh values of 9 keep a point left over from the previous row from passing as a result.
        Vector2 p1(9, 9), p2(9, 9);
        ASSERT_EQ(c.line.IntersectCircleAhead(unit, p1, p2), c.result) << c.line.x << "," << c.line.dx;
        if (c.result > 0) {
            EXPECT_FLOAT_EQ(p1.x, c.first.x);
            EXPECT_FLOAT_EQ(p1.y, c.first.y);
        }
    }
}
