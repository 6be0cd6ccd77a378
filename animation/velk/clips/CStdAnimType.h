#pragma once

// The standard classes of the animation tree: the entry CStdAnimInfo (a clip of the skeleton
// type's cache by name, or one key frame of its node's frame-set clip) and the node CStdAnimType
// (motion-kind flags, frame-set clip, mask, translation and normalisation switches, packed data
// file, owned children). The skeleton type builds and stores the derived CAnimType and CAnimInfo
// trees; these classes keep every behaviour the derived ones share.

#include "animation/velk/clips/CAnimTreeItem.h"

#include <string>
#include <vector>

class CAnimBase;
class CFileAnimation;
class CSkeletonType;
namespace olk {
class CVirtualFileSystem;
}

class CStdAnimType;

class CStdAnimInfo : public CAnimTreeItem
{
public:
    explicit CStdAnimInfo(CStdAnimType* owner);
    ~CStdAnimInfo() override;

    int Read(Loader* loader) override;          // after the opening keyword, to END_OF_STD_ANIM_INFO
    int Write(MDSOutStream* out) override;
    bool Prepare() override;
    int ReadData(Loader* loader) override;
    int WriteData(MDSOutStream* out) override;
    bool IsEntry() const override { return true; }
    CStdAnimInfo* AsStdAnimInfo() override { return this; }
    void ApplyMask(const CSkeletonMask* mask) override;
    int CountLoadable() override;
    const SMotionFlags* GetFlags() const override;
    void GetDisplayName(std::string& out) const override;
    void LoadAll() override;
    int ReadBody(Loader* loader) override;      // NAME and FRAME
    int WriteBody(MDSOutStream* out) override;
    virtual void Release();

    // With one more cache reference for a whole clip; the frame animation for a frame entry.
    CAnimBase* GetAnimation();
    CAnimBase* PeekAnimation();
    CSkeletonType* GetSkeletonType() const;
    CStdAnimType* GetOwner() const { return owner; }

    CStdAnimType* owner;
    bool derivedFlag = false;
    CAnimBase* animation = nullptr;
    int32_t frameIndex = -1;
    std::string name;

protected:
    // Runs ReadBody until the closing keyword; -1 when a run makes no progress or fails.
    int ReadBlock(Loader* loader, int closing);
    int WriteBlock(MDSOutStream* out, int opening, int closing);
};

class CStdAnimType : public CAnimTreeItem
{
public:
    // Nodes nested deeper than this in a file are refused.
    static constexpr int MAX_DEPTH = 32;

    CStdAnimType(CSkeletonType* skeletonType, CStdAnimType* parent);
    ~CStdAnimType() override;

    int Read(Loader* loader) override;          // after the opening keyword, to END_OF_STD_ANIM_TYPE
    int Write(MDSOutStream* out) override;
    bool Prepare() override;
    int ReadData(Loader* loader) override;
    int WriteData(MDSOutStream* out) override;
    bool IsNode() const override { return true; }
    void ApplyMask(const CSkeletonMask* mask) override;
    int CountLoadable() override;
    const SMotionFlags* GetFlags() const override { return &flags; }
    void GetDisplayName(std::string& out) const override { out = name; }
    void LoadAll() override;
    int ReadBody(Loader* loader) override;
    int WriteBody(MDSOutStream* out) override;
    bool UsesTranslations() const override { return useTranslations; }
    bool Normalises() const override { return normalise; }
    void GetImportCorrection(const char* fileName, const CAnimSkeleton& skeleton, int frameCount,
                             std::vector<Matrix4>& boneMatrices, Matrix4& correction) const override;

    virtual char GetTag() const { return 'S'; }
    virtual bool HasTag(char tag) const { return tag == 'S'; }
    virtual int LoadDataFile(const char* fileName);
    // Writes the pack under the user directory (the working directory), or into the file system
    // installed with SetPackFileSystem.
    virtual int SaveDataFile(const char* fileName, bool binary);
    // Where packs are written; nullptr (the default) for the user directory.
    static void SetPackFileSystem(olk::CVirtualFileSystem* fs);
    virtual void Prune();                       // unlinks and destroys children with nothing to load
    // The next child the file starts, not yet read; nullptr (keyword put back) when none starts.
    virtual CAnimTreeItem* CreateChild(Loader* loader);
    virtual int EndOfRead() { return 0; }

    CFileAnimation* GetFrameSetClip();
    int CountLoaded() const;
    void ClearChildren();
    CStdAnimType* FindRoot();
    const CStdAnimType* FindRoot() const;
    int Depth() const;                          // 0 for a root
    // The path the root's writer packs the tree's animations into.
    std::string DataFilePath() const;

    int GetChildCount() const { return static_cast<int>(children.size()); }
    CAnimTreeItem* GetChild(int i) const { return children[static_cast<size_t>(i)]; }
    CSkeletonType* GetSkeletonType() const { return skeletonType; }
    CStdAnimType* GetParent() const { return parent; }

    CStdAnimType* parent;
    bool useTranslations = false;
    std::vector<CAnimTreeItem*> children;       // owned
    CSkeletonType* skeletonType;
    CSkeletonMask* mask = nullptr;              // the skeleton type's
    bool measurable = false;
    bool normalise = true;
    std::string name;
    std::string frameSetName;
    bool copyFrameSet = false;
    CFileAnimation* frameSetClip = nullptr;     // one cache reference
    std::string dataFileName;
    SMotionFlags flags;

protected:
    // Runs ReadBody until the closing keyword after clearing the children; EndOfRead at the end.
    int ReadBlock(Loader* loader, int closing);
    int WriteBlock(MDSOutStream* out, int opening, int closing);
    void ReleaseFrameSetClip();
};
