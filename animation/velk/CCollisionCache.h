#pragma once

// The collision volume of one character part: a centre and a radius, and the faces (kind 1) or the
// scene edges (kind 0) the scene's edge trees found near it, kept in ascending order of distance.
// The cache owns every item it accepted. Main thread only.

#include "libvorrel/bsp/PhysicsQuery.h"

#include <memory>
#include <vector>

class CCollisionFace;

class CCollisionCache : public PhysicsQuery
{
public:
    struct FaceEntry
    {
        std::unique_ptr<CCollisionFace> face;
        float distance;
    };
    struct EdgeEntry
    {
        std::unique_ptr<SceneEdge> edge;
        float distance;
    };

    CCollisionCache(int kind, const Vector3& centre, float radius);
    ~CCollisionCache() override;

    std::unique_ptr<FaceContact> MakeFaceContact(const BSPPolygon& polygon, const BSPTree& tree) const override;
    // Refuses a face made from a polygon already listed, or one not made by MakeFaceContact.
    bool AddFaceContact(std::unique_ptr<FaceContact> contact, float distance) override;
    // Refuses an edge with the index and segment of one already listed.
    bool AddEdgeContact(std::unique_ptr<SceneEdge> contact, float distance) override;

    const std::vector<FaceEntry>& GetFaces() const { return m_faces; }
    const std::vector<EdgeEntry>& GetEdges() const { return m_edges; }
    void Clear();

private:
    std::vector<FaceEntry> m_faces;
    std::vector<EdgeEntry> m_edges;
};
