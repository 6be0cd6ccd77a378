#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"

#include <vector>

// A skinned bar showing a percentage, or a value on either side of a zero point: "BAR_0" grows up
// from a fixed bottom (or to the right) with values at or above zero, "BAR_1" grows to the left from
// a fixed right end with values below it. A bar's length is the component count of its skin's middle
// piece. With a caption text the percentage is written into the caption. The bars are children read
// with the definition, owned by the tree. Main thread only.
class CGUIProgressBar : public CGUIControl
{
public:
    explicit CGUIProgressBar(CGUIWnd* parent);
    // The bars of the copy are its own children of the same names.
    CGUIProgressBar(const CGUIProgressBar& source);
    ~CGUIProgressBar() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Own level of the property table, asked before the control's.
    GUI_PROPERTY_LEVEL_DECLARATIONS

    // Makes the skins collapsible when asked, fixes the anchors and forgets the last percentage.
    void RefreshLook() override;
    int ReadChild(Loader& loader) override;      // BAR_0, BAR_1
    int ReadProperty(Loader& loader) override;   // MAX_SIZE_0, MAX_SIZE_1, DRAW_NOTHING_WHEN_ZERO
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void WriteChildren(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    // p is clamped to 0..100; the same value twice changes nothing the second time.
    void SetPercent(int p);
    // BAR_1 shows values below zero (full at min), BAR_0 values from zero (full at max). A side whose
    // range is empty (zero = min, or max = zero) gets count 0.
    void SetRangeValue(int min, int max, int zero, int value);
    // The same with the value held inside min..max first, so that a value outside the range fills
    // its side completely and never draws past the bar's size.
    void SetTwoSidedValue(int min, int max, int zero, int value);

    int GetPercent() const { return m_percent; }   // -1 until SetPercent after the last RefreshLook
    int GetMaxSize0() const { return m_maxSize0; }
    int GetMaxSize1() const { return m_maxSize1; }
    void SetMaxSizes(int maxSize0, int maxSize1) { m_maxSize0 = maxSize0, m_maxSize1 = maxSize1; }
    bool GetDrawNothingWhenZero() const { return m_drawNothingWhenZero; }
    int GetAnchorX() const { return m_anchorX; }
    int GetAnchorY() const { return m_anchorY; }
    CGUIControl* GetBar0() const { return m_bar0; }
    CGUIControl* GetBar1() const { return m_bar1; }

private:
    static void SetBarCount(CGUIControl* bar, int count);
    void WriteBar(MDSOutStream& stream, int keyword, CGUIControl* bar);

    std::vector<GUIPropertyEntry*> m_ownProperties;   // owned; deleted by ClearPropertyTable
    bool m_drawNothingWhenZero = false;
    int m_maxSize0 = 0;
    int m_maxSize1 = 0;
    int m_anchorX = 0;
    int m_anchorY = 0;
    int m_percent = -1;
    CGUIControl* m_bar0 = nullptr;   // not owned: a child
    CGUIControl* m_bar1 = nullptr;   // not owned: a child
};
