/*
 * Checks conversion between degrees and spherical angles, great-circle distance, the two tolerant
 * comparisons, and the point list that shares nearby points. Angles are in radians, the azimuth
 * running from -pi to pi and the polar angle from 0 at latitude 90, so the equator lies at half
 * pi.
 */
#include "game/globe/geosphere/GeoPoint.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GeoPoint, SphericalFormRoundTrips)
{
    struct Case { float lon, lat, azimuth, polar; };
    const Case cases[] = {
        {0, 0, 0, 1.5707964f},
        {90, 45, 1.5707963f, 0.7853982f},
        {-120, -30, -2.0943952f, 2.0943952f},
        {180, 90, 3.1415927f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon);
        float r = 0, azimuth = 0, polar = 0;
        GeoPoint(c.lon, c.lat).ToSpherical(r, azimuth, polar);
        EXPECT_EQ(r, 1.0f);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5);
        EXPECT_NEAR(polar, c.polar, 1e-5);
        // The computed angles are fed back, not the table's, so both directions are tested as a
        // pair. An error of 1e-5 radians is about 0.0006 degrees, which the 1e-3 below still
        // admits.
        const GeoPoint back = GeoPoint::FromSpherical(azimuth, polar);
        EXPECT_NEAR(back.longitude, c.lon, 1e-3);
        EXPECT_NEAR(back.latitude, c.lat, 1e-3);
    }
}

TEST(GeoPoint, FromSphericalWrapsLongitudesPast180)
{
    // 270 degrees of azimuth is 90 degrees west.
    const GeoPoint p = GeoPoint::FromSpherical(4.712389f, 1.5707964f);
    EXPECT_NEAR(p.longitude, -90.0f, 1e-3);
    EXPECT_NEAR(p.latitude, 0.0f, 1e-3);
}

TEST(GeoPoint, GreatCircleDistanceInDegrees)
{
    struct Case { GeoPoint a, b; float degrees; };
    const Case cases[] = {
        {{0, 0}, {90, 0}, 90},
        {{0, 0}, {0, 90}, 90},
        {{10, 20}, {10, 20}, 0},          // equal points: no NaN from rounding
        {{0, 0}, {180, 0}, 180},          // antipodes
        {{-170, 0}, {170, 0}, 20},        // across the date line
        {{0, 60}, {180, 60}, 60},         // over the pole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float d = c.a.DistanceTo(c.b);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_NEAR(d, c.degrees, 0.01);
    }
}

TEST(GeoPoint, NearAndCoarseEquality)
{
    const GeoPoint p(10, 20);
    // Offsets of 0.009 and 0.008 degrees pass together, while 0.02 on either axis alone is enough
    // to fail.
    EXPECT_TRUE(p.NearEquals({10.009f, 19.992f}));
    EXPECT_FALSE(p.NearEquals({10.02f, 20}));
    EXPECT_FALSE(p.NearEquals({10, 20.02f}));
    // A difference of exactly one degree on both axes still counts as equal.
    EXPECT_TRUE(p.CoarseEquals({11, 19}));
    EXPECT_FALSE(p.CoarseEquals({11.1f, 20}));
}

TEST(CGeoPointsList, AddUniqueReusesAPointWithinAHundredthOfADegree)
{
    CGeoPointsList points;
    EXPECT_EQ(points.AddUnique(10, 20), 0);
    EXPECT_EQ(points.AddUnique(30, -5), 1);
    EXPECT_EQ(points.AddUnique(10.005f, 19.999f), 0);
    // 0.02 degrees from point 1 is too far to share it, so the list grows and index 2 comes back.
    EXPECT_EQ(points.AddUnique(30.02f, -5), 2);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].longitude, 10.0f);   // the stored point is kept as it was
    ASSERT_NE(points.Get(2), nullptr);
    EXPECT_EQ(points.Get(2)->longitude, 30.02f);
    EXPECT_EQ(points.Get(3), nullptr);
    EXPECT_EQ(points.Get(-1), nullptr);
}
