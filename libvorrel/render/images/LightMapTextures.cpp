/*
 * Maps a mesh to its lightmap slot, then the slot to a texture index in the current profile's
 * list, range-checking each index first.
 */
#include "libvorrel/render/images/LightMapTextures.h"

int GetLightmapTexture(const LightMapTextures& lightmaps, int meshIndex)
{
    if (meshIndex < 0 || meshIndex >= static_cast<int>(lightmaps.meshSlots.size()))
        return -1;
    const int slot = lightmaps.meshSlots[meshIndex];
    if (slot == -1)
        return -1;
    // A negative profile turns into a huge unsigned number, so one comparison rejects both ends.
    const unsigned profile = static_cast<unsigned>(lightmaps.currentProfile);
    if (profile >= lightmaps.profileTextures.size())
        return -1;
    const std::vector<int>& textures = lightmaps.profileTextures[profile];
    if (slot < 0 || slot >= static_cast<int>(textures.size()))
        return -1;
    return textures[slot];
}
