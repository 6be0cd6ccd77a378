/*
 * Pins down the conventions and edge cases of the vector classes with small hand-computed inputs:
 * which way rotations turn, how angles are measured, and what zero vectors, flat bases and points
 * beyond a segment give. Each test stands alone. Exact comparisons, or a tolerance of 0, are used
 * where the result must match to the bit, and small tolerances where trigonometry or division
 * rounds.
 */
#include "libvorrel/core/math/Line2D.h"
#include "libvorrel/core/math/LineSeg3.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector3d.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/core/math/Vector4d.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cmath>

// With y pointing up, a positive angle gives x' = x cos + y sin and y' = y cos - x sin, so a
// quarter turn takes (1, 0) to (0, -1). Vector3::RotateZ turns the other way.
TEST(Vector2, RotateTurnsClockwise)
{
    Vector2 v(1.0f, 0.0f);
    v.Rotate(PI_F / 2.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, -1.0f, 1e-6f);
    Vector2 w(0.0f, 2.0f);
    w.Rotate(PI_F / 2.0f);
    EXPECT_NEAR(w.x, 2.0f, 1e-6f);
    EXPECT_NEAR(w.y, 0.0f, 1e-6f);
}

// The return value is the length before scaling. A zero vector returns 0 and stays zero instead of
// being divided by its length.
TEST(Vector2, NormalizeReturnsLengthAndLeavesZeroAlone)
{
    Vector2 zero(0.0f, 0.0f);
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    Vector2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_FLOAT_EQ(v.Length(), 1.0f);
}

// Step by step: (1, 2) + (2, 3) = (3, 5), minus (1, 1) = (2, 4), doubled = (4, 8).
TEST(Vector2, ArithmeticAndDistances)
{
    Vector2 v(1.0f, 2.0f);
    v.Add(Vector2(2.0f, 3.0f));
    v.Subtract(Vector2(1.0f, 1.0f));
    v.Scale(2.0f);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.Dot(Vector2(1.0f, -1.0f)), -4.0f);
    EXPECT_FLOAT_EQ(Vector2(1.0f, 1.0f).Distance(Vector2(4.0f, 5.0f)), 5.0f);
}

// Line2D holds a point and then a direction, not two end points. The distance is (dx * (py - oy) -
// dy * (px - ox)) / length of d; for the third case that is (0 - 10 * 1) / 10 = -1.
TEST(Vector2, SignedDistanceToLineIsPositiveOnTheLeft)
{
    struct Case { Vector2 p; Line2D line; float expected; };
    const Case cases[] = {
        {{0.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 2.0f},      // left of +x
        {{5.0f, -3.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, -3.0f},
        {{1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 10.0f}, -1.0f},    // right of +y
        {{0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f},      // direction length doesn't matter
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.p.SignedDistanceToLine(c.line), c.expected, 1e-6f);
}

TEST(Vector3, LengthIsExactForAxisAlignedVectors)
{
    struct Case { Vector3 v; float expected; };
    const Case cases[] = {
        {{0.0f, -3.0f, 0.0f}, 3.0f},
        {{0.0f, 0.0f, -7.5f}, 7.5f},
        {{1.1f, 0.0f, 0.0f}, 1.1f},
        {{0.0f, 0.0f, 0.0f}, 0.0f},
        {{2.0f, 3.0f, 6.0f}, 7.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.Length(), c.expected);
}

TEST(Vector3, NormalizeReturnsLengthAndLeavesZeroAlone)
{
    Vector3 zero(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_FALSE(VectorsDiffer(zero, Vector3(0.0f, 0.0f, 0.0f)));
    Vector3 v(0.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_VEC3_NEAR(v, Vector3(0.0f, 0.6f, 0.8f), 1e-7f);
}

TEST(Vector3, AddAssignAddsInPlaceAndChains)
{
    Vector3 v(1.0f, -2.0f, 0.5f);
    // Both calls must work on v itself, so x becomes 1 + 0.5 + 1 = 2.5. Had the first call
    // returned a copy, the second addition would be lost.
    Vector3& result = v.AddAssign(Vector3(0.5f, 2.0f, -3.0f)).AddAssign(Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(&result, &v);
    EXPECT_EQ(v.x, 2.5f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, -1.5f);
    v.AddAssign(v);   // adding itself doubles
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.z, -3.0f);
}

TEST(Vector3, CrossAngleAndDistances)
{
    Vector3 out;
    Vector3(1.0f, 0.0f, 0.0f).Cross(Vector3(0.0f, 1.0f, 0.0f), out);
    EXPECT_VEC3_NEAR(out, Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    Vector3 a(1.0f, 2.0f, 3.0f);
    a.Cross(a, a);   // the destination may be an operand
    EXPECT_VEC3_NEAR(a, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    // The second vector has length 2, so the angle must not depend on the operands' lengths.
    EXPECT_NEAR(Vector3(1.0f, 0.0f, 0.0f).Angle(Vector3(0.0f, 2.0f, 0.0f)), PI_F / 2.0f, 1e-6f);
    EXPECT_NEAR(Vector3(1.0f, 1.0f, 0.0f).Angle(Vector3(1.0f, 0.0f, 0.0f)), PI_F / 4.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Vector3(1.0f, 2.0f, 3.0f).DistanceSquared(Vector3(2.0f, 4.0f, 6.0f)), 14.0f);
    EXPECT_FLOAT_EQ(Vector3(0.0f, 0.0f, 0.0f).Distance(Vector3(2.0f, 3.0f, 6.0f)), 7.0f);
    Vector3 sum, diff;
    Vector3(1.0f, 2.0f, 3.0f).Vec3Add(sum, Vector3(1.0f, 1.0f, 1.0f));
    // The result goes to the first argument, and the second is subtracted from the object: (1, 2,
    // 3) - (1, 1, 1) = (0, 1, 2).
    Vector3(1.0f, 2.0f, 3.0f).Sub(diff, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_VEC3_NEAR(sum, Vector3(2.0f, 3.0f, 4.0f), 0.0f);
    EXPECT_VEC3_NEAR(diff, Vector3(0.0f, 1.0f, 2.0f), 0.0f);
    // 3.0000002f is the next float above 3, so the comparison must allow no tolerance at all.
    EXPECT_TRUE(VectorsDiffer(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0000002f)));
}

// Positive angles follow the right-hand rule: x turns to y about z, and y turns to z about x.
// RotateZ leaves z alone.
TEST(Vector3, RotationsAboutZAndAnAxis)
{
    Vector3 v(1.0f, 0.0f, 5.0f);
    v.RotateZ(PI_F / 2.0f);
    EXPECT_VEC3_NEAR(v, Vector3(0.0f, 1.0f, 5.0f), 1e-6f);
    Vector3 out;
    Vector3(1.0f, 0.0f, 0.0f).RotateAboutAxis(Vector3(0.0f, 0.0f, 1.0f), PI_F / 2.0f, out);
    EXPECT_VEC3_NEAR(out, Vector3(0.0f, 1.0f, 0.0f), 1e-6f);
    Vector3(0.0f, 1.0f, 0.0f).RotateAboutAxis(Vector3(1.0f, 0.0f, 0.0f), PI_F / 2.0f, out);
    EXPECT_VEC3_NEAR(out, Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
}

// The result holds radius, azimuth and the angle from the +z axis, in that order. When x is 0 the
// azimuth is 1.5708 for positive y and 4.7124 otherwise, even for the zero vector. These rounded
// constants differ from the true quarter turns by more than the 1e-6 tolerance, so a more precise
// value would fail.
TEST(Vector3, ToSphericalEdgeCases)
{
    struct Case { Vector3 v; Vector3 expected; };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 4.7124f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, {1.0f, 1.5708f, PI_F / 2.0f}},
        {{0.0f, -2.0f, 0.0f}, {2.0f, 4.7124f, PI_F / 2.0f}},
        {{0.0f, 0.0f, 3.0f}, {3.0f, 4.7124f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, PI_F / 2.0f}},
        {{-1.0f, 0.0f, 0.0f}, {1.0f, PI_F, PI_F / 2.0f}},
    };
    for (const Case& c : cases) {
        Vector3 s;
        s.ToSpherical(c.v);
        EXPECT_VEC3_NEAR(s, c.expected, 1e-6f);
    }
    // Just below the x axis the azimuth comes out just below the full-turn constant 6.28318.
    Vector3 s;
    // The raw angle is about -0.000001, and adding 6.28318 gives about 6.283179. Wrapping with a
    // full-precision 2 pi would give about 6.283184 and fail the upper bound.
    s.ToSpherical(Vector3(1.0f, -0.000001f, 0.0f));
    EXPECT_LT(s.y, 6.28318f);
    EXPECT_GT(s.y, 6.2831f);
}

// The third point has negative y, so its azimuth is wrapped with 6.28318, about 5e-6 short of a
// full turn. The 1e-5 tolerance leaves room for that.
TEST(Vector3, SphericalRoundTrip)
{
    const Vector3 points[] = {{1.0f, 2.0f, 3.0f}, {-4.0f, 0.5f, -1.0f}, {0.3f, -0.7f, 0.2f}};
    for (const Vector3& p : points) {
        Vector3 s, back;
        s.ToSpherical(p);
        back.FromSpherical(s);
        EXPECT_VEC3_NEAR(back, p, 1e-5f);
    }
}

// The outputs are the weights of a, b and c that add up to p. In the rejected basis the third
// vector (2, 1, 0) is a + b, so the determinant is 0; the call returns false and must leave the
// output as it was.
TEST(Vector3, SolveBasisFindsCoordinatesOrRejectsAFlatBasis)
{
    Vector3 a(1.0f, 0.0f, 0.0f), b(1.0f, 1.0f, 0.0f), c(0.0f, 1.0f, 2.0f);
    Vector3 p(3.0f, 4.0f, 4.0f);    // 1 a + 2 b + 2 c
    Vector3 out;
    ASSERT_TRUE(p.SolveBasis(a, b, c, out));
    EXPECT_VEC3_NEAR(out, Vector3(1.0f, 2.0f, 2.0f), 1e-6f);

    Vector3 untouched(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(p.SolveBasis(a, b, Vector3(2.0f, 1.0f, 0.0f), untouched));   // all in the x-y plane
    EXPECT_VEC3_NEAR(untouched, Vector3(9.0f, 9.0f, 9.0f), 0.0f);
}

// (5, 4, 0) is nearest to the end (2, 0, 0), giving sqrt(9 + 16) = 5. (-1, 0, 0) lies on the
// segment's infinite line, so without clamping it would give 0 instead of 1.
TEST(Vector3, DistanceToSegmentClampsToTheEnds)
{
    LineSeg3 seg(Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Vector3(1.0f, 3.0f, 0.0f).DistanceToSegment(seg), 3.0f);
    EXPECT_FLOAT_EQ(Vector3(5.0f, 4.0f, 0.0f).DistanceToSegment(seg), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(-1.0f, 0.0f, 0.0f).DistanceToSegment(seg), 1.0f);
}

TEST(Vector3, ConvertsFromDouble)
{
    Vector3 v(Vector3d(1.5, -2.25, 1.0e-3));
    EXPECT_VEC3_NEAR(v, Vector3(1.5f, -2.25f, 0.001f), 0.0f);
}

// A Vector3 becomes a point with w = 1. Homogenize divides by w, so (2, 4, 6, 2) becomes (1, 2, 3,
// 1).
TEST(Vector4, FromVector3AndHomogenize)
{
    Vector4 v(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v.w, 1.0f);
    v.Set(2.0f, 4.0f, 6.0f, 2.0f);
    v.Homogenize();
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 1.0f);
}

TEST(Vector4d, SetOriginHomogenizeAndFromVector3d)
{
    Vector3d p;
    p.Set(1.0, 2.0, 3.0);
    Vector4d v(p);
    EXPECT_EQ(v.w, 1.0);
    v = Vector4d(3.0, 6.0, 9.0, 3.0);
    v.Homogenize();
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.z, 3.0);
    EXPECT_EQ(v.w, 1.0);
    // The origin is a point, so w must be 1 here and not 0 like the other components.
    v.SetOrigin();
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.w, 1.0);
    p.Clear();
    EXPECT_EQ(p.x + p.y + p.z, 0.0);
}
