#pragma once

#include "libvorrel/core/math/Vector2.h"

class Vector3;

// A line on the ground plane: the point at t is (x + t dx, y + t dy). Used as a line, a ray or a
// segment (t in [0, 1]) as each operation says. A circle is a Vector3 (centre x, centre y, radius).
// Decisions use the planar tolerance of 0.1.
class Line2D
{
public:
    Line2D() = default;
    Line2D(float x_, float y_, float dx_, float dy_) : x(x_), y(y_), dx(dx_), dy(dy_) {}

    // 0: no meeting; 1: one point (s on this, t on other); 2: collinear, point = the first point of
    // other at or ahead of this line's start.
    int Intersect(const Line2D& other, float& s, float& t, Vector2& point) const;
    // This as a ray, other as a segment; 0 when they don't meet.
    int IntersectSegment(const Line2D& other, Vector2& point) const;
    // Number of points (0, 1 or 2) where the line meets the circle, with their parameters.
    int IntersectCircle(const Vector3& circle, float& t1, float& t2, Vector2& p1, Vector2& p2) const;
    // The same, without the points behind the line's start (beyond the tolerance).
    int IntersectCircleAhead(const Vector3& circle, Vector2& p1, Vector2& p2) const;

    float x, y, dx, dy;
};
