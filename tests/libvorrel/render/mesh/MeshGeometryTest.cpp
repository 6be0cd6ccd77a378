/*
 * Runs the geometry operations of MeshBase on small meshes built in code and compares the exact
 * indices and positions that result. Build sets the layout, then the vertices, then the groups; a
 * test calls one operation and reads the mesh back through Indices and Position. The expected
 * values depend on the order in which vertices are kept and new ones appended, so a change of
 * numbering fails here even if the shape stays right. A grid of more than 65536 vertices repeats
 * the operations where indices no longer fit 16 bits.
 */
#include "libvorrel/render/mesh/MeshBase.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// The seven numbers are floats per component in storage order, starting with position, first
// texture set, normal and colour.
const int POSITION_ONLY[7] = {3, 0, 0, 0, 0, 0, 0};
// Six floats per vertex; with no texture the normal begins at float 3.
const int POSITION_NORMAL[7] = {3, 0, 3, 0, 0, 0, 0};

// A mesh of the given layout, vertices (floats per vertex each) and one group per entry of groups.
void Build(MeshBase& mesh, const int* layout, const std::vector<float>& floats,
           const std::vector<std::pair<int, std::vector<uint32_t>>>& groups, int indexSize = 2)
{
    // Has to come first: the number of floats per vertex, by which the input is divided below,
    // follows from the layout.
    mesh.SetVertexType(layout);
    const int fpv = mesh.GetFloatsPerVertex();
    // 18 floats at three per vertex make 6 vertices. Floats beyond the last whole vertex would be
    // dropped by the division.
    const int count = static_cast<int>(floats.size()) / fpv;
    mesh.ReserveVertices(count);
    for (int v = 0; v < count; ++v)
        mesh.AddVertex(&floats[static_cast<size_t>(v) * fpv]);
    mesh.ReserveGroups(static_cast<int>(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        PrimitiveGroup group;
        group.type = groups[g].first;
        // Set before the indices are written. A caller whose indices go above 65535 has to pass 4,
        // as the default of two bytes cannot hold them.
        group.indexSize = indexSize;
        group.Resize(static_cast<int>(groups[g].second.size()));
        for (size_t i = 0; i < groups[g].second.size(); ++i)
            group.SetIndex(static_cast<int>(i), groups[g].second[i]);
        mesh.SetGroupMove(group, static_cast<int>(g));
    }
}

// Widens the indices to 32 bits, so expectations read the same for groups of either width.
std::vector<uint32_t> Indices(const MeshBase& mesh, int g)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < mesh.GetGroup(g).count; ++i)
        out.push_back(mesh.GetGroup(g).GetIndex(i));
    return out;
}

// Position is the first component, so its three floats lead the vertex in each layout used here.
// The result is a copy and stays valid when the mesh changes.
std::vector<float> Position(const MeshBase& mesh, int v)
{
    const float* p = mesh.GetVertex(v);
    return {p[0], p[1], p[2]};
}

// A strip of quads along x: 2 × (columns + 1) vertices, one list group of 6 × columns indices.
void BuildGrid(MeshBase& mesh, int columns)
{
    std::vector<float> floats;
    // Runs up to and including columns, as n quads need n + 1 pairs of vertices. Vertex 2 * c + r
    // lies at (c, r, 0).
    for (int c = 0; c <= columns; ++c)
        for (int r = 0; r < 2; ++r)
            floats.insert(floats.end(), {static_cast<float>(c), static_cast<float>(r), 0.0f});
    std::vector<uint32_t> list;
    // Column 0 gives the triangles (0, 2, 1) and (1, 2, 3), which share the edge from 1 to 2. The
    // last index written is 2 * columns + 1, the last vertex, and the large-mesh test relies on
    // that.
    for (uint32_t c = 0; c < static_cast<uint32_t>(columns); ++c)
        list.insert(list.end(), {2 * c, 2 * c + 2, 2 * c + 1, 2 * c + 1, 2 * c + 2, 2 * c + 3});
    Build(mesh, POSITION_ONLY, floats, {{PT_LIST, list}}, 2 * (columns + 1) > 65536 ? 4 : 2);
}
}

// The reference count is -1 for a mesh made directly and 0 for a copy, so the copy constructor
// must not take the count over from its source.
TEST(MeshBase, ConstructionDefaults)
{
    MeshBase mesh;
    EXPECT_EQ(mesh.GetRefCount(), -1);
    EXPECT_TRUE(mesh.HasVertexType(POSITION_ONLY));
    EXPECT_EQ(mesh.GetFloatsPerVertex(), 3);
    EXPECT_EQ(mesh.GetVertexBufferId(), -1);
    // The empty box is inside out, its maximum at the lowest float and its minimum at the highest,
    // so that the first point taken in sets both bounds.
    EXPECT_EQ(mesh.GetBoxMax()[0], -3.4028235e38f);
    EXPECT_EQ(mesh.GetBoxMin()[2], 3.4028235e38f);
    MeshBase copy(mesh);
    EXPECT_EQ(copy.GetRefCount(), 0);
}

// Changes the layout of a mesh that already holds a vertex, which has to be rewritten from 11
// floats to 13.
TEST(MeshBase, SetVertexTypeConvertsEveryComponent)
{
    const int from[7] = {3, 2, 3, 0, 0, 3, 0};
    MeshBase mesh;
    Build(mesh, from, {1, 2, 3, 0.25f, 0.5f, 0, 0, 1, 7, 8, 9}, {});
    const int to[7] = {3, 2, 0, 4, 0, 2, 2};
    mesh.SetVertexType(to);
    ASSERT_EQ(mesh.GetFloatsPerVertex(), 13);
    const float* v = mesh.GetVertex(0);
    // Position and texture are carried over and the normal is dropped. The new colour is filled
    // with 0, 0, 0, 1, the sixth component is cut from 7, 8, 9 to 7, 8, and the new seventh is
    // filled with zeros.
    const float expected[13] = {1, 2, 3, 0.25f, 0.5f, 0, 0, 0, 1, 7, 8, 0, 0};
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(v[k], expected[k]) << k;
    // 3 position floats plus 2 texture floats; the absent normal takes no room.
    EXPECT_EQ(mesh.GetComponentOffset(VC_COLOUR), 5);
}

TEST(MeshBase, TriangleCountsByGroupType)
{
    struct Case { int type; int count; int triangles; };
    // A list has a triangle per three indices, strips and fans have two fewer than their indices,
    // and quads have two per four. A strip of two indices gives none, and neither does a group of
    // unknown type, whatever its count.
    const Case cases[] = {{PT_LIST, 9, 3}, {PT_STRIP, 5, 3}, {PT_STRIP, 2, 0}, {PT_FAN, 6, 4},
                          {PT_QUADS, 8, 4}, {PT_UNKNOWN, 9, 0}};
    MeshBase mesh;
    for (const Case& c : cases) {
        // The group is never put into the mesh: the count depends on the type and number of
        // indices passed in.
        PrimitiveGroup group;
        group.type = c.type;
        group.Resize(c.count);
        EXPECT_EQ(mesh.GetGroupTriangleCount(group), c.triangles) << c.type << " " << c.count;
    }
}

// Odd triangles of a strip are listed backwards to keep one winding: the second covers vertices 1,
// 2, 3 and comes out as (3, 2, 1). The fan repeats its first index, 5, in both of its triangles.
// All six vertices lie at the origin, so the list must be built from the indices without dropping
// triangles that have no area.
TEST(MeshBase, StripOfFiveGivesThreeTrianglesOfOneWinding)
{
    MeshBase mesh;
    Build(mesh, POSITION_ONLY, std::vector<float>(18, 0.0f), {{PT_STRIP, {0, 1, 2, 3, 4}}, {PT_FAN, {5, 0, 1, 2}}});
    std::vector<MeshTriangle> triangles;
    mesh.BuildTriangleList(triangles);
    ASSERT_EQ(triangles.size(), 5u);
    const uint32_t expected[5][3] = {{0, 1, 2}, {3, 2, 1}, {2, 3, 4}, {5, 0, 1}, {5, 1, 2}};
    for (int t = 0; t < 5; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(triangles[t].v[k], expected[t][k]) << t;
}

TEST(MeshBase, AppendVertexWidensAtTheSixtyFiveThousandFiveHundredThirtySixthVertex)
{
    MeshBase mesh;
    Build(mesh, POSITION_ONLY, {0, 0, 0}, {{PT_LIST, {0, 0, 0}}});
    const float vertex[3] = {1, 2, 3};
    // Stops one short of the limit, to show that 65535 vertices still leave the group at two
    // bytes.
    while (mesh.GetVertexCount() < 65535)
        mesh.AppendVertex(vertex);
    EXPECT_EQ(mesh.GetGroup(0).indexSize, 2);
    mesh.AppendVertex(vertex);
    EXPECT_EQ(mesh.GetVertexCount(), 65536);
    // Appending widens at 65536 vertices, although the largest index, 65535, would still fit. A
    // binary load of the same number of vertices gives two bytes, so the two limits differ by one.
    EXPECT_EQ(mesh.GetGroup(0).indexSize, 4);
    // Widening has to convert the indices already stored and not merely change the size recorded
    // for them.
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(MeshBase, RemovesDegenerateTrianglesAndKeepsThinOnes)
{
    // Triangle 0 has two equal corners; triangle 1 is thin (cross product squared just above the
    // limit) but has long edges; vertex 1 is used only by the degenerate one.
    MeshBase mesh;
    // With a base of length 2 the cross product has length 2 * height, hence the division by 2.
    const float height = std::sqrt(1.2e-7f) / 2.0f;   // |(p0-p1)×(p0-p2)|² = (2·height)² ≈ 1.2e-7
    Build(mesh, POSITION_ONLY,
          {0, 0, 0, 5, 5, 5, 0, 0, 0, 2, 0, 0, 1, height, 0},
          {{PT_LIST, {0, 1, 2, 0, 3, 4}}});
    mesh.RemoveDegenerateTriangles(false);
    EXPECT_EQ(mesh.GetVertexCount(), 3);   // vertices 1 and 2 were used only by the degenerate one
    // The remaining triangle was (0, 3, 4); with vertices 1 and 2 gone, 3 becomes 1 and 4 becomes
    // 2.
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Position(mesh, 1), (std::vector<float>{2, 0, 0}));

    // Second case: a mesh without a degenerate triangle keeps its vertices and their numbering.
    MeshBase clean;
    Build(clean, POSITION_ONLY, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{PT_LIST, {0, 1, 2}}});
    clean.RemoveDegenerateTriangles(false);
    EXPECT_EQ(clean.GetVertexCount(), 3);
    EXPECT_EQ(Indices(clean, 0), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(MeshBase, RemoveUnusedVerticesRenumbersEveryGroup)
{
    MeshBase mesh;
    // The coordinates of each vertex equal its number, so a position tells which vertex survived.
    // Vertices 1 and 3 are unused, which maps 0, 2, 4 to 0, 1, 2. The second group names them in
    // reverse and has to go through the same map.
    Build(mesh, POSITION_ONLY, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4},
          {{PT_LIST, {0, 2, 4}}, {PT_STRIP, {4, 2, 0}}});
    mesh.RemoveUnusedVertices(false);
    EXPECT_EQ(mesh.GetVertexCount(), 3);
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Indices(mesh, 1), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(Position(mesh, 2), (std::vector<float>{4, 4, 4}));
}

TEST(MeshBase, QuantizeAndWeldJoinsVerticesDifferingInTheFourthDecimal)
{
    MeshBase mesh;
    // To three decimals, both 1.0002 and 1.0004 are 1.000, so the first two vertices become one
    // and the third moves up to index 1.
    Build(mesh, POSITION_ONLY, {1.0002f, 2, 3, 1.0004f, 2, 3, 5, 5, 5}, {{PT_LIST, {0, 1, 2, 2, 1, 0}}});
    mesh.QuantizeAndWeld(false);
    EXPECT_EQ(mesh.GetVertexCount(), 2);
    // The triangles that collapsed to two distinct corners are still there; welding changes
    // indices but removes no triangles.
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 0, 1, 1, 0, 0}));
    EXPECT_FLOAT_EQ(mesh.GetVertex(0)[0], 1.0f);

    // Counter-example: 1.002 and 1.004 differ in the third decimal and must stay apart.
    MeshBase distinct;
    Build(distinct, POSITION_ONLY, {1.002f, 2, 3, 1.004f, 2, 3}, {{PT_LIST, {0, 1, 1}}});
    distinct.QuantizeAndWeld(false);
    EXPECT_EQ(distinct.GetVertexCount(), 2);
}

TEST(MeshBase, WeldMeshJoinsSeamVerticesCloserThanTheLimit)
{
    struct Case { float gap; bool welds; };
    // The two gaps enclose the limit: 0.07 still welds and 0.071 does not.
    const Case cases[] = {{0.07f, true}, {0.071f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        MeshBase mesh;
        Build(mesh, POSITION_NORMAL, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1},
              {{PT_LIST, {0, 1, 2}}});
        MeshBase other;
        Build(other, POSITION_NORMAL, {1 + c.gap, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 1},
              {{PT_LIST, {0, 1, 2}}});
        // The seam is given as ranges of positions in the index list, the end not included: 0 to 3
        // covers the mesh's one triangle.
        const int starts[1] = {0};
        const int ends[1] = {3};
        mesh.WeldMesh(other, starts, ends, 1, false);
        if (c.welds) {
            // 3 + 3 - 1: vertex 0 of the other mesh joins vertex 1 of this one, and its vertices 1
            // and 2 are appended as 3 and 4.
            ASSERT_EQ(mesh.GetVertexCount(), 5);
            EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 1, 3, 4}));
            // Midpoint cut to three decimals; normal the normalised sum, cut likewise.
            EXPECT_FLOAT_EQ(mesh.GetVertex(1)[0], std::trunc(1.035f * 1000.0f) * 0.001f);
            // The normals (0, 0, 1) and (1, 0, 0) add up to (1, 0, 1), which normalised has
            // 0.7071068 in x and z, cut to 0.707.
            EXPECT_FLOAT_EQ(mesh.GetVertex(1)[3], std::trunc(0.7071068f * 1000.0f) * 0.001f);
            EXPECT_FLOAT_EQ(mesh.GetVertex(1)[5], std::trunc(0.7071068f * 1000.0f) * 0.001f);
        } else {
            ASSERT_EQ(mesh.GetVertexCount(), 6);
            EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        }
        // The mesh alone reached x = 1, so the box has to grow with the welded piece whether or
        // not a vertex was joined.
        EXPECT_EQ(mesh.GetBoxMax()[0], 2.0f);
    }
}

TEST(MeshBase, AppendMeshOffsetsIndicesAndAppendMeshUniqueSharesEqualVertices)
{
    MeshBase mesh;
    Build(mesh, POSITION_ONLY, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{PT_LIST, {0, 1, 2}}});
    MeshBase other;
    Build(other, POSITION_ONLY, {1, 0, 0, 0, 1, 0, 1, 1, 0}, {{PT_LIST, {0, 2, 1}}});

    // Both operations start from a copy, so the vertices added by the first do not show up in the
    // second.
    MeshBase appended(mesh);
    appended.AppendMesh(other, false);
    EXPECT_EQ(appended.GetVertexCount(), 6);
    // The other mesh's indices 0, 2, 1 are raised by the three vertices already present, and they
    // go into the existing group.
    EXPECT_EQ(Indices(appended, 0), (std::vector<uint32_t>{0, 1, 2, 3, 5, 4}));

    MeshBase unique(mesh);
    unique.AppendMeshUnique(other, false);
    EXPECT_EQ(unique.GetVertexCount(), 4);
    // Vertices 0 and 1 of the other mesh equal vertices 1 and 2 here and are shared; (1, 1, 0) is
    // new and becomes 3. So 0, 2, 1 turns into 1, 3, 2.
    EXPECT_EQ(Indices(unique, 0), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(Position(unique, 3), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(unique.GetBoxMax()[1], 1.0f);
}

TEST(MeshBase, MergeGroupsTurnsQuadsStripsAndFansIntoOneList)
{
    MeshBase mesh;
    Build(mesh, POSITION_ONLY, std::vector<float>(24, 0.0f),
          {{PT_LIST, {0, 1, 2}}, {PT_QUADS, {3, 4, 5, 6}}, {PT_STRIP, {7, 6, 5, 4}}});
    mesh.MergeGroupsToTriangleList();
    ASSERT_EQ(mesh.GetGroupCount(), 1);
    EXPECT_EQ(mesh.GetGroup(0).type, PT_LIST);
    // The quad 3, 4, 5, 6 splits into (3, 4, 5) and (3, 5, 6). The strip 7, 6, 5, 4 gives (7, 6,
    // 5) and then, turned round to keep the winding, (4, 5, 6). Groups are taken in their order in
    // the mesh.
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6, 7, 6, 5, 4, 5, 6}));
}

TEST(MeshBase, RemoveIndexRangeShiftsTheRest)
{
    MeshBase mesh;
    Build(mesh, POSITION_ONLY, std::vector<float>(9, 0.0f), {{PT_LIST, {0, 1, 2, 2, 1, 0, 1, 1, 1}}});
    // The end is not included: positions 3, 4 and 5 go and the last triangle moves down.
    mesh.RemoveIndexRange(3, 6, false);
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 1, 1, 1}));
    // An empty range is allowed and removes nothing.
    mesh.RemoveIndexRange(2, 2, false);
    EXPECT_EQ(mesh.GetGroup(0).count, 6);
}

// Cutting by the plane x = 0.5 (normal (1, 0, 0)); the side x >= 0.5 is kept.
TEST(MeshBase, ClipByPlaneExamples)
{
    const float normal[3] = {1, 0, 0};
    {
        SCOPED_TRACE("triangle with one corner outside gives a quad");
        MeshBase mesh;
        Build(mesh, POSITION_ONLY, {1, 0, 0, 1, 1, 0, 0, 0, 0}, {{PT_LIST, {0, 1, 2}}});
        mesh.ClipByPlane(normal, 0.5f);
        // Vertex 2 is outside and goes, and the two cut points are appended after the two that
        // stay. The edge from (1, 1) to (0, 0) crosses at (0.5, 0.5), the edge back to (1, 0) at
        // (0.5, 0).
        ASSERT_EQ(mesh.GetVertexCount(), 4);
        ASSERT_EQ(mesh.GetGroupCount(), 1);
        EXPECT_EQ(mesh.GetGroup(0).type, PT_QUADS);
        // Edge (1, 2) is found first, then (2, 0).
        EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 3}));
        EXPECT_EQ(Position(mesh, 2), (std::vector<float>{0.5f, 0.5f, 0}));
        EXPECT_EQ(Position(mesh, 3), (std::vector<float>{0.5f, 0, 0}));
    }
    {
        SCOPED_TRACE("triangle with two corners outside gives a triangle");
        MeshBase mesh;
        Build(mesh, POSITION_ONLY, {1, 0, 0, 0, 1, 0, 0, 0, 0}, {{PT_LIST, {0, 1, 2}}});
        mesh.ClipByPlane(normal, 0.5f);
        // One corner is left. The edge between the two outside corners does not cross the plane
        // and adds no point.
        ASSERT_EQ(mesh.GetVertexCount(), 3);
        EXPECT_EQ(mesh.GetGroup(0).type, PT_LIST);
        EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(Position(mesh, 1), (std::vector<float>{0.5f, 0.5f, 0}));
        EXPECT_EQ(Position(mesh, 2), (std::vector<float>{0.5f, 0, 0}));
    }
    {
        SCOPED_TRACE("quad with one corner outside gives a pentagon: a triangle and a quad");
        MeshBase mesh;
        Build(mesh, POSITION_ONLY, {1, 0, 0, 1, 1, 0, 0, 1, 0, 1, -1, 0}, {{PT_QUADS, {0, 1, 2, 3}}});
        mesh.ClipByPlane(normal, 0.5f);
        ASSERT_EQ(mesh.GetVertexCount(), 5);
        ASSERT_EQ(mesh.GetGroupCount(), 2);
        EXPECT_EQ(mesh.GetGroup(0).type, PT_LIST);
        EXPECT_EQ(mesh.GetGroup(1).type, PT_QUADS);
        // Corner 2 is dropped, so corner 3 becomes 2 and the cut points are 3 and 4. The pentagon
        // runs 0, 1, 3, 4, 2 and is split along the line from 0 to 3, the triangle going to the
        // list group and the rest to the quads group.
        EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 3}));
        EXPECT_EQ(Indices(mesh, 1), (std::vector<uint32_t>{0, 3, 4, 2}));
    }
    {
        SCOPED_TRACE("a mesh wholly on the kept side is left alone");
        MeshBase mesh;
        Build(mesh, POSITION_ONLY, {1, 0, 0, 1, 1, 0, 2, 0, 0}, {{PT_STRIP, {0, 1, 2}}});
        mesh.ClipByPlane(normal, 0.5f);
        // The type is still a strip: groups must not be rebuilt as lists and quads when the plane
        // cuts nothing.
        EXPECT_EQ(mesh.GetGroup(0).type, PT_STRIP);
        EXPECT_EQ(mesh.GetVertexCount(), 3);
    }
    {
        SCOPED_TRACE("a mesh wholly outside is emptied");
        MeshBase mesh;
        Build(mesh, POSITION_ONLY, {0, 0, 0, 0, 1, 0, 0.2f, 0, 0}, {{PT_LIST, {0, 1, 2}}});
        mesh.ClipByPlane(normal, 0.5f);
        EXPECT_EQ(mesh.GetVertexCount(), 0);
        // The group goes along with the vertices instead of staying behind with no indices.
        EXPECT_EQ(mesh.GetGroupCount(), 0);
    }
}

TEST(MeshBase, ClipInterpolatesColourAndTextureAndNormalisesNormals)
{
    // Twelve floats per vertex: texture starts at 3, normal at 5 and colour at 8.
    const int layout[7] = {3, 2, 3, 4, 0, 0, 0};
    MeshBase mesh;
    Build(mesh, layout,
          {2, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1,
           0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
           2, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1},
          {{PT_LIST, {0, 1, 2}}});
    const float normal[3] = {1, 0, 0};
    mesh.ClipByPlane(normal, 1.0f);
    ASSERT_EQ(mesh.GetVertexCount(), 4);
    // Vertices 0 and 2 are kept as 0 and 1, so index 2 is the first cut point.
    const float* v = mesh.GetVertex(2);   // on edge (0, 1), halfway
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    // Halfway between (0, 0, 1) and (1, 0, 0) lies (0.5, 0, 0.5), which is too short for a normal;
    // scaled to length one it has sqrt(0.5) in x and z.
    EXPECT_FLOAT_EQ(v[5], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(v[7], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(v[8], 0.5f);
}

// A mesh of 65,537 vertices keeps its 32-bit indices through every operation; none is cut.
TEST(MeshBase, LargeMeshKeepsThirtyTwoBitIndicesThroughEveryOperation)
{
    const int columns = 32768;   // 65,538 vertices
    MeshBase mesh;
    BuildGrid(mesh, columns);
    ASSERT_GT(mesh.GetVertexCount(), 65536);
    ASSERT_EQ(mesh.GetGroup(0).indexSize, 4);
    // The last index is 65537. Cut to 16 bits it would become 1, so the largest index found in a
    // mesh shows whether an operation narrowed it.
    const uint32_t last = static_cast<uint32_t>(mesh.GetVertexCount() - 1);
    auto maxIndex = [](const MeshBase& m) {
        uint32_t top = 0;
        for (int g = 0; g < m.GetGroupCount(); ++g)
            for (int i = 0; i < m.GetGroup(g).count; ++i)
                top = std::max(top, m.GetGroup(g).GetIndex(i));
        return top;
    };
    EXPECT_EQ(maxIndex(mesh), last);

    {
        SCOPED_TRACE("merge");
        MeshBase merged(mesh);
        // The quad over the last four vertices is a second group, placed right after the existing
        // one, so that merging has something to join and split at the top of the index range.
        PrimitiveGroup quad;
        quad.type = PT_QUADS;
        quad.indexSize = 4;
        quad.Resize(4);
        for (int k = 0; k < 4; ++k)
            quad.SetIndex(k, last - static_cast<uint32_t>(k));
        merged.SetGroupCopy(quad, 1);
        merged.MergeGroupsToTriangleList();
        EXPECT_EQ(merged.GetGroup(0).indexSize, 4);
        EXPECT_EQ(maxIndex(merged), last);
    }
    {
        SCOPED_TRACE("weld");
        MeshBase welded(mesh);
        MeshBase piece;
        // The piece's first corner, (32768, 1, 0), coincides with the grid's last vertex and
        // should be welded to it; the other two lie one unit further on and are new.
        Build(piece, POSITION_ONLY, {static_cast<float>(columns), 1, 0, static_cast<float>(columns + 1), 1, 0,
                                     static_cast<float>(columns + 1), 0, 0},
              {{PT_LIST, {0, 1, 2}}});
        const int count = welded.GetGroup(0).count;
        // The last six indices are the two triangles of the last column, which contain the vertex
        // to be welded.
        const int starts[1] = {count - 6};
        const int ends[1] = {count};
        welded.WeldMesh(piece, starts, ends, 1, false);
        EXPECT_EQ(welded.GetVertexCount(), mesh.GetVertexCount() + 2);
        EXPECT_EQ(welded.GetGroup(0).indexSize, 4);
        const std::vector<uint32_t> indices = Indices(welded, 0);
        EXPECT_EQ(indices[indices.size() - 3], last);
        EXPECT_EQ(indices[indices.size() - 1], last + 2);
    }
    {
        SCOPED_TRACE("append and append unique");
        MeshBase appended(mesh);
        appended.AppendMesh(mesh, false);
        EXPECT_EQ(maxIndex(appended), 2 * last + 1);
        MeshBase unique(mesh);
        MeshBase shifted(mesh);
        // Lifting the copy to z = 1 leaves no vertex equal to one of the grid, so nothing is
        // shared and the top index doubles as it does for a plain append.
        for (int v = 0; v < shifted.GetVertexCount(); ++v)
            shifted.GetVertex(v)[2] = 1.0f;
        unique.AppendMeshUnique(shifted, false);
        EXPECT_EQ(maxIndex(unique), 2 * last + 1);
    }
    {
        SCOPED_TRACE("cut");
        MeshBase cut(mesh);
        const float normal[3] = {1, 0, 0};
        cut.ClipByPlane(normal, 0.5f);   // drops column 0, adds three cut vertices
        // Two vertices go and three come. The first column's two triangles share a diagonal, and
        // its cut point must be made once and used by both; a separate point for each triangle
        // would add four.
        EXPECT_EQ(cut.GetVertexCount(), mesh.GetVertexCount() + 1);
        for (int g = 0; g < cut.GetGroupCount(); ++g)
            EXPECT_EQ(cut.GetGroup(g).indexSize, 4);
        EXPECT_EQ(maxIndex(cut), last + 1);
    }
    {
        SCOPED_TRACE("clean-up");
        MeshBase cleaned(mesh);
        // The grid has no degenerate triangles, no duplicates and no unused vertices, so the three
        // steps must leave the top index and its width alone.
        cleaned.RemoveDegenerateTriangles(false);
        cleaned.QuantizeAndWeld(false);
        cleaned.RemoveUnusedVertices(false);
        EXPECT_EQ(cleaned.GetGroup(0).indexSize, 4);
        EXPECT_EQ(maxIndex(cleaned), last);
    }
    {
        SCOPED_TRACE("triangle list");
        std::vector<MeshTriangle> triangles;
        mesh.BuildTriangleList(triangles);
        // The last triangle of the last column ends on the last vertex, so this would reveal a
        // list built with 16-bit indices.
        EXPECT_EQ(triangles.back().v[2], last);
    }
}

TEST(MeshBase, GenericAttributesKeepSlotsAndOrder)
{
    // Two vertices, so that values can be checked on a vertex other than the first.
    MeshBase mesh;
    Build(mesh, POSITION_ONLY, {0, 0, 0, 1, 1, 1}, {});
    MeshGenericAttrib a;
    a.id = 7;
    a.name = "weights";
    const float value[4] = {1, 2, 3, 4};
    mesh.AddGenericAttrib(a, false, value);
    MeshGenericAttrib b;
    b.id = 3;
    b.name = "light";
    const float light[4] = {9, 8, 7, 6};
    mesh.AddGenericAttrib(b, true, light);
    MeshGenericAttrib c;
    c.id = 5;
    c.name = "extra";
    // Adds a second per-vertex attribute after the first has been filled, so the stored data must
    // make room without losing the earlier values. A null value pointer means zeros.
    mesh.AddGenericAttrib(c, false, nullptr);
    mesh.AddGenericAttrib(c, false, value);   // same id: nothing happens

    ASSERT_EQ(mesh.GetGenericAttribs().size(), 3u);
    EXPECT_EQ(mesh.GetGenericAttribs()[0].id, 3);
    EXPECT_EQ(mesh.GetGenericAttribs()[0].storageIndex, -2);
    // The list is sorted by id, 3, 5, 7, but storage slots keep the order of adding: id 7 came
    // first and has slot 0, id 5 has slot 1. Sorting must not renumber the slots.
    EXPECT_EQ(mesh.GetGenericAttribs()[1].storageIndex, 1);
    EXPECT_EQ(mesh.GetGenericAttribs()[2].storageIndex, 0);
    EXPECT_EQ(mesh.GetPerVertexCount(), 2);
    // The offset is in floats within a vertex's attribute data: slot 1 times four.
    EXPECT_EQ(mesh.GetGenericAttribOffset("extra"), 4);
    EXPECT_EQ(mesh.GetGenericAttribOffset("none"), -1);
    // The value given when the attribute was added is repeated for each vertex.
    EXPECT_EQ(mesh.GetGenericAttribPtr(1, 7)[2], 3.0f);
    // Still 0: the repeated call with the same id must not overwrite the stored values either.
    EXPECT_EQ(mesh.GetGenericAttribPtr(1, 5)[0], 0.0f);
    EXPECT_EQ(mesh.GetGenericAttribPtr(0, 3), nullptr);   // state-only
    EXPECT_EQ(mesh.GetStateOnlyData()[1], 8.0f);
}

TEST(MeshBase, TangentsFollowTheTextureDirection)
{
    const int layout[7] = {3, 2, 3, 0, 0, 0, 0};
    MeshBase mesh;
    // A quad in the xy plane facing +z whose s runs along +x and t along +y.
    Build(mesh, layout,
          {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1},
          {{PT_QUADS, {0, 1, 2, 3}}});
    // The mesh has no attributes yet, so this call also has to create the one with id 11 that is
    // read below.
    mesh.ComputeTangents(11, 1);
    for (int v = 0; v < 4; ++v) {
        const float* t = mesh.GetGenericAttribPtr(v, 11);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t[0], 1.0f, 1e-6f);
        EXPECT_NEAR(t[1], 0.0f, 1e-6f);
        EXPECT_NEAR(t[2], 0.0f, 1e-6f);
        // The normal crossed with the tangent, (0, 0, 1) × (1, 0, 0), gives (0, 1, 0), the
        // direction in which t runs; for this orientation the fourth float is 1.
        EXPECT_EQ(t[3], 1.0f);
    }
    EXPECT_EQ(mesh.GetGenericAttribs()[0].semantic, GAS_TANGENT);
}

TEST(MeshBase, PlanarPointTestAndPixelSize)
{
    MeshBase mesh;
    // A 10 × 10 square of two clockwise triangles (as flat meshes in pixel units are drawn).
    Build(mesh, POSITION_ONLY, {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, {{PT_LIST, {0, 1, 2, 0, 2, 3}}});
    int width = 0, height = 0;
    mesh.GetPixelSize(width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    // With y greater than x the point lies in the first triangle, on the upper left of the
    // diagonal.
    EXPECT_TRUE(mesh.ContainsPoint(2, 7));
    EXPECT_FALSE(mesh.ContainsPoint(11, 2));
}

TEST(MeshBase, RayTestsFindTheNearestFacingTriangle)
{
    MeshBase mesh;
    // Two triangles across the z axis: at z = 0 facing +z, at z = 2 facing -z.
    Build(mesh, POSITION_ONLY, {-1, -1, 0, 1, -1, 0, 0, 1, 0, -1, -1, 2, 0, 1, 2, 1, -1, 2},
          {{PT_LIST, {0, 1, 2, 3, 4, 5}}});
    const Vector3 origin(0, 0, 5);
    const Vector3 down(0, 0, -1);
    Vector3 point(0, 0, 0), normal(0, 0, 0);
    float t = 0;
    ASSERT_TRUE(mesh.IntersectRay(origin, down, point, t, 0.0f, 100.0f, &normal, nullptr, 0.0f));
    // From z = 5 the surface at z = 2 is 3 away and the one at z = 0 is 5 away. The nearer
    // triangle comes second in the list, so a search that stopped at the first hit would fail
    // here.
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_FLOAT_EQ(normal.z, -1.0f);
    // Facing (0, 0, 1) with limit 0 skips the back-facing triangle at z = 2.
    const Vector3 facing(0, 0, 1);
    ASSERT_TRUE(mesh.IntersectRay(origin, down, point, t, 0.0f, 100.0f, &normal, &facing, 0.0f));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FLOAT_EQ(point.z, 0.0f);
    // A ray at x = 5, y = 5 passes beside both triangles; the pointers for normal and facing may
    // be null.
    EXPECT_FALSE(mesh.IntersectRay(Vector3(5, 5, 5), down, point, t, 0.0f, 100.0f, nullptr, nullptr, 0.0f));

    // The translation sits in the last four values, so this moves the mesh by 10 along x. The box
    // has to follow: its lower bound goes from -1 to 9.
    Matrix4 shift(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1);
    mesh.Transform(shift);
    EXPECT_EQ(mesh.GetBoxMin()[0], 9.0f);
}
