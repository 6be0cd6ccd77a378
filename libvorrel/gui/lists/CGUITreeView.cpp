/*
 * Turns a tree of items into the rows of a list box and lets the keyboard expand, collapse and
 * walk them. Adding items only builds the tree and sets m_dirty; OnUpdate then calls RebuildRows,
 * which brings the rows in line through the items' UpdateRows, and CreateRow finds the place of a
 * new row. A row leads back to its item through its user data, so both must go together, as in
 * Clear. CGUITextTreeView overrides the factory methods so that its items, rows and row templates
 * are all of the text kinds.
 */
#include "libvorrel/gui/lists/CGUITreeView.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/lists/CGUITreeControl.h"
#include "libvorrel/gui/lists/CGUITreeItem.h"

#include <cstring>

namespace {

KeywordTable& TreeChildTable()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // files are set up.
    static KeywordTable table = {{1, "TREE_CONTROL"}};
    return table;
}

enum Key
{
    KEY_RETURN = 0x0D, KEY_SPACE = 0x20, KEY_PAGE_UP = 0x21, KEY_PAGE_DOWN = 0x22, KEY_LEFT = 0x25, KEY_UP = 0x26,
    KEY_RIGHT = 0x27, KEY_DOWN = 0x28, KEY_MULTIPLY = 0x6A, KEY_ADD = 0x6B, KEY_SUBTRACT = 0x6D,
};

// Visible by the visibility rule without the always-visible flag.
bool WouldBeVisible(const CGUITreeItem* item)
{
    // The walk stops at the root, whose shown flag is not tested but whose expanded flag counts
    // for its children. With an expanded root over a shown but collapsed A over B, A passes and B
    // fails.
    for (const CGUITreeItem* walk = item; walk->GetParent(); walk = walk->GetParent())
        if (!walk->IsShown() || !walk->GetParent()->IsExpanded())
            return false;
    return true;
}

}

CGUITreeView::CGUITreeView(CGUIWnd* parent) : CGUIListBox(parent)
{
    SetCustomChildrenByParent(true);
}

// m_root is not copied, so the copy has no tree until its own RefreshLook makes a root.
CGUITreeView::CGUITreeView(const CGUITreeView& source) : CGUIListBox(source)
{
    SetCustomChildrenByParent(true);
    // The copied rows point at the source's items, which this view does not have.
    for (int i = 0; i < GetItemCount(); ++i)
        if (CGUIControl* row = GetItem(i))
            row->SetUserData(nullptr);
}

// Defined here because deleting m_root needs the full CGUITreeItem class, which the header only
// declares.
CGUITreeView::~CGUITreeView() = default;

const char* CGUITreeView::GetClassName() const
{
    return "CGUITreeView";
}

bool CGUITreeView::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITreeView") == 0;
}

bool CGUITreeView::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIListBox") == 0) || CGUIListBox::IsDerivedFrom(name);
}

void CGUITreeView::RefreshLook()
{
    if (!m_root)
        m_root = std::make_unique<CGUITreeItem>(nullptr, this);
    CGUIListBox::RefreshLook();
}

bool CGUITreeView::Show()
{
    // Calls CGUIDrawable's version directly, past any override in CGUIListBox. The rows are
    // rebuilt whatever it returns, since RunUpdatePass skips hidden children and changes may have
    // waited meanwhile.
    const bool result = CGUIDrawable::Show();
    RebuildRows(nullptr);
    return result;
}

void CGUITreeView::OnUpdate()
{
    if (m_dirty)
        RebuildRows(nullptr);
}

CGUITreeItem* CGUITreeView::CreateItem(CGUITreeItem* parent)
{
    CGUITreeItem* under = parent ? parent : m_root.get();
    if (!under)
        return nullptr;
    auto* item = new CGUITreeItem(under, this);
    under->AppendChild(item);
    return item;
}

CGUITreeItem* CGUITreeView::AddItem(const char* templateName, CGUITreeItem* parent, void* data, bool expanded,
                                    bool shown)
{
    CGUITreeItem* item = CreateItem(parent);
    if (!item)
        return nullptr;
    item->SetName(templateName);
    item->SetExpandedFlag(expanded);
    item->SetData(data);
    item->SetShownFlag(shown);
    // Only the parent is tested: a new item under a visible but collapsed parent marks the view
    // dirty too, while one inside a closed branch does not.
    if (WouldBeVisible(item->GetParent()))
        m_dirty = true;
    return item;
}

void CGUITreeView::Clear()
{
    // Rows go first, so that no row is left with user data pointing at a deleted item. The root
    // itself stays for later AddItem calls.
    CGUIListBox::Clear();
    if (m_root)
        m_root->DeleteChildren();
}

CGUIControl* CGUITreeView::CreateRow(CGUITreeItem* item)
{
    // An index of -1 puts the row at the end, which fits an empty list and an item whose nearest
    // earlier row is already last. With rows A, B, D and a new item C between B and D, the search
    // finds B at 1 and gives 2; an item with no earlier row gets 0.
    int index = -1;
    const int count = GetItemCount();
    if (count > 0) {
        CGUITreeItem* earlier = item->GetPrevInOrder();
        while (earlier && !earlier->GetRow())
            earlier = earlier->GetPrevInOrder();
        if (!earlier) {
            index = 0;
        } else if (earlier->GetRow() != GetItem(count - 1)) {
            for (int i = count - 1; i >= 0; --i)
                if (GetItem(i) == earlier->GetRow()) {
                    index = i + 1;
                    break;
                }
        }
    }
    const char* name = item->GetName().c_str();
    CGUIControl* row = CGUIListBox::AddItem(name, name, olk::CLocString(""), false, false, index);
    if (row)
        row->SetUserData(item);
    return row;
}

void CGUITreeView::SendTreeEvent(CGUITreeItem* item, int type)
{
    CGUIControl* row = item->GetRow();
    if (!row)
        return;
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
        if (CGUICmdTarget* target = FromObject(parent))
            target->HandleEvent(row->GetNameText(), type, row);
}

void CGUITreeView::OnItemExpanded(CGUITreeItem* item)
{
    SendTreeEvent(item, EVENT_EXPANDED);
}

void CGUITreeView::OnItemCollapsed(CGUITreeItem* item)
{
    SendTreeEvent(item, EVENT_COLLAPSED);
}

CGUITreeControl* CGUITreeView::CreateRowTemplate()
{
    return new CGUITreeControl(this);
}

void CGUITreeView::RebuildRows(CGUITreeItem* from)
{
    m_dirty = false;
    CGUITreeItem* start = from ? from : m_root.get();
    if (!start || !start->UpdateRows(true))
        return;
    const float position = GetScrollPosition();
    // Keeps the scroll as a distance, because a 0..1 position means another place once the total
    // changes. With a total of 300, 100 visible and position 0.5 the offset is 100; if the total
    // grows to 500, the new position is 100 / 400 = 0.25.
    const float offset = static_cast<float>(m_total - m_visible) * position;
    UpdateLayout();
    float next = 1.0f;
    if (position != 1.0f) {
        const int range = m_total - m_visible;
        next = range > 0 ? offset / static_cast<float>(range) : 0.0f;
        next = next < 0.0f ? 0.0f : next > 1.0f ? 1.0f : next;
    }
    SetScroll(next);
}

CGUITreeItem* CGUITreeView::GetSelectedTreeItem()
{
    CGUIControl* row = GetSelectedItem();
    return row ? static_cast<CGUITreeItem*>(row->GetUserData()) : nullptr;
}

int CGUITreeView::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    CGUITreeItem* item = GetSelectedTreeItem();
    switch (key) {
    case KEY_RETURN:
    case KEY_SPACE:
    case KEY_MULTIPLY:
        if (item && item->SetExpanded(!item->IsExpanded(), key == KEY_MULTIPLY))
            RebuildRows(item);
        return 0;
    case KEY_PAGE_UP:
        SelectPageUp(true);
        return 0;
    case KEY_PAGE_DOWN:
        SelectPageDown(true);
        return 0;
    case KEY_LEFT:
    case KEY_SUBTRACT:
        // False means there was nothing to collapse (no children, or already collapsed), and the
        // key then moves the selection up instead. The right and plus keys mirror this downwards.
        if (item && item->SetExpanded(false, false))
            RebuildRows(item);
        else
            SelectPrevious(true);
        return 0;
    case KEY_RIGHT:
    case KEY_ADD:
        if (item && item->SetExpanded(true, false))
            RebuildRows(item);
        else
            SelectNext(true);
        return 0;
    case KEY_UP:
        SelectPrevious(true);
        return 0;
    case KEY_DOWN:
        SelectNext(true);
        return 0;
    default:
        return 1;
    }
}

int CGUITreeView::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(TreeChildTable());
    // A keyword other than TREE_CONTROL gives 0 before a template is built; -1 reports a
    // definition that failed to read. Until AddChild takes the template, this method owns it and
    // must delete it.
    if (loader.ReadKeyword() != 1)
        return 0;
    CGUIWnd* owner = m_customChildOriginator ? m_customChildOriginator : this;
    CGUITreeControl* row = CreateRowTemplate();
    if (row->ReadDefinition(loader) == -1) {
        delete row;
        return -1;
    }
    owner->AddChild(row, true);
    return 1;
}

void CGUITreeView::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "TREE_VIEW");
}

CGUIControl* CGUITreeView::Clone()
{
    return new CGUITreeView(*this);
}

// ---- Text tree view ------------------------------------------------------------------------------

CGUITextTreeView::CGUITextTreeView(CGUIWnd* parent) : CGUITreeView(parent) {}

CGUITextTreeView::~CGUITextTreeView() = default;

const char* CGUITextTreeView::GetClassName() const
{
    return "CGUITextTreeView";
}

bool CGUITextTreeView::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITextTreeView") == 0;
}

bool CGUITextTreeView::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUITreeView") == 0) || CGUITreeView::IsDerivedFrom(name);
}

void CGUITextTreeView::RefreshLook()
{
    // The root is made here before the base class would make a plain one, which keeps the whole
    // tree of the text kind that CreateRow casts to without a check.
    if (!m_root)
        m_root = std::make_unique<CGUITextTreeItem>(nullptr, this);
    CGUITreeView::RefreshLook();
}

void CGUITextTreeView::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "TEXT_TREE_VIEW");
}

CGUITreeItem* CGUITextTreeView::CreateItem(CGUITreeItem* parent)
{
    CGUITreeItem* under = parent ? parent : m_root.get();
    if (!under)
        return nullptr;
    auto* item = new CGUITextTreeItem(under, this);
    under->AppendChild(item);
    return item;
}

CGUIControl* CGUITextTreeView::CreateRow(CGUITreeItem* item)
{
    CGUIControl* row = CGUITreeView::CreateRow(item);
    if (!row)
        return nullptr;
    const auto* textItem = static_cast<const CGUITextTreeItem*>(item);
    // Indents the caption from the row's own offset: depth 1 adds 17, depth 2 adds 25, depth 3
    // adds 33.
    row->SetTextX(row->GetTextX() + (item->GetDepth() - 1) * 8 + 17);
    row->SetCaption(olk::CLocString(textItem->GetText()), true);
    textItem->ApplyColours(*row);
    return row;
}

CGUITreeControl* CGUITextTreeView::CreateRowTemplate()
{
    return new CGUITextTreeControl(this);
}

CGUITreeItem* CGUITextTreeView::AddTextItem(const char* templateName, CGUITreeItem* parent, const char* text,
                                            void* data, bool expanded, bool shown, const float* textColour,
                                            const float* backColour)
{
    CGUITreeItem* item = AddItem(templateName, parent, data, expanded, shown);
    if (!item)
        return nullptr;
    // AddItem reaches the overridden CreateItem, so the cast holds. Text and colours can still be
    // set after it because the row is made only by a later rebuild.
    auto* textItem = static_cast<CGUITextTreeItem*>(item);
    if (text)
        textItem->SetText(text);
    if (textColour)
        textItem->SetTextColour(textColour);
    if (backColour)
        textItem->SetBackColour(backColour);
    m_dirty = true;
    return item;
}
