// Pictures of generated tactical maps drawn from the packed game data in a Mesa context, seen through
// the shipped main camera, written as PNGs below the build folder for a person to look at
// (pictures/shipped-map-<template>-<phase>.png): the ground tiles, the houses with their roofs, the
// crates and props of the chosen variants, each model loaded by the real model manager. With the
// models loaded, every field a unit can stand on lies over a drawn model, in the phases as generated
// and in the scene a mission builds with its landing capsule set down.
#include "game/map/areas/CAreasMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "tools/mapgen/TacticalWorld.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/data/MapTestSupport.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

class ShippedMapPictures : public ShippedPackGame
{
protected:
    ShippedMapPictures() : ShippedPackGame(true, false, true) {}

    template <class Match>
    static int Count(const std::vector<uint8_t>& pixels, Match match)
    {
        int n = 0;
        for (int y = 0; y < SceneTarget::SIZE; ++y)
            for (int x = 0; x < SceneTarget::SIZE; ++x)
                n += match(SceneTarget::At(pixels, x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F(ShippedMapPictures, GeneratedPhasesThroughTheMainCamera)
{
    struct Case
    {
        const char* phase;
        const char* picture;
    };
    const Case cases[] = {{"Tactical/Maps/saltmarsh_a/phase1.txt", "shipped-map-saltmarsh_a-1.png"},
                          {"Tactical/Maps/hollow_a/phase1.txt", "shipped-map-hollow_a-1.png"},
                          {"Tactical/Maps/fennick_a/phase1.txt", "shipped-map-fennick_a-1.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        CSceneGenerator::FreeRandomState();
        maptestdata::Seed seed(5);
        CSceneGenerator gen;
        // Read with loading, as the scene build loads the chosen variants' models.
        ASSERT_EQ(gen.ReadComponentsConfig(c.phase, 0, false), 0);
        gen.ApplyVariantString(gen.MakeVariantString());
        ASSERT_NE(gen.GetSelectedRoot(), nullptr);

        UScene scene;
        maptestdata::PlaceNodes(scene, gen.GetSelectedRoot(), scene.GetSceneRoot(), Vector3(0, 0, 0), 0, true);
        scene.GetSceneRoot()->UpdateMatrices();
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        ASSERT_EQ(camera->LoadFromFile("Tactical/Configs/Cameras/TestCamera.txt"), 0);
        camera->SetClipRange(100.0, 50000.0);
        scene.SetActiveCamera(scene.AddCamera(camera, nullptr));
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());

        target->Clear();
        scene.RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<uint8_t> pixels = target->Read();
        EXPECT_FALSE(scenepicture::WritePng(pixels, c.picture).empty());
        // The ground fills most of the view; roofs and walls stand out from it.
        auto ground = [](std::array<int, 3> p) { return p[1] > 60 && p[1] >= p[0] - 10 && p[1] > p[2]; };
        EXPECT_GT(Count(pixels, ground), SceneTarget::SIZE * SceneTarget::SIZE / 4);
        EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE * 2 / 5);
    }
}

// The world boxes of the drawn models of the chosen tree.
void DrawnBoxes(CComponentNode* node, std::vector<AABBox>& out)
{
    if (!node || !node->component)
        return;
    const CComponent& c = *node->component;
    if (node->sceneNode && node->variantIndex >= 0 && node->variantIndex < int(c.variants.size()) &&
        c.variants[size_t(node->variantIndex)].model) {
        const AABBox& local = c.variants[size_t(node->variantIndex)].model->GetBoundingBox();
        const Matrix4& world = *node->sceneNode->GetWorldMatrix();
        AABBox box;
        box.min = Vector3(1e9f, 1e9f, 1e9f);
        box.max = Vector3(-1e9f, -1e9f, -1e9f);
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p((corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                            (corner & 4) ? local.max.z : local.min.z);
            Vector3 at;
            world.TransformPoint(p, at);
            box.min = Vector3(std::min(box.min.x, at.x), std::min(box.min.y, at.y), std::min(box.min.z, at.z));
            box.max = Vector3(std::max(box.max.x, at.x), std::max(box.max.y, at.y), std::max(box.max.z, at.z));
        }
        out.push_back(box);
    }
    for (int i = 0; i < node->SlotCount(); ++i) {
        const int choice = node->slotChoice[size_t(i)];
        if (choice >= 0 && choice < int(node->slotChildren[size_t(i)].size()))
            DrawnBoxes(node->slotChildren[size_t(i)][size_t(choice)].get(), out);
    }
}

// Every field a unit can stand on in a generated phase has a drawn model under it: a model whose box
// holds the field's centre across and reaches the field's height.
TEST_F(ShippedMapPictures, EveryWalkableFieldHasDrawnGroundUnderIt)
{
    for (const mapgen::PhaseInfo& phase : mapgen::Phases()) {
        for (int seedValue = 1; seedValue <= 3; ++seedValue) {
            SCOPED_TRACE(phase.path + " seed " + std::to_string(seedValue));
            CSceneGenerator::FreeRandomState();
            maptestdata::Seed seed(seedValue);
            CSceneGenerator gen;
            ASSERT_EQ(gen.ReadComponentsConfig(phase.layout.c_str(), 0, false), 0);
            gen.ApplyVariantString(gen.MakeVariantString());
            CComponentNode* root = gen.GetSelectedRoot();
            ASSERT_NE(root, nullptr);
            UScene scene;
            maptestdata::PlaceNodes(scene, root, scene.GetSceneRoot(), Vector3(0, 0, 0), 0, true);
            scene.GetSceneRoot()->UpdateMatrices();
            gen.CreateAreas(root, gen.GetAreaSet(), &scene);
            std::vector<SceneNode*> separate;
            gen.CollectSeparateCollision(separate, false);
            std::unique_ptr<PlatformCreator> platforms;
            BSPTreeWithEdges* tree = nullptr;
            BSPConversionEntry* table = nullptr;
            int count = 0;
            gen.BuildCollision(&scene, &platforms, &tree, &table, &count, separate, false);
            ASSERT_NE(platforms, nullptr);

            std::vector<AABBox> drawn;
            DrawnBoxes(root, drawn);
            ASSERT_FALSE(drawn.empty());
            int bare = 0;
            for (int p = 0; p < platforms->Count(); ++p) {
                const auto& platform = platforms->platforms[size_t(p)];
                for (int f = 0; f < platform.FieldCount(); ++f) {
                    if (!platform.IsFieldOpen(f))
                        continue;
                    const Vector3 at = platforms->GetFieldPosition(p, f);
                    const bool under = std::any_of(drawn.begin(), drawn.end(), [&](const AABBox& b) {
                        return at.x > b.min.x && at.x < b.max.x && at.y > b.min.y && at.y < b.max.y &&
                               b.min.z <= at.z + 1 && b.max.z >= at.z - 1;
                    });
                    if (!under && ++bare <= 5)
                        ADD_FAILURE() << "nothing drawn under the field at " << at.x << " " << at.y << " " << at.z;
                }
            }
            EXPECT_EQ(bare, 0);
            EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
            if (HasFailure())
                return;
        }
    }
}

// The world boxes of the shown model leaves below a scene node.
void ShownBoxes(SceneNode* node, std::vector<AABBox>& out)
{
    if (!node || node->IsHidden())
        return;
    if (node->IsModelLeaf() && node->GetWorldMatrix() && SceneNode::IsBoxValid(node->GetBoundingBox())) {
        AABBox box = node->GetBoundingBox();
        box.Transform(*node->GetWorldMatrix());
        out.push_back(box);
    }
    for (SceneNode* child : node->GetChildren())
        ShownBoxes(child, out);
}

// The scene as a mission builds it (the generator's scene, node information and platforms), with
// either landing capsule set down at either landing point of its first landing area: every field a
// unit can stand on has a shown model under it.
TEST_F(ShippedMapPictures, EveryFieldByTheLandedCapsuleHasDrawnGroundUnderIt)
{
    for (const mapgen::PhaseInfo& phase : mapgen::Phases()) {
        if (!phase.deployment)
            continue;
        for (int run = 0; run < 4; ++run) {
            const int point = run % 2;
            const std::string capsule = mapgen::CapsuleConfigs()[size_t(1 + run / 2)];
            SCOPED_TRACE(phase.path + " point " + std::to_string(point) + " " + capsule);
            CSceneGenerator::FreeRandomState();
            maptestdata::Seed seed(2);
            CSceneGenerator gen;
            ASSERT_TRUE(gen.LoadConfig(phase.layout.c_str(), 0));
            gen.ApplyVariantString(gen.MakeVariantString());
            UScene minimap;
            ASSERT_NE(gen.BuildMinimapScene(&minimap, false), nullptr);
            UScene scene;
            ASSERT_NE(gen.BuildScene(&scene, false), nullptr);
            std::unique_ptr<CNodeInfo> info(gen.BuildNodeInfoTree(&scene));
            std::unique_ptr<PlatformCreator> platforms;
            gen.BuildPlatforms(&scene, platforms, true, false);
            ASSERT_NE(platforms, nullptr);
            CAreasMng& areas = gen.GetAreaSet();
            const int area = areas.FindArea("Deployment_area");
            ASSERT_GE(area, 0);
            Vector3 at;
            if (!areas.GetPoint(area, point, at))
                continue;
            olk::CAString component;
            ASSERT_TRUE(areas.GetComponentName(area, component));
            Matrix4 placement;
            placement.MakeTranslation(at);
            gen.AddCapsuleScene(&scene, &minimap, info.get(), *platforms, component.c_str(),
                                capsule.c_str(), placement);
            scene.GetSceneRoot()->UpdateMatrices();

            std::vector<AABBox> drawn;
            ShownBoxes(scene.GetSceneRoot(), drawn);
            int bare = 0;
            for (int p = 0; p < platforms->Count(); ++p) {
                const auto& platform = platforms->platforms[size_t(p)];
                // A ladder's rungs stand upright: nothing lies under them.
                if (platform.ladder)
                    continue;
                for (int f = 0; f < platform.FieldCount(); ++f) {
                    if (!platform.IsFieldOpen(f))
                        continue;
                    const Vector3 field = platforms->GetFieldPosition(p, f);
                    const bool under = std::any_of(drawn.begin(), drawn.end(), [&](const AABBox& b) {
                        return field.x > b.min.x && field.x < b.max.x && field.y > b.min.y && field.y < b.max.y &&
                               b.min.z <= field.z + 1 && b.max.z >= field.z - 1;
                    });
                    if (!under && ++bare <= 5)
                        ADD_FAILURE() << "nothing drawn under the field at " << field.x << " " << field.y << " "
                                      << field.z << " (platform " << p << ")";
                }
            }
            EXPECT_EQ(bare, 0);
        }
    }
}

}   // namespace
