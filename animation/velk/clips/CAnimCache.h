#pragma once

// The clips of one skeleton type, by name, each with the count of its users. GetAnimation finds a
// clip or, when asked, loads it from the type's folder (the reader chosen by the file's first word)
// and counts one user more; Release counts one fewer and deletes the clip at 0. Main thread only.

#include "animation/velk/clips/CAnimation.h"

#include <string>
#include <vector>

class CAnimTreeItem;
class CFileAnimation;
class CSkeletonType;

class CAnimCache
{
public:
    explicit CAnimCache(CSkeletonType* owner) : m_owner(owner) {}
    virtual ~CAnimCache();   // deletes the clips still held
    CAnimCache(const CAnimCache&) = delete;
    CAnimCache& operator=(const CAnimCache&) = delete;

    std::string GetFolder() const { return m_folder; }
    void SetFolder(const std::string& folder) { m_folder = folder; }
    // node: the animation-type node that asks (nullptr when none); its flags shape the loading.
    CFileAnimation* GetAnimation(const char* name, const CAnimTreeItem* node, bool load);
    // AddRef, Holds and Release take a live clip (or null); a held clip knows its cache, so they
    // search nothing (composed animations take and let go of clips for every request they build).
    CFileAnimation* AddRef(CFileAnimation* clip);   // nullptr when not held
    bool Holds(const CFileAnimation& clip) const { return clip.heldBy == this; }
    // Any pointer, also one of a clip that is gone: searches the list.
    bool Contains(const CFileAnimation* clip) const;
    void Add(CFileAnimation* clip);
    void Release(CFileAnimation*& clip);            // a clip not held is left alone, pointer too
    int GetCount() const { return static_cast<int>(m_animations.size()); }
    CSkeletonType* GetOwner() const { return m_owner; }

private:
    void Forget(CFileAnimation* clip);   // off the list, no longer held

    std::vector<CFileAnimation*> m_animations;
    CSkeletonType* m_owner;
    std::string m_folder;
};
