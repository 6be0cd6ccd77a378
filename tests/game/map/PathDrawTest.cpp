// The debug views of the path search and the placement grid drawn on Mesa, looked at from above
// with one world unit per pixel.
#include "game/map/grids/CPlacementGrid.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/map/MapTopView.h"
#include "tests/game/map/PathTestWorld.h"

using maptest::PathWorld;

namespace {

using PathDraw = maptest::MapTopView;

TEST_F(PathDraw, TheSearchShowsParentLinesAndCyanMarkersOnAClosedDoor)
{
    PathWorld world({maptest::Floor(5, 4)});
    world.doors.doors.push_back({{SFieldId{0, 3, 2}}, false});
    world.units.Add(1);
    world.units.selected = 1;
    std::vector<SPathStep> path;
    SPathRequest request = SPathRequest::ForTarget(SFieldId{0, 1, 3});
    request.radius = 10.0f;
    ASSERT_TRUE(world.path->FindPath(SFieldId{0, 0, 1}, request, 100, path, 1, 3));
    View(-50, -50, 0.5f);
    glLineWidth(3.0f);
    world.path->DrawSearch();
    glLineWidth(1.0f);
    const std::vector<uint8_t> pixels = target->Read();
    scenepicture::WritePng(pixels, "map_path_search.png");
    const std::array<int, 3> cyan{0, 255, 255}, black{0, 0, 0};
    // The door's field and the fields whose footprint would touch it are blocked: a diamond 20
    // round each centre.
    std::vector<SFieldId> blocked{SFieldId{0, 3, 2}};
    world.mng->ExpandFieldsByFootprint(blocked, 0);
    ASSERT_FALSE(blocked.empty());
    for (const SFieldId& f : blocked) {
        const Vector3 c = world.mng->GetFieldPosition(f);
        EXPECT_TRUE(Near(pixels, c.x + 10, c.y + 10, 2, cyan)) << f.x << "," << f.y;
        EXPECT_FALSE(Near(pixels, c.x, c.y, 3, cyan)) << f.x << "," << f.y;   // the diamond is hollow
    }
    EXPECT_FALSE(Near(pixels, 10, 60, 2, cyan));   // no marker on the open start
    // The start's step to (1, 1) is drawn back toward the start at the footprint's centre: the
    // class-0 offset is (25, -25).
    EXPECT_TRUE(Near(pixels, 50, 25, 1, black));
    EXPECT_TRUE(Near(pixels, -40, 200, 0, {128, 128, 128}));   // outside the floor: the ground
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

TEST_F(PathDraw, TheGridShowsItsOriginGreenAndClosedCellsRed)
{
    PathWorld world({maptest::Floor(6, 6)}, false);
    CPlacementGrid grid;
    grid.Build(world.mng.get(), 4, 4, 1, 2, SFieldId{0, 2, 2});
    grid.Cell(3, 3).open = 0;
    View(-30, -30, 0.5f);
    grid.Draw();
    const std::vector<uint8_t> pixels = target->Read();
    scenepicture::WritePng(pixels, "map_placement_grid.png");
    // Row r lies along x from field (1, 0) on, column c along y.
    auto centre = [&](uint32_t r, uint32_t c) { return world.mng->GetFieldPosition(grid.Cell(r, c).field); };
    const Vector3 origin = centre(1, 2), closed = centre(3, 3), open = centre(0, 0);
    EXPECT_FLOAT_EQ(origin.x, 100.0f);
    EXPECT_FLOAT_EQ(origin.y, 100.0f);
    EXPECT_EQ(At(pixels, origin.x, origin.y), (std::array<int, 3>{102, 255, 102}));
    EXPECT_EQ(At(pixels, closed.x, closed.y), (std::array<int, 3>{255, 102, 102}));
    EXPECT_EQ(At(pixels, open.x, open.y), (std::array<int, 3>{102, 102, 255}));
    // Edges: linked sides blue, sides toward the outside red.
    EXPECT_TRUE(Near(pixels, open.x + 23, open.y, 1, {0, 0, 204}));   // row + 1 is linked
    EXPECT_TRUE(Near(pixels, open.x - 23, open.y, 1, {204, 0, 0}));   // row - 1 lies outside
    EXPECT_TRUE(Near(pixels, 220, 220, 0, {128, 128, 128}));
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

}   // namespace
