/*
 * Checks the quick frustum test against hand-placed boxes and against the full separating-axis
 * test. The quick test may answer INSIDE, OUTSIDE or UNDECIDED, and only the first two are
 * promises that must match the full test. Frustums are built by hand from an eye, a direction and
 * half sizes, and boxes come either in world space with a null matrix or in local space with a
 * placement. The random part draws from one seeded generator, so the order of the draws decides
 * every frustum and box that follows.
 */
#include "libvorrel/scene/rendering/FrustumSupplier.h"

#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// A frustum record as a camera captures it: eye, an orthonormal frame, the near rectangle's half sizes
// and the two distances.
ViewVolume MakeFrustum(const Vector3& eye, const Vector3& direction, const Vector3& up, float halfWidth,
                       float halfHeight, float nearDistance, float farDistance)
{
    ViewVolume v;
    v.origin = eye;
    v.direction = direction;
    v.direction.Normalize();
    // With direction +y and up +z the side is +x. The given up need not be perpendicular to the
    // direction, so it is computed again from side and direction; it must not be parallel to the
    // direction, or the side has length 0 and no frame can be built.
    v.direction.Cross(up, v.side);   // side = direction x up
    v.side.Normalize();
    v.side.Cross(v.direction, v.up);
    v.up.Normalize();
    v.rBound = halfWidth;
    v.uBound = halfHeight;
    v.nearDistance = nearDistance;
    v.farDistance = farDistance;
    // These three follow from the bounds and distances above and must change along with them. For
    // half width 1, near 1 and far 1000 the ratio is 1000 and mTwoRF is -2000.
    v.dRatio = farDistance / nearDistance;
    v.mTwoRF = -2.0f * farDistance * halfWidth;
    v.mTwoUF = -2.0f * farDistance * halfHeight;
    return v;
}

class Random
{
public:
    explicit Random(uint32_t seed) : m_state(seed) {}
    float Uniform(float lo, float hi)
    {
        // Unsigned arithmetic wraps at 2^32, which is the modulus this generator relies on; a
        // signed state would overflow with undefined behaviour.
        m_state = m_state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the weakest of such a generator. The 24 left fit a float exactly,
        // so the fraction runs from 0 to just below 1.
        return lo + (hi - lo) * float(m_state >> 8) / float(1u << 24);
    }

private:
    uint32_t m_state;
};

// AABBox takes its max corner first and then its min; swapping the two would turn the box inside
// out.
AABBox Box(const Vector3& centre, const Vector3& half)
{
    return AABBox{{centre.x + half.x, centre.y + half.y, centre.z + half.z},
                  {centre.x - half.x, centre.y - half.y, centre.z - half.z}};
}

}

TEST(FrustumQuickTest, DecidesClearCasesAndLeavesTheEdgesToTheFullTest)
{
    // Looking along +y from the origin: 45 degrees each side, near 1, far 1000.
    const ViewVolume frustum = MakeFrustum({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f, 1.0f, 1.0f, 1000.0f);
    // The quick test hands back the address of this very frustum, so the frustum has to outlive
    // it.
    const FrustumQuickTest quick(frustum);
    EXPECT_EQ(quick.GetFrustum(), &frustum);
    Matrix4 flat = MATRIX4_IDENTITY;
    flat.m[5] = 0.0f;   // a column of length 0: the full test's axes become NaN
    struct Case { const char* name; AABBox box; const Matrix4* world; int expected; };
    // At depth 500 the frustum reaches 500 to each side. A box around x = 600 starts at 595 and is
    // clearly out, while one around x = -500 spans -505 to -495 and cuts the plane, so it must be
    // left undecided.
    const Case cases[] = {
        {"ahead", Box({0, 500, 0}, {5, 5, 5}), nullptr, FrustumQuickTest::INSIDE},
        {"behind", Box({0, -50, 0}, {5, 5, 5}), nullptr, FrustumQuickTest::OUTSIDE},
        {"beyond far", Box({0, 1200, 0}, {5, 5, 5}), nullptr, FrustumQuickTest::OUTSIDE},
        {"off to the side", Box({600, 500, 0}, {5, 5, 5}), nullptr, FrustumQuickTest::OUTSIDE},
        {"across the left plane", Box({-500, 500, 0}, {5, 5, 5}), nullptr, FrustumQuickTest::UNDECIDED},
        {"across the far plane", Box({0, 1000, 0}, {5, 5, 5}), nullptr, FrustumQuickTest::UNDECIDED},
        {"flat matrix", Box({0, 500, 0}, {5, 5, 5}), &flat, FrustumQuickTest::UNDECIDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quick.Classify(c.world, c.box), c.expected);
    }
    // Repeats the box that was clearly INSIDE: for an unbounded volume even that one has to go to
    // the full test. The sphere below does the same with the box that was clearly OUTSIDE.
    ViewVolume unbounded = frustum;
    unbounded.unbounded = true;
    EXPECT_EQ(FrustumQuickTest(unbounded).Classify(nullptr, cases[0].box), FrustumQuickTest::UNDECIDED);
    ViewVolume ball = frustum;
    ball.kind = ViewVolume::KIND_SPHERE;
    EXPECT_EQ(FrustumQuickTest(ball).Classify(nullptr, cases[1].box), FrustumQuickTest::UNDECIDED);
}

// Wherever the quick test answers, the full separating-axis test gives the same answer: random
// frustums, boxes and placements (turned, scaled unevenly, mirrored, far from the origin), many of them
// close to a plane.
TEST(FrustumQuickTest, AgreesWithTheFullTestWheneverItAnswers)
{
    Random random(20261214);
    // The counts keep the test from passing emptily, since a quick test that never decided would
    // never be compared. Of 12 * 3000 = 36000 boxes more than 18000 must get an answer.
    int decided = 0, total = 0;
    for (int f = 0; f < 12; ++f) {
        // The last six frustums may lie up to 50000 from the origin, where neighbouring floats are
        // about 0.004 apart, so the margin of the quick test has to cover coarser rounding.
        const float spread = f < 6 ? 100.0f : 50000.0f;
        const Vector3 eye(random.Uniform(-spread, spread), random.Uniform(-spread, spread), random.Uniform(-spread, spread));
        const Vector3 direction(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        const float nearDistance = random.Uniform(0.1f, 10.0f);
        const float halfWidth = nearDistance * random.Uniform(0.1f, 2.0f);
        const float halfHeight = halfWidth * random.Uniform(0.5f, 1.0f);
        const float farDistance = nearDistance * random.Uniform(10.0f, 2000.0f);
        const ViewVolume frustum = MakeFrustum(eye, direction, {0, 0, 1}, halfWidth, halfHeight, nearDistance, farDistance);
        const FrustumQuickTest quick(frustum);
        for (int k = 0; k < 3000; ++k) {
            // A point somewhere in or around the frustum, mostly near its bounding planes.
            const float depth = random.Uniform(-0.2f, 1.2f) * farDistance;
            const float across = random.Uniform(-1.5f, 1.5f), upward = random.Uniform(-1.5f, 1.5f);
            // Grows the near half sizes to the chosen depth: depth 50 with near 5 gives 10. Values
            // of across or upward beyond 1 in size then lie outside a side plane. The depth can be
            // negative, behind the eye, hence fabs.
            const float scale = std::fabs(depth) / nearDistance;
            Vector3 centre(eye.x + frustum.direction.x * depth + frustum.side.x * across * halfWidth * scale +
                               frustum.up.x * upward * halfHeight * scale,
                           eye.y + frustum.direction.y * depth + frustum.side.y * across * halfWidth * scale +
                               frustum.up.y * upward * halfHeight * scale,
                           eye.z + frustum.direction.z * depth + frustum.side.z * across * halfWidth * scale +
                               frustum.up.z * upward * halfHeight * scale);
            const float size = random.Uniform(0.001f, 0.1f) * farDistance;
            const AABBox local = Box({random.Uniform(-size, size), random.Uniform(-size, size), random.Uniform(-size, size)},
                                     {random.Uniform(0, size), random.Uniform(0, size), random.Uniform(0, size)});
            Matrix4 world;
            // The z part of the axis is at least 0.1, so the axis can never be the zero vector.
            world.MakeRotation(random.Uniform(-3.2f, 3.2f),
                               Vector3(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(0.1f, 1)));
            const float scales[3] = {random.Uniform(0.2f, 3.0f), random.Uniform(0.2f, 3.0f),
                                     k % 7 == 0 ? -random.Uniform(0.2f, 3.0f) : random.Uniform(0.2f, 3.0f)};
            // Scaling whole columns stretches the box along its own axes before it is turned.
            // Every seventh box has a negative third scale, which mirrors it.
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    world.m[4 * column + row] *= scales[column];
            world.m[12] = centre.x;
            world.m[13] = centre.y;
            world.m[14] = centre.z;
            // Every fifth box goes without a matrix. It is then read as world space, so it is
            // built around the chosen centre instead of being moved there.
            const Matrix4* placement = k % 5 == 0 ? nullptr : &world;
            const AABBox box = placement ? local : Box(centre, local.max);
            const int answer = quick.Classify(placement, box);
            ++total;
            if (answer == FrustumQuickTest::UNDECIDED)
                continue;
            ++decided;
            // Stops at the first mismatch and names the frustum and box, which the fixed seed lets
            // a rerun reach again.
            ASSERT_EQ(answer == FrustumQuickTest::INSIDE, FrustumIntersectsBox(placement, box, frustum))
                << "frustum " << f << " box " << k;
        }
    }
    // Most boxes are not within the margin of a plane: the quick test answers for them.
    EXPECT_GT(decided, total / 2);
}
