// The squad AI: alert levels, call-outs, the combat decisions, the patrol's choice of nodes and the
// members' unit AI walking a patrol from node to node.

#include "tests/game/units/SquadTestSupport.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace squadtest;

class SquadBrain : public SquadWorld
{
protected:
    // A squad of n soldiers of the side placed on the floor, from field (1, 1) along x.
    CTactSquad& Placed(const char* name, int side, int n, int floor, bool armed = false)
    {
        CTactSquad& s = SpawnedSquad(name, side, n, armed);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(s.GetUnit(i)->Place(Field(floor, 1 + 2 * (i % 4), 1 + 2 * (i / 4)), 2)) << i;
        return s;
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            tick += 1;
            units->SetStandaloneTick(tick);
            squads->ThinkAll();
            units->Tick();
        }
    }
    int32_t tick = 1000;
};

TEST_F(SquadBrain, NodeRecordsScoreTheTimeSinceAVisitAndQuarterItForEverySquadHeadingThere)
{
    CTactSquad& mine = SpawnedSquad("Mine", 2, 1);
    units->SetStandaloneTick(0);
    SNI fresh(Node(1), &mine);
    EXPECT_EQ(fresh.GetScore(), 1000) << "never visited, at tick 0";

    units->SetStandaloneTick(800);
    const struct
    {
        int32_t v, f, s;
        int score;
    } cases[] = {
        {500, -1000, -1000, 300},
        {500, 600, -1000, 400},    // a later failure counts double
        {500, -1000, 700, 200},    // (300 + 100) / 2
        {500, 600, 700, 250},      // (400 + 100) / 2
        {500, 500, 500, 300},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX},   // a saved extreme is kept to 32 bits
        {INT32_MAX, INT32_MIN, INT32_MIN, 800 - INT32_MAX},
    };
    for (const auto& c : cases) {
        SNI record(Node(1), &mine);
        record.lastVisited = c.v;
        record.lastFailedToVisit = c.f;
        record.lastSteppedOn = c.s;
        EXPECT_EQ(record.GetScore(), c.score) << c.v << " " << c.f << " " << c.s;
    }
    SNI marked(Node(1), &mine);
    marked.MarkVisited();
    units->SetStandaloneTick(900);
    marked.MarkFailedToVisit();
    EXPECT_EQ(marked.lastVisited, 800);
    EXPECT_EQ(marked.lastFailedToVisit, 900);
    EXPECT_EQ(marked.lastSteppedOn, -1000);

    // Two other squads of the side at the node or heading there quarter the score twice; a squad
    // of another side and one heading elsewhere do not.
    CTactSquad& at = SpawnedSquad("At", 2, 1);
    CTactSquad& heading = SpawnedSquad("Heading", 2, 1);
    CTactSquad& elsewhere = SpawnedSquad("Elsewhere", 2, 1);
    CTactSquad& foe = SpawnedSquad("Foe", 0, 1);
    at.GetAI().ActNode = Node(1);
    heading.GetAI().task.targetNode = Node(1);
    elsewhere.GetAI().task.targetNode = Node(2);
    foe.GetAI().ActNode = Node(1);
    mine.GetAI().ActNode = Node(1);
    units->SetStandaloneTick(0);
    EXPECT_EQ(fresh.GetScore(), 62) << "1000 / 4 / 4";
    EXPECT_EQ(SNI(Node(2), &mine).GetScore(), 250);
}

TEST_F(SquadBrain, OnlyTheBestCandidatesMayAdvance)
{
    const float values[4] = {0.9f, 0.6f, 0.3f, -1.0f};
    const bool expected[4] = {true, true, false, false};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(SquadAI::MayAdvance(values[j], j, 4), expected[j]) << j;
    EXPECT_FALSE(SquadAI::MayAdvance(0.94f, 0, 1));
    EXPECT_TRUE(SquadAI::MayAdvance(0.95f, 0, 1));
    EXPECT_FLOAT_EQ(SquadAI::ClassFactor(6), 5.0f);
    EXPECT_FLOAT_EQ(SquadAI::ClassFactor(1), 1.0f);
}

TEST_F(SquadBrain, AlertRisesOnSightFallsWhenLostAndCalmsAfter900Ticks)
{
    units->MakeHostileToAll(2);
    CTactSquad& foe = Placed("Foe", 2, 2, 1);
    CTactSquad& player = Placed("GameSide 0", 0, 1, 3);
    const int target = player.GetUnitId(0);
    SquadAI& ai = foe.GetAI();
    Ticks(1);
    EXPECT_EQ(ai.AlertLevel, 0);

    seen.seen.insert({foe.index, target});
    Ticks(1);
    EXPECT_EQ(ai.AlertLevel, 3);
    EXPECT_EQ(ai.AlertLevelChangeTime, tick);
    EXPECT_EQ(ai.EnemiesSeen().size(), 1u);
    // One member calls the new enemy out: situation 5 (unalarmed) with certainty.
    int spotted = 0;
    for (int i = 0; i < 2; ++i)
        for (const CUnitAI::SExclamation& e : foe.GetUnit(i)->AI->exclaimed)
            spotted += e.situation == 5 && e.probability == 1.0f;
    EXPECT_EQ(spotted, 1);

    seen.seen.clear();
    seen.last[{foe.index, target}] = tick;
    Ticks(SquadAI::NOTICE_TICKS);   // still noticed for 150 ticks after the last sighting
    EXPECT_EQ(ai.AlertLevel, 3);
    Ticks(1);
    EXPECT_EQ(ai.AlertLevel, 2);
    EXPECT_EQ(ai.task.type, STT_NONE);
    EXPECT_EQ(ai.task.wait, 30);

    const int32_t changed = ai.AlertLevelChangeTime;
    while (tick < changed + 900)
        Ticks(1);
    EXPECT_EQ(ai.AlertLevel, 2);
    Ticks(1);
    EXPECT_EQ(ai.AlertLevel, 1);
}

TEST_F(SquadBrain, RaiseAlertOnlyLiftsCalmSquads)
{
    CTactSquad& s = Placed("Foe", 2, 1, 1);
    units->SetStandaloneTick(500);
    s.GetAI().RaiseAlert();
    EXPECT_EQ(s.GetAI().AlertLevel, 2);
    EXPECT_EQ(s.GetAI().AlertLevelChangeTime, 500);
    s.GetAI().AlertLevel = 3;
    s.GetAI().RaiseAlert();
    EXPECT_EQ(s.GetAI().AlertLevel, 3);
}

TEST_F(SquadBrain, ASquadOfOneNeverCallsOut)
{
    units->MakeHostileToAll(2);
    CTactSquad& foe = Placed("Foe", 2, 1, 1, true);
    CTactSquad& player = Placed("GameSide 0", 0, 2, 3);
    seen.seen.insert({foe.index, player.GetUnitId(0)});
    Ticks(300);
    seen.seen.clear();
    Ticks(400);
    EXPECT_EQ(foe.GetAI().callOuts, 0);
}

TEST_F(SquadBrain, WinRatioWeighsHealthAndSides)
{
    units->MakeHostileToAll(2);
    CTactSquad& foe = Placed("Foe", 2, 1, 1);
    CTactSquad& player = Placed("GameSide 0", 0, 4, 3);
    for (int i = 0; i < 4; ++i)
        seen.seen.insert({foe.index, player.GetUnitId(i)});
    Ticks(1);
    foe.GetAI().ComputeWinRatio();
    // (1 + 0.5) / (4 + 0.5)
    EXPECT_NEAR(foe.GetAI().WinRatio, 1.5f / 4.5f, 1e-5);
}

TEST_F(SquadBrain, ALosingSquadRetreatsWhenTheDrawAllowsIt)
{
    units->MakeHostileToAll(2);
    CTactSquad& foe = Placed("Foe", 2, 2, 1);
    CTactSquad& player = Placed("GameSide 0", 0, 7, 3);
    for (int i = 0; i < 7; ++i)
        seen.seen.insert({foe.index, player.GetUnitId(i)});
    // A ratio of 0.2: 200 x 0.2 = 40, so a draw of 40 or more retreats.
    int retreats = 0, stays = 0;
    for (int round = 0; round < 40; ++round) {
        foe.GetAI().Retreating = false;
        foe.GetAI().AlertLevel = 3;
        foe.GetAI().combatCountdown = 0;
        const int32_t state = random.GetState();
        Ticks(1);
        CRandomGenerator replay(state);
        (void)replay;
        (foe.GetAI().Retreating ? retreats : stays) += 1;
    }
    EXPECT_GT(retreats, 0);
    EXPECT_GT(stays, 0);
    for (int i = 0; i < 2; ++i) {
        if (foe.GetAI().Retreating) {
            EXPECT_EQ(foe.GetAI().UnitTask(foe.GetUnitId(i)).type, SUT_WITHDRAW);
        }
    }
}

TEST_F(SquadBrain, ADeadEndSendsOnlyPartOfAPatrol)
{
    // Node 4 (the last floor) has only node 3 as neighbour: from node 3 towards it is a dead end.
    CTactSquad& s = Placed("Patrol0", 2, 10, 3);
    SquadAI& ai = s.GetAI();
    ai.SetRolePatrol(nullptr);
    squads->ThinkAll();
    ai.ActNode = Node(3);
    for (int round = 0; round < 30; ++round) {
        // Node 4 is the long unvisited one; node 2 was just seen.
        for (SNI& info : ai.NodeInfos)
            info.lastVisited = info.node == Node(4) ? -1000 : tick;
        ASSERT_TRUE(ai.ChooseNextNode());
        if (ai.NodeToGo != Node(4))
            continue;
        EXPECT_GE(ai.activeCount, 3);
        EXPECT_LE(ai.activeCount, 8);
    }
}

TEST_F(SquadBrain, APatrolWalksFromNodeToNode)
{
    CTactSquad& s = Placed("Patrol0", 2, 2, 1);
    s.GetAI().SetRolePatrol(nullptr);
    Ticks(1);
    ASSERT_EQ(s.GetAI().ActNode, Node(1));
    std::set<CNavNode*> visited = {Node(1)};
    for (int i = 0; i < 30 * 30; ++i) {   // thirty seconds of thirty ticks
        Ticks(1);
        visited.insert(s.GetAI().ActNode);
    }
    EXPECT_GE(visited.size(), 2u);
    // Both members walked the whole way on the map.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(s.GetUnit(i)->IsPlaced());
}

TEST_F(SquadBrain, MeetingTheEnemyAnArmedSquadGoesToCombatAndFires)
{
    units->MakeHostileToAll(2);
    CTactSquad& foe = Placed("Patrol0", 2, 2, 1, true);
    CTactSquad& player = Placed("GameSide 0", 0, 1, 2);
    foe.GetAI().SetRolePatrol(nullptr);
    Ticks(2);
    seen.seen.insert({foe.index, player.GetUnitId(0)});
    // The foes see the player's soldier in their units' tables too: they shoot only at what is seen.
    CTactUnit* soldier = player.GetUnit(0);
    ASSERT_NE(soldier, nullptr);
    soldier->visibility.ResetTables();
    for (int i = 0; i < 2; ++i)
        soldier->visibility.RevealTo(*foe.GetUnit(i));
    Ticks(1);
    EXPECT_EQ(foe.GetAI().AlertLevel, 3);
    EXPECT_EQ(foe.GetAI().task.type, STT_COMBAT);
    // Both members can fight, and within ten seconds both have planned shots at the one enemy they
    // see (from where they stand or from a firing field they walked to).
    bool fired[2] = {false, false};
    for (int t = 0; t < 300 && !(fired[0] && fired[1]); ++t) {
        for (int i = 0; i < 2; ++i) {
            const CUnitAI& unitAI = *foe.GetUnit(i)->AI;
            EXPECT_TRUE(unitAI.combatAvailable) << i;
            EXPECT_TRUE(unitAI.squadTask.type == SUT_FIGHT || unitAI.squadTask.type == SUT_ATTACK) << i;
            const CAtomicPlanQueue& plan = foe.GetUnit(i)->GetPlan();
            for (int k = plan.Begin(); k <= plan.Last(); ++k) {
                const int action = plan.At(k)->action;
                fired[i] |= action == PA_AIM || action == PA_USE_BEGIN || action == PA_USE || action == PA_RAISE_WEAPON;
            }
        }
        Ticks(1);
    }
    EXPECT_TRUE(fired[0]);
    EXPECT_TRUE(fired[1]);
}

TEST_F(SquadBrain, ASavedVisitListOfAnotherLengthIsRebuiltWithTheEntriesThatFit)
{
    CTactSquad& s = Placed("Patrol0", 2, 1, 1);
    SquadAI& ai = s.GetAI();
    ai.NodeInfos.resize(2);
    ai.NodeInfos[0].lastVisited = 11;
    ai.NodeInfos[1].lastVisited = 22;
    ai.PrepareSave();
    ai.ResolveAfterLoad();
    ASSERT_EQ(ai.NodeInfos.size(), graph.GetNodes().size());
    EXPECT_EQ(ai.NodeInfos[0].lastVisited, 11);
    EXPECT_EQ(ai.NodeInfos[1].lastVisited, 22);
    EXPECT_EQ(ai.NodeInfos[4].lastVisited, -1000);
    for (size_t i = 0; i < ai.NodeInfos.size(); ++i)
        EXPECT_EQ(ai.NodeInfos[i].node, graph.GetNodes()[i]);
}

// Node, passage and unit ids of a saved squad AI that name nothing of the mission (a damaged save)
// give none, each reported; the ids that name something are taken.
TEST_F(SquadBrain, SavedIdsThatNameNothingGiveNoneWithAReport)
{
    CTactSquad& s = Placed("Patrol0", 2, 1, 1);
    SquadAI& ai = s.GetAI();
    ai.ActNode = Node(1);
    ai.task.targetNode = Node(2);
    ai.task.targetPassage = graph.GetPassages().at(0);
    ai.AssignedUnit = s.GetUnit(0);
    std::string text =
        mdstest::WriteText([&](CMDSStream* stream) { EXPECT_EQ(ai.LoadSave(14, stream, "AI", lsmState), 0); });
    const auto replace = [&](const std::string& key, int value) {
        const size_t at = text.find("  " + key + " INT ");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find("\r\n", at);
        text.replace(at, end - at, "  " + key + " INT " + std::to_string(value));
    };
    replace("ActNode", 9999);
    replace("ST_TargetPassage", 9999);
    replace("AssignedUnit", 9999);
    replace("NodeToGo", -5);

    ReportCatcher reports;
    mdstest::Reading in(text, true);
    ASSERT_EQ(ai.LoadSave(13, &in.stream, "AI", lsmState), 0);
    ai.ResolveAfterLoad();
    EXPECT_EQ(ai.ActNode, nullptr);
    EXPECT_EQ(ai.task.targetPassage, nullptr);
    EXPECT_EQ(ai.AssignedUnit, nullptr);
    EXPECT_EQ(ai.NodeToGo, nullptr);
    EXPECT_EQ(ai.task.targetNode, Node(2));
    for (const char* key : {"ActNode 9999", "ST_TargetPassage 9999", "AssignedUnit 9999", "NodeToGo -5"})
        EXPECT_TRUE(reports.Saw(key)) << key;
    EXPECT_FALSE(reports.Saw("ST_TargetNode"));
}
