#pragma once

#include "libvorrel/core/math/Vector3.h"

// A 3D segment, ray or line: the point at t is origin + t * direction; as a segment t runs over
// [0, 1], as a ray over t >= 0.
class LineSeg3
{
public:
    LineSeg3() = default;
    LineSeg3(const Vector3& origin_, const Vector3& direction_)
        : origin(origin_), direction(direction_)
    {
    }

    void PointAt(float t, Vector3& out) const;
    float OriginDistance(const LineSeg3& other) const;
    // Distance from p to the closest point with t clamped to [tmin, tmax], which is written to out
    // when out is not null. The direction must not be zero.
    float DistanceToPointClamped(const Vector3& p, float tmin, float tmax, Vector3* out) const;
    float DistanceToPoint(const Vector3& p, Vector3* out) const;       // as a segment
    float DistanceToPointRay(const Vector3& p, Vector3* out) const;    // as a ray
    // Parameters s on this and t on other of the closest pair; each flag bounds one parameter
    // (s >= 0, s <= 1, t >= 0, t <= 1). False for (nearly) parallel lines, whose s and t then
    // follow fixed rules rather than a true closest pair.
    bool ClosestPoints(const LineSeg3& other, bool clampS0, bool clampS1, bool clampT0,
                       bool clampT1, float& s, float& t) const;
    // Distance between the two segments; out (when not null) = the closest point on this.
    float Distance(const LineSeg3& other, Vector3* out) const;
    // The closest pair of the two lines when it lies on both segments: diff = the point on this
    // minus the point on other, point = the point on this, t = its parameter; false (nothing
    // written) otherwise.
    bool ClosestApproach(const LineSeg3& other, Vector3& diff, Vector3& point, float* t) const;

    Vector3 origin;
    Vector3 direction;
};
