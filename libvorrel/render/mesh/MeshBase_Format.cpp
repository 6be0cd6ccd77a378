// The MESH block: reading and writing of MeshBase and, through its hooks, of MeshAnim.
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshBlockReader.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/LoaderLimits.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
// Reads a MESH block into a mesh and writes a mesh out as such a block. Load fills a BlockLoad
// keyword by keyword, checks it as a whole and then moves its parts into the mesh; a subclass
// joins in through BeginBlock, ReadBlockKeyword and CommitBlock. The code switches on one set of
// plain ids, and a BlockDialect maps them to the ids of the keyword table in use, so a subclass
// can insert keywords of its own. Save writes the layout before the vertices, and the vertices
// before generic data and groups, because the reader sizes later parts by earlier ones.
enum MeshKeyword
{
    KW_VERTEX_TYPE = 1,
    KW_FIXED_VERTEX_ATTRIBS = 2,
    // Ids up to this one are equal in every dialect; keywords added after VERTS take the numbers
    // directly above it.
    KW_VERTS = 3,
    KW_PRIMITIVE_GEOMETRY_GROUPS = 4,
    KW_GROUP = 5,
    KW_END_OF_GROUP = 6,
    KW_COUNT = 7,
    // The four TYPE ids must stay consecutive and in the order of PT_LIST to PT_QUADS, because
    // Save calculates the keyword from the group type.
    KW_TYPE_LIST = 8,
    KW_TYPE_STRIP = 9,
    KW_TYPE_FAN = 10,
    KW_TYPE_QUADS = 11,
    KW_END_OF_MESH = 12,
    KW_MATERIAL = 13,
    KW_MATERIAL_REF = 14,
    KW_NO_MATERIAL_REF = 15,
    KW_GROUP_NEIGHBORS = 16,
    KW_DEFAULT_COLOR = 17,
    // From this id on, both shifts of a dialect apply, so a new plain keyword placed before or
    // after it changes the mapping.
    KW_GENERIC_ATTRIBS = 18,
    KW_GENERIC_ATTRIB = 19,
    KW_NAME = 20,
    KW_SEMANTIC = 21,
    KW_TANGENT = 22,
    KW_BINORMAL = 23,
    KW_GENERIC = 24,
    KW_STATE_ONLY = 25,
    KW_FULL_VERT_DATA = 26,
    KW_GENERIC_ATTRIB_END = 27,
    KW_GEN_ATTR_STATE_DATA = 28,
    KW_GEN_ATTR_VERT_DATA = 29,
    // Upper bound of ToPlain, so it must stay the highest plain id.
    KW_GENERIC_ATTRIBS_END = 30,
};

KeywordTable& MeshKeywords()
{
    // Built on the first call, so a dialect table made during static initialisation elsewhere can
    // already draw on it.
    static KeywordTable table = {
        {KW_VERTEX_TYPE, "VERTEX_TYPE"},
        {KW_FIXED_VERTEX_ATTRIBS, "FIXED_VERTEX_ATTRIBS"},
        {KW_VERTS, "VERTS"},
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

const char* const NONAME = "noname mesh";
// With 65536 vertices the highest index is 65535, which still fits 16 bits, so tests against this
// limit use "greater than".
constexpr int MAX_16BIT_VERTICES = 65536;

// Accepts a position of exactly 3 floats, a normal of 0 or 3, a colour of 0 or 4 and texture sets
// of 0 or 2 to 4. Negative counts fail these tests too. The geometry operations rely on this, for
// instance when they compare four colour floats at once.
bool ValidLayout(const int* layout)
{
    if (layout[VC_POSITION] != 3)
        return false;
    if (layout[VC_NORMAL] != 0 && layout[VC_NORMAL] != 3)
        return false;
    if (layout[VC_COLOUR] != 0 && layout[VC_COLOUR] != 4)
        return false;
    for (int set : {VC_TEX0, VC_TEX1, VC_TEX2, VC_TEX3})
        if (layout[set] != 0 && (layout[set] < 2 || layout[set] > 4))
            return false;
    return true;
}

// Expects a plain id. PT_UNKNOWN makes ReadGroup reject the block.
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

// A count of 0 passes for each known type. Otherwise 7 indices fail as a list, 6 fail as quads,
// and 2 fail as a strip or fan.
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
}

// With 2 keywords added after VERTS and 3 before GENERIC_ATTRIBS, plain 3 stays 3, plain 4 becomes
// 6 and plain 18 becomes 23.
int MeshBase::BlockDialect::FromPlain(int plainId) const
{
    if (plainId >= KW_GENERIC_ATTRIBS)
        return plainId + addedAfterVerts + addedBeforeAttribs;
    return plainId > KW_VERTS ? plainId + addedAfterVerts : plainId;
}

// Inverse of FromPlain, with 0 for an id that belongs to the dialect alone. With shifts of 2 and
// 3, id 23 gives 18, while 4 and 5 as well as 20 to 22 give 0.
int MeshBase::BlockDialect::ToPlain(int id) const
{
    if (id <= KW_VERTS)
        return id;
    const int afterVerts = id - addedAfterVerts;
    if (afterVerts <= KW_VERTS)
        return 0;   // one of the keywords added after VERTS
    if (afterVerts < KW_GENERIC_ATTRIBS)
        return afterVerts;
    const int attribs = afterVerts - addedBeforeAttribs;
    return attribs >= KW_GENERIC_ATTRIBS && attribs <= KW_GENERIC_ATTRIBS_END ? attribs : 0;
}

KeywordTable MeshBase::MakeDialectKeywords(int addedAfterVerts, int addedBeforeAttribs,
                                           std::initializer_list<KeywordTable::Entry> added)
{
    // Serves the id arithmetic of FromPlain alone, so it needs no keyword table and its other
    // settings have no effect.
    const BlockDialect dialect = {nullptr, addedAfterVerts, addedBeforeAttribs, false, false, false, 0};
    KeywordTable& plain = MeshKeywords();
    std::vector<KeywordTable::Entry> entries(added);
    for (int i = 0; i < plain.Count(); ++i)
        entries.push_back({dialect.FromPlain(plain.Ids()[i]), plain.Names()[i]});
    // The added entries were put in first; sorting by id moves them into the gaps that the shifts
    // left open.
    std::sort(entries.begin(), entries.end(),
              [](const KeywordTable::Entry& a, const KeywordTable::Entry& b) { return a.id < b.id; });
    return KeywordTable(entries);
}

const MeshBase::BlockDialect& MeshBase::GetBlockDialect() const
{
    static const BlockDialect plain = {&MeshKeywords(), 0, 0, true, true, false, 1};
    return plain;
}

int MeshBase::GetVertsKeyword() const
{
    return GetBlockDialect().FromPlain(KW_VERTS);
}

// One MESH block on its way into a mesh. Every part of the block is read into this object and
// checked here; the mesh takes them only when the whole block was read and found good, so that a
// failed load leaves the mesh as it was.
class MeshBase::BlockLoad
{
public:
    BlockLoad(MeshBase& mesh, Loader& loader)
        : m_mesh(mesh), m_loader(loader), m_in(loader), m_dialect(mesh.GetBlockDialect())
    {
    }

    bool Read();    // up to END_OF_MESH, or what else ends the block; false for a broken block
    bool Check();   // everything drawn later stays inside the arrays
    void Commit();

private:
    // Each reads what follows its keyword; false for a broken block.
    bool ReadLayout();
    bool ReadVertices();
    bool ReadGroupCount();
    bool ReadGroup();
    bool ReadGenericAttribs();
    bool ReadGenericAttrib(int& parameterSemantic);
    int Plain(int keyword) const { return m_dialect.ToPlain(keyword); }

    MeshBase& m_mesh;
    Loader& m_loader;
    MeshBlockReader m_in;
    const BlockDialect& m_dialect;

    std::string m_name;
    // Also handed to ReadBlockKeyword, so a subclass sees the layout and vertices read so far and
    // can change them.
    BlockState m_block;
    std::vector<PrimitiveGroup> m_groups;
    // -1 until PRIMITIVE_GEOMETRY_GROUPS is read; any group index is then too high, so a GROUP
    // ahead of the count is rejected.
    int m_declaredGroups = -1;
    std::vector<MeshGenericAttrib> m_attribs;
    int m_stateOnlyCount = 0;
    int m_perVertexCount = 0;
    std::vector<float> m_stateOnlyData;
    std::vector<float> m_perVertexData;
    bool m_havePerVertexData = false;
    bool m_stateOnlyChoice = false;   // the last STATE_ONLY or FULL_VERT_DATA of the block
};

bool MeshBase::BlockLoad::Read()
{
    m_loader.SetKeywordTableIds(*m_dialect.keywords);
    m_mesh.BeginBlock();
    const char* token = m_loader.ReadToken();
    if (!token && m_dialect.nameRequired)
        return false;
    m_name = token ? token : "";

    for (;;) {
        const int keyword = m_loader.ReadKeyword();
        // The subclass sees each keyword first, under its dialect id. Negative means a broken
        // block, positive means it has consumed the keyword, and 0 leaves it to the switch below.
        const int taken = m_mesh.ReadBlockKeyword(m_loader, keyword, m_block);
        if (taken < 0)
            return false;
        if (taken > 0)
            continue;
        bool good = true;
        switch (Plain(keyword)) {
        case KW_VERTEX_TYPE:
            m_loader.ReadInt();
            break;
        case KW_FIXED_VERTEX_ATTRIBS:
            good = ReadLayout();
            break;
        case KW_VERTS:
            good = ReadVertices();
            break;
        case KW_PRIMITIVE_GEOMETRY_GROUPS:
            good = ReadGroupCount();
            break;
        case KW_GROUP:
            good = ReadGroup();
            break;
        case KW_MATERIAL:
            m_loader.ReadInt();
            m_loader.ReadToken();
            break;
        case KW_MATERIAL_REF:
            m_loader.ReadInt();
            break;
        case KW_NO_MATERIAL_REF:
            break;
        case KW_DEFAULT_COLOR:
            m_loader.ReadFloat();
            m_loader.ReadFloat();
            m_loader.ReadFloat();
            break;
        case KW_GENERIC_ATTRIBS:
            good = ReadGenericAttribs();
            break;
        case KW_END_OF_MESH:
            m_loader.ReadToken();
            return true;
        default:
            // Anything else, and the end of the input, ends the block with what was read.
            return true;
        }
        if (!good)
            return false;
    }
}

// Rejected once vertices are present, since they were read with the stride of the earlier layout.
// Counts of 3, 3, 4 and 2 with the rest 0 give 12 floats per vertex.
bool MeshBase::BlockLoad::ReadLayout()
{
    int n;
    if (!m_in.ReadInt(n) || n < 0 || n > VC_COUNT || m_block.haveVertices)
        return false;
    // A block may give fewer counts than VC_COUNT; those it leaves out keep these defaults, so a
    // list of length 0 means positions alone.
    int counts[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i)
        if (!m_in.ReadInt(counts[i]))
            return false;
    if (!ValidLayout(counts))
        return false;
    std::copy(counts, counts + VC_COUNT, m_block.layout);
    m_block.floatsPerVertex = 0;
    for (int c : m_block.layout)
        m_block.floatsPerVertex += c;
    return true;
}

bool MeshBase::BlockLoad::ReadVertices()
{
    if (m_block.haveVertices)
        return false;
    int n;
    // The product is formed in 64 bits: 200,000,000 vertices of 12 floats make 2,400,000,000, more
    // than an int holds.
    if (!m_in.ReadInt(n) || n < 0
        || !m_in.ReadFloats(m_block.vertices, static_cast<int64_t>(n) * m_block.floatsPerVertex))
        return false;
    m_block.vertexCount = n;
    m_block.haveVertices = true;
    return true;
}

bool MeshBase::BlockLoad::ReadGroupCount()
{
    const int n = m_loader.ReadInt();
    // Every group takes at least its keywords, so a count beyond the bytes left is a lie.
    if (m_declaredGroups != -1 || !LoaderCanHold(m_loader, n, 8, m_dialect.groupTextValues))
        return false;
    m_declaredGroups = n;
    m_groups.reserve(static_cast<size_t>(n));
    return true;
}

// Groups must arrive numbered 0, 1, 2 and so on, without gaps and below the declared count.
bool MeshBase::BlockLoad::ReadGroup()
{
    const int index = m_loader.ReadInt();
    if (index != static_cast<int>(m_groups.size()) || index >= m_declaredGroups)
        return false;
    PrimitiveGroup group;
    group.type = GroupTypeOf(Plain(m_loader.ReadKeyword()));
    m_loader.ReadKeyword();   // COUNT
    int count;
    if (!m_in.ReadInt(count) || group.type == PT_UNKNOWN || count < 0 || !CountFitsType(group.type, count))
        return false;
    // The width in memory follows the vertex count; in the file it may be wider.
    group.indexSize = m_block.vertexCount > MAX_16BIT_VERTICES ? 4 : 2;
    std::vector<uint32_t> indices;
    // In a narrow dialect the file width depends on the vertex count known here, which is why Save
    // writes the vertices before the groups.
    if (!m_in.ReadIndices(indices, count, m_dialect.narrowBinaryIndices ? group.indexSize : 4))
        return false;
    // A group before the vertices keeps every index it names; Check judges them.
    if (std::any_of(indices.begin(), indices.end(), [](uint32_t i) { return i > 0xFFFF; }))
        group.indexSize = 4;
    group.Resize(count);
    for (int i = 0; i < count; ++i) {
        // With 100 vertices read so far, index 100 already fails here; other dialects leave the
        // test to Check, so their groups may precede the vertices.
        if (m_dialect.indicesCheckedWhenRead && indices[i] >= static_cast<uint32_t>(m_block.vertexCount))
            return false;
        group.SetIndex(i, indices[i]);
    }
    m_loader.ReadKeyword();   // END_OF_GROUP
    m_loader.ReadInt();
    m_groups.push_back(std::move(group));
    return true;
}

bool MeshBase::BlockLoad::ReadGenericAttribs()
{
    // The program parameter semantic of the last SEMANTIC carries over to the next attribute.
    int parameterSemantic = 8;
    for (;;) {
        int sub;
        if (!m_in.NextInSubBlock(sub))
            return false;
        switch (Plain(sub)) {
        case KW_GENERIC_ATTRIB:
            if (!ReadGenericAttrib(parameterSemantic))
                return false;
            break;
        case KW_GEN_ATTR_STATE_DATA:
            m_loader.ReadInt();
            // The size comes from the state-only attributes met so far, four floats each, and not
            // from the number just skipped. The data must therefore follow the attributes it
            // belongs to.
            if (!m_in.ReadFloats(m_stateOnlyData, static_cast<int64_t>(m_stateOnlyCount) * 4))
                return false;
            break;
        case KW_GEN_ATTR_VERT_DATA:
            m_loader.ReadInt();
            m_loader.ReadInt();
            // Needs both the attributes and the vertices before it. Check later compares the size
            // with the final counts.
            if (!m_in.ReadFloats(m_perVertexData,
                                 static_cast<int64_t>(m_perVertexCount) * m_block.vertexCount * 4))
                return false;
            m_havePerVertexData = true;
            break;
        case KW_GENERIC_ATTRIBS_END:
            // The data arrays are not reordered with the records, as each record carries its
            // storageIndex. Equal ids keep their file order.
            std::stable_sort(m_attribs.begin(), m_attribs.end(),
                             [](const MeshGenericAttrib& a, const MeshGenericAttrib& b) { return a.id < b.id; });
            return true;
        default:
            break;
        }
    }
}

// Reads one attribute up to GENERIC_ATTRIB_END and gives it the next free slot of its kind. The
// caller's parameterSemantic is updated by a known SEMANTIC and otherwise used as it came in.
bool MeshBase::BlockLoad::ReadGenericAttrib(int& parameterSemantic)
{
    MeshGenericAttrib record;
    for (bool inAttrib = true; inAttrib;) {
        int inner;
        if (!m_in.NextInSubBlock(inner))
            return false;
        switch (Plain(inner)) {
        case KW_NAME: {
            const char* attribName = m_loader.ReadToken();
            record.name = attribName ? attribName : "";
            break;
        }
        case KW_SEMANTIC:
            switch (Plain(m_loader.ReadKeyword())) {
            case KW_TANGENT: record.semantic = GAS_TANGENT; parameterSemantic = 6; break;
            case KW_BINORMAL: record.semantic = GAS_BINORMAL; parameterSemantic = 7; break;
            case KW_GENERIC: record.semantic = GAS_GENERIC; parameterSemantic = 8; break;
            default: break;
            }
            break;
        case KW_STATE_ONLY:
            m_stateOnlyChoice = true;
            break;
        case KW_FULL_VERT_DATA:
            m_stateOnlyChoice = false;
            break;
        case KW_GENERIC_ATTRIB_END:
            inAttrib = false;
            break;
        default:
            break;
        }
    }
    record.stateOnly = m_stateOnlyChoice;
    // State-only slots count down from -2 (-2, -3, ...) and per-vertex slots count up from 0, so
    // the sign tells the kind and -1 is not given out.
    record.storageIndex = m_stateOnlyChoice ? -(++m_stateOnlyCount) - 1 : m_perVertexCount++;
    // The id is not part of the block; it is looked up from the name and semantic on each load.
    record.id = FindParameter(record.name.c_str(), parameterSemantic, 1, 1);
    m_attribs.push_back(std::move(record));
    return true;
}

bool MeshBase::BlockLoad::Check()
{
    // Groups read before the vertices took their index width from too few vertices.
    const int vertexCount = m_block.vertexCount;
    for (PrimitiveGroup& group : m_groups) {
        // The width must be right before Commit, because later edits may write any index below the
        // vertex count into the group.
        if (vertexCount > MAX_16BIT_VERTICES && group.indexSize == 2)
            group.Widen();
        for (int i = 0; i < group.count; ++i)
            if (group.GetIndex(i) >= static_cast<uint32_t>(vertexCount))
                return false;
    }
    const size_t perVertexSize = static_cast<size_t>(m_perVertexCount) * vertexCount * 4;
    // Two per-vertex attributes on 100 vertices need 2 × 100 × 4 = 800 floats. Another size means
    // that attributes or vertices were added after the data was read.
    if (m_havePerVertexData && m_perVertexData.size() != perVertexSize)
        return false;
    // Without a data section the values become zeros, so the array always matches the counts.
    m_perVertexData.resize(perVertexSize, 0.0f);
    m_stateOnlyData.resize(static_cast<size_t>(m_stateOnlyCount) * 4, 0.0f);
    return true;
}

// Runs after Read and Check have succeeded and moves the parts out of this object, so it can be
// used once. The buffers go first because they were made from the old arrays.
void MeshBase::BlockLoad::Commit()
{
    MeshBase& mesh = m_mesh;
    mesh.ReleaseVertexBuffer();
    mesh.ReleaseIndexBuffer();
    mesh.ReleaseGenericBuffer();
    mesh.m_name = std::move(m_name);
    std::copy(m_block.layout, m_block.layout + VC_COUNT, mesh.m_layout);
    mesh.m_floatsPerVertex = m_block.floatsPerVertex;
    mesh.m_vertexData = std::move(m_block.vertices);
    mesh.m_vertexCount = mesh.m_vertexRoom = m_block.vertexCount;
    mesh.FreeGroups();
    mesh.m_groups = std::move(m_groups);
    // Counts the groups actually read, not the number the block declared.
    mesh.m_groupCount = static_cast<int>(mesh.m_groups.size());
    mesh.m_attribs = std::move(m_attribs);
    mesh.m_stateOnlyCount = m_stateOnlyCount;
    mesh.m_stateOnlyData = std::move(m_stateOnlyData);
    mesh.m_perVertexCount = m_perVertexCount;
    mesh.m_perVertexData = std::move(m_perVertexData);
    // The subclass takes over its own parts here, with the base members already in place. To leave
    // the mesh untouched by a failed load, it must hold them back until this call.
    mesh.CommitBlock();
    mesh.RecomputeBoundingBox();
}

int MeshBase::Load(Loader& loader)
{
    BlockLoad block(*this, loader);
    if (!block.Read() || !block.Check())
        return -1;
    block.Commit();
    return 0;
}

// Returns the result of WriteBlockHead, but writes the rest of the block whatever that result is.
int MeshBase::Save(MDSOutStream& out)
{
    const BlockDialect& dialect = GetBlockDialect();
    auto id = [&dialect](int plainId) { return dialect.FromPlain(plainId); };
    // Working copies, so that GetSavedVertices can put other values into the output without
    // altering the mesh.
    std::vector<float> vertexData = m_vertexData;
    std::vector<float> perVertexData = m_perVertexData;
    GetSavedVertices(vertexData, perVertexData);

    out.SetKeywordTableIds(*dialect.keywords);
    const char* name = m_name.empty() ? NONAME : m_name.c_str();
    out.WriteStringLine(name);
    const int result = WriteBlockHead(out);

    out.WriteKeyword(id(KW_FIXED_VERTEX_ATTRIBS));
    out.WriteInt(VC_COUNT);
    for (int count : m_layout)
        out.WriteInt(count);
    out.NewLine();

    out.WriteKeywordInt(GetVertsKeyword(), m_vertexCount);
    for (int v = 0; v < m_vertexCount; ++v) {
        out.WriteFloats(&vertexData[static_cast<size_t>(v) * m_floatsPerVertex], m_floatsPerVertex);
        WriteVertexLinks(out, v);
        out.NewLine();
    }

    out.WriteKeywordLine(id(KW_GENERIC_ATTRIBS));
    out.IncIndent();
    std::vector<const MeshGenericAttrib*> order;
    for (const MeshGenericAttrib& attrib : m_attribs)
        order.push_back(&attrib);
    // State-only attributes first, each kind by its storage slot.
    std::sort(order.begin(), order.end(), [](const MeshGenericAttrib* a, const MeshGenericAttrib* b) {
        if (a->stateOnly != b->stateOnly)
            return a->stateOnly;
        // The reader numbers slots in the order it meets the attributes, while m_attribs is sorted
        // by id. If ids 5 and 9 hold slots 1 and 0, id 9 must be written first, or each would get
        // the other's data on loading.
        return a->stateOnly ? a->storageIndex > b->storageIndex : a->storageIndex < b->storageIndex;
    });
    for (const MeshGenericAttrib* attrib : order) {
        out.WriteKeywordLine(id(KW_GENERIC_ATTRIB));
        out.IncIndent();
        out.WriteKeywordString(id(KW_NAME), attrib->name.c_str());
        out.WriteKeyword(id(KW_SEMANTIC));
        out.WriteKeywordLine(id(attrib->semantic == GAS_TANGENT    ? KW_TANGENT
                                : attrib->semantic == GAS_BINORMAL ? KW_BINORMAL
                                                                   : KW_GENERIC));
        out.WriteKeywordLine(id(attrib->stateOnly ? KW_STATE_ONLY : KW_FULL_VERT_DATA));
        out.DecIndent();
        out.WriteKeywordLine(id(KW_GENERIC_ATTRIB_END));
    }
    if (m_stateOnlyCount > 0) {
        out.WriteKeywordInt(id(KW_GEN_ATTR_STATE_DATA), m_stateOnlyCount);
        out.WriteFloats(m_stateOnlyData.data(), m_stateOnlyCount * 4);
        out.NewLine();
    }
    if (m_perVertexCount > 0 && m_vertexCount > 0) {
        out.WriteKeyword2Ints(id(KW_GEN_ATTR_VERT_DATA), m_perVertexCount, m_perVertexCount * m_vertexCount * 4);
        for (int v = 0; v < m_vertexCount; ++v) {
            out.WriteFloats(perVertexData.data() + static_cast<size_t>(v) * m_perVertexCount * 4, m_perVertexCount * 4);
            out.NewLine();
        }
    }
    out.DecIndent();
    out.WriteKeywordLine(id(KW_GENERIC_ATTRIBS_END));

    // Groups of no known type cannot be read back and are left out; indices are written at the
    // width the reader takes from the vertex count.
    std::vector<const PrimitiveGroup*> written;
    for (int g = 0; g < m_groupCount; ++g)
        if (m_groups[g].type >= PT_LIST && m_groups[g].type <= PT_QUADS)
            written.push_back(&m_groups[g]);
    const bool narrow = dialect.narrowBinaryIndices && m_vertexCount <= MAX_16BIT_VERTICES;
    out.WriteKeywordInt(id(KW_PRIMITIVE_GEOMETRY_GROUPS), static_cast<int>(written.size()));
    for (size_t g = 0; g < written.size(); ++g) {
        const PrimitiveGroup& group = *written[g];
        out.WriteKeyword(id(KW_GROUP));
        // Renumbered from 0 after the filter, since ReadGroup accepts consecutive numbers alone.
        out.WriteInt(static_cast<int>(g));
        out.WriteKeywordLine(id(KW_TYPE_LIST + group.type - PT_LIST));
        out.WriteKeywordInt(id(KW_COUNT), group.count);
        if (out.IsBinary() && narrow) {
            std::vector<int16_t> narrowIndices(static_cast<size_t>(group.count));
            // Keeps the 16-bit pattern: index 40000 is stored as -25536 and is the same two bytes.
            // A group held at 4 bytes is narrowed here too.
            for (int i = 0; i < group.count; ++i)
                narrowIndices[i] = static_cast<int16_t>(static_cast<uint16_t>(group.GetIndex(i)));
            out.WriteShorts(narrowIndices.data(), group.count);
        } else {
            // Text keeps every index as its unsigned value.
            std::vector<int> values(static_cast<size_t>(group.count));
            for (int i = 0; i < group.count; ++i)
                values[i] = static_cast<int>(group.GetIndex(i));
            out.WriteInts(values.data(), group.count);
        }
        out.NewLine();
        out.WriteKeywordInt(id(KW_END_OF_GROUP), static_cast<int>(g));
    }
    out.WriteKeywordString(id(KW_END_OF_MESH), name);
    return result;
}
