/*
 * Cuts convex polygons by a plane in one walk around their corners. Signed distances are worked
 * out first, with the opening one repeated at the end, so that corner i and the edge leaving it
 * are judged from entries i and i + 1. Corners go to the output by side, and an edge that passes
 * from one side to the other adds an interpolated point right after its start corner, which keeps
 * the winding order. The plane polygon is made by running a huge quad through the same clipper,
 * one bounding plane at a time.
 */
#include "libvorrel/bsp/BSPPolygonClip.h"

#include <cmath>

namespace {

// An edge with an end on the plane does not count, because that corner is itself kept and a cut
// would duplicate it. The strict sides also keep d0 - d1 away from zero, so the division for t is
// well defined.
bool Crosses(float d0, float d1)
{
    BSPSide s0 = BSPSideOf(d0), s1 = BSPSideOf(d1);
    return (s0 == BSP_FRONT && s1 == BSP_BACK) || (s0 == BSP_BACK && s1 == BSP_FRONT);
}

// One distance per point, the first repeated after the last for the closing edge.
template <typename T, typename PositionOf>
void Distances(const std::vector<T>& polygon, const Vector3& normal, float d, PositionOf pos,
               std::vector<float>& out)
{
    out.resize(polygon.size() + 1);
    for (size_t i = 0; i < polygon.size(); ++i)
        out[i] = normal.Dot(pos(polygon[i])) + d;
    out[polygon.size()] = out[0];
}

// Solves the plane equation for an axis-aligned plane instead of trusting the interpolation: x + d
// = 0 gives -d, and -x + d = 0 gives d. The comparison is exact, so a normal of 0.9999 keeps the
// interpolated value.
float Snap(float value, float component, float d)
{
    if (component == 1.0f)
        return -d;
    if (component == -1.0f)
        return d;
    return value;
}

} // namespace

Vector3 BSPCutPoint(const Vector3& a, const Vector3& b, float t, const Vector3& normal, float d)
{
    return Vector3(Snap(a.x + t * (b.x - a.x), normal.x, d), Snap(a.y + t * (b.y - a.y), normal.y, d),
                   Snap(a.z + t * (b.z - a.z), normal.z, d));
}

void BSPSplitPolygon(const std::vector<Vector3>& polygon, const Vector3& normal, float d,
                     std::vector<Vector3>& front, std::vector<Vector3>& back)
{
    if (polygon.empty())
        return;
    std::vector<float> dist;
    Distances(polygon, normal, d, [](const Vector3& p) { return p; }, dist);
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        BSPSide side = BSPSideOf(dist[i]);
        if (side != BSP_BACK)
            front.push_back(polygon[i]);
        if (side != BSP_FRONT)
            back.push_back(polygon[i]);
        if (Crosses(dist[i], dist[i + 1])) {
            // Distances 3 and -1 give t = 3 / 4, three quarters of the way to the next corner.
            float t = dist[i] / (dist[i] - dist[i + 1]);
            Vector3 cut = BSPCutPoint(polygon[i], polygon[(i + 1) % n], t, normal, d);
            front.push_back(cut);
            back.push_back(cut);
        }
    }
}

void BSPClipPolygon(std::vector<Vector3>& polygon, const Vector3& normal, float d)
{
    if (polygon.empty())
        return;
    std::vector<float> dist;
    Distances(polygon, normal, d, [](const Vector3& p) { return p; }, dist);
    const size_t n = polygon.size();
    std::vector<Vector3> result;
    bool anyFront = false;
    for (size_t i = 0; i < n; ++i) {
        BSPSide side = BSPSideOf(dist[i]);
        if (side == BSP_FRONT)
            anyFront = true;
        if (side != BSP_BACK)
            result.push_back(polygon[i]);
        if (Crosses(dist[i], dist[i + 1])) {
            float t = dist[i] / (dist[i] - dist[i + 1]);
            result.push_back(BSPCutPoint(polygon[i], polygon[(i + 1) % n], t, normal, d));
        }
    }
    // A polygon lying on the plane keeps its corners in the loop but has none in front, so it is
    // dropped here. One that touches the plane from behind keeps at most an edge.
    if (!anyFront || result.size() < 3)
        result.clear();
    polygon.swap(result);
}

void BSPClipDecalPolygon(std::vector<BSPDecalVertex>& polygon, const Vector3& normal, float d)
{
    if (polygon.empty())
        return;
    std::vector<float> dist;
    Distances(polygon, normal, d, [](const BSPDecalVertex& v) { return v.position; }, dist);
    const size_t n = polygon.size();
    std::vector<BSPDecalVertex> result;
    for (size_t i = 0; i < n; ++i) {
        if (BSPSideOf(dist[i]) != BSP_BACK)
            result.push_back(polygon[i]);
        if (Crosses(dist[i], dist[i + 1])) {
            const BSPDecalVertex& a = polygon[i];
            const BSPDecalVertex& b = polygon[(i + 1) % n];
            float t = static_cast<float>(dist[i] / (dist[i] - dist[i + 1]));
            BSPDecalVertex cut;
            cut.position = BSPCutPoint(a.position, b.position, t, normal, d);
            // Blending two unit normals that differ gives a shorter vector, hence the
            // normalization after it.
            cut.normal.Set(a.normal.x + t * (b.normal.x - a.normal.x),
                           a.normal.y + t * (b.normal.y - a.normal.y),
                           a.normal.z + t * (b.normal.z - a.normal.z));
            cut.normal.Normalize();
            cut.u = a.u + t * (b.u - a.u);
            cut.v = a.v + t * (b.v - a.v);
            result.push_back(cut);
        }
    }
    if (result.size() < 3)
        result.clear();
    polygon.swap(result);
}

void BSPPlanePolygon(int skip, const Vector3& normal, float d,
                     const std::vector<BSPBoundingPlane>& records, std::vector<Vector3>& out)
{
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    Vector3 p, q;
    // Dividing by the largest component keeps the divisor at 0.57 or more for a unit normal. With
    // normal (0, 0, 1) and d = -5, p is (0, 0, 5) and q is (1, 1, 5), both on the plane.
    if (az >= ax && az >= ay) {
        p.Set(0.0f, 0.0f, -d / normal.z);
        q.Set(1.0f, 1.0f, -(d + normal.x + normal.y) / normal.z);
    } else if (ay >= ax && ay >= az) {
        p.Set(0.0f, -d / normal.y, 0.0f);
        q.Set(1.0f, -(d + normal.x + normal.z) / normal.y, 1.0f);
    } else {
        p.Set(-d / normal.x, 0.0f, 0.0f);
        q.Set(-(d + normal.y + normal.z) / normal.x, 1.0f, 1.0f);
    }
    Vector3 u, v;
    q.Sub(u, p);
    u.Normalize();
    u.Cross(normal, v);
    v.Normalize();
    // The corners lie a million units from p, so a region reaching beyond the quad would be cut
    // short by it.
    u.Scale(1000000.0f);
    v.Scale(1000000.0f);
    out.clear();
    out.push_back(Vector3(p.x + u.x, p.y + u.y, p.z + u.z));
    out.push_back(Vector3(p.x + v.x, p.y + v.y, p.z + v.z));
    out.push_back(Vector3(p.x - u.x, p.y - u.y, p.z - u.z));
    out.push_back(Vector3(p.x - v.x, p.y - v.y, p.z - v.z));
    for (size_t i = 0; i < records.size() && !out.empty(); ++i) {
        // Clipped by its own plane, the quad would have no corner in front and vanish. A skip of
        // -1 leaves no record out.
        if (int(i) == skip)
            continue;
        BSPClipPolygon(out, records[i].plane.normal, records[i].plane.d);
    }
}
