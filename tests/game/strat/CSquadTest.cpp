// Squads: the slots of soldiers, the record "Squad" in its id form (barracks) and its owning form
// (squad files), and the token-squad operations that take soldiers and squads.
#include "game/strat/people/CSquad.h"

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace soldiertest;

namespace {

std::string Save(CSquad& squad, int mask = lsmState)
{
    return mdstest::WriteText([&](CMDSStream* s) { squad.LoadSave(14, s, "squad", mask); });
}

int Load(CSquad& squad, const std::string& text, int mask = lsmState)
{
    mdstest::Reading reading(text, true);
    return squad.LoadSave(13, &reading.stream, "squad", mask);
}

std::vector<int> SlotIdsOf(const CSquad& squad)
{
    std::vector<int> ids;
    for (const CStratUnit* unit : squad.slots)
        ids.push_back(unit ? unit->id : -1);
    return ids;
}

class Squads : public Soldiers
{
protected:
    // An equipped human soldier with the id.
    std::unique_ptr<CStratUnit> Soldier(int id)
    {
        auto unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        unit->SetupAppearance();
        unit->EquipDefault(false);
        unit->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
        unit->SetId(id);
        return unit;
    }
};

}   // namespace

TEST_F(Squads, SlotsTakeSoldiersByPlaceOrTheFirstFreeOne)
{
    auto a = Soldier(1), b = Soldier(2);
    CSquad squad;
    ASSERT_EQ(squad.slots.size(), 7u);
    EXPECT_FALSE(squad.SetUnit(a.get(), 7));
    EXPECT_FALSE(squad.SetUnit(a.get(), -2));
    EXPECT_FALSE(squad.SetUnit(nullptr, 0));
    EXPECT_FALSE(a->isInActiveSquad);
    ASSERT_TRUE(squad.SetUnit(a.get(), 0));
    ASSERT_TRUE(squad.SetUnit(b.get(), -1));
    EXPECT_EQ(SlotIdsOf(squad), (std::vector<int>{1, 2, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(b->isInActiveSquad);
    EXPECT_EQ(squad.RemoveAt(1), b.get());
    EXPECT_FALSE(b->isInActiveSquad);
    EXPECT_EQ(squad.RemoveAt(1), nullptr);
    EXPECT_EQ(squad.RemoveAt(7), nullptr);
    EXPECT_EQ(squad.GetUnit(-1), nullptr);

    std::vector<std::unique_ptr<CStratUnit>> crew;
    for (int id = 10; id < 17; ++id) {
        crew.push_back(Soldier(id));
        squad.SetUnit(crew.back().get(), -1);
    }
    EXPECT_FALSE(squad.SetUnit(b.get(), -1));   // no free slot left
}

TEST_F(Squads, TheBarracksFormWritesIdsAndALoadEmptiesTheSlots)
{
    auto four = Soldier(4), nine = Soldier(9);
    CSquad squad;
    squad.SetUnit(four.get(), 0);
    squad.SetUnit(nine.get(), 2);
    const std::string text = Save(squad);
    EXPECT_NE(text.find("units ARRAY 7\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INT 4\r\n"), std::string::npos);
    EXPECT_EQ(text.find("StratUnit"), std::string::npos);   // no soldier is written whole

    CSquad loaded;
    auto stale = Soldier(5);
    loaded.SetUnit(stale.get(), 3);
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(loaded.slotIds, (std::vector<int>{4, -1, 9, -1, -1, -1, -1}));
    EXPECT_EQ(SlotIdsOf(loaded), std::vector<int>(7, -1));   // empty until the barracks links them

    // Linked again by id, the squad writes the same bytes.
    loaded.SetUnit(four.get(), 0);
    loaded.SetUnit(nine.get(), 2);
    EXPECT_EQ(Save(loaded), text);
}

TEST_F(Squads, OnlyTheStateLoadEmptiesTheSlotsAndOnlyTheStateSaveRebuildsIds)
{
    auto four = Soldier(4);
    CSquad squad;
    squad.SetUnit(four.get(), 1);
    squad.slotIds = {8, 8};
    // A save with more than the state bit keeps the ids as they are; a save without it writes
    // nothing at all.
    const std::string both = Save(squad, lsmState | lsmTemplate);
    EXPECT_NE(both.find("units ARRAY 2\r\n"), std::string::npos) << both;
    EXPECT_EQ(Save(squad, lsmTemplate), "");
    EXPECT_EQ(squad.slotIds, (std::vector<int>{8, 8}));

    CSquad loaded;
    loaded.SetUnit(four.get(), 0);
    ASSERT_EQ(Load(loaded, both, lsmState | lsmTemplate), 0);
    EXPECT_EQ(loaded.slotIds, (std::vector<int>{8, 8}));
    EXPECT_EQ(loaded.GetUnit(0), four.get());
}

TEST_F(Squads, ASquadFileHoldsWholeSoldiersAndRoundTrips)
{
    auto three = Soldier(3), zero = Soldier(0);
    services.texts["TroopName/007::NAME"] = "Hawk";
    zero->name = "TroopHawk";
    zero->nick.SetText(olk::CWString(u"Hawkeye"));
    three->name = "TroopHawk";
    three->nick.SetText(olk::CWString(u"Owl"));
    CSquad squad;
    squad.SetUnit(three.get(), 2);
    squad.SetUnit(zero.get(), 0);
    squad.ownUnits = true;   // as for writing the barracks' squad to a file
    const std::string text = Save(squad);
    squad.ownUnits = false;
    EXPECT_NE(text.find("units PARRAY 7\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("StratUnit RECORD"), std::string::npos);

    CSquad file;
    file.ownUnits = true;
    ASSERT_EQ(Load(file, text), 0);
    EXPECT_EQ(SlotIdsOf(file), (std::vector<int>{0, -1, 3, -1, -1, -1, -1}));
    ASSERT_EQ(file.ownedUnits.size(), 7u);
    ASSERT_NE(file.GetUnit(2), nullptr);
    EXPECT_NE(file.GetUnit(2), three.get());   // new soldiers, owned by the squad
    EXPECT_EQ(Narrow(file.GetUnit(0)->nick), "Hawkeye");
    EXPECT_TRUE(file.GetUnit(0)->isInActiveSquad);
    ASSERT_NE(file.GetUnit(2)->GetRightHandItem(), nullptr);
    EXPECT_STREQ(file.GetUnit(2)->GetRightHandItem()->definitionName.c_str(), "Assault rifle");
    EXPECT_EQ(Save(file), text);

    // A second read replaces the soldiers of the first.
    ASSERT_EQ(Load(file, text), 0);
    EXPECT_EQ(Save(file), text);
}

TEST_F(Squads, AFileOfTheOtherFormFailsAndKeepsTheSlots)
{
    auto one = Soldier(1);
    CSquad squad;
    squad.SetUnit(one.get(), 0);
    const std::string ids = Save(squad);
    squad.ownUnits = true;
    const std::string whole = Save(squad);
    squad.ownUnits = false;

    CSquad barracks;
    barracks.SetUnit(one.get(), 4);
    EXPECT_EQ(Load(barracks, whole), -4);
    EXPECT_EQ(barracks.GetUnit(4), one.get());
    EXPECT_TRUE(barracks.slotIds.empty());

    CSquad file;
    file.ownUnits = true;
    file.SetUnit(one.get(), 1);
    EXPECT_EQ(Load(file, ids), -4);
    EXPECT_EQ(file.GetUnit(1), one.get());
    EXPECT_TRUE(file.ownedUnits.empty());
}

TEST_F(Squads, DamagedRecordsFailWithTheirCodes)
{
    auto one = Soldier(1);
    CSquad squad;
    squad.SetUnit(one.get(), 0);
    squad.ownUnits = true;
    const std::string whole = Save(squad);
    squad.ownUnits = false;
    const std::string ids = Save(squad);

    struct Case
    {
        const char* what;
        bool owning;
        std::string from, to;
        int code;
    };
    const Case cases[] = {
        {"field name", false, "squad Squad", "team Squad", -2},
        {"type name", false, "squad Squad", "squad Team", -2},
        {"RECORD", false, "Squad RECORD", "Squad RECORDS", -3},
        {"key", false, "units ARRAY", "unit ARRAY", -2},
        {"id value tag", false, "INT 1", "STR 1", -5},
        {"negative count", false, "ARRAY 7", "ARRAY -7", -5},
        {"huge count", false, "ARRAY 7", "ARRAY 99999999", -5},
        {"closer", false, "END_OF_Squad", "END_OF_Team", -2},
        {"soldier record", true, "StratUnit RECORD", "StratUnit RECORDS", -5},
        {"soldier key", true, "isShipped BOOL", "isShipped INT", -5},
        {"pointer tag", true, "PTR 0", "PT 0", -5},
    };
    for (const Case& c : cases) {
        std::string text = c.owning ? whole : ids;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        CSquad loaded;
        loaded.ownUnits = c.owning;
        loaded.SetUnit(one.get(), 6);
        EXPECT_EQ(Load(loaded, text), c.code) << c.what;
        EXPECT_EQ(loaded.GetUnit(6), one.get()) << c.what;   // the failed read keeps the slots
        EXPECT_TRUE(loaded.ownedUnits.empty()) << c.what;
    }
    CSquad cut;
    cut.ownUnits = true;
    EXPECT_NE(Load(cut, whole.substr(0, whole.size() / 2)), 0);
    EXPECT_TRUE(cut.ownedUnits.empty());
}

TEST_F(Squads, ATokenSquadStoresTheSquadsSoldiersInPlaceOrder)
{
    auto four = Soldier(4), nine = Soldier(9);
    CStratUnit bare;   // no inventory
    bare.SetId(2);
    CSquad squad;
    squad.SetUnit(nine.get(), 0);
    squad.SetUnit(&bare, 1);
    squad.SetUnit(four.get(), 3);

    CTokenSquad token;
    token.StoreUnitItem(7, SLOT_RIGHT_HAND, table.Make("Assault rifle").get());   // dropped
    EXPECT_EQ(token.StoreSquad(squad), 7);
    EXPECT_EQ(token.squadMembers, (std::vector<int>{9, 2, -1, 4, -1, -1, -1}));
    const auto& list = token.tokenInventories.tokenInventoryList;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->unitId, 9);
    EXPECT_EQ(list[1]->unitId, 2);
    EXPECT_TRUE(list[1]->slots.empty());
    EXPECT_EQ(list[2]->unitId, 4);
    EXPECT_EQ(list[2]->CountItems(SLOT_RIGHT_HAND), 1);
    EXPECT_EQ(token.tokenInventories.Find(7), nullptr);
}

TEST_F(Squads, StoringASoldierTwiceKeepsOneTokenInventoryAtTheEnd)
{
    auto four = Soldier(4), nine = Soldier(9);
    CTokenSquad token;
    token.StoreUnitInventory(*four);
    token.StoreUnitInventory(*nine);
    const auto& list = token.tokenInventories.tokenInventoryList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->CountItems(SLOT_RIGHT_HAND), 1);
    four->ReleaseInventory();   // stored again without equipment: the old token goes
    token.StoreUnitInventory(*four);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->unitId, 9);
    EXPECT_EQ(list[1]->unitId, 4);
    EXPECT_TRUE(list[1]->slots.empty());

    token.StoreUnitItem(*nine, SLOT_HELMET, table.Make("Assault rifle").get());
    EXPECT_EQ(list[0]->CountItems(SLOT_HELMET), 1);
    token.SetMember(*nine, 3);
    EXPECT_TRUE(token.IsMember(9));
    EXPECT_EQ(token.squadMembers[3], 9);
    token.SetMember(*nine, 7);   // outside the line-up: nothing
    EXPECT_EQ(token.squadMembers.size(), 7u);
}

TEST_F(Squads, OnlyTheSlotsInUseCount)
{
    std::vector<std::unique_ptr<CStratUnit>> units;
    for (int id = 0; id < 7; ++id)
        units.push_back(Soldier(id));
    CSquad squad;
    EXPECT_EQ(squad.GetSlotCount(), 7);
    EXPECT_TRUE(squad.IsEmpty());
    squad.SetSlotCount(5);
    EXPECT_FALSE(squad.SetUnit(units[5].get(), 5));
    EXPECT_FALSE(units[5]->isInActiveSquad);
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_FALSE(squad.IsFull());
        EXPECT_EQ(squad.FirstFreeSlot(), slot);
        ASSERT_TRUE(squad.SetUnit(units[size_t(slot)].get(), -1));
    }
    EXPECT_TRUE(squad.IsFull());
    EXPECT_FALSE(squad.IsEmpty());
    EXPECT_EQ(squad.FirstFreeSlot(), -1);
    EXPECT_FALSE(squad.SetUnit(units[6].get(), -1));
    EXPECT_EQ(squad.FindSlotById(3), 3);
    EXPECT_EQ(squad.FindSlotById(6), -1);

    // A slot beyond the count holds on to a soldier put there before, unseen.
    squad.SetSlotCount(7);
    ASSERT_TRUE(squad.SetUnit(units[6].get(), 6));
    squad.SetSlotCount(5);
    EXPECT_EQ(squad.GetUnit(6), nullptr);
    EXPECT_EQ(squad.RemoveAt(6), nullptr);
    EXPECT_EQ(squad.FindSlotById(6), -1);
    squad.StoreUnitIds(lsmState);
    EXPECT_EQ(squad.slotIds, (std::vector<int>{0, 1, 2, 3, 4, -1, 6}));   // the save sees all seven

    squad.ClearTacticalLinks();
    struct Player : ISoldierPlayer
    {
        int forgotten = 0;
        void ForgetSoldier() override { ++forgotten; }
    } tactical;
    units[2]->SetTacticalUnit(&tactical);
    squad.ClearTacticalLinks();
    EXPECT_EQ(units[2]->tacticalUnit, nullptr);
    // A soldier deleted while a unit plays him tells it.
    std::unique_ptr<CStratUnit> gone = Soldier(20);
    gone->SetTacticalUnit(&tactical);
    gone.reset();
    EXPECT_EQ(tactical.forgotten, 1);
}

TEST_F(Squads, SlotColoursAreFixedPerSlot)
{
    CSquad squad;
    struct Case { int slot; int r, g, b; };
    const Case cases[] = {{0, 254, 152, 19}, {1, 253, 227, 51}, {2, 97, 255, 89}, {3, 65, 248, 228},
                          {4, 60, 175, 255}, {5, 233, 76, 252}, {6, 255, 50, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const CSquad::ColourPair* pair = squad.GetSlotColour(c.slot);
        ASSERT_NE(pair, nullptr);
        for (const SSlotColour& colour : *pair) {
            EXPECT_FLOAT_EQ(colour.r, float(c.r) / 255.0f);
            EXPECT_FLOAT_EQ(colour.g, float(c.g) / 255.0f);
            EXPECT_FLOAT_EQ(colour.b, float(c.b) / 255.0f);
            EXPECT_FLOAT_EQ(colour.a, 1.0f);
        }
    }
    EXPECT_EQ(squad.GetSlotColour(7), nullptr);
    EXPECT_EQ(squad.GetSlotColour(-1), nullptr);
    squad.SetSlotCount(5);
    EXPECT_EQ(squad.GetSlotColour(5), nullptr);
}

// One generator serves every squad's draw: four squads of three read afresh from one file, one
// soldier taken from each, give the slots 2, 2, 1, 1 (the generator's first four draws below 3, from
// the seed 1), not the same slot each time. The generator is seeded on its first use in the
// process, so the draws run in a process of their own.
TEST_F(Squads, FreshSquadsShareOneGeneratorForTheirRandomSoldier)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto soldiers = std::vector<std::unique_ptr<CStratUnit>>();
    CSquad source;
    for (int slot = 0; slot < 3; ++slot) {
        soldiers.push_back(Soldier(slot));
        source.SetUnit(soldiers.back().get(), slot);
    }
    source.ownUnits = true;
    const std::string text = Save(source);
    auto draw = [&text] {
        std::string picks;
        for (int squadNumber = 0; squadNumber < 4; ++squadNumber) {
            CSquad file;
            file.ownUnits = true;
            if (Load(file, text) != 0)
                std::_Exit(2);
            std::unique_ptr<CStratUnit> taken = file.TakeRandomUnit();
            picks += taken ? std::to_string(taken->id) : std::string("-");
        }
        std::fprintf(stderr, "picks %s\n", picks.c_str());
        std::_Exit(picks == "2211" ? 0 : 1);
    };
    EXPECT_EXIT(draw(), testing::ExitedWithCode(0), "picks 2211");
    // The same numbers from the engine's generator on a state of the test's own.
    int32_t state = 1;
    std::string expected;
    for (int i = 0; i < 4; ++i)
        expected += std::to_string(CRandomGenerator::GetRandom(state, 3));
    EXPECT_EQ(expected, "2211");
}

// A game started again in the same process puts the generator back at its first use: the draws
// after the reset are those of a fresh process, whatever was drawn before it.
TEST_F(Squads, TheRandomSoldiersGeneratorResetDrawsAsOnItsFirstUse)
{
    auto soldiers = std::vector<std::unique_ptr<CStratUnit>>();
    CSquad source;
    for (int slot = 0; slot < 3; ++slot) {
        soldiers.push_back(Soldier(slot));
        source.SetUnit(soldiers.back().get(), slot);
    }
    source.ownUnits = true;
    const std::string text = Save(source);
    auto picks = [&text](int count) {
        std::string out;
        for (int squadNumber = 0; squadNumber < count; ++squadNumber) {
            CSquad file;
            file.ownUnits = true;
            EXPECT_EQ(Load(file, text), 0);
            std::unique_ptr<CStratUnit> taken = file.TakeRandomUnit();
            out += taken ? std::to_string(taken->id) : std::string("-");
        }
        return out;
    };
    picks(3);
    CSquad::ResetTakeRandomUnit();
    EXPECT_EQ(picks(4), "2211");
    CSquad::ResetTakeRandomUnit();
    EXPECT_EQ(picks(4), "2211");
}

TEST_F(Squads, ARandomSoldierComesOnlyFromAnOccupiedSlot)
{
    auto zero = Soldier(0), two = Soldier(2);
    zero->name = "Zero";
    two->name = "Two";
    CSquad source;
    source.SetUnit(zero.get(), 0);
    source.SetUnit(two.get(), 2);
    source.ownUnits = true;
    const std::string text = Save(source);
    int seen[2] = {0, 0};
    for (int round = 0; round < 12; ++round) {
        CSquad file;
        file.ownUnits = true;
        ASSERT_EQ(Load(file, text), 0);
        // Draw a different number of times from each squad.
        std::unique_ptr<CStratUnit> first = file.TakeRandomUnit();
        for (int extra = 0; extra < round % 2; ++extra) {
            ASSERT_NE(first, nullptr);
            std::unique_ptr<CStratUnit> second = file.TakeRandomUnit();
            ASSERT_NE(second, nullptr);
            EXPECT_NE(second->id, first->id);
            first = std::move(second);
        }
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->id == 0 || first->id == 2) << first->id;
        ++seen[first->id / 2];
        EXPECT_FALSE(first->isInActiveSquad);
        EXPECT_EQ(file.FindSlotById(first->id), -1);
    }
    EXPECT_GT(seen[0] + seen[1], 0);
    CSquad file;
    file.ownUnits = true;
    ASSERT_EQ(Load(file, text), 0);
    ASSERT_NE(file.TakeRandomUnit(), nullptr);
    ASSERT_NE(file.TakeRandomUnit(), nullptr);
    EXPECT_EQ(file.TakeRandomUnit(), nullptr);   // all slots empty now
    EXPECT_TRUE(file.IsEmpty());

    // A squad that owns no soldier hands none out.
    CSquad linked;
    linked.SetUnit(zero.get(), 0);
    EXPECT_EQ(linked.TakeRandomUnit(), nullptr);
    EXPECT_EQ(linked.GetUnit(0), zero.get());

    CSquad owning;
    owning.ownUnits = true;
    ASSERT_EQ(Load(owning, text), 0);
    owning.DeleteUnits();
    EXPECT_TRUE(owning.IsEmpty());
    EXPECT_TRUE(owning.ownedUnits.empty());
}

TEST_F(Squads, ASoldierHoldsOneSlotOnly)
{
    auto one = Soldier(1);
    CSquad squad;
    ASSERT_TRUE(squad.SetUnit(one.get(), 2));
    EXPECT_TRUE(squad.SetUnit(one.get(), 2));   // where he is already
    EXPECT_FALSE(squad.SetUnit(one.get(), 4));
    EXPECT_FALSE(squad.SetUnit(one.get(), -1));
    EXPECT_EQ(squad.FindSlotById(1), 2);
    EXPECT_EQ(squad.GetUnit(4), nullptr);
    EXPECT_EQ(squad.GetUnit(0), nullptr);
}

TEST_F(Squads, ASquadFileOfUnnamedAndUnequippedSoldiersSavesAgainUnchanged)
{
    // Soldiers as the console makes them for a unit definition: no troop name, no nick; one with
    // an empty slot set, one with no slot set at all.
    services.texts["Subrace/001::NAME"] = "Human man";
    auto bare = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    bare->SetupAppearance();
    bare->EquipDefault(false);
    bare->SetId(0);
    auto none = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    none->SetupAppearance();
    none->SetId(1);
    CSquad squad;
    squad.SetUnit(bare.get(), 0);
    squad.SetUnit(none.get(), 1);
    squad.ownUnits = true;
    const std::string text = Save(squad);
    squad.ownUnits = false;

    EXPECT_NE(text.find("name STR \"\"\r\n      nick STR \"\"\r\n"), std::string::npos) << text;

    CSquad file;
    file.ownUnits = true;
    ASSERT_EQ(Load(file, text), 0);
    // They come back as they were: nameless, one with an empty slot set, one with none.
    ASSERT_NE(file.GetUnit(0), nullptr);
    ASSERT_NE(file.GetUnit(1), nullptr);
    EXPECT_STREQ(file.GetUnit(0)->name.GetKey().c_str(), "");
    EXPECT_TRUE(file.GetUnit(0)->name.GetText().IsEmpty());
    EXPECT_TRUE(file.GetUnit(0)->nick.GetText().IsEmpty());
    ASSERT_NE(file.GetUnit(0)->GetInventory(), nullptr);
    EXPECT_EQ(file.GetUnit(0)->GetInventory()->slots.size(), bare->GetInventory()->slots.size());
    EXPECT_EQ(file.GetUnit(1)->GetInventory(), nullptr);
    EXPECT_EQ(Save(file), text);

    // Read and written once more, the file stays the same.
    CSquad third;
    third.ownUnits = true;
    ASSERT_EQ(Load(third, Save(file)), 0);
    EXPECT_EQ(Save(third), text);
}

TEST_F(Squads, ASoldierKeepsHisTroopNameOrTheSubRacesNameAcrossAFile)
{
    // A named soldier, one that carries his sub-race's name and one whose saved name is no troop
    // name: the first keeps his key, the others show the sub-race's name under its key.
    services.texts["TroopName/007::NAME"] = "Hawk";
    services.texts["Subrace/001::NAME"] = "Human man";
    struct Case
    {
        const char* savedName;
        const char* key;
        const char* text;
    };
    const Case cases[] = {{"TroopHawk", "TroopHawk", "Hawk"}, {"001::NAME", "001::NAME", "Human man"},
                          {"NoSuchTroop", "001::NAME", "Human man"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedName);
        auto unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        unit->SetupAppearance();
        unit->SetId(0);
        unit->name = c.savedName;
        CSquad squad;
        squad.SetUnit(unit.get(), 0);
        squad.ownUnits = true;
        const std::string text = Save(squad);
        squad.ownUnits = false;
        CSquad file;
        file.ownUnits = true;
        ASSERT_EQ(Load(file, text), 0);
        ASSERT_NE(file.GetUnit(0), nullptr);
        EXPECT_STREQ(file.GetUnit(0)->name.GetKey().c_str(), c.key);
        EXPECT_EQ(Narrow(file.GetUnit(0)->name), c.text);
    }
}
