#pragma once

// Cutting convex point polygons by planes: split into a front and a back piece, clip to the front
// side (bare points, or decal vertices with normal and texture coordinates), and the polygon of a
// plane inside a convex region. A plane is a normal and a distance d (signed distance n . p + d). A
// point is in front beyond +BSP_SPLIT_EPSILON, behind below -BSP_SPLIT_EPSILON, else on the plane.
// Cut points on axis-aligned planes lie exactly on the plane, so that both sides of a cut agree.

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Vector3.h"

#include <vector>

// Where a signed distance puts a point against a plane.
enum BSPSide { BSP_ON = 0, BSP_FRONT = 1, BSP_BACK = 2 };

inline BSPSide BSPSideOf(float distance)
{
    if (distance > BSP_SPLIT_EPSILON)
        return BSP_FRONT;
    if (distance < -BSP_SPLIT_EPSILON)
        return BSP_BACK;
    return BSP_ON;
}

// Position, normal and texture coordinates of one corner of a decal polygon.
struct BSPDecalVertex
{
    Vector3 position;
    Vector3 normal;
    float u;
    float v;
};

// A plane bounding a convex region, with the points of its face; only the plane is used here.
struct BSPBoundingPlane
{
    BSPPlane plane;
    std::vector<Vector3> points;
};

// The point at t from a to b; on an axis whose normal component is exactly +1 (-1) the coordinate is
// -d (+d).
Vector3 BSPCutPoint(const Vector3& a, const Vector3& b, float t, const Vector3& normal, float d);

// Appends the front piece to front and the back piece to back; on-plane points go to both. Pieces
// are not judged by size: a plane missing the polygon gives one list everything, the other nothing.
void BSPSplitPolygon(const std::vector<Vector3>& polygon, const Vector3& normal, float d,
                     std::vector<Vector3>& front, std::vector<Vector3>& back);

// Keeps the front piece; empty when no point is strictly in front or fewer than three points stay.
void BSPClipPolygon(std::vector<Vector3>& polygon, const Vector3& normal, float d);

// Keeps the front piece of a decal polygon; a polygon lying on the plane is kept whole. Empty when
// fewer than three vertices stay.
void BSPClipDecalPolygon(std::vector<BSPDecalVertex>& polygon, const Vector3& normal, float d);

// A large quad on the plane (normal, d), clipped to the front of every record's plane but record
// skip; out is empty when nothing stays.
void BSPPlanePolygon(int skip, const Vector3& normal, float d,
                     const std::vector<BSPBoundingPlane>& records, std::vector<Vector3>& out);
