#pragma once

// The cameras the tactical game looks through, built on the engine's orbiting camera:
//  - CGameCamera, the player's camera in the main scene: it orbits a look-at point at a distance,
//    keeps the point inside a box, follows the ground under the middle of the picture, glides to a
//    requested view (auto-move, the engine camera's "playing" flag) and remembers the views it
//    left (the view history, stepped back by action 35);
//  - CMinimapOrbitCamera and CMinimapPlanCamera, the two cameras of the minimap scene;
//  - CTestCamera, a variant of the game camera that climbs and descends along the scene.
// Conventions of the controller: `position` is the look-at point negated (world = -position), so
// the limits are kept negated too (lower = -box maximum); angles are pitch, roll, yaw in degrees.
// The saved state ("GameCamera", "CameraState", "DebugCamera") is outside data: short word lists
// fail to load, a history index out of range gives no cursor. Main thread.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/rendering/CameraController.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMDSStream;
class CTactScene;

// One view of the history: position, angles (pitch, roll, yaw), distance and home matrix. Its
// record "CameraState" carries them as 23 words in "tmpValues".
struct CameraState
{
    static constexpr int WORDS = 23;

    Vector3 position{0, 0, 0};
    Vector3 angles{0, 0, 0};
    float distance = 0.0f;
    Matrix4 home = MATRIX4_IDENTITY;
    std::vector<int> tmpValues;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// The controller's own state as the record "DebugCamera": the limits flag, the three speeds, the
// view as 23 words and the animation flag. Written for any controller (the game camera's speeds
// are its own).
int LoadSaveDebugCamera(CameraController& camera, int flags, CMDSStream* stream, const char* fieldName);

class CGameCamera : public CameraController
{
public:
    static constexpr int STATE_WORDS = 10;
    static constexpr float NO_GROUND = 1.1754944e-38f;   // the smallest normal float: no hit

    CGameCamera();

    // --- engine camera operations ---------------------------------------------------------------
    void Reset() override;
    void Update(int milliseconds) override;
    void SetSlowMode(bool on) override;
    void ZoomDistance(float amount) override { Zoom(amount); }
    void ResetToDefault() override { ResetView(); }
    void CommandHook(int code) override { OnAction(code); }
    void TurnCommand(int code) override;
    void MoveCommand(int code) override;
    void StartDrag() override;

    // --- the game camera's own operations ---------------------------------------------------------
    // World box: lower = -(box maximum), upper = -(box minimum); then the view is reset.
    void SetLimits(const AABBox& box);
    void SetHomeMatrix(const Matrix4& matrix);
    void Zoom(float amount);
    void OnAction(int code);
    void SetTarget(const CameraState& target);
    void MoveTo(const Vector3& point, const Vector3& angles);
    void MoveToKeepAngles(const Vector3& point);
    void JumpTo(const Vector3& point);
    void PushHistory();
    // The view as a new record unless the last record holds it already (a save, a load).
    void PushHistoryUnlessLast();
    void HistoryBack();
    virtual void ResetView();
    // Distance, pitch and the look-at point into their limits; true when the pitch was corrected.
    virtual bool ClampLimits();
    virtual void UpdateGround(CTactScene& scene);
    void UpdateVertical();
    void ComposeView(const Vector3& moveStep, const Vector3& turnStep, bool limits);
    // Fills the save words before the record is written, and sets the state from them after.
    void SaveState();
    bool LoadState();
    // The view of the controller's 23 record words (home matrix, distance, position, angles),
    // composed without a step; nothing for fewer words.
    void RestoreView(const std::vector<float>& words);
    void SetVerticalState(int state) { m_movingZDirection = state; }

    // "GameCamera": "movingZDirection", "tmpValues", "statesList", "indexInStatesList",
    // "debugCamera". A load runs LoadState.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // --- state ---------------------------------------------------------------------------------
    const Vector3& GetUpperLimits() const { return m_upper; }
    const Vector3& GetLowerLimits() const { return m_lower; }
    int GetHistorySize() const { return int(m_history.size()); }
    const CameraState& GetHistory(int index) const { return m_history[size_t(index)]; }
    int GetHistoryCursor() const { return m_historyCursor; }   // -1: none
    bool IsAutoMoving() const { return m_playing; }
    bool IsIdle() const { return m_idle; }
    int GetVerticalState() const { return m_movingZDirection; }
    float GetVerticalSpeed() const { return m_verticalSpeed; }
    const Vector3& GetTargetPoint() const { return m_targetPoint; }
    const Vector3& GetTargetAngles() const { return m_targetAngles; }
    float GetTargetDistance() const { return m_targetDistance; }
    const Vector3& GetGroundPoint() const { return m_groundPoint; }
    bool IsGroundFresh() const { return m_groundFresh; }
    float GetMoveSpeedOwn() const { return m_moveSpeedOwn; }
    float GetTurnSpeedOwn() const { return m_turnSpeedOwn; }
    float GetZoomSpeedOwn() const { return m_zoomSpeedOwn; }
    void SetSpeeds(float move, float turn, float zoom);
    bool IsScreenLimits() const { return m_screenLimits; }
    void SetScreenLimits(bool on) { m_screenLimits = on; }
    void SetGround(const Vector3& point) { m_groundPoint = point; m_groundFresh = true; }
    void SetIdle(bool idle) { m_idle = idle; }

protected:
    // The pitch of ClampLimits; true when corrected.
    bool ClampPitch(float low, float high);
    bool PositionOutsideXY() const;
    void MouseTurn();
    // One step of the auto-move toward the target; true while it still runs.
    bool ApproachTarget();
    static float NormaliseAngle(float degrees);
    // The planar difference (dx, dy) of length `length` in the camera's own frame (x and y).
    Vector3 PlanarInCameraFrame(float dx, float dy, float length) const;

    Vector3 m_upper{0, 0, 0};
    Vector3 m_lower{-1000, -1000, -1000};
    std::vector<CameraState> m_history;
    int m_historyCursor = -1;
    Vector3 m_groundPoint{0, 0, 0};
    bool m_groundFresh = false;
    int m_movingZDirection = 8;
    int m_lastVerticalState = 8;
    Vector3 m_targetPoint{0, 0, 0};
    Vector3 m_targetAngles{0, 0, 0};
    float m_targetDistance = 0.0f;
    Vector3 m_savedVelocity{0, 0, 0};
    float m_verticalSpeed = 0.0f;
    int m_indexInStatesList = -1;
    std::vector<int> m_tmpValues;
    bool m_idle = true;
    float m_moveSpeedOwn = 2700.0f;
    float m_turnSpeedOwn = 210.0f;
    float m_zoomSpeedOwn = 150.0f;
    bool m_screenLimits = false;
    int m_mouseStart[2] = {0, 0};
};

// Minimap camera 1: orbits the minimap scene's centre.
class CMinimapOrbitCamera : public CGameCamera
{
public:
    bool ClampLimits() override;
    void ResetView() override;
    void SetSlowMode(bool on) override;
};

// Minimap camera 2: looks straight down on the minimap box with an orthographic projection.
class CMinimapPlanCamera : public CGameCamera
{
public:
    bool ClampLimits() override;
    void ResetView() override;
    void SetSlowMode(bool on) override { m_slowMode = on; }
};

// The experimental camera of mode 6: moves along the scene's surfaces.
class CTestCamera : public CGameCamera
{
public:
    void Update(int milliseconds) override;
    void UpdateGround(CTactScene& scene) override;
    // Steers vector toward `to` from `from` at the speed; a zero current speed leaves it zero.
    void SteerTowards(float speed, const Vector3& from, const Vector3& to, Vector3& vector);
    const Vector3& GetMoveVector() const { return m_moveVector; }

private:
    Vector3 m_moveVector{0, 0, 0};
};
