// The point, segment and sphere queries of a scene node with a BSP tree, and the node queries that the
// trees declare (BSPSceneLink). Queries run in tree space: through the inverse world matrix unless the
// tree is kept in world coordinates; results come back through the world matrix.

#include "libvorrel/scene/graph/SceneNode.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPSceneLink.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"

#include <vector>

namespace {

float DistanceSq(const Vector3& a, const Vector3& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Tree space is the node's own unless the tree is kept in world coordinates.
bool UsesTreeSpace(const SceneNode& node)
{
    return node.GetInverseWorldMatrix() && !node.IsWorldSpaceTree();
}

}  // namespace


namespace {

// The ray query of one node; the filtered form lets excluded materials pass.
SceneNode* IntersectNode(SceneNode& node, SceneRayQuery& query, bool filtered)
{
    BSPTree* tree = node.GetBSPTree();
    if (!tree || node.IsEffectivelyDisabled() || (node.IsEffectivelyHidden() && query.mode == 0))
        return nullptr;
    const bool treeSpace = UsesTreeSpace(node);
    Vector3 from = *query.from;
    Vector3 to = *query.to;
    if (treeSpace) {
        node.GetInverseWorldMatrix()->TransformPoint(from);
        node.GetInverseWorldMatrix()->TransformPoint(to);
    }
    if (!tree->box.OverlapsSegment(from, to))
        return nullptr;
    const BSPConversionEntry* table = node.GetConversionTable();
    Vector3 hit;
    Vector3 normal;
    int material = 0;
    int type;
    if (filtered) {
        static const std::vector<int> none;
        type = tree->SegmentHitFiltered(from, to, hit, normal, material, table,
                                        query.exclusions ? *query.exclusions : none, query.mode != 0);
    } else if (query.mode != 0) {
        type = tree->SegmentHit2(from, to, hit, normal, material, table);
    } else {
        type = tree->SegmentHit1(from, to, hit, normal, material, table);
    }
    if (type == 0)
        return nullptr;
    // Both distances are measured in world space: the stored hit may come from another node's tree.
    if (treeSpace) {
        node.GetWorldMatrix()->TransformPoint(hit);
        node.GetWorldMatrix()->RotateVector(normal);
    }
    if (*query.best != -1 && DistanceSq(*query.from, *query.hit) <= DistanceSq(*query.from, hit))
        return nullptr;   // the earlier hit stands
    *query.hit = hit;
    *query.normal = normal;
    *query.best = material;
    query.mode = material;
    return table ? table[type - 1].object : &node;
}

}  // namespace

SceneNode* SceneNode::IntersectRay(SceneRayQuery& query)
{
    return IntersectNode(*this, query, false);
}

SceneNode* SceneNode::IntersectRayFiltered(SceneRayQuery& query)
{
    return IntersectNode(*this, query, true);
}

bool SceneNode::TestSegment(const Vector3& from, const Vector3& to, int kind, bool includeHidden) const
{
    if (!m_bspTree || !m_bspTree->root || m_effDisabled || (m_effHidden && !includeHidden))
        return false;
    Vector3 a = from;
    Vector3 b = to;
    if (UsesTreeSpace(*this)) {
        m_inverse->TransformPoint(a);
        m_inverse->TransformPoint(b);
    }
    if (!m_bspTree->box.OverlapsSegment(a, b))
        return false;
    return m_bspTree->SegmentHitsKind(m_bspTree->root.get(), a, b, kind, m_conversion, includeHidden);
}

int SceneNode::ClassifyPoint(const Vector3& point) const
{
    if (!m_bspTree || !m_bspTree->root || m_disabled)
        return 0;
    Vector3 p = point;
    if (UsesTreeSpace(*this))
        m_inverse->TransformPoint(p);
    if (!m_bspTree->box.Contains(p))
        return 0;
    const int type = m_bspTree->PointType(m_bspTree->root.get(), p, m_conversion);
    if (type == 0)
        return 0;
    return m_conversion ? m_conversion[type - 1].kind + 1 : 1;
}

bool SceneNode::SphereQuery(const Vector3& centre, float radius, std::vector<BSPSphereContact>& contacts) const
{
    if (!m_bspTree || m_disabled)
        return false;
    Vector3 c = centre;
    if (UsesTreeSpace(*this))
        m_inverse->TransformPoint(c);
    const size_t first = contacts.size();
    const bool answer = m_bspTree->SphereContacts(c, radius, contacts);
    if (UsesTreeSpace(*this)) {
        const Vector3 t((*m_world)[12], (*m_world)[13], (*m_world)[14]);
        for (size_t i = first; i < contacts.size(); ++i) {
            BSPSphereContact& contact = contacts[i];
            m_world->TransformPoint(contact.point);
            m_world->RotateVector(contact.normal);
            const Vector3& n = contact.normal;
            const float d = contact.planeD;
            contact.planeD = -(n.x * (t.x - d * n.x) + n.y * (t.y - d * n.y) + n.z * (t.z - d * n.z));
        }
    }
    return answer;
}

// --- what the trees ask of the nodes they refer to ---------------------------------------------------

bool BSPSceneLink::IsHidden(const SceneNode& node)
{
    return node.IsEffectivelyHidden();
}

bool BSPSceneLink::IsDisabled(const SceneNode& node)
{
    return node.IsEffectivelyDisabled();
}

int BSPSceneLink::GetStreamId(const SceneNode& node)
{
    return node.GetStreamId();
}

unsigned BSPSceneLink::GetType(const SceneNode& node)
{
    return node.GetType();
}

unsigned BSPSceneLink::GetVisibilityMask(const SceneNode& node)
{
    return node.GetVisibilityMask();
}

int BSPSceneLink::GetRenderMode(const SceneNode& node)
{
    return node.GetRenderMode();
}

int BSPSceneLink::IsBlended(const SceneNode& node)
{
    return node.IsBlended();
}

bool BSPSceneLink::IsAlphaTested(const SceneNode& node)
{
    return node.IsAlphaTested();
}
