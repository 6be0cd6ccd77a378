#pragma once

// The OpenGL window's table of meshes. Meshes are created here with one reference, shared by name
// and key, copied, and deleted when their last reference is released with deletion asked or when
// unused meshes are purged. Callers hold meshes by pointer and give them back with ReleaseMesh.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

class MeshBase;
class MemoryUsageReport;

struct MeshEntry
{
    MeshBase* mesh = nullptr;   // owned by the manager
    std::string name;
    int key = -1;
};

class MeshManager
{
public:
    static constexpr int INITIAL_SLOTS = 1000;
    static constexpr int SLOTS_STEP = 100;

    // Makes the meshes of kind 1 (animated meshes); without one that kind is refused like any other.
    using AnimatedMeshFactory = MeshBase* (*)();
    static void SetAnimatedMeshFactory(AnimatedMeshFactory factory);

    MeshManager();
    virtual ~MeshManager();
    MeshManager(const MeshManager&) = delete;
    MeshManager& operator=(const MeshManager&) = delete;

    // kind 0: a mesh, kind 1: an animated mesh; null for any other kind.
    virtual MeshBase* CreateNamedMesh(int kind, int unused, const char* name, int key);
    virtual MeshBase* CreateMesh(int kind, int unused);
    virtual void ReportMemory(MemoryUsageReport& report) const;

    MeshBase* FindMesh(const char* name, int key);   // gains a reference; null when none
    bool AddRef(MeshBase* mesh);
    MeshBase* ShareOrCopy(MeshBase* mesh, bool copy);
    // False (pointer left) for a mesh the table does not hold; otherwise one reference less, the
    // mesh deleted at zero when deleteAtZero is set, and the caller's pointer cleared.
    bool ReleaseMesh(MeshBase*& mesh, bool deleteAtZero);
    void PurgeUnused();
    void ReleaseAllGLBuffers();
    bool Contains(const MeshBase* mesh) const;
    int GetMeshCount() const;

private:
    MeshBase* Register(MeshBase* mesh, const char* name, int key);
    int FindSlot(const MeshBase* mesh) const;

    std::vector<std::unique_ptr<MeshEntry>> m_entries;   // slots; empty ones are null

    static AnimatedMeshFactory s_animatedFactory;
};
