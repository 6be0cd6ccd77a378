// The foot-step planner base: which due steps become which requests, the turn and length fixes of
// a step triple, step sounds, height snapping, carry requests and resets.

#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CSubject.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;

namespace {

struct PlannerTest : testing::Test
{
    void SetUp() override
    {
        unit = unitWorld.MakeUnit(1, 1);
        human = std::make_unique<H>(unit.get(), nullptr);
        planner = std::make_unique<StepPlanner>(human.get());
        planner->SetPlannerUnit(&scripted);
        walk = human->GetFolder(H::WALK_MIL);
        ASSERT_NE(walk, nullptr);
    }
    CAnimQueue& Queue(int i) { return *human->GetSubject()->GetQueue(i); }
    FootStep& Add(std::unique_ptr<FootStep> step)
    {
        FootStep& kept = *step;
        planner->steps.Append(std::move(step));
        return kept;
    }

    SubjectsWorld world;
    UnitWorld unitWorld;
    ScriptedUnit scripted;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<H> human;
    std::unique_ptr<StepPlanner> planner;
    CAnimType* walk = nullptr;
};

TEST_F(PlannerTest, ASingleStepEmitsOnlyWhenCrawlingOrProne)
{
    human->AddEmptyUpperRequest(0, 100, 0, 0);
    human->AddPlacedAnimation(human->GetFolder(H::STAND_MIL), CAnimParamValues(), 0, 100, Vector3(0, 0, 0), 0, false);
    Add(MakeStep(0, Vector3(0, 0, 0), 1000, 200, walk));
    planner->EmitSteps(900);
    EXPECT_EQ(Queue(0).Count(), 1);
    EXPECT_FALSE(planner->steps.First()->proc);

    planner->steps.DeleteAll();
    FootStep& crawl = Add(MakeStep(0, Vector3(0, 0, 0), 1000, 200, human->GetFolder(H::CRAWL), 4));
    planner->EmitSteps(700);   // not yet due
    EXPECT_FALSE(crawl.proc);
    planner->EmitSteps(900);
    EXPECT_TRUE(crawl.proc);
    ASSERT_EQ(Queue(0).Count(), 1);
    EXPECT_EQ(Queue(0).Get(0)->start, 800u);   // the prone stance, its step's length before the step
    EXPECT_EQ(Queue(1).Count(), 0);             // the upper body let go
    // Emitted once only.
    planner->EmitSteps(950);
    EXPECT_EQ(Queue(0).Count(), 1);
}

TEST_F(PlannerTest, TwoStepsMakeAStepOrAKneelWithTheirUpperBody)
{
    Add(MakeStep(0, Vector3(0, 0, 0), 600, 300, walk));
    FootStep& b = Add(MakeStep(1, Vector3(30, 60, 0), 1000, 400, walk));
    planner->EmitSteps(500);   // before the second step's start: nothing
    EXPECT_EQ(Queue(0).Count(), 0);
    planner->EmitSteps(700);
    EXPECT_TRUE(b.proc);
    ASSERT_EQ(Queue(0).Count(), 1);
    EXPECT_EQ(Queue(0).Get(0)->start, 600u);
    EXPECT_EQ(Queue(0).Get(0)->end, 1000u);
    ASSERT_EQ(Queue(1).Count(), 1);   // unarmed: the empty upper request over the step
    EXPECT_EQ(Queue(1).Get(0)->start, 600u);
    planner->EmitSteps(800);          // processed: not again
    EXPECT_EQ(Queue(0).Count(), 1);

    // Kneeling at the second step: a kneel stance from the second step's start, of no length.
    planner->steps.DeleteAll();
    Queue(0).Clear();
    Queue(1).Clear();
    Add(MakeStep(0, Vector3(0, 0, 0), 1600, 300, walk));
    FootStep& kneel = Add(MakeStep(1, Vector3(30, 60, 4), 2000, 400, walk));
    kneel.sS = 1;
    planner->EmitSteps(1700);
    ASSERT_EQ(Queue(0).Count(), 1);
    EXPECT_EQ(Queue(0).Get(0)->start, 1600u);
    EXPECT_EQ(Queue(0).Get(0)->end, 1600u);
    EXPECT_EQ(Queue(1).Count(), 1);
}

TEST_F(PlannerTest, CrawlingStepsBecomeCrawlRequestsBetweenTheirRaisedPlaces)
{
    CAnimType* crawl = human->GetFolder(H::CRAWL);
    Add(MakeStep(0, Vector3(0, 0, 0), 600, 300, crawl, 4));
    Add(MakeStep(1, Vector3(0, 40, 0), 1000, 400, crawl, 4));
    FootStep& c = Add(MakeStep(0, Vector3(0, 80, 0), 1400, 400, crawl, 4));
    c.rotUB.FromAxisAngle(Vector3(1, 0, 0), 0.3f);
    planner->EmitSteps(1100);
    EXPECT_TRUE(c.proc);
    EXPECT_TRUE(c.rotComp);
    ASSERT_GE(Queue(0).Count(), 1);
    auto* made = static_cast<CAnimRequest*>(Queue(0).Last());
    EXPECT_EQ(made->start, 1000u);
    EXPECT_EQ(made->end, 1400u);
    EXPECT_EQ(made->GetModifiers().size(), 1u);   // the upper body turns from B's tilt to C's
    Vector3 root;
    ASSERT_TRUE(human->GetRequestBonePosition(made, 0, 0.0f, made->translation, root));
    EXPECT_NEAR(root.y, 40.0f, 0.01f);
    EXPECT_NEAR(root.z, 20.0f, 0.01f);
    EXPECT_EQ(Queue(1).Count(), 0);   // the upper body is let go
}

TEST_F(PlannerTest, StepsLongPastAreDroppedBeforeATripleIsEmitted)
{
    for (uint32_t t : {100u, 200u, 300u, 400u, 500u, 600u})
        Add(MakeStep(t / 100 % 2, Vector3(0, static_cast<float>(t), 0), t, 100, walk));
    planner->EmitSteps(450);
    // Down to three or until the third step is not yet past: the steps of 200, 300, 400... remain.
    ASSERT_GE(planner->steps.Count(), 3);
    EXPECT_EQ(planner->steps.At(2)->time, 500u);
    EXPECT_TRUE(planner->steps.At(2)->proc);
    EXPECT_TRUE(planner->steps.At(3)->proc);   // the following triple went too
}

TEST_F(PlannerTest, ALaterStepStartsNoEarlierThanThePreviousStepsTime)
{
    Add(MakeStep(0, Vector3(0, 0, 0), 600, 300, walk));
    Add(MakeStep(1, Vector3(30, 60, 0), 1000, 400, walk));
    FootStep& c = Add(MakeStep(0, Vector3(0, 120, 0), 1300, 500, walk));
    planner->EmitSteps(850);
    EXPECT_EQ(c.lng, 300u);
    EXPECT_TRUE(c.proc);
    // A third step timed before the second gets no length at all.
    planner->steps.DeleteAll();
    Add(MakeStep(0, Vector3(0, 0, 0), 600, 300, walk));
    Add(MakeStep(1, Vector3(30, 60, 0), 1000, 400, walk));
    FootStep& early = Add(MakeStep(0, Vector3(0, 120, 0), 900, 100, walk));
    planner->EmitSteps(850);
    EXPECT_EQ(early.lng, 0u);
}

TEST_F(PlannerTest, AlmostAHalfTurnTurnsByTheLaterStepsLeg)
{
    for (int leg : {1, 0}) {
        planner->steps.DeleteAll();
        Queue(0).Clear();
        Add(MakeStep(1 - leg, Vector3(0, 0, 0), 600, 300, walk));
        Add(MakeStep(leg, Vector3(30, 60, 0), 1000, 400, walk));
        FootStep& c = Add(MakeStep(1 - leg, Vector3(0, 30, 0), 1300, 300, walk));
        CHumanoidSubject::SetLeg(c, leg);
        c.bRot = 3.1416f;
        planner->EmitSteps(1100);
        ASSERT_GE(Queue(0).Count(), 1) << leg;
        auto* made = static_cast<CAnimRequest*>(Queue(0).Last());
        // The transition turns against the step turn: -(+pi) for leg 1, -(-pi) for leg 0.
        EXPECT_NEAR(made->GetAnimation()->rotation, leg != 0 ? -3.14159f : 3.14159f, 1e-5f) << leg;
    }
}

TEST_F(PlannerTest, StepSoundsPlayWhenDueOrWithin100Ms)
{
    FootStep& a = Add(MakeStep(0, Vector3(0, 0, 0), 1000, 200, walk));
    FootStep& b = Add(MakeStep(1, Vector3(30, 60, 0), 1200, 200, walk));
    a.playSound = b.playSound = true;
    planner->EmitSteps(850);
    EXPECT_EQ(planner->sounds, 0);
    planner->EmitSteps(900);
    EXPECT_EQ(planner->sounds, 1);
    EXPECT_TRUE(a.soundPlayed);
    planner->EmitSteps(1150);
    EXPECT_EQ(planner->sounds, 2);
    planner->EmitSteps(1300);
    EXPECT_EQ(planner->sounds, 2);
}

TEST_F(PlannerTest, StepHeightsSnapToTheSceneOnceWithGroundSnap)
{
    auto step = MakeStep(0, Vector3(10, 20, 0), 100, 100, walk);
    step->zCom = false;
    planner->ComputeStepHeight(*step);
    EXPECT_EQ(step->pos.z, 0.0f);          // ground snap off
    EXPECT_TRUE(step->zCom);
    step->zCom = false;
    planner->groundSnap = true;
    planner->ComputeStepHeight(*step);
    EXPECT_EQ(step->pos.z, 17.0f);         // the hit, raised by 5
    EXPECT_EQ(scripted.casts, 1);
    planner->ComputeStepHeight(*step);     // computed already
    EXPECT_EQ(scripted.casts, 1);
    // No scene (or no hit): the step stays.
    auto other = MakeStep(0, Vector3(10, 20, 0), 100, 100, walk);
    other->zCom = false;
    scripted.hasScene = false;
    planner->ComputeStepHeight(*other);
    EXPECT_EQ(other->pos.z, 0.0f);
}

TEST_F(PlannerTest, CarryRequestsCutTheUpperQueue)
{
    human->AddEmptyUpperRequest(0, 1000, 0, 0);
    planner->AddCarryRequest(human->GetFolder(H::CARRY_MIL), 3, 2, 0, 0.0f, 400, 200);
    ASSERT_EQ(Queue(1).Count(), 2);
    EXPECT_EQ(Queue(1).Get(0)->end, 400u);
    auto* empty = static_cast<CAnimRequest*>(Queue(1).Get(1));
    EXPECT_EQ(empty->GetAnimation()->GetSubAnimCount(), 0);   // prone: nothing carried
    EXPECT_EQ(empty->blendToPrev, 200u);
    planner->AddCarryRequest(human->GetFolder(H::CARRY_MIL), 3, 0, 0, 0.0f, 500, 0);
    ASSERT_EQ(Queue(1).Count(), 3);
    auto* carry = static_cast<CAnimRequest*>(Queue(1).Get(2));
    EXPECT_EQ(carry->GetAnimation()->GetSubAnimCount(), 1);
    EXPECT_EQ(carry->blendToPrev, 0u);   // "duration - 1" of no duration
    planner->AddCarryRequest(nullptr, 3, 0, 0, 0.0f, 700, 10);
    EXPECT_EQ(Queue(1).Count(), 3);
}

TEST_F(PlannerTest, ResetForgetsFallingAndEveryStep)
{
    Add(MakeStep(0, Vector3(0, 0, 0), 100, 100, walk));
    planner->falling = true;
    human->SetPlanner(planner.get(), true);
    human->Reset();
    EXPECT_FALSE(planner->falling);
    EXPECT_EQ(planner->steps.Count(), 0);
    human->SetPlanner(nullptr, true);
}

TEST_F(PlannerTest, CraftedStepsFallBackInsteadOfFailing)
{
    // No LEG: the toe of leg 0 in the builders; no leg test matches it.
    auto unset = MakeStep(2, Vector3(0, 0, 0), 1000, 200, human->GetFolder(H::CRAWL), 4);
    EXPECT_EQ(CHumanoidSubject::GetLeg(*unset), 2);
    EXPECT_EQ(human->FootBone(2), human->FootBone(0));
    FootStep& s = Add(std::move(unset));
    planner->EmitSteps(900);
    EXPECT_TRUE(s.proc);
    EXPECT_EQ(Queue(0).Count(), 0);   // the prone folder has no entry for leg 2: nothing, nothing left over
    // A kneel on it stands on the left toe (leg 0) and chooses the other leg's animation.
    CAnimRequest* kneel = human->AddKneelStanceRequest(s, 0.0f, 2000, 100);
    ASSERT_NE(kneel, nullptr);
    Vector3 toe;
    ASSERT_TRUE(human->GetRequestBonePosition(kneel, human->FootBone(0), 0.0f, kneel->translation, toe));
    EXPECT_NEAR(toe.x, s.pos.x, 1e-3f);
    EXPECT_NEAR(toe.y, s.pos.y, 1e-3f);
    Queue(0).Clear();

    // Saved values out of range come back into it; an unknown folder is none.
    FootStep loaded;
    loaded.aTName = "NoSuchFolder/";
    loaded.uDir = 12;
    loaded.ladderInfo = 9;
    loaded.lAnim = 7;
    BindAfterLoad(loaded, human->GetSubject()->GetSkeletonType());
    EXPECT_EQ(loaded.aT, nullptr);
    EXPECT_EQ(loaded.uDir, -1);
    EXPECT_EQ(loaded.ladderInfo, 0);
    EXPECT_EQ(loaded.lAnim, 0);
    loaded.aTName = "MoveWalkMil/";
    loaded.uDir = 7;
    BindAfterLoad(loaded, human->GetSubject()->GetSkeletonType());
    EXPECT_EQ(loaded.aT, walk);
    EXPECT_EQ(loaded.uDir, 7);

    // A ladder step of no length emits nothing for the ladder.
    planner->steps.DeleteAll();
    Queue(0).Clear();
    Add(MakeStep(0, Vector3(0, 0, 0), 600, 300, walk));
    Add(MakeStep(1, Vector3(0, 30, 0), 1000, 400, walk));
    FootStep& ladder = Add(MakeStep(0, Vector3(0, 30, 50), 1000, 0, walk));
    ladder.lAnim = 1;
    ladder.ladderInfo = 3;
    planner->EmitSteps(1000);
    EXPECT_EQ(Queue(0).Count(), 0);
}

} // namespace
