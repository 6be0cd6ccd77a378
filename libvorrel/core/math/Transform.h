#pragma once

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector4.h"

#include <cstdint>

// One key or pose: a matrix decomposed into translation, rotation, sign and stretch (the matrix is
// T F R S), so that two keys blend component by component. Fill it with SetFromMatrix or
// Interpolate before reading it.
class Transform
{
public:
    Transform() : rotation(0.0f, 0.0f, 0.0f, 1.0f) {}
    virtual ~Transform() = default;

    void SetFromMatrix(const Matrix4& mat);
    void GetMatrix(Matrix4& out) const;     // T F R S: restores SetFromMatrix's input up to rounding
    void Interpolate(const Transform& a, const Transform& b, float t);   // keeps userValue and a's sign
    float* GetAxisAngle(float out[4]) const;   // axis x, y, z, angle of the rotation

    uint32_t userValue = 0;     // for the node's users; nothing here reads it
    Vector4 position;           // w = 1 once set from a matrix
    Quaternion rotation;
    float sign;                 // +1, or -1 for a mirroring matrix
    Matrix4 stretch;            // symmetric stretch in the upper-left 3x3, identity elsewhere
};
