// Ray tests and transforms of MeshBase, on the engine's math types.
#include "libvorrel/render/mesh/MeshBase.h"

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <limits>

namespace {
Vector3 PositionOf(const float* vertex)
{
    return Vector3(vertex[0], vertex[1], vertex[2]);
}
}

// Solves origin + t * direction = p0 + u * e1 + v * e2 for u, v and t. The outputs point and t are
// written only on a hit, so a miss leaves the caller's values alone.
bool MeshBase::IntersectTriangle(const MeshTriangle& triangle, const Vector3& origin, const Vector3& direction,
                                 Vector3& point, float& t, float tMin, float tMax) const
{
    // Indices are checked before GetVertex turns them into pointers; a triangle with a bad index
    // counts as a miss.
    for (uint32_t index : triangle.v)
        if (index >= static_cast<uint32_t>(m_vertexCount))
            return false;
    const Vector3 p0 = PositionOf(GetVertex(static_cast<int>(triangle.v[0])));
    const Vector3 p1 = PositionOf(GetVertex(static_cast<int>(triangle.v[1])));
    const Vector3 p2 = PositionOf(GetVertex(static_cast<int>(triangle.v[2])));
    const Vector3 e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const Vector3 e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    const Vector3 relative(origin.x - p0.x, origin.y - p0.y, origin.z - p0.z);
    Vector3 uvw;
    if (!relative.SolveBasis(e1, e2, direction, uvw))
        return false;   // the ray runs parallel to the triangle's plane
    // The small slack keeps rays from slipping between triangles that share an edge: u = 0.6 and v
    // = 0.4005 sum to 1.0005 and still hit.
    if (uvw.x < -0.001f || uvw.y < -0.001f || uvw.x + uvw.y > 1.001f)
        return false;
    // The third coefficient belongs to origin - p0, so its sign is opposite to the ray's: 5 units
    // above the plane, looking straight down with a unit direction, it is -5 and hit is 5.
    const float hit = -uvw.z;
    if (hit < tMin || hit > tMax)
        return false;
    t = hit;
    point.Set(origin.x + hit * direction.x, origin.y + hit * direction.y, origin.z + hit * direction.z);
    return true;
}

// Tests each triangle and keeps the nearest accepted hit. The distance t is in multiples of
// direction's length, and so are tMin and tMax.
bool MeshBase::IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& point, float& t, float tMin,
                            float tMax, Vector3* normal, const Vector3* facing, float facingLimit) const
{
    AABBox box;
    box.max.Set(m_boxMax[0], m_boxMax[1], m_boxMax[2]);
    box.min.Set(m_boxMin[0], m_boxMin[1], m_boxMin[2]);
    // This early out ignores tMin and tMax, which are applied per triangle, and relies on the
    // stored box matching the vertices.
    if (!box.OverlapsLine(origin, direction))
        return false;
    std::vector<MeshTriangle> triangles;
    BuildTriangleList(triangles);
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (const MeshTriangle& triangle : triangles) {
        Vector3 hitPoint;
        float hit = 0.0f;
        if (!IntersectTriangle(triangle, origin, direction, hitPoint, hit, tMin, tMax) || hit >= best)
            continue;
        if (normal || facing) {
            float n[3];
            GetTriangleNormal(triangle, n);
            Vector3 unit(n[0], n[1], n[2]);
            unit.Normalize();
            // This must come before best is updated, or a rejected near triangle would hide an
            // accepted one behind it.
            if (facing && unit.Dot(*facing) < facingLimit)
                continue;
            if (normal)
                *normal = unit;
        }
        t = hit;
        point = hitPoint;
        best = hit;
        found = true;
    }
    return found;
}

void MeshBase::Transform(const Matrix4& matrix)
{
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    for (int v = 0; v < m_vertexCount; ++v) {
        float* p = GetVertex(v);
        float out[4];
        // Elements 12 to 14 hold the translation; out[3] is the homogeneous w, which is 1 for an
        // affine matrix.
        for (int i = 0; i < 4; ++i)
            out[i] = matrix[i] * p[0] + matrix[4 + i] * p[1] + matrix[8 + i] * p[2] + matrix[12 + i];
        const float inverseW = 1.0f / out[3];
        p[0] = out[0] * inverseW;
        p[1] = out[1] * inverseW;
        p[2] = out[2] * inverseW;
        if (m_layout[VC_NORMAL] > 0) {
            float* n = p + normalOffset;
            // Copied first because the loop overwrites n while still needing the old components.
            // Translation is left out, since normals are directions.
            const float x = n[0], y = n[1], z = n[2];
            for (int i = 0; i < 3; ++i)
                n[i] = matrix[i] * x + matrix[4 + i] * y + matrix[8 + i] * z;
        }
    }
    // Runs after all vertices have moved, since IntersectRay rejects rays by this box.
    RecomputeBoundingBox();
    UploadBuffers();
}

void MeshBase::ClipByPlane(const Vector3& normal, float distance)
{
    const float n[3] = {normal.x, normal.y, normal.z};
    ClipByPlane(n, distance);
}
