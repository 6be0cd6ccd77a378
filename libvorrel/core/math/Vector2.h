#pragma once

class Line2D;

// A 2D float vector; also a point on the ground plane. Default construction leaves it undefined.
class Vector2
{
public:
    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    float Length() const;
    float Normalize();                      // the old length; 0 leaves a zero vector as it is
    void Scale(float s);
    void Add(const Vector2& v);
    void Subtract(const Vector2& v);
    float Dot(const Vector2& v) const;
    void Rotate(float angle);               // clockwise: the opposite sense to Vector3::RotateZ
    float Distance(const Vector2& p) const;
    // Positive to the left of the line's direction; the direction must not be zero.
    float SignedDistanceToLine(const Line2D& line) const;

    float x, y;
};
