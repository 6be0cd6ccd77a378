/*
 * Free inline vector functions that return a new value and leave their arguments unchanged, so the
 * calls can be nested.
 */
#pragma once

// Small value helpers over Vector3 for the scene's own arithmetic.

#include "libvorrel/core/math/Vector3.h"

#include <cmath>

namespace scenevec {

inline Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3 Mul(const Vector3& a, float s) { return Vector3(a.x * s, a.y * s, a.z * s); }
inline Vector3 Neg(const Vector3& a) { return Vector3(-a.x, -a.y, -a.z); }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }
// Takes its argument by value, so Normalize works on the copy and the caller's vector keeps its
// length.
inline Vector3 Unit(Vector3 a)
{
    a.Normalize();
    return a;
}
inline Vector3 Abs(const Vector3& a) { return Vector3(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)); }
// The larger corner comes first. Swapping the corners gives the same midpoint, since only their
// sums are used.
inline Vector3 BoxCenter(const Vector3& max, const Vector3& min)
{
    return Vector3((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, (min.z + max.z) / 2.0f);
}

}
