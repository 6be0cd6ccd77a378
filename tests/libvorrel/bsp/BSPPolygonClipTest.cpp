#include "libvorrel/bsp/BSPPolygonClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<Vector3> Square(float z = 0.0f)
{
    return {Vector3(0, 0, z), Vector3(4, 0, z), Vector3(4, 4, z), Vector3(0, 4, z)};
}

bool Holds(const std::vector<Vector3>& polygon, const Vector3& p)
{
    for (const Vector3& q : polygon)
        if (q.x == p.x && q.y == p.y && q.z == p.z)
            return true;
    return false;
}

} // namespace

TEST(BSPPolygonClip, SplitThroughTwoCornersGivesTwoTriangles)
{
    // The diagonal x = y: normal (1, -1, 0) / sqrt 2.
    const float s = 0.70710677f;
    std::vector<Vector3> front, back;
    BSPSplitPolygon(Square(), Vector3(s, -s, 0), 0.0f, front, back);
    ASSERT_EQ(front.size(), 3u);
    ASSERT_EQ(back.size(), 3u);
    for (const auto* piece : {&front, &back}) {
        EXPECT_TRUE(Holds(*piece, Vector3(0, 0, 0)));
        EXPECT_TRUE(Holds(*piece, Vector3(4, 4, 0)));
    }
    EXPECT_TRUE(Holds(front, Vector3(4, 0, 0)));
    EXPECT_TRUE(Holds(back, Vector3(0, 4, 0)));
}

TEST(BSPPolygonClip, SplitByAMissingPlaneGivesOneSideEverything)
{
    std::vector<Vector3> front, back;
    BSPSplitPolygon(Square(), Vector3(0, 0, 1), 5.0f, front, back);   // z = -5: all in front
    EXPECT_EQ(front.size(), 4u);
    EXPECT_TRUE(back.empty());
    front.clear();
    BSPSplitPolygon(Square(), Vector3(0, 0, 1), -5.0f, front, back);
    EXPECT_TRUE(front.empty());
    EXPECT_EQ(back.size(), 4u);
}

TEST(BSPPolygonClip, CutsOnAxisPlanesLieExactlyOnThem)
{
    // A slanted polygon so that plain interpolation would round off the plane.
    const std::vector<Vector3> polygon = {Vector3(0.1f, 0.3f, 0.7f), Vector3(3.3f, 0.9f, 1.1f),
                                          Vector3(3.7f, 2.9f, 0.2f), Vector3(0.3f, 3.1f, 1.9f)};
    struct Case { Vector3 n; float d; };
    const Case cases[] = {{Vector3(1, 0, 0), -2.0f}, {Vector3(-1, 0, 0), 2.0f}};
    for (const Case& c : cases) {
        std::vector<Vector3> front, back;
        BSPSplitPolygon(polygon, c.n, c.d, front, back);
        ASSERT_EQ(front.size(), 4u);
        ASSERT_EQ(back.size(), 4u);
        int onPlane = 0;
        for (const Vector3& p : front)
            if (p.x == 2.0f)
                ++onPlane;
        EXPECT_EQ(onPlane, 2);
        std::vector<Vector3> clipped = polygon;
        BSPClipPolygon(clipped, c.n, c.d);
        ASSERT_EQ(clipped.size(), 4u);
        for (const Vector3& p : clipped)
            EXPECT_TRUE(c.n.x > 0 ? p.x >= 2.0f : p.x <= 2.0f);
    }
    Vector3 cut = BSPCutPoint(Vector3(0.1f, 0, 0), Vector3(3.3f, 1, 1), 0.5f, Vector3(0, 0, -1), 0.25f);
    EXPECT_EQ(cut.z, 0.25f);
    EXPECT_EQ(cut.y, 0.5f);
}

TEST(BSPPolygonClip, PolygonOnThePlaneIsDroppedByPointClipAndKeptByDecalClip)
{
    std::vector<Vector3> points = Square(3.0f);
    BSPClipPolygon(points, Vector3(0, 0, 1), -3.0f);
    EXPECT_TRUE(points.empty());

    std::vector<BSPDecalVertex> decal;
    for (const Vector3& p : Square(3.0f))
        decal.push_back({p, Vector3(0, 0, 1), p.x, p.y});
    BSPClipDecalPolygon(decal, Vector3(0, 0, 1), -3.0f);
    EXPECT_EQ(decal.size(), 4u);
}

TEST(BSPPolygonClip, ClipKeepsTheFrontPiece)
{
    std::vector<Vector3> points = Square();
    BSPClipPolygon(points, Vector3(1, 0, 0), -1.0f);   // keep x >= 1
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(Holds(points, Vector3(1, 0, 0)));
    EXPECT_TRUE(Holds(points, Vector3(1, 4, 0)));
    EXPECT_TRUE(Holds(points, Vector3(4, 4, 0)));

    // Only a corner touches the front side: nothing strictly in front, nothing kept.
    points = Square();
    BSPClipPolygon(points, Vector3(-1, 0, 0), 0.0f);
    EXPECT_TRUE(points.empty());
}

TEST(BSPPolygonClip, DecalClipInterpolatesEveryPart)
{
    std::vector<BSPDecalVertex> decal = {
        {Vector3(0, 0, 0), Vector3(1, 0, 0), 0.0f, 0.0f},
        {Vector3(4, 0, 0), Vector3(0, 1, 0), 1.0f, 0.0f},
        {Vector3(4, 4, 0), Vector3(0, 1, 0), 1.0f, 1.0f},
        {Vector3(0, 4, 0), Vector3(1, 0, 0), 0.0f, 1.0f},
    };
    BSPClipDecalPolygon(decal, Vector3(-1, 0, 0), 2.0f);   // keep x <= 2
    ASSERT_EQ(decal.size(), 4u);
    const BSPDecalVertex& cut = decal[1];
    EXPECT_EQ(cut.position.x, 2.0f);
    EXPECT_FLOAT_EQ(cut.u, 0.5f);
    EXPECT_FLOAT_EQ(cut.normal.x, 0.70710677f);
    EXPECT_FLOAT_EQ(cut.normal.y, 0.70710677f);

    std::vector<BSPDecalVertex> behind = decal;
    BSPClipDecalPolygon(behind, Vector3(1, 0, 0), -10.0f);
    EXPECT_TRUE(behind.empty());
}

TEST(BSPPolygonClip, PlanePolygonInsideABox)
{
    // The six faces of the box -10..10, inward side in front, and at index 6 the plane itself.
    std::vector<BSPBoundingPlane> records = {
        {{Vector3(1, 0, 0), 10.0f}, {}},  {{Vector3(-1, 0, 0), 10.0f}, {}},
        {{Vector3(0, 1, 0), 10.0f}, {}},  {{Vector3(0, -1, 0), 10.0f}, {}},
        {{Vector3(0, 0, 1), 10.0f}, {}},  {{Vector3(0, 0, -1), 10.0f}, {}},
        {{Vector3(0, 0, 1), -5.0f}, {}},
    };
    std::vector<Vector3> out;
    BSPPlanePolygon(6, Vector3(0, 0, 1), -5.0f, records, out);
    ASSERT_EQ(out.size(), 4u);
    for (const Vector3& p : out) {
        EXPECT_EQ(p.z, 5.0f);
        EXPECT_EQ(std::fabs(p.x), 10.0f);
        EXPECT_EQ(std::fabs(p.y), 10.0f);
    }
    // Not skipping its own record clips the quad away: it lies on that plane.
    BSPPlanePolygon(-1, Vector3(0, 0, 1), -5.0f, records, out);
    EXPECT_TRUE(out.empty());
    // A plane outside the box gives nothing; the y- and x-dominant forms find the box too.
    BSPPlanePolygon(-1, Vector3(0, 0, 1), -50.0f, records, out);
    EXPECT_TRUE(out.empty());
    BSPPlanePolygon(-1, Vector3(0, 1, 0), 0.0f, records, out);
    EXPECT_EQ(out.size(), 4u);
    BSPPlanePolygon(-1, Vector3(1, 0, 0), 3.0f, records, out);
    ASSERT_EQ(out.size(), 4u);
    for (const Vector3& p : out)
        EXPECT_EQ(p.x, -3.0f);
}
