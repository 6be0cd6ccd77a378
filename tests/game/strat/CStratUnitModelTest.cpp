// A soldier in a real scene: the unit node and its parts built from the model files of the tables
// (stand-ins made of the scene tests' fixture model), hidden and shown, moved between scenes.
#include "game/strat/CStratUnit.h"

#include "game/items/CInventory.h"
#include "game/strat/CCharacter.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace soldiertest;

namespace {

class SoldierModels : public Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        world = std::make_unique<SceneWorld>();
        const std::string model = FixtureText("twomesh.mdl");
        for (const char* folder : {"Tactical", "Tactical/Models", "Tactical/Models/Units", "Tactical/Models/Marks",
                                   "Tactical/Models/Heads"})
            ASSERT_EQ(olk::g_vfs->MakeDir(folder, true), 0) << folder;
        // Written as the data names them; the shadow is looked up with backslashes and "TXT".
        for (const char* file : {"Tactical/Models/Units/shadow1x1.txt", "Tactical/Models/Marks/question.txt",
                                 "Tactical/Models/Marks/warning.txt", "Tactical/Models/Units/body.txt",
                                 "Tactical/Models/Units/backpack.txt", "Tactical/Models/Heads/male.txt"})
            world->archive.Write(file, model);
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
    }
    void TearDown() override
    {
        scene.reset();
        world.reset();
        Soldiers::TearDown();
    }

    std::unique_ptr<CStratUnit> MakeSoldier()
    {
        auto unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        unit->SetupAppearance();
        unit->EquipDefault(false);
        return unit;
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
};

}   // namespace

TEST_F(SoldierModels, AnAttachedSoldierHasItsUnitNodeBodyShadowAndHiddenMarks)
{
    table.Row("Heavy armour").armour->backpack = true;
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->node, nullptr);
    EXPECT_STREQ(unit->node->GetName(), "Unit_0");
    EXPECT_EQ(unit->scene, scene.get());

    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_STREQ(unit->body.node->GetName(), "Body");
    EXPECT_EQ(unit->body.node->GetParent(), unit->node);
    EXPECT_STREQ(unit->body.node->GetFileName(), "Tactical/Models/Units/body.txt");
    EXPECT_FALSE(unit->body.node->GetChildren().empty());

    ASSERT_NE(unit->shadow.node, nullptr);
    EXPECT_STREQ(unit->shadow.node->GetName(), "blob_shadow");
    EXPECT_TRUE(unit->shadow.node->IsModelLeaf() || !unit->shadow.node->GetChildren().empty());   // the model loaded
    EXPECT_EQ(unit->shadow.node->GetParent(), unit->body.node);
    EXPECT_TRUE(unit->shadow.node->IsDisabled());   // starts off
    EXPECT_TRUE(unit->shadow.node->HasFlag(0x40000));
    unit->SetShadowEnabled(true);
    EXPECT_FALSE(unit->shadow.node->IsDisabled());

    ASSERT_NE(unit->questionMark.node, nullptr);
    ASSERT_NE(unit->warningMark.node, nullptr);
    EXPECT_STREQ(unit->questionMark.node->GetName(), "mark_question");
    EXPECT_STREQ(unit->warningMark.node->GetName(), "mark_warning");
    EXPECT_EQ(unit->questionMark.node->GetParent(), unit->node);
    EXPECT_TRUE(unit->questionMark.node->IsHidden());
    EXPECT_TRUE(unit->warningMark.node->IsHidden());

    // The Armour_sr row shows the unit's own head on the body, and its armour carries a backpack.
    EXPECT_TRUE(unit->separateHead);
    ASSERT_NE(unit->head.node, nullptr);
    EXPECT_STREQ(unit->head.node->GetName(), "Head");
    EXPECT_EQ(unit->head.node->GetParent(), unit->body.node);
    ASSERT_NE(unit->backpack.node, nullptr);
    EXPECT_STREQ(unit->backpack.node->GetName(), "Backpack");
    EXPECT_EQ(unit->backpack.node->GetParent(), unit->body.node);
}

TEST_F(SoldierModels, AUnitIdNamesItsNode)
{
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->SetId(12);
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->node, nullptr);
    EXPECT_STREQ(unit->node->GetName(), "Unit_12");
    EXPECT_EQ(unit->backpack.node, nullptr);   // the fixture's armour has no backpack
}

TEST_F(SoldierModels, ASoldierWithoutInventoryIsNotAttached)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.AttachToScene(nullptr, scene.get(), 0);
    EXPECT_EQ(unit.node, nullptr);
    EXPECT_EQ(unit.body.node, nullptr);
    EXPECT_EQ(unit.scene, nullptr);
}

TEST_F(SoldierModels, AnUnresolvableArmourGivesAnEmptyBody)
{
    table.Row("Heavy armour").armour->backpack = true;
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->armourModelIndex = -1;
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_STREQ(unit->body.node->GetName(), "Body");
    EXPECT_STREQ(unit->body.node->GetFileName(), "");
    EXPECT_TRUE(unit->body.node->GetChildren().empty() ||
                unit->body.node->FindByName("Backpack") == nullptr);
    EXPECT_EQ(unit->backpack.node, nullptr);
    EXPECT_EQ(unit->body.modelKey, 0);
}

TEST_F(SoldierModels, MarksAndBodyAreShownInTurn)
{
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    unit->ShowQuestionMark();
    EXPECT_FALSE(unit->questionMark.node->IsHidden());
    EXPECT_TRUE(unit->warningMark.node->IsHidden());
    EXPECT_TRUE(unit->IsBodyHidden());
    unit->ShowWarningMark();
    EXPECT_TRUE(unit->questionMark.node->IsHidden());
    EXPECT_FALSE(unit->warningMark.node->IsHidden());
    unit->HideNodes();
    EXPECT_TRUE(unit->node->IsHidden());
    EXPECT_TRUE(unit->AreBodyAndMarksHidden());
    unit->Show();
    EXPECT_FALSE(unit->node->IsHidden());
    EXPECT_FALSE(unit->IsBodyHidden());
    EXPECT_TRUE(unit->questionMark.node->IsHidden());
    EXPECT_TRUE(unit->warningMark.node->IsHidden());
}

TEST_F(SoldierModels, WearingAnotherArmourRebuildsTheBody)
{
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    SceneNode* first = unit->body.node;
    unit->BuildBody(scene.get());   // nothing changed: the node stays
    EXPECT_EQ(unit->body.node, first);
    ASSERT_TRUE(unit->PlaceItem(table.Make("Heavy armour"), SLOT_ARMOR));
    const int key = unit->GetInventory()->GetBodyArmourItem()->tagId;
    unit->BuildBody(scene.get());
    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_EQ(unit->body.modelKey, key);
    EXPECT_EQ(unit->body.node->GetParent(), unit->node);
    EXPECT_EQ(unit->node->FindByName("Body"), unit->body.node);
    EXPECT_EQ(unit->shadow.node, nullptr);   // parts under the old body were let go
}

TEST_F(SoldierModels, MovingToAnotherSceneBuildsItAfresh)
{
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    CSceneObject other;
    other.CreateScene();
    unit->MoveToScene(&other, nullptr, true);
    EXPECT_EQ(unit->scene, &other);
    ASSERT_NE(unit->node, nullptr);
    EXPECT_EQ(unit->node->GetScene(), other.GetScene());
    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_EQ(unit->body.node->GetScene(), other.GetScene());
    ASSERT_NE(unit->shadow.node, nullptr);
    EXPECT_EQ(unit->shadow.node->GetScene(), other.GetScene());

    unit->RemoveFromScene();
    EXPECT_EQ(unit->node, nullptr);
    EXPECT_EQ(unit->body.node, nullptr);
    EXPECT_EQ(unit->shadow.node, nullptr);
    EXPECT_EQ(unit->scene, nullptr);

    // Forgetting keeps the nodes in the scene and lets the unit build anew.
    unit->AttachToScene(nullptr, scene.get(), 0);
    SceneNode* kept = unit->node;
    unit->DetachFromScene();
    EXPECT_EQ(unit->node, nullptr);
    EXPECT_EQ(unit->body.node, nullptr);
    EXPECT_EQ(unit->questionMark.node, nullptr);
    EXPECT_EQ(kept->FindByName("Body") != nullptr, true);
}

TEST_F(SoldierModels, HeldItemsHangOnTheBodyAndAreForgottenWithIt)
{
    table.Row("Assault rifle").model = "twomesh.mdl";
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    ASSERT_TRUE(unit->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND));
    unit->AttachToScene(nullptr, scene.get(), 0);
    CEquipSlot* hand = unit->GetInventory()->SlotOfKind(SLOT_RIGHT_HAND);
    ASSERT_NE(hand->node, nullptr);
    EXPECT_EQ(hand->node->GetParent(), unit->body.node);
    EXPECT_STREQ(hand->node->GetName(), "Assault rifle");

    unit->DetachFromScene();
    EXPECT_EQ(hand->node, nullptr);

    // A drone shows none of its held items.
    CStratUnit drone(RACE_DRONE, 28, 0);
    drone.SetInventory(MakeDroneInventory());
    drone.EquipDroneBody(table.Make("Assault rifle"), true);
    drone.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(drone.node, nullptr);
    EXPECT_EQ(drone.GetInventory()->SlotOfKind(SLOT_RIGHT_HAND)->node, nullptr);
}
