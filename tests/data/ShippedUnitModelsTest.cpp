// The units' models in the packed game data, loaded through the real model manager in a Mesa
// context: every body, torso, backpack, limb, head and creature model is the generator's output,
// loads without a report, and every one of its skinned meshes binds each of its bones to the
// skeleton of the animation data it is made for, resting where that skeleton's bone rests (a head
// binds to the mimic head's skeleton too). A soldier of the pack stands the same before and after its
// skeleton carries it, upright with its head on its shoulders, and lifting the
// bones of its right arm carries the arm's vertices with them (pictures/unit-soldier-*.png); a
// line-up of every kind of unit, each on its own skeleton, shows them side by side
// (pictures/unit-line-up.png).
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/support/VfsFiles.h"
#include "tools/modelgen/UnitModels.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string SkeletonFile(const std::string& body)
{
    return "Tactical/Anims/" + body + "/Skeleton.vrl";
}

class ShippedUnitModels : public ShippedPackGame
{
protected:
    ShippedUnitModels() : ShippedPackGame(true, false, true) {}

    // The animated meshes of a model.
    static std::vector<MeshAnim*> SkinnedMeshes(Model* model)
    {
        std::vector<MeshAnim*> meshes;
        for (int i = 0; i < model->GetMeshCount(); ++i)
            if (MeshBase* mesh = model->GetMesh(i); mesh && mesh->GetKind() == 1)
                meshes.push_back(static_cast<MeshAnim*>(mesh));
        return meshes;
    }

    // The scene's camera: the view given, with the field of view over the whole target.
    static void LookThrough(UScene& scene, const Matrix4& view, float fov)
    {
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->SetViewMatrix(&view);
        camera->SetFov(fov);
        camera->SetClipRange(10.0, 5000.0);
        scene.SetActiveCamera(scene.AddCamera(camera, nullptr));
    }

    // The bounds of the pixels that are not the black background: left, bottom, right, top; all
    // -1 for an empty picture.
    static std::array<int, 4> Bounds(const std::vector<uint8_t>& pixels)
    {
        std::array<int, 4> b = {-1, -1, -1, -1};
        for (int y = 0; y < SceneTarget::SIZE; ++y)
            for (int x = 0; x < SceneTarget::SIZE; ++x) {
                const std::array<int, 3> p = SceneTarget::At(pixels, x, y);
                if (p[0] + p[1] + p[2] < 24)
                    continue;
                if (b[0] < 0) {
                    b = {x, y, x, y};
                    continue;
                }
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
            }
        return b;
    }
};

TEST_F(ShippedUnitModels, EveryUnitModelIsTheGeneratorsOutput)
{
    for (const modelgen::ModelFile& file : modelgen::MakeUnitModelFiles()) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(ReadVfsFile(*olk::g_vfs, file.path.c_str()) == file.bytes) << "differs from what modelgen makes";
    }
    EXPECT_EQ(modelgen::MakeUnitModelFiles().size(), modelgen::UnitModelList().size());
}

TEST_F(ShippedUnitModels, EveryUnitModelLoadsAndRestsOnTheBonesOfItsSkeleton)
{
    for (const modelgen::UnitModelInfo& info : modelgen::UnitModelList()) {
        SCOPED_TRACE(info.path + " on " + info.skeleton);
        reports.clear();
        Model* model = world->models.LoadModel(info.path.c_str(), false);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(AllReports(), "");
        BasicSkeleton* skeleton = world->skeletons.LoadSkeleton(SkeletonFile(info.skeleton).c_str(), true);
        ASSERT_NE(skeleton, nullptr);
        const std::vector<MeshAnim*> meshes = SkinnedMeshes(model);
        ASSERT_FALSE(meshes.empty()) << "no skinned mesh";
        for (MeshAnim* mesh : meshes) {
            LinkInfo* link = mesh->GetLinkInfo();
            ASSERT_NE(link, nullptr);
            // A mesh skinned to one bone is carried by it rigidly.
            if (link->GetBoneCount() == 1)
                EXPECT_EQ(link->GetLinkType(), LinkInfo::LINK_NORMAL);
            else
                EXPECT_EQ(link->GetLinkType(), LinkInfo::LINK_SKIN);
            EXPECT_EQ(mesh->BindSkeleton(skeleton), 0) << "a bone is missing from the skeleton";
            EXPECT_EQ(mesh->GetVertexLinkCount(), mesh->GetVertexCount());
            for (int b = 0; b < link->GetBoneCount(); ++b) {
                const LinkBone& bone = link->GetBone(b);
                SCOPED_TRACE(bone.name.c_str());
                const BasicBone* found = skeleton->FindBone(bone.name.c_str());
                ASSERT_NE(found, nullptr);
                for (int k = 12; k < 15; ++k)
                    EXPECT_NEAR(bone.pivot.m[k], found->GetPivot().m[k], 0.01f) << "rest position, axis " << k - 12;
            }
            for (int v = 0; v < mesh->GetVertexLinkCount(); ++v) {
                const VertexLinks& links = mesh->GetVertexLinks(v);
                ASSERT_EQ(links.count, 1) << "vertex " << v;
                EXPECT_EQ(links.weights[0], 1.0f);
                EXPECT_GE(links.boneIndices[0], 0);
            }
            mesh->UnbindSkeleton();
        }
        world->skeletons.ReleaseSkeleton(skeleton);
        // A head also binds to the mimic head's own skeleton, whose head bone is its root.
        if (info.path.find("/Heads/") != std::string::npos) {
            BasicSkeleton* mimic = world->skeletons.LoadSkeleton(SkeletonFile("HeadMan").c_str(), true);
            ASSERT_NE(mimic, nullptr);
            EXPECT_EQ(model->AttachSkeleton(mimic), 0);
            model->DetachSkeleton();
            world->skeletons.ReleaseSkeleton(mimic);
        }
        world->models.ReleaseModel(model, true);
    }
}

// A man in plain clothes with his head, bound to the man's skeleton, seen from the front; then his
// right arm lifted sideways about the shoulder by overriding the arm's bones.
TEST_F(ShippedUnitModels, ASoldierStandsOnItsSkeletonAndLiftsItsArm)
{
    Model* body = world->models.LoadModel("Tactical/Models/Units/Soldiers/plain_male.txt", false);
    Model* head = world->models.LoadModel("Tactical/Models/Units/Heads/male_plain.txt", false);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(head, nullptr);
    BasicSkeleton* skeleton = world->skeletons.LoadSkeleton(SkeletonFile("ZUNHumanoid").c_str(), true);
    ASSERT_NE(skeleton, nullptr);

    UScene scene;
    // The figure stands with its middle at the origin the camera looks at.
    Matrix4 place;
    place.MakeTranslation(0, 0, -95);
    scene.CreateModelNode(scene.GetSceneRoot(), body, &place, -1, true);
    scene.CreateModelNode(scene.GetSceneRoot(), head, &place, -1, true);
    scene.GetSceneRoot()->UpdateMatrices();
    const float fov = 60;
    const Matrix4 view = scenepicture::ViewFrom(0, 320, 0);
    LookThrough(scene, view, fov);

    const auto draw = [&](const char* picture) {
        body->Animate(0);
        head->Animate(0);
        target->Clear();
        scene.RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<uint8_t> pixels = target->Read();
        EXPECT_FALSE(scenepicture::WritePng(pixels, picture).empty());
        return pixels;
    };
    // Before a skeleton carries them the body and the head rest as the skeleton's rest pose would
    // hold them: the same picture.
    const std::array<int, 4> unbound = Bounds(draw("unit-soldier-unbound.png"));
    ASSERT_EQ(body->AttachSkeleton(skeleton), 0);
    ASSERT_EQ(head->AttachSkeleton(skeleton), 0);
    const std::vector<uint8_t> standing = draw("unit-soldier-standing.png");
    EXPECT_EQ(Bounds(standing), unbound);
    EXPECT_EQ(AllReports(), "");
    const std::array<int, 4> rest = Bounds(standing);
    ASSERT_GE(rest[0], 0) << "nothing drawn";
    // Upright: much taller than wide, from the boots to the top of the head (184 units of 320 away).
    const int height = rest[3] - rest[1], width = rest[2] - rest[0];
    EXPECT_GT(height, 2 * width);
    const std::array<int, 2> crown = scenepicture::ProjectToPixel(view, fov, Vector3(0, 0, 184 - 95));
    const std::array<int, 2> soles = scenepicture::ProjectToPixel(view, fov, Vector3(0, 0, -95));
    EXPECT_NEAR(rest[3], crown[1], 4) << "the head sits on the shoulders";
    EXPECT_NEAR(rest[1], soles[1], 4) << "the boots stand on the ground";

    // The right arm (the figure's +x) turned about the shoulder until it points sideways.
    const char* const arm[] = {"Bip01 R UpperArm", "Bip01 R Forearm", "Bip01 R Hand", "Bip01 R Finger0"};
    const Vector3 shoulder(20, 0, 148);
    std::vector<Matrix4> poses;
    poses.reserve(std::size(arm));
    for (const char* name : arm) {
        BasicBone* bone = skeleton->FindBone(name);
        ASSERT_NE(bone, nullptr) << name;
        Matrix4 pose;
        pose.MakeTranslation(shoulder);
        pose.RotateDeg(-90, Vector3(0, 1, 0));   // the hand swings out to +x
        pose.Translate(-shoulder.x, -shoulder.y, -shoulder.z);
        pose.PreMultiply(bone->GetPivot());
        poses.push_back(pose);
        bone->SetOverride(&poses.back());
    }
    Vector3 hand;
    poses[2].TransformPoint(Vector3(0, 0, 0), hand);
    const std::vector<uint8_t> lifted = draw("unit-soldier-arm-lifted.png");
    for (const char* name : arm)
        skeleton->FindBone(name)->SetOverride(nullptr);
    const std::array<int, 4> moved = Bounds(lifted);
    EXPECT_GT(moved[2] - moved[0], width + 20) << "the arm reaches out to the side";
    EXPECT_NEAR(hand.z, 148, 1) << "the hand is lifted to the shoulder's height";
    EXPECT_NEAR(hand.x, 20 + 56, 1) << "the hand is held out to the right";
    const std::array<int, 2> handPixel = scenepicture::ProjectToPixel(view, fov, Vector3(hand.x, hand.y, hand.z - 95));
    const std::array<int, 3> atHand =
        SceneTarget::At(lifted, std::clamp(handPixel[0], 0, 255), std::clamp(handPixel[1], 0, 255));
    EXPECT_GT(atHand[0] + atHand[1] + atHand[2], 60) << "the hand is drawn where its bone carries it";

    body->DetachSkeleton();
    head->DetachSkeleton();
    world->skeletons.ReleaseSkeleton(skeleton);
}

// One unit of each kind in a row, each part bound to the skeleton of its body: a man with a rifle in
// his hand, a woman, a man in plate, a Kelvor with his own arms and legs and a knife, a seer and the
// creature. Each stands where it was
// placed, in its own colours.
TEST_F(ShippedUnitModels, ALineUpOfEveryKindOfUnitOnItsSkeleton)
{
    struct Unit
    {
        const char* skeleton;
        std::vector<const char*> parts;   // below "Tactical/Models/"
    };
    const Unit units[] = {
        {"ZUNHumanoid", {"Units/Soldiers/plain_male.txt", "Units/Heads/male_plain.txt", "Items/vessel_rifle.txt"}},
        {"ZUNWoman",
         {"Units/Soldiers/weave_female.txt", "Units/Heads/female_braided.txt", "Units/Soldiers/backpack_ZUNWoman.txt"}},
        {"ZUNHumanoid",
         {"Units/Soldiers/bastion_male.txt", "Units/Heads/male_scarred.txt", "Units/Soldiers/backpack_ZUNHumanoid.txt"}},
        {"Wargot",
         {"Units/Soldiers/kelvor.txt", "Units/Soldiers/kelvor_arms.txt", "Units/Soldiers/kelvor_legs.txt",
          "Units/Heads/kelvor.txt", "Items/tallow_knife.txt"}},
        {"ZUNHumanoid", {"Units/Soldiers/seer_b.txt", "Units/Heads/seer_hooded.txt"}},
        {"Duzaza", {"Units/Creatures/duzaza.txt"}},
    };
    UScene scene;
    std::vector<Model*> models;
    std::vector<BasicSkeleton*> skeletons;
    const double spacing = 95, first = -spacing * (std::size(units) - 1) / 2;
    for (size_t u = 0; u < std::size(units); ++u) {
        BasicSkeleton* skeleton = world->skeletons.LoadSkeleton(SkeletonFile(units[u].skeleton).c_str(), false);
        ASSERT_NE(skeleton, nullptr) << units[u].skeleton;
        skeletons.push_back(skeleton);
        Matrix4 place;
        place.MakeTranslation(float(first + spacing * u), 0, -100);
        for (const char* part : units[u].parts) {
            Model* model = world->models.LoadModel((std::string("Tactical/Models/") + part).c_str(), false);
            ASSERT_NE(model, nullptr) << part;
            EXPECT_EQ(model->AttachSkeleton(skeleton), 0) << part;
            model->Animate(0);
            models.push_back(model);
            scene.CreateModelNode(scene.GetSceneRoot(), model, &place, -1, true);
        }
    }
    scene.GetSceneRoot()->UpdateMatrices();
    const float fov = 60;
    const Matrix4 view = scenepicture::ViewFrom(260, 580, 140);   // from the front, a little to the side
    LookThrough(scene, view, fov);
    target->Clear();
    scene.RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target->Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "unit-line-up.png").empty());
    EXPECT_EQ(AllReports(), "");
    // Every unit shows at its place, at the height of its belly: a metre up for a human, higher for a
    // Wargot, lower for the creature.
    for (size_t u = 0; u < std::size(units); ++u) {
        SCOPED_TRACE(units[u].parts[0]);
        const std::string body = units[u].skeleton;
        const double height = body == "Duzaza" ? 60 : body == "Wargot" ? 150 : 100;
        const std::array<int, 2> at =
            scenepicture::ProjectToPixel(view, fov, Vector3(float(first + spacing * u), 0, float(height - 100)));
        const std::array<int, 3> p = SceneTarget::At(pixels, at[0], at[1]);
        EXPECT_GT(p[0] + p[1] + p[2], 60);
    }
    for (Model* model : models)
        model->DetachSkeleton();
    for (BasicSkeleton* skeleton : skeletons)
        world->skeletons.ReleaseSkeleton(skeleton);
}

}   // namespace
