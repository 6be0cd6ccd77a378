/*
 * Implements the moving and the stepping parts of a scroll bar, both of which only report and
 * leave positioning to the bar. The slider measures the pointer's distance from the press point,
 * stores it and notifies its logical parent, which reads the offsets back. The buttons send the
 * same event number to their direct parent, once from Press and again from Click. A drag start is
 * kept as a flag until the bar collects it, so it must be set before the first step is reported.
 */
#include "libvorrel/gui/controls/CGUISlider.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"

#include <cstring>

namespace {

constexpr int EVENT_CHANGED = 3;

}

// ---- Slider --------------------------------------------------------------------------------------

CGUISlider::CGUISlider(CGUIWnd* parent) : CGUIButton(parent) {}

// The drag offsets are copied, but m_dragStarted keeps its default of false, so a copy does not
// announce a drag it never began.
CGUISlider::CGUISlider(const CGUISlider& source)
    : CGUIButton(source), m_dragDX(source.m_dragDX), m_dragDY(source.m_dragDY)
{
}

CGUISlider::~CGUISlider() = default;

const char* CGUISlider::GetClassName() const
{
    return "CGUISlider";
}

bool CGUISlider::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUISlider") == 0;
}

bool CGUISlider::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIButton") == 0) || CGUIButton::IsDerivedFrom(name);
}

void CGUISlider::NotifyLogicalParent()
{
    // While the slider is lifted into the root for the drag, its scroll bar is the drag origin.
    if (CGUICmdTarget* parent = FromObject(GetLogicalParent()); parent && parent != this)
        parent->HandleEvent(GetNameText(), EVENT_CHANGED, this);
}

void CGUISlider::OnBeginDrag()
{
    // No event is sent here; the flag waits for the bar to take it with TakeDragStart, which also
    // clears it.
    m_dragStarted = true;
}

void CGUISlider::OnDragStep(int x, int y, bool inside)
{
    // Offsets are measured from the press point, not from the previous step, so they do not add up
    // over steps. A press at (100, 40) with the pointer now at (130, 38) gives 30 and -2. They
    // must be stored before the notification, since the bar reads them while handling it.
    m_dragDX = x - m_pressX;
    m_dragDY = y - m_pressY;
    // The pressed state follows the pointer in and out of the slider, while the drag goes on and
    // is reported either way.
    if (IsPressed() && !inside)
        Release();
    else if (!IsPressed() && inside)
        Press();
    NotifyLogicalParent();
}

void CGUISlider::OnDragReleased(int x, int y)
{
    (void)x, (void)y;
    // The drag flags are cleared before the bar is told, so its handler already sees the drag as
    // ended. The release coordinates are ignored: the offsets of the last OnDragStep stand.
    m_dragging = false;
    m_moving = false;
    m_lastMouseX = m_pressX;
    m_lastMouseY = m_pressY;
    NotifyLogicalParent();
}

void CGUISlider::MemoryReport(MemoryUsageReport& report)
{
    CGUIButton::MemoryReport(report);
    // Adds only the bytes this class has beyond its base, because the base call has already
    // reported its own share.
    report.Add(static_cast<uint32_t>(sizeof(CGUISlider) - sizeof(CGUIButton)), "GUISlider");
}

CGUIControl* CGUISlider::Clone()
{
    return new CGUISlider(*this);
}

// ---- Scroll-bar button ---------------------------------------------------------------------------

CGUISBButton::CGUISBButton(CGUIWnd* parent) : CGUIButton(parent) {}

CGUISBButton::CGUISBButton(const CGUISBButton& source) : CGUIButton(source) {}

CGUISBButton::~CGUISBButton() = default;

const char* CGUISBButton::GetClassName() const
{
    return "CGUISBButton";
}

bool CGUISBButton::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUISBButton") == 0;
}

bool CGUISBButton::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIButton") == 0) || CGUIButton::IsDerivedFrom(name);
}

// The role depends on the name alone, so renaming a page button changes how it is drawn.
bool CGUISBButton::IsPageButton() const
{
    return GetName() == "_PageButton0" || GetName() == "_PageButton1";
}

void CGUISBButton::OnLeftButtonReleased()
{
    // Adds no step of its own: Press has already sent one when the button went down.
    Release();
}

void CGUISBButton::DrawDummy()
{
    if (!IsPageButton()) {
        CGUIButton::DrawDummy();
        return;
    }
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    // A page button of a container or label kind is drawn whatever its dummy style.
    if (m_dummyStyle == DS_NO_DUMMY && !IsContainerType() && !IsLabelType()) {
        // The emptied canvas is uploaded too, so that a picture drawn earlier does not stay
        // visible.
        canvas.Upload();
        return;
    }
    if (IsPressed()) {
        canvas.SetColour(0.0f, 0.0f, 0.0f);
    } else {
        float rgb[3] = {};
        GUISystemColourFloats(SC_SCROLLBAR, rgb);
        canvas.SetColour(rgb[0], rgb[1], rgb[2]);
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    // Covers the full size without an inset or frame, so the page button fills its stretch of
    // track in one flat colour.
    canvas.AddQuad({0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0});
    canvas.Upload();
}

void CGUISBButton::Press()
{
    Notify(EVENT_CHANGED);   // one step at once, the auto-repeat steps again later
    CGUIButton::Press();
}

void CGUISBButton::Click(CGUIHierarchyObject* sender)
{
    // The event carries this button's name but passes on the caller's sender, so a receiver has to
    // tell the buttons apart by name. It goes to the direct parent, unlike the slider's, which
    // uses the logical parent.
    if (CGUICmdTarget* parent = FromObject(GetParent()); parent && parent != this)
        parent->HandleEvent(GetNameText(), EVENT_CHANGED, sender);
}

void CGUISBButton::MemoryReport(MemoryUsageReport& report)
{
    CGUIButton::MemoryReport(report);
}

CGUIControl* CGUISBButton::Clone()
{
    return new CGUISBButton(*this);
}
