#pragma once

// One key frame of a source clip played as a still animation of its own: every sample gives that
// frame, and the length is the time the frame covers in the source. Holds a reference on the source
// (through its skeleton type's cache when cached, else owning it) and on the skeleton type. Saved as
// FRAME_SET blocks; a source made at run time is written in full.

#include "animation/velk/clips/CAnimation.h"

class CSkeletonType;

class CFrameSetAnimation : public CAnimBase
{
public:
    CFrameSetAnimation() = default;
    CFrameSetAnimation(CAnimation* source, CSkeletonType* skeletonType);
    ~CFrameSetAnimation() override;

    int GetTypeId() const override { return TYPE_FRAME_SET; }
    bool IsA(int id) const override { return id == TYPE_BASE || id == TYPE_FRAME_SET; }
    void Sample(float t, CFrame* out) override;   // t is not used
    void SampleTranslation(float t, Vector3& out) override;
    int Read(Loader* loader) override;            // after FRAME_SET
    int Write(MDSOutStream* out) override;
    virtual void SetFrameIndex(int index);

    CAnimation* GetSource() const { return m_source; }
    CSkeletonType* GetSkeletonType() const { return m_skeletonType; }
    int GetFrameIndex() const { return m_frameIndex; }

private:
    void ReleaseSource();
    void ReleaseSkeletonType();
    bool HasFrame() const;

    CAnimation* m_source = nullptr;
    CSkeletonType* m_skeletonType = nullptr;
    int m_frameIndex = 0;
};
