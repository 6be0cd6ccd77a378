#pragma once

// The part of a lightmap calculator's results that a model's lightmap lookup reads: for each mesh
// the slot of its lightmap (-1 for none), and for each lightmap profile the texture index of every
// slot. The calculator fills and owns the record; the lookup only reads it.

#include <vector>

struct LightMapTextures
{
    std::vector<int> meshSlots;                   // per mesh: lightmap slot, -1 for none
    std::vector<std::vector<int>> profileTextures;   // per profile: texture index per slot
    int currentProfile = 0;
};

// The texture index of the mesh's lightmap in the current profile; -1 when the mesh has no
// lightmap, the mesh, the profile or the slot is out of range.
int GetLightmapTexture(const LightMapTextures& lightmaps, int meshIndex);
