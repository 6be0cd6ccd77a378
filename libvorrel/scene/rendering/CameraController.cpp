/*
 * Steers a scene camera from mouse drags and from move, turn and zoom commands. The commands and
 * drag calls only change stored state; Update turns that state into angles and a position, builds
 * the view matrix and hands it to SceneCamera. With a distance of zero the camera flies freely,
 * with a larger one it circles a pivot. The stored position is the negated eye or pivot, ready to
 * be used as the view's translation. Inner changes go through the base SetViewMatrix, because the
 * override here also replaces the default view.
 */
#include "libvorrel/scene/rendering/CameraController.h"

#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/window/BasicWnd.h"
#include "platform/PlatDisplay.h"

#include <algorithm>
#include <cmath>

using namespace scenevec;

namespace {

// The controller's own degrees-per-radian factor.
constexpr float DEGREES = 57.295826f;
constexpr int MAX_CURSOR_CALLS = 64;   // ShowCursor counts: a bound against a counter that never moves

Matrix4 Rotation(float degrees, const Vector3& axis)
{
    Matrix4 m;
    m.MakeRotationDeg(degrees, axis);
    return m;
}

}

CameraController::CameraController()
{
    CameraController::Reset();
}

int CameraController::Load(Loader& loader)
{
    const int result = SceneCamera::Load(loader);
    // Runs whatever the base load returned, so the position and angles match the default matrix in
    // either case.
    ResetToDefault();
    return result;
}

void CameraController::Reset()
{
    SceneCamera::Reset();
    m_dragging = false;
    m_panning = false;
    SceneCamera::SetViewMatrix(&MATRIX4_IDENTITY);
    m_position.Set(0, 0, 0);
    m_pitch = m_roll = m_yaw = 0.0f;
    m_moveVelocity.Set(0, 0, 0);
    m_turnVelocity.Set(0, 0, 0);
    m_distance = 0.0f;
    m_slowMode = false;
}

void CameraController::SetViewMatrix(const Matrix4* matrix)
{
    // Stores the matrix as the default but leaves position and angles alone, so the next Update
    // builds its view from the old ones unless ResetToDefault comes first.
    m_defaultMatrix = matrix ? *matrix : MATRIX4_IDENTITY;
    SceneCamera::SetViewMatrix(matrix);
}

// Sets state only; the view follows at the next Update. The third vector is ignored. A pitch of
// -90 is level: looking from the origin to (0, 100, 0) gives pitch -90 and yaw 0, to (100, 100, 0)
// yaw 45.
void CameraController::LookAt(const Vector3& eye, const Vector3& target, const Vector3&)
{
    m_position = Neg(eye);
    const Vector3 d = Sub(target, eye);
    const float length = Length(d);
    m_pitch = length > 0.0001f ? -(std::atan2(d.z, length) * DEGREES + 90.0f) : -90.0f;
    if (d.y != 0.0f)
        m_yaw = std::atan2(d.x, d.y) * DEGREES;
    else
        m_yaw = d.x > 0.0f ? 0.0f : 3.14159f * DEGREES;
    m_roll = 0.0f;
}

void CameraController::SetAngles(const Vector3& pitchRollYaw)
{
    m_pitch = pitchRollYaw.x;
    m_roll = pitchRollYaw.y;
    m_yaw = pitchRollYaw.z;
}

void CameraController::GetAngles(float out[4]) const
{
    out[0] = m_pitch;
    out[1] = m_roll;
    out[2] = m_yaw;
    out[3] = 0.0f;
}

// Without a window x and y keep their values.
bool CameraController::ReadWindowMouse(int& x, int& y)
{
    const SceneResources resources = SceneResources::Get();
    if (!resources.window)
        return false;
    x = resources.window->GetMouseX();
    y = resources.window->GetMouseY();
    return true;
}

void CameraController::SetWindowCursor(int x, int y)
{
    const SceneResources resources = SceneResources::Get();
    if (resources.window)
        resources.window->SetCursorPosition(x, y);
}

int CameraController::ShowSystemCursor(bool show)
{
    return plat::ShowCursor(show);
}

void CameraController::SyncCursor()
{
    ReadWindowMouse(m_currentCursor[0], m_currentCursor[1]);
    // Puts the pointer back to where the drag began, so the next reading is again an offset from
    // that point and the pointer cannot run into the screen edge.
    if (!m_relative)
        SetWindowCursor(m_savedCursor[0], m_savedCursor[1]);
}

void CameraController::StartDrag()
{
    m_dragging = true;
    ReadWindowMouse(m_currentCursor[0], m_currentCursor[1]);
    // Relative mode compares with the last reading, the other mode with the fixed starting point,
    // so each needs its own start value.
    int* keep = m_relative ? m_previousCursor : m_savedCursor;
    keep[0] = m_currentCursor[0];
    keep[1] = m_currentCursor[1];
    // ShowCursor changes a counter and the pointer is hidden below zero, so one call may not be
    // enough; StopDrag counts back up to zero in the same way.
    for (int i = 0; i < MAX_CURSOR_CALLS && ShowSystemCursor(false) >= 0; ++i) {
    }
}

void CameraController::StopDrag()
{
    m_dragging = false;
    for (int i = 0; i < MAX_CURSOR_CALLS && ShowSystemCursor(true) < 0; ++i) {
    }
}

void CameraController::PanBy(const Vector3& offset)
{
    // The first call only turns panning on and its offset is not applied.
    if (m_panning)
        m_position = Add(m_position, offset);
    else
        EnablePan();
}

void CameraController::Zoom(float degrees)
{
    // False for offsets too small to alter the float, so they do not mark the camera as changed.
    if (m_fov + degrees != m_fov) {
        m_fov += degrees;
        m_changed = true;
    }
    DropProjectionCache();
}

// Sets a speed in degrees per second that lasts until StopTurnCommand clears it; Update adds x to
// pitch, y to roll and z to yaw.
void CameraController::TurnCommand(int code)
{
    Vector3& t = m_turnVelocity;
    switch (code) {
    case 9: t.z = m_turnSpeed; break;
    case 10: t.z = -m_turnSpeed; break;
    case 11: t.x = -m_turnSpeed; break;
    case 12: t.x = m_turnSpeed; break;
    case 13: t.y = -m_turnSpeed; break;
    case 14: t.y = m_turnSpeed; break;
    default: break;
    }
}

void CameraController::StopTurnCommand(int code)
{
    switch (code) {
    case 15: m_turnVelocity.Set(0, 0, 0); break;
    case 16: m_turnVelocity.z = 0; break;
    case 17: m_turnVelocity.x = 0; break;
    case 18: m_turnVelocity.y = 0; break;
    default: break;
    }
}

void CameraController::MoveCommand(int code)
{
    Vector3& m = m_moveVelocity;
    switch (code) {
    case 20: m.x = m_moveSpeed; break;
    case 21: m.x = -m_moveSpeed; break;
    case 22: m.z = m_moveSpeed; break;
    case 23: m.z = -m_moveSpeed; break;
    case 24: m.y = m_moveSpeed; break;
    case 25: m.y = -m_moveSpeed; break;
    default: break;
    }
}

void CameraController::StopMoveCommand(int code)
{
    switch (code) {
    case 26: m_moveVelocity.Set(0, 0, 0); break;
    case 27: m_moveVelocity.x = 0; break;
    case 28: m_moveVelocity.z = 0; break;
    case 29: m_moveVelocity.y = 0; break;
    default: break;
    }
}

void CameraController::ZoomDistance(float value)
{
    // Positive values move closer. At speed 150 a value of 1 takes 400 to 250; stopping at zero
    // brings back free flight.
    m_distance = std::max(0.0f, m_distance - value * m_zoomSpeed);
}

void CameraController::SetSlowMode(bool on)
{
    // Only a real change may rescale, or repeated calls would shrink or grow the velocities each
    // time.
    if (on != m_slowMode) {
        if (on) {
            m_moveSpeed = 200.0f;
            m_turnSpeed = 20.0f;
            m_zoomSpeed = 10.0f;
            // Motion under way changes speed with the mode: 200 / 2700 = 0.0740741 and 20 / 210 =
            // 0.0952381, so a move at 2700 goes on at 200. The factors 13.5 and 10.5 below undo
            // this.
            m_moveVelocity = Mul(m_moveVelocity, 0.074074075f);
            m_turnVelocity = Mul(m_turnVelocity, 0.0952381f);
        } else {
            m_moveSpeed = 2700.0f;
            m_turnSpeed = 210.0f;
            m_zoomSpeed = 150.0f;
            m_moveVelocity = Mul(m_moveVelocity, 13.5f);
            m_turnVelocity = Mul(m_turnVelocity, 10.5f);
        }
    }
    m_slowMode = on;
}

void CameraController::ResetToDefault()
{
    m_distance = 0.0f;
    SceneCamera::SetViewMatrix(&m_defaultMatrix);
    Vector3 eye;
    float rotation[4] = {1, 0, 0, 0};
    GetEyeAndRotation(eye, rotation);
    m_position = Neg(eye);
    // Takes the x and z parts of the axis, each times the angle: axis (1, 0, 0) with -90 gives
    // pitch -90 and yaw 0.
    m_pitch = rotation[0] * rotation[3];
    m_yaw = rotation[2] * rotation[3];
    m_roll = 0.0f;
}

void CameraController::Update(int milliseconds)
{
    const int w = m_viewport[2];
    const int h = m_viewport[3];
    // Both sizes are divisors below. While the viewport is empty, motion and animation stand
    // still.
    if (w <= 0 || h <= 0)
        return;
    const float dt = float(milliseconds) * 0.001f;
    const Vector3 m = Mul(m_moveVelocity, dt);

    if (m_dragging) {
        SyncCursor();
        int dx;
        int dy;
        if (m_relative) {
            dx = m_currentCursor[0] - m_previousCursor[0];
            dy = m_currentCursor[1] - m_previousCursor[1];
            m_previousCursor[0] = m_currentCursor[0];
            m_previousCursor[1] = m_currentCursor[1];
        } else {
            dx = m_currentCursor[0] - m_savedCursor[0];
            dy = m_currentCursor[1] - m_savedCursor[1];
        }
        // A drag over the full window height turns by four times the field of view: 60 of 600
        // pixels at 45 degrees give 18 degrees. In the yaw line the width cancels out, so a pixel
        // turns equally far both ways.
        m_pitch += float(dy) / float(h) * m_fov * 4.0f;
        m_yaw += (float(dx) / float(w)) * m_fov * (float(w) / float(h)) * 4.0f;
    }

    m_pitch += dt * m_turnVelocity.x;
    m_roll += dt * m_turnVelocity.y;
    m_yaw += dt * m_turnVelocity.z;
    // Stays within 90 degrees of level on either side, so the camera cannot tip over backwards.
    m_pitch = std::clamp(m_pitch, -180.0f, 0.0f);

    const Matrix4 yaw = Rotation(m_yaw, m_yawAxis);
    Matrix4 r = Rotation(m_pitch, m_pitchAxis);
    r.PreMultiply(yaw);   // R = Rpitch x Ryaw

    const bool orbiting = m_distance > 0.0f;
    // Orbit moves use the yaw alone, so the pivot does not drift up or down with the camera's
    // tilt; free flight follows the full view direction.
    const Matrix4& frame = orbiting ? yaw : r;
    Vector3 move = orbiting ? Vector3(m.x, -m.y, m.z) : Vector3(m.x, m.z, m.y);
    Matrix4 inverse;
    frame.GetInverse(inverse);
    // The move is given in camera axes; the inverse rotation turns it into scene axes, in which
    // m_position is kept.
    inverse.TransformPoint(move);
    m_position = Add(m_position, move);

    Matrix4 view = r;
    view.Translate(m_position);
    if (orbiting) {
        Matrix4 inverseR;
        r.GetInverse(inverseR);
        // A step back along the camera's own z axis, turned into scene axes because the view
        // already contains the rotation. The camera ends up m_distance away from the pivot and
        // still faces it.
        Vector3 back(0, 0, -m_distance);
        inverseR.TransformPoint(back);
        view.Translate(back);
    }
    SceneCamera::SetViewMatrix(&view);
    PlayAnimation(milliseconds);
    m_changed = true;
}

void CameraController::SaveToRecord()
{
    m_record.assign(RECORD_FLOATS, 0.0f);
    // Layout shared with LoadFromRecord, so both must change together: 0 to 15 default matrix, 16
    // distance, 17 to 19 position, 20 to 22 pitch, roll and yaw. Velocities and field of view are
    // not kept.
    std::copy(m_defaultMatrix.m, m_defaultMatrix.m + 16, m_record.begin());
    m_record[16] = m_distance;
    m_record[17] = m_position.x;
    m_record[18] = m_position.y;
    m_record[19] = m_position.z;
    m_record[20] = m_pitch;
    m_record[21] = m_roll;
    m_record[22] = m_yaw;
}

void CameraController::LoadFromRecord()
{
    // A record that is too short is ignored as a whole, leaving the camera as it was.
    if (m_record.size() < size_t(RECORD_FLOATS))
        return;
    std::copy(m_record.begin(), m_record.begin() + 16, m_defaultMatrix.m);
    m_distance = m_record[16];
    m_position.Set(m_record[17], m_record[18], m_record[19]);
    m_pitch = m_record[20];
    m_roll = m_record[21];
    m_yaw = m_record[22];
    // Zero milliseconds rebuild the view from the loaded values without adding any velocity.
    Update(0);
}
