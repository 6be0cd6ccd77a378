// Link information and helpers: the LINKINFO and HELPER blocks, binding to a skeleton by bone name,
// skinning matrices and blended combinations, helper placement.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/Animation.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/LinkInfo.h"

#include "tests/libvorrel/render/MatrixTestText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

using matrixtest::ExpectMatrixNear;
using matrixtest::MatrixText;
using matrixtest::Translation;

// Bones "hip" (pivot at y 1, animated: frame k moves it to x = k) and "knee" (pivot at y 2).
std::unique_ptr<Skeleton> MakeSkeleton()
{
    auto skeleton = std::make_unique<Skeleton>(nullptr);
    skeleton->AddBone("hip");
    skeleton->AddBone("knee");
    // The cast to Bone relies on the skeleton having made a Bone for this slot. It is needed here
    // because the animation is set through that type, while the knee below only needs the pivot
    // setter.
    auto* hip = static_cast<Bone*>(skeleton->GetBone(0));
    hip->SetPivot(Translation(0, 1, 0));
    auto animation = std::make_unique<Animation>();
    // Five frames spread over the times 0 to 1, so a time t lands on frame t * 4: 0.25 is frame 1,
    // 0.5 is frame 2, 0.75 is frame 3 and 1.0 is frame 4. The expected x values in the tests below
    // rest on that count. A frame is the whole transform of the bone and not an offset from its
    // pivot, which is why each one repeats y 1.
    for (int k = 0; k < 5; ++k)
        animation->AddFrame(Translation(float(k), 1, 0));
    hip->SetAnimation(std::move(animation));
    skeleton->GetBone(1)->SetPivot(Translation(0, 2, 0));
    return skeleton;
}

// The keyword after each matrix is appended directly, so this relies on MatrixText ending in a
// separator; otherwise the last number would run into END_OF_BONE.
std::string SkinBlock()
{
    Matrix4 scaled = Translation(0, 1, 0);
    scaled.Scale(2.0f);   // a pivot with scale loses it on reading
    return "LINK_TYPE SKIN BONES 2 "
           "BONE hip PIVOT " + MatrixText(scaled) + "END_OF_BONE "
           "BONE knee PIVOT " + MatrixText(Translation(0, 2, 0)) + "END_OF_BONE "
           "END_OF_BONES END_OF_LINKINFO";
}

// Saves into memory and returns the text by its explicit length. The check is an EXPECT because
// the ASSERT macros of gtest return without a value and cannot be used in a function that returns
// a string.
std::string Saved(const LinkInfo& link)
{
    MDSTextOutStream out(false);
    EXPECT_EQ(link.Save(out), 0);
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

TEST(LinkInfo, ReadsASkinLinkWithPivotsFreedOfScale)
{
    LinkInfo link;
    TextLoader loader(SkinBlock().c_str());
    ASSERT_EQ(link.Load(loader), 0);
    EXPECT_EQ(link.GetLinkType(), LinkInfo::LINK_SKIN);
    ASSERT_EQ(link.GetBoneCount(), 2);
    EXPECT_STREQ(link.GetBone(0).name.c_str(), "hip");
    ExpectMatrixNear(link.GetBone(0).pivot, Translation(0, 1, 0));
    // The inverse is ready as soon as the link is loaded and is taken from the pivot without its
    // scale: a pivot at y 1 gives a translation of -1.
    ExpectMatrixNear(link.GetBone(0).inversePivot, Translation(0, -1, 0));
    // Loading only stores names. The bone pointer stays null until BindBones, and the skinning
    // matrix stays the identity until an update.
    EXPECT_EQ(link.GetBone(0).bone, nullptr);
    EXPECT_EQ(link.GetSkinMatrix(0), MATRIX4_IDENTITY);
    EXPECT_EQ(link.FindBone("knee"), 1);
    // Bone names are compared with regard to case, and a miss is -1.
    EXPECT_EQ(link.FindBone("Knee"), -1);
    // A time of -1 means no update has happened yet; the times used for animation here run from 0
    // to 1.
    EXPECT_EQ(link.GetTime(), -1.0f);
}

TEST(LinkInfo, ReadsRigidAndEmptyLinks)
{
    LinkInfo rigid;
    TextLoader normal(("LINK_TYPE NORMAL PARENT knee PIVOT " + MatrixText(Translation(0, 2, 0)) +
                       "END_OF_PARENT END_OF_LINKINFO").c_str());
    ASSERT_EQ(rigid.Load(normal), 0);
    EXPECT_EQ(rigid.GetLinkType(), LinkInfo::LINK_NORMAL);
    // The single PARENT of a NORMAL link is stored as bone 0, so rigid and skinned links are read
    // through the same bone list.
    ASSERT_EQ(rigid.GetBoneCount(), 1);
    EXPECT_STREQ(rigid.GetBone(0).name.c_str(), "knee");

    LinkInfo none;
    TextLoader empty("LINK_TYPE NONE END_OF_LINKINFO");
    ASSERT_EQ(none.Load(empty), 0);
    EXPECT_EQ(none.GetLinkType(), LinkInfo::LINK_NONE);
    EXPECT_EQ(none.GetBoneCount(), 0);
}

TEST(LinkInfo, RefusesUnexpectedKeywordsAndLyingCounts)
{
    const std::string pivot = MatrixText(MATRIX4_IDENTITY);
    // The cases in order: no LINK_TYPE keyword, an unknown type, no closing keyword, an unclosed
    // PARENT, a pivot without PARENT, a count of 2 with one bone, an unclosed BONE, a count of a
    // billion with one bone, and a negative count. The billion has to end in an ordinary -1 as
    // well, not in a failed allocation.
    const std::string cases[] = {
        "NONE END_OF_LINKINFO",
        "LINK_TYPE RIGID END_OF_LINKINFO",
        "LINK_TYPE NONE",
        "LINK_TYPE NORMAL PARENT a PIVOT " + pivot + "END_OF_LINKINFO",
        "LINK_TYPE NORMAL PIVOT " + pivot + "END_OF_PARENT END_OF_LINKINFO",
        "LINK_TYPE SKIN BONES 2 BONE a PIVOT " + pivot + "END_OF_BONE END_OF_BONES END_OF_LINKINFO",
        "LINK_TYPE SKIN BONES 1 BONE a PIVOT " + pivot + "END_OF_BONES END_OF_LINKINFO",
        "LINK_TYPE SKIN BONES 1000000000 BONE a PIVOT " + pivot + "END_OF_BONE END_OF_BONES END_OF_LINKINFO",
        "LINK_TYPE SKIN BONES -1 END_OF_BONES END_OF_LINKINFO",
    };
    for (const std::string& text : cases) {
        LinkInfo link;
        TextLoader loader(text.c_str());
        EXPECT_EQ(link.Load(loader), -1) << text;
        // A failed load leaves no bones behind, even where a complete bone was read before the
        // fault, as in the case that announces 2 and gives 1.
        EXPECT_EQ(link.GetBoneCount(), 0) << text;
    }
}

TEST(LinkInfo, WritesTheBlockAtItsIndentsAndReadsItBack)
{
    LinkInfo link;
    TextLoader loader(SkinBlock().c_str());
    ASSERT_EQ(link.Load(loader), 0);
    const std::string text = Saved(link);
    // Matrices are written row by row, so the y translation is the eighth number. The names gain
    // quotes that the input did not have, and the hip's pivot appears with its scale already gone.
    const std::string expected = "  LINK_TYPE SKIN\r\n"
                                 "  BONES 2\r\n"
                                 "    BONE \"hip\"\r\n"
                                 "      PIVOT 1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1\r\n"
                                 "    END_OF_BONE\r\n"
                                 "    BONE \"knee\"\r\n"
                                 "      PIVOT 1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1\r\n"
                                 "    END_OF_BONE\r\n"
                                 "  END_OF_BONES\r\n"
                                 "END_OF_LINKINFO\r\n";
    EXPECT_EQ(text, expected);

    LinkInfo again;
    TextLoader back(text.c_str());
    ASSERT_EQ(again.Load(back), 0);
    // Writing what was read back gives the same text, so one pass through the loader settles the
    // format.
    EXPECT_EQ(Saved(again), text);

    LinkInfo rigid;
    rigid.SetLinkType(LinkInfo::LINK_NORMAL);
    rigid.AddBone("knee", Translation(0, 2, 0));
    // A NORMAL link is written as a PARENT block with no bone count, unlike the BONES list of a
    // skin.
    EXPECT_EQ(Saved(rigid), "  LINK_TYPE NORMAL\r\n  PARENT \"knee\"\r\n    PIVOT 1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1\r\n"
                            "  END_OF_PARENT\r\nEND_OF_LINKINFO\r\n");

    LinkInfo odd;
    // The setter accepts a number that is no known link type; the error only shows when Save finds
    // nothing to write for it.
    odd.SetLinkType(7);
    MDSTextOutStream out(false);
    EXPECT_EQ(odd.Save(out), -1);
}

TEST(LinkInfo, BindsByNameAndKeepsTheBonesFound)
{
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    LinkInfo link;
    link.SetLinkType(LinkInfo::LINK_SKIN);
    // The known bone comes before the unknown one, so the test shows that a miss returns -1
    // without undoing a binding already made.
    link.AddBone("hip", Translation(0, 1, 0));
    link.AddBone("shin", MATRIX4_IDENTITY);
    EXPECT_EQ(link.BindBones(skeleton.get()), -1);
    EXPECT_EQ(link.GetBone(0).bone, skeleton->GetBone(0));
    EXPECT_EQ(link.GetBone(1).bone, nullptr);
    EXPECT_FALSE(link.IsAllBound());

    LinkInfo whole;
    // The order is the reverse of the skeleton's: link bone 0 is skeleton bone 1. Binding
    // therefore has to go by name and not by index.
    whole.AddBone("knee", MATRIX4_IDENTITY);
    whole.AddBone("hip", MATRIX4_IDENTITY);
    EXPECT_EQ(whole.BindBones(skeleton.get()), 0);
    EXPECT_TRUE(whole.IsAllBound());
    whole.Update(0.5f);
    // The knee was added with an identity pivot, so its skinning matrix is the bone's own
    // transform, a translation of y 2, and differs from the identity.
    EXPECT_NE(whole.GetSkinMatrix(0), MATRIX4_IDENTITY);
    // The flag is cleared first so that the IsUpdated check below can only pass if Unbind sets it:
    // going back to the identity changes the matrices too.
    whole.ClearUpdated();
    whole.Unbind();
    EXPECT_EQ(whole.GetBone(0).bone, nullptr);
    EXPECT_EQ(whole.GetSkinMatrix(0), MATRIX4_IDENTITY);
    EXPECT_FALSE(whole.IsAllBound());
    EXPECT_TRUE(whole.IsUpdated());

    // The stale entry must vanish: GetBoneNames replaces the contents of the vector, and gives the
    // names in the link's order.
    std::vector<olk::CAString> names(1, olk::CAString("stale"));
    whole.GetBoneNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "knee");
    EXPECT_STREQ(names[1].c_str(), "hip");
}

TEST(LinkInfo, SkinsWithBoneTransformsTimesInversePivotsAndBlendsCombinations)
{
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    LinkInfo link;
    link.SetLinkType(LinkInfo::LINK_SKIN);
    link.AddBone("hip", Translation(0, 1, 0));
    link.AddBone("knee", Translation(0, 2, 0));
    const float none[4] = {0, 0, 0, 0};
    const float one[4] = {1, 0, 0, 0};
    const float halves[4] = {0.5f, 0.5f, 0, 0};
    const int hip[4] = {0, 0, 0, 0};
    const int both[4] = {0, 1, 0, 0};
    const int unknown[4] = {-1, 1, 0, 0};
    // A vertex without weights still gets a combination, with a count of 0. Its matrix must come
    // out as the identity, because a sum over no bones would be zero and collapse the vertex to
    // the origin.
    EXPECT_EQ(link.FindOrAddCombination(0, none, hip), 0);
    EXPECT_EQ(link.FindOrAddCombination(1, one, hip), 1);
    EXPECT_EQ(link.FindOrAddCombination(2, halves, both), 2);
    // Bone index -1 stands for a bone the link does not know. Its weight of 0.5 is applied to the
    // identity; if it were dropped, the result would be half a matrix and the vertex would shrink
    // towards the origin.
    EXPECT_EQ(link.FindOrAddCombination(2, halves, unknown), 3);
    ASSERT_EQ(link.BindBones(skeleton.get()), 0);
    link.ClearUpdated();

    link.Update(0.75f);   // frame 3: the hip moved by x = 3
    EXPECT_EQ(link.GetTime(), 0.75f);
    EXPECT_TRUE(link.IsUpdated());
    // The hip stands at (3, 1, 0) in frame 3 and its inverse pivot is (0, -1, 0), which leaves a
    // move of x = 3. The knee has no animation, so its transform and inverse pivot cancel out.
    ExpectMatrixNear(link.GetSkinMatrix(0), Translation(3, 0, 0));
    ExpectMatrixNear(link.GetSkinMatrix(1), MATRIX4_IDENTITY);
    ExpectMatrixNear(link.GetCombination(0).matrix, MATRIX4_IDENTITY);
    ExpectMatrixNear(link.GetCombination(1).matrix, Translation(3, 0, 0));
    // Half of the hip's move of 3 and half of the knee's rest pose give x = 1.5.
    ExpectMatrixNear(link.GetCombination(2).matrix, Translation(1.5f, 0, 0));
    // A bone the link does not know keeps its share of the vertex at rest.
    ExpectMatrixNear(link.GetCombination(3).matrix, MATRIX4_IDENTITY);

    Vector3 position;
    Vector3 normal;
    // Combination 2 moves the point from x = 1 to 2.5. The normal ignores the translation and
    // comes back with length 1, although it went in with length 2.
    link.SkinPointAndNormal(Vector3(1, 1, 1), Vector3(0, 2, 0), position, normal, 2);
    EXPECT_NEAR(position.x, 2.5f, 1e-5f);
    EXPECT_NEAR(position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f);   // normalised
    // Index 99 is past the four combinations. The point is passed through unchanged, so the output
    // goes back from 2.5 to 1 instead of keeping the earlier result.
    link.SkinPointAndNormal(Vector3(1, 1, 1), Vector3(0, 1, 0), position, normal, 99);
    EXPECT_EQ(position.x, 1.0f);

    Vector3 tangent(0, 0, 0);
    // Dividing by a length of zero would give NaN, so normalising has to leave such a vector
    // alone.
    link.SkinDirection(tangent, 1);   // a zero direction stays zero
    EXPECT_EQ(tangent.x, 0.0f);
    EXPECT_FALSE(std::isnan(tangent.x));
}

TEST(LinkInfo, CombinationsMatchBitForBit)
{
    LinkInfo link;
    const int bones[4] = {0, 1, 2, 3};
    float weights[4] = {0.25f, 0.75f, 0, 0};
    EXPECT_EQ(link.FindOrAddCombination(2, weights, bones), 0);
    EXPECT_EQ(link.FindOrAddCombination(2, weights, bones), 0);
    float nudged[4] = {0.25f, 0.75f, 0, 0};
    uint32_t bits;
    // Raises the weight 0.75 by one unit in its last place, to about 0.75000006. The bits are
    // moved with memcpy because reading a float through an integer pointer is undefined. Even this
    // smallest difference must make a new combination.
    std::memcpy(&bits, &nudged[1], 4);
    ++bits;
    std::memcpy(&nudged[1], &bits, 4);
    EXPECT_EQ(link.FindOrAddCombination(2, nudged, bones), 1);
    // Only the first count entries matter.
    float tail[4] = {0.25f, 0.75f, 9, 9};
    EXPECT_EQ(link.FindOrAddCombination(2, tail, bones), 0);
    // The count is part of the match: the same arrays with a count of 3 bring the third weight in
    // and give a new combination at index 2.
    EXPECT_EQ(link.FindOrAddCombination(3, tail, bones), 2);
    EXPECT_EQ(link.GetCombinationCount(), 3);
}

TEST(LinkInfo, ASkinOfOneBoneBecomesRigid)
{
    LinkInfo link;
    link.SetLinkType(LinkInfo::LINK_SKIN);
    link.AddBone("hip", MATRIX4_IDENTITY);
    const float one[4] = {1, 0, 0, 0};
    const int bone[4] = {0, 0, 0, 0};
    link.FindOrAddCombination(1, one, bone);
    // With one bone every vertex follows the same matrix, so Finalize turns the skin into a NORMAL
    // link and drops the combinations. Indexes handed out by FindOrAddCombination before this call
    // no longer refer to anything.
    link.Finalize();
    EXPECT_EQ(link.GetLinkType(), LinkInfo::LINK_NORMAL);
    EXPECT_EQ(link.GetCombinationCount(), 0);
}

TEST(LinkInfo, CopiesKeepTheBindingAndAreMarkedUpdated)
{
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    LinkInfo link;
    link.AddBone("hip", Translation(0, 1, 0));
    link.BindBones(skeleton.get());
    link.Update(0.25f);
    // The source's flag is cleared so that the copy's flag must come from the copying itself.
    link.ClearUpdated();
    LinkInfo copy(link);
    EXPECT_TRUE(copy.IsUpdated());
    EXPECT_TRUE(copy.IsAllBound());
    EXPECT_EQ(copy.GetBone(0).bone, skeleton->GetBone(0));
    EXPECT_EQ(copy.GetTime(), 0.25f);
    EXPECT_STREQ(copy.GetBone(0).name.c_str(), "hip");
    // The bone pointer is shared with the source, so both links depend on the same skeleton, but
    // each has its own buffer for the name.
    EXPECT_NE(copy.GetBone(0).name.GetBuffer(), link.GetBone(0).name.GetBuffer());
}

TEST(LinkInfo, BindPoseInvertsTheSkeletonsTransformsAtTheTime)
{
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    LinkInfo link;
    link.AddBone("hip", MATRIX4_IDENTITY);
    link.AddBone("knee", MATRIX4_IDENTITY);
    // The link is not bound yet: SetBindPose looks the bones up in the skeleton it is given. At
    // time 0.5 the hip is in frame 2 at (2, 1, 0), so its inverse is (-2, -1, 0).
    ASSERT_EQ(link.SetBindPose(skeleton.get(), 0.5f), 0);
    ExpectMatrixNear(link.GetBone(0).inversePivot, Translation(-2, -1, 0));
    ExpectMatrixNear(link.GetBone(1).inversePivot, Translation(0, -2, 0));
    // Bound and updated at the same time, the skinning matrices are the identity.
    link.BindBones(skeleton.get());
    link.Update(0.5f);
    ExpectMatrixNear(link.GetSkinMatrix(0), MATRIX4_IDENTITY);

    LinkInfo missing;
    missing.AddBone("hip", MATRIX4_IDENTITY);
    missing.AddBone("ankle", MATRIX4_IDENTITY);
    // A failure is not rolled back. The hip precedes the missing ankle and has already received
    // the inverse of frame 0, so after -1 the link may hold a mix of new and old pivots.
    EXPECT_EQ(missing.SetBindPose(skeleton.get(), 0.0f), -1);
    ExpectMatrixNear(missing.GetBone(0).inversePivot, Translation(0, -1, 0));   // changed before the miss
}

// --- helpers -------------------------------------------------------------------------------------

TEST(Helper, BasicHelperReadsAndWritesItsFixedMatrix)
{
    Helper helper;
    TextLoader loader(("\"muzzle\" TYPE 0 PIVOT " + MatrixText(Translation(1, 2, 3)) + "END_OF_HELPER \"muzzle\"").c_str());
    ASSERT_EQ(helper.Load(loader), 0);
    EXPECT_STREQ(helper.GetName().c_str(), "muzzle");
    EXPECT_EQ(helper.GetKind(), Helper::KIND_BASIC);
    EXPECT_EQ(helper.GetMatrix(), Translation(1, 2, 3));

    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    // A basic helper has no link to bind, so -1 is its normal answer here. Its matrix then stays
    // the same at whatever time is set.
    EXPECT_EQ(helper.BindSkeleton(skeleton.get()), -1);
    helper.SetTime(0.5f);
    EXPECT_EQ(helper.GetMatrix(), Translation(1, 2, 3));

    MDSTextOutStream out(false);
    ASSERT_EQ(helper.Save(out), 0);
    EXPECT_EQ(std::string(out.MemoryText(), out.MemoryTextLength()),
              "\"muzzle\"\r\n  TYPE 0\r\n  PIVOT 1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1\r\nEND_OF_HELPER \"muzzle\"\r\n");

    // Clone hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<Helper> clone(helper.Clone());
    EXPECT_EQ(clone->GetKind(), Helper::KIND_BASIC);
    EXPECT_EQ(clone->GetMatrix(), helper.GetMatrix());
    EXPECT_STREQ(clone->GetName().c_str(), "muzzle");

    // A LINKINFO block is refused by the basic helper; only LinkedHelper reads one.
    Helper broken;
    TextLoader bad("\"x\" TYPE 0 LINKINFO");
    EXPECT_EQ(broken.Load(bad), -1);
}

std::string LinkedHelperText()
{
    return "\"hand\" TYPE 1 PIVOT " + MatrixText(Translation(0, 0, 5)) +
           "LINKINFO LINK_TYPE NORMAL PARENT hip PIVOT " + MatrixText(Translation(0, 1, 0)) +
           "END_OF_PARENT END_OF_LINKINFO END_OF_HELPER \"hand\"";
}

TEST(Helper, LinkedHelperFollowsBoneZero)
{
    LinkedHelper helper;
    TextLoader loader(LinkedHelperText().c_str());
    ASSERT_EQ(helper.Load(loader), 0);
    EXPECT_EQ(helper.GetKind(), Helper::KIND_LINKED);
    EXPECT_EQ(helper.GetPivot(), Translation(0, 0, 5));
    EXPECT_EQ(helper.GetMatrix(), Translation(0, 0, 5));

    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    ASSERT_EQ(helper.BindSkeleton(skeleton.get()), 0);
    // The skinning matrix is applied to the helper's pivot: a move of x = 2 times a pivot at z 5
    // gives (2, 0, 5).
    helper.SetTime(0.5f);   // frame 2: skinning matrix moves by x = 2
    ExpectMatrixNear(helper.GetMatrix(), Translation(2, 0, 5));

    // Saved after animating, it reads back as the same helper.
    MDSTextOutStream out(false);
    ASSERT_EQ(helper.Save(out), 0);
    const std::string text(out.MemoryText(), out.MemoryTextLength());
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The saved PIVOT has x = 0 although the helper currently stands at x = 2: the fixed pivot is
    // written and not the animated matrix.
    EXPECT_EQ(text.rfind("\"hand\"\r\n  TYPE 1\r\n  PIVOT 1 0 0 0 0 1 0 0 0 0 1 5 0 0 0 1\r\n  LINKINFO\r\n"
                         "    LINK_TYPE NORMAL\r\n    PARENT \"hip\"\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("  END_OF_LINKINFO\r\nEND_OF_HELPER \"hand\"\r\n"), std::string::npos) << text;
    LinkedHelper again;
    TextLoader back(text.c_str());
    ASSERT_EQ(again.Load(back), 0);
    EXPECT_EQ(again.GetPivot(), helper.GetPivot());
    EXPECT_EQ(again.GetMatrix(), Translation(0, 0, 5));
    again.BindSkeleton(skeleton.get());
    again.SetTime(0.5f);
    ExpectMatrixNear(again.GetMatrix(), helper.GetMatrix());

    std::vector<olk::CAString> names;
    helper.GetBoneNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].c_str(), "hip");

    std::unique_ptr<Helper> clone(helper.Clone());
    EXPECT_EQ(clone->GetKind(), Helper::KIND_LINKED);
    // The clone was never bound by hand, so moving to frame 4 shows that it took over the binding
    // of the original.
    clone->SetTime(1.0f);
    ExpectMatrixNear(clone->GetMatrix(), Translation(4, 0, 5));

    helper.UnbindSkeleton();
    // Without a skeleton, setting a time puts the helper back at its pivot instead of leaving it
    // at the last animated place.
    helper.SetTime(0.5f);
    EXPECT_EQ(helper.GetMatrix(), Translation(0, 0, 5));
}

TEST(Helper, LinkedHelperWithoutBonesStaysAtItsPivot)
{
    LinkedHelper helper;
    // TYPE is left out and the name has no quotes; both are accepted. With no bone 0 to follow,
    // the matrix is the pivot.
    TextLoader loader(("h PIVOT " + MatrixText(Translation(1, 0, 0)) +
                       "LINKINFO LINK_TYPE NONE END_OF_LINKINFO END_OF_HELPER h").c_str());
    ASSERT_EQ(helper.Load(loader), 0);
    helper.SetTime(0.3f);
    EXPECT_EQ(helper.GetMatrix(), Translation(1, 0, 0));
}

TEST(Helper, LinkedHelperRefusesPointsAndBrokenLinks)
{
    // In order: a POINT in place of a matrix, an unknown link type whose failure fails the whole
    // helper, and a text that ends before END_OF_HELPER.
    for (const char* text : {"h POINT 1 2 3 END_OF_HELPER h", "h LINKINFO LINK_TYPE SOFT END_OF_LINKINFO END_OF_HELPER h",
                             "h TYPE 1"}) {
        LinkedHelper helper;
        TextLoader loader(text);
        EXPECT_EQ(helper.Load(loader), -1) << text;
    }
}

TEST(Helper, ReportsOneEntryPerPartUnderItsName)
{
    Helper basic;
    LinkedHelper linked;
    MemoryUsageReport report;
    basic.ReportMemory(report);
    linked.ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 1u);
    // Reports under the same name add up in one entry, so the two helpers together give a count of
    // 3 and not several entries.
    EXPECT_EQ(report.Find("Helper")->count, 3u);
}

} // namespace
