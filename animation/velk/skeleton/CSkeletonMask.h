#pragma once

// A weight per bone of one skeleton, in bone-list order: 0 leaves a bone alone, 1 lets an animation
// move it fully, values between blend. Read from SKELETON_MASK keyword files; a mask must be bound
// again when its skeleton's bone list changes. Main thread only.

#include <string>
#include <vector>

class CAnimSkeleton;
class Loader;
class MDSOutStream;

class CSkeletonMask
{
public:
    explicit CSkeletonMask(CAnimSkeleton* skeleton);
    virtual ~CSkeletonMask();

    void Bind(CAnimSkeleton* skeleton);   // one weight per bone, all 0
    void SetAllWeights(float weight);
    float GetWeight(int bone) const;      // 0 for a bone outside the mask
    void SetWeight(int bone, float weight);   // nothing for a bone outside the mask
    int GetCount() const { return static_cast<int>(m_weights.size()); }
    const float* GetWeights() const { return m_weights.data(); }
    int Load(const char* path);           // -1 when the file cannot be opened or read
    int Read(Loader* loader);             // 0 at END_OF_SKELETON_MASK, else -1
    int Write(MDSOutStream* out) const;

    std::string name;

private:
    CAnimSkeleton* m_skeleton = nullptr;   // not owned
    std::vector<float> m_weights;
};
