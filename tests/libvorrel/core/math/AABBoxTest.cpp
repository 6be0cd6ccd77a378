/*
 * Checks AABBox against results worked out by hand, mostly on the box from -1 to 1. A box is
 * written with its max corner first and its min corner second, and ExpectBox takes the corners in
 * the same order. The tests cover ray exits, sphere distance, growing, transforming and overlap.
 * Cases on a face, an edge or a corner are included on purpose, because touching counts as
 * contact.
 */
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cfloat>
#include <cmath>

namespace {

AABBox UnitBox()   // from (-1, -1, -1) to (1, 1, 1)
{
    return AABBox{{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}};
}

// The corners are inverted, max at the lowest float and min at the highest, so the first point
// added replaces both on every axis without a special case.
AABBox EmptyBox()
{
    return AABBox{{-FLT_MAX, -FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}};
}

// A tolerance of 0 asks for exact values, which suits results that are only copied or compared,
// not computed through a rotation.
void ExpectBox(const AABBox& b, const Vector3& max, const Vector3& min, float tol)
{
    EXPECT_VEC3_NEAR(b.max, max, tol);
    EXPECT_VEC3_NEAR(b.min, min, tol);
}

} // namespace

// The direction is not an end point and its length sets no limit: from x = -5 with direction 1 the
// exit at x = 1 lies six lengths away and still counts.
TEST(AABBox, IntersectSegmentGivesTheExitPoint)
{
    struct Case { Vector3 o; Vector3 d; bool hit; Vector3 out; };
    const Case cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, {1, 0, 0}},      // from outside: the far side
        {{0, 0, 0}, {1, 0, 0}, true, {1, 0, 0}},       // from inside: the exit
        {{5, 0, 0}, {1, 0, 0}, false, {}},             // pointing away
        {{-5, 1, 0}, {1, 0, 0}, true, {1, 1, 0}},      // running in the face plane y = 1
        {{0, 0, 0}, {0, 0, 0}, false, {}},             // no direction
        {{-5, -5, 0}, {1, 1, 0}, true, {1, 1, 0}},     // along a diagonal through an edge
        {{-5, 2, 0}, {1, 0, 0}, false, {}},            // passing above
        {{0, 0, 5}, {0, 0, -2}, true, {0, 0, -1}},
        {{1, 1, 5}, {0, 0, -1}, true, {1, 1, -1}},     // down an edge line of the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.o.x << "," << c.o.y << "," << c.o.z);
        // A value no case can produce, which shows that a miss leaves the output untouched.
        Vector3 out(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(UnitBox().IntersectSegment(c.o, c.d, out), c.hit);
        EXPECT_VEC3_NEAR(out, c.hit ? c.out : Vector3(9.0f, 9.0f, 9.0f), 1e-6f);
    }
}

// The expected value is the distance from the centre to the nearest box point, less the radius,
// and never below 0. For (3, 3, 0) the nearest point is (1, 1, 0), which gives the square root of
// 8.
TEST(AABBox, SphereDistance)
{
    struct Case { Vector3 c; float r; float expected; };
    const Case cases[] = {
        {{3, 0, 0}, 0.5f, 1.5f},
        {{3, 3, 0}, 0.0f, 2.0f * std::sqrt(2.0f)},
        {{0.5f, 0, 0}, 0.1f, 0.0f},      // inside
        {{1.5f, 0, 0}, 1.0f, 0.0f},      // the sphere reaches into the box
        {{-1, 4, 1}, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UnitBox().SphereDistance(c.c, c.r), c.expected, 1e-6f);
}

TEST(AABBox, GrowingNeverShrinks)
{
    AABBox box = EmptyBox();
    box.AddPoint(Vector3(1.0f, -2.0f, 3.0f));
    ExpectBox(box, {1, -2, 3}, {1, -2, 3}, 0.0f);
    box.AddPoint(Vector3(-1.0f, 0.0f, 3.0f));
    ExpectBox(box, {1, 0, 3}, {-1, -2, 3}, 0.0f);
    box.AddCenterExtent(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.5f, 0.5f, 0.5f));
    // The added box spans -0.5 to 0.5. Only max y (0 to 0.5) and min z (3 to -0.5) move, as the
    // other sides already reach further.
    ExpectBox(box, {1, 0.5f, 3}, {-1, -2, -0.5f}, 0.0f);

    AABBox big = UnitBox();
    big.AddBox(AABBox{{0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}}, nullptr);
    ExpectBox(big, {1, 1, 1}, {-1, -1, -1}, 0.0f);
    big.AddBox(AABBox{{2.0f, 0.0f, 0.0f}, {0.0f, -3.0f, 0.0f}}, nullptr);
    ExpectBox(big, {2, 1, 1}, {-1, -3, -1}, 0.0f);

    Matrix4 shift;
    shift.MakeTranslation(10.0f, 0.0f, 0.0f);
    AABBox placed = UnitBox();
    // The shifted box covers x from 9 to 11; joined with the old -1 to 1 this gives -1 to 11.
    placed.AddBox(UnitBox(), &shift);   // added to, not reset
    ExpectBox(placed, {11, 1, 1}, {-1, -1, -1}, 0.0f);
}

TEST(AABBox, SetTransformedBoundsTheCorners)
{
    AABBox b{{2.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    AABBox copy = EmptyBox();
    copy.SetTransformed(b, MATRIX4_IDENTITY);
    ExpectBox(copy, b.max, b.min, 0.0f);

    Matrix4 turn;
    turn.MakeRotation(PI_F / 2.0f, Vector3(0.0f, 0.0f, 1.0f));
    // Starts from a box that would show through: if it were grown instead, max x would stay at 1
    // and min y at -1.
    AABBox turned = UnitBox();   // reset, not grown
    turned.SetTransformed(b, turn);
    // A quarter turn about z takes (x, y) to (-y, x), so x from 0 to 2 becomes y, and y from 0 to
    // 1 becomes x from -1 to 0.
    ExpectBox(turned, {0, 2, 1}, {-1, 0, 0}, 1e-6f);
    b.Transform(turn);
    ExpectBox(b, {0, 2, 1}, {-1, 0, 0}, 1e-6f);
}

// Only the two stored corners move: a 45-degree turn keeps x at 0 where the eight-corner form
// widens it; a mirror swaps the corners back into order; w divides.
TEST(AABBox, TransformCornersPlacesTheTwoStoredCorners)
{
    Matrix4 turn;
    turn.MakeRotation(PI_F / 4.0f, Vector3(0.0f, 0.0f, 1.0f));
    Matrix4 mirror;
    mirror.MakeScale(-1.0f);
    // Adds 4 to x and makes w 2, so x = 2 becomes (2 + 4) / 2 = 3, x = 0 becomes 2, and y = 1
    // becomes 0.5.
    Matrix4 projective = MATRIX4_IDENTITY;
    projective.m[12] = 4.0f;
    projective.m[15] = 2.0f;
    const float r = std::sqrt(2.0f);
    struct Case { const char* name; AABBox box; const Matrix4* mat; Vector3 max; Vector3 min; };
    const Case cases[] = {
        {"identity", {{2, 1, 1}, {0, 0, 0}}, &MATRIX4_IDENTITY, {2, 1, 1}, {0, 0, 0}},
        {"turn", UnitBox(), &turn, {0, r, 1}, {0, -r, -1}},
        {"mirror", {{2, 1, 1}, {0, -1, 0}}, &mirror, {0, 1, 0}, {-2, -1, -1}},
        {"w", {{2, 1, 1}, {0, 0, 0}}, &projective, {3, 0.5f, 0.5f}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AABBox b = c.box;
        b.TransformCorners(*c.mat);
        ExpectBox(b, c.max, c.min, 1e-6f);
    }
    // The same turn through all eight corners: (1, -1) lands on x = sqrt(2), which the two stored
    // corners never reach.
    AABBox full = UnitBox();
    full.Transform(turn);
    EXPECT_NEAR(full.max.x, r, 1e-6f);
}

TEST(AABBox, ContainsAndOverlapsAreInclusive)
{
    EXPECT_TRUE(UnitBox().Contains(Vector3(1.0f, -1.0f, 0.0f)));
    EXPECT_FALSE(UnitBox().Contains(Vector3(1.0001f, 0.0f, 0.0f)));
    struct Case { AABBox other; bool overlaps; };
    const Case cases[] = {
        {{{3, 1, 1}, {1, -1, -1}}, true},          // sharing a face
        {{{3, 3, 3}, {1, 1, 1}}, true},            // sharing a corner
        {{{3, 1, 1}, {1.01f, -1, -1}}, false},
        {{{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}, true},   // inside
        {{{0, 0, -2}, {-3, -3, -3}}, false},
    };
    // Tested in both orders, since the answer must not depend on which box comes first. In the
    // last case x and y overlap and z alone separates the boxes.
    for (const Case& c : cases) {
        EXPECT_EQ(AABBox::Overlaps(UnitBox(), c.other), c.overlaps);
        EXPECT_EQ(AABBox::Overlaps(c.other, UnitBox()), c.overlaps);
    }
}

TEST(AABBox, OverlapsSegmentAndLine)
{
    struct Case { Vector3 p0; Vector3 p1; bool segment; bool line; };
    // The diagonal pair lies on x + y = 2.5 and x + y = 1.9, while the box edge is at x + y = 2.
    // The range of the first overlaps the box on every axis, so comparing ranges alone would
    // wrongly report a hit.
    const Case cases[] = {
        {{-5, 0, 0}, {5, 0, 0}, true, true},
        {{2, 0, 0}, {5, 0, 0}, false, true},          // the line passes, the segment stops short
        {{-5, 1, 0}, {5, 1, 0}, true, true},          // in a face plane
        {{0, 2.5f, 0}, {2.5f, 0, 0}, false, false},   // misses the corner edge diagonally
        {{0, 1.9f, 0}, {1.9f, 0, 0}, true, true},     // cuts the corner edge
        {{-0.5f, 0, 0}, {0.5f, 0, 0}, true, true},    // wholly inside
        {{3, 3, 3}, {4, 5, 3}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0.x << "," << c.p0.y << " to " << c.p1.x << "," << c.p1.y);
        EXPECT_EQ(UnitBox().OverlapsSegment(c.p0, c.p1), c.segment);
        // OverlapsSegment takes two end points, but OverlapsLine takes a point and a direction.
        Vector3 d(c.p1.x - c.p0.x, c.p1.y - c.p0.y, c.p1.z - c.p0.z);
        EXPECT_EQ(UnitBox().OverlapsLine(c.p0, d), c.line);
    }
}
