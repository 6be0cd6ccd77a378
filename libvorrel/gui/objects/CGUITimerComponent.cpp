/*
 * Turns a repeating timer of the window manager into notifications from a control that has nothing
 * to show. RefreshLook starts the timer with this object as owner, and the timer calls back the
 * static OnTick, which checks the ancestors, stores the period count and then notifies. m_timerId
 * ties the object to its timer, so that a refresh can replace it and SetPeriod can restart it. The
 * period is also read from and written to a definition, and in design mode it can be edited as a
 * named property.
 */
#include "libvorrel/gui/objects/CGUITimerComponent.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

#include <cstring>

namespace {

enum TimerKeyword { TK_PERIOD = 1 };

// The id of TIMER among the child keywords of a CONTROLS section.
constexpr int CHILD_TIMER = 20;

// Reading and writing share this one table, built on the first call, so both use the same word for
// the period.
KeywordTable& TimerTable()
{
    static KeywordTable table = {{TK_PERIOD, "PERIOD"}};
    return table;
}

}

CGUITimerComponent::CGUITimerComponent(CGUIWnd* parent) : CGUIControl(parent)
{
    CGUITimerComponent::BuildPropertyTable();
    m_width = 20;
    m_height = 20;
}

CGUITimerComponent::CGUITimerComponent(const CGUITimerComponent& source)
    : CGUIControl(source), m_period(source.m_period)
{
    // The entries' callbacks capture this, so the copy needs its own. Taking over the source's
    // list would change the source's period and delete the entries twice.
    CGUITimerComponent::BuildPropertyTable();
}

CGUITimerComponent::~CGUITimerComponent()
{
    CGUITimerComponent::ClearPropertyTable();
}

const char* CGUITimerComponent::GetClassName() const
{
    return "CGUITimerComponent";
}

bool CGUITimerComponent::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITimerComponent") == 0;
}

bool CGUITimerComponent::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Property table ------------------------------------------------------------------------------

void CGUITimerComponent::BuildPropertyTable()
{
    // Outside design mode the list stays empty, and a request for the period by name falls through
    // to CGUIControl.
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    // The setter goes through SetPeriod rather than the field, so an edit also reaches the timer.
    GUIPropertyTable(this, m_ownProperties)
        .AddInt("Period (ms)", [this](int32_t value) { SetPeriod(value); }, [this] { return m_period; });
}

GUI_PROPERTY_LEVEL_ACCESSORS_OF(CGUITimerComponent, CGUIControl, m_ownProperties)

// ---- Ticking -------------------------------------------------------------------------------------

void CGUITimerComponent::RefreshLook()
{
    if (GUIWndManager* manager = GetManager()) {
        GUITimerTable& timers = manager->GetTimers();
        // A second refresh would otherwise leave the first timer ticking beside the new one.
        if (timers.FindTimer(m_timerId))
            timers.DeleteTimer(m_timerId);
        m_timerId = timers.StartTimer(uint32_t(m_period), this, &OnTick, GetNameText(), true);
        // A negative id means that no timer was started, so there is nothing to list.
        if (m_timerId >= 0)
            m_timerIds.push_back(m_timerId);
    }
    CGUIControl::RefreshLook();
}

void CGUITimerComponent::SetPeriod(int ms)
{
    // Stored even without a manager; the next RefreshLook that finds one starts its timer with
    // this value.
    m_period = ms;
    if (GUIWndManager* manager = GetManager())
        manager->GetTimers().RestartTimer(uint32_t(ms), m_timerId, true);
}

bool CGUITimerComponent::IsShownAndEnabledUpToRoot() const
{
    const CGUIHierarchyObject* object = this;
    for (;;) {
        // An object that is no command target has no state to test and is passed over. The walk
        // begins with this component itself and ends at a null or self parent.
        const CGUICmdTarget* target = FromObject(const_cast<CGUIHierarchyObject*>(object));
        if (target && (target->IsHidden() || target->IsDisabled()))
            return false;
        const CGUIHierarchyObject* parent = object->GetParent();
        if (!parent || parent == object)
            return true;
        object = parent;
    }
}

void CGUITimerComponent::OnTick(CGUICmdTarget* owner, uint32_t periods)
{
    // The cast holds because RefreshLook registers OnTick together with this as the owner.
    auto* component = static_cast<CGUITimerComponent*>(owner);
    // A suppressed tick leaves m_firedPeriods at the count of the last one that was sent.
    if (!component->IsShownAndEnabledUpToRoot())
        return;
    // Set before Notify because the handler reads it. If 3 periods have passed, one notification
    // goes out and GetFiredPeriods gives 3.
    component->m_firedPeriods = periods;
    component->Notify(TE_TICK);
}

bool CGUITimerComponent::HitTest(int /*x*/, int /*y*/, bool /*withModalChildren*/)
{
    return false;
}

void CGUITimerComponent::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    m_canvas->Clear();
    m_canvas->Upload();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUITimerComponent::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(TimerTable());
    if (loader.ReadKeyword() != TK_PERIOD)
        return 0;
    // Sets the field alone, so a timer already running keeps its old period until it is restarted
    // or replaced.
    m_period = loader.ReadInt();
    return 1;
}

void CGUITimerComponent::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_TIMER);
}

void CGUITimerComponent::WriteProperties(MDSOutStream& stream)
{
    // WriteHeader works with the child keyword table, so this level's own must be selected before
    // its keyword is written.
    stream.SetKeywordTable(TimerTable());
    stream.WriteKeywordInt(TK_PERIOD, m_period);
    CGUIControl::WriteProperties(stream);
}

CGUIControl* CGUITimerComponent::Clone()
{
    return new CGUITimerComponent(*this);
}
