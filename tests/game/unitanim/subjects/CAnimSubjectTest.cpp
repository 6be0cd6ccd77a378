// The animation subject base: planner switching, the update gate, the busy questions, queue cuts,
// heading conversion, bone queries, the unit subject's runaway recovery and impact thresholds, and
// placed and fitted requests.

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/subject/CSubject.h"
#include "tests/game/unitanim/subjects/SubjectsFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace subjtest;

namespace {

// Writes every call it gets to a shared log; Recover brings the body back to the origin.
class LogPlanner : public CPhysAnimPlanner
{
public:
    LogPlanner(CAnimSubject* owner, std::string name, std::string* log) : CPhysAnimPlanner(owner), m_name(name), m_log(log) {}
    void Plan(uint32_t) override { *m_log += m_name + ".plan "; }
    // The time goes into the log, so a test can tell which update got through. Each entry ends in
    // a space, which the expected strings have to include.
    void Update(uint32_t t) override { *m_log += m_name + ".update" + std::to_string(t) + " "; }
    void Deactivate() override { *m_log += m_name + ".off "; }
    void Activate() override { *m_log += m_name + ".on "; }
    void Recover() override
    {
        *m_log += m_name + ".recover ";
        // Tests that do not look at recovery leave the request null, and then the call is only
        // logged.
        if (recovered)
            recovered->translation = Vector3(0, 0, 0);
    }
    // Borrowed, not owned: the test sets it to the request it has already put in a queue.
    CAnimRequest* recovered = nullptr;

private:
    std::string m_name;
    // Two planners may share one log, which makes the order of calls between them visible.
    std::string* m_log;
};

// A request playing the "still" clip over [start, start + duration).
CAnimRequest* Still(CSubject& subject, uint32_t start, uint32_t duration)
{
    // The caller hands the new request to a queue's Add and does not delete it itself.
    auto* request = new CAnimRequest();
    request->SetOwner(&subject);
    CFileAnimation* clip = subject.GetSkeletonType()->GetAnimCache()->GetAnimation("still", nullptr, true);
    // A fatal assertion cannot be used in a function that returns a value, so a missing clip is
    // reported here and then skipped by the check below.
    EXPECT_NE(clip, nullptr);
    if (clip)
        request->GetAnimation()->AddSubAnim(clip, 0, 1, 0.0f, 1.0f, 1.0f, 1.0f, false, false, 0.0f, 1.0f);
    request->start = start;
    // The tests count on the end being start plus duration: a request with start 100 and duration
    // 100 ends at 200.
    request->SetDuration(duration);
    return request;
}

// A humanoid subject in a world without a physics system, so no ragdoll takes part. The subject is
// declared after its unit and the worlds, and is therefore destroyed before them.
struct SubjectBaseTest : testing::Test
{
    void SetUp() override
    {
        unit = units.MakeUnit(1, 1);
        subject = std::make_unique<CHumanoidAnimSubject>(unit.get(), nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // skeleton without checking it again.
        ASSERT_NE(subject->GetSubject()->GetSkeletonType(), nullptr);
    }
    CSubject& Core() { return *subject->GetSubject(); }

    SubjectsWorld world;
    UnitWorld units;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<CHumanoidAnimSubject> subject;
    std::string log;
};

TEST_F(SubjectBaseTest, SwitchingPlannersDeactivatesTheOldAndActivatesTheNewUnlessSilent)
{
    LogPlanner a(subject.get(), "A", &log), b(subject.get(), "B", &log);
    struct Case
    {
        IAnimPlanner* from;
        IAnimPlanner* to;
        bool silent;
        const char* calls;
    };
    // Setting the planner that is already there makes no calls, nor does a silent switch. With no
    // planner on one side, only the other side is called, and a full switch turns the old one off
    // before the new one on.
    const Case cases[] = {
        {&a, &a, false, ""},
        {&a, &b, false, "A.off B.on "},
        {&a, &b, true, ""},
        {nullptr, &b, false, "B.on "},
        {&a, nullptr, false, "A.off "},
    };
    for (const Case& c : cases) {
        // The starting planner is installed silently and the log cleared, so only the switch under
        // test is recorded.
        subject->SetPlanner(c.from, true);
        log.clear();
        subject->SetPlanner(c.to, c.silent);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(subject->GetPlanner(), c.to);
    }
}

TEST_F(SubjectBaseTest, AnUpdateAtTheSameNonZeroTimeRunsOnceAndTimeZeroAlways)
{
    LogPlanner a(subject.get(), "A", &log);
    subject->SetPlanner(&a, true);
    subject->Update(500, false);
    subject->Update(500, false);
    EXPECT_EQ(log, "A.update500 ");
    // The second argument forces the update past the gate, even though 500 has already been
    // handled.
    subject->Update(500, true);
    EXPECT_EQ(log, "A.update500 A.update500 ");
    log.clear();
    // Zero does not count as a time already handled, so both calls go through without force.
    subject->Update(0, false);
    subject->Update(0, false);
    EXPECT_EQ(log, "A.update0 A.update0 ");
}

TEST_F(SubjectBaseTest, AQueueIsBusyUntilTheEndOfItsLastRequest)
{
    ASSERT_TRUE(Core().GetQueue(1)->Add(Still(Core(), 100, 100), false));
    // The request covers 100 up to but not including 200, so 199 is the last busy moment and 200
    // is already idle.
    EXPECT_TRUE(subject->IsAnimating(199u, false));
    EXPECT_FALSE(subject->IsAnimating(200u, false));
    EXPECT_FALSE(subject->IsAnimating(200u, true));   // no ragdoll here
    EXPECT_TRUE(subject->IsQueueBusy(150, 1));
    // Each queue answers for itself: the request sits in queue 1, so queue 0 is idle at the same
    // time.
    EXPECT_FALSE(subject->IsQueueBusy(150, 0));
    // A queue the subject does not have is idle.
    EXPECT_FALSE(subject->IsQueueBusy(150, 2));
    EXPECT_FALSE(subject->IsQueueBusy(150, -1));
    // The soldiers' view answers the same.
    IAnimSubject& seen = *subject;
    EXPECT_TRUE(seen.IsAnimating(199, false));
    EXPECT_TRUE(seen.TakePendingChanges());   // the queue changed when the request came
    // Asking also clears the mark, so a second question with no change in between answers false.
    EXPECT_FALSE(seen.TakePendingChanges());
}

TEST_F(SubjectBaseTest, CuttingAQueueEndsThePlayingRequestAndDropsTheLaterOnes)
{
    struct Case
    {
        uint32_t at;
        // Pairs of start and duration, as Still takes them.
        std::vector<std::pair<uint32_t, uint32_t>> queued;
        // Pairs of start and end, unlike the list above: a request queued as {100, 100} and cut at
        // 150 is left as {100, 150}.
        std::vector<std::pair<uint32_t, uint32_t>> left;
    };
    // A request running at the cut is shortened to it, and one starting at the cut or later is
    // dropped. Cutting at 100 therefore removes the request that starts at 100 rather than leaving
    // it with no length, and cutting at 0 empties the queue.
    const Case cases[] = {
        {150, {{0, 100}, {100, 100}, {200, 100}}, {{0, 100}, {100, 150}}},
        {0, {{0, 100}, {100, 100}, {200, 100}}, {}},
        {50, {{100, 100}, {200, 100}}, {}},
        {100, {{0, 100}, {100, 100}}, {{0, 100}}},
        // After everything: nothing ended is lengthened.
        {500, {{0, 100}, {100, 100}}, {{0, 100}, {100, 200}}},
    };
    for (const Case& c : cases) {
        CAnimQueue& queue = *Core().GetQueue(0);
        // All cases use the same queue, so what the previous cut left behind has to go first.
        queue.Clear();
        for (const auto& [start, duration] : c.queued)
            ASSERT_TRUE(queue.Add(Still(Core(), start, duration), false));
        subject->CutQueueIndexAt(c.at, 0);
        ASSERT_EQ(queue.Count(), static_cast<int>(c.left.size())) << "cut at " << c.at;
        for (int i = 0; i < queue.Count(); ++i) {
            EXPECT_EQ(queue.Get(i)->start, c.left[i].first) << "cut at " << c.at;
            EXPECT_EQ(queue.Get(i)->end, c.left[i].second) << "cut at " << c.at;
        }
    }
    // A queue index outside the subject is ignored.
    subject->CutQueueIndexAt(10, 7);
    subject->CutQueueIndexAt(10, -1);
}

TEST(HeadingToRadians, MapsPlanHeadingsOntoRequestRotations)
{
    // The values fit pi minus the heading, less a full turn where that reaches pi. A heading of 90
    // gives 1.5708; a heading of 0 gives pi itself, which becomes -pi.
    const std::pair<float, float> cases[] = {{0.0f, -3.14159f}, {90.0f, 1.57080f}, {180.0f, 0.0f},
                                             {270.0f, -1.57079f}, {360.0f, -3.14159f}};
    for (const auto& [degrees, radians] : cases)
        EXPECT_NEAR(HeadingToRadians(degrees), radians, 2e-5f) << degrees;
    // Folded once only: a heading of one and a half turns stays a whole turn below the range.
    EXPECT_NEAR(HeadingToRadians(540.0f), -6.28317f, 1e-4f);
    // Pi plus a quarter turn is 4.7124, and less a full turn that is -1.5708.
    EXPECT_NEAR(HeadingToRadians(-90.0f), -1.57079f, 1e-4f);
    // 7 less one full turn of 6.28319 leaves 0.71681.
    EXPECT_NEAR(FoldRadians(7.0f), 0.71681f, 1e-5f);
    // Not-a-number has no place in the range and is turned into zero, so it does not spread into a
    // rotation.
    EXPECT_EQ(FoldRadians(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Neighbouring floats of this size lie much further apart than a full turn, so subtracting
    // turns one by one would never change the value. Only the range of the result is checked, as
    // its exact angle means nothing.
    EXPECT_LE(std::fabs(FoldRadians(1e30f)), 3.14160f);
}

TEST_F(SubjectBaseTest, BoneQueriesTakeTheFirstOfEqualBonesAndGiveZeroWithoutBones)
{
    ASSERT_TRUE(Core().GetQueue(0)->Add(Still(Core(), 0, 1000), false));
    // The queries read the current pose, so the body has to be posed from the request first.
    subject->Update(10, true);
    Vector3 high, low, head, bad, root;
    subject->GetHighestBonePosition(high);
    subject->GetLowestBonePosition(low);
    subject->GetBonePosition(HEAD, head);
    // No bone has this index; the query answers with the root's position, as the last two checks
    // on it show.
    subject->GetBonePosition(99, bad);
    subject->GetRootPosition(root);
    EXPECT_NEAR(high.z, head.z, 1e-4f);
    EXPECT_NEAR(high.z, 80.0f, 1e-3f);
    // The root, both toes and the thigh share the lowest height: the root (bone 0) answers.
    EXPECT_NEAR(low.x, root.x, 1e-4f);
    EXPECT_NEAR(low.y, root.y, 1e-4f);
    EXPECT_NEAR(bad.x, root.x, 1e-4f);
    EXPECT_NEAR(bad.z, root.z, 1e-4f);

    CHumanoidAnimSubject empty;   // no skeleton type: a pose without bones
    // The vector holds other values before each query, so the zeros found afterwards must have
    // been written by the query.
    Vector3 p(1, 2, 3);
    for (auto query : {&CAnimSubject::GetRootPosition, &CAnimSubject::GetHighestBonePosition,
                       &CAnimSubject::GetLowestBonePosition}) {
        p = Vector3(1, 2, 3);
        (empty.*query)(p);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
    p = Vector3(1, 2, 3);
    // Index 3 cannot fall back on a root here, so the answer is zero.
    empty.GetBonePosition(3, p);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_FALSE(empty.IsAnimating(0u, true));
    EXPECT_FALSE(empty.TakeChangedFlags());
}

TEST_F(SubjectBaseTest, APlacedRequestStartsAtFromAndLiftsToTo)
{
    CAnimType* walk = subject->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    ASSERT_NE(walk, nullptr);
    CAnimParamValues values;
    SetAnimParamInt(values, SubjectParams::Get().LEG, 0);
    SPlacedRequestArgs args;
    args.type = walk;
    // The arguments keep the address of the values, so changing the values later in the test also
    // changes what the next call asks for.
    args.params = &values;
    args.start = 0;
    args.duration = 500;
    args.to = Vector3(50, 0, 10);
    CAnimRequest* placed = subject->AddPlacedRequest(args);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(Core().GetQueue(0)->Count(), 1);
    EXPECT_EQ(placed->translation.x, 0.0f);
    // The lift is the way from the start place to the target. The start place is left at its
    // default here, so the lift equals the target, (50, 0, 10).
    EXPECT_EQ(placed->lift.x, 50.0f);
    EXPECT_EQ(placed->lift.z, 10.0f);
    EXPECT_TRUE(placed->hasStartEndRotation);
    EXPECT_EQ(placed->end, 500u);

    // Overlapping the queued one without force: nothing queued (and nothing leaked).
    args.start = 100;
    EXPECT_EQ(subject->AddPlacedRequest(args), nullptr);
    EXPECT_EQ(Core().GetQueue(0)->Count(), 1);
    // A choice the folder refuses (no entry for leg 5): nothing queued.
    SetAnimParamInt(values, SubjectParams::Get().LEG, 5);
    // The first request ends at 500, so starting at 600 rules out an overlap and leaves the
    // refused leg as the only reason to fail.
    args.start = 600;
    EXPECT_EQ(subject->AddPlacedRequest(args), nullptr);
    EXPECT_EQ(Core().GetQueue(0)->Count(), 1);
    SPlacedBlendArgs blend;
    // Copies only the part both argument types share; the second clip and its values are filled in
    // separately.
    static_cast<SPlacedRequestArgs&>(blend) = args;
    blend.typeB = walk;
    // The blend still asks for leg 5, now on both sides, so it is refused like the single request.
    blend.paramsB = &values;
    EXPECT_EQ(subject->AddPlacedBlendRequest(blend), nullptr);

    // With lifting off the lift is stored as zero.
    g_animSwitches.lifting = false;
    // Back to a leg the folder accepts, and a start of 700 that is clear of the first request, so
    // this one does get queued.
    SetAnimParamInt(values, SubjectParams::Get().LEG, 1);
    args.start = 700;
    CAnimRequest* flat = subject->AddPlacedRequest(args);
    // The switch is global. It is restored before the assertion, because a fatal failure leaves
    // the test at once and would keep lifting off for the tests that follow.
    g_animSwitches.lifting = true;
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->lift.x, 0.0f);
    EXPECT_EQ(flat->lift.z, 0.0f);
}

TEST_F(SubjectBaseTest, FittingPutsTheToeOnBothTargets)
{
    CAnimType* walk = subject->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    CAnimParamValues values;
    SetAnimParamInt(values, SubjectParams::Get().LEG, 0);
    SPlacedRequestArgs args;
    args.type = walk;
    args.params = &values;
    args.duration = 400;
    CAnimRequest* request = subject->AddPlacedRequest(args);
    ASSERT_NE(request, nullptr);
    // With separate start and end rotations off, the single rotation of 0.7 applies, so the fit
    // has to work for a turned body.
    request->hasStartEndRotation = false;
    request->rotation = 0.7f;
    const int toe = subject->FootBone(0);
    const Vector3 a(100, 40, 5), b(160, 110, 12);
    // The same toe is used for both targets: it has to be at a when the request starts and at b
    // when it ends.
    subject->FitRequestToTargets(request, toe, a, toe, b);
    Vector3 start, end;
    ASSERT_TRUE(subject->GetRequestBonePosition(request, toe, 0.0f, request->translation, start));
    // By the end of the request the body has moved by the whole lift, so the end pose is measured
    // from translation plus lift. Using the translation alone would leave the lift untested.
    const Vector3 moved(request->translation.x + request->lift.x, request->translation.y + request->lift.y,
                        request->translation.z + request->lift.z);
    ASSERT_TRUE(subject->GetRequestBonePosition(request, toe, 1.0f, moved, end));
    EXPECT_NEAR(start.x, a.x, 0.01f);
    EXPECT_NEAR(start.y, a.y, 0.01f);
    EXPECT_NEAR(start.z, a.z, 0.01f);
    EXPECT_NEAR(end.x, b.x, 0.01f);
    EXPECT_NEAR(end.y, b.y, 0.01f);
    EXPECT_NEAR(end.z, b.z, 0.01f);
}

// ---- with a ragdoll

struct RagdollSubjectTest : testing::Test
{
    // Declared before the world, which takes its address, so it is built first and destroyed last.
    CAnimPhysSystem physics;
    SubjectsWorld world{{}, &physics};
    UnitWorld units;
    std::string log;
};

TEST_F(RagdollSubjectTest, ARunawayRootIsRecoveredAndPosedAgainInTheSameUpdate)
{
    // The root runs away upwards, downwards and to not-a-number. The last needs its own case
    // because every ordering comparison with it is false, so a simple test for being too far away
    // would let it through.
    for (float far : {200000.0f, -150000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto unit = units.MakeUnit(1, 1);
        CHumanoidAnimSubject subject(unit.get(), nullptr);
        CSubject& core = *subject.GetSubject();
        ASSERT_TRUE(core.HasPhysController());
        LogPlanner planner(&subject, "P", &log);
        subject.SetPlanner(&planner, true);
        CAnimRequest* request = Still(core, 0, 1000);
        // The translation carries the whole body, so this puts the root far outside without
        // touching the clip.
        request->translation = Vector3(0, 0, far);
        ASSERT_TRUE(core.GetQueue(0)->Add(request, false));
        // Recover moves this same request back to the origin, which is what lets the second pose
        // come out right.
        planner.recovered = request;
        log.clear();
        subject.Update(100, false);
        // The planner is updated once and asked to recover once; posing again does not update it a
        // second time.
        EXPECT_EQ(log, "P.update100 P.recover ") << far;
        Vector3 root;
        subject.GetRootPosition(root);
        EXPECT_NEAR(root.z, 0.0f, 1e-3f) << "the second pose follows the recovery";
        // The planner is declared after the subject and so is destroyed first; the subject has to
        // let go of it before that.
        subject.SetPlanner(nullptr, true);
    }
}

TEST_F(RagdollSubjectTest, AFallingBodyKeepsTheSubjectBusyAfterItsRequestsEnd)
{
    auto unit = units.MakeUnit(1, 1);
    CHumanoidAnimSubject subject(unit.get(), nullptr);
    CSubject& core = *subject.GetSubject();
    ASSERT_TRUE(core.GetQueue(0)->Add(Still(core, 0, 300), false));
    subject.Update(150, false);
    // The body has only its clip so far; having a ragdoll is not enough to count as active
    // physics.
    EXPECT_FALSE(subject.IsPhysicsActive(350));
    ASSERT_NE(core.AddFallRequest(200, 5000, false, false, 0), nullptr);
    // The fall starts at 200, so an update at 250 lies inside it and brings the physics body to
    // life.
    subject.Update(250, false);
    ASSERT_TRUE(core.IsPhysBodyActive());
    // The clip ended at 300, so at 350 the queues alone are idle. Only the second argument, which
    // counts the ragdoll in, makes the answer true.
    EXPECT_FALSE(subject.IsAnimating(350u, false));
    EXPECT_TRUE(subject.IsAnimating(350u, true));
    EXPECT_TRUE(subject.IsBusy(350));
    EXPECT_TRUE(subject.IsPhysicsActive(350));
    // The physics body has not been stopped, but the time asked about lies beyond the fall
    // request, and that decides the answer.
    EXPECT_FALSE(subject.IsPhysicsActive(6000));   // after the physics request
    EXPECT_TRUE(subject.TakeChangedFlags());
}

TEST_F(RagdollSubjectTest, ImpactThresholdsFollowTheSubraceKind)
{
    // A bone moving at 0.2 hits only the ordinary body (threshold 0.098); 1.5 also a Mech (1.96 no);
    // a Brainman needs more than 9.8.
    struct Case
    {
        int subrace;
        float speed;
        bool hit;
    };
    // Each kind has one speed below its threshold and one above. The same 2.0 counts as a hit for
    // subrace 10 and not for subrace 18, so the difference comes from the kind and not from the
    // speed.
    const Case cases[] = {{1, 0.2f, true}, {1, 0.05f, false}, {10, 0.2f, false}, {10, 2.0f, true},
                          {18, 2.0f, false}, {18, 10.0f, true}};
    // These subraces get the humanoid skeleton, so the head bone used below means the same for all
    // cases. It has to be set before their units are made.
    units.SetSkeleton(10, "Tactical/Anims/ZUNHumanoid/computed.txt");
    units.SetSkeleton(18, "Tactical/Anims/ZUNHumanoid/computed.txt");
    for (const Case& c : cases) {
        auto unit = units.MakeUnit(1, c.subrace);
        CHumanoidAnimSubject subject(unit.get(), nullptr);
        CImpactMonitor* monitor = subject.GetImpactMonitor();
        ASSERT_NE(monitor, nullptr) << c.subrace;
        EXPECT_EQ(monitor->cooldown, 1000);
        // The bone state is stored by hand, so the speed is exact and no simulation has to run.
        // The impact is then taken at the same time, 5000.
        monitor->StoreBoneState(HEAD, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(c.speed, 0, 0), 5000);
        EXPECT_EQ(monitor->TakeStrongestImpact(5000) != nullptr, c.hit) << c.subrace << " at " << c.speed;
    }
}

TEST_F(SubjectBaseTest, WithoutARagdollThereIsNoImpactMonitor)
{
    // The counterpart of the ragdoll tests: this fixture's world was given no physics system, so
    // callers have to expect null here.
    EXPECT_EQ(subject->GetImpactMonitor(), nullptr);
}

TEST_F(SubjectBaseTest, WithoutRequestsTheBodyStandsInItsRestPose)
{
    // Until planners fill the queues, a soldier shown with his subject keeps the rest pose.
    subject->Update(100, false);
    const CAnimSkeleton& pose = *Core().GetPose();
    const CAnimSkeleton& rest = *Core().GetSkeletonType()->GetSkeleton();
    ASSERT_EQ(pose.GetBoneCount(), rest.GetBoneCount());
    for (int i = 0; i < pose.GetBoneCount(); ++i) {
        Vector3 expected;
        // Sending the origin through a bone's matrix gives the bone's place, the same values the
        // posed matrix holds in elements 12 to 14.
        rest.GetBone(i)->modelMatrix.TransformPoint(Vector3(0, 0, 0), expected);
        const Matrix4& model = pose.GetBone(i)->modelMatrix;
        EXPECT_NEAR(model.m[12], expected.x, 1e-3f) << pose.GetBone(i)->name;
        EXPECT_NEAR(model.m[13], expected.y, 1e-3f) << pose.GetBone(i)->name;
        EXPECT_NEAR(model.m[14], expected.z, 1e-3f) << pose.GetBone(i)->name;
    }
    // Fixed numbers as well, because the loop above would also pass if both skeletons were wrong
    // in the same way.
    EXPECT_NEAR(pose.GetBone(HEAD)->modelMatrix.m[14], 80.0f, 1e-3f);
    EXPECT_NEAR(pose.GetBone(L_TOE)->modelMatrix.m[13], 84.85f, 1e-2f);
}

TEST_F(SubjectBaseTest, AnimationLengthsOfAFolder)
{
    CAnimType* walk = subject->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    // Loaded on demand: the entry's clip is there once it has been chosen.
    CAnimParamValues values;
    SetAnimParamInt(values, SubjectParams::Get().LEG, 0);
    SPlacedRequestArgs args;
    args.type = walk;
    args.params = &values;
    args.duration = 100;
    ASSERT_NE(subject->AddPlacedRequest(args), nullptr);
    // This is the length of the clip itself, 1000, and not the 100 the request was given.
    EXPECT_EQ(subject->GetAnimationLength(walk, 0), 1000u);
    // An index of 2, a negative index and a missing folder all answer zero, so a caller that
    // divides by the length has to check it first.
    EXPECT_EQ(subject->GetAnimationLength(walk, 2), 0u);
    EXPECT_EQ(subject->GetAnimationLength(walk, -1), 0u);
    EXPECT_EQ(subject->GetAnimationLength(nullptr, 0), 0u);
}

TEST_F(SubjectBaseTest, TheSoldiersViewOfTheSubject)
{
    IAnimSubject& seen = *subject;
    ASSERT_TRUE(Core().GetQueue(0)->Add(Still(Core(), 0, 1000), false));
    // The joints are read from the current pose, so the body is advanced before any of them is
    // asked for.
    seen.AdvanceTo(100, false);
    EXPECT_NE(seen.GetAnimatedModel(), nullptr);
    const int head = seen.FindJoint("Bip01 Head");
    EXPECT_EQ(head, HEAD);
    // An unknown name gives -1, which is not a joint index and has to be checked before it is used
    // as one.
    EXPECT_EQ(seen.FindJoint("no such bone"), -1);
    Matrix4 m;
    ASSERT_TRUE(seen.GetJointWorldMatrix(head, m));
    EXPECT_NEAR(m.m[14], 80.0f, 1e-3f);
    // A joint the skeleton does not have is reported by the return value, so the matrix should be
    // used only after a true answer.
    EXPECT_FALSE(seen.GetJointWorldMatrix(42, m));
    EXPECT_NEAR(seen.GetSpeechPosition().z, 80.0f, 1e-3f);
    // Moving the spine carries the head along when the bones below are evaluated again.
    Matrix4 spine;
    ASSERT_TRUE(seen.GetJointWorldMatrix(SPINE2, spine));
    // The shift is along x only, so the head should move by the same 10 and keep its height of 80.
    spine.m[12] += 10.0f;
    seen.SetJointWorldMatrix(SPINE2, spine);
    // Setting the matrix changes the spine alone; the head follows only once the joints below it
    // are worked out again.
    seen.RecomputeJointsBelow(SPINE2);
    ASSERT_TRUE(seen.GetJointWorldMatrix(head, m));
    EXPECT_NEAR(m.m[12], 10.0f, 1e-3f);
    EXPECT_NEAR(m.m[14], 80.0f, 1e-3f);
    // The joint itself keeps the matrix it was given.
    Matrix4 moved;
    ASSERT_TRUE(seen.GetJointWorldMatrix(SPINE2, moved));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(moved.m[k], spine.m[k]) << k;
    // The reset takes effect at once: the request is gone from the queue without another update.
    seen.RequestReset();
    EXPECT_EQ(Core().GetQueue(0)->Count(), 0);
}

} // namespace
