#include "game/equipgui/CXichtPanel.h"

#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"

#include <cstring>

CXichtPanel::CXichtPanel(CGUIWnd* parent) : CGUIControl(parent) {}

CXichtPanel::CXichtPanel(const CXichtPanel& source)
    : CGUIControl(source), m_unit(source.m_unit), m_mode(source.m_mode), m_look(source.m_look), m_level(source.m_level)
{
}

CXichtPanel::~CXichtPanel() = default;

const char* CXichtPanel::GetClassName() const
{
    return "CXichtPanel";
}

bool CXichtPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CXichtPanel") == 0;
}

bool CXichtPanel::IsDerivedFrom(const char* name) const
{
    // A control of the toolkit's trees: clones of the item templates that hold it copy it too.
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CXichtPanel::Clone()
{
    return new CXichtPanel(*this);
}

void CXichtPanel::SetUnit(int mode, const CStratUnit* unit, int look)
{
    m_mode = mode;
    m_look = look;
    m_unit = unit;
    m_level = unit && unit->GetCharacter() ? unit->GetCharacter()->currentLevel : 0;
    olk::CLocString caption;
    if (unit)
        caption = unit->name;
    SetCaption(caption, false);
}

void CXichtPanel::ReleaseView()
{
    m_unit = nullptr;
    m_level = 0;
}
