/*
 * Supplies the default behaviour of a particle model, so that a derived class overrides just what
 * it supports. Most defaults do nothing or answer false, null or 0. The exceptions are the
 * emission switch, kept in m_emitting, and Duplicate, which either shares the object or asks the
 * particle manager for a copy.
 */
#include "libvorrel/scene/particles/ParticleInterface.h"

#include "libvorrel/render/ParticleManager.h"

void ParticleInterface::Advance(int)
{
}

// Without copy the caller gets this same object with one more reference, so later changes show for
// all its holders. A real copy needs the manager and is null without one.
ParticleInterface* ParticleInterface::Duplicate(bool copy)
{
    if (copy) {
        if (!m_particleManager)
            return nullptr;
        // The manager copies systems and groups alike and only ever into one of the two classes.
        return static_cast<ParticleInterface*>(m_particleManager->CopyParticle(this, true));
    }
    SetRefCount(GetRefCount() + 1);
    return this;
}

void ParticleInterface::StopEmission()
{
    // An override that wants this flag kept must call the base method, as ParticleGrBase does.
    m_emitting = false;
}

void ParticleInterface::ResumeEmission()
{
    m_emitting = true;
}

bool ParticleInterface::IsCycling() const
{
    return false;
}

bool ParticleInterface::IsRespawning() const
{
    return false;
}

void ParticleInterface::SetFieldSource(ParticleFieldSource*)
{
}

void ParticleInterface::SetPhysicsScene(UScene*)
{
}

void ParticleInterface::SetEmitterMatrix(const Matrix4*)
{
}

void ParticleInterface::SetWorldMatrix(const Matrix4*)
{
}

void ParticleInterface::MultiplyWorldMatrix(const Matrix4*)
{
}

void ParticleInterface::MultiplyEmitterMatrix(const Matrix4*)
{
}

const Matrix4* ParticleInterface::GetWorldMatrix() const
{
    return nullptr;
}

const Matrix4* ParticleInterface::GetEmitterMatrix() const
{
    return nullptr;
}

bool ParticleInterface::IsFinite() const
{
    return false;
}

bool ParticleInterface::IsPhysical() const
{
    return false;
}

void ParticleInterface::PreRun()
{
}

// A model that does not override this never ends, and a group holding it does not finish either.
bool ParticleInterface::IsFinished() const
{
    return false;
}

void ParticleInterface::ComputeLifetimeBoundingBox()
{
}

void ParticleInterface::Hook()
{
}

void ParticleInterface::Reset()
{
}

void ParticleInterface::Start()
{
}

void ParticleInterface::Step(int, bool)
{
}

void ParticleInterface::SetDuration(int)
{
}

bool ParticleInterface::RecomputeBoundingBox()
{
    return false;
}

int ParticleInterface::SyncFromPhysics()
{
    return 0;
}

bool ParticleInterface::WantsFullFrameTime() const
{
    return false;
}

int ParticleInterface::CollectMaterials(std::vector<int>&)
{
    return 0;
}

int ParticleInterface::SaveState(MDSOutStream&)
{
    return 0;
}

// Reads nothing, matching SaveState, which writes nothing. Override both together, or the reader
// loses its place in the record.
int ParticleInterface::LoadState(Loader&)
{
    return 0;
}
