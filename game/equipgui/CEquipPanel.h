#pragma once

// The equipment panel of the equipment screens in the form the strategic screens use it: the
// control an "EQUIP_PANEL" definition block makes, with its children from the block. It is bound to
// the game's equipment manager, shows an item's name as its text, and fills the protection labels of
// its "ContainerArmor" ("LabelProjectile", "LabelEnergy", "LabelMechanical", "LabelBurn", "LabelPsi")
// for the damage classes 1 to 5 of an armour's record. Owned by its parent. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

class CEquipmentManager;
class CItem;
class Equipment;

class CEquipPanel : public CGUIControl
{
public:
    static constexpr const char* ARMOUR_LABELS[5] = {"LabelProjectile", "LabelEnergy", "LabelMechanical", "LabelBurn",
                                                     "LabelPsi"};

    explicit CEquipPanel(CGUIWnd* parent);
    CEquipPanel(const CEquipPanel& source);
    ~CEquipPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // The manager the panel's items move through (not owned); the flag is kept.
    void SetEquipment(CEquipmentManager* equipment, bool flag);
    CEquipmentManager* GetEquipment() const { return m_equipment; }
    // Shows the item (none: empty); the second item and the flag are kept for the full panel.
    void ShowItem(const CItem* item, const CItem* second, bool flag);
    // The record's armour protection, rounded, in the five labels; without an armour part (or a
    // record) the labels are emptied.
    void ShowArmourProtection(const Equipment* record);

private:
    CEquipmentManager* m_equipment = nullptr;   // not owned
    bool m_flag = false;
};
