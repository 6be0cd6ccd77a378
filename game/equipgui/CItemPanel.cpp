/*
 * Switches on moving and dragging for a dummy item panel as it is built; the remaining methods
 * answer class-name queries and make copies.
 */
#include "game/equipgui/CItemPanel.h"

#include <cstring>

CItemPanel::CItemPanel(CGUIWnd* parent) : CDummyItemPanel(parent)
{
    SetMoveEnabled(true, 0);
    SetDragEnabled(true);
}

// The drag flags come with the copied control.
CItemPanel::CItemPanel(const CItemPanel& source) = default;

CItemPanel::~CItemPanel() = default;

const char* CItemPanel::GetClassName() const
{
    return "CItemPanel";
}

bool CItemPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CItemPanel") == 0;
}

bool CItemPanel::IsDerivedFrom(const char* name) const
{
    // Tests the direct base here and leaves remoter ancestors to the base's own answer.
    return (name && std::strcmp(name, "CDummyItemPanel") == 0) || CDummyItemPanel::IsDerivedFrom(name);
}

CGUIControl* CItemPanel::Clone()
{
    return new CItemPanel(*this);
}
