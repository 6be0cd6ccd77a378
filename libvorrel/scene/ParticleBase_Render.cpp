#include "libvorrel/scene/ParticleBase.h"

// Drawing resources of the quads. For now the system keeps no drawing arrays or buffers and collects
// no materials.

void ParticleBase::CreateBuffers()
{
    m_texCoords.clear();
    m_vertices.clear();
    m_indices.clear();
}

int ParticleBase::CollectMaterials(std::vector<int>&)
{
    return 0;
}
