/*
 * Converts float matrices to double precision, multiplies them and makes their columns
 * orthonormal. Storage is column-major throughout, so a column is three neighbouring elements.
 */
#include "libvorrel/core/math/Matrix3d.h"

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

Matrix3d::Matrix3d(const Matrix3& mat)
{
    for (int k = 0; k < 9; ++k)
        m[k] = mat.m[k];
}

Matrix3d::Matrix3d(const Matrix4& mat)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = mat.m[4 * c + r];
}

void Matrix3d::SetIdentity()
{
    // The diagonal elements are k = 0, 4 and 8.
    for (int k = 0; k < 9; ++k)
        m[k] = (k % 4 == 0) ? 1.0 : 0.0;
}

void Matrix3d::SetProduct(const Matrix3d& a, const Matrix3d& b)
{
    // Element (r, c) is column r of a dotted with column c of b, which is how a comes to act
    // transposed.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = a.m[3 * r] * b.m[3 * c] + a.m[3 * r + 1] * b.m[3 * c + 1] +
                           a.m[3 * r + 2] * b.m[3 * c + 2];
}

void Matrix3d::Orthonormalize()
{
    // The result has float precision: the columns are worked on as float vectors.
    Vector3 col[3];
    for (int c = 0; c < 3; ++c)
        col[c].Set(static_cast<float>(m[3 * c]), static_cast<float>(m[3 * c + 1]),
                   static_cast<float>(m[3 * c + 2]));
    auto removeComponent = [](Vector3& v, const Vector3& along) {
        float f = along.Dot(v) / along.Dot(along);
        v.Set(v.x - f * along.x, v.y - f * along.y, v.z - f * along.z);
    };
    // The order matters: column 2 is cleared against column 1 only once column 1 has lost its
    // share of column 0, or that share would come back.
    removeComponent(col[1], col[0]);
    removeComponent(col[2], col[0]);
    removeComponent(col[2], col[1]);
    for (int c = 0; c < 3; ++c) {
        col[c].Normalize();
        m[3 * c] = col[c].x;
        m[3 * c + 1] = col[c].y;
        m[3 * c + 2] = col[c].z;
    }
}
