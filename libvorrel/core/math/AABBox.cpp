/*
 * Grows, transforms and queries axis-aligned boxes held as two corners. Adding points or boxes
 * only moves the corners outward, so an accumulation has to start from an inverted box or, as in
 * SetTransformed, from a first real point. Transforming maps corners and fits new bounds around
 * them, so a rotated box usually gets larger. The segment and line tests look for a separating
 * axis using the box's center and half extents, while the ray query tries the six faces one by
 * one.
 */
#include "libvorrel/core/math/AABBox.h"

#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector2.h"

#include <algorithm>
#include <cmath>

namespace {

float Component(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Vector3 Corner(const AABBox& b, int index)   // index 0 is the minimum corner
{
    // Bits 0, 1 and 2 choose the maximum on x, y and z: index 5 is (max.x, min.y, max.z).
    return Vector3((index & 1) ? b.max.x : b.min.x, (index & 2) ? b.max.y : b.min.y,
                   (index & 4) ? b.max.z : b.min.z);
}

} // namespace

void AABBox::AddPoint(const Vector3& p)
{
    // Both bounds are tested without an else, because the first point added to an inverted box
    // must set the minimum and the maximum.
    if (p.x < min.x) min.x = p.x;
    if (p.x > max.x) max.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.y > max.y) max.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.z > max.z) max.z = p.z;
}

void AABBox::AddCenterExtent(const Vector3& center, const Vector3& extent)
{
    Vector3 lo(center.x - extent.x, center.y - extent.y, center.z - extent.z);
    Vector3 hi(center.x + extent.x, center.y + extent.y, center.z + extent.z);
    if (lo.x < min.x) min.x = lo.x;
    if (lo.y < min.y) min.y = lo.y;
    if (lo.z < min.z) min.z = lo.z;
    if (hi.x > max.x) max.x = hi.x;
    if (hi.y > max.y) max.y = hi.y;
    if (hi.z > max.z) max.z = hi.z;
}

void AABBox::AddBox(const AABBox& b, const Matrix4* mat)
{
    if (!mat) {
        // Two opposite corners are enough while the axes stay the same. Here b must be a valid
        // box, since its corners are taken as ordinary points.
        AddPoint(b.min);
        AddPoint(b.max);
        return;
    }
    // After a rotation any of the eight corners can become the extreme one on some axis, so all
    // are placed.
    for (int i = 0; i < 8; ++i) {
        Vector3 p;
        mat->TransformPoint(Corner(b, i), p);
        AddPoint(p);
    }
}

void AABBox::SetTransformed(const AABBox& b, const Matrix4& mat)
{
    Vector3 first;
    mat.TransformPoint(Corner(b, 0), first);
    Vector3 corners[7];
    for (int i = 1; i < 8; ++i)
        mat.TransformPoint(Corner(b, i), corners[i - 1]);
    // b may be this: every corner is read before the box changes.
    max = first;
    min = first;
    for (const Vector3& p : corners)
        AddPoint(p);
}

void AABBox::Transform(const Matrix4& mat)
{
    AABBox copy = *this;
    SetTransformed(copy, mat);
}

void AABBox::TransformCorners(const Matrix4& mat)
{
    Vector3 a, b;
    // Both results are computed before either corner is written. A quarter turn about z takes
    // (2,1,1) to (-1,2,1) and leaves (0,0,0), which reorders to min (-1,0,0) and max (0,2,1).
    mat.TransformPoint(max, a);
    mat.TransformPoint(min, b);
    max.Set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    min.Set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

bool AABBox::Contains(const Vector3& p) const
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
}

bool AABBox::Overlaps(const AABBox& a, const AABBox& b)
{
    if (a.max.x < b.min.x || a.min.x > b.max.x) return false;
    if (a.max.y < b.min.y || a.min.y > b.max.y) return false;
    if (a.max.z < b.min.z || a.min.z > b.max.z) return false;
    return true;
}

float AABBox::SphereDistance(const Vector3& center, float radius) const
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float c = Component(center, axis);
        float lo = Component(min, axis), hi = Component(max, axis);
        // Stays 0 while the center lies within the box's range on this axis. For a box from 0 to 1
        // on each axis, center (4,5,0.5) and radius 2, the gaps are 3, 4 and 0, the distance is 5
        // and the result 3.
        float d = 0.0f;
        if (c < lo)
            d = lo - c;
        else if (c > hi)
            d = c - hi;
        sum += d * d;
    }
    float d = std::sqrt(sum);
    if (d > 0.0f && d - radius >= 0.0f)
        return d - radius;
    return 0.0f;
}

bool AABBox::OverlapsSegment(const Vector3& p0, const Vector3& p1) const
{
    // Here h is half the segment, m its midpoint relative to the box center and e the half
    // extents. The first three tests project onto the box axes: for a box from -1 to 1, the
    // segment from (3,0,0) to (5,0,0) has m.x 4 against 1 + 1, so it misses.
    Vector3 h((p1.x - p0.x) / 2.0f, (p1.y - p0.y) / 2.0f, (p1.z - p0.z) / 2.0f);
    Vector3 c((max.x + min.x) / 2.0f, (max.y + min.y) / 2.0f, (max.z + min.z) / 2.0f);
    Vector3 m(p0.x + h.x - c.x, p0.y + h.y - c.y, p0.z + h.z - c.z);
    Vector3 e((max.x - min.x) / 2.0f, (max.y - min.y) / 2.0f, (max.z - min.z) / 2.0f);
    if (std::fabs(m.x) > e.x + std::fabs(h.x)) return false;
    if (std::fabs(m.y) > e.y + std::fabs(h.y)) return false;
    if (std::fabs(m.z) > e.z + std::fabs(h.z)) return false;
    // The axes perpendicular to the segment and one box axis catch diagonal misses. From (0,3,0)
    // to (3,0,0) past a box from -1 to 1, the box axes separate nothing, but the z test compares
    // 4.5 with 3 and rejects.
    if (std::fabs(h.y * m.z - h.z * m.y) > e.y * std::fabs(h.z) + e.z * std::fabs(h.y)) return false;
    if (std::fabs(m.x * h.z - h.x * m.z) > e.x * std::fabs(h.z) + e.z * std::fabs(h.x)) return false;
    if (std::fabs(h.x * m.y - m.x * h.y) > e.x * std::fabs(h.y) + e.y * std::fabs(h.x)) return false;
    return true;
}

bool AABBox::OverlapsLine(const Vector3& p, const Vector3& d) const
{
    Vector3 c((max.x + min.x) / 2.0f, (max.y + min.y) / 2.0f, (max.z + min.z) / 2.0f);
    Vector3 m(p.x - c.x, p.y - c.y, p.z - c.z);
    Vector3 e((max.x - min.x) / 2.0f, (max.y - min.y) / 2.0f, (max.z - min.z) / 2.0f);
    // An endless line needs only the cross-product tests. Both sides scale with d, so d need not
    // have unit length.
    if (std::fabs(d.y * m.z - d.z * m.y) > e.y * std::fabs(d.z) + e.z * std::fabs(d.y)) return false;
    if (std::fabs(m.x * d.z - d.x * m.z) > e.x * std::fabs(d.z) + e.z * std::fabs(d.x)) return false;
    if (std::fabs(d.x * m.y - m.x * d.y) > e.x * std::fabs(d.y) + e.y * std::fabs(d.x)) return false;
    return true;
}

bool AABBox::IntersectSegment(const Vector3& o, const Vector3& d, Vector3& out) const
{
    bool hit = false;
    float best = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // The face's rectangle spans the other two axes, in ascending order.
        int u = axis == 0 ? 1 : 0;
        int v = axis == 2 ? 1 : 2;
        float oa = Component(o, axis), da = Component(d, axis);
        for (int face = 0; face < 2; ++face) {
            float plane = face == 0 ? Component(min, axis) : Component(max, axis);
            float t = 0.0f;
            bool faceHit = false;
            // A ray parallel to the face's plane cannot reach it unless it already lies in it, and
            // the division would fail.
            if (da != 0.0f) {
                t = (plane - oa) / da;
                if (t >= 0.0f) {
                    float hu = Component(o, u) + t * Component(d, u);
                    float hv = Component(o, v) + t * Component(d, v);
                    faceHit = hu >= Component(min, u) && hu <= Component(max, u) &&
                              hv >= Component(min, v) && hv <= Component(max, v);
                }
            } else if (oa == plane) {
                // The ray runs inside the face's plane: a 2D test on the face.
                faceHit = RayHitsRect2D(Vector2(Component(o, u), Component(o, v)),
                                        Vector2(Component(d, u), Component(d, v)),
                                        Vector2(Component(min, u), Component(min, v)),
                                        Vector2(Component(max, u), Component(max, v)), t) &&
                          t >= 0.0f;
            }
            if (faceHit) {
                // The largest t is the exit point: from (-3,0,0) along (1,0,0), a box from -1 to 1
                // is met at t 2 and 4, so out becomes (1,0,0). A point on a shared edge is found
                // by several faces with equal t, which changes nothing.
                if (!hit || t > best)
                    best = t;
                hit = true;
            }
        }
    }
    if (!hit)
        return false;
    out.Set(o.x + best * d.x, o.y + best * d.y, o.z + best * d.z);
    return true;
}
