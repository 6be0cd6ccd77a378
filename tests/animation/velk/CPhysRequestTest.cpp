/*
 * Checks CPhysRequest, a timed request that may carry a blend span and a goal state, along with
 * the blend weights and animation states it uses. The timing tests set fields directly and compare
 * single results. The text tests write a request, read it into a second one and write that again,
 * or feed in broken blocks that must return -1. The last test stores a frame together with its
 * frame of reference and asks for it back relative to the same reference.
 */
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "tests/animation/velk/SubjectFixtures.h"

#include <gtest/gtest.h>

using namespace velktest;

TEST(PhysRequest, NextSampleTimesFollowTheBlendOrTheGoal)
{
    CPhysRequest request(nullptr);
    // With neither blend nor goal the next sample is 100 after the given time.
    EXPECT_EQ(request.NextSampleTime(50), 150u);
    request.SetBlend(0, 250, 10, 0);
    EXPECT_TRUE(request.hasBlend);
    EXPECT_EQ(request.NextSampleTime(50), 150u);
    // 200 + 100 would pass the end of the blend, so the result is held at 250.
    EXPECT_EQ(request.NextSampleTime(200), 250u);
    request.MakeGoal().time = 180;
    // A goal overrides the regular step instead of merely capping it: the blend alone gave 150 for
    // the same time.
    EXPECT_EQ(request.NextSampleTime(50), 180u);
}

TEST(PhysRequest, BlendWeightsRiseOrFallAndClamp)
{
    CBlendInfo blend;
    blend.beginTime = 100;
    blend.endTime = 300;
    blend.blendFunction = 0;
    EXPECT_EQ(blend.Weight(50), 0.0f);
    // (150 - 100) / (300 - 100) = 0.25. Function 1 is the mirror image, 1 - 0.25, and times
    // outside the span clamp to its ends.
    EXPECT_FLOAT_EQ(blend.Weight(150), 0.25f);
    EXPECT_EQ(blend.Weight(400), 1.0f);
    blend.blendFunction = 1;
    EXPECT_FLOAT_EQ(blend.Weight(150), 0.75f);
    EXPECT_EQ(blend.Weight(400), 0.0f);
    blend.endTime = 100;   // an empty span gives 0, not NaN
    EXPECT_EQ(blend.Weight(100), 0.0f);

    CPhysAnimStateInfo state;
    state.time = 10;
    // The blend remembers two states, the newest in slot 1. A push moves the former newest to slot
    // 0, and -1 stands for a slot not filled yet.
    blend.PushState(state);
    EXPECT_EQ(blend.State1Time(), 10);
    EXPECT_EQ(blend.State0Time(), -1);
    state.time = 20;
    blend.PushState(state);
    EXPECT_EQ(blend.State0Time(), 10);
    EXPECT_EQ(blend.State1Time(), 20);
}

TEST(PhysRequest, AutostopIsASecondAfterTheStart)
{
    CPhysRequest request(nullptr);
    // Set before SetAutostop, which works out the stop time from it: 4000 + 1000.
    request.start = 4000;
    request.SetAutostop(true);
    EXPECT_EQ(request.autostopTime, 5000u);
    request.SetAutostop(false);
    EXPECT_EQ(request.autostopTime, NO_TIME);
    EXPECT_FALSE(request.autostop);
}

TEST(PhysRequest, MissingFieldsTakeTheirDefaults)
{
    CPhysRequest request(nullptr);
    // Values other than the defaults, so the checks pass only if Read resets fields that the text
    // does not mention.
    request.applicableForces = 5;
    request.autostopTime = 7;
    TextLoader loader("PHYS_REQUEST TYPE 5 START_TIME 100 END_TIME 900 END_OF_PHYS_REQUEST");
    ASSERT_EQ(request.Read(&loader), 0);
    EXPECT_EQ(request.applicableForces, 189);
    EXPECT_EQ(request.autostopTime, NO_TIME);
    EXPECT_EQ(request.type, 5);
    EXPECT_EQ(request.end, 900u);
}

TEST(PhysRequest, BlocksSaveAndLoadAndTheCurrentOneIsSpliced)
{
    SubjectWorld w;
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    CPhysRequest request(&subject);
    request.type = 9;
    request.start = 100;
    request.end = 900;
    request.diffTime = 10;
    request.applicableForces = 701;
    request.lockBodyPosition = true;
    request.blastOn = true;
    request.newVelocity = Vector3(1, 2, 3);
    request.SetBlend(100, 400, 10, 0);
    CPhysAnimStateInfo& goal = request.MakeGoal();
    goal.time = 400;
    goal.frame.Resize(2, false);
    goal.frame.Joint(1).jointIndex = R_HAND;
    goal.frame.Joint(1).rotation = AboutZ(0.5f);
    goal.pos.ofMat[1] = 0.5f;   // row 1, column 0: stored second, written first on the second line
    goal.pos.ofQuat = Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
    goal.pos.scale = 2.0f;
    const std::string plain = WrittenText([&](MDSOutStream* out) { request.Write(out, false); });
    EXPECT_EQ(plain.find("SPLICE_WITH_PREVIOUS_PHYS_REQUEST"), std::string::npos);
    EXPECT_NE(plain.find("OF_QUAT 0.9"), std::string::npos) << plain;   // w first
    EXPECT_NE(plain.find("0.5 1 0"), std::string::npos) << plain;
    // The flag marks the request as the current one, which adds the splice keyword; reading that
    // keyword back sets splice in the copy.
    const std::string current = WrittenText([&](MDSOutStream* out) { request.Write(out, true); });
    EXPECT_NE(current.find("SPLICE_WITH_PREVIOUS_PHYS_REQUEST"), std::string::npos);

    CPhysRequest copy(&subject);
    TextLoader loader(current.c_str());
    ASSERT_EQ(copy.Read(&loader), 0) << current;
    EXPECT_TRUE(copy.splice);
    EXPECT_EQ(copy.applicableForces, 701);
    EXPECT_TRUE(copy.hasBlend);
    ASSERT_NE(copy.GetGoal(), nullptr);
    EXPECT_EQ(copy.GetGoal()->time, 400);
    EXPECT_FLOAT_EQ(copy.GetGoal()->pos.ofMat[1], 0.5f);
    EXPECT_FLOAT_EQ(copy.GetGoal()->pos.ofQuat.w, 0.9f);
    EXPECT_EQ(copy.GetGoal()->frame.GetJointCount(), 2);
    // Equal text after a second write also covers the fields not checked one by one above.
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { copy.Write(out, true); }), current);
}

TEST(PhysRequest, BrokenBlocksFail)
{
    CollectedLog log;
    // Besides unknown keywords these hold an end time before the start, a first state announced
    // but not given, a scale of 0, a joint list cut short and an impulse without content.
    const char* const cases[] = {
        "REQUEST END_OF_PHYS_REQUEST",
        "PHYS_REQUEST START_TIME 9 END_TIME 3 END_OF_PHYS_REQUEST",
        "PHYS_REQUEST BLEND_INFO DT 10 HAS_FIRST_STATE END_OF_BLEND_INFO END_OF_PHYS_REQUEST",
        "PHYS_REQUEST GOAL_STATE BEGIN_PHYS_ANIM_STATE_INFO POS BEGIN_PHYS_ANIM_POS_INFO SCALE 0 "
        "END_PHYS_ANIM_POS_INFO END_PHYS_ANIM_STATE_INFO END_OF_PHYS_REQUEST",
        "PHYS_REQUEST GOAL_STATE BEGIN_PHYS_ANIM_STATE_INFO FRAME FRAME JOINTS 1 END_PHYS_ANIM_STATE_INFO "
        "END_OF_PHYS_REQUEST",
        "PHYS_REQUEST EXTERNAL_FORCE BEGIN_IMPULSE END_IMPULSE END_OF_PHYS_REQUEST",
        "PHYS_REQUEST WHAT END_OF_PHYS_REQUEST",
    };
    for (const char* text : cases) {
        CPhysRequest request(nullptr);
        TextLoader loader(text);
        EXPECT_EQ(request.Read(&loader), -1) << text;
    }
    // The log spans the whole loop, so a count of 1 means that just one of the cases produced the
    // message.
    EXPECT_EQ(log.Count("SCALE 0"), 1);
    EXPECT_EQ(log.Count("lies before"), 1);
}

TEST(PhysRequest, StatesMapFramesBetweenFramesOfReference)
{
    CFrame frame;
    frame.rootTranslation = Vector3(10, 0, 0);
    frame.heading = 0.3f;
    Matrix4 root;
    root.MakeRotationDeg(90.0f, Vector3(0, 0, 1));
    root.SetTranslation(Vector3(5, 6, 7));
    // Doubles the three axes but leaves the fourth column and the position alone, giving a root
    // matrix with a scale of 2.
    Matrix4 scaled = root;
    for (int i = 0; i < 12; ++i)
        scaled.m[i] *= (i % 4 == 3) ? 1.0f : 2.0f;
    CPhysAnimStateInfo state;
    state.Set(frame, 2.0f, scaled, 70);
    EXPECT_EQ(state.time, 70);
    EXPECT_FLOAT_EQ(state.pos.scale, 2.0f);
    EXPECT_FLOAT_EQ(state.pos.frameRot, 0.3f);
    // The stored axes match the unscaled root: Set has divided out the scale, which is kept
    // separately in pos.scale.
    EXPECT_NEAR(state.pos.ofMat[0], root.m[0], 1e-6f);
    EXPECT_NEAR(state.pos.ofMat[1], root.m[1], 1e-6f);
    // Negating w while keeping x, y and z gives the inverse rotation, because q and -q turn alike.
    EXPECT_FLOAT_EQ(state.pos.foQuat.w, -state.pos.ofQuat.w);
    // Relative to its own position info a frame comes back as it was, but for the scale.
    CFrame out;
    state.FrameRelativeTo(state.pos, out);
    EXPECT_NEAR(out.rootTranslation.x, 10.0f, 1e-4f);
    EXPECT_NEAR(out.rootTranslation.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(out.heading, 0.3f);
}
