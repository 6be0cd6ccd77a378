/*
 * Checks how the three powers gain, lose and scout areas, and what they tell the world meanwhile.
 * The fixture attaches all three to the same area list and the same recording world, which turns
 * notifications into short texts such as "update 2 1". Comparing that list checks the order of the
 * calls as well as their content. Steps within a test build on each other, so the recorded calls
 * are cleared before a step whose own calls matter.
 */
#include "game/globe/world/Player.h"

#include "game/globe/geosphere/SubTerritory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the powers told the world, in order, with bases the test sets up.
class RecordingWorld : public IPowerWorld
{
public:
    // The flag is noted as a number, so "update 2 1" reports area 2 as lost and "update 2 0" as
    // not lost.
    void AreaUpdated(int area, bool lost) override { Note("update", area, lost); }
    void AddToResourcePool(int type, int quantity) override { Note("pool", type, quantity); }
    void DropAreaFromNetwork(int area) override { Note("drop", area); }
    // Knows one name, whose base and area match the links made in SetUp. For another name the two
    // outputs stay untouched. The look-up itself is not noted.
    bool FindBase(const char* stringId, int& base, int& area) override
    {
        if (std::string(stringId) != "Base Europe")
            return false;
        base = 0;
        area = 1;
        return true;
    }
    void PlaceTerminal(int base) override { Note("terminal", base); }
    // Only bases 0 and 1 exist; at() throws for another index instead of reading past the vector.
    int GetBaseState(int base) const override { return baseStates.at(size_t(base)); }
    // Stores the state as well as noting it, so that a later GetBaseState sees the change.
    void SetBaseState(int base, int state) override
    {
        baseStates.at(size_t(base)) = state;
        Note("state", base, state);
    }
    void SetBaseShown(int base, bool shown) override { Note("shown", base, shown); }
    void AreaNeighbourhoodChanged(int area) override { Note("ai", area); }
    void AreaExplored(int area) override { Note("explored", area); }
    // Keeps the requested bound apart from the calls and returns nextDraw as it is, even when that
    // is not below n.
    int Random(int n) override
    {
        draws.push_back(n);
        return nextDraw;
    }

    // The default -100 means there is no second number: Note("ai", 2) gives "ai 2", Note("pool",
    // 2, 40) gives "pool 2 40". A real second value of -100 would be dropped from the text.
    void Note(const char* what, int a, int b = -100)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + (b == -100 ? "" : " " + std::to_string(b)));
    }

    std::vector<std::string> calls;
    std::vector<int> baseStates = {0, 2};
    std::vector<int> draws;
    int nextDraw = 0;
};

// A line of areas 0 - 1 - 2 - 3 - 4; area 1 holds base 0, area 3 base 1 and is a capital.
class Powers : public testing::Test
{
protected:
    // Links run both ways, lower neighbour first. That order shows in the expected calls, where
    // area 2 reports "ai 1" before "ai 3".
    void SetUp() override
    {
        areas.resize(5);
        for (int a = 0; a < 5; ++a) {
            if (a > 0)
                areas[size_t(a)].AddNeighbour(a - 1, -1, false);
            if (a < 4)
                areas[size_t(a)].AddNeighbour(a + 1, -1, false);
        }
        areas[1].baseIndex = 0;
        areas[3].baseIndex = 1;
        areas[3].capital = true;
        player.Attach(&areas, &world);
        cultists.Attach(&areas, &world);
        starghosts.Attach(&areas, &world);
    }

    // Areas and world are declared before the powers that hold pointers to them, so they are
    // destroyed after them.
    CGeoAreas areas;
    RecordingWorld world;
    Player player;
    Cultists cultists;
    Starghosts starghosts;
};

TEST_F(Powers, SettingTheMainBaseTakesItsArea)
{
    areas[1].SetResource(SubTerritory::TEMPORARY, 2, 40);
    areas[1].mutantThreat = 3.0f;
    player.SetMainBase("Base Europe");
    EXPECT_EQ(player.mainBaseId, 0);
    EXPECT_EQ(player.mainAreaId, 1);
    EXPECT_EQ(areas[1].areaeOwner, AREA_PLAYER);
    EXPECT_EQ(areas[1].mutantThreat, 0.0f);
    EXPECT_FALSE(areas[1].HasResource(SubTerritory::TEMPORARY));
    EXPECT_EQ(player.controlledAreas, (std::vector<int32_t>{1}));
    EXPECT_EQ(player.unexploredAreas, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(areas[0].areaState, 1);
    // The deposit of 40 of type 2 goes to the pool, and base 0 is shown and raised from state 0 to
    // 1. The area and its neighbours follow, and the update comes last.
    const std::vector<std::string> expected = {"terminal 0", "pool 2 40", "shown 0 1", "state 0 1", "ai 1",
                                               "ai 0",       "ai 2",      "update 1 0"};
    EXPECT_EQ(world.calls, expected);
    // The neighbours count the gain; the area itself counts once through its owner code.
    EXPECT_EQ(areas[1].playerInfluence, 1);
    EXPECT_EQ(areas[0].playerInfluence, 1);
    EXPECT_EQ(areas[2].playerInfluence, 1);

    world.calls.clear();
    // FindBase fails for this name, so the earlier main base stays and nothing is reported.
    player.SetMainBase("Nowhere");
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(player.mainBaseId, 0);
}

TEST_F(Powers, TakingAControlledAreaChangesNothing)
{
    ASSERT_EQ(player.TakeArea(2, false), 1);
    const std::vector<int32_t> controlled = player.controlledAreas;
    const int influence = areas[1].playerInfluence;
    world.calls.clear();
    // A repeated gain returns 0 even with the other flag value, and must not count influence on
    // the neighbours twice.
    EXPECT_EQ(player.TakeArea(2, true), 0);
    EXPECT_EQ(player.controlledAreas, controlled);
    EXPECT_EQ(areas[1].playerInfluence, influence);
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(player.TakeArea(9, true), 0);   // outside the globe
    EXPECT_EQ(player.TakeArea(-1, true), 0);
}

TEST_F(Powers, InfluenceCountsOnNeighboursBothWays)
{
    player.TakeArea(2, false);
    EXPECT_EQ(areas[1].playerInfluence, 1);
    EXPECT_EQ(areas[3].playerInfluence, 1);
    // Taking an area counts on its neighbours only; its own count moves with the owner code, which
    // is not set here.
    EXPECT_EQ(areas[2].playerInfluence, 0);
    EXPECT_EQ(player.LoseArea(2), 0);
    EXPECT_EQ(areas[1].playerInfluence, 0);
    EXPECT_EQ(areas[3].playerInfluence, 0);
    EXPECT_EQ(player.AreaState(2), AREA_EXPLORED);
    // Already lost, so it is no longer controlled: -1, the same answer as for an area never held
    // or outside the globe.
    EXPECT_EQ(player.LoseArea(2), -1);
    EXPECT_EQ(player.LoseArea(4), -1);
    EXPECT_EQ(player.LoseArea(77), -1);

    cultists.TakeArea(0, false);
    starghosts.TakeArea(4, true);
    EXPECT_EQ(areas[1].cultistsInfluence, 1);
    EXPECT_EQ(areas[3].starghostsInfluence, 1);
    // Area 4 belongs to the Starghosts, and a power can lose only what it controls itself.
    EXPECT_EQ(cultists.LoseArea(4), -1);
    EXPECT_EQ(cultists.LoseArea(0), 0);
    EXPECT_EQ(areas[1].cultistsInfluence, 0);
    EXPECT_EQ(starghosts.LoseArea(4), 0);
    EXPECT_EQ(areas[3].starghostsInfluence, 0);
}

TEST_F(Powers, LosingAnAreaDropsItAndRefreshesTheFrontier)
{
    player.TakeArea(2, false);
    world.calls.clear();
    player.LoseArea(2);
    const std::vector<std::string> expected = {"ai 2", "ai 1", "ai 3", "drop 2", "update 2 1"};
    EXPECT_EQ(world.calls, expected);
    EXPECT_EQ(player.controlledAreas, std::vector<int32_t>{});
    EXPECT_EQ(player.exploredAreas, (std::vector<int32_t>{2}));
}

TEST_F(Powers, BaseVisibilityFollowsGainsAndLosses)
{
    // A capital's base with state 2 is shown on a gain; with state 0 it is only raised to 1.
    player.UpdateInfluence(3, true);
    EXPECT_EQ(world.calls.front(), "shown 1 1");
    world.calls.clear();
    world.baseStates[1] = 0;
    player.UpdateInfluence(3, true);
    EXPECT_EQ(world.calls.front(), "state 1 1");
    world.calls.clear();
    player.UpdateInfluence(3, false);
    // The base was raised to state 1 by the gain before; the loss hides it.
    EXPECT_EQ(world.calls.front(), "shown 1 0");
    // Area 0 is the end of the line and has one neighbour, area 2 has two.
    EXPECT_EQ(player.UpdateInfluence(0, true), 1);   // neighbour count
    EXPECT_EQ(player.UpdateInfluence(2, true), 2);
}

TEST_F(Powers, ScoutingStartsOnceAndTurnsIntoAMissionOnce)
{
    EXPECT_FALSE(player.StartScouting(2, false));   // unknown
    player.MarkUnexplored(2);
    EXPECT_TRUE(player.StartScouting(2, false));
    // Scouting takes the area off the unexplored list, yet its state still reads as unexplored
    // until the scouting ends.
    EXPECT_EQ(player.AreaState(2), AREA_UNEXPLORED);
    EXPECT_TRUE(player.unexploredAreas.empty());
    EXPECT_FALSE(player.StartScouting(2, false));   // a second plain scouting
    // The running entry is upgraded in place, which is why a single entry remains at the end.
    EXPECT_TRUE(player.StartScouting(2, true));     // becomes a mission
    EXPECT_TRUE(player.scouting[0].isMission);
    EXPECT_FALSE(player.StartScouting(2, true));    // only once
    EXPECT_EQ(player.scouting.size(), 1u);
}

TEST_F(Powers, FinishingAScouting)
{
    player.scoutSuccessProbability = 0.15f;
    player.MarkUnexplored(1);
    player.MarkUnexplored(3);
    player.StartScouting(1, false);
    player.StartScouting(3, true);

    world.nextDraw = 151;   // 0.151 is not below 0.15: failure
    // The true passed here does not help: a plain scouting is decided by the draw alone. On
    // failure the entry goes and the area returns to the unexplored list.
    player.FinishScouting(1, true);
    EXPECT_EQ(world.draws, std::vector<int>{1000});
    EXPECT_EQ(player.AreaState(1), AREA_UNEXPLORED);
    EXPECT_EQ(player.FindScouting(1), -1);
    EXPECT_EQ(player.unexploredAreas, (std::vector<int32_t>{1}));

    player.StartScouting(1, false);
    world.nextDraw = 149;
    world.calls.clear();
    // 0.149 is below 0.15, so this succeeds although false is passed.
    player.FinishScouting(1, false);
    EXPECT_EQ(player.AreaState(1), AREA_EXPLORED);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"explored 1", "shown 0 1", "update 1 0"}));

    // A mission scouting takes the mission's result, draws nothing; a capital's base stays hidden.
    world.draws.clear();
    world.calls.clear();
    player.FinishScouting(3, true);
    EXPECT_TRUE(world.draws.empty());
    EXPECT_EQ(world.calls, (std::vector<std::string>{"explored 3", "update 3 0"}));
    player.FinishScouting(3, true);   // not scouted any more: nothing
    EXPECT_EQ(world.calls.size(), 2u);
}

TEST_F(Powers, StatesColoursAndCapitals)
{
    float out[4] = {};
    EXPECT_EQ(starghosts.AreaStateWithColour(4, out), AREA_UNKNOWN);
    EXPECT_FLOAT_EQ(out[0], 0.8f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    cultists.TakeArea(4, false);
    EXPECT_EQ(cultists.AreaStateWithColour(4, out), AREA_CONTROLLED);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FALSE(cultists.OwnsCapitalArea());
    cultists.TakeArea(3, false);
    EXPECT_TRUE(cultists.OwnsCapitalArea());
    // Knowledge is kept per power: the Cultists hold area 3, the player has never met it.
    EXPECT_TRUE(cultists.KnowsArea(3));
    EXPECT_FALSE(player.KnowsArea(3));
    player.AreaStateWithColour(0, out);
    EXPECT_FLOAT_EQ(out[2], 1.0f);

    // Areas next to a connected area that is not the player's join the frontier.
    areas[0].conectivityMark = true;
    areas[0].areaeOwner = AREA_HUMAN;
    player.RefreshFrontierFromConnected();
    // Area 1 is the only neighbour of area 0; the connected area itself is not added.
    EXPECT_EQ(player.unexploredAreas, (std::vector<int32_t>{1}));
}

}   // namespace
