/*
 * Builds one pose out of several animations held in slots: a base slot is sampled into the target,
 * then later slots are sampled into their own current frames and blended in by weight while t lies
 * in their window. The advanced type adds root offsets per slot and a rotation that ramps up over
 * time. Nested animations are held through a holder count and file clips through the cache;
 * ReleaseSlot gives either back. Reading goes from ReadBlock through ReadBody to ReadSubAnim,
 * which can recurse, and the slot count must come before the slots and the offsets.
 */
#include "animation/velk/clips/CCustomAnimation.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/clips/CFrameSetAnimation.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

enum {
    C_SUBANIMS = 1, C_SUBANIM, C_END_OF_SUBANIM, C_END_OF_SUBANIMS, C_ANIM_NAME, C_ANIMATION, C_END_OF_ANIM,
    C_INTERP_TYPE, C_WEIGHT_TYPE, C_REL_START, C_REL_LENGTH, C_REL_START_IN_PARENT, C_REL_END_IN_PARENT,
    C_SPEED, C_WEIGHT, C_INVERTED, C_ADV_CUSTOM_ANIMATION, C_CUSTOM_ANIMATION, C_FRAME_SET, C_MAX_SUBANIMS,
    C_END_OF_CUSTOM_ANIMATION, C_END_OF_ADV_CUSTOM_ANIMATION, C_ROTATION, C_ROT_START, C_ROT_END, C_DIFFS,
    C_DIFF, C_END_OF_DIFFS
};

// Both composed types use this one table. Nested animations may install their own on the same
// loader or stream, so the readers and writers here set it again after handing control to one.
KeywordTable& CustomTable()
{
    static KeywordTable table{
        {C_SUBANIMS, "SUBANIMS"}, {C_SUBANIM, "SUBANIM"}, {C_END_OF_SUBANIM, "END_OF_SUBANIM"},
        {C_END_OF_SUBANIMS, "END_OF_SUBANIMS"}, {C_ANIM_NAME, "ANIM_NAME"}, {C_ANIMATION, "ANIMATION"},
        {C_END_OF_ANIM, "END_OF_ANIM"}, {C_INTERP_TYPE, "INTERP_TYPE"}, {C_WEIGHT_TYPE, "WEIGHT_TYPE"},
        {C_REL_START, "REL_START"}, {C_REL_LENGTH, "REL_LENGTH"}, {C_REL_START_IN_PARENT, "REL_START_IN_PARENT"},
        {C_REL_END_IN_PARENT, "REL_END_IN_PARENT"}, {C_SPEED, "SPEED"}, {C_WEIGHT, "WEIGHT"},
        {C_INVERTED, "INVERTED"}, {C_ADV_CUSTOM_ANIMATION, "ADV_CUSTOM_ANIMATION"},
        {C_CUSTOM_ANIMATION, "CUSTOM_ANIMATION"}, {C_FRAME_SET, "FRAME_SET"}, {C_MAX_SUBANIMS, "MAX_SUBANIMS"},
        {C_END_OF_CUSTOM_ANIMATION, "END_OF_CUSTOM_ANIMATION"},
        {C_END_OF_ADV_CUSTOM_ANIMATION, "END_OF_ADV_CUSTOM_ANIMATION"}, {C_ROTATION, "ROTATION"},
        {C_ROT_START, "ROT_START"}, {C_ROT_END, "ROT_END"}, {C_DIFFS, "DIFFS"}, {C_DIFF, "DIFF"},
        {C_END_OF_DIFFS, "END_OF_DIFFS"}};
    return table;
}

// The error in the cosine at this value is about 3.5e-12, far below a float's step near 1, so the
// ramps still end at full value within float rounding.
constexpr float PI_APPROX = 3.14159f;

// How deep the nested blocks of the save being read go.
int g_readDepth = 0;

// Raises the depth for as long as a nested block is being read and lowers it on each way out,
// early returns included. A copy would lower it twice.
struct DepthGuard
{
    DepthGuard() { ++g_readDepth; }
    ~DepthGuard() { --g_readDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

// The slots exist from the start and m_subAnimCount tells how many are in use. A negative capacity
// is taken as 0, and the cache may be null.
CCustomAnimation::CCustomAnimation(CAnimCache* cache, int capacity)
    : m_subAnims(static_cast<size_t>(std::max(capacity, 0))), m_cache(cache), m_maxSubAnims(std::max(capacity, 0))
{
    MakeOwnFrame();
}

CCustomAnimation::~CCustomAnimation()
{
    // Not virtual here: the advanced part is already gone.
    CCustomAnimation::Clear();
}

// Gives back what the slot holds. An owned animation loses one holder and goes with the last; a
// file clip is released to the cache, but only if that cache holds it. Another animation that is
// not owned is just forgotten. The slot is reset at the end, so releasing it again does nothing.
void CCustomAnimation::ReleaseSlot(SSubAnim& slot)
{
    if (slot.animation) {
        if (slot.owned) {
            ReleaseHolder(slot.animation);
        } else if (slot.animation->IsA(TYPE_FILE) && m_cache &&
                   m_cache->Holds(*static_cast<CFileAnimation*>(slot.animation))) {
            CFileAnimation* clip = static_cast<CFileAnimation*>(slot.animation);
            m_cache->Release(clip);
        }
    }
    slot = SSubAnim{};
}

// Empties the slots in use but keeps the capacity, so new sub-animations can be added at once.
void CCustomAnimation::Clear()
{
    for (uint32_t i = 0; i < m_subAnimCount; ++i)
        ReleaseSlot(m_subAnims[i]);
    m_subAnimCount = 0;
    length = 0;
    endFraction = 1.0f;
}

// Copying from itself would release the very slots to be copied, hence the early return. Clear
// must run before m_cache is replaced, because the old clips go back to the old cache. The
// capacity grows when needed and does not shrink.
void CCustomAnimation::CopyFrom(const CCustomAnimation& other)
{
    if (&other == this)
        return;
    Clear();
    m_cache = other.m_cache;
    if (m_maxSubAnims < static_cast<int>(other.m_subAnimCount)) {
        m_maxSubAnims = static_cast<int>(other.m_subAnimCount);
        m_subAnims.resize(static_cast<size_t>(m_maxSubAnims));
        OnCapacityChanged();
    }
    for (uint32_t i = 0; i < other.m_subAnimCount; ++i) {
        const SSubAnim& slot = other.m_subAnims[i];
        // Both animations hold what they share: the last one to let go releases it.
        if (slot.animation) {
            if (slot.owned)
                slot.animation->AddHolder();
            else if (slot.animation->IsA(TYPE_FILE) && m_cache)
                m_cache->AddRef(static_cast<CFileAnimation*>(slot.animation));
        }
        m_subAnims[m_subAnimCount++] = slot;
    }
    length = other.length;
}

// Returns the new number of slots in use, not an index: the first call gives 1. No hold is added;
// the slot takes over one the caller already has, and ReleaseSlot gives it back later. When the
// slots are full the result is -1 and the animation stays with the caller.
int CCustomAnimation::AddSubAnim(CAnimBase* animation, int interpType, int weightType, float relStart,
                                 float relLength, float speed, float weight, bool owned, bool inverted,
                                 float relStartInParent, float relEndInParent)
{
    if (m_subAnimCount >= static_cast<uint32_t>(m_maxSubAnims)) {
        VELK_LOG("custom animation: all %d sub-animation slots are taken\n", m_maxSubAnims);
        return -1;
    }
    SSubAnim& slot = m_subAnims[m_subAnimCount];
    slot.animation = animation;
    slot.interpType = interpType;
    slot.weightType = weightType;
    slot.relStart = relStart;
    slot.relLength = relLength;
    slot.speed = speed;
    slot.weight = weight;
    slot.owned = owned;
    slot.inverted = inverted;
    slot.relStartInParent = relStartInParent;
    slot.relEndInParent = relEndInParent;
    return static_cast<int>(++m_subAnimCount);
}

// Type 0 is constant, 1 rises in a line, 2 rises along a cosine, 3 falls in a line, and other
// types weigh nothing. For a weight of 0.8 at x = 0.25 types 1, 2 and 3 give 0.2, about 0.117 and
// 0.6. The index is not checked.
float CCustomAnimation::WeightAt(float x, int index) const
{
    const SSubAnim& slot = m_subAnims[index];
    switch (slot.weightType) {
    case 0: return slot.weight;
    case 1: return x * slot.weight;
    case 2: return (1.0f - std::cos(x * PI_APPROX)) * slot.weight * 0.5f;
    case 3: return (1.0f - x) * slot.weight;
    default: return 0.0f;
    }
}

// Tells how far the worst weight lies outside [0, 1], nested compositions included: 1.3 gives 0.3,
// -0.2 gives 0.2, and 0 means none lies outside.
float CCustomAnimation::WeightOverflow() const
{
    float worst = 0.0f;
    for (uint32_t i = 0; i < m_subAnimCount; ++i) {
        const SSubAnim& slot = m_subAnims[i];
        worst = std::max({worst, -slot.weight, slot.weight - 1.0f});
        if (slot.animation && slot.animation->IsA(TYPE_CUSTOM))
            worst = std::max(worst, static_cast<const CCustomAnimation*>(slot.animation)->WeightOverflow());
    }
    return worst;
}

// Folds the slots' lengths into a running mean. Speed multiplies the length, so 2 makes a slot
// count twice as long. With 1000 ms in slot 0 and a scaled 2000 ms in slot 1 at weight 0.5, weight
// type 0 gives 1500; another type divides the weight by 2 first and gives 1250. AddSubAnim leaves
// length alone, so call this after changing slots.
void CCustomAnimation::UpdateLength()
{
    if (m_subAnimCount == 0) {
        length = 0;
        return;
    }
    auto scaled = [](const SSubAnim& slot) {
        const float own = slot.animation ? static_cast<float>(slot.animation->length) : 0.0f;
        return own * slot.speed * slot.relLength;
    };
    long long total = static_cast<long long>(scaled(m_subAnims[0]));
    for (uint32_t i = 1; i < m_subAnimCount; ++i) {
        const SSubAnim& slot = m_subAnims[i];
        const float c = slot.weightType != 0 ? slot.weight / static_cast<float>(i + 1) : slot.weight;
        total = static_cast<long long>(c * scaled(slot) + (1.0f - c) * static_cast<float>(total));
    }
    length = total < 0 ? 0u : static_cast<uint32_t>(std::min<long long>(total, 0xFFFFFFFFll));
}

void CCustomAnimation::SampleSub(const SSubAnim& slot, float t, CFrame* out) const
{
    if (slot.animation)
        slot.animation->Sample(t, out);
}

// An empty composition leaves the frame as it was. endFraction can end the motion early: at 0.8, a
// t of 1 samples 0.8. The clamp comes before slot 0 turns the time around.
void CCustomAnimation::Sample(float t, CFrame* out)
{
    if (m_subAnimCount == 0)
        return;
    CFrame* target = out ? out : currentFrame;
    Evaluate(std::clamp(t, 0.0f, endFraction), *target);
}

// Slot 0's inverted flag turns t around for the whole composition, so the windows of the later
// slots are tested against the turned time as well.
void CCustomAnimation::Evaluate(float t, CFrame& target)
{
    if (m_subAnims[0].inverted)
        t = 1.0f - t;
    const SSubAnim& base = m_subAnims[0];
    SampleSub(base, base.relStart + t * base.relLength, &target);
    for (uint32_t i = 1; i < m_subAnimCount; ++i) {
        const SSubAnim& slot = m_subAnims[i];
        if (!(slot.relEndInParent > slot.relStartInParent) || t < slot.relStartInParent || t > slot.relEndInParent)
            continue;
        // Maps the window in the parent to a stretch of the sub-animation. With a window from 0.2
        // to 0.6, relStart 0.1 and relLength 0.5, t = 0.3 gives 0.1 / 0.4 * 0.5 + 0.1 = 0.225. An
        // empty window was skipped above, so the divisor is not 0.
        const float local = (t - slot.relStartInParent) / (slot.relEndInParent - slot.relStartInParent) *
                                slot.relLength + slot.relStart;
        // Sampled into the sub-animation's own current frame, because the target already holds the
        // blend so far. The blend follows at once, before another slot that shares the clip can
        // overwrite that frame.
        SampleSub(slot, local, nullptr);
        if (slot.interpType == 0 && slot.animation && slot.animation->currentFrame)
            target.BlendInto(*slot.animation->currentFrame, WeightAt(t, static_cast<int>(i)));
    }
}

void CCustomAnimation::SampleTranslation(float t, Vector3& out)
{
    if (m_subAnimCount == 0)
        return;
    t = std::clamp(t, 0.0f, endFraction);
    if (m_subAnims[0].inverted)
        t = 1.0f - t;
    const SSubAnim& base = m_subAnims[0];
    if (base.animation)
        base.animation->SampleTranslation(base.relStart + t * base.relLength, out);
    for (uint32_t i = 1; i < m_subAnimCount; ++i) {
        const SSubAnim& slot = m_subAnims[i];
        if (!slot.animation)
            continue;
        // Starts as the result so far, so a sub-animation that writes nothing leaves the blend
        // unchanged.
        Vector3 v = out;
        slot.animation->SampleTranslation(slot.relStart + t * slot.relLength, v);
        const float w = WeightAt(t, static_cast<int>(i));
        LerpInPlace(out, v, w);
    }
}

// The opening keyword must already have been consumed by the caller, as ReadSubAnim does.
int CCustomAnimation::Read(Loader* loader)
{
    return ReadBlock(loader, C_END_OF_CUSTOM_ANIMATION);
}

// Calls ReadBody until the end keyword turns up. ReadBody hands back a keyword it does not know
// and still reports success, so the token count is compared: a round that consumed nothing fails
// instead of repeating forever. Each failure leaves the animation empty.
int CCustomAnimation::ReadBlock(Loader* loader, int endKeyword)
{
    Clear();
    for (;;) {
        loader->SetKeywordTable(CustomTable());
        const int id = loader->ReadKeyword();
        if (id == endKeyword)
            return 0;
        if (id < 0 && loader->Eof()) {
            Clear();
            return -1;
        }
        loader->PushBack();
        const int before = loader->Remaining();
        const int result = ReadBody(loader);
        if (result != 0 || loader->Remaining() == before) {
            Clear();
            return -1;
        }
    }
}

// MAX_SUBANIMS must come before SUBANIMS, since it empties the animation and sets the number of
// slots; a block beyond that number fails the read. An unknown keyword is pushed back for the
// caller to judge.
int CCustomAnimation::ReadBody(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(CustomTable());
        switch (loader->ReadKeyword()) {
        case C_MAX_SUBANIMS: {
            const int count = loader->ReadInt();
            // Every slot takes a SUBANIM block: a count beyond the input is a corrupt save.
            if (count < 0 || count > loader->Remaining()) {
                VELK_LOG("custom animation: %d sub-animation slots do not fit the file\n", count);
                return -1;
            }
            // Releases the old slots first; assign alone would overwrite them and lose their
            // holds.
            Clear();
            m_subAnims.assign(static_cast<size_t>(count), SSubAnim{});
            m_maxSubAnims = count;
            m_subAnimCount = 0;
            OnCapacityChanged();
            break;
        }
        case C_SUBANIMS:
            for (;;) {
                loader->SetKeywordTable(CustomTable());
                const int id = loader->ReadKeyword();
                if (id == C_END_OF_SUBANIMS)
                    break;
                if (id != C_SUBANIM || m_subAnimCount >= static_cast<uint32_t>(m_maxSubAnims)) {
                    Clear();
                    return -1;
                }
                SSubAnim slot;
                if (ReadSubAnim(loader, slot) != 0) {
                    // This slot is not in m_subAnims yet, so Clear would not reach what it may
                    // already hold.
                    ReleaseSlot(slot);
                    Clear();
                    return -1;
                }
                m_subAnims[m_subAnimCount++] = slot;
            }
            break;
        default:
            loader->PushBack();
            return 0;
        }
    }
}

// The fields may come in different orders, and one that is missing keeps its default.
int CCustomAnimation::ReadSubAnim(Loader* loader, SSubAnim& slot)
{
    for (;;) {
        loader->SetKeywordTable(CustomTable());
        const int id = loader->ReadKeyword();
        switch (id) {
        case C_INTERP_TYPE: slot.interpType = loader->ReadInt(); break;
        case C_WEIGHT_TYPE: slot.weightType = loader->ReadInt(); break;
        case C_REL_START: slot.relStart = loader->ReadFloat(); break;
        case C_REL_LENGTH: slot.relLength = loader->ReadFloat(); break;
        case C_REL_START_IN_PARENT: slot.relStartInParent = loader->ReadFloat(); break;
        case C_REL_END_IN_PARENT: slot.relEndInParent = loader->ReadFloat(); break;
        case C_SPEED: slot.speed = loader->ReadFloat(); break;
        case C_WEIGHT: slot.weight = loader->ReadFloat(); break;
        // Written as 1.0 or 0.0, read as an integer.
        case C_INVERTED: slot.inverted = loader->ReadInt() != 0; break;
        case C_ANIM_NAME: {
            const char* text = loader->ReadToken();
            const std::string clipName = text ? text : "";
            if (slot.animation || !m_cache || !IsSafeDataName(clipName.c_str()))
                return -1;
            CFileAnimation* clip = m_cache->GetAnimation(clipName.c_str(), nullptr, true);
            if (!clip)
                return -1;
            slot.animation = clip;
            slot.owned = false;
            // Changed only when it differs, since SetSkeleton makes a fresh current frame for a
            // clip that others may share.
            if (skeleton && clip->skeleton != skeleton)
                clip->SetSkeleton(skeleton);
            break;
        }
        case C_ANIMATION:
        case C_CUSTOM_ANIMATION:
        case C_ADV_CUSTOM_ANIMATION:
        case C_FRAME_SET: {
            // A second animation in one slot would overwrite the first and lose its hold.
            if (slot.animation)
                return -1;
            // Nested blocks are read by recursion, so the depth a file can ask for is limited
            // before going further down.
            if (g_readDepth >= MAX_READ_DEPTH) {
                VELK_LOG("custom animation: sub-animations nest deeper than %d\n", MAX_READ_DEPTH);
                return -1;
            }
            DepthGuard depth;
            // Frees the nested animation when its Read fails. After success release hands it to
            // the slot, whose hold is the one holder a new animation starts with.
            std::unique_ptr<CAnimBase> nested;
            if (id == C_ANIMATION) {
                // CAnimation::Read expects to see the opening ANIMATION keyword itself, unlike the
                // composed types.
                loader->PushBack();
                nested = std::make_unique<CAnimation>(skeleton);
            } else if (id == C_CUSTOM_ANIMATION) {
                nested = std::make_unique<CCustomAnimation>(m_cache, 2);
                nested->SetSkeleton(skeleton);
            } else if (id == C_ADV_CUSTOM_ANIMATION) {
                nested = std::make_unique<CAdvCustomAnimation>(m_cache, 0);
                nested->SetSkeleton(skeleton);
            } else {
                nested = std::make_unique<CFrameSetAnimation>();
            }
            if (nested->Read(loader) != 0)
                return -1;
            // The other kinds get their skeleton before reading: a clip compares its name with the
            // one in the file, and compositions pass it on to their own sub-animations.
            if (id == C_FRAME_SET)
                nested->SetSkeleton(skeleton);
            slot.animation = nested.release();
            slot.owned = true;
            break;
        }
        case C_END_OF_SUBANIM:
            // A slot without an animation could not be sampled.
            return slot.animation ? 0 : -1;
        default:
            return -1;
        }
    }
}

int CCustomAnimation::Write(MDSOutStream* out)
{
    out->SetKeywordTable(CustomTable());
    out->WriteKeywordLine(C_CUSTOM_ANIMATION);
    out->IncIndent();
    const int result = WriteBody(out);
    out->SetKeywordTable(CustomTable());
    out->DecIndent();
    out->WriteKeywordLine(C_END_OF_CUSTOM_ANIMATION);
    return result;
}

// The slot count goes first, so that the reader has made the slots before the first SUBANIM block
// arrives.
int CCustomAnimation::WriteBody(MDSOutStream* out)
{
    out->SetKeywordTable(CustomTable());
    out->WriteKeyword(C_MAX_SUBANIMS);
    out->WriteInt(m_maxSubAnims);
    out->NewLine();
    out->WriteKeywordLine(C_SUBANIMS);
    out->IncIndent();
    for (uint32_t i = 0; i < m_subAnimCount; ++i) {
        const SSubAnim& slot = m_subAnims[i];
        out->WriteKeywordLine(C_SUBANIM);
        out->IncIndent();
        out->WriteKeyword(C_INTERP_TYPE); out->WriteInt(slot.interpType); out->NewLine();
        out->WriteKeyword(C_WEIGHT_TYPE); out->WriteInt(slot.weightType); out->NewLine();
        out->WriteKeyword(C_REL_START); out->WriteFloat(slot.relStart); out->NewLine();
        out->WriteKeyword(C_REL_LENGTH); out->WriteFloat(slot.relLength); out->NewLine();
        out->WriteKeyword(C_REL_START_IN_PARENT); out->WriteFloat(slot.relStartInParent); out->NewLine();
        out->WriteKeyword(C_REL_END_IN_PARENT); out->WriteFloat(slot.relEndInParent); out->NewLine();
        out->WriteKeyword(C_SPEED); out->WriteFloat(slot.speed); out->NewLine();
        out->WriteKeyword(C_WEIGHT); out->WriteFloat(slot.weight); out->NewLine();
        out->WriteKeyword(C_INVERTED); out->WriteFloat(slot.inverted ? 1.0f : 0.0f); out->NewLine();
        CAnimBase* animation = slot.animation;
        // A file clip is stored by name and fetched from the cache when read. Clips named
        // DONT_PERSIST_NAME cannot be found that way, so they are written in full like nested
        // compositions.
        if (animation && animation->IsA(TYPE_FILE) &&
            static_cast<CFileAnimation*>(animation)->name != DONT_PERSIST_NAME) {
            out->WriteKeyword(C_ANIM_NAME);
            out->WriteString(static_cast<CFileAnimation*>(animation)->name.c_str());
            out->NewLine();
        } else if (animation) {
            animation->Write(out);
            out->SetKeywordTable(CustomTable());
        }
        out->DecIndent();
        out->WriteKeywordLine(C_END_OF_SUBANIM);
    }
    out->DecIndent();
    out->WriteKeywordLine(C_END_OF_SUBANIMS);
    return 0;
}

// The base constructor makes only the slots; the offset arrays that go with them are sized here.
CAdvCustomAnimation::CAdvCustomAnimation(CAnimCache* cache, int capacity) : CCustomAnimation(cache, capacity)
{
    OnCapacityChanged();
}

// Keeps both arrays as long as the slot array. Offsets set earlier are dropped, so they have to be
// set after the capacity.
void CAdvCustomAnimation::OnCapacityChanged()
{
    m_hasOffset.assign(static_cast<size_t>(m_maxSubAnims), uint8_t(0));
    m_offsets.assign(static_cast<size_t>(m_maxSubAnims), Vector3(0, 0, 0));
}

// Resetting the flags is enough, because an offset is read only where its flag is set. A rotation
// of 0 likewise turns the ramp off whatever its start and end.
void CAdvCustomAnimation::Clear()
{
    CCustomAnimation::Clear();
    std::fill(m_hasOffset.begin(), m_hasOffset.end(), uint8_t(0));
    rotation = 0.0f;
}

// The ramp is copied last, since CopyFrom starts with a Clear and Clear zeroes the rotation.
void CAdvCustomAnimation::CopyFromAdv(const CAdvCustomAnimation& other)
{
    CopyFrom(other);
    rotation = other.rotation;
    rotStart = other.rotStart;
    rotEnd = other.rotEnd;
}

void CAdvCustomAnimation::SetRotationRamp(float newRotation, float start, float end)
{
    rotation = newRotation;
    rotStart = start;
    rotEnd = end;
}

float CAdvCustomAnimation::RotationRamp(float t) const
{
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= rotStart)
        return 0.0f;
    // A ramp that ends where it starts (or before) is a step.
    float x = rotEnd > rotStart ? (t - rotStart) / (rotEnd - rotStart) : 1.0f;
    if (x > 1.0f)
        x = 1.0f;
    return (1.0f - std::cos(x * PI_APPROX)) * 0.5f * rotation;
}

// The bound is the capacity, not the slots in use, so an offset can be set before its
// sub-animation is added. Other indices are ignored.
void CAdvCustomAnimation::SetOffset(int index, const Vector3& offset)
{
    if (index < 0 || index >= static_cast<int>(m_hasOffset.size()))
        return;
    m_hasOffset[index] = 1;
    m_offsets[index] = offset;
}

bool CAdvCustomAnimation::HasOffset(int index) const
{
    return index >= 0 && index < static_cast<int>(m_hasOffset.size()) && m_hasOffset[index] != 0;
}

// Returns the index after the base, so the base is slot i - 1 and blending starts at i. Slots
// under a weight of exactly 1 would be covered completely and are skipped: with weights of 1 in
// slot 1 and 0.5 in slot 2 the result is 2, so slot 1 is the base and slot 0 is not sampled.
int CAdvCustomAnimation::FindBase(float t) const
{
    int i = 1;
    while (i < static_cast<int>(m_subAnimCount) && WeightAt(t, i) == 1.0f)
        ++i;
    return i;
}

void CAdvCustomAnimation::Evaluate(float t, CFrame& target)
{
    if (m_subAnims[0].inverted)
        t = 1.0f - t;
    int first;
    if (m_subAnimCount == 1) {
        first = 1;
        const SSubAnim& only = m_subAnims[0];
        SampleSub(only, only.relStart + t * only.relLength, &target);
        // Added after sampling, which sets the frame's root translation anew.
        if (HasOffset(0))
            target.rootTranslation.AddAssign(m_offsets[0]);
    } else {
        first = FindBase(t);
        const SSubAnim& base = m_subAnims[first - 1];
        SampleSub(base, base.relStart + t * base.relLength, &target);
        if (HasOffset(first - 1))
            target.rootTranslation.AddAssign(m_offsets[first - 1]);
        for (int j = first; j < static_cast<int>(m_subAnimCount); ++j) {
            const SSubAnim& slot = m_subAnims[j];
            if (!(slot.relEndInParent > slot.relStartInParent) || t < slot.relStartInParent ||
                t > slot.relEndInParent)
                continue;
            const float local = (t - slot.relStartInParent) / (slot.relEndInParent - slot.relStartInParent) *
                                    slot.relLength + slot.relStart;
            // The weight curve runs over the sub-animation's own position here, not over t as in
            // CCustomAnimation::Evaluate. Weights under 0.001 are dropped before the cost of
            // sampling.
            const float w = WeightAt(local, j);
            if (w < 0.001f)
                continue;
            SampleSub(slot, local, nullptr);
            const CFrame* frame = slot.animation ? slot.animation->currentFrame : nullptr;
            if (!frame)
                continue;
            // Kept because BlendInto may change the root. With an offset the root is blended
            // afresh from this value: from 10 towards an offset of 3 plus a frame root of 2, at
            // weight 0.5, it ends at 7.5.
            const Vector3 remembered = target.rootTranslation;
            if (slot.interpType == 0)
                target.BlendInto(*frame, w);
            if (HasOffset(j)) {
                Vector3 goal = m_offsets[j];
                goal.AddAssign(frame->rootTranslation);
                Vector3 r = remembered;
                LerpInPlace(r, goal, w);
                target.rootTranslation = r;
            }
        }
    }
    if (rotation != 0.0f && t >= rotStart) {
        const float ramp = RotationRamp(t);
        if (ramp != 0.0f && currentFrame)
            currentFrame->heading = ramp;
    }
}

void CAdvCustomAnimation::SampleTranslation(float t, Vector3& out)
{
    if (m_subAnimCount == 0)
        return;
    t = std::clamp(t, 0.0f, endFraction);
    if (m_subAnims[0].inverted)
        t = 1.0f - t;
    const int first = m_subAnimCount == 1 ? 1 : FindBase(t);
    const SSubAnim& base = m_subAnims[first - 1];
    if (base.animation)
        base.animation->SampleTranslation(base.relStart + t * base.relLength, out);
    if (HasOffset(first - 1))
        out.AddAssign(m_offsets[first - 1]);
    if (m_subAnimCount == 1)
        return;
    for (int j = first; j < static_cast<int>(m_subAnimCount); ++j) {
        const SSubAnim& slot = m_subAnims[j];
        const float w = WeightAt(t, j);
        if (w == 0.0f || !slot.animation)
            continue;
        // Seeded with the result so far for the same reason as in the base class: a sub-animation
        // may leave it unwritten.
        Vector3 v = out;
        slot.animation->SampleTranslation(slot.relStart + t * slot.relLength, v);
        const Vector3 s = out;
        out.Set(w * v.x + (1 - w) * s.x, w * v.y + (1 - w) * s.y, w * v.z + (1 - w) * s.z);
        if (HasOffset(j)) {
            const Vector3& o = m_offsets[j];
            out.Set(w * (out.x + o.x) + (1 - w) * s.x, w * (out.y + o.y) + (1 - w) * s.y,
                    w * (out.z + o.z) + (1 - w) * s.z);
        }
    }
}

int CAdvCustomAnimation::Read(Loader* loader)
{
    return ReadBlock(loader, C_END_OF_ADV_CUSTOM_ANIMATION);
}

// Handles the keywords of the advanced part and passes others to the base reader. For a file in
// WriteBody's order, the base reader takes the slots and stops at ROTATION; ReadBlock then calls
// this method again for the rest. MAX_SUBANIMS has to come first, because it clears the rotation
// and the offsets.
int CAdvCustomAnimation::ReadBody(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(CustomTable());
        switch (loader->ReadKeyword()) {
        case C_ROTATION: rotation = loader->ReadFloat(); break;
        case C_ROT_START: rotStart = loader->ReadFloat(); break;
        case C_ROT_END: rotEnd = loader->ReadFloat(); break;
        case C_DIFFS: {
            const int count = loader->ReadInt();
            // One entry per slot: more than the slots there are would write past them.
            if (count < 0 || count > static_cast<int>(m_hasOffset.size())) {
                VELK_LOG("custom animation: %d offsets for %d slots\n", count, static_cast<int>(m_hasOffset.size()));
                Clear();
                return -1;
            }
            for (int i = 0; i < count; ++i) {
                if (loader->ReadKeyword() != C_DIFF) {
                    Clear();
                    return -1;
                }
                // Three coordinates follow only when the flag is not 0.
                m_hasOffset[i] = loader->ReadInt() != 0 ? 1 : 0;
                if (m_hasOffset[i]) {
                    m_offsets[i].x = loader->ReadFloat();
                    m_offsets[i].y = loader->ReadFloat();
                    m_offsets[i].z = loader->ReadFloat();
                }
            }
            if (loader->ReadKeyword() != C_END_OF_DIFFS) {
                Clear();
                return -1;
            }
            break;
        }
        default:
            loader->PushBack();
            return CCustomAnimation::ReadBody(loader);
        }
    }
}

// Repeats the base class's frame around the body, because the opening and closing keywords differ
// and tell the reader which type to create.
int CAdvCustomAnimation::Write(MDSOutStream* out)
{
    out->SetKeywordTable(CustomTable());
    out->WriteKeywordLine(C_ADV_CUSTOM_ANIMATION);
    out->IncIndent();
    const int result = WriteBody(out);
    out->SetKeywordTable(CustomTable());
    out->DecIndent();
    out->WriteKeywordLine(C_END_OF_ADV_CUSTOM_ANIMATION);
    return result;
}

// The base part goes first, so the slots are sized before the offsets are read. There is one DIFF
// per slot in use, which cannot exceed the capacity the reader checks against.
int CAdvCustomAnimation::WriteBody(MDSOutStream* out)
{
    CCustomAnimation::WriteBody(out);
    out->SetKeywordTable(CustomTable());
    out->WriteKeyword(C_ROTATION); out->WriteFloat(rotation); out->NewLine();
    out->WriteKeyword(C_ROT_START); out->WriteFloat(rotStart); out->NewLine();
    out->WriteKeyword(C_ROT_END); out->WriteFloat(rotEnd); out->NewLine();
    out->WriteKeyword(C_DIFFS);
    out->WriteInt(static_cast<int>(m_subAnimCount));
    out->NewLine();
    out->IncIndent();
    for (uint32_t i = 0; i < m_subAnimCount; ++i) {
        out->WriteKeyword(C_DIFF);
        if (HasOffset(static_cast<int>(i))) {
            out->WriteInt(1);
            out->WriteFloat(m_offsets[i].x);
            out->WriteFloat(m_offsets[i].y);
            out->WriteFloat(m_offsets[i].z);
        } else {
            out->WriteInt(0);
        }
        out->NewLine();
    }
    out->DecIndent();
    out->WriteKeywordLine(C_END_OF_DIFFS);
    return 0;
}
