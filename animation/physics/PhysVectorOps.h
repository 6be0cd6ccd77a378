#pragma once

// Value-returning vector helpers of the physics code, over the engine's in-place math types.

#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Vector3.h"

#include <algorithm>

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

// Parameters s, t in [0, 1] of the closest points of the segments p1 + s d1 and p2 + t d2. A segment
// of zero length is a point, and parallel segments take the pair found from the first segment's
// start, so the result is finite for every input.
inline void ClosestSegmentPoints(const Vector3& p1, const Vector3& d1, const Vector3& p2, const Vector3& d2, float& s,
                                 float& t)
{
    constexpr float EPS = 1e-6f;
    const Vector3 r = Diff(p1, p2);
    const float a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
    auto clamp01 = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    if (a <= EPS && e <= EPS) {
        s = t = 0.0f;
        return;
    }
    if (a <= EPS) {
        s = 0.0f;
        t = clamp01(f / e);
        return;
    }
    const float c = d1.Dot(r);
    if (e <= EPS) {
        t = 0.0f;
        s = clamp01(-c / a);
        return;
    }
    const float b = d1.Dot(d2), denom = a * e - b * b;
    s = denom > EPS * a * e ? clamp01((b * f - c * e) / denom) : 0.0f;
    t = (b * s + f) / e;
    if (t < 0.0f) {
        t = 0.0f;
        s = clamp01(-c / a);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = clamp01((b - c) / a);
    }
}

// The unit direction of a contact along separation (of the given length); where the two points
// coincide, along what fallback() returns instead, and straight up where that is zero too.
template <typename Fallback>
Vector3 ContactDirection(const Vector3& separation, float length, Fallback fallback)
{
    Vector3 n = separation;
    if (!(length > 1e-6f)) {
        n = fallback();
        if (!(n.Length() > 1e-6f))
            n.Set(0, 0, 1);
    }
    n.Normalize();
    return n;
}

}   // namespace physmath
