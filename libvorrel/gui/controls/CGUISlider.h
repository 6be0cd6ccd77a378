#pragma once

#include "libvorrel/gui/controls/CGUIButton.h"

// The parts of a scroll bar. The slider is the draggable thumb: a drag does not move it, it only
// records how far the pointer went since the press and tells its scroll bar, which places it. The
// scroll-bar buttons step the bar once at the press and again at every auto-repeat tick; the two
// page buttons (named "_PageButton0" and "_PageButton1") also fill the track on either side of the
// slider. Both report to their parent with event 3. Main thread only.
class CGUISlider : public CGUIButton
{
public:
    explicit CGUISlider(CGUIWnd* parent);
    CGUISlider(const CGUISlider& source);
    ~CGUISlider() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void OnBeginDrag() override;
    void OnDragStep(int x, int y, bool inside) override;
    // The end of a drag: the slider stays where its scroll bar put it.
    void OnDragReleased(int x, int y) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    // True once after each start of a drag: the scroll bar takes its anchor then.
    bool TakeDragStart()
    {
        const bool started = m_dragStarted;
        m_dragStarted = false;
        return started;
    }
    int GetDragDX() const { return m_dragDX; }
    int GetDragDY() const { return m_dragDY; }
    void SetDragThreshold(int pixels) { m_dragThreshold = pixels; }

private:
    void NotifyLogicalParent();

    int m_dragDX = 0;   // pointer minus press position during a drag, pixels
    int m_dragDY = 0;
    bool m_dragStarted = false;   // a drag began and its scroll bar has not yet taken the anchor
};

class CGUISBButton : public CGUIButton
{
public:
    explicit CGUISBButton(CGUIWnd* parent);
    CGUISBButton(const CGUISBButton& source);
    ~CGUISBButton() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void OnLeftButtonReleased() override;
    void DrawDummy() override;
    void Press() override;
    void Click(CGUIHierarchyObject* sender) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    bool IsPageButton() const;
};
