// The animated MESH block: what MeshAnim adds to the MESH reader and writer of MeshBase.
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshBlockReader.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/LoaderLimits.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <utility>

namespace {
// The animated block places its own keywords among the plain ones: WVERTS and LINKINFO right after
// VERTS, PARENT right before GENERIC_ATTRIBS; the plain keywords after them move up.
constexpr int ADDED_AFTER_VERTS = 2;
constexpr int ADDED_BEFORE_ATTRIBS = 1;
enum AnimMeshKeyword
{
    KW_WVERTS = 4,
    KW_LINKINFO = 5,
    KW_PARENT = 20,
};
}

const MeshBase::BlockDialect& MeshAnim::GetBlockDialect() const
{
    // Indices are 32-bit integers in both forms, checked as they are read.
    static KeywordTable keywords = MakeDialectKeywords(
        ADDED_AFTER_VERTS, ADDED_BEFORE_ATTRIBS, {{KW_WVERTS, "WVERTS"}, {KW_LINKINFO, "LINKINFO"}, {KW_PARENT, "PARENT"}});
    static const BlockDialect animated = {&keywords, ADDED_AFTER_VERTS, ADDED_BEFORE_ATTRIBS, false, false, true, 4};
    return animated;
}

void MeshAnim::BeginBlock()
{
    m_blockLinkInfo.reset();
    m_blockVertexLinks.clear();
}

int MeshAnim::ReadBlockKeyword(Loader& loader, int keyword, BlockState& block)
{
    switch (keyword) {
    case KW_LINKINFO: {
        auto link = std::make_unique<LinkInfo>();
        if (link->Load(loader) != 0)
            return -1;
        m_blockLinkInfo = std::move(link);
        loader.SetKeywordTableIds(*GetBlockDialect().keywords);
        return 1;
    }
    case KW_WVERTS: {
        if (!m_blockLinkInfo)
            return OLK_REPORT("missing linkinfo! (found WVERTS, but no linkinfo is loaded!\n");
        if (block.haveVertices)
            return -1;
        const int floatsPerVertex = block.floatsPerVertex;
        // In text every count and value must be a whole number token: a count that runs into the
        // next keywords is a broken block, not a run of zeros.
        MeshBlockReader in(loader);
        int n = 0;
        // A vertex takes at least its floats and its link count.
        if (!in.ReadInt(n) || !LoaderCanHold(loader, n, (floatsPerVertex + 1) * 4, floatsPerVertex + 1))
            return -1;
        std::vector<float> vertices(static_cast<size_t>(n) * floatsPerVertex);
        std::vector<VertexLinks> vertexLinks(static_cast<size_t>(n));
        for (int v = 0; v < n; ++v) {
            if (!in.ReadFloats(&vertices[static_cast<size_t>(v) * floatsPerVertex], floatsPerVertex))
                return -1;
            VertexLinks& links = vertexLinks[v];
            int count = 0;
            if (!in.ReadInt(count))
                return -1;
            if (count > VertexLinks::MAX_VERTEX_BONES)
                return OLK_REPORT("bonelinks>MAX_VERTEX_BONES");
            if (count < 0)
                return -1;
            links.count = count;
            for (int k = 0; k < count; ++k) {
                if (!in.ReadFloats(&links.weights[k], 1))
                    return -1;
                links.boneIndices[k] = m_blockLinkInfo->FindBone(loader.ReadToken());
            }
            links.combination = m_blockLinkInfo->FindOrAddCombination(count, links.weights, links.boneIndices);
        }
        m_blockLinkInfo->Finalize();
        block.vertices = std::move(vertices);
        m_blockVertexLinks = std::move(vertexLinks);
        block.vertexCount = n;
        block.haveVertices = true;
        return 1;
    }
    case KW_PARENT:
        loader.ReadToken();
        return 1;
    default:
        return 0;
    }
}

void MeshAnim::CommitBlock()
{
    m_linkInfo = std::move(m_blockLinkInfo);
    m_vertexLinks = std::move(m_blockVertexLinks);
    m_restPositionsNormals.clear();
    m_restTangents.clear();
}

// Writes the rest pose: a mesh drawn in a pose keeps its rest copy apart from the drawn vertices.
void MeshAnim::GetSavedVertices(std::vector<float>& vertexData, std::vector<float>& perVertexData) const
{
    if (!RestPoseFits())
        return;
    const bool hasNormal = m_layout[VC_NORMAL] == 3;
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    for (int v = 0; v < m_vertexCount; ++v) {
        float* vertex = &vertexData[static_cast<size_t>(v) * m_floatsPerVertex];
        const float* rest = &m_restPositionsNormals[static_cast<size_t>(v) * 6];
        std::copy(rest, rest + 3, vertex);
        if (hasNormal)
            std::copy(rest + 3, rest + 6, vertex + normalOffset);
    }
    const int tangentOffset = TangentOffset();
    if (tangentOffset >= 0 && m_restTangents.size() == static_cast<size_t>(m_vertexCount) * 4)
        for (int v = 0; v < m_vertexCount; ++v)
            std::copy(&m_restTangents[static_cast<size_t>(v) * 4], &m_restTangents[static_cast<size_t>(v) * 4] + 4,
                      &perVertexData[static_cast<size_t>(v) * m_perVertexCount * 4 + tangentOffset]);
}

int MeshAnim::WriteBlockHead(MDSOutStream& out)
{
    if (!m_linkInfo)
        return 0;
    out.WriteKeywordLine(KW_LINKINFO);
    const int result = m_linkInfo->Save(out);
    out.SetKeywordTableIds(*GetBlockDialect().keywords);
    return result;
}

bool MeshAnim::WritesWeightedVertices() const
{
    return m_linkInfo && m_linkInfo->GetLinkType() == LinkInfo::LINK_SKIN;
}

int MeshAnim::GetVertsKeyword() const
{
    return WritesWeightedVertices() ? KW_WVERTS : MeshBase::GetVertsKeyword();
}

void MeshAnim::WriteVertexLinks(MDSOutStream& out, int v) const
{
    if (!WritesWeightedVertices())
        return;
    const bool haveLinks = m_vertexLinks.size() == static_cast<size_t>(m_vertexCount);
    const VertexLinks links = haveLinks ? m_vertexLinks[v] : VertexLinks();
    out.WriteInt(links.count);
    for (int k = 0; k < links.count; ++k) {
        const int bone = links.boneIndices[k];
        out.WriteFloat(links.weights[k]);
        out.WriteString(bone >= 0 && bone < m_linkInfo->GetBoneCount() ? m_linkInfo->GetBone(bone).name.c_str() : "");
    }
}
