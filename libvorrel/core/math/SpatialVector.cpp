/*
 * Fills and dots six-component vectors by handing each half to Vector3, top half first.
 */
#include "libvorrel/core/math/SpatialVector.h"

void SpatialVector::Set(float t0, float t1, float t2, float b0, float b1, float b2)
{
    top.Set(t0, t1, t2);
    bottom.Set(b0, b1, b2);
}

float SpatialVector::Dot(const SpatialVector& v) const
{
    return top.Dot(v.top) + bottom.Dot(v.bottom);
}
