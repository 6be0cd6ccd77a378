#include "animation/velk/ragdoll/CCollisionCache.h"

#include "animation/velk/ragdoll/CCollisionFace.h"
#include "libvorrel/scene/physics/PhysicsScene.h"

#include <algorithm>

CCollisionCache::CCollisionCache(int kind, const Vector3& centre, float reach)
{
    mode = kind;
    center = centre;
    radius = reach;
}

CCollisionCache::~CCollisionCache() = default;

std::unique_ptr<FaceContact> CCollisionCache::MakeFaceContact(const BSPPolygon& polygon, const BSPTree& tree) const
{
    return std::make_unique<CCollisionFace>(polygon, tree);
}

bool CCollisionCache::AddFaceContact(std::unique_ptr<FaceContact> contact, float distance)
{
    auto* face = dynamic_cast<CCollisionFace*>(contact.get());
    // A face left with fewer than 3 points would hold every point inside it.
    if (!face || !face->IsUsable())
        return false;
    for (const FaceEntry& entry : m_faces)
        if (entry.face->GetSource() == face->GetSource())
            return false;
    contact.release();
    FaceEntry entry{std::unique_ptr<CCollisionFace>(face), distance};
    auto at = std::upper_bound(m_faces.begin(), m_faces.end(), distance,
                               [](float d, const FaceEntry& e) { return d < e.distance; });
    m_faces.insert(at, std::move(entry));
    Trim(m_faces);
    return true;
}

bool CCollisionCache::AddEdgeContact(std::unique_ptr<SceneEdge> contact, float distance)
{
    if (!contact)
        return false;
    for (const EdgeEntry& entry : m_edges) {
        const SceneEdge& held = *entry.edge;
        if (held.edge == contact->edge && !VectorsDiffer(held.segment.origin, contact->segment.origin) &&
            !VectorsDiffer(held.segment.direction, contact->segment.direction))
            return false;
    }
    EdgeEntry entry{std::move(contact), distance};
    auto at = std::upper_bound(m_edges.begin(), m_edges.end(), distance,
                               [](float d, const EdgeEntry& e) { return d < e.distance; });
    m_edges.insert(at, std::move(entry));
    Trim(m_edges);
    return true;
}

template <class Entries>
void CCollisionCache::Trim(Entries& entries)
{
    const size_t count = entries.size();
    if ((count >= 5 && entries[count - 2].distance > radius) || count > size_t(MAX_ENTRIES))
        entries.pop_back();
    const size_t kept = entries.size();
    // A full list is complete up to its last entry. Otherwise it holds everything the scene
    // offered, which is everything within the radius it was asked for, and nothing beyond: a
    // body that moves further away must refill, or it would never meet the ground it falls to.
    if (kept >= 4 && (entries.back().distance >= radius || kept >= size_t(MAX_ENTRIES)))
        completeRadius = entries.back().distance;
    else
        completeRadius = radius;
}

void CCollisionCache::Clear()
{
    m_faces.clear();
    m_edges.clear();
    completeRadius = OPEN_RADIUS;
}

void CCollisionCache::Refill(const Vector3& centre, float queryRadius, PhysicsScene* scene)
{
    Clear();
    center = centre;
    radius = 30.0f + queryRadius;
    ++refills;
    if (!scene)
        return;
    if (mode == 1)
        scene->QueryWithTerrain(*this);
    else
        scene->QueryEdgeTrees(*this);
}

int CCollisionCache::Query(const Vector3& centre, float queryRadius, PhysicsScene* scene)
{
    if (GetCount() == 0)
        Refill(centre, queryRadius, scene);
    const float reach = centre.Distance(center) + queryRadius;
    const int count = GetCount();
    int n = 0;
    while (n < count && GetDistance(n) <= reach)
        ++n;
    // Every entry within reach: what lies beyond the last may be missing unless the list is
    // complete that far.
    if (n == count && reach > completeRadius) {
        Refill(centre, queryRadius, scene);
        const int refilled = GetCount();
        n = 0;
        while (n < refilled && GetDistance(n) <= queryRadius)
            ++n;
    }
    return n;
}
