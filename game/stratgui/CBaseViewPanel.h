#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

class CGeosphere;

// The panel of the globe window that will show the selected base in 3D. For now it is the place the
// BASE_VIEW_PANEL block defines, with the globe it belongs to and the rotation the player holds on
// it with the base-camera key. Owned by its parent. Main thread only.
class CBaseViewPanel : public CGUIControl
{
public:
    explicit CBaseViewPanel(CGUIWnd* parent);
    CBaseViewPanel(const CBaseViewPanel& source);
    ~CBaseViewPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    void SetGlobe(CGeosphere* globe) { m_globe = globe; }
    CGeosphere* GetGlobe() const { return m_globe; }
    void StartRotation() { m_rotating = true; }
    void EndRotation() { m_rotating = false; }
    bool IsRotating() const { return m_rotating; }

private:
    CGeosphere* m_globe = nullptr;   // not owned
    bool m_rotating = false;
};
