#pragma once

#include "libvorrel/core/math/Vector3.h"

class Matrix4;

// An axis-aligned box: the maximum corner first, then the minimum. Valid when max >= min on every
// axis; users start an accumulation with max = -FLT_MAX and min = +FLT_MAX.
class AABBox
{
public:
    void AddPoint(const Vector3& p);
    void AddCenterExtent(const Vector3& center, const Vector3& extent);   // grows by center +- extent
    void AddBox(const AABBox& b, const Matrix4* mat);    // grows by b, placed by mat when given
    void SetTransformed(const AABBox& b, const Matrix4& mat);   // bounds of b's corners under mat
    void Transform(const Matrix4& mat);
    // Places only the two stored corners (with the divide by w) and orders them again per axis: cheaper
    // than Transform, and exact only while mat keeps the box's axes.
    void TransformCorners(const Matrix4& mat);
    bool Contains(const Vector3& p) const;               // inclusive
    static bool Overlaps(const AABBox& a, const AABBox& b);     // touching boxes overlap
    // Distance from the sphere's surface to the box; 0 when they touch or overlap.
    float SphereDistance(const Vector3& center, float radius) const;
    bool OverlapsSegment(const Vector3& p0, const Vector3& p1) const;
    bool OverlapsLine(const Vector3& p, const Vector3& d) const;        // the line p + s d
    // The ray o + t d (t >= 0): out = the farthest point where it meets the box (the exit point);
    // false (out untouched) on a miss.
    bool IntersectSegment(const Vector3& o, const Vector3& d, Vector3& out) const;

    Vector3 max;
    Vector3 min;
};
