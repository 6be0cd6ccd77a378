#pragma once

#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/lists/CGUIMenu.h"

#include <cstdint>

// One entry of a menu: a button that may carry a check mark, belong to a radio group, be a separator
// line, own a sub-menu (its first child of class CGUIMenu) and a keyboard shortcut, shown in a label
// child named "Shortcut". Releasing it sends 5 and then the command event 21 up to its menu. The
// shortcut is registered with the window manager and fires even while the menu is hidden, but not
// while the item or one of its ancestors is disabled. Main thread only.
class CGUIMenuItem : public CGUIButton
{
public:
    static constexpr int EVENT_CLICK = 5;

    explicit CGUIMenuItem(CGUIWnd* parent);
    // Copies the flags, the states, the group, OPTION and ATTRIBS; not the shortcut.
    CGUIMenuItem(const CGUIMenuItem& source);
    ~CGUIMenuItem() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void RefreshLook() override;
    int Deactivate(bool notify) override;
    void Disable(bool showChildren = false) override;
    void Enable() override;
    bool OnLeftDown(int x, int y) override;
    bool OnLeftUp(int x, int y) override;
    bool OnRightDown(int x, int y) override;
    bool OnRightUp(int x, int y) override;
    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void OnRightDownHook(int x, int y) override;
    void OnLeftDrag(int x, int y, bool inside) override;
    void RefreshState() override;
    void OnMouseOverChanged(int event) override;
    void DrawDummy() override;
    int ReadChild(Loader& loader) override;      // SUBMENU, first; anything else as a window's child
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    CGUIControl* Clone() override;

    void ApplyDefaults(const GUIMenuItemDefaults& defaults);
    CGUIMenu* GetSubmenu();   // null when the item has none
    bool HasCaption() const;
    CGUIMenu* GetMenu() const;   // the parent when it is a menu, else null

    void SetChecked(bool checked, bool notify);
    void Check(bool notify);
    void Uncheck(bool notify);
    void Toggle(bool notify);
    // Registers the shortcut text with the window manager, replacing the item's older registration.
    void RegisterShortcut();

    bool IsChecked() const { return m_checked; }
    bool CanCheck() const { return m_canCheck; }
    void SetCanCheck(bool on) { m_canCheck = on; }
    bool CanPress() const { return m_canPress; }
    bool IsItemFlat() const { return m_itemFlat; }
    bool IsSeparator() const { return m_separator; }
    void SetSeparator(bool on) { m_separator = on; }
    bool GetShowShortcut() const { return m_showShortcut; }
    void SetShowShortcut(bool on) { m_showShortcut = on; }
    int GetOverState() const { return m_overState; }
    int GetPressState() const { return m_pressState; }
    int GetGroup() const { return m_group; }
    void SetGroup(int group) { m_group = group; }
    const olk::CAString& GetOption() const { return m_option; }
    const olk::CAString& GetAttribs() const { return m_attribs; }
    int GetHotkeyId() const { return m_hotkeyId; }
    const olk::CAString& GetShortcut() const { return m_shortcut; }
    void SetShortcut(const char* text) { m_shortcut = text ? text : ""; }
    CGUIControl* GetShortcutLabel() const { return m_shortcutLabel; }
    bool IsMouseOver() const { return m_mouseOver; }

private:
    bool IsInMainMenu() const;
    bool IsInPopupOrSubmenu() const;
    void SendClick();
    static void OnShortcut(CGUICmdTarget* target);

    bool m_checked = false;
    bool m_canCheck = false;
    bool m_canPress = false;
    bool m_itemFlat = false;
    bool m_separator = false;
    bool m_showShortcut = false;
    int32_t m_overState = MIS_SELECT;
    int32_t m_pressState = MIS_NONE;
    int32_t m_group = -1;
    olk::CAString m_option;
    olk::CAString m_attribs;
    int32_t m_hotkeyId = -1;
    olk::CAString m_shortcut;
    CGUIControl* m_shortcutLabel = nullptr;   // not owned: a child
    int32_t m_submenuIndex = -1;
};
