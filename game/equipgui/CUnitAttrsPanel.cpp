#include "game/equipgui/CUnitAttrsPanel.h"

#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"
#include "game/strat/CUnitAttribute.h"

#include <cstdio>
#include <cstring>

CUnitAttrsPanel::CUnitAttrsPanel(CGUIWnd* parent) : CGUIControl(parent) {}

CUnitAttrsPanel::CUnitAttrsPanel(const CUnitAttrsPanel& source)
    : CGUIControl(source), m_unit(source.m_unit), m_equipment(source.m_equipment)
{
}

CUnitAttrsPanel::~CUnitAttrsPanel() = default;

const char* CUnitAttrsPanel::GetClassName() const
{
    return "CUnitAttrsPanel";
}

bool CUnitAttrsPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CUnitAttrsPanel") == 0;
}

bool CUnitAttrsPanel::IsDerivedFrom(const char* name) const
{
    // A control of the toolkit's trees: clones of the item templates that hold it copy it too.
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CUnitAttrsPanel::Clone()
{
    return new CUnitAttrsPanel(*this);
}

CGUIWnd* CUnitAttrsPanel::GetRow(int attribute) const
{
    if (attribute < 0 || attribute >= ROW_COUNT)
        return nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "Attribute%d", attribute);
    return AsWnd(FindDirectChild(name));
}

void CUnitAttrsPanel::Init()
{
    SetUnit(nullptr);
}

void CUnitAttrsPanel::SetUnit(CStratUnit* unit)
{
    m_unit = unit;
    CCharacter* character = unit ? unit->GetCharacter() : nullptr;
    olk::CLocString caption;
    if (unit)
        caption = unit->name;
    SetCaption(caption, false);
    for (int attribute = 0; attribute < ROW_COUNT; ++attribute) {
        CGUIWnd* row = GetRow(attribute);
        if (!row)
            continue;
        olk::CLocString text;
        if (character) {
            CUnitAttribute& value = character->GetAttribute(attribute);
            char number[16];
            std::snprintf(number, sizeof number, "  %d", value.GetTotal(true));
            std::u16string wide = value.levelText.GetText().c_str();
            for (const char* c = number; *c; ++c)
                wide += char16_t(*c);
            text.SetText(olk::CWString(wide.c_str()));
        }
        row->SetCaption(text, false);
    }
}
