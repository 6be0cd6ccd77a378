#pragma once

// Value-returning vector helpers of the physics code, over the engine's in-place math types.

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Vector3.h"

namespace physmath {

inline Vector3 Sum(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3 Diff(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3 Scaled(const Vector3& v, float s) { return Vector3(v.x * s, v.y * s, v.z * s); }

inline Vector3 Cross(const Vector3& a, const Vector3& b)
{
    Vector3 out;
    a.Cross(b, out);
    return out;
}

// m v, and the transpose's product m^T v.
inline Vector3 Rotated(const Matrix3& m, const Vector3& v)
{
    Vector3 out = v;
    m.Transform(out);
    return out;
}

inline Vector3 RotatedBack(const Matrix3& m, const Vector3& v)
{
    Vector3 out;
    m.TransformTransposed(v, out);
    return out;
}

}   // namespace physmath
