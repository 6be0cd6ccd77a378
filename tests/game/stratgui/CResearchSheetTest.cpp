// The research page on the management window read from the tests' definition, over a small research
// tree: which technologies each filter and laboratory choice lists, the orders of both lists, the
// queue operations and the buttons they leave usable, and the cost estimate with the stocks.

#include "game/stratgui/base/CResearchSheet.h"
#include "tests/game/stratgui/SheetsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sheetstest;

// Fixture for the research page. Tests either build the shared tree or add a few technologies of
// their own, then call Open, which fills the lists, and work through rows, boxes and buttons.
class ResearchSheet : public SheetFixture
{
protected:
    // Lab Alpha (one working building) researches a finished, a waiting, a running, a ready and an
    // unready technology; Lab Beta (none working) one ready technology.
    void BuildTree()
    {
        // Unready: a required item not yet known; it is visible through a known one.
        world.AddTemplate("Unknown", false, 3);
        world.AddTemplate("Known", true, 3);
        world.AddTechnology("Finished", LAB_ACTIVE);
        world.AddTechnology("Waiting", LAB_ACTIVE);
        world.AddTechnology("Running", LAB_ACTIVE);
        world.AddTechnology("Ready", LAB_ACTIVE);
        world.AddTechnology("Unready", LAB_ACTIVE);
        world.AddTechnology("Idle", LAB_IDLE);
        // Finishing comes before the queue is filled, so Finished never stands in it.
        world.Finish(world.Tech("Finished"));
        // The two entries play different parts: the unknown required item keeps the technology
        // unready, while the known one keeps it visible. Without the second, the tests could not
        // find its row.
        world.Require(world.Tech("Unready"), "Unknown", PREREQUISITE_REQUIRED);
        world.Require(world.Tech("Unready"), "Known", PREREQUISITE_VISIBLE);
        CBuildingType& alpha = world.Type(LAB_ACTIVE);
        // The order decides the states. The first technology queued becomes the head and runs, and
        // the next one is held and waits.
        ASSERT_TRUE(alpha.EnqueueResearch(&world.Tech("Running")));
        ASSERT_TRUE(alpha.EnqueueResearch(&world.Tech("Waiting")));
        services.texts["ManagementWnd/ID_TEXT_DONE"] = u"done";
    }
    CResearchSheet& Sheet() { return window->GetResearchSheet(); }
    // Goes through the research sheet's own container, because the manufacture sheet has a
    // PanelCost and a PanelRemain as well and a search by name alone could meet the wrong one.
    CGUIWnd* ResearchPanel(const char* name)
    {
        return CGUIWnd::AsWnd(window->FindSheetControl("SheetResearch")->FindChild("ContainerCost")->FindChild(name));
    }
    std::vector<std::u16string> Shown() { return Names("ListboxResearches"); }
    // The box is changed first and the event sent afterwards, so the list is refilled from the new
    // state.
    void SetFilter(const char* box, bool on)
    {
        CGUICheckBox::AsCheckBox(Control(box))->SetChecked(on, false);
        window->HandleEvent(box, CBaseManagementWnd::EV_CHECK, Control(box));
    }
    // Gives null for a technology that is not listed, so a caller has to be sure of the row or
    // check the result.
    CGUIWnd* ResearchRow(const std::u16string& name)
    {
        const int row = RowOf("ListboxResearches", name);
        return row >= 0 ? List("ListboxResearches")->GetItem(row) : nullptr;
    }
};

// One line of the filter table: at most one box is switched off, combined with one way of choosing
// the laboratory.
struct FilterCase
{
    const char* what;
    const char* offFilter;   // null: all on
    int labs;                // 0 All labs, 1 No labs, 2 the row of Lab Alpha
    std::vector<std::u16string> shown;   // sorted by name
};

TEST_F(ResearchSheet, EachFilterAndLaboratoryChoiceListsItsTechnologies)
{
    BuildTree();
    // The running technology is also a queued one, so switching Queued off hides Running and
    // Waiting, whereas switching In progress off hides only Running. Idle is ready, so No labs
    // with Ready off leaves nothing.
    const std::vector<FilterCase> cases = {
        {"all labs", nullptr, 0, {u"Finished", u"Ready", u"Running", u"Unready", u"Waiting"}},
        {"no labs", nullptr, 1, {u"Idle"}},
        {"lab row", nullptr, 2, {u"Finished", u"Ready", u"Running", u"Unready", u"Waiting"}},
        {"finished off", "ResCheckboxFinished", 0, {u"Ready", u"Running", u"Unready", u"Waiting"}},
        {"queued off", "ResCheckboxQueued", 0, {u"Finished", u"Ready", u"Unready"}},
        {"in progress off", "ResCheckboxInProgress", 0, {u"Finished", u"Ready", u"Unready", u"Waiting"}},
        {"ready off", "ResCheckboxReady", 0, {u"Finished", u"Running", u"Unready", u"Waiting"}},
        {"unready off", "ResCheckboxUnready", 0, {u"Finished", u"Ready", u"Running", u"Waiting"}},
        {"ready off, no labs", "ResCheckboxReady", 1, {}},
    };
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    for (const FilterCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Brings all filters back on, so that a case does not inherit the box the previous one
        // switched off.
        Press("ButtonAllResearches");
        if (test.offFilter)
            SetFilter(test.offFilter, false);
        if (test.labs == 0)
            Press("ButtonAllLabs");
        else if (test.labs == 1)
            Press("ButtonNoLabs");
        else
            Pick("ListboxLabs", u"Lab Alpha");
        // Only picking a row leaves a laboratory selected. The two buttons must clear the
        // selection that an earlier case left behind.
        EXPECT_EQ(List("ListboxLabs")->GetSelectedIndex() >= 0, test.labs == 2);
        std::vector<std::u16string> shown = Shown();
        // The table holds the names sorted, since the list's own orders are tested separately.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, test.shown);
    }
}

TEST_F(ResearchSheet, AFinishedTechnologyShowsItsIconAndTheDoneText)
{
    BuildTree();
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    CGUIWnd* finished = ResearchRow(u"Finished");
    // Fatal, because the row is read right below and RowOf may have found none.
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(IconIn(finished, "ControlQueuedIcon"), "ProcessFinished");
    EXPECT_EQ(TextIn(finished, "ControlETA"), u"done");
    EXPECT_EQ(IconIn(ResearchRow(u"Running"), "ControlQueuedIcon"), "ProcessInProgress");
    EXPECT_EQ(IconIn(ResearchRow(u"Waiting"), "ControlQueuedIcon"), "ProcessQueued");
    EXPECT_EQ(IconIn(ResearchRow(u"Unready"), "ControlQueuedIcon"), "ProcessUnavailable");
    // Ready was added without a time, so it has the default of AddTechnology, which shows as one
    // full day.
    EXPECT_EQ(TextIn(ResearchRow(u"Ready"), "ControlETA"), u"1d 0h");
}

TEST_F(ResearchSheet, OpeningAgainSelectsTheRememberedLaboratoryByItsType)
{
    BuildTree();
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // By busy flag the idle Lab Beta comes first: Lab Alpha's row is not at its type's position.
    Sheet().OnSortLabs(SSheetListRow::BY_BUSY);
    EXPECT_EQ(Names("ListboxLabs"), (std::vector<std::u16string>{u"Lab Beta", u"Lab Alpha"}));
    Pick("ListboxLabs", u"Lab Alpha");
    // The type is remembered and not the row, because the row changes with the sort order.
    EXPECT_EQ(Sheet().GetRememberedLabType(), LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // The busy order is still in force after opening again, so Lab Alpha stands in row 1.
    // Selecting by a remembered first row would give Lab Beta.
    EXPECT_EQ(List("ListboxLabs")->GetSelectedIndex(), 1);
    EXPECT_EQ(Sheet().GetRememberedLabType(), LAB_ACTIVE);
    // The queue list has to follow the restored selection without another click.
    EXPECT_EQ(Names("ListboxQueueR"), (std::vector<std::u16string>{u"Running", u"Waiting"}));
}

// 1.004 and 1.009 days both cut down to 100 hundredths, so the name decides and Alpha comes first.
// With rounding, 1.009 would become 101 and Bravo would lead.
TEST_F(ResearchSheet, TimesInTheSameHundredthOfADayOrderByName)
{
    // Bravo is added before Alpha, so an order that merely kept ties as they were created would
    // fail.
    world.AddTechnology("Bravo", LAB_ACTIVE, 1.004f);
    world.AddTechnology("Alpha", LAB_ACTIVE, 1.009f);
    world.AddTechnology("Charlie", LAB_ACTIVE, 0.5f);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    Sheet().OnSortTechnologies(3);
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Charlie", u"Alpha", u"Bravo"}));
}

TEST_F(ResearchSheet, NamesCompareByCodeUnits)
{
    // The escape ends after C4 because r is not a hexadecimal digit. A following letter from a to
    // f would be read as part of it.
    world.AddTechnology("\xC4rger", LAB_ACTIVE);
    world.AddTechnology("Zeta", LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // A name without a description is its key, each byte widened with its sign: the 8-bit
    // capital A with diaeresis becomes the unit 0xFFC4, still after every ASCII letter.
    const std::vector<std::u16string> shown = Shown();
    // Fatal, as both names are indexed below.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"Zeta");
    EXPECT_EQ(shown[1].substr(1), u"rger");
    // char16_t is unsigned, so the widened unit compares as a large value and not as a negative
    // one.
    EXPECT_GT(shown[1][0], u'Z');
}

// Takes two technologies through add, move and clear. The rule checked throughout is that the head
// of the queue is in construction and whatever stands behind it is held.
TEST_F(ResearchSheet, QueueOperationsStartAndHoldTheHead)
{
    world.AddTechnology("First", LAB_ACTIVE);
    world.AddTechnology("Second", LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // These references are kept over the whole test, so the flags are read from the same objects
    // the queue points to.
    CTechnology& first = world.Tech("First");
    CTechnology& second = world.Tech("Second");
    CBuildingType& alpha = world.Type(LAB_ACTIVE);

    // A selected technology: only Add is usable.
    Pick("ListboxResearches", u"First");
    EXPECT_TRUE(Enabled("ButtonResQueueAdd"));
    for (const char* button : {"ButtonResQueueRemove", "ButtonResQueueUp", "ButtonResQueueDown", "ButtonResQueueClear"})
        EXPECT_FALSE(Enabled(button)) << button;
    Press("ButtonResQueueAdd");
    EXPECT_TRUE(first.queued);
    // The queue was empty, so the first technology is its head and starts at once.
    EXPECT_TRUE(first.inConstruction);
    EXPECT_EQ(Names("ListboxQueueR"), std::vector<std::u16string>{u"First"});
    // The new queue row is selected: Add stays unusable.
    EXPECT_EQ(List("ListboxQueueR")->GetSelectedIndex(), 0);
    EXPECT_FALSE(Enabled("ButtonResQueueAdd"));
    EXPECT_EQ(IconIn(ResearchRow(u"First"), "ControlQueuedIcon"), "ProcessInProgress");

    Pick("ListboxResearches", u"Second");
    Press("ButtonResQueueAdd");
    EXPECT_TRUE(second.queued);
    // Queued behind a running head, the second one is held until its turn comes.
    EXPECT_TRUE(second.onHold);
    ASSERT_EQ(alpha.researchQueue, (std::vector<CTechnology*>{&first, &second}));

    // Up on the first and Down on the last change nothing.
    Pick("ListboxQueueR", 0);
    Press("ButtonResQueueUp");
    Pick("ListboxQueueR", 1);
    Press("ButtonResQueueDown");
    // Compares the queue itself and then the rows, since a move could change one without the
    // other.
    EXPECT_EQ(alpha.researchQueue, (std::vector<CTechnology*>{&first, &second}));
    EXPECT_EQ(Names("ListboxQueueR"), (std::vector<std::u16string>{u"First", u"Second"}));

    // The second moved up starts; the old head is held.
    Press("ButtonResQueueUp");
    // Row 1 was still selected after the Down that did nothing, so this Up acted on Second.
    EXPECT_EQ(alpha.researchQueue, (std::vector<CTechnology*>{&second, &first}));
    EXPECT_EQ(Names("ListboxQueueR"), (std::vector<std::u16string>{u"Second", u"First"}));
    // The selection moves with the technology from row 1 to row 0, so a further Up or Down would
    // still act on the same one.
    EXPECT_EQ(List("ListboxQueueR")->GetSelectedIndex(), 0);
    EXPECT_TRUE(second.inConstruction);
    EXPECT_TRUE(first.onHold);
    EXPECT_FALSE(first.inConstruction);
    EXPECT_FALSE(Enabled("ButtonResQueueAdd"));
    EXPECT_TRUE(Enabled("ButtonResQueueRemove"));

    // Clear: everything held and no longer queued.
    Press("ButtonResQueueClear");
    EXPECT_TRUE(alpha.researchQueue.empty());
    EXPECT_TRUE(Names("ListboxQueueR").empty());
    for (const CTechnology* technology : {&first, &second}) {
        EXPECT_FALSE(technology->queued);
        // This includes Second, which was running until the clear.
        EXPECT_TRUE(technology->onHold);
    }
    EXPECT_FALSE(Enabled("ButtonResQueueRemove"));
    // The refilled list shows the held technologies as ready again: no status template.
    EXPECT_EQ(IconIn(ResearchRow(u"Second"), "ControlQueuedIcon"), "");
}

TEST_F(ResearchSheet, RemoveTakesTheRowAndItsTechnologyOut)
{
    world.AddTechnology("First", LAB_ACTIVE);
    world.AddTechnology("Second", LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    for (const char16_t* name : {u"First", u"Second"}) {
        Pick("ListboxResearches", name);
        Press("ButtonResQueueAdd");
    }
    // Removes the head on purpose, as that is the case in which the next technology has to take
    // over.
    Pick("ListboxQueueR", 0);
    Press("ButtonResQueueRemove");
    EXPECT_EQ(Names("ListboxQueueR"), std::vector<std::u16string>{u"Second"});
    EXPECT_FALSE(world.Tech("First").queued);
    // Second was held behind First and must start now. Otherwise the queue would stand still.
    EXPECT_TRUE(world.Tech("Second").inConstruction);
    EXPECT_EQ(world.Type(LAB_ACTIVE).researchQueue, std::vector<CTechnology*>{&world.Tech("Second")});
}

TEST_F(ResearchSheet, AnExcludingTechnologyQueuedInTheLaboratoryBlocksAdd)
{
    world.AddTechnology("Peace", LAB_ACTIVE);
    world.AddTechnology("War", LAB_ACTIVE);
    // A negative prerequisite excludes: War may not be queued in a laboratory that already has
    // Peace in its queue.
    world.Require(world.Tech("War"), "Peace", PREREQUISITE_NEGATIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    Pick("ListboxResearches", u"War");
    // Peace exists but is not queued yet, so it does not block anything at this point.
    EXPECT_TRUE(Enabled("ButtonResQueueAdd"));
    // The excluding entry is never listed.
    EXPECT_TRUE(Names("ListboxPrereq", "ControlPrereqName").empty());
    Pick("ListboxResearches", u"Peace");
    Press("ButtonResQueueAdd");
    Pick("ListboxResearches", u"War");
    EXPECT_FALSE(Enabled("ButtonResQueueAdd"));
    // The rule is checked on the sheet as well as on the button, so a button left off for another
    // reason would not pass for it.
    EXPECT_FALSE(Sheet().CanQueueSelected());
}

// Each row carries three icons: whether the entry is a technology or an item, whether it is
// required or only helps, and whether it is already known. The two entries differ in all three.
TEST_F(ResearchSheet, PrerequisitesShowKindAndWhetherTheyAreKnown)
{
    world.AddTemplate("Crystal", false, 3);
    world.AddTechnology("Optics", LAB_ACTIVE);
    world.AddTechnology("Laser", LAB_ACTIVE);
    world.Finish(world.Tech("Optics"));
    world.Require(world.Tech("Laser"), "Optics", PREREQUISITE_REQUIRED);
    world.Require(world.Tech("Laser"), "Crystal", PREREQUISITE_HELPING);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    Pick("ListboxResearches", u"Laser");
    // The rows keep the order in which the prerequisites were added. By name, Crystal would come
    // first.
    EXPECT_EQ(Names("ListboxPrereq", "ControlPrereqName"), (std::vector<std::u16string>{u"Optics", u"Crystal"}));
    CGUIListBox* prerequisites = List("ListboxPrereq");
    EXPECT_EQ(IconIn(prerequisites->GetItem(0), "ControlPrereqTypeIcon"), "PrereqTechnology");
    EXPECT_EQ(IconIn(prerequisites->GetItem(0), "ControlPrereqAvailIcon"), "PrereqRequired");
    EXPECT_EQ(IconIn(prerequisites->GetItem(0), "ControlPrereqReqIcon"), "PrereqPossesion");
    EXPECT_EQ(IconIn(prerequisites->GetItem(1), "ControlPrereqTypeIcon"), "PrereqItem");
    EXPECT_EQ(IconIn(prerequisites->GetItem(1), "ControlPrereqAvailIcon"), "PrereqRecommended");
    EXPECT_EQ(IconIn(prerequisites->GetItem(1), "ControlPrereqReqIcon"), "PrereqMissed");
    Pick("ListboxPrereq", 0);
    EXPECT_FALSE(List("ListboxResInfo")->IsHidden());
    // The info list holds just the picked entry, not the details of the selected technology.
    EXPECT_EQ(TextOf(List("ListboxResInfo")), u"Optics");
    EXPECT_EQ(List("ListboxResInfo")->GetItemCount(), 1);
}

// The estimate cuts the running sum of days to whole days after each technology: 1.5 becomes 1,
// and 1 + 1.5 = 2.5 becomes 2. Using the full 3 days would give 216 human instead of 144.
TEST_F(ResearchSheet, TheEstimateTruncatesTheDaysAsItSums)
{
    world.AddTechnology("One", LAB_ACTIVE, 1.5f);
    world.AddTechnology("Two", LAB_ACTIVE, 1.5f);
    world.Type(LAB_ACTIVE).prod_hum = 3;
    world.Type(LAB_ACTIVE).prod_psi = 1;
    // Starts from a fresh pool, then sets only the three stocks the panel shows. One is negative,
    // to show that its sign is kept and not cut to zero.
    world.Pool() = CResourcePool{};
    world.Pool().human = 70, world.Pool().cyborg = -8, world.Pool().psionic = 12;
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // The panel's figures depend on the selected laboratory, so the test stops here if Lab Alpha
    // is not the first row.
    ASSERT_EQ(RowOf("ListboxLabs", u"Lab Alpha"), 0);
    // The selected lab row is the marked one; with an empty queue the panel shows zeros.
    EXPECT_FALSE(ResearchPanel("PanelCost")->IsHidden());
    EXPECT_EQ(Amount("SheetResearch", "PanelCost", "LabelHuman"), u"0");
    for (const char16_t* name : {u"One", u"Two"}) {
        Pick("ListboxResearches", name);
        Press("ButtonResQueueAdd");
    }
    // D = 1, then 2: 3 x 2 x 24 = 144 human, 48 psionic.
    EXPECT_EQ(Amount("SheetResearch", "PanelCost", "LabelHuman"), u"144");
    // Cyborg production was left alone on this laboratory, so its estimate stays at zero whatever
    // the days are.
    EXPECT_EQ(Amount("SheetResearch", "PanelCost", "LabelCyber"), u"0");
    EXPECT_EQ(Amount("SheetResearch", "PanelCost", "LabelPsionic"), u"48");
    // The stocks are shown as they are and the estimate is not taken off them: 70 stays 70
    // although 144 is needed.
    EXPECT_EQ(Amount("SheetResearch", "PanelRemain", "LabelHuman"), u"70");
    EXPECT_EQ(Amount("SheetResearch", "PanelRemain", "LabelCyber"), u"-8");
    EXPECT_EQ(Amount("SheetResearch", "PanelRemain", "LabelPsionic"), u"12");
}

// Goes from one selected laboratory to all of them and then to none. The estimate covers the
// selected one, then the sum, and is finally hidden.
TEST_F(ResearchSheet, AllLabsSumsEveryLaboratoryWithNoneSelected)
{
    world.AddTechnology("One", LAB_ACTIVE, 2.0f);
    world.AddTechnology("Two", LAB_IDLE, 1.0f);
    world.Type(LAB_ACTIVE).prod_hum = 1;
    world.Type(LAB_IDLE).prod_hum = 10;
    // Queued on the types directly, before the window opens, so the page has to take up queues it
    // did not fill itself.
    ASSERT_TRUE(world.Type(LAB_ACTIVE).EnqueueResearch(&world.Tech("One")));
    ASSERT_TRUE(world.Type(LAB_IDLE).EnqueueResearch(&world.Tech("Two")));
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // Lab Alpha is selected on opening: 1 human x 2 days x 24 hours is 48, with nothing yet from
    // Lab Beta.
    EXPECT_EQ(Amount("SheetResearch", "PanelCost", "LabelHuman"), u"48");
    Press("ButtonAllLabs");
    EXPECT_EQ(List("ListboxLabs")->GetSelectedIndex(), -1);
    // -1 stands for no remembered laboratory, so the earlier choice is forgotten along with the
    // selection.
    EXPECT_EQ(Sheet().GetRememberedLabType(), -1);
    EXPECT_EQ(Amount("SheetResearch", "PanelCost", "LabelHuman"), u"288");   // 1 x 2 x 24 + 10 x 1 x 24
    // No lab row: the queue buttons are not usable.
    EXPECT_TRUE(Names("ListboxQueueR").empty());
    Press("ButtonNoLabs");
    EXPECT_TRUE(ResearchPanel("PanelCost")->IsHidden());
}

// A base's own laboratory is listed beside the intrinsic ones once it is complete, while the
// base's area is the player's.
TEST_F(ResearchSheet, APlayersBaseListsItsCompletedLaboratoryBesideTheIntrinsicOnes)
{
    CBase& base = world.AddBase(AREA_PLAYER, {LAB_BUILT, FORGE_BUILT}, false);
    // A reference into the globe's list, so that changing the owner in the loop changes the area
    // the page looks at.
    SubTerritory& area = world.globe->geoGameStruct.geoAreasList[size_t(base.areaIndex)];
    const std::vector<std::u16string> intrinsic{u"Lab Alpha", u"Lab Beta"};
    const std::vector<std::u16string> all{u"Lab Alpha", u"Lab Beta", u"Lab Gamma"};
    // One stage in the base's life. The expected names are held by reference, so the two vectors
    // above have to outlive the steps.
    struct Step
    {
        const char* what;
        bool complete;
        int owner;
        const std::vector<std::u16string>& labs;
    };
    // Each step changes one condition. The first lacks completion, the second meets both
    // conditions, and the third lacks only the ownership, so a page that tested just one of them
    // would fail.
    const Step steps[] = {
        {"still being built", false, AREA_PLAYER, intrinsic},
        {"complete", true, AREA_PLAYER, all},
        {"the area lost", true, AREA_MUTANTS, intrinsic},
    };
    for (const Step& step : steps) {
        // All the base's buildings change together, the forge too, and that one must not appear
        // among the laboratories even when complete.
        for (auto& building : base.buildingSlots)
            building->state = step.complete ? BUILDING_COMPLETE : BUILDING_UNDER_CONSTRUCTION;
        area.areaeOwner = step.owner;
        // Opened again for each step, so that the list is filled from the state just set.
        Open(CBaseManagementWnd::PAGE_RESEARCH);
        std::vector<std::u16string> shown = Names("ListboxLabs");
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, step.labs) << step.what;
    }
}

TEST_F(ResearchSheet, WithoutLaboratoriesTheListIsEmptyAndTheButtonsAreOff)
{
    // Taking the intrinsic mark off both types leaves no laboratory, as this world has no base
    // with one of its own.
    world.Type(LAB_ACTIVE).intrinsic = 0;
    world.Type(LAB_IDLE).intrinsic = 0;
    world.AddTechnology("One", LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    EXPECT_EQ(List("ListboxLabs")->GetItemCount(), 0);
    // With no row to select, the remembered type has to be -1 and not the type of some default
    // laboratory.
    EXPECT_EQ(Sheet().GetRememberedLabType(), -1);
    for (const char* button : {"ButtonResQueueAdd", "ButtonResQueueRemove", "ButtonResQueueUp", "ButtonResQueueDown",
                               "ButtonResQueueClear"})
        EXPECT_FALSE(Enabled(button)) << button;
}

// A double click only leaves a request, which the next OnUpdate carries out as if Add had been
// pressed. With the button off, the request comes to nothing.
TEST_F(ResearchSheet, ADoubleClickOnATechnologyWaitsAFrameAndNeedsItsButton)
{
    world.AddTechnology("One", LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    Pick("ListboxResearches", u"One");
    CGUIControl* item = List("ListboxResearches")->GetSelectedItem();
    ASSERT_NE(item, nullptr);
    // Switched off by hand, because the picked technology would otherwise leave Add usable.
    Control("ButtonResQueueAdd")->Disable();
    window->OnItemDoubleClick(item);
    window->OnUpdate();
    // A second update, to show that the refused double click is not merely late.
    window->OnUpdate();
    EXPECT_FALSE(world.Tech("One").queued);
    Control("ButtonResQueueAdd")->Enable();
    window->OnItemDoubleClick(item);
    // Nothing may happen inside the double click itself. The queueing belongs to the update that
    // follows.
    EXPECT_FALSE(world.Tech("One").queued);
    window->OnUpdate();
    EXPECT_TRUE(world.Tech("One").queued);
}

// One laboratory type is negative and the other lies beyond the known types, so neither can serve
// as an index into them.
TEST_F(ResearchSheet, TechnologiesWithoutALaboratoryTypeAreNeverListed)
{
    world.AddTechnology("Nowhere", -1);
    world.AddTechnology("Beyond", 99);
    world.AddTechnology("Here", LAB_ACTIVE);
    Open(CBaseManagementWnd::PAGE_RESEARCH);
    // Both choices are tried, since a technology without a valid type could easily pass for one
    // that belongs to no working laboratory.
    for (const char* lab : {"ButtonAllLabs", "ButtonNoLabs"}) {
        Press(lab);
        EXPECT_EQ(RowOf("ListboxResearches", u"Nowhere"), -1) << lab;
        EXPECT_EQ(RowOf("ListboxResearches", u"Beyond"), -1) << lab;
    }
    Press("ButtonAllLabs");
    // The valid technology is still listed, so the checks above did not succeed merely because the
    // list was empty.
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"Here"});
}

} // namespace
