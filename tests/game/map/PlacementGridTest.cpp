// The placement grid over floors built in code: its fill, its links and its straight-line test.
#include "game/map/grids/CPlacementGrid.h"
#include "tests/game/map/PathTestWorld.h"

#include <gtest/gtest.h>

using maptest::PathWorld;

namespace {

// A 3 x 3 floor whose side 1 steps from (2, 1) onto a ladder of two rows.
std::vector<SPlatformDef> FloorWithLadder()
{
    SPlatformDef floor = maptest::Floor(3, 3);
    floor.sideLinks[1].assign(3, SFieldLink{});
    floor.sideLinks[1][1] = {1, 0, 1};
    SPlatformDef ladder = maptest::Floor(1, 2, Vector3(150, 50, 0));
    ladder.axis = 0;
    ladder.ladder = 1;
    return {floor, ladder};
}

TEST(PlacementGrid, RowsFollowXAndColumnsFollowY)
{
    PathWorld world({maptest::Floor(10, 10)}, false);
    CPlacementGrid grid;
    EXPECT_EQ(grid.GetDirection(), -1);
    grid.Build(world.mng.get(), 4, 5, 1, 2, SFieldId{0, 3, 3});
    ASSERT_TRUE(grid.HasCells());
    EXPECT_EQ(grid.Cell(1, 2).field, (SFieldId{0, 3, 3}));
    EXPECT_EQ(grid.Cell(2, 2).field, (SFieldId{0, 4, 3}));   // row + 1: direction 2, x + 1
    EXPECT_EQ(grid.Cell(1, 3).field, (SFieldId{0, 3, 4}));   // column + 1: direction 0, y + 1
    EXPECT_EQ(grid.Cell(0, 0).field, (SFieldId{0, 2, 1}));
    const SPlacementCell& corner = grid.Cell(0, 0);
    // Links toward the outside of the grid stay 0 although the map goes on.
    EXPECT_EQ(corner.links[3], 0);
    EXPECT_EQ(corner.links[2], 0);
    EXPECT_EQ(corner.links[0], 1);
    EXPECT_EQ(corner.links[1], 1);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 5; ++c) {
            EXPECT_EQ(grid.Cell(r, c).filled, 1);
            EXPECT_EQ(grid.Cell(r, c).open, 1);
        }
}

TEST(PlacementGrid, ALadderNeighbourIsLinkedButNotFilled)
{
    PathWorld world(FloorWithLadder(), false);
    CPlacementGrid grid;
    grid.Build(world.mng.get(), 4, 3, 1, 1, SFieldId{0, 1, 1});
    EXPECT_EQ(grid.Cell(2, 1).links[1], 1);   // (2, 1) steps onto the ladder
    EXPECT_EQ(grid.Cell(3, 1).filled, 0);
    EXPECT_FALSE(grid.Cell(3, 1).field.IsSet());
    EXPECT_EQ(grid.Cell(2, 0).links[1], 0);   // no link there
    EXPECT_EQ(grid.Cell(3, 0).filled, 0);
}

TEST(PlacementGrid, BuildsThatDoNothing)
{
    PathWorld world({maptest::Floor(6, 6)}, false);
    CPlacementGrid grid;
    grid.Build(world.mng.get(), 3, 3, 1, 1, SFieldId{0, 2, 2});
    grid.Cell(0, 0).open = 0;
    grid.Cell(0, 0).score = 5.0f;
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(grid.GetRows(), 3u) << what;
        EXPECT_EQ(grid.GetColumns(), 3u) << what;
        EXPECT_EQ(grid.Cell(0, 0).open, 0) << what;
        EXPECT_EQ(grid.Cell(0, 0).score, 5.0f) << what;
        EXPECT_EQ(grid.Cell(1, 1).field, (SFieldId{0, 2, 2})) << what;
    };
    grid.Build(world.mng.get(), 3, 3, 1, 1, SFieldId{});
    unchanged("a start field that is not set");
    grid.Build(world.mng.get(), 3, 3, 3, 0, SFieldId{0, 1, 1});
    unchanged("an origin outside the grid");
    grid.Build(nullptr, 3, 3, 1, 1, SFieldId{0, 1, 1});
    unchanged("no manager");
    maptest::ReportLog log;
    olk::CAssertReturnScope returning;
    grid.Build(world.mng.get(), 0, 3, 0, 0, SFieldId{0, 1, 1});
    grid.Build(world.mng.get(), 3, 257, 0, 0, SFieldId{0, 1, 1});
    unchanged("sizes outside 1 to 256");
    EXPECT_EQ(log.Reports().size(), 2u);
    // A rebuild of the same size clears every cell.
    grid.Build(world.mng.get(), 3, 3, 0, 0, SFieldId{0, 1, 1});
    EXPECT_EQ(grid.Cell(0, 0).open, 1);
    EXPECT_EQ(grid.Cell(0, 0).score, 0.0f);
    EXPECT_EQ(grid.Cell(0, 0).field, (SFieldId{0, 1, 1}));
    grid.Free();
    EXPECT_FALSE(grid.HasCells());
    EXPECT_FALSE(grid.IsLineOpen(0, 0, 1, 1, false));
}

class PlacementLines : public testing::Test
{
protected:
    void SetUp() override { grid.Build(world.mng.get(), 16, 16, 0, 0, SFieldId{0, 0, 0}); }
    PathWorld world{{maptest::Floor(16, 16)}, false};
    CPlacementGrid grid;
};

TEST_F(PlacementLines, ACellToItselfIsOpenEvenWhenClosed)
{
    grid.Cell(3, 3).open = 0;
    EXPECT_TRUE(grid.IsLineOpen(3, 3, 3, 3, true));
    EXPECT_FALSE(grid.IsLineOpen(3, 3, 3, 16, false));
    EXPECT_FALSE(grid.IsLineOpen(16, 3, 3, 3, false));
}

TEST_F(PlacementLines, ALineAlongARowNeverChecksARowLink)
{
    for (uint32_t c = 0; c < 16; ++c)
        grid.Cell(2, c).links[1] = grid.Cell(2, c).links[3] = 0;
    EXPECT_TRUE(grid.IsLineOpen(2, 0, 2, 9, true));
    EXPECT_TRUE(grid.IsLineOpen(2, 9, 2, 0, true));
    grid.Cell(2, 9).open = 0;   // the end cell is not tested
    EXPECT_TRUE(grid.IsLineOpen(2, 0, 2, 9, true));
    grid.Cell(2, 4).open = 0;
    EXPECT_FALSE(grid.IsLineOpen(2, 0, 2, 9, true));
    EXPECT_TRUE(grid.IsLineOpen(2, 0, 2, 9, false));
}

TEST_F(PlacementLines, ADiagonalStepsARowBeforeEveryColumn)
{
    // Column-dominant branch with slope 1: from (0, 0) the row link first, then (1, 0)'s column link.
    grid.Cell(0, 0).links[0] = 0;
    EXPECT_TRUE(grid.IsLineOpen(0, 0, 3, 3, false));
    grid.Cell(0, 0).links[0] = 1;
    grid.Cell(1, 0).links[0] = 0;
    EXPECT_FALSE(grid.IsLineOpen(0, 0, 3, 3, false));
    grid.Cell(1, 0).links[0] = 1;
    grid.Cell(0, 0).links[1] = 0;
    EXPECT_FALSE(grid.IsLineOpen(0, 0, 3, 3, false));
    // Backwards the steps go row - 1 and column - 1.
    grid.Cell(0, 0).links[1] = 1;
    grid.Cell(3, 3).links[2] = 0;
    EXPECT_TRUE(grid.IsLineOpen(3, 3, 0, 0, false));
    grid.Cell(2, 3).links[2] = 0;
    EXPECT_FALSE(grid.IsLineOpen(3, 3, 0, 0, false));
}

TEST_F(PlacementLines, AMissingLinkMidLineFails)
{
    EXPECT_TRUE(grid.IsLineOpen(0, 0, 0, 5, false));
    grid.Cell(0, 2).links[0] = 0;
    EXPECT_FALSE(grid.IsLineOpen(0, 0, 0, 5, false));
    // Rows dominate: (0, 0) to (6, 2) crosses a column about every third row.
    EXPECT_TRUE(grid.IsLineOpen(0, 0, 6, 2, false));
    grid.Cell(4, 1).links[1] = 0;   // not on the line: (4, 1) crosses by its column link
    EXPECT_TRUE(grid.IsLineOpen(0, 0, 6, 2, false));
    grid.Cell(3, 1).links[1] = 0;
    EXPECT_FALSE(grid.IsLineOpen(0, 0, 6, 2, false));
}

}   // namespace
