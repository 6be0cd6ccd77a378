#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

// A move handle: while the player drags it with the left button its target (the panel it sits in,
// unless another was set) follows the mouse through the target's resize step, so the target's
// size limits hold. The handle itself is kept on the desktop: a drag that would take it past an
// edge moves the target only as far as the edge. Made by the globe windows for DRAGGING_CONTROL
// blocks; owned by its parent. Main thread only.
class CDraggingControl : public CGUIControl
{
public:
    explicit CDraggingControl(CGUIWnd* parent);
    CDraggingControl(const CDraggingControl& source);
    ~CDraggingControl() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // The target is the parent unless one was set.
    void RefreshLook() override;
    void OnLeftDownHook(int x, int y) override;
    void OnLeftDrag(int x, int y, bool inside) override;

    void SetTarget(CGUIWnd* target)
    {
        m_target = target;
        m_targetSet = true;
    }
    CGUIWnd* GetTarget() const { return m_target; }
    // Moves the target by the mouse's move to (x, y) since the last position; the position is kept.
    void OnDrag(int x, int y);

private:
    CGUIWnd* m_target = nullptr;   // not owned
    bool m_targetSet = false;
};
