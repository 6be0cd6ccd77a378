/*
 * Plain 2D vector arithmetic; the methods that change the vector work in place.
 */
#include "libvorrel/core/math/Vector2.h"

#include "libvorrel/core/math/Line2D.h"

#include <cmath>

float Vector2::Length() const
{
    return std::sqrt(x * x + y * y);
}

float Vector2::Normalize()
{
    float length = Length();
    if (length == 0.0f)
        return 0.0f;
    float inv = 1.0f / length;
    x *= inv;
    y *= inv;
    return length;
}

void Vector2::Scale(float s)
{
    x *= s;
    y *= s;
}

void Vector2::Add(const Vector2& v)
{
    x += v.x;
    y += v.y;
}

void Vector2::Subtract(const Vector2& v)
{
    x -= v.x;
    y -= v.y;
}

float Vector2::Dot(const Vector2& v) const
{
    return x * v.x + y * v.y;
}

void Vector2::Rotate(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Both new coordinates come from the old x and y, so neither is stored until both are known. A
    // quarter turn takes (1, 0) to (0, -1).
    float nx = x * c + y * s;
    float ny = -x * s + y * c;
    x = nx;
    y = ny;
}

float Vector2::Distance(const Vector2& p) const
{
    float dx = p.x - x;
    float dy = p.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

float Vector2::SignedDistanceToLine(const Line2D& line) const
{
    // The line's direction turned a quarter turn to the left: for a line through the origin along
    // (2, 0) it becomes (0, 1), and the point (5, 3) gets the distance 3.
    Vector2 n(-line.dy, line.dx);
    n.Normalize();
    return n.Dot(*this) - n.Dot(Vector2(line.x, line.y));
}
