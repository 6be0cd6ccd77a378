// Drawing the optimized meshes of a face tree: one entry's ranges, the opaque buckets of a view (in
// colour or depth only) and the transparent batches that the BSP trees chained for a view. Also the
// material reference and release of one optimized-mesh entry.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexAttribRequest.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"

#include <GL/gl.h>

#include <variant>

// The entry holds one counted reference to its material, and -1 stands for none, so that id is
// neither referenced nor released. Without a material manager the new id is stored and no count
// changes.
void OptimizedMeshEntry::SetMaterial(int32_t id)
{
    if (id == materialId)
        return;
    MaterialManager* materials = SceneResources::Get().materials;
    if (materials) {
        if (id != -1)
            materials->AddRef(id);
        if (materialId != -1)
            materials->Release(materialId, false);
    }
    materialId = id;
}

// Empties the entry but leaves it where it stands: BSPSurface::mesh is an index into
// m_optimizedMeshes, so the other entries must keep their places. Afterwards HasRanges is false
// for it in every list, and DrawOptimizedMesh returns early on the null mesh.
void OptimizedMeshEntry::Destroy()
{
    // A mesh the mesh manager registered is given back to it, which deletes it with its last
    // reference; deleting it here would leave the manager's table pointing at freed memory.
    MeshManager* meshes = SceneResources::Get().meshes;
    if (!meshes || !meshes->ReleaseMesh(mesh, true))
        delete mesh;
    mesh = nullptr;
    SetMaterial(-1);
    drawLists.clear();
    drawLists.shrink_to_fit();
}

namespace {

constexpr int WIREFRAME_SLOT = 0x1;
constexpr int NORMALS_SLOT = 0x8;

SceneNode* OwnerOf(const BSPSurface& surface)
{
    SceneNode* const* owner = std::get_if<SceneNode*>(&surface.owner);
    return owner ? *owner : nullptr;
}

int SlotOf(const BSPSurface& surface)
{
    const SceneNode* owner = OwnerOf(surface);
    return owner ? owner->GetRenderMode() : 0;
}

void NoUnits(int unitMap[MeshBase::UNIT_COUNT])
{
    for (int i = 0; i < MeshBase::UNIT_COUNT; ++i)
        unitMap[i] = -1;
}

// The tests run from left to right, so the size is checked before the list is indexed. drawLists
// may be shorter than the number of lists in use; a list beyond its end counts as empty.
bool HasRanges(const OptimizedMeshEntry& entry, size_t list)
{
    return entry.mesh && list < entry.drawLists.size() && !entry.drawLists[list].empty();
}

// The overlays a render-mode slot asks for over what was just drawn: a white wireframe (0x1) and a
// red line along each vertex normal (0x8).
void DrawOverlays(UScene& scene, OptimizedMeshEntry& entry, int list, int slotFlags, const BSPSurface* batch)
{
    if (slotFlags & WIREFRAME_SLOT) {
        glColor4f(1, 1, 1, 1);
        glDisable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // Draws the same ranges a second time. With a batch given, list is ignored and the run is
        // collected again from its first batch; the returned successor is dropped because the
        // caller already has it.
        scene.DrawOptimizedMesh(entry, list, 0, nullptr, batch, nullptr);
        glPolygonMode(GL_FRONT, GL_FILL);
        glEnable(GL_TEXTURE_2D);
    }
    if ((slotFlags & NORMALS_SLOT) && entry.mesh && entry.mesh->GetVertexTypeCount(VC_NORMAL) == 3 &&
        entry.mesh->GetVertexCount() > 0) {
        const MeshBase& mesh = *entry.mesh;
        const int offset = mesh.GetComponentOffset(VC_NORMAL);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 0, 0, 1);
        glBegin(GL_LINES);
        // This goes over all vertices of the mesh, not just those in the drawn ranges. Each line
        // is 13 times the normal: a vertex at (2, 0, 5) with normal (0, 0, 1) gets a line to (2,
        // 0, 18).
        for (int v = 0; v < mesh.GetVertexCount(); ++v) {
            const float* p = mesh.GetVertex(v);
            glVertex3f(p[0], p[1], p[2]);
            glVertex3f(p[0] + 13.0f * p[offset], p[1] + 13.0f * p[offset + 1], p[2] + 13.0f * p[offset + 2]);
        }
        glEnd();
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
    }
}

}  // namespace

// Draws either a run from a batch chain or, without a batch, one draw list of the entry. For a
// chain the entry must be the one batch->mesh names, and the caller goes on at the returned batch:
// with meshes 4, 4, 7 in one slot, two ranges are drawn and the third batch comes back. For a list
// the result is null.
const BSPSurface* UScene::DrawOptimizedMesh(OptimizedMeshEntry& entry, int list, int arrayFlags, const int* unitMap,
                                            const BSPSurface* batch, const std::vector<VertexAttribRequest>* requests)
{
    // The run of batches drawn together: the same mesh and the same render-mode slot.
    std::vector<MeshIndexRange> ranges;
    const BSPSurface* next = nullptr;
    if (batch) {
        const BSPSurface* b = batch;
        // Only direct neighbours are joined, so the chain's order, which blending depends on, is
        // kept.
        while (b && b->mesh == batch->mesh && SlotOf(*b) == SlotOf(*batch)) {
            // firstIndex holds more than the index, so the mask has to be applied before it is
            // used as a range start.
            ranges.push_back({int(b->firstIndex & BSPSurface::FIRST_MASK), int(b->indexCount)});
            b = b->link;
        }
        next = b;
    } else if (list >= 0 && size_t(list) < entry.drawLists.size()) {
        for (const BSPDrawRange& range : entry.drawLists[size_t(list)])
            ranges.push_back({range.first, range.count});
    }
    MeshBase* mesh = entry.mesh;
    // next is already set here, so a caller's loop moves past a run whose mesh is gone instead of
    // meeting the same batch again.
    if (!mesh || ranges.empty())
        return next;
    // Tangents are computed on demand: when the material asks for that attribute and the mesh does
    // not have it yet. This comes before the upload test, so a first upload can include them.
    if (requests && mesh->GetTangentAttribId() != -1 && !mesh->FindGenericAttrib(mesh->GetTangentAttribId()))
        for (const VertexAttribRequest& request : *requests)
            if (request.parameterId == mesh->GetTangentAttribId()) {
                mesh->ComputeTangents(mesh->GetTangentAttribId(), 1);
                break;
            }
    if (mesh->GetVertexBufferId() == -1 || mesh->GetIndexBufferId() == -1 ||
        (mesh->GetPerVertexCount() > 0 && mesh->GetGenericBufferId() == -1))
        mesh->UploadBuffers();
    mesh->DrawArrays(0, arrayFlags, unitMap, &ranges, requests);
    return next;
}

// Draws what the entries' draw lists hold for one view, slot by slot and bucket by bucket. The
// lists must have been filled for this view beforehand, as RenderScene does with FillViewBatches.
void UScene::DrawOptimizedMeshes(int view, bool depthOnly)
{
    if (!m_buckets)
        return;
    MaterialManager* materials = SceneResources::Get().materials;
    glDisable(GL_NORMALIZE);
    ResetObjectInputs();
    const int slots = GetDrawListSlots();
    if (depthOnly) {
        glColor4f(0, 0, 0, 1);
        glDisable(GL_TEXTURE_2D);
        for (int s = 0; s < slots; ++s) {
            // The lists of one slot lie together, one per view: slot 2 and view 1 give list 2 *
            // VIEW_COUNT + 1.
            const int list = s * VIEW_COUNT + view;
            for (int b : m_bucketOrder)
                for (int index : m_buckets[b]) {
                    OptimizedMeshEntry& entry = m_optimizedMeshes[size_t(index)];
                    if (!HasRanges(entry, size_t(list)))
                        continue;
                    const int material = entry.materialId;
                    // Alpha-tested materials need their texture even in a depth pass, or their
                    // cut-out parts would write depth as if solid.
                    if (materials && material > 0 && materials->GetAlphaTest(material)) {
                        if (TextureManager* textures = materials->GetTextureManager())
                            textures->UpdateTexture(materials->GetTextureIndex(material, 0));
                        glEnable(GL_TEXTURE_2D);
                        const int function = materials->GetAlphaFunc(material);
                        const float reference = materials->GetAlphaRef(material);
                        // GL_GREATER with 0.5 is taken to be in force already and is put back
                        // after the draw, so this call is needed only for other settings.
                        if (function != GL_GREATER || reference != 0.5f)
                            glAlphaFunc(GLenum(function), reference);
                        glEnable(GL_ALPHA_TEST);
                        int unitMap[MeshBase::UNIT_COUNT];
                        NoUnits(unitMap);
                        unitMap[0] = 0;
                        DrawOptimizedMesh(entry, list, 1, unitMap, nullptr, nullptr);
                        glDisable(GL_ALPHA_TEST);
                        glAlphaFunc(GL_GREATER, 0.5f);
                        glDisable(GL_TEXTURE_2D);
                    } else {
                        DrawOptimizedMesh(entry, list, 0, nullptr, nullptr, nullptr);
                    }
                }
        }
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_NORMALIZE);
        return;
    }
    for (int s = 0; s < slots; ++s) {
        const int list = s * VIEW_COUNT + view;
        const RenderModeSlot* slot = GetColorModifier(s);
        const int slotFlags = slot ? slot->flags : 0;
        for (int b : m_bucketOrder) {
            const std::vector<int>& bucket = m_buckets[b];
            // bucket[0] is read unchecked, so m_bucketOrder may name only buckets with an entry in
            // them. Its material is used for the whole bucket.
            const int material = m_optimizedMeshes[size_t(bucket[0])].materialId;
            if (material == 0) {
                glColor4f(0, 0, 0, 1);
                glDisable(GL_TEXTURE_2D);
                for (int index : bucket)
                    if (HasRanges(m_optimizedMeshes[size_t(index)], size_t(list)))
                        DrawOptimizedMesh(m_optimizedMeshes[size_t(index)], list, 0, nullptr, nullptr, nullptr);
                glEnable(GL_TEXTURE_2D);
                glColor4f(1, 1, 1, 1);
                continue;
            }
            bool begun = false;
            int vertexFlags = 0;
            int unitMap[MeshBase::UNIT_COUNT];
            NoUnits(unitMap);
            std::vector<VertexAttribRequest> requests;
            for (int index : bucket) {
                OptimizedMeshEntry& entry = m_optimizedMeshes[size_t(index)];
                if (!HasRanges(entry, size_t(list)))
                    continue;
                // The material is begun at the first entry with ranges in this list, so a bucket
                // with nothing to show costs no state change and EndMaterial runs only after a
                // matching begin.
                if (!begun && materials) {
                    vertexFlags = materials->GetFlags(material) | 3;
                    materials->BeginMaterial(material, slotFlags, vertexFlags, unitMap, requests);
                    begun = true;
                }
                DrawOptimizedMesh(entry, list, vertexFlags, unitMap, nullptr, &requests);
            }
            if (begun)
                materials->EndMaterial(material, slotFlags);
        }
        // The overlays wait until all buckets of the slot are drawn, so a later bucket does not
        // paint over them.
        if (slotFlags & (WIREFRAME_SLOT | NORMALS_SLOT))
            for (int b : m_bucketOrder)
                for (int index : m_buckets[b]) {
                    OptimizedMeshEntry& entry = m_optimizedMeshes[size_t(index)];
                    if (HasRanges(entry, size_t(list)))
                        DrawOverlays(*this, entry, list, slotFlags, nullptr);
                }
    }
    glEnable(GL_NORMALIZE);
}

// Walks the chain in order; a batch with mesh -1 is a whole object drawn by itself, the others are
// index runs of an optimized mesh. RenderView calls it with depth writes off, which is why an
// object may have to switch them on.
void UScene::DrawBatchList(const BSPSurface* first)
{
    glDisable(GL_NORMALIZE);
    ResetObjectInputs();
    MaterialManager* materials = SceneResources::Get().materials;
    const BSPSurface* batch = first;
    while (batch) {
        if (batch->mesh == -1) {
            glEnable(GL_NORMALIZE);
            SceneNode* node = OwnerOf(*batch);
            // The link is followed before the first continue, so a skipped object cannot hold the
            // loop in place.
            batch = batch->link;
            SceneDummyModelLeaf* leaf = node && node->IsMeshNode() ? static_cast<SceneDummyModelLeaf*>(node) : nullptr;
            ParticleInterface* system = node && (node->GetType() & SceneNode::TYPE_PARTICLE)
                                            ? static_cast<SceneParticleNode*>(node)->GetSystem()
                                            : nullptr;
            if (!system && (!leaf || !leaf->GetMesh()))
                continue;
            if (node->HasFlag(SceneNode::FLAG_CLOCKWISE))
                glFrontFace(GL_CW);
            if (node->HasFlag(SceneNode::FLAG_DEPTH_LEQUAL))
                glDepthFunc(GL_LEQUAL);
            GLboolean writes = GL_TRUE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
            // The current mask is read back so that writes are switched off again afterwards only
            // when this code switched them on.
            const bool depthOn = node->HasFlag(SceneNode::FLAG_DEPTH_WRITE) && !writes;
            if (depthOn)
                glDepthMask(GL_TRUE);
            const RenderModeSlot* slot = GetColorModifier(node->GetRenderMode());
            if (system) {
                // The system stands where its own world matrix puts it.
                system->Render(slot ? slot->flags : 0, false);
            } else {
                const Matrix4* world = node->GetWorldMatrix();
                if (world) {
                    glPushMatrix();
                    glMultMatrixf(world->m);
                }
                leaf->GetMesh()->Draw(leaf->GetMaterialSource(), slot ? slot->flags : 0, leaf->GetMaterialId(), 0);
                if (world)
                    glPopMatrix();
            }
            if (depthOn)
                glDepthMask(GL_FALSE);
            if (node->HasFlag(SceneNode::FLAG_DEPTH_LEQUAL))
                glDepthFunc(GL_LESS);
            if (node->HasFlag(SceneNode::FLAG_CLOCKWISE))
                glFrontFace(GL_CCW);
            continue;
        }
        if (batch->mesh < 0 || size_t(batch->mesh) >= m_optimizedMeshes.size()) {
            batch = batch->link;
            continue;
        }
        OptimizedMeshEntry& entry = m_optimizedMeshes[size_t(batch->mesh)];
        const int slotIndex = SlotOf(*batch);
        const RenderModeSlot* slot = GetColorModifier(slotIndex);
        const int slotFlags = slot ? slot->flags : 0;
        const BSPSurface* next = batch->link;
        if (materials && entry.materialId > 0) {
            int vertexFlags = materials->GetFlags(entry.materialId) | 3;
            int unitMap[MeshBase::UNIT_COUNT];
            NoUnits(unitMap);
            std::vector<VertexAttribRequest> requests;
            materials->BeginMaterial(entry.materialId, slotFlags, vertexFlags, unitMap, requests);
            next = DrawOptimizedMesh(entry, -1, vertexFlags, unitMap, batch, &requests);
            materials->EndMaterial(entry.materialId, slotFlags);
        } else {
            next = DrawOptimizedMesh(entry, -1, 0, nullptr, batch, nullptr);
        }
        // batch still points at the start of the run here, because the overlays collect it again;
        // it moves on only afterwards.
        DrawOverlays(*this, entry, -1, slotFlags, batch);
        batch = next;
    }
    glEnable(GL_NORMALIZE);
}
