#pragma once

// The strategic game's equipment manager: the state behind the equipment screens (the mouse bag
// the player drags items in, the last two selections) and the transactions that move items between
// the store, the mouse bag, the current soldier's slot set, the spaceship's module slots and the
// item being modified. Its record carries the program-wide counter of item tag numbers. It also
// holds the item-handling rules the screens share: whether a soldier may use an item, whether the
// research allows it, which store ammunition a weapon takes, and how the two selections follow a
// move.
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
class CSceneObject;
class IItemHandlingRules;
class CResearch;
class CItem;
class CItemModifier;
class CMDSStream;
class CStore;
class CStoreItem;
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
    // While the strategic layer is suspended (a mission runs) every item counts as researched.
    virtual bool IsGameSuspended() { return false; }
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
    // Items nest (a firearm in a receptacle in a drone); the rules walk at most this deep. A deeper
    // item, which only a crafted save can hold, is reported and counts as unusable, unresearched
    // and not reloadable.
    static constexpr int MAX_ITEM_DEPTH = 16;

    CEquipmentManager();
    virtual ~CEquipmentManager();
    CEquipmentManager(const CEquipmentManager&) = delete;
    CEquipmentManager& operator=(const CEquipmentManager&) = delete;

    // ---- names of slot and container kinds ----
    static const char* GetSlotName(int kind);            // "Undefined" outside 0..39
    static const char* GetContainerKindName(int kind);   // "Undefined" outside 0..12
    static int FindSlotKind(const char* name);           // exact among 0..38; 39 when none
    static int FindContainerKind(const char* name);      // exact among 0..11; 12 when none
    static bool IsImplantSlot(int kind) { return kind >= 9 && kind <= 12; }

    // ---- selections ----
    // The selection that is set with a kind other than 39 becomes the one set last.
    void SetPrimarySelection(int kind, int id);
    void SetSecondarySelection(int kind, int id);
    CItem* GetPrimaryItem() const { return GetItemAt(lastPrimarySelection.eLocation, lastPrimarySelection.tagInt); }
    CItem* GetSecondaryItem() const
    {
        return GetItemAt(lastSecondarySelection.eLocation, lastSecondarySelection.tagInt);
    }
    int GetPrimaryKind() const { return lastPrimarySelection.eLocation; }
    int GetSecondaryKind() const { return lastSecondarySelection.eLocation; }
    // After a move of the transaction's first entry, with the item the move displaced (null when
    // none), the selections follow the items.
    void UpdateSelectionsAfterMove(const SEquipTransaction& transaction, const CItem* displaced);

    // ---- lookups ----
    virtual CStratUnit* GetActiveUnit() const { return currentSoldier; }
    virtual CInventory* GetActiveUnitInventory() const;   // null without an active soldier
    // Kinds 0 and 1: the store's own entry of that store id; 2: the mouse item; 33 to 38: the
    // spaceship's module; 39: none; other kinds: the item in the composition's place of the kind
    // while a composition runs, else the active soldier's item of that id in that slot.
    virtual CItem* GetItemAt(int kind, int id) const;
    int GetStoreItemCount(int storeId) const;   // in the store's count kind; 0 for no such entry

    // ---- store traffic ----
    // A copy of the store entry with up to count pieces (-1: one clip of ammunition, else one);
    // count becomes what was taken. Null for an unknown id or when nothing could be taken. The
    // copy keeps the entry's tag; the caller gives it a new one.
    std::unique_ptr<CItem> TakeFromStore(int storeId, int& count);
    // The item (its loaded ammunition first) goes to the store; a selection of it follows to its
    // store entry. The store id, or -1 without an item or a store (then the caller keeps it).
    int ReturnToStore(std::unique_ptr<CItem>& item);
    // The ammunition loaded into the item or its attached firearms goes back to the store. Without
    // a store the item keeps it.
    void ReturnLoadedAmmo(CItem& item);
    virtual void ReturnSlotItems(CInventory& inventory, int kind);
    virtual void ReturnActiveUnitSlotItems(int kind);
    // Every slot of a soldier that is not a drone is emptied into the store.
    void ReturnUnitItems(CStratUnit& soldier);
    // Heavy armour: the active soldier's helmet goes back to the store.
    void RemoveHelmetForHeavyArmour(const CItem& item);

    // ---- rules ----
    // The soldier's trainings grant every ability the item and its attachments need; a drone needs
    // nothing more once "Drones" (39) comes up in the list.
    bool CanUnitUseItem(const CStratUnit& soldier, const CItem& item) const;
    // The research allows the item: always without a linked spaceship, while the game is suspended
    // and for no item. With research given, its entries decide; otherwise the head's.
    virtual bool IsItemResearched(const CItem* item, const CResearch* research) const;
    // The research entries of the item's use technology allow it, and for a receptacle every
    // attached item's; an item whose record names no technology passes.
    static bool ResearchAllows(const CItem& item, const CResearch& research);
    // 0 usable, 1 a firearm of its modes is empty, 2 the soldier may not use it or its research
    // does not allow it. The screens pick the item's picture by it.
    int GetItemUsability(const CItem& item, const CStratUnit* soldier) const;
    // The "handling required" message; false (nothing shown) without an active soldier.
    bool ShowHandlingRequired(const CItem& item);

    // ---- ammunition ----
    // The store entry of the default ammunition of the weapon's calibre, when it has a count (or
    // with anyCount whatever its count); null without a store, a calibre row or such an entry.
    CStoreItem* FindStoreAmmoFor(const CItem& weapon, bool anyCount) const;
    // Loads the weapon from the store: the given store ammunition when it has a count, else the
    // calibre's default. False for no firearm or no ammunition. Displaced ammunition goes to the
    // store.
    bool LoadAmmoFromStore(CItem& weapon, int storeAmmoId);
    // Reloads the item's firearms (through attachments), each with the ammunition its counterpart
    // in the template holds, else the primary selection's store ammunition, else the default.
    // True when any load succeeded.
    bool ReloadFromStore(CItem& item, const CItem* pattern);
    // After a mission: every drone of the active squad whose body is a receptacle has its firearms
    // reloaded from the store and its body synchronised.
    void ReloadDrones();

    // ---- moves ----
    // A double click: a soldier's item goes to the store; a store item goes, loaded, to the
    // place the soldier's inventory finds for it. Refusals put it back in the store, silently.
    bool QuickEquip(SEquipTransaction& transaction);
    // A drop of the mouse item into the running composition.
    bool DropIntoComposition(SEquipTransaction& transaction);

    void SetSpaceship(SpaceShip* ship) { spaceShip = ship; }

    // ---- soldiers' models in the screens' scenes (the barracks does the work) ----
    // The squad's and the listed soldiers' models go into the scene, hidden, the active one shown.
    void AttachUnitModels(CSceneObject* scene);
    // The active soldier alone is shown in the scene (his model built in when it is elsewhere).
    void AttachActiveUnitModel(CSceneObject* scene);
    // The models shown in the scene follow their soldiers' equipment (what the hands hold, the
    // armour worn); nothing without a scene.
    void RefreshUnitModels(CSceneObject* scene);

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
    // Record "Equipment": the tag counter, both selections and the mouse bag, state content only.
    // A load empties the mouse bag first, so that what the player held before the load does not
    // survive beside the loaded game.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // The program-wide tag counter (itemsvc::GetItemIdCounter): the last tag handed out. Takes n
    // tags and answers the first (the counter + 1); -1, reported, when the counter (which a save
    // may set to anything) has no room for n more.
    static int NextItemId(int n = 1);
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
    // The composition frame: the manager's own (made with it, its store traffic going through the
    // manager's store moves) unless a caller links another; not owned through this pointer.
    CItemModifier* modifier = nullptr;
    bool modifierActive = false;
    CStratUnit* compositionOwner = nullptr;   // the drone whose body is being composed; not owned
    // The debug console's switch (equip_all) for offering the soldiers of the other sides for
    // equipping beside the player's own; kept for the equipment screens, nothing here reads it.
    // Not saved.
    bool showNonPlayerUnits = false;

private:
    std::unique_ptr<IItemHandlingRules> m_frameRules;
    std::unique_ptr<CItemModifier> m_frame;

    void PutIntoMouse(std::unique_ptr<CItem> item);
    // A new item from the store for the mouse bag: one default piece, loaded, with a new tag.
    std::unique_ptr<CItem> TakeNewFromStore(int storeId, int& tag);
    bool ReloadFromStore(CItem& item, const CItem* pattern, int depth);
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
