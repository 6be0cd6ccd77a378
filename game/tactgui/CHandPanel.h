#pragma once

// The view of the item a soldier holds in one hand, inside a weapon control of a soldier panel
// ("ControlWeaponModel", "ControlWeaponLeftModel", "ControlWeaponRightModel"): it shows the item's
// picture and gives the item's name as tooltip to the enclosing weapon control, which is what the
// player points at. Its data value is the id of the item shown, -1 when none. It cannot be dragged.
// Main thread only.

#include "game/equipgui/CDummyItemPanel.h"

class CItem;

class CHandPanel : public CDummyItemPanel
{
public:
    explicit CHandPanel(CGUIWnd* parent);
    CHandPanel(const CHandPanel& source);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // None removes the picture (the parent's tooltip stays); an item shows it anew, names the panel
    // "ControlItem" and gives the parent the item's name as tooltip.
    void SetItem(const CItem* item);
    int GetItemId() const { return m_itemId; }
    // The tooltip of the enclosing control; nothing without a parent.
    void SetParentTooltip(const olk::CLocString& text);

private:
    int m_itemId = -1;
};
