// The inventory panel: the current soldier's slots as grids with his items' controls and
// pictures, a drop onto a square carried out as a move (what it displaces taken on by the dragged
// control, the drop event after it ignored), refused drops going back where they came from without
// a word, and what a drone, a drone composition and an implant show.
#include "game/equipgui/CInventoryPanel.h"

#include "game/equipgui/CItemPanel.h"
#include "game/equipgui/InventoryGrid.h"
#include "game/configdb/items/EquipmentTables.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/items/CItemModifier.h"
#include "game/items/SEquipTransaction.h"
#include "tests/game/equipgui/SoldierPagesSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pagestest;

namespace {

// What the host of the panel is asked, with item controls made for the grid.
class GridHost : public RecordingHost
{
public:
    CGUIControl* CreateItemControl(CGUIWnd* entry, CItem*, bool) override
    {
        // Calls are noted by name so that a test can ask afterwards whether the panel made them.
        calls.push_back("CreateItemControl");
        auto* control = new CItemPanel(entry);
        // The control becomes a child of the square it was made for, which is where ItemIn later
        // looks for it.
        entry->AddChild(control, false);
        return control;
    }
    void SelectItem(CItem*, int slotKind, int itemId, bool) override
    {
        calls.push_back("SelectItem");
        // Only the latest selection is kept; the pair stays at -1, -1 until the panel selects
        // something.
        selected = {slotKind, itemId};
    }
    void AfterItemMove(CGUIControl*, const SEquipTransaction&) override { calls.push_back("AfterItemMove"); }
    void OnDropOnWindow(CGUIControl* dragged) override
    {
        calls.push_back("OnDropOnWindow");
        // The control is only remembered, not taken over or put anywhere, so the drag is still
        // running afterwards and the test has to end it.
        droppedOnWindow = dragged;
    }
    std::pair<int, int> selected{-1, -1};
    CGUIControl* droppedOnWindow = nullptr;
};

// Soldiers have no abilities; every technology is known; messages are recorded.
class PanelHead : public IEquipmentHead
{
public:
    bool HasAbility(const CStratUnit&, int) override { return false; }
    bool IsTechnologyUsable(const CItem&) override { return true; }
    // Goes back through the equipment manager, so the manager pointer must be set before anything
    // loads ammunition; SetUp does that.
    void LoadAmmoFromStore(CItem& item) override { manager->ReloadFromStore(item, nullptr); }
    void RefreshTokenInventory(CStratUnit&, int) override {}
    std::vector<CStratUnit*> GetSoldiers() override { return {}; }
    bool IsSquadOrCrewMember(const CStratUnit&) override { return true; }
    int GetHealthState(const CStratUnit&) override { return 0; }
    void RebuildActiveSquad(const CTokenSquad&) override {}
    olk::CWString GetAbilityName(int) override { return olk::CWString(u"Sniper"); }
    // Counted so that a test can prove a refusal stayed silent.
    void ShowMessageDialog(const olk::CWString&, const olk::CWString&, int, int) override { ++messages; }

    CEquipmentManager* manager = nullptr;
    int messages = 0;
};

CGUIControl* AddNamed(CGUIWnd* parent, const std::string& name)
{
    // The control is handed to its parent and the returned pointer is only for reaching it. Every
    // control gets the same 52 by 52 rectangle at the origin, since the tests find squares by name
    // and not by position.
    auto* control = new CGUIControl(parent);
    control->SetName(name.c_str());
    control->SetRect(0, 0, 52, 52);
    parent->AddChild(control, false);
    return control;
}

class InventoryPanel : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        // Each shape gets three picture names built from its own: 1x1 gives 1x1_usable, 1x1_empty
        // and 1x1_unusable. The picture test compares against these strings.
        for (const char* name : {"1x1", "1x2", "2,5x2"}) {
            CShapeRecord shape;
            // Ids follow the table's size, so a new record gets one more than the number of
            // records already there.
            shape.id = int(db().shapeTable.Records().size()) + 1;
            shape.name = name;
            shape.model = (std::string(name) + "_usable").c_str();
            shape.warnModel = (std::string(name) + "_empty").c_str();
            shape.alertModel = (std::string(name) + "_unusable").c_str();
            db().shapeTable.Records().push_back(shape);
        }
        // The manager and the head need each other: the manager asks the head about soldiers and
        // technology, and the head reloads ammunition through the manager.
        rules.head = &head;
        head.manager = &rules;
        store.countKind = 1;
        // The counter is shared by all tests of the program, so it is set again here to give each
        // test the same item ids.
        CEquipmentManager::SetItemIdCounter(100);

        Load(Window(""));
        // The window stays owned by the fixture's base; root is a plain pointer to it, used as the
        // parent of the panel and as the place where drags start.
        root = window.get();
        panel = new CInventoryPanel(root);
        root->AddChild(panel, false);
        panel->SetRect(0, 0, 600, 500);
        // Every container kind with the Human slots, four squares a row in four rows.
        for (const char* containerName : {"Human", "Cyborg", "Psionic", "Dron", "Weapon"}) {
            // All containers get the same slot names, so a slot name alone is ambiguous within the
            // panel and has to be looked up through its container.
            CGUIControl* container = AddNamed(panel, containerName);
            for (const char* slotName :
                 {"LeftHand", "RightHand", "Belt", "Backpack", "Armor", "Helmet", "Skelet", "DronSlot1", "DronSlot2",
                  "DronSlot3", "DronChassis"}) {
                CGUIControl* slot = AddNamed(container, slotName);
                // Sixteen squares a slot, named by the same function the grid code uses, from
                // Square00 to Square33.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        AddNamed(slot, GridSquareName(x, y));
            }
            AddNamed(container, "ContainerSetName");
        }
        AddNamed(AsWnd(panel->FindChild("Dron")), "DoublDronSlot");
        CGUIControl* load = AddNamed(panel, "ContainerLoad");
        AddNamed(load, "Load");
        AddNamed(load, "Speed");
        // The links to the manager and the host are set when the whole tree of containers, slots
        // and squares stands.
        panel->SetLinks(&rules, &host);
    }
    static CGUIWnd* AsWnd(CGUIHierarchyObject* object) { return CGUIWnd::AsWnd(object); }

    // A soldier of the race with the inventory of the container kind's name.
    CStratUnit* Equipped(int race, int subRace, const char* inventoryName)
    {
        CStratUnit* unit = Soldier(race, subRace);
        // The soldier gets his own copy of the record, so items placed on him leave the table
        // unchanged. If no record has the name, he keeps the inventory he came with.
        for (const CInventory& record : db().inventoryTable.Records())
            if (record.name == inventoryName)
                unit->SetInventory(std::make_unique<CInventory>(record));
        return unit;
    }
    CItem* Give(CStratUnit* unit, const char* name, int kind)
    {
        std::unique_ptr<CItem> item = table.Make(name);
        // The id is given before the item is placed, because the inventory entry and the control
        // on the square are both found by it later.
        item->tagId = CEquipmentManager::NextItemId();
        // The plain pointer is taken before the move, which leaves the unique pointer empty.
        CItem* raw = item.get();
        EXPECT_TRUE(unit->PlaceItem(std::move(item), kind)) << name;
        return raw;
    }
    CGUIWnd* Square(const char* container, const char* slot, int x, int y)
    {
        // Goes down by container, slot and square, and gives null as soon as one of them is
        // missing. The square is looked for among the slot's direct children only.
        CGUIWnd* c = AsWnd(panel->FindChild(container));
        CGUIWnd* s = c ? AsWnd(c->FindChild(slot)) : nullptr;
        return s ? AsWnd(s->FindDirectChild(GridSquareName(x, y).c_str())) : nullptr;
    }
    static CDummyItemPanel* ItemIn(CGUIWnd* square)
    {
        // Null means no square, an empty square, or a child of that name that is of another class.
        return square ? dynamic_cast<CDummyItemPanel*>(square->FindDirectChild("ControlItem")) : nullptr;
    }
    // The soldier's item of the id lifted into the mouse bag, its control dragged from its square.
    CGUIWnd* Lift(CItem* item, int kind, CGUIWnd* square)
    {
        // The id is read while the item is still in its slot. The panel must have been refreshed
        // beforehand, or the square has no control to drag.
        const int id = item->tagId;
        rules.TakeToMouseBag(id, kind, nullptr);
        CGUIWnd* control = ItemIn(square);
        EXPECT_NE(control, nullptr);
        root->StartDrag(control);
        return control;
    }
    // A store item taken into the mouse bag, dragged by a control of no square.
    CGUIWnd* LiftFromStore(const char* name)
    {
        // Three are put in the store and one is taken. The taken item goes by the tag the manager
        // returns, which need not be the store's id, so the control is given that tag.
        const int storeId = store.AddItem(table.Make(name), 3);
        CItem* taken = nullptr;
        const int tag = rules.TakeToMouseBag(storeId, 0, &taken);
        auto* control = new CItemPanel(root);
        root->AddChild(control, false);
        control->SetItem(taken, true);
        control->SetTag(tag);
        // Starting the drag on the window is what lets the panel's OnDrop find the control, as
        // OnDrop is given only the target square.
        root->StartDrag(control);
        return control;
    }

    PanelHead head;
    GridHost host;
    CGUIWnd* root = nullptr;   // the window
    CInventoryPanel* panel = nullptr;   // the root's
};

}   // namespace

TEST_F(InventoryPanel, ShowsTheSoldiersContainerSlotsAndPictures)
{
    CStratUnit* unit = Equipped(1, 1, "Human");
    CItem* launcher = Give(unit, "Grenade launcher", SLOT_RIGHT_HAND);
    // The selection is set before the refresh, since the refresh is what gives the selected item's
    // control its checked look.
    rules.SetPrimarySelection(SLOT_RIGHT_HAND, launcher->tagId);
    panel->Refresh();

    EXPECT_FALSE(AsWnd(panel->FindChild("Human"))->IsHidden());
    for (const char* other : {"Cyborg", "Psionic", "Dron", "Weapon"})
        EXPECT_TRUE(AsWnd(panel->FindChild(other))->IsHidden()) << other;
    EXPECT_FALSE(AsWnd(panel->FindChild("ContainerLoad"))->IsHidden());
    std::vector<int> kinds;
    for (const CEquipSlot& slot : unit->GetInventory()->slots)
        kinds.push_back(slot.type);
    // The panel must report the slots of the soldier's inventory in the inventory's own order.
    EXPECT_EQ(panel->GetShownSlots(), kinds);
    CDummyItemPanel* control = ItemIn(Square("Human", "RightHand", 0, 0));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetTag(), launcher->tagId);
    EXPECT_TRUE(control->IsCheckedLook());   // the selection
    // A second refresh leaves one control a square.
    panel->Refresh();
    // Refreshing has to replace the old control; adding a second one would leave two children on
    // the square.
    EXPECT_EQ(Square("Human", "RightHand", 0, 0)->GetChildCount(), 1);
}

TEST_F(InventoryPanel, AnItemsPictureFollowsItsShapeItsPlaceAndItsUsability)
{
    struct Case
    {
        const char* item;
        int slot;
        const char* square;
        const char* picture;
    };
    // A one-handed item in a hand takes the hand shape; a two-handed one keeps its own; a firearm
    // without rounds shows the empty variant, an item the soldier may not use the unusable one.
    const Case cases[] = {
        {"Medikit", SLOT_BELT, "Belt", "1x1_usable"},
        {"Grenade launcher", SLOT_RIGHT_HAND, "RightHand", "2,5x2_empty"},
        {"Grenade launcher", SLOT_BACKPACK, "Backpack", "1x2_empty"},
        {"Browning knife", SLOT_LEFT_HAND, "LeftHand", "2,5x2_unusable"},
        {"Browning knife", SLOT_BELT, "Belt", "1x1_unusable"},
        {"Assault rifle", SLOT_RIGHT_HAND, "RightHand", "1x2_unusable"},
    };
    // Each case makes a new soldier, so an item from an earlier case cannot take up the slot, and
    // the refresh shows the newest one.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " in " + c.square);
        CStratUnit* unit = Equipped(1, 1, "Human");
        CItem* item = Give(unit, c.item, c.slot);
        // PlaceItem picks the square itself, so the position is read back from the inventory entry
        // instead of being assumed.
        const InventoryItem* entry = unit->GetInventory()->EntryById(item->tagId, c.slot);
        ASSERT_NE(entry, nullptr);
        panel->Refresh();
        CDummyItemPanel* control = ItemIn(Square("Human", c.square, entry->posX, entry->posY));
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->GetPictureName().c_str(), c.picture);
        EXPECT_TRUE(control->IsDragEnabled());
    }
}

TEST_F(InventoryPanel, ADroneShowsNoGridAndNoLoad)
{
    // A soldier is shown first so that there is a visible grid and load for the drone's refresh to
    // hide; otherwise the test could pass on controls that had never been shown.
    Equipped(1, 1, "Human");
    panel->Refresh();   // a soldier's load shows
    CStratUnit* drone = Equipped(11, 28, "Dron");
    ASSERT_TRUE(drone->IsDrone());
    panel->Refresh();
    for (const char* name : {"Human", "Dron", "ContainerLoad"})
        EXPECT_TRUE(AsWnd(panel->FindChild(name))->IsHidden()) << name;
    EXPECT_TRUE(panel->GetShownSlots().empty());
}

TEST_F(InventoryPanel, ADropOntoASquareMovesTheItemThere)
{
    CStratUnit* unit = Equipped(1, 1, "Human");
    CGUIWnd* dragged = LiftFromStore("Assault rifle");
    // The tag is kept before the drop so that the placed item can be compared with what was
    // dragged.
    const int tag = dragged->GetTag();
    panel->OnDrop(Square("Human", "RightHand", 0, 0));

    EXPECT_EQ(root->GetDraggedObject(), nullptr);
    CItem* placed = unit->GetRightHandItem();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->tagId, tag);
    // The dragged control itself moves into the square; no new one is made at this point.
    EXPECT_EQ(ItemIn(Square("Human", "RightHand", 0, 0)), dragged);
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    // The cast makes this a pair of two ints, the type the host records.
    EXPECT_EQ(host.selected, std::make_pair(int(SLOT_RIGHT_HAND), tag));
    EXPECT_TRUE(host.Called("AfterItemMove"));
    EXPECT_TRUE(host.Called("FillStoreList"));
    // The move only marks the panel; the grid is rebuilt on the next update. Nothing was
    // displaced, so the drop counts as finished and the next one is not to be ignored.
    EXPECT_TRUE(panel->IsDirty());
    EXPECT_FALSE(panel->IsDropHandled());
    // The next frame rebuilds the grid from the inventory.
    panel->OnUpdate();
    EXPECT_FALSE(panel->IsDirty());
    ASSERT_NE(ItemIn(Square("Human", "RightHand", 0, 0)), nullptr);
    // Compared by tag and not by pointer, because the rebuild may have put another control on the
    // square.
    EXPECT_EQ(ItemIn(Square("Human", "RightHand", 0, 0))->GetTag(), tag);
}

TEST_F(InventoryPanel, ADisplacedItemRidesOnTheDraggedControlAndTheNextDropEventIsIgnored)
{
    CStratUnit* unit = Equipped(1, 1, "Human");
    CItem* rifle = Give(unit, "Assault rifle", SLOT_RIGHT_HAND);
    // Both tags are noted up front, since after the drop the two items have changed places and the
    // control no longer carries the pistol's tag.
    const int rifleTag = rifle->tagId;
    panel->Refresh();
    CGUIWnd* dragged = LiftFromStore("Plasma pistol");
    const int pistolTag = dragged->GetTag();
    panel->OnDrop(Square("Human", "RightHand", 0, 0));

    ASSERT_NE(unit->GetRightHandItem(), nullptr);
    EXPECT_EQ(unit->GetRightHandItem()->tagId, pistolTag);
    // The pistol takes the hand and the rifle goes to the mouse bag in its stead, so no item is
    // lost and the bag is not empty.
    ASSERT_NE(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(rules.GetMouseItem()->tagId, rifleTag);
    // Still dragged, now showing the rifle, picked up by the left button.
    EXPECT_EQ(root->GetDraggedObject(), dragged);
    // The same control goes on being dragged but now carries the rifle's tag, which the following
    // drop uses.
    EXPECT_EQ(dragged->GetTag(), rifleTag);
    EXPECT_FALSE(dragged->IsMoveEnabled());
    EXPECT_TRUE(dragged->IsDragEnabled());
    EXPECT_TRUE(panel->IsDropHandled());

    // The drop event that follows is no new drop: the rifle stays in the bag.
    panel->OnDrop(Square("Human", "Backpack", 0, 0));
    // The flag swallows exactly one drop: set by the exchange, it is cleared by the ignored event,
    // so the same call made once more does place the rifle.
    EXPECT_FALSE(panel->IsDropHandled());
    ASSERT_NE(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(rules.GetMouseItem()->tagId, rifleTag);
    // A real drop then places it.
    panel->OnDrop(Square("Human", "Backpack", 0, 0));
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    EXPECT_NE(unit->GetInventory()->EntryById(rifleTag, SLOT_BACKPACK), nullptr);
}

TEST_F(InventoryPanel, ARefusedDropGoesBackToItsSquareWithoutAWord)
{
    CStratUnit* unit = Equipped(1, 1, "Human");
    CItem* rifle = Give(unit, "Assault rifle", SLOT_BACKPACK);
    const int tag = rifle->tagId;
    const InventoryItem* entry = unit->GetInventory()->EntryById(tag, SLOT_BACKPACK);
    ASSERT_NE(entry, nullptr);
    // The position is copied now because lifting the item takes its entry out of the inventory,
    // and the entry pointer must not be used after that.
    const int x = entry->posX, y = entry->posY;
    panel->Refresh();
    CGUIWnd* dragged = Lift(rifle, SLOT_BACKPACK, Square("Human", "Backpack", x, y));
    ASSERT_NE(rules.GetMouseItem(), nullptr);

    // A rifle is no helmet: refused, and back it goes, silently.
    panel->OnDrop(Square("Human", "Helmet", 0, 0));
    // The refusal leaves the bag empty: the item returns to the slot and the exact square it was
    // lifted from, and its control with it.
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    const InventoryItem* back = unit->GetInventory()->EntryById(tag, SLOT_BACKPACK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->posX, x);
    EXPECT_EQ(back->posY, y);
    EXPECT_EQ(ItemIn(Square("Human", "Backpack", x, y)), dragged);
    EXPECT_EQ(head.messages, 0);
    // The toggle stays off for an item that found its way back to a square; the refused store item
    // in the next test switches it on.
    EXPECT_FALSE(panel->GetRetryToggle());
    EXPECT_FALSE(host.Called("OnDropOnWindow"));
}

TEST_F(InventoryPanel, ARefusedDropFromTheStoreGoesToTheWindow)
{
    Equipped(1, 1, "Human");
    // An item from the store has no square to return to, so a refusal hands its control to the
    // host's window drop instead.
    CGUIWnd* dragged = LiftFromStore("Assault rifle");
    panel->OnDrop(Square("Human", "Helmet", 0, 0));
    EXPECT_TRUE(host.Called("OnDropOnWindow"));
    EXPECT_EQ(host.droppedOnWindow, dragged);
    EXPECT_TRUE(panel->GetRetryToggle());
    // The recording host leaves the drag running, so it is ended here before the fixture is taken
    // down.
    root->CancelDrag(true);
}

TEST_F(InventoryPanel, HandsOnlyDropsRefuseOtherSlots)
{
    CStratUnit* unit = Equipped(1, 1, "Human");
    CGUIWnd* dragged = LiftFromStore("Heavy armour");
    // The placing is called directly, not through OnDrop, so that the test can pass the hands-only
    // choice itself. The armour is aimed at its own slot, so the slot's kind is no reason to
    // refuse it.
    panel->OnPlace(Square("Human", "Armor", 0, 0), dragged, false, true);
    EXPECT_EQ(unit->GetInventory()->CountItemsInSlot(SLOT_ARMOR), 0);
    // The refused armour stays in the mouse bag, still on the pointer, while the host is told of
    // the drop.
    EXPECT_NE(rules.GetMouseItem(), nullptr);
    EXPECT_TRUE(host.Called("OnDropOnWindow"));
    root->CancelDrag(true);
}

TEST_F(InventoryPanel, TheLoadLabelsFollowTheCarriedWeight)
{
    CStratUnit* unit = Equipped(1, 1, "Human");
    Give(unit, "Assault rifle", SLOT_RIGHT_HAND);
    panel->ShowLoad(unit);
    // The expected figures come from the soldier's own weight, capacity and skill level 7 through
    // the same function, so this checks that the labels show the result; the arithmetic has its
    // own cases in the grid test.
    const LoadDisplay expected =
        ComputeLoadDisplay(unit->GetInventoryWeight(), unit->GetCarryCapacity(),
                           unit->GetCharacter()->GetSkillLevel(7));
    EXPECT_EQ(TextOf(AsWnd(panel->FindChild("Load"))), Wide(std::to_string(expected.percent) + "%"));
    EXPECT_EQ(TextOf(AsWnd(panel->FindChild("Speed"))),
              std::u16string(FormatSkillLevelText(expected.speedLevel).GetText().GetBuffer()));
    panel->ShowLoad(nullptr);   // nobody: nothing changes
}

TEST_F(InventoryPanel, TheScenesCamerasComeAndGoWithTheScene)
{
    EXPECT_GE(panel->GetUnitCamera(), 0);
    EXPECT_GE(panel->GetDroneCamera(), 0);
    // The soldier's and the drone's cameras are two separate indices into one scene.
    EXPECT_NE(panel->GetUnitCamera(), panel->GetDroneCamera());
    panel->ReleaseScene();
    // The index falls back to -1 on release, so an old camera number cannot be used on a scene
    // that is gone.
    EXPECT_EQ(panel->GetUnitCamera(), -1);
    EXPECT_EQ(panel->GetSceneObject().GetScene(), nullptr);
    panel->UpdateCamera();   // no scene: nothing
    panel->RestoreScene();
    EXPECT_NE(panel->GetSceneObject().GetScene(), nullptr);
    EXPECT_GE(panel->GetUnitCamera(), 0);
    // Two cameras after the restore, not four: the scene is set up afresh and the earlier pair is
    // not added to.
    EXPECT_EQ(panel->GetSceneObject().GetCameraCount(), 2);
}
