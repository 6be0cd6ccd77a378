// The GPU bake under a program manager that registers programs lazily, as the program's window
// sets it up at start: the bake's lighting and filter programs are read and linked when the bake
// first uses them, so its texels are those of the CPU bake, not the black of an unlinked program.

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "tests/libvorrel/bsp/LightMapTestMeshes.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/ShaderTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

LightmapLight* OmniLight(float x, float y, float z)
{
    auto* light = new LightmapLight;
    light->position[0] = x;
    light->position[1] = y;
    light->position[2] = z;
    light->color[0] = 0.7f;
    light->color[1] = 0.5f;
    light->color[2] = 0.3f;
    light->fullRadius = 50.0f;
    light->endRadius = 400.0f;
    light->kind = LightmapLight::KIND_OMNI;
    light->direction[2] = -1.0f;
    return light;
}

class LightMapLazyPrograms : public ::testing::TestWithParam<int>   // the supersampling
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        m_files = std::make_unique<ShaderTestFiles>(TESSARINE_DATA_DIR);
        m_programs = std::make_unique<ProgramManager>();
        m_programs->SetFileSystem(m_files->Fs());
        m_programs->SetEnabledKinds(&gltest::Extensions(), false, false, true, true);
        m_programs->SetLazy(true);
        SceneResources resources;
        resources.programs = m_programs.get();
        SceneResources::Install(&resources);
    }
    void TearDown() override
    {
        SceneResources::Install(nullptr);
        m_programs.reset();
        m_files.reset();
    }
    // A room's calculator prepared for the bake, one omni light over its floor in list 0.
    static std::unique_ptr<LightMapBase> Room(bool cpu)
    {
        auto calc = std::make_unique<LightMapBase>(100.0f, 3, 3, 8, GetParam(), 64, uint8_t(cpu ? 1 : 0));
        calc->baseName = "room_0";
        calc->SelectProfile("day");
        lightmaptest::Prepare(*calc, lightmaptest::Room());
        calc->textureCount = int32_t(calc->profiles[size_t(calc->currentProfile)].textureIds.size());
        calc->prepared = 1;
        calc->AddLight(OmniLight(0, 0, 60), 0);
        return calc;
    }

    std::unique_ptr<ShaderTestFiles> m_files;
    std::unique_ptr<ProgramManager> m_programs;
};

TEST_P(LightMapLazyPrograms, TheGpuBakeLinksItsProgramsAndAgreesWithTheCpuBake)
{
    auto cpu = Room(true);
    auto gpu = Room(false);
    // Registered, not yet read nor linked.
    const int omni = m_programs->GetEffectId("lightmap_omni");
    ASSERT_GE(omni, 0);
    const int combination = m_programs->FindCombination({omni});
    ASSERT_NE(m_programs->GetCombination(combination), nullptr);
    EXPECT_NE(m_programs->GetCombination(combination)->pending, 0);

    cpu->Bake(0, nullptr, nullptr, nullptr, nullptr);
    gpu->Bake(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_programs->GetCombination(combination)->pending, 0);
    EXPECT_NE(m_programs->GetCombination(combination)->glProgram, 0u);

    ASSERT_EQ(cpu->lightmapImages.size(), gpu->lightmapImages.size());
    int lit = 0, apart = 0;
    for (size_t i = 0; i < gpu->lightmapImages.size(); ++i) {
        const LightmapImage& a = cpu->lightmapImages[i];
        const LightmapImage& b = gpu->lightmapImages[i];
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        for (size_t at = 0; at < b.pixels.size(); ++at) {
            lit += b.pixels[at] > 20;
            apart += std::abs(int(a.pixels[at]) - int(b.pixels[at])) > 2;
        }
    }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(apart, 0);
}

INSTANTIATE_TEST_SUITE_P(Supersampling, LightMapLazyPrograms, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Supersample" + std::to_string(info.param);
                         });

}  // namespace
