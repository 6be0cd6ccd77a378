// The scene drawn by Mesa into a 256 x 256 framebuffer with a depth buffer: our cube and model seen
// through the scene camera, culling when the camera turns away, the transparent pass, and the
// outdoor lighting of materials by our own shader effect.

#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#include "libvorrel/scene/uscene/UScene.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CLocString.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Side of the square target in pixels; SIZE / 2 is the middle of the view, where the camera's line
// of sight ends.
constexpr int SIZE = 256;

using Target = SceneTarget;

// Compares colours with a tolerance of 2 per channel, because rounding differs: half of 255 is
// 127.5 and may be stored as 127 or 128. On failure both colours are printed.
testing::AssertionResult Near(std::array<int, 3> got, std::array<int, 3> want)
{
    for (int i = 0; i < 3; ++i)
        if (got[i] < want[i] - 2 || got[i] > want[i] + 2)
            return testing::AssertionFailure()
                   << "(" << got[0] << ", " << got[1] << ", " << got[2] << ") is not near (" << want[0] << ", "
                   << want[1] << ", " << want[2] << ")";
    return testing::AssertionSuccess();
}

// Shared ground for the drawing tests: a target, a world and a scene with an active camera at y =
// -500 that looks toward the origin. Box meshes made through AddBox are noted in a list and given
// back in TearDown.
class SceneRender : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs. It then finds null
        // pointers and an empty mesh list and does not touch the world.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        target = std::make_unique<Target>();
        ASSERT_TRUE(target->IsComplete());
        world = MakeContextWorld();
        scene = std::make_unique<UScene>();
        camera = AddActiveCamera(*scene, SIZE, Vector3(0, -500, 0));
    }
    void TearDown() override
    {
        // The scene goes first because its leaves use the meshes and materials, then the meshes
        // and the model are released while the world that holds them still exists. The framebuffer
        // goes last.
        scene.reset();
        for (MeshBase*& mesh : meshes)
            world->meshes.ReleaseMesh(mesh, true);
        if (model)
            world->models.ReleaseModel(model, true);
        world.reset();
        target.reset();
    }

    // Adds a cube centred on (x, 0, 0) directly under the root. It has no matrix, so the vertices
    // themselves hold the position: AddBox(-120, 30, m) spans x from -150 to -90, with its near
    // face at y = -30.
    SceneNode* AddBox(float x, float half, int material)
    {
        MeshBase* mesh = world->MakeBox(x - half, -half, -half, x + half, half, half);
        meshes.push_back(mesh);
        return scene->CreateLeaf(nullptr, mesh, material, nullptr, -1);
    }

    // Draws one frame on a cleared target and returns its pixels. The GL error check sits here, so
    // a test that draws notices a bad call in the frame it came from.
    std::vector<uint8_t> Draw()
    {
        target->Clear();
        scene->RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target->Read();
    }

    // Our effect list: "outdoorLight" with its five parameters and a GLSL program that lights by
    // them, and the effects "viewerLight" and "defaultColor" without programs of their own.
    bool LoadEffects()
    {
        ProgramManager& programs = world->materials.programs;
        // The program kinds and the file system have to be set before LoadEffectList, which reads
        // the list and the shader files it names from the archive.
        programs.SetEnabledKinds(&gltest::Extensions(), true, true, true, true);
        programs.SetFileSystem(olk::g_vfs);
        // The light is the ambient colour plus, for either light, its colour times the cosine
        // between normal and direction. Directions therefore point toward the light, and a face
        // turned away gets just the ambient part.
        world->archive.Write("light.vert",
                             "uniform vec4 wDirL0;\nuniform vec4 wDirL1;\nuniform vec4 colorL0;\nuniform vec4 colorL1;\n"
                             "uniform vec4 ambientColor;\n"
                             "void main()\n{\n gl_Position = ftransform();\n vec3 n = normalize(gl_Normal);\n"
                             " vec3 light = ambientColor.rgb + colorL0.rgb * max(dot(n, wDirL0.xyz), 0.0)\n"
                             "            + colorL1.rgb * max(dot(n, wDirL1.xyz), 0.0);\n"
                             " gl_FrontColor = vec4(gl_Color.rgb * light, 1.0);\n}\n");
        world->archive.Write("light.frag", "void main()\n{\n gl_FragColor = gl_Color;\n}\n");
        std::string parameters;
        // The five names must match the uniforms of the vertex shader above. They start at zero,
        // so a lit picture shows that the scene supplied the values.
        for (const char* name : {"wDirL0", "wDirL1", "colorL0", "colorL1", "ambientColor"})
            parameters += std::string("  PARAMETER NAME \"") + name +
                          "\" SEMANTIC VALUE TYPE FLOAT_VEC4 SIZE 1 DATA 0 0 0 0 END_OF_PARAMETER\n";
        world->archive.Write("effects.txt",
                             "EFFECT_LIST\n EFFECT NAME \"outdoorLight\" PARAMETERS_BEGIN\n" + parameters +
                                 " END_OF_PARAMETERS EFFECT_DESC_END\n"
                                 " EFFECT NAME \"viewerLight\" EFFECT_DESC_END\n"
                                 " EFFECT NAME \"defaultColor\" EFFECT_DESC_END\n"
                                 "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n"
                                 " EFFECT_COMBINATION EFFECTS EFFECT \"outdoorLight\" EFFECTS_END\n"
                                 "  SHADERS VERTEX_SHADER \"light.vert\" FRAGMENT_SHADER \"light.frag\" SHADERS_END\n"
                                 " EFFECT_COMBINATION_END\n"
                                 "EFFECT_COMBINATIONS_END\n");
        // Reading the list is not enough; the effect must also be known by its name.
        return programs.LoadEffectList("effects.txt") == 0 && programs.GetEffectId("outdoorLight") >= 0;
    }

    // Window position (from the bottom left) of a world point in the last drawn frame.
    std::array<int, 2> Project(const Vector3& point)
    {
        // The fractions are cut off, so the result is the pixel that contains the point. It
        // depends on the last frame's camera, which is why the tests call it after Draw.
        float x = 0, y = 0, depth = 0;
        scene->ProjectPoint(point, &x, &y, &depth);
        return {int(x), int(y)};
    }

    std::unique_ptr<Target> target;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<UScene> scene;
    // Belongs to the scene; a test that replaces the scene has to fetch the camera again.
    SceneCamera* camera = nullptr;
    // Meshes to be released in TearDown. A test that makes a box without AddBox has to add it here
    // itself.
    std::vector<MeshBase*> meshes;
    BasicModelBase* model = nullptr;
};

}

TEST_F(SceneRender, CubeAndModelShowTheirMaterialColours)
{
    const int red = world->MakeMaterial("red", 1, 0, 0, 1);
    AddBox(0, 50, red);
    model = world->models.Load("twomesh.mdl", false);
    ASSERT_NE(model, nullptr);
    // Makes the material of the model's first mesh green, so that the model can be told from the
    // red cube in the picture.
    world->materials.materials.SetColour(model->GetMeshMaterial(0), 0, 1, 0, 1);
    const Matrix4 place = [] { Matrix4 m; m.MakeTranslation(150, 0, 0); return m; }();
    SceneNode* node = scene->CreateModelNode(nullptr, model, &place, -1, false);
    ASSERT_NE(node, nullptr);

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_TRUE(Near(Target::At(pixels, SIZE / 2, SIZE / 2), {255, 0, 0}));
    const std::array<int, 2> body = Project(Vector3(150, 0, 0));
    // The model stands at x = 150 and must appear clearly to the right of the middle, beyond pixel
    // 168. Otherwise the colour check below could hit the cube.
    EXPECT_GT(body[0], SIZE / 2 + 40);
    EXPECT_TRUE(Near(Target::At(pixels, body[0], body[1]), {0, 255, 0}));
    for (auto corner : {std::array<int, 2>{2, 2}, {SIZE - 3, 2}, {2, SIZE - 3}, {SIZE - 3, SIZE - 3}})
        EXPECT_TRUE(Near(Target::At(pixels, corner[0], corner[1]), {0, 0, 0}));
    // One leaf for the cube and two for the model.
    EXPECT_EQ(scene->CountVisibleMeshNodes(), 3);
    EXPECT_EQ(scene->CountMeshNodes(false), 3);

    // Turned away, every mesh node is culled and nothing is drawn.
    camera->LookAt(Vector3(0, -500, 0), Vector3(0, -1000, 0), Vector3(0, 0, 1));
    const std::vector<uint8_t> away = Draw();
    EXPECT_EQ(scene->CountVisibleMeshNodes(), 0);
    EXPECT_TRUE(Near(Target::At(away, SIZE / 2, SIZE / 2), {0, 0, 0}));

    // Hidden nodes leave the view too.
    camera->LookAt(Vector3(0, -500, 0), Vector3(0, 0, 0), Vector3(0, 0, 1));
    node->Hide();
    const std::vector<uint8_t> hidden = Draw();
    EXPECT_EQ(scene->CountVisibleMeshNodes(), 1);
    // The camera is back where it was for the first frame, so the position worked out then still
    // marks the model's place, which is now black.
    EXPECT_TRUE(Near(Target::At(hidden, body[0], body[1]), {0, 0, 0}));
}

TEST_F(SceneRender, PickingFindsTheTreeNodeUnderTheScreenPoint)
{
    // A drawn box gives the scene its bounds; a node with the cube tree of the same size answers picks.
    std::unique_ptr<BSPTree> cube = bsptest::CubeTree();
    // Half the edge is 100, so the near face lies at y = -100, the value expected for the hit.
    AddBox(0, 100, world->MakeMaterial("red", 1, 0, 0, 1));
    SceneNode* solid = scene->GetSceneRoot()->AddChild(new SceneNode, nullptr);
    // The node gets a bare pointer here; the tree still belongs to the local unique_ptr.
    solid->SetBSPTree(cube.get(), nullptr, true, 1);
    Draw();
    ASSERT_TRUE(scene->UpdateBoundingBox());

    Vector3 hit(0, 0, 0);
    // Screen points are given as fractions of the view, so (0.5, 0.5) is the middle and the ray
    // runs along the y axis.
    EXPECT_EQ(scene->PickNode(0.5f, 0.5f, &hit), solid);
    EXPECT_NEAR(hit.y, -100.0f, 1e-2f);   // the face toward the eye
    EXPECT_NEAR(hit.x, 0.0f, 1e-2f);
    // Beside the scene's box the ray meets nothing.
    Vector3 missed(7, 7, 7);
    EXPECT_EQ(scene->PickNode(0.02f, 0.5f, &missed), nullptr);
    EXPECT_EQ(missed.x, 7.0f);
    // The local unique_ptr deletes the tree at the end of the test body, before TearDown destroys
    // the scene, so the node has to let go of it first.
    solid->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST_F(SceneRender, BlendedLeavesAreDrawnInTheTransparentPass)
{
    // Alpha 0.5 together with a blend mode sends the leaf to the transparent pass. Over the black
    // background its blue becomes 0.5 * 255, about 128.
    const int blue = world->MakeMaterial("glass", 0, 0, 1, 0.5f, BM_DEFAULT);
    const int red = world->MakeMaterial("red", 1, 0, 0, 1);
    SceneNode* glass = AddBox(-120, 30, blue);
    SceneNode* solid = AddBox(120, 30, red);
    const std::vector<uint8_t> pixels = Draw();
    // One entry in the list of view 0: the glass is there and the opaque red box is not.
    ASSERT_EQ(scene->GetTransparentList(0).size(), 1u);
    EXPECT_EQ(scene->GetTransparentList(0)[0].node, glass);
    // A point on the near face is projected, not the centre of the box, so the sampled pixel
    // belongs to that face.
    const std::array<int, 2> g = Project(Vector3(-120, -30, 0));
    const std::array<int, 2> s = Project(Vector3(120, -30, 0));
    EXPECT_TRUE(Near(Target::At(pixels, g[0], g[1]), {0, 0, 128}));
    EXPECT_TRUE(Near(Target::At(pixels, s[0], s[1]), {255, 0, 0}));
    (void)solid;
}

TEST_F(SceneRender, ANodeOfTheOtherLayerLeavesItsChildrenToTheirOwnMerits)
{
    const int red = world->MakeMaterial("red", 1, 0, 0, 1);
    const int green = world->MakeMaterial("green", 0, 1, 0, 1);
    const int blue = world->MakeMaterial("glass", 0, 0, 1, 0.5f, BM_DEFAULT);
    // A layer node (a red box on the left) with a green box on the right and a pane of glass in the
    // middle below it; the children are of the normal layer.
    SceneNode* layer = AddBox(-100, 30, red);
    // The flag is set before the children are made, and the assertion further down confirms that a
    // child created under a layer node does not take it over.
    layer->SetFlags(SceneNode::FLAG_LAYER, true, false);
    meshes.push_back(world->MakeBox(70, -30, -30, 130, 30, 30));
    SceneNode* solid = scene->CreateLeaf(layer, meshes.back(), green, nullptr, -1);
    meshes.push_back(world->MakeBox(-30, -30, -30, 30, 30, 30));
    SceneNode* pane = scene->CreateLeaf(layer, meshes.back(), blue, nullptr, -1);
    ASSERT_FALSE(solid->HasFlag(SceneNode::FLAG_LAYER));

    std::vector<uint8_t> pixels = Draw();
    // The camera stays put for the whole test, so these three positions serve the later frames
    // too.
    const std::array<int, 2> l = Project(Vector3(-100, -30, 0));
    const std::array<int, 2> r = Project(Vector3(100, -30, 0));
    const std::array<int, 2> m = Project(Vector3(0, -30, 0));
    EXPECT_TRUE(Near(Target::At(pixels, l[0], l[1]), {0, 0, 0}));
    EXPECT_TRUE(Near(Target::At(pixels, r[0], r[1]), {0, 255, 0}));
    EXPECT_TRUE(Near(Target::At(pixels, m[0], m[1]), {0, 0, 128}));
    ASSERT_EQ(scene->GetTransparentList(0).size(), 1u);
    EXPECT_EQ(scene->GetTransparentList(0)[0].node, pane);
    // Bit 0 of the mask stands for view 0. The layer node is not seen there but its child is, so
    // the walk has to go on below a node that is not drawn itself.
    EXPECT_EQ(layer->GetVisibilityMask() & 1u, 0u);
    EXPECT_EQ(solid->GetVisibilityMask() & 1u, 1u);

    // In layer mode the roles turn: the layer node alone is drawn.
    scene->SetLayerMode(true);
    pixels = Draw();
    EXPECT_TRUE(Near(Target::At(pixels, l[0], l[1]), {255, 0, 0}));
    EXPECT_TRUE(Near(Target::At(pixels, r[0], r[1]), {0, 0, 0}));
    EXPECT_TRUE(Near(Target::At(pixels, m[0], m[1]), {0, 0, 0}));
    EXPECT_TRUE(scene->GetTransparentList(0).empty());

    // A hidden node still takes its whole subtree out of the view.
    scene->SetLayerMode(false);
    layer->Hide();
    pixels = Draw();
    // The children have no hidden flag of their own; they vanish because their parent is hidden,
    // unlike with the layer flag.
    EXPECT_TRUE(Near(Target::At(pixels, r[0], r[1]), {0, 0, 0}));
    EXPECT_TRUE(Near(Target::At(pixels, m[0], m[1]), {0, 0, 0}));
}

TEST_F(SceneRender, TheSkyBoxShowsInTheGameSceneOnly)
{
    const int blue = world->MakeMaterial("sky", 0, 0, 1, 1);
    for (const bool game : {false, true}) {
        SCOPED_TRACE(game ? "game scene" : "scene");
        if (game) {
            // The old scene is destroyed before the new one is made; with the assignment alone
            // both would exist for a moment. The old camera pointer dies with it, hence the new
            // call below.
            scene.reset();
            scene = std::make_unique<ZUNUScene>();
            camera = AddActiveCamera(*scene, SIZE, Vector3(0, -500, 0));
        }
        // The sky-box root stands at the eye: the box lies ahead of it, in the middle of the view.
        meshes.push_back(world->MakeBox(-40, 160, -40, 40, 240, 40));
        scene->CreateLeaf(scene->GetSkyBoxRoot(), meshes.back(), blue, nullptr, -1);
        const std::vector<uint8_t> pixels = Draw();
        EXPECT_TRUE(Near(Target::At(pixels, SIZE / 2, SIZE / 2), game ? std::array<int, 3>{0, 0, 255}
                                                                       : std::array<int, 3>{0, 0, 0}));
        // The plain scene keeps the sky-box root hidden, which explains the black pixel in the
        // first round.
        EXPECT_EQ(scene->GetSkyBoxRoot()->IsHidden(), !game);
    }
}

TEST_F(SceneRender, DebugPointsOfZeroFramesAreDrawnOnce)
{
    // The last argument is the number of further frames. With 0 the point is gone after the first
    // draw; with 1 the line outlives the first draw and goes with the second.
    scene->AddDebugPoint(Vector3(0, 0, 0), 1, 1, 0, 0);
    scene->AddDebugLine(Vector3(-10, 0, 0), Vector3(10, 0, 0), 1, 1, 1, 1);
    Draw();
    EXPECT_EQ(scene->GetDebugPointCount(), 0u);
    EXPECT_EQ(scene->GetDebugLineCount(), 1u);
    Draw();
    EXPECT_EQ(scene->GetDebugLineCount(), 0u);

    // A frame whose owner ends it without the debug display still ages the items.
    scene->AddDebugPoint(Vector3(0, 0, 0), 1, 1, 0, 1);
    // Same count without any drawing: a point with 1 frame is still there after the first EndFrame
    // and gone after the second.
    scene->EndFrame();
    EXPECT_EQ(scene->GetDebugPointCount(), 1u);
    scene->EndFrame();
    EXPECT_EQ(scene->GetDebugPointCount(), 0u);
}

TEST_F(SceneRender, OutdoorLightBrightensTheFaceTowardLightZero)
{
    ASSERT_TRUE(LoadEffects());

    // The last argument asks for a texture, which the lighting effect needs, since shader effects
    // are put on textured materials alone.
    const int white = world->MakeMaterial("white", 1, 1, 1, 1, BM_NONE, false, true);
    SceneNode* cube = AddBox(0, 50, white);
    cube->SetOpaque(true, true);
    // Seen from the front, the left and above, both the face toward light 0 and the top are in the
    // picture.
    camera->LookAt(Vector3(-300, -500, 300), Vector3(0, 0, 0), Vector3(0, 0, 1));

    LightSetup setup;
    // Points along the normal of the face at y = -50, so the cosine there is 1. For the top, whose
    // normal is +z, it is 0. The second direction is all zeros and adds nothing anywhere.
    const float toFront[4] = {0, -1, 0, 0};
    const float none[4] = {0, 0, 0, 0};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    std::copy(toFront, toFront + 4, setup.dirL0);
    std::copy(none, none + 4, setup.dirL1);
    std::copy(ambient, ambient + 4, setup.ambientColor);
    scene->SetLighting(&setup);
    auto* leaf = static_cast<SceneModelLeaf*>(cube);
    // The leaf has moved to a variant of its material that carries the effect, so the white one
    // stays as it was for other users.
    EXPECT_NE(leaf->GetMaterialId(), white);
    EXPECT_TRUE(world->materials.materials.HasEffectByName(leaf->GetMaterialId(), "outdoorLight", false));

    const std::vector<uint8_t> lit = Draw();
    const std::array<int, 2> front = Project(Vector3(0, -50, 0));
    const std::array<int, 2> top = Project(Vector3(0, 0, 50));
    const std::array<int, 3> toward = Target::At(lit, front[0], front[1]);
    const std::array<int, 3> away = Target::At(lit, top[0], top[1]);
    EXPECT_GT(toward[0], away[0] + 100) << toward[0] << " " << away[0];
    // The top gets just the ambient part: 0.2 * 255 = 51.
    EXPECT_TRUE(Near(away, {51, 51, 51}));

    scene->ToggleLighting();
    EXPECT_FALSE(world->materials.materials.HasEffectByName(leaf->GetMaterialId(), "outdoorLight", false));
    scene->ToggleLighting();
    // Switching off and on again must lead back to the same picture, byte for byte.
    EXPECT_EQ(Draw(), lit);
}

TEST_F(SceneRender, DefaultColourMakesOneSharedVariant)
{
    ASSERT_TRUE(LoadEffects());
    MaterialManager& materials = world->materials.materials;
    // Shader effects live only on textured materials: an untextured one takes the colour alone.
    for (const bool textured : {true, false}) {
        SCOPED_TRACE(textured ? "textured" : "untextured");
        const int white = world->MakeMaterial(textured ? "white" : "plain", 1, 1, 1, 1, BM_NONE, false, textured);
        auto* a = static_cast<SceneModelLeaf*>(AddBox(-100, 20, white));
        auto* b = static_cast<SceneModelLeaf*>(AddBox(100, 20, white));
        // Counts the material slots in use; freed ones give null. Comparing the count before and
        // after shows how many entries a call has made.
        const auto live = [&] {
            int n = 0;
            for (uint32_t id = 0; id < materials.GetSlotCount(); ++id)
                n += materials.FindEntry(int(id)) != nullptr;
            return n;
        };
        const int count = live();

        a->SetDefaultColor(0.5f, 0.25f, 1.0f, 1.0f);
        const int tinted = a->GetMaterialId();
        EXPECT_NE(tinted, white);
        EXPECT_EQ(materials.HasEffectByName(tinted, "defaultColor", false), textured);
        // Element 1 is green, the channel set to 0.25 above.
        EXPECT_EQ(materials.GetColourPtr(tinted)[1], 0.25f);
        b->SetDefaultColor(0.5f, 0.25f, 1.0f, 1.0f);
        EXPECT_EQ(b->GetMaterialId(), tinted);
        // One reference for each of the two leaves.
        EXPECT_EQ(world->materials.GetRefCount(tinted), 2);
        const int references = world->materials.GetRefCount(tinted);
        a->SetDefaultColor(0.5f, 0.25f, 1.0f, 1.0f);   // already that colour: the same material
        EXPECT_EQ(a->GetMaterialId(), tinted);
        EXPECT_EQ(world->materials.GetRefCount(tinted), references);
        EXPECT_EQ(live(), count + 1);   // one variant for both leaves
    }
}

// Two leaves on one textured material each ask for red: the first gets a new variant and keeps it
// when it asks again, the second gets the same variant and no other entry is made. The texture is
// an image, or a texture-animation script, which is never shared between descriptions but still
// serves the stage of the variant it was made for.
TEST_F(SceneRender, RedDefaultColourAskedTwiceThenByASecondLeafIsOneVariant)
{
    ASSERT_TRUE(LoadEffects());
    MaterialManager& materials = world->materials.materials;
    // A script with a single frame that shows the same image as the first round, so the two rounds
    // differ just in the kind of texture.
    world->archive.Write("blink.anim", "TEX_ANIMATION \"blink\"\r\nTEX_ANIMATION_DATA\r\n"
                                       "  FRAME TEXTURE FILE_NAME \"white.tga\" MIPMAP_OFF END_OF_TEXTURE\r\n"
                                       "END_OF_TEX_ANIMATION_DATA\r\nEND_OF_TEX_ANIMATION\r\n");
    const auto live = [&] {
        int n = 0;
        for (uint32_t id = 0; id < materials.GetSlotCount(); ++id)
            n += materials.FindEntry(int(id)) != nullptr;
        return n;
    };
    for (const char* texture : {"white.tga", "blink.anim"}) {
        SCOPED_TRACE(texture);
        Material material(&world->materials.textures);
        material.name = texture;
        material.AddTextureStage(texture, 0, true, false, false);
        const int white = materials.CreateMaterial(material, true);
        // The test takes a reference of its own, so the white entry does not depend on the leaves,
        // which both leave it for the red variant. Without it the count at the end could come out
        // one too low.
        materials.AddRef(white);
        // Makes sure the texture stage was accepted; without a texture there would be no shader
        // effect to check below.
        ASSERT_EQ(materials.FindEntry(white)->textureCount, 1);
        auto* a = static_cast<SceneModelLeaf*>(AddBox(-100, 20, white));
        auto* b = static_cast<SceneModelLeaf*>(AddBox(100, 20, white));
        // Counted after the leaves exist and before the first colour change, so the one extra
        // entry at the end is the shared variant.
        const int count = live();
        a->SetDefaultColor(1, 0, 0, 1);
        const int red = a->GetMaterialId();
        EXPECT_NE(red, white);
        EXPECT_TRUE(materials.HasEffectByName(red, "defaultColor", false));
        a->SetDefaultColor(1, 0, 0, 1);
        EXPECT_EQ(a->GetMaterialId(), red);
        b->SetDefaultColor(1, 0, 0, 1);
        EXPECT_EQ(b->GetMaterialId(), red);
        EXPECT_EQ(world->materials.GetRefCount(red), 2);
        EXPECT_EQ(live(), count + 1);
    }
}

TEST_F(SceneRender, StatisticsCountFacesAndMeshesSeenInViewZero)
{
    const int red = world->MakeMaterial("red", 1, 0, 0, 1);
    AddBox(0, 50, red);
    AddBox(-3000, 50, red);   // far outside the view
    // Returns the statistics as a narrow string. The wide text is cut down character by character,
    // which loses nothing as long as it is plain ASCII.
    const auto statistics = [&] {
        olk::CLocString text;
        scene->DrawStatistics(text);
        std::string wide;
        for (int i = 0; i < text.GetText().GetLength(); ++i)
            wide.push_back(char(text.GetText().c_str()[i]));
        EXPECT_EQ(wide, std::string(text.c_str()));   // the wide text is the key, widened
        return wide;
    };

    scene->SetShowStatistics(true);   // without a shown window only the text is made
    Draw();
    // A box has 6 sides of 2 triangles, so two boxes give 24 faces, of which the 12 of the near
    // box are seen. The optimized counts stay 0 because this scene has no face tree.
    EXPECT_EQ(statistics(), "Faces - not_opt: 24, opt: 0<BR>FacesSeen: not_opt: 12, opt_solid: (0, 0, 0), "
                            "opt_transp: (0, 0)<BR>Meshes: 2, MeshesSeen: 1");
    // With the camera turned away the totals of 24 faces and 2 meshes stay, as they describe the
    // scene, while the seen counts fall to 0.
    camera->LookAt(Vector3(0, -500, 0), Vector3(0, -1000, 0), Vector3(0, 0, 1));
    Draw();
    EXPECT_EQ(statistics(), "Faces - not_opt: 24, opt: 0<BR>FacesSeen: not_opt: 0, opt_solid: (0, 0, 0), "
                            "opt_transp: (0, 0)<BR>Meshes: 2, MeshesSeen: 0");
}
