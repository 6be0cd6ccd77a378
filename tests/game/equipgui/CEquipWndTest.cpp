// The equipment window's own parts: the buttons of each mode and the commands they post, the keys,
// the Start button against the squad, the sort tabs filtering the store, the count labels of store
// entries, the load displays of the spaceship and the names of grid squares.
#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CEquipPanel.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CBarracks.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace itemtest;

namespace {

// Stands in for the real window by overriding two virtual calls: leave codes are collected in
// posted in the order they come, and the phase is whatever the test last wrote to myrmecol.
// Nothing empties posted by itself, so a test that checks several steps clears it between them.
class RecordingWnd : public CEquipWnd
{
public:
    RecordingWnd() : CEquipWnd(nullptr) {}
    void PostLeave(int code) override { posted.push_back(code); }
    bool IsMyrmecolPhase() override { return myrmecol; }
    std::vector<int> posted;
    bool myrmecol = false;
};

// Hands the control back so that a caller can hang children on it or cast it to the type it passed
// in. Without a control it makes a plain CGUIControl, which is enough where only the name, caption
// or visibility counts.
CGUIWnd* Add(CGUIWnd* parent, const char* name, CGUIWnd* control = nullptr)
{
    if (!control)
        control = new CGUIControl(parent);
    control->SetName(name);
    parent->AddChild(control, false);
    return control;
}

// A null control gives "(missing)", so a wrong name fails as a readable text mismatch instead of a
// crash.
std::string TextOf(const CGUIWnd* control)
{
    return control ? Narrow(control->GetCaption().GetText()) : "(missing)";
}

// The window is declared last and so destroyed first, while the store, barracks and manager it was
// given still exist. Keep that order when adding members.
class EquipWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a table that did not load.
        ASSERT_EQ(table.loadResult, 0);
        for (const char* name : {"ButtonGlossary", "ButtonReturn", "ButtonReturnToBriefing", "ButtonStart",
                                 "ButtonToManufacture", "ButtonLoadItem", "ButtonLoadMan", "ButtonCompose",
                                 "ButtonDecompose", "ButtonCancelCompose", "ButtonChangeNick"})
            Add(&window, name);
        CGUIWnd* sheet = Add(&window, "SheetEquip", new CEquipPanel(&window));
        for (const char* tab : {"TabFirearms", "TabEnergy", "TabExplosives", "TabOtherWeapons"})
            Add(sheet, tab, new CGUICheckBox(sheet));
        CGUIWnd* grid = Add(&window, "RightHand");
        for (const char* square : {"Square00", "Square01", "Square1x", "Squares9"})
            Add(grid, square);
        // The visibility of this button stands for a composition in progress, so the tests start
        // with it hidden.
        window.FindButton("ButtonCancelCompose")->Hide();
        // The manager gets its store and barracks before the window gets the manager, and all
        // controls are in the tree before BindControls runs.
        equipment.store = &store;
        equipment.barracks = &barracks;
        window.BindControls();
        window.SetEquipment(&equipment);
        window.RefreshLook();   // the window takes events from now on
    }

    // A missing button counts as not shown, so an expected false cannot tell a hidden button from
    // a misspelt name.
    bool Shown(const char* name) { return window.FindButton(name) && !window.FindButton(name)->IsHidden(); }

    EquipmentFixture table;
    CStore store;
    CBarracks barracks;
    CEquipmentManager equipment;
    RecordingWnd window;
};

TEST_F(EquipWindow, EachModeShowsItsButtonsAndPostsItsCommands)
{
    // The phase, not the mode, decides between the store and the shipped counts; loading the ship
    // counts both.
    struct Case { int mode; bool myrmecol; bool ret, toBriefing, start, manufacture; int countKind; std::vector<int> posted; };
    // The posted codes follow the order of the button loop below. Hidden buttons get the event
    // too, so a list can be longer than the row of visible buttons: mode 2 shows only Start of the
    // four checked, yet four codes are posted.
    const Case cases[] = {
        {0, false, true, false, false, true, 1, {48, 47, 50}},
        {1, false, false, true, true, false, 1, {58, 47, 60, 57, 50}},
        {2, false, false, false, true, false, 1, {127, 47, 125, 50}},
        {3, false, true, false, false, false, 3, {48, 119, 50}},
        {0, true, true, false, false, false, 2, {48, 47, 50}},
        {2, true, false, false, true, false, 2, {127, 47, 125, 50}},
        {3, true, true, false, false, false, 3, {48, 119, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.myrmecol ? " Myrmecol phase" : ""));
        window.myrmecol = c.myrmecol;
        window.SetMode(c.mode);
        EXPECT_EQ(Shown("ButtonReturn"), c.ret);
        EXPECT_EQ(Shown("ButtonReturnToBriefing"), c.toBriefing);
        EXPECT_EQ(Shown("ButtonStart"), c.start);
        EXPECT_EQ(Shown("ButtonToManufacture"), c.manufacture);
        // The window, the store and the barracks each hold this value, and SetMode has to bring
        // all three into line. Mode 0 gives 1 outside the Myrmecol phase and 2 within it, mode 3
        // gives 3 in both.
        EXPECT_EQ(window.GetCountKind(), c.countKind);
        EXPECT_EQ(store.countKind, c.countKind);
        EXPECT_EQ(barracks.viewFilter, c.countKind);
        // Without this the codes of the row before would still be in front of this row's.
        window.posted.clear();
        for (const char* button : {"ButtonGlossary", "ButtonReturn", "ButtonReturnToBriefing", "ButtonStart",
                                   "ButtonToManufacture", "ButtonChangeNick"})
            window.HandleEvent(button, 5, window.FindButton(button));
        EXPECT_EQ(window.posted, c.posted);
        // Backspace is the manufacture button's in every mode, shown or not.
        window.posted.clear();
        EXPECT_EQ(window.OnKeyDown(CEquipWnd::KEY_BACKSPACE, 0, 0), 0);
        EXPECT_EQ(window.posted, std::vector<int>{50});
    }
    // The last row left the phase on, so it is reset before the mode is set again.
    window.myrmecol = false;
    window.SetMode(3);
    EXPECT_TRUE(Shown("ButtonLoadItem"));
    EXPECT_FALSE(Shown("ButtonCompose"));
}

// The key returns 0 and posts nothing while the cancel button is visible; once it is hidden, the
// same key posts 47.
TEST_F(EquipWindow, EscapeDuringACompositionStaysAndOtherwiseLeaves)
{
    window.SetMode(0);
    window.FindButton("ButtonCancelCompose")->Show();
    EXPECT_EQ(window.OnKeyDown(CEquipWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_TRUE(window.posted.empty());
    window.FindButton("ButtonCancelCompose")->Hide();
    window.OnKeyDown(CEquipWnd::KEY_ESCAPE, 0, 0);
    EXPECT_EQ(window.posted, std::vector<int>{47});
}

// The squad limit is 7 in each row. Seven of seven blocks Start only when the mission is special,
// six of seven leaves room even then, and an empty squad blocks it in both modes tried.
TEST_F(EquipWindow, StartWaitsForASquadAndForRoomInACaptureOrRescue)
{
    struct Case { int mode; int members; bool special; bool enabled; const char* tooltip; };
    const Case cases[] = {
        {1, 0, false, false, "ID_TOOLTIP_EMPTY_SQUAD"}, {1, 3, false, true, ""},
        {1, 7, false, true, ""},                        {1, 7, true, false, "ID_TOOLTIP_SQUAD_FULL"},
        {2, 0, false, false, "ID_TOOLTIP_EMPTY_SQUAD"}, {1, 6, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.members) + (c.special ? " special" : ""));
        window.SetMode(c.mode);
        window.SetSpecialMission(c.special);
        window.SetSquadCounts(c.members, 7);
        // The button is checked only after OnUpdate, once mode, mission kind and counts are all
        // set.
        window.OnUpdate();
        const CGUIWnd* start = window.FindButton("ButtonStart");
        EXPECT_EQ(!start->IsDisabled(), c.enabled);
        // An enabled button must have an empty tooltip key, so a reason left over from an earlier
        // row fails here.
        EXPECT_EQ(start->GetTooltip().GetKey(), olk::CAString(c.tooltip));
    }
}

TEST_F(EquipWindow, WithEverySortTabUncheckedTheStoreListsNothing)
{
    store.AddItemFromRecord(&table.Row("Assault rifle"), 2);
    store.AddItemFromRecord(&table.Row("Rifle magazine"), 40);
    store.countKind = 1;
    window.ApplyCategoryFilter(true);
    // The first pass has to list something; otherwise an empty list after unchecking would say
    // nothing about the tabs.
    const size_t checkedCount = store.visible.size();
    EXPECT_GE(checkedCount, 1u);
    for (const char* tab : {"TabFirearms", "TabEnergy", "TabExplosives", "TabOtherWeapons"})
        CGUICheckBox::AsCheckBox(window.FindChild(tab))->SetChecked(false, false);
    window.ApplyCategoryFilter(true);
    // Only ammunition stays visible, and the store list never shows ammunition.
    for (int index : store.visible)
        EXPECT_TRUE(store.items[size_t(index)]->IsAmmo());
}

// In mode 3 the label reads shipped/count, so 5 shipped and 0 in store gives "5/0"; in mode 0 it
// is the store count alone. The checked look must also go away again once the count rises from 0
// to 2.
TEST_F(EquipWindow, StoreEntryLabelsCountByKindAndClipsRoundUp)
{
    const int rifleId = store.AddItemFromRecord(&table.Row("Assault rifle"), 0);
    int index = 0;
    CStoreItem* rifle = store.FindById(rifleId, index);
    ASSERT_NE(rifle, nullptr);
    rifle->count = 0;
    rifle->shipped = 5;
    CGUIControl entry(nullptr);
    CGUIWnd* info = Add(&entry, "LabelInfo");
    CGUIWnd* control = Add(&entry, "ControlItem");
    window.SetMode(3);
    window.UpdateItemLabels(&entry, rifle);
    EXPECT_EQ(TextOf(info), "5/0");
    EXPECT_TRUE(control->IsCheckedLook());   // only on the ship
    rifle->count = 2;
    window.UpdateItemLabels(&entry, rifle);
    EXPECT_EQ(TextOf(info), "5/2");
    EXPECT_FALSE(control->IsCheckedLook());
    window.SetMode(0);
    window.UpdateItemLabels(&entry, rifle);
    EXPECT_EQ(TextOf(info), "2");

    // As a one-piece clip the count is in rounds and the label in clips: 45 rounds at 20 a clip
    // are 2.25, shown as 3. With a quantity of 0 there is nothing to divide by.
    Equipment& clipRecord = table.Row("Rifle magazine");
    clipRecord.ammo->onePiece = true;
    clipRecord.ammo->quantity = 20;
    const int clipId = store.AddItemFromRecord(&clipRecord, 0);
    CStoreItem* clips = store.FindById(clipId, index);
    ASSERT_NE(clips, nullptr);
    clips->count = 45;
    window.UpdateItemLabels(&entry, clips);
    EXPECT_EQ(TextOf(info), "3");
    // A clip of no rounds shows the raw count.
    clipRecord.ammo->quantity = 0;
    window.UpdateItemLabels(&entry, clips);
    EXPECT_EQ(TextOf(info), "45");
}

// An entry whose item control was dragged into a soldier's grid gets a new one from its placeholder,
// which it hid when it first had one: the new control is shown.
TEST_F(EquipWindow, AStoreEntryGetsAShownItemControlAgainAfterItsOwnWasDraggedAway)
{
    CGUIControl entry(nullptr);
    CGUIWnd* dummy = Add(&entry, "DummyItem", new CDummyItemPanel(&entry));
    CGUIControl* first = window.CreateItemControl(&entry, nullptr, true);
    ASSERT_NE(first, nullptr);
    // Puts the entry in the state it has after its first item control was made, with the
    // placeholder hidden. The control made next must not take over that hidden state.
    dummy->Hide();
    // Detached before it is deleted, so the entry keeps no pointer to a freed control and the name
    // ControlItem is free for the next one.
    entry.RemoveChild(first);
    delete first;
    CGUIControl* again = window.CreateItemControl(&entry, nullptr, true);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetNameText(), "ControlItem");
    EXPECT_FALSE(again->IsHidden());
    EXPECT_EQ(entry.FindDirectChild("ControlItem"), again);
}

// Only the bar is capped, the label is not: 150 of 100 gives a bar of 100 and "150%", while 30 of
// 120 gives 25 for both. A capacity of 0 gives 100 and "999%" whatever the load, so nothing is
// divided by zero.
TEST(EquipWindowLoad, TheCargoBarsCapAtAHundredAndAnEmptyHoldReads999)
{
    struct Case { int load, capacity, bar; const char* label; };
    const Case cases[] = {{0, 0, 100, "999%"}, {150, 100, 100, "150%"}, {30, 120, 25, "25%"}, {5, 0, 100, "999%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CGUIControl display(nullptr);
        auto* progress = static_cast<CGUIProgressBar*>(Add(&display, "Progress", new CGUIProgressBar(&display)));
        CGUIWnd* score = Add(&display, "LabelScore");
        CEquipWnd::ShowLoad(&display, c.load, c.capacity);
        EXPECT_EQ(progress->GetPercent(), c.bar);
        EXPECT_EQ(TextOf(score), c.label);
    }
    // A null display must be accepted; returning at all is the check.
    CEquipWnd::ShowLoad(nullptr, 1, 1);
}

// Of the four children added to RightHand only Square00 and Square01 count. The name must be
// "Square" in that exact case plus two digits, so a letter, a third digit or a null pointer is
// refused.
TEST_F(EquipWindow, GridSquaresAreSquarePlusRowAndColumn)
{
    ASSERT_EQ(window.GetGridSquares().size(), 2u);
    EXPECT_STREQ(window.GetGridSquares()[0]->GetNameText(), "Square00");
    for (const char* name : {"Square1x", "Squares9", "Square123", "Square", "square00"})
        EXPECT_FALSE(CEquipWnd::IsGridSquareName(name)) << name;
    EXPECT_FALSE(CEquipWnd::IsGridSquareName(nullptr));
}

}   // namespace
