#pragma once

// Double-precision vector of the skeletal and articulated-body code. Default construction leaves it
// undefined.
class Vector3d
{
public:
    Vector3d() = default;
    Vector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    void Clear() { x = y = z = 0.0; }
    void Set(double x_, double y_, double z_) { x = x_; y = y_; z = z_; }

    double x, y, z;
};
