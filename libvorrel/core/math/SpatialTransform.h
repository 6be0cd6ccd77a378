#pragma once

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Vector3.h"

class SpatialMatrix;
class SpatialVector;

// The change of frame between a parent and a child bone: rotation E and offset r, whose 6x6 form
// is Y = [[E, 0], [-E [r]x, E]] with [r]x the cross-product matrix of r.
class SpatialTransform
{
public:
    SpatialTransform() { SetIdentity(); }
    SpatialTransform(const SpatialTransform&) = default;
    SpatialTransform& operator=(const SpatialTransform&) = default;
    virtual ~SpatialTransform() = default;

    void SetIdentity();
    void Compose(const SpatialTransform& a, const SpatialTransform& b);   // Y(a) Y(b) for rotations
    void TransformPoint(const Vector3& p, Vector3& out) const;            // transpose(E) p + r
    void TransformMotion(const SpatialVector& v, SpatialVector& out) const;   // Y v
    void TransformForce(const SpatialVector& f, SpatialVector& out) const;    // transpose(Y) f
    // transpose(Y) m Y for a symmetric m (its topRight is not read).
    void TransformInertia(const SpatialMatrix& m, SpatialMatrix& out) const;

    Matrix3 E;
    Vector3 r;
};
