// The animated MESH block: reading and writing of MeshAnim.
#include "libvorrel/render/MeshAnim.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/LinkInfo.h"
#include "libvorrel/render/LoaderLimits.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
// Ids of the words in the mesh block, as Load switches on them and Save writes them. The four
// TYPE_ entries must stay consecutive and in the order of the PT_ constants, because Save computes
// the id from the group type by adding an offset. No id may be -1, which NextInSubBlock treats as
// "no keyword".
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

// Built once on first use and then shared by Load and Save, so both directions agree on the
// spelling of every word. A new enum entry also needs its row here.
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

// Save writes this in place of an empty name, both at the head of the block and after END_OF_MESH.
const char* const NONAME = "noname mesh";
// With 65536 vertices the highest index is 65535, which still fits in 16 bits; one vertex more
// needs 32-bit indices.
constexpr int MAX_16BIT_VERTICES = 65536;

// Checks the float count of each vertex component before the sum is used as the vertex stride.
// Position must have exactly 3 floats, so a stride that passes is never zero or negative.
bool ValidLayout(const int* layout)
{
    if (layout[VC_POSITION] != 3)
        return false;
    if (layout[VC_NORMAL] != 0 && layout[VC_NORMAL] != 3)
        return false;
    if (layout[VC_COLOUR] != 0 && layout[VC_COLOUR] != 4)
        return false;
    // A texture set is either absent (0) or has 2 to 4 floats; 1 and 5 are refused.
    for (int set : {VC_TEX0, VC_TEX1, VC_TEX2, VC_TEX3})
        if (layout[set] != 0 && (layout[set] < 2 || layout[set] > 4))
            return false;
    return true;
}

// Any word other than the four types gives PT_UNKNOWN, which Load refuses.
int GroupTypeOf(int keyword)
{
    switch (keyword) {
    case KW_TYPE_LIST: return PT_LIST;
    case KW_TYPE_STRIP: return PT_STRIP;
    case KW_TYPE_FAN: return PT_FAN;
    case KW_TYPE_QUADS: return PT_QUADS;
    default: return PT_UNKNOWN;
    }
}

// Tells whether the indices form whole primitives: 6 suit a list (two triangles), 7 do not, and 8
// suit quads. A strip or fan needs at least 3 indices for its first triangle, or none at all.
bool CountFitsType(int type, int count)
{
    switch (type) {
    case PT_LIST: return count % 3 == 0;
    case PT_QUADS: return count % 4 == 0;
    case PT_STRIP:
    case PT_FAN: return count == 0 || count >= 3;
    default: return false;
    }
}

// Replaces out with count floats, or returns false and leaves it untouched when LoaderCanHold
// refuses the count. The count is 64-bit so that callers can multiply counts from the file without
// overflow; the check must come before the resize and the cast to int.
bool ReadFloats(Loader& loader, std::vector<float>& out, int64_t count)
{
    if (!LoaderCanHold(loader, count, 4, 1))
        return false;
    out.resize(static_cast<size_t>(count));
    if (count > 0)
        loader.ReadFloats(out.data(), static_cast<int>(count));
    return true;
}

// The next keyword of a sub-block; false at the end of the input (a sub-block never ends there).
bool NextInSubBlock(Loader& loader, int& keyword)
{
    keyword = loader.ReadKeyword();
    return keyword != -1 || !loader.Eof();
}

// Reports a broken block of the shipped data; inside a returning scope the load fails instead.
int ReportBlock(int line, const char* message)
{
    // The location is set first so that the assertion that follows is reported with it.
    olk::SetAssertLocation("core/MeshAnim", line);
    olk::ReportAssertion("%s", message);
    return -1;
}
}

// Reads one mesh block and returns 0, or -1 when it is refused. Everything goes into local
// variables first and moves into the members only after the last check, so a refused block leaves
// the mesh as it was. The order of the block matters: the layout comes before the vertices, link
// info before weighted vertices, and vertices before non-empty groups and per-vertex attribute
// data.
int MeshAnim::Load(Loader& loader)
{
    loader.SetKeywordTableIds(Keywords());

    const char* token = loader.ReadToken();
    std::string name = token ? token : "";
    // The layout for a block without FIXED_VERTEX_ATTRIBS. Its sum, 3 + 2 + 3, must match the 8
    // set for floatsPerVertex below.
    int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
    int floatsPerVertex = 8;
    std::vector<float> vertices;
    int vertexCount = 0;
    bool haveVertices = false;
    std::unique_ptr<LinkInfo> linkInfo;
    std::vector<VertexLinks> vertexLinks;
    std::vector<PrimitiveGroup> groups;
    // -1 means that no group count has been read. Any GROUP is then refused, because even index 0
    // is not below -1.
    int declaredGroups = -1;
    std::vector<MeshGenericAttrib> attribs;
    int stateOnlyCount = 0;
    int perVertexCount = 0;
    std::vector<float> stateOnlyData;
    std::vector<float> perVertexData;
    bool havePerVertexData = false;
    bool stateOnlyChoice = false;   // the last STATE_ONLY or FULL_VERT_DATA of the block

    for (bool done = false; !done;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        // The value is read to move past it and is not kept.
        case KW_VERTEX_TYPE:
            loader.ReadInt();
            break;
        case KW_FIXED_VERTEX_ATTRIBS: {
            const int n = loader.ReadInt();
            // The upper limit keeps the loop below inside counts. A layout after the vertices is
            // refused because they have already been read with the earlier stride.
            if (n < 0 || n > VC_COUNT || haveVertices)
                return -1;
            // Components the block does not list stay at 0, except position, which stays at 3. A
            // list of length 0 is therefore accepted and means position alone.
            int counts[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
            for (int i = 0; i < n; ++i)
                counts[i] = loader.ReadInt();
            if (!ValidLayout(counts))
                return -1;
            std::copy(counts, counts + VC_COUNT, layout);
            floatsPerVertex = 0;
            for (int c : layout)
                floatsPerVertex += c;
            break;
        }
        case KW_LINKINFO: {
            auto link = std::make_unique<LinkInfo>();
            if (link->Load(loader) != 0)
                return -1;
            linkInfo = std::move(link);
            // LinkInfo reads from the same loader, so this block's table is put back before the
            // next keyword is looked up.
            loader.SetKeywordTableIds(Keywords());
            break;
        }
        case KW_VERTS: {
            if (haveVertices)
                return -1;
            const int n = loader.ReadInt();
            // The product is formed in 64 bits: 600,000,000 vertices of 8 floats make
            // 4,800,000,000, too many for an int.
            if (n < 0 || !ReadFloats(loader, vertices, static_cast<int64_t>(n) * floatsPerVertex))
                return -1;
            vertexCount = n;
            haveVertices = true;
            break;
        }
        case KW_WVERTS: {
            // Each weighted vertex names its bones, and the names are looked up while reading, so
            // the link info must already be there.
            if (!linkInfo)
                return ReportBlock(__LINE__, "missing linkinfo! (found WVERTS, but no linkinfo is loaded!\n");
            if (haveVertices)
                return -1;
            const int n = loader.ReadInt();
            // A vertex takes at least its floats and its link count.
            if (!LoaderCanHold(loader, n, (floatsPerVertex + 1) * 4, floatsPerVertex + 1))
                return -1;
            // Both arrays get their final size before the loop, which then fills them by vertex
            // number.
            vertices.resize(static_cast<size_t>(n) * floatsPerVertex);
            vertexLinks.assign(static_cast<size_t>(n), VertexLinks());
            for (int v = 0; v < n; ++v) {
                loader.ReadFloats(&vertices[static_cast<size_t>(v) * floatsPerVertex], floatsPerVertex);
                VertexLinks& links = vertexLinks[v];
                const int count = loader.ReadInt();
                // Checked before the loop writes to the weights and bone indices; a count equal to
                // the limit is accepted.
                if (count > VertexLinks::MAX_VERTEX_BONES)
                    return ReportBlock(__LINE__, "bonelinks>MAX_VERTEX_BONES");
                if (count < 0)
                    return -1;
                links.count = count;
                for (int k = 0; k < count; ++k) {
                    // A link is a weight followed by a bone name, the same order in which Save
                    // writes it.
                    links.weights[k] = loader.ReadFloat();
                    links.boneIndices[k] = linkInfo->FindBone(loader.ReadToken());
                }
                // Called after the loop because it takes the complete weights and bone indices of
                // this vertex.
                links.combination = linkInfo->FindOrAddCombination(count, links.weights, links.boneIndices);
            }
            // Runs once, after the last vertex has passed its bones to FindOrAddCombination.
            linkInfo->Finalize();
            vertexCount = n;
            haveVertices = true;
            break;
        }
        case KW_PRIMITIVE_GEOMETRY_GROUPS: {
            const int n = loader.ReadInt();
            // Every group takes at least its keywords, so a count beyond the bytes left is a lie.
            if (declaredGroups != -1 || !LoaderCanHold(loader, n, 8, 4))
                return -1;
            // Kept as the upper limit for group indices. A second PRIMITIVE_GEOMETRY_GROUPS is
            // refused above, since the value is no longer -1.
            declaredGroups = n;
            groups.reserve(static_cast<size_t>(n));
            break;
        }
        case KW_GROUP: {
            const int index = loader.ReadInt();
            // Groups must be numbered 0, 1, 2 in the order they appear and stay below the declared
            // count. With 2 declared, a third group numbered 2 is refused. Fewer groups than
            // declared are accepted.
            if (index != static_cast<int>(groups.size()) || index >= declaredGroups)
                return -1;
            PrimitiveGroup group;
            group.type = GroupTypeOf(loader.ReadKeyword());
            loader.ReadKeyword();   // COUNT
            const int count = loader.ReadInt();
            // The type and the count are both checked before Resize uses the count.
            if (group.type == PT_UNKNOWN || !CountFitsType(group.type, count) || !LoaderCanHold(loader, count, 4, 1))
                return -1;
            // Indices are written one 32-bit integer each; their width in memory follows the
            // vertex count.
            group.indexSize = vertexCount > MAX_16BIT_VERTICES ? 4 : 2;
            group.Resize(count);
            for (int i = 0; i < count; ++i) {
                const int value = loader.ReadInt();
                // Before the vertices are read vertexCount is 0, so every index fails here and
                // only an empty group can come first.
                if (value < 0 || value >= vertexCount)
                    return -1;
                group.SetIndex(i, static_cast<uint32_t>(value));
            }
            // The closing word and its number are consumed without being compared with the group's
            // index.
            loader.ReadKeyword();   // END_OF_GROUP
            loader.ReadInt();
            groups.push_back(std::move(group));
            break;
        }
        // Material words, the default colour and the parent carry values that the mesh does not
        // keep. They are read so that the next keyword is found in the right place.
        case KW_MATERIAL:
            loader.ReadInt();
            loader.ReadToken();
            break;
        case KW_MATERIAL_REF:
            loader.ReadInt();
            break;
        case KW_NO_MATERIAL_REF:
            break;
        case KW_DEFAULT_COLOR:
            loader.ReadFloat();
            loader.ReadFloat();
            loader.ReadFloat();
            break;
        case KW_PARENT:
            loader.ReadToken();
            break;
        case KW_GENERIC_ATTRIBS: {
            // Passed to FindParameter and set together with record.semantic. It lives outside the
            // attribute loop, so an attribute without a SEMANTIC word is looked up with the value
            // of the one before it.
            int parameterSemantic = 8;
            for (bool inBlock = true; inBlock;) {
                int sub;
                // The end of the input inside this block is a failure, unlike in the outer loop,
                // where it simply ends the mesh.
                if (!NextInSubBlock(loader, sub))
                    return -1;
                switch (sub) {
                case KW_GENERIC_ATTRIB: {
                    MeshGenericAttrib record;
                    for (bool inAttrib = true; inAttrib;) {
                        int inner;
                        if (!NextInSubBlock(loader, inner))
                            return -1;
                        switch (inner) {
                        case KW_NAME: {
                            const char* attribName = loader.ReadToken();
                            record.name = attribName ? attribName : "";
                            break;
                        }
                        case KW_SEMANTIC:
                            switch (loader.ReadKeyword()) {
                            case KW_TANGENT: record.semantic = GAS_TANGENT; parameterSemantic = 6; break;
                            case KW_BINORMAL: record.semantic = GAS_BINORMAL; parameterSemantic = 7; break;
                            case KW_GENERIC: record.semantic = GAS_GENERIC; parameterSemantic = 8; break;
                            default: break;
                            }
                            break;
                        case KW_STATE_ONLY:
                            stateOnlyChoice = true;
                            break;
                        case KW_FULL_VERT_DATA:
                            stateOnlyChoice = false;
                            break;
                        case KW_GENERIC_ATTRIB_END:
                            inAttrib = false;
                            break;
                        // An unknown word is skipped and reading goes on to the closing keyword.
                        default:
                            break;
                        }
                    }
                    record.stateOnly = stateOnlyChoice;
                    // The sign tells the two kinds of storage apart. Per-vertex attributes get 0,
                    // 1, 2; state-only ones get -2, -3, -4, so -1 is never given out. The first
                    // state-only attribute raises the count to 1 and gets -1 - 1 = -2.
                    record.storageIndex = stateOnlyChoice ? -(++stateOnlyCount) - 1 : perVertexCount++;
                    record.id = FindParameter(record.name.c_str(), parameterSemantic, 1, 1);
                    attribs.push_back(std::move(record));
                    break;
                }
                // The written count is skipped. The amount to read follows from the attributes
                // declared so far, 4 floats each, so two state-only attributes take 8 floats. The
                // declarations must therefore come before the data.
                case KW_GEN_ATTR_STATE_DATA:
                    loader.ReadInt();
                    if (!ReadFloats(loader, stateOnlyData, static_cast<int64_t>(stateOnlyCount) * 4))
                        return -1;
                    break;
                // Both written numbers are skipped here as well. Two per-vertex attributes on 100
                // vertices take 2 * 100 * 4 = 800 floats, so the vertex count must already be
                // known.
                case KW_GEN_ATTR_VERT_DATA:
                    loader.ReadInt();
                    loader.ReadInt();
                    if (!ReadFloats(loader, perVertexData, static_cast<int64_t>(perVertexCount) * vertexCount * 4))
                        return -1;
                    havePerVertexData = true;
                    break;
                case KW_GENERIC_ATTRIBS_END:
                    // Sorting moves only the records. Each keeps its storageIndex, so the data
                    // arrays need not be reordered. Attributes with equal ids stay in the order
                    // they were read.
                    std::stable_sort(attribs.begin(), attribs.end(),
                                     [](const MeshGenericAttrib& a, const MeshGenericAttrib& b) { return a.id < b.id; });
                    inBlock = false;
                    break;
                default:
                    break;
                }
            }
            break;
        }
        // The name repeated after the keyword is consumed and not compared.
        case KW_END_OF_MESH:
            loader.ReadToken();
            done = true;
            break;
        default:
            // Anything else, and the end of the input, ends the block with what was read.
            done = true;
            break;
        }
    }

    // Groups read before the vertices were checked against too few vertices: check them all again.
    for (const PrimitiveGroup& group : groups) {
        // The index width must suit the final vertex count. An empty group read before more than
        // 65536 vertices still has width 2 and is refused here.
        if (group.indexSize != (vertexCount > MAX_16BIT_VERTICES ? 4 : 2))
            return -1;
        for (int i = 0; i < group.count; ++i)
            if (group.GetIndex(i) >= static_cast<uint32_t>(vertexCount))
                return -1;
    }
    // Catches data read while the counts were different, for example before the vertices or before
    // a later attribute was declared.
    if (havePerVertexData && perVertexData.size() != static_cast<size_t>(perVertexCount) * vertexCount * 4)
        return -1;
    // Attributes declared without data get zeros, so both arrays always have the size that their
    // counts imply.
    perVertexData.resize(static_cast<size_t>(perVertexCount) * vertexCount * 4, 0.0f);
    stateOnlyData.resize(static_cast<size_t>(stateOnlyCount) * 4, 0.0f);

    // All checks have passed, and from here on no path returns a failure. The buffers are released
    // before the arrays are replaced.
    ReleaseVertexBuffer();
    ReleaseIndexBuffer();
    ReleaseGenericBuffer();
    m_name = std::move(name);
    std::copy(layout, layout + VC_COUNT, m_layout);
    m_floatsPerVertex = floatsPerVertex;
    m_vertexData = std::move(vertices);
    // The room equals the count, so a loaded mesh has no spare vertices.
    m_vertexCount = m_vertexRoom = vertexCount;
    FreeGroups();
    m_groups = std::move(groups);
    m_groupCount = static_cast<int>(m_groups.size());
    m_attribs = std::move(attribs);
    m_stateOnlyCount = stateOnlyCount;
    m_stateOnlyData = std::move(stateOnlyData);
    m_perVertexCount = perVertexCount;
    m_perVertexData = std::move(perVertexData);
    m_linkInfo = std::move(linkInfo);
    m_vertexLinks = std::move(vertexLinks);
    // These copies belong to the previous vertices. Save prefers rest data that fits over the
    // drawn vertices, so leftovers could be written in place of the new ones.
    m_restPositionsNormals.clear();
    m_restTangents.clear();
    // Comes after the new vertices and groups are in place.
    RecomputeBoundingBox();
    return 0;
}

// Writes the block in an order Load accepts: link info, layout, vertices, generic attributes,
// groups. The mesh's own arrays are not changed. The result is that of LinkInfo::Save, or 0
// without link info; the rest of the block is written even when that call reports a failure.
int MeshAnim::Save(MDSOutStream& out)
{
    // Write the rest pose: a mesh drawn in a pose keeps its rest copy apart from the drawn vertices.
    std::vector<float> vertexData = m_vertexData;
    std::vector<float> perVertexData = m_perVertexData;
    // The rest data replaces the drawn data only in the copies made above. When it does not fit,
    // the vertices are written as they stand.
    if (RestPoseFits()) {
        const bool hasNormal = m_layout[VC_NORMAL] == 3;
        const int normalOffset = GetComponentOffset(VC_NORMAL);
        for (int v = 0; v < m_vertexCount; ++v) {
            float* vertex = &vertexData[static_cast<size_t>(v) * m_floatsPerVertex];
            // A rest record has 6 floats, position and then normal: vertex 2 has its position at
            // 12 and its normal at 15.
            const float* rest = &m_restPositionsNormals[static_cast<size_t>(v) * 6];
            std::copy(rest, rest + 3, vertex);
            if (hasNormal)
                std::copy(rest + 3, rest + 6, vertex + normalOffset);
        }
        const int tangentOffset = TangentOffset();
        // Tangents have their own array of 4 floats per vertex, so their size is checked
        // separately. A negative offset means there is no place to put them.
        if (tangentOffset >= 0 && m_restTangents.size() == static_cast<size_t>(m_vertexCount) * 4)
            for (int v = 0; v < m_vertexCount; ++v)
                std::copy(&m_restTangents[static_cast<size_t>(v) * 4], &m_restTangents[static_cast<size_t>(v) * 4] + 4,
                          &perVertexData[static_cast<size_t>(v) * m_perVertexCount * 4 + tangentOffset]);
    }

    out.SetKeywordTableIds(Keywords());
    const char* name = m_name.empty() ? NONAME : m_name.c_str();
    out.WriteStringLine(name);
    int result = 0;
    if (m_linkInfo) {
        out.WriteKeywordLine(KW_LINKINFO);
        result = m_linkInfo->Save(out);
        // LinkInfo writes to the same stream, so this block's table is put back before the next
        // keyword.
        out.SetKeywordTableIds(Keywords());
    }

    out.WriteKeyword(KW_FIXED_VERTEX_ATTRIBS);
    // All component counts are written, zeros included, so reading does not depend on the default
    // layout.
    out.WriteInt(VC_COUNT);
    for (int count : m_layout)
        out.WriteInt(count);
    out.NewLine();

    // Bone links are written only for link info of the skin type; with other types the vertices go
    // out as plain VERTS.
    const bool weighted = m_linkInfo && m_linkInfo->GetLinkType() == LinkInfo::LINK_SKIN;
    const bool haveLinks = m_vertexLinks.size() == static_cast<size_t>(m_vertexCount);
    out.WriteKeywordInt(weighted ? KW_WVERTS : KW_VERTS, m_vertexCount);
    for (int v = 0; v < m_vertexCount; ++v) {
        out.WriteFloats(&vertexData[static_cast<size_t>(v) * m_floatsPerVertex], m_floatsPerVertex);
        if (weighted) {
            // When the links do not match the vertex count, every vertex is written with a default
            // VertexLinks, which keeps the record in the shape that WVERTS requires.
            const VertexLinks links = haveLinks ? m_vertexLinks[v] : VertexLinks();
            out.WriteInt(links.count);
            for (int k = 0; k < links.count; ++k) {
                const int bone = links.boneIndices[k];
                out.WriteFloat(links.weights[k]);
                // A bone index outside the link info gives an empty name, so every weight is still
                // followed by a string.
                out.WriteString(bone >= 0 && bone < m_linkInfo->GetBoneCount() ? m_linkInfo->GetBone(bone).name.c_str()
                                                                               : "");
            }
        }
        out.NewLine();
    }

    out.WriteKeywordLine(KW_GENERIC_ATTRIBS);
    out.IncIndent();
    std::vector<const MeshGenericAttrib*> order;
    for (const MeshGenericAttrib& attrib : m_attribs)
        order.push_back(&attrib);
    // State-only attributes first, each kind by its storage slot.
    std::sort(order.begin(), order.end(), [](const MeshGenericAttrib* a, const MeshGenericAttrib* b) {
        // Load gives out slots in reading order, so the declarations must follow the order of the
        // data, not the id order of m_attribs.
        if (a->stateOnly != b->stateOnly)
            return a->stateOnly;
        // State-only slots count downwards, so -2 comes before -3, while per-vertex slots rise
        // from 0.
        return a->stateOnly ? a->storageIndex > b->storageIndex : a->storageIndex < b->storageIndex;
    });
    for (const MeshGenericAttrib* attrib : order) {
        out.WriteKeywordLine(KW_GENERIC_ATTRIB);
        out.IncIndent();
        out.WriteKeywordString(KW_NAME, attrib->name.c_str());
        out.WriteKeyword(KW_SEMANTIC);
        out.WriteKeywordLine(attrib->semantic == GAS_TANGENT    ? KW_TANGENT
                             : attrib->semantic == GAS_BINORMAL ? KW_BINORMAL
                                                                : KW_GENERIC);
        out.WriteKeywordLine(attrib->stateOnly ? KW_STATE_ONLY : KW_FULL_VERT_DATA);
        out.DecIndent();
        out.WriteKeywordLine(KW_GENERIC_ATTRIB_END);
    }
    if (m_stateOnlyCount > 0) {
        out.WriteKeywordInt(KW_GEN_ATTR_STATE_DATA, m_stateOnlyCount);
        out.WriteFloats(m_stateOnlyData.data(), m_stateOnlyCount * 4);
        out.NewLine();
    }
    if (m_perVertexCount > 0 && m_vertexCount > 0) {
        // The second number is the total of floats in all the rows below: 2 attributes on 100
        // vertices give 800.
        out.WriteKeyword2Ints(KW_GEN_ATTR_VERT_DATA, m_perVertexCount, m_perVertexCount * m_vertexCount * 4);
        for (int v = 0; v < m_vertexCount; ++v) {
            out.WriteFloats(perVertexData.data() + static_cast<size_t>(v) * m_perVertexCount * 4, m_perVertexCount * 4);
            out.NewLine();
        }
    }
    out.DecIndent();
    out.WriteKeywordLine(KW_GENERIC_ATTRIBS_END);

    // Groups of no known type cannot be read back and are left out.
    std::vector<const PrimitiveGroup*> written;
    for (int g = 0; g < m_groupCount; ++g)
        if (m_groups[g].type >= PT_LIST && m_groups[g].type <= PT_QUADS)
            written.push_back(&m_groups[g]);
    out.WriteKeywordInt(KW_PRIMITIVE_GEOMETRY_GROUPS, static_cast<int>(written.size()));
    for (size_t g = 0; g < written.size(); ++g) {
        const PrimitiveGroup& group = *written[g];
        out.WriteKeyword(KW_GROUP);
        // The number is the position among the written groups, not in m_groups, because Load
        // refuses gaps. If the middle one of three is left out, the others become 0 and 1.
        out.WriteInt(static_cast<int>(g));
        // PT_LIST gives KW_TYPE_LIST, 10, and the type after it gives 11. This holds as long as
        // both enums list the four types in the same order.
        out.WriteKeywordLine(KW_TYPE_LIST + group.type - PT_LIST);
        out.WriteKeywordInt(KW_COUNT, group.count);
        // Indices are widened to 32 bits whatever their width in memory, which is how Load reads
        // them.
        std::vector<int> values(static_cast<size_t>(group.count));
        for (int i = 0; i < group.count; ++i)
            values[i] = static_cast<int>(group.GetIndex(i));
        out.WriteInts(values.data(), group.count);
        out.NewLine();
        out.WriteKeywordInt(KW_END_OF_GROUP, static_cast<int>(g));
    }
    out.WriteKeywordString(KW_END_OF_MESH, name);
    return result;
}
