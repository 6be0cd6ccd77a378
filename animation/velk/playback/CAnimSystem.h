#pragma once

// The root of the animation library: the registry of skeleton types and the physics system the
// types and subjects fetch. One exists at a time (CAnimSystem::Instance); it reads the global list of
// animation parameters when initialised and empties it when destroyed. Main thread only.

#include <string>
#include <vector>

class CAnimPhysSystem;
class CSkeletonType;
class Loader;

// The loaded skeleton types by the file name they were loaded under, relative to one folder.
class CSkeletonTypeManager
{
public:
    explicit CSkeletonTypeManager(bool ownsTypes);
    virtual ~CSkeletonTypeManager();
    CSkeletonTypeManager(const CSkeletonTypeManager&) = delete;
    CSkeletonTypeManager& operator=(const CSkeletonTypeManager&) = delete;

    void SetFolder(const char* folder);   // a '/' is added unless empty or ending in '/' or '\'
    std::string GetFolder() const { return m_folder; }
    // The type of that file name (ASCII case folded) with one more reference; with load set, read
    // from the folder when not loaded yet. nullptr when absent or unreadable.
    CSkeletonType* GetSkeletonType(const char* fileName, bool load);
    // The type made for the file's first word (consumed); nullptr for an unregistered class.
    virtual CSkeletonType* CreateFromLoader(Loader* loader);
    CSkeletonType* AddRef(CSkeletonType* type);   // nullptr when not in the list
    // One reference less; deleted at 0. The pointer is cleared when the type is in the list.
    void Release(CSkeletonType*& type);
    const std::vector<CSkeletonType*>& GetTypes() const { return m_types; }

private:
    std::vector<CSkeletonType*> m_types;
    std::string m_folder;
    bool m_ownsTypes;
};

class CAnimSystem
{
public:
    CAnimSystem();
    virtual ~CAnimSystem();
    CAnimSystem(const CAnimSystem&) = delete;
    CAnimSystem& operator=(const CAnimSystem&) = delete;

    // Makes the registry and reads the parameter list folder + paramFile; -1 (reported) when the
    // file cannot be opened, else 0 whatever the list holds.
    int Init(const char* folder, const char* paramFile, bool ownsTypes, CAnimPhysSystem* physics);

    CSkeletonTypeManager* GetSkeletonTypeManager() const { return m_registry; }
    CAnimPhysSystem* GetPhysSystem() const { return m_physics; }

    static inline CAnimSystem* Instance = nullptr;

private:
    CSkeletonTypeManager* m_registry = nullptr;   // owned
    CAnimPhysSystem* m_physics = nullptr;         // not owned
};

// The load-on-demand switch of the clip lookups and the physics-state persistence switch of the
// subject writer; the animation system sets them when made.
extern bool g_animLoadOnDemand;
extern bool g_persistPhysicsState;
