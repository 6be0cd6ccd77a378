#pragma once

#include "libvorrel/core/math/Vector3.h"

// A homogeneous float vector; a point has w = 1. Default construction leaves it undefined.
class Vector4
{
public:
    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    void Set(float x_, float y_, float z_, float w_) { x = x_; y = y_; z = z_; w = w_; }
    void Homogenize();                      // no test for w = 0

    float x, y, z, w;
};

inline void Vector4::Homogenize()
{
    float inv = 1.0f / w;
    x *= inv;
    y *= inv;
    z *= inv;
    w = 1.0f;
}
