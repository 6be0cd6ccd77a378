/*
 * Checks how a physics scene passes a contact query on to the edge trees of its BSP nodes and to
 * its terrain, and how it draws its collision lines. A counting query goes into one of two entry
 * points, the trees call back with face or edge contacts, and the counts show which part answered.
 * A substitute terrain records how many faces had arrived when its turn came, which gives the
 * order. The scene's node list holds plain pointers to local nodes, so the tests that fill it
 * clear it before those nodes are destroyed. The drawing test reads pixels back and needs a GL
 * context.
 */
#include "libvorrel/scene/physics/PhysicsScene.h"

#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/bsp/PhysicsQuery.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts what the trees offer; every contact is kept.
class CountingQuery : public PhysicsQuery
{
public:
    // Accepts every point at edge distance 0, so the outline of a polygon does not affect the
    // counts.
    struct Face : FaceContact
    {
        int GetPointCount() const override { return 4; }
        bool ContainsPoint(const Vector3&) const override { return true; }
        float DistanceToEdges(const Vector3&) const override { return 0.0f; }
    };

    // The tests use mode 1 to ask for faces through QueryWithTerrain and mode 0 to ask for edges
    // through QueryEdgeTrees.
    CountingQuery(int kind, const Vector3& c, float r)
    {
        mode = kind;
        center = c;
        radius = r;
    }
    std::unique_ptr<FaceContact> MakeFaceContact(const BSPPolygon&, const BSPTree&) const override
    {
        return std::make_unique<Face>();
    }
    // Returning true reports the contact as kept, but only the count survives: the object is
    // destroyed with the parameter.
    bool AddFaceContact(std::unique_ptr<FaceContact>, float) override
    {
        ++faces;
        return true;
    }
    bool AddEdgeContact(std::unique_ptr<SceneEdge>, float) override
    {
        ++edges;
        return true;
    }

    int faces = 0;
    int edges = 0;
};

// A terrain that answers first (or not) and counts its turns against the edge trees' answers.
class OrderTerrain : public PhysicsTerrain
{
public:
    // The answer decides whether the terrain collides before the edge trees or after them. The
    // method is const, so the recorded coordinates have to be mutable.
    bool Test(float x, float y) const override
    {
        testedX = x;
        testedY = y;
        return first;
    }
    void Collide(PhysicsQuery& query) override
    {
        // The cast holds only while the queries sent to this terrain are CountingQuery objects.
        facesBeforeTerrain = static_cast<CountingQuery&>(query).faces;
        ++collided;
    }
    // Keeps the scene from deleting a terrain that lives on the test's stack.
    bool IsOwnedByScene() const override { return false; }

    bool first = false;
    mutable float testedX = 0.0f;
    mutable float testedY = 0.0f;
    int collided = 0;
    // -1 means the terrain was never asked to collide, which differs from 0, asked before any face
    // arrived.
    int facesBeforeTerrain = -1;
};

// The solid cube -100..100 as an edge tree made by the scene, built from its outward faces.
BSPTree* SolidCube(const PhysicsScene& scene)
{
    // The tree passes to the caller, who must delete it.
    BSPTree* tree = scene.CreateBSPTree();
    const float s = 100.0f;
    const Vector3 c[8] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                          {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    // The corner order makes the cross product of a face's first two edges point out of the cube:
    // {0, 3, 2, 1} gives -Z.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<BSPBuildPolygon> polygons;
    for (const auto& f : faces) {
        BSPBuildPolygon polygon;
        polygon.points = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        Vector3 normal;
        float d;
        BSPTree::PlaneOfTriangle(polygon.points[0], polygon.points[1], polygon.points[2], normal, d);
        const int32_t index = tree->FindOrAddPlane(normal, d);
        polygon.plane = uint32_t(index);
        // The plane found may be stored with the opposite normal. A negative dot product shows
        // this, and the flag then keeps the polygon's own facing.
        if (tree->planes[size_t(index)].normal.Dot(normal) < 0.0f)
            polygon.plane |= BSP_PLANE_BACK;
        polygons.push_back(polygon);
    }
    tree->BuildFromPolygons(polygons.data(), int(polygons.size()), 0);
    BSPNode* node = tree->root.get();
    while (node && !node->IsLeaf()) {
        const BSPPlane& plane = tree->planes[size_t(node->plane)];
        // At the origin the plane equation reduces to d, so its sign alone picks the child: 0 for
        // the front, 1 for the back.
        node = node->children[plane.d >= 0.0f ? 0 : 1].get();   // the side of the origin
    }
    if (node)
        node->type = 1;
    // The leaf reached holds the cube's centre, and its type was set to 1 to make the inside
    // solid.
    return tree;
}

}  // namespace

TEST(PhysicsScene, MakesEdgeTreesAndReportsItselfAndItsTerrain)
{
    PhysicsScene scene;
    std::unique_ptr<BSPTree> tree(scene.CreateBSPTree());
    // The casts tell the two tree classes apart: a physics scene makes trees with edges, a plain
    // scene does not.
    EXPECT_NE(dynamic_cast<BSPTreeWithEdges*>(tree.get()), nullptr);
    UScene plain;
    std::unique_ptr<BSPTree> plainTree(plain.CreateBSPTree());
    EXPECT_EQ(dynamic_cast<BSPTreeWithEdges*>(plainTree.get()), nullptr);

    scene.GetCollisionLines().push_back(std::make_unique<CollisionLine>());
    MemoryUsageReport report;
    scene.ReportMemory(report);
    EXPECT_NE(report.Find("UScene"), nullptr);
    EXPECT_NE(report.Find("PhysicsScene"), nullptr);
    EXPECT_NE(report.Find("PhysicsTerrain"), nullptr);
    ASSERT_NE(scene.GetTerrain(), nullptr);
    EXPECT_TRUE(scene.GetTerrain()->IsOwnedByScene());
    // The scene's default terrain answers false to both tests, so it never asks to go first.
    EXPECT_FALSE(scene.GetTerrain()->Test(0, 0));
    EXPECT_FALSE(scene.GetTerrain()->TestSecond(0, 0));

    scene.ClearCollisionLines();
    scene.GetSecondList().push_back(std::make_unique<PhysicsSceneItem>());
    scene.ClearSecondList();
    EXPECT_TRUE(scene.GetCollisionLines().empty());
    EXPECT_TRUE(scene.GetSecondList().empty());
}

TEST(PhysicsScene, EachQueryRunsTheEdgeTreesOnceAndOnlyForItsMode)
{
    PhysicsScene scene;
    SceneNode node;
    // The node does not delete its tree: the test keeps it.
    std::unique_ptr<BSPTree> tree(SolidCube(scene));
    node.SetBSPTree(tree.get(), nullptr, true, 1);
    scene.GetBSPNodes().push_back(&node);

    struct Case { int mode; bool withTerrain; int faces; };
    // 0.05 inside the top face with radius 0: one face contact per run of the edge trees.
    const Case cases[] = {{1, true, 1}, {0, true, 0}, {0, false, 0}, {1, false, 0}};
    for (const Case& c : cases) {
        // The label joins both inputs: 11 is mode 1 with terrain, 10 is mode 1 without.
        SCOPED_TRACE(c.mode * 10 + c.withTerrain);
        CountingQuery query(c.mode, Vector3(0, 0, 99.95f), 0.0f);
        if (c.withTerrain)
            scene.QueryWithTerrain(query);
        else
            scene.QueryEdgeTrees(query);
        EXPECT_EQ(query.faces, c.faces);
    }
    // Mode 0 at a cube edge gives edge contacts through the plain query only.
    CountingQuery edgeQuery(0, Vector3(0, 100, 100), 0.5f);
    scene.QueryEdgeTrees(edgeQuery);
    EXPECT_GT(edgeQuery.edges, 0);
    CountingQuery ignored(0, Vector3(0, 100, 100), 0.5f);
    scene.QueryWithTerrain(ignored);
    EXPECT_EQ(ignored.edges + ignored.faces, 0);
    // The node is destroyed before the scene, so the list must not keep its address.
    scene.GetBSPNodes().clear();
}

TEST(PhysicsScene, TheTerrainAnswersBeforeOrAfterTheEdgeTrees)
{
    // A scene with a terrain of its own that it does not delete.
    struct TerrainScene : PhysicsScene
    {
        explicit TerrainScene(OrderTerrain* terrain)
        {
            // Frees the default terrain, which would otherwise leak once the pointer is replaced.
            delete m_terrain;
            m_terrain = terrain;
        }
    };
    for (bool first : {true, false}) {
        SCOPED_TRACE(first);
        OrderTerrain terrain;
        terrain.first = first;
        // The terrain is declared before the scene and so outlives it.
        TerrainScene scene(&terrain);
        SceneNode node;
        std::unique_ptr<BSPTree> tree(SolidCube(scene));
        node.SetBSPTree(tree.get(), nullptr, true, 1);
        scene.GetBSPNodes().push_back(&node);
        // X and Y differ so that swapped arguments to Test would show up.
        CountingQuery query(1, Vector3(3, 4, 99.95f), 0.0f);
        scene.QueryWithTerrain(query);
        EXPECT_EQ(query.faces, 1);
        EXPECT_EQ(terrain.collided, 1);
        EXPECT_EQ(terrain.facesBeforeTerrain, first ? 0 : 1);
        EXPECT_FLOAT_EQ(terrain.testedX, 3.0f);
        EXPECT_FLOAT_EQ(terrain.testedY, 4.0f);
        CountingQuery plain(0, Vector3(3, 4, 99.95f), 0.0f);
        scene.QueryEdgeTrees(plain);
        // Still 1: the plain query does not involve the terrain.
        EXPECT_EQ(terrain.collided, 1);
        scene.GetBSPNodes().clear();
    }
}

TEST(PhysicsScene, ASceneWithoutBSPNodesAnswersNothing)
{
    PhysicsScene scene;
    // The default terrain contributes no contacts either, so the sum of all counts stays 0.
    CountingQuery face(1, Vector3(0, 0, 0), 10.0f);
    CountingQuery edge(0, Vector3(0, 0, 0), 10.0f);
    scene.QueryWithTerrain(face);
    scene.QueryEdgeTrees(edge);
    EXPECT_EQ(face.faces + face.edges + edge.faces + edge.edges, 0);
}

TEST(PhysicsScene, CollisionLinesAreDrawnUnlitAndTheStateIsRestored)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    PhysicsScene scene;
    // Both starting states are tried, so drawing code that merely switched lighting and texturing
    // on or off at the end would fail one of them.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        gltest::BeginFrame();
        if (enabled) {
            glEnable(GL_LIGHTING);
            glEnable(GL_TEXTURE_2D);
        }
        scene.DrawCollisionLines();   // an empty list draws nothing and still restores
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), enabled ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), enabled ? GL_TRUE : GL_FALSE);
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
    }

    // A contact line is pushed 2.5 along its normal, another 5.0, in their two colours.
    auto contact = std::make_unique<CollisionLine>();
    // The push of 2.5 brings the line to y = 0.0078, which is (0.0078 + 1) * 32 = 32.25, a quarter
    // of a pixel inside row 32 instead of on its border.
    contact->start = Vector3(-0.9f, -2.5f + 0.5f / 64.0f, 0.0f);
    contact->delta = Vector3(1.8f, 0.0f, 0.0f);
    contact->normal = Vector3(0.0f, 1.0f, 0.0f);
    contact->contact = true;
    auto other = std::make_unique<CollisionLine>();
    // The push of 5.0 brings this one to y = -0.492, which is 16.25 and so row 16. With the other
    // line's distance it would land outside the view.
    other->start = Vector3(-0.9f, -5.0f - 0.5f + 0.5f / 64.0f, 0.0f);
    other->delta = Vector3(1.8f, 0.0f, 0.0f);
    other->normal = Vector3(0.0f, 1.0f, 0.0f);
    scene.GetCollisionLines().push_back(std::move(contact));
    scene.GetCollisionLines().push_back(std::move(other));
    gltest::BeginFrame();
    scene.DrawCollisionLines();
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    // y = 0 is the row 32, y = -0.5 the row 16.
    // Colour channels within one step of rounding.
    auto expectColour = [&](int y, float r, float g, float b) {
        // Column 32 is near the middle, well inside lines that run from -0.9 to 0.9. Red sits in
        // the top byte of the packed pixel.
        const uint32_t p = gltest::PixelAt(pixels, 32, y);
        EXPECT_NEAR(float((p >> 24) & 0xFF), r * 255.0f, 1.0f);
        EXPECT_NEAR(float((p >> 16) & 0xFF), g * 255.0f, 1.0f);
        EXPECT_NEAR(float((p >> 8) & 0xFF), b * 255.0f, 1.0f);
    };
    expectColour(32, 0.0f, 0.9f, 0.3f);
    expectColour(16, 0.7f, 0.0f, 1.0f);
    // No line reaches row 48, so it must still show the black background.
    expectColour(48, 0.0f, 0.0f, 0.0f);
}
