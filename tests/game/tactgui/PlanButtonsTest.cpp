// The plan buttons of the tactical window over real units of the unit manager: "Clear last step"
// (command 106) takes back the last order given, "Clear plan" (command 105) drops the whole plan so
// that the soldier stays where he is and his next plain order replaces.

#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

class PlanButtons : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        seam.SetPlatforms(map.get());
        seam.SetUnits(mng.get());
        game.SetUnitSeam(&seam);
    }
    void TearDown() override
    {
        game.SetUnitSeam(nullptr);
        UnitWorld::TearDown();
    }
    // The button's command as the window presses it (pointer and size do not matter to these).
    void Press(int command) { game.ExecuteCommand(command, 0, 0, 800, 600); }

    CUnitMngSeam seam;
    CTactGame game;
};

}   // namespace

TEST_F(PlanButtons, ClearLastStepTakesBackTheLastOrderAndClearPlanTheWholePlan)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    mng->AssignSquadSlot(0, a.id);
    seam.SelectSlot(0, false);
    seam.MoveTo(F(2, 8), 2);
    seam.MoveTo(F(6, 8), 1);
    ASSERT_EQ(a.GetLastPlannedField(), F(6, 8));
    Press(106);
    EXPECT_EQ(a.GetLastPlannedField(), F(2, 8));
    EXPECT_TRUE(a.ordersPending) << "the first walk is still planned";

    Press(105);
    EXPECT_FALSE(a.ordersPending);
    EXPECT_EQ(a.GetLastPlannedField(), F(2, 2));
    // A step takes some 90 to 175 ticks: long enough for the first two of the walk.
    for (int t = 0; t < 400; ++t)
        seam.UnitTick();
    EXPECT_EQ(a.currentData->field, F(2, 2)) << "the soldier walked a cleared plan";
}

TEST_F(PlanButtons, ClearPlanStopsAWalkingSoldierAndSparesTheUnselected)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(4, 2));
    mng->AssignSquadSlot(0, a.id);
    mng->AssignSquadSlot(1, b.id);
    seam.SelectSlot(1, false);
    seam.MoveTo(F(4, 8), 2);
    seam.SelectSlot(0, false);
    seam.MoveTo(F(2, 8), 2);
    // Under way: the soldier ends the step he is in and stays on the next field.
    for (int t = 0; t < 12; ++t)
        seam.UnitTick();
    Press(105);
    EXPECT_EQ(a.GetLastPlannedField(), F(2, 3));
    for (int t = 0; t < 400; ++t)
        seam.UnitTick();
    EXPECT_EQ(a.currentData->field, F(2, 3));
    EXPECT_EQ(b.GetLastPlannedField(), F(4, 8)) << "an unselected soldier keeps his plan";
}
