/*
 * Shows items on a mission's item sheet and turns item controls dropped on it into drops to the
 * ground. A drop goes through the host when there is one and otherwise straight to the equipment
 * state, both supplied by SetTactEquipment. The skipNextDrop flag ties showing and dropping
 * together: ShowItems passes it to the base class, and OnDropOnPanel lets it hold back a drop.
 */
#include "game/equipgui/CGroundPanel.h"

#include "game/equipgui/EquipPanelHost.h"
#include "game/items/CItem.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "game/units/combat/CTactEquipment.h"
#include "libvorrel/gui/lists/CGUIListBox.h"

#include <cstring>

CGroundPanel::CGroundPanel(CGUIWnd* parent) : CEquipPanel(parent) {}

const char* CGroundPanel::GetClassName() const
{
    return "CGroundPanel";
}

bool CGroundPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGroundPanel") == 0;
}

bool CGroundPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CEquipPanel") == 0) || CEquipPanel::IsDerivedFrom(name);
}

void CGroundPanel::SetTactEquipment(CTactEquipment* state, IEquipPanelHost* window)
{
    tactEquipment = state;
    host = window;
    SetEquipment(state, false);
}

void CGroundPanel::ShowItems(CItem* first, CItem* second, bool keepAmmoList)
{
    (void)keepAmmoList;
    // A loaded firearm shown alone becomes a pair: the load first, the weapon second.
    if (!second && first && first->IsFirearm())
        if (const CItem* loaded = first->GetLoadedHolder().GetLoaded()) {
            second = first;
            first = const_cast<CItem*>(loaded);
        }
    CEquipPanel::ShowItems(first, second, skipNextDrop);
}

int CGroundPanel::OnDropOnPanel(CGUIWnd* dragged)
{
    if (dragged && std::strcmp(dragged->GetNameText(), "ControlItem") == 0 && !skipNextDrop) {
        // The window lets go of the control, drops the item in hand and lists the ground again.
        if (host)
            host->OnDropOnWindow(dynamic_cast<CGUIControl*>(dragged));
        else if (tactEquipment)
            tactEquipment->DropMouseToGround();
    }
    // Cleared after each drop, whatever was dragged, so the flag holds back one drop at most.
    skipNextDrop = false;
    return 0;
}

void CGroundPanel::Clear()
{
    ClearDetails();
    if (auto* list = dynamic_cast<CGUIListBox*>(FindChild("Store")))
        list->Clear();
}
