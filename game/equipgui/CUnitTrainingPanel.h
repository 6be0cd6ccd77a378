#pragma once

// The soldier's training page of the equipment window: the control that the "UNIT_TRAINING_PANEL"
// definition blocks make. The player spends the soldier's level-up points on the six attributes
// ("ButtonLevelUp…"/"ButtonLevelDown…", confirmed with "ButtonLevelUp"), picks one of the soldier's
// trainings in "ListboxAvailTrains" and starts or stops it ("ButtonStartTrain", "ButtonStopTrain"),
// and looks at the completed trainings (three slots of three check boxes) and at the attribute
// requirements and the description of any training level. It changes the current soldier's
// character and trainings and has the window's attribute panel, inventory load and career status
// line follow. Every control is optional. A wounded soldier cannot start a training; a stop is
// confirmed first. Owned by its parent; the equipment state and the host are not owned. Main
// thread only.

#include "game/equipgui/BoundPanel.h"
#include "libvorrel/gui/controls/CGUIControl.h"

class CCharacter;
class CEquipmentManager;
class CGUIListBox;
class CGUIWnd;
class CStratUnit;
class CUnitTraining;
class IEquipPanelHost;

class CUnitTrainingPanel : public TBoundPanel<CGUIControl>
{
public:
    static constexpr int ATTRIBUTES = 6;
    // Attribute indices: 0 strength, 1 agility, 2 dexterity, 3 willpower, 4 intelligence,
    // 5 perception; the buttons, bars and containers by index.
    static const char* const UP_BUTTONS[ATTRIBUTES];
    static const char* const DOWN_BUTTONS[ATTRIBUTES];
    static const char* const BARS[ATTRIBUTES];
    static const char* const CONTAINERS[ATTRIBUTES];
    static const char* const ATTRIBUTE_KEYS[ATTRIBUTES];
    // Strength, dexterity, agility, willpower, intelligence, perception: the order the page walks.
    static constexpr int SHOWN_ORDER[ATTRIBUTES] = {0, 2, 1, 3, 4, 5};

    explicit CUnitTrainingPanel(CGUIWnd* parent);
    CUnitTrainingPanel(const CUnitTrainingPanel& source);
    ~CUnitTrainingPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    void BuildBindings() override;

    void BindControls();
    void SetRules(CEquipmentManager* rules) { m_rules = rules; }
    void SetHost(IEquipPanelHost* host) { m_host = host; }

    void Refresh(CStratUnit* unit);
    void RefreshFromActiveUnit();
    void UpdateAttributeButtons(CStratUnit* unit);
    void RefreshAttributeBars(CStratUnit* unit);
    // The requirement panel and the description of the entry's level; null hides them.
    void ShowTrainingInfo(CUnitTraining* entry, int level);
    void FillTrainingList(CCharacter& character);
    void FillCompletedTrainings(CCharacter& character);
    void UpdateAttributeBar(int attribute, bool withLabel);
    // The bar percentage of a requirement: u x 100 / 19999.
    static int RequirementPercent(int required);

    // Handlers of the bindings.
    void StartTraining(CGUIHierarchyObject* sender);
    void StopTraining(CGUIHierarchyObject* sender);
    void OnTrainingSelected(CGUIHierarchyObject* sender);
    void ConfirmDistribution(CGUIHierarchyObject* sender);
    void OnCompletedTrainingToggled(CGUIHierarchyObject* sender);
    void RaiseAttribute(int attribute);
    void LowerAttribute(int attribute);

    CGUIListBox* GetTrainingList() const { return m_list; }

private:
    CStratUnit* CurrentUnit() const;
    void UncheckAllCompleted();
    void ShowStartStop(bool start, bool stop);
    void RedrawAttrsPanelBars();
    void RedrawInventoryLoad();
    void RefreshCareerStatus();

    CEquipmentManager* m_rules = nullptr;   // not owned
    IEquipPanelHost* m_host = nullptr;      // not owned
    CGUIListBox* m_list = nullptr;
    CGUIWnd* m_itemTemplate = nullptr;
    CGUIWnd* m_completed = nullptr;
    CGUIWnd* m_completedSlots[3] = {};
    CGUIWnd* m_completedBoxes[3][3] = {};
    CGUIWnd* m_start = nullptr;
    CGUIWnd* m_stop = nullptr;
    CGUIWnd* m_pointsLabel = nullptr;
    CGUIWnd* m_confirm = nullptr;
    CGUIWnd* m_up[ATTRIBUTES] = {};
    CGUIWnd* m_down[ATTRIBUTES] = {};
};
