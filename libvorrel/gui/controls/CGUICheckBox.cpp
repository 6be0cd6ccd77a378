/*
 * Turns the button's press and release into a toggle. A left-button press goes through Press,
 * which sets the inherited pressed flag; the release flips m_checked through Check or Uncheck,
 * clears pressed through Release and then reports the click. Every one of these changes ends in
 * RefreshState, which folds the disabled, pressed, checked, hover and active flags into one text
 * colour state, while DrawDummy paints its picture from the same members. Reading and writing a
 * definition share one keyword table.
 */
#include "libvorrel/gui/controls/CGUICheckBox.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>

namespace {

enum CheckBoxKeyword { CK_CHECKED = 1, CK_SOUND_CLICK, CK_SOUND_PRESS };

// The id of CHECKBOX among the child keywords of a CONTROLS section.
constexpr int CHILD_CHECKBOX = 10;

KeywordTable& CheckBoxTable()
{
    static KeywordTable table = {{CK_CHECKED, "CHECKED"}, {CK_SOUND_CLICK, "SOUND_CLICK"}, {CK_SOUND_PRESS, "SOUND_PRESS"}};
    return table;
}

Canvas::Colour SystemColour(int index)
{
    float rgb[3] = {};
    GUISystemColourFloats(index, rgb);
    return Canvas::Colour{rgb[0], rgb[1], rgb[2]};
}

// Takes two opposite corners, not a corner and a size, and lists the points as (x1,y1), (x1,y2),
// (x2,y2), (x2,y1), so the quad does not cross itself.
void Fill(Canvas& canvas, const Canvas::Colour& colour, float x1, float y1, float x2, float y2, float z)
{
    canvas.SetColour(colour.r, colour.g, colour.b);
    canvas.AddQuad({x1, y1, z}, {x1, y2, z}, {x2, y2, z}, {x2, y1, z});
}

}

CGUICheckBox::CGUICheckBox(CGUIWnd* parent) : CGUIButton(parent)
{
    m_active = false;
    m_checked = false;
    m_pressed = false;
    m_radioMark = false;
}

// The checked state is copied as a plain value, so making a copy sends no checked event.
CGUICheckBox::CGUICheckBox(const CGUICheckBox& source)
    : CGUIButton(source), m_checked(source.m_checked), m_radioMark(source.m_radioMark)
{
}

CGUICheckBox::~CGUICheckBox() = default;

const char* CGUICheckBox::GetClassName() const
{
    return "CGUICheckBox";
}

bool CGUICheckBox::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUICheckBox") == 0;
}

// Names the direct base and leaves the rest to the button, so each class answers for one step of
// the chain. The class's own name is not matched here; that is the task of IsClass.
bool CGUICheckBox::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIButton") == 0) || CGUIButton::IsDerivedFrom(name);
}

CGUICheckBox* CGUICheckBox::AsCheckBox(CGUIHierarchyObject* object)
{
    // Both questions are needed: IsClass matches the exact class, and IsDerivedFrom matches
    // classes built on the check box.
    if (!object || !(object->IsClass("CGUICheckBox") || object->IsDerivedFrom("CGUICheckBox")))
        return nullptr;
    return static_cast<CGUICheckBox*>(object);
}

// ---- Behaviour -----------------------------------------------------------------------------------

void CGUICheckBox::Check(bool notify)
{
    if (m_checked)
        return;
    // Set before the parent is told, so a handler that asks IsChecked sees the new value, and one
    // that calls Check again returns at the guard above instead of recursing.
    m_checked = true;
    if (notify)
        Notify(CE_CHECKED);
    RefreshState();
}

void CGUICheckBox::Uncheck(bool notify)
{
    if (!m_checked)
        return;
    m_checked = false;
    if (notify)
        Notify(CE_UNCHECKED);
    // Runs after the notification, so the colour state follows whatever the handler left in
    // m_checked.
    RefreshState();
}

void CGUICheckBox::SetChecked(bool checked, bool notify)
{
    if (checked)
        Check(notify);
    else
        Uncheck(notify);
}

void CGUICheckBox::SetRadioMark(bool on)
{
    if (m_radioMark == on)
        return;
    m_radioMark = on;
    // The mark changes the picture but none of the inputs of RefreshState, so marking the canvas
    // for redrawing is enough.
    m_canvasDirty = true;
}

void CGUICheckBox::Press()
{
    m_pressed = true;
    RefreshState();
    PlaySound(m_pressSound);
}

void CGUICheckBox::Release()
{
    m_pressed = false;
    RefreshState();
}

void CGUICheckBox::OnLeftDownHook(int /*x*/, int /*y*/)
{
    Press();
    Notify(CE_PRESSED);
}

void CGUICheckBox::OnLeftUpHook(int /*x*/, int /*y*/)
{
    // A release without a press in force, for instance after a hide has cleared pressed, neither
    // toggles nor notifies.
    if (!m_pressed)
        return;
    // For an unchecked box the parent receives 10 and then 8. Pressed is still set during the
    // first event and already cleared during the second, and the click sound comes last.
    if (m_checked)
        Uncheck(true);
    else
        Check(true);
    Release();
    Notify(CE_CLICKED);
    PlaySound(m_clickSound);
}

void CGUICheckBox::RefreshState()
{
    const bool active = IsActive();
    int state;
    // The order of the tests is the priority: disabled hides pressed, and pressed hides hover and
    // focus.
    if (IsDisabled()) {
        state = m_checked ? TS_CHECKED_DISABLED : TS_DISABLED;
    } else if (m_pressed) {
        state = m_checked ? TS_CHECKED_PRESSED : TS_PRESSED;
    } else if (m_checked) {
        state = m_mouseOver ? (active ? TS_CHECKED_FOCUSED_ACTIVE : TS_CHECKED_FOCUSED)
                            : (active ? TS_CHECKED_ACTIVE : TS_CHECKED);
    } else {
        // An unchecked box can still take the checked colours through IsCheckedLook. With the look
        // set, the mouse over it and no focus, the result is TS_CHECKED_FOCUSED.
        const bool look = IsCheckedLook();
        if (m_mouseOver)
            state = active ? (look ? TS_CHECKED_FOCUSED_ACTIVE : TS_FOCUSED_ACTIVE)
                           : (look ? TS_CHECKED_FOCUSED : TS_FOCUSED);
        else
            state = active ? (look ? TS_CHECKED_ACTIVE : TS_ACTIVE) : (look ? TS_CHECKED : TS_DEFAULT);
    }
    SetTextColorState(state);
}

void CGUICheckBox::DrawDummy()
{
    Canvas* dummy = BeginDummyCanvas();
    // On null the base has already uploaded the empty canvas, so no Upload is due here.
    if (!dummy)
        return;
    Canvas& canvas = *dummy;
    // The box is a square with the shorter side as its edge. At 100 by 20, s is 20: the white area
    // runs from 3 to 17 and the two frames from 2 to 17 and from 1 to 18.
    const int w = m_width, h = m_height, s = std::min(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), fs = static_cast<float>(s);
    Fill(canvas, SystemColour(SC_BTNFACE), 0, 0, fw, fh, 0.0f);
    Fill(canvas, SystemColour(SC_WINDOW), 3, 3, fs - 3, fs - 3, 0.5f);
    canvas.AddFrame(2, fs - 3, 2, fs - 3, 0.5f, SystemColour(SC_3DDKSHADOW), SystemColour(SC_3DLIGHT));
    canvas.AddFrame(1, fs - 2, 1, fs - 2, 0.5f, SystemColour(SC_BTNSHADOW), SystemColour(SC_BTNHIGHLIGHT));
    const Canvas::Colour black{0.0f, 0.0f, 0.0f};
    // At 100 by 20 the focus frame spans x 21 to 99 and y 0 to 19. A square control has no room
    // beside the box and gets no frame.
    if (IsActive()) {
        // Around the caption beside the box.
        if (h < w)
            canvas.AddFrame(fh + 1, fw - 1, 0, fh - 1, 0.5f, black, black);
        else if (w < h)
            canvas.AddFrame(0, fw - 1, fw + 1, fh - 1, 0.5f, black, black);
    }
    if (m_checked) {
        canvas.SetColour(black.r, black.g, black.b);
        const float z = 0.7f;
        if (m_radioMark) {
            // Integer division keeps the corners on whole units: for s = 20 they are (6,10),
            // (10,15), (14,10) and (10,5).
            const float half = static_cast<float>(s / 2);
            canvas.AddQuad({static_cast<float>(s / 3), half, z}, {half, static_cast<float>(3 * s / 4), z},
                           {static_cast<float>(2 * s / 3 + 1), half, z}, {half, static_cast<float>(s / 4), z});
        } else {
            // Each stroke is drawn twice, one unit apart, to thicken it. For s = 20 the tick runs
            // from (4,10) to about (6.7,15) and on to (15,6.7).
            const float t = fs * 0.33333334f, m = fs * 0.5f;
            canvas.AddLine({4, m, z}, {t, fs - 5, z});
            canvas.AddLine({4, m - 1, z}, {t, fs - 6, z});
            canvas.AddLine({t, fs - 5, z}, {fs - 5, t, z});
            canvas.AddLine({t, fs - 6, z}, {fs - 5, t - 1, z});
        }
    }
    canvas.Upload();
}

// ---- Definition ----------------------------------------------------------------------------------

// FLAT and AUTO_REPEAT of the button are not check-box keywords: they fail the block.
int CGUICheckBox::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(CheckBoxTable());
    const int keyword = loader.ReadKeyword();
    switch (keyword) {
    case CK_CHECKED:
        // Loading a definition is not a user action, so the parent is not notified.
        Check(false);
        return 1;
    case CK_SOUND_CLICK:
    case CK_SOUND_PRESS:
        return ReadSoundLine(loader, keyword == CK_SOUND_CLICK);
    default:
        return 0;
    }
}

void CGUICheckBox::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_CHECKBOX);
}

void CGUICheckBox::WriteProperties(MDSOutStream& stream)
{
    // Absence of the keyword stands for unchecked, which is the state a new box starts in.
    if (m_checked) {
        stream.SetKeywordTable(CheckBoxTable());
        stream.WriteKeywordLine(CK_CHECKED);
    }
    CGUIButton::WriteProperties(stream);
}

void CGUICheckBox::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIButton::MemoryReport(parts);
    report.Merge(parts);
    // Adds just what this class adds to the button's size, since the base report covers the rest.
    report.Add(static_cast<uint32_t>(sizeof(CGUICheckBox) - sizeof(CGUIButton)), "GUICheckBox");
}

CGUIControl* CGUICheckBox::Clone()
{
    return new CGUICheckBox(*this);
}
