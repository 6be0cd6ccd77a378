/*
 * Builds skeletons from generated or literal text, poses them and compares the resulting matrices,
 * positions and parent links with values known beforehand. Bone files give world pivots, from
 * which the reader must derive orientations and offsets; joint files give local rotations and
 * translations directly. Stored world matrices change only when a pose is updated, so the tests
 * set fields first, call UpdatePose and then read positions. The last tests work on single bones
 * and on the quaternion conversions that the posing rests on.
 */
#include "animation/velk/skeleton/CAnimSkeleton.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "libvorrel/core/Loader.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using velktest::ChainJoints;
using velktest::SkeletonFromJoints;

namespace {

// A bone as the file states it: rotation and position are in world space, not relative to the
// parent, so they can be compared with worldMatrix directly. An empty parent marks a root.
struct BoneSpec
{
    const char* name;
    const char* parent;
    Quaternion rotation;   // unit
    Vector3 position;
};

// Five bones with turned pivots: a root, a spine with two arms, and a head.
std::vector<BoneSpec> FiveBones()
{
    // The sine and cosine of 45 degrees: (0, 0, s, s) is a quarter turn about z, with w last. Four
    // halves make a third of a turn about the diagonal (1, 1, 1), so the pivots do not share one
    // axis.
    const float s = std::sqrt(0.5f);
    return {
        {"root", "", Quaternion(0, 0, s, s), Vector3(5, -3, 40)},
        {"spine", "root", Quaternion(s, 0, 0, s), Vector3(5, -3, 60)},
        {"armL", "spine", Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Vector3(-10, -3, 70)},
        {"armR", "spine", Quaternion(0, s, 0, s), Vector3(20, -3, 70)},
        {"head", "spine", Quaternion(0, 0, 0, 1), Vector3(5, -2, 85)},
    };
}

Matrix4 Pivot(const BoneSpec& bone)
{
    Matrix4 m;
    // The rotation goes in first and the translation after it, so nothing written for the rotation
    // can overwrite the position.
    QuaternionToMatrix(bone.rotation, m);
    m.SetTranslation(bone.position);
    return m;
}

// Writes the bones in the given order, which later becomes their index order. The numbers have six
// decimals, so comparisons after reading need a tolerance.
std::string BoneFile(const std::vector<BoneSpec>& bones)
{
    std::string text = "SKELETON \"five\"\nEXPORT_VERSION 2.5\n";
    for (const BoneSpec& bone : bones) {
        const Matrix4 m = Pivot(bone);
        text += std::string("BONE ") + bone.name + "\n  PIVOT";
        // The file lists rows, while Matrix4 keeps its columns together. Index 4 * c + r converts
        // between them: the x position in m[12] (c = 3, r = 0) comes out as the fourth number of
        // the first row.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                text += " " + std::to_string(m.m[4 * c + r]);
        if (bone.parent[0])
            text += std::string("\n  PARENT ") + bone.parent;
        text += std::string("\nEND_OF_BONE ") + bone.name + "\n";
    }
    return text + "SOURCE_FILE \"five.max\"\nEND_OF_SKELETON\n";
}

// The result is checked with EXPECT because an ASSERT cannot return from a function with a value.
// A skeleton comes back even when reading failed.
std::unique_ptr<CAnimSkeleton> ReadBoneText(const std::string& text, int expected = 0)
{
    auto skeleton = std::make_unique<CAnimSkeleton>();
    TextLoader loader(text.c_str());
    EXPECT_EQ(skeleton->ReadBones(&loader), expected) << text;
    return skeleton;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Reads the stored world matrix without posing again, so after a changed orientation, scale or
// position the caller has to run UpdatePose first or gets the old place.
Vector3 WorldPosition(CAnimSkeleton& skeleton, int bone)
{
    Vector3 out;
    skeleton.GetBonePosition(bone, out, false);
    return out;
}

} // namespace

TEST(CAnimSkeleton, BoneFileWorldMatricesEqualThePivotsAfterLoading)
{
    const std::vector<BoneSpec> bones = FiveBones();
    auto skeleton = ReadBoneText(BoneFile(bones));
    ASSERT_EQ(skeleton->GetBoneCount(), 5);
    EXPECT_EQ(skeleton->name, "five");
    // No UpdatePose comes before this loop: reading a bone file must leave the skeleton already
    // posed.
    for (int i = 0; i < 5; ++i) {
        const Matrix4 expected = Pivot(bones[i]);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(skeleton->GetBone(i)->worldMatrix.m[k], expected.m[k], 1e-4f) << bones[i].name << " " << k;
    }
    EXPECT_EQ(skeleton->GetBone(2)->GetParent(), skeleton->GetBone(1));
    EXPECT_EQ(skeleton->GetBone(1)->GetChildCount(), 3);
    // The root has no parent to be measured from, so its position is kept as the skeleton's root
    // offset.
    ExpectNear(skeleton->rootOffset, Vector3(5, -3, 40));
    // Posing again from the derived orientations and offsets gives the same matrices.
    skeleton->UpdatePose(true, true);
    for (int i = 0; i < 5; ++i)
        ExpectNear(WorldPosition(*skeleton, i), bones[i].position);
}

TEST(CAnimSkeleton, ScaleInAPivotIsLeftOutOfTheOrientation)
{
    std::vector<BoneSpec> bones = FiveBones();
    std::string text = BoneFile(bones);
    // The spine's pivot scaled by 3: its rotation and position stay what they were.
    Matrix4 scaled = Pivot(bones[1]);
    // These nine entries are the rotation part; 12 to 14 hold the position and must stay unscaled.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        scaled.m[k] *= 3.0f;
    BoneSpec* spine = &bones[1];
    const Matrix4 plain = Pivot(*spine);
    std::string plainRows, scaledRows;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Formatted exactly as in BoneFile, or the search below would not find the spine's
            // numbers.
            plainRows += " " + std::to_string(plain.m[4 * c + r]);
            scaledRows += " " + std::to_string(scaled.m[4 * c + r]);
        }
    const size_t at = text.find(plainRows);
    // Replacing at npos would throw, so the test stops here if the text was not found.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, plainRows.size(), scaledRows);
    auto skeleton = ReadBoneText(text);
    const Quaternion& q = skeleton->GetBone(1)->orientation;
    // q and -q are the same rotation, and the reader may derive either. The signs of w are matched
    // before comparing; with w near 0.707 the sign is clear.
    const float sign = q.w * spine->rotation.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x * sign, spine->rotation.x, 1e-4f);
    EXPECT_NEAR(q.w * sign, spine->rotation.w, 1e-4f);
    // The arms and the head hang below the scaled spine, so this also shows that its scale does
    // not spread to the children.
    for (int i = 0; i < 5; ++i)
        ExpectNear(WorldPosition(*skeleton, i), bones[i].position);
}

TEST(CAnimSkeleton, ScaleAndPositionPlaceTheWholeSkeleton)
{
    auto skeleton = ReadBoneText(BoneFile(FiveBones()));
    std::vector<Vector3> rest;
    for (int i = 0; i < 5; ++i)
        rest.push_back(WorldPosition(*skeleton, i));
    skeleton->scale = 2.0f;
    skeleton->UpdatePose(true, true);
    // The root is taken from the scaled pose, so only distances from it are compared: the spine,
    // 20 above the root at rest, must now be 40 above it.
    const Vector3 root = WorldPosition(*skeleton, 0);
    for (int i = 1; i < 5; ++i) {
        const Vector3 p = WorldPosition(*skeleton, i);
        ExpectNear(Vector3(p.x - root.x, p.y - root.y, p.z - root.z),
                   Vector3(2 * (rest[i].x - rest[0].x), 2 * (rest[i].y - rest[0].y), 2 * (rest[i].z - rest[0].z)));
    }
    // Without the scale step the scale is left out.
    skeleton->UpdatePose(true, false);
    for (int i = 0; i < 5; ++i)
        ExpectNear(WorldPosition(*skeleton, i), rest[i]);
    // The scale goes back to 1 so that only the shift by the position shows.
    skeleton->scale = 1.0f;
    skeleton->position.Set(100, 0, 0);
    skeleton->UpdatePose(true, true);
    for (int i = 0; i < 5; ++i)
        ExpectNear(WorldPosition(*skeleton, i), Vector3(rest[i].x + 100, rest[i].y, rest[i].z));
}

TEST(CAnimSkeleton, SetAngleTurnsClockwiseSeenFromAbove)
{
    auto skeleton = SkeletonFromJoints(ChainJoints(2, 10.0f));
    const float pi = 3.14159265f;
    skeleton->SetAngle(pi / 2);
    EXPECT_NEAR(skeleton->orientation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(skeleton->orientation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(skeleton->orientation.z, std::sin(pi / 4), 1e-6f);
    EXPECT_NEAR(skeleton->orientation.w, std::cos(pi / 4), 1e-6f);
    skeleton->UpdatePose(true, true);
    // The bone rests at (0, 10, 0). Although the quaternion is a plain positive half angle about
    // z, posing uses the transposed matrix, whose y column for a quarter turn is (1, 0, 0), so +y
    // swings to +x.
    ExpectNear(WorldPosition(*skeleton, 1), Vector3(10, 0, 0));
    // A heading turns the other way round.
    skeleton->SetAngle(0.0f);
    // The heading is a field of its own beside the orientation, so the angle is zeroed first to
    // see it alone.
    skeleton->heading = pi / 2;
    skeleton->UpdatePose(true, true);
    ExpectNear(WorldPosition(*skeleton, 1), Vector3(-10, 0, 0));
}

TEST(CAnimSkeleton, UpdateBoneTouchesOnlyTheBranchAndGetBonePositionCanSkipIt)
{
    auto skeleton = SkeletonFromJoints(ChainJoints(4, 10.0f));
    // Setting the orientation leaves the world matrices as they are, so bone 3 is still found at
    // its old place below.
    skeleton->GetBone(1)->orientation = Quaternion(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    Vector3 stale;
    skeleton->GetBonePosition(3, stale, false);
    ExpectNear(stale, Vector3(0, 30, 0));
    Vector3 fresh;
    skeleton->GetBonePosition(2, fresh, true);
    // Bone 1 stays at (0, 10, 0), and its quarter turn swings the 10 units to bone 2 from +y to
    // +x.
    ExpectNear(fresh, Vector3(10, 10, 0));
    ExpectNear(WorldPosition(*skeleton, 3), Vector3(0, 30, 0));   // below the bone: untouched
    Vector3 model;
    skeleton->GetBoneModelPosition(2, model, false);
    // The skeleton has no shift, turn or scale of its own here, so model and world position agree.
    ExpectNear(model, Vector3(10, 10, 0));
}

TEST(CAnimSkeleton, TheFirstOfTwoEqualNamesIsTheParentAndIsFound)
{
    const std::string text =
        "SKELETON \"twins\"\n"
        "BONE a PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE a\n"
        "BONE a PIVOT 1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1 PARENT a END_OF_BONE a\n"
        "BONE b PIVOT 1 0 0 0 0 1 0 7 0 0 1 0 0 0 0 1 PARENT a END_OF_BONE b\n"
        "BONE lost PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 PARENT nobody END_OF_BONE lost\n"
        "END_OF_SKELETON\n";
    auto skeleton = ReadBoneText(text);
    // Names are compared with case, and the first match wins: the second "a" can only be reached
    // by its index.
    EXPECT_EQ(skeleton->FindBone("a"), 0);
    EXPECT_EQ(skeleton->FindBone("A"), -1);
    EXPECT_EQ(skeleton->GetBone(1)->GetParent(), skeleton->GetBone(0));
    EXPECT_EQ(skeleton->GetBone(2)->GetParent(), skeleton->GetBone(0));
    // An unknown parent name makes the bone a root, but the name stays readable on it.
    EXPECT_EQ(skeleton->GetBone(3)->GetParent(), nullptr);
    EXPECT_EQ(skeleton->GetBone(3)->GetParentName(), "nobody");
}

TEST(CAnimSkeleton, AParentClosingALoopIsRefusedAndLogged)
{
    velktest::CollectedLog log;
    const std::string text =
        "SKELETON \"loops\"\n"
        "BONE self PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 PARENT self END_OF_BONE self\n"
        "BONE A PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 PARENT B END_OF_BONE A\n"
        "BONE B PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 PARENT A END_OF_BONE B\n"
        "END_OF_SKELETON\n";
    auto skeleton = ReadBoneText(text);
    EXPECT_EQ(skeleton->GetBone(0)->GetParent(), nullptr);
    // Links are made in file order: A gets B while B has no parent yet, and then B asking for A
    // would close the loop and is refused.
    EXPECT_EQ(skeleton->GetBone(1)->GetParent(), skeleton->GetBone(2));
    EXPECT_EQ(skeleton->GetBone(2)->GetParent(), nullptr);
    // One refusal for the bone naming itself and one for B.
    EXPECT_EQ(log.Count("kept as a root"), 2);
    skeleton->UpdatePose(true, true);   // no endless walk
}

TEST(CAnimSkeleton, JointFileReadsOrientationsWFirstAndOffsets)
{
    // The rotation is optional, as c2 shows, and CHILD_JOINTS states the number of joints up to
    // CHILD_JOINTS_END.
    auto skeleton = SkeletonFromJoints(
        "SKELETON NAME \"j\" JOINTS JOINT NAME r ROTATION 1 0 0 0 TRANSLATION 1 2 3\n"
        " CHILD_JOINTS 2\n"
        "  JOINT NAME c1 ROTATION 0 0 0 1 TRANSLATION 0 5 0 JOINT_END\n"
        "  JOINT NAME c2 TRANSLATION 0 0 5 JOINT_END\n"
        " CHILD_JOINTS_END JOINT_END JOINTS_END SKELETON_END");
    ASSERT_EQ(skeleton->GetBoneCount(), 3);
    const Quaternion& q = skeleton->GetBone(0)->orientation;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    const Quaternion& z = skeleton->GetBone(1)->orientation;
    // The file order is w, x, y, z: 0 0 0 1 sets z, a half turn about z, whereas 1 0 0 0 is the
    // identity of the root.
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(z.w, 0.0f);
    EXPECT_EQ(skeleton->GetBone(2)->GetParent(), skeleton->GetBone(0));
    ExpectNear(WorldPosition(*skeleton, 0), Vector3(0, 0, 0));   // the root offset is not applied
}

TEST(CAnimSkeleton, BrokenFilesLeaveNoBones)
{
    // Besides misplaced or missing keywords, the list has child counts that cannot be right: -1,
    // and two billion with a single joint following. Both have to end as a failed read.
    const char* const cases[] = {
        // END_OF_JOINT does not close a joint.
        "SKELETON JOINTS JOINT NAME a END_OF_JOINT JOINTS_END SKELETON_END",
        "JOINTS JOINT NAME a JOINT_END JOINTS_END SKELETON_END",
        "SKELETON JOINTS JOINT NAME a JOINT_END SKELETON_END",
        "SKELETON JOINTS JOINT NAME a CHILD_JOINTS -1 CHILD_JOINTS_END JOINT_END JOINTS_END SKELETON_END",
        "SKELETON JOINTS JOINT NAME a CHILD_JOINTS 2000000000 JOINT JOINT_END",
        "SKELETON JOINTS JOINT NAME a CHILD_JOINTS 1 JOINT NAME b JOINT_END JOINT_END JOINTS_END SKELETON_END",
        "SKELETON JOINTS JOINT NAME a",
        "SKELETON NAME x UNKNOWN",
    };
    for (const char* text : cases) {
        CAnimSkeleton skeleton;
        TextLoader loader(text);
        EXPECT_EQ(skeleton.ReadJoints(&loader), -1) << text;
        // Several texts fail after a complete joint, so bones already made must be dropped again.
        EXPECT_EQ(skeleton.GetBoneCount(), 0) << text;
    }
    // A bone left open, an unknown word inside a bone, a joint keyword after a finished bone, and
    // a text that ends at the keyword.
    const char* const boneCases[] = {
        "SKELETON \"s\" BONE a PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_SKELETON",
        "SKELETON \"s\" BONE a NORM 1 END_OF_BONE a END_OF_SKELETON",
        "SKELETON \"s\" BONE a END_OF_BONE a JOINTS",
        "SKELETON \"s\" BONE",
    };
    for (const char* text : boneCases) {
        CAnimSkeleton skeleton;
        TextLoader loader(text);
        EXPECT_EQ(skeleton.ReadBones(&loader), -1) << text;
        EXPECT_EQ(skeleton.GetBoneCount(), 0) << text;
    }
}

TEST(CAnimSkeleton, JointNestingDeeperThanTheLimitFails)
{
    // The keywords are balanced and the child counts correct, so the depth alone makes the read
    // fail.
    std::string text = "SKELETON JOINTS ";
    const int depth = CAnimBone::MAX_JOINT_DEPTH + 10;
    for (int i = 0; i < depth; ++i)
        text += "JOINT CHILD_JOINTS 1 ";
    text += "JOINT JOINT_END";
    for (int i = 0; i < depth; ++i)
        text += " CHILD_JOINTS_END JOINT_END";
    text += " JOINTS_END SKELETON_END";
    CAnimSkeleton skeleton;
    TextLoader loader(text.c_str());
    EXPECT_EQ(skeleton.ReadJoints(&loader), -1);
    EXPECT_EQ(skeleton.GetBoneCount(), 0);
}

TEST(CAnimSkeleton, CopyIsDeepAndKeepsItsOwnOrientation)
{
    auto source = ReadBoneText(BoneFile(FiveBones()));
    // A half turn has w = 0 and so differs clearly from the identity with w = 1 that the copy must
    // keep, while the scale and the name are taken over.
    source->orientation = Quaternion(0, 0, 1, 0);
    source->scale = 3.0f;
    CAnimSkeleton copy;
    copy.CopyFrom(*source);
    ASSERT_EQ(copy.GetBoneCount(), 5);
    EXPECT_EQ(copy.orientation.w, 1.0f);
    EXPECT_EQ(copy.scale, 3.0f);
    EXPECT_EQ(copy.name, "five");
    for (int i = 0; i < 5; ++i) {
        const CAnimBone* bone = copy.GetBone(i);
        EXPECT_NE(bone, source->GetBone(i));
        // The copied bones have to point back to their new skeleton, or they would refer to the
        // source after it is gone.
        EXPECT_EQ(bone->GetSkeleton(), &copy);
        // Bones are paired by name, so the copy is free to hold them in another order.
        const int original = source->FindBone(bone->name.c_str());
        ASSERT_GE(original, 0);
        EXPECT_EQ(bone->offset.x, source->GetBone(original)->offset.x);
    }
    // With the source destroyed, a pointer still shared with it would be used after its release
    // during this update.
    source.reset();
    copy.UpdatePose(true, true);
}

TEST(CAnimBone, ChildrenGrowPastTheirRoomAndRemoveOnlyTheirOwn)
{
    CAnimSkeleton skeleton;
    CAnimBone* parent = new CAnimBone(&skeleton);
    // Room for one child only, so adding the second has to enlarge the list without losing the
    // first.
    parent->AllocChildren(1);
    CAnimBone* a = new CAnimBone(&skeleton);
    CAnimBone* b = new CAnimBone(&skeleton);
    parent->AddChild(a);
    parent->AddChild(b);
    EXPECT_EQ(parent->GetChildCount(), 2);
    EXPECT_EQ(b->GetParent(), parent);
    CAnimBone stranger;
    parent->RemoveChild(&stranger);
    EXPECT_EQ(parent->GetChildCount(), 2);
    parent->RemoveChild(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    // The list closes up after a removal: b moves from index 1 to 0.
    EXPECT_EQ(parent->GetChild(0), b);
}

// The bind pose places each bone in its parent's frame from the translation column of the world
// matrices: unturned bones take the plain differences; under a turned parent the offset, turned by
// the parent's orientation, gives the difference back.
TEST(CAnimBone, TheBindPoseOffsetsComeFromTheTranslationColumn)
{
    CAnimSkeleton skeleton;
    CAnimBone* root = new CAnimBone(&skeleton);
    // A bone constructed from another bone becomes its child, which is how the call on the root
    // reaches all three.
    CAnimBone* child = new CAnimBone(root);
    CAnimBone* tip = new CAnimBone(child);
    root->worldMatrix.MakeTranslation(10.0f, 0.0f, 0.0f);
    child->worldMatrix.MakeTranslation(10.0f, 5.0f, 0.0f);
    tip->worldMatrix.MakeTranslation(13.0f, 5.0f, 2.0f);
    // The frame the root is measured in: no turn, at the origin. Its offset is therefore its plain
    // world position.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    root->ComputeBindPose(identity, origin);
    // For the tip, (13, 5, 2) - (10, 5, 0) = (3, 0, 2).
    const std::pair<const CAnimBone*, Vector3> expected[] = {
        {root, {10, 0, 0}}, {child, {0, 5, 0}}, {tip, {3, 0, 2}}};
    for (const auto& [bone, offset] : expected) {
        EXPECT_NEAR(bone->offset.x, offset.x, 1e-5f);
        EXPECT_NEAR(bone->offset.y, offset.y, 1e-5f);
        EXPECT_NEAR(bone->offset.z, offset.z, 1e-5f);
    }

    // The root turned a quarter about z.
    const float h = std::sqrt(0.5f);
    root->worldMatrix.SetIdentity();
    Quaternion(0.0f, 0.0f, h, h).ToMatrix4(root->worldMatrix);
    root->worldMatrix.SetTranslation(10.0f, 0.0f, 0.0f);
    // The child's matrix is unchanged, so the world difference is still (0, 5, 0); only the frame
    // it is expressed in has turned.
    root->ComputeBindPose(identity, origin);
    Matrix4 turn;
    QuaternionToMatrix(root->orientation, turn);
    const Vector3& o = child->offset;
    for (int r = 0; r < 3; ++r) {
        // Row r of the matrix times the offset: the entries of a row lie four apart.
        const float back = turn.m[r] * o.x + turn.m[4 + r] * o.y + turn.m[8 + r] * o.z;
        EXPECT_NEAR(back, child->worldMatrix.m[12 + r] - root->worldMatrix.m[12 + r], 1e-4f) << r;
    }
    // The quarter turn moves the length of 5 to another axis; the sum of sizes accepts either
    // sign.
    EXPECT_NEAR(std::fabs(o.x) + std::fabs(o.y), 5.0f, 1e-4f);
    EXPECT_NEAR(o.z, 0.0f, 1e-5f);
}

TEST(CAnimBone, QuaternionToMatrixIsTheTransposeOfTheEngineOne)
{
    // These are 1, 2, 3 and 4 divided by the root of 30: a unit quaternion with four different
    // parts, so a swapped or negated part shows up.
    const Quaternion q(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f);
    Matrix4 ours, engine;
    QuaternionToMatrix(q, ours);
    q.ToMatrix4(engine);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(ours.m[4 * c + r], engine.m[4 * r + c], 1e-6f);
    // Pins the sign itself, since two matrices can be transposes of each other with either one
    // turning the wrong way.
    EXPECT_NEAR(ours.m[1], 2 * q.x * q.y - 2 * q.z * q.w, 1e-6f);
    // MatrixToQuaternion takes nine doubles without the fourth row, so the columns are packed
    // three apart instead of four.
    double r[9];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            r[3 * c + k] = ours.m[4 * c + k];
    const Quaternion back = MatrixToQuaternion(r);
    const float sign = back.w * q.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x * sign, q.x, 1e-5f);
    EXPECT_NEAR(back.y * sign, q.y, 1e-5f);
    EXPECT_NEAR(back.z * sign, q.z, 1e-5f);
    EXPECT_NEAR(back.w * sign, q.w, 1e-5f);
}
