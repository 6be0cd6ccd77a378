// Output meshes: a source mesh's vertices join an optimized mesh of its material and owner, and its
// triangles are stored in the tree as surfaces indexing that mesh.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <cfloat>
#include <vector>

namespace {

// Adds one source mesh to the tree's output. The source's vertices are copied, placed by the
// transform and appended to an optimized mesh that has room, or to a new one; then each list
// triangle, its corners renumbered to that mesh, is offered to the tree as a surface. Indices are
// two bytes wide here, which is why an output stops at 65535 vertices. The mesh list may grow
// while triangles are inserted, so entries are looked up by index afresh. When no triangle ends up
// in the tree, the appended vertices are taken out again.
constexpr int MAX_OUTPUT_VERTICES = 0xffff;
// The program parameter the tangents are bound to: a per-vertex tangent attribute, one float.
constexpr int TANGENT_SEMANTIC = PS_VERT_ATTRIB_TANGENT;
constexpr int TANGENT_TYPE = PT_FLOAT;

void LayoutOf(const MeshBase& mesh, int layout[VC_COUNT])
{
    for (int i = 0; i < VC_COUNT; ++i)
        layout[i] = mesh.GetVertexTypeCount(i);
}

// The sum of both vertex counts decides: an output with 65000 vertices still takes a source of
// 535, while one of 536 goes to another mesh. Layout, material and owner must match because an
// entry has only one of each.
bool Fits(const OptimizedMeshEntry& entry, const MeshBase& source, const int layout[VC_COUNT], int materialId,
          const SceneNode* owner)
{
    const MeshBase* mesh = entry.mesh;
    return mesh && mesh->HasVertexType(layout) &&
           mesh->GetVertexCount() + source.GetVertexCount() <= MAX_OUTPUT_VERTICES && entry.materialId == materialId &&
           mesh->GetGenericAttribs().size() == source.GetGenericAttribs().size() && entry.owner == owner;
}

// Computes the source's tangents when its material uses the normal-map effect and it has none.
void EnsureTangents(MeshBase& source, int materialId)
{
    const SceneResources resources = SceneResources::Get();
    if (!resources.materials || !resources.programs)
        return;
    const int effect = resources.programs->GetEffectId("normalMap");
    if (effect < 0 || !resources.materials->HasEffect(materialId, effect, true))
        return;
    const int tangent = resources.programs->FindParameter("tangent", TANGENT_SEMANTIC, TANGENT_TYPE, 1);
    if (!source.HasGenericAttrib("tangent"))
        source.ComputeTangents(tangent, 1);
}

// Appends the source's vertices to the output, placed by the transform when given.
void AppendPlaced(MeshBase& out, const MeshBase& source, const Matrix4* transform)
{
    const int count = source.GetVertexCount();
    const int floats = source.GetFloatsPerVertex();
    // Work on copies, so that placing the vertices leaves the source's own data unchanged.
    std::vector<float> vertices(source.GetVertexData(), source.GetVertexData() + size_t(count) * size_t(floats));
    const int perVertex = source.GetPerVertexCount();
    std::vector<float> generic;
    if (perVertex > 0)
        generic.assign(source.GetPerVertexData().begin(),
                       source.GetPerVertexData().begin() + ptrdiff_t(size_t(count) * size_t(perVertex) * 4));
    if (transform) {
        const bool normals = source.GetVertexTypeCount(VC_NORMAL) == 3;
        const int normalOffset = source.GetComponentOffset(VC_NORMAL);
        for (int v = 0; v < count; ++v) {
            float* vertex = &vertices[size_t(v) * size_t(floats)];
            Vector3 p(vertex[0], vertex[1], vertex[2]);
            // Points take the whole transform, normals and tangents below only its rotation, since
            // a direction must not be shifted.
            transform->TransformPoint(p);
            vertex[0] = p.x;
            vertex[1] = p.y;
            vertex[2] = p.z;
            if (normals) {
                Vector3 n(vertex[normalOffset], vertex[normalOffset + 1], vertex[normalOffset + 2]);
                transform->RotateVector(n);
                vertex[normalOffset] = n.x;
                vertex[normalOffset + 1] = n.y;
                vertex[normalOffset + 2] = n.z;
            }
        }
        for (const MeshGenericAttrib& attribute : source.GetGenericAttribs()) {
            if (attribute.id == -1 || attribute.stateOnly || attribute.storageIndex < 0 ||
                (attribute.semantic != GAS_TANGENT && attribute.semantic != GAS_BINORMAL))
                continue;
            for (int v = 0; v < count; ++v) {
                // Generic values take four floats per slot: with three slots per vertex, slot 1 of
                // vertex 2 starts at (2 * 3 + 1) * 4 = 28. The fourth float isn't rotated and
                // keeps its value.
                float* value = &generic[(size_t(v) * size_t(perVertex) + size_t(attribute.storageIndex)) * 4];
                Vector3 d(value[0], value[1], value[2]);
                transform->RotateVector(d);
                value[0] = d.x;
                value[1] = d.y;
                value[2] = d.z;
            }
        }
    }
    out.AppendVertices(count, vertices.data(), generic.empty() ? nullptr : generic.data());
    for (int v = 0; v < count; ++v)
        out.GrowBoundingBox(&vertices[size_t(v) * size_t(floats)]);
}

}  // namespace

// Returns the number of triangles stored, or 0 when the tree has no root, the material is outside
// the buckets or nothing could be inserted. Each bucket lists the indices of the output meshes of
// one material, so only those are searched for room.
int32_t BSPTree::AddMesh(MeshBase& source, int32_t materialId, SceneNode* owner, const Matrix4* transform,
                         std::vector<OptimizedMeshEntry>& meshes, std::vector<int>* buckets, int bucketCount,
                         bool reverseWinding, const BSPSurfaceRequest& settings, const std::vector<float>* levels,
                         Vector3* centre)
{
    if (!root || !buckets || materialId < 0 || materialId >= bucketCount)
        return 0;
    int layout[VC_COUNT];
    LayoutOf(source, layout);
    std::vector<int>& bucket = buckets[materialId];
    int meshIndex = -1;
    for (int index : bucket)
        if (index >= 0 && size_t(index) < meshes.size() && Fits(meshes[size_t(index)], source, layout, materialId, owner)) {
            meshIndex = index;
            break;
        }
    if (meshIndex == -1) {
        auto* mesh = new MeshBase;
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        mesh->ReserveGroups(1);
        mesh->SetGroupMove(group, 0);
        OptimizedMeshEntry entry;
        entry.mesh = mesh;
        entry.owner = owner;
        entry.flags = OptimizedMeshEntry::FLAG_CHANGED;
        // Marks the entry as not set up yet; the block further down gives it the material and
        // vertex layout of its first source.
        entry.materialId = -1;
        meshes.push_back(std::move(entry));
        meshIndex = int(meshes.size()) - 1;
        bucket.push_back(meshIndex);
    }

    // Must come before the layout is copied and the vertices are appended, or new tangents would
    // miss the output.
    EnsureTangents(source, materialId);
    OptimizedMeshEntry& entry = meshes[size_t(meshIndex)];
    MeshBase& out = *entry.mesh;
    if (entry.materialId == -1) {
        entry.SetMaterial(materialId);
        out.SetVertexType(layout);
        out.CopyGenericLayout(source);
        if (out.GetGroupCount() > 0)
            out.GetGroup(0).type = PT_LIST;
        out.ReserveVertices(source.GetVertexCount());
    }
    // Offset from source corners to output vertices: with 100 vertices already there, corner 4
    // becomes vertex 104.
    const int base = out.GetVertexCount();
    AppendPlaced(out, source, transform);
    const int firstShareable = out.GetVertexCount();

    BSPSurfaceRequest request = settings;
    request.checked = !settings.checked;
    request.meshIndex = meshIndex;
    request.firstShareable = firstShareable;
    request.owner = owner;
    int32_t stored = 0;
    for (int g = 0; g < source.GetGroupCount(); ++g) {
        const PrimitiveGroup& group = source.GetGroup(g);
        if (group.type != PT_LIST)
            continue;
        // A tail of one or two indices is ignored: a count of 8 gives the triangles at 0 and 3.
        for (int t = 0; t + 2 < group.count; t += 3) {
            uint32_t corner[3] = {group.GetIndex(t), group.GetIndex(t + 1), group.GetIndex(t + 2)};
            // Checked before the base is added; a bad corner could otherwise address a vertex
            // outside this source's block.
            if (corner[0] >= uint32_t(source.GetVertexCount()) || corner[1] >= uint32_t(source.GetVertexCount()) ||
                corner[2] >= uint32_t(source.GetVertexCount()))
                continue;
            if (reverseWinding)
                std::swap(corner[0], corner[2]);
            request.polygon = {int32_t(corner[0]) + base, int32_t(corner[1]) + base, int32_t(corner[2]) + base};
            // The entry may move when a split appends to the list; take it afresh for every triangle.
            request.mesh = &meshes[size_t(meshIndex)];
            // Corners are read from the output mesh, so the plane is sought with the transform
            // already applied.
            const MeshBase& placed = *request.mesh->mesh;
            Vector3 p[3];
            for (int k = 0; k < 3; ++k) {
                const float* v = placed.GetVertex(request.polygon[size_t(k)]);
                p[k].Set(v[0], v[1], v[2]);
            }
            Vector3 normal;
            float d;
            int32_t plane = FindPlaneOfPolygon(p[0], p[1], p[2], normal, d);
            // The side flag is left out of the range check but stays in the reference that is
            // passed on; an index outside the plane table becomes -1.
            if (int32_t(uint32_t(plane) & ~BSP_PLANE_BACK) >= planeCount)
                plane = -1;
            request.planeRef = plane;
            const bool done = levels && !levels->empty() ? InsertSurfacePolygonByLevels(root.get(), request, *levels, 0)
                                                          : InsertSurfacePolygon(root.get(), request);
            if (!done)
                continue;
            ++stored;
            if (centre) {
                const Vector3 centroid((p[0].x + p[1].x + p[2].x) * 0.33333334f, (p[0].y + p[1].y + p[2].y) * 0.33333334f,
                                       (p[0].z + p[1].z + p[2].z) * 0.33333334f);
                // FLT_MAX in all three coordinates means no centre yet, so the caller must set it
                // before the first mesh. From then on the centre moves halfway to each new
                // centroid: 0, 4 and 8 on one axis give 0, 2 and 5.
                if (centre->x == FLT_MAX && centre->y == FLT_MAX && centre->z == FLT_MAX)
                    *centre = centroid;
                else
                    centre->Set((centre->x + centroid.x) * 0.5f, (centre->y + centroid.y) * 0.5f,
                                (centre->z + centroid.z) * 0.5f);
            }
        }
    }
    OptimizedMeshEntry& after = meshes[size_t(meshIndex)];
    if (stored > 0) {
        after.flags |= OptimizedMeshEntry::FLAG_CHANGED;
        return stored;
    }
    // Nothing stored: the output goes back to its vertices before this source.
    MeshBase& mesh = *after.mesh;
    // Copied out first, since the emptying below would take the data away from under the append. A
    // newly made entry stays in the list and its bucket, ready for a later source that fits.
    const size_t floats = size_t(mesh.GetFloatsPerVertex());
    const size_t perVertex = size_t(mesh.GetPerVertexCount()) * 4;
    std::vector<float> kept(mesh.GetVertexData(), mesh.GetVertexData() + size_t(base) * floats);
    std::vector<float> keptGeneric(mesh.GetPerVertexData().begin(),
                                   mesh.GetPerVertexData().begin() + ptrdiff_t(size_t(base) * perVertex));
    mesh.ReserveVertices(0);
    mesh.AppendVertices(base, kept.data(), perVertex > 0 ? keptGeneric.data() : nullptr);
    return 0;
}
