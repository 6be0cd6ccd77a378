#pragma once

// The animation tree of a skeleton type: nodes (CStdAnimType and its derived CAnimType) group
// entries (CStdAnimInfo, CAnimInfo) that each stand for one playable animation, a clip of the
// type's cache or one key frame of the node's frame-set clip. Items read and write themselves as
// keyword blocks, and the animations of a whole tree travel in one packed data file. Clip loading
// asks the requesting node whether its clips carry joint translations and, for imported bone
// hierarchies, how they are turned into the library's frame. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CAnimInfo;
class CAnimSkeleton;
class CAnimType;
class CSkeletonMask;
class CStdAnimInfo;
class Loader;
class Matrix4;
class MDSOutStream;

// The motion kinds of the flags, index 0 to 12.
inline constexpr int MOTION_KIND_COUNT = 13;
enum EMotionKind {
    MK_WALK = 0, MK_RUN, MK_STANCE, MK_IDLESTANCE, MK_GUARD, MK_ATTACK, MK_CLIMB, MK_STANDUP, MK_OVER,
    MK_JUMP, MK_OBSTACLE, MK_FALL, MK_CRAWL
};
extern const char* const StdMotionKinds[MOTION_KIND_COUNT];

struct SMotionFlags
{
    uint8_t kinds[MOTION_KIND_COUNT] = {};
};

bool SetMotionFlagByName(SMotionFlags& flags, const char* name);   // false for an unknown kind
void CopyMotionFlags(SMotionFlags& to, const SMotionFlags& from);
void ClearMotionFlags(SMotionFlags& flags);
bool MotionFlagsDiffer(const SMotionFlags& a, const SMotionFlags& b);

class CAnimTreeItem
{
public:
    CAnimTreeItem() = default;
    CAnimTreeItem(const CAnimTreeItem&) = delete;
    CAnimTreeItem& operator=(const CAnimTreeItem&) = delete;
    virtual ~CAnimTreeItem() = default;

    virtual int Read(Loader* loader) = 0;              // 0 or -1
    virtual int Write(MDSOutStream* out) = 0;          // 0 or -1
    // Obtains the animations. A node answers true for success; an entry answers true when it asked
    // the cache for its clip and got none.
    virtual bool Prepare() = 0;
    virtual int AfterLoad() { return 0; }
    virtual int ReadData(Loader* loader) = 0;          // the packed animations; 0 or -1
    virtual int WriteData(MDSOutStream* out) = 0;
    virtual bool IsNode() const { return false; }
    virtual bool IsEntry() const { return false; }
    // The item as one of the tree's classes, null when it is not one: what choosing an animation
    // asks of every child it looks at, without a run-time type search.
    virtual CAnimType* AsAnimType() { return nullptr; }
    virtual CAnimInfo* AsAnimInfo() { return nullptr; }
    virtual CStdAnimInfo* AsStdAnimInfo() { return nullptr; }
    const CAnimType* AsAnimType() const { return const_cast<CAnimTreeItem*>(this)->AsAnimType(); }
    const CAnimInfo* AsAnimInfo() const { return const_cast<CAnimTreeItem*>(this)->AsAnimInfo(); }
    virtual void ApplyMask(const CSkeletonMask* mask) = 0;
    virtual int CountLoadable() = 0;
    virtual const SMotionFlags* GetFlags() const { return nullptr; }
    virtual void GetDisplayName(std::string& out) const = 0;
    virtual void LoadAll() = 0;
    // Reads what it knows and puts back the first keyword it does not; 0, or -1 for a hard failure.
    // The block readers judge a property run by the loader's progress.
    virtual int ReadBody(Loader*) { return 0; }
    virtual int WriteBody(MDSOutStream*) { return 0; }

    // What clip loading asks of the requesting node.
    virtual bool UsesTranslations() const { return false; }
    virtual bool Normalises() const { return false; }
    // May replace the correction that precedes every imported bone matrix, and may move the bone
    // matrices themselves. boneMatrices holds frameCount model-space matrices per skeleton bone, in
    // bone order (identities for bones the file left out).
    virtual void GetImportCorrection(const char* /*fileName*/, const CAnimSkeleton& /*skeleton*/,
                                     int /*frameCount*/, std::vector<Matrix4>& /*boneMatrices*/,
                                     Matrix4& /*correction*/) const {}

    bool loaded = false;
};
