// The scene's segment queries: every node that holds a BSP tree answers in turn, and the nearest hit
// over all of them stands.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/scene/graph/SceneNode.h"

bool UScene::IntersectSegment(const Vector3& from, const Vector3& to, Vector3* hit, Vector3* normal)
{
    // The nodes write straight into the outputs only when they are nearer: work on copies so that a
    // miss leaves the caller's values alone.
    Vector3 point = *hit;
    Vector3 surface = *normal;
    int best = -1;
    SceneRayQuery query;
    query.from = &from;
    query.to = &to;
    query.hit = &point;
    query.normal = &surface;
    query.best = &best;
    bool any = false;
    for (SceneNode* node : m_bspNodes)
        if (node->IntersectRay(query))
            any = true;
    if (any) {
        *hit = point;
        *normal = surface;
    }
    return any;
}

SceneNode* UScene::PickNode(float u, float v, Vector3* hit)
{
    Vector3 origin;
    Vector3 point;
    if (!ScreenRay(u, v, &origin, &point))
        return nullptr;
    Vector3 normal;
    int best = -1;
    SceneRayQuery query;
    query.from = &origin;
    query.to = &point;
    query.hit = hit;
    query.normal = &normal;
    query.best = &best;
    SceneNode* picked = nullptr;
    for (SceneNode* node : m_bspNodes)
        if (SceneNode* found = node->IntersectRay(query))
            picked = found;
    return picked;
}
