#pragma once

#include <cstdint>

class MemoryUsageReport;
class Vector3;

// 3D gradient noise (Ken Perlin's reference noise) with an octave sum, for the texture the
// lightmap baker adds to baked light. The tables depend only on the seed; Init reseeds the
// process-wide platform generator (olk::SRand), so later draws from it continue the seed's
// sequence. Main thread only.
class PerlinNoise
{
public:
    static constexpr int TABLE_SIZE = 256;
    static constexpr int ENTRIES = TABLE_SIZE + TABLE_SIZE + 2;

    void Init(int32_t seed, float amplitude, float lowFrequency, float highFrequency);
    float Noise3(const Vector3& v) const;           // about -1 .. 1; 0 on lattice points
    // Sum of |noise| over the octaves low, 2 low, ... below high, less 0.3; -0.3 when there are
    // none (low >= high, or low not above 0).
    float Turbulence(const Vector3& v, float lowFrequency, float highFrequency) const;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    int32_t p[ENTRIES];         // a permutation of 0..255, then a copy of its first 258 entries
    float g3[ENTRIES][3];       // unit gradients
    float g2[ENTRIES][2];
    float g1[ENTRIES];
    float amplitude;            // not applied here: the baker scales with it
    float lowFrequency;
    float highFrequency;
    int32_t seed;
};
