// Objects in the scene's BSP trees: movable nodes registered in the tree that encloses them, and
// static objects carved into the trees with their meshes stored as surfaces of the optimized meshes.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/render/mesh/MeshBase.h"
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
    SceneNode::MakeEmptyBox(box);
    box.AddBox(node.GetBoundingBox(), node.GetWorldMatrix());
    return box;
}

Vector3 CentreOf(const AABBox& box)
{
    return Vector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
}

}  // namespace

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
    BSPTree* tree = node->FindBSPOwner();
    if (tree && tree->root && !tree->UnregisterObjectAt(tree->root.get(), node, CentreOf(WorldBoxOf(*node))))
        tree->UnregisterObject(tree->root.get(), node);
    node->SetFlags(SceneNode::FLAG_IN_BSP, false, false);
}

void UScene::GrowBuckets(int count)
{
    if (count <= m_bucketCount)
        return;
    auto* grown = new std::vector<int>[size_t(count)];
    for (int b = 0; b < m_bucketCount; ++b)
        grown[b] = std::move(m_buckets[b]);
    delete[] m_buckets;
    m_buckets = grown;
    m_bucketCount = count;
    m_bucketOrder.reserve(size_t(count));
}

int UScene::InsertBSPObject(const BSPObjectInsertion& request)
{
    SceneNode* owner = request.owner;
    if (owner && owner->HasFlag(SceneNode::FLAG_OPTIMIZABLE))
        owner = owner->GetOptimizationRoot();
    if (request.centre)
        request.centre->Set(FLT_MAX, FLT_MAX, FLT_MAX);
    if (!request.tree)
        return 0;

    AABBox objectBox;
    SceneNode::MakeEmptyBox(objectBox);
    objectBox.AddBox(request.tree->box, request.transform);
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
        if (entry.mesh) {
            entry.mesh->ReleaseVertexBuffer();
            entry.mesh->ReleaseGenericBuffer();
            entry.mesh->ReleaseIndexBuffer();
        }
        if (entry.mesh && entry.mesh->GetGroupCount() > 0) {
            if (entry.drawLists.empty())
                entry.drawLists.assign(size_t(GetDrawListSlots()) * VIEW_COUNT, {});
        } else {
            if (entry.mesh)
                entry.mesh->ReserveVertices(0);
            entry.drawLists.clear();
            removed.push_back(int(i));
        }
        entry.flags &= ~OptimizedMeshEntry::FLAG_CHANGED;
    }
    if (!removed.empty()) {
        for (int index : removed)
            m_optimizedMeshes[size_t(index)].Destroy();
        BSPTree::RemoveOptimizedMeshes(m_optimizedMeshes, m_buckets, m_bucketCount, removed, nullptr);
        for (SceneNode* node : m_bspNodes)
            if (BSPTree* tree = node->GetBSPTree(); tree && tree->root)
                BSPTree::RenumberMeshes(tree->root.get(), removed);
    }
    RebuildBucketOrder();
    return stored;
}
