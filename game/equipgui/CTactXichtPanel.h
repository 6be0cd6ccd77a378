#pragma once

// A soldier's face in a soldier panel of the tactical screens: the "TACT_XICHT_PANEL" blocks of the
// squad panel make one per slot ("PanelPortrait"). It shows the soldier's head, whose mimic is
// animated, and writes his name into the "LabelName" found below it, keeping the name and look its
// definition gives it. Main thread only.

#include "game/equipgui/CXichtPanel.h"

class CTactXichtPanel : public CXichtPanel
{
public:
    explicit CTactXichtPanel(CGUIWnd* parent);
    CTactXichtPanel(const CTactXichtPanel& source) = default;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // The soldier's head in the face's own scene; the face's tag becomes his id.
    void SetSoldier(CStratUnit* soldier);
    // The soldier's nickname, untranslated, in the "LabelName" below the face; nothing without one.
    void ShowName();
};
