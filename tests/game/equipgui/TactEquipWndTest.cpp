// The mission's equipment screen: OK and Cancel by button, key and a right click on a soldier
// panel, the selection command a soldier panel sends, the status column spread between its marks,
// the activity icon, the ground list, and the window read from its generated definition.
#include "game/equipgui/CTactEquipWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/equipgui/CGroundPanel.h"
#include "game/equipgui/CSquadPanel.h"
#include "game/equipgui/CTactInventoryPanel.h"
#include "game/equipgui/CTactXichtPanel.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/items/CGroundInventory.h"
#include "game/map/grids/CGroundMng.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "olk/LogFacility.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace unittest;

namespace {

// Replaces the window's outward calls with recorders: leaving, selection commands and icon lookups
// land in vectors that the tests compare whole, so a call too many fails as surely as one missing.
// Tests that reuse a window clear the vector before the step they measure.
class RecordingWnd : public CTactEquipWnd
{
public:
    RecordingWnd() : CTactEquipWnd(nullptr) {}
    void PostLeave(int code) override { posted.push_back(code); }
    void SendTacticalCommand(int id) override { commands.push_back(id); }
    std::string IconModel(const char* name) const override
    {
        asked.push_back(name);
        return std::string("icons/") + name;
    }
    std::vector<int> posted;
    // Mutable because IconModel is const and still has to note the name it was asked for.
    mutable std::vector<std::string> asked;
    std::vector<int> commands;
};

// Creates a bare 12 by 12 control under the parent. The y argument matters for the status column's
// marks; the other callers leave it at 0 and are looked up by name.
CGUIWnd* Add(CGUIWnd* parent, const char* name, int y = 0)
{
    auto* control = new CGUIControl(parent);
    control->SetName(name);
    control->SetRect(0, y, 12, 12);
    parent->AddChild(control, true);
    return control;
}

// Builds the window by hand from plain controls, for tests that need names and positions but no
// layout. Ada holds slot 0 and Bo slot 1, with Ada alone selected, and the window has been
// refreshed once before a test body starts.
class TactEquipWindow : public UnitWorld
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines below use its mng and map.
        UnitWorld::SetUp();
        ground.SetInventory(std::make_unique<CGroundInventory>());
        ground.SetServices(mng.get(), map.get());
        // The ground keeps ownership of the inventory through its unique_ptr; mng gets a plain
        // pointer, which TearDown has to take back.
        mng->SetGroundInventory(ground.GetInventory());
        mng->GetEquipment().Bind(&ground, mng.get());
        // Panel names count from 1 while slots count from 0, so "PanelSoldier1" is what the tests
        // reach as GetSoldierPanel(0).
        for (int n = 1; n <= 2; ++n) {
            CGUIWnd* panel = Add(&window, ("PanelSoldier" + std::to_string(n)).c_str());
            for (const char* name : {"LabelName", "LabelSelection", "ButtonAliens", "PanelPlaned", "Activity"})
                Add(panel, name);
            CGUIWnd* enchants = Add(panel, "PanelEnchants");
            // State1 and State4 mark the two ends of the status column. Their y values, 10 and
            // 110, are what the icon spread test reads back as top and bottom.
            Add(enchants, "State1", 10);
            Add(enchants, "State4", 110);
        }
        // No definition is loaded here, so the binding is called directly, once the controls it
        // has to find exist.
        window.BindTactControls();
        window.RefreshLook();   // the window takes events from now on
        ada = &Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0, true);
        bo = &Soldier(PLAYER_SQUAD, u"Bo", F(8, 5), 0, true);
        // A squad slot takes the tactical unit's own id, unlike the portrait tags below, which
        // carry the strategic one.
        mng->AssignSquadSlot(0, ada->id);
        mng->AssignSquadSlot(1, bo->id);
        // The portraits name their soldiers by strategic id, as the squad panel sets them.
        for (int slot = 0; slot < 2; ++slot)
            Add(window.GetSoldierPanel(slot), "PanelPortrait")
                ->SetTag(mng->GetSlotUnit(slot)->GetStratUnit()->id);
        // Leaves Ada as the sole selection, which the selection test relies on when it expects a
        // click on her panel to send nothing.
        mng->SelectSlot(0, false);
        mng->StoreSelectionGroup(0);
        window.SetTactEquipment(&mng->GetEquipment());
        window.Refresh();
    }
    void TearDown() override
    {
        // The equipment and the units let go of the world before the base takes it down. The
        // ground inventory belongs to a member of this fixture, and derived members are destroyed
        // before base ones, so mng must drop its pointer here.
        mng->GetEquipment().ResetMembers();
        mng->UnplaceAllUnits();
        mng->SetGroundInventory(nullptr);
        UnitWorld::TearDown();
    }

    // Members are destroyed in reverse order, so with the ground declared first the window goes
    // before the inventory it lists.
    CGroundMng ground;
    RecordingWnd window;
    CTactUnit* ada = nullptr;
    CTactUnit* bo = nullptr;
};

}   // namespace

// Each round moves one item to the ground in the edited copy, leaves the window in one of four
// ways, and then counts the equip actions in Ada's plan. A commit must raise that count; a discard
// must not.
TEST_F(TactEquipWindow, EscapeDiscardsAndEnterOrARightClickOnASoldierCommits)
{
    CTactEquipment& equipment = mng->GetEquipment();
    struct Case
    {
        const char* how;
        // The right hand can serve twice because escape discards the first move, so its item is
        // there again for the right click round.
        int kind;   // the slot of the item moved to the ground
        bool commits;
    };
    // Carries the count from round to round, since actions planned by an earlier commit may still
    // stand in the plan. Only growth over the previous round tells a commit from a discard.
    int entries = 0;
    for (const Case c : {Case{"escape", SLOT_RIGHT_HAND, false}, Case{"enter", SLOT_BELT, true},
                         Case{"right", SLOT_RIGHT_HAND, true}, Case{"cancel", SLOT_BACKPACK, false}}) {
        SCOPED_TRACE(c.how);
        // The previous round ended the editing, so the window is refreshed to open it again; the
        // assertion below makes sure of that.
        window.Refresh();
        window.posted.clear();
        ASSERT_TRUE(equipment.IsEditing());
        const CItem* item = equipment.GetActiveUnitInventory()->GetSlotItem(0, c.kind);
        ASSERT_NE(item, nullptr);
        // Picking up and dropping changes the working copy, which gives a commit something to plan
        // and a discard something to throw away.
        equipment.PickUp(item->tagId, c.kind);
        ASSERT_TRUE(equipment.DropMouseToGround());
        // Made a std::string so that the comparisons below look at the text and not at the
        // addresses of the literals.
        const std::string how = c.how;
        if (how == "escape")
            EXPECT_EQ(window.OnKeyDown(CEquipWnd::KEY_ESCAPE, 0, 0), 0);
        else if (how == "enter")
            EXPECT_EQ(window.OnKeyDown(CTactEquipWnd::KEY_ENTER, 0, 0), 0);
        else if (how == "right")
            window.HandleEvent("PanelSoldier2", 33, window.GetSoldierPanel(1));
        else
            window.HandleEvent("ButtonCancel", 5, nullptr);
        EXPECT_EQ(window.posted, std::vector<int>{CTactEquipWnd::APP_LEAVE});
        EXPECT_FALSE(equipment.IsEditing());
        int now = 0;
        // Last() is itself a valid index, hence the <=. The comparison adds 1 for an equip action
        // and 0 for another.
        for (int i = ada->GetPlan().Begin(); i <= ada->GetPlan().Last(); ++i)
            now += ada->GetPlan().At(i)->action == PA_EQUIP;
        EXPECT_EQ(now > entries, c.commits) << "the unit was given its moves";
        entries = now;
    }
    // A key the window has no use for returns 1, whereas the two it handled above returned 0.
    EXPECT_EQ(window.OnKeyDown('A', 0, 0), 1);
}

TEST_F(TactEquipWindow, OnlyAnotherSoldiersPanelSendsTheSelectionCommand)
{
    window.HandleEvent("PanelSoldier1", 26, window.GetSoldierPanel(0));
    EXPECT_TRUE(window.commands.empty()) << "Ada alone is selected already";
    window.HandleEvent("PanelSoldier2", 26, window.GetSoldierPanel(1));
    // The command id is the base id plus the slot counted from 0, so Bo in slot 1 gives
    // COMMAND_SELECT_MEMBER + 1.
    EXPECT_EQ(window.commands, std::vector<int>{CTactEquipWnd::COMMAND_SELECT_MEMBER + 1});
    // Lives to the end of the test and so covers both calls with a slot out of range. They must
    // return false and send nothing, which leaves the one command from above.
    olk::CAssertReturnScope returning;
    EXPECT_FALSE(window.SelectSquadMember(7));
    EXPECT_FALSE(window.SelectSquadMember(-1));
    EXPECT_EQ(window.commands.size(), 1u);
}

TEST_F(TactEquipWindow, StatusIconsSpreadDownTheColumnAndFewerHideTheRest)
{
    std::vector<std::pair<int, std::u16string>> five(5, {1, u"Burning"});
    window.ShowEffectIcons(0, five);
    const int top = window.GetEffectTop(0), bottom = window.GetEffectBottom(0);
    ASSERT_EQ(top, 10);
    ASSERT_EQ(bottom, 110);
    // A container's y counts from the one before it, so the offsets are added up: five icons
    // between 10 and 110 must sum to 110 at the last one.
    int y = 0;
    for (int k = 0; k < 5; ++k) {
        CGUIWnd* container = window.GetEffectContainer(0, k);
        ASSERT_NE(container, nullptr);
        EXPECT_FALSE(container->IsHidden());
        y += container->GetPosY();
        EXPECT_EQ(CGUIWnd::AsWnd(container->GetChild(0))->GetTooltip().GetText(), olk::CWString(u"Burning"));
    }
    EXPECT_EQ(y, bottom) << "the last icon ends the column";
    EXPECT_TRUE(window.GetEffectContainer(0, 5)->IsHidden());
    window.ShowEffectIcons(0, {five.begin(), five.begin() + 2});
    EXPECT_TRUE(window.GetEffectContainer(0, 2)->IsHidden());
    // With fewer than four icons the step stays a third of the column instead of stretching to
    // fill it: (110 - 10) / 3 gives 33 in integer division, so two icons sit close together near
    // the top.
    EXPECT_EQ(window.GetEffectContainer(0, 1)->GetPosY(), (bottom - top) / 3);
    std::vector<std::pair<int, std::u16string>> many(40, {1, u"x"});
    window.ShowEffectIcons(0, many);   // the first 30 of a longer list
    EXPECT_FALSE(window.GetEffectContainer(0, 29)->IsHidden());
}

TEST_F(TactEquipWindow, TheActivityShowsItsIcon)
{
    // The refresh in SetUp may already have asked for icons, so the record is emptied before the
    // one lookup under test.
    window.asked.clear();
    window.ShowActivity(0, 3);
    EXPECT_EQ(window.GetActivityKind(0), 3);
    CGUIWnd* activity = CGUIWnd::AsWnd(window.GetSoldierPanel(0)->FindChild("Activity"));
    EXPECT_FALSE(activity->IsHidden());
    EXPECT_EQ(window.asked, std::vector<std::string>{"ActionManipulating"});
    // A kind without an icon hides the control, even though the call before had just shown it.
    window.ShowActivity(0, 40);
    EXPECT_TRUE(activity->IsHidden());
}

TEST_F(TactEquipWindow, AStateIconIsTheIconOfThatUnitState)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    // A reference to the shared table, so the window's lookup sees the record added here; the
    // pop_back at the end takes it out again for later tests.
    auto& states = g_GameConfigDB->unitStateTable.Records();
    CUnitStateRecord state;
    state.unitStateKind = 4321;
    state.iconname = "Burning";
    states.push_back(state);
    CGUIWnd* icon = CGUIWnd::AsWnd(window.GetEffectContainer(0, 0)->GetChild(0));
    ASSERT_NE(icon, nullptr);
    window.asked.clear();
    window.SetStateIcon(icon, state.unitStateKind);
    EXPECT_EQ(window.asked, std::vector<std::string>{state.iconname.c_str()});
    states.pop_back();
}

// The window's custom blocks are read however deep they lie: in an entry template of a list box
// inside the ground sheet, and in a soldier panel inside the squad panel.
TEST(TactEquipWindowDefinition, CustomBlocksNestedInTemplatesAndPanelsAreRead)
{
    // The lookups below go by these names, so they must match: "Store", "ListboxPanel" and
    // "DummyItem" on the ground side, "PanelSoldier1" and "PanelPortrait" on the squad side. Each
    // component is closed under its own name.
    const char* text = "WINDOW \"TactEquipWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 300 END_OF_PROPERTIES CONTROLS\n"
                       " EQUIP_PANEL \"SheetEquip\" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 200 END_OF_PROPERTIES CONTROLS\n"
                       "  LISTBOX \"Store\" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 200 VERTICAL END_OF_PROPERTIES CONTROLS\n"
                       "   SCROLLPANEL \"Panel\" PROPERTIES POSX 0 POSY 0 WIDTH 184 HEIGHT 200 END_OF_PROPERTIES CONTROLS\n"
                       "    CONTROL \"ListboxPanel\" PROPERTIES POSX 0 POSY 0 WIDTH 180 HEIGHT 60 END_OF_PROPERTIES CONTROLS\n"
                       "     DUMMY_ITEM_PANEL \"DummyItem\" PROPERTIES POSX 4 POSY 4 WIDTH 104 HEIGHT 52 END_OF_PROPERTIES\n"
                       "     END_OF_GUI_COMPONENT \"DummyItem\"\n"
                       "    END_OF_CONTROLS END_OF_GUI_COMPONENT \"ListboxPanel\"\n"
                       "   END_OF_CONTROLS END_OF_GUI_COMPONENT \"Panel\"\n"
                       "  END_OF_CONTROLS END_OF_GUI_COMPONENT \"Store\"\n"
                       " END_OF_CONTROLS END_OF_GUI_COMPONENT \"SheetEquip\"\n"
                       " CONTAINER_SQUAD_PANEL \"ContainerFacePanel\" PROPERTIES POSX 0 POSY 200 WIDTH 400 HEIGHT 100 "
                       "END_OF_PROPERTIES CONTROLS\n"
                       "  CONTAINER \"PanelSoldier1\" PROPERTIES POSX 0 POSY 0 WIDTH 100 HEIGHT 100 END_OF_PROPERTIES CONTROLS\n"
                       "   TACT_XICHT_PANEL \"PanelPortrait\" PROPERTIES POSX 0 POSY 0 WIDTH 60 HEIGHT 60 END_OF_PROPERTIES\n"
                       "   END_OF_GUI_COMPONENT \"PanelPortrait\"\n"
                       "  END_OF_CONTROLS END_OF_GUI_COMPONENT \"PanelSoldier1\"\n"
                       " END_OF_CONTROLS END_OF_GUI_COMPONENT \"ContainerFacePanel\"\n"
                       "END_OF_CONTROLS END_OF_GUI_COMPONENT \"TactEquipWnd\"\n";
    RecordingWnd window;
    EXPECT_EQ(CGUIWnd::AsWnd(&window), &window);
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    ASSERT_NE(window.GetGroundSheet(), nullptr);
    ASSERT_NE(window.GetSquadPanel(), nullptr);
    auto* list = dynamic_cast<CGUIListBox*>(window.GetGroundSheet()->FindChild("Store"));
    ASSERT_NE(list, nullptr);
    // The block sits in a template, so an entry has to be made from it before the custom panel can
    // be looked for.
    const CGUIControl* entry = list->AddTemplateItem("ListboxPanel", false);
    ASSERT_NE(entry, nullptr);
    const CGUIHierarchyObject* dummy = entry->FindChild("DummyItem");
    ASSERT_NE(dummy, nullptr);
    // Finding the name alone would not do, since a plain control could bear it too; the class
    // shows that the custom block was read as its own type.
    EXPECT_TRUE(dummy->IsClass("CDummyItemPanel"));
    EXPECT_NE(window.GetSquadPanel()->GetFace(0), nullptr);
}

namespace {

// Takes the generated text of the first screen whose window name matches, or an empty string when
// there is none.
std::string Layout()
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == "TactEquipWnd")
            return screengen::WindowText(file, true);
    return "";
}

// The item controls below the control, each with the slot kind of the grid it lies in.
void ItemControls(CGUIHierarchyObject* from, std::vector<std::pair<CGUIWnd*, int>>& out)
{
    for (int i = 0; from && i < from->GetChildCount(); ++i) {
        CGUIHierarchyObject* child = from->GetChild(i);
        CGUIWnd* control = CGUIWnd::AsWnd(child);
        if (control && std::string(control->GetNameText()) == "ControlItem") {
            // An item control lies in a square and the square in its slot, so the slot's name is
            // two parents up. If either is absent the kind is -1.
            const CGUIHierarchyObject* square = control->GetParent();
            const CGUIHierarchyObject* slot = square ? square->GetParent() : nullptr;
            out.emplace_back(control, slot ? CEquipmentManager::FindSlotKind(slot->GetNameText()) : -1);
        }
        ItemControls(child, out);
    }
}

// The window read from its generated definition, over Ada (armed, in heavy armour) on the test floor.
class TactEquipDefinition : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        ground.SetInventory(std::make_unique<CGroundInventory>());
        ground.SetServices(mng.get(), map.get());
        mng->SetGroundInventory(ground.GetInventory());
        mng->GetEquipment().Bind(&ground, mng.get());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can count on
        // a loaded window.
        ASSERT_EQ(window.LoadDefinitionFromString(Layout().c_str()), 0);
        window.RefreshLook();
        ada = &Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0, true);
        // Put on before the window opens the inventory, so the edited copy has an item in the
        // armour slot, which the drag test looks for.
        ada->GetStratUnit()->PlaceItem(table.Make("Heavy armour"), SLOT_ARMOR);
        mng->AssignSquadSlot(0, ada->id);
        mng->SelectSlot(0, false);
        mng->StoreSelectionGroup(0);
        window.SetTactEquipment(&mng->GetEquipment());
        window.Refresh();
    }
    void TearDown() override
    {
        mng->GetEquipment().ResetMembers();
        mng->UnplaceAllUnits();
        mng->SetGroundInventory(nullptr);
        UnitWorld::TearDown();
    }

    CGUIListBox* Store() const { return dynamic_cast<CGUIListBox*>(window.GetGroundSheet()->FindChild("Store")); }
    // The item control of the ground list's entry for the item; null when it is not listed.
    CGUIWnd* Listed(int id) const
    {
        CGUIListBox* list = Store();
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (list->GetItem(i)->GetTag() == id)
                return CGUIWnd::AsWnd(list->GetItem(i)->FindChild("ControlItem"));
        return nullptr;
    }
    // An item put on the ground under Ada, listed by the window's next refresh.
    int OnTheGround(const char* name)
    {
        std::unique_ptr<CItem> item = table.Make(name);
        // The id is read first because DropItem is handed the unique_ptr itself, which may be
        // empty afterwards.
        const int id = item->tagId;
        ground.GetInventory()->DropItem(item, F(5, 5), false);
        return id;
    }
    // The ground entry's control dragged onto a square of the inventory panel, as the player does it.
    CGUIWnd* DragFromGround(int id, int kind, int x, int y)
    {
        CGUIWnd* control = Listed(id);
        EXPECT_NE(control, nullptr) << "not listed: " << id;
        CGUIWnd* square = window.GetTactInventoryPanel()->FindSquare(x, y, kind);
        EXPECT_NE(square, nullptr) << kind;
        if (!control || !square)
            return nullptr;
        window.HandleEvent("ControlItem", 24, control);
        window.StartDrag(control);
        EXPECT_NE(mng->GetEquipment().GetMouseItem(), nullptr);
        // OnDrop is told just the target square; what gets dropped is the item the equipment holds
        // on the mouse since StartDrag.
        window.GetTactInventoryPanel()->OnDrop(square);
        return control;
    }
    // Looks in the soldier's own inventory, which changes once he has carried out his orders.
    // WorkingItem looks in the copy being edited, and the gap between the two is what the tests
    // measure.
    const CItem* RealItem(int kind, int id) const
    {
        CInventory* inventory = ada->GetStratUnit()->GetInventory();
        for (int i = 0; i < inventory->CountItemsInSlot(kind); ++i)
            if (inventory->GetSlotItem(i, kind)->tagId == id)
                return inventory->GetSlotItem(i, kind);
        return nullptr;
    }
    const CItem* WorkingItem(int kind, int id) const
    {
        CInventory* inventory = mng->GetEquipment().GetActiveUnitInventory();
        // There may be no active inventory, for instance outside editing, and the item then counts
        // as not found.
        for (int i = 0; inventory && i < inventory->CountItemsInSlot(kind); ++i)
            if (inventory->GetSlotItem(i, kind)->tagId == id)
                return inventory->GetSlotItem(i, kind);
        return nullptr;
    }

    CGroundMng ground;
    RecordingWnd window;
    CTactUnit* ada = nullptr;
};

}   // namespace

// A magazine dragged from the ground list onto a free square of the backpack or of the belt: the
// soldier's working copy carries it and the list drops it, nothing real moves; Cancel leaves him and
// the ground as they were, OK has him take it up, after which he carries it and the ground lacks it.
TEST_F(TactEquipDefinition, AGroundItemDraggedIntoTheBackpackOrBeltIsTakenUpOnOkOnly)
{
    struct Case
    {
        int kind;
        int x;
        int y;
        bool ok;
    };
    // The cancelled round aims at square 2, 2 because the first round's magazine, taken up on OK,
    // now lies at 3, 2.
    for (const Case c : {Case{SLOT_BACKPACK, 3, 2, true}, Case{SLOT_BELT, 3, 0, true}, Case{SLOT_BACKPACK, 2, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.ok ? " OK" : " Cancel"));
        const int id = OnTheGround("Rifle magazine");
        window.Refresh();
        ASSERT_NE(DragFromGround(id, c.kind, c.x, c.y), nullptr);
        EXPECT_EQ(mng->GetEquipment().GetMouseItem(), nullptr);
        EXPECT_NE(WorkingItem(c.kind, id), nullptr);
        window.FillStoreList();
        EXPECT_EQ(Listed(id), nullptr);
        EXPECT_EQ(RealItem(c.kind, id), nullptr);
        EXPECT_NE(ground.GetInventory()->FindItem(id), nullptr);
        window.posted.clear();
        if (c.ok)
            window.OnOk(nullptr);
        else
            window.OnCancel(nullptr);
        EXPECT_EQ(window.posted, std::vector<int>{CTactEquipWnd::APP_LEAVE});
        // Time for him to carry out the plan. The cancelled round waits just as long, which shows
        // that nothing moves later either.
        Ticks(300);
        mng->ClearPendingOrders();   // as the mission's next step does
        // Both checks compare with c.ok, so the magazine must be in exactly one place: with the
        // soldier after OK, on the ground after Cancel.
        EXPECT_EQ(RealItem(c.kind, id) != nullptr, c.ok);
        EXPECT_EQ(ground.GetInventory()->FindItem(id) == nullptr, c.ok);
    }
}

// A ground item dropped on the armour's squares goes back to the ground list: in a mission only the
// hands, the belt and the backpack take moves.
TEST_F(TactEquipDefinition, AGroundItemDroppedOnTheArmourGoesBackToTheGround)
{
    const int id = OnTheGround("Rifle magazine");
    window.Refresh();
    ASSERT_NE(DragFromGround(id, SLOT_ARMOR, 0, 0), nullptr);
    EXPECT_EQ(mng->GetEquipment().GetMouseItem(), nullptr);
    EXPECT_EQ(WorkingItem(SLOT_ARMOR, id), nullptr);
    // The active ground is the edited copy, so this shows the item was put back there and not lost
    // between mouse and slot.
    EXPECT_NE(mng->GetEquipment().GetActiveGround()->FindItem(id), nullptr);
    EXPECT_NE(Listed(id), nullptr);
}

// The soldier panel's health bar shows the soldier's hit points and damage layers against his
// maximum.
TEST_F(TactEquipDefinition, TheHealthBarShowsTheSoldiersHealth)
{
    CUnitHealth& health = ada->GetStratUnit()->GetCharacter()->health;
    health.AddDamage(10, 5, 0);
    window.Refresh();
    auto* bar = dynamic_cast<CGUIStackedBar*>(window.GetSoldierPanel(0)->FindChild("Healthbar"));
    ASSERT_NE(bar, nullptr);
    // Fatal, because the loop below indexes four segments; the maximum is checked likewise because
    // it is a divisor.
    ASSERT_EQ(bar->GetSegmentCount(), 4);
    const float maximum = float(health.GetMaxHitPoints());
    ASSERT_GT(maximum, 0.0f);
    // The segments run from the remaining hit points through damage layers 3, 2 and 1, in that
    // order.
    const float expected[4] = {float(health.GetHitPoints()), float(health.GetDamageLayer(3)),
                               float(health.GetDamageLayer(2)), float(health.GetDamageLayer(1))};
    EXPECT_LT(expected[0], maximum);
    // A share is a percentage of the maximum: 60 points out of 80 would have to give 75. The
    // tolerance absorbs float rounding.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(bar->GetSegment(k).share, 100.0f * expected[k] / maximum, 0.01f) << k;
}

TEST_F(TactEquipDefinition, ThePanelsAreTheMissionsAndOnlyHandsBeltAndBackpackItemsDrag)
{
    ASSERT_NE(window.GetTactInventoryPanel(), nullptr);
    ASSERT_NE(window.GetGroundSheet(), nullptr);
    ASSERT_NE(window.GetSquadPanel(), nullptr);
    EXPECT_NE(window.GetSquadPanel()->GetFace(0), nullptr) << "the portraits are tactical faces";
    EXPECT_FALSE(window.GetSoldierPanel(0)->IsHidden());
    EXPECT_TRUE(window.GetSoldierPanel(1)->IsHidden()) << "no soldier in the second slot";
    std::vector<std::pair<CGUIWnd*, int>> controls;
    ItemControls(window.GetTactInventoryPanel(), controls);
    std::vector<int> kinds;
    for (const auto& [control, kind] : controls) {
        kinds.push_back(kind);
        // The range test leans on the order of the slot constants, with hands, belt and backpack
        // lying between SLOT_LEFT_HAND and SLOT_BACKPACK.
        EXPECT_EQ(control->IsDragEnabled(), kind >= SLOT_LEFT_HAND && kind <= SLOT_BACKPACK) << kind;
    }
    // Without these two the loop above could pass on an empty list. They demand at least one
    // control that drags and one that does not.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), int(SLOT_RIGHT_HAND)), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), int(SLOT_ARMOR)), kinds.end());
}

TEST_F(TactEquipDefinition, AnItemDroppedOnTheGroundSheetLandsOnTheGroundAndIsListed)
{
    CTactEquipment& equipment = mng->GetEquipment();
    CGUIListBox* list = dynamic_cast<CGUIListBox*>(window.GetGroundSheet()->FindChild("Store"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    const CItem* grenade = nullptr;
    for (int i = 0; i < equipment.GetActiveUnitInventory()->CountItemsInSlot(SLOT_BACKPACK); ++i)
        if (equipment.GetActiveUnitInventory()->GetSlotItem(i, SLOT_BACKPACK)->IsThrown())
            grenade = equipment.GetActiveUnitInventory()->GetSlotItem(i, SLOT_BACKPACK);
    ASSERT_NE(grenade, nullptr);
    // Kept as a number because the item pointer need not stay good once the item is picked up and
    // moved.
    const int id = grenade->tagId;
    equipment.PickUp(id, SLOT_BACKPACK);
    ASSERT_NE(equipment.GetMouseItem(), nullptr);
    // Stands in for the control under the mouse; the item that moves is the one the equipment
    // holds.
    auto* dragged = new CGUIControl(&window);
    dragged->SetName("ControlItem");
    window.AddChild(dragged, true);
    // The flag swallows a single drop: the first call returns 0 and leaves the item on the mouse,
    // the second puts it on the ground.
    window.GetGroundSheet()->SetSkipNextDrop(true);
    EXPECT_EQ(window.GetGroundSheet()->OnDropOnPanel(dragged), 0);
    EXPECT_NE(equipment.GetMouseItem(), nullptr) << "a drop handled already moves nothing";
    EXPECT_EQ(window.GetGroundSheet()->OnDropOnPanel(dragged), 0);
    EXPECT_EQ(equipment.GetMouseItem(), nullptr);
    // The list is not refilled by hand here, so the drop itself must have added the entry.
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItem(0)->GetTag(), id);
    EXPECT_NE(equipment.GetActiveGround()->FindItem(id), nullptr);
}
