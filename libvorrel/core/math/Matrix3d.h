#pragma once

class Matrix3;
class Matrix4;

// The double-precision 3x3 matrix, in Matrix3's layout (column-major).
class Matrix3d
{
public:
    Matrix3d() = default;
    explicit Matrix3d(const Matrix3& mat);
    explicit Matrix3d(const Matrix4& mat);   // its upper-left 3x3

    double& operator[](int k) { return m[k]; }
    double operator[](int k) const { return m[k]; }

    void SetIdentity();
    void SetProduct(const Matrix3d& a, const Matrix3d& b);   // this = transpose(a) * b; this is neither
    void Orthonormalize();                                   // Gram-Schmidt on the columns, in float

    double m[9];
};
