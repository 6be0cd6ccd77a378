#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"

class CGUIScrollBar;
class CGUIScrollPanel;

// A scrolling list of items. Its two parts are children: a scroll panel "_ScrollPanel" whose
// children are the items (cloned at run time from the panel's templates) and a scroll bar
// "_ScrollBar". The list stacks the shown items along its axis (orientation 0: top to bottom by
// height; 1: left to right by width), maps the scroll position to a pixel offset, keeps one selected
// item by index and reports a newly activated item to its parent as event 3 with the item as sender.
// Item indexes are positions among the panel's children; an index outside them does nothing or
// gives null. Operations that place items need both parts (from the definition or OnRefreshParts)
// and do nothing without them. Main thread only.
class CGUIListBox : public CGUIControl
{
public:
    explicit CGUIListBox(CGUIWnd* parent);
    CGUIListBox(const CGUIListBox& source);
    ~CGUIListBox() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Items and content.
    CGUIScrollPanel* GetItemContainer() const { return m_scrollPanel; }
    CGUIScrollBar* GetScrollBar() const { return m_scrollBar; }
    CGUIControl* GetItem(int index) const;   // null outside the items
    int GetItemCount() const;
    // The new item, null when the panel has no template of that name. index -1 (or past the end)
    // appends.
    CGUIControl* AddItem(const char* templateName, const char* itemName, const olk::CLocString& caption,
                         bool relayout, bool translate, int index);
    CGUIControl* AddItemWithCaption(const char* templateName, const char* itemName, const olk::CLocString& caption);
    CGUIControl* AddTemplateItem(const char* templateName, bool relayout);
    CGUIControl* AddNamedItem(const char* templateName, const char* itemName, bool relayout);
    // Deletes the item. Only the selected item's removal changes the selection: removing an item in
    // front of it leaves the index, which then names the next item.
    void RemoveItem(int index);
    void Clear();

    // Selection.
    int GetSelectedIndex();
    CGUIControl* GetSelectedItem();
    void SelectItem(int index, bool notify);   // -1 clears; another index outside the items does nothing
    void SelectItemObject(CGUIControl* item, bool notify);
    // The newly selected item, null when there is no target.
    CGUIControl* SelectNext(bool notify);
    CGUIControl* SelectPrevious(bool notify);
    CGUIControl* SelectPageDown(bool notify);
    CGUIControl* SelectPageUp(bool notify);

    // Scrolling.
    float GetScrollPosition() const;
    void SetScroll(float position);
    void ResetScroll() { SetScroll(0.0f); }
    bool EnsureVisible(CGUIControl* item);   // false when the control is not an item
    void UpdateLayout();
    void UpdateScroll();
    // Keeps the scrolled content in the same pixel place while the items change in between.
    void BeginUpdate();
    void EndUpdate();
    bool GetScrollbarAutoHides() const { return m_hidesWhenNotNeeded; }
    void SetScrollbarAutoHides(bool on) { m_hidesWhenNotNeeded = on; }
    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int orientation) { m_orientation = orientation; }
    void SetAutoLayout(bool on) { m_autoLayout = on; }
    bool GetAutoLayout() const { return m_autoLayout; }
    int GetTotalLength() const { return m_total; }
    int GetVisibleLength() const { return m_visible; }

    GUI_PROPERTY_LEVEL_DECLARATIONS

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void RefreshLook() override;
    void OnRefreshParts() override;
    int OnWheelOver(int steps) override;
    void DrawDummy() override;
    int ReadDefinition(Loader& loader) override;
    int ReadChild(Loader& loader) override;
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    void SetAutoResize(bool on, bool parts) override;
    CGUIControl* Clone() override;

    // Operations added by the list box, in slot order.
    virtual void BuildBindings();
    virtual void FreeBindings();
    virtual void OnScrollBarMoved(CGUIHierarchyObject* sender);
    virtual void OnItemActivated(CGUIHierarchyObject* sender);

protected:
    int LengthOf(const CGUIControl* item) const;   // along the axis
    bool IsShownItem(int index) const;
    void UpdateSelectionLook();
    void ClearAndRefreshMouseOver();
    int FindPrevious() const;
    int FindNext() const;
    int FindPageUp() const;
    int FindPageDown() const;
    CGUIControl* SelectTarget(int index, bool notify);

    CGUICmdBindingTable m_bindings;                 // owned
    std::vector<GUIPropertyEntry*> m_properties;    // owned
    int m_orientation = 0;
    int m_savedTotal = 0;
    float m_savedPosition = 0.0f;
    int m_updateDepth = 0;
    CGUIScrollBar* m_scrollBar = nullptr;       // child: found, not owned
    CGUIScrollPanel* m_scrollPanel = nullptr;   // child: found, not owned
    int m_selected = -1;
    int m_total = 0;
    int m_visible = 0;
    bool m_hidesWhenNotNeeded = false;
    bool m_autoLayout = true;
    bool m_readingDefinition = false;
    bool m_pendingAutoResize = false;
};
