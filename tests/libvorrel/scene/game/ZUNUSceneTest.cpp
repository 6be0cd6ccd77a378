// The game scene in a real 256 x 256 window under the virtual display, with the packed game data
// (our effect lists, shaders and textures) as the archive: its shared render targets, the plain and
// HDR paths, the special views read back from the window, node tags and the view-mode materials.

#include "libvorrel/scene/game/ZUNUScene.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "tests/libvorrel/scene/game/GameDataWindow.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/rendering/SceneColorTable.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/BasicOglWnd.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the game scene in two stages: the first tests work on node tags, static tables and
// target counting without opening a window, the later ones draw in one. In the window tests
// MakeScene fills a scene, the test renders it or maps its materials to a view, and ReadWindow or
// TargetRed brings pixels back for comparison. The render targets are static and counted by
// reference across scenes, so the moment a scene is destroyed matters to the result. Tests that
// map or draw a special view, or draw with HDR, call CreateFxMaterials first. Helpers that switch
// to a target's context make the main window active again.
constexpr int SIZE = 256;

// A node with the given user data, as another owner of the slot would leave it.
class SlotProbe : public ZUNUScene
{
public:
    // Fills the slot behind the scene's back: the size in bytes goes into one field and the
    // address of a zeroed array into the other as an integer. No pointer is kept here, so
    // afterwards the slot is the only holder of the array.
    static void Put(SceneNode* node, int size)
    {
        NodeDataSize(node) = size;
        NodeData(node) = reinterpret_cast<uintptr_t>(new uint8_t[size_t(size)]());
    }
    static int Size(SceneNode* node) { return NodeDataSize(node); }
};

// Asking for a tag is what creates it, so a node without data never yields null. The second
// request must return the same pointer; a fresh allocation on each call would lose the kind and
// value already stored.
TEST(ZUNUSceneTags, UntaggedNodesGetAZeroedTagThatStays)
{
    SceneNode node;
    ZUNUNodeTag* tag = ZUNUScene::GetNodeTag(&node);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->kind, 0);
    EXPECT_FALSE(tag->flag);
    EXPECT_EQ(tag->value, 0);
    EXPECT_EQ(SlotProbe::Size(&node), 12);
    tag->kind = ZUNUScene::TAG_INTERFACE;
    tag->value = 7;
    EXPECT_EQ(ZUNUScene::GetNodeTag(&node), tag);
    EXPECT_EQ(ZUNUScene::GetNodeTag(&node)->value, 7);

    // Data of another size gives way to a fresh zeroed tag.
    SceneNode other;
    // Put's bytes are zero already, so a kind of 0 alone would not prove a replacement. The
    // recorded size going from 20 to 12 does, as the size is what tells a tag from foreign data.
    SlotProbe::Put(&other, 20);
    EXPECT_EQ(ZUNUScene::GetNodeTag(&other)->kind, 0);
    EXPECT_EQ(SlotProbe::Size(&other), 12);
}

TEST(ZUNUSceneTables, ViewModeTableAndThermalRows)
{
    // Asserted before any lookup because the indexes below rest on it: with 58 entries, 57 is the
    // last valid index and 58 is one past the end, where the name must come back as null.
    ASSERT_EQ(ZUNUScene::GetModeEffectCount(), 58);
    EXPECT_STREQ(ZUNUScene::GetModeEffectName(0), "diffuseMap");
    EXPECT_EQ(ZUNUScene::GetModeEffectMask(0), 0x55);
    EXPECT_STREQ(ZUNUScene::GetModeEffectName(57), "prtSmoke1");
    EXPECT_EQ(ZUNUScene::GetModeEffectName(58), nullptr);
    struct Case { const char* name; int mask; };
    // Effects are listed by name because their places in the table, apart from the first and last,
    // are not part of what is checked. A mask of 0 is a real entry, not a missing one: no view
    // switch touches such an effect.
    const Case cases[] = {{"shadowmap", 0x99}, {"lightmap", 0x95}, {"specularMap", 0x98}, {"fogOfWar", 0xaa},
                          {"fxPsiActive", 0x6a}, {"gui3dNight", 0x8a}, {"gui3dInfra", 0xa2}, {"gui3dPsi", 0x2a},
                          {"heatEmitter", 0xa6}, {"gui3dBasic", 0}, {"glow", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int found = -1;
        for (int i = 0; i < ZUNUScene::GetModeEffectCount(); ++i)
            if (std::string(ZUNUScene::GetModeEffectName(i)) == c.name)
                found = i;
        // The search leaves -1 when no name matches. The assertion ends the test there, so a
        // negative index never reaches the mask lookup.
        ASSERT_GE(found, 0);
        EXPECT_EQ(ZUNUScene::GetModeEffectMask(found), c.mask);
    }
    struct Row { int heat; float x, y, z; };
    // Heats beyond the table get a fixed row. Here -9 and -4 share one row while -3 already has
    // its own, and 7 takes the row of 0, not the brighter one of 2.
    const Row rows[] = {{-9, 0.35f, 0.08f, -0.04f}, {-4, 0.35f, 0.08f, -0.04f}, {-3, 0.4f, 0.1f, 0.1f},
                        {0, 0.55f, 0.5f, 0.2f},     {2, 0.65f, 0.6f, 0.2f},     {7, 0.55f, 0.5f, 0.2f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.heat);
        const Vector4 row = ZUNUScene::ThermalRow(r.heat);
        EXPECT_FLOAT_EQ(row.x, r.x);
        EXPECT_FLOAT_EQ(row.y, r.y);
        EXPECT_FLOAT_EQ(row.z, r.z);
        EXPECT_FLOAT_EQ(row.w, 10.0f);
    }
}

// Needs a process state in which no application exists. The scene's constructor then still raises
// the reference count to 1 but makes no windows, and its destructor must bring the count back to 0
// by the same path.
TEST(ZUNUSceneTargets, WithoutAnApplicationTheTargetsAreOnlyCounted)
{
    ASSERT_EQ(GetApp(), nullptr);
    {
        ZUNUScene scene;
        EXPECT_EQ(ZUNUScene::GetRenderTargetReferences(), 1);
        EXPECT_EQ(ZUNUScene::GetRenderTargetWindow(ZUNUScene::RT_A), nullptr);
        EXPECT_EQ(scene.GetHdrEnabled(), 0);
        EXPECT_STREQ(ZUNUScene::GetRenderTargetName(ZUNUScene::RT_G2B), "RT_G2B");
    }
    EXPECT_EQ(ZUNUScene::GetRenderTargetReferences(), 0);
    // These parameters are global and outlive the scene, so they are read after its scope has
    // closed.
    EXPECT_EQ(HdrComposeParams.x, 0.0f);
    EXPECT_EQ(HdrComposeParams.w, 0.0f);
}

// A real window with the application's managers and the packed data.
class ZUNUSceneWindow : public GameDataWindow
{
protected:
    ZUNUSceneWindow() : GameDataWindow(SIZE, "fxHdrCompose") {}
    // The order matters. Scenes go first because their leaves still point at the meshes, then the
    // meshes while the mesh manager exists, and the base class last. Entries a test has already
    // reset are null, and resetting them again does nothing.
    void TearDown() override
    {
        for (std::unique_ptr<ZUNUScene>& scene : scenes)
            scene.reset();
        // Without a main window there is no mesh manager to ask.
        if (m_main)
            for (MeshBase*& mesh : meshes)
                m_main->GetMeshManager()->ReleaseMesh(mesh, true);
        GameDataWindow::TearDown();
    }

    // Builds a material with a colour and no texture stage, which lets later tests count the
    // stages a mapping adds. It takes a reference and notes the id in ownMaterials, so a material
    // stays alive even when no leaf uses it.
    int Colour(float r, float g, float b)
    {
        Material material(m_main->GetTextureManager());
        material.name = "colour";
        material.colour = Vector4(r, g, b, 1);
        const int id = materials->CreateMaterial(material, true);
        materials->AddRef(id);
        ownMaterials.push_back(id);
        return id;
    }

    // A scene looking at a red box on a grey floor from above and aside.
    ZUNUScene* MakeScene()
    {
        // The vector owns the scene and the caller gets a plain pointer. Growing the vector moves
        // the owners but not the scenes, so earlier pointers stay valid until their entry is reset
        // or the vector is cleared.
        scenes.push_back(std::make_unique<ZUNUScene>());
        ZUNUScene* scene = scenes.back().get();
        AddActiveCamera(*scene, SIZE, Vector3(0, -500, 300));
        Fill(scene);
        return scene;
    }
    // Takes the base scene type so that a plain scene can receive exactly the same geometry. The
    // floor's top lies at z = 0 and the box, 120 units on each side, stands on it. With no parent
    // given, both leaves become children of the scene root.
    void Fill(UScene* scene)
    {
        MeshManager& meshManager = *m_main->GetMeshManager();
        meshes.push_back(MakeBoxMesh(meshManager, -300, -300, -20, 300, 300, 0));
        scene->CreateLeaf(nullptr, meshes.back(), Colour(0.5f, 0.5f, 0.5f), nullptr, -1);
        meshes.push_back(MakeBoxMesh(meshManager, -60, -60, 0, 60, 60, 120));
        scene->CreateLeaf(nullptr, meshes.back(), Colour(0.9f, 0.1f, 0.1f), nullptr, -1);
    }

    // Rendering may have left another context current, so the main window is activated first. The
    // image comes from the back buffer, as the frames drawn here are not swapped. The result holds
    // 256 * 256 * 4 = 262144 bytes, with the bottom row first.
    std::vector<uint8_t> ReadWindow()
    {
        m_app->SetActiveWnd(m_main);
        std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
        glFinish();
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Gives each image the same black start, so that lit pixels can only come from drawing. Depth
    // is cleared as well, or surfaces of the previous image would hide parts of the next.
    void ClearWindow()
    {
        m_app->SetActiveWnd(m_main);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Red of the one pixel of a 1 x 1 target.
    int TargetRed(int target)
    {
        // Each target has its own context, so the read happens there and the main window is
        // restored afterwards. The pixel starts at zero, so a read that delivers nothing gives 0
        // and misses the lower bounds the tests set.
        DesktopWnd* window = ZUNUScene::GetRenderTargetWindow(target);
        m_app->SetActiveWnd(window);
        uint8_t pixel[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        m_app->SetActiveWnd(m_main);
        return pixel[0];
    }
    void ClearTarget(int target, float value)
    {
        m_app->SetActiveWnd(ZUNUScene::GetRenderTargetWindow(target));
        glClearColor(value, value, value, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The commands are completed before the context changes, so that passes sampling this
        // target from another context find the new value.
        glFinish();
        m_app->SetActiveWnd(m_main);
    }
    // Compares the colour channels with a threshold of 8 out of 255: (8, 8, 8) still counts as
    // dark, (9, 0, 0) as lit. Alpha is left out because ClearWindow sets it to full everywhere.
    static bool AnyLit(const std::vector<uint8_t>& pixels)
    {
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] > 8 || pixels[i + 1] > 8 || pixels[i + 2] > 8)
                return true;
        return false;
    }

    std::vector<std::unique_ptr<ZUNUScene>> scenes;
    std::vector<MeshBase*> meshes;
};

// The second scene must raise the count without making new targets. Destroying the first then
// leaves the same window in place, and only the end of the second takes the targets away.
TEST_F(ZUNUSceneWindow, TwoScenesShareTheTargetsAndTheLastReleasesThem)
{
    ZUNUScene* first = MakeScene();
    ZUNUScene* second = MakeScene();
    (void)first;
    (void)second;
    EXPECT_EQ(ZUNUScene::GetRenderTargetReferences(), 2);
    struct Size { int target; int width; int height; };
    const Size sizes[] = {{ZUNUScene::RT_A, 1024, 1024}, {ZUNUScene::RT_B, 512, 512}, {ZUNUScene::RT_C, 512, 512},
                          {ZUNUScene::RT_D, 256, 256},   {ZUNUScene::RT_G0X, 1, 1},    {ZUNUScene::RT_G1, 4, 4},
                          {ZUNUScene::RT_G2, 16, 16},    {ZUNUScene::RT_G2B, 64, 64},  {ZUNUScene::RT_G3, 64, 64}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(ZUNUScene::GetRenderTargetName(s.target));
        DesktopWnd* window = ZUNUScene::GetRenderTargetWindow(s.target);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsPbuffer());
        EXPECT_EQ(window->GetClientWidth(), s.width);
        EXPECT_EQ(window->GetClientHeight(), s.height);
        EXPECT_NE(ZUNUScene::GetRenderTargetTexture(s.target), nullptr);
    }
    DesktopWnd* rtA = ZUNUScene::GetRenderTargetWindow(ZUNUScene::RT_A);
    scenes[0].reset();
    EXPECT_EQ(ZUNUScene::GetRenderTargetReferences(), 1);
    EXPECT_EQ(ZUNUScene::GetRenderTargetWindow(ZUNUScene::RT_A), rtA);
    // Counted while one scene still lives, so the difference below comes from the last release
    // alone. Both lists are summed because the check does not depend on which one a target's
    // animation is kept in; the total must fall by one for each target.
    const size_t animations = m_main->GetTexAnimManager()->GetUnshared().size() +
                              m_main->GetTexAnimManager()->GetShared().size();
    scenes[1].reset();
    EXPECT_EQ(ZUNUScene::GetRenderTargetReferences(), 0);
    for (int i = 0; i < ZUNUScene::RT_COUNT; ++i) {
        EXPECT_EQ(ZUNUScene::GetRenderTargetWindow(i), nullptr);
        EXPECT_EQ(ZUNUScene::GetRenderTargetTexture(i), nullptr);
    }
    EXPECT_EQ(m_main->GetTexAnimManager()->GetUnshared().size() + m_main->GetTexAnimManager()->GetShared().size(),
              animations - ZUNUScene::RT_COUNT);
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);
}

// Compares two full images byte for byte, so the camera, the geometry and the cleared start must
// match. The first image has to be lit, otherwise two black windows would pass as equal.
TEST_F(ZUNUSceneWindow, WithoutHdrTheSceneDrawsAsAPlainScene)
{
    ZUNUScene* scene = MakeScene();
    ClearWindow();
    scene->Render();
    const std::vector<uint8_t> game = ReadWindow();
    ASSERT_TRUE(AnyLit(game));

    // A local scene, so it is gone before TearDown releases the meshes its leaves use.
    PhysicsScene plain;
    AddActiveCamera(plain, SIZE, Vector3(0, -500, 300));
    Fill(&plain);
    ClearWindow();
    plain.RenderScene();
    EXPECT_EQ(ReadWindow(), game);
}

TEST_F(ZUNUSceneWindow, HdrFramesAlternateTheAdaptationTargets)
{
    ZUNUScene* scene = MakeScene();
    scene->SetHdrEnabled(1);
    scene->CreateFxMaterials();
    ASSERT_TRUE(scene->AreFxMaterialsMade());
    // Both start at full brightness; a frame moves one of them a tenth of the way to the scene's.
    ClearTarget(ZUNUScene::RT_G0A, 1.0f);
    ClearTarget(ZUNUScene::RT_G0B, 1.0f);
    // Read before rendering, since the toggle names the target the next frame writes: RT_G0A when
    // true, RT_G0B when false. Each Render flips it.
    const bool toggle = ZUNUScene::GetAdaptationToggle();
    const int first = toggle ? ZUNUScene::RT_G0A : ZUNUScene::RT_G0B;
    const int second = toggle ? ZUNUScene::RT_G0B : ZUNUScene::RT_G0A;

    ClearWindow();
    scene->Render();
    EXPECT_NE(ZUNUScene::GetAdaptationToggle(), toggle);
    EXPECT_TRUE(AnyLit(ReadWindow()));
    // Starting at 255, a tenth of the way to a scene brightness s gives 255 - 0.1 * (255 - s).
    // Even for a black scene that is about 230, so one step stays above 200, and it falls below
    // 250 once s is under about 205.
    const int firstAfterOne = TargetRed(first);
    EXPECT_LT(firstAfterOne, 250);
    EXPECT_GT(firstAfterOne, 200);
    // The other target keeps its clear value, which shows that a frame writes one of the pair and
    // leaves its partner as it was.
    EXPECT_EQ(TargetRed(second), 255);

    scene->Render();
    EXPECT_EQ(ZUNUScene::GetAdaptationToggle(), toggle);
    EXPECT_LT(TargetRed(second), 250);
    EXPECT_EQ(TargetRed(first), firstAfterOne);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ZUNUSceneWindow, ASceneMadeAgainInTheSameWindowAdaptsFromItsOwnStart)
{
    // Two lifetimes of the game scene, one after the other, in one window: the second makes the
    // targets anew, and its passes must draw into and sample those, not the first lifetime's images.
    for (int lifetime = 0; lifetime < 2; ++lifetime) {
        SCOPED_TRACE(lifetime);
        ZUNUScene* scene = MakeScene();
        scene->SetHdrEnabled(1);
        scene->CreateFxMaterials();
        ASSERT_TRUE(scene->AreFxMaterialsMade());
        for (int target = 0; target < ZUNUScene::RT_COUNT; ++target) {
            SCOPED_TRACE(ZUNUScene::GetRenderTargetName(target));
            TexAnimBasic* animation = ZUNUScene::GetRenderTargetTexture(target);
            ASSERT_NE(animation, nullptr);
            // The texture name the passes sample, reached through the animation, must be the one
            // the target's window draws into. Checking it in both lifetimes catches a name kept
            // from targets that were destroyed.
            EXPECT_EQ(ZUNUScene::GetRenderTargetWindow(target)->GetColorTexture(),
                      m_main->GetTextureManager()->GetGLName(animation->GetTextureIndex()));
        }
        ClearTarget(ZUNUScene::RT_G0A, 1.0f);
        ClearTarget(ZUNUScene::RT_G0B, 1.0f);
        // A lifetime renders three frames and so flips the toggle an odd number of times. The
        // roles are therefore worked out anew in each round instead of being carried over.
        const bool toggle = ZUNUScene::GetAdaptationToggle();
        const int first = toggle ? ZUNUScene::RT_G0A : ZUNUScene::RT_G0B;
        const int second = toggle ? ZUNUScene::RT_G0B : ZUNUScene::RT_G0A;

        ClearWindow();
        scene->Render();
        const int firstAfterOne = TargetRed(first);
        EXPECT_LT(firstAfterOne, 250);
        EXPECT_GT(firstAfterOne, 200);
        EXPECT_EQ(TargetRed(second), 255);
        scene->Render();
        const int secondAfterTwo = TargetRed(second);
        EXPECT_LT(secondAfterTwo, 250);
        EXPECT_EQ(TargetRed(first), firstAfterOne);
        // The third frame goes on from the first frame's value, a step further down.
        scene->Render();
        EXPECT_LT(TargetRed(first), firstAfterOne);
        EXPECT_EQ(TargetRed(second), secondAfterTwo);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Destroys the only scene, which drops the count to 0 and forces the next round to build
        // its targets again. The meshes stay in their own list until TearDown.
        scenes.clear();
        EXPECT_EQ(ZUNUScene::GetRenderTargetReferences(), 0);
    }
}

// Runs the three views through member pointers, each on a freshly cleared window, so no image
// contains remains of the one before. The comparisons below cover each pair, since two views could
// match while the third differs.
TEST_F(ZUNUSceneWindow, SpecialViewsShowDifferentImagesOfOneScene)
{
    ZUNUScene* scene = MakeScene();
    scene->CreateFxMaterials();
    std::vector<std::vector<uint8_t>> images;
    for (void (ZUNUScene::*view)() : {&ZUNUScene::RenderThermal, &ZUNUScene::RenderNight, &ZUNUScene::RenderPsi}) {
        ClearWindow();
        (scene->*view)();
        images.push_back(ReadWindow());
        EXPECT_TRUE(AnyLit(images.back()));
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[0], images[2]);
    EXPECT_NE(images[1], images[2]);
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);
}

// The materials are made on the first request, not with the scene. Index -1 leads to slot 8 when
// the second argument is true and to slot 18 when it is false, ten slots apart.
TEST_F(ZUNUSceneWindow, Gui3dMaterialsTakeTheColourTable)
{
    ZUNUScene* scene = MakeScene();
    EXPECT_FALSE(scene->AreGui3dMaterialsMade());
    const int first = scene->GetGui3dMaterial(-1, true);
    const int second = scene->GetGui3dMaterial(-1, false);
    ASSERT_TRUE(scene->AreGui3dMaterialsMade());
    EXPECT_EQ(first, scene->GetGui3dRecord().materials[8]);
    EXPECT_EQ(second, scene->GetGui3dRecord().materials[18]);
    EXPECT_NE(first, second);
    const ZUNUScene::Gui3dRecord& record = scene->GetGui3dRecord();
    // The expected colours are byte values over 255: 196 / 255 = 0.76863 and 170 / 255 = 0.66667.
    // The tolerance covers the rounding of the written decimals.
    EXPECT_NEAR(record.basicColor[2].x, 0.76863f, 1e-4f);
    EXPECT_NEAR(record.basicColor[2].y, 0.66667f, 1e-4f);
    EXPECT_FLOAT_EQ(record.basicColor[2].w, 0.9f);
    EXPECT_FLOAT_EQ(record.basicColor[7].x, 1.0f);
    EXPECT_FLOAT_EQ(record.basicColor[7].y, 0.0f);
    EXPECT_NEAR(record.basicColor[9].x, 0.878f, 1e-3f);
    EXPECT_FLOAT_EQ(record.overlayParameter[0].w, 0.08f);
    EXPECT_FLOAT_EQ(record.overlayParameter[7].w, 0.1f);
    EXPECT_FLOAT_EQ(record.overlayParameter[8].w, 0.2f);
    EXPECT_FLOAT_EQ(record.highlightColor[6].w, 0.8f);
    EXPECT_FLOAT_EQ(record.highlightColor[9].w, 1.0f);
    // Only gui3dBasic is on after making.
    EXPECT_TRUE(materials->HasEffectByName(first, "gui3dBasic", true));
    // The last argument decides what counts: true asks for an effect that is present and switched
    // on, false for one that is merely present. The overlay effect is thus built in from the start
    // and only waits to be enabled.
    EXPECT_FALSE(materials->HasEffectByName(first, "gui3dOverlay", true));
    EXPECT_TRUE(materials->HasEffectByName(first, "gui3dOverlay", false));

    scene->SetGui3dHighlight(3, true);
    EXPECT_TRUE(scene->GetGui3dHighlight(3));
    EXPECT_TRUE(materials->HasEffectByName(record.materials[3], "gui3dHilight", true));
    // Overlay mode treats slots differently: 0 and 13 switch their overlay on, while 14 is hidden
    // instead. Leaving the mode must clear both effects, whichever of them a slot had received.
    scene->SetOverlayMode(true);
    EXPECT_TRUE(materials->HasEffectByName(record.materials[0], "gui3dOverlay", true));
    EXPECT_TRUE(materials->HasEffectByName(record.materials[13], "gui3dOverlay", true));
    EXPECT_FALSE(materials->HasEffectByName(record.materials[13], "gui3dHide", true));
    EXPECT_FALSE(materials->HasEffectByName(record.materials[14], "gui3dOverlay", true));
    EXPECT_TRUE(materials->HasEffectByName(record.materials[14], "gui3dHide", true));
    scene->SetOverlayMode(false);
    for (int slot : {0, 13, 14}) {
        EXPECT_FALSE(materials->HasEffectByName(record.materials[slot], "gui3dOverlay", true));
        EXPECT_FALSE(materials->HasEffectByName(record.materials[slot], "gui3dHide", true));
    }
}

// Maps a plain material and then maps the result again. The first pass adds the heat effect and
// one texture stage; the second must find them there and add no further stage.
TEST_F(ZUNUSceneWindow, ThermalMappingClampsTheHeatAndKeepsOneNoiseStage)
{
    ZUNUScene* scene = MakeScene();
    scene->CreateFxMaterials();
    const int plain = Colour(0.2f, 0.3f, 0.4f);
    const int heated = scene->MapThermal(plain, nullptr);
    ASSERT_NE(heated, plain);
    EXPECT_TRUE(materials->HasEffectByName(heated, "heatEmitter", true));
    Material copy(m_main->GetTextureManager());
    ASSERT_TRUE(materials->GetMaterial(copy, heated));
    EXPECT_EQ(copy.stageCount, 1);

    // A material that already emits heat keeps its factor, clamped: 7 becomes 3.
    const int heatEffect = programs->GetEffectId("heatEmitter");
    const int index = materials->FindEffectParameter(heated, heatEffect, "heatFactor");
    ASSERT_GE(index, 0);
    const int32_t seven = 7;
    materials->SetEffectParameter(heated, heatEffect, index, 1, 0, &seven);
    const int again = scene->MapThermal(heated, nullptr);
    Material second(m_main->GetTextureManager());
    ASSERT_TRUE(materials->GetMaterial(second, again));
    EXPECT_EQ(second.stageCount, 1);
    const int thermoIndex = materials->FindEffectParameter(again, heatEffect, "thermoPar");
    ASSERT_GE(thermoIndex, 0);
    // The pointer leads into the material's own parameter data and has no length with it, so
    // reading four floats relies on the parameter being a four-component row. The numbers equal
    // those ThermalRow gives for 7 in the table test.
    const auto* row = static_cast<const float*>(materials->GetEffectParameterData(again, heatEffect, thermoIndex));
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(row[0], 0.55f);
    EXPECT_FLOAT_EQ(row[1], 0.5f);
    EXPECT_FLOAT_EQ(row[2], 0.2f);
    EXPECT_FLOAT_EQ(row[3], 10.0f);
    const int heatIndex = materials->FindEffectParameter(again, heatEffect, "heatFactor");
    EXPECT_EQ(*static_cast<const int32_t*>(materials->GetEffectParameterData(again, heatEffect, heatIndex)), 3);

    // The gui3d materials only switch their view effects.
    const int gui = scene->GetGui3dMaterial(0, true);
    EXPECT_EQ(scene->MapThermal(gui, nullptr), gui);
    EXPECT_TRUE(materials->HasEffectByName(gui, "gui3dInfra", true));
    EXPECT_EQ(scene->MapPsi(gui, nullptr), gui);
    EXPECT_FALSE(materials->HasEffectByName(gui, "gui3dInfra", true));
    EXPECT_TRUE(materials->HasEffectByName(gui, "gui3dPsi", true));
}

// Without a node the mapping chooses the passive effect, and mapping the result again returns the
// same id. The node's tag is what selects the active effect instead.
TEST_F(ZUNUSceneWindow, PsiMappingAddsPassiveOrActiveOnce)
{
    ZUNUScene* scene = MakeScene();
    scene->CreateFxMaterials();
    const int plain = Colour(0.6f, 0.6f, 0.2f);
    const int passive = scene->MapPsi(plain, nullptr);
    ASSERT_NE(passive, plain);
    EXPECT_TRUE(materials->HasEffectByName(passive, "fxPsiPassive", true));
    EXPECT_EQ(scene->MapPsi(passive, nullptr), passive);

    SceneNode node;
    ZUNUScene::GetNodeTag(&node)->kind = ZUNUScene::TAG_PSI_ACTIVE;
    // Maps the plain material again, not the passive one. The last check passes false, so the
    // passive effect must be absent altogether and not just switched off.
    const int active = scene->MapPsi(plain, &node);
    EXPECT_TRUE(materials->HasEffectByName(active, "fxPsiActive", true));
    EXPECT_FALSE(materials->HasEffectByName(active, "fxPsiPassive", false));
}

TEST_F(ZUNUSceneWindow, ViewSwitchesLeaveMaskZeroEffectsAlone)
{
    ZUNUScene* scene = MakeScene();
    scene->CreateFxMaterials();
    Material material(m_main->GetTextureManager());
    material.name = "lit";
    material.AddTextureStage("Share/Textures/Fx/HazeMap.dds", 0, true, false, false);   // effects need a texture
    for (const char* effect : {"diffuseMap", "lightmap", "shadowmap", "gui3dBasic"})
        material.AddEffectByName(effect);
    const int id = materials->CreateMaterial(material, true);
    materials->AddRef(id);
    ownMaterials.push_back(id);
    // Switched off here and on again further down, so that an untouched effect is seen in both
    // states. With one state alone, a switch that happened to set the same value would go
    // unnoticed.
    materials->SetEffectEnabledByName(id, "gui3dBasic", false);

    // The first mask selects effects to enable, the second those to disable: 0x40 and 0x80. For
    // diffuseMap 0x55 & 0x40 is set, so it stays on; lightmap (0x95) and shadowmap (0x99) both
    // contain 0x80 and go off.
    scene->ApplyModeEffects(id, 1 << 6, 1 << 7);   // psi
    EXPECT_TRUE(materials->HasEffectByName(id, "diffuseMap", true));
    EXPECT_FALSE(materials->HasEffectByName(id, "lightmap", true));
    EXPECT_FALSE(materials->HasEffectByName(id, "shadowmap", true));
    EXPECT_FALSE(materials->HasEffectByName(id, "gui3dBasic", true));   // mask 0: untouched
    scene->MapNormal(id, nullptr);
    EXPECT_TRUE(materials->HasEffectByName(id, "lightmap", true));
    EXPECT_TRUE(materials->HasEffectByName(id, "shadowmap", true));
    EXPECT_FALSE(materials->HasEffectByName(id, "gui3dBasic", true));
    materials->SetEffectEnabledByName(id, "gui3dBasic", true);
    scene->MapNight(id, nullptr);
    EXPECT_TRUE(materials->HasEffectByName(id, "gui3dBasic", true));
}

TEST_F(ZUNUSceneWindow, RemappingTheSceneGivesItsLeavesTheirThermalMaterials)
{
    ZUNUScene* scene = MakeScene();
    scene->CreateFxMaterials();
    std::vector<SceneDummyModelLeaf*> leaves;
    // The leaves hang directly under the root, so one level is enough. The mesh check comes before
    // the cast because other kinds of node may be children too, and the count is asserted before
    // two entries are indexed.
    for (SceneNode* child : scene->GetSceneRoot()->GetChildren())
        if (child->IsMeshNode())
            leaves.push_back(static_cast<SceneDummyModelLeaf*>(child));
    ASSERT_EQ(leaves.size(), 2u);
    leaves[1]->SetFlags(0x20, true, false);   // dummy geometry stays as it is
    const int kept = leaves[1]->GetMaterialId();
    scene->RemapMaterials(&ZUNUScene::MapThermal);
    EXPECT_TRUE(materials->HasEffectByName(leaves[0]->GetMaterialId(), "heatEmitter", true));
    EXPECT_EQ(leaves[1]->GetMaterialId(), kept);
}

// The facade in a window: the viewport is given from the top of the window, and the sound listener
// (OpenAL Soft's null device) follows the current camera.
TEST_F(ZUNUSceneWindow, SceneObjectViewportAndListener)
{
    CSceneObject object;
    object.CreateScene();
    auto* camera = new SceneCamera;
    object.SetCamera(camera);
    // The y given here counts down from the top while the camera stores it from the bottom: 256 -
    // 0 - 60 = 196.
    object.SetViewport(0, 0, 100, 60);
    const int* viewport = camera->GetViewport();
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], SIZE - 60);
    EXPECT_EQ(viewport[2], 100);
    EXPECT_EQ(viewport[3], 60);

    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    // Skipping returns from the test at this point; the viewport checks above have already run.
    if (!engine.Init(nullptr))
        GTEST_SKIP() << "no sound device";
    camera->SetViewport(0, 0, SIZE, SIZE);
    // Eye and target differ only in y, so the listener must face (0, 1, 0) with z up. A new pose
    // reaches the listener by way of the transform and the frustum capture, which is why both
    // poses repeat these calls in the same order.
    camera->LookAt(Vector3(100, -200, 300), Vector3(100, 0, 300), Vector3(0, 0, 1));
    object.GetScene()->ApplyCameraTransform();
    camera->CaptureFrustum();
    object.UpdateListener(false, &engine);
    const SoundListener& listener = engine.GetListener();
    EXPECT_NEAR(listener.position[0], 100.0f, 1e-2f);
    EXPECT_NEAR(listener.position[1], -200.0f, 1e-2f);
    EXPECT_NEAR(listener.position[2], 300.0f, 1e-2f);
    EXPECT_NEAR(listener.at[1], 1.0f, 1e-4f);
    EXPECT_NEAR(listener.up[2], 1.0f, 1e-4f);

    camera->LookAt(Vector3(0, 0, 100), Vector3(100, 0, 0), Vector3(0, 0, 1));
    object.GetScene()->ApplyCameraTransform();
    camera->CaptureFrustum();
    // The view now runs along (0.71, 0, -0.71), sloping down. With true the listener is levelled:
    // the z part of its direction becomes 0, up points straight along z, and the x part stays
    // positive.
    object.UpdateListener(true, &engine);
    EXPECT_FLOAT_EQ(engine.GetListener().at[2], 0.0f);
    EXPECT_GT(engine.GetListener().at[0], 0.5f);
    EXPECT_FLOAT_EQ(engine.GetListener().up[2], 1.0f);
    engine.Shutdown();
}

// Our marker model and its dummy model from the packed data become two sibling subtrees.
TEST_F(ZUNUSceneWindow, SceneObjectPlacesTheMarkerFromTheGameData)
{
    CSceneObject object;
    object.CreateScene();
    SceneNode* dummy = nullptr;
    // The marker's node is the return value and the dummy's comes back through the pointer
    // argument, so both start out checkable for null. Flag 0x20 on the dummy is the one that keeps
    // a leaf out of material remapping.
    SceneNode* marker = object.AddModelFromFiles(nullptr, "", "Share/Models/SceneObject/marker.mdl",
                                                 "Share/Models/SceneObject/marker.dmdl", &dummy, "marker", nullptr, 0);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(marker->GetParent(), dummy->GetParent());
    EXPECT_TRUE(dummy->HasFlag(0x20));
    EXPECT_FALSE(marker->GetChildren().empty());
    EXPECT_FALSE(dummy->GetChildren().empty());
    Vector3 tip(0, 0, 0);
    // The helper is looked up by name through the marker's node. The vector starts at zero, so a
    // height of 60 can only come from the call.
    ASSERT_TRUE(object.GetHelperPosition(marker, "hlp_top", tip));
    EXPECT_FLOAT_EQ(tip.z, 60.0f);
}

}
