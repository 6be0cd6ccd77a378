// The running game application with a mission scene in its tactical window: a new game with the
// tutorial reaches the tactical window, a patch archive brings a small mission room, the camera files
// and the 3D cursor models, and the mission object gets that scene with its cameras, cursor and a
// field grid. The window then draws the room through the game camera; the 3D cursor lies on the
// field under the pointer; the Left Arrow held moves the camera; a fade out darkens the picture.
// The frames are kept as build/.../pictures/running-tactical-*.png for a person to look at.

#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CStratGame.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CGameCamera.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatKeys.h"
#include "platform/PlatWindow.h"
#include "tests/game/tact/RunningTactFixture.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tools/modelgen/ModelText.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr const char* ROOM_FILE = "Tactical/Models/TestMission/room.txt";
const FaceTreeKind ROOM_KINDS[] = {{"wall_", 0, 0, 2}, {"floor_", 0, 0, 1}};

// A file of the patch archive, its folder made first.
void PatchFile(olk::CFatVirtualFileSystem& patch, const std::string& path, const std::string& bytes)
{
    patch.ForceDir(path.substr(0, path.rfind('/')).c_str());
    const int handle = patch.Open(path.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    ASSERT_GE(handle, 0) << path;
    patch.Write(handle, bytes.data(), int(bytes.size()));
    patch.Close(handle);
}

// The mission's files: the camera files, the three cursor models (flat boxes of one field) and a room
// of 10 x 10 fields of 50 (a grey floor with a darker chequer, a red wall along the far side and a
// blue pillar).
void WriteMissionPatch()
{
    olk::CFatVirtualFileSystem patch("mod_mission.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    ASSERT_TRUE(patch.IsValid());
    const std::string camera = "#!TXT#CAMERA#\r\nCAMERA \"tactical\"\r\nEXPORT_VERSION 4\r\nPOS 0 0 0\r\n"
                               "ROTAXIS 1 0 0\r\nROTANGLE -0.7853982\r\nFOV 0.9\r\nPERSPECTIVE TRUE\r\n"
                               "END_OF_CAMERA \"tactical\"\r\n";
    PatchFile(patch, CCameraMng::CAMERA_FILE, camera);
    PatchFile(patch, CCameraMng::MINIMAP_CAMERA_FILE, camera);
    const modelgen::Colour cursorColours[CTactSceneInterfaceMng::CURSORS] = {
        {0.2, 0.95, 0.2, 1}, {0.95, 0.2, 0.2, 1}, {0.95, 0.95, 0.2, 1}};
    for (int kind = 0; kind < CTactSceneInterfaceMng::CURSORS; ++kind) {
        modelgen::ModelDesc cursor;
        cursor.name = "cursor";
        cursor.meshes = {modelgen::Box("c", 4, 4, 0, 46, 46, 6, cursorColours[kind])};
        PatchFile(patch, CTactSceneInterfaceMng::CURSOR_FILES[kind], modelgen::ModelText(cursor, modelgen::Light::None));
    }
    modelgen::ModelDesc room;
    room.name = "room";
    room.materials = {{"floor_stone", true, false, "", {}}, {"wall_brick", true, false, "", {}}};
    room.meshes.push_back(modelgen::Box("floor", -300, -300, -20, 800, 800, 0, {0.55, 0.55, 0.5, 1}));
    for (int y = 0; y < 10; ++y)
        for (int x = (y & 1); x < 10; x += 2)
            room.meshes.push_back(modelgen::Box("tile", 50.0 * x, 50.0 * y, 0, 50.0 * x + 50, 50.0 * y + 50, 1,
                                                {0.4, 0.4, 0.38, 1}));
    modelgen::Mesh wall = modelgen::Box("wall", -100, 520, 0, 600, 560, 220, {0.85, 0.25, 0.15, 1});
    wall.material = 1;
    room.meshes.push_back(wall);
    modelgen::Mesh pillar = modelgen::Box("pillar", 300, 200, 0, 350, 250, 180, {0.2, 0.3, 0.9, 1});
    pillar.material = 1;
    room.meshes.push_back(pillar);
    PatchFile(patch, ROOM_FILE, modelgen::ModelText(room, modelgen::Light::Baked));
}

class RunningTactScene : public tacttest::RunningTactFixture
{
protected:
    void SetUp() override
    {
        RunningTactFixture::SetUp();
        if (IsSkipped())
            return;
        WriteMissionPatch();
        ASSERT_EQ(static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false), 0);
    }
    void TearDown() override
    {
        if (game) {
            game->SetUnitSeam(nullptr);
            game->SetManagerSeam(nullptr);
        }
        RunningTactFixture::TearDown();
    }

    void ReachTacticalWindow()
    {
        OpenNewGame();
        StartTutorial();
    }

    // The mission the loading would build: the room with its face tree, the cameras over it, the 3D
    // cursor, the field grid and the units' side; the clock started.
    void LoadFixtureMission()
    {
        game = dynamic_cast<CTactGame*>(shell.game->GetTactGame());
        ASSERT_NE(game, nullptr);
        // The new scene first: the mission's own units leave the scene it replaces.
        auto made = std::make_unique<CTactScene>();
        made->Init(game, false);
        scene = made.get();
        game->SetMainScene(std::move(made));
        game->SetManagerSeam(&fields);
        game->SetUnitSeam(&units);
        SceneNode* room = scene->AddModelByName(nullptr, ROOM_FILE);
        ASSERT_NE(room, nullptr);
        // The room's meshes make the level's face tree, as a generated level's do.
        room->SetBSPObject(false, true);
        ASSERT_TRUE(scene->GetScene()->BuildFaceTree(room, 0, ROOM_KINDS, 2, 0));
        fields.nodes = {room};
        scene->UpdateSceneBox();
        cameras = new CCameraMng(game);
        game->SetManager(TMS_CAMERA, cameras);
        game->SetManager(TMS_SCENE_INTERFACE, nullptr);
        game->BindManagers();
        cursor = new CTactSceneInterfaceMng(game);
        game->SetManager(TMS_SCENE_INTERFACE, cursor);
        game->BindManagers();
        cameras->SetupCameras();
        AABBox box;
        box.min = Vector3(-300, -300, -200);
        box.max = Vector3(800, 800, 400);
        cameras->SetCameraLimits(box);
        camera = dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::GAME));
        ASSERT_NE(camera, nullptr);
        camera->JumpTo(Vector3(-250, -250, 0));
        game->ResetClock(GetGUITime());
        game->StartClock();
        game->SetSceneReady(true);
        window = shell.game->GetTactGameWnd();
        ASSERT_NE(window, nullptr);
        if (CGUIWnd* tutorial = shell.game->GetTutorialWnd(); tutorial && !tutorial->IsHidden())
            tutorial->Hide();
        shell.game->SetActiveWindow(window);
    }

    // The window's frame as TESSARINE_PICTURE_DIR/<name>.png; true when written.
    bool SavePng(const char* name)
    {
        if (SaveShot(name) != 0)
            return false;
        const std::string tga = ShotPath(name, ".tga");
        FIBITMAP* bitmap = FreeImage_Load(FIF_TARGA, tga.c_str(), 0);
        if (!bitmap)
            return false;
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, ShotPath(name, ".png").c_str(), 0) != 0;
        FreeImage_Unload(bitmap);
        std::error_code error;
        std::filesystem::remove(tga, error);
        return saved;
    }

    // The colour of the saved picture at the pixel a world point projects to (black when it is off
    // the picture).
    std::array<int, 3> PixelAt(const char* name, const Vector3& point)
    {
        float x = 0, y = 0, depth = 0;
        scene->GetScene()->ProjectPoint(point, &x, &y, &depth);
        std::array<int, 3> colour{0, 0, 0};
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, ShotPath(name, ".png").c_str(), 0);
        if (!bitmap)
            return colour;
        // Both count rows from the bottom.
        RGBQUAD pixel;
        if (FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(y), &pixel))
            colour = {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue};
        FreeImage_Unload(bitmap);
        return colour;
    }
    static bool IsWallRed(const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 100 && c[2] < 80; }

    // The pointer over the field's centre, in the window's 0..1 coordinates; false when it is off
    // the window.
    bool PointerOver(const Vector3& point, float& u, float& v)
    {
        float x = 0, y = 0, depth = 0;
        scene->GetScene()->ProjectPoint(point, &x, &y, &depth);
        const float width = float(window->GetWidth());
        const float height = float(window->GetHeight());
        u = x / width;
        v = 1.0f - y / height;
        return u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f;
    }

    tacttest::RecordingSeam fields;
    tacttest::UnitStandIn units;
    CTactGame* game = nullptr;
    CTactScene* scene = nullptr;
    CCameraMng* cameras = nullptr;
    CTactSceneInterfaceMng* cursor = nullptr;
    CGameCamera* camera = nullptr;
    CTactGameScreen* window = nullptr;
};

}   // namespace

TEST_F(RunningTactScene, TheTacticalWindowDrawsTheMissionThroughTheGameCamera)
{
    ReachTacticalWindow();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    LoadFixtureMission();
    ASSERT_FALSE(HasFatalFailure());
    for (int frame = 0; frame < 3; ++frame)
        shell.Frame();
    // The room's box, now that its nodes have been drawn, bounds the picks.
    scene->UpdateSceneBox();
    EXPECT_EQ(scene->GetActiveCamera(), camera);
    EXPECT_TRUE(SavePng("running-tactical-scene"));
    // Just inside the wall's top front corner (600, 520, 220) the wall's red; just above it not.
    EXPECT_TRUE(IsWallRed(PixelAt("running-tactical-scene", Vector3(594, 520, 214))));
    EXPECT_FALSE(IsWallRed(PixelAt("running-tactical-scene", Vector3(600, 520, 240))));

    // The 3D cursor on the field under the pointer: field (3, 2) is passable, the green cursor lies
    // on it.
    float u = 0, v = 0;
    ASSERT_TRUE(PointerOver(Vector3(175, 125, 0), u, v));
    game->UpdateCursor(u, v, false);
    SFieldId field;
    EXPECT_TRUE(game->PickField(u, v, field)) << u << "," << v;
    EXPECT_EQ(field.x, 3);
    EXPECT_EQ(field.y, 2);
    EXPECT_EQ(game->GetCursorKind(), 10);   // a free field, no stance chosen
    EXPECT_EQ(cursor->GetCurrentKind(), 0);
    EXPECT_FALSE(cursor->GetEntry(0).node->IsHidden());
    const Vector3 at = cursor->GetCursorPosition();
    EXPECT_NEAR(at.x, 150.0f, 30.0f);
    EXPECT_NEAR(at.y, 100.0f, 30.0f);
    shell.Frame();
    EXPECT_TRUE(SavePng("running-tactical-cursor"));

    // Enter resumes the clock; the Left Arrow held moves the look-at point along -x.
    Key(GUIWndManager::EV_KEY_DOWN, plat::VK_RETURN);
    Key(GUIWndManager::EV_KEY_UP, plat::VK_RETURN);
    EXPECT_TRUE(game->IsClockRunning());
    const Vector3 before = camera->GetPosition();
    Key(GUIWndManager::EV_KEY_DOWN, plat::VK_LEFT);
    const uint32_t start = shell.game->GetGuiClock();
    for (int frame = 0; frame < 2000 && shell.game->GetGuiClock() - start < 700; ++frame)
        shell.App().Idle();
    Key(GUIWndManager::EV_KEY_UP, plat::VK_LEFT);
    const Vector3 after = camera->GetPosition();
    EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 200.0f);
    shell.Frame();
    EXPECT_TRUE(SavePng("running-tactical-moved"));

    // A fade out asked by the mission takes the interface away over a second, the window disabled
    // meanwhile; the mission's title then shows in the window's title label.
    auto* tactical = dynamic_cast<CTactGameWnd*>(window);
    ASSERT_NE(tactical, nullptr);
    game->SetFadeRequest(2);
    shell.Frame();
    EXPECT_TRUE(tactical->IsFading());
    EXPECT_TRUE(tactical->IsDisabled());
    EXPECT_EQ(game->GetFadeRequest(), 0);
    const uint32_t fadeStart = shell.game->GetGuiClock();
    for (int frame = 0; frame < 4000 && shell.game->GetGuiClock() - fadeStart < 1100; ++frame)
        shell.App().Idle();
    shell.Frame();
    EXPECT_FALSE(tactical->IsFading());
    EXPECT_EQ(tactical->GetFadeValue(), 0.0f);
    game->SetTitle(u"Fade out: the interface is gone, the title stays");
    shell.Frame();
    EXPECT_TRUE(tactical->IsTitleShown());
    EXPECT_FALSE(tactical->Control("LabelTitles")->IsHidden());
    EXPECT_TRUE(SavePng("running-tactical-faded"));
}
