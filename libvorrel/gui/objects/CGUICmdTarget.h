#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/objects/CGUIHierarchyObject.h"
#include "libvorrel/gui/windows/GUIHotkeys.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"

#include <cstdint>
#include <vector>

class GUIWndManager;

// The layer of every GUI object that receives input and talks to its parent: activity, visibility and
// enabled state, the active child, the capture holder of a top-level window, the drag bookkeeping kept
// at the root, and notifications: a child reports with its parent's HandleEvent(ownName, type, itself).
// Input enters a top-level window through HandleInput, travels down the tree (DispatchInputToChild)
// and what no child consumed is handled by the object itself (OnInput, 1 = not consumed, 0 = consumed).
// The drawing and mouse operations are implemented by the drawable layer. Main thread only.
class CGUICmdTarget : public CGUIHierarchyObject
{
public:
    // Notification types sent by this layer.
    enum Notification
    {
        N_DEACTIVATED = 17, N_ACTIVATED = 18, N_MOUSE_LEFT = 19, N_MOUSE_ENTERED = 20, N_DRAG_STARTED = 24,
        N_DROPPED = 25,
        N_LEFT_DOWN = 26, N_LEFT_UP = 27, N_LEFT_DOUBLE = 28,
        N_MIDDLE_DOWN = 29, N_MIDDLE_UP = 30, N_MIDDLE_DOUBLE = 31,
        N_RIGHT_DOWN = 32, N_RIGHT_UP = 33, N_RIGHT_DOUBLE = 34,
        N_LEFT_DOWN_ALWAYS = 35, N_LEFT_UP_ALWAYS = 36, N_LEFT_DOUBLE_ALWAYS = 37,
        N_MIDDLE_DOWN_ALWAYS = 38, N_MIDDLE_UP_ALWAYS = 39, N_MIDDLE_DOUBLE_ALWAYS = 40,
        N_RIGHT_DOWN_ALWAYS = 41, N_RIGHT_UP_ALWAYS = 42, N_RIGHT_DOUBLE_ALWAYS = 43,
    };
    // Input types of HandleInput and OnInput.
    enum Input
    {
        IN_LEFT_DOWN = 5, IN_LEFT_UP = 6, IN_MOTION = 7, IN_HELD_MOTION = 8, IN_RIGHT_DOWN = 9, IN_RIGHT_UP = 10,
        IN_MIDDLE_DOWN = 11, IN_MIDDLE_UP = 12, IN_WHEEL = 13, IN_KEY_DOWN = 14, IN_KEY_UP = 15, IN_DROP = 19,
        IN_PRESS_OUTSIDE = 20,
    };

    explicit CGUICmdTarget(GUIScreen* desktop);
    CGUICmdTarget(const CGUICmdTarget& source);
    ~CGUICmdTarget() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // The object as a command target when its class is one, else null.
    static CGUICmdTarget* FromObject(CGUIHierarchyObject* object);

    // A root returns true and does nothing; otherwise the parent's HandleEvent.
    virtual bool PassEventToParent(const char* senderName, int type, CGUIHierarchyObject* sender);
    virtual void DefaultEventHandler(CGUIHierarchyObject* sender) { (void)sender; }
    virtual bool CanActivate() { return true; }
    virtual void OnPausedFrame() {}
    virtual bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender);
    void RefreshLook() override;
    // The active child is kept by index: children inserted or removed before it move the index with
    // it, removing the active child itself (or all children) leaves none active.
    bool InsertChild(int index, CGUIHierarchyObject* child, bool refresh) override;
    CGUIHierarchyObject* RemoveChild(CGUIHierarchyObject* child) override;
    void RemoveAllChildren() override;
    virtual void OnRefresh() {}
    virtual void OnRefreshParts() {}
    virtual void UpdateMouseOver() = 0;
    virtual int HandleInput(int type, int x, int y, int flags);
    virtual bool IsDragging() const { return false; }
    virtual bool IsMoving() const { return false; }
    virtual int Activate(bool notify);
    virtual int Deactivate(bool notify);
    virtual bool IsActive() const { return m_active; }
    virtual void Hide();
    virtual bool Show();
    virtual void Disable(bool notify = false);
    virtual void Enable();
    virtual void OnLeftButtonDown(int x, int y) = 0;
    virtual void OnRightButtonDown(int x, int y) = 0;
    virtual CGUICmdTarget* TryBeginMove(bool notify);
    virtual void OnLeftDragMove(int x, int y, bool notify) = 0;
    virtual CGUICmdTarget* BeginMove(int x, int y, bool notify) = 0;
    virtual void OnButtonEvent(int type, int x, int y, int flags) = 0;
    virtual void OnPressOutside() {}
    virtual bool AcceptsDrop(CGUICmdTarget* dragged, int x, int y) = 0;
    virtual bool OnDrop(CGUICmdTarget* dragged) { (void)dragged; return true; }
    virtual void OnDragReleased(int x, int y) = 0;
    virtual bool IsDoubleClick(int& timerId) = 0;
    // Click gates: true lets the matching click notification go to the parent.
    virtual bool OnLeftUp(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnLeftDown(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnLeftDoubleClick(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnMiddleUp(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnMiddleDown(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnMiddleDoubleClick(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnRightUp(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnRightDown(int x, int y) { (void)x, (void)y; return true; }
    virtual bool OnRightDoubleClick(int x, int y) { (void)x, (void)y; return true; }
    virtual void OnLeftDownHook(int x, int y) { (void)x, (void)y; }
    virtual void OnLeftUpHook(int x, int y) { (void)x, (void)y; }
    virtual void OnLeftDoubleClickHook(int x, int y) { (void)x, (void)y; }
    virtual void OnMiddleDownHook(int x, int y) { (void)x, (void)y; }
    virtual void OnMiddleUpHook(int x, int y) { (void)x, (void)y; }
    virtual void OnMiddleDoubleClickHook(int x, int y) { (void)x, (void)y; }
    virtual void OnRightDownHook(int x, int y) { (void)x, (void)y; }
    virtual void OnRightUpHook(int x, int y) { (void)x, (void)y; }
    virtual void OnRightDoubleClickHook(int x, int y) { (void)x, (void)y; }
    virtual void OnMouseDelta(int dx, int dy) = 0;
    virtual void OnLeftDrag(int x, int y, bool inside) { (void)x, (void)y, (void)inside; }
    virtual void OnDragStep(int x, int y, bool inside) = 0;
    virtual bool IsLeftPressed() const = 0;
    virtual int OnKeyUp(int key) { (void)key; return 1; }
    virtual int OnKeyDown(int key, int repeat, int flags) { (void)key, (void)repeat, (void)flags; return 1; }
    virtual int OnChar(int charCode, int flags) { (void)charCode, (void)flags; return 1; }
    virtual int OnWheelOver(int steps) { (void)steps; return 1; }
    virtual int OnWheel(int steps) { (void)steps; return 1; }
    virtual bool HitTest(int x, int y, bool withModalChildren) = 0;
    virtual void ShowMessage(const char16_t* caption, const char16_t* text, void* extra);
    virtual bool CanLoseFocus() { return true; }
    virtual void SetRefreshFlag(bool on) = 0;
    virtual void SetSpareFlag(bool on) = 0;
    virtual void OnCommandNotify(int a, int b, int c) { (void)a, (void)b, (void)c; }
    virtual void EndDragOrMove() = 0;
    virtual CGUIHierarchyObject* GetLogicalParent() const;
    virtual int OnInput(int type, int x, int y, int flags);
    virtual int DispatchInputToChild(int index, CGUICmdTarget* child, int type, int x, int y, int flags);
    virtual void OnButtonReleased(int type, int x, int y, int flags) = 0;
    virtual void RefreshState() = 0;
    virtual void OnHide() {}
    virtual bool OnShow() { return true; }
    virtual void OnDisable() {}
    virtual void OnEnable() {}
    virtual void OnUpdate() {}
    virtual void UpdateCanvas() {}
    virtual void OnFramePost() {}
    virtual bool IsDebug() const { return false; }
    virtual void UpdateGeometryTree() = 0;
    // Position of the object in its parent and on the screen, in pixels (the drawable's geometry).
    virtual int GetPosX() const = 0;
    virtual int GetPosY() const = 0;
    virtual void SetPosX(int x) = 0;
    virtual void SetPosY(int y) = 0;
    virtual int GetAbsoluteX() const = 0;
    virtual int GetAbsoluteY() const = 0;

    // Activity.
    void SetActiveChild(CGUICmdTarget* child, bool notify);
    void PropagateToRoot(bool notify);
    void DeactivateActiveChild();
    int GetActiveChildIndex() const { return m_activeChild; }

    // State.
    void SetSelectedState(bool checked);
    void SetDisabled(bool disabled);
    bool IsHidden() const { return m_hidden; }
    bool IsDisabled() const { return m_disabled; }
    bool IsLive() const { return m_live; }
    bool IsCheckedLook() const { return m_checkedLook; }
    bool IsModal() const { return m_modal; }
    // Stores the flag; on any object but a root, makes it (or clears) its top window's capture holder.
    void SetModal(bool modal);
    CGUICmdTarget* GetCaptureHolder() const { return m_captureHolder; }
    void SetDragEnabled(bool on) { m_dragEnabled = on; }
    bool IsDragEnabled() const { return m_dragEnabled; }
    void SetMoveEnabled(bool on, int button = 0) { m_moveEnabled = on, m_moveButton = button; }
    bool IsMoveEnabled() const { return m_moveEnabled; }
    void SetSnapBack(bool on) { m_snapBack = on; }
    bool GetSnapBack() const { return m_snapBack; }
    void SetPasses(bool update, bool canvas, bool post) { m_updatePass = update, m_canvasPass = canvas, m_postPass = post; }
    void SetStopTimersOnDeactivate(bool on) { m_stopTimersOnDeactivate = on; }
    void SetHoverActivation(int mode) { m_hoverActivation = mode; }
    int GetHoverActivation() const { return m_hoverActivation; }
    int GetDoubleClickTime() const { return m_doubleClickTime; }
    void SetDoubleClickTime(int ms) { m_doubleClickTime = ms; }

    // Hotkeys owned by this object: the text (such as "Ctrl+Alt+F") is parsed and registered with the
    // window manager; the id, or -1 when the text does not parse or there is no window manager. The
    // handler is called with this object when the key is pressed, unless the object is hidden, or
    // disabled without evenWhenDisabled. The destructor removes every hotkey still registered.
    int AddHotkey(const char* text, GUIHotkey::Callback handler, bool evenWhenDisabled);
    int AddHotkeyCode(int key, int modifiers, GUIHotkey::Callback handler, bool evenWhenDisabled);
    void RemoveHotkey(int id);

    // The lists of ids this object registered with the window manager; the manager erases an id
    // through these when it deletes the record.
    void ForgetHotkeyId(int id);
    void ForgetTimerId(int id);
    const std::vector<int>& GetHotkeyIds() const { return m_hotkeyIds; }
    const std::vector<int>& GetTimerIds() const { return m_timerIds; }

    // Runs the window manager's message dialog with this object as owner, then shows this object;
    // the dialog's result (0 without a window manager).
    int ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* text, void* extra);

    // Drag and drop, recorded at the root of the tree.
    CGUICmdTarget* GetDraggedObject() const;
    CGUIHierarchyObject* GetDragOrigin() const;
    void StartDrag(CGUICmdTarget* object);
    void EndDrag(bool restore);
    CGUICmdTarget* CancelDrag(bool restore);
    void FinishDragAtMouse();
    bool IsDragEndButton(int type) const;
    bool IsInDrop() const;
    void SetInDrop(bool on);

    // Property level of the command target: "Name", "Hidden" and "Disabled", published while the
    // window manager's design flag is set when the object is built (CGUICmdTarget_Properties.cpp).
    void SetBoolProperty(const char* name, bool value) override;
    void SetStringProperty(const char* name, const char* text) override;
    void SetColorProperty(const char* name, int red, int green, int blue) override;
    void SetIntProperty(const char* name, int value) override;
    bool GetBoolProperty(const char* name, bool& value) override;
    olk::CAString& GetStringProperty(const char* name, olk::CAString& text) override;
    void GetColorProperty(const char* name, int& red, int& green, int& blue) override;
    int GetIntProperty(const char* name, int& value) override;
    void SetEnumProperty(const char* name, const char* valueName) override;
    olk::CAString& GetEnumProperty(const char* name, olk::CAString& valueName) override;
    std::vector<olk::CAString>& ListPropertyNames(std::vector<olk::CAString>& names) override;
    void BuildPropertyTable() override;
    void ClearPropertyTable() override;

    // Per-frame passes over the subtree.
    void RunUpdatePass();
    void RunCanvasPass();
    void RunPostPass();

protected:
    // The handling of a notification by a class with a binding table: false while not live; the first
    // matching binding runs (true); without a match the notification goes to the parent (false).
    bool HandleBoundEvent(const CGUICmdBindingTable& table, const char* senderName, int type,
                          CGUIHierarchyObject* sender);
    // The parent's HandleEvent(own name, type, this).
    void Notify(int type);
    CGUICmdTarget* GetTargetChild(int index) const { return FromObject(GetChild(index)); }
    CGUICmdTarget* GetRootTarget() const { return FromObject(GetTopWindow()); }
    void GetMousePosition(int& x, int& y) const;   // the desktop's pointer, (0, 0) without one
    GUIWndManager* GetWindowManager() const;       // the desktop's, null without one
    void StopDoubleClickTimers();

    std::vector<GUIPropertyEntry*> m_properties;   // owned; deleted by ClearPropertyTable
    int m_activeChild = -1;
    CGUICmdTarget* m_captureHolder = nullptr;   // not owned
    int m_leftTimer = -1;
    int m_middleTimer = -1;
    int m_rightTimer = -1;
    int m_doubleClickTime = 500;
    CGUICmdTarget* m_dragged = nullptr;         // root only; not owned while it is a child of the root
    CGUIHierarchyObject* m_dragOrigin = nullptr;
    int m_dragOriginIndex = -1;
    std::vector<int> m_hotkeyIds;
    std::vector<int> m_timerIds;
    int m_hoverActivation = 0;
    bool m_live = false;
    bool m_checkedLook = false;
    bool m_dragEnabled = false;
    bool m_moveEnabled = false;
    int m_moveButton = 0;
    bool m_snapBack = true;
    bool m_modal = false;
    bool m_hidden = false;
    bool m_disabled = false;
    bool m_inDrop = false;
    bool m_active = false;
    bool m_updatePass = true;
    bool m_canvasPass = true;
    bool m_postPass = true;
    bool m_refreshParts = true;
    bool m_pinned = false;
    bool m_dropTestByCentre = false;
    bool m_stopTimersOnDeactivate = true;

private:
    GUIPropertyTable Properties();   // a view of this level's list
};
