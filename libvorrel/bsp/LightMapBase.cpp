/*
 * Holds the parts of the lightmap calculator that manage ownership and lookup, while the cutting,
 * packing and lighting steps are only called or declared elsewhere. Input meshes enter through
 * AddMesh and leave through ReleaseMeshes, and both clear `prepared` because the entry list has
 * changed. Lightmap pixels stay in `lightmapImages`, where a texture id is an index. A mesh record
 * stores only a position within a profile, so switching `currentProfile` redirects every record to
 * another set of images. GetManagerTexture copies such an image into a texture manager for
 * drawing, and the destructor gives those textures back.
 */
#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/PerlinNoise.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/LightMapTextures.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Any quality outside 0..2, negative ones included, takes the three passed values unchecked. With
// `cpuBake` zero the constructor registers the GPU effects, so a GL context must already be
// current.
LightMapBase::LightMapBase(float worldScale_, int quality_, int colorMode_, int density, int supersample_,
                           int maxTextureSize_, uint8_t cpuBake_)
    : quality(quality_), worldScale(worldScale_), colorMode(colorMode_), cpuBake(cpuBake_)
{
    // Columns are texel density, supersample and maximum texture size: quality 1 gives 6, 3 and
    // 512.
    static const int presets[3][3] = {{2, 1, 256}, {6, 3, 512}, {12, 3, 1024}};
    if (quality_ >= 0 && quality_ < 3) {
        texelDensity = presets[quality_][0];
        supersample = presets[quality_][1];
        maxTextureSize = presets[quality_][2];
    } else {
        texelDensity = density;
        supersample = supersample_;
        maxTextureSize = maxTextureSize_;
    }
    nameFormat = "%s-%s_%d.tga";
    if (!cpuBake)
        RegisterBakeEffects();
}

// The borrowed managers must outlive the calculator, since mesh, material and texture references
// are returned to them here.
LightMapBase::~LightMapBase()
{
    ReleaseMeshes();
    ReleaseTexelBuffers();
    ReleaseGroups();
    ClearLights(1);
    if (managerTextureOwner)
        for (int32_t texture : managerTextures)
            if (texture >= 0)
                managerTextureOwner->ReleaseTexture(texture, false);
}

MaterialManager* LightMapBase::MaterialsInUse() const
{
    return materials ? materials : SceneResources::Get().materials;
}

// Material ids of 0 or below take no reference, and ReleaseMeshes applies the same test, which
// keeps the counts balanced. `materials` must therefore not change while entries exist, or the
// release would go to another manager.
void LightMapBase::AddMesh(MeshBase* mesh, const olk::CAString& name, int nodeIndex, int material,
                           const Matrix4* transform, uint8_t casterOnly, uint8_t flipWinding)
{
    if (MaterialManager* manager = MaterialsInUse(); manager && material > 0)
        manager->AddRef(material);
    LightmapMeshEntry entry;
    entry.mesh = mesh;
    entry.name = name;
    entry.nodeIndex = nodeIndex;
    entry.material = material;
    if (transform) {
        entry.transform = std::make_unique<Matrix4>(*transform);
        entry.inverseTransform = std::make_unique<Matrix4>();
        Matrix4Invert(*transform, *entry.inverseTransform);
    }
    entry.casterOnly = casterOnly;
    entry.flipWinding = flipWinding;
    meshes.push_back(std::move(entry));
    prepared = 0;
}

void LightMapBase::ReleaseMeshes()
{
    MeshManager* meshManager = SceneResources::Get().meshes;
    MaterialManager* manager = MaterialsInUse();
    for (LightmapMeshEntry& entry : meshes) {
        entry.transform.reset();
        entry.inverseTransform.reset();
        if (entry.mesh && meshManager)
            meshManager->ReleaseMesh(entry.mesh, false);
        entry.mesh = nullptr;
        if (entry.material > 0 && manager)
            manager->Release(entry.material, false);
    }
    meshes.clear();
    prepared = 0;
}

void LightMapBase::Finish(int freeLights)
{
    ReleaseMeshes();
    ClearLights(freeLights);
}

// Counts capacities rather than sizes, since reserved memory is held too. The sum is capped at
// UINT32_MAX because the report takes 32-bit amounts.
void LightMapBase::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(LightMapBase)), "LightMapBase");
    size_t allocated = lightmapMeshes.capacity() * sizeof(LightmapMeshRecord) + baseName.capacity();
    for (const LightmapMeshRecord& record : lightmapMeshes)
        allocated += record.texCoords.capacity() * sizeof(float);
    report.Add(uint32_t(std::min<size_t>(allocated, UINT32_MAX)), "LightMapAlloc");
    if (noise) {
        MemoryUsageReport noiseReport;
        noise->ReportMemory(noiseReport);
        report.Merge(noiseReport);
    }
}

int LightMapBase::GetManagerTexture(int textureId, TextureManager& manager)
{
    const LightmapImage* image = GetImage(textureId);
    if (!image || image->width <= 0 || image->height <= 0)
        return -1;
    // The stored ids mean something only in the manager that issued them, so the first manager
    // asked stays the only one served.
    if (managerTextureOwner && managerTextureOwner != &manager)
        return -1;
    managerTextureOwner = &manager;
    // New slots start at -1, not 0, because 0 counts as a valid texture id here and in the
    // destructor.
    if (managerTextures.size() < lightmapImages.size())
        managerTextures.resize(lightmapImages.size(), -1);
    int32_t& texture = managerTextures[size_t(textureId)];
    if (texture < 0) {
        static const int formats[4] = {0, 0x8040, 0x8057, 0x8051};   // LUMINANCE8, RGB5_A1, RGB8
        TextureCreateDesc desc;
        desc.name = image->name.c_str();
        desc.width = image->width;
        desc.height = image->height;
        desc.internalFormat = formats[std::clamp(image->bytesPerTexel, 1, 3)];
        desc.keepMode = 0;   // mutable: a later bake is copied in again
        desc.mipmaps = false;
        texture = manager.CreateTexture(desc);
        if (texture < 0)
            return -1;
    }
    RawImageBase* target = manager.GetTextureImage(texture);
    uint8_t* data = target ? target->GetLevelData(0) : nullptr;
    // A target of another size or depth would make the row copy overrun or misplace texels, so the
    // id is returned with its pixels untouched.
    if (!data || target->GetLevelWidth(0) != image->width || target->GetLevelHeight(0) != image->height ||
        target->GetBitsPerPixel() != image->bytesPerTexel * 8)
        return texture;
    const size_t rowBytes = size_t(image->width) * size_t(image->bytesPerTexel);
    // Rows may be padded in the target but are packed in the image: 256 texels of 3 bytes are 768
    // bytes, copied to wherever the target's next row starts.
    const size_t stride = target->GetRowSize() > 0 ? size_t(target->GetRowSize()) : rowBytes;
    for (int y = 0; y < image->height; ++y)
        std::memcpy(data + size_t(y) * stride, image->pixels.data() + size_t(y) * rowBytes, rowBytes);
    manager.Invalidate(texture);
    return texture;
}

// Names match exactly, including case. A new profile gets its own images, sized like those of the
// first profile and in the same order, so that a record's `textureIndex` fits every profile.
void LightMapBase::SelectProfile(const char* name)
{
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (std::strcmp(profiles[i].name.c_str(), name) == 0) {
            currentProfile = static_cast<int32_t>(i);
            return;
        }
    }
    LightmapProfile profile;
    profile.name = name;
    if (!profiles.empty()) {
        const std::vector<int32_t> first = profiles[0].textureIds;
        for (size_t k = 0; k < first.size(); ++k) {
            const LightmapImage* image = GetImage(first[k]);
            // Width and height are read out before CreateLightmapImage, which may grow
            // `lightmapImages` and leave `image` dangling. A missing image still yields a 0 x 0
            // entry, keeping later positions aligned.
            const int w = image ? image->width : 0;
            const int h = image ? image->height : 0;
            profile.textureIds.push_back(CreateLightmapImage(
                FormatTextureName(w, h, name, static_cast<int>(k)).c_str(), w, h));
        }
    }
    profiles.push_back(std::move(profile));
    currentProfile = static_cast<int32_t>(profiles.size()) - 1;
}

// Goes from record to position to id: with `textureIndex` 1 and profile ids {4, 5} the result is
// 5.
int LightMapBase::GetTextureId(int record) const
{
    if (record < 0 || record >= static_cast<int>(lightmapMeshes.size()))
        return -1;
    const int index = lightmapMeshes[record].textureIndex;
    if (index < 0 || currentProfile < 0 || currentProfile >= static_cast<int>(profiles.size()))
        return -1;
    const std::vector<int32_t>& ids = profiles[currentProfile].textureIds;
    return index < static_cast<int>(ids.size()) ? ids[index] : -1;
}

// The pointer refers into the vector and is valid only until `lightmapImages` next grows.
LightmapImage* LightMapBase::GetImage(int textureId)
{
    if (textureId < 0 || textureId >= static_cast<int>(lightmapImages.size()))
        return nullptr;
    return &lightmapImages[textureId];
}
