// Slot sets on a unit's model in a real scene: which slots a kind shows, at which helper, what an
// empty slot shows, and what the nodes do when the slot set forgets them or is copied.
#include "game/items/CInventory.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace itemtest;

namespace {

constexpr int SUB_RACE_KIND = 1;
// Row 0 is a valid sub race; a row of -1 stands for none and keeps the models from being made.
constexpr int SUB_RACE_ROW = 0;

// Joins the three things a slot model needs: slot layouts from a file, items from the equipment
// table, and a body node in a real scene to hang the models on.
class SlotModels : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        CItem::ResetCreatedTags();
        mdstest::Reading in(Fixture("Strategic/Configs/StratGame/Equipment/Inventory.txt"));
        // Make looks up its kinds in these records, so nothing can be tested unless the list
        // loads.
        ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "ListOfInventory", templates, lsmTemplate, true), 0);
        world = std::make_unique<SceneWorld>();
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
        // The items share one model file, so the tests tell their nodes apart by name.
        for (const char* name : {"Assault rifle", "Browning knife", "Combat helmet", "Medikit", "Scout drone"})
            table.Row(name).model = "twomesh.mdl";
        table.Row("Assault rifle").rightHandHelper = "hlp_top";
        body = scene->AddModelFromFiles(nullptr, olk::CAString(), olk::CAString("twomesh.mdl"), olk::CAString(),
                                        nullptr, olk::CAString("Body"), nullptr, 0);
        ASSERT_NE(body, nullptr);
    }
    // The scene has to go while the world it was created in still exists.
    void TearDown() override
    {
        scene.reset();
        world.reset();
    }

    // Builds a new inventory from the record of that name. For an unknown name it notes a failure
    // and returns an empty inventory, because a fatal assertion cannot be used in a function that
    // returns a value.
    CInventory Make(const char* kindName)
    {
        for (const CInventory& record : templates)
            if (record.name == kindName) {
                CInventory inventory;
                inventory.CreateFromRecord(record);
                return inventory;
            }
        ADD_FAILURE() << kindName;
        return CInventory();
    }
    // Places a new item at square (0, 0) of the slot of the given kind. A failed assertion here
    // leaves only this helper; the test goes on.
    void Put(CInventory& inventory, const char* item, int kind)
    {
        std::unique_ptr<CItem> made = table.Make(item);
        ASSERT_TRUE(inventory.PlaceAt(made, 0, 0, kind)) << item;
    }
    // Use it only for a kind the inventory has, since the slot is not checked for null.
    SceneNode* NodeOf(CInventory& inventory, int kind) { return inventory.SlotOfKind(kind)->node; }

    EquipmentFixture table;
    std::vector<CInventory> templates;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
    SceneNode* body = nullptr;
};

}   // namespace

TEST_F(SlotModels, AHumanShowsHandsAndHelmetAtTheirHelpers)
{
    CInventory human = Make("Human");
    Put(human, "Assault rifle", SLOT_RIGHT_HAND);
    Put(human, "Combat helmet", SLOT_HELMET);
    Put(human, "Medikit", SLOT_BELT);
    human.AttachModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);

    SceneNode* rifle = NodeOf(human, SLOT_RIGHT_HAND);
    ASSERT_NE(rifle, nullptr);
    EXPECT_STREQ(rifle->GetName(), "Assault rifle");
    EXPECT_EQ(rifle->GetParent(), body);
    EXPECT_GE(rifle->GetHelperIndex(), 0);   // at the record's right-hand helper
    // The slot remembers the tag of the item it shows, which tells the same item from another one
    // at the next attach.
    EXPECT_EQ(human.SlotOfKind(SLOT_RIGHT_HAND)->modelKey, human.GetRightHandItem()->tagId);

    SceneNode* helmet = NodeOf(human, SLOT_HELMET);
    ASSERT_NE(helmet, nullptr);
    EXPECT_EQ(helmet->GetParent(), body);
    EXPECT_LT(helmet->GetHelperIndex(), 0);   // no helper outside the hands
    EXPECT_EQ(NodeOf(human, SLOT_LEFT_HAND), nullptr);
    EXPECT_EQ(NodeOf(human, SLOT_BELT), nullptr);   // the belt is never shown
    // Searches below the body by name, in case a node was attached without the slot knowing of it.
    EXPECT_EQ(body->FindByName("Medikit"), nullptr);
}

TEST_F(SlotModels, TheSameItemKeepsItsNodeAndAnotherReplacesIt)
{
    CInventory human = Make("Human");
    Put(human, "Browning knife", SLOT_RIGHT_HAND);
    human.AttachHandModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);
    SceneNode* knife = NodeOf(human, SLOT_RIGHT_HAND);
    ASSERT_NE(knife, nullptr);
    // Attaching again with the same item in the hand must not build a second node, so the pointer
    // stays the same.
    human.AttachHandModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);
    EXPECT_EQ(NodeOf(human, SLOT_RIGHT_HAND), knife);

    const size_t shown = body->GetChildren().size();

    human.DeleteItemsInSlot(SLOT_RIGHT_HAND);
    Put(human, "Assault rifle", SLOT_RIGHT_HAND);
    // The swap of items is settled by this attach: the rifle's node comes and the knife's goes, so
    // the number of children is unchanged.
    human.AttachHandModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);
    ASSERT_NE(NodeOf(human, SLOT_RIGHT_HAND), nullptr);
    EXPECT_STREQ(NodeOf(human, SLOT_RIGHT_HAND)->GetName(), "Assault rifle");
    EXPECT_EQ(body->GetChildren().size(), shown);   // the knife's node went

    human.DeleteItemsInSlot(SLOT_RIGHT_HAND);
    human.AttachHandModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);
    EXPECT_EQ(NodeOf(human, SLOT_RIGHT_HAND), nullptr);
    EXPECT_EQ(body->FindByName("Assault rifle"), nullptr);
    EXPECT_EQ(body->GetChildren().size(), shown - 1);
    // The key returns to 0 once the slot shows no item.
    EXPECT_EQ(human.SlotOfKind(SLOT_RIGHT_HAND)->modelKey, 0);
}

TEST_F(SlotModels, AnEmptyLimbSlotShowsTheDefaultModel)
{
    CInventory cyborg = Make("Cyborg");
    // The limb slot is built by hand: one grid with a single valid square and no item in it.
    CEquipSlot limbs(SLOT_UPPER_LIMBS);
    limbs.grid.resize(1);
    limbs.grid[0].squares.resize(1);
    limbs.grid[0].squares[0].valid = true;
    cyborg.slots.push_back(limbs);
    cyborg.AttachUpperLimbsModel(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW, "twomesh.mdl");
    SceneNode* arms = NodeOf(cyborg, SLOT_UPPER_LIMBS);
    ASSERT_NE(arms, nullptr);
    EXPECT_STREQ(arms->GetFileName(), "twomesh.mdl");
    EXPECT_EQ(arms->GetParent(), body);
    // The default model belongs to no item, so the key is 0 although there is a node. A key of 0
    // therefore does not mean that the slot is showing nothing.
    EXPECT_EQ(cyborg.SlotOfKind(SLOT_UPPER_LIMBS)->modelKey, 0);

    // Without a slot of the kind nothing happens.
    const size_t before = body->GetChildren().size();
    CInventory human = Make("Human");
    human.AttachUpperLimbsModel(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW, "twomesh.mdl");
    human.AttachLowerLimbsModel(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW, "twomesh.mdl");
    EXPECT_EQ(body->GetChildren().size(), before);

    // Without a default model an empty slot lets its node go.
    cyborg.AttachUpperLimbsModel(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW, "");
    EXPECT_EQ(NodeOf(cyborg, SLOT_UPPER_LIMBS), nullptr);
    EXPECT_EQ(body->GetChildren().size(), before - 1);
}

TEST_F(SlotModels, NoModelWithoutASubRaceOrForADroneBody)
{
    CInventory human = Make("Human");
    Put(human, "Browning knife", SLOT_RIGHT_HAND);
    human.AttachHandModels(body, scene.get(), SUB_RACE_KIND, -1);
    EXPECT_EQ(NodeOf(human, SLOT_RIGHT_HAND), nullptr);
    // Without a scene there is nowhere to make a node, so the call changes nothing.
    human.AttachHandModels(body, nullptr, SUB_RACE_KIND, SUB_RACE_ROW);
    EXPECT_EQ(NodeOf(human, SLOT_RIGHT_HAND), nullptr);

    Equipment& drone = table.Row("Scout drone");
    // These two values make the item a drone body. The check below confirms it, so that a missing
    // node later has that reason and no other.
    drone.slotClass = 3;
    drone.category = 4;
    // A second inventory is used because the right hand of the first already holds the knife.
    CInventory holder = Make("Human");
    std::unique_ptr<CItem> body2 = table.Make("Scout drone");
    ASSERT_TRUE(body2->IsDroneBody());
    ASSERT_TRUE(holder.SlotOfKind(SLOT_RIGHT_HAND)->PlaceAt(body2, 0, 0));
    holder.AttachHandModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);
    EXPECT_EQ(NodeOf(holder, SLOT_RIGHT_HAND), nullptr);
}

TEST_F(SlotModels, ForgettingKeepsTheNodesInTheSceneAndCopiesHaveNone)
{
    CInventory human = Make("Human");
    Put(human, "Browning knife", SLOT_RIGHT_HAND);
    Put(human, "Combat helmet", SLOT_HELMET);
    human.AttachModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW);
    ASSERT_NE(NodeOf(human, SLOT_RIGHT_HAND), nullptr);

    // The copy has the items but not the nodes, which stay with the slots that made them. Two slot
    // sets never share a node this way.
    CInventory copy(human);
    EXPECT_EQ(NodeOf(copy, SLOT_RIGHT_HAND), nullptr);
    EXPECT_EQ(NodeOf(copy, SLOT_HELMET), nullptr);
    EXPECT_NE(NodeOf(human, SLOT_RIGHT_HAND), nullptr);

    const size_t shown = body->GetChildren().size();
    // Clears the slots' pointers and keys without deleting a node. Attaching with an empty slot is
    // different: that takes the node out of the body.
    human.ForgetNode();
    EXPECT_EQ(NodeOf(human, SLOT_RIGHT_HAND), nullptr);
    EXPECT_EQ(NodeOf(human, SLOT_HELMET), nullptr);
    EXPECT_EQ(human.SlotOfKind(SLOT_RIGHT_HAND)->modelKey, 0);
    EXPECT_EQ(body->GetChildren().size(), shown);   // still the scene's
}

namespace {

// An item animation whose subject poses the given animated model.
class SkeletonSubject : public IItemAnimSubject
{
public:
    // Only borrows the skeleton; the test creates and deletes it.
    explicit SkeletonSubject(BasicSkeleton* model) : skeleton(model) {}
    // Keeps each state it is given, so the test can see how many calls came through as well as
    // their values.
    void SetState(int state, bool) override { states.push_back(state); }
    void SetPlanner(IItemAnimPlanner*) override {}
    BasicSkeleton* GetAnimatedModel() override { return skeleton; }
    void UpdateModel() override { ++updates; }
    BasicSkeleton* skeleton;
    int updates = 0;
    std::vector<int> states;
};

// Gives each animated item a subject that poses the chosen skeleton, and counts how often it was
// asked to.
class AnimatedItemServices : public ItemServicesTable
{
public:
    // Reports success with the subject alone and leaves the planner as it was.
    bool CreateItemAnimation(CItem&, std::unique_ptr<IItemAnimSubject>& subject,
                             std::unique_ptr<IItemAnimPlanner>&) override
    {
        ++made;
        subject = std::make_unique<SkeletonSubject>(skeleton);
        return true;
    }
    BasicSkeleton* skeleton = nullptr;
    int made = 0;
};

// The type is checked before the cast, as only model nodes have a skeleton. A missing node or one
// of another type gives null.
BasicSkeleton* SkeletonOf(SceneNode* node)
{
    return node && node->GetType() == SceneNode::TYPE_MODEL_NODE ? static_cast<SceneModelNode*>(node)->GetSkeleton() : nullptr;
}

}   // namespace

TEST_F(SlotModels, ItemModelsBindToTheUnitsAnimatedModelOrToTheirOwn)
{
    AnimatedItemServices services;   // in place of the table's own while the test runs
    // Uses the fixture's rows and texts, so the items from its table are still found through these
    // services.
    services.equipment = &table.rows;
    services.texts = table.services.texts;
    BasicSkeleton* unitModel = world->skeletons.Create(1);
    BasicSkeleton* rifleModel = world->skeletons.Create(1);
    ASSERT_NE(unitModel, nullptr);
    ASSERT_NE(rifleModel, nullptr);
    services.skeleton = rifleModel;
    table.Row("Assault rifle").hasSkeleton = true;

    // With no skeleton of its own the knife gets no animation, and its model must bind to the
    // unit's skeleton.
    table.Row("Browning knife").skeleton = "";
    table.Row("Browning knife").hasSkeleton = false;

    CInventory human = Make("Human");
    Put(human, "Browning knife", SLOT_RIGHT_HAND);
    Put(human, "Assault rifle", SLOT_LEFT_HAND);
    // The last argument is the unit's animated model, used for items that bring none.
    human.AttachModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW, unitModel);
    EXPECT_EQ(services.made, 1);   // only the rifle names a skeleton
    EXPECT_EQ(SkeletonOf(NodeOf(human, SLOT_RIGHT_HAND)), unitModel);
    EXPECT_EQ(SkeletonOf(NodeOf(human, SLOT_LEFT_HAND)), rifleModel);

    // The hands' models follow their subjects.
    auto* subject = static_cast<SkeletonSubject*>(human.GetLeftHandItem()->animSubject.get());
    ASSERT_NE(subject, nullptr);
    human.UpdateHandModels();
    EXPECT_EQ(subject->updates, 1);
    // Attaching the slots remembers no model node on the items, and the hands' state still reaches
    // the rifle's animation.
    EXPECT_EQ(human.GetLeftHandItem()->modelNode, nullptr);
    // Drops the states recorded so far, so that only those from the calls below are compared.
    subject->states.clear();
    human.SetHandsModelState(3, false);
    EXPECT_EQ(subject->states, std::vector<int>{3});
    human.SetHandsModelState(3, false);   // the same state again: nothing to pass on
    human.SetHandsModelState(3, true);    // unless forced
    // Three calls leave two entries: the first and the forced one were passed on, the plain repeat
    // was not.
    EXPECT_EQ(subject->states, (std::vector<int>{3, 3}));

    human.DeleteAllItems();
    // The slots are empty now, so this attach removes the nodes that were using the skeletons.
    human.AttachModels(body, scene.get(), SUB_RACE_KIND, SUB_RACE_ROW, unitModel);   // the nodes go
    EXPECT_EQ(NodeOf(human, SLOT_LEFT_HAND), nullptr);
    // Made skeletons are not listed in the manager: they go once no node of the scene holds them.
    scene.reset();
    delete unitModel;
    delete rifleModel;
}
