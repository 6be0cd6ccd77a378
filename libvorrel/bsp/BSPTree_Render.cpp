// Render walks: the visible nodes of a tree put the index ranges of their surfaces into the draw lists
// of the optimized meshes, and blended geometry and objects into per-pass chains. Also the pass that
// sizes leaf boxes from the triangles of scene models.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPPolygonClip.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPSceneLink.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <vector>

namespace {

// What the walks need to know of a material. Without a material manager everything is opaque.
struct MaterialClass
{
    bool blended = false;       // blend mode not 0 and alpha test off
    bool opaqueOrTested = true;
    float alpha = 1.0f;
};

// A negative id or a missing manager leaves the defaults, so such a mesh takes the opaque route
// with alpha 1. Otherwise the two flags are exact opposites: blend mode 3 with alpha test on gives
// opaqueOrTested, the same mode with the test off gives blended.
MaterialClass ClassOf(int materialId)
{
    MaterialClass result;
    MaterialManager* materials = SceneResources::Get().materials;
    if (!materials || materialId < 0)
        return result;
    const int blend = materials->GetBlendMode(materialId);
    const bool tested = materials->GetAlphaTest(materialId);
    result.opaqueOrTested = blend == 0 || tested;
    result.blended = !result.opaqueOrTested;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    materials->GetColour(materialId, colour);
    result.alpha = colour[3];
    return result;
}

// Null covers two cases: the variant holds something other than a scene node, or it holds a null
// one. Callers cannot tell them apart and treat both as ownerless.
SceneNode* OwnerOf(const BSPSurface& surface)
{
    SceneNode* const* owner = std::get_if<SceneNode*>(&surface.owner);
    return owner ? *owner : nullptr;
}

// The class bit is masked off because it shares firstIndex with the start of the range. A list
// number past the end is dropped silently, so the draw lists have to be sized before a walk.
void AppendRange(OptimizedMeshEntry& entry, size_t list, const BSPSurface& surface)
{
    if (list < entry.drawLists.size())
        entry.drawLists[list].push_back({int32_t(surface.firstIndex & BSPSurface::FIRST_MASK), surface.indexCount});
}

// Whether pass p (0 to 31) is in the mask.
bool InMask(unsigned mask, int pass)
{
    return pass >= 0 && pass < 32 && (mask & (1u << pass)) != 0;
}

// The optimized-mesh entry a surface draws from; null when its index is outside the list.
OptimizedMeshEntry* EntryOf(std::vector<OptimizedMeshEntry>& meshes, const BSPSurface& surface)
{
    return surface.mesh >= 0 && size_t(surface.mesh) < meshes.size() ? &meshes[size_t(surface.mesh)] : nullptr;
}

// Head insertion reverses the order: the surface pushed last is met first. Since the walk enters
// the near child first, a finished chain starts on the far side. The link lives in the surface
// itself, so a surface can be on only one chain at a time, and a chain breaks if a node's surface
// vector reallocates.
void PushOnChain(BSPSurface*& head, BSPSurface& surface)
{
    surface.link = head;
    head = &surface;
}

struct CollectContext
{
    const BSPTree* tree;
    const ViewVolume* view;
    const std::vector<int>* passes;
    std::vector<OptimizedMeshEntry>* meshes;
    // Indexed directly by pass, so it needs an element for every pass from 0 to 31 that the pass
    // list names.
    BSPSurface** chains;
};

void CollectNodeSurfaces(const CollectContext& c, BSPNode& node)
{
    // Going backwards cancels the reversal of PushOnChain, so the surfaces one node adds to a
    // chain keep their stored order.
    for (size_t i = node.surfaces.size(); i-- > 0;) {
        BSPSurface& surface = node.surfaces[i];
        SceneNode* owner = OwnerOf(surface);
        // A surface without an owner has no passes to take part in.
        if (!owner || BSPSceneLink::GetVisibilityMask(*owner) == 0)
            continue;
        const unsigned mask = BSPSceneLink::GetVisibilityMask(*owner);
        if (surface.mesh == -1) {
            const unsigned type = BSPSceneLink::GetType(*owner);
            const bool sorted = ((type & 0x2) && BSPSceneLink::IsBlended(*owner) != 0 && !BSPSceneLink::IsAlphaTested(*owner)) || (type & 0x20);
            if (!sorted)
                continue;
            // The order of the pass list matters here: the surface joins the chain of the first
            // pass its mask allows and the loop stops, because a second push would overwrite its
            // link.
            for (int pass : *c.passes)
                if (InMask(mask, pass)) {
                    PushOnChain(c.chains[pass], surface);
                    break;
                }
            continue;
        }
        OptimizedMeshEntry* found = EntryOf(*c.meshes, surface);
        if ((surface.firstIndex & BSPSurface::CLASS_FLAG) || !found)
            continue;
        OptimizedMeshEntry& entry = *found;
        const MaterialClass material = ClassOf(entry.materialId);
        if (material.opaqueOrTested) {
            // Set before the passes are looked at, so it marks an entry the walk has reached, even
            // when no pass matches or the entry has no draw lists.
            entry.flags |= OptimizedMeshEntry::FLAG_DRAWN;
            if (entry.drawLists.empty())
                continue;
            // Ranges are plain copies, so unlike a chained surface an opaque one is added for each
            // matching pass. Lists lie in rows of 32 passes per render mode: mode 2 with pass 5
            // uses list 69.
            for (int pass : *c.passes)
                if (InMask(mask, pass))
                    AppendRange(entry, size_t(BSPSceneLink::GetRenderMode(*owner)) * 32 + size_t(pass), surface);
        } else {
            for (int pass : *c.passes)
                if (InMask(mask, pass)) {
                    PushOnChain(c.chains[pass], surface);
                    break;
                }
        }
    }
}

// The child walked first: the camera's side (child 1 when n . camera + d <= 0), or child 0 without a
// view or with an unordered one.
int NearChild(const BSPTree& tree, const BSPNode& node, const ViewVolume* view)
{
    if (!view || view->unbounded)
        return 0;
    const BSPPlane& plane = tree.GetPlane(uint32_t(node.plane));
    // With normal (0, 0, 1), d = -10 and the camera at z = 4 the sum is -6, so child 1 is near. A
    // camera exactly on the plane also counts as being on the side of child 1.
    return plane.normal.Dot(view->origin) + plane.d <= 0.0f ? 1 : 0;
}

// Recurses into the near child and loops on to the far one, which keeps the stack shallower. A
// node without a box ends its branch, so boxes must be grown before surfaces below can be found.
// The mask is a copy per call, and 0 skips the view test for the whole branch.
void CollectWalk(const CollectContext& c, BSPNode* node, int mask)
{
    while (node && node->HasBox()) {
        if (mask != 0 && (node->flags & BSP_NODE_CLIP_TEST) && !node->TestAgainstView(*c.view, mask))
            return;
        CollectNodeSurfaces(c, *node);
        // With this flag the node's surfaces stand for everything beneath it, so the children are
        // not visited.
        if (node->IsLeaf() || (node->flags & BSP_NODE_SURFACES_HERE))
            return;
        const int nearChild = NearChild(*c.tree, *node, c.view);
        CollectWalk(c, node->children[nearChild].get(), mask);
        node = node->children[1 - nearChild].get();
    }
}

struct PassContext
{
    const BSPTree* tree;
    // May be null: then nothing is culled and child 0 goes first.
    const ViewVolume* view;
    int pass;
    std::vector<OptimizedMeshEntry>* meshes;
    // May be null when the caller does not want the bounds of what was collected.
    AABBox* box;
};

// Serves a single pass and uses draw lists only, never chains. Surfaces without a mesh are
// therefore skipped, while ownerless ones are accepted whatever the pass, as they have no mask to
// refuse it.
void CollectPassNodeSurfaces(const PassContext& c, BSPNode& node)
{
    for (size_t i = node.surfaces.size(); i-- > 0;) {
        const BSPSurface& surface = node.surfaces[i];
        if (surface.mesh == -1 || (surface.firstIndex & BSPSurface::CLASS_FLAG))
            continue;
        SceneNode* owner = OwnerOf(surface);
        if (owner && !InMask(BSPSceneLink::GetVisibilityMask(*owner), c.pass))
            continue;
        OptimizedMeshEntry* found = EntryOf(*c.meshes, surface);
        if (!found || found->drawLists.empty())
            continue;
        OptimizedMeshEntry& entry = *found;
        const MaterialClass material = ClassOf(entry.materialId);
        // Blending alone does not exclude a surface here: a blended material with alpha 0.5 goes
        // on to the draw lists, one with alpha exactly 1 is left out.
        if (!material.opaqueOrTested && material.alpha == 1.0f)
            continue;
        // A surface without an owner uses the first row of draw lists.
        const int renderMode = owner ? BSPSceneLink::GetRenderMode(*owner) : 0;
        AppendRange(entry, size_t(renderMode) * 32 + size_t(c.pass), surface);
        entry.flags |= OptimizedMeshEntry::FLAG_DRAWN;
        if (c.box)
            c.box->AddCenterExtent(node.center, node.halfDiag);
    }
}

void CollectPassWalk(const PassContext& c, BSPNode* node, int mask)
{
    while (node && node->HasBox()) {
        if (c.view && mask != 0 && (node->flags & BSP_NODE_CLIP_TEST) && !node->TestAgainstView(*c.view, mask))
            return;
        CollectPassNodeSurfaces(c, *node);
        if (node->IsLeaf() || (node->flags & BSP_NODE_SURFACES_HERE))
            return;
        const int nearChild = NearChild(*c.tree, *node, c.view);
        CollectPassWalk(c, node->children[nearChild].get(), mask);
        node = node->children[1 - nearChild].get();
    }
}

}  // namespace

void BSPTree::CollectSurfaces(BSPNode* node, const ViewVolume& view, const std::vector<int>& passes, int viewMask,
                              std::vector<OptimizedMeshEntry>& meshes, BSPSurface** chains)
{
    // Neither the draw lists nor the chains are emptied here. Results add to what they already
    // hold, so the caller resets them between frames and sets unused chain heads to null.
    const CollectContext context{this, &view, &passes, &meshes, chains};
    CollectWalk(context, node, viewMask);
}

void BSPTree::CollectPassSurfaces(BSPNode* node, const ViewVolume* view, int pass, int viewMask,
                                  std::vector<OptimizedMeshEntry>& meshes, AABBox* grownBox)
{
    const PassContext context{this, view, pass, &meshes, grownBox};
    CollectPassWalk(context, node, viewMask);
}

// --- leaf boxes from model triangles ----------------------------------------------------------------

void BSPTree::AddModelTriangles(const MeshBase& mesh, bool reverseWinding, const Matrix4* world,
                                const BSPConversionEntry* table, bool check, bool verify)
{
    if (!root)
        return;
    // Transformed copies are kept for all vertices, so shared ones are transformed once and the
    // mesh itself stays unchanged.
    std::vector<Vector3> positions(size_t(mesh.GetVertexCount()));
    for (int i = 0; i < mesh.GetVertexCount(); ++i) {
        const float* v = mesh.GetVertex(i);
        positions[size_t(i)].Set(v[0], v[1], v[2]);
        if (world)
            world->TransformPoint(positions[size_t(i)]);
    }
    for (int g = 0; g < mesh.GetGroupCount(); ++g) {
        const PrimitiveGroup& group = mesh.GetGroup(g);
        if (group.type != PT_LIST)
            continue;
        // An incomplete triangle at the end is ignored: a count of 7 gives triangles at 0 and 3,
        // and the last index is not used.
        for (int t = 0; t + 2 < group.count; t += 3) {
            const uint32_t i0 = group.GetIndex(t);
            const uint32_t i1 = group.GetIndex(t + 1);
            const uint32_t i2 = group.GetIndex(t + 2);
            if (i0 >= positions.size() || i1 >= positions.size() || i2 >= positions.size())
                continue;
            std::vector<Vector3> polygon = {positions[i0], positions[i1], positions[i2]};
            // Swapping the outer corners turns the normal round. It has to happen before the plane
            // search, whose side bit decides the child taken at a coplanar node.
            if (reverseWinding)
                std::swap(polygon[0], polygon[2]);
            Vector3 normal;
            float d;
            int32_t planeRef = FindPlaneOfPolygon(polygon[0], polygon[1], polygon[2], normal, d);
            if (int32_t(uint32_t(planeRef) & ~BSP_PLANE_BACK) >= planeCount)
                planeRef = -1;
            // The last argument says the visibility test is already settled, so without verify a
            // polygon is never cut and ends in one leaf.
            PushPolygonToLeaves(root.get(), polygon, planeRef, table, check, !verify);
        }
    }
}

void BSPTree::PushPolygonToLeaves(BSPNode* node, const std::vector<Vector3>& polygon, int planeRef,
                                  const BSPConversionEntry* table, bool check, bool checked)
{
    while (node && !node->IsLeaf()) {
        // A polygon lying in the node's own plane is not classified by distance, which would be
        // about zero and say nothing. Its side bit chooses: child 0 when set, child 1 when clear.
        if (planeRef != -1 && uint32_t(node->plane) == (uint32_t(planeRef) & ~BSP_PLANE_BACK)) {
            node = node->children[(uint32_t(planeRef) & BSP_PLANE_BACK) ? 0 : 1].get();
            continue;
        }
        const BSPPlane& plane = GetPlane(uint32_t(node->plane));
        bool front = false;
        bool back = false;
        for (const Vector3& p : polygon) {
            const float s = plane.normal.Dot(p) + plane.d;
            if (s > BSP_PLANE_EPSILON)
                front = true;
            else if (s < -BSP_PLANE_EPSILON)
                back = true;
        }
        // Points within the tolerance set neither flag, so a polygon touching the plane from one
        // side is not cut, and one lying wholly inside the tolerance goes to child 1.
        if (!(front && back)) {
            node = node->children[front ? 0 : 1].get();
            continue;
        }
        // Cutting is the fallback for a polygon that fails both tests. The pieces start unchecked,
        // so each may be cut again further down.
        if (check && !checked && !PointsInKindOne(node, polygon, planeRef, table) &&
            !IsPointPolygonVisible(node, polygon, planeRef, table)) {
            std::vector<Vector3> frontPiece;
            std::vector<Vector3> backPiece;
            BSPSplitPolygon(polygon, plane.normal, plane.d, frontPiece, backPiece);
            PushPolygonToLeaves(node->children[0].get(), frontPiece, planeRef, table, check, false);
            PushPolygonToLeaves(node->children[1].get(), backPiece, planeRef, table, check, false);
            return;
        }
        // The uncut polygon follows child 0 only, and no later plane tests or cuts it. The leaf
        // box then takes in all its corners, including those beyond the leaf's planes.
        checked = true;
        node = node->children[0].get();
    }
    if (node)
        node->GrowBox(polygon);
}
