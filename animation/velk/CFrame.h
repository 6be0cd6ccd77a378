#pragma once

// The pose record of the animation library: joints of one skeleton (rotation quaternion, optional
// translation) in strictly ascending joint order, the root translation and the root heading. Clips
// keep their key frames as frames; subjects assemble poses in them. A frame may hold only some
// joints (a partial frame, after a mask). The operations here are the arithmetic of all playback
// and blending: interpolation takes a fast approximate path for weights in [-0.1, 1.1] and the
// exact spherical interpolation otherwise. Main thread only.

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

// The approximate interpolation and its normalisation; out may be a or b.
void FastQuatInterpolate(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
void FastQuatNormalise(Quaternion& q);
// The path the frame operations take for a weight: fast within the tolerance, else Slerp.
void QuatInterpolate(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
bool UsesFastQuatPath(float t);

class CFrame
{
public:
    static constexpr bool FAST_QUAT_INTERPOLATION = true;
    static constexpr float FAST_QUAT_TOLERANCE = 0.1f;

    CFrame() = default;
    explicit CFrame(CAnimSkeleton* skeleton) : skeleton(skeleton) {}
    CFrame(const CFrame& other) { CopyFrom(other); }
    CFrame& operator=(const CFrame& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~CFrame() = default;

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
