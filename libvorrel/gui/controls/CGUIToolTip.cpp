/*
 * Runs the life of the hint window. ArmTimer starts or restarts the delay; when it runs out,
 * OnTooltipTimer has the manager of the owner's desktop update the hint. Show stores the pointer
 * position as an anchor and HideIfMoved later measures the pointer against it. PlaceNearMouse
 * takes the rectangle from the text size and the pointer, so the text has to be set before it is
 * called.
 */
#include "libvorrel/gui/controls/CGUIToolTip.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const TOOLTIP_TIMER = "ToolTip_system_timer";

// The delay is over: the manager fills in the hint of the control under the pointer and shows it.
void OnTooltipTimer(CGUICmdTarget* owner, uint32_t)
{
    if (!owner)
        return;
    if (GUIWndManager* manager = owner->GetDesktop() ? owner->GetDesktop()->GetGUIWndManager() : nullptr)
        manager->UpdateMouseOverHint();
}

} // namespace

CGUIToolTip::CGUIToolTip(GUIScreen* desktop) : CGUIWnd(desktop)
{
    SetName("ToolTip");
    SetRect(0, 0, 400, 150);
    SetTextPos(4, 2);
    SetFont("DEFAULT");
    SetDummyStyle(DS_BORDER);
    SetUpDefaults();
}

CGUIToolTip::CGUIToolTip(const char* definitionFile, GUIScreen* desktop) : CGUIWnd(desktop)
{
    LoadDefinition(definitionFile);
    RefreshLook();
    // Comes last, so whatever the definition set, the window ends up hidden, in front and with the
    // default tolerance and period.
    SetUpDefaults();
}

CGUIToolTip::~CGUIToolTip() = default;

void CGUIToolTip::SetUpDefaults()
{
    SetStaysInFront(true);
    Hide();
    m_shownAtX = m_shownAtY = 0;
    m_moveTolerance = DEFAULT_MOVE_TOLERANCE;
    m_timerPeriod = DEFAULT_TIMER_PERIOD;
    m_timerId = -1;
}

const char* CGUIToolTip::GetClassName() const
{
    return "CGUIToolTip";
}

bool CGUIToolTip::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIToolTip") == 0;
}

bool CGUIToolTip::IsDerivedFrom(const char* name) const
{
    return CGUIWnd::IsDerivedFrom(name) || CGUIWnd::IsClass(name);
}

void CGUIToolTip::GetManagerPointer(int& x, int& y) const
{
    x = y = 0;
    if (const GUIWndManager* manager = GetManager()) {
        x = manager->GetInputState().x;
        y = manager->GetInputState().y;
    }
}

bool CGUIToolTip::Show()
{
    // A second call while visible must leave the anchor alone; otherwise a slowly drifting pointer
    // would renew it and never exceed the tolerance.
    if (!IsHidden())
        return false;
    GetManagerPointer(m_shownAtX, m_shownAtY);
    // Not through the window's Show, and to the front without taking the activity: an active
    // tooltip would leave the window under it flagged active beside the next one activated, and
    // keys would reach both.
    m_hidden = false;
    StartSkinEffects(true);
    RefreshMouseOver();
    MarkIndicesDirty(true);
    if (GUIWndManager* manager = GetManager(); manager && IsRoot() && manager->FindWindow(this))
        manager->BringToFrontInactive(this);
    return OnShow();
}

void CGUIToolTip::OnPressOutside()
{
    Hide();
}

bool CGUIToolTip::HitTest(int, int, bool)
{
    return false;
}

void CGUIToolTip::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    canvas.SetColour(0.0f, 0.0f, 0.0f);
    canvas.AddQuad({0, h, 0}, {w, h, 0}, {w, 0, 0}, {0, 0, 0});
    float info[3] = {};
    GUISystemColourFloats(SC_INFOBK, info);
    canvas.SetColour(info[0], info[1], info[2]);
    canvas.AddQuad({1, h - 1, 0.5f}, {w - 1, h - 1, 0.5f}, {w - 1, 1, 0.5f}, {1, 1, 0.5f});
    canvas.Upload();
}

void CGUIToolTip::MemoryReport(MemoryUsageReport& report)
{
    CGUIWnd::MemoryReport(report);
    report.Add(static_cast<uint32_t>(sizeof(CGUIToolTip) - sizeof(CGUIWnd)), "GUIToolTip");
}

void CGUIToolTip::HideIfMoved()
{
    int x = 0, y = 0;
    GetManagerPointer(x, y);
    // Each axis is tested alone and the limit itself still counts as near: shown at x 100 with
    // tolerance 10, 110 stays and 111 hides.
    if (std::abs(x - m_shownAtX) > m_moveTolerance || std::abs(y - m_shownAtY) > m_moveTolerance)
        Hide();
}

void CGUIToolTip::PlaceNearMouse()
{
    const int w = GetTextWidth();
    const int h = GetTextHeight();
    int mx = 0, my = 0;
    GetManagerPointer(mx, my);
    const int desktopWidth = GetDesktop() ? GetDesktop()->GetClientWidth() : 0;
    int x = mx;
    // Keeps 5 pixels free at the right: desktop 800, text 100 and pointer 750 give x 685, and the
    // window, 110 wide, ends at 795.
    if (desktopWidth - 5 < w + mx + 10)
        x = desktopWidth - (w + 15);
    // The window is h + 6 high, so its bottom edge meets the pointer unless the top limit of 5
    // pushes it down.
    int y = my - (h + 6);
    if (y < 5)
        y = 5;
    SetRect(x, y, w + 10, h + 6);
}

void CGUIToolTip::ArmTimer()
{
    GUIWndManager* manager = GetManager();
    if (!manager)
        return;
    GUITimerTable& timers = manager->GetTimers();
    // The kept id may name a timer that is gone, hence the lookup. A live one is restarted, so
    // repeated pointer moves do not pile up timers.
    if (m_timerId >= 0 && timers.FindTimer(m_timerId)) {
        timers.RestartTimer(static_cast<uint32_t>(m_timerPeriod), m_timerId, false);
        return;
    }
    m_timerId = timers.StartTimer(static_cast<uint32_t>(m_timerPeriod), this, &OnTooltipTimer, TOOLTIP_TIMER, false);
    if (m_timerId >= 0)
        m_timerIds.push_back(m_timerId);
}
