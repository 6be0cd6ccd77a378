// Render surfaces in the tree: mesh polygons of the scene's optimized meshes are placed at tree nodes
// as index ranges, cut where they must be, with the plane materials met on the way; surfaces are split
// by planes, cleared, and the optimized meshes renumbered when some are removed.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPPolygonClip.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The largest finite float, used as the size of a node without a box. It fails the size limits of
// InsertSurfacePolygon, so such a node never takes a surface merely for being small.
constexpr float NO_BOX_SIZE = 3.4028235e38f;

Vector3 PositionOf(const MeshBase& mesh, int32_t vertex)
{
    const float* v = mesh.GetVertex(vertex);
    return Vector3(v[0], v[1], v[2]);
}

// Returns copies rather than pointers into the mesh, so the points stay valid when a cut appends
// vertices.
std::vector<Vector3> PositionsOf(const MeshBase& mesh, const std::vector<int32_t>& polygon)
{
    std::vector<Vector3> points;
    points.reserve(polygon.size());
    for (int32_t vertex : polygon)
        points.push_back(PositionOf(mesh, vertex));
    return points;
}

// Blend mode not 0 and alpha test off. Without a material manager nothing is blended.
bool MaterialBlended(int materialId)
{
    MaterialManager* materials = SceneResources::Get().materials;
    if (!materials || materialId < 0)
        return false;
    return materials->GetBlendMode(materialId) != 0 && !materials->GetAlphaTest(materialId);
}

// Which sides of a plane the points lie on, with the side tolerance of the tree.
void Sides(const BSPPlane& plane, const std::vector<Vector3>& points, bool& front, bool& back)
{
    // Both stay false when all points are within the tolerance. Callers testing for a spanning
    // polygon need both to be true, so a polygon lying in the plane is not cut.
    front = false;
    back = false;
    for (const Vector3& p : points) {
        const float s = plane.normal.Dot(p) + plane.d;
        if (s > BSP_PLANE_EPSILON)
            front = true;
        else if (s < -BSP_PLANE_EPSILON)
            back = true;
    }
}

// Appends the polygon's fan (v0, v(i-1), v(i)) to the triangle list.
void AppendFan(const std::vector<int32_t>& polygon, std::vector<uint32_t>& triangles)
{
    // A polygon of n corners gives n - 2 triangles with the same winding: corners 7, 8, 9, 4
    // become (7, 8, 9) and (7, 9, 4). Fewer than three corners add nothing. The fan covers the
    // polygon correctly only if it is convex.
    for (size_t i = 2; i < polygon.size(); ++i) {
        triangles.push_back(uint32_t(polygon[0]));
        triangles.push_back(uint32_t(polygon[i - 1]));
        triangles.push_back(uint32_t(polygon[i]));
    }
}

}  // namespace

// --- cutting polygons --------------------------------------------------------------------------


void BSPTree::SplitMeshPolygon(const Vector3& normal, float d, int meshIndex, OptimizedMeshEntry& entry,
                               int firstShareable, const std::vector<int32_t>& polygon, std::vector<int32_t>& front,
                               std::vector<int32_t>& back, BSPNode* root)
{
    MeshBase& mesh = *entry.mesh;
    const size_t count = polygon.size();
    if (count == 0)
        return;
    // One extra slot repeats the first distance, so the edge from the last corner back to the
    // first needs no special case.
    std::vector<float> distances(count + 1);
    for (size_t i = 0; i < count; ++i)
        distances[i] = normal.Dot(PositionOf(mesh, polygon[i])) + d;
    distances[count] = distances[0];

    const int floats = mesh.GetFloatsPerVertex();
    const int generics = mesh.GetPerVertexCount();
    std::vector<float> vertex(static_cast<size_t>(floats));
    std::vector<float> generic(static_cast<size_t>(generics) * 4);
    for (size_t i = 0; i < count; ++i) {
        const float da = distances[i];
        const float db = distances[i + 1];
        // A corner within the split tolerance goes to both pieces, which is why these are two
        // separate tests and not an either-or.
        if (da >= -BSP_SPLIT_EPSILON)
            front.push_back(polygon[i]);
        if (da <= BSP_SPLIT_EPSILON)
            back.push_back(polygon[i]);
        // Only an edge with its ends clearly on opposite sides gets a new vertex. If one end is on
        // the plane, that corner is already in both pieces and a cut would nearly duplicate it.
        if (!((da > BSP_SPLIT_EPSILON && db < -BSP_SPLIT_EPSILON) || (da < -BSP_SPLIT_EPSILON && db > BSP_SPLIT_EPSILON)))
            continue;
        const int32_t ia = polygon[i];
        const int32_t ib = polygon[(i + 1) % count];
        // The share of the way from a to b: distances 3 and -1 give 3 / 4 = 0.75. The condition
        // above guarantees opposite signs, so the divisor cannot be zero.
        const float t = da / (da - db);
        // These point into the mesh's vertex storage, which an append may move. They are fetched
        // anew for each edge and not used after the append below.
        const float* va = mesh.GetVertex(ia);
        const float* vb = mesh.GetVertex(ib);
        for (int k = 0; k < floats; ++k)
            vertex[size_t(k)] = va[k] + t * (vb[k] - va[k]);
        // Replaces the interpolated position, which fills the first three floats of a vertex; the
        // other components keep their interpolated values.
        const Vector3 cut = BSPCutPoint(Vector3(va[0], va[1], va[2]), Vector3(vb[0], vb[1], vb[2]), t, normal, d);
        vertex[0] = cut.x;
        vertex[1] = cut.y;
        vertex[2] = cut.z;
        // Interpolating between two unit vectors gives a shorter one, so the normal is brought
        // back to length 1. This comes before the search for an equal vertex, which compares the
        // final values.
        if (mesh.GetVertexTypeCount(VC_NORMAL) == 3) {
            const int offset = mesh.GetComponentOffset(VC_NORMAL);
            Vector3 n(vertex[size_t(offset)], vertex[size_t(offset) + 1], vertex[size_t(offset) + 2]);
            n.Normalize();
            vertex[size_t(offset)] = n.x;
            vertex[size_t(offset) + 1] = n.y;
            vertex[size_t(offset) + 2] = n.z;
        }
        if (generics > 0) {
            // Generic attributes lie in a separate array, four floats for each attribute of each
            // vertex.
            const float* ga = mesh.GetPerVertexData().data() + size_t(ia) * size_t(generics) * 4;
            const float* gb = mesh.GetPerVertexData().data() + size_t(ib) * size_t(generics) * 4;
            for (size_t k = 0; k < generic.size(); ++k)
                generic[k] = ga[k] + t * (gb[k] - ga[k]);
            // Only tangents and binormals are directions that need unit length. Their fourth float
            // stays as interpolated, as do all other attributes.
            for (const MeshGenericAttrib& attribute : mesh.GetGenericAttribs()) {
                if (attribute.stateOnly || attribute.storageIndex < 0 || attribute.storageIndex >= generics ||
                    (attribute.semantic != GAS_TANGENT && attribute.semantic != GAS_BINORMAL))
                    continue;
                float* g = generic.data() + size_t(attribute.storageIndex) * 4;
                Vector3 v(g[0], g[1], g[2]);
                v.Normalize();
                g[0] = v.x;
                g[1] = v.y;
                g[2] = v.z;
            }
        }

        // A vertex equal to one already in the mesh, bit for bit, is shared.
        int32_t index = -1;
        // Vertices before firstShareable are not considered for sharing. The search is linear, so
        // its cost for each cut grows with the mesh.
        for (int32_t j = std::max(firstShareable, 0); j < mesh.GetVertexCount(); ++j) {
            if (std::memcmp(mesh.GetVertex(j), vertex.data(), size_t(floats) * sizeof(float)) != 0)
                continue;
            if (generics > 0 && std::memcmp(mesh.GetPerVertexData().data() + size_t(j) * generic.size(),
                                            generic.data(), generic.size() * sizeof(float)) != 0)
                continue;
            index = j;
            break;
        }
        if (index == -1) {
            entry.flags |= OptimizedMeshEntry::FLAG_CHANGED;
            // Must run before the append and before the mesh changes its index size, since the
            // test relies on that size still being 2. With 65535 vertices the new one makes 65536:
            // the tree's index buffers for this mesh are widened here and the mesh itself just
            // after. Without a root only the mesh is widened.
            if (mesh.GetVertexCount() > 65534 && mesh.GetIndexSize() == 2 && root)
                WidenSurfaceIndices(root, meshIndex, 4);
            index = mesh.GetVertexCount();
            if (generics > 0)
                mesh.AppendVertices(1, vertex.data(), generic.data());
            else
                mesh.AppendVertex(vertex.data());
            if (mesh.GetVertexCount() > 65535)
                mesh.SetIndexSize(4);
        }
        // The cut goes in between the two corners of its edge, so both pieces keep the winding of
        // the polygon.
        front.push_back(index);
        back.push_back(index);
    }
}

// --- insertion --------------------------------------------------------------------------------------

void BSPTree::AddPlaneMaterial(BSPNode* leaf, const std::vector<Vector3>& points, uint32_t planeRef, int material)
{
    // The side bit is dropped, so polygons facing either way share the entry of their plane.
    const uint32_t plane = planeRef & ~BSP_PLANE_BACK;
    // Each plane keeps the first material it was given. A later polygon with another material is
    // kept as an outline with its own points; one with the same material adds nothing. That is why
    // the loop returns at the first match.
    for (const BSPPlaneMaterial& pm : leaf->planeMaterials) {
        if ((pm.plane & ~BSP_PLANE_BACK) != plane)
            continue;
        if (pm.material != material)
            leaf->outlines.push_back({plane, material, points});
        return;
    }
    leaf->planeMaterials.push_back({plane, material});
}

// Walks down from the node until one accepts the polygon, then adds its triangles to a surface
// there. The result is true if at least one piece was stored. Cuts on the way append vertices to
// the mesh, and those remain even if the pieces are refused later.
bool BSPTree::InsertSurfacePolygon(BSPNode* node, const BSPSurfaceRequest& request)
{
    BSPSurfaceRequest r = request;   // the descent changes its switches
    MeshBase& mesh = *r.mesh->mesh;
    while (node) {
        const bool hasBox = node->HasBox();
        const float sx = hasBox ? 2.0f * node->halfDiag.x : NO_BOX_SIZE;
        const float sy = hasBox ? 2.0f * node->halfDiag.y : NO_BOX_SIZE;
        const float sz = hasBox ? 2.0f * node->halfDiag.z : NO_BOX_SIZE;
        // Node types count from 1 and the table from 0. The owner is looked up again at each node,
        // so it is the one belonging to the node that finally stores the polygon.
        SceneNode* object = r.owner;
        if (r.ownerFromTable && node->type >= 1 && r.table)
            object = r.table[node->type - 1].object;

        bool store = (node->flags & BSP_NODE_SURFACES_HERE) || node->IsLeaf();
        // A small enough inner node may keep the polygon whole, which saves cutting it. Polygons
        // with a plane material are excluded, as the material has to be recorded further down, and
        // so are those that still need a visibility check and fail it here.
        if (!store && sx < 5000.0f && sy < 5000.0f && sz < 5000.0f && sx * sy < 2.5e7f && sy * sz < 2.5e7f &&
            sx * sz < 2.5e7f && r.material == -1)
            store = !(r.table && r.checkMode != 0 && !r.checked &&
                      !IsPolygonVisible(node, mesh, r.polygon, r.planeRef, r.table));
        if (store && !node->IsLeaf() && MaterialBlended(r.mesh->materialId)) {
            // Blended geometry is sorted per leaf later: it never stays at an inner node.
            store = false;
            // The flag makes the render walks stop at this node, so surfaces stored below it would
            // not be reached. Moving it to both children opens the way one level; the step repeats
            // at each flagged inner node down to the leaf.
            if (node->flags & BSP_NODE_SURFACES_HERE) {
                node->flags &= ~BSP_NODE_SURFACES_HERE;
                node->children[0]->flags |= BSP_NODE_SURFACES_HERE;
                node->children[1]->flags |= BSP_NODE_SURFACES_HERE;
            }
        }

        if (store) {
            std::vector<Vector3> corners;
            if (r.material != -1) {
                // With a plane material the node must have a type of at least 1 and, if a kind is
                // asked for, a table entry of that kind. Otherwise the polygon is refused before
                // anything is recorded.
                if (node->type < 1)
                    return false;
                if (r.kind != -1 && (!r.table || r.table[node->type - 1].kind != r.kind))
                    return false;
                if (r.planeRef != -1) {
                    corners = PositionsOf(mesh, r.polygon);
                    AddPlaneMaterial(node, corners, uint32_t(r.planeRef), r.material);
                }
            }
            const uint32_t classBit = r.classFlag ? BSPSurface::CLASS_FLAG : 0u;
            BSPSurface* surface = nullptr;
            // Looks for a surface the triangles can join: same mesh, owner and class. One that
            // draws a range of the mesh's shared indices is passed over, because new indices can
            // only be added to a buffer the surface owns.
            for (BSPSurface& s : node->surfaces) {
                const SceneNode* const* owner = std::get_if<SceneNode*>(&s.owner);
                const SceneNode* sOwner = owner ? *owner : nullptr;
                if (s.mesh == r.meshIndex && sOwner == object && (s.firstIndex & BSPSurface::CLASS_FLAG) == classBit &&
                    (s.indexCount == 0 || s.ownIndices)) {
                    surface = &s;
                    break;
                }
            }
            const size_t triangles = r.polygon.size() >= 3 ? r.polygon.size() - 2 : 0;
            const int width = mesh.GetIndexSize();
            size_t at = 0;
            if (!surface) {
                BSPSurface fresh;
                fresh.mesh = r.meshIndex;
                if (object)
                    fresh.owner = object;
                // The start is 0 in the surface's own buffer, so only the class bit remains.
                fresh.firstIndex = classBit;
                fresh.indexCount = 0;
                fresh.ownIndices = std::make_unique<BSPIndexBuffer>(width, triangles * 3);
                node->surfaces.push_back(std::move(fresh));
                // Taken after the push, which may move the vector's elements.
                surface = &node->surfaces.back();
            } else {
                const BSPIndexBuffer* old = surface->ownIndices.get();
                const size_t oldCount = old ? old->GetCount() : 0;
                // The buffer has a fixed length, so a larger one is made and filled with the old
                // indices. It keeps the old element width. With 6 old indices and a quad it holds
                // 12, and writing starts at 6.
                auto grown = std::make_unique<BSPIndexBuffer>(old ? old->GetElementSize() : width, oldCount + triangles * 3);
                for (size_t i = 0; i < oldCount; ++i)
                    grown->Set(i, old->Get(i));
                surface->ownIndices = std::move(grown);
                at = oldCount;
            }
            std::vector<uint32_t> fan;
            AppendFan(r.polygon, fan);
            for (uint32_t index : fan)
                surface->ownIndices->Set(at++, index);
            surface->indexCount += int32_t(fan.size());
            if (r.growBox) {
                if (corners.empty())
                    corners = PositionsOf(mesh, r.polygon);
                node->GrowBox(corners);
            }
            return true;
        }

        // Descend.
        if (r.planeRef != -1 && uint32_t(node->plane) == (uint32_t(r.planeRef) & ~BSP_PLANE_BACK)) {
            node = node->children[(uint32_t(r.planeRef) & BSP_PLANE_BACK) ? 0 : 1].get();
            continue;
        }
        const BSPPlane& plane = GetPlane(uint32_t(node->plane));
        bool front;
        bool back;
        Sides(plane, PositionsOf(mesh, r.polygon), front, back);
        if (!front || !back) {
            node = node->children[front ? 0 : 1].get();
            continue;
        }
        // Cuts at this node's plane and inserts both pieces. The whole tree's root is passed on
        // because any node may hold indices of this mesh that need widening. Pieces may be cut
        // again, even if the request itself did not allow it.
        auto insertPieces = [&](int checkMode, bool checkedState) {
            std::vector<int32_t> frontPiece;
            std::vector<int32_t> backPiece;
            SplitMeshPolygon(plane.normal, plane.d, r.meshIndex, *r.mesh, r.firstShareable,
                             r.polygon, frontPiece, backPiece, root.get());
            BSPSurfaceRequest piece = r;
            piece.splitAllowed = true;
            piece.checkMode = checkMode;
            piece.checked = checkedState;
            piece.polygon = std::move(frontPiece);
            // Both results are stored before they are combined; joining the calls with || directly
            // would skip the back piece whenever the front one is stored.
            const bool storedFront = InsertSurfacePolygon(node->children[0].get(), piece);
            piece.polygon = std::move(backPiece);
            const bool storedBack = InsertSurfacePolygon(node->children[1].get(), piece);
            return storedFront || storedBack;
        };
        // Mode 2 with splitting allowed cuts at every plane the polygon spans, without asking
        // about visibility.
        if (r.splitAllowed && r.checkMode == 2)
            return insertPieces(2, r.checked);
        // Otherwise modes 1 and 2 cut only if the polygon would not be visible as a whole. Once it
        // passes, it is not tested again. Mode 0 never cuts.
        if (!r.checked && (r.checkMode == 1 || r.checkMode == 2)) {
            if (!IsPolygonVisible(node, mesh, r.polygon, r.planeRef, r.table))
                return insertPieces(r.checkMode, false);
            r.checked = true;
        }
        // An uncut polygon continues in child 0 only. Clearing the switch keeps mode 2 from
        // cutting it at a lower plane.
        r.splitAllowed = false;
        node = node->children[0].get();
    }
    // Reached when the descent runs into a missing child; nothing has been stored.
    return false;
}

// Cuts at horizontal levels first and inserts each slice on its own. For levels 0 and 100 and a
// polygon from z = -50 to 150, the first cut leaves -50 to 0 and 0 to 150, the second divides the
// upper part at 100, and three pieces are inserted.
bool BSPTree::InsertSurfacePolygonByLevels(BSPNode* node, const BSPSurfaceRequest& request,
                                           const std::vector<float>& levels, int firstLevel)
{
    const MeshBase& mesh = *request.mesh->mesh;
    for (size_t i = size_t(std::max(firstLevel, 0)); i < levels.size(); ++i) {
        const float level = levels[i];
        bool above = false;
        bool below = false;
        for (int32_t vertex : request.polygon) {
            const float s = PositionOf(mesh, vertex).z - level;
            if (s > BSP_PLANE_EPSILON)
                above = true;
            else if (s < -BSP_PLANE_EPSILON)
                below = true;
        }
        if (!above || !below)
            continue;
        std::vector<int32_t> upper;
        std::vector<int32_t> lower;
        // The plane z - level = 0, so the front list receives the upper part.
        SplitMeshPolygon(Vector3(0.0f, 0.0f, 1.0f), -level, request.meshIndex, *request.mesh, request.firstShareable,
                         request.polygon, upper, lower, root.get());
        bool stored = false;
        for (std::vector<int32_t>* piece : {&upper, &lower}) {
            // Fewer than three corners form no triangle and would only create an empty surface.
            if (piece->size() < 3)
                continue;
            BSPSurfaceRequest part = request;
            part.polygon = std::move(*piece);
            // Starts at the next level, since the pieces no longer span this one. The recursion
            // handles all remaining levels, so the loop ends here.
            if (InsertSurfacePolygonByLevels(node, part, levels, int(i) + 1))
                stored = true;
        }
        return stored;
    }
    return InsertSurfacePolygon(node, request);
}

// --- visibility of a polygon ------------------------------------------------------------------------

bool BSPTree::IsPolygonVisible(const BSPNode* node, const MeshBase& mesh, const std::vector<int32_t>& polygon,
                               int planeRef, const BSPConversionEntry* table) const
{
    if (PolygonInKindOne(node, polygon, mesh, planeRef, table))
        return true;
    return IsPointPolygonVisible(node, PositionsOf(mesh, polygon), planeRef, table);
}

// Follows the polygon to all leaves it reaches, cutting copies of the points so that the mesh
// gains no vertices. The node must not be null, and inner nodes need both children, as neither is
// checked.
bool BSPTree::IsPointPolygonVisible(const BSPNode* node, const std::vector<Vector3>& polygon, int planeRef,
                                    const BSPConversionEntry* table) const
{
    while (!node->IsLeaf()) {
        if (planeRef != -1 && uint32_t(node->plane) == (uint32_t(planeRef) & ~BSP_PLANE_BACK)) {
            node = node->children[(uint32_t(planeRef) & BSP_PLANE_BACK) ? 0 : 1].get();
            continue;
        }
        const BSPPlane& plane = GetPlane(uint32_t(node->plane));
        bool front;
        bool back;
        Sides(plane, polygon, front, back);
        if (front && back) {
            std::vector<Vector3> frontPoints;
            std::vector<Vector3> backPoints;
            BSPSplitPolygon(polygon, plane.normal, plane.d, frontPoints, backPoints);
            // One hidden part is enough to make the whole polygon fail; the back part is not
            // examined when the front already failed.
            return IsPointPolygonVisible(node->children[0].get(), frontPoints, planeRef, table) &&
                   IsPointPolygonVisible(node->children[1].get(), backPoints, planeRef, table);
        }
        node = node->children[front ? 0 : 1].get();
    }
    // A leaf hides the polygon only if it has a type and the table gives that type a kind other
    // than 1. Without a table every leaf counts as visible. Type 3 reads entry 2.
    return !(node->type >= 1 && table && table[node->type - 1].kind != 1);
}

// --- splitting, clearing, renumbering ---------------------------------------------------------------

void BSPTree::SplitSurfaceList(const std::vector<BSPSurface>& surfaces, int planeIndex, std::vector<BSPSurface>& front,
                               std::vector<BSPSurface>& back, std::vector<OptimizedMeshEntry>& meshes)
{
    const BSPPlane plane = GetPlane(uint32_t(planeIndex));
    // The source surfaces are left as they are and the pieces get buffers of their own. Surfaces
    // without a usable mesh or with fewer than 3 indices are not carried over to either list.
    for (const BSPSurface& surface : surfaces) {
        if (surface.mesh < 0 || size_t(surface.mesh) >= meshes.size() || !meshes[size_t(surface.mesh)].mesh ||
            surface.indexCount < 3)
            continue;
        OptimizedMeshEntry& entry = meshes[size_t(surface.mesh)];
        MeshBase& mesh = *entry.mesh;
        // The indices are copied first: a cut may widen this very surface's buffer.
        std::vector<uint32_t> indices(size_t(surface.indexCount));
        const uint32_t first = surface.firstIndex & BSPSurface::FIRST_MASK;
        if (surface.ownIndices) {
            // A range running past its buffer is skipped as a whole, not shortened.
            if (first + indices.size() > surface.ownIndices->GetCount())
                continue;
            for (size_t i = 0; i < indices.size(); ++i)
                indices[i] = surface.ownIndices->Get(first + i);
        } else {
            if (mesh.GetGroupCount() == 0)
                continue;
            // Without a buffer of its own, a surface's range refers to the indices of the mesh's
            // first group.
            const PrimitiveGroup& group = mesh.GetGroup(0);
            if (first + indices.size() > size_t(group.count))
                continue;
            for (size_t i = 0; i < indices.size(); ++i)
                indices[i] = group.GetIndex(int(first + i));
        }
        std::vector<uint32_t> frontTriangles;
        std::vector<uint32_t> backTriangles;
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            if (indices[t] >= uint32_t(mesh.GetVertexCount()) || indices[t + 1] >= uint32_t(mesh.GetVertexCount()) ||
                indices[t + 2] >= uint32_t(mesh.GetVertexCount()))
                continue;   // an index past the mesh's vertices: nothing to cut
            const std::vector<int32_t> triangle = {int32_t(indices[t]), int32_t(indices[t + 1]), int32_t(indices[t + 2])};
            bool inFront;
            bool behind;
            Sides(plane, PositionsOf(mesh, triangle), inFront, behind);
            if (inFront && !behind) {
                // A triangle on one side keeps its original indices, so only spanning ones can add
                // vertices. One with all corners inside the tolerance enters neither list.
                frontTriangles.insert(frontTriangles.end(), indices.begin() + long(t), indices.begin() + long(t) + 3);
            } else if (behind && !inFront) {
                backTriangles.insert(backTriangles.end(), indices.begin() + long(t), indices.begin() + long(t) + 3);
            } else if (inFront && behind) {
                std::vector<int32_t> frontPiece;
                std::vector<int32_t> backPiece;
                // Sharing starts at vertex 0, so a cut can reuse any equal vertex of the mesh.
                SplitMeshPolygon(plane.normal, plane.d, surface.mesh, entry, 0, triangle, frontPiece, backPiece,
                                 root.get());
                AppendFan(frontPiece, frontTriangles);
                AppendFan(backPiece, backTriangles);
            }
        }
        // Read after the cuts, because one of them may have raised the index size from 2 to 4, and
        // a narrow buffer could not hold the new indices.
        const int width = mesh.GetIndexSize();
        auto emit = [&](const std::vector<uint32_t>& triangles, std::vector<BSPSurface>& list) {
            if (triangles.empty())
                return;
            BSPSurface piece;
            piece.mesh = surface.mesh;
            piece.owner = surface.owner;
            // The class bit is carried over while the start returns to 0, the beginning of the new
            // buffer.
            piece.firstIndex = surface.firstIndex & BSPSurface::CLASS_FLAG;
            piece.indexCount = int32_t(triangles.size());
            piece.ownIndices = std::make_unique<BSPIndexBuffer>(width, triangles.size());
            for (size_t i = 0; i < triangles.size(); ++i)
                piece.ownIndices->Set(i, triangles[i]);
            list.push_back(std::move(piece));
        };
        emit(frontTriangles, front);
        emit(backTriangles, back);
    }
}

void BSPTree::SplitSurfaces(BSPNode* node, int planeIndex, std::vector<BSPSurface>& front, std::vector<BSPSurface>& back,
                            std::vector<OptimizedMeshEntry>& meshes)
{
    // The output lists must not be the node's own list: adding to it during the loop would
    // invalidate the loop.
    SplitSurfaceList(node->surfaces, planeIndex, front, back, meshes);
}

void BSPTree::ClearSurfaces(BSPNode* node)
{
    if (!node)
        return;
    // Also frees the index buffers the surfaces own and leaves any render chain through them
    // dangling, so chains have to be rebuilt afterwards. Boxes, flags and plane materials stay.
    node->surfaces.clear();
    ClearSurfaces(node->children[0].get());
    ClearSurfaces(node->children[1].get());
}

void BSPTree::RemoveOptimizedMeshes(std::vector<OptimizedMeshEntry>& meshes, std::vector<int>* passLists, int passCount,
                                    std::vector<int> remove, std::vector<std::pair<int, int>>* pairs)
{
    // Removal runs from the highest index down, so the lower ones still name the right meshes.
    // Removing 2 and 5 turns index 7 into 6 and then 5. The indices must be distinct, since a
    // repeated one would remove the mesh that moved into its place. The list is a copy, so the
    // caller's order is not changed.
    std::sort(remove.begin(), remove.end());
    for (size_t k = remove.size(); k-- > 0;) {
        const int r = remove[k];
        if (pairs)
            for (std::pair<int, int>& pair : *pairs)
                if (pair.first > r)
                    --pair.first;
        for (int p = 0; p < passCount; ++p) {
            std::vector<int>& list = passLists[p];
            // The removed index is erased before the others move down; the other way round, r + 1
            // would become r and be erased as well.
            list.erase(std::remove(list.begin(), list.end(), r), list.end());
            for (int& index : list)
                if (index > r)
                    --index;
        }
        if (r >= 0 && size_t(r) < meshes.size())
            meshes.erase(meshes.begin() + r);
    }
}
