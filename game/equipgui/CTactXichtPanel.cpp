/*
 * Fits the face panel to the tactical screens: the animated head is switched on at construction,
 * SetSoldier builds the head for a soldier, and ShowName then writes his nickname below it.
 */
#include "game/equipgui/CTactXichtPanel.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"

#include <cstring>

CTactXichtPanel::CTactXichtPanel(CGUIWnd* parent) : CXichtPanel(parent)
{
    m_headAnimationFlag = true;
}

const char* CTactXichtPanel::GetClassName() const
{
    return "CTactXichtPanel";
}

bool CTactXichtPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTactXichtPanel") == 0;
}

bool CTactXichtPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CXichtPanel") == 0) || CXichtPanel::IsDerivedFrom(name);
}

CGUIControl* CTactXichtPanel::Clone()
{
    return new CTactXichtPanel(*this);
}

// The tag becomes -1 for no soldier. The name label is not touched here, so ShowName has to follow
// a change of soldier.
void CTactXichtPanel::SetSoldier(CStratUnit* soldier)
{
    SetUnit(soldier);
    BuildHeadView();
    SetTag(soldier ? soldier->id : -1);
}

void CTactXichtPanel::ShowName()
{
    const CStratUnit* soldier = GetUnit();
    const CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
    // Without a character the label keeps its last text.
    CGUIWnd* label = character ? AsWnd(FindChild("LabelName")) : nullptr;
    if (!label)
        return;
    label->SetCaption(soldier->nick, false);
}
