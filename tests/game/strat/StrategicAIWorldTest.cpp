// The strategic AI on a world built the way the game builds its globe: territory, country and
// neighbour tables and the area, track and base shape files written into the archive, read by the
// globe's structure store and built into areas, neighbourhoods and bases.

#include "game/strat/missions/StrategicAI.h"

#include "game/globe/world/GeoGameStructItems.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/missions/StrategicAIGlobe.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "tests/game/globe/GlobeArchive.h"
#include "tests/game/globe/MiniBases.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct AreaRow
{
    std::string textId, country;
    bool base;
};

// A chain of areas, each joined to the next: "Middle Europe_0" (the start, pmd 0), "Middle
// Europe_20" (a site of the same country), two near capitals, "England_0" (or "Wales_0"),
// "France_0", then 28 far capitals (pmd 6 to 33); each of the first ten far capitals has a second
// area with a base site hanging off it, and the last one an area without a base site. The capitals
// (33 in all: the start, the two named, two near ones and 28 to deal at random) are those whose
// base sites the store finds.
class GeneratedWorld
{
public:
    explicit GeneratedWorld(bool withEngland)
    {
        rows.push_back({"Middle Europe_0", "Middle Europe", true});
        rows.push_back({"Middle Europe_20", "Middle Europe", true});
        rows.push_back({"Near_0", "Near 0", true});
        rows.push_back({"Near_1", "Near 1", true});
        rows.push_back({withEngland ? "England_0" : "Wales_0", withEngland ? "England" : "Wales", true});
        rows.push_back({"France_0", "France", true});
        for (int k = 0; k < 28; ++k)
            rows.push_back({"Far" + std::to_string(k) + "_0", "Far " + std::to_string(k), true});
        for (int k = 0; k < 10; ++k)
            rows.push_back({"Far" + std::to_string(k) + "_1", "Far " + std::to_string(k), true});
        rows.push_back({"Far27_1", "Far 27", false});
        for (int a = 1; a < 34; ++a)
            links.emplace_back(a - 1, a);
        for (int k = 0; k < 10; ++k)
            links.emplace_back(6 + k, 34 + k);
        links.emplace_back(33, 44);

        archive.Write("Strategic/Configs/Geosphere/Territory.txt", Territory());
        archive.Write("Strategic/Configs/Geosphere/Country.txt", Countries());
        archive.Write("Strategic/Configs/Geosphere/TerNeighbor.txt", Neighbours());
        archive.Write("Strategic/Geo/Areas.txt", AreaShapes());
        archive.Write("Strategic/Geo/Tracks.txt", "LIST_OF_2D_OBJECTS 0\r\nBOUNDING_BOX 0 0 360 180\r\nEND_OF_LIST_OF_2D_OBJECTS\r\n");
        archive.Write("Strategic/Geo/Bases.txt", BaseShapes());

        GeoGameStructItems& store = bases.store;
        store.geoAreasList.clear();
        store.countries.records.clear();
        ok = store.LoadAreas("Strategic/Configs/Geosphere/Territory.txt") == 0 &&
             store.LoadCountries("Strategic/Configs/Geosphere/Country.txt") == 0 &&
             store.LoadTerNeighbors("Strategic/Configs/Geosphere/TerNeighbor.txt") == 0;
        Shape2D areas, tracks, sites;
        ok = ok && areas.LoadFromFile("Strategic/Geo/Areas.txt") == 0 &&
             tracks.LoadFromFile("Strategic/Geo/Tracks.txt") == 0 && sites.LoadFromFile("Strategic/Geo/Bases.txt") == 0;
        areas.MapToGeo();
        tracks.MapToGeo();
        sites.MapToGeo();
        store.BuildStructures(areas, tracks, sites);
    }

    GeoGameStructItems& Store() { return bases.store; }

    std::vector<AreaRow> rows;
    std::vector<std::pair<int, int>> links;
    bool ok = false;

private:
    std::string Territory() const
    {
        std::string text = "Territory RECORD\r\n  ListOfTerritory ARRAY " + std::to_string(rows.size()) + "\r\n";
        for (size_t a = 0; a < rows.size(); ++a)
            text += "    SubTerritory RECORD\r\n"
                    "      id INT " + std::to_string(a) + "\r\n"
                    "      text_id STR \"" + rows[a].textId + "\"\r\n"
                    "      country INT 0\r\n"
                    "      owner INT 8\r\n"
                    "      climate STR \"Temperate\"\r\n"
                    "      _country_name STR \"" + rows[a].country + "\"\r\n"
                    "      _owner_name STR \"Mutants\"\r\n"
                    "    END_OF_SubTerritory\r\n";
        return text + "  END_OF_ListOfTerritory\r\nEND_OF_Territory\r\n";
    }
    std::string Countries() const
    {
        // A country's first area is its capital.
        std::vector<const AreaRow*> capitals;
        for (const AreaRow& row : rows)
            if (std::none_of(capitals.begin(), capitals.end(), [&](const AreaRow* c) { return c->country == row.country; }))
                capitals.push_back(&row);
        std::string text = "Country RECORD\r\n  ListOfCountry ARRAY " + std::to_string(capitals.size()) + "\r\n";
        for (size_t c = 0; c < capitals.size(); ++c)
            text += "    SubCountry RECORD\r\n"
                    "      id INT " + std::to_string(c) + "\r\n"
                    "      name STR \"" + capitals[c]->country + "\"\r\n"
                    "      capitol STR \"" + capitals[c]->textId + "\"\r\n"
                    "      base_type INT 0\r\n"
                    "      environ INT 0\r\n"
                    "      _base_type_name STR \"port_small\"\r\n"
                    "      _environ_name STR \"Temperate\"\r\n"
                    "      map STR \"\"\r\n"
                    "    END_OF_SubCountry\r\n";
        return text + "  END_OF_ListOfCountry\r\nEND_OF_Country\r\n";
    }
    std::string Neighbours() const
    {
        std::string text = "TerNeighbor RECORD\r\n  ListOfTerNeighbor ARRAY " + std::to_string(links.size()) + "\r\n";
        for (const auto& [a, b] : links)
            text += "    SubTerNeighbor RECORD\r\n"
                    "      ter1 STR \"" + rows[size_t(a)].textId + "\"\r\n"
                    "      ter2 STR \"" + rows[size_t(b)].textId + "\"\r\n"
                    "    END_OF_SubTerNeighbor\r\n";
        return text + "  END_OF_ListOfTerNeighbor\r\nEND_OF_TerNeighbor\r\n";
    }
    // Squares of 10 degrees, 18 a row, apart from each other.
    static void Corner(size_t a, int& x, int& y)
    {
        x = int(a % 18) * 20;
        y = int(a / 18) * 20 + 10;
    }
    std::string AreaShapes() const
    {
        std::string text = "LIST_OF_2D_OBJECTS " + std::to_string(rows.size()) + "\r\nBOUNDING_BOX 0 0 360 180\r\n";
        for (size_t a = 0; a < rows.size(); ++a) {
            int x = 0, y = 0;
            Corner(a, x, y);
            auto at = [](int u, int v) { return std::to_string(u) + " " + std::to_string(v) + " "; };
            text += "OBJECT \"a" + std::to_string(a) + "\" TEXT_ID \"" + rows[a].textId + "\" TYPE FILLED CLOSED\r\n"
                    "  VERTICES 4 " + at(x, y) + at(x + 10, y) + at(x + 10, y + 10) + at(x, y + 10) +
                    "END_OF_VERTICES\r\nEND_OF_OBJECT\r\n";
        }
        return text + "END_OF_LIST_OF_2D_OBJECTS\r\n";
    }
    std::string BaseShapes() const
    {
        std::string objects;
        int count = 0;
        for (size_t a = 0; a < rows.size(); ++a) {
            if (!rows[a].base)
                continue;
            ++count;
            int x = 0, y = 0;
            Corner(a, x, y);
            const std::string site = std::to_string(x + 5) + " " + std::to_string(y + 5);
            const std::string mark = std::to_string(x + 6) + " " + std::to_string(y + 6);
            objects += "OBJECT \"" + rows[a].textId + "\" TEXT_ID \"" + rows[a].textId +
                       "\" BACKGROUND_COLOR_CMYK 0.1 0.2 0.3 0.4\r\n  SUBOBJECTS 2\r\n"
                       "    SUBOBJECT \"site\" VERTICES 1 " + site + " END_OF_VERTICES END_OF_SUBOBJECT\r\n"
                       "    SUBOBJECT \"mark\" VERTICES 1 " + mark + " END_OF_VERTICES END_OF_SUBOBJECT\r\n"
                       "  END_OF_SUBOBJECTS\r\nEND_OF_OBJECT\r\n";
        }
        return "LIST_OF_2D_OBJECTS " + std::to_string(count) + "\r\nBOUNDING_BOX 0 0 360 180\r\n" + objects +
               "END_OF_LIST_OF_2D_OBJECTS\r\n";
    }

    GlobeArchive archive;
    minibases::MiniBases bases;
};

class WorldOnTheStore : public testing::Test
{
protected:
    void Build(bool withEngland)
    {
        for (const auto& [name, value] : {std::pair<const char*, float>{"Total resources", 100.0f},
                                          {"Basic resource yield", 10.0f},
                                          {"Newbie Mining", 1.0f}}) {
            CConstantRecord row;
            row.name = name;
            row.value = value;
            database.db().constantTable.Records().push_back(row);
        }
        world = std::make_unique<GeneratedWorld>(withEngland);
        ASSERT_TRUE(world->ok);
        game = std::make_unique<CStratGame>(nullptr);
        bridge = std::make_unique<StrategicAIGlobe>(ai(), world->Store());
        ai().AttachGlobe(&world->Store().geoAreasList, bridge.get());
    }
    StrategicAI& ai() { return game->strategicAI; }
    CGeoAreas& areas() { return world->Store().geoAreasList; }
    int Owner(const char* textId) { return areas()[size_t(areas().FindByTextId(textId))].areaeOwner; }
    int FarCapitals(int owner)
    {
        int count = 0;
        for (int a = 6; a < 34; ++a)
            count += areas()[size_t(a)].areaeOwner == owner ? 1 : 0;
        return count;
    }

    strattest::TestServices services;
    unittest::Database database;
    std::unique_ptr<GeneratedWorld> world;
    std::unique_ptr<CStratGame> game;
    std::unique_ptr<StrategicAIGlobe> bridge;
};

TEST_F(WorldOnTheStore, TheStoreBuildsTheChainWithItsCapitalsAndSites)
{
    Build(true);
    int capitals = 0;
    for (const SubTerritory& area : areas())
        capitals += area.capital ? 1 : 0;
    EXPECT_EQ(capitals, 33);
    EXPECT_TRUE(areas()[0].capital);
    EXPECT_FALSE(areas()[1].capital);
    EXPECT_GE(areas()[1].baseIndex, 0);
    EXPECT_EQ(areas()[44].baseIndex, -1);
    EXPECT_EQ(world->Store().GetCapitalArea(34), 6);
}

TEST_F(WorldOnTheStore, StartGameDealsTheWorldAndHoldsItsDraws)
{
    Build(true);
    std::vector<int> draws;
    ai().TraceDraws(&draws);
    ai().StartGame(0);
    ai().TraceDraws(nullptr);

    // Neighbour lists and distances came from the store.
    EXPECT_EQ(areas()[3].neighbours.size(), 2u);
    EXPECT_EQ(areas()[33].pmd, 33);
    EXPECT_EQ(areas()[34].pmd, 7);

    EXPECT_EQ(Owner("Middle Europe_0"), AREA_HUMAN);
    EXPECT_EQ(Owner("England_0"), AREA_PSIONIC);
    EXPECT_EQ(Owner("France_0"), AREA_CYBORG);
    // The near capitals: the first drawn (here "Near_0", candidate 0 of 26) goes to faction 2,
    // the second to faction 3.
    EXPECT_EQ(Owner("Near_0"), AREA_CYBORG);
    EXPECT_EQ(Owner("Near_1"), AREA_PSIONIC);
    EXPECT_EQ(FarCapitals(AREA_HUMAN), 15);
    EXPECT_EQ(FarCapitals(AREA_CYBORG), 9);
    EXPECT_EQ(FarCapitals(AREA_PSIONIC), 4);
    EXPECT_EQ(FarCapitals(AREA_MUTANTS), 0);

    // Resources: eleven sites, the pots of both kinds dealt in full.
    int64_t dealt = 0;
    for (const SubTerritory& area : areas())
        dealt += area.GetResourceQuantity(SubTerritory::PERMANENT) + area.GetResourceQuantity(SubTerritory::TEMPORARY);
    EXPECT_EQ(dealt, 600);

    // The mutant influence totals match the areas.
    int sum = 0;
    for (const SubTerritory& area : areas())
        sum += area.mutantInfluence;
    EXPECT_EQ(ai().globalMutantInfluence, sum);

    // The draws, as (bound, result) pairs, with the generator seeded as the test services seed a
    // new game. A change in the number, bounds or order of draws changes this list.
    std::string text;
    for (size_t k = 0; k + 1 < draws.size(); k += 2)
        text += std::to_string(draws[k]) + ":" + std::to_string(draws[k + 1]) + " ";
    // Owners (candidate, then quota draw for the random ones), the spread, then the resources of
    // both kinds (candidate, pot when weighted, factor).
    EXPECT_EQ(text,
              "30:11 28:15 29:12 27:13 28:17 26:20 27:3 25:8 26:0 25:14 24:17 24:17 23:5 23:14 22:17 "
              "22:7 21:13 21:14 20:7 20:16 19:15 19:12 18:14 18:9 17:3 17:6 16:13 16:12 15:8 15:5 14:1 "
              "14:12 13:3 13:7 12:9 12:4 11:4 11:9 10:5 10:4 9:2 9:6 8:2 8:5 7:5 7:2 6:3 6:1 5:3 5:3 "
              "4:3 4:0 3:1 3:0 2:1 2:1 1:0 1:0 100:29 100:78 100:16 100:35 100:90 100:42 100:88 100:6 "
              "100:40 100:42 100:64 100:48 11:1 1000:805 10:0 270:249 1000:370 9:5 245:61 1000:101 8:1 "
              "1000:548 7:1 1000:623 6:0 168:130 1000:756 5:0 1000:966 4:0 1000:931 3:1 1000:944 2:1 "
              "43:30 1000:323 1:0 18:10 1000:118 11:3 300:129 1000:541 10:3 162:11 1000:639 9:3 150:54 "
              "1000:930 8:1 50:6 1000:673 ");
}

TEST_F(WorldOnTheStore, WithoutEnglandTwentyEightCapitalsAreStillDealt)
{
    Build(false);
    ai().StartGame(0);
    EXPECT_EQ(Owner("France_0"), AREA_CYBORG);
    // "Wales_0" is one more candidate for the 28 random capitals: one of the 29 stays a mutant
    // area, or a near capital is left undrawn.
    const int dealt = FarCapitals(AREA_HUMAN) + FarCapitals(AREA_CYBORG) + FarCapitals(AREA_PSIONIC) +
                      (Owner("Wales_0") == AREA_MUTANTS ? 0 : 1);
    EXPECT_EQ(dealt, 28);
    EXPECT_EQ(FarCapitals(AREA_HUMAN) + (Owner("Wales_0") == AREA_HUMAN ? 1 : 0), 15);
    for (const char* name : {"Near_0", "Near_1"}) {
        const int owner = Owner(name);
        EXPECT_TRUE(owner == AREA_CYBORG || owner == AREA_PSIONIC || owner == AREA_MUTANTS) << name;
    }
}

TEST_F(WorldOnTheStore, CountryBasesAnswerForTheirAreas)
{
    Build(true);
    GeoGameStructItems& store = world->Store();
    const int farBase = areas()[6].baseIndex;
    ASSERT_GE(farBase, 0);
    store.basesList.Get(farBase)->defenceStrength = 4;
    store.basesList.Get(farBase)->knowledge = 7;
    struct Case
    {
        int area, base, defence, knowledge;
    };
    const Case cases[] = {{6, farBase, 4, 7},
                          {34, farBase, 4, 7},
                          {44, areas()[33].baseIndex, 0, 0},
                          {99, -1, 0, 0},
                          {-1, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(ai().CountryBase(c.area), c.base);
        EXPECT_EQ(ai().CountryBaseDefence(c.area), c.defence);
        EXPECT_EQ(ai().CountryBaseKnowledge(c.area), c.knowledge);
    }
    store.basesList.Get(farBase)->defenceStrength = -3;   // read as none
    EXPECT_EQ(ai().CountryBaseDefence(34), 0);

    const int siteBase = areas()[34].baseIndex;
    EXPECT_EQ(ai().AreaGeoPoint(34), store.basesList.Get(siteBase)->positionPoint);
    EXPECT_GE(ai().AreaGeoPoint(34), 0);
    EXPECT_EQ(ai().AreaGeoPoint(44), -1);
    EXPECT_EQ(ai().AreaGeoPoint(400), -1);
}

TEST_F(WorldOnTheStore, ALoadedGameFillsTheNeighbourListsAgain)
{
    Build(true);
    for (SubTerritory& area : areas())
        area.neighbours.clear();
    areas()[20].areaeOwner = AREA_HUMAN;
    ai().mainAreaId = 20;   // the game had started: the influences are dealt again
    ai().AfterLoad(2);
    EXPECT_EQ(areas()[20].neighbours.size(), 2u);
    EXPECT_EQ(areas()[20].mutantInfluence, 2);   // both neighbours are mutant areas
    EXPECT_EQ(ai().mutantAreasCount, int(areas().size()) - 1);
}

// A game saved in the opening mission, before the start dealt the areas out, keeps the influences
// it was saved with.
TEST_F(WorldOnTheStore, AGameSavedBeforeItStartedKeepsItsAreasInfluence)
{
    Build(true);
    areas()[20].areaeOwner = AREA_HUMAN;
    areas()[20].mutantInfluence = 5;
    ASSERT_LT(ai().mainAreaId, 0);
    ai().AfterLoad(2);
    EXPECT_EQ(areas()[20].neighbours.size(), 2u);
    EXPECT_EQ(areas()[20].mutantInfluence, 5);
}

// The strategic game hands its globe's store to the AI when it is made.
class StoreGlobe : public CGeosphereSeam
{
public:
    explicit StoreGlobe(GeoGameStructItems& store) : m_store(store) {}
    GeoGameStructItems* GetStructItems() override { return &m_store; }

private:
    GeoGameStructItems& m_store;
};

TEST_F(WorldOnTheStore, TheStrategicGameAttachesItsGlobesStore)
{
    Build(true);
    game.reset();
    bridge.reset();
    CStratGame::SetGeosphereFactory([this](CStratGame&) { return std::make_unique<StoreGlobe>(world->Store()); });
    game = std::make_unique<CStratGame>(nullptr);
    CStratGame::SetGeosphereFactory(nullptr);
    ASSERT_NE(game->aiGlobe, nullptr);
    EXPECT_EQ(ai().GetWorld(), game->aiGlobe.get());
    world->Store().BuildNeighbourLists();
    areas()[6].areaeOwner = AREA_HUMAN;
    ai().SetAreaOwner(34, AREA_PLAYER);
    EXPECT_EQ(areas()[34].areaeOwner, AREA_PLAYER);
    EXPECT_EQ(ai().player.controlledAreas, std::vector<int32_t>{34});
    // The power's neighbourhood notice reaches the AI's mutant influence through the bridge: the
    // neighbour, never counted before, counts its mutant neighbours.
    EXPECT_GT(areas()[6].mutantInfluence, 0);
}

}   // namespace
