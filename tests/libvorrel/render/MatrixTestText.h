#pragma once

// Matrices in the render tests: a translation, a matrix as a keyword file lists it (row by row),
// and an element-wise comparison.

#include "libvorrel/core/math/Matrix4.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace matrixtest {

inline Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    m.MakeTranslation(x, y, z);
    return m;
}

inline std::string MatrixText(const Matrix4& m)
{
    std::ostringstream out;
    for (int k = 0; k < 16; ++k)
        out << m.m[4 * (k % 4) + k / 4] << ' ';
    return out.str();
}

inline void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual.m[k], expected.m[k], tolerance) << "element " << k;
}

} // namespace matrixtest
