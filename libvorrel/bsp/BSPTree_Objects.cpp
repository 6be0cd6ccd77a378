// Objects in the tree. Movable objects are kept as records: an object record sits in the surface
// list of the deepest node whose box holds the object's world box, so that the render walks meet it
// with the static surfaces around it. Static objects are carved in: their own tree cuts this tree's
// solids and their meshes become surfaces of the scene's optimized meshes.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <memory>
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

namespace {

constexpr float OBJECT_CELL_MARGIN = 50.0f;

// The object's leaves move into this tree's space: their centres and outlines by the transform, their
// polygons' edge references past the edges this tree held before.
void MoveLeavesIntoPools(BSPNode* node, const Matrix4* transform, uint32_t edgeOffset)
{
    if (!node)
        return;
    if (!node->IsLeaf()) {
        MoveLeavesIntoPools(node->children[0].get(), transform, edgeOffset);
        MoveLeavesIntoPools(node->children[1].get(), transform, edgeOffset);
        return;
    }
    if (transform) {
        transform->TransformPoint(node->center);
        for (BSPPlaneMaterialOutline& outline : node->outlines)
            for (Vector3& p : outline.points)
                transform->TransformPoint(p);
    }
    for (BSPPolygon& polygon : node->polyhedron)
        for (uint32_t& edge : polygon.edges)
            edge = (edge & BSP_EDGE_REVERSED) | (((edge & BSP_EDGE_INDEX_MASK) + edgeOffset) & BSP_EDGE_INDEX_MASK);
}

void CollectMeshNodes(SceneNode* node, std::vector<SceneDummyModelLeaf*>& out)
{
    if (node->IsMeshNode()) {
        auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
        if (leaf->GetMesh())
            out.push_back(leaf);
    }
    for (SceneNode* child : node->GetChildren())
        CollectMeshNodes(child, out);
}

}  // namespace

int32_t BSPTree::InsertObject(UScene& scene, const BSPConversionEntry* table, SceneNode* object, SceneNode* owner,
                              int32_t faceMaterial, BSPTree& objectTree, const Matrix4* transform, int32_t kindFilter,
                              Vector3* centre)
{
    if (!root || !objectTree.root)
        return 0;
    auto cache = std::make_unique<BSPSplitCache>();
    if (objectTree.cellsStale) {
        objectTree.ComputeCellsIn(objectTree.root.get(), false, OBJECT_CELL_MARGIN, objectTree.box, nullptr, *cache);
        objectTree.cellsStale = false;
    }
    if (cellsStale) {
        auto own = std::make_unique<BSPSplitCache>();
        ComputeCellsIn(root.get(), false, OBJECT_CELL_MARGIN, box, nullptr, *own);
        cellsStale = false;
    }

    MergePlanes(objectTree.root.get(), objectTree.planes.data(), objectTree.planeCount, transform);
    const size_t pointBase = points.size();
    const size_t edgeBase = edges.size();
    for (const Vector3& p : objectTree.points) {
        Vector3 placed = p;
        if (transform)
            transform->TransformPoint(placed);
        points.push_back(placed);
    }
    for (const BSPEdge& edge : objectTree.edges)
        edges.push_back({int32_t(edge.first + int64_t(pointBase)), int32_t(edge.second + int64_t(pointBase))});
    MoveLeavesIntoPools(objectTree.root.get(), transform, uint32_t(edgeBase));

    std::vector<OptimizedMeshEntry>& meshes = scene.GetOptimizedMeshes();
    cache = std::make_unique<BSPSplitCache>();
    Carve(root.get(), objectTree.root.get(), *cache, meshes, kindFilter, table);
    BSPNode::Collapse(root.get(), cache.get(), edges, points, &meshes, false);

    BSPSurfaceRequest settings;
    settings.material = faceMaterial;
    settings.kind = kindFilter;
    settings.table = table;
    settings.splitAllowed = true;
    settings.checked = false;
    settings.checkMode = 1;
    settings.growBox = true;
    settings.classFlag = false;
    settings.ownerFromTable = true;
    std::vector<SceneDummyModelLeaf*> sources;
    if (object)
        CollectMeshNodes(object, sources);
    int32_t stored = 0;
    for (SceneDummyModelLeaf* source : sources) {
        const int materialId = source->GetMaterialId();
        if (materialId >= scene.GetBucketCount())
            scene.GrowBuckets(materialId + 1);
        stored += AddMesh(*source->GetMesh(), materialId, owner, transform, meshes, scene.GetBuckets(),
                          scene.GetBucketCount(), true, settings, nullptr, centre);
    }
    CommitSurfaces(root.get(), nullptr, meshes);

    leafTypeCount += objectTree.leafTypeCount;
    const AABBox& other = objectTree.box;
    if (other.max.x >= other.min.x && other.max.y >= other.min.y && other.max.z >= other.min.z)
        box.AddBox(other, transform);
    // The object tree's cells now name this tree's pools.
    objectTree.cellsStale = true;
    return stored;
}
