// Walks that keep the surfaces of a tree in step with the scene's optimized meshes.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <cstdint>
#include <vector>

namespace {

// Visits a node before its children. visit is copied at each call, so anything a visitor has to
// accumulate must be captured by reference.
template <typename Visit>
void ForEachNode(BSPNode* node, Visit visit)
{
    if (!node)
        return;
    visit(node);
    ForEachNode(node->children[0].get(), visit);
    ForEachNode(node->children[1].get(), visit);
}

// The mesh's first primitive group, made as an empty triangle list when the mesh has none.
PrimitiveGroup& FirstGroup(MeshBase& mesh, int indexSize)
{
    if (mesh.GetGroupCount() == 0) {
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = indexSize;
        mesh.SetGroupMove(group, 0);
    }
    return mesh.GetGroup(0);
}

}  // namespace

// Renumbers each surface through remap, when given, then appends its own indices to the first
// group of its mesh. Surfaces without a buffer of their own append nothing, so a second call does
// not add the same indices again.
void BSPTree::CommitSurfaces(BSPNode* node, const OptimizedMeshRemap* remap, std::vector<OptimizedMeshEntry>& meshes)
{
    ForEachNode(node, [remap, &meshes](BSPNode* n) {
        for (BSPSurface& surface : n->surfaces) {
            if (surface.mesh < 0)
                continue;
            if (remap) {
                // The entry is looked up by the old mesh number, so it must be fetched before
                // surface.mesh is overwritten.
                const OptimizedMeshRemap& entry = remap[surface.mesh];
                surface.mesh = entry.newIndex;
                if (entry.indexOffset != 0) {
                    if (!surface.ownIndices) {
                        // Only the position moves and the class flag stays: a start of 30 with
                        // offset 12 becomes 42.
                        surface.firstIndex = (surface.firstIndex & BSPSurface::CLASS_FLAG) |
                                             ((surface.firstIndex + uint32_t(entry.indexOffset)) & BSPSurface::FIRST_MASK);
                    } else {
                        BSPIndexBuffer& buffer = *surface.ownIndices;
                        for (size_t i = 0; i < buffer.GetCount(); ++i)
                            buffer.Set(i, buffer.Get(i) + uint32_t(entry.indexOffset));
                    }
                }
            }
            if (!surface.ownIndices || surface.mesh < 0 || size_t(surface.mesh) >= meshes.size() ||
                !meshes[size_t(surface.mesh)].mesh)
                continue;
            OptimizedMeshEntry& entry = meshes[size_t(surface.mesh)];
            const BSPIndexBuffer& buffer = *surface.ownIndices;
            PrimitiveGroup& group = FirstGroup(*entry.mesh, buffer.GetElementSize());
            const int previous = group.count;
            const int added = surface.indexCount;
            // An empty group of the same index width takes the bytes as they are; otherwise the
            // indices are written one by one.
            if (previous == 0 && group.data.empty() && group.indexSize == buffer.GetElementSize()) {
                group.data.assign(buffer.Data(), buffer.Data() + size_t(added) * size_t(buffer.GetElementSize()));
                group.count = added;
            } else {
                group.Resize(previous + added);
                for (int i = 0; i < added; ++i)
                    group.SetIndex(previous + i, buffer.Get(size_t(i)));
            }
            // The surface now begins where its indices were appended: with 300 already in the
            // group and 6 added, it starts at 300. The buffer can be released only after the copy
            // above.
            surface.firstIndex = (surface.firstIndex & BSPSurface::CLASS_FLAG) | uint32_t(previous);
            surface.ownIndices.reset();
            entry.flags |= OptimizedMeshEntry::FLAG_CHANGED;
        }
    });
}

void BSPTree::WidenSurfaceIndices(BSPNode* node, int mesh, int elementSize)
{
    ForEachNode(node, [mesh, elementSize](BSPNode* n) {
        for (BSPSurface& surface : n->surfaces) {
            if (surface.mesh != mesh || !surface.ownIndices || surface.ownIndices->GetElementSize() == elementSize)
                continue;
            const BSPIndexBuffer& old = *surface.ownIndices;
            auto wide = std::make_unique<BSPIndexBuffer>(elementSize, old.GetCount());
            for (size_t i = 0; i < old.GetCount(); ++i)
                wide->Set(i, old.Get(i));
            // This destroys the buffer that old refers to, so old must not be read afterwards.
            surface.ownIndices = std::move(wide);
        }
    });
}

void BSPTree::RenumberMeshes(BSPNode* node, const std::vector<int>& removed)
{
    ForEachNode(node, [&removed](BSPNode* n) {
        // removed has to be in ascending order, as it is read from the end. With {2, 3} and mesh
        // 4, 3 < 4 gives 3 and 2 < 3 gives 2; read from the front, 3 < 3 would fail and leave 3.
        for (BSPSurface& surface : n->surfaces)
            for (size_t i = removed.size(); i-- > 0;)
                if (removed[i] < surface.mesh)
                    --surface.mesh;
    });
}

void BSPTree::OffsetMeshIndices(BSPNode* node, int offset)
{
    ForEachNode(node, [offset](BSPNode* n) {
        for (BSPSurface& surface : n->surfaces)
            if (surface.mesh != -1)
                surface.mesh += offset;
    });
}

int BSPTree::CountTriangles(const BSPNode* node)
{
    int count = 0;
    for (const BSPSurface& surface : node->surfaces)
        count += surface.indexCount / 3;
    // With BSP_NODE_SURFACES_HERE set the count stops at this node, whatever its children hold.
    if (node->IsLeaf() || (node->flags & BSP_NODE_SURFACES_HERE))
        return count;
    for (const auto& child : node->children)
        if (child)
            count += CountTriangles(child.get());
    return count;
}

void BSPTree::ClearClassFlagInBox(BSPNode* node, const AABBox& box)
{
    while (node && node->HasBox()) {
        const Vector3& c = node->center;
        const Vector3& h = node->halfDiag;
        // The comparisons are strict, so boxes that only touch count as overlapping: centre 10
        // with half extent 2 meets a box starting at 12. A miss skips the whole subtree, which
        // relies on a node's box enclosing its children.
        if (c.x + h.x < box.min.x || c.x - h.x > box.max.x || c.y + h.y < box.min.y || c.y - h.y > box.max.y ||
            c.z + h.z < box.min.z || c.z - h.z > box.max.z)
            return;
        for (BSPSurface& surface : node->surfaces)
            surface.firstIndex &= ~BSPSurface::CLASS_FLAG;
        if (node->IsLeaf() || (node->flags & BSP_NODE_SURFACES_HERE))
            return;
        ClearClassFlagInBox(node->children[0].get(), box);
        node = node->children[1].get();
    }
}
