// What the player sees of a door order: the generated scene's door (green open, yellow closed)
// switches when a soldier beside it carries out the door entry of its plan, on a real Mesa context.

#include "tests/game/units/UnitTestSupport.h"

#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace unittest;

namespace {

// Joins the unit world with a generated scene that is really drawn. The game owns the scene, and
// the plain scene pointer is valid as long as the game lives.
class UnitDoorPicture : public UnitWorld
{
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here, but TearDown still runs, so it has to cope with a manager that
        // was never created.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        UnitWorld::SetUp();
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&seam);
        auto made = std::make_unique<CTactScene>();
        // The pointer is taken before the scene is moved into the game, after which "made" is
        // empty.
        scene = made.get();
        scene->Init(game.get(), false);
        game->SetMainScene(std::move(made));
        CSceneGenerator::FreeRandomState();
    }
    void TearDown() override
    {
        // The door manager is a local of the test. When an ASSERT ends the test early, its own
        // reset is not reached, and this one keeps the unit manager from holding a dead pointer.
        if (mng)
            mng->SetDoors(nullptr);
        // The generator goes first, then the game with its scene, and last the world that was set
        // up before them.
        gen.reset();
        CSceneGenerator::FreeRandomState();
        game.reset();
        world.reset();
        UnitWorld::TearDown();
    }

    std::unique_ptr<SceneWorld> world;
    tacttest::RecordingSeam seam;
    std::unique_ptr<CTactGame> game;
    CTactScene* scene = nullptr;
    std::unique_ptr<CSceneGenerator> gen = std::make_unique<CSceneGenerator>();
    scenetest::GeneratedScene fixture;
};

}   // namespace

TEST_F(UnitDoorPicture, ASoldierClosesAndOpensTheSceneDoor)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    fixture.Make(*gen, [](const char* path, const std::string& bytes) { tacttest::WriteFile(path, bytes); });
    UScene& engine = *scene->GetScene();
    UScene minimap;
    ASSERT_NE(gen->BuildMinimapScene(&minimap, false), nullptr);
    SceneNode* main = gen->BuildScene(&engine, false);
    ASSERT_NE(main, nullptr);
    scene->SetMainNode(main);
    std::unique_ptr<CNodeInfo> root(gen->BuildNodeInfoTree(&engine));
    ASSERT_NE(root, nullptr);
    CNodesInfoMng nodes;
    nodes.SetServices(scene, nullptr, nullptr, nullptr);
    nodes.SetRoot(std::move(root));
    // The tree has to be built before BuildDoors, because the doors are made from its nodes.
    nodes.Build();
    CDoorMng doors;
    doors.SetServices(scene, &nodes, nullptr, map.get());
    doors.BuildDoors();
    ASSERT_EQ(doors.GetDoorCount(), 1);
    doors.ApplyAll();
    // The door stands at (700..800, 300..400) of the yard; on the unit world's floor (fields 50
    // apart from (0, 50)) its fields are (14, 5) and (15, 5). The soldier stands beside it.
    doors.GetDoor(0)->doorFieldsId = {F(14, 5), F(15, 5)};
    mng->SetDoors(&doors);
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(14, 3), 0);

    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    camera->LookAt(Vector3(800, -900, 1800), Vector3(800, 600, 0), Vector3(0, 0, 1));
    scene->AddActiveCamera(camera);
    scene->UpdateSceneBox();
    const auto render = [&](const char* picture) {
        target.Clear();
        scene->Render();
        std::vector<uint8_t> pixels = target.Read();
        EXPECT_FALSE(scenepicture::WritePng(pixels, picture).empty());
        return pixels;
    };
    // Projects a point in the middle of the doorway, 50 into its width of 100, through the current
    // camera and reads the pixel there. The check thus follows the camera instead of relying on
    // fixed pixel positions.
    const auto doorColour = [&](const std::vector<uint8_t>& pixels) {
        float px = 0, py = 0, depth = 0;
        engine.ProjectPoint(Vector3(scenetest::DOOR_X + 50, scenetest::DOOR_Y + 40, 150), &px, &py, &depth);
        return SceneTarget::At(pixels, int(px), int(py));
    };

    // Open: the thin green leaf stands aside, the doorway shows the grey ground.
    std::vector<uint8_t> pixels = render("unit_door_open.png");
    auto c = doorColour(pixels);
    // Grey has about equal red and blue, while the yellow of the closed door has far more red than
    // blue. The difference therefore tells the two apart without fixing a brightness.
    EXPECT_LT(std::abs(int(c[0]) - int(c[2])), 40) << "the doorway is open";
    // Too far for the door: nothing changes.
    EXPECT_EQ(mng->UseDoor(u.id, 0, false), 6);
    // The soldier has to leave its old field before it can be placed anew. F(14, 4) is next to the
    // door's field (14, 5).
    u.Unplace();
    ASSERT_TRUE(u.Place(F(14, 4), 0));
    ASSERT_EQ(mng->UseDoor(u.id, 0, false), 0);
    // A door entry lasts 30 ticks and switches the door at its middle, so 20 ticks are enough to
    // see it closed.
    Ticks(20);
    EXPECT_FALSE(doors.IsOpen(0));
    pixels = render("unit_door_closed.png");
    c = doorColour(pixels);
    EXPECT_GT(c[0], c[2] + 60) << "the closed door is yellow";
    EXPECT_GT(c[1], c[2] + 60);
    ASSERT_EQ(mng->UseDoor(u.id, 0, false), 0);
    // The second order comes while the first entry may still have ticks to run, so the wait is
    // longer: the rest of that entry and half of the new one fit into 40.
    Ticks(40);
    EXPECT_TRUE(doors.IsOpen(0));
    pixels = render("unit_door_reopened.png");
    c = doorColour(pixels);
    EXPECT_LT(std::abs(int(c[0]) - int(c[2])), 40) << "the door is open again";
    mng->SetDoors(nullptr);
}
