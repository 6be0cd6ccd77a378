/*
 * Keeps the tree behind a tree view: parent and sibling links, a chain through the items in
 * display order, and the flags that decide whether an item can be seen. Rows are made on demand,
 * when UpdateRows first finds an item visible, and are hidden or shown afterwards. Changes to the
 * structure or the flags mark just those rows whose connector lines or expander box may look
 * different. Text items hold their text and colours themselves and pass changes on to the row if
 * there is one.
 */
#include "libvorrel/gui/lists/CGUITreeItem.h"

#include "libvorrel/gui/lists/CGUITreeControl.h"
#include "libvorrel/gui/lists/CGUITreeView.h"

#include <cstring>

namespace {

void MarkForRedraw(CGUIControl* row)
{
    // Items without a row are common, since a row is made only once its item is visible. The class
    // test guards the cast, and other controls are ignored.
    if (row && (row->IsClass("CGUITreeControl") || row->IsDerivedFrom("CGUITreeControl")))
        static_cast<CGUITreeControl*>(row)->MarkForRedraw();
}

uint8_t ToByte(float component)
{
    // Values are clamped and then cut, not rounded: 0.5 gives 127, 1.2 gives 255 and -0.1 gives 0.
    const float scaled = component * 255.0f;
    return scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

}

CGUITreeItem::CGUITreeItem(CGUITreeItem* parent, CGUITreeView* view) : m_parent(parent), m_view(view)
{
    // An item without a parent is the root: it starts expanded at depth 0, so its children can be
    // seen at once. The constructor does not enter the item in the parent's children; AppendChild
    // does that.
    m_expanded = parent == nullptr;
    m_depth = parent ? parent->m_depth + 1 : 0;
}

CGUITreeItem::~CGUITreeItem()
{
    DeleteChildren();
}

void CGUITreeItem::DeleteChildren()
{
    // The order from front to back matters. Each child's destructor comes through this method too
    // and writes to its next sibling, which must still exist then.
    for (CGUITreeItem* child : m_children) {
        child->m_parent = nullptr;
        delete child;
    }
    m_children.clear();
    m_lastDescendant = nullptr;
    m_nextInOrder = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_prevInOrder = this;
}

void CGUITreeItem::AppendChild(CGUITreeItem* item)
{
    // The item becomes a collapsed, shown child and from now on is deleted with this one. It
    // should bring no children of its own: their depths are not renewed, and its link to the next
    // item in order is overwritten.
    item->m_parent = this;
    item->m_depth = m_depth + 1;
    item->m_shown = true;
    item->m_expanded = false;
    item->m_alwaysVisible = false;
    CGUITreeItem* last = m_children.empty() ? nullptr : m_children.back();
    item->m_prevSibling = last;
    item->m_nextSibling = nullptr;
    if (last)
        last->m_nextSibling = item;
    // The new item follows the last item of this whole subtree, not the last child. If A has child
    // B and B has child C, appending D to A gives the order A, B, C, D.
    CGUITreeItem* before = m_lastDescendant ? m_lastDescendant : this;
    item->m_prevInOrder = before;
    item->m_nextInOrder = before->m_nextInOrder;
    before->m_nextInOrder = item;
    if (item->m_nextInOrder)
        item->m_nextInOrder->m_prevInOrder = item;
    // The new item ends this subtree, and every enclosing subtree that this one ends.
    for (CGUITreeItem* walk = this; walk; walk = walk->m_parent) {
        walk->m_lastDescendant = item;
        // A next sibling means that the enclosing subtree ends further on, in that sibling, so its
        // last descendant stays as it is.
        if (walk->m_nextSibling)
            break;
    }
    m_children.push_back(item);
    if (last) {
        // The former last child now has a sibling below it, so its line must go on downwards, and
        // the rows in its subtree must carry that line through.
        MarkForRedraw(last->m_row);
        last->MarkSubtreeForRedraw();
    } else {
        // A first child gives this row an expander box it did not have before.
        MarkForRedraw(m_row);
    }
}

void CGUITreeItem::MarkRowForRedraw() const
{
    MarkForRedraw(m_row);
}

void CGUITreeItem::MarkSubtreeForRedraw() const
{
    // The item's own row is not marked here; a caller that needs it must mark it as well.
    for (const CGUITreeItem* child : m_children) {
        MarkForRedraw(child->m_row);
        child->MarkSubtreeForRedraw();
    }
}

bool CGUITreeItem::IsVisible() const
{
    // The always visible flag wins over the item's own shown flag and over collapsed ancestors.
    // The root counts as visible too.
    if (m_alwaysVisible || !m_parent)
        return true;
    if (!m_shown || !m_parent->m_expanded)
        return false;
    // Each ancestor below the root must be shown and have an expanded parent; a single collapsed
    // level hides everything under it.
    for (const CGUITreeItem* walk = m_parent; walk->m_parent; walk = walk->m_parent)
        if (!walk->m_shown || !walk->m_parent->m_expanded)
            return false;
    return true;
}

bool CGUITreeItem::HasShownNextSibling() const
{
    // Hidden siblings are skipped, so that no connector line leads down to a row that is not
    // there.
    for (const CGUITreeItem* walk = m_nextSibling; walk; walk = walk->m_nextSibling)
        if (walk->m_shown)
            return true;
    return false;
}

bool CGUITreeItem::UpdateRows(bool recursive)
{
    bool changed = false;
    const bool visible = IsVisible();
    // The root never gets a row because it has no parent, and an item without a view cannot make
    // one.
    if (!m_row && m_parent && visible && m_view) {
        m_row = m_view->CreateRow(this);
        changed = true;
    }
    // Being hidden and being visible must differ, so equal values mean that the row is out of step
    // and has to be switched.
    if (m_row && m_row->IsHidden() == visible) {
        visible ? (void)m_row->Show() : m_row->Hide();
        changed = true;
    }
    if (recursive)
        for (CGUITreeItem* child : m_children)
            changed = child->UpdateRows(true) || changed;
    return changed;
}

bool CGUITreeItem::SetExpanded(bool expand, bool recursive)
{
    bool changed = false;
    // A leaf keeps its flag, and setting the present state again does not notify the view.
    if (!m_children.empty() && expand != m_expanded) {
        m_expanded = expand;
        MarkRowForRedraw();
        if (m_view) {
            // The flag is already changed when the view is told, so visibility tests made from
            // there see the new state.
            expand ? m_view->OnItemExpanded(this) : m_view->OnItemCollapsed(this);
            m_view->SetDirty(true);
        }
        changed = true;
    }
    // The children are visited even when this item did not change, so a whole subtree can be set
    // in one call.
    if (recursive)
        for (CGUITreeItem* child : m_children)
            changed = child->SetExpanded(expand, true) || changed;
    return changed;
}

void CGUITreeItem::SetShown(bool shown, bool alwaysVisible)
{
    if (shown == m_shown && alwaysVisible == m_alwaysVisible)
        return;
    m_shown = shown;
    m_alwaysVisible = alwaysVisible;
    // Only this item's row is updated here. If the row did not change, or a shown sibling still
    // follows, the line of the sibling above stays right.
    if (!UpdateRows(false) || HasShownNextSibling())
        return;
    // The nearest shown sibling above gains or loses its line downwards. With A, B and C, hiding C
    // makes B the last one, so B is redrawn.
    for (CGUITreeItem* walk = m_prevSibling; walk; walk = walk->m_prevSibling)
        if (walk->m_shown) {
            walk->MarkRowForRedraw();
            return;
        }
}

// ---- Text items ----------------------------------------------------------------------------------

CGUITextTreeItem::CGUITextTreeItem(CGUITreeItem* parent, CGUITreeView* view) : CGUITreeItem(parent, view) {}

bool CGUITextTreeItem::IsColourSet(const float* rgb)
{
    // One component that differs from the unset mark is enough to count as a colour.
    return rgb[0] != UNSET[0] || rgb[1] != UNSET[1] || rgb[2] != UNSET[2];
}

void CGUITextTreeItem::SetText(const char* text)
{
    if (!text || m_text == text)
        return;
    m_text = text;
    // Without a row the text is only kept in the item; an existing row takes it at once.
    if (m_row)
        m_row->SetCaption(olk::CLocString(text), true);
}

void CGUITextTreeItem::SetTextColour(const float* rgb)
{
    // A null pointer or the same three values change nothing, which spares the row a needless
    // update.
    if (!rgb || std::memcmp(rgb, m_textColour, sizeof m_textColour) == 0)
        return;
    std::memcpy(m_textColour, rgb, sizeof m_textColour);
    if (m_row)
        m_row->SetTextColor(0, ToByte(rgb[0]), ToByte(rgb[1]), ToByte(rgb[2]));
}

void CGUITextTreeItem::SetBackColour(const float* rgb)
{
    if (!rgb || std::memcmp(rgb, m_backColour, sizeof m_backColour) == 0)
        return;
    std::memcpy(m_backColour, rgb, sizeof m_backColour);
    if (m_row)
        m_row->SetColor(0, ToByte(rgb[0]), ToByte(rgb[1]), ToByte(rgb[2]));
}

void CGUITextTreeItem::ApplyColours(CGUIControl& row) const
{
    // A colour that was never set is not passed on, so the row keeps the one it has.
    if (IsColourSet(m_textColour))
        row.SetTextColor(0, ToByte(m_textColour[0]), ToByte(m_textColour[1]), ToByte(m_textColour[2]));
    if (IsColourSet(m_backColour))
        row.SetColor(0, ToByte(m_backColour[0]), ToByte(m_backColour[1]), ToByte(m_backColour[2]));
}
