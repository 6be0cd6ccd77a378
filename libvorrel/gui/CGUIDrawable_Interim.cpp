// The least behaviour of the property table and the mouse handling of drawables, until their own
// files define them: no properties (every accessor answers as the command target does), press and
// mouse-over flags only, a hit test on the rectangle, no drag or move.
#include "libvorrel/gui/CGUIDrawable.h"

// This accessor and the ones after it pass their arguments on unchanged and hand back whatever the
// command target returns, so a reference result is still the one chosen there.
void CGUIDrawable::SetBoolProperty(const char* name, bool value)
{
    CGUICmdTarget::SetBoolProperty(name, value);
}

void CGUIDrawable::SetStringProperty(const char* name, const char* text)
{
    CGUICmdTarget::SetStringProperty(name, text);
}

void CGUIDrawable::SetColorProperty(const char* name, int red, int green, int blue)
{
    CGUICmdTarget::SetColorProperty(name, red, green, blue);
}

void CGUIDrawable::SetIntProperty(const char* name, int value)
{
    CGUICmdTarget::SetIntProperty(name, value);
}

bool CGUIDrawable::GetBoolProperty(const char* name, bool& value)
{
    return CGUICmdTarget::GetBoolProperty(name, value);
}

olk::CAString& CGUIDrawable::GetStringProperty(const char* name, olk::CAString& text)
{
    return CGUICmdTarget::GetStringProperty(name, text);
}

void CGUIDrawable::GetColorProperty(const char* name, int& red, int& green, int& blue)
{
    CGUICmdTarget::GetColorProperty(name, red, green, blue);
}

int CGUIDrawable::GetIntProperty(const char* name, int& value)
{
    return CGUICmdTarget::GetIntProperty(name, value);
}

void CGUIDrawable::SetEnumProperty(const char* name, const char* valueName)
{
    CGUICmdTarget::SetEnumProperty(name, valueName);
}

olk::CAString& CGUIDrawable::GetEnumProperty(const char* name, olk::CAString& valueName)
{
    return CGUICmdTarget::GetEnumProperty(name, valueName);
}

std::vector<olk::CAString>& CGUIDrawable::ListPropertyNames(std::vector<olk::CAString>& names)
{
    return CGUICmdTarget::ListPropertyNames(names);
}

// Neither body calls its CGUICmdTarget counterpart: a call that lands here neither adds the Name,
// Hidden and Disabled entries nor clears them.
void CGUIDrawable::BuildPropertyTable() {}
void CGUIDrawable::ClearPropertyTable() {}

void CGUIDrawable::UpdateMouseOver() {}

bool CGUIDrawable::IsDragging() const
{
    return m_dragging;
}

bool CGUIDrawable::IsMoving() const
{
    return m_moving;
}

// Keeps both the mouse position and the drawable's own m_posX and m_posY at the moment of the
// press, so that a later position can be compared with where things started.
void CGUIDrawable::OnLeftButtonDown(int x, int y)
{
    m_pressX = x, m_pressY = y, m_leftPressed = true, m_pressPosX = m_posX, m_pressPosY = m_posY;
}

// Shares the press fields with the left button: a right press while the left is held replaces the
// stored point, and both pressed flags are then true.
void CGUIDrawable::OnRightButtonDown(int x, int y)
{
    m_pressX = x, m_pressY = y, m_rightPressed = true, m_pressPosX = m_posX, m_pressPosY = m_posY;
}

// Leaves m_dragging alone, so moving the mouse with the button held doesn't make IsDragging true.
void CGUIDrawable::OnLeftDragMove(int, int, bool) {}

// Returns null whatever the arguments, so a caller has to be ready for no target.
CGUICmdTarget* CGUIDrawable::BeginMove(int, int, bool)
{
    return nullptr;
}

void CGUIDrawable::OnButtonEvent(int, int, int, int) {}

bool CGUIDrawable::AcceptsDrop(CGUICmdTarget*, int, int)
{
    return false;
}

void CGUIDrawable::OnDragReleased(int, int) {}

// The reference argument is left unwritten, so the caller's variable keeps its earlier value.
bool CGUIDrawable::IsDoubleClick(int&)
{
    return false;
}

void CGUIDrawable::OnMouseDelta(int, int) {}
void CGUIDrawable::OnDragStep(int, int, bool) {}

// True from OnLeftButtonDown until OnButtonReleased; EndDragOrMove doesn't change it.
bool CGUIDrawable::IsLeftPressed() const
{
    return m_leftPressed;
}

// Tests in absolute coordinates, with the left and top edges inside and the right and bottom ones
// outside: at ax = 10 and width 5, x from 10 to 14 hits and 15 misses. Two drawables side by side
// therefore never both claim the shared edge, and one of zero width or height is never hit.
bool CGUIDrawable::HitTest(int x, int y, bool)
{
    const int ax = GetAbsPosX();
    const int ay = GetAbsPosY();
    return !IsHidden() && x >= ax && y >= ay && x < ax + m_width && y < ay + m_height;
}

// Ends the drag and move states only; the pressed flags wait for OnButtonReleased.
void CGUIDrawable::EndDragOrMove()
{
    m_dragging = false;
    m_moving = false;
}

// Drops both pressed flags on every call, since none of the arguments is read.
void CGUIDrawable::OnButtonReleased(int, int, int, int)
{
    m_leftPressed = false;
    m_rightPressed = false;
}

void CGUIDrawable::OnMouseOverChanged(int event)
{
    // Only event 17 sets the flag, and any other value clears it. It is stored before RefreshState
    // runs, so the refresh sees the new value; the refresh runs even when the flag stays the same.
    m_mouseOver = event == 17;
    RefreshState();
}

// Answers false even while m_mouseOver is true, so it can't stand in for that flag.
bool CGUIDrawable::IsMouseOverChain()
{
    return false;
}

bool CGUIDrawable::IsMouseOverAnyChild()
{
    return false;
}

// These three leave m_mouseOver as OnMouseOverChanged last set it.
void CGUIDrawable::SetMouseOverGained() {}
void CGUIDrawable::RefreshMouseOver() {}
void CGUIDrawable::ClearMouseOverTree() {}
