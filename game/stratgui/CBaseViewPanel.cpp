#include "game/stratgui/CBaseViewPanel.h"

#include <cstring>

CBaseViewPanel::CBaseViewPanel(CGUIWnd* parent) : CGUIControl(parent) {}

CBaseViewPanel::CBaseViewPanel(const CBaseViewPanel& source) : CGUIControl(source), m_globe(source.m_globe) {}

CBaseViewPanel::~CBaseViewPanel() = default;

const char* CBaseViewPanel::GetClassName() const
{
    return "CBaseViewPanel";
}

bool CBaseViewPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CBaseViewPanel") == 0;
}

bool CBaseViewPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CBaseViewPanel::Clone()
{
    return new CBaseViewPanel(*this);
}
