#pragma once

// The spaceship's fitting grid in the spaceship construction window, made for the definition's
// "INVENTORY_PANEL" block: a container per module slot kind ("Engine0", "Engine1", "Control0",
// "Control1", "Cells0", "Cells1"), each holding cells named "Square" and a column and a row digit
// (exactly eight characters). The panel shows the ship inventory's items as draggable item controls
// in their cells, opens the containers as the fitting order allows (the second engine after the
// first, the first module block with the control module and the first engine, the second with the
// control module and the second engine; a fitted engine or control module is held) and carries out
// drops into cells through the inventory and the equipment manager: the manager's mouse bag holds
// the dragged item. A drop the inventory refuses, or onto anything that is no cell of a slot kind,
// never loses the item: it goes back to the store. Controls are ended and deleted only after the
// toolkit's drop dispatch has returned (the owning window collects them). Made by the window's
// definition reader and owned by it. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CEquipmentManager;
class CInventory;
class CItem;
class CSpaceshipConstructionWnd;

class CSpaceshipInventoryPanel : public CGUIControl
{
public:
    static constexpr int EV_DROPPED = 25;
    // The slot kinds the panel shows, in the order of their containers.
    static constexpr int SLOT_KINDS[6] = {33, 34, 35, 36, 37, 38};
    static constexpr int SLOT_CONTROL1 = 36;

    explicit CSpaceshipInventoryPanel(CGUIWnd* parent);
    ~CSpaceshipInventoryPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    // The equipment manager the items move through and the ship's inventory; neither owned.
    void SetInventory(CEquipmentManager* rules, CInventory* inventory);
    CInventory* GetInventory() const { return m_inventory; }
    // The window whose item template the icons are cloned from and which refreshes after drops.
    void SetOwner(CSpaceshipConstructionWnd* owner) { m_owner = owner; }

    // The container of the slot kind (null for another kind or without one).
    CGUIWnd* GetSlotContainer(int kind) const;
    // The cell "Square<column><row>" of the kind's container; null for digits outside 0..9.
    CGUIWnd* GetSquare(int column, int row, int kind) const;
    // True for a name of exactly eight characters: "Square" and two digits.
    static bool IsSquareName(const char* name, int* column = nullptr, int* row = nullptr);

    // Every slot of the inventory, in its order: its cells cleared, then its items shown.
    void Refresh() override;
    void ClearSlotKind(int kind);
    void FillSlotKind(int kind);
    void UpdateSlotAvailability();

    // A drop notified by a child (the target): onto a cell, or onto an item in a cell.
    void OnChildDropped(CGUIHierarchyObject* target);
    // Fits the mouse bag's item into the square; false (the item back in the store, the control
    // given to the window for deletion) when the square or the inventory refuses it. The window
    // refreshes at once, or on its next frame without refreshNow (a drop dispatched through its list).
    bool DropIntoSquare(CGUIWnd* square, CGUIWnd* dragged, bool refreshNow = true);
    // The dragged control goes into the cell at (0, 0), draggable.
    void PutControlIntoSquare(CGUIWnd* square, CGUIWnd* control);
    // The control leaves the toolkit's drag (or its parent) without being deleted: the caller owns it.
    void TakeOutOfDrag(CGUIWnd* control);

private:
    bool IsOccupied(int kind) const;
    void PlaceItemIcon(int kind, const CItem& item, int column, int row);

    CGUICmdBindingTable m_bindings;                 // owned entries
    CEquipmentManager* m_rules = nullptr;           // not owned
    CInventory* m_inventory = nullptr;              // not owned
    CSpaceshipConstructionWnd* m_owner = nullptr;   // not owned
};

// The item set-up of a control of the spaceship screens' item templates: an item panel shows the
// item; any control takes the item's name as its text, the id as its data (-1 without an item) and
// the draggable flag. Nothing for no control.
void SetUpShipItemControl(CGUIWnd* control, const CItem* item, int id, bool draggable);

