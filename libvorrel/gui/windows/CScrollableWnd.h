#pragma once

#include "libvorrel/gui/windows/CGUIWnd.h"

// A window that scrolls its view while the mouse pointer touches one of its borders: the owning
// screen calls UpdateEdgeScroll once per frame, which starts a direction when the pointer reaches its
// border and stops it when the pointer leaves. Subclasses do the scrolling. Main thread only.
class CScrollableWnd : public CGUIWnd
{
public:
    enum EdgeDirection { ED_LEFT = 2, ED_RIGHT = 3, ED_UP = 4, ED_DOWN = 5 };

    explicit CScrollableWnd(GUIScreen* desktop);
    ~CScrollableWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Operations added, in slot order.
    virtual void StartEdgeScroll(int direction) = 0;
    virtual void StopEdgeScroll(int direction) = 0;
    virtual bool IsEdgeScrollBlocked() { return false; }   // true: no direction starts

    void UpdateEdgeScroll();

    bool IsScrollingLeft() const { return m_scrollingLeft; }
    bool IsScrollingRight() const { return m_scrollingRight; }
    bool IsScrollingUp() const { return m_scrollingUp; }
    bool IsScrollingDown() const { return m_scrollingDown; }

private:
    // Starts the direction when the pointer is at the border and it is not running yet; stops it when
    // the pointer has left the border.
    void UpdateDirection(bool atBorder, bool& scrolling, int direction);

    bool m_scrollingLeft = false;
    bool m_scrollingRight = false;
    bool m_scrollingUp = false;
    bool m_scrollingDown = false;
};
