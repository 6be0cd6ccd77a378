// The scene-object facade over our fixture models (a two-mesh model with a helper and a dummy model),
// without a window: the scene it makes, the nodes it adds and changes, its null checks and the debug
// toggles. Its viewport and sound listener are shown with a window in ZUNUSceneTest.cpp.

#include "libvorrel/scene/game/CSceneObject.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Each test starts with a fresh world and a facade whose scene is already made. The world has no
// GL extensions here, so these tests look at nodes, flags and return values, not at pixels.
class SceneObject : public testing::Test
{
protected:
    void SetUp() override
    {
        world = std::make_unique<SceneWorld>();
        object = std::make_unique<CSceneObject>();
        object->CreateScene();
    }
    // The facade and its scene go first, while the managers they draw their resources from are
    // still installed.
    void TearDown() override
    {
        object.reset();
        world.reset();
    }

    // Adds the two-mesh model and the dummy model in one call, under the scene root since the
    // parent is null. The dummy's node comes back through the pointer, which may be null when a
    // test does not need it.
    SceneNode* AddBoth(SceneNode** dummy, const char* name = "unit")
    {
        return object->AddModelFromFiles(nullptr, "", "twomesh.mdl", "helperbox.dmdl", dummy, name, nullptr, 0);
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> object;
};

// Checks the state right after CreateScene, then that DestroyScene leaves the facade without a
// scene or a camera.
TEST_F(SceneObject, CreateSceneMakesTheGameSceneWithOneSlotAndDefaultLights)
{
    UScene* scene = object->GetScene();
    ASSERT_NE(dynamic_cast<ZUNUScene*>(scene), nullptr);
    EXPECT_STREQ(scene->GetName(), "SceneObject");
    EXPECT_EQ(scene->GetColorModifierCount(), 1);
    EXPECT_EQ(scene->GetColorModifier(0)->flags, 0);
    const LightSetup& lights = scene->GetLightSetup();
    const float colorL0[4] = {1.0f, 0.9f, 0.75f, 0.25f};
    const float colorL1[4] = {1.4f, 1.8f, 2.0f, 0.25f};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(lights.colorL0[i], colorL0[i]);
        EXPECT_FLOAT_EQ(lights.colorL1[i], colorL1[i]);
        EXPECT_FLOAT_EQ(lights.ambientColor[i], ambient[i]);
    }
    // The directions are stored normalised. For light 0 the length is sqrt(2.3249), about 1.525,
    // so x is about 0.656 and z about 0.374; for light 1 the y of -0.4 becomes about -0.328.
    const float length = std::sqrt(1.0f + 1.0f + 0.57f * 0.57f);
    EXPECT_FLOAT_EQ(lights.dirL0[0], 1.0f / length);
    EXPECT_FLOAT_EQ(lights.dirL0[2], 0.57f / length);
    EXPECT_FLOAT_EQ(lights.dirL1[1], -0.4f / std::sqrt(1.0f + 0.16f + 0.57f * 0.57f));
    EXPECT_FLOAT_EQ(lights.dirL1[3], 0.0f);
    EXPECT_EQ(object->GetLightHandle(), -1);

    MemoryUsageReport report;
    object->ReportMemory(report);
    // Destroying gives -1, and the camera id falls back to -1 as well, the value that stands for
    // no camera.
    EXPECT_EQ(object->DestroyScene(), -1);
    EXPECT_EQ(object->GetScene(), nullptr);
    EXPECT_EQ(object->GetCameraId(), -1);
}

TEST_F(SceneObject, ModelAndDummyBecomeSiblingSubtrees)
{
    SceneNode* dummy = nullptr;
    SceneNode* model = AddBoth(&dummy);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(model->GetParent(), dummy->GetParent());
    EXPECT_EQ(model->GetParent(), object->GetScene()->GetSceneRoot());
    EXPECT_EQ(model->GetType(), 20u);
    EXPECT_STREQ(model->GetName(), "unit");
    EXPECT_STREQ(dummy->GetName(), "unit");
    EXPECT_TRUE(dummy->HasFlag(0x20));
    EXPECT_FALSE(model->HasFlag(0x20));
    EXPECT_TRUE(model->HasFlag(0x200));
    EXPECT_FALSE(model->HasFlag(0x2));
    for (SceneNode* child : dummy->GetChildren()) {
        EXPECT_TRUE(child->HasFlag(0x20));
        EXPECT_STREQ(child->GetName(), "unit");
    }
    EXPECT_FALSE(model->GetChildren().empty());

    // The index is a cursor that the call moves: it stops on the child it found, so the caller
    // must step past it before searching on. When nothing more is found it ends at the number of
    // children.
    int index = 0;
    EXPECT_EQ(object->FindChildModelNode(object->GetScene()->GetSceneRoot(), index), model);
    ++index;
    EXPECT_EQ(object->FindChildModelNode(object->GetScene()->GetSceneRoot(), index), nullptr);
    EXPECT_EQ(index, int(object->GetScene()->GetSceneRoot()->GetChildren().size()));

    EXPECT_TRUE(object->NodeHasHelper(model, "hlp_top"));
    EXPECT_FALSE(object->NodeHasHelper(model, "hlp_none"));
    Vector3 position(0, 0, 0);
    EXPECT_TRUE(object->GetHelperPosition(model, "hlp_top", position));
    // The node has not been moved, so the result is the helper's own height in the fixture, 50.
    EXPECT_FLOAT_EQ(position.z, 50.0f);
    EXPECT_FALSE(object->GetHelperPosition(model, "hlp_none", position));
}

TEST_F(SceneObject, TagKindsReachTheWholeSubtree)
{
    SceneNode* model =
        object->AddModelFromFiles(nullptr, "", "twomesh.mdl", "", nullptr, "marker", nullptr, ZUNUScene::TAG_INTERFACE);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ZUNUScene::GetNodeTag(model)->kind, ZUNUScene::TAG_INTERFACE);
    for (SceneNode* child : model->GetChildren())
        EXPECT_EQ(ZUNUScene::GetNodeTag(child)->kind, ZUNUScene::TAG_INTERFACE);
    // With false as the last argument only the node itself changes: the model gets kind 2 while
    // its first child keeps the kind given at creation.
    object->SetNodeTagKind(model, 2, false);
    EXPECT_EQ(ZUNUScene::GetNodeTag(model)->kind, 2);
    EXPECT_EQ(ZUNUScene::GetNodeTag(model->GetChildren()[0])->kind, ZUNUScene::TAG_INTERFACE);
}

TEST_F(SceneObject, ChangingToTheShownFileChangesNothing)
{
    SceneNode* dummy = nullptr;
    SceneNode* model = AddBoth(&dummy);
    ASSERT_NE(model, nullptr);
    // The render mode serves as a marker. Swapping the model resets it to 0, so a 3 that survives
    // the call shows that asking for the file already shown left the node untouched.
    model->SetRenderMode(3, false);
    object->ChangeNodeModel(model, dummy, model->GetFileName(), "helperbox.dmdl", false);
    EXPECT_EQ(model->GetRenderMode(), 3);

    // Another file without release: the reference is kept and given back when the node goes.
    object->ChangeNodeModel(model, dummy, "helperbox.dmdl", "", false);
    EXPECT_EQ(model->GetRenderMode(), 0);
    // An empty dummy file name strips the dummy's children but keeps the node, which is why it is
    // deleted separately below.
    EXPECT_TRUE(dummy->GetChildren().empty());
    object->DeleteNode(model);
    object->DeleteNode(dummy);
    EXPECT_TRUE(object->GetScene()->GetSceneRoot()->GetChildren().empty());
}

TEST_F(SceneObject, NodeWrappersCheckTheirArguments)
{
    SceneNode* model = AddBoth(nullptr);
    ASSERT_NE(model, nullptr);
    Matrix4 placed;
    placed.MakeTranslation(Vector3(10, 20, 30));
    object->SetNodeMatrix(model, &placed);
    // A null matrix has to be ignored, not taken as identity: the translation set just before must
    // still be there.
    object->SetNodeMatrix(model, nullptr);
    ASSERT_NE(object->GetNodeLocalMatrix(model), nullptr);
    EXPECT_TRUE(*object->GetNodeLocalMatrix(model) == placed);

    object->HideNode(model);
    object->DisableNode(model);
    EXPECT_TRUE(object->IsNodeHidden(model));
    // Enabling undoes both calls above, the hiding and the disabling, so one call brings the node
    // fully back.
    object->EnableNode(model);
    EXPECT_FALSE(object->IsNodeHidden(model));
    EXPECT_FALSE(model->IsDisabled());

    // No current camera: every node counts as out of view.
    EXPECT_TRUE(object->IsNodeOutOfView(model));
    EXPECT_TRUE(object->IsNodeOutOfView(nullptr));

    // Null nodes and a missing scene do nothing.
    object->HideNode(nullptr);
    object->SetNodeName(nullptr, "x");
    EXPECT_EQ(object->GetNodeBox(nullptr), nullptr);
    EXPECT_EQ(GetNodeWorldMatrix(nullptr), nullptr);
    // From here on the same facade runs without a scene. Lookups give null, counts give 0, and the
    // wireframe toggle stays off because there is no scene to hold its flag.
    object->DestroyScene();
    EXPECT_EQ(object->AddModelFromFiles(nullptr, "", "", "", nullptr, "", nullptr, 0), nullptr);
    EXPECT_EQ(object->GetCamera(0), nullptr);
    EXPECT_EQ(object->GetCameraCount(), 0);
    EXPECT_EQ(object->CountMeshNodes(), 0);
    object->ToggleWireframe();
    EXPECT_FALSE(object->GetWireframe());
}

// A node counts as in view when bit 0 of its visibility mask is set and the same holds for its
// descendants that are not hidden; other bits do not matter.
TEST_F(SceneObject, OutOfViewReadsViewZeroOfTheNodeAndItsShownDescendants)
{
    // A current camera is needed first: without one the answer is true whatever the masks say, and
    // the table below would prove nothing.
    object->SetCamera(new SceneCamera);
    SceneNode* parent = object->GetScene()->CreateNodeOfType(SceneNode::TYPE_NODE);
    object->GetScene()->AddNode(parent, nullptr);
    SceneNode* child = parent->AddChild(new SceneNode, nullptr);
    struct Case { unsigned parentMask; unsigned childMask; bool childHidden; bool out; };
    // Example from the third row: the parent's 0x1 has bit 0, but the child's 0x2 does not, so the
    // parent is reported out of view. In the fourth row the child's mask is 0, yet it is hidden
    // and skipped, so the parent stays in view.
    const Case cases[] = {
        {0x1, 0x1, false, false},          // both seen in view 0
        {0x2, 0x1, false, true},           // the parent is seen in view 1 only
        {0x1, 0x2, false, true},           // the child is seen in view 1 only
        {0x1, 0x0, true, false},           // a hidden child does not count
        {0xfffffffe, 0xfffffffe, false, true},
        {0x80000001, 0x1, false, false},   // the overlay view's bit beside view 0's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.parentMask << " " << c.childMask);
        parent->SetVisibilityMask(c.parentMask);
        child->SetVisibilityMask(c.childMask);
        // The two nodes are reused for each row, so the hidden state is set both ways; otherwise
        // the hidden child of one row would carry over into the next.
        if (c.childHidden)
            child->Hide();
        else
            child->Unhide();
        EXPECT_EQ(object->IsNodeOutOfView(parent), c.out);
    }
}

// Deletion by name has to reach several matches on one level as well as one nested under a node of
// another name, and must leave that other node in place.
TEST_F(SceneObject, DeletingByNameTakesEveryNodeOfTheNameBelowTheStart)
{
    SceneNode* first = AddBoth(nullptr, "crate");
    SceneNode* second = AddBoth(nullptr, "crate");
    SceneNode* other = AddBoth(nullptr, "barrel");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(other, nullptr);
    SceneNode* root = object->GetScene()->GetSceneRoot();
    // One more "crate" deeper down, below the barrel.
    SceneNode* nested = other->AddChild(new SceneNode, nullptr);
    nested->SetName("crate", false);
    // Compares addresses only and never reads through the node searched for, which matters because
    // the nodes looked up after the deletion may no longer exist.
    const auto has = [](const std::vector<SceneNode*>& list, const SceneNode* node) {
        return std::find(list.begin(), list.end(), node) != list.end();
    };

    object->DeleteNodesByName(root, "crate");
    EXPECT_FALSE(has(root->GetChildren(), first));
    EXPECT_FALSE(has(root->GetChildren(), second));
    EXPECT_TRUE(has(root->GetChildren(), other));
    EXPECT_EQ(root->FindByName("crate"), nullptr);
    EXPECT_FALSE(has(other->GetChildren(), nested));
    EXPECT_EQ(object->GetScene()->FindNodeByName("barrel"), other);

    // A start node that carries the name itself is left alone, with what is below it.
    object->DeleteNodesByName(other, "barrel");
    EXPECT_EQ(object->GetScene()->FindNodeByName("barrel"), other);
}

TEST_F(SceneObject, CamerasAndDebugToggles)
{
    auto* camera = new SceneCamera;
    object->SetCamera(camera);
    // The first camera gets id 0. An index past the end, such as 5, gives null.
    EXPECT_EQ(object->GetCameraId(), 0);
    EXPECT_EQ(object->GetCamera(0), camera);
    EXPECT_EQ(object->GetCamera(5), nullptr);
    EXPECT_EQ(object->GetCameraCount(), 1);
    EXPECT_EQ(object->GetScene()->GetCurrentCamera(), camera);

    // The toggles share one flag word in the scene's first colour modifier, each with its own bit:
    // wireframe 0x1 and mesh boxes 0x100 together give 0x101. Toggling again clears just that bit,
    // so the word returns to 0.
    object->ToggleWireframe();
    EXPECT_EQ(object->GetScene()->GetColorModifier(0)->flags, 0x1);
    object->ToggleMeshBoxes();
    EXPECT_EQ(object->GetScene()->GetColorModifier(0)->flags, 0x101);
    object->ToggleWireframe();
    object->ToggleMeshBoxes();
    EXPECT_EQ(object->GetScene()->GetColorModifier(0)->flags, 0);
    // Half transparency uses bit 0x2 and also sets the modifier's alpha to 0.5.
    object->ToggleHalfTransparent();
    EXPECT_EQ(object->GetScene()->GetColorModifier(0)->flags, 0x2);
    EXPECT_FLOAT_EQ(object->GetScene()->GetColorModifier(0)->rgba[3], 0.5f);
    // The return value is the new state, so two calls give true and then false.
    EXPECT_TRUE(object->ToggleBSPDisplay());
    EXPECT_FALSE(object->ToggleBSPDisplay());
    // The second call removes the light that the first one made, and the handle is back at -1.
    object->ToggleDebugLight();
    object->ToggleDebugLight();
    EXPECT_EQ(object->GetLightHandle(), -1);
}

// A plain TEST in a suite of its own, since GoogleTest does not allow TEST and TEST_F in one
// suite. Suites whose names end in DeathTest are run before the others.
TEST(SceneObjectDeathTest, AMissingModelEndsTheProgram)
{
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of carrying on from a bare fork, which is the sounder choice when libraries may have
    // started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The world, the facade and the log facility are built inside the statement, so they exist
    // only in the child that is expected to exit with code 66.
    EXPECT_EXIT(
        {
            SceneWorld world;
            CSceneObject object;
            olk::LogFacility facility(nullptr, nullptr, "test");
            object.LoadModelFile("missing.mdl");
        },
        testing::ExitedWithCode(66), "");
}

}
