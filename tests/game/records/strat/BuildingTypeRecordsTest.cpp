/*
 * Tests the building type catalogue in its two contents: the configuration, chosen by mask 1, and
 * the saved game state, chosen by mask 2. A configuration load also derives working values such as
 * kind and build days, while a state load restores active counts and the research and manufacture
 * queues. Queue entries are saved by name and resolved to the technologies and equipment of the
 * loading game, so those must be in place before a state load. QueueWorld sets up such a game, and
 * the tests load the state of one into another, also with altered text.
 */
#include "game/globe/bases/CBuildingType.h"

#include "game/items/Equipment.h"
#include "game/strat/economy/CResearch.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rectest;

namespace {
// Mask 1 is the configuration, 2 the state and 3 both. The key is empty here, whereas the state
// helpers below use "buildingDataList".
int Load(CBuildingTypes& types, const std::string& text, int mask = 1)
{
    Reading in(text);
    return types.LoadSave(13, &in.stream, "", mask);
}

std::string Save(CBuildingTypes& types)
{
    return WriteText([&](CMDSStream* s) { types.LoadSave(14, s, "", 1); });
}

std::string SaveState(CBuildingTypes& types)
{
    return WriteText([&](CMDSStream* s) { types.LoadSave(14, s, "buildingDataList", 2); });
}

int LoadState(CBuildingTypes& types, const std::string& text)
{
    Reading in(text, true);
    return types.LoadSave(13, &in.stream, "buildingDataList", 2);
}

// A game of the fixture catalogue: a research tree of three technologies and an equipment table
// of three items, which the queues refer to.
struct QueueWorld
{
    TestServices services;
    CBuildingTypes types;
    CTechnologyList technologies;
    std::vector<Equipment> equipment;

    // Connects the lists before a queue is loaded, since saved entries are looked up in them by
    // name. The queues then hold pointers into both vectors, so neither may be resized afterwards.
    QueueWorld()
    {
        services.equipment = &equipment;
        technologies.resize(3);
        equipment.resize(3);
        for (int i = 0; i < 3; ++i) {
            // Names must be unique, as they are the keys by which a save refers to a technology or
            // an item.
            technologies[size_t(i)].researchName = ("Tech" + std::to_string(i)).c_str();
            technologies[size_t(i)].totalCost = 10000;
            equipment[size_t(i)].name = ("Item" + std::to_string(i)).c_str();
            equipment[size_t(i)].totalCost = 20000;
        }
        types.technologies = &technologies;
        // EXPECT_EQ and not ASSERT_EQ, because the fatal form contains a return that a constructor
        // does not allow.
        EXPECT_EQ(Load(types, Fixture("Building.txt")), 0);
    }
    // Indices 3 and 4 are the laboratory and the factory of the fixture. They are valid only once
    // the catalogue has loaded.
    CBuildingType& Lab() { return types[3]; }
    CBuildingType& Factory() { return types[4]; }
};
}   // namespace

TEST(BuildingTypeRecords, CatalogueLoadsWithItsWorkingValues)
{
    TestServices services;
    services.texts["Building/003::NAME"] = "Research lab";
    services.texts["ManagementWnd/ID_MILITIA_BARRACKS"] = "Barracks militia";
    CBuildingTypes types;
    ASSERT_EQ(Load(types, Fixture("Building.txt")), 0);
    ASSERT_EQ(types.size(), 8u);

    struct Case { const char* name; int kind; bool buildable; int active; float days; };
    // The days come from the file's "time" in hours: Barracks has 36, and 36 / 24 = 1.5. The
    // active count starts at 1 for some types, but not for the factory that cannot be built.
    const Case cases[] = {
        {"Terminal", BUILDING_KIND_TRANSPORT, true, 0, 1.0f},
        {"Barracks", BUILDING_KIND_DEFENCE, true, 0, 1.5f},
        {"Laboratory", BUILDING_KIND_LABORATORY, true, 1, 3.0f},
        {"Factory", BUILDING_KIND_FACTORY, true, 1, 4.0f},
        {"Mining college", BUILDING_KIND_KNOWLEDGE, true, 0, 2.5f},
        {"Unbuildable factory", BUILDING_KIND_FACTORY, false, 0, 0.5f},
        {"Workshop", BUILDING_KIND_OTHER, true, 1, 1.25f},   // "factory" in lower case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unknown name gives -1 from FindByName, and GetAt(-1) gives null, so the assertion
        // below catches it.
        const CBuildingType* type = types.GetAt(types.FindByName(c.name));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind, c.kind);
        EXPECT_EQ(type->buildable, c.buildable);
        EXPECT_EQ(type->activeBuildingsCount, c.active);
        EXPECT_FLOAT_EQ(type->buildDays, c.days);
        EXPECT_EQ(std::string(type->displayName.c_str()), c.name);
    }
    const CBuildingType& lab = types[3];
    EXPECT_EQ(lab.prod_hum, 4);
    EXPECT_EQ(lab._technology_name, "Basic Laboratory");
    EXPECT_EQ(lab.localisedName.GetKey(), "003::NAME");
    EXPECT_EQ(lab.localisedDescription.GetKey(), "003::DESCRIPTION");
    EXPECT_EQ(types[2].militiaLabel.GetKey(), "ID_MILITIA_BARRACKS");
    EXPECT_EQ(types[2].unit_max, 3);
    // A type without a militia label has an empty key.
    EXPECT_EQ(types[3].militiaLabel.GetKey(), "");
    EXPECT_FLOAT_EQ(types[5].mine_hum, 1.5f);
    EXPECT_FLOAT_EQ(types[5].mine_psi, 0.25f);
    EXPECT_EQ(types[5].add_knowledge, 2);
    EXPECT_EQ(types[1].geomodel, "Strategic/Models/Geosphere/buildings/b1.txt");

    // Lookups and the production screens' lists.
    EXPECT_EQ(types.FindByName("Port"), 1);
    EXPECT_EQ(types.FindByName("port"), -1);
    EXPECT_EQ(types.FindByName(nullptr), -1);
    // Eight types have the indices 0 to 7; an index outside them gives null.
    EXPECT_EQ(types.GetAt(8), nullptr);
    EXPECT_EQ(types.GetAt(-1), nullptr);
    std::vector<int> list;
    types.ListIntrinsicLaboratories(list);
    EXPECT_EQ(list, (std::vector<int>{3}));
    types.ListIntrinsicFactories(list);   // appends to what the caller gathered
    EXPECT_EQ(list, (std::vector<int>{3, 4}));   // not the unbuildable one

    // Type 7 is the workshop, of the kind "other", which has no display key. The string is then
    // left as it was, so a caller has to set it beforehand.
    olk::CAString key = "unchanged";
    types[7].GetKindDisplayKey(key);
    EXPECT_EQ(key, "unchanged");
    types[2].GetKindDisplayKey(key);
    EXPECT_EQ(key, "ID_DEFENSE");
}

TEST(BuildingTypeRecords, CatalogueWritesBackAndReloadsFromScratch)
{
    TestServices services;
    CBuildingTypes types;
    const std::string file = Fixture("Building.txt");
    ASSERT_EQ(Load(types, file), 0);
    // Derived values such as kind must not leak into the configuration text, which comes back byte
    // for byte.
    EXPECT_EQ(Save(types), file);
    // A second configuration load rebuilds the list: the intrinsic count is given once.
    ASSERT_EQ(Load(types, file), 0);
    EXPECT_EQ(types.size(), 8u);
    EXPECT_EQ(types[3].activeBuildingsCount, 1);

    // Both contents write every type twice, each time with all its keys; only a load with the
    // configuration content alone derives the working values.
    const std::string full = WriteText([&](CMDSStream* s) { types.LoadSave(14, s, "", 3); });
    size_t lists = 0;
    // Counts the list heads; searching on from at + 1 keeps the same head from being found again.
    for (size_t at = full.find("ListOfBuilding ARRAY 8"); at != std::string::npos;
         at = full.find("ListOfBuilding ARRAY 8", at + 1))
        ++lists;
    EXPECT_EQ(lists, 2u);
    CBuildingTypes both;
    EXPECT_EQ(Load(both, file, 3), -5);   // the configuration file has no state keys
    ASSERT_EQ(Load(both, full, 3), 0);
    ASSERT_EQ(both.size(), 8u);
    EXPECT_EQ(both[3].activeBuildingsCount, 1);   // the saved count, not one from the hook
    // The laboratory keeps the default kind, since with mask 3 the working values are not derived
    // even though the configuration keys are read.
    EXPECT_EQ(both[3].kind, BUILDING_KIND_OTHER);
    EXPECT_EQ(both[3].prod_hum, 4);
    // The configuration file holds no state keys: a state load of it stops at the first type.
    CBuildingTypes none;
    EXPECT_EQ(Load(none, file, 2), -5);
    EXPECT_TRUE(none.empty());
}

TEST(BuildingTypeRecords, StateSaveLoadSaveIsByteIdenticalAndQueuesTheGamesOwnObjects)
{
    QueueWorld saved;
    // Queued as 2 and then 0, against the order of the list, so that a load which sorted the
    // entries by index would be noticed.
    ASSERT_TRUE(saved.Lab().EnqueueResearch(&saved.technologies[2]));
    ASSERT_TRUE(saved.Lab().EnqueueResearch(&saved.technologies[0]));
    saved.technologies[2].progress = 1234;
    ASSERT_TRUE(saved.Factory().EnqueueManufacture(&saved.equipment[1]));
    ASSERT_TRUE(saved.Factory().EnqueueManufacture(&saved.equipment[0]));
    // Changes the first entry only; the second keeps the count of 1 that enqueueing gave it.
    saved.Factory().SetManufactureCount(0, 5);
    saved.types[2].activeBuildingsCount = 3;
    const std::string text = SaveState(saved.types);
    EXPECT_EQ(text.rfind("buildingDataList Building RECORD", 0), 0u) << text;
    for (const char* key : {"ListOfBuilding ARRAY 8", "activeBuildingsCount INT 3", "researchQueue PARRAY 2",
                            "researchTemplateStringId STR \"Tech2\"", "progress INT 1234",
                            "manufactureQueue ARRAY 2", "ManufactureItem RECORD", "count INT 5",
                            "itemTemplate SubEquipment RECORD", "itemTemplateStringId STR \"Item1\"",
                            "researchQueue PARRAY 0", "manufactureQueue ARRAY 0"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(text.find(key), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("cost_hum"), std::string::npos);   // no configuration key in a save

    // A fresh game of the same configuration: the queues take its own technologies and items.
    QueueWorld fresh;
    // Neither the configuration's count nor the saved one, so the 1 expected later can only come
    // from the save.
    fresh.Lab().activeBuildingsCount = 7;
    ASSERT_EQ(LoadState(fresh.types, text), 0);
    // The tree keeps and restores its technologies' state, the table its items': the queue's copy
    // changes nothing.
    EXPECT_EQ(fresh.technologies[2].progress, 0);
    // The fresh game still has progress 0 for Tech2 where the saved game has 1234, so the texts
    // differ at this point.
    EXPECT_NE(SaveState(fresh.types), text);
    // Once the tree and the table have read their own state, the save comes out the same.
    const std::string tree =
        WriteText([&](CMDSStream* s) { saved.technologies.LoadSave(14, s, "technologyList", 2); });
    {
        // The tree is read after the queues here. The queues hold pointers to the technologies, so
        // the restored progress shows through them without a second load.
        Reading in(tree, true);
        ASSERT_EQ(fresh.technologies.LoadSave(13, &in.stream, "technologyList", 2), 0);
    }
    // Equipment is a plain vector, so each item is passed across as a record of its own, matched
    // by index.
    for (size_t i = 0; i < saved.equipment.size(); ++i) {
        const std::string row = WriteText([&](CMDSStream* s) { saved.equipment[i].LoadSave(14, s, "row", 2); });
        Reading in(row, true);
        ASSERT_EQ(fresh.equipment[i].LoadSave(13, &in.stream, "row", 2), 0);
    }
    EXPECT_EQ(SaveState(fresh.types), text);
    EXPECT_EQ(fresh.types[2].activeBuildingsCount, 3);
    EXPECT_EQ(fresh.Lab().activeBuildingsCount, 1);   // the file's count replaces the configuration's
    ASSERT_EQ(fresh.Lab().researchQueue.size(), 2u);
    // Compares addresses: the entry has to be the fresh game's own technology, not a copy and not
    // the object of the saved game.
    EXPECT_EQ(fresh.Lab().researchQueue[0], &fresh.technologies[2]);
    EXPECT_EQ(fresh.Lab().researchQueue[1], &fresh.technologies[0]);
    // Loading a queue also marks its entries as queued; technology 1 is in no queue and stays
    // unmarked.
    EXPECT_TRUE(fresh.technologies[2].queued);
    EXPECT_TRUE(fresh.technologies[0].queued);
    EXPECT_FALSE(fresh.technologies[1].queued);
    EXPECT_EQ(fresh.technologies[2].progress, 1234);
    ASSERT_EQ(fresh.Factory().manufactureQueue.size(), 2u);
    EXPECT_EQ(fresh.Factory().manufactureQueue[0].item, &fresh.equipment[1]);
    EXPECT_EQ(fresh.Factory().manufactureQueue[0].count, 5);
    EXPECT_EQ(fresh.Factory().manufactureQueue[1].item, &fresh.equipment[0]);
    EXPECT_EQ(fresh.Factory().manufactureQueue[1].count, 1);
    EXPECT_TRUE(fresh.equipment[1].queued);
    EXPECT_FALSE(fresh.equipment[2].queued);

    // A second load empties the queues first, without touching what they held.
    ASSERT_EQ(LoadState(fresh.types, SaveState(saved.types)), 0);
    // Two entries and not four: the saved ones replace those of the first load.
    EXPECT_EQ(fresh.Lab().researchQueue.size(), 2u);
    EXPECT_EQ(fresh.Factory().manufactureQueue.size(), 2u);
}

TEST(BuildingTypeRecords, SavedQueueEntriesThatNameNothingFailTheLoad)
{
    QueueWorld saved;
    ASSERT_TRUE(saved.Lab().EnqueueResearch(&saved.technologies[0]));
    ASSERT_TRUE(saved.Lab().EnqueueResearch(&saved.technologies[1]));
    ASSERT_TRUE(saved.Factory().EnqueueManufacture(&saved.equipment[2]));
    const std::string text = SaveState(saved.types);

    // The last two numbers are the lengths of the research and manufacture queues after the failed
    // load. A bad entry is skipped and the rest is still read: with Tech0 renamed, Tech1 remains
    // and so does the factory's item. Renaming it to Tech1 gives the same name twice, and only one
    // entry is kept.
    struct Case { const char* what; const char* from; const char* to; int researched; int made; };
    const Case cases[] = {
        {"unknown technology", "\"Tech0\"", "\"Nothing\"", 1, 1},
        {"technology twice", "\"Tech0\"", "\"Tech1\"", 1, 1},
        {"unknown item", "\"Item2\"", "\"Nothing\"", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = text;
        // Changes the first occurrence only, which is the entry in the queue.
        bad.replace(bad.find(c.from), std::string(c.from).size(), c.to);
        QueueWorld fresh;
        EXPECT_EQ(LoadState(fresh.types, bad), -5);
        EXPECT_EQ(int(fresh.Lab().researchQueue.size()), c.researched);
        EXPECT_EQ(int(fresh.Factory().manufactureQueue.size()), c.made);
    }

    // Without a research tree no technology is found; "PTR 0" entries name nothing and are left out.
    QueueWorld treeless;
    // Only the laboratory's queue suffers: the load reports -5, but goes on to read the factory's
    // item.
    treeless.types.technologies = nullptr;
    EXPECT_EQ(LoadState(treeless.types, text), -5);
    EXPECT_TRUE(treeless.Lab().researchQueue.empty());
    EXPECT_EQ(treeless.Factory().manufactureQueue.size(), 1u);
    std::string empty = text;
    // Finds the laboratory's queue, the one with two entries, and the start of its line. The text
    // from there up to its END_OF key is replaced by two "PTR 0" lines; the indent is taken from
    // the file, and its last copy stands before the END_OF key.
    const size_t head = empty.find("researchQueue PARRAY 2");
    const size_t end = empty.find("END_OF_researchQueue", head);
    const size_t line = empty.rfind("\n", head) + 1;
    const std::string indent = empty.substr(line, head - line);
    empty.replace(line, end - line, indent + "researchQueue PARRAY 2\r\n" + indent + "  PTR 0\r\n" + indent +
                                          "  PTR 0\r\n" + indent);
    QueueWorld nulls;
    // Null entries are not an error, unlike names that are not found: the load returns 0 with the
    // research queue empty.
    EXPECT_EQ(LoadState(nulls.types, empty), 0);
    EXPECT_TRUE(nulls.Lab().researchQueue.empty());
    EXPECT_EQ(nulls.Factory().manufactureQueue.size(), 1u);
}

TEST(BuildingTypeRecords, KeyOutOfOrderEndsTheCatalogue)
{
    TestServices services;
    std::string file = Fixture("Building.txt");
    // The third type gives "time" before the productions.
    const size_t third = file.find("id INT 2");
    const std::string time = "      time INT 36\r\n";
    file.erase(file.find(time, third), time.size());
    file.insert(file.find("      prod_hum", third), time);
    CBuildingTypes types;
    EXPECT_EQ(Load(types, file), -5);
    // The two types read before the mismatch are kept, and Port has its kind, so working values
    // are derived for them although the load failed.
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1].name, "Port");
    EXPECT_EQ(types[1].kind, BUILDING_KIND_TRANSPORT);

    // Crafted counts and a name of 1 MB fail or load without harm.
    const std::string crafted[] = {
        "Building RECORD\r\n  ListOfBuilding ARRAY -1\r\n",
        "Building RECORD\r\n  ListOfBuilding ARRAY 99999999\r\n",
        "Building RECORD\r\n  ListOfBuilding ARRAY 1\r\n    SubBuilding RECORD\r\n      id INT x\r\n",
    };
    // A negative count, a count far beyond the entries present and an id that is not a number each
    // have to give a negative result.
    for (const std::string& text : crafted) {
        SCOPED_TRACE(text.substr(0, 60));
        CBuildingTypes bad;
        EXPECT_LT(Load(bad, text), 0);
    }
    std::string big = Fixture("Building.txt");
    const std::string name = "name STR \"Terminal\"";
    // 1 << 20 is 1048576 characters for a single name.
    big.replace(big.find(name), name.size(), "name STR \"" + std::string(1 << 20, 'T') + "\"");
    CBuildingTypes large;
    EXPECT_EQ(Load(large, big), 0);   // the reader keeps what its line holds
    ASSERT_EQ(large.size(), 8u);
    // The type after the long name is still read correctly, so the excess does not spill into the
    // following lines.
    EXPECT_EQ(large[1].name, "Port");
}
