// The scene without drawing: its two roots, node lookups, model nodes made from our fixture models
// with their helpers, cameras and the current index, render-mode slots, the physics step schedule,
// point projection and the bounding box.

#include "libvorrel/scene/uscene/UScene.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Each test gets a fresh world, an empty scene and two loaded models, which it turns into nodes
// itself. The nodes are built from these models, so scenes and models have to be torn down in a
// fixed order.
class SceneWithModels : public testing::Test
{
protected:
    void SetUp() override
    {
        model = world.models.Load("twomesh.mdl", false);
        dummy = world.models.Load("helperbox.dmdl", false);
        // A fatal failure in SetUp keeps the test body from running, so the tests use both model
        // pointers without checking them.
        ASSERT_NE(model, nullptr);
        ASSERT_NE(dummy, nullptr);
    }
    void TearDown() override
    {
        // The scene goes first, while the models its nodes were built from still exist; only then
        // are the models given back to the world's manager.
        scene.reset();
        world.models.ReleaseModel(model, true);
        world.models.ReleaseModel(dummy, true);
    }

    SceneWorld world;
    // Declared after world, so member destruction, which runs in reverse order, also ends the
    // scene before the world it draws its models from.
    std::unique_ptr<UScene> scene = std::make_unique<UScene>();
    BasicModelBase* model = nullptr;
    BasicModelBase* dummy = nullptr;
};

// Records the physics steps the scene asks for.
class StepRecorder : public UScene
{
public:
    // One entry per call, in call order: the step length in milliseconds and whether it was
    // announced as the last one.
    std::vector<std::pair<int, bool>> steps;

protected:
    bool PhysicsStep(int milliseconds, bool last) override
    {
        steps.emplace_back(milliseconds, last);
        // The base class is not called, so no physics runs and only the schedule made by
        // StepPhysics is under test.
        return true;
    }
};

}

TEST(UScene, NewSceneHasTwoRootsAndNoCamera)
{
    UScene scene;
    SceneNode* root = scene.GetSceneRoot();
    SceneNode* sky = scene.GetSkyBoxRoot();
    EXPECT_STREQ(root->GetName(), "#SceneRoot");
    EXPECT_STREQ(sky->GetName(), "#SkyBoxRoot");
    EXPECT_TRUE(root->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
    EXPECT_TRUE(root->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE));
    EXPECT_TRUE(sky->IsHidden());
    EXPECT_FALSE(sky->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
    EXPECT_FALSE(sky->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE));
    EXPECT_EQ(root->GetScene(), &scene);
    EXPECT_EQ(scene.GetCurrentCameraIndex(), -1);
    EXPECT_EQ(scene.ApplyCameraTransform(), -1);
    EXPECT_EQ(scene.CaptureCameraMatrices(), -1);
    // With nothing in it the scene has no extent, and its box is marked by being invalid rather
    // than by being zero-sized.
    EXPECT_FALSE(SceneNode::IsBoxValid(scene.GetBoundingBox()));
    // Lookup by name covers the scene root and what hangs below it; the sky box root is a separate
    // tree and is not found even by its exact name.
    EXPECT_EQ(scene.FindNodeByName("#SkyBoxRoot"), nullptr);
    EXPECT_EQ(scene.FindNodeByName("#SceneRoot"), root);
    EXPECT_EQ(scene.FindNodeEntry(0), nullptr);
    EXPECT_EQ(scene.FindNodeEntry(5), nullptr);
    EXPECT_EQ(scene.GetLightSetup().lightingOn, 0);
    EXPECT_FLOAT_EQ(scene.GetLightSetup().colorL0[1], 0.95f);

    SceneNode* node = scene.CreateNodeOfType(SceneNode::TYPE_NODE);
    EXPECT_EQ(node->GetFlags(), 0x18000u);
    node->SetName("Crate", false);
    scene.AddNode(node, nullptr);
    EXPECT_EQ(scene.FindNodeByName("Crate"), node);
    // Names are compared with case, so "crate" does not find "Crate".
    EXPECT_EQ(scene.FindNodeByName("crate"), nullptr);
    EXPECT_EQ(node->GetScene(), &scene);
}

TEST(UScene, NodeFactoryKnowsTheTypeWords)
{
    UScene scene;
    const unsigned known[] = {1, 2, 4, 10, 20, 64};
    for (unsigned type : known) {
        // A created node belongs to the caller until it is added to a scene, so the unique_ptr
        // deletes it here.
        std::unique_ptr<SceneNode> node(scene.CreateNodeOfType(type));
        ASSERT_NE(node, nullptr) << type;
        EXPECT_EQ(node->GetType(), type);
    }
    // Type words are matched whole, not as bit masks: 3 is refused although 1 and 2 are known, and
    // 10 is accepted above although 8 is refused here. An unknown word gives null.
    for (unsigned type : {0u, 3u, 8u, 256u})
        EXPECT_EQ(scene.CreateNodeOfType(type), nullptr) << type;
}

TEST_F(SceneWithModels, ModelNodeBuildsOneLeafPerMesh)
{
    // With a null parent the node is placed under the scene root, as the parent check below shows.
    SceneNode* node = scene->CreateModelNode(nullptr, model, nullptr, -1, false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), SceneNode::TYPE_MODEL_NODE);
    EXPECT_EQ(node->GetParent(), scene->GetSceneRoot());
    ASSERT_EQ(node->GetChildren().size(), 2u);
    for (SceneNode* leaf : node->GetChildren()) {
        EXPECT_EQ(leaf->GetType(), SceneNode::TYPE_MODEL_LEAF);
        EXPECT_NE(static_cast<SceneModelLeaf*>(leaf)->GetMesh(), nullptr);
        EXPECT_STREQ(leaf->GetInterName(), "twomesh.mdl");
    }
    // The cast relies on the type check in the loop above; a node of another kind must not be cast
    // this way.
    EXPECT_EQ(static_cast<SceneModelLeaf*>(node->GetChildren()[1])->GetMesh()->GetKind(), 1);   // skinned
    const AABBox& box = node->GetBoundingBox();
    // No placement matrix was given, so the node's box equals the model's own box. Its top at z =
    // 45 is used again in the bounding box test.
    EXPECT_FLOAT_EQ(box.min.x, model->GetBoundingBox().min.x);
    EXPECT_FLOAT_EQ(box.max.z, model->GetBoundingBox().max.z);
    EXPECT_FLOAT_EQ(box.max.z, 45.0f);
    EXPECT_FALSE(node->HasFlag(SceneNode::FLAG_DYNAMIC));

    SceneNode* moving = scene->CreateModelNode(node, dummy, nullptr, -1, true);
    EXPECT_EQ(moving->GetType(), SceneNode::TYPE_DUMMY_NODE);
    ASSERT_EQ(moving->GetChildren().size(), 1u);
    EXPECT_EQ(moving->GetChildren()[0]->GetType(), SceneNode::TYPE_DUMMY_LEAF);
    EXPECT_TRUE(moving->GetChildren()[0]->HasFlag(SceneNode::FLAG_DYNAMIC | SceneNode::FLAG_LAYER));

    // A second model replaces the leaves of the node's own kind; the attached dummy node stays.
    node->SetSource(model);
    // Two fresh leaves plus the attached dummy node make 3; if the old leaves had stayed there
    // would be 5.
    EXPECT_EQ(node->GetChildren().size(), 3u);
    node->SetSource(nullptr);
    // A null source removes the model leaves and adds none, which leaves just the child attached
    // by hand.
    ASSERT_EQ(node->GetChildren().size(), 1u);
    EXPECT_EQ(node->GetChildren()[0], moving);
    EXPECT_STREQ(node->GetInterName(), "");
}

TEST_F(SceneWithModels, HelperNodesFollowParentHelperAndLocal)
{
    const Matrix4 place = [] { Matrix4 m; m.MakeTranslation(100, 0, 0); return m; }();
    SceneNode* node = scene->CreateModelNode(nullptr, model, &place, -1, false);
    auto* modelNode = static_cast<SceneModelNode*>(node);
    ASSERT_NE(modelNode->FindHelper("hlp_top"), nullptr);
    EXPECT_EQ(modelNode->FindHelper("HLP_TOP"), nullptr);

    // Both refusals return null and attach nothing: a helper name in the wrong case, then a parent
    // that is not a model node and so has no helpers to look up.
    EXPECT_EQ(scene->AddHelperNode(node, "HLP_TOP", dummy, nullptr), nullptr);
    EXPECT_EQ(scene->AddHelperNode(scene->GetSceneRoot(), "hlp_top", dummy, nullptr), nullptr);
    Matrix4 local;
    local.MakeRotationDeg(90.0f, Vector3(0, 0, 1));
    SceneNode* attached = scene->AddHelperNode(node, "hlp_top", dummy, &local);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->GetHelperIndex(), 0);

    // world = parent x helper x local: the point (1, 0, 0) turns to (0, 1, 0), rises by 50, moves by 100.
    Vector3 p(1, 0, 0);
    attached->GetWorldMatrix()->TransformPoint(p);
    EXPECT_NEAR(p.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, 50.0f, 1e-4f);

    // A node that shared its parent's matrix gets one of its own when it starts following a helper.
    SceneNode* later = node->AddChild(new SceneNode, nullptr);
    // These checks compare pointers, not values: a child without a local matrix uses its parent's
    // matrix object itself.
    EXPECT_EQ(later->GetWorldMatrix(), node->GetWorldMatrix());
    later->SetHelperIndex(0);
    ASSERT_NE(later->GetWorldMatrix(), node->GetWorldMatrix());
    // The helper's rise of 50 shows up in the child alone. Had it been written into the shared
    // matrix, the parent would have moved too.
    EXPECT_FLOAT_EQ(later->GetWorldMatrix()->m[14], 50.0f);
    EXPECT_FLOAT_EQ(node->GetWorldMatrix()->m[14], 0.0f);
    // Index -1 ends the following, and the node goes back to sharing its parent's matrix.
    later->SetHelperIndex(-1);
    EXPECT_EQ(later->GetWorldMatrix(), node->GetWorldMatrix());
}

TEST_F(SceneWithModels, LeavesHoldMeshAndMaterialReferences)
{
    const int red = world.MakeMaterial("red", 1, 0, 0, 1);
    MeshBase* box = world.MakeBox(0, 0, 0, 1, 1, 1);
    SceneNode* leaf = scene->CreateLeaf(nullptr, box, red, nullptr, -1);
    // One reference is the test's own from making the mesh, the other is the leaf's; the material
    // counts the same way.
    EXPECT_EQ(box->GetRefCount(), 2);
    EXPECT_EQ(world.materials.GetRefCount(red), 2);
    EXPECT_FLOAT_EQ(leaf->GetBoundingBox().max.y, 1.0f);
    static_cast<SceneModelLeaf*>(leaf)->SetMaterial(red);   // the same id: no reference change
    EXPECT_EQ(world.materials.GetRefCount(red), 2);
    // The leaf is taken out of its parent's child list before it is deleted, so the tree keeps no
    // pointer to it. Both counts then fall back to the test's single reference.
    leaf->Detach();
    delete leaf;
    EXPECT_EQ(box->GetRefCount(), 1);
    EXPECT_EQ(world.materials.GetRefCount(red), 1);
    // This gives back the reference the test has held since MakeBox.
    world.meshes.ReleaseMesh(box, true);
}

TEST(UScene, RemovingCamerasKeepsTheCurrentIndexMeaningful)
{
    UScene scene;
    auto* a = new SceneCamera;
    auto* b = new SceneCamera;
    auto* c = new SceneCamera;
    EXPECT_EQ(scene.AddCamera(a, nullptr), 0);
    EXPECT_EQ(scene.AddCamera(b, nullptr), 1);
    EXPECT_EQ(scene.AddCamera(c, nullptr), 2);
    EXPECT_EQ(scene.GetCurrentCameraIndex(), -1);   // adding does not select
    scene.SetActiveCamera(2);
    EXPECT_EQ(scene.GetCurrentCamera(), c);

    scene.RemoveCamera(0);   // before the current one: the index now names the next camera
    // RemoveCamera only takes the camera out of the list; deleting it is left to the caller.
    delete a;
    // The index is not moved down with the list: b is now 0 and c is 1, so the old index 2 lies
    // past the end and the getter returns null. Code that removes an earlier camera has to select
    // again.
    EXPECT_EQ(scene.GetCurrentCameraIndex(), 2);
    EXPECT_EQ(scene.GetCurrentCamera(), nullptr);
    scene.SetActiveCamera(1);
    scene.RemoveCamera(1);   // the current one: camera 0 becomes current
    delete c;
    EXPECT_EQ(scene.GetCurrentCamera(), b);
    scene.RemoveCamera(0);   // the last one: no camera at all
    delete b;
    EXPECT_EQ(scene.GetCurrentCameraIndex(), -1);
    EXPECT_EQ(scene.GetCameraCount(), 0);
}

TEST(UScene, BSPDisplaySettingsReachEveryTreeOfTheSceneRoot)
{
    UScene scene;
    BSPTree near;
    BSPTree deep;
    BSPTree sky;
    SceneNode* a = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    // Placed one level deeper than a, so the settings must travel down the whole tree and not just
    // to the root's direct children.
    SceneNode* b = a->AddChild(new SceneNode, nullptr);
    SceneNode* c = scene.GetSkyBoxRoot()->AddChild(new SceneNode, nullptr);
    a->SetBSPTree(&near, nullptr, false, 0);
    b->SetBSPTree(&deep, nullptr, false, 0);
    c->SetBSPTree(&sky, nullptr, false, 0);

    // The result repeats the first argument, the on/off switch, as the later calls with true and
    // false confirm.
    EXPECT_TRUE(scene.SetBSPDisplay(true, 3, 2, true, false));
    for (const BSPTree* tree : {&near, &deep}) {
        EXPECT_EQ(tree->debugDrawMode, 3);
        EXPECT_EQ(tree->debugDrawDepth, 2);
        EXPECT_TRUE(tree->debugDrawSwitch1);
        EXPECT_FALSE(tree->debugDrawSwitch2);
    }
    EXPECT_EQ(sky.debugDrawMode, 1);   // the sky box is not the scene root's
    EXPECT_EQ(scene.SetBSPDisplay(true, 0, -1, false, true), true);
    EXPECT_EQ(deep.debugDrawMode, 0);
    EXPECT_EQ(deep.debugDrawDepth, -1);
    EXPECT_FALSE(deep.debugDrawSwitch1);
    EXPECT_TRUE(deep.debugDrawSwitch2);
    // Switched off, the trees keep what they were given last.
    EXPECT_FALSE(scene.SetBSPDisplay(false, 5, 5, true, false));
    // Mode 0 and the second switch come from the second call; the 5 and the false passed while
    // switching off were not applied.
    EXPECT_EQ(near.debugDrawMode, 0);
    EXPECT_TRUE(near.debugDrawSwitch2);

    // The trees are locals declared after the scene, so they are destroyed before it. Clearing the
    // pointers keeps the nodes from referring to dead trees while the scene is torn down.
    for (SceneNode* node : {a, b, c})
        node->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(UScene, PhysicsStepsNeverExceedSixtyMilliseconds)
{
    struct Case { int ms; std::vector<std::pair<int, bool>> steps; };
    // The time is divided evenly over the fewest steps that fit, and the last step takes the
    // remainder: 130 ms needs 3 steps, 130 / 3 gives 43, and 130 - 2 * 43 leaves 44. Zero
    // milliseconds still makes one step, marked as last.
    const Case cases[] = {
        {300, {{60, false}, {60, false}, {60, false}, {60, false}, {60, true}}},
        {130, {{43, false}, {43, false}, {44, true}}},
        {60, {{60, true}}},
        {61, {{30, false}, {31, true}}},
        {0, {{0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        StepRecorder scene;
        scene.StepPhysics(c.ms);
        EXPECT_EQ(scene.steps, c.steps);
    }
}

TEST(UScene, RenderModeSlots)
{
    UScene scene;
    // A new scene has no slots at all until SetColorModifierCount makes some.
    EXPECT_EQ(scene.GetColorModifier(0), nullptr);
    // Without slots, or outside them, nothing changes.
    const float red[4] = {1, 0, 0, 1};
    scene.SetColorModifier(0, 0x2, red);
    EXPECT_EQ(scene.ClearColorModifierFlags(0, 0x2), nullptr);
    scene.SetColorModifierCount(2);
    // With two slots the valid indices are 0 and 1, so these try one below, the first one past the
    // end, and one far outside.
    for (const int outside : {-1, 2, 1000000}) {
        SCOPED_TRACE(outside);
        scene.SetColorModifier(outside, 0x4, red);
        EXPECT_EQ(scene.ClearColorModifierFlags(outside, 0x4), nullptr);
    }
    ASSERT_NE(scene.GetColorModifier(1), nullptr);
    // New slots start with no flags and a colour whose alpha is 1.
    EXPECT_EQ(scene.GetColorModifier(1)->flags, 0);
    EXPECT_EQ(scene.GetColorModifier(1)->rgba[3], 1.0f);
    const float half[4] = {1, 1, 1, 0.5f};
    scene.SetColorModifier(0, 0x2, half);
    // Flags add up over calls, 0x2 and 0x8 giving 0xa, and a null colour leaves the stored one
    // alone, so alpha stays 0.5.
    scene.SetColorModifier(0, 0x8, nullptr);
    EXPECT_EQ(scene.GetColorModifier(0)->flags, 0xa);
    EXPECT_EQ(scene.GetColorModifier(0)->rgba[3], 0.5f);
    // Only the named bits are cleared: 0xa without 0x2 is 0x8.
    ASSERT_NE(scene.ClearColorModifierFlags(0, 0x2), nullptr);
    EXPECT_EQ(scene.GetColorModifier(0)->flags, 0x8);
    EXPECT_EQ(scene.GetColorModifier(1)->flags, 0);   // the slots outside were not reached
    EXPECT_EQ(scene.GetColorModifier(1)->rgba[0], 1.0f);
    scene.SetColorModifierCount(0);   // keeps the old slots
    EXPECT_EQ(scene.GetColorModifierCount(), 0);
    // The range check goes by the count, so slot 0 is out of reach although its memory was kept.
    scene.SetColorModifier(0, 0x10, nullptr);   // none counted now
    EXPECT_EQ(scene.ClearColorModifierFlags(0, 0x8), nullptr);
}

TEST(UScene, LayerModeAsksEveryNodeToBeCulledAgain)
{
    UScene scene;
    SceneNode* node = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    // Cleared first, so that a non-zero mask afterwards can only come from SetLayerMode.
    node->SetRecullMask(0);
    scene.SetLayerMode(false);   // unchanged: nothing
    EXPECT_EQ(node->GetRecullMask(), 0u);
    scene.SetLayerMode(true);
    EXPECT_EQ(node->GetRecullMask(), 0xffffffffu);
}

TEST(UScene, ProjectPointLeavesOutputsAloneInTheEyePlane)
{
    UScene scene;
    auto* camera = new SceneCamera;
    scene.AddCamera(camera, nullptr);
    scene.SetActiveCamera(0);
    // Identity matrices: a point at z = 0 projects to depth term 0 and w = 1.
    float x = -7, y = -7, depth = -7;
    scene.ProjectPoint(Vector3(0.5f, 0.5f, 0.0f), &x, &y, &depth);
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(depth, -7.0f);
    camera->SetViewport(0, 0, 200, 100);
    scene.ProjectPoint(Vector3(0.5f, -0.5f, 0.5f), &x, &y, &depth);
    // Each coordinate goes from -1..1 to 0..1 and is then scaled by the viewport: x is (0.5 + 1) /
    // 2 * 200 = 150, y is (-0.5 + 1) / 2 * 100 = 25 with no vertical flip, and depth is (0.5 + 1)
    // / 2 = 0.75.
    EXPECT_FLOAT_EQ(x, 150.0f);
    EXPECT_FLOAT_EQ(y, 25.0f);
    EXPECT_FLOAT_EQ(depth, 0.75f);
}

TEST_F(SceneWithModels, BoundingBoxNeedsANodeToBeCulledAgain)
{
    // An empty scene has no node to measure, so nothing is updated.
    EXPECT_FALSE(scene->UpdateBoundingBox());
    const Matrix4 place = [] { Matrix4 m; m.MakeTranslation(0, 0, 100); return m; }();
    SceneNode* node = scene->CreateModelNode(nullptr, model, &place, -1, false);
    ASSERT_TRUE(scene->UpdateBoundingBox());
    // The model spans z from -20 to 45, and the placement lifts it by 100 to 80 and 145.
    EXPECT_FLOAT_EQ(scene->GetBoundingBox().min.z, 80.0f);
    EXPECT_FLOAT_EQ(scene->GetBoundingBox().max.z, 145.0f);

    // Every mesh node culled already: the box is kept.
    node->Walk(nullptr, [](void*, SceneNode* n) { n->SetRecullMask(0); return true; }, true);
    // The node moves back to the origin, where its box would start at z = -20. The masks are
    // cleared once more after the move, so no node asks for an update and the old 80 must survive.
    node->SetLocalMatrix(nullptr);
    node->Walk(nullptr, [](void*, SceneNode* n) { n->SetRecullMask(0); return true; }, true);
    EXPECT_FALSE(scene->UpdateBoundingBox());
    EXPECT_FLOAT_EQ(scene->GetBoundingBox().min.z, 80.0f);
}

TEST(UScene, LightNodesOwnTheirLights)
{
    UScene scene;
    auto* node = static_cast<SceneLightNode*>(scene.CreateNodeOfType(SceneNode::TYPE_LIGHT));
    auto* light = new Light;
    light->kind = Light::KIND_SPOT;
    light->name = "beam";
    // From here the light is the node's; the test never deletes it.
    node->SetLight(light);
    node->SetTag(7);
    scene.AddNode(node, nullptr);
    // The copy is not part of the scene, so the test has to own it.
    std::unique_ptr<SceneNode> copy(node->Clone());
    auto* copied = static_cast<SceneLightNode*>(copy.get());
    ASSERT_NE(copied->GetLight(), nullptr);
    // The clone gets a light of its own with the same contents. Two nodes sharing one owned light
    // would both try to free it.
    EXPECT_NE(copied->GetLight(), light);
    EXPECT_STREQ(copied->GetLight()->name.c_str(), "beam");
    EXPECT_EQ(copied->GetTag(), 7);
    // Setting null drops the original's light; the copy's is a separate object and is unaffected.
    node->SetLight(nullptr);
    EXPECT_EQ(node->GetLight(), nullptr);
}
