// The encyclopaedia on a desktop that is never created, with the shipped layout's complete form and
// a small strategic game: where it returns to, the keys, which pages are refilled when, how a refill
// keeps groups and the selection, and what the technology, building, item and training pages list
// and show.
#include "game/equipgui/CEquipPanel.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CStore.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/SheetsTestSupport.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Finds the shipped screen by its window name and returns the text of its complete form. The
// function returns a value, so it cannot use a fatal assertion: a missing screen is marked with
// ADD_FAILURE and an empty string goes on to the load in SetUp.
std::string Definition()
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::strcmp(file.window, "ZunopediaWnd") == 0)
            return screengen::WindowText(file, true);
    ADD_FAILURE() << "no encyclopaedia definition";
    return std::string();
}

// A control that was not found gives the text "(missing)", so a comparison fails with a readable
// value instead of the test reading through a null pointer.
std::u16string TextOf(const CGUIWnd* control)
{
    return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
}

// Cuts each UTF-16 unit down to one char, so the result is only right for ASCII names such as
// those in the case table further down.
std::string Narrow(const char16_t* text)
{
    std::string narrow;
    for (; *text; ++text)
        narrow += char(*text);
    return narrow;
}

std::u16string Wide(const char* text)
{
    return sheetstest::SheetWorld::Wide(text);
}

class Zunopedia : public ::testing::Test
{
protected:
    // The texts are registered before the window loads its definition. If an assertion here fails,
    // the test body is skipped but TearDown still runs, so the window pointer is set before the
    // first assertion.
    void SetUp() override
    {
        // The pointer is moved past the three characters "ID_", so "ID_RESEARCH" gets the text
        // "RESEARCH". The group headers in the expected rows are these shortened texts.
        for (const char* key : {"ID_RESEARCH", "ID_HANDLING", "ID_MANUFACTURING", "ID_FLOORPLANS", "ID_EXPLOSIVE",
                                "ID_FIREARM", "ID_LABORATORY", "ID_FACTORY", "ID_TRAINING", "ID_ABILITY"})
            services.texts[std::string("ZunopediaWnd/") + key] = Wide(key + 3);
        window = new CZunopediaWnd(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Definition().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window);
        // Open and SelectPage work through the tab sheet without a check, so a definition without
        // one has to stop the test here.
        ASSERT_NE(window->GetTabSheet(), nullptr);
    }
    // The manager has to drop its pointer before the window is deleted. The desktop is a member
    // and is still alive at this point.
    void TearDown() override
    {
        desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    // Game and caller are set before Show, because showing fills the active page from the game.
    // Calling this again on an open window counts as a new showing, and the tests use that to
    // force a refill. The caller number decides what the return posts: 5 gives 45 and 8 gives 128.
    void Open(int caller = 5)
    {
        window->SetStratGame(world.game.get());
        window->SetEntryKind(caller);
        window->Show();
    }
    // Selecting the sheet is followed by an explicit refresh, after which the page bears the
    // current fill generation. Both calls belong together: the rows of a page are only read after
    // its refresh.
    void SelectPage(const char* name)
    {
        window->GetTabSheet()->SelectSheetByName(name);
        window->RefreshActivePage(false);
    }
    // The pointer may be null when the page has no list. Rows copes with that; Selected needs a
    // page that has one.
    CGUIListBox* Items(const char* page) const { return window->GetItemList(page); }
    // Every shown row of the page's list: headers as "[text]", entries by their text.
    std::vector<std::u16string> Rows(const char* page) const
    {
        // Entries of a collapsed group and items left over from a longer fill stay in the list as
        // hidden items. They are skipped here, so the number of rows can be smaller than
        // GetItemCount, and a position in this vector is not always an index into the list.
        std::vector<std::u16string> rows;
        CGUIListBox* list = Items(page);
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            CGUIWnd* item = list->GetItem(i);
            if (item->IsHidden())
                continue;
            const std::u16string text = TextOf(CZunopediaWnd::FindControl(item, "NamedItem"));
            // Headers and entries both carry their text in "NamedItem"; only the name of the item
            // itself tells them apart.
            rows.push_back(item->GetName() == CZunopediaWnd::HEADER ? u"[" + text + u"]" : text);
        }
        return rows;
    }
    CGUIWnd* Row(const char* page, const std::u16string& text) const
    {
        CGUIListBox* list = Items(page);
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (TextOf(CZunopediaWnd::FindControl(list->GetItem(i), "NamedItem")) == text)
                return list->GetItem(i);
        return nullptr;
    }
    // Reads the selection from the list itself and not from the detail on the right, so tests
    // compare the two separately. A list without a selection gives "(none)".
    std::u16string Selected(const char* page) const
    {
        CGUIControl* item = Items(page)->GetSelectedItem();
        return item ? TextOf(CZunopediaWnd::FindControl(item, "NamedItem")) : u"(none)";
    }
    // The search is limited to one page because names repeat between pages: "LabelName" exists on
    // the technology, building and weapon pages alike.
    CGUIWnd* Control(const char* page, const char* name) const
    {
        return CZunopediaWnd::FindControl(window->GetPage(page), name);
    }
    // Adds a technology whose kind picks its group: 0 goes under RESEARCH and 2 under
    // MANUFACTURING. Whether it is listed is not a property of the technology but of the research
    // template its researchIndex points to, so later changes of visibility go through the template
    // as well.
    CTechnology& Tech(const char* name, int kind, bool visible = true)
    {
        CTechnology& technology = world.AddTechnology(name, sheetstest::LAB_ACTIVE);
        technology.purposeKind = kind;
        world.research->researchTemplates.GetAt(technology.researchIndex).visible = visible ? 1 : 0;
        return technology;
    }

    // Declared first, so it is constructed before the desktop and the world and destroyed after
    // them.
    strattest::TestServices services;
    // Keeps every posted message number in order. Nothing empties it between two showings, so
    // expectations after a second return include the first.
    globewnd::RecordingDesktop desktop;
    sheetstest::SheetWorld world;
    // Owned by the fixture: created in SetUp and deleted in TearDown, after the manager has
    // forgotten it.
    CZunopediaWnd* window = nullptr;
};

// Escape and the return button take the same way out: the window hides and posts the message that
// belongs to the caller given before Show.
TEST_F(Zunopedia, ReturnsToWhereItWasOpenedFrom)
{
    Open(5);
    EXPECT_FALSE(window->IsHidden());
    // The result 0 means the key was handled.
    EXPECT_EQ(window->OnKeyDown(CZunopediaWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(desktop.posted, std::vector<int>({45}));

    Open(8);
    window->HandleEvent("ButtonReturn", CZunopediaWnd::EV_CLICKED, window->FindChild("ButtonReturn"));
    // 45 is still there from the first return; only 128 is new.
    EXPECT_EQ(desktop.posted, std::vector<int>({45, 128}));

    // An unknown caller neither hides nor posts.
    Open(9);
    window->OnReturn();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(desktop.posted.size(), 2u);
}

// Each Show raises the fill generation by one, and a page that is filled takes that generation as
// its tag. A page whose tag differs is out of date and is filled when it is next shown. Followed
// here: Technologies gets n, Buildings gets n on its first selection, the second showing gives
// Buildings n + 1, and Technologies keeps n until Tab comes round to it.
TEST_F(Zunopedia, EachShowingRefillsTheActivePageAndOthersOnceWhenFirstShown)
{
    Open();
    EXPECT_EQ(window->GetActivePage()->GetName(), "Technologies");
    const int first = window->GetFillGeneration();
    EXPECT_EQ(window->GetPage("Technologies")->GetTag(), first);
    // Showing the window fills only the active page; this one has not been looked at yet.
    EXPECT_NE(window->GetPage("Buildings")->GetTag(), first);
    SelectPage("Buildings");
    EXPECT_EQ(window->GetPage("Buildings")->GetTag(), first);
    Open();
    // The next showing starts on the page last left and refills it.
    EXPECT_EQ(window->GetActivePage()->GetName(), "Buildings");
    EXPECT_EQ(window->GetFillGeneration(), first + 1);
    EXPECT_EQ(window->GetPage("Buildings")->GetTag(), first + 1);
    // Not the active page in the second showing, so it still bears the older generation.
    EXPECT_EQ(window->GetPage("Technologies")->GetTag(), first);

    // Tab moves to the next page and fills it; from the last page it wraps to the first.
    window->OnKeyDown(CZunopediaWnd::KEY_TAB, 0, 0);
    EXPECT_EQ(window->GetActivePage()->GetName(), "Units");
    window->OnKeyDown(CZunopediaWnd::KEY_TAB, 0, 0);
    // Two presses, because one page lies between Units and EventLog.
    window->OnKeyDown(CZunopediaWnd::KEY_TAB, 0, 0);
    EXPECT_EQ(window->GetActivePage()->GetName(), "EventLog");
    window->OnKeyDown(CZunopediaWnd::KEY_TAB, 0, 0);
    EXPECT_EQ(window->GetActivePage()->GetName(), "Technologies");
    // Reaching the page by Tab has to bring it up to date just as selecting its tab does.
    EXPECT_EQ(window->GetPage("Technologies")->GetTag(), first + 1);
}

// Zeta is added before Alpha so that the expected order can only come from sorting. The hidden
// technology is left out although its record exists, and a kind without any listed technology,
// such as handling, gets no header.
TEST_F(Zunopedia, TechnologiesAreGroupedByKindAndSortedByName)
{
    Tech("Zeta rays", 0);
    Tech("Alpha rays", 0);
    Tech("Hidden rays", 0, false);
    Tech("Rifle making", 2);
    Open();
    EXPECT_EQ(Rows("Technologies"),
              std::vector<std::u16string>({u"[RESEARCH]", u"Alpha rays", u"Zeta rays", u"[MANUFACTURING]", u"Rifle making"}));
    // With nothing selected before, the first entry is selected and shown.
    EXPECT_EQ(Selected("Technologies"), u"Alpha rays");
    EXPECT_EQ(TextOf(Control("Technologies", "LabelName")), u"Alpha rays");
    // The page's own caption is the group of the technology being shown, not a fixed title.
    EXPECT_EQ(TextOf(window->GetPage("Technologies")), u"RESEARCH");
}

// Laser gets three requirements of two sorts. Two are technologies and become links in the
// numbered parent slots; the third is a template without a technology and goes to the items list
// instead.
TEST_F(Zunopedia, ATechnologyShowsItsTextItsParentsAndItsChildren)
{
    Tech("Rifle making", 2);
    Tech("Optics", 0);
    Tech("Laser", 0);
    // Only a research template is made for Crystal, no technology. Its display name is set by hand
    // because the items list shows that text.
    world.research->researchTemplates.GetAt(world.AddTemplate("Crystal", true, 3)).displayName.SetText(olk::CWString(u"Crystal"));
    // Looked up by name after all technologies have been added, so the reference is not taken
    // while the collection is still growing.
    CTechnology& laser = world.Tech("Laser");
    world.Require(laser, "Rifle making", 1);
    world.Require(laser, "Optics", 2);
    world.Require(laser, "Crystal", 1);
    // Laser's texts come from its description.
    CTechDescription description;
    // The id is written with three digits in the text keys, so 7 leads to "007::NAME",
    // "007::COMPLETE" and "007::VISIBLE".
    description.id = 7;
    world.research->technologyDescriptions.push_back(description);
    // Both fields lead to the description just added, so the keys expected below are the same
    // whichever of the two is consulted.
    laser.normalDescription = laser.unresearchableDescription = 0;
    // Being finished is what selects the COMPLETE text; the end of the test sets the progress back
    // to 0 and gets VISIBLE.
    world.Finish(laser);
    Open();
    CGUIListBox* list = Items("Technologies");
    // Entries carry the index of their technology as data, so the row is found without knowing the
    // sort order or how many headers come before it. A negative row means it is not listed.
    const int row = CZunopediaWnd::FindEntryByData(list, world.research->technologies.FindByName("Laser"));
    ASSERT_GE(row, 0);
    window->SelectListItem(list, row);
    // Without a translation the name shows its description's key.
    EXPECT_EQ(Selected("Technologies"), u"007::NAME");
    CGUIListBox* text = window->GetDescriptionList(window->GetPage("Technologies"));
    ASSERT_EQ(text->GetItemCount(), 1);
    EXPECT_EQ(text->GetItem(0)->GetCaption().GetKey(), "007::COMPLETE");

    // The manufacturing parent shows only its manufacturing button; the item goes to the items list.
    CGUIWnd* parents = Control("Technologies", "ContainerParents");
    CGUIWnd* first = CGUIWnd::AsWnd(parents->FindDirectChild("1"));
    EXPECT_FALSE(first->IsHidden());
    // The link button follows the purpose kind of the parent: kind 2 shows ButtonMfg. Laser has
    // kind 0 and therefore appears under ButtonResearch when it is listed as a child.
    EXPECT_FALSE(CZunopediaWnd::FindControl(first, "ButtonMfg")->IsHidden());
    for (const char* other : {"ButtonResearch", "ButtonHandling", "ButtonFloorplan"})
        EXPECT_TRUE(CZunopediaWnd::FindControl(first, other)->IsHidden()) << other;
    EXPECT_FALSE(CGUIWnd::AsWnd(parents->FindDirectChild("2"))->IsHidden());
    // Slots are filled from "1" upwards. Two technology parents leave "3" to "5" unused, and those
    // must be hidden or they would show links of an earlier technology.
    for (const char* unused : {"3", "4", "5"})
        EXPECT_TRUE(CGUIWnd::AsWnd(parents->FindDirectChild(unused))->IsHidden()) << unused;
    auto* items = dynamic_cast<CGUIListBox*>(Control("Technologies", "SelectboxItems"));
    ASSERT_EQ(items->GetItemCount(), 1);
    EXPECT_EQ(TextOf(items->GetItem(0)), u"Crystal");

    // A click on the link selects and shows that technology, whose child is Laser.
    window->HandleEvent("ButtonMfg", CZunopediaWnd::EV_CLICKED, CZunopediaWnd::FindControl(first, "ButtonMfg"));
    EXPECT_EQ(Selected("Technologies"), u"Rifle making");
    CGUIWnd* child = CGUIWnd::AsWnd(Control("Technologies", "ContainerChilds")->FindDirectChild("1"));
    EXPECT_FALSE(child->IsHidden());
    EXPECT_EQ(TextOf(CZunopediaWnd::FindControl(child, "ButtonResearch")), u"007::NAME");
    EXPECT_TRUE(CGUIWnd::AsWnd(Control("Technologies", "ContainerChilds")->FindDirectChild("2"))->IsHidden());

    // An unfinished technology shows its visible text.
    laser.progress = 0;
    // No refill has happened since the row was found, so it still points to Laser. Selecting it
    // again rebuilds the detail from the changed progress.
    window->SelectListItem(list, row);
    EXPECT_EQ(text->GetItem(0)->GetCaption().GetKey(), "007::VISIBLE");
}

// The list reads 0 [RESEARCH], 1 Alpha rays, 2 Zeta rays, 3 [MANUFACTURING], 4 Bow making, 5 Rifle
// making. All row numbers in this test refer to that order, and collapsing does not shift them
// because hidden items keep their index.
TEST_F(Zunopedia, ARefillKeepsCollapsedGroupsAndTheSelection)
{
    Tech("Alpha rays", 0);
    Tech("Zeta rays", 0);
    Tech("Rifle making", 2);
    Tech("Bow making", 2);
    Open();
    CGUIListBox* list = Items("Technologies");
    window->SelectListItem(list, 5);
    EXPECT_EQ(Selected("Technologies"), u"Rifle making");
    // Collapse the research group.
    CGUIWnd* header = list->GetItem(0);
    window->OnCollapse(CZunopediaWnd::FindControl(header, "ButtonMinus"));
    EXPECT_EQ(Rows("Technologies"), std::vector<std::u16string>({u"[RESEARCH]", u"[MANUFACTURING]", u"Bow making", u"Rifle making"}));
    // Remembered to show that a refill reuses the item objects. The collapsed state and the
    // pointers held by this test survive only because of that.
    CGUIWnd* sameHeader = list->GetItem(0);
    Open();
    EXPECT_EQ(list->GetItem(0), sameHeader);
    EXPECT_EQ(Rows("Technologies"), std::vector<std::u16string>({u"[RESEARCH]", u"[MANUFACTURING]", u"Bow making", u"Rifle making"}));
    EXPECT_EQ(Selected("Technologies"), u"Rifle making");
    // Plus and minus exclude each other: a collapsed group offers only the button that opens it.
    EXPECT_FALSE(CZunopediaWnd::FindControl(header, "ButtonPlus")->IsHidden());
    EXPECT_TRUE(CZunopediaWnd::FindControl(header, "ButtonMinus")->IsHidden());

    // Up steps over the collapsed entries and headers; at the first visible entry it stops.
    window->OnKeyDown(CZunopediaWnd::KEY_UP, 0, 0);
    EXPECT_EQ(Selected("Technologies"), u"Bow making");
    window->OnKeyDown(CZunopediaWnd::KEY_UP, 0, 0);
    EXPECT_EQ(Selected("Technologies"), u"Bow making");
    // A double click on the header opens the group again.
    window->OnHeaderDoubleClick(header);
    EXPECT_EQ(Rows("Technologies").size(), 6u);
    // With the group open again, the step from row 4 passes header 3 and lands on row 2.
    window->OnKeyDown(CZunopediaWnd::KEY_UP, 0, 0);
    EXPECT_EQ(Selected("Technologies"), u"Zeta rays");

    // A refill with fewer entries hides the surplus items; the gone selection falls to the next
    // entry of its kind.
    world.research->researchTemplates.GetAt(world.research->technologies.back().researchIndex).visible = 0;
    world.research->researchTemplates.GetAt(world.research->technologies[2].researchIndex).visible = 0;
    window->SelectListItem(list, 5);
    Open();
    EXPECT_EQ(Rows("Technologies"), std::vector<std::u16string>({u"[RESEARCH]", u"Alpha rays", u"Zeta rays"}));
    // Three rows are shown but six items exist: surplus items are hidden and kept for later fills.
    EXPECT_EQ(list->GetItemCount(), 6);
}

// A refill whose shown record is no longer listed selects the entry of its kind that followed it,
// or nothing; never the hidden item a shorter fill leaves behind, and the detail shows the
// selection.
TEST_F(Zunopedia, ARefillSelectsTheNextListedEntryOrNoneWhenTheShownOneIsGone)
{
    for (const char* name : {"Alpha", "Beta", "Delta", "Gamma"})
        Tech(name, 0);
    // One refill: which technology is shown, which one vanishes, and what the list and the
    // selection look like afterwards.
    struct Case
    {
        const char16_t* selected;
        // The technology that is made invisible. It may differ from the selected one, in which
        // case the selection has to stay with its record.
        const char* gone;
        std::vector<std::u16string> rows;
        const char16_t* after;   // u"" for none
    };
    // With all four listed the rows are 1 Alpha, 2 Beta, 3 Delta, 4 Gamma. Losing Gamma leaves
    // nothing behind it, so nothing is selected; losing Beta or Alpha moves the selection to the
    // follower; losing Gamma while Delta is shown changes nothing for Delta.
    const Case cases[] = {
        {u"Gamma", "Gamma", {u"[RESEARCH]", u"Alpha", u"Beta", u"Delta"}, u""},
        {u"Beta", "Beta", {u"[RESEARCH]", u"Alpha", u"Delta", u"Gamma"}, u"Delta"},
        {u"Delta", "Gamma", {u"[RESEARCH]", u"Alpha", u"Beta", u"Delta"}, u"Delta"},
        {u"Alpha", "Alpha", {u"[RESEARCH]", u"Beta", u"Delta", u"Gamma"}, u"Beta"},
    };
    CGUIListBox* list = Items("Technologies");
    for (const Case& c : cases) {
        CResearch& research = *world.research;
        // The previous case has hidden one technology, so every case starts by making all of them
        // visible again.
        for (const CTechnology& technology : research.technologies)
            research.researchTemplates.GetAt(technology.researchIndex).visible = 1;
        // Fills the list with all four entries before a row is looked up; otherwise the search
        // would run over the rows of the case before.
        Open();
        const int row = CZunopediaWnd::FindEntryByData(list, research.technologies.FindByName(Narrow(c.selected).c_str()));
        ASSERT_GE(row, 0) << Narrow(c.selected);
        window->SelectListItem(list, row);
        research.researchTemplates.GetAt(world.Tech(c.gone).researchIndex).visible = 0;
        Open();
        EXPECT_EQ(Rows("Technologies"), c.rows) << c.gone;
        CGUIControl* selected = list->GetSelectedItem();
        // A hidden item can still hold the text of the removed record, so a selection that merely
        // kept its index would look right by its text.
        EXPECT_TRUE(!selected || !selected->IsHidden()) << c.gone;
        EXPECT_EQ(selected ? TextOf(CZunopediaWnd::FindControl(selected, "NamedItem")) : u"", c.after) << c.gone;
        // The detail is checked apart from the list: with no selection its name has to be emptied
        // too.
        EXPECT_EQ(TextOf(Control("Technologies", "LabelName")), c.after) << c.gone;
    }
}

// Without a list the list machinery makes nothing, also while a fill without a list runs.
TEST_F(Zunopedia, WithoutAListNothingIsAdded)
{
    const olk::CLocString text;
    EXPECT_EQ(window->AddListItem(nullptr, CZunopediaWnd::ENTRY, "ItemTechnology", text, 1, true), nullptr);
    window->BeginListFill(nullptr);
    EXPECT_EQ(window->AddListItem(nullptr, CZunopediaWnd::ENTRY, "ItemTechnology", text, 1, false), nullptr);
    EXPECT_EQ(window->AddBlankListItem(nullptr, CZunopediaWnd::ENTRY, "ItemTechnology", 1, false), nullptr);
    EXPECT_EQ(window->AddEntry(nullptr, "ItemTechnology", text, 1), nullptr);
    EXPECT_EQ(window->AddGroupHeader(nullptr, text), nullptr);
    EXPECT_EQ(window->AppendListItem(nullptr, CZunopediaWnd::ENTRY, "ItemTechnology", text, 1), nullptr);
    // Closes the fill begun above, so the Begin and End calls stay paired before the real fill
    // starts.
    window->EndListFillAndRestore(nullptr, true);
    // A fill of a real list afterwards is not disturbed.
    Tech("Alpha", 0);
    Open();
    EXPECT_EQ(Rows("Technologies"), std::vector<std::u16string>({u"[RESEARCH]", u"Alpha"}));
}

TEST_F(Zunopedia, BuildingsListOnlyBuildableKindsWhoseTechnologyIsKnown)
{
    // Ties a building type to a research template through the name "tech " plus the type's name;
    // the template's visibility is what makes the technology known.
    auto add = [this](const char* name, int kind, int intrinsic, bool known) {
        CBuildingType& type = world.AddType(name, kind, 0);
        type.intrinsic = intrinsic;
        type._technology_name = (std::string("tech ") + name).c_str();
        world.AddTemplate(type._technology_name.c_str(), known);
    };
    // Each entry but two fails for one reason: Core is intrinsic, Secret lab has an unknown
    // technology, and the kind 5 of Shuttle has no group. Kind 1 is listed under FACTORY and kind
    // 2 under LABORATORY.
    add("Works", 1, 0, true);
    add("Core", 1, 1, true);
    add("Lab", 2, 0, true);
    add("Secret lab", 2, 0, false);
    add("Shuttle", 5, 0, true);
    Open();
    SelectPage("Buildings");
    EXPECT_EQ(Rows("Buildings"), std::vector<std::u16string>({u"[FACTORY]", u"Works", u"[LABORATORY]", u"Lab"}));
    EXPECT_EQ(TextOf(Control("Buildings", "LabelName")), u"Works");
    EXPECT_EQ(TextOf(Control("Buildings", "LabelTime")), u"0d 0h");
}

TEST_F(Zunopedia, ItemPagesListKnownItemsByCategoryGroups)
{
    // Adds one equipment row. The category decides the group: 14 belongs to FIREARM, while 10, 11
    // and 13 share EXPLOSIVE.
    auto record = [](const char* name, int category, bool stored) {
        Equipment row;
        row.name = name;
        row.category = category;
        row.wasStored = stored;
        row.nameText.SetText(olk::CWString(Wide(name).c_str()));
        row.Hold();
        g_GameConfigDB->equipmentTable.Records().push_back(row);
    };
    record("Rifle", 14, true);
    record("Mine", 10, true);
    record("Missile", 11, true);
    record("Charge", 13, true);
    record("Unknown gun", 14, false);
    for (Equipment& row : g_GameConfigDB->equipmentTable.Records())
        ASSERT_GE(world.game->store.AddItemFromRecord(&row, 1), 0);
    // The store marks what enters it as obtained: this one was never obtained, and its technology
    // is not known.
    g_GameConfigDB->equipmentTable.Records().back().wasStored = false;
    Open();
    SelectPage("Weapons");
    EXPECT_NE(dynamic_cast<CEquipPanel*>(window->GetPage("Weapons")), nullptr);
    // Within a group the names are sorted across categories: Charge has category 13 and still
    // comes before Mine with 10 and Missile with 11.
    EXPECT_EQ(Rows("Weapons"),
              std::vector<std::u16string>({u"[FIREARM]", u"Rifle", u"[EXPLOSIVE]", u"Charge", u"Mine", u"Missile"}));
    EXPECT_EQ(TextOf(Control("Weapons", "LabelName")), u"Rifle");
    EXPECT_FALSE(Control("Weapons", "ItemChars")->IsHidden());
    // The index -1 stands for no item, and the characteristics are hidden rather than left with
    // the previous values.
    window->ShowItem("Weapons", -1);
    EXPECT_TRUE(Control("Weapons", "ItemChars")->IsHidden());

    // The last entry shown, then no longer obtained: the refill selects nothing and shows nothing,
    // not the hidden item that held it.
    CGUIListBox* list = Items("Weapons");
    // Row 5 is Missile: 0 [FIREARM], 1 Rifle, 2 [EXPLOSIVE], 3 Charge, 4 Mine, 5 Missile. Being
    // last, it has no follower that could take over the selection.
    window->SelectListItem(list, 5);
    ASSERT_EQ(TextOf(Control("Weapons", "LabelName")), u"Missile");
    for (Equipment& row : g_GameConfigDB->equipmentTable.Records())
        if (row.name == "Missile")
            row.wasStored = false;
    Open();
    SelectPage("Weapons");
    EXPECT_EQ(Rows("Weapons"), std::vector<std::u16string>({u"[FIREARM]", u"Rifle", u"[EXPLOSIVE]", u"Charge", u"Mine"}));
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
    EXPECT_EQ(TextOf(Control("Weapons", "LabelName")), u"");
    EXPECT_TRUE(Control("Weapons", "ItemChars")->IsHidden());
}

TEST_F(Zunopedia, TrainingsShowThreeRequirementsAndListEveryAbilityButTheFirst)
{
    auto& trainings = g_GameConfigDB->trainingTable.Records();
    CTrainingRecord sniper;
    // The level record below is joined to this training by the same kind number, 3.
    sniper.trainingKind = 3;
    sniper.nameText.SetText(olk::CWString(u"Sniper"));
    trainings.push_back(sniper);
    auto& abilities = g_GameConfigDB->abilityTable.Records();
    // Kind 1, the first record of the table, is the one missing from the expected list.
    for (int id : {1, 2}) {
        CAbilityRecord ability;
        ability.abilityKind = id;
        ability.nameText.SetText(olk::CWString(id == 1 ? u"Walk" : u"Aim"));
        abilities.push_back(ability);
    }
    CTrainLevelRecord level;
    level.trainingKind = 3;
    level.level = 2;
    // Four requirements are set but a row has three slots, so perception is dropped and willpower
    // takes the third.
    level.strength = 1, level.dexterity = 2, level.willpower = 3, level.perception = 4;
    g_GameConfigDB->trainLevelTable.Records().push_back(level);
    Open();
    SelectPage("Trainings");
    EXPECT_EQ(Rows("Trainings"), std::vector<std::u16string>({u"[TRAINING]", u"Sniper", u"[ABILITY]", u"Aim"}));
    // Sniper is selected and shown: three level rows; level 2 shows its first three requirements.
    auto* abilitiesList = dynamic_cast<CGUIListBox*>(Control("Trainings", "ListboxAbilities"));
    // There is a row for each of three levels even though only level 2 has a record. Row index 1
    // is level 2, and the first row, without a record, hides its attributes.
    ASSERT_EQ(abilitiesList->GetItemCount(), 3);
    CGUIWnd* second = abilitiesList->GetItem(1);
    for (const char* slot : {"Attribute1", "Attribute2", "Attribute3"})
        EXPECT_FALSE(CZunopediaWnd::FindControl(second, slot)->IsHidden()) << slot;
    EXPECT_EQ(CZunopediaWnd::FindControl(second, "Attribute3")->GetCaption().GetKey(), "ID_WILLPOWER");
    CGUIWnd* first = abilitiesList->GetItem(0);
    EXPECT_TRUE(CZunopediaWnd::FindControl(first, "Attribute1")->IsHidden());
}

// Capital A comes before small a and the accented letter after b, because plain code units are
// compared and no language rules apply. A name that is the beginning of another comes first: "alp"
// before "alpha", "be" before "beta".
TEST(ZunopediaSort, OrdersByCodeUnitsWithPrefixesFirst)
{
    std::vector<SNamedIndex> pairs;
    int index = 0;
    for (const char16_t* name : {u"beta", u"Alpha", u"alp", u"alpha", u"\u00e9cole", u"be"}) {
        SNamedIndex pair;
        // The position before sorting, so the expected order can be given as numbers: Alpha 1, alp
        // 2, alpha 3, be 5, beta 0 and the accented name 4.
        pair.index = index++;
        pair.name.SetText(olk::CWString(name));
        pairs.push_back(pair);
    }
    SortNamedIndices(pairs.begin(), pairs.end());
    std::vector<int> order;
    for (const SNamedIndex& pair : pairs)
        order.push_back(pair.index);
    EXPECT_EQ(order, std::vector<int>({1, 2, 3, 5, 0, 4}));
}

} // namespace
