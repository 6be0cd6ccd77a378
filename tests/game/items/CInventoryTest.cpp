// Slot sets: the fit rules, the two-phase placement with the hand rules, the automatic slot
// choice, the renumbering after a save, and what happens to the items a slot has to give up.
#include "game/items/CInventory.h"

#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace itemtest;

namespace {

// Item services with a store: what a slot gives up lands here.
class StoreServices : public ItemServicesTable
{
public:
    // The pointer is taken over only when the answer is true. On false the caller still owns the
    // item and has to keep it.
    bool ReturnToStore(std::unique_ptr<CItem>& item) override
    {
        if (!hasStore)
            return false;
        store.push_back(std::move(item));
        return true;
    }
    bool hasStore = true;
    // Kept in the order of arrival, which the tests use to tell which item was given up first.
    std::vector<std::unique_ptr<CItem>> store;
};

// Each test gets its own table, store and templates, so changes to a slot set or to the store
// never reach the next test.
class Inventories : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        CItem::ResetCreatedTags();
        // Only a pointer to the rows is set, so the table has to stay alive as long as the
        // services use it.
        services.equipment = &table.rows;
        mdstest::Reading in(Fixture("Strategic/Configs/StratGame/Equipment/Inventory.txt"));
        // The templates are read from the game's own inventory list; 0 means the load went well.
        ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "ListOfInventory", templates, lsmTemplate, true), 0);
        ASSERT_EQ(templates.size(), 7u);
    }

    // Builds a new slot set from the template with the given name, so a test can fill it without
    // changing the template.
    CInventory Make(const char* kindName)
    {
        for (const CInventory& record : templates)
            if (record.name == kindName) {
                CInventory inventory;
                inventory.CreateFromRecord(record);
                return inventory;
            }
        // An unknown name is reported here and an empty set returned, as a function with a return
        // value can't use the fatal macros.
        ADD_FAILURE() << kindName;
        return CInventory();
    }
    std::unique_ptr<CItem> Item(const char* name) { return table.Make(name); }
    // An item of 2 x 2 squares in the belt and backpack.
    std::unique_ptr<CItem> Block()
    {
        std::unique_ptr<CItem> item = Item("Medikit");
        item->width = item->height = 2;
        return item;
    }
    // Prepares and commits into the kind; the item must be placed.
    std::unique_ptr<CItem> Put(CInventory& inventory, std::unique_ptr<CItem> item, int kind,
                               int x = 0, int y = 0)
    {
        // This call does more than ask: it fixes the square and the slot for the commit. It may
        // also rewrite x, y and kind, so the next line passes on what it left there.
        EXPECT_TRUE(inventory.CanPlaceItem(item.get(), x, y, kind, false));
        // PlaceItem gets no coordinates. It commits what the call before prepared, so the two have
        // to stay together and in this order.
        std::unique_ptr<CItem> displaced = inventory.PlaceItem(item, kind);
        EXPECT_EQ(item, nullptr);
        return displaced;
    }

    EquipmentFixture table;
    StoreServices services;   // installed after the fixture's, so it answers
    std::vector<CInventory> templates;
};

}   // namespace

TEST_F(Inventories, TemplatesGiveSlotsByKind)
{
    const CInventory ship = Make("Spaceship");
    EXPECT_EQ(ship.kind, 11);
    for (int kind = 33; kind <= 38; ++kind)
        EXPECT_TRUE(ship.HasSlot(kind)) << kind;
    CInventory human = Make("Human");
    EXPECT_EQ(human.kind, 2);
    EXPECT_EQ(human.FindSlot(SLOT_BACKPACK), 3);
    EXPECT_EQ(human.FindSlot(SLOT_SUIT), -1);
    EXPECT_EQ(human.GetSlot(99), nullptr);
    // No grid has a size of -5, so finding it unchanged proves that nothing was written.
    int columns = -5, rows = -5;
    human.GetGridSize(columns, rows, SLOT_SUIT);
    EXPECT_EQ(columns, -5);   // no slot: unchanged
    human.GetGridSize(columns, rows, SLOT_BACKPACK);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 2);
    // The grid is 4 x 2, so column 4, column -1 and row 2 each lie just outside it. They answer
    // -1, like a free square.
    EXPECT_EQ(human.OccupantAt(4, 0, SLOT_BACKPACK), -1);
    EXPECT_EQ(human.OccupantAt(-1, 0, SLOT_BACKPACK), -1);
    EXPECT_EQ(human.OccupantAt(0, 2, SLOT_BACKPACK), -1);
    // A slot kind the set does not have answers 0, not the -1 of a free or outside square.
    EXPECT_EQ(human.OccupantAt(0, 0, SLOT_SUIT), 0);
    // A slot starts with one row of its own, before any template gives it a size.
    EXPECT_EQ(CEquipSlot(SLOT_AMMO).grid.size(), 1u);
}

TEST_F(Inventories, FitRules)
{
    struct Case { int slotKind; const char* item; bool accepted; };
    const Case cases[] = {
        {SLOT_BACKPACK, "Heavy armour", false},   {SLOT_HELMET, "Assault rifle", false},
        {SLOT_BACKPACK, "Assault rifle", true},   {SLOT_ARMOR, "Heavy armour", true},
        {SLOT_ARMOR, "Combat helmet", false},     {SLOT_HELMET, "Combat helmet", true},
        {SLOT_RIGHT_HAND, "Heavy armour", false}, {SLOT_RIGHT_HAND, "Medikit", true},
        {SLOT_SKELET, "Neural implant", true},    {SLOT_BELT, "Neural implant", false},
        {SLOT_AMMO, "Rifle magazine", true},      {SLOT_AMMO, "Browning knife", false},
        {33, "NMS Stores", false},                {37, "NMS Stores", true},
        {38, "Assault rifle", false},             {35, "Medikit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " into " << GetSlotName(c.slotKind));
        // The slot stands alone without a slot set, so only the rule for its kind is tested. Rules
        // between slots, such as the helmet and heavy armour, are not involved.
        const CEquipSlot slot(c.slotKind);
        EXPECT_EQ(slot.Accepts(Item(c.item).get()), c.accepted);
    }
    EXPECT_FALSE(CEquipSlot(SLOT_BACKPACK).Accepts(nullptr));
    // The ship's modules go by their record's name.
    CItem engine;
    // This item has nothing but a name, which is enough for kind 34 to take it and kind 36 to
    // refuse it.
    engine.definitionName = "NMS Engines";
    EXPECT_TRUE(CEquipSlot(34).Accepts(&engine));
    EXPECT_FALSE(CEquipSlot(36).Accepts(&engine));
}

TEST_F(Inventories, SecondCopyOfAnImplantIsRefused)
{
    CInventory cyborg = Make("Cyborg");
    std::unique_ptr<CItem> first = Item("Neural implant");
    // All three implants come from the same row, so storeItemId alone makes the difference: the
    // second 12 is refused and 13 is let in.
    first->storeItemId = 12;
    Put(cyborg, std::move(first), SLOT_SKELET);
    std::unique_ptr<CItem> same = Item("Neural implant");
    same->storeItemId = 12;
    std::unique_ptr<CItem> other = Item("Neural implant");
    other->storeItemId = 13;
    EXPECT_FALSE(cyborg.CanPlaceInSlot(same.get(), SLOT_SKELET));
    EXPECT_TRUE(cyborg.CanPlaceInSlot(other.get(), SLOT_SKELET));
}

TEST_F(Inventories, NoHelmetOverHeavyArmour)
{
    CInventory human = Make("Human");
    std::unique_ptr<CItem> helmet = Item("Combat helmet");
    int x = 0, y = 0, kind = SLOT_HELMET;
    // Asked but never committed, so the helmet slot is still empty when the armour goes on.
    EXPECT_TRUE(human.CanPlaceItem(helmet.get(), x, y, kind, true));
    Put(human, Item("Heavy armour"), SLOT_ARMOR);
    EXPECT_TRUE(human.IsWearingHeavyArmour());
    EXPECT_EQ(human.GetBodyArmourItem(), human.GetSlotItem(0, SLOT_ARMOR));
    // CanPlaceItem takes the kind by reference and may change it, so it is set again before the
    // next question.
    kind = SLOT_HELMET;
    // The helmet slot is free and suits the item; the refusal comes from what lies in the armour
    // slot.
    EXPECT_FALSE(human.CanPlaceItem(helmet.get(), x, y, kind, false));
}

TEST_F(Inventories, TwoHandedRifleTakesBothHands)
{
    CInventory human = Make("Human");
    std::unique_ptr<CItem> rifle = Item("Assault rifle");
    int x = 0, y = 0, kind = SLOT_LEFT_HAND;
    ASSERT_TRUE(human.CanPlaceItem(rifle.get(), x, y, kind, true));
    // The left hand was asked for, but a two-handed item always sits in the right one, and kind is
    // rewritten to say so. The commit has to use this new value.
    EXPECT_EQ(kind, SLOT_RIGHT_HAND);
    // The tag is kept because PlaceItem empties the pointer.
    const int rifleTag = rifle->tagId;
    EXPECT_EQ(human.PlaceItem(rifle, kind), nullptr);
    EXPECT_EQ(human.GetRightHandItem()->tagId, rifleTag);
    // The item is stored once, in the right hand; only its tag is written to the left hand's
    // square to block it.
    EXPECT_EQ(human.OccupantAt(0, 0, SLOT_LEFT_HAND), rifleTag);   // the left hand is held too

    // A second rifle: with freeOnly it needs both hands empty.
    std::unique_ptr<CItem> second = Item("Assault rifle");
    kind = SLOT_RIGHT_HAND;
    // The first rifle holds both squares, so neither hand counts as empty.
    EXPECT_FALSE(human.CanPlaceItem(second.get(), x, y, kind, true));

    // A one-handed item into the right hand gives the rifle back and frees the left hand.
    std::unique_ptr<CItem> pistol = Item("Browning knife");
    kind = SLOT_RIGHT_HAND;
    ASSERT_TRUE(human.CanPlaceItem(pistol.get(), x, y, kind, false));
    std::unique_ptr<CItem> back = human.PlaceItem(pistol, kind);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tagId, rifleTag);
    EXPECT_EQ(pistol, nullptr);
    // The left square has to be cleared along with the right one, or the hand would stay blocked
    // by a rifle that is gone.
    EXPECT_EQ(human.OccupantAt(0, 0, SLOT_LEFT_HAND), -1);
    EXPECT_EQ(human.GetRightHandItem()->GetRecord()->name, "Browning knife");
}

TEST_F(Inventories, TwoHandedRifleMakesTheLeftHandLetGo)
{
    CInventory human = Make("Human");
    Put(human, Item("Browning knife"), SLOT_LEFT_HAND);
    std::unique_ptr<CItem> rifle = Item("Assault rifle");
    int x = 0, y = 0, kind = SLOT_RIGHT_HAND;
    ASSERT_TRUE(human.CanPlaceItem(rifle.get(), x, y, kind, false));   // one hand is free
    // The knife comes back from the left hand, although the rifle was placed in the right: the
    // caller receives whatever had to make room and now owns it.
    std::unique_ptr<CItem> knife = human.PlaceItem(rifle, kind);
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->GetRecord()->name, "Browning knife");
    // After both calls kind names the slot the knife came from, not the one the rifle went to.
    // Code that goes on using kind has to allow for this.
    EXPECT_EQ(kind, SLOT_LEFT_HAND);
    EXPECT_EQ(human.GetLeftHandItem(), nullptr);
    ASSERT_NE(human.GetRightHandItem(), nullptr);
    EXPECT_TRUE(human.GetRightHandItem()->IsTwoHanded());

    // Removing the rifle frees both hands.
    const int tag = human.GetRightHandItem()->tagId;
    EXPECT_NE(human.RemoveItemById(tag, SLOT_RIGHT_HAND), nullptr);
    // The rifle was removed through the right hand alone, yet the left hand's square is free as
    // well.
    EXPECT_TRUE(human.SlotOfKind(SLOT_LEFT_HAND)->IsGridFree());
    EXPECT_TRUE(human.SlotOfKind(SLOT_RIGHT_HAND)->IsGridFree());
}

TEST_F(Inventories, BackpackPlacementMovesOrReplaces)
{
    // The same request is made twice. With freeOnly the item may only use free squares and is
    // moved to some; without it the item stays where it was asked for and pushes the other out.
    for (bool freeOnly : {true, false}) {
        SCOPED_TRACE(freeOnly);
        CInventory human = Make("Human");
        CEquipSlot& backpack = *human.SlotOfKind(SLOT_BACKPACK);
        std::unique_ptr<CItem> first = Block();
        const int firstTag = first->tagId;
        ASSERT_TRUE(backpack.PlaceAt(first, 0, 0));
        EXPECT_EQ(backpack.OccupantAt(1, 1), firstTag);

        std::unique_ptr<CItem> second = Block();
        const int secondTag = second->tagId;
        // The first block covers columns 0 and 1, so a block of width 2 at column 1 overlaps it by
        // one column.
        int x = 1, y = 0, kind = SLOT_BACKPACK;
        ASSERT_TRUE(human.CanPlaceItem(second.get(), x, y, kind, freeOnly));
        std::unique_ptr<CItem> displaced = human.PlaceItem(second, kind);
        ASSERT_EQ(backpack.entries.size(), freeOnly ? 2u : 1u);
        const InventoryItem& placed = backpack.entries.back();
        EXPECT_EQ(placed.item->tagId, secondTag);
        if (freeOnly) {
            // Column 2 is the first start that leaves the first block alone; the new one then
            // covers columns 2 and 3.
            EXPECT_EQ(placed.posX, 2);
            EXPECT_EQ(displaced, nullptr);
            EXPECT_EQ(backpack.OccupantAt(1, 0), firstTag);
            EXPECT_EQ(backpack.OccupantAt(3, 1), secondTag);
        } else {
            EXPECT_EQ(placed.posX, 1);
            ASSERT_NE(displaced, nullptr);
            EXPECT_EQ(displaced->tagId, firstTag);
            // The first block's squares are cleared, even column 0, which the new block does not
            // cover. The new one takes columns 1 and 2, so column 3 stays free.
            EXPECT_EQ(backpack.OccupantAt(0, 0), -1);
            EXPECT_EQ(backpack.OccupantAt(2, 1), secondTag);
            EXPECT_EQ(backpack.OccupantAt(3, 0), -1);
        }
        // The commit wipes what the prepare step had noted, so an old target can't leak into the
        // next placement.
        EXPECT_EQ(backpack.repTag, -1);
        EXPECT_EQ(backpack.addX, -1);
    }
}

TEST_F(Inventories, FreePositionsSkipInvalidSquares)
{
    CInventory cyborg = Make("Cyborg");   // backpack rows "ooo", "oox", "xoo"
    CEquipSlot& backpack = *cyborg.SlotOfKind(SLOT_BACKPACK);
    int columns = 0, rows = 0;
    backpack.GetGridSize(columns, rows);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(backpack.IsGridFree());   // invalid squares count as taken
    int x = -1, y = -1;
    ASSERT_TRUE(backpack.FindFreePosition(x, y, 2, 2, -1));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Only the squares are marked, with a tag that belongs to no item: the search goes by the grid
    // and not by the entries.
    backpack.MarkSquares(0, 0, 3, 1, 77);
    ASSERT_TRUE(backpack.FindFreePosition(x, y, 1, 2, -1));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);   // (0, 1) would cover the invalid (0, 2)
    // With the top row taken, a 2 x 2 item would have to start in row 1. At column 0 it covers the
    // invalid (0, 2), at column 1 the invalid (2, 1).
    EXPECT_FALSE(backpack.FindFreePosition(x, y, 2, 2, -1));
    EXPECT_FALSE(backpack.FitsAt(2, 0, 2, 1, -1));   // past the row
    EXPECT_FALSE(backpack.FitsAt(0, 2, 1, 1, -1));   // invalid square
    // The last argument is a tag whose squares count as free, so an item's own place does not
    // stand in its way.
    EXPECT_TRUE(backpack.FitsAt(0, 0, 1, 1, 77));    // the allowed occupant
    EXPECT_FALSE(backpack.FitsAt(0, 2, 1, 2, -1));   // below the last row
}

TEST_F(Inventories, AutomaticSlotChoice)
{
    CInventory human = Make("Human");
    struct Step { const char* item; int kind; };
    // A knife: right hand, then left hand, then belt until it is full, then backpack.
    const Step knives[] = {{"Browning knife", SLOT_RIGHT_HAND}, {"Browning knife", SLOT_LEFT_HAND},
                           {"Browning knife", SLOT_BELT}};
    for (const Step& step : knives) {
        std::unique_ptr<CItem> item = Item(step.item);
        // The kind is a pure result here: it starts as -1 and FindSlotFor fills it in together
        // with the square.
        int x = 0, y = 0, kind = -1;
        ASSERT_TRUE(human.FindSlotFor(item.get(), x, y, kind));
        EXPECT_EQ(kind, step.kind);
        // FindSlotFor also prepares the placement, so the commit follows without a call to
        // CanPlaceItem.
        human.PlaceItem(item, kind);
    }
    // A rifle skips the left hand: the belt.
    std::unique_ptr<CItem> rifle = Item("Assault rifle");
    int x = 0, y = 0, kind = -1;
    ASSERT_TRUE(human.FindSlotFor(rifle.get(), x, y, kind));
    EXPECT_EQ(kind, SLOT_BELT);
    // Square 0 holds the third knife. The rifle is only asked about and never placed, so square 1
    // is still free for the items below.
    EXPECT_EQ(x, 1);
    // Fill the belt: the next goes into the backpack.
    for (int k = 0; k < 7; ++k) {
        std::unique_ptr<CItem> filler = Item("Medikit");
        ASSERT_TRUE(human.FindSlotFor(filler.get(), x, y, kind));
        EXPECT_EQ(kind, SLOT_BELT);
        human.PlaceItem(filler, kind);
    }
    // One knife and seven medikits fill the belt, which sends the next knife on to the backpack.
    EXPECT_EQ(human.CountItemsInSlot(SLOT_BELT), 8);
    std::unique_ptr<CItem> knife = Item("Browning knife");
    ASSERT_TRUE(human.FindSlotFor(knife.get(), x, y, kind));
    EXPECT_EQ(kind, SLOT_BACKPACK);
    // Armour goes into its slot only.
    std::unique_ptr<CItem> armour = Item("Heavy armour");
    ASSERT_TRUE(human.FindSlotFor(armour.get(), x, y, kind));
    EXPECT_EQ(kind, SLOT_ARMOR);
    CInventory cyborg = Make("Cyborg");
    // The same armour has nowhere to go on this set. The answer is false; it is not put into the
    // backpack instead.
    EXPECT_FALSE(cyborg.FindSlotFor(armour.get(), x, y, kind));
}

TEST_F(Inventories, DefaultSlotKinds)
{
    struct Case { const char* item; int kind; };
    const Case cases[] = {{"Assault rifle", 4}, {"Heavy armour", 7}, {"Combat helmet", 8},
                          {"Neural implant", 10}, {"Medikit", 6}, {"Scout drone", 6}};
    for (const Case& c : cases)
        EXPECT_EQ(CInventory::DefaultSlotKind(Item(c.item).get()), c.kind) << c.item;
    // Null is answered with a kind of its own, 39, so the call needs no check before it.
    EXPECT_EQ(CInventory::DefaultSlotKind(nullptr), 39);
}

TEST_F(Inventories, MouseBagGivesItsItemsBackToTheStore)
{
    CInventory mouse = Make("Mouse");
    CEquipSlot& bag = *mouse.SlotOfKind(SLOT_MOUSE_BAG);
    std::unique_ptr<CItem> held = Item("Medikit");
    const int heldTag = held->tagId;
    int x = 3, y = 3, kind = SLOT_MOUSE_BAG;
    ASSERT_TRUE(mouse.CanPlaceItem(held.get(), x, y, kind, false));
    // The bag has one place, so the position asked for is rewritten from 3 to 0.
    EXPECT_EQ(x, 0);
    mouse.PlaceItem(held, kind);
    ASSERT_EQ(bag.entries.size(), 1u);

    // Without a store the bag keeps what it holds and takes nothing.
    services.hasStore = false;
    std::unique_ptr<CItem> next = Item("Browning knife");
    // Making room would need the store. As that refuses, the whole request is turned down and the
    // held item is not lost.
    EXPECT_FALSE(mouse.CanPlaceItem(next.get(), x, y, kind, false));
    ASSERT_EQ(bag.entries.size(), 1u);
    EXPECT_EQ(bag.entries[0].item->tagId, heldTag);

    services.hasStore = true;
    // The prepare step itself sends the held item to the store, before anything is committed.
    // Asking about the mouse bag therefore changes it, even if no PlaceItem follows.
    ASSERT_TRUE(mouse.CanPlaceItem(next.get(), x, y, kind, false));
    ASSERT_EQ(services.store.size(), 1u);
    EXPECT_EQ(services.store[0]->tagId, heldTag);
    // Nothing is handed back, because the old item already went to the store in the step before.
    EXPECT_EQ(mouse.PlaceItem(next, kind), nullptr);
    ASSERT_EQ(bag.entries.size(), 1u);
    EXPECT_EQ(bag.entries[0].item->GetRecord()->name, "Browning knife");
}

TEST_F(Inventories, AmmunitionDroppedOnAWeaponLoadsIt)
{
    CInventory human = Make("Human");
    std::unique_ptr<CItem> rifle = Item("Assault rifle");
    std::unique_ptr<CItem> spent = Item("Rifle magazine");
    // An empty magazine in the rifle lets the test see the swap: the loaded rounds go from 0 to
    // 30.
    spent->ammoState.rounds = 0;
    EXPECT_EQ(rifle->Load(std::move(spent)), nullptr);
    const int rifleTag = rifle->tagId;
    ASSERT_TRUE(human.PlaceAt(rifle, 0, 0, SLOT_BELT));

    // A full magazine replaces the spent one, which goes.
    std::unique_ptr<CItem> magazine = Item("Rifle magazine");
    int x = 0, y = 0, kind = SLOT_BELT;
    ASSERT_TRUE(human.CanPlaceItem(magazine.get(), x, y, kind, false));
    EXPECT_TRUE(human.IsLoadIntoPending(SLOT_BELT));
    // On this path the noted tag names the weapon to be loaded, not an item to be pushed out. The
    // pending flag tells the two cases apart.
    EXPECT_EQ(human.GetRepTag(SLOT_BELT), rifleTag);
    EXPECT_EQ(human.PlaceItem(magazine, kind), nullptr);
    EXPECT_EQ(magazine, nullptr);
    EXPECT_EQ(human.GetSlotItem(0, SLOT_BELT)->GetLoadedItem()->ammoState.rounds, 30);
    EXPECT_FALSE(human.IsLoadIntoPending(SLOT_BELT));

    // An empty magazine that the weapon does not take comes back whole: it is the player's.
    std::unique_ptr<CItem> launcher = Item("Grenade launcher");
    ASSERT_TRUE(human.PlaceAt(launcher, 2, 0, SLOT_BELT));
    std::unique_ptr<CItem> empty = Item("Rifle magazine");
    empty->ammoState.rounds = 0;
    // Only the address is kept, for comparison: it shows that the very same object comes back and
    // not a copy.
    CItem* emptyAddress = empty.get();
    // Aimed at the launcher's square, as x still points to the rifle.
    x = 2;
    kind = SLOT_BELT;
    ASSERT_TRUE(human.CanPlaceItem(empty.get(), x, y, kind, false));
    std::unique_ptr<CItem> back = human.PlaceItem(empty, kind);
    EXPECT_EQ(back.get(), emptyAddress);
}

TEST_F(Inventories, LookupsAnswerNullWhenNothingMatches)
{
    CInventory human = Make("Human");
    Put(human, Item("Medikit"), SLOT_BELT);
    CEquipSlot& belt = *human.SlotOfKind(SLOT_BELT);
    EXPECT_EQ(belt.EntryById(424242), nullptr);
    EXPECT_EQ(belt.GetEntry(1), nullptr);
    // Negative indices are caught as well as those past the end, so a failed search result of -1
    // can be passed on.
    EXPECT_EQ(belt.GetEntry(-1), nullptr);
    EXPECT_NE(belt.GetEntry(0), nullptr);
    EXPECT_EQ(belt.GetItem(5), nullptr);
    EXPECT_EQ(belt.RemoveAt(3), nullptr);
    EXPECT_EQ(human.EntryById(424242, SLOT_BELT), nullptr);
    // The tag exists in the belt, but the slot asked for does not, so the answer is null all the
    // same.
    EXPECT_EQ(human.EntryById(belt.entries[0].item->tagId, SLOT_SUIT), nullptr);
    EXPECT_EQ(human.TakeFirstItem(SLOT_SUIT), nullptr);
    // The backpack exists and is merely empty. Null therefore does not mean that the slot is
    // missing.
    EXPECT_EQ(human.GetSlotItems(SLOT_BACKPACK), nullptr);
}

TEST_F(Inventories, OneSquareSlotKeepsTheLastItemAfterALoad)
{
    CInventory human = Make("Human");
    CEquipSlot& right = *human.SlotOfKind(SLOT_RIGHT_HAND);
    for (const char* name : {"Medikit", "Browning knife", "Plasma pistol"}) {
        InventoryItem entry;
        entry.item = Item(name);
        // The entries are added directly, past the grid and the fit rules, which is how one square
        // can come to hold three items.
        right.entries.push_back(std::move(entry));
    }
    Put(human, Block(), SLOT_BACKPACK, 2, 0);
    // A high starting value makes the new tags easy to tell from those given when the items were
    // made.
    services.itemIdCounter = 500;
    human.RestampAll();
    // The last entry wins; the earlier ones go to the store in their order, the medikit first.
    ASSERT_EQ(right.entries.size(), 1u);
    EXPECT_EQ(right.entries[0].item->GetRecord()->name, "Plasma pistol");
    ASSERT_EQ(services.store.size(), 2u);   // the surplus went to the store
    EXPECT_EQ(services.store[0]->GetRecord()->name, "Medikit");
    const int newTag = right.entries[0].item->tagId;
    EXPECT_GT(newTag, 500);
    // The grid holds tags, so it has to be written anew with the items. An old tag left in a
    // square would match no entry.
    EXPECT_EQ(right.OccupantAt(0, 0), newTag);
    const CEquipSlot& backpack = *human.SlotOfKind(SLOT_BACKPACK);
    // The block was put at column 2, so its lower right corner is (3, 1). That square has to carry
    // the new tag too.
    EXPECT_EQ(backpack.OccupantAt(3, 1), backpack.entries[0].item->tagId);
    EXPECT_EQ(backpack.OccupantAt(1, 0), -1);
}

TEST_F(Inventories, WeightsAndCopies)
{
    CInventory human = Make("Human");
    std::unique_ptr<CItem> rifle = Item("Assault rifle");
    // The weights are read now, because the pointers are given away in the next step.
    const float rifleWeight = rifle->GetWeight();
    Put(human, std::move(rifle), SLOT_RIGHT_HAND);
    std::unique_ptr<CItem> kit = Item("Medikit");
    const float kitWeight = kit->GetWeight();
    Put(human, std::move(kit), SLOT_BACKPACK);
    EXPECT_FLOAT_EQ(human.GetWeight(), rifleWeight + kitWeight);
    const CInventory copy = human;
    // A copied set owns items of its own at other addresses, but they keep their tags. A tag alone
    // can't tell the copy from the original.
    EXPECT_NE(copy.GetRightHandItem(), human.GetRightHandItem());
    EXPECT_EQ(copy.GetRightHandItem()->tagId, human.GetRightHandItem()->tagId);
    std::vector<std::unique_ptr<CItem>> dropped;
    // The vector takes over the items. The squares have to be cleared with them, or the empty
    // backpack would still look full.
    human.DropAllItems(dropped);
    EXPECT_EQ(dropped.size(), 2u);
    EXPECT_FLOAT_EQ(human.GetWeight(), 0.0f);
    EXPECT_TRUE(human.SlotOfKind(SLOT_BACKPACK)->IsGridFree());
}

TEST_F(Inventories, ReplaceAllInTheArmourSlot)
{
    CInventory human = Make("Human");
    Put(human, Item("Heavy armour"), SLOT_ARMOR);
    std::unique_ptr<CItem> other = Item("Heavy armour");
    const int otherTag = other->tagId;
    std::unique_ptr<CItem> old = human.ReplaceAll(other, SLOT_ARMOR);
    // The worn armour is returned to the caller, and the slot holds just the new one.
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(human.GetSlotItem(0, SLOT_ARMOR)->tagId, otherTag);
    EXPECT_EQ(human.CountItemsInSlot(SLOT_ARMOR), 1);
    std::unique_ptr<CItem> kit = Item("Medikit");
    // Null comes back here as well, though nothing was placed. Whether the item was taken shows
    // only in the pointer passed in, which still holds the medikit.
    EXPECT_EQ(human.ReplaceAll(kit, SLOT_BACKPACK), nullptr);
    EXPECT_NE(kit, nullptr);
}
