#pragma once

// The attributes panel of a soldier: the control that the "UNIT_ATTRS_PANEL" definition blocks make.
// It shows the current soldier's figures: name, level, experience and hit points in the labels
// "LabelSoldierName", "LabelSoldierLevel" ("SoldierLevel"), "LabelSoldierExp" ("SoldierExp") and
// "LabelSoldierHealth" ("SoldierHealth"); the fourteen skills in the bars "ProgressLevel01" to
// "ProgressLevel14", each with the level name in the "LabelLevel" beside it; and icons of up to
// three started trainings ("ControlProf01" to "ControlProf03"). While level-up points are being
// distributed the bars show which skills rose: green for a higher level, the tile model for a
// higher value within the level, red for the others. A drone shows no level, experience or
// training icons. Every control is optional. The panel keeps no soldier state except the rows
// "Attribute0".."Attribute5" of the quick-info form that the people request dialog reads. Owned by
// its parent; the equipment state, the training and inventory panels are not owned. Main thread.

#include "game/equipgui/BoundPanel.h"
#include "libvorrel/gui/controls/CGUIControl.h"

class CEquipmentManager;
class CGUIWnd;
class CInventoryPanel;
class CStratUnit;
class CUnitTrainingPanel;

class CUnitAttrsPanel : public TBoundPanel<CGUIControl>
{
public:
    static constexpr int ROW_COUNT = 6;
    static constexpr int SKILL_BARS = 14;
    static constexpr const char* GREEN_BAR =
        "Share/Models/Interface/Opt/TeamManagementWnd/Equipment/ControlBar_Zelenej.txt";
    static constexpr const char* TILE_BAR =
        "Share/Models/Interface/Opt/TeamManagementWnd/Equipment/ControlLoadBar_tile.txt";
    static constexpr const char* RED_BAR =
        "Share/Models/Interface/Opt/TeamManagementWnd/Equipment/ControlBar_Cervenej.txt";

    explicit CUnitAttrsPanel(CGUIWnd* parent);
    CUnitAttrsPanel(const CUnitAttrsPanel& source);
    ~CUnitAttrsPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // Finds the training icons and the aura container (which is hidden for good).
    void BindControls();
    void SetLinks(CEquipmentManager* rules, CInventoryPanel* inventory, CUnitTrainingPanel* training);
    CEquipmentManager* GetEquipment() const { return m_rules; }
    // Shows the soldier (nothing for none): the skill bars, the labels, the training icons, then
    // the linked training panel's attribute buttons and bars and the inventory panel's load.
    void Refresh(CStratUnit* unit);
    // Refresh with the active soldier of the linked equipment state's barracks.
    virtual void RefreshFromActiveUnit();
    void RefreshSkillBars(CStratUnit* unit);
    void RefreshLabels(CStratUnit* unit);
    void RefreshTrainingIcons(CStratUnit* unit);
    // The fill model and percentage of skill i's bar for the soldier.
    static const char* SkillBarModel(CStratUnit& unit, int skill);
    static int LevelPercent(int level);   // level x 100 / 7 within 0..100

    // The quick-info form: remembers the soldier, shows him and fills the rows "Attribute0" ..
    // "Attribute5" with each attribute's level word and total; none empties the panel.
    void Init();
    void SetEquipment(CEquipmentManager* equipment) { m_rules = equipment; }
    void SetUnit(CStratUnit* unit);
    CStratUnit* GetUnit() const { return m_unit; }
    CGUIWnd* GetRow(int attribute) const;   // null when the definition has none

private:
    CStratUnit* m_unit = nullptr;                     // not owned
    CEquipmentManager* m_rules = nullptr;             // not owned
    CUnitTrainingPanel* m_trainingPanel = nullptr;    // not owned
    CInventoryPanel* m_inventoryPanel = nullptr;      // not owned
    CGUIWnd* m_trainingIcons[3] = {nullptr, nullptr, nullptr};
    CGUIWnd* m_auras = nullptr;
};
