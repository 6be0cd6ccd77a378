/*
 * Animates a mesh through its LinkInfo in one of two ways. For rigid links, Render() draws the
 * unchanged vertices under the matrix of bone 0. For skin links, Skin() computes new vertices on
 * the CPU and UploadBuffers() sends them to the vertex buffer. Skinning starts from saved rest
 * arrays, never from its own earlier output, so deformations do not build up. SetTime() moves only
 * the links; the vertices follow when Render() finds them updated.
 */
#include "libvorrel/render/mesh/MeshAnim.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/mesh/VertexAttribRequest.h"

namespace {
constexpr int PASS_BOX = 1 << 8;
constexpr int USAGE_STREAM_DRAW = 0;
}

MeshAnim::MeshAnim() = default;

// The copy gets its own LinkInfo, so the two meshes hold separate animation state. The rest arrays
// are copied as well, because the source's vertices may already be skinned and could not serve the
// copy as a rest pose.
MeshAnim::MeshAnim(const MeshAnim& other)
    : MeshBase(other),
      m_vertexLinks(other.m_vertexLinks),
      m_linkInfo(other.m_linkInfo ? std::make_unique<LinkInfo>(*other.m_linkInfo) : nullptr),
      m_restPositionsNormals(other.m_restPositionsNormals),
      m_restTangents(other.m_restTangents)
{
}

MeshAnim::~MeshAnim() = default;

// Returns a new object that the caller owns.
MeshBase* MeshAnim::Create()
{
    return new MeshAnim();
}

void MeshAnim::RegisterWithMeshManager()
{
    MeshManager::SetAnimatedMeshFactory(&MeshAnim::Create);
}

MeshBase* MeshAnim::CreateCopy() const
{
    return new MeshAnim(*this);
}

void MeshAnim::SetTime(float time)
{
    if (m_linkInfo)
        m_linkInfo->Update(time);
}

// Returns -1 when the mesh has no links.
int MeshAnim::BindSkeleton(const BasicSkeleton* skeleton)
{
    return m_linkInfo ? m_linkInfo->BindBones(skeleton) : -1;
}

void MeshAnim::UnbindSkeleton()
{
    if (m_linkInfo)
        m_linkInfo->Unbind();
}

int MeshAnim::SetBindPose(const BasicSkeleton* skeleton, float time)
{
    return m_linkInfo ? m_linkInfo->SetBindPose(skeleton, time) : -1;
}

void MeshAnim::GetBoneNames(std::vector<olk::CAString>& names) const
{
    if (m_linkInfo)
        m_linkInfo->GetBoneNames(names);
}

// Takes ownership of the links. Clearing the rest arrays makes the next Skin() capture the
// vertices as they are then, so the mesh should hold its rest pose at that point. vertexLinks
// needs one entry per vertex, otherwise Skin() ignores it.
void MeshAnim::SetLinks(std::unique_ptr<LinkInfo> linkInfo, std::vector<VertexLinks> vertexLinks)
{
    m_linkInfo = std::move(linkInfo);
    m_vertexLinks = std::move(vertexLinks);
    m_restPositionsNormals.clear();
    m_restTangents.clear();
}

// --- skinning ----------------------------------------------------------------------------------

int MeshAnim::TangentOffset() const
{
    int offset = -1;
    for (const MeshGenericAttrib& attrib : m_attribs)
        if (attrib.semantic == GAS_TANGENT && !attrib.stateOnly && attrib.storageIndex >= 0 &&
            attrib.storageIndex < m_perVertexCount)
            offset = attrib.storageIndex * 4;
    return offset;
}

// Compares the size alone: 6 floats per vertex, position then normal. A changed vertex count
// therefore triggers a new capture, but changed contents do not.
bool MeshAnim::RestPoseFits() const
{
    return m_restPositionsNormals.size() == static_cast<size_t>(m_vertexCount) * 6;
}

void MeshAnim::MakeRestPose()
{
    const bool hasNormal = m_layout[VC_NORMAL] == 3;
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    // Normals stay zero when the layout has none, which keeps the 6-float spacing the same for all
    // meshes.
    m_restPositionsNormals.assign(static_cast<size_t>(m_vertexCount) * 6, 0.0f);
    for (int v = 0; v < m_vertexCount; ++v) {
        const float* vertex = GetVertex(v);
        float* rest = &m_restPositionsNormals[static_cast<size_t>(v) * 6];
        rest[0] = vertex[0];
        rest[1] = vertex[1];
        rest[2] = vertex[2];
        if (hasNormal) {
            rest[3] = vertex[normalOffset];
            rest[4] = vertex[normalOffset + 1];
            rest[5] = vertex[normalOffset + 2];
        }
    }
}

// Puts the saved positions and normals back into the vertices. With no fitting rest pose nothing
// has been saved for this vertex count, so the vertices are left alone.
void MeshAnim::RestoreRestPose()
{
    if (!RestPoseFits())
        return;
    const bool hasNormal = m_layout[VC_NORMAL] == 3;
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    for (int v = 0; v < m_vertexCount; ++v) {
        float* vertex = GetVertex(v);
        const float* rest = &m_restPositionsNormals[static_cast<size_t>(v) * 6];
        vertex[0] = rest[0];
        vertex[1] = rest[1];
        vertex[2] = rest[2];
        if (hasNormal) {
            vertex[normalOffset] = rest[3];
            vertex[normalOffset + 1] = rest[4];
            vertex[normalOffset + 2] = rest[5];
        }
    }
}

void MeshAnim::MakeRestTangents(int tangentOffset)
{
    // Generic data is interleaved per vertex. With 3 attributes the stride is 12 floats, so vertex
    // 3 with tangent offset 8 starts at float 3 * 12 + 8 = 44.
    const size_t stride = static_cast<size_t>(m_perVertexCount) * 4;
    m_restTangents.resize(static_cast<size_t>(m_vertexCount) * 4);
    for (int v = 0; v < m_vertexCount; ++v)
        for (int k = 0; k < 4; ++k)
            m_restTangents[static_cast<size_t>(v) * 4 + k] = m_perVertexData[v * stride + tangentOffset + k];
}

// Needs m_linkInfo, which UploadBuffers() checks before calling. Rest data must be captured before
// the loops below, since they overwrite the vertices it is taken from.
void MeshAnim::Skin()
{
    if (m_vertexCount == 0)
        return;
    if (!RestPoseFits())
        MakeRestPose();
    const int tangentOffset = TangentOffset();
    if (tangentOffset >= 0 && m_restTangents.size() != static_cast<size_t>(m_vertexCount) * 4)
        MakeRestTangents(tangentOffset);
    const bool hasNormal = m_layout[VC_NORMAL] == 3;
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    // If the link table does not match the vertex count, every vertex is skinned with combination
    // -1 instead of reading past the table.
    const bool linked = m_vertexLinks.size() == static_cast<size_t>(m_vertexCount);
    for (int v = 0; v < m_vertexCount; ++v) {
        const float* rest = &m_restPositionsNormals[static_cast<size_t>(v) * 6];
        const int combination = linked ? m_vertexLinks[v].combination : -1;
        Vector3 position;
        Vector3 normal;
        m_linkInfo->SkinPointAndNormal(Vector3(rest[0], rest[1], rest[2]), Vector3(rest[3], rest[4], rest[5]),
                                       position, normal, combination);
        float* vertex = GetVertex(v);
        vertex[0] = position.x;
        vertex[1] = position.y;
        vertex[2] = position.z;
        if (hasNormal) {
            vertex[normalOffset] = normal.x;
            vertex[normalOffset + 1] = normal.y;
            vertex[normalOffset + 2] = normal.z;
        }
    }
    if (tangentOffset < 0)
        return;
    const size_t stride = static_cast<size_t>(m_perVertexCount) * 4;
    for (int v = 0; v < m_vertexCount; ++v) {
        const float* rest = &m_restTangents[static_cast<size_t>(v) * 4];
        float* tangent = &m_perVertexData[v * stride + tangentOffset];
        Vector3 direction(rest[0], rest[1], rest[2]);
        // Tangents are directions, so they go through SkinDirection() rather than the point path.
        // The fourth component is a sign, not part of the direction, and is carried over
        // unchanged.
        m_linkInfo->SkinDirection(direction, linked ? m_vertexLinks[v].combination : -1);
        tangent[0] = direction.x;
        tangent[1] = direction.y;
        tangent[2] = direction.z;
        tangent[3] = rest[3];   // handedness
    }
}

// Does nothing without a current VertexArrayManager. Skinning comes first so that the block is
// created or updated with the new vertices.
void MeshAnim::UploadBuffers()
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays)
        return;
    const bool skinned = m_linkInfo && m_linkInfo->GetLinkType() == LinkInfo::LINK_SKIN;
    if (skinned)
        Skin();
    const int bytes = m_vertexCount * m_floatsPerVertex * 4;
    // A block cannot serve another size, so it is freed and made again below. For example, 100
    // vertices of 8 floats need 3200 bytes.
    if (m_vertexBuffer != -1 && arrays->GetBlockSize(m_vertexBuffer) != bytes) {
        arrays->FreeBuffer(m_vertexBuffer);
        m_vertexBuffer = -1;
    }
    if (m_vertexBuffer == -1)
        m_vertexBuffer = arrays->CreateBuffer(bytes, m_vertexData.data(),
                                              skinned ? USAGE_STREAM_DRAW : VertexArrayManager::USAGE_STATIC_DRAW);
    // The vertex block exists now: the base upload updates it and does the index and generic blocks.
    MeshBase::UploadBuffers();
}

void MeshAnim::ReleaseVertexBuffer()
{
    MeshBase::ReleaseVertexBuffer();
}

void MeshAnim::Render(int pass, bool full, int vertexFlags, const int* unitMap,
                      const std::vector<VertexAttribRequest>* requests)
{
    if (m_vertexCount == 0)
        return;
    if (TangentsRequested(requests)) {
        // Tangents belong to the rest pose: compute them there and skin them with the rest.
        RestoreRestPose();
        ComputeTangents(m_tangentId, 1);
        // Emptied so that the next Skin() saves the newly computed tangents instead of using the
        // old ones.
        m_restTangents.clear();
    }
    const int linkType = m_linkInfo ? m_linkInfo->GetLinkType() : LinkInfo::LINK_NONE;
    // One matrix is enough here because a rigid mesh follows a single bone. At least one bone must
    // exist, as matrix 0 is used.
    const bool rigid = linkType == LinkInfo::LINK_NORMAL && m_linkInfo->GetBoneCount() > 0;
    if (rigid) {
        glPushMatrix();
        glMultMatrixf(m_linkInfo->GetSkinMatrix(0).m);
    } else if (linkType == LinkInfo::LINK_SKIN && m_linkInfo->IsUpdated()) {
        UploadBuffers();
        m_linkInfo->ClearUpdated();
    }
    const bool drawn = DrawMainPass(pass, full, vertexFlags, unitMap, requests);
    if (drawn)
        DrawDebugPasses(pass & ~PASS_BOX);
    // The box is drawn where the mesh rests, not where its bone carries it.
    if (rigid)
        glPopMatrix();
    if (drawn)
        DrawDebugPasses(pass & PASS_BOX);
}
