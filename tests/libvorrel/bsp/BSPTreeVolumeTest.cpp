#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace bsptest;

namespace {

struct Tri
{
    Vector3 a, b, c;
};

// A slab -50..50 x -50..50 x -10..0 built from its faces, and one optimized mesh holding the given
// triangles; each triangle is a surface of its own at the leaf holding its centroid, or at the root.
struct SurfaceScene
{
    BSPTree tree;
    MeshBase mesh;
    std::vector<OptimizedMeshEntry> meshes;

    explicit SurfaceScene(const std::vector<Tri>& triangles, const std::vector<bool>& atRoot = {})
    {
        std::vector<BSPBuildPolygon> faces;
        AddBoxFaces(tree, Vector3(-50, -50, -10), Vector3(50, 50, 0), true, faces);
        tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
        const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
        mesh.SetVertexType(layout);
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        group.Resize(int(triangles.size() * 3));
        for (size_t t = 0; t < triangles.size(); ++t) {
            const Vector3 corners[3] = {triangles[t].a, triangles[t].b, triangles[t].c};
            for (int k = 0; k < 3; ++k) {
                const float v[3] = {corners[k].x, corners[k].y, corners[k].z};
                group.SetIndex(int(t * 3 + size_t(k)), uint32_t(mesh.GetVertexCount()));
                mesh.AppendVertex(v);
            }
            const Vector3 centroid((corners[0].x + corners[1].x + corners[2].x) / 3,
                                   (corners[0].y + corners[1].y + corners[2].y) / 3,
                                   (corners[0].z + corners[1].z + corners[2].z) / 3);
            BSPNode* node = t < atRoot.size() && atRoot[t] ? tree.root.get()
                                                           : const_cast<BSPNode*>(FindLeaf(tree, centroid));
            BSPSurface surface;
            surface.mesh = 0;
            surface.firstIndex = uint32_t(t * 3) | BSPSurface::CLASS_FLAG;
            surface.indexCount = 3;
            node->surfaces.push_back(std::move(surface));
        }
        mesh.SetGroupMove(group, 0);
        OptimizedMeshEntry entry;
        entry.mesh = &mesh;
        meshes.push_back(std::move(entry));
    }
};

// The triangle numbers of the hits, sorted; a triangle hit twice shows twice.
std::vector<int> HitTriangles(const std::vector<BSPTriangleHit>& hits)
{
    std::vector<int> out;
    for (const BSPTriangleHit& hit : hits) {
        EXPECT_EQ(hit.mesh, 0);
        EXPECT_EQ(hit.firstIndex % 3, 0);
        out.push_back(hit.firstIndex / 3);
    }
    std::sort(out.begin(), out.end());
    return out;
}

Tri Flat(float x, float y, float z, float size)
{
    return Tri{Vector3(x, y, z), Vector3(x + size, y, z), Vector3(x, y + size, z)};
}

} // namespace

TEST(BSPTreeVolume, SweptTriangleCollectsWhatLiesAheadOnce)
{
    // The query is a triangle on the slab's top face swept up towards a light.
    const std::vector<Tri> triangles = {
        Flat(0, 0, 0, 10),         // 0: contains the face itself
        Flat(1, 1, 5, 2),          // 1: just above
        Flat(-20, -20, 900, 60),   // 2: far above, larger than the face
        Flat(30, 30, 5, 5),        // 3: above but beside the sweep
        Flat(1, 1, -5, 2),         // 4: behind the start face, inside the slab
        Flat(2, 2, 20, 3),         // 5: above, kept at the root node
        Tri{Vector3(-5, 3, 3), Vector3(5, 3, 3), Vector3(0, 3, 8)},   // 6: upright, crossing the sweep
        Flat(7, 7, 5, 2),          // 7: above the square's far corner, off the triangle's diagonal
    };
    SurfaceScene scene(triangles, {false, false, false, false, false, true});
    const Vector3 face[3] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 10, 0)};
    std::vector<BSPTriangleHit> hits;
    EXPECT_TRUE(scene.tree.CollectSweptTriangle(face, 0.005f, Vector3(0, 0, 1), scene.meshes, hits));
    EXPECT_EQ(HitTriangles(hits), (std::vector<int>{1, 2, 5, 6}));

    // A slanted sweep reaches what stands ahead along it and leaves what stood straight above.
    hits.clear();
    const std::vector<Tri> slanted = {Flat(41, 1, 40, 3), Flat(1, 1, 40, 3)};
    SurfaceScene slantScene(slanted);
    EXPECT_TRUE(slantScene.tree.CollectSweptTriangle(face, 0.005f, Vector3(1, 0, 1), slantScene.meshes, hits));
    EXPECT_EQ(HitTriangles(hits), (std::vector<int>{0}));

    // Nothing ahead: false and nothing appended.
    hits.clear();
    SurfaceScene below({Flat(1, 1, -5, 2)});
    EXPECT_FALSE(below.tree.CollectSweptTriangle(face, 0.005f, Vector3(0, 0, 1), below.meshes, hits));
    EXPECT_TRUE(hits.empty());
}

TEST(BSPTreeVolume, SweptTriangleAppendsToTheCallersList)
{
    SurfaceScene scene({Flat(1, 1, 5, 2)});
    const Vector3 face[3] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 10, 0)};
    std::vector<BSPTriangleHit> hits(1, BSPTriangleHit{7, 9});
    EXPECT_TRUE(scene.tree.CollectSweptTriangle(face, 0.0f, Vector3(0, 0, 1), scene.meshes, hits));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].mesh, 7);
    EXPECT_EQ(hits[1].firstIndex, 0);   // the class flag of the surface's first index is cleared
}

TEST(BSPTreeVolume, TetrahedronCollectsTrianglesInsideAndSkipsTouchingOnes)
{
    const std::vector<Tri> triangles = {
        Flat(1, 1, 1, 1),            // 0: inside
        Flat(-10, -10, 2, 40),       // 1: cuts through it
        Flat(20, 20, 1, 2),          // 2: beside it
        Flat(-5, -5, 10, 30),        // 3: touches only the apex plane z = 10
        Flat(1, 1, -3, 2),           // 4: below, in the slab
    };
    SurfaceScene scene(triangles);
    const Vector3 tet[4] = {Vector3(0, 0, 0.5f), Vector3(10, 0, 0.5f), Vector3(0, 10, 0.5f), Vector3(2, 2, 10)};
    std::vector<BSPTriangleHit> hits;
    EXPECT_TRUE(scene.tree.CollectTetrahedron(tet, scene.meshes, hits));
    EXPECT_EQ(HitTriangles(hits), (std::vector<int>{0, 1}));
}

TEST(BSPTreeVolume, VolumeOnANodePlaneReachesBothChildren)
{
    // The same upright triangle, crossing the slab's top plane, stored once above and once below it.
    const Tri crossing{Vector3(1, 1, -1), Vector3(3, 1, 1), Vector3(1, 3, 1)};
    SurfaceScene scene({crossing, crossing});
    BSPNode* above = const_cast<BSPNode*>(FindLeaf(scene.tree, Vector3(1.5f, 1.5f, 0.5f)));
    BSPNode* inside = const_cast<BSPNode*>(FindLeaf(scene.tree, Vector3(1.5f, 1.5f, -0.5f)));
    ASSERT_NE(above, inside);
    for (BSPNode* leaf : {above, inside})
        leaf->surfaces.clear();
    BSPSurface first;
    first.mesh = 0;
    first.indexCount = 3;
    above->surfaces.push_back(std::move(first));
    BSPSurface second;
    second.mesh = 0;
    second.firstIndex = 3;
    second.indexCount = 3;
    inside->surfaces.push_back(std::move(second));

    struct Case
    {
        float apexZ;
        std::vector<int> expected;
    };
    // Within 0.0005 of the plane: both sides; clearly above it: only the front side.
    const Case cases[] = {{0.0003f, {0, 1}}, {0.01f, {0}}};
    for (const Case& c : cases) {
        const Vector3 tet[4] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 10, 0), Vector3(3, 3, c.apexZ)};
        std::vector<BSPTriangleHit> hits;
        scene.tree.CollectTetrahedron(tet, scene.meshes, hits);
        EXPECT_EQ(HitTriangles(hits), c.expected) << c.apexZ;
    }
}

TEST(BSPTreeVolume, SurfacesWithoutAMeshOrWithBrokenIndicesAreSkipped)
{
    SurfaceScene scene({Flat(1, 1, 5, 2)});
    BSPNode* leaf = const_cast<BSPNode*>(FindLeaf(scene.tree, Vector3(1.5f, 1.5f, 5)));
    BSPSurface object;                       // an object record
    leaf->surfaces.push_back(std::move(object));
    BSPSurface past;                         // indices past the mesh's index buffer
    past.mesh = 0;
    past.firstIndex = 3;
    past.indexCount = 3;
    leaf->surfaces.push_back(std::move(past));
    BSPSurface own;                          // its own buffer, pointing past the vertices
    own.mesh = 0;
    own.indexCount = 3;
    own.ownIndices = std::make_unique<BSPIndexBuffer>(2, 3);
    own.ownIndices->Set(0, 0);
    own.ownIndices->Set(1, 1);
    own.ownIndices->Set(2, 99);
    leaf->surfaces.push_back(std::move(own));
    BSPSurface otherMesh;
    otherMesh.mesh = 5;
    otherMesh.indexCount = 3;
    leaf->surfaces.push_back(std::move(otherMesh));

    const Vector3 face[3] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 10, 0)};
    std::vector<BSPTriangleHit> hits;
    EXPECT_TRUE(scene.tree.CollectSweptTriangle(face, 0.005f, Vector3(0, 0, 1), scene.meshes, hits));
    EXPECT_EQ(HitTriangles(hits), (std::vector<int>{0}));

    BSPTree empty;
    EXPECT_FALSE(empty.CollectSweptTriangle(face, 0.0f, Vector3(0, 0, 1), scene.meshes, hits));
    const Vector3 tet[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    EXPECT_FALSE(empty.CollectTetrahedron(tet, scene.meshes, hits));
}

namespace {

// Two boxes side by side along x: a (0..10) and b (10..20, y and z within bLo..bHi), built together.
struct TwoBoxes
{
    BSPTree tree;
    BSPNode* a = nullptr;
    BSPNode* b = nullptr;
    uint32_t wall = 0;   // the plane word of a's face on the shared wall

    TwoBoxes(float bLo, float bHi)
    {
        std::vector<BSPBuildPolygon> faces;
        AddBoxFaces(tree, Vector3(0, 0, 0), Vector3(10, 10, 10), true, faces);
        wall = faces[3].plane;
        AddBoxFaces(tree, Vector3(10, bLo, bLo), Vector3(20, bHi, bHi), true, faces);
        tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
        a = const_cast<BSPNode*>(FindLeaf(tree, Vector3(5, 5, 5)));
        b = const_cast<BSPNode*>(FindLeaf(tree, Vector3(15, 5, 5)));
        // The build may cut a box into several cells: each takes its box's type.
        std::vector<const BSPNode*> leaves;
        CollectLeaves(tree.root.get(), leaves);
        for (const BSPNode* leaf : leaves) {
            const Vector3 c = CellCentroid(tree, *leaf);
            const bool inA = c.x > 0 && c.x < 10 && c.y > 0 && c.y < 10 && c.z > 0 && c.z < 10;
            const bool inB = c.x > 10 && c.x < 20 && c.y > bLo && c.y < bHi && c.z > bLo && c.z < bHi;
            const_cast<BSPNode*>(leaf)->type = inA ? 1 : inB ? 2 : 0;
        }
        // The cell lies behind the plane when the stored normal looks out of it, along +x.
        const uint32_t index = wall & BSP_PLANE_INDEX_MASK;
        wall = index | (tree.GetPlane(index).normal.x > 0.0f ? BSP_PLANE_BACK : 0u);
    }
};

double PolygonArea(const std::vector<Vector3>& points)
{
    Vector3 sum(0, 0, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        Vector3 c;
        points[i].Cross(points[(i + 1) % points.size()], c);
        sum.Set(sum.x + c.x, sum.y + c.y, sum.z + c.z);
    }
    return 0.5 * std::sqrt(double(sum.Dot(sum)));
}

} // namespace

TEST(BSPTreeVolume, EqualOppositeFacesGiveOneContactPolygon)
{
    TwoBoxes boxes(0, 10);
    ASSERT_NE(boxes.a, boxes.b);
    boxes.a->planeMaterials.insert(boxes.a->planeMaterials.begin(),
                                   BSPPlaneMaterial{boxes.wall & BSP_PLANE_INDEX_MASK, 7});
    const BSPConversionEntry table[2] = {{nullptr, 1}, {nullptr, 2}};
    std::vector<BSPContactPolygon> contacts;
    boxes.tree.FindContactPolygons(boxes.tree.root.get(), contacts, table);
    ASSERT_EQ(contacts.size(), 1u);
    const BSPContactPolygon& c = contacts[0];
    EXPECT_EQ(uint32_t(c.planeWord), boxes.wall);
    EXPECT_EQ(c.leafType, 1);
    EXPECT_EQ(c.material, 7);
    ASSERT_EQ(c.points.size(), 4u);
    for (const Vector3& p : c.points) {
        EXPECT_EQ(p.x, 10.0f);
        EXPECT_TRUE(p.y == 0.0f || p.y == 10.0f);
        EXPECT_TRUE(p.z == 0.0f || p.z == 10.0f);
    }
    EXPECT_NEAR(PolygonArea(c.points), 100.0, 1e-3);

    // Without a conversion table nothing is found; kinds the other way round find nothing either.
    contacts.clear();
    boxes.tree.FindContactPolygons(boxes.tree.root.get(), contacts, nullptr);
    EXPECT_TRUE(contacts.empty());
    const BSPConversionEntry swapped[2] = {{nullptr, 2}, {nullptr, 2}};
    boxes.tree.FindContactPolygons(boxes.tree.root.get(), contacts, swapped);
    EXPECT_TRUE(contacts.empty());
}

TEST(BSPTreeVolume, ContactPolygonsCoverOnlyTheSharedPart)
{
    // b's face on the wall is the square 2..8: the contacts are a's wall inside it, with no material.
    TwoBoxes boxes(2, 8);
    const BSPConversionEntry table[2] = {{nullptr, 1}, {nullptr, 2}};
    std::vector<BSPContactPolygon> contacts;
    boxes.tree.FindContactPolygons(boxes.tree.root.get(), contacts, table);
    ASSERT_FALSE(contacts.empty());
    double area = 0.0;
    for (const BSPContactPolygon& c : contacts) {
        EXPECT_EQ(c.leafType, 1);
        EXPECT_EQ(c.material, -1);
        for (const Vector3& p : c.points) {
            EXPECT_NEAR(p.x, 10.0f, 1e-4f);
            EXPECT_GE(p.y, 2.0f - 1e-4f);
            EXPECT_LE(p.y, 8.0f + 1e-4f);
            EXPECT_GE(p.z, 2.0f - 1e-4f);
            EXPECT_LE(p.z, 8.0f + 1e-4f);
        }
        area += PolygonArea(c.points);
    }
    EXPECT_NEAR(area, 36.0, 1e-3);
}
