/*
 * Checks quaternions against matrices: building them from an axis and angle or Euler angles,
 * products, Slerp, and conversions from matrices and back to axis and angle. Many results are
 * judged by the matrix a quaternion produces or the vector it moves, through MatrixOf and Rotated,
 * where the sign of the quaternion drops out. Where components are compared directly the sign
 * counts, since q and -q are the same rotation.
 */
#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cmath>

namespace {

void ExpectQuatNear(const Quaternion& a, const Quaternion& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

Quaternion AxisAngle(const Vector3& axis, float angle)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

Matrix4 MatrixOf(const Quaternion& q)
{
    Matrix4 m;
    q.ToMatrix4(m);
    return m;
}

Vector3 Rotated(const Quaternion& q, const Vector3& v)
{
    Vector3 out;
    MatrixOf(q).TransformPoint(v, out);
    return out;
}

// The tests give FromAxisAngle unit axes, so directions such as (1, 2, 3) are scaled here first.
Vector3 UnitAxis(float x, float y, float z)
{
    Vector3 v(x, y, z);
    v.Normalize();
    return v;
}

// Rotations covering every branch of the matrix-to-quaternion conversion.
const Quaternion SAMPLES[] = {
    AxisAngle(UnitAxis(1, 2, 3), 0.7f),
    AxisAngle(UnitAxis(1, 0, 0), 3.0f),     // large x
    AxisAngle(UnitAxis(0, 1, 0), 3.1f),     // large y
    AxisAngle(UnitAxis(0, 0.2f, 1), 2.9f),  // large z
    AxisAngle(UnitAxis(1, 1, 1), 2.5f),
    Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
};

} // namespace

TEST(Quaternion, FromAxisAngleRotatesCounterclockwise)
{
    Quaternion q = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), PI_F / 2.0f);
    EXPECT_VEC3_NEAR(Rotated(q, Vector3(1.0f, 0.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f), 1e-6f);
    Matrix3 m3;
    m3.FromQuaternion(q);
    // The Matrix3 and Matrix4 conversions have to agree exactly.
    ExpectMatrix3Near(m3, Matrix3(MatrixOf(q)), 0.0f);
    Matrix4 rotation;
    rotation.MakeRotation(PI_F / 2.0f, Vector3(0.0f, 0.0f, 1.0f));
    ExpectMatrix4Near(MatrixOf(q), rotation, 1e-6f);
}

TEST(Quaternion, MultiplyAppliesTheArgumentFirst)
{
    Quaternion qz = AxisAngle(Vector3(0, 0, 1), PI_F / 2.0f);
    Quaternion qx = AxisAngle(Vector3(1, 0, 0), PI_F / 2.0f);
    Quaternion product = qz;
    product.Multiply(qx);   // qz (x) qx: x first, then z
    // qx takes (0, 1, 0) to (0, 0, 1), which lies on the z axis, so qz leaves it there. In the
    // other order the point ends at (-1, 0, 0), so the two orders cannot be confused.
    Vector3 expected = Rotated(qz, Rotated(qx, Vector3(0.0f, 1.0f, 0.0f)));   // (0,0,1) stays
    EXPECT_VEC3_NEAR(Rotated(product, Vector3(0.0f, 1.0f, 0.0f)), expected, 1e-6f);
    EXPECT_VEC3_NEAR(expected, Vector3(0.0f, 0.0f, 1.0f), 1e-6f);

    Quaternion pre = qz;
    pre.PreMultiply(qx);    // qx (x) qz: z first, then x
    EXPECT_VEC3_NEAR(Rotated(pre, Vector3(0.0f, 1.0f, 0.0f)), Vector3(-1.0f, 0.0f, 0.0f), 1e-6f);
}

TEST(Quaternion, FromEulerXYZTurnsAboutZThenYThenX)
{
    Quaternion q;
    q.FromEulerXYZ(0.3f, -0.5f, 1.1f);
    // Rotate multiplies on the right, so the last call, the turn about z, acts first on a vector.
    Matrix4 expected = MATRIX4_IDENTITY;
    expected.Rotate(0.3f, Vector3(1, 0, 0));
    expected.Rotate(-0.5f, Vector3(0, 1, 0));
    expected.Rotate(1.1f, Vector3(0, 0, 1));   // Rx Ry Rz
    ExpectMatrix4Near(MatrixOf(q), expected, 1e-6f);
}

TEST(Quaternion, SlerpEndsAndQuarterWay)
{
    Quaternion a(0.0f, 0.0f, 0.0f, 1.0f);
    // b is a turn of 1 radian about z, stored by its half angle 0.5. A quarter of the way along,
    // the half angle is 0.125.
    Quaternion b(0.0f, 0.0f, std::sin(0.5f), std::cos(0.5f));
    Quaternion q;
    q.Slerp(a, b, 0.0f);
    ExpectQuatNear(q, a, 1e-6f);
    q.Slerp(a, b, 1.0f);
    ExpectQuatNear(q, b, 1e-6f);
    q.Slerp(a, b, 0.25f);
    ExpectQuatNear(q, Quaternion(0.0f, 0.0f, std::sin(0.125f), std::cos(0.125f)), 1e-6f);
}

TEST(Quaternion, SlerpOfCloseQuaternionsIsLinear)
{
    Quaternion a(0.0f, 0.0f, 0.0f, 1.0f);
    // The two are only about 0.01 radians apart as 4D vectors, and Slerp then blends the
    // components directly. The midpoint lies on the chord, not on the arc, so its length is a
    // little under 1.
    Quaternion b(0.0f, 0.0f, 0.01f, 1.0f);
    b.Normalize();
    Quaternion q;
    q.Slerp(a, b, 0.5f);
    ExpectQuatNear(q, Quaternion(0.0f, 0.0f, b.z / 2.0f, (1.0f + b.w) / 2.0f), 1e-7f);
    EXPECT_LT(std::sqrt(q.z * q.z + q.w * q.w), 1.0f);   // not renormalised
}

TEST(Quaternion, SlerpTakesTheShorterArc)
{
    Quaternion a = AxisAngle(UnitAxis(0, 1, 0), 0.4f);
    Quaternion b = AxisAngle(UnitAxis(1, 1, 0), 1.3f);
    // minusB is the same rotation as b but has a negative dot product with a. The result has to be
    // the negative of toB, so at t = 0 it is -a: the first operand changes sign, not the second.
    Quaternion minusB(-b.x, -b.y, -b.z, -b.w);
    Quaternion toB, toMinusB;
    for (float t : {0.0f, 0.3f, 0.5f, 0.9f}) {
        toB.Slerp(a, b, t);
        toMinusB.Slerp(a, minusB, t);
        ExpectQuatNear(toMinusB, Quaternion(-toB.x, -toB.y, -toB.z, -toB.w), 1e-6f);
    }
}

TEST(Quaternion, ToAxisAngle)
{
    float out[4];
    for (float w : {1.0f, -1.0f}) {
        // With no vector part the axis is undefined, so the x axis and angle 0 are returned, also
        // for w = -1, where 2 * acos(w) would be a full turn.
        Quaternion(0.0f, 0.0f, 0.0f, w).ToAxisAngle(out);
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_EQ(out[1], 0.0f);
        EXPECT_EQ(out[2], 0.0f);
        EXPECT_EQ(out[3], 0.0f);
    }
    // w just below 1: the axis still comes from the tiny vector part.
    float w = 0.9999999f;
    Quaternion nearly(0.0f, 0.0f, std::sqrt(1.0f - w * w), w);
    EXPECT_EQ(nearly.ToAxisAngle(out), out);
    EXPECT_VEC3_NEAR(Vector3(out[0], out[1], out[2]), Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
    EXPECT_NEAR(out[3], 2.0f * std::acos(w), 1e-7f);

    AxisAngle(UnitAxis(1, -2, 2), 1.2f).ToAxisAngle(out);
    EXPECT_VEC3_NEAR(Vector3(out[0], out[1], out[2]), UnitAxis(1, -2, 2), 1e-6f);
    EXPECT_NEAR(out[3], 1.2f, 1e-6f);

    Vector3 axis;
    float angle = -1.0f;
    Quaternion(0.0f, 0.0f, 0.0f, -1.0f).GetAxisAngle(axis, angle);
    EXPECT_VEC3_NEAR(axis, Vector3(1.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(angle, 0.0f);
    AxisAngle(UnitAxis(0, 3, 4), 2.0f).GetAxisAngle(axis, angle);
    EXPECT_VEC3_NEAR(axis, UnitAxis(0, 3, 4), 1e-6f);
    EXPECT_NEAR(angle, 2.0f, 1e-6f);
}

TEST(Quaternion, FromMatrix3RecoversTheRotationUpToSign)
{
    for (const Quaternion& q : SAMPLES) {
        Matrix3 m;
        m.FromQuaternion(q);
        Quaternion back;
        back.FromMatrix3(m);
        // q and -q give the same matrix, so the sign is lost on the way; the dot product shows
        // which of the two came back.
        float sign = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0.0f ? -1.0f : 1.0f;
        ExpectQuatNear(Quaternion(sign * back.x, sign * back.y, sign * back.z, sign * back.w), q,
                       1e-5f);
    }
}

TEST(Quaternion, FromMatrix4GivesTheConjugateWithNonNegativeW)
{
    for (const Quaternion& q : SAMPLES) {
        Quaternion back;
        // Unlike FromMatrix3, FromMatrix4 yields the inverse of the rotation that ToMatrix4 wrote,
        // so a round trip does not return q.
        back.FromMatrix4(MatrixOf(q));
        EXPECT_GE(back.w, 0.0f);
        Quaternion conj(-q.x, -q.y, -q.z, q.w);
        if (conj.w < 0.0f)
            conj = Quaternion(-conj.x, -conj.y, -conj.z, -conj.w);
        ExpectQuatNear(back, conj, 1e-5f);
    }
}

TEST(Quaternion, TwistAboutZ)
{
    struct Case { Quaternion from; Quaternion to; float twist; float swing; };
    const Quaternion turn = AxisAngle(Vector3(0, 0, 1), 0.6f);
    // The twist has the sign of the way back: going from no turn to a turn of 0.6 gives -0.6. The
    // half turn about x has neither a w nor a z component, so it holds no angle about z, and a
    // twist of 0 is expected.
    const Case cases[] = {
        {Quaternion(0, 0, 0, 1), turn, -0.6f, 0.0f},
        {turn, turn, 0.0f, 0.0f},
        {Quaternion(0, 0, 0, 1), Quaternion(1, 0, 0, 0), 0.0f, 2.0f},   // half turn about x
        {Quaternion(0, 0, 0, 1), Quaternion(0, 0, 1, 0), -6.28319f, 0.0f},
        {Quaternion(0, 0, 0, 1), Quaternion(0, 0, -1, 0), 6.28319f, 0.0f},
    };
    for (const Case& c : cases) {
        float twist = 99.0f, swing = 99.0f;
        c.from.GetTwistZ(c.to, twist, swing);
        EXPECT_NEAR(twist, c.twist, 1e-6f);
        EXPECT_NEAR(swing, c.swing, 1e-6f);
    }
    // A swing away from z leaves a positive swing measure.
    float twist = 0.0f, swing = 0.0f;
    // For this tilt of 0.5 radians the swing is 1 minus the cosine of the half angle, 1 -
    // cos(0.25), about 0.031.
    Quaternion(0, 0, 0, 1).GetTwistZ(AxisAngle(Vector3(1, 0, 0), 0.5f), twist, swing);
    EXPECT_NEAR(twist, 0.0f, 1e-6f);
    EXPECT_NEAR(swing, 1.0f - std::cos(0.25f), 1e-6f);
}
