#include "libvorrel/scene/ParticleBase.h"

// The quads' drawing arrays and buffers are made with the drawing code; until then the system keeps
// none and collects no materials.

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
