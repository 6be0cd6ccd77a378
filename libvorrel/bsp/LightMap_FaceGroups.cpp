// Face groups: the lit triangles of every lightmapped mesh are sorted into six bins by the dominant
// axis of their normals, grown into edge-connected groups per bin, projected onto the bin's axis
// plane and sized in supersampled texels. Unlit triangles of a mesh share one single-texel group.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/core/math/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>

namespace {

// Turns the triangles of lightmapped meshes into flat, sized groups ready for packing. SortFaces
// bins the triangles by normal and lets GrowGroup collect connected ones; BuildGroups then sorts
// each group's vertices, calls Project and hands the groups over to the groups list. Until that
// handover the bins own their groups through raw pointers, and ReleaseGroups deletes those still
// there. The groups also keep pointers to the caller's triangle and position arrays and into
// groupCorners, so these must outlive their use. SortGroupsForPacking and GetCornerVertex work on
// the finished groups.
const Vector3 BIN_AXES[LightMapBase::BIN_COUNT] = {
    Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(0, -1, 0), Vector3(0, 1, 0),
    Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)};

struct BoundaryEdge
{
    int32_t a;
    int32_t b;
    size_t owner;   // index in the group's faces
    int code;       // 1 (c1, c2), 2 (c0, c2), 4 (c0, c1)
};

// The slot is the number of the corner opposite the edge: edge (c1, c2) has code 1 and goes to
// slot 0.
int SlotOfCode(int code) { return code == 1 ? 0 : (code == 2 ? 1 : 2); }

// The code of the triangle's edge joining a and b (either order); 0 when the triangle has none.
int EdgeCode(int32_t a, int32_t b, const uint16_t* t)
{
    if (a == t[0])
        return b == t[1] ? 4 : (b == t[2] ? 2 : 0);
    if (a == t[1])
        return b == t[0] ? 4 : (b == t[2] ? 1 : 0);
    if (a == t[2])
        return b == t[0] ? 2 : (b == t[1] ? 1 : 0);
    return 0;
}

BoundaryEdge EdgeOfCode(const uint16_t* t, size_t owner, int code)
{
    if (code == 4)
        return {t[0], t[1], owner, 4};
    if (code == 2)
        return {t[0], t[2], owner, 2};
    return {t[1], t[2], owner, 1};
}

void AddUnique(std::vector<LightmapFace>& faces, int32_t triangle)
{
    for (const LightmapFace& f : faces)
        if (f.triangle == triangle)
            return;
    LightmapFace face;
    face.triangle = triangle;
    faces.push_back(face);
}

// GetCornerVertex searches these records by bisection, so they must stay sorted by vertex index.
// The index list is only a collecting buffer and is emptied once the records exist.
void BuildVertexRecords(LightmapGroup& group)
{
    std::sort(group.vertexIndices.begin(), group.vertexIndices.end());
    group.vertices.clear();
    for (int32_t index : group.vertexIndices)
        group.vertices.push_back({index, 0.0f, 0.0f});
    group.vertexIndices.clear();
}

}  // namespace

// The four arrays are indexed by mesh number, not by lightmap record; lightmapToMesh supplies the
// numbers.
void LightMapBase::SortFaces(const int32_t* triangleCounts, const uint16_t* const* triangleLists,
                             const Vector3* const* positions, const uint8_t* const* litFlags)
{
    bins.clear();
    bins.resize(BIN_COUNT);
    for (int i = 0; i < BIN_COUNT; ++i)
        bins[i].axis = BIN_AXES[i];
    size_t meshCount = 0;
    for (int32_t mesh : lightmapToMesh)
        meshCount = std::max(meshCount, static_cast<size_t>(mesh) + 1);
    // Sized for the highest mesh number before the loop, because each group stores a pointer to
    // its mesh's corners and the storage must not move afterwards.
    groupCorners.assign(meshCount, {});

    for (int32_t mesh : lightmapToMesh) {
        const uint16_t* triangles = triangleLists[mesh];
        const Vector3* points = positions[mesh];
        const int32_t count = triangleCounts[mesh];
        std::vector<Vector3>& corners = groupCorners[mesh];
        corners.resize(static_cast<size_t>(count) * 3);
        for (int32_t t = 0; t < count * 3; ++t)
            corners[t] = points[triangles[t]];

        for (int b = 0; b < 6; ++b)
            bins[b].faceList.clear();
        // Each mesh gets this group even if all its triangles are lit; BuildGroups drops it when
        // it has no faces.
        auto* unlit = new LightmapGroup;
        unlit->mesh = mesh;
        unlit->triangles = triangles;
        unlit->positions = points;
        unlit->corners = corners.data();
        bins[6].groups.push_back(unlit);

        for (int32_t t = 0; t < count; ++t) {
            const uint16_t* tri = triangles + t * 3;
            if (litFlags[mesh][t]) {
                const Vector3& c0 = corners[t * 3];
                const Vector3& c1 = corners[t * 3 + 1];
                const Vector3& c2 = corners[t * 3 + 2];
                Vector3 e0(c0.x - c2.x, c0.y - c2.y, c0.z - c2.z);
                Vector3 e1(c1.x - c2.x, c1.y - c2.y, c1.z - c2.z);
                Vector3 n;
                e0.Cross(e1, n);
                const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
                int bin = 1;
                // A triangle without area has no normal and goes to bin 1. On ties z wins over
                // both others and y wins over x: a normal of (0.5, -0.5, 0.2) ends in bin 2, whose
                // axis is (0, -1, 0).
                if (ax == 0.0f && ay == 0.0f && az == 0.0f)
                    bin = 1;
                else if (az >= ax && az >= ay)
                    bin = n.z < 0 ? 0 : 1;
                else if (ax <= ay)
                    bin = n.y < 0 ? 2 : 3;
                else
                    bin = n.x < 0 ? 4 : 5;
                AddUnique(bins[bin].faceList, t);
            } else {
                AddUnique(unlit->faces, t);
                for (int c = 0; c < 3; ++c)
                    if (std::find(unlit->vertexIndices.begin(), unlit->vertexIndices.end(), tri[c]) ==
                        unlit->vertexIndices.end())
                        unlit->vertexIndices.push_back(tri[c]);
            }
        }

        for (int b = 0; b < 6; ++b) {
            std::vector<LightmapFace>& faceList = bins[b].faceList;
            for (;;) {
                auto group = std::make_unique<LightmapGroup>();
                group->mesh = mesh;
                group->triangles = triangles;
                group->positions = points;
                group->corners = corners.data();
                // True means that faces are left for another group. On false the group is either
                // the last one of the bin or, for an empty list, has no faces and is discarded.
                if (GrowGroup(*group, faceList)) {
                    bins[b].groups.push_back(group.release());
                    continue;
                }
                if (!group->faces.empty())
                    bins[b].groups.push_back(group.release());
                break;
            }
            faceList.clear();
        }
    }
}

// Grows the group across shared edges. The list holds edges of the group that may still have a
// partner in faceList; owner stays valid because faces are only appended. Vertices are matched by
// index, so triangles that touch at equal positions under different indices stay in separate
// groups.
bool LightMapBase::GrowGroup(LightmapGroup& group, std::vector<LightmapFace>& faceList)
{
    if (faceList.empty())
        return false;
    group.faces.push_back(faceList.front());
    faceList.erase(faceList.begin());
    const uint16_t* first = group.triangles + group.faces.back().triangle * 3;
    group.vertexIndices.assign({first[0], first[1], first[2]});
    const size_t firstOwner = group.faces.size() - 1;
    std::list<BoundaryEdge> edges = {EdgeOfCode(first, firstOwner, 4), EdgeOfCode(first, firstOwner, 2),
                                     EdgeOfCode(first, firstOwner, 1)};

    auto link = [&group](size_t ownerA, int codeA, size_t ownerB, int codeB) {
        group.faces[ownerA].neighbour[SlotOfCode(codeA)] = group.faces[ownerB].triangle;
        group.faces[ownerB].neighbour[SlotOfCode(codeB)] = group.faces[ownerA].triangle;
    };

    while (!edges.empty()) {
        bool attached = false;
        auto it = edges.begin();
        while (it != edges.end()) {
            size_t match = faceList.size();
            int m = 0;
            for (size_t f = 0; f < faceList.size(); ++f) {
                m = EdgeCode(it->a, it->b, group.triangles + faceList[f].triangle * 3);
                if (m != 0) {
                    match = f;
                    break;
                }
            }
            if (match == faceList.size()) {
                // Faces only ever leave faceList, so an edge without a partner now will not find
                // one later and can go.
                it = edges.erase(it);
                continue;
            }
            group.faces.push_back(faceList[match]);
            faceList.erase(faceList.begin() + static_cast<std::ptrdiff_t>(match));
            const size_t added = group.faces.size() - 1;
            const uint16_t* tri = group.triangles + group.faces[added].triangle * 3;
            link(it->owner, it->code, added, m);

            // If this is the last edge, next is end() and edges pushed behind it are missed by
            // this pass; the outer loop picks them up.
            auto next = std::next(it);
            auto second = edges.end();
            int d = 0;
            // The new triangle may close a gap and touch a second or third open edge. Those get
            // linked too and leave the list, since they no longer lie on the boundary.
            for (auto j = next; j != edges.end(); ++j) {
                const int code = EdgeCode(j->a, j->b, tri);
                if (code != 0 && code != m) {
                    second = j;
                    d = code;
                    break;
                }
            }
            if (second != edges.end()) {
                link(second->owner, second->code, added, d);
                // The three codes add up to 7, so with edges 1 and 4 matched the remaining one is
                // 2.
                const int third = 7 - m - d;
                auto thirdEdge = edges.end();
                for (auto k = std::next(second); k != edges.end(); ++k) {
                    if (EdgeCode(k->a, k->b, tri) == third) {
                        thirdEdge = k;
                        break;
                    }
                }
                if (thirdEdge != edges.end()) {
                    link(thirdEdge->owner, thirdEdge->code, added, third);
                    if (next == thirdEdge)
                        ++next;
                    edges.erase(thirdEdge);
                } else {
                    edges.push_back(EdgeOfCode(tri, added, third));
                }
                // The third edge was erased first, so stepping past second cannot land on a
                // removed entry.
                if (next == second)
                    ++next;
                edges.erase(second);
            } else {
                // Only one edge is shared, so the corner opposite to it is added. It can already
                // be in the list when the group meets itself at a single point; both copies then
                // get the same projection.
                group.vertexIndices.push_back(tri[m == 1 ? 0 : (m == 2 ? 1 : 2)]);
                // The two edges other than m: 4 leaves 2 and 1, 2 leaves 4 and 1, 1 leaves 4 and
                // 2.
                const int others[2] = {m == 4 ? 2 : 4, m == 1 ? 2 : 1};
                edges.push_back(EdgeOfCode(tri, added, others[0]));
                edges.push_back(EdgeOfCode(tri, added, others[1]));
            }
            edges.erase(it);
            it = next;
            attached = true;
        }
        if (!attached)
            break;
    }
    return !faceList.empty();
}

void LightmapGroup::Project(const Vector3& axis, float worldScale, int texelDensity, int supersample)
{
    Vector3 rotationAxis;
    axis.Cross(Vector3(0, 0, 1), rotationAxis);
    Matrix4 rotation;
    // For the two z axes the cross product is zero; there is no axis to turn about and x and y
    // serve directly.
    const bool rotate = rotationAxis.Dot(rotationAxis) > 1.1920929e-7f;
    if (rotate)
        rotation.MakeRotationDeg(std::acos(axis.z) * (180.0f / 3.14159265358979f), rotationAxis);

    // Coordinates are relative to the first vertex, which projects to 0, so starting the bounds at
    // 0 adds no space that is not used.
    float maxU = 0.0f, maxV = 0.0f;
    minU = 0.0f;
    minV = 0.0f;
    if (!vertices.empty()) {
        const Vector3 p0 = positions[vertices[0].vertex];
        for (LightmapGroupVertex& record : vertices) {
            const Vector3& p = positions[record.vertex];
            const Vector3 d(p.x - p0.x, p.y - p0.y, p.z - p0.z);
            const float s = -std::fabs(axis.Dot(d));
            Vector3 q(d.x + s * axis.x, d.y + s * axis.y, d.z + s * axis.z);
            if (rotate)
                rotation.RotateVector(q);
            record.u = q.x;
            record.v = q.y;
            maxU = std::max(maxU, q.x);
            maxV = std::max(maxV, q.y);
            minU = std::min(minU, q.x);
            minV = std::min(minV, q.y);
        }
    }
    const float k = static_cast<float>(texelDensity) / worldScale;
    // The extra texel covers the half texel margin that MapToTexture leaves on either side. With
    // density 4, world scale 2 and supersample 3, a range of 3.3 gives ceil(6.6) + 1 = 8 texels,
    // or 24 supersampled ones.
    width = (static_cast<int32_t>(std::ceil(k * (maxU - minU))) + 1) * supersample;
    height = (static_cast<int32_t>(std::ceil(k * (maxV - minV))) + 1) * supersample;
    area = width * height;
}

void LightMapBase::BuildGroups()
{
    if (bins.size() != BIN_COUNT)
        return;
    for (int b = 0; b < 6; ++b) {
        for (LightmapGroup* group : bins[b].groups) {
            BuildVertexRecords(*group);
            group->Project(bins[b].axis, worldScale, texelDensity, supersample);
        }
    }
    // All vertices keep u and v at 0, so the unlit triangles collapse onto one spot. Area 0 keeps
    // the group out of the mesh's total.
    for (LightmapGroup* group : bins[6].groups) {
        if (!group->vertexIndices.empty())
            BuildVertexRecords(*group);
        group->minU = group->minV = 0.0f;
        group->width = group->height = 1;
        group->area = 0;
    }
    int32_t id = 0;
    for (int b = 0; b < BIN_COUNT; ++b) {
        for (LightmapGroup* group : bins[b].groups) {
            std::unique_ptr<LightmapGroup> owned(group);
            // Numbers are given before empty groups are dropped, so the ids in groups can have
            // gaps.
            owned->id = id++;
            owned->planar = b < 6 ? 1 : 0;
            if (!owned->faces.empty())
                groups.push_back(std::move(owned));
        }
        // The groups now belong to unique_ptrs; pointers left here would be deleted a second time
        // by ReleaseGroups.
        bins[b].groups.clear();
    }
}

// Comparing mesh numbers after the totals keeps the groups of a mesh together, which
// AllocateTextures relies on: meshes 2 and 5, both with a total of 1000, would otherwise mix. The
// id settles what is left, so the result does not depend on std::sort, which is not stable.
void LightMapBase::SortGroupsForPacking()
{
    std::vector<int64_t> totals;
    for (const auto& group : groups) {
        if (group->mesh >= static_cast<int32_t>(totals.size()))
            totals.resize(static_cast<size_t>(group->mesh) + 1, 0);
        totals[group->mesh] += group->area;
    }
    for (auto& group : groups)
        group->meshArea = static_cast<int32_t>(totals[group->mesh]);
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a->meshArea != b->meshArea)
            return a->meshArea > b->meshArea;
        if (a->mesh != b->mesh)
            return a->mesh < b->mesh;
        if (a->area != b->area)
            return a->area > b->area;
        return a->id < b->id;
    });
}

// Returns an index into vertices, not a mesh vertex number, and remembers it in the face. It needs
// the records from BuildVertexRecords, whose order must not change once an index has been stored;
// -1 means that the vertex is not in the group and is not remembered.
int LightmapGroup::GetCornerVertex(int face, int corner)
{
    LightmapFace& f = faces[face];
    if (f.cornerVertex[corner] != -1)
        return f.cornerVertex[corner];
    const int32_t vertex = triangles[f.triangle * 3 + corner];
    auto it = std::lower_bound(vertices.begin(), vertices.end(), vertex,
                               [](const LightmapGroupVertex& r, int32_t v) { return r.vertex < v; });
    if (it == vertices.end() || it->vertex != vertex)
        return -1;
    f.cornerVertex[corner] = static_cast<int32_t>(it - vertices.begin());
    return f.cornerVertex[corner];
}

void LightMapBase::ReleaseGroups()
{
    groups.clear();
    for (LightmapBin& bin : bins)
        for (LightmapGroup* group : bin.groups)
            delete group;
    bins.clear();
    groupCorners.clear();
    meshInputs.clear();
    lightmapToMesh.clear();
    meshToLightmap.clear();
}
