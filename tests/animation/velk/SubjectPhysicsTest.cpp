// Subjects with a ragdoll: the controller's bone maps and pose conversions, the hand-over from
// animation to physics, blended physics requests, sub-bodies, hit tests and saved body states.

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysPose.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/ragdoll/CPhysAnimController.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "olk/Random.h"
#include "tests/animation/physics/PhysFixtures.h"
#include "tests/animation/velk/SubjectFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace velktest;

namespace {

// Four capsules along z: a free pelvis on "Bip01", the spine on "Bip01 Spine1", the chest on
// "Bip01 Spine2" and the head on "Bip01 Head"; the head may be left out below level 3.
std::string RagdollBody()
{
    using namespace physfix;
    // Each joint's text contains the text of its child, so the chain is put together from the head
    // down to the pelvis. LOD grows along it, 1 for the spine, 2 for the chest and 4 for the head,
    // so lowering the level takes bones off from the head end first.
    const std::string head = Joint("BALL_SOCKET", CapsuleBone("0 0 10", "0 0 20", "8", "4"),
                                   "ANIM_JOINT_INDEX " + std::to_string(HEAD) + " LOD 4", "0 0 30");
    const std::string chest = Joint("BALL_SOCKET", CapsuleBone("0 0 10", "0 0 20", "10", "10", head, 1),
                                    "ANIM_JOINT_INDEX " + std::to_string(SPINE2) + " LOD 2", "0 0 10");
    const std::string spine = Joint("BALL_SOCKET", CapsuleBone("0 0 5", "0 0 10", "9", "8", chest, 1),
                                    "ANIM_JOINT_INDEX " + std::to_string(SPINE1) + " LOD 1", "0 0 45");
    const std::string pelvis = Joint("SIX_DOF", CapsuleBone("0 0 25", "0 0 50", "12", "20", spine, 1),
                                     "ANIM_JOINT_INDEX 0");
    return "BEGIN_BODY NAME \"ragdoll4\" DOF 19 RADIUS 999 APPLICABLE_FORCES 189 IS_FREE BEGIN_BONE_TREE " +
           Root(pelvis) + " END_BONE_TREE END_BODY";
}

struct PhysicsWorld
{
    // SubjectWorld has already built an animation system without physics, so that one is taken
    // down and built again here. The type has to be released first, while the manager that handed
    // it out still exists.
    PhysicsWorld()
    {
        w.world.data.Write("Tactical/Anims/ZUNWoman/ragdoll.txt", RagdollBody());
        // The animation system again, now with a physics system.
        if (w.type)
            w.world.system->GetSkeletonTypeManager()->Release(w.type);
        w.type = nullptr;
        // The old system is destroyed before the new one is made. With the assignment alone the
        // new one would be constructed first, and two would exist for a moment.
        w.world.system.reset();
        w.world.system = std::make_unique<CAnimSystem>();
        w.world.system->Init("Tactical/Anims/", "AnimParams.txt", false, &physics);
        std::string text = SUBJECT_TYPE;
        // The ragdoll's file name goes into the type's head, in front of the first "MASKS", and
        // the rest of the shared type text stays as it is.
        text.insert(text.find("MASKS"), "PHYSBODY_FILENAME \"ragdoll.txt\"\n");
        w.type = w.world.Load("ZUNWoman/computed.txt", text);
        if (w.type && !w.type->IsPrepared())
            w.type->Prepare();
    }

    // The animation system is given the address of this object, so it is declared before the world
    // and destroyed after it.
    CAnimPhysSystem physics;
    SubjectWorld w;
};

struct SubjectPhysicsTest : testing::Test
{
    void SetUp() override
    {
        olk::SRand(3);
        ASSERT_NE(p.w.type, nullptr);
        // Without a parsed ragdoll the subject would get no physics controller, and the tests
        // would fail later on a null pointer instead of here.
        ASSERT_NE(p.w.type->GetPhysBody(), nullptr);
        subject = std::make_unique<CHumanoidSubject>();
        ASSERT_EQ(subject->SetSkeletonType("ZUNWoman/computed.txt", true), 0);
        subject->InitQueues(2);
        // Breathing would add a movement of its own to the pose and blur the comparisons.
        subject->breathing = false;
        // One base request covers the times at which these tests update, so no base switch or fade
        // mixes with the physics.
        Queue(*subject, 0, "turned", 0, 100000);
    }
    void TearDown() override
    {
        // The subject goes first, while the physics and the animation system it uses still exist.
        subject.reset();
        g_animSwitches = AnimSwitches();
    }

    // Usable only once SetUp has bound the skeleton type, as the pointer is not checked here.
    CPhysAnimController& Controller() { return *subject->GetPhysController(); }

    PhysicsWorld p;
    std::unique_ptr<CHumanoidSubject> subject;
};

} // namespace

TEST_F(SubjectPhysicsTest, TheControllerMapsBonesBothWays)
{
    ASSERT_TRUE(subject->HasPhysController());
    CPhysAnimController& c = Controller();
    EXPECT_TRUE(c.IsRegistered());
    EXPECT_EQ(c.PhysBoneToAnim(0), ROOT);
    // Physical bones are numbered along the chain: pelvis 0, spine 1, chest 2, head 3. Either
    // direction answers -1 for something that has no partner, such as the hand, which has no
    // capsule, or the number 9, which is beyond the four.
    EXPECT_EQ(c.PhysBoneToAnim(2), SPINE2);
    EXPECT_EQ(c.AnimToPhysBone(HEAD), 3);
    EXPECT_EQ(c.AnimToPhysBone(R_HAND), -1);
    EXPECT_EQ(c.PhysBoneToAnim(9), -1);
    EXPECT_EQ(c.FirstMappedAnimBone(), ROOT);
    // The finger has no capsule: its first physical ancestor is the chest.
    EXPECT_EQ(c.FindPhysicalAncestor(R_FINGER, 0), SPINE2);
    // The head has a capsule of its own, so a count of 1 goes on to the chest above it. A negative
    // count finds nothing.
    EXPECT_EQ(c.FindPhysicalAncestor(HEAD, 1), SPINE2);
    EXPECT_EQ(c.FindPhysicalAncestor(HEAD, -1), -1);
    EXPECT_EQ(c.GetMaxLevel(), 4);
    // The level of 6 lies above 4, the highest LOD in the body, so the whole body is used and
    // there is no sub-body.
    EXPECT_EQ(c.GetLevel(), 6);
    EXPECT_EQ(c.GetSubBody(), nullptr);
}

TEST_F(SubjectPhysicsTest, PosesGoToTheBodyAndComeBack)
{
    subject->Update(500, false, true);
    CPhysAnimStateInfo state;
    subject->SampleAnimState(500, state);
    // The spine, chest and head turned by different amounts.
    for (auto [bone, angle] : {std::pair{SPINE1, 0.3f}, {SPINE2, 0.9f}, {HEAD, -0.4f}}) {
        // A frame has its own joint order, so a bone number has to be looked up before it can be
        // used as an index.
        const int k = state.frame.FindJoint(bone);
        ASSERT_GE(k, 0);
        state.frame.Joint(k).rotation = AboutZ(angle);
    }
    Controller().SetCurrentStateFromAnim(state);
    CFrame back;
    // The frame starts from the subject's own pose, which lacks the angles set above, so 0.3, 0.9
    // and -0.4 can only get into it by way of the body.
    back.SetFromPose(*subject->GetPose(), false);
    Controller().ReadPoseFromBody(state.pos, back);
    for (int bone : {ROOT, SPINE1, SPINE2, HEAD}) {
        const Quaternion& a = state.frame.Joint(state.frame.FindJoint(bone)).rotation;
        const Quaternion& b = back.Joint(back.FindJoint(bone)).rotation;
        // Sampled clips carry the fast interpolation's not quite unit quaternions.
        const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
        // The absolute value is needed because a quaternion and its negative are the same
        // rotation, and the division takes out the length of the sampled one.
        const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) / length;
        EXPECT_NEAR(dot, 1.0f, 1e-4f) << "bone " << bone;
    }
    EXPECT_NEAR(back.rootTranslation.x, state.frame.rootTranslation.x, 1e-3f);
    EXPECT_NEAR(back.rootTranslation.z, state.frame.rootTranslation.z, 1e-3f);
}

TEST_F(SubjectPhysicsTest, BlendedRequestsStepAtFixedTimesAndShowTheInterpolation)
{
    subject->Update(90, false, true);
    CPhysRequest* r = subject->AddRecoverRequest(100, 1000, 100, 400);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 11);
    EXPECT_EQ(r->diffTime, 10u);
    EXPECT_TRUE(r->splice);
    ASSERT_NE(r->GetBlend(), nullptr);
    EXPECT_EQ(r->GetBlend()->step, 10);
    subject->Update(100, false, true);
    EXPECT_EQ(subject->GetPhysQueue()->GetCurrent(), r);
    EXPECT_EQ(r->GetBlend()->State1Time(), 100);
    // 135 is no multiple of the step of 10, so the simulation goes on to 140 and keeps the state
    // at 130. The weight between them is (135 - 130) / 10 = 0.5.
    subject->Update(135, false, true);
    CBlendInfo& blend = *r->GetBlend();
    EXPECT_EQ(blend.State0Time(), 130);
    EXPECT_EQ(blend.State1Time(), 140);
    // Shown halfway between the states at 130 and 140.
    CPhysAnimStateInfo now;
    subject->SampleAnimState(135, now);
    CFrame from, to, expected;
    // Each state has a position of its own. Both are expressed relative to the animation's
    // position at 135 first, since frames with different origins cannot be interpolated.
    blend.state0.FrameRelativeTo(now.pos, from);
    blend.state1.FrameRelativeTo(now.pos, to);
    expected.Interpolate(from, to, 0.5f);
    const CFrame& shown = *subject->GetPhysFrame();
    ASSERT_EQ(shown.GetJointCount(), expected.GetJointCount());
    for (int j = 0; j < shown.GetJointCount(); ++j)
        ExpectQuat(shown.Joint(j).rotation, expected.Joint(j).rotation, 1e-5f);
}

// A blend step the physics refuses (the body is not blending) answers the refusal and leaves the
// sample as it was; one inside a blend answers 0 and reads the body's pose into it.
TEST_F(SubjectPhysicsTest, ABlendStepThePhysicsRefusesLeavesTheSampleAlone)
{
    subject->Update(500, false, true);
    CPhysAnimStateInfo target, sample;
    subject->SampleAnimState(500, target);
    subject->SampleAnimState(500, sample);
    sample.time = 600;
    const int head = sample.frame.FindJoint(HEAD);
    ASSERT_GE(head, 0);
    // An angle the clip does not have, so that writing the body's pose into the sample would be
    // noticed. The comparison below has no tolerance for the same reason.
    sample.frame.Joint(head).rotation = AboutZ(1.2f);
    const Quaternion kept = sample.frame.Joint(head).rotation;
    EXPECT_EQ(Controller().BlendStep(1.0f, target, sample), CPhysSystem::NOT_BLENDING);
    ExpectQuat(sample.frame.Joint(head).rotation, kept, 0.0f);
}

TEST_F(SubjectPhysicsTest, AFallWithoutSpliceStartsFromTheAnimation)
{
    subject->Update(150, false, true);
    for (uint32_t diff : {0u, 100u}) {
        // The first fall lasts until 5000 and would overlap the second, which starts at 200 + 100
        // * 20 = 2200.
        subject->GetPhysQueue()->Clear();
        CPhysRequest* r = subject->AddFallRequest(200 + diff * 20, 5000, false, false, diff);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, 1);
        EXPECT_EQ(r->applicableForces, 189);
        EXPECT_EQ(r->autostopTime, r->start + 1000);
        subject->Update(r->start + 50, false, true);
        const CPhysBodySlot* slot = p.physics.Slot(Controller().GetCurrentHandle());
        ASSERT_NE(slot, nullptr);
        // The update comes 50 after the start, yet the body takes the animation's pose at the
        // start itself and is simulated from there. For the second fall the earlier pose is the
        // one at 2200 - 100 = 2100; -1 stands for none.
        EXPECT_EQ(slot->startPoseTime, static_cast<float>(r->start));
        // Only a diff time gives the body a pose before the start to take its velocities from.
        EXPECT_EQ(slot->previousPoseTime, diff != 0 ? static_cast<float>(r->start - diff) : -1.0f) << diff;
        EXPECT_TRUE(subject->IsPhysBodyActive());
    }
    // Without a ragdoll, or with physics requests switched off, nothing is queued.
    g_animSwitches.physRequests = false;
    EXPECT_EQ(subject->AddFallRequest(9000, 9500, false, false, 0), nullptr);
}

TEST_F(SubjectPhysicsTest, ASubBodyIsSimulatedAndTheMainBodyFollows)
{
    subject->Update(150, false, true);
    ASSERT_NE(subject->AddFallRequest(200, 5000, false, false, 0), nullptr);
    // Level 2 leaves out the head with its LOD of 4, so a smaller body is simulated in place of
    // the main one.
    g_animSwitches.debugLevelOverride = 2;
    subject->Update(220, false, true);
    ASSERT_NE(Controller().GetSubBody(), nullptr);
    EXPECT_EQ(Controller().GetLevel(), 2);
    subject->Update(300, false, true);
    const CPhysBody& main = *Controller().GetMainBody();
    const CPhysBody& sub = *Controller().GetSubBody();
    EXPECT_LT(sub.JointCount() + 0, main.JointCount() + 1);
    // The main body is not the one being simulated, but the start of its state is kept equal to
    // the sub-body's, so that it can take over.
    for (int k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ(main.state.X[k], sub.state.X[k]) << k;
    // Above the highest LOD, so the full body comes back and the sub-body is dropped.
    g_animSwitches.debugLevelOverride = 6;
    subject->Update(320, false, true);
    EXPECT_EQ(Controller().GetSubBody(), nullptr);
}

TEST_F(SubjectPhysicsTest, HitTestsReportTheEarliestCapsule)
{
    subject->Update(150, false, true);
    Vector3 a, b;
    float radius = 0.0f;
    ASSERT_TRUE(Controller().GetBoneCapsule(SPINE2, a, b, radius));
    EXPECT_NEAR(a.z, 60.0f, 1e-3f);
    EXPECT_NEAR(b.z, 80.0f, 1e-3f);
    EXPECT_FLOAT_EQ(radius, 10.0f);
    EXPECT_FALSE(Controller().GetBoneCapsule(R_HAND, a, b, radius));
    // Up through the spine's edge (7.1 from its axis) before the chest's axis (0 from it).
    CPhysAnimController::SHit hit;
    ASSERT_TRUE(Controller().HitTest(Vector3(0, 30, 40), Vector3(0, -30, 100), hit));
    EXPECT_EQ(hit.bone, SPINE1);
    // The closest approach to the spine is at its upper end, z = 60. The segment is at (0, 5, 65)
    // there, after 3000 / 7200 = 0.4167 of its way and sqrt(25 + 25) = 7.071 from that end. It
    // meets the chest's axis later, at 0.5, so the spine is reported although the chest is hit
    // more centrally.
    EXPECT_NEAR(hit.parameter, 0.4167f, 1e-3f);
    EXPECT_NEAR(hit.distance, 7.071f, 1e-2f);
    // A miss reports the nearest capsule.
    EXPECT_FALSE(Controller().HitTest(Vector3(100, -100, 70), Vector3(100, 100, 70), hit));
    EXPECT_EQ(hit.bone, SPINE2);
    // The segment passes at x = 100 and z = 70, level with the chest's axis between 60 and 80, so
    // the distance is exactly 100. The spine's end at z = 60 is a little farther away, about
    // 100.5.
    EXPECT_NEAR(hit.distance, 100.0f, 1e-2f);
}

TEST_F(SubjectPhysicsTest, AFallingHumanoidSavesLoadsAndGoesOn)
{
    // Mid-walk with a masked overlay blending in when it falls.
    Queue(*subject, 0, "armup", 100000, 1000);
    CAnimRequest* overlay = Queue(*subject, 1, "armup", 120, 600);
    overlay->mask = p.w.type->FindMask("UpperBodyMask");
    // The blend lasts from 120 to 420, so it is still running both when the fall starts at 200 and
    // when the subject is saved at 300.
    overlay->blendToPrev = 300;
    subject->SetLookTarget(Vector3(0, 100, 90), 0.5f);
    subject->Update(150, true, true);
    ASSERT_NE(subject->AddFallRequest(200, 5000, false, false, 0), nullptr);
    subject->Update(250, true, true);
    subject->Update(300, true, true);
    const std::string text = WrittenText([&](MDSOutStream* out) { subject->WriteHumanoid(out); });
    EXPECT_NE(text.find("PHYS_QUEUE"), std::string::npos);
    EXPECT_NE(text.find("SPLICE_WITH_PREVIOUS_PHYS_REQUEST"), std::string::npos);
    EXPECT_NE(text.find("PHYS_BODY_STATE"), std::string::npos);

    // When the variable names a file, the save is also written there. Binary mode keeps the line
    // ends as they are, which matters because the golden test compares bytes.
    if (const char* golden = std::getenv("VELK_WRITE_GOLDEN"))
        if (FILE* out = std::fopen(golden, "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }

    CHumanoidSubject loaded;
    TextLoader loader(text.c_str());
    ASSERT_EQ(loaded.ReadHumanoid(&loader, true), 0) << text.substr(text.find("PHYS_QUEUE"));
    ASSERT_TRUE(loaded.HasPhysController());
    // Compared before either subject is updated again, as the next update changes the state that
    // is written.
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { loaded.WriteHumanoid(out); }), text);
    // The reloaded ragdoll goes on from where the saved one was.
    subject->Update(400, true, true);
    loaded.Update(400, true, true);
    // Just the four bones with capsules are compared, with a wider tolerance than the walking
    // humanoid's 1e-3.
    for (int bone : {ROOT, SPINE1, SPINE2, HEAD})
        ExpectMatrix(loaded.GetPose()->GetBone(bone)->worldMatrix, subject->GetPose()->GetBone(bone)->worldMatrix,
                     1e-2f);
}

TEST_F(SubjectPhysicsTest, ForceRequestsOwnTheirForceAndSaveIt)
{
    subject->Update(150, false, true);
    CSubject::SForceArgs force;
    force.vector = Vector3(0, 5, 0);
    force.point = Vector3(0, 0, 60);
    force.start = 200;
    force.length = 50;
    CPhysRequest* r = subject->AddForceRequest(force, 200, 3000, true, false, false, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 5);
    EXPECT_EQ(r->applicableForces, 700);
    ASSERT_GE(r->externalForce, 0);
    EXPECT_TRUE(p.physics.IsImpulse(r->externalForce));
    // Written before the update, while the request is still as it was added.
    const std::string text = WrittenText([&](MDSOutStream* out) { r->Write(out, false); });
    EXPECT_NE(text.find("EXTERNAL_FORCE"), std::string::npos) << text;
    subject->Update(260, false, true);   // the impulse pushed the body

    CPhysRequest copy(subject.get());
    TextLoader loader(text.c_str());
    ASSERT_EQ(copy.Read(&loader), 0) << text;
    ASSERT_GE(copy.externalForce, 0);
    // A request owns its force, so reading must create a new one. With a shared handle two
    // requests would hold the same force.
    EXPECT_NE(copy.externalForce, r->externalForce);
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { copy.Write(out, false); }), text);

    // The partial form acts below its first joint only.
    subject->GetPhysQueue()->Clear();
    CPhysRequest* partial = subject->AddPartialForceRequest(force, SPINE2, 4000, 4500);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->applicableForces, 573);
    EXPECT_FALSE(partial->stayOnPlatform);
    EXPECT_TRUE(partial->hasBlend);
    subject->GetPhysQueue()->Clear();
    // With the root as first joint the force concerns the whole body: the flags are 701 instead of
    // 573, and the body stays on the platform.
    CPhysRequest* whole = subject->AddPartialForceRequest(force, ROOT, 5000, 5500);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->applicableForces, 701);
    EXPECT_TRUE(whole->stayOnPlatform);
}

TEST_F(SubjectPhysicsTest, PoseBlendsAimAtAGoalPose)
{
    subject->Update(150, false, true);
    CFrame goal;
    goal.SetFromPose(*subject->GetPose(), false);
    CPhysRequest* r = subject->AddPoseBlendRequest(goal, Vector3(5, 6, 0), 0.5f, 200, 900, 600);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 9);
    EXPECT_EQ(r->applicableForces, 445);
    EXPECT_EQ(r->diffTime, 10u);
    EXPECT_TRUE(r->splice);
    EXPECT_FALSE(r->autostop);
    ASSERT_NE(r->GetGoal(), nullptr);
    EXPECT_EQ(r->GetGoal()->time, 600);
    EXPECT_NEAR(r->GetGoal()->pos.ofVec.x, 5.0f, 1e-4f);
    // A request with a goal does not sample the animation step by step; the next sample is the
    // goal itself at 600. The blend ends there too, not at the request's end of 900.
    EXPECT_EQ(r->NextSampleTime(250), 600u);
    ASSERT_NE(r->GetBlend(), nullptr);
    EXPECT_EQ(r->GetBlend()->blendFunction, 0);
    EXPECT_EQ(r->GetBlend()->endTime, 600.0f);
    for (uint32_t t = 200; t <= 400; t += 50)
        subject->Update(t, false, true);
    // This stops at 400, halfway to the goal, and checks only that the blending gives finite
    // numbers, not that the goal is reached.
    for (float v : subject->GetPose()->GetBone(HEAD)->worldMatrix.m)
        EXPECT_TRUE(std::isfinite(v));
}

// A saved falling humanoid, as the writer made it: it reads and writes back to the same bytes.
TEST_F(SubjectPhysicsTest, TheGoldenFallingHumanoidReadsAndWritesBack)
{
    // Opened as binary so that no line end is translated; otherwise the byte comparison below
    // could fail on some platforms.
    std::ifstream in(std::string(VELK_FIXTURES) + "/FallingHumanoid.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TextLoader loader(golden.c_str());
    // The subject already has a skeleton type, two queues and a base request from SetUp, and a
    // full read replaces them; anything left over would show up in the text written back.
    ASSERT_EQ(subject->ReadHumanoid(&loader, true), 0);
    EXPECT_TRUE(subject->HasPhysicsRequestAt(subject->lastAssemblyTime));
    EXPECT_NE(subject->GetPhysQueue()->GetCurrent(), nullptr);   // prepared again on reassembly
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { subject->WriteHumanoid(out); }), golden);
    subject->Update(subject->lastAssemblyTime + 100, true, true);
    EXPECT_TRUE(subject->IsPhysBodyActive());
}

TEST_F(SubjectPhysicsTest, EachRequestConfiguresTheBodyAfresh)
{
    subject->Update(150, false, true);
    CPhysRequest* first = subject->AddFallRequest(200, 400, false, false, 0);
    ASSERT_NE(first, nullptr);
    // These fields are set after the request has been queued but before an update reaches its
    // start at 200, when the body is configured from them.
    first->fixAllButFirstJoint = true;
    first->lockBodyPosition = true;
    first->applicableForces = 701;
    subject->Update(250, false, true);
    // The same body serves both requests. The second fall starts where the first ends, at 400, so
    // a pin, a lock or a flag that was not cleared in between would still be found on it.
    const CPhysBody& body = *Controller().GetMainBody();
    EXPECT_TRUE(body.IsRootPinned());
    EXPECT_TRUE(body.GetJoint(2)->locked);
    EXPECT_EQ(body.Flags(), 701u);
    ASSERT_NE(subject->AddFallRequest(400, 900, false, false, 0), nullptr);
    subject->Update(450, false, true);
    EXPECT_FALSE(body.IsRootPinned());
    EXPECT_FALSE(body.GetJoint(2)->locked);
    EXPECT_EQ(body.Flags(), 189u);
}
