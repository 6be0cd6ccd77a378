/*
 * Turns input velocities, mouse drags and automatic moves into a position, angles and a distance,
 * and composes the view matrix from them. The position is the looked-at world point with its signs
 * reversed, so limits and heights appear negated. UpdateGround looks up the scene height and
 * raises m_groundFresh; the next Update spends that result in UpdateVertical, then ComposeView
 * applies the steps and the limits. MoveTo and HistoryBack set a target that Update steers to over
 * many calls. The minimap cameras bring their own limits and start views, and the test camera its
 * own steering.
 */
#include "game/tact/scene/CGameCamera.h"

#include "game/records/strat/RecordKeys.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <bit>

using namespace scenevec;
using namespace reckey;

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float NO_HIT = -15000000.0f;

Matrix4 Rotation(float degrees, const Vector3& axis)
{
    Matrix4 m;
    m.MakeRotationDeg(degrees, axis);
    return m;
}

// R of the view: the pitch turn, then the yaw turn (the product the controller renders with).
Matrix4 ViewRotation(float pitch, float yaw)
{
    Matrix4 r = Rotation(pitch, Vector3(1, 0, 0));
    r.PreMultiply(Rotation(yaw, Vector3(0, 0, 1)));
    return r;
}

Vector3 InverseApply(const Matrix4& r, const Vector3& v)
{
    Matrix4 inverse;
    r.GetInverse(inverse);
    Vector3 out = v;
    inverse.TransformPoint(out);
    return out;
}

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The first scene hit through a screen point; false without a segment or a hit.
bool HitThrough(const CTactScene& scene, float u, float v, Vector3& hit)
{
    Vector3 start;
    Vector3 end;
    if (!scene.GetPickSegment(u, v, start, end))
        return false;
    int index = -1;
    return scene.IntersectSegmentNodes(start, end, &hit, &index) != nullptr;
}

}   // namespace

// --- CGameCamera ------------------------------------------------------------------------------------

CGameCamera::CGameCamera()
{
    CGameCamera::Reset();
}

void CGameCamera::Reset()
{
    CameraController::Reset();
    m_historyCursor = -1;
    m_lower.Set(-5000, -5000, -5000);
    m_upper.Set(5000, 5000, 5000);
    m_groundFresh = false;
    m_verticalSpeed = 0.0f;
    m_idle = true;
}

void CGameCamera::SetSpeeds(float move, float turn, float zoom)
{
    m_moveSpeedOwn = move;
    m_turnSpeedOwn = turn;
    m_zoomSpeedOwn = zoom;
}

void CGameCamera::SetLimits(const AABBox& box)
{
    // Reversing the signs swaps the ends: a box from x = 0 to 8000 gives limits from -8000 to 0.
    // ResetView builds the start view from these limits, so they have to be set first.
    m_lower = Neg(box.max);
    m_upper = Neg(box.min);
    ResetView();
}

void CGameCamera::SetHomeMatrix(const Matrix4& matrix)
{
    CameraController::SetViewMatrix(&matrix);
    PushHistory();
}

void CGameCamera::Zoom(float amount)
{
    m_idle = false;
    SetDistance(GetDistance() - amount * m_zoomSpeedOwn);
}

void CGameCamera::SetSlowMode(bool on)
{
    // The running velocities are scaled by the same ratio as the speeds (1800 to 180 is 0.1, 140
    // to 20 is 1/7), so a movement under way carries on at the new pace. Without the check for a
    // change a repeated call would scale them again.
    if (on != m_slowMode) {
        if (on) {
            SetSpeeds(180.0f, 20.0f, 10.0f);
            SetMoveVelocity(Mul(GetMoveVelocity(), 0.1f));
            SetTurnVelocity(Mul(GetTurnVelocity(), 0.14285715f));
        } else {
            SetSpeeds(1800.0f, 140.0f, 110.0f);
            SetMoveVelocity(Mul(GetMoveVelocity(), 10.0f));
            SetTurnVelocity(Mul(GetTurnVelocity(), 7.0f));
        }
    }
    m_slowMode = on;
}

void CGameCamera::TurnCommand(int code)
{
    Vector3 t = GetTurnVelocity();
    switch (code) {
    case 9: t.z = m_turnSpeedOwn; break;
    case 10: t.z = -m_turnSpeedOwn; break;
    case 11: t.x = -m_turnSpeedOwn; break;
    case 12: t.x = m_turnSpeedOwn; break;
    case 13: t.y = -m_turnSpeedOwn; break;
    case 14: t.y = m_turnSpeedOwn; break;
    default: break;
    }
    SetTurnVelocity(t);
}

void CGameCamera::MoveCommand(int code)
{
    Vector3 m = GetMoveVelocity();
    switch (code) {
    case 20: m.x = m_moveSpeedOwn; break;
    case 21: m.x = -m_moveSpeedOwn; break;
    case 22: m.z = m_moveSpeedOwn; break;
    case 23: m.z = -m_moveSpeedOwn; break;
    case 24: m.y = m_moveSpeedOwn; break;
    case 25: m.y = -m_moveSpeedOwn; break;
    default: break;
    }
    SetMoveVelocity(m);
}

void CGameCamera::StartDrag()
{
    CameraController::StartDrag();
    ReadWindowMouse(m_mouseStart[0], m_mouseStart[1]);
}

void CGameCamera::OnAction(int code)
{
    if (code == 35) {
        HistoryBack();
        return;
    }
    // Any action but 35 ends the walk through the history and stops an automatic move, dropping
    // the velocities it was steering with.
    m_historyCursor = -1;
    if (m_playing) {
        m_playing = false;
        SetMoveVelocity(Vector3(0, 0, 0));
        SetTurnVelocity(Vector3(0, 0, 0));
    }
}

void CGameCamera::SetTarget(const CameraState& target)
{
    m_targetPoint = target.position;
    m_targetAngles = target.angles;
    m_targetDistance = target.distance;
    m_playing = true;
    m_idle = false;
    m_movingZDirection = 7;
}

void CGameCamera::MoveTo(const Vector3& point, const Vector3& angles)
{
    float current[4];
    GetAngles(current);
    const Vector3 position = GetPosition();
    // A request for the current view must not add a history entry. The y angle is left out of the
    // comparison.
    if (point.x == position.x && point.y == position.y && point.z == position.z && angles.x == current[0] &&
        angles.z == current[2])
        return;
    // Recorded before the target is set, so HistoryBack can return to where the move began.
    PushHistory();
    CameraState target;
    target.position = point;
    target.angles = angles;
    target.distance = GetDistance();
    SetTarget(target);
}

void CGameCamera::MoveToKeepAngles(const Vector3& point)
{
    float current[4];
    GetAngles(current);
    MoveTo(point, Vector3(current[0], current[1], current[2]));
}

void CGameCamera::JumpTo(const Vector3& point)
{
    SetPosition(point);
    m_groundPoint = point;
    m_groundFresh = false;
    m_movingZDirection = 7;
    // A zero time step applies no velocity but rebuilds the view matrix at the new position.
    // m_idle is set afterwards, because Update can clear it.
    Update(0);
    m_idle = true;
}

void CGameCamera::PushHistory()
{
    CameraState state;
    state.position = GetPosition();
    float angles[4];
    GetAngles(angles);
    state.angles.Set(angles[0], angles[1], angles[2]);
    state.distance = GetDistance();
    state.home = GetDefaultMatrix();
    m_history.push_back(std::move(state));
}

void CGameCamera::PushHistoryUnlessLast()
{
    if (!m_history.empty()) {
        const CameraState& last = m_history.back();
        float angles[4];
        GetAngles(angles);
        // Saved views are written with seven digits: a view read back counts as the one saved.
        const auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(a)); };
        // The tolerance is relative with a floor: at x = -3200 a difference of 0.032 still
        // matches, near zero 0.00001 does. The home matrix is not compared.
        const Vector3 at = GetPosition();
        if (near(at.x, last.position.x) && near(at.y, last.position.y) && near(at.z, last.position.z) &&
            near(angles[0], last.angles.x) && near(angles[1], last.angles.y) && near(angles[2], last.angles.z) &&
            near(GetDistance(), last.distance))
            return;
    }
    PushHistory();
}

void CGameCamera::HistoryBack()
{
    const int count = int(m_history.size());
    if (count < 2)
        return;
    // With three records and no cursor, repeated calls give 2, 1, 0 and then 2 again.
    if (m_historyCursor > 0 && m_historyCursor < count)
        --m_historyCursor;
    else
        m_historyCursor = count - 1;
    SetTarget(m_history[size_t(m_historyCursor)]);
}

void CGameCamera::ResetView()
{
    SetDistance(1600.0f);
    const Matrix4 home = GetDefaultMatrix();
    SceneCamera::SetViewMatrix(&home);
    float rotation[4] = {1, 0, 0, 0};
    home.GetRotationAxisAngle(rotation);
    // The rotation axis times the angle in degrees is read as pitch and yaw: axis (1, 0, 0) with
    // -0.785 radians gives a pitch of about -45. This is exact for a turn about x or z alone.
    const float angleDegrees = rotation[3] * 57.295826f;
    SetAngles(Vector3(rotation[0] * angleDegrees, 0.0f, rotation[2] * angleDegrees));
    // x and y start at the box corner with the largest world coordinates, z at the lowest height
    // of the box.
    SetPosition(Vector3(m_lower.x, m_lower.y, m_upper.z));
    m_groundFresh = false;
    ClampLimits();
    m_history.clear();
    m_historyCursor = -1;
    PushHistory();
    m_savedVelocity.Set(0, 0, 0);
    m_verticalSpeed = 0.0f;
    SetSlowMode(false);
}

bool CGameCamera::ClampPitch(float low, float high)
{
    float angles[4];
    GetAngles(angles);
    const float pitch = std::clamp(angles[0], low, high);
    if (pitch == angles[0])
        return false;
    SetAngles(Vector3(pitch, angles[1], angles[2]));
    return true;
}

bool CGameCamera::PositionOutsideXY() const
{
    const Vector3 p = GetPosition();
    // A position exactly on a limit counts as inside, which the orbit camera needs when its limits
    // are a single point.
    return p.x < m_lower.x || p.x > m_upper.x || p.y < m_lower.y || p.y > m_upper.y;
}

bool CGameCamera::ClampLimits()
{
    SetDistance(std::clamp(GetDistance(), 800.0f, 3000.0f));
    // Of the corrections here, the pitch is the one reported. A position at the border is clamped
    // silently, so ComposeView keeps the rest of the step and the camera slides along the border.
    const bool corrected = ClampPitch(-70.0f, -20.0f);
    Vector3 p = GetPosition();
    // std::clamp needs low <= high; with reversed limits the position is pinned to the lower one.
    p.x = std::clamp(p.x, m_lower.x, std::max(m_lower.x, m_upper.x));
    p.y = std::clamp(p.y, m_lower.y, std::max(m_lower.y, m_upper.y));
    p.z = std::clamp(p.z, m_lower.z, std::max(m_lower.z, m_upper.z));
    SetPosition(p);
    return corrected;
}

float CGameCamera::NormaliseAngle(float degrees)
{
    // Gives whole degrees from -179 to 180 with the fraction cut off: 350 becomes -10 and -190.7
    // becomes 170. Update compares the result with 4 degrees, so a difference of 4.9 counts as
    // arrived.
    int whole = int(degrees) % 360;
    if (whole < 0)
        whole += 360;
    if (whole > 180)
        whole -= 360;
    return float(whole);
}

void CGameCamera::MouseTurn()
{
    if (!IsDragging())
        return;
    m_idle = false;
    int x = m_mouseStart[0];
    int y = m_mouseStart[1];
    if (!ReadWindowMouse(x, y))
        return;
    // Putting the cursor back makes the next reading a fresh distance and keeps the drag from
    // running into the window border.
    SetWindowCursor(m_mouseStart[0], m_mouseStart[1]);
    const int height = m_viewport[3];
    // A viewport without height gives no turn (and no division by zero).
    if (height == 0)
        return;
    float angles[4];
    GetAngles(angles);
    const float dx = float(x - m_mouseStart[0]);
    const float dy = float(y - m_mouseStart[1]);
    // Both axes divide by the height, so equal pixel distances turn equally far: 100 pixels in a
    // viewport 1000 high at m_fov 45 give 18 degrees.
    angles[0] += dy / float(height) * m_fov * 4.0f;
    angles[2] += dx / float(height) * m_fov * 4.0f;
    SetAngles(Vector3(angles[0], angles[1], angles[2]));
}

bool CGameCamera::ApproachTarget()
{
    const Vector3 position = GetPosition();
    Vector3 velocity = GetMoveVelocity();
    const float dx = m_targetPoint.x - position.x;
    const float dy = m_targetPoint.y - position.y;
    const float c = std::sqrt(dx * dx + dy * dy);
    // Within 100 units the target counts as reached. Further out the speed is three times the
    // distance, 3000 at 1000 units, so the camera slows as it arrives. The height is left to
    // UpdateVertical.
    if (c < 100.0f) {
        velocity.x = velocity.y = 0.0f;
        SetMoveVelocity(velocity);
        return false;
    }
    const Vector3 step = PlanarInCameraFrame(dx, dy, 3.0f * c);
    velocity.x = step.x;
    velocity.y = step.y;
    SetMoveVelocity(velocity);
    return true;
}

Vector3 CGameCamera::PlanarInCameraFrame(float dx, float dy, float length) const
{
    // dx and dy must not both be zero, as c divides; both callers stop before that, at 100 and at
    // 10 units.
    const float c = std::sqrt(dx * dx + dy * dy);
    float angles[4];
    GetAngles(angles);
    // asin covers half a circle, so dy > 0 is mirrored into the other half; the clamp keeps a
    // rounded ratio above 1 from giving NaN. At yaw 0, (dx, dy) = (0, -1) gives theta 0 and the
    // result (0, length): y comes out reversed, and ComposeView reverses it back.
    float theta = std::asin(std::clamp(dx / c, -1.0f, 1.0f));
    if (dy > 0.0f)
        theta = 3.14159f - theta;
    theta += angles[2] * DEG_TO_RAD;
    return Vector3(length * std::cos(theta - 1.5707963267948966f), length * std::cos(theta), 0.0f);
}

void CGameCamera::Update(int milliseconds)
{
    const float dt = float(milliseconds) * 0.001f;
    MouseTurn();
    if (m_playing) {
        bool running = ApproachTarget();
        float angles[4];
        GetAngles(angles);
        // Takes the shorter way round: yaw 350 with target 10 differs by 340, which becomes -20
        // and a turn of +40 degrees per second.
        const float pitchDiff = NormaliseAngle(angles[0] - m_targetAngles.x);
        const float yawDiff = NormaliseAngle(angles[2] - m_targetAngles.z);
        Vector3 turn = GetTurnVelocity();
        if (std::fabs(pitchDiff) > 4.0f) {
            turn.x = -3.0f * pitchDiff;
            running = true;
        } else {
            turn.x = 0.0f;
        }
        if (std::fabs(yawDiff) > 4.0f) {
            turn.z = -2.0f * yawDiff;
            running = true;
        } else {
            turn.z = 0.0f;
        }
        SetTurnVelocity(turn);
        const float distance = GetDistance();
        // The distance closes by a tenth per call, whatever the time step: from 3000 to 1600 the
        // first call gives 2860. The move ends once the distance is within 10 and neither place
        // nor angles are still running.
        if (std::fabs(distance - m_targetDistance) > 10.0f) {
            SetDistance(distance - 0.1f * (distance - m_targetDistance));
        } else if (!running) {
            m_playing = false;
            SetMoveVelocity(Vector3(0, 0, 0));
            SetTurnVelocity(Vector3(0, 0, 0));
        }
    }
    Vector3 velocity = GetMoveVelocity();
    // Height comes from UpdateVertical alone, so a z speed from a move command is dropped.
    velocity.z = 0.0f;
    if (m_groundFresh) {
        SetMoveVelocity(velocity);
        UpdateVertical();
        velocity.z = m_verticalSpeed;
        // One ground result allows one vertical step; without a new one the height rests and the
        // state starts over at 7.
        m_groundFresh = false;
    } else {
        m_movingZDirection = 7;
    }
    SetMoveVelocity(velocity);
    m_savedVelocity = velocity;
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_idle = false;
    const Vector3 moveStep = Mul(velocity, dt);
    const Vector3 turnStep = Mul(GetTurnVelocity(), dt);
    if (std::fabs(turnStep.x) > 10.0f || std::fabs(turnStep.y) > 10.0f || std::fabs(turnStep.z) > 10.0f)
        m_movingZDirection = 7;
    ComposeView(moveStep, turnStep, true);
    m_changed = true;
}

// Turns first and moves second, so the step runs along the axes after the turn. RestoreView passes
// limits as false, so that a saved view comes back unclamped.
void CGameCamera::ComposeView(const Vector3& moveStep, const Vector3& turnStep, bool limits)
{
    float angles[4];
    GetAngles(angles);
    SetAngles(Vector3(angles[0] + turnStep.x, angles[1] + turnStep.y, angles[2] + turnStep.z));
    if (limits)
        ClampLimits();
    GetAngles(angles);
    const Matrix4 r = ViewRotation(angles[0], angles[2]);
    // The step is in camera axes with y reversed; the inverse rotation converts it to the axes of
    // the position.
    const Vector3 w = InverseApply(r, Vector3(moveStep.x, -moveStep.y, moveStep.z));
    if (!IsZero(w))
        SetPosition(Add(GetPosition(), w));
    // The pitch was corrected above, so a report here comes from the moved position. The plan
    // camera depends on this: it does not clamp x and y itself, and taking the step back stops it
    // at the border.
    if (limits && ClampLimits())
        SetPosition(Sub(GetPosition(), w));
    Matrix4 view = r;
    view.Translate(GetPosition());
    if (GetDistance() > 0.0f)
        view.Translate(InverseApply(r, Vector3(0, 0, -GetDistance())));
    SceneCamera::SetViewMatrix(&view);
}

void CGameCamera::UpdateGround(CTactScene& scene)
{
    Vector3 a(0, 0, NO_GROUND);
    if (!HitThrough(scene, 0.5f, 0.5f, a))
        a.z = NO_GROUND;
    Vector3 b;
    // A miss at this edge copies the centre result, so the test below sees no difference and tries
    // the opposite edge.
    if (!HitThrough(scene, 0.5f, 1.0f, b))
        b = a;
    if (std::fabs(a.x - b.x) <= 10.0f && std::fabs(a.y - b.y) <= 10.0f)
        if (!HitThrough(scene, 0.5f, 0.0f, b))
            b.z = NO_GROUND;
    // The higher result counts: 100 in the centre and 350 at the edge give 350. When both missed,
    // the previous ground stays and no vertical step is released.
    b.z = std::max(a.z, b.z);
    if (b.z == NO_GROUND)
        return;
    m_groundPoint = b;
    m_groundFresh = true;
}

void CGameCamera::UpdateVertical()
{
    if (m_idle)
        return;
    float ground = m_groundPoint.z;
    if (m_playing)
        ground = std::max(ground, -m_targetPoint.z);
    // The wanted position z is -ground. With ground 100, position z 0 and distance 1500, a is
    // -100, b is -200 and the scaling makes it -400. Within 50 units, or at distance 0, which
    // could not divide, the speed is zeroed below.
    const float a = -ground - GetPosition().z;
    float b = 2.0f * a;
    const float distance = GetDistance();
    const bool deadZone = std::fabs(b) <= 100.0f || distance == 0.0f;
    if (!deadZone)
        b = b / distance * 3000.0f;
    const Vector3 velocity = GetMoveVelocity();
    const float v = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    float vz = 0.0f;
    int state = m_movingZDirection;
    // The states keep the height from swinging back and forth. From 7 a positive b leads through 6
    // and 1 to rest in 2, a negative one through 3 and 4 to rest in 5. At rest the same sign
    // starts again at once, but the opposite sign is ignored until the planar speed passes 300 and
    // the state returns to 7.
    switch (state) {
    case 0:
        vz = b;
        state = b > 0.0f ? 6 : b < 0.0f ? 3 : 0;
        break;
    case 1:
        if (b > 0.0f)
            vz = b;
        else
            state = 2;
        break;
    case 2:
        if (b > 0.0f) {
            vz = b;
            state = 1;
        } else if (v > 300.0f) {
            state = 7;
        }
        break;
    case 3:
    case 4:
        if (b < 0.0f) {
            vz = b;
            state = 4;
        } else {
            state = 5;
        }
        break;
    case 5:
        if (b < 0.0f) {
            vz = b;
            state = 4;
        } else if (v > 300.0f) {
            state = 7;
        }
        break;
    case 6:
        if (b > 0.0f) {
            vz = b;
            state = 1;
        } else {
            state = 2;
        }
        break;
    case 7:
        if (b > 0.0f) {
            vz = b;
            state = 6;
        } else if (b < 0.0f) {
            vz = b;
            state = 3;
        }
        break;
    // An unknown state comes back to 7 by way of 8 within two calls, without vertical speed.
    case 8: state = 7; break;
    default: state = 8; break;
    }
    if (deadZone || (m_playing && v < 300.0f && b < 0.0f))
        vz = 0.0f;
    m_movingZDirection = state;
    m_lastVerticalState = state;
    m_verticalSpeed = vz;
}

void CGameCamera::RestoreView(const std::vector<float>& words)
{
    // A short record leaves the view as it is. The words are the home matrix (0 to 15), the
    // distance (16), the position (17 to 19) and the angles (20 to 22).
    if (words.size() < size_t(RECORD_FLOATS))
        return;
    Matrix4 home;
    std::copy(words.begin(), words.begin() + 16, home.m);
    CameraController::SetViewMatrix(&home);
    SetDistance(words[16]);
    SetPosition(Vector3(words[17], words[18], words[19]));
    SetAngles(Vector3(words[20], words[21], words[22]));
    ComposeView(Vector3(0, 0, 0), Vector3(0, 0, 0), false);
}

void CGameCamera::SaveState()
{
    m_tmpValues.clear();
    // LoadState reads these ten words by position, so the order must stay the same in both. The
    // floats are stored as bit patterns and come back exactly.
    m_tmpValues.push_back(std::bit_cast<int>(m_targetDistance));
    for (float f : {m_targetPoint.x, m_targetPoint.y, m_targetPoint.z, m_targetAngles.x, m_targetAngles.y,
                    m_targetAngles.z, m_savedVelocity.x, m_savedVelocity.y, m_savedVelocity.z})
        m_tmpValues.push_back(std::bit_cast<int>(f));
    m_indexInStatesList = m_historyCursor;
    // At rest the current view becomes the last record, from which LoadState restores it.
    if (!m_playing)
        PushHistoryUnlessLast();
}

// Expects the state words, the history, its index and m_playing to be filled in already. With too
// few words it reports and leaves the camera unchanged.
bool CGameCamera::LoadState()
{
    if (m_tmpValues.size() < size_t(STATE_WORDS)) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("game camera: %d state words where %d are needed\n", int(m_tmpValues.size()), STATE_WORDS);
        return false;
    }
    auto word = [&](int k) { return std::bit_cast<float>(m_tmpValues[size_t(k)]); };
    m_targetDistance = word(0);
    m_targetPoint.Set(word(1), word(2), word(3));
    m_targetAngles.Set(word(4), word(5), word(6));
    m_savedVelocity.Set(word(7), word(8), word(9));
    // The saved index is outside data: one that names no record gives no cursor.
    if (m_indexInStatesList < -1 || m_indexInStatesList >= int(m_history.size())) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("game camera: history index %d outside the %d saved views; no cursor\n", m_indexInStatesList,
                   int(m_history.size()));
    }
    m_historyCursor = m_indexInStatesList >= 0 && m_indexInStatesList < int(m_history.size())
                          ? m_indexInStatesList
                          : -1;
    m_groundFresh = false;
    m_verticalSpeed = 0.0f;
    // A running automatic move is not put back to the last record; Update steers on to the
    // restored target.
    if (m_playing)
        return true;
    if (!m_history.empty()) {
        const CameraState& last = m_history.back();
        SetPosition(last.position);
        SetAngles(last.angles);
        SetDistance(last.distance);
        m_idle = true;
        m_movingZDirection = 7;
    }
    // Finds the view just restored and adds nothing, except with an empty history, which gets its
    // first record here.
    PushHistoryUnlessLast();
    return true;
}

// --- minimap cameras --------------------------------------------------------------------------------

bool CMinimapOrbitCamera::ClampLimits()
{
    SetDistance(std::clamp(GetDistance(), 12000.0f, 30000.0f));
    const bool corrected = ClampPitch(-50.0f, 0.0f);
    // Unlike in the game camera, a refused pitch or a position off the limits puts the view back
    // to the centre.
    if (corrected || PositionOutsideXY()) {
        SetPosition(BoxCenter(m_upper, m_lower));
        return true;
    }
    return false;
}

void CMinimapOrbitCamera::ResetView()
{
    // The base sets a distance and a corner position of its own, so the orbit values have to
    // follow it.
    CGameCamera::ResetView();
    SetDistance(21000.0f);
    SetPosition(BoxCenter(m_upper, m_lower));
    m_zoomSpeedOwn = 2200.0f;
}

void CMinimapOrbitCamera::SetSlowMode(bool on)
{
    if (on != m_slowMode) {
        m_zoomSpeedOwn = on ? 220.0f : 2200.0f;
        m_moveSpeedOwn = 0.0f;
    }
    m_slowMode = on;
}

bool CMinimapPlanCamera::ClampLimits()
{
    SetDistance(std::clamp(GetDistance(), 12000.0f, 30000.0f));
    float angles[4];
    GetAngles(angles);
    const bool corrected = angles[0] != 0.0f;
    SetAngles(Vector3(0.0f, angles[1], angles[2]));
    Vector3 p = GetPosition();
    p.z = 100.0f;
    SetPosition(p);
    return corrected || PositionOutsideXY();
}

void CMinimapPlanCamera::ResetView()
{
    SetDistance(21000.0f);
    SetPosition(BoxCenter(m_upper, m_lower));
    m_perspective = false;
    m_explicitBounds = true;
    // The limits are turned back into world coordinates, so the projection covers the full width
    // of the box: x from 0 to 8000 gives bounds 0 and 8000.
    m_bounds[0] = -m_upper.x;
    m_bounds[1] = -m_lower.x;
    m_bounds[2] = -m_upper.y;
    m_bounds[3] = -m_lower.y;
    m_bounds[4] = -m_upper.z - 1000.0f;
    m_bounds[5] = -m_lower.z - 1000.0f;
    DropProjectionCache();
    m_changed = true;
}

// --- test camera ------------------------------------------------------------------------------------

void CTestCamera::Update(int milliseconds)
{
    // Steering is done in UpdateGround here, so this applies the velocities as they are: 1800 over
    // 16 ms gives a step of 28.8.
    const float dt = float(milliseconds) * 0.001f;
    MouseTurn();
    m_savedVelocity = GetMoveVelocity();
    ComposeView(Mul(GetMoveVelocity(), dt), Mul(GetTurnVelocity(), dt), true);
    m_changed = true;
}

void CTestCamera::SteerTowards(float speed, const Vector3& from, const Vector3& to, Vector3& vector)
{
    Vector3 velocity = GetMoveVelocity();
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    const float c = std::sqrt(dx * dx + dy * dy);
    // Close by, the vector passed in is just rescaled below; this also keeps a zero distance out
    // of PlanarInCameraFrame.
    if (c < 10.0f) {
        velocity.x = velocity.y = 0.0f;
        SetMoveVelocity(velocity);
    } else {
        vector = PlanarInCameraFrame(dx, dy, c);
        vector.z = from.z - to.z;
    }
    // A camera at rest has no speed to scale by: the vector stays zero.
    const float current = Length(GetMoveVelocity());
    if (current == 0.0f)
        vector.Set(0, 0, 0);
    else
        vector = Mul(vector, speed / current);
    SetMoveVelocity(vector);
}

void CTestCamera::UpdateGround(CTactScene& scene)
{
    Vector3 velocity = GetMoveVelocity();
    if (velocity.x + velocity.y > 0.0f && !m_playing) {
        const float speed = Length(velocity);
        m_moveVector.Set(velocity.x, velocity.y, std::isnan(m_moveVector.z) ? 0.0f : m_moveVector.z);
        float angles[4];
        GetAngles(angles);
        Matrix4 yaw = Rotation(angles[2], Vector3(0, 0, 1));
        const Vector3 d = InverseApply(yaw, Vector3(m_moveVector.x, -m_moveVector.y, m_moveVector.z));
        Vector3 eye;
        GetEyePosition(eye);
        Vector3 target = Add(eye, d);
        const float length = Length(d);
        // 0.36397 is the tangent of 20 degrees: a length of 100 tries a height change of 36.4. An
        // obstacle ahead raises the target; otherwise it is lowered, and the lowering is undone
        // where the way down is blocked, or where no ground lies within 10000 below and the eye is
        // above the target.
        const float step = length * 0.36397f;
        Vector3 hit;
        int index = -1;
        if (scene.IntersectSegmentNodes(eye, target, &hit, &index) && Length(Sub(hit, eye)) < length) {
            target.z += step;
        } else {
            target.z -= step;
            const Vector3 probeEnd(target.x, target.y, target.z - 10000.0f);
            if (scene.IntersectSegmentNodes(target, probeEnd, &hit, &index)) {
                if (hit.z > target.z)
                    target.z += step;
                else if (Vector3 free; scene.IntersectSegmentNodes(eye, target, &free, &index) &&
                                           Length(Sub(target, eye)) > Length(Sub(free, eye)))
                    target.z += step;
            } else if (eye.z > target.z) {
                target.z += step;
            }
        }
        SteerTowards(speed, Neg(eye), Neg(target), m_moveVector);
    } else if (m_playing) {
        const float dist = Length(Sub(GetPosition(), m_targetPoint));
        Vector3 v = GetMoveVelocity();
        SteerTowards(2.0f * dist, GetPosition(), m_targetPoint, v);
        if (UScene* engine = scene.GetScene())
            engine->AddDebugLine(Neg(GetPosition()), Neg(m_targetPoint), 0.0f, 1.0f, 0.0f, 5);
        m_moveVector.Set(0, 0, 0);
    } else {
        // Drops the vertical speed an earlier call may have left.
        velocity.z = 0.0f;
        SetMoveVelocity(velocity);
    }
}
