#pragma once

// A free-flying camera steered by turn and move velocities and by dragging with the mouse: each update
// it turns and moves by its velocities and, while a drag is active, turns by the cursor's movement and
// puts the cursor back at the centre of the main window. Its state travels in FPF_CAMERA_CURRENT
// records (0 or -1, reported with the reason). Main thread only.

#include "libvorrel/scene/rendering/SceneCamera.h"

class FPFCamera : public SceneCamera
{
public:
    FPFCamera();

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    int LoadState(Loader& loader) override;
    int SaveState(MDSOutStream& out) override;
    void Reset() override;
    void SetViewMatrix(const Matrix4* matrix) override;   // also the default matrix
    void Update(int milliseconds) override;
    void StartDrag() override;
    void StopDrag() override;
    void Drag(int dx, int dy) override;
    void EnablePan() override { m_panning = true; }
    void DisablePan() override { m_panning = false; }
    void PanBy(const Vector3& offset) override;
    void Zoom(float degrees) override;
    void SetTurnVelocity(const Vector3& velocity) override { m_turnVelocity = velocity; }
    void TurnCommand(int code) override;
    void StopTurnCommand(int code) override;
    void SetMoveVelocity(const Vector3& velocity) override { m_moveVelocity = velocity; }
    void MoveCommand(int code) override;
    void StopMoveCommand(int code) override;

    const Vector3& GetPanPosition() const { return m_position; }
    const Matrix4& GetOrientation() const { return m_orientation; }
    const Matrix4& GetDefaultMatrix() const { return m_defaultMatrix; }
    const Vector3& GetMoveVelocity() const { return m_moveVelocity; }
    const Vector3& GetTurnVelocity() const { return m_turnVelocity; }
    bool IsPanning() const { return m_panning; }
    bool IsDragging() const override { return m_dragging; }

protected:
    // The screen cursor; the platform's by default.
    virtual bool ReadCursor(int& x, int& y);
    virtual void MoveCursor(int x, int y);

private:
    void WindowCentre(int& x, int& y) const;
    void MeasureCursorOffset();

    Vector3 m_position{0, 0, 0};
    Matrix4 m_orientation = MATRIX4_IDENTITY;
    Matrix4 m_defaultMatrix = MATRIX4_IDENTITY;
    Vector3 m_moveVelocity{0, 0, 0};
    Vector3 m_turnVelocity{0, 0, 0};   // degrees per second about the Y, X and Z axes
    bool m_panning = true;
    bool m_dragging = false;
    int m_previousCursor[2] = {0, 0};
    int m_currentCursor[2] = {0, 0};
    int m_cursorOffset[2] = {0, 0};
    float m_turnSpeed = 70.0f;
    float m_moveSpeed = 900.0f;
    Vector3 m_axisX{1, 0, 0};
    Vector3 m_axisY{0, 1, 0};
    Vector3 m_axisZ{0, 0, 1};
};
