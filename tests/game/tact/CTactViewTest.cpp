// The player's view on a real Mesa context: the camera manager's cameras in the mission scene and
// its modes, the cutscene view, the camera record, the 3D cursor's models and placement, and what
// a click means over a floor of fields with a stand-in unit side.

#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CGameCamera.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/support/VfsFiles.h"
#include "tools/modelgen/ModelText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tacttest::WriteFile;

// A camera file: looking down at 45 degrees from the origin.
void WriteCameraFiles()
{
    // ROTANGLE is in radians: -0.7853982 is -45 degrees, turned about the x axis. Both camera
    // files get the same text, as no test here tells them apart by content.
    const std::string camera = "#!TXT#CAMERA#\r\nCAMERA \"tactical\"\r\nEXPORT_VERSION 4\r\nPOS 0 0 0\r\n"
                               "ROTAXIS 1 0 0\r\nROTANGLE -0.7853982\r\nFOV 0.9\r\nPERSPECTIVE TRUE\r\n"
                               "END_OF_CAMERA \"tactical\"\r\n";
    WriteFile(CCameraMng::CAMERA_FILE, camera);
    WriteFile(CCameraMng::MINIMAP_CAMERA_FILE, camera);
}

// The three cursor models: flat boxes of 50 x 50, 4 high.
void WriteCursorModels(bool withKind2 = true)
{
    // Leaving out the file of kind 2 gives the cursor manager one model it cannot load, while 0
    // and 1 stay usable.
    for (int kind = 0; kind < CTactSceneInterfaceMng::CURSORS; ++kind) {
        if (kind == 2 && !withKind2)
            continue;
        // The box starts at the origin and its measures come back from the manager as sizeX 50 and
        // sizeZ 4.
        modelgen::ModelDesc model;
        model.name = "cursor";
        model.meshes = {modelgen::Box("c", 0, 0, 0, 50, 50, 4, {0.2, 0.9, 0.2})};
        WriteFile(CTactSceneInterfaceMng::CURSOR_FILES[kind], modelgen::ModelText(model, modelgen::Light::None));
    }
}

// Compares axis by axis and not by distance: with the default tolerance a point off by 0.01 on all
// three axes still passes.
bool Near(const Vector3& a, const Vector3& b, float tolerance = 0.01f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

class TactView : public tacttest::SceneFixture
{
protected:
    // The order matters: the camera and cursor files and the options must be there before a test
    // creates the managers that use them, and the unit seam is set before the managers are bound.
    // Without a GL context the skip in here also keeps the test body from running.
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        WriteCameraFiles();
        WriteCursorModels(withKind2);
        services.config = &options;
        MakeGame();
        game->SetUnitSeam(&units);
        MakeScene();
        BuildFloor();
        game->BindManagers();
    }

    // The floor of the field grid (0..500 in x and y) and a wall beyond it at y 900.
    void BuildFloor()
    {
        // The floor's top lies at z 0, so a pick on the ground has height 0. It reaches 2000 units
        // each way, far past the grid, so a point such as (-800, -800) is off the grid and still
        // on the floor.
        const int floorMaterial = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
        const int wallMaterial = world->MakeMaterial("wall_brick", 0.9f, 0.2f, 0.1f, 1);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        AddBox(room, Vector3(-2000, -2000, -20), Vector3(2000, 2000, 0), floorMaterial);
        AddBox(room, Vector3(-2000, 900, 0), Vector3(2000, 920, 400), wallMaterial);
        EXPECT_TRUE(Engine().BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0));
        // The room is complete and its face tree built before the seam hands it out and the scene
        // box is measured again.
        seam.nodes = {room};
        scene->UpdateSceneBox();
    }

    CCameraMng* MakeCameras()
    {
        // Not part of SetUp, because the targeting tests bring their own camera through Look().
        // The manager is registered with the game before its cameras are set up; the returned
        // pointer is for looking only.
        auto* cameras = new CCameraMng(game.get());
        game->SetManager(TMS_CAMERA, cameras);
        cameras->SetupCameras();
        return cameras;
    }

    // A plain camera looking from eye at target as the scene's active one, rendered once so that
    // its frustum is there for picking.
    void Look(const Vector3& eye, const Vector3& target)
    {
        // Up is +z, so eye and target must not lie exactly on one vertical line, or the view has
        // no defined sideways direction. A test that calls this several times adds a camera each
        // time and looks through the latest one.
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(eye, target, Vector3(0, 0, 1));
        scene->AddActiveCamera(camera);
        SceneTarget picture;
        picture.Clear();
        scene->Render();
    }

    // Read by SetUp, so a derived fixture has to change it before calling TactView::SetUp.
    bool withKind2 = true;
    ConfigFile options;
    tacttest::UnitStandIn units;
};

// --- cameras -------------------------------------------------------------------------------------

TEST_F(TactView, TheOptionGameCameraChoosesTheStartingMode)
{
    // The options start out empty, yet game_camera reads true after the setup: the game camera is
    // what a player without the option gets.
    CCameraMng* cameras = MakeCameras();
    EXPECT_EQ(cameras->GetMode(), CCameraMng::GAME);
    EXPECT_TRUE(options.GetBool("game_camera"));
    EXPECT_NE(dynamic_cast<CGameCamera*>(scene->GetActiveCamera()), nullptr);
    // Slots 1 and 2 are not asked for; the five checked here match the camera count below.
    for (int slot : {0, 3, 4, 5, 6})
        EXPECT_NE(cameras->GetCamera(slot), nullptr) << slot;
    EXPECT_EQ(Engine().GetCameraCount(), 5);

    // Setting up again with the option off has to replace the cameras. If the old ones stayed, the
    // count would be 10 instead of 5.
    options.UpdateBool("game_camera", false);
    cameras->SetupCameras();
    EXPECT_EQ(cameras->GetMode(), CCameraMng::FREE);
    EXPECT_EQ(Engine().GetCameraCount(), 5);   // the cameras of before were removed
    EXPECT_EQ(scene->GetActiveCamera(), cameras->GetCamera(CCameraMng::FREE));
}

TEST_F(TactView, ModeEightReturnsToTheGameCameraAndUnknownModesGiveTheFreeCamera)
{
    CCameraMng* cameras = MakeCameras();
    // Mode 8 is a request and is never kept as the mode: from 3 and from 1 alike the manager ends
    // up in 5.
    cameras->SetMode(3);
    cameras->SetMode(8);
    EXPECT_EQ(cameras->GetMode(), 5);
    cameras->SetMode(1);
    cameras->SetMode(8);
    EXPECT_EQ(cameras->GetMode(), 5);
    // 7 lies just past the last slot, 6, and -3 below the first; both must end in mode 0 and not
    // be used as a slot.
    cameras->SetMode(7);
    EXPECT_EQ(cameras->GetMode(), 0);
    cameras->SetMode(-3);
    EXPECT_EQ(cameras->GetMode(), 0);
}

TEST_F(TactView, TheFreeCameraTakesOverTheGameCamerasPicture)
{
    CCameraMng* cameras = MakeCameras();
    auto* gameCamera = dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::GAME));
    ASSERT_NE(gameCamera, nullptr);
    // Position, angles and distance all get unusual values, so that a value not carried over to
    // the free camera shows up.
    gameCamera->SetPosition(Vector3(-120, -340, -10));
    gameCamera->SetAngles(Vector3(-50, 0, 33));
    gameCamera->SetDistance(2100);
    cameras->SetMode(0);
    auto* free = dynamic_cast<CameraController*>(scene->GetActiveCamera());
    ASSERT_NE(free, nullptr);
    // GetAngles fills a caller's array, here of four floats; the first and third are the ones set
    // to something other than 0 above.
    float angles[4];
    free->GetAngles(angles);
    EXPECT_TRUE(Near(free->GetPosition(), Vector3(-120, -340, -10)));
    EXPECT_FLOAT_EQ(angles[0], -50.0f);
    EXPECT_FLOAT_EQ(angles[2], 33.0f);
    EXPECT_FLOAT_EQ(free->GetDistance(), 2100.0f);
}

TEST_F(TactView, InTheCutsceneModePressesDoNothingAndReleasesStillArrive)
{
    CCameraMng* cameras = MakeCameras();
    auto* gameCamera = dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::GAME));
    // First the ordinary case in the game mode: pressing command 2 sets a sideways speed of 1800
    // and releasing it brings the speed back to 0.
    game->ExecuteCommand(2, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(gameCamera->GetMoveVelocity().x, 1800.0f);
    game->ExecuteCommandRelease(2, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(gameCamera->GetMoveVelocity().x, 0.0f);
    cameras->SetMode(4);
    // The game camera made active again behind the mode's back shows what reaches it.
    scene->SetActiveCamera(cameras->GetCameraIndex(CCameraMng::GAME));
    // The game camera is active here, so a speed that stays 0 shows that mode 4 itself held the
    // press back.
    game->ExecuteCommand(2, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(gameCamera->GetMoveVelocity().x, 0.0f);
    // Given by hand, since a press cannot set it in this mode. The release must clear it, or a key
    // held while a cutscene begins would leave the camera drifting.
    gameCamera->SetMoveVelocity(Vector3(500, 0, 0));
    game->ExecuteCommandRelease(2, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(gameCamera->GetMoveVelocity().x, 0.0f);
}

TEST_F(TactView, FocusMovesOnlyTheGameCamera)
{
    CCameraMng* cameras = MakeCameras();
    auto* gameCamera = dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::GAME));
    const Vector3 unit(300, 200, 0);
    // In mode 0 a focus request must change neither camera: the game camera starts no move and the
    // free one stays where it was.
    cameras->SetMode(0);
    auto* free = dynamic_cast<CameraController*>(scene->GetActiveCamera());
    const Vector3 before = free->GetPosition();
    cameras->FocusOnUnit(&unit);
    EXPECT_FALSE(gameCamera->IsAutoMoving());
    EXPECT_TRUE(Near(free->GetPosition(), before));
    cameras->SetMode(5);
    // A null unit is ignored even in the mode that does follow a focus.
    cameras->FocusOnUnit(nullptr);
    EXPECT_FALSE(gameCamera->IsAutoMoving());
    cameras->FocusOnUnit(&unit);
    EXPECT_TRUE(gameCamera->IsAutoMoving());
    // The game camera keeps its point with the signs of x and y turned round, so the unit at (300,
    // 200) becomes the target (-300, -200).
    EXPECT_TRUE(Near(gameCamera->GetTargetPoint(), Vector3(-300, -200, 0)));
}

TEST_F(TactView, TheCutsceneViewStands200FromTheActorAnd30Up)
{
    CCameraMng* cameras = MakeCameras();
    cameras->SetMode(4);
    // Built with LookAt from an eye 200 along +y and 30 up, so the test compares whole view
    // matrices and not just positions.
    SceneCamera expected;
    expected.LookAt(Vector3(0, 200, 30), Vector3(0, 0, 0), Vector3(0, 0, 1));
    // Straight up and the zero vector have no horizontal part to stand off along; both must give
    // the same view as (0, 1, 0) and not a broken matrix.
    for (const Vector3& direction : {Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0, 0, 0)}) {
        cameras->ShowCutsceneView(Vector3(0, 0, 0), direction, 0);
        const Matrix4* view = scene->GetActiveCamera()->GetViewMatrix();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->Equals(*expected.GetViewMatrix(), 1e-3f));
    }
    // Side 1 and side 2 turn the target 8 degrees either way about the eye.
    cameras->ShowCutsceneView(Vector3(0, 0, 0), Vector3(0, 1, 0), 1);
    // Copied, because the next call changes the active camera's view. The checks ask only that
    // side 1 differs from side 2 and from the straight view; they don't measure the angle.
    Matrix4 side1 = *scene->GetActiveCamera()->GetViewMatrix();
    cameras->ShowCutsceneView(Vector3(0, 0, 0), Vector3(0, 1, 0), 2);
    EXPECT_FALSE(side1.Equals(*scene->GetActiveCamera()->GetViewMatrix(), 1e-3f));
    EXPECT_FALSE(side1.Equals(*expected.GetViewMatrix(), 1e-3f));
}

TEST_F(TactView, TheCameraRecordReadsBackByteIdenticalWithTheMoveGoingOn)
{
    CCameraMng* cameras = MakeCameras();
    // The limits are wide enough to hold the unit at (500, 400), so they don't cut the move short.
    AABBox box;
    box.min = Vector3(-2000, -2000, -100);
    box.max = Vector3(2000, 2000, 400);
    cameras->SetCameraLimits(box);
    cameras->SetMode(5);
    const Vector3 unit(500, 400, 0);
    cameras->FocusOnUnit(&unit);
    // Three frames of 16 ms start the move without finishing it, which the check on IsAutoMoving()
    // makes sure of. The record is then written in the middle of a move.
    for (int frame = 0; frame < 3; ++frame)
        game->Update(1000 + 16 * uint32_t(frame));
    auto* gameCamera = dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::GAME));
    ASSERT_TRUE(gameCamera->IsAutoMoving());
    // LoadSave takes 14 for writing and 13 for reading, and 0 means success.
    const std::string saved =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(cameras->LoadSave(14, s, "cameraMng", lsmState), 0); });
    // The second scene's camera stands in a slot under the game camera's key a second time: here
    // empty, the mission having no second scene.
    const size_t first = saved.find("currentGameCamera GameCamera RECORD");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(saved.find("END_OF_GameCamera\r\n  PTR 0\r\nEND_OF_CameraMng", first), std::string::npos) << saved;
    EXPECT_EQ(saved.find("cameraType INT 5"), saved.find("cameraType"));

    // Into the cameras of a second mission.
    auto other = std::make_unique<CTactGame>();
    // A whole second mission with cameras of its own, so that nothing of the first one can pass
    // for a value read from the text.
    other->SetManagerSeam(&seam);
    auto otherScene = std::make_unique<CTactScene>();
    otherScene->Init(other.get(), false);
    other->SetMainScene(std::move(otherScene));
    auto* back = new CCameraMng(other.get());
    other->SetManager(TMS_CAMERA, back);
    back->SetupCameras();
    // Starts in another mode than the saved one, so the 5 seen after reading has to come from the
    // record.
    back->SetMode(0);
    mdstest::Reading in(saved, true);
    ASSERT_EQ(back->LoadSave(13, &in.stream, "cameraMng", lsmState), 0);
    EXPECT_EQ(back->GetMode(), 5);
    const std::string again =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(back->LoadSave(14, s, "cameraMng", lsmState), 0); });
    EXPECT_EQ(again, saved);
    auto* moved = dynamic_cast<CGameCamera*>(back->GetCamera(CCameraMng::GAME));
    ASSERT_TRUE(moved->IsAutoMoving());
    // The restored move must also reach its goal. The bound of 600 steps of 16 ms, about 9.6
    // seconds, keeps a move that never ends from hanging the test.
    for (int frame = 0; frame < 600 && moved->IsAutoMoving(); ++frame)
        moved->Update(16);
    // The goal in the camera's turned signs is (-500, -400), so adding 500 and 400 leaves the
    // remaining distance in x and y.
    EXPECT_LT(std::hypot(moved->GetPosition().x + 500.0f, moved->GetPosition().y + 400.0f), 100.0f);

    // Each camera stands in a slot; one read empty keeps its camera as it is.
    const size_t slot = saved.find("  PTR 1\r\n  currentGameCamera GameCamera RECORD\r\n");
    ASSERT_NE(slot, std::string::npos);
    // 19 is the length of the end line: 17 characters and the two of its line break. The cut must
    // take in both, or the text after it would start with a stray line break.
    const size_t end = saved.find("END_OF_GameCamera\r\n", slot) + 19;
    // Replaces the filled slot and its whole record by an empty slot and leaves the rest of the
    // text as it was.
    const std::string emptied = saved.substr(0, slot) + "  PTR 0\r\n" + saved.substr(end);
    const Vector3 kept = moved->GetPosition();
    mdstest::Reading again2(emptied, true);
    ASSERT_EQ(back->LoadSave(13, &again2.stream, "cameraMng", lsmState), 0);
    // The same object as before and at the same place: an empty slot neither deletes nor resets
    // the camera that stands there.
    EXPECT_EQ(back->GetCamera(CCameraMng::GAME), moved);
    EXPECT_EQ(moved->GetPosition().x, kept.x);
    EXPECT_EQ(moved->GetPosition().y, kept.y);
}

// --- 3D cursor -----------------------------------------------------------------------------------

TEST_F(TactView, SelectingTheCurrentCursorHidesAndShowsNothingAndKindFiveIsTheNormalCursor)
{
    // A manager on the stack and not registered with the game, so what the entries show comes from
    // the calls made here.
    CTactSceneInterfaceMng cursor(game.get());
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_NE(cursor.GetEntry(kind).node, nullptr) << kind;
        EXPECT_TRUE(cursor.GetEntry(kind).node->IsHidden());
        EXPECT_EQ(cursor.GetEntry(kind).sizeX, 50);
        EXPECT_EQ(cursor.GetEntry(kind).sizeZ, 4);
    }
    cursor.SelectCursor(0);   // already current: stays hidden
    EXPECT_TRUE(cursor.GetEntry(0).node->IsHidden());
    cursor.SelectCursor(2);
    EXPECT_FALSE(cursor.GetEntry(2).node->IsHidden());
    // Hidden behind the manager's back: if selecting the current kind did any work, the node would
    // become visible again.
    cursor.GetEntry(2).node->Hide();
    cursor.SelectCursor(2);   // nothing shown again
    EXPECT_TRUE(cursor.GetEntry(2).node->IsHidden());
    cursor.ShowCursor();
    // Kind 2 was made visible just before, so this change has to do both halves, hiding the old
    // model and showing the new one.
    cursor.SelectCursor(5);
    EXPECT_EQ(cursor.GetCurrentKind(), 0);
    EXPECT_TRUE(cursor.GetEntry(2).node->IsHidden());
    EXPECT_FALSE(cursor.GetEntry(0).node->IsHidden());
    // While a cutscene keeps it away nothing is shown.
    cursor.cursorVisible = false;
    // The kind may still change while the flag is off, but neither this nor the ShowCursor() after
    // it may make the node visible.
    cursor.SelectCursor(1);
    EXPECT_TRUE(cursor.GetEntry(1).node->IsHidden());
    cursor.ShowCursor();
    EXPECT_TRUE(cursor.GetEntry(1).node->IsHidden());
}

TEST_F(TactView, TheCursorLiesFlatOnAFlatFieldAndUntiltedAtAPointWithoutCorners)
{
    CTactSceneInterfaceMng cursor(game.get());
    // A field of 50 x 50 at height 13. The cursor is expected at the first corner and 25 above it,
    // so z is 13 + 25 = 38.
    const Vector3 flat[4] = {Vector3(100, 100, 13), Vector3(150, 100, 13), Vector3(150, 150, 13),
                             Vector3(100, 150, 13)};
    cursor.PlaceCursor(flat, Vector3(0, 0, 0));
    EXPECT_TRUE(Near(cursor.GetCursorPosition(), Vector3(100, 100, 38)));
    // Flat ground must give a matrix that is a translation and nothing else, so any leftover tilt
    // or turn fails the comparison.
    const Matrix4& m = cursor.GetEntry(0).matrix;
    EXPECT_TRUE(m.Equals([] {
        Matrix4 t;
        t.MakeTranslation(100, 100, 38);
        return t;
    }(), 1e-4f));

    // -15000000 in a corner marks it as missing. One such corner is enough to drop the field; the
    // cursor then goes to the given point as it is, without the 25 added for a field.
    Vector3 oneMissing[4] = {flat[0], flat[1], Vector3(-15000000, -15000000, -15000000), flat[3]};
    cursor.PlaceCursor(oneMissing, Vector3(7, 8, 9));
    EXPECT_TRUE(Near(cursor.GetCursorPosition(), Vector3(7, 8, 9)));
    Matrix4 at;
    at.MakeTranslation(7, 8, 9);
    EXPECT_TRUE(cursor.GetEntry(0).matrix.Equals(at, 1e-6f));
    // Corners that span nothing: placed like a missing field.
    const Vector3 same[4] = {flat[0], flat[0], flat[0], flat[0]};
    cursor.PlaceCursor(same, Vector3(1, 2, 3));
    EXPECT_TRUE(Near(cursor.GetCursorPosition(), Vector3(1, 2, 3)));

    // A field rising toward +x tilts the cursor: its far corner is higher than its near one.
    const Vector3 slope[4] = {Vector3(0, 0, 0), Vector3(50, 0, 50), Vector3(50, 50, 50), Vector3(0, 50, 0)};
    cursor.PlaceCursor(slope, Vector3(0, 0, 0));
    // The two ends of the 50 wide model at half its depth. TransformPoint changes its argument, so
    // both hold scene positions afterwards. The field climbs at 45 degrees, which lifts the far
    // end by about 50 x 0.71 = 35; flat ground would give 0, hence the limit of 30.
    Vector3 nearCorner(0, 25, 0);
    Vector3 farCorner(50, 25, 0);
    cursor.GetEntry(0).matrix.TransformPoint(nearCorner);
    cursor.GetEntry(0).matrix.TransformPoint(farCorner);
    EXPECT_GT(farCorner.z - nearCorner.z, 30.0f);
}

class TactViewMissingCursor : public TactView
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which writes the model files according to this flag.
        withKind2 = false;
        TactView::SetUp();
    }
};

TEST_F(TactViewMissingCursor, ACursorThatFailedToLoadIsSkipped)
{
    CTactSceneInterfaceMng cursor(game.get());
    EXPECT_EQ(cursor.GetEntry(2).node, nullptr);
    // From here to HideCursor() the current kind has no node, so each call has to get by without
    // one. Selecting kind 0 then shows that the manager still works.
    cursor.SelectCursor(2);
    cursor.ShowCursor();
    cursor.SetCursorPosition(Vector3(1, 1, 1));
    cursor.HideCursor();
    cursor.SelectCursor(0);
    EXPECT_FALSE(cursor.GetEntry(0).node->IsHidden());
}

// --- targeting -----------------------------------------------------------------------------------

struct TargetCase
{
    // Appears in the failure message, so that a failing row can be told from the others.
    const char* name;
    int mode;
    Vector3 look;   // the point under the middle of the picture
    int kind;
};

TEST_F(TactView, WhatAClickMeansByModeAndWhatLiesUnderIt)
{
    tacttest::UnitStandIn::Unit soldier;
    soldier.id = 1;
    soldier.slot = 0;
    soldier.position = Vector3(125, 125, 0);
    units.Add(soldier);
    // Copied from the soldier, so it differs only in id, slot and position and is just as
    // friendly.
    tacttest::UnitStandIn::Unit comrade = soldier;
    comrade.id = 2;
    comrade.slot = 1;
    comrade.position = Vector3(325, 125, 0);
    units.Add(comrade);
    tacttest::UnitStandIn::Unit alien;
    alien.id = 3;
    alien.hostile = true;
    alien.position = Vector3(225, 325, 0);
    units.Add(alien);
    units.selected = {0};
    // Fields are 50 units wide, so field 8, 8 covers 400 to 450 on both axes, and the door case
    // looks at (425, 425).
    units.doorField = SFieldId{0, 8, 8};
    // 10 x 10 fields of 50 units give the 0 to 500 grid; anything beyond is floor without a field.
    seam.width = seam.height = 10;

    // The same points come up under different modes on purpose: (75, 425) is 6 in modes 4 and 1
    // but 1 in mode 0, and (-800, -800) is 13 in mode 4 but 2 in mode 0. The enemy is aimed at 90
    // above the ground, on the body and not at the feet.
    const TargetCase cases[] = {
        {"enemy", 4, Vector3(225, 325, 90), 3},
        {"free field", 4, Vector3(75, 425, 0), 6},
        {"door", 4, Vector3(425, 425, 0), 9},
        {"ground in attack mode", 0, Vector3(75, 425, 0), 1},
        {"off the grid in attack mode", 0, Vector3(-800, -800, 0), 2},
        {"off the grid", 4, Vector3(-800, -800, 0), 13},
        {"move mode on a field", 1, Vector3(75, 425, 0), 6},
    };
    for (const TargetCase& c : cases) {
        // The eye stands 600 back and 600 up from the point, a slope of 45 degrees, so the point
        // lies in the middle of the picture, at 0.5, 0.5.
        Look(Vector3(c.look.x, c.look.y - 600, c.look.z + 600), c.look);
        game->SetMouseActionMode(c.mode);
        int unit = -1;
        SFieldId field;
        int door = -1;
        Vector3 point;
        Vector3 corners[4];
        EXPECT_EQ(game->ClassifyTarget(0.5f, 0.5f, unit, field, door, point, corners), c.kind) << c.name;
    }

    // A friend while holding an item usable on units.
    units.usableOnUnits = true;
    Look(Vector3(325, 125 - 600, 690), Vector3(325, 125, 90));
    game->SetMouseActionMode(4);
    int unit = -1;
    SFieldId field;
    int door = -1;
    Vector3 point;
    Vector3 corners[4];
    EXPECT_EQ(game->ClassifyTarget(0.5f, 0.5f, unit, field, door, point, corners), 12);
    // The two answers are different numbers: unit comes back as 1, while GetUnitUnderCursor()
    // gives 2, the comrade's id. Code using one must not take it for the other.
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(game->GetUnitUnderCursor(), 2);

    // Holding the free rotation nothing is targeted and the cursor is hidden.
    game->SetManager(TMS_SCENE_INTERFACE, new CTactSceneInterfaceMng(game.get()));
    game->BindManagers();
    // Command 12 stays held through both checks. It is released at the end, since the state would
    // otherwise last.
    game->ExecuteCommand(12, 0, 0, 0, 0);
    EXPECT_EQ(game->ClassifyTarget(0.5f, 0.5f, unit, field, door, point, corners), 13);
    game->UpdateCursor(0.5f, 0.5f, false);
    auto* cursor = game->GetSceneInterfaceMng();
    EXPECT_TRUE(cursor->GetEntry(cursor->GetCurrentKind()).node->IsHidden());
    game->ExecuteCommandRelease(12, 0, 0, 0, 0);
}

// The classification answers with what the separate picks give for the same point: the unit, the
// field with its block of four, the scene point, and the door on the field.
TEST_F(TactView, TheClassificationGivesWhatTheSeparatePicksGive)
{
    tacttest::UnitStandIn::Unit soldier;
    soldier.id = 1;
    soldier.slot = 0;
    soldier.position = Vector3(125, 125, 0);
    units.Add(soldier);
    units.selected = {0};
    units.doorField = SFieldId{0, 8, 8};
    seam.width = seam.height = 10;
    // A unit, a free field, the door's field, a point at the grid's edge and one off the grid. At
    // x 490 the field is 9, the last of 10, so a block of four there has no further column to
    // reach into.
    const Vector3 looks[] = {Vector3(125, 125, 90), Vector3(75, 425, 0), Vector3(425, 425, 0),
                             Vector3(490, 260, 0), Vector3(-800, -800, 0)};
    for (const Vector3& look : looks) {
        Look(Vector3(look.x, look.y - 600, look.z + 600), look);
        game->SetMouseActionMode(4);
        int unit = -1;
        SFieldId field;
        int door = -1;
        Vector3 point;
        Vector3 corners[4];
        game->ClassifyTarget(0.5f, 0.5f, unit, field, door, point, corners);
        // Taken before PickUnit is called, because that pick may set the same value; the second
        // check compares the two.
        const int unitId = game->GetUnitUnderCursor();
        EXPECT_EQ(unit, game->PickUnit(0.5f, 0.5f, true)) << look.x;
        EXPECT_EQ(unitId, game->GetUnitUnderCursor()) << look.x;
        SFieldId quadField;
        Vector3 quad[4];
        game->PickQuadUnderCursor(0.5f, 0.5f, quadField, quad);
        EXPECT_EQ(field, quadField) << look.x;
        for (int k = 0; k < 4; ++k) {
            // Compared exactly and without tolerance: the classification must give the very same
            // corners as the separate pick, not merely close ones.
            EXPECT_EQ(corners[k].x, quad[k].x) << look.x << " corner " << k;
            EXPECT_EQ(corners[k].y, quad[k].y) << look.x << " corner " << k;
            EXPECT_EQ(corners[k].z, quad[k].z) << look.x << " corner " << k;
        }
        // Starts with the mark for no point, so where the separate pick hits nothing the
        // classification has to answer with that mark too.
        Vector3 scenePoint(-15000000.0f, -15000000.0f, -15000000.0f);
        game->PickScenePoint(0.5f, 0.5f, scenePoint);
        EXPECT_EQ(point.x, scenePoint.x) << look.x;
        EXPECT_EQ(point.y, scenePoint.y) << look.x;
        EXPECT_EQ(point.z, scenePoint.z) << look.x;
        // 77 is expected on field 8, 8 alone, which of these points only (425, 425) lies on;
        // elsewhere door must be -1.
        EXPECT_EQ(door, field == units.doorField ? 77 : -1) << look.x;
    }
}

TEST_F(TactView, AfterEveryClickTheModeIsDefaultAgain)
{
    tacttest::UnitStandIn::Unit soldier;
    soldier.id = 1;
    soldier.slot = 0;
    soldier.position = Vector3(125, 125, 0);
    units.Add(soldier);
    units.selected = {0};
    Look(Vector3(75, -175, 600), Vector3(75, 425, 0));
    // Mode 3 is left out here, as it is the one the keep flag is tried with below.
    for (int mode : {0, 1, 2, 4}) {
        game->SetMouseActionMode(mode);
        // The pointer is at 128, 128 in a picture of 256 x 256, the middle, where the camera looks
        // at (75, 425). That is field 1, 8, the one named in the move call below.
        game->ExecuteCommand(83, 128, 128, 256, 256);
        EXPECT_EQ(game->GetMouseActionMode(), 4) << mode;
        // Released each time, so the next mode starts with a new press.
        game->ExecuteCommandRelease(83, 128, 128, 256, 256);
    }
    EXPECT_NE(std::find(units.calls.begin(), units.calls.end(), "move 1,8 0"), units.calls.end());
    // A debug placement with the keep flag stays in its mode.
    game->SetDebugKeepMode(true);
    game->SetMouseActionMode(3);
    game->ExecuteCommand(83, 128, 128, 256, 256);
    EXPECT_EQ(game->GetMouseActionMode(), 3);
}

TEST_F(TactView, AFacingReleaseNeedsMoreThan30UnitsAndThePreviewMoreThan45)
{
    tacttest::UnitStandIn::Unit soldier;
    soldier.id = 1;
    soldier.slot = 0;
    // Far away from the spot looked at, so the gesture begins on bare floor and not on the unit.
    soldier.position = Vector3(-900, -900, 0);
    units.Add(soldier);
    units.selected = {0};
    // Straight down on the floor: a pixel is about a known number of world units.
    Look(Vector3(200, 200, 1000), Vector3(200, 200.01f, 0));
    Vector3 a;
    Vector3 b;
    // Measures how many world units a tenth of the picture's width covers at floor height, so the
    // test doesn't depend on the camera's field of view.
    ASSERT_TRUE(game->PickOnPlane(0.5f, 0.5f, 0.0f, a));
    ASSERT_TRUE(game->PickOnPlane(0.6f, 0.5f, 0.0f, b));
    const float unitsPerTenth = std::fabs(b.x - a.x);
    // Rules out a division by zero below and keeps the longest drag, 47 units, within the tenth
    // that was measured.
    ASSERT_GT(unitsPerTenth, 50.0f);
    // Turns a drag in world units into a picture position: if a tenth covered 100 units, 29 units
    // would lie at 0.5 + 0.029 = 0.529.
    auto at = [&](float worldUnits) { return 0.5f + 0.1f * worldUnits / unitsPerTenth; };
    const CTactCommandDispatcher& pointer = game->GetDispatcher();

    game->BeginFacingGesture(0.5f, 0.5f);
    // One unit short of the limit: no direction is set and no order reaches the units.
    game->EndFacingGesture(at(29.0f), 0.5f);
    EXPECT_EQ(pointer.facingDirection, -1);
    EXPECT_TRUE(units.calls.empty());
    game->BeginFacingGesture(0.5f, 0.5f);
    // 40 is enough for a release but not for the preview, which still shows nothing; at 47 the
    // direction appears.
    game->PreviewFacing(at(40.0f), 0.5f);
    EXPECT_EQ(pointer.facingDirection, -1);
    game->PreviewFacing(at(47.0f), 0.5f);
    EXPECT_NE(pointer.facingDirection, -1);
    // The release is judged by its own limit of 30, so 32 gives the order although the preview
    // would need more than 45.
    game->EndFacingGesture(at(32.0f), 0.5f);
    ASSERT_FALSE(units.calls.empty());
    // rfind with position 0 asks whether the call begins with "face "; the direction after it is
    // left open.
    EXPECT_EQ(units.Last().rfind("face ", 0), 0u);
    EXPECT_FALSE(pointer.mousePressed);
}

}   // namespace
