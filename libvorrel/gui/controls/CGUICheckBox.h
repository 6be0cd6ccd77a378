#pragma once

#include "libvorrel/gui/controls/CGUIButton.h"

// A button with a checked state that each click toggles. It tells its parent of the press (7), the
// click (8, after the toggle), and of being checked (10) or unchecked (11) when asked to notify; the
// held pointer leaving it sends the button's 6. Without a skin it draws a sunken box with a tick, or
// with a diamond when a radio group marks it. Main thread only.
class CGUICheckBox : public CGUIButton
{
public:
    enum CheckBoxEvent { CE_PRESSED = 7, CE_CLICKED = 8, CE_CHECKED = 10, CE_UNCHECKED = 11 };

    explicit CGUICheckBox(CGUIWnd* parent);
    CGUICheckBox(const CGUICheckBox& source);
    ~CGUICheckBox() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // The object as a check box when its class is one, else null.
    static CGUICheckBox* AsCheckBox(CGUIHierarchyObject* object);

    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void RefreshState() override;
    void DrawDummy() override;
    int ReadProperty(Loader& loader) override;   // CHECKED, SOUND_CLICK, SOUND_PRESS
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;
    // Sets pressed and plays the press sound; a check box has no auto-repeat.
    void Press() override;
    void Release() override;

    // Operations added by the check box, in slot order. Each does nothing when the box already is in
    // that state.
    virtual void Check(bool notify);
    virtual void Uncheck(bool notify);

    void SetChecked(bool checked, bool notify);
    bool IsChecked() const { return m_checked; }
    void SetRadioMark(bool on);   // the mark is redrawn when it changes
    bool HasRadioMark() const { return m_radioMark; }

protected:
    bool m_checked = false;
    bool m_radioMark = false;
};
