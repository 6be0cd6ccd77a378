#pragma once

#include "libvorrel/gui/controls/CGUIScrollBar.h"

// A scroll bar that selects an integer value between a minimum and a maximum: the slider is a thumb
// of fixed width, the page buttons move the value to the pointer, the scroll buttons and keys step it,
// and ticks are drawn every frequency values. The user can choose only values between the minimal
// and maximal track values. Changes made with the mouse are reported to the parent as event 3; keys
// and setters send nothing. A frequency below 1 draws as 1 and a scale whose maximum is not above its
// minimum maps values as if it spanned 1. Main thread only.
class CGUITrackBar : public CGUIScrollBar
{
public:
    explicit CGUITrackBar(CGUIWnd* parent);
    CGUITrackBar(const CGUITrackBar& source);
    ~CGUITrackBar() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void SetValue(int value);   // clamped to the track values; no event
    int GetValue() const { return m_value; }
    void SetMinimum(int minimum);
    void SetMaximum(int maximum);
    void SetMinTrack(float value);
    void SetMaxTrack(float value);
    void SetStep(int step);
    void SetSliderWidth(int width);
    void SetScrollButtons(bool on);
    void SetInversion(bool on);
    void SetVisibleTicks(bool on);
    void SetFrequency(int frequency);
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    float GetMinTrack() const { return m_minTrack; }
    float GetMaxTrack() const { return m_maxTrack; }
    int GetStep() const { return m_step; }
    int GetSliderWidth() const { return m_sliderLength; }
    bool GetScrollButtons() const { return m_scrollButtons; }
    bool GetInversion() const { return m_inversion; }
    bool GetVisibleTicks() const { return m_visibleTicks; }
    int GetFrequency() const { return m_frequency; }
    void LayoutTrack();

    GUI_PROPERTY_LEVEL_DECLARATIONS

    void RefreshLook() override;
    int Activate(bool notify) override;
    int Deactivate(bool notify) override;
    int OnKeyDown(int key, int repeat, int flags) override;
    void DrawDummy() override;
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    CGUIControl* Clone() override;

    void OnSliderMoved(CGUIHierarchyObject* sender) override;
    void OnPageBack(CGUIHierarchyObject* sender) override;
    void OnPageForward(CGUIHierarchyObject* sender) override;
    void OnLineBack(CGUIHierarchyObject* sender) override;
    void OnLineForward(CGUIHierarchyObject* sender) override;

private:
    double Range() const;             // maximum - minimum, at least 1
    int OffsetOfValue() const;        // the thumb's place in the track for the value
    bool ValueAtPointer(int& value) const;
    void FromPointer();               // the page buttons and the slider: value under the pointer, event 3
    void ForEachPart(void (*action)(CGUIControl&));

    std::vector<GUIPropertyEntry*> m_properties;   // owned
    bool m_inversion = false;
    bool m_visibleTicks = true;
    bool m_scrollButtons = true;
    int m_frequency = 10;
    float m_minTrack = 0.0f;
    float m_maxTrack = 100.0f;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    int m_step = 1;
};
