#pragma once

// How an animated mesh or a linked helper is tied to a skeleton: the names of its bones with their
// pivot (bind) matrices, the bones found in a skeleton by name, and for a time one skinning matrix
// per bone and one blended matrix per distinct set of weighted bones (a combination). Link
// information is unbound after loading; the model binds it when it attaches a skeleton. The bones
// belong to the skeleton. Main thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "olk/CAString.h"

#include <cstddef>
#include <vector>

class BasicBone;
class BasicSkeleton;
class Loader;
class MDSOutStream;
class Vector3;

struct LinkBone
{
    olk::CAString name;
    Matrix4 inversePivot = MATRIX4_IDENTITY;
    Matrix4 pivot = MATRIX4_IDENTITY;
    Matrix4 skinMatrix = MATRIX4_IDENTITY;
    BasicBone* bone = nullptr;   // not owned; nullptr while unbound
};

struct BoneCombination
{
    static constexpr int MAX_BONES = 4;

    int count = 0;
    int boneIndices[MAX_BONES] = {0, 0, 0, 0};   // into the link's bones; -1 for a bone it lacks
    float weights[MAX_BONES] = {0, 0, 0, 0};
    Matrix4 matrix = MATRIX4_IDENTITY;
};

class LinkInfo
{
public:
    enum LinkType
    {
        LINK_NONE = 0,
        LINK_NORMAL = 1,   // rigid: one bone, the parent
        LINK_SKIN = 2,     // weighted bones
    };

    LinkInfo();
    LinkInfo(const LinkInfo& other);   // bones keep their skeleton pointers; updated is set
    LinkInfo& operator=(const LinkInfo&) = delete;
    virtual ~LinkInfo();

    // The LINKINFO block after its keyword; -1 (nothing changed) on the first unexpected keyword or
    // a bone count the input cannot hold.
    int Load(Loader& loader);
    int Save(MDSOutStream& out) const;   // -1 for an unknown link type

    int FindBone(const char* name) const;                   // case-sensitive; -1 when none
    int BindBones(const BasicSkeleton* skeleton);           // 0 when every bone was found, else -1
    void Unbind();
    int SetBindPose(const BasicSkeleton* skeleton, float time);   // -1 at the first missing bone
    void Update(float time);
    const Matrix4& GetSkinMatrix(int i) const { return m_bones[i].skinMatrix; }
    void GetBoneNames(std::vector<olk::CAString>& names) const;
    int FindOrAddCombination(int count, const float* weights, const int* boneIndices);
    void Finalize();
    // An unknown combination index leaves the rest values as they are.
    void SkinPointAndNormal(const Vector3& restPosition, const Vector3& restNormal, Vector3& position,
                            Vector3& normal, int combination) const;
    void SkinDirection(Vector3& vector, int combination) const;
    bool IsUpdated() const { return m_updated; }
    void ClearUpdated() { m_updated = false; }

    int GetLinkType() const { return m_linkType; }
    void SetLinkType(int type) { m_linkType = type; }
    int GetBoneCount() const { return static_cast<int>(m_bones.size()); }
    const LinkBone& GetBone(int i) const { return m_bones[i]; }
    void AddBone(const char* name, const Matrix4& pivot);   // the pivot is used as given
    int GetCombinationCount() const { return static_cast<int>(m_combinations.size()); }
    const BoneCombination& GetCombination(int i) const { return m_combinations[i]; }
    float GetTime() const { return m_time; }
    bool IsAllBound() const { return m_allBound; }
    size_t GetAllocatedSize() const;

private:
    const Matrix4& SkinMatrixOf(int boneIndex) const;   // identity for an index outside the bones

    std::vector<BoneCombination> m_combinations;
    int m_linkType = LINK_NONE;
    std::vector<LinkBone> m_bones;
    float m_time = -1.0f;
    bool m_allBound = false;
    bool m_updated = false;
};
