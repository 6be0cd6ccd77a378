/*
 * Turns the modules lying in the ship's inventory into numbers and a small cell map. Modules are
 * recognised by exact template name. RecountCapacities and RebuildModuleMap each read the
 * inventory afresh and do not call one another, so after a change of modules both are needed to
 * bring all derived values up to date.
 */
#include "game/globe/world/SpaceShip.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"

#include <cstring>

namespace {

constexpr const char* STORE_MODULE = "NMS Stores";
constexpr const char* LIVING_MODULE = "NMS Living quarters";

bool IsNamed(const CItem* item, const char* name)
{
    return item && std::strcmp(item->definitionName.c_str(), name) == 0;
}

uint8_t ModuleKind(const CItem* item)
{
    if (IsNamed(item, STORE_MODULE))
        return 1;
    if (IsNamed(item, LIVING_MODULE))
        return 2;
    return 0;
}

}   // namespace

SpaceShip::SpaceShip() = default;

SpaceShip::~SpaceShip() = default;

void SpaceShip::Create(CStratGame* owner)
{
    game = owner;
    inventory = g_GameConfigDB ? g_GameConfigDB->inventoryTable.CreateInventory(INVENTORY_KIND) : nullptr;
}

void SpaceShip::BeforeLoad()
{
    inventory = std::make_unique<CInventory>();
}

void SpaceShip::RecountCapacities()
{
    int stores = 0;
    int quarters = 0;
    if (inventory)
        for (const CEquipSlot& slot : inventory->slots) {
            // Modules count here wherever they lie in the two cell slots, while RebuildModuleMap
            // keeps only those inside the 2 by 2 block.
            if (slot.type != SLOT_CELLS0 && slot.type != SLOT_CELLS1)
                continue;
            for (const InventoryItem& entry : slot.entries) {
                stores += IsNamed(entry.item.get(), STORE_MODULE);
                quarters += IsNamed(entry.item.get(), LIVING_MODULE);
            }
        }
    // With the default units, three store modules give 600 and two living-quarter modules give 8.
    // Without an inventory both capacities become 0.
    storeCapacity = storeCapacityUnit * stores;
    livingCapacity = livingCapacityUnit * quarters;
}

void SpaceShip::RebuildModuleMap()
{
    engineCount = 0;
    controlCount = 0;
    std::memset(cellMapA, 0, sizeof cellMapA);
    std::memset(cellMapB, 0, sizeof cellMapB);
    if (!inventory)
        return;
    // Counts the engine slots that hold something, not the items in them, so the result is 0, 1 or
    // 2.
    engineCount = uint8_t((inventory->CountItemsInSlot(SLOT_ENGINE0) > 0) +
                          (inventory->CountItemsInSlot(SLOT_ENGINE1) > 0));
    controlCount = inventory->CountItemsInSlot(SLOT_CONTROL0) > 0 ? 1 : 0;
    for (int block = 0; block < 2; ++block) {
        uint8_t* cells = block == 0 ? cellMapA : cellMapB;
        const CEquipSlot* slot = inventory->SlotOfKind(block == 0 ? SLOT_CELLS0 : SLOT_CELLS1);
        if (!slot)
            continue;
        // A save may place a module anywhere; only the four cells of the block are drawn.
        for (const InventoryItem& entry : slot->entries)
            if (entry.posX >= 0 && entry.posX < 2 && entry.posY >= 0 && entry.posY < 2)
                cells[entry.posX + 2 * entry.posY] = ModuleKind(entry.item.get());
    }
}

int SpaceShip::GetCellKind(int block, int x, int y) const
{
    if (block < 0 || block > 1 || x < 0 || x > 1 || y < 0 || y > 1)
        return 0;
    // The cells are stored row by row, as RebuildModuleMap writes them: x 0, y 1 is index 2.
    return (block == 0 ? cellMapA : cellMapB)[x + 2 * y];
}
