/*
 * Checks a fast exponential, a random draw and a colour comparison. ExpF is held against std::exp
 * inside the float range and against exact limits outside it. GaussianRandom draws from the shared
 * olk generator, so each test seeds that generator first to get a repeatable sequence.
 */
#include "libvorrel/core/math/FloatFunctions.h"

#include "olk/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(ExpF, FollowsTheExponentialOverTheFloatRange)
{
    const float xs[] = {-80.0f, -10.0f, -1.0f, -0.5f, -1e-6f, 0.0f, 1e-6f, 0.25f, 1.0f, 2.0f, 10.0f, 80.0f};
    for (float x : xs) {
        SCOPED_TRACE(x);
        const float expected = std::exp(x);
        // The tolerance is relative, because the expected values run from about 1e-35 to 1e34.
        EXPECT_NEAR(ExpF(x), expected, expected * 2e-6f);
    }
    EXPECT_EQ(ExpF(0.0f), 1.0f);
}

TEST(ExpF, SaturatesOutsideTheFloatRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    // e^100 is about 2.7e43, above the largest float of about 3.4e38; e^-200 is below the smallest
    // one.
    EXPECT_EQ(ExpF(100.0f), inf);
    EXPECT_EQ(ExpF(inf), inf);
    EXPECT_EQ(ExpF(-200.0f), 0.0f);
    EXPECT_EQ(ExpF(-inf), 0.0f);
    EXPECT_TRUE(std::isnan(ExpF(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GaussianRandom, ZeroScaleGivesZeroAndDrawsNothing)
{
    olk::SRand(7);
    const int first = olk::Rand();
    olk::SRand(7);
    EXPECT_EQ(GaussianRandom(0.0f), 0.0f);
    // The next value equals the first one after the seed, so the call above took nothing from the
    // generator.
    EXPECT_EQ(olk::Rand(), first);
}

TEST(GaussianRandom, SeededSequenceRepeats)
{
    std::vector<float> a, b;
    olk::SRand(12345);
    for (int i = 0; i < 50; ++i)
        a.push_back(GaussianRandom(3.0f));
    olk::SRand(12345);
    for (int i = 0; i < 50; ++i)
        b.push_back(GaussianRandom(3.0f));
    EXPECT_EQ(a, b);
}

// The draw is half-normal with a random sign: the absolute values average the scale, the values
// themselves average 0, and their spread is 1.2539185 times the scale.
TEST(GaussianRandom, AbsoluteValuesAverageTheScale)
{
    // The negative scale shows that only its magnitude matters.
    const float scales[] = {1.0f, 4.0f, -2.0f};
    for (float scale : scales) {
        SCOPED_TRACE(scale);
        olk::SRand(99);
        // With this many draws the mean of the absolute values strays by about 0.004 of the scale,
        // well inside the 0.02 allowed.
        const int n = 40000;
        double sum = 0.0, sumAbs = 0.0, sumSq = 0.0;
        int negatives = 0;
        for (int i = 0; i < n; ++i) {
            const double v = GaussianRandom(scale);
            sum += v;
            sumAbs += std::fabs(v);
            sumSq += v * v;
            negatives += v < 0.0 ? 1 : 0;
        }
        const double s = std::fabs(scale);
        EXPECT_NEAR(sumAbs / n, s, 0.02 * s);
        EXPECT_NEAR(sum / n, 0.0, 0.03 * s);
        EXPECT_NEAR(std::sqrt(sumSq / n), 1.2539185 * s, 0.03 * s);
        EXPECT_NEAR(double(negatives) / n, 0.5, 0.02);
    }
}

TEST(ColourEquals, ComparesEveryComponent)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Changes one component at a time, so a comparison that skips one of them, such as alpha,
    // fails for that k.
    for (int k = 0; k < 4; ++k) {
        float other[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        other[k] = 0.999f;
        EXPECT_FALSE(ColourEquals(white, other)) << k;
    }
    const float same[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(ColourEquals(white, same));
}
