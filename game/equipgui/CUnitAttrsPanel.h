#pragma once

// The attributes panel of a soldier: the control that the "UNIT_ATTRS_PANEL" definition blocks make.
// This form shows the soldier's name as the panel's text and, in six rows (the children named
// "Attribute0" to "Attribute5" of its definition: strength, agility, dexterity, willpower,
// intelligence, perception), each attribute's level word and total. A definition without some rows
// shows the others. Owned by its parent. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

class CEquipmentManager;
class CStratUnit;

class CUnitAttrsPanel : public CGUIControl
{
public:
    static constexpr int ROW_COUNT = 6;

    explicit CUnitAttrsPanel(CGUIWnd* parent);
    CUnitAttrsPanel(const CUnitAttrsPanel& source);
    ~CUnitAttrsPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // Prepares a panel just read from its definition: no soldier, empty rows.
    void Init();
    void SetEquipment(CEquipmentManager* equipment) { m_equipment = equipment; }
    CEquipmentManager* GetEquipment() const { return m_equipment; }
    // Shows the soldier; none empties the panel.
    void SetUnit(CStratUnit* unit);
    CStratUnit* GetUnit() const { return m_unit; }
    // The row of an attribute 0..5; null when the definition has none.
    CGUIWnd* GetRow(int attribute) const;

private:
    CStratUnit* m_unit = nullptr;               // not owned
    CEquipmentManager* m_equipment = nullptr;   // not owned
};
