// The window definition that uses every keyword of the push button, check box, radio group, tab
// sheet, timer, progress bar and stacked bar blocks: each block makes its class, and the written
// definition reads back to the same text.

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/objects/CGUITimerComponent.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

}

// Loads the fixture Controls.txt into a window, checks the child controls against a table of names
// and classes, and then sends the window through two more paths. One path writes the definition,
// loads it into a second window and writes it again; the other clones each child. The table
// follows the order of the blocks in the fixture, and the later checks pick children by that same
// position.
TEST(GUIControlDefinition, EveryControlKeywordMakesItsClassAndWritesBack)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    const std::string text = Fixture("Controls.txt");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0);
    struct Child { const char* name; const char* className; };
    const Child children[] = {
        {"Repeat", "CGUIButton"}, {"Option", "CGUICheckBox"}, {"Choice", "CGUIRadioButton"},
        {"Sheets", "CGUITabSheet"}, {"Clock", "CGUITimerComponent"}, {"Heartbeat", "CGUITimerComponent"},
        {"Health", "CGUIProgressBar"}, {"Mix", "CGUIStackedBar"},
    };
    // The loop below indexes children by the window's child number, so a differing count has to
    // end the test here.
    ASSERT_EQ(window.GetChildCount(), static_cast<int>(std::size(children)));
    for (int i = 0; i < window.GetChildCount(); ++i) {
        SCOPED_TRACE(children[i].name);
        EXPECT_EQ(window.GetChild(i)->GetName(), children[i].name);
        EXPECT_STREQ(window.GetChild(i)->GetClassName(), children[i].className);
    }
    // The fixed indices from here on are rows of the table above, counted from 0: 2 is Choice, 5
    // is Heartbeat, 7 is Mix. A block inserted into the fixture shifts these as well as the table.
    auto* choice = static_cast<CGUIRadioButton*>(window.GetChild(2));
    EXPECT_EQ(choice->GetSelectedIndex(), 0);
    auto* sheets = static_cast<CGUITabSheet*>(window.GetChild(3));
    EXPECT_EQ(sheets->GetActiveSheet()->GetName(), "General");
    EXPECT_EQ(static_cast<CGUITimerComponent*>(window.GetChild(5))->GetPeriod(), 1000);
    auto* health = static_cast<CGUIProgressBar*>(window.GetChild(6));
    health->SetPercent(55);
    EXPECT_EQ(health->GetBar0()->GetSkin()->GetComponentCount(), 5);
    EXPECT_EQ(health->GetCaption().GetText(), olk::CWString(u"55 %"));
    EXPECT_EQ(static_cast<CGUIStackedBar*>(window.GetChild(7))->GetSegmentCount(), 2);

    // The comparison is between the first and the second writing, not with the fixture, so the
    // fixture's own layout need not match what the writer produces.
    const std::string written = Written(window);
    ControlTestWindow again(&desktop);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    EXPECT_EQ(Written(again), written);

    // Every control clones to its own class with its children.
    for (int i = 0; i < window.GetChildCount(); ++i) {
        CGUIControl* control = CGUIControl::AsControl(window.GetChild(i));
        ASSERT_NE(control, nullptr);
        // Clone hands over a new object, and the unique_ptr deletes it at the end of each round.
        std::unique_ptr<CGUIControl> copy(control->Clone());
        EXPECT_STREQ(copy->GetClassName(), children[i].className);
        EXPECT_EQ(copy->GetChildCount(), control->GetChildCount());
    }
}
