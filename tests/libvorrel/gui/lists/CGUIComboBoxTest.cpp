/*
 * Checks a combo box made of a shown choice, a pop-up button and a drop-down list box, loaded from
 * text definitions into a ControlTestWindow. The fixture loads Combos.txt and finds the control
 * "Combo"; the tests then call its handlers directly and read back geometry, open state and
 * choice. Events that climb to the window are logged as "name:type", where type 3 reports a
 * selection. The log keeps growing until it is cleared, so the choosing test clears it before the
 * steps it measures.
 */
#include "libvorrel/gui/lists/CGUIComboBox.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class ComboFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string text = Fixture("Combos.txt");
        ASSERT_FALSE(text.empty());
        // The message is built only on failure; the empty check keeps Lines()[0] from indexing an
        // empty vector.
        ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0) << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        combo = static_cast<CGUIComboBox*>(window.FindChild("Combo"));
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->IsClass("CGUIComboBox"));
        ASSERT_NE(combo->GetListBox(), nullptr);
    }
    // Rows "0".."count-1" of height 20 in place of the rows read with the definition.
    void Fill(int count)
    {
        CGUIListBox* list = combo->GetListBox();
        list->Clear();
        // A failed ASSERT here returns from Fill only; the calling test goes on with the rows
        // added so far.
        for (int i = 0; i < count; ++i)
            ASSERT_NE(list->AddItem("_Item", std::to_string(i).c_str(), olk::CLocString("x"), true, false, -1), nullptr);
    }

    // The order counts: window takes the address of desktop, so the desktop has to be built before
    // it and destroyed after it. combo points into the window's tree and is not deleted here.
    ReportLog reports;
    ControlTestDesktop desktop;
    ControlTestWindow window{&desktop};
    CGUIComboBox* combo = nullptr;
};

TEST_F(ComboFixture, AnIndexBeyondTheRowsEndsWithRowZeroAndOneEvent)
{
    EXPECT_EQ(combo->GetListBoxHeight(), 50);
    EXPECT_EQ(combo->GetButtonWidth(), 18);
    // SELECTED_ITEMINDEX 99 names no row: no selection from it, then the layout takes row 0.
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    // The log is compared whole, so a second selection event, say one for the rejected 99, would
    // fail.
    EXPECT_EQ(window.ControlEvents(), (Log{"Combo:3"}));
    ASSERT_NE(combo->GetSelectedItem(), nullptr);
    EXPECT_EQ(combo->GetSelectedItem()->GetName(), "_SelectedItem");
    EXPECT_EQ(combo->GetSelectedItem()->GetWidth(), 120 - 18);
    ASSERT_NE(combo->GetButton(), nullptr);
    EXPECT_FALSE(combo->GetButton()->GetNotifyReleaseOnLeave());
    EXPECT_EQ(combo->GetButton()->GetPosX(), 120 - 18);
    EXPECT_TRUE(combo->GetListBox()->IsHidden());
    auto* names = static_cast<CGUIComboBox*>(window.FindChild("Names"));
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->IsClass("CGUITextComboBox"));
    EXPECT_TRUE(names->IsDerivedFrom("CGUIComboBox"));
    // The missing parts are made by the refresh.
    EXPECT_NE(names->GetListBox(), nullptr);
    EXPECT_NE(names->GetButton(), nullptr);
    // Writing gives the choice that the layout settled on, 0, not the 99 that was read.
    const std::string written = Written(window);
    EXPECT_NE(written.find("TEXT_COMBOBOX"), std::string::npos);
    EXPECT_NE(written.find("LISTBOX_HEIGHT 50"), std::string::npos);
    EXPECT_NE(written.find("SELECTED_ITEMINDEX 0"), std::string::npos);
}

// The drop-down is as high as its rows, up to LISTBOX_HEIGHT: 10 rows of 20 make 200 and are cut
// to 50 with a bar, 2 rows make 40 and need none.
TEST_F(ComboFixture, AListTallerThanItsHeightGetsAScrollBar)
{
    struct Case { int rows; int height; bool bar; };
    for (const Case& c : {Case{10, 50, true}, Case{2, 40, false}}) {
        SCOPED_TRACE(c.rows);
        Fill(c.rows);
        combo->RefreshLook();
        CGUIListBox* list = combo->GetListBox();
        EXPECT_EQ(list->GetHeight(), c.height);
        EXPECT_EQ(list->GetPosY(), 20);
        EXPECT_EQ(list->GetWidth(), 120);
        CGUIScrollBar* bar = list->GetScrollBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->IsHidden(), !c.bar);
        if (c.bar) {
            EXPECT_EQ(bar->GetPosX(), 120 - 18);
            EXPECT_EQ(bar->GetWidth(), 18);
            EXPECT_EQ(bar->GetHeight(), 50);
        }
    }
}

TEST_F(ComboFixture, OpensChoosesAndClosesWithoutChangingOnAPressOutside)
{
    Fill(5);
    combo->RefreshLook();
    window.events.clear();
    combo->HandleEvent("_PopUpButton", 4, combo->GetButton());
    EXPECT_TRUE(combo->IsListOpen());
    EXPECT_TRUE(combo->IsModal());
    combo->OnPressOutside();
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_FALSE(combo->IsModal());
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_TRUE(window.ControlEvents().empty());
    // Choosing a row in the open list takes it and closes the list.
    combo->HandleEvent("_PopUpButton", 4, combo->GetButton());
    // The list's own event 3 does not reach the window: the combo takes it, closes the list and
    // reports under its own name with itself as sender.
    combo->GetListBox()->SelectItem(3, true);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    // The old row's deactivation (17) passes up unchanged.
    EXPECT_EQ(window.ControlEvents(), (Log{"0:17", "Combo:3"}));
    EXPECT_EQ(window.lastSender, combo);
    // The shown choice toggles the list too.
    combo->HandleEvent("_SelectedItem", 5, combo->GetSelectedItem());
    EXPECT_TRUE(combo->IsListOpen());
    combo->HandleEvent("_PopUpButton", 6, combo->GetButton());
    EXPECT_FALSE(combo->IsListOpen());
    // A copy keeps the choice.
    std::unique_ptr<CGUIControl> copy(combo->Clone());
    // Unlike a cloned CGUIListBox, whose selection reads -1 after copying, a cloned combo still
    // answers 3.
    EXPECT_EQ(static_cast<CGUIComboBox*>(copy.get())->GetSelectedIndex(), 3);
}

TEST(CGUIComboBox, CraftedDefinitionsFailOrAreClamped)
{
    ReportLog reports;
    ControlTestDesktop desktop;
    // The first text puts a LABEL among the parts of a combo box; the second gives LISTBOX_HEIGHT
    // no number and never closes its properties.
    const char* const bad[] = {
        "WINDOW \"W\" CONTROLS COMBOBOX \"C\" CONTROLS LABEL \"L\" END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS "
        "END_OF_GUI_COMPONENT \"C\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"",
        "WINDOW \"W\" CONTROLS COMBOBOX \"C\" PROPERTIES LISTBOX_HEIGHT END_OF_GUI_COMPONENT \"W\"",
    };
    for (const char* text : bad) {
        ControlTestWindow window(&desktop);
        EXPECT_EQ(window.LoadDefinitionFromString(text), -1) << text;
    }
    // Negative and huge sizes give no negative widths.
    ControlTestWindow window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(
                  "WINDOW \"W\" CONTROLS COMBOBOX \"C\" PROPERTIES WIDTH 50 HEIGHT 10 LISTBOX_HEIGHT -5 "
                  "BUTTON_WIDTH 100000 SELECTED_ITEMINDEX -7 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"C\" "
                  "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\""),
              0);
    auto* combo = static_cast<CGUIComboBox*>(window.FindChild("C"));
    ASSERT_NE(combo, nullptr);
    // -7 ends as -1, where 99 in the fixture ended as 0: this definition gives no rows, so there
    // is no row 0 to take.
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(combo->GetListBox()->GetHeight(), 0);
}

}
