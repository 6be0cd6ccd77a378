#pragma once

// A skeleton type: everything the library knows of one kind of body. Its rest-pose skeleton (read
// from the VRL bone file) and a work copy for pose measurements, the engine skeleton whose bones
// follow the animation bones for rendering, the ragdoll's physics body, the masks, the animation
// trees and the cache of their clips. Types are read from SKELETON_TYPE files by the registry
// (CSkeletonTypeManager), which makes them by the first word of the file through the table of
// registered classes and lets the new type read the rest. Main thread only.

#include <memory>
#include <string>
#include <vector>

class BasicSkeleton;
class CAnimCache;
class CAnimSkeleton;
class CAnimType;
class CPhysBody;
class CSkeletonMask;
class Loader;
class MDSOutStream;
class SkeletonManager;

class CSkeletonType
{
public:
    CSkeletonType();
    virtual ~CSkeletonType();
    CSkeletonType(const CSkeletonType&) = delete;
    CSkeletonType& operator=(const CSkeletonType&) = delete;

    // Reads the skeleton from the bone file at path (or the joint file when one is named), copies
    // it, loads the engine skeleton and points its bones at the animation bones; 0 or -1.
    virtual int LoadSkeleton(const char* path, const char* jointFile);
    // The next ANIM_TYPE of the file, not yet read; nullptr (keyword put back) when none starts.
    virtual CAnimType* CreateAnimType(Loader* loader);
    // Reads the type's file after its opening word, up to END_OF_SKELETON_TYPE; 0 or -1.
    virtual int Read(Loader* loader);
    virtual int Write(MDSOutStream* out);
    virtual void Prepare();                 // obtains the clips of the animation types, once
    // Reads properties until one it does not know (put back): 0, or -1 for a failed property.
    virtual int ReadProperties(Loader* loader);
    virtual int WriteProperties(MDSOutStream* out);
    virtual int LoadPhysBody();
    virtual void UnloadAnimTypes();

    CAnimType* FindAnimType(const char* name) const;
    CSkeletonMask* FindMask(const char* name) const;
    int LoadSkeletonFiles();

    CAnimCache* GetAnimCache() const { return m_cache.get(); }
    CAnimSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    CAnimSkeleton* GetWorkSkeleton() const { return m_workSkeleton.get(); }
    BasicSkeleton* GetEngineSkeleton() const { return m_engineSkeleton; }
    CPhysBody* GetPhysBody() const { return m_physBody.get(); }
    const std::string& GetName() const { return m_name; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetVrlFileName() const { return m_vrlFileName; }
    const std::string& GetPhysBodyFileName() const { return m_physBodyFileName; }
    const std::vector<CAnimType*>& GetAnimTypes() const { return m_animTypes; }
    const std::vector<CSkeletonMask*>& GetMasks() const { return m_masks; }
    bool IsPrepared() const { return m_prepared; }

    // The skeleton manager engine skeletons come from: the main window's unless one is installed
    // (a headless program or test installs its own; nullptr goes back to the main window's).
    static void SetEngineSkeletonManager(SkeletonManager* manager);
    static SkeletonManager* GetEngineSkeletonManager();

    // Changed only by the registry.
    int refCount = 0;
    std::string registryKey;

protected:
    int ReadTypeBlock(Loader* loader, int closing);   // Read's loop with the given closing keyword
    int WriteTypeBlock(MDSOutStream* out, int opening, int closing);
    void ReleaseEngineSkeleton();
    bool ReadAnimTypes(Loader* loader);
    bool ReadMasks(Loader* loader);

    std::unique_ptr<CAnimCache> m_cache;
    std::unique_ptr<CAnimSkeleton> m_skeleton;
    std::unique_ptr<CAnimSkeleton> m_workSkeleton;
    BasicSkeleton* m_engineSkeleton = nullptr;   // a reference of the skeleton manager
    std::unique_ptr<CPhysBody> m_physBody;
    std::vector<CAnimType*> m_animTypes;         // owned
    bool m_prepared = false;
    std::string m_name;
    std::string m_fileName;
    std::string m_vrlFileName;
    std::string m_physBodyFileName;
    std::vector<CSkeletonMask*> m_masks;         // owned
};

using SkeletonTypeFactory = CSkeletonType* (*)();

// Appends a class under its name; a name already registered is ignored.
void RegisterSkeletonTypeClass(const char* name, SkeletonTypeFactory factory);
// Removes the class of exactly that name; an unknown name changes nothing.
void UnregisterSkeletonTypeClass(const char* name);
SkeletonTypeFactory FindSkeletonTypeClass(const char* name);        // nullptr when not registered
CSkeletonType* CreateSkeletonTypeByClassName(const char* name);     // nullptr when not registered
int CountSkeletonTypeClasses();
// The library's own classes: "SKELETON_TYPE" and "HUMANOID_SKELETON_TYPE".
void RegisterStandardSkeletonTypeClasses();
void UnregisterStandardSkeletonTypeClasses();
