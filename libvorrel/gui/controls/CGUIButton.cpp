/*
 * Implements the push button around one pressed flag. The mouse hooks set and clear it through
 * Press and Release, which also start and stop the auto-repeat timers and let RefreshState choose
 * the text colours; DrawDummy draws the frame from the same flag. Mouse events are reported
 * through Notify, while timer clicks go through Click straight to the parent. ReadProperty and
 * WriteProperties share one keyword table, so a property added to one needs its counterpart in the
 * other.
 */
#include "libvorrel/gui/controls/CGUIButton.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace {

enum ButtonKeyword { BK_FLAT = 1, BK_AUTO_REPEAT, BK_SOUND_CLICK, BK_SOUND_PRESS };

// The id of BUTTON among the child keywords of a CONTROLS section.
constexpr int CHILD_BUTTON = 9;

KeywordTable& ButtonTable()
{
    static KeywordTable table = {
        {BK_FLAT, "FLAT"}, {BK_AUTO_REPEAT, "AUTO_REPEAT"}, {BK_SOUND_CLICK, "SOUND_CLICK"},
        {BK_SOUND_PRESS, "SOUND_PRESS"}};
    return table;
}

const char* const FIRST_TIMER_NAME = "ButtonAutoRepeat system timer (first)";
const char* const NEXT_TIMER_NAME = "ButtonAutoRepeat system timer (next)";

}

CGUIButton::CGUIButton(CGUIWnd* parent) : CGUIControl(parent)
{
    m_active = false;
}

// Copies the settings and sound names but creates sounds of its own, since each button releases
// its sounds in its destructor. The timer ids are not copied, because a running timer belongs to
// the source.
CGUIButton::CGUIButton(const CGUIButton& source)
    : CGUIControl(source),
      m_pressed(source.m_pressed),
      m_flat(source.m_flat),
      m_frameWhenPressed(source.m_frameWhenPressed),
      m_notifyPressOnReenter(source.m_notifyPressOnReenter),
      m_notifyReleaseOnLeave(source.m_notifyReleaseOnLeave),
      m_firstRepeatDelay(source.m_firstRepeatDelay),
      m_nextRepeatDelay(source.m_nextRepeatDelay)
{
    m_clickSound.fileName = source.m_clickSound.fileName;
    m_pressSound.fileName = source.m_pressSound.fileName;
    NewSoundEngine* engine = GetSoundEngine();
    m_clickSound.Create(engine);
    m_pressSound.Create(engine);
}

CGUIButton::~CGUIButton()
{
    NewSoundEngine* engine = GetSoundEngine();
    m_clickSound.Release(engine);
    m_pressSound.Release(engine);
}

const char* CGUIButton::GetClassName() const
{
    return "CGUIButton";
}

bool CGUIButton::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIButton") == 0;
}

// Answers for the base class and its ancestors; the button's own name is matched by IsClass.
bool CGUIButton::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Sounds --------------------------------------------------------------------------------------

void CGUIButton::SetSound(CGUISoundHandle& sound, NewSoundEngine* engine, const char* fileName)
{
    // The old sound must be released before its name is overwritten. A null name becomes an empty
    // one, which leaves the button without that sound.
    if (!sound.fileName.IsEmpty())
        sound.Release(engine);
    sound.fileName = fileName ? fileName : "";
    sound.Create(engine);
}

void CGUIButton::SetClickSound(const char* fileName)
{
    SetSound(m_clickSound, GetSoundEngine(), fileName);
}

void CGUIButton::SetPressSound(const char* fileName)
{
    SetSound(m_pressSound, GetSoundEngine(), fileName);
}

void CGUIButton::PlaySound(const CGUISoundHandle& sound) const
{
    NewSoundEngine* engine = GetSoundEngine();
    if (!engine)
        return;
    // Interface sounds go to the window manager's GUI emitter.
    const GUIWndManager* manager = GetManager();
    sound.Play(engine, manager ? manager->GetGUIEmitter() : GetGUIEmitter());
}

// ---- Auto-repeat ---------------------------------------------------------------------------------

void CGUIButton::SetAutoRepeat(uint32_t firstMs, uint32_t nextMs)
{
    // A delay of 0 switches off the timer it belongs to. Timers already running keep their old
    // delay until the next press.
    m_firstRepeatDelay = firstMs;
    m_nextRepeatDelay = nextMs;
}

bool CGUIButton::IsRepeatTimerRunning() const
{
    GUIWndManager* manager = GetManager();
    if (!manager)
        return false;
    const GUITimerTable& timers = manager->GetTimers();
    return timers.IsTimerRunning(m_firstRepeatTimer) || timers.IsTimerRunning(m_nextRepeatTimer);
}

// Starts the sequence for a held button. With delays of 400 and 50 ms it clicks at about 400, 450,
// 500 and so on; with a second delay of 0 it clicks once.
void CGUIButton::StartRepeatTimers()
{
    GUIWndManager* manager = GetManager();
    if (!manager)
        return;
    if (m_firstRepeatDelay > 0 && !IsRepeatTimerRunning()) {
        m_firstRepeatTimer =
            manager->GetTimers().StartTimer(m_firstRepeatDelay, this, &OnFirstRepeatTimer, FIRST_TIMER_NAME, false);
        if (m_firstRepeatTimer >= 0)
            m_timerIds.push_back(m_firstRepeatTimer);
    }
    // Does nothing while the first timer runs. With a first delay of 0 it starts the repeating
    // timer at once.
    StartNextRepeatTimer();
}

void CGUIButton::StartNextRepeatTimer()
{
    GUIWndManager* manager = GetManager();
    if (!manager || m_nextRepeatDelay == 0 || IsRepeatTimerRunning())
        return;
    m_nextRepeatTimer =
        manager->GetTimers().StartTimer(m_nextRepeatDelay, this, &OnNextRepeatTimer, NEXT_TIMER_NAME, true);
    // A negative id means that no timer was started, so it must not get onto the list.
    if (m_nextRepeatTimer >= 0)
        m_timerIds.push_back(m_nextRepeatTimer);
}

void CGUIButton::StopRepeatTimers()
{
    GUIWndManager* manager = GetManager();
    for (int32_t* id : {&m_firstRepeatTimer, &m_nextRepeatTimer}) {
        // The one-shot timer may have expired already, so the table is asked first. The id is
        // forgotten and reset in either case, also when there is no manager.
        if (manager && manager->GetTimers().FindTimer(*id))
            manager->GetTimers().DeleteTimer(*id);   // the table takes the id off the timer list
        ForgetTimerId(*id);
        *id = -1;
    }
}

void CGUIButton::OnFirstRepeatTimer(CGUICmdTarget* owner, uint32_t /*periods*/)
{
    // The owner is the pointer given to StartTimer, which is this button, so the downcast holds.
    auto* button = static_cast<CGUIButton*>(owner);
    button->Click(button);
    // The expiring one-shot timer no longer counts as running, so the repeating one starts here;
    // not when the click's handler released or hid the button.
    if (button->m_pressed)
        button->StartNextRepeatTimer();
}

void CGUIButton::OnNextRepeatTimer(CGUICmdTarget* owner, uint32_t /*periods*/)
{
    auto* button = static_cast<CGUIButton*>(owner);
    button->Click(button);
}

// ---- Behaviour -----------------------------------------------------------------------------------

void CGUIButton::Press()
{
    StartRepeatTimers();
    m_pressed = true;
    PlaySound(m_pressSound);
    // Comes last because it reads m_pressed.
    RefreshState();
}

void CGUIButton::Release()
{
    StopRepeatTimers();
    m_pressed = false;
    RefreshState();
}

// Reports a click to the parent under the button's name without changing the pressed state or
// playing a sound, so auto-repeat is silent. A parent that is no command target gets nothing.
void CGUIButton::Click(CGUIHierarchyObject* sender)
{
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
        if (CGUICmdTarget* target = FromObject(parent))
            target->HandleEvent(GetNameText(), BE_CLICKED, sender);
}

void CGUIButton::OnLeftDownHook(int /*x*/, int /*y*/)
{
    // The state changes before the notification, so a handler already finds the button pressed.
    Press();
    Notify(BE_PRESSED);
}

void CGUIButton::OnLeftUpHook(int /*x*/, int /*y*/)
{
    // Dragging off the button has already cleared the flag, so letting go outside gives no click.
    if (!m_pressed)
        return;
    Release();
    Notify(BE_CLICKED);
    PlaySound(m_clickSound);
}

// Acts only when the pointer crosses the edge, because m_pressed remembers the side. Leaving stops
// the auto-repeat; coming back presses again, with the press sound and the full first delay.
void CGUIButton::OnLeftDrag(int /*x*/, int /*y*/, bool inside)
{
    if (inside && !m_pressed) {
        Press();
        if (m_notifyPressOnReenter)
            Notify(BE_PRESSED);
    } else if (!inside && m_pressed) {
        Release();
        if (m_notifyReleaseOnLeave)
            Notify(BE_RELEASED_OUTSIDE);
    }
}

void CGUIButton::OnHide()
{
    // Clearing the flag also tells OnFirstRepeatTimer not to start repeating when its click hid
    // the button. No release is notified.
    m_pressed = false;
    StopRepeatTimers();
}

// Picks one state by rank: disabled beats pressed, and pressed beats mouse-over. The FOCUSED
// states stand for the mouse being over the button, so an active, checked button under the mouse
// gets TS_CHECKED_FOCUSED_ACTIVE.
void CGUIButton::RefreshState()
{
    const bool active = IsActive();
    const bool checked = IsCheckedLook();
    int state;
    if (IsDisabled())
        state = TS_DISABLED;
    else if (m_pressed)
        state = TS_PRESSED;
    else if (m_mouseOver)
        state = active ? (checked ? TS_CHECKED_FOCUSED_ACTIVE : TS_FOCUSED_ACTIVE)
                       : (checked ? TS_CHECKED_FOCUSED : TS_FOCUSED);
    else
        state = active ? (checked ? TS_CHECKED_ACTIVE : TS_ACTIVE) : (checked ? TS_CHECKED : TS_DEFAULT);
    SetTextColorState(state);
}

void CGUIButton::DrawDummy()
{
    Canvas* dummy = BeginDummyCanvas();
    if (!dummy)
        return;
    Canvas& canvas = *dummy;
    // An empty button (a scroll button that its bar gives no length) draws nothing: its frame would
    // otherwise show as stray lines at its corner.
    if (m_width <= 0 || m_height <= 0) {
        canvas.Upload();
        return;
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    auto colour = [this](int index) { return CanvasColour(index); };
    // The two looks have separate switches: a flat button has no frame at rest but can still show
    // one while pressed.
    const bool framed = m_pressed ? m_frameWhenPressed : !m_flat;
    if (m_buttonFaceFill) {
        const Canvas::Colour face = colour(CI_BTNFACE);
        canvas.SetColour(face.r, face.g, face.b);
        // The frame is two rings of one pixel each, so the face starts 2 in: for a width of 80 it
        // covers 2 to 78.
        const float inset = framed ? 2.0f : 0.0f;
        canvas.AddQuad({inset, inset, 0}, {inset, h - inset, 0}, {w - inset, h - inset, 0}, {w - inset, inset, 0});
    }
    if (framed && m_pressed) {
        // Pressed swaps the light and dark colours of the raised frame, which makes the button
        // look sunken.
        canvas.AddFrame(1, w - 2, 1, h - 2, 0, colour(CI_BTNSHADOW), colour(CI_BTNHIGHLIGHT));
        canvas.AddFrame(0, w - 1, 0, h - 1, 0, colour(CI_3DDKSHADOW), colour(CI_3DLIGHT));
    } else if (framed) {
        canvas.AddFrame(1, w - 2, 1, h - 2, 0, colour(CI_BTNHIGHLIGHT), colour(CI_BTNSHADOW));
        canvas.AddFrame(0, w - 1, 0, h - 1, 0, colour(CI_3DLIGHT), colour(CI_3DDKSHADOW));
    }
    if (IsActive() && m_buttonOutline) {
        const Canvas::Colour black{0.0f, 0.0f, 0.0f};
        canvas.AddFrame(2, w - 3, 2, h - 3, 0.5f, black, black);
    }
    canvas.Upload();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIButton::ReadProperty(Loader& loader)
{
    // The table must be set before the keyword is read, since it decides the ids. The result is 1
    // for a property that was read, 0 for a keyword that is not the button's and -1 for an error.
    loader.SetKeywordTable(ButtonTable());
    const int keyword = loader.ReadKeyword();
    switch (keyword) {
    case BK_FLAT:
        m_flat = loader.ReadBool();
        return 1;
    case BK_AUTO_REPEAT:
        // The keyword carries no values; it stands for the two fixed delays.
        SetAutoRepeat(AUTO_REPEAT_FIRST_MS, AUTO_REPEAT_NEXT_MS);
        return 1;
    case BK_SOUND_CLICK:
    case BK_SOUND_PRESS:
        return ReadSoundLine(loader, keyword == BK_SOUND_CLICK);
    default:
        return 0;
    }
}

int CGUIButton::ReadSoundLine(Loader& loader, bool click)
{
    const char* fileName = loader.ReadToken();
    if (!fileName) {
        OLK_REPORT("%s: a sound name is missing in \"%s\"\n", loader.FileName() ? loader.FileName() : "",
                   GetNameText());
        // Marks the block as failed in addition to returning -1.
        m_blockFailed = true;
        return -1;
    }
    if (click)
        SetClickSound(fileName);
    else
        SetPressSound(fileName);
    return 1;
}

void CGUIButton::WriteHeader(MDSOutStream& stream)
{
    // BUTTON belongs to the table of child keywords; WriteProperties then changes to the button's
    // own table.
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_BUTTON);
}

void CGUIButton::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(ButtonTable());
    if (m_flat)
        stream.WriteKeywordBool(BK_FLAT, true);
    // Only the fixed pair of delays can be expressed by the keyword, so both must match.
    if (m_firstRepeatDelay == AUTO_REPEAT_FIRST_MS && m_nextRepeatDelay == AUTO_REPEAT_NEXT_MS)
        stream.WriteKeywordLine(BK_AUTO_REPEAT);
    if (!m_clickSound.fileName.IsEmpty())
        stream.WriteKeywordString(BK_SOUND_CLICK, m_clickSound.fileName);
    if (!m_pressSound.fileName.IsEmpty())
        stream.WriteKeywordString(BK_SOUND_PRESS, m_pressSound.fileName);
    CGUIControl::WriteProperties(stream);
}

void CGUIButton::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    report.Merge(parts);
    // Counts only what the button adds, since the base class has reported its own part. A sound
    // name adds its length and the closing zero: 9 characters count as 10 bytes.
    uint32_t size = static_cast<uint32_t>(sizeof(CGUIButton) - sizeof(CGUIControl));
    for (const CGUISoundHandle* sound : {&m_clickSound, &m_pressSound})
        if (!sound->fileName.IsEmpty())
            size += static_cast<uint32_t>(sound->fileName.GetLength()) + 1;
    report.Add(size, "GUIButton");
}

// The caller owns the copy, which has sounds of its own and no running timer.
CGUIControl* CGUIButton::Clone()
{
    return new CGUIButton(*this);
}
