/*
 * Implements 3D vector arithmetic, rotations, spherical coordinates and the solving of a vector in
 * a given basis. Methods that return a vector through out finish computing it before they store
 * it, so out may be this vector or one of the operands.
 */
#include "libvorrel/core/math/Vector3.h"

#include "libvorrel/core/math/LineSeg3.h"
#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Vector3d.h"

#include <cmath>

Vector3::Vector3(const Vector3d& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z))
{
}

float Vector3::Length() const
{
    // Axis-aligned vectors get their length exactly, without a square root.
    if (x == 0.0f) {
        if (y == 0.0f)
            return std::fabs(z);
        if (z == 0.0f)
            return std::fabs(y);
    }
    if (y == 0.0f && z == 0.0f)
        return std::fabs(x);
    return std::sqrt(x * x + y * y + z * z);
}

float Vector3::Normalize()
{
    float length = Length();
    if (length == 0.0f)
        return 0.0f;
    Scale(1.0f / length);
    return length;
}

Vector3& Vector3::Cross(const Vector3& v, Vector3& out) const
{
    float cx = y * v.z - z * v.y;
    float cy = z * v.x - x * v.z;
    float cz = x * v.y - y * v.x;
    out.Set(cx, cy, cz);
    return out;
}

float Vector3::Distance(const Vector3& p) const
{
    return std::sqrt(DistanceSquared(p));
}

float Vector3::DistanceSquared(const Vector3& p) const
{
    float dx = p.x - x;
    float dy = p.y - y;
    float dz = p.z - z;
    return dx * dx + dy * dy + dz * dz;
}

// The result lies between 0 and pi and carries no sense of turning: swapping the two vectors gives
// the same angle.
float Vector3::Angle(const Vector3& v) const
{
    return std::acos(Dot(v) / (Length() * v.Length()));
}

void Vector3::Scale(float s)
{
    x *= s;
    y *= s;
    z *= s;
}

Vector3& Vector3::Vec3Add(Vector3& out, const Vector3& b) const
{
    out.Set(x + b.x, y + b.y, z + b.z);
    return out;
}

Vector3& Vector3::Sub(Vector3& out, const Vector3& b) const
{
    out.Set(x - b.x, y - b.y, z - b.z);
    return out;
}

// By the rules of float comparison 0 and -0 count as equal, while a NaN component makes a vector
// differ even from itself.
bool VectorsDiffer(const Vector3& a, const Vector3& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

void Vector3::RotateZ(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float nx = x * c - y * s;
    float ny = x * s + y * c;
    x = nx;
    y = ny;
}

void Vector3::RotateAboutAxis(const Vector3& axis, float angle, Vector3& out) const
{
    Matrix3 rotation;
    rotation.MakeRotation(axis, angle);
    Vector3 v = *this;
    rotation.Transform(v);
    out = v;
}

// The components are copied first because s may be this vector. A radius of 2, azimuth 0 and polar
// angle pi/2 give (2, 0, 0) up to rounding.
void Vector3::FromSpherical(const Vector3& s)
{
    float r = s.x;
    float azimuth = s.y;
    float polar = s.z;
    x = r * std::sin(polar) * std::cos(azimuth);
    y = r * std::sin(polar) * std::sin(azimuth);
    z = r * std::cos(polar);
}

void Vector3::ToSpherical(const Vector3& v)
{
    // The angle constants are the single-precision values the stored data was made with.
    const float twoPi = 6.28318f;
    float r = v.Length();
    float polar = 0.0f;
    // At or below this radius polar stays 0, which avoids a division by a zero or tiny length.
    if (static_cast<double>(r) > 0.00001)
        polar = std::acos(v.z / r);
    float azimuth;
    // atan2 gives -pi to pi, and the negative half is moved up by a full turn: (1, -1, 0) gets
    // about 5.498. When x is near 0 only the sign of y decides, so (0, -2, 0) gets 4.7124, and so
    // does a vector along z, whose y is 0.
    if (std::fabs(static_cast<double>(v.x)) > 0.00001) {
        azimuth = std::atan2(v.y, v.x);
        if (azimuth < 0.0f)
            azimuth += twoPi;
    } else {
        azimuth = v.y > 0.0f ? 1.5708f : 4.7124f;
    }
    x = r;
    y = azimuth;
    z = polar;
}

// Cramer's rule, with each determinant written as a triple product. For the basis (2, 0, 0), (0,
// 4, 0), (0, 0, 1) and the vector (2, 4, 3), det is 8 and the numerators are 8, 8 and 24, giving
// (1, 1, 3).
bool Vector3::SolveBasis(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out) const
{
    Vector3 bc;
    b.Cross(c, bc);
    float det = a.Dot(bc);
    // The limit applies to the determinant itself and so depends on the lengths of the basis
    // vectors: three perpendicular ones of length 0.001 give 1e-9 and are refused.
    if (std::fabs(det) <= 1.1920929e-7f)
        return false;
    Vector3 tc, bt;
    Cross(c, tc);
    b.Cross(*this, bt);
    out.Set(Dot(bc) / det, a.Dot(tc) / det, a.Dot(bt) / det);
    return true;
}

float Vector3::DistanceToSegment(const LineSeg3& seg) const
{
    return seg.DistanceToPointClamped(*this, 0.0f, 1.0f, nullptr);
}
