#include "game/equipgui/CTactInventoryPanel.h"

#include "game/items/CInventory.h"
#include "game/units/combat/CTactEquipment.h"
#include "libvorrel/scene/game/CSceneObject.h"

#include <cstring>

CTactInventoryPanel::CTactInventoryPanel(CGUIWnd* parent) : CInventoryPanel(parent)
{
    // The panel's own scene is never drawn: the mission's takes its place on every entry.
    sceneObject.DestroyScene();
    SetAnimateModel(false);
}

CTactInventoryPanel::~CTactInventoryPanel()
{
    // The mission's scene outlives the panel.
    sceneObject.ExchangeScene(nullptr);
}

const char* CTactInventoryPanel::GetClassName() const
{
    return "CTactInventoryPanel";
}

bool CTactInventoryPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTactInventoryPanel") == 0;
}

bool CTactInventoryPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CInventoryPanel") == 0) || CInventoryPanel::IsDerivedFrom(name);
}

void CTactInventoryPanel::AttachScene(CSceneObject* mission)
{
    // The scene held before is the mission's too (or none): it is not the panel's to delete.
    sceneObject.ExchangeScene(mission ? mission->GetScene() : nullptr);
}

void CTactInventoryPanel::OnRefreshed()
{
    if (auto* state = dynamic_cast<CTactEquipment*>(m_rules))
        state->AttachUnitModels(state->GetActiveSlot());
}

void CTactInventoryPanel::OnPlace(CGUIWnd* square, CGUIWnd* dragged, bool silent, bool handsOnly)
{
    (void)handsOnly;
    CInventoryPanel::OnPlace(square, dragged, silent, true);
}

CGUIWnd* CTactInventoryPanel::PlaceItem(CItem* item, int x, int y, int kind, bool selectable)
{
    (void)selectable;
    return CInventoryPanel::PlaceItem(item, x, y, kind, kind >= SLOT_LEFT_HAND && kind <= SLOT_BACKPACK);
}

void CTactInventoryPanel::HideAllContainers()
{
    for (const char* name : {"Human", "Cyborg", "Psionic"})
        if (CGUIWnd* container = AsWnd(FindChild(name)))
            container->Hide();
}
