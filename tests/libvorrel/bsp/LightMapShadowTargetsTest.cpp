// The shadow targets a lightmap owner makes once and hands to its calculators: two render targets
// and two shadow maps, of which only the missing ones are made, as depth targets where the context
// renders depth textures and as colour targets with a depth buffer where it does not.

#include "libvorrel/bsp/LightMap_Gpu.h"

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/scene/rendering/ShadowMap.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Parameter: whether the depth-texture path is switched off.
class LightMapShadowTargets : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        materials = std::make_unique<ModelMaterials>(&gltest::Extensions());
        SceneResources resources;
        resources.texAnims = &materials->animations;
        resources.materials = &materials->materials;
        SceneResources::Install(&resources);
        ShadowMapTarget::SetDepthTexturesAbsent(GetParam());
    }
    void TearDown() override
    {
        if (!materials)
            return;
        delete target;
        delete target2;
        materials->animations.ReleaseTexAnim(map);
        materials->animations.ReleaseTexAnim(map2);
        ShadowMapTarget::SetDepthTexturesAbsent(false);
        SceneResources::Install(nullptr);
    }

    size_t AnimationCount() const
    {
        return materials->animations.GetShared().size() + materials->animations.GetUnshared().size();
    }

    std::unique_ptr<ModelMaterials> materials;
    LightmapRenderTarget* target = nullptr;
    LightmapRenderTarget* target2 = nullptr;
    TexAnimBasic* map = nullptr;
    TexAnimBasic* map2 = nullptr;
};

}  // namespace

TEST_P(LightMapShadowTargets, MakesAllFourWhenNoneIsGiven)
{
    const bool depth = LightmapRenderTarget::CanRenderDepthTextures();
    EXPECT_FALSE(GetParam() && depth);
    LightMapBase::CreateShadowTargets(256, target, map, target2, map2);

    for (LightmapRenderTarget* made : {target, target2}) {
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsMade());
        EXPECT_EQ(made->GetKind(), depth ? LightmapRenderTarget::KIND_DEPTH : LightmapRenderTarget::KIND_COLOUR_DEPTH);
        EXPECT_EQ(made->GetWidth(), 256);
        EXPECT_EQ(made->GetHeight(), 256);
    }
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map2, nullptr);
    EXPECT_NE(map, map2);
    // Depth maps keep their fixed edge whatever the targets' size; colour maps take the size.
    const char* names[2][2] = {{"shadow", "shadow2"}, {"shadowMap", "shadowMap2"}};
    const TexAnimBasic* maps[2] = {map, map2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TextureEntry* entry = materials->textures.GetEntry(maps[i]->GetTextureIndex());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, depth ? 1024 : 256);
        EXPECT_EQ(entry->height, depth ? 1024 : 256);
        EXPECT_NE(entry->name.find(names[depth ? 1 : 0][i]), std::string::npos) << entry->name;
    }
}

TEST_P(LightMapShadowTargets, MakesOnlyTheMissingOnes)
{
    LightMapBase::CreateShadowTargets(64, target, map, target2, map2);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(map, nullptr);
    delete target2;
    target2 = new LightmapRenderTarget;
    ASSERT_TRUE(target2->Create(LightmapRenderTarget::KIND_COLOUR, 8, 8));
    LightmapRenderTarget* const given = target2;
    materials->animations.ReleaseTexAnim(map2);
    const size_t animations = AnimationCount();
    LightmapRenderTarget* const firstTarget = target;
    TexAnimBasic* const firstMap = map;

    // Only the second shadow map is missing now.
    LightMapBase::CreateShadowTargets(64, target, map, target2, map2);
    EXPECT_EQ(target, firstTarget);
    EXPECT_EQ(map, firstMap);
    EXPECT_EQ(target2, given);
    EXPECT_EQ(given->GetWidth(), 8);
    EXPECT_NE(map2, nullptr);
    EXPECT_EQ(AnimationCount(), animations + 1);

    // All four set: nothing is made.
    const size_t before = AnimationCount();
    TexAnimBasic* const secondMap = map2;
    LightMapBase::CreateShadowTargets(64, target, map, target2, map2);
    EXPECT_EQ(target, firstTarget);
    EXPECT_EQ(map, firstMap);
    EXPECT_EQ(target2, given);
    EXPECT_EQ(map2, secondMap);
    EXPECT_EQ(AnimationCount(), before);
}

INSTANTIATE_TEST_SUITE_P(DepthTextures, LightMapShadowTargets, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DepthTexturesAbsent" : "DepthTexturesOffered";
                         });
