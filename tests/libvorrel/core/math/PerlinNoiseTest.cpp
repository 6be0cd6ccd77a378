/*
 * Checks a seeded gradient-noise object: the tables that Init fills, the noise read from them, the
 * octave sum and the memory report. Init seeds the shared random generator and draws from it, so
 * the number and order of the draws decide the table contents. The tests read the tables directly
 * and also compare whole objects byte by byte.
 */
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/PerlinNoise.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<PerlinNoise> MakeNoise(int32_t seed)
{
    auto noise = std::make_unique<PerlinNoise>();
    noise->Init(seed, 0.5f, 1.0f, 8.0f);
    return noise;
}

} // namespace

TEST(PerlinNoise, TablesFollowTheSeededPlatformGenerator)
{
    auto noise = MakeNoise(1);
    EXPECT_EQ(noise->seed, 1);
    EXPECT_EQ(noise->amplitude, 0.5f);
    EXPECT_EQ(noise->lowFrequency, 1.0f);
    EXPECT_EQ(noise->highFrequency, 8.0f);
    // srand(1) draws 41, 18467, 6334, 26500, 19169, 15724: (v mod 512 - 256) / 256 each.
    EXPECT_EQ(noise->g1[0], (41 - 256) / 256.0f);
    // The draws go in order to g1 (one), g2 (two) and g3 (three). 18467 mod 512 = 35 and 6334 mod
    // 512 = 190, and the pair is then scaled to length 1.
    float g2x = 35 - 256, g2y = 190 - 256;
    float len2 = std::sqrt(g2x * g2x + g2y * g2y);
    EXPECT_NEAR(noise->g2[0][0], g2x / len2, 1e-6f);
    EXPECT_NEAR(noise->g2[0][1], g2y / len2, 1e-6f);
    float g3x = 388 - 256, g3y = 225 - 256, g3z = 364 - 256;
    float len3 = std::sqrt(g3x * g3x + g3y * g3y + g3z * g3z);
    EXPECT_NEAR(noise->g3[0][0], g3x / len3, 1e-6f);
    EXPECT_NEAR(noise->g3[0][1], g3y / len3, 1e-6f);
    EXPECT_NEAR(noise->g3[0][2], g3z / len3, 1e-6f);

    // Init drew 6 values per entry and 255 for the shuffle: the platform generator goes on from there.
    int next = olk::Rand();
    // Reseeding replays the same sequence: 256 * 6 + 255 = 1791 draws are skipped, and the next
    // has to equal the one taken after Init.
    olk::SRand(1);
    for (int i = 0; i < 256 * 6 + 255; ++i)
        olk::Rand();
    EXPECT_EQ(next, olk::Rand());
}

TEST(PerlinNoise, TablesArePermutationsWithCopies)
{
    auto noise = MakeNoise(99);
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(noise->p[i], 0);
        ASSERT_LT(noise->p[i], 256);
        // 256 values from 0 to 255 with none missing can only be a permutation.
        seen[noise->p[i]] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    for (int i = 0; i < 258; ++i) {
        // With 258 copies the tables reach index 513, and the last two wrap twice: p[512] equals
        // p[256], which equals p[0].
        EXPECT_EQ(noise->p[256 + i], noise->p[i]);
        EXPECT_EQ(noise->g1[256 + i], noise->g1[i]);
        EXPECT_EQ(noise->g3[256 + i][2], noise->g3[i][2]);
    }
    for (int i = 0; i < 256; ++i) {
        const float* g = noise->g3[i];
        EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-5f);
    }
}

TEST(PerlinNoise, EqualSeedsGiveEqualTables)
{
    auto a = MakeNoise(4711), b = MakeNoise(4711), c = MakeNoise(4712);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof(PerlinNoise)), 0);
    // Only p is compared, since whole objects would differ by the stored seed alone.
    EXPECT_NE(std::memcmp(a->p, c->p, sizeof a->p), 0);
    Vector3 v(0.3f, 1.7f, -2.2f);
    EXPECT_EQ(a->Noise3(v), b->Noise3(v));
}

TEST(PerlinNoise, NoiseVanishesOnLatticePointsAndStaysBounded)
{
    auto noise = MakeNoise(3);
    // The last point lies on both sides of the table length of 256, so it also covers the wrap of
    // the lattice index.
    const Vector3 lattice[] = {{0, 0, 0}, {1, 2, 3}, {-5, 7, 100}, {255, 256, 257}};
    for (const Vector3& v : lattice)
        EXPECT_EQ(noise->Noise3(v), 0.0f);
    float largest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        Vector3 v(i * 0.137f, i * 0.071f - 20.0f, i * 0.013f + 0.5f);
        float n = noise->Noise3(v);
        EXPECT_LE(std::fabs(n), 1.1f);
        largest = std::max(largest, std::fabs(n));
    }
    // Without this lower limit a function returning 0 everywhere would pass the bound above.
    EXPECT_GT(largest, 0.1f);
    // Far outside the expected range there is no integer lattice cell to take: no crash either.
    volatile float far = noise->Noise3(Vector3(1e30f, -1e30f, NAN));
    (void)far;
}

TEST(PerlinNoise, TurbulenceSumsOctaves)
{
    auto noise = MakeNoise(8);
    Vector3 v(0.37f, 1.21f, 2.9f);
    // Frequencies start at low and double while they are below high, and 0.3 is taken off at the
    // end. With low >= high no octave is added.
    EXPECT_EQ(noise->Turbulence(v, 2.0f, 2.0f), -0.3f);
    EXPECT_EQ(noise->Turbulence(v, 3.0f, 2.0f), -0.3f);
    EXPECT_EQ(noise->Turbulence(v, 0.0f, 2.0f), -0.3f);    // would never reach high
    EXPECT_EQ(noise->Turbulence(v, -1.0f, 2.0f), -0.3f);
    float first = std::fabs(noise->Noise3(v));
    EXPECT_FLOAT_EQ(noise->Turbulence(v, 1.0f, 2.0f), first - 0.3f);
    Vector3 v2(2 * v.x, 2 * v.y, 2 * v.z);
    float second = std::fabs(noise->Noise3(v2)) / 2.0f;
    // From 1 to 4 the octaves are 1 and 2, the second sampled at 2 * v and halved. A limit of 3
    // gives the same two, since 2 is below 3 and 4 is not.
    EXPECT_FLOAT_EQ(noise->Turbulence(v, 1.0f, 4.0f), first + second - 0.3f);
    EXPECT_FLOAT_EQ(noise->Turbulence(v, 1.0f, 3.0f), first + second - 0.3f);
}

TEST(PerlinNoise, ReportsItsSize)
{
    auto noise = MakeNoise(1);
    MemoryUsageReport report;
    EXPECT_EQ(&noise->ReportMemory(report), &report);
    ASSERT_NE(report.Find("PerlinNoise"), nullptr);
    EXPECT_EQ(report.Find("PerlinNoise")->bytes, sizeof(PerlinNoise));
    EXPECT_EQ(report.Find("PerlinNoise")->count, 1u);
}
