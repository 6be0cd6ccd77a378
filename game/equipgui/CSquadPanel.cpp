/*
 * Keeps the squad slots of the tactical screens in step with the mission's units. Custom blocks of
 * the definition become hand panels and faces, and once the definition is read the soldier panels
 * and portraits are looked up by name into arrays that the other methods index by slot. SetUnits
 * supplies the units; Refresh then fills the faces, resets every slot to unselected and hides
 * empty ones, and ShowFaces attaches the heads afterwards. MarkSelected and MarkUnselected change
 * single slots between refreshes, with m_selected as the record of what is on show.
 */
#include "game/equipgui/CSquadPanel.h"

#include "game/equipgui/CTactXichtPanel.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tactgui/CHandPanel.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/scene/rendering/SceneColorTable.h"

#include <cstring>
#include <string>

namespace {

enum PanelKeyword { PK_HAND_PANEL = 1, PK_XICHT_PANEL = 2 };

// The table is a function-local static, so it is built on the first read and stays valid after the
// call, however the loader keeps it.
KeywordTable& PanelTable()
{
    static KeywordTable table = {{PK_HAND_PANEL, "HAND_PANEL"}, {PK_XICHT_PANEL, "TACT_XICHT_PANEL"}};
    return table;
}

}   // namespace

CSquadPanel::CSquadPanel(CGUIWnd* parent) : CGUIControl(parent)
{
    // The soldier panels inside hand their custom blocks up to the squad panel.
    SetCustomChildrenByParent(true);
}

CSquadPanel::~CSquadPanel() = default;

const char* CSquadPanel::GetClassName() const
{
    return "CSquadPanel";
}

bool CSquadPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CSquadPanel") == 0;
}

bool CSquadPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CSquadPanel::CreatePanel(int keyword, CGUIWnd* parent)
{
    switch (keyword) {
    case PK_HAND_PANEL: return new CHandPanel(parent);
    case PK_XICHT_PANEL: return new CTactXichtPanel(parent);
    default: return nullptr;
    }
}

// Returns 1 when a panel was made, 0 when the keyword is none of this panel's, and -1 when the
// panel's own block failed to read. Until AddChild the new control belongs to this method, which
// is why the failure path deletes it.
int CSquadPanel::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(PanelTable());
    const int keyword = loader.ReadKeyword();
    // The parent given to the constructor must be the same window the control is later added to,
    // so the choice is made once here.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* control = CreatePanel(keyword, container);
    if (!control)
        return 0;
    if (control->ReadDefinition(loader) != 0) {
        delete control;
        return -1;
    }
    container->AddChild(control, true);
    return 1;
}

int CSquadPanel::ReadDefinition(Loader& loader)
{
    const int result = CGUIControl::ReadDefinition(loader);
    // The soldier panels are children made by the base read, so the lookup has to come after it.
    BuildBindings();
    return result;
}

void CSquadPanel::BuildBindings()
{
    for (int slot = 0; slot < SLOTS; ++slot) {
        // Names count from 1 and slots from 0: slot 0 is "PanelSoldier1", slot 6 "PanelSoldier7".
        const std::string name = "PanelSoldier" + std::to_string(slot + 1);
        CGUIWnd* panel = AsWnd(FindChild(name.c_str()));
        m_panels[size_t(slot)] = panel;
        // A missing panel or portrait leaves null in its array, and the other methods treat that
        // slot as having no such control. Both arrays only point at controls of the window tree,
        // so they must be looked up again if those controls are replaced.
        m_portraits[size_t(slot)] = panel ? AsWnd(panel->FindChild("PanelPortrait")) : nullptr;
    }
}

CGUIWnd* CSquadPanel::GetSoldierPanel(int slot) const
{
    return slot >= 0 && slot < SLOTS ? m_panels[size_t(slot)] : nullptr;
}

CGUIWnd* CSquadPanel::GetPortrait(int slot) const
{
    return slot >= 0 && slot < SLOTS ? m_portraits[size_t(slot)] : nullptr;
}

CTactXichtPanel* CSquadPanel::GetFace(int slot) const
{
    CGUIWnd* portrait = GetPortrait(slot);
    // The static_cast is valid only because of the class test before it; a portrait of another
    // class counts as no face.
    return portrait && portrait->IsClass("CTactXichtPanel") ? static_cast<CTactXichtPanel*>(portrait) : nullptr;
}

CGUIWnd* CSquadPanel::SlotControl(int slot, const char* name) const
{
    // The face's own controls, else those of its soldier panel.
    CGUIWnd* portrait = GetPortrait(slot);
    if (CGUIWnd* control = portrait ? AsWnd(portrait->FindChild(name)) : nullptr)
        return control;
    CGUIWnd* panel = GetSoldierPanel(slot);
    return panel ? AsWnd(panel->FindChild(name)) : nullptr;
}

// On false rgb is left untouched, so callers that go on regardless must set it first, as Refresh
// does with black.
bool CSquadPanel::GetSlotColour(int slot, float rgb[3])
{
    const Vector4* colour = slot >= 0 && slot < SLOTS ? SceneColorTable::GetColor(slot) : nullptr;
    if (!colour)
        return false;
    rgb[0] = colour->x, rgb[1] = colour->y, rgb[2] = colour->z;
    return true;
}

void CSquadPanel::Refresh()
{
    for (int slot = 0; slot < SLOTS; ++slot) {
        const int id = m_units ? m_units->GetSlotUnitId(slot) : -1;
        // The id is tested before GetUnit, so the -1 used without a manager and the id of an empty
        // slot both end as a null unit.
        const CTactUnit* unit = m_units && m_units->IsValidUnitId(id) ? m_units->GetUnit(id) : nullptr;
        CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
        if (CTactXichtPanel* face = GetFace(slot)) {
            // The old view is released even when the slot has no soldier now, so no face keeps
            // showing the previous one.
            face->ReleaseView();
            if (soldier) {
                face->SetSoldier(soldier);
                face->ShowName();
            }
        }
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        GetSlotColour(slot, rgb);
        if (CGUIWnd* frame = SlotControl(slot, "LabelSelection")) {
            frame->SetModelColor(rgb, false, true);
            frame->Hide();
        }
        if (CGUIWnd* planned = SlotControl(slot, "PanelPlaned"))
            planned->SetModelColor(rgb, false, true);
        // The unselected state is set directly and not through MarkUnselected, which returns early
        // for a slot already recorded as unselected and would leave the controls as they were.
        m_selected[size_t(slot)] = false;
        SetNameColour(slot, false);
        if (CGUIWnd* panel = GetSoldierPanel(slot)) {
            panel->SetSelectedState(false);
            if (soldier)
                panel->Show();
            else
                panel->Hide();
        }
    }
}

void CSquadPanel::ShowFaces()
{
    for (int slot = 0; slot < SLOTS; ++slot)
        if (CTactXichtPanel* face = GetFace(slot))
            face->AttachHead();
}

void CSquadPanel::ClearFaces()
{
    // The heads go with their soldiers' links: a kept head would still name its soldier after the
    // mission has deleted him, and the face's end would reach him. The next Refresh builds them again.
    for (int slot = 0; slot < SLOTS; ++slot)
        if (CTactXichtPanel* face = GetFace(slot))
            face->ReleaseView();
}

void CSquadPanel::SetNameColour(int slot, bool selected)
{
    CGUIWnd* name = SlotControl(slot, "LabelName");
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    if (!name || !GetSlotColour(slot, rgb))
        return;
    if (selected) {
        name->SetModelColor(rgb, false, true);
        name->SetTextColorAll(0, 0, 0);
    } else {
        const float black[3] = {0.0f, 0.0f, 0.0f};
        name->SetModelColor(black, false, true);
        // Colour parts from 0 to 1 become whole numbers up to 255, cut off and not rounded: 0.5
        // gives 127.
        name->SetTextColorAll(int(rgb[0] * 255.0f), int(rgb[1] * 255.0f), int(rgb[2] * 255.0f));
    }
}

void CSquadPanel::MarkSelected(int slot)
{
    // A slot already marked is left alone, so repeated calls cost nothing. The range test also
    // makes the direct array accesses below valid.
    if (slot < 0 || slot >= SLOTS || m_selected[size_t(slot)])
        return;
    m_selected[size_t(slot)] = true;
    if (CGUIWnd* frame = SlotControl(slot, "LabelSelection"))
        frame->Show();
    SetNameColour(slot, true);
    if (CGUIWnd* panel = m_panels[size_t(slot)])
        panel->SetSelectedState(true);
}

void CSquadPanel::MarkUnselected(int slot)
{
    if (slot < 0 || slot >= SLOTS || !m_selected[size_t(slot)])
        return;
    m_selected[size_t(slot)] = false;
    if (CGUIWnd* frame = SlotControl(slot, "LabelSelection"))
        frame->Hide();
    SetNameColour(slot, false);
    if (CGUIWnd* panel = m_panels[size_t(slot)])
        panel->SetSelectedState(false);
}

bool CSquadPanel::IsMarkedSelected(int slot) const
{
    return slot >= 0 && slot < SLOTS && m_selected[size_t(slot)];
}
