#include "game/equipgui/CSquadPanel.h"

#include "game/tactgui/CHandPanel.h"
#include "libvorrel/core/Loader.h"

#include <cstring>
#include <string>

namespace {

enum PanelKeyword { PK_HAND_PANEL = 1, PK_XICHT_PANEL = 2 };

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
    case PK_XICHT_PANEL: return new CGUIControl(parent);
    default: return nullptr;
    }
}

int CSquadPanel::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(PanelTable());
    const int keyword = loader.ReadKeyword();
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
    BuildBindings();
    return result;
}

void CSquadPanel::BuildBindings()
{
    for (int slot = 0; slot < SLOTS; ++slot) {
        const std::string name = "PanelSoldier" + std::to_string(slot + 1);
        CGUIWnd* panel = AsWnd(FindChild(name.c_str()));
        m_panels[size_t(slot)] = panel;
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

void CSquadPanel::Refresh()
{
    for (int slot = 0; slot < SLOTS; ++slot)
        if (m_selected[size_t(slot)])
            MarkSelected(slot);
        else
            MarkUnselected(slot);
}

void CSquadPanel::SetNameColour(int slot, int red, int green, int blue)
{
    CGUIWnd* panel = GetSoldierPanel(slot);
    if (CGUIWnd* name = panel ? AsWnd(panel->FindChild("LabelName")) : nullptr)
        name->SetTextColorAll(red, green, blue);
}

void CSquadPanel::MarkSelected(int slot)
{
    if (slot < 0 || slot >= SLOTS)
        return;
    m_selected[size_t(slot)] = true;
    if (CGUIWnd* panel = m_panels[size_t(slot)])
        panel->SetSelectedState(true);
}

void CSquadPanel::MarkUnselected(int slot)
{
    if (slot < 0 || slot >= SLOTS)
        return;
    m_selected[size_t(slot)] = false;
    if (CGUIWnd* panel = m_panels[size_t(slot)])
        panel->SetSelectedState(false);
}

bool CSquadPanel::IsMarkedSelected(int slot) const
{
    return slot >= 0 && slot < SLOTS && m_selected[size_t(slot)];
}
