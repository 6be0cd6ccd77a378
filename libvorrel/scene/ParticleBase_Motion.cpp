#include "libvorrel/scene/ParticleBase.h"

// Motion of the particles: the step's forces, contacts and physics bodies. For now the particles
// keep their birth position and have no physics body.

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
