/*
 * Checks that inventories survive being written as record text and read back. The fixture
 * registers two equipment definitions, reads two inventory templates from Inventory.txt and builds
 * an equipped inventory from the second. Tests then call LoadSave with flags 14 to write and 13 to
 * read, pass the mask that selects template or state data, and compare fields, result codes or the
 * text of a second save. Loaded items point into the definitions vector, so it must keep its size
 * while they are in use.
 */
#include "game/items/CInventory.h"

#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace rectest;

namespace {

// Members are destroyed in reverse order, so the item services stay registered until the templates
// and definitions are gone; services has to remain the first member for that.
class InventoryRecords : public testing::Test
{
protected:
    void SetUp() override
    {
        // The rows get their final addresses here, before an item can point at them. Their order
        // counts: tests compare GetRecord() with definitions[0] for the knife and definitions[1]
        // for the clip.
        definitions.resize(2);
        definitions[0].name = "Combat knife";
        definitions[1].name = "Rifle clip";
        services.equipment = &definitions;
        // The inventory templates as the configuration database reads them.
        Reading in(Fixture("Inventory.txt"));
        ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "ListOfInventory", templates, lsmTemplate,
                                       true),
                  0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can index
        // templates[0] and templates[1] unchecked.
        ASSERT_EQ(templates.size(), 2u);
    }

    // The human template with a clip in the right hand and a knife in the backpack.
    CInventory Equipped()
    {
        CInventory inventory = templates[1];
        // Puts an item at column x, row y and marks that one square. The grid is indexed by row
        // first: (2, 1) marks grid[1].squares[2]. Nothing checks the range, so the coordinates
        // must lie inside the template's shape.
        auto place = [](CEquipSlot& slot, const char* definition, int x, int y) {
            InventoryItem entry;
            entry.posX = x;
            entry.posY = y;
            entry.item = std::make_unique<CItem>();
            entry.item->definitionName = definition;
            slot.entries.push_back(std::move(entry));
            slot.grid[size_t(y)].squares[size_t(x)].used = 7;
        };
        place(*inventory.SlotOfKind(4), "Rifle clip", 0, 0);
        place(*inventory.SlotOfKind(6), "Combat knife", 2, 1);
        inventory.SlotOfKind(6)->addX = 3;
        return inventory;
    }

    // The result of LoadSave is dropped here, so a failed save shows up as text that differs from
    // what the test expects.
    std::string Save(CInventory& inventory, int mask)
    {
        return WriteText([&](CMDSStream* s) { inventory.LoadSave(14, s, "inventory", mask); });
    }

    TestServices services;
    std::vector<Equipment> definitions;
    std::vector<CInventory> templates;
};

TEST_F(InventoryRecords, TemplatesGiveKindsSlotsAndShapes)
{
    const CInventory& ship = templates[0];
    EXPECT_EQ(ship.kind, 11);
    ASSERT_EQ(ship.slots.size(), 2u);
    EXPECT_EQ(ship.slots[0].type, 37);   // "Cells0"
    EXPECT_EQ(ship.slots[1].type, 38);   // "Cells1"
    ASSERT_EQ(ship.slots[0].grid.size(), 2u);
    EXPECT_TRUE(ship.slots[0].grid[1].squares[0].valid);
    EXPECT_FALSE(ship.slots[0].grid[1].squares[1].valid);
    EXPECT_EQ(ship.slots[0].grid[1].squares[1].used, -1);
    EXPECT_TRUE(ship.slots[0].entries.empty());
    EXPECT_EQ(templates[1].kind, 2);
    EXPECT_EQ(templates[1].slots[1].type, 6);
    EXPECT_EQ(templates[1].slots[1].grid[0].squares.size(), 3u);
}

TEST_F(InventoryRecords, StateSaveLoadsIntoAFreshInventoryEqual)
{
    CInventory inventory = Equipped();
    std::string text = Save(inventory, lsmState);
    CInventory fresh;
    Reading in(text, true);
    ASSERT_EQ(fresh.LoadSave(13, &in.stream, "inventory", lsmState), 0);
    EXPECT_EQ(fresh.kind, 2);
    ASSERT_EQ(fresh.slots.size(), 2u);
    EXPECT_EQ(fresh.slots[0].type, 4);
    ASSERT_EQ(fresh.slots[0].entries.size(), 1u);
    EXPECT_EQ(fresh.slots[0].entries[0].item->GetRecord(), &definitions[1]);
    ASSERT_EQ(fresh.slots[1].entries.size(), 1u);
    EXPECT_EQ(fresh.slots[1].entries[0].posX, 2);
    EXPECT_EQ(fresh.slots[1].entries[0].posY, 1);
    EXPECT_EQ(fresh.slots[1].entries[0].item->GetRecord(), &definitions[0]);
    EXPECT_EQ(fresh.slots[1].addX, 3);
    EXPECT_EQ(fresh.slots[1].grid[1].squares[2].used, 7);
    EXPECT_FALSE(fresh.slots[1].grid[1].squares[0].valid);
    EXPECT_EQ(Save(fresh, lsmState), text);
}

// The target's backpack holds three entries and the text holds two. Two afterwards means the old
// list was dropped; appending would give five and overwriting in place would leave three.
TEST_F(InventoryRecords, StateLoadReplacesASlotsEntries)
{
    CInventory inventory = Equipped();
    CEquipSlot& backpack = *inventory.SlotOfKind(6);
    backpack.entries.push_back(backpack.entries[0]);   // three entries: knife, clip, clip
    inventory.SlotOfKind(6)->entries.push_back(InventoryItem());
    inventory.SlotOfKind(6)->entries.back().item = std::make_unique<CItem>();
    inventory.SlotOfKind(6)->entries.back().item->definitionName = "Rifle clip";
    ASSERT_EQ(backpack.entries.size(), 3u);

    CInventory two = Equipped();
    two.SlotOfKind(6)->entries.push_back(two.SlotOfKind(4)->entries[0]);
    std::string text = Save(two, lsmState);
    Reading in(text, true);
    ASSERT_EQ(inventory.LoadSave(13, &in.stream, "inventory", lsmState), 0);
    const CEquipSlot& loaded = *inventory.SlotOfKind(6);
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[0].item->GetRecord(), &definitions[0]);
    EXPECT_EQ(loaded.entries[1].item->GetRecord(), &definitions[1]);
}

TEST_F(InventoryRecords, BothBitsWriteTheListsTwiceAndReadBack)
{
    CInventory inventory = Equipped();
    // Mask 3 is both bits, 1 and 2. Each has its own slot list in the record, so the array header
    // must occur twice, and the search from first + 1 finds the second one.
    std::string text = Save(inventory, 3);
    size_t first = text.find("ListOfInventorySlots ARRAY");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("ListOfInventorySlots ARRAY", first + 1), std::string::npos);
    CInventory back;
    Reading in(text);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "inventory", 3), 0);
    EXPECT_EQ(Save(back, 3), text);
}

TEST_F(InventoryRecords, NamesOutsideTheTablesAreUndefined)
{
    CInventory inventory;
    EXPECT_NE(Save(inventory, lsmTemplate).find("name STR \"Undefined\""), std::string::npos);
    // Written by hand to have a slot name in lower case and a grid without rows; both must be
    // accepted.
    Reading in("inventory Inventory RECORD\r\nname STR \"Human\"\r\n"
               "ListOfInventorySlots ARRAY 1\r\nInventorySlot RECORD\r\nname STR \"store\"\r\n"
               "grid ARRAY 0\r\nEND_OF_grid\r\nEND_OF_InventorySlot\r\n"
               "END_OF_ListOfInventorySlots\r\nEND_OF_Inventory\r\n");
    ASSERT_EQ(inventory.LoadSave(13, &in.stream, "inventory", lsmTemplate), 0);
    EXPECT_EQ(inventory.kind, 2);
    EXPECT_EQ(inventory.slots[0].type, 39);   // "store" in another case
    EXPECT_EQ(FindContainerKind("Undefined"), 12);
    EXPECT_EQ(FindSlotKind("Cells1"), 38);
}

TEST_F(InventoryRecords, ConfigurationFileReadAsStateFailsAtTheFirstSquare)
{
    std::string text = Fixture("Inventory.txt");
    std::vector<CInventory> state = templates;
    Reading in(text);
    EXPECT_EQ(LoadRecordArrayField(13, &in.stream, "ListOfInventory", state, lsmState, false),
              MDS_ELEMENT_FAILED);
}

TEST_F(InventoryRecords, EntryWithoutItemLoadsBackWithANewEmptyItem)
{
    CInventory inventory = Equipped();
    inventory.SlotOfKind(4)->entries[0].item.reset();
    std::string text = Save(inventory, lsmState);
    // The backpack entry has posY 1, so this line can come only from the right-hand entry: it is
    // written although its item is gone.
    EXPECT_NE(text.find("posY INT 0\r\n"), std::string::npos);
    CInventory back;
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "inventory", lsmState), 0);
    ASSERT_EQ(back.SlotOfKind(4)->entries.size(), 1u);
    ASSERT_TRUE(back.SlotOfKind(4)->entries[0].item);
    EXPECT_EQ(back.SlotOfKind(4)->entries[0].item->definitionName.GetLength(), 0);
}

// An owner with both forms of inventory slot.
struct Owner
{
    std::unique_ptr<CInventory> owned;
    std::unique_ptr<CInventory> fixed;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        // Stops at the first failure, because the stream is then not at the start of the second
        // field.
        if (int r = LoadSavePointerField(flags, stream, "inventory", owned, mask); r != 0)
            return r;
        // Passes a plain pointer, so the call can fill the inventory but cannot make fixed hold
        // another one, as it can with owned.
        return LoadSaveFixedPointerField(flags, stream, "mouse", fixed.get(), mask);
    }
};

TEST_F(InventoryRecords, OwnedSlotDeletesOnZeroFixedSlotKeeps)
{
    Owner empty;
    std::string text = WriteText([&](CMDSStream* s) { empty.LoadSave(14, s, "", 2); });
    EXPECT_EQ(text, "PTR 0\r\nPTR 0\r\n");
    Owner owner;
    // Both start out filled, so the two zeros have something to act on: owned must be emptied,
    // fixed must keep its contents.
    owner.owned = std::make_unique<CInventory>(Equipped());
    owner.fixed = std::make_unique<CInventory>(Equipped());
    Reading in(text, true);
    ASSERT_EQ(owner.LoadSave(13, &in.stream, "", 2), 0);
    EXPECT_FALSE(owner.owned);
    ASSERT_TRUE(owner.fixed);
    EXPECT_EQ(owner.fixed->CountItemsInSlot(6), 1);

    Owner full;
    full.owned = std::make_unique<CInventory>(Equipped());
    full.fixed = std::make_unique<CInventory>(Equipped());
    std::string both = WriteText([&](CMDSStream* s) { full.LoadSave(14, s, "", 2); });
    Owner fresh;   // no inventories: the owned one is made, the fixed one read aside
    Reading again(both, true);
    ASSERT_EQ(fresh.LoadSave(13, &again.stream, "", 2), 0);
    ASSERT_TRUE(fresh.owned);
    EXPECT_EQ(fresh.owned->CountItemsInSlot(4), 1);
    EXPECT_FALSE(fresh.fixed);
}

TEST_F(InventoryRecords, DamagedStreamsFailWithTheirCodes)
{
    CInventory inventory = Equipped();
    std::string text = Save(inventory, lsmState);
    struct Case { const char* from; const char* to; int expected; };
    // Damage to the outer array header or the closing name gives its own code, while damage inside
    // a slot is reported as MDS_ELEMENT_FAILED. A count of 2000000 fails the same way, as only two
    // slots follow. The closing name is matched with its line end because END_OF_InventorySlot
    // comes earlier in the text.
    const Case cases[] = {
        {"ListOfInventorySlots ARRAY", "ListOfInventorySlots ARRAX", MDS_NO_ARRAY},
        {"valid BOOL", "valid BOOX", MDS_ELEMENT_FAILED},
        {"posX INT 2", "posX INT 2z", MDS_ELEMENT_FAILED},
        {"ListOfInventorySlots ARRAY 2", "ListOfInventorySlots ARRAY 2000000", MDS_ELEMENT_FAILED},
        {"END_OF_grid", "END_OF_gird", MDS_ELEMENT_FAILED},
        {"END_OF_Inventory\r\n", "END_OF_Inventary\r\n", MDS_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string broken = text;
        // Replaces the first match. Each pattern must occur in the text, since replace throws when
        // find returns npos.
        broken.replace(broken.find(c.from), std::string(c.from).size(), c.to);
        CInventory back;
        Reading in(broken, true);
        EXPECT_EQ(back.LoadSave(13, &in.stream, "inventory", lsmState), c.expected);
    }
}

}   // namespace
