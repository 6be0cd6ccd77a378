// The scene camera without drawing: our CAMERA fixture, playback, the lock, the CAMERA and
// CAMERA_CURRENT records and their failures, the view built by LookAt and the eye read back from it.

#include "libvorrel/scene/rendering/SceneCamera.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/Animation.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Feeds the scene camera text records and checks the result through its getters. Read parses a
// record from a string and answers 0 or -1, Write captures what the camera saves, and the
// round-trip tests join the two, cutting the header line of a camera record in between. A failed
// camera load also leaves the lock set, which the failure tests check besides the result. Records
// given as strings need no world, while loading by file name happens within a SceneWorld's
// lifetime.
int Read(SceneCamera& camera, const std::string& text, bool state = false)
{
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(NewTextLoader(text));
    return state ? camera.LoadState(*loader) : camera.Load(*loader);
}

std::string Write(SceneCamera& camera, bool state = false)
{
    MDSTextOutStream out(false);
    if (state)
        camera.SaveState(out);
    else
        camera.Save(out);
    // The stream may hold no text at all; null becomes an empty string, which the check for a
    // camera at its defaults compares with.
    return out.MemoryText() ? out.MemoryText() : "";
}

// The fixture without its stream header, which the file opener skips.
std::string FlybyRecord()
{
    std::string text = FixtureText("flyby.cam");
    // Were there no newline, npos + 1 would wrap to 0 and keep the whole text.
    return text.substr(text.find('\n') + 1);
}

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

}

TEST(SceneCamera, ConstructionDefaults)
{
    SceneCamera camera;
    EXPECT_EQ(camera.GetKind(), FrustumSupplier::KIND_CAMERA);
    EXPECT_STREQ(camera.GetName(), "noname");
    EXPECT_FLOAT_EQ(camera.GetFov(), 53.0f);
    EXPECT_TRUE(camera.IsPerspective());
    EXPECT_TRUE(camera.IsForward());
    EXPECT_TRUE(camera.IsChanged());
    EXPECT_FALSE(camera.IsLocked());
    EXPECT_EQ(camera.GetViewMatrix(), nullptr);
    EXPECT_FALSE(camera.IsDragging());
    // Starts away from zero, so the answer shows that the call writes the position even while
    // there is no view matrix.
    Vector3 eye(9, 9, 9);
    EXPECT_FLOAT_EQ(camera.GetEyePosition(eye).x, 0.0f);
}

TEST(SceneCamera, FixtureLoadsAndPlaysHalfWay)
{
    SceneWorld world;
    SceneCamera camera;
    camera.SetViewport(0, 0, 100, 100);
    ASSERT_EQ(camera.LoadFromFile("flyby.cam"), 0);
    EXPECT_STREQ(camera.GetFileName(), "flyby.cam");
    EXPECT_STREQ(camera.GetName(), "flyby");
    EXPECT_FALSE(camera.IsLocked());
    EXPECT_EQ(camera.GetPlayTime(), 2000);
    EXPECT_EQ(camera.GetKeyCount(), 3);
    ASSERT_NE(camera.GetAnimation(), nullptr);
    EXPECT_EQ(camera.GetAnimation()->GetFrameCount(), 3);
    ASSERT_NE(camera.GetViewMatrix(), nullptr);
    EXPECT_NEAR(camera.GetFov(), 53.0f, 1e-3f);

    // Keys are R x T(POS): the second key turns a quarter about z after moving 200 down.
    Vector3 p(1, 0, 200);
    // Moving (1, 0, 200) down by 200 gives (1, 0, 0), and the quarter turn about z takes that to
    // (0, 1, 0).
    camera.GetAnimation()->GetFrame(1).TransformPoint(p);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);

    camera.SetPlaying(true);
    camera.Update(1000);
    // The frame is a fraction of the play time, not a key number: 1000 of 2000 ticks is 0.5.
    EXPECT_FLOAT_EQ(camera.GetCurrentFrame(), 0.5f);
    EXPECT_FALSE(camera.IsAnimationAtEnd());
    // A step past the play time stops the tick at 2000 instead of wrapping; running backwards
    // stops at 0 in the same way.
    camera.Update(5000);
    EXPECT_EQ(camera.GetCurrentTick(), 2000);
    EXPECT_TRUE(camera.IsAnimationAtEnd());
    camera.SetForward(false);
    camera.Update(2500);
    EXPECT_EQ(camera.GetCurrentTick(), 0);
    EXPECT_FLOAT_EQ(camera.GetCurrentFrame(), 0.0f);
    // Goes to the end of the path, fraction 1, even though playback was running backwards and
    // stood at 0.
    camera.StopAtEnd();
    EXPECT_FALSE(camera.IsPlaying());
    EXPECT_FLOAT_EQ(camera.GetCurrentFrame(), 1.0f);
}

TEST(SceneCamera, MissingEndLeavesTheCameraLocked)
{
    std::string text = FlybyRecord();
    // The space and quote keep the search from matching END_OF_CAMERA_ANIMATION, which begins with
    // the same letters.
    text = text.substr(0, text.find("END_OF_CAMERA \""));
    SceneCamera camera;
    EXPECT_EQ(Read(camera, text), -1);
    EXPECT_TRUE(camera.IsLocked());
    EXPECT_EQ(camera.GetViewMatrix(), nullptr);
    // Every command but the lock itself is refused while locked.
    const float pan[3] = {1, 2, 3};
    EXPECT_TRUE(camera.Command(SceneCamera::CMD_PAN_BY, const_cast<float*>(pan), 0, 0, 0, false));
    // Returns true although nothing changes, so a refusal shows in the lock and not in the result.
    EXPECT_TRUE(camera.SendCommand(SceneCamera::CMD_LOCK + 1));
    EXPECT_TRUE(camera.IsLocked());
    EXPECT_TRUE(camera.Command(SceneCamera::CMD_LOCK, nullptr, 0, 0, 0, false));
    EXPECT_FALSE(camera.IsLocked());
}

TEST(SceneCamera, MalformedRecordsFail)
{
    const std::string record = FlybyRecord();
    // The failures strike at different places: no input, an end without a start, an unknown word,
    // settings with no keys before them, an animation block left open, a position cut after two
    // numbers, and the real record cut in half.
    const std::string cases[] = {
        "",
        "END_OF_CAMERA \"x\"",
        "CAMERA \"x\" FOO 1 END_OF_CAMERA \"x\"",
        "CAMERA \"x\" CAMERA_ANIMATION CAMERA_SETTINGS 0 FOV 1 CAMERA_SETTINGS_END END_OF_CAMERA_ANIMATION "
        "END_OF_CAMERA \"x\"",
        "CAMERA \"x\" CAMERA_ANIMATION PLAY_TIME 5 END_OF_CAMERA \"x\"",
        "CAMERA \"x\" POS 1 2",
        record.substr(0, record.size() / 2),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        SceneCamera camera;
        EXPECT_EQ(Read(camera, text), -1);
        EXPECT_TRUE(camera.IsLocked());
    }
}

TEST(SceneCamera, RecordWithoutPoseKeepsNoView)
{
    SceneCamera camera;
    // Leaving out the position is not an error: the load succeeds, stores the play time and leaves
    // the view null.
    ASSERT_EQ(Read(camera, "CAMERA \"x\" PLAY_TIME 7 END_OF_CAMERA \"x\""), 0);
    EXPECT_EQ(camera.GetViewMatrix(), nullptr);
    EXPECT_EQ(camera.GetPlayTime(), 7);
}

TEST(SceneCamera, SavedViewReadsBackToTheSameView)
{
    SceneCamera camera;
    camera.SetViewport(0, 0, 64, 64);
    camera.LookAt(Vector3(120, -500, 80), Vector3(0, 0, 0), Vector3(0, 0, 1));
    const Matrix4 view = *camera.GetViewMatrix();
    Vector3 eye;
    EXPECT_NEAR(camera.GetEyePosition(eye).y, -500.0f, 1e-2f);

    const std::string text = Write(camera);
    EXPECT_EQ(text.rfind("#!TXT#CAMERA#", 0), 0u) << text;
    SceneCamera back;
    back.SetViewport(0, 0, 64, 64);
    ASSERT_EQ(Read(back, text.substr(text.find('\n') + 1)), 0);
    ASSERT_NE(back.GetViewMatrix(), nullptr);
    ExpectMatrixNear(*back.GetViewMatrix(), view, 2e-3f);
    EXPECT_NEAR(back.GetEyePosition(eye).x, 120.0f, 1e-2f);
}

TEST(SceneCamera, AnimationKeysSurviveTheRoundTrip)
{
    SceneWorld world;
    SceneCamera camera;
    camera.SetViewport(0, 0, 100, 100);
    ASSERT_EQ(camera.LoadFromFile("flyby.cam"), 0);
    const std::string text = Write(camera);
    SceneCamera back;
    back.SetViewport(0, 0, 100, 100);
    ASSERT_EQ(Read(back, text.substr(text.find('\n') + 1)), 0);
    ASSERT_NE(back.GetAnimation(), nullptr);
    ASSERT_EQ(back.GetAnimation()->GetFrameCount(), 3);
    for (int k = 0; k < 3; ++k)
        ExpectMatrixNear(back.GetAnimation()->GetFrame(k), camera.GetAnimation()->GetFrame(k), 2e-3f);
}

TEST(SceneCamera, StateRecordAtDefaultsIsEmpty)
{
    SceneCamera camera;
    EXPECT_EQ(Write(camera, true), "");

    SceneCamera loaded;
    ASSERT_EQ(Read(loaded, FixtureText("camera_current.txt"), true), 0);
    EXPECT_FALSE(loaded.IsForward());
    EXPECT_EQ(loaded.GetCurrentTick(), 500);
    EXPECT_FLOAT_EQ(loaded.GetCurrentFrame(), 0.25f);
    EXPECT_TRUE(loaded.IsPlaying());
    const std::string text = Write(loaded, true);
    SceneCamera again;
    ASSERT_EQ(Read(again, text, true), 0);
    // Compares text instead of single getters, so a value dropped on reading would show as a
    // difference in the second save.
    EXPECT_EQ(Write(again, true), text);

    // An empty record is refused on reading, although that is what a camera at its defaults
    // writes. The others lack the opening word, hold an unknown word or lack the end.
    for (const char* bad : {"", "FORWARD TRUE END_OF_CAMERA_CURRENT", "CAMERA_CURRENT FOO END_OF_CAMERA_CURRENT",
                            "CAMERA_CURRENT CURRENT_TICK 5"}) {
        SCOPED_TRACE(bad);
        SceneCamera camera2;
        EXPECT_EQ(Read(camera2, bad, true), -1);
    }
}

TEST(SceneCamera, FieldOfViewAndProjectionCache)
{
    SceneCamera camera;
    camera.SetViewport(0, 0, 200, 100);
    // A new camera starts out changed, so the flag is cleared to see what SetFov does to it.
    camera.SetChanged(false);
    camera.SetFov(53.0f);   // the stored value: only the cache goes
    EXPECT_FALSE(camera.IsChanged());
    EXPECT_FLOAT_EQ(camera.GetFov(), 53.0f);
    camera.SetFov(90.0f);
    EXPECT_TRUE(camera.IsChanged());
    // The getter does not echo the setter here: 90 reads back as 45, while 53 reads back as 53.
    EXPECT_FLOAT_EQ(camera.GetFov(), 45.0f);
    camera.Reset();
    EXPECT_FLOAT_EQ(camera.GetFov(), 53.0f);
}

TEST(SceneCamera, UnknownCommandsAnswerCodeMinusOne)
{
    // The number sent is one above the code noted beside it. The answer is true in all three
    // calls, so true does not mean that something happened.
    SceneCamera camera;
    EXPECT_TRUE(camera.SendCommand(0));      // -1
    EXPECT_TRUE(camera.SendCommand(38));     // 37
    EXPECT_TRUE(camera.SendCommand(SceneCamera::CMD_PAN_BY));   // handled, nothing happens
}

TEST(FrustumSupplier, CornersLieOnTheNearAndFarPlanesInOrder)
{
    FrustumSupplier view;
    ViewVolume& v = view.GetFrustum();
    v.origin.Set(10, 20, 30);
    v.direction.Set(0, 1, 0);
    v.side.Set(1, 0, 0);
    v.up.Set(0, 0, 1);
    v.nearDistance = 2;
    v.farDistance = 8;
    v.rBound = 1;
    v.uBound = 0.5f;
    // Set by hand to farDistance / nearDistance, 8 / 2 = 4. The half-widths grow from 1 and 0.5 to
    // 4 and 2, so on the far plane x runs from 6 to 14 and z from 28 to 32.
    v.dRatio = 4;
    Vector3 corners[8];
    // Filled with a value far from the expected ones, so a corner left unwritten fails.
    for (Vector3& c : corners)
        c.Set(-1e9f, -1e9f, -1e9f);
    view.GetCorners(corners);
    // Near (-A,-B), (-A,+B), (+A,+B), (+A,-B), then the far plane four times as wide.
    const float expected[8][3] = {{9, 22, 29.5f}, {9, 22, 30.5f}, {11, 22, 30.5f}, {11, 22, 29.5f},
                                  {6, 28, 28},    {6, 28, 32},    {14, 28, 32},    {14, 28, 28}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(corners[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(corners[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(corners[i].z, expected[i][2]);
    }
}
