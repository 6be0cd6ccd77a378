/*
 * Builds, combines, applies and inverts 4x4 float matrices for column vectors. The Make functions
 * overwrite the whole matrix, while Rotate, Translate and Scale build a temporary with them and
 * multiply it in on the right. Points pass through Matrix4Transform as four-component vectors and
 * are then homogenized; directions use the upper-left 3x3 part alone. Extracting a rotation is
 * delegated to Transform, and RemoveScale rebuilds the matrix from the axis and angle that gives.
 */
#include "libvorrel/core/math/Matrix4.h"

#include "libvorrel/core/math/InvertMatrix4.h"
#include "libvorrel/core/math/Matrix3d.h"
#include "libvorrel/core/math/Matrix4d.h"
#include "libvorrel/core/math/Transform.h"

#include <cmath>

namespace {

constexpr float DEG_TO_RAD = 0.017453292519943295f;

// Upper-left 3x3 of an affine matrix: determinant and adjugate (row r, column c at 4c + r).
float Determinant3(const float* m)
{
    // Cofactor expansion along row 0, whose elements are m[0], m[4] and m[8].
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

} // namespace

Matrix4::Matrix4(const Matrix4d& d)
{
    for (int k = 0; k < 16; ++k)
        m[k] = static_cast<float>(d.m[k]);
}

void Matrix4::FromMatrix3d(const Matrix3d& d)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] = static_cast<float>(d.m[3 * c + r]);
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void Matrix4::FromMatrix3dTransposed(const Matrix3d& d)
{
    // The source index has r and c swapped: element 4 here (row 0, column 1) comes from d.m[1]
    // (row 1, column 0).
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] = static_cast<float>(d.m[3 * r + c]);
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void Matrix4::SetIdentity()
{
    *this = MATRIX4_IDENTITY;
}

void Matrix4::SetZero()
{
    for (float& e : m)
        e = 0.0f;
}

void Matrix4::MakeTranslation(const Vector3& t)
{
    MakeTranslation(t.x, t.y, t.z);
}

void Matrix4::MakeTranslation(float x, float y, float z)
{
    // The identity has to come first, because SetTranslation writes three elements and the others
    // may still be undefined.
    SetIdentity();
    SetTranslation(x, y, z);
}

void Matrix4::SetTranslation(const Vector3& t)
{
    SetTranslation(t.x, t.y, t.z);
}

void Matrix4::SetTranslation(float x, float y, float z)
{
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void Matrix4::MakeScale(float s)
{
    MakeScale(Vector3(s, s, s));
}

void Matrix4::MakeScale(const Vector3& v)
{
    SetZero();
    m[0] = v.x;
    m[5] = v.y;
    m[10] = v.z;
    m[15] = 1.0f;
}

void Matrix4::MakeRotation(float angle, const Vector3& axis)
{
    // Axis-angle (Rodrigues) formula, a pure rotation only for a unit axis. A quarter turn about
    // +z has c = 0 and s = 1, giving m[1] = 1 and m[4] = -1, so +x goes to +y.
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    m[0] = c + t * x * x;
    m[4] = t * x * y - s * z;
    m[8] = t * x * z + s * y;
    m[1] = t * x * y + s * z;
    m[5] = c + t * y * y;
    m[9] = t * y * z - s * x;
    m[2] = t * x * z - s * y;
    m[6] = t * y * z + s * x;
    m[10] = c + t * z * z;
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void Matrix4::MakeRotationDeg(float angleDeg, const Vector3& axis)
{
    MakeRotation(angleDeg * DEG_TO_RAD, axis);
}

void Matrix4::Transpose()
{
    // Starting c at r + 1 visits each off-diagonal pair once; visiting a pair twice would swap it
    // back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            float t = m[4 * c + r];
            m[4 * c + r] = m[4 * r + c];
            m[4 * r + c] = t;
        }
}

bool Matrix4::Equals(const Matrix4& other, float tolerance) const
{
    // The test is negated so that a NaN difference counts as unequal. Two equal infinities
    // therefore also fail, since their difference is NaN.
    for (int k = 0; k < 16; ++k)
        if (!(std::fabs(m[k] - other.m[k]) <= tolerance))
            return false;
    return true;
}

bool Matrix4::operator==(const Matrix4& other) const
{
    for (int k = 0; k < 16; ++k)
        if (!(m[k] == other.m[k]))
            return false;
    return true;
}

// This matrix is the right-hand factor, so on a column vector it acts first and left acts second.
void Matrix4::PostMultiply(const Matrix4& left, Matrix4& out) const
{
    Matrix4 result;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += left.m[4 * k + r] * m[4 * c + k];
            result.m[4 * c + r] = sum;
        }
    out = result;
}

// The argument acts on a vector first and this matrix second. After MakeTranslation(5, 0, 0) and
// Scale(2), the point (1, 0, 0) is scaled to 2 and then moved to 7.
void Matrix4::PreMultiply(const Matrix4& right, Matrix4& out) const
{
    Matrix4 result;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[4 * k + r] * right.m[4 * c + k];
            result.m[4 * c + r] = sum;
        }
    out = result;
}

void Matrix4::PostMultiply(const Matrix4& left)
{
    PostMultiply(left, *this);
}

void Matrix4::PreMultiply(const Matrix4& right)
{
    PreMultiply(right, *this);
}

void Matrix4::Rotate(float angle, const Vector3& axis)
{
    Matrix4 rotation;
    rotation.MakeRotation(angle, axis);
    PreMultiply(rotation);
}

void Matrix4::RotateDeg(float angleDeg, const Vector3& axis)
{
    Rotate(angleDeg * DEG_TO_RAD, axis);
}

void Matrix4::Translate(float x, float y, float z)
{
    Matrix4 translation;
    translation.MakeTranslation(x, y, z);
    PreMultiply(translation);
}

void Matrix4::Translate(const Vector3& t)
{
    Translate(t.x, t.y, t.z);
}

void Matrix4::Scale(const Vector3& v)
{
    Matrix4 scale;
    scale.MakeScale(v);
    PreMultiply(scale);
}

void Matrix4::Scale(float s)
{
    Scale(Vector3(s, s, s));
}

void Matrix4::AddScaled(const Matrix4& other, float s)
{
    for (int k = 0; k < 16; ++k)
        m[k] = m[k] + s * other.m[k];
}

// The weights are used as given. Blending two affine matrices stays affine only if wa + wb is 1,
// as m[15] becomes that sum; 0.25 and 0.75 keep it at 1. Each element depends only on its own
// counterparts, so this may be a or b.
void Matrix4::SetBlend(const Matrix4& a, float wa, const Matrix4& b, float wb)
{
    for (int k = 0; k < 16; ++k)
        m[k] = wa * a.m[k] + wb * b.m[k];
}

void Matrix4Transform(const Matrix4& mat, const Vector4& v, Vector4& out)
{
    const float* m = mat.m;
    float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    // Written only after all four sums are done, so out may be v.
    out.Set(x, y, z, w);
}

void Matrix4::Transform(const Vector4& v, Vector4& out) const
{
    Matrix4Transform(*this, v, out);
}

void Matrix4::Transform(Vector4& v) const
{
    Vector4 in = v;
    Matrix4Transform(*this, in, v);
}

void Matrix4TransformPoint(const Matrix4& mat, const Vector3& p, Vector3& out)
{
    Vector4 result;
    Matrix4Transform(mat, Vector4(p), result);
    result.Homogenize();
    out.Set(result.x, result.y, result.z);
}

void Matrix4::TransformPoint(const Vector3& p, Vector3& out) const
{
    Matrix4TransformPoint(*this, p, out);
}

void Matrix4::TransformPoint(Vector3& p) const
{
    Vector3 in = p;
    Matrix4TransformPoint(*this, in, p);
}

void Matrix4::RotateVector(Vector3& v) const
{
    // All three sums need the old vector, so they are finished before v is set. The length changes
    // with any scale in the matrix.
    float x = m[0] * v.x + m[4] * v.y + m[8] * v.z;
    float y = m[1] * v.x + m[5] * v.y + m[9] * v.z;
    float z = m[2] * v.x + m[6] * v.y + m[10] * v.z;
    v.Set(x, y, z);
}

// The normal is turned by the 3x3 part itself, not its inverse transpose, so it stays
// perpendicular to its surface under rotation and uniform scale but not in general under uneven
// scale or shear. It must not map to length zero, because the length is a divisor.
void Matrix4TransformNormal(const Matrix4& mat, const Vector3& n, Vector3& out)
{
    Vector3 v = n;
    mat.RotateVector(v);
    v.Scale(1.0f / v.Length());
    out = v;
}

void Matrix4::TransformPointAndNormal(const Vector3& p, const Vector3& n, Vector3& pOut,
                                      Vector3& nOut) const
{
    // The point is written before n is read, so pOut must not be the same object as n.
    Matrix4TransformPoint(*this, p, pOut);
    Matrix4TransformNormal(*this, n, nOut);
}

int Matrix4Invert(const Matrix4& mat, Matrix4& out)
{
    InvertMatrix4(mat.m, out.m);
    return 0;
}

int Matrix4::GetInverse(Matrix4& out) const
{
    return Matrix4Invert(*this, out);
}

// Elements 3, 7, 11 and 15 are not read: the bottom row is taken to be 0, 0, 0, 1. A uniform scale
// of 2 with translation (6, 0, 0) has determinant 8 and inverts to a scale of 0.5 with translation
// (-3, 0, 0).
int Matrix4::GetAffineInverse(Matrix4& out) const
{
    float det = Determinant3(m);
    // The determinant grows with the cube of a uniform scale, so a scale of 0.05 (0.000125) is
    // still inverted while 0.04 (0.000064) yields the identity.
    if (std::fabs(det) < 0.0001f) {
        out.SetIdentity();
        return 0;
    }
    float inv = 1.0f / det;
    Matrix4 result;
    // Adjugate of the 3x3 part over the determinant.
    result.m[0] = (m[5] * m[10] - m[9] * m[6]) * inv;
    result.m[4] = -(m[4] * m[10] - m[8] * m[6]) * inv;
    result.m[8] = (m[4] * m[9] - m[8] * m[5]) * inv;
    result.m[1] = -(m[1] * m[10] - m[9] * m[2]) * inv;
    result.m[5] = (m[0] * m[10] - m[8] * m[2]) * inv;
    result.m[9] = -(m[0] * m[9] - m[8] * m[1]) * inv;
    result.m[2] = (m[1] * m[6] - m[5] * m[2]) * inv;
    result.m[6] = -(m[0] * m[6] - m[4] * m[2]) * inv;
    result.m[10] = (m[0] * m[5] - m[4] * m[1]) * inv;
    result.m[3] = result.m[7] = result.m[11] = 0.0f;
    result.m[15] = 1.0f;
    float tx = m[12], ty = m[13], tz = m[14];
    // The inverse translation is the old one put through the inverted 3x3 part and negated, so
    // that part must be complete by now. Working in a local result lets out be this matrix.
    result.m[12] = -(result.m[0] * tx + result.m[4] * ty + result.m[8] * tz);
    result.m[13] = -(result.m[1] * tx + result.m[5] * ty + result.m[9] * tz);
    result.m[14] = -(result.m[2] * tx + result.m[6] * ty + result.m[10] * tz);
    out = result;
    return 0;
}

// Row 0 keeps its direction and row 1 stays in the plane of the two. Row 2 is rebuilt from their
// cross product and its old values are not read, so rows 0 and 1 must not be parallel. Translation
// and bottom row are left alone.
void Matrix4::OrthonormalizeRows()
{
    Vector3 row0(m[0], m[4], m[8]);
    Vector3 row1(m[1], m[5], m[9]);
    Vector3 row2;
    row0.Normalize();
    row0.Cross(row1, row2);
    row2.Normalize();
    row2.Cross(row0, row1);
    row1.Normalize();
    m[0] = row0.x; m[4] = row0.y; m[8] = row0.z;
    m[1] = row1.x; m[5] = row1.y; m[9] = row1.z;
    m[2] = row2.x; m[6] = row2.y; m[10] = row2.z;
}

void Matrix4::GetRotationAxisAngle(float out[4]) const
{
    ::Transform node;
    // The type is declared with a leading :: because inside this class plain Transform names the
    // member functions.
    node.SetFromMatrix(*this);
    node.GetAxisAngle(out);
}

void Matrix4::GetRotationAxisAngle(Vector3& axis, float& angle) const
{
    float out[4];
    GetRotationAxisAngle(out);
    axis.Set(out[0], out[1], out[2]);
    angle = out[3];
}

void Matrix4::RemoveScale()
{
    Vector3 axis;
    float angle;
    GetRotationAxisAngle(axis, angle);
    Matrix4 rotation;
    rotation.MakeRotation(angle, axis);
    // Must follow MakeRotation, which zeroes elements 12 to 14. The bottom row ends up as 0, 0, 0,
    // 1 whatever it was before.
    rotation.SetTranslation(m[12], m[13], m[14]);
    *this = rotation;
}
