#include "libvorrel/scene/ParticleBase.h"

// Particles of this system stand still: forces, contacts and physics bodies act through these
// operations once they are given their bodies.

void ParticleBase::MoveParticle(int, int)
{
}

void ParticleBase::CreateParticlePhysics(int i)
{
    m_particles[i].body = nullptr;
    m_particles[i].geometry = nullptr;
}

void ParticleBase::ReleaseParticlePhysics(int i)
{
    m_particles[i].body = nullptr;
    m_particles[i].geometry = nullptr;
}

void ParticleBase::AddNamedFields()
{
}

int ParticleBase::SyncFromPhysics()
{
    return 0;
}
