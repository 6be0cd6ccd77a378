// Objects in the tree. Movable objects are kept as records: an object record sits in the surface
// list of the deepest node whose box holds the object's world box, so that the render walks meet it
// with the static surfaces around it. Static objects are carved in by the scene
// (BSPTree::InsertObject, with the scene in scene/uscene/UScene_Objects.cpp).

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace {

bool IsRecordOf(const BSPSurface& surface, SceneNode* object)
{
    if (surface.mesh != -1)
        return false;
    const SceneNode* const* owner = std::get_if<SceneNode*>(&surface.owner);
    return owner && *owner == object;
}

float SideOf(const BSPTree& tree, const BSPNode& node, const Vector3& p)
{
    const BSPPlane& plane = tree.GetPlane(uint32_t(node.plane));
    return plane.normal.Dot(p) + plane.d;
}

}  // namespace

void BSPNode::AddObjectRecord(SceneNode* object)
{
    BSPSurface record;
    record.mesh = -1;
    record.owner = object;
    surfaces.push_back(std::move(record));
}

void BSPTree::RegisterObject(SceneNode* object, const AABBox& worldBox)
{
    if (!root)
        return;
    const Vector3 m((worldBox.min.x + worldBox.max.x) * 0.5f, (worldBox.min.y + worldBox.max.y) * 0.5f,
                    (worldBox.min.z + worldBox.max.z) * 0.5f);
    BSPNode* node = root.get();
    while (!node->IsLeaf() && !(node->flags & BSP_NODE_SURFACES_HERE)) {
        BSPNode* child = node->children[SideOf(*this, *node, m) >= 0.0f ? 0 : 1].get();
        if (!child || !child->BoxContains(worldBox))
            break;
        node = child;
    }
    node->AddObjectRecord(object);
    if (node != root.get() || root->BoxContains(worldBox))
        return;

    // The object lies (partly) outside the whole tree: the root's box and the tree's box grow to hold
    // it; the root's radius and clip bits stay.
    AABBox grown;
    grown.min = worldBox.min;
    grown.max = worldBox.max;
    if (root->HasBox())
        grown.AddCenterExtent(root->center, root->halfDiag);
    root->center = Vector3((grown.min.x + grown.max.x) * 0.5f, (grown.min.y + grown.max.y) * 0.5f,
                           (grown.min.z + grown.max.z) * 0.5f);
    root->halfDiag = Vector3((grown.max.x - grown.min.x) * 0.5f, (grown.max.y - grown.min.y) * 0.5f,
                             (grown.max.z - grown.min.z) * 0.5f);
    box.AddPoint(worldBox.min);
    box.AddPoint(worldBox.max);
}

bool BSPTree::UnregisterObjectAt(BSPNode* node, SceneNode* object, const Vector3& point)
{
    while (node) {
        auto found = std::find_if(node->surfaces.begin(), node->surfaces.end(),
                                  [object](const BSPSurface& s) { return IsRecordOf(s, object); });
        if (found != node->surfaces.end()) {
            node->surfaces.erase(found);
            return true;
        }
        if (node->IsLeaf())
            return false;
        node = node->children[SideOf(*this, *node, point) >= 0.0f ? 0 : 1].get();
    }
    return false;
}

bool BSPTree::UnregisterObject(BSPNode* node, SceneNode* object)
{
    if (!node)
        return false;
    const size_t before = node->surfaces.size();
    std::erase_if(node->surfaces, [object](const BSPSurface& s) { return IsRecordOf(s, object); });
    bool removed = node->surfaces.size() != before;
    if (!node->IsLeaf()) {
        removed = UnregisterObject(node->children[1].get(), object) || removed;
        removed = UnregisterObject(node->children[0].get(), object) || removed;
    }
    return removed;
}
