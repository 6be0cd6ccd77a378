#pragma once

class LineSeg3;
class Vector3d;

// A 3D float vector or point. Default construction leaves it undefined. Spherical coordinates are
// kept as (radius, azimuth from +x towards +y, polar angle from +z) in x, y, z.
class Vector3
{
public:
    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3(const Vector3d& v);

    void Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
    float Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    float Length() const;                   // exact for axis-aligned vectors
    float Normalize();                      // the old length; 0 leaves a zero vector as it is
    Vector3& Cross(const Vector3& v, Vector3& out) const;          // out = this x v
    float Distance(const Vector3& p) const;
    float DistanceSquared(const Vector3& p) const;
    float Angle(const Vector3& v) const;    // no clamp and no zero test
    void Scale(float s);
    Vector3& Vec3Add(Vector3& out, const Vector3& b) const;        // out = this + b
    Vector3& Sub(Vector3& out, const Vector3& b) const;            // out = this - b
    Vector3& AddAssign(const Vector3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    void RotateZ(float angle);              // counterclockwise about +z
    void RotateAboutAxis(const Vector3& axis, float angle, Vector3& out) const;
    void FromSpherical(const Vector3& s);
    void ToSpherical(const Vector3& v);
    // Coordinates of this in the basis a, b, c; false (out untouched) for a degenerate basis.
    bool SolveBasis(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out) const;
    float DistanceToSegment(const LineSeg3& seg) const;

    float x, y, z;
};

bool VectorsDiffer(const Vector3& a, const Vector3& b);   // exact comparison
