/*
 * Tests the geometry steps of Shape2D on outlines built by hand, with no loader involved. The
 * helpers fill polygons and objects, and the tests put them into the shape's object list, run the
 * steps and read the results back from that same list. The order of calls matters: outlines are
 * oriented, then holes are joined, then the area is cut into convex pieces. Coverage is checked by
 * comparing the pieces' total area with the merged outline's.
 */
#include "libvorrel/render/shapes/Shape2D.h"

#include "tests/libvorrel/render/Shape2DTestAreas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Takes alternating x and y, so eight floats give a count of 4. The merged outline starts as a
// copy, so tests that never call JoinHoles still have points in it.
Shape2DPolygon MakePolygon(const std::vector<float>& xy, const std::vector<std::vector<float>>& holes = {})
{
    Shape2DPolygon polygon;
    polygon.vertices = xy;
    polygon.count = static_cast<int>(xy.size() / 2);
    polygon.merged = xy;
    polygon.mergedCount = polygon.count;
    for (const std::vector<float>& h : holes) {
        Shape2DHole hole;
        hole.vertices = h;
        hole.count = static_cast<int>(h.size() / 2);
        polygon.holes.push_back(hole);
    }
    return polygon;
}

Shape2DObject MakeObject(const std::vector<Shape2DPolygon>& polygons, bool open = false)
{
    Shape2DObject object;
    object.open = open;
    object.polygons = polygons;
    return object;
}

// Measures the points in order as one closed ring. This also works after joining: the bridge to a
// hole is walked once each way and cancels out.
double OutlineArea(const std::vector<float>& xy)
{
    std::vector<int> all(xy.size() / 2);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    return Area(xy, all);
}

// Fans every convex piece into triangles: each must turn left, and together they must cover the
// outline's area exactly once.
void ExpectTessellationCovers(const Shape2D& shape, const Shape2DPolygon& polygon, double expectedArea)
{
    ASSERT_FALSE(polygon.pieces.empty());
    // Relative tolerance above an area of 1, absolute below: 9.6e-5 for 96.
    EXPECT_NEAR(PiecesArea(shape, polygon), expectedArea, 1e-6 * std::max(1.0, expectedArea));
}
}

TEST(Shape2D, ClosedOutlinesTurnCounterClockwiseAndHolesClockwise)
{
    const std::vector<float> clockwise = {0, 0, 0, 10, 10, 10, 10, 0};
    const std::vector<float> counterClockwiseHole = {2, 2, 4, 2, 4, 4, 2, 4};
    Shape2D shape;
    shape.GetObjects().push_back(MakeObject({MakePolygon(clockwise, {counterClockwiseHole})}));
    shape.GetObjects().push_back(MakeObject({MakePolygon(clockwise)}, true));
    shape.GetObjects()[0].polygons[0].colours = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    shape.OrientOutlines();

    const Shape2DPolygon& closed = shape.GetObjects()[0].polygons[0];
    EXPECT_EQ(closed.vertices, (std::vector<float>{10, 0, 10, 10, 0, 10, 0, 0}));
    EXPECT_EQ(closed.colours[0], 1.0f);   // the colours follow their vertices
    EXPECT_EQ(closed.colours[12], 1.0f);
    // The check that proves the move: float 13 was 1 in the white last vertex, and is now the 0 of
    // the red first vertex.
    EXPECT_EQ(closed.colours[13], 0.0f);
    EXPECT_EQ(closed.holes[0].vertices, (std::vector<float>{2, 4, 4, 4, 4, 2, 2, 2}));
    EXPECT_EQ(shape.GetObjects()[1].polygons[0].vertices, clockwise);
}

TEST(Shape2D, HolesInsideJoinAndHolesReachingOutsideStay)
{
    Shape2D shape;
    const std::vector<float> outline = {0, 0, 10, 0, 10, 10, 0, 10};
    const std::vector<float> inside = {4, 4, 4, 6, 6, 6, 6, 4};
    const std::vector<float> crossing = {8, 8, 8, 12, 9, 12, 9, 8};
    shape.GetObjects().push_back(MakeObject({MakePolygon(outline, {inside, crossing})}));
    shape.OrientOutlines();
    shape.JoinHoles();
    const Shape2DPolygon& polygon = shape.GetObjects()[0].polygons[0];
    // Ten points: outline vertex 0, the four of the hole, the hole's first again, outline vertex 0
    // again, then the other three. The bridge costs two repeats.
    EXPECT_EQ(polygon.mergedCount, 4 + 4 + 2);
    ASSERT_EQ(polygon.holes.size(), 1u);
    EXPECT_EQ(polygon.holes[0].vertices[0], 8.0f);
    // The joined outline starts with outline vertex 0 and the hole vertex it was bridged to, and
    // comes back to outline vertex 0 after the hole.
    EXPECT_EQ(polygon.merged[0], 0.0f);
    EXPECT_EQ(polygon.merged[2], 4.0f);
    EXPECT_EQ(polygon.merged[3], 4.0f);
    EXPECT_EQ(polygon.merged[2 * 5], 4.0f);
    EXPECT_EQ(polygon.merged[2 * 5 + 1], 4.0f);
    EXPECT_EQ(polygon.merged[2 * 6], 0.0f);
    EXPECT_EQ(polygon.merged[2 * 6 + 1], 0.0f);
    // The area between outline and joined hole is the outline's less the hole's.
    EXPECT_NEAR(OutlineArea(polygon.merged), 100.0 - 4.0, 1e-9);
    EXPECT_FALSE(shape.ContainsPoint(0, 5, 5));
    EXPECT_TRUE(shape.ContainsPoint(0, 1, 5));
}

TEST(Shape2D, ContainsPointAlsoTriesTheLongitudeRoundTheWorld)
{
    Shape2D shape;
    shape.GetObjects().push_back(MakeObject({MakePolygon({170, -10, 190, -10, 190, 10, 170, 10})}));
    // Outside 170 to 190 as given, but inside as -175 + 360 = 185. Below, -165 fails both ways,
    // since it becomes 195.
    EXPECT_TRUE(shape.ContainsPoint(0, -175, 0));
    EXPECT_TRUE(shape.ContainsPoint(0, 175, 0));
    EXPECT_FALSE(shape.ContainsPoint(0, -165, 0));
    EXPECT_FALSE(shape.ContainsPoint(0, 175, 11));
    EXPECT_FALSE(shape.ContainsPoint(3, 175, 0));
}

TEST(Shape2D, ConvexPiecesTessellateConcaveAreas)
{
    struct Case { const char* name; std::vector<float> outline; };
    const Case cases[] = {
        {"square", {0, 0, 4, 0, 4, 4, 0, 4}},
        {"L", {0, 0, 6, 0, 6, 2, 2, 2, 2, 6, 0, 6}},
        {"comb", {0, 0, 10, 0, 10, 6, 8, 6, 8, 2, 6, 2, 6, 6, 4, 6, 4, 2, 2, 2, 2, 6, 0, 6}},
        {"star", {0, -5, 1.2f, -1.5f, 5, -1.5f, 2, 1, 3, 5, 0, 2.5f, -3, 5, -2, 1, -5, -1.5f, -1.2f, -1.5f}},
        {"coast", {-10, -8, -4, -9, 3, -7, 9, -8, 12, -2, 7, 0, 11, 5, 4, 9, 0, 3, -3, 8, -9, 6, -6, 1, -12, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape2D shape;
        shape.GetObjects().push_back(MakeObject({MakePolygon(c.outline)}));
        shape.OrientOutlines();
        shape.JoinHoles();
        shape.ProjectToSphere(100.0f);   // the corners are tested on the sphere
        const Shape2DPolygon& polygon = shape.GetObjects()[0].polygons[0];
        ExpectTessellationCovers(shape, polygon, OutlineArea(polygon.merged));

        Shape2D flat;   // and in the plane
        flat.GetObjects().push_back(MakeObject({MakePolygon(c.outline)}));
        flat.OrientOutlines();
        flat.JoinHoles();
        flat.DecomposeConvex();
        // The expected area comes from the spherical shape's merged outline, which was joined from
        // the same points. For the comb it is 60 - 2 * 8 = 44.
        ExpectTessellationCovers(flat, flat.GetObjects()[0].polygons[0], OutlineArea(polygon.merged));
    }
}

TEST(Shape2D, ConvexPiecesTessellateAnAreaWithAJoinedHole)
{
    Shape2D shape;
    shape.GetObjects().push_back(
        MakeObject({MakePolygon({0, 0, 10, 0, 10, 10, 0, 10}, {{4, 4, 6, 4, 6, 6, 4, 6}})}));
    // The hole is given counter-clockwise and has to be turned before joining; 10 * 10 - 2 * 2
    // leaves 96.
    shape.OrientOutlines();
    shape.JoinHoles();
    shape.DecomposeConvex();
    ExpectTessellationCovers(shape, shape.GetObjects()[0].polygons[0], 96.0);
}

TEST(Shape2D, EdgeListsShareEqualPoints)
{
    Shape2D shape;
    shape.GetObjects().push_back(MakeObject({MakePolygon({0, 0, 1, 0, 1, 1}), MakePolygon({1, 1, 2, 1, 2, 2})}));
    shape.GetObjects().push_back(MakeObject({MakePolygon({5, 5, 6, 5, 7, 5})}, true));
    Shape2DEdgeList edges;
    shape.BuildEdgeList(edges);
    EXPECT_EQ(edges.vertexCount, 8);   // (1, 1) is shared
    // A closed polygon has as many edges as points, an open line one fewer. Edges are index pairs,
    // so edge 2 sits at 4 and 5, edge 3 from 6.
    EXPECT_EQ(edges.edgeCount, 3 + 3 + 2);
    EXPECT_EQ(edges.edges[4], 2);      // closing edge (last, first) of the first triangle
    EXPECT_EQ(edges.edges[5], 0);
    EXPECT_EQ(edges.edges[6], 2);      // the second triangle starts at the shared point
}

TEST(Shape2D, GeographicMappingAndWrapping)
{
    Shape2D shape;
    shape.GetObjects().push_back(MakeObject({MakePolygon({0, 0, 1000, 500, 750, 250})}));
    // Nothing was loaded, so the sheet's size is written through the const accessor: index 1 is
    // the largest x, index 3 the largest y.
    const_cast<float*>(shape.GetBoundingBox())[1] = 1000;
    const_cast<float*>(shape.GetBoundingBox())[3] = 500;
    shape.MapToGeo();
    const Shape2DPolygon& polygon = shape.GetObjects()[0].polygons[0];
    // Longitude is x * 360 / 1000 - 180, latitude y * 180 / 500 - 90, so (750, 250) becomes (90,
    // 0).
    EXPECT_EQ(polygon.merged, (std::vector<float>{-180, -90, 180, 90, 90, 0}));
    EXPECT_EQ(polygon.vertices, polygon.merged);
    shape.WrapLongitudes();
    EXPECT_EQ(polygon.merged[0], 180.0f);
    EXPECT_EQ(polygon.merged[2], 180.0f);
    // With -180 moved to 180 the longitudes are 180, 180 and 90, so the width drops from 360 to
    // 90.
    EXPECT_EQ(shape.GetObjectMinX(0), 90.0f);
    EXPECT_EQ(shape.GetObjectWidth(0), 90.0f);
    // An index without an object gives a minimum beyond any longitude and no width.
    EXPECT_EQ(shape.GetObjectMinX(7), 1e9f);
    EXPECT_EQ(shape.GetObjectWidth(7), 0.0f);
}
