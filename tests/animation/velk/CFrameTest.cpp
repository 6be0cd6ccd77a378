/*
 * Checks CFrame, a list of joint rotations with optional per-joint offsets plus a root translation
 * and heading, and CSkeletonMask, which gives each bone a weight. MakeFrame builds frames in
 * memory with angles that follow from the joint indices, so expected results of blending can be
 * worked out by hand. ReadFrame parses frames from text, and WrittenText turns them back into text
 * for round trips. Read reports 0 for success and -1 for failure. The later tests move frames to
 * and from a skeleton and check that storage passed from old frames to new ones carries no old
 * values.
 */
#include "animation/velk/skeleton/CFrame.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using velktest::AboutZ;
using velktest::ChainJoints;
using velktest::ExpectQuat;
using velktest::SkeletonFromJoints;
using velktest::WrittenText;

namespace {

// A frame of the given joints, joint k turned by k * 0.1 radians about z.
CFrame MakeFrame(const std::vector<int>& joints, float extra = 0.0f)
{
    CFrame frame;
    frame.Resize(static_cast<int>(joints.size()), false);
    for (size_t i = 0; i < joints.size(); ++i) {
        frame.Joint(int(i)).jointIndex = joints[i];
        // The angle comes from the joint index, not the slot: MakeFrame({3, 4, 7}, 1.0f) puts
        // joint 7 in slot 2 with 0.7 + 1.0 = 1.7 radians.
        frame.Joint(int(i)).rotation = AboutZ(joints[i] * 0.1f + extra);
    }
    return frame;
}

// Parses a frame block and checks the result code. The check is non-fatal, so the frame is
// returned even when reading failed; callers that go on to index joints assert the count first.
CFrame ReadFrame(const std::string& text, int expected)
{
    CFrame frame;
    TextLoader loader(text.c_str());
    EXPECT_EQ(frame.Read(&loader), expected) << text;
    return frame;
}

} // namespace

TEST(CFrame, FastInterpolationOfOneRotationKeepsIt)
{
    // The components are 1, 2, 3 and 4 divided by sqrt(30): unit length, and all different, so
    // that swapped components would show.
    const Quaternion q(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        Quaternion out;
        FastQuatInterpolate(q, q, t, out);
        // The fast normalisation is a refined first-order guess: within 4e-4 of unit length.
        ExpectQuat(out, q, 4e-4f);
    }
}

TEST(CFrame, HalfWayBetweenAQuaternionAndItsNegationGivesTheNegation)
{
    const Quaternion q(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f);
    const Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    Quaternion out;
    // A plain average of q and -q is zero and has no direction to normalise. Both stand for the
    // same rotation, so the signs have to be matched before mixing, and the result takes the sign
    // of the second argument.
    QuatInterpolate(q, minus, 0.5f, out);
    ExpectQuat(out, minus, 1e-3f);
}

TEST(CFrame, FastPathInsideTheToleranceSlerpOutside)
{
    // The fast path also covers a little extrapolation: 0.1 beyond either end still uses it, 0.2
    // beyond does not.
    EXPECT_TRUE(UsesFastQuatPath(1.1f));
    EXPECT_TRUE(UsesFastQuatPath(-0.1f));
    EXPECT_TRUE(UsesFastQuatPath(0.5f));
    EXPECT_FALSE(UsesFastQuatPath(1.2f));
    EXPECT_FALSE(UsesFastQuatPath(-0.2f));
    const Quaternion a = AboutZ(0.0f), b = AboutZ(1.0f);
    Quaternion viaPath, slerp, fast;
    QuatInterpolate(a, b, 1.2f, viaPath);
    slerp.Slerp(a, b, 1.2f);
    ExpectQuat(viaPath, slerp, 1e-6f);
    QuatInterpolate(a, b, 1.1f, viaPath);
    FastQuatInterpolate(a, b, 1.1f, fast);
    // Zero tolerance, since at 1.1 both calls should run the same arithmetic on the same input.
    ExpectQuat(viaPath, fast, 0.0f);
    // The fast path stays close to the exact one where it is used.
    slerp.Slerp(a, b, 0.3f);
    FastQuatInterpolate(a, b, 0.3f, fast);
    ExpectQuat(fast, slerp, 2e-3f);
}

TEST(CFrame, FastNormaliseConstantsAreTheDoublePrecisionOnes)
{
    const double c = FAST_NORMALISE_C, g = FAST_NORMALISE_G;
    // A and B are the slope and the value of g / sqrt(n) at n = c, the first-order expansion of
    // the inverse square root. The exact comparison holds only if the constants were computed in
    // double and rounded to float once.
    EXPECT_EQ(FAST_NORMALISE_A, float(-0.5 * g / (c * std::sqrt(c))));
    EXPECT_EQ(FAST_NORMALISE_B, float(g / std::sqrt(c)));
}

TEST(CFrame, FastNormaliseBringsShortQuaternionsToUnitLength)
{
    // At 0.6 each component is 0.3, so the squared length starts at 4 * 0.09 = 0.36. The check is
    // on the squared length, which allows the length itself about half the tolerance.
    for (float s : {1.0f, 0.95f, 0.8f, 0.6f}) {
        Quaternion q(0.5f * s, 0.5f * s, 0.5f * s, 0.5f * s);
        FastQuatNormalise(q);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 2e-3f) << s;
    }
}

TEST(CFrame, BlendingAPartialFrameChangesOnlyItsJointsAndTheRoot)
{
    std::vector<int> all;
    for (int k = 0; k < 10; ++k)
        all.push_back(k);
    CFrame full = MakeFrame(all);
    full.rootTranslation.Set(0, 0, 0);
    full.heading = 0.0f;
    const CFrame before = full;
    CFrame partial = MakeFrame({3, 4, 7}, 1.0f);
    partial.rootTranslation.Set(10, 20, 30);
    partial.heading = 2.0f;
    full.BlendInto(partial, 0.5f);
    // Half way from k * 0.1 to k * 0.1 + 1 is k * 0.1 + 0.5, so joint 7 goes from 0.7 to 1.2
    // radians. The other seven joints have to keep the rotation saved in before.
    for (int k = 0; k < 10; ++k) {
        const bool moved = k == 3 || k == 4 || k == 7;
        Quaternion expected = before.Joint(k).rotation;
        if (moved)
            expected = AboutZ(k * 0.1f + 0.5f);
        ExpectQuat(full.Joint(k).rotation, expected, 2e-3f);
    }
    // Root translation and heading blend although the source frame is partial: y goes half way
    // from 0 to 20, the heading half way from 0 to 2.
    EXPECT_NEAR(full.rootTranslation.y, 10.0f, 1e-5f);
    EXPECT_NEAR(full.heading, 1.0f, 1e-6f);
    // A partial frame's joint missing from the full one is left out.
    CFrame sparse = MakeFrame({0, 2, 4});
    sparse.BlendInto(MakeFrame({1, 2, 3, 5}, 1.0f), 1.0f);
    // Slot 1 holds joint 2, which takes 0.2 + 1.0 at full weight. Pairing by slot instead of joint
    // index would have put joint 1's 1.1 radians into slot 0, which the next check rules out.
    ExpectQuat(sparse.Joint(1).rotation, AboutZ(1.2f), 1e-3f);
    ExpectQuat(sparse.Joint(0).rotation, AboutZ(0.0f), 0.0f);
}

TEST(CFrame, InterpolateAndBlendEnds)
{
    CFrame a = MakeFrame({0, 1}), b = MakeFrame({0, 1}, 1.0f);
    a.rootTranslation.Set(0, 0, 0);
    b.rootTranslation.Set(4, 0, 0);
    CFrame out;
    out.Interpolate(a, b, 0.0f);
    // Zero tolerance at both ends: factors 0 and 1 must give the end frames exactly, which the
    // approximate normalisation would not ensure.
    ExpectQuat(out.Joint(1).rotation, a.Joint(1).rotation, 0.0f);
    out.Interpolate(a, b, 1.0f);
    ExpectQuat(out.Joint(1).rotation, b.Joint(1).rotation, 0.0f);
    out.Interpolate(a, b, 0.25f);
    EXPECT_NEAR(out.rootTranslation.x, 1.0f, 1e-6f);
    // Different joint counts: the target stays as it was.
    out.Interpolate(a, MakeFrame({0}), 0.5f);
    EXPECT_NEAR(out.rootTranslation.x, 1.0f, 1e-6f);
    CFrame same = a;
    same.BlendInto(b, 0.0f);
    ExpectQuat(same.Joint(1).rotation, a.Joint(1).rotation, 0.0f);
    same.BlendInto(b, 1.0f);
    EXPECT_EQ(same.rootTranslation.x, 4.0f);
}

TEST(CFrame, ReadsAndWritesFrameBlocks)
{
    // Each joint entry is its index, the rotation with w first, then the offset. The second one,
    // "2 0 0 0 1 8 9 10", is joint 2 in slot 1 with z = 1 and offset (8, 9, 10).
    CFrame frame = ReadFrame(
        "FRAME TRANSLATION 1 2 3 USE_TRANSLATIONS TRUE JOINTS 2 0 1 0 0 0 5 6 7 2 0 0 0 1 8 9 10 END_OF_JOINTS "
        "END_OF_FRAME",
        0);
    ASSERT_EQ(frame.GetJointCount(), 2);
    EXPECT_TRUE(frame.HasTranslations());
    EXPECT_EQ(frame.Joint(1).jointIndex, 2);
    EXPECT_EQ(frame.Joint(1).rotation.z, 1.0f);
    EXPECT_EQ(frame.JointTranslation(1).z, 10.0f);
    const std::string written = WrittenText([&](MDSOutStream* out) { frame.Write(out); });
    CFrame back = ReadFrame(written, 0);
    // Comparing the second text with the first covers every written field at once, without a
    // comparison of frames.
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { back.Write(out); }), written);

    // Without translations every joint shares one line, and the heading reads back 0.
    CFrame plain = MakeFrame({0, 3, 5});
    plain.heading = 1.0f;
    plain.rootTranslation.Set(1, 2, 3);
    const std::string text = WrittenText([&](MDSOutStream* out) { plain.Write(out); });
    EXPECT_NE(text.find("USE_TRANSLATIONS FALSE"), std::string::npos) << text;
    CFrame again = ReadFrame(text, 0);
    EXPECT_EQ(again.heading, 0.0f);
    EXPECT_EQ(again.rootTranslation.z, 3.0f);
    ASSERT_EQ(again.GetJointCount(), 3);
    ExpectQuat(again.Joint(2).rotation, plain.Joint(2).rotation, 1e-6f);
}

TEST(CFrame, UseTranslationsAfterJointsGivesNone)
{
    // The joint entry was already read as five numbers without an offset when the flag arrives, so
    // the flag has no effect, but the block still counts as valid.
    CFrame frame = ReadFrame("FRAME JOINTS 1 0 1 0 0 0 END_OF_JOINTS USE_TRANSLATIONS TRUE END_OF_FRAME", 0);
    EXPECT_FALSE(frame.HasTranslations());
}

TEST(CFrame, BrokenFrameBlocksFail)
{
    // The cases cover an unknown keyword, a missing FRAME, a negative count, a count far beyond
    // the data, joint 1 after joint 3, and joint lists or blocks that are not opened or closed
    // properly.
    const char* const cases[] = {
        "FRAME TIME 0.5 END_OF_FRAME",
        "TRANSLATION 0 0 0 END_OF_FRAME",
        "FRAME JOINTS -1 END_OF_JOINTS END_OF_FRAME",
        "FRAME JOINTS 2000000000 0 1 0 0 0",
        "FRAME JOINTS 2 3 1 0 0 0 1 1 0 0 0 END_OF_JOINTS END_OF_FRAME",   // indices must ascend
        "FRAME JOINTS 1 0 1 0 0 0 END_OF_FRAME",
        "FRAME END_OF_JOINTS END_OF_FRAME",
        "FRAME TRANSLATION 0 0 0",
    };
    for (const char* text : cases)
        ReadFrame(text, -1);
}

TEST(CFrame, MasksDropZeroWeightJointsAndFindJointOnAnEmptyFrameIsLogged)
{
    auto skeleton = SkeletonFromJoints(ChainJoints(5));
    CSkeletonMask mask(skeleton.get());
    CFrame frame = MakeFrame({0, 1, 2, 3, 4});
    mask.SetAllWeights(1.0f);
    frame.RemoveZeroWeightJoints(mask);
    EXPECT_EQ(frame.GetJointCount(), 5);
    mask.SetAllWeights(0.0f);
    frame.RemoveZeroWeightJoints(mask);
    EXPECT_EQ(frame.GetJointCount(), 0);
    // The capacity drops to 0 along with the count, so an emptied frame keeps no arrays.
    EXPECT_EQ(frame.GetCapacity(), 0);
    // Collecting has to begin before the lookup, or its message would be missed.
    velktest::CollectedLog log;
    EXPECT_EQ(frame.FindJoint(0), -1);
    EXPECT_EQ(log.Count("No joints"), 1);
    CFrame some = MakeFrame({1, 4, 6, 9});
    // The result is the slot, not the joint index: joint 6 sits in slot 2. Joint 5 falls in the
    // gap between 4 and 6 and gives -1.
    EXPECT_EQ(some.FindJoint(6), 2);
    EXPECT_EQ(some.FindJoint(9), 3);
    EXPECT_EQ(some.FindJoint(5), -1);
    EXPECT_EQ(MakeFrame({3}).FindJoint(3), 0);
}

TEST(CFrame, PoseRoundTripAndWeightedApply)
{
    auto skeleton = SkeletonFromJoints(ChainJoints(3));
    skeleton->GetBone(1)->orientation = AboutZ(1.0f);
    skeleton->position.Set(1, 2, 3);
    skeleton->heading = 0.5f;
    CFrame frame;
    frame.SetFromPose(*skeleton, true);
    EXPECT_EQ(frame.GetJointCount(), 3);
    EXPECT_EQ(frame.JointTranslation(2).y, 10.0f);
    EXPECT_EQ(frame.heading, 0.5f);
    auto other = SkeletonFromJoints(ChainJoints(3));
    frame.Joint(2).jointIndex = 2;
    other->ApplyFrame(frame);
    ExpectQuat(other->GetBone(1)->orientation, AboutZ(1.0f), 0.0f);
    EXPECT_EQ(other->position.z, 3.0f);
    // Joints beyond the pose's bones are skipped.
    CFrame wide = MakeFrame({0, 1, 7});
    wide.ApplyToPose(*other);
    CSkeletonMask mask(other.get());
    mask.SetAllWeights(0.5f);
    // The extra angle of 1.0 - 0.1 cancels joint 1's own 0.1, so the frame asks for exactly 1
    // radian. With a mask weight of 0.5 the bone, reset to 0, ends at 0.5.
    CFrame turn = MakeFrame({1}, 1.0f - 0.1f);
    other->GetBone(1)->orientation = AboutZ(0.0f);
    turn.ApplyWeighted(*other, mask);
    ExpectQuat(other->GetBone(1)->orientation, AboutZ(0.5f), 2e-3f);
}

TEST(CFrame, GrowingIntoTheArraysOfGoneFramesStartsFromUnturnedJointsAndNoOffsets)
{
    // Frames that go away hand their arrays on to the next ones that grow: what the old frames
    // held must not show through, whatever size the new frame asks for.
    for (int round = 0; round < 3; ++round) {
        {
            // The inner scope ends before any fresh frame is made, so arrays have been given up in
            // both ways by then: by destruction and by Release.
            std::vector<CFrame> gone(8);
            for (CFrame& frame : gone) {
                frame.Resize(40, true);
                for (int i = 0; i < 40; ++i) {
                    frame.Joint(i).rotation = AboutZ(0.7f);
                    frame.Joint(i).jointIndex = 99;
                    frame.JointTranslation(i) = Vector3(5, 6, 7);
                }
            }
            CFrame released;
            released.Resize(64, true);
            released.Joint(63).jointIndex = 7;
            released.Release();
            EXPECT_EQ(released.GetCapacity(), 0);
            EXPECT_EQ(released.GetJointCount(), 0);
            EXPECT_FALSE(released.HasTranslations());
        }
        // The sizes include the old ones, 40 and 64, smaller ones that would fit into a reused
        // array, and 90, which is larger than any of them.
        for (const int count : {1, 17, 40, 64, 90}) {
            CFrame fresh;
            fresh.Resize(count, round != 1);
            ASSERT_EQ(fresh.GetJointCount(), count);
            // The capacity must be the requested count even if the array behind it came from a
            // larger frame.
            EXPECT_EQ(fresh.GetCapacity(), count);
            EXPECT_EQ(fresh.HasTranslations(), round != 1);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(fresh.Joint(i).jointIndex, 0);
                ExpectQuat(fresh.Joint(i).rotation, Quaternion(0, 0, 0, 1));
                if (fresh.HasTranslations()) {
                    EXPECT_EQ(fresh.JointTranslation(i).x, 0.0f);
                    EXPECT_EQ(fresh.JointTranslation(i).y, 0.0f);
                    EXPECT_EQ(fresh.JointTranslation(i).z, 0.0f);
                }
            }
            // Translations switched on later start at zero as well.
            fresh.Resize(count, false);
            fresh.Resize(count, true);
            EXPECT_EQ(fresh.JointTranslation(count - 1).y, 0.0f);
        }
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Built only where the compiler reports AddressSanitizer. An array kept for reuse is not freed, so
// it has to be poisoned for a stale pointer to be caught; the pattern accepts that report as well
// as the one for memory really freed.
TEST(CFrameDeathTest, ReadingTheJointsOfAGoneFrameIsStillReportedWhileTheArrayWaitsForReuse)
{
    const auto readAfterDestruction = [] {
        const SFrameJoint* joints = nullptr;
        {
            CFrame frame;
            frame.Resize(48, true);
            joints = &frame.Joint(0);
        }
        // The volatile target keeps the compiler from dropping a read whose value is not used.
        volatile int32_t index = joints[5].jointIndex;
        (void)index;
    };
    EXPECT_DEATH(readAfterDestruction(), "use-after-poison|use-after-free");
}
#endif
#endif

TEST(CSkeletonMask, ReadsWeightsByBoneNameAndWritesThemAllBack)
{
    auto skeleton = SkeletonFromJoints(ChainJoints(4));
    CSkeletonMask onlyName(skeleton.get());
    TextLoader nameOnly("SKELETON_MASK NAME \"Empty\" END_OF_SKELETON_MASK");
    ASSERT_EQ(onlyName.Read(&nameOnly), 0);
    EXPECT_EQ(onlyName.name, "Empty");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(onlyName.GetWeight(i), 0.0f);

    CSkeletonMask mask(skeleton.get());
    // The last entry for a bone wins, so b1 ends at 0.75 and not 0.25. An unknown bone name and a
    // repeated SKELETON_MASK keyword do not make the read fail.
    TextLoader loader("SKELETON_MASK NAME \"Upper\" JOINT b1 0.25 JOINT b3 1 JOINT b1 0.75 JOINT nobody 1 "
                      "SKELETON_MASK END_OF_SKELETON_MASK");
    ASSERT_EQ(mask.Read(&loader), 0);
    EXPECT_EQ(mask.GetWeight(1), 0.75f);
    EXPECT_EQ(mask.GetWeight(3), 1.0f);
    const std::string text = WrittenText([&](MDSOutStream* out) { mask.Write(out); });
    CSkeletonMask back(skeleton.get());
    // Filled with 9 beforehand so that a weight left untouched by Read would show, including those
    // of b0 and b2, which are zero in the original mask.
    back.SetAllWeights(9.0f);
    TextLoader again(text.c_str());
    ASSERT_EQ(back.Read(&again), 0) << text;
    EXPECT_EQ(back.name, "Upper");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.GetWeight(i), mask.GetWeight(i)) << i;
    CSkeletonMask broken(skeleton.get());
    TextLoader bad("SKELETON_MASK NAME x WEIGHT b1 1 END_OF_SKELETON_MASK");
    EXPECT_EQ(broken.Read(&bad), -1);
    EXPECT_EQ(broken.Load("missing.txt"), -1);
}
