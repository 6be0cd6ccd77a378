/*
 * Reads, keeps and writes a skeleton as an ordered array of bones, with SKELETON keyword text
 * coming in through Load and going out through Save. The base class answers the bone calls with
 * failure values, and Skeleton overrides them with real storage. Load and CopyFileForm fill the
 * array first and link the bones to their parents by name at the end, in ResolveParents. Slots
 * below m_boneCount hold bones and the rest are null, which the lookups rely on.
 */
#include "libvorrel/render/model/BasicSkeleton.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicBone.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace {
enum
{
    KW_SKELETON = 1,
    KW_EXPORT_VERSION = 2,
    KW_SOURCE_FILE = 3,
    KW_BONE = 4,
    KW_END_OF_SKELETON = 5,
};

KeywordTable& Keywords()
{
    static KeywordTable table = {{KW_SKELETON, "SKELETON"},
                                 {KW_EXPORT_VERSION, "EXPORT_VERSION"},
                                 {KW_SOURCE_FILE, "SOURCE_FILE"},
                                 {KW_BONE, "BONE"},
                                 {KW_END_OF_SKELETON, "END_OF_SKELETON"}};
    return table;
}

const char* const SAVE_TEXT = "#VRL Save";

// Counts the terminating zero too, so "abc" gives 4; a string without a buffer gives 0.
uint32_t TextBytes(const olk::CAString& text)
{
    return text.GetBuffer() ? static_cast<uint32_t>(text.GetLength() + 1) : 0;
}

// Null and empty compare equal, so a search for a null name finds the first bone without a name.
bool SameName(const char* boneName, const char* name)
{
    return std::strcmp(boneName ? boneName : "", name ? name : "") == 0;
}
}

BasicSkeleton::BasicSkeleton(SkeletonManager* owner) : m_manager(owner)
{
}

BasicSkeleton::~BasicSkeleton()
{
    if (m_refCount != 0)
        OLK_REPORT("SkeletonManager: %s cannot be deleted, it's in use!", m_name.c_str());
}

int BasicSkeleton::LoadFromString(const char* text)
{
    TextLoader loader(text ? text : "");
    return Load(loader);
}

int BasicSkeleton::Load(Loader&)
{
    return -1;
}

int BasicSkeleton::SaveToFile(const char* fileName, bool binary)
{
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(nullptr, fileName, binary, false));
    if (!out)
        return -1;
    return Save(*out);
}

int BasicSkeleton::Save(MDSOutStream&)
{
    return -1;
}

BasicBone* BasicSkeleton::FindBone(const char*) const
{
    return nullptr;
}

BasicBone* BasicSkeleton::GetBone(int) const
{
    return nullptr;
}

int BasicSkeleton::FindBoneIndex(const char*) const
{
    return -1;
}

void BasicSkeleton::DeleteAllBones()
{
}

int BasicSkeleton::AddBone(const char*)
{
    return -1;
}

void BasicSkeleton::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(BasicSkeleton)) + TextBytes(m_skeletonName) + TextBytes(m_name),
               "BasicSkeleton");
}

int BasicSkeleton::LoadFromFile(const char* fileName)
{
    // The name is set before the file is opened, so it stays set when the open fails.
    SetName(fileName);
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return -1;
    return Load(*loader);
}

// Must run after all bones are in, because a bone may name a parent that comes later in the file.
// A bone without a parent name, or with one FindBone does not know, gets a null parent.
void BasicSkeleton::ResolveParents()
{
    for (int i = 0; i < GetBoneCount(); ++i) {
        BasicBone* bone = GetBone(i);
        bone->SetParent(bone->GetParentName() ? FindBone(bone->GetParentName()) : nullptr);
    }
}

void BasicSkeleton::SetName(const char* name)
{
    m_name = name;
}

void BasicSkeleton::SetSkeletonName(const char* name)
{
    m_skeletonName = name;
}

Skeleton::Skeleton(SkeletonManager* owner) : BasicSkeleton(owner)
{
    m_kind = KIND_SKELETON;
}

Skeleton::~Skeleton() = default;

int Skeleton::Load(Loader& loader)
{
    loader.SetKeywordTable(Keywords());
    if (loader.ReadKeyword() != KW_SKELETON)
        return -1;
    SetSkeletonName(loader.ReadToken());
    for (bool done = false; !done;) {
        switch (loader.ReadKeyword()) {
        case KW_EXPORT_VERSION:
            loader.ReadInt();
            break;
        case KW_SOURCE_FILE:
            loader.ReadToken();
            break;
        case KW_BONE: {
            // The check comes before the bone is read: with 128 held, the next BONE gives -1. This
            // return and the one below skip ResolveParents, so the bones read so far are not
            // linked here.
            if (m_boneCount >= MAX_BONES)
                return -1;
            auto bone = std::make_unique<Bone>();
            if (bone->Load(loader) != 0)
                return -1;
            // The bone's Load may have installed its own keywords, so this table is put back
            // before the next keyword is read.
            loader.SetKeywordTable(Keywords());
            m_bones[m_boneCount++] = std::move(bone);
            break;
        }
        default:
            // END_OF_SKELETON, an unknown word and the end of the file end the skeleton.
            done = true;
            break;
        }
    }
    ResolveParents();
    return 0;
}

int Skeleton::Save(MDSOutStream& out)
{
    out.SetKeywordTable(Keywords());
    out.WriteHeader("SKELETON");
    out.WriteKeywordString(KW_SKELETON, SAVE_TEXT);
    out.IncIndent();
    out.WriteKeywordString(KW_SOURCE_FILE, SAVE_TEXT);
    for (int i = 0; i < m_boneCount; ++i) {
        // The cast holds because Load, CopyFileForm and AddBone put nothing but Bone objects into
        // m_bones.
        static_cast<const Bone*>(m_bones[i].get())->Save(out);
        out.SetKeywordTable(Keywords());
    }
    out.DecIndent();
    out.WriteKeywordLine(KW_END_OF_SKELETON);
    return 0;
}

bool Skeleton::CopyFileForm(const Skeleton& other)
{
    if (m_boneCount != 0)
        return false;
    m_name = other.m_name;
    m_skeletonName = other.m_skeletonName;
    for (int i = 0; i < other.m_boneCount; ++i) {
        auto bone = std::make_unique<Bone>();
        bone->CopyFileForm(static_cast<const Bone&>(*other.m_bones[i]));
        m_bones[m_boneCount++] = std::move(bone);
    }
    // Parents are looked up among the new bones, so the links do not come from other.
    ResolveParents();
    return true;
}

BasicBone* Skeleton::FindBone(const char* name) const
{
    for (int i = 0; i < m_boneCount; ++i)
        if (SameName(m_bones[i]->GetName(), name))
            return m_bones[i].get();
    return nullptr;
}

BasicBone* Skeleton::GetBone(int i) const
{
    return i >= 0 && i < m_boneCount ? m_bones[i].get() : nullptr;
}

int Skeleton::FindBoneIndex(const char* name) const
{
    for (int i = 0; i < m_boneCount; ++i)
        if (SameName(m_bones[i]->GetName(), name))
            return i;
    return -1;
}

// Pointers obtained earlier from FindBone or GetBone dangle after this.
void Skeleton::DeleteAllBones()
{
    for (int i = 0; i < m_boneCount; ++i)
        m_bones[i].reset();
    m_boneCount = 0;
}

// Returns the count, not the index: the first bone gives 1 and sits at index 0. Parents are not
// resolved here, and a name already held is accepted, with FindBone then giving the earlier bone.
int Skeleton::AddBone(const char* name)
{
    if (m_boneCount >= MAX_BONES)
        return -1;
    auto bone = std::make_unique<Bone>();
    bone->SetName(name);
    m_bones[m_boneCount++] = std::move(bone);
    return m_boneCount;
}

void Skeleton::ReportMemory(MemoryUsageReport& report) const
{
    BasicSkeleton::ReportMemory(report);
    // The base has reported its own part, so the difference is added here and the two sum to
    // sizeof(Skeleton).
    report.Add(static_cast<uint32_t>(sizeof(Skeleton) - sizeof(BasicSkeleton)), "Skeleton");
    for (int i = 0; i < m_boneCount; ++i)
        m_bones[i]->ReportMemory(report);
}
