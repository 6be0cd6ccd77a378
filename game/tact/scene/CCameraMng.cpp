/*
 * Fills the two scenes of a mission with cameras and switches between them by a mode number that
 * doubles as the slot in m_indices. SetupCameras and SetupMinimapCameras have to run before a mode
 * means anything, since they store the scene indices that SetMode and GetCamera look up. Player
 * commands pass through two action tables to the active camera of the active scene. The unit
 * operations go to the game camera of the current mode and negate the world point first, because
 * that camera holds its position with the signs reversed.
 */
#include "game/tact/scene/CCameraMng.h"

#include "game/records/strat/RecordKeys.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/scene/CGameCamera.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <bit>

using namespace scenevec;
using namespace reckey;

namespace {

// Actions sent on press and release of camera commands 2..15 (0: none).
constexpr int PRESS_ACTIONS[16] = {0, 0, 20, 21, 24, 25, 9, 10, 11, 12, 22, 23, 1, 33, 35, 37};
// Commands that share an axis share a release: 2 and 3 press as 20 and 21 but both release as 27.
constexpr int RELEASE_ACTIONS[16] = {0, 0, 27, 27, 29, 29, 16, 16, 17, 17, 28, 28, 2, 34, 0, 0};

void RemoveAllCameras(CTactScene* scene)
{
    UScene* engine = scene ? scene->GetScene() : nullptr;
    if (!engine)
        return;
    // Taken from the back, so the remaining indices do not shift, and out of the scene before the
    // delete, so the scene holds no dead pointer.
    while (engine->GetCameraCount() > 0) {
        SceneCamera* camera = engine->GetCamera(engine->GetCameraCount() - 1);
        engine->RemoveCamera(engine->GetCameraCount() - 1);
        delete camera;
    }
}

// Adds the camera to the scene as its active camera; the index, or -1 (the camera is deleted).
int AddCamera(CTactScene* scene, SceneCamera* camera)
{
    const int index = scene ? scene->AddActiveCamera(camera) : -1;
    if (index < 0)
        delete camera;
    return index;
}

void SetClip(SceneCamera& camera, double nearPlane, double farPlane)
{
    camera.SetClipRange(nearPlane, farPlane);
}

}   // namespace

CCameraMng::CCameraMng(CTactGame* game) : CTactMngBase(game) {}

void CCameraMng::RegisterFactories()
{
    CTactGame::SetManagerFactory(TMS_CAMERA, [](CTactGame& game) -> CTactMngBase* { return new CCameraMng(&game); });
    CTactGame::SetManagerFactory(TMS_SCENE_INTERFACE, [](CTactGame& game) -> CTactMngBase* {
        return new CTactSceneInterfaceMng(&game);
    });
}

MemoryUsageReport& CCameraMng::ReportMemory(MemoryUsageReport& report) const
{
    CTactMngBase::ReportMemory(report);
    report.Add(uint32_t(sizeof(CCameraMng) - sizeof(CTactMngBase)), "CameraMng");
    return report;
}

CTactScene* CCameraMng::MinimapScene() const
{
    return m_game ? m_game->GetMinimapScene() : nullptr;
}

SceneCamera* CCameraMng::GetCamera(int slot) const
{
    if (slot < 0 || slot >= CAMERAS)
        return nullptr;
    // An index counts within one scene, so the slot has to pick the matching scene before the
    // lookup.
    CTactScene* scene = slot == MINIMAP_ORBIT || slot == MINIMAP_PLAN ? MinimapScene() : m_mainScene;
    UScene* engine = scene ? scene->GetScene() : nullptr;
    return engine ? engine->GetCamera(m_indices[size_t(slot)]) : nullptr;
}

SceneCamera* CCameraMng::GetActiveCamera() const
{
    CTactScene* scene = m_game ? m_game->FindActiveScene() : nullptr;
    return scene ? scene->GetActiveCamera() : nullptr;
}

CGameCamera* CCameraMng::GetActiveGameCamera() const
{
    if (m_cameraType != GAME && m_cameraType != TEST)
        return nullptr;
    return dynamic_cast<CGameCamera*>(GetCamera(m_cameraType));
}

void CCameraMng::SendAction(int action)
{
    if (SceneCamera* camera = GetActiveCamera())
        camera->SendCommand(action);
}

// Replaces all cameras of the main scene. AddCamera makes the new camera the active one, so the
// SetMode at the end is what selects the camera to start with.
void CCameraMng::SetupCameras()
{
    CTactScene* scene = m_mainScene;
    RemoveAllCameras(scene);
    struct Made
    {
        int slot;
        SceneCamera* camera;
        double nearPlane, farPlane;
    };
    const Made cameras[] = {{FREE, new CameraController, 100.0, 50000.0},
                            {PREVIEW, new SceneCamera, 0.0, 0.0},
                            {CUTSCENE, new SceneCamera, 0.0, 0.0},
                            {GAME, new CGameCamera, 100.0, 25000.0},
                            {TEST, new CTestCamera, 0.0, 0.0}};
    for (const Made& made : cameras) {
        made.camera->LoadFromFile(CAMERA_FILE);
        // A near plane of 0 in the table means the camera keeps its own clip range. The planes are
        // set after the file is loaded so that they win over whatever it set.
        if (made.nearPlane > 0.0)
            SetClip(*made.camera, made.nearPlane, made.farPlane);
        m_indices[size_t(made.slot)] = AddCamera(scene, made.camera);
    }
    bool gameCamera = true;
    if (ConfigFile* options = IStratServices::Get().GetConfig())
        gameCamera = options->GetBool("game_camera", true);
    SetMode(gameCamera ? GAME : FREE);
}

void CCameraMng::SetupMinimapCameras()
{
    CTactScene* scene = MinimapScene();
    RemoveAllCameras(scene);
    auto* plan = new CMinimapPlanCamera;
    plan->LoadFromFile(MINIMAP_CAMERA_FILE);
    AABBox box;
    if (scene) {
        scene->UpdateSceneBox();
        box = scene->GetSceneBox();
    }
    plan->SetLimits(box);
    m_indices[MINIMAP_PLAN] = AddCamera(scene, plan);
    if (m_indices[MINIMAP_PLAN] >= 0)
        plan->ResetView();
    auto* orbit = new CMinimapOrbitCamera;
    orbit->LoadFromFile(MINIMAP_CAMERA_FILE);
    if (scene) {
        scene->UpdateSceneBox();
        box = scene->GetSceneBox();
    }
    const Vector3 centre = BoxCenter(box.max, box.min);
    // Limits shrunk to one point tie the orbit camera to the box centre: any other x or y counts
    // as outside, and its ClampLimits puts it back.
    AABBox point;
    point.max = point.min = centre;
    orbit->SetLimits(point);
    m_indices[MINIMAP_ORBIT] = AddCamera(scene, orbit);
    SetMode(MINIMAP_ORBIT);
    // The command value is an int, so -80.0 travels as its bit pattern and not as the integer -80.
    if (CTactScene* active = m_game ? m_game->FindActiveScene() : nullptr)
        if (SceneCamera* camera = active->GetActiveCamera())
            camera->SendCommandValue(30, std::bit_cast<int>(-80.0f));
}

// SetLimits also resets the view and the history of a game camera, so a call during play loses the
// player's current view.
void CCameraMng::SetCameraLimits(const AABBox& box)
{
    if (m_mainScene)
        m_mainScene->UpdateSceneBox();
    for (int slot : {GAME, TEST})
        if (auto* camera = dynamic_cast<CGameCamera*>(GetCamera(slot)))
            camera->SetLimits(box);
    if (auto* orbit = dynamic_cast<CGameCamera*>(GetCamera(MINIMAP_ORBIT))) {
        AABBox point;
        point.max = point.min = BoxCenter(box.max, box.min);
        orbit->SetLimits(point);
    }
}

void CCameraMng::CacheCameras()
{
    m_gameCamera = dynamic_cast<CGameCamera*>(GetCamera(GAME));
    m_freeCamera = dynamic_cast<CameraController*>(GetCamera(FREE));
    m_minimapCamera = dynamic_cast<CGameCamera*>(GetCamera(MINIMAP_ORBIT));
}

void CCameraMng::SetMode(int requested)
{
    const int old = m_cameraType;
    // Modes 1 to 4 are not remembered: GAME (5), then MINIMAP_ORBIT (1), then CUTSCENE (4) leaves
    // m_prevType at 5, and PREVIOUS returns to the game camera. Asked for from GAME itself,
    // PREVIOUS stays in GAME, as the old mode has just been stored.
    if (old < 1 || old > 4)
        m_prevType = old;
    int mode = requested == PREVIOUS ? m_prevType : requested;
    if (mode < 0 || mode > 6)
        mode = FREE;
    m_cameraType = mode;
    if ((old == GAME || old == TEST) && mode == FREE) {
        auto* from = dynamic_cast<CameraController*>(GetCamera(old));
        auto* to = dynamic_cast<CameraController*>(GetCamera(FREE));
        if (from && to) {
            float angles[4];
            from->GetAngles(angles);
            to->SetPosition(from->GetPosition());
            to->SetAngles(Vector3(angles[0], angles[1], angles[2]));
            to->SetDistance(from->GetDistance());
        }
    }
    if (mode == MINIMAP_ORBIT || mode == MINIMAP_PLAN) {
        // With the minimap hidden the mode is stored but no camera is switched. Which of the two
        // cameras is shown depends on m_minimapPlanView, not on which minimap mode was asked for.
        if (m_game && m_game->IsMinimapShown())
            if (CTactScene* active = m_game->FindActiveScene())
                active->SetActiveCamera(m_indices[m_minimapPlanView ? MINIMAP_PLAN : MINIMAP_ORBIT]);
    } else if (m_mainScene) {
        m_mainScene->SetActiveCamera(m_indices[size_t(mode)]);
    }
    // Slow mode on and off leaves the camera at its normal speeds. Set directly rather than as
    // camera actions: an action would first stop a running auto-move, and a mode set again after
    // a load must let the saved move go on.
    if (SceneCamera* camera = GetActiveCamera()) {
        // A game camera ignores a call that does not change the flag, so on and then off is what
        // reaches the branch that sets the normal speeds. At normal speed a running velocity of
        // 1800 goes to 180 and back to 1800.
        camera->SetSlowMode(true);
        camera->SetSlowMode(false);
    }
}

void CCameraMng::Update()
{
    if (m_cameraType != GAME && m_cameraType != TEST)
        return;
    // The ground found here is used up by the game camera's next Update, which moves vertically on
    // a fresh result alone.
    if (CGameCamera* camera = GetActiveGameCamera())
        if (m_mainScene)
            camera->UpdateGround(*m_mainScene);
}

void CCameraMng::OnCommandPress(int command)
{
    if (m_cameraType == CUTSCENE || command < 2 || command > 15)
        return;
    SendAction(PRESS_ACTIONS[command]);
}

void CCameraMng::OnCommandRelease(int command)
{
    // Unlike a press, a release is let through in CUTSCENE mode.
    if (command < 2 || command > 13)
        return;
    SendAction(RELEASE_ACTIONS[command]);
}

void CCameraMng::FocusOnUnit(const Vector3* position)
{
    if (!position || !m_game)
        return;
    if (CGameCamera* camera = GetActiveGameCamera())
        camera->MoveToKeepAngles(Neg(*position));
}

void CCameraMng::JumpToUnit(const Vector3* position)
{
    if (!position || !m_game)
        return;
    if (CGameCamera* camera = GetActiveGameCamera())
        camera->JumpTo(Neg(*position));
}

void CCameraMng::LookFromTo(const Vector3* from, const Vector3* to)
{
    if (!from || !to)
        return;
    CGameCamera* camera = GetActiveGameCamera();
    if (!camera)
        return;
    float angles[4];
    camera->GetAngles(angles);
    // Angle from +y towards +x, in degrees (0.31831014 is 1/pi): a target straight along +x gives
    // 90. Equal points give 0.
    const float yaw = std::atan2(to->x - from->x, to->y - from->y) * 180.0f * 0.31831014f;
    camera->MoveTo(Neg(*to), Vector3(angles[0], angles[1], yaw));
}

// Puts the eye 200 units in front of the point and 30 higher, looking back at it. Point (0, 0, 0),
// direction (0, 1, 0) and side 0 give the eye (0, 200, 30) and the target (0, 0, 0). Sides 1 and 2
// swing the line of sight by 8 degrees, so the point leaves the middle: side 1 aims at about
// (-27.8, 1.9, 0).
void CCameraMng::ShowCutsceneView(const Vector3& point, const Vector3& direction, int side)
{
    Vector3 d(direction.x, direction.y, 0.0f);
    // A direction without a horizontal part looks along +y.
    d = Length(d) > 0.0f ? Unit(d) : Vector3(0, 1, 0);
    Vector3 eye(point.x + 200.0f * d.x, point.y + 200.0f * d.y, point.z);
    Vector3 o = Mul(d, -200.0f);
    if (side == 1 || side == 2) {
        const float angle = side == 1 ? -0.13962623f : 0.13962623f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        o = Vector3(o.x * c - o.y * s, o.x * s + o.y * c, o.z);
    }
    const Vector3 target = Add(eye, o);
    eye.z += 30.0f;
    if (m_mainScene)
        if (SceneCamera* camera = m_mainScene->GetActiveCamera())
            camera->LookAt(eye, target, Vector3(0, 0, 1));
}

void CCameraMng::ShowPreviewPoint()
{
    // Both ends are offsets from a point far below the origin: the eye is at (10, 420, -99990) and
    // looks at (10, 0, -100050).
    const Vector3 point(0, 0, -100000.0f);
    if (SceneCamera* camera = GetActiveCamera())
        camera->LookAt(Add(point, Vector3(10, 420, 10)), Add(point, Vector3(10, 0, -50)), Vector3(0, 0, 1));
}

void CCameraMng::ResetHeightState()
{
    // In state 7 CGameCamera::UpdateVertical accepts a vertical speed of either sign.
    if (CGameCamera* camera = dynamic_cast<CGameCamera*>(GetActiveCamera()))
        camera->SetVerticalState(7);
}

void CCameraMng::DrawTargetMarker()
{
    CGameCamera* camera = GetActiveGameCamera();
    UScene* engine = m_mainScene ? m_mainScene->GetScene() : nullptr;
    if (!camera || !engine || !camera->IsAutoMoving())
        return;
    // Back from the camera's reversed signs to world coordinates; the cross has arms of 50 units
    // either way.
    const Vector3 t = Neg(camera->GetTargetPoint());
    for (const Vector3& axis : {Vector3(50, 0, 0), Vector3(0, 50, 0), Vector3(0, 0, 50)})
        engine->AddDebugLine(Sub(t, axis), Add(t, axis), 1.0f, 1.0f, 0.0f, 1);
}
