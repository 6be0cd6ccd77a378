#pragma once

// An animated mesh (kind 1 of the MeshManager): a mesh whose vertices are carried rigidly by one
// bone (a NORMAL link, applied as a model-view matrix when drawn) or skinned on the CPU with up to
// four weighted bones per vertex (a SKIN link). Skinning starts from a rest copy of positions,
// normals and tangents made the first time and kept for the mesh's life, so releasing the GL blocks
// and drawing again shows the same pose. The mesh owns its link information. Main thread only.

#include "libvorrel/render/mesh/MeshBase.h"

#include <memory>
#include <vector>

class BasicSkeleton;
namespace olk { class CAString; }

struct VertexLinks
{
    static constexpr int MAX_VERTEX_BONES = 4;

    int count = 0;
    float weights[MAX_VERTEX_BONES] = {0, 0, 0, 0};
    int boneIndices[MAX_VERTEX_BONES] = {0, 0, 0, 0};   // -1 for a bone the link information lacks
    int combination = 0;                               // into the link information's combinations
};

class MeshAnim : public MeshBase
{
public:
    MeshAnim();
    MeshAnim(const MeshAnim& other);   // with a copy of the link information and the rest pose
    ~MeshAnim() override;

    int GetKind() const override { return 1; }
    // Skins a SKIN-linked mesh from its rest pose, then uploads the blocks.
    void UploadBuffers() override;
    void ReleaseVertexBuffer() override;   // keeps the rest pose
    void Render(int pass, bool full, int vertexFlags, const int* unitMap,
                const std::vector<VertexAttribRequest>* requests) override;
    LinkInfo* GetLinkInfo() override { return m_linkInfo.get(); }
    MeshBase* CreateCopy() const override;
    virtual void SetTime(float time);

    int BindSkeleton(const BasicSkeleton* skeleton);              // -1 without link information
    void UnbindSkeleton();
    int SetBindPose(const BasicSkeleton* skeleton, float time);   // -1 without link information
    void GetBoneNames(std::vector<olk::CAString>& names) const;

    int GetVertexLinkCount() const { return static_cast<int>(m_vertexLinks.size()); }
    const VertexLinks& GetVertexLinks(int v) const { return m_vertexLinks[v]; }
    // Gives the mesh link information and per-vertex links (one record per vertex, or none).
    void SetLinks(std::unique_ptr<LinkInfo> linkInfo, std::vector<VertexLinks> vertexLinks);
    bool HasRestPose() const { return !m_restPositionsNormals.empty(); }

    static MeshBase* Create();   // for the MeshManager's kind 1
    static void RegisterWithMeshManager();

protected:
    // The animated MESH block, read and written by MeshBase: link information, weighted vertices and
    // a parent name besides the plain keywords. Saving writes the rest pose, whatever pose the mesh
    // was last drawn in.
    const BlockDialect& GetBlockDialect() const override;
    void BeginBlock() override;
    int ReadBlockKeyword(Loader& loader, int keyword, BlockState& block) override;
    void CommitBlock() override;
    int WriteBlockHead(MDSOutStream& out) override;
    void GetSavedVertices(std::vector<float>& vertexData, std::vector<float>& perVertexData) const override;
    int GetVertsKeyword() const override;
    void WriteVertexLinks(MDSOutStream& out, int v) const override;

private:
    bool WritesWeightedVertices() const;
    void Skin();
    void MakeRestPose();
    void RestoreRestPose();
    void MakeRestTangents(int tangentOffset);
    bool RestPoseFits() const;
    int TangentOffset() const;   // float offset inside a vertex's generic records, -1 for none

    std::vector<VertexLinks> m_vertexLinks;
    std::unique_ptr<LinkInfo> m_linkInfo;
    std::vector<float> m_restPositionsNormals;   // 6 floats per vertex
    std::vector<float> m_restTangents;           // 4 floats per vertex
    // What the block being read has given so far; the mesh takes it when the whole block is read.
    std::unique_ptr<LinkInfo> m_blockLinkInfo;
    std::vector<VertexLinks> m_blockVertexLinks;
};
