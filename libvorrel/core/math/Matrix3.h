#pragma once

#include "libvorrel/core/math/Vector3.h"

class Matrix4;
class Quaternion;

// A 3x3 float matrix, column-major (row r, column c at index 3c + r): its storage triples are its
// columns. Default construction leaves it undefined. The products write the destination while they
// read the operands: the destination must be neither operand.
class Matrix3
{
public:
    Matrix3() = default;
    // Nine values given row by row (unlike Matrix4, which takes storage order).
    constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                      float m21, float m22)
        : m{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    explicit Matrix3(const Matrix4& mat);   // its upper-left 3x3

    float& operator[](int k) { return m[k]; }
    float operator[](int k) const { return m[k]; }

    void Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
             float m22);
    void SetTransposed(const Matrix4& mat);
    void SetTranspose(const Matrix3& a);
    void SetZero();
    void SetDiagonal(float s);
    void SetDiagonal(const Vector3& v);
    void SetSkew(const Vector3& v);                         // SetSkew(v) * u = v x u
    void SetOuterProduct(const Vector3& a, const Vector3& b);
    void Multiply(const Matrix3& a, const Matrix3& b);      // this = a * b
    void SetProduct(const Matrix3& a, const Matrix3& b);    // this = transpose(a) * b
    void MultiplyTransposed(const Matrix3& a, const Matrix3& b);   // this = a * transpose(b)
    void Add(const Matrix3& a);
    void Subtract(const Matrix3& a);
    void Scale(float s);
    Matrix3& GetNegated(Matrix3& out) const;
    void Transform(Vector3& v) const;
    int Transform(const Vector3& v, float out[3]) const;                // 0
    int TransformTransposed(const Vector3& v, Vector3& out) const;      // 0
    // False (this unchanged) when m's determinant is at most 2^-23 in magnitude.
    bool SetInverse(const Matrix3& a);
    void MakeRotation(const Vector3& axis, float angle);   // the axis is used as given
    void MakeRotationToZ(const Vector3& dir);              // a rotation taking dir to +z
    void FromQuaternion(const Quaternion& q);              // q must be a unit quaternion

    float m[9];
};

inline constexpr Matrix3 MATRIX3_IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);
