#pragma once

// The face panel of a soldier: the control that the "XICHT_PANEL" definition blocks make. This form
// shows the soldier's name as the panel's text and keeps his level; the panel's children (the
// level label among them) come from its definition. Lists clone it with their item templates.
// Owned by its parent. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

class CStratUnit;

class CXichtPanel : public CGUIControl
{
public:
    explicit CXichtPanel(CGUIWnd* parent);
    CXichtPanel(const CXichtPanel& source);
    ~CXichtPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // Shows the soldier (none: an empty face); the first and last arguments choose the look of the
    // full face panels and are kept.
    void SetUnit(int mode, const CStratUnit* unit, int look);
    const CStratUnit* GetUnit() const { return m_unit; }
    // Lets go of the soldier: the face shows nobody.
    virtual void ReleaseView();
    int GetShownLevel() const { return m_level; }

private:
    const CStratUnit* m_unit = nullptr;   // not owned
    int m_mode = 0;
    int m_look = 0;
    int m_level = 0;
};
