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

namespace {

// The plane 2x + 3y + 6z = 14 (unit normal (2, 3, 6) / 7, d = -2) and a quad that it cuts across
// two edges: A and B lie behind it, C and D in front. The cut on B-C lies 1/22 of the way from B,
// so that all three coordinates move; the cut on D-A lies 5/12 of the way from D.
const Vector3 SLANT_NORMAL(2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f);
const float SLANT_D = -2.0f;
const std::vector<Vector3> SLANT_QUAD = {Vector3(0, 0, 0), Vector3(5, 1, 0), Vector3(1, 3, 4), Vector3(0, 0, 4)};
const Vector3 CUT_BC(5.0f - 4.0f / 22.0f, 1.0f + 2.0f / 22.0f, 4.0f / 22.0f);
const Vector3 CUT_DA(0.0f, 0.0f, 4.0f - 20.0f / 12.0f);

void ExpectPoints(const std::vector<Vector3>& got, const std::vector<Vector3>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f);
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-5f);
    }
}

} // namespace

TEST(BSPPolygonClip, SlantedCutPointsLieWhereTheEdgesCrossThePlane)
{
    const Vector3& a = SLANT_QUAD[0];
    const Vector3& b = SLANT_QUAD[1];
    const Vector3& c = SLANT_QUAD[2];
    const Vector3& d = SLANT_QUAD[3];
    for (const Vector3& cut : {CUT_BC, CUT_DA})
        EXPECT_NEAR(SLANT_NORMAL.Dot(cut) + SLANT_D, 0.0f, 1e-6f);   // the expected points are on the plane

    std::vector<Vector3> front, back;
    BSPSplitPolygon(SLANT_QUAD, SLANT_NORMAL, SLANT_D, front, back);
    {
        SCOPED_TRACE("split, front");
        ExpectPoints(front, {CUT_BC, c, d, CUT_DA});
    }
    {
        SCOPED_TRACE("split, back");
        ExpectPoints(back, {a, b, CUT_BC, CUT_DA});
    }

    // The same plane the other way round gives the pieces the other way round.
    std::vector<Vector3> flippedFront, flippedBack;
    BSPSplitPolygon(SLANT_QUAD, Vector3(-SLANT_NORMAL.x, -SLANT_NORMAL.y, -SLANT_NORMAL.z), -SLANT_D, flippedFront,
                    flippedBack);
    {
        SCOPED_TRACE("flipped split, front");
        ExpectPoints(flippedFront, back);
    }

    std::vector<Vector3> clipped = SLANT_QUAD;
    BSPClipPolygon(clipped, SLANT_NORMAL, SLANT_D);
    {
        SCOPED_TRACE("clip");
        ExpectPoints(clipped, {CUT_BC, c, d, CUT_DA});
    }

    // The decal clip places its cut vertices alike and interpolates the rest at the same fraction.
    std::vector<BSPDecalVertex> decal;
    for (const Vector3& p : SLANT_QUAD)
        decal.push_back({p, Vector3(0, 0, 1), p.x / 10.0f, p.z / 10.0f});
    decal[2].normal.Set(0, 1, 0);
    decal[3].normal.Set(0, 1, 0);
    BSPClipDecalPolygon(decal, SLANT_NORMAL, SLANT_D);
    ASSERT_EQ(decal.size(), 4u);
    std::vector<Vector3> positions;
    for (const BSPDecalVertex& v : decal)
        positions.push_back(v.position);
    {
        SCOPED_TRACE("decal clip");
        ExpectPoints(positions, {CUT_BC, c, d, CUT_DA});
    }
    EXPECT_NEAR(decal[0].u, CUT_BC.x / 10.0f, 1e-6f);
    EXPECT_NEAR(decal[0].v, CUT_BC.z / 10.0f, 1e-6f);
    EXPECT_NEAR(decal[3].v, CUT_DA.z / 10.0f, 1e-6f);
    // B-C: normal (0, 0, 1) at 21/22 and (0, 1, 0) at 1/22, normalised.
    const float length = std::sqrt(21.0f * 21.0f + 1.0f);
    EXPECT_NEAR(decal[0].normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(decal[0].normal.y, 1.0f / length, 1e-5f);
    EXPECT_NEAR(decal[0].normal.z, 21.0f / length, 1e-5f);
    // D-A: (0, 1, 0) at 7/12 and (0, 0, 1) at 5/12.
    EXPECT_NEAR(decal[3].normal.y, 7.0f / std::sqrt(74.0f), 1e-5f);
    EXPECT_NEAR(decal[3].normal.z, 5.0f / std::sqrt(74.0f), 1e-5f);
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
