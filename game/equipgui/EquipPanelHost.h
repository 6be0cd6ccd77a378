#pragma once

// What the soldier panels of the equipment screens (attributes, training, career, inventory and
// face panels) ask of the window that holds them: item controls in the grid, the selection and the
// item details, the store list, the faces of the squad and of the available soldiers, the drone
// composition and the window's other panels. The equipment window implements it; tests put a
// recording host in its place. Every operation here does nothing (lookups answer null), which is
// what a panel without a window runs on. The host is not owned by the panels. Main thread only.

class CDiplomacy;
class CGUIControl;
class CGUIWnd;
class CInventoryPanel;
class CItem;
class CStratGame;
class CStratUnit;
class CUnitAttrsPanel;
class CUnitCareerPanel;
class CUnitTrainingPanel;
class CXichtPanel;
class SEquipTransaction;

class IEquipPanelHost
{
public:
    virtual ~IEquipPanelHost() = default;

    // ---- item controls and selection ----
    // A new item control for the item inside the entry (a grid square or a list entry), owned by
    // it; with useOwnTemplate the window's own item template is cloned. Null when none was made.
    virtual CGUIControl* CreateItemControl(CGUIWnd* entry, CItem* item, bool useOwnTemplate)
    {
        (void)entry, (void)item, (void)useOwnTemplate;
        return nullptr;
    }
    // The item control showing the item of the id in the slot kind; null when there is none.
    virtual CGUIControl* FindItemControl(int slotKind, int itemId) { (void)slotKind, (void)itemId; return nullptr; }
    // The item at (slot kind, id) becomes the selection; with updateDetails the details follow.
    virtual void SelectItem(CItem* item, int slotKind, int itemId, bool updateDetails)
    {
        (void)item, (void)slotKind, (void)itemId, (void)updateDetails;
    }
    virtual void ClearSelections(bool primary, bool secondary) { (void)primary, (void)secondary; }
    virtual void ShowItemDetails(CItem* item) { (void)item; }
    virtual void ClearItemDetails() {}
    // After an item control has moved by the transaction.
    virtual void AfterItemMove(CGUIControl* control, const SEquipTransaction& transaction)
    {
        (void)control, (void)transaction;
    }
    // Brings the store list up to date.
    virtual void FillStoreList() {}
    // Redraws every view of the current soldier.
    virtual void RefreshUnitViews() {}
    virtual void SetDragging(bool dragging, bool flag) { (void)dragging, (void)flag; }
    // The slot filter of a slot control (null: none) is switched (toggle) or cleared.
    virtual void ToggleSlotFilter(CGUIWnd* slotControl, bool toggle) { (void)slotControl, (void)toggle; }
    // A dragged control released over the window itself.
    virtual void OnDropOnWindow(CGUIControl* dragged) { (void)dragged; }

    // ---- faces and soldiers ----
    // The face showing the soldier in the squad places or in the available list; null when none.
    virtual CXichtPanel* FindFaceControl(const CStratUnit* unit) { (void)unit; return nullptr; }
    virtual void RedrawSquadFaces() {}
    virtual void RedrawAvailableFaces() {}
    // The soldier's face redraws its labels and icons.
    virtual void RefreshFaceIcons(const CStratUnit* unit) { (void)unit; }
    // The soldier's face leaves the current-squad display.
    virtual void RemoveFaceOfUnit(const CStratUnit* unit) { (void)unit; }
    virtual void FinishDroneComposition(bool refresh) { (void)refresh; }
    virtual void SelectFirstUnit(bool force, bool highlight) { (void)force, (void)highlight; }
    // The list of available soldiers is scrolled to its top.
    virtual void ScrollAvailableListToTop() {}

    // ---- the window's panels and game ----
    virtual CUnitAttrsPanel* GetAttrsPanel() { return nullptr; }
    virtual CUnitTrainingPanel* GetTrainingPanel() { return nullptr; }
    virtual CUnitCareerPanel* GetCareerPanel() { return nullptr; }
    virtual CInventoryPanel* GetInventoryPanel() { return nullptr; }
    // The strategic game the window is attached to; null before it is attached.
    virtual CStratGame* GetStratGame() { return nullptr; }
    // What the panels read of that game: its diplomacy (null without a game), whether the
    // Myrmecol phase runs and the strategic clock in seconds (false and 0 without a game).
    virtual CDiplomacy* GetDiplomacy();
    virtual bool IsMyrmecolPhase();
    virtual int GetClockSeconds();
    // The text section of the window ("TeamManagementWnd" for the equipment window).
    virtual const char* GetTextSection() const { return "TeamManagementWnd"; }
};
