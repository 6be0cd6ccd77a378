// The goals of a mission phase and the decision of the mission, over a stand-in world of units and
// areas: eliminations confirmed at the fourth check, reaching an area at once, forced wins, the
// targets that lose the mission when they die, the set-ups that fall back to an elimination, the
// markers' spin and the texts of the units left behind.

#include "game/tact/story/Objectives.h"

#include "game/configdb/tables/MissionRecords.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

struct StandInUnit
{
    // 0 is able, 2 is out of action and 3 is dead; IsDead tests for exactly 3.
    int state = 0;          // health state
    Vector3 at;
    // When false, GetPlacedPosition fails and leaves its output alone, as for a unit that does not
    // exist.
    bool placed = true;
    bool seenByHostile = false;
    int stratId = -1;
    std::string name;
};

// Filled by position in the tests, so the order of the fields matters. No fields makes
// GetAreaFields return false, and an empty component makes GetAreaComponentName return false.
struct StandInArea
{
    std::string name;
    Vector3 position;
    Vector3 size;
    std::vector<SFieldId> fields;
    std::string component;
};

// Answers the objectives from plain public containers that a test fills beforehand and reads
// afterwards. Some actions, such as JoinPlayerSquad and LoseUnit, merely record the call, while
// KillUnit and SetTargetHitPoints also change what later queries return.
class StandInWorld : public CObjectivesWorld
{
public:
    bool UnitExists(int id) const override { return units.count(id) != 0; }
    // An unknown id reads as dead, so a unit that a test forgot to add counts as a loss and not as
    // able.
    int GetHealthState(int id) const override { return UnitExists(id) ? units.at(id).state : 3; }
    bool IsDead(int id) const override { return GetHealthState(id) == 3; }
    int GetHitPoints(int id) const override { return IsDead(id) ? 0 : 10; }
    bool GetPlacedPosition(int id, Vector3& out) const override
    {
        if (!UnitExists(id) || !units.at(id).placed)
            return false;
        out = units.at(id).at;
        return true;
    }
    bool IsSeenByLivingHostile(int id) const override { return UnitExists(id) && units.at(id).seenByHostile; }
    int GetStratId(int id) const override { return UnitExists(id) ? units.at(id).stratId : -1; }
    // Units are tried in the order of their ids, so if two share a strategic id the lower tactical
    // id is returned.
    int FindUnitByStratId(int stratId) const override
    {
        for (const auto& [id, unit] : units)
            if (unit.stratId == stratId)
                return id;
        return -1;
    }
    olk::CAString GetUnitName(int id) const override
    {
        return olk::CAString(UnitExists(id) ? units.at(id).name.c_str() : "");
    }
    std::vector<int> GetPlayerSquadUnits() const override { return players; }
    std::vector<int> GetHostileUnits() const override { return enemies; }
    std::vector<int> GetSquadObjectiveUnits() const override { return objectives; }
    // Only flag 0 has an answer, the first objective unit; any other flag gives -1.
    int GetObjectiveUnit(int flag) override { return flag == 0 && !objectives.empty() ? objectives[0] : -1; }
    // Only recorded: the unit is not added to players, so GetPlayerSquadUnits answers as before.
    void JoinPlayerSquad(int id) override { joined.push_back(id); }
    void LoseUnit(int id) override { lost.push_back(id); }
    // Hands out the listed fields in turn, so the draw is repeatable: with four fields the fifth
    // call gives the first again. The area is ignored and the mask is kept for the test to
    // inspect. An empty list means no field can be found.
    bool GetRandomPassableField(int, uint32_t mask, SFieldId& out) override
    {
        masks.push_back(mask);
        if (passableFields.empty())
            return false;
        out = passableFields[drawn++ % passableFields.size()];
        return true;
    }
    // Places fields 50 apart and ignores the platform: field (40, 0) is at x = 2000.
    bool GetFieldPosition(const SFieldId& f, Vector3& out) const override
    {
        out.Set(50.0f * float(f.x), 50.0f * float(f.y), 0.0f);
        return true;
    }
    // The field is recorded even when spawning is switched off. The id 77 is not entered in units,
    // so queries about it answer as for a dead unit.
    int SpawnKillTarget(const SFieldId& field) override
    {
        spawnedOn.push_back(field);
        return spawnWorks ? 77 : -1;
    }
    int GetFirstReadySelected() const override { return players.empty() ? -1 : players[0]; }
    // A negative start is taken as 0, and a search can go on by passing the last hit plus one. The
    // name must match exactly.
    int FindArea(int start, const char* name) const override
    {
        for (int i = std::max(start, 0); i < int(areas.size()); ++i)
            if (areas[size_t(i)].name == name)
                return i;
        return -1;
    }
    bool GetAreaFields(int area, std::vector<SFieldId>& out) const override
    {
        if (area < 0 || area >= int(areas.size()))
            return false;
        // The output is overwritten even when the area has no fields and the result is false.
        out = areas[size_t(area)].fields;
        return !out.empty();
    }
    bool GetAreaBox(int area, Vector3& position, Vector3& size) const override
    {
        if (area < 0 || area >= int(areas.size()))
            return false;
        position = areas[size_t(area)].position;
        size = areas[size_t(area)].size;
        return true;
    }
    bool GetAreaComponentName(int area, olk::CAString& out) const override
    {
        if (area < 0 || area >= int(areas.size()) || areas[size_t(area)].component.empty())
            return false;
        out = areas[size_t(area)].component.c_str();
        return true;
    }
    void RunMissionEndStoryEvents() override { ++storyEvents; }
    std::vector<Squad> GetSquads() const override { return squads; }
    bool IsPlayerControlled(int id) const override
    {
        return std::find(players.begin(), players.end(), id) != players.end();
    }
    int GetSoldierKind(int id) const override { return kinds.count(id) ? kinds.at(id) : -1; }
    void KillUnit(int id) override
    {
        // The state is changed as well as recorded, so a count of the dead made after the kill
        // includes this unit.
        units[id].state = 3;
        killed.push_back(id);
    }
    std::vector<int> CollectDestroyTargets() override { return targetsFound; }
    int GetTargetKind(int target) const override { return targetKinds.count(target) ? targetKinds.at(target) : 0; }
    int GetTargetHitPoints(int target) const override
    {
        return targetHitPoints.count(target) ? targetHitPoints.at(target) : 0;
    }
    // Creates an entry only for a target that is written to, so comparing the whole map shows
    // which targets were left alone.
    void SetTargetHitPoints(int target, int hitPoints) override { targetHitPoints[target] = hitPoints; }

    std::map<int, StandInUnit> units;
    std::vector<int> players, enemies, objectives;
    std::vector<StandInArea> areas;
    std::vector<int> joined, lost;
    std::vector<SFieldId> passableFields;
    std::vector<uint32_t> masks;
    std::vector<SFieldId> spawnedOn;
    size_t drawn = 0;
    bool spawnWorks = true;
    int storyEvents = 0;
    std::vector<Squad> squads;
    std::map<int, int> kinds;
    std::vector<int> killed;
    std::vector<int> targetsFound;
    std::map<int, int> targetKinds, targetHitPoints;
};

class ObjectivesGame : public testing::Test
{
protected:
    void SetUp() override
    {
        // Handed over by address, so a test can assign a fresh StandInWorld to the member without
        // setting it again.
        objectives().SetWorld(&world);
        game.SetMission(&mission);
        mission.missionStoryOrigin = 32;
    }

    Objectives& objectives() { return game.GetObjectives(); }

    void Players(std::initializer_list<int> ids, const Vector3& at = Vector3(0, 0, 0))
    {
        for (int id : ids) {
            world.units[id].at = at;
            // Strategic ids are 1000 above the tactical ones, so a mix-up of the two shows at
            // once: unit 2 is 1002.
            world.units[id].stratId = 1000 + id;
            world.units[id].name = "Soldier" + std::to_string(id);
            world.players.push_back(id);
        }
    }
    // Enemies keep the strategic id -1 and no name, since the tests know them by tactical id.
    void Enemies(std::initializer_list<int> ids, int state = 0)
    {
        for (int id : ids) {
            world.units[id].state = state;
            world.enemies.push_back(id);
        }
    }
    // Until this is called the mission has no template and so no phases. Tests that depend on the
    // place of a phase call it before Init.
    void Phases(int count)
    {
        missionTemplate.phases = count;
        mission.SetTemplate(&missionTemplate);
    }
    // Ticks until the tick counter reaches n (30 ticks are one check), at most 1000 ticks.
    void TickTo(int n)
    {
        // Once the mission is decided Tick no longer counts, so without the limit a wait for a
        // later number would never end.
        for (int k = 0; k < 1000 && objectives().checkTicks < n; ++k)
            objectives().Tick();
    }

    // Declared before the game, so the services exist when CTactGame is built and are destroyed
    // after it.
    strattest::TestServices services;
    CTactGame game;
    CMission mission;
    CMissionTemplateRecord missionTemplate;
    StandInWorld world;
};

}   // namespace

TEST_F(ObjectivesGame, AnEliminationWithoutEnemiesIsWonAtTheFourthCheck)
{
    Players({1, 2});
    mission.missionObjective = MISSION_OBJECTIVE_ELIM;
    ASSERT_TRUE(objectives().Init(false));
    EXPECT_FALSE(mission.playerVictory);
    TickTo(119);
    EXPECT_FALSE(objectives().missionEnd);
    // Checks fell at ticks 30, 60 and 90, which makes three. Tick 120 brings the fourth, which
    // decides.
    EXPECT_EQ(objectives().winCounter, 3);
    TickTo(120);
    EXPECT_TRUE(objectives().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(game.IsEndOfMission());
    EXPECT_EQ(world.storyEvents, 1);
    // Decided: the tick no longer counts nor checks.
    for (int k = 0; k < 200; ++k)
        objectives().Tick();
    EXPECT_EQ(objectives().checkTicks, 120);
}

TEST_F(ObjectivesGame, AReachPhaseIsWonAtTheFirstCheckWithEveryoneInTheBox)
{
    world.areas = {{"Exit_area", Vector3(1000, 0, 0), Vector3(100, 100, 50), {SFieldId{0, 1, 1}}}};
    Players({1, 2}, Vector3(1000, 0, 0));
    Enemies({10});
    world.units[2].at = Vector3(0, 0, 0);   // one still outside
    mission.missionObjective = MISSION_OBJECTIVE_REACH;
    ASSERT_TRUE(objectives().Init(false));
    // The box: at least 200 wide, 100 more on each side, 200 above and below half the height.
    EXPECT_FLOAT_EQ(objectives().detectBBoxMinX, 800.0f);
    // The size of 100 is raised to 200, half of it is 100, and the margin makes 200: x starts at
    // 1000 - 200 = 800 and y ends at 0 + 200 = 200. The height gives 50 / 2 + 200 = 225.
    EXPECT_FLOAT_EQ(objectives().detectBBoxMaxY, 200.0f);
    EXPECT_FLOAT_EQ(objectives().detectBBoxMaxZ, 225.0f);
    world.units[10].seenByHostile = false;
    world.units[1].seenByHostile = true;   // fighting goes on
    TickTo(30);
    EXPECT_FALSE(objectives().missionEnd);
    // Now inside on every axis: 1000 lies in 800 to 1200, 50 in -200 to 200, and 10 is below 225.
    world.units[2].at = Vector3(1000, 50, 10);
    TickTo(60);
    EXPECT_TRUE(objectives().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    // Reaching the area is decided at once and never starts the count of confirmations that an
    // elimination needs.
    EXPECT_EQ(objectives().winCounter, 0);
}

TEST_F(ObjectivesGame, ForcedWinEndsTheWholeMissionAlsoOnAnIntermediatePhase)
{
    Phases(3);
    // The exit is far from the player, so the phase cannot be won by position and only the
    // argument true can end it.
    world.areas = {{"Exit_area", Vector3(9000, 0, 0), Vector3(100, 100, 50), {SFieldId{0, 1, 1}}}};
    Players({1});
    Enemies({10, 11});
    mission.missionObjective = MISSION_OBJECTIVE_ELIM;
    ASSERT_TRUE(objectives().Init(false));
    // Before the last phase an elimination becomes a Reach.
    EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_REACH);
    EXPECT_FALSE(objectives().CheckMissionEnd(false));
    EXPECT_TRUE(objectives().CheckMissionEnd(true));
    EXPECT_TRUE(objectives().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(game.IsEndOfMission());
}

TEST_F(ObjectivesGame, AWonIntermediatePhaseOnlyEndsThePhase)
{
    Phases(2);
    world.areas = {{"Exit_area", Vector3(0, 0, 0), Vector3(100, 100, 50), {SFieldId{0, 1, 1}}}};
    Players({1});
    mission.missionObjective = MISSION_OBJECTIVE_ELIM;
    ASSERT_TRUE(objectives().Init(false));
    TickTo(30);
    // Two separate flags: the game's own end is set so that the phase stops, while missionEnd and
    // playerVictory stay false because another phase follows. Code that asks whether the mission
    // is won must not rely on IsEndOfMission alone.
    EXPECT_TRUE(game.IsEndOfMission());
    EXPECT_FALSE(objectives().missionEnd);
    EXPECT_FALSE(mission.playerVictory);
}

TEST_F(ObjectivesGame, ALastPhaseOfTypeProtectPlaysAsElimination)
{
    Phases(2);
    // Phases count from 0, so with two phases this is the last one.
    mission.missionPhase = 1;
    Players({1});
    mission.missionObjective = MISSION_OBJECTIVE_PROTECT;
    ASSERT_TRUE(objectives().Init(false));
    EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_ELIM);
    // The changed objective is written back to the mission too, so both agree after Init.
    EXPECT_EQ(mission.missionObjective, MISSION_OBJECTIVE_ELIM);
}

TEST_F(ObjectivesGame, OneAbleEnemySeeingNobodyCountsAsEliminated)
{
    Players({1, 2});
    Enemies({10, 11});
    world.units[11].state = 3;   // dead: dropped from the list
    ASSERT_TRUE(objectives().Init(false));
    // ForcesState gives 1 when the enemies count as eliminated, 0 while the fight goes on and 3
    // when the player's squad is out. Here the one able enemy left sees nobody.
    EXPECT_EQ(objectives().ForcesState(), 1);
    EXPECT_EQ(objectives().enemyUnitsIds, (std::vector<int32_t>{10}));
    world.units[2].seenByHostile = true;
    EXPECT_EQ(objectives().ForcesState(), 0);
    world.units[2].seenByHostile = false;
    world.units[11].state = 0;
    // The earlier call dropped unit 11 as dead, and reviving it does not bring it back, so it is
    // put on the list again by hand.
    objectives().enemyUnitsIds.push_back(11);
    EXPECT_EQ(objectives().ForcesState(), 0);   // two able enemies
    // The player's units out of action: the squad is eliminated, kept in the list.
    world.units[1].state = 2;
    world.units[2].state = 3;
    EXPECT_EQ(objectives().ForcesState(), 3);
    EXPECT_EQ(objectives().playerUnitsIds.size(), 2u);
    // A lost squad is decided at the first check, without the four confirmations of an
    // elimination.
    EXPECT_TRUE(objectives().CheckMissionEnd(false));
    EXPECT_FALSE(mission.playerVictory);
    EXPECT_TRUE(objectives().missionEnd);
}

TEST_F(ObjectivesGame, ACaptureOrRescueTargetDyingLosesTheMission)
{
    for (int objective : {MISSION_OBJECTIVE_CAPTURE, MISSION_OBJECTIVE_RESCUE}) {
        SCOPED_TRACE(objective);
        world = StandInWorld();
        // The game and the mission are shared by both passes, so the end and the phase left by the
        // first are put back before the second.
        game.SetEndOfMission(false);
        mission.missionPhase = 0;
        // Starts as true, so the false checked at the end must have been written by Init or by the
        // defeat.
        mission.playerVictory = true;
        Players({1});
        Enemies({10});
        world.units[20].state = 0;
        world.units[20].at = Vector3(5000, 0, 0);
        world.objectives = {20};
        mission.missionObjective = objective;
        ASSERT_TRUE(objectives().Init(false));
        // The target comes from the world's list of objective units. It stands 5000 away from the
        // player, so nothing but its death can end these checks.
        EXPECT_EQ(objectives().objUnitsIds, (std::vector<int32_t>{20}));
        EXPECT_FALSE(objectives().CheckMissionEnd(false));
        world.units[20].state = 3;
        EXPECT_TRUE(objectives().CheckMissionEnd(false));
        EXPECT_TRUE(objectives().missionEnd);
        EXPECT_FALSE(mission.playerVictory);
        EXPECT_TRUE(game.IsEndOfMission());
    }
}

TEST_F(ObjectivesGame, ARescueTargetReachedJoinsAndIsWonInTheBox)
{
    world.areas = {{"Entry_area", Vector3(0, 0, 0), Vector3(400, 400, 100), {SFieldId{0, 0, 0}}, "capsule_inn"}};
    Players({1}, Vector3(3000, 0, 0));
    world.units[20].at = Vector3(3100, 0, 0);
    world.objectives = {20};
    mission.missionObjective = MISSION_OBJECTIVE_RESCUE;
    ASSERT_TRUE(objectives().Init(false));
    // The player stands 100 from the target, which is near enough to reach it. The target joins in
    // this check, but at x = 3100 it is far outside the box, so the mission goes on.
    EXPECT_FALSE(objectives().CheckMissionEnd(false));
    EXPECT_TRUE(objectives().rescued);
    EXPECT_EQ(world.joined, (std::vector<int>{20}));
    // The area's 400 gives 200 + 100 = 300 on each side, so (10, 10) is inside. The player is
    // still at 3000: the target's place decides, not his.
    world.units[20].at = Vector3(10, 10, 0);
    EXPECT_TRUE(objectives().CheckMissionEnd(false));
    EXPECT_TRUE(mission.playerVictory);
}

TEST_F(ObjectivesGame, TutorialOriginTwentySixPhaseOneNeedsOneUnitInTheBox)
{
    Phases(3);
    mission.missionPhase = 1;
    mission.missionStoryOrigin = 26;
    // Both areas exist, which shows which one makes the box: the win below comes at the origin, in
    // Protect_start_area, and not at the exit.
    world.areas = {{"Exit_area", Vector3(9000, 0, 0), Vector3(100, 100, 50), {SFieldId{0, 1, 1}}},
                   {"Protect_start_area", Vector3(0, 0, 0), Vector3(100, 100, 50), {SFieldId{0, 2, 2}}}};
    Players({1, 2, 3}, Vector3(5000, 0, 0));
    Enemies({10});
    world.units[1].seenByHostile = true;
    ASSERT_TRUE(objectives().Init(false));
    EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_REACH);
    EXPECT_FALSE(objectives().CheckMissionEnd(false));
    // Units 1 and 2 stay at 5000 and unit 1 is still seen by an enemy. One unit inside is enough
    // here, where an ordinary reach phase waits for everyone.
    world.units[3].at = Vector3(0, 0, 0);
    EXPECT_TRUE(objectives().CheckMissionEnd(false));
    EXPECT_TRUE(game.IsEndOfMission());   // the phase is done; the mission goes on
    EXPECT_FALSE(objectives().missionEnd);
}

TEST_F(ObjectivesGame, AReachOrProtectWithoutItsAreaPlaysAsElimination)
{
    for (int objective : {MISSION_OBJECTIVE_REACH, MISSION_OBJECTIVE_PROTECT}) {
        SCOPED_TRACE(objective);
        // A fresh world has no areas at all, so neither objective finds the one it needs.
        world = StandInWorld();
        Players({1});
        mission.missionObjective = objective;
        ASSERT_TRUE(objectives().Init(false));
        EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_ELIM);
        EXPECT_FALSE(objectives().IsInsideDetectionBox(Vector3(0, 0, 0)));   // empty box
        // 120 ticks are four checks: the replaced objective is confirmed like any other
        // elimination.
        TickTo(120);
        EXPECT_TRUE(objectives().missionEnd);
        EXPECT_TRUE(mission.playerVictory);
    }
}

TEST_F(ObjectivesGame, AKillTargetStandsOnTheFarthestDrawnFieldOrThePhaseIsAnElimination)
{
    Players({1}, Vector3(0, 0, 0));
    Enemies({10});
    // By GetFieldPosition these lie at (50, 50), (2000, 0), (150, 150) and (100, 0). The farthest
    // from the player at the origin is drawn second, so taking simply the first or the last draw
    // would fail.
    world.passableFields = {SFieldId{0, 1, 1}, SFieldId{0, 40, 0}, SFieldId{0, 3, 3}, SFieldId{0, 2, 0}};
    mission.missionObjective = MISSION_OBJECTIVE_KILL;
    ASSERT_TRUE(objectives().Init(false));
    ASSERT_EQ(world.spawnedOn.size(), 1u);
    EXPECT_EQ(world.spawnedOn[0], (SFieldId{0, 40, 0}));
    EXPECT_EQ(world.masks[0], 0x10000u);
    EXPECT_EQ(objectives().objUnitsIds, (std::vector<int32_t>{77}));
    EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_KILL);

    // No unit could be made: never a null target nor an instant win.
    world.spawnWorks = false;
    ASSERT_TRUE(objectives().Init(false));
    EXPECT_TRUE(objectives().objUnitsIds.empty());
    EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_ELIM);
    // The other way to end without a target: no field can be drawn at all. It falls back just as a
    // failed spawn does.
    world.passableFields.clear();
    ASSERT_TRUE(objectives().Init(false));
    EXPECT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_ELIM);
    objectives().CheckMissionEnd(false);
    EXPECT_FALSE(objectives().missionEnd);   // an elimination, confirmed over four checks
    // Enemy 10 is the only one and sees nobody, so the check already counts towards a win, but it
    // is only the first of four.
    EXPECT_EQ(objectives().winCounter, 1);
}

TEST_F(ObjectivesGame, DefeatNeverSetsAPhaseBelowZeroAndAConfirmedDefeatStaysLost)
{
    Players({1});
    ASSERT_TRUE(objectives().Init(false));
    objectives().DeclareDefeat();   // no template: no phases
    EXPECT_EQ(mission.missionPhase, 0);
    Phases(3);
    objectives().DeclareDefeat();
    // A defeat moves the mission to its last phase, 3 - 1 = 2. Without phases the same sum would
    // give -1, which is held at 0.
    EXPECT_EQ(mission.missionPhase, 2);
    objectives().ConfirmEnd();
    EXPECT_FALSE(mission.playerVictory);
    EXPECT_TRUE(game.IsEndOfMission());
}

TEST_F(ObjectivesGame, SavedObjectiveUnitsThatNoLongerResolveNameNoUnit)
{
    Players({1});
    world.units[20].stratId = 500;
    mission.missionObjective = MISSION_OBJECTIVE_AID;
    world.objectives = {20};
    // Saved ids are strategic ones. Init(true) turns them into tactical ids: 500 belongs to unit
    // 20, while 501 and the leader's 502 match nobody.
    objectives().objUnitsIds = {500, 501};
    objectives().leaderUnit = 502;
    ASSERT_TRUE(objectives().Init(true));
    EXPECT_EQ(objectives().objUnitsIds, (std::vector<int32_t>{20}));   // the squad manager's again
    // A unit whose tactical id happens to be a saved strategic id is not taken for it.
    world.units[501].stratId = 9999;
    mission.missionObjective = MISSION_OBJECTIVE_RESCUE;
    objectives().objUnitsIds = {500, 501};
    ASSERT_TRUE(objectives().Init(true));
    EXPECT_EQ(objectives().objUnitsIds, (std::vector<int32_t>{20}));
    // An unresolved leader becomes -1 and does not keep the old strategic id, which could
    // otherwise be read as a unit.
    EXPECT_EQ(objectives().leaderUnit, -1);
}

TEST_F(ObjectivesGame, TheLostUnitsTextListsThoseOutsideTheBox)
{
    world.areas = {{"Exit_area", Vector3(0, 0, 0), Vector3(100, 100, 50), {SFieldId{0, 1, 1}}}};
    Players({1, 2, 3});
    Enemies({10});
    mission.missionObjective = MISSION_OBJECTIVE_REACH;
    ASSERT_TRUE(objectives().Init(false));
    olk::CAString text;
    EXPECT_EQ(objectives().ListLostUnits(text, false), 0);
    // The text starts with one break even when nobody is listed, so an empty list is told by the
    // returned 0 and not by an empty text.
    EXPECT_STREQ(text.c_str(), "<br>");
    world.units[2].at = Vector3(900, 0, 0);
    world.units[3].at = Vector3(900, 0, 0);
    world.units[3].state = 3;   // the dead are not listed
    EXPECT_EQ(objectives().ListLostUnits(text, false), 1);
    // Each listed unit adds a break and its name after the opening one.
    EXPECT_STREQ(text.c_str(), "<br><br>Soldier2");
    EXPECT_EQ(objectives().CountPlayerUnitsInBox(nullptr), 1);
    objectives().MarkPlayersOut();
    // These are strategic ids, and the dead unit 3 is among them although the text leaves it out.
    EXPECT_EQ(objectives().GetExcludedUnits(), (std::vector<int32_t>{1002, 1003}));
    // The capsule area of a mission without a deployment: nothing is written.
    text = "kept";
    EXPECT_EQ(objectives().ListLostUnits(text, true), 0);
    EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(ObjectivesGame, EntryAreasByObjective)
{
    // Only the first area has fields. The expected indices 1 and 2 show that the choice goes by
    // name and does not ask for fields.
    world.areas = {{"Entry_area", {}, {}, {SFieldId{0, 0, 0}}, ""},
                   {"Recover_area", {}, {}, {}},
                   {"Protect_start_area", {}, {}, {}},
                   {"Exit_area", {}, {}, {}}};
    const std::pair<int, int> cases[] = {{MISSION_OBJECTIVE_ELIM, 0},    {MISSION_OBJECTIVE_RESCUE, 1},
                                         {MISSION_OBJECTIVE_PROTECT, 2}, {MISSION_OBJECTIVE_BASE, -1},
                                         {MISSION_OBJECTIVE_REACH, 0}};
    for (const auto& [objective, area] : cases) {
        // Set directly, without Init, which could replace an objective whose area does not suit
        // it.
        objectives().missionObjective = objective;
        EXPECT_EQ(objectives().GetEntryArea(false), area) << objective;
    }
    objectives().missionObjective = MISSION_OBJECTIVE_RESCUE;
    // The argument true asks for the capsule's entry, so a rescue no longer gets its Recover_area.
    EXPECT_EQ(objectives().GetEntryArea(true), 0);
}

TEST_F(ObjectivesGame, MarkersTurnFiftyDegreesASecondInWholeDegrees)
{
    SceneNode node;
    Matrix4 at = MATRIX4_IDENTITY;
    at.SetTranslation(Vector3(1, 2, 3));
    node.SetLocalMatrix(&at);
    // The list holds a bare pointer to a node local to this test. It is emptied at the end because
    // the game outlives the test body.
    objectives().markers = {&node};
    auto angle = [&node] {
        const Matrix4& m = *node.GetLocalMatrix();
        return std::atan2(m[1], m[0]) * 180.0 / 3.14159265358979;
    };
    objectives().UpdateMarkers(1000);
    EXPECT_NEAR(angle(), 50.0, 1e-3);
    objectives().UpdateMarkers(30);   // 1.5 degrees: one whole degree
    EXPECT_NEAR(angle(), 51.0, 1e-3);
    // The fraction is dropped, not saved: had the 0.5 from the step before been carried over, 0.5
    // + 0.95 = 1.45 would have turned the marker one degree more.
    objectives().UpdateMarkers(19);   // 0.95: none
    EXPECT_NEAR(angle(), 51.0, 1e-3);
    // The marker turns about its own place.
    EXPECT_FLOAT_EQ((*node.GetLocalMatrix())[12], 1.0f);
    EXPECT_FLOAT_EQ((*node.GetLocalMatrix())[14], 3.0f);
    objectives().markers.clear();
}

TEST_F(ObjectivesGame, ALostMissionKillsThePlayersUnfitUnitsBeforeCountingTheDead)
{
    Players({1, 2, 3});
    Enemies({10, 11, 12});
    world.units[2].state = 2;    // out of action
    world.units[10].state = 3;   // a dead enemy of kind 4
    world.units[12].state = 0;   // a living enemy of kind 5
    // Kinds pick the column of a side's tally, the squad's first number picks the row. Dead enemy
    // 10 of kind 4 thus counts in sideTallies[2][4].
    world.kinds = {{1, 0}, {2, 0}, {3, 1}, {10, 4}, {11, 20}, {12, 5}};
    world.units[11].state = 3;   // kind 20: not counted
    world.squads = {{0, {1, 2, 3}}, {2, {10, 11, 12}}};
    mission.missionObjective = MISSION_OBJECTIVE_ELIM;
    ASSERT_TRUE(objectives().Init(false));
    objectives().DeclareDefeat();
    objectives().FinishStatistics();
    // Only unit 2 is killed: units 1 and 3 are able. The kill has to come before the count, or the
    // tally for kind 0 below would stay at 0.
    EXPECT_EQ(world.killed, (std::vector<int>{2}));
    // Rows are reached by side number, so there are three although no squad belongs to side 1.
    ASSERT_EQ(mission.sideTallies.size(), 3u);
    EXPECT_EQ(mission.sideTallies[0][0], 1);   // the soldier killed at the end counts
    EXPECT_EQ(mission.sideTallies[0][1], 0);
    EXPECT_EQ(mission.sideTallies[2][4], 1);
    EXPECT_TRUE(mission.liveCapture);

    // A won mission kills nobody.
    world.killed.clear();
    // Unit 2 is dead since the first half, so unit 3 is given a state above 0 before the
    // casualties are reported again, this time as a win.
    world.units[3].state = 1;
    mission.playerVictory = true;
    objectives().ReportCasualties();
    EXPECT_TRUE(world.killed.empty());
}

TEST_F(ObjectivesGame, TheCapsuleEntryAreaIsTheCapsuleInnOrElseTheLastEntryArea)
{
    EXPECT_EQ(game.FindCapsuleEntryArea(), 0);   // no "Entry_area" at all
    // Index 1 has the right component but the wrong name, and index 2 has no fields, so neither
    // counts. With no capsule_inn left, the last usable "Entry_area" is taken: 3, not 0.
    world.areas = {{"Entry_area", {}, {}, {SFieldId{0, 0, 0}}, "hall"},
                   {"Exit_area", {}, {}, {SFieldId{0, 0, 0}}, "capsule_inn"},
                   {"Entry_area", {}, {}, {}, "capsule_inn"},   // no fields
                   {"Entry_area", {}, {}, {SFieldId{0, 1, 0}}, "yard"}};
    EXPECT_EQ(game.FindCapsuleEntryArea(), 3);
    world.areas.push_back({"Entry_area", {}, {}, {SFieldId{0, 2, 0}}, "capsule_inn"});
    world.areas.push_back({"Entry_area", {}, {}, {SFieldId{0, 3, 0}}, "capsule_inn"});
    // Indices 4 and 5 both fit and the first one wins, whereas the fallback takes the last.
    EXPECT_EQ(game.FindCapsuleEntryArea(), 4);
}

// A destroy objective keeps only the targets that are destructible (kind 8) among those the map
// names; with the story's own targets only those get their hit points.
TEST_F(ObjectivesGame, ADestroyObjectiveKeepsOnlyTheDestructibleTargets)
{
    Players({1});
    Enemies({10});
    world.targetsFound = {4, 5, 6, 7};
    // Only targets 4 and 6 have kind 8. Kind 7's neighbour values are avoided: 5 has kind 3 and 7
    // has kind 0.
    world.targetKinds = {{4, 8}, {5, 3}, {6, 8}, {7, 0}};
    mission.missionObjective = MISSION_OBJECTIVE_DESTROY;
    mission.missionStoryOrigin = 30;   // the story's destroy phase
    mission.missionPhase = 1;
    ASSERT_TRUE(objectives().Init(false));
    ASSERT_EQ(objectives().missionObjective, MISSION_OBJECTIVE_DESTROY);
    EXPECT_EQ(objectives().destroyTargets, (std::vector<int>{4, 6}));
    // The whole map is compared, so it also shows that targets 5 and 7 were given no hit points at
    // all.
    EXPECT_EQ(world.targetHitPoints, (std::map<int, int>{{4, 3000}, {6, 3000}}));
}
