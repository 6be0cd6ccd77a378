// Groups for meshes that bring their own lightmap coordinates: every primitive group of such a mesh
// becomes one group placed where its second texture coordinates lie in the lightmap texture that
// the mesh's material already names. Nothing is cut, projected or packed.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <algorithm>
#include <cmath>

void LightMapBase::CalculateFromMaterialLightmaps()
{
    ReleaseGroups();
    if (std::none_of(meshes.begin(), meshes.end(), [](const LightmapMeshEntry& e) { return e.mesh != nullptr; }))
        return;

    MaterialManager* manager = MaterialsInUse();
    TextureManager* textures = manager ? manager->GetTextureManager() : nullptr;
    std::vector<int32_t> distinct;                       // texture manager ids, in order of first use
    std::vector<int32_t> entryTexture(meshes.size(), -1);   // per entry: its id's place in distinct
    for (size_t e = 0; e < meshes.size(); ++e) {
        const LightmapMeshEntry& entry = meshes[e];
        if (entry.casterOnly || !entry.mesh)
            continue;
        int width = 0, height = 0;
        if (manager && textures && manager->IsValid(entry.material)) {
            Material material(textures);
            if (manager->GetMaterial(material, entry.material) && material.lightmapStage >= 0) {
                const int32_t id = manager->GetTextureIndex(entry.material, material.lightmapStage);
                auto at = std::find(distinct.begin(), distinct.end(), id);
                if (at == distinct.end())
                    at = distinct.insert(distinct.end(), id);
                entryTexture[e] = static_cast<int32_t>(at - distinct.begin());
                if (const TextureEntry* texture = id >= 0 ? textures->GetEntry(id) : nullptr) {
                    width = texture->width;
                    height = texture->height;
                }
            }
        }

        // Groups only for a mesh whose material names a lightmap and that carries coordinates into it.
        const MeshBase& mesh = *entry.mesh;
        if (entryTexture[e] < 0 || !mesh.HasVertexComponent(VC_TEX1, 2))
            continue;
        const int offset = mesh.GetComponentOffset(VC_TEX1);
        const int vertexCount = mesh.GetVertexCount();
        for (int g = 0; g < mesh.GetGroupCount(); ++g) {
            const PrimitiveGroup& indices = mesh.GetGroup(g);
            auto group = std::make_unique<LightmapGroup>();
            group->mesh = static_cast<int32_t>(e);
            group->faceSet = g;
            group->planar = 1;
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            float minU = 1.0f, minV = 1.0f, maxU = 0.0f, maxV = 0.0f;
            bool first = true;
            for (int i = 0; i < indices.count; ++i) {
                const uint32_t index = indices.GetIndex(i);
                if (index >= static_cast<uint32_t>(vertexCount))
                    continue;   // a broken index list names no vertex
                const float* vertex = mesh.GetVertex(static_cast<int>(index));
                Vector3 p(vertex[0], vertex[1], vertex[2]);
                if (entry.transform)
                    entry.transform->TransformPoint(Vector3(vertex[0], vertex[1], vertex[2]), p);
                const float c[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = first ? c[k] : std::min(lo[k], c[k]);
                    hi[k] = first ? c[k] : std::max(hi[k], c[k]);
                }
                first = false;
                const float* uv = vertex + offset;
                minU = std::min(minU, uv[0]);
                maxU = std::max(maxU, uv[0]);
                minV = std::min(minV, uv[1]);
                maxV = std::max(maxV, uv[1]);
            }
            group->minU = minU;
            group->minV = minV;
            group->PlaceFromCoordinates(minU, minV, maxU, maxV, width, height, lo, hi);
            groups.push_back(std::move(group));
        }
    }

    BuildMeshRecords();
    meshInputs.resize(meshes.size());   // empty working arrays: the bake looks them up by entry
    for (size_t e = 0; e < meshes.size(); ++e)
        if (meshToLightmap[e] >= 0)
            lightmapMeshes[static_cast<size_t>(meshToLightmap[e])].textureIndex = entryTexture[e];

    if (profiles.empty())
        SelectProfile("");
    std::vector<int32_t>& ids = profiles[static_cast<size_t>(currentProfile)].textureIds;
    ids = distinct;
    if (textures)
        for (int32_t id : ids)
            if (id >= 0)
                textures->AddRef(id);
    textureCount = static_cast<int32_t>(ids.size());
    prepared = 1;
}

namespace {

// A coordinate times a texture edge, converted toward zero. Coordinates come from mesh files and
// may lie anywhere: the result is held inside the texture.
int32_t ToTexel(float t, int size)
{
    if (!std::isfinite(t) || size <= 0)
        return 0;
    return static_cast<int32_t>(std::clamp(t * static_cast<float>(size), 0.0f, static_cast<float>(size)));
}

}  // namespace

void LightmapGroup::PlaceFromCoordinates(float minU, float minV, float maxU, float maxV, int width, int height,
                                         const float lo[3], const float hi[3])
{
    x = ToTexel(minU, width);
    y = ToTexel(minV, height);
    this->width = std::max(ToTexel(maxU, width) - x + 1, 1);
    this->height = std::max(ToTexel(maxV, height) - y + 1, 1);
    area = this->width * this->height;
    float diagonal = 0.0f;
    for (int k = 0; k < 3; ++k) {
        boxMin[k] = lo[k];
        boxMax[k] = hi[k];
        diagonal += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    radius = std::sqrt(diagonal) * 0.5f;
}
