/*
 * Remembers where the placeholder face stands in the frame and puts attached faces at that spot.
 * The place is read when the frame is shown, so a face attached before that lands at 0, 0.
 */
#include "game/equipgui/CSoldierPanel.h"

#include <cstring>

CSoldierPanel::CSoldierPanel(CGUIWnd* parent) : CGUIControl(parent) {}

// The stored face place is not copied; it starts at 0, 0 until the copy reads its own placeholder.
CSoldierPanel::CSoldierPanel(const CSoldierPanel& source) : CGUIControl(source) {}

CSoldierPanel::~CSoldierPanel() = default;

const char* CSoldierPanel::GetClassName() const
{
    return "CSoldierPanel";
}

bool CSoldierPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CSoldierPanel") == 0;
}

bool CSoldierPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CSoldierPanel::Clone()
{
    return new CSoldierPanel(*this);
}

bool CSoldierPanel::OnShow()
{
    ReadFacePlace();
    return CGUIControl::OnShow();
}

void CSoldierPanel::ReadFacePlace()
{
    if (CGUIWnd* face = GetFaceControl(this)) {
        m_faceX = face->GetPosX();
        m_faceY = face->GetPosY();
    }
}

void CSoldierPanel::AttachFace(CGUIControl* face)
{
    if (!face)
        return;
    // The face keeps the style it moves and is dragged with (CXichtPanel::SetFaceStyle).
    face->SetMoveEnabled(true, 0);
    face->SetDragEnabled(true);
    // The face becomes a child before it is positioned, as the stored coordinates were read from a
    // child of a frame.
    AddChild(face, false);
    face->SetPosX(m_faceX);
    face->SetPosY(m_faceY);
}

CGUIWnd* CSoldierPanel::GetFaceControl(CGUIWnd* panel)
{
    return panel ? AsWnd(panel->FindDirectChild("ControlFace")) : nullptr;
}
