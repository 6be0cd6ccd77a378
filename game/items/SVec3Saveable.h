#pragma once

// A point or direction of the tactical scene in world units, held by value inside the records that
// keep one (effects, placed items, scanner waves). Record "SVec3Saveable" (game state only) holds
// the three coordinates as FLT.

#include "libvorrel/core/math/Vector3.h"

class CMDSStream;

struct SVec3Saveable
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    SVec3Saveable() = default;
    SVec3Saveable(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    SVec3Saveable(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}   // NOLINT: a point is a point

    operator Vector3() const { return Vector3(x, y, z); }   // NOLINT

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool operator==(const SVec3Saveable& other) const { return x == other.x && y == other.y && z == other.z; }
};
