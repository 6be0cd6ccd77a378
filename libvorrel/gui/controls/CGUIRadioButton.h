#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

class CGUICheckBox;

// A radio group: a plain control whose check-box children show a diamond mark and of which at most
// one stays checked after a click. A child checked with notification becomes the selection and the
// group tells its own parent with event 3; every notification of the children ends here. Children
// that are not check boxes (a definition may hold any control) take no part. Main thread only.
class CGUIRadioButton : public CGUIControl
{
public:
    enum RadioEvent { RE_SELECTION_CHANGED = 3 };

    explicit CGUIRadioButton(CGUIWnd* parent);
    // The copy has no selection until a child is checked with notification or its next RefreshLook.
    CGUIRadioButton(const CGUIRadioButton& source);
    ~CGUIRadioButton() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;   // true
    // The last checked child becomes the selection; every child gets the diamond mark.
    void RefreshLook() override;
    void WriteHeader(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    // The selection's index among the children; -1 without one or when it is no longer a child.
    int GetSelectedIndex() const;
    CGUIHierarchyObject* GetSelected() const { return m_selected; }
    // Checks the child at index; with notify the group then selects it. An index outside the
    // children, or a child that is not a check box, changes nothing.
    void SetItemChecked(int index, bool notify);
    // Unchecks every child silently; the selection stays.
    void UncheckAll();

private:
    CGUICheckBox* GetCheckBox(int index) const;   // null outside the children or for another class

    CGUIHierarchyObject* m_selected = nullptr;   // not owned: one of the children
};
