// Particles drawn by Mesa into a 64 x 64 framebuffer: camera-facing quads built on the processor,
// their colours following the colour curve, blending by blend type, and a finished system drawing
// nothing.

#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#include "libvorrel/scene/particles/ParticleBase.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/ParticleTarget.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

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

class ParticleRender : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = MakeContextWorld();
        VertexArrayManager::SetCurrent(&world->arrays);
        target = std::make_unique<ParticleTarget>();
        ASSERT_TRUE(target->IsComplete());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        system.reset();
        target.reset();
        world.reset();
    }

    void Load(const std::string& text)
    {
        system = std::make_unique<ParticleBase>(&world->models);
        TextLoader loader(text.c_str());
        ASSERT_EQ(system->Load(loader), 0);
    }

    std::array<int, 4> Pixel(int x, int y) { return ParticleTarget::Pixel(x, y); }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<ParticleBase> system;
    std::unique_ptr<ParticleTarget> target;
};

// One particle at the origin, living 1000 ms, red turning blue over its life, half a unit wide
// quads (size 1 = half the side).
const char* const ONE = "PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 10000 LIFE_TIME 1000 RESPAWN FALSE "
                        "COLOR MIN_START_COLORA 1 0 0 1 MIN_END_COLORA 0 0 1 1 END_OF_COLOR "
                        "END_OF_PARTICLE";

TEST_F(ParticleRender, AQuadAtTheEyeOriginHasUnitCornersInFrontOfIt)
{
    Load(ONE);
    system->Advance(10);
    system->Render(0, false);
    const std::vector<float>& v = system->GetVertexArray();
    ASSERT_GE(v.size(), 12u);
    const float expected[12] = {1, -1, 0.1f, 1, 1, 0.1f, -1, 1, 0.1f, -1, -1, 0.1f};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(v[k], expected[k], 1e-6f) << k;
}

TEST_F(ParticleRender, TheQuadShowsTheColourOfTheCurve)
{
    Load(ONE);
    system->Advance(500);
    system->Render(0, false);
    // Half way: (0.5, 0, 0.5), drawn opaque over black inside the quad, nothing outside it.
    const std::array<int, 4> inside = Pixel(SIZE / 2, SIZE / 2);
    EXPECT_NEAR(inside[0], 128, 3);
    EXPECT_NEAR(inside[1], 0, 3);
    EXPECT_NEAR(inside[2], 128, 3);
    const std::array<int, 4> outside = Pixel(2, 2);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[2], 0);
}

TEST_F(ParticleRender, BlendTypesMixWithWhatIsThere)
{
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Blend type 1 adds the premultiplied colour, screened by what is there.
    Load("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 10000 LIFE_TIME 1000 RESPAWN FALSE BLEND_TYPE 1 "
         "COLOR MIN_START_COLORA 1 0 0 0.5 MIN_END_COLORA 1 0 0 0.5 END_OF_COLOR END_OF_PARTICLE");
    system->Advance(100);
    system->Render(0, false);
    const std::array<int, 4> p = Pixel(SIZE / 2, SIZE / 2);
    // (1 - 0.5) x (0.5, 0, 0) + (0.5, 0.5, 0.5)
    EXPECT_NEAR(p[0], 191, 3);
    EXPECT_NEAR(p[1], 128, 3);
}

TEST_F(ParticleRender, AFinishedSystemDrawsNothing)
{
    Load("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100 LIFE_TIME 1000 CYCLE FALSE END_OF_PARTICLE");
    system->Advance(200);
    ASSERT_TRUE(system->IsFinished());
    system->Render(1 | 256, false);
    const std::array<int, 4> p = Pixel(SIZE / 2, SIZE / 2);
    EXPECT_EQ(p[0] + p[1] + p[2], 0);
}

TEST(ParticleBuffers, BlocksGoBackToTheManagerOnReallocationAndDestruction)
{
    VertexArrayManager arrays;   // client memory: no context needed
    VertexArrayManager* before = VertexArrayManager::GetCurrent();
    VertexArrayManager::SetCurrent(&arrays);
    const int empty = arrays.GetBlockCount();
    {
        ParticleBase system(nullptr);
        TextLoader loader("PARTICLE \"\" NUM_OF_PARTICLES 5 END_OF_PARTICLE");
        ASSERT_EQ(system.Load(loader), 0);
        const int held = arrays.GetBlockCount();
        EXPECT_EQ(held, empty + 3);   // vertices, colours, indices
        system.Reallocate();
        system.Reallocate();
        EXPECT_EQ(arrays.GetBlockCount(), held);
    }
    EXPECT_EQ(arrays.GetBlockCount(), empty);
    VertexArrayManager::SetCurrent(before);
}

}
