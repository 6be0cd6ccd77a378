#pragma once

// The item sheet of the mission's equipment screen ("EQUIP_PANEL" there, named "SheetEquip"),
// beside the list of the ground round the selected soldier: a firearm shows together with the
// ammunition loaded in it, and an item control dropped on the sheet goes to the ground. The
// equipment state is the mission's (not owned). Main thread only.

#include "game/equipgui/CEquipPanel.h"

class CTactEquipment;
class IEquipPanelHost;

class CGroundPanel : public CEquipPanel
{
public:
    explicit CGroundPanel(CGUIWnd* parent);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // A firearm alone shows with its load; the ammunition list is kept exactly while the sheet's
    // skip-next-drop flag is set.
    void ShowItems(CItem* first, CItem* second, bool keepAmmoList) override;
    // A drag ending over the sheet: an item control's item goes onto the active member's ground
    // (through the host, which lets go of the control and lists the ground again), unless the drop
    // was handled already. Answers 0.
    int OnDropOnPanel(CGUIWnd* dragged);
    // The details hidden and the ground list emptied.
    void Clear();

    // The mission's equipment state (also the inherited equipment link) and the window that lists
    // the ground; neither owned.
    void SetTactEquipment(CTactEquipment* state, IEquipPanelHost* host);
    CTactEquipment* GetTactEquipment() const { return tactEquipment; }

private:
    CTactEquipment* tactEquipment = nullptr;   // not owned
    IEquipPanelHost* host = nullptr;            // not owned
};
