// The game's segment and pick queries over the scene's BSP nodes, and the hole cut: the nodes share
// one set of outputs and each keeps only a nearer hit, so the walk's last reporting node is the
// nearest.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <memory>

bool UScene::GetPickSegment(float u, float v, Vector3* start, Vector3* end) const
{
    if (!GetCurrentCamera())
        return false;
    return ScreenRay(u, v, start, end);
}

namespace {

// The walk over the BSP nodes with shared outputs; flags start at -1 (no hit yet).
SceneNode* WalkSegment(std::vector<SceneNode*>& nodes, const Vector3& start, const Vector3& end, Vector3* point,
                       Vector3* normal, int* flags, int mode, const std::vector<int>* filter)
{
    *flags = -1;
    SceneRayQuery query;
    query.from = &start;
    query.to = &end;
    query.hit = point;
    query.normal = normal;
    query.best = flags;
    query.mode = mode;
    query.exclusions = filter;
    SceneNode* last = nullptr;
    // A node may register or leave while it answers (it never does today): walk by index.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (SceneNode* found = filter ? nodes[i]->IntersectRayFiltered(query) : nodes[i]->IntersectRay(query))
            last = found;
    return last;
}

}   // namespace

SceneNode* UScene::IntersectSegmentList(const Vector3& start, const Vector3& end, Vector3* point, Vector3* scratch,
                                        int* flags, int mode)
{
    return WalkSegment(m_bspNodes, start, end, point, scratch, flags, mode, nullptr);
}

SceneNode* UScene::IntersectSegmentObjects(const Vector3& start, const Vector3& end, Vector3* point, int* flags)
{
    Vector3 scratch(0.0f, 0.0f, 0.0f);
    return WalkSegment(m_bspNodes, start, end, point, &scratch, flags, 0, nullptr);
}

SceneNode* UScene::QueryObjects(const Vector3& start, const Vector3& end, Vector3* point, int* flags,
                                const std::vector<int>& filter, int mode)
{
    Vector3 scratch(0.0f, 0.0f, 0.0f);
    return WalkSegment(m_bspNodes, start, end, point, &scratch, flags, mode, &filter);
}

int UScene::CutHole(BasicModelBase* holeModel, int faceMaterial, int kind, BSPTree* tree, SceneNode* owner,
                    const Matrix4* matrix, Vector3* centre)
{
    if (!tree || !tree->root)
        return 0;
    // The hole's meshes are copied into the optimized meshes: a node of the model is needed only
    // while they are stored.
    std::unique_ptr<SceneNode> rim(holeModel ? CreateNodeForModel(holeModel) : nullptr);
    BSPObjectInsertion request;
    request.object = rim.get();
    request.faceMaterial = faceMaterial;
    request.kindFilter = kind;
    request.tree = tree;
    request.owner = owner;
    request.transform = matrix;
    request.centre = centre;
    return InsertBSPObject(request);
}
