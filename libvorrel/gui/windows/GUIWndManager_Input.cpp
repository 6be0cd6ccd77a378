// The input side of the window manager: the key table and the pointer, the single entry of GUI
// events, their delivery to the windows (front to back, the modal window alone while one is shown,
// nothing across the input barrier after a window change), windows that activate under the pointer,
// the debug and screenshot keys, and the questions the tooltip and the controls ask about the pointer.
#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/gui/objects/CGUICmdTarget.h"
#include "libvorrel/gui/controls/CGUIToolTip.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/cursors/GUIReplay.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "platform/PlatKeys.h"

#include <algorithm>

namespace {

// The key left of 1, which toggles the console.
constexpr int KEY_CONSOLE = 192;

} // namespace

void GUIWndManager::HandleEvent(int type, intptr_t first, intptr_t second, intptr_t third, bool replayed,
                                bool recordable)
{
    if (m_recording && recordable) {
        GUIRecordedEvent event;
        event.type = type;
        event.p1 = static_cast<int32_t>(first);
        event.p2 = static_cast<int32_t>(second);
        event.p3 = static_cast<int32_t>(third);
        m_currentTick->events.push_back(std::move(event));
    }
    // Live input has no effect while a replay runs.
    if (m_replaying && !replayed)
        return;
    if (type == EV_KEY_DOWN &&
        OnKeyPreview(static_cast<int>(first & 0xFFFF), static_cast<int>(second), static_cast<int>(third)) == 0)
        return;
    const bool modalShown = std::any_of(m_windowStack.begin(), m_windowStack.end(),
                                        [](CGUIWnd* window) { return !window->IsHidden() && window->IsModal(); });
    // Codes outside the table leave it alone.
    auto setKey = [this](intptr_t key, uint8_t down) {
        if (key >= 0 && key < KEY_COUNT)
            m_inputState.keys[key] = down;
    };
    switch (type) {
    case EV_NONE:
        return;
    case EV_COMMAND:
        if (!m_commandQueue.empty()) {
            const QueueItem item = m_commandQueue.front();
            m_commandQueue.pop_front();
            if (item.kind == QUEUE_COMMAND) {
                DispatchCommand(item.code, item.target, item.extra);
            } else if (item.kind == QUEUE_CLOSE_WINDOW) {
                // Only a window of the stack is the manager's to delete.
                auto found = std::find(m_windowStack.begin(), m_windowStack.end(), item.target);
                if (found != m_windowStack.end()) {
                    CGUIWnd* window = *found;
                    window->Hide();
                    RemoveWindow(window);
                    delete window;
                }
            } else if (item.kind == QUEUE_QUIT) {
                RequestQuit();
            }
        }
        return;
    case EV_QUIT:
        if (CanQuit())
            RequestQuit();
        return;
    case EV_MESSAGE_8001:
        m_inputBarrier = 0;
        return;
    case EV_FOCUS:
        if (!m_replaying)
            RefreshInputState();
        if (m_recording && recordable && !m_currentTick->events.empty())
            m_currentTick->events.back().state = std::make_unique<InputState>(m_inputState);
        return;
    case EV_LBUTTON_DOWN: setKey(plat::VK_LBUTTON, 1); break;
    case EV_LBUTTON_UP: setKey(plat::VK_LBUTTON, 0); break;
    case EV_RBUTTON_DOWN: setKey(plat::VK_RBUTTON, 1); break;
    case EV_RBUTTON_UP: setKey(plat::VK_RBUTTON, 0); break;
    case EV_MBUTTON_DOWN: setKey(plat::VK_MBUTTON, 1); break;
    case EV_MBUTTON_UP: setKey(plat::VK_MBUTTON, 0); break;
    case EV_MOUSE_MOVE:
        m_inputState.x += static_cast<int32_t>(first);
        m_inputState.y += static_cast<int32_t>(second);
        FocusFollowsPointer();
        break;
    case EV_KEY_DOWN: setKey(first & 0xFFFF, 1); break;
    case EV_KEY_UP: setKey(first, 0); break;
    case EV_SIZE:
        OnResize(static_cast<int>(first), static_cast<int>(second), static_cast<int>(third));
        return;
    default:
        break;
    }
    DispatchToWindows(type, static_cast<int>(first), static_cast<int>(second), static_cast<int>(third), modalShown);
}

void GUIWndManager::DispatchToWindows(int type, int first, int second, int third, bool modalShown)
{
    int lastAnswer = 1;
    // The release of the press that activated a window passes the barrier while that window is still
    // the active one; any release ends the exception.
    bool releasesActivatingClick = false;
    if (type == EV_LBUTTON_UP || type == EV_RBUTTON_UP || type == EV_MBUTTON_UP) {
        releasesActivatingClick = m_activatingClick.releaseType == type && m_activatingClick.window &&
                                  m_activatingClick.window == m_activeWindow;
        m_activatingClick = ActivatingClick{};
    }
    // A handler may reorder the stack or take windows off it: walk a copy, and only the windows that
    // are still on the stack when their turn comes.
    const std::vector<CGUIWnd*> windows = m_windowStack;
    bool ended = false;
    for (CGUIWnd* window : windows) {
        if (ended)
            break;
        if (!IsOnStack(window) || window->IsHidden())
            continue;
        if (modalShown && !(window->IsModal() && window == m_modalWindow))
            continue;
        switch (type) {
        case EV_LBUTTON_DOWN:
        case EV_RBUTTON_DOWN:
        case EV_MBUTTON_DOWN:
            if (m_inputBarrier || window->GetDraggedObject()) {
                ended = true;
                break;
            }
            if (!window->HitTest(first, second, true)) {
                if (window->IsModal())
                    window->HandleInput(EV_PRESS_OUTSIDE, first, second, third);
                break;
            }
            // The first window hit takes the click; it comes forward when the focus may move to it.
            // The barrier that the change raises holds back input from before it, not the rest of
            // this click: its release still reaches the window, so that the first click acts.
            if (m_activeWindow && !window->IsActive() && window->CanActivate()) {
                SetActiveWindow(window);
                BringToFront(window);
                m_activatingClick = ActivatingClick{window, type + 1};
            }
            window->HandleInput(type, first, second, third);
            ended = true;
            break;
        case EV_LBUTTON_UP:
        case EV_RBUTTON_UP: {
            if (m_inputBarrier && !releasesActivatingClick) {
                ended = true;
                break;
            }
            if (!window->IsActive())
                break;
            CGUICmdTarget* held = window->GetDraggedObject();
            if (window->IsDragging()) {
                window->EndDragOrMove();
                window->OnButtonReleased(type, first, second, third);
            } else if (held) {
                if (!window->IsDragEndButton(type))
                    break;   // a held control that this button does not drop: the window gets nothing
                held->OnDragReleased(m_inputState.x, m_inputState.y);
                if (held->GetSnapBack())
                    held->EndDragOrMove();
                window->HandleInput(EV_DROP, first, second, third);
                if (CGUICmdTarget* still = window->GetDraggedObject(); still && still->GetSnapBack())
                    window->EndDrag(true);
                window->SetInDrop(true);
                window->HandleInput(type, first, second, third);
                window->SetInDrop(false);
            } else {
                window->HandleInput(type, first, second, third);
            }
            break;
        }
        case EV_MOUSE_MOVE:
            if (window->IsActive()) {
                if (third & 1)
                    window->HandleInput(EV_HELD_MOVE, m_inputState.x, m_inputState.y, third);
                else
                    CheckLostRelease(window, first, second, third);
                window->HandleInput(EV_MOUSE_MOVE, first, second, third);
                if (IsOnStack(window))
                    window->RefreshMouseOver();
            }
            if (m_tooltipWindow) {
                m_tooltipWindow->ArmTimer();
                if (!m_tooltipWindow->IsHidden())
                    m_tooltipWindow->HideIfMoved();
            }
            break;
        case EV_MBUTTON_UP:
            if (window->GetDraggedObject()) {
                ended = true;
                break;
            }
            [[fallthrough]];
        case EV_WHEEL:
        case EV_KEY_UP:
            if (m_inputBarrier && !releasesActivatingClick) {
                ended = true;
                break;
            }
            if (window->IsActive())
                window->HandleInput(type, first, second, third);
            break;
        case EV_KEY_DOWN:
            if (m_inputBarrier) {
                ended = true;
                break;
            }
            if (window->IsActive())
                lastAnswer = window->HandleInput(type, first, second, third);
            break;
        default:
            // Held moves are made here, never taken from outside; other types reach no window.
            ended = true;
            break;
        }
    }
    if ((type == EV_KEY_DOWN || type == EV_KEY_UP) && lastAnswer == 1)
        MatchHotkeys(first, second, third, type == EV_KEY_DOWN);
}

void GUIWndManager::CheckLostRelease(CGUIWnd* window, int dx, int dy, int flags)
{
    CGUICmdTarget* held = window->GetDraggedObject();
    if (!window->IsDragging() && !(held && held->IsDragging()))
        return;
    if (window->IsDragging() || window->IsMoving()) {
        window->EndDragOrMove();
        window->OnButtonReleased(EV_MOUSE_MOVE, dx, dy, flags);
    }
    if (held) {
        held->OnDragReleased(m_inputState.x, m_inputState.y);
        held->EndDragOrMove();
        window->EndDrag(true);
    }
}

void GUIWndManager::FocusFollowsPointer()
{
    if (m_activeWindow && (m_activeWindow->GetHoverActivation() == 0 || m_activeWindow->IsModal()))
        return;
    if (IsKeyDown(plat::VK_LBUTTON) || IsKeyDown(plat::VK_RBUTTON) || IsKeyDown(plat::VK_MBUTTON))
        return;
    auto under = std::find_if(m_windowStack.begin(), m_windowStack.end(), [this](CGUIWnd* window) {
        return !window->IsHidden() && window->GetHoverActivation() != 0 &&
               window->HitTest(m_inputState.x, m_inputState.y, true);
    });
    if (under == m_windowStack.end() || *under == m_activeWindow)
        return;
    CGUIWnd* window = *under;
    // The active window and its chain of focused children must let the focus go.
    for (CGUICmdTarget* object = m_activeWindow; object;) {
        if (!object->CanLoseFocus())
            return;
        const int index = object->GetActiveChildIndex();
        object = index >= 0 && index < object->GetChildCount() ? CGUICmdTarget::FromObject(object->GetChild(index))
                                                                : nullptr;
    }
    if (window->GetHoverActivation() == 2)
        ActivateWindow(window);
    else
        SetActiveWindow(window);
}

bool GUIWndManager::IsKeyDown(int virtualKey) const
{
    return virtualKey >= 0 && virtualKey < KEY_COUNT && m_inputState.keys[virtualKey] != 0;
}

void GUIWndManager::RefreshInputState()
{
    if (m_desktop) {
        m_inputState.x = m_desktop->GetMouseX();
        m_inputState.y = m_desktop->GetMouseY();
    }
    for (int code = 0; code < KEY_COUNT; ++code)
        m_inputState.keys[code] = (plat::GetKeyState(code) & 0x8000) ? 1 : 0;
}

int GUIWndManager::OnKeyPreview(int key, int /*repeat*/, int /*flags*/)
{
    const bool shift = IsKeyDown(plat::VK_SHIFT);
    const bool ctrl = IsKeyDown(plat::VK_CONTROL);
    const bool alt = IsKeyDown(plat::VK_MENU);
    GUIDiagnostics* overlay = m_desktop ? m_desktop->GetDiagnosticsOverlay() : nullptr;
    switch (key) {
    case 'F':
        if (!(ctrl && alt))
            return 1;
        if (overlay)
            overlay->ToggleFrameRate();
        return 0;
    case 'I':
        if (!(AppServices::ReadBool("enable_system_console", false) && ctrl && alt))
            return 1;
        if (overlay) {
            overlay->ToggleTitle();
            overlay->ToggleSecond();
        }
        return 0;
    case 'P':
    case 'T':
        if (!(ctrl && alt))
            return 1;
        if (m_desktop)
            m_desktop->TakeScreenshot(key == 'T' ? 1 : 0);
        return 0;
    case plat::VK_PRINT:
        if (m_desktop)
            m_desktop->TakeScreenshot(1);
        return 0;
    case KEY_CONSOLE:
        // The console opens or closes, and the key still goes on to the windows.
        if (AppServices::ReadBool("enable_system_console", false) && !shift && !ctrl && !alt)
            ToggleConsole();
        return 1;
    default:
        return 1;
    }
}

bool GUIWndManager::IsPointOverControls(CGUIWnd* window, int x, int y) const
{
    for (CGUIWnd* other : m_windowStack) {
        if (other->IsHidden())
            continue;
        if (other == window)
            return other->AnyChildHit(x, y);
        if (other->AnyChildHit(x, y))
            return true;
    }
    return false;
}

void GUIWndManager::UpdateMouseOverHint()
{
    if (!m_tooltipWindow)
        return;
    const int x = m_inputState.x;
    const int y = m_inputState.y;
    for (CGUIWnd* window : m_windowStack) {
        if (window->IsHidden() || !window->HitTest(x, y, true))
            continue;
        const olk::CLocString hint = window->GetTooltipAt(x, y);
        if (hint.GetText().IsEmpty())
            return;
        m_tooltipWindow->SetCaption(hint, false);
        m_tooltipWindow->PlaceNearMouse();
        // "mouseover_hints" names the option that switches hints; the configuration offers no string
        // options, so the name reads as empty and the hint shows, as for a missing switch.
        m_tooltipWindow->Show();
        return;
    }
}
