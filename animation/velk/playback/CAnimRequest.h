#pragma once

// Entries of a subject's animation queues. CQueueRequest is a span [start, end) of animation time;
// CAnimRequest plays a composed animation there, places the character's root, blends into its
// neighbours, may be limited to the bones of a skeleton mask, may lift the body along a curve and
// carries rotation modifiers that act on the finished pose. Requests and modifiers read and write
// themselves as keyword blocks of a saved subject; readers return 0 at their closing keyword and
// -1 otherwise, keeping what they read so far. Main thread only.

#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/VelkBlocks.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAnimSkeleton;
class CSkeletonMask;
class CSkeletonType;
class CSubject;
class Loader;
class MDSOutStream;

// Unset or open-ended animation time.
inline constexpr uint32_t NO_TIME = 0xFFFFFFFFu;

// a - b without wrapping.
inline int64_t TimeDiff(uint32_t a, uint32_t b)
{
    return static_cast<int64_t>(a) - static_cast<int64_t>(b);
}

// a - b, or 0 when b lies after a.
inline uint32_t TimeBefore(uint32_t a, uint32_t b)
{
    return a >= b ? a - b : 0u;
}

// Whole milliseconds of a float from a save: truncated, 0 for what no time can be (negative, NaN),
// all bits set beyond the range.
inline uint32_t WholeMsFromFloat(float value)
{
    if (!(value >= 0.0f))
        return 0;
    return value >= 4294967295.0f ? NO_TIME : static_cast<uint32_t>(value);
}

// The quaternion interpolation of layering and modifiers: the library's fast path while that
// switch is on, else spherical.
void BlendRotation(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);

class CQueueRequest
{
public:
    VELK_KEPT_BLOCKS

    CQueueRequest() = default;
    virtual ~CQueueRequest() = default;
    CQueueRequest(const CQueueRequest&) = delete;
    CQueueRequest& operator=(const CQueueRequest&) = delete;

    virtual void SetOwner(CSubject* owner) { m_owner = owner; }
    virtual void SetDuration(uint32_t duration) { end = start + duration; }
    virtual int Read(Loader*) { return 0; }
    virtual int Write(MDSOutStream*, bool isCurrent) { (void)isCurrent; return 0; }
    virtual void SetEnd(uint32_t t) { end = t; }
    virtual bool IsPhysical() const { return false; }

    CSubject* GetOwner() const { return m_owner; }
    bool IsOpenEnded() const { return end == NO_TIME; }
    // (t - start) / (end - start) without clamping; 0 for a request of no length.
    float RelativeTime(uint32_t t) const;
    // The same clamped to [0, 1].
    float ClampedRelativeTime(uint32_t t) const;

    uint32_t start = NO_TIME;
    uint32_t end = NO_TIME;

protected:
    CSubject* m_owner = nullptr;   // not owned
};

class CAnimModifier
{
public:
    VELK_KEPT_BLOCKS

    virtual ~CAnimModifier() = default;
    virtual void Apply(CAnimSkeleton& pose, float relativeTime) = 0;
    virtual int Write(MDSOutStream* out);          // ANIM_MODIFIER block
    virtual int WriteContents(MDSOutStream* out);
    virtual int Read(Loader* loader);              // ANIM_MODIFIER block, opening keyword included
    virtual int ReadContents(Loader* loader);

    float relStart = 0.0f;
    float relEnd = 1.0f;
};

class CRotAnimModifier : public CAnimModifier
{
public:
    void Apply(CAnimSkeleton& pose, float relativeTime) override;
    int Write(MDSOutStream* out) override;         // ROT_ANIM_MODIFIER block
    int WriteContents(MDSOutStream* out) override;
    int Read(Loader* loader) override;
    int ReadContents(Loader* loader) override;
    void BindMask(const CSkeletonType* type);      // by the mask name; none for "", "NULL", "null"

    Quaternion startRotation{0, 0, 0, 1};
    Quaternion endRotation{0, 0, 0, 1};
    bool animateRotation = false;
    CSkeletonMask* mask = nullptr;   // the skeleton type's
    std::string maskName;
};

class CAnimRequest : public CQueueRequest
{
public:
    CAnimRequest();
    ~CAnimRequest() override;

    // Stores the owner and makes the animation on its skeleton type's clip cache.
    void SetOwner(CSubject* owner) override;
    void SetDuration(uint32_t duration) override;
    int Read(Loader* loader) override;             // REQUEST block, opening keyword included
    int Write(MDSOutStream* out, bool isCurrent) override;
    void SetEnd(uint32_t t) override;

    void SetLift(const Vector3& lift);            // zero while lifting is switched off
    float LiftWeight(float c) const;
    Vector3 LiftVector(float c) const;
    void ClearModifiers();
    void AddModifier(std::unique_ptr<CRotAnimModifier> modifier);
    const std::vector<std::unique_ptr<CRotAnimModifier>>& GetModifiers() const { return m_modifiers; }
    CAdvCustomAnimation* GetAnimation() const { return m_animation ? &*m_animation : nullptr; }
    // The mask becomes the request's own: it is written and deleted with the request.
    void SetOwnedMask(std::unique_ptr<CSkeletonMask> ownMask);

    CSkeletonMask* mask = nullptr;   // the skeleton type's or the owned one
    uint32_t blendToPrev = 0;
    uint32_t blendToNext = 0;
    bool useTransformations = true;
    bool hasStartEndRotation = false;
    Quaternion startRotation{0, 0, 0, 1};
    Quaternion endRotation{0, 0, 0, 1};
    float rotation = 0.0f;
    Vector3 translation{0, 0, 0};
    Vector3 lift{0, 0, 0};
    int32_t liftWeightType = 0;
    float liftStart = 0.0f;
    float liftEnd = 1.0f;

private:
    // Inside the request: no block of its own to take. Mutable for GetAnimation, as the pointer it
    // stood for was.
    mutable std::optional<CAdvCustomAnimation> m_animation;
    std::vector<std::unique_ptr<CRotAnimModifier>> m_modifiers;
    std::unique_ptr<CSkeletonMask> m_ownedMask;
};
