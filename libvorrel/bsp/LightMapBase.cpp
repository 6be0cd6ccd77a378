#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/core/math/PerlinNoise.h"
#include "libvorrel/render/images/LightMapTextures.h"

#include <cstdio>
#include <cstring>

LightMapBase::LightMapBase(float worldScale_, int quality_, int colorMode_, int density, int supersample_,
                           int maxTextureSize_, uint8_t cpuBake_)
    : quality(quality_), worldScale(worldScale_), colorMode(colorMode_), cpuBake(cpuBake_)
{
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

LightMapBase::~LightMapBase()
{
    ReleaseTexelBuffers();
    ReleaseGroups();
    ClearLights(1);
}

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
            const int w = image ? image->width : 0;
            const int h = image ? image->height : 0;
            profile.textureIds.push_back(CreateLightmapImage(
                FormatTextureName(w, h, name, static_cast<int>(k)).c_str(), w, h));
        }
    }
    profiles.push_back(std::move(profile));
    currentProfile = static_cast<int32_t>(profiles.size()) - 1;
}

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

LightmapImage* LightMapBase::GetImage(int textureId)
{
    if (textureId < 0 || textureId >= static_cast<int>(lightmapImages.size()))
        return nullptr;
    return &lightmapImages[textureId];
}
