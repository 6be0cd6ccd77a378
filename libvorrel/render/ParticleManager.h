#pragma once

// The OpenGL window's cache of particle systems and groups read from PARTICLE and PARTICLEGR files,
// shared by file name (case-sensitive) and counted by reference. Unshared systems (copies, group
// members) are deleted on their one release. The manager owns every system in its lists and deletes
// them with itself. Systems are models of the ModelManager given at creation; the particle classes
// themselves are made by the ParticleFactory given with it. Main thread only.

#include "libvorrel/render/model/BasicModelBase.h"

#include <cstdint>
#include <memory>
#include <vector>

class Loader;
class MemoryUsageReport;
class ModelManager;
class ParticleFactory;

class ParticleManager
{
public:
    static constexpr uint32_t SLOTS = 100;
    static constexpr uint32_t SLOTS_STEP = 10;

    // Without a factory nothing can be made or copied: those calls give nullptr.
    ParticleManager(ModelManager* models, ParticleFactory* factory);
    virtual ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // A system or group for the file's header or first keyword (PARTICLE or PARTICLEGR), named
    // fileName and registered with count 1; nullptr for anything else and when the record cannot be
    // read (nothing is registered then).
    virtual BasicModelBase* CreateFromLoader(Loader& loader, const char* fileName, bool unshared);
    // A new system (kind 82) or group (kind 146) copied from source; nullptr for other kinds.
    virtual BasicModelBase* CopyParticle(BasicModelBase* source, bool unshared);
    virtual void ReportMemory(MemoryUsageReport& report) const;

    BasicModelBase* LoadParticle(const char* fileName, bool unshared, bool copyShared);
    // True when the manager holds the system; the caller's pointer is cleared when the system was
    // deleted. An unshared system must have exactly one reference: anything else is a fatal report.
    bool ReleaseParticle(BasicModelBase*& system);
    template <class T>
    bool ReleaseParticle(T*& system)
    {
        BasicModelBase* base = system;
        const bool result = ReleaseParticle(base);
        if (!base)
            system = nullptr;
        return result;
    }
    void AddUnshared(BasicModelBase* system);   // registers with count 1; the manager owns it

    ModelManager* GetModelManager() const { return m_models; }
    ParticleFactory* GetFactory() const { return m_factory; }
    int GetSharedCount() const { return static_cast<int>(m_shared.size()); }
    int GetUnsharedCount() const { return static_cast<int>(m_unshared.size()); }

private:
    using SystemPtr = std::unique_ptr<BasicModelBase>;

    BasicModelBase* Register(SystemPtr system, bool unshared);
    BasicModelBase* FindShared(const char* name) const;

    ModelManager* m_models;       // not owned
    ParticleFactory* m_factory;   // not owned
    std::vector<SystemPtr> m_shared;
    std::vector<SystemPtr> m_unshared;
    uint32_t m_sharedSlots = SLOTS;
    uint32_t m_unsharedSlots = SLOTS;
};
