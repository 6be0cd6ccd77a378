#pragma once

// Animations composed of sub-animations: the first is sampled into the result, the others are
// sampled in windows of the parent's normalised time and blended in along weight curves. The
// advanced form adds root offsets per sub-animation and a heading ramp. Sub-animations are cached
// clips (one cache reference per holder), owned animations (shared by copies, deleted by the last
// holder) or animations only pointed at. Both forms read and write themselves as keyword blocks for
// saves; a read failure clears the animation and gives -1. Main thread only.

#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/VelkBlocks.h"

#include <cstdint>
#include <vector>

class CAnimCache;

struct SSubAnim
{
    CAnimBase* animation = nullptr;
    int32_t interpType = 0;     // 0: blended into the result; else sampled only
    int32_t weightType = 0;     // see WeightAt
    float weight = 0.0f;
    float relStart = 0.0f;
    float relLength = 1.0f;
    float relStartInParent = 0.0f;
    float relEndInParent = 0.0f;
    float speed = 1.0f;
    bool owned = false;
    bool inverted = false;      // on the first sub-animation: the whole animation plays backwards
};

class CCustomAnimation : public CAnimBase
{
public:
    // Nested blocks of a save are read no deeper than this.
    static constexpr int MAX_READ_DEPTH = 32;

    CCustomAnimation(CAnimCache* cache, int capacity);
    ~CCustomAnimation() override;

    int GetTypeId() const override { return TYPE_CUSTOM; }
    bool IsA(int id) const override { return id == TYPE_BASE || id == TYPE_CUSTOM; }
    void Sample(float t, CFrame* out) override;   // no sub-animations: out is left alone
    void SampleTranslation(float t, Vector3& out) override;
    int Read(Loader* loader) override;            // after CUSTOM_ANIMATION
    int Write(MDSOutStream* out) override;

    virtual void CopyFrom(const CCustomAnimation& other);
    virtual void Clear();
    virtual void Evaluate(float t, CFrame& target);
    virtual int ReadBody(Loader* loader);
    virtual int WriteBody(MDSOutStream* out);

    // The new count, or -1 when every slot is taken (the caller keeps the animation).
    int AddSubAnim(CAnimBase* animation, int interpType, int weightType, float relStart, float relLength,
                   float speed, float weight, bool owned, bool inverted, float relStartInParent,
                   float relEndInParent);
    void UpdateLength();
    float WeightAt(float x, int index) const;
    float WeightOverflow() const;

    int GetSubAnimCount() const { return static_cast<int>(m_subAnimCount); }
    const SSubAnim& GetSubAnim(int i) const { return m_subAnims[i]; }
    int GetMaxSubAnims() const { return m_maxSubAnims; }
    CAnimCache* GetCache() const { return m_cache; }

    float endFraction = 1.0f;

protected:
    virtual void OnCapacityChanged() {}
    int ReadBlock(Loader* loader, int endKeyword);
    void ReleaseSlot(SSubAnim& slot);
    void SampleSub(const SSubAnim& slot, float t, CFrame* out) const;

    uint32_t m_subAnimCount = 0;
    velkblocks::SmallArray<SSubAnim, 2> m_subAnims;   // m_maxSubAnims slots
    CAnimCache* m_cache = nullptr;
    int m_maxSubAnims = 0;

private:
    int ReadSubAnim(Loader* loader, SSubAnim& slot);
};

class CAdvCustomAnimation : public CCustomAnimation
{
public:
    CAdvCustomAnimation(CAnimCache* cache, int capacity);

    int GetTypeId() const override { return TYPE_ADV_CUSTOM; }
    bool IsA(int id) const override { return id == TYPE_BASE || id == TYPE_CUSTOM || id == TYPE_ADV_CUSTOM; }
    void SampleTranslation(float t, Vector3& out) override;
    int Read(Loader* loader) override;            // after ADV_CUSTOM_ANIMATION
    int Write(MDSOutStream* out) override;
    void Clear() override;
    void Evaluate(float t, CFrame& target) override;
    int ReadBody(Loader* loader) override;
    int WriteBody(MDSOutStream* out) override;
    virtual void CopyFromAdv(const CAdvCustomAnimation& other);

    void SetRotationRamp(float newRotation, float start, float end);
    float RotationRamp(float t) const;
    void SetOffset(int index, const Vector3& offset);   // nothing for a slot outside the capacity
    bool HasOffset(int index) const;
    const Vector3& GetOffset(int index) const { return m_offsets[index]; }

    float rotation = 0.0f;
    float rotStart = 0.0f;
    float rotEnd = 0.0f;

protected:
    void OnCapacityChanged() override;

private:
    int FindBase(float t) const;   // the first index from 1 whose weight is not exactly 1

    velkblocks::SmallArray<uint8_t, 2> m_hasOffset;   // 0 or 1 a slot: plain bytes, no bit packing to fill
    velkblocks::SmallArray<Vector3, 2> m_offsets;
};
