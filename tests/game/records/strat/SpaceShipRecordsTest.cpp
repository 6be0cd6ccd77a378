/*
 * Checks how a ship's state is written and read: its inventory behind a PTR marker, then its
 * capacities. The module map, meaning the engine and control counts and the kind of each cell, is
 * derived from the inventory once a load has succeeded. The fixture builds one known ship, and the
 * tests load its text into fresh or already filled ships to see what is replaced, rebuilt or kept.
 */
#include "game/globe/world/SpaceShip.h"

#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace rectest;

namespace {

class SpaceShipRecords : public testing::Test
{
protected:
    // Items carry only a definition name, so the services need a table with the two module names.
    // They get a pointer to the vector itself, which must outlive their use of it.
    void SetUp() override
    {
        definitions.resize(2);
        definitions[0].name = "NMS Stores";
        definitions[1].name = "NMS Living quarters";
        services.equipment = &definitions;
    }

    // Puts an item straight into the slot's entries, with no check for overlap, which lets Build
    // stack two engines at (0, 0). The slot must already exist, as the result of SlotOfKind is
    // used unchecked. The entry owns its item and so has to be moved.
    static void Fit(CInventory& inventory, int slotKind, const char* name, int x, int y)
    {
        InventoryItem entry;
        entry.posX = x;
        entry.posY = y;
        entry.item = std::make_unique<CItem>();
        entry.item->definitionName = name;
        inventory.SlotOfKind(slotKind)->entries.push_back(std::move(entry));
    }

    // Two engines on "Engine0", a control unit, two stores and living quarters at (1, 1) of
    // "Cells1"; the capacities as the game set them.
    static void Build(SpaceShip& ship)
    {
        ship.inventory = std::make_unique<CInventory>();
        // Kinds 33 and 34 are the two engine slots, 35 the control slot, 37 and 38 the two cell
        // grids. Slot 34 gets a slot but no item.
        for (int kind : {33, 34, 35, 37, 38}) {
            ship.inventory->slots.emplace_back(kind);
            ship.inventory->slots.back().NameFromKind();
        }
        Fit(*ship.inventory, 33, "Engine", 0, 0);
        Fit(*ship.inventory, 33, "Engine", 0, 0);
        Fit(*ship.inventory, 35, "Control", 0, 0);
        Fit(*ship.inventory, 37, "NMS Stores", 0, 0);
        Fit(*ship.inventory, 38, "NMS Stores", 0, 1);
        Fit(*ship.inventory, 38, "NMS Living quarters", 1, 1);
        ship.storeCapacity = 400;
        ship.storeActual = 120;
        ship.livingCapacity = 4;
        ship.livingActual = 3;
        ship.storeCapacityUnit = 250;
    }

    static std::string Save(SpaceShip& ship)
    {
        return WriteText([&](CMDSStream* s) { ship.LoadSave(14, s, "spaceShip", lsmState); });
    }

    TestServices services;
    std::vector<Equipment> definitions;
};

// Loads into a fresh ship, so its counts and cells can come only from the rebuild. The final save
// covers the whole text.
TEST_F(SpaceShipRecords, RoundTripRebuildsTheModuleMapAndKeepsTheCapacities)
{
    SpaceShip ship;
    Build(ship);
    const std::string text = Save(ship);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("spaceShip SpaceShip RECORD\r\n  PTR 1\r\n", 0), 0u);
    EXPECT_NE(text.find("storeCapacityUnit INT 250\r\n  livingCapacityUnit INT 4\r\nEND_OF_SpaceShip"),
              std::string::npos);

    SpaceShip back;
    // Build leaves this field at its default of 4; starting from 9 proves that the load writes it.
    back.livingCapacityUnit = 9;
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "spaceShip", lsmState), 0);
    ASSERT_NE(back.GetInventory(), nullptr);
    EXPECT_EQ(back.GetInventory()->CountItemsInSlot(38), 2);
    EXPECT_EQ(back.engineCount, 1);   // two entries on "Engine0", none on "Engine1"
    EXPECT_EQ(back.controlCount, 1);
    // A cell is 1 for stores, 2 for living quarters and 0 when empty. The first argument picks the
    // grid: 0 is slot 37 and 1 is slot 38.
    EXPECT_EQ(back.GetCellKind(0, 0, 0), 1);
    EXPECT_EQ(back.GetCellKind(1, 0, 1), 1);
    EXPECT_EQ(back.GetCellKind(1, 1, 1), 2);   // the last cell of the second grid
    EXPECT_EQ(back.GetCellKind(1, 0, 0), 0);
    // The capacities are read as saved, not recounted.
    EXPECT_EQ(back.storeCapacity, 400);
    EXPECT_EQ(back.storeActual, 120);
    EXPECT_EQ(back.livingCapacity, 4);
    EXPECT_EQ(back.livingActual, 3);
    EXPECT_EQ(back.storeCapacityUnit, 250);
    EXPECT_EQ(back.livingCapacityUnit, 4);
    EXPECT_EQ(Save(back), text);
}

// PTR 0 stands for no inventory. The receiving ship has one and a built map, so the load must drop
// the first and clear the second.
TEST_F(SpaceShipRecords, ShipWithoutInventoryLoadsWithoutOne)
{
    SpaceShip ship;
    const std::string text = Save(ship);
    EXPECT_EQ(text.rfind("spaceShip SpaceShip RECORD\r\n  PTR 0\r\n  storeCapacity INT 0\r\n", 0), 0u);
    SpaceShip back;
    Build(back);
    back.RebuildModuleMap();
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "spaceShip", lsmState), 0);
    EXPECT_EQ(back.GetInventory(), nullptr);
    EXPECT_EQ(back.engineCount, 0);
    EXPECT_EQ(back.controlCount, 0);
    for (int block : {0, 1})
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(back.GetCellKind(block, cell % 2, cell / 2), 0);
    EXPECT_EQ(Save(back), text);
}

// Changes the type of a field that comes after the inventory. By then the new inventory is in
// place, but the map is rebuilt only on success, so it still describes the old one.
TEST_F(SpaceShipRecords, FailedLoadKeepsTheCountsButNotTheInventory)
{
    SpaceShip ship;
    Build(ship);
    std::string text = Save(ship);
    text.replace(text.find("livingActual INT 3"), 18, "livingActual STR 3");
    SpaceShip back;
    Build(back);
    back.RebuildModuleMap();
    // Kept for comparing addresses only; the load replaces the inventory it points to.
    CInventory* before = back.GetInventory();
    back.inventory->SlotOfKind(34)->entries.clear();
    Reading in(text, true);
    EXPECT_EQ(back.LoadSave(13, &in.stream, "spaceShip", lsmState), MDS_TYPE_MISMATCH);
    EXPECT_NE(back.GetInventory(), before);   // already the new one
    EXPECT_EQ(back.engineCount, 1);           // not rebuilt
    EXPECT_EQ(back.GetCellKind(1, 1, 1), 2);
}

// With the template mask LoadSave returns 0 without parsing, so even "garbage" is accepted and the
// ship keeps its inventory.
TEST_F(SpaceShipRecords, TemplateMaskReadsAndWritesNothing)
{
    SpaceShip ship;
    Build(ship);
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(ship.LoadSave(14, s, "x", lsmTemplate), 0); }), "");
    CInventory* before = ship.GetInventory();
    Reading in("garbage");
    EXPECT_EQ(ship.LoadSave(13, &in.stream, "x", lsmTemplate), 0);
    EXPECT_EQ(ship.GetInventory(), before);
}

}   // namespace
