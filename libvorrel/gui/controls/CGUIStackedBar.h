#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

#include <vector>

// Segment bars side by side along the width, each taking a share of the total proportional to its
// value. A segment's length is the component count of its bar's skin, whose middle piece is meant to
// be one pixel wide. The bars are children read with the definition ("BAR" blocks), owned by the
// tree; the segment records only point at them. Main thread only.
class CGUIStackedBar : public CGUIControl
{
public:
    struct Segment
    {
        CGUIControl* bar = nullptr;   // not owned: a child
        float share = 0.0f;           // percent of the total, 0..100
    };

    explicit CGUIStackedBar(CGUIWnd* parent);
    CGUIStackedBar(const CGUIStackedBar& source);
    ~CGUIStackedBar() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Makes the skins collapsible when asked, then splits evenly.
    void RefreshLook() override;
    int ReadChild(Loader& loader) override;      // BAR
    int ReadProperty(Loader& loader) override;   // DRAW_NOTHING_WHEN_ZERO
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void WriteChildren(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    // Shares from values / total; values beyond the segment count are ignored, a total of 0 gives
    // every share 0.
    void SetValues(float total, const float* values, int count);
    void SplitEvenly();
    // Positions the bars along the width and sets their counts when the shares changed.
    void Layout();

    int GetSegmentCount() const { return static_cast<int>(m_segments.size()); }
    const Segment& GetSegment(int index) const { return m_segments[static_cast<size_t>(index)]; }
    bool GetDrawNothingWhenZero() const { return m_drawNothingWhenZero; }

private:
    std::vector<Segment> m_segments;
    bool m_drawNothingWhenZero = false;
    bool m_layoutDirty = false;
};
