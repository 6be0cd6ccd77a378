#pragma once

// The equipment screen of a running mission, shown over the tactical window: the seven soldier
// panels of the squad (name, planned time, seen enemies, activity, selection and the column of
// status icons), the ground round the selected soldier as a list, and the OK and Cancel of the
// moves. Every move goes to the mission's equipment state, which edits copies; OK (the button,
// Enter, or a right click released on a soldier panel) hands the planned moves to the units,
// Cancel (the button or Esc) throws them away, and both leave with application command 69. The
// equipment state and the game are the mission's (not owned); controls are the window's. A
// control the definition lacks is no fault: what needs it does nothing. Main thread.

#include "game/equipgui/CEquipWnd.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CGUIStackedBar;
class CGroundPanel;
class CSceneObject;
class CSquadPanel;
class CTactEquipment;
class CTactInventoryPanel;
class CTactUnit;

class CTactEquipWnd : public CEquipWnd, public ITactEquipScreen
{
public:
    static constexpr int SLOTS = 7;
    static constexpr int EFFECT_ICONS = 30;
    static constexpr int ACTIVITY_NONE = 13;
    static constexpr int APP_LEAVE = 69;
    static constexpr int COMMAND_SELECT_MEMBER = 46;
    static constexpr int KEY_ENTER = 13;
    static constexpr int KEY_UP = 38;
    static constexpr int KEY_DOWN = 40;
    static constexpr int KEY_F1 = 112;

    explicit CTactEquipWnd(GUIScreen* desktop);
    ~CTactEquipWnd() override;
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // The definition, then the controls are found by name.
    int ReadDefinition(Loader& loader) override;
    // The panels of the definition: "TACT_INVENTORY_PANEL", "CONTAINER_SQUAD_PANEL", "EQUIP_PANEL"
    // (the ground sheet), "ITEM_PANEL", "DUMMY_ITEM_PANEL" and "UNIT_ATTRS_PANEL".
    int ReadCustomChild(Loader& loader) override;
    void BuildBindings() override;
    int OnKeyDown(int key, int repeat, int flags) override;
    void FillStoreList() override;

    // The shell's entry and exit: the mission's equipment state, then Refresh.
    void SetTactGame(CTactGameSeam* game) override;
    void Prepare() override { Refresh(); }
    void Release() override;
    // The inventory panel draws the mission's scene (null: none).
    void AttachMissionScene(CSceneObject* mission);
    void ClearSquadFaces();

    // Finds the soldier panels and the ground list and builds the status columns.
    void BindTactControls();
    void SetTactEquipment(CTactEquipment* state);
    CTactEquipment* GetTactEquipment() const { return m_equipment; }
    // Editing begins: the copies are made, the panels and the ground list show them.
    void Refresh();
    void UpdateSoldierPanels();
    // The slot's status column shows the entries (status type, text), the first 30 of them.
    void ShowEffectIcons(int slot, const std::vector<std::pair<int, std::u16string>>& entries);
    void ShowActivity(int slot, int kind);
    // The icon of the unit state of that id becomes the control's model; an unknown icon leaves it.
    void SetStateIcon(CGUIWnd* control, int stateId);
    // Asks the mission to select the slot's soldier; nothing when he alone is selected already.
    // False (reported) for a slot outside 0 to 6.
    bool SelectSquadMember(int slot);

    void OnOk(CGUIHierarchyObject* sender);
    void OnCancel(CGUIHierarchyObject* sender);
    void OnPress(CGUIHierarchyObject* sender);
    void OnDragStart(CGUIHierarchyObject* sender);
    // A drag ending over the window: onto the ground sheet or an entry of the ground list the item
    // in hand goes to the ground; anywhere else but a square it goes back where it came from.
    void OnDropTarget(CGUIHierarchyObject* target);
    // The item in hand goes onto the ground, its control goes and the ground is listed again.
    void OnDropOnWindow(CGUIControl* dragged) override;
    // A drag ending on an entry of the ground list: the item in hand goes to the ground.
    bool DropOnGroundList(CGUIHierarchyObject* target);
    CTactInventoryPanel* GetTactInventoryPanel() const { return m_inventory; }
    CSquadPanel* GetSquadPanel() const { return m_squad; }
    CGroundPanel* GetGroundSheet() const { return m_groundSheet; }
    void OnUnloadAmmo(CGUIHierarchyObject* sender);

    // The slot's panel and the containers of its status column (null when missing).
    CGUIWnd* GetSoldierPanel(int slot) const;
    CGUIWnd* GetEffectContainer(int slot, int index) const;
    int GetEffectTop(int slot) const { return ValidSlot(slot) ? m_slots[size_t(slot)].effectTop : 0; }
    int GetEffectBottom(int slot) const { return ValidSlot(slot) ? m_slots[size_t(slot)].effectBottom : 0; }
    int GetActivityKind(int slot) const { return ValidSlot(slot) ? m_slots[size_t(slot)].activityKind : ACTIVITY_NONE; }

    // Tests replace the tactical command (id with all further arguments 0) and the icon lookup.
    virtual void SendTacticalCommand(int id);
    virtual std::string IconModel(const char* name) const;

private:
    struct SoldierSlot
    {
        CGUIWnd* panel = nullptr;
        CGUIWnd* name = nullptr;
        CGUIWnd* selection = nullptr;
        CGUIWnd* enemyButton = nullptr;
        CGUIWnd* plannedPanel = nullptr;
        CGUIWnd* effectsPanel = nullptr;
        CGUIWnd* activity = nullptr;
        CGUIStackedBar* healthBar = nullptr;
        std::array<CGUIWnd*, 3> trainings{};
        int activityKind = ACTIVITY_NONE;
        bool selectedShown = false;
        int effectTop = 0;
        int effectBottom = 0;
        int effectX = 0;
        std::array<CGUIWnd*, EFFECT_ICONS> effects{};
    };

    static bool ValidSlot(int slot) { return slot >= 0 && slot < SLOTS; }
    void BuildEffectIcons();
    void UpdateEffectIcons(int slot, CTactUnit& unit);
    // The soldier's health in the slot's bar and his started trainings in its three training icons.
    void UpdateHealthAndTrainings(int slot, CTactUnit& unit);
    void UpdateSelection(int slot, bool selected);

    CTactEquipment* m_equipment = nullptr;
    CTactGameSeam* m_game = nullptr;
    CTactInventoryPanel* m_inventory = nullptr;   // not owned: a child
    CSquadPanel* m_squad = nullptr;               // not owned: a child
    CGroundPanel* m_groundSheet = nullptr;        // not owned: a child
    std::array<SoldierSlot, SLOTS> m_slots{};
};
