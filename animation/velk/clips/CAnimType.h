#pragma once

// The parameter-driven animation tree. A CAnimInfo entry carries values of some animation
// parameters (PARAM lines); a CAnimType node knows the parameter its children differ by (DIFF_BY)
// and, per parameter, the range its children cover. From a request's values a node picks one child
// (MATCH, NEAREST) or two neighbours and a blend factor (INTERPOLATION), and builds the custom
// animation a subject plays or an interpolated parameter value. Entries of ATTACK nodes derive
// their hit times from the clip. Main thread only.

#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/clips/CStdAnimType.h"

class CCustomAnimation;

class CAnimInfo : public CStdAnimInfo
{
public:
    explicit CAnimInfo(CStdAnimType* owner) : CStdAnimInfo(owner) {}
    CAnimInfo* AsAnimInfo() override { return this; }

    int Read(Loader* loader) override;          // after ANIM_INFO, to END_OF_ANIM_INFO
    int Write(MDSOutStream* out) override;
    int AfterLoad() override;
    int ReadBody(Loader* loader) override;      // PARAM lines, then the standard entry's body
    int WriteBody(MDSOutStream* out) override;
    // The times at which the right hand and two points 40 and 80 units along it come closest to
    // the hit ray; nothing without the hit parameters, a clip or the finger bone.
    void ComputeHitTimes();

    CAnimParamValues params;

protected:
    int ReadParamLines(Loader* loader);
};

class CAnimType : public CStdAnimType
{
public:
    CAnimType(CSkeletonType* skeletonType, CStdAnimType* parent) : CStdAnimType(skeletonType, parent) {}
    CAnimType* AsAnimType() override { return this; }

    int Read(Loader* loader) override;          // after ANIM_TYPE, to END_OF_ANIM_TYPE
    int Write(MDSOutStream* out) override;
    int AfterLoad() override;
    int ReadBody(Loader* loader) override;      // DIFF_BY lines, then the standard node's body
    int WriteBody(MDSOutStream* out) override;
    char GetTag() const override { return 'G'; }
    bool HasTag(char tag) const override { return tag == 'G' || tag == 'S'; }
    CAnimTreeItem* CreateChild(Loader* loader) override;
    int EndOfRead() override;

    // 0: nothing; 1: one child in first; 2: low child in first, high in second, blend factor t.
    int Choose(const CAnimParamValues& request, bool next, int& first, int& second, float& t) const;
    virtual bool BuildCustomAnimation(const CAnimParamValues& request, CCustomAnimation*& animation, bool next);
    virtual bool GetParamValue(const CAnimParamValues& request, int param, float& out, bool next);
    virtual void ComputeRanges(bool recurse);
    virtual float ChildFloat(int param, int child, bool next) const;
    virtual int32_t ChildInt(int param, int child, bool next) const;

    int32_t diffBy = -1;
    CAnimParamValues lowerBounds;
    CAnimParamValues upperBounds;

protected:
    int ReadDiffByLines(Loader* loader);
    bool ChildParamValue(const CAnimParamValues& request, int child, int param, float& out, bool next);
    // The animation one child adds to a blend: a new owned custom animation for a node, its clip
    // (with a cache reference) or frame animation for an entry; nullptr when it yields nothing.
    CAnimBase* ChildAnimation(const CAnimParamValues& request, int child, bool next);
};
