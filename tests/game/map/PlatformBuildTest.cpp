// Building the walkable map from level geometry: crates become obstacle platforms, walls take
// fields away, beams split floors, and merged lists are linked to the platforms they meet.
#include "game/map/platforms/PlatformCreator.h"
#include "tests/game/map/MapSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

using maptest::Floor;
using maptest::MapScene;

namespace {

TEST(PlatformBuild, ACrateBecomesOneObstaclePlatformAndTheFloorIsCutRoundIt)
{
    MapScene world;
    world.AddBox(Vector3(25, 25, -5), Vector3(175, 125, 60), 2);   // over columns 1-3 of rows 1-2
    PlatformCreator creator;
    creator.platforms.push_back(Floor(5, 5));
    creator.Build(&world.scene, 0, nullptr);
    ASSERT_EQ(creator.Count(), 5);
    const SPlatformDef& crate = creator.Platform(1);
    EXPECT_EQ(crate.passable, 0);
    EXPECT_EQ(crate.width, 3);
    EXPECT_EQ(crate.height, 2);
    EXPECT_FLOAT_EQ(crate.start.x, 50.0f);
    EXPECT_FLOAT_EQ(crate.start.y, 50.0f);
    EXPECT_TRUE(crate.heights.empty());
    // The floor's first row keeps index 0 and meets the crate through links that are no steps.
    const SPlatformDef& front = creator.Platform(0);
    EXPECT_EQ(front.width, 5);
    EXPECT_EQ(front.height, 1);
    ASSERT_EQ(front.sideLinks[2].size(), 5u);
    for (int x = 1; x <= 3; ++x)
        EXPECT_EQ(front.sideLinks[2][size_t(x)], (SFieldLink{1, x - 1, 0}));
    EXPECT_EQ(crate.sideLinks[0][0], (SFieldLink{0, 1, 0}));
    // The pieces left and right of the crate and behind it.
    EXPECT_EQ(creator.Platform(2).width, 1);
    EXPECT_EQ(creator.Platform(2).height, 2);
    EXPECT_EQ(creator.Platform(4).width, 5);
    EXPECT_EQ(creator.Platform(4).height, 2);
    EXPECT_FLOAT_EQ(creator.Platform(4).start.y, 150.0f);
}

struct WallCase
{
    const char* what;
    float bottom;   // the box's underside above the floor
    int type;
    int platforms;  // after the build
    bool obstacle;  // the middle field became an obstacle platform
};

class UnderABox : public testing::TestWithParam<WallCase>
{
};

TEST_P(UnderABox, TheMiddleFieldGoesOrBecomesAnObstacle)
{
    MapScene world;
    world.AddBox(Vector3(30, -30, GetParam().bottom), Vector3(70, 30, 100), GetParam().type);
    PlatformCreator creator;
    creator.platforms.push_back(Floor(3, 1));
    creator.Build(&world.scene, 0, nullptr);
    ASSERT_EQ(creator.Count(), GetParam().platforms);
    EXPECT_EQ(creator.Platform(0).width, 1);
    const SFieldPair beyond = creator.GetNeighbourField(1, {0, 0});
    EXPECT_FALSE(beyond.IsValid());   // nothing to step on where the middle field was
    const SFieldLink link = creator.GetNeighbourLink(1, {0, 0});
    if (GetParam().obstacle) {
        EXPECT_EQ(link, (SFieldLink{1, 0, 0}));
        EXPECT_EQ(creator.Platform(1).passable, 0);
    } else {
        EXPECT_EQ(link, (SFieldLink{-1, -1, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, UnderABox,
    testing::Values(WallCase{"WallStandingOnIt", -5, 1, 2, false}, WallCase{"WallOverhang", 10, 1, 2, false},
                    WallCase{"CrateOverhang", 10, 2, 3, true}, WallCase{"NoMaterialsInside", -5, MapScene::NO_MATERIALS, 2, false},
                    WallCase{"NoMaterialsOverhang", 10, MapScene::NO_MATERIALS, 3, true}),
    [](const testing::TestParamInfo<WallCase>& info) { return std::string(info.param.what); });

struct BeamCase
{
    const char* what;
    int type;
    LinkArray across;   // the far part's side 3 after the split
};

class ABeam : public testing::TestWithParam<BeamCase>
{
};

TEST_P(ABeam, SplitsTheFloorBetweenTwoColumns)
{
    MapScene world;
    world.AddBox(Vector3(70, -30, 20), Vector3(80, 30, 40), GetParam().type);   // across the step path
    PlatformCreator creator;
    creator.platforms.push_back(Floor(4, 1));
    creator.Build(&world.scene, 0, nullptr);
    ASSERT_EQ(creator.Count(), 2);
    EXPECT_EQ(creator.Platform(0).width, 2);
    EXPECT_EQ(creator.Platform(1).width, 2);
    EXPECT_FLOAT_EQ(creator.Platform(1).start.x, 100.0f);
    EXPECT_EQ(creator.Platform(1).sideLinks[3], GetParam().across);
    LinkArray back;
    for (const SFieldLink& link : GetParam().across)
        back.push_back({1, 0, link.passable});
    EXPECT_EQ(creator.Platform(0).sideLinks[1], back);
}

INSTANTIATE_TEST_SUITE_P(Beams, ABeam,
                         testing::Values(BeamCase{"Obstructing", 2, {{0, 1, 0}}}, BeamCase{"Blocking", 1, {}}),
                         [](const testing::TestParamInfo<BeamCase>& info) { return std::string(info.param.what); });

TEST(PlatformBuild, ABoxLimitsTheFieldsThatAreClassified)
{
    MapScene world;
    world.AddBox(Vector3(-30, -30, -5), Vector3(130, 30, 100), 1);   // over all three fields
    PlatformCreator creator;
    creator.platforms.push_back(Floor(3, 1));
    AABBox only;
    only.min.Set(-10, -10, -10);
    only.max.Set(10, 10, 10);
    creator.Build(&world.scene, 0, &only);
    // Only field 0 went; the two fields inside the wall stay, split apart by the blocked step.
    ASSERT_EQ(creator.Count(), 2);
    EXPECT_EQ(creator.Platform(0).width, 1);
    EXPECT_FLOAT_EQ(creator.Platform(0).start.x, 50.0f);
    EXPECT_FLOAT_EQ(creator.Platform(1).start.x, 100.0f);
    EXPECT_TRUE(creator.Platform(1).sideLinks[3].empty());
}

TEST(PlatformBuild, AMergedRowLyingOnAnExistingOneCutsItAndLinksBeyond)
{
    MapScene world;
    PlatformCreator creator;
    creator.platforms.push_back(Floor(3, 3));
    const SPlatformDef added = Floor(3, 2, Vector3(0, 100, 0));   // its row 0 is the existing row 2
    creator.Merge(&world.scene, &added, 1, nullptr, nullptr);
    ASSERT_EQ(creator.Count(), 2);
    EXPECT_EQ(creator.Platform(0).height, 2);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(creator.Platform(0).sideLinks[2][size_t(x)], (SFieldLink{1, x, 1}));
        EXPECT_EQ(creator.Platform(1).sideLinks[0][size_t(x)], (SFieldLink{0, 3 + x, 1}));
    }
    EXPECT_TRUE(creator.Platform(1).sideLinks[1].empty());
}

TEST(PlatformBuild, AMergedFloorBesideAnotherIsLinkedToItsNearestBorderFields)
{
    MapScene world;
    PlatformCreator creator;
    creator.platforms.push_back(Floor(2, 2));
    const SPlatformDef added = Floor(2, 2, Vector3(100, 0, 0));
    creator.Merge(&world.scene, &added, 1, nullptr, nullptr);
    ASSERT_EQ(creator.Count(), 2);
    EXPECT_EQ(creator.Platform(1).sideLinks[3], (LinkArray{{0, 1, 1}, {0, 3, 1}}));
    EXPECT_EQ(creator.Platform(0).sideLinks[1], (LinkArray{{1, 0, 1}, {1, 2, 1}}));
    // Merging nothing changes nothing.
    creator.Merge(&world.scene, &added, 0, nullptr, nullptr);
    EXPECT_EQ(creator.Count(), 2);
}

}   // namespace
