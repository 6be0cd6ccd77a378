/*
 * Keeps loaded particle systems and groups in two lists, shared and unshared, and hands out plain
 * pointers to them. A load request first looks for a shared system of that name and otherwise
 * opens the file, lets the factory make an empty object, fills it from the loader and registers it
 * with a count of 1. Copies also come from the factory and pass through the same registration.
 * Releasing lowers the count, and at zero the system leaves its list before it is deleted, because
 * a deleted group releases its own members through this manager.
 */
#include "libvorrel/render/ParticleManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/ParticleFactory.h"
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
    // Seven characters are the mark and the closing character alone. "#!TXT#PARTICLE#" has 15,
    // which leaves the 8 of "PARTICLE".
    if (length <= 7)
        return std::string();
    return std::string(header + 6, length - 7);
}

// The position of the system in the list, or the list's end.
std::vector<std::unique_ptr<BasicModelBase>>::iterator Find(std::vector<std::unique_ptr<BasicModelBase>>& list,
                                                            const BasicModelBase* system)
{
    return std::find_if(list.begin(), list.end(),
                        [system](const std::unique_ptr<BasicModelBase>& held) { return held.get() == system; });
}
}

ParticleManager::ParticleManager(ModelManager* models, ParticleFactory* factory) : m_models(models), m_factory(factory)
{
}

ParticleManager::~ParticleManager()
{
    // A group gives its members back while it is deleted: take the lists first, so that those
    // releases find nothing and every system is deleted once, here.
    std::vector<SystemPtr> shared;
    std::vector<SystemPtr> unshared;
    shared.swap(m_shared);
    unshared.swap(m_unshared);
    for (SystemPtr& system : shared)
        system.reset();
    for (SystemPtr& system : unshared)
        system.reset();
}

// Takes ownership and sets the count to 1, whatever it was before; system must not be null. The
// returned pointer stays valid when the list grows, since only the owning pointers move. The slot
// figures rise in steps, from 100 to 110 at the 101st system, and do not limit the list.
BasicModelBase* ParticleManager::Register(SystemPtr system, bool unshared)
{
    system->SetRefCount(1);
    if (unshared) {
        if (m_unshared.size() >= m_unsharedSlots)
            m_unsharedSlots += SLOTS_STEP;
        m_unshared.push_back(std::move(system));
        return m_unshared.back().get();
    }
    if (m_shared.size() >= m_sharedSlots)
        m_sharedSlots += SLOTS_STEP;
    m_shared.push_back(std::move(system));
    return m_shared.back().get();
}

// The first match wins, so a shared copy with the same name stays hidden while its original is
// ahead of it in the list. Systems without a name are never found, and a null name searches for an
// empty one.
BasicModelBase* ParticleManager::FindShared(const char* name) const
{
    const char* wanted = name ? name : "";
    for (const SystemPtr& system : m_shared)
        if (system->GetName() && std::strcmp(system->GetName(), wanted) == 0)
            return system.get();
    return nullptr;
}

BasicModelBase* ParticleManager::CreateFromLoader(Loader& loader, const char* fileName, bool unshared)
{
    std::string type = HeaderType(loader.LastWord());
    if (type != "PARTICLE" && type != "PARTICLEGR") {
        loader.SetKeywordTable(Keywords());
        const int keyword = loader.ReadKeyword();
        // The keyword was read only to learn the type; it is pushed back so that the object's own
        // Load still finds it.
        loader.PushBack();
        if (keyword == KW_PARTICLE)
            type = "PARTICLE";
        else if (keyword == KW_PARTICLEGR)
            type = "PARTICLEGR";
        else
            return nullptr;
    }
    if (!m_factory)
        return nullptr;
    // The object gets a pointer to this manager, which a group needs to give its members back.
    SystemPtr system(type == "PARTICLE" ? m_factory->CreateSystem(m_models, this) : m_factory->CreateGroup(m_models, *this));
    if (!system)
        return nullptr;
    system->SetName(fileName);
    // A system its record could not fill is not kept: a later request for the name would be given
    // the half-read system instead of a failure.
    if (system->Load(loader) != 0)
        return nullptr;
    return Register(std::move(system), unshared);
}

// The copy takes the source's name but starts with its own count of 1; the source's count does not
// change.
BasicModelBase* ParticleManager::CopyParticle(BasicModelBase* source, bool unshared)
{
    if (!source || !m_factory)
        return nullptr;
    SystemPtr copy;
    if (source->GetKind() == BasicModelBase::KIND_PARTICLE)
        copy.reset(m_factory->CopySystem(*source, m_models, this));
    else if (source->GetKind() == BasicModelBase::KIND_PARTICLE_GROUP)
        copy.reset(m_factory->CopyGroup(*source, m_models, *this));
    if (!copy)
        return nullptr;
    copy->SetName(source->GetName());
    return Register(std::move(copy), unshared);
}

// An unshared request skips the lookup and always reads the file. With copyShared, a system
// already in the list is copied and its count left alone; otherwise the caller gets the same
// object with one more reference.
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

// Looks in the unshared list first, then in the shared one. A null pointer counts as released; a
// system in neither list gives false and is left alone.
bool ParticleManager::ReleaseParticle(BasicModelBase*& system)
{
    if (!system)
        return true;
    // A system leaves its list before it is deleted: a group gives its members back while it goes.
    if (auto it = Find(m_unshared, system); it != m_unshared.end()) {
        system->SetRefCount(system->GetRefCount() - 1);
        if (system->GetRefCount() != 0) {
            OLK_REPORT("ParticleManager: nonsharable file %s shared!", system->GetName() ? system->GetName() : "");
            return true;
        }
        // Ownership moves out before the erase, so the erase destroys an empty entry. The deletion
        // may change the lists through nested releases, so the iterator is not used after it.
        SystemPtr owned = std::move(*it);
        m_unshared.erase(it);
        owned.reset();
        system = nullptr;
        return true;
    }
    if (auto it = Find(m_shared, system); it != m_shared.end()) {
        system->SetRefCount(system->GetRefCount() - 1);
        // With two references the first release leaves the system and the caller's pointer in
        // place; the second deletes it and clears the pointer.
        if (system->GetRefCount() <= 0) {
            SystemPtr owned = std::move(*it);
            m_shared.erase(it);
            owned.reset();
            system = nullptr;
        }
        return true;
    }
    return false;
}

// The system must not be in a list already, or two owners would delete it. Null is ignored.
void ParticleManager::AddUnshared(BasicModelBase* system)
{
    if (system)
        Register(SystemPtr(system), true);
}

void ParticleManager::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(ParticleManager)), "ParticleManager");
    for (const SystemPtr& system : m_shared)
        system->ReportMemory(report);
    for (const SystemPtr& system : m_unshared)
        system->ReportMemory(report);
}
