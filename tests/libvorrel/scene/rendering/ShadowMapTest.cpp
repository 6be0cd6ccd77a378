// The scene's shadow map under Mesa: a box floating over a floor slab, light 0 nearly overhead. The
// depth pass renders into the 2,048 x 2,048 texture on each of its three paths (a depth texture as the
// framebuffer's attachment, a depth buffer copied into the texture, depth packed into colour), and the
// texels under the box hold the box's depth while open floor holds the floor's.

#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#include "libvorrel/scene/uscene/UScene.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/rendering/FrustumSupplier.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/ShadowMap.h"
#include "olk/CFatVirtualFileSystem.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Builds a small lit scene, lets it create its shadow resources, renders it and reads the shadow
// texture or the picture back. Expected texels come from projecting world points through the light
// matrices kept in the shadow map. The path is picked by static switches, which have to be set
// before CreateShadowResources and cleared afterwards, as they outlive a test. Lighting, leaves
// and root flags are also in place before the resources are made. Scenes are destroyed before the
// meshes they use are released, and the world goes after both.
constexpr int SIZE = 256;
// Side of the shadow texture in texels. Project and ReadDepths scale and index by it, and the
// first test checks it against the map's own width and height.
constexpr int MAP = 2048;

using Target = SceneTarget;

// Window depth and texel of a world point in the light's view of the last depth pass.
struct LightTexel
{
    int x;
    int y;
    float depth;
};

LightTexel Project(const SceneShadowMap& shadow, const Vector3& p)
{
    Matrix4 m = shadow.lightProjection;
    // Joins the two matrices so that the point passes through the view first and the projection
    // second.
    m.PreMultiply(shadow.lightView);
    Vector4 clip(p.x, p.y, p.z, 1.0f);
    m.Transform(clip);
    const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
    // Maps -1..1 to 0..1 and then to texels: x = 0 gives 0.5 * 2048 = 1024, and z = -1 gives depth
    // 0.
    return {int((x * 0.5f + 0.5f) * MAP), int((y * 0.5f + 0.5f) * MAP), z * 0.5f + 0.5f};
}

// Runs its tests once per path, the parameter being the value that GetPath must answer. SetUp
// leaves the shadow resources to the tests, because the switches that decide the path have to be
// set first.
class ShadowMap : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        target = std::make_unique<Target>();
        ASSERT_TRUE(target->IsComplete());
        world = MakeContextWorld();
        scene = std::make_unique<UScene>();
        camera = AddActiveCamera(*scene, SIZE, Vector3(0, -600, 400));
        const int grey = world->MakeMaterial("ground", 0.7f, 0.7f, 0.7f, 1);
        const int red = world->MakeMaterial("box", 1, 0, 0, 1);
        AddBox(Vector3(-300, -300, -20), Vector3(300, 300, 0), grey);
        AddBox(Vector3(-60, -60, 100), Vector3(60, 60, 160), red);
        // Static geometry of the scene root: culled against frusta, materials open to shadow variants.
        scene->GetSceneRoot()->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, true, true);
        scene->GetSceneRoot()->SetMaterialOverride(true, true);
        LightSetup light;
        // The direction points from the scene up to the light, tilted slightly off the vertical.
        light.dirL0[0] = 0.1f;
        light.dirL0[1] = 0.05f;
        light.dirL0[2] = 1.0f;
        scene->SetLighting(&light);
    }
    // Runs after a skipped SetUp as well: the pointers are then null and the mesh list is empty,
    // so the world is not touched.
    void TearDown() override
    {
        ShadowMapTarget::SetRenderDepthTextureAbsent(false);
        ShadowMapTarget::SetDepthTexturesAbsent(false);
        scene.reset();
        for (MeshBase*& mesh : meshes)
            world->meshes.ReleaseMesh(mesh, true);
        world.reset();
        target.reset();
    }

    void AddBox(const Vector3& a, const Vector3& b, int material)
    {
        MeshBase* mesh = world->MakeBox(a.x, a.y, a.z, b.x, b.y, b.z);
        // Kept so that TearDown can release it once the scene is gone.
        meshes.push_back(mesh);
        scene->CreateLeaf(nullptr, mesh, material, nullptr, -1);
    }

    // The depth of every texel of the shadow texture, 0..1.
    std::vector<float> ReadDepths(const SceneShadowMap& shadow)
    {
        std::vector<float> depths(size_t(MAP) * MAP);
        glBindTexture(GL_TEXTURE_2D, shadow.textureName);
        // This path has no depth component to ask for, so the depth is rebuilt from the colour
        // bytes of the texel. On the other two GL hands the depth out as floats directly.
        if (shadow.target.GetPath() == ShadowMapTarget::PATH_COLOUR_DEPTH) {
            std::vector<uint8_t> rgba(size_t(MAP) * MAP * 4);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (size_t i = 0; i < depths.size(); ++i)
                depths[i] = ShadowMapTarget::UnpackDepth(&rgba[i * 4]);
        } else {
            glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return depths;
    }

    std::unique_ptr<Target> target;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<UScene> scene;
    SceneCamera* camera = nullptr;
    std::vector<MeshBase*> meshes;
};

TEST_P(ShadowMap, DepthPassHoldsTheCastersSeenFromTheLight)
{
    const int path = GetParam();
    ShadowMapTarget::SetRenderDepthTextureAbsent(path == ShadowMapTarget::PATH_DEPTH_COPY);
    // Absent depth textures are enough to reach the packed path; the other switch stays off then.
    ShadowMapTarget::SetDepthTexturesAbsent(path == ShadowMapTarget::PATH_COLOUR_DEPTH);
    scene->CreateShadowResources();
    ASSERT_TRUE(scene->HasShadowResources());
    ASSERT_TRUE(scene->IsShadowsOn());
    const SceneShadowMap& shadow = *scene->GetShadowMap();
    EXPECT_EQ(shadow.target.GetPath(), path);
    EXPECT_EQ(shadow.width, MAP);
    EXPECT_EQ(shadow.height, MAP);
    // The texture's depth comparison needs a depth texture, so the packed-colour path goes without
    // it.
    EXPECT_EQ(shadow.depthCompare, path != ShadowMapTarget::PATH_COLOUR_DEPTH);
    ASSERT_NE(shadow.textureName, 0u);
    // Aimed along light 0: from the origin toward minus its direction.
    const OrthoFrustumSupplier& light = *scene->GetShadowCamera();
    EXPECT_FLOAT_EQ(light.target.z, -1.0f);

    target->Clear();
    scene->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The pass left the caller's framebuffer bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), target->Name());
    // The light box is the scene's box on the first frame.
    EXPECT_FLOAT_EQ(light.worldBox.min.z, -20.0f);
    EXPECT_FLOAT_EQ(light.worldBox.max.z, 160.0f);

    const std::vector<float> depths = ReadDepths(shadow);
    // Front faces are culled in the depth pass: the texels keep the far sides, the box's bottom and
    // the slab's bottom.
    const LightTexel under = Project(shadow, Vector3(0, 0, 100));
    // Far enough from the box that a light tilted by a tenth casts no shadow of it here.
    const LightTexel open = Project(shadow, Vector3(200, -200, -20));
    ASSERT_GE(under.x, 0);
    ASSERT_LT(under.x, MAP);
    ASSERT_GE(open.y, 0);
    ASSERT_LT(open.y, MAP);
    const float boxDepth = depths[size_t(under.y) * MAP + size_t(under.x)];
    const float floorDepth = depths[size_t(open.y) * MAP + size_t(open.x)];
    EXPECT_NEAR(boxDepth, under.depth, 0.02f);
    EXPECT_NEAR(floorDepth, open.depth, 0.02f);
    // The box's bottom is 120 units above the slab's bottom, so its texel has to be clearly nearer
    // to the light, by more than the tolerances above could explain.
    EXPECT_LT(boxDepth + 0.2f, floorDepth);
}

TEST_P(ShadowMap, TheLightBoxIsTheSeenGeometryCutToTheCameraReach)
{
    const int path = GetParam();
    ShadowMapTarget::SetRenderDepthTextureAbsent(path == ShadowMapTarget::PATH_DEPTH_COPY);
    ShadowMapTarget::SetDepthTexturesAbsent(path == ShadowMapTarget::PATH_COLOUR_DEPTH);
    // Ground far wider than the camera reaches: the box the light fits is cut by the corners of the
    // camera's frustum drawn out to 12,000 units.
    AddBox(Vector3(-30000, -30000, -40), Vector3(30000, 30000, -20), world->MakeMaterial("plain", 0.5f, 0.5f, 0.5f, 1));
    // The new ground came after SetUp, so the flags are set again to reach it.
    scene->GetSceneRoot()->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, true, true);
    scene->CreateShadowResources();
    ASSERT_TRUE(scene->HasShadowResources());
    target->Clear();
    scene->RenderScene();   // the first frame takes the scene's box
    const OrthoFrustumSupplier& light = *scene->GetShadowCamera();
    EXPECT_FLOAT_EQ(light.worldBox.min.x, -30000.0f);
    target->Clear();
    scene->RenderScene();   // later frames: the visible leaves cut to the reach

    // The reach by hand: near corners at the near distance, far ones drawn out to 12,000.
    const ViewVolume& v = camera->GetFrustum();
    ASSERT_GT(v.nearDistance, 0.0f);
    // Stretching a near corner's offset by this factor puts the corner 12,000 units in front of
    // the eye; with a near distance of 10 it would be 1,200.
    const float out = 12000.0f / v.nearDistance;
    AABBox reach;
    // Starts inside out, so the first corner replaces both ends.
    reach.min.Set(1e30f, 1e30f, 1e30f);
    reach.max.Set(-1e30f, -1e30f, -1e30f);
    // Two signs for the side, two for up and two scales make the eight corners of the frustum.
    for (const float a : {-1.0f, 1.0f})
        for (const float b : {-1.0f, 1.0f})
            for (const float scale : {1.0f, out}) {
                // Offset from the eye to a near corner: along the view by the near distance, then
                // sideways by rBound and up by uBound.
                const Vector3 p(v.direction.x * v.nearDistance + a * v.side.x * v.rBound + b * v.up.x * v.uBound,
                                v.direction.y * v.nearDistance + a * v.side.y * v.rBound + b * v.up.y * v.uBound,
                                v.direction.z * v.nearDistance + a * v.side.z * v.rBound + b * v.up.z * v.uBound);
                const Vector3 c(v.origin.x + p.x * scale, v.origin.y + p.y * scale, v.origin.z + p.z * scale);
                reach.min.Set(std::min(reach.min.x, c.x), std::min(reach.min.y, c.y), std::min(reach.min.z, c.z));
                reach.max.Set(std::max(reach.max.x, c.x), std::max(reach.max.y, c.y), std::max(reach.max.z, c.z));
            }
    // Seen geometry: the wide ground, the slab and the box over it.
    const AABBox seen{{30000, 30000, 160}, {-30000, -30000, -40}};
    ASSERT_GT(reach.max.x - reach.min.x, 1000.0f);
    const float tolerance = 0.01f * 12000.0f / 100.0f;
    // The expected box is the overlap of reach and geometry: the larger of the two minimums and
    // the smaller of the two maximums. The tolerance is 1.2 units.
    EXPECT_NEAR(light.worldBox.min.x, std::max(reach.min.x, seen.min.x), tolerance);
    EXPECT_NEAR(light.worldBox.max.x, std::min(reach.max.x, seen.max.x), tolerance);
    EXPECT_NEAR(light.worldBox.min.y, std::max(reach.min.y, seen.min.y), tolerance);
    EXPECT_NEAR(light.worldBox.max.y, std::min(reach.max.y, seen.max.y), tolerance);
    EXPECT_NEAR(light.worldBox.min.z, std::max(reach.min.z, seen.min.z), tolerance);
    EXPECT_NEAR(light.worldBox.max.z, std::min(reach.max.z, seen.max.z), tolerance);
}

// Two tests on three paths, six runs in all.
INSTANTIATE_TEST_SUITE_P(Paths, ShadowMap,
                         testing::Values(ShadowMapTarget::PATH_DEPTH_TEXTURE, ShadowMapTarget::PATH_DEPTH_COPY,
                                         ShadowMapTarget::PATH_COLOUR_DEPTH));

// Our "shadowmap" effect: the receiver's eye-space position through "shadowCam" into the shadow
// texture, compared there; shadowed fragments keep 40 % of their colour.
bool LoadShadowEffect(SceneWorld& world)
{
    ProgramManager& programs = world.materials.programs;
    // The programs are switched on and given their file system before the effect list is read,
    // since that is opened by name.
    programs.SetEnabledKinds(&gltest::Extensions(), true, true, true, true);
    programs.SetFileSystem(olk::g_vfs);
    // The vector stands to the left of shadowCam, so GLSL multiplies by the transpose of the
    // matrix as uploaded.
    world.archive.Write("shadow.vert", "uniform mat4 shadowCam;\nvarying vec4 shadowCoord;\n"
                                       "void main()\n{\n gl_Position = ftransform();\n"
                                       " shadowCoord = (gl_ModelViewMatrix * gl_Vertex) * shadowCam;\n"
                                       " gl_FrontColor = gl_Color;\n}\n");
    // shadow2DProj divides by w and compares: 1 where the fragment is lit, giving the full colour,
    // and 0 in shadow, giving 0.4 of it.
    world.archive.Write("shadow.frag", "uniform sampler2DShadow shadowMapTex;\nvarying vec4 shadowCoord;\n"
                                       "void main()\n{\n float lit = shadow2DProj(shadowMapTex, shadowCoord).r;\n"
                                       " gl_FragColor = vec4(gl_Color.rgb * (0.4 + 0.6 * lit), 1.0);\n}\n");
    // The parameter names have to equal the uniform names in the two shaders.
    world.archive.Write("effects.txt",
                        "EFFECT_LIST\n EFFECT NAME \"shadowmap\" PARAMETERS_BEGIN\n"
                        "  PARAMETER NAME \"shadowMapTex\" TYPE SAMPLER_2D_SHADOW SIZE 1 DATA 0 END_OF_PARAMETER\n"
                        "  PARAMETER NAME \"shadowCam\" SEMANTIC VALUE TYPE FLOAT_MAT4 SIZE 1 DATA 1 0 0 0 0 1 0 0 0 0 1 0 0 0 "
                        "0 1 END_OF_PARAMETER\n"
                        " END_OF_PARAMETERS EFFECT_DESC_END\n"
                        "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n"
                        " EFFECT_COMBINATION EFFECTS EFFECT \"shadowmap\" EFFECTS_END\n"
                        "  SHADERS VERTEX_SHADER \"shadow.vert\" FRAGMENT_SHADER \"shadow.frag\" SHADERS_END\n"
                        " EFFECT_COMBINATION_END\n"
                        "EFFECT_COMBINATIONS_END\n");
    // A list may parse and still lack the effect, so its id is looked up too.
    return programs.LoadEffectList("effects.txt") == 0 && programs.GetEffectId("shadowmap") >= 0;
}

TEST(ShadowMapReceivers, FloorUnderTheBoxReadsDarkerThanOpenFloor)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    Target target;
    ASSERT_TRUE(target.IsComplete());
    SceneWorld world(&gltest::Extensions());
    world.arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
    // Has to come before CreateShadowResources, where the materials change to their shadow
    // variants.
    ASSERT_TRUE(LoadShadowEffect(world));
    std::vector<MeshBase*> meshes;
    {
        // The inner block ends the scene's life before the meshes are released and the world is
        // destroyed.
        UScene scene;
        AddActiveCamera(scene, SIZE, Vector3(0, -600, 400));
        const int grey = world.MakeMaterial("ground", 0.8f, 0.8f, 0.8f, 1, 0, false, true);
        const int red = world.MakeMaterial("box", 1, 0, 0, 1, 0, false, true);
        meshes.push_back(world.MakeBox(-300, -300, -20, 300, 300, 0));
        SceneNode* ground = scene.CreateLeaf(nullptr, meshes.back(), grey, nullptr, -1);
        meshes.push_back(world.MakeBox(-60, -60, 100, 60, 60, 160));
        scene.CreateLeaf(nullptr, meshes.back(), red, nullptr, -1);
        scene.GetSceneRoot()->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, true, true);
        scene.GetSceneRoot()->SetMaterialOverride(true, true);
        LightSetup light;
        light.dirL0[0] = 0.1f;
        light.dirL0[1] = 0.05f;
        light.dirL0[2] = 1.0f;
        scene.SetLighting(&light);
        scene.CreateShadowResources();
        ASSERT_TRUE(scene.HasShadowResources());
        // The ground took the shadow variant and became a receiver.
        const int variant = static_cast<SceneDummyModelLeaf*>(ground)->GetMaterialId();
        EXPECT_NE(variant, grey);
        // Ground and box, in the order their leaves were made.
        ASSERT_EQ(scene.GetShadowReceivers().size(), 2u);
        EXPECT_EQ(scene.GetShadowReceivers()[0].leaf, ground);
        EXPECT_GE(scene.GetShadowReceivers()[0].parameterIndex, 0);

        std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
        // Two frames, as the light fits the whole scene's box on the first and the seen leaves
        // after that.
        for (int frame = 0; frame < 2; ++frame) {
            target.Clear();
            scene.RenderScene();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        glFinish();
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Projects a world point to its pixel and returns the red byte there.
        auto at = [&](const Vector3& p) {
            float x = 0, y = 0, depth = 0;
            scene.ProjectPoint(p, &x, &y, &depth);
            return int(pixels[(size_t(y) * SIZE + size_t(x)) * 4]);
        };
        // The point lies under the box yet in view of the camera: the line to the eye at (0, -600,
        // 400) has already moved to y = -165 when it reaches the height of the box's bottom, z =
        // 100.
        const int shaded = at(Vector3(0, -20, 0));
        const int open = at(Vector3(200, -150, 0));
        // 0.8 * 255 = 204 in the light, and 40 % of that is 81.6 in shadow.
        EXPECT_NEAR(open, 204, 3);
        EXPECT_NEAR(shaded, 82, 3);
    }
    for (MeshBase*& mesh : meshes)
        world.meshes.ReleaseMesh(mesh, true);
}

TEST(ShadowMapPath, SwitchesReportDepthTexturesAbsent)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    EXPECT_EQ(ShadowMapTarget::ChoosePath(), ShadowMapTarget::PATH_DEPTH_TEXTURE);
    ShadowMapTarget::SetRenderDepthTextureAbsent(true);
    EXPECT_EQ(ShadowMapTarget::ChoosePath(), ShadowMapTarget::PATH_DEPTH_COPY);
    // Takes precedence over the first switch, which is still on.
    ShadowMapTarget::SetDepthTexturesAbsent(true);
    EXPECT_EQ(ShadowMapTarget::ChoosePath(), ShadowMapTarget::PATH_COLOUR_DEPTH);
    ShadowMapTarget::SetRenderDepthTextureAbsent(false);
    ShadowMapTarget::SetDepthTexturesAbsent(false);
}

TEST(ShadowMapPath, PackedDepthUnpacks)
{
    const uint8_t zero[3] = {0, 0, 0};
    const uint8_t half[3] = {127, 127, 127};
    const uint8_t full[3] = {255, 0, 0};
    EXPECT_FLOAT_EQ(ShadowMapTarget::UnpackDepth(zero), 0.0f);
    // 127 / 255 alone is 0.49804, so the tolerance of 0.0001 holds only if the lower bytes add the
    // missing part.
    EXPECT_NEAR(ShadowMapTarget::UnpackDepth(half), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(ShadowMapTarget::UnpackDepth(full), 1.0f);
}

}
