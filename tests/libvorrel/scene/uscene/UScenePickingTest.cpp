// The game's segment queries over the scene's BSP nodes (the nearest hit whatever the list order, the
// hidden-node mode, the material filter) and the hole cut: a notch carved through a wall with the
// hole model's faces stored as its rim.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m = MATRIX4_IDENTITY;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

// Two walls along x: cube trees at x = 0 and x = 400 (each +-100), registered in the order given.
class Walls : public testing::Test
{
protected:
    void AddWalls(bool nearFirst)
    {
        TearDown();
        scene = std::make_unique<UScene>();
        const Matrix4 farPlace = Translation(400, 0, 0);
        nearWall = scene->GetSceneRoot()->AddChild(new SceneNode, nullptr);
        farWall = scene->GetSceneRoot()->AddChild(new SceneNode, &farPlace);
        if (nearFirst) {
            nearWall->SetBSPTree(nearTree.get(), nullptr, false, 1);
            farWall->SetBSPTree(farTree.get(), nullptr, false, 1);
        } else {
            farWall->SetBSPTree(farTree.get(), nullptr, false, 1);
            nearWall->SetBSPTree(nearTree.get(), nullptr, false, 1);
        }
    }
    void TearDown() override
    {
        if (nearWall)
            nearWall->SetBSPTree(nullptr, nullptr, false, 0);
        if (farWall)
            farWall->SetBSPTree(nullptr, nullptr, false, 0);
        nearWall = farWall = nullptr;
        scene.reset();
    }

    std::unique_ptr<BSPTree> nearTree = bsptest::CubeTree();
    std::unique_ptr<BSPTree> farTree = bsptest::CubeTree();
    std::unique_ptr<UScene> scene;
    SceneNode* nearWall = nullptr;
    SceneNode* farWall = nullptr;
};

}   // namespace

TEST_F(Walls, TheNearerWallAnswersInEitherListOrder)
{
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        AddWalls(nearFirst);
        ASSERT_EQ(scene->GetBSPNodes().size(), 2u);

        // From the far side toward the near wall: the far wall is met first at x = 500.
        Vector3 point(-1, -1, -1);
        int flags = 99;
        EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(900, 0, 0), Vector3(-300, 0, 0), &point, &flags), farWall);
        EXPECT_NEAR(point.x, 500.0f, 1e-3f);
        EXPECT_NE(flags, -1);
        // From the near side: the near wall at x = -100.
        EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(-300, 0, 0), Vector3(900, 0, 0), &point, &flags), nearWall);
        EXPECT_NEAR(point.x, -100.0f, 1e-3f);
        // Between the walls going up: nothing, flags -1.
        EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(200, 0, -300), Vector3(200, 0, 300), &point, &flags),
                  nullptr);
        EXPECT_EQ(flags, -1);
    }
}

TEST_F(Walls, HiddenWallsAnswerOnlyTheListWalkThatAsksForThem)
{
    AddWalls(true);
    nearWall->Hide();
    Vector3 point;
    Vector3 normal;
    int flags = 0;
    EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(-300, 0, 0), Vector3(900, 0, 0), &point, &flags), farWall);
    EXPECT_NEAR(point.x, 300.0f, 1e-3f);
    EXPECT_EQ(scene->IntersectSegmentList(Vector3(-300, 0, 0), Vector3(900, 0, 0), &point, &normal, &flags, 1),
              nearWall);
    EXPECT_NEAR(point.x, -100.0f, 1e-3f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);   // the scratch slot holds the surface normal
}

TEST_F(Walls, FilteredMaterialsLetTheSegmentPass)
{
    AddWalls(true);
    Vector3 point;
    int flags = 0;
    ASSERT_EQ(scene->QueryObjects(Vector3(-300, 0, 0), Vector3(900, 0, 0), &point, &flags, {}, 0), nearWall);
    const int material = flags;
    // The same walk with the walls' surface material filtered out meets nothing.
    EXPECT_EQ(scene->QueryObjects(Vector3(-300, 0, 0), Vector3(900, 0, 0), &point, &flags, {material}, 0), nullptr);
    EXPECT_EQ(flags, -1);
    EXPECT_EQ(scene->QueryObjects(Vector3(-300, 0, 0), Vector3(900, 0, 0), &point, &flags, {material + 1}, 0),
              nearWall);
}

TEST(UScenePicking, NoCameraGivesNoPickSegment)
{
    UScene scene;
    Vector3 start(1, 2, 3);
    Vector3 end(4, 5, 6);
    EXPECT_FALSE(scene.GetPickSegment(0.5f, 0.5f, &start, &end));
    EXPECT_EQ(start.x, 1.0f);
}

namespace {

// A closed box model of triangle lists, the rim a hole leaves.
std::string BoxModelText(float h)
{
    const std::string n = std::to_string(h);
    const std::string m = std::to_string(-h);
    const std::string corners[8] = {m + " " + m + " " + m, n + " " + m + " " + m, n + " " + n + " " + m,
                                    m + " " + n + " " + m, m + " " + m + " " + n, n + " " + m + " " + n,
                                    n + " " + n + " " + n, m + " " + n + " " + n};
    std::string text = "#!TXT#MODEL#\nMODEL \"hole\"\nEXPORT_VERSION 4\nMATERIAL_LIST\n"
                       "  MATERIAL 0 \"rim\" TWO_SIDED END_OF_MATERIAL\nEND_OF_MATERIAL_LIST\n"
                       "MATERIAL_TABLE\n  MESH 0 USES 0\nEND_OF_MATERIAL_TABLE\n"
                       "MESH \"box\"\nFIXED_VERTEX_ATTRIBS 1 3\nVERTS 8\n";
    for (const std::string& c : corners)
        text += c + "\n";
    text += "PRIMITIVE_GEOMETRY_GROUPS 1\nGROUP 0 TYPE_LIST\nCOUNT 36\n"
            "0 2 1 0 3 2 4 5 6 4 6 7 0 1 5 0 5 4 1 2 6 1 6 5 2 3 7 2 7 6 3 0 4 3 4 7\n"
            "END_OF_GROUP 0\nEND_OF_MESH \"box\"\nEND_OF_MODEL\n";
    return text;
}

}   // namespace

TEST(UScenePicking, AHoleCutsATunnelThroughAWallAndStoresItsRim)
{
    SceneWorld world;
    world.archive.Write("hole.txt", BoxModelText(100));
    BasicModelBase* model = world.models.Load("hole.txt", true);
    ASSERT_NE(model, nullptr);

    std::unique_ptr<BSPTree> wallTree = bsptest::CubeTree();
    auto scene = std::make_unique<UScene>();
    scene->GrowBuckets(1);
    SceneNode* wall = scene->GetSceneRoot()->AddChild(new SceneNode, nullptr);
    auto* table = new BSPConversionEntry[1];
    table[0].object = wall;
    table[0].kind = 2;
    wall->SetBSPTree(wallTree.get(), table, true, 1);

    // Before: a segment along x through the centre meets the wall.
    Vector3 point;
    int flags = 0;
    EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(-300, 0, 0), Vector3(300, 0, 0), &point, &flags), wall);

    // A notch through the whole thickness: the hole cube over the wall's top half.
    const Matrix4 notch = Translation(0, 0, 150);
    std::unique_ptr<BSPTree> holeTree = bsptest::CubeTree();
    Vector3 centre(0, 0, 0);
    const int faces = scene->CutHole(model, 4, 2, holeTree.get(), wall, &notch, &centre);
    EXPECT_GT(faces, 0);
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_EQ(wallTree->PointType(wallTree->root.get(), Vector3(0, 0, 75), nullptr), 0);    // cut away
    EXPECT_EQ(wallTree->PointType(wallTree->root.get(), Vector3(0, 0, 0), nullptr), 1);     // below: kept
    EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(-300, 0, 75), Vector3(300, 0, 75), &point, &flags), nullptr);
    EXPECT_EQ(scene->IntersectSegmentObjects(Vector3(-300, 0, 0), Vector3(300, 0, 0), &point, &flags), wall);

    // A cut that meets no wall stores nothing; no tree cuts nothing.
    const Matrix4 away = Translation(5000, 0, 0);
    std::unique_ptr<BSPTree> farHole = bsptest::CubeTree();
    EXPECT_EQ(scene->CutHole(model, 4, 2, farHole.get(), wall, &away, nullptr), 0);
    EXPECT_EQ(scene->CutHole(model, 4, 2, nullptr, wall, &away, nullptr), 0);

    scene.reset();
    world.models.ReleaseModel(model, true);
}
