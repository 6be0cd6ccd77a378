// The base management window on a desktop that is never created, read from the tests' definition,
// with a strategic game whose globe holds a small base world: pages and their refreshes, the
// commands it posts, the overview's rows, figures and sorting, and building on a base.

#include "game/globe/geosphere/GeoTrack.h"
#include "game/strat/economy/CResearch.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/GlobeWindowFixture.h"
#include "tests/game/stratgui/ManagementTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using minibases::BARRACKS;
using minibases::FACTORY;
using minibases::LABORATORY;
using minibases::LIBRARY;
using minibases::OBSERVATORY;

// Drives the window through the same calls the toolkit and the application make, and reads the
// results from its controls, the recorded commands and dialogs, and the world's data. The window
// is a raw pointer deleted in TearDown, before the members it refers to are destroyed.
class ManagementWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is made, so that the services can already hand out the
        // configuration when the window asks.
        services.config = &config;
        window = new CBaseManagementWnd(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(mgmttest::Definition().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window);
    }
    void TearDown() override
    {
        // The manager was given the window in SetUp and must let go of it before the delete, or it
        // would be left with a dangling pointer.
        desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    // As the game application opens the window on a page.
    void Open(int page)
    {
        // The game is given first because the refresh and the page read from it. Tests call Open a
        // second time to stand for reopening, which makes the pages refresh again; SelectSheet
        // alone does not.
        window->SetStratGame(world.game.get());
        window->Show();
        window->Refresh();
        window->SelectSheet(page);
    }
    CGUIWnd* Control(const char* name) const { return CGUIWnd::AsWnd(window->FindChild(name)); }
    std::u16string TextOf(CGUIWnd* control) const
    {
        // A missing control yields a text that no expectation matches, so the test fails with a
        // readable message instead of a crash.
        return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
    }
    std::u16string TextOf(const char* name) const { return TextOf(Control(name)); }
    CGUIListBox* List(const char* name) const { return window->FindChildOfClass<CGUIListBox>(name, "CGUIListBox"); }
    const char* ActivePage() const
    {
        CGUIControl* page = window->MainSheet()->GetActiveSheet();
        return page ? page->GetNameText() : "";
    }
    void Key(int key, int flags = 0) { window->OnKeyDown(key, 0, flags); }
    // The control sends its event to the window as the toolkit does.
    void Send(const char* name, int event) { window->HandleEvent(name, event, Control(name)); }
    void SelectInList(const char* list, int index) { List(list)->SelectItem(index, true); }
    // The player's house-type page: 0 Factories, 1 Labs, 2 Defense, 3 Knowledge.
    void HouseTypePage(int page)
    {
        // Goes through the tab list, as a click would, so the window's own handling of the change
        // runs.
        window->FindChildOfClass<CGUITabSheet>("TabsheetHouseTypes", "CGUITabSheet")->GetTabList()->SetItemChecked(page, true);
    }
    // The building type's row in its house-type list.
    int TypeRow(const char* list, int type)
    {
        for (int i = 0; i < List(list)->GetItemCount(); ++i)
            if (List(list)->GetItem(i)->GetTag() == type)
                return i;
        // Also the expected answer for a type that is not offered, as in the research test. A test
        // that goes on to select the row needs the type to be in the list.
        return -1;
    }

    strattest::TestServices services;
    ConfigFile config;
    globewnd::RecordingDesktop desktop;
    mgmttest::BaseWorld world;
    CBaseManagementWnd* window = nullptr;
};

TEST_F(ManagementWindow, ReadsEveryBoundControlAndTheLargeBaseView)
{
    EXPECT_STREQ(window->GetClassName(), "CBaseManagementWnd");
    EXPECT_TRUE(window->IsDerivedFrom("CGUIWnd"));
    CBaseViewPanel* panel = window->GetBaseViewPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsSmall());
    EXPECT_EQ(panel->GetParent(), window->FindSheetControl("SheetBaseManagement"));
    EXPECT_STREQ(panel->GetNameText(), "VisWndBase");
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(ManagementWindow, APageIsRefreshedOnceUntilReopened)
{
    world.AddBase(0);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    EXPECT_STREQ(ActivePage(), "SheetResearch");
    // A page's refresh writes its filters to its check boxes.
    auto* finished = CGUICheckBox::AsCheckBox(Control("ResCheckboxFinished"));
    auto* stored = CGUICheckBox::AsCheckBox(Control("ProdCheckboxStored"));
    ASSERT_TRUE(finished && stored);
    EXPECT_TRUE(finished->IsChecked());
    EXPECT_FALSE(stored->IsChecked());
    // The box is changed without changing the filter behind it. If the page were refreshed again,
    // the refresh would write the mark back, so an unchecked box proves that none took place.
    finished->SetChecked(false, false);
    window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
    Key(CBaseManagementWnd::KEY_TAB);   // pages 1, 2, 3 through the tabs
    Key(CBaseManagementWnd::KEY_TAB);
    Key(CBaseManagementWnd::KEY_TAB);
    EXPECT_STREQ(ActivePage(), "SheetResearch");
    EXPECT_FALSE(finished->IsChecked());
    // Tabbing passed through the production page, whose first refresh set this box; before that it
    // was unchecked.
    EXPECT_TRUE(stored->IsChecked());
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    EXPECT_TRUE(finished->IsChecked());
}

TEST_F(ManagementWindow, ReturnAndGlossaryPostByTheOpeningPage)
{
    Open(CBaseManagementWnd::PAGE_DIPLOMACY);
    // Diplomacy is the last page, so Tab goes round to the first. The active page now differs from
    // the one the window was opened on.
    Key(CBaseManagementWnd::KEY_TAB);
    EXPECT_STREQ(ActivePage(), "SheetBases");
    Key(CBaseManagementWnd::KEY_ESCAPE);
    // The command follows the opening page: the overview is active, yet Escape posts 41 and F1
    // posts 42, while F1 after opening on the overview posts 26.
    EXPECT_EQ(desktop.posted, std::vector<int>{41});
    EXPECT_TRUE(window->IsHidden());
    Open(CBaseManagementWnd::PAGE_DIPLOMACY);
    Key(CBaseManagementWnd::KEY_TAB);
    Key(CBaseManagementWnd::KEY_F1);
    EXPECT_EQ(desktop.posted.back(), 42);
    Open(CBaseManagementWnd::PAGE_BASES);
    Key(CBaseManagementWnd::KEY_F1);
    EXPECT_EQ(desktop.posted.back(), 26);

    // Shift+Tab on the first page goes round to the last.
    Open(CBaseManagementWnd::PAGE_BASES);
    Key(CBaseManagementWnd::KEY_TAB, CBaseManagementWnd::FLAG_SHIFT);
    EXPECT_STREQ(ActivePage(), "SheetDiplomacy");

    // A page index outside the five selects nothing and posts nothing.
    desktop.posted.clear();
    Open(7);
    Key(CBaseManagementWnd::KEY_ESCAPE);
    Key(CBaseManagementWnd::KEY_F1);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(ManagementWindow, WithoutPlayerBasesTheOverviewIsEmpty)
{
    Open(CBaseManagementWnd::PAGE_BASES);
    EXPECT_EQ(List("ListboxBasesB")->GetItemCount(), 0);
    EXPECT_EQ(TextOf("Bases"), u"0");
    // There are no buildings to take a share of, and the figure has to come out as zero all the
    // same.
    EXPECT_EQ(TextOf("Idling"), u"0%");
    EXPECT_EQ(TextOf("Disruption"), u"0%");
}

TEST_F(ManagementWindow, TrackUpkeepTableAroundTheBuiltTracks)
{
    const struct
    {
        // The upkeep does not grow in proportion to the tracks: one costs 9 human, but ten cost
        // 123 and not 90.
        int tracks, human, cyber, psionic;
    } cases[] = {{0, 0, 0, 0}, {1, 9, 6, 5}, {10, 123, 92, 81}};
    for (const auto& c : cases) {
        int upkeep[3];
        CBaseManagementWnd::TrackUpkeep(c.tracks, upkeep);
        EXPECT_EQ(upkeep[0], c.human) << c.tracks;
        EXPECT_EQ(upkeep[1], c.cyber) << c.tracks;
        EXPECT_EQ(upkeep[2], c.psionic) << c.tracks;
    }
    GeoTrack track;
    track.trackState = TRACK_WORKING;
    world.globe->geoGameStruct.geoTracksList.push_back(track);
    Open(CBaseManagementWnd::PAGE_BASES);
    CGUIWnd* panel = Control("PanelUpkeep");
    // The cell names repeat in each row, so the row is found first and the cell is searched for
    // within it.
    auto cell = [&](const char* row, const char* name) { return TextOf(CGUIWnd::AsWnd(panel->FindDirectChild(row)->FindChild(name))); };
    // The rows are offsets from the number of built tracks. With one track, "Item-2" would stand
    // for -1 tracks and is hidden, "Item-1" shows 0, "Item" 1 and "Item+2" 3.
    EXPECT_TRUE(CGUIWnd::AsWnd(panel->FindDirectChild("Item-2"))->IsHidden());
    EXPECT_EQ(cell("Item-1", "TrackQuant"), u"0");
    EXPECT_EQ(cell("Item-1", "TrackUpkeepHuman"), u"0");
    EXPECT_EQ(cell("Item", "TrackQuant"), u"1");
    EXPECT_EQ(cell("Item", "TrackUpkeepHuman"), u"9");
    EXPECT_EQ(cell("Item", "TrackUpkeepCyber"), u"6");
    EXPECT_EQ(cell("Item", "TrackUpkeepPsionic"), u"5");
    EXPECT_EQ(cell("Item+2", "TrackQuant"), u"3");
}

TEST_F(ManagementWindow, OverviewRowsShowStateProgressAndTime)
{
    CBase& base = world.AddBase(0);
    world.Build(base, 0, FACTORY, true);          // idle: an empty queue
    world.Build(base, 1, LABORATORY, false);      // under construction
    // The area has to be connected for the "Connected" figure to be 1 below.
    world.globe->geoGameStruct.geoAreasList[0].conectivityMark = true;
    Open(CBaseManagementWnd::PAGE_BASES);
    CGUIListBox* list = List("ListboxBasesB");
    ASSERT_EQ(list->GetItemCount(), 2);
    const auto& infos = window->GetBuildingInfos();
    for (int row = 0; row < 2; ++row) {
        CGUIControl* item = list->GetItem(row);
        // The infos are in the same order as the list rows, so one index serves both. The branch
        // goes by type, so the test does not depend on how the two rows are sorted.
        const SBuildingInfo& info = infos[size_t(row)];
        EXPECT_EQ(item->GetTag(), 0);   // the building's area
        CGUIWnd* status = CGUIWnd::AsWnd(item->FindChild("LabelBuildingStatus"));
        auto* bar = dynamic_cast<CGUIProgressBar*>(item->FindChild("Progress"));
        ASSERT_TRUE(status && bar);
        if (info.type == FACTORY) {
            EXPECT_EQ(info.state, SBuildingInfo::IDLE);
            EXPECT_EQ(TextOf(status), u"ID_STATUS_IDLE");
            EXPECT_EQ(std::u16string(status->GetTooltip().GetText().c_str()), u"ID_TIP_BuildingIdle");
            EXPECT_TRUE(bar->IsHidden());
            EXPECT_EQ(TextOf(CGUIWnd::AsWnd(item->FindChild("LabelProgress"))), u"");
        } else {
            EXPECT_EQ(info.state, SBuildingInfo::IN_CONSTRUCTION);
            EXPECT_EQ(TextOf(status), u"ID_STATUS_CONSTRUCT");
            EXPECT_EQ(std::u16string(status->GetTooltip().GetText().c_str()), u"ID_TIP_BuildingInConstruction");
        }
    }
    EXPECT_EQ(TextOf("Bases"), u"1");
    EXPECT_EQ(TextOf("Connected"), u"1");
    EXPECT_EQ(TextOf("Territories"), u"2");
    EXPECT_EQ(TextOf("Buildings"), u"2");
    EXPECT_EQ(TextOf("Construction"), u"1");
    // The share is taken of the finished buildings: the factory is the one finished building and
    // it is idle, hence 100%. Counting the laboratory under construction would give 50%.
    EXPECT_EQ(TextOf("Idling"), u"100%");
}

TEST_F(ManagementWindow, SortingByStateThenBaseNameAndByKind)
{
    CBase& first = world.AddBase(0);
    CBase& second = world.AddBase(1);
    world.Build(first, 0, LABORATORY, false);   // state 1
    world.Build(first, 1, FACTORY, true);       // state 2
    world.Build(second, 0, LIBRARY, false);     // state 1 in the other base
    Open(CBaseManagementWnd::PAGE_BASES);
    auto* radio = window->FindChildOfClass<CGUIRadioButton>("RadiobuttonSortBases", "CGUIRadioButton");
    // The radio index is not the sort mode: index 3 is mode 3, but index 1 is mode 2 and index 2
    // is mode 1.
    radio->SetItemChecked(3, true);
    EXPECT_EQ(window->GetSortMode(), 3);
    // A reference, not a copy: the later sorts reorder this same container, and the checks below
    // see the new order without fetching it again.
    const auto& infos = window->GetBuildingInfos();
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].state, 1);
    EXPECT_EQ(infos[0].base, 0);   // "AreaA" before "AreaB"
    EXPECT_EQ(infos[1].state, 1);
    EXPECT_EQ(infos[1].base, 1);
    EXPECT_EQ(infos[2].state, 2);
    // Radio index 1 is the house type: factory 1, laboratory 2, knowledge 3.
    radio->SetItemChecked(1, true);
    EXPECT_EQ(window->GetSortMode(), 2);
    EXPECT_EQ(infos[0].type, FACTORY);
    EXPECT_EQ(infos[1].type, LABORATORY);
    EXPECT_EQ(infos[2].type, LIBRARY);
    radio->SetItemChecked(2, true);
    EXPECT_EQ(window->GetSortMode(), 1);
    EXPECT_EQ(infos[0].type, FACTORY);   // "Factory" < "Laboratory" < "Library"
}

TEST_F(ManagementWindow, TwoBuildingsOfOneTypeKeepTheirOrderAcrossRefreshes)
{
    CBase& base = world.AddBase(0);
    // Built in slot 2 before slot 0, so the expected order comes from the slots and not from the
    // order of building.
    world.Build(base, 2, FACTORY, true);
    world.Build(base, 0, FACTORY, true);
    Open(CBaseManagementWnd::PAGE_BASES);
    // The two rows are equal in type, state and base. Repeating the refresh catches an order that
    // flips between equal rows.
    for (int pass = 0; pass < 3; ++pass) {
        window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
        const auto& infos = window->GetBuildingInfos();
        ASSERT_EQ(infos.size(), 2u);
        EXPECT_EQ(infos[0].slot, 0);
        EXPECT_EQ(infos[1].slot, 2);
    }
}

TEST_F(ManagementWindow, ToBaseOpensTheRowsBase)
{
    world.AddBase(0);
    CBase& other = world.AddBase(1);
    // Base 0 has no building, so row 0 belongs to base 1. A row index taken for a base index would
    // open the wrong base.
    world.Build(other, 1, FACTORY, true);
    Open(CBaseManagementWnd::PAGE_BASES);
    SelectInList("ListboxBasesB", 0);
    Send("ButtonToBaseB", CBaseManagementWnd::EV_CLICKED);
    EXPECT_STREQ(ActivePage(), "SheetBaseManagement");
    EXPECT_EQ(world.globe->GetSelectedBase(), 1);
    EXPECT_EQ(List("ListboxBases")->GetSelectedItem()->GetTag(), 1);
}

TEST_F(ManagementWindow, ChoosingATypeWithAnOccupiedSlotPicked)
{
    CBase& base = world.AddBase(0);
    world.Build(base, 0, FACTORY, true);
    // The base is selected before the page is opened, because the page shows the globe's selected
    // base.
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    // The occupied slot picked through the building list.
    SelectInList("ListboxBuildings", 0);
    EXPECT_TRUE(window->GetSlotSelection().buildingSelected);
    EXPECT_EQ(base.selectedSlot, 0);
    EXPECT_FALSE(Control("ButtonDemolish")->IsHidden());
    HouseTypePage(0);
    SelectInList("Factories", TypeRow("Factories", FACTORY));
    // The occupied slot loses its mark; Build is shown but not usable.
    EXPECT_TRUE(window->GetSlotSelection().typeChoice);
    EXPECT_FALSE(base.GetSlot(0)->selected);
    EXPECT_FALSE(Control("ButtonBuild")->IsHidden());
    EXPECT_TRUE(Control("ButtonBuild")->IsDisabled());
    EXPECT_TRUE(Control("ButtonDemolish")->IsHidden());
    // Picking an empty slot (as the base view does) makes it usable.
    window->SetSlotState(window->SelectSlot(2), 2);
    window->UpdateBuildControls(true);
    EXPECT_TRUE(window->IsControlUsable("ButtonBuild"));
    EXPECT_EQ(base.selectedSlot, 2);
}

TEST_F(ManagementWindow, WithoutAPickedSlotATypePicksTheFirstEmptySlot)
{
    CBase& base = world.AddBase(0);
    world.Build(base, 0, FACTORY, true);
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    // -1 means that no slot is picked. It is set after Open so that a slot picked while opening
    // does not count.
    base.selectedSlot = -1;
    HouseTypePage(0);
    SelectInList("Factories", TypeRow("Factories", FACTORY));
    // Slot 0 is occupied, so the first empty one is 1.
    EXPECT_EQ(base.selectedSlot, 1);
    EXPECT_TRUE(window->IsControlUsable("ButtonBuild"));
}

TEST_F(ManagementWindow, EveryOccupiedSlotKeepsBuildDisabled)
{
    CBase& base = world.AddBase(0);
    // These three are all the slots the base has, so no empty one is left to be picked.
    for (int slot = 0; slot < 3; ++slot)
        world.Build(base, slot, FACTORY, true);
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    HouseTypePage(1);
    SelectInList("Labs", TypeRow("Labs", LABORATORY));
    EXPECT_FALSE(Control("ButtonBuild")->IsHidden());
    EXPECT_TRUE(Control("ButtonBuild")->IsDisabled());
}

TEST_F(ManagementWindow, BuildingWithExactlyTheCostLeavesNothing)
{
    CBase& base = world.AddBase(0);
    world.Type(LABORATORY).cost_hum = 100;
    world.Type(LABORATORY).cost_cyb = 20;
    // Cleared first, so the pool holds exactly the cost and nothing from the world's setup.
    world.globe->GetResourcePool() = {};
    world.globe->GetResourcePool().human = 100;
    world.globe->GetResourcePool().cyborg = 20;
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    HouseTypePage(1);
    SelectInList("Labs", TypeRow("Labs", LABORATORY));
    ASSERT_TRUE(window->IsControlUsable("ButtonBuild"));
    // A double-click in "Labs" builds while Build is usable.
    window->OnItemDoubleClick(List("Labs")->GetSelectedItem());
    // No slot was picked by hand: choosing the type picked the first empty one, slot 0.
    EXPECT_TRUE(base.GetSlot(0)->IsOccupied());
    EXPECT_EQ(world.globe->GetResourcePool().human, 0);
    EXPECT_EQ(world.globe->GetResourcePool().cyborg, 0);
    EXPECT_TRUE(services.dialogs.empty());
    EXPECT_EQ(List("ListboxBuildings")->GetItemCount(), 1);

    // One short: the message, the game paused and nothing paid.
    world.globe->GetResourcePool().human = 99;
    world.globe->GetResourcePool().cyborg = 20;
    // The type is chosen again after the first building, which also moves the pick on to the next
    // empty slot.
    SelectInList("Labs", TypeRow("Labs", LABORATORY));
    Send("ButtonBuild", CBaseManagementWnd::EV_CLICKED);
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0].caption, u"ID_CAPTION_LOW_RESOURCES");
    EXPECT_EQ(services.dialogs[0].body, u"ID_BODY_LOW_RESOURCES_BUILDING_CONSTRUCTION");
    // The cyborg part could have been paid, but the whole price is checked before anything is
    // taken: the human pool still holds 99.
    EXPECT_EQ(world.globe->GetResourcePool().human, 99);
    EXPECT_FALSE(base.GetSlot(1)->IsOccupied());
}

TEST_F(ManagementWindow, LowKnowledgeRefusesWithItsMessage)
{
    world.AddBase(0);
    // Ample resources, so the refusal comes from the missing knowledge and not from the price.
    world.globe->GetResourcePool().human = 1000;
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    HouseTypePage(3);
    SelectInList("Knowledge", TypeRow("Knowledge", OBSERVATORY));
    Send("ButtonBuild", CBaseManagementWnd::EV_CLICKED);
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0].body, u"ID_BODY_LOW_KNOWLEDGE_BUILDING_CONSTRUCTION");
}

TEST_F(ManagementWindow, DemolishingRefundsOnlyWorkInProgress)
{
    CBase& base = world.AddBase(0);
    world.Type(FACTORY).cost_hum = 40;
    // Slot 0 is still under construction and slot 1 is finished; both are factories costing 40.
    world.Build(base, 0, FACTORY, false);
    world.Build(base, 1, FACTORY, true);
    world.globe->GetResourcePool() = {};
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    window->SetSlotState(window->SelectSlot(0), 0);
    window->UpdateBuildControls(false);
    ASSERT_TRUE(window->IsControlUsable("ButtonDemolish"));
    Send("ButtonDemolish", CBaseManagementWnd::EV_CLICKED);
    EXPECT_FALSE(base.GetSlot(0)->IsOccupied());
    // The full 40 comes back for the unfinished factory. The pool is still 40 after the finished
    // one is demolished, so that one gave nothing.
    EXPECT_EQ(world.globe->GetResourcePool().human, 40);
    window->SetSlotState(window->SelectSlot(1), 1);
    window->UpdateBuildControls(false);
    Send("ButtonDemolish", CBaseManagementWnd::EV_CLICKED);
    EXPECT_FALSE(base.GetSlot(1)->IsOccupied());
    EXPECT_EQ(world.globe->GetResourcePool().human, 40);
}

TEST_F(ManagementWindow, AProtectedBuildingCannotBeDemolishedAlsoAfterReopening)
{
    CBase& base = world.AddBase(0);
    world.Build(base, 0, LIBRARY, true);        // gives the knowledge 2
    world.Build(base, 1, OBSERVATORY, true);    // needs it
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    window->SetSlotState(window->SelectSlot(0), 0);
    window->UpdateBuildControls(false);
    CGUIWnd* demolish = Control("ButtonDemolish");
    EXPECT_FALSE(demolish->IsHidden());
    // The button stays visible but disabled, so that its tooltip can give the reason.
    EXPECT_TRUE(demolish->IsDisabled());
    EXPECT_EQ(std::u16string(demolish->GetTooltip().GetText().c_str()), u"ID_TIP_NOT_DEMOLISH_KNOWLEDGE");
    // The selection read back on reopening applies the same rule.
    Open(CBaseManagementWnd::PAGE_BASE);
    EXPECT_EQ(window->GetSlotSelection().demolishTip, olk::CAString("ID_TIP_NOT_DEMOLISH_KNOWLEDGE"));
    EXPECT_TRUE(Control("ButtonDemolish")->IsDisabled());
    // And the demolition itself refuses.
    window->OnDemolish();
    EXPECT_TRUE(base.GetSlot(0)->IsOccupied());
}

TEST_F(ManagementWindow, TerminalWithABuildingShowsNeitherButton)
{
    world.AddBase(0);
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    // Slot -1 stands for no slot at all, so there is nothing to build in and nothing to demolish.
    window->SetSlotState(1, -1);
    window->UpdateBuildControls(false);
    EXPECT_TRUE(Control("ButtonBuild")->IsHidden());
    EXPECT_TRUE(Control("ButtonDemolish")->IsHidden());
}

TEST_F(ManagementWindow, AWorkingBuildingCutOffShowsTheFaultIconAndWorkText)
{
    CBase& base = world.AddBase(0);
    world.Build(base, 0, FACTORY, true);
    // A factory with a queued product is busy; its area is not connected.
    CBuildingType& factory = world.Type(FACTORY);
    // The queue belongs to the building type and not to the single building, so this makes every
    // finished factory busy.
    factory.manufactureQueue.push_back({});
    world.globe->geoGameStruct.geoAreasList[0].conectivityMark = false;
    Open(CBaseManagementWnd::PAGE_BASES);
    const auto& infos = window->GetBuildingInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].state, SBuildingInfo::FAULT);
    CGUIControl* item = List("ListboxBasesB")->GetItem(0);
    CGUIWnd* status = CGUIWnd::AsWnd(item->FindChild("LabelBuildingStatus"));
    // The text still says that the building works; the fault is shown by the state and the
    // tooltip.
    EXPECT_EQ(TextOf(status), u"ID_STATUS_WORK");
    EXPECT_EQ(std::u16string(status->GetTooltip().GetText().c_str()), u"ID_TIP_BuildingFault");
}

TEST_F(ManagementWindow, ABuildingOfFiveDaysAtFortyPercentShowsItsRemainingTime)
{
    CBase& base = world.AddBase(0);
    CBuilding& building = world.Build(base, 0, LABORATORY, false);
    building.SetBuildDays(5.0f);
    // Four tenths of the cost are done, so the bar shows 40 and 60% of the five days remain, which
    // is three.
    building.progress = building.totalCost / 10 * 4;
    Open(CBaseManagementWnd::PAGE_BASES);
    auto* bar = dynamic_cast<CGUIProgressBar*>(List("ListboxBasesB")->GetItem(0)->FindChild("Progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsHidden());
    EXPECT_EQ(bar->GetPercent(), 40);
    // Three days remain, as the globe reckons them in single precision (60 x 0.05 comes out a hair
    // below 3, which the duration text shows as "2d 24h": hours are rounded, not carried).
    const float remaining = window->GetBuildingInfos()[0].remainingTime;
    EXPECT_NEAR(remaining, 3.0f, 1e-5f);
    olk::CLocString expected;
    // The expected text is made from the same remaining time by the same function, so the tiny
    // rounding error falls on both sides alike.
    FormatDuration(remaining, expected, false);
    EXPECT_EQ(std::u16string(bar->GetTooltip().GetText().c_str()), std::u16string(expected.GetText().c_str()));
}

TEST_F(ManagementWindow, CraftedRecordsEndInLoggedFallbacks)
{
    CBase& base = world.AddBase(0);
    world.Build(base, 0, FACTORY, true);
    world.Build(base, 1, LABORATORY, false);
    base.GetSlot(0)->buildingDataId = 999;            // past the table
    base.GetSlot(1)->progress = -50000;               // negative progress
    // Odd k gives a factory and even k an id that is not in the table, 500 of each.
    for (int k = 0; k < 1000; ++k) {                  // many buildings
        auto building = std::make_unique<CBuilding>();
        building->buildingDataId = k % 2 ? FACTORY : 12345;
        building->state = BUILDING_COMPLETE;
        base.buildingSlots.push_back(std::move(building));
    }
    CBase& lost = world.AddBase(1);
    lost.areaIndex = 77;                               // past the area list
    world.globe->SelectBase(0, true);
    // In place before the window is opened, which is when the damaged records are first read.
    olk::CAssertReturnScope scope;
    Open(CBaseManagementWnd::PAGE_BASES);
    const size_t listed = window->GetBuildingInfos().size();
    // The 500 valid factories from the loop and the laboratory in slot 1, whose negative progress
    // does not drop it. Slot 0 and the other 500 have unknown ids and are left out.
    EXPECT_EQ(listed, 501u);
    EXPECT_EQ(List("ListboxBasesB")->GetItemCount(), int(listed));
    auto* radio = window->FindChildOfClass<CGUIRadioButton>("RadiobuttonSortBases", "CGUIRadioButton");
    for (int index = 0; index < 6; ++index)
        radio->SetItemChecked(index, true);
    for (int row = 0; row < 20; ++row) {
        window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
        // Rows 0, 25 and so on up to 475, all within the 501 listed. The overview is selected
        // again each time because OnToBase leaves it for the base page.
        List("ListboxBasesB")->SelectItem(row * 25, false);
        window->OnToBase();
        EXPECT_STREQ(ActivePage(), "SheetBaseManagement");
    }
    window->SelectSheet(CBaseManagementWnd::PAGE_BASE);
    // All the listed buildings stand in base 0; base 1 has none, so no row can lead to its bad
    // area index.
    EXPECT_EQ(world.globe->GetSelectedBase(), 0);
}

TEST_F(ManagementWindow, TheConsoleFollowsEveryGameItIsGiven)
{
    // Without the system console option the window has none.
    Open(CBaseManagementWnd::PAGE_BASES);
    EXPECT_EQ(window->GetConsoleInterpreter(), nullptr);
    // The option is read when the window is opened: the window already exists here, and opening it
    // again is enough to get a console.
    config.SetBool("enable_system_console", true);
    Open(CBaseManagementWnd::PAGE_BASES);
    CGUIConsoleInterpreter* console = window->GetConsoleInterpreter();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(window->ExecuteConsoleLine(olk::CWString(u"?")));
    // A load makes a new game: the old one goes, and the console then answers for the new one.
    {
        mgmttest::BaseWorld loaded;
        // The window gets the new game before the old one is destroyed, so there is no moment at
        // which it holds a dead game.
        window->SetStratGame(loaded.game.get());
        world.game.reset();
        // The interpreter is kept across games, so a pointer to it stays valid; what changes is
        // the game it answers for.
        EXPECT_EQ(window->GetConsoleInterpreter(), console);
        EXPECT_TRUE(window->ExecuteConsoleLine(olk::CWString(u"?")));
        // The loaded world ends with this block, so the window has to give up its game first. The
        // console must still answer without one, as the last line checks.
        window->SetStratGame(nullptr);
    }
    EXPECT_TRUE(window->ExecuteConsoleLine(olk::CWString(u"?")));
}

TEST_F(ManagementWindow, ATypeStillBeingResearchedIsOfferedOnceItsTechnologyIsComplete)
{
    world.AddBase(0);
    world.globe->SelectBase(0, true);
    CResearch& research = *world.game->GetResearch();
    research.technologies.resize(1);
    CTechnology& technology = research.technologies[0];
    technology.totalCost = 1000;
    // One point short of the total cost, the last value at which the technology is still
    // incomplete.
    technology.progress = 999;
    world.Type(LABORATORY).technologyIndex = 0;
    Open(CBaseManagementWnd::PAGE_BASE);
    EXPECT_EQ(TypeRow("Labs", LABORATORY), -1);
    technology.progress = 1000;
    window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
    window->SelectSheet(CBaseManagementWnd::PAGE_BASE);
    // The list of types is filled once per opening, so changing pages keeps the old one.
    EXPECT_EQ(TypeRow("Labs", LABORATORY), -1);   // not before the window is opened again
    Open(CBaseManagementWnd::PAGE_BASE);
    EXPECT_GE(TypeRow("Labs", LABORATORY), 0);
}

TEST_F(ManagementWindow, TheBasePagesArrowKeysTurnTheBaseViewAndEnterBuilds)
{
    world.AddBase(0);
    world.globe->GetResourcePool().human = 1000;
    world.globe->SelectBase(0, true);
    Open(CBaseManagementWnd::PAGE_BASE);
    CBaseViewPanel* panel = window->GetBaseViewPanel();
    // Far more presses than needed, to show that the pitch stops at 20 instead of growing on.
    for (int k = 0; k < 100; ++k)
        Key(CBaseManagementWnd::KEY_UP);
    EXPECT_FLOAT_EQ(panel->GetPitch(), 20.0f);
    Key(CBaseManagementWnd::KEY_DOWN);
    // One press is a step of 0.4, and it starts from the limit itself: the surplus presses upwards
    // were not stored up.
    EXPECT_FLOAT_EQ(panel->GetPitch(), 19.6f);
    Key(CBaseManagementWnd::KEY_RIGHT);
    Key(CBaseManagementWnd::KEY_RIGHT);
    Key(CBaseManagementWnd::KEY_LEFT);
    // Two steps right and one left leave one step of 0.8.
    EXPECT_NEAR(panel->GetYaw(), 0.8f, 1e-5f);
    // The same keys on the overview move nothing.
    window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
    Key(CBaseManagementWnd::KEY_LEFT);
    EXPECT_NEAR(panel->GetYaw(), 0.8f, 1e-5f);
    // Enter builds the chosen type in the picked empty slot.
    window->SelectSheet(CBaseManagementWnd::PAGE_BASE);
    HouseTypePage(3);
    SelectInList("Knowledge", TypeRow("Knowledge", LIBRARY));
    // Enter does the same as the button, so Build has to be usable: a type is chosen, an empty
    // slot is picked and the price can be paid.
    ASSERT_TRUE(window->IsControlUsable("ButtonBuild"));
    Key(CBaseManagementWnd::KEY_ENTER);
    EXPECT_TRUE(world.globe->geoGameStruct.basesList.Get(0)->GetSlot(0)->IsOccupied());
}

} // namespace
