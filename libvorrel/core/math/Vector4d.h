#pragma once

#include "libvorrel/core/math/Vector3d.h"

// Double-precision homogeneous vector; a point has w = 1. Default construction leaves it undefined.
class Vector4d
{
public:
    Vector4d() = default;
    Vector4d(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Vector4d(const Vector3d& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}

    void Homogenize();                      // no test for w = 0
    void SetOrigin() { x = y = z = 0.0; w = 1.0; }

    double x, y, z, w;
};

inline void Vector4d::Homogenize()
{
    double inv = 1.0 / w;
    x *= inv;
    y *= inv;
    z *= inv;
    w = 1.0;
}
