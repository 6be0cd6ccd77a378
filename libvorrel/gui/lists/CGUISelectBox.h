#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"

#include <cstdint>
#include <vector>

// The drop-down list of a select box ("_List"): a container panel of item controls whose templates
// are made from the children read with it. It turns an item's click (5) into event 3 for the select
// box, with the clicked item as sender, and drops every other notification. It has no class name of
// its own. Main thread only.
class CGUISelectBoxList : public CGUIControlPanel
{
public:
    explicit CGUISelectBoxList(CGUIWnd* parent);
    CGUISelectBoxList(const CGUISelectBoxList& source);

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Every item that is a button is released first, so no item shows pressed when the list opens.
    bool Show() override;
    void WriteHeader(MDSOutStream& stream) override;   // "SBLIST"
    CGUIControl* Clone() override;
};

// A drop-down choice whose current item is shown by a copy of it, the pop-up button "_PopUpButton"
// at (PUB_POSX, PUB_POSY); pressing that button opens the list "_List" of item controls below, and a
// click on an item makes it the choice and closes the list. While the list is open the select box
// holds its top window's capture (a press outside closes the list) and raises its modal count, and
// the shown items are drawn outside its clipping. A new choice made by a click is reported to the
// parent as event 3 with the select box as sender; the operations Select, SelectByIndex and AddItem
// send nothing. The list and the pop-up button are children (owned by the tree), found by name; the
// bindings and property entries are owned. Main thread only.
class CGUISelectBox : public CGUIControl
{
public:
    static constexpr int EVENT_CHANGED = 3;

    explicit CGUISelectBox(CGUIWnd* parent);
    // Finds the copied list and pop-up button; the copy has no selected item and no property entries.
    CGUISelectBox(const CGUISelectBox& source);
    ~CGUISelectBox() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Its own level of the property table ("PopUpButtonPosX", "PopUpButtonPosY"), asked first.
    GUI_PROPERTY_LEVEL_DECLARATIONS

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void RefreshLook() override;
    void OnPressOutside() override;
    // While the list is open the list answers for the select box.
    bool HitTest(int x, int y, bool withModalChildren) override;
    int ReadChild(Loader& loader) override;      // SBLIST only
    int ReadProperty(Loader& loader) override;   // PUB_POSX, PUB_POSY
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void WriteChildren(MDSOutStream& stream) override;   // the list as SBLIST; never the pop-up button
    CGUIControl* Clone() override;

    // Operations added by the select box, in slot order.
    virtual void BuildBindings();
    virtual void FreeBindings();
    virtual void OnListChosen(CGUIHierarchyObject* sender);   // "_List" 3: the clicked item
    virtual void OnPopUpPressed(CGUIHierarchyObject* sender);    // opens the list
    virtual void OnPopUpClicked(CGUIHierarchyObject* sender);    // the list becomes the active child
    virtual void OnPopUpReleased(CGUIHierarchyObject* sender);   // closes an open list

    // Removes every item of the list and the pop-up button.
    void Clear();
    CGUIControl* GetSelectedItem() const { return m_selected; }
    // A copy of the list's template of that name appended to the list and selected; null (nothing
    // added) when the list has no such template or there is no list.
    CGUIControl* AddItem(const char* templateName, bool arrange);
    // Shows a copy of the item as the pop-up button; no event. A null item changes nothing.
    void Select(CGUIControl* item);
    void SelectByIndex(int index);   // an index outside the list's items selects nothing
    // Stacks the list's items top to bottom.
    void Arrange();

    CGUIControlPanel* GetList() const { return m_list; }
    CGUIControl* GetPopUpButton() const { return m_popupButton; }
    bool IsListOpen() const;
    void SetPopUpPos(int x, int y) { m_popupX = x, m_popupY = y; }
    int GetPopUpX() const { return m_popupX; }
    int GetPopUpY() const { return m_popupY; }

private:
    // A copy of the item named "_PopUpButton" at (popupX, popupY), added as the pop-up button.
    CGUIControl* MakePopUpButton(CGUIControl* item, bool keepReleaseOnLeave);
    void DeletePopUpButton();
    void CloseOpenList();
    // The shown items are drawn outside the select box's clipping exactly while its modal count is
    // positive.
    void UpdateNeverClip();

    CGUICmdBindingTable m_bindings;                  // owned
    std::vector<GUIPropertyEntry*> m_ownProperties;  // owned; deleted by ClearPropertyTable
    int32_t m_popupX = 0;
    int32_t m_popupY = 0;
    CGUIControlPanel* m_list = nullptr;     // child "_List": found, not owned
    CGUIControl* m_popupButton = nullptr;   // child: found, not owned
    CGUIControl* m_selected = nullptr;      // an item of the list or one of its templates; not owned
};
