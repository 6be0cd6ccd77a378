#include "game/globe/CBuildingType.h"

#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rectest;

namespace {
int Load(CBuildingTypes& types, const std::string& text, int mask = 1)
{
    Reading in(text);
    return types.LoadSave(13, &in.stream, "", mask);
}

std::string Save(CBuildingTypes& types)
{
    return WriteText([&](CMDSStream* s) { types.LoadSave(14, s, "", 1); });
}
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
    EXPECT_EQ(types[3].militiaLabel.GetKey(), "");
    EXPECT_FLOAT_EQ(types[5].mine_hum, 1.5f);
    EXPECT_FLOAT_EQ(types[5].mine_psi, 0.25f);
    EXPECT_EQ(types[5].add_knowledge, 2);
    EXPECT_EQ(types[1].geomodel, "Strategic/Models/Geosphere/buildings/b1.txt");

    // Lookups and the production screens' lists.
    EXPECT_EQ(types.FindByName("Port"), 1);
    EXPECT_EQ(types.FindByName("port"), -1);
    EXPECT_EQ(types.FindByName(nullptr), -1);
    EXPECT_EQ(types.GetAt(8), nullptr);
    EXPECT_EQ(types.GetAt(-1), nullptr);
    std::vector<int> list;
    types.ListIntrinsicLaboratories(list);
    EXPECT_EQ(list, (std::vector<int>{3}));
    types.ListIntrinsicFactories(list);
    EXPECT_EQ(list, (std::vector<int>{4}));   // not the unbuildable one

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
    EXPECT_EQ(Save(types), file);
    // A second configuration load rebuilds the list: the intrinsic count is given once.
    ASSERT_EQ(Load(types, file), 0);
    EXPECT_EQ(types.size(), 8u);
    EXPECT_EQ(types[3].activeBuildingsCount, 1);

    // Only a load with the configuration content alone derives the working values.
    CBuildingTypes both;
    ASSERT_EQ(Load(both, file, 3), 0);
    EXPECT_EQ(both[3].activeBuildingsCount, 0);
    EXPECT_EQ(both[3].kind, BUILDING_KIND_OTHER);
    CBuildingTypes none;
    EXPECT_EQ(Load(none, file, 2), 0);
    EXPECT_TRUE(none.empty());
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
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1].name, "Port");
    EXPECT_EQ(types[1].kind, BUILDING_KIND_TRANSPORT);

    // Crafted counts and a name of 1 MB fail or load without harm.
    const std::string crafted[] = {
        "Building RECORD\r\n  ListOfBuilding ARRAY -1\r\n",
        "Building RECORD\r\n  ListOfBuilding ARRAY 99999999\r\n",
        "Building RECORD\r\n  ListOfBuilding ARRAY 1\r\n    SubBuilding RECORD\r\n      id INT x\r\n",
    };
    for (const std::string& text : crafted) {
        SCOPED_TRACE(text.substr(0, 60));
        CBuildingTypes bad;
        EXPECT_LT(Load(bad, text), 0);
    }
    std::string big = Fixture("Building.txt");
    const std::string name = "name STR \"Terminal\"";
    big.replace(big.find(name), name.size(), "name STR \"" + std::string(1 << 20, 'T') + "\"");
    CBuildingTypes large;
    EXPECT_EQ(Load(large, big), 0);   // the reader keeps what its line holds
    ASSERT_EQ(large.size(), 8u);
    EXPECT_EQ(large[1].name, "Port");
}
