/*
 * Carries a window through copying, property access, tooltips, hover sound, resizing, child lookup
 * and destruction, in most cases by walking its child list and recursing into the children that
 * AsWnd accepts. A resize enters through OnParentResized: ResizeBy settles the window's own size
 * and writes the applied change back into the deltas, those deltas go to the children, and docking
 * runs last against the finished size. Property calls try this level's table first and fall back
 * to CGUIDrawable. Tooltips and the sound keep their key or file name as the lasting state; the
 * translated text and the engine handle are made from it when a localisation pack or sound engine
 * is there.
 */
#include "libvorrel/gui/windows/CGUIWnd.h"

#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MOUSE_ENTERED = 17;   // OnMouseOverChanged's code for the pointer coming in

// Clamps to [minimum, maximum]; the minimum wins when it lies above the maximum.
int ClampToLimits(int value, int minimum, int maximum)
{
    // The order of the three tests decides conflicts: a later one overrides an earlier one. With
    // limits 50 and 40, a value of 45 is first cut to 40 and then raised to 50. The middle test
    // keeps the result from being negative even if both limits are.
    if (value > maximum)
        value = maximum;
    if (value < 0)
        value = 0;
    if (value < minimum)
        value = minimum;
    return value;
}

}

void CGUISoundHandle::Create(NewSoundEngine* engine)
{
    // The handle stays as it was when there is no engine or no name, so a handle already held has
    // to be released before this call.
    if (engine && !fileName.IsEmpty())
        handle = engine->CreateSound(fileName, false);
}

bool CGUISoundHandle::Play(NewSoundEngine* engine, int emitter) const
{
    return engine ? engine->PlaySound(emitter, handle) : false;
}

void CGUISoundHandle::Release(NewSoundEngine* engine)
{
    if (engine)
        engine->ReleaseSound(handle);
    // Cleared even without an engine, so that a later Play or Release cannot pass on the old
    // handle.
    handle = 0;
}

CGUIWnd::CGUIWnd(GUIScreen* desktop) : CGUIDrawable(desktop)
{
    // The size limits are inherited members, which is why they are assigned in the body and not in
    // an initialiser list.
    m_minWidth = 50;
    m_minHeight = 50;
    m_maxWidth = 4096;
    m_maxHeight = 4096;
    m_textColorState = TS_DEFAULT;
    BuildPropertyTable();
}

CGUIWnd::CGUIWnd(const CGUIWnd& source)
    : CGUIDrawable(source),
      m_staysInFront(source.m_staysInFront),
      m_customChildrenByParent(source.m_customChildrenByParent),
      m_docked(source.m_docked),
      m_autoResize(source.m_autoResize),
      m_resizeTypeX(source.m_resizeTypeX),
      m_resizeTypeY(source.m_resizeTypeY),
      m_dockMode(source.m_dockMode),
      m_stretchVertically(source.m_stretchVertically),
      m_stretchHorizontally(source.m_stretchHorizontally),
      m_tag(source.m_tag),
      m_userData(source.m_userData),
      m_tooltip(source.m_tooltip),
      m_longTooltip(source.m_longTooltip),
      m_customChildOriginator(source.m_customChildOriginator)
{
    // Only children that are controls are cloned; others are left out of the copy. Clone is
    // virtual, so each copy keeps its concrete class, and SetParent ties it to this window instead
    // of the source.
    for (CGUIHierarchyObject* child : source.GetChildren()) {
        CGUIControl* control = CGUIControl::AsControl(child);
        if (!control)
            continue;
        CGUIControl* clone = control->Clone();
        Children().push_back(clone);
        clone->SetParent(this);
    }
    // These members belong to base classes, so they cannot stand in the initialiser list above.
    // The press and drag state is taken over as well, so a window copied in mid-drag starts out in
    // that state.
    m_textColorState = source.m_textColorState;
    m_leftPressed = source.m_leftPressed;
    m_rightPressed = source.m_rightPressed;
    m_pressX = source.m_pressX;
    m_pressY = source.m_pressY;
    m_dragging = source.m_dragging;
    m_lastMouseX = source.m_lastMouseX;
    m_lastMouseY = source.m_lastMouseY;
    m_moving = source.m_moving;
    m_pressPosX = source.m_pressPosX;
    m_pressPosY = source.m_pressPosY;
    m_moveStartPosX = source.m_moveStartPosX;
    m_moveStartPosY = source.m_moveStartPosY;
    m_checkedLook = source.m_checkedLook;
    if (!m_tooltip.IsEmpty())
        TranslateTooltip();
    if (!m_longTooltip.IsEmpty())
        TranslateLongTooltip();
    // Only the file name is copied. The handle comes from this window's own CreateSound call,
    // because each window releases its own handle in its destructor.
    m_mouseOverSound.fileName = source.m_mouseOverSound.fileName;
    m_mouseOverSound.Create(GetSoundEngine());
    m_minWidth = source.m_minWidth;
    m_minHeight = source.m_minHeight;
    m_maxWidth = source.m_maxWidth;
    m_maxHeight = source.m_maxHeight;
    // The table's accessors capture this, so the entries are built anew for the copy; the source's
    // entries would read and change the source.
    BuildPropertyTable();
}

CGUIWnd::~CGUIWnd()
{
    m_knownKinds = 0;   // no longer a control
    // The manager must not keep a window that is gone on its stack or as its active or modal window.
    if (IsRoot())
        if (GUIWndManager* manager = GetManager())
            manager->ForgetWindow(this);
    m_mouseOverSound.Release(GetSoundEngine());
    std::vector<CGUIHierarchyObject*>& children = Children();
    // The loop variable is a reference to the slot, so each slot is nulled as soon as its child is
    // gone and the list holds no dangling pointer while later children are destroyed.
    for (CGUIHierarchyObject*& child : children) {
        delete child;
        child = nullptr;
    }
    children.clear();
    delete m_consoleInterpreter;
    m_consoleInterpreter = nullptr;
    ClearPropertyTable();
}

const char* CGUIWnd::GetClassName() const
{
    return "CGUIWnd";
}

bool CGUIWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIWnd") == 0;
}

bool CGUIWnd::IsDerivedFrom(const char* name) const
{
    // Tests the name of the direct base class and leaves further ancestors to that base. The
    // class's own name is matched by IsClass.
    return (name && std::strcmp(name, "CGUIDrawable") == 0) || CGUIDrawable::IsDerivedFrom(name);
}

CGUIWnd* CGUIWnd::AsWnd(CGUIHierarchyObject* object)
{
    // The kind test is what makes the static_cast below valid. Null is accepted and gives null, so
    // callers can pass any child straight in.
    if (!object || !object->IsOfKind(KIND_WND, "CGUIWnd"))
        return nullptr;
    return static_cast<CGUIWnd*>(object);
}

// ---- Property table ------------------------------------------------------------------------------

void CGUIWnd::BuildPropertyTable()
{
    // Outside design mode no entries are added here, and property calls then end up at the
    // CGUIDrawable level.
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    GUIPropertyTable table(this, m_properties);
    table.AddString(
        "Tooltip",
        [this](const char* key) {
            // The property carries the localisation key, not the shown text: the setter stores the
            // key and translates at once, and the getter hands the key back.
            SetTooltip(olk::CLocString(key ? key : ""));
            TranslateTooltip();
        },
        [this] { return olk::CAString(m_tooltip.GetKey()); });
    table.AddBool("AutoResize", [this](bool on) { SetAutoResize(on, false); }, [this] { return m_autoResize; });
    // The words stand in the order of ResizeType (0, 1, 2), because the setter stores the number
    // it receives without converting it.
    table.AddEnum("Resize type X", "NoResize Resize Move", [this](int32_t type) { m_resizeTypeX = type; },
                  [this] { return int32_t(m_resizeTypeX); });
    table.AddEnum("Resize type Y", "NoResize Resize Move", [this](int32_t type) { m_resizeTypeY = type; },
                  [this] { return int32_t(m_resizeTypeY); });
}

void CGUIWnd::ClearPropertyTable()
{
    GUIPropertyTable(this, m_properties).Clear();
}

void CGUIWnd::SetBoolProperty(const char* name, bool value)
{
    if (!GUIPropertyTable(this, m_properties).SetBool(name, value))
        CGUIDrawable::SetBoolProperty(name, value);
}

void CGUIWnd::SetStringProperty(const char* name, const char* text)
{
    if (!GUIPropertyTable(this, m_properties).SetString(name, text))
        CGUIDrawable::SetStringProperty(name, text);
}

void CGUIWnd::SetColorProperty(const char* name, int red, int green, int blue)
{
    if (!GUIPropertyTable(this, m_properties).SetColor(name, red, green, blue))
        CGUIDrawable::SetColorProperty(name, red, green, blue);
}

void CGUIWnd::SetIntProperty(const char* name, int value)
{
    if (!GUIPropertyTable(this, m_properties).SetInt(name, value))
        CGUIDrawable::SetIntProperty(name, value);
}

bool CGUIWnd::GetBoolProperty(const char* name, bool& value)
{
    // The return value is the property's value, not whether it was found: false can simply mean
    // that the property is off.
    if (GUIPropertyTable(this, m_properties).GetBool(name, value))
        return value;
    return CGUIDrawable::GetBoolProperty(name, value);
}

olk::CAString& CGUIWnd::GetStringProperty(const char* name, olk::CAString& text)
{
    if (GUIPropertyTable(this, m_properties).GetString(name, text))
        return text;
    return CGUIDrawable::GetStringProperty(name, text);
}

void CGUIWnd::GetColorProperty(const char* name, int& red, int& green, int& blue)
{
    if (!GUIPropertyTable(this, m_properties).GetColor(name, red, green, blue))
        CGUIDrawable::GetColorProperty(name, red, green, blue);
}

int CGUIWnd::GetIntProperty(const char* name, int& value)
{
    if (GUIPropertyTable(this, m_properties).GetInt(name, value))
        return value;
    return CGUIDrawable::GetIntProperty(name, value);
}

void CGUIWnd::SetEnumProperty(const char* name, const char* valueName)
{
    if (!GUIPropertyTable(this, m_properties).SetEnum(name, valueName))
        CGUIDrawable::SetEnumProperty(name, valueName);
}

olk::CAString& CGUIWnd::GetEnumProperty(const char* name, olk::CAString& valueName)
{
    if (GUIPropertyTable(this, m_properties).GetEnum(name, valueName))
        return valueName;
    return CGUIDrawable::GetEnumProperty(name, valueName);
}

std::vector<olk::CAString>& CGUIWnd::ListPropertyNames(std::vector<olk::CAString>& names)
{
    GUIPropertyTable(this, m_properties).ListNames(names);
    return CGUIDrawable::ListPropertyNames(names);
}

// ---- Events, tooltips, sounds --------------------------------------------------------------------

bool CGUIWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    (void)senderName, (void)type, (void)sender;
    return false;
}

void CGUIWnd::OnMouseOverChanged(int event)
{
    CGUIDrawable::OnMouseOverChanged(event);
    // The sound plays only when the pointer comes in; other codes get just the base class's
    // handling.
    if (event == MOUSE_ENTERED) {
        if (NewSoundEngine* engine = GetSoundEngine())
            m_mouseOverSound.Play(engine, GetGUIEmitter());
    }
}

const char* CGUIWnd::GetTopWindowName() const
{
    const CGUIHierarchyObject* top = GetTopWindow();
    return top ? top->GetNameText() : "";
}

// Only stores the text. To have it localised, call TranslateTooltip afterwards, as the Tooltip
// property's setter does.
void CGUIWnd::SetTooltip(const olk::CLocString& tooltip)
{
    m_tooltip = tooltip;
}

void CGUIWnd::SetLongTooltip(const olk::CLocString& tooltip)
{
    m_longTooltip = tooltip;
}

void CGUIWnd::TranslateTooltip()
{
    // Without a desktop or a pack the tooltip is left untranslated, with no error reported.
    const LocalizationPack* pack = GetDesktop() ? GetDesktop()->GetLocalizationPack() : nullptr;
    if (!m_tooltip.IsEmpty() && pack)
        m_tooltip.Translate(GetTopWindowName(), *pack);
}

void CGUIWnd::TranslateLongTooltip()
{
    const LocalizationPack* pack = GetDesktop() ? GetDesktop()->GetLocalizationPack() : nullptr;
    if (!m_longTooltip.IsEmpty() && pack)
        m_longTooltip.Translate(GetTopWindowName(), *pack);
}

const olk::CLocString& CGUIWnd::GetTooltipAt(int x, int y)
{
    // A disabled window answers for its whole area; its children are not asked.
    if (IsDisabled())
        return m_tooltip;
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIWnd* child = AsWnd(object);
        if (!child || child->IsHidden() || !child->HitTest(x, y, true))
            continue;
        const olk::CLocString& tooltip = child->GetTooltipAt(x, y);
        // A child without a tooltip text does not end the search: the next child under the point
        // is tried, and this window's own tooltip is the last resort. The result refers to a
        // member of the window that supplied it, so it must not outlive that window.
        if (!tooltip.GetText().IsEmpty())
            return tooltip;
    }
    return m_tooltip;
}

void CGUIWnd::Relocalise(const char* section)
{
    // An empty section means the top window's name. The children get the section as it was passed,
    // so each of them makes this choice for itself.
    const char* own = section && section[0] ? section : GetTopWindowName();
    m_text->Translate(own);
    for (CGUIHierarchyObject* object : GetChildren())
        if (CGUIWnd* child = AsWnd(object))
            child->Relocalise(section);
    TranslateTooltip();
    TranslateLongTooltip();
}

void CGUIWnd::SetMouseOverSound(const char* fileName)
{
    NewSoundEngine* engine = GetSoundEngine();
    // The release has to come before Create, which overwrites the handle, and which leaves it
    // alone for an empty name. Passing null or "" therefore ends with handle 0 and no sound.
    if (!m_mouseOverSound.fileName.IsEmpty() && engine)
        m_mouseOverSound.Release(engine);
    m_mouseOverSound.fileName = fileName ? fileName : "";
    m_mouseOverSound.Create(engine);
}

// ---- Size limits and resizing --------------------------------------------------------------------

void CGUIWnd::SetAutoResize(bool on, bool ignored)
{
    (void)ignored;
    m_autoResize = on;
}

void CGUIWnd::SetMinSize(int w, int h)
{
    // Negative limits become 0. The current size is not touched; new limits take effect at the
    // next ResizeBy.
    m_minWidth = std::max(w, 0);
    m_minHeight = std::max(h, 0);
}

void CGUIWnd::SetMaxSize(int w, int h)
{
    m_maxWidth = std::max(w, 0);
    m_maxHeight = std::max(h, 0);
}

bool CGUIWnd::ResizeBy(int dx, int dy, int& dw, int& dh, bool restart)
{
    // The move is applied in full even when the size change below is cut by the limits. A caller
    // that moves the window to hold the opposite side in place can ask ClampResizeDelta first how
    // much will pass.
    MoveBy(dx, dy, 0);
    if (restart) {
        m_referenceWidth = m_width;
        m_referenceHeight = m_height;
    }
    // The wanted size is kept unclamped between calls, so an overshoot must be undone before the
    // window follows again. With width 60 and minimum 50, a restart with -30 wants 30 and gives 50
    // (dw = -10); then +10 wants 40 and changes nothing; then +20 wants 60 and gives 60 (dw = 10).
    m_referenceWidth += dw;
    m_referenceHeight += dh;
    const int width = ClampToLimits(m_referenceWidth, m_minWidth, m_maxWidth);
    const int height = ClampToLimits(m_referenceHeight, m_minHeight, m_maxHeight);
    const bool clampedX = width != m_referenceWidth;
    const bool clampedY = height != m_referenceHeight;
    // Measured against the old size, so this must come before SetWidth and SetHeight.
    dw = width - m_width;
    dh = height - m_height;
    SetWidth(width);
    if (m_skin && m_skin->GetOrientation() == 1)
        SetModelSizeClamped(width, 1);
    SetHeight(height);
    if (m_skin && m_skin->GetOrientation() == 0)
        SetModelSizeClamped(height, 0);
    // Blocked needs both axes held at a limit. Pushing only the width against its minimum, with
    // the height inside its limits, returns false, and the children are still visited with dw = 0.
    return clampedX && clampedY && dw == 0 && dh == 0;
}

void CGUIWnd::ClampResizeDelta(int& dw, int& dh) const
{
    const int minW = std::max(m_minWidth, 0), maxW = std::max(m_maxWidth, 0);
    const int minH = std::max(m_minHeight, 0), maxH = std::max(m_maxHeight, 0);
    // Compares the clamped size after and before the change, leaving the wanted size itself alone.
    // With a wanted width of 30 and minimum 50, +10 gives 50 - 50 = 0 and +30 gives 60 - 50 = 10.
    dw = ClampToLimits(m_referenceWidth + dw, minW, maxW) - ClampToLimits(m_referenceWidth, minW, maxW);
    dh = ClampToLimits(m_referenceHeight + dh, minH, maxH) - ClampToLimits(m_referenceHeight, minH, maxH);
}

void CGUIWnd::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    // From here on dw and dh hold the change really applied, so children follow the actual size
    // and not the requested one. A blocked resize skips them, but docking still runs.
    if (!ResizeBy(dx, dy, dw, dh, restart)) {
        for (CGUIHierarchyObject* object : GetChildren()) {
            CGUIWnd* child = AsWnd(object);
            if (!child || !child->m_autoResize)
                continue;
            // Fresh variables for each child, because the call below overwrites its size deltas
            // with what that child applied; one child's limits must not change what its siblings
            // get. The axes are independent: if the parent grows by 40 in width, an RT_MOVE child
            // shifts right by 40, an RT_RESIZE child widens by up to 40 and an RT_NO_RESIZE child
            // does neither.
            int mx = 0, my = 0, rx = 0, ry = 0;
            if (child->m_resizeTypeX == RT_MOVE)
                mx = dw;
            else if (child->m_resizeTypeX == RT_RESIZE)
                rx = dw;
            if (child->m_resizeTypeY == RT_MOVE)
                my = dh;
            else if (child->m_resizeTypeY == RT_RESIZE)
                ry = dh;
            child->OnParentResized(mx, my, rx, ry, restart);
        }
    }
    DockChildren(dx, dy, dw, dh);
}

void CGUIWnd::DockChildren(int dx, int dy, int dw, int dh)
{
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIWnd* child = AsWnd(object);
        // Docking does not depend on m_autoResize, so a child can be resized by the loop in
        // OnParentResized and then placed again here.
        if (child && child->m_docked && (child->m_stretchHorizontally || child->m_stretchVertically))
            child->Dock(dx, dy, dw, dh);
    }
}

void CGUIWnd::Dock(int dx, int dy, int dw, int dh)
{
    (void)dx, (void)dy, (void)dw, (void)dh;
    if (IsRoot())
        return;
    const CGUIDrawable* parent = GetDrawableParent();
    // Only top docking with horizontal stretch has an effect: the child goes to the parent's
    // origin, spans its width and keeps its own height. The width is read from the parent, not
    // worked out from the deltas, so the parent must already have its new size.
    if (parent && m_dockMode == DOCK_TOP && m_stretchHorizontally)
        SetRect(0, 0, parent->GetWidth(), m_height);
}

// ---- Lookup, hits, console -----------------------------------------------------------------------

CGUIWnd* CGUIWnd::FindDirectChildWithTag(const char* name, int tag) const
{
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIWnd* child = AsWnd(object);
        // Name and tag must both match; a null name matches a child whose name is empty.
        if (child && child->m_tag == tag && child->GetName() == (name ? name : ""))
            return child;
    }
    return nullptr;
}

CGUIWnd* CGUIWnd::FindChildWithTag(const char* name, int tag) const
{
    // All direct children are tested before any subtree, so a direct child wins over a deeper
    // match under an earlier sibling. The same rule holds at each level below.
    if (CGUIWnd* direct = FindDirectChildWithTag(name, tag))
        return direct;
    for (CGUIHierarchyObject* object : GetChildren())
        if (CGUIWnd* child = AsWnd(object))
            if (CGUIWnd* found = child->FindChildWithTag(name, tag))
                return found;
    return nullptr;
}

bool CGUIWnd::AnyChildHit(int x, int y)
{
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUICmdTarget* child = FromObject(object);
        if (child && child->HitTest(x, y, true))
            return true;
    }
    return false;
}

void CGUIWnd::SetConsoleInterpreter(CGUIConsoleInterpreter* interpreter)
{
    // Installing the same interpreter again must do nothing; otherwise it would be deleted and its
    // dangling pointer kept.
    if (interpreter == m_consoleInterpreter)
        return;
    delete m_consoleInterpreter;
    m_consoleInterpreter = interpreter;
}

bool CGUIWnd::ExecuteConsoleLine(const olk::CWString& line)
{
    // The interpreter's 0 for a handled line becomes true here; without an interpreter the answer
    // is false.
    return m_consoleInterpreter && m_consoleInterpreter->ExecuteLine(line) == 0;
}

// ---- Memory --------------------------------------------------------------------------------------

void CGUIWnd::MemoryReport(MemoryUsageReport& report)
{
    // The text, the skin and the whole child subtree are gathered in a local report first and
    // merged into the caller's in one step.
    MemoryUsageReport parts;
    if (m_text)
        m_text->ReportMemory(parts);
    if (m_skin)
        m_skin->ReportMemory(parts);
    for (CGUIHierarchyObject* object : GetChildren())
        if (CGUIWnd* child = AsWnd(object))
            child->MemoryReport(parts);
    report.Merge(parts);
    // The window's own entry is the fixed size of CGUIWnd plus 4 for each child in the list, so
    // three children add 12. Fields that a derived class adds are not part of this figure.
    report.Add(static_cast<uint32_t>(sizeof(CGUIWnd) + 4 * GetChildren().size()), "GUIWnd");
}
