// A particle node whose system draws with a five-frame texture animation, advanced by its scene and
// drawn by Mesa into a 64 x 64 framebuffer: the particle shows frame after frame as it ages. The
// main view's cull keeps a system before the camera in view and culls one outside, and the scene draws it.

#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#include "libvorrel/scene/particles/SceneParticleNode.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/ParticleTarget.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = ParticleTarget::SIZE;

// The colours of the five frames.
const uint8_t FRAME_RGB[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};

// A 1 x 1 32-bit TGA image of the colour.
std::string OneTexelTGA(const uint8_t rgb[3])
{
    const char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8};
    std::string bytes(header, sizeof(header));
    bytes.push_back(char(rgb[2]));
    bytes.push_back(char(rgb[1]));
    bytes.push_back(char(rgb[0]));
    bytes.push_back(char(255));
    return bytes;
}

class ParticleNodeFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = MakeContextWorld();
        VertexArrayManager::SetCurrent(&world->arrays);
        particles = std::make_unique<ParticleManager>(&world->models, &GetParticleFactory());

        for (const char* folder : {"Share", "Share/Textures", "Share/Textures/Particles"})
            olk::g_vfs->MakeDir(folder, true);
        std::string script = "TEX_ANIMATION \"frames\"\r\nTEX_ANIMATION_DATA\r\n";
        for (int f = 0; f < 5; ++f) {
            const std::string name = "Share/Textures/Particles/frame" + std::to_string(f) + ".tga";
            world->archive.Write(name.c_str(), OneTexelTGA(FRAME_RGB[f]));
            script += "  FRAME TEXTURE FILE_NAME \"" + name + "\" MIPMAP_OFF END_OF_TEXTURE\r\n";
        }
        script += "END_OF_TEX_ANIMATION_DATA\r\nEND_OF_TEX_ANIMATION\r\n";
        world->archive.Write("Share/Textures/Particles/frames.anim", script);

        target = std::make_unique<ParticleTarget>();
        ASSERT_TRUE(target->IsComplete());
    }
    void TearDown() override
    {
        scene.reset();
        particles.reset();
        target.reset();
        world.reset();
    }

    // The centre pixel after drawing the node's system over black.
    std::array<int, 3> Draw(SceneParticleNode& node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node.GetSystem()->Render(0, false);
        const std::array<int, 4> p = ParticleTarget::Pixel(SIZE / 2, SIZE / 2);
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<ParticleManager> particles;
    std::unique_ptr<UScene> scene;
    std::unique_ptr<ParticleTarget> target;
};

}  // namespace

TEST_F(ParticleNodeFrames, AFiveFrameTextureShowsItsFramesInTurn)
{
    auto* definition = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(&world->models, particles.get()));
    TextLoader loader("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 1000 RESPAWN FALSE "
                      "PART_TEXTURES PNAME \"Share/Textures/Particles/frames.anim\" END_OF_PART_TEXTURES "
                      "END_OF_PARTICLE");
    ASSERT_EQ(definition->Load(loader), 0);
    ASSERT_EQ(definition->GetMaterialCount(), 1);
    particles->AddUnshared(definition);

    scene = std::make_unique<UScene>();
    auto* node = new SceneParticleNode(particles.get());
    node->SetSource(definition);
    ASSERT_NE(node->GetSystem(), nullptr);
    scene->AddNode(node, nullptr);

    // Ages 125, 375, 625 and 875 of a life of 1000: the frame is the age's quarter, from the very
    // first draw on, which finds texturing switched off as a fresh context has it.
    glDisable(GL_TEXTURE_2D);
    scene->Advance(125);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const std::array<int, 3> p = Draw(*node);
        EXPECT_NEAR(p[0], FRAME_RGB[frame][0], 2);
        EXPECT_NEAR(p[1], FRAME_RGB[frame][1], 2);
        EXPECT_NEAR(p[2], FRAME_RGB[frame][2], 2);
        scene->Advance(250);
    }
}

// The main view's cull tests a particle node by its system's box where the system stands: a system
// before the camera is in view (so the scene advances it and draws it), the same system moved far to
// the side is not, and one with no extent yet stays in view until its box says otherwise.
TEST_F(ParticleNodeFrames, TheMainViewKeepsASystemBeforeTheCameraAndCullsOneOutside)
{
    auto* definition = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(&world->models, particles.get()));
    TextLoader loader("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 1000 RESPAWN FALSE "
                      "PART_TEXTURES PNAME \"Share/Textures/Particles/frames.anim\" END_OF_PART_TEXTURES "
                      "END_OF_PARTICLE");
    ASSERT_EQ(definition->Load(loader), 0);
    particles->AddUnshared(definition);

    scene = std::make_unique<UScene>();
    AddActiveCamera(*scene, SIZE, Vector3(0, -500, 0));
    struct Case
    {
        float x;            // where the node stands along x
        bool boxed;         // the system has a box of 20 about its origin
        bool inView;
    };
    const Case cases[] = {{0, true, true}, {5000, true, false}, {0, false, true}, {5000, false, true}};
    std::vector<SceneParticleNode*> nodes;
    for (const Case& c : cases) {
        auto* node = new SceneParticleNode(particles.get());
        node->SetSource(definition);
        ASSERT_NE(node->GetSystem(), nullptr);
        AABBox box;
        if (c.boxed) {
            box.min.Set(-10, -10, -10);
            box.max.Set(10, 10, 10);
        } else {
            box.min.Set(1, 1, 1);
            box.max.Set(-1, -1, -1);
        }
        node->GetSystem()->SetBoundingBox(box);
        Matrix4 place = MATRIX4_IDENTITY;
        place.SetTranslation(Vector3(c.x, 0, 0));
        scene->AddNode(node, &place);
        nodes.push_back(node);
    }
    scene->RenderScene();
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((nodes[i]->GetVisibilityMask() & 1u) != 0, cases[i].inView);
    }
}

// The scene draws a particle node's system in its transparent pass: seen through the camera, the
// particle at the origin shows its first frame in the middle of the picture.
TEST_F(ParticleNodeFrames, TheSceneDrawsAParticleNodeThroughItsCamera)
{
    auto* definition = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(&world->models, particles.get()));
    TextLoader loader("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 1000 RESPAWN FALSE "
                      "SIZE MIN_START_SIZE 60 MIN_END_SIZE 60 MAX_START_SIZE 60 MAX_END_SIZE 60 END_OF_SIZE "
                      "PART_TEXTURES PNAME \"Share/Textures/Particles/frames.anim\" END_OF_PART_TEXTURES "
                      "END_OF_PARTICLE");
    ASSERT_EQ(definition->Load(loader), 0);
    particles->AddUnshared(definition);

    scene = std::make_unique<UScene>();
    AddActiveCamera(*scene, SIZE, Vector3(0, -500, 0));
    auto* node = new SceneParticleNode(particles.get());
    node->SetSource(definition);
    ASSERT_NE(node->GetSystem(), nullptr);
    scene->AddNode(node, nullptr);

    glDisable(GL_TEXTURE_2D);
    scene->Advance(125);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    scene->RenderScene();
    EXPECT_NE(node->GetVisibilityMask() & 1u, 0u);
    const std::array<int, 4> p = ParticleTarget::Pixel(SIZE / 2, SIZE / 2);
    EXPECT_NEAR(p[0], FRAME_RGB[0][0], 2);
    EXPECT_NEAR(p[1], FRAME_RGB[0][1], 2);
    EXPECT_NEAR(p[2], FRAME_RGB[0][2], 2);
}
