// The deployment window over a mission of our own with a landing area of three points, on a real
// Mesa context: the minimap is looked at through the mission's orbiting minimap camera (with the
// shipped camera file), which the wheel moves nearer and farther; the pointer over a landing point
// and a left click through the key map choose it, and Enter lands the squad there.

#include "game/shell/app/CKeyBindings.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CGameCamera.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/tact/MissionFixture.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* PHASE_FILE = "Fixture/Maps/deployment/phase1.txt";
constexpr int WIDTH = 1024, HEIGHT = 768;

// A 1000 x 1000 ground of 20 x 20 fields with three landing points along y 500.
std::string PhaseText()
{
    return tacttest::YardPhaseText({"PROPERTY \"Entry_area\" CPT_INT 13 4 100 100 0 150 100 0 100 150 0 150 150 0",
                                    "PROPERTY \"Deployment_area\" CPT_INT 10 3 200 500 0 500 500 0 800 500 0"});
}

std::string ShippedFile(const char* path)
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Layout(const char* window)
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == window)
            return screengen::WindowText(file, true);
    return "";
}

// The pointer where the test puts it; commands posted are kept.
class PointerDesktop : public ControlTestDesktop
{
public:
    int GetMouseX() const override { return mouseX; }
    int GetMouseY() const override { return mouseY; }
    int PostCommand(int code, void* sender) override
    {
        (void)sender;
        posted.push_back(code);
        return 0;
    }
    int mouseX = 0, mouseY = 0;
    std::vector<int> posted;
};

class DeploymentMission : public tacttest::MissionFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        CCameraMng::RegisterFactories();
        SetUpMission(PHASE_FILE, PhaseText(), [](int, const char*) {});
        // The cameras take their first viewport, and with it the field of view of their file, from
        // the main window, as in the game.
        SceneResources resources = SceneResources::Get();
        resources.window = &desktop;
        SceneResources::Install(&resources);
        Write(CCameraMng::MINIMAP_CAMERA_FILE, ShippedFile(CCameraMng::MINIMAP_CAMERA_FILE));
        for (const char* marker : {"kapsle-spodek_minimap", "kapsle-spodek_canplace", "kapsle-spodek_unplace"})
            Write((std::string("Tactical/Models/environments/reticul/laputa/") + marker + ".txt").c_str(),
                  scenetest::BoxModel(marker, Vector3(0, 0, 0), Vector3(50, 50, 10), .9f, .9f, .9f));
        row.phaseList[0].deploy = 1;
        Enlist(2);

        window = std::make_unique<CDeploymentWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("DeploymentWnd").c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        ASSERT_TRUE(bindings.SetBinding("ID_SET_DEPLOYMENT_POS", "Left Mouse Button", nullptr));
        window->SetKeyBindings(&bindings);
    }
    void TearDown() override
    {
        if (window)
            desktop.GetGUIWndManager()->ForgetWindow(window.get());
        window.reset();
        MissionFixture::TearDown();
        for (int slot : {TMS_CAMERA, TMS_SCENE_INTERFACE})
            CTactGame::SetManagerFactory(slot, nullptr);
    }
    // The deployment screen entered: the minimap built, the landing points offered, the window bound
    // and its scene drawn once in a window-sized view.
    void Enter()
    {
        game->PrepareDeployment(&mission, 0);
        window->SetGame(game.get());
        window->Show();
        window->Enable();
        CTactScene* minimap = game->GetMinimapScene();
        ASSERT_NE(minimap, nullptr);
        SceneCamera* camera = minimap->GetActiveCamera();
        ASSERT_NE(camera, nullptr);
        camera->SetViewport(0, 0, WIDTH, HEIGHT);
        // The scene's box, which the pointer's ray is cut by, as the first frame's drawing leaves it.
        minimap->UpdateSceneBox();
        minimap->Render();
    }
    // The window pixel a world point shows at.
    void PointAt(const Vector3& point)
    {
        float x = 0, y = 0, depth = 0;
        game->GetMinimapScene()->GetScene()->ProjectPoint(point, &x, &y, &depth);
        desktop.mouseX = int(x);
        desktop.mouseY = HEIGHT - int(y);
        window->OnMouseDelta(1, 1);
    }
    CGameCamera* Orbit() const
    {
        CCameraMng* cameras = game->GetCameraMng();
        return cameras ? dynamic_cast<CGameCamera*>(cameras->GetCamera(CCameraMng::MINIMAP_ORBIT)) : nullptr;
    }

    PointerDesktop desktop;
    CKeyBindings bindings;
    std::unique_ptr<CDeploymentWnd> window;
};

// The first stage makes the mission's camera manager for the minimap: its orbiting camera is the one
// the minimap is drawn with, and the wheel moves it nearer (up) and farther (down).
TEST_F(DeploymentMission, TheMinimapIsSeenThroughItsOrbitCameraWhichTheWheelZooms)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    CGameCamera* orbit = Orbit();
    ASSERT_NE(orbit, nullptr);
    EXPECT_EQ(game->GetMinimapScene()->GetActiveCamera(), orbit);
    EXPECT_EQ(game->GetCameraMng()->GetMode(), CCameraMng::MINIMAP_ORBIT);
    const float start = orbit->GetDistance();
    EXPECT_EQ(window->OnWheel(2), 0);
    const float nearer = orbit->GetDistance();
    EXPECT_LT(nearer, start);
    window->OnWheel(-3);
    EXPECT_GT(orbit->GetDistance(), nearer);
    EXPECT_GT(orbit->GetDistance(), start);

    // The landing points lie within the window at the first distance.
    orbit->SetDistance(start);
    game->GetMinimapScene()->Render();
    for (const float x : {225.0f, 525.0f, 825.0f}) {
        float px = -1, py = -1, depth = 0;
        game->GetMinimapScene()->GetScene()->ProjectPoint(Vector3(x, 525, 0), &px, &py, &depth);
        EXPECT_GT(px, 0.0f) << x;
        EXPECT_LT(px, float(WIDTH)) << x;
        EXPECT_GT(py, 0.0f) << x;
        EXPECT_LT(py, float(HEIGHT)) << x;
    }
}

// The pointer over the third point makes it the hovered one, the left button (bound to the landing
// choice) chooses it, Enter confirms: the mission holds it and the squad stands in the capsule there.
TEST_F(DeploymentMission, TheClickedLandingPointIsWhereTheSquadLands)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 0) << "the first point is offered as the chosen one";
    PointAt(Vector3(825, 525, 0));
    EXPECT_EQ(game->GetCapsuleModel(2).pointIndex, 2);
    window->OnButton(CDeploymentWnd::VK_LEFT_BUTTON, 0, true);
    window->OnButton(CDeploymentWnd::VK_LEFT_BUTTON, 0, false);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 2);
    // Off every point the click changes nothing.
    PointAt(Vector3(500, 900, 0));
    window->OnButton(CDeploymentWnd::VK_LEFT_BUTTON, 0, true);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 2);

    EXPECT_EQ(window->OnKeyDown(CDeploymentWnd::KEY_ENTER, 1, 0), 0);
    EXPECT_EQ(desktop.posted, std::vector<int>{CDeploymentWnd::APP_START_MISSION});
    EXPECT_EQ(mission.deploymentPointIndex, 2);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    for (int slot : {0, 1}) {
        const CTactUnit* unit = Units()->GetSlotUnit(slot);
        ASSERT_NE(unit, nullptr) << slot;
        ASSERT_TRUE(unit->IsPlaced()) << slot;
        const Vector3 at = unit->GetWorldPosition();
        // The capsule stands on the point (800, 500) and is 100 across.
        EXPECT_NEAR(at.x, 850.0f, 100.0f) << slot;
        EXPECT_NEAR(at.y, 550.0f, 100.0f) << slot;
    }
}

}   // namespace
