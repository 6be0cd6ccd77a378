/*
 * Collects face and edge contacts in two lists, each sorted by rising distance and without
 * repeats. MakeFaceContact builds the CCollisionFace that AddFaceContact expects. The cache owns
 * what it accepts until Clear or its own end; a refused contact is destroyed with the argument.
 */
#include "animation/velk/CCollisionCache.h"

#include "animation/velk/CCollisionFace.h"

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
    // A null contact also casts to null, so it is refused like one of another type.
    auto* face = dynamic_cast<CCollisionFace*>(contact.get());
    if (!face)
        return false;
    for (const FaceEntry& entry : m_faces)
        if (entry.face->GetSource() == face->GetSource())
            return false;
    // Ownership is given up only after the checks, so the early returns still free the face.
    contact.release();
    FaceEntry entry{std::unique_ptr<CCollisionFace>(face), distance};
    // Equal distances keep their order of arrival.
    auto at = std::upper_bound(m_faces.begin(), m_faces.end(), distance,
                               [](float d, const FaceEntry& e) { return d < e.distance; });
    m_faces.insert(at, std::move(entry));
    return true;
}

bool CCollisionCache::AddEdgeContact(std::unique_ptr<SceneEdge> contact, float distance)
{
    if (!contact)
        return false;
    for (const EdgeEntry& entry : m_edges) {
        const SceneEdge& held = *entry.edge;
        // The same edge with a different origin or direction counts as a new contact.
        if (held.edge == contact->edge && !VectorsDiffer(held.segment.origin, contact->segment.origin) &&
            !VectorsDiffer(held.segment.direction, contact->segment.direction))
            return false;
    }
    EdgeEntry entry{std::move(contact), distance};
    auto at = std::upper_bound(m_edges.begin(), m_edges.end(), distance,
                               [](float d, const EdgeEntry& e) { return d < e.distance; });
    m_edges.insert(at, std::move(entry));
    return true;
}

void CCollisionCache::Clear()
{
    m_faces.clear();
    m_edges.clear();
}
