#pragma once

// The item sheet of the equipment screens: the control an "EQUIP_PANEL" definition block makes,
// with its children from the block. It shows the selected item (or a weapon with the ammunition
// selected for it): name, description, requirements, the skill it uses, its fire modes as radio
// buttons, its armour protection, its other effects, its capacity and, for ranged weapons, range,
// accuracy, stopping power, damage per second and per round and rounds per second, either plain
// (screens without a soldier) or compared with what the current soldier's skills make of them. In
// the strategic equipment window it also lists the store's ammunition for the weapon. Every
// control is found by name when needed; a missing one is no fault and its step does nothing.
// The equipment state and the shown items are the caller's. Owned by its parent. Main thread.

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CCharacter;
class CEquipmentManager;
class CItem;
class CStratUnit;
class Equipment;
class IEquipPanelHost;

class CEquipPanel : public CGUIControl
{
public:
    static constexpr const char* ARMOUR_LABELS[5] = {"LabelProjectile", "LabelEnergy", "LabelMechanical", "LabelBurn",
                                                     "LabelPsi"};
    static constexpr int SOLVE_ITERATIONS = 50;

    explicit CEquipPanel(CGUIWnd* parent);
    CEquipPanel(const CEquipPanel& source);
    ~CEquipPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    virtual void BuildBindings();
    virtual void DeleteBindings();
    // Shows the first item, or the ammunition first with the weapon second; no first item hides
    // every detail. keepAmmoList leaves the ammunition list as it is.
    virtual void ShowItems(CItem* first, CItem* second, bool keepAmmoList);

    // The equipment state (not owned); plainValues shows the weapon values without a soldier.
    void SetEquipment(CEquipmentManager* equipment, bool plainValues);
    CEquipmentManager* GetEquipment() const { return equipment; }
    void SetCountKind(int kind) { countKind = kind; }
    int GetCountKind() const { return countKind; }
    void SetSkipNextDrop(bool skip) { skipNextDrop = skip; }
    CItem* GetShownFirst() const { return shownFirst; }
    CItem* GetShownSecond() const { return shownSecond; }

    // The equipment state's primary and secondary items.
    void ShowSelection(bool keepAmmoList);
    void ClearDetails();
    // The ammunition list for the secondary (else primary) item when it is or holds a firearm.
    void RefreshAmmoList();
    void FillAmmoList(CItem* weapon, int selectedStoreId, bool highlight);

    void ShowItemInfo(CItem* item);
    void ShowItemName(CItem* item);
    void ShowRequirements(CItem* item);
    void ShowUsedSkill(CItem* item);
    void ShowCapacity(CItem* item);
    void ShowItemArmour(CItem* item);
    // The five protection rows of an armour record; an armour of a soldier's body (used by other
    // strategic screens). Nothing without a record or an armour part.
    void ShowRecordArmour(const Equipment* record);
    // The five protection rows of the soldier's body armour; nothing for one without.
    void ShowUnitArmour(const CCharacter* character);
    void ShowOtherEffects(CItem* item);
    void ShowModes(CItem* item);
    void ShowWeaponChars(CItem* first, CItem* second);
    // Newton's method on x e^(b x) = c from x0; stops when the squared residue is 0.0001 or less or
    // after 50 steps. A zero derivative or a value that is not finite keeps the last estimate.
    static double SolveRange(double x0, double b, double c, int* iterations = nullptr);
    static void SetIntText(CGUIWnd* control, int value);

    // Show or hide one of the twelve detail controls; nothing when it is missing.
    bool ShowContainerAmmo(bool show);   // whether the container exists
    void ShowContainerArmor(bool show);
    void ShowContainerOtherEffects(bool show);
    void ShowContainerWeaponChars(bool show);
    void ShowPanelItemInfo(bool show);
    void ShowButtonCompose(bool show);
    void ShowButtonDecompose(bool show);
    void ShowRadiobuttonModes(bool show);
    void ShowLabelItemName(bool show);
    void ShowLabelCapacity(bool show);
    void ShowLabelRequirements(bool show);
    void ShowLabelUsedSkill(bool show);

    // A drone's face let go over the sheet: the drone's body goes back to the store whole and the
    // drone leaves the barracks; the window picks its first soldier. False (nothing done) for a
    // face that is not a drone's, or without barracks or a window holding the sheet.
    bool DismantleDrone(CGUIWnd* face);

    // The text key of a skill (0..13), "ID_NONE" for any other.
    static const char* SkillTextKey(int skill);

protected:
    void OnModeChanged(CGUIHierarchyObject* sender);
    CGUIWnd* Find(const char* name) const;
    bool ShowNamed(const char* name, bool show);
    CStratUnit* CurrentSoldier() const;
    // The equipment window that holds the sheet; null when none does.
    IEquipPanelHost* FindHost() const;

    CGUICmdBindingTable bindings;                // owned entries
    CEquipmentManager* equipment = nullptr;      // not owned
    CItem* shownFirst = nullptr;                 // not owned
    CItem* shownSecond = nullptr;                // not owned
    bool plainValues = false;
    bool skipNextDrop = false;
    int countKind = 1;
};
