/*
 * Builds a small game world before each test and takes it down afterwards. SetUp completes the
 * equipment rows, hands them to the item services, creates the global configuration database and
 * then fills its tables. The records point at one another by row index, so the order in which rows
 * are added is part of the data. A fixture derived from this one has to run this SetUp before it
 * touches the database, and this TearDown after it has released whatever still uses it.
 */
#pragma once

// What the soldier tests share: the item fixture's Equipment table with item services that keep a
// store, and a configuration database with a few sub-races, heads, arms, legs, armour looks,
// voices, troop names and actors, and the inventory templates of the item fixture.
//
// Sub-race rows (kind): 0 (1, Male: humanoid, head, arms, legs, "Human" equipment, base armour
// "Heavy armour"), 1 (2: head, no Head row of its own but "HeadFemale"), 2 (5: no head, no
// equipment), 3 (33: head, base armour), 4 (28: a drone). Armour_sr rows: 0 "Heavy armour" on
// row 0 variant 0 (with a backpack), 1 "Heavy armour" on row 3 variant 0.

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace soldiertest {

class StoreServices : public itemtest::ItemServicesTable
{
public:
    // Takes ownership: the caller's pointer is null afterwards and the item lives on in store,
    // where a test can look at it. It never refuses an item.
    bool ReturnToStore(std::unique_ptr<CItem>& item) override
    {
        store.push_back(std::move(item));
        return true;
    }
    std::vector<std::unique_ptr<CItem>> store;
};

inline std::string Narrow(const olk::CLocString& text)
{
    return itemtest::Narrow(text.GetText());
}

inline std::string ReadFileText(const char* name)
{
    // Binary mode keeps line ends as they are in the file. A file that can't be opened gives an
    // empty string, the same as an empty file.
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Soldiers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        CItem::ResetCreatedTags();
        Equipment dummy;
        dummy.name = "Dummy mutant long range";
        // The index is taken before the row is appended, so it equals the position the row will
        // get: in a table of 10 rows the dummy becomes row 10.
        dummy.tableIndex = int(table.rows.size());
        table.rows.push_back(dummy);
        // The services hold the address of the vector and not a copy, so later changes to the rows
        // show through.
        services.equipment = &table.rows;
        services.texts = table.services.texts;
        CGameConfigDB::Create();   // keeps the services above
        // The templates go into the database's own table, so this has to follow Create. The reader
        // must live until the load is done.
        mdstest::Reading in(itemtest::Fixture("Strategic/Configs/StratGame/Equipment/Inventory.txt"));
        ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "ListOfInventory", db().inventoryTable.Records(),
                                       lsmTemplate, true),
                  0);
        FillTables();
    }
    // Runs before the members are destroyed, so items left in services.store outlive the database.
    void TearDown() override { CGameConfigDB::Destroy(); }

    CGameConfigDB& db() { return *g_GameConfigDB; }
    int Heavy() { return table.Row("Heavy armour").tableIndex; }
    // Turns a kind into a row index, for example 33 into 3. The search is by id, which works
    // because the rows added here have the same number for id and kind.
    int SubRaceRow(int kind) { return db().subRaceTable.FindById(kind); }

    // The reference points into the table, and adding another sub-race may move the records.
    // Finish with one row before adding the next.
    CSubRaceRecord& AddSubRace(int id, int kind, int race, const char* equip)
    {
        CSubRaceRecord row;
        row.id = id;
        row.subraceClass = kind;
        row.raceCode = race;
        row.equipName = equip;
        row.baseHp = 100;
        row.carryingCapacity = 30;
        db().subRaceTable.Records().push_back(row);
        return db().subRaceTable.Records().back();
    }

    // Sub-races come first because the looks, voices and actors below search for their rows.
    // Heads, arms and legs come before the actors that name them by index.
    void FillTables()
    {
        CSubRaceRecord& male = AddSubRace(1, 1, 1, "Human");
        male.humanoid = 1;
        male.head = male.arm = male.leg = 1;
        male.baseArmourIndex = Heavy();
        AddSubRace(2, 2, 1, "Human").head = 1;
        AddSubRace(5, 5, 1, "None");
        CSubRaceRecord& civ = AddSubRace(33, 33, 1, "Human");
        civ.head = 1;
        civ.baseArmourIndex = Heavy();
        AddSubRace(28, 28, 11, "Dron");

        CHeadRecord head;
        head.name = "HeadMale";
        head.subraceClass = 1;
        head.inGame = "Tactical/Models/Heads/male.txt";
        head.interface = "Tactical/Models/Heads/male_face.txt";
        db().headTable.Records().push_back(head);
        // The same object is changed and copied in again, here and for the other tables below, so
        // a field that isn't set anew keeps the value of the row before.
        head.name = "HeadFemale";
        head.subraceClass = 2;
        head.inGame = "Tactical/Models/Heads/female.txt";
        head.interface = "";
        db().headTable.Records().push_back(head);
        // Keeps the female model and the empty interface path of the row above. It is a second
        // head of kind 1, told apart from HeadMale by its actor mark.
        head.name = "HeadActorOnly";
        head.subraceClass = 1;
        head.actor = 1;
        db().headTable.Records().push_back(head);

        CArmRecord arm;
        arm.subraceClass = 1;
        arm.name = "ArmsA";
        arm.inGame = "Tactical/Models/Arms/a.txt";
        db().armTable.Records().push_back(arm);
        // Differs from ArmsA in name alone, which gives kind 1 two arms to choose from.
        arm.name = "ArmsB";
        db().armTable.Records().push_back(arm);
        CLegRecord leg;
        leg.subraceClass = 1;
        leg.name = "LegsMale";
        db().legTable.Records().push_back(leg);

        CArmourSrRecord look;
        look.armourIndex = Heavy();
        look.subraceIndex = SubRaceRow(1);
        look.variant = 0;
        look.head = 1;
        look.inGame = "Tactical/Models/Units/body.txt";
        look.backpack = "Tactical/Models/Units/backpack.txt";
        look.torso = "TorsoMale";
        db().armourSrTable.Records().push_back(look);
        // Variant, models and torso stay those of the first look; just the sub-race row and the
        // head flag change.
        look.subraceIndex = SubRaceRow(33);
        look.head = 0;
        db().armourSrTable.Records().push_back(look);

        CSoldierVoiceRecord voice;
        voice.name = "VoiceMale";
        voice.subraceIndex = SubRaceRow(1);
        db().soldierVoiceTable.Records().push_back(voice);

        CTroopNameRecord troop;
        troop.id = 7;
        troop.name = "TroopHawk";
        db().troopNameTable.Records().push_back(troop);
        troop.id = -1;
        troop.name = "TroopNone";
        db().troopNameTable.Records().push_back(troop);

        CActorRecord actor;
        actor.subraceIndex = SubRaceRow(1);
        actor.variant = 0;
        // Row 0 of each table: HeadMale, ArmsA and LegsMale. The body and the right hand are rows
        // of the equipment table instead.
        actor.headIndex = 0;
        actor.armIndex = 0;
        actor.legIndex = 0;
        actor.bodyIndex = Heavy();
        actor.rightHandIndex = table.Row("Assault rifle").tableIndex;
        actor.nameText = "001::NAME";
        db().actorTable.Records().push_back(actor);
        // The second actor is the first one with the dummy weapon that SetUp appended.
        actor.rightHandIndex = table.Row("Dummy mutant long range").tableIndex;
        db().actorTable.Records().push_back(actor);
        // The third actor belongs to no sub-race row and still holds the dummy weapon.
        actor.subraceIndex = -1;
        db().actorTable.Records().push_back(actor);
    }

    // An inventory of the slots of those kinds, one square each.
    static std::unique_ptr<CInventory> MakeInventory(std::initializer_list<int> slotKinds, int kind)
    {
        auto inventory = std::make_unique<CInventory>();
        inventory->kind = kind;
        // Slots keep the order of the list, and a kind given twice makes two slots. The square has
        // to be marked valid by hand after the resize.
        for (int slotKind : slotKinds) {
            CEquipSlot slot(slotKind);
            slot.grid.resize(1);
            slot.grid[0].squares.resize(1);
            slot.grid[0].squares[0].valid = true;
            inventory->slots.push_back(slot);
        }
        return inventory;
    }
    // A right hand and an armour slot.
    static std::unique_ptr<CInventory> MakeDroneInventory() { return MakeInventory({SLOT_RIGHT_HAND, SLOT_ARMOR}, 5); }

    // Declared before the services so that it is destroyed after them, since they point at its
    // rows.
    itemtest::EquipmentFixture table;
    StoreServices services;   // installed after the table's own
};

}   // namespace soldiertest
