// The mission's drawing on a real Mesa context (the main scene through its camera, the minimap scene
// alone while it is shown, the debug path overlay over the scene) and the debug switches, camera
// modes and window queries of the mission object.

#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/Random.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the managers' drawings the mission asks for, in order.
class DrawingSeam : public CTactDebugSeam
{
public:
    // Each call leaves one entry with its arguments in the text, so comparing one vector checks
    // which drawings were asked for, with what and in which order.
    void DrawPlatformStructure(int mask) override { calls.push_back("structure " + std::to_string(mask)); }
    void DrawUnitPlanPath(int unitId) override { calls.push_back("plan path " + std::to_string(unitId)); }
    void DrawProjectiles() override { calls.push_back("projectiles"); }
    void DrawUnits() override { calls.push_back("units"); }
    void DrawGround() override { calls.push_back("ground"); }
    void DrawDoors() override { calls.push_back("doors"); }
    void DrawNodeInfoTree() override { calls.push_back("node tree"); }
    void KillUnit(int unitId) override { calls.push_back("kill " + std::to_string(unitId)); }
    void PushUnit(int unitId, const Vector3& force, float strength) override
    {
        calls.push_back("push " + std::to_string(unitId));
        // Forces and strengths grow together, one of each per push, so the same index in both
        // belongs to the same push. It is not the index in the call list.
        pushes.push_back(force);
        strengths.push_back(strength);
    }
    bool ReloadAnimations(int unitId, const char* file) override
    {
        calls.push_back(std::string("reload ") + std::to_string(unitId) + " " + file);
        // The refusal is deliberate: the mission has to pass this answer on to its own caller.
        return false;
    }

    std::vector<std::string> calls;
    std::vector<Vector3> pushes;
    std::vector<float> strengths;
};

// The fixture builds world, game and scene in that order and puts both seams into the game, so
// that a test sees the picture and the manager calls of the same Render. Without a GL context the
// tests are skipped, not failed.
class TactRender : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        game->SetDebugSeam(&drawings);
        game->SetUnitSeam(&units);
        MakeScene();
        // The floor of the field grid and a red wall in front of it (x -200..200, y -10..10).
        const int floorMaterial = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
        const int wallMaterial = world->MakeMaterial("wall_brick", 0.9f, 0.2f, 0.1f, 1);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        AddBox(room, Vector3(-600, -600, -20), Vector3(600, 600, 0), floorMaterial);
        AddBox(room, Vector3(-200, -10, 0), Vector3(200, 10, 200), wallMaterial);
        // The scene box is worked out from what the scene holds, so this follows the two boxes.
        scene->UpdateSceneBox();
        Look(*scene, Vector3(250, -700, 800), Vector3(250, 250, 0));
        // Render draws nothing of the main scene before this is set; the first test takes it back
        // to show that.
        game->SetSceneReady(true);
    }

    void Look(CTactScene& into, const Vector3& eye, const Vector3& target)
    {
        auto* camera = new SceneCamera;
        // The viewport covers the whole target, so a projected point can be used directly as a
        // pixel of the picture read back.
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(eye, target, Vector3(0, 0, 1));
        into.AddActiveCamera(camera);
    }

    std::vector<uint8_t> Draw(SceneTarget& target)
    {
        // Clearing first makes each picture the work of one Render: a pixel that nothing was drawn
        // on reads black.
        target.Clear();
        game->Render();
        return target.Read();
    }

    // The pixel a world point of the main scene projects to (x from the left, y from the bottom).
    std::array<int, 2> Pixel(const Vector3& point)
    {
        float x = 0, y = 0, depth = 0;
        Engine().ProjectPoint(point, &x, &y, &depth);
        return {int(x), int(y)};
    }

    DrawingSeam drawings;
    tacttest::UnitStandIn units;
};

bool IsWallRed(const std::array<int, 3>& c)
{
    // The wall's material is strong in red and weak in blue, the floor's the other way round, and
    // the black background has no red. The limits are wide because lighting darkens the colours:
    // full red would be about 230, and 120 is enough.
    return c[0] > 120 && c[2] < 100;
}

}   // namespace

TEST_F(TactRender, TheMainSceneIsDrawnThroughItsCameraOnlyWhileTheSceneIsReady)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    // The call list at the end of the test covers both drawings yet holds one pair of entries, so
    // the drawing made while the scene is not ready must not reach the managers either.
    game->SetSceneReady(false);
    const std::vector<uint8_t> notReady = Draw(target);
    game->SetSceneReady(true);
    const std::vector<uint8_t> picture = Draw(target);
    EXPECT_FALSE(scenepicture::WritePng(picture, "tact_render_main.png").empty());

    // Just inside the wall's top front corner (200, -10, 200) the wall's red; nothing before ready.
    const std::array<int, 2> corner = Pixel(Vector3(196, -10, 196));
    // The corner has to land inside the picture with some margin, or the pixels compared below
    // would say nothing about the wall.
    ASSERT_GT(corner[0], 2);
    ASSERT_LT(corner[0], SceneTarget::SIZE - 3);
    EXPECT_TRUE(IsWallRed(SceneTarget::At(picture, corner[0], corner[1])));
    EXPECT_EQ(SceneTarget::At(notReady, corner[0], corner[1]), (std::array<int, 3>{0, 0, 0}));
    // Just outside the corner, above the wall: the floor behind it, not the wall.
    const std::array<int, 2> above = Pixel(Vector3(204, -10, 215));
    EXPECT_FALSE(IsWallRed(SceneTarget::At(picture, above[0], above[1] + 2)));

    // With every overlay off the managers only draw projectiles and units.
    EXPECT_EQ(drawings.calls, (std::vector<std::string>{"projectiles", "units"}));
}

TEST_F(TactRender, WithTheMinimapShownOnlyTheMinimapSceneIsDrawn)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    Draw(target);   // the main scene's camera, for the corner's pixel
    const std::array<int, 2> corner = Pixel(Vector3(196, -10, 196));
    // The drawing above has already noted its projectiles and units; without this the check for an
    // empty list would fail.
    drawings.calls.clear();
    auto minimap = std::make_unique<CTactScene>();
    minimap->Init(game.get(), false);
    const int green = world->MakeMaterial("floor_green", 0.1f, 0.9f, 0.1f, 1);
    SceneNode* root = minimap->GetScene()->CreateNodeOfType(SceneNode::TYPE_NODE);
    minimap->GetScene()->AddNode(root, nullptr);
    tacttest::AddBox(*minimap->GetScene(), *world, meshes, root, Vector3(-1000, -1000, -20), Vector3(1000, 1000, 0),
                     green);
    // The eye is 10 off the vertical: looking straight down would make the view direction parallel
    // to the up vector and leave the camera without an orientation.
    Look(*minimap, Vector3(0, -10, 3000), Vector3(0, 0, 0));
    // The game takes over the scene and shows it at once, so the local pointer is empty from here
    // on.
    game->SetMinimapScene(std::move(minimap));
    ASSERT_TRUE(game->IsMinimapShown());

    // An overlay of the main scene is switched on so that the empty call list means something: if
    // the main pass still ran, it would leave "ground" there.
    game->ToggleDebugOverlay(TDO_GROUND);
    const std::vector<uint8_t> picture = Draw(target);
    EXPECT_FALSE(scenepicture::WritePng(picture, "tact_render_minimap.png").empty());
    const std::array<int, 3> middle = SceneTarget::At(picture, SceneTarget::SIZE / 2, SceneTarget::SIZE / 2);
    // The minimap floor is 0.9 green and 0.1 red, and it fills the middle of the view because the
    // camera looks at the origin.
    EXPECT_GT(middle[1], 150);
    EXPECT_LT(middle[0], 80);
    // Nothing of the main scene and none of its overlays or managers' drawings.
    EXPECT_FALSE(IsWallRed(SceneTarget::At(picture, corner[0], corner[1])));
    EXPECT_TRUE(drawings.calls.empty());

    game->ToggleMinimap();
    EXPECT_TRUE(IsWallRed(SceneTarget::At(Draw(target), corner[0], corner[1])));
}

TEST_F(TactRender, TheDebugPathIsALineTwentyUnitsAboveItsFields)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    // Fields (x, 8) lie at (50x + 25, 425, 10x) in the seam's grid: behind the wall, seen over it.
    std::vector<SFieldId> path;
    for (int x = 1; x <= 7; ++x)
        path.push_back(SFieldId{0, x, 8});
    // The path is set before the first picture, so what keeps it out of that picture is the switch
    // alone.
    game->SetDebugPath(path);
    const std::vector<uint8_t> without = Draw(target);
    game->ToggleDebugOverlay(TDO_DEBUG_PATH);
    game->ToggleDebugOverlay(TDO_GROUND);
    game->ToggleDebugOverlay(TDO_DOORS);
    drawings.calls.clear();
    const std::vector<uint8_t> with = Draw(target);
    EXPECT_FALSE(scenepicture::WritePng(with, "tact_render_debug_path.png").empty());

    // Along the line between two path points, 20 above their fields: the path's colour
    // (0.5, 1, 1); at the fields themselves, the floor.
    auto cyanNear = [](const std::vector<uint8_t>& picture, std::array<int, 2> p) {
        // A line can be rasterised a pixel beside the projected point, so the eight neighbours
        // count as well. The red of 0.5 comes out near 128.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::array<int, 3> c = SceneTarget::At(picture, p[0] + dx, p[1] + dy);
                if (std::abs(c[0] - 128) <= 3 && c[1] >= 250 && c[2] >= 250)
                    return true;
            }
        return false;
    };
    // Each point is halfway between two fields. For x = 2 the centres are at x 125 and 175 and
    // heights 20 and 30, giving (150, 425, 25) on the fields and height 45 on the line.
    for (int x = 2; x <= 6; ++x) {
        const Vector3 between(50.0f * float(x) + 50.0f, 425.0f, 10.0f * float(x) + 5.0f + 20.0f);
        EXPECT_TRUE(cyanNear(with, Pixel(between))) << "between fields " << x << " and " << x + 1;
        EXPECT_FALSE(cyanNear(without, Pixel(between))) << x;
        const Vector3 field(50.0f * float(x) + 50.0f, 425.0f, 10.0f * float(x) + 5.0f);
        EXPECT_FALSE(cyanNear(with, Pixel(field))) << x;
    }
    // The managers' overlays in their order, after the projectiles and the units.
    EXPECT_EQ(drawings.calls, (std::vector<std::string>{"projectiles", "units", "ground", "doors"}));
}

TEST_F(TactRender, ThePlatformAndPlanOverlaysAskTheManagersWithTheDebugUnit)
{
    SceneTarget target;
    game->SetDebugUnit(7);
    game->ToggleDebugOverlay(TDO_PLATFORM_STRUCTURE);
    game->ToggleDebugOverlay(TDO_PLAN_PATH);
    game->ToggleDebugOverlay(TDO_NODE_INFO_TREE);
    Draw(target);
    // The mask is the largest int, with all its value bits set. The structure and the plan path
    // come before the projectiles and units, the node tree after them.
    EXPECT_EQ(drawings.calls, (std::vector<std::string>{"structure 2147483647", "plan path 7", "projectiles", "units",
                                                        "node tree"}));
}

// --- switches, camera modes and queries -------------------------------------------------------

TEST_F(TactRender, DebugTextLinesZeroToFourFlipAndOthersAreLeft)
{
    for (int line = 0; line <= 4; ++line) {
        EXPECT_FALSE(game->IsDebugTextVisible(line));
        game->ToggleDebugText(line);
        EXPECT_TRUE(game->IsDebugTextVisible(line)) << line;
    }
    for (int line : {5, -1, 6, 100}) {
        game->ToggleDebugText(line);
        EXPECT_FALSE(game->IsDebugTextVisible(line)) << line;
    }
    // Checked again after the bad line numbers, to show that none of them flipped a neighbouring
    // line.
    for (int line = 0; line <= 4; ++line)
        EXPECT_TRUE(game->IsDebugTextVisible(line));
    game->ToggleDebugText(2);
    EXPECT_FALSE(game->IsDebugTextVisible(2));
    // Line 4: the debug field and the clock, written each frame while shown.
    game->SetDebugField(SFieldId{2, 3, 4});
    game->UpdateDebugTexts();
    EXPECT_STREQ(game->GetDebugText(4).c_str(), "x:3 y:4 p:2 tick -1 speed 0");
    game->ResetDebugTexts();
    EXPECT_FALSE(game->IsDebugTextVisible(0));
}

TEST_F(TactRender, TheHoleModeCyclesOffOneTwoOff)
{
    EXPECT_EQ(game->GetDebugState().holeMode, 0);
    EXPECT_EQ(game->CycleHoleMode(), 1);
    EXPECT_EQ(game->CycleHoleMode(), 2);
    EXPECT_EQ(game->CycleHoleMode(), 0);
    // Off, a click is not the debug modes' to take.
    EXPECT_FALSE(game->HandleDebugClick(0.5f, 0.5f));
    // In mode 1 the click is taken, and the result tells the caller not to handle it as an
    // ordinary click.
    game->CycleHoleMode();
    EXPECT_TRUE(game->HandleDebugClick(0.5f, 0.5f));
}

TEST_F(TactRender, TheDebugCameraModeZeroAlternatesBetweenTheGameCameraAndTheFreeOne)
{
    auto* cameras = new CCameraMng(game.get());
    game->SetManager(TMS_CAMERA, cameras);
    // Binding copies the game's block, so it has to follow SetManager for the camera manager to be
    // part of it. The game owns the manager from SetManager on and deletes it.
    game->BindManagers();
    cameras->SetupCameras();
    ASSERT_EQ(cameras->GetMode(), CCameraMng::GAME);
    game->DebugCameraMode(0);
    EXPECT_EQ(cameras->GetMode(), CCameraMng::FREE);
    game->DebugCameraMode(0);
    EXPECT_EQ(cameras->GetMode(), CCameraMng::GAME);
    game->DebugCameraMode(0);
    EXPECT_EQ(cameras->GetMode(), CCameraMng::FREE);
    game->DebugCameraMode(1);   // any other value: that mode past the game camera
    EXPECT_EQ(cameras->GetMode(), CCameraMng::TEST);
}

TEST_F(TactRender, TheEquipmentViewHidesTheSceneAndTheCameraComesBack)
{
    auto* cameras = new CCameraMng(game.get());
    game->SetManager(TMS_CAMERA, cameras);
    game->BindManagers();
    cameras->SetupCameras();
    ASSERT_EQ(cameras->GetMode(), CCameraMng::GAME);
    // Entering has to remember the mode it replaces: leaving takes no argument and must still find
    // its way back to the game camera.
    game->EnterEquipment();
    EXPECT_EQ(cameras->GetMode(), CCameraMng::PREVIEW);
    EXPECT_TRUE(Engine().GetSceneRoot()->IsHidden());
    game->LeaveEquipment();
    EXPECT_EQ(cameras->GetMode(), CCameraMng::GAME);
    EXPECT_FALSE(Engine().GetSceneRoot()->IsHidden());
}

TEST_F(TactRender, TheUnitReportGivesItsFloatsInTheWindowsOrder)
{
    EXPECT_FALSE(game->IsUnitReportFresh());
    int marker = 0;
    game->SetUnitReport(&marker, 9, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(game->IsUnitReportFresh());
    // The first float stays first and the other three come back in reverse, so kind 1 gives the
    // fourth argument, 4. Kinds outside 0 to 3 give 0.
    const float expected[] = {1.0f, 4.0f, 3.0f, 2.0f, 0.0f, 0.0f};
    const int kinds[] = {0, 1, 2, 3, 4, -1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(game->GetUnitReportValue(kinds[k]), expected[k]) << kinds[k];
    game->ClearUnitReport();
    EXPECT_FALSE(game->IsUnitReportFresh());
    // Clearing ends the freshness and leaves the numbers, so a reader has to ask IsUnitReportFresh
    // first.
    EXPECT_EQ(game->GetUnitReportValue(1), 4.0f);
}

TEST(TactSides, SideNamesOfUnitDefinitions)
{
    const struct
    {
        const char* name;
        int side;
    } cases[] = {{"laputa", 0}, {"friend", 1}, {"foe1", 2}, {"foe2", 3}, {"other", 2}, {"Laputa", 2}, {"", 2},
                 {nullptr, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CTactGame::SideOfName(c.name), c.side) << (c.name ? c.name : "null");
}

TEST_F(TactRender, DebugUnitOperationsActOnTheChosenLivingUnitOnly)
{
    tacttest::UnitStandIn::Unit soldier;
    soldier.id = 4;
    soldier.position = Vector3(100, 100, 0);
    units.Add(soldier);
    // The three operations look the unit up before they reach the seam, so the list stays empty
    // although a living unit exists.
    game->SetDebugUnit(99);   // no such unit: nothing happens
    game->DebugKillUnit();
    game->DebugPushUnit(Vector3(0, 0, 0), 1.0f);
    EXPECT_FALSE(game->DebugReloadAnimations("anims.txt"));
    EXPECT_TRUE(drawings.calls.empty());

    game->SetDebugUnit(4);
    game->DebugKillUnit();
    game->DebugPushUnit(Vector3(40, 10, 0), 0.5f);
    EXPECT_FALSE(game->DebugReloadAnimations("anims.txt"));   // the seam's reader refused it
    ASSERT_EQ(drawings.pushes.size(), 1u);
    // The vector given is the point the push comes from, and the force runs from it to the unit:
    // 100 - 40 = 60 and 100 - 10 = 90.
    EXPECT_EQ(drawings.pushes[0].x, 60.0f);
    EXPECT_EQ(drawings.pushes[0].y, 90.0f);
    EXPECT_EQ(drawings.strengths[0], 0.5f);
    EXPECT_EQ(drawings.calls, (std::vector<std::string>{"kill 4", "push 4", "reload 4 anims.txt"}));

    // The random push draws z, y and x from the game's generator mod 200 - 100, then the strength.
    olk::SRand(5);
    // Declarators in one declaration are evaluated left to right, so these draws keep the order z,
    // y, x. Seeding with 5 again lets the game draw the same numbers.
    const int z = olk::Rand() % 200 - 100, y = olk::Rand() % 200 - 100, x = olk::Rand() % 200 - 100;
    const float strength = float(olk::Rand() % 100) * 0.01f;
    olk::SRand(5);
    game->DebugRandomPush();
    ASSERT_EQ(drawings.pushes.size(), 2u);
    // The drawn numbers are a point as in DebugPushUnit, so they are subtracted from the unit's
    // place: a drawn x of -30 would give a force of 130.
    EXPECT_EQ(drawings.pushes[1].x, 100.0f - float(x));
    EXPECT_EQ(drawings.pushes[1].y, 100.0f - float(y));
    EXPECT_EQ(drawings.pushes[1].z, 0.0f - float(z));
    EXPECT_EQ(drawings.strengths[1], strength);
}

TEST_F(TactRender, TheFadeRequestIsTakenOnceAndTheTitleShownUntilHidden)
{
    EXPECT_EQ(game->TakeFadeRequest(), 0);
    game->SetFadeRequest(2);
    // Taking the request resets it to 0, which is why the second call finds none and a fade cannot
    // start twice.
    EXPECT_EQ(game->TakeFadeRequest(), 2);
    EXPECT_EQ(game->TakeFadeRequest(), 0);
    EXPECT_EQ(game->GetShownTitle(), nullptr);
    game->SetTitle(u"Hello");
    ASSERT_NE(game->GetShownTitle(), nullptr);
    EXPECT_EQ(std::u16string(game->GetShownTitle()), u"Hello");
    game->HideTitle();
    EXPECT_EQ(game->GetShownTitle(), nullptr);
}
