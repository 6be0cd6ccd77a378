/*
 * Loads small window definitions from text and checks how a tab sheet ties a list of tabs to a
 * list of pages. The text goes through a ControlTestWindow, which records the events that reach
 * it. SheetOf then fetches the sheet, and Hidden turns its pages into a row of flags that can be
 * compared in one line. The tests cover selection by checked tab, by click and by page name, then
 * cloning, writing back and incomplete definitions. A tab and a page belong together by position,
 * so TabB at index 1 shows PageB.
 */
#include "libvorrel/gui/controls/CGUITabSheet.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Two tabs and three pages, the second tab checked when asked.
std::string Sheets(bool checked)
{
    // The first piece is made a std::string so that + joins the rest. The conditional needs its
    // parentheses, because + binds tighter than ?:.
    return std::string(R"(WINDOW "W" CONTROLS TABSHEET "Sheets" PROPERTIES WIDTH 200 HEIGHT 100 END_OF_PROPERTIES
        CONTROLS
          RADIOBUTTON "Tabs" CONTROLS
            CHECKBOX "TabA" END_OF_GUI_COMPONENT "TabA"
            CHECKBOX "TabB" )") + (checked ? "PROPERTIES CHECKED END_OF_PROPERTIES " : "") +
           R"(END_OF_GUI_COMPONENT "TabB"
          END_OF_CONTROLS END_OF_GUI_COMPONENT "Tabs"
          CONTROL "Pages" CONTROLS
            CONTROL "PageA" END_OF_GUI_COMPONENT "PageA"
            CONTROL "PageB" END_OF_GUI_COMPONENT "PageB"
            CONTROL "PageC" END_OF_GUI_COMPONENT "PageC"
          END_OF_CONTROLS END_OF_GUI_COMPONENT "Pages"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "Sheets" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
}

// Gives null when the first child is missing or of another class, so the cast is made only after
// the class check. Callers that assert on the result stop there instead of reading through a wrong
// pointer.
CGUITabSheet* SheetOf(CGUIWnd& window)
{
    return window.GetChildCount() > 0 && window.GetChild(0)->IsClass("CGUITabSheet")
               ? static_cast<CGUITabSheet*>(window.GetChild(0))
               : nullptr;
}

// One flag per page in child order, so {true, false, true} means that just the second of three
// pages shows. The sheet must have a page list, since the pointer is used without a check.
std::vector<bool> Hidden(CGUITabSheet& sheet)
{
    std::vector<bool> hidden;
    for (int i = 0; i < sheet.GetSheetList()->GetChildCount(); ++i)
        hidden.push_back(CGUICmdTarget::FromObject(sheet.GetSheetList()->GetChild(i))->IsHidden());
    return hidden;
}

}

TEST(CGUITabSheet, WithoutASelectedTabEveryPageIsHiddenAndNothingIsSent)
{
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(Sheets(false).c_str()), 0);
    CGUITabSheet* sheet = SheetOf(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsDerivedFrom("CGUIControl"));
    ASSERT_NE(sheet->GetTabList(), nullptr);
    ASSERT_NE(sheet->GetSheetList(), nullptr);
    EXPECT_EQ(sheet->GetTabList()->GetName(), "_TabList");
    EXPECT_EQ(sheet->GetSheetList()->GetName(), "_SheetList");
    // An index of -1 stands for no selection and goes with a null active sheet. Loading then
    // leaves the event list empty.
    EXPECT_EQ(sheet->GetSelectedIndex(), -1);
    EXPECT_EQ(sheet->GetActiveSheet(), nullptr);
    EXPECT_EQ(Hidden(*sheet), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUITabSheet, TheCheckedTabShowsItsPageAndAClickChangesIt)
{
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(Sheets(true).c_str()), 0);
    CGUITabSheet* sheet = SheetOf(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetSelectedIndex(), 1);
    ASSERT_NE(sheet->GetActiveSheet(), nullptr);
    EXPECT_EQ(sheet->GetActiveSheet()->GetName(), "PageB");
    EXPECT_EQ(Hidden(*sheet), (std::vector<bool>{true, false, true}));
    // Loading with a checked tab sends exactly one event. It carries the name of the tab sheet,
    // while the sender recorded with it is the page now shown.
    EXPECT_EQ(window.events, (Log{"Sheets:3"}));
    EXPECT_EQ(window.lastSender, sheet->GetActiveSheet());

    // Emptied so that the comparison below counts just the click and not the event from loading.
    window.events.clear();
    auto* tabA = CGUICheckBox::AsCheckBox(sheet->GetTabList()->GetChild(0));
    // A click takes both halves, button down and button up, at the same point of the tab.
    tabA->OnInput(CGUICmdTarget::IN_LEFT_DOWN, 1, 1, 0);
    tabA->OnInput(CGUICmdTarget::IN_LEFT_UP, 1, 1, 0);
    EXPECT_EQ(sheet->GetSelectedIndex(), 0);
    EXPECT_EQ(Hidden(*sheet), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(window.events, (Log{"Sheets:3"}));
}

TEST(CGUITabSheet, SelectingByNameChoosesTheTabOfThatPage)
{
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(Sheets(false).c_str()), 0);
    CGUITabSheet* sheet = SheetOf(window);
    // PageB is the second page, so its name leads to tab index 1 although no tab was checked in
    // the text.
    sheet->SelectSheetByName("PageB");
    EXPECT_EQ(sheet->GetSelectedIndex(), 1);
    EXPECT_EQ(Hidden(*sheet), (std::vector<bool>{true, false, true}));
    window.events.clear();
    // Neither call may disturb the selection: the first name matches no page, and PageC has index
    // 2 while the tabs end at index 1.
    sheet->SelectSheetByName("Nowhere");
    sheet->SelectSheetByName("PageC");   // a page without a tab is never shown
    EXPECT_EQ(sheet->GetSelectedIndex(), 1);
    EXPECT_EQ(Hidden(*sheet), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(window.events.empty());

    sheet->ShowSelectedSheet(false);
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUITabSheet, ClonesFindTheirOwnPartsAndDefinitionsWriteBack)
{
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(Sheets(true).c_str()), 0);
    CGUITabSheet* sheet = SheetOf(window);
    // The clone belongs to the caller, hence the unique_ptr.
    std::unique_ptr<CGUIControl> copy(sheet->Clone());
    ASSERT_TRUE(copy->IsClass("CGUITabSheet"));
    auto* twin = static_cast<CGUITabSheet*>(copy.get());
    ASSERT_NE(twin->GetTabList(), nullptr);
    // A clone that kept the pointers of its source would pass the null check above, so the lists
    // are compared and their parents must be the twin.
    EXPECT_NE(twin->GetTabList(), sheet->GetTabList());
    EXPECT_EQ(twin->GetTabList()->GetParent(), twin);
    EXPECT_EQ(twin->GetSheetList()->GetParent(), twin);

    MDSTextOutStream out(false);
    window.WriteDefinition(out);
    // The text may be null, and building a std::string from null is undefined.
    const std::string written = out.MemoryText() ? out.MemoryText() : "";
    EXPECT_NE(written.find("TABSHEET \"Sheets\""), std::string::npos) << written;
    ControlTestWindow again;
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    ASSERT_NE(SheetOf(again), nullptr);
    // The checked state went out with the text, so the second window selects index 1 again.
    EXPECT_EQ(SheetOf(again)->GetSelectedIndex(), 1);

    MemoryUsageReport report;
    sheet->MemoryReport(report);
    EXPECT_NE(report.Find("GUITabSheet"), nullptr);
    EXPECT_NE(report.Find("GUIRadioButton"), nullptr);
}

TEST(CGUITabSheet, OtherChildrenFailAndAMissingPartSkipsTheRefresh)
{
    CGUIWnd broken(nullptr);
    // A button as a direct child of the tab sheet makes the whole load fail with -1.
    EXPECT_EQ(broken.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS TABSHEET "S" CONTROLS BUTTON "B"
        END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "S" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              -1);
    // FLAT is refused as a property here, which also fails the load.
    EXPECT_EQ(broken.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS TABSHEET "S" PROPERTIES FLAT TRUE
        END_OF_PROPERTIES END_OF_GUI_COMPONENT "S" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              -1);

    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS TABSHEET "S" CONTROLS CONTROL "P" CONTROLS
        CONTROL "A" END_OF_GUI_COMPONENT "A" END_OF_CONTROLS END_OF_GUI_COMPONENT "P"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "S" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              0);
    CGUITabSheet* sheet = SheetOf(window);
    ASSERT_NE(sheet, nullptr);
    // The lone CONTROL serves as the page list and the tab list stays null. The sheet is then not
    // live and its refresh is skipped, so page A keeps its visible state instead of being hidden
    // for want of a selected tab.
    EXPECT_EQ(sheet->GetTabList(), nullptr);
    EXPECT_FALSE(sheet->IsLive());
    EXPECT_EQ(Hidden(*sheet), (std::vector<bool>{false}));
    sheet->SelectSheetByName("A");
    EXPECT_EQ(sheet->GetSelectedIndex(), -1);
}
