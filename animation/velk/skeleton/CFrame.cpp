/*
 * Holds, combines and serialises poses made of joint rotations, optional joint translations and a
 * root placement. A frame is filled from a pose, from text or from two other frames, blended in
 * place, and finally written back onto a skeleton's bones. Resize is the gate for the arrays: it
 * takes them from a per-thread pool, and Release and the destructor hand them back. The search and
 * the pairing of partial frames depend on ascending joint indices. Rotations go through the fast
 * approximation or Slerp, depending on the weight.
 */
#include "animation/velk/skeleton/CFrame.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <cmath>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_FRAME_POOL_POISON 1
#endif
#endif
#if !defined(VELK_FRAME_POOL_POISON) && defined(__SANITIZE_ADDRESS__)
#define VELK_FRAME_POOL_POISON 1
#endif
#ifdef VELK_FRAME_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

enum { F_FRAME = 1, F_END_OF_FRAME, F_TIME, F_TRANSLATION, F_USE_TRANSLATIONS, F_JOINTS, F_END_OF_JOINTS };

KeywordTable& FrameTable()
{
    static KeywordTable table{{F_FRAME, "FRAME"}, {F_END_OF_FRAME, "END_OF_FRAME"}, {F_TIME, "TIME"},
                              {F_TRANSLATION, "TRANSLATION"}, {F_USE_TRANSLATIONS, "USE_TRANSLATIONS"},
                              {F_JOINTS, "JOINTS"}, {F_END_OF_JOINTS, "END_OF_JOINTS"}};
    return table;
}

// Scales to unit length with a true square root. A zero quaternion has no direction and is left as
// it is, which avoids a division by zero.
void NormaliseExactly(Quaternion& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (s > 0.0f) {
        const float f = 1.0f / std::sqrt(s);
        q.x *= f; q.y *= f; q.z *= f; q.w *= f;
    }
}

// Joint and translation arrays of frames that went away, kept per thread for the next frames to
// grow into: the requests the planners make every tick each bring a few frames of a skeleton's
// size, and handing the arrays on spares the allocator's slow path for blocks of that size. An
// array waiting here is poisoned for the address sanitizer, so a frame read after it was destroyed
// is still reported.
template <class T>
class BufferPool
{
public:
    static constexpr size_t MAX_KEPT = 4096;

    // Poisoned storage must be opened again before the vectors free it. The flag is for frames
    // that outlive the pool, for example static ones: their arrays are then freed directly instead
    // of going to a destroyed object.
    ~BufferPool()
    {
        for (std::vector<T>& buffer : m_kept)
            Unpoison(buffer);
        s_gone = true;
    }

    // A buffer with room for count entries, holding count default entries; new when none is kept.
    static void Take(std::vector<T>& into, size_t count, const T& fill)
    {
        into.clear();
        if (into.capacity() < count && !s_gone) {
            std::vector<std::vector<T>>& kept = Instance().m_kept;
            for (size_t i = kept.size(); i-- > 0;) {
                if (kept[i].capacity() >= count) {
                    Unpoison(kept[i]);
                    // The array that is too small moves into old and is freed at the end of this
                    // block; into then receives the kept storage.
                    std::vector<T> old;
                    old.swap(into);
                    into.swap(kept[i]);
                    kept[i].swap(kept.back());
                    kept.pop_back();
                    break;
                }
            }
        }
        into.assign(count, fill);
    }

    // Keeps the buffer's storage for a later Take; the vector is left empty with no storage.
    static void Give(std::vector<T>& buffer)
    {
        if (buffer.capacity() == 0 || s_gone) {
            std::vector<T>().swap(buffer);
            return;
        }
        std::vector<std::vector<T>>& kept = Instance().m_kept;
        if (kept.size() >= MAX_KEPT) {
            std::vector<T>().swap(buffer);
            return;
        }
        // The elements must end before their memory is poisoned. From then on the storage is
        // untouchable until Take or the pool's destructor unpoisons it.
        buffer.clear();
        kept.emplace_back();
        kept.back().swap(buffer);
        Poison(kept.back());
    }

private:
    static BufferPool& Instance()
    {
        static thread_local BufferPool pool;
        return pool;
    }
    static void Poison(std::vector<T>& buffer)
    {
#ifdef VELK_FRAME_POOL_POISON
        ASAN_POISON_MEMORY_REGION(buffer.data(), buffer.capacity() * sizeof(T));
#else
        (void)buffer;
#endif
    }
    static void Unpoison(std::vector<T>& buffer)
    {
#ifdef VELK_FRAME_POOL_POISON
        ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.capacity() * sizeof(T));
#else
        (void)buffer;
#endif
    }

    std::vector<std::vector<T>> m_kept;
    static thread_local bool s_gone;   // the thread's pool is destroyed: frames free their own arrays
};

template <class T>
thread_local bool BufferPool<T>::s_gone = false;

} // namespace

void QuatInterpolate(const Quaternion& a, const Quaternion& b, float t, Quaternion& out)
{
    if (UsesFastQuatPath(t)) {
        FastQuatInterpolate(a, b, t, out);
    } else {
        Quaternion r;
        r.Slerp(a, b, t);
        out = r;
    }
}

CFrame::~CFrame()
{
    BufferPool<SFrameJoint>::Give(m_joints);
    BufferPool<Vector3>::Give(m_translations);
}

// Drops joints and translations together with the capacity, so the next Resize to a positive count
// has to take arrays again. Root translation, heading and skeleton stay.
void CFrame::Release()
{
    BufferPool<SFrameJoint>::Give(m_joints);
    BufferPool<Vector3>::Give(m_translations);
    m_hasTranslations = false;
    m_capacity = 0;
    m_jointCount = 0;
}

// Capacity does not shrink here. From a capacity of 20, a count of 30 replaces the joints with 30
// identity rotations; a later count of 10 keeps the capacity of 30 and the first 10 joints.
// Growing again within the capacity brings back whatever the entries last held, so callers fill
// what they ask for.
void CFrame::Resize(int count, bool withTranslations)
{
    if (count < 0)
        count = 0;
    if (count > m_capacity) {
        BufferPool<SFrameJoint>::Take(m_joints, static_cast<size_t>(count), SFrameJoint{});
        m_capacity = count;
        // Dropping the flag makes the next step take translations of the new capacity. They are
        // sized by capacity, not count, so a later Resize within it stays in bounds.
        m_translations.clear();
        m_hasTranslations = false;
    }
    if (withTranslations && !m_hasTranslations)
        BufferPool<Vector3>::Take(m_translations, static_cast<size_t>(m_capacity), Vector3(0, 0, 0));
    else if (!withTranslations && m_hasTranslations)
        m_translations.clear();
    m_hasTranslations = withTranslations;
    m_jointCount = count;
}

void CFrame::CopyFrom(const CFrame& other)
{
    if (&other == this)
        return;
    skeleton = other.skeleton;
    Resize(other.m_jointCount, other.m_hasTranslations);
    rootTranslation = other.rootTranslation;
    heading = other.heading;
    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i] = other.m_joints[i];
    if (m_hasTranslations && other.m_hasTranslations)
        for (int i = 0; i < m_jointCount; ++i)
            m_translations[i] = other.m_translations[i];
}

// Binary search for the first joint not below the wanted index. With joints 0, 3, 5 and 4 wanted,
// mid is 1 and 3 < 4 moves lo to 2; entry 2 holds 5, so the result is -1.
int CFrame::FindJoint(int jointIndex) const
{
    if (m_jointCount <= 0) {
        VELK_LOG("No joints");
        return -1;
    }
    int lo = 0, hi = m_jointCount - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_joints[mid].jointIndex < jointIndex)
            lo = mid + 1;
        else
            hi = mid;
    }
    return m_joints[lo].jointIndex == jointIndex ? lo : -1;
}

void CFrame::RotateJoints(const Quaternion& q)
{
    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i].rotation.Multiply(q);
}

void CFrame::AddTranslation(const Vector3& v)
{
    rootTranslation.AddAssign(v);
}

// Produces a full frame: entry i belongs to bone i, which gives the ascending order directly. The
// frame keeps a pointer to the pose, so the pose must outlive its use.
void CFrame::SetFromPose(CAnimSkeleton& pose, bool withTranslations)
{
    skeleton = &pose;
    Resize(pose.GetBoneCount(), withTranslations);
    for (int i = 0; i < m_jointCount; ++i) {
        const CAnimBone* bone = pose.GetBone(i);
        m_joints[i].rotation = bone->orientation;
        m_joints[i].jointIndex = i;
        if (withTranslations)
            m_translations[i] = bone->offset;
    }
    rootTranslation = pose.position;
    heading = pose.heading;
}

CAnimBone* CFrame::PoseBone(CAnimSkeleton& pose, int i) const
{
    const int k = m_joints[i].jointIndex;
    return k >= 0 && k < pose.GetBoneCount() ? pose.GetBone(k) : nullptr;
}

// Writes the bones' local values and the pose's root placement; matrices are left for a later
// UpdatePose. Without translations the bones keep their offsets.
void CFrame::ApplyToPose(CAnimSkeleton& pose) const
{
    for (int i = 0; i < m_jointCount; ++i) {
        CAnimBone* bone = PoseBone(pose, i);
        if (!bone)
            continue;
        bone->orientation = m_joints[i].rotation;
        if (m_hasTranslations)
            bone->offset = m_translations[i];
    }
    pose.position = rootTranslation;
    pose.heading = heading;
}

// The mask weight moves a bone from its present rotation towards the frame's: near 0 it stays, at
// 1 it arrives. Offsets, position and heading are taken whole, whatever the weight.
void CFrame::ApplyWeighted(CAnimSkeleton& pose, const CSkeletonMask& mask) const
{
    for (int i = 0; i < m_jointCount; ++i) {
        CAnimBone* bone = PoseBone(pose, i);
        if (!bone)
            continue;
        const float w = mask.GetWeight(m_joints[i].jointIndex);
        if (FAST_QUAT_INTERPOLATION) {
            FastQuatInterpolate(bone->orientation, m_joints[i].rotation, w, bone->orientation);
        } else {
            Quaternion r;
            r.Slerp(bone->orientation, m_joints[i].rotation, w);
            bone->orientation = r;
        }
        if (m_hasTranslations)
            bone->offset = m_translations[i];
    }
    pose.position = rootTranslation;
    pose.heading = heading;
}

// Compacts in place: kept never passes i, so an entry is read before it is overwritten and the
// order survives. Joints 0, 1, 2, 3 with weights 1, 0, 0, 1 become 0, 3 with a count of 2.
void CFrame::RemoveZeroWeightJoints(const CSkeletonMask& mask)
{
    int kept = 0;
    for (int i = 0; i < m_jointCount; ++i) {
        if (mask.GetWeight(m_joints[i].jointIndex) == 0.0f)
            continue;
        m_joints[kept] = m_joints[i];
        if (m_hasTranslations)
            m_translations[kept] = m_translations[i];
        ++kept;
    }
    if (kept == 0)
        Release();
    else
        m_jointCount = kept;
}

void CFrame::Interpolate(const CFrame& a, const CFrame& b, float t)
{
    // The end points are plain copies: exact, and valid even when the two joint counts differ.
    if (t == 0.0f) {
        CopyFrom(a);
        return;
    }
    if (t == 1.0f) {
        CopyFrom(b);
        return;
    }
    // Joints are paired by position, so unequal counts cannot be matched and this frame is left
    // untouched. Equal counts must mean the same joints, as the indices are taken from a.
    if (a.m_jointCount != b.m_jointCount)
        return;
    const bool aware = a.m_hasTranslations && b.m_hasTranslations;
    // Must precede the data() calls, since it may replace the arrays. If this frame is also a or
    // b, the count fits its capacity and its joints survive.
    Resize(a.m_jointCount, aware);
    const SFrameJoint* ja = a.m_joints.data();
    const SFrameJoint* jb = b.m_joints.data();
    SFrameJoint* out = m_joints.data();
    if (UsesFastQuatPath(t)) {
        const FastQuatWeight w(t);
        for (int i = 0; i < m_jointCount; ++i) {
            out[i].jointIndex = ja[i].jointIndex;
            FastQuatInterpolate(ja[i].rotation, jb[i].rotation, w, out[i].rotation);
        }
    } else {
        for (int i = 0; i < m_jointCount; ++i) {
            out[i].jointIndex = ja[i].jointIndex;
            QuatInterpolate(ja[i].rotation, jb[i].rotation, t, out[i].rotation);
        }
    }
    if (aware)
        for (int i = 0; i < m_jointCount; ++i)
            Lerp(m_translations[i], a.m_translations[i], b.m_translations[i], t);
    // Checked after the loop, because it looks at the indices just written. Without joint 0 this
    // frame keeps its own root placement.
    if (StartsAtRoot()) {
        Lerp(rootTranslation, a.rootTranslation, b.rootTranslation, t);
        heading = a.heading - t * (a.heading - b.heading);
    }
}

void CFrame::BlendInto(const CFrame& o, float t)
{
    if (t == 0.0f)
        return;
    const bool aware = m_hasTranslations && o.m_hasTranslations;
    // Equal counts are taken to mean equal joint lists; the indices are not compared.
    if (o.m_jointCount == m_jointCount) {
        if (t == 1.0f) {
            for (int i = 0; i < m_jointCount; ++i) {
                m_joints[i] = o.m_joints[i];
                if (aware)
                    m_translations[i] = o.m_translations[i];
            }
            if (StartsAtRoot()) {
                rootTranslation = o.rootTranslation;
                heading = o.heading;
            }
            return;
        }
        const bool fast = UsesFastQuatPath(t);
        const FastQuatWeight w(t);
        for (int i = 0; i < m_jointCount; ++i) {
            Quaternion& r = m_joints[i].rotation;
            if (fast)
                FastQuatInterpolate(r, o.m_joints[i].rotation, w, r);
            else
                QuatInterpolate(r, o.m_joints[i].rotation, t, r);
            if (aware)
                Lerp(m_translations[i], m_translations[i], o.m_translations[i], t);
        }
    } else {
        // A partial frame: both joint lists ascend, so one forward walk pairs them. A joint this
        // frame does not hold is left out.
        const bool fast = UsesFastQuatPath(t);
        const FastQuatWeight w(t);
        // k never moves back. With joints 0, 1, 2, 5 here and 1, 4, 5 in o, joint 1 pairs at k =
        // 1, joint 4 stops at k = 3 and is skipped, and joint 5 pairs there.
        int k = 0;
        for (int j = 0; j < o.m_jointCount; ++j) {
            const int wanted = o.m_joints[j].jointIndex;
            while (k < m_jointCount && m_joints[k].jointIndex < wanted)
                ++k;
            if (k >= m_jointCount || m_joints[k].jointIndex != wanted)
                continue;
            Quaternion& r = m_joints[k].rotation;
            if (fast) {
                FastQuatInterpolate(r, o.m_joints[j].rotation, w, r);
            } else {
                QuatInterpolate(r, o.m_joints[j].rotation, t, r);
                // The fast path normalises its own result; this scales the Slerp result so that
                // repeated blending in place does not let the length drift.
                NormaliseExactly(r);
            }
            if (aware)
                Lerp(m_translations[k], m_translations[k], o.m_translations[j], t);
        }
    }
    if (StartsAtRoot()) {
        Lerp(rootTranslation, rootTranslation, o.rootTranslation, t);
        heading = heading - t * (heading - o.heading);
    }
}

// Accepts the fields in a loop rather than in one fixed order. A failure can leave the joints read
// up to then in the frame, so the caller must discard it on -1.
int CFrame::Read(Loader* loader)
{
    Release();
    heading = 0.0f;
    loader->SetKeywordTable(FrameTable());
    if (loader->ReadKeyword() != F_FRAME)
        return -1;
    // The flag decides whether a joint has five or eight numbers, so USE_TRANSLATIONS has to come
    // before JOINTS in the text.
    bool useTranslations = false;
    for (;;) {
        switch (loader->ReadKeyword()) {
        case F_TRANSLATION:
            rootTranslation.x = loader->ReadFloat();
            rootTranslation.y = loader->ReadFloat();
            rootTranslation.z = loader->ReadFloat();
            break;
        case F_USE_TRANSLATIONS:
            useTranslations = loader->ReadBool();
            break;
        case F_JOINTS: {
            const int count = loader->ReadInt();
            // Every joint takes several tokens: a count beyond the input is refused before allocating.
            if (count < 0 || count > loader->Remaining()) {
                VELK_LOG("frame: %d joints do not fit the file\n", count);
                return -1;
            }
            Resize(count, useTranslations);
            for (int i = 0; i < count; ++i) {
                SFrameJoint& joint = m_joints[i];
                joint.jointIndex = loader->ReadInt();
                // w comes first in the text, although the Quaternion constructor takes it last.
                joint.rotation.w = loader->ReadFloat();
                joint.rotation.x = loader->ReadFloat();
                joint.rotation.y = loader->ReadFloat();
                joint.rotation.z = loader->ReadFloat();
                if (useTranslations) {
                    m_translations[i].x = loader->ReadFloat();
                    m_translations[i].y = loader->ReadFloat();
                    m_translations[i].z = loader->ReadFloat();
                }
                // The operations pair joints by walking both lists upwards.
                if (i > 0 && joint.jointIndex <= m_joints[i - 1].jointIndex) {
                    VELK_LOG("frame: joint %d follows joint %d\n", joint.jointIndex, m_joints[i - 1].jointIndex);
                    return -1;
                }
            }
            if (loader->ReadKeyword() != F_END_OF_JOINTS)
                return -1;
            break;
        }
        case F_END_OF_FRAME:
            // The sole successful exit; a block without JOINTS gives an empty frame.
            return 0;
        default:
            return -1;
        }
    }
}

int CFrame::Write(MDSOutStream* out) const
{
    out->SetKeywordTable(FrameTable());
    out->WriteKeywordLine(F_FRAME);
    out->IncIndent();
    out->WriteKeyword(F_TRANSLATION);
    out->WriteFloat(rootTranslation.x);
    out->WriteFloat(rootTranslation.y);
    out->WriteFloat(rootTranslation.z);
    out->NewLine();
    out->WriteKeyword(F_USE_TRANSLATIONS);
    out->WriteBool(m_hasTranslations);
    out->NewLine();
    out->WriteKeyword(F_JOINTS);
    out->WriteInt(m_jointCount);
    out->NewLine();
    out->IncIndent();
    for (int i = 0; i < m_jointCount; ++i) {
        const SFrameJoint& joint = m_joints[i];
        out->WriteInt(joint.jointIndex);
        out->WriteFloat(joint.rotation.w);
        out->WriteFloat(joint.rotation.x);
        out->WriteFloat(joint.rotation.y);
        out->WriteFloat(joint.rotation.z);
        // With translations a joint ends its own line; without them the joints share one line,
        // which is closed after the loop if there was a joint to write.
        if (m_hasTranslations) {
            out->WriteFloat(m_translations[i].x);
            out->WriteFloat(m_translations[i].y);
            out->WriteFloat(m_translations[i].z);
            out->NewLine();
        }
    }
    if (!m_hasTranslations && m_jointCount > 0)
        out->NewLine();
    out->DecIndent();
    out->WriteKeywordLine(F_END_OF_JOINTS);
    out->DecIndent();
    out->WriteKeywordLine(F_END_OF_FRAME);
    return 0;
}

MemoryUsageReport& CFrame::ReportMemory(MemoryUsageReport& report) const
{
    // Counts joints in use, not capacity: 10 joints give 240, or 360 with translations.
    report.Add(static_cast<uint32_t>(m_jointCount * (m_hasTranslations ? 32 : 20) + 40), "Velk::CFrame");
    return report;
}
