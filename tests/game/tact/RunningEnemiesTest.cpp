// The enemies of a new game's first mission, brought within sight of the player's soldiers, think
// for themselves in the running application: within 600 game ticks their unit AI chooses weapons
// and targets and they leave the fields they stood on. (Whether they also fire within the window
// depends on the squad's draw: the shots are not checked here yet.) A panicked enemy's unit AI
// neither thinks nor acts while the panic lasts (the game drives the unit), and thinks again once
// it is over. The frames are kept as
// pictures/running-enemies-*.png for a person to look at.

#include "game/tact/core/CTactGame.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/tact/RunningEnemiesFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using tacttest::RunningEnemies;

TEST_F(RunningEnemies, EnemiesInSightChooseTargetsAndLeaveTheirFieldsWithin600Ticks)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight());
    Picture("in-sight");
    std::set<CTactUnit*> chose;
    const int32_t start = game->GetGameTick();
    Run(600, [&] {
        for (CTactUnit* unit : enemies)
            if (unit->AI && unit->AI->curWeaponDesc.IsSet() &&
                (unit->AI->bestEnemyForCurWeapon || unit->AI->bestEnemyForConsideredWeapon))
                chose.insert(unit);
        return false;
    });
    EXPECT_GE(game->GetGameTick() - start, 600);
    Frames(3);
    Picture("after-600-ticks");

    EXPECT_FALSE(chose.empty()) << "no enemy chose a weapon and a target";
    int moved = 0;
    for (CTactUnit* unit : enemies)
        moved += unit->IsPlaced() && !(unit->currentData->field == startField[unit]) ? 1 : 0;
    EXPECT_GT(moved, 0) << "no enemy left its field";
}

TEST_F(RunningEnemies, APanickedEnemysUnitAIStandsStillUntilThePanicEnds)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight());
    // Without a weapon a panicked unit has no one to fire at: the game may only make it run.
    CTactUnit& panicked = *enemies.front();
    Disarm(panicked);
    Run(30);
    panicked.GetAuras().panicked.Start(100.0f, false, 300);
    ASSERT_TRUE(panicked.GetAuras().panicked.IsActive());
    ASSERT_FALSE(panicked.CanTakeOrders());
    const int32_t delay = panicked.AI->thinkDelay;
    const SUnitTask task = panicked.AI->unitTask;
    const int32_t start = game->GetGameTick();
    bool aiStill = true;
    Run(400, [&] {
        if (!panicked.GetAuras().panicked.IsActive())
            return true;
        aiStill = aiStill && panicked.AI->thinkDelay == delay && panicked.AI->unitTask.type == task.type &&
                  panicked.AI->unitTask.waitTime == task.waitTime;
        return false;
    });
    const int32_t over = game->GetGameTick() - start;
    EXPECT_FALSE(panicked.GetAuras().panicked.IsActive()) << "the panic outlasted 400 ticks";
    EXPECT_GE(over, 290);
    EXPECT_TRUE(aiStill) << "the unit AI thought or acted while the unit panicked";

    // Once the panic is over, the unit AI thinks again.
    Run(40, [&] { return panicked.AI->thinkDelay != delay; });
    EXPECT_NE(panicked.AI->thinkDelay, delay);
}

}   // namespace
