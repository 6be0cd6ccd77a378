#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <cstdint>

class CGUIButton;
class CGUIListBox;

// A drop-down choice: a list box "_ListBox" that opens below the control, an arrow button
// "_PopUpButton" at the right and a copy of the chosen row, "_SelectedItem", beside it. While the
// list is open the combo box holds its top window's capture, so a press outside closes the list.
// A new choice is reported to the parent as event 3 with the combo box as sender. The parts are
// children (owned by the tree) found by name; the bindings are owned. Main thread only.
class CGUIComboBox : public CGUIControl
{
public:
    static constexpr int EVENT_CHANGED = 3;

    explicit CGUIComboBox(CGUIWnd* parent);
    // Finds the copied parts and keeps the source's choice when it names a row of the copied list.
    CGUIComboBox(const CGUIComboBox& source);
    ~CGUIComboBox() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void RefreshLook() override;
    void OnRefreshParts() override;
    void OnPressOutside() override;
    void OnLeftUpHook(int x, int y) override;
    bool HitTest(int x, int y, bool withModalChildren) override;
    int ReadChild(Loader& loader) override;      // LISTBOX, BUTTON
    int ReadProperty(Loader& loader) override;   // LISTBOX_HEIGHT, BUTTON_WIDTH, SELECTED_ITEMINDEX
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    CGUIControl* Clone() override;

    // Operations added by the combo box, in slot order.
    virtual void BuildBindings();
    virtual void FreeBindings();
    virtual void OnButtonPressed(CGUIHierarchyObject* sender);    // toggles the list
    virtual void OnButtonClicked(CGUIHierarchyObject* sender);    // the list becomes the active child
    virtual void OnButtonReleasedOutside(CGUIHierarchyObject* sender);   // closes the list
    virtual void OnListChosen(CGUIHierarchyObject* sender);
    virtual void OnSelectedItemClicked(CGUIHierarchyObject* sender);   // toggles the list
    virtual void OnListDeactivated(CGUIHierarchyObject* sender);       // nothing
    virtual void OpenList();
    virtual void CloseList();

    // Drops the old choice; with a row, copies it as the shown choice. Event 3 in every case.
    void SetSelected(int index, CGUIControl* row);
    int GetSelectedIndex() const { return m_selectedIndex; }
    CGUIListBox* GetListBox() const { return m_listBox; }
    CGUIControl* GetSelectedItem() const { return m_selectedItem; }
    CGUIButton* GetButton() const { return m_button; }
    int GetListBoxHeight() const { return m_listBoxHeight; }
    int GetButtonWidth() const { return m_buttonWidth; }
    bool IsListOpen() const;

protected:
    int EffectiveButtonWidth() const;   // BUTTON_WIDTH, or the height when it is 0 or less
    void Layout();

    CGUICmdBindingTable m_bindings;   // owned
    CGUIListBox* m_listBox = nullptr;         // child: found, not owned
    CGUIControl* m_selectedItem = nullptr;    // child: found, not owned
    CGUIButton* m_button = nullptr;           // child: found, not owned
    int32_t m_selectedIndex = -1;
    int32_t m_listBoxHeight = 0;
    int32_t m_buttonWidth = 16;
};

// The combo box of plain text rows; it behaves as the combo box.
class CGUITextComboBox : public CGUIComboBox
{
public:
    explicit CGUITextComboBox(CGUIWnd* parent);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    void WriteHeader(MDSOutStream& stream) override;
};
