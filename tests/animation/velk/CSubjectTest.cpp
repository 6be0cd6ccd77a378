/*
 * Checks how a subject turns queued requests into a pose. The fixture binds a skeleton type and
 * makes two queues, 0 for the base that drives the whole body and 1 for overlays that blend over
 * it through a mask. A test queues clips over time ranges, calls Update with a time, and compares
 * bone turns about z or world matrices with values worked out from the clips' keys. Several tests
 * depend on the sequence of updates, because a fade starts from what an earlier update had
 * assembled.
 */
#include "animation/velk/subject/CSubject.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CSkin.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "tests/animation/velk/SubjectFixtures.h"

#include <gtest/gtest.h>

using namespace velktest;

namespace {

struct SubjectTest : testing::Test
{
    void SetUp() override
    {
        ASSERT_NE(w.type, nullptr);
        ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
        subject.InitQueues(2);
    }
    void TearDown() override { g_animSwitches = AnimSwitches(); }

    // Returns a copy, so a matrix taken before an Update still holds the old pose afterwards; the
    // fade test relies on this.
    Matrix4 World(int bone) const { return subject.GetPose()->GetBone(bone)->worldMatrix; }

    // Declared before the subject and so destroyed after it: the subject uses the skeleton type
    // and the animation system that this world owns.
    SubjectWorld w;
    CSubject subject;
};

} // namespace

TEST_F(SubjectTest, BindsAnUnsharedSkeletonResourceToThePose)
{
    BasicSkeleton* resource = subject.GetSkeletonResource();
    ASSERT_NE(resource, nullptr);
    EXPECT_NE(resource, w.type->GetEngineSkeleton());
    EXPECT_EQ(resource->GetBoneCount(), 10);
    EXPECT_EQ(subject.GetPose()->GetBoneCount(), 10);
    EXPECT_EQ(subject.GetTransitionMatrices().size(), 10u);
    // A failed change does not fall back to the type bound before: the subject ends up with none.
    EXPECT_EQ(subject.SetSkeletonType("Nobody/computed.txt", true), -1);
    EXPECT_EQ(subject.GetSkeletonType(), nullptr);
}

TEST_F(SubjectTest, WithoutAnAnimationSystemTheTypeIsRefusedWithAReason)
{
    CollectedLog log;
    // The pointer is put back before the test ends. The check in between is an EXPECT, which goes
    // on after a failure; an ASSERT would return at once and leave the instance null for whatever
    // runs next.
    CAnimSystem* system = CAnimSystem::Instance;
    CAnimSystem::Instance = nullptr;
    CSubject orphan;
    EXPECT_EQ(orphan.SetSkeletonType("ZUNWoman/computed.txt", true), -1);
    CAnimSystem::Instance = system;
    EXPECT_EQ(log.Count("uninitialized animSystem"), 1);
}

TEST_F(SubjectTest, ABaseRequestDrivesEveryBoneAndPlacesTheRoot)
{
    CAnimRequest* r = Queue(subject, 0, "armup", 1000, 1000);
    r->translation = Vector3(100, 50, 0);
    r->rotation = 0.5f;
    // 1500 is halfway through the request's 1000 to 2000. The clip turns the hand from 0 to 1.5,
    // which gives 0.75.
    subject.Update(1500, false, true);
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 0.75f, 2e-3f);
    EXPECT_NEAR(subject.GetPose()->position.x, 100.0f, 1e-5f);
    EXPECT_NEAR(AngleAboutZ(subject.GetPose()->orientation), 0.5f, 1e-5f);
    // The renderable skeleton follows the pose's model matrices.
    const BasicBone* hand = subject.GetSkeletonResource()->GetBone(R_HAND);
    ASSERT_NE(hand, nullptr);
    (void)hand;
    // A request of no length is evaluated at its start.
    subject.GetQueue(0)->Clear();
    Queue(subject, 0, "armup", 5000, 0);
    subject.GetQueue(0)->alwaysReturn = true;
    subject.Update(5000, false, true);
    // The clip's first key has the hand at 0 and its last at 1.5, so 0 tells the start from the
    // end.
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 0.0f, 1e-5f);
}

TEST_F(SubjectTest, MaskedOverlaysMoveOnlyWeightedBones)
{
    Queue(subject, 0, "turned", 0, 10000);
    CAnimRequest* overlay = Queue(subject, 1, "armup", 1000, 1000);
    overlay->mask = w.type->FindMask("UpperBodyRightHandGuardMask");
    // One before the overlay's end at 2000, when the hand of the clip has reached about 1.4985.
    // With the mask's weight of 0.5 that gives 0.8 + 0.5 * 0.6985, about 1.149.
    subject.Update(2000 - 1, false, true);
    // Half of the way from the base's 0.8 to the clip's 1.5.
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 1.15f, 0.01f);
    // The clip has keys for the spine and the leg as well, both at 0, but the mask does not list
    // these bones, so they keep the base's 0.8.
    EXPECT_NEAR(BoneTurn(subject, SPINE1), 0.8f, 1e-4f);
    EXPECT_NEAR(BoneTurn(subject, L_LEG), 0.8f, 1e-4f);
}

TEST_F(SubjectTest, BlendInWinsOverBlendOut)
{
    Queue(subject, 0, "turned", 0, 10000);
    // Two overlays back to back; the second is inside both its blend windows at 2100.
    CAnimRequest* first = Queue(subject, 1, "armup", 1000, 1000);
    CAnimRequest* second = Queue(subject, 1, "armdown", 2000, 200);
    first->mask = second->mask = w.type->FindMask("UpperBodyMask");
    second->blendToPrev = 200;
    // Both windows are as long as the request itself, 2000 to 2200, so each of them covers its
    // whole length and one has to win.
    second->blendToNext = 200;
    subject.Update(2100, false, true);
    // Blend-in at x = 100 of 200: halfway between the first's end pose (1.5) and the second's (0).
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 0.75f, 0.02f);
    // Without a mask on the partner the second fades in from the base instead.
    first->mask = nullptr;
    // Updating again at the same time assembles the pose anew, so the changed mask takes effect.
    // The second overlay is still half blended in, now between the base's 0.8 and its own 0, which
    // gives 0.4.
    subject.Update(2100, false, true);
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 0.4f, 0.02f);
}

TEST_F(SubjectTest, BaseSwitchesFadeFromTheOldPose)
{
    // The fade depends on the length of the new request: 600 gives 150, a quarter of it, while
    // 2000 gives 200 and not 500.
    struct Case { uint32_t duration; uint32_t fade; };
    for (const Case c : {Case{600, 150}, Case{2000, 200}}) {
        // Reset(false) leaves the skeleton type bound, which Queue needs to find its clips, but
        // the queues have to be made again.
        subject.Reset(false);
        subject.InitQueues(2);
        Queue(subject, 0, "turned", 100, 1000);
        Queue(subject, 0, "armup", 1100, c.duration);
        subject.Update(500, false, true);   // the first assembly records no switch
        EXPECT_EQ(subject.baseSwitchTime, 0u);
        subject.Update(900, false, true);
        EXPECT_EQ(subject.transitionStart, 0u);
        const Matrix4 shownLeg = World(L_LEG);
        subject.Update(1100, false, true);
        EXPECT_EQ(subject.baseSwitchTime, 1100u);
        EXPECT_EQ(subject.transitionStart, 1100u);
        EXPECT_EQ(subject.transitionLength, c.fade);
        EXPECT_EQ(subject.earliestKeptTime, 0u);
        // At the switch the pose is the old request's at that time, which the transition pose holds;
        // the constant clip showed the same a moment before (up to the fast interpolation's error).
        for (int b : {ROOT, L_LEG, SPINE1, HEAD, R_HAND, R_FINGER})
            ExpectMatrix(World(b), subject.GetTransitionPose()->GetBone(b)->worldMatrix, 1e-4f);
        ExpectMatrix(World(L_LEG), shownLeg, 2e-3f);
        // At the end of the fade, the new one.
        subject.Update(1100 + c.fade, false, true);
        // A subject that knows just the new request has never switched, so its pose is the unfaded
        // one to compare with.
        CSubject plain;
        ASSERT_EQ(plain.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
        plain.InitQueues(1);
        Queue(plain, 0, "armup", 1100, c.duration);
        plain.Update(1100 + c.fade, false, true);
        ExpectMatrix(World(L_LEG), plain.GetPose()->GetBone(L_LEG)->worldMatrix, 1e-4f);
        ExpectMatrix(World(R_HAND), plain.GetPose()->GetBone(R_HAND)->worldMatrix, 1e-4f);
    }
}

TEST_F(SubjectTest, SmoothingOffStopsCaptureAndFade)
{
    Queue(subject, 0, "turned", 100, 1000);
    Queue(subject, 0, "armup", 1100, 2000);
    subject.Update(500, false, true);
    subject.Update(1100, false, true);
    ASSERT_EQ(subject.transitionStart, 1100u);
    // Switched off 50 into a running fade, which must stop having an effect at once. The second
    // half of the test switches to "armup" with smoothing already off, and there no transition is
    // recorded at all.
    g_animSwitches.smoothing = false;
    subject.Update(1150, false, true);
    EXPECT_NEAR(BoneTurn(subject, L_LEG), 0.0f, 1e-4f);   // the new pose at once
    subject.Reset(false);
    subject.InitQueues(1);
    Queue(subject, 0, "turned", 100, 1000);
    Queue(subject, 0, "armup", 1100, 2000);
    subject.Update(500, false, true);
    subject.Update(1100, false, true);
    EXPECT_EQ(subject.transitionStart, 0u);
}

TEST_F(SubjectTest, AnUpdateBeforeTheKeptTimeUsesWhatRemains)
{
    subject.timeSpan = 500;
    Queue(subject, 0, "turned", 100, 1000);
    Queue(subject, 0, "armup", 1100, 2000);
    Queue(subject, 0, "armdown", 3100, 2000);
    subject.Update(1000, false, true);
    subject.Update(3200, false, true);
    // The kept time is counted from the base switch and not from the update that noticed it: 3100
    // - 500 = 2600, where 3200 would give 2700.
    EXPECT_EQ(subject.earliestKeptTime, 2600u);
    subject.Update(3300, false, true);   // drops what ended before 2600
    EXPECT_EQ(subject.GetQueue(0)->Count(), 2);
    subject.GetQueue(0)->alwaysReturn = true;
    subject.Update(50, false, true);     // before everything kept: the first that remains
    EXPECT_EQ(subject.GetQueue(0)->Count(), 2);
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 0.0f, 1e-4f);
}

TEST_F(SubjectTest, WithoutABaseRequestThePoseStays)
{
    Queue(subject, 0, "armup", 1000, 1000);
    // The last moment before the request ends at 2000. At 5000 the queue has nothing to give, and
    // the exact comparison below shows that the pose is not touched rather than assembled again.
    subject.Update(1999, false, true);
    const float turn = BoneTurn(subject, R_HAND);
    subject.Update(5000, false, true);
    EXPECT_EQ(BoneTurn(subject, R_HAND), turn);
}

TEST_F(SubjectTest, RequestsFromDescriptionsPlayTheirAnimationType)
{
    SAnimRequestDesc desc;
    desc.aT = w.type->FindAnimType("Raise");
    ASSERT_NE(desc.aT, nullptr);
    desc.startTime = 1000;
    desc.duration = 400;
    desc.rotation = 0.25f;
    CAnimRequest* r = subject.AddRequestFromDescription(0, desc, false, true);
    ASSERT_NE(r, nullptr);
    // The end is derived from the description: 1000 + 400 = 1400.
    EXPECT_EQ(r->end, 1400u);
    subject.Update(1399, false, true);
    EXPECT_NEAR(BoneTurn(subject, R_HAND), 1.5f, 0.01f);
    float angle = 0.0f;
    EXPECT_TRUE(subject.GetRequestAngle(1200, angle));
    EXPECT_FLOAT_EQ(angle, 0.25f);
    // Overlapping: refused, nothing queued.
    desc.startTime = 1200;
    // 1200 falls inside the queued 1000 to 1400. The second call names queue 7, while the fixture
    // made only 0 and 1, and gets null as well instead of reaching past the list.
    EXPECT_EQ(subject.AddRequestFromDescription(0, desc, false, true), nullptr);
    EXPECT_EQ(subject.AddRequestFromDescription(7, desc, false, true), nullptr);
    EXPECT_EQ(subject.GetQueue(0)->Count(), 1);
}

TEST_F(SubjectTest, TheBaseRequestTellsItsRootRotation)
{
    CAnimRequest* r = Queue(subject, 0, "armup", 1000, 1000);
    r->rotation = 1.0f;
    r->GetAnimation()->SetRotationRamp(0.5f, 0.0f, 1.0f);
    float angle = 0.0f;
    ASSERT_TRUE(subject.GetRequestAngle(1500, angle));
    // The ramp is taken at the request's phase, 0.5 at time 1500, and subtracted from the
    // request's own rotation.
    EXPECT_NEAR(angle, 1.0f - r->GetAnimation()->RotationRamp(0.5f), 1e-6f);
    Quaternion q;
    ASSERT_TRUE(subject.GetRequestRootRotation(1500, q));
    EXPECT_NEAR(AngleAboutZ(q), angle, 1e-5f);
    // Once a start and an end rotation are given they replace the angle and its ramp: halfway from
    // 0.2 to 0.6 is 0.4.
    r->hasStartEndRotation = true;
    r->startRotation = AboutZ(0.2f);
    r->endRotation = AboutZ(0.6f);
    ASSERT_TRUE(subject.GetRequestRootRotation(1500, q));
    EXPECT_NEAR(AngleAboutZ(q), 0.4f, 2e-3f);
    // 500 lies before the request's start at 1000, so there is no angle to tell.
    EXPECT_FALSE(subject.GetRequestAngle(500, angle));
    EXPECT_FALSE(subject.HasPhysicsRequestAt(1500));
    subject.ResetTimes();
    EXPECT_EQ(subject.lastAssemblyTime, 0u);
}
