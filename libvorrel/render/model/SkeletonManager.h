#pragma once

// The OpenGL window's cache of skeletons, shared by file name (case-sensitive) and counted by
// reference. Callers hold plain pointers and give them back with ReleaseSkeleton, which clears the
// caller's pointer. Skeletons made by Create are the caller's and never enter the table. The table is
// freed with the manager; skeletons still in it are not deleted. Main thread only.

#include <vector>

class BasicSkeleton;
class Loader;
class MemoryUsageReport;

class SkeletonManager
{
public:
    SkeletonManager();
    virtual ~SkeletonManager();
    SkeletonManager(const SkeletonManager&) = delete;
    SkeletonManager& operator=(const SkeletonManager&) = delete;

    // A new empty skeleton (reference count 0) when the next keyword is SKELETON; nullptr
    // otherwise. The keyword is pushed back either way.
    virtual BasicSkeleton* CreateFromLoader(Loader& loader);
    virtual BasicSkeleton* Create(int kind);   // kind 1 with one reference; nullptr for other kinds

    // nullptr when the file is missing, is no skeleton or fails to read.
    BasicSkeleton* LoadSkeleton(const char* fileName, bool shared);
    // An unshared skeleton (one reference, listed) holding what a new read of the file source was
    // read from gives, made from source's bones without reading the file again. source is one of
    // this manager's skeletons read from a file; a skeleton of another kind is read from its file.
    BasicSkeleton* CopySkeleton(const BasicSkeleton& source);
    // True when a reference was given back (the pointer is then cleared); false for a skeleton of
    // Create at its last reference, which stays the caller's.
    bool ReleaseSkeleton(BasicSkeleton*& skeleton);
    BasicSkeleton* AddRef(BasicSkeleton* skeleton);
    BasicSkeleton* FindByName(const char* name) const;   // no reference is added
    void ReportMemory(MemoryUsageReport& report) const;

    int GetSkeletonCount() const { return static_cast<int>(m_skeletons.size()); }

private:
    std::vector<BasicSkeleton*> m_skeletons;   // owned while listed
};
