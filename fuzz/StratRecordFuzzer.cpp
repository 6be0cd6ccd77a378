// The strategic records that read files a patch archive or a save game can supply: the Equipment
// table and a manufacture entry's definition, the inventory templates and a saved inventory, the
// store, the token squads, the spaceship, the equipment manager and an equip transaction, each read from the same input through the record file reader (game-state content strictly),
// inside the returning scope, as the program reads them.
#include "fuzz/RecordFuzzSupport.h"
#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>
#include <vector>

// Offers one input file to four record readers in turn, under three content masks, and drops the
// results without saving them again. The wrapper structs give the readers a single LoadSave to
// call: two wrap bare row lists, and one strings several game records together under their keys.
// The same LoadSave methods write the seeds, so a seed has the layout that its reader expects. The
// seeds favour uneven content, such as null entries, empty slots and an item outside its block.
FUZZ_HARNESS_START()

namespace {

struct EquipmentTable
{
    std::vector<Equipment> rows;
    int LoadSave(int flags, CMDSStream* stream, const char* field, int mask)
    {
        return LoadSaveEquipmentList(flags, stream, field, rows, mask);
    }
};

struct InventoryTable
{
    std::vector<CInventory> rows;
    // The caller's field name is ignored; the array goes under "ListOfInventory" in both
    // directions, so seeds and inputs agree on it.
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return LoadSaveRecordArrayField(flags, stream, "ListOfInventory", rows, mask, true);
    }
};

// A save game's pieces hold their records under a key.
struct SavedPieces
{
    Equipment manufactured;
    CInventory inventory;
    CStore store;
    CTokenSquadList tokenSquads;
    SpaceShip spaceShip;
    SEquipTransaction transaction;
    CSquad squad;
    CEquipmentManager equipment;
    // Runs for saving as well as loading, so the order of the calls is the order of the keys in
    // the file. The first non-zero result ends the chain: if "store" fails, the token squads and
    // everything after them are not read, and input meant for a late record must first pass the
    // earlier ones.
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        if (int r = manufactured.LoadSave(flags, stream, "itemTemplate", mask); r != 0)
            return r;
        if (int r = inventory.LoadSave(flags, stream, "inventory", mask); r != 0)
            return r;
        if (int r = store.LoadSave(flags, stream, "store", mask); r != 0)
            return r;
        if (int r = tokenSquads.LoadSave(flags, stream, "tokenSquadList", mask); r != 0)
            return r;
        if (int r = spaceShip.LoadSave(flags, stream, "spaceShip", mask); r != 0)
            return r;
        if (int r = transaction.LoadSave(flags, stream, "transaction", mask); r != 0)
            return r;
        if (int r = squad.LoadSave(flags, stream, "squad", mask); r != 0)
            return r;
        return equipment.LoadSave(flags, stream, "equipment", mask);
    }
};

} // namespace

static void WriteSeeds()
{
    EquipmentTable table;
    // The rows carry different optional parts, a firearm with a mode in the first and armour with
    // prerequisites in the second, so each is saved with parts the other lacks.
    table.rows.resize(2);
    table.rows[0].name = "Rifle";
    table.rows[0].firearm = std::make_shared<Firearm>();
    table.rows[0].mode = std::make_shared<Modes>();
    table.rows[0].mode->entries.resize(1);
    table.rows[0].mode->entries[0].influencer = std::make_shared<Influencer>();
    table.rows[1].armour = std::make_shared<Armours>();
    table.rows[1].armour->protection = {0.5f, 1.0f};
    table.rows[1].prerequisity = std::make_shared<Preqs>();
    table.rows[1].prerequisity->entries.resize(2);
    fuzzsupport::SaveRecord("equipment.txt", table, lsmTemplate);

    SavedPieces pieces;
    pieces.manufactured.name = "Rifle";
    pieces.inventory.kind = 2;
    pieces.inventory.slots.resize(1);
    pieces.inventory.slots[0].type = 6;
    pieces.inventory.slots[0].grid.resize(1);
    // One row of two squares makes a block two cells wide and one high; the entry added below
    // keeps its default position.
    pieces.inventory.slots[0].grid[0].squares.resize(2);
    pieces.inventory.slots[0].entries.resize(1);
    pieces.inventory.slots[0].entries[0].item = std::make_unique<CItem>();
    pieces.store.items.push_back(std::make_unique<CStoreItem>());
    pieces.store.items[0]->name.SetText(olk::CWString(u"\u03A9x"));
    pieces.store.items[0]->firearm.loadedAmmo = std::make_unique<CItem>();
    // A null attachment beside real items, so the seed also holds the empty form of an entry.
    pieces.store.items[0]->attachments.items.push_back(nullptr);
    // The first squad stays empty; the second gets one filled token inventory and one null one.
    pieces.tokenSquads.squads.resize(2);
    auto token = std::make_unique<CTokenInventory>();
    token->unitId = 3;
    token->slots.resize(1);
    token->slots[0].stringId = "Belt";
    token->slots[0].eLocation = 5;
    // Two places but one item: the second place is saved without an item.
    token->slots[0].items.resize(2);
    token->slots[0].items[0].item = std::make_unique<CItem>();
    pieces.tokenSquads.squads[1].tokenInventories.tokenInventoryList.push_back(std::move(token));
    pieces.tokenSquads.squads[1].tokenInventories.tokenInventoryList.push_back(nullptr);
    pieces.spaceShip.inventory = std::make_unique<CInventory>();
    pieces.spaceShip.inventory->slots.resize(2);
    pieces.spaceShip.inventory->slots[0].type = 37;
    pieces.spaceShip.inventory->slots[1].type = 33;
    pieces.spaceShip.inventory->slots[0].entries.resize(2);
    pieces.spaceShip.inventory->slots[0].entries[0].posX = 1;
    pieces.spaceShip.inventory->slots[0].entries[0].item = std::make_unique<CItem>();
    pieces.spaceShip.inventory->slots[0].entries[0].item->definitionName = "NMS Stores";
    pieces.spaceShip.inventory->slots[0].entries[1].posX = 7;   // outside the cell block
    pieces.spaceShip.inventory->slots[0].entries[1].item = std::make_unique<CItem>();
    // Reset first, then one entry is added, so the simple list holds just the entry pushed here.
    pieces.transaction.ResetSimple();
    pieces.transaction.simple.push_back({1, 0, 0, 1, 7, 5, 28});
    pieces.transaction.reload = true;
    pieces.equipment.lastPrimarySelection = {5, 12, true};
    // Slot 0 is used without a resize, unlike in the inventories above: this relies on a new
    // equipment manager giving its mouse inventory at least one slot.
    pieces.equipment.GetMouse()->slots[0].entries.resize(1);
    pieces.equipment.GetMouse()->slots[0].entries[0].item = std::make_unique<CItem>();
    CStratUnit soldier;
    soldier.SetId(2);
    // A copy, so the soldier owns its inventory while pieces.inventory stays filled for the
    // inventory table written at the end.
    soldier.inventory = std::make_unique<CInventory>(pieces.inventory);
    pieces.squad.SetUnit(&soldier, 1);
    fuzzsupport::SaveRecord("saved.txt", pieces, lsmState);

    CSquad squadFile;
    squadFile.SetUnit(&soldier, 1);
    // Set before the save, and the harness sets the same flag before its load, so both sides treat
    // the squad's units alike. The squad inside SavedPieces keeps the default, which leaves both
    // settings covered.
    squadFile.ownUnits = true;
    fuzzsupport::SaveRecord("squad.txt", squadFile, lsmState);

    InventoryTable inventories;
    inventories.rows.push_back(pieces.inventory);
    fuzzsupport::SaveRecord("inventory.txt", inventories, lsmTemplate);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    // Three masks times four readers give twelve loads for each input. The objects are made anew
    // in every pass, so nothing read under one mask is left over for the next. Results are ignored
    // on purpose: an input shaped for one reader is normally refused by the others, and a refusal
    // must not keep the remaining readers from running.
    for (int mask : {lsmTemplate, lsmState, lsmTemplate | lsmState}) {
        EquipmentTable table;
        LoadRecordFile(&workingDirectory, path, table, mask);
        InventoryTable inventories;
        LoadRecordFile(&workingDirectory, path, inventories, mask);
        SavedPieces pieces;
        LoadRecordFile(&workingDirectory, path, pieces, mask);
        CSquad squadFile;
        squadFile.ownUnits = true;
        LoadRecordFile(&workingDirectory, path, squadFile, mask);
    }
    return 0;
}
