/*
 * Feeds object lists held as text through a TextLoader into Shape2D::Load and checks what arrives.
 * Loading does more than parse: the expected results already have closed outlines turned
 * counter-clockwise and inner holes joined. The area and track tests then map the sheet to degrees
 * and go on to pieces or edges, so values in sheet units have to be checked before MapToGeo. The
 * last test covers lists that must be refused.
 */
#include "libvorrel/render/shapes/Shape2D.h"

#include "tests/libvorrel/render/Shape2DTestAreas.h"
#include "libvorrel/core/Loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Areas of a small globe drawn on a 1000 × 500 sheet: a region with a lake, one of two islands, and
// one drawn clockwise. CR LF line ends as in our data files.
const char* const AREAS =
    "; areas of the test globe\r\n"
    "TIMESTAMP \"5-3-2026 9:7:3\"\r\n"
    "LIST_OF_2D_OBJECTS 3\r\n"
    "BOUNDING_BOX 0 0 1000 500\r\n"
    "OBJECT \"Area_North\"\r\n"
    "  TEXT_ID \"area_north\"\r\n"
    "  TYPE FILLED\r\n"
    "  CLOSED\r\n"
    "  ABSOLUTE\r\n"
    "  BORDER_COLOR 0.2 0.4 0.6\r\n"
    "  BORDER_WIDTH 2 3\r\n"
    "  VERTICES 8\r\n"
    "    500 300 560 290 600 330 640 320 650 380 580 400 540 370 510 390\r\n"
    "  END_OF_VERTICES\r\n"
    "  HOLES 1\r\n"
    "    VERTICES 4\r\n"
    "      560 340 580 340 580 360 560 360\r\n"
    "    END_OF_VERTICES\r\n"
    "  END_OF_HOLES\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"Area_Isles\"\r\n"
    "  TYPE FILLED\r\n"
    "  BACKGROUND_COLOR 0 0.5 0\r\n"
    "  BACKGROUND_COLOR_CMYK 1 0 1 0.5\r\n"
    "  TEXTURE \"textures/isles.dds\"\r\n"
    "  SHAPES_IN_TEXTURE 4 CURRENT_TEXTURE_SHAPE 2\r\n"
    "  SUBOBJECTS 2\r\n"
    "    SUBOBJECT \"west\"\r\n"
    "      VERTICES 3 100 100 150 100 120 150 END_OF_VERTICES\r\n"
    "      COLORS 3 1 0 0 1 0 1 0 1 0 0 1 1 END_OF_COLORS\r\n"
    "    END_OF_SUBOBJECT\r\n"
    "    SUBOBJECT \"east\"\r\n"
    "      VERTICES 4 200 100 260 100 260 160 200 160 END_OF_VERTICES\r\n"
    "    END_OF_SUBOBJECT\r\n"
    "  END_OF_SUBOBJECTS\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"Area_South\"\r\n"
    "  TYPE EMPTY\r\n"
    "  VERTICES 5 700 100 700 180 780 200 820 140 760 90 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

// Tracks: open lines with sharp normals, one crossing the date line of the sheet.
const char* const TRACKS =
    "LIST_OF_2D_OBJECTS 2\r\n"
    "BOUNDING_BOX 0 0 1000 500\r\n"
    "OBJECT \"Track_1\"\r\n"
    "  OPEN NORMALS_SHARP\r\n"
    "  VERTICES 4 100 250 200 260 300 250 300 250 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"Track_2\"\r\n"
    "  OPEN RELATIVE NORMALS_SMOOTH\r\n"
    "  VERTICES 3 980 100 1010 120 1040 100 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

// Returns Load's result, 0 for success and -1 for a malformed list. The loader lives only for this
// call, while the shape keeps what was read.
int LoadText(Shape2D& shape, const std::string& text)
{
    TextLoader loader(text.c_str());
    return shape.Load(loader);
}
}

TEST(Shape2DLoad, ReadsAreasShapedLikeTheGlobe)
{
    Shape2D shape;
    ASSERT_EQ(LoadText(shape, AREAS), 0);
    EXPECT_EQ(shape.GetTimestamp(), "5-3-2026 9:7:3");
    ASSERT_EQ(shape.GetObjects().size(), 3u);
    // The file gives 0 0 1000 500 as two corners, but the largest x is found at index 1 and the
    // largest y at 3.
    EXPECT_EQ(shape.GetBoundingBox()[1], 1000.0f);
    EXPECT_EQ(shape.GetBoundingBox()[3], 500.0f);

    // A reference into the shape's own list, not a copy: after MapToGeo below, the same name shows
    // degrees instead of sheet units.
    const Shape2DObject& north = shape.GetObjects()[0];
    EXPECT_TRUE(north.filled);
    EXPECT_EQ(north.textId, "area_north");
    EXPECT_EQ(north.borderWidth[1], 3.0f);
    EXPECT_EQ(north.backgroundColour[2], 0.6f);   // taken from the border colour
    ASSERT_EQ(north.polygons.size(), 1u);
    EXPECT_TRUE(north.polygons[0].holes.empty());         // the lake is joined
    ASSERT_EQ(north.polygons[0].joinedHoles.size(), 1u);  // and kept as read
    EXPECT_EQ(north.polygons[0].joinedHoles[0].count, 4);
    EXPECT_EQ(north.polygons[0].joinedHoles[0].vertices[0], 560.0f);
    // The two extra points are the ends of the bridge between outline and lake, each visited
    // twice.
    EXPECT_EQ(north.polygons[0].mergedCount, 8 + 4 + 2);

    const Shape2DObject& isles = shape.GetObjects()[1];
    EXPECT_EQ(isles.texture, "textures/isles.dds");
    EXPECT_EQ(isles.shapesInTexture, 4);
    EXPECT_EQ(isles.currentTextureShape, 2);
    EXPECT_EQ(isles.backgroundColour[1], 0.5f);
    ASSERT_EQ(isles.polygons.size(), 2u);
    // Four floats for each of the three vertices. The count has to match the vertices, or loading
    // fails, as the malformed cases show.
    EXPECT_EQ(isles.polygons[0].colours.size(), 12u);

    // Drawn clockwise, stored counter-clockwise.
    const Shape2DPolygon& south = shape.GetObjects()[2].polygons[0];
    // The last point in the file, (760, 90), comes first once the order is reversed. Area is
    // signed, so a positive result below confirms the turn.
    EXPECT_EQ(south.vertices[0], 760.0f);
    EXPECT_GT(Area(south.vertices, {0, 1, 2, 3, 4}), 0.0);

    // On the globe: each area's convex pieces cover it exactly once.
    shape.MapToGeo();
    EXPECT_FLOAT_EQ(north.polygons[0].merged[0], 0.0f);   // x 500 of 1000 is longitude 0
    EXPECT_FLOAT_EQ(north.polygons[0].merged[1], 18.0f);  // y 300 of 500 is latitude 18
    // On the sheet this is about (528, 311), inside the region. The next point is (570, 350), the
    // middle of the lake.
    EXPECT_TRUE(shape.ContainsPoint(0, 10.0f, 22.0f));
    EXPECT_FALSE(shape.ContainsPoint(0, 25.2f, 36.0f));   // in the lake
    shape.ProjectToSphere(1.0f);
    for (const Shape2DObject& object : shape.GetObjects())
        for (const Shape2DPolygon& polygon : object.polygons) {
            std::vector<int> all(static_cast<size_t>(polygon.mergedCount));
            for (int i = 0; i < polygon.mergedCount; ++i)
                all[i] = i;
            // Both sides are in square degrees, measured on the mapped outline and not on the
            // sphere. The east island, 60 by 60 on the sheet, is 21.6 * 21.6 = 466.56.
            EXPECT_NEAR(PiecesArea(shape, polygon), Area(polygon.merged, all), 1e-3);
        }
}

TEST(Shape2DLoad, ReadsTracksAsOpenLines)
{
    Shape2D shape;
    ASSERT_EQ(LoadText(shape, TRACKS), 0);
    ASSERT_EQ(shape.GetObjects().size(), 2u);
    EXPECT_TRUE(shape.GetObjects()[0].open);
    // NORMALS_SHARP reads as 2 and NORMALS_SMOOTH as 1.
    EXPECT_EQ(shape.GetObjects()[0].normalsMode, 2);
    EXPECT_EQ(shape.GetObjects()[1].normalsMode, 1);
    // An open track keeps its direction even when it runs clockwise.
    EXPECT_EQ(shape.GetObjects()[1].polygons[0].vertices[0], 980.0f);

    shape.MapToGeo();
    // Has to follow MapToGeo, since it works on degrees. x 1010 maps to 183.6 and wraps to -176.4,
    // while 980 maps to 172.8 and stays.
    shape.WrapLongitudes();
    const Shape2DPolygon& dateLine = shape.GetObjects()[1].polygons[0];
    EXPECT_NEAR(dateLine.merged[0], 172.8f, 1e-3);
    EXPECT_NEAR(dateLine.merged[2], -176.4f, 1e-3);
    Shape2DEdgeList edges;
    shape.BuildEdgeList(edges);
    // Open lines get no closing edge. The edge between the two equal last points of track 1 still
    // counts, although both its ends are one vertex.
    EXPECT_EQ(edges.edgeCount, (4 - 1) + (3 - 1));
    EXPECT_EQ(edges.vertexCount, 6);   // the repeated last point of track 1 is one point
    // (300 - 100) * 0.36 degrees.
    EXPECT_NEAR(shape.GetObjectWidth(0), 72.0f, 1e-3);
}

TEST(Shape2DLoad, MalformedListsFailAndKeepWhatWasComplete)
{
    struct Case { const char* name; const char* text; size_t kept; };
    // Each text breaks one rule, and kept is the number of objects that had reached their
    // END_OF_OBJECT before the failure. So a bad second object still leaves the first, and a list
    // that only lacks its closing keyword fails with its one object kept.
    const Case cases[] = {
        {"missing list keyword", "OBJECT a END_OF_OBJECT END_OF_LIST_OF_2D_OBJECTS", 0},
        {"unknown type", "LIST_OF_2D_OBJECTS 1 OBJECT a END_OF_OBJECT OBJECT b TYPE ROUND END_OF_OBJECT", 1},
        {"unknown keyword in an object", "LIST_OF_2D_OBJECTS 1 OBJECT a WHATEVER END_OF_OBJECT", 0},
        {"vertex count larger than the file", "LIST_OF_2D_OBJECTS 1 OBJECT a VERTICES 400000000 1 2", 0},
        {"negative vertex count", "LIST_OF_2D_OBJECTS 1 OBJECT a VERTICES -2 END_OF_VERTICES END_OF_OBJECT", 0},
        {"colours not matching the vertices",
         "LIST_OF_2D_OBJECTS 1 OBJECT a VERTICES 3 0 0 1 0 0 1 END_OF_VERTICES COLORS 1 1 1 1 1 END_OF_COLORS "
         "END_OF_OBJECT END_OF_LIST_OF_2D_OBJECTS", 0},
        {"sub-objects never closed", "LIST_OF_2D_OBJECTS 1 OBJECT a SUBOBJECTS 1 SUBOBJECT s END_OF_SUBOBJECT", 0},
        {"holes never closed", "LIST_OF_2D_OBJECTS 1 OBJECT a HOLES 1 VERTICES 0 END_OF_VERTICES", 0},
        {"end of input", "LIST_OF_2D_OBJECTS 1 OBJECT a END_OF_OBJECT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shape for each case, so the objects counted below come from this text alone.
        Shape2D shape;
        EXPECT_EQ(LoadText(shape, c.text), -1);
        EXPECT_EQ(shape.GetObjects().size(), c.kept);
    }
}
