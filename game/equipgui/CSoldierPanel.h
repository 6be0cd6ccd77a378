#pragma once

// The frame that holds a soldier's face in the equipment window: the control that the
// "SOLDIER_PANEL" definition blocks make. It puts a face at the place of its placeholder child
// "ControlFace", read each time the frame is shown. Owned by its parent; the faces moved into it
// become its children. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

class CSoldierPanel : public CGUIControl
{
public:
    explicit CSoldierPanel(CGUIWnd* parent);
    CSoldierPanel(const CSoldierPanel& source);
    ~CSoldierPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    bool OnShow() override;

    // Reads the place of the direct child "ControlFace" (kept when there is none).
    void ReadFacePlace();
    // The face moves with the mouse when dragged, becomes a child and sits at the face's place.
    void AttachFace(CGUIControl* face);
    // The direct child "ControlFace" of any panel; null when none.
    static CGUIWnd* GetFaceControl(CGUIWnd* panel);
    int GetFaceX() const { return m_faceX; }
    int GetFaceY() const { return m_faceY; }

private:
    int m_faceX = 0;
    int m_faceY = 0;
};
