#pragma once

#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"

class Matrix3d;
class Matrix4d;

// A 4x4 float matrix in the layout OpenGL loads: column-major (row r, column c at index 4c + r),
// acting on column vectors (p' = M p); an affine matrix keeps its translation in elements 12 to 14.
// Default construction leaves it undefined. Products compute through a temporary, so an operand may
// also be the destination.
class Matrix4
{
public:
    Matrix4() = default;
    // The sixteen elements in storage order: the first four are column 0.
    constexpr Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                      float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                      float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }
    explicit Matrix4(const Matrix4d& d);

    float& operator[](int k) { return m[k]; }
    float operator[](int k) const { return m[k]; }

    void FromMatrix3d(const Matrix3d& d);
    void FromMatrix3dTransposed(const Matrix3d& d);
    void SetIdentity();
    void SetZero();
    void MakeTranslation(const Vector3& t);
    void MakeTranslation(float x, float y, float z);
    void SetTranslation(const Vector3& t);                 // elements 12 to 14 only
    void SetTranslation(float x, float y, float z);
    void MakeScale(float s);
    void MakeScale(const Vector3& v);
    void MakeRotation(float angle, const Vector3& axis);   // the axis is used as given
    void MakeRotationDeg(float angleDeg, const Vector3& axis);
    void Transpose();
    bool Equals(const Matrix4& other, float tolerance) const;
    bool operator==(const Matrix4& other) const;            // exact; a NaN element never equals

    void PostMultiply(const Matrix4& left, Matrix4& out) const;   // out = left * this
    void PreMultiply(const Matrix4& right, Matrix4& out) const;   // out = this * right
    void PostMultiply(const Matrix4& left);                       // this = left * this
    void PreMultiply(const Matrix4& right);                       // this = this * right
    void Rotate(float angle, const Vector3& axis);                // this = this * rotation
    void RotateDeg(float angleDeg, const Vector3& axis);
    void Translate(float x, float y, float z);                    // this = this * translation
    void Translate(const Vector3& t);
    void Scale(const Vector3& v);                                 // this = this * scale
    void Scale(float s);
    void AddScaled(const Matrix4& other, float s);
    void SetBlend(const Matrix4& a, float wa, const Matrix4& b, float wb);

    void Transform(const Vector4& v, Vector4& out) const;
    void Transform(Vector4& v) const;
    void TransformPoint(const Vector3& p, Vector3& out) const;    // with the divide by w
    void TransformPoint(Vector3& p) const;
    void RotateVector(Vector3& v) const;                          // upper-left 3x3 only
    void TransformPointAndNormal(const Vector3& p, const Vector3& n, Vector3& pOut,
                                 Vector3& nOut) const;
    int GetInverse(Matrix4& out) const;         // 0; a singular matrix gives non-finite elements
    // 0; when the 3x3 part's determinant is below 0.0001 in magnitude out is the identity.
    int GetAffineInverse(Matrix4& out) const;
    void OrthonormalizeRows();

    // Rotation part of a matrix that may carry sign, scale and shear (polar decomposition).
    void GetRotationAxisAngle(Vector3& axis, float& angle) const;
    void GetRotationAxisAngle(float out[4]) const;          // axis x, y, z, angle
    void RemoveScale();                                     // keeps rotation and translation

    float m[16];
};

inline constexpr Matrix4 MATRIX4_IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

void Matrix4Transform(const Matrix4& mat, const Vector4& v, Vector4& out);
void Matrix4TransformPoint(const Matrix4& mat, const Vector3& p, Vector3& out);
void Matrix4TransformNormal(const Matrix4& mat, const Vector3& n, Vector3& out);   // unit result
int Matrix4Invert(const Matrix4& mat, Matrix4& out);    // 0; out may be mat
