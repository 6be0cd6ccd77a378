#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/GUIPropertyLevel.h"

#include <cstdint>

class CGUISBButton;
class CGUISlider;

// Writes the block keyword of the GUI child table that has this name.
void WriteGUIChildKeyword(MDSOutStream& stream, const char* name);

// A scroll position between 0 and 1 shown by five parts: a draggable slider, two scroll buttons
// that step by the line step and two page buttons, filling the track on either side of the slider,
// that step by the page step. The owner gives the slider's length (visible / total), the steps and
// the position, and listens for event 3, sent after every change made through a part. The parts are
// ordinary children found by their fixed names; operations that place them assume all five exist
// (after OnRefreshParts or a complete definition). Lengths are pixels along the bar's axis:
// x and width for orientation 0, y and height for orientation 1. Main thread only.
class CGUIScrollBar : public CGUIControl
{
public:
    enum Orientation { HORIZONTAL = 0, VERTICAL = 1 };

    explicit CGUIScrollBar(CGUIWnd* parent);
    CGUIScrollBar(const CGUIScrollBar& source);
    ~CGUIScrollBar() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    float GetPosition() const { return m_position; }
    void SetPosition(float position);   // clamped to [0, 1]; places the slider
    void SetDragAnchor(float position) { m_anchor = position; }
    float GetDragAnchor() const { return m_anchor; }
    void SetPositionRaw(float position) { m_position = position; }
    float GetPositionRaw() const { return m_position; }
    // The slider's share of the track; a skinned slider snaps to the lengths its skin can take.
    void SetSliderLength(float fraction);
    void SetLineStep(float step) { m_lineStep = step; }
    float GetLineStep() const { return m_lineStep; }
    void SetPageStep(float step) { m_pageStep = step; }
    float GetPageStep() const { return m_pageStep; }
    void SetOrientation(int orientation) { m_orientation = orientation; }
    int GetOrientation() const { return m_orientation; }
    int GetScrollAreaLength() const { return m_areaLength; }
    int GetSliderOffset() const { return m_sliderOffset; }
    int GetSliderLength() const { return m_sliderLength; }
    void SetNoScroll(bool on) { m_noScroll = on; }
    bool GetNoScroll() const { return m_noScroll; }
    void Layout();

    CGUISlider* GetSlider() const { return m_slider; }
    CGUISBButton* GetScrollButton0() const { return m_scrollButton0; }
    CGUISBButton* GetScrollButton1() const { return m_scrollButton1; }
    CGUISBButton* GetPageButton0() const { return m_pageButton0; }
    CGUISBButton* GetPageButton1() const { return m_pageButton1; }

    // Scroll-bar level of the property table.
    GUI_PROPERTY_LEVEL_DECLARATIONS

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void RefreshLook() override;
    void OnRefreshParts() override;
    int ReadChild(Loader& loader) override;       // a part block: 1, -1 when it fails, 0 for others
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void WriteChildren(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    CGUIControl* Clone() override;

    // Operations added by the scroll bar, in slot order.
    virtual void BuildBindings();
    virtual void FreeBindings();
    virtual void SetScrollAreaLength(int length) { m_areaLength = length; }
    virtual void OnSliderMoved(CGUIHierarchyObject* sender);
    virtual void OnPageBack(CGUIHierarchyObject* sender);
    virtual void OnPageForward(CGUIHierarchyObject* sender);
    virtual void OnLineBack(CGUIHierarchyObject* sender);
    virtual void OnLineForward(CGUIHierarchyObject* sender);
    virtual void OnPartReleased(CGUIHierarchyObject* sender);

protected:
    enum Part { PART_SLIDER, PART_SCROLL_BUTTON0, PART_SCROLL_BUTTON1, PART_PAGE_BUTTON0, PART_PAGE_BUTTON1, PART_COUNT };
    static const char* PartName(int part);
    // Sums of lengths from definition files are made in 64 bits and saturated into an int.
    static int Saturate(int64_t value);
    // A new part of that kind, named, not yet added (the slider without drag).
    CGUIControl* MakePart(int part);
    CGUIControl* GetPart(int part) const;
    void SetPart(int part, CGUIControl* control);
    void FindParts();
    void StepBy(float delta);   // a part's step: position, anchor and event 3
    // Along and across helpers of the orientation.
    static int Along(const CGUIDrawable* part, int orientation);
    static int AlongSize(const CGUIDrawable* part, int orientation);
    static void SetAlong(CGUIDrawable* part, int orientation, int value);
    static void SetAlongSize(CGUIDrawable* part, int orientation, int value);
    // Resizes the bar and lets its parts follow; false when nothing was resized.
    bool ResizeWithParts(int dx, int dy, int& dw, int& dh, bool restart);

    std::vector<GUIPropertyEntry*> m_properties;   // owned
    CGUICmdBindingTable m_bindings;                 // owned
    int m_orientation = HORIZONTAL;
    float m_position = 0.0f;
    float m_anchor = 0.0f;
    float m_lineStep = 0.05f;
    float m_pageStep = 0.1f;
    int m_areaLength = 0;
    int m_sliderOffset = 0;
    int m_sliderLength = 0;
    bool m_noScroll = false;
    CGUISlider* m_slider = nullptr;           // children: found, not owned
    CGUISBButton* m_scrollButton0 = nullptr;
    CGUISBButton* m_scrollButton1 = nullptr;
    CGUISBButton* m_pageButton0 = nullptr;
    CGUISBButton* m_pageButton1 = nullptr;
};
