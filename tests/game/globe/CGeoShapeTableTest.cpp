/*
 * Checks how the table turns a shape list into one shape and one group number per kind, with kinds
 * addressed by integer. Each test sets up a GlobeArchive first, and the table then reads either a
 * named file through its constructor or literal text through Load. Shape and group are checked
 * separately, because a kind can have a group while its shape is null.
 */
#include "game/globe/geosphere/CGeoShapeTable.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "tests/game/globe/GlobeTestShapes.h"

#include <gtest/gtest.h>

#include <string>

using globetest::WriteShapes;

TEST(CGeoShapeTable, ReadsShapesAndGroupsPerKind)
{
    GlobeArchive archive;
    WriteShapes(archive);
    CGeoShapeTable table("Strategic/Configs/Geosphere/Shapes.txt");
    for (int kind : {0, 1, 6}) {
        SCOPED_TRACE(kind);
        // The ASSERT forms end the test here, so a null shape or empty object list is never
        // dereferenced below.
        ASSERT_NE(table.GetShape(kind), nullptr);
        ASSERT_EQ(table.GetShape(kind)->GetObjects().size(), 1u);
        EXPECT_EQ(table.GetShape(kind)->GetObjects()[0].textId, "Band");
        EXPECT_EQ(table.GetGroup(kind), 0);
    }
    ASSERT_NE(table.GetShape(13), nullptr);
    EXPECT_EQ(table.GetShape(13)->GetObjects()[0].textId, "Line");
    EXPECT_EQ(table.GetGroup(13), 1);
    EXPECT_NE(table.GetShape(19), nullptr);
    EXPECT_EQ(table.GetGroup(19), 0);   // a group that is not a number
    // A kind named with an empty file name is not drawn but keeps its group.
    EXPECT_EQ(table.GetShape(3), nullptr);
    EXPECT_EQ(table.GetGroup(3), 4);
    // Kinds outside the table, such as 22 and -1, answer null.
    for (int kind : {2, 12, 21, 22, -1})
        EXPECT_EQ(table.GetShape(kind), nullptr) << kind;
    EXPECT_EQ(table.GetGroup(22), 0);
}

TEST(CGeoShapeTable, MissingFileLeavesEveryKindUndrawn)
{
    GlobeArchive archive;
    CGeoShapeTable table("Strategic/Configs/Geosphere/Shapes.txt");
    for (int kind = 0; kind < 22; ++kind) {
        EXPECT_EQ(table.GetShape(kind), nullptr);
        EXPECT_EQ(table.GetGroup(kind), 0);
    }
    EXPECT_EQ(table.ShapeMaterial(0), 0);
}

TEST(CGeoShapeTable, MalformedFilesStopAtTheFirstBadTokenKeepingWhatWasRead)
{
    GlobeArchive archive;
    WriteShapes(archive);
    // The expected group of kind 1 is 5 only where its whole entry is read; an entry cut off after
    // its keyword leaves it at 0.
    struct Case { const char* text; int result; int groupOfKind1; };
    const Case cases[] = {
        {"SHAPE_INFO TRACK_WORKING \"Geo/band.txt\" 2 TRACK_UNDER_CONSTRUCTION \"\" 5 END_OF_SHAPE_INFO", 0, 5},
        {"SHAPE_INFO TRACK_WORKING \"Geo/band.txt\" 2 NOT_A_KIND \"\" 1 END_OF_SHAPE_INFO", -1, 0},
        {"SHAPE_INFO TRACK_WORKING \"Geo/band.txt\" 2", -1, 0},                // no end
        {"SHAPE_INFO TRACK_WORKING \"Geo/band.txt\" 2 TRACK_UNDER_CONSTRUCTION", -1, 0},
        {"LIST TRACK_WORKING \"Geo/band.txt\" 2 END_OF_SHAPE_INFO", -1, 0},   // wrong first token
        {"", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CGeoShapeTable table;
        TextLoader loader(c.text);
        EXPECT_EQ(table.Load(loader), c.result);
        EXPECT_EQ(table.GetGroup(1), c.groupOfKind1);
        // A failed Load does not undo kind 0: with a bad second keyword the result is -1, yet its
        // shape and group 2 remain.
        const bool firstRead = std::string(c.text).find("SHAPE_INFO TRACK_WORKING") == 0;
        EXPECT_EQ(table.GetShape(0) != nullptr, firstRead);
        EXPECT_EQ(table.GetGroup(0), firstRead ? 2 : 0);
    }
}

TEST(CGeoShapeTable, RepeatedKeywordReplacesTheSlot)
{
    GlobeArchive archive;
    WriteShapes(archive);
    CGeoShapeTable table;
    // Both entries name kind 19, so Line with group 3 replaces Band with group 0, and the repeat
    // is no error.
    TextLoader loader("SHAPE_INFO AREA_BORDER \"Geo/band.txt\" 0 AREA_BORDER \"Geo/line.txt\" 3 END_OF_SHAPE_INFO");
    ASSERT_EQ(table.Load(loader), 0);
    ASSERT_NE(table.GetShape(19), nullptr);
    EXPECT_EQ(table.GetShape(19)->GetObjects()[0].textId, "Line");
    EXPECT_EQ(table.GetGroup(19), 3);
}
