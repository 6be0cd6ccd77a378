#pragma once

// Small helpers the humanoid subject's builders share: legs of foot steps, raised points, turns
// about +z and the start of a step.

#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CHumanoidSubject.h"

namespace subjectmath {

constexpr float RAD_PER_DEG = 0.01745328f;

inline int Leg(const FootStep& step)
{
    return CHumanoidSubject::GetLeg(step);
}
// The other leg; an unset leg counts as leg 0.
inline int OtherLeg(int leg)
{
    return leg == 1 ? 0 : 1;
}
inline Vector3 Raised(const Vector3& p, float dz)
{
    return Vector3(p.x, p.y, p.z + dz);
}
inline Quaternion AboutZ(float radians)
{
    Quaternion q;
    q.FromAxisAngle(Vector3(0, 0, 1), radians);
    return q;
}
// When the step's movement begins: its time less its length, never before 0.
inline uint32_t StartOf(const FootStep& step)
{
    return TimeBefore(step.time, step.lng);
}

// The blend-in over a whole request ("its duration less one"); 0 for a request of no length.
inline uint32_t BlendInOf(uint32_t duration)
{
    return duration > 0 ? duration - 1 : 0;
}

} // namespace subjectmath
