/*
 * Shows a value as the length of one or two skinned bars, and handles their definition text,
 * copying and memory figures. ReadProperty and ReadChild take in the maximum sizes and the bars,
 * RefreshLook fixes the anchors, and the setters turn a value into a component count that
 * SetBarCount hands to the skin. RefreshLook has to run before values are set, because
 * SetRangeValue positions the bars from the anchors. SetPercent keeps its last value in m_percent
 * and skips a repeat.
 */
#include "libvorrel/gui/controls/CGUIProgressBar.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "libvorrel/gui/controls/GUIBarBlocks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

enum ProgressKeyword { PB_MAX_SIZE_0 = 1, PB_MAX_SIZE_1, PB_DRAW_NOTHING_WHEN_ZERO };
enum BarKeyword { BAR_0 = 1, BAR_1 };

// The id of PROGRESS among the child keywords of a CONTROLS section.
constexpr int CHILD_PROGRESS = 15;

KeywordTable& ProgressTable()
{
    static KeywordTable table = {
        {PB_MAX_SIZE_0, "MAX_SIZE_0"}, {PB_MAX_SIZE_1, "MAX_SIZE_1"}, {PB_DRAW_NOTHING_WHEN_ZERO, "DRAW_NOTHING_WHEN_ZERO"}};
    return table;
}

KeywordTable& BarTable()
{
    static KeywordTable table = {{BAR_0, "BAR_0"}, {BAR_1, "BAR_1"}};
    return table;
}

}

CGUIProgressBar::CGUIProgressBar(CGUIWnd* parent) : CGUIControl(parent)
{
    CGUIProgressBar::BuildPropertyTable();
}

// The bar pointers are not copied, since they point to children of the source. Each is looked up
// by name among the children of the new object, so the base copy constructor must have filled
// those first.
CGUIProgressBar::CGUIProgressBar(const CGUIProgressBar& source)
    : CGUIControl(source),
      m_drawNothingWhenZero(source.m_drawNothingWhenZero),
      m_maxSize0(source.m_maxSize0),
      m_maxSize1(source.m_maxSize1),
      m_anchorX(source.m_anchorX),
      m_anchorY(source.m_anchorY),
      m_percent(source.m_percent)
{
    if (source.m_bar0)
        m_bar0 = AsControl(FindDirectChild(source.m_bar0->GetNameText()));
    if (source.m_bar1)
        m_bar1 = AsControl(FindDirectChild(source.m_bar1->GetNameText()));
    CGUIProgressBar::BuildPropertyTable();
}

CGUIProgressBar::~CGUIProgressBar()
{
    CGUIProgressBar::ClearPropertyTable();
}

const char* CGUIProgressBar::GetClassName() const
{
    return "CGUIProgressBar";
}

bool CGUIProgressBar::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIProgressBar") == 0;
}

bool CGUIProgressBar::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Property table ------------------------------------------------------------------------------

void CGUIProgressBar::BuildPropertyTable()
{
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    // The setters store the number alone. The bars keep their length until a later SetRangeValue,
    // or a SetPercent with another percentage, counts with it.
    GUIPropertyTable(this, m_ownProperties)
        .AddInt("Max size 0", [this](int32_t value) { m_maxSize0 = value; }, [this] { return int32_t(m_maxSize0); });
    GUIPropertyTable(this, m_ownProperties)
        .AddInt("Max size 1", [this](int32_t value) { m_maxSize1 = value; }, [this] { return int32_t(m_maxSize1); });
}

GUI_PROPERTY_LEVEL_ACCESSORS_OF(CGUIProgressBar, CGUIControl, m_ownProperties)

// ---- Values --------------------------------------------------------------------------------------

void CGUIProgressBar::SetBarCount(CGUIControl* bar, int count)
{
    if (!bar || !bar->GetSkin())
        return;
    // The count has to be set before SizeFromSkin, because the bar's size follows from the number
    // of components.
    bar->GetSkin()->SetComponentCount(count);
    bar->SizeFromSkin();
    bar->MarkMatrixDirty();
}

void CGUIProgressBar::RefreshLook()
{
    // This comes before the anchors are taken, because SizeFromSkin can change the height that
    // m_anchorY is computed from.
    if (m_drawNothingWhenZero) {
        for (CGUIControl* bar : {m_bar0, m_bar1}) {
            if (bar && bar->GetSkin()) {
                bar->GetSkin()->SetCollapsible(true);
                bar->SizeFromSkin();
            }
        }
    }
    if (m_bar1) {
        // With both bars, the left edge and the bottom of BAR_0 are the fixed point: at position
        // 40, 10 with height 20 the anchors become 40 and 30.
        if (m_bar0) {
            m_anchorX = m_bar0->GetPosX();
            m_anchorY = m_bar0->GetPosY() + m_bar0->GetHeight();
        } else {
            // Without BAR_0, BAR_1 keeps the right end it was read with.
            m_anchorX = m_bar1->GetPosX() + m_bar1->GetWidth();
            m_anchorY = m_bar1->GetPosY() + m_bar1->GetHeight();
        }
    }
    // A clamped percentage is never -1, so the next SetPercent runs in full.
    m_percent = -1;
    CGUIControl::RefreshLook();
}

void CGUIProgressBar::SetPercent(int p)
{
    p = p < 0 ? 0 : p > 100 ? 100 : p;
    if (p == m_percent)
        return;
    m_percent = p;
    // BAR_1 is emptied and BAR_0 gets its share rounded down: 25 percent of a maximum of 10 gives
    // 2 components.
    SetBarCount(m_bar1, 0);
    SetBarCount(m_bar0, int(int64_t(p) * m_maxSize0 / 100));   // a large size read from a file must not overflow
    // BAR_1 alone shows what is missing to 100. With zero at 100, a p of 30 and a maximum of 20
    // give 70 * 20 / 100 = 14 components. The caption is left as it is on this path.
    if (m_bar1 && !m_bar0) {
        SetRangeValue(0, 100, 100, p);
        return;
    }
    if (m_text && !GetCaption().GetKey().IsEmpty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%d %%", p);
        olk::CLocString caption(text);
        caption.SetTextFromKey();
        SetCaption(caption, false);
    }
}

void CGUIProgressBar::SetRangeValue(int min, int max, int zero, int value)
{
    // 64-bit products: a large range times the bar size must not overflow.
    if (value < zero) {
        SetBarCount(m_bar0, 0);
        const int64_t range = int64_t(zero) - min;
        // With zero 0, min -100 and a maximum of 20, a value of -25 gives 25 * 20 / 100 = 5. The
        // test keeps an empty range from dividing by zero.
        const int count = range != 0 ? int((int64_t(zero) - value) * m_maxSize1 / range) : 0;
        SetBarCount(m_bar1, count);
        // Moving the left edge by the added width keeps the right end in place: anchor 100, middle
        // width 4 and count 5 give position 80.
        if (m_bar1 && m_bar1->GetSkin() && m_bar1->GetSkin()->GetOrientation() == 1)
            m_bar1->SetPosX(m_anchorX - m_bar1->GetSkin()->GetMiddleWidth() * count);
    } else {
        SetBarCount(m_bar1, 0);
        const int64_t range = int64_t(max) - zero;
        const int count = range != 0 ? int((int64_t(value) - zero) * m_maxSize0 / range) : 0;
        SetBarCount(m_bar0, count);
        // Position counts from the top, so a bar growing upward has to move up as well: anchor 60,
        // middle height 4 and count 5 give position 40.
        if (m_bar0 && m_bar0->GetSkin() && m_bar0->GetSkin()->GetOrientation() == 0)
            m_bar0->SetPosY(m_anchorY - m_bar0->GetSkin()->GetMiddleHeight() * count);
    }
}

void CGUIProgressBar::SetTwoSidedValue(int min, int max, int zero, int value)
{
    // Clamping needs ordered limits, so with min above max the value is passed on as it came.
    if (min <= max)
        value = value < min ? min : value > max ? max : value;
    SetRangeValue(min, max, zero, value);
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIProgressBar::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(ProgressTable());
    switch (loader.ReadKeyword()) {
    case PB_MAX_SIZE_0:
        m_maxSize0 = loader.ReadInt();
        return 1;
    case PB_MAX_SIZE_1:
        m_maxSize1 = loader.ReadInt();
        return 1;
    case PB_DRAW_NOTHING_WHEN_ZERO:
        m_drawNothingWhenZero = true;
        return 1;
    default:
        return 0;
    }
}

int CGUIProgressBar::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(BarTable());
    const int keyword = loader.ReadKeyword();
    if (keyword != BAR_0 && keyword != BAR_1)
        return 0;
    // A reference to the member, so that the replacement below serves both bars.
    CGUIControl*& slot = keyword == BAR_0 ? m_bar0 : m_bar1;
    CGUIControl* bar = GUIBarBlocks::ReadBar(*this, loader);
    // A failed read returns before the slot is touched, so a bar from an earlier block stays.
    if (!bar)
        return -1;
    // A second block for the same bar replaces the first, which must leave the child list before
    // it is deleted.
    if (slot) {
        RemoveChild(slot);
        delete slot;
    }
    slot = bar;
    AddChild(bar, true);
    return 1;
}

void CGUIProgressBar::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_PROGRESS);
}

void CGUIProgressBar::WriteProperties(MDSOutStream& stream)
{
    // The ids start at 1 in each table of this file, so the table must be set before a keyword is
    // written.
    stream.SetKeywordTable(ProgressTable());
    stream.WriteKeyword(PB_MAX_SIZE_0);
    stream.WriteInt(m_maxSize0);
    stream.NewLine();
    stream.WriteKeyword(PB_MAX_SIZE_1);
    stream.WriteInt(m_maxSize1);
    // The keyword carries no value: its presence means true, so it is left out when the flag is
    // false.
    if (m_drawNothingWhenZero) {
        stream.NewLine();
        stream.WriteKeyword(PB_DRAW_NOTHING_WHEN_ZERO);
    }
    stream.NewLine();
    CGUIControl::WriteProperties(stream);
}

// The bar must not be null; WriteChildren checks that before calling.
void CGUIProgressBar::WriteBar(MDSOutStream& stream, int keyword, CGUIControl* bar)
{
    stream.SetKeywordTable(BarTable());
    stream.WriteKeyword(keyword);
    GUIBarBlocks::WriteBarBody(stream, *bar);
}

void CGUIProgressBar::WriteChildren(MDSOutStream& stream)
{
    if (m_bar0)
        WriteBar(stream, BAR_0, m_bar0);
    if (m_bar0 && m_bar1)
        stream.NewLine();
    if (m_bar1)
        WriteBar(stream, BAR_1, m_bar1);
}

void CGUIProgressBar::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    report.Merge(parts);
    // The base has already counted its own part, so just the difference in size is added here.
    report.Add(static_cast<uint32_t>(sizeof(CGUIProgressBar) - sizeof(CGUIControl)), "GUIProgressBar");
    for (CGUIControl* bar : {m_bar0, m_bar1})
        if (bar)
            bar->MemoryReport(report);
}

CGUIControl* CGUIProgressBar::Clone()
{
    return new CGUIProgressBar(*this);
}
