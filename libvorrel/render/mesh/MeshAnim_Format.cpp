// The animated MESH block: what MeshAnim adds to the MESH reader and writer of MeshBase.
#include "libvorrel/render/mesh/MeshAnim.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/LoaderLimits.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <utility>

namespace {
enum AnimMeshKeyword
{
    KW_VERTEX_TYPE = 1,
    KW_FIXED_VERTEX_ATTRIBS = 2,
    KW_VERTS = 3,
    KW_WVERTS = 4,
    KW_LINKINFO = 5,
    KW_PRIMITIVE_GEOMETRY_GROUPS = 6,
    KW_GROUP = 7,
    KW_END_OF_GROUP = 8,
    KW_COUNT = 9,
    KW_TYPE_LIST = 10,
    KW_TYPE_STRIP = 11,
    KW_TYPE_FAN = 12,
    KW_TYPE_QUADS = 13,
    KW_END_OF_MESH = 14,
    KW_MATERIAL = 15,
    KW_MATERIAL_REF = 16,
    KW_NO_MATERIAL_REF = 17,
    KW_GROUP_NEIGHBORS = 18,
    KW_DEFAULT_COLOR = 19,
    KW_PARENT = 20,
    KW_GENERIC_ATTRIBS = 21,
    KW_GENERIC_ATTRIB = 22,
    KW_NAME = 23,
    KW_SEMANTIC = 24,
    KW_TANGENT = 25,
    KW_BINORMAL = 26,
    KW_GENERIC = 27,
    KW_STATE_ONLY = 28,
    KW_FULL_VERT_DATA = 29,
    KW_GENERIC_ATTRIB_END = 30,
    KW_GEN_ATTR_STATE_DATA = 31,
    KW_GEN_ATTR_VERT_DATA = 32,
    KW_GENERIC_ATTRIBS_END = 33,
};

KeywordTable& Keywords()
{
    static KeywordTable table = {
        {KW_VERTEX_TYPE, "VERTEX_TYPE"},
        {KW_FIXED_VERTEX_ATTRIBS, "FIXED_VERTEX_ATTRIBS"},
        {KW_VERTS, "VERTS"},
        {KW_WVERTS, "WVERTS"},
        {KW_LINKINFO, "LINKINFO"},
        {KW_PRIMITIVE_GEOMETRY_GROUPS, "PRIMITIVE_GEOMETRY_GROUPS"},
        {KW_GROUP, "GROUP"},
        {KW_END_OF_GROUP, "END_OF_GROUP"},
        {KW_COUNT, "COUNT"},
        {KW_TYPE_LIST, "TYPE_LIST"},
        {KW_TYPE_STRIP, "TYPE_STRIP"},
        {KW_TYPE_FAN, "TYPE_FAN"},
        {KW_TYPE_QUADS, "TYPE_QUADS"},
        {KW_END_OF_MESH, "END_OF_MESH"},
        {KW_MATERIAL, "MATERIAL"},
        {KW_MATERIAL_REF, "MATERIAL_REF"},
        {KW_NO_MATERIAL_REF, "NO_MATERIAL_REF"},
        {KW_GROUP_NEIGHBORS, "GROUP_NEIGHBORS"},
        {KW_DEFAULT_COLOR, "DEFAULT_COLOR"},
        {KW_PARENT, "PARENT"},
        {KW_GENERIC_ATTRIBS, "GENERIC_ATTRIBS"},
        {KW_GENERIC_ATTRIB, "GENERIC_ATTRIB"},
        {KW_NAME, "NAME"},
        {KW_SEMANTIC, "SEMANTIC"},
        {KW_TANGENT, "TANGENT"},
        {KW_BINORMAL, "BINORMAL"},
        {KW_GENERIC, "GENERIC"},
        {KW_STATE_ONLY, "STATE_ONLY"},
        {KW_FULL_VERT_DATA, "FULL_VERT_DATA"},
        {KW_GENERIC_ATTRIB_END, "GENERIC_ATTRIB_END"},
        {KW_GEN_ATTR_STATE_DATA, "GEN_ATTR_STATE_DATA"},
        {KW_GEN_ATTR_VERT_DATA, "GEN_ATTR_VERT_DATA"},
        {KW_GENERIC_ATTRIBS_END, "GENERIC_ATTRIBS_END"},
    };
    return table;
}

// Reports a broken block of the shipped data; inside a returning scope the load fails instead.
int ReportBlock(int line, const char* message)
{
    olk::SetAssertLocation("core/MeshAnim", line);
    olk::ReportAssertion("%s", message);
    return -1;
}
}

const MeshBase::BlockDialect& MeshAnim::GetBlockDialect() const
{
    // Link information, weighted vertices and a parent name sit among the plain keywords; indices
    // are 32-bit integers in both forms, checked as they are read.
    static const BlockDialect animated = {&Keywords(), 2, 1, false, false, true, 4};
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
        loader.SetKeywordTableIds(Keywords());
        return 1;
    }
    case KW_WVERTS: {
        if (!m_blockLinkInfo)
            return ReportBlock(__LINE__, "missing linkinfo! (found WVERTS, but no linkinfo is loaded!\n");
        if (block.haveVertices)
            return -1;
        const int floatsPerVertex = block.floatsPerVertex;
        const int n = loader.ReadInt();
        // A vertex takes at least its floats and its link count.
        if (!LoaderCanHold(loader, n, (floatsPerVertex + 1) * 4, floatsPerVertex + 1))
            return -1;
        std::vector<float> vertices(static_cast<size_t>(n) * floatsPerVertex);
        std::vector<VertexLinks> vertexLinks(static_cast<size_t>(n));
        for (int v = 0; v < n; ++v) {
            loader.ReadFloats(&vertices[static_cast<size_t>(v) * floatsPerVertex], floatsPerVertex);
            VertexLinks& links = vertexLinks[v];
            const int count = loader.ReadInt();
            if (count > VertexLinks::MAX_VERTEX_BONES)
                return ReportBlock(__LINE__, "bonelinks>MAX_VERTEX_BONES");
            if (count < 0)
                return -1;
            links.count = count;
            for (int k = 0; k < count; ++k) {
                links.weights[k] = loader.ReadFloat();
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
    out.SetKeywordTableIds(Keywords());
    return result;
}

bool MeshAnim::WritesWeightedVertices() const
{
    return m_linkInfo && m_linkInfo->GetLinkType() == LinkInfo::LINK_SKIN;
}

int MeshAnim::GetVertsKeyword() const
{
    return WritesWeightedVertices() ? KW_WVERTS : KW_VERTS;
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
