// The enemies of a new game's first mission, brought within sight of the player's soldiers, think
// for themselves in the running application: within 600 game ticks their unit AI chooses weapons
// and targets, leave the fields they stood on and fire at the soldiers (the log reports their hits
// and misses). A panicked enemy's unit AI neither thinks nor acts while the panic lasts (the game
// drives the unit), and thinks again once it is over; an enemy holding a vivid image that is hit
// hard panics and runs. The frames are kept as pictures/running-enemies-*.png for a person to
// look at.

#include "game/items/CItem.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitHealth.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/auras/CAuraManager.h"
#include "game/units/combat/EffectResolution.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/tact/RunningEnemiesFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using tacttest::RunningEnemies;

TEST_F(RunningEnemies, EnemiesInSightChooseTargetsAndLeaveTheirFieldsWithin600Ticks)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight());
    Picture("in-sight");
    std::set<CTactUnit*> chose;
    // The shots the log reports with an enemy as their source, hit or miss.
    std::set<std::u16string> names;
    for (CTactUnit* unit : enemies)
        names.insert(unit->GetName());
    std::set<const CLogEvent*> earlier;
    for (const auto& event : game->GetLogger().events)
        earlier.insert(event.get());
    int shots = 0;
    const int32_t start = game->GetGameTick();
    Run(600, [&] {
        for (CTactUnit* unit : enemies)
            if (unit->AI && unit->AI->curWeaponDesc.IsSet() &&
                (unit->AI->bestEnemyForCurWeapon || unit->AI->bestEnemyForConsideredWeapon))
                chose.insert(unit);
        for (const auto& event : game->GetLogger().events) {
            if (!event->type || event->params.empty() || !earlier.insert(event.get()).second)
                continue;
            const std::string type = event->type->name.c_str();
            if ((type == "UNIT_HIT" || type == "UNIT_HIT_CRITICAL" || type == "UNIT_MISS") &&
                names.count(std::u16string(event->params[0].stringValue.c_str())) > 0)
                ++shots;
        }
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
    EXPECT_GT(shots, 0) << "no enemy fired at the soldiers";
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

// An enemy holding a vivid image that a soldier's shot hits hard takes fright: its status shows the
// panic (type 16), and the running game makes it run from its field while the panic lasts.
TEST_F(RunningEnemies, AnEnemyHitHardWhileHoldingAVividImagePanicsAndRuns)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight());
    const int slot = FirstPlacedSlot(*units);
    ASSERT_GE(slot, 0);
    CTactUnit& soldier = *units->GetSlotUnit(slot);
    const CItem* rifle = soldier.GetHandItem(2, 0, false);
    ASSERT_NE(rifle, nullptr) << "the soldier carries no weapon";
    // An enemy with room to run, without a weapon: a panicked unit with one fires instead.
    CTactUnit* scared = nullptr;
    for (CTactUnit* e : enemies) {
        for (int d = 0; d < 8 && !scared; ++d) {
            SFieldId next;
            if (map->GetNeighbourField(e->currentData->field, d, next) && e->CanStandAt(next, true))
                scared = e;
        }
        if (scared)
            break;
    }
    ASSERT_NE(scared, nullptr) << "every enemy is hemmed in";
    Disarm(*scared);
    // The hide of the Kelvors gives its wearer the vivid image (an "Owner" aura of effect 21).
    CInventory* inventory = scared->GetStratUnit()->GetInventory();
    std::unique_ptr<CItem> hide = CItem::CreateItemByName("Kelvor hide");
    ASSERT_NE(hide, nullptr);
    inventory->DeleteItemsInSlot(SLOT_ARMOR);
    int x = 0, y = 0, kind = SLOT_ARMOR;
    ASSERT_TRUE(inventory->CanPlaceItem(hide.get(), x, y, kind, false));
    inventory->PlaceItem(hide, kind);
    scared->auraCaster.Init(scared);
    ASSERT_TRUE(scared->GetAuras().vividImaged.IsActive());
    // A hit of half its hit points: hard enough to frighten it, not to kill it.
    SActionPrediction measure;
    AddDamageOutcome(*rifle, -1, 1.0f, false, &soldier, *scared, 1.0f, measure, 4, 1);
    float damage = 0.0f;
    for (const SEffectEntry& e : measure.entries)
        if (e.kind == SEffectEntry::HIT)
            damage = e.amount;
    ASSERT_GT(damage, 0.0f);
    CUnitHealth& health = scared->GetStratUnit()->GetCharacter()->health;
    health.SetMaxHitPoints(int(2.0f * damage) + 1);
    for (int shot = 0; shot < 8 && !scared->GetAuras().panicked.IsActive(); ++shot) {
        health.HealAll();
        ResolveItemOnUnit(&soldier, *rifle, *scared, 1.0f, false, 1, 4);
    }
    ASSERT_TRUE(scared->GetAuras().panicked.IsActive()) << "eight hard hits and no fright";
    ASSERT_TRUE(scared->IsAlive());
    const CAuraManagerGUI& icons = scared->GetAuras().gui;
    bool shown = false;
    for (int i = 0; i < icons.GetSlotCount(); ++i)
        shown = shown || icons.GetSlotType(i) == 16;
    EXPECT_TRUE(shown) << "the panic's icon";
    EXPECT_FALSE(scared->CanTakeOrders());

    const SFieldId start = scared->currentData->field;
    const Vector3 from = scared->GetWorldPosition();
    bool ran = false;
    Run(300, [&] {
        const Vector3 now = scared->GetWorldPosition();
        ran = !(scared->currentData->field == start) &&
              (now.x - from.x) * (now.x - from.x) + (now.y - from.y) * (now.y - from.y) > 30.0f * 30.0f;
        return ran || !scared->GetAuras().panicked.IsActive();
    });
    EXPECT_TRUE(ran) << "the frightened enemy never ran";
    Frames(3);
    Picture("panicked");
}

}   // namespace
