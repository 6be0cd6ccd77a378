/*
 * Creates the global animation system from small scratch files and checks what it loads,
 * publishes, reports and releases. The fixture writes the files and installs the callbacks first,
 * because Create reads both, and each test then calls Create itself. The system lives in static
 * Instance pointers and the callbacks record into globals, so SetUp resets the records and
 * TearDown destroys the system. The final tests use a type registry, the class table and a failing
 * start without the fixture.
 */
#include "animation/velk/playback/CAnimSystem.h"

#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using velktest::ScratchData;
using velktest::TestSkeletonType;

namespace {

// The published twelve in a different order, with IDLE_TYPE left out and two others between.
const char* const PARAMS_WITHOUT_IDLE =
    "ANIM_PARAMS\n"
    "ANIM_PARAM NAME \"STANCE\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_TYPE\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LEG\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_MODE\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_DIRECTION\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_HEIGHT\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"DAMAGE\" TYPE INT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"ARMOR\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LADDER_DIRECTION\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"HIT_HEIGHT\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LOCATION\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"TARGET_HEIGHT\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"TYPE\" END_OF_ANIM_PARAM\n"
    "END_OF_ANIM_PARAMS\n";

// Rows with the position in the fourth column: the tip lies 10 above the root along y.
const char* const TWO_BONES =
    "SKELETON \"two\"\n"
    "BONE root PIVOT 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 END_OF_BONE root\n"
    "BONE tip PIVOT 1 0 0 0  0 1 0 10  0 0 1 0  0 0 0 1 PARENT root END_OF_BONE tip\n"
    "END_OF_SKELETON\n";

// The sink is a plain function pointer without a context argument, so its calls are recorded in a
// global. The key is copied into a string and need not outlive the call.
std::vector<std::tuple<int, int, std::string>> g_progress;
void RecordProgress(int step, int count, const char* key)
{
    g_progress.emplace_back(step, count, key);
}

int g_physicsMade = 0;
int g_physicsDestroyed = 0;
int g_scenesSet = 0;
// The system only passes the physics pointer around in these tests, so an int can stand behind it.
// DestroyPhysics has to cast back to int before deleting, to match this new.
CAnimPhysSystem* MakePhysics()
{
    ++g_physicsMade;
    return reinterpret_cast<CAnimPhysSystem*>(new int(0));
}
void DestroyPhysics(CAnimPhysSystem* physics)
{
    ++g_physicsDestroyed;
    delete reinterpret_cast<int*>(physics);
}
// Counts calls and leaves both pointers untouched, so tests may pass null or an unrelated address.
void SetScene(CAnimPhysSystem*, PhysicsScene*)
{
    ++g_scenesSet;
}

class AnimSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestSkeletonType::Register();
        g_progress.clear();
        g_physicsMade = g_physicsDestroyed = g_scenesSet = 0;
        CBasicAnimSystem::SetProgressSink(&RecordProgress);
        data.Write("Tactical/Anims/AnimParams.txt", PARAMS_WITHOUT_IDLE);
        // The first word of a type file picks the registered class that reads the rest. HeadMan
        // below names a class nobody registered and must fail to load.
        data.Write("Tactical/Anims/ZUNHumanoid/computed.txt",
                   "TEST_SKELETON_TYPE NAME ZUNHumanoid BONES two.txt END_OF_SKELETON_TYPE\n");
        data.Write("Tactical/Anims/ZUNHumanoid/two.txt", TWO_BONES);
        data.Write("Tactical/Anims/HeadMan/computed.txt", "UNREGISTERED_CLASS NAME HeadMan END_OF_SKELETON_TYPE\n");
        // Present on disk but not loaded by Create, so tests can tell a lookup from a load.
        data.Write("Tactical/Anims/Spare/computed.txt",
                   "TEST_SKELETON_TYPE NAME Spare BONES two.txt END_OF_SKELETON_TYPE\n");
        data.Write("Tactical/Anims/Spare/two.txt", TWO_BONES);
    }
    void TearDown() override
    {
        // Destroyed while the hooks are still set, so that a live physics object goes through its
        // own hook. Some tests have destroyed the system already, so a second call must do no
        // harm.
        CBasicAnimSystem::Destroy();
        CBasicAnimSystem::SetPhysicsHooks({});
        CBasicAnimSystem::SetProgressSink(nullptr);
    }

    ScratchData data;
};

} // namespace

TEST_F(AnimSystemTest, CreatingTwiceLeavesOneSystemAndDropsTheFirstPhysics)
{
    CBasicAnimSystem::SetPhysicsHooks({&MakePhysics, &DestroyPhysics, &SetScene});
    CBasicAnimSystem::Create(true);
    CBasicAnimSystem* first = CBasicAnimSystem::Instance;
    ASSERT_NE(first, nullptr);
    CBasicAnimSystem::Create(true);
    ASSERT_NE(CBasicAnimSystem::Instance, nullptr);
    EXPECT_EQ(g_physicsMade, 2);
    EXPECT_EQ(g_physicsDestroyed, 1);
    // The inner system is reachable by two routes, which must agree after the second Create as
    // well.
    EXPECT_EQ(CAnimSystem::Instance, CBasicAnimSystem::Instance->GetAnimSystem());
    EXPECT_EQ(CAnimSystem::Instance->GetPhysSystem(), CBasicAnimSystem::Instance->GetPhysSystem());
    CBasicAnimSystem::Instance->SetCollisionScene(nullptr);
    // A null scene is still passed on to the hook.
    EXPECT_EQ(g_scenesSet, 1);
    CBasicAnimSystem::Destroy();
    EXPECT_EQ(CBasicAnimSystem::Instance, nullptr);
    EXPECT_EQ(CAnimSystem::Instance, nullptr);
    EXPECT_EQ(g_physicsDestroyed, 2);
    // Destroying also empties the parameter list and sets the published indices back to -1, so no
    // index outlives its list.
    EXPECT_TRUE(GetAnimParams().empty());
    EXPECT_EQ(AnimParamIndex::STANCE, -1);
}

TEST_F(AnimSystemTest, WithoutPhysicsTheCollisionSceneIsLeftAlone)
{
    CBasicAnimSystem::SetPhysicsHooks({&MakePhysics, &DestroyPhysics, &SetScene});
    CBasicAnimSystem::Create(false);
    // The hooks are set, so it is the false argument that keeps physics from being made.
    EXPECT_EQ(g_physicsMade, 0);
    EXPECT_EQ(CAnimSystem::Instance->GetPhysSystem(), nullptr);
    // A scene that is not null shows that the missing physics, not a missing scene, stops the
    // call.
    CBasicAnimSystem::Instance->SetCollisionScene(reinterpret_cast<PhysicsScene*>(&g_scenesSet));
    EXPECT_EQ(g_scenesSet, 0);
}

TEST_F(AnimSystemTest, PublishesParameterIndicesAndMinusOneForAMissingName)
{
    CBasicAnimSystem::Create(true);
    EXPECT_EQ(AnimParamIndex::IDLE_TYPE, -1);
    // An index is the position in the file, counting names that are not published: LEG takes 2 and
    // HIT_HEIGHT 9, so WEAPON_MODE is 3 and LOCATION 10. The values are copied here, so the list
    // must be built after Create.
    const std::vector<std::pair<int, int>> expected = {
        {AnimParamIndex::STANCE, 0},       {AnimParamIndex::WEAPON_TYPE, 1},      {AnimParamIndex::WEAPON_MODE, 3},
        {AnimParamIndex::WEAPON_DIRECTION, 4}, {AnimParamIndex::WEAPON_HEIGHT, 5}, {AnimParamIndex::DAMAGE, 6},
        {AnimParamIndex::ARMOR, 7},        {AnimParamIndex::LADDER_DIRECTION, 8}, {AnimParamIndex::LOCATION, 10},
        {AnimParamIndex::TARGET_HEIGHT, 11}, {AnimParamIndex::TYPE, 12}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].first, expected[i].second) << i;
    EXPECT_FALSE(g_animLoadOnDemand);
    EXPECT_TRUE(g_persistPhysicsState);
}

TEST_F(AnimSystemTest, ReportsLoadingProgressWithTheKeysAsTheyStand)
{
    CBasicAnimSystem::Create(true);
    // The whole sequence is compared, so an extra, missing or reordered report fails as well.
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {0, 2, "ID_LOAD_LOADING_HUMANOID_SKELETONS"}, {1, 2, "ID_LOAD_LOADING_HUMANOID_SKELETONS"},
        {0, 4, "D_LOAD_LOADING_HUMANOID_HEADS"},     {1, 3, "D_LOAD_LOADING_HUMANOID_HEADS"}};
    EXPECT_EQ(g_progress, expected);
}

TEST_F(AnimSystemTest, KeepsTheLoadedTypesAndLeavesFailedOnesEmpty)
{
    CBasicAnimSystem::Create(true);
    const SHumanoidSkeletonTypes* types = CBasicAnimSystem::Instance->GetSkeletonTypes();
    ASSERT_NE(types->types[0], nullptr);
    EXPECT_EQ(types->types[0]->GetName(), "ZUNHumanoid");
    // The cast holds because the file names the test class; the type must have been prepared
    // exactly once.
    EXPECT_EQ(static_cast<TestSkeletonType*>(types->types[0])->prepared, 1);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(types->types[i], nullptr) << i;   // missing files, and an unregistered class
    EXPECT_EQ(types->types[0]->GetSkeleton()->GetBoneCount(), 2);
}

TEST_F(AnimSystemTest, FindsALoadedTypeByItsFileNameInAnyCaseWithOneMoreReference)
{
    CBasicAnimSystem::Create(true);
    CSkeletonTypeManager* registry = CAnimSystem::Instance->GetSkeletonTypeManager();
    CSkeletonType* man = CBasicAnimSystem::Instance->GetSkeletonTypes()->types[0];
    // Taken relative to the count so far, since Create already holds references of its own.
    const int before = man->refCount;
    EXPECT_EQ(registry->GetSkeletonType("zunhumanoid/COMPUTED.TXT", false), man);
    EXPECT_EQ(man->refCount, before + 1);
    // Not loaded, and load false: nothing is read although the file is there.
    const size_t count = registry->GetTypes().size();
    EXPECT_EQ(registry->GetSkeletonType("Spare/computed.txt", false), nullptr);
    EXPECT_EQ(registry->GetTypes().size(), count);
}

TEST_F(AnimSystemTest, BalancedReleasesNeverDeleteALoadedType)
{
    CBasicAnimSystem::Create(true);
    CSkeletonTypeManager* registry = CAnimSystem::Instance->GetSkeletonTypeManager();
    CSkeletonType* spare = registry->GetSkeletonType("Spare/computed.txt", true);
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->refCount, 2);   // the holder's and the registry's own
    // The count goes from 2 to 3 and back. Release takes the pointer by reference and clears it,
    // which guards against using a reference given up.
    CSkeletonType* again = registry->AddRef(spare);
    registry->Release(again);
    EXPECT_EQ(again, nullptr);
    // A second variable is released, so spare stays usable for the checks after it.
    CSkeletonType* held = spare;
    registry->Release(held);
    // The registry's own reference remains, so the type stays listed and is found again without
    // loading.
    EXPECT_EQ(spare->refCount, 1);
    EXPECT_EQ(registry->GetTypes().back(), spare);
    EXPECT_EQ(registry->GetSkeletonType("SPARE/computed.txt", false), spare);
    // A type that is not in the list is left alone, and so is the pointer.
    CSkeletonType* stranger = reinterpret_cast<CSkeletonType*>(&g_scenesSet);
    registry->Release(stranger);
    EXPECT_NE(stranger, nullptr);
    EXPECT_EQ(registry->AddRef(stranger), nullptr);
}

TEST(CSkeletonTypeManager, FolderGetsOneSlashUnlessEmpty)
{
    CSkeletonTypeManager registry(false);
    for (const char* folder : {"Tactical/Anims", "Tactical/Anims/"}) {
        registry.SetFolder(folder);
        EXPECT_EQ(registry.GetFolder(), "Tactical/Anims/");
    }
    // A closing backslash counts as a separator too, so no slash is added.
    registry.SetFolder("Tactical\\Anims\\");
    EXPECT_EQ(registry.GetFolder(), "Tactical\\Anims\\");
    // An added slash would turn relative file names into paths from the root.
    registry.SetFolder("");
    EXPECT_EQ(registry.GetFolder(), "");
}

TEST(CSkeletonTypeManager, ClassTableIgnoresASecondRegistrationOfAName)
{
    TestSkeletonType::Register();
    // If the null maker replaced the first entry, creating the class by name would call a null
    // pointer.
    RegisterSkeletonTypeClass("TEST_SKELETON_TYPE", nullptr);
    EXPECT_EQ(FindSkeletonTypeClass("TEST_SKELETON_TYPE"), &TestSkeletonType::Make);
    EXPECT_EQ(FindSkeletonTypeClass(nullptr), nullptr);
    EXPECT_EQ(CreateSkeletonTypeByClassName("NOT_A_CLASS"), nullptr);
}

TEST(CBasicAnimSystemDeathTest, AMissingParameterFileEndsTheProgram)
{
    // The block runs in a child process, so its exit does not end the test run. The scratch folder
    // is left empty, and that makes the parameter file missing.
    EXPECT_EXIT(
        {
            ScratchData data;
            olk::LogFacility facility(
                nullptr,
                [](uint32_t, const char* text, void*) {
                    // The expected message is matched against the child's stderr, so the log
                    // handler has to write there.
                    fputs(text, stderr);
                    return 0;
                },
                "test");
            CBasicAnimSystem::SetProgressSink(nullptr);
            CBasicAnimSystem::Create(true);
        },
        testing::ExitedWithCode(olk::ASSERT_EXIT_CODE), "Could not open file with anim params definitions\\.");
}
