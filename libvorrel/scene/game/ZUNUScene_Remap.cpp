/*
 * Applies a view mapping to particle systems and replaces the ground-blend shader effect with a
 * fixed-function texture combiner. The particle part is reached from RemapWalker and descends
 * through nested groups. The ground part walks the optimized meshes by bucket, gives each affected
 * mesh a derived material, and writes its blend weight into the vertex colour alpha that the
 * combiner reads. Material and vertex data have to change together, since each is useless without
 * the other.
 */
#include "libvorrel/scene/game/ZUNUScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <vector>

// --- particle systems ----------------------------------------------------------------------------

void ZUNUScene::RemapParticleMaterials(ParticleInterface* system, SceneNode* node, Mapping mapping)
{
    if (!system || !mapping)
        return;
    // The kind decides the cast, so a system of another kind is left untouched.
    if (system->GetKind() == BasicModelBase::KIND_PARTICLE) {
        auto* particles = static_cast<ParticleBase*>(system);
        for (int i = 0; i < particles->GetMaterialCount(); ++i) {
            const int materialId = particles->GetMaterialId(i);
            const int mapped = (this->*mapping)(materialId, node);
            // Replacing by index keeps the number of materials the same, so the loop can go on
            // over the live list.
            if (mapped != materialId)
                particles->ReplaceMaterial(i, mapped);
        }
    } else if (system->GetKind() == BasicModelBase::KIND_PARTICLE_GROUP) {
        // A member may be a group itself: its systems are mapped the same way.
        auto* group = static_cast<ParticleGrBase*>(system);
        for (int i = 0; i < group->GetMemberCount(); ++i) {
            BasicModelBase* member = group->GetMemberSystem(i);
            // The member arrives as a BasicModelBase, and the test admits just the two kinds that
            // may be cast to ParticleInterface. The recursion ends at plain particle systems.
            if (member && (member->GetKind() == BasicModelBase::KIND_PARTICLE ||
                           member->GetKind() == BasicModelBase::KIND_PARTICLE_GROUP))
                RemapParticleMaterials(static_cast<ParticleInterface*>(member), node, mapping);
        }
    }
}

// --- the fixed-function ground blend -------------------------------------------------------------

void ZUNUScene::ApplyGroundBlend()
{
    if (!m_buckets || !m_materials || !m_programs)
        return;
    const int groundEffect = m_programs->GetEffectId("ground_blend3_ga");
    if (groundEffect < 0)
        return;
    // The blend weight of each vertex: a one-float generic vertex attribute.
    const int koef = m_programs->FindParameter("koef", PS_VERT_ATTRIB_GENERIC, PT_FLOAT, 1);
    // A mesh moved into a later bucket comes round again: it is changed once.
    std::vector<bool> done(m_optimizedMeshes.size(), false);
    // Buckets are walked from the last position down, as in RemapMaterials, because a changed mesh
    // leaves its bucket during the loop.
    for (int bucket = 0; bucket < m_bucketCount; ++bucket) {
        for (size_t position = m_buckets[bucket].size(); position-- > 0;) {
            if (position >= m_buckets[bucket].size())
                continue;
            const int index = m_buckets[bucket][position];
            if (index < 0 || size_t(index) >= m_optimizedMeshes.size() || done[size_t(index)])
                continue;
            // The reference is used again after MoveMeshToBucket, so that call must not resize
            // m_optimizedMeshes.
            OptimizedMeshEntry& entry = m_optimizedMeshes[size_t(index)];
            const int materialId = entry.materialId;
            if (materialId <= 0 || !m_materials->HasEffect(materialId, groundEffect, true))
                continue;
            Material copy(m_textures);
            // A material without a stage has no texture to blend.
            if (!m_materials->GetMaterial(copy, materialId) || copy.stageCount < 1)
                continue;
            // The first stage blends the texture with the vertex colour by the colour's alpha:
            // previous × alpha + texture × (1 − alpha).
            TextureDesc& stage = copy.Stage(0);
            stage.envMode = TextureDesc::COMBINE;
            stage.combiner = std::make_unique<TexCombiner>();
            // Interpolation computes source 0 × source 2 + source 1 × (1 − source 2). With a koef
            // of 0.25 the alpha written below is 0.75, so the result is 0.75 × white + 0.25 ×
            // texture.
            stage.combiner->combineRgb = GL_INTERPOLATE;
            stage.combiner->sourceRgb[0] = GL_PREVIOUS;
            stage.combiner->sourceRgb[1] = GL_TEXTURE;
            stage.combiner->sourceRgb[2] = GL_PREVIOUS;
            stage.combiner->operandRgb[0] = GL_SRC_COLOR;
            stage.combiner->operandRgb[1] = GL_SRC_COLOR;
            stage.combiner->operandRgb[2] = GL_SRC_ALPHA;
            copy.flags |= 3;   // the mesh supplies vertex colours
            const int blended = m_materials->CreateMaterial(copy, false);
            done[size_t(index)] = true;
            // The mesh is already marked as done, so a failed creation is not tried again and its
            // vertices stay as they were.
            if (blended < 0)
                continue;
            MoveMeshToBucket(bucket, int(position), blended);

            MeshBase* mesh = entry.mesh;
            if (!mesh)
                continue;
            if (!mesh->HasVertexComponent(VC_COLOUR, 0)) {
                // The present layout is copied first so that the other components keep their
                // sizes, and only the colour grows to four floats.
                int layout[VC_COUNT];
                for (int c = 0; c < VC_COUNT; ++c)
                    layout[c] = mesh->GetVertexTypeCount(c);
                layout[VC_COLOUR] = 4;
                mesh->SetVertexType(layout);
            }
            // Read after SetVertexType, because a new layout can move the colour.
            const int colour = mesh->GetComponentOffset(VC_COLOUR);
            const int colourFloats = mesh->GetVertexTypeCount(VC_COLOUR);
            for (int v = 0; v < mesh->GetVertexCount(); ++v) {
                const float* weight = koef >= 0 ? mesh->GetGenericAttribPtr(v, koef) : nullptr;
                // Without a koef attribute the weight counts as 0, so alpha is 1 and the white
                // vertex colour covers the texture.
                const float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f - (weight ? weight[0] : 0.0f)};
                float* target = mesh->GetVertex(v) + colour;
                // A mesh that already had a three-float colour gets only the white; the bound
                // keeps alpha from running into the next component.
                for (int k = 0; k < colourFloats && k < 4; ++k)
                    target[k] = rgba[k];
            }
            // The loop above changed the vertices in memory, so the buffer is uploaded once per
            // mesh after it.
            mesh->UploadVertexBuffer();
        }
    }
    RebuildBucketOrder();
}
