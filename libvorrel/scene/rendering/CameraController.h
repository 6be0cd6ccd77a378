#pragma once

// The game's steerable camera: a position, a pitch and a yaw (degrees; pitch 0 looks straight down,
// -90 horizontally, kept in [-180, 0]) and an optional orbit distance, turned by mouse look with a
// hidden cursor and by turn velocities, moved along the horizontal plane of its heading, zoomed by
// the orbit distance, with a slow and a fast set of speeds. Its view state travels as 23 floats.
// Main thread only.

#include "libvorrel/scene/rendering/SceneCamera.h"

#include <vector>

class CameraController : public SceneCamera
{
public:
    static constexpr int RECORD_FLOATS = 23;

    CameraController();

    int Load(Loader& loader) override;                 // the CAMERA record, then ResetToDefault
    void Reset() override;
    void SetViewMatrix(const Matrix4* matrix) override;   // also the default matrix
    void LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) override;
    using SceneCamera::LookAt;
    void Update(int milliseconds) override;
    bool IsDragging() const override { return m_dragging; }
    void SetSlowMode(bool on) override;
    void StartDrag() override;
    void StopDrag() override;
    void EnablePan() override { m_panning = true; }
    void DisablePan() override { m_panning = false; }
    void PanBy(const Vector3& offset) override;       // only enables panning while it is off
    void Zoom(float degrees) override;
    void SetTurnVelocity(const Vector3& velocity) override { m_turnVelocity = velocity; }
    void TurnCommand(int code) override;
    void StopTurnCommand(int code) override;
    void SetMoveVelocity(const Vector3& velocity) override { m_moveVelocity = velocity; }
    void MoveCommand(int code) override;
    void StopMoveCommand(int code) override;
    void ZoomDistance(float value) override;
    void SlowModeCommand(bool on) override { SetSlowMode(on); }
    void ResetToDefault() override;

    void SetPosition(const Vector3& position) { m_position = position; }
    void SetAngles(const Vector3& pitchRollYaw);
    void SetDistance(float distance) { m_distance = distance; }
    Vector3 GetPosition() const { return m_position; }
    void GetAngles(float out[4]) const;                // pitch, roll, yaw, 0
    float GetDistance() const { return m_distance; }
    void SyncCursor();
    void SetRelativeMode(bool on) { m_relative = on; }

    void SaveToRecord();
    void LoadFromRecord();
    std::vector<float>& GetRecord() { return m_record; }

    const Matrix4& GetDefaultMatrix() const { return m_defaultMatrix; }
    const Vector3& GetMoveVelocity() const { return m_moveVelocity; }
    const Vector3& GetTurnVelocity() const { return m_turnVelocity; }
    float GetMoveSpeed() const { return m_moveSpeed; }
    float GetTurnSpeed() const { return m_turnSpeed; }
    float GetZoomSpeed() const { return m_zoomSpeed; }
    bool IsPanning() const { return m_panning; }

protected:
    // The main window's mouse position and cursor placement; those of the scene's window by default.
    virtual bool ReadWindowMouse(int& x, int& y);
    virtual void SetWindowCursor(int x, int y);
    virtual int ShowSystemCursor(bool show);

private:
    Vector3 m_pitchAxis{1, 0, 0};
    Vector3 m_rollAxis{0, 1, 0};
    Vector3 m_yawAxis{0, 0, 1};
    float m_turnSpeed = 210.0f;
    float m_moveSpeed = 2700.0f;
    float m_zoomSpeed = 150.0f;
    Vector3 m_position{0, 0, 0};
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_yaw = 0.0f;
    Matrix4 m_defaultMatrix = MATRIX4_IDENTITY;
    Vector3 m_moveVelocity{0, 0, 0};
    Vector3 m_turnVelocity{0, 0, 0};   // pitch, roll and yaw rates, degrees per second
    bool m_panning = false;
    bool m_dragging = false;
    int m_currentCursor[2] = {0, 0};
    int m_savedCursor[2] = {0, 0};
    int m_previousCursor[2] = {0, 0};
    bool m_relative = false;
    float m_distance = 0.0f;
    std::vector<float> m_record;
};
