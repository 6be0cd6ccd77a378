// Reading platform lists from their keyword block: the values of every keyword, what a block
// without them holds, and the lists that must fail with a logged reason.
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

using maptest::Lines;
using maptest::ReadList;

namespace {

// Two platforms: a 3 x 2 floor with heights, ceilings and a link from its side 1 to a 1 x 2 ladder.
const std::string TWO_PLATFORMS = Lines({
    "LIST_OF_PLATFORMS 2",
    "PLATFORM",
    "WIDTH 3",
    "HEIGHT 2",
    "PASSABLE TRUE",
    "PROJECT_INTO_AXIS 2",
    "START 10.5 -20 30",
    "HEIGHTMAP 0 1 2 3 4 5.5",
    "CEILMAP 6 6 3 3 2 1",
    "CEILING 0",
    "EDGES 1 1 0 TRUE 1 1 FALSE",
    "NODE_ID 17",
    "END_OF_PLATFORM",
    "PLATFORM",
    "WIDTH 1",
    "HEIGHT 2",
    "PASSABLE TRUE",
    "LADDER TRUE",
    "STAIRS TRUE",
    "PROJECT_INTO_AXIS 0",
    "PLANE_MINUS TRUE",
    "START 160 -20 30",
    "CEILING 4",
    "EDGES 3 0 2 TRUE -1 -1 FALSE",
    "END_OF_PLATFORM",
    "END_OF_LIST_OF_PLATFORMS",
});

TEST(PlatformListFile, AnEmptyListReadsAsSuccess)
{
    PlatformCreator creator;
    EXPECT_EQ(ReadList(creator, Lines({"LIST_OF_PLATFORMS 0", "END_OF_LIST_OF_PLATFORMS"})), 0);
    EXPECT_EQ(creator.Count(), 0);
    // No keyword in this text sets the field size, so 50 is the value the creator brings itself.
    EXPECT_FLOAT_EQ(creator.fieldSize, 50.0f);
}

TEST(PlatformListFile, EveryKeywordIsStored)
{
    PlatformCreator creator;
    ASSERT_EQ(ReadList(creator, TWO_PLATFORMS), 0);
    ASSERT_EQ(creator.Count(), 2);

    const SPlatformDef& floor = creator.Platform(0);
    EXPECT_EQ(floor.width, 3);
    EXPECT_EQ(floor.height, 2);
    EXPECT_EQ(floor.passable, 1);
    EXPECT_EQ(floor.axis, 2);
    EXPECT_EQ(floor.ladder, 0);
    EXPECT_FLOAT_EQ(floor.start.x, 10.5f);
    EXPECT_FLOAT_EQ(floor.start.y, -20.0f);
    EXPECT_FLOAT_EQ(floor.start.z, 30.0f);
    // Both grids hold width times height values, 3 * 2 = 6 here, which is why the sizes have to
    // come before them in a block.
    EXPECT_EQ(floor.heights, (std::vector<float>{0, 1, 2, 3, 4, 5.5f}));
    EXPECT_EQ(floor.ceilings, (std::vector<int32_t>{6, 6, 3, 3, 2, 1}));
    // The grid carries the ceilings, and the platform-wide value beside it is 0.
    EXPECT_EQ(floor.ceiling, 0);
    EXPECT_EQ(floor.nodeId, 17);
    ASSERT_EQ(floor.sideLinks[1].size(), 2u);   // side 1 has one position per row
    // An EDGES line names a side and then gives platform, field and passable flag for each
    // position along it. Two rows mean two triples. The second one names a neighbour that is
    // adjacent but can't be entered.
    EXPECT_EQ(floor.sideLinks[1][0], (SFieldLink{1, 0, 1}));
    EXPECT_EQ(floor.sideLinks[1][1], (SFieldLink{1, 1, 0}));
    EXPECT_TRUE(floor.sideLinks[0].empty());
    // Neither a pass map nor diagonal links appear in the text, and the reader does not derive
    // them from the values it has.
    EXPECT_TRUE(floor.passMap.empty());
    EXPECT_TRUE(floor.diagLinksA[1].empty());

    const SPlatformDef& ladder = creator.Platform(1);
    EXPECT_EQ(ladder.ladder, 1);
    EXPECT_EQ(ladder.stairs, 1);
    EXPECT_EQ(ladder.planeMinus, 1);
    EXPECT_EQ(ladder.axis, 0);
    EXPECT_EQ(ladder.ceiling, 4);
    EXPECT_TRUE(ladder.heights.empty());
    ASSERT_EQ(ladder.sideLinks[3].size(), 2u);
    EXPECT_EQ(ladder.sideLinks[3][0], (SFieldLink{0, 2, 1}));
    // The floor's row 1 names ladder field 1, yet the ladder's own line gives -1 for that
    // position. Both are stored as written: reading does not mirror links or reconcile the two
    // sides.
    EXPECT_EQ(ladder.sideLinks[3][1], (SFieldLink{-1, -1, 0}));
}

// Keywords that are left out must still give defined values. Without PASSABLE the platform is
// closed, without PROJECT_INTO_AXIS the axis is 0, and the link arrays and grids stay empty
// instead of being filled with defaults.
TEST(PlatformListFile, ABlockWithSizesAndStartOnlyHasNothingElse)
{
    PlatformCreator creator;
    ASSERT_EQ(ReadList(creator, Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 2", "HEIGHT 3", "START 1 2 3",
                                       "END_OF_PLATFORM", "END_OF_LIST_OF_PLATFORMS"})),
              0);
    const SPlatformDef& p = creator.Platform(0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(p.sideLinks[s].empty());
        EXPECT_TRUE(p.diagLinksA[s].empty());
        EXPECT_TRUE(p.diagLinksB[s].empty());
    }
    EXPECT_TRUE(p.heights.empty());
    EXPECT_TRUE(p.ceilings.empty());
    EXPECT_EQ(p.ceiling, 0);
    EXPECT_EQ(p.passable, 0);
    EXPECT_EQ(p.axis, 0);
    EXPECT_EQ(p.planeMinus, 0);
    EXPECT_EQ(p.ladder, 0);
    EXPECT_EQ(p.stairs, 0);
    EXPECT_FLOAT_EQ(p.start.y, 2.0f);
}

TEST(PlatformListFile, ABlockWithoutStartStartsAtTheOrigin)
{
    PlatformCreator creator;
    ASSERT_EQ(ReadList(creator, Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 1", "HEIGHT 1", "END_OF_PLATFORM",
                                       "END_OF_LIST_OF_PLATFORMS"})),
              0);
    EXPECT_FLOAT_EQ(creator.Platform(0).start.x, 0.0f);
    EXPECT_FLOAT_EQ(creator.Platform(0).start.y, 0.0f);
    EXPECT_FLOAT_EQ(creator.Platform(0).start.z, 0.0f);
}

// No triples may be taken after side 7. If the reader took them, PASSABLE and TRUE would be
// swallowed as link values and the flag checked below would stay 0.
TEST(PlatformListFile, EdgesOfAnotherSideNumberReadNothing)
{
    PlatformCreator creator;
    ASSERT_EQ(ReadList(creator, Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 2", "HEIGHT 1", "EDGES 7",
                                       "PASSABLE TRUE", "END_OF_PLATFORM", "END_OF_LIST_OF_PLATFORMS"})),
              0);
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(creator.Platform(0).sideLinks[s].empty());
    EXPECT_EQ(creator.Platform(0).passable, 1);   // the keyword after EDGES 7 is read as one
}

TEST(PlatformListFile, ALaterValueReplacesAnEarlierOne)
{
    PlatformCreator creator;
    ASSERT_EQ(ReadList(creator, Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 1", "HEIGHT 1", "CEILING 2",
                                       "CEILING 5", "END_OF_PLATFORM", "END_OF_LIST_OF_PLATFORMS"})),
              0);
    // Repeating a plain value is accepted, unlike changing a size once a grid or an edge array
    // exists, which the fault cases below expect to fail.
    EXPECT_EQ(creator.Platform(0).ceiling, 5);
}

struct BadList
{
    const char* what;
    std::string text;
    const char* reason;   // a part of the logged report
};

// Wraps keyword lines in a list of one platform. The closing keyword is appended directly, so the
// inner text has to end with its own line break.
std::string Block(const char* inner)
{
    return std::string("LIST_OF_PLATFORMS 1\r\nPLATFORM\r\n") + inner + "END_OF_PLATFORM\r\nEND_OF_LIST_OF_PLATFORMS\r\n";
}

class PlatformListFileFaults : public testing::TestWithParam<BadList>
{
};

TEST_P(PlatformListFileFaults, FailWithALoggedReason)
{
    maptest::ReportLog log;
    PlatformCreator creator;
    EXPECT_EQ(ReadList(creator, GetParam().text), -1);
    // On a mismatch the last report is printed, or a note that there was none, which tells a wrong
    // reason from a silent failure.
    EXPECT_TRUE(log.Mentions(GetParam().reason)) << (log.Reports().empty() ? "no report" : log.Reports().back());
}

// Several cases sit right at a limit. 65536 * 65536 is 2 to the power of 32, which wraps to 0 in
// 32 bits, so the size check must not multiply in that width. A 2 x 1 platform has fields 0 and 1,
// so a link to field 2 is one too far. Only -1 means no link; -2 is a fault. HEIGHTMAP ahead of
// the sizes is refused as an unexpected word, and a size changed after a grid would leave that
// grid with the wrong length.
INSTANTIATE_TEST_SUITE_P(
    Lists, PlatformListFileFaults,
    testing::Values(
        BadList{"FirstKeywordIsNotTheList", Lines({"PLATFORM", "END_OF_LIST_OF_PLATFORMS"}), "LIST_OF_PLATFORMS expected"},
        BadList{"EmptyFile", "", "LIST_OF_PLATFORMS expected"},
        BadList{"OnlyTheEndOfTheList", Lines({"END_OF_LIST_OF_PLATFORMS"}), "LIST_OF_PLATFORMS expected"},
        BadList{"EndOfPlatformRightAfterTheCount",
                Lines({"LIST_OF_PLATFORMS 1", "END_OF_PLATFORM", "END_OF_LIST_OF_PLATFORMS"}),
                "END_OF_LIST_OF_PLATFORMS expected"},
        BadList{"HeightmapBeforeTheSizes", Block("HEIGHTMAP 1 2\r\nWIDTH 1\r\nHEIGHT 2\r\n"), "unexpected word"},
        BadList{"UnknownWord", Block("WIDTH 1\r\nHEIGHT 1\r\nCOLOUR 3\r\n"), "unexpected word"},
        BadList{"EndOfInputInsideABlock", Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 1"}), "unexpected word"},
        BadList{"NegativeCount", Lines({"LIST_OF_PLATFORMS -1", "END_OF_LIST_OF_PLATFORMS"}), "no valid count"},
        BadList{"HugeCount", Lines({"LIST_OF_PLATFORMS 2000000000", "END_OF_LIST_OF_PLATFORMS"}), "no valid count"},
        BadList{"WidthZero", Block("WIDTH 0\r\nHEIGHT 1\r\n"), "below 1"},
        BadList{"HeightNegative", Block("WIDTH 2\r\nHEIGHT -3\r\n"), "below 1"},
        BadList{"NoSizeAtAll", Block("PASSABLE TRUE\r\n"), "has no size"},
        BadList{"TooManyFields", Block("WIDTH 300\r\nHEIGHT 300\r\n"), "larger than"},
        BadList{"ProductBeyond32Bits", Block("WIDTH 65536\r\nHEIGHT 65536\r\n"), "larger than"},
        BadList{"AxisThree", Block("WIDTH 1\r\nHEIGHT 1\r\nPROJECT_INTO_AXIS 3\r\n"), "is no axis"},
        BadList{"AxisNegative", Block("WIDTH 1\r\nHEIGHT 1\r\nPROJECT_INTO_AXIS -1\r\n"), "is no axis"},
        BadList{"SizeChangedAfterAGrid", Block("WIDTH 1\r\nHEIGHT 2\r\nHEIGHTMAP 1 2\r\nWIDTH 2\r\n"),
                "grids of another size"},
        BadList{"SizeChangedAfterEdges", Block("WIDTH 1\r\nHEIGHT 1\r\nEDGES 0 -1 -1 FALSE\r\nWIDTH 2\r\n"),
                "grids of another size"},
        BadList{"MoreBlocksThanDeclared",
                Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 1", "HEIGHT 1", "END_OF_PLATFORM", "PLATFORM",
                       "WIDTH 1", "HEIGHT 1", "END_OF_PLATFORM", "END_OF_LIST_OF_PLATFORMS"}),
                "more PLATFORM blocks"},
        BadList{"FewerBlocksThanDeclared",
                Lines({"LIST_OF_PLATFORMS 2", "PLATFORM", "WIDTH 1", "HEIGHT 1", "END_OF_PLATFORM",
                       "END_OF_LIST_OF_PLATFORMS"}),
                "were declared"},
        BadList{"LinkToAPlatformPastTheCount", Block("WIDTH 1\r\nHEIGHT 1\r\nEDGES 0 1 0 TRUE\r\n"), "does not exist"},
        BadList{"LinkToANegativePlatform", Block("WIDTH 1\r\nHEIGHT 1\r\nEDGES 0 -2 0 TRUE\r\n"), "does not exist"},
        BadList{"LinkToAFieldOutsideThePlatform", Block("WIDTH 2\r\nHEIGHT 1\r\nEDGES 1 0 2 TRUE\r\n"),
                "does not exist"},
        BadList{"MissingEndOfList",
                Lines({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 1", "HEIGHT 1", "END_OF_PLATFORM"}),
                "END_OF_LIST_OF_PLATFORMS expected"}),
    [](const testing::TestParamInfo<BadList>& info) { return std::string(info.param.what); });

TEST(PlatformListFile, AMissingFileGivesMinusOneAndAnEmptyList)
{
    PlatformCreator creator;
    // A file that can't be opened returns the same -1 as a faulty list and leaves no platforms
    // behind.
    EXPECT_EQ(creator.ReadFile("no/such/platforms.txt"), -1);
    EXPECT_EQ(creator.Count(), 0);
}

TEST(PlatformListFile, LevelNodeAndMemory)
{
    PlatformCreator creator;
    ASSERT_EQ(ReadList(creator, TWO_PLATFORMS), 0);
    creator.SetLevel(3);
    // Only the address matters: the test compares the stored pointer and there is no real node
    // behind it. Calls in this test must therefore not look into the node.
    int nodeStandIn = 0;
    creator.SetNode(reinterpret_cast<SceneNode*>(&nodeStandIn));
    for (const SPlatformDef& p : creator.platforms) {
        EXPECT_EQ(p.level, 3);
        EXPECT_EQ(p.node, reinterpret_cast<SceneNode*>(&nodeStandIn));
    }
    // Records, 16 bytes per side position, and the floor's two 6-field grids of 4 bytes.
    const int expected = int(sizeof(PlatformCreator)) + 2 * int(sizeof(SPlatformDef)) + 16 * (3 + 2) +
                         16 * (1 + 2) + 2 * 6 * 4;
    // Side positions are counted as width plus height, whether they are linked or not: 5 for the
    // floor and 3 for the ladder, so 8 * 16 = 128 bytes. The floor's heights and ceilings add 2 *
    // 6 * 4 = 48, which makes 176 on top of the fixed records.
    EXPECT_EQ(creator.GetMemorySize(), expected);
    EXPECT_EQ(creator.GetMemoryText(2), "  PlatCrea: " + std::to_string(expected) + "\n");
    MemoryUsageReport report;
    creator.ReportMemory(report);
    ASSERT_NE(report.Find("PlatformCreator"), nullptr);
    creator.Clear();
    EXPECT_EQ(creator.Count(), 0);
}

}   // namespace
