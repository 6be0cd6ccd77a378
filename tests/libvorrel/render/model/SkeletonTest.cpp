// Skeletons, bones and keyframe animations: the SKELETON format, evaluation over time, relative
// transforms, limits, saving and memory reports.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/Animation.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/LogFacility.h"

#include "tests/libvorrel/render/MatrixTestText.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

using matrixtest::ExpectMatrixNear;
using matrixtest::MatrixText;
using matrixtest::Translation;

// Five key frames: frame k is a translation by (k, 0, 0).
std::string FiveFrames()
{
    // The count has to match the matrices that follow: the reader takes that many and then expects
    // END_OF_ANIMATION.
    std::string text = "ANIMATION 5\r\n";
    for (int k = 0; k < 5; ++k)
        text += MatrixText(Translation(float(k), 0, 0)) + "\r\n";
    return text + "END_OF_ANIMATION\r\n";
}

// A root with a five-frame animation, a child of the root and a bone whose parent does not exist.
std::string ThreeBoneSkeleton()
{
    // Starts at the SKELETON keyword without the "#!TXT#SKELETON#" line, because LoadFromString
    // reads from there; a test that writes a file puts that line in front. The pivot of the root
    // differs from all its frames, which shows whether the pivot or the animation was used.
    return "SKELETON \"walker\"\r\n"
           "  EXPORT_VERSION 3\r\n"
           "  SOURCE_FILE \"walker.max\"\r\n"
           "  BONE \"root\"\r\n"
           "    PIVOT\r\n    " + MatrixText(Translation(0, 1, 0)) + "\r\n"
           "    " + FiveFrames() +
           "  END_OF_BONE \"root\"\r\n"
           "  BONE \"arm\"\r\n"
           "    PARENT \"root\"\r\n"
           "    PIVOT\r\n    " + MatrixText(Translation(0, 3, 0)) + "\r\n"
           "  END_OF_BONE \"arm\"\r\n"
           "  BONE \"stray\"\r\n"
           "    PARENT \"nobody\"\r\n"
           "  END_OF_BONE \"stray\"\r\n"
           "END_OF_SKELETON\r\n";
}

// Frames are not blended. With five frames the index is time * 4 rounded down and held within 0 to
// 4: 0.24 gives 0.96 and so frame 0, while 0.99 gives 3.96 and so frame 3.
TEST(Animation, EvaluatesTheFrameAtOrBeforeTheTimeClampedToItsRange)
{
    Animation animation;
    for (int k = 0; k < 5; ++k)
        animation.AddFrame(Translation(float(k), 0, 0));
    // Not-a-number passes no ordinary range comparison, so it has a case of its own and must end
    // at frame 0; infinity ends at the last frame.
    const struct
    {
        float time;
        int frame;
    } cases[] = {
        {0.0f, 0}, {0.24f, 0}, {0.25f, 1}, {0.7f, 2}, {0.99f, 3}, {1.0f, 4},
        {-0.5f, 0}, {1.5f, 4}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(animation.Evaluate(c.time).m[12], float(c.frame)) << "time " << c.time;
}

TEST(Animation, WithoutFramesEvaluatesToTheIdentity)
{
    Animation animation;
    EXPECT_EQ(animation.Evaluate(0.5f), MATRIX4_IDENTITY);
    // With a single frame there is no step to measure the time against, and that frame is the
    // answer.
    Animation single;
    single.AddFrame(Translation(7, 0, 0));
    EXPECT_EQ(single.Evaluate(0.5f).m[12], 7.0f);
}

// Load puts the new frames in front: frames 1 and 2 are read while 9 is held, which gives the
// order 1, 2, 9.
TEST(Animation, ReadFramesGoBeforeTheFramesHeld)
{
    Animation animation;
    animation.AddFrame(Translation(9, 0, 0));
    // The text starts at the count, since the ANIMATION keyword is taken before Load is called.
    TextLoader loader(("2 " + MatrixText(Translation(1, 0, 0)) + MatrixText(Translation(2, 0, 0)) +
                       "END_OF_ANIMATION").c_str());
    ASSERT_EQ(animation.Load(loader), 0);
    ASSERT_EQ(animation.GetFrameCount(), 3);
    EXPECT_EQ(animation.GetFrame(0).m[12], 1.0f);
    EXPECT_EQ(animation.GetFrame(1).m[12], 2.0f);
    EXPECT_EQ(animation.GetFrame(2).m[12], 9.0f);
}

// A count is checked against what the input can hold before frames are taken, so a huge number
// costs no memory. After a failure no frame is kept.
TEST(Animation, RefusesCountsTheInputCannotHoldAndAMissingEnd)
{
    for (const char* text : {"2000000000 1 2 3 END_OF_ANIMATION", "-1 END_OF_ANIMATION"}) {
        Animation animation;
        TextLoader loader(text);
        EXPECT_EQ(animation.Load(loader), -1) << text;
        EXPECT_EQ(animation.GetFrameCount(), 0);
    }
    Animation animation;
    // The one frame is complete here but the closing word is wrong, and even so the frame is not
    // kept.
    TextLoader loader(("1 " + MatrixText(MATRIX4_IDENTITY) + "END_OF_BONE").c_str());
    EXPECT_EQ(animation.Load(loader), -1);
    EXPECT_EQ(animation.GetFrameCount(), 0);
}

// The pose is split from a single matrix. The first three values of the array are the rotation
// axis and the fourth is the angle in degrees.
TEST(Animation, FramePoseGivesTheAxisAngleInDegreesAndTheNegatedRestTranslation)
{
    Matrix4 rotation;
    rotation.MakeRotationDeg(90.0f, Vector3(0, 0, 1));
    Matrix4 frame = Translation(1, 2, 3);
    frame.PreMultiply(rotation);   // translation · rotation
    Animation animation;
    animation.AddFrame(frame);
    Vector3 position(0, 0, 0);
    float axisAngle[4] = {0, 0, 0, 0};
    animation.GetFramePose(0, position, axisAngle);
    EXPECT_NEAR(axisAngle[0], 0.0f, 1e-5f);
    EXPECT_NEAR(axisAngle[1], 0.0f, 1e-5f);
    EXPECT_NEAR(axisAngle[2], 1.0f, 1e-5f);
    EXPECT_NEAR(axisAngle[3], 90.0f, 1e-3f);
    // inverse(rotation) · translation · rotation moves by the turned-back translation (2, -1, 3).
    EXPECT_NEAR(position.x, -2.0f, 1e-4f);
    EXPECT_NEAR(position.y, 1.0f, 1e-4f);
    EXPECT_NEAR(position.z, -3.0f, 1e-4f);

    Vector3 untouched(5, 5, 5);
    // Index 1 is past the only frame, so the output arguments stay as the caller had set them.
    animation.GetFramePose(1, untouched, axisAngle);
    EXPECT_EQ(untouched.x, 5.0f);
}

// Reads the three bones and then takes their transforms at chosen times. Parents are resolved by
// name, and their order in the file gives the bone indices.
TEST(Skeleton, ReadsBonesParentsPivotsAndAnimation)
{
    Skeleton skeleton(nullptr);
    ASSERT_EQ(skeleton.LoadFromString(ThreeBoneSkeleton().c_str()), 0);
    EXPECT_STREQ(skeleton.GetSkeletonName(), "walker");
    EXPECT_EQ(skeleton.GetKind(), 1);
    ASSERT_EQ(skeleton.GetBoneCount(), 3);

    BasicBone* root = skeleton.FindBone("root");
    BasicBone* arm = skeleton.FindBone("arm");
    BasicBone* stray = skeleton.GetBone(2);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(arm->GetParent(), root);
    // The parent name from the file is kept even though no such bone exists.
    EXPECT_STREQ(stray->GetParentName(), "nobody");
    EXPECT_EQ(stray->GetParent(), nullptr);   // a parent that does not exist makes a root
    EXPECT_EQ(stray->GetPivot(), MATRIX4_IDENTITY);
    EXPECT_EQ(skeleton.FindBone("Root"), nullptr);   // names compare with case
    EXPECT_EQ(skeleton.FindBoneIndex("arm"), 1);
    EXPECT_EQ(skeleton.FindBoneIndex("leg"), -1);
    // Indices outside the range give null at both ends.
    EXPECT_EQ(skeleton.GetBone(3), nullptr);
    EXPECT_EQ(skeleton.GetBone(-1), nullptr);

    // The animated root gives frame 2 at time 0.7; the arm without animation its pivot.
    EXPECT_EQ(root->GetTransform(0.7f), Translation(2, 0, 0));
    EXPECT_EQ(root->GetTransform(1.0f), Translation(4, 0, 0));
    // Without an animation the time makes no difference. The transform is the bone's own pivot and
    // does not include the parent's.
    EXPECT_EQ(arm->GetTransform(0.7f), Translation(0, 3, 0));
    // In its parent's frame: inverse(parent) · own.
    ExpectMatrixNear(arm->GetRelativeTransform(0.7f), Translation(-2, 3, 0));
    // GetResult gives back what the last GetRelativeTransform worked out: at 0.7 the root is at x
    // = 2, so the arm at y = 3 lies at (-2, 3, 0) as seen from it.
    ExpectMatrixNear(arm->GetResult(), Translation(-2, 3, 0));
    // A bone without a parent has nothing to be relative to, so this is its plain transform, frame
    // 1 at 0.25.
    EXPECT_EQ(root->GetRelativeTransform(0.25f), Translation(1, 0, 0));
}

// A bone takes its transform from its animation if it has one, otherwise from the override,
// otherwise from the pivot.
TEST(Skeleton, AnOverrideStandsInForThePivotButNotForAnAnimation)
{
    Skeleton skeleton(nullptr);
    ASSERT_EQ(skeleton.LoadFromString(ThreeBoneSkeleton().c_str()), 0);
    const Matrix4 pose = Translation(5, 5, 5);
    skeleton.FindBone("arm")->SetOverride(&pose);
    skeleton.FindBone("root")->SetOverride(&pose);
    EXPECT_EQ(skeleton.FindBone("arm")->GetTransform(0.0f), pose);
    // Frame 0 of the animation is at the origin; the override at (5, 5, 5) has no effect on this
    // bone.
    EXPECT_EQ(skeleton.FindBone("root")->GetTransform(0.0f), Translation(0, 0, 0));
    // Null takes the override away, and the arm is back at its pivot.
    skeleton.FindBone("arm")->SetOverride(nullptr);
    EXPECT_EQ(skeleton.FindBone("arm")->GetTransform(0.0f), Translation(0, 3, 0));
}

TEST(Skeleton, RefusesFilesThatAreNotSkeletonsAndBonesThatCloseWrongly)
{
    const std::string mismatched = "SKELETON s BONE \"a\" PIVOT " + MatrixText(MATRIX4_IDENTITY) +
                                   "END_OF_BONE \"b\" END_OF_SKELETON";
    const std::string unknown = "SKELETON s BONE \"a\" COLOUR 1 END_OF_BONE \"a\" END_OF_SKELETON";
    // Announces one frame but gives no matrix, so the words that close the bone stand where
    // numbers are expected.
    const std::string badAnimation = "SKELETON s BONE \"a\" ANIMATION 1 END_OF_BONE \"a\" END_OF_SKELETON";
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"not a skeleton", "BONE \"a\" END_OF_BONE \"a\""},
        {"empty", ""},
        {"closing name differs", mismatched},
        {"unknown bone keyword", unknown},
        {"broken animation", badAnimation},
    };
    for (const auto& c : cases) {
        // Made anew for each text, as loading appends to the bones already held.
        Skeleton skeleton(nullptr);
        EXPECT_EQ(skeleton.LoadFromString(c.text.c_str()), -1) << c.name;
    }
}

// The limit applies to reading and to AddBone alike. Of 129 bones in the text the first 128 are
// kept, b0 to b127, and the load reports failure.
TEST(Skeleton, HoldsAtMost128Bones)
{
    std::string text = "SKELETON many\r\n";
    for (int i = 0; i < 129; ++i)
        text += "BONE b" + std::to_string(i) + " END_OF_BONE b" + std::to_string(i) + "\r\n";
    text += "END_OF_SKELETON\r\n";
    Skeleton skeleton(nullptr);
    EXPECT_EQ(skeleton.LoadFromString(text.c_str()), -1);
    EXPECT_EQ(skeleton.GetBoneCount(), Skeleton::MAX_BONES);
    // A refused bone gives -1 and leaves the count alone.
    EXPECT_EQ(skeleton.AddBone("one more"), -1);
    EXPECT_EQ(skeleton.GetBoneCount(), Skeleton::MAX_BONES);
    EXPECT_STREQ(skeleton.GetBone(127)->GetName(), "b127");

    skeleton.DeleteAllBones();
    EXPECT_EQ(skeleton.GetBoneCount(), 0);
    // The result is the number of bones after adding, not the index: the first bone gives 1 and
    // stands at index 0.
    EXPECT_EQ(skeleton.AddBone("first"), 1);
    EXPECT_STREQ(skeleton.GetBone(0)->GetName(), "first");
}

TEST(Skeleton, ReadBonesAreAppendedToTheBonesHeld)
{
    Skeleton skeleton(nullptr);
    skeleton.AddBone("root");
    // The leaf finds its parent among the bones that were there before the read. The text has no
    // END_OF_SKELETON, and the end of the input is accepted in its place.
    ASSERT_EQ(skeleton.LoadFromString("SKELETON s BONE leaf PARENT root END_OF_BONE leaf"), 0);
    ASSERT_EQ(skeleton.GetBoneCount(), 2);
    EXPECT_EQ(skeleton.GetBone(1)->GetParent(), skeleton.GetBone(0));
}

// Not everything survives a save: the skeleton name and source are replaced by a fixed text and
// EXPORT_VERSION is dropped. Bones, parents, pivots and frames must come back.
TEST(Skeleton, SavedTextReadsBackAsTheSameSkeleton)
{
    Skeleton skeleton(nullptr);
    ASSERT_EQ(skeleton.LoadFromString(ThreeBoneSkeleton().c_str()), 0);
    MDSTextOutStream out(false);
    ASSERT_EQ(skeleton.Save(out), 0);
    const std::string text(out.MemoryText(), out.MemoryTextLength());
    // Pivots are written row by row, so the root's y translation of 1 is the eighth number.
    EXPECT_EQ(text.rfind("#!TXT#SKELETON#\r\nSKELETON \"#VRL Save\"\r\n  SOURCE_FILE \"#VRL Save\"\r\n  BONE \"root\"\r\n"
                         "    PIVOT\r\n    1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1\r\n    ANIMATION 5\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("  BONE \"arm\"\r\n    PARENT \"root\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  END_OF_BONE \"stray\"\r\nEND_OF_SKELETON\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("EXPORT_VERSION"), std::string::npos);

    // The header is what OpenLoader drops from a file; read the rest.
    Skeleton again(nullptr);
    // Cuts off the first line together with its two line-end characters.
    ASSERT_EQ(again.LoadFromString(text.substr(text.find("\r\n") + 2).c_str()), 0);
    EXPECT_STREQ(again.GetSkeletonName(), "#VRL Save");
    ASSERT_EQ(again.GetBoneCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(again.GetBone(i)->GetName(), skeleton.GetBone(i)->GetName());
        EXPECT_EQ(again.GetBone(i)->GetPivot(), skeleton.GetBone(i)->GetPivot());
        // Exact comparison holds through text because the matrices are made of small whole
        // numbers. The times fall on frames 0, 1, 2 and 4 of the root.
        for (float time : {0.0f, 0.3f, 0.7f, 1.0f})
            EXPECT_EQ(again.GetBone(i)->GetTransform(time), skeleton.GetBone(i)->GetTransform(time));
    }
    EXPECT_EQ(again.FindBone("arm")->GetParent(), again.FindBone("root"));
}

TEST(Skeleton, FilesOfBothFormsReadBackThroughTheArchive)
{
    ResourceArchive archive;
    Skeleton skeleton(nullptr);
    ASSERT_EQ(skeleton.LoadFromString(ThreeBoneSkeleton().c_str()), 0);
    // LoadFromFile is not told which form it gets; it has to recognise it from the file.
    for (bool binary : {false, true}) {
        const char* name = binary ? "walker.bin" : "walker.txt";
        ASSERT_EQ(skeleton.SaveToFile(name, binary), 0) << name;
        EXPECT_STREQ(skeleton.GetName(), "");   // saving does not rename
        Skeleton again(nullptr);
        ASSERT_EQ(again.LoadFromFile(name), 0) << name;
        // Loading does set the name, in contrast to saving.
        EXPECT_STREQ(again.GetName(), name);
        ASSERT_EQ(again.GetBoneCount(), 3) << name;
        EXPECT_EQ(again.FindBone("root")->GetTransform(0.7f), Translation(2, 0, 0)) << name;
        EXPECT_EQ(again.FindBone("arm")->GetParent(), again.FindBone("root")) << name;
    }
    Skeleton missing(nullptr);
    EXPECT_EQ(missing.LoadFromFile("nothing.skel"), -1);
}

// A copy of a skeleton in use (bones bound to overrides, relative transforms taken) is what a new
// read of its file gives: same saved text, no overrides, parents among its own bones, and it outlives
// the skeleton it was made from.
TEST(Skeleton, ACopyInTheManagerIsANewReadOfTheSameFile)
{
    ResourceArchive archive;
    archive.Write("walker.skel", "#!TXT#SKELETON#\r\n" + ThreeBoneSkeleton());
    SkeletonManager manager;
    // Loaded unshared, like the second read below; shared loads would return one object, and there
    // would be nothing to compare.
    BasicSkeleton* used = manager.LoadSkeleton("walker.skel", false);
    ASSERT_NE(used, nullptr);
    const Matrix4 bound = Translation(7, 8, 9);
    // Leaves two kinds of state that a copy must not carry over: an override and the result of the
    // last relative transform.
    for (int i = 0; i < used->GetBoneCount(); ++i) {
        used->GetBone(i)->SetOverride(&bound);
        used->GetBone(i)->GetRelativeTransform(0.5f);
    }
    BasicSkeleton* read = manager.LoadSkeleton("walker.skel", false);
    BasicSkeleton* copy = manager.CopySkeleton(*used);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, used);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The original, the second read and the copy are all listed, so the copy is released through
    // the manager like a loaded skeleton.
    EXPECT_EQ(manager.GetSkeletonCount(), 3);
    EXPECT_STREQ(copy->GetName(), "walker.skel");
    EXPECT_STREQ(copy->GetSkeletonName(), read->GetSkeletonName());
    for (int i = 0; i < used->GetBoneCount(); ++i)
        used->GetBone(i)->SetOverride(nullptr);
    // Gives up the last reference to the original, so the checks below read the copy after its
    // source is gone.
    EXPECT_TRUE(manager.ReleaseSkeleton(used));

    // Save is called on Skeleton, so the cast relies on the manager having made that type for
    // both.
    const auto saved = [](BasicSkeleton* skeleton) {
        MDSTextOutStream out(false);
        static_cast<Skeleton*>(skeleton)->Save(out);
        return std::string(out.MemoryText(), out.MemoryTextLength());
    };
    EXPECT_EQ(saved(copy), saved(read));
    ASSERT_EQ(copy->GetBoneCount(), read->GetBoneCount());
    for (int i = 0; i < copy->GetBoneCount(); ++i) {
        const BasicBone* a = copy->GetBone(i);
        const BasicBone* b = read->GetBone(i);
        // The original had worked out a relative transform at 0.5 before it was copied; equal
        // results show that the copy starts without it.
        EXPECT_EQ(a->GetResult(), b->GetResult()) << i;
        EXPECT_EQ(a->GetTransform(0.3f), b->GetTransform(0.3f)) << i;
        // Parent pointers of different skeletons cannot be equal, so parents are compared by their
        // index in their own skeleton, with -1 for none.
        EXPECT_EQ(a->GetParent() ? copy->FindBoneIndex(a->GetParent()->GetName()) : -1,
                  b->GetParent() ? read->FindBoneIndex(b->GetParent()->GetName()) : -1)
            << i;
    }
    EXPECT_EQ(copy->FindBone("arm")->GetParent(), copy->FindBone("root"));
    EXPECT_TRUE(manager.ReleaseSkeleton(read));
    EXPECT_TRUE(manager.ReleaseSkeleton(copy));
    EXPECT_EQ(manager.GetSkeletonCount(), 0);
}

// One entry per class, in the order of the first report: a base class comes before its derived
// class, and the animation comes between the two parts of the bone that owns it.
TEST(Skeleton, ReportsItselfItsBonesAndTheirAnimations)
{
    Skeleton skeleton(nullptr);
    ASSERT_EQ(skeleton.LoadFromString(ThreeBoneSkeleton().c_str()), 0);
    MemoryUsageReport report;
    skeleton.ReportMemory(report);
    const std::vector<MemoryUsageReport::Entry>& entries = report.GetEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "BasicSkeleton");
    EXPECT_EQ(entries[1].name, "Skeleton");
    EXPECT_EQ(entries[2].name, "BasicBone");
    EXPECT_EQ(entries[3].name, "Animation");
    EXPECT_EQ(entries[4].name, "Bone");
    EXPECT_EQ(entries[2].count, 3u);
    EXPECT_EQ(entries[4].count, 3u);
    // The table has room for 128 bones at all times, so its size does not depend on the three that
    // are read.
    EXPECT_GE(entries[1].bytes, 128 * sizeof(void*));
    // Only the root has an animation, with five matrices.
    EXPECT_GE(entries[3].bytes, 5 * sizeof(Matrix4));
}

// The counterpart of the death test below: at zero references, delete passes the check and the
// process goes on.
TEST(Skeleton, IsDeletedQuietlyWithoutReferences)
{
    auto* skeleton = new Skeleton(nullptr);
    skeleton->SetRefCount(0);
    delete skeleton;
}

// Takes the place of the log output for the death test, so the record written by the expected
// failure is dropped.
int IgnoreRecord(uint32_t, const char*, void*)
{
    return 0;
}

TEST(SkeletonDeathTest, DeletingASkeletonInUseEndsTheProcess)
{
    // The block runs in a child process, so neither the log facility nor the ended process affects
    // the other tests. Two references are still held at the delete, and the child must end with
    // the assertion's own exit code, which tells this apart from a crash.
    EXPECT_EXIT(
        {
            olk::LogFacility log(nullptr, IgnoreRecord, "test");
            auto* skeleton = new Skeleton(nullptr);
            skeleton->SetName("busy.skel");
            skeleton->SetRefCount(2);
            delete skeleton;
        },
        testing::ExitedWithCode(olk::ASSERT_EXIT_CODE), "");
}

} // namespace
