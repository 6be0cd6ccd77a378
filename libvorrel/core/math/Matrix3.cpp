/*
 * Builds, combines and applies 3x3 matrices whose element at row r, column c is m[3 * c + r]. The
 * builders hand nine values to Set row by row, so their calls read like the written matrix
 * although storage runs by column. Some products and transforms use a transposed operand without
 * forming it.
 */
#include "libvorrel/core/math/Matrix3.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"

#include <cmath>

// The steps of 4 skip the last element of each source column, and the fourth column is dropped.
Matrix3::Matrix3(const Matrix4& mat)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = mat.m[4 * c + r];
}

void Matrix3::Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                  float m21, float m22)
{
    *this = Matrix3(m00, m01, m02, m10, m11, m12, m20, m21, m22);
}

void Matrix3::SetTransposed(const Matrix4& mat)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = mat.m[4 * r + c];
}

void Matrix3::SetTranspose(const Matrix3& a)
{
    // The temporary lets a be this matrix; swapping in place would overwrite elements still to be
    // read.
    Matrix3 t;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            t.m[3 * c + r] = a.m[3 * r + c];
    *this = t;
}

void Matrix3::SetZero()
{
    for (float& e : m)
        e = 0.0f;
}

void Matrix3::SetDiagonal(float s)
{
    SetDiagonal(Vector3(s, s, s));
}

void Matrix3::SetDiagonal(const Vector3& v)
{
    SetZero();
    m[0] = v.x;
    m[4] = v.y;
    m[8] = v.z;
}

// The result times w is the cross product v x w: v = (0, 0, 1) takes (1, 0, 0) to (0, 1, 0).
void Matrix3::SetSkew(const Vector3& v)
{
    Set(0.0f, -v.z, v.y,
        v.z, 0.0f, -v.x,
        -v.y, v.x, 0.0f);
}

void Matrix3::SetOuterProduct(const Vector3& a, const Vector3& b)
{
    const float av[3] = {a.x, a.y, a.z};
    const float bv[3] = {b.x, b.y, b.z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = av[r] * bv[c];
}

// Sets this to a b. Elements are written while a and b are still being read, so neither may be
// this matrix; the same holds for SetProduct and MultiplyTransposed.
void Matrix3::Multiply(const Matrix3& a, const Matrix3& b)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = a.m[r] * b.m[3 * c] + a.m[3 + r] * b.m[3 * c + 1] +
                           a.m[6 + r] * b.m[3 * c + 2];
}

// Sets this to transpose(a) b: each entry is the dot product of a column of a and a column of b.
void Matrix3::SetProduct(const Matrix3& a, const Matrix3& b)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = a.m[3 * r] * b.m[3 * c] + a.m[3 * r + 1] * b.m[3 * c + 1] +
                           a.m[3 * r + 2] * b.m[3 * c + 2];
}

// Sets this to a transpose(b): each entry is the dot product of a row of a and a row of b.
void Matrix3::MultiplyTransposed(const Matrix3& a, const Matrix3& b)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[3 * c + r] = a.m[r] * b.m[c] + a.m[3 + r] * b.m[3 + c] + a.m[6 + r] * b.m[6 + c];
}

void Matrix3::Add(const Matrix3& a)
{
    for (int k = 0; k < 9; ++k)
        m[k] += a.m[k];
}

void Matrix3::Subtract(const Matrix3& a)
{
    for (int k = 0; k < 9; ++k)
        m[k] -= a.m[k];
}

void Matrix3::Scale(float s)
{
    for (float& e : m)
        e *= s;
}

Matrix3& Matrix3::GetNegated(Matrix3& out) const
{
    for (int k = 0; k < 9; ++k)
        out.m[k] = -m[k];
    return out;
}

void Matrix3::Transform(Vector3& v) const
{
    float out[3];
    Transform(v, out);
    v.Set(out[0], out[1], out[2]);
}

int Matrix3::Transform(const Vector3& v, float out[3]) const
{
    // The three sums finish before out is written, so out may overlap v.
    float x = m[0] * v.x + m[3] * v.y + m[6] * v.z;
    float y = m[1] * v.x + m[4] * v.y + m[7] * v.z;
    float z = m[2] * v.x + m[5] * v.y + m[8] * v.z;
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return 0;
}

// Applies the transpose, which for a pure rotation undoes Transform.
int Matrix3::TransformTransposed(const Vector3& v, Vector3& out) const
{
    float x = m[0] * v.x + m[1] * v.y + m[2] * v.z;
    float y = m[3] * v.x + m[4] * v.y + m[5] * v.z;
    float z = m[6] * v.x + m[7] * v.y + m[8] * v.z;
    out.Set(x, y, z);
    return 0;
}

bool Matrix3::SetInverse(const Matrix3& a)
{
    // Cofactors by row r, column c; a(r, c) = a.m[3c + r].
    auto at = [&a](int r, int c) { return a.m[3 * c + r]; };
    float c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    float c01 = -(at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0));
    float c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    float det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    // The limit is absolute: a uniform scale of 0.004 has determinant 6.4e-8 and counts as
    // singular. This matrix is then left unchanged.
    if (std::fabs(det) <= 1.1920929e-7f)
        return false;
    float c10 = -(at(0, 1) * at(2, 2) - at(0, 2) * at(2, 1));
    float c11 = at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0);
    float c12 = -(at(0, 0) * at(2, 1) - at(0, 1) * at(2, 0));
    float c20 = at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1);
    float c21 = -(at(0, 0) * at(1, 2) - at(0, 2) * at(1, 0));
    float c22 = at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0);
    // All cofactors are taken by now, so a may be this matrix.
    float inv = 1.0f / det;
    // The inverse is the transposed cofactor matrix over the determinant.
    Set(c00 * inv, c10 * inv, c20 * inv,
        c01 * inv, c11 * inv, c21 * inv,
        c02 * inv, c12 * inv, c22 * inv);
    return true;
}

// axis must be a unit vector, as nothing here normalizes it, and angle is in radians. A quarter
// turn about z gives c = 0, s = 1, t = 1 and takes x to y.
void Matrix3::MakeRotation(const Vector3& axis, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Set(c + t * x * x, t * x * y - s * z, t * x * z + s * y,
        t * x * y + s * z, c + t * y * y, t * y * z - s * x,
        t * x * z - s * y, t * y * z + s * x, c + t * z * z);
}

void Matrix3::MakeRotationToZ(const Vector3& dir)
{
    Vector3 d = dir;
    d.Normalize();
    // Near either pole u below would shrink towards zero length, so both are answered directly.
    if (std::fabs(1.0f - d.z) < 0.000001f) {
        *this = MATRIX3_IDENTITY;
        return;
    }
    // Swapping x and y while negating z keeps the determinant at +1, a rotation and not a mirror.
    if (std::fabs(-d.z - 1.0f) < 0.000001f) {
        Set(0.0f, 1.0f, 0.0f,
            1.0f, 0.0f, 0.0f,
            0.0f, 0.0f, -1.0f);
        return;
    }
    // u is perpendicular to d, and v to both, so with u, v and d as rows the matrix sends d to (0,
    // 0, 1).
    Vector3 u(d.y, -d.x, 0.0f);
    u.Normalize();
    Vector3 v;
    dir.Cross(u, v);
    v.Normalize();
    Set(u.x, u.y, u.z,
        v.x, v.y, v.z,
        d.x, d.y, d.z);
}

// q must have unit length, as the formula doesn't divide by its norm. With x = y = 0 and z = w =
// 0.7071 the first row is about 0, -1, 0: a quarter turn about z.
void Matrix3::FromQuaternion(const Quaternion& q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Set(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * (x * y - z * w), 2.0f * (x * z + y * w),
        2.0f * (x * y + z * w), 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * (y * z - x * w),
        2.0f * (x * z - y * w), 2.0f * (y * z + x * w), 1.0f - 2.0f * x * x - 2.0f * y * y);
}
