// Step tests and ceilings against boxes of level geometry, explicit and diagonal links, and
// reopening fields under a box that went away.
#include "game/map/platforms/PlatformCreator.h"
#include "tests/game/map/MapSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

using maptest::Floor;
using maptest::MapScene;

namespace {

// The two points lie 50 units apart at one height, and the scene's only box starts at 500, so
// nothing stands between them. A null scene must be accepted too and gives the same answer.
TEST(PlatformLinks, FloorsSideBySideStepFreelyBothWays)
{
    MapScene world;
    world.AddBox(Vector3(500, 500, 0), Vector3(600, 600, 100), 1);   // far away
    PlatformCreator creator;
    const Vector3 a(0, 0, 0), b(50, 0, 0);
    EXPECT_EQ(creator.TestStep(&world.scene, a, 2, false, b, 2, false), STEP_FREE);
    EXPECT_EQ(creator.TestStep(&world.scene, b, 2, false, a, 2, false), STEP_FREE);
    EXPECT_EQ(creator.TestStep(nullptr, a, 2, false, b, 2, false), STEP_FREE);
}

struct StepCase
{
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // be unique in its suite.
    const char* what;
    int type;
    int expected;
};

class StepOverABox : public testing::TestWithParam<StepCase>
{
};

TEST_P(StepOverABox, GivesTheResultOfItsMaterial)
{
    MapScene world;
    // A 40-unit step down from A to B; the box stands across the rising path between them.
    world.AddBox(Vector3(20, -30, 0), Vector3(30, 30, 50), GetParam().type);
    PlatformCreator creator;
    // The straight line from height 40 down to 0 is at 24 where the box begins (x 20) and at 16
    // where it ends (x 30), well under the box's top at 50. The box can't be cleared, so its
    // material alone decides the result.
    EXPECT_EQ(creator.TestStep(&world.scene, Vector3(0, 0, 40), 2, false, Vector3(50, 0, 0), 2, false),
              GetParam().expected);
}

// A box without materials gives the same result as type 2, not the harder one of type 1.
INSTANTIATE_TEST_SUITE_P(Materials, StepOverABox,
                         testing::Values(StepCase{"Crate", 2, STEP_OBSTRUCTED}, StepCase{"Wall", 1, STEP_BLOCKED},
                                         StepCase{"NoMaterials", MapScene::NO_MATERIALS, STEP_OBSTRUCTED}),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.what); });

TEST(PlatformLinks, ExplicitLinksAreStoredBothWaysBetweenPlatformsOnly)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 2));
    creator.platforms.push_back(Floor(2, 2, Vector3(100, 0, 0)));
    EXPECT_FALSE(creator.LinkFields({0, 0}, {0, 1}, 1, 0, true));
    EXPECT_TRUE(creator.Platform(0).sideLinks[1].empty());
    EXPECT_FALSE(creator.LinkFields({0, 1}, {1, 0}, 0, 0, true));   // no direction
    // Field 3 of a 2 x 2 platform is column 1, row 1 (1 * 2 + 1), and field 2 is column 0, row 1.
    // Direction +x puts the link on side 1 of the first platform and the way back on side 3 of the
    // second, both at position 1, the row.
    EXPECT_TRUE(creator.LinkFields({0, 3}, {1, 2}, 1, 0, false));
    ASSERT_EQ(creator.Platform(0).sideLinks[1].size(), 2u);
    EXPECT_EQ(creator.Platform(0).sideLinks[1][1], (SFieldLink{1, 2, 0}));
    EXPECT_EQ(creator.Platform(0).sideLinks[1][0], (SFieldLink{-1, -1, 0}));
    EXPECT_EQ(creator.Platform(1).sideLinks[3][1], (SFieldLink{0, 3, 0}));
}

TEST(PlatformLinks, DiagonalLinksCrossASideAndTurn)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 2));
    creator.platforms.push_back(Floor(2, 2, Vector3(100, 0, 0)));
    // Joins fields 1 and 3 of the first platform to fields 0 and 2 of the second. The diagonals
    // are worked out from these links, so they must exist first.
    for (int y = 0; y < 2; ++y)
        creator.LinkFields({0, y * 2 + 1}, {1, y * 2}, 1, 0, true);
    creator.BuildDiagonalLinks(nullptr);
    const SPlatformDef& p = creator.Platform(0);
    ASSERT_EQ(p.diagLinksB[1].size(), 2u);   // across side 1, then toward side 2 (y + 1)
    // From field 1 the step over side 1 arrives at field 0 of platform 1, and the next row up in y
    // is field 2. From row 1 the same turn leaves the platform, hence the -1 entry. The A array
    // turns toward y - 1 instead.
    EXPECT_EQ(p.diagLinksB[1][0], (SFieldLink{1, 2, 1}));
    EXPECT_EQ(p.diagLinksB[1][1], (SFieldLink{-1, -1, 0}));
    EXPECT_EQ(p.diagLinksA[1][1], (SFieldLink{1, 0, 1}));
    EXPECT_TRUE(p.diagLinksA[3].empty());   // nothing beyond side 3: the array is freed
}

struct CeilingCase
{
    const char* what;
    float roof;   // height of the roof's underside above the floor; 0 = none
    int expected;
};

class CeilingOfAField : public testing::TestWithParam<CeilingCase>
{
};

TEST_P(CeilingOfAField, FollowsTheRoofAbove)
{
    MapScene world;
    if (GetParam().roof > 0)
        world.AddBox(Vector3(-100, -100, GetParam().roof), Vector3(100, 100, GetParam().roof + 10), 1);
    PlatformCreator creator;
    creator.platforms.push_back(Floor(1, 1));
    creator.ComputeCeilings(&world.scene);
    EXPECT_EQ(creator.Platform(0).ceiling, GetParam().expected);
    // While the fields agree, the platform keeps one value and no grid.
    EXPECT_TRUE(creator.Platform(0).ceilings.empty());
}

// A height of 20 gives class 1, while 26 and 40 give 2, so the bound between them lies above 20
// and no higher than 26. Open sky gives 6.
INSTANTIATE_TEST_SUITE_P(Roofs, CeilingOfAField,
                         testing::Values(CeilingCase{"Nothing", 0, 6}, CeilingCase{"At20", 20, 1},
                                         CeilingCase{"At26", 26, 2}, CeilingCase{"At40", 40, 2},
                                         CeilingCase{"At150", 150, 3}, CeilingCase{"At250", 250, 4}),
                         [](const testing::TestParamInfo<CeilingCase>& info) { return std::string(info.param.what); });

TEST(PlatformLinks, OneDifferingFieldCreatesTheCeilingGrid)
{
    MapScene world;
    world.AddBox(Vector3(-100, -100, 100), Vector3(200, 100, 110), 1);
    PlatformCreator creator;
    creator.platforms.push_back(Floor(3, 1));
    SPlatformDef closed = Floor(2, 1, Vector3(0, 500, 0));
    closed.passable = 0;
    creator.platforms.push_back(closed);
    creator.ComputeCeilings(&world.scene);
    EXPECT_EQ(creator.Platform(0).ceiling, 3);
    EXPECT_TRUE(creator.Platform(0).ceilings.empty());
    EXPECT_EQ(creator.Platform(1).ceiling, 1);   // not passable at all
    world.AddBox(Vector3(75, -30, 40), Vector3(125, 30, 45), 1);   // a low roof over the last field
    creator.ComputeCeilings(&world.scene);
    // The last field, centred at x 100, now has 40 units of headroom instead of 100, so its class
    // drops from 3 to 2. The platform-wide value becomes 0 when the grid holds the classes.
    EXPECT_EQ(creator.Platform(0).ceiling, 0);
    EXPECT_EQ(creator.Platform(0).ceilings, (std::vector<int32_t>{3, 3, 2}));
}

// Reopening the fields of a 3 x 2 obstacle platform left by a crate.
struct ReopenCase
{
    const char* what;
    bool crateGone;
    int x1, y1;           // the reopened range from (0, 0)
    float roof;           // a roof over field 0 at this height; 0 = none
    bool changed;
    std::vector<uint8_t> passMap;
    uint8_t passable;
    int ceilingOfField0;
};

class Reopening : public testing::TestWithParam<ReopenCase>
{
};

TEST_P(Reopening, OpensWhatIsFreeAndNothingElse)
{
    const ReopenCase& c = GetParam();
    MapScene world;
    if (!c.crateGone)
        world.AddBox(Vector3(-25, -25, -10), Vector3(125, 75, 80), 2);
    if (c.roof > 0)
        world.AddBox(Vector3(-20, -20, c.roof), Vector3(20, 20, c.roof + 5), 1);
    PlatformCreator creator;
    SPlatformDef crate = Floor(3, 2);
    crate.passable = 0;
    crate.ceiling = 1;
    creator.platforms.push_back(crate);
    std::vector<int> changed;
    // The end of the range is included: 0, 0 reopens one field, while 2, 1 covers all six.
    creator.ReopenFields(&world.scene, 0, 0, 0, c.x1, c.y1, changed);
    const SPlatformDef& p = creator.Platform(0);
    EXPECT_EQ(changed, c.changed ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(p.passMap, c.passMap);
    EXPECT_EQ(p.passable, c.passable);
    EXPECT_EQ(p.CeilingOf(0), c.ceilingOfField0);
}

// One open field needs a map with the other five entries at 0. When all six open, the map is
// dropped and the single passable value covers them. A roof at 20 leaves the field closed with
// class 1, whereas at 40 it opens with class 2.
INSTANTIATE_TEST_SUITE_P(
    Crate, Reopening,
    testing::Values(ReopenCase{"StillThere", false, 2, 1, 0, false, {}, 0, 1},
                    ReopenCase{"FirstField", true, 0, 0, 0, true, {1, 0, 0, 0, 0, 0}, 1, 6},
                    ReopenCase{"AllSix", true, 2, 1, 0, true, {}, 1, 6},
                    ReopenCase{"UnderARoofAt40", true, 0, 0, 40, true, {1, 0, 0, 0, 0, 0}, 1, 2},
                    ReopenCase{"UnderARoofAt20", true, 0, 0, 20, false, {}, 0, 1}),
    [](const testing::TestParamInfo<ReopenCase>& info) { return std::string(info.param.what); });

TEST(PlatformLinks, ReopeningABoxRelinksWhatWasOnlyAdjacent)
{
    MapScene world;
    PlatformCreator creator;
    creator.platforms.push_back(Floor(1, 1));
    creator.platforms.push_back(Floor(1, 1, Vector3(50, 0, 0)));
    creator.LinkFields({0, 0}, {1, 0}, 1, 0, false);
    std::vector<int> changed;
    AABBox box;
    box.min.Set(-10, -10, -10);
    box.max.Set(10, 10, 10);
    // The box reaches 10 units from the origin and so touches only the first platform's field, yet
    // the link opens at both ends and both platforms are listed. Opening one end alone would leave
    // the two link arrays contradicting each other.
    creator.ReopenBox(&world.scene, box, nullptr, changed);
    EXPECT_EQ(creator.Platform(0).sideLinks[1][0].passable, 1);
    EXPECT_EQ(creator.Platform(1).sideLinks[3][0].passable, 1);
    EXPECT_EQ(changed, (std::vector<int>{0, 1}));
    // Already passable: nothing changes and nothing is listed.
    changed.clear();
    creator.ReopenBox(&world.scene, box, nullptr, changed);
    EXPECT_TRUE(changed.empty());
    // A box that overlaps no platform changes nothing.
    box.min.Set(1000, 1000, 0);
    box.max.Set(1100, 1100, 10);
    creator.ReopenBox(&world.scene, box, nullptr, changed);
    EXPECT_TRUE(changed.empty());
}

}   // namespace
