/*
 * Turns the globe view smoothly towards a target and builds the matrices drawn from it. Commands
 * pass through SetTarget, which applies the limits, and StartMove, which plans the motion from the
 * present view and speed. Update then works out the view for the given time and repeats steps for
 * held keys. Times are in milliseconds and must come from one clock, because the start of a move
 * is compared with later calls. Pick works the other way, from a line in space to a longitude and
 * latitude.
 */
#include "game/globe/geosphere/GeosphereController.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr float ZOOM_STEPS[] = {0.0f, 0.167f, 0.333f, 0.5f, 0.667f, 0.833f, 1.0f};
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// Corrects by one turn at most: 190 becomes -170. Exactly 180 and -180 both stay.
float WrapDegrees(float angle)
{
    if (angle > 180.0f)
        return angle - 360.0f;
    if (angle < -180.0f)
        return angle + 360.0f;
    return angle;
}

// The speed a move of start speed u and peak w has reached e milliseconds after its start.
float SpeedAt(float u, float w, int e, int duration)
{
    const float t = float(duration);
    // Speed runs in a straight line from u to w over the first half and from w to 0 over the
    // second. With u 0, w 0.2 and a duration of 1000 it is 0.1 both at 250 and at 750.
    if (2 * e < duration)
        return u + 2.0f * float(e) * (w - u) / t;
    if (e < duration)
        return 2.0f * float(duration - e) * w / t;
    return 0.0f;
}

// This is the integral of SpeedAt. The second half counts back from the end, so it lands exactly
// on start + s. Both halves meet in the middle only if w was derived from s and u as StartMove
// does.
float PositionAt(float start, float u, float w, float s, int e, int duration)
{
    const float t = float(duration);
    const float fe = float(e);
    if (2 * e < duration)
        return start + u * fe + fe * fe * (w - u) / t;
    const float left = float(duration - e);
    return start + s - w * left * left / t;
}
}   // namespace

GeosphereController::GeosphereController()
{
    SetNormalMode();
    Reset();
}

void GeosphereController::SetNormalMode()
{
    myrmecolMode = false;
    rotationStep = NORMAL_STEP;
    zoomSteps.assign(std::begin(ZOOM_STEPS), std::end(ZOOM_STEPS));
    duration = MOVE_DURATION;
}

void GeosphereController::SetMyrmecolMode()
{
    // Takes over the normal zoom steps and duration. The tighter angle limits apply from the next
    // SetTarget; the current view is not moved.
    SetNormalMode();
    myrmecolMode = true;
    rotationStep = MYRMECOL_STEP;
}

void GeosphereController::Reset()
{
    zoomFactor = desiredZoom = oldZoomFactor = ZoomOfStep(0);
    xrot = yrot = zrot = 0;
    desiredXRot = desiredYRot = desiredRot = 0;
    oldXRot = oldYRot = oldRot = 0;
    zoomFactorV0 = xrotV0 = yrotV0 = zrotV0 = 0;
    zoomFactorVMax = xrotMax = yrotMax = zrotMax = 0;
    zoomFactorS = xrotS = yrotS = zrotS = 0;
    desiredZoomStep = 0;
    moveStart = 0;
    // A move under way is dropped with its speeds: the reset controller rests.
    moving = false;
    std::fill(std::begin(held), std::end(held), false);
    std::fill(std::begin(heldBefore), std::end(heldBefore), false);
}

void GeosphereController::SetClockBase(int now)
{
    // A move under way is then timed from now, so its curve plays from the beginning.
    moveStart = now;
}

void GeosphereController::ResetAfterLoad(int context)
{
    if (context != 2)
        return;
    // Normal mode comes first, so the loaded angles are not cut to the narrower limits in
    // SetTarget.
    SetNormalMode();
    if (desiredZoomStep != ClampStep(desiredZoomStep)) {
        OLK_REPORT("GeosphereController: zoom step %d out of range\n", desiredZoomStep);
        desiredZoomStep = ClampStep(desiredZoomStep);
    }
    zoomFactor = ZoomOfStep(desiredZoomStep);
    // At rest Update copies the target into the view, so the loaded angles must become the target
    // or the view would jump.
    SetTarget(zrot, xrot, desiredZoomStep);
    // Whatever move was under way when the game was saved, the loaded view is at rest.
    moving = false;
}

float GeosphereController::ZoomOfStep(int step) const
{
    if (zoomSteps.empty())
        return 0.0f;
    // Clamping keeps the index valid for steps below 0 or past the end.
    return zoomSteps[size_t(ClampStep(step))];
}

int GeosphereController::ClampStep(int step) const
{
    const int last = zoomSteps.empty() ? 0 : int(zoomSteps.size()) - 1;
    return std::clamp(step, 0, last);
}

void GeosphereController::SetTarget(float spin, float tilt, int step)
{
    if (myrmecolMode) {
        if (tilt <= -45.0f)
            tilt = -45.0f;
        else if (tilt >= 30.0f)
            tilt = 30.0f;
        // Wrapping precedes the clamp: a spin of 350 becomes -10 and is kept, where clamping first
        // would give 50.
        if (spin > 180.0f)
            spin -= 360.0f;
        else if (spin < -180.0f)
            spin += 360.0f;
        // The allowed spin narrows as the globe tilts: 50 either way at tilt 0, but only 30 at
        // tilt -40, where edge is 20.
        const float edge = std::fabs(tilt * 0.5f);
        spin = std::clamp(spin, edge - 50.0f, 50.0f - edge);
    }
    desiredRot = spin;
    desiredXRot = tilt;
    desiredZoomStep = ClampStep(step);
    desiredZoom = ZoomOfStep(desiredZoomStep);
}

void GeosphereController::StartMove(int now)
{
    // Both angles are brought into one turn first, so a single added turn is enough to find the
    // short way below.
    desiredRot = WrapDegrees(desiredRot);
    zrot = WrapDegrees(zrot);
    if (duration > 0) {
        // A move that replaces another starts with the speed the other one has reached. A resting
        // controller has none, also when its last move's speeds came from a save.
        const int elapsed = now - moveStart;
        // The speeds must be read before the peaks and moveStart are overwritten, as they describe
        // the old move. Carrying them over avoids a jerk.
        if (moving) {
            zoomFactorV0 = SpeedAt(zoomFactorV0, zoomFactorVMax, elapsed, duration);
            xrotV0 = SpeedAt(xrotV0, xrotMax, elapsed, duration);
            zrotV0 = SpeedAt(zrotV0, zrotMax, elapsed, duration);
        } else {
            zoomFactorV0 = xrotV0 = zrotV0 = 0;
        }
        zoomFactorS = desiredZoom - zoomFactor;
        xrotS = desiredXRot - xrot;
        // From 170 to -170 the plain difference is -340, and adding a turn makes it 20.
        zrotS = desiredRot - zrot;
        // The short way round.
        if (zrotS < -180.0f)
            zrotS = desiredRot + 360.0f - zrot;
        else if (zrotS > 180.0f)
            zrotS = desiredRot - (zrot + 360.0f);
        const float t = float(duration);
        // The area under the speed curve, t * (V0 / 4 + VMax / 2), has to equal the distance,
        // which gives this peak. For distance 30, t 1000 and V0 0.02 it is 0.06 - 0.01 = 0.05.
        zoomFactorVMax = 2.0f * zoomFactorS / t - zoomFactorV0 / 2.0f;
        xrotMax = 2.0f * xrotS / t - xrotV0 / 2.0f;
        zrotMax = 2.0f * zrotS / t - zrotV0 / 2.0f;
    } else {
        // Without a duration there is no curve, and the next Update puts the view straight on the
        // target.
        zoomFactorV0 = xrotV0 = zrotV0 = 0;
        zoomFactorVMax = xrotMax = zrotMax = 0;
    }
    // Update computes from these fixed start values rather than adding up small steps, so the
    // frame rate does not alter the path.
    oldZoomFactor = zoomFactor;
    oldXRot = xrot;
    oldRot = zrot;
    moveStart = now;
    moving = true;
}

void GeosphereController::ZoomOut(int n, int now)
{
    // Steps count from the target, not from the moving view, so two quick calls add up to two
    // steps.
    SetTarget(desiredRot, desiredXRot, std::max(desiredZoomStep - n, 0));
    StartMove(now);
}

void GeosphereController::ZoomIn(int n, int now)
{
    SetTarget(desiredRot, desiredXRot, ClampStep(desiredZoomStep + n));
    StartMove(now);
}

void GeosphereController::SpinMinus(int n, int now)
{
    SetTarget(desiredRot - float(n) * rotationStep, desiredXRot, desiredZoomStep);
    StartMove(now);
}

void GeosphereController::SpinPlus(int n, int now)
{
    SetTarget(desiredRot + float(n) * rotationStep, desiredXRot, desiredZoomStep);
    StartMove(now);
}

void GeosphereController::TiltPlus(int n, int now)
{
    // SetTarget limits tilt only in myrmecol mode, so the stop at 90 degrees is made here and in
    // TiltMinus.
    SetTarget(desiredRot, std::min(desiredXRot + float(n) * rotationStep, 90.0f), desiredZoomStep);
    StartMove(now);
}

void GeosphereController::TiltMinus(int n, int now)
{
    SetTarget(desiredRot, std::max(desiredXRot - float(n) * rotationStep, -90.0f), desiredZoomStep);
    StartMove(now);
}

void GeosphereController::GoTo(float spin, float tilt, int now)
{
    SetTarget(spin, tilt, desiredZoomStep);
    StartMove(now);
}

void GeosphereController::JumpTo(float spin, float tilt)
{
    SetTarget(spin, tilt, desiredZoomStep);
    // The view is set along with the target and no move is started; the zoom is left as it is.
    xrot = desiredXRot;
    zrot = desiredRot;
}

void GeosphereController::ZoomOutForScreen(int now)
{
    // The target step is stored, so a zoom still under way is remembered by its goal. Calls must
    // alternate with ZoomBack, since a second one would store step 0.
    savedZoomStep = desiredZoomStep;
    SetTarget(desiredRot, desiredXRot, 0);
    StartMove(now);
}

void GeosphereController::ZoomBack(int now)
{
    SetTarget(desiredRot, desiredXRot, savedZoomStep);
    StartMove(now);
}

void GeosphereController::StepHeld(HeldKey key, int now)
{
    switch (key) {
    case HELD_ZOOM_IN: ZoomIn(1, now); break;
    case HELD_ZOOM_OUT: ZoomOut(1, now); break;
    case HELD_SPIN_MINUS: SpinMinus(1, now); break;
    case HELD_SPIN_PLUS: SpinPlus(1, now); break;
    case HELD_TILT_PLUS: TiltPlus(1, now); break;
    case HELD_TILT_MINUS: TiltMinus(1, now); break;
    default: break;
    }
}

void GeosphereController::Hold(HeldKey key, int now)
{
    if (key < 0 || key >= HELD_COUNT)
        return;
    // Only the first call of a press steps at once; while the key stays held, further steps come
    // from Update.
    if (!held[key])
        StepHeld(key, now);
    held[key] = true;
}

void GeosphereController::StopMotion()
{
    // Only the keys are released. A move under way still runs to its end.
    std::fill(std::begin(held), std::end(held), false);
    std::fill(std::begin(heldBefore), std::end(heldBefore), false);
}

void GeosphereController::LookAt(float ox, float oy, float oz, float ex, float ey, float ez, int now,
                                 float radius)
{
    const float origin[3] = {ox, oy, oz};
    const float end[3] = {ex, ey, ez};
    float longitude = 0, latitude = 0;
    // A line that misses the globe leaves the target and any running move as they are.
    if (!Pick(longitude, latitude, origin, end, radius))
        return;
    // GetGlobeMatrix turns by -zrot in this mode instead of -zrot - 90, and the added 90 makes up
    // for it.
    if (myrmecolMode)
        longitude += 90.0f;
    SetTarget(longitude, latitude, desiredZoomStep);
    StartMove(now);
}

void GeosphereController::Update(int now)
{
    const int elapsed = now - moveStart;
    if (moving && duration > 0 && elapsed < duration) {
        if (oldRot < -180.0f)
            oldRot += 360.0f;
        if (zrot < -180.0f)
            zrot += 360.0f;
        zoomFactor = PositionAt(oldZoomFactor, zoomFactorV0, zoomFactorVMax, zoomFactorS, elapsed, duration);
        xrot = PositionAt(oldXRot, xrotV0, xrotMax, xrotS, elapsed, duration);
        zrot = PositionAt(oldRot, zrotV0, zrotMax, zrotS, elapsed, duration);
        if (2 * elapsed >= duration) {
            // A key held through the second half issues its next step, so the globe keeps going.
            static const HeldKey PAIRS[3][2] = {{HELD_SPIN_MINUS, HELD_SPIN_PLUS},
                                                {HELD_TILT_PLUS, HELD_TILT_MINUS},
                                                {HELD_ZOOM_IN, HELD_ZOOM_OUT}};
            for (const auto& pair : PAIRS)
                for (int side = 0; side < 2; ++side) {
                    const HeldKey key = pair[side], other = pair[1 - side];
                    // The key must also have been held at the last Update, without its opposite.
                    // The step starts a new move at now, so the next repeat waits another half
                    // duration, and the speed reached is carried on.
                    if (heldBefore[key] && !heldBefore[other] && held[key])
                        StepHeld(key, now);
                }
        }
    } else {
        // The exact target is taken at the end, which removes rounding left by the curve.
        zoomFactor = desiredZoom;
        xrot = desiredXRot;
        yrot = desiredYRot;
        zrot = desiredRot;
        moving = false;
    }
    // The short way may cross the seam: 170 plus 20 gives 190, shown as -170.
    zrot = WrapDegrees(zrot);
    // A move that begins with leftover speed can run past its goal, so the zoom is held within its
    // range.
    zoomFactor = std::clamp(zoomFactor, 0.0f, 1.0f);
    // Copied last, so the repeat test above sees the keys of the previous call.
    std::copy(std::begin(held), std::end(held), std::begin(heldBefore));
}

void GeosphereController::GetGlobeMatrix(Matrix4& out, const Matrix4& camera) const
{
    out.MakeScale(myrmecolMode ? 1.0f : 1.7f);
    Matrix4 view = camera;
    // With its position cleared, the inverse undoes only the camera's own axes and does not shift
    // the globe.
    view.SetTranslation(0, 0, 0);
    Matrix4 inverse;
    Matrix4Invert(view, inverse);
    out.PreMultiply(inverse);
    out.RotateDeg(xrot - 90.0f, Vector3(1, 0, 0));
    out.RotateDeg(myrmecolMode ? -zrot : -zrot - 90.0f, Vector3(0, 0, 1));
    // Zoom 0 to 1 becomes a scale of 1 to 2; GetGlowMatrix uses the same factor and must stay in
    // step.
    out.Scale(zoomFactor + 1.0f);
}

void GeosphereController::GetGlowMatrix(Matrix4& out, const Matrix4& camera) const
{
    const double px = camera[12], py = camera[13], pz = camera[14];
    const double distance = std::sqrt(px * px + py * py + pz * pz);
    Matrix4 view = camera;
    view.SetTranslation(0, 0, 0);
    Matrix4 inverse;
    Matrix4Invert(view, inverse);
    // 28900 is the square of the globe's radius 100 as drawn, scaled by 1.7.
    const double zoom = double(zoomFactor) + 1.0;
    // The line from the camera touching the globe has length sqrt(d * d - r * r), and divided by d
    // this is the cosine of the globe's half angle. At distance 340 and zoom factor 0 the radius
    // is 170, the angle 30 degrees and the scale about 1.96. The camera must stay outside the
    // globe, or the root has no real value.
    const double angle = std::acos(std::sqrt(distance * distance - 28900.0 * zoom * zoom) / distance);
    out.MakeScale(float(std::tan(angle) * distance * 0.01));
    out.RotateDeg(-90.0f, Vector3(1, 0, 0));
    out.PreMultiply(inverse);
}

void GeosphereController::GetSunMatrix(Matrix4& out, int gameSeconds)
{
    // Widened before the offsets are added, so a late game time cannot overflow an int.
    const int64_t t = gameSeconds;
    const int64_t dayTime = (t + 22032000) % 86400;
    const int64_t yearTime = (t + 15120000) % 31556926;
    out.SetIdentity();
    // 86400 seconds times this factor is a full turn, so a day time of 21600 gives -90 degrees.
    out.RotateDeg(-float(double(dayTime) * 0.004166667), Vector3(0, 0, 1));
    // The year time becomes a fraction of a year and then an angle in radians, which swings the
    // tilt between -22.5 and 22.5 degrees.
    out.RotateDeg(float(22.5 * std::sin((double(yearTime) * 3.1688764e-8) * 6.28318)), Vector3(0, 1, 0));
}

bool GeosphereController::Pick(float& longitude, float& latitude, const float origin[3], const float end[3],
                               float radius)
{
    const double o[3] = {origin[0], origin[1], origin[2]};
    const double v[3] = {double(end[0]) - o[0], double(end[1]) - o[1], double(end[2]) - o[2]};
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double ov = o[0] * v[0] + o[1] * v[1] + o[2] * v[2];
    const double oo = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
    const double r = radius;
    // Equal end points give no direction and would divide by zero below. On failure the outputs
    // stay untouched.
    if (vv == 0.0) {
        OLK_REPORT("Division by zero\n");
        return false;
    }
    // Putting o + s * v on the sphere gives a quadratic in s, and a negative discriminant means
    // that the line misses.
    const double g = (2.0 * ov) * (2.0 * ov) - 4.0 * vv * (oo - r * r);
    if (g < 0.0 || r == 0.0)
        return false;
    // The smaller root is the first hit along the direction. It is not limited to 0..1, so end
    // gives only the direction, not the reach.
    const double s = (-2.0 * ov - std::sqrt(g)) / (2.0 * vv);
    const double h[3] = {o[0] + s * v[0], o[1] + s * v[1], o[2] + s * v[2]};
    latitude = float(std::asin(std::clamp(h[2] / r, -1.0, 1.0)) * DEGREES_PER_RADIAN);
    const double across = std::sqrt(h[0] * h[0] + h[1] * h[1]);
    // At a pole the longitude is undefined and the division below would fail, so 0 is taken.
    if (across == 0.0) {
        longitude = 0.0f;
    } else {
        // The arc cosine covers only 0 to 180, so the sign comes from y: a hit at (0, -r, 0) gives
        // -90. Clamping keeps rounding from leaving its domain.
        double lon = std::acos(std::clamp(h[0] / across, -1.0, 1.0)) * DEGREES_PER_RADIAN;
        longitude = float(h[1] > 0.0 ? lon : -lon);
    }
    return true;
}
