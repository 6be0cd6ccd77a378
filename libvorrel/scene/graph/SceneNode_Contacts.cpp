// The box and capsule contact queries of a scene node with a BSP tree, used by the physics world's
// colliders. Like the other node queries they run in tree space and bring the node's own records back
// to world space.

#include "libvorrel/scene/graph/SceneNode.h"

#include "libvorrel/bsp/BSPContact.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"

#include <vector>

namespace {

bool UsesTreeSpace(const SceneNode& node)
{
    return node.GetInverseWorldMatrix() && !node.IsWorldSpaceTree();
}

void ContactsToWorld(const SceneNode& node, std::vector<BSPContact>& contacts, size_t first)
{
    if (!UsesTreeSpace(node))
        return;
    const Matrix4& world = *node.GetWorldMatrix();
    for (size_t i = first; i < contacts.size(); ++i) {
        world.TransformPoint(contacts[i].position);
        world.RotateVector(contacts[i].normal);
    }
}

}  // namespace

bool SceneNode::CapsuleQuery(const Vector3& a, const Vector3& b, float radius, std::vector<BSPContact>& contacts,
                             int most) const
{
    if (!m_bspTree || m_disabled)
        return false;
    Vector3 from = a;
    Vector3 to = b;
    if (UsesTreeSpace(*this)) {
        m_inverse->TransformPoint(from);
        m_inverse->TransformPoint(to);
    }
    const size_t first = contacts.size();
    const bool answer = m_bspTree->CollideCapsule(from, to, radius, contacts, most);
    ContactsToWorld(*this, contacts, first);
    return answer;
}

bool SceneNode::BoxQuery(const Vector3& centre, const Vector3& half, const Matrix4* orientation,
                         std::vector<BSPContact>& contacts, int most) const
{
    if (!m_bspTree || m_disabled)
        return false;
    Vector3 c = centre;
    Matrix4 axes = orientation ? *orientation : MATRIX4_IDENTITY;
    if (UsesTreeSpace(*this)) {
        // The box keeps its extents; its axes turn with the centre into tree space. (Turning the
        // extents instead would give a rotated node's box negative or swapped extents.)
        m_inverse->TransformPoint(c);
        Matrix4 rotation = *m_inverse;
        rotation.SetTranslation(0.0f, 0.0f, 0.0f);
        axes.PostMultiply(rotation);
    }
    const size_t first = contacts.size();
    const bool answer = m_bspTree->CollideBox(c, half, axes, contacts, most);
    ContactsToWorld(*this, contacts, first);
    return answer;
}
