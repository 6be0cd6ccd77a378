#pragma once

#include "libvorrel/core/math/Vector3.h"

// A six-dimensional spatial vector of the articulated-body code: for motion the top half is the
// angular and the bottom half the linear part; for force the same pairing with moment and force.
class SpatialVector
{
public:
    SpatialVector() = default;                  // contents undefined
    SpatialVector(const Vector3& top_, const Vector3& bottom_) : top(top_), bottom(bottom_) {}
    SpatialVector(const SpatialVector&) = default;
    SpatialVector& operator=(const SpatialVector&) = default;
    virtual ~SpatialVector() = default;

    void Set(const Vector3& top_, const Vector3& bottom_) { top = top_; bottom = bottom_; }
    void Set(float t0, float t1, float t2, float b0, float b1, float b2);
    float Dot(const SpatialVector& v) const;    // plain six-component dot product

    Vector3 top;
    Vector3 bottom;
};
