// The camera controller: looking at a target, the pitch range, slow mode, orbit zoom, panning, mouse
// look through a window mouse position fed by the test, and the 23-float view record.

#include "libvorrel/scene/rendering/CameraController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A controller whose window mouse is the test's, and whose cursor count is counted here.
class TestController : public CameraController
{
public:
    // The 200 by 100 viewport fixes the aspect ratio at 2, and the expected yaw in the drag test
    // is worked out from both sizes.
    TestController() { SetViewport(0, 0, 200, 100); }

    int mouseX = 0;
    int mouseY = 0;
    int cursorCount = 0;
    int cursorSets = 0;

protected:
    // Returning true says the position is valid, so mouse look runs on the two fields alone and
    // needs no real window.
    bool ReadWindowMouse(int& x, int& y) override
    {
        x = mouseX;
        y = mouseY;
        return true;
    }
    // Writing the new position back into the mouse fields makes the fake act like a real cursor.
    // Without it the next read would return the old offset again, and one mouse movement would
    // turn the camera on each Update.
    void SetWindowCursor(int x, int y) override
    {
        ++cursorSets;
        mouseX = x;
        mouseY = y;
    }
    // Returns the count after the change, as the Win32 ShowCursor does: below zero means hidden.
    // The drag test checks only the sign, so it does not depend on how many calls the controller
    // makes.
    int ShowSystemCursor(bool show) override { return show ? ++cursorCount : --cursorCount; }
};

// GetAngles fills four floats, so the array must have room for all four. Pitch is element 0 and
// yaw element 2, both in degrees; a pitch of -90 is level, 0 is straight down and -180 straight
// up.
float Pitch(const CameraController& c)
{
    float angles[4];
    c.GetAngles(angles);
    return angles[0];
}

float Yaw(const CameraController& c)
{
    float angles[4];
    c.GetAngles(angles);
    return angles[2];
}

}

TEST(CameraController, LookAtGivesPositionPitchAndYaw)
{
    TestController c;
    c.LookAt(Vector3(0, -500, 0), Vector3(100, -500, 0), Vector3(0, 0, 1));   // straight along +x
    EXPECT_FLOAT_EQ(Yaw(c), 0.0f);
    EXPECT_NEAR(Pitch(c), -90.0f, 1e-4f);
    // The stored position is the negated eye, so an eye at y = -500 reads back as +500.
    // GetEyePosition gives the eye without the change of sign.
    EXPECT_FLOAT_EQ(c.GetPosition().y, 500.0f);
    c.LookAt(Vector3(0, 0, 0), Vector3(-100, 0, 0), Vector3(0, 0, 1));
    EXPECT_NEAR(Yaw(c), 180.0f, 1e-2f);
    c.LookAt(Vector3(0, 0, 0), Vector3(0, 100, -100), Vector3(0, 0, 1));
    EXPECT_NEAR(Yaw(c), 0.0f, 1e-4f);
    // The elevation is taken against the full length of the line of sight: -(atan2(-100, 141.42) + 90).
    EXPECT_NEAR(Pitch(c), -54.7356f, 1e-3f);
    // With eye and target on the same point there is no direction to take; the pitch must come out
    // level instead of NaN.
    c.LookAt(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(Pitch(c), -90.0f);
}

TEST(CameraController, PitchStaysBetweenStraightDownAndStraightUp)
{
    TestController c;
    // 500 degrees per second for 1000 ms is more than the whole 180 degree range, so the result is
    // the upper limit whatever the pitch was before. The -5000 below does the same for the lower
    // limit.
    c.SetTurnVelocity(Vector3(500, 0, 0));
    c.Update(1000);
    EXPECT_FLOAT_EQ(Pitch(c), 0.0f);
    c.SetTurnVelocity(Vector3(-5000, 0, 0));
    c.Update(1000);
    EXPECT_FLOAT_EQ(Pitch(c), -180.0f);

    // Mouse look cannot push it out either.
    c.StartDrag();
    c.mouseY = 100000;
    // Zero elapsed time cancels the turn velocity of -5000 that is still set, so only the mouse
    // moves the pitch, from -180 all the way to the limit at 0.
    c.Update(0);
    EXPECT_FLOAT_EQ(Pitch(c), 0.0f);
    c.StopDrag();
}

TEST(CameraController, SlowModeRescalesOnce)
{
    TestController c;
    c.SendCommand(20);   // move +x at full speed
    c.SendCommand(9);    // yaw at full speed
    EXPECT_FLOAT_EQ(c.GetMoveVelocity().x, 2700.0f);
    EXPECT_FLOAT_EQ(c.GetTurnVelocity().z, 210.0f);
    c.SendCommand(SceneCamera::CMD_SLOW_ON);
    // The repeated command must change nothing. The first one scales the running velocity by 200 /
    // 2700, from 2700 to 200; applying the ratio twice would leave about 14.8.
    c.SendCommand(SceneCamera::CMD_SLOW_ON);
    EXPECT_TRUE(c.IsSlowMode());
    EXPECT_FLOAT_EQ(c.GetMoveSpeed(), 200.0f);
    EXPECT_FLOAT_EQ(c.GetZoomSpeed(), 10.0f);
    EXPECT_NEAR(c.GetMoveVelocity().x, 200.0f, 1e-3f);
    EXPECT_NEAR(c.GetTurnVelocity().z, 20.0f, 1e-3f);
    c.SetSlowMode(false);
    EXPECT_NEAR(c.GetMoveVelocity().x, 2700.0f, 1e-2f);
    EXPECT_FLOAT_EQ(c.GetTurnSpeed(), 210.0f);
}

TEST(CameraController, CommandsSetAndClearOneComponent)
{
    TestController c;
    struct Case { int code; Vector3 turn; Vector3 move; };
    // The rows build on each other: one controller runs through them all, and each row lists the
    // full state after its command, so reordering rows breaks the expected values. The codes are
    // not shared with the free camera: 17 clears turn x here but turn y there.
    const Case cases[] = {
        {10, {0, 0, -210}, {0, 0, 0}},   {11, {-210, 0, -210}, {0, 0, 0}}, {14, {-210, 210, -210}, {0, 0, 0}},
        {16, {-210, 210, 0}, {0, 0, 0}}, {17, {0, 210, 0}, {0, 0, 0}},     {22, {0, 210, 0}, {0, 0, 2700}},
        {25, {0, 210, 0}, {0, -2700, 2700}}, {28, {0, 210, 0}, {0, -2700, 0}}, {15, {0, 0, 0}, {0, -2700, 0}},
        {26, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        c.SendCommand(k.code);
        EXPECT_FLOAT_EQ(c.GetTurnVelocity().x, k.turn.x);
        EXPECT_FLOAT_EQ(c.GetTurnVelocity().y, k.turn.y);
        EXPECT_FLOAT_EQ(c.GetTurnVelocity().z, k.turn.z);
        EXPECT_FLOAT_EQ(c.GetMoveVelocity().x, k.move.x);
        EXPECT_FLOAT_EQ(c.GetMoveVelocity().y, k.move.y);
        EXPECT_FLOAT_EQ(c.GetMoveVelocity().z, k.move.z);
    }
}

TEST(CameraController, PanningFirstOnlyEnablesItAndZoomNeverGoesNegative)
{
    TestController c;
    const Vector3 offset(1, 2, 3);
    // The first call only switches panning on and drops its offset. The second one is applied,
    // which is why z ends at 3 and not 6.
    c.PanBy(offset);
    EXPECT_TRUE(c.IsPanning());
    EXPECT_FLOAT_EQ(c.GetPosition().x, 0.0f);
    c.PanBy(offset);
    EXPECT_FLOAT_EQ(c.GetPosition().z, 3.0f);

    c.SetDistance(200);
    float one = 1.0f;
    int bits = 0;
    // The command value is an int that carries the bits of a float. Copying the bytes keeps the
    // pattern of 1.0f, while a plain conversion would pass the integer 1.
    std::memcpy(&bits, &one, sizeof(bits));
    c.SendCommandValue(SceneCamera::CMD_ZOOM_DISTANCE, bits);
    EXPECT_FLOAT_EQ(c.GetDistance(), 50.0f);
    // One unit of zoom took 150 off the distance, 200 to 50. A second would give -100, so the
    // distance stops at 0.
    c.SendCommandValue(SceneCamera::CMD_ZOOM_DISTANCE, bits);
    EXPECT_FLOAT_EQ(c.GetDistance(), 0.0f);
}

TEST(CameraController, DragHidesTheCursorAndTurnsByTheMouse)
{
    TestController c;
    c.SetAngles(Vector3(-90, 0, 0));
    c.mouseX = 50;
    c.mouseY = 50;
    c.StartDrag();
    EXPECT_TRUE(c.IsDragging());
    EXPECT_LT(c.cursorCount, 0);
    c.mouseX = 60;   // ten pixels right of where the drag started
    // No time passes, so the whole turn comes from the ten pixels: 0.05 * 53 * 2 * 4 = 21.2
    // degrees.
    c.Update(0);
    // yaw += dx / W * fov * (W / H) * 4 = 10 / 200 * 53 * 2 * 4
    EXPECT_NEAR(Yaw(c), 21.2f, 1e-3f);
    EXPECT_EQ(c.mouseX, 50);   // put back where the drag started
    c.StopDrag();
    EXPECT_GE(c.cursorCount, 0);
    EXPECT_FALSE(c.IsDragging());
}

TEST(CameraController, RecordRestoresTheView)
{
    TestController c;
    c.LookAt(Vector3(100, -400, 300), Vector3(0, 0, 0), Vector3(0, 0, 1));
    c.SetDistance(75);
    c.Update(0);
    // Taken as a copy, because the pointer leads to the controller's own matrix, which later calls
    // may rewrite.
    const Matrix4 view = *c.GetViewMatrix();
    c.SaveToRecord();
    ASSERT_EQ(c.GetRecord().size(), 23u);
    const std::vector<float> record = c.GetRecord();

    TestController other;
    other.GetRecord() = record;
    // No Update follows on this controller, so the matrix and the distance compared below must
    // come from the load itself.
    other.LoadFromRecord();
    ASSERT_NE(other.GetViewMatrix(), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(other.GetViewMatrix()->m[i], view.m[i], 1e-3f) << i;
    EXPECT_FLOAT_EQ(other.GetDistance(), 75.0f);
}

TEST(CameraController, LookAtViewPutsTheEyeWhereAsked)
{
    TestController c;
    c.LookAt(Vector3(100, -400, 300), Vector3(0, 0, 0), Vector3(0, 0, 1));
    c.Update(0);
    Vector3 eye;
    c.GetEyePosition(eye);
    EXPECT_NEAR(eye.x, 100.0f, 1e-2f);
    EXPECT_NEAR(eye.y, -400.0f, 1e-2f);
    EXPECT_NEAR(eye.z, 300.0f, 1e-2f);
    // Heading toward the target: it lies ahead of the eye, centred left to right.
    Vector3 target(0, 0, 0);
    // TransformPoint overwrites its argument, so from here on target is in view space, where the
    // camera looks along -z.
    c.GetViewMatrix()->TransformPoint(target);
    EXPECT_NEAR(target.x, 0.0f, 1e-2f);
    EXPECT_LT(target.z, 0.0f);
}

TEST(CameraController, ZeroViewportMakesUpdateDoNothing)
{
    // The plain class is used because TestController would set a viewport of its own. The turn
    // velocity is there to make sure that a working Update would have changed the matrix.
    CameraController c;
    c.SetViewport(0, 0, 0, 0);
    c.SetTurnVelocity(Vector3(10, 0, 0));
    const Matrix4 before = *c.GetViewMatrix();
    c.Update(1000);
    EXPECT_EQ(*c.GetViewMatrix(), before);
}
