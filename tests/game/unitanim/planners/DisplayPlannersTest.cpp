// The display planners: the scripted actor's walks and turns, the head's speech, the idle
// soldier's carry stance and the factory of the planner kinds.

#include "game/unitanim/planners/display/DisplayPlanners.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CSubject.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;

namespace {

// Runs the display planners against real animation subjects and checks the foot steps they plan,
// the requests they put in the subject's queues and the heading they remember. Each test starts
// with a scripted actor already attached to a humanoid. A test of another planner attaches that
// one itself and detaches or replaces it before it is destroyed. Time is passed in as plain
// numbers, so a test can step a planner to the exact moment it wants to check.
struct DisplayPlannerTest : testing::Test
{
    void SetUp() override
    {
        unit = unitWorld.MakeUnit(1, 1);
        human = std::make_unique<H>(unit.get(), nullptr);
        actor = std::make_unique<CScriptedHumanoidPlanner>(human.get());
        human->SetPlanner(actor.get(), true);
    }
    // The actor is declared after the human and so is destroyed first; detaching it here keeps the
    // human from holding a pointer to a dead planner.
    void TearDown() override { human->SetPlanner(nullptr, true); }
    CAnimQueue& Queue(int i) { return *human->GetSubject()->GetQueue(i); }
    // The tests state walk distances as multiples of this length, 1.1 times the step length the
    // subject reports, so they measure in the planner's own unit.
    float Nominal() { return 1.1f * human->GetStepParams(0, 1, 1, 0, 1.0f).length; }

    SubjectsWorld world;
    UnitWorld unitWorld;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<H> human;
    std::unique_ptr<CScriptedHumanoidPlanner> actor;
};

TEST_F(DisplayPlannerTest, HeadingsOfDirections)
{
    // Heading 0 points along negative y and grows towards positive x. Only the direction counts: a
    // vector of length 2 still gives 180.
    EXPECT_FLOAT_EQ(HeadingOfVector(Vector3(0, -1, 0), 7.0f), 0.0f);
    EXPECT_NEAR(HeadingOfVector(Vector3(1, 0, 0), 7.0f), 90.0f, 0.01f);
    EXPECT_NEAR(HeadingOfVector(Vector3(-1, 0, 0), 7.0f), 270.0f, 0.01f);
    EXPECT_NEAR(HeadingOfVector(Vector3(0, 2, 0), 7.0f), 180.0f, 0.01f);
    EXPECT_FLOAT_EQ(HeadingOfVector(Vector3(0, 0, 0), 7.0f), 7.0f);   // a zero vector keeps the heading
}

TEST_F(DisplayPlannerTest, PlacingStandsTwoCivilianSteps)
{
    actor->PlaceAt(Vector3(10, 20, 0), Vector3(1, 0, 0), 500);
    ASSERT_EQ(actor->steps.Count(), 2);
    EXPECT_EQ(actor->steps.First()->aT, human->GetFolder(H::STAND_CIV));
    EXPECT_EQ(actor->steps.First()->time, 500u);
    EXPECT_NEAR(actor->lastHeading, 90.0f, 0.01f);
    EXPECT_EQ(actor->currentLeg, 0);
}

TEST_F(DisplayPlannerTest, AWalkTakesAStepPerNominalLengthWithARemainderRule)
{
    EXPECT_NEAR(Nominal(), 70.125f, 0.001f);
    struct Case
    {
        float lengths;
        int steps;
    };
    // A remainder of 0.2 of a length is absorbed by the other steps, while 0.4 or 0.8 earns a step
    // of its own: 1.2 lengths take one step and 1.4 take two.
    for (const Case c : {Case{1.2f, 1}, Case{1.4f, 2}, Case{2.2f, 2}, Case{2.8f, 3}}) {
        SCOPED_TRACE(c.lengths);
        // Placing the actor again discards the previous case's steps, so each count starts from
        // the two standing ones.
        actor->PlaceAt(Vector3(0, 0, 0), Vector3(0, -1, 0), 0);
        const uint32_t took = actor->WalkTo(Vector3(0, 0, 0), Vector3(0, -c.lengths * Nominal(), 0), 0, 1.5f, 1,
                                            false, false, false, Vector3(0, 0, 0));
        EXPECT_EQ(actor->steps.Count(), 2 + c.steps);
        EXPECT_GT(took, 0u);
        // Whatever the remainder, the last step lands on the full distance.
        EXPECT_NEAR(actor->steps.Last()->uPos.y, -c.lengths * Nominal(), 0.01f);
    }
    const int before = actor->steps.Count();
    // A walk to its own starting point takes no time and adds no step.
    EXPECT_EQ(actor->WalkTo(Vector3(5, 5, 0), Vector3(5, 5, 0), 0, 1.5f, 1, false, true, false, Vector3(0, 0, 0)), 0u);
    EXPECT_EQ(actor->steps.Count(), before);
    // Standing still costs nothing either.
    EXPECT_EQ(actor->WalkTo(Vector3(0, 0, 0), Vector3(0, -100, 0), 0, 0.0f, 1, false, true, false, Vector3(0, 0, 0)),
              0u);
}

TEST_F(DisplayPlannerTest, AWalkThatStopsEndsStanding)
{
    actor->PlaceAt(Vector3(0, 0, 0), Vector3(0, -1, 0), 0);
    // This form takes no starting point; the walk goes on from where the actor was placed.
    actor->WalkTo(0, Vector3(0, -300, 0), 1.5f, nullptr);
    const FootStep& last = *actor->steps.Last();
    EXPECT_EQ(last.aT, human->GetFolder(H::STAND_CIV));
    EXPECT_NEAR(last.uPos.y, -300.0f, 0.01f);
    EXPECT_TRUE(actor->lastStop);
    EXPECT_FLOAT_EQ(actor->lastPosition.y, -300.0f);
    // Step times rise along the walk.
    for (int i = 3; i < actor->steps.Count(); ++i)
        EXPECT_GT(actor->steps.At(i)->time, actor->steps.At(i - 1)->time);
}

TEST_F(DisplayPlannerTest, TheActorLooksWhereTheSceneAsks)
{
    actor->LookAt(Vector3(10, 20, 170), 0.5f);
    EXPECT_FLOAT_EQ(human->GetHumanoidSubject()->lookTarget.z, 170.0f);
    EXPECT_FLOAT_EQ(human->GetHumanoidSubject()->lookWeight, 0.5f);
}

TEST_F(DisplayPlannerTest, ASmallTurnOnlyStoresTheHeading)
{
    actor->PlaceAt(Vector3(0, 0, 0), Vector3(0, -1, 0), 0);
    // Four degrees in radians. The sine and negative cosine below turn it into a direction, as
    // heading 0 is negative y.
    const float r = 4.0f * 0.0174533f;
    actor->TurnTo(Vector3(std::sin(r), -std::cos(r), 0), 100, 1000);
    EXPECT_EQ(actor->steps.Count(), 2);
    EXPECT_EQ(Queue(0).Count(), 0);
    EXPECT_NEAR(actor->lastHeading, 4.0f, 0.01f);
    // From the stored 4 degrees to 90 is a real turn: it adds two steps and one lower-body
    // request.
    actor->TurnTo(Vector3(1, 0, 0), 100, 1000);
    EXPECT_EQ(actor->steps.Count(), 4);
    EXPECT_EQ(Queue(0).Count(), 1);
    EXPECT_NEAR(actor->lastHeading, 90.0f, 0.01f);
}

TEST_F(DisplayPlannerTest, TheIdleSoldierCarriesAgainOnlyOnANewWeaponClass)
{
    CHumanoidIdlePlanner idle(human.get());
    human->SetPlanner(&idle, true);
    // The origin is set before any target is given; SetTarget then replaces it.
    EXPECT_FLOAT_EQ(idle.origin.x, 10.0f);
    idle.SetTarget(Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(idle.origin.y, 2.0f);
    idle.Update(100);
    EXPECT_EQ(Queue(0).Count(), 1);   // the first weight shift
    EXPECT_EQ(Queue(1).Count(), 0);   // unarmed, as at the start
    // Forcing a class other than the unarmed one makes the update at 200 see a change and add one
    // upper request. By 300 the class matches again, so none is added.
    idle.lastClass = 3;               // the soldier carried a rifle before
    idle.Update(200);
    EXPECT_EQ(Queue(1).Count(), 1);
    idle.Update(300);
    EXPECT_EQ(Queue(1).Count(), 1);
    EXPECT_EQ(idle.nextFoot, 1);
    // The idle planner is local to this test, so the actor takes its place before it is destroyed.
    human->SetPlanner(actor.get(), true);
}

TEST_F(DisplayPlannerTest, OpenEndedSpeechRestartsUntilStopped)
{
    CHeadAnimSubject head(unit.get(), nullptr);
    CHeadPlanner planner(&head);
    head.SetPlanner(&planner, true);
    CAnimQueue& q = *head.GetSubject()->GetQueue(0);
    planner.Speak(0, 0, true, 0);
    EXPECT_TRUE(planner.speaking);
    ASSERT_EQ(q.Count(), 1);
    EXPECT_EQ(q.Last()->end, 2000u);
    // The first request ended at 2000, so at 2500 a new one starts at the update's own time, not
    // where the old one ended.
    planner.Update(2500);   // the speech ran out: again
    EXPECT_EQ(q.Last()->start, 2500u);
    planner.Update(5000);
    EXPECT_EQ(q.Last()->start, 5000u);
    planner.StopSpeech(5100);
    EXPECT_FALSE(planner.speaking);
    planner.idleSwitch = false;
    planner.Update(9000);
    EXPECT_NE(q.Last()->start, 9000u);   // no speech again
    head.SetPlanner(nullptr, true);
}

TEST_F(DisplayPlannerTest, SpeechWithAnEndStopsThere)
{
    CHeadAnimSubject head(unit.get(), nullptr);
    CHeadPlanner planner(&head);
    head.SetPlanner(&planner, true);
    planner.Speak(0, 1, false, 3000);
    EXPECT_EQ(planner.speechEnd, 3000u);
    planner.Update(2500);
    EXPECT_TRUE(planner.speaking);
    // The end time itself already counts as over: still speaking at 2500, silent at exactly 3000.
    planner.Update(3000);
    EXPECT_FALSE(planner.speaking);
    head.SetPlanner(nullptr, true);
}

TEST_F(DisplayPlannerTest, TheFactoryMakesThePlannerOfEachKind)
{
    // The planner made here dies at the end of the expression, so the cast result is only compared
    // with null and never used.
    EXPECT_NE(dynamic_cast<CHumanoidIdlePlanner*>(CreateDisplayPlanner(EAnimPlannerKind::Humanoid, *human).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CScriptedHumanoidPlanner*>(CreateDisplayPlanner(EAnimPlannerKind::Display, *human).get()),
              nullptr);
    // The kind must suit the subject: a head planner for a humanoid body gives null, while the
    // head subject below gets one.
    EXPECT_EQ(CreateDisplayPlanner(EAnimPlannerKind::Head, *human), nullptr);
    auto creature = unitWorld.MakeUnit(4, 13);
    CNonHumanoidAnimSubject body(creature.get(), nullptr);
    auto idle = CreateDisplayPlanner(EAnimPlannerKind::NonHumanoid, body);
    // This has to stop the test on failure, because the static_cast below relies on the type being
    // right.
    ASSERT_NE(dynamic_cast<CNonHumanoidIdlePlanner*>(idle.get()), nullptr);
    body.SetPlanner(idle.get(), true);
    static_cast<CNonHumanoidIdlePlanner*>(idle.get())->Update(0);
    EXPECT_EQ(body.GetSubject()->GetQueue(0)->Count(), 1);   // the held pose
    // The idle planner is destroyed before the body, so it is detached first.
    body.SetPlanner(nullptr, true);
    CHeadAnimSubject head(unit.get(), nullptr);
    EXPECT_NE(dynamic_cast<CHeadPlanner*>(CreateDisplayPlanner(EAnimPlannerKind::Head, head).get()), nullptr);
}

} // namespace
