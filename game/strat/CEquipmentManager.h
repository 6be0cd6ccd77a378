#pragma once

// The strategic game's equipment manager: the state behind the equipment screens (the mouse bag
// the player drags items in, the last two selections) and the transactions that move items between
// the store, the mouse bag, the current soldier's slot set, the spaceship's module slots and the
// item being modified. Its record carries the program-wide counter of item tag numbers.
//
// The manager owns its mouse bag. The store, the barracks, the spaceship, the soldiers, the item
// modifier and the screens' head operations are the caller's (not owned): the strategic game links
// its own. No transaction destroys an item the player holds: an item that cannot be placed goes
// back to the mouse bag or to the store. Failures are false or the unchanged id. Main thread.

#include "game/items/ItemServices.h"
#include "olk/CWString.h"

#include <memory>
#include <vector>

class BasicWnd;
class CBarracks;
class CInventory;
class CItem;
class CItemModifier;
class CMDSStream;
class CStore;
class CStratUnit;
class CTokenInventory;
class CTokenSquad;
class SEquipTransaction;
class SpaceShip;

// A selection of the equipment screens: where the item is and its tag. Record "EquipSelection".
struct SEquipSelection
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    bool IsNone() const { return eLocation == 39 && tagInt == -1; }

    int eLocation = 39;   // a slot kind; 39 "Undefined" when nothing is selected
    int tagInt = -1;
    bool current = false;   // not saved
};

// What the manager asks of the equipment screens and of the rest of the strategic game.
class IEquipmentHead
{
public:
    virtual ~IEquipmentHead() = default;

    virtual bool HasAbility(const CStratUnit& soldier, int ability) = 0;
    // The item's use technology (and every attached item's) is known and researchable.
    virtual bool IsTechnologyUsable(const CItem& item) = 0;
    // Loads the item's firearms with matching ammunition from the store.
    virtual void LoadAmmoFromStore(CItem& item) = 0;
    virtual bool QuickEquip(SEquipTransaction& transaction) = 0;
    // Attaches the mouse bag's item to the item being modified; false when it cannot.
    virtual bool AttachMouseItemToModifier() = 0;
    virtual void UpdateSelections(const SEquipTransaction& transaction) = 0;
    // The soldier's token inventory follows his equipment; with an implant kind (9 to 12) the
    // change goes to the other token squads too (-1: none).
    virtual void RefreshTokenInventory(CStratUnit& soldier, int implantKind) = 0;
    // The soldiers of the barracks, in list order; whether one is in the active squad or the crew,
    // and his health state.
    virtual std::vector<CStratUnit*> GetSoldiers() = 0;
    virtual bool IsSquadOrCrewMember(const CStratUnit& soldier) = 0;
    virtual int GetHealthState(const CStratUnit& soldier) = 0;
    virtual void RebuildActiveSquad(const CTokenSquad& squad) = 0;
    virtual olk::CWString GetAbilityName(int ability) = 0;
    // DesktopWnd::ShowMessageDialog.
    virtual void ShowMessageDialog(const olk::CWString& body, const olk::CWString& caption, int flags, int kind) = 0;
};

class CEquipmentManager
{
public:
    CEquipmentManager();
    virtual ~CEquipmentManager();
    CEquipmentManager(const CEquipmentManager&) = delete;
    CEquipmentManager& operator=(const CEquipmentManager&) = delete;

    virtual bool ExecuteTransaction(SEquipTransaction& transaction);
    // TakeToMouseBag; a selection naming the id then lies in the mouse bag (location 2).
    virtual int TakeSelectedToMouseBag(int id, int kind, CItem** out);

    // Kinds 0 and 1: id is a store id, and the result the new tag of the item taken (id itself
    // when the store has no such entry); other kinds: the tag, returned as given. out (when given)
    // points to the item now in the mouse bag, null when none came.
    int TakeToMouseBag(int id, int kind, CItem** out);
    // The soldier's equipment goes to the store; then each remembered item that the store still
    // has is taken and placed as remembered. A remembered item the store no longer has is dropped
    // from the token inventory while nothing of its slot has been placed.
    void ApplyTokenInventory(CStratUnit* soldier, CTokenInventory* tokens);
    void ReequipSquadFromTokens(const CTokenSquad& squad);
    void ShowAbilityRequired(const CItem& item);
    // The mouse bag's item goes back to the store; without a store it stays in the bag.
    virtual void ReturnMouseItem();
    // Every piece of the soldier's equipment goes into the store.
    void ReturnEquipmentToStore(CStratUnit& soldier);
    // After a mission: every drone of the active squad whose body is a receptacle has the
    // firearms on its body reloaded from the store (when it carries one) and its body synchronised.
    void UpdateSquadDrones();

    // Record "Equipment": the tag counter, both selections and the mouse bag, state content only.
    // A load empties the mouse bag first, so that what the player held before the load does not
    // survive beside the loaded game.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // The program-wide tag counter (itemsvc::GetItemIdCounter): the last tag handed out.
    static int NextItemId() { return itemsvc::TakeItemIds(1); }
    static int GetItemIdCounter() { return itemsvc::GetItemIdCounter(); }
    static void SetItemIdCounter(int value) { itemsvc::SetItemIdCounter(value); }

    CInventory* GetMouse() const { return mouse.get(); }
    CItem* GetMouseItem() const;   // the first item of the mouse bag; null when empty

    std::unique_ptr<CInventory> mouse;   // kind "Mouse" with the slot "MouseBag"
    SEquipSelection lastPrimarySelection;
    SEquipSelection lastSecondarySelection;
    bool primaryIsCurrent = true;

    IEquipmentHead* head = nullptr;        // not owned
    CStore* store = nullptr;               // not owned
    CStratUnit* currentSoldier = nullptr;  // not owned
    CBarracks* barracks = nullptr;         // not owned
    SpaceShip* spaceShip = nullptr;        // its slot set holds the modules (kinds 33 to 38); not owned
    CItemModifier* modifier = nullptr;     // not owned
    bool modifierActive = false;
    // The debug console's switch (equip_all) for offering the soldiers of the other sides for
    // equipping beside the player's own; kept for the equipment screens, nothing here reads it.
    // Not saved.
    bool showNonPlayerUnits = false;

private:
    void PutIntoMouse(std::unique_ptr<CItem> item);
    std::unique_ptr<CItem> TakeFromStore(int storeId, int& tag);
};

using CEquipmentControl = CEquipmentManager;

// What an equipment panel of the screens is bound to: the manager it moves items through, the
// window it sits in and the data it shows (a soldier, the store, an item: the panel knows which).
// None of them is owned.
struct SEquipPanelContext
{
    void SetPanelContext(CEquipmentManager* equipment, BasicWnd* parentWindow, void* panelData)
    {
        manager = equipment;
        window = parentWindow;
        data = panelData;
    }

    CEquipmentManager* manager = nullptr;
    BasicWnd* window = nullptr;
    void* data = nullptr;
};
