// Whole-scene operations over the BSP trees: recomputing every tree's cells, moving another scene's
// geometry into this one, and model decals cut from the trees and hung under the nodes they lie on.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <vector>

// Trees are reached through their nodes, so a node without one is passed over. The root may be
// null, as it is in a scene that MergeScene has emptied.
void UScene::RebuildBSPTrees()
{
    if (!m_sceneRoot)
        return;
    m_sceneRoot->Walk(nullptr,
                      [](void*, SceneNode* node) {
                          if (BSPTree* tree = node->GetBSPTree())
                              tree->ComputeCells();
                          return true;
                      },
                      true);
}

// Returns the moved root, now under parent or under this scene's root when parent is null, or null
// if there was nothing to move. The other scene object is emptied but not deleted. The matrix is
// applied to the optimized meshes and the trees, not to the root node's own matrix.
SceneNode* UScene::MergeScene(SceneNode* parent, UScene* other, const Matrix4* matrix)
{
    if (!other || other == this || !other->m_sceneRoot)
        return nullptr;
    SceneNode* otherRoot = other->m_sceneRoot;

    if (other->HasFaceTree()) {
        GrowBuckets(other->m_bucketCount);
        // Taken before any entry is appended, because it is the shift for the incoming mesh
        // indices. With 10 entries here, the other scene's index 3 becomes 13, in the buckets and
        // in its trees alike.
        const int base = int(m_optimizedMeshes.size());
        for (int b = 0; b < other->m_bucketCount; ++b)
            for (int index : other->m_buckets[b])
                m_buckets[b].push_back(index + base);
        // The lists were copied with shifted indices, so the old array goes, and the zero count
        // keeps later loops from indexing it.
        delete[] other->m_buckets;
        other->m_buckets = nullptr;
        other->m_bucketCount = 0;
        other->m_bucketOrder.clear();

        const bool slotsDiffer = m_slotCount != other->m_slotCount;
        m_optimizedMeshes.reserve(m_optimizedMeshes.size() + other->m_optimizedMeshes.size());
        for (OptimizedMeshEntry& entry : other->m_optimizedMeshes) {
            if (matrix && entry.mesh)
                entry.mesh->Transform(*matrix);
            // The draw lists are sized by the slot count of the scene that made them. When the
            // counts differ they are replaced by empty lists in this scene's size, since old
            // positions would not match.
            if (slotsDiffer && entry.materialId != -1)
                entry.drawLists.assign(size_t(GetDrawListSlots()) * VIEW_COUNT, {});
            // The entry moves as it stands: its mesh and material reference change hands.
            m_optimizedMeshes.push_back(std::move(entry));
        }
        other->m_optimizedMeshes.clear();

        // Has to run while the other scene still lists its nodes, which are handed over and
        // cleared further down.
        for (SceneNode* node : other->m_bspNodes)
            if (BSPTree* tree = node->GetBSPTree(); tree && tree->root)
                BSPTree::OffsetMeshIndices(tree->root.get(), base);
    }

    // Walk takes a plain void pointer, so const is cast away for the trip and put back inside the
    // callback, which only reads the matrix.
    if (matrix)
        otherRoot->Walk(const_cast<Matrix4*>(matrix),
                        [](void* argument, SceneNode* node) {
                            if (BSPTree* tree = node->GetBSPTree()) {
                                tree->TransformAll(static_cast<const Matrix4*>(argument));
                                node->m_worldSpaceTree = true;
                            }
                            return true;
                        },
                        true);

    // From here on, InsertBSPObject and AddModelDecal reach the moved trees too.
    m_bspNodes.insert(m_bspNodes.end(), other->m_bspNodes.begin(), other->m_bspNodes.end());
    other->m_bspNodes.clear();
    // The trees the other scene owns serve the moved nodes: they now live as long as this scene.
    m_loadedTrees.insert(m_loadedTrees.end(), other->m_loadedTrees.begin(), other->m_loadedTrees.end());
    // Cleared so that the two scenes do not both list the same trees.
    other->m_loadedTrees.clear();
    m_faceTrees.insert(m_faceTrees.end(), other->m_faceTrees.begin(), other->m_faceTrees.end());
    other->m_faceTrees.clear();

    otherRoot->SetSceneRecursive(nullptr);
    (parent ? parent : m_sceneRoot)->AddChild(otherRoot, nullptr);
    // The subtree belongs to this scene now, and a second merge of the same scene stops at the
    // first test.
    other->m_sceneRoot = nullptr;

    RebuildBucketOrder();
    return otherRoot;
}

// Each piece cut from a tree becomes a model of one mesh with its own node. New nodes are appended
// to result, which is not cleared first, and the caller's direction vector is normalized in place.
void UScene::AddModelDecal(std::vector<SceneNode*>& result, BasicModelBase* model, const Vector3* position,
                           Vector3* direction, float scale)
{
    ModelManager* models = SceneResources::Get().models;
    if (!model || !position || !direction || !models)
        return;
    direction->Normalize();
    const AABBox& box = model->GetBoundingBox();
    // The decal's size is the model's extent in x and y: a box from (-1, -2) to (1, 2) gives 2 by
    // 4. Depth plays no part, and only the first mesh's material is used.
    const float width = box.max.x - box.min.x;
    const float height = box.max.y - box.min.y;
    const int material = model->GetMeshCount() > 0 ? model->GetMeshMaterial(0) : -1;

    // The list is copied: hanging new nodes may register BSP objects while it is walked.
    const std::vector<SceneNode*> bspNodes = m_bspNodes;
    for (SceneNode* bspNode : bspNodes) {
        BSPTree* tree = bspNode->GetBSPTree();
        if (!tree)
            continue;
        std::vector<BSPDecalPair> pairs;
        tree->AddDecal(pairs, *position, *direction, width, height, scale, true, bspNode->GetConversionTable());
        for (BSPDecalPair& pair : pairs) {
            if (!pair.mesh)
                continue;
            auto* decal = static_cast<DummyModel*>(models->Create(BasicModelBase::KIND_MODEL, false));
            if (!decal) {
                // No model took the piece, so its mesh is released here before going on to the
                // next one.
                if (MeshManager* meshes = SceneResources::Get().meshes)
                    meshes->ReleaseMesh(pair.mesh, true);
                continue;
            }
            decal->AddMesh(pair.mesh, material);
            // Without an owning object in the tree's table the decal hangs under the tree's own node.
            SceneNode* owner = pair.object ? pair.object : bspNode;
            SceneNode* node;
            // The inverse cancels the owner's world matrix, so the piece stays where it was cut.
            // Under an owner shifted by 10 along x, the node is shifted by -10.
            if (const Matrix4* world = owner->GetWorldMatrix()) {
                Matrix4 inverse;
                world->GetInverse(inverse);
                node = CreateModelNode(owner, decal, &inverse, -1, true);
            } else {
                node = CreateModelNode(owner, decal, nullptr, -1, true);
            }
            BasicModelBase* release = decal;
            // Comes before the null test so that the model is released even when no node was made.
            models->ReleaseModel(release, true);
            if (!node)
                continue;
            node->SetFlags(SceneNode::FLAG_DEPTH_LEQUAL, true, true);
            node->SetBSPObject(true, true);
            result.push_back(node);
        }
    }
}
