/*
 * Divides a length among child bars according to percentage shares. SetValues and SplitEvenly
 * compute the shares and raise m_layoutDirty when one has moved noticeably; Layout works only
 * while that flag is set, and clears it. Each segment record pairs a share with a pointer to a bar
 * owned by the control tree, and the order of the records is the order along the bar. Reading a
 * definition creates the records, and RefreshLook then gives them equal shares.
 */
#include "libvorrel/gui/controls/CGUIStackedBar.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/controls/GUIBarBlocks.h"

#include <cmath>
#include <cstring>

namespace {

enum StackedKeyword { SB_DRAW_NOTHING_WHEN_ZERO = 1 };
enum { SB_BAR = 1 };

// The id of STACKEDBAR among the child keywords of a CONTROLS section.
constexpr int CHILD_STACKEDBAR = 16;

// A share counts as changed when it moves by more than this many percent.
constexpr float SHARE_EPSILON = 0.01f;

KeywordTable& StackedTable()
{
    static KeywordTable table = {{SB_DRAW_NOTHING_WHEN_ZERO, "DRAW_NOTHING_WHEN_ZERO"}};
    return table;
}

KeywordTable& SegmentTable()
{
    static KeywordTable table = {{SB_BAR, "BAR"}};
    return table;
}

}

CGUIStackedBar::CGUIStackedBar(CGUIWnd* parent) : CGUIControl(parent) {}

CGUIStackedBar::CGUIStackedBar(const CGUIStackedBar& source)
    : CGUIControl(source), m_drawNothingWhenZero(source.m_drawNothingWhenZero), m_layoutDirty(source.m_layoutDirty)
{
    // The records must point at this object's own children, not the source's, so each bar is
    // looked up by name among the children the base copy has made. A bar that is not found leaves
    // a null pointer with its share kept, and the loops over segments skip it.
    for (const Segment& segment : source.m_segments) {
        Segment copy;
        if (segment.bar)
            copy.bar = AsControl(FindDirectChild(segment.bar->GetNameText()));
        copy.share = segment.share;
        m_segments.push_back(copy);
    }
}

CGUIStackedBar::~CGUIStackedBar() = default;

const char* CGUIStackedBar::GetClassName() const
{
    return "CGUIStackedBar";
}

bool CGUIStackedBar::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIStackedBar") == 0;
}

bool CGUIStackedBar::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Shares and layout ---------------------------------------------------------------------------

void CGUIStackedBar::RefreshLook()
{
    if (m_drawNothingWhenZero) {
        for (const Segment& segment : m_segments) {
            if (segment.bar && segment.bar->GetSkin()) {
                // Collapsing is set before SizeFromSkin, so that the size is worked out under the
                // new rule. The flag is only ever switched on here, never off.
                segment.bar->GetSkin()->SetCollapsible(true);
                segment.bar->SizeFromSkin();
            }
        }
    }
    CGUIControl::RefreshLook();
    // Comes last and overwrites the shares, so values given through SetValues must be set again
    // after a refresh.
    SplitEvenly();
}

void CGUIStackedBar::SplitEvenly()
{
    if (m_segments.empty())
        return;
    m_layoutDirty = false;
    // The empty case has returned above, so the division is defined. Four segments get 25 each; a
    // single one gets 100.
    const float share = 100.0f / static_cast<float>(m_segments.size());
    for (Segment& segment : m_segments) {
        // Freshly read segments have share 0, so the first split marks the layout dirty. The new
        // share is stored even when the difference is too small to trigger a layout.
        if (std::fabs(segment.share - share) > SHARE_EPSILON)
            m_layoutDirty = true;
        segment.share = share;
    }
    if (m_layoutDirty)
        Layout();
}

void CGUIStackedBar::SetValues(float total, const float* values, int count)
{
    if (count > GetSegmentCount())
        count = GetSegmentCount();
    // A null array is accepted when the total is 0, because the values are then not read. With a
    // count of 0 the shares stay as they were.
    if (count < 0 || (!values && total != 0.0f))
        count = 0;
    m_layoutDirty = false;
    for (int i = 0; i < count; ++i) {
        Segment& segment = m_segments[static_cast<size_t>(i)];
        // A value of 50 in a total of 200 gives 25 percent. A total of 0 skips the division and
        // yields 0.
        const float share = total != 0.0f ? values[i] / total * 100.0f : 0.0f;
        // With a total of 0 the share must become exactly 0, so even a remainder smaller than the
        // tolerance counts as a change.
        if (total != 0.0f ? std::fabs(segment.share - share) > SHARE_EPSILON : segment.share != 0.0f)
            m_layoutDirty = true;
        // Segments at or beyond count are not visited and keep their previous share.
        segment.share = share;
    }
    if (m_layoutDirty)
        Layout();
}

void CGUIStackedBar::Layout()
{
    // Calling this without a changed share does nothing, since the flag is raised only by the two
    // methods that set shares.
    if (!m_layoutDirty || m_segments.empty())
        return;
    // The first segment's skin decides the direction for the whole row; if it has no bar or no
    // skin, the width is used.
    const CGUIControl* first = m_segments.front().bar;
    // Top-down bars take the height as their length and keep their places.
    const bool topDown = first && first->GetSkin() && first->GetSkin()->GetOrientation() == 0;
    const double length = topDown ? m_height : m_width;
    // The running position stays fractional and is cut to whole pixels only when used, so rounding
    // losses do not pile up. Width 10 with shares 25, 25 and 50 gives ends 2.5, 5 and 10, hence
    // counts 2, 3 and 5, which add up to 10.
    double pos = 0.0;
    for (Segment& segment : m_segments) {
        if (!segment.bar)
            continue;
        double end = pos + segment.share * 0.01 * length;
        if (!(end <= length))   // also a share that is not a number
            end = length;
        if (end < pos)
            end = pos;          // a negative value takes no room
        if (!topDown)
            segment.bar->SetPosX(static_cast<int>(pos));
        if (segment.bar->GetSkin()) {
            // The count is the difference of the two truncated ends, not the truncated difference,
            // so neighbouring bars meet without a gap or overlap.
            segment.bar->GetSkin()->SetComponentCount(static_cast<int>(end) - static_cast<int>(pos));
            segment.bar->SizeFromSkin();
            segment.bar->MarkMatrixDirty();
        }
        pos = end;
    }
    m_layoutDirty = false;
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIStackedBar::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(StackedTable());
    if (loader.ReadKeyword() != SB_DRAW_NOTHING_WHEN_ZERO)
        return 0;
    m_drawNothingWhenZero = true;
    return 1;
}

int CGUIStackedBar::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(SegmentTable());
    if (loader.ReadKeyword() != SB_BAR)
        return 0;
    CGUIControl* bar = GUIBarBlocks::ReadBar(*this, loader);
    if (!bar)
        return -1;
    // The tree takes the bar before the record points at it. Records are appended in reading
    // order, and the share stays 0 until it is first computed. After a failed read nothing has
    // been added.
    AddChild(bar, true);
    m_segments.push_back(Segment{bar, 0.0f});
    return 1;
}

void CGUIStackedBar::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_STACKEDBAR);
}

void CGUIStackedBar::WriteProperties(MDSOutStream& stream)
{
    if (m_drawNothingWhenZero) {
        stream.SetKeywordTable(StackedTable());
        stream.WriteKeyword(SB_DRAW_NOTHING_WHEN_ZERO);
    }
    stream.NewLine();
    CGUIControl::WriteProperties(stream);
}

void CGUIStackedBar::WriteChildren(MDSOutStream& stream)
{
    bool first = true;
    // Walks the records rather than the child list, so BAR blocks come out in segment order and
    // reading them back restores the same sequence.
    for (const Segment& segment : m_segments) {
        if (!segment.bar)
            continue;
        if (!first)
            stream.NewLine();
        first = false;
        stream.SetKeywordTable(SegmentTable());
        stream.WriteKeyword(SB_BAR);
        GUIBarBlocks::WriteBarBody(stream, *segment.bar);
    }
}

void CGUIStackedBar::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    report.Merge(parts);
    // Counts this class's bytes beyond the base plus the segment records in use; the vector's
    // spare capacity is left out.
    report.Add(static_cast<uint32_t>(sizeof(CGUIStackedBar) - sizeof(CGUIControl) +
                                     m_segments.size() * sizeof(Segment)),
               "GUIProgressBar");
    for (const Segment& segment : m_segments)
        if (segment.bar)
            segment.bar->MemoryReport(report);
}

CGUIControl* CGUIStackedBar::Clone()
{
    return new CGUIStackedBar(*this);
}
