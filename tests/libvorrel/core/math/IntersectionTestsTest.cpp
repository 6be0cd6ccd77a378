/*
 * Checks the intersection functions in two ways: on small cases worked out by hand, and on random
 * shapes against slow references that reach the answer by another route. The references are grid
 * sampling for triangles, a direct distance formula for the cone and a full separating axis search
 * for the frustum. Random cases too close to touching are skipped where rounding could decide
 * them. Counters at the end of some random tests make sure that both answers occurred often enough
 * for the comparison to mean something.
 */
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Gives a + s * b; the tests pass s = -1 to get the difference a - b.
Vector3 Add(const Vector3& a, const Vector3& b, float s = 1.0f)
{
    return Vector3(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z);
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    Vector3 out;
    a.Cross(b, out);
    return out;
}

// Takes a copy because Normalize works in place, so the caller's vector stays as it was.
Vector3 Unit(Vector3 v)
{
    v.Normalize();
    return v;
}

// Builds a frustum with a right-angled frame from a view direction and a rough up vector. The hint
// must not be parallel to dir, or the cross product for side is zero and has no direction. rBound
// and uBound are half the width and height at the near distance.
ViewVolume MakeFrustum(const Vector3& eye, const Vector3& dir, const Vector3& upHint, float n,
                       float f, float rBound, float uBound)
{
    ViewVolume v;
    v.origin = eye;
    v.direction = Unit(dir);
    v.side = Unit(Cross(v.direction, upHint));
    // Needs no normalizing: side and direction are unit vectors at right angles.
    v.up = Cross(v.side, v.direction);
    v.rBound = rBound;
    v.uBound = uBound;
    v.nearDistance = n;
    v.farDistance = f;
    // These three are derived from the values above and must be set again if one of those changes.
    // With n = 1, f = 10 and rBound = 0.5 they start as a dRatio of 10 and an mTwoRF of -10.
    v.dRatio = f / n;
    v.mTwoRF = -2.0f * rBound * f;
    v.mTwoUF = -2.0f * uBound * f;
    return v;
}

// Largest gap between the projections of two point sets over the candidate axes: positive when
// the convex hulls are apart, negative (the smallest overlap) when they intersect.
float SeparationGap(const std::vector<Vector3>& a, const std::vector<Vector3>& b,
                    const std::vector<Vector3>& axes)
{
    float best = -1e30f;
    for (const Vector3& axis : axes) {
        float len = axis.Length();
        // The cross product of two parallel directions is nearly zero; it names no axis, and
        // dividing by its length would blow up rounding errors.
        if (len < 1e-4f)
            continue;
        float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
        for (const Vector3& p : a) {
            // Dividing by the length turns the projection into a true distance, so gaps on
            // different axes can be compared with each other and with the caller's threshold.
            float d = p.Dot(axis) / len;
            aMin = std::min(aMin, d);
            aMax = std::max(aMax, d);
        }
        for (const Vector3& p : b) {
            float d = p.Dot(axis) / len;
            bMin = std::min(bMin, d);
            bMax = std::max(bMax, d);
        }
        // At most one of the two differences is positive. For the ranges 0 to 2 and 3 to 5 they
        // are 3 - 2 = 1 and 0 - 5 = -5, so the gap is 1. One separating axis is enough, hence the
        // largest value over all axes.
        best = std::max(best, std::max(bMin - aMax, aMin - bMax));
    }
    return best;
}

// Whether some point of the triangle (sampled on a grid) lies in the cone.
bool SampledConeHit(const Vector3* tri, const Vector3& axis, const Vector3& vertex, float cosAngle)
{
    const int steps = 120;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; i + j <= steps; ++j) {
            float s = static_cast<float>(i) / steps, t = static_cast<float>(j) / steps;
            // Walks from tri[0] along both edges; i + j <= steps keeps s + t at 1 or less and so
            // the point inside the triangle.
            Vector3 p = Add(Add(tri[0], Add(tri[1], tri[0], -1.0f), s), Add(tri[2], tri[0], -1.0f), t);
            Vector3 d = Add(p, vertex, -1.0f);
            float a = axis.Dot(d);
            // Comparing squares avoids a root but loses the sign, so a >= 0 has to be tested as
            // well; otherwise the mirrored cone behind the vertex would count.
            if (a >= 0.0f && a * a >= cosAngle * cosAngle * d.Dot(d))
                return true;
        }
    return false;
}

} // namespace

// t is measured in lengths of the direction. From x = 5 going right, the line meets x = -1 at t =
// -6 and x = 1 at t = -4, and the smaller one is returned.
TEST(IntersectionTests, RayHitsRect2DTakesTheSmallestCrossing)
{
    Vector2 lo(-1.0f, -1.0f), hi(1.0f, 1.0f);
    float t = 0.0f;
    EXPECT_TRUE(RayHitsRect2D(Vector2(-5.0f, 0.0f), Vector2(1.0f, 0.0f), lo, hi, t));
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_TRUE(RayHitsRect2D(Vector2(5.0f, 0.0f), Vector2(1.0f, 0.0f), lo, hi, t));
    EXPECT_FLOAT_EQ(t, -6.0f);   // behind the start: not excluded here
    // With a direction of length 2, the way from -5 to -1 takes t = 2, not 4.
    EXPECT_TRUE(RayHitsRect2D(Vector2(-5.0f, 1.0f), Vector2(2.0f, 0.0f), lo, hi, t));
    EXPECT_FLOAT_EQ(t, 2.0f);    // along the edge y = 1
    EXPECT_TRUE(RayHitsRect2D(Vector2(5.0f, 1.0f), Vector2(-1.0f, 0.0f), lo, hi, t));
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FALSE(RayHitsRect2D(Vector2(-5.0f, 3.0f), Vector2(1.0f, 0.0f), lo, hi, t));
    // On a miss t is still written and holds this large value.
    EXPECT_EQ(t, 1e9f);
}

TEST(IntersectionTests, LineHitsTriangleOverTheWholeLine)
{
    const Vector3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    struct Case { Vector3 p; Vector3 d; bool hit; };
    // The triangle covers x >= 0, y >= 0 and x + y <= 2 at z = 0. So (1.5, 1.5) is outside, and
    // the slanted line from (0, 0, 1) arrives at (1, 1, 0), just on the long edge.
    const Case cases[] = {
        {{0.5f, 0.5f, 5}, {0, 0, -1}, true},
        {{0.5f, 0.5f, 5}, {0, 0, 1}, true},      // behind the start still counts
        {{1.5f, 1.5f, 5}, {0, 0, -1}, false},
        {{1, 1, 5}, {0, 0, -1}, true},           // on the long edge
        {{0, 0, 1}, {1, 1, -1}, true},
        {{-1, 0.5f, 0}, {1, 0, 0}, true},        // in the plane, across an edge
        {{-1, 3, 0}, {1, 0, 0}, false},          // in the plane, passing by
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, false},    // parallel above the plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineHitsTriangle(c.p, c.d, p0, p1, p2), c.hit);
    // Seen edge-on from straight above, the edge fallback has no x-y cross product to work with.
    EXPECT_FALSE(LineHitsTriangle(Vector3(1, 0, 5), Vector3(0, 0, 1), Vector3(0, 0, 0),
                                  Vector3(2, 0, 0), Vector3(1, 0, 2)));
    // The edge runs from x = 0 to 2 on the x axis: x = 1 crosses it, x = 3 passes its end, and at
    // z = 1 the line never meets it.
    EXPECT_TRUE(LineHitsEdge(Vector3(1, -1, 0), Vector3(0, 1, 0), p0, p1));
    EXPECT_FALSE(LineHitsEdge(Vector3(3, -1, 0), Vector3(0, 1, 0), p0, p1));
    EXPECT_FALSE(LineHitsEdge(Vector3(1, -1, 1), Vector3(0, 1, 0), p0, p1));   // not coplanar
}

TEST(IntersectionTests, RayHitsCylinder)
{
    const Vector3 c(0, 0, 0);
    struct Case { Vector3 p; Vector3 d; bool hit; };
    // The cylinder stands along z with height 2 and radius 1, so its caps are at z = -1 and 1. Two
    // slanted cases traced: from (3, 0, 5) the ray is at x = 0.33 when it comes down to z = 1 and
    // enters by the cap; from (5, 0, 5) with slope 0.5 it is still at z = 2 when it leaves the
    // radius at x = -1.
    const Case cases[] = {
        {{5, 0, 0}, {-1, 0, 0}, true},
        {{5, 0, 0}, {1, 0, 0}, false},
        {{5, 0, 1}, {-1, 0, 0}, true},           // at the top cap's height
        {{5, 0, 1.0001f}, {-1, 0, 0}, false},
        {{5, 1, 0}, {-1, 0, 0}, true},           // tangent to the side
        {{5, 1.001f, 0}, {-1, 0, 0}, false},
        {{0, 0, 0}, {1, 0, 0}, true},            // from inside
        {{0, 0, 0}, {0, 0, -1}, true},
        {{0, 0, 0}, {0.3f, -0.2f, 0.9f}, true},
        {{0, 0, 0}, {0, 0, 0}, false},           // no direction
        {{0.5f, 0, 5}, {0, 0, -1}, true},        // down the axis onto the cap
        {{0.5f, 0, 5}, {0, 0, 1}, false},
        {{3, 0, 5}, {0, 0, -1}, false},          // parallel outside the radius
        {{5, 0, 5}, {-1, 0, -1}, true},          // in and out exactly through the cap rims
        {{5, 0, 0.5f}, {-1, 0, -0.1f}, true},    // in through the side
        {{3, 0, 5}, {-1, 0, -1.5f}, true},       // in through the top cap
        {{5, 0, 5}, {-1, 0, -0.5f}, false},      // passes over the top
        {{5, 0, -5}, {-1, 0, -0.2f}, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.p.x << "," << cs.p.y << "," << cs.p.z << " dir "
                                        << cs.d.x << "," << cs.d.y << "," << cs.d.z);
        EXPECT_EQ(RayHitsCylinder(cs.p, cs.d, c, 2.0f, 1.0f), cs.hit);
    }
    // The given point is the centre, not the base: height 10 around z = 5 spans 0 to 10, so this
    // ray runs exactly level with the lower cap.
    EXPECT_TRUE(RayHitsCylinder(Vector3(15, 20, 0), Vector3(-1, 0, 0), Vector3(10, 20, 5), 10.0f, 2.0f));
}

TEST(IntersectionTests, PointTriangleDistanceAtVerticesAndInside)
{
    const Vector3 tri[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    // Start values outside the valid range, so weights that were never written would show up.
    float s = -1.0f, t = -1.0f;
    EXPECT_NEAR(PointTriangleDistanceSquared(Vector3(0.5f, 0.5f, 0.0f), tri, &s, &t), 0.0f, 1e-7f);
    // s and t are the weights of the edges from tri[0] to tri[1] and to tri[2]. Both edges are 2
    // long, so 0.5 along each gives 0.25.
    EXPECT_NEAR(s, 0.25f, 1e-6f);
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    // Both weight pointers may be null when only the distance is wanted.
    EXPECT_NEAR(PointTriangleDistanceSquared(Vector3(0.5f, 0.5f, 3.0f), tri, nullptr, nullptr), 9.0f, 1e-5f);
    struct Case { Vector3 p; float distSq; float s; float t; };
    // Each point is nearest to a corner or to the long edge. For (4, -1, 1) that is the corner (2,
    // 0, 0), giving 4 + 1 + 1 = 6 and s = 1; for (2, 2, 0) it is the middle of the long edge.
    const Case beyond[] = {
        {{-1, -1, 0}, 2.0f, 0.0f, 0.0f},
        {{4, -1, 1}, 6.0f, 1.0f, 0.0f},
        {{-1, 5, 0}, 10.0f, 0.0f, 1.0f},
        {{2, 2, 0}, 2.0f, 0.5f, 0.5f},    // beyond the long edge
    };
    for (const Case& c : beyond) {
        EXPECT_NEAR(PointTriangleDistanceSquared(c.p, tri, &s, &t), c.distSq, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(t, c.t, 1e-6f);
    }
}

TEST(IntersectionTests, PointTriangleDistanceMatchesASampledMinimum)
{
    TestRandom rnd(7);
    for (int n = 0; n < 200; ++n) {
        Vector3 tri[3] = {rnd.Vec(-2, 2), rnd.Vec(-2, 2), rnd.Vec(-2, 2)};
        Vector3 p = rnd.Vec(-4, 4);
        float s = 0.0f, t = 0.0f;
        float d2 = PointTriangleDistanceSquared(p, tri, &s, &t);
        ASSERT_GE(s, -1e-6f);
        ASSERT_GE(t, -1e-6f);
        ASSERT_LE(s + t, 1.0f + 1e-5f);
        // Rebuilds the nearest point from s and t. Since it lies in the triangle and has the
        // distance d2, the result cannot be too small.
        Vector3 closest = Add(Add(tri[0], Add(tri[1], tri[0], -1.0f), s), Add(tri[2], tri[0], -1.0f), t);
        EXPECT_NEAR(closest.DistanceSquared(p), d2, 1e-3f);
        float sampled = 1e30f;
        const int steps = 60;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; i + j <= steps; ++j) {
                Vector3 q = Add(Add(tri[0], Add(tri[1], tri[0], -1.0f), float(i) / steps),
                                Add(tri[2], tri[0], -1.0f), float(j) / steps);
                sampled = std::min(sampled, q.DistanceSquared(p));
            }
        // Checked in one direction only: the grid may miss the nearest point and give a larger
        // distance, but no sample may be clearly closer than the result.
        EXPECT_LE(d2, sampled + 1e-3f);
    }
}

TEST(IntersectionTests, SphereIntersectsCone)
{
    const Vector3 vertex(0, 0, 0), axis(0, 0, 1);   // 30 degrees half-angle
    struct Case { Vector3 c; float r; bool hit; };
    // For (4, 0, 5) the distance to the surface is 4 cos 30 - 5 sin 30 = 3.464 - 2.5 = 0.964,
    // which lies between the radii 0.9 and 1.
    const Case cases[] = {
        {{0, 0, 5}, 0.1f, true},         // on the axis
        {{4, 0, 5}, 1.0f, true},         // 0.964 outside the surface: within reach
        {{4, 0, 5}, 0.9f, false},
        {{0, 0, -0.5f}, 0.6f, true},     // behind the vertex, the ball holds it
        {{0, 0, -0.5f}, 0.4f, false},
        {{10, 0, 0}, 1.0f, false},
        {{3, 0, 0.2f}, 1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SphereIntersectsCone(c.c, c.r, vertex, axis, 30.0f), c.hit)
            << c.c.x << "," << c.c.z << " r " << c.r;

    // Against the exact distance from a point to the solid cone.
    TestRandom rnd(11);
    for (int n = 0; n < 500; ++n) {
        Vector3 a = Unit(rnd.Vec(-1, 1));
        Vector3 v = rnd.Vec(-2, 2), c = rnd.Vec(-5, 5);
        float r = rnd.Uniform(0.05f, 2.0f), angleDeg = rnd.Uniform(5.0f, 60.0f);
        // SphereIntersectsCone takes the half-angle in degrees, the standard functions need
        // radians.
        float theta = angleDeg * 0.017453292f;
        Vector3 d = Add(c, v, -1.0f);
        // h is the distance along the axis and rho the distance away from it; by symmetry these
        // two settle the whole problem in a plane.
        float h = a.Dot(d);
        float rho = Add(d, a, -h).Length();
        float dist;
        // Three regions: inside the cone the distance is 0; where the foot of the perpendicular
        // onto the slanted side would fall behind the vertex, the vertex is nearest; elsewhere it
        // is the perpendicular distance to that side.
        if (h >= 0.0f && rho <= h * std::tan(theta))
            dist = 0.0f;
        else if (h * std::cos(theta) + rho * std::sin(theta) <= 0.0f)
            dist = d.Length();   // nearest to the vertex
        else
            dist = rho * std::cos(theta) - h * std::sin(theta);
        // The ball just touches the cone here, and rounding could turn the answer either way.
        if (std::fabs(dist - r) < 1e-3f)
            continue;
        EXPECT_EQ(SphereIntersectsCone(c, r, v, a, angleDeg), dist <= r) << "case " << n;
    }
}

TEST(IntersectionTests, ConeIntersectsTriangleCases)
{
    const Vector3 vertex(0, 0, 0), axis(0, 0, 1);
    // ConeIntersectsTriangle takes the cosine of the half-angle, while SphereIntersectsCone takes
    // degrees.
    const float cos30 = std::cos(30.0f * PI_F / 180.0f);
    struct Case { Vector3 t0, t1, t2; bool hit; };
    // At z = 5 the cone is 5 tan 30 = 2.89 wide from its axis. The edge at y = 1 cuts that circle
    // although its ends at x = -10 and 10 are far outside. The third triangle surrounds the circle
    // without an edge touching it, so only a test of the axis against the interior finds it. The
    // last plane meets the axis line at z = -10, behind the vertex.
    const Case cases[] = {
        {{0, 0, 5}, {10, 0, 5}, {0, 10, 5}, true},          // a vertex inside
        {{-10, 1, 5}, {10, 1, 5}, {0, 10, 5}, true},        // an edge crosses
        {{-10, -10, 5}, {10, -10, 5}, {0, 20, 5}, true},    // the axis runs through the interior
        {{5, 5, 1}, {10, 5, 1}, {5, 10, 1}, false},         // off to the side
        {{-10, -10, -5}, {10, -10, -5}, {0, 20, -5}, false},   // behind the vertex
        // A steep plane behind the vertex that holds the axis line, but not the ray.
        {{-5, -5, -10.5f}, {5, -5, -10.5f}, {0, 5, -9.5f}, false},
    };
    for (const Case& c : cases) {
        const Vector3 tri[3] = {c.t0, c.t1, c.t2};
        EXPECT_EQ(ConeIntersectsTriangle(tri, axis, vertex, cos30), c.hit);
    }
}

TEST(IntersectionTests, ConeIntersectsTriangleMatchesSampling)
{
    TestRandom rnd(5);
    int hits = 0;
    for (int n = 0; n < 300; ++n) {
        Vector3 tri[3] = {rnd.Vec(-3, 3), rnd.Vec(-3, 3), rnd.Vec(-3, 3)};
        Vector3 axis = Unit(rnd.Vec(-1, 1));
        Vector3 vertex = rnd.Vec(-2, 2);
        float angle = rnd.Uniform(0.1f, 0.8f);
        bool result = ConeIntersectsTriangle(tri, axis, vertex, std::cos(angle));
        hits += result ? 1 : 0;
        // Only a sampled hit is binding; when sampling finds nothing, the function may still
        // rightly report a hit.
        if (SampledConeHit(tri, axis, vertex, std::cos(angle))) {
            EXPECT_TRUE(result) << "case " << n;
        }
        if (result) {   // a true result is found by sampling a slightly wider cone
            EXPECT_TRUE(SampledConeHit(tri, axis, vertex, std::cos(angle + 0.03f))) << "case " << n;
        }
    }
    // Guards the comparison itself: a function that gave the same answer for nearly all 300 cases
    // would fail here.
    EXPECT_GT(hits, 30);
    EXPECT_LT(hits, 270);
}

TEST(IntersectionTests, FrustumAcceptAllAndSphereMode)
{
    ViewVolume v = MakeFrustum(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), 1.0f, 10.0f, 0.5f, 0.5f);
    // The view runs along +y from the origin, so this box is far behind the eye and passes only
    // when the volume is unbounded.
    AABBox behind{{1, -50, 1}, {-1, -52, -1}};
    EXPECT_FALSE(FrustumIntersectsBox(nullptr, behind, v));
    v.unbounded = true;
    EXPECT_TRUE(FrustumIntersectsBox(nullptr, behind, v));

    v.unbounded = false;
    // The boxes below lie off to the side at y = 0, outside the frustum, so accepting one shows
    // that the sphere does not depend on the view direction. Its radius is the far distance, 10.
    v.kind = ViewVolume::KIND_SPHERE;
    // Half-diagonal 5 (extents 3, 4, 0) plus the radius 10: a centre 15 away is accepted.
    AABBox box{{18, 4, 0}, {12, -4, 0}};
    EXPECT_TRUE(FrustumIntersectsBox(nullptr, box, v));
    // The centre moves to 15.01, just past the reach of 15. The matrix below brings it back to
    // 12.01.
    AABBox farther{{18.01f, 4, 0}, {12.01f, -4, 0}};
    EXPECT_FALSE(FrustumIntersectsBox(nullptr, farther, v));
    Matrix4 back;
    back.MakeTranslation(-3.0f, 0.0f, 0.0f);
    EXPECT_TRUE(FrustumIntersectsBox(&back, farther, v));
}

TEST(IntersectionTests, FrustumKnownCases)
{
    // With near distance 1, the half-width is 0.5 times the distance and the half-height 0.4
    // times. At y = 6 the view reaches x = 3, so the box starting at x = 2.4 is seen and the one
    // starting at x = 7 is not.
    ViewVolume v = MakeFrustum(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), 1.0f, 10.0f, 0.5f, 0.4f);
    struct Case { AABBox box; bool visible; };
    const Case cases[] = {
        {{{0.5f, 5.5f, 0.5f}, {-0.5f, 4.5f, -0.5f}}, true},     // straight ahead
        {{{0.5f, -2, 0.5f}, {-0.5f, -3, -0.5f}}, false},        // behind the eye
        {{{0.5f, 12, 0.5f}, {-0.5f, 11, -0.5f}}, false},        // beyond the far plane
        {{{0.5f, 0.5f, 0.5f}, {-0.5f, 0.2f, -0.5f}}, false},    // before the near plane
        {{{0.5f, 1.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}}, true},     // across the near plane
        {{{9, 6, 0.5f}, {7, 5, -0.5f}}, false},                 // off to the side
        {{{4, 6, 0.5f}, {2.4f, 5, -0.5f}}, true},               // in the corner of the side plane
        {{{100, 100, 100}, {-100, -100, -100}}, true},          // around everything
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrustumIntersectsBox(nullptr, c.box, v), c.visible)
            << c.box.min.x << "," << c.box.min.y << "," << c.box.min.z;

    // The matrix places the box: moved from behind into view.
    Matrix4 m;
    // Moves the box from y = -3 to -2 up to y = 5 to 6.
    m.MakeTranslation(0.0f, 8.0f, 0.0f);
    EXPECT_TRUE(FrustumIntersectsBox(&m, cases[1].box, v));
    // Scale is carried by the extents: a thin box stretched to reach the view.
    AABBox thin{{0.1f, 0.1f, 0.1f}, {-0.1f, -0.1f, -0.1f}};
    // At y = 5 the view is only about 2 high, far below the box at z = 10.
    m.MakeTranslation(0.0f, 5.0f, 10.0f);
    EXPECT_FALSE(FrustumIntersectsBox(&m, thin, v));
    // The scale must act on the box before the translation: 0.1 * 90 = 9 makes it span z = 1 to 19
    // and dip into view. A scaled translation would carry it away instead.
    m.Scale(Vector3(1.0f, 1.0f, 90.0f));
    EXPECT_TRUE(FrustumIntersectsBox(&m, thin, v));
}

TEST(IntersectionTests, FrustumMatchesABruteForceSeparatingAxisTest)
{
    TestRandom rnd(3);
    int visible = 0, tested = 0;
    for (int n = 0; n < 1500; ++n) {
        float nearD = rnd.Uniform(0.5f, 2.0f);
        ViewVolume v = MakeFrustum(rnd.Vec(-2, 2), rnd.Vec(-1, 1), rnd.Vec(-1, 1), nearD,
                                   nearD * rnd.Uniform(2.0f, 8.0f), rnd.Uniform(0.2f, 1.5f),
                                   rnd.Uniform(0.2f, 1.5f));
        // The frustum is symmetric about its direction, so flipping side keeps the same volume,
        // and the answer must not change with it.
        if (n % 2 == 1) {   // the other handedness of the frame
            v.side.Scale(-1.0f);
        }
        AABBox box;
        box.min = rnd.Vec(-6, 6);
        // The added extents are positive, which keeps min below max on each axis.
        box.max = Add(box.min, rnd.Vec(0.1f, 3.0f));
        Matrix4 m;
        m.MakeTranslation(rnd.Vec(-3, 3));
        m.Rotate(rnd.Uniform(0, 6.0f), Unit(rnd.Vec(-1, 1)));
        m.Scale(rnd.Vec(0.5f, 2.0f));
        // Every third case passes no matrix. Together with the flip in every second case, all four
        // combinations occur.
        const bool useMatrix = n % 3 != 0;

        std::vector<Vector3> boxPoints, frustumPoints;
        // The bits of i choose max or min for x, y and z. Corners 1, 2 and 4 therefore differ from
        // corner 0 along one box axis each, which the edge directions below rely on.
        for (int i = 0; i < 8; ++i) {
            Vector3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                           (i & 4) ? box.max.z : box.min.z);
            if (useMatrix)
                m.TransformPoint(corner);
            boxPoints.push_back(corner);
        }
        std::vector<Vector3> edges;
        for (float sr : {-1.0f, 1.0f})
            for (float su : {-1.0f, 1.0f}) {
                Vector3 e = Add(Add(Vector3(0, 0, 0), v.direction, v.nearDistance), v.side, sr * v.rBound);
                e = Add(e, v.up, su * v.uBound);
                // Relative to the eye, so the vector serves both as a near corner and as the
                // direction of the side edge through it. Stretched by dRatio it reaches the far
                // corner.
                edges.push_back(e);
                frustumPoints.push_back(Add(v.origin, e));
                frustumPoints.push_back(Add(v.origin, e, v.dRatio));
            }
        // Three frame directions, four side edges and three box edges make ten directions. The
        // normals of the slanted frustum planes and of the box faces are not listed, because they
        // come out as cross products of these.
        std::vector<Vector3> dirs = {v.side, v.up, v.direction};
        dirs.insert(dirs.end(), edges.begin(), edges.end());
        for (int i = 0; i < 3; ++i)
            dirs.push_back(Add(boxPoints[1 << i], boxPoints[0], -1.0f));
        std::vector<Vector3> axes = dirs;
        // The 45 pairs add to the 10 directions. They contain every face normal and every
        // edge-by-edge axis, so for two convex bodies a missing gap proves an overlap; surplus
        // axes do no harm.
        for (size_t i = 0; i < dirs.size(); ++i)
            for (size_t j = i + 1; j < dirs.size(); ++j)
                axes.push_back(Cross(dirs[i], dirs[j]));
        float gap = SeparationGap(boxPoints, frustumPoints, axes);
        // Bodies that nearly touch are left out, since rounding in either method could flip the
        // answer.
        if (std::fabs(gap) < 1e-3f)
            continue;
        ++tested;
        bool expected = gap < 0.0f;
        visible += expected ? 1 : 0;
        EXPECT_EQ(FrustumIntersectsBox(useMatrix ? &m : nullptr, box, v), expected) << "case " << n;
    }
    // Of the 1500 cases few may be skipped, and both seen and unseen boxes must be well
    // represented, or the agreement would prove little.
    EXPECT_GT(tested, 1400);
    EXPECT_GT(visible, 100);
    EXPECT_LT(visible, tested - 100);
}
