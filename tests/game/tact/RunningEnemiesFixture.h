#pragma once

// The enemies of a new game's first mission brought within sight of the player's soldiers: the
// running-enemies tests' fixture. The mission gets the raiding party when its origin names no
// opponents; the living units of the hostile AI squads are set down five to nine fields from the
// first soldier; the game runs a number of ticks with a check looked at every frame, each frame two
// ticks long whatever the machine's speed.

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
#include "app/GameStart.h"
#include "libvorrel/gui/windows/GUIFixedFrame.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tacttest {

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

    // The mission's opponents are the raiding party alone.
    static void OnlyRaiders(CMission& mission)
    {
        mission.aiSquadsInfo.foe1Squad.clear();
        mission.aiSquadsInfo.foe2Squad.clear();
        std::vector<int> members;
        tacttest::AddRaidingParty(mission, members);
    }

    // The first mission launched (its opponents as `prepare` leaves them), and the living units of
    // the hostile AI squads set down on free fields five to nine fields from the first soldier,
    // where they see the squad.
    void BringEnemiesIntoSight(void (*prepare)(CMission&) = &GiveRaiders)
    {
        ASSERT_NO_FATAL_FAILURE(LaunchFirstMission(0, prepare));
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

    // The game's master seed is the calendar second, so a run started a second later would play
    // another campaign: another first mission, another raiding party, other fields. The runs here
    // use one seed, start from the process-wide state of a fresh process (as the program's start
    // does), and every frame (on the globe as in the mission) lasts the same time however long the
    // machine took to draw it, so that a run plays the same way each time it is made.
    static constexpr int SEED = 99;
    struct SeededApp : CGameApp
    {
        int GetRandomSeed() override { return SEED; }
    };
    void SetUp() override
    {
        shell.makeGame = [] { return new SeededApp; };
        ResetProcessGameState();
        SetGuiFixedFrameTime(FRAME_MS);
        RunningMissionFixture::SetUp();
    }
    void TearDown() override
    {
        SetGuiFixedFrameTime(0);
        RunningMissionFixture::TearDown();
    }

    // The game runs for the ticks (or until the check says stop), the check looked at every frame.
    // The clock runs at the fastest speed, as a player waiting for the enemies would set it (twice
    // the normal rate: a tick every 17 ms), and every frame lasts two of its ticks however long the
    // machine took to draw it: the run counts frames and ticks, never seconds, so that a busy machine
    // plays it as an idle one does (the scene's animations keep step with the ticks too).
    void Run(int ticks, const std::function<bool()>& check = {})
    {
        const int32_t start = game->GetGameTick();
        game->SetGameSpeed(3);
        SetGuiFixedFrameTime(FRAME_MS);
        for (int frame = 0; frame < ticks + 10 && game->GetGameTick() - start < ticks &&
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

    static constexpr uint32_t FRAME_MS = 34;
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    CSquadMng* squads = nullptr;
    const CPlatformMng* map = nullptr;
    std::vector<CTactUnit*> enemies;
    std::map<CTactUnit*, SFieldId> startField;
};

}   // namespace tacttest
