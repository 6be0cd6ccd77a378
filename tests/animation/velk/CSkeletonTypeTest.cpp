/*
 * Skeleton types are read from text in scratch worlds, and what the reader builds from them is
 * checked: masks, clip cache, engine skeleton, humanoid step measurements and import corrections.
 * Other tests work on the class registry, the averaging of joint twists, the preload of the basic
 * types and the references a skin holds. A type comes from a load or lookup in the type manager
 * and goes back through Release. The engine skeleton manager is reached through a static pointer
 * on the type class, so it has to be set before a load and must stay alive until the types are
 * gone.
 */
#include "animation/velk/skeleton/CSkeletonType.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkin.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/ModelManager.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "tests/animation/velk/AnimTreeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using velktest::AnimWorld;
using velktest::CollectedLog;

namespace {

// The mask is given by name alone, without bones or weights, so the weight of 1 the first test
// finds on the spine does not come from this text.
const char* const PLAIN_TYPE =
    "SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\" MASKS MASK \"UpperBodyMask\" END_OF_MASKS\n"
    "END_OF_SKELETON_TYPE\n";

// Walk and Stand play the same clip with the same LEG value, so a difference in their measured
// steps comes from the FLAG. Run adds a STEP_DIRECTION of 90 to exercise the turning of the
// offsets.
const char* const HUMANOID_TYPE =
    "HUMANOID_SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES\n"
    "HUMANOID_ANIM_TYPE NAME \"Walk\" FLAG \"WALK\" ANIMS\n"
    "  HUMANOID_ANIM_INFO NAME \"walk\" PARAM \"LEG\" 0 END_OF_HUMANOID_ANIM_INFO\n"
    "END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\n"
    "HUMANOID_ANIM_TYPE NAME \"Run\" FLAG \"RUN\" ANIMS\n"
    "  HUMANOID_ANIM_INFO NAME \"run\" PARAM \"LEG\" 0 PARAM \"STEP_DIRECTION\" 90 END_OF_HUMANOID_ANIM_INFO\n"
    "END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\n"
    "HUMANOID_ANIM_TYPE NAME \"Stand\" FLAG \"STANCE\" ANIMS\n"
    "  HUMANOID_ANIM_INFO NAME \"walk\" PARAM \"LEG\" 0 END_OF_HUMANOID_ANIM_INFO\n"
    "END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\n"
    "END_OF_ANIM_TYPES END_OF_HUMANOID_SKELETON_TYPE\n";

} // namespace

TEST(SkeletonType, ReadsNameFolderMasksAndEngineSkeleton)
{
    AnimWorld world;
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", PLAIN_TYPE);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetAnimCache()->GetFolder(), "Tactical/Anims/ZUNWoman/");
    ASSERT_NE(type->FindMask("UpperBodyMask"), nullptr);
    // Mask names are matched with case, unlike the registry keys further down.
    EXPECT_EQ(type->FindMask("upperbodymask"), nullptr);
    const int spine = type->GetSkeleton()->FindBone("Bip01 Spine1");
    EXPECT_FLOAT_EQ(type->FindMask("UpperBodyMask")->GetWeight(spine), 1.0f);
    EXPECT_EQ(type->GetSkeleton()->GetBoneCount(), 10);
    EXPECT_EQ(type->GetWorkSkeleton()->GetBoneCount(), 10);
    ASSERT_NE(type->GetEngineSkeleton(), nullptr);
    EXPECT_EQ(type->GetEngineSkeleton()->GetBoneCount(), 10);
    EXPECT_EQ(world.skeletons.GetSkeletonCount(), 1);
    // Registry keys compare case-blind.
    CSkeletonType* same = world.system->GetSkeletonTypeManager()->GetSkeletonType("zunwoman/COMPUTED.txt", false);
    EXPECT_EQ(same, type);
    // The second lookup gave the same object with a reference of its own, so two releases are
    // needed: this one for the lookup, the next for the load.
    world.system->GetSkeletonTypeManager()->Release(same);
    world.system->GetSkeletonTypeManager()->Release(type);
    world.system.reset();
    // The engine skeleton went back to its manager with the type.
    EXPECT_EQ(world.skeletons.GetSkeletonCount(), 0);
}

TEST(SkeletonType, WithoutAnEngineSkeletonTheTypeIsDiscarded)
{
    AnimWorld world;
    CollectedLog log;
    // Cleared after the world is built and before the load, so the reader finds no manager to take
    // an engine skeleton from. The load then has to fail with a null type and a single log
    // message.
    CSkeletonType::SetEngineSkeletonManager(nullptr);
    EXPECT_EQ(world.Load("ZUNWoman/computed.txt", PLAIN_TYPE), nullptr);
    EXPECT_EQ(log.Count("no engine skeleton"), 1);
}

TEST(SkeletonType, TheCacheFindsClipsByNameAndLoadsOnlyAnimations)
{
    AnimWorld world;
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", PLAIN_TYPE);
    ASSERT_NE(type, nullptr);
    CAnimCache* cache = type->GetAnimCache();
    CFileAnimation* walk = cache->GetAnimation("walk", nullptr, true);
    ASSERT_NE(walk, nullptr);
    // Cached: no file is opened any more, whatever the load flag.
    world.data.Write("Tactical/Anims/ZUNWoman/walk", "broken");
    EXPECT_EQ(cache->GetAnimation("walk", nullptr, false), walk);
    EXPECT_EQ(cache->GetAnimation("walk", nullptr, true), walk);
    // Each successful lookup adds a reference, whether it read the file or hit the cache: one load
    // and two hits make 3.
    EXPECT_EQ(walk->refCount, 3);
    // Without the load flag a clip that is not yet cached gives null, although a file for it may
    // exist.
    EXPECT_EQ(cache->GetAnimation("run", nullptr, false), nullptr);
    EXPECT_EQ(cache->GetAnimation("sequence", nullptr, true), nullptr);
    // The two failed lookups left no entry behind, so walk is still the single clip in the cache.
    EXPECT_EQ(cache->GetCount(), 1);
    world.system->GetSkeletonTypeManager()->Release(type);
}

TEST(HumanoidSkeletonType, ClassRegistrationKeepsOneEntryPerName)
{
    AnimWorld world;
    const int before = CountSkeletonTypeClasses();
    // Registering a name that is already present must not add a second entry, and removing an
    // unknown name must change nothing; the count shows both.
    RegisterSkeletonTypeClass("HUMANOID_SKELETON_TYPE", nullptr);
    EXPECT_EQ(CountSkeletonTypeClasses(), before);
    UnregisterSkeletonTypeClass("NOT_REGISTERED");
    EXPECT_EQ(CountSkeletonTypeClasses(), before);
    UnregisterSkeletonTypeClass("HUMANOID_SKELETON_TYPE");
    EXPECT_EQ(FindSkeletonTypeClass("HUMANOID_SKELETON_TYPE"), nullptr);
    EXPECT_NE(FindSkeletonTypeClass("SKELETON_TYPE"), nullptr);   // the later entries stay
    // The registry is shared by the whole process, so the removed class has to be put back for the
    // tests that follow. SKELETON_TYPE is still registered here, and the unchanged count shows it
    // was not entered twice.
    RegisterStandardSkeletonTypeClasses();
    EXPECT_EQ(CountSkeletonTypeClasses(), before);
}

TEST(HumanoidSkeletonType, MeasuresStepsFromTheToes)
{
    AnimWorld world;
    CSkeletonType* read = world.Load("ZUNWoman/computed.txt", HUMANOID_TYPE);
    auto* type = dynamic_cast<CHumanoidSkeletonType*>(read);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetBoneIndex(CHumanoidSkeletonType::LEFT_TOE), 3);
    EXPECT_EQ(type->GetBoneIndex(CHumanoidSkeletonType::RIGHT_TOE), 1);
    EXPECT_EQ(type->GetBoneIndex(CHumanoidSkeletonType::RIGHT_FINGER), 9);
    EXPECT_EQ(type->GetBoneIndex(CHumanoidSkeletonType::LEFT_HAND), 7);
    // Prepare and then AfterLoad on every anim type must run before the values are read, because
    // the step parameters are not in the text but measured from the clips.
    type->Prepare();
    for (CAnimType* animType : type->GetAnimTypes())
        animType->AfterLoad();
    // Reads a parameter of the first clip. The unchecked cast holds because each type in the text
    // has exactly one HUMANOID_ANIM_INFO as its child.
    auto value = [](CAnimType* node, const char* name) {
        return static_cast<CAnimInfo*>(node->children[0])->params.GetFloat(FindAnimParam(name), false);
    };
    CAnimType* walk = type->FindAnimType("Walk");
    ASSERT_TRUE(walk->children[0]->loaded);
    EXPECT_NEAR(value(walk, "STEP_LENGTH"), -30.0f, 1e-3f);
    EXPECT_NEAR(value(walk, "STEP_WIDTH"), -20.0f, 1e-3f);
    EXPECT_NEAR(value(walk, "NEXT_STEP_LENGTH"), 40.0f, 1e-3f);
    EXPECT_NEAR(value(walk, "NEXT_STEP_WIDTH"), -20.0f, 1e-3f);
    // The flag tells a measured value from one given in the text.
    EXPECT_EQ(static_cast<CAnimInfo*>(walk->children[0])->params.GetFlag(FindAnimParam("STEP_LENGTH")),
              CAnimParamValues::DERIVED);
    // RUN: the end position turned by STEP_DIRECTION (90 degrees: (-20, 40) becomes (-40, -20)).
    CAnimType* run = type->FindAnimType("Run");
    EXPECT_NEAR(value(run, "NEXT_STEP_LENGTH"), -20.0f, 1e-3f);
    EXPECT_NEAR(value(run, "NEXT_STEP_WIDTH"), -40.0f, 1e-3f);
    EXPECT_NEAR(value(run, "STEP_LENGTH"), 20.0f, 1e-3f);
    // STANCE: the start offset for both steps, never turned.
    CAnimType* stand = type->FindAnimType("Stand");
    EXPECT_NEAR(value(stand, "STEP_LENGTH"), -30.0f, 1e-3f);
    EXPECT_NEAR(value(stand, "NEXT_STEP_LENGTH"), -30.0f, 1e-3f);
    EXPECT_NEAR(value(stand, "NEXT_STEP_WIDTH"), -20.0f, 1e-3f);
    // Written back as HUMANOID blocks.
    const std::string written = velktest::WrittenText([&](MDSOutStream* out) { EXPECT_EQ(type->Write(out), 0); });
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the keyword.
    EXPECT_EQ(written.rfind("HUMANOID_SKELETON_TYPE", 0), 0u);
    EXPECT_NE(written.find("END_OF_HUMANOID_ANIM_INFO"), std::string::npos);
    // Measured values are written out as well, although the source text did not contain them.
    EXPECT_NE(written.find("\"NEXT_STEP_LENGTH\" 40"), std::string::npos);
    CSkeletonType* base = type;
    world.system->GetSkeletonTypeManager()->Release(base);
}

TEST(HumanoidSkeletonType, ImportCorrectionsStandOnTheToe)
{
    AnimWorld world;
    CSkeletonType* read = world.Load("ZUNWoman/computed.txt", HUMANOID_TYPE);
    ASSERT_NE(read, nullptr);
    const int frames = 2, bones = read->GetSkeleton()->GetBoneCount();
    // Laid out bone by bone: the entry is bone * frames + frame. With 2 frames, bone 1 in frame 1
    // is entry 3. Bones not set below stay at the origin.
    std::vector<Matrix4> matrices(static_cast<size_t>(frames * bones), MATRIX4_IDENTITY);
    matrices[1 * frames + 0].MakeTranslation(5, 7, 0);    // right toe, frame 0
    matrices[1 * frames + 1].MakeTranslation(9, 7, 3);    // right toe, frame 1

    CHumanoidAnimType walk(read, nullptr);
    walk.flags.kinds[MK_WALK] = 1;
    walk.lowerBounds.SetInt(FindAnimParam("LEG"), 0, CAnimParamValues::RANGE_BOUND, false);
    Matrix4 correction = MATRIX4_IDENTITY;
    walk.GetImportCorrection("w", *read->GetSkeleton(), frames, matrices, correction);
    Vector3 toe;
    correction.TransformPoint(Vector3(5, 7, 0), toe);
    EXPECT_NEAR(toe.x, 0.0f, 1e-4f);
    EXPECT_NEAR(toe.y, 0.0f, 1e-4f);
    Vector3 ahead;
    correction.TransformPoint(Vector3(5, 8, 0), ahead);
    // The point lies one unit beyond the toe in y: less the toe (5, 7) it is (0, 1), and half a
    // turn about z makes that (0, -1).
    EXPECT_NEAR(ahead.y, -1.0f, 1e-4f);    // turned by half a turn

    CHumanoidAnimType climb(read, nullptr);
    climb.name = "Climb/jump-pullup";
    climb.flags.kinds[MK_CLIMB] = 1;
    // Each case starts from identity again, so its result holds nothing of the case before.
    correction = MATRIX4_IDENTITY;
    climb.GetImportCorrection("c", *read->GetSkeleton(), frames, matrices, correction);
    Vector3 lowered;
    correction.TransformPoint(Vector3(0, 0, 0), lowered);
    EXPECT_NEAR(lowered.z, -346.0f, 1e-3f);

    // STANCE moves every bone of every frame by its frame's toe.
    CHumanoidAnimType stance(read, nullptr);
    stance.flags.kinds[MK_STANCE] = 1;
    correction = MATRIX4_IDENTITY;
    // This call rewrites the matrices in place, where the cases above put their result in the
    // correction. The walk case reads the toe at (5, 7) and therefore has to run before it.
    stance.GetImportCorrection("s", *read->GetSkeleton(), frames, matrices, correction);
    EXPECT_NEAR(matrices[1 * frames + 1].m[12], 0.0f, 1e-4f);
    // Bone 0 stood at the origin, so taking off the toe's (9, 7, 3) in frame 1 leaves x at -9 and
    // z at -3, while the toe itself comes to x 0.
    EXPECT_NEAR(matrices[0 * frames + 1].m[12], -9.0f, 1e-4f);
    EXPECT_NEAR(matrices[0 * frames + 1].m[14], -3.0f, 1e-4f);

    // Without the toe bone the toe corrections are left out; the turn stays.
    CHumanoidAnimType orphan(nullptr, nullptr);
    orphan.flags.kinds[MK_WALK] = 1;
    correction = MATRIX4_IDENTITY;
    orphan.GetImportCorrection("o", *read->GetSkeleton(), frames, matrices, correction);
    EXPECT_NEAR(correction.m[0], -1.0f, 1e-4f);
    EXPECT_NEAR(correction.m[12], 0.0f, 1e-6f);
    world.system->GetSkeletonTypeManager()->Release(read);
}

TEST(HumanoidSkeletonType, TwistsAverageAcrossTheHalfTurn)
{
    CFrame a, b;
    a.Resize(2, false);
    b.Resize(2, false);
    for (int i = 0; i < 2; ++i) {
        a.Joint(i).jointIndex = i;
        b.Joint(i).jointIndex = i;
    }
    // The twist from a to b of joint 0 is 3.0, of joint 1 -3.0 (GetTwistZ's sign).
    b.Joint(0).rotation = velktest::AboutZ(-3.0f);
    b.Joint(1).rotation = velktest::AboutZ(3.0f);
    CJointTwistSet set;
    // An empty set gives 0 instead of dividing by a count of zero.
    EXPECT_EQ(set.GetAverageAngle(), 0.0f);
    // A negative index stands for a joint that was not found and is skipped, which is why the
    // count is 2 after three calls.
    set.AddJoint(-1);
    set.AddJoint(0);
    set.AddJoint(1);
    EXPECT_EQ(set.GetCount(), 2);
    set.SetFrameA(&a);
    set.SetFrameB(&b);
    // A plain mean of 3.0 and -3.0 would be 0, the opposite direction. Taken across the half turn,
    // -3.0 is the same angle as 3.283, and the mean of 3.0 and 3.283 is 3.1416.
    EXPECT_NEAR(set.GetAverageAngle(), 3.14159f, 2e-3f);
    // The deviations keep their sign: about -0.1416 and +0.1416 cancel to 0, where a mean of
    // absolute values would give 0.1416.
    EXPECT_NEAR(set.GetAverageDeviation(), 0.0f, 1e-4f);
}

TEST(BasicAnimSystem, PreloadKeepsEveryTypeButTheMissingOne)
{
    velktest::ScratchData data;
    SkeletonManager skeletons;
    CSkeletonType::SetEngineSkeletonManager(&skeletons);
    CBasicAnimSystem::SetProgressSink(nullptr);
    data.Write("Tactical/Anims/AnimParams.txt", velktest::TREE_PARAMS);
    // The order matters: a folder's position here is its index in the types array checked below.
    // HeadWoman, at index 4, gets no files, so that slot must stay null without stopping the ones
    // after it.
    const char* folders[] = {"ZUNHumanoid", "ZUNWoman", "Cyborg", "HeadMan", "HeadWoman", "HeadCyborg", "HeadPsionic"};
    for (const char* folder : folders) {
        if (std::string(folder) == "HeadWoman")
            continue;
        data.Write(std::string("Tactical/Anims/") + folder + "/bip01.vrl", velktest::HumanoidBoneFile());
        data.Write(std::string("Tactical/Anims/") + folder + "/computed.txt",
                   std::string("HUMANOID_SKELETON_TYPE NAME \"") + folder +
                       "\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES END_OF_ANIM_TYPES END_OF_HUMANOID_SKELETON_TYPE");
    }
    CBasicAnimSystem::Create(false);
    const SHumanoidSkeletonTypes* types = CBasicAnimSystem::Instance->GetSkeletonTypes();
    for (int i = 0; i < 7; ++i) {
        if (i == 4) {
            EXPECT_EQ(types->types[i], nullptr);
        } else {
            ASSERT_NE(types->types[i], nullptr) << i;
            EXPECT_EQ(types->types[i]->GetName(), folders[i]);
            EXPECT_TRUE(types->types[i]->IsPrepared());
            EXPECT_NE(dynamic_cast<CHumanoidSkeletonType*>(types->types[i]), nullptr);
        }
    }
    // The system goes first, so its types can hand their engine skeletons back. The static pointer
    // is cleared next, since it would otherwise outlive the local manager it points to.
    CBasicAnimSystem::Destroy();
    CSkeletonType::SetEngineSkeletonManager(nullptr);
    EXPECT_EQ(skeletons.GetSkeletonCount(), 0);
}

TEST(CSkin, ReleasesItsModelsAndReportsItself)
{
    velktest::ScratchData data;
    data.Write("dummy.mdl", "DUMMY_MODEL \"d\" END_OF_MODEL");
    ModelManager models(nullptr, nullptr, nullptr, 1.0f);
    BasicModelBase* shared = models.Load("dummy.mdl", true);
    ASSERT_NE(shared, nullptr);
    const int before = shared->GetRefCount();
    {
        CSkin skin(nullptr, &models);
        skin.models.push_back(models.Load("dummy.mdl", true));
        skin.first = models.Load("dummy.mdl", true);
        // Entered without a Load, so this list adds no reference. The two loads above account for
        // before + 2, and ReleaseModels must give back exactly those two while merely emptying
        // this list.
        skin.otherModels.push_back(shared);
        EXPECT_EQ(shared->GetRefCount(), before + 2);
        skin.BindToSkeleton(nullptr);
        MemoryUsageReport report;
        skin.ReportMemory(report);
        ASSERT_NE(report.Find("Velk::CSkin"), nullptr);
        EXPECT_EQ(report.Find("Velk::CSkin")->bytes, 48u);
        skin.ReleaseModels();
        EXPECT_TRUE(skin.models.empty());
        EXPECT_TRUE(skin.otherModels.empty());
        EXPECT_EQ(skin.first, nullptr);
        EXPECT_EQ(shared->GetRefCount(), before);
        // Refilled after the release so that the destructor has a reference to give back at the
        // end of the block.
        skin.models.push_back(models.Load("dummy.mdl", true));
    }
    // The destructor released the last one.
    EXPECT_EQ(shared->GetRefCount(), before);
    // Gives back the test's own reference from the first load, which kept the model valid for the
    // count checks after the skin was gone.
    models.ReleaseModel(shared, true);
}
