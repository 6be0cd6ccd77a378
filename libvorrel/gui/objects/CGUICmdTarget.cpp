/*
 * Carries input, focus, notifications, hotkeys, dragging and the frame passes through a tree of
 * GUI objects. HandleInput gives a message to the capture holder if there is one, otherwise to
 * OnInput, which offers it to the children through DispatchInputToChild before acting itself;
 * among the children 0 means taken and 1 still free. Notifications travel the other way, from
 * child to parent through Notify and HandleEvent. Each parent keeps its focused child as an index,
 * m_activeChild, which has to follow insertions and removals. Drag state and the capture holder of
 * child objects live on the root, so the whole window shares them.
 */
#include "libvorrel/gui/objects/CGUICmdTarget.h"

#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cstring>

CGUICmdTarget::CGUICmdTarget(GUIScreen* desktop) : CGUIHierarchyObject(desktop)
{
    if (IsGUIDesignMode(desktop))
        BuildPropertyTable();
}

// The hotkey and timer id lists are not copied: those ids are registered for the source, and a
// copy holding them would unregister them in its destructor. The drag state and the double-click
// timers also start afresh.
CGUICmdTarget::CGUICmdTarget(const CGUICmdTarget& source)
    : CGUIHierarchyObject(source),
      m_activeChild(source.m_activeChild),
      m_captureHolder(source.m_captureHolder),
      m_doubleClickTime(source.m_doubleClickTime),
      m_live(source.m_live),
      m_checkedLook(source.m_checkedLook),
      m_dragEnabled(source.m_dragEnabled),
      m_moveEnabled(source.m_moveEnabled),
      m_moveButton(source.m_moveButton),
      m_snapBack(source.m_snapBack),
      m_modal(source.m_modal),
      m_hidden(source.m_hidden),
      m_disabled(source.m_disabled),
      m_active(source.m_active),
      m_updatePass(source.m_updatePass),
      m_canvasPass(source.m_canvasPass),
      m_postPass(source.m_postPass),
      m_refreshParts(source.m_refreshParts),
      m_pinned(source.m_pinned),
      m_dropTestByCentre(source.m_dropTestByCentre),
      m_stopTimersOnDeactivate(source.m_stopTimersOnDeactivate)
{
    if (IsGUIDesignMode(GetDesktop()))
        BuildPropertyTable();
}

CGUICmdTarget::~CGUICmdTarget()
{
    m_knownKinds = 0;   // no longer any of the derived kinds
    // The manager's hotkeys and timers must not call back into, or report to, an object that is gone.
    if (GUIWndManager* manager = GetDesktop() ? GetDesktop()->GetGUIWndManager() : nullptr) {
        // An id still in front after the manager's call is removed here, so each pass shortens the
        // list and the loop ends. The front is read anew each time because the manager may change
        // the list during the call.
        while (!m_hotkeyIds.empty()) {
            const int id = m_hotkeyIds.front();
            manager->UnregisterHotkey(id);
            if (!m_hotkeyIds.empty() && m_hotkeyIds.front() == id)
                ForgetHotkeyId(id);   // the manager did not know it
        }
        while (!m_timerIds.empty()) {
            const int id = m_timerIds.front();
            manager->GetTimers().DeleteTimer(id);
            if (!m_timerIds.empty() && m_timerIds.front() == id)
                ForgetTimerId(id);   // the manager did not know it
        }
    }
    ClearPropertyTable();
}

const char* CGUICmdTarget::GetClassName() const
{
    return "CGUICmdTarget";
}

bool CGUICmdTarget::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUICmdTarget") == 0;
}

bool CGUICmdTarget::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIHierarchyObject") == 0) || CGUIHierarchyObject::IsDerivedFrom(name);
}

CGUICmdTarget* CGUICmdTarget::FromObject(CGUIHierarchyObject* object)
{
    // The kind is checked first because the static_cast itself would accept any hierarchy object.
    // Null and objects of other kinds both give null, so callers can pass GetParent() straight in.
    if (!object || !object->IsOfKind(KIND_CMD_TARGET, "CGUICmdTarget"))
        return nullptr;
    return static_cast<CGUICmdTarget*>(object);
}

bool CGUICmdTarget::PassEventToParent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    // The root has nobody to pass to and reports the event as handled. Below it the answer is that
    // of the parent's HandleEvent, or false when the parent is not a command target.
    if (IsRoot())
        return true;
    CGUICmdTarget* parent = FromObject(GetParent());
    return parent ? parent->HandleEvent(senderName, type, sender) : false;
}

bool CGUICmdTarget::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    (void)senderName, (void)type, (void)sender;
    return false;
}

bool CGUICmdTarget::HandleBoundEvent(const CGUICmdBindingTable& table, const char* senderName, int type,
                                     CGUIHierarchyObject* sender)
{
    // Bindings stay silent until RefreshLook has set m_live; before that the event is not passed
    // to the parent either.
    if (!m_live)
        return false;
    // The first matching binding wins, so a specific sender name must stand before an entry for
    // any sender of the same type. Null slots, such as FreeNamedEntries leaves, are skipped.
    for (const CGUICmdBinding* binding : table)
        if (binding && binding->Matches(type, senderName)) {
            // The handler's result is dropped; a match alone counts as handled. The method returns
            // at once, so the table is not read again after the handler has run.
            binding->Invoke(senderName, sender);
            return true;
        }
    PassEventToParent(senderName, type, sender);
    return false;
}

void CGUICmdTarget::Notify(int type)
{
    // Only the direct parent is told, with this object's name as the sender name that bindings are
    // matched against. It is up to the parent's HandleEvent to pass the event further up.
    if (CGUICmdTarget* parent = FromObject(GetParent()))
        parent->HandleEvent(GetNameText(), type, this);
}

bool CGUICmdTarget::InsertChild(int index, CGUIHierarchyObject* child, bool refresh)
{
    // Remembered before the base call, so that a focus change made during the refresh can be told
    // apart. With child 2 active, inserting at 1 makes it 3, while inserting at 3 leaves it at 2.
    const int active = m_activeChild;
    if (!CGUIHierarchyObject::InsertChild(index, child, refresh))
        return false;
    // Unless the new child's refresh made another child active, the active one moved up a place.
    if (active >= index && m_activeChild == active)
        ++m_activeChild;
    return true;
}

CGUIHierarchyObject* CGUICmdTarget::RemoveChild(CGUIHierarchyObject* child)
{
    const std::vector<CGUIHierarchyObject*>& children = GetChildren();
    const auto found = std::find(children.begin(), children.end(), child);
    // This must run before the base call, while the child still has its place in the list. With
    // child 3 active, removing child 1 makes the index 2, removing child 3 itself makes it -1, and
    // removing child 4 changes nothing.
    if (found != children.end() && m_activeChild >= 0) {
        const int position = static_cast<int>(found - children.begin());
        if (position < m_activeChild)
            --m_activeChild;
        else if (position == m_activeChild)
            m_activeChild = -1;
    }
    return CGUIHierarchyObject::RemoveChild(child);
}

void CGUICmdTarget::RemoveAllChildren()
{
    m_activeChild = -1;
    CGUIHierarchyObject::RemoveAllChildren();
}

void CGUICmdTarget::RefreshLook()
{
    // Set before the two hooks, so that notifications they cause already reach the bindings in
    // HandleBoundEvent.
    m_live = true;
    if (m_refreshParts)
        OnRefreshParts();
    OnRefresh();
}

int CGUICmdTarget::HandleInput(int type, int x, int y, int flags)
{
    // Left and right releases are reported here first, even when a capture holder takes the
    // message afterwards.
    if (type == IN_LEFT_UP || type == IN_RIGHT_UP)
        OnButtonReleased(type, x, y, flags);
    if (!m_captureHolder)
        return OnInput(type, x, y, flags);
    // A press outside the capture holder reaches it as IN_PRESS_OUTSIDE and goes to nobody else,
    // which lets an open pop-up react while the objects below stay untouched.
    if ((type == IN_LEFT_DOWN || type == IN_RIGHT_DOWN || type == IN_MIDDLE_DOWN) &&
        !m_captureHolder->HitTest(x, y, true)) {
        m_captureHolder->OnInput(IN_PRESS_OUTSIDE, x, y, flags);
        return 0;
    }
    return m_captureHolder->OnInput(type, x, y, flags);
}

int CGUICmdTarget::Activate(bool notify)
{
    // The flag is set before the notification, so a handler that asks IsActive gets the new state.
    // The parent's m_activeChild is not touched here; callers that move the focus between siblings
    // set it themselves.
    m_active = true;
    if (notify)
        Notify(N_ACTIVATED);
    RefreshState();
    return 0;
}

int CGUICmdTarget::Deactivate(bool notify)
{
    m_active = false;
    if (notify)
        Notify(N_DEACTIVATED);
    // Active children lose their focus too, and they always notify, whatever notify says for this
    // object.
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUICmdTarget* child = GetTargetChild(i);
        if (child && child->IsActive())
            child->Deactivate(true);
    }
    m_activeChild = -1;
    if (IsRoot())
        UpdateMouseOver();
    else if (CGUICmdTarget* parent = FromObject(GetParent()))
        parent->m_activeChild = -1;
    RefreshState();
    if (m_stopTimersOnDeactivate)
        StopDoubleClickTimers();
    return 0;
}

void CGUICmdTarget::StopDoubleClickTimers()
{
    // The timers belong to the window manager's timer table, which removes the id from this object.
    GUIWndManager* manager = GetDesktop() ? GetDesktop()->GetGUIWndManager() : nullptr;
    for (int* id : {&m_leftTimer, &m_middleTimer, &m_rightTimer})
        if (*id >= 0) {
            if (manager)
                manager->GetTimers().DeleteTimer(*id);
            // Without a manager this is the only removal of the id; after DeleteTimer it may find
            // nothing, which ForgetTimerId allows. An id of -1 means that no timer runs.
            ForgetTimerId(*id);
            *id = -1;
        }
}

GUIWndManager* CGUICmdTarget::GetWindowManager() const
{
    return GetDesktop() ? GetDesktop()->GetGUIWndManager() : nullptr;
}

void CGUICmdTarget::Hide()
{
    if (m_hidden)
        return;
    // Set before the manager is told, so that the object already counts as hidden when the next
    // window is chosen. A second Hide returns above and does not hand on the activity again.
    m_hidden = true;
    // A top-level window on the manager's stack hands the activity on to the window below it.
    if (IsRoot())
        if (GUIWndManager* manager = GetWindowManager())
            if (CGUIWnd* window = manager->FindWindow(this))
                manager->OnWindowHidden(window);
    OnHide();
}

bool CGUICmdTarget::Show()
{
    // An object that is already visible returns false without activating its window again or
    // calling OnShow.
    if (!m_hidden)
        return false;
    if (IsDebug())
        return true;   // a debug object stays hidden
    m_hidden = false;
    if (IsRoot())
        if (GUIWndManager* manager = GetWindowManager())
            if (CGUIWnd* window = manager->FindWindow(this))
                manager->ActivateWindow(window);
    return OnShow();
}

void CGUICmdTarget::Disable(bool notify)
{
    (void)notify;
    if (m_disabled)
        return;
    m_disabled = true;
    OnDisable();
}

void CGUICmdTarget::Enable()
{
    if (!m_disabled)
        return;
    m_disabled = false;
    OnEnable();
}

CGUICmdTarget* CGUICmdTarget::TryBeginMove(bool notify)
{
    // A window has at most one dragged object at a time, so one that is already lifted is returned
    // instead of starting another move. Null means that nothing is lifted and this object cannot
    // be moved.
    if (CGUICmdTarget* dragged = GetDraggedObject())
        return dragged;
    if (!m_moveEnabled)
        return nullptr;
    int x = 0, y = 0;
    GetMousePosition(x, y);
    return BeginMove(x, y, notify);
}

void CGUICmdTarget::ShowMessage(const char16_t* caption, const char16_t* text, void* extra)
{
    ShowMessageDialog(2, 0, caption, text, extra);
}

int CGUICmdTarget::ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* text, void* extra)
{
    GUIWndManager* manager = GetDesktop() ? GetDesktop()->GetGUIWndManager() : nullptr;
    const int result = manager ? manager->ShowDialog(flags, kind, caption, text, this, extra) : 0;
    // Show does nothing unless the object was hidden by the time the dialog returned.
    Show();
    return result;
}

CGUIHierarchyObject* CGUICmdTarget::GetLogicalParent() const
{
    const CGUICmdTarget* root = GetRootTarget();
    // A dragged object hangs under the root (see StartDrag), so GetParent would name the root; the
    // parent it was lifted from is given instead.
    if (root && root->m_dragged == this)
        return root->m_dragOrigin;
    return GetParent();
}

void CGUICmdTarget::GetMousePosition(int& x, int& y) const
{
    x = y = 0;
    // While a replay runs, the recorded pointer that the window manager holds.
    if (const GUIScreen* desktop = GetDesktop()) {
        if (const GUIWndManager* manager = desktop->GetGUIWndManager(); manager && manager->IsReplaying()) {
            x = manager->GetInputState().x;
            y = manager->GetInputState().y;
            return;
        }
        x = desktop->GetMouseX();
        y = desktop->GetMouseY();
    }
}

int CGUICmdTarget::OnInput(int type, int x, int y, int flags)
{
    if (m_hidden || m_disabled)
        return 1;
    // Tried before the children see the message, and held back while an object of this window is
    // being dragged or dropped.
    if (type == IN_HELD_MOTION && !GetDraggedObject() && !IsInDrop())
        OnLeftDragMove(x, y, true);

    // Every child is offered the message, even after one has taken it, so overlapping children can
    // each get the same press. A single 0 is enough to mark it as taken.
    int result = 1;
    // By index: a child's handler may change the focus, never the list of its siblings.
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUICmdTarget* child = GetTargetChild(i))
            if (DispatchInputToChild(i, child, type, x, y, flags) == 0)
                result = 0;
    // True when no child took the input. For the buttons below, the methods ending in Hook and the
    // _ALWAYS notifications run either way; the plain handlers run only when free, and their
    // notification follows only if the handler returned true.
    const bool free = result == 1;

    switch (type) {
    case IN_LEFT_DOWN:
        if (IsDoubleClick(m_leftTimer)) {
            OnLeftDoubleClickHook(x, y);
            Notify(N_LEFT_DOUBLE_ALWAYS);
            if (free) {
                if (OnLeftDoubleClick(x, y))
                    Notify(N_LEFT_DOUBLE);
                DeactivateActiveChild();
            }
        } else if (free) {
            // A press that no child took landed on this object's own area, so the child that had
            // the focus loses it.
            DeactivateActiveChild();
        }
        OnLeftDownHook(x, y);
        Notify(N_LEFT_DOWN_ALWAYS);
        if (free && OnLeftDown(x, y))
            Notify(N_LEFT_DOWN);
        OnLeftButtonDown(x, y);
        return result;
    case IN_LEFT_UP:
        if (free && OnLeftUp(x, y))
            Notify(N_LEFT_UP);
        OnLeftUpHook(x, y);
        Notify(N_LEFT_UP_ALWAYS);
        return result;
    case IN_MOTION:
        OnMouseDelta(x, y);
        return result;
    case IN_HELD_MOTION:
        // A drag-enabled object gets steps only while it is being dragged, any other gets
        // OnLeftDrag while it is pressed. The last argument tells whether the pointer is still
        // over the object.
        if (m_dragEnabled) {
            if (IsDragging())
                OnDragStep(x, y, HitTest(x, y, true));
        } else if (IsLeftPressed()) {
            OnLeftDrag(x, y, HitTest(x, y, true));
        }
        return result;
    case IN_RIGHT_DOWN:
        // A right press does not move the focus.
        if (IsDoubleClick(m_rightTimer)) {
            OnRightDoubleClickHook(x, y);
            Notify(N_RIGHT_DOUBLE_ALWAYS);
            if (free && OnRightDoubleClick(x, y))
                Notify(N_RIGHT_DOUBLE);
        }
        OnRightDownHook(x, y);
        Notify(N_RIGHT_DOWN_ALWAYS);
        if (free && OnRightDown(x, y))
            Notify(N_RIGHT_DOWN);
        OnRightButtonDown(x, y);
        return result;
    case IN_RIGHT_UP:
        if (free && OnRightUp(x, y))
            Notify(N_RIGHT_UP);
        OnRightUpHook(x, y);
        Notify(N_RIGHT_UP_ALWAYS);
        return result;
    case IN_MIDDLE_DOWN:
        if (IsDoubleClick(m_middleTimer)) {
            OnMiddleDoubleClickHook(x, y);
            Notify(N_MIDDLE_DOUBLE_ALWAYS);
            if (free && OnMiddleDoubleClick(x, y))
                Notify(N_MIDDLE_DOUBLE);
        }
        OnMiddleDownHook(x, y);
        Notify(N_MIDDLE_DOWN_ALWAYS);
        if (free && OnMiddleDown(x, y))
            Notify(N_MIDDLE_DOWN);
        return result;
    case IN_MIDDLE_UP:
        if (free && OnMiddleUp(x, y))
            Notify(N_MIDDLE_UP);
        OnMiddleUpHook(x, y);
        Notify(N_MIDDLE_UP_ALWAYS);
        return result;
    case IN_WHEEL: {
        if (!free)
            return result;
        // For a wheel message x is the wheel value, not a position, so the pointer is asked for
        // separately. The object under the pointer is tried first through OnWheelOver; if that
        // does not return 0, OnWheel runs only on an active object.
        int mouseX = 0, mouseY = 0;
        GetMousePosition(mouseX, mouseY);
        if (HitTest(mouseX, mouseY, true) && OnWheelOver(x) == 0)
            return 0;
        return m_active ? OnWheel(x) : result;
    }
    case IN_KEY_DOWN: {
        if (!free)
            return result;
        // The low 16 bits of x hold the key code and the high 16 bits the character, if there is
        // one: 0x00610041 gives character 0x61 and key 0x41. Bit 0 of flags moves to bit 1 of
        // OnChar's second argument, so y = 1 with flags = 1 gives 3. When OnChar returns 0,
        // OnKeyDown is not called.
        const uint32_t code = static_cast<uint32_t>(x);
        if ((code >> 16) != 0 && OnChar(static_cast<int>(code >> 16), y | ((flags & 1) << 1)) == 0)
            return 0;
        return OnKeyDown(static_cast<int>(code & 0xFFFF), y, flags);
    }
    case IN_KEY_UP:
        if (free)
            OnKeyUp(x);
        return result;
    case IN_DROP: {
        CGUICmdTarget* dragged = GetDraggedObject();
        if (dragged && AcceptsDrop(dragged, x, y) && free) {
            // The parent is told before OnDrop runs; a root has no parent to tell.
            if (!IsRoot())
                Notify(N_DROPPED);
            return OnDrop(dragged) ? 1 : 0;
        }
        return result;
    }
    case IN_PRESS_OUTSIDE:
        OnPressOutside();
        return result;
    default:
        return result;
    }
}

int CGUICmdTarget::DispatchInputToChild(int index, CGUICmdTarget* child, int type, int x, int y, int flags)
{
    // Hidden and disabled children are passed over and leave the input free for the object below
    // them.
    if (!child || child->IsHidden() || child->IsDisabled())
        return 1;
    switch (type) {
    case IN_LEFT_DOWN:
    case IN_LEFT_UP:
    case IN_RIGHT_DOWN:
    case IN_RIGHT_UP:
    case IN_MIDDLE_DOWN:
    case IN_MIDDLE_UP:
        if (!child->HitTest(x, y, true))
            return 1;
        // The focus moves before the press is delivered, so the child is already active when it
        // handles it. Only the left button does this.
        if (type == IN_LEFT_DOWN) {
            CGUICmdTarget* active = GetTargetChild(m_activeChild);
            if (!active) {
                m_activeChild = index;
                child->Activate(true);
            } else if (active != child) {
                // A press on an open pop-up of the active child (outside its own rectangle, inside
                // one of its modal children) keeps it active.
                const bool onPopUp = !active->HitTest(x, y, false) && active->HitTest(x, y, true);
                if (!onPopUp) {
                    active->Deactivate(true);
                    m_activeChild = index;
                    child->Activate(true);
                }
            }
        }
        // The child's own answer is ignored: a button message over a child counts as taken even if
        // the child did nothing with it.
        child->OnInput(type, x, y, flags);
        return 0;
    // Plain motion reaches each visible, enabled child wherever the pointer is, so a child can
    // also notice that the pointer has left it. It never counts as taken.
    case IN_MOTION:
        child->OnInput(type, x, y, flags);
        return 1;
    case IN_HELD_MOTION: {
        // While the parent itself is dragged, its children must not react to the same motion. A
        // root is dragged by its child named _Caption, so that child's state is asked instead.
        bool withhold = false;
        if (m_dragEnabled) {
            if (!IsRoot()) {
                withhold = IsDragging();
            } else {
                CGUICmdTarget* caption = FromObject(FindDirectChild("_Caption"));
                withhold = caption && caption->IsDragging();
            }
        }
        if (!withhold)
            child->OnInput(type, x, y, flags);
        return 1;
    }
    case IN_WHEEL: {
        int mouseX = 0, mouseY = 0;
        GetMousePosition(mouseX, mouseY);
        // A child gets the wheel when the pointer is over it or when it has the focus; its OnInput
        // tells the two cases apart again.
        if (!child->HitTest(mouseX, mouseY, true) && !child->IsActive())
            return 1;
        return child->OnInput(type, x, y, flags);
    }
    case IN_DROP:
        return child->OnInput(type, x, y, flags);
    case IN_PRESS_OUTSIDE:
        return 1;
    default:
        // The other types, keys among them, go only to active children, so a key follows the chain
        // of active children down from the root.
        return child->IsActive() ? child->OnInput(type, x, y, flags) : 1;
    }
}

void CGUICmdTarget::SetActiveChild(CGUICmdTarget* child, bool notify)
{
    if (!child || child->GetIndex() == m_activeChild)
        return;
    // The old child goes first, because its Deactivate resets this object's m_activeChild to -1
    // and would wipe out an index stored earlier.
    if (CGUICmdTarget* previous = GetTargetChild(m_activeChild))
        previous->Deactivate(notify);
    m_activeChild = child->GetIndex();
    child->Activate(notify);
}

void CGUICmdTarget::PropagateToRoot(bool notify)
{
    if (IsRoot()) {
        Activate(notify);
        return;
    }
    CGUICmdTarget* parent = FromObject(GetParent());
    if (!parent)
        return;
    // The recursion climbs first and activates on the way back, from the root downwards. For a
    // root over A over B with A already active, B's call activates the root, leaves A as it is,
    // then deactivates A's previous active child and activates B.
    parent->PropagateToRoot(notify);
    if (parent->m_activeChild == GetIndex())
        return;
    if (CGUICmdTarget* previous = parent->GetTargetChild(parent->m_activeChild))
        previous->Deactivate(notify);
    parent->m_activeChild = GetIndex();
    Activate(notify);
}

void CGUICmdTarget::DeactivateActiveChild()
{
    if (CGUICmdTarget* active = GetTargetChild(m_activeChild))
        active->Deactivate(true);
    m_activeChild = -1;
}

void CGUICmdTarget::SetSelectedState(bool checked)
{
    m_checkedLook = checked;
    RefreshState();
}

void CGUICmdTarget::SetDisabled(bool disabled)
{
    if (disabled)
        Disable(false);
    else
        Enable();
}

void CGUICmdTarget::SetModal(bool modal)
{
    m_modal = modal;
    // A root is made modal by the window manager. Any other object becomes the capture holder of
    // its root, which HandleInput then serves before the rest of the window.
    if (IsRoot()) {
        if (GUIWndManager* manager = GetWindowManager()) {
            if (modal)
                manager->SetModalWindow(CGUIWnd::AsWnd(this));
            else if (manager->GetModalWindow() && manager->GetModalWindow() == CGUIWnd::AsWnd(this))
                manager->SetModalWindow(nullptr);
        }
        return;
    }
    if (CGUICmdTarget* top = GetRootTarget())
        top->m_captureHolder = modal ? this : nullptr;
}

int CGUICmdTarget::AddHotkey(const char* text, GUIHotkey::Callback handler, bool evenWhenDisabled)
{
    int key = -1;
    int modifiers = 0;
    // Text that cannot be parsed gives -1, as does a missing window manager in AddHotkeyCode.
    if (!ParseHotkeyText(text, key, modifiers))
        return -1;
    return AddHotkeyCode(key, modifiers, handler, evenWhenDisabled);
}

int CGUICmdTarget::AddHotkeyCode(int key, int modifiers, GUIHotkey::Callback handler, bool evenWhenDisabled)
{
    GUIWndManager* manager = GetWindowManager();
    if (!manager)
        return -1;
    const int id = manager->RegisterHotkey(key, modifiers, this, handler, evenWhenDisabled);
    // Kept so that the destructor can unregister the hotkey, whose callback belongs to this
    // object.
    m_hotkeyIds.push_back(id);
    return id;
}

void CGUICmdTarget::RemoveHotkey(int id)
{
    if (GUIWndManager* manager = GetWindowManager())
        manager->UnregisterHotkey(id);
}

void CGUICmdTarget::ForgetHotkeyId(int id)
{
    auto it = std::find(m_hotkeyIds.begin(), m_hotkeyIds.end(), id);
    if (it != m_hotkeyIds.end())
        m_hotkeyIds.erase(it);
}

void CGUICmdTarget::ForgetTimerId(int id)
{
    // An unknown id is ignored, so callers may use this after DeleteTimer without knowing whether
    // the id has already been taken out.
    auto it = std::find(m_timerIds.begin(), m_timerIds.end(), id);
    if (it != m_timerIds.end())
        m_timerIds.erase(it);
}

CGUICmdTarget* CGUICmdTarget::GetDraggedObject() const
{
    const CGUICmdTarget* root = GetRootTarget();
    return root ? root->m_dragged : nullptr;
}

CGUIHierarchyObject* CGUICmdTarget::GetDragOrigin() const
{
    const CGUICmdTarget* root = GetRootTarget();
    return root ? root->m_dragOrigin : nullptr;
}

bool CGUICmdTarget::IsInDrop() const
{
    const CGUICmdTarget* root = GetRootTarget();
    return root && root->m_inDrop;
}

void CGUICmdTarget::SetInDrop(bool on)
{
    if (CGUICmdTarget* root = GetRootTarget())
        root->m_inDrop = on;
}

void CGUICmdTarget::StartDrag(CGUICmdTarget* object)
{
    CGUICmdTarget* root = GetRootTarget();
    if (!root || !object || object == root)
        return;
    // The parent and index are recorded before the object is taken out of its parent, since
    // EndDrag needs both to put it back.
    root->m_dragged = object;
    root->m_dragOrigin = object->GetParent();
    root->m_dragOriginIndex = object->GetIndex();
    // Changes the position to be relative to the root, so that the object does not jump when it is
    // moved there: at absolute x 130 in a root at 100 it gets 30.
    object->SetPosX(object->GetAbsoluteX() - root->GetPosX());
    object->SetPosY(object->GetAbsoluteY() - root->GetPosY());
    if (CGUIHierarchyObject* parent = object->GetParent(); parent && parent != object)
        parent->RemoveChild(object);
    root->AddChild(object, false);
}

void CGUICmdTarget::EndDrag(bool restore)
{
    CGUICmdTarget* root = GetRootTarget();
    if (!root || !root->m_dragged)
        return;
    CGUICmdTarget* object = root->m_dragged;
    root->RemoveChild(object);
    CGUICmdTarget* origin = FromObject(root->m_dragOrigin);
    if (restore && origin) {
        // If the old parent has lost children meanwhile, the old index may be past the end, and
        // the object is then appended: index 2 with 2 children left goes to AddChild.
        if (root->m_dragOriginIndex >= 0 && root->m_dragOriginIndex < origin->GetChildCount())
            origin->InsertChild(root->m_dragOriginIndex, object, false);
        else
            origin->AddChild(object, false);
        // Undoes the change made by StartDrag: position 30 in a root at 100, put back into a
        // parent at absolute 120, gives 30 + 100 - 120 = 10.
        object->SetPosX(object->GetPosX() + root->GetPosX() - origin->GetAbsoluteX());
        object->SetPosY(object->GetPosY() + root->GetPosY() - origin->GetAbsoluteY());
    }
    root->m_dragged = nullptr;
    root->m_dragOrigin = nullptr;
    root->m_dragOriginIndex = -1;
    // The window's depth range was measured with the object lifted: it is measured again.
    if (GUIWndManager* manager = GetWindowManager())
        manager->UpdateDepths();
}

void CGUICmdTarget::FinishDragAtMouse()
{
    CGUICmdTarget* dragged = GetDraggedObject();
    if (!dragged)
        return;
    int x = 0, y = 0;
    GetMousePosition(x, y);
    dragged->OnDragReleased(x, y);
    dragged->EndDragOrMove();
}

CGUICmdTarget* CGUICmdTarget::CancelDrag(bool restore)
{
    CGUICmdTarget* root = GetRootTarget();
    CGUICmdTarget* object = root ? root->m_dragged : nullptr;
    if (!object)
        return nullptr;
    // The order matters: FinishDragAtMouse looks the object up on the root, and EndDrag clears
    // that entry. The pointer was saved above for the same reason.
    root->FinishDragAtMouse();
    root->EndDrag(restore);
    if (!restore)
        object->SetParent(nullptr);   // it belongs to the caller now
    return object;
}

bool CGUICmdTarget::IsDragEndButton(int type) const
{
    const CGUICmdTarget* dragged = GetDraggedObject();
    if (!dragged)
        return false;
    // Dragging is tested before moving, so an object with both enabled ends on the left release.
    // For moving, m_moveButton 0 means the left button and 1 the right; with another value no
    // release ends the move.
    if (dragged->m_dragEnabled)
        return type == IN_LEFT_UP;
    if (dragged->m_moveEnabled)
        return (type == IN_LEFT_UP && dragged->m_moveButton == 0) || (type == IN_RIGHT_UP && dragged->m_moveButton == 1);
    return false;
}

void CGUICmdTarget::RunUpdatePass()
{
    if (m_updatePass)
        OnUpdate();
    // A hidden or disabled child is skipped together with its whole subtree. The canvas and post
    // passes skip only hidden ones, so a disabled child is still drawn.
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUICmdTarget* child = GetTargetChild(i); child && !child->IsHidden() && !child->IsDisabled())
            child->RunUpdatePass();
}

void CGUICmdTarget::RunCanvasPass()
{
    if (m_canvasPass)
        UpdateCanvas();
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUICmdTarget* child = GetTargetChild(i); child && !child->IsHidden())
            child->RunCanvasPass();
    // Runs once per pass, after the whole tree below the root has updated its canvases.
    if (IsRoot()) {
        SetSpareFlag(true);
        UpdateGeometryTree();
    }
}

void CGUICmdTarget::RunPostPass()
{
    // As in the other passes, an object runs its own step before its children do.
    if (m_postPass)
        OnFramePost();
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUICmdTarget* child = GetTargetChild(i); child && !child->IsHidden())
            child->RunPostPass();
}
