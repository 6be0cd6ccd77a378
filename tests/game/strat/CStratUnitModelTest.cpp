// A soldier in a real scene: the unit node and its parts built from the model files of the tables
// (stand-ins made of the scene tests' fixture model), hidden and shown, moved between scenes.
#include "game/strat/people/CStratUnit.h"

#include "game/items/CInventory.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "olk/CFatVirtualFileSystem.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/UnitAnimationDoubles.h"
#include "tests/game/strat/UnitModelFiles.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace soldiertest;
using namespace animtest;

namespace {

// Builds soldiers and drones from the fixture's tables, attaches them to a real scene and reads
// the resulting nodes back: which parts exist, under which parent, and whether they are hidden,
// disabled or posed. A soldier needs its appearance and its equipment before AttachToScene, which
// makes the unit node, hangs the body under it, and hangs head, shadow, held items and drone parts
// under the body. Table and database rows are edited ahead of the call that should see them. The
// later tests add fakes for the animation subjects and the linked view, which record the calls
// they get so that a frame update can be checked step by step.
class SoldierModels : public SoldierScene
{
protected:
    // Returns a human of sub-race kind 1 with its default gear, not yet in a scene. EquipDefault
    // has to run before any attach: a unit that skips it has no inventory and AttachToScene leaves
    // it without nodes, as ASoldierWithoutInventoryIsNotAttached checks.
    std::unique_ptr<CStratUnit> MakeSoldier()
    {
        auto unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        unit->SetupAppearance();
        unit->EquipDefault(false);
        return unit;
    }

};

}   // namespace

TEST_F(SoldierModels, AnAttachedSoldierHasItsUnitNodeBodyShadowAndHiddenMarks)
{
    // Set before the soldier is made, so the armour it is given already carries the backpack. With
    // the row untouched no backpack node is built, which the next test checks.
    table.Row("Heavy armour").armour->backpack = true;
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    // A fatal check, because the next lines go through the pointer. EXPECT_NE would carry on and
    // crash the whole run where one failed test is enough.
    ASSERT_NE(unit->node, nullptr);
    EXPECT_STREQ(unit->node->GetName(), "Unit_0");
    EXPECT_EQ(unit->scene, scene.get());

    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_STREQ(unit->body.node->GetName(), "Body");
    // The body hangs on the unit node, so a matrix set on the unit node carries the body and its
    // parts along.
    EXPECT_EQ(unit->body.node->GetParent(), unit->node);
    EXPECT_STREQ(unit->body.node->GetFileName(), "Tactical/Models/Units/body.txt");
    // The name alone does not prove a loaded model, since an armour that cannot be resolved also
    // gets a node called "Body". The file name and the children tell the two apart.
    EXPECT_FALSE(unit->body.node->GetChildren().empty());

    ASSERT_NE(unit->shadow.node, nullptr);
    EXPECT_STREQ(unit->shadow.node->GetName(), "blob_shadow");
    EXPECT_TRUE(unit->shadow.node->IsModelLeaf() || !unit->shadow.node->GetChildren().empty());   // the model loaded
    EXPECT_EQ(unit->shadow.node->GetParent(), unit->body.node);
    EXPECT_TRUE(unit->shadow.node->IsDisabled());   // starts off
    EXPECT_TRUE(unit->shadow.node->HasFlag(0x40000));
    // The shadow is switched by the disabled state, while the marks below are switched by the
    // hidden state. The two are separate, so a check on one says nothing about the other.
    unit->SetShadowEnabled(true);
    EXPECT_FALSE(unit->shadow.node->IsDisabled());

    ASSERT_NE(unit->questionMark.node, nullptr);
    ASSERT_NE(unit->warningMark.node, nullptr);
    EXPECT_STREQ(unit->questionMark.node->GetName(), "mark_question");
    EXPECT_STREQ(unit->warningMark.node->GetName(), "mark_warning");
    EXPECT_EQ(unit->questionMark.node->GetParent(), unit->node);
    // Both marks are built with the unit and merely hidden, so showing one later needs no model to
    // be loaded.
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
    // The id is set before attaching, so it is known when the node gets its name, "Unit_" plus the
    // id: 12 gives "Unit_12", where the test above sets no id and gets "Unit_0".
    unit->SetId(12);
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->node, nullptr);
    EXPECT_STREQ(unit->node->GetName(), "Unit_12");
    EXPECT_EQ(unit->backpack.node, nullptr);   // the fixture's armour has no backpack
}

TEST_F(SoldierModels, ASoldierWithoutInventoryIsNotAttached)
{
    // EquipDefault is left out on purpose. The attach is refused as a whole: neither the nodes nor
    // the scene pointer are set, so no half-attached unit is left behind.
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
    // Overwritten after the equipment is on and before the attach. The armour with its backpack is
    // still worn, and only the model to show for it is missing.
    unit->armourModelIndex = -1;
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_STREQ(unit->body.node->GetName(), "Body");
    EXPECT_STREQ(unit->body.node->GetFileName(), "");
    // Other parts may hang under the empty body, so children are allowed as long as none of them
    // is a backpack.
    EXPECT_TRUE(unit->body.node->GetChildren().empty() ||
                unit->body.node->FindByName("Backpack") == nullptr);
    EXPECT_EQ(unit->backpack.node, nullptr);
    // For a built armour the key is the item's tagId, as WearingAnotherArmourRebuildsTheBody
    // checks. Here 0 shows that no armour was recorded as built.
    EXPECT_EQ(unit->body.modelKey, 0);
}

// Body, question mark and warning mark take turns: showing either mark hides the body and the
// other mark. HideNodes hides the unit node and all three, and Show brings back the body alone,
// not the mark that was up before.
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
    // Kept as a plain pointer to compare identity: an unchanged armour must leave this very node
    // in place, not an equal new one.
    SceneNode* first = unit->body.node;
    unit->BuildBody(scene.get());   // nothing changed: the node stays
    EXPECT_EQ(unit->body.node, first);
    // The soldier already wears armour from this same row, so only the item differs. That is
    // enough for a rebuild, because the key compared is the tagId of the single item and not its
    // definition.
    ASSERT_TRUE(unit->PlaceItem(table.Make("Heavy armour"), SLOT_ARMOR));
    const int key = unit->GetInventory()->GetBodyArmourItem()->tagId;
    unit->BuildBody(scene.get());
    ASSERT_NE(unit->body.node, nullptr);
    EXPECT_EQ(unit->body.modelKey, key);
    EXPECT_EQ(unit->body.node->GetParent(), unit->node);
    // The search starts at the unit node, so an old body left hanging there could be found in
    // place of the new one.
    EXPECT_EQ(unit->node->FindByName("Body"), unit->body.node);
    EXPECT_EQ(unit->shadow.node, nullptr);   // parts under the old body were let go
}

TEST_F(SoldierModels, MovingToAnotherSceneBuildsItAfresh)
{
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    // Declared after the unit and therefore destroyed before it. The RemoveFromScene call below
    // takes the unit out of this scene while it still exists.
    CSceneObject other;
    other.CreateScene();
    unit->MoveToScene(&other, nullptr, true);
    EXPECT_EQ(unit->scene, &other);
    ASSERT_NE(unit->node, nullptr);
    // Nodes know the inner scene and not the CSceneObject around it, so the comparison goes
    // through GetScene. Body and shadow are checked as well, since a part left behind would still
    // belong to the first scene.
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
    // Taken before detaching, because the unit clears its own pointers. The node must live on in
    // the scene with its body still beneath it, which is how DetachFromScene differs from
    // RemoveFromScene.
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
    // The rifle goes into the hand before the attach, which is the step that builds nodes for held
    // items.
    ASSERT_TRUE(unit->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND));
    unit->AttachToScene(nullptr, scene.get(), 0);
    // The slot belongs to the inventory and not to the scene, so this pointer stays good across
    // the detach. Only the slot's node is cleared.
    CEquipSlot* hand = unit->GetInventory()->SlotOfKind(SLOT_RIGHT_HAND);
    ASSERT_NE(hand->node, nullptr);
    EXPECT_EQ(hand->node->GetParent(), unit->body.node);
    EXPECT_STREQ(hand->node->GetName(), "Assault rifle");

    unit->DetachFromScene();
    EXPECT_EQ(hand->node, nullptr);

    // A drone shows none of its held items.
    CStratUnit drone(RACE_DRONE, 28, 0);
    // A drone takes its inventory and body by hand, inventory first, in place of the appearance
    // and default equipment steps of a soldier.
    drone.SetInventory(MakeDroneInventory());
    // The rifle row was given a model above, so the missing node below does not come from an item
    // without a model.
    drone.EquipDroneBody(table.Make("Assault rifle"), true);
    drone.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(drone.node, nullptr);
    EXPECT_EQ(drone.GetInventory()->SlotOfKind(SLOT_RIGHT_HAND)->node, nullptr);
}

namespace {

// Wraps MakeTranslation, which fills an existing matrix, so that a pose can be written inside an
// expression.
Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    m.MakeTranslation(x, y, z);
    return m;
}

// A null node or a node without a local matrix counts as a mismatch, so a missing part fails the
// check and does not crash it. The tolerance of 1e-5 per comparison absorbs float rounding.
bool LocalMatrixIs(SceneNode* node, const Matrix4& expected)
{
    const Matrix4* local = node ? node->GetLocalMatrix() : nullptr;
    return local && local->Equals(expected, 1e-5f);
}

// Counts model updates and ignores state and planner, so a test can tell how often a unit passed
// over the item.
class CountingItemSubject : public IItemAnimSubject
{
public:
    void SetState(int, bool) override {}
    void SetPlanner(IItemAnimPlanner*) override {}
    void UpdateModel() override { ++updates; }
    int updates = 0;
};

// Keeps the calls in order, null items included. A unit holds its view by plain pointer, so the
// view must be declared before the unit or be unset before it goes away.
class FakeLinkedView : public IUnitLinkedView
{
public:
    void AttachToOwnScene() override { ++attaches; }
    void ShowItem(CItem* item) override { shown.push_back(item); }
    void RefreshAnimTime(int time) override { refreshed.push_back(time); }
    int attaches = 0;
    std::vector<CItem*> shown;
    std::vector<int> refreshed;
};

}   // namespace

// Update takes the time, a force flag, a hint that the unit animates, and leave to ignore that it
// is out of view. The scene has no camera, so the last argument alone decides whether an unforced
// update may treat the unit as seen. The steps build on one another: each starts from the time and
// pose the one before left.
TEST_F(SoldierModels, TheFrameUpdatePosesTheUnitWhenThePoseChangedAndCanBeSeen)
{
    db().subRaceTable.Records()[size_t(SubRaceRow(1))].skeleton = "Tactical/Anims/human.txt";
    // Declared ahead of the unit and so destroyed after it, which means the unit's subject is gone
    // before the fake animation is.
    ScopedAnimation animation;
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->CreateAnimSubject();
    // The cast holds because the subject was made while the fake animation was in place, and that
    // one hands out FakeSubject objects.
    auto* subject = static_cast<FakeSubject*>(unit->animSubject.get());
    ASSERT_NE(subject, nullptr);
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->node, nullptr);
    EXPECT_FALSE(unit->IsInView());   // the scene has no camera

    // A new time advances the subject and moves the unit node to the root; nothing animates and
    // the unit is out of view, so the pose is not taken as current.
    subject->root = Translation(5.0f, 6.0f, 7.0f);
    unit->Update(100, false, false, true);
    EXPECT_EQ(subject->advances, (std::vector<std::pair<int, bool>>{{100, false}}));
    EXPECT_TRUE(LocalMatrixIs(unit->node, subject->root));
    EXPECT_FALSE(unit->poseCurrent);
    EXPECT_EQ(unit->lastAnimTime, 100);

    // The same time again: no advance; the pose is applied once and then only on changes.
    unit->Update(100, false, false, true);
    EXPECT_EQ(subject->advances.size(), 1u);
    EXPECT_TRUE(unit->poseCurrent);
    // The root moves while pending stays false, so Update sees no change and the node keeps 5, 6,
    // 7. Once pending is set, the next call at the same time of 100 takes over 8, 9, 10.
    subject->root = Translation(8.0f, 9.0f, 10.0f);
    unit->Update(100, false, false, true);
    EXPECT_TRUE(LocalMatrixIs(unit->node, Translation(5.0f, 6.0f, 7.0f)));
    subject->pending = true;
    unit->Update(100, false, false, true);
    EXPECT_TRUE(LocalMatrixIs(unit->node, Translation(8.0f, 9.0f, 10.0f)));
    // Out of view and not told to ignore it: nothing.
    subject->pending = true;
    // With the last argument false the waiting change is not applied: the node stays at 8, 9, 10
    // and does not go to 1, 1, 1.
    subject->root = Translation(1.0f, 1.0f, 1.0f);
    unit->Update(100, false, false, false);
    EXPECT_TRUE(LocalMatrixIs(unit->node, Translation(8.0f, 9.0f, 10.0f)));

    // Animating while the body is hidden: the pose is not current.
    unit->body.Hide();
    // The remaining times, 200 to 500, all lie below 1000, so the subject counts as animating
    // through the rest of the test.
    subject->animatingUntil = 1000;
    unit->Update(200, false, false, true);
    EXPECT_FALSE(unit->poseCurrent);
    EXPECT_TRUE(LocalMatrixIs(unit->node, subject->root));   // the root follows all the same

    // Forced: advanced with force and current.
    unit->Update(300, true, false, false);
    // Force reaches the subject as its second value, and it outweighs both the hidden body and the
    // missing leave to ignore the view.
    EXPECT_EQ(subject->advances.back(), std::make_pair(300, true));
    EXPECT_TRUE(unit->poseCurrent);

    // The animating hint, shown but out of view.
    unit->Show();
    unit->Update(400, false, true, false);
    EXPECT_FALSE(unit->poseCurrent);
    // Like the call at 400 but with leave to ignore the view, and that alone turns the pose
    // current.
    unit->Update(500, false, true, true);
    EXPECT_TRUE(unit->poseCurrent);
    EXPECT_EQ(unit->lastAnimTime, 500);
}

TEST_F(SoldierModels, HeldItemModelsFollowTheFrame)
{
    table.Row("Assault rifle").model = "twomesh.mdl";
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    ASSERT_TRUE(unit->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND));
    CItem* rifle = unit->GetRightHandItem();
    auto counting = std::make_unique<CountingItemSubject>();
    // The rifle takes ownership on the next line, so the plain pointer is kept to read the count.
    // It is good for as long as the rifle lives.
    CountingItemSubject* subject = counting.get();
    rifle->animSubject = std::move(counting);

    unit->AttachToScene(nullptr, scene.get(), 0);
    unit->Update(20, false, false, true);
    // The frame update passes over the hands once, and UpdateHandModels does the same pass on its
    // own, so the count goes 1, then 2.
    EXPECT_EQ(subject->updates, 1);
    unit->UpdateHandModels();
    EXPECT_EQ(subject->updates, 2);
    // In the left hand it is followed too; an item without a subject is passed over.
    std::unique_ptr<CItem> moved = unit->GetInventory()->RemoveItemById(rifle->tagId, SLOT_RIGHT_HAND);
    // The knife fills the right hand so that both hands hold something. Having no subject it adds
    // nothing, and the rifle in the left hand takes the count from 2 to 3.
    ASSERT_TRUE(unit->PlaceItem(table.Make("Browning knife"), SLOT_RIGHT_HAND));
    // The pointer is handed over without std::move, so PlaceAt takes it by reference. The
    // assertion makes sure the item really went into the slot.
    ASSERT_TRUE(unit->GetInventory()->PlaceAt(moved, 0, 0, SLOT_LEFT_HAND));
    unit->UpdateHandModels();
    EXPECT_EQ(subject->updates, 3);
}

TEST_F(SoldierModels, TheModelModeSwapsThePlainHeadForTheAnimatedFace)
{
    // Written before the mode is switched, since the face model is looked up only then.
    world->archive.Write("Tactical/Models/Heads/male_face.txt", FixtureText("twomesh.mdl"));
    // Each head row gets the skeleton, so it does not matter which head the soldier was given.
    for (CHeadRecord& record : db().headTable.Records()) {
        record.skeleton = "Tactical/Anims/face.txt";
        record.hasSkeleton = true;
    }
    ScopedAnimation animation;
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit->head.node, nullptr);
    // Mode 0 is what a new unit already shows. No face subject or node exists yet: they are made
    // on the first switch to mode 1.
    unit->SetModelMode(0);   // unchanged: nothing
    EXPECT_TRUE(animation.animation.subjects.empty());
    EXPECT_EQ(unit->mimicHead.node, nullptr);

    unit->SetModelMode(1);
    ASSERT_EQ(animation.animation.subjects.size(), 1u);
    FakeSubject* face = animation.animation.subjects[0];
    EXPECT_EQ(face->kind, EAnimSubjectKind::Head);
    // The unit owns the face subject through mimicHead, while the fake's list only points to it.
    EXPECT_EQ(unit->mimicHead.animSubject.get(), face);
    ASSERT_NE(unit->mimicHead.node, nullptr);
    EXPECT_STREQ(unit->mimicHead.node->GetName(), "MimicHead");
    EXPECT_STREQ(unit->mimicHead.node->GetFileName(), "Tactical/Models/Heads/male_face.txt");
    EXPECT_EQ(unit->mimicHead.node->GetParent(), unit->body.node);
    // Both heads stay under the body and one of them is disabled. Leaving both enabled would draw
    // two heads in one place.
    EXPECT_TRUE(unit->head.node->IsDisabled());
    EXPECT_FALSE(unit->mimicHead.node->IsDisabled());
    EXPECT_EQ(unit->shownModelMode, 1);
    EXPECT_EQ(face->advances.size(), 1u);   // the forced update reached the face

    unit->SetModelMode(1);   // unchanged: no second subject, no update
    EXPECT_EQ(animation.animation.subjects.size(), 1u);
    EXPECT_EQ(face->advances.size(), 1u);

    unit->SetModelMode(0);
    EXPECT_FALSE(unit->head.node->IsDisabled());
    // Going back disables the face and keeps its node.
    EXPECT_TRUE(unit->mimicHead.node->IsDisabled());
    EXPECT_EQ(unit->shownModelMode, 0);
}

TEST_F(SoldierModels, ADroneShowsItsGunSensorAndUpToThreeArmourAttachments)
{
    table.Row("Assault rifle").model = "twomesh.mdl";
    table.Row("Heavy armour").model = "twomesh.mdl";
    // Four entries match the four attachments placed below: the rifle at 0 and armour at 1 to 3.
    table.Row("Scout drone").receptacle->receptPoints = {4, 3, 3, 3};
    struct Case { const char* bodyName; int gunModeIndex; bool sensor; };
    // The sensor follows the gun's mode index: 1 gives none and 8 gives one, under either body
    // name.
    const Case cases[] = {{"Scout drone", 1, false}, {"Scout drone", 8, true}, {"fighter", 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodyName);
        SCOPED_TRACE(c.gunModeIndex);
        // Changed before this pass makes its rifle, so the gun mounted below carries the mode of
        // the case.
        table.Row("Assault rifle").mode->entries[0].index = c.gunModeIndex;
        std::unique_ptr<CItem> droneBody = table.Make("Scout drone");
        // Renames this one item and leaves the table row alone, so each pass starts again from
        // "Scout drone".
        droneBody->definitionName = c.bodyName;
        droneBody->attachments.ReplaceAt(0, table.Make("Assault rifle"));
        for (int k = 1; k <= 3; ++k)
            droneBody->attachments.ReplaceAt(k, table.Make("Heavy armour"));
        CStratUnit drone(RACE_DRONE, 28, 0);
        drone.SetInventory(MakeDroneInventory());
        // The body moves into the drone and droneBody is empty afterwards, so the checks below
        // reach it through GetDroneBody.
        drone.EquipDroneBody(std::move(droneBody), true);
        drone.AttachToScene(nullptr, scene.get(), 0);
        ASSERT_NE(drone.body.node, nullptr);
        ASSERT_NE(drone.droneGun.node, nullptr);
        EXPECT_EQ(drone.droneGun.node->GetParent(), drone.body.node);
        EXPECT_STREQ(drone.droneGun.node->GetName(), "Assault rifle");
        EXPECT_EQ(drone.droneSensors[0].node != nullptr, c.sensor);
        // Held as a std::string so that the comparison in the loop is made on the text and not on
        // pointers.
        const std::string armourName = Narrow(drone.GetDroneBody()->attachments.GetAt(1)->name);
        for (const CModelObject& part : drone.droneAttachments) {
            ASSERT_NE(part.node, nullptr);
            EXPECT_EQ(part.node->GetParent(), drone.body.node);
            EXPECT_EQ(part.node->GetName(), armourName);
        }
        EXPECT_EQ(drone.GetInventory()->SlotOfKind(SLOT_RIGHT_HAND)->node, nullptr);   // not as a held item

        // Re-attached with two armour attachments, the third part has no node.
        drone.GetDroneBody()->attachments.DetachAt(3);
        // Detaching first makes the drone forget its old nodes, so the second attach builds from
        // the attachments as they now are. Armour at 1 and 2 fills parts 0 and 1, and part 2 stays
        // empty.
        drone.DetachFromScene();
        drone.AttachToScene(nullptr, scene.get(), 0);
        EXPECT_NE(drone.droneAttachments[0].node, nullptr);
        EXPECT_NE(drone.droneAttachments[1].node, nullptr);
        EXPECT_EQ(drone.droneAttachments[2].node, nullptr);
    }
}

TEST_F(SoldierModels, ADroneBodyWithoutAGunShowsNoParts)
{
    table.Row("Heavy armour").model = "twomesh.mdl";
    std::unique_ptr<CItem> droneBody = table.Make("Scout drone");
    // Index 0, where the test above mounts the gun, is left as it is.
    droneBody->attachments.ReplaceAt(1, table.Make("Heavy armour"));   // no modes: no gun
    CStratUnit drone(RACE_DRONE, 28, 0);
    drone.SetInventory(MakeDroneInventory());
    drone.EquipDroneBody(std::move(droneBody), true);
    drone.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(drone.body.node, nullptr);
    EXPECT_EQ(drone.droneGun.node, nullptr);
    // The armour has a model and sits where the test above shows it, yet it gets no node: the
    // attachments are shown only along with a gun.
    EXPECT_EQ(drone.droneAttachments[0].node, nullptr);
}

TEST_F(SoldierModels, TheRightPalmIsTheBodysHelperElseTheSubjectsPosition)
{
    std::string palmModel = FixtureText("twomesh.mdl");
    const size_t at = palmModel.find("hlp_top");
    // Guards the replace below, which throws when its start position is npos.
    ASSERT_NE(at, std::string::npos);
    // The 7 is the length of "hlp_top". Renaming that helper gives the model a node with the name
    // the palm lookup searches for.
    palmModel.replace(at, 7, "parent_palm_right");
    world->archive.Write("Tactical/Models/Units/palm.txt", palmModel);

    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    auto subject = std::make_unique<FakeSubject>(EAnimSubjectKind::Humanoid, "", nullptr);
    subject->position = Vector3(1.0f, 2.0f, 3.0f);
    unit->SetAnimSubject(std::move(subject));
    // Values no source here would give, so an untouched vector can be told from a written one.
    Vector3 out(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(unit->GetRightPalmPosition(out));   // no scene: nothing written
    EXPECT_EQ(out.x, -1.0f);

    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_TRUE(unit->GetRightPalmPosition(out));   // the body has no such helper
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);

    // The model is chosen on attaching, so a changed row shows only after the unit has let go of
    // its body and been attached again.
    db().armourSrTable.Records()[0].inGame = "Tactical/Models/Units/palm.txt";
    unit->DetachFromScene();
    unit->AttachToScene(nullptr, scene.get(), 0);
    ASSERT_STREQ(unit->body.node->GetFileName(), "Tactical/Models/Units/palm.txt");
    ASSERT_TRUE(unit->GetRightPalmPosition(out));
    // The subject's position 1, 2, 3 has a length of about 3.74, the root of 14, so a length of 50
    // proves that the helper was preferred to it.
    EXPECT_NEAR(out.Length(), 50.0f, 1e-3f);   // the helper stands 50 above the origin

    // Now both sources are gone: no subject, and after the re-attach the plain body without the
    // helper. The call must fail and leave the vector alone.
    unit->SetAnimSubject(nullptr);
    db().armourSrTable.Records()[0].inGame = "Tactical/Models/Units/body.txt";
    unit->DetachFromScene();
    unit->AttachToScene(nullptr, scene.get(), 0);
    out = Vector3(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(unit->GetRightPalmPosition(out));
    EXPECT_EQ(out.x, -1.0f);
}

TEST_F(SoldierModels, TheLinkedViewIsAttachedAndShowsTheItemOrTheDroneBody)
{
    FakeLinkedView view;
    std::unique_ptr<CStratUnit> unit = MakeSoldier();
    unit->SetLinkedView(&view);
    // The view is attached as soon as it is set, even though the unit has no scene yet, and once
    // more when the unit enters one.
    EXPECT_EQ(view.attaches, 1);
    unit->AttachToScene(nullptr, scene.get(), 0);
    EXPECT_EQ(view.attaches, 2);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    unit->ShowLinkedItem(rifle.get());
    unit->ShowLinkedItem(nullptr);
    EXPECT_EQ(view.shown, (std::vector<CItem*>{rifle.get(), nullptr}));

    FakeLinkedView droneView;   // outlives the drone, which tells its view when it dies
    CStratUnit drone(RACE_DRONE, 28, 0);
    drone.SetInventory(MakeDroneInventory());
    drone.EquipDroneBody(table.Make("Scout drone"), true);
    drone.SetLinkedView(&droneView);
    // For a drone a null item stands for its own body, so null and then the rifle are recorded as
    // body and rifle. The soldier above passes null on unchanged.
    drone.ShowLinkedItem(nullptr);
    drone.ShowLinkedItem(rifle.get());
    EXPECT_EQ(droneView.shown, (std::vector<CItem*>{drone.GetDroneBody(), rifle.get()}));
    EXPECT_NE(drone.GetDroneBody(), nullptr);

    // The head's animation refreshes the view while it plays or when forced.
    auto head = std::make_unique<FakeSubject>(EAnimSubjectKind::Head, "", nullptr);
    FakeSubject* headRaw = head.get();
    unit->headSubject = std::move(head);
    unit->UpdateHeadAnimation(100, false);
    EXPECT_TRUE(view.refreshed.empty());
    headRaw->animatingUntil = 500;
    unit->UpdateHeadAnimation(200, false);
    unit->UpdateHeadAnimation(600, true);
    // The call at 100 finds nothing playing and is not forced. At 200 the animation runs until
    // 500, and 600 is past its end but forced. The subject itself is advanced all three times.
    EXPECT_EQ(view.refreshed, (std::vector<int>{200, 600}));
    EXPECT_EQ(headRaw->advances.size(), 3u);
    unit->SetLinkedView(nullptr);
    // Without a view even a forced update has nothing to refresh, so the count stays at 2.
    unit->UpdateHeadAnimation(700, true);
    EXPECT_EQ(view.refreshed.size(), 2u);
}

TEST_F(SoldierModels, ACloudsParticleKeepsTheWorldOrientationAndDiesOutWithTheUnit)
{
    world->archive.Write("fire.prt", FixtureText("fire.prt"));
    BasicModelBase* fire = world->particles.LoadParticle("fire.prt", false, false);
    ASSERT_NE(fire, nullptr);
    CSubRaceRecord& cloud = AddSubRace(11, 11, 1, "Human");
    cloud.baseArmourIndex = Heavy();
    // A copy of an existing row, so the new look keeps a body model that loads and differs only in
    // sub-race and particle.
    CArmourSrRecord look = db().armourSrTable.Records()[0];
    look.subraceIndex = SubRaceRow(11);
    look.particle = "fire.prt";
    // The deleter does nothing, so dropping the handle cannot release the particle a second time
    // after the test has done so itself.
    look.particleHandle = SharedResource(fire, [](BasicModelBase*) {});   // the test releases it
    db().armourSrTable.Records().push_back(look);

    ScopedAnimation animation;
    CStratUnit unit(RACE_HUMAN, 11, 0);
    unit.SetupAppearance();
    unit.EquipDefault(false);
    auto subject = std::make_unique<FakeSubject>(EAnimSubjectKind::NonHumanoid, "", nullptr);
    Matrix4 turned;
    turned.MakeRotationDeg(90.0f, Vector3(0.0f, 0.0f, 1.0f));
    // Set after the rotation is made, since making it fills the whole matrix.
    turned.SetTranslation(10.0f, 0.0f, 0.0f);
    subject->root = turned;
    unit.SetAnimSubject(std::move(subject));
    unit.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(unit.particle.node, nullptr);
    ASSERT_EQ(unit.particle.node->GetType(), SceneNode::TYPE_PARTICLE);
    EXPECT_EQ(unit.particle.node->GetParent(), unit.body.node);
    auto* system = static_cast<SceneParticleNode*>(unit.particle.node)->GetSystem();
    ASSERT_NE(system, nullptr);
    // With an instance of its own, a dying unit can stop its particle without stopping others made
    // from the same file.
    EXPECT_NE(static_cast<BasicModelBase*>(system), fire);   // an instance of its own

    // The body turns with the root; the particle's local matrix undoes the body's world matrix.
    unit.Update(100, true, false, true);
    const Matrix4* bodyWorld = GetNodeWorldMatrix(unit.body.node);
    ASSERT_NE(bodyWorld, nullptr);
    // Makes sure the body really stands at the turned pose. Only then does the inverse below mean
    // that parent and local matrix cancel out to the identity.
    ASSERT_TRUE(bodyWorld->Equals(turned, 1e-4f));
    Matrix4 inverse;
    turned.GetInverse(inverse);
    EXPECT_TRUE(LocalMatrixIs(unit.particle.node, inverse));

    // Dead: the particle stops emitting and the unit lets it go; it stays in the scene.
    SceneNode* particleNode = unit.particle.node;
    // Checked while the unit lives, so that the later false shows a change.
    EXPECT_TRUE(system->IsEmitting());
    unit.GetCharacter()->health.Kill();
    // The armour is the same, yet the call still acts on the particle, so the unit's death is
    // noticed without a new body. The node keeps its parent, which lets particles already in the
    // air run out.
    unit.BuildBody(scene.get());
    EXPECT_EQ(unit.particle.node, nullptr);
    EXPECT_FALSE(system->IsEmitting());
    EXPECT_EQ(particleNode->GetParent(), unit.body.node);

    // No particle removes the node.
    CStratUnit other(RACE_HUMAN, 11, 0);
    other.SetupAppearance();
    other.EquipDefault(false);
    other.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(other.particle.node, nullptr);
    other.ShowParticle(scene.get(), nullptr);
    EXPECT_EQ(other.particle.node, nullptr);

    // Both units leave their scene before the shared particle is released, because the unit
    // objects themselves live until the end of the test.
    unit.RemoveFromScene();
    other.RemoveFromScene();
    world->particles.ReleaseParticle(fire);
}
