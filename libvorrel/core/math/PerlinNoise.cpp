/*
 * Fills seeded permutation and gradient tables and evaluates 3D gradient noise from them. Init
 * must run before Noise3 or Turbulence, which only read the tables. Noise3 hashes the eight
 * corners of the cell around a point through the permutation and blends their gradient
 * contributions; Turbulence sums its absolute value over doubling frequencies.
 */
#include "libvorrel/core/math/PerlinNoise.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/Random.h"

#include <cmath>

namespace {

constexpr int B = PerlinNoise::TABLE_SIZE;
constexpr int BM = B - 1;
constexpr float N = 4096.0f;

float RandomComponent()
{
    // The factor is 1/256, exact in binary: a remainder of 384 becomes 128 and then 0.5.
    return static_cast<float>(olk::Rand() % (B + B) - B) * 0.00390625f;
}

// A gradient whose components all came out 0 stays 0 rather than turning non-finite.
void NormalizeGradient(float* v, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += v[i] * v[i];
    if (sum == 0.0f)
        return;
    float inv = 1.0f / std::sqrt(sum);
    for (int i = 0; i < count; ++i)
        v[i] *= inv;
}

// One axis of a cell: the two neighbouring lattice indices, wrapped to 0..255, and the signed
// offsets of the point from each.
struct Lattice
{
    int b0, b1;
    float r0, r1;
};

Lattice Setup(float coordinate)
{
    // The shift makes coordinates above -4096 positive, where truncation equals floor, and as a
    // multiple of 256 it leaves the wrapped index unchanged. For -1.25, t is 4094.75, so b0 = 254,
    // b1 = 255, r0 = 0.75 and r1 = -0.25.
    float t = coordinate + N;
    // Far outside the expected range the lattice cell is taken as 0 (a float beyond int range
    // has no integer part to take).
    int whole = (std::isfinite(t) && std::fabs(t) < 2.0e9f) ? static_cast<int>(t) : 0;
    Lattice l;
    l.b0 = whole & BM;
    l.b1 = (l.b0 + 1) & BM;
    l.r0 = t - static_cast<float>(whole);
    l.r1 = static_cast<float>(l.r0 - 1.0);
    return l;
}

float SCurve(float t)
{
    // 0 and 1 map to themselves with zero slope, so neighbouring cells join smoothly; 0.25 gives
    // 0.15625.
    return static_cast<float>(t * t * (3.0 - 2.0 * t));
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

float At3(const float* q, float rx, float ry, float rz)
{
    return rx * q[0] + ry * q[1] + rz * q[2];
}

} // namespace

void PerlinNoise::Init(int32_t seedValue, float amplitudeValue, float lowFrequencyValue,
                       float highFrequencyValue)
{
    seed = seedValue;
    amplitude = amplitudeValue;
    lowFrequency = lowFrequencyValue;
    highFrequency = highFrequencyValue;
    olk::SRand(static_cast<uint32_t>(seedValue));
    // Every draw below comes in this exact order: the tables depend on the seed alone.
    int i;
    for (i = 0; i < B; ++i) {
        p[i] = i;
        g1[i] = RandomComponent();
        for (int j = 0; j < 2; ++j)
            g2[i][j] = RandomComponent();
        NormalizeGradient(g2[i], 2);
        for (int j = 0; j < 3; ++j)
            g3[i][j] = RandomComponent();
        NormalizeGradient(g3[i], 3);
    }
    // i enters as 256, so this runs from 255 down to 1. Entries are only swapped, which keeps p a
    // permutation.
    while (--i) {
        int k = p[i];
        int j = olk::Rand() % B;
        p[i] = p[j];
        p[j] = k;
    }
    // Must run upwards: the last two passes read entries 256 and 257, which the first two passes
    // wrote.
    for (i = 0; i < B + 2; ++i) {
        p[B + i] = p[i];
        g1[B + i] = g1[i];
        for (int j = 0; j < 2; ++j)
            g2[B + i][j] = g2[i][j];
        for (int j = 0; j < 3; ++j)
            g3[B + i][j] = g3[i][j];
    }
}

float PerlinNoise::Noise3(const Vector3& v) const
{
    Lattice lx = Setup(v.x), ly = Setup(v.y), lz = Setup(v.z);
    int i = p[lx.b0];
    int j = p[lx.b1];
    // Both terms are at most 255, so the sum is at most 510 and stays inside the doubled tables
    // without another mask.
    int b00 = p[i + ly.b0];
    int b10 = p[j + ly.b0];
    int b01 = p[i + ly.b1];
    int b11 = p[j + ly.b1];
    float t = SCurve(lx.r0);
    float sy = SCurve(ly.r0);
    float sz = SCurve(lz.r0);

    float u = At3(g3[b00 + lz.b0], lx.r0, ly.r0, lz.r0);
    float w = At3(g3[b10 + lz.b0], lx.r1, ly.r0, lz.r0);
    float a = Lerp(t, u, w);
    u = At3(g3[b01 + lz.b0], lx.r0, ly.r1, lz.r0);
    w = At3(g3[b11 + lz.b0], lx.r1, ly.r1, lz.r0);
    float b = Lerp(t, u, w);
    float c = Lerp(sy, a, b);

    // The same four corners on the far z side: index b1 and offset r1 along z.
    u = At3(g3[b00 + lz.b1], lx.r0, ly.r0, lz.r1);
    w = At3(g3[b10 + lz.b1], lx.r1, ly.r0, lz.r1);
    a = Lerp(t, u, w);
    u = At3(g3[b01 + lz.b1], lx.r0, ly.r1, lz.r1);
    w = At3(g3[b11 + lz.b1], lx.r1, ly.r1, lz.r1);
    b = Lerp(t, u, w);
    float d = Lerp(sy, a, b);

    return Lerp(sz, c, d);
}

float PerlinNoise::Turbulence(const Vector3& v, float low, float high) const
{
    // A frequency that doesn't grow by doubling would never reach high.
    if (low >= high || !(low > 0.0f))
        return -0.3f;
    Vector3 q(low * v.x, low * v.y, low * v.z);
    float f = low;
    float sum = 0.0f;
    do {
        // Each octave is weighted by low / f. With low 1 and high 8 the octaves 1, 2 and 4 count
        // 1, 1/2 and 1/4; q doubles in step with f.
        sum += std::fabs(Noise3(q)) * low / f;
        q.Scale(2.0f);
        f *= 2.0f;
    } while (f < high);
    return sum - 0.3f;
}

MemoryUsageReport& PerlinNoise::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(sizeof(PerlinNoise), "PerlinNoise");
    return report;
}
