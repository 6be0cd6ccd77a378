/*
 * Ties vertices or a helper to the bones of a skeleton and computes the matrices that move them.
 * Load or AddBone supplies bone names and pivots, BindBones looks the names up in a skeleton, and
 * Update turns the bones' transforms at a time into one matrix per bone and, for a skin link, one
 * per combination. The Skin methods only apply what the last Update left, so the order is bind,
 * update, skin. Combinations refer to bones by index, which makes them meaningless once the bone
 * list is replaced.
 */
#include "libvorrel/render/model/LinkInfo.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/LoaderLimits.h"

#include <cstring>
#include <utility>

namespace {
enum
{
    KW_NONE = 1,
    KW_NORMAL = 2,
    KW_SKIN = 3,
    KW_PARENT = 4,
    KW_END_OF_PARENT = 5,
    KW_PIVOT = 6,
    KW_BONES = 7,
    KW_BONE = 8,
    KW_END_OF_BONE = 9,
    KW_END_OF_BONES = 10,
    KW_LINK_TYPE = 11,
    KW_END_OF_LINKINFO = 12,
};

KeywordTable& Keywords()
{
    static KeywordTable table = {{KW_NONE, "NONE"},
                                 {KW_NORMAL, "NORMAL"},
                                 {KW_SKIN, "SKIN"},
                                 {KW_PARENT, "PARENT"},
                                 {KW_END_OF_PARENT, "END_OF_PARENT"},
                                 {KW_PIVOT, "PIVOT"},
                                 {KW_BONES, "BONES"},
                                 {KW_BONE, "BONE"},
                                 {KW_END_OF_BONE, "END_OF_BONE"},
                                 {KW_END_OF_BONES, "END_OF_BONES"},
                                 {KW_LINK_TYPE, "LINK_TYPE"},
                                 {KW_END_OF_LINKINFO, "END_OF_LINKINFO"}};
    return table;
}

// A bone name, then PIVOT and a matrix freed of scale.
bool ReadNamedPivot(Loader& loader, LinkBone& bone)
{
    bone.name = loader.ReadToken();   // a binary file gives no token for an empty name
    if (loader.ReadKeyword() != KW_PIVOT)
        return false;
    Matrix4 pivot;
    loader.ReadMatrix(pivot.m);
    // Scale is removed before the inverse is taken, so pivot and inversePivot describe the same
    // pose.
    pivot.RemoveScale();
    bone.pivot = pivot;
    pivot.GetInverse(bone.inversePivot);
    return true;
}

void WritePivot(MDSOutStream& out, const Matrix4& pivot)
{
    out.WriteKeyword(KW_PIVOT);
    out.WriteMatrixLine(pivot.m);
}

// Compares bits, not values: 0.0 and -0.0 count as different, which at worst costs an extra
// combination.
bool SameBits(const float* a, const float* b, int count)
{
    return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(count)) == 0;
}
}

LinkInfo::LinkInfo() = default;

// The copied bones point into the same skeleton as the original's, so the copy too must be unbound
// or bound anew before that skeleton goes away.
LinkInfo::LinkInfo(const LinkInfo& other)
    : m_combinations(other.m_combinations),
      m_linkType(other.m_linkType),
      m_bones(other.m_bones),
      m_time(other.m_time),
      m_allBound(other.m_allBound),
      m_updated(true)
{
}

LinkInfo::~LinkInfo() = default;

// Everything is read into locals and moved into the members after END_OF_LINKINFO, so an early
// return leaves the old link intact. The loader is left with this file's keyword table, and the
// caller has to select its own again.
int LinkInfo::Load(Loader& loader)
{
    loader.SetKeywordTableIds(Keywords());
    if (loader.ReadKeyword() != KW_LINK_TYPE)
        return -1;
    int linkType = LINK_NONE;
    std::vector<LinkBone> bones;
    switch (loader.ReadKeyword()) {
    case KW_NONE:
        break;
    case KW_NORMAL: {
        linkType = LINK_NORMAL;
        LinkBone bone;
        if (loader.ReadKeyword() != KW_PARENT || !ReadNamedPivot(loader, bone))
            return -1;
        if (loader.ReadKeyword() != KW_END_OF_PARENT)
            return -1;
        bones.push_back(std::move(bone));
        break;
    }
    case KW_SKIN: {
        linkType = LINK_SKIN;
        if (loader.ReadKeyword() != KW_BONES)
            return -1;
        const int count = loader.ReadInt();
        // A bone takes at least its matrix (64 bytes, or 16 numbers in text).
        if (!LoaderCanHold(loader, count, 64, 16))
            return -1;
        bones.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            LinkBone bone;
            if (loader.ReadKeyword() != KW_BONE || !ReadNamedPivot(loader, bone))
                return -1;
            if (loader.ReadKeyword() != KW_END_OF_BONE)
                return -1;
            bones.push_back(std::move(bone));
        }
        if (loader.ReadKeyword() != KW_END_OF_BONES)
            return -1;
        break;
    }
    default:
        return -1;
    }
    if (loader.ReadKeyword() != KW_END_OF_LINKINFO)
        return -1;
    m_linkType = linkType;
    m_bones = std::move(bones);
    // Old combinations hold indices into the bones just replaced, and the new bones have no
    // skeleton yet.
    m_combinations.clear();
    m_allBound = false;
    m_updated = true;
    return 0;
}

int LinkInfo::Save(MDSOutStream& out) const
{
    out.SetKeywordTableIds(Keywords());
    out.IncIndent();
    out.WriteKeyword(KW_LINK_TYPE);
    switch (m_linkType) {
    case LINK_NONE:
        out.WriteKeywordLine(KW_NONE);
        break;
    case LINK_NORMAL:
        out.WriteKeywordLine(KW_NORMAL);
        // Load insists on a name and a pivot here, so a rigid link without a bone is written with
        // an empty name and an identity matrix.
        out.WriteKeywordString(KW_PARENT, m_bones.empty() ? "" : m_bones[0].name.c_str());
        out.IncIndent();
        WritePivot(out, m_bones.empty() ? MATRIX4_IDENTITY : m_bones[0].pivot);
        out.DecIndent();
        out.WriteKeywordLine(KW_END_OF_PARENT);
        break;
    case LINK_SKIN:
        out.WriteKeywordLine(KW_SKIN);
        out.WriteKeywordInt(KW_BONES, GetBoneCount());
        out.IncIndent();
        for (const LinkBone& bone : m_bones) {
            out.WriteKeywordString(KW_BONE, bone.name.c_str());
            out.IncIndent();
            WritePivot(out, bone.pivot);
            out.DecIndent();
            out.WriteKeywordLine(KW_END_OF_BONE);
        }
        out.DecIndent();
        out.WriteKeywordLine(KW_END_OF_BONES);
        break;
    default:
        // The indent is restored, but no END_OF_LINKINFO is written, so Load would not accept this
        // block.
        out.NewLine();
        out.DecIndent();
        return -1;
    }
    out.DecIndent();
    out.WriteKeywordLine(KW_END_OF_LINKINFO);
    return 0;
}

// A null name is looked up as an empty one, and of two bones with the same name the first is
// found.
int LinkInfo::FindBone(const char* name) const
{
    const char* wanted = name ? name : "";
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (std::strcmp(m_bones[i].name.c_str(), wanted) == 0)
            return static_cast<int>(i);
    return -1;
}

// Goes on after a missing bone, so the others are still bound; the missing one is set to null,
// which also clears an earlier binding. A link without bones counts as fully bound and gives 0.
// The skinning matrices change only with the next Update.
int LinkInfo::BindBones(const BasicSkeleton* skeleton)
{
    bool all = true;
    for (LinkBone& bone : m_bones) {
        bone.bone = skeleton ? skeleton->FindBone(bone.name.c_str()) : nullptr;
        if (!bone.bone)
            all = false;
    }
    m_allBound = all;
    return all ? 0 : -1;
}

// Only overwrites the bone pointers without following them, so it works even if the skeleton has
// already been deleted.
void LinkInfo::Unbind()
{
    for (LinkBone& bone : m_bones) {
        bone.bone = nullptr;
        bone.skinMatrix = MATRIX4_IDENTITY;
    }
    m_allBound = false;
    m_updated = true;
}

int LinkInfo::SetBindPose(const BasicSkeleton* skeleton, float time)
{
    for (LinkBone& bone : m_bones) {
        const BasicBone* found = skeleton ? skeleton->FindBone(bone.name.c_str()) : nullptr;
        if (!found)
            return -1;
        // Makes the pose at this time the rest pose. Only the inverse changes: the pivot that Save
        // writes stays, and when a later bone is missing, the bones before it keep their new
        // inverse.
        found->GetTransform(time).GetInverse(bone.inversePivot);
    }
    return 0;
}

void LinkInfo::Update(float time)
{
    m_time = time;
    for (LinkBone& bone : m_bones) {
        if (bone.bone) {
            // The inverse pivot is applied first and takes a rest point into the bone's own space;
            // the bone's transform then carries it to the current pose. A bone standing exactly at
            // its pivot thus gives identity.
            bone.skinMatrix = bone.inversePivot;
            bone.skinMatrix.PostMultiply(bone.bone->GetTransform(time));
        } else {
            bone.skinMatrix = MATRIX4_IDENTITY;
        }
    }
    if (m_linkType == LINK_SKIN) {
        for (BoneCombination& combination : m_combinations) {
            if (combination.count == 0) {
                combination.matrix = MATRIX4_IDENTITY;
            } else if (combination.count == 1) {
                // A single bone moves the vertex fully, whatever its weight says.
                combination.matrix = SkinMatrixOf(combination.boneIndices[0]);
            } else {
                // The sum starts from zero and uses the weights as given, so they should add up to
                // 1. Shifts of (4,0,0) and (0,0,0) weighted 0.75 and 0.25 blend to a shift of
                // (3,0,0).
                combination.matrix.SetZero();
                for (int k = 0; k < combination.count; ++k)
                    combination.matrix.AddScaled(SkinMatrixOf(combination.boneIndices[k]), combination.weights[k]);
            }
        }
    }
    m_updated = true;
}

const Matrix4& LinkInfo::SkinMatrixOf(int boneIndex) const
{
    // A vertex linked to a bone the link does not know stays at rest for that share of its weight.
    if (boneIndex < 0 || boneIndex >= GetBoneCount())
        return MATRIX4_IDENTITY;
    return m_bones[boneIndex].skinMatrix;
}

void LinkInfo::GetBoneNames(std::vector<olk::CAString>& names) const
{
    names.clear();
    for (const LinkBone& bone : m_bones)
        names.push_back(bone.name);
}

// Vertices with the same bones and weights share one index, so their blend is computed once per
// Update. Order matters: bones 1,2 and bones 2,1 with equal weights become two entries. A new
// entry has an identity matrix until the next Update.
int LinkInfo::FindOrAddCombination(int count, const float* weights, const int* boneIndices)
{
    if (count < 0)
        count = 0;
    // With six bones the first four are kept and their weights are not rescaled, so the caller
    // should pass the strongest first.
    if (count > BoneCombination::MAX_BONES)
        count = BoneCombination::MAX_BONES;
    for (size_t i = 0; i < m_combinations.size(); ++i) {
        const BoneCombination& c = m_combinations[i];
        if (c.count == count && SameBits(c.weights, weights, count) &&
            std::memcmp(c.boneIndices, boneIndices, sizeof(int) * static_cast<size_t>(count)) == 0)
            return static_cast<int>(i);
    }
    BoneCombination combination;
    combination.count = count;
    for (int k = 0; k < count; ++k) {
        combination.boneIndices[k] = boneIndices[k];
        combination.weights[k] = weights[k];
    }
    m_combinations.push_back(combination);
    return static_cast<int>(m_combinations.size()) - 1;
}

// A skin with one bone is handled as a rigid link. Combination indices given out before are
// invalid afterwards and would leave vertices at rest.
void LinkInfo::Finalize()
{
    if (m_linkType == LINK_SKIN && m_bones.size() == 1) {
        m_linkType = LINK_NORMAL;
        m_combinations.clear();
    }
}

void LinkInfo::SkinPointAndNormal(const Vector3& restPosition, const Vector3& restNormal, Vector3& position,
                                  Vector3& normal, int combination) const
{
    if (combination < 0 || combination >= GetCombinationCount()) {
        position = restPosition;
        normal = restNormal;
        return;
    }
    m_combinations[combination].matrix.TransformPointAndNormal(restPosition, restNormal, position, normal);
}

void LinkInfo::SkinDirection(Vector3& vector, int combination) const
{
    if (combination < 0 || combination >= GetCombinationCount())
        return;
    m_combinations[combination].matrix.RotateVector(vector);
    // Blending rotations shortens a vector: (1,0,0) under equal shares of no turn and a quarter
    // turn becomes (0.5,0.5,0), about 0.707 long, and is stretched back to 1.
    const float length = vector.Length();
    // A zero tangent stays zero rather than turning into not-a-number.
    if (length > 0.0f)
        vector.Scale(1.0f / length);
}

// Appending keeps existing bone indices valid. The new bone is unbound until the next BindBones,
// and the link type is left for the caller to set.
void LinkInfo::AddBone(const char* name, const Matrix4& pivot)
{
    LinkBone bone;
    bone.name = name;
    bone.pivot = pivot;
    pivot.GetInverse(bone.inversePivot);
    m_bones.push_back(std::move(bone));
}

// Counts reserved slots, not just used ones, and each name with its terminator: "spine" adds 6
// bytes. The LinkInfo object itself is left out, since its holder's sizeof already covers it.
size_t LinkInfo::GetAllocatedSize() const
{
    size_t bytes = m_combinations.capacity() * sizeof(BoneCombination) + m_bones.capacity() * sizeof(LinkBone);
    for (const LinkBone& bone : m_bones)
        if (bone.name.GetBuffer())
            bytes += static_cast<size_t>(bone.name.GetLength()) + 1;
    return bytes;
}
