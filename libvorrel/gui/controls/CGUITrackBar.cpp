/*
 * Maps an integer value to the place of a slider between two optional end buttons, and back. Keys,
 * buttons and pointer all go through SetValue, which clamps to the track limits, derives
 * m_sliderOffset and calls Layout; ValueAtPointer does the reverse for drags and page clicks.
 * m_minimum to m_maximum sets the scale, m_minTrack to m_maxTrack what can be reached. LayoutTrack
 * places the five parts and DrawDummy puts the ticks on the same scale. Setting a scale limit
 * resets the track limit on its side, so narrower track limits must be set afterwards.
 */
#include "libvorrel/gui/controls/CGUITrackBar.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "platform/PlatKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int EVENT_CHANGED = 3;
constexpr int DEFAULT_SLIDER_WIDTH = 6;
// Bounds the tick loop in DrawDummy; the closing tick at the maximum is drawn on top of this
// number.
constexpr int MAX_TICKS = 4096;

// UP_DOWN_ORIENTATION means the same as VERTICAL and LEFT_RIGHT_ORIENTATION the same as HORIZONTAL
// when read; only the short forms are written.
enum TrackBarKeyword
{
    TK_UP_DOWN_ORIENTATION = 1, TK_LEFT_RIGHT_ORIENTATION, TK_VERTICAL, TK_HORIZONTAL, TK_SCROLL_BUTTONS,
    TK_FREQUENCY, TK_MINIMAL_VALUE, TK_MAXIMAL_VALUE, TK_MINIMAL_TRACK_VALUE, TK_MAXIMAL_TRACK_VALUE,
    TK_SLIDER_WIDTH, TK_INVERTION, TK_VISIBLE_TICKS,
};

// One table, built on the first call, serves both ReadProperty and WriteProperties, so a keyword
// cannot be spelled differently in the two directions.
KeywordTable& TrackBarTable()
{
    static KeywordTable table = {
        {TK_UP_DOWN_ORIENTATION, "UP_DOWN_ORIENTATION"}, {TK_LEFT_RIGHT_ORIENTATION, "LEFT_RIGHT_ORIENTATION"},
        {TK_VERTICAL, "VERTICAL"}, {TK_HORIZONTAL, "HORIZONTAL"}, {TK_SCROLL_BUTTONS, "SCROLL_BUTTONS"},
        {TK_FREQUENCY, "FREQUENCY"}, {TK_MINIMAL_VALUE, "MINIMAL_VALUE"}, {TK_MAXIMAL_VALUE, "MAXIMAL_VALUE"},
        {TK_MINIMAL_TRACK_VALUE, "MINIMAL_TRACK_VALUE"}, {TK_MAXIMAL_TRACK_VALUE, "MAXIMAL_TRACK_VALUE"},
        {TK_SLIDER_WIDTH, "SLIDER_WIDTH"}, {TK_INVERTION, "INVERTION"}, {TK_VISIBLE_TICKS, "VISIBLE_TICKS"}};
    return table;
}

// A float truncated toward zero into the int range (NaN gives 0).
int TruncateToInt(double value)
{
    // Only NaN differs from itself. The range tests must come before the cast, because converting
    // a double that does not fit into an int is undefined in C++.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(value);
}

}

CGUITrackBar::CGUITrackBar(CGUIWnd* parent) : CGUIScrollBar(parent)
{
    m_sliderLength = DEFAULT_SLIDER_WIDTH;
    BuildPropertyTable();
}

// A copy takes over the scale, limits and look but starts at value 0. It builds its own property
// table because the entries capture this; entries taken from the source would edit the source.
CGUITrackBar::CGUITrackBar(const CGUITrackBar& source)
    : CGUIScrollBar(source),
      m_inversion(source.m_inversion),
      m_visibleTicks(source.m_visibleTicks),
      m_scrollButtons(source.m_scrollButtons),
      m_frequency(source.m_frequency),
      m_minTrack(source.m_minTrack),
      m_maxTrack(source.m_maxTrack),
      m_minimum(source.m_minimum),
      m_maximum(source.m_maximum),
      m_value(0),
      m_step(source.m_step)
{
    m_sliderLength = source.m_sliderLength;
    BuildPropertyTable();
}

CGUITrackBar::~CGUITrackBar()
{
    CGUITrackBar::ClearPropertyTable();
}

const char* CGUITrackBar::GetClassName() const
{
    return "CGUITrackBar";
}

bool CGUITrackBar::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITrackBar") == 0;
}

bool CGUITrackBar::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIScrollBar") == 0) || CGUIScrollBar::IsDerivedFrom(name);
}

// ---- Property table ------------------------------------------------------------------------------

GUI_PROPERTY_LEVEL_ACCESSORS(CGUITrackBar, CGUIScrollBar)

void CGUITrackBar::BuildPropertyTable()
{
    // Outside design mode no entries are made. The entries write through the setters, so an edited
    // number gets the same clamping and new layout as one set from code.
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    GUIPropertyTable table(this, m_properties);
    table.AddBool("Scroll buttons", [this](bool on) { SetScrollButtons(on); }, [this] { return m_scrollButtons; });
    table.AddInt("Frequency", [this](int32_t f) { SetFrequency(f); }, [this] { return int32_t(m_frequency); });
    table.AddInt("Minimal value", [this](int32_t v) { SetMinimum(v); }, [this] { return int32_t(m_minimum); });
    table.AddInt("Maximal value", [this](int32_t v) { SetMaximum(v); }, [this] { return int32_t(m_maximum); });
    table.AddInt("Actual value", [this](int32_t v) { SetValue(v); }, [this] { return int32_t(m_value); });
    table.AddInt("Slider width", [this](int32_t w) { SetSliderWidth(w); }, [this] { return int32_t(m_sliderLength); });
    table.AddBool("Invertion", [this](bool on) { SetInversion(on); }, [this] { return m_inversion; });
    table.AddBool("VisibleTicks", [this](bool on) { SetVisibleTicks(on); }, [this] { return m_visibleTicks; });
    table.AddInt("Step", [this](int32_t s) { SetStep(s); }, [this] { return int32_t(m_step); });
    // The track limits are floats but are edited as whole numbers: 2.5 is shown as 2, and an edit
    // stores a whole number.
    table.AddInt("Minimal position", [this](int32_t v) { SetMinTrack(static_cast<float>(v)); },
                 [this] { return int32_t(TruncateToInt(m_minTrack)); });
    table.AddInt("Maximal position", [this](int32_t v) { SetMaxTrack(static_cast<float>(v)); },
                 [this] { return int32_t(TruncateToInt(m_maxTrack)); });
}

// ---- Value and range -----------------------------------------------------------------------------

double CGUITrackBar::Range() const
{
    // An unguarded equal minimum and maximum would divide by zero.
    const double range = static_cast<double>(m_maximum) - static_cast<double>(m_minimum);
    // Also covers a minimum above the maximum, which ReadProperty can store because it does not
    // compare the two. The subtraction is done in double, so the full int range does not overflow.
    return range < 1.0 ? 1.0 : range;
}

// The slider's leading edge travels the area less its own length. With scale 0 to 100, area 106
// and slider 6, value 25 gives 25 / 100 * 100 = 25 pixels.
int CGUITrackBar::OffsetOfValue() const
{
    return TruncateToInt((static_cast<double>(m_value) - m_minimum) / Range() *
                         (static_cast<double>(m_areaLength) - m_sliderLength));
}

// Clamps to the track limits, not to the scale: with a scale of 0 to 100 and a track of 20 to 80,
// 95 becomes 80. It sends no event itself; the pointer and button handlers call Notify after it.
void CGUITrackBar::SetValue(int value)
{
    if (static_cast<float>(value) < m_minTrack)
        value = TruncateToInt(m_minTrack);
    else if (static_cast<float>(value) > m_maxTrack)
        value = TruncateToInt(m_maxTrack);
    m_value = value;
    // A slider as long as its area or longer has no room to travel, so it stays at the start.
    m_sliderOffset = m_sliderLength < m_areaLength ? OffsetOfValue() : 0;
    Layout();
}

void CGUITrackBar::SetMinimum(int minimum)
{
    // The limits are kept at least 1 apart by moving the new one: with maximum 100, a minimum of
    // 120 becomes 99. To move the whole range upward, set the maximum first; to move it downward,
    // the minimum first. The 64-bit step and Saturate stop a wrap at the ends of int.
    m_minimum = minimum >= m_maximum ? Saturate(static_cast<int64_t>(m_maximum) - 1) : minimum;
    if (m_value < m_minimum)
        m_value = m_minimum;
    // Drops a narrower track limit set earlier, so SetMinTrack has to follow this call.
    m_minTrack = static_cast<float>(m_minimum);
    LayoutTrack();
}

void CGUITrackBar::SetMaximum(int maximum)
{
    // An equal minimum and maximum are kept apart too: the scale needs a range of at least 1.
    m_maximum = maximum <= m_minimum ? Saturate(static_cast<int64_t>(m_minimum) + 1) : maximum;
    if (m_value > m_maximum)
        m_value = m_maximum;
    m_maxTrack = static_cast<float>(m_maximum);
    LayoutTrack();
}

void CGUITrackBar::SetMinTrack(float value)
{
    // A limit beyond its opposite is pulled back to one below it: with m_maxTrack 80, 90 becomes
    // 79. An equal one is accepted and pins the value to a single number.
    if (value > m_maxTrack)
        value = static_cast<float>(TruncateToInt(m_maxTrack - 1.0f));
    m_minTrack = value;
}

void CGUITrackBar::SetMaxTrack(float value)
{
    if (value < m_minTrack)
        value = m_minTrack + 1.0f;
    m_maxTrack = value;
}

void CGUITrackBar::SetStep(int step)
{
    // A step longer than the whole scale is cut to its length, 100 for a scale of 0 to 100. The
    // limit is taken from the present scale, so set the scale before the step.
    m_step = std::min(step, TruncateToInt(static_cast<double>(m_maximum) - m_minimum));
    LayoutTrack();
}

void CGUITrackBar::SetSliderWidth(int width)
{
    // Widths of 5 or less select the default of 6, so the slider cannot be set too thin to grab.
    if (width <= 5) {
        m_sliderLength = DEFAULT_SLIDER_WIDTH;
        return;
    }
    if (m_orientation != HORIZONTAL && m_orientation != VERTICAL)
        return;
    const int length = m_orientation == HORIZONTAL ? m_width : m_height;
    const int64_t buttons = static_cast<int64_t>(m_scrollButton1 ? m_scrollButton1->GetWidth() : 0) +
                            (m_scrollButton0 ? m_scrollButton0->GetWidth() : 0);
    m_sliderLength = Saturate(std::min<int64_t>(width, length - buttons));
    LayoutTrack();
}

void CGUITrackBar::SetScrollButtons(bool on)
{
    m_scrollButtons = on;
    LayoutTrack();
}

void CGUITrackBar::SetInversion(bool on)
{
    m_inversion = on;
    LayoutTrack();
}

void CGUITrackBar::SetVisibleTicks(bool on)
{
    m_visibleTicks = on;
    LayoutTrack();
}

void CGUITrackBar::SetFrequency(int frequency)
{
    m_frequency = frequency;
    LayoutTrack();
}

// ---- Layout --------------------------------------------------------------------------------------

void CGUITrackBar::LayoutTrack()
{
    CGUIControl* parts[PART_COUNT] = {m_slider, m_scrollButton0, m_scrollButton1, m_pageButton0, m_pageButton1};
    // Nothing is placed until all five parts exist, so the setters can be called before that; the
    // canvas is still marked dirty and the state refreshed.
    const bool complete = std::all_of(std::begin(parts), std::end(parts), [](CGUIControl* p) { return p != nullptr; });
    if ((m_orientation == HORIZONTAL || m_orientation == VERTICAL) && complete) {
        const int o = m_orientation;
        const int64_t length = o == HORIZONTAL ? m_width : m_height;
        const int64_t crossSize = o == HORIZONTAL ? m_height : m_width;
        // Visible ticks take a quarter of the cross size. A bar 20 high leaves 15 for the parts,
        // and the end buttons become 15 * 3 / 4 = 11 long.
        const int cross = Saturate(m_visibleTicks ? crossSize * 3 / 4 : crossSize);
        const int buttonLength = Saturate(static_cast<int64_t>(cross) * 3 / 4);
        for (CGUIControl* part : parts) {
            if (o == HORIZONTAL)
                part->SetHeight(cross);
            else
                part->SetWidth(cross);
            // Without inversion the parts are pushed to the far edge, here 20 - 15 = 5, leaving
            // the ticks the near side; with inversion they start at 0 and the ticks follow them.
            const int across = m_inversion || !m_visibleTicks
                                   ? 0 : Saturate(crossSize - (o == HORIZONTAL ? part->GetHeight() : part->GetWidth()));
            if (o == HORIZONTAL)
                part->SetPosY(across);
            else
                part->SetPosX(across);
        }
        SetAlong(m_scrollButton0, o, 0);
        for (CGUIControl* button : {static_cast<CGUIControl*>(m_scrollButton0), static_cast<CGUIControl*>(m_scrollButton1)}) {
            // Switched-off buttons get length 0 as well as being hidden, because the lengths below
            // are read back from them and a hidden button would otherwise still take room.
            SetAlongSize(button, o, m_scrollButtons ? buttonLength : 0);
            if (m_scrollButtons)
                button->Show();
            else
                button->Hide();
        }
        SetAlong(m_scrollButton1, o, Saturate(length - AlongSize(m_scrollButton1, o)));
        const int64_t buttons0 = AlongSize(m_scrollButton0, o);
        // Must follow the sizing of both buttons. A 200 long bar with buttons of 11 leaves an area
        // of 178.
        m_areaLength = Saturate(length - buttons0 - AlongSize(m_scrollButton1, o));
        // After the area shrinks or the slider grows, the old offset could push the slider over
        // the second button; it is then derived again from the value.
        if (static_cast<int64_t>(m_sliderOffset) + m_sliderLength > m_areaLength)
            m_sliderOffset = OffsetOfValue();
        // The page buttons fill the area on both sides of the slider without gaps. With buttons of
        // 11, area 178, offset 50 and slider 6: first page 11 to 61, slider 61 to 67, second page
        // 67 to 189, where the end button begins.
        SetAlong(m_pageButton0, o, Saturate(buttons0));
        SetAlongSize(m_pageButton0, o, m_sliderOffset);
        SetAlong(m_pageButton1, o, Saturate(buttons0 + m_sliderOffset + m_sliderLength));
        SetAlongSize(m_pageButton1, o, Saturate(static_cast<int64_t>(m_areaLength) - m_sliderOffset - m_sliderLength));
        SetAlong(m_slider, o, Saturate(buttons0 + m_sliderOffset));
        SetAlongSize(m_slider, o, m_sliderLength);
    }
    m_canvasDirty = true;
    RefreshState();
}

// The slider length goes back to 6 after the base refresh and before the parts are placed, so a
// width set earlier is replaced.
void CGUITrackBar::RefreshLook()
{
    CGUIScrollBar::RefreshLook();
    m_sliderLength = DEFAULT_SLIDER_WIDTH;
    LayoutTrack();
}

// Skips parts that are not there, so it can run on an incomplete bar. The action is a plain
// function pointer: a lambda passed here cannot capture anything.
void CGUITrackBar::ForEachPart(void (*action)(CGUIControl&))
{
    for (CGUIControl* part : {static_cast<CGUIControl*>(m_slider), static_cast<CGUIControl*>(m_scrollButton0),
                              static_cast<CGUIControl*>(m_scrollButton1), static_cast<CGUIControl*>(m_pageButton0),
                              static_cast<CGUIControl*>(m_pageButton1)})
        if (part)
            action(*part);
}

int CGUITrackBar::Activate(bool notify)
{
    const int result = CGUIScrollBar::Activate(notify);
    ForEachPart([](CGUIControl& part) { part.RefreshState(); });
    return result;
}

int CGUITrackBar::Deactivate(bool notify)
{
    // The parts are released before the bar gives up activity and refreshed after it, so they are
    // refreshed in the new state. The cast requires each of the five parts to be a CGUIButton; a
    // part of another kind must not be added to ForEachPart.
    ForEachPart([](CGUIControl& part) { static_cast<CGUIButton&>(part).Release(); });
    const int result = CGUIScrollBar::Deactivate(notify);
    ForEachPart([](CGUIControl& part) { part.RefreshState(); });
    return result;
}

// ---- Input ---------------------------------------------------------------------------------------

int CGUITrackBar::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    // Returns 0 for a key it takes and 1 for any other. An arrow across the bar's direction is
    // taken too but moves nothing. Sums are made in 64 bits and saturated, so a value near the end
    // of int cannot wrap round before SetValue clamps it.
    switch (key) {
    case plat::VK_PRIOR: SetValue(Saturate(static_cast<int64_t>(m_value) - m_step)); return 0;
    case plat::VK_NEXT: SetValue(Saturate(static_cast<int64_t>(m_value) + m_step)); return 0;
    // End and Home go to the track limits, which may lie inside the scale.
    case plat::VK_END: SetValue(TruncateToInt(m_maxTrack)); return 0;
    case plat::VK_HOME: SetValue(TruncateToInt(m_minTrack)); return 0;
    case plat::VK_LEFT:
        if (m_orientation == HORIZONTAL)
            SetValue(Saturate(static_cast<int64_t>(m_value) - 1));
        return 0;
    case plat::VK_UP:
        if (m_orientation == VERTICAL)
            SetValue(Saturate(static_cast<int64_t>(m_value) - 1));
        return 0;
    case plat::VK_RIGHT:
        if (m_orientation == HORIZONTAL)
            SetValue(Saturate(static_cast<int64_t>(m_value) + 1));
        return 0;
    case plat::VK_DOWN:
        if (m_orientation == VERTICAL)
            SetValue(Saturate(static_cast<int64_t>(m_value) + 1));
        return 0;
    default:
        return 1;
    }
}

// Inverse of OffsetOfValue. On a bar of 128 with buttons of 11 and slider 6 the span is 100, so a
// pointer at 36 gives 25 on a scale of 0 to 100. A pointer over a button gives a number outside
// the scale, which SetValue clamps. On false, value is left untouched.
bool CGUITrackBar::ValueAtPointer(int& value) const
{
    if (!m_scrollButton0 || !m_scrollButton1)
        return false;
    const int o = m_orientation;
    const int64_t length = o == HORIZONTAL ? m_width : m_height;
    const int64_t buttons0 = AlongSize(m_scrollButton0, o);
    const int64_t pointer = o == HORIZONTAL ? static_cast<int64_t>(GetMouseX()) - GetAbsPosX()
                                            : static_cast<int64_t>(GetMouseY()) - GetAbsPosY();
    const int64_t span = length - buttons0 - AlongSize(m_scrollButton1, o) - m_sliderLength;
    // Stops a division by zero, and a negative span that would reverse the direction, when the
    // slider fills the space between the buttons.
    if (span <= 0)
        return false;
    value = TruncateToInt(static_cast<double>(pointer - buttons0) * Range() / static_cast<double>(span) + m_minimum);
    return true;
}

void CGUITrackBar::FromPointer()
{
    int value = 0;
    if (!ValueAtPointer(value))
        return;
    SetValue(value);
    // Sent after SetValue so a listener reads the new value; it is also sent when the value came
    // out unchanged.
    Notify(EVENT_CHANGED);
}

void CGUITrackBar::OnSliderMoved(CGUIHierarchyObject* sender)
{
    (void)sender;
    if (m_areaLength - m_sliderLength <= 0)
        return;
    FromPointer();
}

// A click on a page button jumps to the value under the pointer instead of moving by a step, which
// is why both page handlers do the same.
void CGUITrackBar::OnPageBack(CGUIHierarchyObject* sender)
{
    (void)sender;
    if (!m_noScroll)
        FromPointer();
}

void CGUITrackBar::OnPageForward(CGUIHierarchyObject* sender)
{
    (void)sender;
    if (!m_noScroll)
        FromPointer();
}

void CGUITrackBar::OnLineBack(CGUIHierarchyObject* sender)
{
    (void)sender;
    if (m_noScroll)
        return;
    // The step is signed and not checked here; SetValue keeps the result inside the track limits.
    SetValue(Saturate(static_cast<int64_t>(m_value) - m_step));
    Notify(EVENT_CHANGED);
}

void CGUITrackBar::OnLineForward(CGUIHierarchyObject* sender)
{
    (void)sender;
    if (m_noScroll)
        return;
    SetValue(Saturate(static_cast<int64_t>(m_value) + m_step));
    Notify(EVENT_CHANGED);
}

// ---- Look ----------------------------------------------------------------------------------------

void CGUITrackBar::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    if (m_dummyStyle == DS_NO_DUMMY) {
        // The emptied canvas still has to be uploaded, or the picture drawn before would remain.
        canvas.Upload();
        return;
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const InterfaceColor& face = m_colors[CI_BTNFACE];
    canvas.SetColour(face.r / 255.0f, face.g / 255.0f, face.b / 255.0f);
    canvas.AddQuad({0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0});
    canvas.SetColour(0.0f, 0.0f, 0.0f);
    if (IsActive()) {
        canvas.AddLine({w, 0, 0}, {-1, 0, 0});
        canvas.AddLine({-1, h, 0}, {-1, 0, 0});
        canvas.AddLine({w, h, 0}, {w, 0, 0});
        canvas.AddLine({-1, h, 0}, {w, h, 0});
    }
    if (m_visibleTicks && m_slider && m_scrollButton0 && m_scrollButton1 &&
        (m_orientation == HORIZONTAL || m_orientation == VERTICAL)) {
        // Equal limits can arrive from a definition, as ReadProperty stores them unchecked. The
        // maximum is moved up for good, not just for this drawing; at INT32_MAX there is no room
        // above, and Range supplies the 1.
        if (m_minimum == m_maximum && m_maximum < INT32_MAX)
            m_maximum = m_minimum + 1;
        const bool horizontal = m_orientation == HORIZONTAL;
        const int64_t sliderAcross = horizontal ? m_slider->GetHeight() : m_slider->GetWidth();
        // For a bar 20 high with parts of 15, tickLength is 4: ticks run from 2 to 6 normally and
        // from 14 to 18 when inverted.
        const int64_t base = m_inversion ? sliderAcross - 1 : 2;
        const int64_t button0 = horizontal ? m_scrollButton0->GetWidth() : m_scrollButton0->GetHeight();
        const int64_t button1 = horizontal ? m_scrollButton1->GetWidth() : m_scrollButton1->GetHeight();
        const int64_t span = static_cast<int64_t>(horizontal ? m_width : m_height) - (button1 + button0 + m_sliderLength);
        // Half a slider is added so a tick marks the slider's middle: with button 11 and slider 6
        // the first tick is at 14, the middle of a slider lying from 11 to 17.
        const int64_t start = button0 + m_sliderLength / 2;
        const int64_t tickLength = static_cast<int64_t>(horizontal ? m_height : m_width) - (sliderAcross + 1);
        auto tick = [&](int64_t along) {
            const float a0 = static_cast<float>(along), a1 = a0 + 1.0f;
            const float c0 = static_cast<float>(base), c1 = static_cast<float>(base + tickLength);
            if (horizontal)
                canvas.AddQuad({a0, c0, 0}, {a0, c1, 0}, {a1, c1, 0}, {a1, c0, 0});
            else
                canvas.AddQuad({c0, a0, 0}, {c0, a1, 0}, {c1, a1, 0}, {c1, a0, 0});
        };
        // A frequency below 1 would never advance. Where ticks come closer than a pixel, the walk
        // jumps to the first k that reaches the next pixel; a track longer than any screen gets no
        // more than MAX_TICKS of them.
        using Wide = __int128;
        // The products of frequency, k and span can exceed 64 bits, hence the wider type.
        const Wide frequency = m_frequency < 1 ? 1 : m_frequency;
        const Wide range = static_cast<Wide>(Range());
        if (span > 0) {
            int drawn = 0;
            for (Wide k = 0; drawn < MAX_TICKS; ++drawn) {
                const Wide offset = frequency * k * span / range;
                if (offset >= span)
                    break;
                tick(start + static_cast<int64_t>(offset));
                const Wide perTick = frequency * span;
                // The division is rounded up to find the first k on a later pixel. With frequency
                // 1, range 1000 and span 100, k goes from 0 to 1099 / 100 = 10, whose offset is 1,
                // so nine ticks on the same pixel are skipped.
                const Wide next = ((offset + 1) * range + perTick - 1) / perTick;
                k = next > k + 1 ? next : k + 1;
            }
        }
        // The maximum always gets its tick, even where the frequency does not divide the range: 30
        // on a range of 100 marks 0, 30, 60, 90 and 100.
        tick(start + span);
    }
    canvas.Upload();
}

// ---- Resizing ------------------------------------------------------------------------------------

void CGUITrackBar::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    ResizeWithParts(dx, dy, dw, dh, restart);
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUITrackBar::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(TrackBarTable());
    switch (loader.ReadKeyword()) {
    case TK_UP_DOWN_ORIENTATION:
    case TK_VERTICAL:
        m_orientation = VERTICAL;
        return 1;
    case TK_LEFT_RIGHT_ORIENTATION:
    case TK_HORIZONTAL:
        m_orientation = HORIZONTAL;
        return 1;
    case TK_SCROLL_BUTTONS: m_scrollButtons = loader.ReadBool(); return 1;
    case TK_FREQUENCY: m_frequency = loader.ReadInt(); return 1;
    case TK_MINIMAL_VALUE: m_minimum = loader.ReadInt(); return 1;
    case TK_MAXIMAL_VALUE: m_maximum = loader.ReadInt(); return 1;
    case TK_MINIMAL_TRACK_VALUE: m_minTrack = static_cast<float>(loader.ReadInt()); return 1;
    case TK_MAXIMAL_TRACK_VALUE: m_maxTrack = static_cast<float>(loader.ReadInt()); return 1;
    case TK_SLIDER_WIDTH: m_sliderLength = loader.ReadInt(); return 1;
    case TK_INVERTION: m_inversion = loader.ReadBool(); return 1;
    case TK_VISIBLE_TICKS: m_visibleTicks = loader.ReadBool(); return 1;
    default: return 0;
    }
}

void CGUITrackBar::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "TRACKBAR");
}

void CGUITrackBar::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(TrackBarTable());
    stream.WriteKeywordLine(m_orientation == VERTICAL ? TK_VERTICAL : TK_HORIZONTAL);
    stream.WriteKeywordBool(TK_SCROLL_BUTTONS, m_scrollButtons);
    stream.WriteKeywordInt(TK_FREQUENCY, m_frequency);
    stream.WriteKeywordInt(TK_MINIMAL_VALUE, m_minimum);
    stream.WriteKeywordInt(TK_MAXIMAL_VALUE, m_maximum);
    // A fraction in a track limit is lost on saving, 2.5 becoming 2, which matches the whole
    // numbers ReadProperty takes.
    stream.WriteKeywordInt(TK_MINIMAL_TRACK_VALUE, TruncateToInt(m_minTrack));
    stream.WriteKeywordInt(TK_MAXIMAL_TRACK_VALUE, TruncateToInt(m_maxTrack));
    stream.WriteKeywordInt(TK_SLIDER_WIDTH, m_sliderLength);
    stream.WriteKeywordBool(TK_INVERTION, m_inversion);
    stream.WriteKeywordBool(TK_VISIBLE_TICKS, m_visibleTicks);
    // Goes straight to CGUIControl, past the scroll bar level, so properties that CGUIScrollBar
    // would write itself are not added here.
    CGUIControl::WriteProperties(stream);
}

void CGUITrackBar::MemoryReport(MemoryUsageReport& report)
{
    CGUIScrollBar::MemoryReport(report);
    report.Add(static_cast<uint32_t>(sizeof(CGUITrackBar) - sizeof(CGUIScrollBar)), "GUIScrollBar");
}

CGUIControl* CGUITrackBar::Clone()
{
    return new CGUITrackBar(*this);
}
