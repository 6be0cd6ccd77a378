#pragma once

#include "olk/CAString.h"

#include <vector>

class CGUIControl;
class CGUITreeView;

// One node of a tree view's item tree. Items own their children; the whole tree is also threaded in
// pre-order (root first, then every item followed by its subtree) through exact prevInOrder and
// nextInOrder links, which the view uses to place a new row after the nearest earlier row. An item
// gets its row the first time it is visible; the row belongs to the view's list box and is only
// hidden, never deleted, when the item stops being visible. Main thread only.
class CGUITreeItem
{
public:
    // parent null makes a root (depth 0, expanded).
    CGUITreeItem(CGUITreeItem* parent, CGUITreeView* view);
    CGUITreeItem(const CGUITreeItem&) = delete;
    CGUITreeItem& operator=(const CGUITreeItem&) = delete;
    virtual ~CGUITreeItem();   // deletes the children first
    // Creates the row of a newly visible item and shows or hides the existing row; true on a change.
    virtual bool UpdateRows(bool recursive);

    // Links item as the last child of this item (the pre-order links, siblings and last descendants
    // are kept exact) and takes ownership.
    void AppendChild(CGUITreeItem* item);
    // True when something changed; items without children never change.
    bool SetExpanded(bool expand, bool recursive);
    void SetShown(bool shown, bool alwaysVisible);
    void DeleteChildren();
    bool IsVisible() const;
    // A shown item among the next siblings (the connector line goes on below this item).
    bool HasShownNextSibling() const;

    CGUITreeItem* GetParent() const { return m_parent; }
    bool IsShown() const { return m_shown; }
    void SetShownFlag(bool on) { m_shown = on; }
    bool IsExpanded() const { return m_expanded; }
    void SetExpandedFlag(bool on) { m_expanded = on; }
    int GetDepth() const { return m_depth; }
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    bool IsAlwaysVisible() const { return m_alwaysVisible; }
    const std::vector<CGUITreeItem*>& GetChildren() const { return m_children; }
    CGUITreeItem* GetPrevInOrder() const { return m_prevInOrder; }
    CGUITreeItem* GetNextInOrder() const { return m_nextInOrder; }
    CGUITreeItem* GetPrevSibling() const { return m_prevSibling; }
    CGUITreeItem* GetNextSibling() const { return m_nextSibling; }
    CGUITreeItem* GetLastDescendant() const { return m_lastDescendant; }
    const olk::CAString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    CGUIControl* GetRow() const { return m_row; }
    CGUITreeView* GetView() const { return m_view; }

protected:
    void MarkRowForRedraw() const;
    void MarkSubtreeForRedraw() const;

    CGUITreeItem* m_parent;   // not owned; null for the root
    bool m_shown = true;
    bool m_expanded = false;
    int m_depth = 0;
    void* m_data = nullptr;   // not owned
    bool m_alwaysVisible = false;
    std::vector<CGUITreeItem*> m_children;   // owned
    CGUITreeItem* m_prevInOrder = nullptr;
    CGUITreeItem* m_nextInOrder = nullptr;
    CGUITreeItem* m_prevSibling = nullptr;
    CGUITreeItem* m_nextSibling = nullptr;
    CGUITreeItem* m_lastDescendant = nullptr;
    olk::CAString m_name;
    CGUIControl* m_row = nullptr;   // not owned: an item of the view's list box
    CGUITreeView* m_view;           // not owned
};

// An item with a caption text and two optional colours (r, g, b in 0..1) pushed into its row.
class CGUITextTreeItem : public CGUITreeItem
{
public:
    static constexpr float UNSET[3] = {0.001f, 0.002f, 0.003f};

    CGUITextTreeItem(CGUITreeItem* parent, CGUITreeView* view);

    void SetText(const char* text);
    void SetTextColour(const float* rgb);
    void SetBackColour(const float* rgb);
    const olk::CAString& GetText() const { return m_text; }
    const float* GetTextColour() const { return m_textColour; }
    const float* GetBackColour() const { return m_backColour; }
    static bool IsColourSet(const float* rgb);
    // Puts the text colour into the row's state-0 caption colour and the back colour into its
    // interface colour 0, when they are set.
    void ApplyColours(CGUIControl& row) const;

private:
    olk::CAString m_text;
    float m_textColour[3] = {UNSET[0], UNSET[1], UNSET[2]};
    float m_backColour[3] = {UNSET[0], UNSET[1], UNSET[2]};
};
