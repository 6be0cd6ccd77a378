/*
 * Bakes small rooms of flat quads with the light map calculator and checks the composed texels,
 * GPU against CPU and against expected light and shadow. The helpers fill the records by hand,
 * make lights and read the texel under a world point, while the fixture installs the shader
 * programs in SceneResources. A GPU calculator registers its effects when it is constructed, so it
 * has to be made after that installation. Each bake then follows one order: prepare, add lights,
 * bake, and read the images and records. The last test prepares through AddMesh and Calculate
 * instead of by hand.
 */
#include "libvorrel/bsp/LightMap_Gpu.h"

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/scene/rendering/ShadowMap.h"
#include "tests/libvorrel/bsp/LightMapTestMeshes.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/ModelMaterials.h"
#include "tests/libvorrel/render/ShaderTestFiles.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using BakeMesh = lightmaptest::TestMesh;

// Sets up the calculator's records as a preparation pass leaves them: working arrays, one
// lightmapped record per mesh, groups built, packed into the textures of profile "day" and mapped.
void PrepareForBake(LightMapBase& calc, const std::vector<BakeMesh>& meshes)
{
    calc.baseName = "room_0";
    // The profile is selected first because currentProfile is the index used for the texture count
    // two lines down.
    calc.SelectProfile("day");
    lightmaptest::Prepare(calc, meshes);
    calc.textureCount = int32_t(calc.profiles[size_t(calc.currentProfile)].textureIds.size());
    // Bake does nothing while this flag is 0, so it is set last, once records, groups and textures
    // are in place.
    calc.prepared = 1;
}

using lightmaptest::Room;

// The room's floor with a lid 60 units wide at z = 30 over x 30..90, y -30..30, facing up.
std::vector<BakeMesh> LidRoom()
{
    BakeMesh floor;
    // The corners run counterclockwise seen from above, which makes the normal point to +z,
    // towards the lights. The lid below uses the same order.
    floor.Quad(Vector3(-100, -100, 0), Vector3(100, -100, 0), Vector3(100, 100, 0), Vector3(-100, 100, 0));
    BakeMesh lid;
    lid.Quad(Vector3(30, -30, 30), Vector3(90, -30, 30), Vector3(90, 30, 30), Vector3(30, 30, 30));
    // The order fixes the record numbers: FloorAt reads record 0, and the lid is read as record 1.
    return {floor, lid};
}

// The tests hand the light to AddLight and never delete it themselves. Each calculator gets a
// light of its own, even when two are to be lit alike.
LightmapLight* MakeLight(int kind, const Vector3& at, float red, float green, float blue, bool shadows = false)
{
    auto* light = new LightmapLight;
    light->position[0] = at.x;
    light->position[1] = at.y;
    light->position[2] = at.z;
    light->color[0] = red;
    light->color[1] = green;
    light->color[2] = blue;
    // With an end radius of 400, lights 60 to 100 units above the rooms reach the entire floor,
    // while one at a height of 2000 reaches none of it.
    light->fullRadius = 50.0f;
    light->endRadius = 400.0f;
    light->kind = kind;
    light->shadows = shadows ? 1 : 0;
    // Straight down, the direction for which a parallel light puts the lid's shadow exactly
    // beneath the lid.
    light->direction[0] = 0.0f;
    light->direction[1] = 0.0f;
    light->direction[2] = -1.0f;
    if (kind == LightmapLight::KIND_SPOT) {
        light->cutoff = 60.0f;
        light->cutoff2 = 80.0f;
    }
    return light;
}

// The composed texel (first byte, or channel c) of record r at a world point of a floor-like
// group whose coordinates are linear in x and y (corners 0 and 2 of its quad).
int TexelAt(const LightMapBase& calc, int r, float x, float y, const Vector3& lo, const Vector3& hi, int c = 0)
{
    const LightmapMeshRecord& record = calc.lightmapMeshes[size_t(r)];
    // There are two floats per corner, so corner 2 begins at index 4. The points lo and hi must be
    // the quad's corners 0 and 2: on the floor x = 0 gives (0 + 100) / 200 = 0.5, halfway from u0
    // to u2.
    const float u0 = record.texCoords[0], v0 = record.texCoords[1];
    const float u2 = record.texCoords[4], v2 = record.texCoords[5];
    const float u = u0 + (x - lo.x) / (hi.x - lo.x) * (u2 - u0);
    const float v = v0 + (y - lo.y) / (hi.y - lo.y) * (v2 - v0);
    const LightmapImage& image = calc.lightmapImages[size_t(calc.GetTextureId(r))];
    // A coordinate of exactly 1 would give the column after the last one, 64 in an image 64 wide,
    // so the result is held within the image.
    const int tx = std::clamp(int(u * float(image.width)), 0, image.width - 1);
    const int ty = std::clamp(int(v * float(image.height)), 0, image.height - 1);
    // Rows lie one after another without padding, and c has to stay below bytesPerTexel; in a grey
    // image only c = 0 is valid.
    return image.pixels[(size_t(ty) * size_t(image.width) + size_t(tx)) * size_t(image.bytesPerTexel) + size_t(c)];
}

// Works only for rooms whose first record is the floor from -100 to 100 on both axes.
int FloorAt(const LightMapBase& calc, float x, float y, int c = 0)
{
    return TexelAt(calc, 0, x, y, Vector3(-100, -100, 0), Vector3(100, 100, 0), c);
}

class LightMapGpuBake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // After a skip the test body does not run, but TearDown does, with both pointers still
        // null; resetting them is harmless then.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        // The program manager reads its shaders through the file system of m_files, so the files
        // are made first and released last.
        m_files = std::make_unique<ShaderTestFiles>(TESSARINE_DATA_DIR);
        m_programs = std::make_unique<ProgramManager>();
        m_programs->SetFileSystem(m_files->Fs());
        m_programs->SetEnabledKinds(&gltest::Extensions(), false, false, true, true);
        SceneResources resources;
        resources.programs = m_programs.get();
        SceneResources::Install(&resources);
    }

    void TearDown() override
    {
        // The switch is static and would outlast the test, turning later ones to the path without
        // depth textures. Undoing it here also covers tests that end early at a failed assertion.
        ShadowMapTarget::SetDepthTexturesAbsent(false);
        // The resources are uninstalled before the manager goes, so that SceneResources never
        // refers to a destroyed one.
        SceneResources::Install(nullptr);
        m_programs.reset();
        m_files.reset();
    }

    // Everything but the supersampling, the colour mode and the CPU flag is fixed, so two
    // calculators made with equal arguments can differ in the baking path alone.
    static std::unique_ptr<LightMapBase> Make(int supersample, int colorMode, bool cpu)
    {
        return std::make_unique<LightMapBase>(100.0f, 3, colorMode, 8, supersample, 64, uint8_t(cpu ? 1 : 0));
    }

    // The last two arguments are the accumulation and light targets that
    // GivenTargetsAreUsedAndLeftToTheCaller supplies itself; here both are null.
    static void BakeOwnTargets(LightMapBase& calc) { calc.Bake(0, nullptr, nullptr, nullptr, nullptr); }

    std::unique_ptr<ShaderTestFiles> m_files;
    std::unique_ptr<ProgramManager> m_programs;
};

}  // namespace

TEST_F(LightMapGpuBake, RegistersThirteenEffectsOnceAndNoneForACpuCalculator)
{
    auto cpu = Make(1, 3, true);
    // The CPU calculator is made first, because after a GPU one the effects would be there already
    // and a count of 0 could not be shown.
    EXPECT_EQ(m_programs->GetEffectCount(), 0);

    auto gpu = Make(1, 3, false);
    ASSERT_EQ(m_programs->GetEffectCount(), 13);
    const char* names[] = {"lightmap_parallel", "lightmap_parallel_shadow", "ati_lightmap_parallel_shadow",
                           "lightmap_cone_shadow", "ati_lightmap_cone_shadow", "lightmap_omni",
                           "lightmap_omni_shadow", "ati_lightmap_omni_shadow", "lightmap_omni_shadow_gen",
                           "ati_lightmap_omni_shadow_gen", "ati_lightmap_parallel_shadow_gen", "lightmap_cone",
                           "lightmap_filter"};
    std::vector<int> ids;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const int id = m_programs->GetEffectId(name);
        ASSERT_GE(id, 0);
        ids.push_back(id);
        // Every effect has a linked program of our shaders.
        const ProgramCombination* combination = m_programs->GetCombination(m_programs->FindCombination({id}));
        ASSERT_NE(combination, nullptr);
        EXPECT_NE(combination->glProgram, 0u);
    }
    for (uint32_t i = 0; i < m_programs->GetProgramSlotCount(); ++i) {
        // A slot may be empty, in which case GetProgram gives null and there is no handle to
        // check.
        if (const ProgramEntry* program = m_programs->GetProgram(int(i))) {
            EXPECT_NE(program->handle, 0u) << program->fileName;
        }
    }

    // Parameters, their types and defaults.
    const EffectEntry* cone = m_programs->GetEffect(m_programs->GetEffectId("lightmap_cone_shadow"));
    ASSERT_NE(cone, nullptr);
    // The names are compared as a sequence, so their order counts as well: the expected list is
    // alphabetical. The filter check further down also relies on position when it looks for
    // "inTex" at index 1.
    std::vector<std::string> coneNames;
    for (const ProgramParameter& p : cone->defaults)
        coneNames.push_back(p.name);
    EXPECT_EQ(coneNames, (std::vector<std::string>{"cutoff", "cutoff2", "endRad", "fullRad", "lightColor",
                                                   "lightDirection", "lightPos", "shadowCam", "shadowMapTex",
                                                   "transfMat"}));
    for (const ProgramParameter& p : cone->defaults) {
        SCOPED_TRACE(p.name);
        if (p.name == "lightColor") {
            EXPECT_EQ(p.semantic, PS_COLOR);
            EXPECT_EQ(p.type, PT_FLOAT_VEC4);
            EXPECT_EQ(std::vector<float>(p.Floats(), p.Floats() + 4), (std::vector<float>{1, 1, 1, 1}));
        } else if (p.name == "shadowMapTex") {
            EXPECT_EQ(p.semantic, PS_VALUE);
            EXPECT_EQ(p.type, PT_SAMPLER_2D_SHADOW);
            EXPECT_EQ(p.GetSamplerValue(), 0);
        } else if (p.name == "shadowCam" || p.name == "transfMat") {
            EXPECT_EQ(p.type, PT_FLOAT_MAT4);
            // Elements 0, 1 and 15 are sampled for the identity matrix, which has 1 on the
            // diagonal and 0 elsewhere.
            EXPECT_EQ(p.Floats()[0], 1.0f);
            EXPECT_EQ(p.Floats()[1], 0.0f);
            EXPECT_EQ(p.Floats()[15], 1.0f);
        } else if (p.name == "lightDirection" || p.name == "lightPos") {
            EXPECT_EQ(p.type, PT_FLOAT_VEC3);
        } else {
            // What remains are cutoff, cutoff2, endRad and fullRad, plain floats that begin at 0.
            EXPECT_EQ(p.type, PT_FLOAT);
            EXPECT_EQ(p.Floats()[0], 0.0f);
        }
    }
    const EffectEntry* filter = m_programs->GetEffect(m_programs->GetEffectId("lightmap_filter"));
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->defaults.size(), 4u);
    EXPECT_EQ(filter->defaults[1].name, "inTex");
    EXPECT_EQ(filter->defaults[1].type, PT_SAMPLER_2D);
    EXPECT_TRUE(m_programs->GetEffect(m_programs->GetEffectId("ati_lightmap_parallel_shadow_gen"))->defaults.empty());

    // A second calculator finds them registered.
    auto again = Make(1, 3, false);
    EXPECT_EQ(m_programs->GetEffectCount(), 13);
    // The ids must stay the same too, not just the count: an effect registered again under a new
    // id would upset whatever remembered the old one.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(m_programs->GetEffectId(names[i]), ids[i]);
}

TEST_F(LightMapGpuBake, UnpreparedCalculatorBakesNothing)
{
    for (bool cpu : {true, false}) {
        SCOPED_TRACE(cpu);
        auto calc = Make(1, 3, cpu);
        PrepareForBake(*calc, Room());
        // Everything else is ready for a bake, so the flag alone must be what stops it, on either
        // path.
        calc->prepared = 0;
        calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.6f, 0.6f, 0.6f), 0);
        BakeOwnTargets(*calc);
        for (const LightmapImage& image : calc->lightmapImages)
            EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0), std::ptrdiff_t(image.pixels.size()));
        for (const LightmapMeshRecord& record : calc->lightmapMeshes)
            EXPECT_FALSE(record.lightData[0]);
    }
}

// Bake with cpuBake composes what the rasteriser's own resolve composes: the same at one sample a
// texel, and within 1 at four, where Bake rounds the mean to nearest and the resolve rounds down.
TEST_F(LightMapGpuBake, CpuBakeMatchesTheRasteriserOfEveryGroup)
{
    for (int supersample : {1, 2}) {
        SCOPED_TRACE(supersample);
        auto viaBake = Make(supersample, 3, true);
        auto direct = Make(supersample, 3, true);
        // Both calculators are prepared alike and each gets its own equal light, so a difference
        // can come only from the way the samples are composed.
        for (LightMapBase* calc : {viaBake.get(), direct.get()}) {
            PrepareForBake(*calc, Room());
            calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.6f, 0.5f, 0.4f), 0);
        }
        BakeOwnTargets(*viaBake);
        direct->BakeCpu();
        ASSERT_EQ(viaBake->lightmapImages.size(), direct->lightmapImages.size());
        for (size_t i = 0; i < direct->lightmapImages.size(); ++i) {
            const std::vector<uint8_t>& a = viaBake->lightmapImages[i].pixels;
            const std::vector<uint8_t>& b = direct->lightmapImages[i].pixels;
            ASSERT_EQ(a.size(), b.size());
            int worst = 0;
            // At supersample 2 a texel has 2 x 2 = 4 samples. A mean of 100.75 becomes 101 when
            // rounded to nearest and 100 when rounded down, hence the allowance of 1.
            for (size_t at = 0; at < a.size(); ++at)
                worst = std::max(worst, std::abs(int(a[at]) - int(b[at])));
            EXPECT_LE(worst, supersample == 1 ? 0 : 1) << "texture " << i;
            // Two black images would agree as well, so one of them has to contain bright texels.
            EXPECT_GT(*std::max_element(a.begin(), a.end()), 100);
        }
        // The layers were turned into texel blocks and the sample masks freed.
        for (const LightmapMeshRecord& record : viaBake->lightmapMeshes) {
            EXPECT_FALSE(record.coverageMask);
            EXPECT_TRUE(record.lightData[0]);
        }
    }
}

struct AgreementCase
{
    int supersample;
    int colorMode;
};

// The GL set-up comes from the bake fixture and the parameter from the interface, so one SetUp
// serves the plain and the parameterised tests.
class LightMapGpuAgreement : public LightMapGpuBake, public ::testing::WithParamInterface<AgreementCase>
{
};

// Both bakes of one room agree texel by texel, up to the rounding of the GPU's 8-bit colours (and
// of a mean of them in grey).
TEST_P(LightMapGpuAgreement, GpuAndCpuBakesOfAnOmniLightAgree)
{
    const AgreementCase& c = GetParam();
    auto cpu = Make(c.supersample, c.colorMode, true);
    auto gpu = Make(c.supersample, c.colorMode, false);
    for (LightMapBase* calc : {cpu.get(), gpu.get()}) {
        PrepareForBake(*calc, Room());
        calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.7f, 0.5f, 0.3f), 0);
        BakeOwnTargets(*calc);
    }
    ASSERT_EQ(cpu->lightmapImages.size(), gpu->lightmapImages.size());
    int lit = 0;
    for (size_t i = 0; i < cpu->lightmapImages.size(); ++i) {
        const LightmapImage& a = cpu->lightmapImages[i];
        const LightmapImage& b = gpu->lightmapImages[i];
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                for (int ch = 0; ch < a.bytesPerTexel; ++ch) {
                    // One offset serves both images, as their pixel arrays were asserted to be of
                    // equal size.
                    const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * size_t(a.bytesPerTexel) + size_t(ch);
                    EXPECT_NEAR(int(a.pixels[at]), int(b.pixels[at]), 2)
                        << "texture " << i << " texel " << x << ", " << y << " byte " << ch;
                    // This counts bytes, not texels, so a coloured texel can add up to three.
                    lit += b.pixels[at] > 20 ? 1 : 0;
                }
    }
    EXPECT_GT(lit, 100);   // lit, not the ambient alone
    // The light hangs 60 above the centre, while the point at -90, -90 is about 141 away from it.
    // Both distances lie between the radii 50 and 400, where the light falls off.
    EXPECT_GT(FloorAt(*gpu, 0, 0), FloorAt(*gpu, -90, -90));
}

INSTANTIATE_TEST_SUITE_P(SupersampleAndColourMode, LightMapGpuAgreement,
                         ::testing::Values(AgreementCase{1, 3}, AgreementCase{3, 3}, AgreementCase{1, 1},
                                           AgreementCase{2, 1}),
                         [](const ::testing::TestParamInfo<AgreementCase>& info) {
                             // GoogleTest wants names that are unique and made of letters, digits
                             // or underscores, hence the plain joining, as in "Supersample1Mode3".
                             return "Supersample" + std::to_string(info.param.supersample) + "Mode" +
                                    std::to_string(info.param.colorMode);
                         });

TEST_F(LightMapGpuBake, SecondLightTakesItsShareOfTheHeadroom)
{
    auto one = Make(1, 3, false);
    auto two = Make(1, 3, false);
    for (LightMapBase* calc : {one.get(), two.get()}) {
        PrepareForBake(*calc, Room());
        calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.5f, 0.5f, 0.5f), 0);
    }
    // One unit higher than the first light, so its own contribution on the floor is almost the
    // same as a.
    two->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 61), 0.5f, 0.5f, 0.5f), 0);
    BakeOwnTargets(*one);
    BakeOwnTargets(*two);
    const int a = FloorAt(*one, 0, 0);
    const int b = FloorAt(*two, 0, 0);
    EXPECT_GT(a, 100);
    // The second light is scaled by what the first left below 255: for a = 150 this gives 150 +
    // 150 * 105 / 255 = 211. A plain sum would be 300. The allowance of 3 takes in rounding and
    // the slightly different height.
    EXPECT_NEAR(b, a + a * (255 - a) / 255, 3);
    EXPECT_LT(b, 2 * a);
}

TEST_F(LightMapGpuBake, OneTexelGroupIsBlackAndUnlit)
{
    BakeMesh mesh;
    mesh.Quad(Vector3(-100, -100, 0), Vector3(100, -100, 0), Vector3(100, 100, 0), Vector3(-100, 100, 0));
    // The triangle belongs to the same mesh as the floor quad, so its group lies in the texture of
    // record 0. It hangs over the floor's centre, but these lights cast no shadows, so the floor
    // below remains lit.
    mesh.Triangle(Vector3(-100, -100, 10), Vector3(100, -100, 10), Vector3(0, 100, 10), false);
    auto calc = Make(1, 3, false);
    PrepareForBake(*calc, {mesh});
    calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.6f, 0.6f, 0.6f), 0);
    calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 80), 0.6f, 0.6f, 0.6f), 0);
    BakeOwnTargets(*calc);
    const LightmapGroup* single = nullptr;
    // The group is recognised by its size alone, as its place in the list depends on the packing.
    for (const auto& group : calc->groups)
        if (group->width == 1 && group->height == 1)
            single = group.get();
    ASSERT_NE(single, nullptr);
    const LightmapImage& image = calc->lightmapImages[size_t(calc->GetTextureId(0))];
    // The factor 3 is the bytes per texel of colour mode 3, with which this calculator was made.
    const uint8_t* texel = image.pixels.data() + (size_t(single->y) * size_t(image.width) + size_t(single->x)) * 3;
    EXPECT_EQ(int(texel[0]) + texel[1] + texel[2], 0);
    EXPECT_GT(FloorAt(*calc, 0, 0), 150);
}

// A light that reaches a corner only leaves a cropped block; a list whose light reaches nothing is
// dropped. A light of pure green counts as lit.
TEST_F(LightMapGpuBake, PostProcessCropsTheLitRectangleAndDropsUnlitLists)
{
    auto calc = Make(1, 3, false);
    PrepareForBake(*calc, Room());
    LightmapLight* corner = MakeLight(LightmapLight::KIND_OMNI, Vector3(-90, -90, 10), 0.0f, 0.8f, 0.0f);
    // The light hangs 10 above the floor, so a reach of 40 covers a circle of about 39 units
    // around -90, -90. That ends near x = -51, well inside the first half of the floor.
    corner->fullRadius = 10.0f;
    corner->endRadius = 40.0f;
    calc->AddLight(corner, 0);
    LightmapLight* far = MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 2000), 0.8f, 0.8f, 0.8f);
    // This light goes to list 1, apart from the corner light in list 0, so that one list can keep
    // its block while the other loses it.
    calc->AddLight(far, 1);
    BakeOwnTargets(*calc);
    const LightmapMeshRecord& floor = calc->lightmapMeshes[0];
    const LightmapImage& image = calc->lightmapImages[size_t(calc->GetTextureId(0))];
    ASSERT_TRUE(floor.lightData[0]);
    EXPECT_GE(floor.x1[0], 0);
    EXPECT_GE(floor.y1[0], 0);
    EXPECT_LT(floor.x2[0], image.width / 2);
    EXPECT_LT(floor.y2[0], image.height / 2);
    // The corners are inclusive, hence the + 1 on each side: x from 2 to 5 and y from 1 to 3 would
    // give 4 * 3 texels and 36 bytes.
    EXPECT_EQ(floor.lightData[0]->size(),
              size_t(floor.x2[0] - floor.x1[0] + 1) * size_t(floor.y2[0] - floor.y1[0] + 1) * 3);
    EXPECT_FALSE(floor.lightData[1]);
    // An unlit list has an inverted rectangle, beginning at the texture's size and ending at -1.
    // It has no block, so the size formula above must not be applied to it.
    EXPECT_EQ(floor.x1[1], image.width);
    EXPECT_EQ(floor.y1[1], image.height);
    EXPECT_EQ(floor.x2[1], -1);
    EXPECT_EQ(floor.y2[1], -1);
    // Channel 1 is green. Red stays 0 at the same point, so a test of the first byte alone would
    // have taken the whole list for unlit.
    EXPECT_GT(FloorAt(*calc, -90, -90, 1), 100);
    EXPECT_EQ(FloorAt(*calc, -90, -90, 0), 0);
    EXPECT_EQ(FloorAt(*calc, 90, 90, 1), 0);
}

// The flag chooses between the two ways of storing shadow depth, and name becomes the end of the
// test's name, so it must be unique among the cases.
struct ShadowCase
{
    int kind;
    bool depthTexturesAbsent;
    const char* name;
};

class LightMapGpuShadows : public LightMapGpuBake, public ::testing::WithParamInterface<ShadowCase>
{
};

// The floor under the lid (seen from a light over the origin, or straight under it for a parallel
// light) stays dark; its mirror image is lit, and without shadows both are lit alike.
TEST_P(LightMapGpuShadows, LidShadowsTheFloorBehindIt)
{
    const ShadowCase& c = GetParam();
    // Set before the calculator is made and baked, so that both see the chosen path; TearDown sets
    // it back.
    ShadowMapTarget::SetDepthTexturesAbsent(c.depthTexturesAbsent);
    // From a light at height 100 the lid at 30 is enlarged by 100 / 70, so its shadow spans x from
    // about 43 to 129 and y up to 43 either way. A parallel light keeps it at 30 to 90. Both
    // chosen points lie well inside.
    const float shadowedX = c.kind == LightmapLight::KIND_PARALLEL ? 60.0f : 65.0f;
    for (bool shadows : {true, false}) {
        SCOPED_TRACE(shadows);
        auto calc = Make(1, 3, false);
        PrepareForBake(*calc, LidRoom());
        calc->AddLight(MakeLight(c.kind, Vector3(0, 0, 100), 0.6f, 0.6f, 0.6f, shadows), 0);
        BakeOwnTargets(*calc);
        const int behind = FloorAt(*calc, shadowedX, 0);
        const int mirror = FloorAt(*calc, -shadowedX, 0);
        EXPECT_GT(mirror, 40);
        if (shadows) {
            EXPECT_LT(behind, 10);
            // These two points are outside either shadow, at x = -30 and at y = -70. Darkness
            // there would mean that the floor shadows itself.
            EXPECT_GT(FloorAt(*calc, -30, 60), 40);   // open floor is not in its own shadow
            EXPECT_GT(FloorAt(*calc, 20, -70), 40);
        } else {
            // The light is placed over x = 0, so without shadows the two points are equally far
            // from it and may differ by rounding only.
            EXPECT_NEAR(behind, mirror, 4);
        }
        // The lid itself is lit from above.
        EXPECT_GT(TexelAt(*calc, 1, 60, 0, Vector3(30, -30, 30), Vector3(90, 30, 30)), 40);
    }
}

// Each of the three kinds runs once with depth textures and once without, since the two paths use
// different effects.
INSTANTIATE_TEST_SUITE_P(KindsAndShadowPaths, LightMapGpuShadows,
                         ::testing::Values(ShadowCase{LightmapLight::KIND_PARALLEL, false, "ParallelDepth"},
                                           ShadowCase{LightmapLight::KIND_PARALLEL, true, "ParallelColour"},
                                           ShadowCase{LightmapLight::KIND_SPOT, false, "SpotDepth"},
                                           ShadowCase{LightmapLight::KIND_SPOT, true, "SpotColour"},
                                           ShadowCase{LightmapLight::KIND_OMNI, false, "OmniDepth"},
                                           ShadowCase{LightmapLight::KIND_OMNI, true, "OmniColour"}),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) { return info.param.name; });

TEST_F(LightMapGpuBake, GivenTargetsAreUsedAndLeftToTheCaller)
{
    // Declared before the calculator, so they are destroyed after it and remain valid throughout
    // its life.
    LightmapRenderTarget accum, light;
    ASSERT_TRUE(accum.Create(LightmapRenderTarget::KIND_COLOUR, 256, 256));
    ASSERT_TRUE(light.Create(LightmapRenderTarget::KIND_COLOUR, 256, 256));
    auto calc = Make(1, 3, false);
    PrepareForBake(*calc, Room());
    calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.6f, 0.6f, 0.6f), 0);
    calc->Bake(0, nullptr, nullptr, &accum, &light);
    EXPECT_TRUE(accum.IsMade());
    EXPECT_TRUE(light.IsMade());
    // The calculator must not hold on to the caller's targets after the bake, nor to its working
    // state.
    EXPECT_EQ(calc->accumTarget, nullptr);
    EXPECT_EQ(calc->bakeState, nullptr);
    EXPECT_GT(FloorAt(*calc, 0, 0), 100);
    // The sum stays in the caller's accumulation: the floor's texture was the last one baked
    // unless the wall came after it, and either way something is lit there.
    const std::vector<uint8_t> texels = accum.ReadColour();
    EXPECT_GT(*std::max_element(texels.begin(), texels.end()), 100);
}

namespace {

// A mesh of the manager (position, texture coordinates, normal) with the quads of the meshes as
// one triangle list; one reference is the caller's.
MeshBase* MakeMesh(MeshManager& manager, const BakeMesh& quads)
{
    MeshBase* mesh = manager.CreateMesh(0, 0);
    // The numbers are floats per vertex component: 3 for position, 2 for texture coordinates, 3
    // for the normal. Their sum is the 8 floats of v below and has to change together with it.
    const int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    mesh->ReserveVertices(int(quads.triangles.size()));
    mesh->ReserveGroups(1);
    for (size_t t = 0; t < quads.triangles.size(); t += 3) {
        // The normal belongs to the face, so each triangle gets three vertices of its own; corners
        // that meet at one position are not merged. A quad thus becomes six vertices.
        const Vector3 n = lightmaptest::FaceNormal(quads.positions[quads.triangles[t]], quads.positions[quads.triangles[t + 1]],
                                     quads.positions[quads.triangles[t + 2]]);
        for (int c = 0; c < 3; ++c) {
            const Vector3& p = quads.positions[quads.triangles[t + size_t(c)]];
            const float v[8] = {p.x, p.y, p.z, 0.0f, 0.0f, n.x, n.y, n.z};
            mesh->AddVertex(v);
        }
    }
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.Resize(int(quads.triangles.size()));
    // No vertex is shared, so the index list simply counts up.
    for (int i = 0; i < int(quads.triangles.size()); ++i)
        group.SetIndex(i, uint32_t(i));
    mesh->SetGroupMove(group, 0);
    return mesh;
}

}  // namespace

// The whole road of a generated scene: meshes handed over, prepared by Calculate, baked on the GPU
// and on the CPU with the same light. Where both lit a texel they agree; beside the diagonal edges of
// triangular groups the two rasterisers may cover one texel more or less, which then stays dark in
// one of them: few such texels.
TEST_F(LightMapGpuBake, CalculatedRoomBakesAlikeOnGpuAndCpu)
{
    ModelMaterials materials;
    MeshManager meshes;
    SceneResources resources;
    resources.programs = m_programs.get();
    resources.materials = &materials.materials;
    resources.meshes = &meshes;
    // This replaces the fixture's installation, which is why the programs are passed on again
    // beside the materials and meshes that AddMesh and Calculate need.
    SceneResources::Install(&resources);
    Material stone(&materials.textures);
    stone.name = "stone";
    const int material = materials.materials.CreateMaterial(stone, true);

    std::unique_ptr<LightMapBase> bakes[2] = {Make(1, 3, true), Make(1, 3, false)};
    for (auto& calc : bakes) {
        const std::vector<BakeMesh> room = Room();
        // The index m also names the mesh and serves as its number, so record order follows the
        // room: the floor first, then the wall.
        for (size_t m = 0; m < room.size(); ++m)
            calc->AddMesh(MakeMesh(meshes, room[m]), olk::CAString(m == 0 ? "floor" : "wall"), int(m), material,
                          nullptr, 0, 0);
        calc->SelectProfile("day");
        calc->Calculate("room_0", 1, 1, 0, 0);
        // Calculate has to set the flag itself here, where the other tests set it by hand; without
        // it the following bake would do nothing.
        ASSERT_TRUE(calc->prepared);
        calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 60), 0.7f, 0.5f, 0.3f), 0);
        calc->Bake(0, nullptr, nullptr, nullptr, nullptr);
    }
    const LightMapBase& cpu = *bakes[0];
    const LightMapBase& gpu = *bakes[1];
    ASSERT_EQ(cpu.lightmapImages.size(), gpu.lightmapImages.size());
    ASSERT_FALSE(gpu.lightmapImages.empty());
    int lit = 0;
    int litInOne = 0;
    int beyondRounding = 0;   // the filled texels between two groups, from other neighbours
    for (size_t i = 0; i < cpu.lightmapImages.size(); ++i) {
        const LightmapImage& a = cpu.lightmapImages[i];
        const LightmapImage& b = gpu.lightmapImages[i];
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        // Gives the offset of a texel's first byte and is used for both images, after the equality
        // of their sizes was asserted.
        auto at = [&a](int x, int y) { return (size_t(y) * size_t(a.width) + size_t(x)) * size_t(a.bytesPerTexel); };
        // The outermost rows and columns are left out because the test below looks at the
        // neighbours on all four sides.
        for (int y = 1; y + 1 < a.height; ++y)
            for (int x = 1; x + 1 < a.width; ++x) {
                // A first byte of 0 in just one image means that the rasterisers disagree about
                // covering this texel. It is counted and left out of the comparison of values.
                if ((a.pixels[at(x, y)] == 0) != (b.pixels[at(x, y)] == 0)) {
                    ++litInOne;
                    continue;
                }
                // Texels inside the faces (all four neighbours lit in both): no filled border texels.
                bool inside = true;
                for (const LightmapImage* image : {&a, &b})
                    for (const int d : {-1, 1})
                        inside = inside && image->pixels[at(x + d, y)] != 0 && image->pixels[at(x, y + d)] != 0;
                if (!inside)
                    continue;
                // Up to 8 is tolerated for a single byte, but differences above 2 are counted, so
                // that they can be held to a small share at the end.
                for (int c = 0; c < a.bytesPerTexel; ++c) {
                    const int difference = std::abs(int(a.pixels[at(x, y) + size_t(c)]) -
                                                    int(b.pixels[at(x, y) + size_t(c)]));
                    EXPECT_LE(difference, 8) << "texture " << i << " texel " << x << ", " << y;
                    beyondRounding += difference > 2 ? 1 : 0;
                }
                ++lit;
            }
    }
    EXPECT_GT(lit, 300);
    // Whole-number forms of limits: with 1000 texels lit in both, at most 49 may be lit in one
    // only, which is under 5 percent, and at most 19 bytes may differ by more than 2.
    EXPECT_LT(litInOne * 20, lit);
    EXPECT_LT(beyondRounding * 50, lit);
    for (auto& calc : bakes)
        calc->Finish(1);
    // The calculators go first, while the mesh and material managers they were given still exist;
    // only then are the resources uninstalled.
    bakes[0].reset();
    bakes[1].reset();
    SceneResources::Install(nullptr);
}
