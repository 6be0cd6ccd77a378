#pragma once

#include "libvorrel/core/math/Vector3d.h"
#include "libvorrel/core/math/Vector4d.h"

class Matrix4;

// The double-precision 4x4 matrix, in Matrix4's layout (column-major, column vectors).
class Matrix4d
{
public:
    Matrix4d() = default;
    explicit Matrix4d(const Matrix4& mat);

    double& operator[](int k) { return m[k]; }
    double operator[](int k) const { return m[k]; }

    void SetIdentity();
    int GetInverse(Matrix4d& out) const;    // 0; a singular matrix gives non-finite elements
    void PostMultiply(const Matrix4d& left);   // this = left * this; left must not be this
    void TransformPoint(Vector3d& p) const;    // with the divide by w

    double m[16];
};

void Matrix4dTransform(const Matrix4d& mat, const Vector4d& v, Vector4d& out);
int Matrix4dInvert(const Matrix4d& mat, Matrix4d& out);   // 0; out may be mat
