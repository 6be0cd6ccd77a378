/*
 * Does 4x4 matrix work in double precision: conversion from float, products, inverses and point
 * transforms. Points go through Matrix4dTransform as four-component vectors and are homogenized
 * before x, y and z are taken back.
 */
#include "libvorrel/core/math/Matrix4d.h"

#include "libvorrel/core/math/InvertMatrix4.h"
#include "libvorrel/core/math/Matrix4.h"

Matrix4d::Matrix4d(const Matrix4& mat)
{
    for (int k = 0; k < 16; ++k)
        m[k] = mat.m[k];
}

void Matrix4d::SetIdentity()
{
    // The diagonal elements are k = 0, 5, 10 and 15.
    for (int k = 0; k < 16; ++k)
        m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}

int Matrix4dInvert(const Matrix4d& mat, Matrix4d& out)
{
    InvertMatrix4(mat.m, out.m);
    return 0;
}

int Matrix4d::GetInverse(Matrix4d& out) const
{
    return Matrix4dInvert(*this, out);
}

void Matrix4d::PostMultiply(const Matrix4d& left)
{
    // The copy keeps the right-hand factor intact while m is overwritten; left is read in place.
    Matrix4d old = *this;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += left.m[4 * k + r] * old.m[4 * c + k];
            m[4 * c + r] = sum;
        }
}

void Matrix4dTransform(const Matrix4d& mat, const Vector4d& v, Vector4d& out)
{
    const double* m = mat.m;
    double x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    double y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    double z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    double w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    // All four sums are finished before out is assigned, so out may be v.
    out = Vector4d(x, y, z, w);
}

void Matrix4d::TransformPoint(Vector3d& p) const
{
    Vector4d result;
    Matrix4dTransform(*this, Vector4d(p), result);
    result.Homogenize();
    p.Set(result.x, result.y, result.z);
}
