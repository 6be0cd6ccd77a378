#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bsptest;

namespace {

// Decal meshes are made through an installed mesh manager; the pairs' meshes are released at the end.
class BSPDecal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneResources resources;
        resources.meshes = &m_manager;
        SceneResources::Install(&resources);
    }
    void TearDown() override
    {
        for (BSPDecalPair& pair : pairs)
            if (pair.mesh)
                m_manager.ReleaseMesh(pair.mesh, true);
        SceneResources::Install(nullptr);
    }

    // A solid slab -50..50 x -50..50 x -10..0 of type 1.
    void BuildSlab()
    {
        std::vector<BSPBuildPolygon> faces;
        AddBoxFaces(tree, Vector3(-50, -50, -10), Vector3(50, 50, 0), true, faces);
        tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
        const_cast<BSPNode*>(FindLeaf(tree, Vector3(0, 0, -5)))->type = 1;
    }

    const MeshBase& OnlyMesh() const
    {
        EXPECT_EQ(pairs.size(), 1u);
        EXPECT_NE(pairs.at(0).mesh, nullptr);
        return *pairs.at(0).mesh;
    }

    MeshManager m_manager;
    BSPTree tree;
    std::vector<BSPDecalPair> pairs;
};

Vector3 Position(const MeshBase& mesh, int i)
{
    const float* v = mesh.GetVertex(i);
    return Vector3(v[0], v[1], v[2]);
}

Vector3 Normal(const MeshBase& mesh, int i)
{
    const float* v = mesh.GetVertex(i) + mesh.GetComponentOffset(VC_NORMAL);
    return Vector3(v[0], v[1], v[2]);
}

} // namespace

TEST_F(BSPDecal, StraightDownGivesOneQuadOnTheFloor)
{
    BuildSlab();
    // The centre must lie within the larger size of a plane for the walk to cross it.
    tree.AddDecal(pairs, Vector3(0, 0, 5), Vector3(0, 0, -1), 2, 1, 2, false, nullptr);
    EXPECT_TRUE(pairs.empty());
    tree.AddDecal(pairs, Vector3(0, 0, 3), Vector3(0, 0, -1), 2, 1, 2, false, nullptr);
    const MeshBase& mesh = OnlyMesh();
    EXPECT_EQ(pairs[0].object, nullptr);
    EXPECT_EQ(mesh.GetName(), "Decal");
    EXPECT_EQ(mesh.GetFloatsPerVertex(), 5);
    EXPECT_EQ(mesh.GetVertexTypeCount(VC_TEX0), 2);
    EXPECT_EQ(mesh.GetVertexTypeCount(VC_NORMAL), 0);
    ASSERT_EQ(mesh.GetVertexCount(), 4);
    // Scaled to 4 x 2, laid on z = 0 and lifted by one direction vector; the side faces, parallel
    // to the direction, get nothing.
    const float expected[4][5] = {{-2, -1, 1, 0, 0}, {2, -1, 1, 1, 0}, {2, 1, 1, 1, 1}, {-2, 1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(mesh.GetVertex(i)[k], expected[i][k]) << i << ' ' << k;
    ASSERT_EQ(mesh.GetGroupCount(), 1);
    const PrimitiveGroup& group = mesh.GetGroup(0);
    EXPECT_EQ(group.type, PT_LIST);
    EXPECT_EQ(group.indexSize, 2);
    ASSERT_EQ(group.count, 6);
    const uint32_t fan[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(group.GetIndex(i), fan[i]);
}

TEST_F(BSPDecal, ASecondCallAppendsToTheSameMesh)
{
    BuildSlab();
    tree.AddDecal(pairs, Vector3(0, 0, 1), Vector3(0, 0, -1), 4, 2, 1, false, nullptr);
    tree.AddDecal(pairs, Vector3(0, 0, 1), Vector3(0, 0, -1), 4, 2, 1, false, nullptr);
    // The same quad again shares every vertex.
    EXPECT_EQ(OnlyMesh().GetVertexCount(), 4);
    EXPECT_EQ(OnlyMesh().GetGroup(0).count, 12);
    tree.AddDecal(pairs, Vector3(10, 0, 1), Vector3(0, 0, -1), 4, 2, 1, false, nullptr);
    EXPECT_EQ(OnlyMesh().GetVertexCount(), 8);
    EXPECT_EQ(OnlyMesh().GetGroup(0).count, 18);
    EXPECT_EQ(m_manager.GetMeshCount(), 1);   // the appended pieces' own meshes are gone
}

TEST_F(BSPDecal, OnACornerTwoFacesGetAPieceEach)
{
    BuildSlab();
    const float a = std::sqrt(0.5f);
    const Vector3 direction(-a, 0, -a);
    // The centre looks along the direction straight at the slab's edge x = 50, z = 0.
    tree.AddDecal(pairs, Vector3(53.5f, 0, 3.5f), direction, 4, 2, 1, true, nullptr);
    const MeshBase& mesh = OnlyMesh();
    EXPECT_EQ(mesh.GetVertexTypeCount(VC_NORMAL), 3);
    ASSERT_EQ(mesh.GetVertexCount(), 8);
    EXPECT_EQ(mesh.GetGroup(0).count, 12);
    int top = 0, side = 0;
    for (int i = 0; i < mesh.GetVertexCount(); ++i) {
        const Vector3 p = Position(mesh, i);
        const Vector3 n = Normal(mesh, i);
        EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-5f);
        if (n.z > 0.99f) {
            // On the top face, cut at its edge, lifted by one direction vector.
            ++top;
            EXPECT_NEAR(p.z, a, 1e-4f);
            EXPECT_GE(p.x, 50.0f - 2.0f * 1.4143f + a - 1e-3f);
            EXPECT_LE(p.x, 50.0f + a + 1e-4f);
        } else {
            ASSERT_GT(n.x, 0.99f);
            ++side;
            EXPECT_NEAR(p.x, 50.0f + a, 1e-4f);
            EXPECT_GE(p.z, -2.0f * 1.4143f + a - 1e-3f);
            EXPECT_LE(p.z, a + 1e-4f);
        }
    }
    EXPECT_EQ(top, 4);
    EXPECT_EQ(side, 4);
}

TEST_F(BSPDecal, OnASlopeTheQuadFollowsTheFace)
{
    // A wedge whose slope rises from x = 0 to z = 10 at x = 20.
    const Vector3 A(0, 0, 0), B(20, 0, 0), C(20, 10, 0), D(0, 10, 0), E(20, 0, 10), F(20, 10, 10);
    std::vector<BSPBuildPolygon> faces = {MakePolygon(tree, {A, D, C, B}), MakePolygon(tree, {B, C, F, E}),
                                          MakePolygon(tree, {A, E, F, D}), MakePolygon(tree, {A, B, E}),
                                          MakePolygon(tree, {D, F, C})};
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    const_cast<BSPNode*>(FindLeaf(tree, Vector3(15, 5, 2)))->type = 1;

    tree.AddDecal(pairs, Vector3(10, 5, 7), Vector3(0, 0, -1), 4, 2, 1, true, nullptr);
    const MeshBase& mesh = OnlyMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 4);
    const float inv = 1.0f / std::sqrt(5.0f);
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = Position(mesh, i);
        const float* v = mesh.GetVertex(i);
        EXPECT_NEAR(p.z, p.x / 2 + 1, 1e-4f);
        EXPECT_NEAR(v[3], (p.x - 8) / 4, 1e-5f);
        EXPECT_NEAR(v[4], (p.y - 4) / 2, 1e-5f);
        const Vector3 n = Normal(mesh, i);
        EXPECT_NEAR(n.x, -inv, 1e-5f);
        EXPECT_NEAR(n.y, 0.0f, 1e-6f);
        EXPECT_NEAR(n.z, 2 * inv, 1e-5f);
    }
}

TEST_F(BSPDecal, NothingInsideGivesNothing)
{
    BuildSlab();
    // Too far from every solid cell to reach one: the list stays empty.
    tree.AddDecal(pairs, Vector3(1000, 0, 5), Vector3(0, 0, -1), 4, 2, 1, false, nullptr);
    EXPECT_TRUE(pairs.empty());
    // Reaching the solid cell, but beside its top face: a pair without a mesh.
    tree.AddDecal(pairs, Vector3(62, 0, 1), Vector3(0, 0, -1), 20, 2, 1, false, nullptr);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].mesh, nullptr);
    EXPECT_EQ(m_manager.GetMeshCount(), 0);
    // A width of 0 still walks with the height; its quad has no area.
    tree.AddDecal(pairs, Vector3(0, 0, 3), Vector3(0, 0, -1), 0, 4, 1, false, nullptr);
    ASSERT_EQ(pairs.size(), 1u);
    ASSERT_NE(pairs[0].mesh, nullptr);
    for (int i = 0; i < pairs[0].mesh->GetVertexCount(); ++i)
        EXPECT_EQ(Position(*pairs[0].mesh, i).x, 0.0f);
}

TEST_F(BSPDecal, EachObjectGetsItsOwnMeshAndDisabledOnesNone)
{
    // Two boxes apart: x 0..10 of object a (type 1), x 20..30 of object b (type 2).
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(tree, Vector3(0, 0, 0), Vector3(10, 10, 10), true, faces);
    AddBoxFaces(tree, Vector3(20, 0, 0), Vector3(30, 10, 10), true, faces);
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    const_cast<BSPNode*>(FindLeaf(tree, Vector3(5, 5, 5)))->type = 1;
    const_cast<BSPNode*>(FindLeaf(tree, Vector3(25, 5, 5)))->type = 2;
    SceneNode a, b;
    const BSPConversionEntry table[2] = {{&a, 1}, {&b, 1}};

    tree.AddDecal(pairs, Vector3(15, 5, 12), Vector3(0, 0, -1), 30, 4, 1, false, table);
    ASSERT_EQ(pairs.size(), 2u);
    for (const BSPDecalPair& pair : pairs) {
        ASSERT_NE(pair.mesh, nullptr);
        ASSERT_EQ(pair.mesh->GetVertexCount(), 4);
        const bool ofA = pair.object == &a;
        EXPECT_TRUE(ofA || pair.object == &b);
        for (int i = 0; i < 4; ++i) {
            const Vector3 p = Position(*pair.mesh, i);
            EXPECT_TRUE(ofA ? (p.x >= 0 && p.x <= 10) : (p.x >= 20 && p.x <= 30)) << p.x;
            EXPECT_FLOAT_EQ(p.z, 11.0f);
        }
    }
    EXPECT_NE(pairs[0].object, pairs[1].object);

    for (BSPDecalPair& pair : pairs)
        m_manager.ReleaseMesh(pair.mesh, true);
    pairs.clear();
    b.Disable();
    tree.AddDecal(pairs, Vector3(15, 5, 12), Vector3(0, 0, -1), 30, 4, 1, false, table);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].object, &a);
}
