#include "game/globe/geosphere/LaputaController.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Ticks every step milliseconds from the controller's last tick until it lands or the limit passes;
// the time of the tick that landed, or -1.
int FlyUntilLanded(LaputaController& laputa, int step, int limit)
{
    for (int now = laputa.lastTickCount + step; now <= limit; now += step) {
        laputa.Tick(now);
        if (!laputa.isFlying)
            return now;
    }
    return -1;
}
}   // namespace

TEST(LaputaController, StartsAtHomeAndRests)
{
    LaputaController laputa;
    EXPECT_EQ(laputa.gpPos.longitude, 0.0f);
    laputa.ResetToStart();
    EXPECT_EQ(laputa.gpPos.longitude, 8.45f);
    EXPECT_EQ(laputa.gpPos.latitude, 45.53f);
    EXPECT_EQ(laputa.gpDesiredPos.latitude, 45.53f);
    laputa.Tick(5000);
    EXPECT_FALSE(laputa.isFlying);
    EXPECT_EQ(laputa.lastTickCount, 5000);
    EXPECT_EQ(laputa.gpPos.longitude, 8.45f);
}

TEST(LaputaController, NinetyDegreesTakeEighteenSecondsOrElevenAndAQuarterFast)
{
    struct Case { bool fast; int milliseconds; };
    for (const Case c : {Case{false, 18000}, Case{true, 11250}}) {
        SCOPED_TRACE(c.milliseconds);
        LaputaController laputa;
        if (c.fast)
            laputa.SetFastSpeed();
        laputa.FlyTo(GeoPoint(90, 0));
        EXPECT_TRUE(laputa.isFlying);
        EXPECT_NEAR(laputa.axis[2], 1.0f, 1e-6);   // eastward along the equator
        laputa.Tick(0);
        EXPECT_TRUE(laputa.isFlying);   // no time passed: nothing moved
        EXPECT_EQ(laputa.gpPos.longitude, 0.0f);

        laputa.Tick(c.milliseconds / 2);
        EXPECT_NEAR(laputa.gpPos.longitude, 45.0f, 0.01f);
        EXPECT_NEAR(laputa.gpPos.latitude, 0.0f, 0.01f);
        // Landing needs the step that passes the target by more than the step before fell short
        // of it, so it comes within two ticks after the flight time.
        const int landed = FlyUntilLanded(laputa, 50, 30000);
        EXPECT_GE(landed, c.milliseconds);
        EXPECT_LE(landed, c.milliseconds + 100);
        EXPECT_TRUE(laputa.arrived);
        EXPECT_EQ(laputa.gpPos.longitude, 90.0f);   // exactly on the target
        EXPECT_EQ(laputa.gpPos.latitude, 0.0f);
    }
}

TEST(LaputaController, OvershootingStepEndsOnTheTarget)
{
    LaputaController laputa;
    laputa.gpPos = GeoPoint(10, 20);
    laputa.FlyTo(GeoPoint(-30, 50));
    laputa.Tick(1000000);   // far more than the whole flight in one step
    EXPECT_FALSE(laputa.isFlying);
    EXPECT_TRUE(laputa.arrived);
    EXPECT_EQ(laputa.gpPos.longitude, -30.0f);
    EXPECT_EQ(laputa.gpPos.latitude, 50.0f);

    // A later flight starts from there; a step short of the target keeps flying along the circle.
    laputa.FlyTo(GeoPoint(-30, 0));
    laputa.Tick(1000000 + 2000);   // 10 degrees south
    EXPECT_TRUE(laputa.isFlying);
    EXPECT_FALSE(laputa.arrived);
    EXPECT_NEAR(laputa.gpPos.longitude, -30.0f, 0.01f);
    EXPECT_NEAR(laputa.gpPos.latitude, 40.0f, 0.01f);
}

TEST(LaputaController, SamePointIsNoFlightAndTheAntipodeFlies)
{
    LaputaController laputa;
    laputa.gpPos = GeoPoint(10, 20);
    laputa.FlyTo(GeoPoint(10, 20));
    EXPECT_FALSE(laputa.isFlying);
    for (float a : laputa.axis)
        EXPECT_FALSE(std::isnan(a));

    laputa.FlyTo(GeoPoint(-170, -20));
    ASSERT_TRUE(laputa.isFlying);
    const float length = std::sqrt(laputa.axis[0] * laputa.axis[0] + laputa.axis[1] * laputa.axis[1] +
                                   laputa.axis[2] * laputa.axis[2]);
    EXPECT_NEAR(length, 1.0f, 1e-5);
    const int landed = FlyUntilLanded(laputa, 100, 60000);
    EXPECT_GE(landed, 36000);   // 180 degrees at 0.005 degrees a millisecond
    EXPECT_LE(landed, 36200);
    EXPECT_EQ(laputa.gpPos.longitude, -170.0f);
    EXPECT_EQ(laputa.gpPos.latitude, -20.0f);
}

TEST(LaputaController, TickWithAWildSavedTimeDoesNotOverflow)
{
    LaputaController laputa;
    laputa.lastTickCount = INT32_MIN;
    laputa.FlyTo(GeoPoint(40, 0));
    laputa.Tick(INT32_MAX);
    EXPECT_EQ(laputa.lastTickCount, INT32_MAX);
    EXPECT_FALSE(std::isnan(laputa.gpPos.longitude));
}

TEST(LaputaController, MatricesPlaceTheBaseOverItsPoint)
{
    LaputaController laputa;
    laputa.gpPos = GeoPoint(30, 40);
    laputa.gpDesiredPos = GeoPoint(-60, -10);
    struct Case { bool target; GeoPoint point; };
    for (const Case c : {Case{false, laputa.gpPos}, Case{true, laputa.gpDesiredPos}}) {
        Matrix4 m;
        if (c.target)
            laputa.GetTargetMatrix(m);
        else
            laputa.GetPositionMatrix(m);
        Matrix4 expected;
        expected.SetIdentity();
        expected.RotateDeg(c.point.longitude - 90.0f, Vector3(0, 0, 1));
        expected.RotateDeg(c.point.latitude - 90.0f, Vector3(1, 0, 0));
        EXPECT_TRUE(m.Equals(expected, 1e-6f));
        // The model's up axis ends up pointing at the globe point.
        Vector3 up(0, 0, 1);
        m.RotateVector(up);
        const double lon = c.point.longitude * M_PI / 180, lat = c.point.latitude * M_PI / 180;
        EXPECT_NEAR(up.x, std::cos(lat) * std::cos(lon), 1e-5);
        EXPECT_NEAR(up.y, std::cos(lat) * std::sin(lon), 1e-5);
        EXPECT_NEAR(up.z, std::sin(lat), 1e-5);
    }
}
