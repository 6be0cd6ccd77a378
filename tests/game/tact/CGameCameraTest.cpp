// The game camera and its minimap and test variants without a scene: limits, auto-move, history,
// slow mode, vertical following, and the actions of the engine camera that reach them.

#include "game/tact/scene/CGameCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Drives the cameras directly through numbered commands, setters and Update, and reads the state
// back after each step. The fixture supplies a camera with its limits already set, and Place then
// gives it a known view. Positions are stored negated: a camera at (-5000, -5000, 1000) looks at
// the world point (5000, 5000, -1000). A zoom or a setter may pass a limit for a moment and the
// next Update brings it back, so those checks come after one.
bool Same(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Compares without tolerance. Negating a bound of 0 gives -0, which still equals the expected 0.
#define EXPECT_VEC(a, b) EXPECT_PRED2(Same, a, b)

AABBox Box(const Vector3& min, const Vector3& max)
{
    AABBox box;
    box.min = min;
    box.max = max;
    return box;
}

// A game camera over a 10,000-unit square from -5000 to 5000, ground at 0.
struct GameCameraFixture : testing::Test
{
    void SetUp() override { camera.SetLimits(Box(Vector3(-5000, -5000, -1000), Vector3(5000, 5000, 1000))); }

    // Sets the view without adding to the history: the reset view, two calls of this and two of
    // PushHistory make 3 records, not 5.
    void Place(const Vector3& position, const Vector3& angles, float distance)
    {
        camera.SetPosition(position);
        camera.SetAngles(angles);
        camera.SetDistance(distance);
    }
    Vector3 Angles() const
    {
        float a[4];
        camera.GetAngles(a);
        return Vector3(a[0], a[1], a[2]);
    }

    CGameCamera camera;
};

TEST_F(GameCameraFixture, LimitsAreTheNegatedBoxAndTheResetViewStartsAHistory)
{
    EXPECT_VEC(camera.GetLowerLimits(), Vector3(-5000, -5000, -1000));
    EXPECT_VEC(camera.GetUpperLimits(), Vector3(5000, 5000, 1000));
    EXPECT_FLOAT_EQ(camera.GetDistance(), 1600.0f);
    EXPECT_EQ(camera.GetHistorySize(), 1);
    EXPECT_EQ(camera.GetHistoryCursor(), -1);
    // The look-at point starts at the greatest x and y and the smallest z of the world box.
    EXPECT_VEC(camera.GetPosition(), Vector3(-5000, -5000, 1000));

    CGameCamera shifted;
    shifted.SetLimits(Box(Vector3(100, 200, 0), Vector3(300, 700, 50)));
    // Negation swaps the ends: the greatest x, 300, becomes the lower limit -300 and the smallest,
    // 100, the upper limit -100. The fixture's symmetric box could not tell a negated box from a
    // plain one.
    EXPECT_VEC(shifted.GetLowerLimits(), Vector3(-300, -700, -50));
    EXPECT_VEC(shifted.GetUpperLimits(), Vector3(-100, -200, 0));
}

TEST_F(GameCameraFixture, AZoomPastTheLimitsIsUndoneAtTheNextUpdate)
{
    camera.SendCommand(34);   // normal speeds: zoom 110 per unit
    // The command takes its amount as an int, so the float's bits are copied unchanged; a plain
    // conversion would pass different bits. The negative amount moves the camera away, from 1600
    // to beyond 3000.
    camera.SendCommandValue(30, [] {
        const float amount = -100.0f;
        int word;
        std::memcpy(&word, &amount, sizeof(word));
        return word;
    }());
    EXPECT_GT(camera.GetDistance(), 3000.0f);
    camera.Update(16);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 3000.0f);
    camera.Zoom(100.0f);
    camera.Update(16);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 800.0f);
    // The pitch is kept within -70 .. -20 too.
    camera.SetAngles(Vector3(-5, 0, 0));
    // No time passes, so the pitch goes from -5 to -20 by the limit alone and not by a turn.
    camera.Update(0);
    EXPECT_FLOAT_EQ(Angles().x, -20.0f);
}

TEST_F(GameCameraFixture, MovingToTheCurrentViewAddsNoHistory)
{
    Place(Vector3(100, 100, 0), Vector3(-45, 0, 30), 1600);
    const int before = camera.GetHistorySize();
    // Position and angles equal the current view, so nothing is recorded or started. The next call
    // differs by 800 in x alone, which is enough for both.
    camera.MoveTo(Vector3(100, 100, 0), Vector3(-45, 0, 30));
    EXPECT_EQ(camera.GetHistorySize(), before);
    EXPECT_FALSE(camera.IsAutoMoving());
    camera.MoveTo(Vector3(900, 100, 0), Vector3(-45, 0, 30));
    EXPECT_EQ(camera.GetHistorySize(), before + 1);
    EXPECT_TRUE(camera.IsAutoMoving());
    EXPECT_VEC(camera.GetTargetPoint(), Vector3(900, 100, 0));
}

TEST_F(GameCameraFixture, HistoryBackGoesLastSecondFirstAndWraps)
{
    // Three records: the reset view (A) and two more views B and C.
    Place(Vector3(1000, 0, 0), Vector3(-45, 0, 0), 1600);
    camera.PushHistory();
    Place(Vector3(2000, 0, 0), Vector3(-45, 0, 0), 1600);
    camera.PushHistory();
    ASSERT_EQ(camera.GetHistorySize(), 3);
    // The cursor starts at -1 and goes 2, 1, 0, then wraps to 2. The third value is read from
    // record 0 because the reset view comes from the limits. The first step leads to the view the
    // camera already has and still counts as an auto-move.
    const float expected[] = {2000, 1000, camera.GetHistory(0).position.x, 2000};
    for (float x : expected) {
        camera.SendCommand(35);
        EXPECT_FLOAT_EQ(camera.GetTargetPoint().x, x);
        EXPECT_TRUE(camera.IsAutoMoving());
    }
    EXPECT_EQ(camera.GetHistoryCursor(), 2);
}

TEST_F(GameCameraFixture, ATurnKeyStopsAnAutoMoveAndRestartsTheHistoryAtTheEnd)
{
    Place(Vector3(0, 0, 0), Vector3(-45, 0, 0), 1600);
    camera.PushHistory();
    Place(Vector3(1000, 0, 0), Vector3(-45, 0, 0), 1600);
    camera.PushHistory();
    camera.SendCommand(35);
    camera.SendCommand(35);
    ASSERT_EQ(camera.GetHistoryCursor(), 1);
    // The auto-move survives an update, so it is the turn command below that ends it.
    camera.Update(16);
    EXPECT_TRUE(camera.IsAutoMoving());
    camera.SendCommand(9);   // turn left
    EXPECT_FALSE(camera.IsAutoMoving());
    EXPECT_EQ(camera.GetHistoryCursor(), -1);
    EXPECT_VEC(camera.GetMoveVelocity(), Vector3(0, 0, 0));
    // From -1 a step back starts at the last record again instead of going on from 1 to 0.
    camera.SendCommand(35);
    EXPECT_EQ(camera.GetHistoryCursor(), camera.GetHistorySize() - 1);
}

TEST_F(GameCameraFixture, AnAutoMoveArrivesAndEnds)
{
    Place(Vector3(0, 0, 0), Vector3(-45, 0, 0), 1600);
    camera.MoveTo(Vector3(1500, -800, 0), Vector3(-30, 0, 40));
    // Bounded, so a camera that never arrives fails the check below instead of looping forever.
    for (int frame = 0; frame < 600 && camera.IsAutoMoving(); ++frame)
        camera.Update(16);
    EXPECT_FALSE(camera.IsAutoMoving());
    const Vector3 p = camera.GetPosition();
    EXPECT_LT(std::hypot(p.x - 1500.0f, p.y + 800.0f), 100.0f);
    // Angles stop steering within 4 whole degrees of the target.
    EXPECT_NEAR(Angles().x, -30.0f, 5.0f);
    EXPECT_NEAR(Angles().z, 40.0f, 5.0f);
}

TEST_F(GameCameraFixture, SlowModeOnAndOffLeavesTheNormalSpeedsAndTheVelocity)
{
    // On and off once, so that the velocities below start from the normal speeds.
    camera.SendCommand(33);
    camera.SendCommand(34);
    EXPECT_FLOAT_EQ(camera.GetMoveSpeedOwn(), 1800.0f);
    camera.SendCommand(20);
    camera.SendCommand(9);
    const Vector3 move = camera.GetMoveVelocity();
    const Vector3 turn = camera.GetTurnVelocity();
    EXPECT_FLOAT_EQ(move.x, 1800.0f);
    EXPECT_FLOAT_EQ(turn.z, 140.0f);
    // The speeds shrink by different factors: 1800 to 180 by 10, 140 to 20 by 7, 110 to 10 by 11.
    // A running velocity therefore needs the factor of its own kind, and it changes at once,
    // without an Update.
    camera.SendCommand(33);
    EXPECT_FLOAT_EQ(camera.GetMoveSpeedOwn(), 180.0f);
    EXPECT_FLOAT_EQ(camera.GetTurnSpeedOwn(), 20.0f);
    EXPECT_FLOAT_EQ(camera.GetZoomSpeedOwn(), 10.0f);
    EXPECT_NEAR(camera.GetMoveVelocity().x, 180.0f, 0.01f);
    EXPECT_NEAR(camera.GetTurnVelocity().z, 20.0f, 0.01f);
    camera.SendCommand(34);
    EXPECT_FLOAT_EQ(camera.GetMoveSpeedOwn(), 1800.0f);
    EXPECT_FLOAT_EQ(camera.GetTurnSpeedOwn(), 140.0f);
    EXPECT_FLOAT_EQ(camera.GetZoomSpeedOwn(), 110.0f);
    EXPECT_NEAR(camera.GetMoveVelocity().x, move.x, 0.01f);
    EXPECT_NEAR(camera.GetTurnVelocity().z, turn.z, 0.01f);
}

TEST_F(GameCameraFixture, GroundWithin50OfTheLookAtPointMovesNothingVertically)
{
    const struct
    {
        float ground;
        bool moves;
    } cases[] = {{50.0f, false}, {-50.0f, false}, {0.0f, false}, {400.0f, true}, {-400.0f, true}};
    for (const auto& c : cases) {
        // Each case starts from the same view again, since an earlier one may have moved the
        // camera.
        Place(Vector3(0, 0, 0), Vector3(-45, 0, 0), 1600);
        camera.SetIdle(false);
        camera.SetVerticalState(7);
        camera.SetGround(Vector3(0, 0, c.ground));
        camera.Update(100);
        EXPECT_EQ(camera.GetVerticalSpeed() != 0.0f, c.moves) << c.ground;
        EXPECT_EQ(!Same(camera.GetPosition(), Vector3(0, 0, 0)), c.moves) << c.ground;
    }
}

TEST_F(GameCameraFixture, AVerticalMoveBringsTheLookAtPointTowardTheGround)
{
    Place(Vector3(0, 0, 0), Vector3(-45, 0, 0), 1600);
    camera.SetIdle(false);
    camera.SetVerticalState(7);
    // The look-at height is -position.z, so the distance starts at |0 - 400| = 400. Comparing
    // distances catches a move in the wrong direction, which the previous test would let pass.
    const float before = std::fabs(-camera.GetPosition().z - 400.0f);
    camera.SetGround(Vector3(0, 0, 400));
    camera.Update(100);
    const float after = std::fabs(-camera.GetPosition().z - 400.0f);
    EXPECT_LT(after, before);
}

TEST_F(GameCameraFixture, JumpToPlacesAtOnceAndIdles)
{
    // No Update follows, so the call itself must set the position.
    camera.JumpTo(Vector3(-300, 400, -20));
    EXPECT_VEC(camera.GetPosition(), Vector3(-300, 400, -20));
    EXPECT_TRUE(camera.IsIdle());
    EXPECT_EQ(camera.GetVerticalState(), 7);
}

TEST(MinimapCameras, ThePlanCameraCannotLeaveTheBoxAndTheOrbitStaysAtTheCentre)
{
    CMinimapPlanCamera plan;
    plan.SetLimits(Box(Vector3(-1000, -1000, 0), Vector3(1000, 1000, 500)));
    EXPECT_FALSE(plan.IsPerspective());
    EXPECT_FLOAT_EQ(plan.GetDistance(), 21000.0f);
    plan.SetPosition(Vector3(990, 0, 100));
    plan.SendCommand(20);   // move along x at the controller's speed
    plan.Update(1000);
    // The step past the limit is dropped whole: x stays at 990 and is not pinned to 1000.
    EXPECT_EQ(plan.GetPosition().x, 990.0f);
    plan.Zoom(1000.0f);
    plan.Update(0);
    EXPECT_FLOAT_EQ(plan.GetDistance(), 12000.0f);

    CMinimapOrbitCamera orbit;
    AABBox centre;
    // A box without size makes both limits the same point, which leaves the orbit no room to move.
    centre.min = centre.max = Vector3(200, 300, 0);
    orbit.SetLimits(centre);
    EXPECT_VEC(orbit.GetPosition(), Vector3(-200, -300, 0));
    EXPECT_FLOAT_EQ(orbit.GetZoomSpeedOwn(), 2200.0f);
    orbit.SendCommand(33);
    EXPECT_FLOAT_EQ(orbit.GetZoomSpeedOwn(), 220.0f);
    EXPECT_FLOAT_EQ(orbit.GetMoveSpeedOwn(), 0.0f);
    // A move is taken back from the centre in its own frame; the next update centres again.
    orbit.SetMoveVelocity(Vector3(500, 0, 0));
    orbit.Update(1000);
    // With the velocity cleared, only the centring can change the position in the next update.
    orbit.SetMoveVelocity(Vector3(0, 0, 0));
    orbit.Update(16);
    EXPECT_VEC(orbit.GetPosition(), Vector3(-200, -300, 0));
    orbit.Zoom(-100.0f);
    orbit.Update(0);
    EXPECT_FLOAT_EQ(orbit.GetDistance(), 30000.0f);
}

TEST(TestCamera, SteeringAtZeroSpeedLeavesTheVectorZero)
{
    CTestCamera camera;
    // Starts non-zero, so a call that returned without writing the vector would be noticed.
    Vector3 vector(5, 5, 5);
    camera.SteerTowards(100.0f, Vector3(0, 0, 0), Vector3(500, 0, 0), vector);
    EXPECT_VEC(vector, Vector3(0, 0, 0));
    camera.SetMoveVelocity(Vector3(100, 0, 0));
    camera.SteerTowards(300.0f, Vector3(0, 0, 0), Vector3(500, 0, 0), vector);
    EXPECT_NEAR(std::sqrt(vector.x * vector.x + vector.y * vector.y), 1500.0f, 1.0f);
}

}   // namespace
