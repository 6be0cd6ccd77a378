/*
 * Checks distances and closest points for 3D segments built from a start and a direction vector,
 * so parameter 0 is the start and 1 the end. ClosestPoints supplies s and t for a pair of
 * segments, with four flags choosing which ends limit them. Its return value separates the general
 * case from parallel segments, which follow fixed rules. Hand-worked cases cover these rules, and
 * a random comparison against a sampled grid covers the flag combinations.
 */
#include "libvorrel/core/math/LineSeg3.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves as an independent measure for ClosestPoints. Parameters from -20 to 20 pass through here,
// so s and t must not be clamped.
float PairDistance(const LineSeg3& a, const LineSeg3& b, float s, float t)
{
    Vector3 pa, pb;
    a.PointAt(s, pa);
    b.PointAt(t, pb);
    return pa.Distance(pb);
}

} // namespace

TEST(LineSeg3, PointDistancesClampToTheirRange)
{
    LineSeg3 seg(Vector3(1, 0, 0), Vector3(2, 0, 0));
    Vector3 out;
    struct Case { Vector3 p; float segment; Vector3 segmentPoint; float ray; };
    // The segment runs from x = 1 to x = 3. For (6, 4, 0) it stops at (3, 0, 0), giving sqrt(9 +
    // 16) = 5, while the ray runs on to x = 6 and gives 4.
    const Case cases[] = {
        {{2, 3, 0}, 3.0f, {2, 0, 0}, 3.0f},
        {{0, 0, 0}, 1.0f, {1, 0, 0}, 1.0f},
        {{6, 4, 0}, 5.0f, {3, 0, 0}, 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(seg.DistanceToPoint(c.p, &out), c.segment);
        EXPECT_VEC3_NEAR(out, c.segmentPoint, 0.0f);
        EXPECT_FLOAT_EQ(seg.DistanceToPointRay(c.p, nullptr), c.ray);
    }
    // The nearest parameter is (-3 - 1) / 2 = -2, which the range -10..10 allows, so the closest
    // point lies before the segment's start.
    EXPECT_FLOAT_EQ(seg.DistanceToPointClamped(Vector3(-3, 1, 0), -10.0f, 10.0f, &out), 1.0f);
    EXPECT_VEC3_NEAR(out, Vector3(-3, 0, 0), 0.0f);
    // Measures between the two starts and ignores the directions: (0, 3, 4) has length 5.
    EXPECT_FLOAT_EQ(seg.OriginDistance(LineSeg3(Vector3(1, 3, 4), Vector3(1, 1, 1))), 5.0f);
}

TEST(LineSeg3, ClosestPointsOfCrossingSegments)
{
    LineSeg3 a(Vector3(0, 0, 0), Vector3(2, 0, 0));
    LineSeg3 b(Vector3(0.5f, -1, 1), Vector3(0, 4, 0));
    float s = 0.0f, t = 0.0f;
    // The flags mean, in order, s >= 0, s <= 1, t >= 0 and t <= 1.
    EXPECT_TRUE(a.ClosestPoints(b, true, true, true, true, s, t));
    EXPECT_NEAR(s, 0.25f, 1e-6f);
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    Vector3 out;
    // Distance also hands back the closest point on the segment it is called on, not the one on
    // the other.
    EXPECT_NEAR(a.Distance(b, &out), 1.0f, 1e-6f);
    EXPECT_VEC3_NEAR(out, Vector3(0.5f, 0, 0), 1e-6f);

    // Beyond the ends the clamps decide.
    LineSeg3 c(Vector3(3, -1, 0), Vector3(0, 1, 0));
    // The lines cross at x = 3, which is s = 1.5 on a. The clamp brings s to 1, and the unlimited
    // call below gets 1.5 back.
    EXPECT_TRUE(a.ClosestPoints(c, true, true, true, true, s, t));
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_TRUE(a.ClosestPoints(c, false, false, false, false, s, t));   // two lines
    EXPECT_FLOAT_EQ(s, 1.5f);
    EXPECT_FLOAT_EQ(t, 1.0f);
}

TEST(LineSeg3, ClosestPointsFindTheConstrainedMinimum)
{
    TestRandom rnd(21);
    for (int n = 0; n < 200; ++n) {
        LineSeg3 a(rnd.Vec(-3, 3), rnd.Vec(-2, 2)), b(rnd.Vec(-3, 3), rnd.Vec(-2, 2));
        // The low four bits of n switch the four limits, so 200 rounds go through all 16
        // combinations at least 12 times.
        int flags = n % 16;
        bool c[4] = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
        float s = 0.0f, t = 0.0f;
        if (!a.ClosestPoints(b, c[0], c[1], c[2], c[3], s, t))
            continue;   // parallel: fixed rules instead
        if (c[0]) {
            EXPECT_GE(s, 0.0f);
        }
        if (c[1]) {
            EXPECT_LE(s, 1.0f);
        }
        if (c[2]) {
            EXPECT_GE(t, 0.0f);
        }
        if (c[3]) {
            EXPECT_LE(t, 1.0f);
        }
        float found = PairDistance(a, b, s, t);
        float sampled = 1e30f;
        // Sampling stays within the same limits as the call. Open sides are cut off at 20 in
        // either direction, which gives steps of 0.4 when both sides are open and 0.01 when both
        // are limited.
        const float sLo = c[0] ? 0.0f : -20.0f, sHi = c[1] ? 1.0f : 20.0f;
        const float tLo = c[2] ? 0.0f : -20.0f, tHi = c[3] ? 1.0f : 20.0f;
        for (int i = 0; i <= 100; ++i)
            for (int j = 0; j <= 100; ++j)
                sampled = std::min(sampled, PairDistance(a, b, sLo + (sHi - sLo) * i / 100.0f,
                                                         tLo + (tHi - tLo) * j / 100.0f));
        // A grid point can match the true minimum but not beat it, so found may be smaller than
        // sampled but must not exceed it beyond rounding.
        EXPECT_LE(found, sampled + 1e-4f) << "case " << n;
    }
}

TEST(LineSeg3, ParallelSegmentsFollowTheFixedRules)
{
    LineSeg3 a(Vector3(0, 0, 0), Vector3(1, 0, 0));
    // In the rules below, a and c are the squared lengths of the two directions and b their dot
    // product. d and e are the dot products of this and the other direction with the vector from
    // the other start to this start. In the first case that vector is (-0.5, -1, 0), so d = -0.5
    // and s = 0.5. Starting at -1 shows that s and t are written even when the call returns false.
    float s = -1.0f, t = -1.0f;
    // No rule of the first two applies: s = -d / a, t = 0.
    EXPECT_FALSE(a.ClosestPoints(LineSeg3(Vector3(0.5f, 1, 0), Vector3(1, 0, 0)), true, true, true, true, s, t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    // Other lies wholly ahead (d < 0, a <= -d): s = 1, t = 0.
    EXPECT_FALSE(a.ClosestPoints(LineSeg3(Vector3(3, 1, 0), Vector3(1, 0, 0)), true, true, true, true, s, t));
    // This pairs (1, 0, 0) with (3, 1, 0), which are sqrt(4 + 1) apart, the value that Distance
    // must return at the end of this test.
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    // Other lies behind (d > 0): s = 0, t = e / c clamped to [0, 1].
    EXPECT_FALSE(a.ClosestPoints(LineSeg3(Vector3(-3, 1, 0), Vector3(1, 0, 0)), true, true, true, true, s, t));
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    // Opposite directions (b <= 0) with this ahead of other's start (d >= 0): s = 0, t = 0.
    EXPECT_FALSE(a.ClosestPoints(LineSeg3(Vector3(-1, 1, 0), Vector3(-1, 0, 0)), true, true, true, true, s, t));
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    // The distance of parallel segments uses those parameters.
    EXPECT_FLOAT_EQ(a.Distance(LineSeg3(Vector3(3, 1, 0), Vector3(1, 0, 0)), nullptr), std::sqrt(5.0f));
}

TEST(LineSeg3, DistanceOfTwoPoints)
{
    // A zero direction and one of length 0.0001 stand for points, so the expected distance is that
    // of the starts, sqrt(9 + 16) = 5.
    LineSeg3 a(Vector3(1, 1, 1), Vector3(0, 0, 0)), b(Vector3(1, 4, 5), Vector3(0.0001f, 0, 0));
    Vector3 out;
    EXPECT_FLOAT_EQ(a.Distance(b, &out), 5.0f);
    EXPECT_VEC3_NEAR(out, Vector3(1, 1, 1), 0.0f);
}

TEST(LineSeg3, ClosestApproach)
{
    LineSeg3 a(Vector3(0, 0, 0), Vector3(1, 0, 0));
    Vector3 diff(9, 9, 9), point(9, 9, 9);
    float t = -1.0f;
    EXPECT_TRUE(a.ClosestApproach(LineSeg3(Vector3(-0.5f, 1, 0), Vector3(1, 0, 0)), diff, point, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    // diff points from the other segment to this one: (0.5, 0, 0) - (-0.5, 1, 0) = (1, -1, 0).
    EXPECT_VEC3_NEAR(diff, Vector3(1, -1, 0), 1e-6f);
    EXPECT_VEC3_NEAR(point, Vector3(0.5f, 0, 0), 1e-6f);

    // Reset so that the check after the false return can tell an untouched diff from a rewritten
    // one.
    diff = point = Vector3(9, 9, 9);
    EXPECT_FALSE(a.ClosestApproach(LineSeg3(Vector3(0.5f, 1, 0), Vector3(1, 0, 0)), diff, point, &t));
    EXPECT_VEC3_NEAR(diff, Vector3(9, 9, 9), 0.0f);

    // Crossing lines: both parameters inside.
    EXPECT_TRUE(a.ClosestApproach(LineSeg3(Vector3(0.25f, -1, 2), Vector3(0, 2, 0)), diff, point, nullptr));
    EXPECT_VEC3_NEAR(diff, Vector3(0, 0, -2), 1e-6f);
    // The nearest point of the other line is at t = -0.5, outside the segment. ClosestApproach
    // then returns false instead of clamping.
    EXPECT_FALSE(a.ClosestApproach(LineSeg3(Vector3(0.25f, 1, 2), Vector3(0, 2, 0)), diff, point, nullptr));
}
