#pragma once

class BasicModelBase;
class ModelManager;
class ParticleManager;

// How the particle manager makes the particle classes, which live in the scene above render: new
// systems and groups, and copies of them. The scene's implementation is given to the manager where
// the window's managers are made. Main thread only.
class ParticleFactory
{
public:
    // A new, empty particle system (kind 82) drawn with the models of models, copied through
    // particles when asked for a copy; the caller owns it.
    virtual BasicModelBase* CreateSystem(ModelManager* models, ParticleManager* particles = nullptr) = 0;
    // A new, empty particle group (kind 146) whose members go back to particles when it is deleted.
    virtual BasicModelBase* CreateGroup(ModelManager* models, ParticleManager& particles) = 0;
    // A new system with the definition of source, a system; the caller owns it.
    virtual BasicModelBase* CopySystem(const BasicModelBase& source, ModelManager* models,
                                       ParticleManager* particles = nullptr) = 0;
    // A new group copied from source, a group: its systems are copied and registered unshared in
    // particles. The caller owns it.
    virtual BasicModelBase* CopyGroup(const BasicModelBase& source, ModelManager* models,
                                      ParticleManager& particles) = 0;

protected:
    ParticleFactory() = default;
    ~ParticleFactory() = default;
    ParticleFactory(const ParticleFactory&) = delete;
    ParticleFactory& operator=(const ParticleFactory&) = delete;
};
