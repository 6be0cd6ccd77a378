// The enemies of a new game's first mission, brought within sight of the player's soldiers, think
// for themselves in the running application: within 600 game ticks their unit AI chooses weapons
// and targets and they leave the fields they stood on. (Whether they also fire within the window
// depends on the squad's draw: the shots are not checked here yet.) A panicked enemy's unit AI
// neither thinks nor acts while the panic lasts (the game drives the unit), and thinks again once
// it is over. The frames are kept as
// pictures/running-enemies-*.png for a person to look at.

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class RunningEnemies : public tacttest::RunningMissionFixture
{
protected:
    // An origin whose opponents' table row names no squad gets the raiding party the table names
    // for the villages' attackers.
    static void GiveRaiders(CMission& mission)
    {
        if (!mission.aiSquadsInfo.foe1Squad.empty() || !mission.aiSquadsInfo.foe2Squad.empty())
            return;
        std::vector<int> members;
        tacttest::AddRaidingParty(mission, members);
    }
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-enemies-") + name, "enemies.tga"); }

    // The first mission launched, and the living units of the hostile AI squads set down on free
    // fields five to nine fields from the first soldier, where they see the squad.
    void BringEnemiesIntoSight()
    {
        ASSERT_NO_FATAL_FAILURE(LaunchFirstMission(0, &GiveRaiders));
        game = CTactGame::GetCurrent();
        ASSERT_NE(game, nullptr);
        units = MissionUnits();
        ASSERT_NE(units, nullptr);
        squads = game->GetSquadMng();
        ASSERT_NE(squads, nullptr);
        CPathMng* paths = units->GetPaths();
        ASSERT_NE(paths, nullptr);
        const int slot = FirstPlacedSlot(*units);
        ASSERT_GE(slot, 0);
        CTactUnit* soldier = units->GetSlotUnit(slot);
        ASSERT_NE(soldier, nullptr);
        std::vector<SFieldId> around;
        paths->GetFieldsInRadius(soldier->currentData->field, 450.0f, nullptr, &around);
        map = units->GetPlatforms();
        ASSERT_NE(map, nullptr);
        const Vector3 centre = map->GetFieldPosition(soldier->currentData->field);
        size_t next = 0;
        for (int s = 0; s < squads->GetSquadCount(); ++s) {
            CTactSquad* squad = squads->GetSquad(s);
            if (!squad->aiControlled || units->GetRelation(0, squad->side) != 2)
                continue;
            for (int i = 0; i < squad->GetUnitCount(); ++i) {
                CTactUnit* unit = squad->GetUnit(i);
                if (!unit || !unit->IsPlaced() || !unit->IsAlive())
                    continue;
                bool placed = false;
                for (; next < around.size() && !placed; ++next) {
                    const float d = map->GetFieldPosition(around[next]).Distance(centre);
                    placed = d >= 250.0f && units->RelocateUnit(unit->id, around[next]);
                }
                if (!placed)
                    continue;
                enemies.push_back(unit);
                startField[unit] = unit->currentData->field;
            }
        }
        ASSERT_FALSE(enemies.empty()) << "origin " << first->missionOrigin << " brought no enemies to the soldiers";
        Frames(3);
    }

    // The game runs for the ticks (or until the check says stop), the check looked at every frame.
    void Run(int ticks, const std::function<bool()>& check = {})
    {
        const int32_t start = game->GetGameTick();
        game->ResumeGame();
        for (int frame = 0; frame < 40 * ticks && game->GetGameTick() - start < ticks &&
                            shell.game->GetState() == CGameApp::asTacticalGame;
             ++frame) {
            shell.App().Idle();
            if (check && check())
                break;
        }
    }

    // Every item of the hands, the belt and the backpack is taken from the unit.
    static void Disarm(CTactUnit& unit)
    {
        CInventory* inventory = unit.GetStratUnit()->GetInventory();
        for (int kind : {SLOT_RIGHT_HAND, SLOT_LEFT_HAND, SLOT_BELT, SLOT_BACKPACK})
            if (CEquipSlot* slot = inventory->SlotOfKind(kind))
                slot->DeleteAll();
    }

    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    CSquadMng* squads = nullptr;
    const CPlatformMng* map = nullptr;
    std::vector<CTactUnit*> enemies;
    std::map<CTactUnit*, SFieldId> startField;
};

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
