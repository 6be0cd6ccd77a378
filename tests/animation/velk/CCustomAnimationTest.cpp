/*
 * Checks the clips that are composed from other clips: one that holds a single key frame of a
 * source, one that blends several sub-animations by weight and time window, and an advanced one
 * that adds root offsets and a rotation ramp. A fixture writes a small data tree and starts an
 * animation system on it; the tests then build clips in memory or read them from text blocks,
 * sample them and compare angles and root positions. Save tests write a clip, read it back and
 * compare the two texts. Reference counts run through it all, so a test that holds a cached clip
 * has to release it or hand its reference on.
 */
#include "animation/velk/clips/CCustomAnimation.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CFrameSetAnimation.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/Loader.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using velktest::AboutZ;
using velktest::ChainJoints;
using velktest::AngleAboutZ;
using velktest::WrittenText;

namespace {

// Joint 1 of the chain turns from angle a to angle b; the root moves from x = 0 to x = 10 * b.
CAnimation* MakeClip(CAnimSkeleton* skeleton, float a, float b, uint32_t length, const char* name)
{
    // The two keys sit at times 0 and 1, so a sample at t should give angle a + (b - a) * t. With
    // a equal to b the angle is constant and simply tells which clip is playing. The clip comes
    // back as a raw pointer, so the caller must pass it to the cache or to an animation that owns
    // it.
    auto* clip = new CAnimation(skeleton);
    clip->SetName(name);
    clip->length = length;
    for (int k = 0; k < 2; ++k) {
        CFrame frame(skeleton);
        frame.Resize(2, false);
        frame.Joint(0).jointIndex = 0;
        frame.Joint(1).jointIndex = 1;
        frame.Joint(1).rotation = AboutZ(k == 0 ? a : b);
        frame.rootTranslation.Set(k == 0 ? 0.0f : 10.0f * b, 0, 0);
        clip->AddKeyFrame(frame, float(k));
    }
    return clip;
}

// Key i has root x = i and joint 1 turned by i about z, so a sampled x names the key it came from.
// The uneven times 0, 0.25, 0.5 and 1 give the keys different durations: key 1 covers 0.25 of the
// length, key 2 covers 0.5. Quaternions are written with w first.
std::string KeyedClip()
{
    std::string text = "ANIMATION NAME \"keys\" SKELETON \"chain\" LENGTH 1000 FRAME_TIMES 4 0 0.25 0.5 1 FRAMES\n";
    for (int i = 0; i < 4; ++i)
        text += "FRAME TRANSLATION " + std::to_string(i) + " 0 0 JOINTS 1 1 " + std::to_string(AboutZ(float(i)).w) +
                " 0 0 " + std::to_string(AboutZ(float(i)).z) + " END_OF_JOINTS END_OF_FRAME\n";
    return text + "END_OF_FRAMES END_OF_ANIMATION\n";
}

// The type, skeleton and cache pointers are borrowed from the system and are not deleted here.
// Members are destroyed in reverse order, so the system goes before the scratch data it was
// started on.
class ComposedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skeleton type file opens with TEST_SKELETON_TYPE, so that class is registered before
        // the system is asked for the type. The files are likewise written before Init and
        // GetSkeletonType need them. A failed ASSERT here keeps the test body from running on null
        // pointers.
        velktest::TestSkeletonType::Register();
        data.Write("Tactical/Anims/AnimParams.txt", "ANIM_PARAMS END_OF_ANIM_PARAMS");
        data.Write("Tactical/Anims/Body/computed.txt", "TEST_SKELETON_TYPE NAME Body JOINTS chain.txt END_OF_SKELETON_TYPE");
        data.Write("Tactical/Anims/Body/chain.txt", ChainJoints(3));
        data.Write("Tactical/Anims/Body/keys.txt", KeyedClip());
        ASSERT_EQ(system.Init("Tactical/Anims/", "AnimParams.txt", false, nullptr), 0);
        type = system.GetSkeletonTypeManager()->GetSkeletonType("Body/computed.txt", true);
        ASSERT_NE(type, nullptr);
        skeleton = type->GetSkeleton();
        cache = type->GetAnimCache();
    }

    // A clip held by the cache under its name, with the caller's reference.
    CAnimation* CachedClip(float a, float b, uint32_t length, const char* name)
    {
        CAnimation* clip = MakeClip(skeleton, a, b, length, name);
        cache->Add(clip);
        return clip;
    }

    // Returns what Read returns: 0 for success, -1 for a refused block. The opening keyword is
    // consumed without being compared, so the text has to suit the class of the animation passed
    // in.
    int ReadBlock(CAnimBase& animation, const std::string& text)
    {
        TextLoader loader(text.c_str());
        // The caller that chose the class has taken the opening keyword.
        loader.ReadToken();
        return animation.Read(&loader);
    }

    std::string Saved(CAnimBase& animation)
    {
        return WrittenText([&](MDSOutStream* out) { animation.Write(out); });
    }

    velktest::ScratchData data;
    CAnimSystem system;
    CSkeletonType* type = nullptr;
    CAnimSkeleton* skeleton = nullptr;
    CAnimCache* cache = nullptr;
};

} // namespace

TEST_F(ComposedTest, AFrameSetPlaysOneKeyFrameForTheTimeItCovers)
{
    CFileAnimation* clip = cache->GetAnimation("keys.txt", nullptr, true);
    ASSERT_NE(clip, nullptr);
    {
        // The inner scope destroys the frame set before the count is checked again: its
        // constructor adds a reference to the source (1 to 2) and its destructor gives it back.
        CFrameSetAnimation frameSet(static_cast<CAnimation*>(clip), type);
        EXPECT_EQ(clip->refCount, 2);
        frameSet.SetFrameIndex(2);
        // Key 2 starts at 0.5 and the next key at 1, so it lasts (1 - 0.5) * 1000 = 500.
        EXPECT_EQ(frameSet.length, 500u);
        CFrame a, b;
        frameSet.Sample(0.0f, &a);
        frameSet.Sample(0.9f, &b);
        EXPECT_EQ(a.rootTranslation.x, 2.0f);
        EXPECT_EQ(b.rootTranslation.x, 2.0f);
        // The current frame is the source's own key frame, not a copy, which is why the frame set
        // must hold a reference to the clip.
        EXPECT_EQ(frameSet.currentFrame, &static_cast<CAnimation*>(clip)->GetKeyFrame(2));
        Vector3 root;
        frameSet.SampleTranslation(0.3f, root);
        EXPECT_EQ(root.x, 2.0f);
        frameSet.SetFrameIndex(3);
        EXPECT_EQ(frameSet.length, 0u);   // the last key lasts (1 - its time) x length
    }
    EXPECT_EQ(clip->refCount, 1);
    cache->Release(clip);
    EXPECT_EQ(cache->GetCount(), 0);
}

TEST_F(ComposedTest, FrameSetBlocksSaveAndLoadByteForByte)
{
    CFileAnimation* named = cache->GetAnimation("keys.txt", nullptr, true);
    CAnimation* generated = CachedClip(0.0f, 1.0f, 80, DONT_PERSIST_NAME);
    // One source comes from a data file, the other exists only in memory under the name that marks
    // it as not persisted. Index 1 is valid for both: the generated clip has just keys 0 and 1.
    for (CFileAnimation* source : {named, static_cast<CFileAnimation*>(generated)}) {
        CFrameSetAnimation frameSet(static_cast<CAnimation*>(source), type);
        frameSet.SetFrameIndex(1);
        const std::string first = Saved(frameSet);
        // Starts with no source or type, so the index, the skeleton type and the clip must all
        // come from the text.
        CFrameSetAnimation loaded;
        ASSERT_EQ(ReadBlock(loaded, first), 0) << first;
        EXPECT_EQ(Saved(loaded), first);
        EXPECT_EQ(loaded.GetFrameIndex(), 1);
        EXPECT_EQ(loaded.GetSkeletonType(), type);
    }
    EXPECT_NE(Saved(*named).find("ANIMATION"), std::string::npos);
    CFileAnimation* held = named;
    cache->Release(held);
    held = generated;
    cache->Release(held);
}

TEST_F(ComposedTest, BrokenFrameSetBlocksFailWithAReason)
{
    velktest::CollectedLog log;
    // The rows break different things: an index past the four keys, a negative index, the clip
    // named ahead of its skeleton type, names that leave the data folder or carry a drive, unknown
    // names, no source at all, a block that stops early and an inline clip without frames.
    const char* const cases[] = {
        "FRAME_SET FRAME_IDX 7 SOURCE_SKEL_TYPE \"Body/computed.txt\" SOURCE_ANIMATION \"keys.txt\" END_OF_FRAME_SET",
        "FRAME_SET FRAME_IDX -1 SOURCE_SKEL_TYPE \"Body/computed.txt\" SOURCE_ANIMATION \"keys.txt\" END_OF_FRAME_SET",
        "FRAME_SET SOURCE_ANIMATION \"keys.txt\" SOURCE_SKEL_TYPE \"Body/computed.txt\" END_OF_FRAME_SET",
        "FRAME_SET SOURCE_SKEL_TYPE \"../Body/computed.txt\" END_OF_FRAME_SET",
        "FRAME_SET SOURCE_SKEL_TYPE \"Body/computed.txt\" SOURCE_ANIMATION \"C:keys.txt\" END_OF_FRAME_SET",
        "FRAME_SET SOURCE_SKEL_TYPE \"Nobody/computed.txt\" END_OF_FRAME_SET",
        "FRAME_SET SOURCE_SKEL_TYPE \"Body/computed.txt\" SOURCE_ANIMATION \"missing.txt\" END_OF_FRAME_SET",
        "FRAME_SET FRAME_IDX 0 END_OF_FRAME_SET",
        "FRAME_SET FRAME_IDX 0 SUBANIM",
        "FRAME_SET SOURCE_SKEL_TYPE \"Body/computed.txt\" ANIMATION NAME x END_OF_ANIMATION END_OF_FRAME_SET",
    };
    for (const char* text : cases) {
        // A new frame set for each row, destroyed at the end of the pass, so references taken
        // before a failure have to be back by the cache count below.
        CFrameSetAnimation frameSet;
        EXPECT_EQ(ReadBlock(frameSet, text), -1) << text;
    }
    EXPECT_GE(log.Count("refused the data name"), 2);
    EXPECT_GE(log.Count("is not a key frame"), 2);
    EXPECT_EQ(cache->GetCount(), 0);   // every reference taken was given back
}

TEST_F(ComposedTest, WeightCurves)
{
    CCustomAnimation custom(cache, 5);
    // The loop index is both the slot and its curve, so the second argument of WeightAt picks the
    // curve. All share the weight 0.8: curve 1 gives half of it at 0.5, and curve 3 gives 0.75 *
    // 0.8 = 0.6 at 0.25. No clip is needed to work out a weight.
    for (int type = 0; type < 5; ++type)
        custom.AddSubAnim(nullptr, 0, type, 0, 1, 1, 0.8f, false, false, 0, 1);
    EXPECT_FLOAT_EQ(custom.WeightAt(0.5f, 0), 0.8f);
    EXPECT_FLOAT_EQ(custom.WeightAt(0.5f, 1), 0.4f);
    EXPECT_NEAR(custom.WeightAt(0.5f, 2), 0.4f, 1e-5f);
    EXPECT_NEAR(custom.WeightAt(1.0f, 2), 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(custom.WeightAt(0.25f, 3), 0.6f);
    EXPECT_EQ(custom.WeightAt(0.5f, 4), 0.0f);
    velktest::CollectedLog log;
    // All five slots are filled by now, so a sixth sub-animation is turned away with -1 and one
    // log line, and the count stays as it was.
    EXPECT_EQ(custom.AddSubAnim(nullptr, 0, 0, 0, 1, 1, 1, false, false, 0, 1), -1);
    EXPECT_EQ(custom.GetSubAnimCount(), 5);
    EXPECT_EQ(log.Count("slots are taken"), 1);
}

TEST_F(ComposedTest, SubAnimationsPlayInsideTheirWindowEndIncluded)
{
    CCustomAnimation custom(cache, 2);
    custom.SetSkeleton(skeleton);
    // The base holds angle 0 over the whole time and the second clip holds angle 1 from 0.2 to 0.5
    // at full weight, so the sampled angle shows directly whether the second one is playing.
    custom.AddSubAnim(MakeClip(skeleton, 0.0f, 0.0f, 100, "base"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    custom.AddSubAnim(MakeClip(skeleton, 1.0f, 1.0f, 100, "over"), 0, 0, 0, 1, 1, 1.0f, true, false, 0.2f, 0.5f);
    CFrame out;
    custom.Sample(0.5f, &out);
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 1.0f, 1e-5f);   // t at the window's end
    custom.Sample(0.6f, &out);
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 0.0f, 1e-5f);

    // A window that starts and ends at 0.5 has no width and plays nothing, even at t = 0.5,
    // although the end of an ordinary window is included.
    CCustomAnimation closed(cache, 2);
    closed.AddSubAnim(MakeClip(skeleton, 0.0f, 0.0f, 100, "base"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    closed.AddSubAnim(MakeClip(skeleton, 1.0f, 1.0f, 100, "over"), 0, 0, 0, 1, 1, 1.0f, true, false, 0.5f, 0.5f);
    closed.Sample(0.5f, &out);
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 0.0f, 1e-5f);
    // Without sub-animations the target is left alone.
    CCustomAnimation empty(cache, 2);
    out.rootTranslation.Set(7, 7, 7);
    empty.Sample(0.5f, &out);
    EXPECT_EQ(out.rootTranslation.x, 7.0f);
}

TEST_F(ComposedTest, AnInvertedFirstSubAnimationPlaysEverythingBackwards)
{
    CCustomAnimation custom(cache, 2);
    custom.AddSubAnim(MakeClip(skeleton, 0.0f, 1.0f, 100, "turn"), 0, 0, 0, 1, 1, 1, true, true, 0, 1);
    CFrame out;
    // Time is mirrored to 1 - t: 0.25 becomes 0.75, which gives angle 0.75 and root x = 10 * 0.75
    // = 7.5. Sample and SampleTranslation have to agree on this.
    custom.Sample(0.25f, &out);
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 0.75f, 2e-3f);
    Vector3 root;
    custom.SampleTranslation(0.25f, root);
    EXPECT_NEAR(root.x, 7.5f, 1e-4f);
    custom.endFraction = 0.5f;
    // The order matters: 0.9 is cut to 0.5 and then mirrored to 0.5. Mirroring first would give
    // 0.1.
    custom.Sample(0.9f, &out);   // clamped to the end fraction first
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 0.5f, 2e-3f);
}

TEST_F(ComposedTest, LengthFollowsTheWeightedSubAnimations)
{
    CCustomAnimation custom(cache, 2);
    custom.UpdateLength();
    EXPECT_EQ(custom.length, 0u);
    custom.AddSubAnim(MakeClip(skeleton, 0, 0, 1000, "a"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    custom.AddSubAnim(MakeClip(skeleton, 0, 0, 3000, "b"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    custom.UpdateLength();
    // With both at full weight the result is the later clip's 3000, not the sum or the mean. The
    // second composition differs only in the second argument of its later AddSubAnim, 1 instead of
    // 0, and that yields the mean, (1000 + 3000) / 2 = 2000.
    EXPECT_EQ(custom.length, 3000u);
    CCustomAnimation average(cache, 2);
    average.AddSubAnim(MakeClip(skeleton, 0, 0, 1000, "a"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    average.AddSubAnim(MakeClip(skeleton, 0, 0, 3000, "b"), 0, 1, 0, 1, 1, 1, true, false, 0, 1);
    average.UpdateLength();
    EXPECT_EQ(average.length, 2000u);
    EXPECT_EQ(average.WeightOverflow(), 0.0f);
}

TEST_F(ComposedTest, TheRampTurnsTheOwnCurrentFrame)
{
    CAdvCustomAnimation adv(cache, 2);
    adv.AddSubAnim(MakeClip(skeleton, 0, 0, 100, "a"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    adv.SetRotationRamp(1.0f, 0.2f, 0.6f);
    CFrame out;
    adv.Sample(0.4f, &out);
    // Inside the span the ramp grows linearly: (0.4 - 0.2) / (0.6 - 0.2) * 1.0 = 0.5. It is 0
    // before the start and keeps its full value after the end. The result is read from the heading
    // of the animation's own current frame, not from the output frame.
    EXPECT_NEAR(adv.currentFrame->heading, 0.5f, 1e-5f);
    EXPECT_NEAR(adv.RotationRamp(0.4f), 0.5f, 1e-5f);
    EXPECT_EQ(adv.RotationRamp(0.1f), 0.0f);
    EXPECT_NEAR(adv.RotationRamp(0.9f), 1.0f, 1e-5f);
    adv.SetRotationRamp(1.0f, 0.5f, 0.5f);   // no span: a step at its start
    EXPECT_EQ(adv.RotationRamp(0.5f), 0.0f);
    EXPECT_NEAR(adv.RotationRamp(0.51f), 1.0f, 1e-5f);
    // Dividing by the empty span would make this 0.2 / 0, which is infinite.
    EXPECT_TRUE(std::isfinite(adv.RotationRamp(0.7f)));
}

// The advanced composition plays a lone sub-animation over the whole time; with more, a later one
// at full weight takes the base's place.
TEST_F(ComposedTest, TheAdvancedCompositionPlaysALoneSubAnimationAndLetsAFullLaterOneLead)
{
    CAdvCustomAnimation one(cache, 2);
    one.SetSkeleton(skeleton);
    one.AddSubAnim(MakeClip(skeleton, 0.0f, 1.0f, 100, "turn"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    CFrame out;
    // The clip turns from 0 to 1, so the expected angle is t itself; the two times lie on either
    // side of the middle.
    for (float t : {0.25f, 0.75f}) {
        one.Sample(t, &out);
        EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), t, 2e-3f) << t;
    }
    CAdvCustomAnimation two(cache, 2);
    two.SetSkeleton(skeleton);
    two.AddSubAnim(MakeClip(skeleton, 0.0f, 0.0f, 100, "base"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    two.AddSubAnim(MakeClip(skeleton, 1.0f, 1.0f, 100, "over"), 0, 0, 0, 1, 1, 1.0f, true, false, 0, 1);
    two.Sample(0.5f, &out);
    // An even blend of the two constant clips would give 0.5; an angle of 1 means nothing of the
    // base is left.
    EXPECT_NEAR(AngleAboutZ(out.Joint(1).rotation), 1.0f, 1e-5f);
}

TEST_F(ComposedTest, OffsetsMoveTheRootOfTheirSubAnimation)
{
    CAdvCustomAnimation adv(cache, 2);
    // This clip never moves its root, so any y in the results is the offset alone.
    adv.AddSubAnim(MakeClip(skeleton, 0, 0, 100, "a"), 0, 0, 0, 1, 1, 1, true, false, 0, 1);
    adv.SetOffset(0, Vector3(0, 5, 0));
    CFrame out;
    adv.Sample(0.5f, &out);
    EXPECT_EQ(out.rootTranslation.y, 5.0f);
    Vector3 root;
    adv.SampleTranslation(0.5f, root);
    EXPECT_EQ(root.y, 5.0f);
    adv.SetOffset(7, Vector3(1, 1, 1));   // outside the slots: nothing
    EXPECT_FALSE(adv.HasOffset(7));
}

TEST_F(ComposedTest, CopiesShareWhatTheyHold)
{
    CAnimation* cached = CachedClip(0, 1, 100, "shared.txt");
    // The copy starts with one slot while its original has two, so copying must also take over the
    // slot count.
    auto copy = std::make_unique<CAdvCustomAnimation>(cache, 1);
    {
        CAdvCustomAnimation original(cache, 2);
        // Passed as not owned, the clip's reference moves into the animation without being counted
        // again. Copying then adds one, giving 2, and the end of the original takes it back to 1.
        original.AddSubAnim(cached, 0, 0, 0, 1, 1, 1, false, false, 0, 1);
        original.AddSubAnim(MakeClip(skeleton, 0, 1, 100, "own"), 0, 0, 0, 1, 1, 0.5f, true, false, 0, 1);
        original.SetRotationRamp(2.0f, 0.1f, 0.3f);
        copy->CopyFromAdv(original);
        EXPECT_EQ(cached->refCount, 2);
        EXPECT_EQ(copy->GetSubAnimCount(), 2);
        EXPECT_EQ(copy->rotation, 2.0f);
    }
    // The original is gone; the copy still samples both.
    CFrame out;
    // The second clip is not in the cache, so no count is checked for it; sampling after the
    // original's end is what exercises the copy's hold on it.
    copy->Sample(1.0f, &out);
    EXPECT_EQ(cached->refCount, 1);
    copy.reset();
    EXPECT_EQ(cache->GetCount(), 0);
}

TEST_F(ComposedTest, CustomAnimationsSaveAndLoadByteForByte)
{
    CAnimation* cached = CachedClip(0, 1, 100, "walk.txt");
    CCustomAnimation custom(cache, 4);
    custom.SetSkeleton(skeleton);
    custom.AddSubAnim(cached, 0, 0, 0.1f, 0.8f, 1.5f, 1, false, true, 0, 1);
    custom.AddSubAnim(MakeClip(skeleton, 0, 1, 250, DONT_PERSIST_NAME), 0, 2, 0, 1, 1, 0.5f, true, false, 0.25f, 0.75f);
    auto* nested = new CAdvCustomAnimation(cache, 2);
    nested->SetSkeleton(skeleton);
    // The first reference to this clip went to the outer animation, so the nested one needs its
    // own.
    CFileAnimation* again = cache->AddRef(cached);
    nested->AddSubAnim(again, 1, 0, 0, 1, 1, 1, false, false, 0, 1);
    nested->SetOffset(0, Vector3(1, 2, 3));
    nested->SetRotationRamp(0.5f, 0.25f, 0.75f);
    custom.AddSubAnim(nested, 0, 3, 0, 1, 1, 0.25f, true, false, 0, 0.5f);
    CFileAnimation* source = cache->GetAnimation("keys.txt", nullptr, true);
    auto* frameSet = new CFrameSetAnimation(static_cast<CAnimation*>(source), type);
    // The frame set took its own reference when it was built, so the one from GetAnimation can go
    // back at once.
    cache->Release(source);
    frameSet->SetFrameIndex(1);
    custom.AddSubAnim(frameSet, 1, 0, 0, 1, 1, 1, true, false, 0, 1);

    const std::string first = Saved(custom);
    EXPECT_NE(first.find("ANIM_NAME \"walk.txt\""), std::string::npos) << first;
    EXPECT_NE(first.find("NAME \"#DONT_PERSIST\""), std::string::npos) << first;
    // Only two slots here, while the text holds four sub-animations: reading has to resize to the
    // saved count.
    CCustomAnimation loaded(cache, 2);
    loaded.SetSkeleton(skeleton);
    ASSERT_EQ(ReadBlock(loaded, first), 0) << first;
    ASSERT_EQ(loaded.GetSubAnimCount(), 4);
    EXPECT_TRUE(loaded.GetSubAnim(1).owned);       // the generated clip comes back owned
    EXPECT_FALSE(loaded.GetSubAnim(0).owned);
    // The fixture writes no walk.txt, so the saved name has to resolve to the very clip already in
    // the cache.
    EXPECT_EQ(loaded.GetSubAnim(0).animation, cached);
    EXPECT_TRUE(loaded.GetSubAnim(0).inverted);
    EXPECT_EQ(loaded.GetSubAnim(2).animation->GetTypeId(), CAnimBase::TYPE_ADV_CUSTOM);
    EXPECT_EQ(Saved(loaded), first);

    CAdvCustomAnimation adv(cache, 2);
    adv.AddSubAnim(cache->AddRef(cached), 0, 0, 0, 1, 1, 1, false, false, 0, 1);
    adv.SetOffset(0, Vector3(4, 5, 6));
    adv.SetRotationRamp(1.0f, 0.2f, 0.6f);
    const std::string advText = Saved(adv);
    CAdvCustomAnimation advLoaded(cache, 2);
    ASSERT_EQ(ReadBlock(advLoaded, advText), 0) << advText;
    EXPECT_TRUE(advLoaded.HasOffset(0));
    EXPECT_EQ(Saved(advLoaded), advText);
}

TEST_F(ComposedTest, BrokenCustomBlocksFailWithAReasonAndGiveEverythingBack)
{
    CAnimation* cached = CachedClip(0, 1, 100, "walk.txt");
    // A valid sub-animation, placed ahead of the error in several rows so that a reference has
    // already been taken when reading fails.
    const std::string sub = "SUBANIM INTERP_TYPE 0 ANIM_NAME \"walk.txt\" END_OF_SUBANIM ";
    std::string deep = "CUSTOM_ANIMATION ";
    // Each pass opens one more nested animation and none is closed, so the text would fail for its
    // abrupt end too. The log check for "nest deeper" below shows that the depth limit is what
    // stopped it.
    for (int i = 0; i < CCustomAnimation::MAX_READ_DEPTH + 2; ++i)
        deep += "MAX_SUBANIMS 1 SUBANIMS SUBANIM CUSTOM_ANIMATION ";
    const std::string cases[] = {
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM ANIM_NAME \"walk.txt\" END_OF_ANIM END_OF_SUBANIM "
        "END_OF_SUBANIMS END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 1 SUBANIMS " + sub + sub + "END_OF_SUBANIMS END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS -1 END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 2000000000 END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM ANIM_NAME \"../walk.txt\" END_OF_SUBANIM END_OF_SUBANIMS "
        "END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM ANIM_NAME \"/walk.txt\" END_OF_SUBANIM END_OF_SUBANIMS "
        "END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM WEIGHT 1 END_OF_SUBANIM END_OF_SUBANIMS END_OF_CUSTOM_ANIMATION",
        // A nested advanced animation has no slots until MAX_SUBANIMS: its DIFFS would write past them.
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM ADV_CUSTOM_ANIMATION DIFFS 1 DIFF 1 1 2 3 END_OF_DIFFS "
        "END_OF_ADV_CUSTOM_ANIMATION END_OF_SUBANIM END_OF_SUBANIMS END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS " + sub + "SUBANIM ANIM_NAME \"walk.txt\" FRAME_SET FRAME_IDX 0 "
        "END_OF_FRAME_SET END_OF_SUBANIM END_OF_SUBANIMS END_OF_CUSTOM_ANIMATION",
        deep,
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS " + sub + "BOGUS END_OF_CUSTOM_ANIMATION",
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS " + sub,
        "CUSTOM_ANIMATION ROTATION 1 END_OF_CUSTOM_ANIMATION",
    };
    velktest::CollectedLog log;
    for (const std::string& text : cases) {
        CCustomAnimation custom(cache, 2);
        custom.SetSkeleton(skeleton);
        EXPECT_EQ(ReadBlock(custom, text), -1) << text;
        // Checked while the animation is still alive, so a failed Read must itself empty the slots
        // and return the references instead of leaving that to the destructor.
        EXPECT_EQ(custom.GetSubAnimCount(), 0) << text;
        EXPECT_EQ(cached->refCount, 1) << text;
    }
    EXPECT_GE(log.Count("refused the data name"), 2);
    EXPECT_GE(log.Count("offsets for 0 slots"), 1);
    EXPECT_GE(log.Count("nest deeper"), 1);
    CFileAnimation* held = cached;
    cache->Release(held);
}

TEST_F(ComposedTest, MaxSubAnimsGivesBackTheSlotsItReplaces)
{
    CAnimation* cached = CachedClip(0, 1, 100, "walk.txt");
    // Both slots are filled, one with a cached clip and one with an inline clip, before a second
    // MAX_SUBANIMS replaces them with three empty ones.
    const std::string text =
        "CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM ANIM_NAME \"walk.txt\" END_OF_SUBANIM SUBANIM ANIMATION "
        "NAME \"#DONT_PERSIST\" SKELETON \"chain\" LENGTH 10 FRAME_TIMES 1 0 FRAMES FRAME JOINTS 1 0 1 0 0 0 "
        "END_OF_JOINTS END_OF_FRAME END_OF_FRAMES END_OF_ANIMATION END_OF_SUBANIM END_OF_SUBANIMS "
        "MAX_SUBANIMS 3 END_OF_CUSTOM_ANIMATION";
    CAdvCustomAnimation adv(cache, 0);
    adv.SetSkeleton(skeleton);
    // Adding ADV_ in front and swapping the closing keyword turns the plain block into an advanced
    // one.
    ASSERT_EQ(ReadBlock(adv, "ADV_" + text.substr(0, text.size() - std::string("END_OF_CUSTOM_ANIMATION").size()) +
                                "END_OF_ADV_CUSTOM_ANIMATION"),
              0);
    EXPECT_EQ(adv.GetSubAnimCount(), 0);
    EXPECT_EQ(adv.GetMaxSubAnims(), 3);
    EXPECT_EQ(cached->refCount, 1);
    // Slot 2 exists only under the new count of three, so this shows that the offsets were resized
    // together with the slots.
    adv.SetOffset(2, Vector3(1, 1, 1));
    EXPECT_TRUE(adv.HasOffset(2));
    CFileAnimation* held = cached;
    cache->Release(held);
}
