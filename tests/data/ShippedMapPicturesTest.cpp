// Pictures of generated tactical maps drawn from the packed game data in a Mesa context, seen through
// the shipped main camera, written as PNGs below the build folder for a person to look at
// (pictures/shipped-map-<template>-<phase>.png): the ground tiles, the houses with their roofs, the
// crates and props of the chosen variants, each model loaded by the real model manager.
#include "game/map/generator/CSceneGenerator.h"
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

#include <array>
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

}   // namespace
