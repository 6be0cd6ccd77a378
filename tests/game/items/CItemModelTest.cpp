// Item models in a real scene (the scene tests' fixture model "twomesh.mdl", whose helper
// "hlp_top" stands for the visor's) and the add-on editor turning and refitting a working copy.
#include "game/items/CItem.h"

#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace itemtest;

namespace {

// Builds scene nodes from items and checks the tree they form, first through the item's own model
// creation and then through the add-on editor. SetUp gives three records the same fixture model,
// so the tests tell nodes apart by item name, searching under a returned node or from the scene
// root. The world is created before the scene and outlives it. Items and editors are locals of a
// test body, so they are gone before TearDown takes the scene down.
class ItemModels : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which then resets two null
        // pointers harmlessly.
        ASSERT_EQ(table.loadResult, 0);
        world = std::make_unique<SceneWorld>();
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
        table.Row("Assault rifle").model = "twomesh.mdl";
        table.Row("Long scope").model = "twomesh.mdl";
        table.Row("Compensator").model = "twomesh.mdl";
    }
    void TearDown() override
    {
        scene.reset();
        world.reset();
    }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    // The angle of the node's local rotation about z, in degrees 0..360.
    static float AngleOf(const SceneNode* node)
    {
        const Matrix4* m = node->GetLocalMatrix();
        // Elements 1 and 0 are the sine and cosine of a turn about z. atan2 answers within
        // -180..180, so a quarter turn backwards comes out as -90 and is returned as 270.
        float degrees = std::atan2((*m)[1], (*m)[0]) * 180.0f / 3.14159265f;
        return degrees < 0.0f ? degrees + 360.0f : degrees;
    }

    EquipmentFixture table;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
};

TEST_F(ItemModels, AttachedItemsHangAtTheirHardPointsHelper)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    // The add-ons go in before CreateModel, which makes their nodes along with the rifle's.
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    rifle->attachments.ReplaceAt(0, Make("Compensator"));
    SceneNode* node = rifle->CreateModel(scene.get(), nullptr, "", false, -1, 0, true, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(rifle->modelNode, node);
    EXPECT_STREQ(node->GetName(), "Assault rifle");
    SceneNode* scope = node->FindByName("Long scope");
    ASSERT_NE(scope, nullptr);
    // At the helper 50 units above the rifle's origin; the muzzle point has no helper.
    EXPECT_EQ(scope->GetParent(), node);
    EXPECT_GE(scope->GetHelperIndex(), 0);
    EXPECT_EQ(rifle->attachments.GetAt(1)->modelNode, scope);
    SceneNode* compensator = node->FindByName("Compensator");
    ASSERT_NE(compensator, nullptr);
    EXPECT_EQ(compensator->GetParent(), node);
    // A negative index means no helper was found. The add-on is not dropped for that: its node
    // still hangs under the rifle's.
    EXPECT_LT(compensator->GetHelperIndex(), 0);

    // A row that SetUp gave no model, a missing scene and an item without a record each give null
    // instead of a node.
    EXPECT_EQ(Make("Medikit")->CreateModel(scene.get(), nullptr, "", false, -1, 0, false, 0), nullptr);
    EXPECT_EQ(rifle->CreateModel(nullptr, nullptr, "", false, -1, 0, false, 0), nullptr);
    CItem none;
    EXPECT_EQ(none.CreateModel(scene.get(), nullptr, "", false, -1, 0, false, 0), nullptr);
}

TEST_F(ItemModels, AReplacementModelBindsTheItemAndItsAddons)
{
    // The skeleton dies with the test body while the scene lives on until TearDown, so both models
    // have to be deleted by hand at the end.
    BasicSkeleton skeleton(nullptr);
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    SceneNode* plain = rifle->CreateModel(scene.get(), nullptr, "", false, -1, 0, false, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<SceneModelNode*>(plain)->GetSkeleton(), nullptr);
    SceneNode* bound = rifle->CreateModel(scene.get(), nullptr, "", false, -1, 0, false, 0, &skeleton);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(static_cast<SceneModelNode*>(bound)->GetSkeleton(), &skeleton);
    SceneNode* scope = bound->FindByName("Long scope");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(static_cast<SceneModelNode*>(scope)->GetSkeleton(), &skeleton);
    // The nodes go before the skeleton they refer to.
    scene->DeleteNode(bound);
    scene->DeleteNode(plain);
}

TEST_F(ItemModels, CancellingTheEditorTakesItsModelOutOfTheScene)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    CItemModifier modifier;
    // Location 4 makes Close work on the item itself; location 0 would mean a store item. No
    // soldier's view is passed.
    modifier.Begin(rifle.get(), 4, nullptr, scene.get());
    ASSERT_NE(scene->GetScene()->GetSceneRoot()->FindByName("Assault rifle"), nullptr);
    EXPECT_EQ(modifier.Close(true), rifle.get());
    EXPECT_EQ(modifier.GetModelNode(), nullptr);
    EXPECT_EQ(scene->GetScene()->GetSceneRoot()->FindByName("Assault rifle"), nullptr);
}

TEST_F(ItemModels, TheEditorTurnsTheModelAndRefitsTheCopy)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    CItemModifier modifier;
    modifier.Begin(rifle.get(), 4, nullptr, scene.get());
    EXPECT_STREQ(modifier.name.c_str(), "RiflePanel");
    ASSERT_NE(modifier.GetModelNode(), nullptr);
    EXPECT_NE(modifier.GetWorkingCopy(), rifle.get());

    modifier.Rotate(500.0f);    // the first step only starts the clock
    EXPECT_FLOAT_EQ(modifier.angle, 0.0f);
    modifier.Rotate(1500.0f);   // 1,000 ms at 45 degrees a second
    EXPECT_FLOAT_EQ(modifier.angle, 45.0f);
    EXPECT_NEAR(AngleOf(modifier.GetModelNode()), 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ((*modifier.GetModelNode()->GetLocalMatrix())[14], 50.0f);
    // Set by hand to reach the wrap: the last step was at 1500, so 444.4445 ms at 45 degrees a
    // second add 20, and 370 becomes 10.
    modifier.angle = 350.0f;
    modifier.Rotate(1944.4445f);   // 20 degrees more
    EXPECT_NEAR(modifier.angle, 10.0f, 1e-2f);

    EXPECT_TRUE(modifier.HasHardPoint("Visor"));
    EXPECT_FALSE(modifier.HasHardPoint("DronChassis"));
    std::unique_ptr<CItem> scope = Make("Long scope");
    EXPECT_TRUE(modifier.CanAttach("Visor", scope.get()));
    EXPECT_FALSE(modifier.CanAttach("Muzzle", scope.get()));
    // Null means the scope went in and displaced nothing. A hard point the rifle lacks hands the
    // offered item back, as the compensator shows below.
    EXPECT_EQ(modifier.Attach("Visor", std::move(scope)), nullptr);
    EXPECT_TRUE(modifier.modified);
    ASSERT_NE(modifier.GetAttached("Visor"), nullptr);
    ASSERT_NE(modifier.GetModelNode(), nullptr);
    EXPECT_NE(modifier.GetModelNode()->FindByName("Long scope"), nullptr);
    std::unique_ptr<CItem> spare = Make("Compensator");
    // Taken before the move, which leaves spare empty.
    CItem* sparePtr = spare.get();
    EXPECT_EQ(modifier.Attach("DronChassis", std::move(spare)).get(), sparePtr);   // comes back
    EXPECT_EQ(rifle->attachments.GetAt(1), nullptr);   // the source is untouched so far

    // Closing without cancelling carries the copy's add-ons over to the source item, which is
    // returned; the copy and its node are gone afterwards.
    EXPECT_EQ(modifier.Close(false), rifle.get());
    EXPECT_EQ(modifier.GetWorkingCopy(), nullptr);
    ASSERT_NE(rifle->attachments.GetAt(1), nullptr);
    EXPECT_STREQ(rifle->attachments.GetAt(1)->definitionName.c_str(), "Long scope");
    EXPECT_EQ(scene->GetScene()->GetSceneRoot()->FindByName("Assault rifle"), nullptr);
}

}   // namespace
