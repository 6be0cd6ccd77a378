/*
 * Keeps a mesh's vertices, index groups, generic attributes and bounding box in system memory.
 * Vertices and per-vertex attributes are parallel arrays sized by m_vertexRoom, of which the first
 * m_vertexCount entries are in use; groups likewise have allocated records and a used count. A
 * mesh is filled by setting the layout, reserving room, then adding vertices and groups. Changing
 * the layout, the index width or the per-vertex attributes releases the matching GL block, while
 * reserving or adding vertices and groups leaves the blocks alone, so a caller that edits an
 * uploaded mesh has to release them itself.
 */
#include "libvorrel/render/mesh/MeshBase.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shared by all meshes. Installing a lookup does not touch ids that were looked up before, such as
// the tangent id a mesh takes in its constructor.
MeshParameterLookup MeshBase::s_parameterLookup = nullptr;

// --- PrimitiveGroup ------------------------------------------------------------------------------

uint32_t PrimitiveGroup::GetIndex(int i) const
{
    // The indices live in a byte vector, so memcpy assembles each one at the group's own width.
    // Nothing checks i against count.
    if (indexSize == 4) {
        uint32_t value;
        std::memcpy(&value, data.data() + static_cast<size_t>(i) * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, data.data() + static_cast<size_t>(i) * 2, 2);
    return value;
}

void PrimitiveGroup::SetIndex(int i, uint32_t value)
{
    if (indexSize == 4) {
        std::memcpy(data.data() + static_cast<size_t>(i) * 4, &value, 4);
        return;
    }
    // Only the low 16 bits fit here: 70000 would be stored as 4464. Widen the group first when a
    // value may exceed 65535.
    const uint16_t narrow = static_cast<uint16_t>(value);
    std::memcpy(data.data() + static_cast<size_t>(i) * 2, &narrow, 2);
}

void PrimitiveGroup::Resize(int newCount)
{
    // Uses the current width, so indexSize must be set before the call. Indices gained by growing
    // are zero.
    data.resize(static_cast<size_t>(newCount) * indexSize);
    count = newCount;
}

void PrimitiveGroup::Widen()
{
    if (indexSize == 4)
        return;
    std::vector<uint8_t> wide(static_cast<size_t>(count) * 4);
    // GetIndex still has to read at the old width, so indexSize changes only after the loop,
    // together with the swapped data.
    for (int i = 0; i < count; ++i) {
        const uint32_t value = GetIndex(i);
        std::memcpy(wide.data() + static_cast<size_t>(i) * 4, &value, 4);
    }
    data.swap(wide);
    indexSize = 4;
}

bool VertexTypesEqual(const int* a, const int* b)
{
    for (int i = 0; i < VC_COUNT; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// --- construction ------------------------------------------------------------------------------

MeshBase::MeshBase()
{
    // FLOAT parameters with one element, semantic VERT_ATTRIB_TANGENT.
    m_tangentId = FindParameter("tangent", 6, 1, 1);
}

// The GL block ids are left out on purpose of the list and keep their initial -1. Sharing them
// would make both destructors free the same blocks. The copy uploads its own when drawn.
MeshBase::MeshBase(const MeshBase& other)
    : m_refCount(0),
      m_attribs(other.m_attribs),
      m_floatsPerVertex(other.m_floatsPerVertex),
      m_name(other.m_name),
      m_vertexData(other.m_vertexData),
      m_vertexCount(other.m_vertexCount),
      m_vertexRoom(other.m_vertexRoom),
      m_perVertexCount(other.m_perVertexCount),
      m_perVertexData(other.m_perVertexData),
      m_stateOnlyCount(other.m_stateOnlyCount),
      m_stateOnlyData(other.m_stateOnlyData),
      m_tangentId(other.m_tangentId),
      m_groups(other.m_groups),
      m_groupCount(other.m_groupCount)
{
    std::copy(other.m_layout, other.m_layout + VC_COUNT, m_layout);
    std::copy(other.m_boxMax, other.m_boxMax + 3, m_boxMax);
    std::copy(other.m_boxMin, other.m_boxMin + 3, m_boxMin);
}

MeshBase::~MeshBase()
{
    // Without a current manager there is nothing to give the blocks back to, and only the system
    // memory goes.
    if (VertexArrayManager* arrays = VertexArrayManager::GetCurrent()) {
        arrays->FreeBuffer(m_vertexBuffer);
        arrays->FreeBuffer(m_indexBuffer);
        arrays->FreeBuffer(m_genericBuffer);
    }
}

int MeshBase::GetKind() const
{
    return 0;
}

LinkInfo* MeshBase::GetLinkInfo()
{
    return nullptr;
}

MeshBase* MeshBase::CreateCopy() const
{
    // A derived kind has to override this, since the copy made here carries only the MeshBase
    // part.
    return new MeshBase(*this);
}

void MeshBase::SetParameterLookup(MeshParameterLookup lookup)
{
    s_parameterLookup = lookup;
}

int MeshBase::FindParameter(const char* name, int semantic, int type, int count)
{
    // A null name is looked up as an empty one, so the installed function never receives a null
    // pointer.
    return s_parameterLookup ? s_parameterLookup(name ? name : "", semantic, type, count) : -1;
}

// --- layout ------------------------------------------------------------------------------------

int MeshBase::GetVertexTypeCount(int i) const
{
    return (i >= 0 && i < VC_COUNT) ? m_layout[i] : 0;
}

bool MeshBase::HasVertexComponent(int i, int n) const
{
    if (i < 0 || i >= VC_COUNT)
        return false;
    // An n of 0 asks for the component at any width, otherwise the width must match exactly.
    return n != 0 ? m_layout[i] == n : m_layout[i] > 0;
}

bool MeshBase::HasVertexType(const int* layout) const
{
    return VertexTypesEqual(m_layout, layout);
}

int MeshBase::GetComponentOffset(int component) const
{
    // Sums the widths of the slots before the component. With the layout {3, 2, 3, 0, 0, 0, 0} the
    // normal starts at 3 + 2 = 5. An absent component still gives the place where it would start,
    // so callers check its width as well.
    int offset = 0;
    for (int i = 0; i < component && i < VC_COUNT; ++i)
        offset += m_layout[i];
    return offset;
}

void MeshBase::SetVertexType(const int* layout)
{
    if (VertexTypesEqual(m_layout, layout))
        return;
    int newFloats = 0;
    for (int i = 0; i < VC_COUNT; ++i)
        newFloats += layout[i];

    // Converts every vertex of the room, not just those in use, because the array must keep
    // m_vertexRoom times the new stride. Components are matched by slot, so one that is kept moves
    // to its new offset, one that is dropped is lost, and one that is new gets its default.
    if (!m_vertexData.empty()) {
        int oldOffsets[VC_COUNT];
        int newOffsets[VC_COUNT];
        for (int i = 0, o = 0, n = 0; i < VC_COUNT; ++i) {
            oldOffsets[i] = o;
            newOffsets[i] = n;
            o += m_layout[i];
            n += layout[i];
        }
        std::vector<float> converted(static_cast<size_t>(m_vertexRoom) * newFloats, 0.0f);
        for (int v = 0; v < m_vertexRoom; ++v) {
            const float* src = m_vertexData.data() + static_cast<size_t>(v) * m_floatsPerVertex;
            float* dst = converted.data() + static_cast<size_t>(v) * newFloats;
            for (int c = 0; c < VC_COUNT; ++c) {
                const int newCount = layout[c];
                if (newCount == 0)
                    continue;
                const int oldCount = m_layout[c];
                float* out = dst + newOffsets[c];
                const float* in = src + oldOffsets[c];
                if (c == VC_POSITION || c == VC_NORMAL) {
                    // Positions and normals are always three floats; a missing normal is zero.
                    for (int k = 0; k < newCount; ++k)
                        out[k] = k < oldCount ? in[k] : 0.0f;
                } else if (c == VC_COLOUR) {
                    // A colour that gains a fourth float gets alpha 1, so it stays opaque; the
                    // other missing channels become 0.
                    for (int k = 0; k < newCount; ++k)
                        out[k] = k < oldCount ? in[k] : (k == 3 ? 1.0f : 0.0f);
                } else {
                    for (int k = 0; k < newCount; ++k)
                        out[k] = k < oldCount ? in[k] : 0.0f;
                }
            }
        }
        m_vertexData.swap(converted);
    }
    // The layout and stride change only now, since the loop above reads the old data through them.
    // The GL block still holds the old stride and must go too.
    std::copy(layout, layout + VC_COUNT, m_layout);
    m_floatsPerVertex = newFloats;
    ReleaseVertexBuffer();
}

// --- vertices ----------------------------------------------------------------------------------

void MeshBase::SetVertexRoom(int n)
{
    if (n < 0)
        n = 0;
    // The stride is unchanged, so resizing keeps the vertices that fit and zeroes the new ones.
    // The attribute array is resized along with it to keep one record per vertex of room.
    m_vertexData.resize(static_cast<size_t>(n) * m_floatsPerVertex);
    if (m_perVertexCount > 0)
        m_perVertexData.resize(static_cast<size_t>(n) * m_perVertexCount * 4);
    m_vertexRoom = n;
    if (m_vertexCount > n)
        m_vertexCount = n;
}

void MeshBase::ReserveVertices(int n)
{
    // Clearing the count first makes the next AddVertex write vertex 0. ReserveVertexData alone
    // keeps the count, up to n, for callers that fill the array directly.
    m_vertexCount = 0;
    ReserveVertexData(n);
}

void MeshBase::ReserveVertexData(int n)
{
    if (n < 0)
        n = 0;
    // Unlike SetVertexRoom, this discards the old contents: vertices and per-vertex attributes all
    // restart at zero.
    m_vertexData.assign(static_cast<size_t>(n) * m_floatsPerVertex, 0.0f);
    if (m_perVertexCount > 0)
        m_perVertexData.assign(static_cast<size_t>(n) * m_perVertexCount * 4, 0.0f);
    m_vertexRoom = n;
    if (m_vertexCount > n)
        m_vertexCount = n;
}

// Expects m_floatsPerVertex floats in the current layout, position first, as the box is grown from
// the first three. They must not point into this mesh's own vertex array, which may be reallocated
// before they are copied.
void MeshBase::AddVertex(const float* floats)
{
    if (m_vertexCount >= m_vertexRoom)
        SetVertexRoom(m_vertexCount + 1);   // the caller forgot to reserve: grow rather than overrun
    std::copy(floats, floats + m_floatsPerVertex, GetVertex(m_vertexCount));
    GrowBoundingBox(floats);
    ++m_vertexCount;
}

// --- groups ------------------------------------------------------------------------------------

void MeshBase::FreeGroups()
{
    // Empties the index data but keeps the records and m_groupCount. The shrink asks for the
    // memory back, as clear alone would keep the capacity.
    for (PrimitiveGroup& group : m_groups) {
        group.data.clear();
        group.data.shrink_to_fit();
        group.count = 0;
    }
}

void MeshBase::AllocGroups(int n)
{
    if (n < 0)
        n = 0;
    FreeGroups();
    // All records restart empty. The used count is only capped here; ReserveGroups also sets it to
    // 0, which suits filling with SetGroupCopy or SetGroupMove, since those raise it.
    m_groups.assign(static_cast<size_t>(n), PrimitiveGroup());
    if (m_groupCount > n)
        m_groupCount = n;
}

void MeshBase::ReserveGroups(int n)
{
    AllocGroups(n);
    m_groupCount = 0;
}

void MeshBase::SetGroupCopy(const PrimitiveGroup& group, int i)
{
    // Going through a local copy lets the source be one of this mesh's own groups, even if
    // SetGroupMove then reallocates the records. Only count times indexSize bytes are taken, so
    // the source must hold at least that many.
    PrimitiveGroup copy;
    copy.type = group.type;
    copy.count = group.count;
    copy.indexSize = group.indexSize;
    copy.data.assign(group.data.begin(), group.data.begin() + static_cast<ptrdiff_t>(group.count) * group.indexSize);
    SetGroupMove(copy, i);
}

// Takes over the index data and leaves the source empty. The source must not be one of this mesh's
// own records, because the resize below may move them.
void MeshBase::SetGroupMove(PrimitiveGroup& group, int i)
{
    if (i < 0)
        return;
    if (static_cast<size_t>(i) >= m_groups.size())
        m_groups.resize(static_cast<size_t>(i) + 1);
    PrimitiveGroup& target = m_groups[i];
    target.type = group.type;
    target.count = group.count;
    target.indexSize = group.indexSize;
    target.data = std::move(group.data);
    group.data.clear();
    group.count = 0;
    // Each call counts as one more group, whichever slot i names, up to the number of records.
    // After ReserveGroups(n), filling each slot from 0 to n - 1 once ends with a count of n.
    ++m_groupCount;
    if (m_groupCount > static_cast<int>(m_groups.size()))
        m_groupCount = static_cast<int>(m_groups.size());
}

int MeshBase::GetGroupTriangleCount(const PrimitiveGroup& group) const
{
    // Incomplete primitives are dropped by the integer division: 8 list indices give 2 triangles,
    // and 9 quad indices give 9 / 4 * 2 = 4. A strip or fan gains one triangle per index after the
    // second, so 5 indices give 3.
    switch (group.type) {
    case PT_LIST:
        return group.count / 3;
    case PT_STRIP:
    case PT_FAN:
        return group.count > 2 ? group.count - 2 : 0;
    case PT_QUADS:
        return group.count / 4 * 2;
    default:
        return 0;
    }
}

int MeshBase::GetTriangleCount() const
{
    int total = 0;
    for (int i = 0; i < m_groupCount; ++i)
        total += GetGroupTriangleCount(m_groups[i]);
    return total;
}

int MeshBase::GetIndexSize() const
{
    return m_groupCount > 0 ? m_groups[0].indexSize : 2;
}

void MeshBase::SetIndexSize(int size)
{
    if (size != 4)
        return;   // only widening is defined
    bool changed = false;
    for (int i = 0; i < m_groupCount; ++i) {
        if (m_groups[i].indexSize != 4) {
            m_groups[i].Widen();
            changed = true;
        }
    }
    // The uploaded block holds 16-bit indices and no longer matches the groups.
    if (changed)
        ReleaseIndexBuffer();
}

// --- bounding box ------------------------------------------------------------------------------

void MeshBase::EmptyBoundingBox()
{
    // The maximum starts at the lowest float and the minimum at the highest, so the first position
    // added replaces both.
    for (int k = 0; k < 3; ++k) {
        m_boxMax[k] = BOX_EMPTY_MAX;
        m_boxMin[k] = BOX_EMPTY_MIN;
    }
}

void MeshBase::GrowBoundingBox(const float* position)
{
    for (int k = 0; k < 3; ++k) {
        // Both tests run for each axis, since the first point of an empty box has to set minimum
        // and maximum alike.
        if (position[k] < m_boxMin[k])
            m_boxMin[k] = position[k];
        if (position[k] > m_boxMax[k])
            m_boxMax[k] = position[k];
    }
}

void MeshBase::RecomputeBoundingBox()
{
    EmptyBoundingBox();
    for (int v = 0; v < m_vertexCount; ++v)
        GrowBoundingBox(GetVertex(v));
}

// --- generic attributes ------------------------------------------------------------------------

const MeshGenericAttrib* MeshBase::FindGenericAttrib(int id) const
{
    for (const MeshGenericAttrib& attrib : m_attribs)
        if (attrib.id == id)
            return &attrib;
    return nullptr;
}

float* MeshBase::GetGenericAttribPtr(int vertex, int id)
{
    const MeshGenericAttrib* attrib = FindGenericAttrib(id);
    // Tested against the room rather than the count, so that reserved vertices can be given
    // attributes before they are counted.
    if (!attrib || attrib->stateOnly || vertex < 0 || vertex >= m_vertexRoom)
        return nullptr;
    // Each slot takes four floats and a vertex's slots lie together: with 3 slots per vertex, slot
    // 1 of vertex 2 starts at (2 * 3 + 1) * 4 = 28. The pointer lasts only until the array is next
    // resized or rebuilt.
    return m_perVertexData.data() + (static_cast<size_t>(vertex) * m_perVertexCount + attrib->storageIndex) * 4;
}

int MeshBase::GetGenericAttribOffset(const char* name) const
{
    const std::string key = name ? name : "";
    // The result is a float offset inside one vertex's records. State-only attributes have
    // negative storage indices, -8 for the first, so any negative result means there is no
    // per-vertex data.
    for (const MeshGenericAttrib& attrib : m_attribs)
        if (attrib.name == key)
            return attrib.storageIndex * 4;
    return -1;
}

bool MeshBase::HasGenericAttrib(const char* name) const
{
    const std::string key = name ? name : "";
    for (const MeshGenericAttrib& attrib : m_attribs)
        if (attrib.name == key)
            return true;
    return false;
}

void MeshBase::AddGenericAttrib(const MeshGenericAttrib& attribute, bool stateOnly, const float* value)
{
    // An id already present keeps its record and its values, and the given value is ignored.
    if (FindGenericAttrib(attribute.id))
        return;
    MeshGenericAttrib record;
    record.id = attribute.id;
    record.name = attribute.name;
    record.semantic = attribute.semantic;
    record.stateOnly = stateOnly;
    // Taken before the counts below go up, so it names the slot about to be added: -2, -3 and so
    // on for state-only attributes, and 0, 1 and so on for per-vertex ones.
    record.storageIndex = stateOnly ? -m_stateOnlyCount - 2 : m_perVertexCount;
    // Inserting at the upper bound keeps m_attribs sorted by id.
    auto at = std::upper_bound(m_attribs.begin(), m_attribs.end(), record.id,
                               [](int id, const MeshGenericAttrib& a) { return id < a.id; });
    m_attribs.insert(at, record);

    const float zeros[4] = {0, 0, 0, 0};
    const float* fill = value ? value : zeros;
    if (stateOnly) {
        ++m_stateOnlyCount;
        m_stateOnlyData.insert(m_stateOnlyData.end(), fill, fill + 4);
        return;
    }
    const int oldCount = m_perVertexCount;
    ++m_perVertexCount;
    // The records are interleaved by vertex, so one more slot shifts every vertex after the first.
    // Going from one slot to two, vertex v moves from float 4v to 8v and its new slot starts at 8v
    // + 4.
    std::vector<float> rebuilt(static_cast<size_t>(m_vertexRoom) * m_perVertexCount * 4);
    for (int v = 0; v < m_vertexRoom; ++v) {
        float* dst = rebuilt.data() + static_cast<size_t>(v) * m_perVertexCount * 4;
        if (oldCount > 0)
            std::copy_n(m_perVertexData.data() + static_cast<size_t>(v) * oldCount * 4, oldCount * 4, dst);
        std::copy(fill, fill + 4, dst + oldCount * 4);
    }
    m_perVertexData.swap(rebuilt);
    ReleaseGenericBuffer();
}

void MeshBase::CopyGenericLayout(const MeshBase& other)
{
    m_attribs = other.m_attribs;
    m_perVertexCount = other.m_perVertexCount;
    // Only the layout of the per-vertex attributes is taken: their values restart at zero for this
    // mesh's own room, while state-only values are copied.
    m_perVertexData.assign(static_cast<size_t>(m_vertexRoom) * m_perVertexCount * 4, 0.0f);
    m_stateOnlyCount = other.m_stateOnlyCount;
    m_stateOnlyData = other.m_stateOnlyData;
    ReleaseGenericBuffer();
}

void MeshBase::ComputeTangents(int id, int texSet)
{
    MeshGenericAttrib tangent;
    tangent.id = id;
    tangent.name = "tangent";
    tangent.semantic = GAS_TANGENT;
    // Added before the checks below, so a mesh that cannot have tangents computed still has the
    // attribute, filled with zeros when it is new.
    AddGenericAttrib(tangent, false, nullptr);

    int setSlot;
    // The accepted numbers equal the layout slots of the four texture-coordinate sets.
    switch (texSet) {
    case 1: setSlot = VC_TEX0; break;
    case 4: setSlot = VC_TEX1; break;
    case 5: setSlot = VC_TEX2; break;
    case 6: setSlot = VC_TEX3; break;
    default: return;
    }
    if (m_layout[setSlot] < 2 || m_layout[VC_NORMAL] < 3)
        return;   // no (s, t) or no normal to build a basis from
    const int attribOffset = GetGenericAttribOffset("tangent");
    // Also stops when the id already belonged to an attribute of another name, or when the tangent
    // is state-only and has no per-vertex record to write.
    if (attribOffset < 0)
        return;
    const int texOffset = GetComponentOffset(setSlot);
    const int normalOffset = GetComponentOffset(VC_NORMAL);

    // Per-vertex sums of the directions in which s and t grow, gathered over every triangle that
    // uses the vertex.
    std::vector<float> sdir(static_cast<size_t>(m_vertexCount) * 3, 0.0f);
    std::vector<float> tdir(static_cast<size_t>(m_vertexCount) * 3, 0.0f);
    std::vector<MeshTriangle> triangles;
    BuildTriangleList(triangles);
    for (const MeshTriangle& tri : triangles) {
        // The sums and vertices are indexed directly below, so a triangle with an index past the
        // vertex count is skipped.
        if (tri.v[0] >= static_cast<uint32_t>(m_vertexCount) || tri.v[1] >= static_cast<uint32_t>(m_vertexCount) ||
            tri.v[2] >= static_cast<uint32_t>(m_vertexCount))
            continue;
        const float* v0 = GetVertex(tri.v[0]);
        const float* v1 = GetVertex(tri.v[1]);
        const float* v2 = GetVertex(tri.v[2]);
        const float e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
        const float e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
        const float ds1 = v1[texOffset] - v0[texOffset];
        const float ds2 = v2[texOffset] - v0[texOffset];
        const float dt1 = v1[texOffset + 1] - v0[texOffset + 1];
        const float dt2 = v2[texOffset + 1] - v0[texOffset + 1];
        const float det = ds1 * dt2 - ds2 * dt1;
        // A triangle whose texture coordinates have no area gives no direction; skipping it keeps the
        // sums of its vertices finite.
        if (det == 0.0f)
            continue;
        const float r = 1.0f / det;
        float s[3], t[3];
        // Solves the two edges for the change in position per unit of s and of t. For edges (2, 0,
        // 0) and (0, 2, 0) that span 0.5 in s and 0.5 in t respectively, det is 0.25, r is 4 and s
        // becomes 2 * 0.5 * 4 = 4 along x.
        for (int k = 0; k < 3; ++k) {
            s[k] = (e1[k] * dt2 - e2[k] * dt1) * r;
            t[k] = (e2[k] * ds1 - e1[k] * ds2) * r;
        }
        for (uint32_t index : tri.v)
            for (int k = 0; k < 3; ++k) {
                sdir[index * 3 + k] += s[k];
                tdir[index * 3 + k] += t[k];
            }
    }
    for (int v = 0; v < m_vertexCount; ++v) {
        const float* n = GetVertex(v) + normalOffset;
        const float* t = &sdir[static_cast<size_t>(v) * 3];
        const float* b = &tdir[static_cast<size_t>(v) * 3];
        const float nt = n[0] * t[0] + n[1] * t[1] + n[2] * t[2];
        // Removes the part of the summed direction that lies along the normal, which leaves a
        // tangent at right angles to it. This is exact only for a normal of unit length.
        float out[3] = {t[0] - n[0] * nt, t[1] - n[1] * nt, t[2] - n[2] * nt};
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        // A vertex that no usable triangle touches has a zero sum; it is left at zero instead of
        // being divided by zero, and its record ends as (0, 0, 0, 1).
        if (length != 0.0f) {
            const float inverse = 1.0f / length;
            for (float& c : out)
                c *= inverse;
        }
        const float cross[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
        // The sign tells whether normal cross tangent points the way t grows. With normal (0, 0,
        // 1) and tangent (1, 0, 0) the cross product is (0, 1, 0), so a t direction of (0, -1, 0),
        // as in mirrored texturing, gives -1.
        const float handedness = (cross[0] * b[0] + cross[1] * b[1] + cross[2] * b[2]) < 0.0f ? -1.0f : 1.0f;
        float* record = m_perVertexData.data() + static_cast<size_t>(v) * m_perVertexCount * 4 + attribOffset;
        record[0] = out[0];
        record[1] = out[1];
        record[2] = out[2];
        record[3] = handedness;
    }
    ReleaseGenericBuffer();
}

// --- memory ------------------------------------------------------------------------------------

void MeshBase::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(sizeof(MeshBase), "MeshBase");
    // Counts capacity rather than size, so reserved but unused memory shows up as well.
    size_t bytes = m_vertexData.capacity() * sizeof(float) + m_groups.capacity() * sizeof(PrimitiveGroup) +
                   m_perVertexData.capacity() * sizeof(float) + m_stateOnlyData.capacity() * sizeof(float);
    // Goes over all allocated records, not just the first m_groupCount, since those beyond may
    // still hold index data.
    for (const PrimitiveGroup& group : m_groups)
        bytes += group.data.capacity();
    report.Add(static_cast<uint32_t>(bytes), "MeshAlloc");
}
