#pragma once

// The plain-loop side of the animation benchmarks: normalised linear interpolation of quaternions
// with the library's fast normalisation, the work a flat array of joints costs without any of the
// library's structure.

#include "animation/velk/skeleton/CFrame.h"

namespace flatquat {

inline void Nlerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out)
{
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = d < 0.0f ? -t : t;
    const float r = 1.0f - t;
    out = Quaternion(r * a.x + s * b.x, r * a.y + s * b.y, r * a.z + s * b.z, r * a.w + s * b.w);
    FastQuatNormalise(out);
}

} // namespace flatquat
