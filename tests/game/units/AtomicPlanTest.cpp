// Atomic plans: entries, the stepping and its events, cutting, the next-step check, plan costs and
// the plan building operations with the stance planner.

#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace unittest;

namespace {

// Drives a soldier's plan in two ways, through the unit's own planning operations and through the
// manager's ticks, and reads it back entry by entry. The fixture cases cut a plan with PlanFromNow
// or take one from a move order, append entries by hand and compare actions, lengths and ends.
// Plan indices count on as finished entries drop off the front, so positions are taken relative to
// Begin and Last. The recorder keeps stepping events as plain values in order of arrival; Actions
// and Appended turn a plan into a list of action numbers that can be compared at once.
struct Event
{
    int unit, index, phase;
    bool planned;
    int32_t tick;
};

class Recorder : public IPlanEventListener
{
public:
    void OnPlanEvent(const CTactUnit& unit, int index, int phase, bool planned, int32_t tick) override
    {
        events.push_back({unit.id, index, phase, planned, tick});
    }
    std::vector<Event> events;
};

class Plans : public UnitWorld
{
protected:
    // Walks from Begin to Last inclusive by plan index. The front moves up when finished entries
    // are dropped, so the first action sits at Begin(), not at index 0.
    std::vector<int> Actions(const CTactUnit& u) const
    {
        std::vector<int> out;
        for (int i = u.GetPlan().Begin(); i <= u.GetPlan().Last(); ++i)
            out.push_back(u.GetPlan().At(i)->action);
        return out;
    }
    // The entries after the running one.
    std::vector<int> Appended(const CTactUnit& u) const
    {
        // The plan must hold at least one entry, since begin() + 1 on an empty vector is
        // undefined.
        std::vector<int> all = Actions(u);
        return std::vector<int>(all.begin() + 1, all.end());
    }
};

}   // namespace

TEST(AtomicPlan, ZeroLengthBecomesOneAndDefaultsHold)
{
    // A wait starting at tick 10 with length 0. The length is raised to 1, so the end is 10 + 1 =
    // 11 and the entry does not end in the tick it starts.
    CAtomicPlan e(PA_WAIT, 10, 0, nullptr, SStance{}, SStance{}, SFieldId(), SFieldId(), 0, 0, false, false);
    EXPECT_EQ(e.timeLength, 1);
    EXPECT_EQ(e.GetEnd(), 11);
    CAtomicPlan d;
    EXPECT_EQ(d.timeStart, -1);
    EXPECT_EQ(d.action, PA_UNDEFINED);
    EXPECT_TRUE(d.headAction);
    EXPECT_FALSE(d.autoRepeat);
    EXPECT_EQ(d.stance.dir, -1);
    // The end is a saturating sum: an endless start plus 5 stays TICK_INFINITE and does not run
    // past it.
    CAtomicPlan inf(PA_IDLE, TICK_INFINITE, 5, nullptr, SStance{}, SStance{}, SFieldId(), SFieldId(), 0, 0, false,
                    false);
    EXPECT_EQ(inf.GetEnd(), TICK_INFINITE);
    EXPECT_EQ(AddTicks(TICK_INFINITE - 1, 5), TICK_INFINITE);
}

TEST(AtomicPlan, CopiesOwnTheirParameters)
{
    CAtomicPlan a(PA_USE_DOOR, 0, 30, std::make_unique<CUseDoorParam>(true, 4), SStance{}, SStance{}, SFieldId(),
                  SFieldId(), 0, 0, false, false);
    // The copy gets a parameter object of its own, with the same door but a new id. Equal ids
    // therefore cannot be used to ask whether two entries concern the same door.
    CAtomicPlan b = a;
    ASSERT_NE(b.param, nullptr);
    EXPECT_NE(b.param.get(), a.param.get());
    EXPECT_EQ(b.GetParam<CUseDoorParam>(CActionParam::DOOR)->doorId, 4);
    EXPECT_NE(b.param->id, a.param->id);
}

// Directions run from 0 to 7 in steps of an eighth of a turn; the cost is in ticks.
struct TurnCase
{
    int from, to, cost;
};

class TurnCosts : public testing::TestWithParam<TurnCase>
{
};

TEST_P(TurnCosts, ByTheShortWayRound)
{
    EXPECT_EQ(TurnCost(GetParam().from, GetParam().to), GetParam().cost);
}

// Two steps cost 30, three or four cost 60 and none costs 0. Across the wrap, 7 to 1 is two steps
// (0, 1), so 30, and 6 to 1 is three steps (7, 0, 1), so 60.
INSTANTIATE_TEST_SUITE_P(Directions, TurnCosts,
                         testing::Values(TurnCase{0, 2, 30}, TurnCase{0, 3, 60}, TurnCase{7, 1, 30},
                                         TurnCase{0, 4, 60}, TurnCase{5, 5, 0}, TurnCase{1, 7, 30},
                                         TurnCase{6, 1, 60}));

// In a stance the first number is the stand (0 standing, 1 kneeling, 2 prone) and the fourth the
// direction. The cost is the sum of the single changes and must match the length of the entries
// the planner appends for the same change.
TEST(AtomicPlan, StanceChangeCostsFollowThePlanner)
{
    // Standing, facing elsewhere, to lie down: turn 30, kneel 30, prone 60.
    EXPECT_EQ(StanceChangeCost(SStance{0, 0, 0, 0, 0}, SStance{2, 0, 0, 2, 0}), 120);
    // Moving with the weapon raised to standing still lowered: 12 + 15.
    EXPECT_EQ(StanceChangeCost(SStance{0, 1, 2, 0, 0}, SStance{0, 0, 0, 0, 0}), 27);
    // Prone to kneeling facing elsewhere: rise 60, turn 30 (or 60).
    EXPECT_EQ(StanceChangeCost(SStance{2, 0, 0, 0, 0}, SStance{1, 0, 0, 2, 0}), 90);
}

TEST_F(Plans, AOneTickWaitRaisesThreeEventsInItsTickAndItsEndInTheNext)
{
    Recorder rec;
    mng->SetPlanEventListener(&rec);
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(3, 3));
    // The placing wait runs at tick 0; a one-tick wait appended after it starts at tick 1.
    u.PlanFromNow();
    u.AppendWait(1);
    u.AppendIdle();
    // The idle was appended last, so the wait is one index before it. Its start at tick 1 confirms
    // that the cut left the running placing wait its one tick.
    const int waitIndex = u.GetPlan().Last() - 1;
    ASSERT_EQ(u.GetPlan().At(waitIndex)->timeStart, 1);
    Ticks(1);   // tick 1
    // Events flagged as planned are left out, so only the stepping of the present state is
    // compared.
    std::vector<std::tuple<int, int>> got;
    for (const Event& e : rec.events)
        if (!e.planned)
            got.emplace_back(e.index, e.phase);
    // In tick 1 the entry before ends (phase 3) ahead of the wait's start (phase 0); phases 1 and
    // 2 follow in the same tick, and the wait's own phase 3 must not be there yet.
    const std::vector<std::tuple<int, int>> first = {{waitIndex - 1, 3}, {waitIndex, 0}, {waitIndex, 1}, {waitIndex, 2}};
    EXPECT_EQ(got, first);
    rec.events.clear();
    Ticks(1);   // tick 2: the wait's end, the idle's start
    // The size is asserted first because the events are read by index right after.
    ASSERT_GE(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].index, waitIndex);
    EXPECT_EQ(rec.events[0].phase, 3);
    EXPECT_EQ(rec.events[0].tick, 2);
    EXPECT_EQ(rec.events[1].phase, 0);
    // Only the real state's end drops the front.
    EXPECT_EQ(u.GetPlan().Begin(), waitIndex + 1);
    // The check before the tick saw the idle coming: the manager gave the unit a one-tick wait
    // (Wait (u, 1, not queued)) before the endless one.
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_WAIT);
    EXPECT_EQ(u.GetCurrentEntry()->timeLength, 1);
    EXPECT_EQ(u.GetLastEntry()->action, PA_IDLE);
}

// What a cut does depends on the running entry: an idle is shortened to the tick asked for, while
// a move step keeps its full length and the plan then ends where the step ends.
TEST_F(Plans, CuttingEndsARunningIdleButKeepsARunningMove)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(3, 3));
    // The unit is updated directly, not by the manager, whose tick would put a one-tick wait
    // before the idle and so change the running entry.
    for (int i = 0; i < 5; ++i)
        u.Update();
    ASSERT_EQ(u.GetCurrentEntry()->action, PA_IDLE);
    const int32_t end = u.CutPlanAt(9);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(u.GetCurrentEntry()->GetEnd(), 9);

    CTactUnit& m = Soldier(ENEMY_SQUAD, u"Mover", F(3, 10));
    ASSERT_EQ(mng->MoveUnit(m.id, SPathRequest::ForTarget(F(3, 14)), false), 0);
    Ticks(3);
    ASSERT_EQ(m.GetCurrentEntry()->action, PA_MOVE);
    const int32_t length = m.GetCurrentEntry()->timeLength;
    const int32_t moveEnd = m.GetCurrentEntry()->GetEnd();
    // The answer is the tick from which new entries can start: here the end of the step, not the
    // present tick.
    EXPECT_EQ(m.PlanFromNow(), moveEnd);
    EXPECT_EQ(m.GetCurrentEntry()->timeLength, length);
    // The running entry is now the last one, so the cut did remove the steps behind it.
    EXPECT_EQ(m.GetPlan().Last(), m.currentData->planIndex);
}

TEST_F(Plans, QueuedPlansDropTrailingTurnsAndTheMoveEnd)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(3, 3));
    ASSERT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(3, 6)), false), 0);
    u.GetPlan().TruncateAfter(u.GetPlan().At(u.GetPlan().Last())->timeStart);   // the closing idle goes: turns follow the move end
    ASSERT_TRUE(u.AppendTurn30(2));
    ASSERT_TRUE(u.AppendTurn30(4));
    u.AppendIdle();
    const std::vector<int> before = Appended(u);
    // Counted from the end the entries are idle, turn, turn and move end. The size check keeps the
    // index from going below zero.
    ASSERT_GE(before.size(), 4u);
    EXPECT_EQ(before[before.size() - 4], PA_MOVE_END);
    // With both flags set the idle, the two turns and the move end all go, and the last step is
    // left as the end of the plan.
    u.PlanFrom(true, true);
    EXPECT_EQ(u.GetLastEntry()->action, PA_MOVE);
    // Without skipping turns only a move end just before the idle goes.
    CTactUnit& v = Soldier(ENEMY_SQUAD, u"Vee", F(8, 3));
    ASSERT_EQ(mng->MoveUnit(v.id, SPathRequest::ForTarget(F(8, 6)), false), 0);
    v.PlanFrom(true, false);
    EXPECT_EQ(v.GetLastEntry()->action, PA_MOVE);
}

TEST_F(Plans, TheSilentCheckOfAnIdleNextStepFailsQuietly)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3));
    // The placing wait ends at tick 1 and the idle follows.
    EXPECT_FALSE(u.CheckNextStep(true, TICK_INFINITE));
    // Silent concerns the log only: no event is written, yet the unit still speaks, which the time
    // of situation 13 shows.
    EXPECT_TRUE(logger.events.empty());
    EXPECT_NE(VoicedAt(13), 0) << "no plan";
    // The manager's tick turns the failure into a one-tick wait and then an endless one.
    Ticks(1);
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_WAIT);
    EXPECT_EQ(u.GetLastEntry()->action, PA_IDLE);
}

TEST_F(Plans, AStepIntoAHeldFieldIsAnObstacle)
{
    Soldier(ENEMY_SQUAD, u"Foe", F(3, 5));
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3));
    mng->AssignSquadSlot(0, u.id);
    // A step planned by hand (a path search would go round): into (3, 4), which the other unit's
    // footprint covers.
    u.PlanFromNow();
    // Twelve ticks from (3, 3) in direction 0, one field towards higher y, hence the target (3,
    // 4).
    ASSERT_TRUE(u.AppendMoveStep(12, F(3, 3), 0, 2, true));
    ASSERT_EQ(u.GetLastEntry()->targetField, F(3, 4));
    u.AppendMoveEnd();
    u.AppendIdle();
    // The limit 0 lies before the placing wait's end at tick 1, so no next step is due and the
    // check passes although the step is blocked.
    EXPECT_TRUE(u.CheckNextStep(true, 0));   // nothing ends at tick 0
    EXPECT_TRUE(logger.events.empty());
    // Without the silent flag and the limit the same plan fails, and the failure is logged and
    // acted on: the plan is replaced.
    ASSERT_FALSE(u.CheckNextStep(false, TICK_INFINITE));
    const std::vector<std::string> types = LoggedTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), "UNIT_OBSTACLE");
    // The event names the unit that was stopped, not the one in its way.
    EXPECT_EQ(std::u16string(logger.events.back()->params[0].stringValue.c_str()), u"Ada");
    // Stop and Hold: the plan ends in an endless wait.
    EXPECT_EQ(u.GetLastEntry()->action, PA_WAIT);
    EXPECT_EQ(u.GetLastEntry()->timeLength, TICK_INFINITE);
    // Either of two situations may be spoken for an obstacle, so one of them is enough.
    EXPECT_TRUE(VoicedAt(8) != 0 || VoicedAt(21) != 0) << "the obstacle";
}

TEST_F(Plans, LyingDownFacingElsewhereTurnsKneelsAndLies)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0);
    u.PlanFromNow();
    // The end of what the cut left; the length of the appended entries is measured from here: 30 +
    // 30 + 60 = 120.
    const int32_t start = u.GetLastEntry()->GetEnd();
    ASSERT_TRUE(u.PlanStanceChange(SStance{2, 0, 0, 2, 0}, nullptr));
    EXPECT_EQ(Appended(u), (std::vector<int>{PA_TURN, PA_STAND_TO_KNEEL, PA_KNEEL_TO_PRONE}));
    EXPECT_EQ(u.GetLastEntry()->GetEnd() - start, 120);
    EXPECT_EQ(u.GetLastEntry()->shapeId, 8);
    EXPECT_EQ(u.GetLastEntry()->stance.stand, 2);
}

// Going down, the turn comes first; rising from prone, the turn comes last. A unit that stays
// prone turns on the ground with a single entry.
TEST_F(Plans, RisingFromProneTurnsAfterwardsAndStayingProneTurnsLying)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0);
    u.PlanFromNow();
    ASSERT_TRUE(u.PlanStanceChange(SStance{2, 0, 0, 0, 0}, nullptr));
    // Index of the entry that completes lying down; what the second change appends starts one
    // after it.
    const int lying = u.GetPlan().Last();
    ASSERT_TRUE(u.PlanStanceChange(SStance{1, 0, 0, 2, 0}, nullptr));
    EXPECT_EQ(u.GetPlan().At(lying + 1)->action, PA_PRONE_TO_KNEEL);
    EXPECT_EQ(u.GetPlan().At(lying + 2)->action, PA_TURN);
    EXPECT_EQ(u.GetPlan().Last(), lying + 2);

    CTactUnit& w = Soldier(ENEMY_SQUAD, u"Wes", F(12, 4), 0);
    w.PlanFromNow();
    ASSERT_TRUE(w.PlanStanceChange(SStance{2, 0, 0, 0, 0}, nullptr));
    const int down = w.GetPlan().Last();
    ASSERT_TRUE(w.PlanStanceChange(SStance{2, 0, 0, 2, 0}, nullptr));
    EXPECT_EQ(w.GetPlan().Last(), down + 1);
    EXPECT_EQ(w.GetLastEntry()->action, PA_TURN);
    EXPECT_EQ(w.GetLastEntry()->shapeId, 8);
}

TEST_F(Plans, KneelingIsRefusedOnALadderFieldStandingIsNot)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(1, 0), 0);
    // The case rests on this field having a ladder side for the unit's footprint; without one the
    // refusal below would show nothing about ladders.
    ASSERT_NE(map->GetLadderSide(F(1, 0), u.GetLastShape()), 0);
    const int last = u.GetPlan().Last();
    EXPECT_FALSE(u.AppendKneel(0));
    // A refused append leaves no entry behind, so the caller can go on with the same plan, as the
    // stand below does.
    EXPECT_EQ(u.GetPlan().Last(), last);
    EXPECT_TRUE(u.AppendStand(0));
    EXPECT_EQ(u.GetPlan().Last(), last + 1);
}

TEST_F(Plans, LyingDownIntoTheWallOrOffTheMapFails)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(0, 10), 6);
    u.PlanFromNow();
    const int last = u.GetPlan().Last();
    EXPECT_FALSE(u.AppendProne(6));   // no field beyond x = 0
    CTactUnit& w = Soldier(ENEMY_SQUAD, u"Wall", F(8, 9), 2);
    w.PlanFromNow();
    const int wl = w.GetPlan().Last();
    EXPECT_FALSE(w.AppendProne(2));   // x = 10 is the wall
    EXPECT_EQ(u.GetPlan().Last(), last);
    EXPECT_EQ(w.GetPlan().Last(), wl);
    // Facing inwards from the same field works, so the refusal came from the direction, and the
    // plan was still usable after it.
    EXPECT_TRUE(u.AppendProne(2));
}

TEST_F(Plans, ProneStepsTakeTheProneShapeAndTheDebugMoveStyle)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0);
    u.PlanFromNow();
    ASSERT_TRUE(u.PlanStanceChange(SStance{2, 0, 0, 2, 0}, nullptr));
    // The setting matters while the entry is built: it is put back to 0 right after the append,
    // and the checks read what the entry stored. Setting 3 gives style 6 on this prone step.
    SetMoveStyleSetting(3);
    ASSERT_TRUE(u.AppendMoveStep(20, u.GetLastPlannedField(), 2, 4, true));
    SetMoveStyleSetting(0);
    EXPECT_EQ(u.GetLastEntry()->shapeId, 8);
    EXPECT_EQ(u.GetLastEntry()->stance.moveStyle, 6);
    EXPECT_EQ(u.GetLastEntry()->stance.move, 4);
    ASSERT_TRUE(u.AppendMoveStep(20, u.GetLastPlannedField(), 2, 4, false));
    EXPECT_EQ(u.GetLastEntry()->stance.moveStyle, 0);
    // A wait of 0 ticks is accepted and lengthened to 1, the same rule the entry's constructor
    // keeps.
    EXPECT_TRUE(u.AppendWait(0));
    EXPECT_EQ(u.GetLastEntry()->timeLength, 1);
}

// A step is tested against where other units will be by their plans, not only where they stand:
// the far unit is ten fields from (3, 4) when the check fails.
TEST_F(Plans, AFarUnitWhosePlanComesToTheFieldStillBlocksTheStep)
{
    CTactUnit& far = Soldier(ENEMY_SQUAD, u"Far", F(3, 14));
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Ada", F(3, 3));
    // The far unit's plan takes it onto (3, 4) during the other's step (a hand-made jump).
    far.PlanFromNow();
    ASSERT_TRUE(far.AppendStepTo(F(3, 4)));
    far.AppendIdle();
    u.PlanFromNow();
    ASSERT_TRUE(u.AppendMoveStep(12, F(3, 3), 0, 2, true));
    u.AppendMoveEnd();
    u.AppendIdle();
    EXPECT_FALSE(u.CheckNextStep(true, TICK_INFINITE));
    // Without that plan the step is free.
    far.PlanFromNow();
    // The far unit's plan is cut and closed where it stands, so the same check of the other unit's
    // unchanged plan now passes.
    far.AppendIdle();
    EXPECT_TRUE(u.CheckNextStep(true, TICK_INFINITE));
}

TEST_F(Plans, ActivityProgressAndTheTimeLeft)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0);
    EXPECT_EQ(u.GetActivityStatus(), 5);   // the placing wait, weapon lowered
    u.PlanFromNow();
    SEquipTransaction t;
    // The length of the equipment entry in ticks, against which its progress is measured.
    t.time = 40;
    ASSERT_TRUE(u.AppendEquip(t, true));
    ASSERT_TRUE(u.AppendMoveStep(12, u.GetLastPlannedField(), 2, 3, false));
    u.AppendMoveEnd();
    u.AppendIdle();
    // Thirty ticks make a second, and the time left runs to the start of the closing idle, which
    // itself has no end.
    EXPECT_FLOAT_EQ(u.GetSecondsUntilLastEntry(), float(u.GetLastEntry()->timeStart) / 30.0f);
    EXPECT_TRUE(u.IsPlanContinuing());
    // One update uses up the placing wait and ten run the entry: 10 of 40 ticks is 25 percent.
    for (int i = 0; i < 11; ++i)
        u.Update();   // ten ticks into the equipment entry
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_EQUIP);
    EXPECT_EQ(u.GetActivityStatus(), 2);
    EXPECT_EQ(u.GetEntryProgress(), 25);
    // Tick 11 plus 31 is tick 42, one past the entry's end at 41, so the move step is running.
    for (int i = 0; i < 31; ++i)
        u.Update();
    ASSERT_EQ(u.GetCurrentEntry()->action, PA_MOVE);
    EXPECT_EQ(u.GetActivityStatus(), 10);   // movement mode 3
    EXPECT_EQ(u.GetEntryProgress(), 0);
    // Many more updates than the twelve-tick step needs, so the idle is running; the time left is
    // then 0 and not negative.
    for (int i = 0; i < 300; ++i)
        u.Update();
    EXPECT_EQ(u.GetCurrentEntry()->action, PA_IDLE);
    EXPECT_FALSE(u.IsPlanContinuing());
    EXPECT_EQ(u.GetSecondsUntilLastEntry(), 0.0f);
    EXPECT_EQ(u.currentData->field, F(6, 5));
}

TEST_F(Plans, AUnitWhoseHealthRunsOutFallsDeadOnTheManagersTick)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0);
    CTactUnit& v = Soldier(PLAYER_SQUAD, u"Bo", F(7, 5), 0);
    // The damage goes straight to the health, so the unit is no longer alive but not yet marked
    // dead. The manager's next tick finds it and plans the dying.
    u.GetStratUnit()->GetCharacter()->health.AddDamage(100000, 0, 0);
    ASSERT_FALSE(u.IsAlive());
    ASSERT_FALSE(u.dead);
    Ticks(1);
    EXPECT_TRUE(u.dead);
    EXPECT_EQ(u.GetLastEntry()->action, PA_DEAD);
    EXPECT_EQ(u.GetPlan().At(u.GetPlan().Last() - 1)->action, PA_DYING);
    EXPECT_FALSE(v.dead) << "a living unit stands on";
    const auto entries = u.GetPlan().Last();
    Ticks(3);
    EXPECT_EQ(u.GetPlan().Last(), entries) << "a dead unit's dying is planned once";
    EXPECT_EQ(mng->Die(u.id), 1);
}

// Die answers 0 just once: 1 while the unit lives, 0 for the first call after its health ran out,
// and 1 again when the dead mark is set.
TEST_F(Plans, DyingAndStandingUp)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0);
    EXPECT_EQ(mng->Die(u.id), 1);   // alive
    u.GetStratUnit()->GetCharacter()->health.AddDamage(100000, 0, 0);
    ASSERT_FALSE(u.IsAlive());
    EXPECT_EQ(mng->Die(u.id), 0);
    EXPECT_TRUE(u.dead);
    EXPECT_EQ(u.GetLastEntry()->action, PA_DEAD);
    EXPECT_EQ(u.GetPlan().At(u.GetPlan().Last() - 1)->action, PA_DYING);
    EXPECT_EQ(mng->Die(u.id), 1);   // already marked
    Ticks(2);
    // The refused calls and the ticks add no second report of the same death.
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_KILLED"}));

    CTactUnit& v = Soldier(PLAYER_SQUAD, u"Bo", F(7, 2), 0);
    ASSERT_EQ(mng->KnockDown(v.id, Vector3(0, 0, 0), 1.0f, true), 0);
    // The unit is put on the given field at once, without a tick, and no longer counts as falling;
    // the 90 ticks of getting up follow the running entry.
    EXPECT_EQ(mng->StandUp(v.id, F(7, 3)), 0);
    EXPECT_FALSE(v.falling);
    EXPECT_EQ(v.currentData->field, F(7, 3));
    EXPECT_EQ(v.GetPlan().At(v.GetPlan().Begin() + 1)->action, PA_STAND_UP);
    EXPECT_EQ(v.GetPlan().At(v.GetPlan().Begin() + 1)->timeLength, 90);
    // No unit has the id 55, and 9 is the answer for that.
    EXPECT_EQ(mng->StandUp(55, F(7, 3)), 9);
}
