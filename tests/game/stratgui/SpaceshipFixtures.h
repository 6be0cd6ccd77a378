// The spaceship construction window's test world: the item tests' equipment table with the four
// ship modules added (engine, control centre, living quarters beside the table's own stores module),
// the item tests' inventory templates for the ship and a strategic game whose store, barracks and
// ship are linked to its equipment manager. The window's definition is the shipped layout's
// complete form.
#pragma once

#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/support/MDSTextStreams.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace shiptest {

// The complete definition of the spaceship construction window as the generator writes it.
inline std::string WindowDefinition()
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::strcmp(file.window, "SpaceshipConstructionWnd") == 0)
            return screengen::WindowText(file, true);
    ADD_FAILURE() << "no spaceship definition";
    return std::string();
}

// The fixture's equipment table with three more modules made from its "NMS Stores" record.
inline std::string EquipmentText()
{
    std::string text = itemtest::Fixture("Strategic/Configs/StratGame/Equipment/Equipment.txt");
    const size_t name = text.find("name STR \"NMS Stores\"");
    const size_t start = text.rfind("  SubEquipment RECORD", name);
    const std::string end = "END_OF_SubEquipment\r\n";
    const size_t stop = text.find(end, name) + end.size();
    const std::string record = text.substr(start, stop - start);
    struct Module { const char* id; const char* name; const char* slot; };
    const Module modules[] = {{"31", "NMS Engines", "NMSEngine"},
                              {"32", "NMS Control centre", "NMSControl"},
                              {"33", "NMS Living quarters", "NMSLiving"}};
    std::string added;
    for (const Module& module : modules) {
        std::string copy = record;
        copy.replace(copy.find("id INT 17"), 9, std::string("id INT ") + module.id);
        copy.replace(copy.find("\"NMS Stores\""), 12, std::string("\"") + module.name + "\"");
        copy.replace(copy.find("\"NMSStore\""), 10, std::string("\"") + module.slot + "\"");
        added += copy;
    }
    text.insert(stop, added);
    const std::string count = "ListOfEquipment ARRAY ";
    const size_t at = text.find(count) + count.size();
    const size_t digits = text.find_first_not_of("0123456789", at);
    const int rows = std::stoi(text.substr(at, digits - at)) + 3;
    text.replace(at, digits - at, std::to_string(rows));
    return text;
}

struct ShipWorld
{
    ShipWorld()
    {
        items.equipment = &rows;
        items.texts["Equipment/001::NAME"] = "Assault rifle";
        items.texts["Equipment/017::NAME"] = "NMS Stores";
        items.texts["Equipment/031::NAME"] = "NMS Engines";
        items.texts["Equipment/032::NAME"] = "NMS Control centre";
        items.texts["Equipment/033::NAME"] = "NMS Living quarters";
        mdstest::Reading in(EquipmentText());
        loadResult = LoadSaveEquipmentList(lsLoad | lsOpen | lsClose, &in.stream, "", rows, lsmTemplate);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].tableIndex = int(i);
        CItem::ResetCreatedTags();
        mdstest::Reading inventories(itemtest::Fixture("Strategic/Configs/StratGame/Equipment/Inventory.txt"));
        LoadRecordArrayField(13, &inventories.stream, "ListOfInventory", templates, lsmTemplate, true);
        game = std::make_unique<CStratGame>(nullptr);
        game->store.countKind = 1;
        game->equipment.store = &game->store;
        game->equipment.barracks = &game->barracks;
        game->equipment.spaceShip = &game->spaceShip;
        for (const CInventory& record : templates)
            if (record.name == "Spaceship") {
                game->spaceShip.inventory = std::make_unique<CInventory>();
                game->spaceShip.inventory->CreateFromRecord(record);
            }
    }
    ~ShipWorld() { game->barracks.DeleteAllUnits(); }

    Equipment* Row(const char* name) { return items.FindEquipment(name); }
    // n of the named item into the store; its store id.
    int Stock(const char* name, int n) { return game->store.AddItemByName(name, n); }
    CStoreItem* StoreItem(int storeId)
    {
        int index = 0;
        return game->store.FindById(storeId, index);
    }
    // A module fitted straight into the ship at (column, row) of the slot kind.
    bool Fit(const char* name, int kind, int column = 0, int row = 0)
    {
        std::unique_ptr<CItem> item = CItem::CreateItem(Row(name));
        int x = column, y = row, target = kind;
        CInventory* ship = game->spaceShip.GetInventory();
        if (!item || !ship || !ship->CanPlaceItem(item.get(), x, y, target, false))
            return false;
        ship->PlaceItem(item, target);
        return item == nullptr;
    }
    // A soldier of the barracks on board: ready, or unconscious.
    CStratUnit* Crew(bool ready = true)
    {
        CStratUnit* soldier = game->barracks.GetUnit(game->barracks.AddUnit(1, 1, 0));
        if (soldier) {
            soldier->isShipped = true;
            if (!ready && soldier->GetCharacter())
                soldier->GetCharacter()->health.state = CUnitHealth::STATE_UNCONSCIOUS;
        }
        return soldier;
    }

    itemtest::ItemServicesTable items;
    std::vector<Equipment> rows;
    int loadResult = -1;
    std::vector<CInventory> templates;
    std::unique_ptr<CStratGame> game;
};

} // namespace shiptest
