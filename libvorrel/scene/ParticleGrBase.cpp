/*
 * Makes particle systems and groups for the particle manager and keeps a group's members until the
 * group goes. The factory gives each new object its model manager through the constructor and its
 * particle manager right afterwards. Copying a group builds a new system per member instead of
 * sharing the old ones. The group's destructor returns members through the particle manager, so
 * that pointer must be set before members are added.
 */
#include "libvorrel/scene/ParticleGrBase.h"

#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/scene/ParticleBase.h"

namespace {
const float BOX_HALF_SIZE = 10.0f;

class SceneParticleFactory final : public ParticleFactory
{
public:
    BasicModelBase* CreateSystem(ModelManager* models, ParticleManager* particles) override
    {
        auto* system = new ParticleBase(models);
        system->SetParticleManager(particles);
        return system;
    }

    BasicModelBase* CreateGroup(ModelManager* models, ParticleManager& particles) override
    {
        auto* group = new ParticleGrBase(models);
        group->SetParticleManager(&particles);
        return group;
    }

    BasicModelBase* CopySystem(const BasicModelBase& source, ModelManager* models, ParticleManager* particles) override
    {
        auto* system = new ParticleBase(models);
        system->SetParticleManager(particles);
        // The cast is unchecked: the source must really be a ParticleBase, as the group copy below
        // needs a ParticleGrBase.
        system->CopyDefinition(static_cast<const ParticleBase&>(source));
        return system;
    }

    BasicModelBase* CopyGroup(const BasicModelBase& source, ModelManager* models, ParticleManager& particles) override
    {
        auto* group = new ParticleGrBase(models);
        // CopyFrom sets the particle manager itself, so no separate call is needed.
        group->CopyFrom(static_cast<const ParticleGrBase&>(source), particles);
        return group;
    }
};
}

ParticleFactory& GetParticleFactory()
{
    // Built on the first call and shared by later ones.
    static SceneParticleFactory factory;
    return factory;
}

ParticleGrBase::ParticleGrBase(ModelManager* owner) : ParticleInterface(owner, KIND_PARTICLE_GROUP)
{
    m_box.max.Set(BOX_HALF_SIZE, BOX_HALF_SIZE, BOX_HALF_SIZE);
    m_box.min.Set(-BOX_HALF_SIZE, -BOX_HALF_SIZE, -BOX_HALF_SIZE);
}

ParticleGrBase::~ParticleGrBase()
{
    for (ParticleMember& member : m_members)
        if (m_particleManager)
            m_particleManager->ReleaseParticle(member.system);
}

void ParticleGrBase::AddMember(BasicModelBase* system, const Matrix4* transform, int startTime)
{
    ParticleMember member;
    member.system = system;
    if (transform) {
        // The group keeps its own copy, so the caller's matrix may go away after the call.
        member.transform = std::make_unique<Matrix4>(*transform);
        member.hasTransform = true;
    }
    member.startTime = startTime;
    m_members.push_back(std::move(member));
}

void ParticleGrBase::CopyFrom(const ParticleGrBase& other, ParticleManager& particles)
{
    m_particleManager = &particles;
    for (const ParticleMember& source : other.m_members) {
        // Only particle systems are copied: a group's copy is made of systems.
        if (!source.system || source.system->GetKind() != KIND_PARTICLE)
            continue;
        auto* system = new ParticleBase(m_manager);
        system->SetParticleManager(&particles);
        system->SetName(source.system->GetName());
        system->CopyDefinition(*static_cast<const ParticleBase*>(source.system));
        // Registered before it joins the group, since the group's destructor will release it
        // through this same manager.
        particles.AddUnshared(system);
        AddMember(system, source.hasTransform ? source.transform.get() : nullptr, source.startTime);
    }
    m_box = other.m_box;
}
