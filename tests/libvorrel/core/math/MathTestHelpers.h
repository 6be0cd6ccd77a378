/*
 * Shared support for the math tests: tolerance comparisons for vectors and matrices that check
 * each component separately, and a repeatable source of random numbers and vectors.
 */
#pragma once

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <gtest/gtest.h>

#include <cstdint>

constexpr float PI_F = 3.14159265358979f;

// A macro, so that failures report the line of the calling test. The arguments are copied first
// and thus evaluated once, and the do/while wrapper makes it a single statement that is usable
// after an if without braces.
#define EXPECT_VEC3_NEAR(a, b, tol)                                                                \
    do {                                                                                           \
        const Vector3 va_ = (a), vb_ = (b);                                                        \
        EXPECT_NEAR(va_.x, vb_.x, tol);                                                            \
        EXPECT_NEAR(va_.y, vb_.y, tol);                                                            \
        EXPECT_NEAR(va_.z, vb_.z, tol);                                                            \
    } while (0)

inline void ExpectMatrix4Near(const Matrix4& a, const Matrix4& b, float tol)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << "element " << k;
}

inline void ExpectMatrix3Near(const Matrix3& a, const Matrix3& b, float tol)
{
    // A failing k maps to column k / 3 and row k % 3, as Matrix3 stores columns: element 5 is row
    // 2, column 1. A tolerance of 0 demands equal values.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << "element " << k;
}

// A small fixed-seed generator for the randomised comparisons of the tests.
class TestRandom
{
public:
    explicit TestRandom(uint32_t seed) : m_state(seed) {}
    float Uniform(float lo, float hi)
    {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The low 8 bits are
        // dropped because they repeat soonest, and the remaining 24 fit a float exactly. A shifted
        // state of 8388608 is half of 16777216, so the range -3..3 gives 0.
        m_state = m_state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_state >> 8) / 16777216.0f;
    }
    Vector3 Vec(float lo, float hi) { return Vector3(Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)); }

private:
    uint32_t m_state;
};
