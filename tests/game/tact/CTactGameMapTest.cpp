// The mission object's walk over the field grid and the ground heights it gives points.

#include "game/tact/core/CTactGame.h"

#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TactMap : public testing::Test
{
protected:
    void SetUp() override { game.SetManagerSeam(&seam); }

    // The centre of field (x, y) of the test grid, raised by dz.
    static Vector3 Over(int x, int y, float dz = 0.0f)
    {
        return Vector3(50.0f * float(x) + 25.0f, 50.0f * float(y) + 25.0f, 10.0f * float(x) + dz);
    }

    strattest::TestServices services;
    tacttest::RecordingSeam seam;
    CTactGame game;
};

}   // namespace

TEST_F(TactMap, AWalkEndsOnTheFieldUnderThePoint)
{
    const SFieldId start{0, 2, 2};
    SFieldId out;
    // Over the start field: answered at once, true when the field is not above the point.
    EXPECT_TRUE(game.WalkToPoint(Over(2, 2, 5), start, out));
    EXPECT_EQ(out, start);
    EXPECT_FALSE(game.WalkToPoint(Over(2, 2, -5), start, out));
    EXPECT_EQ(out, start);

    // Three fields east (+x): the walk ends there.
    EXPECT_TRUE(game.WalkToPoint(Over(5, 2, 1), start, out));
    EXPECT_EQ(out, (SFieldId{0, 5, 2}));
    // Diagonally: x first, then y.
    EXPECT_TRUE(game.WalkToPoint(Over(0, 7, 1), start, out));
    EXPECT_EQ(out, (SFieldId{0, 0, 7}));

    // Beyond the east edge: the walk tries the other axis, then gives up where it stands.
    EXPECT_FALSE(game.WalkToPoint(Over(14, 2, 200), start, out));
    EXPECT_EQ(out, (SFieldId{0, 9, 2}));
    // An invalid start answers false.
    EXPECT_FALSE(game.WalkToPoint(Over(2, 2), SFieldId{}, out));
}

TEST_F(TactMap, PointsTakeTheHeightOfTheFieldTheyLieOn)
{
    Vector3 points[] = {Over(3, 2, 77), Over(0, 0, 77), Over(2, 2, 77), Over(20, 2, 77)};
    game.AssignGroundHeights(SFieldId{0, 2, 2}, points, 4, false);
    EXPECT_FLOAT_EQ(points[0].z, 30.0f);
    EXPECT_FLOAT_EQ(points[1].z, 0.0f);
    EXPECT_FLOAT_EQ(points[2].z, 20.0f);
    // Out of reach: the height of the field where the walk stopped (the east edge).
    EXPECT_FLOAT_EQ(points[3].z, 90.0f);
    EXPECT_FLOAT_EQ(points[3].x, Over(20, 2).x);

    // A ladder in the way stops the walk before it.
    seam.ladders = {SFieldId{0, 4, 2}};
    Vector3 past = Over(6, 2, 77);
    game.AssignGroundHeights(SFieldId{0, 2, 2}, &past, 1, false);
    EXPECT_FLOAT_EQ(past.z, 30.0f);

    Vector3 one = Over(7, 2, 77);
    game.AssignGroundHeight(SFieldId{0, 5, 2}, one, false);
    EXPECT_FLOAT_EQ(one.z, 70.0f);
    Vector3 far = Over(30, 2, 77);
    game.AssignGroundHeight(SFieldId{0, 5, 2}, far, false);
    EXPECT_FLOAT_EQ(far.z, 90.0f);
}

TEST_F(TactMap, ASurfaceNeedsADirectionAndAScene)
{
    int out = 5;
    EXPECT_FALSE(game.GetSurfaceMaterial(Vector3(0, 0, 0), Vector3(0, 0, 0), 50.0f, out));
    EXPECT_EQ(out, -1);
    out = 5;
    EXPECT_FALSE(game.GetSurfaceMaterial(Vector3(0, 0, 0), Vector3(0, 0, 1), 50.0f, out));   // no scene
    EXPECT_EQ(out, -1);
}
