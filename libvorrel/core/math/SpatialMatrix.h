#pragma once

#include "libvorrel/core/math/Matrix3.h"

class SpatialVector;

// A 6x6 matrix of four 3x3 blocks [[topLeft, topRight], [bottomLeft, bottomRight]] acting on
// (top, bottom) of a SpatialVector. Default construction leaves the blocks undefined.
class SpatialMatrix
{
public:
    SpatialMatrix() = default;
    SpatialMatrix(const SpatialMatrix&) = default;
    SpatialMatrix& operator=(const SpatialMatrix&) = default;
    virtual ~SpatialMatrix() = default;

    void SetZero();
    void SetOuterProduct(const SpatialVector& a, const SpatialVector& b);   // a * transpose(b)
    void Add(const SpatialMatrix& m);
    void Subtract(const SpatialMatrix& m);
    void Transform(const SpatialVector& v, SpatialVector& out) const;        // out may be v
    // Block inverse through the bottom-right block; false (this unchanged) when that block or its
    // Schur complement is singular. m may be this.
    bool SetInverse(const SpatialMatrix& m);

    Matrix3 topLeft;
    Matrix3 topRight;
    Matrix3 bottomLeft;
    Matrix3 bottomRight;
};
