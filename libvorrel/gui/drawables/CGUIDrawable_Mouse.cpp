// Mouse handling of drawables: hit tests against the rectangle and the hit parts of the skin, the
// mouse-over state, button presses, dragging (left button held and moved) and moving (a click with
// the move button, then following the mouse), the drop-target test and double clicks measured by a
// one-shot GUI timer. A top-level window is dragged and moved through its child "_Caption".
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int MOUSE_OVER_GAINED = 17;
constexpr int MOUSE_OVER_LOST = 18;
constexpr int ORIENTATION_LEFT_RIGHT = 1;
const char* const CAPTION_CHILD = "_Caption";
const char* const DOUBLE_CLICK_TIMER = "DoubleClick_system_timer";

// A mesh whose name begins with an underscore is a hit area: never drawn, the only part hit.
bool HitPartContains(const BasicModelBase* slice, int x, int y)
{
    if (!slice)
        return false;
    for (int i = 0; i < slice->GetMeshCount(); ++i) {
        const MeshBase* mesh = slice->GetMesh(i);
        if (mesh && !mesh->GetName().empty() && mesh->GetName()[0] == '_' &&
            mesh->ContainsPoint(static_cast<float>(x), static_cast<float>(y)))
            return true;
    }
    return false;
}

void IgnoreTimer(CGUICmdTarget*, uint32_t) {}

} // namespace

bool CGUIDrawable::HitTest(int x, int y, bool withModalChildren)
{
    if (IsHidden())
        return false;
    if (m_modalCount > 0 && withModalChildren)
        for (int i = 0; i < GetChildCount(); ++i) {
            CGUIDrawable* child = GetDrawableChild(i);
            if (child && !child->IsHidden() && !child->IsDisabled() && child->m_modalCount > 0 &&
                child->HitTest(x, y, true))
                return true;
        }
    const int ax = GetAbsPosX();
    const int ay = GetAbsPosY();
    if (x < ax || y < ay || int64_t(x) >= int64_t(ax) + m_width || int64_t(y) >= int64_t(ay) + m_height)
        return false;
    if (!m_skin)
        return true;

    const int px = x - ax;
    const int py = y - ay;
    if (HitPartContains(m_skin->GetSliceModel(0), px, py))
        return true;
    const BasicModelBase* middle = m_skin->GetSliceModel(1);
    if (!middle)
        return false;
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    GetSliceExtent(0, w0, h0);
    GetSliceExtent(1, w1, h1);
    const bool leftRight = m_skin->GetOrientation() == ORIENTATION_LEFT_RIGHT;
    const int count = m_skin->GetComponentCount();
    for (int j = 0; j < count; ++j) {
        const bool hit = leftRight ? HitPartContains(middle, px - j * w1 - w0, py)
                                   : HitPartContains(middle, px, py - j * h1 - h0);
        if (hit)
            return true;
    }
    return leftRight ? HitPartContains(m_skin->GetSliceModel(2), px - count * w1 - w0, py)
                     : HitPartContains(m_skin->GetSliceModel(2), px, py - count * h1 - h0);
}

bool CGUIDrawable::IsMouseOverChain()
{
    int x = 0, y = 0;
    GetMousePosition(x, y);
    CGUIHierarchyObject* object = this;
    while (object) {
        CGUICmdTarget* target = FromObject(object);
        if (!target || !target->HitTest(x, y, true))
            return false;
        if (object->IsRoot())
            return true;
        object = object->GetParent();
    }
    return false;   // a detached chain has no root to reach
}

bool CGUIDrawable::IsMouseOverAnyChild()
{
    int x = 0, y = 0;
    GetMousePosition(x, y);
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUICmdTarget* child = GetTargetChild(i);
        if (child && !child->IsHidden() && !child->IsDisabled() && child->HitTest(x, y, true))
            return true;
    }
    return false;
}

void CGUIDrawable::OnMouseOverChanged(int event)
{
    m_mouseOver = event == MOUSE_OVER_GAINED;
    RefreshState();
}

void CGUIDrawable::UpdateMouseOver()
{
    if (IsHidden())
        return;
    if (m_mouseOver && !IsMouseOverChain()) {
        OnMouseOverChanged(MOUSE_OVER_LOST);
        if (!IsRoot())
            Notify(N_MOUSE_LEFT);
    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUICmdTarget* child = GetTargetChild(i))
            child->UpdateMouseOver();
}

void CGUIDrawable::SetMouseOverGained()
{
    if (IsHidden() || IsDisabled())
        return;
    if (!m_mouseOver && IsMouseOverChain()) {
        OnMouseOverChanged(MOUSE_OVER_GAINED);
        if (!IsRoot())
            Notify(N_MOUSE_ENTERED);
    }
    // A root whose input is captured passes the walk on below its capture holder only.
    CGUIDrawable* walk = this;
    if (IsRoot())
        if (CGUIDrawable* holder = AsDrawable(GetCaptureHolder()); holder && holder != this) {
            if (holder->IsHidden() || holder->IsDisabled())
                return;
            if (!holder->m_mouseOver && holder->IsMouseOverChain()) {
                holder->OnMouseOverChanged(MOUSE_OVER_GAINED);
                holder->Notify(N_MOUSE_ENTERED);
            }
            walk = holder;
        }
    for (int i = 0; i < walk->GetChildCount(); ++i)
        if (CGUIDrawable* child = walk->GetDrawableChild(i))
            child->SetMouseOverGained();
}

void CGUIDrawable::RefreshMouseOver()
{
    UpdateMouseOver();
    SetMouseOverGained();
}

void CGUIDrawable::ClearMouseOverTree()
{
    if (m_mouseOver)
        OnMouseOverChanged(MOUSE_OVER_LOST);
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i))
            child->ClearMouseOverTree();
}

bool CGUIDrawable::IsDragging() const
{
    return m_dragging;
}

bool CGUIDrawable::IsMoving() const
{
    return m_moving;
}

bool CGUIDrawable::IsLeftPressed() const
{
    return m_leftPressed;
}

void CGUIDrawable::OnLeftButtonDown(int x, int y)
{
    m_pressX = x, m_pressY = y, m_leftPressed = true, m_pressPosX = m_posX, m_pressPosY = m_posY;
}

void CGUIDrawable::OnRightButtonDown(int x, int y)
{
    m_pressX = x, m_pressY = y, m_rightPressed = true, m_pressPosX = m_posX, m_pressPosY = m_posY;
}

void CGUIDrawable::LiftForDragOrMove()
{
    StartDrag(this);
    m_savedZOffset = m_zOffset;
    SetZOffset(GetGraphicsRoot()->GetSubtreeDepth());
    // Its own graphics root for the time of the drag, so that moving it moves no one else's arrays.
    m_temporaryGraphicsRoot = !m_graphicsRoot;
    if (m_temporaryGraphicsRoot)
        SetGraphicsRoot(true);
    // Raised above its window's other objects, it may reach deeper than the window did: the windows
    // get their depth ranges again so that it stays clear of the window in front.
    if (GUIWndManager* manager = GetWindowManager())
        manager->UpdateDepths();
}

void CGUIDrawable::OnLeftDragMove(int x, int y, bool notify)
{
    if (!IsDragEnabled() || m_dragging || !m_leftPressed)
        return;
    CGUIDrawable* caption = nullptr;
    int pressX = m_pressX, pressY = m_pressY;
    if (IsRoot()) {
        caption = AsDrawable(FindDirectChild(CAPTION_CHILD));
        if (!caption || !caption->m_leftPressed)
            return;
        pressX = caption->m_pressX, pressY = caption->m_pressY;
    }
    if (std::abs(pressX - x) < m_dragThreshold && std::abs(pressY - y) < m_dragThreshold)
        return;
    if (!IsRoot() && notify)
        Notify(N_DRAG_STARTED);
    OnBeginDrag();
    m_lastMouseX = pressX;
    m_lastMouseY = pressY;
    m_dragging = true;
    if (caption) {
        caption->m_lastMouseX = caption->m_pressX;
        caption->m_lastMouseY = caption->m_pressY;
    }
    if (!IsRoot())
        LiftForDragOrMove();
}

CGUICmdTarget* CGUIDrawable::BeginMove(int x, int y, bool notify)
{
    if (!IsMoveEnabled() || m_moving)
        return nullptr;
    CGUIDrawable* caption = nullptr;
    if (IsRoot()) {
        caption = AsDrawable(FindDirectChild(CAPTION_CHILD));
        if (!caption || !caption->HitTest(x, y, true))
            return nullptr;
    }
    if (!IsRoot() && notify)
        Notify(N_DRAG_STARTED);
    OnBeginMove();
    m_moveStartPosX = m_posX;
    m_moveStartPosY = m_posY;
    m_lastMouseX = x;
    m_lastMouseY = y;
    m_moving = true;
    if (caption) {
        caption->m_lastMouseX = x;
        caption->m_lastMouseY = y;
    }
    if (!IsRoot())
        LiftForDragOrMove();
    return this;
}

void CGUIDrawable::OnButtonEvent(int type, int x, int y, int flags)
{
    const bool moveButton = (type == IN_LEFT_UP && m_moveButton == 0) || (type == IN_RIGHT_UP && m_moveButton == 1) ||
                            (type != IN_LEFT_UP && type != IN_RIGHT_UP);
    if (moveButton)
        BeginMove(x, y, flags != 0);
}

void CGUIDrawable::OnButtonReleased(int type, int x, int y, int flags)
{
    const bool released = (m_leftPressed && type == IN_LEFT_UP) || (m_rightPressed && type == IN_RIGHT_UP);
    if (released && IsMoveEnabled() && !GetDraggedObject() && !IsInDrop() && HitTest(x, y, true))
        OnButtonEvent(type, x, y, 1);   // a click with the move button starts a move
    if (m_leftPressed && type == IN_LEFT_UP) {
        m_leftPressed = false;
        OnLeftButtonReleased();
    }
    if (m_rightPressed && type == IN_RIGHT_UP)
        m_rightPressed = false;
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUICmdTarget* child = GetTargetChild(i);
        if (child && !child->IsHidden() && !child->IsDisabled())
            child->OnButtonReleased(type, x, y, flags);
    }
}

void CGUIDrawable::OnDragStep(int x, int y, bool inside)
{
    (void)inside;
    MoveBy(x - m_lastMouseX, y - m_lastMouseY, 0);
    m_lastMouseX = x;
    m_lastMouseY = y;
}

void CGUIDrawable::OnMouseDelta(int dx, int dy)
{
    if (IsMoveEnabled() && m_moving)
        MoveBy(dx, dy, 0);
}

void CGUIDrawable::OnDragReleased(int x, int y)
{
    m_lastMouseX = m_pressX;
    m_lastMouseY = m_pressY;
    m_mouseX = x;
    m_mouseY = y;
    m_lastAbsX = GetAbsPosX();
    m_lastAbsY = GetAbsPosY();
    if (IsRoot() || m_pinned)
        return;
    // Back where it was, ready to be returned to its origin or taken by the drop target. The start
    // position is relative to the origin, but a lifted object lives in root coordinates until the
    // root gives it back and converts its position: the start position is converted to match.
    int dx = 0, dy = 0;
    if (GetDraggedObject() == this)
        if (const CGUICmdTarget* origin = FromObject(GetDragOrigin())) {
            const CGUICmdTarget* root = GetRootTarget();
            dx = origin->GetAbsoluteX() - root->GetPosX();
            dy = origin->GetAbsoluteY() - root->GetPosY();
        }
    if (m_moving) {
        SetPosX(m_moveStartPosX + dx);
        SetPosY(m_moveStartPosY + dy);
    }
    if (m_dragging) {
        SetPosX(m_pressPosX + dx);
        SetPosY(m_pressPosY + dy);
    }
}

void CGUIDrawable::EndDragOrMove()
{
    if (!IsRoot()) {
        if (m_zOffset != m_savedZOffset) {
            m_zOffset = m_savedZOffset;
            if (!m_graphicsRoot)
                MarkMatrixDirty();
        }
        if (m_temporaryGraphicsRoot)
            SetGraphicsRoot(false);
        m_temporaryGraphicsRoot = false;
    }
    m_dragging = false;
    m_moving = false;
}

bool CGUIDrawable::AcceptsDrop(CGUICmdTarget* dragged, int x, int y)
{
    if (m_dropTestByCentre) {
        const CGUIDrawable* object = AsDrawable(dragged);
        if (!object)
            return false;
        return HitTest(object->m_lastAbsX + m_width / 2, object->m_lastAbsY + m_height / 2, false);
    }
    return HitTest(x, y, true);
}

bool CGUIDrawable::IsDoubleClick(int& timerId)
{
    if (m_moving) {
        int mouseX = 0, mouseY = 0;
        GetMousePosition(mouseX, mouseY);
        if (!HitTest(m_posX + mouseX - m_pressPosX, m_posY + mouseY - m_pressPosY, true))
            return false;
    }
    GUIWndManager* manager = GetDesktop() ? GetDesktop()->GetGUIWndManager() : nullptr;
    if (!manager)
        return false;
    GUITimerTable& timers = manager->GetTimers();
    if (timers.IsTimerRunning(timerId)) {
        timers.DeleteTimer(timerId);   // the table takes the id off this object's list
        return true;
    }
    timerId = timers.StartTimer(uint32_t(m_doubleClickTime), this, &IgnoreTimer, DOUBLE_CLICK_TIMER, false);
    if (timerId >= 0)
        m_timerIds.push_back(timerId);
    return false;
}
