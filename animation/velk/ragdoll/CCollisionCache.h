#pragma once

// The collision volume of one character part: a centre and a radius, and the faces (kind 1) or the
// scene edges (kind 0) the scene's edge trees found near it, kept in ascending order of distance
// and at most 24 of them. The complete radius is the distance up to which the list holds every
// item there is; a query whose sphere stays inside it is answered from the list, one that reaches
// past it refills the list around its own centre. The cache owns every item it accepted. Main
// thread only.

#include "libvorrel/bsp/PhysicsQuery.h"

#include <memory>
#include <vector>

class CCollisionFace;
class PhysicsScene;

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

    static constexpr float OPEN_RADIUS = 100000.0f;
    static constexpr int MAX_ENTRIES = 24;

    // The number of leading entries that can touch the sphere (centre, queryRadius), refilling from
    // the scene first when the list is empty or the sphere reaches past what it is complete for.
    int Query(const Vector3& centre, float queryRadius, PhysicsScene* scene);
    // Empties the list and fills it from the scene: faces of the terrain and the scene objects'
    // edge trees (kind 1) or the objects' edges (kind 0) within queryRadius + 30 of centre.
    void Refill(const Vector3& centre, float queryRadius, PhysicsScene* scene);
    int GetCount() const { return mode == 1 ? int(m_faces.size()) : int(m_edges.size()); }
    float GetDistance(int i) const { return mode == 1 ? m_faces[size_t(i)].distance : m_edges[size_t(i)].distance; }

    const std::vector<FaceEntry>& GetFaces() const { return m_faces; }
    const std::vector<EdgeEntry>& GetEdges() const { return m_edges; }
    void Clear();   // no entries; complete for no radius (the next query refills)

    float completeRadius = OPEN_RADIUS;
    int refills = 0;   // how often the list was filled from the scene

private:
    template <class Entries>
    void Trim(Entries& entries);

    std::vector<FaceEntry> m_faces;
    std::vector<EdgeEntry> m_edges;
};
