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

SceneNode* WalkSegment(std::vector<SceneNode*>& nodes, SceneRayQuery& query, bool filtered)
{
    SceneNode* last = nullptr;
    // A node may register or leave while it answers (it never does today): walk by index.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (SceneNode* found = filtered ? nodes[i]->IntersectRayFiltered(query) : nodes[i]->IntersectRay(query))
            last = found;
    return last;
}

}   // namespace

SceneNode* UScene::IntersectSegmentList(const Vector3& start, const Vector3& end, Vector3* point, Vector3* scratch,
                                        int* flags, int mode)
{
    *flags = -1;
    SceneRayQuery query;
    query.from = &start;
    query.to = &end;
    query.hit = point;
    query.normal = scratch;
    query.best = flags;
    query.mode = mode;
    return WalkSegment(m_bspNodes, query, false);
}

SceneNode* UScene::IntersectSegmentObjects(const Vector3& start, const Vector3& end, Vector3* point, int* flags)
{
    Vector3 scratch(0.0f, 0.0f, 0.0f);
    return IntersectSegmentList(start, end, point, &scratch, flags, 0);
}

SceneNode* UScene::QueryObjects(const Vector3& start, const Vector3& end, Vector3* point, int* flags,
                                const std::vector<int>& filter, int mode)
{
    *flags = -1;
    Vector3 scratch(0.0f, 0.0f, 0.0f);
    SceneRayQuery query;
    query.from = &start;
    query.to = &end;
    query.hit = point;
    query.normal = &scratch;
    query.best = flags;
    query.mode = mode;
    query.exclusions = &filter;
    return WalkSegment(m_bspNodes, query, true);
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
