// The squad manager: AI squads made from the mission's lists with the shared generator, side
// relations, spawning from definitions, placement, moving units between squads, the enemy choice
// and the saved form with its repairs.

#include "game/configdb/tables/MissionRecords.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "tests/game/units/SquadTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <string>

using namespace squadtest;

namespace {

// Comparing this list pins both the names and the order in which the squads were made, since it
// follows squadList.
std::vector<std::string> Names(const CSquadMng& m)
{
    std::vector<std::string> out;
    for (const auto& s : m.squadList)
        out.push_back(s->debugName.c_str());
    return out;
}

// Counts the definitions, not the spawned ids, because the test that uses it never calls SpawnAll.
std::vector<int> Sizes(const CSquadMng& m)
{
    std::vector<int> out;
    for (const auto& s : m.squadList)
        out.push_back(int(s->unitDefinitions.size()));
    return out;
}

} // namespace

// Gives the tests a suite name; their state comes from SquadWorld, whose SetUp and TearDown run
// anew around each test.
class Squads : public SquadWorld
{
};

TEST_F(Squads, TheHandBuiltGraphHasFiveNodesUnderAGeneralRoot)
{
    ASSERT_NE(graph.GetRoot(), nullptr);
    ASSERT_EQ(graph.GetNodes().size(), 5u);
    EXPECT_EQ(graph.GetRoot()->logicalType, 1);
    // Types 6 and 8 occur once each in CHILD_TYPES, so a count of 1 shows that the logInfo given
    // to the node pieces in SetUp reached the navigation graph.
    EXPECT_EQ(graph.CountNavNodes(graph.GetRoot(), 6), 1);
    EXPECT_EQ(graph.CountNavNodes(graph.GetRoot(), 8), 1);
    EXPECT_FALSE(graph.GetPassages().empty());
}

TEST_F(Squads, AISquadsAreMadeFromTheMissionListsByTheTable)
{
    struct Entry
    {
        int aiType;
        int mask;
    };
    struct Case
    {
        const char* what;
        int side;
        // Above 1, the mission gets a template with this many phases; at 1 it runs with no
        // template at all.
        int phases;
        int missionPhase;
        std::vector<Entry> entries;
        std::vector<std::string> names;
        std::vector<int> sizes;
    };
    // The sizes add up to the entries: ten split as 4 + 3 + 3 and seven as 4 + 3, the odd one
    // going to the first squad. The number in a name counts across kinds, so Garrison2 follows
    // Patrol1. For ten entries side 1 gets a third patrol where side 2 gets a garrison. Entries of
    // type 11 stay one to a squad, and in the first case the mask keeps all three entries out of
    // phase 0.
    const std::vector<Case> cases = {
        {"mask 2 in phase 0 of three", 2, 3, 0, {{0, 2}, {0, 2}, {0, 2}}, {}, {}},
        {"three beasts", 2, 1, 0, {{11, 0}, {11, 0}, {11, 0}}, {"Beast0", "Beast1", "Beast2"}, {1, 1, 1}},
        {"ten on side 2", 2, 1, 0, std::vector<Entry>(10, {0, 0}), {"Patrol0", "Patrol1", "Garrison2"}, {4, 3, 3}},
        {"ten on side 1", 1, 1, 0, std::vector<Entry>(10, {0, 0}), {"Patrol0", "Patrol1", "Patrol2"}, {4, 3, 3}},
        {"seven", 2, 1, 0, std::vector<Entry>(7, {0, 0}), {"Patrol0", "Garrison1"}, {4, 3}},
    };
    CMissionTemplateRecord templ;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case compares the whole list, so the squads of the case before must go first; the
        // expected numbering starts again at 0.
        squads->DeleteAll();
        templ.phases = c.phases;
        mission.SetTemplate(c.phases > 1 ? &templ : nullptr);
        mission.missionPhase = c.missionPhase;
        std::vector<SAISquadInfo> list;
        for (const Entry& e : c.entries) {
            SAISquadInfo info;
            info.unitTypeStringId = "Grunt";
            info.aiType = e.aiType;
            info.missionPhase = e.mask;
            list.push_back(info);
        }
        // Nodes not allowed: no snipers; no entries of types 3 and 12: no guards.
        squads->CreateAISquads(list, c.missionPhase, c.side, 1, false, false);
        EXPECT_EQ(Names(*squads), c.names);
        EXPECT_EQ(Sizes(*squads), c.sizes);
        for (const auto& s : squads->squadList) {
            EXPECT_EQ(s->side, c.side);
            EXPECT_TRUE(s->aiControlled);
            for (const SUnitDefinition& d : s->unitDefinitions) {
                EXPECT_EQ(d.kind, SUnitDefinition::KIND_UNIT_TYPE);
                EXPECT_EQ(d.unitTypeName, "Grunt");
                EXPECT_EQ(d.gamePhase, 1);
            }
        }
    }
    // The mission belongs to the fixture while templ is local to this test, so the pointer is
    // cleared before templ goes out of scope.
    mission.SetTemplate(nullptr);
}

TEST_F(Squads, WithoutANavigationGraphNoAISquadIsMade)
{
    squads->SetNavGraph(nullptr);
    // The list holds five entries, so an empty result comes from the cleared graph and not from a
    // lack of soldiers.
    std::vector<SAISquadInfo> list(5);
    squads->CreateAISquads(list, 0, 2, 1, true, false);
    EXPECT_TRUE(squads->squadList.empty());
}

TEST_F(Squads, BeastsRoamTheGeneralRootAndPatrolsAreAroundIt)
{
    // Only the first entry becomes type 11. It forms squad 0 alone, and the other three, left at
    // their defaults, share squad 1, which gives the count of two.
    std::vector<SAISquadInfo> list(4);
    list[0].aiType = 11;
    squads->CreateAISquads(list, 0, 2, 1, false, false);
    ASSERT_EQ(squads->GetSquadCount(), 2);
    const CTactSquad& beast = *squads->GetSquad(0);
    EXPECT_EQ(beast.GetAI().Role, SR_ROAM);
    EXPECT_EQ(beast.GetAI().AssignedNode, graph.GetRoot());
    EXPECT_EQ(beast.placementKind, SP_AROUND_NODE);
    EXPECT_FALSE(beast.placementWithSubNodes);
}

TEST_F(Squads, CreateSquadsSetsTheSideRelations)
{
    // With cooperation on, sides 2 and 3 are expected at relation 0 to each other, checked in both
    // directions below, while both stay at 2 towards sides 0, 1, 4 and 6.
    mission.powerBalance.enemyCooperate = true;
    mission.missionObjective = 5;
    squads->CreateSquads();
    // Relation 0 is the allied value and 2 the hostile one, as the enemy choice test further down
    // shows. Side 5 is allied with sides 0 and 1 but stands at 1, neither of the two, towards
    // sides 2 and 3.
    EXPECT_EQ(units->GetRelation(0, 1), 0);
    EXPECT_EQ(units->GetRelation(0, 5), 0);
    EXPECT_EQ(units->GetRelation(1, 5), 0);
    for (int other : {0, 1, 4, 6}) {
        EXPECT_EQ(units->GetRelation(2, other), 2) << other;
        EXPECT_EQ(units->GetRelation(3, other), 2) << other;
    }
    EXPECT_EQ(units->GetRelation(2, 3), 0);
    EXPECT_EQ(units->GetRelation(3, 2), 0);
    EXPECT_EQ(units->GetRelation(2, 5), 1);
    EXPECT_EQ(units->GetRelation(5, 3), 1);
}

TEST_F(Squads, ObjectiveUnitsOfARescueMissionAreCiviliansOfSide5InTheStartArea)
{
    mission.missionObjective = 5;
    mission.aiSquadsInfo.gamePhase = 2;
    // Only the first of the two entries gets a type name. The second keeps its defaults and still
    // yields a definition, hence the two definitions expected below.
    mission.aiSquadsInfo.specialSquad.resize(2);
    mission.aiSquadsInfo.specialSquad[0].unitTypeStringId = "Hostage";
    // The second area is the one the objective units must use; the player's squad takes the first,
    // as the AddStratUnit test shows. Two different numbers make a mix-up visible.
    squads->SetStartAreas(3, 4);
    squads->CreateSquads();
    ASSERT_EQ(squads->GetSquadCount(), 1);
    const CTactSquad& s = *squads->GetSquad(0);
    EXPECT_EQ(s.debugName, "ObjectiveUnits");
    EXPECT_EQ(s.side, 5);
    EXPECT_TRUE(s.civilists);
    EXPECT_FALSE(s.playerControlled);
    EXPECT_EQ(s.placementKind, SP_IN_AREA);
    EXPECT_EQ(s.placementArea, 4);
    ASSERT_EQ(s.unitDefinitions.size(), 2u);
    EXPECT_EQ(s.unitDefinitions[0].unitTypeName, "Hostage");
    EXPECT_EQ(s.unitDefinitions[0].gamePhase, 2);
}

TEST_F(Squads, TheUnitManagerTakesSidesAndControlFromTheSquads)
{
    // SpawnedSquad passes false for both flags of SetSide, yet the units of side 0 end up player
    // controlled and those of side 2 AI controlled, so control follows from the side.
    CTactSquad& player = SpawnedSquad("GameSide 0", 0, 2);
    CTactSquad& enemy = SpawnedSquad("Foe", 2, 1);
    ASSERT_EQ(player.GetUnitCount(), 2);
    CTactUnit* p = player.GetUnit(1);
    CTactUnit* e = enemy.GetUnit(0);
    ASSERT_TRUE(p && e);
    EXPECT_EQ(p->actSquad, 0);
    EXPECT_EQ(p->origSquad, 0);
    EXPECT_EQ(p->GetSide(), 0);
    EXPECT_TRUE(p->IsPlayerControlled());
    // SpawnedSquad numbers the slots of side 0 by position, so the second soldier sits in slot 1,
    // and the unit manager's slot table must name the same unit.
    EXPECT_EQ(p->GetSlot(), 1);
    EXPECT_EQ(units->GetSlotUnitId(1), p->id);
    EXPECT_EQ(e->GetSide(), 2);
    EXPECT_TRUE(e->IsAIControlled());
    // SpawnedSquad refreshes this index after every squad it makes; the player's squad was added
    // first and stays at 0 when the enemy squad follows.
    EXPECT_EQ(squads->playerSquadIndex, 0);
    EXPECT_EQ(squads->FindSquadOfUnit(e->id), &enemy);
}

TEST_F(Squads, AddStratUnitPutsThePlayersSoldiersIntoOneSquadInTheStartArea)
{
    squads->SetStartAreas(7, -1);
    // The second argument is the slot. Both recruits of side 0 must land in the same squad, while
    // the one of side 2 opens another, so three calls leave two squads, each named after its side.
    squads->AddStratUnit(Recruit(0), 0);
    squads->AddStratUnit(Recruit(0), 1);
    squads->AddStratUnit(Recruit(2), -1);
    ASSERT_EQ(squads->GetSquadCount(), 2);
    const CTactSquad* player = squads->GetPlayerSquad();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->debugName, "GameSide 0");
    EXPECT_EQ(player->unitDefinitions.size(), 2u);
    EXPECT_EQ(player->placementKind, SP_IN_AREA);
    EXPECT_EQ(player->placementArea, 7);
    EXPECT_EQ(squads->GetSquad(1)->debugName, "GameSide 2");
    EXPECT_EQ(squads->GetSquad(1)->side, 2);
    EXPECT_FALSE(squads->GetSquad(1)->playerControlled);
    EXPECT_EQ(units->GetRelation(0, 3), 2);   // side 0 is hostile to all
}

TEST_F(Squads, ADefinitionThatSpawnsNothingIsDroppedSoThatIdsAndDefinitionsStayPaired)
{
    CTactSquad* squad = squads->AddSquad("Mixed");
    squad->SetSide(2, false, false);
    const int a = Recruit(2).id;
    squad->AddDefinition(SUnitDefinition::OfStratUnit(a, -1));
    // Barracks ids are positions in the barracks, so with two or three recruits 999 names nobody.
    // The bad definition stands between two good ones, so dropping it has to move the later one
    // down.
    squad->AddDefinition(SUnitDefinition::OfStratUnit(999, -1));   // no such soldier
    const int b = Recruit(2).id;
    squad->AddDefinition(SUnitDefinition::OfStratUnit(b, -1));
    squad->SpawnAll();
    ASSERT_EQ(squad->unitIds.size(), 2u);
    ASSERT_EQ(squad->unitDefinitions.size(), 2u);
    // The definition of b moved from index 2 to 1. Had the failed one stayed, unitIds[1] would be
    // paired with the definition of 999.
    EXPECT_EQ(squad->unitDefinitions[1].stratUnitId, b);
    // The id and the definition at the same index must go together: once the first unit is
    // removed, the one definition left has to be that of b.
    EXPECT_TRUE(squads->RemoveUnitFromItsSquad(squad->unitIds[0]));
    ASSERT_EQ(squad->unitDefinitions.size(), 1u);
    EXPECT_EQ(squad->unitDefinitions[0].stratUnitId, b);
    EXPECT_FALSE(squads->RemoveUnitFromItsSquad(12345));
}

// A squad without definitions spawns nothing and keeps its list empty; SpawnLast says so with -1.
TEST_F(Squads, ASquadWithoutDefinitionsSpawnsNothing)
{
    CTactSquad* squad = squads->AddSquad("Empty");
    squad->SetSide(2, false, false);
    // The total is compared as well, so a unit created but not entered in the squad's list would
    // also be noticed.
    const int before = units->GetUnitCount();
    squad->SpawnAll();
    EXPECT_TRUE(squad->unitIds.empty());
    EXPECT_TRUE(squad->unitDefinitions.empty());
    EXPECT_EQ(units->GetUnitCount(), before);
    // Unit ids start at 0, so -1 cannot be mistaken for a real unit.
    EXPECT_EQ(squad->SpawnLast(), -1);
}

TEST_F(Squads, PlaceInNodePutsEveryUnitInTheNodeOrNone)
{
    CTactSquad& s = SpawnedSquad("Room", 2, 3);
    ASSERT_TRUE(s.PlaceInNode(Node(1), true));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.GetUnit(i)->IsPlaced());
        EXPECT_EQ(graph.NodeOfPlatform(s.GetUnit(i)->currentData->field.pId), Node(1));
    }
    for (int i = 0; i < 3; ++i)
        s.GetUnit(i)->Unplace();
    // The room holds two: the third unit finds no field and the squad leaves the map again.
    std::vector<SFieldId> blocked;
    // Of the 100 fields of floor 1 only (0, 0) and (3, 0) stay out of the list. In the pass map,
    // indexed by y * FLOOR + x, those are entries 0 and 3.
    for (int y = 0; y < FLOOR; ++y)
        for (int x = 0; x < FLOOR; ++x)
            if (!(y == 0 && (x == 0 || x == 3)))
                blocked.push_back(Field(1, x, y));
    map->GetCreator().platforms[1].passMap.assign(size_t(FLOOR * FLOOR), 1);
    for (const SFieldId& f : blocked)
        map->GetCreator().platforms[1].passMap[size_t(f.y * FLOOR + f.x)] = 0;
    // The field flags are derived from the platforms and do not follow an edit of passMap by
    // themselves, so they are computed again before the next placement.
    map->ComputeAllFieldFlags();
    EXPECT_FALSE(s.PlaceInNode(Node(1), false));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(s.GetUnit(i)->IsPlaced()) << i;
}

TEST_F(Squads, PlaceAroundNodeKeepsTheSquadTogetherAndSpawnAndPlaceAllPlacesEveryone)
{
    std::vector<SAISquadInfo> list(3);
    CTactSquad& s = SpawnedSquad("Patrol", 2, 3);
    // SpawnedSquad leaves the placement at its defaults, so the test sets it by hand. With
    // sub-nodes included, the root's children count too, which opens the other floors to the
    // squad.
    s.placementKind = SP_AROUND_NODE;
    s.placementNode = graph.GetRoot();
    s.placementWithSubNodes = true;
    squads->SpawnAndPlaceAll();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.GetUnit(i)->IsPlaced()) << i;
    // The second and third units stand near the first (the smallest mean distance of 80 tries).
    const Vector3 first = s.GetUnit(0)->GetWorldPosition();
    // The limit is 3 * 600 = 1800 world units. The first and the last floor start 4 * 600 = 2400
    // apart, so a squad scattered to both ends of the row would fail.
    for (int i = 1; i < 3; ++i)
        EXPECT_LT(s.GetUnit(i)->GetWorldPosition().Distance(first), 3.0f * FLOOR_GAP) << i;
}

TEST_F(Squads, MovingIntoThePlayersSquadNeedsAFreeSlotAndReleasingMakesAnAlly)
{
    // Seven soldiers of side 0 fill slots 0 to 6, which leaves no slot for the stranger.
    CTactSquad& player = SpawnedSquad("GameSide 0", 0, 7);
    CTactSquad& other = SpawnedSquad("Stranger", 3, 1);
    const int stranger = other.GetUnitId(0);
    EXPECT_FALSE(squads->MoveUnitToPlayerSquad(stranger));   // seven slots taken
    EXPECT_EQ(squads->FindSquadOfUnit(stranger), &other);

    const int member = player.GetUnitId(6);
    squads->ReleaseUnitFromPlayerSquad(member);
    CTactUnit* u = units->GetUnit(member);
    EXPECT_EQ(u->GetSlot(), -1);
    EXPECT_EQ(units->GetSlotUnitId(6), -1);
    const CTactSquad* ally = squads->FindSquadOfUnit(member);
    ASSERT_NE(ally, nullptr);
    EXPECT_EQ(ally->side, 1);
    EXPECT_EQ(ally->debugName, "GameSide 1");
    EXPECT_EQ(u->GetSide(), 1);
    // Releasing rewrites the unit's origin to the ally squad, unlike the move into the player's
    // squad below, which changes the current squad but not origSquad.
    EXPECT_EQ(u->origSquad, ally->index);

    EXPECT_TRUE(squads->MoveUnitToPlayerSquad(stranger));
    EXPECT_EQ(squads->FindSquadOfUnit(stranger), &player);
    // Slot 6 is the one the released member gave up and the only free one, so the newcomer must
    // get it.
    EXPECT_EQ(units->GetUnit(stranger)->GetSlot(), 6);
    EXPECT_EQ(units->GetSlotUnitId(6), stranger);
    EXPECT_EQ(units->GetUnit(stranger)->origSquad, other.index);   // it keeps its origin
    EXPECT_TRUE(units->GetUnit(stranger)->IsPlayerControlled());
}

TEST_F(Squads, ChooseEnemyUnitPrefersTheLeaderOfASmallSquad)
{
    // Only hostile sides are candidates, so side 0 needs this relation before sides 2 and 3 can be
    // chosen.
    units->MakeHostileToAll(0);
    CTactSquad& small = SpawnedSquad("Small", 3, 1);
    CTactSquad& big = SpawnedSquad("Big", 2, 9);
    // A plain unit alone (10 + random(40)) never beats a squad of nine (90 + random(40)).
    for (int round = 0; round < 50; ++round) {
        const int chosen = squads->ChooseEnemyUnit(false);
        EXPECT_EQ(squads->FindSquadOfUnit(chosen), &big);
    }
    // A leader of AI type 10 alone scores 110 + random(40): it wins most rounds.
    small.GetUnit(0)->AI->aiType = 10;
    int wins = 0;
    for (int round = 0; round < 200; ++round)
        wins += squads->ChooseEnemyUnit(false) == small.GetUnitId(0);
    // The big squad wins only when its roll beats the leader's by about 20 or more. With even
    // rolls from 0 to 39 that happens in roughly one round of eight, so some 175 wins are expected
    // and 80 leaves a wide margin against chance.
    EXPECT_GT(wins, 80);
    // Allies are never chosen.
    units->SetRelation(0, 2, 0);
    units->SetRelation(0, 3, 0);
    // Both squads now stand at relation 0 and no candidate is left, which is answered with -1
    // instead of an id.
    EXPECT_EQ(squads->ChooseEnemyUnit(false), -1);
}

TEST_F(Squads, TargetUnitsAreThoseOfSide5OrOfSide1ForAnAidMission)
{
    CTactSquad& five = SpawnedSquad("ObjectiveUnits", 5, 2);
    CTactSquad& one = SpawnedSquad("Friends", 1, 1);
    // The stale 42 shows that the call replaces the content of the vector instead of adding to it;
    // the second call must likewise drop the ids of side 5.
    std::vector<int> ids = {42};
    squads->CollectTargetUnitIds(ids);
    EXPECT_EQ(ids, five.unitIds);
    mission.missionObjective = 8;
    squads->CollectTargetUnitIds(ids);
    EXPECT_EQ(ids, one.unitIds);
}

// --- saved form ---------------------------------------------------------------------------------

namespace {

// A LoadSave result other than 0 is reported here, inside the writer's callback, so callers only
// deal with the text.
std::string Save(CSquadMng& m)
{
    return mdstest::WriteText(
        [&](CMDSStream* s) { EXPECT_EQ(m.LoadSave(lsSave | lsOpen | lsClose, s, "squadMng", lsmState), 0); });
}

// Hands the result code back unchecked, because the truncation test expects it to be non-zero. It
// does not call FixUpAfterLoad; a test that wants that step calls it itself.
int Load(CSquadMng& m, const std::string& text)
{
    mdstest::Reading in(text, true);
    return m.LoadSave(lsLoad | lsOpen | lsClose, &in.stream, "squadMng", lsmState);
}

} // namespace

TEST_F(Squads, ASquadMidPatrolSavesLoadsAndSavesAlike)
{
    CTactSquad& patrol = SpawnedSquad("Patrol0", 2, 2);
    SpawnedSquad("GameSide 0", 0, 1);
    patrol.GetAI().SetRolePatrol(nullptr);
    patrol.GetAI().ActNode = Node(1);
    patrol.GetAI().task.type = STT_MOVE_UP;
    patrol.GetAI().task.targetNode = Node(2);
    patrol.GetAI().task.targetPassage = graph.GetPassages()[0];
    patrol.GetAI().NodeInfos[2].lastVisited = 77;
    const std::string first = Save(*squads);

    CSquadMng loaded;
    // Binding the units also makes this manager the one they ask about squads, which is why the
    // tests that load a second manager bind the fixture's own again at the end.
    loaded.SetUnits(units.get());
    // The saved AI state refers to nodes and passages, so the graph has to be set before loading
    // for them to come back as pointers into the same graph.
    loaded.SetNavGraph(&graph);
    ASSERT_EQ(Load(loaded, first), 0);
    loaded.FixUpAfterLoad();
    // Comparing the two texts covers all that is written. The checks after it look at the restored
    // pointers themselves.
    EXPECT_EQ(Save(loaded), first);
    const SquadAI& ai = loaded.GetSquad(0)->GetAI();
    EXPECT_EQ(ai.ActNode, Node(1));
    EXPECT_EQ(ai.task.targetNode, Node(2));
    EXPECT_EQ(ai.task.targetPassage, graph.GetPassages()[0]);
    EXPECT_EQ(ai.NodeInfos[2].lastVisited, 77);
    EXPECT_EQ(loaded.playerSquadIndex, 1);
    EXPECT_EQ(loaded.GetSquad(1)->index, 1);
    squads->SetUnits(units.get());   // the squads of the world answer again
}

TEST_F(Squads, CraftedSavesAreRepaired)
{
    CTactSquad& a = SpawnedSquad("A", 2, 2);
    SpawnedSquad("GameSide 0", 0, 1);
    std::string text = Save(*squads);
    const int firstId = a.unitIds[0];
    // Changes only the first match, which for the side is that of squad A, the first one saved.
    // The assertion leaves just the lambda, but a pattern that is not found still fails the test.
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The true value is 1, as "GameSide 0" was added second; 0 would name the squad of side 2.
    replace("playerSquadIndex INT 1", "playerSquadIndex INT 0");
    replace("side INT 2", "side INT 9");

    CSquadMng loaded;
    loaded.SetUnits(units.get());
    loaded.SetNavGraph(&graph);
    ASSERT_EQ(Load(loaded, text), 0);
    // No fix-up call comes before these checks, so loading itself makes the repairs: side 9 is
    // brought down to 7, and the player's index is found again as 1.
    EXPECT_EQ(loaded.GetSquad(0)->side, 7);
    EXPECT_EQ(loaded.playerSquadIndex, 1);
    EXPECT_EQ(loaded.GetSquad(0)->unitIds.front(), firstId);
    squads->SetUnits(units.get());
}

TEST_F(Squads, SavedIdsNamingNoUnitOrTwoSquadsAreDropped)
{
    CTactSquad* a = squads->AddSquad("A");
    // The lists are filled directly, without spawning, to get a state that normal calls would not
    // give: 55 names no unit, and 0 stands in both squads.
    a->unitIds = {0, 55};
    a->unitDefinitions = {SUnitDefinition::OfTactUnit(0), SUnitDefinition::OfTactUnit(55)};
    CTactSquad* b = squads->AddSquad("B");
    b->unitIds = {0};
    b->unitDefinitions = {SUnitDefinition::OfTactUnit(0)};
    Recruit(2);
    // The only recruit has barracks id 0, and the unit made from it becomes tactical unit 0, the
    // one id in the lists that is real.
    units->CreateUnit(barracks.GetUnit(0));
    const std::string text = Save(*squads);
    CSquadMng loaded;
    loaded.SetUnits(units.get());
    loaded.SetNavGraph(&graph);   // the node memories are those of the same scene
    ASSERT_EQ(Load(loaded, text), 0);
    // The first squad that lists an id keeps it. Squad A retains 0 and loses 55 along with its
    // definition, so ids and definitions still pair up, and squad B ends up empty.
    EXPECT_EQ(loaded.GetSquad(0)->unitIds, std::vector<int>{0});
    EXPECT_EQ(loaded.GetSquad(0)->unitDefinitions.size(), 1u);
    EXPECT_TRUE(loaded.GetSquad(1)->unitIds.empty());
    squads->SetUnits(units.get());
}

TEST_F(Squads, TruncatedSavesFailWithoutHarm)
{
    SpawnedSquad("A", 2, 2);
    const std::string text = Save(*squads);
    // The cuts fall near the start, at a third, at half and just before the end, so even a loss of
    // the last five characters has to be reported.
    for (size_t cut : {size_t(10), text.size() / 3, text.size() / 2, text.size() - 5}) {
        CSquadMng loaded;
        loaded.SetUnits(units.get());
        EXPECT_NE(Load(loaded, text.substr(0, cut)), 0) << cut;
    }
    squads->SetUnits(units.get());
}

// --- default equipment ----------------------------------------------------------------------------

namespace {

// The names of the items the soldier carries, each with the rounds loaded into it (-1 for none).
std::vector<std::pair<std::string, int>> Carried(const CStratUnit& unit)
{
    std::vector<std::pair<std::string, int>> out;
    if (!unit.GetInventory())
        return out;
    for (const CEquipSlot& slot : unit.GetInventory()->slots)
        for (const InventoryItem& entry : slot.entries)
            if (entry.item && entry.item->GetRecord())
                out.push_back({entry.item->GetRecord()->name.c_str(),
                               entry.item->GetRecord()->firearm ? entry.item->GetFirearm().GetRounds() : -1});
    return out;
}

// Matches by the start of the name, so "Cultist" counts the light, medium and heavy armour
// together. A name shorter than the prefix does not match.
int Count(const std::vector<std::pair<std::string, int>>& items, const std::string& prefix)
{
    int n = 0;
    for (const auto& item : items)
        n += item.first.compare(0, prefix.size(), prefix) == 0;
    return n;
}

} // namespace

class DefaultEquipment : public Squads
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the rows copied below and the database records
        // changed after them are taken from what it prepares.
        Squads::SetUp();
        // The shipped names stand for rows of the item fixture; the rifle's caliber names its magazine.
        auto copy = [&](const char* from, const char* name) {
            Equipment row = table.Row(from);
            row.name = name;
            // The index is read before the row is appended, so it equals the position the row is
            // about to take.
            row.tableIndex = int(table.rows.size());
            table.rows.push_back(row);
        };
        copy("Assault rifle", "AK47/74");
        copy("Frag grenade", "Basic medikit");
        copy("Heavy armour", "Cultist light armour");
        copy("Heavy armour", "Cultist medium armour");
        copy("Heavy armour", "Cultist heavy armour");
        const int caliber = table.Row("AK47/74").firearm->caliber;
        // The list must reach the rifle's caliber before that entry can be written: a caliber of n
        // needs n + 1 records.
        db().caliberTable.Records().resize(size_t(caliber) + 1);
        db().caliberTable.Records()[size_t(caliber)].defaultAmmo = table.Row("Rifle magazine").tableIndex;
        db().subRaceTable.Records()[size_t(SubRaceRow(5))].equipName = "Human";
    }
};

TEST_F(DefaultEquipment, ARaceDefinitionGetsARifleWithAMagazineLoadedAndTwoGiven)
{
    CTactSquad* squad = squads->AddSquad("Cultists");
    squad->SetSide(2, false, false);
    squad->AddDefinition(SUnitDefinition::OfRace(1, 1, 3));
    ASSERT_GE(squad->SpawnLast(), 0);
    const auto items = Carried(*squad->GetUnit(0)->GetStratUnit());
    ASSERT_EQ(Count(items, "AK47/74"), 1);
    // These are the spare magazines. The loaded one is inside the rifle and not an entry of a
    // slot, so it shows only in the rifle's round count, checked next.
    EXPECT_EQ(Count(items, "Rifle magazine"), 2);
    for (const auto& item : items) {
        if (item.first == "AK47/74") {
            EXPECT_GT(item.second, 0);
        }
    }
    EXPECT_EQ(Count(items, "Cultist"), 0);
    // The third argument of OfRace, 3 here, arrives as the unit's AI type.
    EXPECT_EQ(squad->GetUnit(0)->AI->aiType, 3);
}

TEST_F(DefaultEquipment, AMedicOfTheCultGetsAMedikitAndOneArmourButNoRifle)
{
    CTactSquad* squad = squads->AddSquad("Cultists");
    squad->SetSide(2, false, false);
    for (int i = 0; i < 6; ++i)
        squad->AddDefinition(SUnitDefinition::OfRace(1, 5, 5));
    squad->SpawnAll();
    ASSERT_EQ(squad->GetUnitCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const auto items = Carried(*squad->GetUnit(i)->GetStratUnit());
        EXPECT_EQ(Count(items, "Basic medikit"), 1) << i;
        EXPECT_EQ(Count(items, "AK47/74"), 0) << i;
        // The prefix covers all three armours, so each medic must have exactly one, whichever it
        // is.
        EXPECT_EQ(Count(items, "Cultist"), 1) << i;
    }
}

TEST_F(DefaultEquipment, AnUnknownItemNameGivesNothing)
{
    CTactSquad& s = SpawnedSquad("A", 2, 1);
    CStratUnit& strat = *s.GetUnit(0)->GetStratUnit();
    // Recruit does this only for armed soldiers and this one is unarmed, so it is done here before
    // the items are offered.
    strat.EquipDefault(false);
    const size_t before = Carried(strat).size();
    s.AddItemToUnit(*s.GetUnit(0), "No such thing");
    s.AddItemToUnit(*s.GetUnit(0), nullptr);
    EXPECT_EQ(Carried(strat).size(), before);
}

TEST(SquadManagerOfAGame, ServesTheGamesUnitManagerAndOutlivesItSafely)
{
    auto game = std::make_unique<CTactGame>();
    // SetManager hands the ownership to the game, so neither raw pointer may be used after
    // game.reset().
    auto* units = new CUnitMng(game.get());
    game->SetManager(TMS_UNIT, units);
    game->BindManagers();
    auto* squads = new CSquadMng(game.get());
    game->SetManager(TMS_SQUAD, squads);
    // Binding is repeated now that both managers are registered, so that each can find the other;
    // the two checks below test the link in both directions.
    game->BindManagers();
    EXPECT_EQ(squads->GetUnits(), units);
    EXPECT_EQ(units->GetSquadSource(), squads);
    squads->AddSquad("GameSide 0")->SetSide(0, false, false);
    ASSERT_NE(units->GetSquadRecord(0), nullptr);
    EXPECT_TRUE(units->GetSquadRecord(0)->playerControlled);
    EXPECT_EQ(units->GetSquadRecord(1), nullptr);
    // The game deletes its managers in slot order: the unit manager goes before the squads.
    game.reset();
}
