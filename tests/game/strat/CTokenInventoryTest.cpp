/*
 * Checks the copies of unit inventories that a squad keeps, and the list of members beside them.
 * The tests build source inventories from slot kinds and named items, hand them to a
 * CTokenInventory or a CTokenSquad, and read back slots, items and order. Filling replaces what a
 * token held, while adding a single item touches just one slot. In the squad, the member list and
 * the token inventories are separate state, so a unit can have one without the other.
 */
#include "game/strat/economy/CTokenInventory.h"

#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int LEFT_HAND = 3;
constexpr int RIGHT_HAND = 4;
constexpr int BELT = 5;
constexpr int BACKPACK = 6;
constexpr int HELMET = 8;

class TokenInventory : public testing::Test
{
protected:
    // Tests build their items through the fixture, so a failed load stops them here; a fatal
    // failure in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_EQ(fixture.loadResult, 0); }

    // A slot set of the kind with the slots in the order given.
    static CInventory SlotSet(int kind, std::vector<int> slotKinds)
    {
        CInventory inventory;
        inventory.kind = kind;
        for (int slotKind : slotKinds)
            inventory.slots.emplace_back(slotKind);
        return inventory;
    }

    // The inventory must already have a slot of this kind, so pass one of the kinds that SlotSet
    // was given.
    void Put(CInventory& inventory, int slotKind, const char* name, int x, int y)
    {
        InventoryItem entry;
        entry.posX = x;
        entry.posY = y;
        entry.item = fixture.Make(name);
        inventory.SlotOfKind(slotKind)->entries.push_back(std::move(entry));
    }

    static std::vector<int> Locations(const CTokenInventory& token)
    {
        std::vector<int> kinds;
        for (const CTokenInventorySlot& slot : token.slots)
            kinds.push_back(slot.eLocation);
        return kinds;
    }

    static std::vector<std::string> Names(const CTokenInventorySlot& slot)
    {
        std::vector<std::string> names;
        // An entry without an item still takes its place in the list, so indices match those of
        // the slot.
        for (const CTokenItem& entry : slot.items)
            names.push_back(entry.item ? entry.item->definitionName.c_str() : "");
        return names;
    }

    itemtest::EquipmentFixture fixture;
};

// Kind 2 turns the slots 3, 4, 5, 6 into 6, 5, 4, 3 and moves firearms ahead of the other items in
// a slot.
TEST_F(TokenInventory, HumanSlotsAreRememberedInReverseAndFirearmsFirst)
{
    CInventory human = SlotSet(2, {LEFT_HAND, RIGHT_HAND, BELT, BACKPACK});
    Put(human, RIGHT_HAND, "Assault rifle", 0, 0);
    Put(human, BACKPACK, "Frag grenade", 1, 2);
    Put(human, BACKPACK, "Grenade launcher", 3, 0);
    Put(human, BACKPACK, "Medikit", 0, 1);

    CTokenInventory token;
    token.AddItem(HELMET, fixture.Make("Combat helmet").get());   // replaced by the fill
    token.FillFromInventory(human);
    EXPECT_EQ(Locations(token), (std::vector<int>{BACKPACK, BELT, RIGHT_HAND, LEFT_HAND}));
    ASSERT_EQ(token.slots.size(), 4u);
    EXPECT_STREQ(token.slots[0].stringId.c_str(), "Backpack");
    EXPECT_STREQ(token.slots[3].stringId.c_str(), "LeftHand");
    // The launcher was put in second but comes first; the grenade and the medikit keep their order
    // to each other.
    EXPECT_EQ(Names(token.slots[0]), (std::vector<std::string>{"Grenade launcher", "Frag grenade", "Medikit"}));
    EXPECT_EQ(token.slots[0].items[0].posX, 3);   // positions travel with their items
    EXPECT_EQ(token.slots[0].items[1].posY, 2);
    EXPECT_EQ(token.CountItems(RIGHT_HAND), 1);
    EXPECT_EQ(token.CountItems(HELMET), 0);
    EXPECT_EQ(token.FindSlot(BELT), 1);
    // The remembered items are copies.
    EXPECT_NE(token.GetItemEntry(0, RIGHT_HAND)->item.get(), human.GetSlotItem(0, RIGHT_HAND));

    // Kind 3 keeps the source order. Filling the same token again also shows that the four earlier
    // slots are dropped, as otherwise eight would be listed.
    CInventory cyborg = SlotSet(3, {LEFT_HAND, RIGHT_HAND, BELT, BACKPACK});
    token.FillFromInventory(cyborg);
    EXPECT_EQ(Locations(token), (std::vector<int>{LEFT_HAND, RIGHT_HAND, BELT, BACKPACK}));
}

TEST_F(TokenInventory, AddItemReplacesTheSlotsEntry)
{
    CTokenInventory token;
    token.AddItem(HELMET, nullptr);
    EXPECT_TRUE(token.slots.empty());
    token.AddItem(BELT, fixture.Make("Medikit").get());
    token.AddItem(HELMET, fixture.Make("Combat helmet").get());
    // The second item for the helmet slot takes the place of the first, so one entry remains and
    // the slot keeps index 1.
    token.AddItem(HELMET, fixture.Make("Neural implant").get());
    EXPECT_EQ(Locations(token), (std::vector<int>{BELT, HELMET}));
    EXPECT_STREQ(token.slots[1].stringId.c_str(), "Helmet");
    ASSERT_EQ(token.CountItems(HELMET), 1);
    const CTokenItem* entry = token.GetItemEntry(0, HELMET);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->item->definitionName.c_str(), "Neural implant");
    EXPECT_EQ(entry->posX, 0);
    EXPECT_EQ(entry->posY, 0);

    EXPECT_EQ(token.GetItemEntry(1, HELMET), nullptr);
    EXPECT_EQ(token.GetItemEntry(0, BACKPACK), nullptr);
    EXPECT_EQ(token.GetSlotAt(2), nullptr);
    EXPECT_EQ(token.GetSlotAt(-1), nullptr);
    token.RemoveItem(0, BACKPACK);   // no such slot: nothing
    token.RemoveItem(3, HELMET);     // no such entry: nothing
    token.RemoveItem(0, HELMET);
    EXPECT_EQ(token.CountItems(HELMET), 0);
    EXPECT_EQ(token.FindSlot(HELMET), 1);   // the slot stays
    token.Clear();
    EXPECT_TRUE(token.slots.empty());
}

// Unit 4 is stored, then 9, then 4 again. Its old inventory is dropped and the new one goes to the
// end, which gives the order 9, 4.
TEST_F(TokenInventory, StoringASoldierTwiceKeepsOneInventoryAtTheEnd)
{
    CInventory first = SlotSet(2, {RIGHT_HAND});
    Put(first, RIGHT_HAND, "Assault rifle", 0, 0);
    CInventory second = SlotSet(2, {BELT});
    CTokenSquad squad;
    squad.StoreUnitInventory({4, &first});
    squad.StoreUnitInventory({9, &second});
    // The source changes between the two stores, so the pistol found later proves that the second
    // store took fresh contents.
    first.SlotOfKind(RIGHT_HAND)->entries.clear();
    Put(first, RIGHT_HAND, "Plasma pistol", 0, 0);
    squad.StoreUnitInventory({4, &first});

    const auto& list = squad.tokenInventories.tokenInventoryList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->unitId, 9);
    EXPECT_EQ(list[1]->unitId, 4);
    EXPECT_STREQ(list[1]->GetItemEntry(0, RIGHT_HAND)->item->definitionName.c_str(), "Plasma pistol");
    EXPECT_EQ(list[1]->CountItems(RIGHT_HAND), 1);

    // An item stored for a soldier without a token inventory gets him one.
    squad.StoreUnitItem(12, HELMET, fixture.Make("Combat helmet").get());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]->unitId, 12);
    EXPECT_EQ(list[2]->CountItems(HELMET), 1);
    // Unit 4 already has an inventory, so the helmet goes into it and the count stays at three.
    squad.StoreUnitItem(4, HELMET, fixture.Make("Combat helmet").get());
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->CountItems(HELMET), 1);
}

TEST_F(TokenInventory, StoreSquadRemembersTheLineUp)
{
    CInventory a = SlotSet(2, {RIGHT_HAND});
    Put(a, RIGHT_HAND, "Assault rifle", 0, 0);
    CInventory b = SlotSet(2, {BELT});
    CTokenSquad squad;
    EXPECT_EQ(squad.squadMembers, std::vector<int>(7, -1));
    squad.StoreUnitInventory({30, &b});

    // Five places are given, and the result counts the empty ones too. Empty places are written as
    // -1 and get no token inventory, and the two places beyond the given ones stay -1.
    EXPECT_EQ(squad.StoreSquad({{4, &a}, {}, {9, &b}, {}, {}}), 5);
    EXPECT_EQ(squad.squadMembers, (std::vector<int>{4, -1, 9, -1, -1, -1, -1}));
    const auto& list = squad.tokenInventories.tokenInventoryList;
    ASSERT_EQ(list.size(), 2u);   // the earlier one is gone
    EXPECT_EQ(list[0]->unitId, 4);
    EXPECT_EQ(list[1]->unitId, 9);
    EXPECT_EQ(list[0]->CountItems(RIGHT_HAND), 1);

    // An empty line-up leaves the member list as it was but still drops the stored inventories.
    EXPECT_EQ(squad.StoreSquad(std::vector<STokenSquadUnit>{}), 0);
    EXPECT_EQ(squad.squadMembers, (std::vector<int>{4, -1, 9, -1, -1, -1, -1}));
    EXPECT_TRUE(list.empty());

    // A list that lost its places (an empty member list in a save) grows to the squad's.
    squad.squadMembers.clear();
    EXPECT_EQ(squad.StoreSquad({{}, {7, &a}}), 2);
    EXPECT_EQ(squad.squadMembers, (std::vector<int>{-1, 7}));
}

TEST_F(TokenInventory, MembersAreSetClearedAndRemoved)
{
    CInventory a = SlotSet(2, {RIGHT_HAND});
    CTokenSquad squad;
    // One unit may hold several places: setting 4 at place 3 doesn't take it out of place 0.
    squad.SetMember(4, 0);
    squad.SetMember(4, 3);
    squad.SetMember(9, 1);
    squad.SetMember(5, 7);    // outside the list: nothing
    squad.SetMember(5, -1);
    EXPECT_EQ(squad.squadMembers, (std::vector<int>{4, 9, -1, 4, -1, -1, -1}));
    EXPECT_TRUE(squad.IsMember(4));
    EXPECT_FALSE(squad.IsMember(5));
    squad.StoreUnitInventory({4, &a});

    EXPECT_EQ(squad.RemoveMember(9, true), -1);   // no token inventory: places cleared all the same
    EXPECT_FALSE(squad.IsMember(9));
    // With false the places are cleared and the inventory stays, so the next call can still find
    // and remove it.
    EXPECT_EQ(squad.RemoveMember(4, false), 0);
    EXPECT_EQ(squad.squadMembers, std::vector<int>(7, -1));
    EXPECT_EQ(squad.tokenInventories.tokenInventoryList.size(), 1u);
    EXPECT_EQ(squad.RemoveMember(4, true), 0);
    EXPECT_TRUE(squad.tokenInventories.tokenInventoryList.empty());

    squad.SetMember(4, 2);
    squad.SetMember(6, 5);
    squad.StoreUnitInventory({6, &a});
    // ClearMember takes a place, not a unit id: place 2 holds unit 4.
    squad.ClearMember(2);
    EXPECT_FALSE(squad.IsMember(4));
    squad.ClearMember(9);   // outside the list: nothing
    squad.RemoveAllMembers(true);
    EXPECT_EQ(squad.squadMembers, std::vector<int>(7, -1));
    EXPECT_TRUE(squad.tokenInventories.tokenInventoryList.empty());
}

}   // namespace
