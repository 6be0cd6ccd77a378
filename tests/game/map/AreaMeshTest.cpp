// The area mesh on a real Mesa context: an area's squares shown on the ground of a tactical scene,
// drawn through the scene as the player sees them.

#include "game/map/areas/CAreasMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

namespace {

class AreaMesh : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        MakeScene();
    }
};

// Ground at z 0, and a block 70 higher from x 190 on. Four squares along x: the last one's far
// corners lie on the block, so it shows nothing; the others show green where their centres project.
TEST_F(AreaMesh, SquaresAreDrawnGreenOnTheGroundButNotOverAStep)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    const int grey = world->MakeMaterial("ground", 0.4f, 0.4f, 0.4f, 1);
    const int red = world->MakeMaterial("step", 0.8f, 0.1f, 0.1f, 1);
    SceneNode* level = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
    Engine().AddNode(level, nullptr);
    AddBox(level, Vector3(-200, -200, -20), Vector3(190, 250, 0), grey);
    AddBox(level, Vector3(190, -200, -20), Vector3(400, 250, 70), red);
    ASSERT_TRUE(Engine().BuildFaceTree(level, 0, tacttest::ROOM_KINDS, 2, 0));

    CAreasMng set;
    set.areas.push_back(std::make_unique<CItemsArea>(olk::CAString("yard"), olk::CAString("Deployment_area"), nullptr));
    set.areas[0]->SetSettings({0, 0, 360, 0});
    set.areas[0]->SetPointsFromList({0, 0, 0, 0, 50, 0, 0, 100, 0, 0, 150, 0, 0});
    auto* zunu = dynamic_cast<ZUNUScene*>(&Engine());
    ASSERT_NE(zunu, nullptr);
    ASSERT_TRUE(set.ShowAreaMesh(0, zunu, nullptr));
    EXPECT_FALSE(set.ShowAreaMesh(1, zunu, nullptr));

    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    camera->LookAt(Vector3(100, -150, 700), Vector3(100, 25, 0), Vector3(0, 0, 1));
    scene->AddActiveCamera(camera);
    scene->UpdateSceneBox();
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "area_mesh.png").empty());

    for (float x : {25.0f, 75.0f, 125.0f}) {
        SCOPED_TRACE(x);
        float px = 0, py = 0, depth = 0;
        Engine().ProjectPoint(Vector3(x, 25, 20), &px, &py, &depth);
        const std::array<int, 3> c = SceneTarget::At(pixels, int(px), int(py));
        EXPECT_GT(c[1], 150);
        EXPECT_LT(c[0], 100);
        EXPECT_LT(c[2], 100);
    }
    // Over the step's edge the square shows nothing: the ground's own grey is seen there.
    float px = 0, py = 0, depth = 0;
    Engine().ProjectPoint(Vector3(170, 25, 20), &px, &py, &depth);
    const std::array<int, 3> c = SceneTarget::At(pixels, int(px), int(py));
    EXPECT_LT(c[1], 150);
    EXPECT_LT(std::abs(c[0] - c[1]), 40);
}

} // namespace
