#include "libvorrel/gui/lists/CGUISelectBox.h"

#include "libvorrel/gui/controls/CGUIButton.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The fixture's window: "Quality" at (20, 30), 104 x 26, shows its choice at (2, 3); its list opens at
// y 26 below it with the items "Low" (20 px), "Medium" (20 px) and "High" (25 px). "Empty" has a
// list without items.
class SelectFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string text = Fixture("SelectBox.txt");
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0)
            << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        box = static_cast<CGUISelectBox*>(window.FindChild("Quality"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsClass("CGUISelectBox"));
        ASSERT_NE(box->GetList(), nullptr);
        loadEvents = window.ControlEvents();
        window.events.clear();
    }
    CGUIControl* Item(int index) const { return CGUIControl::AsControl(box->GetList()->GetChild(index)); }
    // A left click at a point of the window, as the window manager hands it over.
    void Click(int x, int y)
    {
        window.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, x, y, 0);
        window.HandleInput(CGUICmdTarget::IN_LEFT_UP, x, y, 0);
    }
    // Pressing and releasing the shown choice (window point (30, 40)) opens the list.
    void OpenByMouse() { Click(30, 40); }

    ReportLog reports;
    ControlTestDesktop desktop;
    ControlTestWindow window{&desktop};
    CGUISelectBox* box = nullptr;
    Log loadEvents;   // what reached the window while the definition was read
};

TEST_F(SelectFixture, ReadsItsListAndShowsTheFirstTemplate)
{
    EXPECT_TRUE(box->IsDerivedFrom("CGUIControl"));
    EXPECT_TRUE(box->IsDerivedFrom("CGUIWnd"));
    EXPECT_TRUE(box->IsDerivedFrom("CGUIDrawable"));
    EXPECT_FALSE(box->IsDerivedFrom("CGUISelectBox"));
    EXPECT_EQ(box->GetPopUpX(), 2);
    EXPECT_EQ(box->GetPopUpY(), 3);

    CGUIControlPanel* list = box->GetList();
    EXPECT_EQ(list->GetName(), "_List");
    EXPECT_STREQ(list->GetClassName(), "CGUIControlPanel");
    EXPECT_EQ(list->GetControlType(), CGUIControl::CT_CONTAINER);
    EXPECT_TRUE(list->IsHidden());
    ASSERT_EQ(list->GetChildCount(), 3);
    ASSERT_EQ(list->GetTemplateCount(), 3);
    // The items are stacked by their heights.
    EXPECT_EQ(Item(0)->GetPosY(), 0);
    EXPECT_EQ(Item(1)->GetPosY(), 20);
    EXPECT_EQ(Item(2)->GetPosY(), 40);

    CGUIControl* shown = box->GetPopUpButton();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetName(), "_PopUpButton");
    EXPECT_EQ(shown->GetParent(), box);
    EXPECT_EQ(shown->GetPosX(), 2);
    EXPECT_EQ(shown->GetPosY(), 3);
    ASSERT_TRUE(shown->IsClass("CGUIButton"));
    EXPECT_FALSE(static_cast<CGUIButton*>(shown)->GetNotifyReleaseOnLeave());
    EXPECT_EQ(box->GetSelectedItem(), list->GetTemplate(0));

    // A list without items shows nothing.
    auto* empty = static_cast<CGUISelectBox*>(window.FindChild("Empty"));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->GetList(), nullptr);
    EXPECT_EQ(empty->GetPopUpButton(), nullptr);
    EXPECT_EQ(empty->GetSelectedItem(), nullptr);
    // Reading and refreshing choose nothing: no event 3.
    EXPECT_TRUE(loadEvents.empty());
}

TEST_F(SelectFixture, AClickOnAnItemChoosesItClosesTheListAndReportsToTheOwner)
{
    CGUIControlPanel* list = box->GetList();
    OpenByMouse();
    ASSERT_TRUE(box->IsListOpen());
    EXPECT_EQ(window.GetCaptureHolder(), box);
    EXPECT_EQ(box->GetModalCount(), 1);
    EXPECT_EQ(window.GetModalCount(), 1);
    // The release on the shown choice makes the list the active child.
    EXPECT_EQ(box->GetActiveChildIndex(), list->GetIndex());
    EXPECT_TRUE(list->IsActive());
    // While open, the shown items are drawn outside the select box's clipping.
    EXPECT_TRUE(box->GetPopUpButton()->IsNeverClip());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Item(i)->IsNeverClip()) << i;
    const Log opening = window.ControlEvents();
    EXPECT_EQ(std::find(opening.begin(), opening.end(), "Quality:3"), opening.end());

    // "Medium" covers window y 76..95 (select box 30 + list 26 + item 20). The press comes after the
    // double-click time, so the select box reports no double click.
    desktop.Advance(600, 100);
    window.events.clear();
    Click(30, 80);
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(window.GetCaptureHolder(), nullptr);
    EXPECT_EQ(box->GetModalCount(), 0);
    EXPECT_EQ(window.GetModalCount(), 0);
    EXPECT_EQ(box->GetSelectedItem(), Item(1));
    CGUIControl* shown = box->GetPopUpButton();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetName(), "_PopUpButton");
    EXPECT_EQ(shown->GetHeight(), Item(1)->GetHeight());
    EXPECT_EQ(shown->GetPosX(), 2);
    EXPECT_FALSE(static_cast<CGUIButton*>(shown)->GetNotifyReleaseOnLeave());
    EXPECT_FALSE(shown->IsNeverClip());
    EXPECT_FALSE(Item(1)->IsNeverClip());
    // One event 3 from the select box; the item's own press and click stay inside the list.
    EXPECT_EQ(window.ControlEvents(), (Log{"Quality:3"}));
    EXPECT_EQ(window.lastSender, box);
    EXPECT_FALSE(static_cast<CGUIButton*>(Item(1))->IsPressed());
}

TEST_F(SelectFixture, APressOutsideClosesTheListWithoutAChoice)
{
    CGUIControl* before = box->GetSelectedItem();
    OpenByMouse();
    ASSERT_TRUE(box->IsListOpen());
    window.events.clear();
    window.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 300, 200, 0);
    window.HandleInput(CGUICmdTarget::IN_LEFT_UP, 300, 200, 0);
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(window.GetCaptureHolder(), nullptr);
    EXPECT_EQ(box->GetSelectedItem(), before);
    EXPECT_TRUE(window.ControlEvents().empty());
    // A press outside that finds the list closed leaves the modal counts at zero.
    box->OnPressOutside();
    EXPECT_EQ(box->GetModalCount(), 0);
    EXPECT_EQ(window.GetModalCount(), 0);
    // So does the pop-up button's release-by-leaving, and a second press never counts twice.
    box->HandleEvent("_PopUpButton", 4, box->GetPopUpButton());
    box->HandleEvent("_PopUpButton", 4, box->GetPopUpButton());
    EXPECT_EQ(window.GetModalCount(), 1);
    box->HandleEvent("_PopUpButton", 6, box->GetPopUpButton());
    box->HandleEvent("_PopUpButton", 6, box->GetPopUpButton());
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(window.GetModalCount(), 0);
}

TEST_F(SelectFixture, TheListTurnsAnItemClickIntoEventThreeAndDropsTheRest)
{
    CGUIControlPanel* list = box->GetList();
    // A press, a deactivation and the generic clicks of an item go nowhere.
    for (int type : {4, 6, 17, 26, 35})
        EXPECT_FALSE(list->HandleEvent("Low", type, Item(0))) << type;
    EXPECT_TRUE(window.events.empty());
    EXPECT_EQ(box->GetSelectedItem(), list->GetTemplate(0));
    // The click of a control inside an item chooses the item.
    auto* inner = new CGUIControl(Item(2));
    inner->SetName("Inner");
    Item(2)->AddChild(inner, true);
    list->HandleEvent("Inner", 5, inner);
    EXPECT_EQ(box->GetSelectedItem(), Item(2));
    EXPECT_EQ(window.ControlEvents(), (Log{"Quality:3"}));
    // Showing the list releases a held item.
    auto* held = static_cast<CGUIButton*>(Item(0));
    held->Press();
    list->Show();
    EXPECT_FALSE(held->IsPressed());
}

TEST_F(SelectFixture, OperationsAddSelectAndClearWithoutEvents)
{
    CGUIControlPanel* list = box->GetList();
    EXPECT_EQ(box->AddItem("Missing", true), nullptr);
    EXPECT_EQ(list->GetChildCount(), 3);

    CGUIControl* added = box->AddItem("Medium", true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list->GetChildCount(), 4);
    EXPECT_EQ(list->GetChild(3), added);
    EXPECT_EQ(added->GetPosY(), 20 + 20 + 25);
    EXPECT_EQ(box->GetSelectedItem(), added);
    // A pop-up button made by Select keeps the item's release-by-leaving.
    ASSERT_NE(box->GetPopUpButton(), nullptr);
    EXPECT_TRUE(static_cast<CGUIButton*>(box->GetPopUpButton())->GetNotifyReleaseOnLeave());
    // Only one pop-up button at a time.
    int shown = 0;
    for (CGUIHierarchyObject* child : box->GetChildren())
        shown += child->GetName() == "_PopUpButton";
    EXPECT_EQ(shown, 1);

    box->SelectByIndex(2);
    EXPECT_EQ(box->GetSelectedItem(), Item(2));
    EXPECT_EQ(box->GetPopUpButton()->GetHeight(), 25);
    for (int index : {-1, 4, 1000}) {
        box->SelectByIndex(index);
        EXPECT_EQ(box->GetSelectedItem(), Item(2)) << index;
    }
    box->Select(nullptr);
    EXPECT_EQ(box->GetSelectedItem(), Item(2));
    EXPECT_TRUE(window.events.empty());

    box->Clear();
    EXPECT_EQ(list->GetChildCount(), 0);
    EXPECT_EQ(box->GetPopUpButton(), nullptr);
    EXPECT_EQ(box->GetSelectedItem(), nullptr);
    // Refreshed while empty it shows nothing until an item is added.
    box->RefreshLook();
    EXPECT_EQ(box->GetPopUpButton(), nullptr);
    ASSERT_NE(box->AddItem("High", false), nullptr);
    ASSERT_NE(box->GetPopUpButton(), nullptr);
    EXPECT_EQ(box->GetPopUpButton()->GetHeight(), 25);
    EXPECT_TRUE(window.events.empty());
}

TEST_F(SelectFixture, AnItemAddedWhileTheListIsOpenIsNeverClipped)
{
    OpenByMouse();
    ASSERT_TRUE(box->IsListOpen());
    CGUIControl* added = box->AddItem("Low", true);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsNeverClip());
    box->OnPressOutside();
    EXPECT_FALSE(added->IsNeverClip());
}

TEST_F(SelectFixture, WritesItsDefinitionAndReadsItBack)
{
    box->SelectByIndex(1);
    const std::string written = Written(window);
    EXPECT_NE(written.find("SELECTBOX \"Quality\""), std::string::npos);
    EXPECT_NE(written.find("PUB_POSX 2"), std::string::npos);
    EXPECT_NE(written.find("PUB_POSY 3"), std::string::npos);
    EXPECT_NE(written.find("SBLIST \"_List\""), std::string::npos);
    EXPECT_NE(written.find("END_OF_GUI_COMPONENT \"_List\""), std::string::npos);
    EXPECT_EQ(written.find("_PopUpButton"), std::string::npos);
    // The properties come before the control's.
    EXPECT_LT(written.find("PUB_POSY"), written.find("POSX 20"));

    ControlTestWindow back(&desktop);
    ASSERT_EQ(back.LoadDefinitionFromString(written.c_str()), 0)
        << (reports.Lines().empty() ? "" : reports.Lines()[0]);
    auto* again = static_cast<CGUISelectBox*>(back.FindChild("Quality"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->IsClass("CGUISelectBox"));
    EXPECT_EQ(again->GetPopUpX(), 2);
    EXPECT_EQ(again->GetPopUpY(), 3);
    EXPECT_EQ(again->GetPosX(), 20);
    EXPECT_EQ(again->GetWidth(), 104);
    EXPECT_TRUE(again->IsClippingEnabled());
    ASSERT_NE(again->GetList(), nullptr);
    ASSERT_EQ(again->GetList()->GetChildCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again->GetList()->GetChild(i)->GetName(), box->GetList()->GetChild(i)->GetName());
    EXPECT_EQ(again->GetList()->GetPosY(), 26);
    EXPECT_EQ(Written(back), written);
}

TEST_F(SelectFixture, ACopyFindsItsPartsAndChoosesOnItsOwn)
{
    box->SelectByIndex(2);
    window.AddChild(box->Clone(), true);
    auto* copy = static_cast<CGUISelectBox*>(window.GetChild(window.GetChildCount() - 1));
    ASSERT_TRUE(copy->IsClass("CGUISelectBox"));
    EXPECT_EQ(copy->GetPopUpX(), 2);
    ASSERT_NE(copy->GetList(), nullptr);
    EXPECT_NE(copy->GetList(), box->GetList());
    EXPECT_EQ(copy->GetList()->GetTemplateCount(), box->GetList()->GetTemplateCount());
    // The refresh on adding shows the copy's own first template.
    EXPECT_EQ(copy->GetSelectedItem(), copy->GetList()->GetTemplate(0));
    // The copied list turns a click into the copy's choice.
    window.events.clear();
    CGUIHierarchyObject* item = copy->GetList()->GetChild(1);
    copy->GetList()->HandleEvent("Medium", 5, item);
    EXPECT_EQ(copy->GetSelectedItem(), item);
    EXPECT_EQ(box->GetSelectedItem(), box->GetList()->GetChild(2));
    EXPECT_EQ(window.ControlEvents(), (Log{"Quality:3"}));
    EXPECT_EQ(window.lastSender, copy);
}

TEST_F(SelectFixture, DeletingAnOpenSelectBoxReleasesTheCapture)
{
    OpenByMouse();
    ASSERT_EQ(window.GetCaptureHolder(), box);
    ASSERT_EQ(window.GetModalCount(), 1);
    delete window.RemoveChild(box);
    EXPECT_EQ(window.GetCaptureHolder(), nullptr);
    EXPECT_EQ(window.GetModalCount(), 0);
}

TEST(CGUISelectBox, PublishesThePopUpPositionInDesignMode)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUISelectBox designed(&window);
    desktop.GetGUIWndManager()->SetDesignMode(false);
    designed.SetIntProperty("PopUpButtonPosX", 7);
    designed.SetIntProperty("PopUpButtonPosY", 9);
    EXPECT_EQ(designed.GetPopUpX(), 7);
    EXPECT_EQ(designed.GetPopUpY(), 9);
    int value = -1;
    EXPECT_EQ(designed.GetIntProperty("PopUpButtonPosY", value), 9);
    std::vector<olk::CAString> names;
    designed.ListPropertyNames(names);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "PopUpButtonPosX");
    EXPECT_EQ(names[1], "PopUpButtonPosY");
    // A copy publishes none of its own.
    std::unique_ptr<CGUIControl> copy(designed.Clone());
    value = -1;
    EXPECT_EQ(copy->GetIntProperty("PopUpButtonPosX", value), -1);
}

TEST(CGUISelectBox, CraftedDefinitionsFailOrLoadSafely)
{
    ReportLog reports;
    ControlTestDesktop desktop;
    const char* const bad[] = {
        // Only SBLIST is a child of a select box.
        "WINDOW \"W\" CONTROLS SELECTBOX \"S\" CONTROLS BUTTON \"B\" END_OF_GUI_COMPONENT \"B\" END_OF_CONTROLS "
        "END_OF_GUI_COMPONENT \"S\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"",
        // A list whose own block fails.
        "WINDOW \"W\" CONTROLS SELECTBOX \"S\" CONTROLS SBLIST \"L\" PROPERTIES PUB_POSX 1 END_OF_PROPERTIES "
        "END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"S\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"",
        // A closing name that differs.
        "WINDOW \"W\" CONTROLS SELECTBOX \"S\" CONTROLS SBLIST \"L\" END_OF_GUI_COMPONENT \"l\" END_OF_CONTROLS "
        "END_OF_GUI_COMPONENT \"S\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"",
        // SBLIST outside a select box.
        "WINDOW \"W\" CONTROLS SBLIST \"L\" END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"",
    };
    for (const char* text : bad) {
        olk::CAssertReturnScope scope;
        ControlTestWindow window(&desktop);
        EXPECT_EQ(window.LoadDefinitionFromString(text), -1) << text;
    }
    EXPECT_FALSE(reports.Lines().empty());

    // Extreme positions and heights load; stacking them stays in range.
    ControlTestWindow window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(
                  "WINDOW \"W\" CONTROLS SELECTBOX \"S\" PROPERTIES PUB_POSX 2147483647 PUB_POSY -2147483648 "
                  "END_OF_PROPERTIES CONTROLS SBLIST \"L\" CONTROLS "
                  "BUTTON \"A\" PROPERTIES HEIGHT 2147483647 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"A\" "
                  "BUTTON \"B\" PROPERTIES HEIGHT 2147483647 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"B\" "
                  "BUTTON \"C\" PROPERTIES HEIGHT 5 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"C\" "
                  "END_OF_CONTROLS END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"S\" "
                  "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\""),
              0);
    auto* box = static_cast<CGUISelectBox*>(window.FindChild("S"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetPopUpButton()->GetPosX(), 2147483647);
    EXPECT_EQ(box->GetList()->GetChild(2)->GetIndex(), 2);
    EXPECT_EQ(static_cast<CGUIControl*>(box->GetList()->GetChild(2))->GetPosY(), 2147483647);

    // Without a list nothing is shown, added or chosen, and nothing fails.
    CGUISelectBox bare(&window);
    bare.RefreshLook();
    EXPECT_EQ(bare.AddItem("A", true), nullptr);
    bare.SelectByIndex(0);
    bare.HandleEvent("_PopUpButton", 4, nullptr);
    bare.HandleEvent("_PopUpButton", 5, nullptr);
    bare.HandleEvent("_List", 3, nullptr);
    bare.OnPressOutside();
    bare.Clear();
    EXPECT_EQ(bare.GetSelectedItem(), nullptr);
    EXPECT_EQ(window.GetModalCount(), 0);
}

}

// A new caption moves the caret of the box's text; the choice made before stays.
TEST_F(SelectFixture, ACaptionKeepsTheChoice)
{
    box->SelectByIndex(2);
    CGUIControl* button = box->GetPopUpButton();
    box->SetCaption(olk::CLocString("Quality"), false);
    EXPECT_EQ(box->GetSelectedItem(), Item(2));
    EXPECT_EQ(box->GetPopUpButton(), button);
    EXPECT_EQ(box->GetPopUpButton()->GetHeight(), 25);
}
