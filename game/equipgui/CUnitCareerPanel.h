#pragma once

// The soldier's career page of the equipment window: the control that the "UNIT_CAREER_PANEL"
// definition blocks make. It shows and edits the soldier's nickname ("EditboxNick",
// "ButtonChangeNick"), dismisses the soldier after asking ("ButtonDismiss"), shows why he is not
// available (healing, training or none: "ControlIconDisability", "LabelETAProgress",
// "ProgressDisability" in "ContainerDisability") and his service statistics (the "LabelValue"
// inside "LabelKilled", "LabelEffectivity", "LabelFired", "LabelInjuries", "LabelInService",
// "LabeMissions", "LabelInSickbay" and "LabelInTraining" of "ContainerStatistics"). A drone shows
// neither container. Every control is optional; figures from a save that would overflow or divide
// by zero show sound values. Owned by its parent; the equipment state and the host are not owned.
// Main thread only.

#include "game/equipgui/BoundPanel.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

class CCharacter;
class CEquipmentManager;
class CGUIWnd;
class CStratUnit;
class IEquipPanelHost;

class CUnitCareerPanel : public TBoundPanel<CGUIControl>
{
public:
    static constexpr const char* HEALING_ICON = "Share/Models/Interface/Opt/TeamManagementWnd/Icons/ControlSignHealing.txt";
    static constexpr const char* TRAINING_ICON =
        "Share/Models/Interface/Opt/TeamManagementWnd/Icons/ControlSignTrening.txt";
    enum Value { KILLS, EFFECTIVITY, SHOTS, INJURIES, SERVICE, MISSIONS, SICKBAY, TRAINING, VALUE_COUNT };
    static const char* const VALUE_PARENTS[VALUE_COUNT];

    explicit CUnitCareerPanel(CGUIWnd* parent);
    CUnitCareerPanel(const CUnitCareerPanel& source);
    ~CUnitCareerPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    void BuildBindings() override;

    void BindControls();
    void SetLinks(CEquipmentManager* rules, IEquipPanelHost* host);
    void Refresh(CStratUnit* unit);
    void RefreshFromActiveUnit();
    // The status line: healing, training or none.
    void RefreshStatus(CCharacter& character);
    void RefreshStatistics(CCharacter& character);

    // Handlers of the bindings.
    void ChangeNick(CGUIHierarchyObject* sender);
    void Dismiss(CGUIHierarchyObject* sender);

    // The effectivity text of the hit and miss counts: "-" without shots, "100%" without misses,
    // else hits x 100 / shots in 64 bits.
    static olk::CLocString EffectivityText(int hits, int misses);
    // Days and hours of a count of hours; a negative count (a save's) reads as none.
    static olk::CLocString DurationText(int64_t hours);
    CGUIWnd* GetValueLabel(Value value) const { return m_values[value]; }
    // The model the status icon was last given (empty: none).
    const olk::CAString& GetStatusModel() const { return m_statusModel; }

private:
    void SetStatusModel(const char* model);

    CEquipmentManager* m_rules = nullptr;   // not owned
    IEquipPanelHost* m_host = nullptr;      // not owned
    CGUIWnd* m_disability = nullptr;
    CGUIWnd* m_statistics = nullptr;
    CGUIWnd* m_values[VALUE_COUNT] = {};
    CGUIWnd* m_nick = nullptr;
    CGUIWnd* m_statusIcon = nullptr;
    CGUIWnd* m_statusTime = nullptr;
    CGUIWnd* m_statusBar = nullptr;
    olk::CAString m_statusModel;
};
