// The equipment window read from its generated definition: its panels linked to the equipment
// state, the squad places and the list of soldiers showing their faces, faces dropped on squad
// places, soldiers refused by the fitness check, quick equip on a double click, items let go
// over the window going back to the store and a drone's body let go on a squad place becoming a
// drone there.
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CEquipPanel.h"
#include "game/equipgui/CInventoryPanel.h"
#include "game/equipgui/CSoldierPanel.h"
#include "game/configdb/items/EquipmentTables.h"
#include "game/shell/screens/CLoadItemsDialogWnd.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "game/strat/people/CUnitHealth.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/equipgui/SoldierPagesSupport.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pagestest;

namespace {

class TestWindow : public CEquipWnd
{
public:
    TestWindow() : CEquipWnd(nullptr) {}
    using CEquipWnd::TakeSecondClick;
    void PostLeave(int code) override { posted.push_back(code); }
    bool IsMyrmecolPhase() override { return myrmecol; }
    bool myrmecol = false;
    // The load-items dialog: records its flags and counts, answers with the split and the answer set.
    int RunLoadItemsDialog(int flags, const char16_t*, LoadItemsCounts& counts) override
    {
        dialogFlags.push_back(flags);
        asked = counts;
        counts.storeCount1 = split.first;
        counts.storeCount2 = split.second;
        return answer;
    }
    std::vector<int> posted;
    std::vector<int> dialogFlags;
    LoadItemsCounts asked;
    std::pair<int, int> split{0, 0};
    int answer = 1;
};

class EquipWindowSquad : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        services.texts["ScrollDialogWnd/ID_CAPTION_TEXT_NOT_HEALTHY"] = "Not fit";
        store.countKind = 1;
        CEquipmentManager::SetItemIdCounter(100);
        equip = std::make_unique<TestWindow>();
        ASSERT_EQ(equip->LoadDefinitionFromString(TeamManagementLayout().c_str()), 0);
        equip->RefreshLook();
        equip->SetEquipment(&rules);
    }
    void TearDown() override
    {
        equip.reset();
        Pages::TearDown();
    }
    CXichtPanel* SquadFace(int place)
    {
        char name[16];
        std::snprintf(name, sizeof name, "UnitSlot%d", place);
        return dynamic_cast<CXichtPanel*>(CSoldierPanel::GetFaceControl(AsWnd(equip->FindChild(name))));
    }
    CGUIListBox* Available() { return dynamic_cast<CGUIListBox*>(equip->FindChild("ListboxAvailable")); }
    static CGUIWnd* AsWnd(CGUIHierarchyObject* object) { return CGUIWnd::AsWnd(object); }

    std::unique_ptr<TestWindow> equip;
};

}   // namespace

TEST_F(EquipWindowSquad, ShowsTheSquadPlacesAndTheOtherSoldiers)
{
    ASSERT_NE(equip->GetInventoryPanel(), nullptr);
    ASSERT_NE(equip->GetAttrsPanel(), nullptr);
    EXPECT_EQ(equip->GetInventoryPanel()->GetEquipment(), &rules);
    CStratUnit* first = Recruit(0);
    CStratUnit* second = Recruit(1);
    CStratUnit* spare = Recruit(-1);
    barracks.activeUnitId = -1;
    equip->SetMode(0);
    equip->Refresh();

    ASSERT_NE(SquadFace(0), nullptr);
    EXPECT_EQ(SquadFace(0)->GetUnit(), first);
    EXPECT_EQ(SquadFace(1)->GetUnit(), second);
    EXPECT_TRUE(SquadFace(2)->IsHidden());
    ASSERT_EQ(Available()->GetItemCount(), 1);
    auto* spareFace = dynamic_cast<CXichtPanel*>(Available()->GetItem(0)->FindChild("ControlFace"));
    ASSERT_NE(spareFace, nullptr);
    EXPECT_EQ(spareFace->GetUnit(), spare);
    // Nobody was active: the first of the squad is, and the panels show him.
    EXPECT_EQ(barracks.activeUnitId, first->id);
    EXPECT_EQ(rules.GetActiveUnit(), first);
    EXPECT_TRUE(SquadFace(0)->IsCheckedLook());
    EXPECT_FALSE(equip->GetInventoryPanel()->IsHidden());
}

TEST_F(EquipWindowSquad, AFaceDroppedOnAnOccupiedPlaceSwapsTheSoldiers)
{
    CStratUnit* first = Recruit(0);
    CStratUnit* spare = Recruit(-1);
    equip->Refresh();
    CGUIWnd* face = AsWnd(Available()->GetItem(0)->FindChild("ControlFace"));
    ASSERT_NE(face, nullptr);
    equip->StartDrag(face);
    CGUIWnd* place = AsWnd(equip->FindChild("UnitSlot0"));
    equip->HandleEvent("UnitSlot0", 25, place);
    EXPECT_EQ(equip->GetDraggedObject(), nullptr);
    EXPECT_EQ(barracks.GetSquadUnit(0), spare);
    EXPECT_TRUE(barracks.IsCrewMember(first->id));
    // The faces follow at the next frame.
    equip->OnUpdate();
    EXPECT_EQ(SquadFace(0)->GetUnit(), spare);
    ASSERT_EQ(Available()->GetItemCount(), 1);
    EXPECT_EQ(dynamic_cast<CXichtPanel*>(Available()->GetItem(0)->FindChild("ControlFace"))->GetUnit(), first);
}

TEST_F(EquipWindowSquad, AWoundedSoldierIsRefusedAndHisFaceReturns)
{
    Recruit(0);
    CStratUnit* wounded = Recruit(-1);
    CUnitHealth& health = wounded->GetCharacter()->health;
    health.SetMaxHitPoints(100);
    health.AddDamage(30, 0, 0);
    ASSERT_FALSE(wounded->IsHealthy());
    equip->Refresh();
    CGUIWnd* face = AsWnd(Available()->GetItem(0)->FindChild("ControlFace"));
    equip->StartDrag(face);
    equip->HandleEvent("UnitSlot0", 25, AsWnd(equip->FindChild("UnitSlot0")));
    EXPECT_FALSE(barracks.IsInSquad(wounded->id));
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(face->GetParent(), Available()->GetItem(0));
}

// Who may join the squad: a soldier who lost up to a fifth of his hit points; one wounded worse only
// in the Myrmecol phase; one in training in no phase. A refusal says why in a dialog.
TEST_F(EquipWindowSquad, OnlyAFitSoldierOutOfTrainingMayJoinTheSquad)
{
    services.texts["ScrollDialogWnd/ID_CAPTION_TEXT_IN_TRAINING"] = "In training";
    struct Case
    {
        const char* what;
        int lost;
        bool training, myrmecol, joins;
        const char16_t* caption;
    };
    const Case cases[] = {
        {"10 of 100 lost", 10, false, false, true, nullptr},
        {"30 of 100 lost", 30, false, false, false, u"Not fit"},
        {"30 lost in the Myrmecol phase", 30, false, true, true, nullptr},
        {"in training", 0, true, false, false, u"In training"},
        {"in training in the Myrmecol phase", 0, true, true, false, u"In training"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStratUnit* soldier = Recruit(-1);
        CUnitHealth& health = soldier->GetCharacter()->health;
        health.SetMaxHitPoints(100);
        health.AddDamage(c.lost, 0, 0);
        if (c.training)
            soldier->GetCharacter()->trainings.trainings[0].StartImproving();
        equip->myrmecol = c.myrmecol;
        const size_t before = dialogs.dialogs.size();
        EXPECT_EQ(equip->CanEquipUnit(soldier), c.joins);
        if (c.caption) {
            ASSERT_EQ(dialogs.dialogs.size(), before + 1);
            EXPECT_EQ(dialogs.dialogs.back().caption, c.caption);
        } else {
            EXPECT_EQ(dialogs.dialogs.size(), before);
        }
    }
}

// A firearm and ammunition it takes are selected as a pair, the ammunition first: a firearm picked
// while the store holds its calibre's ammunition brings that ammunition along, ammunition picked
// after a firearm pairs with it, and anything else is selected alone.
TEST_F(EquipWindowSquad, AFirearmIsSelectedTogetherWithItsAmmunition)
{
    CCaliberRecord caliber;
    caliber.id = 7;
    caliber.defaultAmmo = table.Row("Rifle magazine").tableIndex;
    db().caliberTable.Records().push_back(caliber);
    CStratUnit* soldier = Recruit(0);
    for (const CInventory& record : db().inventoryTable.Records())
        if (record.name == "Human")
            soldier->SetInventory(std::make_unique<CInventory>(record));
    const int rifles = store.AddItem(table.Make("Assault rifle"), 2);
    const int knives = store.AddItem(table.Make("Browning knife"), 1);
    const int clips = store.AddItem(table.Make("Rifle magazine"), 2);
    equip->Refresh();
    const auto pick = [&](int kind, int storeId) { equip->SelectItem(rules.GetItemAt(kind, storeId), kind, storeId, true); };
    const auto selected = [&] {
        return std::vector<int>{rules.GetPrimaryKind(), rules.lastPrimarySelection.tagInt, rules.GetSecondaryKind(),
                                rules.lastSecondarySelection.tagInt};
    };

    pick(0, knives);   // no firearm, no ammunition: alone
    EXPECT_EQ(selected(), (std::vector<int>{0, knives, 39, -1}));
    pick(0, rifles);   // the store's ammunition for it comes first
    EXPECT_EQ(selected(), (std::vector<int>{1, clips, 0, rifles}));
    store.FindByTemplateName("Rifle magazine")->TakeCount(store.countKind, 2);
    pick(0, knives);
    pick(0, rifles);   // no ammunition left in the store: the rifle alone
    EXPECT_EQ(selected(), (std::vector<int>{0, rifles, 39, -1}));
    pick(1, clips);    // ammunition after its firearm: the pair
    EXPECT_EQ(selected(), (std::vector<int>{1, clips, 0, rifles}));
    // The sheet shows the pair under the firearm's name, also after the window shows the primary.
    const std::u16string rifleName(rules.GetItemAt(0, rifles)->GetName().GetText().c_str());
    EXPECT_EQ(TextOf(AsWnd(equip->FindChild("LabelItemName"))), rifleName);
    equip->ShowItemDetails(rules.GetPrimaryItem());
    EXPECT_EQ(TextOf(AsWnd(equip->FindChild("LabelItemName"))), rifleName);
    // The rifle's store entry is lit while it is selected, and put out by a selection without it.
    CGUIControl* rifle = equip->FindItemControl(0, rifles);
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->IsCheckedLook());
    pick(0, knives);
    EXPECT_FALSE(rifle->IsCheckedLook());
}

TEST_F(EquipWindowSquad, ADoubleClickedStoreItemGoesToTheSoldierAtTheNextFrame)
{
    CStratUnit* soldier = Recruit(0);
    for (const CInventory& record : db().inventoryTable.Records())
        if (record.name == "Human")
            soldier->SetInventory(std::make_unique<CInventory>(record));
    const int storeId = store.AddItem(table.Make("Grenade launcher"), 2);
    equip->Refresh();
    CGUIControl* control = equip->FindItemControl(0, storeId);
    ASSERT_NE(control, nullptr);
    equip->HandleEvent("ControlItem", 28, control);
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 2);   // queued
    equip->OnUpdate();
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 1);
    ASSERT_NE(soldier->GetRightHandItem(), nullptr);
    EXPECT_EQ(rules.GetPrimaryKind(), int(SLOT_RIGHT_HAND));
}

// A click on an item picks it up (the control then moves with the mouse) and the press of a second
// click never reaches it: the release drops it where the first click was. Within the double-click
// time that drop is the double click: the store item goes back and, at the next frame, into the
// soldier's hand; a double click on the item in his hand sends it back to the store. The same drop
// later than the double-click time is a drop: the item goes back to the store and nowhere else.
TEST_F(EquipWindowSquad, TheSecondClickOnAnItemTheFirstPickedUpIsADoubleClick)
{
    CStratUnit* soldier = Recruit(0);
    for (const CInventory& record : db().inventoryTable.Records())
        if (record.name == "Human")
            soldier->SetInventory(std::make_unique<CInventory>(record));
    const int storeId = store.AddItem(table.Make("Grenade launcher"), 2);
    equip->Refresh();
    // The two clicks: the first picks the control up, the second's release drops it; true when
    // the window took that drop for a double click, leaving nothing carried.
    auto clicks = [&](CGUIControl* control, uint32_t apart, bool input) {
        GUITimerTable::SetGUITime(10000);
        equip->HandleEvent("ControlItem", 24, control);
        EXPECT_NE(control->TryBeginMove(false), nullptr);
        EXPECT_NE(rules.GetMouseItem(), nullptr);
        equip->OnUpdate();   // a frame between the clicks, the item moving with the mouse
        GUITimerTable::SetGUITime(10000 + apart);
        const bool taken = input ? equip->HandleInput(GUIWndManager::EV_DROP, 0, 0, 0) == 0 : equip->TakeSecondClick();
        GUITimerTable::SetGUITime(0);
        return taken && !equip->GetDraggedObject() && !rules.GetMouseItem();
    };

    // Too late for a double click: a plain drop, back to the store only.
    ASSERT_FALSE(clicks(equip->FindItemControl(0, storeId), 700, false));
    equip->HandleEvent("ButtonStart", 25, AsWnd(equip->FindChild("ButtonStart")));
    equip->OnUpdate();
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 2);
    EXPECT_EQ(soldier->GetRightHandItem(), nullptr);

    ASSERT_TRUE(clicks(equip->FindItemControl(0, storeId), 200, true));
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 2);   // back, the quick equip queued
    equip->OnUpdate();
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 1);
    CItem* held = soldier->GetRightHandItem();
    ASSERT_NE(held, nullptr);

    CGUIControl* inHand = equip->FindItemControl(SLOT_RIGHT_HAND, held->tagId);
    ASSERT_NE(inHand, nullptr);
    ASSERT_TRUE(clicks(inHand, 200, true));
    EXPECT_EQ(soldier->GetRightHandItem(), nullptr);
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 2);
    equip->OnUpdate();
    EXPECT_EQ(soldier->GetRightHandItem(), nullptr);
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 2);
}

TEST_F(EquipWindowSquad, AnItemLetGoOverTheWindowGoesBackToTheStore)
{
    Recruit(0);
    const int storeId = store.AddItem(table.Make("Grenade launcher"), 2);
    equip->Refresh();
    CGUIControl* control = equip->FindItemControl(0, storeId);
    ASSERT_NE(control, nullptr);
    equip->HandleEvent("ControlItem", 24, control);
    equip->StartDrag(control);
    ASSERT_NE(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 1);
    equip->HandleEvent("ButtonStart", 25, AsWnd(equip->FindChild("ButtonStart")));
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(rules.GetStoreItemCount(storeId), 2);
    EXPECT_EQ(equip->GetDraggedObject(), nullptr);
    equip->OnUpdate();   // the control goes
}

// A drone's body is picked up from the store (the devices page lists drones) and let go on an
// occupied squad place: a body without its chassis is refused with the chassis-required message
// and goes back to the store; with a chassis the barracks makes a drone of it in that place, the
// soldier who stood there goes to the list, and the drone becomes the active soldier.
TEST_F(EquipWindowSquad, ADronesBodyLetGoOnASquadPlaceBecomesADroneThere)
{
    services.texts["ScrollDialogWnd/ID_CAPTION_TEXT_DRON_CHASSIS_REQUIRED"] = "No chassis";
    AddSubRace(27, 27, 11, "Dron");   // the jet chassis' kind of drone
    std::vector<CInventory>& inventories = db().inventoryTable.Records();
    inventories.insert(inventories.begin(), *MakeDroneInventory());
    CStratUnit* first = Recruit(0);
    std::unique_ptr<CItem> fitted = table.Make("Scout drone");
    const int chassisPlace = fitted->attachments.FindPositionByTypeName("DronChassis");
    ASSERT_GE(chassisPlace, 0);
    fitted->attachments.ReplaceAt(chassisPlace, table.Make("Jet chassis"));
    const int bareId = store.AddItem(table.Make("Scout drone"), 1);
    const int fittedId = store.AddItem(std::move(fitted), 1);
    ASSERT_NE(bareId, fittedId);
    equip->SetMode(0);
    equip->Refresh();
    auto* sort = dynamic_cast<CGUITabSheet*>(equip->FindChild("TabSheetSort"));
    ASSERT_NE(sort, nullptr);
    sort->SelectSheetByName("SheetDevices");
    sort->ShowSelectedSheet(true);
    CGUIWnd* place = AsWnd(equip->FindChild("UnitSlot0"));
    ASSERT_NE(place, nullptr);
    const int units = barracks.GetUnitCount();

    CGUIControl* control = equip->FindItemControl(0, bareId);
    ASSERT_NE(control, nullptr);
    equip->HandleEvent("ControlItem", 24, control);
    equip->StartDrag(control);
    ASSERT_NE(rules.GetMouseItem(), nullptr);
    equip->HandleEvent("UnitSlot0", 25, place);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].caption, u"No chassis");
    EXPECT_EQ(barracks.GetUnitCount(), units);
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(rules.GetStoreItemCount(bareId), 1);
    equip->OnUpdate();

    control = equip->FindItemControl(0, fittedId);
    ASSERT_NE(control, nullptr);
    equip->HandleEvent("ControlItem", 24, control);
    equip->StartDrag(control);
    equip->HandleEvent("UnitSlot0", 25, place);
    EXPECT_EQ(equip->GetDraggedObject(), nullptr);
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(rules.GetStoreItemCount(fittedId), 0);
    ASSERT_EQ(barracks.GetUnitCount(), units + 1);
    CStratUnit* drone = barracks.GetUnit(units);
    ASSERT_NE(drone, nullptr);
    EXPECT_TRUE(drone->IsDrone());
    ASSERT_NE(drone->GetDroneBody(), nullptr);
    EXPECT_TRUE(drone->GetDroneBody()->HasDroneChassis());
    EXPECT_EQ(barracks.GetActiveSquad().GetUnit(0), drone);
    EXPECT_EQ(barracks.FindInCrew(first->id), 0);
    equip->OnUpdate();   // the faces follow the new squad
    EXPECT_EQ(SquadFace(0)->GetUnit(), drone);
    EXPECT_EQ(barracks.activeUnitId, drone->id);
    ASSERT_EQ(Available()->GetItemCount(), 1);
}

TEST_F(EquipWindowSquad, TheTokenSquadButtonsAndPageKeysChooseTheTokenSquad)
{
    Recruit(0);
    equip->SetMode(0);
    equip->Refresh();
    auto* radio = dynamic_cast<CGUIRadioButton*>(equip->FindChild("RadiobuttonSquad"));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetSelectedIndex(), 0);
    const struct { int key; int token; } steps[] = {{34, 1}, {33, 0}, {33, 4}, {34, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(equip->OnKeyDown(step.key, 0, 0), 0);
        EXPECT_EQ(barracks.currentTokenSquadId, step.token);
        EXPECT_EQ(radio->GetSelectedIndex(), step.token);
    }
    // The player's choice of a button.
    radio->SetItemChecked(2, true);
    EXPECT_EQ(barracks.currentTokenSquadId, 2);
}

TEST_F(EquipWindowSquad, LoadingTheShipTakesTheActiveSoldierAboardAndBack)
{
    Recruit(0);
    CStratUnit* soldier = Recruit(1);
    equip->SetMode(3);
    equip->Refresh();
    equip->SelectUnit(soldier->id, true, true);
    const auto shown = [&](const char* name) { return equip->IsButtonUsable(name); };
    EXPECT_TRUE(shown("ButtonLoadMan"));
    EXPECT_FALSE(shown("ButtonUnloadMan"));
    EXPECT_TRUE(shown("ButtonLoadItem"));
    EXPECT_FALSE(equip->FindButton("PanelLoad")->IsHidden());
    for (const bool aboard : {true, false}) {
        SCOPED_TRACE(aboard);
        const char* button = aboard ? "ButtonLoadMan" : "ButtonUnloadMan";
        equip->HandleEvent(button, 5, equip->FindButton(button));
        EXPECT_EQ(soldier->isShipped, aboard);
        // Out of his place and first among the others.
        EXPECT_FALSE(barracks.IsInSquad(soldier->id));
        EXPECT_EQ(barracks.FindInCrew(soldier->id), 0);
        EXPECT_EQ(shown("ButtonUnloadMan"), aboard);
        EXPECT_EQ(shown("ButtonLoadMan"), !aboard);
    }
    // Outside the ship's loading there are no load buttons.
    equip->SetMode(0);
    equip->Refresh();
    for (const char* name : {"ButtonLoadMan", "ButtonUnloadMan", "ButtonLoadItem", "ButtonUnloadItem"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(equip->FindButton("PanelLoad")->IsHidden());
}

TEST_F(EquipWindowSquad, TheLoadDialogSplitsASelectedStoreItemOnlyWhenConfirmed)
{
    Recruit(0);
    const int storeId = store.AddItem(table.Make("Grenade launcher"), 4);
    int index = 0;
    CStoreItem* item = store.FindById(storeId, index);
    ASSERT_NE(item, nullptr);
    equip->SetMode(3);
    equip->Refresh();
    rules.SetPrimarySelection(0, storeId);
    struct Case { int answer; std::pair<int, int> split; int count, shipped; };
    const Case cases[] = {
        {1, {1, 3}, 4, 0},    // cancelled
        {2, {1, 3}, 1, 3},    // confirmed
        {2, {5, 5}, 1, 3},    // a split of another total is not taken
        {2, {-1, 5}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        equip->answer = c.answer;
        equip->split = c.split;
        equip->HandleEvent("ButtonLoadItem", 5, equip->FindButton("ButtonLoadItem"));
        EXPECT_EQ(equip->dialogFlags.back(), 2);
        EXPECT_EQ(item->count, c.count);
        EXPECT_EQ(item->shipped, c.shipped);
    }
    EXPECT_EQ(equip->asked.storeCount1, 1);
    EXPECT_EQ(equip->asked.storeCount2, 3);
    // A store item only as the second selection is unloaded.
    rules.SetPrimarySelection(39, -1);
    rules.SetSecondarySelection(0, storeId);
    equip->answer = 1;
    equip->HandleEvent("ButtonLoadItem", 5, equip->FindButton("ButtonLoadItem"));
    EXPECT_EQ(equip->dialogFlags.back(), 34);
    // Outside the ship's loading the button does nothing.
    equip->SetMode(0);
    const size_t runs = equip->dialogFlags.size();
    equip->HandleEvent("ButtonLoadItem", 5, equip->FindButton("ButtonLoadItem"));
    EXPECT_EQ(equip->dialogFlags.size(), runs);
}

TEST_F(EquipWindowSquad, NumberKeysPickTheSquadPlacesAndArrowsWalkTheFocusedLists)
{
    CStratUnit* first = Recruit(0);
    CStratUnit* second = Recruit(1);
    Recruit(-1);
    Recruit(-1);
    const int launcher = store.AddItem(table.Make("Grenade launcher"), 1);
    const int grenade = store.AddItem(table.Make("Assault rifle"), 1);
    equip->SetMode(0);
    equip->Refresh();
    // 1 to 7: the soldier of that place; an empty place changes nothing.
    const struct { int key; CStratUnit* active; } places[] = {{'2', second}, {'1', first}, {'5', first}};
    for (const auto& step : places) {
        EXPECT_EQ(equip->OnKeyDown(step.key, 0, 0), 0);
        EXPECT_EQ(barracks.activeUnitId, step.active->id);
    }
    // Left and right walk the soldiers' list only while it has the focus.
    CGUIListBox* available = Available();
    ASSERT_EQ(available->GetItemCount(), 2);
    ASSERT_FALSE(available->IsActive());
    available->SelectItem(0, false);
    EXPECT_EQ(equip->OnKeyDown(CEquipWnd::KEY_RIGHT, 0, 0), 0);
    EXPECT_EQ(available->GetSelectedIndex(), 0);
    available->Activate(false);
    equip->OnKeyDown(CEquipWnd::KEY_RIGHT, 0, 0);
    equip->OnKeyDown(CEquipWnd::KEY_RIGHT, 0, 0);
    EXPECT_EQ(available->GetSelectedIndex(), 1);
    equip->OnKeyDown(CEquipWnd::KEY_LEFT, 0, 0);
    EXPECT_EQ(available->GetSelectedIndex(), 0);
    available->Deactivate(false);
    // Up and down walk the store list while it has the focus, and its item becomes the selection.
    auto* storeList = dynamic_cast<CGUIListBox*>(equip->FindChild("Store"));
    ASSERT_NE(storeList, nullptr);
    ASSERT_EQ(storeList->GetItemCount(), 2);
    storeList->Activate(false);
    std::vector<int> selected;
    for (int key : {CEquipWnd::KEY_DOWN, CEquipWnd::KEY_DOWN, CEquipWnd::KEY_UP}) {
        EXPECT_EQ(equip->OnKeyDown(key, 0, 0), 0);
        const CGUIControl* entry = storeList->GetSelectedItem();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(rules.GetPrimaryKind(), 0);
        EXPECT_EQ(rules.GetPrimaryItem(), rules.GetItemAt(0, entry->GetTag()));
        selected.push_back(entry->GetTag());
    }
    EXPECT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], selected[2]);
    EXPECT_NE(selected[0], selected[1]);
    EXPECT_TRUE((selected[0] == launcher && selected[1] == grenade) || (selected[0] == grenade && selected[1] == launcher));
}

TEST_F(EquipWindowSquad, TabTurnsThePagesAndEnterStaysInTheNicknameBox)
{
    Recruit(0);
    equip->SetMode(1);
    equip->SetSquadCounts(1, 7);
    equip->Refresh();
    auto* sheet = dynamic_cast<CGUITabSheet*>(equip->FindChild("TabSheet horizontal"));
    ASSERT_NE(sheet, nullptr);
    const int pages = sheet->GetTabList()->GetChildCount();
    ASSERT_GT(pages, 1);
    const int start = sheet->GetSelectedIndex();
    for (int i = 1; i <= pages; ++i) {
        EXPECT_EQ(equip->OnKeyDown(CEquipWnd::KEY_TAB, 0, 0), 0);
        EXPECT_EQ(sheet->GetSelectedIndex(), (start + i) % pages);
    }
    sheet->Hide();
    equip->OnKeyDown(CEquipWnd::KEY_TAB, 0, 0);
    EXPECT_EQ(sheet->GetSelectedIndex(), start);
    sheet->Show();

    CGUIWnd* nick = AsWnd(equip->FindChild("EditboxNick"));
    ASSERT_NE(nick, nullptr);
    nick->Activate(false);
    EXPECT_EQ(equip->OnKeyDown(13, 0, 0), 0);
    EXPECT_TRUE(equip->posted.empty());
    nick->Deactivate(false);
    equip->OnKeyDown(13, 0, 0);
    EXPECT_EQ(equip->posted, std::vector<int>{57});
}

TEST_F(EquipWindowSquad, AFaceDroppedOnTheListLeavesTheSquadAtTheEntryItWasDroppedOn)
{
    CStratUnit* member = Recruit(0);
    CStratUnit* a = Recruit(-1);
    CStratUnit* b = Recruit(-1);
    equip->Refresh();
    auto crewOrder = [&] {
        std::vector<CStratUnit*> order;
        for (int n = 0; n < barracks.GetCrewCount(); ++n)
            order.push_back(barracks.GetCrewMember(n));
        return order;
    };
    // Let go over the window: nothing changes.
    equip->StartDrag(SquadFace(0));
    equip->OnDropOnWindow(SquadFace(0));
    EXPECT_EQ(barracks.GetActiveSquad().GetUnit(0), member);
    EXPECT_EQ(crewOrder(), (std::vector<CStratUnit*>{a, b}));
    // On the second soldier's entry: out of the squad, in front of him.
    equip->StartDrag(SquadFace(0));
    CGUIWnd* entry = AsWnd(Available()->GetItem(1));
    equip->HandleEvent("UnitSlotAvailable", 25, entry);
    EXPECT_FALSE(barracks.IsInSquad(member->id));
    EXPECT_EQ(crewOrder(), (std::vector<CStratUnit*>{a, member, b}));
    EXPECT_EQ(barracks.activeUnitId, member->id);
    equip->OnUpdate();
    ASSERT_EQ(Available()->GetItemCount(), 3);
    EXPECT_EQ(dynamic_cast<CXichtPanel*>(Available()->GetItem(1)->FindChild("ControlFace"))->GetUnit(), member);
    // On the list itself: last.
    CGUIWnd* face = AsWnd(Available()->GetItem(0)->FindChild("ControlFace"));
    equip->StartDrag(face);
    equip->HandleEvent("ListboxAvailable", 25, Available());
    EXPECT_EQ(crewOrder(), (std::vector<CStratUnit*>{member, b, a}));
}

TEST_F(EquipWindowSquad, TheArmourRowsOfASoldierAreThoseOfHisBodyArmour)
{
    CStratUnit* soldier = Recruit(0);
    CEquipPanel panel(nullptr);
    auto add = [](CGUIWnd* parent, const char* name) {
        auto* control = new CGUIControl(parent);
        control->SetName(name);
        parent->AddChild(control, false);
        return control;
    };
    CGUIWnd* container = add(&panel, "ContainerArmor");
    for (const char* row : CEquipPanel::ARMOUR_LABELS)
        add(add(container, row), "Protection");
    panel.ShowUnitArmour(soldier->GetCharacter());
    const Armours& body = *table.Row("Heavy armour").armour;
    for (int kind = 1; kind <= 5; ++kind) {
        const CGUIWnd* value = AsWnd(container->FindChild(CEquipPanel::ARMOUR_LABELS[kind - 1])->FindChild("Protection"));
        EXPECT_EQ(TextOf(value), Wide(std::to_string(int((1.0f - body.MeanProtection(kind)) * 100.0f)) + "%")) << kind;
    }
    panel.ShowUnitArmour(nullptr);   // nothing
}
