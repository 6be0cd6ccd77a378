#pragma once

// Inventories: a set of equipment slots, each with a grid of squares and the items placed on it.
// The configuration describes the shapes (kind, slots by type, the usable squares of each grid);
// the game state adds which squares are used, the items with their positions and three slot values.
// A slot owns its entries and an entry owns its item; copies are deep. Kinds and slot types travel
// as their names.
//
// Placing an item is two calls on the same slot set with nothing in between: a preparation
// (CEquipSlot::PreparePlacement, CInventory::CanPlaceItem or FindSlotFor) decides where the item
// goes and what it replaces; the commit (CommitPlacement, PlaceItem) carries it out. Items pass
// by std::unique_ptr: a commit takes the item from the caller only when it places it, and hands
// back what it displaced. No operation destroys an item the player still holds: what a slot must
// give up goes back to the store (IItemServices::ReturnToStore), and when there is no store the
// operation fails and keeps it. Failures are results (false, null, -1), never exceptions.
//
// A slot shows its first item's model under a node of its unit's model (AttachModel); the slot set
// attaches the slots its kind shows. The nodes are the scene's: the slots only remember them.
// Main thread.

#include "game/items/CItem.h"
#include "game/items/CModelObject.h"
#include "olk/CAString.h"

#include <memory>
#include <vector>

class CMDSStream;

// The names of inventory kinds (0 "Mouse" ... 12 "Undefined") and of slot types (0 "Store" ...
// 39 "Undefined").
extern const char* const ContainerKindNames[13];
extern const char* const SlotKindNames[40];
int FindContainerKind(const char* name);          // exact among 0..11; 12 when none
int FindSlotKind(const char* name);               // exact among 0..38; 39 when none
const char* GetContainerKindName(int kind);       // "Undefined" outside the table
const char* GetSlotName(int type);                // "Undefined" outside the table

// One square of a slot's grid. Record "square".
struct SSlotSquare
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool valid = false;   // part of the slot's shape
    int used = -1;        // what occupies the square; -1 free
};

// One row of a slot's grid. Record "row".
struct SSlotRow
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SSlotSquare> squares;
};

// An item placed on a slot. Record "InventoryItem" (state content only).
class InventoryItem
{
public:
    InventoryItem() = default;
    InventoryItem(const InventoryItem& other);
    InventoryItem& operator=(const InventoryItem& other);
    InventoryItem(InventoryItem&&) noexcept = default;
    InventoryItem& operator=(InventoryItem&&) noexcept = default;
    ~InventoryItem() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // A new empty item in place of the held one, for a save to be read into.
    void ResetItem() { item = std::make_unique<CItem>(); }

    int posX = 0;
    int posY = 0;
    std::unique_ptr<CItem> item;
};

// Slot-kind numbers the rules below name.
enum SlotKind : int
{
    SLOT_MOUSE_BAG = 2,
    SLOT_LEFT_HAND = 3,
    SLOT_RIGHT_HAND = 4,
    SLOT_BELT = 5,
    SLOT_BACKPACK = 6,
    SLOT_ARMOR = 7,
    SLOT_HELMET = 8,
    SLOT_EYES = 9,
    SLOT_SKELET = 10,
    SLOT_UPPER_LIMBS = 11,
    SLOT_LOWER_LIMBS = 12,
    SLOT_VAMBRACES = 13,
    SLOT_SUIT = 14,
    SLOT_CIRCLET = 15,
    SLOT_COLLAR = 16,
    SLOT_GROUND = 28,
    SLOT_AMMO = 29,
    SLOT_ADDON = 30,
    SLOT_UNDEFINED = 39
};

// The slot kind bound to an item class (an Equipment record's "equipslot" index): armour, helmet,
// circlet, collar, vambraces, suit and the four implants; -1 for every other class.
int PairedSlotKind(int itemClass);

class SceneNode;

// One slot. Record "InventorySlot".
class CEquipSlot : public CModelObject
{
public:
    CEquipSlot() = default;
    explicit CEquipSlot(int kind);   // kind 29 ("Ammo") gets a grid of one square

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void KindFromName() { type = FindSlotKind(name.c_str()); }
    void NameFromKind() { name = GetSlotName(type); }

    // The fit rules: slot kinds bound to item classes, one implant of a kind, ammunition, add-ons
    // and the ship modules by name.
    bool Accepts(const CItem* item) const;
    // Decides where the item would go (x, y may move) and what it would replace. Into the mouse
    // bag, the items it holds go back to the store first; false when there is no store for them.
    bool PreparePlacement(const CItem* item, int& x, int& y, bool freeOnly);
    // Carries out the prepared placement. When the item is placed, item is left empty and the
    // displaced item (or null) is returned. Loading ammunition into a weapon returns what is left
    // over: the new item itself when nothing takes it, the magazine it replaced when that still
    // holds rounds (a spent one goes), or null.
    std::unique_ptr<CItem> CommitPlacement(std::unique_ptr<CItem>& item);
    // At exactly (x, y) on free squares, without the fit rules: a copy of the item, or the item
    // itself (taken from the caller only on success).
    bool PlaceCopyAt(const CItem& item, int x, int y);
    bool PlaceAt(std::unique_ptr<CItem>& item, int x, int y);
    std::unique_ptr<CItem> RemoveAt(int index);     // null for a bad index
    std::unique_ptr<CItem> RemoveFirst();
    std::unique_ptr<CItem> RemoveById(int tagId);   // null when no item has the id
    void DeleteAll();
    // Empties the slot without destroying: the items are appended to out.
    void DropAll(std::vector<std::unique_ptr<CItem>>& out);
    int FindById(int tagId) const;   // -1 when none
    bool HasItem(int tagId) const { return FindById(tagId) != -1; }
    InventoryItem* EntryById(int tagId);   // null when none
    InventoryItem* GetEntry(int index);    // null out of range
    CItem* GetItem(int index) const;       // null out of range
    int OccupantAt(int x, int y) const;    // -1 outside the grid
    int RefreshRepTag();
    bool FitsAt(int x, int y, int w, int h, int allowedTag) const;
    // Rows from the top, squares from the left: the first position where the rectangle fits.
    bool FindFreePosition(int& x, int& y, int w, int h, int allowedTag);
    void MarkSquares(int x, int y, int w, int h, int value);   // not in kinds 2, 28 and 30
    void ClearMarks();
    bool IsGridFree() const;
    void GetGridSize(int& columns, int& rows) const;
    int ItemWidth(const CItem& item) const;    // the item's size in the belt and backpack, else 1
    int ItemHeight(const CItem& item) const;
    bool IsHandSlot() const { return type == SLOT_LEFT_HAND || type == SLOT_RIGHT_HAND; }
    bool IsLoadIntoPending() const { return loadInto; }
    float GetWeight();
    void SetItemModelState(int state, bool force);
    // The first item's animated model follows its subject; nothing when it has none.
    void UpdateItemModel();
    // Shows the first item's model under the parent (at the hand helper of the item's record in a
    // hand slot) for the sub-race (its kind and its SubRace row; -1: none), or, with the slot
    // empty, the default model (none: the node goes). Drone bodies are never shown; an item is
    // not shown without a scene or a sub-race row. The item's nodes bind to the animated model (not
    // owned), or to the item's own when its record names a skeleton.
    void AttachModel(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                     const char* defaultModelName, BasicSkeleton* animatedModel = nullptr);
    // After a save game: surplus entries of a one-square slot go back to the store (the save is
    // reported: call it inside the returning report scope), then every item gets a fresh id and
    // its squares are marked again.
    void RestampAfterLoad();

    void RefillLoadedAmmo();
    void ResetNames();
    void SortAttachments();
    void CapLoadedRounds();

    olk::CAString name;   // the type's name as written
    int type = SLOT_UNDEFINED;
    std::vector<SSlotRow> grid;
    std::vector<InventoryItem> entries;
    int addX = -1;
    int addY = -1;
    int repTag = -1;
    bool loadInto = false;
    float weight = 0.0f;
    bool weightDirty = true;

private:
    // Marks and appends the item at the prepared position.
    void Append(std::unique_ptr<CItem> item);
    // Gives up every entry to the store; false (the rest kept) when the store takes none.
    bool ReturnAllToStore();
};

// Record "Inventory".
class CInventory : public CModelObject
{
public:
    CInventory() = default;
    ~CInventory() override = default;
    CInventory(const CInventory&) = default;
    CInventory& operator=(const CInventory&) = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void NameFromKind();   // before a save, with the slots' names
    void KindFromName();   // after a load, with the slots' kinds

    void CreateFromRecord(const CInventory& record) { *this = record; }
    int FindSlot(int kind) const;   // index of the first slot of the kind; -1 without one
    bool HasSlot(int kind) const { return FindSlot(kind) != -1; }
    CEquipSlot* GetSlot(int index);   // null out of range
    CEquipSlot* SlotOfKind(int kind);   // the first slot of the kind; null without one
    int CountItemsInSlot(int kind) const;   // 0 without such a slot
    InventoryItem* GetSlotEntry(int index, int kind);
    CItem* GetSlotItem(int index, int kind);
    InventoryItem* GetSlotItems(int kind);   // the slot's first entry; null when none
    std::unique_ptr<CItem> TakeFirstItem(int kind);
    int OccupantAt(int x, int y, int kind) const;   // 0 without the slot
    int GetRepTag(int kind) const;                  // 0 without the slot
    bool IsLoadIntoPending(int kind) const;
    void GetGridSize(int& columns, int& rows, int kind) const;
    bool PlaceCopyAt(const CItem& item, int x, int y, int kind);
    bool PlaceAt(std::unique_ptr<CItem>& item, int x, int y, int kind);
    bool HasItem(int tagId, int kind) const;
    InventoryItem* EntryById(int tagId, int kind);
    // A two-handed item leaving the right hand frees the left hand's squares too.
    std::unique_ptr<CItem> RemoveItemById(int tagId, int kind);
    void DeleteItemById(int tagId, int kind);
    void DeleteItemsInSlot(int kind);
    void DeleteAllItems();
    void DropAllItems(std::vector<std::unique_ptr<CItem>>& out);
    bool CanPlaceInSlot(const CItem* item, int kind) const;
    static int DefaultSlotKind(const CItem* item);
    // The slot type that suits the item by its class: "RightHand" (4) for hand-held items, the worn
    // slot (7 to 16) of a worn item, "undefined" (39) for anything else and without an item.
    static int GetSlotTypeForItem(const CItem* item);
    CItem* GetBodyArmourItem() const;
    bool IsWearingHeavyArmour() const;
    template <class Filter>
    bool AnyItemMatches(Filter filter) const
    {
        for (const CEquipSlot& slot : slots)
            for (const InventoryItem& entry : slot.entries)
                if (entry.item && filter(*entry.item))
                    return true;
        return false;
    }
    void RestampAll();
    void RefillLoadedAmmo();
    void ResetNames();
    void SortAttachments();
    void CapLoadedRounds();
    int SetHandsModelState(int state, bool force);   // -1 without a left hand
    // The models the kind shows on a unit: "Human" the hands and the helmet, "Cyborg" the hands and
    // the eyes, "Psionic" the hands, circlet, collar and vambraces; other kinds none.
    void AttachModels(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                      BasicSkeleton* animatedModel = nullptr);
    void AttachHandModels(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                          BasicSkeleton* animatedModel = nullptr);
    void AttachSlotModel(int kind, SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                         const char* defaultModelName,
                         BasicSkeleton* animatedModel = nullptr);   // nothing without the slot
    void AttachUpperLimbsModel(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                               const char* defaultModelName, BasicSkeleton* animatedModel = nullptr);
    void AttachLowerLimbsModel(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                               const char* defaultModelName, BasicSkeleton* animatedModel = nullptr);
    // The animated models of the first items of the right and the left hand follow their subjects.
    void UpdateHandModels();
    void ForgetNode() override;   // and every slot's
    float GetWeight();

    // The preparation with the hand rules: a helmet is refused over heavy armour, a two-handed
    // item takes both hands (kind becomes the right hand). May change x, y and kind.
    bool CanPlaceItem(const CItem* item, int& x, int& y, int& kind, bool freeOnly);
    // Commits a prepared placement with the hand rules: takes the item from the caller when it is
    // placed and returns the item it displaced; kind is set to where that one came from.
    std::unique_ptr<CItem> PlaceItem(std::unique_ptr<CItem>& item, int& kind);
    // Kinds 4 and 7 only: the slot's items make way for the item at (0, 0); the last of them is
    // returned, any others are destroyed.
    std::unique_ptr<CItem> ReplaceAll(std::unique_ptr<CItem>& item, int kind);
    // The automatic slot choice, each try a free-only preparation; on success kind, x and y name
    // the prepared placement.
    bool FindSlotFor(const CItem* item, int& x, int& y, int& kind);
    CItem* GetRightHandItem() const;
    CItem* GetLeftHandItem() const;

    olk::CAString name;   // the kind's name as written
    int kind = 12;        // "Undefined"
    std::vector<CEquipSlot> slots;
    float weight = 0.0f;
    bool enabled = true;

private:
    const CEquipSlot* SlotOfKind(int kind) const;
};
