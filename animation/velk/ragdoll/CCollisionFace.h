#pragma once

// A real face of a scene cell as a character's collision volume meets it: the face's plane turned
// towards the inside of its cell (normal . p + d >= 0 in front), its points in winding order, and
// the cell polygon it was made from, by which equal faces are recognised.

#include "libvorrel/bsp/PhysicsQuery.h"

#include <vector>

class CCollisionFace : public FaceContact
{
public:
    // Plane: the polygon's stored plane, negated when it refers to the opposite side (bit 31), and
    // negated again when the points are not convex in its orientation; points: the start points of
    // its edges, less those within one unit of the point kept before (and a last one within one unit
    // of the first).
    CCollisionFace(const BSPPolygon& polygon, const BSPTree& tree);

    int GetPointCount() const override { return int(m_points.size()); }
    bool ContainsPoint(const Vector3& point) const override;
    float DistanceToEdges(const Vector3& point) const override;   // a large value without points
    // At least 3 points, more than 2 real corners, each turning along the normal (edge x normal
    // pointing inwards).
    bool IsConvex() const;

    const Vector3& GetNormal() const { return m_normal; }
    float GetD() const { return m_d; }
    const std::vector<Vector3>& GetPoints() const { return m_points; }
    const BSPPolygon* GetSource() const { return m_source; }

private:
    float m_d = 0.0f;
    Vector3 m_normal{0.0f, 0.0f, 0.0f};
    std::vector<Vector3> m_points;
    const BSPPolygon* m_source = nullptr;   // not owned
};
