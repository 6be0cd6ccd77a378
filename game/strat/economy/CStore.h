#pragma once

// The strategic store: every item the player holds in reserve, outside the soldiers' equipment.
// Each entry stands for any number of identical items and keeps two counts, items in store and
// items shipped for the Myrmecol phase; the store's count kind chooses which of them the count
// operations work with (1 in store, 2 shipped, 3 both). Ammunition is counted in rounds.
//
// The store owns its entries and every item handed to it: an item added is merged into an entry or
// copied into a new one, and its loaded ammunition goes into the store as its own entries, so the
// player never loses a round. Entries are only ever appended, never merged or reordered; an entry
// whose counts fall to 0 stays. The visible list (indices of the entries the filters let through)
// is what the equipment screens show. Main thread.

#include "game/items/CItem.h"
#include "olk/CWString.h"

#include <memory>
#include <utility>
#include <vector>

class CInventory;
class CItemModifier;
class CMDSStream;
class Equipment;

// An item kind in the store. Record "StoreItem", which holds the item's own record "Item".
class CStoreItem : public CItem
{
public:
    CStoreItem() = default;
    CStoreItem(Equipment* record, int width, int height) : CItem(record, width, height) {}
    // A copy of the item with counts 0; wasStored is the record's storedOnce.
    explicit CStoreItem(const CItem& item);

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void ClearCount(int kind);
    void AddCount(int kind, int n);
    int TakeCount(int kind, int n);   // what was taken; 0 for a kind outside 1..3
    void SetCount(int kind, int n);
    int GetCount(int kind) const;     // 0 for a kind outside 1..3
    void ShipAll(bool toShip);
    // The display text becomes the name with the count of the kind: one-piece ammunition counts
    // pieces (rounded up). Kind 3 shows "shipped/count"; other kinds leave the text empty.
    void BuildCountText(int kind);

    int count = 0;       // items in store
    int shipped = 0;     // items shipped
    bool wasStored = false;   // this entry made its item kind known as stored
};

class CStore
{
public:
    CStore() = default;
    ~CStore() = default;
    CStore(const CStore&) = delete;
    CStore& operator=(const CStore&) = delete;

    // Record "Store": lastUniqStoreItemId and the entries. A load clears the store first and ends
    // with RefreshAfterLoad.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // Takes the item (null: -1) and adds n of it under countKind; returns the entry's storeItemId.
    int AddItem(std::unique_ptr<CItem> item, int n);
    int AddItemFromRecord(Equipment* record, int n);   // -1 without a record
    int AddItemByName(const char* name, int n);        // -1 when no Equipment record is named so
    // An item a slot gives up: ammunition counts its rounds, anything else one piece.
    int AddReturnedItem(std::unique_ptr<CItem> item);

    CStoreItem* FindMatching(const CItem& item, bool deep, bool needsCount) const;   // null if none
    // Null, and the number of entries as index, when no entry has the id.
    CStoreItem* FindById(int storeItemId, int& index) const;
    CStoreItem* FindByTemplateName(const char* name) const;   // null if none
    int CountEntriesOf(const Equipment* record) const;
    CStoreItem* GetVisible(int index) const;   // null outside the visible list

    void ShipAll(bool toShip);
    float GetShippedWeight() const;
    void MarkKindStored(const Equipment* record);
    void MarkStoredKinds();
    void RebuildVisible();
    void RefreshAfterLoad();

    void AddSlotFilter(int slotKind, bool rebuild);
    void ClearTargets(bool rebuild);
    void AddCategoryFilter(int category, bool rebuild);
    void ClearCategoryFilter(bool rebuild);
    // Appends (entry index, name) of every entry of the category, in list order; sorted by name
    // in UTF-16 code units when sort is set.
    void ListByCategory(std::vector<std::pair<int, olk::CWString>>& out, int category, bool clear,
                        bool sort) const;

    void DeleteAllItems();   // the visible list is left as it is
    void Clear();            // every entry, both targets and the slot filter

    std::vector<std::unique_ptr<CStoreItem>> items;
    std::vector<int> visible;   // indices into items
    int lastUniqStoreItemId = 0;
    std::vector<int> slotFilter;        // slot kinds
    CInventory* slotSetTarget = nullptr;     // not owned
    CItemModifier* addonTarget = nullptr;    // not owned
    std::vector<int> categoryFilter;    // item categories
    // The editing flag: cleared while AI units are edited, so that every entry shows; set again
    // when the editing stops.
    bool categoryFilterOn = true;
    int countKind = 0;

private:
    bool PassesFilters(const CStoreItem& entry) const;
    void RaiseTutorials(const CItem& item) const;
};
