/*
 * Runs a scroll bar made of a slider, two scroll buttons and two page buttons lying on a track.
 * The position is a fraction from 0 to 1, from which SetPosition derives a pixel offset and Layout
 * places the slider and the page buttons. Events of the parts arrive through HandleEvent and the
 * bindings at the handlers, which change the position and notify the owner. Parts come from the
 * definition through ReadChild, and OnRefreshParts makes the ones still absent. Part names tie
 * bindings, copying and reading together, so they have to agree everywhere.
 */
#include "libvorrel/gui/controls/CGUIScrollBar.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace {

// Serves in both directions: the bindings listen for it from the parts, and the bar sends it to
// its own owner.
constexpr int EVENT_CHANGED = 3;
constexpr int EVENT_RELEASED_BY_LEAVING = 6;
// Keeps a slider without a skin from shrinking to nothing when the content is very long.
constexpr int MIN_UNSKINNED_SLIDER = 5;
// The longest track a definition can give: lengths are summed and scaled in ints.
constexpr int MAX_AREA_LENGTH = 1 << 20;

// Each orientation has two spellings. The reader accepts both, and the writer uses VERTICAL and
// HORIZONTAL.
enum ScrollBarKeyword
{
    SK_UP_DOWN_ORIENTATION = 1, SK_VERTICAL, SK_LEFT_RIGHT_ORIENTATION, SK_HORIZONTAL, SK_SCROLL_AREA_LENGTH,
};

KeywordTable& ScrollBarTable()
{
    static KeywordTable table = {{SK_UP_DOWN_ORIENTATION, "UP_DOWN_ORIENTATION"}, {SK_VERTICAL, "VERTICAL"},
                                 {SK_LEFT_RIGHT_ORIENTATION, "LEFT_RIGHT_ORIENTATION"}, {SK_HORIZONTAL, "HORIZONTAL"},
                                 {SK_SCROLL_AREA_LENGTH, "SCROLL_AREA_LENGTH"}};
    return table;
}

// The part blocks, in the order of the parts.
KeywordTable& PartTable()
{
    // An id is the part number plus 1: ReadChild subtracts the 1 and WriteChildren adds it.
    static KeywordTable table = {{1, "SLIDER"}, {2, "SCROLL_BUTTON0"}, {3, "SCROLL_BUTTON1"}, {4, "PAGE_BUTTON0"},
                                 {5, "PAGE_BUTTON1"}};
    return table;
}

// The framing words of a component, with the ids the definition reader gives them.
KeywordTable& FramingTable()
{
    static KeywordTable table = {{1, "PROPERTIES"}, {3, "END_OF_GUI_COMPONENT"}};
    return table;
}

// A table of its own, because its id 1 is already PROPERTIES in the framing table.
KeywordTable& PropertiesEndTable()
{
    static KeywordTable table = {{1, "END_OF_PROPERTIES"}};
    return table;
}

}

// Finds the id by name, so callers need not know the number. A name that is not in the table
// writes nothing.
void WriteGUIChildKeyword(MDSOutStream& stream, const char* name)
{
    KeywordTable& table = GUIChildKeywordTable();
    stream.SetKeywordTable(table);
    for (int i = 0; i < table.Count(); ++i)
        if (std::strcmp(table.Names()[i], name) == 0) {
            stream.WriteKeyword(table.Ids()[i]);
            return;
        }
}

CGUIScrollBar::CGUIScrollBar(CGUIWnd* parent) : CGUIControl(parent)
{
    BuildPropertyTable();
    BuildBindings();
}

CGUIScrollBar::CGUIScrollBar(const CGUIScrollBar& source)
    : CGUIControl(source),
      m_orientation(source.m_orientation),
      m_position(source.m_position),
      m_anchor(source.m_anchor),
      m_lineStep(source.m_lineStep),
      m_pageStep(source.m_pageStep),
      m_areaLength(source.m_areaLength),
      m_sliderOffset(source.m_sliderOffset),
      m_sliderLength(source.m_sliderLength)
{
    // The base has copied the children, but the part pointers and bindings must belong to this
    // object: FindParts looks the parts up by name, and BuildBindings makes new entries that hold
    // this bar instead of the source.
    BuildPropertyTable();
    FindParts();
    m_noScroll = false;
    BuildBindings();
}

CGUIScrollBar::~CGUIScrollBar()
{
    FreeBindings();
    CGUIScrollBar::ClearPropertyTable();
}

const char* CGUIScrollBar::GetClassName() const
{
    return "CGUIScrollBar";
}

bool CGUIScrollBar::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIScrollBar") == 0;
}

bool CGUIScrollBar::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Property table ------------------------------------------------------------------------------

GUI_PROPERTY_LEVEL_ACCESSORS(CGUIScrollBar, CGUIControl)

void CGUIScrollBar::BuildPropertyTable()
{
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    GUIPropertyTable(this, m_properties)
        .AddInt("Scroll area length", [this](int32_t length) { SetScrollAreaLength(length); },
                [this] { return int32_t(m_areaLength); });
}

// ---- Bindings and parts --------------------------------------------------------------------------

void CGUIScrollBar::BuildBindings()
{
    // The sender names here must equal those in PartName, or the events of a part would not reach
    // its handler.
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnSliderMoved, EVENT_CHANGED, "_Slider"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnLineBack, EVENT_CHANGED, "_ScrollButton0"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnLineForward, EVENT_CHANGED, "_ScrollButton1"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnPageBack, EVENT_CHANGED, "_PageButton0"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnPageForward, EVENT_CHANGED, "_PageButton1"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnPartReleased, EVENT_RELEASED_BY_LEAVING, ""));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIScrollBar::OnPartReleased, N_LEFT_UP, ""));
}

void CGUIScrollBar::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CGUIScrollBar::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// Brings a 64-bit result back into int range: 3000000000 becomes 2147483647 instead of wrapping to
// a negative coordinate.
int CGUIScrollBar::Saturate(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

const char* CGUIScrollBar::PartName(int part)
{
    static const char* const names[PART_COUNT] = {"_Slider", "_ScrollButton0", "_ScrollButton1", "_PageButton0",
                                                  "_PageButton1"};
    return part >= 0 && part < PART_COUNT ? names[part] : "";
}

// The new part has this bar as its parent but is not yet in the child list. The caller adds it, or
// deletes it if reading fails.
CGUIControl* CGUIScrollBar::MakePart(int part)
{
    CGUIControl* control = nullptr;
    if (part == PART_SLIDER) {
        auto* slider = new CGUISlider(this);
        slider->SetDragThreshold(0);   // a drag starts with the first movement after the press
        control = slider;
    } else {
        auto* button = new CGUISBButton(this);
        button->SetAutoRepeat(0, 100);
        control = button;
    }
    control->SetName(PartName(part));
    return control;
}

CGUIControl* CGUIScrollBar::GetPart(int part) const
{
    switch (part) {
    case PART_SLIDER: return m_slider;
    case PART_SCROLL_BUTTON0: return m_scrollButton0;
    case PART_SCROLL_BUTTON1: return m_scrollButton1;
    case PART_PAGE_BUTTON0: return m_pageButton0;
    case PART_PAGE_BUTTON1: return m_pageButton1;
    default: return nullptr;
    }
}

// The casts are unchecked: the slider slot needs a CGUISlider and the others a CGUISBButton, as
// MakePart and FindParts provide. The previous part is neither removed nor deleted here.
void CGUIScrollBar::SetPart(int part, CGUIControl* control)
{
    switch (part) {
    case PART_SLIDER: m_slider = static_cast<CGUISlider*>(control); break;
    case PART_SCROLL_BUTTON0: m_scrollButton0 = static_cast<CGUISBButton*>(control); break;
    case PART_SCROLL_BUTTON1: m_scrollButton1 = static_cast<CGUISBButton*>(control); break;
    case PART_PAGE_BUTTON0: m_pageButton0 = static_cast<CGUISBButton*>(control); break;
    case PART_PAGE_BUTTON1: m_pageButton1 = static_cast<CGUISBButton*>(control); break;
    default: break;
    }
}

void CGUIScrollBar::FindParts()
{
    for (int part = 0; part < PART_COUNT; ++part) {
        CGUIHierarchyObject* child = FindDirectChild(PartName(part));
        const char* className = part == PART_SLIDER ? "CGUISlider" : "CGUISBButton";
        // A child with the right name but another class counts as absent, which keeps the casts in
        // SetPart valid.
        SetPart(part, child && child->IsClass(className) ? static_cast<CGUIControl*>(child) : nullptr);
    }
}

void CGUIScrollBar::OnRefreshParts()
{
    for (int part = 0; part < PART_COUNT; ++part) {
        // Parts that came with the definition or a copy are kept as they are.
        if (GetPart(part))
            continue;
        CGUIControl* control = MakePart(part);
        SetPart(part, control);
        // A part that the definition did not give spans the bar across; Layout gives it its length.
        // Without this the page buttons of a bar defined with its slider alone would be 0 pixels
        // high, and a click on the track would find nothing to press.
        if (m_orientation == HORIZONTAL)
            control->SetRect(0, 0, 0, m_height);
        else if (m_orientation == VERTICAL)
            control->SetRect(0, 0, m_width, 0);
        control->RefreshLook();
        AddChild(control, true);
    }
}

// ---- Position and layout -------------------------------------------------------------------------

void CGUIScrollBar::SetPosition(float position)
{
    if (position > 1.0f)
        position = 1.0f;
    if (position < 0.0f)
        position = 0.0f;
    m_position = position;
    // A slider that fills the track has no room to move, so its offset is 0 whatever the position.
    // The two ends are set directly, without rounding. Between them the offset is a share of the
    // free track: length 200, slider 50 and position 0.5 give 75.
    if (m_sliderLength >= m_areaLength)
        m_sliderOffset = 0;
    else if (position >= 1.0f)
        m_sliderOffset = m_areaLength - m_sliderLength;
    else if (position <= 0.0f)
        m_sliderOffset = 0;
    else
        m_sliderOffset = static_cast<int>(position * static_cast<float>(static_cast<int64_t>(m_areaLength) - m_sliderLength));
    // Neither m_anchor is changed nor the owner notified here; the handlers do that themselves.
    Layout();
}

void CGUIScrollBar::SetSliderLength(float fraction)
{
    // The length is a fraction of the track: 0.25 of 200 gives 50. With a skin SnapModelLength
    // then has the last word, otherwise the minimum applies, so that 0.01 of 200 gives 5 and not
    // 2.
    int length = 0;
    if (fraction >= 1.0f)
        length = m_areaLength;
    else if (fraction > 0.0f)
        length = static_cast<int>(static_cast<double>(fraction) * m_areaLength);
    if (m_slider && m_slider->GetSkin())
        length = m_slider->SnapModelLength(length);
    else if (length < MIN_UNSKINNED_SLIDER)
        length = MIN_UNSKINNED_SLIDER;
    m_sliderLength = length;
    // The free track has changed with the slider's length, so the offset is derived again from the
    // unchanged position.
    SetPosition(m_position);
}

// This and the next three helpers let Layout handle both directions with one piece of code. Any
// orientation other than HORIZONTAL is treated as vertical.
int CGUIScrollBar::Along(const CGUIDrawable* part, int orientation)
{
    return orientation == HORIZONTAL ? part->GetPosX() : part->GetPosY();
}

int CGUIScrollBar::AlongSize(const CGUIDrawable* part, int orientation)
{
    return orientation == HORIZONTAL ? part->GetWidth() : part->GetHeight();
}

void CGUIScrollBar::SetAlong(CGUIDrawable* part, int orientation, int value)
{
    if (orientation == HORIZONTAL)
        part->SetPosX(value);
    else
        part->SetPosY(value);
}

void CGUIScrollBar::SetAlongSize(CGUIDrawable* part, int orientation, int value)
{
    if (orientation == HORIZONTAL)
        part->SetWidth(value);
    else
        part->SetHeight(value);
}

void CGUIScrollBar::Layout()
{
    // Without a known direction there is no axis to lay the parts out on.
    if (m_orientation != HORIZONTAL && m_orientation != VERTICAL)
        return;
    if (!m_slider || !m_pageButton0 || !m_pageButton1)
        return;
    const int o = m_orientation;
    if (!m_slider->GetSkin() && m_sliderLength < MIN_UNSKINNED_SLIDER)
        m_sliderLength = MIN_UNSKINNED_SLIDER;
    // The first page button marks the start of the track and is not moved here. With start 16,
    // track 200, slider 50 and offset 75 it covers 16 to 91, the slider 91 to 141 and the second
    // page button 141 to 216.
    const int64_t pageStart = Along(m_pageButton0, o);
    if (GetDraggedObject() == m_slider) {
        // Lifted into the root for the drag: placed in root coordinates.
        const CGUICmdTarget* root = GetRootTarget();
        const int64_t rootAlong = root ? (o == HORIZONTAL ? root->GetPosX() : root->GetPosY()) : 0;
        const int64_t absolute = o == HORIZONTAL ? m_pageButton0->GetAbsPosX() : m_pageButton0->GetAbsPosY();
        // With the page button at 316 on the screen, the root at 100 and an offset of 75, the
        // slider goes to 291.
        SetAlong(m_slider, o, Saturate(absolute + m_sliderOffset - rootAlong));
    } else {
        SetAlong(m_slider, o, Saturate(pageStart + m_sliderOffset));
    }
    SetAlongSize(m_slider, o, m_sliderLength);
    SetAlongSize(m_pageButton0, o, m_sliderOffset);
    SetAlong(m_pageButton1, o, Saturate(pageStart + m_sliderLength + m_sliderOffset));
    // The second page button takes the rest of the track, so the three lengths add up to
    // m_areaLength.
    SetAlongSize(m_pageButton1, o, Saturate(static_cast<int64_t>(m_areaLength) - m_sliderLength - m_sliderOffset));
}

void CGUIScrollBar::RefreshLook()
{
    CGUIControl::RefreshLook();
    // The slider fills the track and the position returns to 0, so the owner has to set both again
    // after a refresh. SetSliderLength lays out with the old position, which is why SetPosition
    // follows.
    SetSliderLength(1.0f);
    SetPosition(0.0f);
    m_anchor = m_position;
}

// ---- Part handlers -------------------------------------------------------------------------------

void CGUIScrollBar::StepBy(float delta)
{
    // While m_noScroll is set, a step neither moves the bar nor notifies the owner.
    if (m_noScroll)
        return;
    // SetPosition holds the sum within 0 to 1: a step of 0.1 from 0.95 ends at 1. The owner is
    // notified even if the bar was already at its end.
    SetPosition(m_position + delta);
    m_anchor = m_position;
    Notify(EVENT_CHANGED);
}

void CGUIScrollBar::OnLineBack(CGUIHierarchyObject* sender)
{
    (void)sender;
    // Back means toward 0, so the step is subtracted; the other three button handlers differ just
    // in sign and step size.
    StepBy(-m_lineStep);
}

void CGUIScrollBar::OnLineForward(CGUIHierarchyObject* sender)
{
    (void)sender;
    StepBy(m_lineStep);
}

void CGUIScrollBar::OnPageBack(CGUIHierarchyObject* sender)
{
    (void)sender;
    StepBy(-m_pageStep);
}

void CGUIScrollBar::OnPageForward(CGUIHierarchyObject* sender)
{
    (void)sender;
    StepBy(m_pageStep);
}

void CGUIScrollBar::OnSliderMoved(CGUIHierarchyObject* sender)
{
    (void)sender;
    const int64_t free = static_cast<int64_t>(m_areaLength) - m_sliderLength;
    // With no free track there is nothing to scroll, and the division below would have a divisor
    // of 0 or less.
    if (free < 1 || !m_slider)
        return;
    if (m_slider->IsDragging()) {
        // The drag moves from where the slider was when the drag began, also when the owner set the
        // position without setting the anchor as well.
        if (m_slider->TakeDragStart())
            m_anchor = m_position;
        const int d = m_orientation == HORIZONTAL ? m_slider->GetDragDX() : m_slider->GetDragDY();
        // The drag distance counts from the start of the drag, so it is added to the anchor and
        // not to the current position, which already contains earlier movements. With 150 pixels
        // free, 30 pixels from 0.5 lead to 0.7.
        SetPosition(m_anchor + static_cast<float>(d) / static_cast<float>(free));
    } else {
        // Outside a drag the position stays, and just the anchor is brought level with it.
        m_anchor = m_position;
    }
    Notify(EVENT_CHANGED);
}

void CGUIScrollBar::OnPartReleased(CGUIHierarchyObject* sender)
{
    // The slider's own release is not passed back to it; a release from another part is handed on
    // to the slider.
    if (sender && sender->GetName() == "_Slider")
        return;
    if (m_slider)
        m_slider->Release();
}

// ---- Resizing ------------------------------------------------------------------------------------

bool CGUIScrollBar::ResizeWithParts(int dx, int dy, int& dw, int& dh, bool restart)
{
    const bool horizontal = m_orientation == HORIZONTAL;
    // Refuses a change that would leave no track, before anything has been resized: a track of 100
    // with a change of -100 stops here.
    if (static_cast<int64_t>(m_areaLength) + (horizontal ? dw : dh) <= 0)
        return false;
    // ResizeBy gets dw and dh by reference, so the parts below follow the values as it leaves
    // them. If it returns true, the parts and the track length stay unchanged.
    if (ResizeBy(dx, dy, dw, dh, restart))
        return false;
    // The sizes are taken by value because OnParentResized may write to them, and one part must
    // not alter what the next one receives.
    auto follow = [restart](CGUIControl* part, int pdx, int pdy, int pdw, int pdh) {
        if (part)
            part->OnParentResized(pdx, pdy, pdw, pdh, restart);
    };
    if (horizontal) {
        follow(m_slider, 0, 0, 0, dh);
        follow(m_scrollButton0, 0, 0, 0, dh);
        follow(m_pageButton0, 0, 0, 0, dh);
        follow(m_pageButton1, 0, 0, 0, dh);
        follow(m_scrollButton1, dw, 0, 0, dh);   // moves along with the end of the bar
        // The whole change in length goes to the track; the scroll buttons keep theirs.
        m_areaLength = Saturate(static_cast<int64_t>(m_areaLength) + dw);
    } else {
        follow(m_slider, 0, 0, dw, 0);
        follow(m_scrollButton0, 0, 0, dw, 0);
        follow(m_pageButton0, 0, 0, dw, 0);
        follow(m_pageButton1, 0, 0, dw, 0);
        follow(m_scrollButton1, 0, dh, dw, 0);
        m_areaLength = Saturate(static_cast<int64_t>(m_areaLength) + dh);
    }
    return true;
}

void CGUIScrollBar::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    ResizeWithParts(dx, dy, dw, dh, restart);
    // Runs whether or not the resize went through. The slider fills the track afterwards, so the
    // owner has to set its length again.
    SetSliderLength(1.0f);
    Layout();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIScrollBar::ReadProperty(Loader& loader)
{
    // Returns 1 for a keyword handled here and 0 for any other.
    loader.SetKeywordTable(ScrollBarTable());
    switch (loader.ReadKeyword()) {
    case SK_UP_DOWN_ORIENTATION:
    case SK_VERTICAL:
        m_orientation = VERTICAL;
        return 1;
    case SK_LEFT_RIGHT_ORIENTATION:
    case SK_HORIZONTAL:
        m_orientation = HORIZONTAL;
        return 1;
    case SK_SCROLL_AREA_LENGTH: {
        const int length = loader.ReadInt();
        // Limits what a definition can ask for: -5 becomes 0, and 2000000 becomes 1048576.
        m_areaLength = length < 0 ? 0 : length > MAX_AREA_LENGTH ? MAX_AREA_LENGTH : length;
        return 1;
    }
    default:
        return 0;
    }
}

int CGUIScrollBar::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(PartTable());
    const int keyword = loader.ReadKeyword();
    if (keyword < 1 || keyword > PART_COUNT)
        return 0;
    const int part = keyword - 1;
    CGUIControl* control = MakePart(part);
    // The part is not yet in the tree, so it is deleted here. A part from an earlier block stays
    // in use.
    if (control->ReadDefinition(loader) == -1) {
        delete control;
        return -1;
    }
    // The name is set again after reading, because the bindings and FindParts rely on the fixed
    // one, whatever the block says.
    control->SetName(PartName(part));
    // A second block for the same part replaces the first.
    if (CGUIControl* old = GetPart(part)) {
        // The slot is emptied before the old part goes, so that it does not point to a deleted
        // object.
        SetPart(part, nullptr);
        RemoveChild(old);
        delete old;
    }
    SetPart(part, control);
    AddChild(control, true);
    if (part == PART_SLIDER)
        control->SetDragEnabled(true);
    return 1;
}

void CGUIScrollBar::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "SCROLLBAR");
}

void CGUIScrollBar::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(ScrollBarTable());
    // Any orientation other than VERTICAL is written as HORIZONTAL.
    stream.WriteKeywordLine(m_orientation == VERTICAL ? SK_VERTICAL : SK_HORIZONTAL);
    stream.WriteKeywordInt(SK_SCROLL_AREA_LENGTH, m_areaLength);
    CGUIControl::WriteProperties(stream);
}

void CGUIScrollBar::WriteChildren(MDSOutStream& stream)
{
    bool first = true;
    for (int part = 0; part < PART_COUNT; ++part) {
        CGUIControl* control = GetPart(part);
        if (!control)
            continue;
        // Line breaks go between the blocks, with none before the first or after the last.
        if (!first)
            stream.NewLine();
        first = false;
        // The table is switched before each keyword, because the id 1 stands for a different word
        // in each of the three tables used here.
        stream.SetKeywordTable(PartTable());
        stream.WriteKeyword(part + 1);
        stream.WriteString(control->GetName());
        stream.IncIndent();
        stream.NewLine();
        stream.SetKeywordTable(FramingTable());
        stream.WriteKeyword(1);
        stream.IncIndent();
        stream.NewLine();
        control->WriteProperties(stream);
        stream.DecIndent();
        stream.NewLine();
        stream.SetKeywordTable(PropertiesEndTable());
        stream.WriteKeyword(1);
        // Each block raises the indent twice and must lower it twice, or the next part would be
        // written further to the right.
        stream.DecIndent();
        stream.NewLine();
        stream.SetKeywordTable(FramingTable());
        stream.WriteKeyword(3);
        stream.WriteString(control->GetName());
    }
}

void CGUIScrollBar::MemoryReport(MemoryUsageReport& report)
{
    CGUIControl::MemoryReport(report);
    // CGUIControl has reported its own size above, so the difference covers just the fields added
    // here.
    report.Add(static_cast<uint32_t>(sizeof(CGUIScrollBar) - sizeof(CGUIControl)), "GUIScrollBar");
}

// The caller receives a new bar from the copy constructor, with parts and bindings of its own.
CGUIControl* CGUIScrollBar::Clone()
{
    return new CGUIScrollBar(*this);
}
