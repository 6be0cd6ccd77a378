#pragma once

// The pose record of the animation library: joints of one skeleton (rotation quaternion, optional
// translation) in strictly ascending joint order, the root translation and the root heading. Clips
// keep their key frames as frames; subjects assemble poses in them. A frame may hold only some
// joints (a partial frame, after a mask). The operations here are the arithmetic of all playback
// and blending: interpolation takes a fast approximate path for weights in [-0.1, 1.1] and the
// exact spherical interpolation otherwise. Main thread only.

#include "animation/velk/VelkBlocks.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class CAnimBone;
class CAnimSkeleton;
class CSkeletonMask;
class Loader;
class MDSOutStream;
class MemoryUsageReport;

struct SFrameJoint
{
    Quaternion rotation{0, 0, 0, 1};
    int32_t jointIndex = 0;
};

// The approximate interpolation and its normalisation; out may be a or b. Inline: playback runs
// them for every joint of every frame.
inline void FastQuatNormalise(Quaternion& q);
inline void FastQuatInterpolate(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
// The path the frame operations take for a weight: fast within the tolerance, else Slerp.
void QuatInterpolate(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
inline bool UsesFastQuatPath(float t);

class CFrame
{
public:
    static constexpr bool FAST_QUAT_INTERPOLATION = true;
    static constexpr float FAST_QUAT_TOLERANCE = 0.1f;

    VELK_KEPT_BLOCKS

    CFrame() = default;
    explicit CFrame(CAnimSkeleton* skeleton) : skeleton(skeleton) {}
    CFrame(const CFrame& other) { CopyFrom(other); }
    CFrame& operator=(const CFrame& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~CFrame();

    // Grows (losing the joints) when count exceeds the capacity; else keeps them.
    void Resize(int count, bool withTranslations);
    void CopyFrom(const CFrame& other);
    // Position of joint k, or -1 (an empty frame is logged).
    int FindJoint(int jointIndex) const;
    void RotateJoints(const Quaternion& q);        // r = r x q
    void AddTranslation(const Vector3& v);
    void SetFromPose(CAnimSkeleton& pose, bool withTranslations);
    void ApplyToPose(CAnimSkeleton& pose) const;   // joints past the pose's bones are skipped
    void ApplyWeighted(CAnimSkeleton& pose, const CSkeletonMask& mask) const;
    void RemoveZeroWeightJoints(const CSkeletonMask& mask);
    void Interpolate(const CFrame& a, const CFrame& b, float t);
    void BlendInto(const CFrame& o, float t);
    int Read(Loader* loader);                      // 0 at END_OF_FRAME, else -1
    int Write(MDSOutStream* out) const;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    int GetCapacity() const { return m_capacity; }
    int GetJointCount() const { return m_jointCount; }
    bool HasTranslations() const { return m_hasTranslations; }
    SFrameJoint& Joint(int i) { return m_joints[i]; }
    const SFrameJoint& Joint(int i) const { return m_joints[i]; }
    Vector3& JointTranslation(int i) { return m_translations[i]; }
    const Vector3& JointTranslation(int i) const { return m_translations[i]; }
    void Release();                                 // no joints, no arrays

    float heading = 0.0f;
    Vector3 rootTranslation{0, 0, 0};
    CAnimSkeleton* skeleton = nullptr;   // not owned

private:
    CAnimBone* PoseBone(CAnimSkeleton& pose, int i) const;   // the bone of joint i, or nullptr
    bool StartsAtRoot() const { return m_jointCount > 0 && m_joints[0].jointIndex == 0; }

    int m_capacity = 0;
    int m_jointCount = 0;
    bool m_hasTranslations = false;
    std::vector<Vector3> m_translations;   // capacity entries while m_hasTranslations
    std::vector<SFrameJoint> m_joints;     // capacity entries
};

// The fast normalisation's constants: single-precision values; A = -0.5 g / (c sqrt(c)) and
// B = g / sqrt(c) were taken with the square root in double precision.
inline constexpr float FAST_NORMALISE_C = 0.9590659737586975f;
inline constexpr float FAST_NORMALISE_G = 1.000311017036438f;
inline constexpr float FAST_NORMALISE_A = -0.5325155854225159f;
inline constexpr float FAST_NORMALISE_B = 1.0214351415634155f;

inline void FastQuatNormalise(Quaternion& q)
{
    // A refined first-order guess of 1/sqrt(s) around s = c: within 4e-4 near unit length, with at
    // most two more steps when the quaternion has shrunk further.
    constexpr float c = FAST_NORMALISE_C, A = FAST_NORMALISE_A, B = FAST_NORMALISE_B;
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    float f = (s - c) * A + B;
    if (s <= 0.9152119755744934f) {
        f = f * ((f * f * s - c) * A + B);
        if (s <= 0.6521196961402893f)
            f = f * ((f * f * s - c) * A + B);
    }
    q.x *= f;
    q.y *= f;
    q.z *= f;
    q.w *= f;
}

// The part of the fast interpolation that depends only on the weight t. The corrected weight is
// t (1 + k (2t^2 - 3t + 1)) for t <= 0.5 and, with u = 1 - t, 1 - u (1 + k (2u^2 - 3u + 1)) above,
// where k = 0.5854922 e^2 and e = 1 - 0.8227969 |a.b| come from the two quaternions: t' = t + q e^2.
struct FastQuatWeight
{
    explicit FastQuatWeight(float weight) : t(weight)
    {
        if (weight <= 0.5f) {
            q = weight * (2.0f * weight * weight - 3.0f * weight + 1.0f);
        } else {
            const float u = 1.0f - weight;
            q = -u * (2.0f * u * u - 3.0f * u + 1.0f);
        }
        q *= 0.5854921936988831f;
    }
    float t;
    float q;
};

inline void FastQuatInterpolate(const Quaternion& a, const Quaternion& b, const FastQuatWeight& w, Quaternion& out)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const bool opposite = dot < 0.0f;
    const float d = opposite ? -dot : dot;
    const float e = 1.0f - 0.8227968811988831f * d;
    const float tc = w.t + w.q * (e * e);
    // a + t'(b - a) when the signs agree; t'(a + b) - a, the negation of the way from a towards -b,
    // when they differ: one weighted sum, so that playback does not branch on the data.
    const float ca = opposite ? tc - 1.0f : 1.0f - tc;
    Quaternion r(ca * a.x + tc * b.x, ca * a.y + tc * b.y, ca * a.z + tc * b.z, ca * a.w + tc * b.w);
    FastQuatNormalise(r);
    out = r;
}

inline void FastQuatInterpolate(const Quaternion& a, const Quaternion& b, float t, Quaternion& out)
{
    FastQuatInterpolate(a, b, FastQuatWeight(t), out);
}

inline bool UsesFastQuatPath(float t)
{
    return CFrame::FAST_QUAT_INTERPOLATION && t >= -CFrame::FAST_QUAT_TOLERANCE &&
           t <= 1.0f + CFrame::FAST_QUAT_TOLERANCE;
}
