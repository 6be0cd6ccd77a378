#include "libvorrel/render/ParticleManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/ParticleBase.h"
#include "libvorrel/scene/ParticleGrBase.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {
enum
{
    KW_PARTICLE = 1,
    KW_PARTICLEGR = 2,
};

KeywordTable& Keywords()
{
    static KeywordTable table = {{KW_PARTICLE, "PARTICLE"}, {KW_PARTICLEGR, "PARTICLEGR"}};
    return table;
}

// The type word of a structured-stream header "#!TXT#TYPE#": without the six-character mark and
// the closing character; empty for no header or a short one.
std::string HeaderType(const char* header)
{
    if (!header)
        return std::string();
    const size_t length = std::strlen(header);
    if (length <= 7)
        return std::string();
    return std::string(header + 6, length - 7);
}

bool Contains(const std::vector<BasicModelBase*>& list, const BasicModelBase* system)
{
    return std::find(list.begin(), list.end(), system) != list.end();
}
}

ParticleManager::ParticleManager(ModelManager* models) : m_models(models)
{
}

ParticleManager::~ParticleManager()
{
    // A group gives its members back while it is deleted: take the lists first, so that those
    // releases find nothing and every system is deleted once, here.
    std::vector<BasicModelBase*> shared;
    std::vector<BasicModelBase*> unshared;
    shared.swap(m_shared);
    unshared.swap(m_unshared);
    for (BasicModelBase* system : shared)
        delete system;
    for (BasicModelBase* system : unshared)
        delete system;
}

void ParticleManager::Register(BasicModelBase* system, bool unshared)
{
    if (unshared) {
        if (m_unshared.size() >= m_unsharedSlots)
            m_unsharedSlots += SLOTS_STEP;
        m_unshared.push_back(system);
    } else {
        if (m_shared.size() >= m_sharedSlots)
            m_sharedSlots += SLOTS_STEP;
        m_shared.push_back(system);
    }
    system->SetRefCount(1);
}

BasicModelBase* ParticleManager::FindShared(const char* name) const
{
    const char* wanted = name ? name : "";
    for (BasicModelBase* system : m_shared)
        if (system->GetName() && std::strcmp(system->GetName(), wanted) == 0)
            return system;
    return nullptr;
}

BasicModelBase* ParticleManager::CreateFromLoader(Loader& loader, const char* fileName, bool unshared)
{
    std::string type = HeaderType(loader.LastWord());
    if (type != "PARTICLE" && type != "PARTICLEGR") {
        loader.SetKeywordTable(Keywords());
        const int keyword = loader.ReadKeyword();
        loader.PushBack();
        if (keyword == KW_PARTICLE)
            type = "PARTICLE";
        else if (keyword == KW_PARTICLEGR)
            type = "PARTICLEGR";
        else
            return nullptr;
    }
    BasicModelBase* system;
    if (type == "PARTICLE") {
        system = new ParticleBase(m_models);
    } else {
        auto* group = new ParticleGrBase(m_models);
        group->SetParticleManager(this);
        system = group;
    }
    system->SetName(fileName);
    system->Load(loader);
    Register(system, unshared);
    return system;
}

BasicModelBase* ParticleManager::CopyParticle(BasicModelBase* source, bool unshared)
{
    if (!source)
        return nullptr;
    BasicModelBase* copy;
    if (source->GetKind() == BasicModelBase::KIND_PARTICLE) {
        auto* system = new ParticleBase(m_models);
        system->CopyDefinition(*static_cast<ParticleBase*>(source));
        copy = system;
    } else if (source->GetKind() == BasicModelBase::KIND_PARTICLE_GROUP) {
        auto* group = new ParticleGrBase(m_models);
        group->CopyFrom(*static_cast<ParticleGrBase*>(source), *this);
        copy = group;
    } else {
        return nullptr;
    }
    copy->SetName(source->GetName());
    Register(copy, unshared);
    return copy;
}

BasicModelBase* ParticleManager::LoadParticle(const char* fileName, bool unshared, bool copyShared)
{
    if (!unshared) {
        if (BasicModelBase* found = FindShared(fileName)) {
            if (copyShared)
                return CopyParticle(found, false);
            found->SetRefCount(found->GetRefCount() + 1);
            return found;
        }
    }
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return nullptr;
    return CreateFromLoader(*loader, fileName, unshared);
}

bool ParticleManager::ReleaseParticle(BasicModelBase*& system)
{
    if (!system)
        return true;
    if (Contains(m_unshared, system)) {
        system->SetRefCount(system->GetRefCount() - 1);
        if (system->GetRefCount() != 0) {
            olk::SetAssertLocation("core/ParticleManager", 235);
            olk::ReportAssertion("ParticleManager: nonsharable file %s shared!", system->GetName() ? system->GetName() : "");
            return true;
        }
        m_unshared.erase(std::find(m_unshared.begin(), m_unshared.end(), system));
        delete system;
        system = nullptr;
        return true;
    }
    if (Contains(m_shared, system)) {
        system->SetRefCount(system->GetRefCount() - 1);
        if (system->GetRefCount() <= 0) {
            m_shared.erase(std::find(m_shared.begin(), m_shared.end(), system));
            delete system;
            system = nullptr;
        }
        return true;
    }
    return false;
}

void ParticleManager::AddUnshared(BasicModelBase* system)
{
    if (system)
        Register(system, true);
}

void ParticleManager::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(ParticleManager)), "ParticleManager");
    for (BasicModelBase* system : m_shared)
        system->ReportMemory(report);
    for (BasicModelBase* system : m_unshared)
        system->ReportMemory(report);
}
