#pragma once

// What clip loading asks of the animation-type node that requested a clip: whether its clips carry
// joint translations, and, for imported bone hierarchies, whether and how they are turned into the
// library's frame.

#include <vector>

class CAnimSkeleton;
class Matrix4;

class CAnimTreeItem
{
public:
    virtual ~CAnimTreeItem() = default;

    virtual bool UsesTranslations() const = 0;
    virtual bool Normalises() const = 0;
    // May replace the correction that precedes every imported bone matrix. boneMatrices holds
    // frameCount matrices per bone read, bone after bone.
    virtual void GetImportCorrection(const char* fileName, const CAnimSkeleton& skeleton, int frameCount,
                                     const std::vector<Matrix4>& boneMatrices, Matrix4& correction) const = 0;
};
