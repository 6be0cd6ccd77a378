// Editing the squads of AI units: a Unit_Phase row's squad is built in the barracks of the
// strategic game with a full store, one more soldier can join, and the squad is written to the
// row's file, through the caller's writer or by the barracks itself.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/tables/UnitRecords.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace soldiertest;

namespace {

class AIUnitEditing : public Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        CUnitRecord unit;
        unit.name = "Raider";
        unit.raceCode = 1;
        unit.subraceClass = 33;
        db().unitTable.Records().push_back(unit);
        CUnitPhaseRecord phase;
        phase.unitName = "Raider";
        phase.phaseName = "intro";
        phase.equipcfg = "raider_intro.txt";
        phase.unitIndex = 0;
        db().unitPhaseTable.Records().push_back(phase);
        // The store is filled from the database's Equipment rows: the fixture's items.
        db().equipmentTable.Records() = table.rows;
        game = std::make_unique<CStratGame>(nullptr);
        game->barracks.GetActiveSquad().slotCount = CSquad::SLOT_COUNT;
        game->store.countKind = 1;   // as in a begun game: the store counts what stays on Earth
        playerId = game->barracks.AddUnit(1, 1, 0);
        ASSERT_GE(playerId, 0);
    }
    void TearDown() override
    {
        game.reset();
        Soldiers::TearDown();
    }

    int SquadMembers() const
    {
        int members = 0;
        for (const CStratUnit* member : game->barracks.GetActiveSquad().slots)
            members += member != nullptr;
        return members;
    }

    strattest::TestServices services;
    std::unique_ptr<CStratGame> game;
    int playerId = -1;
};

}   // namespace

TEST_F(AIUnitEditing, AnUnknownUnitOrPhaseChangesNothing)
{
    struct Case { const char* unit; const char* phase; };
    for (const Case& c : {Case{"Raider", "outro"}, Case{"Nobody", "intro"}, Case{nullptr, nullptr}}) {
        SCOPED_TRACE(c.unit ? c.unit : "(null)");
        EXPECT_FALSE(game->StartAIUnitEditing(c.unit, c.phase));
        EXPECT_EQ(game->aiUnitPhaseIndex, -1);
        EXPECT_NE(game->barracks.GetUnit(playerId), nullptr);
        EXPECT_TRUE(game->store.items.empty());
        EXPECT_TRUE(game->store.categoryFilterOn);
    }
    // Without an editing row neither adding nor stopping does anything.
    const int units = game->barracks.GetUnitCount();
    game->AddAIUnit();
    EXPECT_EQ(game->barracks.GetUnitCount(), units);
    std::vector<std::string> written;
    game->StopAIUnitEditing([&written](const char* file) { written.push_back(file); });
    EXPECT_TRUE(written.empty());
    game->SaveAIUnitEditing("Raider", "outro", [&written](const char* file) { written.push_back(file); });
    EXPECT_TRUE(written.empty());
}

TEST_F(AIUnitEditing, TheRowsSquadIsEditedWithAFullStoreAndWrittenAtTheEnd)
{
    ScratchFolder folder;   // the row's squad file is missing here: seven new soldiers
    ASSERT_TRUE(game->StartAIUnitEditing("Raider", "intro"));
    EXPECT_EQ(game->aiUnitPhaseIndex, 0);
    EXPECT_EQ(game->aiUnitRace, 1);
    EXPECT_EQ(game->aiUnitSubRace, 33);
    // The barracks was emptied: nobody of the player's sub-race is left.
    for (int id = 0; id < game->barracks.GetUnitCount(); ++id)
        if (const CStratUnit* unit = game->barracks.GetUnit(id))
            EXPECT_EQ(unit->GetCharacter()->subRace, 33) << id;
    EXPECT_EQ(SquadMembers(), CSquad::SLOT_COUNT);
    for (const CStratUnit* member : game->barracks.GetActiveSquad().slots) {
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->GetCharacter()->subRace, 33);
    }
    // 500 of every Equipment row, all of them visible while the editing flag is off.
    EXPECT_EQ(game->store.items.size(), db().equipmentTable.Records().size());
    ASSERT_FALSE(game->store.items.empty());
    for (const auto& entry : game->store.items)
        EXPECT_GE(entry->count, 500);   // ammunition counts its rounds
    EXPECT_FALSE(game->store.categoryFilterOn);
    EXPECT_EQ(game->store.visible.size(), game->store.items.size());

    // One more soldier joins the crew; the squad is full, so he stays out of it.
    const int units = game->barracks.GetUnitCount();
    game->AddAIUnit();
    EXPECT_EQ(game->barracks.GetUnitCount(), units + 1);
    EXPECT_EQ(SquadMembers(), CSquad::SLOT_COUNT);
    // With a free slot he takes it.
    game->barracks.RemoveUnitFromSquad(game->barracks.GetActiveSquad().GetUnit(3)->id, false);
    game->AddAIUnit();
    EXPECT_EQ(SquadMembers(), CSquad::SLOT_COUNT);
    EXPECT_EQ(game->barracks.GetActiveSquad().GetUnit(3)->id, units + 1);

    // Saving through the caller's writer names the row's file and keeps editing.
    std::vector<std::string> written;
    game->SaveAIUnitEditing("Raider", "intro", [&written](const char* file) { written.push_back(file); });
    EXPECT_EQ(written, std::vector<std::string>{"raider_intro.txt"});
    EXPECT_EQ(game->aiUnitPhaseIndex, 0);

    // Stopping without a writer: the barracks writes the whole squad into the row's file.
    game->StopAIUnitEditing();
    EXPECT_EQ(game->aiUnitPhaseIndex, -1);
    EXPECT_TRUE(game->store.categoryFilterOn);
    const std::string text = ReadFileText("raider_intro.txt");
    EXPECT_EQ(text.rfind("Squad RECORD", 0), 0u) << text.substr(0, 60);
    size_t soldiers = 0;
    for (size_t at = text.find("StratUnit RECORD"); at != std::string::npos; at = text.find("StratUnit RECORD", at + 1))
        ++soldiers;
    EXPECT_EQ(soldiers, size_t(CSquad::SLOT_COUNT));
    // The squad points into the barracks again: its soldiers stay there.
    EXPECT_EQ(SquadMembers(), CSquad::SLOT_COUNT);
    EXPECT_FALSE(game->barracks.GetActiveSquad().ownUnits);
}
