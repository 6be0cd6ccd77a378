/*
 * Turns a cell polygon into a flat convex outline that a bone's end sphere can be tested against.
 * The constructor picks the plane's side, thins the corner points and then asks IsConvex whether
 * points and normal agree, swapping the normal if they do not. ContainsPoint and DistanceToEdges
 * afterwards read just the stored points and normal, so they depend on that one decision.
 */
#include "animation/velk/ragdoll/CCollisionFace.h"

#include "libvorrel/bsp/BSPTree.h"

#include <cfloat>
#include <cmath>

CCollisionFace::CCollisionFace(const BSPPolygon& polygon, const BSPTree& tree) : m_source(&polygon)
{
    const BSPPlane& plane = tree.GetPlane(polygon.plane);
    m_normal = plane.normal;
    m_d = plane.d;
    if (polygon.plane & BSP_PLANE_BACK) {
        m_normal.Set(-m_normal.x, -m_normal.y, -m_normal.z);
        m_d = -m_d;
    }
    m_points.reserve(polygon.edges.size());
    // Points closer than one unit to the last one kept add nothing but degenerate edges.
    for (uint32_t reference : polygon.edges) {
        const Vector3& point = tree.EdgeStart(reference);
        if (!m_points.empty() && m_points.back().Distance(point) < 1.0f)
            continue;
        m_points.push_back(point);
    }
    // The loop compares a point with its predecessor alone, so the closing pair of last and first
    // needs its own test.
    if (m_points.size() > 1 && m_points.back().Distance(m_points.front()) < 1.0f)
        m_points.pop_back();
    // The inside test needs the points wound so that edge x normal points inwards.
    if (!IsConvex()) {
        m_normal.Set(-m_normal.x, -m_normal.y, -m_normal.z);
        m_d = -m_d;
    }
}

bool CCollisionFace::IsConvex() const
{
    const size_t count = m_points.size();
    if (count < 3)
        return false;
    int corners = 0;
    for (size_t i = 0; i < count; ++i) {
        const Vector3& previous = m_points[(i + count - 1) % count];
        const Vector3& current = m_points[i];
        const Vector3& next = m_points[(i + 1) % count];
        const Vector3 in(current.x - previous.x, current.y - previous.y, current.z - previous.z);
        const Vector3 out(next.x - current.x, next.y - current.y, next.z - current.z);
        Vector3 turn;
        out.Cross(in, turn);
        const float length = turn.Length();
        // The cross product's length is twice the corner's triangle area; an almost straight
        // corner has no reliable direction, so it is neither counted nor refused.
        if (length <= 1.0f)
            continue;
        // 0.95 is the cosine of about 18 degrees, the most a corner's turn may lean away from the
        // normal.
        if (turn.Dot(m_normal) / length < 0.95f)
            return false;
        ++corners;
    }
    return corners > 2;
}

// Tests the point against each edge's inward half-space. Height above the plane plays no part, as
// every inward vector is perpendicular to the normal.
bool CCollisionFace::ContainsPoint(const Vector3& point) const
{
    const size_t count = m_points.size();
    for (size_t i = 0; i < count; ++i) {
        const Vector3& previous = m_points[(i + count - 1) % count];
        const Vector3& current = m_points[i];
        Vector3 edge(current.x - previous.x, current.y - previous.y, current.z - previous.z);
        Vector3 inward;
        edge.Cross(m_normal, inward);
        // Unit length makes the dot product a distance, so 0.5 outside passes and 1.5 fails
        // however long the edge is.
        inward.Normalize();
        Vector3 offset(point.x - previous.x, point.y - previous.y, point.z - previous.z);
        // One unit of tolerance: a point just beyond an edge line still counts as inside.
        if (offset.Dot(inward) < -1.0f)
            return false;
    }
    return true;
}

float CCollisionFace::DistanceToEdges(const Vector3& point) const
{
    float best = FLT_MAX;
    const size_t count = m_points.size();
    for (size_t i = 0; i < count; ++i) {
        const Vector3& a = m_points[i];
        const Vector3& b = m_points[(i + 1) % count];
        const Vector3 direction(b.x - a.x, b.y - a.y, b.z - a.z);
        // A single remaining point is paired with itself and gives a segment without direction.
        const float distance = direction.Dot(direction) == 0.0f
                                   ? a.Distance(point)
                                   : LineSeg3(a, direction).DistanceToPointClamped(point, 0.0f, 1.0f, nullptr);
        best = std::fmin(best, distance);
    }
    return best;
}
