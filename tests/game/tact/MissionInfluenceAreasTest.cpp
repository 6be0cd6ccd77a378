// The mission's own ground areas of fire, acid and smoke: they live in the game, run down with its
// ticks and go with its managers.

#include "game/tact/core/CTactGame.h"

#include <gtest/gtest.h>

TEST(MissionInfluenceAreas, TheGamesTicksRunTheAreasDown)
{
    CTactGame game;
    CInfluenceAreaSolver& areas = game.GetInfluenceAreaSolver();
    const int smoke = areas.AddSmoke(SFieldId{0, 1, 1}, 100.0f, false, 3, 1.0f, 0);
    const int fire = areas.AddFire(SFieldId{0, 4, 4}, 150.0f, true, 1, 10.0f, 5.0f, 0.0f);
    EXPECT_EQ(smoke, CInfluenceAreaSolver::FIRST_ID);
    EXPECT_EQ(fire, CInfluenceAreaSolver::FIRST_ID + 1);
    ASSERT_EQ(areas.GetEffects().size(), 2u);
    // An area of one tick is gone after the first; the smoke of three after the third.
    game.Tick();
    ASSERT_EQ(areas.GetEffects().size(), 1u);
    EXPECT_EQ(areas.GetEffects()[0].id, smoke);
    game.Tick();
    EXPECT_EQ(areas.GetEffects().size(), 1u);
    game.Tick();
    EXPECT_TRUE(areas.GetEffects().empty());
}

TEST(MissionInfluenceAreas, ReleasingTheManagersRemovesEveryArea)
{
    CTactGame game;
    CInfluenceAreaSolver& areas = game.GetInfluenceAreaSolver();
    areas.AddAcid(SFieldId{0, 2, 2}, 80.0f, false, 100, 1.0f, 1.0f, 1.0f);
    areas.AddSmoke(SFieldId{0, 3, 3}, 80.0f, false, 100, 1.0f, 0);
    game.ReleaseManagers();
    EXPECT_TRUE(areas.GetEffects().empty());
    // The ids go on counting for the next mission.
    EXPECT_EQ(areas.AddSmoke(SFieldId{0, 3, 3}, 80.0f, false, 5, 1.0f, 0), CInfluenceAreaSolver::FIRST_ID + 2);
}
