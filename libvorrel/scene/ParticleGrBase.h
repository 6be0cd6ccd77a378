#pragma once

// A particle group as a model of the ModelManager (kind 146): member particle systems, each with an
// optional placement inside the group, answering the same interface as one system. Members hold one
// reference of the particle manager and are given back to it when the group is destroyed. Main
// thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/ParticleInterface.h"

#include <memory>
#include <vector>

class ParticleFactory;

struct ParticleMember
{
    BasicModelBase* system = nullptr;   // a particle system or group, one particle-manager reference
    std::unique_ptr<Matrix4> transform;
    bool hasTransform = false;
    int startTime = 0;                  // group time in ms at which the member starts
};

class ParticleGrBase : public ParticleInterface
{
public:
    explicit ParticleGrBase(ModelManager* owner);
    ~ParticleGrBase() override;

    BasicModelBase* Clone(bool deep) const override { (void)deep; return nullptr; }

    // For every particle-system member of the other group, a new system named like it, filled with
    // its definition and registered unshared in particles, with a copy of its placement; then the
    // box. particles also receives the members when this group is destroyed.
    void CopyFrom(const ParticleGrBase& other, ParticleManager& particles);

    // Appends a member whose reference passes to the group.
    void AddMember(BasicModelBase* system, const Matrix4* transform, int startTime);
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    const ParticleMember& GetMember(int i) const { return m_members[i]; }

private:
    std::vector<ParticleMember> m_members;
};

// The factory through which the particle manager makes ParticleBase systems and ParticleGrBase groups.
ParticleFactory& GetParticleFactory();
