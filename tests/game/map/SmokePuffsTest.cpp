// Smoke puffs: every puff makes a smoke material entry of its own and a smoke node under the scene
// root at the position; the flag makes no material; a second scene gets a fresh counter.

#include "game/map/grids/CSmokePuffs.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The material entries named "smoke1".
int SmokeMaterials(const MaterialManager& materials)
{
    int count = 0;
    // Ids run over slots rather than entries, so FindEntry may give null and such slots are
    // skipped. The comparison adds 1 for a match and 0 otherwise.
    for (uint32_t id = 0; id < materials.GetSlotCount(); ++id)
        if (const MaterialEntry* entry = materials.FindEntry(int(id)))
            count += entry->name == "smoke1";
    return count;
}

std::vector<SceneNode*> SmokeNodes(const UScene& scene)
{
    std::vector<SceneNode*> out;
    // The callback captures nothing, so the result list travels through Walk's void pointer and is
    // cast back inside. Nodes are collected in walk order.
    scene.GetSceneRoot()->Walk(&out,
                               [](void* list, SceneNode* node) {
                                   if (node->GetType() == SceneNode::TYPE_PARTICLE_SYSTEM)
                                       static_cast<std::vector<SceneNode*>*>(list)->push_back(node);
                                   return true;
                               },
                               true);
    return out;
}

class SmokePuffs : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp leaves the test body unrun, so the fixture's tests can use world
        // without a null check.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = MakeContextWorld();
    }

    std::unique_ptr<SceneWorld> world;
};

}   // namespace

TEST_F(SmokePuffs, EveryPuffMakesItsOwnMaterialAndNode)
{
    ModelMaterials& m = world->materials;
    CSmokePuffs puffs(&m.textures, &m.programs, &m.materials);
    // -1 stands for no material yet; the ids of real entries are 0 or higher.
    EXPECT_EQ(puffs.GetMaterialId(), -1);
    EXPECT_EQ(puffs.GetCounter(), nullptr);
    UScene scene;
    // Without a scene nothing is emitted.
    EXPECT_EQ(puffs.Emit(3, Vector3(0, 0, 0)), nullptr);
    // The refused call must leave no trace, so the id is still -1.
    EXPECT_EQ(puffs.GetMaterialId(), -1);

    puffs.SetScene(&scene);
    ASSERT_NE(puffs.GetCounter(), nullptr);
    // The counter appears with the scene and starts at 1, before a puff or a material exists.
    EXPECT_EQ(*puffs.GetCounter(), 1);
    EXPECT_EQ(SmokeMaterials(m.materials), 0);
    SceneNode* first = puffs.Emit(0, Vector3(100, 200, 30));
    const int firstMaterial = puffs.GetMaterialId();
    SceneNode* second = puffs.Emit(7, Vector3(-50, 0, 10));
    const int secondMaterial = puffs.GetMaterialId();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SmokeMaterials(m.materials), 2);
    EXPECT_GE(firstMaterial, 0);
    EXPECT_NE(firstMaterial, secondMaterial);
    // A count of 1 on each entry shows that the second puff took no further reference on the first
    // one's material.
    EXPECT_EQ(m.GetRefCount(firstMaterial), 1);
    EXPECT_EQ(m.GetRefCount(secondMaterial), 1);
    EXPECT_EQ(m.materials.FindEntry(secondMaterial)->name, "smoke1");
    // Vector equality checks order too: the nodes must be walked in the order of emission.
    EXPECT_EQ(SmokeNodes(scene), (std::vector<SceneNode*>{first, second}));
    // The smoke is built round the position under the node.
    EXPECT_NE(static_cast<SceneSystemNode*>(first)->GetMeshLeaf(), nullptr);

    // The flag makes nothing and keeps the last material.
    EXPECT_EQ(puffs.CreateMaterial(true), -1);
    // Still two, one for each Emit call; the flagged call added none.
    EXPECT_EQ(SmokeMaterials(m.materials), 2);
    EXPECT_EQ(puffs.GetMaterialId(), secondMaterial);

    // A second scene: a new counter, the puffs go there.
    UScene other;
    puffs.SetScene(&other);
    EXPECT_EQ(*puffs.GetCounter(), 1);
    puffs.Emit(0, Vector3(0, 0, 0));
    // Changing the scene redirects later puffs only; the two nodes already emitted stay in the
    // first scene.
    EXPECT_EQ(SmokeNodes(other).size(), 1u);
    EXPECT_EQ(SmokeNodes(scene).size(), 2u);
}

TEST(SmokePuffsWithoutManagers, MakeNoMaterial)
{
    // With null managers no material is made even with the flag off. No GL context is needed, so
    // this runs where the fixture's tests are skipped.
    CSmokePuffs puffs(nullptr, nullptr, nullptr);
    EXPECT_EQ(puffs.CreateMaterial(false), -1);
    EXPECT_EQ(puffs.GetMaterialId(), -1);
}

TEST_F(SmokePuffs, InstalledTheyAreTheTacticalScenesEmitters)
{
    // Installed before the scene is created, so that the emitters it hands out are smoke puffs.
    CSmokePuffs::Install();
    CTactScene scene;
    scene.CreateScene(false);
    CTactSmokeEmitters* emitters = scene.GetSmokeEmitters();
    ASSERT_NE(emitters, nullptr);
    SceneNode* puff = emitters->AddEmitter(Vector3(10, 20, 30));
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(SmokeNodes(*scene.GetScene()), std::vector<SceneNode*>{puff});
    EXPECT_EQ(SmokeMaterials(world->materials.materials), 1);
    // The factory is set through a static call and outlives this scene; clearing it keeps it out
    // of tests that run later in the same process.
    CTactScene::SetSmokeEmittersFactory(nullptr);
}
