#pragma once

// Splitting a polygon of points by a plane, as the render-surface insertion and the leaf-box pass
// need it: points in front (distance above 2^-23) go to front, behind to back, on the plane to both,
// and where an edge crosses, the cut point goes to both. On an axis whose normal component is exactly
// +-1 the cut point lies exactly on the plane.

#include "libvorrel/core/math/Vector3.h"

#include <vector>

void SplitPointPolygon(const Vector3& normal, float d, const std::vector<Vector3>& points,
                       std::vector<Vector3>& front, std::vector<Vector3>& back);
