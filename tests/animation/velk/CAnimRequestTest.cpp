/*
 * Checks single animation requests: how high they lift the body, how they are shortened, how their
 * rotation modifiers turn bones, and how they are written as text and read back. The lift tests
 * need only a bare request, while the others set up a SubjectWorld and a subject with a loaded
 * skeleton type, which supplies the clip, pose and masks. The switches used by the lift test are
 * global, so that test puts them back itself.
 */
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/subject/CSubject.h"
#include "tests/animation/velk/SubjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velktest;

TEST(AnimRequest, LiftCurves)
{
    // Type 1 depends on the sign of z: downward it follows c^1.5, upward it is linear, so 20 at
    // 0.5 gives 10. Types 2 and 3 mix a cosine half and a linear half in opposite order: at 0.25
    // type 2 gives 20 * (1 - 0.7071) / 2 = 2.93 and type 3 gives 5. The last two cases show c
    // limited to 0..1.
    struct Case { int type; float z; float c; float expected; };
    const Case cases[] = {
        {1, -20.0f, 0.5f, -7.0710678f},   // -20 * 0.5^1.5
        {1, 20.0f, 0.5f, 10.0f},
        {0, 20.0f, 0.25f, 5.0f},
        {2, 20.0f, 0.25f, 20.0f * (1.0f - std::cos(3.14159f * 0.25f)) / 2.0f},
        {2, 20.0f, 0.75f, 15.0f},
        {3, 20.0f, 0.25f, 5.0f},
        {3, 20.0f, 0.75f, 20.0f * (1.0f - std::cos(3.14159f * 0.75f)) / 2.0f},
        {1, 20.0f, -1.0f, 0.0f},
        {1, 20.0f, 2.0f, 20.0f},
    };
    for (const Case& c : cases) {
        CAnimRequest request;
        request.liftWeightType = c.type;
        request.lift = Vector3(3, 0, c.z);
        EXPECT_NEAR(request.LiftVector(c.c).z, c.expected, 1e-3f) << c.type << " " << c.c;
    }
    // An empty lift span is a step at its end, never NaN.
    CAnimRequest step;
    step.liftStart = step.liftEnd = 0.5f;
    step.liftWeightType = 1;
    // The end itself still weighs 0; only a time past it weighs 1.
    EXPECT_EQ(step.LiftWeight(0.5f), 0.0f);
    EXPECT_EQ(step.LiftWeight(0.51f), 1.0f);
}

TEST(AnimRequest, LiftingSwitchedOffKeepsTheBodyDown)
{
    CAnimRequest request;
    // SetLift consults the switch when it is called, so the switch is turned back on straight
    // after the call, before a check can fail, and later tests find it on.
    g_animSwitches.lifting = false;
    request.SetLift(Vector3(1, 2, 3));
    g_animSwitches.lifting = true;
    EXPECT_EQ(request.lift.z, 0.0f);
    request.SetLift(Vector3(1, 2, 3));
    EXPECT_EQ(request.lift.z, 3.0f);
}

TEST(AnimRequest, SetEndOnlyShortens)
{
    SubjectWorld w;
    ASSERT_NE(w.type, nullptr);
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    // The clip request starts at 1000 and lasts 1000, so it ends at 2000; the later 2500 below is
    // ignored.
    std::unique_ptr<CAnimRequest> request(ClipRequest(subject, "armup", 1000, 1000));
    request->SetEnd(2500);
    EXPECT_EQ(request->end, 2000u);
    request->SetEnd(1500);
    EXPECT_EQ(request->end, 1500u);
    // The cut reaches the animation too: 500 of 1000 remain, a fraction of 0.5.
    EXPECT_FLOAT_EQ(request->GetAnimation()->endFraction, 0.5f);
    request->SetEnd(200);   // before the start: zero length at the start
    EXPECT_EQ(request->start, 1000u);
    EXPECT_EQ(request->end, 1000u);
    EXPECT_EQ(request->GetAnimation()->endFraction, 0.0f);
    request->SetEnd(100);   // nothing left to cut, no division by zero
    EXPECT_EQ(request->end, 1000u);
    // A request of zero length has no span to divide by, and its relative time is 0.
    EXPECT_EQ(request->RelativeTime(1000), 0.0f);
}

TEST(AnimRequest, RotationModifiersActInsideTheirSpanAndMask)
{
    SubjectWorld w;
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    CAnimSkeleton& pose = *subject.GetPose();
    CRotAnimModifier modifier;
    // An empty span makes the modifier a switch: nothing at 0.39, the whole start rotation at 0.4
    // itself.
    modifier.relStart = modifier.relEnd = 0.4f;
    modifier.startRotation = AboutZ(0.5f);
    modifier.Apply(pose, 0.39f);
    EXPECT_NEAR(AngleAboutZ(pose.GetBone(HEAD)->orientation), 0.0f, 1e-6f);
    modifier.Apply(pose, 0.4f);
    EXPECT_NEAR(AngleAboutZ(pose.GetBone(HEAD)->orientation), 0.5f, 1e-5f);
    // Without a mask, root and head both turn. The 0.5 stays in the pose and is the base for the
    // masked modifier below.
    EXPECT_NEAR(AngleAboutZ(pose.GetBone(ROOT)->orientation), 0.5f, 1e-5f);

    // With a mask: a weight of 0.005 leaves the bone, 1 turns it fully, 0.5 halfway.
    CSkeletonMask mask(&pose);
    mask.SetWeight(HEAD, 0.005f);
    mask.SetWeight(SPINE1, 1.0f);
    mask.SetWeight(R_HAND, 0.5f);
    CRotAnimModifier masked;
    masked.mask = &mask;
    masked.animateRotation = true;
    masked.startRotation = AboutZ(0.0f);
    masked.endRotation = AboutZ(0.8f);
    masked.Apply(pose, 1.0f);
    EXPECT_NEAR(AngleAboutZ(pose.GetBone(HEAD)->orientation), 0.5f, 1e-5f);
    // The full weight adds all of 0.8 to the earlier 0.5; the half weight of the hand adds 0.4 and
    // gives 0.9.
    EXPECT_NEAR(AngleAboutZ(pose.GetBone(SPINE1)->orientation), 1.3f, 1e-4f);
    EXPECT_NEAR(AngleAboutZ(pose.GetBone(R_HAND)->orientation), 0.9f, 2e-3f);
}

TEST(AnimRequest, BlocksSaveAndLoadByteForByte)
{
    SubjectWorld w;
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    std::unique_ptr<CAnimRequest> request(ClipRequest(subject, "armup", 1000, 600));
    request->hasStartEndRotation = true;
    request->startRotation = AboutZ(0.25f);
    request->endRotation = AboutZ(0.75f);
    request->translation = Vector3(1, 2, 3);
    request->blendToPrev = 120;
    request->blendToNext = 80;
    request->lift = Vector3(0, 0, -4);
    request->liftWeightType = 2;
    request->mask = w.type->FindMask("UpperBodyMask");
    auto modifier = std::make_unique<CRotAnimModifier>();
    modifier->maskName = "UpperBodyRightHandGuardMask";
    // BindMask turns the name into the type's mask, so the name has to be set first.
    modifier->BindMask(w.type);
    modifier->animateRotation = true;
    modifier->endRotation = AboutZ(0.3f);
    request->AddModifier(std::move(modifier));
    const std::string text = WrittenText([&](MDSOutStream* out) { request->Write(out, false); });
    // The embedded animation block is cut off before searching, so a ROTATION word inside it
    // cannot count. With separate start and end rotations the request itself must not write a
    // single one.
    const std::string own = text.substr(text.find("END_OF_ADV_CUSTOM_ANIMATION"));
    EXPECT_EQ(own.find(" ROTATION "), std::string::npos);
    EXPECT_NE(own.find("START_ROTATION"), std::string::npos);

    CAnimRequest copy;
    // The owner has to be set before Read, as the mask names in the text are resolved through the
    // subject's skeleton type.
    copy.SetOwner(&subject);
    TextLoader loader(text.c_str());
    ASSERT_EQ(copy.Read(&loader), 0) << text;
    EXPECT_TRUE(copy.hasStartEndRotation);
    EXPECT_EQ(copy.start, 1000u);
    EXPECT_EQ(copy.end, 1600u);
    EXPECT_EQ(copy.blendToPrev, 120u);
    ASSERT_NE(copy.mask, nullptr);
    EXPECT_FLOAT_EQ(copy.mask->GetWeight(SPINE2), 1.0f);
    ASSERT_EQ(copy.GetModifiers().size(), 1u);
    // The modifier must point to the type's own mask, not to an equal copy.
    EXPECT_EQ(copy.GetModifiers()[0]->mask, w.type->FindMask("UpperBodyRightHandGuardMask"));
    // Writing the copy again also covers the fields not compared one by one, such as the lift and
    // blendToNext.
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { copy.Write(out, false); }), text);
}

TEST(AnimRequest, BrokenBlocksFail)
{
    SubjectWorld w;
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    CollectedLog log;
    // In order: a wrong opening word, an end before the start, an unknown word in a request and in
    // a modifier, and two blocks that stop before they are closed.
    const char* const cases[] = {
        "ANIM_QUEUE",
        "REQUEST START_TIME 500 END_TIME 100 END_OF_REQUEST",
        "REQUEST BOGUS END_OF_REQUEST",
        "REQUEST ROT_ANIM_MODIFIER REL_START 0 WHAT END_OF_ROT_ANIM_MODIFIER END_OF_REQUEST",
        "REQUEST SKELETON_MASK NAME x JOINT",
        "REQUEST START_TIME 5",
    };
    for (const char* text : cases) {
        CAnimRequest request;
        request.SetOwner(&subject);
        TextLoader loader(text);
        EXPECT_EQ(request.Read(&loader), -1) << text;
    }
    // Only the span from 500 to 100 may log this; the other five cases fail for other reasons.
    EXPECT_EQ(log.Count("lies before"), 1);
}
