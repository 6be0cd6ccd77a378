#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CGUIRadioButton;

// Pages chosen by tabs: the children of the radio group "_TabList" are the tabs, the children of
// the plain control "_SheetList" the pages in the same order. The page whose index is that of the
// selected tab is shown and every other page hidden; a newly shown page is reported to the parent as
// event 3 with the page as sender. Both parts are children read with the definition. Main thread only.
class CGUITabSheet : public CGUIControl
{
public:
    enum TabSheetEvent { TE_SHEET_SHOWN = 3 };

    explicit CGUITabSheet(CGUIWnd* parent);
    // Finds the copied "_TabList" and "_SheetList" among its own children.
    CGUITabSheet(const CGUITabSheet& source);
    ~CGUITabSheet() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Shows the selected page; does nothing at all while either part is missing.
    void RefreshLook() override;
    int ReadChild(Loader& loader) override;      // CONTROL, RADIOBUTTON
    int ReadProperty(Loader& loader) override;   // no keyword of its own: 0
    void WriteHeader(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    // Operations added by the tab sheet, in slot order.
    virtual void BuildBindings();
    virtual void FreeBindings();
    virtual void OnTabSelected(CGUIHierarchyObject* sender);

    int GetSelectedIndex() const;            // -1 when no tab is selected
    CGUIControl* GetActiveSheet() const;     // null when no tab is selected or it has no page
    void SelectSheetByName(const char* name);   // no page of that name: nothing
    void ShowSelectedSheet(bool notify);
    CGUIRadioButton* GetTabList() const { return m_tabList; }
    CGUIControl* GetSheetList() const { return m_sheetList; }

private:
    CGUICmdBindingTable m_bindings;        // owned entries
    CGUIRadioButton* m_tabList = nullptr;  // not owned: a child
    CGUIControl* m_sheetList = nullptr;    // not owned: a child
};
