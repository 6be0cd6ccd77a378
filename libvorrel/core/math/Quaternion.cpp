/*
 * Builds quaternions from axes, angles and matrices, combines and interpolates them, and converts
 * them back. Both matrix readers share FromRotation and differ in the element order they hand it.
 * The products go through one helper that returns a new value, so an operand may be the
 * destination. Most conversions assume unit length, which is restored only where Normalize is
 * called.
 */
#include "libvorrel/core/math/Quaternion.h"

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <cmath>
#include <cstring>

namespace {

// Hamilton product a b. Order matters: when rotating by q v q^-1, b turns the vector first and a
// second.
Quaternion Product(const Quaternion& a, const Quaternion& b)
{
    return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                      a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Quaternion of a rotation matrix given by its elements e(r, c).
template <typename Element>
Quaternion FromRotation(Element e)
{
    // Each branch takes the root for a component that is at least 0.5 in a true rotation, so the
    // divisor f is at least 2 and the quotients stay accurate. A half turn about x has diagonal 1,
    // -1, -1 and trace -1, so the second branch gives x = 1 and the rest 0.
    Quaternion q;
    float trace = e(0, 0) + e(1, 1) + e(2, 2);
    if (trace > 0.0f) {
        q.w = std::sqrt(trace + 1.0f) / 2.0f;
        float f = 4.0f * q.w;
        // Differences of mirrored elements equal 4w times a component; in the other branches, sums
        // equal 4 times a product of two of x, y and z.
        q.x = (e(2, 1) - e(1, 2)) / f;
        q.y = (e(0, 2) - e(2, 0)) / f;
        q.z = (e(1, 0) - e(0, 1)) / f;
    } else if (e(0, 0) >= e(1, 1) && e(0, 0) >= e(2, 2)) {
        q.x = std::sqrt(e(0, 0) - e(1, 1) - e(2, 2) + 1.0f) / 2.0f;
        float f = 4.0f * q.x;
        q.w = (e(2, 1) - e(1, 2)) / f;
        q.y = (e(0, 1) + e(1, 0)) / f;
        q.z = (e(0, 2) + e(2, 0)) / f;
    } else if (e(1, 1) >= e(2, 2)) {
        q.y = std::sqrt(e(1, 1) - e(0, 0) - e(2, 2) + 1.0f) / 2.0f;
        float f = 4.0f * q.y;
        q.w = (e(0, 2) - e(2, 0)) / f;
        q.x = (e(0, 1) + e(1, 0)) / f;
        q.z = (e(1, 2) + e(2, 1)) / f;
    } else {
        q.z = std::sqrt(e(2, 2) - e(0, 0) - e(1, 1) + 1.0f) / 2.0f;
        float f = 4.0f * q.z;
        q.w = (e(1, 0) - e(0, 1)) / f;
        q.x = (e(0, 2) + e(2, 0)) / f;
        q.y = (e(1, 2) + e(2, 1)) / f;
    }
    return q;
}

} // namespace

void Quaternion::Normalize()
{
    // The quaternion must not be all zero, because its length is the divisor.
    float inv = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
}

void Quaternion::Multiply(const Quaternion& q)
{
    *this = Product(*this, q);
}

void Quaternion::PreMultiply(const Quaternion& q)
{
    *this = Product(q, *this);
}

void Quaternion::FromAxisAngle(const Vector3& axis, float angle)
{
    // Half the angle goes in, and the axis must be unit length for a unit result. A quarter turn
    // about z gives z = w = 0.7071.
    float s = std::sin(angle / 2.0f);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    w = std::cos(angle / 2.0f);
}

void Quaternion::FromEulerXYZ(float ax, float ay, float az)
{
    Quaternion qx, qy, qz;
    qx.FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), ax);
    qy.FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), ay);
    qz.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), az);
    *this = Product(Product(qx, qy), qz);
}

float* Quaternion::ToAxisAngle(float out[4]) const
{
    // Only exactly +1 and -1 (by bit pattern) count as "no rotation".
    const float one = 1.0f, minusOne = -1.0f;
    if (std::memcmp(&w, &one, sizeof w) == 0 || std::memcmp(&w, &minusOne, sizeof w) == 0) {
        out[0] = 1.0f;
        out[1] = out[2] = out[3] = 0.0f;
        return out;
    }
    float angle = 2.0f * std::acos(w);
    Vector3 axis(x, y, z);
    // This factor cancels in the division by length below, so the result is simply the direction
    // of (x, y, z).
    axis.Scale(std::sqrt(1.0f - w * w));
    float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    out[0] = axis.x / length;
    out[1] = axis.y / length;
    out[2] = axis.z / length;
    out[3] = angle;
    return out;
}

void Quaternion::GetAxisAngle(Vector3& axis, float& angle) const
{
    // At w = 1 or -1 there is no turn to take an axis from and the sine used as divisor vanishes,
    // so +x with angle 0 is returned.
    if (std::fabs(w) == 1.0f) {
        axis.Set(1.0f, 0.0f, 0.0f);
        angle = 0.0f;
        return;
    }
    float half = std::acos(w);
    angle = 2.0f * half;
    float s = std::sin(half);
    axis.Set(x / s, y / s, z / s);
    axis.Normalize();
}

void Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so the absolute value selects the shorter arc; the sign is
    // put back through wa below.
    float d = std::fabs(cosTheta);
    float wa, wb;
    // Near d = 1 the sine in the divisor approaches zero. Away from it, d = 0.5 and t = 0.5 give
    // both weights 0.57735.
    if (1.0f - d > 0.01f) {
        float theta = std::acos(d);
        float invSin = 1.0f / std::sqrt(1.0f - d * d);
        wa = std::sin((1.0f - t) * theta) * invSin;
        wb = std::sin(t * theta) * invSin;
    } else {
        // Close together: plain linear interpolation, not renormalised.
        wa = 1.0f - t;
        wb = t;
    }
    // At t = 0 the result is then -a, which is the same rotation as a.
    if (cosTheta < 0.0f)
        wa = -wa;
    x = wa * a.x + wb * b.x;
    y = wa * a.y + wb * b.y;
    z = wa * a.z + wb * b.z;
    w = wa * a.w + wb * b.w;
}

void Quaternion::FromMatrix3(const Matrix3& mat)
{
    *this = FromRotation([&mat](int r, int c) { return mat.m[3 * c + r]; });
}

void Quaternion::FromMatrix4(const Matrix4& mat)
{
    // The matrix is read transposed, which yields the inverse rotation.
    *this = FromRotation([&mat](int r, int c) { return mat.m[4 * r + c]; });
    // Of the two quaternions for this rotation, the one with w not negative is kept. FromMatrix3
    // neither does this nor normalizes.
    if (w < 0.0f) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    Normalize();
}

Matrix4& Quaternion::ToMatrix4(Matrix4& out) const
{
    // Goes through Matrix3, so the quaternion must already be unit length.
    Matrix3 rotation;
    rotation.FromQuaternion(*this);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[4 * c + r] = rotation.m[3 * c + r];
    out.m[3] = out.m[7] = out.m[11] = 0.0f;
    out.m[12] = out.m[13] = out.m[14] = 0.0f;
    out.m[15] = 1.0f;
    return out;
}

void Quaternion::GetTwistZ(const Quaternion& q, float& twist, float& swing) const
{
    // r = conj(this) (x) q, in double.
    double ax = -x, ay = -y, az = -z, aw = w;
    double rz = aw * q.z + az * q.w + ax * q.y - ay * q.x;
    double rw = aw * q.w - ax * q.x - ay * q.y - az * q.z;
    const double fullTurn = 6.28319f;
    if (rw != 0.0) {
        // The twist about z that best cancels r. If this is the identity and q a quarter turn
        // about z, rz = rw = 0.7071 and the twist is -1.5708.
        double a = std::atan2(-rz, rw);
        twist = static_cast<float>(2.0 * a);
        // The bracket equals the length of (rz, rw), so swing is 0 when r turns purely about z and
        // grows towards 1 as its axis tilts away.
        swing = static_cast<float>(1.0 - (std::cos(a) * rw - std::sin(a) * rz));
    } else if (rz == 0.0) {
        // With neither a z nor a w part the twist is undetermined, so it is set to 0, and swing
        // gets a value above what unit quaternions give in the other cases.
        twist = 0.0f;
        swing = 2.0f;
    } else if (rz > 0.0) {
        twist = static_cast<float>(-fullTurn);
        swing = static_cast<float>(1.0 - rz);
    } else {
        twist = static_cast<float>(fullTurn);
        swing = static_cast<float>(1.0 + rz);
    }
}
