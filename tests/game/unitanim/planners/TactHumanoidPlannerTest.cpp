// The humanoid tactical planner on the scripted unit: planting the feet, the dispatch by action,
// walking along a segment and keeping the steps in line with a changed plan, turning, stance
// changes and aiming. msPerTick is 100 (the clock is not started), so tick t is t x 100 ms.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CSubject.h"
#include "game/tact/scene/CAnimationLink.h"
#include "olk/Random.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;

namespace {

// A humanoid on the scripted unit with its planner; with a ragdoll (a physics system) or without
// the looking-around idle when asked.
template <bool Ragdoll, bool WithoutLook>
struct HumanoidWorld : testing::Test
{
    // The subject is built on the unit and the planner on the subject and the scripted unit, so
    // this order is fixed. The planner is handed to the subject last, once it exists.
    void SetUp() override
    {
        msPerTick = 100.0f;
        unit = unitWorld.MakeUnit(1, 1);
        human = std::make_unique<H>(unit.get(), nullptr);
        planner = std::make_unique<TactHumanoidAnimPlanner>(human.get(), &scripted);
        human->SetPlanner(planner.get(), true);
        scripted.hasScene = false;
    }
    // The planner is taken off the subject while both still live. Members are destroyed in reverse
    // order, so the planner goes before the subject, which would otherwise still hold a pointer to
    // it.
    void TearDown() override { human->SetPlanner(nullptr, true); }
    CAnimQueue& Queue(int i) { return *human->GetSubject()->GetQueue(i); }
    // Counts what waits on queue 0 (the body) and queue 1 (the upper body) together, so a test can
    // tell that a plan added no animation to either.
    int Requests() { return Queue(0).Count() + Queue(1).Count(); }
    // Index 0 is the oldest step. Where the feet were planted first, the planted pair sits at 0
    // and 1 and the steps of the plan begin at 2.
    FootStep& Step(int i) { return *planner->steps.At(i); }

    // Declared ahead of the world, whose initializer takes its address, and so destroyed after it.
    // It exists in each variant of the fixture but is passed on only when Ragdoll is set.
    CAnimPhysSystem physics;
    // The set names the folders the world is built without. Both arms spell out the set type
    // because the two sides of a conditional must agree on one.
    SubjectsWorld world{WithoutLook ? std::set<std::string>{"IdleLook/"} : std::set<std::string>{},
                        Ragdoll ? &physics : nullptr};
    UnitWorld unitWorld;
    ScriptedUnit scripted;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<H> human;
    std::unique_ptr<TactHumanoidAnimPlanner> planner;
};
using HumanoidPlannerTest = HumanoidWorld<false, false>;
using RagdollPlannerTest = HumanoidWorld<true, false>;
using NoLookIdleTest = HumanoidWorld<false, true>;

TEST_F(HumanoidPlannerTest, AnEmptyQueuePlantsTheFeetOfThePosture)
{
    struct Case
    {
        int posture;
        int steps;
        int folder;
    };
    // Postures 0 and 1 are planted as a pair from the same standing folder and differ in sS alone;
    // posture 2 gets a single step from the prone folder.
    for (const Case c : {Case{0, 2, H::STAND_MIL}, Case{1, 2, H::STAND_MIL}, Case{2, 1, H::PRONE}}) {
        SCOPED_TRACE(c.posture);
        scripted.plans.clear();
        // The feet are planted when there are no steps, so the steps of the case before have to go
        // or this case would find them and plant nothing.
        planner->steps.DeleteAll();
        // The arguments are action, field, first tick, length in ticks, direction and posture.
        // Ticks 10 to 40 are 1000 to 4000 ms, so the call below plans at the plan's first moment.
        scripted.AddPlan(3, Field(1, 1), 10, 30, 4, c.posture);
        planner->Plan(1000);
        ASSERT_EQ(planner->steps.Count(), c.steps);
        for (int i = 0; i < c.steps; ++i) {
            EXPECT_EQ(Step(i).aT, human->GetFolder(c.folder));
            EXPECT_EQ(CHumanoidSubject::GetLeg(Step(i)), i);
            EXPECT_EQ(Step(i).sS, c.posture);
            // Planted feet are already down: the step is stamped with the time of the call and has
            // no length, so there is no movement to play.
            EXPECT_EQ(Step(i).time, 1000u);
            EXPECT_EQ(Step(i).lng, 0u);
        }
        // The leg to move next is the one that did not step last. The pair ends with leg 1, which
        // gives 0; the single prone step is leg 0, which gives 1.
        EXPECT_EQ(planner->currentLeg, c.steps == 2 ? 0 : 1);
        EXPECT_EQ(planner->info.lastPA, 3);
    }
}

TEST_F(HumanoidPlannerTest, FeetOnALadderFaceTheLadder)
{
    scripted.ladderKind = 2;
    scripted.AddPlan(3, scripted.ladder, 0, 30, 0);
    planner->Plan(0);
    ASSERT_EQ(planner->steps.Count(), 2);
    // The facing follows the ladder's kind: kind 2 gives direction 6, and the kind itself is
    // carried along in the step's ladderInfo.
    EXPECT_EQ(Step(0).uDir, 6);
    EXPECT_EQ(Step(0).ladderInfo, 2);
}

TEST_F(HumanoidPlannerTest, UsingAnEmptyHandIsNoActionAndUsageFiveAnimatesNothing)
{
    scripted.AddPlan(3, Field(1, 1), 0, 30);
    planner->Plan(0);
    // The baselines are taken after the first plan, so the planted feet and whatever standing put
    // on the queues are not counted against the action that follows.
    const int before = Requests();
    const int steps = planner->steps.Count();
    scripted.plans[0].action = 23;
    planner->Plan(0);
    // An action that is turned down leaves lastPA at the standing action, 3. With usage 5 the
    // action is accepted and lastPA becomes 23, though no request or step is added, so the two
    // outcomes differ in lastPA alone.
    EXPECT_EQ(planner->info.lastPA, 3);   // nothing happened
    scripted.usage = 5;
    planner->Plan(0);
    EXPECT_EQ(planner->info.lastPA, 23);
    EXPECT_EQ(Requests(), before);
    EXPECT_EQ(planner->steps.Count(), steps);
}

TEST_F(HumanoidPlannerTest, TheInteractionAndRelocationActionsAddNothing)
{
    scripted.AddPlan(3, Field(1, 1), 0, 30);
    planner->Plan(0);
    const int before = Requests();
    // The same plan is rewritten in place for each action. That lastPA follows shows the action
    // was dispatched, not ignored, while the two planted steps and the request count stay as they
    // were.
    for (int action = 26; action <= 30; ++action) {
        scripted.plans[0].action = action;
        planner->Plan(0);
        EXPECT_EQ(Requests(), before) << action;
        EXPECT_EQ(planner->steps.Count(), 2) << action;
        EXPECT_EQ(planner->info.lastPA, action);
    }
}

TEST_F(HumanoidPlannerTest, StandingToKneelingPlantsKneelingStepsAndTheCarryRequest)
{
    // The plan runs from 1000 to 4000 ms. The first foot lands at its middle, 1000 + 3000 / 2 =
    // 2500, and the second at its end, 4000, each step taking 1500 ms. The times come from the
    // plan and not from the call, which is made at 0.
    SPlannerPlan& plan = scripted.AddPlan(14, Field(1, 1), 10, 30);
    plan.posture = 1;
    planner->Plan(0);
    ASSERT_EQ(planner->steps.Count(), 4);   // the planted pair, then the kneeling pair
    const FootStep& a = Step(2);
    const FootStep& b = Step(3);
    EXPECT_EQ(a.aT, human->GetFolder(H::KNEEL));
    EXPECT_EQ(a.time, 2500u);
    EXPECT_EQ(b.time, 4000u);
    EXPECT_EQ(a.lng, 1500u);
    EXPECT_EQ(b.lng, 1500u);
    EXPECT_EQ(CHumanoidSubject::GetLeg(a), 0);
    EXPECT_EQ(CHumanoidSubject::GetLeg(b), 1);
    // One sound for the whole change: the first foot of the pair makes it and the second is
    // silent.
    EXPECT_TRUE(a.playSound);
    EXPECT_FALSE(b.playSound);
    EXPECT_EQ(a.sS, 1);
    // The carry over the change on the upper body, blended in over all of it.
    ASSERT_GE(Queue(1).Count(), 1);
    auto* carry = static_cast<CAnimRequest*>(Queue(1).Last());
    EXPECT_EQ(carry->start, 1000u);
    EXPECT_EQ(carry->end, 4000u);
    // The blend is one millisecond shorter than the request: 4000 - 1000 - 1 = 2999.
    EXPECT_EQ(carry->blendToPrev, 2999u);
    EXPECT_GE(Queue(0).Count(), 1);   // the kneel change itself
}

TEST_F(HumanoidPlannerTest, KneelingBackUpPlantsStandingSteps)
{
    SPlannerPlan& plan = scripted.AddPlan(15, Field(1, 1), 10, 30, 4, 0);
    // The two postures serve different steps: the planted pair takes prevPosture, the posture
    // before the plan, and the pair that ends the change takes the plan's own posture, 0.
    plan.prevPosture = 1;
    planner->Plan(0);
    ASSERT_EQ(planner->steps.Count(), 4);
    EXPECT_EQ(Step(0).sS, 1);   // planted kneeling, as before the plan
    EXPECT_EQ(Step(2).aT, human->GetFolder(H::STAND_MIL));
    EXPECT_EQ(Step(2).time, 2500u);
    EXPECT_EQ(Step(3).time, 4000u);
    EXPECT_EQ(Step(2).sS, 0);
    EXPECT_EQ(planner->currentLeg, 0);
}

TEST_F(HumanoidPlannerTest, HoldingAimForOneTickAddsNothing)
{
    scripted.usage = 1;   // a rifle in hand
    scripted.AddPlan(21, Field(1, 1), 10, 1);
    planner->Plan(0);
    EXPECT_EQ(Queue(1).Count(), 0);
    // The length is held twice, in timeLength and in the span, and both are changed together so
    // that the plan stays consistent. Two ticks is the shortest aim that gets a request.
    scripted.plans[0].timeLength = scripted.plans[0].span.length = 2;
    planner->Plan(0);
    EXPECT_EQ(Queue(1).Count(), 1);
}

TEST_F(HumanoidPlannerTest, TurningToTheSameDirectionAddsNothing)
{
    scripted.AddPlan(7, Field(1, 1), 10, 10, 4);
    planner->Plan(1000);
    EXPECT_EQ(planner->steps.Count(), 2);
    const int before = Requests();
    // Called directly with equal old and new directions, past the dispatch by action, so the early
    // way out of the turn itself is checked and not just the plan's.
    planner->TurnInPlace(4, 4, Field(1, 1), 1000, 1000, true, 0, 0, 0);
    EXPECT_EQ(planner->steps.Count(), 2);
    EXPECT_EQ(Requests(), before);
}

TEST_F(HumanoidPlannerTest, TurningPlantsTwoStepsFacingTheNewDirection)
{
    SPlannerPlan& plan = scripted.AddPlan(7, Field(1, 1), 10, 10, 6);
    // The turn goes from 4 to 6 between 1000 and 2000 ms, one foot landing halfway at 1500 and the
    // other at the end. The count of 2 means the turning steps stand alone in the list, with no
    // planted pair before them.
    plan.prevDirection = 4;
    planner->Plan(0);
    ASSERT_EQ(planner->steps.Count(), 2);
    EXPECT_EQ(Step(0).uDir, 6);
    EXPECT_EQ(Step(0).time, 1500u);
    EXPECT_EQ(Step(1).time, 2000u);
    EXPECT_TRUE(Step(1).proc);
}

// A walk over six fields along +x from (0, 1): one plan per field, three ticks each.
struct WalkTest : HumanoidPlannerTest
{
    // For Walk(6) the moves start at ticks 10, 13, 16, 19, 22 and 25 and take plan indices 0 to 5.
    // The standing plan has index 6 and starts at tick 28, so the last move ends at 2800 ms.
    void Walk(int fields, int kind = 3)
    {
        for (int i = 0; i < fields; ++i)
            scripted.AddMove(Field(i, 1), Field(i + 1, 1), 2, 10 + 3 * i, kind);
        scripted.AddPlan(3, Field(fields, 1), 10 + 3 * fields, TICK_INFINITE, 2);
        // The unit already faces the way it walks, so no turn comes into the first move.
        scripted.plans[0].prevDirection = 2;
    }
};

TEST_F(WalkTest, ASixFieldWalkAlternatesLegsAndEndsAtTheLastField)
{
    Walk(6);
    planner->Plan(1000);
    const int planted = 2;
    ASSERT_GT(planner->steps.Count(), planted + 2);
    EXPECT_EQ(planner->info.movePTP, 5);
    // Six moves join seven points, since the start field counts as a part of its own.
    EXPECT_EQ(planner->segment.parts.size(), 7u);
    uint32_t previous = 0;
    for (int i = planted; i < planner->steps.Count(); ++i) {
        SCOPED_TRACE(i);
        const FootStep& s = Step(i);
        // The first walking step is left out of the comparison, as which leg starts the walk is a
        // choice of its own; from there on the legs must alternate.
        if (i > planted)
            EXPECT_NE(CHumanoidSubject::GetLeg(s), CHumanoidSubject::GetLeg(Step(i - 1)));
        EXPECT_GT(s.time, previous);
        EXPECT_TRUE(s.playSound);
        previous = s.time;
    }
    const FootStep& last = *planner->steps.Last();
    EXPECT_EQ(last.time, 2800u);   // the end of the last move plan
    // The last field lies at 6 x 50 = 300 and the unit's shape offset adds 25.
    EXPECT_NEAR(last.uPos.x, 6 * 50.0f + 25.0f, 0.01f);
    EXPECT_EQ(last.field, Field(6, 1));
    EXPECT_EQ(last.mS, 0);   // the walk ends in a stop

    // Planning again inside the segment adds nothing; the requests come in rising order.
    const int count = planner->steps.Count();
    for (uint32_t t = 1000; t <= 3200; t += 100) {
        // The plan the unit is in at time t: 1000 gives 0, 1300 gives 1. From 2800 on the quotient
        // is 6 or more and is held at 5, the last move. The unsigned subtraction cannot wrap
        // because t starts at 1000.
        scripted.current = std::min<int>(5, static_cast<int>((t / 100 - 10) / 3));
        planner->Plan(t);
        planner->Update(t);
    }
    // An upper bound, not an equality: steps may leave the list as time passes, but planning
    // inside the same segment must not add to it.
    EXPECT_EQ(planner->steps.Count() <= count, true);
    // Checked with ASSERT because the last request is dereferenced below, which an empty queue
    // would not survive.
    ASSERT_GT(Queue(0).Count(), 0);
    for (int i = 1; i < Queue(0).Count(); ++i)
        EXPECT_LE(Queue(0).Get(i - 1)->start, Queue(0).Get(i)->start);
    // Once the walk is over, the queue-0 requests end with the last step.
    EXPECT_EQ(Queue(0).Last()->end, 2800u);
}

TEST_F(WalkTest, AStairSegmentTakesOneStepPerPart)
{
    scripted.stairs = Field(1, 1);
    scripted.AddMove(Field(0, 1), Field(1, 1), 2, 10);
    scripted.AddPlan(3, Field(1, 1), 13, TICK_INFINITE, 2);
    scripted.stairs = Field(1, 1);
    planner->Plan(1000);
    // The planted pair and one step. A single move has two parts, its start and its end, and the
    // step to the end part takes the whole move: 3 ticks, 300 ms, landing at 1300.
    ASSERT_EQ(planner->steps.Count(), 3);
    EXPECT_EQ(planner->steps.Last()->flags & 1, 1);
    EXPECT_EQ(planner->steps.Last()->time, 1300u);
    EXPECT_EQ(planner->steps.Last()->lng, 300u);
}

TEST_F(WalkTest, AMoveAppendedMidWalkIsContinued)
{
    Walk(3);
    scripted.plans.pop_back();   // the walk ends in the queue with its last move
    planner->Plan(1000);
    const int count = planner->steps.Count();
    // movePTS is set while no plan follows the walk's last move. The move added below starts at
    // tick 19, where the three before it end (10 + 3 x 3), and with a plan following, the flag is
    // cleared.
    EXPECT_TRUE(planner->info.movePTS);
    scripted.AddMove(Field(3, 1), Field(4, 1), 2, 19);
    planner->Plan(1000);
    // Continuing the walk touches the last step, which gets chn set, and does not replace the
    // steps already planned.
    EXPECT_EQ(planner->steps.Count(), count);   // steps kept
    EXPECT_TRUE(planner->steps.Last()->chn);
    EXPECT_FALSE(planner->info.movePTS);
}

TEST_F(WalkTest, AReplacedPathCutsTheSegmentAtTheFirstMismatch)
{
    Walk(4);
    planner->Plan(1000);
    EXPECT_EQ(planner->segment.endPlan, 3);
    // From the third plan on the path turns.
    scripted.plans.resize(2);
    // The new third plan starts at the tick of the old one, 16, but leads to (2, 2) in direction 0
    // instead of on to (3, 1). The first two plans still match the segment.
    scripted.AddMove(Field(2, 1), Field(2, 2), 0, 16);
    scripted.AddPlan(3, Field(2, 2), 19, TICK_INFINITE, 0);
    planner->Plan(1000);
    EXPECT_EQ(planner->segment.endPlan, 1);
    EXPECT_EQ(planner->info.movePTP, 1);
    // Two matching moves leave three parts. They end at tick 16, so a step later than 1600 ms
    // would belong to the path that was given up.
    EXPECT_EQ(planner->segment.parts.size(), 3u);
    EXPECT_LE(planner->steps.Last()->time, 1600u);
}

TEST_F(WalkTest, AnInvalidFieldPlansNoSteps)
{
    // Just the target of the move is invalid, its start is an ordinary field. One bad end is
    // enough for the walk to get no steps, while planting the feet beforehand still works.
    scripted.AddMove(Field(0, 1), Field(1, 1, 9), 2, 10);
    planner->Plan(1000);
    EXPECT_EQ(planner->steps.Count(), 2);   // the planted feet only
}

TEST_F(WalkTest, StartingLegsFollowTheTurnIntoTheMove)
{
    // Standing towards direction 4, moving towards 2 (90 degrees to the right of 4's heading...).
    const int right = planner->ChooseStartLeg(human->GetFolder(H::STAND_MIL), 4, 0, 3);
    // Directions 3 and 5 lie one step to either side of 4, so the two turns mirror each other and
    // must start with opposite legs. A direction of -1 means none is known, and the choice falls
    // back to the subject's side leg.
    const int left = planner->ChooseStartLeg(human->GetFolder(H::STAND_MIL), 4, 0, 5);
    EXPECT_NE(right, left);
    EXPECT_EQ(planner->ChooseStartLeg(human->GetFolder(H::STAND_MIL), -1, 0, 3), human->GetSideLeg(0));
}

} // namespace

namespace {

TEST(FallImpulse, TheForceIsLimitedAndScaled)
{
    const Vector3 centre(0, 0, 50);
    struct Case
    {
        float force;
        float length;
    };
    // The length is 0.049 per unit of force with the force capped at 5: 3 gives 0.147, while 5 and
    // 7 both give 0.245. A force of 0.1 would scale to 0.0049, well above the tolerance, so the
    // expected zero shows that weak forces are dropped and not merely small.
    for (const Case c : {Case{7.0f, 0.245f}, Case{5.0f, 0.245f}, Case{3.0f, 0.147f}, Case{0.1f, 0.0f},
                         Case{-2.0f, 0.0f}}) {
        // The hit lies 10 units from the centre on the negative y side, so the push runs along
        // positive y.
        const Vector3 v = FallImpulse(centre, Vector3(0, -10, 50), c.force);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.length, 1e-5f) << c.force;
        EXPECT_GE(v.y, 0.0f);   // away from the hit
    }
    const Vector3 none = FallImpulse(centre, centre, 4.0f);   // no direction: a plain fall
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
}


TEST_F(RagdollPlannerTest, AFallWithForcePushesAndAWeakOneJustFalls)
{
    CSubject& core = *human->GetSubject();
    ASSERT_TRUE(core.HasPhysController());
    scripted.ragdoll = true;
    scripted.hitPoint = Vector3(100, -300, 40);
    for (const float force : {7.0f, 0.1f}) {
        SCOPED_TRACE(force);
        // The plans, the lying flag and the physics queue are all put back for the second force.
        // Otherwise the count of one request and the lying flag could still be those of the first
        // fall.
        scripted.plans.clear();
        scripted.lying = false;
        core.GetPhysQueue()->Clear();
        scripted.fallForce = force;
        scripted.AddPlan(12, Field(1, 1), 10, TICK_INFINITE);
        planner->Plan(1000);
        ASSERT_EQ(core.GetPhysQueue()->Count(), 1);
        auto* request = static_cast<CPhysRequest*>(core.GetPhysQueue()->Last());
        // Type 5 is the fall with a push, type 1 the plain fall. A force of 0.1 gives no impulse,
        // so it ends in the plain one.
        EXPECT_EQ(request->type, force > 1.0f ? 5 : 1);
        EXPECT_EQ(request->start, 1000u);
        EXPECT_TRUE(planner->falling);
        EXPECT_TRUE(scripted.lying);
        // The fall lasts until the body is reported at rest, not until the plan ends: this plan
        // has no end.
        planner->PhysicsRest(5000);
        EXPECT_FALSE(planner->falling);
    }
}

TEST_F(HumanoidPlannerTest, WithoutPhysicsTheStandUpFieldIsWhereTheUnitStands)
{
    SFieldId field;
    // Starts at a value the call is not expected to give, so the 5 below must have been written by
    // it.
    float value = -1.0f;
    ASSERT_TRUE(planner->GetStandUpField(100, field, value));
    EXPECT_EQ(field, scripted.standing);
    EXPECT_EQ(value, 5.0f);
}

TEST_F(HumanoidPlannerTest, WithoutARagdollAFallLiesDownAtOnce)
{
    scripted.AddPlan(12, Field(1, 1), 10, TICK_INFINITE);
    planner->Plan(1000);
    EXPECT_TRUE(scripted.lying);
    EXPECT_TRUE(planner->falling);
    ASSERT_EQ(planner->steps.Count(), 3);   // the lying pose's three steps
    EXPECT_TRUE(planner->steps.Last()->rotComp);
    EXPECT_EQ(Queue(0).Count(), 1);
    // Getting up from the lying pose: three standing steps and the stand-up request.
    scripted.plans[0].action = 13;
    // Ticks 30 to 50, that is 3000 to 5000 ms: the second of the three standing steps lands in the
    // middle, at 4000, and the last at the end.
    scripted.plans[0].timeLength = scripted.plans[0].span.length = 20;
    scripted.plans[0].timeStart = scripted.plans[0].span.start = 30;
    planner->Plan(3000);
    // The count is again 3 and not 6: the standing steps take the place of the lying ones.
    ASSERT_EQ(planner->steps.Count(), 3);
    EXPECT_EQ(planner->steps.Last()->time, 5000u);
    EXPECT_EQ(planner->steps.At(1)->time, 4000u);
}

} // namespace

namespace {

float FloatParam(const CAnimParamValues& values, const char* name)
{
    // The index is tested first, so an unknown name never reaches the flag lookup. An unknown or
    // unset parameter gives -1000, far from the values expected here, so that a parameter set to 0
    // can be told from one that was not set.
    const int index = FindAnimParam(name);
    return index >= 0 && values.GetFlag(index) ? values.GetFloat(index, false) : -1000.0f;
}
int IntParam(const CAnimParamValues& values, const char* name)
{
    const int index = FindAnimParam(name);
    return index >= 0 && values.GetFlag(index) ? values.GetInt(index, false) : -1000;
}

TEST_F(HumanoidPlannerTest, OnlyAWeaponInHandIsRaised)
{
    scripted.AddPlan(18, Field(1, 1), 10, 30);
    planner->Plan(0);
    EXPECT_EQ(Queue(1).Count(), 0);   // an empty hand
    // From here on the hand counts as holding a weapon, and what decides is its kind: 13 is
    // refused and 3 is raised. The same plan is given each time, so the one request at the end
    // comes from the last call.
    scripted.usage = 1;
    scripted.handKind = 13;           // a creature weapon
    planner->Plan(0);
    EXPECT_EQ(Queue(1).Count(), 0);
    scripted.handKind = 3;
    planner->Plan(0);
    EXPECT_EQ(Queue(1).Count(), 1);
}

TEST_F(HumanoidPlannerTest, ATargetStraightAboveAimsAtTheLimit)
{
    scripted.usage = 1;
    Vector3 head;
    human->GetHeadPosition(head);
    scripted.hasAim = true;
    // Same x and y as the head, so there is no horizontal distance to take a direction from. Both
    // angles then come out at the limit of 89 degrees.
    scripted.aim = Vector3(head.x, head.y, head.z + 500.0f);
    scripted.AddPlan(21, Field(1, 1), 10, 30);
    planner->Plan(0);
    ASSERT_EQ(Queue(1).Count(), 1);
    EXPECT_FLOAT_EQ(FloatParam(planner->lastUpperParams, "WEAPON_HEIGHT"), 89.0f);
    EXPECT_FLOAT_EQ(FloatParam(planner->lastUpperParams, "WEAPON_DIRECTION"), 89.0f);
    EXPECT_TRUE(planner->info.lastFTE);
    // No target: no aim offset at all.
    scripted.hasAim = false;
    planner->Plan(0);
    // The height is set to 0 here, not left out, as an unset parameter would read as -1000.
    // lastFTE tells the two cases apart: true with a target, false without.
    EXPECT_FLOAT_EQ(FloatParam(planner->lastUpperParams, "WEAPON_HEIGHT"), 0.0f);
    EXPECT_FALSE(planner->info.lastFTE);
}

// An aim's WEAPON_TYPE is how the soldier's hands hold what they carry in the plan's posture (the
// empty-handed soldier holds nothing in one hand: 1), not the class of a carried weapon.
TEST_F(HumanoidPlannerTest, AnAimTakesTheHoldTypeOfThePosture)
{
    scripted.usage = 1;
    scripted.hasAim = true;
    scripted.aim = Vector3(500.0f, 500.0f, 0.0f);
    for (const int posture : {0, 2}) {
        SCOPED_TRACE(posture);
        scripted.plans.clear();
        scripted.AddPlan(21, Field(1, 1), 10, 30, 4, posture);
        planner->Plan(0);
        // The parameter is compared with the unit's own answer for the posture and then with the
        // plain value, 1 with an inventory and 0 without, so that a change in the unit's answer
        // does not pass unnoticed.
        EXPECT_EQ(IntParam(planner->lastUpperParams, "WEAPON_TYPE"), unit->GetAimHoldType(posture));
        EXPECT_EQ(IntParam(planner->lastUpperParams, "WEAPON_TYPE"), unit->GetInventory() ? 1 : 0);
        EXPECT_EQ(IntParam(planner->lastUpperParams, "WEAPON_MODE"), 0);
    }
}

TEST_F(HumanoidPlannerTest, AShotFiresTheHeldItemsToo)
{
    scripted.usage = 1;
    scripted.AddPlan(23, Field(1, 1), 10, 6);
    planner->Plan(0);
    ASSERT_EQ(scripted.fired.size(), 1u);
    EXPECT_EQ(scripted.fired[0].first, 1000u);
    // The second value is a length and not an end: 6 ticks are 600 ms, counted from the start at
    // 1000.
    EXPECT_EQ(scripted.fired[0].second, 600u);
    ASSERT_EQ(Queue(1).Count(), 1);   // the shot on the upper body
    EXPECT_EQ(Queue(1).Last()->start, 1000u);
}

TEST_F(HumanoidPlannerTest, AThrowIsAimedThirtyDegreesUp)
{
    scripted.usage = 2;
    scripted.hasAim = true;
    // The target lies well below the soldier, yet the height is 30: a throw takes a fixed angle
    // and not the one towards its target.
    scripted.aim = Vector3(500, 75, -200);
    scripted.AddPlan(23, Field(1, 1), 10, 30);
    planner->Plan(0);
    EXPECT_FLOAT_EQ(FloatParam(planner->lastUpperParams, "WEAPON_HEIGHT"), 30.0f);
    EXPECT_EQ(planner->info.lastPA, 23);
}

TEST_F(HumanoidPlannerTest, AReloadFromTheBeltOrTheGroundTakesLocationOne)
{
    struct Case
    {
        bool slot5, slot6, slot28;
        int location;
    };
    // Slot 28 alone gives location 1, but slot 5 takes precedence over it and gives 0. Slot 6
    // alone also gives 1, and with none of the three the location is 0.
    for (const Case c : {Case{false, false, true, 1}, Case{true, false, true, 0}, Case{false, true, false, 1},
                         Case{false, false, false, 0}}) {
        scripted.plans.clear();
        // A fresh equipment record for each case, so no slot set by the case before is carried
        // over.
        scripted.equip = SPlannerEquip();
        scripted.equip.reload = true;
        scripted.equip.slot5 = c.slot5, scripted.equip.slot6 = c.slot6, scripted.equip.slot28 = c.slot28;
        SPlannerPlan& plan = scripted.AddPlan(8, Field(1, 1), 10, 30);
        plan.paramKind = 2;
        planner->Plan(0);
        EXPECT_EQ(IntParam(planner->lastUpperParams, "LOCATION"), c.location);
    }
    // A parameter of another kind is no transaction.
    const int before = Queue(1).Count();
    scripted.plans[0].paramKind = 1;
    planner->Plan(0);
    EXPECT_EQ(Queue(1).Count(), before);
}


// The idles draw from the game's generator: a minute of standing idle from the same seed brings
// the same idles at the same times, another seed others.
TEST_F(HumanoidPlannerTest, TheIdlesOfAMinuteFollowTheGamesSeed)
{
    using Idle = std::tuple<int, uint32_t, uint32_t, int>;   // queue, start, end, idle kind
    // Puts back the seed, plans, steps, planner state and queues before running the minute.
    // Whatever the previous run left there could shift when the generator is drawn from, and the
    // runs could no longer be compared.
    const auto minute = [this](uint32_t seed) {
        olk::SRand(seed);
        scripted.plans.clear();
        planner->steps.DeleteAll();
        planner->Reset();
        planner->info = decltype(planner->info){};
        human->GetSubject()->ResetQueues();
        scripted.AddPlan(2, Field(1, 1), 0, TICK_INFINITE, 4, 0);
        std::vector<Idle> idles;
        for (uint32_t t = 100; t <= 60000; t += 100) {
            planner->Update(t);
            // A request counts when it is the last of its queue and starts at this very update, so
            // it is recorded once. The first update is passed over, as what starts there belongs
            // to taking up the stance.
            for (int q = 0; q < 2; ++q)
                if (const CQueueRequest* last = Queue(q).Last(); last && last->start == t && t > 100)
                    idles.emplace_back(q, last->start, last->end, planner->info.lastIdleKind);
        }
        return idles;
    };
    const std::vector<Idle> first = minute(3);
    // Without a few idles in the list, two empty minutes would compare as equal and prove nothing.
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(minute(3), first);
    EXPECT_NE(minute(11), first);
}

TEST_F(NoLookIdleTest, AStandingIdlerShiftsItsWeightNowAndThenAKneelingOneNever)
{
    // Makes sure the folder really is missing, so that the requests counted below cannot be
    // looking-around idles.
    ASSERT_EQ(human->GetFolder(H::IDLE_LOOK), nullptr);
    for (const int posture : {0, 1}) {
        SCOPED_TRACE(posture);
        scripted.plans.clear();
        planner->steps.DeleteAll();
        planner->Reset();
        human->GetSubject()->ResetQueues();
        scripted.AddPlan(2, Field(1, 1), 0, TICK_INFINITE, 4, posture);
        // A fixed seed keeps the shifts the same from run to run, so the limits below are checked
        // against the same draws.
        olk::SRand(7);
        std::vector<uint32_t> shifts;
        int last = Queue(0).Count();
        for (uint32_t t = 100; t <= 60000; t += 100) {
            planner->Update(t);
            const int count = Queue(0).Count();
            // A request starting now counts as a shift if the queue did not shrink during the
            // update; one left last because others were removed is not taken for a new one.
            if (count > 0 && Queue(0).Last()->start == t && count >= last && t > 100)
                shifts.push_back(t);
            last = count;
        }
        if (posture == 1) {
            EXPECT_TRUE(shifts.empty());
            continue;
        }
        // Three shifts give at least two gaps to measure. Each gap must lie between 5 and 11.4
        // seconds.
        ASSERT_GE(shifts.size(), 3u);
        for (size_t i = 1; i < shifts.size(); ++i) {
            EXPECT_GE(shifts[i] - shifts[i - 1], 5000u);
            EXPECT_LE(shifts[i] - shifts[i - 1], 11400u);
        }
    }
}

} // namespace

namespace {

// Where along the segment the feet stood when the walk was planned (the newest planted step).
float StartFraction(const TactHumanoidAnimPlanner& planner, const FootStep& planted)
{
    // Projects the foot onto the straight line from the first part to the last, as a fraction of
    // its length: on a line of 300 along x, a foot 30 past the start gives 30 x 300 / 90000 = 0.1.
    // The two ends must differ, or the division is by zero.
    const Vector3& a = planner.segment.parts.front().position;
    const Vector3& b = planner.segment.parts.back().position;
    const float bx = b.x - a.x, by = b.y - a.y;
    return ((planted.pos.x - a.x) * bx + (planted.pos.y - a.y) * by) / (bx * bx + by * by);
}

TEST_F(WalkTest, TheFirstStepAfterAStopIsAStartingStep)
{
    for (const bool fromStop : {true, false}) {
        SCOPED_TRACE(fromStop);
        scripted.plans.clear();
        planner->steps.DeleteAll();
        planner->Reset();
        Walk(6);
        scripted.AddPlan(3, Field(0, 1), 0, 10, 2);   // plant the feet first
        std::swap(scripted.plans.front(), scripted.plans.back());
        scripted.current = 0;
        planner->Plan(0);
        scripted.plans.erase(scripted.plans.begin());
        // Makes the planner take the unit for one already walking. In the other case lastPA stays
        // at the standing action, and that is what calls for a starting step.
        if (!fromStop)
            planner->info.lastPA = 6;
        planner->info.lastDir = 2;
        // A copy, so that planning the walk cannot change the step the distances are measured
        // from.
        const FootStep planted = *planner->steps.Last();
        planner->Plan(1000);
        // The planted pair and at least three walking steps, so neither of the two steps measured
        // is the last of the walk.
        ASSERT_GE(planner->steps.Count(), 5);
        const float a = StartFraction(*planner, planted);
        // rPosIS is a fraction of the segment. The first step is measured from where the feet
        // stood, which need not be the segment's start, and the ratio of the two distances does
        // not depend on the segment's length.
        const float first = Step(2).rPosIS - a, second = Step(3).rPosIS - Step(2).rPosIS;
        // A walking step of 75; a starting step of 0.75 of it.
        EXPECT_NEAR(first / second, fromStop ? 0.75f : 1.0f, 0.01f);
    }
}

TEST_F(WalkTest, AShortRunTakesShorterSteps)
{
    scripted.fieldScale = 47.0f;   // three fields make 141, less than 145
    for (int i = 0; i < 3; ++i)
        scripted.AddMove(Field(i, 1), Field(i + 1, 1), 2, 10 + 3 * i, 2);
    scripted.AddPlan(3, Field(3, 1), 19, TICK_INFINITE, 2);
    planner->Plan(1000);
    // A full running step is 1.9 x 75 = 142.5, just more than the 141 of the segment. Shortened to
    // 0.7 of that it is 99.75, so a second step is needed to reach the end.
    ASSERT_LT(planner->segment.totalLength, 145.0f);
    // Running steps of 1.9 x 75 would cover it in one; at 0.7 of that it takes two.
    EXPECT_EQ(planner->steps.Count(), 2 + 2);
    EXPECT_EQ(Step(2).aT, human->GetFolder(H::RUN));
}

} // namespace

namespace {

TEST_F(WalkTest, ALadderIsClimbedRungByRungWithAnApproachAndAnExit)
{
    scripted.ladderColumn = true;
    scripted.ladderKind = 3;
    for (int i = 0; i < 10; ++i)
        scripted.AddMove(Field(5, i), Field(5, i + 1), 0, 10 + 3 * i);
    scripted.AddPlan(3, Field(5, 10), 40, TICK_INFINITE, 0);
    scripted.plans[0].prevDirection = 0;
    planner->Plan(1000);
    EXPECT_EQ(planner->segment.ladderInfo, 3);
    // Ten moves and the start field.
    ASSERT_EQ(planner->segment.parts.size(), 11u);
    int approach = 0, exits = 0, rungs = 0;
    uint32_t previous = 0;
    for (int i = 0; i < planner->steps.Count(); ++i) {
        const FootStep& s = Step(i);
        // Approach and exit are sorted out by lAnim before ladderInfo is looked at, so a step of
        // either kind that also carries the ladder's kind is not counted as a rung.
        if (s.lAnim == 1)
            ++approach;
        else if (s.lAnim == 2)
            ++exits;
        else if (s.ladderInfo == 3)
            ++rungs;
        // Equal times are allowed because the planted feet share one.
        EXPECT_GE(s.time, previous) << i;
        previous = s.time;
    }
    EXPECT_EQ(approach, 1);
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(rungs, 2);   // parts 3 and 5: every second part up to the exit
    // The last move starts at tick 37 and ends at 40. The final step lands exactly then and is
    // back in the standing folder, off the ladder.
    EXPECT_EQ(planner->steps.Last()->time, 4000u);
    EXPECT_EQ(planner->steps.Last()->aT, human->GetFolder(H::STAND_MIL));
}

} // namespace

namespace {

// A ladder that goes on past the path's end is climbed rung by rung up to the path's last field,
// the last rung included, with no exit.
TEST_F(WalkTest, ALadderGoingOnPastThePathIsClimbedToItsLastField)
{
    scripted.ladderColumn = true;
    scripted.ladderKind = 3;
    scripted.ladderLength = 15;
    scripted.ladderBefore = 0;
    // The nine moves and the 6 left after them add up to the ladder's length of 15, so the path
    // ends while still on the ladder.
    scripted.ladderAfter = 6;
    for (int i = 0; i < 9; ++i)
        scripted.AddMove(Field(5, i), Field(5, i + 1), 0, 10 + 3 * i);
    scripted.AddPlan(3, Field(5, 9), 37, TICK_INFINITE, 0);
    scripted.plans[0].prevDirection = 0;
    planner->Plan(1000);
    ASSERT_EQ(planner->segment.parts.size(), 10u);
    // The pointers refer to the planner's own steps and hold because nothing is planned after they
    // are collected.
    std::vector<const FootStep*> rungs;
    int exits = 0;
    for (int i = 0; i < planner->steps.Count(); ++i) {
        const FootStep& s = Step(i);
        if (s.lAnim == 2)
            ++exits;
        else if (s.lAnim == 0 && s.ladderInfo == 3)
            rungs.push_back(&s);
    }
    EXPECT_EQ(exits, 0);
    ASSERT_EQ(rungs.size(), 4u);   // parts 3, 5, 7 and 9
    EXPECT_TRUE(rungs.back()->field == Field(5, 9));
    EXPECT_EQ(rungs.back()->time, planner->segment.parts.back().time);
}

TEST_F(WalkTest, ALastStepTooCloseToTheEndIsDropped)
{
    // Five walking steps of 75 over 375: the fourth lands at 0.8, so little is left for the fifth.
    scripted.fieldScale = 62.5f;
    Walk(6);
    // The walk goes on in the same direction at another pace: no offset at the segment's end.
    scripted.plans.back() = scripted.plans.front();
    scripted.plans.back().field = Field(6, 1);
    scripted.plans.back().target = Field(7, 1);
    // The copied plan gets its own field, target and start. Tick 28 is where the six moves end, so
    // the plans stay without a gap.
    scripted.plans.back().timeStart = scripted.plans.back().span.start = 28;
    scripted.plans.back().movementKind = 1;
    // Planted by hand and not through Plan, so that lastPA and lastDir can be set to a walk in
    // progress before the walk itself is planned.
    planner->PlantFeet(scripted.plans[0], false);   // the feet planted where the walk starts
    planner->info.lastPA = 6;   // walking on, no starting step
    planner->info.lastDir = 2;
    const int planted = planner->steps.Count();
    planner->steps.Last()->pos = Vector3(25, 75, 0);   // the walk starts exactly at the first field
    planner->Plan(1000);
    // From the segment's start the steps would land at 75 / 375 = 0.2, then 0.4, 0.6, 0.8 and 1.
    // The fifth is given up, and the fourth is carried on to the end of the walk, 6 x 62.5 + 25 =
    // 400.
    ASSERT_EQ(planner->numStepsInSegment, 4);
    EXPECT_EQ(planner->steps.Count(), planted + 4);
    EXPECT_NE(planner->currentLeg, CHumanoidSubject::GetLeg(*planner->steps.Last()));
    EXPECT_FALSE(planner->info.movePTS);
    EXPECT_NEAR(planner->steps.Last()->uPos.x, 6 * 62.5f + 25.0f, 0.01f);
}

} // namespace

namespace {

TEST_F(RagdollPlannerTest, GettingUpFromPhysicsTurnsBlendsAndRecovers)
{
    CSubject& core = *human->GetSubject();
    scripted.ragdoll = true;
    scripted.AddPlan(12, Field(1, 1), 10, 20);
    planner->Plan(1000);
    // The fall runs from 1000 to 3000 ms and physics must still hold the body at 3000, when
    // getting up is planned; this is what sets the case apart from getting up out of a lying pose.
    ASSERT_TRUE(core.HasPhysicsRequestAt(3000));
    const int physics = core.GetPhysQueue()->Count();
    scripted.plans[0].action = 13;
    scripted.plans[0].timeStart = scripted.plans[0].span.start = 30;
    // 16 ticks from tick 30 end at 4600 ms. The stand-up turn starts 200 ms into the plan, at
    // 3200, which leaves 1400 ms: the first foot lands after half of that, at 3900, and the second
    // at the end.
    scripted.plans[0].timeLength = scripted.plans[0].span.length = 16;
    planner->Plan(3000);
    // Two standing steps, the stand-up turn on the body's queue, the pose blend and the recovery.
    ASSERT_EQ(planner->steps.Count(), 2);
    EXPECT_EQ(planner->steps.Last()->time, 4600u);
    EXPECT_EQ(planner->steps.First()->time, 3200u + 700u);
    EXPECT_EQ(Queue(0).Count(), 1);
    EXPECT_EQ(Queue(0).First()->start, 3200u);
    // The blend and the recovery are added behind the requests of the fall, which stay in the
    // queue.
    EXPECT_EQ(core.GetPhysQueue()->Count(), physics + 2);
}

} // namespace

namespace {

TEST_F(HumanoidPlannerTest, BindingAfterLoadingFindsTheStepsFoldersAgain)
{
    // The state after loading: the step has the name of its folder but no pointer to it, and
    // binding must look it up by name.
    auto step = MakeStep(0, Vector3(0, 0, 0), 100, 0, nullptr);
    step->aTName = "StanceStandMil/";
    step->uDir = 12;   // out of range
    planner->steps.Append(std::move(step));
    auto lost = MakeStep(1, Vector3(0, 0, 0), 100, 0, nullptr);
    // A name that matches no folder. The step stays in the list with a null folder, so code that
    // uses aT after binding has to allow for null.
    lost->aTName = "NoSuchFolder/";
    planner->steps.Append(std::move(lost));
    ScriptedUnit other;
    planner->Bind(&other);
    EXPECT_EQ(planner->GetPlannerUnit(), &other);
    EXPECT_EQ(Step(0).aT, human->GetFolder(H::STAND_MIL));
    // A direction out of range becomes -1, the value for no direction, and is not wrapped round to
    // a valid one.
    EXPECT_EQ(Step(0).uDir, -1);
    EXPECT_EQ(Step(1).aT, nullptr);
}

} // namespace
