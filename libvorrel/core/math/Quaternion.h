#pragma once

class Matrix3;
class Matrix4;
class Vector3;

// A rotation as a quaternion: vector part x, y, z first, scalar w last; the identity is (0, 0, 0, 1).
// q rotates v as q v q*. Operations that build a matrix expect a unit quaternion and don't normalise.
// Default construction leaves it undefined.
class Quaternion
{
public:
    Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Normalize();                                   // no zero test
    void Multiply(const Quaternion& q);                 // this = this (x) q: q turns first
    void PreMultiply(const Quaternion& q);              // this = q (x) this
    void FromAxisAngle(const Vector3& axis, float angle);   // the axis is used as given
    void FromEulerXYZ(float ax, float ay, float az);    // turns about z, then y, then x
    float* ToAxisAngle(float out[4]) const;             // axis x, y, z, angle; (1, 0, 0, 0) for +-1
    void GetAxisAngle(Vector3& axis, float& angle) const;
    void Slerp(const Quaternion& a, const Quaternion& b, float t);   // along the shorter arc
    void FromMatrix3(const Matrix3& mat);               // neither normalised nor sign-adjusted
    // Reads the matrix transposed: the conjugate of the rotation, with w >= 0, normalised.
    void FromMatrix4(const Matrix4& mat);
    Matrix4& ToMatrix4(Matrix4& out) const;
    // Turn about z and the rest between this and q: twist is minus the angle by which the rotation
    // from this to q turns about z, swing is 0 for a pure turn about z.
    void GetTwistZ(const Quaternion& q, float& twist, float& swing) const;

    float x, y, z, w;
};
