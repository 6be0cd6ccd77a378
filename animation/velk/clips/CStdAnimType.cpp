/*
 * Builds, loads and saves a tree of animation types whose leaves each stand for a named clip or
 * one frame of a node's frame set clip. The tree's structure is read and written as keyword
 * blocks, while clip data travels in a separate pack that the root writes and that is matched to
 * the tree purely by order. Leaves get their animation lazily through Prepare, from the cache of
 * the skeleton type they reach through their owner. Nodes own their children, and flags and read
 * settings pass from parent to child as the tree is built, so a parent's own lines must come
 * before its ANIMS list.
 */
#include "animation/velk/clips/CStdAnimType.h"

#include "animation/velk/clips/AnimTreeKeywords.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/clips/CFrameSetAnimation.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace animtree;

// The position here is the index into SMotionFlags::kinds, so "RUN" is kinds[1]. Saves hold the
// names, so a renamed entry no longer matches the FLAG lines already written.
const char* const StdMotionKinds[MOTION_KIND_COUNT] = {
    "WALK", "RUN", "STANCE", "IDLESTANCE", "GUARD", "ATTACK", "CLIMB", "STANDUP", "OVER", "JUMP",
    "OBSTACLE", "FALL", "CRAWL"};

// Adds one flag and leaves the others as they are. The match is exact, including case; an unknown
// or null name changes nothing and gives false.
bool SetMotionFlagByName(SMotionFlags& flags, const char* name)
{
    if (!name)
        return false;
    for (int i = 0; i < MOTION_KIND_COUNT; ++i) {
        if (std::strcmp(StdMotionKinds[i], name) == 0) {
            flags.kinds[i] = 1;
            return true;
        }
    }
    return false;
}

void CopyMotionFlags(SMotionFlags& to, const SMotionFlags& from)
{
    to = from;
}

void ClearMotionFlags(SMotionFlags& flags)
{
    flags = SMotionFlags();
}

bool MotionFlagsDiffer(const SMotionFlags& a, const SMotionFlags& b)
{
    // Compares stored values rather than truth: two different non-zero values count as a
    // difference. SetMotionFlagByName stores 1, which keeps equal sets equal.
    return std::memcmp(a.kinds, b.kinds, sizeof a.kinds) != 0;
}

namespace animtree {

// One table serves the nodes, the entries, the packs and the skeleton type blocks, so a keyword
// has the same number in each of them. The strings are the file format itself: changing one makes
// existing files unreadable at that keyword.
KeywordTable& Table()
{
    static KeywordTable table{
        {K_STD_ANIM_TYPE, "STD_ANIM_TYPE"}, {K_END_OF_STD_ANIM_TYPE, "END_OF_STD_ANIM_TYPE"},
        {K_STD_ANIM_INFO, "STD_ANIM_INFO"}, {K_END_OF_STD_ANIM_INFO, "END_OF_STD_ANIM_INFO"},
        {K_ANIM_TYPE, "ANIM_TYPE"}, {K_END_OF_ANIM_TYPE, "END_OF_ANIM_TYPE"},
        {K_ANIM_INFO, "ANIM_INFO"}, {K_END_OF_ANIM_INFO, "END_OF_ANIM_INFO"},
        {K_HUMANOID_ANIM_TYPE, "HUMANOID_ANIM_TYPE"}, {K_END_OF_HUMANOID_ANIM_TYPE, "END_OF_HUMANOID_ANIM_TYPE"},
        {K_HUMANOID_ANIM_INFO, "HUMANOID_ANIM_INFO"}, {K_END_OF_HUMANOID_ANIM_INFO, "END_OF_HUMANOID_ANIM_INFO"},
        {K_ANIMS, "ANIMS"}, {K_END_OF_ANIMS, "END_OF_ANIMS"}, {K_NAME, "NAME"}, {K_FLAG, "FLAG"},
        {K_FRAME_SET, "FRAME_SET"}, {K_COPY_FRAME_SET, "COPY_FRAME_SET"}, {K_DATA_FILENAME, "DATA_FILENAME"},
        {K_MEASURABLE, "MEASURABLE"}, {K_MASK, "MASK"}, {K_NORMALIZE, "NORMALIZE"},
        {K_USE_TRANSLATIONS, "USE_TRANSLATIONS"}, {K_FRAME, "FRAME"}, {K_PARAM, "PARAM"}, {K_DIFF_BY, "DIFF_BY"},
        {K_FRAMESET_FILE, "FRAMESET_FILE"}, {K_FILE, "FILE"}, {K_FILE_STUB, "FILE_STUB"},
        {K_SKELETON_TYPE, "SKELETON_TYPE"}, {K_END_OF_SKELETON_TYPE, "END_OF_SKELETON_TYPE"},
        {K_HUMANOID_SKELETON_TYPE, "HUMANOID_SKELETON_TYPE"},
        {K_END_OF_HUMANOID_SKELETON_TYPE, "END_OF_HUMANOID_SKELETON_TYPE"},
        {K_FILENAME, "FILENAME"}, {K_VRLFILENAME, "VRLFILENAME"}, {K_PHYSBODY_FILENAME, "PHYSBODY_FILENAME"},
        {K_ANIM_TYPES, "ANIM_TYPES"}, {K_END_OF_ANIM_TYPES, "END_OF_ANIM_TYPES"}, {K_MASKS, "MASKS"},
        {K_END_OF_MASKS, "END_OF_MASKS"}};
    return table;
}

} // namespace animtree

namespace {

// A missing token becomes an empty string, so callers can store the result without a null test.
std::string TokenText(Loader* loader)
{
    const char* text = loader->ReadToken();
    return text ? text : "";
}

CAnimCache* CacheOf(CSkeletonType* type)
{
    return type ? type->GetAnimCache() : nullptr;
}

} // namespace

// ---- entries ---------------------------------------------------------------------------------

CStdAnimInfo::CStdAnimInfo(CStdAnimType* owner_) : owner(owner_) {}

CStdAnimInfo::~CStdAnimInfo()
{
    // Qualified to make plain that this class's own version runs: any derived part is already gone
    // when a base destructor is entered.
    CStdAnimInfo::Release();
}

CSkeletonType* CStdAnimInfo::GetSkeletonType() const
{
    return owner ? owner->skeletonType : nullptr;
}

// Gets the animation once and keeps it. The result is true just when a named clip was wanted and
// could not be had; CountLoadable relies on that sense. With frameIndex 4 it wraps frame 4 of the
// owner's frame set clip and gives false, with or without a source; with frameIndex -1, a name and
// no cache it gives true.
bool CStdAnimInfo::Prepare()
{
    if (frameIndex >= 0 && !animation) {
        CFileAnimation* clip = owner ? owner->GetFrameSetClip() : nullptr;
        // A frame can only be taken from a CAnimation. For a null clip or one of another kind the
        // cast gives null and animation stays unset, so a later call tries again.
        if (auto* source = dynamic_cast<CAnimation*>(clip)) {
            auto* frame = new CFrameSetAnimation(source, GetSkeletonType());
            // Follows the construction because the length is worked out from the source.
            frame->SetFrameIndex(frameIndex);
            animation = frame;
        }
        return false;
    }
    if (frameIndex == -1 && !animation && !name.empty()) {
        CAnimCache* cache = CacheOf(GetSkeletonType());
        animation = cache ? cache->GetAnimation(name.c_str(), owner, g_animLoadOnDemand) : nullptr;
        return animation == nullptr;
    }
    return false;
}

// Counting has a side effect: it goes through Prepare and so may load the clip. A frame entry
// counts as 1 whatever became of its source.
int CStdAnimInfo::CountLoadable()
{
    return Prepare() ? 0 : 1;
}

void CStdAnimInfo::LoadAll()
{
    Prepare();
    // Judged by the pointer, not by Prepare's result, which is false for a frame entry even when
    // its source is missing.
    loaded = animation != nullptr;
}

void CStdAnimInfo::ApplyMask(const CSkeletonMask* mask)
{
    Prepare();
    // Frame entries are passed over: their key frame lies in the shared source clip, which other
    // entries may be using too.
    if (frameIndex == -1 && mask)
        if (auto* clip = dynamic_cast<CAnimation*>(animation))
            clip->ApplyMask(*mask);
}

const SMotionFlags* CStdAnimInfo::GetFlags() const
{
    return owner ? owner->GetFlags() : nullptr;
}

// The name wins over the frame number. Without a name, frame 7 gives "frame: 7" and -1 gives an
// empty string.
void CStdAnimInfo::GetDisplayName(std::string& out) const
{
    if (!name.empty()) {
        out = name;
    } else if (frameIndex == -1) {
        out.clear();
    } else {
        // Large enough for any 32-bit index: 7 characters of text, at most 11 for the number and
        // the terminator make 19.
        char text[32];
        std::snprintf(text, sizeof text, "frame: %d", frameIndex);
        out = text;
    }
}

// Lends the animation without adding a reference; GetAnimation is the form that adds one. A clip
// is returned only while the cache still holds it, whereas a frame animation belongs to this entry
// and lasts until Release.
CAnimBase* CStdAnimInfo::PeekAnimation()
{
    if (!animation)
        Prepare();
    if (frameIndex == -1) {
        // Only a file clip is a cache's; its kind says so without a run-time type search.
        auto* clip = animation && animation->IsA(CAnimBase::TYPE_FILE) ? static_cast<CFileAnimation*>(animation) : nullptr;
        CAnimCache* cache = CacheOf(GetSkeletonType());
        return cache && clip && cache->Holds(*clip) ? clip : nullptr;
    }
    return animation;
}

CAnimBase* CStdAnimInfo::GetAnimation()
{
    CAnimBase* peeked = PeekAnimation();
    // The cache cannot be null here, since PeekAnimation returns a clip for index -1 only after
    // finding it in that cache. The caller gets a reference of its own to give back; a frame
    // animation is merely lent.
    if (frameIndex == -1 && peeked)
        return CacheOf(GetSkeletonType())->AddRef(static_cast<CFileAnimation*>(peeked));
    return peeked;
}

// Undoes Prepare, so the entry can be prepared again afterwards. The cache is reached through the
// owner, which must still be alive. A frame animation is deleted here, and its destructor gives
// back its hold on the source.
void CStdAnimInfo::Release()
{
    if (animation) {
        CAnimCache* cache = CacheOf(GetSkeletonType());
        auto* clip = animation->IsA(CAnimBase::TYPE_FILE) ? static_cast<CFileAnimation*>(animation) : nullptr;
        if (clip && cache && cache->Holds(*clip))
            cache->Release(clip);
        else if (!clip)
            delete animation;
        // A file clip the cache no longer holds went with the cache: never deleted here.
        animation = nullptr;
    }
    loaded = false;
}

// The closing keyword is a parameter so that blocks under another pair of keywords can share the
// same body.
int CStdAnimInfo::ReadBlock(Loader* loader, int closing)
{
    return ReadUntilClosing(loader, closing, [&] { return ReadBody(loader); });
}

int CStdAnimInfo::Read(Loader* loader)
{
    return ReadBlock(loader, K_END_OF_STD_ANIM_INFO);
}

int CStdAnimInfo::ReadBody(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(Table());
        switch (loader->ReadKeyword()) {
        case K_NAME:
            name = TokenText(loader);
            break;
        case K_FRAME:
            frameIndex = loader->ReadInt();
            break;
        default:
            // The first keyword that is not an entry's own goes back to the loader, leaving the
            // caller to find the closing keyword or a further field.
            loader->PushBack();
            return 0;
        }
    }
}

int CStdAnimInfo::WriteBlock(MDSOutStream* out, int opening, int closing)
{
    return animtree::WriteBlock(out, opening, closing, [&] { return WriteBody(out); });
}

int CStdAnimInfo::Write(MDSOutStream* out)
{
    return WriteBlock(out, K_STD_ANIM_INFO, K_END_OF_STD_ANIM_INFO);
}

int CStdAnimInfo::WriteBody(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    if (!name.empty())
        out->WriteKeywordString(K_NAME, name.c_str());
    if (frameIndex >= 0)
        out->WriteKeywordInt(K_FRAME, frameIndex);
    return 0;
}

// Takes one record from the pack. An entry that already has an animation consumes nothing, so the
// pack has to be read before the entries are prepared.
int CStdAnimInfo::ReadData(Loader* loader)
{
    if (animation)
        return 0;
    loader->SetKeywordTable(Table());
    switch (loader->ReadKeyword()) {
    case K_FILE: {
        CSkeletonType* type = GetSkeletonType();
        // Held by the unique_ptr until the cache takes it, so a failed read or a missing cache
        // frees the clip.
        auto clip = std::make_unique<CAnimation>(type ? type->GetSkeleton() : nullptr);
        if (clip->Read(loader) != 0)
            return -1;
        CAnimCache* cache = CacheOf(type);
        if (!cache)
            return -1;
        animation = clip.get();
        cache->Add(clip.release());
        return 0;
    }
    // The stub only keeps the place in the pack. The animation stays null and Prepare gets it
    // later by name or frame.
    case K_FILE_STUB:
        return 0;
    default:
        return -1;
    }
}

int CStdAnimInfo::WriteData(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    // A named clip not fetched yet is fetched now, so that its data can go into the pack.
    if (!animation && !name.empty())
        Prepare();
    // Each entry writes a record even when it has no data, which keeps ReadData in step. Frame
    // entries write the stub because their frames are in the node's FRAMESET_FILE record.
    if (!animation || frameIndex != -1) {
        out->WriteKeywordLine(K_FILE_STUB);
        return 0;
    }
    out->WriteKeywordLine(K_FILE);
    return animation->Write(out) == 0 ? 0 : -1;
}

// ---- nodes -----------------------------------------------------------------------------------

CStdAnimType::CStdAnimType(CSkeletonType* skeletonType_, CStdAnimType* parent_)
    : parent(parent_), skeletonType(skeletonType_)
{
    // A copy taken at construction: flags given to the parent later do not reach this node. FLAG
    // lines must therefore stand before ANIMS, where the children are created.
    if (parent)
        if (const SMotionFlags* inherited = parent->GetFlags())
            CopyMotionFlags(flags, *inherited);
}

CStdAnimType::~CStdAnimType()
{
    ClearChildren();
}

// Gives back the node's reference. Without a cache the pointer is only dropped, never deleted.
void CStdAnimType::ReleaseFrameSetClip()
{
    if (!frameSetClip)
        return;
    CAnimCache* cache = CacheOf(skeletonType);
    if (cache)
        cache->Release(frameSetClip);
    frameSetClip = nullptr;
}

void CStdAnimType::ClearChildren()
{
    // Frame entries are built over the frame set clip, so they go before the node lets go of it.
    for (CAnimTreeItem* child : children)
        delete child;
    children.clear();
    ReleaseFrameSetClip();
}

bool CStdAnimType::Prepare()
{
    // The pack fills in the entries below through ReadData, so the children are not prepared one
    // by one.
    if (!dataFileName.empty()) {
        if (LoadDataFile(dataFileName.c_str()) != 0) {
            loaded = false;
            return false;
        }
        return true;
    }
    if (!frameSetName.empty() && !frameSetClip) {
        CAnimCache* cache = CacheOf(skeletonType);
        frameSetClip = cache ? cache->GetAnimation(frameSetName.c_str(), this, g_animLoadOnDemand) : nullptr;
        if (!frameSetClip) {
            loaded = false;
            return false;
        }
    }
    for (CAnimTreeItem* child : children)
        if (!child->Prepare())
            return false;
    return true;
}

// Visits each child even after one has loaded. The node counts as loaded when at least one child
// does, so an empty node does not.
void CStdAnimType::LoadAll()
{
    bool any = false;
    for (CAnimTreeItem* child : children) {
        child->LoadAll();
        any = any || child->loaded;
    }
    loaded = any;
}

// Totals the entries of the whole subtree and, like the entry's version, may load clips on the
// way. An entry whose named clip cannot be had adds 0.
int CStdAnimType::CountLoadable()
{
    int sum = 0;
    for (CAnimTreeItem* child : children)
        sum += child->CountLoadable();
    return sum;
}

void CStdAnimType::ApplyMask(const CSkeletonMask* given)
{
    // A mask from above replaces this node's own, and the chosen one is passed down. If A has a
    // mask and its child B has another, a call on A with null applies A's mask to the entries
    // under B as well.
    const CSkeletonMask* use = given ? given : mask;
    if (!use)
        return;
    for (CAnimTreeItem* child : children)
        child->ApplyMask(use);
}

// Climbs past nodes that copy their parent's frame set. If C copies B and B copies A, a call on C
// returns A's clip, loaded and held by A, so the copies share one reference. The result is lent,
// and null when the clip cannot be had.
CFileAnimation* CStdAnimType::GetFrameSetClip()
{
    CStdAnimType* node = this;
    while (node->copyFrameSet && node->parent)
        node = node->parent;
    if (!node->frameSetClip && !node->frameSetName.empty()) {
        CAnimCache* cache = CacheOf(node->skeletonType);
        node->frameSetClip = cache ? cache->GetAnimation(node->frameSetName.c_str(), node, g_animLoadOnDemand) : nullptr;
    }
    return node->frameSetClip;
}

// Works from the bottom up: a child node drops its own dead entries first and is then removed
// itself if nothing loadable is left. A node without entries counts 0 and goes too. Because the
// count may load clips, so may pruning.
void CStdAnimType::Prune()
{
    std::vector<CAnimTreeItem*> kept;
    for (CAnimTreeItem* child : children) {
        if (child->IsNode())
            static_cast<CStdAnimType*>(child)->Prune();
        if (child->CountLoadable() == 0)
            delete child;   // unlinked items have no other owner
        else
            kept.push_back(child);
    }
    children.swap(kept);
}

// Looks at direct children only and at the marks already set; it loads nothing.
int CStdAnimType::CountLoaded() const
{
    int count = 0;
    for (const CAnimTreeItem* child : children)
        count += child->loaded ? 1 : 0;
    return count;
}

CStdAnimType* CStdAnimType::FindRoot()
{
    CStdAnimType* node = this;
    while (node->parent)
        node = node->parent;
    return node;
}

const CStdAnimType* CStdAnimType::FindRoot() const
{
    const CStdAnimType* node = this;
    while (node->parent)
        node = node->parent;
    return node;
}

// The root is 0 and its direct children are 1; ReadBody uses this to limit nesting.
int CStdAnimType::Depth() const
{
    int depth = 0;
    for (const CStdAnimType* node = parent; node; node = node->parent)
        ++depth;
    return depth;
}

// This version ignores its inputs and gives the same rotation about the Z axis for every clip.
void CStdAnimType::GetImportCorrection(const char*, const CAnimSkeleton&, int, std::vector<Matrix4>&,
                                       Matrix4& correction) const
{
    correction.MakeRotation(3.14159f, Vector3(0, 0, 1));
}

// Makes entries only, and consumes their opening keyword, so Read starts inside the block. Any
// other keyword is pushed back and null ends the list in ReadBody, which then expects
// END_OF_ANIMS. The caller owns the new child.
CAnimTreeItem* CStdAnimType::CreateChild(Loader* loader)
{
    loader->SetKeywordTable(Table());
    if (loader->ReadKeyword() == K_ANIM_INFO)
        return new CStdAnimInfo(this);
    loader->PushBack();
    return nullptr;
}

// Fills an already built tree from a pack. When reading fails part way, entries read before that
// point keep their animations.
int CStdAnimType::LoadDataFile(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader) {
        VELK_LOG("Animation pack \"%s\" could not be opened", fileName ? fileName : "");
        return -1;
    }
    const int result = ReadData(loader.get());
    if (result != 0)
        VELK_LOG("Animation pack \"%s\" could not be read", fileName ? fileName : "");
    return result;
}

namespace {

// Shared by all trees and used only by SaveDataFile. The file system set here must stay alive
// while packs may be saved.
olk::CVirtualFileSystem* g_packFileSystem = nullptr;   // not owned; nullptr: the user directory

} // namespace

void CStdAnimType::SetPackFileSystem(olk::CVirtualFileSystem* fs)
{
    g_packFileSystem = fs;
}

int CStdAnimType::SaveDataFile(const char* fileName, bool binary)
{
    // Packs are written under the user directory (the working directory), never into the game's
    // archive, which the game only reads. Their folder is made first.
    if (!fileName)
        return -1;
    // A user directory that cannot take the file (full, read-only) is reported, not fatal.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem userDirectory;
    olk::CVirtualFileSystem& fs = g_packFileSystem ? *g_packFileSystem : userDirectory;
    const std::string path = fileName;
    const size_t slash = path.find_last_of("/\\");
    // Cuts at the last separator of either kind: "a/_AnimPacks/b.AnimPack" makes the folder
    // "a/_AnimPacks". A bare file name, or one directly under the root, has no folder to make.
    if (slash != std::string::npos && slash > 0)
        fs.ForceDir(path.substr(0, slash).c_str());
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&fs, fileName, binary, false));
    if (!out) {
        VELK_LOG("Animation pack \"%s\" could not be written", fileName);
        return -1;
    }
    out->WriteHeader("");
    const int result = WriteData(out.get());
    // A write error can show up only in the stream, so it overrides a result that looks
    // successful.
    return out->WriteFailed() ? -1 : result;
}

int CStdAnimType::ReadBlock(Loader* loader, int closing)
{
    // The old children and frame set clip go before anything is read, so a failed read does not
    // bring them back. EndOfRead runs only after the whole block has been read.
    ClearChildren();
    if (ReadUntilClosing(loader, closing, [&] { return ReadBody(loader); }) != 0)
        return -1;
    return EndOfRead();
}

int CStdAnimType::Read(Loader* loader)
{
    return ReadBlock(loader, K_END_OF_STD_ANIM_TYPE);
}

int CStdAnimType::ReadBody(Loader* loader)
{
    // Starting values from the parent, which the node's own lines may then override. The parent
    // must have read its settings before its ANIMS list for them to arrive here.
    if (parent) {
        useTranslations = parent->useTranslations;
        normalise = parent->normalise;
    }
    for (;;) {
        loader->SetKeywordTable(Table());
        switch (loader->ReadKeyword()) {
        case K_NAME:
            name = TokenText(loader);
            break;
        case K_FLAG:
            // Adds to the flags inherited at construction; a name that is not in StdMotionKinds is
            // passed over without failing the read.
            SetMotionFlagByName(flags, TokenText(loader).c_str());
            break;
        case K_FRAME_SET:
            frameSetName = TokenText(loader);
            break;
        case K_COPY_FRAME_SET:
            copyFrameSet = true;
            break;
        case K_DATA_FILENAME:
            dataFileName = TokenText(loader);
            break;
        case K_MEASURABLE:
            measurable = loader->ReadInt() != 0;
            break;
        case K_MASK:
            // Looked up once, here, so the skeleton type must know its masks before the node is
            // read.
            mask = skeletonType ? skeletonType->FindMask(TokenText(loader).c_str()) : nullptr;
            break;
        case K_NORMALIZE:
            normalise = loader->ReadBool();
            break;
        case K_USE_TRANSLATIONS:
            useTranslations = loader->ReadBool();
            break;
        case K_ANIMS: {
            // New children are gathered apart and replace the old ones only when the list has
            // closed properly. On failure the gathered ones are deleted and the present children
            // stay.
            std::vector<CAnimTreeItem*> read;
            auto fail = [&read](const char* reason, const std::string& nodeName) {
                for (CAnimTreeItem* item : read)
                    delete item;
                VELK_LOG("Animation type \"%s\": %s", nodeName.c_str(), reason);
                return -1;
            };
            for (;;) {
                CAnimTreeItem* child = CreateChild(loader);
                if (!child)
                    break;
                // Listed before it is read, so that fail deletes this child as well.
                read.push_back(child);
                // Tested before the child's Read, which is where the recursion would go deeper.
                // Entries are exempt because they have no children.
                if (child->IsNode() && Depth() + 1 > MAX_DEPTH)
                    return fail("animation types nested too deeply", name);
                if (child->Read(loader) != 0)
                    return fail("a child could not be read", name);
            }
            loader->SetKeywordTable(Table());
            if (loader->ReadKeyword() != K_END_OF_ANIMS)
                return fail("ANIMS not closed by END_OF_ANIMS", name);
            for (CAnimTreeItem* item : children)
                delete item;
            children = std::move(read);
            break;
        }
        default:
            loader->PushBack();
            return 0;
        }
    }
}

// Separators in the name become underscores, so the name stays a single file name: "run/fast"
// gives "run_fast.AnimPack". "_AnimPacks/" is joined straight onto the cache's folder, with no
// separator added between them.
std::string CStdAnimType::DataFilePath() const
{
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\')
            c = '_';
    CAnimCache* cache = CacheOf(skeletonType);
    return (cache ? cache->GetFolder() : std::string()) + "_AnimPacks/" + file + ".AnimPack";
}

int CStdAnimType::WriteBlock(MDSOutStream* out, int opening, int closing)
{
    return animtree::WriteBlock(out, opening, closing, [&] { return WriteBody(out); });
}

int CStdAnimType::Write(MDSOutStream* out)
{
    return WriteBlock(out, K_STD_ANIM_TYPE, K_END_OF_STD_ANIM_TYPE);
}

int CStdAnimType::WriteBody(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    if (!name.empty())
        out->WriteKeywordString(K_NAME, name.c_str());
    out->WriteKeywordInt(K_MEASURABLE, measurable ? 1 : 0);
    if (mask)
        out->WriteKeywordString(K_MASK, mask->name.c_str());
    // Only the root writes these. Writing a root also saves the pack as a file of its own, and a
    // pack that fails to save ends the block's body before the children are written.
    if (!parent) {
        out->WriteKeyword(K_USE_TRANSLATIONS);
        out->WriteWord(useTranslations ? "TRUE" : "FALSE");
        out->NewLine();
        const std::string path = DataFilePath();
        if (SaveDataFile(path.c_str(), true) != 0)
            return -1;
        out->SetKeywordTable(Table());
        out->WriteKeywordString(K_DATA_FILENAME, path.c_str());
    }
    // Inherited flags are left out, as the constructor copies them again on reading. They are
    // written ahead of ANIMS so that the children find them set.
    if (!parent || MotionFlagsDiffer(flags, parent->flags))
        for (int i = 0; i < MOTION_KIND_COUNT; ++i)
            if (flags.kinds[i])
                out->WriteKeywordString(K_FLAG, StdMotionKinds[i]);
    if (!frameSetName.empty())
        out->WriteKeywordString(K_FRAME_SET, frameSetName.c_str());
    if (copyFrameSet)
        out->WriteKeywordLine(K_COPY_FRAME_SET);
    out->WriteKeywordLine(K_ANIMS);
    out->IncIndent();
    int result = 0;
    for (CAnimTreeItem* child : children) {
        // A failed child does not stop the list: the others and END_OF_ANIMS are still written,
        // and the failure is reported at the end.
        if (child->Write(out) != 0)
            result = -1;
        out->SetKeywordTable(Table());
    }
    out->DecIndent();
    out->WriteKeywordLine(K_END_OF_ANIMS);
    return result;
}

// Walks the tree in the order WriteData used. The tree must already be built, since the pack
// carries data but no structure.
int CStdAnimType::ReadData(Loader* loader)
{
    loader->SetKeywordTable(Table());
    if (loader->ReadKeyword() == K_FRAMESET_FILE) {
        // A node that already holds a frame set clip refuses a second one.
        if (frameSetClip)
            return -1;
        frameSetName = TokenText(loader);
        auto* clip = new CAnimation(skeletonType ? skeletonType->GetSkeleton() : nullptr);
        clip->SetName(frameSetName.c_str());
        CAnimCache* cache = CacheOf(skeletonType);
        if (!cache) {
            delete clip;
            return -1;
        }
        cache->Add(clip);
        // Taken over before the read, so that a clip whose data fails to read is still released by
        // ClearChildren.
        frameSetClip = clip;
        if (clip->Read(loader) != 0)
            return -1;
    } else {
        // No frame set record: the keyword belongs to the first entry below and is left for it.
        loader->PushBack();
    }
    // Records carry no entry names and are matched by position: the third record goes to the third
    // entry. Adding, removing or moving an entry makes an older pack no longer fit the tree.
    for (CAnimTreeItem* child : children)
        if (child->ReadData(loader) != 0)
            return -1;
    return 0;
}

int CStdAnimType::WriteData(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    // The frame set goes ahead of the children's records, where ReadData looks for it, and is
    // written only by a node that itself holds the clip.
    if (frameSetClip) {
        out->WriteKeyword(K_FRAMESET_FILE);
        out->WriteString(frameSetClip->name.c_str());
        out->NewLine();
        if (frameSetClip->Write(out) != 0)
            return -1;
    }
    for (CAnimTreeItem* child : children) {
        // Stops at the first failure, unlike WriteBody, because later records would no longer line
        // up with their entries.
        if (child->WriteData(out) != 0)
            return -1;
        out->SetKeywordTable(Table());
    }
    return 0;
}
