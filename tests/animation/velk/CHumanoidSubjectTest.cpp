/*
 * Checks what CHumanoidSubject adds to a plain animated subject: turning the head toward a target,
 * breathing, and requests that place the feet on planned steps. The fixture prepares one subject
 * with a queued clip; the tests then call Update with rising times and read bone world matrices
 * from the pose. Look and breathing are judged against AnimatedHead, which plays the same clip on
 * a plain CSubject. The foot step tests empty queue 0 first, so that the toe position comes from
 * the request they create.
 */
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "olk/Random.h"
#include "tests/animation/velk/SubjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velktest;

namespace {

struct HumanoidTest : testing::Test
{
    void SetUp() override
    {
        // A fixed seed makes the numbers drawn from this generator the same on each run.
        olk::SRand(7);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use subject
        // and w.type without checking them again.
        ASSERT_NE(w.type, nullptr);
        subject = std::make_unique<CHumanoidSubject>();
        ASSERT_EQ(subject->SetSkeletonType("ZUNWoman/computed.txt", true), 0);
        subject->InitQueues(2);
        // Breathing would move the head as well, so it stays off except in the test that switches
        // it on.
        subject->breathing = false;
        Queue(*subject, 0, "armdown", 100, 100000);
    }
    // The switches are global, so they go back to their defaults here to keep one test's settings
    // from reaching the next.
    void TearDown() override { g_animSwitches = AnimSwitches(); }

    Matrix4 HeadWorld() const { return subject->GetPose()->GetBone(HEAD)->worldMatrix; }
    // The head's world matrix without look and breathing at t.
    Matrix4 AnimatedHead(uint32_t t)
    {
        // Type, clip and time match those of the fixture's subject, so a difference between the
        // two heads comes from the look or the breathing. A single Update is enough here, as the
        // clip's pose is expected to depend on the time and not on earlier updates.
        CSubject plain;
        EXPECT_EQ(plain.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
        plain.InitQueues(1);
        Queue(plain, 0, "armdown", 100, 100000);
        plain.Update(t, true, true);
        return plain.GetPose()->GetBone(HEAD)->worldMatrix;
    }

    // Declared before subject and therefore destroyed after it, so the world outlives the subject
    // that was set up from it.
    SubjectWorld w;
    std::unique_ptr<CHumanoidSubject> subject;
};

} // namespace

TEST_F(HumanoidTest, QueuesAndMasksAreBound)
{
    EXPECT_EQ(subject->upperBodyMask, w.type->FindMask("UpperBodyMask"));
    EXPECT_EQ(subject->rightHandGuardMask, w.type->FindMask("UpperBodyRightHandGuardMask"));
    // Asserted because the next lines dereference the queue.
    ASSERT_NE(subject->queue0, nullptr);
    EXPECT_TRUE(subject->queue0->alwaysReturn);
    EXPECT_TRUE(subject->queue1->alwaysReturn);
    EXPECT_LE(subject->breathOffset, 2000u);
}

TEST_F(HumanoidTest, LookWeightZeroKeepsTheAnimatedHead)
{
    // The first Update sets up the look state and clears firstInit; the second one runs with that
    // state in place.
    subject->Update(1000, true, true);
    subject->Update(1100, true, true);
    ExpectMatrix(HeadWorld(), AnimatedHead(1100), 1e-4f);
    EXPECT_FALSE(subject->firstInit);
}

TEST_F(HumanoidTest, TheHeadTurnsTowardTheTargetAtItsSpeed)
{
    subject->Update(1000, true, true);
    // The rest angles are read after the first Update, and later movement is measured from them.
    const float restD = subject->restDirection, restE = subject->restElevation;
    subject->Update(1100, true, true);
    // A target far behind and above: clamped sideways and in elevation, reached at 0.6 rad per 100 ms.
    subject->SetLookTarget(Vector3(0, -1000, 2000), 1.0f);
    subject->Update(1200, true, true);
    // The tolerance lets the sum lie between 0.59 and 1.81, so at least one angle must have moved.
    // If the direction makes its full step of 0.6 and the elevation none, the sum is 0.6 and
    // passes. The two checks below hold each angle to a single step.
    EXPECT_NEAR(std::fabs(subject->lookDirection - restD) + std::fabs(subject->lookElevation - restE), 0.6f + 0.6f,
                0.61f);
    EXPECT_LE(std::fabs(subject->lookDirection - restD), 0.6f + 1e-4f);
    EXPECT_LE(std::fabs(subject->lookElevation - restE), 0.6f + 1e-4f);
    // Eighteen more steps of up to 0.6 radians add up to 10.8, more than a full turn, so the look
    // has settled at its limits by the end.
    for (uint32_t t = 1300; t <= 3000; t += 100)
        subject->Update(t, true, true);
    // The sideways limit is about 65 degrees, and the elevation has to stay between about 60 and
    // 135 degrees. The sign is dropped because a target behind may be approached from either side.
    EXPECT_NEAR(std::fabs(subject->lookDirection), 1.1344631f, 1e-4f);
    EXPECT_GE(subject->lookElevation, 1.0471967f - 1e-5f);
    EXPECT_LE(subject->lookElevation, 2.3561926f + 1e-5f);
    // The head really turned away from its animated orientation.
    const Matrix4 animated = AnimatedHead(3000);
    // The first twelve elements hold the axes and leave out the position in 12 to 14, so the sum
    // measures turning and not movement.
    float difference = 0.0f;
    for (int i = 0; i < 12; ++i)
        difference += std::fabs(HeadWorld().m[i] - animated.m[i]);
    EXPECT_GT(difference, 0.5f);
    // A target on the head itself keeps the animated head, with no NaN.
    Vector3 head;
    subject->GetPose()->GetBonePosition(HEAD, head, false);
    subject->SetLookTarget(head, 1.0f);
    subject->Update(3100, true, true);
    for (float v : HeadWorld().m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(HumanoidTest, BreathingScalesTheChestAndMovesWhatHangsOnIt)
{
    subject->breathing = true;
    subject->breathOffset = 0;
    subject->breathPeriod = 2000;
    subject->breathDepth = 0.1f;
    subject->Update(500, true, true);   // a quarter period: the deepest breath
    const Matrix4 animated = AnimatedHead(500);
    const Matrix4& spine2 = subject->GetPose()->GetBone(SPINE2)->worldMatrix;
    // With offset 0 and period 2000, time 500 is the peak of the wave, so the chest is scaled by 1
    // + 0.1 and its first axis has length 1.1.
    EXPECT_NEAR(Length3(spine2.m[0], spine2.m[1], spine2.m[2]), 1.1f, 1e-3f);
    EXPECT_GT(std::fabs(HeadWorld().m[12] - animated.m[12]) + std::fabs(HeadWorld().m[13] - animated.m[13]) +
                  std::fabs(HeadWorld().m[14] - animated.m[14]), 0.3f);
    // A period of 0 cannot breathe; nothing changes and nothing divides by zero.
    subject->breathPeriod = 0;
    subject->Update(600, true, true);
    const Matrix4& calm = subject->GetPose()->GetBone(SPINE2)->worldMatrix;
    EXPECT_NEAR(Length3(calm.m[0], calm.m[1], calm.m[2]), 1.0f, 1e-5f);
}

TEST(HumanoidSubject, BodiesWithoutHeadOrSpineNeitherLookNorBreathe)
{
    // A skeleton of its own is needed, since the fixture's body has the bones this test must do
    // without.
    AnimWorld world;
    // Spine2 without a head below it, and no Spine1.
    const std::string chain =
        "SKELETON \"Bip01\"\nEXPORT_VERSION 2\n"
        "BONE \"Bip01\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE \"Bip01\"\n"
        "BONE \"Bip01 Spine2\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 60 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 Spine2\"\n"
        "BONE \"Bip01 Neck\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 80 0 0 0 1 PARENT \"Bip01 Spine2\" END_OF_BONE \"Bip01 Neck\"\n"
        "END_OF_SKELETON\n";
    world.data.Write("Tactical/Anims/Chain/bip01.vrl", chain);
    world.data.Write("Tactical/Anims/Chain/still", StillClip("still"));
    CSkeletonType* type = world.Load("Chain/computed.txt",
                                     "HUMANOID_SKELETON_TYPE NAME \"Chain\" VRLFILENAME \"bip01.vrl\" MASKS END_OF_MASKS "
                                     "END_OF_HUMANOID_SKELETON_TYPE\n");
    ASSERT_NE(type, nullptr);
    CHumanoidSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("Chain/computed.txt", true), 0);
    subject.InitQueues(1);
    Queue(subject, 0, "still", 0, 10000);
    subject.breathPeriod = 2000;
    subject.breathOffset = 0;
    // A target with full weight is set, so the look would run if the body had a head. Without it,
    // an untouched look state would prove nothing.
    subject.SetLookTarget(Vector3(100, 100, 0), 1.0f);
    subject.Update(500, true, true);
    subject.Update(600, true, true);
    EXPECT_TRUE(subject.firstInit);      // no head: the look never ran
    EXPECT_EQ(subject.lastLookTime, 0u);
    const Matrix4& spine = subject.GetPose()->GetBone(1)->worldMatrix;
    EXPECT_NEAR(spine.m[0], 1.0f, 1e-6f);   // no Spine1: no breathing
    // Gives back the type obtained from Load above. The subject is declared after the world and so
    // is destroyed before it.
    world.system->GetSkeletonTypeManager()->Release(type);
}

TEST(HumanoidSubject, DirectionsRoundToTheCompass)
{
    struct Case { float in; float out; };
    // Halves round up, so 22.4 gives 0 and 22.5 gives 45. Full turns drop out, as with 359 and
    // 720, while a negative angle keeps its sign: -30 becomes -45 and not 315.
    for (const Case c : {Case{359.0f, 0.0f}, Case{22.4f, 0.0f}, Case{22.5f, 45.0f}, Case{-30.0f, -45.0f},
                         Case{720.0f, 0.0f}, Case{100.0f, 90.0f}})
        EXPECT_EQ(CHumanoidSubject::Round45(c.in), c.out) << c.in;
}

TEST_F(HumanoidTest, AStepRequestPutsTheToeOnTheStandingFoot)
{
    subject->GetQueue(0)->Clear();
    FootStep a, b;
    b.aT = w.type->FindAnimType("Walk");
    ASSERT_NE(b.aT, nullptr);
    CHumanoidSubject::SetLeg(a, 0);
    CHumanoidSubject::SetLeg(b, 0);
    // A step whose leg was not set reports 2, which is neither of the legs 0 and 1.
    EXPECT_EQ(CHumanoidSubject::GetLeg(FootStep()), 2);
    a.pPos = Vector3(200, 300, 5);
    b.pos = Vector3(220, 380, 5);
    b.bRot = 0.7f;
    b.time = 2000;
    b.lng = 800;
    CAnimRequest* r = subject->CreateStepRequest(a, b);
    ASSERT_NE(r, nullptr);
    // The step's time is when it ends, and lng is how long it lasts: 2000 - 800 = 1200.
    EXPECT_EQ(r->start, 1200u);
    EXPECT_EQ(r->end, 2000u);
    EXPECT_FLOAT_EQ(r->rotation, 0.7f);
    // At the start of the request the toe of leg 0 must stand where step a left it, at a.pPos, and
    // not yet at b.pos.
    subject->Update(1200, false, true);
    Vector3 toe;
    subject->GetPose()->GetBonePosition(L_TOE, toe, false);
    EXPECT_NEAR(toe.x, 200.0f, 0.01f);
    EXPECT_NEAR(toe.y, 300.0f, 0.01f);
    EXPECT_NEAR(toe.z, 5.0f, 0.01f);
    // Step parameters in the frame of the step's heading.
    CAnimParamValues p;
    subject->SetStepParams(a, b, p);
    // The way from a.pPos to b.pos is (20, 80). Turned back by the heading of 0.7 radians it gives
    // a length of about 74.1 and a width of about -36.2.
    const float c = std::cos(-0.7f), s = std::sin(-0.7f);
    EXPECT_NEAR(p.GetFloat(StepParam::STEP_LENGTH, false), 80.0f * c - 20.0f * s, 1e-3f);
    EXPECT_NEAR(p.GetFloat(StepParam::STEP_WIDTH, false), 20.0f * c + 80.0f * s, 1e-3f);
    EXPECT_EQ(p.GetInt(StepParam::LEG, false), 0);
    // Without an animation type nothing is queued.
    FootStep none;
    EXPECT_EQ(subject->CreateStepRequest(a, none), nullptr);
    // Still the one request from above: the failed call must not leave an entry behind.
    EXPECT_EQ(subject->GetQueue(0)->Count(), 1);
}

TEST_F(HumanoidTest, TurnCorrectionsFollowTheLegsAndTheSide)
{
    FootStep a, b, c;
    a.pos = Vector3(0, 0, 0);
    c.pos = Vector3(0, 100, 0);
    b.bRot = c.bRot = 0.0f;
    struct Case { int legA, legB, legC; float x; float expected; };
    // A correction needs alternating legs and the middle step on a certain side. Leg 1 at x = -10
    // between two steps of leg 0 gives 15 degrees, and the mirrored case gives -15. On the other
    // side, or with the same leg throughout, the result is 0.
    const Case cases[] = {
        {0, 1, 0, -10.0f, 15.0f},    // B left of the line from A to C
        {0, 1, 0, 10.0f, 0.0f},      // right of it
        {1, 0, 1, 10.0f, -15.0f},
        {1, 0, 1, -10.0f, 0.0f},
        {0, 0, 0, -10.0f, 0.0f},     // other legs
    };
    for (const Case& k : cases) {
        CHumanoidSubject::SetLeg(a, k.legA);
        CHumanoidSubject::SetLeg(b, k.legB);
        CHumanoidSubject::SetLeg(c, k.legC);
        b.pos = Vector3(k.x, 50, 0);
        // Both vectors start at B: q leads back to the previous step and s on to the next.
        const Vector3 q(a.pPos.x - b.pos.x, a.pPos.y - b.pos.y, 0);
        const Vector3 s(c.pos.x - b.pos.x, c.pos.y - b.pos.y, 0);
        EXPECT_EQ(subject->TurnCorrection(a, b, c, q, s), k.expected) << k.legB << " " << k.x;
    }
}

TEST_F(HumanoidTest, OutgoingAndIncomingStepsAreMeasuredInTheirDirection)
{
    FootStep a, b, c;
    a.pPos = Vector3(0, -60, 0);
    // The height is taken from pos and the horizontal offset from pPos, so the 2 here shows up as
    // step height while the 5 must not appear in the width.
    a.pos = Vector3(5, -60, 2);
    b.pos = Vector3(0, 0, 0);
    // Planned directions count in steps of 45 degrees, and -1 means that none is planned.
    b.pDir = 2;   // 90 degrees
    CHumanoidSubject::SetLeg(b, 0);
    CAnimParamValues p;
    subject->SetOutgoingStepParams(a, b, p, false);
    EXPECT_FLOAT_EQ(p.GetFloat(StepParam::STEP_DIRECTION, false), 90.0f);
    // (0, -60) turned by -90 degrees: (x cos a + y sin a, y cos a - x sin a) with a = -pi/2.
    EXPECT_NEAR(p.GetFloat(StepParam::STEP_WIDTH, false), 60.0f, 1e-3f);
    EXPECT_NEAR(p.GetFloat(StepParam::STEP_LENGTH, false), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.GetFloat(StepParam::STEP_HEIGHT, false), 2.0f);
    // Without a planned direction it is the compass rounding of the way back, 20 to the side.
    b.pDir = -1;
    subject->SetOutgoingStepParams(a, b, p, true);
    EXPECT_EQ(p.GetFloat(StepParam::STEP_DIRECTION, false),
              CHumanoidSubject::Round45(HeadingAngle(-(0.0f - 20.0f), 60.0f) * 57.295826f));
    // The incoming step is measured from B to C. Direction 0 needs no turning, so the length is
    // the plain 80, and a step down gives a negative height.
    c.pos = Vector3(0, 80, -4);
    c.nDir = 0;
    subject->SetIncomingStepParams(c, b, p, false);
    EXPECT_FLOAT_EQ(p.GetFloat(StepParam::STEP_DIRECTION, false), 0.0f);
    EXPECT_NEAR(p.GetFloat(StepParam::STEP_LENGTH, false), 80.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.GetFloat(StepParam::STEP_HEIGHT, false), -4.0f);
}

TEST_F(HumanoidTest, ATransitionBringsTheToeToTheNextFootStep)
{
    subject->GetQueue(0)->Clear();
    FootStep a, b, c;
    a.aT = b.aT = c.aT = w.type->FindAnimType("Walk");
    ASSERT_NE(a.aT, nullptr);
    for (FootStep* step : {&a, &b, &c})
        CHumanoidSubject::SetLeg(*step, 0);
    a.pPos = Vector3(0, -40, 0);
    b.pos = Vector3(10, 30, 0);
    c.pos = Vector3(20, 120, 3);
    c.lift = Vector3(0, 0, 1);
    c.time = 3000;
    c.lng = 700;
    CAnimRequest* r = subject->CreateTransitionRequest(a, b, c, 0.0f, false, false);
    ASSERT_NE(r, nullptr);
    // As with a single step, the request ends at C's time and starts lng earlier: 3000 - 700 =
    // 2300.
    EXPECT_EQ(r->start, 2300u);
    EXPECT_EQ(r->end, 3000u);
    // The request is anchored at step B, whose y is 30; the clip then carries the body on toward
    // C.
    EXPECT_EQ(r->translation.y, 30.0f);
    // At the end of the request the moving toe stands on C's foot position, lifted as C asks.
    subject->Update(3000, false, true);
    Vector3 toe;
    subject->GetPose()->GetBonePosition(L_TOE, toe, false);
    EXPECT_NEAR(toe.x, 20.0f, 0.01f);
    EXPECT_NEAR(toe.y, 120.0f, 0.01f);
    // C's height of 3 plus its lift of 1.
    EXPECT_NEAR(toe.z, 4.0f, 0.01f);
    // A step without an animation type gives nothing.
    FootStep none;
    EXPECT_EQ(subject->CreateTransitionRequest(a, none, c, 0.0f, false, false), nullptr);
    EXPECT_EQ(subject->GetQueue(0)->Count(), 1);
}
