/*
 * Turns the mouse's travel over a drag handle into moves of a target window. A press stores the
 * start point, and each later drag hands the difference from the last point to the target's
 * OnParentResized, so the press has to come first. RefreshLook makes the parent the target until
 * SetTarget has been called.
 */
#include "game/stratgui/base/CDraggingControl.h"

#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cstring>

CDraggingControl::CDraggingControl(CGUIWnd* parent) : CGUIControl(parent)
{
    SetAutoResize(true, false);
}

CDraggingControl::CDraggingControl(const CDraggingControl& source) : CGUIControl(source) {}

CDraggingControl::~CDraggingControl() = default;

const char* CDraggingControl::GetClassName() const
{
    return "CDraggingControl";
}

bool CDraggingControl::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CDraggingControl") == 0;
}

bool CDraggingControl::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CDraggingControl::Clone()
{
    return new CDraggingControl(*this);
}

void CDraggingControl::RefreshLook()
{
    CGUIControl::RefreshLook();
    if (!m_targetSet)
        m_target = AsWnd(GetParent());
}

void CDraggingControl::OnLeftDownHook(int x, int y)
{
    CGUIControl::OnLeftDownHook(x, y);
    m_pressX = x;
    m_pressY = y;
    if (m_target) {
        int dw = 0, dh = 0;
        m_target->OnParentResized(0, 0, dw, dh, true);
    }
}

void CDraggingControl::OnLeftDrag(int x, int y, bool /*inside*/)
{
    OnDrag(x, y);
}

void CDraggingControl::OnDrag(int x, int y)
{
    int dx = x - m_pressX;
    int dy = y - m_pressY;
    // Stored before the target test, so travel made without a target is not added to a later move.
    m_pressX = x;
    m_pressY = y;
    if (!m_target)
        return;
    // The handle stays on the desktop, so the player can always take hold of it again.
    if (const GUIScreen* desktop = GetDesktop()) {
        const int left = GetAbsPosX(), top = GetAbsPosY();
        const int maxX = desktop->GetClientWidth() - GetWidth();
        const int maxY = desktop->GetClientHeight() - GetHeight();
        // A handle already outside has its own position as the bound, so it can come back but go
        // no further out. With left 770, maxX 780 and dx 30, 800 is clamped to 780 and dx becomes
        // 10.
        dx = std::clamp(left + dx, std::min(0, left), std::max(maxX, left)) - left;
        dy = std::clamp(top + dy, std::min(0, top), std::max(maxY, top)) - top;
    }
    int dw = 0, dh = 0;
    m_target->OnParentResized(dx, dy, dw, dh, false);
}
