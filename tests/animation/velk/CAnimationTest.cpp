/*
 * Tests single clips and the cache that shares them. The clip tests generate text for a three-bone
 * chain, read it into a CAnimation and check the sampling between keys, writing, editing, masking
 * and the import of bone hierarchies. Broken texts must be refused. The cache test then follows
 * reference counts from the first load to the last release. The helpers give key i the angle i and
 * the root position 10 * i, so expected values can be worked out from the key numbers.
 */
#include "animation/velk/clips/CAnimation.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using velktest::AboutZ;
using velktest::ChainJoints;
using velktest::AngleAboutZ;
using velktest::SkeletonFromJoints;
using velktest::WrittenText;

namespace {

// A clip of the chain's bones whose joint 1 turns from angle a to b over the key times.
std::string ClipText(const std::vector<float>& times, const char* skeleton = "chain", const char* length = "1000")
{
    // Each key lists two joints as an index followed by a quaternion in the order w, x, y, z:
    // joint 0 is not turned, joint 1 turns about z. The chain's third joint is left out, which is
    // why sampled frames have two joints.
    std::string text = std::string("ANIMATION NAME \"walk\" SKELETON \"") + skeleton + "\" LENGTH " + length +
                       " FRAME_TIMES " + std::to_string(times.size());
    for (float t : times)
        text += " " + std::to_string(t);
    text += " FRAMES\n";
    for (size_t i = 0; i < times.size(); ++i) {
        const Quaternion q = AboutZ(float(i));
        text += "FRAME TRANSLATION " + std::to_string(i * 10) + " 0 0 JOINTS 2 0 1 0 0 0 1 " + std::to_string(q.w) +
                " 0 0 " + std::to_string(q.z) + " END_OF_JOINTS END_OF_FRAME\n";
    }
    return text + "END_OF_FRAMES END_OF_ANIMATION\n";
}

// Matrix4 stores its columns one after another, while the text wants rows, hence the index 4 * c +
// r. The translation ends up as the last number of the first three rows; its y is m[13], row 1 of
// column 3.
std::string MatrixRows(const Matrix4& m)
{
    std::string text;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            text += " " + std::to_string(m.m[4 * c + r]);
    return text;
}

Matrix4 Placed(float angle, float x, float y, float z)
{
    Matrix4 m;
    QuaternionToMatrix(AboutZ(angle), m);
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

class AnimationTest : public testing::Test
{
protected:
    std::unique_ptr<CAnimSkeleton> skeleton = SkeletonFromJoints(ChainJoints(3));

    int Read(CAnimation& clip, const std::string& text)
    {
        // The loader is given a pointer into text, which stays alive for the whole read.
        TextLoader loader(text.c_str());
        return clip.Read(&loader);
    }
};

} // namespace

TEST_F(AnimationTest, OneKeyFrameAnswersEveryTime)
{
    CAnimation clip(skeleton.get());
    ASSERT_EQ(Read(clip, ClipText({0.0f})), 0);
    for (float t : {-1.0f, 0.0f, 0.5f, 2.0f}) {
        CFrame out;
        clip.Sample(t, &out);
        EXPECT_EQ(out.GetJointCount(), 2);
        // Key 0 has the angle 0, so w is exactly 1, also for times before the start and after the
        // end.
        EXPECT_EQ(out.Joint(1).rotation.w, 1.0f);
        EXPECT_EQ(out.skeleton, skeleton.get());
    }
}

TEST_F(AnimationTest, FindsTheSpanAroundATime)
{
    CAnimation clip(skeleton.get());
    ASSERT_EQ(Read(clip, ClipText({0.0f, 1.0f})), 0);
    int lower, upper;
    float fraction;
    clip.FindKeyFrames(0.5f, lower, upper, fraction);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(fraction, 0.5f);
    CAnimation three(skeleton.get());
    ASSERT_EQ(Read(three, ClipText({0.0f, 0.5f, 1.0f})), 0);
    three.FindKeyFrames(0.5f, lower, upper, fraction);   // an inner key opens its span
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(fraction, 0.0f);
    three.FindKeyFrames(-3.0f, lower, upper, fraction);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(fraction, 0.0f);
    // A time past the end is held at the last key: the upper index is 2 with the fraction 1.
    three.FindKeyFrames(7.0f, lower, upper, fraction);
    EXPECT_EQ(upper, 2);
    EXPECT_EQ(fraction, 1.0f);
    CFrame out;
    three.Sample(0.75f, &out);
    // 0.75 lies halfway between the keys at 0.5 and 1.0, whose angles are 1 and 2 and whose x
    // positions are 10 and 20. That gives 1.5 and 15.
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 1.5f, 2e-3f);
    Vector3 root;
    three.SampleTranslation(0.75f, root);
    EXPECT_NEAR(root.x, 15.0f, 1e-4f);
    // Equal neighbouring times: no width, the lower key holds.
    CAnimation flat(skeleton.get());
    ASSERT_EQ(Read(flat, ClipText({0.0f, 0.5f, 0.5f, 1.0f})), 0);
    flat.FindKeyFrames(0.5f, lower, upper, fraction);
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_TRUE(std::isfinite(fraction));
}

TEST_F(AnimationTest, LengthIsTruncatedAndWrittenClipsReadBackTheSame)
{
    CAnimation clip(skeleton.get());
    ASSERT_EQ(Read(clip, ClipText({0.0f, 0.25f, 1.0f}, "chain", "1234.9")), 0);
    EXPECT_EQ(clip.length, 1234u);
    EXPECT_EQ(clip.name, "walk");
    const std::string text = WrittenText([&](MDSOutStream* out) { clip.Write(out); });
    CAnimation back(skeleton.get());
    ASSERT_EQ(Read(back, text), 0) << text;
    EXPECT_EQ(back.GetKeyCount(), 3);
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { back.Write(out); }), text);
    // The duration runs from a key to the next one: (1.0 - 0.25) * 1234 = 925.5. The last key has
    // no successor and gives 0, and an index outside the clip gives the whole length.
    EXPECT_FLOAT_EQ(clip.KeyFrameDuration(1), 0.75f * 1234);
    EXPECT_FLOAT_EQ(clip.KeyFrameDuration(2), 0.0f);
    EXPECT_FLOAT_EQ(clip.KeyFrameDuration(9), 1234.0f);
}

TEST_F(AnimationTest, BrokenClipsFail)
{
    // The broken texts include an empty key list, times outside 0 to 1, falling times, a negative
    // count, a count far beyond the numbers that follow, a frame list that is not closed, unknown
    // words and a missing class word. Equal times are not among them, since they are allowed.
    struct Case { std::string text; int keysLeft; };
    const Case cases[] = {
        {ClipText({0.0f}, "other"), 0},                               // another skeleton: stops there
        {"ANIMATION NAME x FRAME_TIMES 0 FRAMES END_OF_FRAMES END_OF_ANIMATION", 0},
        {ClipText({0.0f, 1.5f}), 0},
        {ClipText({0.5f, 0.25f}), 0},
        {ClipText({-0.5f, 1.0f}), 0},
        {"ANIMATION FRAME_TIMES -3 END_OF_ANIMATION", 0},
        {"ANIMATION FRAME_TIMES 99999999 0", 0},
        {"ANIMATION FRAME_TIMES 1 0 FRAMES FRAME JOINTS 1 0 1 0 0 0 END_OF_JOINTS END_OF_FRAME END_OF_ANIMATION", 0},
        {"ANIMATION FRAME_TIMES 1 0 FRAMES FRAME TIME 0 END_OF_FRAME END_OF_FRAMES END_OF_ANIMATION", 0},
        {"ANIMATION NAME x BOGUS", 0},
        {"NAME x END_OF_ANIMATION", 0},
    };
    velktest::CollectedLog log;
    for (const Case& c : cases) {
        CAnimation clip(skeleton.get());
        EXPECT_EQ(Read(clip, c.text), -1) << c.text;
        // A failed read must not leave half a clip, so no keys remain.
        EXPECT_EQ(clip.GetKeyCount(), c.keysLeft) << c.text;
    }
    EXPECT_GE(log.Count("clip"), 4) << log.text;
}

TEST_F(AnimationTest, AnEmptyClipLeavesTheOutputAloneAndLengthZeroSamplesTheStart)
{
    CAnimation empty(skeleton.get());
    CFrame out;
    out.Resize(1, false);
    // A marker value: it survives only if sampling a clip without keys writes nothing.
    out.Joint(0).jointIndex = 5;
    empty.Sample(0.5f, &out);
    EXPECT_EQ(out.Joint(0).jointIndex, 5);
    CAnimation still(skeleton.get());
    ASSERT_EQ(Read(still, ClipText({0.0f, 1.0f}, "chain", "0")), 0);
    EXPECT_EQ(still.length, 0u);
    CFrame asked;
    // With the length 0 a time cannot be divided by the length, so the first key is sampled
    // whatever time is asked.
    still.SampleAtTime(700, &asked);
    ASSERT_EQ(asked.GetJointCount(), 2);
    EXPECT_NEAR(AngleAboutZ(asked.Joint(1).rotation), 0.0f, 1e-6f);
    CAnimation timed(skeleton.get());
    ASSERT_EQ(Read(timed, ClipText({0.0f, 1.0f})), 0);
    // Without an output frame the result goes into the clip's own currentFrame. 500 of 1000 is
    // 0.5, halfway between the angles 0 and 1.
    timed.SampleAtTime(500, nullptr);
    EXPECT_NEAR(AngleAboutZ(timed.currentFrame->Joint(1).rotation), 0.5f, 2e-3f);
}

TEST_F(AnimationTest, RecordsTurnsMovesAndMasks)
{
    CAnimation clip(skeleton.get());
    CFrame pose;
    pose.SetFromPose(*skeleton, false);
    clip.AddKeyFrame(pose, 0.0f);
    // The same pose is stored twice, so later differences come from the edits alone.
    clip.AddKeyFrame(pose, 1.0f);
    EXPECT_EQ(clip.GetKeyCount(), 2);
    clip.RotateAboutVertical(0.5f);
    EXPECT_NEAR(AngleAboutZ(clip.GetKeyFrame(1).Joint(2).rotation), 0.5f, 1e-6f);
    clip.Translate(Vector3(1, 2, 3));
    EXPECT_EQ(clip.GetKeyFrame(0).rootTranslation.z, 3.0f);
    clip.SetCurrentToKeyFrame(1);
    EXPECT_EQ(clip.currentFrame->GetJointCount(), 3);
    CSkeletonMask mask(skeleton.get());
    TextLoader maskText("SKELETON_MASK NAME m JOINT b1 1 END_OF_SKELETON_MASK");
    ASSERT_EQ(mask.Read(&maskText), 0);
    // The mask names just b1, so of the three joints in each key the one with index 1 is left.
    clip.ApplyMask(mask);
    ASSERT_EQ(clip.GetKeyFrame(0).GetJointCount(), 1);
    EXPECT_EQ(clip.GetKeyFrame(0).Joint(0).jointIndex, 1);
    MemoryUsageReport report;
    clip.ReportMemory(report);
    ASSERT_NE(report.Find("Velk::CAnimation"), nullptr);
    // The 2 in both sums is the number of keys: 2 * 4 + 64 = 72 bytes for the clip and 2 * 60 =
    // 120 for its frames. The frames are measured after the mask has cut them to one joint.
    EXPECT_EQ(report.Find("Velk::CAnimation")->bytes, 2u * 4 + 64);
    EXPECT_EQ(report.Find("Velk::CFrame")->bytes, 2u * (20 + 40));
}

TEST_F(AnimationTest, ImportsBoneHierarchiesAndHoldsPivotsOfStillBones)
{
    std::string text = "SKELETON chain EXPORT_VERSION 1 NORM 1\n";
    text += "BONE b0 PIVOT" + MatrixRows(Placed(0, 0, 0, 0)) + " END_OF_BONE b0\n";
    text += "BONE b1 PIVOT" + MatrixRows(Placed(0.3f, 0, 10, 0)) + " PARENT b0 END_OF_BONE b1\n";
    // This bone is not in the skeleton. It is skipped, and the import still succeeds because other
    // bones match.
    text += "BONE extra PIVOT" + MatrixRows(Placed(0, 0, 99, 0)) + " END_OF_BONE extra\n";
    // The one animated bone sets the number of keys. The others have just a pivot, which is
    // repeated in all ten.
    text += "BONE b2 PARENT b1 ANIMATION 10";
    for (int i = 0; i < 10; ++i)
        text += MatrixRows(Placed(i * 0.1f, 0, 20, 0));
    text += " END_OF_ANIMATION END_OF_BONE b2\nEND_OF_SKELETON\n";
    CAnimation clip(skeleton.get());
    // Set before reading, since the keys are expected to carry joint translations.
    clip.useTranslations = true;
    TextLoader loader(text.c_str());
    ASSERT_EQ(clip.ReadBoneHierarchy(&loader, nullptr), 0);
    EXPECT_EQ(clip.GetKeyCount(), 10);
    EXPECT_EQ(clip.length, 360u);
    for (int i = 0; i < 10; ++i) {
        const CFrame& key = clip.GetKeyFrame(i);
        EXPECT_NEAR(clip.GetKeyTime(i), i / 9.0f, 1e-6f);
        EXPECT_NEAR(AngleAboutZ(key.Joint(0).rotation), 0.0f, 1e-5f);
        EXPECT_NEAR(AngleAboutZ(key.Joint(1).rotation), 0.3f, 1e-5f);
        // The matrices are relative to the model and not to the parent bone, so the 0.3 of b1 is
        // not added to the angle of b2.
        EXPECT_NEAR(AngleAboutZ(key.Joint(2).rotation), i * 0.1f, 1e-5f);
        EXPECT_EQ(key.heading, 0.0f);
        ASSERT_TRUE(key.HasTranslations());
        EXPECT_EQ(key.JointTranslation(0).y, 0.0f);   // root motion travels in the root translation
    }
    // Posing the skeleton with a key reproduces the file's matrices.
    skeleton->ApplyFrame(clip.GetKeyFrame(4));
    skeleton->UpdatePose(false, false);
    EXPECT_NEAR(skeleton->GetBone(2)->modelMatrix.m[13], 20.0f, 1e-4f);
    EXPECT_NEAR(skeleton->GetBone(1)->modelMatrix.m[13], 10.0f, 1e-4f);
}

TEST_F(AnimationTest, BrokenBoneHierarchiesFail)
{
    const std::string id = MatrixRows(Placed(0, 0, 0, 0));
    // The cases without a remark are, in order: no bone at all, an animation that is not closed, a
    // negative frame count, a count far beyond the matrices that follow, a word that does not
    // belong in a bone, and a missing end of the skeleton.
    const std::string cases[] = {
        // a second animated bone with another frame count
        "BONE b1 ANIMATION 2" + id + id + " END_OF_ANIMATION END_OF_BONE b1 BONE b2 ANIMATION 3" + id + id + id +
            " END_OF_ANIMATION END_OF_BONE b2 END_OF_SKELETON",
        // the root names a parent
        "BONE b0 PARENT world PIVOT" + id + " END_OF_BONE b0 END_OF_SKELETON",
        // no bone of the skeleton
        "BONE nobody PIVOT" + id + " END_OF_BONE nobody END_OF_SKELETON",
        "END_OF_SKELETON",
        "BONE b1 ANIMATION 1" + id + " END_OF_BONE b1 END_OF_SKELETON",
        "BONE b1 ANIMATION -4 END_OF_ANIMATION END_OF_BONE b1 END_OF_SKELETON",
        "BONE b1 ANIMATION 88888888" + id,
        "BONE b1 FRAME END_OF_BONE b1 END_OF_SKELETON",
        "BONE b1 PIVOT" + id + " END_OF_BONE b1",
    };
    for (const std::string& text : cases) {
        CAnimation clip(skeleton.get());
        TextLoader loader(text.c_str());
        EXPECT_EQ(clip.ReadBoneHierarchy(&loader, nullptr), -1) << text;
    }
}

TEST(CAnimCache, LoadsClipsOnceAndCountsTheirUsers)
{
    velktest::ScratchData data;
    data.Write("Anims/Type/walk.txt", ClipText({0.0f, 1.0f}));
    data.Write("Anims/Type/seq.txt", "ANIM_SEQUENCE END_OF_ANIM_SEQUENCE");
    data.Write("Anims/Type/bones.txt", "SKELETON chain BONE b0 PIVOT" + MatrixRows(Placed(0, 0, 0, 0)) +
                                           " END_OF_BONE b0 END_OF_SKELETON");
    data.Write("Anims/Type/broken.txt", "ANIMATION NAME x");
    auto skeleton = SkeletonFromJoints(ChainJoints(3));
    // A minimal type: it copies the chain's bones into its own skeleton, which the cache hands to
    // the clips it loads. Read does nothing, because no type file is involved.
    struct Type : CSkeletonType
    {
        explicit Type(CAnimSkeleton& bones) { m_skeleton->CopyFrom(bones); }
        int Read(Loader*) override { return 0; }
    } type(*skeleton);
    CAnimCache& cache = *type.GetAnimCache();
    cache.SetFolder("Anims/Type/");
    // The last argument allows loading. Without it the cache answers just with clips it already
    // has.
    EXPECT_EQ(cache.GetAnimation("walk.txt", nullptr, false), nullptr);
    CFileAnimation* walk = cache.GetAnimation("walk.txt", nullptr, true);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->refCount, 1);
    EXPECT_EQ(walk->name, "walk.txt");
    EXPECT_EQ(walk->skeleton, type.GetSkeleton());
    data.Write("Anims/Type/walk.txt", "BROKEN");
    EXPECT_EQ(cache.GetAnimation("walk.txt", nullptr, false), walk);   // never opens the file again
    EXPECT_EQ(walk->refCount, 2);
    // A sequence, a clip cut short and a missing file each give null and leave nothing in the
    // cache, so the count below is 2.
    EXPECT_EQ(cache.GetAnimation("seq.txt", nullptr, true), nullptr);
    EXPECT_EQ(cache.GetAnimation("broken.txt", nullptr, true), nullptr);
    EXPECT_EQ(cache.GetAnimation("missing.txt", nullptr, true), nullptr);
    CFileAnimation* bones = cache.GetAnimation("bones.txt", nullptr, true);
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->length, 0u);
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_TRUE(cache.Holds(*walk));
    EXPECT_TRUE(cache.Holds(*bones));
    CFileAnimation* held = walk;
    // Release sets the caller's pointer to null, so a copy is passed and walk stays usable. The
    // count falls from 2 to 1 and the clip remains.
    cache.Release(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(cache.Contains(walk));
    EXPECT_TRUE(cache.Holds(*walk));
    held = walk;
    cache.Release(held);
    // The second release was the last one and destroyed the clip. From here walk may be used as an
    // address to look up, but not be dereferenced, so Holds is not asked.
    EXPECT_FALSE(cache.Contains(walk));
    EXPECT_EQ(cache.GetCount(), 1);
    CAnimation stranger;
    CFileAnimation* other = &stranger;
    EXPECT_FALSE(cache.Holds(stranger));
    // A clip the cache does not know is left alone and the pointer keeps its value. Deleting this
    // one would be fatal, since it lives on the stack.
    cache.Release(other);
    EXPECT_EQ(other, &stranger);
    EXPECT_EQ(cache.AddRef(&stranger), nullptr);
    // Another cache holds none of this one's clips; a clip added to it is its own.
    CAnimCache second(nullptr);
    EXPECT_FALSE(second.Holds(*bones));
    EXPECT_EQ(second.AddRef(bones), nullptr);
    auto* own = new CAnimation();
    // Adding counts as the first reference, so AddRef brings it to 2 and two releases are needed
    // to remove the clip.
    second.Add(own);
    EXPECT_TRUE(second.Holds(*own));
    EXPECT_FALSE(cache.Holds(*own));
    EXPECT_EQ(second.AddRef(own), own);
    EXPECT_EQ(own->refCount, 2);
    CFileAnimation* ownHeld = own;
    second.Release(ownHeld);
    EXPECT_EQ(second.GetCount(), 1);
    ownHeld = own;
    second.Release(ownHeld);   // the last user: the clip goes
    EXPECT_EQ(second.GetCount(), 0);
}
