#include "libvorrel/gui/lists/CGUITreeView.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUITreeControl.h"
#include "libvorrel/gui/lists/CGUITreeItem.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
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

// The items of the list box's shown rows, top to bottom.
std::vector<CGUITreeItem*> ShownRows(CGUITreeView& view)
{
    std::vector<CGUITreeItem*> items;
    for (int i = 0; i < view.GetItemCount(); ++i) {
        CGUIControl* row = view.GetItem(i);
        if (row && !row->IsHidden())
            items.push_back(static_cast<CGUITreeItem*>(row->GetUserData()));
    }
    return items;
}

// Every pre-order link of the tree against a walk of the children vectors.
void ExpectExactLinks(const CGUITreeItem* root)
{
    std::vector<const CGUITreeItem*> order;
    std::vector<const CGUITreeItem*> stack{root};
    while (!stack.empty()) {
        const CGUITreeItem* item = stack.back();
        stack.pop_back();
        order.push_back(item);
        for (auto it = item->GetChildren().rbegin(); it != item->GetChildren().rend(); ++it)
            stack.push_back(*it);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i]->GetPrevInOrder(), i > 0 ? order[i - 1] : nullptr);
        EXPECT_EQ(order[i]->GetNextInOrder(), i + 1 < order.size() ? order[i + 1] : nullptr);
        const auto& children = order[i]->GetChildren();
        const CGUITreeItem* last = order[i];
        while (!last->GetChildren().empty())
            last = last->GetChildren().back();
        EXPECT_EQ(order[i]->GetLastDescendant(), children.empty() ? nullptr : last);
        for (size_t c = 0; c < children.size(); ++c) {
            EXPECT_EQ(children[c]->GetParent(), order[i]);
            EXPECT_EQ(children[c]->GetDepth(), order[i]->GetDepth() + 1);
            EXPECT_EQ(children[c]->GetPrevSibling(), c > 0 ? children[c - 1] : nullptr);
            EXPECT_EQ(children[c]->GetNextSibling(), c + 1 < children.size() ? children[c + 1] : nullptr);
        }
    }
}

class TreeFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string text = Fixture("Trees.txt");
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0) << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        tree = static_cast<CGUITreeView*>(window.FindChild("Tree"));
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->IsClass("CGUITreeView"));
        ASSERT_NE(tree->GetRoot(), nullptr);
        // As with any list box, the template copies read with the definition are not rows.
        tree->Clear();
    }
    // a (b (c, d), e), f
    void Build(bool expanded)
    {
        a = tree->AddItem("Node", nullptr, nullptr, expanded, true);
        b = tree->AddItem("Node", a, nullptr, expanded, true);
        c = tree->AddItem("Node", b, nullptr, false, true);
        d = tree->AddItem("Node", b, nullptr, false, true);
        e = tree->AddItem("Node", a, nullptr, false, true);
        f = tree->AddItem("Node", nullptr, nullptr, false, true);
    }

    ReportLog reports;
    ControlTestDesktop desktop;
    ControlTestWindow window{&desktop};
    CGUITreeView* tree = nullptr;
    CGUITreeItem *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr;
};

TEST_F(TreeFixture, ReadsViewsAndRowTemplates)
{
    EXPECT_TRUE(tree->IsDerivedFrom("CGUIListBox"));
    EXPECT_TRUE(tree->IsDerivedFrom("CGUIControl"));
    auto* types = static_cast<CGUITextTreeView*>(window.FindChild("Types"));
    ASSERT_NE(types, nullptr);
    EXPECT_TRUE(types->IsClass("CGUITextTreeView"));
    EXPECT_TRUE(types->IsDerivedFrom("CGUITreeView"));
    EXPECT_TRUE(tree->GetCustomChildrenByParent());
    // The TREE_CONTROL block became a template of the scroll panel.
    CGUIScrollPanel* panel = tree->GetItemContainer();
    ASSERT_NE(panel, nullptr);
    CGUIControl* node = panel->FindTemplate("Node");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsClass("CGUITreeControl"));
    CGUIControl* typeItem = types->GetItemContainer()->FindTemplate("TypeItem");
    ASSERT_NE(typeItem, nullptr);
    EXPECT_TRUE(typeItem->IsClass("CGUITextTreeControl"));
    EXPECT_TRUE(typeItem->IsDerivedFrom("CGUITreeControl"));
    // Written back under their own keywords, and read again the same.
    const std::string first = Written(window);
    EXPECT_NE(first.find("TEXT_TREE_VIEW"), std::string::npos);
    EXPECT_NE(first.find("TREE_CONTROL"), std::string::npos);
    ControlTestWindow again(&desktop);
    ASSERT_EQ(again.LoadDefinitionFromString(first.c_str()), 0) << (reports.Lines().empty() ? "" : reports.Lines().back());
    EXPECT_EQ(Written(again), first);
}

TEST_F(TreeFixture, KeepsExactPreOrderLinks)
{
    Build(false);
    ExpectExactLinks(tree->GetRoot());
    // Adding into the middle of the sequence keeps every link exact.
    CGUITreeItem* g = tree->AddItem("Node", d, nullptr, false, true);
    CGUITreeItem* h = tree->AddItem("Node", b, nullptr, false, true);
    CGUITreeItem* i = tree->AddItem("Node", a, nullptr, false, true);
    ExpectExactLinks(tree->GetRoot());
    EXPECT_EQ(g->GetNextInOrder(), h);
    EXPECT_EQ(h->GetNextInOrder(), e);
    EXPECT_EQ(i->GetNextInOrder(), f);
    EXPECT_EQ(tree->GetRoot()->GetLastDescendant(), f);
    EXPECT_EQ(a->GetLastDescendant(), i);
    // Deleting the children leaves the item's successor its next sibling.
    b->DeleteChildren();
    EXPECT_EQ(b->GetNextInOrder(), e);
    EXPECT_EQ(e->GetPrevInOrder(), b);
    EXPECT_EQ(b->GetLastDescendant(), nullptr);
}

TEST_F(TreeFixture, RowsFollowVisibility)
{
    Build(false);
    EXPECT_TRUE(tree->IsDirty());
    EXPECT_EQ(tree->GetItemCount(), 0);   // rows appear at the rebuild
    tree->OnUpdate();
    EXPECT_FALSE(tree->IsDirty());
    // Only the top-level items: everything below a collapsed parent has no row.
    EXPECT_EQ(ShownRows(*tree), (std::vector<CGUITreeItem*>{a, f}));
    EXPECT_EQ(c->GetRow(), nullptr);
    EXPECT_EQ(a->GetRow()->GetName(), "Node");
    EXPECT_EQ(a->GetRow()->GetUserData(), a);
    // Expanding a and b: the new rows go in pre-order between the old ones.
    EXPECT_TRUE(b->SetExpanded(true, false));
    tree->RebuildRows(nullptr);
    EXPECT_EQ(c->GetRow(), nullptr);   // a is still collapsed
    EXPECT_TRUE(a->SetExpanded(true, false));
    tree->RebuildRows(nullptr);
    EXPECT_EQ(ShownRows(*tree), (std::vector<CGUITreeItem*>{a, b, c, d, e, f}));
    // Collapsing a hides its subtree's rows and keeps b's own state; expanding restores it.
    a->SetExpanded(false, false);
    tree->RebuildRows(nullptr);
    EXPECT_EQ(ShownRows(*tree), (std::vector<CGUITreeItem*>{a, f}));
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_EQ(tree->GetItemCount(), 6);   // hidden, not deleted
    a->SetExpanded(true, false);
    tree->RebuildRows(nullptr);
    EXPECT_EQ(ShownRows(*tree), (std::vector<CGUITreeItem*>{a, b, c, d, e, f}));
    // A hidden item takes its subtree out; always-visible brings a row back regardless.
    b->SetShown(false, false);
    tree->RebuildRows(nullptr);
    EXPECT_EQ(ShownRows(*tree), (std::vector<CGUITreeItem*>{a, e, f}));
    c->SetShown(true, true);
    tree->RebuildRows(nullptr);
    EXPECT_EQ(ShownRows(*tree), (std::vector<CGUITreeItem*>{a, c, e, f}));
    // Leaves never change.
    EXPECT_FALSE(f->SetExpanded(true, false));
    // Clear removes rows and items.
    tree->Clear();
    EXPECT_EQ(tree->GetItemCount(), 0);
    EXPECT_TRUE(tree->GetRoot()->GetChildren().empty());
}

TEST_F(TreeFixture, SendsExpandAndCollapseOnlyForItemsWithRows)
{
    Build(false);
    window.events.clear();
    b->SetExpanded(true, false);   // b has no row yet
    EXPECT_TRUE(window.ControlEvents().empty());
    tree->RebuildRows(nullptr);
    a->SetExpanded(true, false);
    a->SetExpanded(false, false);
    EXPECT_EQ(window.ControlEvents(), (Log{"Node:22", "Node:23"}));
    EXPECT_EQ(window.lastSender, a->GetRow());
    // Recursive: every item with children takes the state.
    window.events.clear();
    EXPECT_TRUE(a->SetExpanded(true, true));
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_FALSE(a->SetExpanded(true, true));
}

TEST_F(TreeFixture, KeysExpandCollapseAndMove)
{
    Build(false);
    tree->RebuildRows(nullptr);
    tree->SelectItemObject(a->GetRow(), false);
    struct Step { int key; CGUITreeItem* selected; bool aExpanded; int shown; };
    const Step steps[] = {
        {0x27, a, true, 4},     // Right on a collapsed item expands it
        {0x27, b, true, 4},     // Right on an expanded item moves down
        {0x6B, b, true, 6},     // numeric + expands b
        {0x28, c, true, 6},     // Down
        {0x27, d, true, 6},     // Right on a leaf moves down
        {0x25, c, true, 6},     // Left on a leaf moves up
        {0x26, b, true, 6},     // Up
        {0x25, b, true, 4},     // Left collapses
        {0x0D, b, true, 6},     // Return toggles
        {0x20, b, true, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(tree->OnKeyDown(step.key, 1, 0), 0);
        EXPECT_EQ(tree->GetSelectedTreeItem(), step.selected);
        EXPECT_EQ(a->IsExpanded(), step.aExpanded);
        EXPECT_EQ(static_cast<int>(ShownRows(*tree).size()), step.shown);
    }
    EXPECT_EQ(tree->OnKeyDown('A', 1, 0), 1);   // not a tree key
    // Numeric * gives the whole subtree the new state.
    tree->SelectItemObject(a->GetRow(), false);
    tree->OnKeyDown(0x6A, 1, 0);
    EXPECT_FALSE(a->IsExpanded());
    tree->OnKeyDown(0x6A, 1, 0);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_TRUE(b->IsExpanded());
}

TEST_F(TreeFixture, PressesOnTheBoxOrTwiceWithinHalfASecondToggle)
{
    Build(false);
    tree->RebuildRows(nullptr);
    auto* row = static_cast<CGUITreeControl*>(a->GetRow());
    ASSERT_TRUE(row->IsClass("CGUITreeControl"));
    const int boxX = row->GetAbsPosX() + 4 + 4, boxY = row->GetAbsPosY() + row->GetHeight() / 2;
    const int farX = row->GetAbsPosX() + 100;
    GUITimerTable::SetGUITime(10000);
    EXPECT_TRUE(row->OnLeftDown(boxX, boxY));
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(row->GetLastPressTime(), 0);
    EXPECT_EQ(ShownRows(*tree).size(), 4u);
    // Away from the box: the first press only notes the time, a second one within 500 ms toggles.
    GUITimerTable::SetGUITime(11000);
    row->OnLeftDown(farX, boxY);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(row->GetLastPressTime(), 11000);
    GUITimerTable::SetGUITime(11499);
    row->OnLeftDown(farX, boxY);
    EXPECT_FALSE(a->IsExpanded());
    // The press after a toggle starts a new pair; a pair 500 ms apart is two single presses.
    GUITimerTable::SetGUITime(11600);
    row->OnLeftDown(farX, boxY);
    EXPECT_FALSE(a->IsExpanded());
    GUITimerTable::SetGUITime(12100);
    row->OnLeftDown(farX, boxY);
    EXPECT_FALSE(a->IsExpanded());
    // A press on a leaf's row never changes it.
    auto* leaf = static_cast<CGUITreeControl*>(f->GetRow());
    leaf->OnLeftDown(leaf->GetAbsPosX() + 8, leaf->GetAbsPosY() + 10);
    EXPECT_FALSE(f->IsExpanded());
    GUITimerTable::SetGUITime(0);
}

TEST_F(TreeFixture, TextItemsPushTheirTextAndColoursIntoRows)
{
    auto* types = static_cast<CGUITextTreeView*>(window.FindChild("Types"));
    types->Clear();
    const float red[3] = {1.0f, 0.0f, 0.0f};
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    CGUITreeItem* top = types->AddTextItem("TypeItem", nullptr, "Errors", nullptr, true, true, red, nullptr);
    CGUITreeItem* inner = types->AddTextItem("TypeItem", top, "Disk", nullptr, false, true, nullptr, grey);
    EXPECT_TRUE(types->IsDirty());
    types->OnUpdate();
    ASSERT_NE(inner->GetRow(), nullptr);
    EXPECT_EQ(top->GetRow()->GetCaption(), "Errors");
    EXPECT_EQ(top->GetRow()->GetTextX() + 8, inner->GetRow()->GetTextX());
    int r = 0, g = 0, b = 0;
    top->GetRow()->GetStateTextColor(0, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(inner->GetRow()->GetInterfaceColor(0).r, 127);
    static_cast<CGUITextTreeItem*>(inner)->SetText("Network");
    EXPECT_EQ(inner->GetRow()->GetCaption(), "Network");
    EXPECT_FALSE(CGUITextTreeItem::IsColourSet(static_cast<CGUITextTreeItem*>(inner)->GetTextColour()));
}

TEST(CGUITreeView, AnUnknownRowTemplateMakesNoRowAndACloneHasNoItems)
{
    ReportLog reports;
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(Fixture("Trees.txt").c_str()), 0);
    auto* tree = static_cast<CGUITreeView*>(window.FindChild("Tree"));
    tree->Clear();
    CGUITreeItem* item = tree->AddItem("Missing", nullptr, nullptr, false, true);
    tree->RebuildRows(nullptr);
    EXPECT_EQ(item->GetRow(), nullptr);
    CGUITreeItem* node = tree->AddItem("Node", nullptr, nullptr, false, true);
    tree->RebuildRows(nullptr);
    ASSERT_NE(node->GetRow(), nullptr);
    std::unique_ptr<CGUIControl> copy(tree->Clone());
    auto* clone = static_cast<CGUITreeView*>(copy.get());
    EXPECT_EQ(clone->GetRoot(), nullptr);
    for (int i = 0; i < clone->GetItemCount(); ++i)
        EXPECT_EQ(clone->GetItem(i)->GetUserData(), nullptr);
    // A view without its first RefreshLook has no root and adds nothing.
    CGUITreeView bare(&window);
    EXPECT_EQ(bare.AddItem("Node", nullptr, nullptr, false, true), nullptr);
}

}
