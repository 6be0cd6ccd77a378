/*
 * Builds the view matrix of a free-flying camera from a default matrix, an orientation that is
 * turned in place and a translation. The input methods mostly store velocities, cursor positions
 * or a new translation; Update then moves and turns by the velocities for the elapsed time, adds
 * the turn collected by a drag and hands the combined matrix to SceneCamera. A drag depends on
 * order: StartDrag fixes the reference point, Drag accumulates movement, and Update consumes it
 * and recentres the cursor. SaveState and LoadState carry the same parts as keyword records, with
 * the SceneCamera state nested inside.
 */
#include "libvorrel/scene/rendering/FPFCamera.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/window/BasicWnd.h"
#include "olk/LogFacility.h"
#include "platform/PlatDisplay.h"

using namespace scenevec;

namespace {

// Numbering starts at 1, so a 0 from ReadKeyword matches none of these cases.
enum FpfKeyword
{
    F_FPF_CAMERA_CURRENT = 1, F_DEF_CAMERA, F_CAMERA, F_PAN, F_MOVE_SPEED, F_TURN_SPEED, F_DRAG_ENABLED,
    F_PAN_ENABLED, F_CAMERA_CURRENT, F_END_OF_FPF_CAMERA_CURRENT,
};

KeywordTable& FpfKeywords()
{
    static KeywordTable table{
        {F_FPF_CAMERA_CURRENT, "FPF_CAMERA_CURRENT"}, {F_DEF_CAMERA, "DEF_CAMERA"}, {F_CAMERA, "CAMERA"},
        {F_PAN, "PAN"}, {F_MOVE_SPEED, "MOVE_SPEED"}, {F_TURN_SPEED, "TURN_SPEED"},
        {F_DRAG_ENABLED, "DRAG_ENABLED"}, {F_PAN_ENABLED, "PAN_ENABLED"}, {F_CAMERA_CURRENT, "CAMERA_CURRENT"},
        {F_END_OF_FPF_CAMERA_CURRENT, "END_OF_FPF_CAMERA_CURRENT"},
    };
    return table;
}

// The comparison is exact: -0 counts as zero, but a tiny remainder or a NaN does not, so SaveState
// writes it.
bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

void ReadVector(Loader& loader, Vector3& v)
{
    float values[3] = {0, 0, 0};
    loader.ReadFloats(values, 3);
    v.Set(values[0], values[1], values[2]);
}

Matrix4 Rotation(float degrees, const Vector3& axis)
{
    Matrix4 m;
    m.MakeRotationDeg(degrees, axis);
    return m;
}

}

FPFCamera::FPFCamera()
{
    m_kind = KIND_FREE_CAMERA;
}

MemoryUsageReport& FPFCamera::ReportMemory(MemoryUsageReport& report) const
{
    SceneCamera::ReportMemory(report);
    // Adds just the size beyond SceneCamera, whose own part the call above reports.
    report.Add(uint32_t(sizeof(FPFCamera) - sizeof(SceneCamera)), "SceneCamera");
    return report;
}

// Restores the values that SaveState leaves out (zero vectors, no drag, panning on), which makes a
// reset camera the right starting point for LoadState. The turn and move speeds keep their values.
void FPFCamera::Reset()
{
    SceneCamera::Reset();
    m_orientation = MATRIX4_IDENTITY;
    m_defaultMatrix = MATRIX4_IDENTITY;
    m_position.Set(0, 0, 0);
    m_moveVelocity.Set(0, 0, 0);
    m_turnVelocity.Set(0, 0, 0);
    m_dragging = false;
    m_panning = true;
    SceneCamera::SetViewMatrix(&MATRIX4_IDENTITY);
}

// The matrix is the whole view only until the next Update, which combines it again with the
// orientation and translation kept here. Null stands for identity in the default matrix.
void FPFCamera::SetViewMatrix(const Matrix4* matrix)
{
    m_defaultMatrix = matrix ? *matrix : MATRIX4_IDENTITY;
    SceneCamera::SetViewMatrix(matrix);
}

bool FPFCamera::ReadCursor(int& x, int& y)
{
    return plat::GetCursorPos(x, y);
}

void FPFCamera::MoveCursor(int x, int y)
{
    plat::SetCursorPos(x, y);
}

// Gives screen coordinates, or (0, 0) without a main window. The halves are integer: a client area
// at left 100 with width 801 has its centre at x = 500.
void FPFCamera::WindowCentre(int& x, int& y) const
{
    const SceneResources resources = SceneResources::Get();
    x = y = 0;
    if (resources.window) {
        x = resources.window->GetClientLeft() + resources.window->GetClientWidth() / 2;
        y = resources.window->GetClientTop() + resources.window->GetClientHeight() / 2;
    }
}

void FPFCamera::MeasureCursorOffset()
{
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    ReadCursor(x, y);
    WindowCentre(cx, cy);
    m_cursorOffset[0] = x - cx;
    m_cursorOffset[1] = y - cy;
}

void FPFCamera::StartDrag()
{
    int x = 0;
    int y = 0;
    ReadCursor(x, y);
    // Both positions start equal, so an Update before the first Drag turns by nothing.
    m_previousCursor[0] = m_currentCursor[0] = x;
    m_previousCursor[1] = m_currentCursor[1] = y;
    m_dragging = true;
    MeasureCursorOffset();
}

// Movement that no Update has consumed yet is lost, since Update turns by the cursor only during a
// drag and StartDrag sets both positions anew.
void FPFCamera::StopDrag()
{
    m_dragging = false;
    m_cursorOffset[0] = m_cursorOffset[1] = 0;
}

void FPFCamera::Drag(int dx, int dy)
{
    if (!m_dragging)
        return;
    // The offset cancels the jump made when Update recentres the cursor. If the cursor was 10
    // pixels right of the centre, was put back and then moved 3 right, a dx measured from the old
    // place is -7, and -7 + 10 gives the true 3.
    m_currentCursor[0] += dx + m_cursorOffset[0];
    m_currentCursor[1] += dy + m_cursorOffset[1];
    MeasureCursorOffset();
}

void FPFCamera::PanBy(const Vector3& offset)
{
    m_position = Add(m_position, offset);
}

void FPFCamera::Zoom(float degrees)
{
    // A step too small to alter the float leaves the field of view and the changed flag alone; the
    // projection cache is dropped either way.
    if (m_fov + degrees != m_fov) {
        m_fov += degrees;
        m_changed = true;
    }
    DropProjectionCache();
}

// Sets a rate that lasts until a stop code clears it; the opposite code for the same axis replaces
// it, and other codes are ignored.
void FPFCamera::TurnCommand(int code)
{
    Vector3& t = m_turnVelocity;
    switch (code) {
    case 9: t.x = -m_turnSpeed; break;
    case 10: t.x = m_turnSpeed; break;
    case 11: t.y = -m_turnSpeed; break;
    case 12: t.y = m_turnSpeed; break;
    case 13: t.z = -m_turnSpeed; break;
    case 14: t.z = m_turnSpeed; break;
    default: break;
    }
}

// Code 15 stops the three axes together, 16 to 18 one each, whichever direction it was turning.
void FPFCamera::StopTurnCommand(int code)
{
    switch (code) {
    case 15: m_turnVelocity.Set(0, 0, 0); break;
    case 16: m_turnVelocity.x = 0; break;
    case 17: m_turnVelocity.y = 0; break;
    case 18: m_turnVelocity.z = 0; break;
    default: break;
    }
}

// The signs are not uniform: the first code of the x and z pairs is positive, but the first of the
// y pair (22) is negative.
void FPFCamera::MoveCommand(int code)
{
    Vector3& m = m_moveVelocity;
    switch (code) {
    case 20: m.x = m_moveSpeed; break;
    case 21: m.x = -m_moveSpeed; break;
    case 22: m.y = -m_moveSpeed; break;
    case 23: m.y = m_moveSpeed; break;
    case 24: m.z = m_moveSpeed; break;
    case 25: m.z = -m_moveSpeed; break;
    default: break;
    }
}

void FPFCamera::StopMoveCommand(int code)
{
    switch (code) {
    case 26: m_moveVelocity.Set(0, 0, 0); break;
    case 27: m_moveVelocity.x = 0; break;
    case 28: m_moveVelocity.y = 0; break;
    case 29: m_moveVelocity.z = 0; break;
    default: break;
    }
}

void FPFCamera::Update(int milliseconds)
{
    const float dt = float(milliseconds) * 0.001f;
    Matrix4 inverse;
    // The velocity is given in the camera's turned axes, so the inverse orientation brings the
    // step into the frame of m_position. This uses the orientation from before this frame's turn.
    // At 900 units per second, 16 ms give a step of 14.4.
    m_orientation.GetInverse(inverse);
    Vector3 step = Mul(m_moveVelocity, dt);
    inverse.TransformPoint(step);
    m_position = Add(m_position, step);

    // The components are not matched to axes by name: x turns about Y and y about X.
    m_orientation.PostMultiply(Rotation(dt * m_turnVelocity.x, m_axisY));
    m_orientation.PostMultiply(Rotation(dt * m_turnVelocity.y, m_axisX));
    m_orientation.PostMultiply(Rotation(dt * m_turnVelocity.z, m_axisZ));

    if (m_dragging) {
        // A full viewport height of movement turns by twice the field of view: 20 pixels of 600 at
        // 45 degrees give 3 degrees. A height of 0 is replaced by 1 to avoid dividing by zero.
        const float h = m_viewport[3] != 0 ? float(m_viewport[3]) : 1.0f;
        const float angleY = float(m_currentCursor[0] - m_previousCursor[0]) / h * m_fov * 2.0f;
        const float angleX = float(m_currentCursor[1] - m_previousCursor[1]) / h * m_fov * 2.0f;
        m_orientation.PostMultiply(Rotation(angleY, m_axisY));
        m_orientation.PostMultiply(Rotation(angleX, m_axisX));
        // Marks the movement as consumed; otherwise the next frame would turn by it again.
        m_previousCursor[0] = m_currentCursor[0];
        m_previousCursor[1] = m_currentCursor[1];
        int cx = 0;
        int cy = 0;
        WindowCentre(cx, cy);
        MoveCursor(cx, cy);
    } else {
        StopDrag();
    }

    Matrix4 view = m_orientation;
    view.Translate(m_position);
    view.PreMultiply(m_defaultMatrix);
    // The base version must be called here: this class's override would store the combined view as
    // the default matrix, and the motion would compound with each frame.
    SceneCamera::SetViewMatrix(&view);
    PlayAnimation(milliseconds);
    m_changed = true;
}

int FPFCamera::SaveState(MDSOutStream& out)
{
    out.SetKeywordTable(FpfKeywords());
    out.WriteKeywordLine(F_FPF_CAMERA_CURRENT);
    out.IncIndent();
    SceneCamera::SaveState(out);
    // Selected again in case the base class left its own keyword table in the stream.
    out.SetKeywordTable(FpfKeywords());
    out.WriteKeyword(F_DEF_CAMERA);
    out.WriteMatrixLine(m_defaultMatrix.m);
    out.WriteKeyword(F_CAMERA);
    out.WriteMatrixLine(m_orientation.m);
    const float pan[3] = {m_position.x, m_position.y, m_position.z};
    const float move[3] = {m_moveVelocity.x, m_moveVelocity.y, m_moveVelocity.z};
    const float turn[3] = {m_turnVelocity.x, m_turnVelocity.y, m_turnVelocity.z};
    // From here on, values equal to those after Reset are omitted.
    if (!IsZero(m_position))
        out.WriteKeywordVector(F_PAN, pan);
    if (!IsZero(m_moveVelocity))
        out.WriteKeywordVector(F_MOVE_SPEED, move);
    if (!IsZero(m_turnVelocity))
        out.WriteKeywordVector(F_TURN_SPEED, turn);
    if (m_dragging)
        out.WriteKeywordBool(F_DRAG_ENABLED, true);
    if (!m_panning)
        out.WriteKeywordBool(F_PAN_ENABLED, false);
    out.DecIndent();
    out.WriteKeywordLine(F_END_OF_FPF_CAMERA_CURRENT);
    return 0;
}

int FPFCamera::LoadState(Loader& loader)
{
    loader.SetKeywordTable(FpfKeywords());
    if (loader.ReadKeyword() != F_FPF_CAMERA_CURRENT)
        return OLK_REPORT("FPF_CAMERA_CURRENT record expected in %s", loader.FileName() ? loader.FileName() : "");
    // Records may come in any order. One that is absent leaves its member as it was, and an error
    // part way keeps what was already read.
    for (;;) {
        switch (loader.ReadKeyword()) {
        case F_DEF_CAMERA: loader.ReadMatrix(m_defaultMatrix.m); break;
        case F_CAMERA: loader.ReadMatrix(m_orientation.m); break;
        case F_PAN: ReadVector(loader, m_position); break;
        case F_MOVE_SPEED: ReadVector(loader, m_moveVelocity); break;
        case F_TURN_SPEED: ReadVector(loader, m_turnVelocity); break;
        case F_DRAG_ENABLED: m_dragging = loader.ReadBool(); break;
        case F_PAN_ENABLED: m_panning = loader.ReadBool(); break;
        case F_CAMERA_CURRENT:
            // The keyword is returned to the loader so that SceneCamera::LoadState can read its
            // record from the start.
            loader.PushBack();
            if (SceneCamera::LoadState(loader) != 0)
                return -1;
            loader.SetKeywordTable(FpfKeywords());
            break;
        case F_END_OF_FPF_CAMERA_CURRENT: return 0;
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in FPF_CAMERA_CURRENT in %s",
                              loader.LastWord() ? loader.LastWord() : "", loader.FileName() ? loader.FileName() : "");
        }
    }
}
