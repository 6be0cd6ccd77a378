// Cutting listed fields out of platforms, redirecting the links into them, collecting floors in a
// height band and removing platforms.
#include "game/map/platforms/PlatformCreator.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

using maptest::Floor;

namespace {

// Checks the cut in two steps: the split into rectangles alone, then the full cut with links
// redirected, so a failure shows which step went wrong.
TEST(PlatformCut, OneListedFieldCutsAFloorIntoFourPieces)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(4, 3));
    SPlatformDef other = Floor(1, 1, Vector3(0, 150, 0));
    other.sideLinks[0] = {{0, 11, 1}};   // to the old (3, 2)
    creator.platforms.push_back(other);
    std::vector<OverlapList> overlaps(2);
    // Field 5 in a floor 4 wide is column 1 of row 1. The pair -1, -1 names no replacement field,
    // so links to it have nowhere to go.
    overlaps[0].push_back({5, -1, -1, 0});   // (1, 1) goes

    std::vector<SFieldRect> rects;
    PlatformCreator::DecomposeIntoRects(creator.Platform(0), overlaps[0], rects);
    // Each rectangle is first column, first row, end column, end row, with the ends exclusive. The
    // full row in front comes first, then the parts left and right of the hole, then the full row
    // behind; the piece numbers after the cut follow this order.
    EXPECT_EQ(rects, (std::vector<SFieldRect>{{0, 0, 4, 1}, {0, 1, 1, 2}, {2, 1, 4, 2}, {0, 2, 4, 3}}));

    creator.CutOverlaps(overlaps, 0, 0);
    ASSERT_EQ(creator.Count(), 5);
    EXPECT_EQ(creator.Platform(0).width, 4);   // piece 0 keeps the index
    EXPECT_EQ(creator.Platform(0).height, 1);
    EXPECT_EQ(creator.Platform(4).width, 4);   // piece 3 after the other platform
    EXPECT_FLOAT_EQ(creator.Platform(4).start.y, 100.0f);
    // Old field 11 was (3, 2). The last piece starts at row 2, so the field is now (3, 0), number
    // 3 of platform 4.
    EXPECT_EQ(creator.Platform(1).sideLinks[0][0], (SFieldLink{4, 3, 1}));
    // Pieces are linked to each other where they meet; the removed field is no target.
    EXPECT_EQ(creator.Platform(0).sideLinks[2][0], (SFieldLink{2, 0, 1}));
    EXPECT_EQ(creator.Platform(0).sideLinks[2][1], (SFieldLink{-1, -1, 0}));
    EXPECT_EQ(creator.Platform(2).sideLinks[1][0], (SFieldLink{-1, -1, 0}));
    EXPECT_EQ(creator.Platform(3).sideLinks[3][0], (SFieldLink{-1, -1, 0}));
}

TEST(PlatformCut, AFieldTakenOverRedirectsItsLinks)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 1));
    SPlatformDef other = Floor(1, 1, Vector3(0, 50, 0));
    other.sideLinks[0] = {{0, 1, 1}};
    creator.platforms.push_back(other);
    creator.platforms.push_back(Floor(1, 1, Vector3(50, 0, 0)));   // takes (1, 0) over
    std::vector<OverlapList> overlaps(3);
    // Field 1 is replaced by field 0 of platform 2, which lies at the same place, x = 50.
    overlaps[0].push_back({1, 2, 0, 0});
    creator.CutOverlaps(overlaps, 1, 0);
    ASSERT_EQ(creator.Count(), 3);
    EXPECT_EQ(creator.Platform(0).width, 1);
    // The link follows the replacement, but it was passable before the cut and is not afterwards.
    EXPECT_EQ(creator.Platform(1).sideLinks[0][0], (SFieldLink{2, 0, 0}));
}

TEST(PlatformCut, AFullyListedPlatformIsRemovedAndLinksRenumbered)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(1, 1));
    creator.platforms.push_back(Floor(2, 1, Vector3(0, 50, 0)));
    SPlatformDef last = Floor(1, 1, Vector3(0, 100, 0));
    last.sideLinks[0] = {{1, 0, 1}};
    creator.platforms.push_back(last);
    creator.platforms[0].sideLinks[2] = {{2, 0, 1}};
    std::vector<OverlapList> overlaps(3);
    // With both fields of the 2 x 1 platform listed no rectangle is left, so the platform goes and
    // the one behind it moves from index 2 to 1.
    overlaps[1] = {{0, -1, -1, 0}, {1, -1, -1, 0}};
    creator.CutOverlaps(overlaps, 0, 0);
    ASSERT_EQ(creator.Count(), 2);
    EXPECT_EQ(creator.Platform(0).sideLinks[2][0], (SFieldLink{1, 0, 1}));
    EXPECT_EQ(creator.Platform(1).sideLinks[0][0], (SFieldLink{-1, -1, 0}));   // into the removed one
}

TEST(PlatformCut, FloorsInABandIncludeTheBoundsOnly)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 1, Vector3(0, 0, 100)));
    SPlatformDef above = Floor(2, 1, Vector3(0, 0, 100));
    // One field is at 100 and the other at 200.001. A single field outside the band keeps the
    // whole platform out.
    above.heights = {0.0f, 100.001f};
    creator.platforms.push_back(above);
    SPlatformDef wall = Floor(1, 1, Vector3(0, 0, 150));
    // Its height of 150 is inside the band, so only the axis excludes it: it is no floor.
    wall.axis = 0;
    creator.platforms.push_back(wall);
    std::vector<int> band;
    creator.CollectFloorsInBand(band, 100.0f, 200.0f);
    EXPECT_EQ(band, (std::vector<int>{0}));
}

TEST(PlatformCut, RemovingTakesEachListedPlatformOnce)
{
    PlatformCreator creator;
    for (int i = 0; i < 4; ++i)
        creator.platforms.push_back(Floor(1, 1, Vector3(0, 50.0f * float(i), 0)));
    creator.platforms[3].sideLinks[0] = {{2, 0, 1}};
    creator.platforms[0].sideLinks[2] = {{1, 0, 1}};
    // Repeats and indices outside 0 to 3 must have no effect; counting 1 three times would take
    // the wrong platforms as the later ones move down.
    std::vector<int> list{1, 1, 7, -2, 1};
    creator.UnlinkPlatforms(list);
    EXPECT_TRUE(creator.Platform(0).sideLinks[2].empty());   // all its links went
    creator.RemovePlatforms(list);
    ASSERT_EQ(creator.Count(), 3);
    EXPECT_FLOAT_EQ(creator.Platform(1).start.y, 100.0f);
    // Old platform 3 is now 2, and its link to old platform 2 now names 1.
    EXPECT_EQ(creator.Platform(2).sideLinks[0][0], (SFieldLink{1, 0, 1}));
    std::vector<int> lastOne{2};
    creator.RemovePlatforms(lastOne);
    EXPECT_EQ(creator.Count(), 2);
}

}   // namespace
