// Scene time for particle nodes: systems advanced by the capped frame time, finished nodes removed
// unless kept, physical systems stepped in steps of at most 60 ms with the physics world, and
// physical particles coming to rest on a cube.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the physics steps the scene asks for.
class StepRecorder : public UScene
{
public:
    std::vector<std::pair<int, bool>> steps;

protected:
    bool PhysicsStep(int milliseconds, bool last) override
    {
        steps.emplace_back(milliseconds, last);
        return UScene::PhysicsStep(milliseconds, last);
    }
};

class ParticleScene : public testing::Test
{
protected:
    // A node under the scene root holding an instance of the system the text defines.
    SceneParticleNode* AddSystem(UScene& scene, const std::string& text, const char* name)
    {
        auto* definition = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(&world.models, &particles));
        TextLoader loader(text.c_str());
        EXPECT_EQ(definition->Load(loader), 0);
        particles.AddUnshared(definition);
        auto* node = new SceneParticleNode(&particles);
        node->SetName(name, false);
        node->SetSource(definition);
        scene.AddNode(node, nullptr);
        System(node)->SetPhysicsScene(&scene);
        return node;
    }

    static ParticleBase* System(SceneParticleNode* node) { return static_cast<ParticleBase*>(node->GetSystem()); }

    SceneWorld world;
    ParticleManager particles{&world.models, &GetParticleFactory()};
};

const char* const STILL = "PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 100000 END_OF_PARTICLE";
const char* const FALLING = "PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 100000 SHAPE 1 "
                            "RADIUS 10 GRAVITY TRUE START_POSITION 0 0 0 300 END_OF_PARTICLE";

}  // namespace

TEST_F(ParticleScene, AdvanceRunsSystemsByAtMost300AndPhysicsIn60MillisecondSteps)
{
    StepRecorder scene;
    SceneParticleNode* shown = AddSystem(scene, STILL, "shown");
    SceneParticleNode* hidden = AddSystem(scene, STILL, "hidden");
    hidden->SetVisibilityMask(~3u);   // neither the main nor the shadow view, and never finished
    System(hidden)->SetCycle(true);
    System(hidden)->SetDuration(-1);
    ASSERT_FALSE(System(hidden)->IsFinite());

    // No physical system: the world is not stepped.
    scene.Advance(1000);
    EXPECT_TRUE(scene.steps.empty());
    EXPECT_EQ(System(shown)->GetTime(), 300);
    EXPECT_EQ(System(hidden)->GetTime(), 0);

    SceneParticleNode* body = AddSystem(scene, FALLING, "body");
    scene.Advance(1000);
    const std::vector<std::pair<int, bool>> fiveSteps = {
        {60, false}, {60, false}, {60, false}, {60, false}, {60, true}};
    EXPECT_EQ(scene.steps, fiveSteps);
    EXPECT_EQ(System(shown)->GetTime(), 600);
    // The physical system runs only in the physics steps, by 300 in all.
    EXPECT_EQ(System(body)->GetTime(), 300);

    scene.steps.clear();
    scene.Advance(130);
    const std::vector<std::pair<int, bool>> uneven = {{43, false}, {43, false}, {44, true}};
    EXPECT_EQ(scene.steps, uneven);
}

TEST_F(ParticleScene, FinishedNodesAreRemovedUnlessKept)
{
    UScene scene;
    const std::string brief = "PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100 LIFE_TIME 50 END_OF_PARTICLE";
    SceneParticleNode* gone = AddSystem(scene, brief, "gone");
    SceneParticleNode* kept = AddSystem(scene, brief, "kept");
    kept->SetFlags(SceneNode::FLAG_KEEP_FINISHED, true, false);
    for (SceneParticleNode* node : {gone, kept})
        System(node)->SetCycle(false);
    scene.Advance(60);
    scene.Advance(60);   // the systems reach their end time here
    ASSERT_NE(scene.FindNodeByName("gone"), nullptr);
    ASSERT_TRUE(System(gone)->IsFinished());
    scene.Advance(60);
    EXPECT_EQ(scene.FindNodeByName("gone"), nullptr);   // removed and deleted
    EXPECT_EQ(scene.FindNodeByName("kept"), kept);
    EXPECT_TRUE(System(kept)->IsFinished());
    scene.Advance(60);
    EXPECT_EQ(scene.FindNodeByName("kept"), kept);
}

TEST_F(ParticleScene, PhysicalParticlesComeToRestOnACube)
{
    struct Case { const char* shape; float restZ; };
    const Case cases[] = {
        {"SHAPE 1 RADIUS 10", 110.0f},            // a sphere of radius 10
        {"SHAPE 2 ASIZE 20 20 20", 110.0f},       // a box 20 high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::unique_ptr<BSPTree> cube = bsptest::CubeTree();   // top face at z = 100
        UScene scene;
        SceneNode* ground = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
        ground->SetBSPTree(cube.get(), nullptr, true, 1);
        const std::string text = std::string("PARTICLE \"\" NUM_OF_PARTICLES 1 END_TIME_MS 100000 LIFE_TIME 100000 ") +
                                 c.shape + " GRAVITY TRUE START_POSITION 0 0 0 300 END_OF_PARTICLE";
        SceneParticleNode* node = AddSystem(scene, text, "falling");
        for (int frame = 0; frame < 150; ++frame)   // three seconds of 20 ms frames
            scene.Advance(20);
        const Particle& p = System(node)->GetParticle(0);
        ASSERT_NE(p.body, nullptr);
        EXPECT_NEAR(p.transform.m[14], c.restZ, 2.0f);
        EXPECT_NEAR(p.transform.m[12], 0.0f, 1.0f);
        EXPECT_LT(std::fabs(p.velocity.z), 5.0f);
        ground->SetBSPTree(nullptr, nullptr, false, 0);
    }
}
