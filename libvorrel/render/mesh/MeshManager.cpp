/*
 * Keeps meshes in a table of slots and counts their users in the meshes themselves. Creation and
 * copying both end in Register, which sets the first reference; lookups and sharing add one, and
 * ReleaseMesh takes one away. The table holds plain pointers, so a mesh has to be deleted
 * explicitly before its entry is reset. A mesh left at zero references stays findable until
 * PurgeUnused removes it.
 */
#include "libvorrel/render/mesh/MeshManager.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/mesh/MeshBase.h"

MeshManager::AnimatedMeshFactory MeshManager::s_animatedFactory = nullptr;

void MeshManager::SetAnimatedMeshFactory(AnimatedMeshFactory factory)
{
    s_animatedFactory = factory;
}

MeshManager::MeshManager()
{
    m_entries.resize(INITIAL_SLOTS);
}

MeshManager::~MeshManager()
{
    PurgeUnused();
    // Meshes still referenced belong to their holders from here on; only the entries go.
    for (auto& entry : m_entries)
        if (entry)
            entry->mesh = nullptr;
    m_entries.clear();
}

// Takes the first empty slot, so slots of deleted meshes are used again. When 1000 slots are full
// the table grows to 1100 and the mesh goes into slot 1000. Names are not checked for duplicates.
MeshBase* MeshManager::Register(MeshBase* mesh, const char* name, int key)
{
    auto entry = std::make_unique<MeshEntry>();
    entry->mesh = mesh;
    entry->name = name ? name : "";
    entry->key = key;
    mesh->SetRefCount(1);
    for (auto& slot : m_entries)
        if (!slot) {
            slot = std::move(entry);
            return mesh;
        }
    const size_t first = m_entries.size();
    m_entries.resize(first + SLOTS_STEP);
    m_entries[first] = std::move(entry);
    return mesh;
}

MeshBase* MeshManager::CreateNamedMesh(int kind, int, const char* name, int key)
{
    MeshBase* mesh = nullptr;
    // Kind 1 goes through the factory, so without a factory the result is null and no slot is
    // taken.
    if (kind == 0)
        mesh = new MeshBase();
    else if (kind == 1 && s_animatedFactory)
        mesh = s_animatedFactory();
    if (!mesh)
        return nullptr;
    return Register(mesh, name, key);
}

MeshBase* MeshManager::CreateMesh(int kind, int unused)
{
    return CreateNamedMesh(kind, unused, "", -1);
}

int MeshManager::FindSlot(const MeshBase* mesh) const
{
    if (!mesh)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] && m_entries[i]->mesh == mesh)
            return static_cast<int>(i);
    return -1;
}

MeshBase* MeshManager::FindMesh(const char* name, int key)
{
    const std::string wanted = name ? name : "";
    // The key is compared first and the name only on a match. With duplicates the mesh in the
    // lowest slot is returned.
    for (auto& entry : m_entries)
        if (entry && entry->key == key && entry->name == wanted) {
            entry->mesh->SetRefCount(entry->mesh->GetRefCount() + 1);
            return entry->mesh;
        }
    return nullptr;
}

bool MeshManager::AddRef(MeshBase* mesh)
{
    if (mesh)
        mesh->SetRefCount(mesh->GetRefCount() + 1);
    return true;
}

MeshBase* MeshManager::ShareOrCopy(MeshBase* mesh, bool copy)
{
    if (!mesh)
        return nullptr;
    if (!copy) {
        AddRef(mesh);
        return mesh;
    }
    return Register(mesh->CreateCopy(), "", -1);
}

// The table is searched by address before the mesh is touched, so a pointer it does not hold is
// never followed. Without deleteAtZero a mesh may reach zero and stay in its slot.
bool MeshManager::ReleaseMesh(MeshBase*& mesh, bool deleteAtZero)
{
    if (!mesh)
        return true;
    const int slot = FindSlot(mesh);
    if (slot < 0)
        return false;
    mesh->SetRefCount(mesh->GetRefCount() - 1);
    if (mesh->GetRefCount() <= 0 && deleteAtZero) {
        delete mesh;
        m_entries[slot].reset();
    }
    mesh = nullptr;
    return true;
}

void MeshManager::PurgeUnused()
{
    for (auto& entry : m_entries)
        if (entry && entry->mesh->GetRefCount() == 0) {
            delete entry->mesh;
            entry.reset();
        }
}

void MeshManager::ReleaseAllGLBuffers()
{
    for (auto& entry : m_entries)
        if (entry) {
            entry->mesh->ReleaseVertexBuffer();
            entry->mesh->ReleaseIndexBuffer();
            entry->mesh->ReleaseGenericBuffer();
        }
}

bool MeshManager::Contains(const MeshBase* mesh) const
{
    return FindSlot(mesh) >= 0;
}

int MeshManager::GetMeshCount() const
{
    int count = 0;
    for (const auto& entry : m_entries)
        count += entry ? 1 : 0;
    return count;
}

void MeshManager::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport meshes;
    for (const auto& entry : m_entries)
        if (entry)
            entry->mesh->ReportMemory(meshes);
    report.Merge(meshes);
    // Every slot is counted as if it held an entry, so the figure is an estimate from above for a
    // sparse table.
    report.Add(static_cast<uint32_t>(sizeof(MeshManager) + m_entries.size() * (sizeof(void*) + sizeof(MeshEntry))),
               "MeshManager");
}
