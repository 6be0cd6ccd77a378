/*
 * Turns the pointer position into start and stop calls for four independent scroll directions,
 * with one call per change and not one per frame.
 */
#include "libvorrel/gui/windows/CScrollableWnd.h"

#include <cstring>

CScrollableWnd::CScrollableWnd(GUIScreen* desktop) : CGUIWnd(desktop)
{
}

CScrollableWnd::~CScrollableWnd() = default;

const char* CScrollableWnd::GetClassName() const
{
    return "CScrollableWnd";
}

bool CScrollableWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CScrollableWnd") == 0;
}

bool CScrollableWnd::IsDerivedFrom(const char* name) const
{
    return (name && (std::strcmp(name, "CGUIWnd") == 0 || std::strcmp(name, "CGUIDrawable") == 0)) ||
           CGUIWnd::IsDerivedFrom(name);
}

void CScrollableWnd::UpdateDirection(bool atBorder, bool& scrolling, int direction)
{
    if (atBorder) {
        // Blocking holds back a start but does not end a running scroll. A blocked start is tried
        // again on the next update, because the flag stays false.
        if (!scrolling && !IsEdgeScrollBlocked()) {
            StartEdgeScroll(direction);
            scrolling = true;
        }
    } else if (scrolling) {
        StopEdgeScroll(direction);
        scrolling = false;
    }
}

void CScrollableWnd::UpdateEdgeScroll()
{
    const int dx = GetMouseX() - GetAbsPosX();
    const int dy = GetMouseY() - GetAbsPosY();
    // With a width of 100, dx up to 1 is the left border and dx from 99 the right one. Positions
    // outside the window count as well.
    UpdateDirection(dx <= 1, m_scrollingLeft, ED_LEFT);
    UpdateDirection(dx >= GetWidth() - 1, m_scrollingRight, ED_RIGHT);
    UpdateDirection(dy <= 1, m_scrollingUp, ED_UP);
    UpdateDirection(dy >= GetHeight() - 1, m_scrollingDown, ED_DOWN);
}
