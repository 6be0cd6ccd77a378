/*
 * Shares loaded clips between users by name and counts those users. A lookup or AddRef adds one,
 * Release takes one off, and the last one deletes the clip. A held clip points back to its cache
 * through heldBy, which must change together with the list: Add and Forget do both.
 */
#include "animation/velk/clips/CAnimCache.h"

#include "animation/velk/clips/CAnimTreeItem.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"

#include <algorithm>
#include <memory>

CAnimCache::~CAnimCache()
{
    // Nobody can release a clip through a cache that is gone.
    for (CFileAnimation* clip : m_animations)
        delete clip;
}

CFileAnimation* CAnimCache::GetAnimation(const char* name, const CAnimTreeItem* node, bool load)
{
    const char* key = name ? name : "";
    // A clip found here keeps the flags of its first load; node matters only to a new load.
    for (CFileAnimation* clip : m_animations) {
        if (clip->name == key) {
            ++clip->refCount;
            return clip;
        }
    }
    if (!load)
        return nullptr;
    const std::string path = m_folder + key;
    int kind;
    {
        // The loader is closed at the end of this scope, before the clip is given the same path to
        // load.
        std::unique_ptr<Loader> loader(OpenLoader(nullptr, path.c_str()));
        if (!loader)
            return nullptr;
        static KeywordTable table{{1, "ANIMATION"}, {2, "ANIM_SEQUENCE"}, {3, "SKELETON"}};
        loader->SetKeywordTable(table);
        kind = loader->ReadKeyword();
    }
    if (kind != 1 && kind != 3)
        return nullptr;
    auto clip = std::make_unique<CAnimation>(m_owner ? m_owner->GetSkeleton() : nullptr);
    clip->useTranslations = node && node->UsesTranslations();
    const int result = kind == 1 ? clip->Load(path.c_str()) : clip->LoadBoneHierarchy(path.c_str(), node);
    if (result == -1)
        return nullptr;
    clip->SetName(key);
    CFileAnimation* added = clip.release();
    Add(added);
    return added;
}

CFileAnimation* CAnimCache::AddRef(CFileAnimation* clip)
{
    if (!clip || !Holds(*clip))
        return nullptr;
    ++clip->refCount;
    return clip;
}

bool CAnimCache::Contains(const CFileAnimation* clip) const
{
    return clip && std::find(m_animations.begin(), m_animations.end(), clip) != m_animations.end();
}

void CAnimCache::Add(CFileAnimation* clip)
{
    if (!clip)
        return;
    // A clip held by another cache moves here with its count: 2 users there become 3. Adding one
    // already held here just counts a user more, without a second list entry.
    if (clip->heldBy && clip->heldBy != this)
        clip->heldBy->Forget(clip);
    if (clip->heldBy != this)
        m_animations.push_back(clip);
    clip->heldBy = this;
    ++clip->refCount;
}

void CAnimCache::Forget(CFileAnimation* clip)
{
    m_animations.erase(std::remove(m_animations.begin(), m_animations.end(), clip), m_animations.end());
    clip->heldBy = nullptr;
}

void CAnimCache::Release(CFileAnimation*& clip)
{
    if (!clip || !Holds(*clip))
        return;
    // From 2 users to 1 the clip stays, yet the caller's pointer is still nulled; from 1 to 0 it
    // leaves the list before it is deleted.
    if (--clip->refCount <= 0) {
        Forget(clip);
        delete clip;
    }
    clip = nullptr;
}
