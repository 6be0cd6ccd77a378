// Doors and teleports in the units' plans: the door order, the door entry's turn and its effect,
// closed doors in the next-step check, the AI's units opening doors on their way, the group door
// order, teleport footprints and the teleport order.

#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/areas/CItemsArea.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tests/game/map/MapSceneFixture.h"

using namespace unittest;

namespace {

// The floor of the unit world with one door on the fields (10, 3) and (10, 4), open, beside the
// wall that closes x = 10 further up. A soldier's footprint covers its field, the one along +x and
// the two below them (-y): two fields left of the door it is near it, one field left of it the
// footprint reaches into it.
class UnitDoors : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        auto root = std::make_unique<CNodeInfo>(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(100, 100, 100),
                                                false);
        root->AddChild(new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(500, 200, 0), Vector3(50, 100, 100), -1));
        nodes.SetRoot(std::move(root));
        nodes.Build();
        doors.SetServices(nullptr, &nodes, nullptr, map.get());
        doors.BuildDoors();
        ASSERT_EQ(doors.GetDoorCount(), 1);
        doors.GetDoor(0)->doorFieldsId = {F(10, 3), F(10, 4)};
        mng->SetDoors(&doors);
    }
    void TearDown() override
    {
        mng->SetDoors(nullptr);
        UnitWorld::TearDown();
    }

    // The actions of the unit's plan from its running entry on.
    static std::vector<int> Actions(const CTactUnit& u)
    {
        std::vector<int> out;
        for (int i = u.currentData->planIndex; i <= u.GetPlan().Last(); ++i)
            out.push_back(u.GetPlan().At(i)->action);
        return out;
    }

    CNodesInfoMng nodes;
    CDoorMng doors;
};

}   // namespace

TEST(UnitDirection, TheWayToATargetAsOneOfEightDirections)
{
    struct Case
    {
        Vector3 to;
        int dir, expected;
    } cases[] = {
        {{0, 10, 0}, 0, 0},   {{10, 0, 0}, 0, 2},  {{10, 10, 0}, 0, 1},  {{-10, -10, 0}, 0, 5},
        {{0, -10, 0}, 2, 4},  {{-10, 0, 0}, 4, 6}, {{-10, 10, 0}, 7, 7}, {{10, -10, 5}, 6, 3},
        {{0, 0, 50}, 3, 3},   {{0, 0, 0}, 5, 5},   {{10, 0, 0}, -1, 2},  {{0, 10, 0}, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTactUnit::GetDirectionTo(Vector3(0, 0, 0), c.to, c.dir), c.expected)
            << c.to.x << "," << c.to.y << " from dir " << c.dir;
}

TEST_F(UnitDoors, WithoutADoorManagerNoDoorCanBeUsedAndNoFieldTeleports)
{
    mng->SetDoors(nullptr);
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(9, 3));
    EXPECT_EQ(mng->UseDoor(a.id, 0, false), 6);
    EXPECT_EQ(mng->UseTeleport(a.id, false), 4);
    EXPECT_FALSE(mng->IsTeleportFootprint(F(9, 3), 0));
    EXPECT_EQ(a.GetLastEntry()->action, PA_IDLE);
    EXPECT_EQ(a.GetLastPlannedField(), F(9, 3));
}

TEST_F(UnitDoors, TheDoorOrderNeedsTheUnitBesideTheDoor)
{
    // Too far, reaching into the door, standing in it, a door that does not exist.
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(6, 3), 0);
    EXPECT_EQ(mng->UseDoor(u.id, 0, false), 6);
    for (const SFieldId at : {F(9, 3), F(10, 4)}) {
        u.Unplace();
        ASSERT_TRUE(u.Place(at, 0));
        EXPECT_EQ(mng->UseDoor(u.id, 0, false), 6);
    }
    u.Unplace();
    ASSERT_TRUE(u.Place(F(8, 3), 0));
    EXPECT_EQ(mng->UseDoor(u.id, 7, false), 6);
    EXPECT_EQ(Actions(u), (std::vector<int>{PA_WAIT, PA_IDLE}));

    // Beside it: the open door is to be closed.
    ASSERT_EQ(mng->UseDoor(u.id, 0, false), 0);
    const CAtomicPlan* use = u.GetPlan().At(u.GetPlan().Last() - 1);
    ASSERT_EQ(use->action, PA_USE_DOOR);
    EXPECT_EQ(use->timeLength, 30);
    const CUseDoorParam* param = use->GetParam<CUseDoorParam>(CActionParam::DOOR);
    ASSERT_NE(param, nullptr);
    EXPECT_FALSE(param->open);
    EXPECT_EQ(param->doorId, 0);
    EXPECT_EQ(u.GetLastEntry()->action, PA_IDLE);
}

TEST_F(UnitDoors, TheDoorEntryTurnsTheUnitAndSwitchesTheDoorAtItsMiddle)
{
    CTactUnit& a = Soldier(ENEMY_SQUAD, u"Ada", F(8, 3), 0);
    ASSERT_EQ(mng->UseDoor(a.id, 0, false), 0);
    const int index = a.GetPlan().Last() - 1;
    const int32_t start = a.GetPlan().At(index)->timeStart;
    while (a.currentData->tick < start)
        mng->Tick();
    mng->Tick();
    // Facing the door's centre from the model, which stands at the footprint's centre (half a field
    // off the field's): direction 1, in the entry and in the present state.
    EXPECT_EQ(a.currentData->action, PA_USE_DOOR);
    EXPECT_EQ(CTactUnit::GetDirectionTo(a.GetModelPosition(), doors.GetDoorCentre(0), 0), 1);
    EXPECT_EQ(a.currentData->stance.dir, 1);
    EXPECT_EQ(a.GetPlan().At(index)->stance.dir, 1);
    EXPECT_TRUE(doors.IsOpen(0));
    while (a.currentData->tick < start + 14)
        mng->Tick();
    EXPECT_TRUE(doors.IsOpen(0));
    mng->Tick();
    EXPECT_FALSE(doors.IsOpen(0));
    // The next order opens it again.
    ASSERT_EQ(mng->UseDoor(a.id, 0, true), 0);
    const CUseDoorParam* param = a.GetLastEntry() ? a.GetPlan().At(a.GetPlan().Last() - 1)->GetParam<CUseDoorParam>(
                                                        CActionParam::DOOR)
                                                  : nullptr;
    ASSERT_NE(param, nullptr);
    EXPECT_TRUE(param->open);
    Ticks(80);
    EXPECT_TRUE(doors.IsOpen(0));
}

TEST_F(UnitDoors, APlayerUnitStopsBeforeAClosedDoorWhileTheAIOpensItsWay)
{
    doors.Close(0);
    CTactUnit& player = Soldier(PLAYER_SQUAD, u"Ada", F(8, 3), 2);
    player.PlanFromNow();
    player.AppendMoveStep(12, player.GetLastPlannedField(), 2, 2, true);
    player.AppendIdle();
    logger.events.clear();
    EXPECT_FALSE(player.CheckNextStep(false, TICK_INFINITE));
    ASSERT_FALSE(logger.events.empty());
    EXPECT_EQ(LoggedTypes().front(), "UNIT_OBSTACLE");
    EXPECT_TRUE(doors.IsOpen(0) == false);

    // With the door open the same step passes.
    doors.Open(0);
    player.PlanFromNow();
    player.AppendMoveStep(12, player.GetLastPlannedField(), 2, 2, true);
    player.AppendIdle();
    EXPECT_TRUE(player.CheckNextStep(true, TICK_INFINITE));

    // An AI unit's step into the closed door opens it as the step starts.
    doors.Close(0);
    player.Unplace();
    CTactUnit& enemy = Soldier(ENEMY_SQUAD, u"Foe", F(8, 4), 2);
    enemy.PlanFromNow();
    enemy.AppendMoveStep(12, enemy.GetLastPlannedField(), 2, 2, true);
    enemy.AppendIdle();
    EXPECT_TRUE(enemy.CheckNextStep(true, TICK_INFINITE));
    ASSERT_EQ(enemy.GetPlan().At(enemy.currentData->planIndex + 1)->targetField, F(9, 4));
    for (int i = 0; i < 3 && enemy.currentData->action != PA_MOVE; ++i)
        mng->Tick();
    EXPECT_EQ(enemy.currentData->action, PA_MOVE);
    EXPECT_TRUE(doors.IsOpen(0));
}

// Under the footprint of an AI unit's step the doors are met in footprint order: an open one first,
// then the closed one, which is the one the step opens.
TEST_F(UnitDoors, AnAIStepOpensTheClosedDoorThatComesAfterAnOpenOne)
{
    auto root = std::make_unique<CNodeInfo>(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(100, 100, 100), false);
    root->AddChild(new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(500, 200, 0), Vector3(50, 50, 100), -1));
    root->AddChild(new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(500, 150, 0), Vector3(50, 50, 100), -1));
    nodes.SetRoot(std::move(root));
    nodes.Build();
    doors.BuildDoors();
    ASSERT_EQ(doors.GetDoorCount(), 2);
    doors.GetDoor(0)->doorFieldsId = {F(10, 4)};
    doors.GetDoor(1)->doorFieldsId = {F(10, 3)};
    doors.Close(1);
    CTactUnit& enemy = Soldier(ENEMY_SQUAD, u"Foe", F(8, 4), 2);
    enemy.PlanFromNow();
    enemy.AppendMoveStep(12, enemy.GetLastPlannedField(), 2, 2, true);
    enemy.AppendIdle();
    ASSERT_TRUE(enemy.CheckNextStep(true, TICK_INFINITE));
    ASSERT_EQ(enemy.GetPlan().At(enemy.currentData->planIndex + 1)->targetField, F(9, 4));
    std::vector<int> met;
    ASSERT_TRUE(doors.CollectDoorsOnFootprint(F(9, 4), enemy.GetPlan().At(enemy.currentData->planIndex + 1)->shapeId, met));
    ASSERT_GE(met.size(), 2u);
    EXPECT_EQ(met[met.size() - 2], 0);
    EXPECT_EQ(met.back(), 1);
    for (int i = 0; i < 3 && enemy.currentData->action != PA_MOVE; ++i)
        mng->Tick();
    EXPECT_EQ(enemy.currentData->action, PA_MOVE);
    EXPECT_TRUE(doors.IsOpen(0));
    EXPECT_TRUE(doors.IsOpen(1));
}

TEST_F(UnitDoors, AGroupDoorOrderWalksToTheDoorAndUsesItFromBesideIt)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(5, 3), 0);
    CSelection& s = mng->GetSelection();
    s.Add(a.id);
    // The mission object's door command reaches the selection through the unit seam.
    CUnitMngSeam seam;
    seam.SetUnits(mng.get());
    seam.UseDoor(0, F(8, 3), 2);
    EXPECT_EQ(a.GetLastPlannedField(), F(8, 3));
    const std::vector<int> actions = Actions(a);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), PA_USE_DOOR), 1);
    EXPECT_TRUE(a.ordersPending);
    EXPECT_FALSE(mng->IsBatch());
    Ticks(2000);
    EXPECT_FALSE(doors.IsOpen(0));
    EXPECT_EQ(a.currentData->field, F(8, 3));

    // Without a field the unit walks onto the door's first field, from where it cannot use it.
    a.Unplace();
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(5, 8), 0);
    doors.Open(0);
    s.SetSingle(b.id);
    s.GroupUseDoor(SFieldId(), 0, 2);
    EXPECT_EQ(b.GetLastPlannedField(), F(10, 3));
    const std::vector<int> bActions = Actions(b);
    EXPECT_EQ(std::count(bActions.begin(), bActions.end(), PA_USE_DOOR), 0);
    // A door without fields orders nothing.
    s.GroupUseDoor(F(8, 3), 5, 2);
    EXPECT_EQ(b.GetLastPlannedField(), F(10, 3));
    EXPECT_FALSE(mng->IsBatch());
}

namespace {

// Two teleport pads of one component on the floor: A over the fields (1..5, 1..5), B over
// (11..15, 1..5); a lone B end of another component over (1..5, 13..17). The scene's floor box
// lets the areas find fields under their points. A soldier's footprint covers its field, the one
// along +x and the two below them (-y).
class UnitTeleports : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        scene.AddBox(Vector3(-100, -100, -100), Vector3(1200, 1200, 0), 1);
        areas.SetMapServices(map.get(), &scene.scene);
        auto set = std::make_unique<CAreasMng>();
        const auto add = [&set, this](const char* component, const char* use, int x0, int y0) {
            set->areas.push_back(std::make_unique<CItemsArea>(olk::CAString(component), olk::CAString(use), nullptr));
            set->areas.back()->SetSettings({0, 0, 360, 0});
            std::vector<int> points{0};
            for (int y = y0; y < y0 + 5; ++y)
                for (int x = x0; x < x0 + 5; ++x) {
                    const Vector3 p = map->GetFieldPosition(F(x, y));
                    points.insert(points.end(), {int(p.x) - 25, int(p.y) - 25, int(p.z)});
                }
            set->areas.back()->SetPointsFromList(points);
            Matrix4 identity;
            identity.MakeTranslation(0.0f, 0.0f, 0.0f);
            set->areas.back()->ApplyTransform(identity);
        };
        add("pad", "TPort_pointA_area", 1, 1);
        add("pad", "TPort_pointB_area", 11, 1);
        add("lone", "TPort_pointB_area", 1, 13);
        areas.SetAreaSet(std::move(set));
        doors.SetServices(nullptr, nullptr, &areas, map.get());
        mng->SetDoors(&doors);
    }
    void TearDown() override
    {
        mng->SetDoors(nullptr);
        UnitWorld::TearDown();
    }

    maptest::MapScene scene;
    CAreaMng areas;
    CDoorMng doors;
};

}   // namespace

TEST_F(UnitTeleports, TeleportFootprintsLieWhollyInAPad)
{
    EXPECT_TRUE(mng->IsTeleportFootprint(F(2, 2), 0));
    EXPECT_TRUE(mng->IsTeleportFootprint(F(4, 4), 0));
    EXPECT_TRUE(mng->IsTeleportFootprint(F(12, 3), 0));
    EXPECT_TRUE(mng->IsTeleportFootprint(F(1, 3), 0));
    // The footprint's other fields reach outside: x = 6, y = 0.
    EXPECT_FALSE(mng->IsTeleportFootprint(F(5, 3), 0));
    EXPECT_FALSE(mng->IsTeleportFootprint(F(3, 1), 0));
    EXPECT_FALSE(mng->IsTeleportFootprint(F(8, 8), 0));
    EXPECT_FALSE(mng->IsTeleportFootprint(F(-1, 0), 0));
}

TEST_F(UnitTeleports, TheTeleportStepCarriesTheUnitToTheSamePlaceOnTheOtherPad)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 3), 0);
    ASSERT_EQ(a.defaultShapeId, 0);
    ASSERT_EQ(mng->UseTeleport(a.id, false), 0);
    const CAtomicPlan* step = a.GetPlan().At(a.GetPlan().Last() - 1);
    ASSERT_EQ(step->action, PA_STEP_TO);
    EXPECT_EQ(step->targetField, F(12, 3));
    EXPECT_EQ(step->timeLength, 12);
    EXPECT_EQ(a.GetLastPlannedField(), F(12, 3));
    Ticks(40);
    EXPECT_EQ(a.currentData->field, F(12, 3));
    // And back.
    ASSERT_EQ(mng->UseTeleport(a.id, false), 0);
    Ticks(40);
    EXPECT_EQ(a.currentData->field, F(2, 3));

    // Off the pads, or on a pad without another end, there is nowhere to go.
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(7, 8), 0);
    EXPECT_EQ(mng->UseTeleport(b.id, false), 4);
    CTactUnit& c = Soldier(PLAYER_SQUAD, u"Cy", F(3, 15), 0);
    EXPECT_EQ(mng->UseTeleport(c.id, false), 4);
    EXPECT_EQ(c.GetLastEntry()->action, PA_IDLE);
    EXPECT_EQ(c.GetLastPlannedField(), F(3, 15));
}

TEST_F(UnitTeleports, AnOccupiedTargetAsksTheOthersToMakeWay)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    CTactUnit& enemy = Soldier(ENEMY_SQUAD, u"Foe", F(13, 4), 0);
    CTactUnit& friendly = Soldier(PLAYER_SQUAD, u"Bo", F(13, 1), 0);
    EXPECT_EQ(mng->UseTeleport(a.id, false), 2);
    // Both footprints overlap the target's, but only the AI's unit is asked.
    EXPECT_EQ(enemy.GetAI()->wayRequests, 1);
    EXPECT_EQ(friendly.GetAI()->wayRequests, 0);
    EXPECT_EQ(a.GetLastPlannedField(), F(3, 3));
    for (int i = a.currentData->planIndex; i <= a.GetPlan().Last(); ++i)
        EXPECT_NE(a.GetPlan().At(i)->action, PA_STEP_TO);
    // Once the way is clear: walking there first, then through.
    a.Unplace();
    enemy.Unplace();
    friendly.Unplace();
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Cy", F(6, 8), 0);
    EXPECT_EQ(mng->MoveAndTeleport(b.id, F(3, 3), false), 0);
    EXPECT_EQ(b.GetLastPlannedField(), F(13, 3));
    EXPECT_EQ(mng->MoveAndTeleport(b.id, F(7, 7), false), 4);
    // Standing on the pad already, there is nothing to walk: straight through.
    CTactUnit& c = Soldier(PLAYER_SQUAD, u"Di", F(3, 3), 0);
    EXPECT_EQ(mng->MoveAndTeleport(c.id, F(3, 3), false), 0);
    EXPECT_EQ(c.GetLastPlannedField(), F(13, 3));
}
