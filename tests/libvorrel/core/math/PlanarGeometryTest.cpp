/*
 * Checks comparisons with a tolerance, headings of plane directions, and wrapping and distances of
 * angles in radians. The tolerance cases lie on both sides of the limit, and the limit itself
 * counts as inside. The angle results are compared with values based on a full turn rounded to
 * 6.28319.
 */
#include "libvorrel/core/math/PlanarGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PlanarGeometry, ToleranceTests)
{
    EXPECT_TRUE(NearZero(0.1f));
    EXPECT_TRUE(NearZero(-0.1f));
    EXPECT_FALSE(NearZero(0.1001f));
    EXPECT_TRUE(NearZeroD(-0.1));
    EXPECT_FALSE(NearZeroD(0.10001));
    EXPECT_TRUE(NearlyEqual(1.0f, 1.09f));
    EXPECT_TRUE(NearlyEqual(2.0f, 1.91f));
    EXPECT_FALSE(NearlyEqual(1.0f, 1.11f));
    EXPECT_TRUE(NotBelowTolerance(-0.1f));
    EXPECT_FALSE(NotBelowTolerance(-0.11f));
    EXPECT_TRUE(AtLeastMinus(-0.00001f, 0.00001f));
    EXPECT_FALSE(AtLeastMinus(-0.00002f, 0.00001f));
    EXPECT_TRUE(NotAboveToleranceD(0.1));
    EXPECT_FALSE(NotAboveToleranceD(0.1001));
}

TEST(PlanarGeometry, HeadingAngleFromPlusYTowardsPlusX)
{
    struct Case { float x, y, expected; };
    // The 1e-6 tolerance pins the rounded constants: 1.5708 lies about 4e-6 above pi / 2. For y <
    // 0 the arctangent of x / y gets half a turn added, for x < 0 and y > 0 a full turn.
    const Case cases[] = {
        {0, 1, 0.0f},
        {1, 0, 1.5708f},
        {0, -1, 3.14159f},
        {-1, 0, 4.7124f},
        {1, 0.05f, 1.5708f},             // |y| <= 0.1 counts as 0
        {-1, -0.1f, 4.7124f},
        {-1, -1, std::atan(1.0f) + 3.14159f},
        {1, 1, std::atan(1.0f)},
        {-1, 1, std::atan(-1.0f) + 6.28319f},
        {0, 3, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(HeadingAngle(c.x, c.y), c.expected, 1e-6f) << c.x << "," << c.y;
        float heading = -1.0f;
        SetHeading(heading, c.x, c.y);
        EXPECT_EQ(heading, HeadingAngle(c.x, c.y));
    }
}

TEST(PlanarGeometry, WrappingAndDifferences)
{
    EXPECT_NEAR(WrapAngle(-0.1f), 6.18319f, 1e-5f);
    EXPECT_NEAR(WrapAngle(7.0f), 7.0f - 6.28319f, 1e-5f);
    EXPECT_NEAR(WrapAngle(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(WrapAngleSigned(3.5f), -2.78318f, 1e-5f);
    EXPECT_NEAR(WrapAngleSigned(-3.5f), 2.78318f, 1e-5f);
    EXPECT_NEAR(WrapAngleSigned(1.0f), 1.0f, 1e-6f);
    // This is the second angle minus the first, taken the short way round: 6.2 - 0.1 = 6.1 becomes
    // about -0.183.
    EXPECT_NEAR(AngleDifference(0.1f, 6.2f), -0.18318f, 1e-5f);
    EXPECT_NEAR(AngleDifference(6.2f, 0.1f), 0.18318f, 1e-5f);
    EXPECT_NEAR(AngleDifference(1.0f, 2.0f), 1.0f, 1e-6f);
    // With true the way runs upwards from the first angle to the second, 1 - 6 + 6.28319 =
    // 1.28319; with false it runs downwards.
    EXPECT_NEAR(AngleDistance(6.0f, 1.0f, true), 1.28319f, 1e-5f);
    EXPECT_NEAR(AngleDistance(1.0f, 6.0f, true), 5.0f, 1e-6f);
    EXPECT_NEAR(AngleDistance(1.0f, 6.0f, false), 1.28319f, 1e-5f);
    EXPECT_NEAR(AngleDistance(6.0f, 1.0f, false), 5.0f, 1e-6f);
}
