#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

#include <cstdint>

class CGUIMenuItem;

// The display state an item takes while the mouse is over it or while it is pressed.
enum GUIMenuItemState : int32_t
{
    MIS_UNKNOWN = 0, MIS_NONE = 1, MIS_SELECT = 2, MIS_PRESS = 3, MIS_RAISE = 4,
};

// What a menu copies into every item it creates, before the item reads its own block.
struct GUIMenuItemDefaults
{
    bool checked = false;
    bool canCheck = false;
    bool canPress = false;
    bool flat = false;
    bool separator = false;
    bool showShortcut = false;
    int32_t overState = MIS_SELECT;
    int32_t pressState = MIS_NONE;
};

// A menu: a main menu bar that stays on its window, a pop-up menu shown on demand and hidden after a
// command, or the sub-menu hanging below a menu item. Its children are CGUIMenuItem objects (owned
// through the tree); it lays them out as its AUTO_ flags ask, opens and closes sub-menus with a delay
// while the mouse moves over them, and consumes the command event (21) of its items. The popup timer
// belongs to the window manager's timer table. Main thread only.
class CGUIMenu : public CGUIControl
{
public:
    enum Kind { MK_MAIN = 0, MK_POPUP = 1, MK_SUBMENU = 2 };
    // The command event of an item; consumed by the first main or pop-up menu on the way up.
    static constexpr int EVENT_COMMAND = 21;
    static constexpr uint32_t POPUP_DELAY_MS = 200;

    explicit CGUIMenu(CGUIWnd* parent, int kind = MK_POPUP);
    // Copies the kind, the open count, the flags and the item defaults; no timer runs in the copy.
    CGUIMenu(const CGUIMenu& source);
    ~CGUIMenu() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void Hide() override;
    bool Show() override;
    void OnPressOutside() override;
    void DrawDummy() override;
    int ReadChild(Loader& loader) override;      // MENUITEM only
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    CGUIControl* Clone() override;

    // Separators, layout, closing of the sub-menus, then each item's sub-menu and shortcut.
    void Arrange();
    void TidySeparators(bool recursive);
    // Places the menu at (x, y) relative to its parent; with clamp, a vertical menu is kept inside
    // the desktop window's client area (a sub-menu opens to the left of its item instead).
    void SetPositionClamped(int x, int y, bool clamp);

    void OpenNow();
    void CloseNow();
    void OpenLater();
    void CloseLater();
    // keep opens, every other sub-menu of this menu's items closes.
    void SwitchSubmenus(CGUIMenu* keep, bool delayed);
    void CloseAllSubmenus();

    // The parent when it is exactly a menu item, else null.
    CGUIMenuItem* GetParentItem() const;
    // The menu of the parent item (null when this menu has no parent item).
    CGUIMenu* GetParentMenu() const;
    CGUIMenuItem* GetItem(int index) const;   // null when that child is not a menu item

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetOpenSubmenus() const { return m_openSubmenus; }
    bool IsVertical() const { return m_vertical; }
    void SetVertical(bool on) { m_vertical = on; }
    void SetAutoLayout(bool buttonPosition, bool buttonWidth, bool buttonHeight, bool textPosition, bool menuWidth,
                       bool menuHeight, bool menuPosition);
    bool IsAutoMenuPosition() const { return m_autoMenuPosition; }
    // The seven AUTO_ flags of the other menu.
    void CopyLayoutFlags(const CGUIMenu& other);
    int GetPopupTimer() const { return m_popupTimer; }   // -1 when none is running
    bool IsPendingOpen() const { return m_pendingOpen; }
    const GUIMenuItemDefaults& GetItemDefaults() const { return m_itemDefaults; }
    GUIMenuItemDefaults& ItemDefaults() { return m_itemDefaults; }
    bool IsMouseOver() const { return m_mouseOver; }

    // The words NONE, SELECT, PRESS, RAISE; "UNKNOWN" for any other value.
    static const char* StateName(int state);

private:
    void LayoutHorizontal();
    void LayoutVertical();
    void PlaceBelowParentItem();
    void StartPopupTimer(bool open);
    void RemovePopupTimer();
    bool HasPopupTimer() const;
    static void OnPopupTimer(CGUICmdTarget* owner, uint32_t periods);

    int32_t m_kind = MK_POPUP;
    int32_t m_openSubmenus = 0;
    bool m_vertical = false;
    bool m_autoButtonPosition = false;
    bool m_autoButtonWidth = false;
    bool m_autoButtonHeight = false;
    bool m_autoTextPosition = false;
    bool m_autoMenuWidth = false;
    bool m_autoMenuHeight = false;
    bool m_autoMenuPosition = false;
    int32_t m_popupTimer = -1;
    bool m_pendingOpen = false;
    GUIMenuItemDefaults m_itemDefaults;
};
