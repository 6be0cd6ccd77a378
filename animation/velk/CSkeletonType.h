#pragma once

// What the animation library needs of a skeleton type: its rest-pose skeleton and work copy, the
// cache of the clips made for it, and the registry's reference count and key. The registry
// (CSkeletonTypeManager) makes types by the first word of their file through the table of
// registered classes and lets the new type read the rest. Main thread only.

#include <memory>
#include <string>

class CAnimCache;
class CAnimSkeleton;
class Loader;

class CSkeletonType
{
public:
    virtual ~CSkeletonType();
    CSkeletonType(const CSkeletonType&) = delete;
    CSkeletonType& operator=(const CSkeletonType&) = delete;

    // Reads the type's file after its opening word, up to END_OF_SKELETON_TYPE; 0 or -1.
    virtual int Read(Loader* loader) = 0;
    virtual void Prepare() {}           // obtains the clips of the animation types, once
    virtual void UnloadAnimTypes() {}

    CAnimCache* GetAnimCache() const { return m_cache.get(); }
    CAnimSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    CAnimSkeleton* GetWorkSkeleton() const { return m_workSkeleton.get(); }
    const std::string& GetName() const { return m_name; }

    // Changed only by the registry.
    int refCount = 0;
    std::string registryKey;

protected:
    CSkeletonType();

    std::unique_ptr<CAnimCache> m_cache;
    std::unique_ptr<CAnimSkeleton> m_skeleton;
    std::unique_ptr<CAnimSkeleton> m_workSkeleton;
    std::string m_name;
};

using SkeletonTypeFactory = CSkeletonType* (*)();

// Appends a class under its name; a name already registered is ignored.
void RegisterSkeletonTypeClass(const char* name, SkeletonTypeFactory factory);
SkeletonTypeFactory FindSkeletonTypeClass(const char* name);        // nullptr when not registered
CSkeletonType* CreateSkeletonTypeByClassName(const char* name);     // nullptr when not registered
