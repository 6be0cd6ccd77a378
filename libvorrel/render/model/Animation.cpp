/*
 * Keeps a run of whole matrices and samples, reads and writes them. Load starts at the frame
 * count, because the enclosing block has already read the keyword that Save writes in front of it.
 * Both set their own keyword table on the stream and leave it there, so a caller that goes on with
 * the same stream must set its own again.
 */
#include "libvorrel/render/model/Animation.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Transform.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/LoaderLimits.h"

#include <cmath>

namespace {
enum
{
    KW_END_OF_ANIMATION = 1,
    KW_ANIMATION = 2,   // written only: the enclosing block reads it
};

KeywordTable& ReadKeywords()
{
    static KeywordTable table = {{KW_END_OF_ANIMATION, "END_OF_ANIMATION"}};
    return table;
}

KeywordTable& WriteKeywords()
{
    static KeywordTable table = {{KW_END_OF_ANIMATION, "END_OF_ANIMATION"}, {KW_ANIMATION, "ANIMATION"}};
    return table;
}

constexpr float RAD_TO_DEG = 57.29578f;
}

Animation::~Animation() = default;

int Animation::Load(Loader& loader)
{
    loader.SetKeywordTable(ReadKeywords());
    const int n = loader.ReadInt();
    // The count comes from the file, so it is checked before it sizes the vector; a negative one
    // cast to size_t would ask for an enormous allocation.
    if (!LoaderCanHold(loader, n, 64, 16))
        return -1;
    std::vector<Matrix4> frames(static_cast<size_t>(n));
    for (Matrix4& frame : frames)
        loader.ReadMatrix(frame.m);
    if (loader.ReadKeyword() != KW_END_OF_ANIMATION)
        return -1;
    m_frames.insert(m_frames.begin(), frames.begin(), frames.end());
    return 0;
}

int Animation::Save(MDSOutStream& out) const
{
    out.SetKeywordTable(WriteKeywords());
    out.WriteHeader("ANIMATION");
    out.WriteKeywordInt(KW_ANIMATION, GetFrameCount());
    for (const Matrix4& frame : m_frames)
        out.WriteMatrixLine(frame.m);
    out.WriteKeywordLine(KW_END_OF_ANIMATION);
    return 0;
}

void Animation::AddFrame(const Matrix4& frame)
{
    m_frames.push_back(frame);
}

Matrix4 Animation::Evaluate(float time) const
{
    const int n = GetFrameCount();
    if (n == 0)
        return MATRIX4_IDENTITY;
    // A time outside 0..1 (or not a number) stays on the first or the last frame.
    if (!(time > 0.0f))
        return m_frames.front();
    if (time >= 1.0f)
        return m_frames.back();
    // The cast rounds down: with 5 frames, time 0.6 gives 2.4 and so frame 2, and 0.99 gives 3.96
    // and so frame 3.
    int k = static_cast<int>(time * static_cast<float>(n - 1));
    if (k > n - 1)
        k = n - 1;
    return m_frames[k];
}

void Animation::GetFramePose(int k, Vector3& position, float axisAngle[4]) const
{
    if (k < 0 || k >= GetFrameCount())
        return;
    const Matrix4& frame = m_frames[k];
    Transform pose;
    pose.SetFromMatrix(frame);
    pose.GetAxisAngle(axisAngle);
    // Must come before the rotation is rebuilt, which takes its angle in degrees.
    axisAngle[3] *= RAD_TO_DEG;
    Matrix4 rotation;
    rotation.MakeRotationDeg(axisAngle[3], Vector3(axisAngle[0], axisAngle[1], axisAngle[2]));
    Matrix4 inverse;
    rotation.GetInverse(inverse);
    Matrix4 rest;
    inverse.PreMultiply(frame, rest);   // inverse · frame
    // With the rotation taken out, the translation left is negated: an unrotated frame with
    // translation 1, 2, 3 gives the position -1, -2, -3.
    position.Set(-rest.m[12], -rest.m[13], -rest.m[14]);
}

void Animation::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(Animation) + m_frames.size() * sizeof(Matrix4)), "Animation");
}
