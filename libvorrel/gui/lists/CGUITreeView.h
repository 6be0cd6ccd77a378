#pragma once

#include "libvorrel/gui/lists/CGUIListBox.h"

#include <memory>

class CGUITreeControl;
class CGUITreeItem;

// A list box whose rows show the visible part of a tree of items. The view owns the item tree
// (an invisible root and its descendants); each item that has ever been visible owns one row of the
// list box, cloned from a TREE_CONTROL template of the scroll panel and carrying the item as its user
// data. Expanding or collapsing items hides or shows rows; the list box stacks the shown ones.
// Changes mark the view dirty and the next update pass rebuilds the rows. The parent hears 3 when a
// row is selected, 22 and 23 when an item that has a row is expanded or collapsed. The root exists
// from the view's first RefreshLook on; AddItem gives null before it. Main thread only.
class CGUITreeView : public CGUIListBox
{
public:
    enum TreeEvent { EVENT_EXPANDED = 22, EVENT_COLLAPSED = 23 };

    explicit CGUITreeView(CGUIWnd* parent);
    // Copies the list box; the copy has no items, and rows copied with it belong to no item.
    CGUITreeView(const CGUITreeView& source);
    ~CGUITreeView() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void RefreshLook() override;
    bool Show() override;
    int OnKeyDown(int key, int repeat, int flags) override;
    void OnUpdate() override;
    int ReadCustomChild(Loader& loader) override;   // TREE_CONTROL row templates
    void WriteHeader(MDSOutStream& stream) override;
    CGUIControl* Clone() override;

    // Operations added by the tree view, in slot order.
    // A new last child of parent (the root when null).
    virtual CGUITreeItem* CreateItem(CGUITreeItem* parent);
    // The item's row, placed after the nearest row of an earlier item; null without its template.
    virtual CGUIControl* CreateRow(CGUITreeItem* item);
    virtual void OnItemExpanded(CGUITreeItem* item);
    virtual void OnItemCollapsed(CGUITreeItem* item);
    virtual CGUITreeControl* CreateRowTemplate();

    // null before the root exists.
    CGUITreeItem* AddItem(const char* templateName, CGUITreeItem* parent, void* data, bool expanded, bool shown);
    // Removes every row and every item.
    void Clear();
    // Brings the rows of from's subtree (the whole tree for null) up to date and keeps the scroll
    // position: a list scrolled to the end stays at the end, otherwise the first shown pixel stays.
    void RebuildRows(CGUITreeItem* from);
    // The item of the selected row, null when none.
    CGUITreeItem* GetSelectedTreeItem();

    CGUITreeItem* GetRoot() const { return m_root.get(); }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

protected:
    void SendTreeEvent(CGUITreeItem* item, int type);

    std::unique_ptr<CGUITreeItem> m_root;
    bool m_dirty = false;
};

// A tree view whose items carry a caption and two optional colours, shown in their rows.
class CGUITextTreeView : public CGUITreeView
{
public:
    explicit CGUITextTreeView(CGUIWnd* parent);
    ~CGUITextTreeView() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void RefreshLook() override;
    void WriteHeader(MDSOutStream& stream) override;
    CGUITreeItem* CreateItem(CGUITreeItem* parent) override;
    CGUIControl* CreateRow(CGUITreeItem* item) override;
    CGUITreeControl* CreateRowTemplate() override;

    // text, textColour and backColour may be null (not given); colours are r, g, b in 0..1.
    CGUITreeItem* AddTextItem(const char* templateName, CGUITreeItem* parent, const char* text, void* data,
                              bool expanded, bool shown, const float* textColour, const float* backColour);
};
