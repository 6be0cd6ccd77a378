// The free camera: velocities and commands, dragging through a cursor fed by the test, a CAMERA file
// read into it, and the FPF_CAMERA_CURRENT record with its failures.

#include "libvorrel/scene/rendering/FPFCamera.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

class TestCamera : public FPFCamera
{
public:
    // On a square window of 100 pixels the aspect ratio drops out and a drag of n pixels is n /
    // 100 of the window.
    TestCamera() { SetViewport(0, 0, 100, 100); }

    int cursorX = 0;
    int cursorY = 0;
    int moves = 0;

protected:
    bool ReadCursor(int& x, int& y) override
    {
        x = cursorX;
        y = cursorY;
        return true;
    }
    // Counts the calls as well as moving the fake cursor, since putting a cursor back where it
    // already is cannot be seen from its position.
    void MoveCursor(int x, int y) override
    {
        ++moves;
        cursorX = x;
        cursorY = y;
    }
};

int ReadState(FPFCamera& camera, const std::string& text)
{
    // Declared first and so destroyed last: the scope covers both the making of the loader and the
    // load, and the tests of malformed text get their -1 back through it.
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(NewTextLoader(text));
    return camera.LoadState(*loader);
}

std::string WriteState(FPFCamera& camera)
{
    MDSTextOutStream out(false);
    camera.SaveState(out);
    // Building a std::string from a null pointer is undefined, so a stream without text gives an
    // empty string. The text is copied before the stream goes out of scope.
    return out.MemoryText() ? out.MemoryText() : "";
}

}

TEST(FPFCamera, DefaultsAndKind)
{
    FPFCamera camera;
    EXPECT_EQ(camera.GetKind(), FrustumSupplier::KIND_FREE_CAMERA);
    // Panning is on from the start, unlike in CameraController, where the first PanBy has to
    // enable it.
    EXPECT_TRUE(camera.IsPanning());
    EXPECT_FALSE(camera.IsDragging());
    EXPECT_EQ(camera.GetOrientation(), MATRIX4_IDENTITY);
}

TEST(FPFCamera, MovesAndTurnsByItsVelocities)
{
    TestCamera camera;
    camera.SendCommand(20);   // +x at 900 units per second
    // 900 units per second for 500 ms is 450 units. The pan position moves the world and not the
    // eye, so the eye ends at -450.
    camera.Update(500);
    EXPECT_FLOAT_EQ(camera.GetPanPosition().x, 450.0f);
    Vector3 eye;
    camera.GetEyePosition(eye);
    EXPECT_NEAR(eye.x, -450.0f, 1e-3f);

    camera.SendCommand(26);
    camera.SendCommand(14);   // turn about z at +70 degrees per second
    camera.Update(1000);
    Vector3 x(1, 0, 0);
    // RotateVector works in place. After 70 degrees about z the x axis lies at (cos 70, sin 70),
    // about (0.342, 0.940); checking both parts also fixes the direction of the turn.
    camera.GetOrientation().RotateVector(x);
    EXPECT_NEAR(x.x, std::cos(70.0f * 0.017453292f), 1e-5f);
    EXPECT_NEAR(x.y, std::sin(70.0f * 0.017453292f), 1e-5f);
}

TEST(FPFCamera, StopCommandsZeroOneComponent)
{
    TestCamera camera;
    // Together the three commands leave all turn components at -70, so each stop command below can
    // be seen to clear its own component and spare the others.
    for (int code : {9, 11, 13})
        camera.SendCommand(code);
    EXPECT_FLOAT_EQ(camera.GetTurnVelocity().y, -70.0f);
    camera.SendCommand(17);
    EXPECT_FLOAT_EQ(camera.GetTurnVelocity().x, -70.0f);
    EXPECT_FLOAT_EQ(camera.GetTurnVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetTurnVelocity().z, -70.0f);
    camera.SendCommand(15);
    EXPECT_FLOAT_EQ(camera.GetTurnVelocity().z, 0.0f);
    for (int code : {21, 22, 25})
        camera.SendCommand(code);
    EXPECT_FLOAT_EQ(camera.GetMoveVelocity().x, -900.0f);
    camera.SendCommand(29);
    EXPECT_FLOAT_EQ(camera.GetMoveVelocity().z, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetMoveVelocity().y, -900.0f);
}

TEST(FPFCamera, DragWithoutMovementKeepsTheOrientationButRecentres)
{
    TestCamera camera;
    camera.cursorX = 0;   // at the centre of the window (none here: the origin)
    camera.cursorY = 0;
    camera.StartDrag();
    // A cursor that has not moved gives a turn of exactly nothing, so the matrix is compared
    // without a tolerance, yet the cursor is still put back once.
    camera.Update(16);
    EXPECT_EQ(camera.GetOrientation(), MATRIX4_IDENTITY);
    EXPECT_EQ(camera.moves, 1);

    camera.Drag(10, 0);   // ten pixels: 10 / 100 * 53 * 2 degrees about y
    camera.Update(0);
    Vector3 x(1, 0, 0);
    camera.GetOrientation().RotateVector(x);
    // For a turn about y the x part of the rotated axis is the cosine of the angle, and 57.29578
    // turns radians into degrees. The cosine has no sign, so this checks the size of the turn,
    // 10.6 degrees, and not its direction.
    EXPECT_NEAR(std::acos(x.x) * 57.29578f, 10.6f, 1e-3f);
    camera.SendCommand(SceneCamera::CMD_STOP_DRAG);
    EXPECT_FALSE(camera.IsDragging());
    camera.Drag(10, 0);   // nothing while not dragging
    camera.Update(0);
    Vector3 again(1, 0, 0);
    camera.GetOrientation().RotateVector(again);
    EXPECT_NEAR(again.x, x.x, 1e-6f);
}

TEST(FPFCamera, CameraFileSetsViewAndDefaultMatrix)
{
    SceneWorld world;
    TestCamera camera;
    ASSERT_EQ(camera.LoadFromFile("flyby.cam"), 0);
    ASSERT_NE(camera.GetViewMatrix(), nullptr);
    EXPECT_EQ(camera.GetDefaultMatrix(), *camera.GetViewMatrix());
    // Needed beside the equality above, which would also hold if the load had left both matrices
    // at identity.
    EXPECT_NE(camera.GetDefaultMatrix(), MATRIX4_IDENTITY);
}

TEST(FPFCamera, StateOfACameraAtRestHoldsOnlyTheMatrices)
{
    FPFCamera camera;
    const std::string text = WriteState(camera);
    EXPECT_NE(text.find("DEF_CAMERA"), std::string::npos);
    EXPECT_NE(text.find("CAMERA "), std::string::npos);
    // Values at their defaults are left out of the record. The search is for plain substrings, so
    // a new keyword that contains one of these words would fail here too.
    for (const char* absent : {"PAN", "MOVE_SPEED", "TURN_SPEED", "DRAG_ENABLED", "CAMERA_CURRENT\n"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

TEST(FPFCamera, StateRoundTrip)
{
    FPFCamera camera;
    ASSERT_EQ(ReadState(camera, FixtureText("fpf_camera_current.txt")), 0);
    EXPECT_FLOAT_EQ(camera.GetPanPosition().y, 20.0f);
    EXPECT_FLOAT_EQ(camera.GetMoveVelocity().z, 3.0f);
    EXPECT_FLOAT_EQ(camera.GetTurnVelocity().x, 4.0f);
    EXPECT_FALSE(camera.IsPanning());
    EXPECT_TRUE(camera.IsPlaying());
    // The matrix is stored column by column, so m[1] is row 1 of column 0. Copying the sixteen
    // numbers straight across would put the 1 of row 0 there instead of -1.
    EXPECT_FLOAT_EQ(camera.GetOrientation().m[1], -1.0f);   // the rows of the record: row 0 is 0 1 0 0

    const std::string text = WriteState(camera);
    FPFCamera back;
    ASSERT_EQ(ReadState(back, text), 0);
    EXPECT_EQ(back.GetOrientation(), camera.GetOrientation());
    EXPECT_TRUE(back.IsPlaying());
    // Writing the restored camera again compares every field that reaches the record, including
    // those not checked one by one above.
    EXPECT_EQ(WriteState(back), text);
}

TEST(FPFCamera, MalformedStateRecordsFail)
{
    // In order: no text, no opening keyword, an unknown keyword, an unknown keyword in the nested
    // block, and two records that end in the middle of their numbers.
    const char* const records[] = {
        "",
        "PAN 1 2 3 END_OF_FPF_CAMERA_CURRENT",
        "FPF_CAMERA_CURRENT FOO END_OF_FPF_CAMERA_CURRENT",
        "FPF_CAMERA_CURRENT CAMERA_CURRENT BAR END_OF_CAMERA_CURRENT END_OF_FPF_CAMERA_CURRENT",
        "FPF_CAMERA_CURRENT PAN 1 2",
        "FPF_CAMERA_CURRENT DEF_CAMERA 1 0 0",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        // A new camera for each record, so nothing read before one failure can affect the next.
        FPFCamera camera;
        EXPECT_EQ(ReadState(camera, record), -1);
    }
}
