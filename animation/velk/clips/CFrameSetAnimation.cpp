/*
 * Pins playback to a single key frame of another clip and manages what that frame depends on: the
 * source clip and the skeleton type whose cache may hold it. Reading needs the skeleton type
 * first, since both ways of getting a source go through that type's cache, and teardown runs the
 * other way, source before type. Sampling goes through HasFrame, so a missing source or an index
 * out of range leaves the caller's output untouched.
 */
#include "animation/velk/clips/CFrameSetAnimation.h"

#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

namespace {

enum { S_FRAME_SET = 1, S_END_OF_FRAME_SET, S_FRAME_IDX, S_SOURCE_SKEL_TYPE, S_SOURCE_ANIMATION, S_ANIMATION };

KeywordTable& FrameSetTable()
{
    static KeywordTable table{{S_FRAME_SET, "FRAME_SET"}, {S_END_OF_FRAME_SET, "END_OF_FRAME_SET"},
                              {S_FRAME_IDX, "FRAME_IDX"}, {S_SOURCE_SKEL_TYPE, "SOURCE_SKEL_TYPE"},
                              {S_SOURCE_ANIMATION, "SOURCE_ANIMATION"}, {S_ANIMATION, "ANIMATION"}};
    return table;
}

// Null while no animation system exists. Callers then skip the reference counting, and Read fails
// on SOURCE_SKEL_TYPE.
CSkeletonTypeManager* Registry()
{
    return CAnimSystem::Instance ? CAnimSystem::Instance->GetSkeletonTypeManager() : nullptr;
}

} // namespace

CFrameSetAnimation::CFrameSetAnimation(CAnimation* source, CSkeletonType* skeletonType)
    : m_source(source), m_skeletonType(skeletonType)
{
    if (CSkeletonTypeManager* registry = Registry())
        registry->AddRef(skeletonType);
    // Pairs with the release in ReleaseSource, which hands a cached clip back to this same cache.
    if (source && source->IsA(TYPE_FILE) && skeletonType && skeletonType->GetAnimCache())
        skeletonType->GetAnimCache()->AddRef(source);
    if (source)
        skeleton = source->skeleton;
}

CFrameSetAnimation::~CFrameSetAnimation()
{
    // The source goes first: ReleaseSource finds the cache through m_skeletonType, and with that
    // already null it would delete a clip the cache still holds.
    ReleaseSource();
    ReleaseSkeletonType();
}

void CFrameSetAnimation::ReleaseSource()
{
    if (!m_source)
        return;
    CAnimCache* cache = m_skeletonType ? m_skeletonType->GetAnimCache() : nullptr;
    // Being in the cache decides ownership: a clip found there is only released, one not found
    // belongs to this object and is deleted.
    if (cache && cache->Contains(m_source)) {
        CFileAnimation* clip = m_source;
        cache->Release(clip);
    } else {
        delete m_source;
    }
    m_source = nullptr;
    // Sample points this into the source's own key frames, so it must not outlive the source.
    currentFrame = nullptr;
}

void CFrameSetAnimation::ReleaseSkeletonType()
{
    if (!m_skeletonType)
        return;
    if (CSkeletonTypeManager* registry = Registry())
        registry->Release(m_skeletonType);
    m_skeletonType = nullptr;
}

// With 10 keys, index 9 passes and 10 fails; no source fails for any index.
bool CFrameSetAnimation::HasFrame() const
{
    return m_source && m_frameIndex >= 0 && m_frameIndex < m_source->GetKeyCount();
}

void CFrameSetAnimation::SetFrameIndex(int index)
{
    m_frameIndex = index;
    // The length is taken from the present source, so the source has to be in place before the
    // index is set.
    length = m_source ? static_cast<uint32_t>(m_source->KeyFrameDuration(index)) : 0;
}

void CFrameSetAnimation::Sample(float, CFrame* out)
{
    if (!HasFrame())
        return;
    CFrame& frame = m_source->GetKeyFrame(m_frameIndex);
    if (out)
        out->CopyFrom(frame);
    // Refers to the key frame inside the source, not to the copy in out, and is set even when out
    // is null.
    currentFrame = &frame;
}

void CFrameSetAnimation::SampleTranslation(float, Vector3& out)
{
    if (HasFrame())
        out = m_source->GetKeyFrame(m_frameIndex).rootTranslation;
}

int CFrameSetAnimation::Read(Loader* loader)
{
    for (;;) {
        // Set again on each round, because reading an embedded clip may leave another table on the
        // loader.
        loader->SetKeywordTable(FrameSetTable());
        switch (loader->ReadKeyword()) {
        case S_FRAME_IDX:
            m_frameIndex = loader->ReadInt();
            break;
        case S_SOURCE_SKEL_TYPE: {
            const char* text = loader->ReadToken();
            const std::string typeName = text ? text : "";
            CSkeletonTypeManager* registry = Registry();
            if (!registry || !IsSafeDataName(typeName.c_str()))
                return -1;
            // Changing the type also drops the source, while the old type's cache can still be
            // reached to take it back.
            ReleaseSource();
            ReleaseSkeletonType();
            m_skeletonType = registry->GetSkeletonType(typeName.c_str(), true);
            if (!m_skeletonType)
                return -1;
            break;
        }
        case S_SOURCE_ANIMATION: {
            const char* text = loader->ReadToken();
            const std::string clipName = text ? text : "";
            CAnimCache* cache = m_skeletonType ? m_skeletonType->GetAnimCache() : nullptr;
            if (!cache || !IsSafeDataName(clipName.c_str()))
                return -1;
            ReleaseSource();
            CFileAnimation* clip = cache->GetAnimation(clipName.c_str(), nullptr, true);
            if (!clip)
                return -1;
            // Key frames are read through CAnimation, so a clip of another kind goes back to the
            // cache before the read fails.
            if (!clip->IsA(TYPE_ANIMATION)) {
                cache->Release(clip);
                return -1;
            }
            m_source = static_cast<CAnimation*>(clip);
            skeleton = m_source->skeleton;
            break;
        }
        case S_ANIMATION: {
            CAnimCache* cache = m_skeletonType ? m_skeletonType->GetAnimCache() : nullptr;
            if (!cache)
                return -1;
            // The keyword is pushed back so that the clip's own Read meets it. The new clip is
            // read completely before the old source is released; on failure the unique_ptr frees
            // it and the old source stays.
            loader->PushBack();
            auto clip = std::make_unique<CAnimation>(m_skeletonType->GetSkeleton());
            if (clip->Read(loader) != 0)
                return -1;
            ReleaseSource();
            m_source = clip.release();
            cache->Add(m_source);
            skeleton = m_source->skeleton;
            break;
        }
        case S_END_OF_FRAME_SET:
            // The frame played must be one of the source's.
            if (!HasFrame()) {
                VELK_LOG("frame set: frame %d is not a key frame of its source\n", m_frameIndex);
                return -1;
            }
            return 0;
        default:
            return -1;
        }
    }
}

int CFrameSetAnimation::Write(MDSOutStream* out)
{
    out->SetKeywordTable(FrameSetTable());
    out->WriteKeywordLine(S_FRAME_SET);
    out->IncIndent();
    out->WriteKeyword(S_FRAME_IDX);
    out->WriteInt(m_frameIndex);
    out->NewLine();
    // Comes before the source because Read accepts neither form of source until it has the type's
    // cache.
    out->WriteKeyword(S_SOURCE_SKEL_TYPE);
    out->WriteString(m_skeletonType ? m_skeletonType->registryKey.c_str() : "");
    out->NewLine();
    // A clip under this name is embedded and comes back through the ANIMATION case. Others are
    // saved by name and fetched from the cache again.
    if (m_source && m_source->name == DONT_PERSIST_NAME) {
        m_source->Write(out);
        out->SetKeywordTable(FrameSetTable());
    } else {
        out->WriteKeyword(S_SOURCE_ANIMATION);
        out->WriteString(m_source ? m_source->name.c_str() : "");
        out->NewLine();
    }
    out->DecIndent();
    out->WriteKeywordLine(S_END_OF_FRAME_SET);
    return 0;
}
