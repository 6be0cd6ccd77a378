/*
 * Checks a list box through its parts: a scroll panel that holds the items and a scroll bar whose
 * position, 0 to 1, becomes a pixel offset. The List fixture builds a list of known sizes so that
 * positions can be worked out by hand: offset = position * (total length - visible length). Events
 * climb to a RecordingWnd, which logs them as "name:type". After items are hidden, UpdateLayout
 * recomputes the lengths and UpdateScroll then brings the scrolling in line. Later tests load
 * lists from text definitions, write one back and feed in broken ones.
 */
#include "libvorrel/gui/lists/CGUIListBox.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A window without a parent that logs the events reaching it. events and senders grow together, so
// entry i of one belongs to entry i of the other; clearing only one of them breaks the pairing.
// lastSender is not reset when the vectors are cleared.
class RecordingWnd : public CGUIWnd
{
public:
    RecordingWnd() : CGUIWnd(nullptr) {}
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        events.push_back(std::string(senderName) + ":" + std::to_string(type));
        senders.push_back(sender);
        lastSender = sender;
        return true;
    }
    std::vector<std::string> events;
    std::vector<CGUIHierarchyObject*> senders;
    CGUIHierarchyObject* lastSender = nullptr;
};

// A vertical list box whose panel shows 100 pixels, with a template "_Item" 80 x itemHeight, and
// count items named "0", "1", ….
struct List
{
    // The parts exist once the list has been added to the window, so the panel and bar pointers
    // are taken after AddChild. Their sizes are then set by hand: a panel 80 wide and a bar 20
    // wide fill the list's 100, and the slider gets a track of 80.
    explicit List(int count, int itemHeight = 20)
    {
        window.SetRect(0, 0, 300, 300);
        list = new CGUIListBox(&window);
        list->SetName("list");
        list->SetRect(10, 10, 100, 100);
        window.AddChild(list, true);   // makes the panel and the scroll bar
        panel = list->GetItemContainer();
        bar = list->GetScrollBar();
        panel->SetRect(0, 0, 80, 100);
        panel->SetClipRect(0, 0, 80, 100);
        bar->SetRect(80, 0, 20, 100);
        bar->SetScrollAreaLength(80);
        // The pattern must be a child before RefreshLook can turn it into a template, and the
        // template must exist before AddItem can find "_Item" by name.
        auto* pattern = new CGUIButton(panel);
        pattern->SetName("_Item");
        pattern->SetRect(0, 0, 80, itemHeight);
        panel->AddChild(pattern, false);
        panel->RefreshLook();   // the child becomes a template
        list->Clear();          // and leaves the items
        // Items are added without a layout and laid out once below; UpdateLayout sets the lengths
        // on which the offsets of UpdateScroll rest.
        for (int i = 0; i < count; ++i)
            list->AddItem("_Item", std::to_string(i).c_str(), "caption", false, false, -1);
        list->UpdateLayout();
        list->UpdateScroll();
        window.events.clear();
    }
    CGUIControl* Item(int i) const { return list->GetItem(i); }

    RecordingWnd window;
    CGUIListBox* list = nullptr;
    CGUIScrollPanel* panel = nullptr;
    CGUIScrollBar* bar = nullptr;
};

}

TEST(CGUIListBox, MakesItsPartsAndTellsItsClasses)
{
    List l(0);
    EXPECT_STREQ(l.list->GetClassName(), "CGUIListBox");
    EXPECT_TRUE(l.list->IsDerivedFrom("CGUIControl"));
    EXPECT_EQ(l.list->GetMinWidth(), 64);
    EXPECT_EQ(l.list->GetMinHeight(), 64);
    ASSERT_NE(l.panel, nullptr);
    ASSERT_NE(l.bar, nullptr);
    EXPECT_EQ(l.panel->GetName(), "_ScrollPanel");
    EXPECT_EQ(l.bar->GetName(), "_ScrollBar");
    EXPECT_STREQ(l.panel->GetClassName(), "CGUIScrollPanel");
    EXPECT_TRUE(l.panel->IsDerivedFrom("CGUIControlPanel"));
    EXPECT_EQ(l.bar->GetChildCount(), 5);
    EXPECT_EQ(l.list->GetItemCount(), 0);
    EXPECT_EQ(l.list->AddItem("nope", "x", "", true, false, -1), nullptr);
    EXPECT_EQ(l.list->GetItemCount(), 0);
}

TEST(CGUIListBox, TenItemsOfTwentyInAHundredScrollByLinesAndPages)
{
    List l(10);
    EXPECT_EQ(l.list->GetTotalLength(), 200);
    EXPECT_EQ(l.list->GetVisibleLength(), 100);
    EXPECT_EQ(l.bar->GetSliderLength(), 40);   // half of the 80-pixel track
    // The range to scroll is 200 - 100 = 100 pixels. A line is one item, 20 / 100 = 0.2; a page is
    // the visible length, 100 / 100 = 1.0.
    EXPECT_NEAR(l.bar->GetLineStep(), 0.2f, 1e-6f);
    EXPECT_NEAR(l.bar->GetPageStep(), 1.0f, 1e-6f);
    EXPECT_FALSE(l.bar->GetNoScroll());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(l.Item(i)->GetPosY(), 20 * i) << i;

    l.list->SetScroll(0.5f);
    EXPECT_EQ(l.Item(0)->GetPosY(), l.list->GetClipY() - 50);
    EXPECT_EQ(l.Item(3)->GetPosY(), l.list->GetClipY() + 10);

    // The scroll bar's own steps move the items through its event.
    l.bar->GetScrollButton1()->Press();
    // One line step on top of 0.5 gives 0.7, so item 0 goes to -70. The Release below follows so
    // that the button is not left held down.
    EXPECT_NEAR(l.list->GetScrollPosition(), 0.7f, 1e-6f);
    EXPECT_EQ(l.Item(0)->GetPosY(), -70);
    l.bar->GetScrollButton1()->Release();
}

TEST(CGUIListBox, OneWheelNotchScrollsOneLineWhateverItsSize)
{
    List l(10);
    struct Case { int steps; float position; };
    // The sign of the steps counts, not their size: negative scrolls a line down, positive a line
    // up. From 0 the position goes to 0.2, to 0.4 for -120, back to 0.2 for 3, then to 0, where a
    // further step up changes nothing.
    const Case cases[] = {{-1, 0.2f}, {-120, 0.4f}, {3, 0.2f}, {1, 0.0f}, {1, 0.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(l.list->OnWheelOver(c.steps), 0);
        EXPECT_NEAR(l.list->GetScrollPosition(), c.position, 1e-6f);
        // The 0.5f rounds to the nearest pixel; a float product just under a whole number would
        // otherwise be cut down by the cast.
        EXPECT_EQ(l.Item(0)->GetPosY(), -static_cast<int>(c.position * 100.0f + 0.5f));
    }
}

TEST(CGUIListBox, HiddenItemsTakeNoRoomAndAHidingBarShowsTheTop)
{
    List l(10);
    l.list->SetScrollbarAutoHides(true);
    l.list->SetScroll(0.5f);
    l.Item(1)->Hide();
    l.list->UpdateLayout();
    l.list->UpdateScroll();
    EXPECT_EQ(l.list->GetTotalLength(), 180);
    EXPECT_EQ(l.Item(2)->GetPosY(), l.Item(0)->GetPosY() + 20);   // no gap where item 1 was

    // Leaves items 0 and 2 visible, 40 pixels in a view of 100, so nothing can scroll and the
    // earlier offset has to go back to 0.
    for (int i = 3; i < 10; ++i)
        l.Item(i)->Hide();
    l.list->UpdateLayout();
    l.list->UpdateScroll();
    EXPECT_EQ(l.list->GetTotalLength(), 40);
    EXPECT_TRUE(l.bar->IsHidden());
    EXPECT_FLOAT_EQ(l.list->GetScrollPosition(), 0.0f);
    EXPECT_EQ(l.Item(0)->GetPosY(), 0);
    EXPECT_EQ(l.Item(2)->GetPosY(), 20);
    EXPECT_TRUE(l.bar->GetNoScroll());

    // Six visible items make 120, more than the view of 100, so the bar returns; UpdateLayout
    // alone is enough for that.
    l.Item(5)->Show();
    l.Item(6)->Show();
    l.Item(7)->Show();
    l.Item(8)->Show();
    l.list->UpdateLayout();
    EXPECT_FALSE(l.bar->IsHidden());
}

TEST(CGUIListBox, SelectingAnItemReportsItWithTheItemAsSender)
{
    List l(5);
    // The second argument asks for the event. It carries the list's name but has the item as
    // sender, so a parent learns which row was taken without asking the list.
    l.list->SelectItem(2, true);
    EXPECT_EQ(l.list->GetSelectedIndex(), 2);
    EXPECT_EQ(l.list->GetSelectedItem(), l.Item(2));
    EXPECT_TRUE(l.Item(2)->IsCheckedLook());
    EXPECT_EQ(l.window.events, (std::vector<std::string>{"list:3"}));
    EXPECT_EQ(l.window.lastSender, l.Item(2));

    // Silently, and then the selection look moves.
    l.window.events.clear();
    l.list->SelectItem(4, false);
    EXPECT_EQ(l.list->GetSelectedIndex(), 4);
    EXPECT_FALSE(l.Item(2)->IsCheckedLook());
    EXPECT_TRUE(l.Item(4)->IsCheckedLook());
    EXPECT_TRUE(l.window.events.empty());

    // An item activated by a click goes the same way; the item losing the focus says so too.
    l.panel->SetActiveChild(l.Item(1), true);
    // Here the panel was told, not the list, yet the list's selection follows. The old item's 17
    // is logged before the list's 3.
    EXPECT_EQ(l.list->GetSelectedIndex(), 1);
    EXPECT_EQ(l.window.events, (std::vector<std::string>{"4:17", "list:3"}));
    EXPECT_EQ(l.window.lastSender, l.Item(1));
    EXPECT_FALSE(l.Item(4)->IsCheckedLook());

    l.list->SelectItem(-1, false);
    EXPECT_EQ(l.list->GetSelectedIndex(), -1);
    EXPECT_EQ(l.list->GetSelectedItem(), nullptr);

    l.list->SelectItemObject(l.Item(3), false);
    EXPECT_EQ(l.list->GetSelectedIndex(), 3);
    l.list->SelectItemObject(l.list, false);   // not an item
    EXPECT_EQ(l.list->GetSelectedIndex(), 3);
}

namespace {

// Whether the control's look has a black frame: a batch of black triangles besides its face.
bool FramedInBlack(CGUIControl* control)
{
    // Drawn anew first, since the frame depends on the present state. A null canvas ends the loop
    // at once and counts as not framed.
    control->DrawDummy();
    const Canvas* canvas = control->GetCanvas();
    for (int i = 0; canvas && i < canvas->GetBatchCount(); ++i) {
        const Canvas::Batch& batch = canvas->GetBatch(i);
        // Colours are compared exactly and alpha is not looked at; batches without indices are
        // passed over because they draw nothing.
        if (batch.indexCount > 0 && batch.colour[0] == 0.0f && batch.colour[1] == 0.0f && batch.colour[2] == 0.0f)
            return true;
    }
    return false;
}

} // namespace

// The selected row of a list of plain controls is framed in black, and stays framed while the focus
// is elsewhere (its window gave the focus to another window, or another control of the window has
// it); the frame goes with the selection only.
TEST(CGUIListBox, TheSelectedItemStaysFramedWhenTheFocusMovesAway)
{
    RecordingWnd window;
    window.SetRect(0, 0, 300, 300);
    auto* list = new CGUIListBox(&window);
    list->SetName("list");
    list->SetRect(10, 10, 100, 100);
    window.AddChild(list, true);
    auto* other = new CGUIControl(&window);
    other->SetName("other");
    other->SetRect(150, 10, 40, 20);
    window.AddChild(other, true);
    CGUIScrollPanel* panel = list->GetItemContainer();
    auto* pattern = new CGUIControl(panel);
    pattern->SetName("_Row");
    pattern->SetRect(0, 0, 80, 20);
    // The rows are plain controls, not buttons, and their look comes from this style: a full face
    // with a border, which is black for the selected row alone.
    pattern->SetDummyStyle(CGUIDrawable::DS_FULL | CGUIDrawable::DS_BORDER);
    panel->AddChild(pattern, false);
    panel->RefreshLook();
    list->Clear();
    for (int i = 0; i < 3; ++i)
        list->AddItem("_Row", std::to_string(i).c_str(), "", false, false, -1);
    ASSERT_EQ(list->GetItemCount(), 3);
    auto framed = [list] {
        std::vector<bool> rows;
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(FramedInBlack(list->GetItem(i)));
        return rows;
    };
    EXPECT_EQ(framed(), (std::vector<bool>{false, false, false}));

    window.Activate(false);
    list->GetItem(1)->PropagateToRoot(true);   // a click on the row
    ASSERT_EQ(list->GetSelectedIndex(), 1);
    ASSERT_TRUE(list->GetItem(1)->IsActive());
    EXPECT_EQ(framed(), (std::vector<bool>{false, true, false}));

    // Another window takes the focus: the whole window loses it, the row keeps its frame.
    window.Deactivate(true);
    // Active and selected part here: the row is no longer active, but the selected index stays and
    // the frame with it.
    ASSERT_FALSE(list->GetItem(1)->IsActive());
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(framed(), (std::vector<bool>{false, true, false}));
    window.Activate(true);
    EXPECT_EQ(framed(), (std::vector<bool>{false, true, false}));

    // Another control of the window takes it.
    other->PropagateToRoot(true);
    ASSERT_FALSE(list->IsActive());
    EXPECT_EQ(framed(), (std::vector<bool>{false, true, false}));

    list->SelectItem(2, false);
    EXPECT_EQ(framed(), (std::vector<bool>{false, false, true}));
    list->SelectItem(-1, false);
    EXPECT_EQ(framed(), (std::vector<bool>{false, false, false}));
}

TEST(CGUIListBox, AClickOnAnItemSelectsItAndReportsTheItem)
{
    List l(5);
    // The List constructor empties events but not senders; without this line senders[i] below
    // might not belong to events[i].
    l.window.senders.clear();
    // The list stands at (10, 10); item 2 covers y 50..69 of the window.
    l.window.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 55, 0);
    l.window.HandleInput(CGUICmdTarget::IN_LEFT_UP, 15, 55, 0);
    EXPECT_EQ(l.list->GetSelectedIndex(), 2);
    EXPECT_TRUE(l.Item(2)->IsCheckedLook());
    // The item's press and click share the log with the selection, so selections are counted
    // instead of comparing the log whole: exactly one must come, with the item as sender.
    int selections = 0;
    for (size_t i = 0; i < l.window.events.size(); ++i)
        if (l.window.events[i] == "list:3") {
            ++selections;
            EXPECT_EQ(l.window.senders[i], l.Item(2));
        }
    EXPECT_EQ(selections, 1);
    // The button item's own press and click reach the window through the list unchanged.
    EXPECT_NE(std::find(l.window.events.begin(), l.window.events.end(), "2:4"), l.window.events.end());
    EXPECT_NE(std::find(l.window.events.begin(), l.window.events.end(), "2:5"), l.window.events.end());
}

TEST(CGUIListBox, ItemNotificationsReachTheListBoxParentUnchanged)
{
    List l(3);
    auto* button = static_cast<CGUIButton*>(l.Item(1));
    // The hooks are called directly; y 25 lies in item 1, which covers 20 to 39. The list adds no
    // event of its own and leaves the button as sender.
    button->OnLeftDownHook(5, 25);   // press: 4
    button->OnLeftUpHook(5, 25);     // release: 5
    EXPECT_EQ(l.window.events, (std::vector<std::string>{"1:4", "1:5"}));
    EXPECT_EQ(l.window.lastSender, button);
}

TEST(CGUIListBox, OutOfRangeIndexesDoNothingOrGiveNull)
{
    List l(3);
    l.list->SelectItem(1, false);
    // 3 is the first index past the end; -1 is left out because it is the value for no selection.
    for (int index : {3, 99, -2}) {
        SCOPED_TRACE(index);
        l.list->SelectItem(index, true);
        EXPECT_EQ(l.list->GetSelectedIndex(), 1);
        EXPECT_EQ(l.list->GetItem(index), nullptr);
        l.list->RemoveItem(index);
        EXPECT_EQ(l.list->GetItemCount(), 3);
    }
    EXPECT_TRUE(l.window.events.empty());
}

// The selection is an index, and removing a row in front of it does not shift it. Code that
// removes such rows must select again if the same item is meant to stay selected.
TEST(CGUIListBox, RemovingAnItemInFrontOfTheSelectionKeepsTheIndex)
{
    List l(5);
    l.list->SelectItem(3, false);
    CGUIControl* fourth = l.Item(4);
    l.list->RemoveItem(1);
    EXPECT_EQ(l.list->GetItemCount(), 4);
    EXPECT_EQ(l.list->GetSelectedIndex(), 3);
    EXPECT_EQ(l.list->GetSelectedItem(), fourth);   // the index now names the next item

    l.list->RemoveItem(3);   // the selected one
    EXPECT_EQ(l.list->GetSelectedIndex(), -1);

    // Past the end after removals, the selection reads as none.
    l.list->SelectItem(2, false);
    // Three rows are left with index 2 selected; two removals leave one row, so 2 lies past the
    // end and reads as -1.
    l.list->RemoveItem(0);
    l.list->RemoveItem(0);
    EXPECT_EQ(l.list->GetItemCount(), 1);
    EXPECT_EQ(l.list->GetSelectedIndex(), -1);

    l.list->Clear();
    EXPECT_EQ(l.list->GetItemCount(), 0);
    CGUIControl* item = l.list->AddItemWithCaption("_Item", "new", "c");
    ASSERT_NE(item, nullptr);
    l.list->SelectItem(0, true);   // a fresh item at an old active place still activates
    EXPECT_EQ(l.window.events, (std::vector<std::string>{"list:3"}));
}

TEST(CGUIListBox, ItemsAreInsertedWhereAsked)
{
    List l(3);
    CGUIControl* inserted = l.list->AddItem("_Item", "x", "caption", true, false, 1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(l.Item(1), inserted);
    EXPECT_EQ(inserted->GetName(), "x");
    // No UpdateLayout call is needed, as the fourth argument of AddItem is true here: x takes 20
    // and the old item 2 moves from 40 to 60.
    EXPECT_EQ(inserted->GetPosY(), 20);
    EXPECT_EQ(l.Item(3)->GetPosY(), 60);
    CGUIControl* appended = l.list->AddItem("_Item", "y", "caption", true, false, 9);
    EXPECT_EQ(l.Item(4), appended);
    EXPECT_EQ(l.list->AddTemplateItem("_Item", true)->GetName(), "_Item");
    EXPECT_EQ(l.list->AddNamedItem("_Item", "z", true)->GetName(), "z");
    EXPECT_EQ(l.list->GetItemCount(), 7);
}

TEST(CGUIListBox, KeyboardNavigationSkipsHiddenItems)
{
    List l(10);
    EXPECT_EQ(l.list->SelectPrevious(false), nullptr);   // nothing selected
    EXPECT_EQ(l.list->SelectPageUp(false), nullptr);
    // With no selection, the next item is the first one, while previous and page up above gave
    // null.
    EXPECT_EQ(l.list->SelectNext(false), l.Item(0));
    l.Item(1)->Hide();
    l.list->UpdateLayout();
    l.list->UpdateScroll();
    EXPECT_EQ(l.list->SelectNext(false), l.Item(2));
    EXPECT_EQ(l.list->SelectPrevious(false), l.Item(0));
    EXPECT_EQ(l.list->SelectPrevious(false), nullptr);
    EXPECT_EQ(l.list->GetSelectedIndex(), 0);

    // Page down from 0: 2, 3, 4, 5, 6 make 100 pixels (item 1 is hidden).
    EXPECT_EQ(l.list->SelectPageDown(false), l.Item(6));
    EXPECT_EQ(l.list->SelectPageDown(false), l.Item(9));   // the end comes first: the last item walked
    EXPECT_EQ(l.list->SelectPageDown(false), nullptr);
    EXPECT_EQ(l.list->SelectPageUp(false), l.Item(4));     // 8, 7, 6, 5, 4
    // From 4 only 3, 2 and 0 are left to walk, 60 pixels, so the first item is reached before a
    // page is full.
    EXPECT_EQ(l.list->SelectPageUp(false), l.Item(0));     // the start comes first
    EXPECT_EQ(l.list->GetSelectedIndex(), 0);
}

TEST(CGUIListBox, EnsureVisibleBringsAnItemToTheNearerEdge)
{
    List l(10);
    EXPECT_TRUE(l.list->EnsureVisible(l.Item(2)));
    EXPECT_FLOAT_EQ(l.list->GetScrollPosition(), 0.0f);   // already wholly visible

    EXPECT_TRUE(l.list->EnsureVisible(l.Item(7)));        // below: its bottom meets the bottom
    // Item 7 ends at 160, so it needs an offset of 160 - 100 = 60 pixels, and 60 / 100 = 0.6.
    EXPECT_NEAR(l.list->GetScrollPosition(), 0.6f, 1e-6f);
    EXPECT_EQ(l.Item(7)->GetPosY() + 20, 100);

    EXPECT_TRUE(l.list->EnsureVisible(l.Item(4)));   // the bottom edge touching counts as not visible
    EXPECT_NEAR(l.list->GetScrollPosition(), 0.6f, 1e-6f);
    EXPECT_TRUE(l.list->EnsureVisible(l.Item(1)));        // above: it comes to the top
    // Item 1 starts at 20, so it meets the top of the view at 20 / 100 = 0.2.
    EXPECT_NEAR(l.list->GetScrollPosition(), 0.2f, 1e-6f);
    EXPECT_EQ(l.Item(1)->GetPosY(), 0);

    EXPECT_FALSE(l.list->EnsureVisible(l.list));
    EXPECT_FALSE(l.list->EnsureVisible(nullptr));

    // Moving the selection down keeps it in view.
    l.list->SelectItem(5, false);
    for (int i = 0; i < 4; ++i)
        l.list->SelectNext(false);
    EXPECT_EQ(l.list->GetSelectedIndex(), 9);
    EXPECT_FLOAT_EQ(l.list->GetScrollPosition(), 1.0f);
}

TEST(CGUIListBox, TheUpdateBracketKeepsThePixelOffset)
{
    List l(10);
    l.list->SetScroll(0.5f);   // 50 pixels down
    // Brackets nest: the pixel offset is put back by the outermost EndUpdate, so a BeginUpdate
    // without its own EndUpdate would keep that from happening.
    l.list->BeginUpdate();
    l.list->BeginUpdate();
    for (int i = 0; i < 10; ++i)
        l.list->AddItem("_Item", "more", "", false, false, -1);
    l.list->UpdateLayout();   // 400 pixels now
    l.list->EndUpdate();
    EXPECT_NEAR(l.list->GetScrollPosition(), 0.5f, 1e-6f);   // the inner end does nothing
    l.list->EndUpdate();
    // The range is now 400 - 100 = 300, where 0.5 would mean 150 pixels. The old 50 pixels become
    // 50 / 300, so the rows in view stay put.
    EXPECT_NEAR(l.list->GetScrollPosition(), 50.0f / 300.0f, 1e-6f);
    EXPECT_EQ(l.Item(0)->GetPosY(), -50);
}

TEST(CGUIListBox, ResizingStretchesThePanelAndMovesTheBar)
{
    List l(10);
    // The flags let the parts follow the list. With 20 more in width the panel grows from 80 to
    // 100 and the bar moves from 80 to 100; the 40 in height make the visible length 140.
    l.panel->SetAutoResize(true, false);
    l.bar->SetAutoResize(true, false);
    int dw = 20, dh = 40;
    l.list->OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(l.list->GetWidth(), 120);
    EXPECT_EQ(l.list->GetHeight(), 140);
    EXPECT_EQ(l.panel->GetWidth(), 100);
    EXPECT_EQ(l.panel->GetClipHeight(), 140);
    EXPECT_EQ(l.bar->GetPosX(), 100);
    EXPECT_EQ(l.list->GetVisibleLength(), 140);
    EXPECT_EQ(l.bar->GetScrollAreaLength(), 80);   // a vertical bar grows with dh only along its own axis
}

TEST(CGUIListBox, CloneFindsItsOwnPartsAndItems)
{
    List l(4);
    l.list->SelectItem(2, false);
    l.list->SetScrollbarAutoHides(true);
    std::unique_ptr<CGUIControl> copy(l.list->Clone());
    auto* clone = static_cast<CGUIListBox*>(copy.get());
    EXPECT_STREQ(clone->GetClassName(), "CGUIListBox");
    ASSERT_NE(clone->GetItemContainer(), nullptr);
    // The clone has to find the parts among its own children; keeping the original's pointers
    // would tie it to a list that may be destroyed first.
    EXPECT_NE(clone->GetItemContainer(), l.panel);
    EXPECT_EQ(clone->GetItemContainer()->GetParent(), clone);
    ASSERT_NE(clone->GetScrollBar(), nullptr);
    EXPECT_EQ(clone->GetItemCount(), 4);
    // Items and the auto-hide setting are copied, the selection is not: 2 in the original reads as
    // -1 here.
    EXPECT_EQ(clone->GetSelectedIndex(), -1);
    EXPECT_TRUE(clone->GetScrollbarAutoHides());
    EXPECT_NE(clone->GetItemContainer()->FindTemplate("_Item"), nullptr);
}

TEST(CGUIListBox, DefinitionsBuildTheListWithItsTemplateAndWriteItBack)
{
    ReportLog log;
    RecordingWnd window;
    const std::string text = Fixture("ListBox.txt");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0) << (log.Lines().empty() ? "" : log.Lines()[0]);
    auto* list = static_cast<CGUIListBox*>(window.FindChild("Saves"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->IsClass("CGUIListBox"));
    EXPECT_TRUE(list->GetScrollbarAutoHides());
    EXPECT_EQ(list->GetOrientation(), 0);
    ASSERT_NE(list->GetItemContainer(), nullptr);
    ASSERT_NE(list->GetScrollBar(), nullptr);
    EXPECT_EQ(list->GetScrollBar()->GetOrientation(), CGUIScrollBar::VERTICAL);
    EXPECT_NE(list->FindDirectChild("Title"), nullptr);   // other controls are read as in any window
    EXPECT_TRUE(list->IsAutoResize());
    ASSERT_NE(list->GetItemContainer()->FindTemplate("_Item"), nullptr);

    // Clear drops the items but leaves the template, so AddItemWithCaption can still find "_Item".
    list->Clear();
    for (int i = 0; i < 3; ++i)
        list->AddItemWithCaption("_Item", "save", "Slot");
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_TRUE(list->GetScrollBar()->IsHidden());   // three items of 18 fit in 120
    list->SelectItem(1, true);
    EXPECT_EQ(window.events.back(), "Saves:3");

    const std::string written = Written(window);
    EXPECT_NE(written.find("LISTBOX \"Saves\""), std::string::npos) << written;
    EXPECT_NE(written.find("SCROLLBAR_HIDES_WHEN_NOT_NEEDED"), std::string::npos);
    EXPECT_NE(written.find("SCROLLPANEL \"_ScrollPanel\""), std::string::npos);
    EXPECT_NE(written.find("SCROLLBAR \"_ScrollBar\""), std::string::npos);
    // A second window reads the written text, which shows that the output is valid input and that
    // the list comes back with three items.
    RecordingWnd again;
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    auto* reread = static_cast<CGUIListBox*>(again.FindChild("Saves"));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetItemCount(), 3);
    EXPECT_TRUE(reread->GetScrollbarAutoHides());
}

TEST(CGUIListBox, HorizontalListsStackByWidth)
{
    const char* text = R"(WINDOW "W" CONTROLS LISTBOX "row" PROPERTIES WIDTH 100 HEIGHT 64 HORIZONTAL END_OF_PROPERTIES
        CONTROLS SCROLLPANEL "p" PROPERTIES WIDTH 100 HEIGHT 50 CLIPPING_WIDTH 100 CLIPPING_HEIGHT 50
                 CLIPPING_ENABLED END_OF_PROPERTIES
                 CONTROLS BUTTON "_Cell" PROPERTIES WIDTH 30 HEIGHT 50 END_OF_PROPERTIES END_OF_GUI_COMPONENT "_Cell"
                 END_OF_CONTROLS END_OF_GUI_COMPONENT "p"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "row" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    ReportLog log;
    RecordingWnd window;
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    auto* list = static_cast<CGUIListBox*>(window.FindChild("row"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetOrientation(), 1);
    ASSERT_NE(list->GetScrollBar(), nullptr);   // made by the refresh
    list->Clear();
    for (int i = 0; i < 5; ++i)
        list->AddItemWithCaption("_Cell", "c", "");
    // Five cells of 30 make 150, 50 more than the view, so position 1 puts cell 0 at -50 and cell
    // 4 at 120 - 50 = 70.
    EXPECT_EQ(list->GetTotalLength(), 150);
    EXPECT_EQ(list->GetVisibleLength(), 100);
    list->SetScroll(1.0f);
    EXPECT_EQ(list->GetItem(0)->GetPosX(), -50);
    EXPECT_EQ(list->GetItem(4)->GetPosX(), 70);
}

TEST(CGUIListBox, BrokenPartsFailTheDefinition)
{
    // In turn: an unknown property in a panel, a slider closed under the name "x" instead of "s",
    // a property that a list box does not accept, and a text that ends in the middle of a control.
    const char* cases[] = {
        R"(WINDOW "W" CONTROLS LISTBOX "l" CONTROLS SCROLLPANEL "p" PROPERTIES NOPE END_OF_PROPERTIES
           END_OF_GUI_COMPONENT "p" END_OF_CONTROLS END_OF_GUI_COMPONENT "l" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS LISTBOX "l" CONTROLS SCROLLBAR "b" CONTROLS SLIDER "s" END_OF_GUI_COMPONENT "x"
           END_OF_CONTROLS END_OF_GUI_COMPONENT "b" END_OF_CONTROLS END_OF_GUI_COMPONENT "l" END_OF_CONTROLS
           END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS LISTBOX "l" PROPERTIES SCROLL_AREA_LENGTH 4 END_OF_PROPERTIES END_OF_GUI_COMPONENT "l"
           END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS LISTBOX "l" CONTROLS SCROLLPANEL)",
    };
    for (const char* text : cases) {
        ReportLog log;
        RecordingWnd window;
        EXPECT_EQ(window.LoadDefinitionFromString(text), -1) << text;
        EXPECT_FALSE(log.Lines().empty()) << text;
        // A failed load must also leave the window without a half-built list.
        EXPECT_EQ(window.GetChildCount(), 0) << text;
    }
}
