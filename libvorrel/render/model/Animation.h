#pragma once

// A keyframe animation: whole 4x4 matrices sampled over a normalised time from 0 to 1. With n frames,
// frame k stands at time k / (n - 1); evaluating picks the frame at or before the time, without
// blending. Owned by a bone (and by the scene camera for its paths). Main thread only.

#include "libvorrel/core/math/Matrix4.h"

#include <vector>

class Loader;
class MDSOutStream;
class MemoryUsageReport;
class Vector3;

class Animation
{
public:
    Animation() = default;
    virtual ~Animation();

    // The ANIMATION block after its keyword: the frame count, the frames, END_OF_ANIMATION. The
    // frames read are put before the frames held. -1 (nothing changed) on a bad count or a missing end.
    int Load(Loader& loader);
    int Save(MDSOutStream& out) const;

    void AddFrame(const Matrix4& frame);
    // The frame at time (clamped to 0..1); the identity when there is no frame.
    Matrix4 Evaluate(float time) const;
    // Position and rotation (axis x, y, z, angle in degrees) of frame k; nothing for a bad k.
    void GetFramePose(int k, Vector3& position, float axisAngle[4]) const;

    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    const Matrix4& GetFrame(int k) const { return m_frames[k]; }

    void ReportMemory(MemoryUsageReport& report) const;

private:
    std::vector<Matrix4> m_frames;
};
