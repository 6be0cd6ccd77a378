#pragma once

// The tactical manager of the cameras of a mission: five in the main scene (the free camera, two
// fixed cameras for the pose preview and the cutscenes, the game camera and the test camera) and two
// in the minimap scene (orbit and plan), the camera mode that says which one is in use, the
// translation of the player's camera commands into camera actions, and the operations that point
// the camera at a unit, a pair of units, a cutscene actor or the pose-preview point. The cameras
// belong to their scenes. Its record "CameraMng" holds the mode, the previous mode and the free,
// game and minimap cameras. Main thread.

#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CameraController;
class CGameCamera;
class CMDSStream;
class CTactScene;
class SceneCamera;

class CCameraMng : public CTactMngBase
{
public:
    static constexpr const char* CAMERA_FILE = "Tactical/Configs/Cameras/TestCamera.txt";
    static constexpr const char* MINIMAP_CAMERA_FILE = "Tactical/Configs/Cameras/MinimapCamera.txt";
    static constexpr int CAMERAS = 7;
    enum Mode { FREE, MINIMAP_ORBIT, MINIMAP_PLAN, PREVIEW, CUTSCENE, GAME, TEST, PREVIOUS = 8 };

    explicit CCameraMng(CTactGame* game);
    // Makes the mission object create the camera manager and the 3D cursor's manager with its
    // other managers.
    static void RegisterFactories();
    ~CCameraMng() override = default;

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    virtual void Update();
    virtual void SetMode(int mode);
    // The current mode set again (after a load): the scene's camera follows it; the previous mode
    // stays the one saved, as nothing was switched.
    void ReapplyMode()
    {
        const int previous = m_prevType;
        SetMode(m_cameraType);
        m_prevType = previous;
    }

    void SetupCameras();
    void SetupMinimapCameras();
    void SetCameraLimits(const AABBox& box);
    void CacheCameras();

    void OnCommandPress(int command);
    void OnCommandRelease(int command);

    // The unit operations take the unit's model position (null: no unit).
    void FocusOnUnit(const Vector3* position);
    void JumpToUnit(const Vector3* position);
    void LookFromTo(const Vector3* from, const Vector3* to);
    void ShowCutsceneView(const Vector3& point, const Vector3& direction, int side);
    void ShowPreviewPoint();
    void ResetHeightState();
    void DrawTargetMarker();

    int GetMode() const { return m_cameraType; }
    int GetPreviousMode() const { return m_prevType; }
    bool IsMinimapPlanView() const { return m_minimapPlanView; }
    void SetMinimapPlanView(bool on) { m_minimapPlanView = on; }
    int GetCameraIndex(int slot) const { return slot >= 0 && slot < CAMERAS ? m_indices[size_t(slot)] : -1; }
    // The camera of a slot in its scene; null when missing.
    SceneCamera* GetCamera(int slot) const;
    // The active camera of the active scene; the game camera of modes 5 and 6.
    SceneCamera* GetActiveCamera() const;
    CGameCamera* GetActiveGameCamera() const;

    // "CameraMng": "cameraType", "prevType", "currentDebugCamera", "currentGameCamera" and
    // "currentGameCamera" again (minimap camera 1).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

private:
    CTactScene* MinimapScene() const;
    // Sends an action to the active camera of the active scene.
    void SendAction(int action);

    void* m_reserved = nullptr;
    std::array<int32_t, CAMERAS> m_indices{};
    int32_t m_cameraType = 0;
    int32_t m_prevType = 0;
    bool m_minimapPlanView = false;
    CGameCamera* m_gameCamera = nullptr;
    CameraController* m_freeCamera = nullptr;
    CGameCamera* m_minimapCamera = nullptr;
};
