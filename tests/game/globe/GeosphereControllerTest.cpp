#include "game/globe/geosphere/GeosphereController.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double PI = 3.14159265358979323846;

Vector3 OnSphere(double longitude, double latitude, double radius)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    return Vector3(float(radius * std::cos(lat) * std::cos(lon)), float(radius * std::cos(lat) * std::sin(lon)),
                   float(radius * std::sin(lat)));
}

// A view matrix (world to eye) of a camera at eye looking at the origin of coordinates with up
// +z, built by hand: rows are the eye's right, up and backward axes.
Matrix4 ViewFrom(const Vector3& eye)
{
    double back[3] = {eye.x, eye.y, eye.z};
    double length = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
    for (double& c : back)
        c /= length;
    const double upHint[3] = {0, 0, 1};
    double right[3] = {upHint[1] * back[2] - upHint[2] * back[1], upHint[2] * back[0] - upHint[0] * back[2],
                       upHint[0] * back[1] - upHint[1] * back[0]};
    length = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    for (double& c : right)
        c /= length;
    const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                          back[0] * right[1] - back[1] * right[0]};
    Matrix4 m;
    m.SetIdentity();
    for (int col = 0; col < 3; ++col) {
        m[4 * col + 0] = float(right[col]);
        m[4 * col + 1] = float(up[col]);
        m[4 * col + 2] = float(back[col]);
    }
    Vector3 moved;
    m.RotateVector(moved = eye);
    m.SetTranslation(-moved.x, -moved.y, -moved.z);
    return m;
}

// Where a globe point lands in eye coordinates: the globe matrix places the globe, the view
// matrix turns the world into the eye's axes.
Vector3 InEye(const GeosphereController& controller, const Matrix4& view, double longitude, double latitude)
{
    Matrix4 globe;
    controller.GetGlobeMatrix(globe, view);
    Vector3 world, eye;
    globe.TransformPoint(OnSphere(longitude, latitude, 100), world);
    Matrix4 rotation = view;
    rotation.SetTranslation(0, 0, 0);
    rotation.TransformPoint(world, eye);
    return eye;
}
}   // namespace

TEST(GeosphereController, StartsAtRestWithSevenZoomSteps)
{
    GeosphereController controller;
    const std::vector<float> steps = {0.0f, 0.167f, 0.333f, 0.5f, 0.667f, 0.833f, 1.0f};
    EXPECT_EQ(controller.zoomSteps, steps);
    EXPECT_EQ(controller.rotationStep, 25.0f);
    EXPECT_EQ(controller.duration, 800);
    EXPECT_FALSE(controller.myrmecolMode);
    EXPECT_FALSE(controller.moving);
    controller.Update(5000);
    EXPECT_EQ(controller.zoomFactor, 0.0f);
    EXPECT_EQ(controller.zrot, 0.0f);

    controller.SetMyrmecolMode();
    EXPECT_TRUE(controller.myrmecolMode);
    EXPECT_EQ(controller.rotationStep, 10.0f);
    EXPECT_EQ(controller.zoomSteps, steps);
}

TEST(GeosphereController, MoveEasesInAndOutAndEndsOnTheTarget)
{
    GeosphereController controller;
    controller.GoTo(100, -40, 0);
    // Peak speed 2S/T at the middle: a quarter of the way at 200, half at 400, three quarters at 600.
    const struct { int now; float spin; float tilt; } cases[] = {
        {0, 0, 0}, {200, 12.5f, -5}, {400, 50, -20}, {600, 87.5f, -35}, {799, 99.99969f, -39.999875f}, {800, 100, -40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        controller.Update(c.now);
        EXPECT_NEAR(controller.zrot, c.spin, 1e-3);
        EXPECT_NEAR(controller.xrot, c.tilt, 1e-3);
    }
    EXPECT_FALSE(controller.moving);
}

TEST(GeosphereController, SpinTakesTheShortWayThroughTheDateLine)
{
    GeosphereController controller;
    controller.JumpTo(170, 0);
    controller.GoTo(-170, 0, 1000);
    EXPECT_NEAR(controller.zrotS, 20.0f, 1e-4);
    float previous = 170;
    for (int now = 1050; now <= 1800; now += 50) {
        controller.Update(now);
        // Measured forwards across the wrap, every frame turns a little further east.
        float step = controller.zrot - previous;
        if (step < -180)
            step += 360;
        EXPECT_GE(step, 0.0f) << now;
        EXPECT_LE(step, 3.0f) << now;
        EXPECT_LE(std::fabs(controller.zrot), 180.0f);
        previous = controller.zrot;
    }
    EXPECT_EQ(controller.zrot, -170.0f);
}

TEST(GeosphereController, ANewTargetMidMoveKeepsTheSpeedReached)
{
    GeosphereController controller;
    controller.GoTo(100, 0, 0);
    controller.Update(200);
    ASSERT_NEAR(controller.zrot, 12.5f, 1e-4);
    // The first move accelerates at 2w/T with w = 0.25 degrees per millisecond: 0.125 after 200 ms.
    controller.GoTo(-20, 0, 200);
    EXPECT_NEAR(controller.zrotV0, 0.125f, 1e-6);
    EXPECT_EQ(controller.oldRot, controller.zrot);
    EXPECT_NEAR(controller.zrotS, -32.5f, 1e-4);
    // Ten milliseconds later the globe has gone on turning the old way at about that speed.
    controller.Update(210);
    EXPECT_GT(controller.zrot, 12.5f + 1.0f);
    EXPECT_LT(controller.zrot, 12.5f + 1.26f);
    controller.Update(1000);
    EXPECT_EQ(controller.zrot, -20.0f);

    // A move started from rest has no start speed.
    controller.GoTo(0, 0, 5000);
    EXPECT_EQ(controller.zrotV0, 0.0f);
}

TEST(GeosphereController, ZoomStaysWithinItsStepsAtBothEnds)
{
    GeosphereController controller;
    controller.ZoomOut(1, 0);
    EXPECT_EQ(controller.desiredZoomStep, 0);
    controller.ZoomIn(10, 0);
    EXPECT_EQ(controller.desiredZoomStep, 6);
    controller.ZoomIn(1, 0);
    EXPECT_EQ(controller.desiredZoomStep, 6);
    controller.Update(800);
    EXPECT_EQ(controller.zoomFactor, 1.0f);
    controller.ZoomOut(2, 1000);
    EXPECT_EQ(controller.desiredZoomStep, 4);
    EXPECT_EQ(controller.desiredZoom, 0.667f);
    controller.Update(1800);
    EXPECT_EQ(controller.zoomFactor, 0.667f);
    controller.ZoomOut(10, 2000);
    controller.Update(2800);
    EXPECT_EQ(controller.desiredZoomStep, 0);
    EXPECT_EQ(controller.zoomFactor, 0.0f);
}

TEST(GeosphereController, OverviewRemembersTheStep)
{
    GeosphereController controller;
    controller.GoTo(30, 10, 0);
    controller.ZoomIn(3, 0);
    controller.ZoomOutForScreen(100);
    EXPECT_EQ(controller.desiredZoomStep, 0);
    EXPECT_EQ(controller.desiredRot, 30.0f);
    EXPECT_EQ(controller.desiredXRot, 10.0f);
    controller.ZoomBack(900);
    EXPECT_EQ(controller.desiredZoomStep, 3);
    controller.Update(1700);
    EXPECT_EQ(controller.zoomFactor, 0.5f);
}

TEST(GeosphereController, TiltStepsStopAtNinety)
{
    GeosphereController controller;
    controller.TiltPlus(3, 0);
    EXPECT_EQ(controller.desiredXRot, 75.0f);
    controller.TiltPlus(1, 0);
    EXPECT_EQ(controller.desiredXRot, 90.0f);
    controller.TiltMinus(8, 0);
    EXPECT_EQ(controller.desiredXRot, -90.0f);
    controller.SpinMinus(2, 0);
    EXPECT_EQ(controller.desiredRot, -50.0f);
}

TEST(GeosphereController, MyrmecolModeLimitsTiltAndSpin)
{
    GeosphereController controller;
    controller.SetMyrmecolMode();
    struct Case { float spin, tilt; float wantSpin, wantTilt; };
    const Case cases[] = {
        {0, 40, 0, 30}, {60, 30, 35, 30}, {-60, 30, -35, 30}, {0, -80, 0, -45},
        {200, 0, -50, 0}, {-30, 0, -30, 0}, {45, -20, 40, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spin << " " << c.tilt);
        controller.GoTo(c.spin, c.tilt, 0);
        EXPECT_EQ(controller.desiredRot, c.wantSpin);
        EXPECT_EQ(controller.desiredXRot, c.wantTilt);
    }
    // The normal globe has no limits.
    GeosphereController normal;
    normal.GoTo(60, 40, 0);
    EXPECT_EQ(normal.desiredXRot, 40.0f);
    EXPECT_EQ(normal.desiredRot, 60.0f);
}

TEST(GeosphereController, AHeldKeyIssuesItsNextStepHalfWay)
{
    GeosphereController controller;
    controller.Hold(GeosphereController::HELD_SPIN_PLUS, 0);
    EXPECT_EQ(controller.desiredRot, 25.0f);
    controller.Hold(GeosphereController::HELD_SPIN_PLUS, 10);   // still held: no second step
    EXPECT_EQ(controller.desiredRot, 25.0f);
    controller.Update(100);
    controller.Update(399);
    EXPECT_EQ(controller.desiredRot, 25.0f);
    controller.Update(400);
    EXPECT_EQ(controller.desiredRot, 50.0f);
    EXPECT_EQ(controller.moveStart, 400);
    // The globe does not stop between the steps.
    controller.Update(500);
    EXPECT_GT(controller.zrotV0, 0.0f);

    // Released, the move runs out and nothing follows.
    controller.StopMotion();
    controller.Update(800);
    controller.Update(1300);
    EXPECT_EQ(controller.desiredRot, 50.0f);
    EXPECT_EQ(controller.zrot, 50.0f);

    // Both keys of a pair held: neither repeats.
    controller.Hold(GeosphereController::HELD_SPIN_PLUS, 2000);
    controller.Hold(GeosphereController::HELD_SPIN_MINUS, 2000);
    EXPECT_EQ(controller.desiredRot, 50.0f);
    controller.Update(2100);
    controller.Update(2500);
    EXPECT_EQ(controller.desiredRot, 50.0f);
}

TEST(GeosphereController, PickFindsLongitudeAndLatitude)
{
    struct Case { double lon, lat; };
    const Case cases[] = {{0, 0}, {120, -30}, {-75, 45}, {179, 10}, {-90, 0}, {35, 89}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << " " << c.lat);
        // A ray from far out along the point's direction, ending at the centre.
        const Vector3 far = OnSphere(c.lon, c.lat, 400);
        const float origin[3] = {far.x, far.y, far.z};
        const float end[3] = {0, 0, 0};
        float lon = 999, lat = 999;
        ASSERT_TRUE(GeosphereController::Pick(lon, lat, origin, end, 100));
        EXPECT_NEAR(lon, c.lon, 1e-3);
        EXPECT_NEAR(lat, c.lat, 1e-3);
    }
    // Straight down on the pole: longitude 0.
    const float origin[3] = {0, 0, 500}, end[3] = {0, 0, 499};
    float lon = 999, lat = 999;
    ASSERT_TRUE(GeosphereController::Pick(lon, lat, origin, end, 100));
    EXPECT_EQ(lon, 0.0f);
    EXPECT_NEAR(lat, 90.0f, 1e-4);
}

TEST(GeosphereController, MissedAndZeroRaysPickNothing)
{
    olk::CAssertReturnScope returning;
    const float origin[3] = {0, 200, 500};
    const float past[3] = {0, 200, 0};
    const float same[3] = {0, 200, 500};
    for (const float* end : {past, same}) {
        float lon = 7, lat = 8;
        EXPECT_FALSE(GeosphereController::Pick(lon, lat, origin, end, 100));
        EXPECT_EQ(lon, 7.0f);
        EXPECT_EQ(lat, 8.0f);
    }
    // Looking at nothing leaves the camera where it was.
    GeosphereController controller;
    controller.GoTo(10, 20, 0);
    controller.Update(800);
    controller.LookAt(0, 200, 500, 0, 200, 0, 900, 100);
    controller.LookAt(0, 200, 500, 0, 200, 500, 900, 100);
    EXPECT_EQ(controller.desiredRot, 10.0f);
    EXPECT_EQ(controller.desiredXRot, 20.0f);
    EXPECT_EQ(controller.moveStart, 0);
}

TEST(GeosphereController, LookAtTurnsThePickedPointToTheCamera)
{
    const Matrix4 view = ViewFrom(Vector3(250, -600, 180));
    const struct { double lon, lat; } cases[] = {{0, 0}, {48, 51}, {-120, -33}, {170, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << " " << c.lat);
        GeosphereController controller;
        controller.ZoomIn(2, 0);
        const Vector3 far = OnSphere(c.lon, c.lat, 500);
        controller.LookAt(far.x, far.y, far.z, 0, 0, 0, 1000, 100);
        EXPECT_NEAR(controller.desiredRot, c.lon, 1e-3);
        EXPECT_NEAR(controller.desiredXRot, c.lat, 1e-3);
        controller.Update(1800);
        // The point is now straight in front of the eye (on its +z axis, towards the viewer),
        // at the globe's drawn radius 100 x 1.7 x (zoom + 1).
        const Vector3 p = InEye(controller, view, c.lon, c.lat);
        const double radius = 170.0 * (1.0 + 0.333);
        EXPECT_NEAR(p.x, 0.0, 1e-2);
        EXPECT_NEAR(p.y, 0.0, 1e-2);
        EXPECT_NEAR(p.z, radius, 1e-2);
        // North is up and east is right on the screen.
        const Vector3 north = InEye(controller, view, c.lon, c.lat + 10);
        const Vector3 east = InEye(controller, view, c.lon + 10, c.lat);
        EXPECT_GT(north.y, 10.0f);
        EXPECT_NEAR(north.x, 0.0, 1e-2);
        EXPECT_GT(east.x, 10.0f);
    }

    // In Myrmecol mode the body faces the camera a quarter turn further round.
    GeosphereController myrmecol;
    myrmecol.SetMyrmecolMode();
    const Vector3 far = OnSphere(-100, 10, 500);
    myrmecol.LookAt(far.x, far.y, far.z, 0, 0, 0, 0, 100);
    EXPECT_NEAR(myrmecol.desiredRot, -10.0f, 1e-3);
}

TEST(GeosphereController, GlowScalesToTheGlobesOutlineFacingTheCamera)
{
    GeosphereController controller;
    Matrix4 camera;
    camera.SetIdentity();
    camera.SetTranslation(0, 0, 340);
    Matrix4 glow;
    controller.GetGlowMatrix(glow, camera);
    // The outline's angle from the camera: sin a = 170 / 340, so the scale is tan(30°) x 3.4.
    const double scale = std::tan(PI / 6) * 3.4;
    Vector3 up;
    glow.TransformPoint(Vector3(0, 0, 1), up);
    EXPECT_NEAR(up.x, 0.0, 1e-4);
    EXPECT_NEAR(up.y, scale, 1e-4);
    EXPECT_NEAR(up.z, 0.0, 1e-4);
    Vector3 side;
    glow.TransformPoint(Vector3(1, 0, 0), side);
    EXPECT_NEAR(side.x, scale, 1e-4);

    // A zoomed globe is larger: at zoom 0.5 the outline is 255 from the centre.
    controller.zoomFactor = 0.5f;
    camera.SetTranslation(0, 0, 510);
    controller.GetGlowMatrix(glow, camera);
    glow.TransformPoint(Vector3(1, 0, 0), side);
    EXPECT_NEAR(side.x, std::tan(PI / 6) * 5.1, 1e-3);
}

TEST(GeosphereController, SunTurnsWithTheDayAndTiltsWithTheSeason)
{
    for (int t : {0, 3600, 21600, 5000000, 20000000, 2000000000}) {
        SCOPED_TRACE(t);
        Matrix4 sun;
        GeosphereController::GetSunMatrix(sun, t);
        const double day = -double((int64_t(t) + 22032000) % 86400) * 0.004166667 * PI / 180;
        const double season =
            22.5 * std::sin((double((int64_t(t) + 15120000) % 31556926) * 3.1688764e-8) * 6.28318) * PI / 180;
        // (1, 0, 0) turned about y by the season first, then about z by the day.
        const double x0 = std::cos(season), z0 = -std::sin(season);
        const double x = x0 * std::cos(day), y = x0 * std::sin(day);
        Vector3 light(1, 0, 0);
        sun.RotateVector(light);
        EXPECT_NEAR(light.x, x, 1e-4);
        EXPECT_NEAR(light.y, y, 1e-4);
        EXPECT_NEAR(light.z, z0, 1e-4);
    }
    // Six hours turn the light a quarter round westwards.
    Matrix4 a, b;
    GeosphereController::GetSunMatrix(a, 64800);
    GeosphereController::GetSunMatrix(b, 64800 + 21600);
    Vector3 la(1, 0, 0), lb(1, 0, 0);
    a.RotateVector(la);
    b.RotateVector(lb);
    const double turn = std::atan2(lb.y, lb.x) - std::atan2(la.y, la.x);
    EXPECT_NEAR(std::remainder(turn, 2 * PI), -PI / 2, 1e-3);
}

TEST(GeosphereController, AResetMidMoveRests)
{
    GeosphereController controller;
    controller.GoTo(100, 40, 0);
    controller.ZoomIn(2, 0);
    controller.Update(200);
    ASSERT_TRUE(controller.moving);
    ASSERT_GT(controller.zrot, 0.0f);

    controller.Reset();
    EXPECT_FALSE(controller.moving);
    const float restZoom = controller.zoomFactor;
    for (int now : {210, 500, 5000}) {
        controller.Update(now);
        EXPECT_FALSE(controller.moving);
        EXPECT_EQ(controller.zrot, 0.0f);
        EXPECT_EQ(controller.xrot, 0.0f);
        EXPECT_EQ(controller.zoomFactor, restZoom);
    }
    // The next move starts from rest, with no speed left from the dropped one.
    controller.Reset();
    controller.GoTo(-30, 0, 250);
    EXPECT_EQ(controller.zrotV0, 0.0f);
    EXPECT_EQ(controller.xrotV0, 0.0f);
    EXPECT_EQ(controller.zoomFactorV0, 0.0f);
    controller.Update(5000);
    EXPECT_EQ(controller.zrot, -30.0f);
}

TEST(GeosphereController, ResetAfterLoadRestsOnTheLoadedViewInNormalMode)
{
    GeosphereController controller;
    controller.SetMyrmecolMode();
    controller.GoTo(20, 10, 0);
    controller.ZoomIn(4, 0);
    controller.Update(300);
    const float tilt = controller.xrot, spin = controller.zrot;

    GeosphereController untouched = controller;
    untouched.ResetAfterLoad(1);    // only a state load acts
    EXPECT_TRUE(untouched.myrmecolMode);
    EXPECT_TRUE(untouched.moving);

    controller.ResetAfterLoad(2);
    EXPECT_FALSE(controller.myrmecolMode);
    EXPECT_EQ(controller.rotationStep, 25.0f);
    EXPECT_EQ(controller.zoomFactor, 0.667f);
    EXPECT_EQ(controller.desiredRot, spin);
    EXPECT_EQ(controller.desiredXRot, tilt);
    for (int now : {301, 500, 5000}) {
        controller.Update(now);
        EXPECT_EQ(controller.zrot, spin);
        EXPECT_EQ(controller.xrot, tilt);
        EXPECT_EQ(controller.zoomFactor, 0.667f);
    }
    // The next step starts from rest.
    controller.SetClockBase(6000);
    controller.SpinPlus(1, 6000);
    EXPECT_EQ(controller.zrotV0, 0.0f);
    EXPECT_EQ(controller.desiredRot, spin + 25.0f);
}
