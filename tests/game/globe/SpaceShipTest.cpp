/*
 * Checks what a ship works out from the modules in its inventory, and that Create copies the
 * inventory template from the configuration database. ShipInventory and Fit prepare the slots and
 * items. Capacities come from RecountCapacities, engine and control counts and the cell map from
 * RebuildModuleMap, so each must be called again after the items or units change.
 */
#include "game/globe/world/SpaceShip.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A ship inventory with the engine, control and cell slots.
std::unique_ptr<CInventory> ShipInventory()
{
    auto inventory = std::make_unique<CInventory>();
    inventory->kind = SpaceShip::INVENTORY_KIND;
    // In the tests below 33 and 34 hold engines, 35 and 36 controls, and 37 and 38 are the cell
    // blocks 0 and 1.
    for (int kind : {33, 34, 35, 36, 37, 38})
        inventory->slots.emplace_back(kind);
    return inventory;
}

void Fit(CInventory& inventory, int slotKind, const char* name, int x = 0, int y = 0)
{
    InventoryItem entry;
    entry.posX = x;
    entry.posY = y;
    entry.item = std::make_unique<CItem>();
    entry.item->definitionName = name;
    // The kind must be one the inventory has. The entry owns its item, so it is moved in.
    inventory.SlotOfKind(slotKind)->entries.push_back(std::move(entry));
}

// Reads row by row: (0,0), (1,0), (0,1), (1,1). A store cell gives 1, living quarters 2, anything
// else 0.
std::vector<int> Cells(const SpaceShip& ship, int block)
{
    std::vector<int> cells;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            cells.push_back(ship.GetCellKind(block, x, y));
    return cells;
}

TEST(SpaceShip, EmptyShipCountsNothing)
{
    SpaceShip ship;
    // No inventory is set yet; both calls must cope with that and leave zeros.
    ship.RecountCapacities();
    ship.RebuildModuleMap();
    EXPECT_EQ(ship.storeCapacity, 0);
    EXPECT_EQ(ship.livingCapacity, 0);
    EXPECT_EQ(ship.engineCount, 0);
    ship.inventory = ShipInventory();
    ship.RecountCapacities();
    ship.RebuildModuleMap();
    EXPECT_EQ(ship.storeCapacity, 0);
    EXPECT_EQ(ship.engineCount, 0);
    EXPECT_EQ(ship.controlCount, 0);
    EXPECT_EQ(Cells(ship, 0), std::vector<int>(4, 0));
}

TEST(SpaceShip, ModulesGiveCapacitiesAndTheCellMap)
{
    SpaceShip ship;
    ship.inventory = ShipInventory();
    CInventory& inventory = *ship.inventory;
    Fit(inventory, 37, "NMS Stores", 0, 0);
    Fit(inventory, 37, "NMS Living quarters", 1, 0);
    Fit(inventory, 37, "Medikit", 0, 1);          // another module counts for nothing
    Fit(inventory, 38, "NMS Stores", 0, 0);
    Fit(inventory, 38, "NMS Living quarters", 1, 1);
    Fit(inventory, 38, "nms stores", 0, 1);       // names compare exactly
    Fit(inventory, 38, "NMS Stores", 2, 5);       // outside the block: counted, never drawn
    Fit(inventory, 33, "Engine");
    Fit(inventory, 33, "Engine");
    Fit(inventory, 36, "Control");                // the second control slot is not counted

    ship.RecountCapacities();
    // Three stores at the default unit of 200 and two living quarters at 4 each; the stores
    // include the one at (2, 5).
    EXPECT_EQ(ship.storeCapacity, 600);
    EXPECT_EQ(ship.livingCapacity, 8);
    ship.storeCapacityUnit = 50;
    ship.livingCapacityUnit = 1;
    ship.RecountCapacities();
    EXPECT_EQ(ship.storeCapacity, 150);
    EXPECT_EQ(ship.livingCapacity, 2);

    ship.RebuildModuleMap();
    // Engine slots in use are counted, not engines.
    EXPECT_EQ(ship.engineCount, 1);   // two engines in "Engine0", none in "Engine1"
    EXPECT_EQ(ship.controlCount, 0);
    EXPECT_EQ(Cells(ship, 0), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(Cells(ship, 1), (std::vector<int>{1, 0, 0, 2}));
    EXPECT_EQ(ship.GetCellKind(2, 0, 0), 0);
    EXPECT_EQ(ship.GetCellKind(1, 2, 0), 0);

    Fit(inventory, 34, "Engine");
    Fit(inventory, 35, "Control");
    ship.RebuildModuleMap();
    EXPECT_EQ(ship.engineCount, 2);
    EXPECT_EQ(ship.controlCount, 1);
}

TEST(SpaceShip, CreateTakesTheShipTemplate)
{
    SpaceShip ship;
    ship.Create(nullptr);   // no database: no inventory
    EXPECT_EQ(ship.GetInventory(), nullptr);

    CGameConfigDB::Create();
    CInventory other;
    other.kind = 2;
    g_GameConfigDB->inventoryTable.Records().push_back(other);
    // Placed second, so the template has to be found by its kind and not by its position.
    g_GameConfigDB->inventoryTable.Records().push_back(*ShipInventory());
    ship.Create(nullptr);
    ASSERT_NE(ship.GetInventory(), nullptr);
    EXPECT_EQ(ship.GetInventory()->kind, SpaceShip::INVENTORY_KIND);
    EXPECT_EQ(ship.GetInventory()->slots.size(), 6u);
    EXPECT_NE(ship.GetInventory(), &g_GameConfigDB->inventoryTable.Records()[1]);   // a copy
    CGameConfigDB::Destroy();
}

}   // namespace
