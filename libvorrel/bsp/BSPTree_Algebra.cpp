// Combining trees: cutting a subtree by a plane, merging one tree's solids into another, carving one
// tree's solids out of another's while handing over its surfaces, and collapsing alike sibling leaves.
// The other tree's nodes already use this tree's plane numbers.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Works on whole subtrees by walking two trees together. Merge and Carve push the other tree down
// through this one, cutting it with SplitSubtree at each plane until one of the two is a leaf;
// Merge then fills empty space with the other's solids, while Carve empties solid leaves and gives
// them the other's surfaces. Both use up the other tree, whose children or surfaces are moved out.
// Carve leaves extra cuts and a stale flag behind, and Collapse deals with both from the leaves
// up, joining sibling leaves that are alike. The split cache records which edge was divided into
// which halves, so joined cells can get their old edges back.
Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
float LengthSq(const Vector3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

// Kind of a leaf by its type in the conversion table; -1 (no match) without a table.
int KindOf(const BSPNode& leaf, const BSPConversionEntry* table)
{
    if (!table || leaf.type < 1)
        return -1;
    return table[leaf.type - 1].kind;
}

// Sum over the triangles of half the length of the cross product of the two edges from the first
// corner.
double AreaOf(const std::vector<BSPSurface>& surfaces, const std::vector<OptimizedMeshEntry>& meshes)
{
    double area = 0.0;
    for (const BSPSurface& surface : surfaces) {
        if (surface.mesh < 0 || size_t(surface.mesh) >= meshes.size() || !meshes[size_t(surface.mesh)].mesh)
            continue;
        const MeshBase& mesh = *meshes[size_t(surface.mesh)].mesh;
        const uint32_t first = surface.firstIndex & BSPSurface::FIRST_MASK;
        // Reads from the surface's own index list when it has one, otherwise from its range in the
        // mesh's first group; -1 marks a position past the end, and its triangle is skipped.
        auto indexAt = [&](size_t i) -> int64_t {
            if (surface.ownIndices)
                return i < surface.ownIndices->GetCount() ? int64_t(surface.ownIndices->Get(i)) : -1;
            if (mesh.GetGroupCount() == 0 || first + i >= size_t(mesh.GetGroup(0).count))
                return -1;
            return int64_t(mesh.GetGroup(0).GetIndex(int(first + i)));
        };
        for (size_t t = 0; t + 2 < size_t(surface.indexCount); t += 3) {
            const int64_t i0 = indexAt(t);
            const int64_t i1 = indexAt(t + 1);
            const int64_t i2 = indexAt(t + 2);
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= mesh.GetVertexCount() || i1 >= mesh.GetVertexCount() ||
                i2 >= mesh.GetVertexCount())
                continue;
            const float* a = mesh.GetVertex(int(i0));
            const float* b = mesh.GetVertex(int(i1));
            const float* c = mesh.GetVertex(int(i2));
            const Vector3 e1(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
            const Vector3 e2(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
            Vector3 cross;
            e1.Cross(e2, cross);
            // Edges (3, 0, 0) and (0, 4, 0) have the cross product (0, 0, 12), which adds an area
            // of 6.
            area += 0.5 * double(cross.Length());
        }
    }
    return area;
}

}  // namespace

// --- splitting a subtree ----------------------------------------------------------------------------

void BSPTree::SplitSubtree(BSPNode* node, std::unique_ptr<BSPNode>& front, std::unique_ptr<BSPNode>& back,
                           int32_t planeIndex, BSPSplitCache& cache, std::vector<OptimizedMeshEntry>* meshes)
{
    // Either result may stay null, and callers must test for it. A leaf whose points all lie
    // within the epsilon of the plane, or that has no polygons, ends up on neither side.
    front.reset();
    back.reset();
    if (node->IsLeaf()) {
        const BSPPlane plane = GetPlane(uint32_t(planeIndex));
        bool inFront = false;
        bool behind = false;
        for (const BSPPolygon& polygon : node->polyhedron) {
            // Start points are enough: in a closed loop each corner is the start of one edge.
            for (uint32_t reference : polygon.edges) {
                const float s = plane.normal.Dot(EdgeStart(reference)) + plane.d;
                if (s > BSP_PLANE_EPSILON)
                    inFront = true;
                else if (s < -BSP_PLANE_EPSILON)
                    behind = true;
                if (inFront && behind)
                    break;
            }
            if (inFront && behind)
                break;
        }
        if (inFront && behind) {
            front = CopyNode(*node);
            back = CopyNode(*node);
            front->polyhedron.clear();
            back->polyhedron.clear();
            SplitPolyhedron(planeIndex, node->polyhedron, front->polyhedron, back->polyhedron, cache);
            if (meshes)
                SplitSurfaces(node, planeIndex, front->surfaces, back->surfaces, *meshes);
            // Only after the split, because the materials are chosen by the polygons each half now
            // has.
            front->InheritPlaneMaterials(*node);
            back->InheritPlaneMaterials(*node);
        } else if (inFront || behind) {
            // The whole leaf lies on one side: its copy takes the leaf's surfaces over.
            std::unique_ptr<BSPNode>& result = inFront ? front : back;
            result = CopyNode(*node);
            result->surfaces = std::move(node->surfaces);
            node->surfaces.clear();
        }
        return;
    }
    std::unique_ptr<BSPNode> childFront[2];
    std::unique_ptr<BSPNode> childBack[2];
    for (int i = 0; i < 2; ++i)
        if (node->children[i])
            SplitSubtree(node->children[i].get(), childFront[i], childBack[i], planeIndex, cache, meshes);
    auto combine = [&](std::unique_ptr<BSPNode>(&parts)[2], std::unique_ptr<BSPNode>& result) {
        // A new inner node is needed only where both children left something on this side; a
        // single part stands for the whole subtree, as the node's plane has nothing left to
        // divide.
        if (parts[0] && parts[1]) {
            result = CreateNode();
            node->CopyFieldsTo(*result);
            result->children[0] = std::move(parts[0]);
            result->children[1] = std::move(parts[1]);
        } else if (parts[0]) {
            result = std::move(parts[0]);
        } else if (parts[1]) {
            result = std::move(parts[1]);
        }
    };
    combine(childFront, front);
    combine(childBack, back);
}

// --- merging ----------------------------------------------------------------------------------------

void BSPNode::AddTypeOffset(int offset)
{
    if (IsLeaf()) {
        // Type 0 is empty space and stays 0; with an offset of 5 the types 1 and 2 become 6 and 7.
        if (type != 0)
            type += offset;
        return;
    }
    for (auto& child : children)
        if (child)
            child->AddTypeOffset(offset);
}

// Puts the other tree's solids into the space below the node. Where both are solid leaves this
// tree's own type stays, but a solid leaf of the other tree replaces a whole inner node with its
// children. The other subtree is used up, as its children are moved.
void BSPTree::Merge(BSPNode* node, BSPNode* other, BSPSplitCache& cache)
{
    // The count isn't raised here, so the offset is the same all through the recursion: with 3
    // types in use, the other tree's type 2 becomes 5.
    const int offset = leafTypeCount;
    if (other->IsLeaf()) {
        if (other->type == 0 || (node->IsLeaf() && node->type != 0))
            return;
        // The node's former children are released with it becoming a leaf.
        node->children[0].reset();
        node->children[1].reset();
        node->plane = -1;
        node->type = offset + other->type;
        node->planeMaterials = other->planeMaterials;
        node->outlines = other->outlines;
        return;
    }
    if (node->IsLeaf()) {
        if (node->type != 0)
            return;
        node->plane = other->plane;
        node->children[0] = std::move(other->children[0]);
        node->children[1] = std::move(other->children[1]);
        node->type = 0;
        node->planeMaterials = other->planeMaterials;
        node->outlines = other->outlines;
        // Follows the move, since it reaches the new leaves through the node's children.
        node->AddTypeOffset(offset);
        return;
    }
    std::unique_ptr<BSPNode> front;
    std::unique_ptr<BSPNode> back;
    // The offset isn't added to the pieces here, but once, where a piece settles in this tree.
    SplitSubtree(other, front, back, node->plane, cache, nullptr);
    if (front)
        Merge(node->children[0].get(), front.get(), cache);
    if (back)
        Merge(node->children[1].get(), back.get(), cache);
}

// --- carving ----------------------------------------------------------------------------------------

void BSPTree::Carve(BSPNode* node, BSPNode* other, BSPSplitCache& cache, std::vector<OptimizedMeshEntry>& meshes,
                    int kindFilter, const BSPConversionEntry* table)
{
    // The loop replaces the recursion into the back child: a solid leaf that is cut handles its
    // front half by a call and goes on with the back half as the new pair.
    while (true) {
        if (other->IsLeaf()) {
            if (other->type != 0)
                BSPNode::AssignSurfaces(node, *other, std::move(other->surfaces), *this, meshes, kindFilter, table);
            return;
        }
        if (!node->IsLeaf()) {
            std::unique_ptr<BSPNode> front;
            std::unique_ptr<BSPNode> back;
            SplitSubtree(other, front, back, node->plane, cache, &meshes);
            if (front)
                Carve(node->children[0].get(), front.get(), cache, meshes, kindFilter, table);
            if (back)
                Carve(node->children[1].get(), back.get(), cache, meshes, kindFilter, table);
            return;
        }
        if (node->type == 0)
            return;
        if (kindFilter != -1 && KindOf(*node, table) != kindFilter)
            return;

        // The solid leaf is cut by the other tree's plane.
        std::unique_ptr<BSPNode> front = CopyNode(*node);
        std::unique_ptr<BSPNode> back = CopyNode(*node);
        front->polyhedron.clear();
        back->polyhedron.clear();
        const bool cut = SplitPolyhedron(other->plane, node->polyhedron, front->polyhedron, back->polyhedron, cache);
        node->polyhedron.clear();
        if (cut && !front->polyhedron.empty())
            node->polyhedron.push_back(front->polyhedron.back());
        // Collapse reads this flag: if the halves can't be joined again, the surfaces of this
        // former leaf are cleared there, since the children hold the cut ones.
        node->flags |= BSP_NODE_SURFACES_STALE;
        SplitSurfaces(node, other->plane, front->surfaces, back->surfaces, meshes);
        // Must precede the clearing of the node's lists below, from which both halves choose their
        // materials.
        front->InheritPlaneMaterials(*node);
        back->InheritPlaneMaterials(*node);
        node->flags &= ~BSP_NODE_SURFACES_HERE;
        node->plane = other->plane;
        node->children[0] = std::move(front);
        node->children[1] = std::move(back);
        node->planeMaterials.clear();
        node->outlines.clear();
        // Both nodes now have the same plane, so their children pair up without another split.
        Carve(node->children[0].get(), other->children[0].get(), cache, meshes, kindFilter, table);
        node = node->children[1].get();
        other = other->children[1].get();
    }
}

// Empties the leaves below the node that pass the filter and gives each the part of the surfaces
// that lies in it. The surfaces are divided at every inner node on the way, and the other leaf
// supplies the materials.
void BSPNode::AssignSurfaces(BSPNode* node, const BSPNode& otherLeaf, std::vector<BSPSurface>&& surfaces,
                             BSPTree& tree, std::vector<OptimizedMeshEntry>& meshes, int kindFilter,
                             const BSPConversionEntry* table)
{
    if (!node->IsLeaf()) {
        std::vector<BSPSurface> front;
        std::vector<BSPSurface> back;
        tree.SplitSurfaceList(surfaces, node->plane, front, back, meshes);
        surfaces.clear();
        // Called even with an empty list, because a leaf must lose its solid type whether or not a
        // surface falls into it.
        AssignSurfaces(node->children[0].get(), otherLeaf, std::move(front), tree, meshes, kindFilter, table);
        AssignSurfaces(node->children[1].get(), otherLeaf, std::move(back), tree, meshes, kindFilter, table);
        return;
    }
    if (node->type == 0 || (kindFilter != -1 && KindOf(*node, table) != kindFilter))
        return;
    node->type = 0;
    node->surfaces = std::move(surfaces);
    AABBox box;
    box.max.Set(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    box.min.Set(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    bool any = false;
    for (const BSPSurface& surface : node->surfaces) {
        if (!surface.ownIndices || surface.mesh < 0 || size_t(surface.mesh) >= meshes.size() ||
            !meshes[size_t(surface.mesh)].mesh)
            continue;
        const MeshBase& mesh = *meshes[size_t(surface.mesh)].mesh;
        for (size_t i = 0; i < surface.ownIndices->GetCount(); ++i) {
            const uint32_t vertex = surface.ownIndices->Get(i);
            if (vertex >= uint32_t(mesh.GetVertexCount()))
                continue;
            const float* v = mesh.GetVertex(int(vertex));
            box.AddPoint(Vector3(v[0], v[1], v[2]));
            any = true;
        }
    }
    if (any) {
        node->center.Set((box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f, (box.max.z + box.min.z) * 0.5f);
        node->halfDiag.Set((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                           (box.max.z - box.min.z) * 0.5f);
        node->radius = node->halfDiag.Length();
        // Half sizes of up to 50 on every axis count as small: a box from 10 to 130 along x has
        // centre 70 and half size 60, so it gets the clip test. The assignment also drops the
        // flags set before.
        const bool small = node->halfDiag.x <= 50.0f && node->halfDiag.y <= 50.0f && node->halfDiag.z <= 50.0f;
        node->flags = small ? BSP_NODE_CLIP_NONE : BSP_NODE_CLIP_TEST;
    } else {
        // Nothing to draw: the leaf gets no box, and the render walks pass it by.
        node->flags = 0;
    }
    node->InheritPlaneMaterials(otherLeaf);
}

// Takes over the materials and outlines whose planes occur among this node's polygons. The
// polyhedron must be final by then, and the source must be another node, as the lists are cleared
// before the source's are read.
void BSPNode::InheritPlaneMaterials(const BSPNode& source)
{
    // All polygons start as not real; those whose plane the source names lose the mark again, so a
    // face made by a cut keeps it unless the source names the cutting plane.
    for (BSPPolygon& polygon : polyhedron)
        polygon.plane |= BSP_PLANE_NOT_REAL;
    planeMaterials.clear();
    outlines.clear();
    for (BSPPolygon& polygon : polyhedron) {
        const uint32_t index = polygon.plane & BSP_PLANE_INDEX_MASK;
        for (const BSPPlaneMaterial& pm : source.planeMaterials)
            if ((pm.plane & ~BSP_PLANE_BACK) == index) {
                polygon.plane &= ~BSP_PLANE_NOT_REAL;
                planeMaterials.push_back(pm);
            }
        for (const BSPPlaneMaterialOutline& outline : source.outlines)
            if ((outline.plane & ~BSP_PLANE_BACK) == index) {
                polygon.plane &= ~BSP_PLANE_NOT_REAL;
                outlines.push_back(outline);
            }
    }
}

// --- collapsing -------------------------------------------------------------------------------------

int32_t BSPTree::FindMergedEdge(const BSPSplitCache& cache, uint32_t a, uint32_t b)
{
    // Buckets are chosen by the undivided edge, which is what is sought here, so all of them are
    // searched. If edge 7 was divided into 20 and 21, then 20, 21 gives 7, and the reversed 21, 20
    // gives 7 reversed.
    for (const std::vector<BSPSplitRecord>& bucket : cache.buckets)
        for (const BSPSplitRecord& record : bucket) {
            if (a == record.firstHalf && b == record.secondHalf)
                return record.edge;
            if (b == (record.firstHalf | BSP_EDGE_REVERSED) && a == (record.secondHalf | BSP_EDGE_REVERSED))
                return int32_t(uint32_t(record.edge) | BSP_EDGE_REVERSED);
        }
    return -1;
}

namespace {

// Holds references to the vectors themselves, so it stays valid when StraightenJoint appends
// edges; a reference to a single edge would not.
struct Pools
{
    std::vector<BSPEdge>& edges;
    std::vector<Vector3>& points;

    int32_t StartIndex(uint32_t reference) const
    {
        const BSPEdge& e = edges[reference & BSP_EDGE_INDEX_MASK];
        return (reference & BSP_EDGE_REVERSED) ? e.second : e.first;
    }
    int32_t EndIndex(uint32_t reference) const
    {
        const BSPEdge& e = edges[reference & BSP_EDGE_INDEX_MASK];
        return (reference & BSP_EDGE_REVERSED) ? e.first : e.second;
    }
    Vector3 Direction(uint32_t reference) const
    {
        Vector3 d = Sub(points[size_t(EndIndex(reference))], points[size_t(StartIndex(reference))]);
        if (LengthSq(d) > 0.0f)
            d.Normalize();
        else
            d.Set(0.0f, 0.0f, 0.0f);
        return d;
    }
};

// Two edges of B and A are shared when they are the same pool edge or join the same points in
// opposite directions.
bool SharedEdge(const Pools& pools, uint32_t a, uint32_t b)
{
    if ((a & BSP_EDGE_INDEX_MASK) == (b & BSP_EDGE_INDEX_MASK))
        return true;
    return pools.StartIndex(a) == pools.EndIndex(b) && pools.EndIndex(a) == pools.StartIndex(b);
}

// Straightens the joint of two consecutive edges into one edge when they run on; -1 when they don't.
int64_t StraightenJoint(const Pools& pools, BSPSplitCache& cache, uint32_t first, uint32_t second, bool onlyParallel)
{
    // An edge that was merely split before is restored, with no new entry in the pool.
    const int32_t merged = BSPTree::FindMergedEdge(cache, first, second);
    if (merged != -1)
        return int64_t(uint32_t(merged));
    const Vector3 u = pools.Direction(first);
    const Vector3 v = pools.Direction(second);
    // For unit vectors this limit is a difference of about 0.022, or roughly 1.3 degrees.
    const bool parallel = LengthSq(Sub(u, v)) < 0.0005f;
    const bool joins = onlyParallel ? parallel : (LengthSq(u) < 0.0005f || LengthSq(v) < 0.0005f || parallel);
    // Both references must run the same way, since one pool edge with one direction flag stands
    // for the pair.
    if (!joins || (first & BSP_EDGE_REVERSED) != (second & BSP_EDGE_REVERSED))
        return -1;
    const int32_t newEdge = int32_t(pools.edges.size());
    const bool reversed = (first & BSP_EDGE_REVERSED) != 0;
    if (!reversed) {
        pools.edges.push_back({pools.StartIndex(first), pools.EndIndex(second)});
        // Recorded like a split, so that another polygon walking the same two edges, forwards or
        // backwards, finds this edge and doesn't add a second one.
        cache.buckets[size_t(newEdge) & 1023].push_back({newEdge, first, second, 0.5f});
        return int64_t(newEdge);
    }
    // A reversed pair is stored in the pool's own direction and referenced reversed.
    pools.edges.push_back({pools.EndIndex(second), pools.StartIndex(first)});
    // The halves swap places as well: 21 and 20, both reversed, are recorded as 20, 21, the form
    // FindMergedEdge can match in either direction.
    cache.buckets[size_t(newEdge) & 1023].push_back(
        {newEdge, second & ~BSP_EDGE_REVERSED, first & ~BSP_EDGE_REVERSED, 0.5f});
    return int64_t(uint32_t(newEdge) | BSP_EDGE_REVERSED);
}

// Joins polygon A of the first cell with polygon B of the second: A's first edge shared with B is
// replaced by B's other edges, and the two joints are straightened where the edges run on.
std::vector<uint32_t> JoinLoops(const Pools& pools, BSPSplitCache& cache, const BSPPolygon& a, const BSPPolygon& b)
{
    std::vector<uint32_t> loop;
    size_t runStart = 0;
    size_t runLength = 0;
    bool found = false;
    for (uint32_t edge : a.edges) {
        size_t shared = b.edges.size();
        if (!found)
            for (size_t j = 0; j < b.edges.size(); ++j)
                if (SharedEdge(pools, edge, b.edges[j])) {
                    shared = j;
                    break;
                }
        if (shared == b.edges.size()) {
            loop.push_back(edge);
            continue;
        }
        found = true;
        runStart = loop.size();
        // Starts behind the shared edge and wraps around: with four edges and edge 2 shared, B
        // adds 3, 0 and 1.
        for (size_t k = 1; k < b.edges.size(); ++k)
            loop.push_back(b.edges[(shared + k) % b.edges.size()]);
        runLength = b.edges.size() - 1;
    }
    if (!found || runLength == 0 || loop.size() < runLength + 2)
        return loop;
    // Turn the loop so that the edge before B's run comes first; the loop stays the same cycle.
    const size_t n = loop.size();
    // With six edges and the run starting at 2, edge 1 comes first; with the run at 0 it is edge
    // 5. The run then starts at index 1.
    std::rotate(loop.begin(), loop.begin() + long((runStart + n - 1) % n), loop.end());
    size_t lastOfRun = runLength;
    const int64_t first = StraightenJoint(pools, cache, loop[0], loop[1], false);
    if (first != -1) {
        loop[0] = uint32_t(first);
        loop.erase(loop.begin() + 1);
        lastOfRun = runLength - 1;
    }
    if (lastOfRun + 1 < loop.size()) {
        const int64_t second = StraightenJoint(pools, cache, loop[lastOfRun], loop[lastOfRun + 1], true);
        if (second != -1) {
            loop[lastOfRun] = uint32_t(second);
            loop.erase(loop.begin() + long(lastOfRun) + 1);
        }
    }
    return loop;
}

// Builds the joined cell from the polygons of both, without those in the node's plane, which were
// the wall between them. Polygons are paired only when their plane references are equal including
// the flags. The node's own polyhedron must be empty on entry, as polygons are appended.
void MergeCells(BSPNode& node, BSPNode& c0, BSPNode& c1, const Pools& pools, BSPSplitCache& cache)
{
    const uint32_t nodePlane = uint32_t(node.plane);
    std::vector<BSPPolygon> remaining = c1.polyhedron;
    for (const BSPPolygon& a : c0.polyhedron) {
        if ((a.plane & BSP_PLANE_INDEX_MASK) == nodePlane)
            continue;
        size_t match = remaining.size();
        for (size_t j = 0; j < remaining.size(); ++j)
            if (remaining[j].plane == a.plane) {
                match = j;
                break;
            }
        if (match == remaining.size()) {
            node.polyhedron.push_back(a);
            continue;
        }
        BSPPolygon joined;
        joined.plane = a.plane;
        joined.edges = JoinLoops(pools, cache, a, remaining[match]);
        node.polyhedron.push_back(std::move(joined));
        // Each polygon of the second cell is used once; what is left at the end has no partner and
        // goes in unchanged.
        remaining.erase(remaining.begin() + long(match));
    }
    for (BSPPolygon& b : remaining)
        if ((b.plane & BSP_PLANE_INDEX_MASK) != nodePlane)
            node.polyhedron.push_back(std::move(b));
}

}  // namespace

void BSPNode::Collapse(BSPNode* node, BSPSplitCache* cache, std::vector<BSPEdge>& edges, std::vector<Vector3>& points,
                       std::vector<OptimizedMeshEntry>* meshes, bool dropInternalSurfaces)
{
    if (node->IsLeaf()) {
        node->flags &= ~BSP_NODE_SURFACES_STALE;
        return;
    }
    // Children first, so that a pair joined below can be joined again with its sibling here.
    for (auto& child : node->children)
        if (child)
            Collapse(child.get(), cache, edges, points, meshes, dropInternalSurfaces);
    BSPNode* c0 = node->children[0].get();
    BSPNode* c1 = node->children[1].get();
    bool alike = c0 && c1 && c0->IsLeaf() && c1->IsLeaf() &&
                 ((c0->type == 0 && c1->type == 0) ||
                  (c0->type == c1->type && c0->outlines.empty() && c1->outlines.empty()));
    std::vector<BSPPlaneMaterial> materials;
    if (alike && c0->type != 0) {
        const uint32_t nodePlane = uint32_t(node->plane);
        for (const BSPPlaneMaterial& pm : c0->planeMaterials) {
            const uint32_t plane = pm.plane & ~BSP_PLANE_BACK;
            if (plane == nodePlane)
                continue;
            // The same plane with two different materials can't become one face, so the leaves
            // stay apart.
            for (const BSPPlaneMaterial& other : c1->planeMaterials)
                if ((other.plane & ~BSP_PLANE_BACK) == plane && other.material != pm.material)
                    alike = false;
            materials.push_back(pm);
        }
        // Adds what only the second leaf names. With node plane 4, the lists 4, 9 and 9, 12 give
        // 9, 12.
        for (const BSPPlaneMaterial& pm : c1->planeMaterials) {
            const uint32_t plane = pm.plane & ~BSP_PLANE_BACK;
            bool named = plane == nodePlane;
            for (const BSPPlaneMaterial& other : c0->planeMaterials)
                if ((other.plane & ~BSP_PLANE_BACK) == plane)
                    named = true;
            if (!named)
                materials.push_back(pm);
        }
    }
    if (!alike) {
        if (dropInternalSurfaces || (node->flags & BSP_NODE_SURFACES_STALE)) {
            node->flags &= ~BSP_NODE_SURFACES_STALE;
            node->surfaces.clear();
        }
        return;
    }
    node->planeMaterials = std::move(materials);
    node->outlines.clear();

    // Without optimized meshes no area can be measured: the children's surfaces are kept.
    bool keepOwn = false;
    if (meshes) {
        const double children = AreaOf(c0->surfaces, *meshes) + AreaOf(c1->surfaces, *meshes);
        // If the children still have the area of the node's own undivided surfaces, those are kept
        // and the pieces dropped: 3 and 5 match 8. With part carved away, 3 and 4 do not, and the
        // children's surfaces are taken.
        keepOwn = std::fabs(children - AreaOf(node->surfaces, *meshes)) < 0.01;
    }
    if (!keepOwn) {
        node->surfaces = std::move(c0->surfaces);
        for (BSPSurface& surface : c1->surfaces)
            node->surfaces.push_back(std::move(surface));
    }

    node->polyhedron.clear();
    if (cache) {
        const Pools pools{edges, points};
        MergeCells(*node, *c0, *c1, pools, *cache);
    }
    // Read before the resets below, which free the children.
    node->type = c0->type;
    node->plane = -1;
    node->children[0].reset();
    node->children[1].reset();
    node->flags &= ~BSP_NODE_SURFACES_STALE;
}
