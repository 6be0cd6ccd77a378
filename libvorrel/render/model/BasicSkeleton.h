#pragma once

// Skeletons: named sets of at most 128 bones read from SKELETON keyword files. Skeletons are made,
// shared by reference count and deleted by the SkeletonManager; deleting one that is still referenced
// is a fatal report. A Skeleton owns its bones. Animated meshes, helpers and the character animation
// find bones by name (case-sensitive). Main thread only.

#include "olk/CAString.h"

#include <cstdint>
#include <memory>

class BasicBone;
class Loader;
class MDSOutStream;
class MemoryUsageReport;
class SkeletonManager;

class BasicSkeleton
{
public:
    static constexpr int KIND_SKELETON = 1;

    explicit BasicSkeleton(SkeletonManager* owner);
    virtual ~BasicSkeleton();
    BasicSkeleton(const BasicSkeleton&) = delete;
    BasicSkeleton& operator=(const BasicSkeleton&) = delete;

    virtual int LoadFromString(const char* text);       // the Load result
    virtual int Load(Loader& loader);                   // -1: a plain skeleton has no file form
    // Writes through a new stream on the global archive; -1 when the file cannot be made.
    virtual int SaveToFile(const char* fileName, bool binary);
    virtual int Save(MDSOutStream& out);                // -1
    virtual int GetBoneCount() const { return m_boneCount; }
    virtual BasicBone* FindBone(const char* name) const;   // nullptr when none
    virtual BasicBone* GetBone(int i) const;               // nullptr outside 0..count-1
    virtual int FindBoneIndex(const char* name) const;     // -1 when none
    virtual void DeleteAllBones();
    // The new bone count; -1 when the skeleton cannot take another bone.
    virtual int AddBone(const char* name);
    virtual void ReportMemory(MemoryUsageReport& report) const;
    // Sets the name to fileName and reads the file from the global archive; -1 when it cannot be opened.
    virtual int LoadFromFile(const char* fileName);
    virtual void ResolveParents();

    int GetKind() const { return m_kind; }
    int GetRefCount() const { return m_refCount; }
    void SetRefCount(int count) { m_refCount = count; }   // for the SkeletonManager
    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name);
    const char* GetSkeletonName() const { return m_skeletonName.c_str(); }
    void SetSkeletonName(const char* name);
    SkeletonManager* GetManager() const { return m_manager; }

protected:
    int m_refCount = 0;
    olk::CAString m_skeletonName;   // read after SKELETON in the file
    olk::CAString m_name;           // the file name the manager loaded it from
    int m_kind = 0;
    int m_boneCount = 0;
    bool m_flag = false;
    SkeletonManager* m_manager;     // not owned
};

class Skeleton : public BasicSkeleton
{
public:
    static constexpr int MAX_BONES = 128;

    explicit Skeleton(SkeletonManager* owner);
    ~Skeleton() override;

    // The SKELETON block from its keyword on. Bones are appended to those held; a bone that fails
    // to read, or one bone more than MAX_BONES, gives -1 and leaves the bones read before it.
    int Load(Loader& loader) override;
    int Save(MDSOutStream& out) override;
    // Takes the names and the bones of other as a read of the file other was read from gives them
    // (the bones' overrides stay unset); false, with nothing changed, when bones are already held.
    bool CopyFileForm(const Skeleton& other);
    BasicBone* FindBone(const char* name) const override;
    BasicBone* GetBone(int i) const override;
    int FindBoneIndex(const char* name) const override;
    void DeleteAllBones() override;
    int AddBone(const char* name) override;
    void ReportMemory(MemoryUsageReport& report) const override;

private:
    std::unique_ptr<BasicBone> m_bones[MAX_BONES];
};
