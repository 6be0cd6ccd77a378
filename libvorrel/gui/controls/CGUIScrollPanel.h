#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

class CGUIListBox;
class KeywordTable;

// The child keywords a list box reads in its CONTROLS: those of every window plus SCROLLPANEL.
KeywordTable& GUIListBoxChildKeywordTable();
constexpr int GUI_SCROLLPANEL_KEYWORD = 1000;

// The item container of a list box: a control panel whose templates are the kinds of items the list
// can make and whose children are the items. It turns an item's activation (18) into the list box's
// selection event 3 and passes every other notification of the items on to the list box unchanged.
// Its parent must be a CGUIListBox (it keeps the list box's content in place while an item leaves
// and reads its orientation); under another parent those steps are skipped. Main thread only.
class CGUIScrollPanel : public CGUIControlPanel
{
public:
    explicit CGUIScrollPanel(CGUIWnd* parent);
    CGUIScrollPanel(const CGUIScrollPanel& source);
    ~CGUIScrollPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    CGUIHierarchyObject* RemoveChild(CGUIHierarchyObject* child) override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void DrawDummy() override;
    void WriteHeader(MDSOutStream& stream) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    void SetAutoResize(bool on, bool parts) override;
    CGUIControl* Clone() override;

    // No item is the active one any more (its items are going away).
    void ForgetActiveItem() { m_activeChild = -1; }

private:
    CGUIListBox* GetListBox() const;   // null under any other parent
};
