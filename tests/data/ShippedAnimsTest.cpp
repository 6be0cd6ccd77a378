// The shipped animation and physics data, read from the game's pack as the game reads it: the
// parameter list and the preloaded types of the animation system, every folder of every type
// loaded from its packs alone, the step measurements against the generator's own source, the
// skeleton types and packs written back unchanged, and the ragdoll bodies.
#include "tests/data/ShippedPackTest.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/CPhysSystem.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "tests/libvorrel/render/GLTestScreen.h"
#include "tests/support/ScratchFolder.h"
#include "tools/animgen/AnimGen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads a whole file through the mounted file system. A file that cannot be opened gives the text
// "<missing>" instead of an empty string, so a comparison with real content fails and shows why. A
// negative length is treated as 0.
std::string ReadPacked(const std::string& path)
{
    const int handle = olk::g_vfs->Open(path.c_str(), olk::VFS_READ);
    if (handle < 0)
        return "<missing>";
    std::string bytes(size_t(std::max(olk::g_vfs->Length(handle), 0)), '\0');
    olk::g_vfs->Read(handle, bytes.data(), int(bytes.size()));
    olk::g_vfs->Close(handle);
    return bytes;
}

// Reads a whole file from the host disk. One that cannot be opened gives an empty string, since a
// failed stream is at its end from the start, so callers check for emptiness before comparing.
std::string ReadDisk(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ShippedAnims : public ShippedPackTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first; the skeleton manager and the progress sink are then in
        // place before a test body creates the animation system.
        ShippedPackTest::SetUp();
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        CBasicAnimSystem::SetProgressSink([](int, int, const char*) {});
    }
    void TearDown() override
    {
        // Undone in reverse: the animation system goes while the skeleton manager is still
        // registered, and the pointer is cleared before the member it refers to is destroyed.
        CBasicAnimSystem::Destroy();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        ShippedPackTest::TearDown();
    }
    // A type of the registry by its body's name, loaded on first use.
    CSkeletonType* TypeOf(const animgen::BodyDef& body)
    {
        // The registry's key is the path below "Tactical/Anims/", while the write-back test puts
        // that folder in front to read the same file from the pack. The lookup goes through
        // CAnimSystem::Instance, so the system has to be created first.
        const std::string key = body.name + "/computed.txt";
        return CAnimSystem::Instance->GetSkeletonTypeManager()->GetSkeletonType(key.c_str(), true);
    }

    SkeletonManager skeletons;
    // The generator's own definitions serve as the expected values throughout; the first of them
    // is the man used for the ragdoll fall.
    const std::vector<animgen::BodyDef> bodies = animgen::Bodies();
};

} // namespace

TEST_F(ShippedAnims, TheSystemStartsWithEveryParameterAndTheSevenTypes)
{
    CBasicAnimSystem::Create(true);
    ASSERT_NE(CBasicAnimSystem::Get(), nullptr);
    const int indices[] = {AnimParamIndex::WEAPON_TYPE, AnimParamIndex::WEAPON_MODE, AnimParamIndex::WEAPON_DIRECTION,
                           AnimParamIndex::WEAPON_HEIGHT, AnimParamIndex::DAMAGE, AnimParamIndex::ARMOR,
                           AnimParamIndex::IDLE_TYPE, AnimParamIndex::LADDER_DIRECTION, AnimParamIndex::STANCE,
                           AnimParamIndex::LOCATION, AnimParamIndex::TARGET_HEIGHT, AnimParamIndex::TYPE};
    for (int index : indices)
        EXPECT_GE(index, 0);
    // This goes by the generator's list, so a parameter it defines is looked up by name even when
    // it has no entry in the index array above.
    for (const animgen::ParamDef& param : animgen::Params())
        EXPECT_GE(FindAnimParam(param.name), 0) << param.name;
    const SHumanoidSkeletonTypes* types = CBasicAnimSystem::Get()->GetSkeletonTypes();
    // The order counts: entry i is compared with types[i], and the drawing test relies on types[0]
    // being the first of these.
    const char* names[7] = {"ZUNHumanoid", "ZUNWoman", "Cyborg", "HeadMan", "HeadWoman", "HeadCyborg", "HeadPsionic"};
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(types->types[i], nullptr) << names[i];
        EXPECT_EQ(types->types[i]->GetName(), names[i]);
    }
    // The streamed part of the check is evaluated only on failure, so front() is never called on
    // an empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ShippedAnims, EveryFolderOfEveryTypeLoadsFromItsPacks)
{
    CBasicAnimSystem::Create(true);
    // The loaded flags below are expected straight after Prepare, which only makes sense with
    // loading on demand off, so the test stops here otherwise.
    ASSERT_FALSE(g_animLoadOnDemand);
    for (const animgen::BodyDef& body : bodies) {
        SCOPED_TRACE(body.name);
        CSkeletonType* type = TypeOf(body);
        ASSERT_NE(type, nullptr);
        type->Prepare();
        EXPECT_NE(type->GetPhysBody(), nullptr);
        EXPECT_NE(type->GetEngineSkeleton(), nullptr);
        // Equal counts, together with finding each folder by name below, also rule out a surplus
        // folder in the type, as long as the generator's folder names differ.
        ASSERT_EQ(type->GetAnimTypes().size(), body.folders.size());
        for (const animgen::FolderDef& folder : body.folders) {
            CAnimType* node = type->FindAnimType(folder.name.c_str());
            ASSERT_NE(node, nullptr) << folder.name;
            EXPECT_TRUE(node->loaded) << folder.name;
            EXPECT_EQ(node->GetChildCount(), int(folder.entries.size())) << folder.name;
            for (CAnimTreeItem* child : node->children)
                EXPECT_TRUE(child->loaded) << folder.name;
        }
        for (const animgen::MaskDef& mask : body.masks)
            EXPECT_NE(type->FindMask(mask.name.c_str()), nullptr) << mask.name;
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ShippedAnims, WalkingStepsAreTheSourcesToeOffsets)
{
    CBasicAnimSystem::Create(true);
    int measured = 0;
    for (const animgen::BodyDef& body : bodies) {
        // Bodies of another class are passed over: the bone slots and the cast below belong to the
        // humanoid type.
        if (body.typeClass != "HUMANOID_SKELETON_TYPE")
            continue;
        SCOPED_TRACE(body.name);
        auto* type = dynamic_cast<CHumanoidSkeletonType*>(TypeOf(body));
        ASSERT_NE(type, nullptr);
        for (int slot = 0; slot < CHumanoidSkeletonType::BONE_SLOTS; ++slot)
            EXPECT_GE(type->GetBoneIndex(slot), 0) << slot;
        EXPECT_GE(type->GetSkeleton()->FindBone("Bip01 Head"), 0);
        type->Prepare();
        // AfterLoad runs over all the type's folders before any step parameter is read from their
        // clips.
        for (CAnimType* node : type->GetAnimTypes())
            node->AfterLoad();
        for (const animgen::FolderDef& folder : body.folders) {
            if (folder.flag != "WALK")
                continue;
            CAnimType* node = type->FindAnimType(folder.name.c_str());
            ASSERT_NE(node, nullptr);
            // Clip and definition are paired by position, so the type has to keep its clips in the
            // order of the generator's entries.
            for (size_t i = 0; i < folder.entries.size(); ++i) {
                animgen::Vec3 start, end;
                ASSERT_TRUE(animgen::StepOffsets(body, folder.entries[i], start, end));
                // The moving toe starts behind the standing one and ends in front of it.
                EXPECT_LT(start.y, 0.0);
                EXPECT_GT(end.y, 0.0);
                const CAnimParamValues& params = static_cast<CAnimInfo*>(node->children[i])->params;
                // The step lengths keep their sign. With a start offset of (3, -20) and an end y
                // of 20, STEP_LENGTH has to be about -20, NEXT_STEP_LENGTH about 20 and STEP_WIDTH
                // about 3.
                EXPECT_NEAR(params.GetFloat(FindAnimParam("STEP_LENGTH"), false), start.y, 0.01) << folder.name << i;
                EXPECT_NEAR(params.GetFloat(FindAnimParam("NEXT_STEP_LENGTH"), false), end.y, 0.01) << folder.name << i;
                EXPECT_NEAR(params.GetFloat(FindAnimParam("STEP_WIDTH"), false), start.x, 0.01) << folder.name << i;
                ++measured;
            }
        }
    }
    // The count keeps the loops from passing with nothing compared. The folders named here make 2
    // * 3 + 1 = 7, so 14 clips are two to a folder on average.
    EXPECT_EQ(measured, 14);   // two walking folders of each of the three people, one of the Wargot
}

TEST_F(ShippedAnims, TypesAndPacksWriteBackUnchanged)
{
    // It is made before the system and lives to the end of the test; the written packs are read
    // back below by paths relative to the working directory.
    ScratchFolder user;
    CBasicAnimSystem::Create(true);
    for (const animgen::BodyDef& body : bodies) {
        SCOPED_TRACE(body.name);
        CSkeletonType* type = TypeOf(body);
        ASSERT_NE(type, nullptr);
        type->Prepare();
        const std::string path = "Tactical/Anims/" + body.name + "/computed.txt";
        const std::string shipped = ReadPacked(path);
        EXPECT_EQ(shipped.find("STD_ANIM_"), std::string::npos);
        MDSTextOutStream out(false);
        // The comparison covers the whole file, so the header has to be written before the type
        // itself.
        out.WriteHeader("");
        ASSERT_EQ(type->Write(&out), 0);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full. A missing
        // shipped file also fails here, as "<missing>" is not what the type writes.
        EXPECT_TRUE(std::string(out.MemoryText(), out.MemoryTextLength()) == shipped);
        // The packs went to the user directory, each as shipped.
        for (const animgen::FolderDef& folder : body.folders) {
            // A pack's file name is its folder's name with each slash turned into an underscore:
            // "MoveWalkMil/" is kept in "MoveWalkMil_.AnimPack".
            std::string file = folder.name;
            for (char& c : file)
                if (c == '/')
                    c = '_';
            const std::string pack = "Tactical/Anims/" + body.name + "/_AnimPacks/" + file + ".AnimPack";
            const std::string written = ReadDisk(pack);
            ASSERT_FALSE(written.empty()) << pack;
            EXPECT_TRUE(written == ReadPacked(pack)) << pack;
        }
    }
}

TEST_F(ShippedAnims, RagdollBodiesMatchTheirSkeletonsAndComeToRest)
{
    for (const animgen::BodyDef& body : bodies) {
        SCOPED_TRACE(body.name);
        CPhysBody physics;
        ASSERT_EQ(physics.LoadFromFile(("Tactical/Anims/" + body.name + "/" + animgen::BODY_FILE).c_str()), 0);
        ASSERT_EQ(physics.BoneCount(), int(body.capsules.size()));
        for (int i = 0; i < physics.BoneCount(); ++i) {
            CPhysCapsuleBone* bone = physics.GetBone(i);
            // c_str() may be null for a bone without a name, and a std::string must not be built
            // from null.
            const std::string name = bone->animBoneName.c_str() ? bone->animBoneName.c_str() : "";
            const int index = body.Find(name);
            EXPECT_GE(index, 0) << name;
            // The joint index held by the physics bone has to be the bone's position in the
            // generator's skeleton, not merely some valid index.
            EXPECT_EQ(bone->GetAnimJointIndex(), index) << name;
        }
    }
    const animgen::BodyDef& man = bodies.front();
    CPhysBody physics;
    ASSERT_EQ(physics.LoadFromFile(("Tactical/Anims/" + man.name + "/" + animgen::BODY_FILE).c_str()), 0);
    // Declared after the body, so it is destroyed before the body whose pointer it is given.
    CPhysSystem system;
    const int index = system.AddBody(&physics);
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.positions[0] = Vector3(0, 0, 100);
    pose.time = 0.0f;
    ASSERT_EQ(system.StartFromPose(index, pose), CPhysSystem::DONE);
    bool still = false;
    // Advance takes the time since the pose's 0, not the length of a step: 16, 32 and so on to
    // 2992, which makes 187 steps. The flag is overwritten each time, so only rest at the last
    // step counts, not a brief halt on the way.
    for (float t = 16.0f; t <= 3000.0f; t += 16.0f) {
        ASSERT_EQ(system.Advance(index, t), CPhysSystem::DONE) << t;
        still = physics.IsAtRest(CPhysSystem::REST_SQUARED_SPEED);
    }
    EXPECT_TRUE(still);
    // The world transforms are marked stale and rebuilt first, because the capsule ends below are
    // worked out for each bone after that.
    physics.InvalidateTransforms();
    physics.UpdateWorldTransforms();
    for (int i = 0; i < physics.BoneCount(); ++i) {
        CPhysCapsuleBone& bone = *physics.GetBone(i);
        bone.UpdateWorldEnds();
        for (const Vector3& end : {bone.worldLowerEnd, bone.worldUpperEnd}) {
            EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z)) << i;
            // An end may lie below z = 0 by less than the bone's radius: with a radius of 5, -4
            // passes and -5 fails.
            EXPECT_GT(end.z, -bone.radius) << i;
        }
    }
    system.RemoveBody(index);
}

// The man mid-way through a military walk step, drawn from his right side: the skeleton's bone
// lines reach the two toes where they project. With ANIM_PICTURE naming a file, the picture is
// written there as a binary PPM for a look at it.
TEST_F(ShippedAnims, TheManMidStepDrawsHisToesWhereTheyProject)
{
    constexpr int SIZE = 256;
    GLTestScreen screen(SIZE, SIZE);
    if (!screen.IsReady())
        GTEST_SKIP() << "no GL context";
    CBasicAnimSystem::Create(true);
    CSkeletonType* type = CBasicAnimSystem::Get()->GetSkeletonTypes()->types[0];
    ASSERT_NE(type, nullptr);
    CAnimType* walk = type->FindAnimType("MoveWalkMil/");
    ASSERT_NE(walk, nullptr);
    CAnimBase* clip = static_cast<CAnimInfo*>(walk->children[0])->PeekAnimation();
    CAnimSkeleton* work = type->GetWorkSkeleton();
    ASSERT_TRUE(clip && work);
    // The type's work skeleton is put at the origin without any turn, so that the picture depends
    // on the clip alone and fits the fixed view below.
    work->position = Vector3(0, 0, 0);
    work->rootOffset = Vector3(0, 0, 0);
    work->angle = 0.0f;
    work->heading = 0.0f;
    work->orientation = Quaternion(0, 0, 0, 1);
    // Sampling fills currentFrame, the frame is then applied to the skeleton, and only UpdatePose
    // brings the world matrices up to date for drawing and for the projection check.
    clip->Sample(0.5f, nullptr);
    ASSERT_NE(clip->currentFrame, nullptr);
    work->ApplyFrame(*clip->currentFrame);
    work->UpdatePose(true, true);

    // Seen from +x: world y runs to the right, z up; 300 units across the screen.
    const float left = -150.0f, bottom = -40.0f, span = 300.0f;
    screen.Clear();
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, left + span, bottom, bottom + span, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // OpenGL reads this column by column, so a world point (x, y, z) becomes (y, z, x): (10, 20,
    // 30) lands at 20 to the right and 30 up, with x as the depth.
    const float side[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glMultMatrixf(side);
    glDisable(GL_DEPTH_TEST);
    work->DrawBones(1.0f, 1.0f, 1.0f);
    glFinish();

    // Looks for a bright pixel in the 5 by 5 square around the point, which allows for rounding
    // and line placement. Pixels outside the picture are skipped, so a point far off the screen
    // counts as unlit.
    auto lit = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < SIZE && py < SIZE && screen.Pixel(px, py)[0] > 128)
                    return true;
            }
        return false;
    };
    for (const char* toe : {"Bip01 L Toe0", "Bip01 R Toe0", "Bip01 Head"}) {
        const int bone = work->FindBone(toe);
        ASSERT_GE(bone, 0) << toe;
        const Matrix4& m = work->GetBone(bone)->worldMatrix;
        // Elements 13 and 14 are the y and z of the bone's translation. A bone at y = 0, z = 0
        // gives x = 150 / 300 * 256 = 128 and y = 260 / 300 * 256 = 221 after truncation.
        const int x = int((m.m[13] - left) / span * SIZE);
        const int y = int((bottom + span - m.m[14]) / span * SIZE);   // row 0 at the top
        EXPECT_TRUE(lit(x, y)) << toe << " at " << x << "," << y;
    }
    // Without this a picture that is bright all over would pass the three checks above.
    EXPECT_FALSE(lit(SIZE - 10, 10));   // the top right corner stays empty

    if (const char* path = std::getenv("ANIM_PICTURE"))
        if (FILE* out = std::fopen(path, "wb")) {
            std::fprintf(out, "P6 %d %d 255\n", SIZE, SIZE);
            // A PPM stores its rows from the top, which is also how Pixel counts them, so no flip
            // is needed; three bytes are written for each pixel.
            for (int y = 0; y < SIZE; ++y)
                for (int x = 0; x < SIZE; ++x)
                    std::fwrite(screen.Pixel(x, y).data(), 1, 3, out);
            std::fclose(out);
        }
}
