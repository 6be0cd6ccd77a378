#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/controls/CGUIControl.h"

class CGUIMenu;
class CGUITextTreeView;
class CGUITreeItem;
class LogType;
class LogTypes;

// The log viewer: the text tree view "LogTree" shows log records (its items carry a LogRecord as user
// data, made from the template "LogItem"), the text tree view "TypeTree" shows the log types below the
// root (template "TypeItem"), and the pop-up menu "PopupMenu", opened by a right click on a row,
// edits the options of the row's type: show, log and expand modes, the force flag, the priority and
// the two colours. A change of show mode or force flag refreshes the log tree at the next update
// pass. The three parts are direct children from the TREE_LOG block, found by RefreshLook. The types
// are shared: the menu changes them for every user at once. Main thread only.
class CGUITreeLog : public CGUIControl
{
public:
    explicit CGUITreeLog(CGUIWnd* parent);
    // The copy is attached to no log source; its parts are found again by RefreshLook.
    CGUITreeLog(const CGUITreeLog& source);
    ~CGUITreeLog() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Finds the parts, empties both trees, hides the menu and lists the log types below the root.
    void RefreshLook() override;
    int Deactivate(bool notify) override;   // the menu is hidden too
    bool Show() override;
    void OnUpdate() override;
    void WriteHeader(MDSOutStream& stream) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    void SetAutoResize(bool on, bool trees) override;   // trees: both tree views follow as well
    CGUIControl* Clone() override;

    // Operations added by the viewer, in slot order.
    virtual void RegisterHandlers();
    virtual void FreeHandlers();

    // Clears the previous source's back reference and sets the new one's (source may be null).
    void AttachLogSource(LogTypes* source);
    // Checks the menu's items after the type's options, opens the menu at the pointer and makes the
    // type the one the menu edits.
    void OpenTypeMenu(LogType* type);
    // Brings the item's row (and, when recursive, its subtree's rows) up to its record's type.
    void RefreshItem(CGUITreeItem* item, bool recursive);
    // The priority and colour dialogs; false when nothing was stored.
    bool EditPriority();
    bool EditColour(float* colour);

    LogTypes* GetLogSource() const { return m_logSource; }
    LogType* GetSelectedType() const { return m_selectedType; }
    bool IsDirty() const { return m_dirty; }
    CGUITextTreeView* GetLogTree() const { return m_logTree; }
    CGUITextTreeView* GetTypeTree() const { return m_typeTree; }
    CGUIMenu* GetPopupMenu() const { return m_popupMenu; }

private:
    void BuildTypeItems(LogType* type, CGUITreeItem* parentItem);
    void HidePopupMenu(CGUIHierarchyObject* sender);
    void OpenTypeMenuForItem(CGUIHierarchyObject* sender);
    void SelectPressedRow(CGUIHierarchyObject* sender);
    void ClearLogTree(CGUIHierarchyObject* sender);
    // The sender's name picks the mode: "No" 0, else "Yes" 1, else "Parent" 2; no match stores nothing.
    void SetModeFromItem(CGUIHierarchyObject* sender, uint8_t& mode);
    void OnShowMode(CGUIHierarchyObject* sender);
    void OnShowForce(CGUIHierarchyObject* sender);
    void OnLogMode(CGUIHierarchyObject* sender);
    void OnExpandMode(CGUIHierarchyObject* sender);
    void OnPriority(CGUIHierarchyObject* sender);
    void OnTextColour(CGUIHierarchyObject* sender);
    void OnBackColour(CGUIHierarchyObject* sender);

    CGUICmdBindingTable m_bindings;         // owned entries
    LogTypes* m_logSource = nullptr;        // not owned
    bool m_dirty = false;
    LogType* m_selectedType = nullptr;      // not owned
    CGUITextTreeView* m_logTree = nullptr;  // not owned: a child
    CGUITextTreeView* m_typeTree = nullptr; // not owned: a child
    CGUIMenu* m_popupMenu = nullptr;        // not owned: a child
};
