// Objects in the scene's BSP trees: movable nodes registered in the tree that encloses them, and
// static objects carved into the trees with their meshes stored as surfaces of the optimized meshes.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <cfloat>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The node's box placed by its world matrix (as it stands without one).
AABBox WorldBoxOf(const SceneNode& node)
{
    AABBox box;
    // The box starts out empty so that the result covers the node's bounds alone, not some stale
    // corner.
    SceneNode::MakeEmptyBox(box);
    box.AddBox(node.GetBoundingBox(), node.GetWorldMatrix());
    return box;
}

Vector3 CentreOf(const AABBox& box)
{
    return Vector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
}

}  // namespace

// A node with no enclosing tree is left as it is, without FLAG_IN_BSP.
void UScene::RegisterBSPObject(SceneNode* node)
{
    BSPTree* tree = node->FindBSPOwner();
    if (!tree)
        return;
    tree->RegisterObject(node, WorldBoxOf(*node));
    node->SetFlags(SceneNode::FLAG_IN_BSP, true, false);
}

void UScene::UnregisterBSPObject(SceneNode* node)
{
    // The quick way looks at the leaf holding the centre of the node's present box. If the node
    // has moved since it was registered, that may be the wrong leaf, so a failed attempt is
    // followed by a search from the root. The flag is cleared in either case, even without a tree.
    BSPTree* tree = node->FindBSPOwner();
    if (tree && tree->root && !tree->UnregisterObjectAt(tree->root.get(), node, CentreOf(WorldBoxOf(*node))))
        tree->UnregisterObject(tree->root.get(), node);
    node->SetFlags(SceneNode::FLAG_IN_BSP, false, false);
}

// Buckets are indexed by material id, so material 7 needs a count of 8. The array never shrinks,
// and growing replaces it, which makes pointers from an earlier GetBuckets invalid.
void UScene::GrowBuckets(int count)
{
    if (count <= m_bucketCount)
        return;
    auto* grown = new std::vector<int>[size_t(count)];
    // The lists are moved, not copied, and this must happen before the old array is deleted.
    for (int b = 0; b < m_bucketCount; ++b)
        grown[b] = std::move(m_buckets[b]);
    delete[] m_buckets;
    m_buckets = grown;
    m_bucketCount = count;
    m_bucketOrder.reserve(size_t(count));
}

// Works in three steps: find the trees whose boxes the object touches, carve it into each, then
// tidy the optimized meshes that carving changed. Returns the sum of what the trees report as
// stored, or 0 without an object tree.
int UScene::InsertBSPObject(const BSPObjectInsertion& request)
{
    SceneNode* owner = request.owner;
    if (owner && owner->HasFlag(SceneNode::FLAG_OPTIMIZABLE))
        owner = owner->GetOptimizationRoot();
    // Reset before the first early return, so a value left by the caller cannot pass for a result.
    if (request.centre)
        request.centre->Set(FLT_MAX, FLT_MAX, FLT_MAX);
    if (!request.tree)
        return 0;

    AABBox objectBox;
    SceneNode::MakeEmptyBox(objectBox);
    objectBox.AddBox(request.tree->box, request.transform);
    // The targets are gathered first because the loop below must know which one is last.
    std::vector<SceneNode*> targets;
    for (SceneNode* node : m_bspNodes) {
        const BSPTree* tree = node->GetBSPTree();
        if (node->HasKind2() && tree && AABBox::Overlaps(tree->box, objectBox))
            targets.push_back(node);
    }

    int stored = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        BSPTree* tree = targets[i]->GetBSPTree();
        // Every tree but the last carves a copy: carving takes the object tree apart.
        std::unique_ptr<BSPTree> copy;
        // With three targets, the first two carve clones and the third uses up the request's own
        // tree. With none, that tree stays untouched.
        if (i + 1 < targets.size())
            copy = request.tree->Clone();
        BSPTree& object = copy ? *copy : *request.tree;
        stored += tree->InsertObject(*this, targets[i]->GetConversionTable(), request.object, owner,
                                     request.faceMaterial, object, request.transform, request.kindFilter,
                                     request.centre);
        if (tree->root)
            BSPTree::ClearClassFlagInBox(tree->root.get(), objectBox);
    }

    std::vector<int> removed;
    for (size_t i = 0; i < m_optimizedMeshes.size(); ++i) {
        OptimizedMeshEntry& entry = m_optimizedMeshes[i];
        if (entry.materialId == -1 || !(entry.flags & OptimizedMeshEntry::FLAG_CHANGED))
            continue;
        // These buffers were filled from the geometry before carving, so they are dropped for
        // changed entries.
        if (entry.mesh) {
            entry.mesh->ReleaseVertexBuffer();
            entry.mesh->ReleaseGenericBuffer();
            entry.mesh->ReleaseIndexBuffer();
        }
        if (entry.mesh && entry.mesh->GetGroupCount() > 0) {
            // Lists that already exist are kept; only an entry without them gets a fresh set, one
            // per slot and view.
            if (entry.drawLists.empty())
                entry.drawLists.assign(size_t(GetDrawListSlots()) * VIEW_COUNT, {});
        } else {
            if (entry.mesh)
                entry.mesh->ReserveVertices(0);
            entry.drawLists.clear();
            // Indices are added in rising order. Nothing is erased yet, since that would shift the
            // entries this loop is still counting through.
            removed.push_back(int(i));
        }
        // Cleared so that the next insertion handles only what it changes itself.
        entry.flags &= ~OptimizedMeshEntry::FLAG_CHANGED;
    }
    if (!removed.empty()) {
        for (int index : removed)
            m_optimizedMeshes[size_t(index)].Destroy();
        // Mesh indices live in the buckets and in the trees, so removal has to update both. All
        // trees in m_bspNodes are renumbered, not just the targets, because an untouched tree can
        // also refer to entries whose position changes.
        BSPTree::RemoveOptimizedMeshes(m_optimizedMeshes, m_buckets, m_bucketCount, removed, nullptr);
        for (SceneNode* node : m_bspNodes)
            if (BSPTree* tree = node->GetBSPTree(); tree && tree->root)
                BSPTree::RenumberMeshes(tree->root.get(), removed);
    }
    RebuildBucketOrder();
    return stored;
}

// --- carving an object into one of the scene's trees --------------------------------------------------
// A tree operation that stores the object's meshes in the scene's optimized meshes and buckets, so it
// lives with the scene.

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
    // The reversed bit is set aside while the offset is added and then put back, so the direction
    // survives: index 5 with an offset of 100 becomes 105, with the same bit. The second mask
    // keeps the sum out of that bit.
    for (BSPPolygon& polygon : node->polyhedron)
        for (uint32_t& edge : polygon.edges)
            edge = (edge & BSP_EDGE_REVERSED) | (((edge & BSP_EDGE_INDEX_MASK) + edgeOffset) & BSP_EDGE_INDEX_MASK);
}

// Children are visited even below a node that has no mesh itself.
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

// Merges the object's planes, points and edges into this tree, carves the leaves, then sorts the
// meshes into the result. The object tree is changed on the way, so callers that need it again
// must pass a clone. Returns the sum of the AddMesh results, or 0 if either tree has no root.
int32_t BSPTree::InsertObject(UScene& scene, const BSPConversionEntry* table, SceneNode* object, SceneNode* owner,
                              int32_t faceMaterial, BSPTree& objectTree, const Matrix4* transform, int32_t kindFilter,
                              Vector3* centre)
{
    if (!root || !objectTree.root)
        return 0;
    auto cache = std::make_unique<BSPSplitCache>();
    // Missing cells are computed while each tree still has its own space, box and pools, before
    // the merge below mixes them.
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
    // Both bases are read before anything is appended. With 200 points here, an object edge from 3
    // to 4 becomes one from 203 to 204, and the leaves' edge references shift by edgeBase in the
    // same way.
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
    // Carving comes before the surfaces are added, so that the meshes below are sorted into the
    // finished tree.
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
    // Without an object node the tree is still carved, but no meshes are stored and the result is
    // 0.
    if (object)
        CollectMeshNodes(object, sources);
    int32_t stored = 0;
    for (SceneDummyModelLeaf* source : sources) {
        const int materialId = source->GetMaterialId();
        // Growing must come before GetBuckets in the call below, as it replaces the array. The
        // meshes reference stays good when entries are added, because it names the vector and not
        // an element.
        if (materialId >= scene.GetBucketCount())
            scene.GrowBuckets(materialId + 1);
        stored += AddMesh(*source->GetMesh(), materialId, owner, transform, meshes, scene.GetBuckets(),
                          scene.GetBucketCount(), true, settings, nullptr, centre);
    }
    CommitSurfaces(root.get(), nullptr, meshes);

    leafTypeCount += objectTree.leafTypeCount;
    const AABBox& other = objectTree.box;
    // An object box with a maximum below its minimum is empty and must not stretch this tree's
    // box.
    if (other.max.x >= other.min.x && other.max.y >= other.min.y && other.max.z >= other.min.z)
        box.AddBox(other, transform);
    // The object tree's cells now name this tree's pools.
    objectTree.cellsStale = true;
    return stored;
}
