// Building, joining, cleaning and cutting operations of MeshBase.
#include "libvorrel/render/mesh/MeshBase.h"

#include "libvorrel/core/math/Float3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace {
// Edits a mesh in place: adds vertices, joins another mesh to it, drops or merges vertices and
// triangles, and cuts it with a plane. Vertices are runs of m_floatsPerVertex floats, with a
// parallel array of four floats per vertex for each per-vertex generic attribute, so an operation
// that renumbers vertices has to keep both arrays and the indices of the groups in step. The
// joining operations work on group 0, build an old-to-new index map or offset, and end in Finish.
// Index width follows the vertex count and is raised before larger indices are stored.
constexpr float DEGENERATE_LIMIT = 1.1920929e-7f;
// A squared distance: vertices 0.06 apart (0.0036) can weld, those 0.08 apart (0.0064) cannot.
constexpr float WELD_DISTANCE_SQUARED = 0.005f;
// Slightly negative, so that rounding errors do not make ClipByPlane treat vertices lying on the
// plane as cut off.
constexpr float CLIP_KEEP_TOLERANCE = -0.00001f;
constexpr int MAX_16BIT_VERTICES = 65536;

// A zero vector is left as it is, which avoids a division by zero when two opposite normals cancel
// out.
void Normalize3(float* v)
{
    const float length = std::sqrt(Dot3(v, v));
    if (length == 0.0f)
        return;
    const float inverse = 1.0f / length;
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
}

// Cuts to three decimals: the whole part of v × 1000, times 0.001.
float CutToThousandths(float v)
{
    // Cuts towards zero on both sides: 1.2345 gives 1.234 and -1.2345 gives -1.234.
    return std::trunc(v * 1000.0f) * 0.001f;
}

int IndexSizeFor(int vertexCount)
{
    return vertexCount > MAX_16BIT_VERTICES ? 4 : 2;
}

// The caller picks indexSize, which must be wide enough for the largest index in the list.
PrimitiveGroup MakeGroup(int type, const std::vector<uint32_t>& indices, int indexSize)
{
    PrimitiveGroup group;
    group.type = type;
    group.indexSize = indexSize;
    group.Resize(static_cast<int>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        group.SetIndex(static_cast<int>(i), indices[i]);
    return group;
}

// A copy of other in this layout when the two layouts differ, so that vertices compare and copy
// float for float.
const MeshBase& InLayout(const MeshBase& other, const int* layout, std::unique_ptr<MeshBase>& converted)
{
    // No copy is made when the layouts agree. Otherwise the result lives in converted, so the
    // caller must keep that pointer as long as it uses the reference.
    if (other.HasVertexType(layout))
        return other;
    converted = std::make_unique<MeshBase>(other);
    converted->SetVertexType(layout);
    return *converted;
}

// Appends to out without clearing it. The caller supplies the number of triangles, which must fit
// the indices the group holds.
void GroupTriangles(const PrimitiveGroup& group, int triangles, std::vector<MeshTriangle>& out)
{
    for (int t = 0; t < triangles; ++t) {
        MeshTriangle tri;
        switch (group.type) {
        case PT_LIST:
            tri = {{group.GetIndex(3 * t), group.GetIndex(3 * t + 1), group.GetIndex(3 * t + 2)}};
            break;
        // Indices 0 1 2 3 give (0, 1, 2) and then (3, 2, 1).
        case PT_STRIP:
            // Every second triangle is reversed so that all keep one winding.
            if (t % 2 == 0)
                tri = {{group.GetIndex(t), group.GetIndex(t + 1), group.GetIndex(t + 2)}};
            else
                tri = {{group.GetIndex(t + 2), group.GetIndex(t + 1), group.GetIndex(t)}};
            break;
        // Each triangle starts at index 0 of the group: of five indices, the third triangle uses
        // positions 0, 3 and 4.
        case PT_FAN:
            tri = {{group.GetIndex(0), group.GetIndex(t + 1), group.GetIndex(t + 2)}};
            break;
        default: {   // quads: (a, b, c) and (a, c, d)
            // Two triangles share one quad: t = 3 gives q = 4, the second half of the second quad,
            // with positions 4, 6 and 7.
            const int q = t / 2 * 4;
            if (t % 2 == 0)
                tri = {{group.GetIndex(q), group.GetIndex(q + 1), group.GetIndex(q + 2)}};
            else
                tri = {{group.GetIndex(q), group.GetIndex(q + 2), group.GetIndex(q + 3)}};
            break;
        }
        }
        out.push_back(tri);
    }
}
}

// --- building ----------------------------------------------------------------------------------

void MeshBase::AppendVertex(const float* floats)
{
    // Widens when the mesh already has 65535 vertices, one vertex before 16 bits run out. The
    // caller adds the indices that use the new vertex.
    if (m_vertexCount > 65534)
        SetIndexSize(4);
    // Grows by a single vertex, so a caller with many vertices does better to set the room
    // beforehand or use AppendVertices. Because the array may move, floats must not point into
    // this mesh.
    if (m_vertexCount >= m_vertexRoom)
        SetVertexRoom(m_vertexCount + 1);
    std::copy(floats, floats + m_floatsPerVertex, GetVertex(m_vertexCount));
    ++m_vertexCount;
}

// Either source may be null. Without vertexData the room grows and the generic values are stored
// behind the present vertices, but the vertex count stays. An n of 0 or less does nothing.
void MeshBase::AppendVertices(int n, const float* vertexData, const float* genericData)
{
    if (n <= 0)
        return;
    const int oldCount = m_vertexCount;
    SetVertexRoom(std::max(m_vertexRoom, oldCount + n));
    if (genericData && m_perVertexCount > 0)
        std::copy_n(genericData, static_cast<size_t>(n) * m_perVertexCount * 4,
                    m_perVertexData.data() + static_cast<size_t>(oldCount) * m_perVertexCount * 4);
    if (vertexData) {
        std::copy_n(vertexData, static_cast<size_t>(n) * m_floatsPerVertex, GetVertex(oldCount));
        m_vertexCount = oldCount + n;
        if (m_vertexCount > MAX_16BIT_VERTICES)
            SetIndexSize(4);
    }
}

// Takes over both arrays; the vertex data is cut or zero-filled to exactly vertexCount vertices of
// the current layout. Per-vertex generic data is not touched, so the caller must bring it to the
// new count itself, as ClipByPlane does just before the call.
void MeshBase::ReplaceGeometry(std::vector<float>&& vertices, int vertexCount, std::vector<PrimitiveGroup>&& groups)
{
    m_vertexData = std::move(vertices);
    m_vertexCount = vertexCount;
    m_vertexRoom = vertexCount;
    m_vertexData.resize(static_cast<size_t>(vertexCount) * m_floatsPerVertex);
    FreeGroups();
    m_groups = std::move(groups);
    m_groupCount = static_cast<int>(m_groups.size());
}

// --- joining -----------------------------------------------------------------------------------

void MeshBase::AppendMesh(const MeshBase& source, bool uploadNow)
{
    // Appends every vertex of source, without looking for duplicates, and the indices of its group
    // 0 moved up by the old vertex count.
    std::unique_ptr<MeshBase> converted;
    const MeshBase& other = InLayout(source, m_layout, converted);
    const int oldCount = m_vertexCount;
    const int newCount = oldCount + other.m_vertexCount;
    // Taking the maximum keeps spare room that was set aside earlier.
    SetVertexRoom(std::max(m_vertexRoom, newCount));
    std::copy_n(other.m_vertexData.data(), static_cast<size_t>(other.m_vertexCount) * m_floatsPerVertex,
                GetVertex(oldCount));
    // Generic values are copied when both meshes have the same number of per-vertex attributes;
    // they are paired by slot, not by name or id.
    if (m_perVertexCount > 0 && other.m_perVertexCount == m_perVertexCount)
        std::copy_n(other.m_perVertexData.data(), static_cast<size_t>(other.m_vertexCount) * m_perVertexCount * 4,
                    m_perVertexData.data() + static_cast<size_t>(oldCount) * m_perVertexCount * 4);
    // Indices are never cut: a mesh that outgrows 16-bit indices is widened first.
    AppendBoxAndFirstGroup(other, newCount, nullptr, static_cast<uint32_t>(oldCount));
    m_vertexCount = newCount;
    Finish(uploadNow);
}

// Shared end of the joining operations. Without a map, each index is raised by offset; with one,
// it is looked up. The types of the two first groups are not compared, so both must be of the same
// type, and one whose indices can simply be joined end to end, such as PT_LIST.
void MeshBase::AppendBoxAndFirstGroup(const MeshBase& other, int newCount, const std::vector<uint32_t>* map,
                                      uint32_t offset)
{
    for (int k = 0; k < 3; ++k) {
        m_boxMax[k] = std::max(m_boxMax[k], other.m_boxMax[k]);
        m_boxMin[k] = std::min(m_boxMin[k], other.m_boxMin[k]);
    }
    // Must come before the indices are written, because newCount already includes the appended
    // vertices and their indices may exceed 65535.
    if (newCount > MAX_16BIT_VERTICES)
        SetIndexSize(4);
    if (other.m_groupCount == 0)
        return;
    const PrimitiveGroup& from = other.m_groups[0];
    // An empty mesh takes the type of the other mesh's group, but a width chosen by its own new
    // vertex count.
    if (m_groupCount == 0) {
        PrimitiveGroup group;
        group.type = from.type;
        group.indexSize = IndexSizeFor(newCount);
        SetGroupMove(group, 0);
    }
    PrimitiveGroup& to = m_groups[0];
    const int start = to.count;
    to.Resize(start + from.count);
    for (int i = 0; i < from.count; ++i) {
        const uint32_t index = from.GetIndex(i);
        // With 100 old vertices, index 5 becomes 105. On the map path an index beyond the other
        // mesh's vertices becomes 0, which keeps the number of indices and so the grouping into
        // triangles.
        if (map == nullptr)
            to.SetIndex(start + i, index + offset);
        else
            to.SetIndex(start + i, index < map->size() ? (*map)[index] : 0);
    }
}

// next is the vertex count after merging. The callers reserve room for the case that nothing
// matches, and this gives the surplus back.
void MeshBase::FinishAppend(const MeshBase& other, const std::vector<uint32_t>& map, int next, bool uploadNow)
{
    AppendBoxAndFirstGroup(other, next, &map, 0);
    m_vertexCount = next;
    SetVertexRoom(next);
    Finish(uploadNow);
}

// Appends source but reuses vertices already here that are equal byte for byte. With 10 old
// vertices and a source of 4 whose second equals old vertex 3, the map is 10, 3, 11, 12 and the
// new count is 13.
void MeshBase::AppendMeshUnique(const MeshBase& source, bool uploadNow)
{
    std::unique_ptr<MeshBase> converted;
    const MeshBase& other = InLayout(source, m_layout, converted);
    const int oldCount = m_vertexCount;
    // Room for every source vertex up front, so GetVertex(next) stays inside the array throughout
    // the loop.
    SetVertexRoom(std::max(m_vertexRoom, oldCount + other.m_vertexCount));
    const size_t vertexBytes = static_cast<size_t>(m_floatsPerVertex) * sizeof(float);
    const int firstAttribId = m_attribs.empty() ? -1 : m_attribs.front().id;
    const MeshGenericAttrib* firstAttrib = m_attribs.empty() ? nullptr : &m_attribs.front();

    // The vertices present before the call, by their bytes, each to its first index.
    std::unordered_map<std::string, int> existing;
    existing.reserve(static_cast<size_t>(oldCount));
    for (int v = 0; v < oldCount; ++v)
        existing.emplace(std::string(reinterpret_cast<const char*>(GetVertex(v)), vertexBytes), v);

    std::vector<uint32_t> map(static_cast<size_t>(other.m_vertexCount));
    int next = oldCount;
    for (int i = 0; i < other.m_vertexCount; ++i) {
        const float* vertex = other.GetVertex(i);
        // Searches the old vertices alone: new ones are not entered, so duplicates within source
        // stay separate. Comparing bytes also means that 0.0 and -0.0 differ.
        auto found = existing.find(std::string(reinterpret_cast<const char*>(vertex), vertexBytes));
        if (found != existing.end()) {
            map[i] = static_cast<uint32_t>(found->second);
            continue;
        }
        std::copy_n(vertex, m_floatsPerVertex, GetVertex(next));
        // Carries over the attribute with this mesh's first id, looked up by the same id in the
        // other mesh, with zeros if it is not found there. A state-only attribute has no value per
        // vertex to copy.
        if (firstAttrib && !firstAttrib->stateOnly) {
            float* record = GetGenericAttribPtr(next, firstAttribId);
            // The cast is there to call the accessor on a const mesh; the value is only read.
            const float* value = const_cast<MeshBase&>(other).GetGenericAttribPtr(i, firstAttribId);
            if (record)
                for (int k = 0; k < 4; ++k)
                    record[k] = value ? value[k] : 0.0f;
        }
        map[i] = static_cast<uint32_t>(next++);
    }
    FinishAppend(other, map, next, uploadNow);
}

// Joins source along a seam. Each range is a half-open span of index positions in group 0, not of
// vertex numbers. A source vertex that agrees with a seam vertex is merged into it, and the others
// are appended. If either range array is null the seam is empty and everything is appended.
void MeshBase::WeldMesh(const MeshBase& source, const int* rangeStarts, const int* rangeEnds, int rangeCount,
                        bool uploadNow)
{
    std::unique_ptr<MeshBase> converted;
    const MeshBase& other = InLayout(source, m_layout, converted);

    // The seam: distinct vertices that group 0 references inside the ranges, in order of appearance.
    std::vector<uint32_t> seam;
    if (m_groupCount > 0 && rangeStarts && rangeEnds) {
        const PrimitiveGroup& group = m_groups[0];
        std::vector<bool> seen(static_cast<size_t>(m_vertexCount), false);
        for (int r = 0; r < rangeCount; ++r) {
            // Ranges are cut to the group, and a reversed range simply yields nothing.
            const int first = std::max(0, rangeStarts[r]);
            const int end = std::min(group.count, rangeEnds[r]);
            for (int i = first; i < end; ++i) {
                const uint32_t index = group.GetIndex(i);
                if (index < seen.size() && !seen[index]) {
                    seen[index] = true;
                    seam.push_back(index);
                }
            }
        }
    }

    const int oldCount = m_vertexCount;
    // Done before any vertex pointer is taken, since growing the array could move it under vs.
    SetVertexRoom(std::max(m_vertexRoom, oldCount + other.m_vertexCount));
    const bool hasColour = m_layout[VC_COLOUR] > 0;
    const bool hasNormal = m_layout[VC_NORMAL] > 0;
    const int colourOffset = GetComponentOffset(VC_COLOUR);
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    static const int SETS[4] = {VC_TEX0, VC_TEX1, VC_TEX2, VC_TEX3};

    std::vector<uint32_t> map(static_cast<size_t>(other.m_vertexCount));
    int next = oldCount;
    for (int j = 0; j < other.m_vertexCount; ++j) {
        const float* vj = other.GetVertex(j);
        bool matched = false;
        // The first seam vertex that passes all tests is taken, not the nearest. A weld moves that
        // vertex, so later source vertices are compared with its new position.
        for (uint32_t s : seam) {
            float* vs = GetVertex(static_cast<int>(s));
            if (hasColour && std::memcmp(vs + colourOffset, vj + colourOffset, 4 * sizeof(float)) != 0)
                continue;
            bool texEqual = true;
            for (int set : SETS) {
                if (m_layout[set] == 0)
                    continue;
                const int offset = GetComponentOffset(set);
                // Compares the first two components of each set; a third or fourth does not
                // prevent a weld.
                for (int k = 0; k < std::min(2, m_layout[set]); ++k)
                    if (vs[offset + k] != vj[offset + k])
                        texEqual = false;
            }
            if (!texEqual)
                continue;
            const float d[3] = {vs[0] - vj[0], vs[1] - vj[1], vs[2] - vj[2]};
            if (Dot3(d, d) >= WELD_DISTANCE_SQUARED)
                continue;
            // Adding the two normals and normalising gives their mean direction. The seam vertex
            // is changed in place, so triangles already using it are shaded with the new normal.
            if (hasNormal) {
                float* n = vs + normalOffset;
                for (int k = 0; k < 3; ++k)
                    n[k] += vj[normalOffset + k];
                Normalize3(n);
                for (int k = 0; k < 3; ++k)
                    n[k] = CutToThousandths(n[k]);
            }
            // The midpoint, cut to three decimals: 1.000 and 1.003 give 1.0015 and then 1.001.
            for (int k = 0; k < 3; ++k)
                vs[k] = CutToThousandths((vs[k] + vj[k]) * 0.5f);
            map[j] = s;
            matched = true;
            break;
        }
        if (!matched) {
            std::copy_n(vj, m_floatsPerVertex, GetVertex(next));
            map[j] = static_cast<uint32_t>(next++);
        }
    }
    FinishAppend(other, map, next, uploadNow);
}

// --- cleaning ----------------------------------------------------------------------------------

void MeshBase::RemoveIndexRange(int first, int end, bool uploadNow)
{
    // Works on index positions of group 0, so in a list both ends should be multiples of 3 to keep
    // the remaining triangles aligned. The vertices stay; RemoveUnusedVertices drops those no
    // longer referenced.
    if (m_groupCount == 0)
        return;
    PrimitiveGroup& group = m_groups[0];
    // first is clamped before end, because end must not fall below it. A reversed range thus
    // becomes empty and leaves the mesh unchanged.
    first = std::clamp(first, 0, group.count);
    end = std::clamp(end, first, group.count);
    if (first == end)
        return;
    const size_t size = static_cast<size_t>(group.indexSize);
    // The data is held as bytes: with 2-byte indices, positions 3 to 6 are bytes 6 to 12.
    group.data.erase(group.data.begin() + static_cast<ptrdiff_t>(first * size),
                     group.data.begin() + static_cast<ptrdiff_t>(end * size));
    group.count -= end - first;
    Finish(uploadNow);
}

namespace {
// Moves the marked vertices down in order; returns the old-to-new index map (unmarked: -1).
std::vector<int64_t> CompactionMap(const std::vector<bool>& marked)
{
    // Marks of yes, no, yes, yes give 0, -1, 1, 2.
    std::vector<int64_t> map(marked.size(), -1);
    int64_t next = 0;
    for (size_t v = 0; v < marked.size(); ++v)
        if (marked[v])
            map[v] = next++;
    return map;
}
}

// Drops vertices that no group references and renumbers the rest in their old order. Returns
// false, with nothing changed, if each vertex is in use or there are none. It does not call
// Finish, so callers do that after their last change.
bool MeshBase::CompactUnusedVertices()
{
    std::vector<float>& vertexData = m_vertexData;
    std::vector<float>& perVertexData = m_perVertexData;
    const int floatsPerVertex = m_floatsPerVertex;
    const int perVertexCount = m_perVertexCount;
    int& vertexCount = m_vertexCount;
    int& vertexRoom = m_vertexRoom;
    std::vector<PrimitiveGroup>& groups = m_groups;
    const int groupCount = m_groupCount;
    std::vector<bool> marked(static_cast<size_t>(vertexCount), false);
    for (int g = 0; g < groupCount; ++g)
        for (int i = 0; i < groups[g].count; ++i) {
            const uint32_t index = groups[g].GetIndex(i);
            if (index < marked.size())
                marked[index] = true;
        }
    if (std::all_of(marked.begin(), marked.end(), [](bool b) { return b; }))
        return false;
    const std::vector<int64_t> map = CompactionMap(marked);
    int next = 0;
    for (int v = 0; v < vertexCount; ++v) {
        if (!marked[v])
            continue;
        // next never runs ahead of v, so a copy downwards cannot overwrite a vertex that is still
        // to be moved.
        if (next != v) {
            std::copy_n(vertexData.data() + static_cast<size_t>(v) * floatsPerVertex, floatsPerVertex,
                        vertexData.data() + static_cast<size_t>(next) * floatsPerVertex);
            if (perVertexCount > 0)
                std::copy_n(perVertexData.data() + static_cast<size_t>(v) * perVertexCount * 4, perVertexCount * 4,
                            perVertexData.data() + static_cast<size_t>(next) * perVertexCount * 4);
        }
        ++next;
    }
    for (int g = 0; g < groupCount; ++g)
        for (int i = 0; i < groups[g].count; ++i) {
            // An index inside the map was marked above, so its entry is never -1 here. Indices
            // outside the vertex range are left as they are.
            const uint32_t index = groups[g].GetIndex(i);
            if (index < map.size())
                groups[g].SetIndex(i, static_cast<uint32_t>(map[index]));
        }
    vertexCount = next;
    vertexData.resize(static_cast<size_t>(next) * floatsPerVertex);
    if (perVertexCount > 0)
        perVertexData.resize(static_cast<size_t>(next) * perVertexCount * 4);
    vertexRoom = next;
    return true;
}

void MeshBase::RemoveUnusedVertices(bool uploadNow)
{
    CompactUnusedVertices();
    Finish(uploadNow);
}

// Removes triangles without usable area from PT_LIST groups, along with those naming a vertex that
// does not exist. Groups of other types keep their indices, since taking a triangle out of a strip
// or fan would alter its neighbours.
void MeshBase::RemoveDegenerateTriangles(bool uploadNow)
{
    bool any = false;
    for (int g = 0; g < m_groupCount; ++g) {
        PrimitiveGroup& group = m_groups[g];
        if (group.type != PT_LIST)
            continue;
        std::vector<uint32_t> kept;
        bool degenerateHere = false;
        // Stops before an incomplete last triangle; its one or two indices disappear if the group
        // is rebuilt.
        for (int t = 0; t + 2 < group.count; t += 3) {
            const uint32_t i[3] = {group.GetIndex(t), group.GetIndex(t + 1), group.GetIndex(t + 2)};
            if (i[0] >= static_cast<uint32_t>(m_vertexCount) || i[1] >= static_cast<uint32_t>(m_vertexCount) ||
                i[2] >= static_cast<uint32_t>(m_vertexCount)) {
                degenerateHere = true;
                continue;
            }
            const float* p0 = GetVertex(static_cast<int>(i[0]));
            const float* p1 = GetVertex(static_cast<int>(i[1]));
            const float* p2 = GetVertex(static_cast<int>(i[2]));
            const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
            const float b[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
            const float c[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
            float cross[3];
            Cross3(a, b, cross);
            // The squared cross product is the square of twice the area. A right triangle with
            // legs of 0.01 gives 0.00000001 and is removed although its edges pass; legs of 0.02
            // give 0.00000016 and it stays.
            if (Dot3(cross, cross) < DEGENERATE_LIMIT || Dot3(a, a) < DEGENERATE_LIMIT ||
                Dot3(b, b) < DEGENERATE_LIMIT || Dot3(c, c) < DEGENERATE_LIMIT) {
                degenerateHere = true;
                continue;
            }
            kept.insert(kept.end(), i, i + 3);
        }
        if (degenerateHere) {
            // Keeps the index width, as no index grows. A group that loses every triangle remains
            // as an empty group.
            group = MakeGroup(PT_LIST, kept, group.indexSize);
            any = true;
        }
    }
    if (!any)
        return;
    // Runs once after all groups, because a vertex dropped by one group may still be used by
    // another.
    CompactUnusedVertices();
    Finish(uploadNow);
}

// Cuts the vertex values to three decimals so that nearly equal vertices become equal in their
// bytes, then merges the equal ones. Texture sets take part with their first two components;
// further ones keep full precision and must match exactly. Generic values are not compared, and
// the first vertex of each set of equals supplies them.
void MeshBase::QuantizeAndWeld(bool uploadNow)
{
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    const int colourOffset = GetComponentOffset(VC_COLOUR);
    static const int SETS[4] = {VC_TEX0, VC_TEX1, VC_TEX2, VC_TEX3};
    for (int v = 0; v < m_vertexCount; ++v) {
        float* vertex = GetVertex(v);
        for (int k = 0; k < 3; ++k)
            vertex[k] = CutToThousandths(vertex[k]);
        if (m_layout[VC_NORMAL] > 0)
            for (int k = 0; k < 3; ++k)
                vertex[normalOffset + k] = CutToThousandths(vertex[normalOffset + k]);
        if (m_layout[VC_COLOUR] > 0)
            for (int k = 0; k < std::min(4, m_layout[VC_COLOUR]); ++k)
                vertex[colourOffset + k] = CutToThousandths(vertex[colourOffset + k]);
        for (int set : SETS) {
            const int offset = GetComponentOffset(set);
            for (int k = 0; k < std::min(2, m_layout[set]); ++k)
                vertex[offset + k] = CutToThousandths(vertex[offset + k]);
        }
    }

    // Each vertex maps to the new index of the first earlier vertex with the same bytes.
    const size_t vertexBytes = static_cast<size_t>(m_floatsPerVertex) * sizeof(float);
    std::unordered_map<std::string, uint32_t> firstOf;
    firstOf.reserve(static_cast<size_t>(m_vertexCount));
    std::vector<uint32_t> map(static_cast<size_t>(m_vertexCount));
    std::vector<int> sourceOf;
    for (int v = 0; v < m_vertexCount; ++v) {
        std::string key(reinterpret_cast<const char*>(GetVertex(v)), vertexBytes);
        // The value offered is the next new index. If the key is already present, emplace keeps
        // the old entry, so at points to the first vertex with these bytes. Vertices A B A C give
        // the map 0, 1, 0, 2 and sourceOf 0, 1, 3.
        auto [at, inserted] = firstOf.emplace(std::move(key), static_cast<uint32_t>(sourceOf.size()));
        if (inserted)
            sourceOf.push_back(v);
        map[v] = at->second;
    }
    if (static_cast<int>(sourceOf.size()) == m_vertexCount)
        return;

    const int newCount = static_cast<int>(sourceOf.size());
    // Collected in fresh arrays, which the swaps below put in place together once the indices are
    // renumbered.
    std::vector<float> vertices(static_cast<size_t>(newCount) * m_floatsPerVertex);
    std::vector<float> perVertex(static_cast<size_t>(newCount) * m_perVertexCount * 4);
    for (int n = 0; n < newCount; ++n) {
        std::copy_n(GetVertex(sourceOf[n]), m_floatsPerVertex, vertices.data() + static_cast<size_t>(n) * m_floatsPerVertex);
        if (m_perVertexCount > 0)
            std::copy_n(m_perVertexData.data() + static_cast<size_t>(sourceOf[n]) * m_perVertexCount * 4,
                        m_perVertexCount * 4, perVertex.data() + static_cast<size_t>(n) * m_perVertexCount * 4);
    }
    for (int g = 0; g < m_groupCount; ++g)
        for (int i = 0; i < m_groups[g].count; ++i) {
            const uint32_t index = m_groups[g].GetIndex(i);
            if (index < map.size())
                m_groups[g].SetIndex(i, map[index]);
        }
    m_vertexData.swap(vertices);
    m_perVertexData.swap(perVertex);
    m_vertexCount = m_vertexRoom = newCount;
    Finish(uploadNow);
}

// --- merging and triangle lists ------------------------------------------------------------------

void MeshBase::BuildTriangleList(std::vector<MeshTriangle>& out) const
{
    // Appends the triangles of all groups in group order; out is not cleared first.
    for (int g = 0; g < m_groupCount; ++g)
        GroupTriangles(m_groups[g], GetGroupTriangleCount(m_groups[g]), out);
}

// Replaces the groups by one PT_LIST group with the same triangles, each quad becoming two. A mesh
// without groups or with a single list is left alone. Vertices do not change, so the index buffer
// alone is released.
void MeshBase::MergeGroupsToTriangleList()
{
    if (m_groupCount == 0 || (m_groupCount == 1 && m_groups[0].type == PT_LIST))
        return;
    // Strips and fans are converted too, so the merged list holds only indices that were written.
    std::vector<MeshTriangle> triangles;
    // Must happen before FreeGroups, as the triangles are read from the old groups.
    BuildTriangleList(triangles);
    int indexSize = 2;
    // The widest of the old sizes, so that indices from a 4-byte group are not cut.
    for (int g = 0; g < m_groupCount; ++g)
        indexSize = std::max(indexSize, m_groups[g].indexSize);
    PrimitiveGroup merged;
    merged.type = PT_LIST;
    merged.indexSize = indexSize;
    merged.Resize(static_cast<int>(triangles.size() * 3));
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            merged.SetIndex(static_cast<int>(t * 3 + k), triangles[t].v[k]);
    FreeGroups();
    m_groups.clear();
    m_groups.push_back(std::move(merged));
    m_groupCount = 1;
    ReleaseIndexBuffer();
}

// The cross product of the two edges leaving the first vertex, not normalised: its length is twice
// the triangle's area. The three indices are not checked, so they must lie below the vertex count.
void MeshBase::GetTriangleNormal(const MeshTriangle& triangle, float out[3]) const
{
    const float* p0 = GetVertex(static_cast<int>(triangle.v[0]));
    const float* p1 = GetVertex(static_cast<int>(triangle.v[1]));
    const float* p2 = GetVertex(static_cast<int>(triangle.v[2]));
    const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    Cross3(a, b, out);
}

// --- transforming and planar queries -------------------------------------------------------------

void MeshBase::RoundPositions()
{
    // Moves 2.5 to 3 and -2.5 to -3. Just the three position floats change; the rest of each
    // vertex is untouched.
    for (int v = 0; v < m_vertexCount; ++v) {
        float* p = GetVertex(v);
        for (int k = 0; k < 3; ++k)
            p[k] = std::round(p[k]);   // halves away from zero
    }
}

void MeshBase::GetPixelSize(int& width, int& height) const
{
    // Adding 0.5 before the cast rounds to the nearest whole number: a box from 0 to 31.6 has a
    // width of 32. The stored box is used, so it must be up to date.
    width = static_cast<int>(m_boxMax[0] + 0.5f - m_boxMin[0]);
    height = static_cast<int>(m_boxMax[1] + 0.5f - m_boxMin[1]);
}

// x and y count from the minimum corner of the box, in the units of the positions. Group 0 is read
// as a triangle list, whatever its type.
bool MeshBase::ContainsPoint(float x, float y) const
{
    if (m_groupCount == 0)
        return false;
    // The half moves the test point to the middle of the pixel: with a box starting at 10, x = 0
    // is tested at 10.5.
    const float px = x + m_boxMin[0] + 0.5f;
    const float py = y + m_boxMin[1] + 0.5f;
    const PrimitiveGroup& group = m_groups[0];
    for (int t = 0; t + 2 < group.count; t += 3) {
        const uint32_t i0 = group.GetIndex(t), i1 = group.GetIndex(t + 1), i2 = group.GetIndex(t + 2);
        if (i0 >= static_cast<uint32_t>(m_vertexCount) || i1 >= static_cast<uint32_t>(m_vertexCount) ||
            i2 >= static_cast<uint32_t>(m_vertexCount))
            continue;
        const float* p0 = GetVertex(static_cast<int>(i0));
        const float* p1 = GetVertex(static_cast<int>(i1));
        const float* p2 = GetVertex(static_cast<int>(i2));
        // Twice the signed area in the xy plane. Triangles of positive winding and those without
        // area are passed over; (0,0), (0,1), (1,0) gives -1 and is tested.
        if ((p2[1] - p0[1]) * (p1[0] - p0[0]) - (p1[1] - p0[1]) * (p2[0] - p0[0]) >= 0)
            continue;
        // The line along z through the point meets the triangle when the point lies inside its
        // projection (edges included).
        const float e0 = (p1[0] - p0[0]) * (py - p0[1]) - (p1[1] - p0[1]) * (px - p0[0]);
        const float e1 = (p2[0] - p1[0]) * (py - p1[1]) - (p2[1] - p1[1]) * (px - p1[0]);
        const float e2 = (p0[0] - p2[0]) * (py - p2[1]) - (p0[1] - p2[1]) * (px - p2[0]);
        if ((e0 <= 0 && e1 <= 0 && e2 <= 0) || (e0 >= 0 && e1 >= 0 && e2 >= 0))
            return true;
    }
    return false;
}

// --- cutting -----------------------------------------------------------------------------------

void MeshBase::ClipByPlane(const float normal[3], float distance)
{
    // Keeps the part of the mesh where the dot product of position and normal is at least
    // distance. Polygons crossing the plane are cut, and new vertices are made on their edges.
    if (m_vertexCount == 0)
        return;
    std::vector<float> side(static_cast<size_t>(m_vertexCount));
    std::vector<int64_t> keptIndex(static_cast<size_t>(m_vertexCount), -1);
    int keptCount = 0;
    for (int v = 0; v < m_vertexCount; ++v) {
        side[v] = Dot3(GetVertex(v), normal) - distance;
        // Vertices a hair behind the plane keep a place in the array, but the corner test below is
        // strict, so they do not become corners.
        if (side[v] >= CLIP_KEEP_TOLERANCE)
            keptIndex[v] = keptCount++;
    }
    if (keptCount == m_vertexCount)
        return;
    // Nothing is left, so the mesh is emptied completely and its buffers are released with the
    // data.
    if (keptCount == 0) {
        m_vertexData.clear();
        m_perVertexData.clear();
        m_vertexCount = m_vertexRoom = 0;
        FreeGroups();
        m_groups.clear();
        m_groupCount = 0;
        ReleaseVertexBuffer();
        ReleaseIndexBuffer();
        ReleaseGenericBuffer();
        return;
    }

    // The polygons: triangles of lists, strips and fans, and the quads of quad groups.
    std::vector<std::vector<uint32_t>> polygons;
    for (int g = 0; g < m_groupCount; ++g) {
        const PrimitiveGroup& group = m_groups[g];
        if (group.type == PT_QUADS) {
            for (int q = 0; q + 3 < group.count; q += 4)
                polygons.push_back({group.GetIndex(q), group.GetIndex(q + 1), group.GetIndex(q + 2), group.GetIndex(q + 3)});
        } else if (group.type != PT_UNKNOWN) {
            std::vector<MeshTriangle> triangles;
            GroupTriangles(group, GetGroupTriangleCount(group), triangles);
            for (const MeshTriangle& t : triangles)
                polygons.push_back({t.v[0], t.v[1], t.v[2]});
        }
    }

    // The key holds the smaller index first, so two polygons that walk a shared edge in opposite
    // directions find the same cut vertex and no gap opens between them.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edgeVertex;
    std::vector<std::pair<uint32_t, uint32_t>> edges;   // in the order found, first direction
    std::vector<std::vector<uint32_t>> outputs;
    for (const std::vector<uint32_t>& polygon : polygons) {
        bool valid = true;
        for (uint32_t index : polygon)
            valid = valid && index < static_cast<uint32_t>(m_vertexCount);
        if (!valid)
            continue;
        const size_t k = polygon.size();
        std::vector<uint32_t> corners;
        for (size_t c = 0; c < k; ++c) {
            const uint32_t a = polygon[c];
            const uint32_t b = polygon[(c + 1) % k];
            // A side of 0 or more is above the tolerance too, so keptIndex is valid for this
            // corner.
            if (side[a] >= 0)
                corners.push_back(static_cast<uint32_t>(keptIndex[a]));
            // A true change of sign is needed. If an end lies exactly on the plane the product is
            // 0, and that end serves as the corner without a second vertex in the same spot.
            if (side[a] * side[b] < 0) {
                const auto key = std::make_pair(std::min(a, b), std::max(a, b));
                auto found = edgeVertex.find(key);
                if (found == edgeVertex.end()) {
                    // Cut vertices are numbered after the kept ones, in the order in which their
                    // edges were found.
                    found = edgeVertex.emplace(key, static_cast<uint32_t>(keptCount + edges.size())).first;
                    edges.emplace_back(a, b);
                }
                corners.push_back(found->second);
            }
        }
        // A triangle with one corner inside gives 3 corners, with two inside 4; a quad with three
        // inside gives 5. Fewer than 3 have no area, and 6 arise when the corners of a quad lie
        // alternately on both sides; these are left out.
        if (corners.size() >= 3 && corners.size() <= 5)
            outputs.push_back(std::move(corners));
    }

    const int newCount = keptCount + static_cast<int>(edges.size());
    std::vector<float> vertices(static_cast<size_t>(newCount) * m_floatsPerVertex);
    // Stays -1 for cut vertices, which have no single old vertex to take generic values from.
    std::vector<int> sourceOf(static_cast<size_t>(newCount), -1);
    for (int v = 0; v < m_vertexCount; ++v)
        if (keptIndex[v] >= 0) {
            std::copy_n(GetVertex(v), m_floatsPerVertex, vertices.data() + keptIndex[v] * m_floatsPerVertex);
            sourceOf[keptIndex[v]] = v;
        }
    const int normalOffset = GetComponentOffset(VC_NORMAL);
    for (size_t e = 0; e < edges.size(); ++e) {
        const float* p0 = GetVertex(static_cast<int>(edges[e].first));
        const float* p1 = GetVertex(static_cast<int>(edges[e].second));
        const float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        // The ends lie on opposite sides, so the divisor is not 0. Dot products of 3 and -1 with
        // distance 0 give t = 0.75, three quarters of the way to p1. The ratio holds for a normal
        // of any length.
        const float t = (distance - Dot3(p0, normal)) / Dot3(d, normal);
        float* out = vertices.data() + (keptCount + e) * m_floatsPerVertex;
        // Position, colour and texture coordinates are interpolated alike; the normal is normalised.
        for (int f = 0; f < m_floatsPerVertex; ++f)
            out[f] = p0[f] + t * (p1[f] - p0[f]);
        if (m_layout[VC_NORMAL] > 0)
            Normalize3(out + normalOffset);
    }

    const int indexSize = IndexSizeFor(newCount);
    std::vector<uint32_t> triangles, quads;
    for (const std::vector<uint32_t>& o : outputs) {
        if (o.size() == 3)
            triangles.insert(triangles.end(), o.begin(), o.end());
        else if (o.size() == 4)
            quads.insert(quads.end(), o.begin(), o.end());
        else {
            // Corners 0 to 4 become the triangle 0 1 2 and the quad 0 2 3 4, which share the edge
            // from 0 to 2 and keep the winding.
            triangles.insert(triangles.end(), {o[0], o[1], o[2]});
            quads.insert(quads.end(), {o[0], o[2], o[3], o[4]});
        }
    }
    // The old division into groups is given up: the result has at most one list and one quad
    // group, in that order.
    std::vector<PrimitiveGroup> groups;
    if (!triangles.empty())
        groups.push_back(MakeGroup(PT_LIST, triangles, indexSize));
    if (!quads.empty())
        groups.push_back(MakeGroup(PT_QUADS, quads, indexSize));

    if (m_perVertexCount > 0) {
        // Cut vertices keep the zeros set here. The old array is still needed as the source, so
        // the swap follows the loop.
        std::vector<float> perVertex(static_cast<size_t>(newCount) * m_perVertexCount * 4, 0.0f);
        for (int n = 0; n < newCount; ++n)
            if (sourceOf[n] >= 0)
                std::copy_n(m_perVertexData.data() + static_cast<size_t>(sourceOf[n]) * m_perVertexCount * 4,
                            m_perVertexCount * 4, perVertex.data() + static_cast<size_t>(n) * m_perVertexCount * 4);
        m_perVertexData.swap(perVertex);
    }
    ReplaceGeometry(std::move(vertices), newCount, std::move(groups));
    ReleaseVertexBuffer();
    ReleaseIndexBuffer();
    ReleaseGenericBuffer();
}
