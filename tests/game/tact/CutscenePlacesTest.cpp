// Where a cutscene puts its actors: the line of cells from a cell to the entry marker's anchor, the
// scores of every cell with that line test, the pose given to the actor, and the fades a script
// asks the window for.

#include "game/map/grids/CCellGrid.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A grid of usable cells with fields, the anchor at (ai, aj).
CCellGrid OpenGrid(int sizeI, int sizeJ, int ai, int aj)
{
    CCellGrid grid;
    EXPECT_TRUE(grid.Lay(sizeI, sizeJ, ai, aj));
    for (int i = 0; i < sizeI; ++i)
        for (int j = 0; j < sizeJ; ++j) {
            SCellGridCell& cell = *grid.GetCell(i, j);
            cell.usable = true;
            cell.field = SFieldId{0, i, j};
        }
    return grid;
}

struct LineCase
{
    const char* name;
    int i, j;           // the cell the line starts at
    int closeI, closeJ; // a cell with a closed side (-1: none)
    int side;           // 0 +y, 1 +x, 2 -y, 3 -x
    int unusableI, unusableJ;
    bool requireUsable;
    bool visible;
};

}   // namespace

TEST(CellGridLine, TheLineToTheAnchorIsStoppedByClosedSidesAndUnusableCells)
{
    // The anchor is (4, 4) of an 8 x 8 grid.
    const LineCase cases[] = {
        {"same cell", 4, 4, -1, -1, 0, -1, -1, true, true},
        {"open row", 0, 4, -1, -1, 0, -1, -1, true, true},
        {"open diagonal", 1, 1, -1, -1, 0, -1, -1, true, true},
        {"steep line", 3, 0, -1, -1, 0, -1, -1, true, true},
        {"closed side on the way out", 0, 4, 1, 4, 1, -1, -1, false, false},
        {"closed side on the way in", 0, 4, 3, 4, 3, -1, -1, false, false},
        {"closed side beside the line", 0, 4, 1, 5, 1, -1, -1, false, true},
        {"closed side behind the anchor", 0, 4, 4, 4, 1, -1, -1, false, true},
        {"unusable cell on the line, required", 0, 4, -1, -1, 0, 2, 4, true, false},
        {"unusable cell on the line, not required", 0, 4, -1, -1, 0, 2, 4, false, true},
        {"unusable start cell", 0, 4, -1, -1, 0, 0, 4, true, true},
        {"outside the grid", 8, 4, -1, -1, 0, -1, -1, false, false},
        {"negative cell", -1, 4, -1, -1, 0, -1, -1, false, false},
    };
    for (const LineCase& c : cases) {
        CCellGrid grid = OpenGrid(8, 8, 4, 4);
        if (c.closeI >= 0)
            grid.GetCell(c.closeI, c.closeJ)->closedSide[c.side] = true;
        if (c.unusableI >= 0)
            grid.GetCell(c.unusableI, c.unusableJ)->usable = false;
        EXPECT_EQ(grid.IsVisibleFromReference(c.i, c.j, 4, 4, c.requireUsable), c.visible) << c.name;
    }
}

TEST(CellGridLine, ALineOfTwoToOneStepsAcrossAtTheSecondCell)
{
    // From (0, 0) to (4, 2): along i every step, across j whenever the half is passed: the cells
    // (1, 0), (2, 0) -> (2, 1), (3, 1), (4, 1) -> (4, 2). A closed side between (1, 0) and (1, 1) is
    // off the line; one between (2, 0) and (2, 1) is on it.
    CCellGrid grid = OpenGrid(5, 3, 4, 2);
    grid.GetCell(1, 0)->closedSide[0] = true;
    EXPECT_TRUE(grid.IsVisibleFromReference(0, 0, 4, 2, false));
    grid.GetCell(2, 0)->closedSide[0] = true;
    EXPECT_FALSE(grid.IsVisibleFromReference(0, 0, 4, 2, false));
}

TEST(CellGridLine, LayingRefusesAnAnchorOutsideAndLeavesTheGrid)
{
    CCellGrid grid = OpenGrid(3, 3, 1, 1);
    EXPECT_FALSE(grid.Lay(3, 3, 3, 0));
    EXPECT_FALSE(grid.Lay(0, 3, 0, 0));
    EXPECT_EQ(grid.GetSizeI(), 3);
    EXPECT_TRUE(grid.GetCell(2, 2)->usable);
}

namespace {

class PoseSeam : public CCutsceneSeam
{
public:
    bool GetEntryGrid(int, SCutsceneGrid& out) override
    {
        out = grid;
        return true;
    }
    void PoseActor(int unit, const Vector3& point, const Vector3& direction, bool refreshNodes,
                   bool updateAnimation) override
    {
        poses.push_back({unit, point, direction, refreshNodes, updateAnimation});
    }
    void SetLookWeight(int, float weight) override { weights.push_back(weight); }
    void ResetLook(int unit) override { resets.push_back(unit); }

    struct Pose
    {
        int unit;
        Vector3 point;
        Vector3 direction;
        bool refreshNodes;
        bool updateAnimation;
    };
    SCutsceneGrid grid;
    std::vector<Pose> poses;
    std::vector<float> weights;
    std::vector<int> resets;
};

}   // namespace

TEST(CutscenePlaces, TheMarkersCellsScoreTheirLineToTheAnchor)
{
    // A 16 x 16 marker anchored at (0, 10); a wall closes the +x side of every cell of row 3 except
    // at column 10, so the preferred cell (7, 10) is still seen and wins; with the gap closed too it
    // loses its bonus and a cell on the anchor's side of the wall wins instead.
    CCellGrid cells = OpenGrid(16, 16, 0, 10);
    cells.direction = 0;
    for (int j = 0; j < 16; ++j)
        if (j != 10)
            cells.GetCell(3, j)->closedSide[1] = true;
    SCutsceneGrid grid = SCutsceneGrid::FromCellGrid(cells);
    ASSERT_EQ(grid.rows, 16);
    ASSERT_EQ(grid.anchorRow, 0);
    ASSERT_EQ(grid.anchorColumn, 10);
    EXPECT_TRUE(grid.visible[size_t(7 * 16 + 10)]);
    EXPECT_FALSE(grid.visible[size_t(7 * 16 + 9)]);
    EXPECT_TRUE(grid.visible[size_t(2 * 16 + 9)]);

    CCutscenePerformer::ScoreAllPlaces(grid, 7, 10);
    ASSERT_EQ(grid.scores.size(), 256u);
    // The preferred cell: 50000 + 100000 - e^0 - 2 e^0.
    EXPECT_DOUBLE_EQ(grid.scores[size_t(7 * 16 + 10)], 150000.0 - 3.0);
    int r = -1, c = -1;
    ASSERT_TRUE(CCutscenePerformer::ChooseCell(grid, 7, 10, r, c));
    EXPECT_EQ(r, 7);
    EXPECT_EQ(c, 10);

    cells.GetCell(3, 10)->closedSide[1] = true;
    grid = SCutsceneGrid::FromCellGrid(cells);
    ASSERT_TRUE(CCutscenePerformer::ChooseCell(grid, 7, 10, r, c));
    EXPECT_EQ(r, 3);   // the nearest row still seen from the anchor
    EXPECT_EQ(c, 10);
}

TEST(CutscenePlaces, CellsWithoutFieldsAreNotUsable)
{
    CCellGrid cells = OpenGrid(4, 4, 0, 0);
    cells.GetCell(2, 2)->field = SFieldId();
    cells.GetCell(1, 1)->usable = false;
    const SCutsceneGrid grid = SCutsceneGrid::FromCellGrid(cells);
    EXPECT_FALSE(grid.usable[size_t(2 * 4 + 2)]);
    EXPECT_FALSE(grid.usable[size_t(1 * 4 + 1)]);
    EXPECT_TRUE(grid.usable[size_t(3 * 4 + 3)]);
}

TEST(CutscenePlaces, ChoosingAPlaceOnAGridWithoutScoringCellsAsksForARandomField)
{
    CTactGame game;
    CCutscenePerformer performer(&game);
    PoseSeam seam;
    seam.grid.rows = seam.grid.columns = 2;
    seam.grid.usable.assign(4, 0);
    seam.grid.visible.assign(4, 0);
    performer.SetSeam(&seam);
    SCutsceneGrid grid;
    int r = 5, c = 5;
    ASSERT_TRUE(performer.ChoosePlace(1, 7, 10, grid, r, c));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(c, -1);
    // Without a seam there is no grid at all.
    CCutscenePerformer alone(&game);
    EXPECT_FALSE(alone.ChoosePlace(1, 7, 10, grid, r, c));
}

TEST(CutscenePlaces, ThePoseFacesTheNormalisedDirectionAndAZeroOneFacesPlusY)
{
    CTactGame game;
    CCutscenePerformer performer(&game);
    PoseSeam seam;
    performer.SetSeam(&seam);
    performer.SetActorPose(3, Vector3(10, 20, 30), Vector3(0, -4, 0), true, false);
    performer.SetActorPose(3, Vector3(1, 2, 3), Vector3(0, 0, 0), false, true);
    performer.SetActorPose(-1, Vector3(1, 2, 3), Vector3(1, 0, 0), false, true);
    ASSERT_EQ(seam.poses.size(), 2u);
    EXPECT_FLOAT_EQ(seam.poses[0].direction.y, -1.0f);
    EXPECT_FLOAT_EQ(seam.poses[0].point.z, 30.0f);
    EXPECT_TRUE(seam.poses[0].refreshNodes);
    EXPECT_FALSE(seam.poses[0].updateAnimation);
    EXPECT_FLOAT_EQ(seam.poses[1].direction.x, 0.0f);
    EXPECT_FLOAT_EQ(seam.poses[1].direction.y, 1.0f);
    EXPECT_TRUE(seam.poses[1].updateAnimation);
}

TEST(CutscenePlaces, TheLookWeightStaysBetweenZeroAndOne)
{
    CTactGame game;
    CCutscenePerformer performer(&game);
    PoseSeam seam;
    performer.SetSeam(&seam);
    performer.SetActorLookWeight(2, 1.7f);
    performer.SetActorLookWeight(2, -0.5f);
    performer.SetActorLookWeight(2, 0.25f);
    performer.SetActorLookWeight(-1, 0.25f);
    performer.ResetActorLook(2);
    performer.ResetActorLook(-1);
    EXPECT_EQ(seam.weights, (std::vector<float>{1.0f, 0.0f, 0.25f}));
    EXPECT_EQ(seam.resets, std::vector<int>{2});
}

TEST(CutscenePlaces, TheFadesAreTheWindowsRequestsOutTwoAndInOne)
{
    CTactGame game;
    CCutscenePerformer performer(&game);
    performer.StartFadeOut();
    EXPECT_EQ(game.TakeFadeRequest(), 2);
    EXPECT_EQ(game.TakeFadeRequest(), 0);
    performer.StartFadeIn();
    EXPECT_EQ(game.TakeFadeRequest(), 1);
    // A script's subtitle is the game's title until hidden.
    CCutsceneScript script;
    script.SetPerformer(&performer);
    script.SetSubtitle(u"Hello there");
    ASSERT_NE(game.GetShownTitle(), nullptr);
    EXPECT_EQ(std::u16string(game.GetShownTitle()), u"Hello there");
    script.HideSubtitle();
    EXPECT_EQ(game.GetShownTitle(), nullptr);
}
