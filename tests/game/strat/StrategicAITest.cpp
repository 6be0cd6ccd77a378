#include "game/strat/missions/StrategicAI.h"

#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class RelationWorld : public IStrategicAIWorld
{
public:
    void SetDiplomacyRelation(int race, bool on) override { relations.push_back(on ? race : -race); }
    std::vector<int> relations;
};

// A strategic game for its clock and generator, and a line of areas 0 - 1 - 2 - 3 - 4 whose
// capitals are 1 (pmd 2) and 3 (pmd 6); area 3 has a base site.
class StrategicAITest : public testing::Test
{
protected:
    void SetUp() override
    {
        game = std::make_unique<CStratGame>(nullptr);
        areas.resize(5);
        for (int a = 0; a < 5; ++a) {
            if (a > 0)
                areas[size_t(a)].AddNeighbour(a - 1, -1, false);
            if (a < 4)
                areas[size_t(a)].AddNeighbour(a + 1, -1, false);
        }
        areas[1].capital = true;
        areas[1].pmd = 2;
        areas[3].capital = true;
        areas[3].pmd = 6;
        areas[3].baseIndex = 0;
        ai().AttachGlobe(&areas, &world);
    }
    StrategicAI& ai() { return game->strategicAI; }

    strattest::TestServices services;
    std::unique_ptr<CStratGame> game;
    CGeoAreas areas;
    RelationWorld world;
};

TEST_F(StrategicAITest, ChanceFollowsTheRatio)
{
    struct Case
    {
        float base, value, exponent;
        double expected;
    };
    const Case cases[] = {{100, 100, 3, 0.5}, {6, 6, 3, 0.5}, {100, 0, 2, 0.0}, {100, 200, 1, 2.0 / 3.0},
                          {0, 5, 1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.value << " " << c.exponent);
        int hits = 0;
        for (int k = 0; k < 10000; ++k)
            hits += ai().Chance(c.base, c.value, c.exponent) ? 1 : 0;
        EXPECT_NEAR(hits / 10000.0, c.expected, 0.02);
        if (c.expected == 0.0) {
            EXPECT_EQ(hits, 0);
        }
    }
}

TEST_F(StrategicAITest, BookmarksCountDaysAndDropFromTheFront)
{
    game->time.time = 86400;
    EXPECT_EQ(ai().AddBookmark(), 0);
    game->time.time = 2 * 86400;
    EXPECT_EQ(ai().AddBookmark(), 1);
    EXPECT_EQ(ai().AddBookmark(), 2);
    game->time.time = 5 * 86400;
    EXPECT_NEAR(ai().DaysSince(0), 4.0f, 1e-4);
    EXPECT_NEAR(ai().DaysSince(1), 3.0f, 1e-4);
    EXPECT_EQ(ai().DaysSince(7), 0.0f);

    ai().DropBookmark(1);   // a middle mark: the list keeps its length
    EXPECT_EQ(ai().timeBookmarks.size(), 3u);
    EXPECT_EQ(ai().timeBookmarks[1], -1.0f);
    ai().DropBookmark(0);   // the oldest: it goes, and the dropped one after it
    EXPECT_EQ(ai().bookmarkShift, 2);
    ASSERT_EQ(ai().timeBookmarks.size(), 1u);
    EXPECT_EQ(ai().DaysSince(0), 0.0f);
    EXPECT_NEAR(ai().DaysSince(2), 3.0f, 1e-4);
    EXPECT_EQ(ai().AddBookmark(), 3);
    ai().DropBookmark(-5);   // unknown marks do nothing
    ai().DropBookmark(1);
    EXPECT_EQ(ai().timeBookmarks.size(), 2u);
}

TEST_F(StrategicAITest, WargotsStartAndStopWithTheirMark)
{
    ai().StartWargots();
    EXPECT_TRUE(ai().wargotsOn);
    EXPECT_EQ(ai().lastWargotMissionTimeBookmark, 0);
    ai().StartWargots();
    EXPECT_EQ(ai().lastWargotMissionTimeBookmark, 1);   // the old mark went first
    EXPECT_EQ(ai().bookmarkShift, 1);
    EXPECT_EQ(ai().timeBookmarks.size(), 1u);
    ai().StopWargots();
    EXPECT_FALSE(ai().wargotsOn);
    EXPECT_EQ(ai().lastWargotMissionTimeBookmark, 0);
    EXPECT_TRUE(ai().timeBookmarks.empty());
}

TEST_F(StrategicAITest, OwnersMoveBetweenThePowers)
{
    ai().SetAreaOwner(2, AREA_PLAYER);
    EXPECT_EQ(areas[2].areaeOwner, AREA_PLAYER);
    EXPECT_EQ(ai().player.controlledAreas, std::vector<int32_t>{2});
    EXPECT_EQ(areas[1].playerInfluence, 1);
    ai().SetAreaOwner(2, AREA_CULTISTS);
    EXPECT_TRUE(ai().player.controlledAreas.empty());
    EXPECT_EQ(ai().player.exploredAreas, std::vector<int32_t>{2});
    EXPECT_EQ(ai().cultists.controlledAreas, std::vector<int32_t>{2});
    EXPECT_EQ(areas[1].playerInfluence, 0);
    EXPECT_EQ(areas[1].cultistsInfluence, 1);
    ai().SetAreaOwner(2, AREA_CULTISTS);   // unchanged: nothing
    EXPECT_EQ(ai().cultists.controlledAreas.size(), 1u);
    ai().SetAreaOwner(2, AREA_HUMAN);   // no power object for a faction
    EXPECT_TRUE(ai().cultists.controlledAreas.empty());
    EXPECT_EQ(areas[2].areaeOwner, AREA_HUMAN);
    ai().SetAreaOwner(12, AREA_PLAYER);   // not an area
}

TEST_F(StrategicAITest, NeighbourHelpersAndPicks)
{
    areas[2].areaeOwner = AREA_HUMAN;
    areas[4].areaeOwner = AREA_HUMAN;
    EXPECT_EQ(ai().OwnedNeighbours(3, AREA_HUMAN), 2);
    EXPECT_EQ(ai().NeighbourCount(3, AREA_HUMAN), 2);
    EXPECT_EQ(ai().NeighbourCount(1, AREA_HUMAN), 0);   // no base site
    EXPECT_EQ(ai().NeighbourCount(3, AREA_PLAYER), 0);  // none of them
    areas[3].areaeOwner = AREA_STARGHOSTS;
    EXPECT_EQ(ai().NeighbourCount(3, AREA_HUMAN), 0);
    areas[3].areaeOwner = AREA_HUMAN;
    EXPECT_EQ(ai().NeighbourCount(3, AREA_HUMAN), 0);   // its own owner

    EXPECT_EQ(ai().MaxPmd(true), 6);
    EXPECT_EQ(ai().MaxPmd(false), 0);
    EXPECT_EQ(ai().PickArea(1, 3, 0), 1);
    EXPECT_EQ(ai().PickArea(6, 7, 0), 3);
    EXPECT_EQ(ai().PickArea(6, 7, AREA_HUMAN), -1);
    EXPECT_EQ(ai().PickArea(20, 30, 0), -1);
    EXPECT_EQ(ai().PickCultistArea(), -1);
    areas[1].areaeOwner = AREA_CULTISTS;
    EXPECT_EQ(ai().PickCultistArea(), 1);
}

TEST_F(StrategicAITest, TheReticulanShipGoesToAnotherPowersBaseElseToAPlayersOutpost)
{
    // Areas 0, 2 and 4 get bases too; 1 and 3 are capitals (3 already has its base).
    areas[0].baseIndex = 1;
    areas[2].baseIndex = 2;
    areas[4].baseIndex = 3;
    struct Case
    {
        std::vector<int> owners;   // of areas 0..4
        std::vector<int> allowed;  // the areas a pick may give; empty: none (-1)
    };
    const Case cases[] = {
        // Faction and mutant bases; a base of the cultists, of the player or an area without base
        // is not taken while those exist.
        {{AREA_HUMAN, AREA_CYBORG, AREA_CULTISTS, AREA_PSIONIC, AREA_PLAYER}, {0, 3}},
        {{AREA_PLAYER, AREA_MUTANTS, AREA_PLAYER, AREA_STARGHOSTS, AREA_MUTANTS}, {4}},
        // No such base: the player's bases that are not capitals.
        {{AREA_PLAYER, AREA_PLAYER, AREA_PLAYER, AREA_PLAYER, AREA_CULTISTS}, {0, 2}},
        // Only the player's capital has a base of the player: nowhere.
        {{AREA_CULTISTS, AREA_HUMAN, AREA_STARGHOSTS, AREA_PLAYER, AREA_CULTISTS}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.owners));
        for (size_t a = 0; a < 5; ++a)
            areas[a].areaeOwner = c.owners[a];
        std::vector<int> seen;
        for (int k = 0; k < 200; ++k) {
            const int area = ai().PickReticulanShipArea();
            if (std::find(seen.begin(), seen.end(), area) == seen.end())
                seen.push_back(area);
        }
        std::sort(seen.begin(), seen.end());
        // Every allowed area comes up over 200 draws, and nothing else.
        EXPECT_EQ(seen, c.allowed.empty() ? std::vector<int>{-1} : c.allowed);
    }
}

TEST_F(StrategicAITest, TheFirstStarghostGoesToAnyPlayerArea)
{
    EXPECT_EQ(ai().PickPlayerArea(), -1);
    areas[1].areaeOwner = AREA_PLAYER;   // a capital without base counts
    areas[4].areaeOwner = AREA_PLAYER;   // no base at all counts too
    areas[3].areaeOwner = AREA_HUMAN;
    std::vector<int> seen;
    for (int k = 0; k < 200; ++k) {
        const int area = ai().PickPlayerArea();
        if (std::find(seen.begin(), seen.end(), area) == seen.end())
            seen.push_back(area);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 4}));
}

TEST_F(StrategicAITest, TheGamePlacesItsStoryMissionsByOrigin)
{
    areas[0].baseIndex = 1;
    areas[0].areaeOwner = AREA_MUTANTS;
    areas[1].areaeOwner = AREA_CULTISTS;
    areas[2].areaeOwner = AREA_PLAYER;
    areas[3].areaeOwner = AREA_HUMAN;
    areas[4].areaeOwner = AREA_CULTISTS;
    struct Case { int origin; std::vector<int> allowed; };
    const Case cases[] = {{27, {1}}, {26, {0, 3}}, {7, {2}}, {24, {-1}}, {28, {-1}}, {23, {-1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        std::vector<int> seen;
        for (int k = 0; k < 100; ++k) {
            const int area = game->storyAreaPicker(c.origin);
            if (std::find(seen.begin(), seen.end(), area) == seen.end())
                seen.push_back(area);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST_F(StrategicAITest, MutantInfluenceIsRebuiltNotAccumulated)
{
    ai().RecomputeMutantInfluence();
    for (const SubTerritory& area : areas)
        EXPECT_EQ(area.mutantInfluence, 5);
    EXPECT_EQ(ai().mutantAreasCount, 5);
    EXPECT_EQ(ai().globalMutantInfluence, 25);
    ai().RecomputeMutantInfluence();
    EXPECT_EQ(ai().mutantAreasCount, 5);
    EXPECT_EQ(ai().globalMutantInfluence, 25);
    // A loaded game holds the totals but not the areas' values: the load derives them again once
    // the game has started; before its start (the opening mission) they stay as saved.
    for (SubTerritory& area : areas)
        area.mutantInfluence = 0;
    areas[4].mutantThreat = 1.5f;
    ai().mainAreaId = -1;
    ai().AfterLoad(2);
    for (const SubTerritory& area : areas)
        EXPECT_EQ(area.mutantInfluence, 0);
    ai().mainAreaId = 0;
    ai().AfterLoad(2);
    EXPECT_EQ(ai().mutantAreasCount, 5);
    EXPECT_EQ(ai().globalMutantInfluence, 25);
    EXPECT_EQ(areas[4].mutantThreat, 1.5f);
    ai().AfterLoad(1);

    areas[2].areaeOwner = AREA_HUMAN;
    areas[2].mutantThreat = 2.0f;
    ai().UpdateMutantInfluence(2);
    EXPECT_EQ(areas[2].mutantInfluence, 2);
    EXPECT_EQ(ai().globalMutantInfluence, 22);
    areas[0].areaeOwner = AREA_HUMAN;
    areas[1].areaeOwner = AREA_HUMAN;
    areas[3].areaeOwner = AREA_HUMAN;
    ai().UpdateMutantInfluence(2);
    EXPECT_EQ(areas[2].mutantInfluence, 0);
    EXPECT_EQ(areas[2].mutantThreat, 0.0f);   // no influence clears the threat

    // Hourly growth: faction areas grow with their influence; nothing while the total is 0.
    areas[2].mutantInfluence = 4;
    ai().globalMutantInfluence = 8;
    ai().mutantAreasCount = 1;
    ai().GrowMutantThreat();
    EXPECT_GE(areas[2].mutantThreat, 0.5f * 10 * 4 / 8);
    EXPECT_LE(areas[2].mutantThreat, 1.5f * 10 * 4 / 8);
    ai().globalMutantInfluence = 0;
    const float before = areas[2].mutantThreat;
    ai().GrowMutantThreat();
    EXPECT_EQ(areas[2].mutantThreat, before);
}

// An area that falls to the mutants or is taken from them updates its own influence and its
// neighbours' at once: after each change the areas and both totals hold what a recomputation (as a
// load runs it) gives, so a game saved then loads into the same values.
TEST_F(StrategicAITest, OwnerChangesOfMutantAreasKeepTheRecomputedInfluence)
{
    ai().RecomputeMutantInfluence();
    struct Step { int area; int owner; int influence[5]; int count; };
    const Step steps[] = {
        {2, AREA_HUMAN, {5, 5, 2, 5, 5}, 4},
        {1, AREA_PLAYER, {5, 1, 1, 5, 5}, 3},
        {3, AREA_CYBORG, {5, 1, 0, 1, 5}, 2},
        {3, AREA_PSIONIC, {5, 1, 0, 1, 5}, 2},   // between factions: nothing changes
        {2, AREA_MUTANTS, {5, 2, 5, 2, 5}, 3},
        {1, AREA_MUTANTS, {5, 5, 5, 2, 5}, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.area) + " to " + std::to_string(step.owner));
        ai().SetAreaOwner(step.area, step.owner);
        int sum = 0;
        for (size_t a = 0; a < areas.size(); ++a) {
            EXPECT_EQ(areas[a].mutantInfluence, step.influence[a]) << a;
            sum += areas[a].mutantInfluence;
        }
        EXPECT_EQ(ai().globalMutantInfluence, sum);
        EXPECT_EQ(ai().mutantAreasCount, step.count);
        std::vector<int> kept;
        for (const SubTerritory& area : areas)
            kept.push_back(area.mutantInfluence);
        ai().RecomputeMutantInfluence();
        for (size_t a = 0; a < areas.size(); ++a)
            EXPECT_EQ(areas[a].mutantInfluence, kept[a]) << a;
        EXPECT_EQ(ai().globalMutantInfluence, sum);
        EXPECT_EQ(ai().mutantAreasCount, step.count);
    }
}

// Capitals in rings of pmd 2 to 9, two a ring, besides the line's own areas.
class CultistStart : public StrategicAITest
{
protected:
    void SetUp() override
    {
        StrategicAITest::SetUp();
        for (int pmd = 2; pmd <= 9; ++pmd)
            for (int k = 0; k < 2; ++k) {
                SubTerritory capital;
                capital.capital = true;
                capital.pmd = pmd;
                capital.areaeOwner = AREA_HUMAN;
                areas.push_back(capital);
            }
        areas[1].capital = false;
        areas[3].capital = false;
    }
    int CultistCapitals() const
    {
        int count = 0;
        for (const SubTerritory& area : areas)
            count += area.capital && area.areaeOwner == AREA_CULTISTS ? 1 : 0;
        return count;
    }
};

TEST_F(CultistStart, ThreeToFiveCapitalsOnceUnlessForced)
{
    ai().StartCultists(false);
    EXPECT_TRUE(ai().cultistsOn);
    EXPECT_EQ(world.relations, std::vector<int>{AREA_CULTISTS});
    const int first = CultistCapitals();
    EXPECT_GE(first, 3);
    EXPECT_LE(first, 5);
    EXPECT_EQ(int(ai().cultists.controlledAreas.size()), first);
    EXPECT_EQ(ai().lastCultistMissionTimeBookmark, 0);

    ai().StartCultists(false);   // already on: nothing
    EXPECT_EQ(CultistCapitals(), first);
    EXPECT_EQ(world.relations.size(), 1u);
    EXPECT_EQ(ai().lastCultistMissionTimeBookmark, 0);

    ai().StartCultists(true);
    EXPECT_GE(CultistCapitals(), first);
    EXPECT_EQ(ai().lastCultistMissionTimeBookmark, 1);
    EXPECT_EQ(ai().timeBookmarks.size(), 1u);   // the old mark went
}

TEST_F(CultistStart, PlayerCapitalsAreSparedWhileRingsAreLeft)
{
    // Rings out to pmd 12: the rings that reach the player's capitals (pmd 2 to 4) leave at least
    // six rings to go, more than the five capitals the cultists can want.
    for (int pmd = 10; pmd <= 12; ++pmd) {
        SubTerritory capital;
        capital.capital = true;
        capital.pmd = pmd;
        capital.areaeOwner = AREA_HUMAN;
        areas.push_back(capital);
    }
    for (SubTerritory& area : areas)
        if (area.capital && area.pmd <= 4)
            area.areaeOwner = AREA_PLAYER;
    ai().StartCultists(false);
    for (const SubTerritory& area : areas) {
        if (area.capital && area.pmd <= 4) {
            EXPECT_EQ(area.areaeOwner, AREA_PLAYER);
        }
    }
    EXPECT_GE(CultistCapitals(), 3);
}

TEST_F(CultistStart, StarghostsLandOnceAndMarkEveryCall)
{
    ai().StartStarghosts();
    EXPECT_TRUE(ai().starghostsOn);
    ASSERT_EQ(ai().starghosts.controlledAreas.size(), 1u);
    const SubTerritory& landed = areas[size_t(ai().starghosts.controlledAreas[0])];
    EXPECT_EQ(landed.areaeOwner, AREA_STARGHOSTS);
    EXPECT_GE(landed.pmd, 6);
    EXPECT_LE(landed.pmd, 7);
    ai().StartStarghosts();
    EXPECT_EQ(ai().starghosts.controlledAreas.size(), 1u);
    EXPECT_EQ(ai().lastStarghostMissionTimeBookmark, 1);
    EXPECT_EQ(ai().timeBookmarks.size(), 2u);   // the old mark stays
}

TEST_F(CultistStart, CultistsWithoutACapitalMaySpreadAgainHourly)
{
    ai().cultistsOn = true;
    int hours = 0;
    while (CultistCapitals() == 0 && hours < 64) {
        ai().HourlyUpdate();
        ++hours;
    }
    EXPECT_GT(CultistCapitals(), 0);
    EXPECT_LT(hours, 64);
    const int after = CultistCapitals();
    for (int k = 0; k < 20; ++k)
        ai().HourlyUpdate();   // they hold a capital: no new spread
    EXPECT_EQ(CultistCapitals(), after);
}

// A generated world: "Middle Europe_0" (the start), "England_0", "France_0", two near capitals
// (pmd 1 and 2) and 28 + extra far capitals (pmd 5 to 9), then eleven non-capital areas with base
// sites, "Middle Europe_20" among them, each belonging to a capital.
class WorldSetUp : public testing::Test, public IStrategicAIWorld
{
protected:
    void Generate(bool withEngland, int farCapitals)
    {
        auto capital = [&](const char* name, int pmd) {
            SubTerritory area;
            area.text_id = name;
            area.capital = true;
            area.pmd = pmd;
            areas.push_back(area);
        };
        capital("Middle Europe_0", 0);
        capital(withEngland ? "England_0" : "Wales_0", 3);
        capital("France_0", 3);
        capital("Near_1", 1);
        capital("Near_2", 2);
        for (int k = 0; k < farCapitals; ++k)
            capital(("Far_" + std::to_string(k)).c_str(), 5 + k % 5);
        for (int k = 0; k < 11; ++k) {
            SubTerritory area;
            area.text_id = k == 0 ? "Middle Europe_20" : ("Site_" + std::to_string(k)).c_str();
            area.baseIndex = k;
            capitalOf.push_back(k == 0 ? 0 : 5 + k);
            areas.push_back(area);
        }
        game = std::make_unique<CStratGame>(nullptr);
        game->strategicAI.AttachGlobe(&areas, this);
    }

    int CapitalOf(int area) const override
    {
        const int site = area - (int(areas.size()) - int(capitalOf.size()));
        return site >= 0 && size_t(site) < capitalOf.size() ? capitalOf[size_t(site)] : -1;
    }
    void BuildNeighbourLists() override { calls.push_back("neighbours"); }
    void ComputeDistances(int mainArea) override { calls.push_back("distances " + std::to_string(mainArea)); }
    void CreateBaseMarks() override { calls.push_back("marks"); }
    void SelectArea(int area) override { calls.push_back("select " + std::to_string(area)); }
    bool FindBase(const char* stringId, int& base, int& area) override
    {
        area = areas.FindByTextId(stringId);
        base = 99;
        return area >= 0;
    }
    void PlaceTerminal(int base) override { calls.push_back("terminal " + std::to_string(base)); }

    int CountCapitals(int owner) const
    {
        int count = 0;
        for (size_t a = 5; a < areas.size(); ++a)
            count += areas[a].capital && areas[a].areaeOwner == owner ? 1 : 0;
        return count;
    }

    strattest::TestServices services;
    unittest::Database database;
    std::unique_ptr<CStratGame> game;
    CGeoAreas areas;
    std::vector<int> capitalOf;
    std::vector<std::string> calls;
};

TEST_F(WorldSetUp, OwnersAreDealtByQuota)
{
    Generate(true, 28);
    game->strategicAI.StartGame(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"neighbours", "distances 0", "marks"}));
    EXPECT_EQ(game->strategicAI.mainAreaId, 0);
    EXPECT_EQ(game->strategicAI.lastMissionTimeBookmark, 0);
    EXPECT_EQ(areas[0].areaeOwner, AREA_HUMAN);
    EXPECT_EQ(areas[1].areaeOwner, AREA_PSIONIC);
    EXPECT_EQ(areas[2].areaeOwner, AREA_CYBORG);
    // The two near capitals go to the cyborg and the psionic faction, one each.
    EXPECT_EQ(areas[3].areaeOwner + areas[4].areaeOwner, AREA_CYBORG + AREA_PSIONIC);
    EXPECT_NE(areas[3].areaeOwner, areas[4].areaeOwner);
    EXPECT_EQ(CountCapitals(AREA_HUMAN), 15);
    EXPECT_EQ(CountCapitals(AREA_CYBORG), 9);
    EXPECT_EQ(CountCapitals(AREA_PSIONIC), 4);
    // Non-capital areas took their capital's owner or stayed mutant.
    for (size_t a = 33; a < areas.size(); ++a) {
        const int capital = capitalOf[a - 33];
        EXPECT_TRUE(areas[a].areaeOwner == AREA_MUTANTS || areas[a].areaeOwner == areas[size_t(capital)].areaeOwner)
            << a;
    }
    // Mutant influence was derived for the new owners.
    int sum = 0;
    for (const SubTerritory& area : areas)
        sum += area.mutantInfluence;
    EXPECT_EQ(game->strategicAI.globalMutantInfluence, sum);
}

TEST_F(WorldSetUp, WithoutEnglandTwentyEightCapitalsAreStillDealt)
{
    Generate(false, 28);
    game->strategicAI.StartGame(0);
    EXPECT_EQ(areas[2].areaeOwner, AREA_CYBORG);
    // "Wales_0" is one more candidate: the start, France, two near and 28 dealt capitals.
    int factionCapitals = 0;
    for (const SubTerritory& area : areas)
        factionCapitals += area.capital && area.IsFactionArea() ? 1 : 0;
    EXPECT_EQ(factionCapitals, 32);
    int mutantCapitals = 0;
    for (const SubTerritory& area : areas)
        mutantCapitals += area.capital && area.areaeOwner == AREA_MUTANTS ? 1 : 0;
    EXPECT_EQ(mutantCapitals, 1);
}

TEST_F(WorldSetUp, FewCapitalsEndTheDeal)
{
    Generate(true, 5);
    game->strategicAI.StartGame(0);
    EXPECT_EQ(CountCapitals(AREA_HUMAN) + CountCapitals(AREA_CYBORG) + CountCapitals(AREA_PSIONIC), 5);
}

TEST_F(WorldSetUp, ResourcesDealtEqualThePots)
{
    const char* const names[] = {"Total resources", "Basic resource yield", "Newbie Mining"};
    const float values[] = {100.0f, 10.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        CConstantRecord row;
        row.name = names[k];
        row.value = values[k];
        database.db().constantTable.Records().push_back(row);
    }
    Generate(true, 28);
    game->strategicAI.StartGame(0);
    int64_t dealt = 0;
    int permanentSites = 0;
    for (const SubTerritory& area : areas) {
        dealt += area.GetResourceQuantity(SubTerritory::PERMANENT) + area.GetResourceQuantity(SubTerritory::TEMPORARY);
        if (area.HasResource(SubTerritory::PERMANENT)) {
            ++permanentSites;
            EXPECT_GE(area.resourceYield, 8);
            EXPECT_LE(area.resourceYield, 12);
            EXPECT_FALSE(area.capital);
        }
    }
    EXPECT_EQ(dealt, 600);   // 150 + 100 + 50 of each kind
    EXPECT_GT(permanentSites, 0);
}

// The whole deal with the generator seeded as a new game seeds it: every owner and deposit, in
// area order. A change in the order or number of draws changes this text.
TEST_F(WorldSetUp, TheDealOfASeedIsReproducible)
{
    const char* const names[] = {"Total resources", "Basic resource yield", "Newbie Mining"};
    const float values[] = {100.0f, 10.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        CConstantRecord row;
        row.name = names[k];
        row.value = values[k];
        database.db().constantTable.Records().push_back(row);
    }
    Generate(true, 28);
    game->strategicAI.StartGame(0);
    std::string deal;
    for (const SubTerritory& area : areas) {
        deal += std::to_string(area.areaeOwner);
        if (area.baseIndex >= 0)
            deal += "(" + std::to_string(area.GetResourceQuantity(SubTerritory::PERMANENT)) + "/" +
                    std::to_string(area.GetResourceQuantity(SubTerritory::TEMPORARY)) + ")";
    }
    EXPECT_EQ(deal, "1322321211132121112322221113131118(50/0)1(28/115)8(8/0)1(28/50)1(23/35)1(31/0)3(27/100)8(25/0)"
                    "1(22/0)2(32/0)1(26/0)");
}

TEST_F(WorldSetUp, MiddleEuropeGoesToThePlayerAfterTheFirstMission)
{
    Generate(true, 28);
    StrategicAI& ai = game->strategicAI;
    ai.mainAreaId = 0;
    const int middle = areas.FindByTextId("Middle Europe_20");
    ai.SetAreaOwner(middle, AREA_CULTISTS);
    ai.GiveMiddleEurope(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"terminal 99", "select 0"}));
    EXPECT_EQ(ai.player.mainBaseId, 99);
    EXPECT_EQ(areas[0].areaeOwner, AREA_PLAYER);
    EXPECT_EQ(areas[size_t(middle)].areaeOwner, AREA_PLAYER);
    EXPECT_TRUE(ai.cultists.controlledAreas.empty());
    EXPECT_EQ(Player::Find(middle, ai.player.controlledAreas), 1);
    EXPECT_FALSE(game->gameOver);

    ai.GiveMiddleEurope(false);
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(services.dialogs.size(), 1u);
}

}   // namespace
