/*
 * Checks the records that remember what each squad member carried: a list of squads, each with
 * member ids and token inventories, which hold slots, which hold positioned items. The fixture
 * builds a squad with filled, empty and absent parts, and the tests save it, load it and damage
 * its text. Squads already in the list are refreshed in place and further ones appended, while the
 * inventories inside a squad are replaced. After a load, items find their equipment definition
 * again by name.
 */
#include "game/strat/economy/CTokenInventory.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace rectest;

namespace {

class TokenRecords : public testing::Test
{
protected:
    // The order matters to the tests: index 0 is the rifle and index 1 the medikit, and loaded
    // items are checked against these addresses.
    void SetUp() override
    {
        definitions.resize(2);
        definitions[0].name = "Assault rifle";
        definitions[1].name = "Medikit";
        services.equipment = &definitions;
    }

    // The tag tells one item from another after a load, independently of its definition name.
    static std::unique_ptr<CItem> Item(const char* name, int tag)
    {
        auto item = std::make_unique<CItem>();
        item->definitionName = name;
        item->tagId = tag;
        return item;
    }

    // Soldier 4 remembers a rifle in the right hand and a medikit (2, 1) beside an empty entry
    // in the backpack; soldier 9 has no slots.
    static void FillSquad(CTokenSquad& squad)
    {
        // Seven places, with -1 for an empty one. The ids 4 and 9 match the unitId of the two
        // inventories below.
        squad.squadMembers = {4, -1, 9, -1, -1, -1, -1};
        auto first = std::make_unique<CTokenInventory>();
        first->unitId = 4;
        first->slots.resize(2);
        first->slots[0].stringId = "Backpack";
        first->slots[0].eLocation = 6;
        first->slots[0].items.resize(2);
        first->slots[0].items[0].posX = 2;
        first->slots[0].items[0].posY = 1;
        first->slots[0].items[0].item = Item("Medikit", 31);
        first->slots[0].items[1].posX = 3;   // an entry without an item keeps its position
        first->slots[0].items[1].posY = 0;
        first->slots[1].stringId = "RightHand";
        first->slots[1].eLocation = 4;
        first->slots[1].items.resize(1);
        first->slots[1].items[0].posX = 0;
        first->slots[1].items[0].posY = 0;
        first->slots[1].items[0].item = Item("Assault rifle", 32);
        // The list owns its inventories through unique_ptr, so the pointer is moved and must not
        // be used afterwards.
        squad.tokenInventories.tokenInventoryList.push_back(std::move(first));
        auto second = std::make_unique<CTokenInventory>();
        second->unitId = 9;
        squad.tokenInventories.tokenInventoryList.push_back(std::move(second));
    }

    static std::string Save(CTokenSquadList& list)
    {
        return WriteText([&](CMDSStream* s) { list.LoadSave(14, s, "tokenSquadList", lsmState); });
    }

    TestServices services;
    std::vector<Equipment> definitions;
};

// Compares the complete text, since a save has to keep this exact form. A tab replaces eight
// columns only when more indentation follows: column 8 is eight spaces, 10 is a tab and two
// spaces, 16 is a tab and eight spaces, 18 is two tabs and two spaces. The outer record and its
// array share the key tokenSquadList.
TEST_F(TokenRecords, TokenSquadListHasTheDocumentedShape)
{
    CTokenSquadList list;
    list.squads.resize(1);
    // Two members give "ARRAY 2": the count is the vector's size, not a fixed seven.
    list.squads[0].squadMembers = {5, -1};
    auto token = std::make_unique<CTokenInventory>();
    token->unitId = 5;
    token->slots.resize(1);
    token->slots[0].stringId = "Belt";
    token->slots[0].eLocation = 5;
    token->slots[0].items.resize(1);
    token->slots[0].items[0].posX = 1;
    token->slots[0].items[0].posY = 0;
    // The item of the entry above is left null, which is written as PTR 0 after its position.
    list.squads[0].tokenInventories.tokenInventoryList.push_back(std::move(token));
    // The writer's form: eight columns of indent become a tab, an INT array's closer is quoted.
    EXPECT_EQ(Save(list),
              "tokenSquadList TokenInventorySlot RECORD\r\n"
              "  tokenSquadList ARRAY 1\r\n"
              "    TokenSquad RECORD\r\n"
              "      squadMembers ARRAY 2\r\n"
              "      INT 5\r\n"
              "      INT -1\r\n"
              "      \"END_OF_squadMembers\"\r\n"
              "      tokenInventories TokenInventoryList RECORD\r\n"
              "        tokenInventoryList PARRAY 1\r\n"
              "\t  PTR 1\r\n"
              "\t  TokenInventory RECORD\r\n"
              "\t    unitId INT 5\r\n"
              "\t    slots ARRAY 1\r\n"
              "\t      TokenInventorySlot RECORD\r\n"
              "\t        stringId STR \"Belt\"\r\n"
              "\t        eLocation INT 5\r\n"
              "\t        items ARRAY 1\r\n"
              "\t\t  TokenItem RECORD\r\n"
              "\t\t    posX INT 1\r\n"
              "\t\t    posY INT 0\r\n"
              "\t\t    PTR 0\r\n"
              "\t\t  END_OF_TokenItem\r\n"
              "\t        END_OF_items\r\n"
              "\t      END_OF_TokenInventorySlot\r\n"
              "\t    END_OF_slots\r\n"
              "\t  END_OF_TokenInventory\r\n"
              "        END_OF_tokenInventoryList\r\n"
              "      END_OF_TokenInventoryList\r\n"
              "    END_OF_TokenSquad\r\n"
              "  END_OF_tokenSquadList\r\n"
              "END_OF_TokenInventorySlot\r\n");
}

// The file holds two squads and the receiving list five. Squads 0 and 1 are overwritten and the
// rest are left alone, so the list does not shrink to the saved count.
TEST_F(TokenRecords, SquadsRoundTripByteIdentical)
{
    CTokenSquadList list;
    list.squads.resize(2);
    FillSquad(list.squads[1]);
    const std::string text = Save(list);

    CTokenSquadList back;
    back.squads.resize(5);   // a barracks keeps five
    back.squads[0].squadMembers = {1, 2, 3};
    back.squads[4].squadMembers = {8};
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "tokenSquadList", lsmState), 0);
    ASSERT_EQ(back.squads.size(), 5u);   // refreshed in place; those beyond the file's stay
    // The first saved squad was never filled, so this is the default of seven empty places, which
    // replaces the three members set above.
    EXPECT_EQ(back.squads[0].squadMembers, std::vector<int>(7, -1));
    EXPECT_EQ(back.squads[4].squadMembers, std::vector<int>{8});
    const CTokenSquad& squad = back.squads[1];
    EXPECT_EQ(squad.squadMembers, (std::vector<int>{4, -1, 9, -1, -1, -1, -1}));
    ASSERT_EQ(squad.tokenInventories.tokenInventoryList.size(), 2u);
    CTokenInventory& first = *squad.tokenInventories.tokenInventoryList[0];
    EXPECT_EQ(first.unitId, 4);
    ASSERT_EQ(first.slots.size(), 2u);
    EXPECT_STREQ(first.slots[0].stringId.c_str(), "Backpack");
    EXPECT_EQ(first.slots[0].eLocation, 6);
    ASSERT_EQ(first.slots[0].items.size(), 2u);
    EXPECT_EQ(first.slots[0].items[0].posX, 2);
    EXPECT_EQ(first.slots[0].items[0].posY, 1);
    ASSERT_TRUE(first.slots[0].items[0].item);
    EXPECT_EQ(first.slots[0].items[0].item->tagId, 31);
    // Only the name was saved; "Medikit" leads back to the second definition.
    EXPECT_EQ(first.slots[0].items[0].item->GetRecord(), &definitions[1]);
    EXPECT_FALSE(first.slots[0].items[1].item);   // "PTR" 0: no item, its position kept
    EXPECT_EQ(first.slots[0].items[1].posX, 3);
    EXPECT_EQ(first.slots[1].items[0].item->GetRecord(), &definitions[0]);
    EXPECT_EQ(squad.tokenInventories.tokenInventoryList[1]->unitId, 9);
    EXPECT_TRUE(squad.tokenInventories.tokenInventoryList[1]->slots.empty());

    // The loaded list has five squads and would not give the same text. Moving the two that were
    // read into a list of two allows the byte comparison.
    CTokenSquadList again;
    again.squads.resize(2);
    again.squads[0] = std::move(back.squads[0]);
    again.squads[1] = std::move(back.squads[1]);
    EXPECT_EQ(Save(again), text);
}

// Although the squad object is reused, its members and inventories are emptied before reading, so
// nothing from FillSquad remains. A member list of length 0 is also kept distinct from seven
// places of -1.
TEST_F(TokenRecords, LoadReplacesTheInventoriesHeldBefore)
{
    CTokenSquadList list;
    list.squads.resize(1);
    list.squads[0].squadMembers.clear();   // an empty member list stays empty
    const std::string text = Save(list);
    CTokenSquadList back;
    back.squads.resize(1);
    FillSquad(back.squads[0]);
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "tokenSquadList", lsmState), 0);
    EXPECT_TRUE(back.squads[0].squadMembers.empty());
    EXPECT_TRUE(back.squads[0].tokenInventories.tokenInventoryList.empty());
}

TEST_F(TokenRecords, DamagedRecordsFailWithTheirCodes)
{
    CTokenSquadList list;
    list.squads.resize(1);
    FillSquad(list.squads[0]);
    const std::string text = Save(list);
    struct Case { const char* what; std::string from, to; int result; };
    // Faults inside a squad, however deep, come out of the squad list as MDS_ELEMENT_FAILED. The
    // wrong array key belongs to the outer record itself, so it keeps its own code,
    // MDS_NAME_MISMATCH.
    const Case cases[] = {
        {"a token inventory that fails", "unitId INT 9", "unitID INT 9", MDS_ELEMENT_FAILED},
        {"a squad with a bad member list", "squadMembers ARRAY 7", "squadMembers PARRAY 7",
         MDS_ELEMENT_FAILED},
        {"a list with a bad key", "  tokenSquadList ARRAY 1", "  tokenSquads ARRAY 1", MDS_NAME_MISMATCH},
        {"a count beyond the input", "items ARRAY 2", "items ARRAY 99999999", MDS_ELEMENT_FAILED},
        {"a position that is no number", "posX INT 2", "posX INT two", MDS_ELEMENT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = text;
        const size_t at = damaged.find(c.from);
        // Guards the replacement: if the text to damage were not found, replace would throw for a
        // position past the end.
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, c.from.size(), c.to);
        CTokenSquadList back;
        Reading in(damaged, true);
        EXPECT_EQ(back.LoadSave(13, &in.stream, "tokenSquadList", lsmState), c.result);
    }
    // A failed token inventory is not added; the one read before it stays.
    std::string damaged = text;
    damaged.replace(damaged.find("unitId INT 9"), 12, "unitID INT 9");
    CTokenSquadList back;
    // With one squad present the load works on that object, so what was read before the fault
    // remains visible: the inventory of unit 4 stays and the broken one of unit 9 is not added.
    back.squads.resize(1);   // read in place
    Reading in(damaged, true);
    EXPECT_EQ(back.LoadSave(13, &in.stream, "tokenSquadList", lsmState), MDS_ELEMENT_FAILED);
    ASSERT_EQ(back.squads.size(), 1u);
    ASSERT_EQ(back.squads[0].tokenInventories.tokenInventoryList.size(), 1u);
    EXPECT_EQ(back.squads[0].tokenInventories.tokenInventoryList[0]->unitId, 4);

    // A squad appended past the list's end that fails is taken off again.
    CTokenSquadList fresh;
    Reading again(damaged, true);
    EXPECT_EQ(fresh.LoadSave(13, &again.stream, "tokenSquadList", lsmState), MDS_ELEMENT_FAILED);
    EXPECT_TRUE(fresh.squads.empty());
}

// The template mask returns 0 both ways without output or parsing, and the one squad is still
// there afterwards.
TEST_F(TokenRecords, TemplateMaskReadsAndWritesNothing)
{
    CTokenSquadList list;
    list.squads.resize(1);
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(list.LoadSave(14, s, "x", lsmTemplate), 0); }), "");
    Reading in("garbage");
    EXPECT_EQ(list.LoadSave(13, &in.stream, "x", lsmTemplate), 0);
    EXPECT_EQ(list.squads.size(), 1u);
}

}   // namespace
